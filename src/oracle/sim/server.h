#pragma once
// One simulated Oracle database: its SQLite storage, catalog, sessions, locks, clock
// and test hooks. Servers are found by connect string in a process-wide registry and
// live while a session (or a test holding a pointer) keeps them.
#include "oracle/common/backend.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace sim {

class DatabaseLock;
class Server;
class Session;

// A SQLite connection of the server's pool, lent to one statement or cursor at a time.
// The SQL functions registered on it read the borrowing session from `session`.
struct Connection {
    explicit Connection(Server& server, const QString& path);
    Server& server;
    SqliteDb db;
    Session* session = nullptr;
    // A break does not interrupt the statement in progress: a write that SQLite
    // interrupts takes the whole open transaction with it.
    bool uninterruptible = false;
    // Prepared statements by SQLite text.
    SqliteStmt& prepared(const QString& sql);
    std::map<QString, SqliteStmt> cache;
    // Resets the cached statements: one left unfinished would keep its read snapshot open,
    // so that the connection would not see later commits.
    void resetStatements();
    // Statements a cursor takes for itself and hands back when it closes, for the next
    // query of the same text.
    SqliteStmt checkOut(const QString& sql);
    void checkIn(const QString& sql, SqliteStmt st);
    std::multimap<QString, SqliteStmt> idle;
};

// Lends a connection and takes it back when it goes out of scope.
class ConnectionLease {
public:
    ConnectionLease() = default;
    ConnectionLease(Server* server, std::unique_ptr<Connection> c) : server_(server), c_(std::move(c)) {}
    ConnectionLease(ConnectionLease&&) noexcept = default;
    ConnectionLease& operator=(ConnectionLease&& o) noexcept;
    ~ConnectionLease();
    Connection* operator->() const { return c_.get(); }
    Connection& operator*() const { return *c_; }
    explicit operator bool() const { return bool(c_); }

private:
    Server* server_ = nullptr;
    std::unique_ptr<Connection> c_;
};

// A session's SQLite write transaction kept open from one statement of a PL/SQL call to
// the next, so that a loop's statements do not each begin and commit one; each statement
// is a savepoint inside it (Session::WriteScope). It holds only what the session's own
// Oracle transaction wrote, which other sessions do not see before an Oracle commit, so
// committing it early changes nothing they see: any other connection that finds the
// database locked commits it first (Server::commitCarriedWrites), as do the session
// itself when it reads on another connection, ends its Oracle transaction, runs DDL or
// ends the call.
class CarriedWrite {
public:
    // Holding it is using its connection: the session's thread holds it (reentrantly)
    // for a statement, and another thread holds it to commit.
    void hold();
    // As hold(), for another thread: false when the wait reaches msecs or this thread
    // is the holder.
    bool holdFor(int msecs);
    void release();
    // Commits the open transaction (the caller holds it). A failure stays for the
    // session (throwFailure) and the transaction is rolled back.
    void commitHeld();
    // The failure of an earlier commit by another thread, thrown once.
    void throwFailure();
    // The transaction ended by the storage's own rollback (a statement inside it was
    // interrupted or failed for the storage): what the session carried is gone, which
    // its next statement and the end of its call report.
    void lost(int code, const std::string& message);
    bool heldByThisThread();
    bool isOpen() const { return open_.load(); }
    void setOpen(bool open)
    {
        open_ = open;
        writes_ = 0;
    }
    // The statements that wrote in the open transaction (the holder counts them).
    void noteWrite() { ++writes_; }
    int writes() const { return writes_; }
    ConnectionLease lease;

    // Writes in place: the open transaction holds the session's changes written over the
    // committed rows themselves (Session::writeInPlace), which no other connection may
    // see. It stays open from one call to the next until the Oracle transaction ends.
    // Committing it for anyone else (commitHeld) first turns those changes into row
    // versions with `settle`, so that other connections still see the committed rows.
    bool inPlace() const { return inPlace_.load(); }
    void setInPlace(bool on) { inPlace_ = on; }
    std::function<void(Connection&)> settle;
    // Ends the open in-place transaction as the Oracle transaction ends (the caller holds
    // it): committed, or rolled back with all it wrote.
    void finishHeld(bool commit);

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::thread::id holder_;
    int depth_ = 0;
    std::atomic<bool> open_{false};
    std::atomic<bool> inPlace_{false};
    int writes_ = 0;
    std::optional<std::pair<int, std::string>> failure_;
};

// Row and table locks of Oracle transactions, held in memory until commit or rollback.
class LockManager {
public:
    enum class TableMode { RowShare = 2, RowExclusive = 3, Share = 4, ShareRowExclusive = 5, Exclusive = 6 };

    // Takes the row locks for session (all or none); returns the session holding one of
    // them when that is another session.
    std::optional<int> tryLockRows(int session, qint64 table, const std::vector<qint64>& rows);
    std::optional<int> tryLockTable(int session, qint64 table, TableMode mode);
    // The session holds the table in exclusive mode (its rows need no locks of their own).
    bool holdsExclusive(int session, qint64 table) const;
    // Another session holds a lock on the table (DDL must not run then).
    std::optional<int> otherHolder(int session, qint64 table) const;
    bool holdsAny(int session) const;
    // Undoes the locks taken since mark (statement-level rollback).
    struct Mark {
        size_t rows = 0;
        size_t tables = 0;
    };
    Mark mark(int session) const;
    void releaseSince(int session, const Mark& m);
    void releaseAll(int session);
    // Waits until `blocker` releases its locks, the cancel flag is raised (ORA-01013),
    // waiting would close a cycle (ORA-00060) or, with a limit, that many seconds have
    // passed (ORA-02049).
    void waitFor(int session, int blocker, const std::atomic<bool>& cancel, int limitSeconds = 0);

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::unordered_map<qint64, std::unordered_map<qint64, int>> rows_;  // table -> rowid -> session
    void releaseRow(const std::pair<qint64, qint64>& row);
    bool exclusiveHolder(int session, qint64 table) const;
    std::map<qint64, std::map<int, int>> tables_;             // table -> session -> strongest mode
    std::map<int, std::vector<std::pair<qint64, qint64>>> rowOrder_;    // session -> rows in order
    std::map<int, std::vector<std::pair<qint64, int>>> tableOrder_;     // session -> (table, old mode)
    std::map<int, int> waitsFor_;
};

// What tests may do to a server.
struct ServerHooks {
    struct Fault {
        QRegularExpression pattern;
        int remaining = 1;
        int code = 0;
        QString text;  // the message after "ORA-nnnnn: "; empty = the catalogue's text
    };
    struct LogEntry {
        int session = 0;
        QString user;
        QString sql;
        std::vector<ora::Bind> binds;
    };
    std::mutex m;
    std::vector<Fault> faults;
    // Statements matching this run until their session is cancelled.
    std::optional<QRegularExpression> blockUntilCancelled;
    // The statements of the sessions, while a test has logging on (it grows with every
    // statement).
    std::vector<LogEntry> log;
    bool logging = false;
    // Tables with a damaged block, by table id (damage.h).
    struct Damage {
        qint64 firstRow = 0;  // physical rows of the block
        qint64 lastRow = 0;
        int file = 0;         // where the block is, for the error text
        int block = 0;
        bool skipped = false;  // full scans pass over the block
    };
    std::map<qint64, Damage> damaged;
};

class Server : public std::enable_shared_from_this<Server> {
public:
    // The server a connect string names ("sim:memory", "sim:memory:NAME", "sim:PATH"),
    // opened or created (and seeded) when no session holds it yet.
    static std::shared_ptr<Server> open(const QString& connectString);
    // The server of a connect string when it is open, else null.
    static std::shared_ptr<Server> find(const QString& connectString);

    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const QString& name() const { return name_; }

    // Logs on; throws ORA-01017, ORA-28000, ORA-01045.
    std::unique_ptr<Session> logon(const QString& user, const QString& password, ora::ConnectMode mode);
    // A session of the server's own work for a user (a background job): no password.
    std::unique_ptr<Session> logonWithoutPassword(const QString& user);

    std::shared_ptr<const Catalog> catalog() const;
    // Reloads the catalog after its tables changed (on the connection that changed them,
    // after its commit).
    void reloadCatalog(SqliteDb& db);
    // Serialises changes of the catalog.
    std::recursive_mutex& ddlMutex() { return ddl_; }

    // A connection for a statement or cursor. The session's own carried write
    // transaction is committed first (outside its statements' writes), so that the other
    // connection sees what the session wrote.
    ConnectionLease borrow(Session* session);
    void giveBack(std::unique_ptr<Connection> c);
    // Commits the sessions' carried write transactions (those this thread does not hold):
    // a connection found the database locked.
    void commitCarriedWrites();
    void enlistCarriedWrite(const std::shared_ptr<CarriedWrite>& w);
    void delistCarriedWrite(const CarriedWrite* w);
    // A session writes in place only while it is the only one (Session::writeInPlace):
    // true when session `sid` is alone, its carried write then being the server's lone
    // one until releaseLone. A session that logs on meanwhile settles that transaction's
    // changes (waiting for the call in progress to end) before it starts.
    bool claimLone(int sid, const std::shared_ptr<CarriedWrite>& w);
    void releaseLone(const CarriedWrite* w);

    LockManager& locks() { return locks_; }
    ServerHooks& hooks() { return hooks_; }

    // SYSDATE.
    ora::DateTime now() const;
    void setClock(std::optional<ora::DateTime> fixed);

    // Sequences: the next value (throws ORA-08004 past MAXVALUE without CYCLE).
    double nextValue(const SequenceMeta& seq);
    // Writes the sequences' high-water marks on a connection inside its transaction.
    void flushSequences(SqliteDb& db);
    void forgetSequence(qint64 id);

    // Sessions of the server (V$SESSION).
    struct SessionInfo {
        int sid = 0;
        int serial = 0;
        int userId = 0;
        QString user;
        QString osUser;
        QString machine;
        QString terminal;
        QString program;
        ora::DateTime logonTime;
        bool active = false;
        ora::DateTime lastCall;
        qint64 calls = 0;  // calls of the client so far (V$SESS_IO)
        bool background = false;  // a process of the instance (V$SESSION only)
    };
    std::vector<SessionInfo> sessions() const;
    // The client that logs on: the operating-system user, machine, terminal and program
    // of this process, which every session of the server reports (V$SESSION,
    // SYS_CONTEXT('USERENV', ...)).
    struct ClientProcess {
        QString osUser, machine, terminal, program;
    };
    static const ClientProcess& clientProcess();
    void sessionState(int sid, bool active);

    // Instance parameters (V$PARAMETER); names lower case.
    QString parameter(const QString& name) const;
    void setParameter(const QString& name, const QString& value);
    std::vector<std::pair<QString, QString>> parameters() const;
    bool restrictedSession() const { return restricted_; }
    void setRestrictedSession(bool on) { restricted_ = on; }

    // The file of the SQLite database.
    const QString& path() const { return path_; }
    // A sim:memory database: its file goes with the server.
    bool temporary() const { return temporary_; }

    // ALTER SYSTEM KILL SESSION: the session's next call fails with ORA-00028.
    void killSession(int sid);
    bool isKilled(int sid) const;

    // Triggers: installed by the PL/SQL engine. Arguments as fireRowTriggers; without
    // rows (both null) the statement triggers fire.
    using TriggerRunner = std::function<void(Session&, const RelationMeta&, int event, bool before,
                                             const std::vector<ora::Value>* oldRow, std::vector<ora::Value>* newRow,
                                             const std::vector<int>* updatedColumns)>;
    void setTriggerRunner(TriggerRunner r)
    {
        triggerRunner_ = std::move(r);
        ++triggerHooks_;
    }
    const TriggerRunner& triggerRunner() const { return triggerRunner_; }
    // Whether a table has enabled row triggers (a statement without any skips the runner
    // for each row).
    // With `anyLevel`: whether it has enabled triggers of any kind.
    using TriggerProbe = std::function<bool(Session&, const RelationMeta&, bool anyLevel)>;
    void setTriggerProbe(TriggerProbe p)
    {
        triggerProbe_ = std::move(p);
        ++triggerHooks_;
    }
    const TriggerProbe& triggerProbe() const { return triggerProbe_; }
    // Counts the installations of the runner and the probe: what was found out about a
    // table's triggers (none, before the engine could fire any) holds while it stays.
    quint64 triggerHooks() const { return triggerHooks_.load(); }

    // Work done when the server closes, before its storage goes (the PL/SQL side stops
    // its job queue there).
    void atClose(std::function<void()> f);

    // Holders of the server that let go by themselves when nobody else holds it (the
    // sessions of background jobs, which the job queue then cancels): such a server is
    // closing, and open() does not hand it out again.
    void holdInBackground(int delta) { backgroundHolders_ += delta; }

    // The name (in the temporary folder) of the seeded database the processes of one
    // program share: it depends only on the program that seeds it, so it is named after
    // the program file's path, size and time.
    static QString sharedTemplateName(const QString& programPath);

private:
    friend class Session;
    Server(const QString& name, const QString& path, bool temporary);
    std::unique_ptr<Session> startSession(const Catalog& catalog, const UserMeta* user, ora::ConnectMode mode);
    void bootstrap();
    // The process's seeded database that new databases copy (made at first use).
    static QString templateFile();
    void unregisterSession(int sid);

    QString name_;
    QString path_;
    bool temporary_ = false;
    mutable std::shared_mutex catalogLock_;
    std::shared_ptr<const Catalog> catalog_;
    std::atomic<qint64> catalogVersion_{0};
    std::recursive_mutex ddl_;
    std::mutex poolLock_;
    std::vector<std::unique_ptr<Connection>> pool_;
    std::mutex carriedLock_;
    std::vector<std::shared_ptr<CarriedWrite>> carried_;
    std::shared_ptr<CarriedWrite> lone_;  // under sessionsLock_
    LockManager locks_;
    ServerHooks hooks_;
    mutable std::mutex clockLock_;
    std::optional<ora::DateTime> fixedClock_;
    mutable std::time_t clockSecond_ = -1;  // the second clockTime_ is the local time of
    mutable ora::DateTime clockTime_;
    std::mutex seqLock_;
    struct SeqState {
        double next = 0;     // next value to hand out
        double limit = 0;    // persisted high-water mark
        bool started = false;
        bool dirty = false;
    };
    std::map<qint64, SeqState> seqs_;
    mutable std::mutex sessionsLock_;
    std::map<int, SessionInfo> sessions_;
    int nextSid_ = 10;
    mutable std::mutex paramLock_;
    std::map<QString, QString> params_;
    std::atomic<bool> restricted_{false};
    std::set<int> killed_;
    TriggerRunner triggerRunner_;
    TriggerProbe triggerProbe_;
    std::atomic<quint64> triggerHooks_{0};
    std::mutex closeLock_;
    std::vector<std::function<void()>> closeHooks_;
    std::atomic<long> backgroundHolders_{0};
    std::unique_ptr<DatabaseLock> lock_;
};

}  // namespace sim
