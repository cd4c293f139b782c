// A stand-in for Oracle's client library (libclntsh.so) over the embedded simulated
// server: the OCI calls the program's back end uses, with the semantics Oracle
// documents for them, so that the back end can be tested without Oracle software.
// Test equipment: the connect string a logon attaches to names a fresh in-memory demo
// database, "sim:memory:<connect string>"; a call can be stalled, as a network that
// holds it up (plsqledStandinStall below).
#include "oracle/common/convert.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/oci/ocidefs.h"
#include "oracle/oci/ociformats.h"
#include "oracle/sim/server.h"
#include "oracle/sim/simbackend.h"

#include <QRegularExpression>

#include <array>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace oci {

namespace {

struct Handle {
    explicit Handle(ub4 t) : type(t) {}
    virtual ~Handle() = default;
    ub4 type;
};

bool statementKeywordIsPlsql(ub2 type) { return type == OCI_STMT_BEGIN || type == OCI_STMT_DECLARE || type == OCI_STMT_CALL; }

}  // namespace

struct OCIEnv : Handle {
    OCIEnv() : Handle(OCI_HTYPE_ENV) {}
};

struct OCIError : Handle {
    OCIError() : Handle(OCI_HTYPE_ERROR) {}
    sb4 code = 0;
    QByteArray message;
};

struct OCISession : Handle {
    OCISession() : Handle(OCI_HTYPE_SESSION) {}
    QByteArray user;
    QByteArray password;
    std::unique_ptr<ora::BackendSession> sim;
};

struct OCIServer : Handle {
    OCIServer() : Handle(OCI_HTYPE_SERVER) {}
    QString connectString;
    bool attached = false;
    OCISession* session = nullptr;  // begun on this server, for a break through the server handle
};

struct OCISvcCtx : Handle {
    OCISvcCtx() : Handle(OCI_HTYPE_SVCCTX) {}
    OCIServer* server = nullptr;
    OCISession* session = nullptr;
};

// The program's buffer of a bind or define: values, indicators, lengths, return codes.
struct Buffer : Handle {
    using Handle::Handle;
    void* value = nullptr;
    sb8 size = 0;
    ub2 dty = 0;
    sb2* ind = nullptr;
    ub4* len = nullptr;
    ub2* rcode = nullptr;
    void set(void* v, sb8 sz, ub2 type, void* indp, ub4* lenp, ub2* rcodep)
    {
        value = v;
        size = sz;
        dty = type;
        ind = static_cast<sb2*>(indp);
        len = lenp;
        rcode = rcodep;
    }
};

struct OCIBind : Buffer {
    OCIBind() : Buffer(OCI_HTYPE_BIND) {}
    QString name;
    bool atExec = false;  // OCI_DATA_AT_EXEC: the value through callbacks
    void* inContext = nullptr;
    OCICallbackInBind in = nullptr;
    void* outContext = nullptr;
    OCICallbackOutBind out = nullptr;
    ub4 rowsReturned = 0;
};

struct OCIDefine : Buffer {
    OCIDefine() : Buffer(OCI_HTYPE_DEFINE) {}
    // Distances between the rows of an array of structures (0: one value after another).
    ub4 valueSkip = 0, indSkip = 0, lenSkip = 0, codeSkip = 0;
    bool dynamic = false;
    void* context = nullptr;
    OCICallbackDefine callback = nullptr;
};

struct OCIStmt : Handle {
    OCIStmt() : Handle(OCI_HTYPE_STMT) {}
    QString text;
    QByteArray utf8;
    ub2 statementType = OCI_STMT_UNKNOWN;
    std::vector<std::unique_ptr<OCIBind>> binds;
    std::vector<std::unique_ptr<OCIDefine>> defines;  // by position - 1
    OCISvcCtx* svc = nullptr;
    std::shared_ptr<ora::BackendCursor> cursor;
    std::vector<ora::ColumnInfo> columns;
    bool exhausted = false;
    ub4 rowCount = 0;
    ub4 rowsFetched = 0;
    ub4 prefetch = 1;
    ub2 parseErrorOffset = 0;
};

struct OCIParam : Handle {
    OCIParam() : Handle(OCI_DTYPE_PARAM) {}
    ora::ColumnInfo column;
    QByteArray name;
};

namespace {

sword fail(OCIError* err, int code, const QString& message, sword status = OCI_ERROR)
{
    if (err) {
        err->code = code;
        err->message = message.toUtf8() + '\n';
    }
    return status;
}

sword fail(OCIError* err, const ora::OracleError& e, sword status = OCI_ERROR)
{
    return fail(err, e.code(), e.message(), status);
}

sword fail(OCIError* err, int code) { return fail(err, code, ora::errorMessage(code)); }

// Stalled calls: a call named in `stalled` waits, as on a network that holds it up,
// until the stall is lifted or (a call on a session) a break reaches the session.
std::mutex stallMutex;
std::condition_variable stallChanged;
std::set<std::string> stalled;
std::map<std::string, int> waiting;
std::set<const void*> broken;  // sessions a break reached while a call of theirs waited

// Waits while `call` is stalled; true when a break of `session` ended the wait.
bool waitWhileStalled(const char* call, const void* session)
{
    std::unique_lock<std::mutex> lock(stallMutex);
    if (!stalled.count(call))
        return false;
    ++waiting[call];
    stallChanged.notify_all();
    stallChanged.wait(lock, [&] { return !stalled.count(call) || (session && broken.count(session)); });
    --waiting[call];
    const bool wasBroken = session && broken.erase(session) > 0;
    stallChanged.notify_all();
    return wasBroken;
}

sword ok(OCIError* err)
{
    if (err) {
        err->code = 0;
        err->message.clear();
    }
    return OCI_SUCCESS;
}

// The byte offset in UTF-8 text of a line and column (both from 1).
ub2 offsetOf(const QString& text, int line, int column)
{
    if (line <= 0)
        return 0;
    int start = 0;
    for (int l = 1; l < line; ++l) {
        const int nl = int(text.indexOf('\n', start));
        if (nl < 0)
            return 0;
        start = nl + 1;
    }
    const int offset = int(text.left(start + std::max(0, column - 1)).toUtf8().size());
    return ub2(std::min(offset, 0xffff));
}

// What a statement is, from its first word.
ub2 statementType(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    for (;;) {
        while (i < n && (text[i].isSpace() || text[i] == '('))
            ++i;
        if (text.mid(i, 2) == QLatin1String("--")) {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (text[j].isLetter() || text[j] == '_'))
        ++j;
    const QString word = text.mid(i, j - i).toUpper();
    static const std::pair<const char*, ub2> kinds[] = {
        {"SELECT", OCI_STMT_SELECT}, {"WITH", OCI_STMT_SELECT},   {"UPDATE", OCI_STMT_UPDATE}, {"DELETE", OCI_STMT_DELETE},
        {"INSERT", OCI_STMT_INSERT}, {"CREATE", OCI_STMT_CREATE}, {"DROP", OCI_STMT_DROP},     {"ALTER", OCI_STMT_ALTER},
        {"BEGIN", OCI_STMT_BEGIN},   {"DECLARE", OCI_STMT_DECLARE}, {"CALL", OCI_STMT_CALL},   {"MERGE", OCI_STMT_MERGE}};
    for (const auto& [w, t] : kinds)
        if (word == QLatin1String(w))
            return t;
    return OCI_STMT_UNKNOWN;
}

// The placeholders of a statement (":name"), upper case.
QStringList placeholders(const QString& text)
{
    QStringList names;
    const int n = int(text.size());
    int i = 0;
    auto nameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; };
    while (i < n) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            const int end = int(text.indexOf(c, i + 1));
            i = end < 0 ? n : end + 1;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == ':' && i + 1 < n && nameChar(text[i + 1])) {
            int j = i + 1;
            while (j < n && nameChar(text[j]))
                ++j;
            names.append(text.mid(i + 1, j - i - 1).toUpper());
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

// The placeholders after RETURNING ... INTO of a DML statement, upper case.
QStringList returningPlaceholders(const QString& text)
{
    static const QRegularExpression returning(QStringLiteral("\\bRETURNING\\b.*\\bINTO\\b(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = returning.match(text);
    return m.hasMatch() ? placeholders(m.captured(1)) : QStringList();
}

ora::Type typeOfDty(ub2 dty)
{
    switch (dty) {
    case SQLT_VNU:
    case SQLT_NUM:
    case SQLT_INT:
    case SQLT_FLT:
    case SQLT_BDOUBLE: return ora::Type::Number;
    case SQLT_DAT: return ora::Type::Date;
    case SQLT_AFC: return ora::Type::Char;
    case SQLT_LNG: return ora::Type::Long;
    case SQLT_BIN: return ora::Type::Raw;
    case SQLT_LBI: return ora::Type::LongRaw;
    case SQLT_RSET: return ora::Type::Cursor;
    default: return ora::Type::Varchar2;
    }
}

ub2 dtyOfType(ora::Type t)
{
    switch (t) {
    case ora::Type::Varchar2: return SQLT_CHR;
    case ora::Type::Char: return SQLT_AFC;
    case ora::Type::Number: return SQLT_NUM;
    case ora::Type::Date: return SQLT_DAT;
    case ora::Type::Long: return SQLT_LNG;
    case ora::Type::Clob: return SQLT_CLOB;
    case ora::Type::Blob: return SQLT_BLOB;
    case ora::Type::Raw: return SQLT_BIN;
    case ora::Type::LongRaw: return SQLT_LBI;
    case ora::Type::Rowid: return SQLT_RDD;
    case ora::Type::Cursor: return SQLT_RSET;
    }
    return SQLT_CHR;
}

// The value in a bind buffer.
ora::Value readValue(const OCIBind& b)
{
    if (b.ind && *b.ind == -1)
        return ora::Value();
    const char* p = static_cast<const char*>(b.value);
    const qsizetype n = qsizetype(b.len ? *b.len : b.size);
    switch (b.dty) {
    case SQLT_VNU: return decodeVarNumber(reinterpret_cast<const ub1*>(p));
    case SQLT_NUM: return decodeNumber(reinterpret_cast<const ub1*>(p), int(n));
    case SQLT_INT: {
        qint64 v = 0;
        std::memcpy(&v, p, size_t(std::min<qsizetype>(n, 8)));
        return ora::Value::integer(v);
    }
    case SQLT_FLT:
    case SQLT_BDOUBLE: {
        double v = 0;
        std::memcpy(&v, p, sizeof v);
        return ora::numberValue(v);
    }
    case SQLT_DAT: {
        const ora::DateTime d = decodeDate(reinterpret_cast<const ub1*>(p));
        return d.isValid() ? ora::Value::date(d) : ora::Value();
    }
    case SQLT_BIN:
    case SQLT_LBI: return ora::Value::bytes(QByteArray(p, n));
    case SQLT_STR: return ora::Value::text(QString::fromUtf8(p));
    default: return n == 0 ? ora::Value() : ora::Value::text(QString::fromUtf8(p, n));
    }
}

// The external form of a value for a buffer of type dty; false when it cannot be made.
bool externalForm(const ora::Value& v, ub2 dty, const ora::ValueConvert& conv, QByteArray& out)
{
    try {
        switch (dty) {
        case SQLT_VNU:
        case SQLT_NUM: {
            ora::Value n = v.isNumber() ? v : conv.convert(v, ora::Type::Number);
            out.resize(OCI_NUMBER_SIZE);
            if (dty == SQLT_VNU)
                encodeVarNumber(n, reinterpret_cast<ub1*>(out.data()));
            else
                out.resize(encodeNumber(n, reinterpret_cast<ub1*>(out.data())));
            return true;
        }
        case SQLT_INT: {
            const qint64 i = (v.isNumber() ? v : conv.convert(v, ora::Type::Number)).asInteger();
            out = QByteArray(reinterpret_cast<const char*>(&i), sizeof i);
            return true;
        }
        case SQLT_FLT:
        case SQLT_BDOUBLE: {
            const double d = (v.isNumber() ? v : conv.convert(v, ora::Type::Number)).asReal();
            out = QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
            return true;
        }
        case SQLT_DAT: {
            const ora::Value d = v.kind() == ora::Value::Kind::Date ? v : conv.convert(v, ora::Type::Date);
            out.resize(7);
            encodeDate(d.asDate(), reinterpret_cast<ub1*>(out.data()));
            return true;
        }
        case SQLT_BIN:
        case SQLT_LBI:
            out = v.kind() == ora::Value::Kind::Bytes ? v.asBytes() : ora::hexToRaw(v.asText());
            return true;
        default:
            out = v.kind() == ora::Value::Kind::Text ? v.asText().toUtf8() : conv.displayText(v).toUtf8();
            if (dty == SQLT_STR)
                out.append('\0');
            return true;
        }
    } catch (const ora::OracleError&) {
        return false;
    }
}

ora::ValueConvert converterOf(OCIStmt* st)
{
    ora::ValueConvert conv;
    if (st->svc && st->svc->session && st->svc->session->sim)
        conv.dateFormat = st->svc->session->sim->dateFormat();
    return conv;
}

ora::BackendSession* simOf(OCISvcCtx* svc)
{
    return svc && svc->session ? svc->session->sim.get() : nullptr;
}

// Runs fn on the session of a service context, its error into errhp.
template <class F>
sword onSession(OCISvcCtx* svc, OCIError* errhp, F fn)
{
    ora::BackendSession* s = simOf(svc);
    if (!s)
        return fail(errhp, 1012);
    try {
        fn(*s);
    } catch (const ora::OracleError& e) {
        return fail(errhp, e);
    }
    return ok(errhp);
}

void attach(OCIStmt* st, std::shared_ptr<ora::BackendCursor> cursor, OCISvcCtx* svc)
{
    st->cursor = std::move(cursor);
    st->columns = st->cursor ? st->cursor->columns() : std::vector<ora::ColumnInfo>();
    st->exhausted = !st->cursor;
    st->rowCount = 0;
    st->rowsFetched = 0;
    st->statementType = OCI_STMT_SELECT;
    st->svc = svc;
}

// Writes the cells the server hands over into the program's define buffers, without
// conversion where the types allow.
class RowWriter : public ora::RowVisitor {
public:
    RowWriter(OCIStmt& st, ora::ValueConvert conv)
        : defines_(st.defines.data()), columns_(st.defines.size()), conv_(std::move(conv))
    {
    }
    // The next row of the fetch array.
    void beginRow() override
    {
        row_ = rows_++;
        column_ = 0;
    }
    ub4 rows() const { return rows_; }
    int error = 0;  // the code of the first cell that could not be written
    bool truncated = false;

    void null() override { put(nullptr, 0, true); }
    void integer(qint64 v) override
    {
        if (dty() != SQLT_VNU)
            return converted(ora::Value::Kind::Integer, v);
        ub1 b[OCI_NUMBER_SIZE];
        b[0] = ub1(encodeNumber(v, b + 1));
        put(reinterpret_cast<const char*>(b), b[0] + 1);
    }
    void real(double v) override { number(ora::Value::real(v)); }
    void decimal(const char* p, qsizetype n) override { number(ora::Value::decimal(QString::fromLatin1(p, n))); }
    void text(const char* p, qsizetype n) override
    {
        const ub2 t = dty();
        if (t == SQLT_CHR || t == SQLT_AFC || t == SQLT_LNG)
            put(p, n);
        else
            converted(ora::Value::Kind::Text, 0, p, n);
    }
    void date(const ora::DateTime& d) override
    {
        if (dty() != SQLT_DAT)
            return converted(ora::Value::Kind::Date, d.seconds());
        // The same date as the row before in this column skips the calendar.
        if (lastDates_.size() <= column_)
            lastDates_.resize(column_ + 1);
        auto& [last, form] = lastDates_[column_];
        if (!(last == d)) {
            last = d;
            encodeDate(d, form.data());
        }
        put(reinterpret_cast<const char*>(form.data()), 7);
    }
    void bytes(const char* p, qsizetype n) override
    {
        if (dty() == SQLT_BIN || dty() == SQLT_LBI)
            put(p, n);
        else
            converted(ora::Value::Kind::Bytes, 0, p, n);
    }

private:
    // A cell whose buffer takes another type, out of the way of the cells that go as
    // they are (which then need no Value): an integer or a date's seconds in v, text or
    // bytes in p and n.
    Q_NEVER_INLINE void converted(ora::Value::Kind kind, qint64 v, const char* p = nullptr, qsizetype n = 0)
    {
        switch (kind) {
        case ora::Value::Kind::Integer: return number(ora::Value::integer(v));
        case ora::Value::Kind::Date: return other(ora::Value::date(ora::DateTime::fromSeconds(v)));
        case ora::Value::Kind::Text: return other(ora::Value::text(QString::fromUtf8(p, n)));
        default: return other(ora::Value::bytes(QByteArray(p, n)));
        }
    }

    OCIDefine& define() const { return *defines_[column_]; }
    ub2 dty() const { return column_ < columns_ ? define().dty : 0; }

    void number(const ora::Value& v)
    {
        ub1 b[OCI_NUMBER_SIZE];
        if (dty() == SQLT_VNU) {
            encodeVarNumber(v, b);
            put(reinterpret_cast<const char*>(b), b[0] + 1);
        } else if (dty() == SQLT_NUM) {
            put(reinterpret_cast<const char*>(b), encodeNumber(v, b));
        } else {
            other(v);
        }
    }
    // Any other pair of value and buffer type: converted as the server would.
    void other(const ora::Value& v)
    {
        QByteArray form;
        if (!externalForm(v, dty(), conv_, form)) {
            if (!error)
                error = 1722;
            ++column_;
            return;
        }
        put(form.constData(), form.size());
    }

    // The element of row_ in an array of a define (null: not asked for).
    template <class T>
    T* at(T* base, ub4 skip) const
    {
        return base ? reinterpret_cast<T*>(reinterpret_cast<char*>(base) + size_t(row_) * (skip ? skip : sizeof(T)))
                    : nullptr;
    }

    void put(const char* data, qsizetype n, bool isNull = false)
    {
        if (column_ >= columns_)
            return;
        OCIDefine& d = define();
        ++column_;
        if (d.dynamic || isNull || n > d.size)
            return putOther(d, data, n, isNull);
        if (sb2* ind = at(d.ind, d.indSkip))
            *ind = 0;
        if (ub2* rcode = at(d.rcode, d.codeSkip))
            *rcode = 0;
        std::memcpy(static_cast<char*>(d.value) + size_t(row_) * (d.valueSkip ? d.valueSkip : size_t(d.size)), data,
                    size_t(n));
        if (ub4* len = at(d.len, d.lenSkip))
            *len = ub4(n);
    }
    // NULL, a value too long for its buffer, or a value in pieces.
    Q_NEVER_INLINE void putOther(OCIDefine& d, const char* data, qsizetype n, bool isNull)
    {
        if (d.dynamic)
            return putPieces(d, data, n, isNull);
        sb2* ind = at(d.ind, d.indSkip);
        ub4* len = at(d.len, d.lenSkip);
        if (isNull) {
            if (!ind) {
                if (!error)
                    error = 1405;
                return;
            }
            *ind = -1;
            if (len)
                *len = 0;
            return;
        }
        // Truncated to the buffer: the indicator holds the length it had.
        truncated = true;
        if (ind)
            *ind = sb2(std::min<qsizetype>(n, 0x7fff));
        if (ub2* rcode = at(d.rcode, d.codeSkip))
            *rcode = 1406;
        n = qsizetype(d.size);
        std::memcpy(static_cast<char*>(d.value) + size_t(row_) * (d.valueSkip ? d.valueSkip : size_t(d.size)), data,
                    size_t(n));
        if (len)
            *len = ub4(n);
    }

    // The value in pieces, each into the buffer the callback gives.
    void putPieces(OCIDefine& d, const char* data, qsizetype n, bool isNull)
    {
        qsizetype done = 0;
        ub1 piece = OCI_FIRST_PIECE;
        do {
            void* buf = nullptr;
            ub4* alen = nullptr;
            void* ind = nullptr;
            ub2* rcode = nullptr;
            ub1 p = piece;
            if (d.callback(d.context, &d, row_, &buf, &alen, &p, &ind, &rcode) != OCI_CONTINUE) {
                if (!error)
                    error = 24343;
                return;
            }
            if (isNull) {
                if (ind)
                    *static_cast<sb2*>(ind) = -1;
                if (alen)
                    *alen = 0;
                return;
            }
            const ub4 k = ub4(std::min<qsizetype>(alen ? *alen : 0, n - done));
            std::memcpy(buf, data + done, k);
            done += k;
            if (alen)
                *alen = k;
            if (ind)
                *static_cast<sb2*>(ind) = 0;
            if (rcode)
                *rcode = 0;
            piece = OCI_NEXT_PIECE;
        } while (done < n);
    }

    // The statement's defines, by column (they stay as they are during a fetch).
    const std::unique_ptr<OCIDefine>* defines_;
    size_t columns_;
    const ora::ValueConvert conv_;
    // Apart, not side by side: beginRow() would then store the pair with one vector
    // instruction, which on some processors stalls the row's reads of row_ that follow.
    ub4 rows_ = 0;
    size_t column_ = 0;
    ub4 row_ = 0;
    std::vector<std::pair<ora::DateTime, std::array<ub1, 7>>> lastDates_;
};

}  // namespace

extern "C" {

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                      void (*)(void*, void*), size_t, void**, ub2, ub2)
{
    if (!envhpp)
        return OCI_INVALID_HANDLE;
    *envhpp = new OCIEnv;
    return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**)
{
    if (!parenth || !hndlpp)
        return OCI_INVALID_HANDLE;
    switch (type) {
    case OCI_HTYPE_ERROR: *hndlpp = new OCIError; break;
    case OCI_HTYPE_SERVER: *hndlpp = new OCIServer; break;
    case OCI_HTYPE_SVCCTX: *hndlpp = new OCISvcCtx; break;
    case OCI_HTYPE_SESSION: *hndlpp = new OCISession; break;
    case OCI_HTYPE_STMT: *hndlpp = new OCIStmt; break;
    default: return OCI_INVALID_HANDLE;
    }
    return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    auto* h = static_cast<Handle*>(hndlp);
    if (!h || h->type != type)
        return OCI_INVALID_HANDLE;
    delete h;
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    return OCIHandleFree(descp, type);
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    auto* h = static_cast<Handle*>(trgthndlp);
    if (!h || h->type != trghndltyp)
        return OCI_INVALID_HANDLE;
    if (trghndltyp == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_SERVER) {
        static_cast<OCISvcCtx*>(h)->server = static_cast<OCIServer*>(attributep);
        return ok(errhp);
    }
    if (trghndltyp == OCI_HTYPE_SVCCTX && attrtype == OCI_ATTR_SESSION) {
        static_cast<OCISvcCtx*>(h)->session = static_cast<OCISession*>(attributep);
        return ok(errhp);
    }
    if (trghndltyp == OCI_HTYPE_SESSION && (attrtype == OCI_ATTR_USERNAME || attrtype == OCI_ATTR_PASSWORD)) {
        const QByteArray value(static_cast<const char*>(attributep), qsizetype(size));
        (attrtype == OCI_ATTR_USERNAME ? static_cast<OCISession*>(h)->user : static_cast<OCISession*>(h)->password) = value;
        return ok(errhp);
    }
    if (trghndltyp == OCI_HTYPE_STMT && attrtype == OCI_ATTR_PREFETCH_ROWS) {
        static_cast<OCIStmt*>(h)->prefetch = *static_cast<const ub4*>(attributep);
        return ok(errhp);
    }
    return fail(errhp, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp)
{
    auto* h = static_cast<const Handle*>(trgthndlp);
    if (!h || h->type != trghndltyp || !attributep)
        return OCI_INVALID_HANDLE;
    auto put = [&](auto value) {
        std::memcpy(attributep, &value, sizeof value);
        if (sizep)
            *sizep = sizeof value;
        return ok(errhp);
    };
    if (trghndltyp == OCI_HTYPE_STMT) {
        const auto* st = static_cast<const OCIStmt*>(h);
        switch (attrtype) {
        case OCI_ATTR_STMT_TYPE: return put(ub2(st->statementType));
        case OCI_ATTR_ROW_COUNT: return put(ub4(st->rowCount));
        case OCI_ATTR_ROWS_FETCHED: return put(ub4(st->rowsFetched));
        case OCI_ATTR_PARAM_COUNT: return put(ub4(st->columns.size()));
        case OCI_ATTR_PARSE_ERROR_OFFSET: return put(ub2(st->parseErrorOffset));
        case OCI_ATTR_PREFETCH_ROWS: return put(ub4(st->prefetch));
        default: break;
        }
    } else if (trghndltyp == OCI_DTYPE_PARAM) {
        const auto* p = static_cast<const OCIParam*>(h);
        const ora::ColumnInfo& c = p->column;
        const bool chars = c.type == ora::Type::Varchar2 || c.type == ora::Type::Char;
        switch (attrtype) {
        case OCI_ATTR_DATA_TYPE:
            // The simulated server describes LONG RAW columns as RAW without a length.
            return put(ub2(c.type == ora::Type::Raw && c.size == 0 ? SQLT_LBI : dtyOfType(c.type)));
        case OCI_ATTR_DATA_SIZE:
            return put(ub2(c.type == ora::Type::Number ? 22
                           : c.type == ora::Type::Date ? 7
                           : c.type == ora::Type::Rowid ? 10
                                                        : std::clamp(c.size, 0, 0xffff)));
        case OCI_ATTR_CHAR_SIZE: return put(ub2(chars ? std::clamp(c.size, 0, 0xffff) : 0));
        case OCI_ATTR_CHAR_USED: return put(ub1(chars ? 1 : 0));
        case OCI_ATTR_PRECISION: return put(sb2(c.type == ora::Type::Number ? c.precision : 0));
        case OCI_ATTR_SCALE:
            return put(sb1(c.type != ora::Type::Number ? 0
                           : c.scaleGiven            ? c.scale
                           : c.precision > 0         ? 0
                                                     : -127));
        case OCI_ATTR_IS_NULL: return put(ub1(c.nullable ? 1 : 0));
        case OCI_ATTR_NAME:
            *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(p->name.constData());
            if (sizep)
                *sizep = ub4(p->name.size());
            return ok(errhp);
        default: break;
        }
    } else if (trghndltyp == OCI_HTYPE_BIND && attrtype == OCI_ATTR_ROWS_RETURNED) {
        return put(ub4(static_cast<const OCIBind*>(h)->rowsReturned));
    } else if (trghndltyp == OCI_HTYPE_SESSION && attrtype == OCI_ATTR_TRANSACTION_IN_PROGRESS) {
        const auto* s = static_cast<const OCISession*>(h);
        return put(int(s->sim && s->sim->inTransaction() ? 1 : 0));
    }
    return fail(errhp, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type)
{
    auto* err = static_cast<OCIError*>(hndlp);
    if (!err || type != OCI_HTYPE_ERROR || err->type != OCI_HTYPE_ERROR)
        return OCI_INVALID_HANDLE;
    if (recordno != 1 || err->message.isEmpty())
        return OCI_NO_DATA;
    if (sqlstate)
        sqlstate[0] = 0;
    if (errcodep)
        *errcodep = err->code;
    if (bufp && bufsiz > 0) {
        const ub4 n = std::min<ub4>(bufsiz - 1, ub4(err->message.size()));
        std::memcpy(bufp, err->message.constData(), n);
        bufp[n] = 0;
    }
    return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4)
{
    if (!srvhp || srvhp->type != OCI_HTYPE_SERVER)
        return OCI_INVALID_HANDLE;
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(dblink), dblink_len).trimmed();
    waitWhileStalled("OCIServerAttach", nullptr);
    if (name.isEmpty())
        return fail(errhp, 12154);
    srvhp->connectString = QStringLiteral("sim:memory:") + name;
    srvhp->attached = true;
    return ok(errhp);
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4)
{
    if (!srvhp || srvhp->type != OCI_HTYPE_SERVER)
        return OCI_INVALID_HANDLE;
    srvhp->attached = false;
    srvhp->session = nullptr;
    return ok(errhp);
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode)
{
    if (!svchp || !usrhp || svchp->type != OCI_HTYPE_SVCCTX || usrhp->type != OCI_HTYPE_SESSION)
        return OCI_INVALID_HANDLE;
    if (!svchp->server || !svchp->server->attached)
        return fail(errhp, 12154);
    if (credt != OCI_CRED_RDBMS)
        return fail(errhp, 1017);
    ora::LogonInfo logon;
    logon.user = QString::fromUtf8(usrhp->user);
    logon.password = QString::fromUtf8(usrhp->password);
    logon.database = svchp->server->connectString;
    logon.mode = (mode & OCI_SYSDBA) ? ora::ConnectMode::SysDba : ora::ConnectMode::Normal;
    try {
        usrhp->sim = sim::backend().connect(logon);
    } catch (const ora::OracleError& e) {
        return fail(errhp, e);
    }
    svchp->session = usrhp;
    svchp->server->session = usrhp;
    return ok(errhp);
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4)
{
    OCISession* s = usrhp ? usrhp : (svchp ? svchp->session : nullptr);
    if (!s || s->type != OCI_HTYPE_SESSION)
        return OCI_INVALID_HANDLE;
    if (s->sim) {
        try {
            s->sim->logoff();
        } catch (const ora::OracleError&) {
        }
        s->sim.reset();
    }
    return ok(errhp);
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext, ub4 stmt_len,
                      const OraText*, ub4, ub4 language, ub4)
{
    if (!svchp || !stmthp || svchp->type != OCI_HTYPE_SVCCTX)
        return OCI_INVALID_HANDLE;
    if (language != OCI_NTV_SYNTAX)
        return fail(errhp, 24315, QStringLiteral("ORA-24315: illegal attribute type"));
    auto* st = new OCIStmt;
    st->utf8 = QByteArray(reinterpret_cast<const char*>(stmttext), qsizetype(stmt_len));
    st->text = QString::fromUtf8(st->utf8);
    st->statementType = statementType(st->text);
    st->svc = svchp;
    *stmthp = st;
    return ok(errhp);
}

sword OCIStmtRelease(OCIStmt* stmthp, OCIError* errhp, const OraText*, ub4, ub4)
{
    if (!stmthp || stmthp->type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    delete stmthp;
    return ok(errhp);
}

sword OCIBindByName2(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder, sb4 placeh_len,
                     void* valuep, sb8 value_sz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4 maxarr_len, ub4*,
                     ub4 mode)
{
    if (!stmtp || !bindpp || stmtp->type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    QString name = QString::fromUtf8(reinterpret_cast<const char*>(placeholder), placeh_len);
    if (!name.startsWith(':') || maxarr_len != 0)
        return fail(errhp, 1036);
    name = name.mid(1);
    if (!placeholders(stmtp->text).contains(name.toUpper()))
        return fail(errhp, 1036);
    auto b = std::make_unique<OCIBind>();
    b->name = name;
    b->set(valuep, value_sz, dty, indp, alenp, rcodep);
    b->atExec = mode & OCI_DATA_AT_EXEC;
    std::erase_if(stmtp->binds, [&](const auto& o) { return o->name.compare(name, Qt::CaseInsensitive) == 0; });
    *bindpp = b.get();
    stmtp->binds.push_back(std::move(b));
    return ok(errhp);
}

sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep, sb8 value_sz,
                      ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode)
{
    if (!stmtp || !defnpp || stmtp->type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    if (position == 0 || position > stmtp->columns.size())
        return fail(errhp, 24334, QStringLiteral("ORA-24334: no descriptor for this position"));
    auto d = std::make_unique<OCIDefine>();
    d->set(valuep, value_sz, dty, indp, rlenp, rcodep);
    d->dynamic = mode & OCI_DYNAMIC_FETCH;
    if (stmtp->defines.size() < position)
        stmtp->defines.resize(position);
    *defnpp = d.get();
    stmtp->defines[position - 1] = std::move(d);
    return ok(errhp);
}

sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp, void* octxp,
                     OCICallbackOutBind ocbfp)
{
    if (!bindp || bindp->type != OCI_HTYPE_BIND || !bindp->atExec)
        return OCI_INVALID_HANDLE;
    bindp->inContext = ictxp;
    bindp->in = icbfp;
    bindp->outContext = octxp;
    bindp->out = ocbfp;
    return ok(errhp);
}

sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp)
{
    if (!defnp || defnp->type != OCI_HTYPE_DEFINE || !defnp->dynamic)
        return OCI_INVALID_HANDLE;
    defnp->context = octxp;
    defnp->callback = ocbfp;
    return ok(errhp);
}

sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip)
{
    if (!defnp || defnp->type != OCI_HTYPE_DEFINE || defnp->dynamic)
        return OCI_INVALID_HANDLE;
    defnp->valueSkip = pvskip;
    defnp->indSkip = indskip;
    defnp->lenSkip = rlskip;
    defnp->codeSkip = rcskip;
    return ok(errhp);
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4, const OCISnapshot*,
                     OCISnapshot*, ub4)
{
    if (!svchp || !stmtp || stmtp->type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    ora::BackendSession* session = simOf(svchp);
    if (!session)
        return fail(errhp, 1012);
    if (stmtp->statementType == OCI_STMT_SELECT ? iters != 0 : iters == 0)
        return fail(errhp, 24333, QStringLiteral("ORA-24333: zero iteration count"));
    const bool plsql = statementKeywordIsPlsql(stmtp->statementType);
    const QStringList returning = returningPlaceholders(stmtp->text);
    std::vector<ora::Bind> binds;
    for (const auto& b : stmtp->binds) {
        if (b->atExec && (!b->in || !b->out))
            return fail(errhp, 24369, QStringLiteral("ORA-24369: required callbacks not registered for one or more bind handles"));
        if (!plsql && returning.contains(b->name.toUpper()) && !b->atExec)
            return fail(errhp, 24369, QStringLiteral("ORA-24369: required callbacks not registered for one or more bind handles"));
        ora::Bind bind;
        bind.name = b->name;
        bind.type = typeOfDty(b->dty);
        bind.direction = b->dty == SQLT_RSET ? ora::BindDirection::Out
                         : plsql              ? ora::BindDirection::InOut
                         : b->atExec          ? ora::BindDirection::Out
                                              : ora::BindDirection::In;
        if (b->atExec) {
            // The value to send comes from the in-callback (none for RETURNING INTO).
            void* buf = nullptr;
            ub4 len = 0;
            ub1 piece = OCI_ONE_PIECE;
            void* ind = nullptr;
            if (b->in(b->inContext, b.get(), 0, 0, &buf, &len, &piece, &ind) != OCI_CONTINUE)
                return fail(errhp, 24343, QStringLiteral("ORA-24343: user defined callback error"));
        } else if (b->dty != SQLT_RSET) {
            bind.value = readValue(*b);
        }
        binds.push_back(bind);
    }
    stmtp->parseErrorOffset = 0;
    stmtp->svc = svchp;
    ora::ExecResult r;
    try {
        r = session->execute(stmtp->text, binds);
    } catch (const ora::OracleError& e) {
        stmtp->parseErrorOffset = offsetOf(stmtp->text, e.line(), e.position());
        return fail(errhp, e);
    }
    if (r.cursor)
        attach(stmtp, std::shared_ptr<ora::BackendCursor>(std::move(r.cursor)), svchp);
    else
        stmtp->rowCount = ub4(r.rowsProcessed);
    const ora::ValueConvert conv = converterOf(stmtp);
    for (size_t i = 0; i < binds.size(); ++i) {
        OCIBind& b = *stmtp->binds[i];
        if (binds[i].direction == ora::BindDirection::In)
            continue;
        const ora::Value& v = binds[i].value;
        if (b.dty == SQLT_RSET) {
            OCIStmt* target = *static_cast<OCIStmt**>(b.value);
            if (target && target->type == OCI_HTYPE_STMT)
                attach(target, v.asCursor(), svchp);
            continue;
        }
        if (b.atExec) {
            // A RETURNING INTO value, into the buffer the out-callback gives.
            b.rowsReturned = r.rowsProcessed > 0 ? 1 : 0;
            if (b.rowsReturned == 0)
                continue;
            void* buf = nullptr;
            ub4* len = nullptr;
            ub1 piece = OCI_ONE_PIECE;
            void* ind = nullptr;
            ub2* rcode = nullptr;
            if (b.out(b.outContext, &b, 0, 0, &buf, &len, &piece, &ind, &rcode) != OCI_CONTINUE)
                return fail(errhp, 24343, QStringLiteral("ORA-24343: user defined callback error"));
            b.set(buf, len ? *len : 0, b.dty, ind, len, rcode);
        }
        if (v.isNull()) {
            if (b.ind)
                *b.ind = -1;
            if (b.len)
                *b.len = 0;
            continue;
        }
        QByteArray form;
        if (!externalForm(v, b.dty, conv, form) || form.size() > b.size)
            return fail(errhp, 6502, ora::errorMessage(6502, {QStringLiteral(": character string buffer too small")}));
        std::memcpy(b.value, form.constData(), size_t(form.size()));
        if (b.ind)
            *b.ind = 0;
        if (b.len)
            *b.len = ub4(form.size());
    }
    if (r.warning)
        return fail(errhp, *r.warning, OCI_SUCCESS_WITH_INFO);
    return ok(errhp);
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    const auto* st = static_cast<const OCIStmt*>(hndlp);
    if (!st || htype != OCI_HTYPE_STMT || st->type != OCI_HTYPE_STMT || !parmdpp)
        return OCI_INVALID_HANDLE;
    if (pos == 0 || pos > st->columns.size())
        return fail(errhp, 24334, QStringLiteral("ORA-24334: no descriptor for this position"));
    auto* p = new OCIParam;
    p->column = st->columns[pos - 1];
    p->name = p->column.name.toUtf8();
    *parmdpp = p;
    return ok(errhp);
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4)
{
    if (!stmthp || stmthp->type != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    if (!stmthp->cursor && !stmthp->exhausted)
        return fail(errhp, 24338, QStringLiteral("ORA-24338: statement handle not executed"));
    if (orientation != OCI_FETCH_NEXT)
        return fail(errhp, 24391, QStringLiteral("ORA-24391: invalid fetch operation"));
    if (waitWhileStalled("OCIStmtFetch2", stmthp->svc ? stmthp->svc->session : nullptr))
        return fail(errhp, 1013);
    for (size_t c = 0; c < stmthp->columns.size(); ++c)
        if (c >= stmthp->defines.size() || !stmthp->defines[c]
            || (stmthp->defines[c]->dynamic && !stmthp->defines[c]->callback))
            return fail(errhp, 1007, QStringLiteral("ORA-01007: variable not in select list"));
    // The server hands the cells over one by one, straight into the buffers.
    RowWriter writer(*stmthp, converterOf(stmthp));
    try {
        while (writer.rows() < nrows && !stmthp->exhausted && !writer.error) {
            const ub4 before = writer.rows();
            if (!stmthp->cursor->fetchCells(int(nrows - before), writer))
                stmthp->exhausted = true;
            if (writer.rows() == before && !stmthp->exhausted)
                break;
        }
    } catch (const ora::OracleError& e) {
        return fail(errhp, e);
    }
    if (writer.error)
        return fail(errhp, writer.error);
    const ub4 count = writer.rows();
    const bool truncated = writer.truncated;
    stmthp->rowsFetched = count;
    stmthp->rowCount += count;
    if (count < nrows)
        return fail(errhp, 1403, ora::errorMessage(1403), OCI_NO_DATA);
    if (truncated)
        return fail(errhp, 24345, QStringLiteral("ORA-24345: A Truncation or null fetch error occurred"),
                    OCI_SUCCESS_WITH_INFO);
    return ok(errhp);
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return onSession(svchp, errhp, [](ora::BackendSession& s) { s.commit(); });
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return onSession(svchp, errhp, [](ora::BackendSession& s) { s.rollback(); });
}

sword OCIBreak(void* hndlp, OCIError* errhp)
{
    auto* h = static_cast<Handle*>(hndlp);
    if (!h)
        return OCI_INVALID_HANDLE;
    OCISession* s = h->type == OCI_HTYPE_SVCCTX ? static_cast<OCISvcCtx*>(h)->session
                    : h->type == OCI_HTYPE_SERVER ? static_cast<OCIServer*>(h)->session
                                                  : nullptr;
    if (s && s->sim)
        s->sim->cancel();
    if (s) {
        std::lock_guard<std::mutex> lock(stallMutex);
        if (waiting["OCIStmtFetch2"] > 0) {
            broken.insert(s);
            stallChanged.notify_all();
        }
    }
    return ok(errhp);
}

sword OCIReset(void* hndlp, OCIError* errhp)
{
    if (!hndlp)
        return OCI_INVALID_HANDLE;
    return ok(errhp);
}

}  // extern "C"

}  // namespace oci

// For tests: the hooks of the server behind a connect string the stand-in attached to,
// null when no session of it is open. The server then stays open, as a test's
// shared_ptr to a simulated server keeps it, until plsqledStandinRelease.
namespace {
std::mutex heldMutex;
std::map<QString, std::shared_ptr<sim::Server>> held;
}  // namespace

extern "C" __attribute__((visibility("default"))) sim::ServerHooks* plsqledStandinHooks(const char* connectString)
{
    const QString name = QString::fromUtf8(connectString);
    const std::shared_ptr<sim::Server> server = sim::Server::find(QStringLiteral("sim:memory:") + name);
    if (!server)
        return nullptr;
    std::lock_guard<std::mutex> lock(heldMutex);
    held[name] = server;
    return &server->hooks();
}

extern "C" __attribute__((visibility("default"))) void plsqledStandinRelease(const char* connectString)
{
    std::shared_ptr<sim::Server> server;
    {
        std::lock_guard<std::mutex> lock(heldMutex);
        const auto it = held.find(QString::fromUtf8(connectString));
        if (it == held.end())
            return;
        server = std::move(it->second);
        held.erase(it);
    }
}

// For tests: stalls the OCI call of that name (OCIServerAttach, OCIStmtFetch2) while `on`
// is set, as a network that holds it up; and how many calls of that name wait.
extern "C" __attribute__((visibility("default"))) void plsqledStandinStall(const char* call, int on)
{
    std::lock_guard<std::mutex> lock(oci::stallMutex);
    if (on)
        oci::stalled.insert(call);
    else
        oci::stalled.erase(call);
    oci::stallChanged.notify_all();
}

extern "C" __attribute__((visibility("default"))) int plsqledStandinWaiting(const char* call)
{
    std::lock_guard<std::mutex> lock(oci::stallMutex);
    return oci::waiting[call];
}
