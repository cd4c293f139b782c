/*
 * A dataset over Oracle query results: it opens a cursor through an OracleSession, keeps fetched
 * rows as handles into a packed store, and offers navigation, field access, editing written back
 * by ROWID, cached updates, master-detail following and query by example. Opening, posting and
 * applying each run in three steps (prepare, run, finish). Each write or apply carries a ticket
 * compared with writeTicket_, so a result that arrives after a close or reopen is dropped. A
 * record stays packed until touch() gives it a Pending with current, server and original values,
 * and settle() packs it again once all three agree. The table written to is found from the column
 * that selects ROWID.
 */
#include "oracle/oracledataset.h"

#include "oracle/common/errors.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "oracle/common/sqlscan.h"
#include "oracle/valuetext.h"

#include <QEventLoop>

#include <algorithm>

namespace {

using oracle::sqlscan::quoteName;

bool isString(ora::Type t) { return t == ora::Type::Varchar2 || t == ora::Type::Char; }

// String values are read without their trailing blanks (CHAR columns come padded).
std::vector<bool> trimmedColumns(const std::vector<ora::ColumnInfo>& columns)
{
    // One flag per column, true for VARCHAR2 and CHAR, in column order as fetchPacked expects.
    std::vector<bool> trim;
    for (const ora::ColumnInfo& c : columns)
        trim.push_back(isString(c.type));
    return trim;
}

// Reads up to max rows into store; false once the cursor is exhausted.
bool fetchInto(OracleSession* session, ora::BackendCursor& cursor, int max, ora::PackedRows& store,
               std::vector<ora::PackedRows::Handle>& rows, const std::vector<ora::ColumnInfo>& columns)
{
    const std::vector<bool> trim = trimmedColumns(columns);
    // The read runs inside session->call; fetchPacked's result is true while more rows may follow.
    return session->call([&](ora::BackendSession&) { return cursor.fetchPacked(max, store, rows, trim); });
}

// The first rows of a cursor: its columns and one read buffer (or every row).
void readStart(OracleSession* session, OracleDataSet::OpenResult& r, int readBuffer, bool fetchAll, int readRows = 0)
{
    r.columns = session->call([&](ora::BackendSession&) { return r.cursor->columns(); });
    // At least one buffer is read. With fetchAll it reads to the end; with readRows it reads until
    // that many rows are held. Example: refresh on row 250 with a buffer of 100 asks for 251 rows
    // and reads three buffers.
    do
        r.exhausted = !fetchInto(session, *r.cursor, readBuffer, r.store, r.rows, r.columns);
    while ((fetchAll || r.rows.size() < size_t(readRows)) && !r.exhausted);
}

// Runs f; what it throws becomes error.
template <class F>
void keepError(std::optional<ora::OracleError>& error, F&& f)
{
    // OracleError is kept as it is; other std::exception types become code 0 with their message;
    // anything else propagates.
    try {
        f();
    } catch (const ora::OracleError& e) {
        error = e;
    } catch (const std::exception& e) {
        error = ora::OracleError(0, QString::fromLocal8Bit(e.what()));
    }
}

// The row of the table whose ROWID is bound as RID, by a query of one row (a re-read).
ora::Row readRow(OracleSession* session, const QString& sql, const ora::Value& rowid,
                 const std::vector<ora::ColumnInfo>& columns)
{
    std::vector<ora::Bind> binds{{QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::In, rowid}};
    ora::PackedRows fetched;
    std::vector<ora::PackedRows::Handle> handles;
    // Execution and the one-row fetch share a single session call, and the cursor is closed before
    // it returns.
    session->call([&](ora::BackendSession& s) {
        ora::ExecResult result = s.execute(sql, binds);
        if (result.cursor) {
            result.cursor->fetchPacked(1, fetched, handles, trimmedColumns(columns));
            result.cursor->close();
        }
    });
    // No row came back for the ROWID.
    if (handles.empty())
        throwLayerError(QStringLiteral("The record was deleted by another user"));
    return fetched.row(handles[0]);
}

}  // namespace

// ---------------------------------------------------------------- OracleField

const ora::ColumnInfo& OracleField::column() const { return dataSet_->columns_[size_t(index_)]; }

bool OracleField::isMemo() const { return dataType() == ora::Type::Long || dataType() == ora::Type::Clob; }

bool OracleField::isBlob() const
{
    return dataType() == ora::Type::Blob || dataType() == ora::Type::Raw || dataType() == ora::Type::LongRaw;
}

bool OracleField::readOnly() const
{
    // Before any open writable_ is empty, so every field counts as read-only.
    return size_t(index_) >= dataSet_->writable_.size() || !dataSet_->writable_[size_t(index_)];
}

int OracleField::displaySize() const
{
    // Overrides from setDisplaySize are keyed by the upper-cased name, so the lookup ignores case.
    const auto it = dataSet_->displaySizes_.constFind(fieldName().toUpper());
    if (it != dataSet_->displaySizes_.constEnd())
        return *it;
    switch (dataType()) {
    case ora::Type::Varchar2:
    case ora::Type::Char:
    case ora::Type::Raw:
        return qMax(1, size());
    case ora::Type::Number:
        // A known precision adds 2: NUMBER with precision 8 shows 10 wide; an unknown precision
        // also gives 10.
        return column().precision > 0 ? column().precision + 2 : 10;
    case ora::Type::Date:
        return qMax(9, int(dataSet_->dateFormat().size()));
    case ora::Type::Rowid:
        return 18;
    default:
        return 10;
    }
}

void OracleField::setDisplaySize(int size) { dataSet_->displaySizes_[fieldName().toUpper()] = size; }

ora::Value OracleField::value() const { return dataSet_->fieldValue(index_); }

QString OracleField::asString() const { return dataSet_->displayText(value(), index_); }

ora::Value OracleField::oldValue() const
{
    const int row = dataSet_->current_;
    // In Query state or without a current row there is no server value.
    if (row < 0 || dataSet_->state_ == OracleDataSet::State::Query)
        return {};
    return dataSet_->serverValues(dataSet_->records_[size_t(row)])[size_t(index_)];
}

void OracleField::setValue(const ora::Value& value) { dataSet_->fieldWritten(index_, value); }

void OracleField::setAsString(const QString& text)
{
    // In Query state the text is a criterion kept verbatim; otherwise it is parsed for the
    // column's type and the dataset's date format.
    if (dataSet_->state_ == OracleDataSet::State::Query)
        dataSet_->fieldWritten(index_, ora::Value::text(text));
    else
        dataSet_->fieldWritten(index_, oracle::textValue(text, dataType(), dataSet_->dateFormat()));
}

// ---------------------------------------------------------------- records

OracleDataSet::Record OracleDataSet::packedRecord(ora::Row row)
{
    // Pads or cuts the row to the column count before packing it.
    row.resize(columns_.size());
    Record r;
    r.packed = store_.add(row);
    return r;
}

OracleDataSet::Pending& OracleDataSet::touch(Record& r)
{
    // The first touch copies the packed row into values (what is edited), server (what the server
    // last held) and original (the state that cancelUpdates goes back to). Later calls return the
    // same Pending.
    if (!r.pending) {
        r.pending = std::make_unique<Pending>();
        r.pending->values = store_.row(r.packed);
        r.pending->values.resize(columns_.size());
        r.pending->server = r.pending->values;
        r.pending->original = r.pending->values;
    }
    return *r.pending;
}

ora::Value OracleDataSet::cell(const Record& r, int column) const
{
    // While a Pending exists, its values hide the packed row.
    return r.pending ? r.pending->values[size_t(column)] : store_.cell(r.packed, column);
}

ora::Row OracleDataSet::currentValues(const Record& r) const
{
    return r.pending ? r.pending->values : store_.row(r.packed);
}

ora::Row OracleDataSet::serverValues(const Record& r) const
{
    return r.pending ? r.pending->server : store_.row(r.packed);
}

void OracleDataSet::settle(Record& r)
{
    Pending* p = r.pending.get();
    // Packed again only when nothing is pending, the record is not new, and all three rows agree.
    if (p && p->change == Change::None && !p->isNew && p->server == p->values && p->original == p->values) {
        r.packed = store_.add(p->values);
        r.pending.reset();
    }
}

// ---------------------------------------------------------------- opening and closing

OracleDataSet::OracleDataSet(QObject* parent) : OracleStatement(parent) {}

OracleDataSet::OracleDataSet(OracleSession* session, QObject* parent) : OracleStatement(parent)
{
    setSession(session);
}

OracleDataSet::~OracleDataSet()
{
    // Signals stay blocked while closing, so a dataset being destroyed sends no afterClose or
    // reset; the previous blocking state is restored afterwards.
    const bool quiet = signalsBlocked();
    blockSignals(true);
    closeRows(false);
    blockSignals(quiet);
    detachMaster();
    if (session_)
        session_->detach(this);
}

void OracleDataSet::setSession(OracleSession* session)
{
    if (session_ == session)
        return;
    // The open cursor belongs to the old session, so the dataset is closed before switching.
    close();
    if (session_)
        session_->detach(this);
    OracleStatement::setSession(session);
    if (session)
        session->attach(this);
}

void OracleDataSet::sqlChanged()
{
    if (isActive())
        close();
}

void OracleDataSet::open()
{
    if (isActive())
        return;
    OpenResult result = runOpen(prepareOpen());
    finishOpen(result);
}

OracleDataSet::OpenRequest OracleDataSet::prepareOpen()
{
    // Closing with keepFollowing leaves followMaster_ as it was.
    if (isActive())
        closeRows(true);
    // Each master field becomes a variable of the same name holding the master's current value,
    // declared as String when absent. boundMasterValues_ records them so masterMoved and
    // onMastersRecord can tell whether the master has moved.
    if (master_ && !masterFields_.isEmpty()) {
        const ora::Row values = masterValues();
        for (int i = 0; i < masterFields_.size(); ++i) {
            if (!hasVariable(masterFields_[i]))
                declareVariable(masterFields_[i], VariableType::String);
            setVariable(masterFields_[i], values[size_t(i)]);
        }
        boundMasterValues_ = values;
    }
    OpenRequest request;
    request.prepared = prepare();
    request.readBuffer = readBuffer_;
    request.fetchAll = queryAllRecords_;
    // QBE criteria rewrite the SQL and add binds of their own.
    if (qbeEnabled_ && !criteria_.isEmpty()) {
        oracle::qbe::Query q = withCriteria(request.prepared.sql);
        request.prepared.sql = q.sql;
        for (ora::Bind& b : q.binds)
            request.prepared.binds.push_back(std::move(b));
    }
    return request;
}

OracleDataSet::OpenRequest OracleDataSet::prepareRefresh()
{
    if (!isActive())
        return prepareOpen();
    if (state_ != State::Browse)
        throwLayerError(QStringLiteral("The record is being edited"));
    // Re-reading would discard cached changes, so they must be applied or cancelled first.
    requireNoPendingUpdates();
    const int row = current_;
    OpenRequest request = prepareOpen();
    // Enough rows are read to reach the current row again, and finishOpen moves back to it.
    request.readRows = row + 1;
    request.returnTo = row;
    return request;
}

OracleDataSet::OpenResult OracleDataSet::runOpen(OpenRequest request)
{
    OpenResult r;
    r.returnTo = request.returnTo;
    OracleSession* session = request.prepared.session;
    r.outcome = run(std::move(request.prepared));
    if (r.outcome.error)
        return r;
    // Rows come from the statement's own cursor or, failing that, from a cursor returned through
    // an out bind; with several such binds the last one is used.
    if (r.outcome.result.cursor) {
        r.cursor = std::shared_ptr<ora::BackendCursor>(std::move(r.outcome.result.cursor));
    } else {
        for (const ora::Bind& b : r.outcome.binds)
            if (b.type == ora::Type::Cursor && b.direction != ora::BindDirection::In
                && b.value.kind() == ora::Value::Kind::Cursor)
                r.cursor = b.value.asCursor();
    }
    // No cursor: the statement returned no rows, and install sets exhausted_.
    if (!r.cursor)
        return r;
    try {
        readStart(session, r, request.readBuffer, request.fetchAll, request.readRows);
    } catch (const ora::OracleError& e) {
        r.outcome.error = e;
        session->releaseCursor(r.cursor);
        r.cursor.reset();
    }
    return r;
}

void OracleDataSet::finishOpen(OpenResult& result)
{
    if (isActive())
        closeRows(true);
    // followMaster_ is set so the detail keeps following the master after this skip.
    if (follower_ && !onMastersRecord()) {
        // The master moved on while the rows were read: they are not shown, the detail
        // is read again for the record the master is on now.
        if (session_)
            session_->releaseCursor(std::move(result.cursor));
        result.cursor.reset();
        followMaster_ = true;
        follower_(*this);
        return;
    }
    try {
        // If absorbing the outcome throws, the cursor is released and no rows are installed.
        absorb(result.outcome);
    } catch (...) {
        if (session_)
            session_->releaseCursor(result.cursor);
        throw;
    }
    // A cursor already read to its end is released now; install receives none.
    if (result.exhausted && result.cursor && session_) {
        session_->releaseCursor(result.cursor);
        result.cursor.reset();
    }
    install(std::move(result.columns), std::move(result.store), result.rows, result.exhausted,
            std::move(result.cursor));
    // Row 0 is where install already leaves the dataset; a shorter result is clamped to its last
    // record.
    if (result.returnTo > 0)
        moveTo(qMin(result.returnTo, recordCount() - 1));
}

void OracleDataSet::openCursor(const ora::Value& cursor)
{
    if (!session_)
        ora::raiseError(1012);
    if (cursor.kind() != ora::Value::Kind::Cursor || !cursor.asCursor())
        throwLayerError(QStringLiteral("The value is no cursor"));
    close();
    resetRunState();
    OpenResult r;
    r.cursor = cursor.asCursor();
    readStart(session_, r, readBuffer_, queryAllRecords_);
    finishOpen(r);
}

void OracleDataSet::install(std::vector<ora::ColumnInfo> columns, ora::PackedRows store,
                            const std::vector<ora::PackedRows::Handle>& rows, bool exhausted,
                            std::shared_ptr<ora::BackendCursor> cursor)
{
    columns_ = std::move(columns);
    // Field objects are kept across opens and only created or dropped at the end, so a field whose
    // index is below the new column count is the same object after a reopen.
    while (fields_.size() < columns_.size())
        fields_.push_back(std::make_unique<OracleField>(this, int(fields_.size())));
    fields_.resize(columns_.size());

    // The table written to is the one whose ROWID the query selects.
    rowidField_ = -1;
    baseOwner_.clear();
    baseTable_.clear();
    writeTexts_.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
        // The first column with base column ROWID and a base table sets the table that writes go
        // to; without one, rowidField_ stays -1 and the dataset cannot be modified.
        if (columns_[i].baseColumn == QLatin1String("ROWID") && !columns_[i].baseTable.isEmpty()) {
            rowidField_ = int(i);
            baseOwner_ = columns_[i].baseOwner;
            baseTable_ = columns_[i].baseTable;
            break;
        }
    }
    writable_.assign(columns_.size(), false);
    if (rowidField_ >= 0) {
        QStringList seen;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const ora::ColumnInfo& c = columns_[i];
            // Only columns of that same owner and table are writable, never the ROWID column
            // itself, and each base column only at its first occurrence.
            if (c.baseColumn.isEmpty() || c.baseColumn == QLatin1String("ROWID") || c.baseTable != baseTable_
                || c.baseOwner != baseOwner_ || seen.contains(c.baseColumn))
                continue;
            seen.append(c.baseColumn);
            writable_[i] = true;
        }
    }

    records_.clear();
    store_ = std::move(store);
    records_.reserve(rows.size());
    for (ora::PackedRows::Handle h : rows) {
        Record r;
        r.packed = h;
        records_.push_back(std::move(r));
    }
    deleted_.clear();
    cursor_ = std::move(cursor);
    // Without a cursor there is nothing more to fetch.
    exhausted_ = exhausted || !cursor_;
    current_ = records_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = records_.empty();
    modified_ = false;
    if (master_)
        followMaster_ = true;
    setState(State::Browse);
    if (controlsOn()) {
        emit recordsReset();
        emit currentRowChanged(current_);
    }
    emit afterOpen();
    emit afterScroll();
    // force makes every detail open again even if the master's key values have not changed.
    detailsFollow(true);
}

void OracleDataSet::close() { closeRows(false); }

void OracleDataSet::closeRows(bool keepFollowing)
{
    if (!keepFollowing)
        followMaster_ = false;
    if (state_ == State::Inactive)
        return;
    // A read under way on the fetch runner holds the session: it is broken first.
    if (fetching_ && session_)
        session_->breakExecution();
    if (cursor_ && session_)
        session_->releaseCursor(cursor_);
    cursor_.reset();
    records_.clear();
    store_.clear();
    deleted_.clear();
    // A write or apply still running will find its ticket outdated and leave the records alone.
    writeTicket_ = 0;
    current_ = -1;
    bof_ = eof_ = exhausted_ = true;
    modified_ = false;
    setState(State::Inactive);
    if (controlsOn())
        emit recordsReset();
    emit afterClose();
    detailsFollow(true);
}

void OracleDataSet::refresh()
{
    if (!isActive()) {
        open();
        return;
    }
    if (!checkBrowseMode())
        return;
    OpenResult result = runOpen(prepareRefresh());
    finishOpen(result);
}

// ---------------------------------------------------------------- fields and rows

OracleField& OracleDataSet::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throwLayerError(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[size_t(index)];
}

const OracleField& OracleDataSet::field(int index) const { return const_cast<OracleDataSet*>(this)->field(index); }

OracleField* OracleDataSet::findField(const QString& name)
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return fields_[i].get();
    return nullptr;
}

OracleField& OracleDataSet::fieldByName(const QString& name)
{
    if (OracleField* f = findField(name))
        return *f;
    throwLayerError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList OracleDataSet::fieldNames() const
{
    QStringList names;
    for (const ora::ColumnInfo& c : columns_)
        names.append(c.name);
    return names;
}

ora::Value OracleDataSet::fieldValue(int index) const
{
    if (state_ == State::Query)
        return ora::Value::text(criteria_.value(columns_[size_t(index)].name.toUpper()));
    if (current_ < 0 || size_t(current_) >= records_.size())
        return {};
    return cell(records_[size_t(current_)], index);
}

ora::Value OracleDataSet::value(int row, int column) const
{
    if (column < 0 || size_t(column) >= columns_.size())
        return {};
    if (state_ == State::Query)
        return row == 0 ? fieldValue(column) : ora::Value();
    if (row < 0 || size_t(row) >= records_.size())
        return {};
    return cell(records_[size_t(row)], column);
}

QString OracleDataSet::displayText(const ora::Value& value, int column) const
{
    if (column < 0 || size_t(column) >= columns_.size())
        return {};
    if (state_ == State::Query)
        return value.asText();
    return oracle::valueText(value, columns_[size_t(column)].type, dateFormat());
}

QString OracleDataSet::dateFormat() const
{
    const QString format = sessionDateFormat();
    return datesWithTime_ ? oracle::withTimeOfDay(format) : format;
}

QString OracleDataSet::displayText(int row, int column) const { return displayText(value(row, column), column); }

int OracleDataSet::fetchMore()
{
    // fetching_ blocks a second read while a runner read is waiting.
    if (state_ == State::Inactive || exhausted_ || !cursor_ || !session_ || fetching_)
        return 0;
    std::vector<ora::PackedRows::Handle> rows;
    if (fetchRunner_) {
        rows = fetchOnRunner(false);
    } else {
        // Without a runner the read blocks in place; once exhausted, the cursor is given back at
        // once.
        exhausted_ = !fetchInto(session_, *cursor_, readBuffer_, store_, rows, columns_);
        if (exhausted_) {
            session_->releaseCursor(cursor_);
            cursor_.reset();
        }
    }
    const int n = int(rows.size());
    appendFetched(rows);
    return n;
}

void OracleDataSet::fetchAll()
{
    // With a runner, all rows are read in a single job rather than one buffer per job.
    if (fetchRunner_ && !exhausted_ && cursor_ && session_ && !fetching_ && isActive()) {
        const std::vector<ora::PackedRows::Handle> rows = fetchOnRunner(true);
        appendFetched(rows);
        return;
    }
    while (!exhausted_ && isActive() && !fetching_)
        fetchMore();
}

std::vector<ora::PackedRows::Handle> OracleDataSet::fetchOnRunner(bool all)
{
    // The worker reads into a store of its own, which the rows join here.
    struct Read {
        ora::PackedRows store;
        std::vector<ora::PackedRows::Handle> rows;
        bool more = true;
    };
    // The job holds copies and a store of its own, so it touches no member of the dataset while it
    // runs.
    auto read = std::make_shared<Read>();
    const std::shared_ptr<ora::BackendCursor> cursor = cursor_;
    OracleSession* session = session_;
    const std::vector<ora::ColumnInfo> columns = columns_;
    const int buffer = readBuffer_;
    // Tells whether the dataset was destroyed while the event loop waited.
    QPointer<OracleDataSet> self(this);
    RunOutcome outcome;
    bool done = false;
    QEventLoop wait;
    // While fetching_ is set, closeRows breaks the read and fetchMore returns at once.
    fetching_ = true;
    try {
        fetchRunner_->runBeside(
            session,
            [read, cursor, session, columns, buffer, all] {
                do
                    read->more = fetchInto(session, *cursor, buffer, read->store, read->rows, columns);
                while (all && read->more);
            },
            [&](const RunOutcome& o) {
                outcome = o;
                done = true;
                wait.quit();
            });
    } catch (...) {
        fetching_ = false;
        throw;
    }
    if (!done)
        wait.exec();
    // Destroyed while waiting: no member may be touched.
    if (!self)
        return {};
    fetching_ = false;
    // Closed or opened again meanwhile: the rows belong to a cursor that is gone.
    if (cursor_ != cursor)
        return {};
    std::vector<ora::PackedRows::Handle> rows = std::move(read->rows);
    // The worker's store joins store_ together with its row handles.
    store_.append(std::move(read->store), rows);
    // A read that failed (a break) ends the cursor, as the server ends a cursor whose
    // fetch was broken: the rows read so far stay, and no grid reads again by itself.
    exhausted_ = !outcome.ok || !read->more;
    if (exhausted_) {
        session_->releaseCursor(cursor_);
        cursor_.reset();
    }
    // Rows read before a failure are still shown before the error is thrown.
    if (!outcome.ok) {
        appendFetched(rows);
        throw ora::OracleError(outcome.errorCode, outcome.errorMessage);
    }
    return rows;
}

void OracleDataSet::appendFetched(const std::vector<ora::PackedRows::Handle>& rows)
{
    if (rows.empty())
        return;
    // Example: 100 records and 50 new rows announce rows 100 to 149.
    const int first = recordCount();
    const int last = first + int(rows.size()) - 1;
    const bool notify = controlsOn();
    if (notify)
        emit recordsAboutToBeInserted(first, last);
    for (ora::PackedRows::Handle h : rows) {
        Record r;
        r.packed = h;
        records_.push_back(std::move(r));
    }
    if (notify)
        emit recordsInserted(first, last);
}

// ---------------------------------------------------------------- navigation

bool OracleDataSet::controlsOn()
{
    // While controls are disabled the change is remembered, so enableControls sends one reset
    // later.
    if (disableCount_ > 0) {
        controlsPending_ = true;
        return false;
    }
    return true;
}

void OracleDataSet::announceCurrent()
{
    if (controlsOn())
        emit currentRowChanged(current_);
    emit afterScroll();
    detailsFollow(false);
}

void OracleDataSet::place(int row, bool bof, bool eof)
{
    const int previous = current_;
    current_ = row;
    bof_ = bof;
    eof_ = eof;
    // Nothing is announced when the row stays the same.
    if (current_ != previous)
        announceCurrent();
}

void OracleDataSet::first()
{
    if (isActive() && checkBrowseMode())
        place(records_.empty() ? -1 : 0, true, records_.empty());
}

void OracleDataSet::last()
{
    if (!isActive() || !checkBrowseMode())
        return;
    // The last row is known only after every row is read.
    fetchAll();
    place(recordCount() - 1, records_.empty(), true);
}

bool OracleDataSet::next()
{
    if (!isActive() || !checkBrowseMode())
        return false;
    // At the end of what is held, one more buffer is read before reporting eof.
    if (current_ + 1 >= recordCount())
        fetchMore();
    if (current_ + 1 >= recordCount()) {
        eof_ = true;
        return false;
    }
    place(current_ + 1, false, false);
    return true;
}

bool OracleDataSet::prior()
{
    if (!isActive() || !checkBrowseMode())
        return false;
    if (current_ <= 0) {
        bof_ = true;
        return false;
    }
    place(current_ - 1, false, false);
    return true;
}

int OracleDataSet::moveBy(int distance)
{
    int moved = 0;
    // Returns the signed number of rows actually moved, which is smaller than asked when it hits
    // either end.
    while (distance > 0 && next()) {
        --distance;
        ++moved;
    }
    while (distance < 0 && prior()) {
        ++distance;
        --moved;
    }
    return moved;
}

bool OracleDataSet::moveTo(int row)
{
    if (!isActive() || row < 0)
        return false;
    // Staying on the current row does not post or cancel an edit.
    if (row == current_)
        return true;
    if (!checkBrowseMode())
        return false;
    // Rows are read until the asked row is held or the cursor runs out.
    while (row >= recordCount() && !exhausted_)
        if (fetchMore() == 0)
            break;
    if (row >= recordCount())
        return false;
    place(row, false, false);
    return true;
}

void OracleDataSet::disableControls() { ++disableCount_; }

void OracleDataSet::enableControls()
{
    // Only the call that takes the count back to zero, and only when something was held back,
    // sends the reset.
    if (disableCount_ == 0 || --disableCount_ > 0 || !controlsPending_)
        return;
    controlsPending_ = false;
    emit recordsReset();
    emit currentRowChanged(current_);
    detailsFollow(false);
}

// ---------------------------------------------------------------- editing

void OracleDataSet::requireActive() const
{
    if (!isActive())
        throwLayerError(QStringLiteral("The dataset is not open"));
}

void OracleDataSet::requireModifiable() const
{
    requireActive();
    if (!canModify())
        throwLayerError(QStringLiteral("The dataset is read-only: its query selects no ROWID of a table"));
}

void OracleDataSet::requireNoPendingUpdates() const
{
    if (updatesPending())
        throwLayerError(QStringLiteral("The dataset holds changes that were not applied: apply or cancel them first"));
}

bool OracleDataSet::canModify() const { return isActive() && rowidField_ >= 0; }

void OracleDataSet::setState(State s)
{
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void OracleDataSet::setCachedUpdates(bool on)
{
    if (cachedUpdates_ == on)
        return;
    // Turning cached updates off drops the changes still held.
    if (!on && updatesPending())
        cancelUpdates();
    cachedUpdates_ = on;
}

bool OracleDataSet::updatesPending() const
{
    if (!cachedUpdates_)
        return false;
    if (!deleted_.empty())
        return true;
    return std::any_of(records_.begin(), records_.end(), [](const Record& r) {
        // A record counts as pending when it is marked, new, or edited away from its original
        // values.
        return r.pending && (r.pending->change != Change::None || r.pending->isNew || r.pending->values != r.pending->original);
    });
}

void OracleDataSet::fieldWritten(int index, const ora::Value& value)
{
    const ora::Value stored = value.isNull() ? ora::Value() : value;
    if (state_ == State::Query) {
        // In Query state a written value becomes the column's criterion text.
        setQbeCriterion(columns_[size_t(index)].name, stored.asText());
        return;
    }
    requireActive();
    requireNoWrite();
    if (state_ == State::Browse) {
        // In Browse state a write starts an edit only when autoEdit_ is on.
        if (!autoEdit_)
            throwLayerError(QStringLiteral("The dataset is not being edited"));
        edit();
    }
    if (!writable_[size_t(index)])
        throwLayerError(QStringLiteral("Field '%1' cannot be modified").arg(columns_[size_t(index)].name));
    Record& r = records_[size_t(current_)];
    Pending& p = touch(r);
    p.values[size_t(index)] = stored;
    // In Insert state, assigned records which columns go into the INSERT.
    if (state_ == State::Insert)
        p.assigned[size_t(index)] = true;
    modified_ = true;
    if (controlsOn())
        emit recordChanged(current_);
}

void OracleDataSet::edit()
{
    requireActive();
    requireNoWrite();
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (state_ == State::Query)
        throwLayerError(QStringLiteral("The dataset holds query-by-example criteria"));
    requireModifiable();
    // Editing an empty dataset starts an insert instead.
    if (records_.empty()) {
        insert();
        return;
    }
    emit beforeEdit();
    Record& r = records_[size_t(current_)];
    // With lockOnEdit_, a record not marked unsent is read again with a row lock first.
    if (lockOnEdit_ && !r.unsent())
        reread(r, true);
    // cancel restores this copy.
    editBackup_ = currentValues(r);
    modified_ = false;
    setState(State::Edit);
}

bool OracleDataSet::readyToInsert()
{
    requireActive();
    if (state_ == State::Query)
        throwLayerError(QStringLiteral("The dataset holds query-by-example criteria"));
    if (!checkBrowseMode())
        return false;
    requireModifiable();
    return true;
}

void OracleDataSet::insert()
{
    // Inserts before the current row, or at 0 when there is none.
    if (readyToInsert())
        insertAt(current_ < 0 ? 0 : current_);
}

void OracleDataSet::append()
{
    if (!readyToInsert())
        return;
    // All rows are read so that the new record becomes the last.
    fetchAll();
    insertAt(recordCount());
}

void OracleDataSet::insertAt(int row)
{
    Record r = packedRecord({});
    Pending& p = touch(r);
    p.isNew = true;
    p.assigned.assign(columns_.size(), false);
    const bool notify = controlsOn();
    if (notify)
        emit recordsAboutToBeInserted(row, row);
    records_.insert(records_.begin() + row, std::move(r));
    if (notify)
        emit recordsInserted(row, row);
    current_ = row;
    bof_ = eof_ = false;
    editBackup_ = currentValues(records_[size_t(row)]);
    setState(State::Insert);
    // The master's key values are copied into the detail's link fields (detailFields_, or the
    // master field names when fewer are given), skipping read-only ones.
    if (master_ && master_->isActive()) {
        const ora::Row values = masterValues();
        for (int i = 0; i < masterFields_.size(); ++i) {
            const QString target = i < detailFields_.size() ? detailFields_[i] : masterFields_[i];
            const OracleField* f = findField(target);
            if (f && !f->readOnly()) {
                Pending& np = touch(records_[size_t(row)]);
                np.values[size_t(f->index())] = values[size_t(i)];
                np.assigned[size_t(f->index())] = true;
            }
        }
    }
    emit newRecord();
    // Cleared after the master values are set, so an insert holding only them is cancelled, not
    // posted, by checkBrowseMode.
    modified_ = false;
    emit afterInsert();
    announceCurrent();
}

bool OracleDataSet::checkBrowseMode()
{
    if (writing())
        return false;
    if (state_ != State::Edit && state_ != State::Insert)
        return true;
    // A modified record is posted, an untouched one cancelled. The result is false when the edit
    // is still open, for example after beforePost_ refused.
    if (modified_)
        post();
    else
        cancel();
    return state_ != State::Edit && state_ != State::Insert;
}

void OracleDataSet::post()
{
    if (state_ == State::Query) {
        executeQbe();
        return;
    }
    const WriteRequest request = prepareWrite(WriteKind::Post);
    WriteResult result = runWrite(request);
    finishWrite(request, result);
}

void OracleDataSet::cancel()
{
    if (state_ == State::Edit || state_ == State::Insert)
        requireNoWrite();
    switch (state_) {
    case State::Edit:
        // The values from before the edit come back; settle packs the record again when nothing
        // else is pending.
        values(records_[size_t(current_)]) = editBackup_;
        settle(records_[size_t(current_)]);
        modified_ = false;
        setState(State::Browse);
        if (controlsOn())
            emit recordChanged(current_);
        break;
    case State::Insert:
        modified_ = false;
        setState(State::Browse);
        // Cancelling an insert removes the new record.
        removeRecord(current_);
        break;
    case State::Query:
        criteria_ = criteriaBackup_;
        setState(State::Browse);
        if (controlsOn()) {
            emit recordsReset();
            emit currentRowChanged(current_);
        }
        break;
    default:
        break;
    }
}

void OracleDataSet::removeRecord(int row)
{
    const bool notify = controlsOn();
    if (notify)
        emit recordsAboutToBeRemoved(row, row);
    records_.erase(records_.begin() + row);
    if (notify)
        emit recordsRemoved(row, row);
    // The current row is kept in range after the removal.
    if (current_ >= recordCount())
        current_ = recordCount() - 1;
    if (records_.empty())
        bof_ = eof_ = true;
    announceCurrent();
}

void OracleDataSet::deleteRecord()
{
    const WriteRequest request = prepareWrite(WriteKind::Delete);
    WriteResult result = runWrite(request);
    finishWrite(request, result);
}

void OracleDataSet::requireNoWrite() const
{
    if (writing())
        throwLayerError(QStringLiteral("The record is being written"));
}

OracleDataSet::WriteRequest OracleDataSet::prepareWrite(WriteKind kind)
{
    requireNoWrite();
    WriteRequest request;
    request.kind = kind;
    request.session = session_;
    if (kind == WriteKind::Post) {
        if (state_ == State::Query)
            throwLayerError(QStringLiteral("The dataset holds query-by-example criteria"));
        // Outside Edit or Insert the request keeps proceed false, so finishWrite does nothing.
        if (state_ != State::Edit && state_ != State::Insert)
            return request;
        if (beforePost_ && !beforePost_(*this))
            return request;
        const Record& r = records_[size_t(current_)];
        // Cached updates send nothing now; finishWrite marks the change instead. Without them an
        // insert sends an INSERT, and an edit sends an UPDATE only when values differ from the
        // server's.
        if (!cachedUpdates_ && state_ == State::Insert)
            prepareInsert(r, request);
        else if (!cachedUpdates_ && currentValues(r) != serverValues(r))
            prepareUpdate(r, request);
    } else {
        requireActive();
        // Deleting a record still being inserted only cancels it; an open edit is cancelled before
        // the delete.
        if (state_ == State::Insert) {
            cancel();
            return request;
        }
        if (state_ == State::Edit)
            cancel();
        if (state_ == State::Query)
            throwLayerError(QStringLiteral("The dataset holds query-by-example criteria"));
        requireModifiable();
        if (current_ < 0)
            throwLayerError(QStringLiteral("The dataset is empty"));
        if (beforeDelete_ && !beforeDelete_(*this))
            return request;
        const Record& r = records_[size_t(current_)];
        // A record marked unsent has no row on the server, so no DELETE is sent.
        if (!cachedUpdates_ && !r.unsent())
            prepareDelete(r, request);
    }
    request.proceed = true;
    // Commits only when a statement is sent and commitOnPost_ is on.
    request.commit = request.statement != WriteRequest::Statement::None && commitOnPost_;
    // Each request gets a new ticket; finishWrite acts only while writeTicket_ still holds it.
    request.ticket = writeTicket_ = ++lastTicket_;
    return request;
}

OracleDataSet::WriteResult OracleDataSet::runWrite(const WriteRequest& request)
{
    WriteResult result;
    if (request.statement == WriteRequest::Statement::None)
        return result;
    keepError(result.error, [&] {
        OracleSession* session = request.session;
        if (!session)
            ora::raiseError(1012);
        // With commit on post a write is a transaction of its own when the session held
        // none before it: one that fails leaves none open.
        const bool wasInTransaction = session->inTransaction();
        try {
            sendWrite(request, result);
        } catch (...) {
            // Rolled back only when this write opened the transaction.
            if (request.commit && !wasInTransaction && session->isConnected() && session->inTransaction())
                session->rollback();
            throw;
        }
        if (request.commit)
            session->commit();
    });
    return result;
}

void OracleDataSet::finishWrite(const WriteRequest& request, WriteResult& result)
{
    // Not taken when the dataset was closed or opened again meanwhile.
    if (!request.proceed || request.ticket != writeTicket_)
        return;
    writeTicket_ = 0;
    Record& r = records_[size_t(current_)];
    // A write that reached the server is taken even when its re-read failed, before the error is
    // thrown.
    if (result.sent)
        takeWritten(r, request, result);
    if (result.error)
        throw *result.error;
    takeReread(r, result);
    if (request.kind == WriteKind::Delete) {
        // A cached delete of a record that is on the server is kept with its position and order
        // number, so that applyUpdates or cancelUpdates can use it.
        if (cachedUpdates_ && !r.unsent())
            deleted_.push_back(DeletedRecord{std::move(r), current_, false, ++seq_});
        removeRecord(current_);
        emit afterDelete();
        return;
    }
    // A record already marked, such as an Inserted one, keeps its mark after later edits.
    if (cachedUpdates_ && state_ == State::Insert) {
        Pending& p = touch(r);
        p.change = Change::Inserted;
        p.seq = ++seq_;
    } else if (cachedUpdates_ && r.change() == Change::None && currentValues(r) != serverValues(r)) {
        Pending& p = touch(r);
        p.change = Change::Modified;
        p.seq = ++seq_;
    }
    // Without cached updates the posted values become the new original.
    if (!cachedUpdates_ && r.pending) {
        r.pending->original = r.pending->values;
        r.pending->isNew = false;
    }
    settle(r);
    modified_ = false;
    setState(State::Browse);
    if (controlsOn())
        emit recordChanged(current_);
    emit afterPost();
    detailsFollow(false);
}

void OracleDataSet::abandonWrite(quint64 ticket)
{
    if (ticket != 0 && ticket == writeTicket_)
        writeTicket_ = 0;
}

void OracleDataSet::refreshRecord()
{
    requireModifiable();
    requireNoWrite();
    if (state_ != State::Browse)
        throwLayerError(QStringLiteral("The record is being edited"));
    if (current_ < 0)
        return;
    reread(records_[size_t(current_)], false);
}

// ---------------------------------------------------------------- cached updates

void OracleDataSet::applyUpdates()
{
    const ApplyRequest request = prepareApply(0);
    ApplyResult result = runApply(request);
    finishApply(request, result);
}

OracleDataSet::ApplyRequest OracleDataSet::prepareApply(int commits)
{
    requireNoWrite();
    ApplyRequest request;
    request.session = session_;
    request.commits = commits;
    // checkBrowseMode first posts or cancels an open edit.
    if (isActive() && checkBrowseMode()) {
        struct Item {
            quint64 seq;
            int record;   // index in records_, or -1
            int deleted;  // index in deleted_, or -1
        };
        std::vector<Item> items;
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i].change() != Change::None)
                items.push_back({records_[i].pending->seq, int(i), -1});
        for (size_t i = 0; i < deleted_.size(); ++i)
            if (!deleted_[i].applied)
                items.push_back({deleted_[i].seq, -1, int(i)});
        // Sorted by seq, so deletes, inserts and updates reach the server in the order they were
        // made.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.seq < b.seq; });
        for (const Item& item : items) {
            WriteRequest write;
            write.session = session_;
            if (item.deleted >= 0)
                prepareDelete(deleted_[size_t(item.deleted)].record, write);
            else if (records_[size_t(item.record)].change() == Change::Inserted)
                prepareInsert(records_[size_t(item.record)], write);
            else
                prepareUpdate(records_[size_t(item.record)], write);
            request.writes.push_back(std::move(write));
            // items matches writes index by index, so finishApply can find the record for each
            // write.
            request.items.push_back({item.record, item.deleted});
        }
    }
    if (!request.writes.empty())
        request.ticket = writeTicket_ = ++lastTicket_;
    return request;
}

OracleDataSet::ApplyResult OracleDataSet::runApply(const ApplyRequest& request)
{
    ApplyResult result;
    keepError(result.error, [&] {
        for (const WriteRequest& write : request.writes) {
            result.writes.emplace_back();
            // Stays true only when the last write threw.
            result.writeFailed = true;
            sendWrite(write, result.writes.back());
            result.writeFailed = false;
        }
        for (int i = 0; i < request.commits; ++i) {
            if (!request.session)
                ora::raiseError(1012);
            request.session->commit();
            ++result.committed;
        }
    });
    return result;
}

void OracleDataSet::finishApply(const ApplyRequest& request, ApplyResult& result)
{
    if (request.ticket != writeTicket_)
        return;  // closed or opened again meanwhile
    writeTicket_ = 0;
    for (size_t k = 0; k < result.writes.size(); ++k) {
        const auto [record, deleted] = request.items[k];
        Record& r = deleted >= 0 ? deleted_[size_t(deleted)].record : records_[size_t(record)];
        if (result.writes[k].sent)
            takeWritten(r, request.writes[k], result.writes[k]);
        // The failing write's re-read is not taken, and nothing after it was sent.
        if (result.writeFailed && k + 1 == result.writes.size())
            break;  // its re-read, or the write itself, failed
        takeReread(r, result.writes[k]);
        if (deleted >= 0) {
            deleted_[size_t(deleted)].applied = true;
        } else if (controlsOn()) {
            emit recordChanged(record);
        }
    }
    // Committed: the cache is cleared, as OracleSession::applyUpdates clears it.
    if (request.commits > 0 && result.committed > 0)
        commitUpdates();
    if (result.error)
        throw *result.error;
}

void OracleDataSet::commitUpdates()
{
    for (Record& r : records_) {
        // Only records whose change was applied get a new original; ones still marked stay as they
        // are.
        if (!r.pending || r.pending->change != Change::None)
            continue;
        r.pending->original = r.pending->values;
        r.pending->isNew = false;
        settle(r);
    }
    std::erase_if(deleted_, [](const DeletedRecord& d) { return d.applied; });
}

void OracleDataSet::cancelUpdates()
{
    requireNoWrite();
    if (state_ == State::Edit || state_ == State::Insert)
        cancel();
    // Deleted records go back at their old index, clamped, in reverse order of deletion; new ones
    // are dropped.
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        if (it->record.isNew())
            continue;
        Record r = std::move(it->record);
        const int at = qBound(0, it->index, recordCount());
        records_.insert(records_.begin() + at, std::move(r));
    }
    deleted_.clear();
    // Inserted records that were never applied are removed.
    std::erase_if(records_, [](const Record& r) { return r.isNew(); });
    for (Record& r : records_) {
        if (!r.pending)
            continue;
        // Every changed record goes back to its original values and is packed again.
        r.packed = store_.add(r.pending->original);
        r.pending.reset();
    }
    current_ = records_.empty() ? -1 : qBound(0, current_, recordCount() - 1);
    bof_ = eof_ = records_.empty();
    if (controlsOn())
        emit recordsReset();
    announceCurrent();
}

// ---------------------------------------------------------------- writing back

QString OracleDataSet::tableName() const
{
    return (baseOwner_.isEmpty() ? QString() : quoteName(baseOwner_) + '.') + quoteName(baseTable_);
}

std::vector<int> OracleDataSet::baseFields() const
{
    std::vector<int> out;
    for (size_t i = 0; i < writable_.size(); ++i)
        if (writable_[i])
            out.push_back(int(i));
    return out;
}

ora::Value OracleDataSet::rowid(const Record& r) const { return serverValues(r)[size_t(rowidField_)]; }

std::vector<ora::Bind> OracleDataSet::valueBinds(const Record& r, const std::vector<int>& fields,
                                                 QStringList* names) const
{
    std::vector<ora::Bind> binds;
    for (int i : fields) {
        ora::Bind b;
        // Binds are named V1, V2 and so on in field order; names must not be null and gets the
        // quoted base column names.
        b.name = QStringLiteral("V%1").arg(binds.size() + 1);
        b.type = columns_[size_t(i)].type;
        b.value = cell(r, i);
        binds.push_back(b);
        names->append(quoteName(columns_[size_t(i)].baseColumn));
    }
    return binds;
}

void OracleDataSet::prepareInsert(const Record& r, WriteRequest& request)
{
    std::vector<int> fields;
    // The INSERT names the assigned columns, or every writable one when none is marked or no marks
    // exist.
    for (int i : baseFields())
        if (!r.pending || r.pending->assigned.empty() || r.pending->assigned[size_t(i)])
            fields.push_back(i);
    if (fields.empty())
        fields = baseFields();
    QStringList names;
    request.binds = valueBinds(r, fields, &names);
    QStringList values;
    for (const ora::Bind& b : request.binds)
        values.append(':' + b.name);
    request.statement = WriteRequest::Statement::Insert;
    request.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ROWID INTO :RID")
                      .arg(tableName(), names.join(QLatin1String(", ")), values.join(QLatin1String(", ")));
    // The ROWID out bind is last; sendWrite reads the new ROWID from binds.back().
    request.binds.push_back({QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::Out, {}});
    request.returnsRowid = true;
    if (refreshAfterInsert_)
        prepareReread(r, request);
}

void OracleDataSet::prepareUpdate(const Record& r, WriteRequest& request)
{
    request.statement = WriteRequest::Statement::Update;
    std::vector<int> fields;
    const ora::Row now = currentValues(r);
    const ora::Row server = serverValues(r);
    for (int i : baseFields())
        if (now[size_t(i)] != server[size_t(i)])
            fields.push_back(i);
    // With no changed column the SQL stays empty, and sendWrite counts the write as sent without
    // running anything.
    if (fields.empty())
        return;
    QStringList names;
    request.binds = valueBinds(r, fields, &names);
    // The key lists the changed column indices, e.g. "U 1 3", so the same set reuses one SQL text.
    QString key = QStringLiteral("U");
    for (int i : fields)
        key += u' ' + QString::number(i);
    request.sql = writeText(key, [&] {
        QStringList sets;
        for (size_t k = 0; k < request.binds.size(); ++k)
            sets.append(names[qsizetype(k)] + " = :" + request.binds[k].name);
        return QStringLiteral("UPDATE %1 SET %2 WHERE ROWID = :RID").arg(tableName(), sets.join(QLatin1String(", ")));
    });
    request.binds.push_back({QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::In, rowid(r)});
    // An UPDATE that touches no row means the row was deleted by another user.
    request.needsRow = true;
    if (refreshAfterUpdate_)
        prepareReread(r, request);
}

void OracleDataSet::prepareDelete(const Record& r, WriteRequest& request)
{
    request.statement = WriteRequest::Statement::Delete;
    request.sql = QStringLiteral("DELETE FROM %1 WHERE ROWID = :RID").arg(tableName());
    request.binds = {{QStringLiteral("RID"), ora::Type::Rowid, ora::BindDirection::In, rowid(r)}};
}

void OracleDataSet::prepareReread(const Record& r, WriteRequest& request)
{
    const std::vector<int> fields = baseFields();
    if (fields.empty() || !session_)
        return;
    request.rereadColumns.clear();
    for (int i : fields)
        request.rereadColumns.push_back(columns_[size_t(i)]);
    request.rereadSql = rereadText(false);
    request.rowid = rowid(r);
}

void OracleDataSet::sendWrite(const WriteRequest& request, WriteResult& result)
{
    // An empty statement counts as sent.
    if (request.sql.isEmpty()) {
        result.sent = true;
        return;
    }
    OracleSession* session = request.session;
    if (!session)
        ora::raiseError(1012);
    std::vector<ora::Bind> binds = request.binds;
    ora::ExecResult written = session->call([&](ora::BackendSession& s) { return s.execute(request.sql, binds); });
    if (written.cursor)
        session->releaseCursor(std::move(written.cursor));
    result.rowsProcessed = written.rowsProcessed;
    if (request.needsRow && written.rowsProcessed == 0)
        throwLayerError(QStringLiteral("The record was deleted by another user"));
    result.sent = true;
    if (request.returnsRowid)
        result.rowid = binds.back().value;
    if (request.rereadSql.isEmpty())
        return;
    // An insert is re-read by the ROWID it returned, other writes by the record's own.
    result.fresh = readRow(session, request.rereadSql, request.returnsRowid ? result.rowid : request.rowid,
                           request.rereadColumns);
    result.reread = true;
}

void OracleDataSet::takeWritten(Record& r, const WriteRequest& request, const WriteResult& result)
{
    if (request.statement == WriteRequest::Statement::Insert) {
        Pending& p = touch(r);
        // The new ROWID goes into the record, and the server copy then matches the values sent.
        p.values[size_t(rowidField_)] = result.rowid;
        p.server = p.values;
        p.change = Change::None;
    } else if (request.statement == WriteRequest::Statement::Update && r.pending) {
        r.pending->server = r.pending->values;
        r.pending->change = Change::None;
    }
}

void OracleDataSet::takeReread(Record& r, const WriteResult& result)
{
    if (result.reread)
        takeFresh(r, baseFields(), result.fresh, false);
}

// Prepares and sends one write at once, with no ticket. A write that reached the server is taken
// even when a later step throws.
void OracleDataSet::writeNow(Record& r, const std::function<void(WriteRequest&)>& prepare)
{
    WriteRequest request;
    request.session = session_;
    prepare(request);
    WriteResult result;
    try {
        sendWrite(request, result);
    } catch (...) {
        if (result.sent)
            takeWritten(r, request, result);
        throw;
    }
    takeWritten(r, request, result);
    takeReread(r, result);
}

QString OracleDataSet::writeText(const QString& key, const std::function<QString()>& make)
{
    // SQL texts are cached by key until install clears them for a new open.
    auto it = writeTexts_.find(key);
    if (it == writeTexts_.end())
        it = writeTexts_.insert(key, make());
    return *it;
}

QString OracleDataSet::rereadText(bool lock)
{
    return writeText(lock ? QStringLiteral("L") : QStringLiteral("R"), [&] {
        QStringList names;
        for (int i : baseFields())
            names.append(quoteName(columns_[size_t(i)].baseColumn));
        // With lock, FOR UPDATE NOWAIT is added.
        return QStringLiteral("SELECT %1 FROM %2 WHERE ROWID = :RID%3")
            .arg(names.join(QLatin1String(", ")), tableName(), lock ? QStringLiteral(" FOR UPDATE NOWAIT") : QString());
    });
}

void OracleDataSet::reread(Record& r, bool lock)
{
    const std::vector<int> fields = baseFields();
    if (fields.empty() || !session_)
        return;
    std::vector<ora::ColumnInfo> columns;
    for (int i : fields)
        columns.push_back(columns_[size_t(i)]);
    takeFresh(r, fields, readRow(session_, rereadText(lock), rowid(r), columns), lock);
}

void OracleDataSet::takeServerValues(int row, const QStringList& fieldNames, const ora::Row& values)
{
    requireActive();
    if (row < 0 || row >= recordCount())
        return;
    std::vector<int> fields;
    for (const QString& name : fieldNames)
        fields.push_back(fieldByName(name).index());
    takeFresh(records_[size_t(row)], fields, values, false);
}

void OracleDataSet::takeFresh(Record& r, const std::vector<int>& fields, const ora::Row& fresh, bool lock)
{
    // Whether a change was pending is decided before touch, which would otherwise leave the rows
    // equal.
    const bool pending = r.change() != Change::None || currentValues(r) != serverValues(r);
    Pending& p = touch(r);
    for (size_t k = 0; k < fields.size() && k < fresh.size(); ++k) {
        const size_t i = size_t(fields[k]);
        p.server[i] = fresh[k];
        if (lock && pending)
            continue;  // only locked: the user's pending change stays
        p.values[i] = fresh[k];
        // With a cached change still marked, the original keeps the value to go back to.
        if (!cachedUpdates_ || p.change == Change::None)
            p.original[i] = fresh[k];
    }
    settle(r);
    const int row = int(&r - records_.data());
    // A signal is sent only for a row within records_.
    if (row >= 0 && row < recordCount() && controlsOn())
        emit recordChanged(row);
}

// ---------------------------------------------------------------- master-detail

void OracleDataSet::setMaster(OracleDataSet* master)
{
    if (master_ == master)
        return;
    detachMaster();
    master_ = master;
    if (master)
        master->details_.push_back(this);
}

void OracleDataSet::detachMaster()
{
    if (master_)
        std::erase_if(master_->details_, [this](const QPointer<OracleDataSet>& d) { return d == this || !d; });
    master_ = nullptr;
}

static QStringList splitFields(const QString& fields)
{
    QStringList out;
    // The list is ';'-separated; entries are trimmed and blank ones dropped.
    for (const QString& f : fields.split(';'))
        if (!f.trimmed().isEmpty())
            out.append(f.trimmed());
    return out;
}

void OracleDataSet::setMasterFields(const QString& fields) { masterFields_ = splitFields(fields); }

void OracleDataSet::setDetailFields(const QString& fields) { detailFields_ = splitFields(fields); }

ora::Row OracleDataSet::masterValues() const
{
    ora::Row values;
    for (const QString& name : masterFields_) {
        OracleField* f = master_ ? master_->findField(name) : nullptr;
        // An inactive master or an unknown field gives a NULL value.
        values.push_back(f && master_->isActive() ? f->value() : ora::Value());
    }
    return values;
}

void OracleDataSet::detailsFollow(bool force)
{
    if (details_.empty())
        return;
    if (disableCount_ > 0) {
        controlsPending_ = true;
        return;
    }
    // Copied, because a detail's reaction may change details_.
    const std::vector<QPointer<OracleDataSet>> details = details_;
    for (const QPointer<OracleDataSet>& d : details)
        if (d)
            d->masterMoved(force);
}

void OracleDataSet::masterMoved(bool force)
{
    if (!master_)
        return;
    // A closed master closes the detail, which keeps following.
    if (!master_->isActive()) {
        if (isActive())
            closeRows(true);
        return;
    }
    if (!followMaster_ && !isActive())
        return;
    // Unless forced, an unchanged master key leaves the rows as they are.
    if (!force && isActive() && masterValues() == boundMasterValues_)
        return;
    if (isActive() && !checkBrowseMode())
        return;
    // The cached changes would go with the rows: they are sent first and stay in the
    // session's open transaction.
    if (updatesPending())
        applyUpdates();
    closeRows(true);
    // follower_, when set, takes over reopening; otherwise the detail opens itself.
    if (follower_)
        follower_(*this);
    else
        open();
}

bool OracleDataSet::awaitsMaster() const
{
    return master_ && master_->isActive() && followMaster_ && !isActive();
}

bool OracleDataSet::onMastersRecord() const
{
    if (!master_ || masterFields_.isEmpty())
        return true;
    return master_->isActive() && masterValues() == boundMasterValues_;
}

// ---------------------------------------------------------------- query by example

void OracleDataSet::setQueryByExample(bool on)
{
    if (qbeEnabled_ == on)
        return;
    if (!on) {
        if (state_ == State::Query)
            cancel();
        criteria_.clear();
    }
    qbeEnabled_ = on;
}

void OracleDataSet::enterQbe()
{
    if (!qbeEnabled_)
        throwLayerError(QStringLiteral("Query by example is not switched on"));
    if (state_ == State::Query)
        return;
    // Opens first so that the columns for criteria are known.
    if (!isActive())
        open();
    if (!checkBrowseMode())
        return;
    requireNoPendingUpdates();
    criteriaBackup_ = criteria_;
    setState(State::Query);
    if (controlsOn()) {
        emit recordsReset();
        emit currentRowChanged(0);
    }
}

void OracleDataSet::executeQbe()
{
    if (state_ != State::Query) {
        refresh();
        return;
    }
    OpenResult result = runOpen(prepareExecuteQbe());
    finishOpen(result);
}

OracleDataSet::OpenRequest OracleDataSet::prepareExecuteQbe()
{
    if (state_ != State::Query)
        return prepareRefresh();
    // A criterion that cannot be read keeps the criteria on show.
    withCriteria(sql());
    setState(State::Browse);
    closeRows(true);
    return prepareOpen();
}

oracle::qbe::Query OracleDataSet::withCriteria(const QString& sql) const
{
    std::vector<oracle::qbe::Criterion> criteria;
    // Criteria are keyed by upper-cased name, and only those naming a current column are used.
    for (const ora::ColumnInfo& c : columns_)
        if (criteria_.contains(c.name.toUpper()))
            criteria.push_back({c, criteria_.value(c.name.toUpper())});
    return oracle::qbe::apply(sql, criteria, sessionDateFormat());
}

QString OracleDataSet::qbeCriterion(const QString& fieldName) const { return criteria_.value(fieldName.toUpper()); }

void OracleDataSet::setQbeCriterion(const QString& fieldName, const QString& criterion)
{
    // A blank criterion removes the column's entry.
    if (criterion.trimmed().isEmpty())
        criteria_.remove(fieldName.toUpper());
    else
        criteria_.insert(fieldName.toUpper(), criterion);
    if (state_ == State::Query && controlsOn())
        emit recordChanged(0);
}

void OracleDataSet::clearQbe()
{
    criteria_.clear();
    if (state_ == State::Query && controlsOn())
        emit recordChanged(0);
}
