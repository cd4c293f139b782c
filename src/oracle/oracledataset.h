#pragma once
// A query whose rows are read on demand, with a current record, fields, editing of the
// rows of one table by ROWID (immediately or as cached updates), master-detail links
// and query by example.
//
// Editing. A result is editable when it selects the ROWID of a table: the server tells
// for each column its table and column, and the layer writes back to that table
//   UPDATE OWNER.TABLE SET COL = :V1, ... WHERE ROWID = :RID       (changed columns only)
//   DELETE FROM OWNER.TABLE WHERE ROWID = :RID
//   INSERT INTO OWNER.TABLE (COL, ...) VALUES (:V1, ...) RETURNING ROWID INTO :RID
// and, when asked, re-reads a row with SELECT COL, ... FROM OWNER.TABLE WHERE ROWID = :RID
// (locking it first with ... FOR UPDATE NOWAIT when lockOnEdit is set). Columns of
// other tables and computed columns are read-only. Without cached updates a post or
// delete is sent at once and committed when commitOnPost is set (the default; such a
// write that fails on a session that held no transaction before it is rolled back, so
// it leaves none open); with cached updates the changes stay in memory until applyUpdates() (or
// OracleSession::applyUpdates()) sends them in the order they were made, and
// cancelUpdates() restores the rows as they were. An UPDATE that finds no row (deleted
// by someone else) is reported, not taken for success.
//
// Values. VARCHAR2 and CHAR values are read without their trailing blanks (CHAR
// columns come padded from the server); the display text shows numbers the Oracle way
// and dates in the session's NLS_DATE_FORMAT.
//
// Notifications. Signals meant for grids and other controls (records*, recordChanged,
// currentRowChanged) and the re-query of detail datasets are held back between
// disableControls() and enableControls(), which then announces one reset. Signals are
// emitted on the dataset's thread only.
#include "oracle/oraclerunner.h"
#include "oracle/oraclestatement.h"
#include "oracle/common/packedrows.h"
#include "oracle/qbe.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>

class OracleDataSet;

// One column of a dataset's result, read and written through the current record.
class OracleField {
public:
    OracleField(OracleDataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

    int index() const { return index_; }
    const ora::ColumnInfo& column() const;
    QString fieldName() const { return column().name; }
    ora::Type dataType() const { return column().type; }
    int size() const { return column().size; }
    bool isMemo() const;  // LONG, CLOB
    bool isBlob() const;  // BLOB, RAW, LONG RAW
    bool readOnly() const;  // not a column of the table the dataset writes to
    // Characters a grid gives the field; a value set here is kept for the field's name
    // while the dataset lives, also across reopening.
    int displaySize() const;
    void setDisplaySize(int size);

    // The value in the current record; in query-by-example state the criterion.
    ora::Value value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const;  // the display text
    qint64 asInteger() const { return value().asInteger(); }
    double asFloat() const { return value().asReal(); }
    ora::DateTime asDateTime() const { return value().asDate(); }
    // The value as the server holds it (before the pending change).
    ora::Value oldValue() const;

    // Writing starts editing when the dataset browses (unless autoEdit is off).
    void setValue(const ora::Value& value);
    void setAsString(const QString& text);  // converted to the field's type
    void clear() { setValue({}); }

private:
    OracleDataSet* dataSet_;
    int index_;
};

class OracleDataSet : public OracleStatement {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, Query };
    Q_ENUM(State)

    explicit OracleDataSet(QObject* parent = nullptr);
    explicit OracleDataSet(OracleSession* session, QObject* parent = nullptr);
    ~OracleDataSet() override;

    void setSession(OracleSession* session) override;

    // Reading.
    void setReadBuffer(int rows) { readBuffer_ = qMax(1, rows); }  // rows per fetch
    int readBuffer() const { return readBuffer_; }
    void setQueryAllRecords(bool on) { queryAllRecords_ = on; }   // fetch every row at open
    bool queryAllRecords() const { return queryAllRecords_; }
    // Date columns are shown, and read from text, in the session's date format with the
    // time of day (withTimeOfDay, valuetext.h), whatever the session's format leaves out.
    void setDatesWithTime(bool on) { datesWithTime_ = on; }
    bool datesWithTime() const { return datesWithTime_; }
    // The format in which the dataset shows and reads its dates.
    QString dateFormat() const;

    // Runs the text and reads the first rows (one read buffer, or all). A statement that
    // is no query is run all the same and leaves an open dataset without fields; a PL/SQL
    // block that returns a REF CURSOR in an out variable opens on that cursor. Throws
    // ora::OracleError (errorLine()/errorPosition() tell where); the dataset is then
    // closed. Does nothing when the dataset is open.
    void open();
    // Opens on a REF CURSOR value (from an out variable of another statement).
    void openCursor(const ora::Value& cursor);
    // Leaves editing without posting, drops pending cached updates and the rows.
    void close();
    // Runs the query again and returns to the same record number where it still exists
    // (the rows up to it are read with the first). Refused while cached updates are
    // pending (they would be lost).
    void refresh();
    bool isActive() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // The second half of open(), run on the dataset's thread after the first half ran
    // on another (see OracleRunner). prepareRefresh() makes ready what refresh() runs
    // (an open dataset stays as it is until the result is taken).
    struct OpenRequest {
        Prepared prepared;
        int readBuffer = 25;
        bool fetchAll = false;
        int readRows = 0;   // rows read at least, in whole read buffers
        int returnTo = -1;  // the record to return to (refresh)
    };
    struct OpenResult {
        Outcome outcome;
        int returnTo = -1;
        std::shared_ptr<ora::BackendCursor> cursor;
        std::vector<ora::ColumnInfo> columns;
        ora::PackedRows store;
        std::vector<ora::PackedRows::Handle> rows;
        bool exhausted = true;
    };
    OpenRequest prepareOpen();
    OpenRequest prepareRefresh();
    static OpenResult runOpen(OpenRequest request);
    void finishOpen(OpenResult& result);

    // Fields (those of the last open stay known after close()).
    int fieldCount() const { return int(fields_.size()); }
    OracleField& field(int index);
    const OracleField& field(int index) const;
    OracleField* findField(const QString& name);  // without regard to case; null when none
    OracleField& fieldByName(const QString& name);  // throws when there is none
    QStringList fieldNames() const;

    // Rows read so far and the current record.
    int recordCount() const { return int(records_.size()); }
    bool allFetched() const { return exhausted_; }
    bool isEmpty() const { return records_.empty(); }
    int fetchMore();  // reads one more read buffer; returns the rows added
    void fetchAll();
    // Grids: further rows are read on this runner (a worker thread) while the calling
    // thread waits in a local event loop, so that the window stays responsive and its
    // Break reaches a read that the network holds up. Without one they are read on the
    // calling thread. While a read is under way (fetching()) no other read starts: a
    // fetchMore() then adds nothing, and closing the dataset breaks the read. A read that
    // fails there (a break) ends the cursor: the rows read so far stay.
    void setFetchRunner(OracleRunner* runner) { fetchRunner_ = runner; }
    bool fetching() const { return fetching_; }
    int currentRow() const { return current_; }  // from 0; -1 when there is no record
    int recNo() const { return current_ + 1; }    // from 1; 0 when there is no record
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();   // reads every row
    bool next();   // false (and eof()) past the last row
    bool prior();  // false (and bof()) before the first row
    int moveBy(int distance);  // returns the distance moved
    bool moveTo(int row);       // reads on as needed; false when there is no such row
    ora::Value value(int row, int column) const;
    QString displayText(int row, int column) const;
    QString displayText(const ora::Value& value, int column) const;

    // Editing.
    bool canModify() const;  // open, and the result selects the ROWID of a table
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return cachedUpdates_; }
    bool updatesPending() const;
    void setCommitOnPost(bool on) { commitOnPost_ = on; }
    bool commitOnPost() const { return commitOnPost_; }
    void setLockOnEdit(bool on) { lockOnEdit_ = on; }
    bool lockOnEdit() const { return lockOnEdit_; }
    void setRefreshAfterInsert(bool on) { refreshAfterInsert_ = on; }
    bool refreshAfterInsert() const { return refreshAfterInsert_; }
    void setRefreshAfterUpdate(bool on) { refreshAfterUpdate_ = on; }
    bool refreshAfterUpdate() const { return refreshAfterUpdate_; }
    // Typing into a field starts editing by itself (on by default).
    void setAutoEdit(bool on) { autoEdit_ = on; }
    bool autoEdit() const { return autoEdit_; }

    void edit();
    void insert();  // a new record before the current one
    void append();  // a new record after the last one (reads every row first)
    void post();    // in query-by-example state: executeQbe()
    void cancel();
    void deleteRecord();
    bool isModified() const { return modified_; }
    // Leaves Edit or Insert state: posts a modified record, cancels an unmodified one.
    // False when a before-post handler kept the record in its state.
    bool checkBrowseMode();
    // post() and deleteRecord() in halves, for a write sent on another thread
    // (OracleRunner::post, OracleRunner::deleteRecord): prepareWrite() runs the handlers
    // and makes, on the dataset's thread, copies of what the server is to be sent (the
    // INSERT, UPDATE or DELETE, the re-read of the row, the commit); runWrite() sends them
    // on any thread, touching nothing of the dataset; finishWrite() takes the outcome on
    // the dataset's thread: the record's new values and the browse state, or, when the
    // server refused, the record as it was (still being edited) and the error thrown.
    // While a write is under way (writing()) the dataset neither moves nor changes: the
    // record written stays the current one. A write whose dataset was closed or opened
    // again meanwhile is not taken; abandonWrite() forgets one whose outcome will not come
    // (by its ticket).
    enum class WriteKind { Post, Delete };
    struct WriteRequest {
        enum class Statement { None, Insert, Update, Delete };
        WriteKind kind = WriteKind::Post;
        Statement statement = Statement::None;  // None: the server is sent nothing
        bool proceed = false;  // false: nothing to finish (a handler refused, nothing edited)
        quint64 ticket = 0;
        OracleSession* session = nullptr;
        QString sql;  // empty: nothing to send (an UPDATE of no column)
        std::vector<ora::Bind> binds;
        bool returnsRowid = false;  // INSERT: the new ROWID comes in the last variable
        bool needsRow = false;      // UPDATE: no row written means the row is gone
        QString rereadSql;          // empty: no re-read
        ora::Value rowid;           // the row re-read (an INSERT's comes from the server)
        std::vector<ora::ColumnInfo> rereadColumns;
        bool commit = false;
    };
    struct WriteResult {
        std::optional<ora::OracleError> error;
        bool sent = false;  // the INSERT, UPDATE or DELETE was done (also when what followed failed)
        qint64 rowsProcessed = 0;
        ora::Value rowid;
        bool reread = false;
        ora::Row fresh;
    };
    WriteRequest prepareWrite(WriteKind kind);
    static WriteResult runWrite(const WriteRequest& request);
    void finishWrite(const WriteRequest& request, WriteResult& result);
    void abandonWrite(quint64 ticket);
    bool writing() const { return writeTicket_ != 0; }
    // applyUpdates() followed by commits of the session (OracleSession::applyUpdates) in
    // the same way, for OracleRunner::applyUpdates: the pending changes made ready in the
    // order they were made, sent and committed on the worker, and taken here (the cache
    // is cleared only when everything was committed; a failure leaves the changes not yet
    // sent pending and throws).
    struct ApplyRequest {
        quint64 ticket = 0;
        OracleSession* session = nullptr;
        std::vector<WriteRequest> writes;
        std::vector<std::pair<int, int>> items;  // per write: its record, or its deleted record
        int commits = 0;
    };
    struct ApplyResult {
        std::vector<WriteResult> writes;  // those tried, the failed one last
        bool writeFailed = false;         // the last one tried failed (not a commit)
        int committed = 0;
        std::optional<ora::OracleError> error;
    };
    ApplyRequest prepareApply(int commits);
    static ApplyResult runApply(const ApplyRequest& request);
    void finishApply(const ApplyRequest& request, ApplyResult& result);
    // executeQbe() in the same way: leaves the query-by-example state (throws for a
    // criterion that cannot be read) and makes ready the query with the criteria
    // (refresh() when no criteria are on show), for OracleRunner::executeQbe.
    OpenRequest prepareExecuteQbe();

    // Reads the current record again from its table by ROWID.
    void refreshRecord();
    // Takes what the server now holds in fields of a record that was written by other
    // means (a run on a worker) into it, as refreshRecord() would read them, without a
    // call to the server.
    void takeServerValues(int row, const QStringList& fieldNames, const ora::Row& values);

    // Cached updates: send the pending changes (the cache stays until commitUpdates(),
    // and a change sent once is not sent again), clear the cache after the changes were
    // committed, or restore the rows as they were before the changes.
    void applyUpdates();
    void commitUpdates();
    void cancelUpdates();

    // Handlers that may refuse a post or a delete by returning false.
    void setBeforePost(std::function<bool(OracleDataSet&)> handler) { beforePost_ = std::move(handler); }
    void setBeforeDelete(std::function<bool(OracleDataSet&)> handler) { beforeDelete_ = std::move(handler); }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Master-detail: the master fields "A;B" set the detail's variables A and B (declared
    // as strings when missing) from the master's current record; the detail is queried
    // again whenever those values change, follows the master's opening and closing, and
    // gives new records the values in its detail fields (by default the fields named
    // like the master fields). Before a detail is queried again it sends its pending
    // cached updates (they stay in the session's open transaction, so that Commit or
    // Rollback of the session decides them); when sending fails the detail keeps its
    // rows and the error reaches the caller that moved the master.
    void setMaster(OracleDataSet* master);
    OracleDataSet* master() const { return master_; }
    void setMasterFields(const QString& fields);
    QString masterFields() const { return masterFields_.join(';'); }
    void setDetailFields(const QString& fields);
    QString detailFields() const { return detailFields_.join(';'); }
    // A window reads its details on its worker: with a follower a detail that is to be
    // queried again for its master's record only closes its rows and tells the follower,
    // which opens it when its turn comes (the dataset is then bound to the record its
    // master is on at that moment). A result that comes for a record the master has left
    // meanwhile is dropped unseen and the follower is told again. Without a follower the
    // detail is queried at once on the calling thread.
    using Follower = std::function<void(OracleDataSet& detail)>;
    void setFollower(Follower follower) { follower_ = std::move(follower); }
    // A closed detail that follows its open master and waits to be queried for its record.
    bool awaitsMaster() const;
    // The rows (or the query under way) are those of the master's current record; true
    // for a dataset that follows no master.
    bool onMastersRecord() const;

    // Query by example (rules in oracle/qbe.h). enterQbe() shows one record of criteria
    // (opening the dataset first when its fields are not known yet); executeQbe() runs
    // the query with them; cancel() leaves the criteria as they were.
    void setQueryByExample(bool on);
    bool queryByExample() const { return qbeEnabled_; }
    void enterQbe();
    void executeQbe();
    QString qbeCriterion(const QString& fieldName) const;
    void setQbeCriterion(const QString& fieldName, const QString& criterion);
    void clearQbe();

signals:
    void stateChanged(OracleDataSet::State state);
    void afterOpen();
    void afterClose();
    void newRecord();    // set the defaults of a new record here
    void afterInsert();
    void beforeEdit();
    void afterPost();
    void afterDelete();
    void afterScroll();  // the current record changed
    // For controls.
    void recordsReset();
    void recordsAboutToBeInserted(int first, int last);
    void recordsInserted(int first, int last);
    void recordsAboutToBeRemoved(int first, int last);
    void recordsRemoved(int first, int last);
    void recordChanged(int row);
    void currentRowChanged(int row);

protected:
    void sqlChanged() override;

private:
    friend class OracleField;
    enum class Change { None, Modified, Inserted };
    // What a record that was touched keeps: its values and what is needed to send or
    // undo its changes.
    struct Pending {
        ora::Row values;    // the values the user sees
        ora::Row server;    // what the server holds (fetched, or written last)
        ora::Row original;  // as before the cached changes (restored by cancelUpdates)
        Change change = Change::None;  // relative to `server`
        bool isNew = false;            // made by insert, not read from the server
        std::vector<bool> assigned;    // fields given a value while inserting
        quint64 seq = 0;               // order of the first pending change
    };
    // One record. A record that was never touched is only its packed values, which are
    // then also what the server holds (most records of a large result).
    struct Record {
        ora::PackedRows::Handle packed = 0;
        std::unique_ptr<Pending> pending;

        Change change() const { return pending ? pending->change : Change::None; }
        bool isNew() const { return pending && pending->isNew; }
        bool unsent() const { return isNew() && change() == Change::Inserted; }
    };
    struct DeletedRecord {
        Record record;
        int index = 0;
        bool applied = false;
        quint64 seq = 0;
    };

    // Records and their values.
    Record packedRecord(ora::Row row);
    Pending& touch(Record& r);           // made on the first change
    ora::Row& values(Record& r) { return touch(r).values; }
    ora::Value cell(const Record& r, int column) const;
    ora::Row currentValues(const Record& r) const;
    ora::Row serverValues(const Record& r) const;
    void settle(Record& r);  // packs the record again when it holds nothing beyond its values

    void install(std::vector<ora::ColumnInfo> columns, ora::PackedRows store,
                 const std::vector<ora::PackedRows::Handle>& rows, bool exhausted,
                 std::shared_ptr<ora::BackendCursor> cursor);
    void closeRows(bool keepFollowing);
    bool readyToInsert();  // false when a before-post handler kept the record being edited
    void insertAt(int row);
    void announceCurrent();
    void place(int row, bool bof, bool eof);  // moves the current record
    void appendFetched(const std::vector<ora::PackedRows::Handle>& rows);
    void requireActive() const;
    void requireModifiable() const;
    void requireNoPendingUpdates() const;
    void setState(State s);
    bool controlsOn();
    void fieldWritten(int index, const ora::Value& value);
    ora::Value fieldValue(int index) const;
    void removeRecord(int row);
    // A record's write in three steps: its statements made (prepare*), sent (sendWrite,
    // any thread; throws) and taken into the record (take*; the re-read only when the
    // write succeeded as a whole).
    void prepareInsert(const Record& r, WriteRequest& request);
    void prepareUpdate(const Record& r, WriteRequest& request);
    void prepareDelete(const Record& r, WriteRequest& request);
    void prepareReread(const Record& r, WriteRequest& request);
    static void sendWrite(const WriteRequest& request, WriteResult& result);
    void takeWritten(Record& r, const WriteRequest& request, const WriteResult& result);
    void takeReread(Record& r, const WriteResult& result);
    // A record's write sent on this thread (cached updates being applied).
    void writeNow(Record& r, const std::function<void(WriteRequest&)>& prepare);
    void requireNoWrite() const;
    QString rereadText(bool lock);
    void reread(Record& r, bool lock);
    // Values the server holds for fields of a record (lock: only locked, a pending change stays).
    void takeFresh(Record& r, const std::vector<int>& fields, const ora::Row& fresh, bool lock);
    // The text of a write or re-read of the opened result, made once: the same text sent
    // again lets the server run what it compiled for it the last time.
    QString writeText(const QString& key, const std::function<QString()>& make);
    std::vector<int> baseFields() const;
    QString tableName() const;
    ora::Value rowid(const Record& r) const;
    std::vector<ora::Bind> valueBinds(const Record& r, const std::vector<int>& fields, QStringList* names) const;
    qint64 execWrite(const QString& sql, std::vector<ora::Bind>& binds);  // rows processed
    void detailsFollow(bool force);
    void masterMoved(bool force);
    ora::Row masterValues() const;
    void detachMaster();
    // Reads one read buffer, or every row that is left, on the fetch runner; returns the
    // rows read.
    std::vector<ora::PackedRows::Handle> fetchOnRunner(bool all);
    // The text with the query-by-example criteria added (throws for one that cannot be read).
    oracle::qbe::Query withCriteria(const QString& sql) const;

    State state_ = State::Inactive;
    int readBuffer_ = 25;
    bool queryAllRecords_ = false;
    bool datesWithTime_ = false;
    std::shared_ptr<ora::BackendCursor> cursor_;
    bool exhausted_ = true;
    QPointer<OracleRunner> fetchRunner_;
    bool fetching_ = false;
    std::vector<ora::ColumnInfo> columns_;
    std::vector<std::unique_ptr<OracleField>> fields_;
    QHash<QString, int> displaySizes_;
    ora::PackedRows store_;
    std::vector<Record> records_;
    std::vector<DeletedRecord> deleted_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    ora::Row editBackup_;
    quint64 seq_ = 0;
    quint64 writeTicket_ = 0;  // the write under way (0: none)
    quint64 lastTicket_ = 0;

    int rowidField_ = -1;
    std::vector<bool> writable_;  // per field: a column of the table written to
    QString baseOwner_, baseTable_;
    QHash<QString, QString> writeTexts_;  // by kind and fields, for the result installed

    bool cachedUpdates_ = false;
    bool commitOnPost_ = true;
    bool lockOnEdit_ = false;
    bool refreshAfterInsert_ = false;
    bool refreshAfterUpdate_ = false;
    bool autoEdit_ = true;
    std::function<bool(OracleDataSet&)> beforePost_, beforeDelete_;

    int disableCount_ = 0;
    bool controlsPending_ = false;

    QPointer<OracleDataSet> master_;
    QStringList masterFields_, detailFields_;
    std::vector<QPointer<OracleDataSet>> details_;
    bool followMaster_ = false;
    ora::Row boundMasterValues_;
    Follower follower_;

    bool qbeEnabled_ = false;
    QMap<QString, QString> criteria_;  // by upper-case field name
    QMap<QString, QString> criteriaBackup_;
};
