/*
 * Runs statements on an Oracle server through the OCI client library and turns their results into
 * the ora layer's values, rows and column descriptions. OciBackend::connect builds a Link (the
 * environment, error, server, service and session handles) and hands it to a Session, which
 * prepares, binds and executes each statement in run(). A query comes back as a Cursor that shares
 * the Link, defines an array-of-structures fetch buffer at its first fetch and decodes each row
 * into Values or packed rows. The Link serialises breaks against running calls, and it keeps a set
 * of open cursors so logoff can release their statements before the session ends. inferBaseColumns
 * maps the select list of a simple query back to the owner, table and column each result column
 * comes from.
 */
#include "oracle/oci/ocibackend.h"

#include "oracle/common/convert.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/oci/ociclient.h"
#include "oracle/oci/ociformats.h"
#include "oracle/common/sqlscan.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace oci {

namespace {

// Rows the server sends ahead with the execute of a query (and with each fetch).
constexpr ub4 kPrefetchRows = 100;
// The fetch buffers of one cursor hold at most this many rows and bytes.
constexpr int kMaxArrayRows = 1000;
constexpr qint64 kMaxArrayBytes = 8 << 20;
// LONG and LOB values arrive in pieces of this size.
constexpr ub4 kPieceSize = 64 * 1024;
// Out binds: PL/SQL's limit for VARCHAR2 and RAW, and a limit for LONG and LOB values.
constexpr qint64 kOutTextBytes = 32767;
constexpr qint64 kOutLongBytes = 4 << 20;
// The size given to a dynamic define; the values themselves arrive piece by piece through
// nextPiece.
constexpr sb8 kDynamicSize = 0x7fffffff;

// The statements the layer runs itself; isOwnStatement recognises them by their exact text.
const QString kIdentityQuery = QStringLiteral("select user, sys_context('USERENV', 'NLS_DATE_FORMAT') from dual");
const QString kDateFormatQuery = QStringLiteral("select sys_context('USERENV', 'NLS_DATE_FORMAT') from dual");
const QString kOutputEnable = QStringLiteral("begin dbms_output.enable(:buffer_size); end;");
const QString kOutputDisable = QStringLiteral("begin dbms_output.disable; end;");
const QString kOutputGetLine = QStringLiteral("begin dbms_output.get_line(:line, :status); end;");

// The process's OCI environment: threaded (a break comes from another thread), text in
// UTF-8. Created at the first logon, kept until the process ends.
OCIEnv* environment(const Api& a)
{
    // One environment for all logons; the mutex keeps two first logons on different threads from
    // both creating one.
    static std::mutex m;
    static OCIEnv* env = nullptr;
    std::lock_guard<std::mutex> lock(m);
    if (!env) {
        OCIEnv* e = nullptr;
        const sword s = a.envNlsCreate(&e, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                       OCI_AL32UTF8, OCI_AL32UTF8);
        // A failed create leaves env null, so the next logon tries again.
        if (s != OCI_SUCCESS || !e)
            throw ora::OracleError(0, QStringLiteral("The Oracle client library %1 could not create its environment "
                                                     "(OCIEnvNlsCreate returned %2).")
                                          .arg(loadedLibrary(), QString::number(s)));
        env = e;
    }
    return env;
}

// Line and column (from 1) of a byte offset in UTF-8 text.
std::pair<int, int> placeOf(const QByteArray& text, int offset)
{
    // An offset past the end is taken as the end of the text.
    offset = std::min(offset, int(text.size()));
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    const int column = int(QString::fromUtf8(text.constData() + lineStart, offset - lineStart).size()) + 1;
    return {line, column};
}

class Cursor;

// The handles of one logon, shared by its session and its cursors, which may outlive
// the session object.
struct Link {
    explicit Link(const Api& a) : api(a) {}
    ~Link()
    {
        if (ses)
            api.handleFree(ses, OCI_HTYPE_SESSION);
        if (svc)
            api.handleFree(svc, OCI_HTYPE_SVCCTX);
        if (srv)
            api.handleFree(srv, OCI_HTYPE_SERVER);
        if (breakErr)
            api.handleFree(breakErr, OCI_HTYPE_ERROR);
        if (err)
            api.handleFree(err, OCI_HTYPE_ERROR);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Runs one client call that cancel() may break from another thread; running marks the span in
    // which a break is allowed.
    template <class F>
    sword call(F&& f)
    {
        {
            std::lock_guard<std::mutex> lock(breakMutex);
            running = true;
        }
        const sword s = f();
        std::lock_guard<std::mutex> lock(breakMutex);
        running = false;
        if (broken) {
            // A break that came as the call ended would otherwise hit the next call. The
            // call's own error stays in err for the caller to read.
            broken = false;
            api.reset(srv, breakErr);
        }
        return s;
    }
    // Breaks only a call that is running, and only once per call; call() resets the server
    // afterwards with the separate break error handle.
    void cancel()
    {
        std::lock_guard<std::mutex> lock(breakMutex);
        if (running && !broken && svc) {
            broken = true;
            api.breakCall(svc, breakErr);
        }
    }

    // The error the last call left in the error handle; for a statement, placed where
    // the server found it.
    ora::OracleError error(sword status, OCIStmt* st = nullptr, const QByteArray* text = nullptr) const
    {
        // An invalid handle leaves nothing in the error handle to read.
        if (status == OCI_INVALID_HANDLE)
            return ora::OracleError(0, QStringLiteral("The Oracle client reported an invalid handle."));
        sb4 code = 0;
        // The message is read into a fixed buffer; a longer one is cut at its size.
        QByteArray buf(32768, '\0');
        const sword got = api.errorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf.data()), ub4(buf.size()),
                                       OCI_HTYPE_ERROR);
        QString message = got == OCI_SUCCESS ? QString::fromUtf8(buf.constData()) : QString();
        // The client's message ends in a line break, which is stripped along with trailing spaces.
        while (message.endsWith('\n') || message.endsWith(' '))
            message.chop(1);
        // With no text from the client, a known code gets the layer's own message and otherwise
        // the status is named.
        if (message.isEmpty())
            message = code ? ora::errorMessage(code) : QStringLiteral("The Oracle client call failed (status %1).").arg(status);
        ora::OracleError e(code, message);
        // The parse error offset counts bytes of the statement as sent, hence the UTF-8 text; an
        // offset of zero gives no place.
        if (st && text) {
            ub2 offset = 0;
            if (api.attrGet(st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, err) == OCI_SUCCESS
                && offset > 0) {
                const auto [line, column] = placeOf(*text, offset);
                e.setPlace(line, column);
            }
        }
        // For error 6550 without a parse offset, the place is taken from the "line N, column M"
        // the message itself carries.
        if (e.line() == 0 && code == 6550) {
            static const QRegularExpression at(QStringLiteral("line (\\d+), column (\\d+)"));
            const QRegularExpressionMatch m = at.match(message);
            if (m.hasMatch())
                e.setPlace(m.captured(1).toInt(), m.captured(2).toInt());
        }
        return e;
    }
    // Throws the error of a failed call; success with information passes.
    void check(sword status, OCIStmt* st = nullptr, const QByteArray* text = nullptr) const
    {
        // Any other status, OCI_NO_DATA included, throws; callers that accept no data test the
        // status themselves.
        if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
            throw error(status, st, text);
    }

    void add(Cursor* c)
    {
        std::lock_guard<std::mutex> lock(cursorsMutex);
        cursors.insert(c);
    }
    void remove(Cursor* c)
    {
        std::lock_guard<std::mutex> lock(cursorsMutex);
        cursors.erase(c);
    }
    // Called by logoff before the session ends, so no cursor keeps a statement of a closed
    // session.
    void closeCursors();

    const Api& api;
    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    // A second error handle, because OCIBreak and the reset run while another call may be writing
    // err.
    OCIError* breakErr = nullptr;  // for OCIBreak from another thread
    OCIServer* srv = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* ses = nullptr;
    // Set after a successful attach and session begin; logoff clears each before undoing it, so it
    // is undone once.
    bool attached = false;
    bool begun = false;

    std::mutex breakMutex;
    // Both guarded by breakMutex; broken stays set from the break until call() has reset the
    // server.
    bool running = false;
    bool broken = false;

    std::mutex cursorsMutex;
    // Raw pointers: each Cursor adds itself in its constructor and removes itself in its
    // destructor.
    std::set<Cursor*> cursors;
};

// How a result column travels.
enum class Carrier { Number, Double, Date, Text, Bytes, LongText, LongBytes };

// The fetch state of one result column; fixed-width carriers use ind, len and offset into the row
// buffer, LONG and LOB carriers use ind, rcode, pieces, used and piece.
struct Column {
    Carrier carrier = Carrier::Text;
    ub2 dty = SQLT_CHR;
    // Bytes the column takes in each row of the fetch buffer; zero for LONG and LOB, whose values
    // live in pieces.
    sb8 width = 0;
    size_t offset = 0;  // of the value in a row of the fetch buffer
    std::vector<sb2> ind;
    std::vector<ub4> len;
    std::vector<ub2> rcode;
    // LONG and LOB values, one growing buffer per row of the array.
    std::vector<std::vector<char>> pieces;
    std::vector<ub4> used;
    std::vector<ub4> piece;
    // The last date read, to skip the calendar when the next row has the same.
    ub1 lastDate[7] = {};
    ora::DateTime lastDecoded;
};

// The callback of a dynamic define: the buffer for the next piece of row `iter`.
sb4 nextPiece(void* ctx, OCIDefine*, ub4 iter, void** bufpp, ub4** alenp, ub1* piecep, void** indp, ub2** rcodep)
{
    // ctx is the Column passed to defineDynamic in define().
    Column& c = *static_cast<Column*>(ctx);
    // A first piece starts the value over; a later piece adds the length the client wrote into the
    // last one before the next buffer is placed.
    if (*piecep == OCI_ONE_PIECE || *piecep == OCI_FIRST_PIECE)
        c.used[iter] = 0;
    else
        c.used[iter] += c.piece[iter];
    std::vector<char>& buf = c.pieces[iter];
    // Grows the row's buffer so another full piece fits after what is held. Example: after two
    // pieces used is 128 KiB, so the buffer must hold 192 KiB.
    if (buf.size() < size_t(c.used[iter]) + kPieceSize)
        buf.resize(size_t(c.used[iter]) + kPieceSize);
    *bufpp = buf.data() + c.used[iter];
    // The client lowers piece[iter] to the bytes it wrote, which is how putRow learns the length
    // of the last piece.
    c.piece[iter] = kPieceSize;
    *alenp = &c.piece[iter];
    *indp = &c.ind[iter];
    *rcodep = &c.rcode[iter];
    *piecep = OCI_NEXT_PIECE;
    return OCI_CONTINUE;
}

// Builds Values with the calls of a RowPacker.
struct ValueRow {
    ora::Row& row;
    void null() { row.emplace_back(); }
    void integer(qint64 v) { row.push_back(ora::Value::integer(v)); }
    void real(double v) { row.push_back(ora::Value::real(v)); }
    void decimal(const QString& numberText) { row.push_back(ora::Value::decimal(numberText)); }
    void text(const char* p, qsizetype n)
    {
        // An empty value reads as null, as in fetch results and out binds alike.
        row.push_back(n == 0 ? ora::Value() : ora::Value::text(QString::fromUtf8(p, n)));
    }
    void date(const ora::DateTime& d) { row.push_back(ora::Value::date(d)); }
    void bytes(const char* p, qsizetype n) { row.push_back(ora::Value::bytes(QByteArray(p, n))); }
};

// The rows of one executed query; fetches and release may come from different threads, so release
// takes a mutex.
class Cursor : public ora::BackendCursor {
public:
    // st: an executed query; released with OCIStmtRelease when prepared, freed as a
    // handle when it came as a REF CURSOR. sql: the query's text, for the base columns.
    Cursor(std::shared_ptr<Link> link, OCIStmt* st, bool prepared, const QString& sql)
        : link_(std::move(link)), st_(st), prepared_(prepared)
    {
        // Registered before describe so the catch below can take it off the set when describing
        // fails.
        link_->add(this);
        try {
            describe();
        } catch (...) {
            release();
            link_->remove(this);
            throw;
        }
        // Only execute() passes the text; REF CURSORs and the layer's own queries carry no base
        // columns.
        if (!sql.isEmpty())
            inferBaseColumns(sql, columns_);
    }
    ~Cursor() override
    {
        release();
        link_->remove(this);
    }

    const std::vector<ora::ColumnInfo>& columns() const override { return columns_; }

    // Rows as Values; true while more rows may follow.
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override
    {
        return fetchRows(maxRows, [&](int r) {
            ora::Row row;
            row.reserve(cols_.size());
            ValueRow out{row};
            putRow(r, out, nullptr);
            rows.push_back(std::move(row));
        });
    }

    // Rows packed into the caller's store, with a handle per row; trim says per column whether
    // trailing spaces go.
    bool fetchPacked(int maxRows, ora::PackedRows& store, std::vector<ora::PackedRows::Handle>& handles,
                     const std::vector<bool>& trim) override
    {
        return fetchRows(maxRows, [&](int r) {
            packer_.begin(int(cols_.size()));
            putRow(r, packer_, &trim);
            handles.push_back(store.add(packer_));
        });
    }

    void close() override { release(); }

    // The statement goes; further fetches return no rows.
    void release()
    {
        // close() from logoff and a fetch ending may both release; the lock and the null test make
        // the second a no-op.
        std::lock_guard<std::mutex> lock(releaseMutex_);
        if (!st_)
            return;
        if (prepared_)
            link_->api.stmtRelease(st_, link_->err, nullptr, 0, OCI_DEFAULT);
        else
            link_->api.handleFree(st_, OCI_HTYPE_STMT);
        st_ = nullptr;
        // Once done_, fetchRows returns false without calling the client.
        done_ = true;
    }

private:
    // Reads each result column's type, size, precision, scale, nullability and name, and picks how
    // it is fetched. Attribute reads other than the count and the parameter itself are not checked
    // and leave their defaults on failure.
    void describe()
    {
        const Api& a = link_->api;
        ub4 count = 0;
        link_->check(a.attrGet(st_, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, link_->err));
        for (ub4 i = 1; i <= count; ++i) {
            void* p = nullptr;
            link_->check(a.paramGet(st_, OCI_HTYPE_STMT, link_->err, &p, i));
            ub2 type = 0, dataSize = 0, charSize = 0;
            sb2 precision = 0;
            sb1 scale = 0;
            ub1 nullable = 1;
            OraText* name = nullptr;
            ub4 nameLength = 0;
            a.attrGet(p, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, link_->err);
            a.attrGet(p, OCI_DTYPE_PARAM, &dataSize, nullptr, OCI_ATTR_DATA_SIZE, link_->err);
            a.attrGet(p, OCI_DTYPE_PARAM, &charSize, nullptr, OCI_ATTR_CHAR_SIZE, link_->err);
            a.attrGet(p, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, link_->err);
            a.attrGet(p, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, link_->err);
            // The default of 1 makes a column whose nullability cannot be read count as nullable.
            a.attrGet(p, OCI_DTYPE_PARAM, &nullable, nullptr, OCI_ATTR_IS_NULL, link_->err);
            a.attrGet(p, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, link_->err);
            ora::ColumnInfo info;
            info.name = QString::fromUtf8(reinterpret_cast<const char*>(name), qsizetype(nameLength));
            info.nullable = nullable != 0;
            // The parameter descriptor is freed at once; its name was copied into info first.
            a.descriptorFree(p, OCI_DTYPE_PARAM);

            Column c;
            // Character columns may report their length in characters or in bytes; the larger is
            // used.
            const int chars = std::max<int>(charSize, dataSize);
            switch (type) {
            case SQLT_CHR:
            case SQLT_AFC:
                info.type = type == SQLT_AFC ? ora::Type::Char : ora::Type::Varchar2;
                info.size = charSize ? charSize : dataSize;
                c.width = std::max(1, chars) * 4;  // the widest UTF-8 form of the characters
                break;
            case SQLT_NUM:
            case SQLT_VNU:
                info.type = ora::Type::Number;
                info.size = 22;
                info.precision = std::max<int>(precision, 0);
                // A scale of -127 is taken as no scale: stored as 0 with scaleGiven false.
                info.scale = scale == -127 ? 0 : scale;
                info.scaleGiven = scale != -127 && (precision > 0 || scale != 0);
                c.carrier = Carrier::Number;
                c.dty = SQLT_VNU;
                c.width = OCI_NUMBER_SIZE;
                break;
            case SQLT_IBFLOAT:
            case SQLT_IBDOUBLE:
                info.type = ora::Type::Number;
                info.size = dataSize;
                c.carrier = Carrier::Double;
                // Both float kinds are fetched as a double.
                c.dty = SQLT_BDOUBLE;
                c.width = sizeof(double);
                break;
            case SQLT_DAT:
            case SQLT_DATE:
                info.type = ora::Type::Date;
                info.size = 7;
                c.carrier = Carrier::Date;
                c.dty = SQLT_DAT;
                c.width = 7;
                break;
            case SQLT_RDD:
            case SQLT_UROWID:
                info.type = ora::Type::Rowid;
                info.size = 18;
                // Rowids arrive as text: 128 bytes for ROWID, 4000 for UROWID.
                c.width = type == SQLT_UROWID ? 4000 : 128;
                break;
            case SQLT_BIN:
                info.type = ora::Type::Raw;
                info.size = dataSize;
                c.carrier = Carrier::Bytes;
                c.dty = SQLT_BIN;
                // RAW of unknown size gets the PL/SQL limit.
                c.width = dataSize > 0 ? dataSize : kOutTextBytes;
                break;
            case SQLT_LNG:
            case SQLT_CLOB:
            case SQLT_LBI:
            case SQLT_BLOB: {
                const bool text = type == SQLT_LNG || type == SQLT_CLOB;
                info.type = type == SQLT_LNG ? ora::Type::Long
                            : type == SQLT_CLOB ? ora::Type::Clob
                            : type == SQLT_LBI  ? ora::Type::LongRaw
                                                : ora::Type::Blob;
                info.size = dataSize;
                c.carrier = text ? Carrier::LongText : Carrier::LongBytes;
                // CLOB and BLOB are fetched as LONG and LONG RAW, through the piecewise callback.
                c.dty = text ? SQLT_LNG : SQLT_LBI;
                break;
            }
            default:
                // Time stamps, intervals and the like: as the server writes them.
                info.type = ora::Type::Varchar2;
                info.size = dataSize;
                c.width = 256;
                break;
            }
            columns_.push_back(info);
            cols_.push_back(std::move(c));
        }
    }

    // Binds the fetch buffers, rows at a time.
    // The values of a row lie together (an array of structures): the client writes a row
    // in one place and the row is packed from one place.
    void define(int rows)
    {
        // Lays out one row: each fixed-width column at the running sum of the widths before it.
        rowBytes_ = 0;
        for (Column& c : cols_) {
            c.offset = rowBytes_;
            rowBytes_ += size_t(c.width);
        }
        // At least one byte, so the division below cannot be by zero when every column is LONG or
        // LOB.
        rowBytes_ = std::max<size_t>(rowBytes_, 1);
        // Rows per fetch: the rows asked for, bounded by the byte limit, then between 1 and 1000.
        // Example: 400-byte rows and 5000 asked give min(5000, 20971) = 5000, clamped to 1000;
        // 100000-byte rows give 83.
        arraySize_ = int(std::clamp<qint64>(std::min<qint64>(rows, kMaxArrayBytes / qint64(rowBytes_)), 1, kMaxArrayRows));
        rows_.assign(size_t(arraySize_) * rowBytes_, 0);
        const Api& a = link_->api;
        for (size_t i = 0; i < cols_.size(); ++i) {
            Column& c = cols_[i];
            const size_t n = size_t(arraySize_);
            // Indicators start null; a value the client never writes reads as null.
            c.ind.assign(n, -1);
            OCIDefine* def = nullptr;
            const ub4 pos = ub4(i + 1);
            // LONG and LOB columns get no buffer at define time; nextPiece hands one out per piece
            // and per row.
            if (c.carrier == Carrier::LongText || c.carrier == Carrier::LongBytes) {
                c.rcode.assign(n, 0);
                c.pieces.resize(n);
                c.used.assign(n, 0);
                c.piece.assign(n, 0);
                link_->check(a.defineByPos2(st_, &def, link_->err, pos, nullptr, kDynamicSize, c.dty, nullptr, nullptr,
                                            nullptr, OCI_DYNAMIC_FETCH));
                link_->check(a.defineDynamic(def, link_->err, &c, nextPiece));
                continue;
            }
            // No return codes: the buffers are as wide as the values can be.
            c.len.assign(n, 0);
            link_->check(a.defineByPos2(st_, &def, link_->err, pos, rows_.data() + c.offset, c.width, c.dty,
                                        c.ind.data(), c.len.data(), nullptr, OCI_DEFAULT));
            // The skips tell the client that the value, indicator and length of row r+1 lie
            // rowBytes_ on from those of row r.
            link_->check(a.defineArrayOfStruct(def, link_->err, ub4(rowBytes_), sizeof(sb2), sizeof(ub4), 0));
        }
    }

    // Fetches up to maxRows rows in batches of the array size and passes each row's index in the
    // buffer to onRow before the next batch overwrites it. Example: 250 asked with 100-row buffers
    // fetch 100, 100 and 50; a batch that brings fewer rows than it asked for ends the cursor.
    template <class OnRow>
    bool fetchRows(int maxRows, OnRow onRow)
    {
        if (done_ || !st_)
            return false;
        // The buffers are sized by the first fetch's maxRows and kept for later fetches.
        if (arraySize_ == 0)
            define(maxRows);
        const Api& a = link_->api;
        // Asking for zero rows or fewer still fetches one.
        int remaining = std::max(1, maxRows);
        while (remaining > 0) {
            const int n = std::min(remaining, arraySize_);
            // Only LONG and LOB columns keep per-row lengths and null marks across batches, so
            // they are reset before each fetch.
            for (Column& c : cols_)
                if (!c.used.empty()) {
                    std::fill(c.used.begin(), c.used.end(), 0);
                    std::fill(c.piece.begin(), c.piece.end(), 0);
                    std::fill(c.ind.begin(), c.ind.end(), sb2(-1));
                }
            const sword s = link_->call([&] { return a.stmtFetch2(st_, link_->err, ub4(n), OCI_FETCH_NEXT, 0, OCI_DEFAULT); });
            if (s != OCI_SUCCESS && s != OCI_SUCCESS_WITH_INFO && s != OCI_NO_DATA)
                throw link_->error(s);
            ub4 got = 0;
            // The rows this fetch brought, which may be fewer than n at the end of the result.
            a.attrGet(st_, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, link_->err);
            for (ub4 r = 0; r < got; ++r)
                onRow(int(r));
            remaining -= int(got);
            // The end of the result releases the statement at once rather than waiting for
            // close().
            if (s == OCI_NO_DATA || int(got) < n) {
                release();
                return false;
            }
        }
        // Every row asked for came; the result may have more.
        return true;
    }

    // Sends the values of buffer row r to out in column order, a null for each null indicator.
    template <class Out>
    void putRow(int r, Out& out, const std::vector<bool>* trim)
    {
        for (size_t i = 0; i < cols_.size(); ++i) {
            const Column& c = cols_[i];
            if (c.ind[size_t(r)] == -1) {
                out.null();
                continue;
            }
            const char* p = rows_.data() + size_t(r) * rowBytes_ + c.offset;
            switch (c.carrier) {
            case Carrier::Number: {
                qint64 whole;
                // Whole numbers that fit in 64 bits decode directly; the rest go through the
                // general decoder, which may give an integer, a real or decimal text.
                if (decodeVarInteger(reinterpret_cast<const ub1*>(p), whole)) {
                    out.integer(whole);
                    break;
                }
                const ora::Value v = decodeVarNumber(reinterpret_cast<const ub1*>(p));
                if (v.kind() == ora::Value::Kind::Integer)
                    out.integer(v.asInteger());
                else if (v.kind() == ora::Value::Kind::Real)
                    out.real(v.asReal());
                else if (v.kind() == ora::Value::Kind::Decimal)
                    out.decimal(v.decimalText());
                else
                    out.null();
                break;
            }
            case Carrier::Double: {
                double d;
                std::memcpy(&d, p, sizeof d);
                // numberValue may turn a whole double into an integer.
                const ora::Value v = ora::numberValue(d);
                if (v.kind() == ora::Value::Kind::Integer)
                    out.integer(v.asInteger());
                else
                    out.real(v.asReal());
                break;
            }
            case Carrier::Date: {
                Column& m = cols_[i];
                // Rows with the same seven date bytes as the row before reuse its decoded date; an
                // invalid date reads as null.
                if (std::memcmp(p, m.lastDate, 7) != 0) {
                    std::memcpy(m.lastDate, p, 7);
                    m.lastDecoded = decodeDate(reinterpret_cast<const ub1*>(p));
                }
                const ora::DateTime d = m.lastDecoded;
                if (d.isValid())
                    out.date(d);
                else
                    out.null();
                break;
            }
            case Carrier::Text: {
                qsizetype n = qsizetype(c.len[size_t(r)]);
                // Only for columns the caller marked, and only when trim is given (fetchPacked).
                if (trim && i < trim->size() && (*trim)[i])
                    while (n > 0 && p[n - 1] == ' ')
                        --n;
                out.text(p, n);
                break;
            }
            case Carrier::Bytes: out.bytes(p, qsizetype(c.len[size_t(r)])); break;
            case Carrier::LongText:
            case Carrier::LongBytes: {
                const std::vector<char>& buf = c.pieces[size_t(r)];
                // used holds the bytes of all pieces before the last, piece the bytes of the last.
                const qsizetype n = qsizetype(c.used[size_t(r)]) + qsizetype(c.piece[size_t(r)]);
                if (c.carrier == Carrier::LongText)
                    out.text(buf.data(), n);
                else
                    out.bytes(buf.data(), n);
                break;
            }
            }
        }
    }

    std::shared_ptr<Link> link_;
    std::mutex releaseMutex_;
    OCIStmt* st_ = nullptr;
    bool prepared_ = true;
    bool done_ = false;
    int arraySize_ = 0;
    size_t rowBytes_ = 0;
    std::vector<char> rows_;  // the fetch buffer: arraySize_ rows of rowBytes_
    std::vector<ora::ColumnInfo> columns_;
    std::vector<Column> cols_;
    ora::RowPacker packer_;
};

// Copies the set under the lock and releases outside it, so cursorsMutex is not held while each
// cursor takes its own lock and calls the client.
void Link::closeCursors()
{
    std::set<Cursor*> open;
    {
        std::lock_guard<std::mutex> lock(cursorsMutex);
        open = cursors;
    }
    for (Cursor* c : open)
        c->release();
}

// The buffer of one bind variable.
struct BindSlot {
    explicit BindSlot(const Api& a) : api(a) {}
    ~BindSlot()
    {
        // A REF CURSOR handle that outValue did not hand to a Cursor.
        if (cursor)
            api.handleFree(cursor, OCI_HTYPE_STMT);
    }
    BindSlot(const BindSlot&) = delete;
    BindSlot& operator=(const BindSlot&) = delete;

    const Api& api;
    ub2 dty = SQLT_CHR;
    QByteArray data;
    // ind and alen tell the client about the in value and receive the out value's null mark and
    // length.
    sb2 ind = 0;
    ub4 alen = 0;
    ub2 rcode = 0;
    OCIStmt* cursor = nullptr;
    // Rows after the first of a RETURNING clause.
    QByteArray scratch;
    ub4 scratchLength = 0;
    sb2 scratchInd = 0;
    ub2 scratchCode = 0;
};

// A RETURNING INTO variable of DML sends nothing ...
sb4 sendNothing(void*, OCIBind*, ub4, ub4, void** bufpp, ub4* alenp, ub1* piecep, void** indp)
{
    // Static, since the client reads the indicator through the pointer after the callback returns.
    static sb2 null = -1;
    *bufpp = nullptr;
    *alenp = 0;
    *indp = &null;
    *piecep = OCI_ONE_PIECE;
    return OCI_CONTINUE;
}

// ... and receives the value of the first row the statement returned (its buffer is the
// slot's; later rows go to a scratch buffer).
sb4 receiveReturned(void* ctx, OCIBind*, ub4, ub4 index, void** bufpp, ub4** alenp, ub1* piecep, void** indp,
                    ub2** rcodep)
{
    BindSlot& slot = *static_cast<BindSlot*>(ctx);
    if (index == 0) {
        *bufpp = slot.data.data();
        slot.alen = ub4(slot.data.size());
        *alenp = &slot.alen;
        *indp = &slot.ind;
        *rcodep = &slot.rcode;
    } else {
        // Later rows are written into a scratch buffer of the same size and dropped.
        slot.scratch.resize(slot.data.size());
        *bufpp = slot.scratch.data();
        slot.scratchLength = ub4(slot.scratch.size());
        *alenp = &slot.scratchLength;
        *indp = &slot.scratchInd;
        *rcodep = &slot.scratchCode;
    }
    *piecep = OCI_ONE_PIECE;
    return OCI_CONTINUE;
}

// The first word of the statement in capitals, or empty when the text has none.
QString keywordOf(const QString& sql)
{
    for (const oracle::sqlscan::Token& t : oracle::sqlscan::tokenize(sql))
        if (t.kind == oracle::sqlscan::Token::Kind::Word)
            return t.text.toUpper();
    return QString();
}

// One logon: runs statements and transaction control and reads DBMS_OUTPUT; keeps the user and the
// session's date format, which text binds of dates use.
class Session : public ora::BackendSession {
public:
    explicit Session(std::shared_ptr<Link> link) : link_(std::move(link)) {}
    ~Session() override
    {
        try {
            // A destructor must not throw, so a failed logoff is ignored here.
            logoff();
        } catch (...) {
        }
    }

    // The user as the server knows it and the session's date format.
    void readIdentity()
    {
        std::vector<ora::Bind> none;
        ora::ExecResult r = run(kIdentityQuery, none, false);
        std::vector<ora::Row> rows;
        r.cursor->fetch(1, rows);
        // The fields stay empty when the query brings no row of two values.
        if (!rows.empty() && rows[0].size() == 2) {
            user_ = rows[0][0].asText();
            dateFormat_ = rows[0][1].asText();
        }
    }

    // Runs a statement for the caller, tracks whether a transaction may be open, and rereads the
    // date format after statements that may change it.
    ora::ExecResult execute(const QString& sql, std::vector<ora::Bind>& binds) override
    {
        ora::ExecResult r = run(sql, binds, true);
        switch (r.kind) {
        // Only a fallback: inTransaction prefers what the client reports.
        case ora::ExecResult::Kind::Dml: transaction_ = true; break;
        case ora::ExecResult::Kind::Ddl: transaction_ = false; break;
        case ora::ExecResult::Kind::Plsql: transaction_ = true; break;  // may have written
        default: break;
        }
        const QString keyword = keywordOf(sql);
        // Any ALTER, or PL/SQL whose text mentions NLS, may have changed the session's date
        // format.
        if (keyword == QLatin1String("ALTER")
            || (r.kind == ora::ExecResult::Kind::Plsql && sql.contains(QLatin1String("NLS"), Qt::CaseInsensitive))) {
            std::vector<ora::Bind> none;
            ora::ExecResult q = run(kDateFormatQuery, none, false);
            std::vector<ora::Row> rows;
            q.cursor->fetch(1, rows);
            // The old format stays when the query brings nothing.
            if (!rows.empty() && !rows[0].empty())
                dateFormat_ = rows[0][0].asText();
        }
        return r;
    }

    void commit() override
    {
        // Both go through call(), so cancel() can break them.
        link_->check(link_->call([&] { return link_->api.transCommit(link_->svc, link_->err, OCI_DEFAULT); }));
        transaction_ = false;
    }
    void rollback() override
    {
        link_->check(link_->call([&] { return link_->api.transRollback(link_->svc, link_->err, OCI_DEFAULT); }));
        transaction_ = false;
    }
    // The session attribute when the client gives it; otherwise the flag kept by execute, commit
    // and rollback.
    bool inTransaction() const override
    {
        int flag = 0;
        if (link_->begun
            && link_->api.attrGet(link_->ses, OCI_HTYPE_SESSION, &flag, nullptr, OCI_ATTR_TRANSACTION_IN_PROGRESS,
                                  link_->err)
                   == OCI_SUCCESS)
            return flag != 0;
        return transaction_;
    }
    void cancel() override { link_->cancel(); }

    void enableOutput(int bufferSize) override
    {
        std::vector<ora::Bind> binds(1);
        binds[0].name = QStringLiteral("buffer_size");
        binds[0].type = ora::Type::Number;
        // A buffer size of zero or less binds null.
        if (bufferSize > 0)
            binds[0].value = ora::Value::integer(bufferSize);
        // enableOutput runs with no inferred base columns and its result is dropped.
        run(kOutputEnable, binds, false);
        outputEnabled_ = true;
    }
    void disableOutput() override
    {
        std::vector<ora::Bind> none;
        run(kOutputDisable, none, false);
        outputEnabled_ = false;
    }
    std::optional<QString> outputLine() override
    {
        // Lines are read only after enableOutput(): a session that never enabled the
        // buffer through the layer costs no call.
        if (!outputEnabled_)
            return std::nullopt;
        std::vector<ora::Bind> binds(2);
        binds[0].name = QStringLiteral("line");
        binds[0].direction = ora::BindDirection::Out;
        binds[1].name = QStringLiteral("status");
        binds[1].type = ora::Type::Number;
        binds[1].direction = ora::BindDirection::Out;
        run(kOutputGetLine, binds, false);
        // A nonzero status from get_line means no line is waiting.
        if (binds[1].value.asInteger() != 0)
            return std::nullopt;
        return binds[0].value.asText();
    }

    QString user() const override { return user_; }
    QString dateFormat() const override { return dateFormat_; }

    // Closes cursors, rolls back, ends the session and detaches; safe to call again, since each
    // step is guarded by its flag. Failures of the client calls here are not checked.
    void logoff() override
    {
        if (!link_->begun && !link_->attached)
            return;
        // Statements are released while the service context they belong to still works.
        link_->closeCursors();
        const Api& a = link_->api;
        if (link_->begun) {
            link_->begun = false;
            // Uncommitted work is rolled back before the session ends.
            a.transRollback(link_->svc, link_->err, OCI_DEFAULT);
            a.sessionEnd(link_->svc, link_->err, link_->ses, OCI_DEFAULT);
        }
        if (link_->attached) {
            link_->attached = false;
            a.serverDetach(link_->srv, link_->err, OCI_DEFAULT);
        }
    }

private:
    // Prepares, binds and executes one statement; inferBases: a query's text names the
    // base columns of its result.
    ora::ExecResult run(const QString& sql, std::vector<ora::Bind>& binds, bool inferBases)
    {
        // A session that has logged off refuses to run anything.
        if (!link_->begun)
            ora::raiseError(1012);
        const Api& a = link_->api;
        const QByteArray text = sql.toUtf8();
        OCIStmt* st = nullptr;
        link_->check(a.stmtPrepare2(link_->svc, &st, link_->err, reinterpret_cast<const OraText*>(text.constData()),
                                    ub4(text.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
        // Releases the statement on every exit, a throw included, unless ownership has passed to a
        // Cursor.
        struct Release {
            const Api& a;
            OCIError* err;
            OCIStmt* st;
            ~Release()
            {
                if (st)
                    a.stmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
            }
        } guard{a, link_->err, st};

        // The statement type decides how binds, prefetch, iterations and the result are handled.
        ub2 type = OCI_STMT_UNKNOWN;
        link_->check(a.attrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, link_->err));
        std::vector<std::unique_ptr<BindSlot>> buffers;
        const bool dml = type == OCI_STMT_INSERT || type == OCI_STMT_UPDATE || type == OCI_STMT_DELETE
                         || type == OCI_STMT_MERGE;
        for (ora::Bind& b : binds)
            buffers.push_back(bind(st, b, dml && b.direction != ora::BindDirection::In));
        if (type == OCI_STMT_SELECT) {
            // Not checked: a failed set only leaves the default prefetch.
            ub4 prefetch = kPrefetchRows;
            a.attrSet(st, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, link_->err);
        }
        // A query executes with no iterations, which opens it without fetching into defines;
        // others execute once.
        const ub4 iters = type == OCI_STMT_SELECT ? 0 : 1;
        const sword s = link_->call(
            [&] { return a.stmtExecute(link_->svc, st, link_->err, iters, 0, nullptr, nullptr, OCI_DEFAULT); });
        // OCI_NO_DATA is accepted, as a DML that touches no rows may return it.
        if (s != OCI_SUCCESS && s != OCI_SUCCESS_WITH_INFO && s != OCI_NO_DATA)
            throw link_->error(s, st, &text);

        ora::ExecResult r;
        if (s == OCI_SUCCESS_WITH_INFO)
            r.warning = link_->error(s);
        // Out values are read after the execute, in bind order.
        for (size_t i = 0; i < binds.size(); ++i)
            if (binds[i].direction != ora::BindDirection::In)
                binds[i].value = outValue(*buffers[i]);
        switch (type) {
        case OCI_STMT_SELECT: r.kind = ora::ExecResult::Kind::Query; break;
        case OCI_STMT_UPDATE:
        case OCI_STMT_DELETE:
        case OCI_STMT_INSERT:
        case OCI_STMT_MERGE: r.kind = ora::ExecResult::Kind::Dml; break;
        case OCI_STMT_CREATE:
        case OCI_STMT_DROP:
        case OCI_STMT_ALTER: r.kind = ora::ExecResult::Kind::Ddl; break;
        case OCI_STMT_BEGIN:
        case OCI_STMT_DECLARE:
        case OCI_STMT_CALL: r.kind = ora::ExecResult::Kind::Plsql; break;
        default: r.kind = ora::ExecResult::Kind::Other; break;
        }
        if (type == OCI_STMT_SELECT) {
            // The guard gives up the statement so the Cursor releases it.
            OCIStmt* owned = guard.st;
            guard.st = nullptr;
            r.cursor = std::make_unique<Cursor>(link_, owned, true, inferBases ? sql : QString());
        } else {
            ub4 count = 0;
            // Rows processed for DML; not checked, so a failed read leaves 0.
            a.attrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, link_->err);
            r.rowsProcessed = count;
        }
        return r;
    }

    // returning: a RETURNING INTO variable of DML, which OCI fills through callbacks.
    std::unique_ptr<BindSlot> bind(OCIStmt* st, const ora::Bind& b, bool returning)
    {
        const Api& a = link_->api;
        auto slot = std::make_unique<BindSlot>(a);
        // An Out bind sends no value: v is null and only the capacity matters.
        const bool in = b.direction != ora::BindDirection::Out;
        const bool out = b.direction != ora::BindDirection::In;
        const ora::Value v = in ? b.value : ora::Value();
        qint64 capacity = 0;
        // Sends the value as text or bytes; text is UTF-8, bytes go as they are, other kinds
        // through the display text with the session's date format. An out bind gets at least
        // outCapacity bytes.
        auto textIn = [&](ub2 dty, qint64 outCapacity) {
            slot->dty = dty;
            if (v.kind() == ora::Value::Kind::Text)
                slot->data = v.asText().toUtf8();
            else if (v.kind() == ora::Value::Kind::Bytes)
                slot->data = v.asBytes();
            else if (!v.isNull()) {
                ora::ValueConvert conv;
                conv.dateFormat = dateFormat_;
                slot->data = conv.displayText(v).toUtf8();
            }
            // Example: an in-out VARCHAR2 holding "abc" reserves 32767 bytes; an in-only one
            // reserves 3.
            capacity = out ? std::max<qint64>(outCapacity, slot->data.size()) : slot->data.size();
        };
        void* valuep = nullptr;
        switch (b.type) {
        case ora::Type::Cursor:
            slot->dty = SQLT_RSET;
            // The handle is freed by the slot unless outValue passes it to a Cursor.
            link_->check(a.handleAlloc(link_->env, reinterpret_cast<void**>(&slot->cursor), OCI_HTYPE_STMT, 0, nullptr));
            valuep = &slot->cursor;
            break;
        case ora::Type::Number:
            // Numbers go in the client's number form; a number bind holding text is sent as text
            // for the server to convert.
            if (v.isNull() || v.isNumber()) {
                slot->dty = SQLT_VNU;
                slot->data.resize(OCI_NUMBER_SIZE);
                if (!v.isNull())
                    encodeVarNumber(v, reinterpret_cast<ub1*>(slot->data.data()));
                capacity = OCI_NUMBER_SIZE;
            } else {
                textIn(SQLT_CHR, kOutTextBytes);
            }
            break;
        case ora::Type::Date:
            // The same for dates: a date in seven bytes, any other kind as text.
            if (v.isNull() || v.kind() == ora::Value::Kind::Date) {
                slot->dty = SQLT_DAT;
                slot->data.resize(7);
                if (!v.isNull())
                    encodeDate(v.asDate(), reinterpret_cast<ub1*>(slot->data.data()));
                capacity = 7;
            } else {
                textIn(SQLT_CHR, kOutTextBytes);
            }
            break;
        case ora::Type::Raw: textIn(SQLT_BIN, kOutTextBytes); break;
        case ora::Type::LongRaw:
        case ora::Type::Blob: textIn(SQLT_LBI, kOutLongBytes); break;
        case ora::Type::Long:
        case ora::Type::Clob: textIn(SQLT_LNG, kOutLongBytes); break;
        case ora::Type::Char: textIn(SQLT_AFC, kOutTextBytes); break;
        default: textIn(SQLT_CHR, kOutTextBytes); break;
        }
        if (slot->dty != SQLT_RSET) {
            // An empty text or byte value, like a null, goes with a null indicator; numbers and
            // dates always have their fixed size.
            slot->alen = v.isNull() ? 0 : ub4(slot->data.size());
            slot->ind = v.isNull() || (slot->alen == 0 && slot->dty != SQLT_VNU && slot->dty != SQLT_DAT) ? -1 : 0;
            // The buffer grows to the capacity only after alen was taken, so the sent length stays
            // the value's own.
            if (capacity > slot->data.size())
                slot->data.resize(capacity);
            // A null in-only bind still gets a one-byte buffer to point at.
            if (slot->data.isEmpty())
                slot->data.resize(1);
            valuep = slot->data.data();
        }
        const QByteArray name = (QStringLiteral(":") + b.name).toUtf8();
        OCIBind* handle = nullptr;
        // REF CURSOR and RETURNING binds pass no indicator or length here: a cursor has neither, a
        // RETURNING bind gets them through receiveReturned.
        const bool plain = slot->dty != SQLT_RSET && !returning;
        link_->check(a.bindByName2(st, &handle, link_->err, reinterpret_cast<const OraText*>(name.constData()),
                                   sb4(name.size()), returning ? nullptr : valuep,
                                   slot->dty == SQLT_RSET ? 0 : sb8(slot->data.size()), slot->dty,
                                   plain ? &slot->ind : nullptr, plain ? &slot->alen : nullptr, nullptr, 0, nullptr,
                                   returning ? OCI_DATA_AT_EXEC : OCI_DEFAULT));
        if (returning) {
            // Stays null when the statement returns no row, as receiveReturned is then never
            // called.
            slot->ind = -1;  // until a row is returned
            link_->check(a.bindDynamic(handle, link_->err, slot.get(), sendNothing, slot.get(), receiveReturned));
        }
        return slot;
    }

    // The value a bind slot holds after execute, decoded by its buffer type.
    ora::Value outValue(BindSlot& slot)
    {
        if (slot.dty == SQLT_RSET) {
            OCIStmt* st = slot.cursor;
            // The Cursor now owns the handle; clearing it keeps the slot's destructor from freeing
            // it.
            slot.cursor = nullptr;
            return ora::Value::cursor(std::make_shared<Cursor>(link_, st, false, QString()));
        }
        // A null indicator, a returned null included, gives a null Value.
        if (slot.ind == -1)
            return ora::Value();
        const char* p = slot.data.constData();
        // The length is kept within the buffer, whatever alen the client left.
        const qsizetype n = std::min<qsizetype>(slot.alen, slot.data.size());
        switch (slot.dty) {
        case SQLT_VNU: return decodeVarNumber(reinterpret_cast<const ub1*>(p));
        case SQLT_DAT: {
            const ora::DateTime d = decodeDate(reinterpret_cast<const ub1*>(p));
            return d.isValid() ? ora::Value::date(d) : ora::Value();
        }
        case SQLT_BIN:
        case SQLT_LBI: return ora::Value::bytes(QByteArray(p, n));
        // An empty text reads as null, as in fetched rows.
        default: return n == 0 ? ora::Value() : ora::Value::text(QString::fromUtf8(p, n));
        }
    }

    std::shared_ptr<Link> link_;
    QString user_;
    QString dateFormat_;
    bool outputEnabled_ = false;
    bool transaction_ = false;  // for clients that do not report the transaction
};

// The single backend: each connect makes its own Link and Session.
class OciBackend : public ora::Backend {
public:
    std::unique_ptr<ora::BackendSession> connect(const ora::LogonInfo& logon) override
    {
        const Api& a = api();
        auto link = std::make_shared<Link>(a);
        // The shared environment; the handles below are allocated in it and freed by the Link.
        link->env = environment(a);
        auto alloc = [&](auto** handle, ub4 type) {
            if (a.handleAlloc(link->env, reinterpret_cast<void**>(handle), type, 0, nullptr) != OCI_SUCCESS)
                throw ora::OracleError(0, QStringLiteral("The Oracle client could not allocate a handle."));
        };
        // A failed allocation throws; the Link's destructor frees the handles allocated before it.
        alloc(&link->err, OCI_HTYPE_ERROR);
        alloc(&link->breakErr, OCI_HTYPE_ERROR);
        alloc(&link->srv, OCI_HTYPE_SERVER);
        alloc(&link->svc, OCI_HTYPE_SVCCTX);
        alloc(&link->ses, OCI_HTYPE_SESSION);

        const QByteArray db = logon.database.toUtf8();
        link->check(a.serverAttach(link->srv, link->err, reinterpret_cast<const OraText*>(db.constData()), sb4(db.size()),
                                   OCI_DEFAULT));
        // Set before the Session exists, so a throw from a later step destroys the Session and its
        // logoff detaches the server.
        link->attached = true;
        auto session = std::make_unique<Session>(link);
        link->check(a.attrSet(link->svc, OCI_HTYPE_SVCCTX, link->srv, 0, OCI_ATTR_SERVER, link->err));
        QByteArray user = logon.user.toUtf8();
        QByteArray password = logon.password.toUtf8();
        link->check(a.attrSet(link->ses, OCI_HTYPE_SESSION, user.data(), ub4(user.size()), OCI_ATTR_USERNAME, link->err));
        link->check(a.attrSet(link->ses, OCI_HTYPE_SESSION, password.data(), ub4(password.size()), OCI_ATTR_PASSWORD,
                              link->err));
        // Password credentials; a SysDba logon connects with the SYSDBA privilege.
        link->check(a.sessionBegin(link->svc, link->err, link->ses, OCI_CRED_RDBMS,
                                   logon.mode == ora::ConnectMode::SysDba ? OCI_SYSDBA : OCI_DEFAULT));
        // Only now does the Session's logoff end the session as well.
        link->begun = true;
        link->check(a.attrSet(link->svc, OCI_HTYPE_SVCCTX, link->ses, 0, OCI_ATTR_SESSION, link->err));
        // A throw here ends the session and detaches through the Session's destructor.
        session->readIdentity();
        return session;
    }
};

// Whether a qualifier of the select list names the table (by alias, name or owner.name).
bool names(const oracle::sqlscan::TableRef& t, const QString& qualifier)
{
    // An empty qualifier or a table reference without a table name matches nothing.
    if (qualifier.isEmpty() || t.table.isEmpty())
        return false;
    const QString q = qualifier.toUpper();
    // A table with an alias is named by that alias only, not by its own name.
    if (!t.alias.isEmpty())
        return q == t.alias.toUpper();
    if (q == t.table.toUpper())
        return true;
    // owner.table as written, compared without case.
    return !t.owner.isEmpty() && q == (t.owner + '.' + t.table).toUpper();
}

}  // namespace

// Created at first use and kept for the process.
ora::Backend& backend()
{
    static OciBackend b;
    return b;
}

// True only for the exact text of one of the layer's own statements.
bool isOwnStatement(const QString& sql)
{
    return sql == kIdentityQuery || sql == kDateFormatQuery || sql == kOutputEnable || sql == kOutputDisable
        || sql == kOutputGetLine;
}

// Fills baseOwner, baseTable and baseColumn of result columns from the query text; a column whose
// source cannot be told keeps them empty. Queries combining several selects are left alone.
void inferBaseColumns(const QString& sql, std::vector<ora::ColumnInfo>& columns)
{
    namespace scan = oracle::sqlscan;
    if (scan::isCompoundQuery(sql))
        return;
    const std::vector<scan::SelectItem> items = scan::selectItems(sql);
    if (items.empty())
        return;
    const std::vector<scan::TableRef> tables = scan::fromTables(sql);
    auto tableOf = [&](const QString& qualifier) -> const scan::TableRef* {
        // An unqualified item belongs to a table only when the FROM list has a single named table.
        if (qualifier.isEmpty())
            return tables.size() == 1 && !tables[0].table.isEmpty() ? &tables[0] : nullptr;
        for (const scan::TableRef& t : tables)
            if (names(t, qualifier))
                return &t;
        return nullptr;
    };
    // Names that look like columns but are not.
    static const QStringList pseudo = {"USER", "UID", "SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP",
                                       "LOCALTIMESTAMP", "ROWNUM", "LEVEL", "NULL", "NEXTVAL", "CURRVAL",
                                       "ORA_ROWSCN", "SESSIONTIMEZONE", "DBTIMEZONE", "CONNECT_BY_ISLEAF",
                                       "CONNECT_BY_ISCYCLE"};
    // With one star, the columns it stands for can be counted from the width of the result.
    const int stars = int(std::count_if(items.begin(), items.end(), [](const scan::SelectItem& i) { return i.column == "*"; }));
    // Example: "select a, t.*, b" has three items; a result of seven columns gives a star width of
    // 7 - 2 = 5.
    const int starWidth = int(columns.size()) - (int(items.size()) - 1);
    size_t pos = 0;
    auto setBase = [&](ora::ColumnInfo& c, const scan::TableRef& t, const QString& column) {
        c.baseOwner = t.owner.toUpper();
        c.baseTable = t.table.toUpper();
        c.baseColumn = column;
    };
    for (const scan::SelectItem& item : items) {
        if (pos >= columns.size())
            return;
        if (item.column == QLatin1String("*")) {
            // Several stars, or a result narrower than the list, stop the mapping at this point;
            // the columns already mapped keep their bases.
            if (stars != 1 || starWidth < 0)
                return;  // where each star's columns lie is not known
            const scan::TableRef* t = tableOf(item.qualifier);
            // The star's columns take their own names as base columns, and its position advances
            // even when its table is unknown.
            for (int k = 0; k < starWidth; ++k, ++pos)
                if (t)
                    setBase(columns[pos], *t, columns[pos].name);
            continue;
        }
        ora::ColumnInfo& c = columns[pos++];
        // An item with no plain column (an expression) uses its position and gets no base.
        if (item.column.isEmpty())
            continue;
        // Unquoted names are stored in capitals, quoted ones as written.
        const QString column = item.quoted ? item.column : item.column.toUpper();
        // Pseudo columns and keywords such as SYSDATE or ROWNUM get no base unless quoted.
        if (!item.quoted && pseudo.contains(column))
            continue;
        if (const scan::TableRef* t = tableOf(item.qualifier))
            setBase(c, *t, column);
    }
}

}  // namespace oci
