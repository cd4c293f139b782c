#pragma once
// A session of the simulated server: one logged-on user with its own transaction,
// NLS settings, server output buffer and sequence state.
#include "oracle/common/backend.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/server.h"
#include "oracle/sim/sql/ast.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace sim {

class Server;
struct Connection;
struct CompiledQuery;

class Session : public ora::BackendSession {
public:
    Session(std::shared_ptr<Server> server, const UserMeta& user, int sid, bool sysdba);
    ~Session() override;

    // BackendSession
    ora::ExecResult execute(const QString& sql, std::vector<ora::Bind>& binds) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void cancel() override;
    void enableOutput(int bufferSize) override;
    void disableOutput() override;
    std::optional<QString> outputLine() override;
    QString user() const override { return userName_; }
    QString dateFormat() const override { return dateFormat_; }
    void logoff() override;

    // For the engine.
    Server& server() const { return *server_; }
    std::shared_ptr<Server> serverPtr() const { return server_; }
    int sid() const { return sid_; }
    int userId() const { return userId_; }
    const QString& userName() const { return userName_; }
    // The schema unqualified names resolve in (ALTER SESSION SET CURRENT_SCHEMA).
    const QString& schema() const { return schema_; }
    void setSchema(const QString& s) { schema_ = s; }
    // The user whose rights a statement runs with: the owner of the stored code that
    // runs it (definer's rights), else the session's user. USER stays the session's.
    const QString& rightsUser() const { return definer_.isEmpty() ? userName_ : definer_; }
    // While stored code of `owner` runs: its schema for names and its owner's rights.
    class DefinerScope {
    public:
        DefinerScope(Session& s, const QString& owner);
        ~DefinerScope();
        DefinerScope(const DefinerScope&) = delete;
        DefinerScope& operator=(const DefinerScope&) = delete;

    private:
        Session& s_;
        QString schema_;
        QString definer_;
    };
    void setDateFormat(const QString& f) { dateFormat_ = f; }
    bool isSysdba() const { return sysdba_; }

    // Marks a call of the client in progress (cancel() reaches only running calls).
    class CallScope {
    public:
        explicit CallScope(Session& s);
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        Session& s_;
    };

    // The call in progress was cancelled: throws ORA-01013.
    void checkCancel() const;
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }
    // Waits until the blocking session releases its locks (see LockManager::waitFor); the
    // session of a database link waits at most distributed_lock_timeout seconds
    // (ORA-02049).
    void waitForLock(int blocker);

    // Transaction bookkeeping: the tables in which the transaction wrote row versions.
    // A table stays marked until commit or rollback, also when a statement that wrote
    // in it was undone (reading it the long way is then merely slower).
    bool hasPending(qint64 table) const { return pending_.contains(table); }
    void touchTable(qint64 table) { pending_[table]; }
    // The columns an UPDATE changed in a table: commit copies only these from the
    // versions into the committed rows.
    void touchColumns(qint64 table, const std::vector<int>& columns)
    {
        QSet<int>& into = pending_[table].columns;
        for (int c : columns)
            into.insert(c);
    }
    // A DELETE of committed rows of a table: commit removes them.
    void touchDeletes(qint64 table) { pending_[table].deletes = true; }
    void markTransaction() { transaction_ = true; }
    // Commits or rolls back the session's transaction (also used by DDL's implicit
    // commit and by PL/SQL COMMIT/ROLLBACK).
    void commitWork();
    void rollbackWork();

    // Savepoints. Every DML statement has a number; the row versions it writes carry it
    // (the hidden column _s). While a savepoint is set, a statement that changes a row
    // version written before it keeps the version's former image in sys_undo, so that
    // going back to the savepoint can restore it. A client's PL/SQL call sets one, so a
    // call that fails undoes all it did, as Oracle's statement-level rollback does.
    struct Savepoint {
        qint64 statement = 0;
        LockManager::Mark locks;
    };
    qint64 nextStatement() { return ++statement_; }
    qint64 currentStatement() const { return statement_; }
    // The row version written by statement `rowStatement` must be kept before a change.
    bool keepsImages(qint64 rowStatement) const;
    Savepoint setSavepoint();
    void releaseSavepoint();
    void rollbackTo(const Savepoint& sp);

    // Sequences.
    double nextValue(const SequenceMeta& seq);
    double currentValue(const SequenceMeta& seq) const;  // ORA-08002 before NEXTVAL

    // Server output.
    void putLine(const QString& line);
    void put(const QString& text);
    bool outputEnabled() const { return outputEnabled_; }

    // Runs one statement of a text (also for the PL/SQL engine and internal use).
    // Statements run inside statements (from PL/SQL, triggers, the engine itself) nest
    // as recursive SQL levels, at most kMaxRecursiveLevels of them (ORA-00036 beyond).
    ora::ExecResult run(const sql::Statement& st, const QString& text, std::vector<ora::Bind>& binds);
    static constexpr int kMaxRecursiveLevels = 50;

    // While a trigger runs. A row trigger's table is mutating meanwhile: a statement of
    // the trigger, or of what it calls, that reads or changes the table fails with
    // ORA-04091 (except in a BEFORE row trigger of a single-row INSERT ... VALUES). A
    // trigger may not end the transaction (ORA-04092).
    class TriggerScope {
    public:
        // `mutating` is the row trigger's table, null for a statement trigger.
        TriggerScope(Session& s, const RelationMeta* mutating);
        ~TriggerScope();
        TriggerScope(const TriggerScope&) = delete;
        TriggerScope& operator=(const TriggerScope&) = delete;

    private:
        Session& s_;
        bool pushed_ = false;
    };
    // ORA-04091 when the table is mutating for the statement in progress.
    void checkMutating(qint64 table) const;
    // The INSERT in progress inserts one row of VALUES (its runner says so).
    class SingleRowInsert {
    public:
        SingleRowInsert(Session& s, bool single) : s_(s), saved_(s.singleRowInsert_) { s.singleRowInsert_ = single; }
        ~SingleRowInsert() { s_.singleRowInsert_ = saved_; }
        SingleRowInsert(const SingleRowInsert&) = delete;
        SingleRowInsert& operator=(const SingleRowInsert&) = delete;

    private:
        Session& s_;
        bool saved_;
    };
    bool singleRowInsert() const { return singleRowInsert_; }
    // The session on the database a link names (opened at first use, as the link's
    // user); ORA-02019 for an unknown link.
    ora::BackendSession& remote(const QString& link);

    // Runs a statement text inside the statement in progress (cascades, checks).
    ora::ExecResult runInternal(const QString& sql, std::vector<ora::Bind> binds = {});
    // Runs a query and returns all its rows (internal use).
    std::vector<ora::Row> queryAll(const QString& sql, std::vector<ora::Bind> binds = {});

    // The write transaction of the statement in progress: one SQLite transaction on
    // one connection, which statements run inside it (checks, cascades, triggers) share
    // through savepoints. Without commit() the scope undoes its writes.
    // A statement of a PL/SQL call (a recursive statement) carries the SQLite transaction
    // over to the session's next statement (CarriedWrite), the statement itself being a
    // savepoint inside it.
    class WriteScope {
    public:
        // inPlace: the client's statement writes in place (writeInPlace said so).
        // laterUndo: a statement in the carried transaction (of a call, or written in
        // place) sets its savepoint only when it is about to write (keepUndo): one whose
        // only write is a single storage statement, with nothing left to fail after it,
        // needs none, that statement being atomic itself. A statement run inside it sets
        // it first.
        explicit WriteScope(Session& s, bool inPlace = false, bool laterUndo = false);
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        Connection& connection() const { return *conn_; }
        bool nested() const { return nested_; }
        bool inPlace() const { return inPlace_; }
        // Whether leaving the scope without commit() undoes what it wrote.
        bool keepsUndo() const { return undo_; }
        // Sets the savepoint of a statement of a call now, if it is not set yet.
        void keepUndo();
        void commit();

    private:
        Session& s_;
        ConnectionLease lease_;
        Connection* conn_ = nullptr;
        bool nested_ = false;
        bool carried_ = false;
        bool inPlace_ = false;
        bool done_ = false;
        bool undo_ = true;
        QString savepoint_;
    };
    // The connection of the write transaction in progress, or null.
    Connection* activeConnection() const { return activeWrite_; }
    // While it lives, the session's carried write transaction stays open and its
    // connection (null when none is open) serves reads that are done before the scope
    // ends (FOR UPDATE rows, single values), so that they see the session's writes.
    // begin: during a call, a carried write transaction is begun when none is open (FOR
    // UPDATE rows, which the call's next statements mostly change).
    class CarriedRead {
    public:
        explicit CarriedRead(Session& s, bool begin = false);
        ~CarriedRead();
        CarriedRead(const CarriedRead&) = delete;
        CarriedRead& operator=(const CarriedRead&) = delete;
        Connection* connection() const { return conn_; }

    private:
        Session& s_;
        Connection* conn_ = nullptr;
    };
    // The connection for a read during a call: the statement's write in progress, else
    // the carried write transaction (so that the read sees the session's writes), else
    // one borrowed for the read.
    class ReadConnection {
    public:
        explicit ReadConnection(Session& s);
        ReadConnection(const ReadConnection&) = delete;
        ReadConnection& operator=(const ReadConnection&) = delete;
        Connection* operator->() const { return conn_; }
        Connection& operator*() const { return *conn_; }

    private:
        ConnectionLease lease_;
        CarriedRead carried_;
        Connection* conn_;
    };
    // Commits the carried write transaction, unless a statement's write is in progress.
    void commitCarriedWrite();

    // Writing in place. While the session is the server's only one, its client's INSERT,
    // UPDATE and DELETE statements write over the committed rows themselves, in one SQLite
    // transaction that stays open (on the carried write's connection) until the Oracle
    // transaction ends: commit and rollback are the storage's own, and what others would
    // read, and what a crash leaves, are the committed rows. The session records the rows
    // it changes; anyone who needs the storage otherwise (a session logging on, another
    // connection's write, a statement of this session that reads or writes another way)
    // first settles them into row versions, the form every other statement works with.
    // Whether the statement in progress writes in place: true while the transaction
    // does, else when it may begin to (the client's own statement, nothing pending, the
    // session alone). `eligible`: the statement itself allows it.
    bool writeInPlace(bool eligible);
    // The transaction writes in place, in this call.
    bool holdsInPlace() const { return callHold_ && carried_->inPlace(); }
    // While stored code (or a routine of the PL/SQL engine) runs: nothing begins to write
    // in place, and what was written in place is settled first (the code may wait for
    // others, or reach the storage another way).
    class CodeScope {
    public:
        explicit CodeScope(Session& s);
        ~CodeScope() { --s_.codeDepth_; }
        CodeScope(const CodeScope&) = delete;
        CodeScope& operator=(const CodeScope&) = delete;

    private:
        Session& s_;
    };
    // Whether writeInPlace may say yes (cheap; the statement's own conditions come next).
    bool inPlaceCandidate() const;
    // Settles the changes written in place now (a statement that cannot run on them).
    void leaveInPlace();
    // What the transaction wrote in place in a table.
    struct InPlaceTable {
        std::vector<qint64> rows;  // ROWIDs changed, inserted or deleted (repeats allowed)
        QSet<int> columns;         // the columns updates changed
        qint64 lastDeleted = 0;    // the highest ROWID deleted (none is given again before commit)
    };
    InPlaceTable& inPlaceTable(qint64 table) { return inPlace_[table]; }
    // The tables the transaction changed in place.
    bool changedInPlace(const QSet<qint64>& tables) const;
    // Compiled UPDATE and DELETE statements the session keeps for their next run (dml.cpp).
    std::shared_ptr<void>& keptDml() { return keptDml_; }

private:
    friend class Server;

    std::shared_ptr<Server> server_;
    std::shared_ptr<CarriedWrite> carried_;
    // Commits the carried write transaction and gives its connection back (the end of
    // the client's statement).
    void endCarriedWrite();
    // The client's call holds the carried write from its start while the transaction
    // writes in place (no other thread settles it in the middle of the call).
    class CallHold {
    public:
        explicit CallHold(Session& s);
        ~CallHold();
        CallHold(const CallHold&) = delete;
        CallHold& operator=(const CallHold&) = delete;

    private:
        Session& s_;
    };
    bool callHold_ = false;
    std::unordered_map<qint64, InPlaceTable> inPlace_;  // the carried write's holder's
    QHash<qint64, QSet<int>> settledColumns_;  // what a settle made, for pending_ (holder's)
    QSet<qint64> settledDeletes_;
    // Turns the rows written in place into row versions on `c` (inside its transaction),
    // with their locks: the committed images go back into the rows.
    void settleInPlace(Connection& c);
    // Takes what a settle made into pending_ (the session's own thread, holding).
    void takeSettled();
    // Ends an in-place transaction with the Oracle transaction; false when there is none.
    bool finishInPlace(bool commit);
    // The transaction has ended: its locks and named savepoints go.
    void endTransaction();
    // The client's COMMIT (`commit`) or ROLLBACK, a call of its own.
    void endTransactionCall(bool commit);
    ora::ExecResult runStatement(const sql::Statement& st, const QString& text, std::vector<ora::Bind>& binds);
    std::shared_ptr<void> keptDml_;
    int sid_ = 0;
    int userId_ = 0;
    QString userName_;
    QString schema_;
    QString definer_;
    QString dateFormat_ = QStringLiteral("DD-MON-RR");
    bool sysdba_ = false;
    bool loggedOn_ = true;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> callDepth_{0};
    struct PendingTable {
        QSet<int> columns;     // the columns updates changed
        bool deletes = false;  // committed rows were deleted
    };
    QHash<qint64, PendingTable> pending_;
    bool transaction_ = false;
    QHash<qint64, double> currvals_;
    bool outputEnabled_ = false;
    int outputLimit_ = 20000;
    int outputSize_ = 0;
    std::deque<QString> outputLines_;
    QString outputPartial_;
    std::map<QString, std::unique_ptr<ora::BackendSession>> remotes_;
    std::mutex remotesLock_;  // cancel() reaches the remote sessions from another thread
    bool linkSession_ = false;  // opened for another session's database link
    qint64 statement_ = 0;
    std::vector<Savepoint> savepoints_;
    std::map<QString, Savepoint> namedSavepoints_;
    Connection* activeWrite_ = nullptr;
    WriteScope* laterUndo_ = nullptr;  // the statement's scope while its savepoint is not set
    int writeDepth_ = 0;
    int sqlDepth_ = 0;      // statements in progress, the client's included
    int triggerDepth_ = 0;  // triggers in progress
    int codeDepth_ = 0;     // calls of routines in progress (CodeScope)
    struct Mutating {
        qint64 table = 0;
        QString owner;
        QString name;
    };
    std::vector<Mutating> mutating_;
    bool singleRowInsert_ = false;
    bool internalRead_ = false;  // the engine's own query (a key check) is in progress
    // ORA-04092 or ORA-14552 while a statement's write is in progress.
    void checkMayEndTransaction(const char* what) const;
};

}  // namespace sim
