#pragma once
// A connection to an Oracle database: logon identity, logon and logoff, transactions,
// break of a running call, server output and the session's date format.
//
// Threads: every call to the server is serialised per session by a mutex, so a worker
// thread may run a statement on a session while the interface thread waits for it or
// uses other sessions. breakExecution() does not wait for that mutex. logOn() and
// logOff() belong to the thread the session lives in; the signals are always delivered
// on that thread.
#include "oracle/common/backend.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OracleDataSet;

class OracleSession : public QObject {
    Q_OBJECT
public:
    explicit OracleSession(QObject* parent = nullptr);
    ~OracleSession() override;  // logs off

    // Logon identity, set before logOn().
    void setLogonUsername(const QString& user) { logonUsername_ = user; }
    QString logonUsername() const { return logonUsername_; }
    void setLogonPassword(const QString& password) { logonPassword_ = password; }
    QString logonPassword() const { return logonPassword_; }
    // A connect string or net service name (see oracle/backends.h).
    void setLogonDatabase(const QString& database) { logonDatabase_ = database; }
    QString logonDatabase() const { return logonDatabase_; }
    void setConnectMode(ora::ConnectMode mode) { connectMode_ = mode; }
    ora::ConnectMode connectMode() const { return connectMode_; }

    // Windows switch their sessions to thread-safe use; calls are serialised always.
    void setThreadSafe(bool on) { threadSafe_ = on; }
    bool threadSafe() const { return threadSafe_; }

    // Serves every logon of this session from `backend` instead of the one the connect
    // string chooses (a test's own back end). Not owned.
    void setBackend(ora::Backend* backend) { backendOverride_ = backend; }

    // Logs on with the logon identity, first logging off when connected. Throws
    // ora::OracleError (ORA-01017, ORA-12154, ...); the session is then not connected.
    void logOn();
    // logOn() in halves, for a logon made on another thread (OracleLogon): the identity
    // and the back end to connect with, taken on the session's thread (throws ORA-12154
    // when no back end serves the database); the connection made with them on any
    // thread, touching nothing of the session; and the connection taken over on the
    // session's thread (logging off first when connected).
    struct LogonRequest {
        ora::LogonInfo info;
        ora::Backend* backend = nullptr;
    };
    LogonRequest logonRequest() const;
    static std::unique_ptr<ora::BackendSession> connect(const LogonRequest& request);
    void adopt(std::unique_ptr<ora::BackendSession> session);
    // Closes the datasets bound to the session and ends the session (uncommitted work
    // is rolled back by the server). Does nothing when not connected.
    void logOff();
    bool isConnected() const;
    // The logon user as the server knows it (upper case; SYS for SYSDBA); empty when
    // not connected.
    QString user() const;

    void commit();
    void rollback();
    // True after uncommitted DML or while the session holds locks. While another
    // thread's call runs, the state known after the last call.
    bool inTransaction() const;

    // Interrupts the call running on this session from any thread; that call fails with
    // "ORA-01013: user requested cancel of current operation" and the session stays
    // usable. Does nothing when no call runs.
    void breakExecution();

    // Server output (DBMS_OUTPUT).
    void enableDbmsOutput(int bufferSize);
    void disableDbmsOutput();
    // The next line of the buffer, or nothing when none is left.
    std::optional<QString> dbmsOutputLine();
    // Every line left in the buffer.
    QStringList dbmsOutputLines();

    // The session's NLS_DATE_FORMAT as the server reported it after the last call.
    QString dateFormat() const;

    // Sends the cached updates of the datasets in turn and, when `commit` is set, commits
    // the session; only when all of that succeeded are the datasets' caches cleared.
    // Throws on the first failure, leaving every cache in place.
    void applyUpdates(const std::vector<OracleDataSet*>& dataSets, bool commit);

    // A function the interface installs to show a busy cursor: called with true before
    // and false after each call to the server made on the interface thread (nested calls
    // once).
    static void setBusyCursorHook(std::function<void(bool busy)> hook);

    // Runs fn(BackendSession&) under the session lock; throws ORA-01012 when the session
    // is not connected. The access layer's classes reach the server only through this.
    template <class F>
    auto call(F&& fn) -> decltype(fn(std::declval<ora::BackendSession&>()));

    // Closes and frees a cursor of this session under the session lock; errors are
    // ignored (the cursor is gone either way). While another thread's call runs the
    // caller does not wait for it: the cursor is closed when the next call ends.
    void releaseCursor(std::shared_ptr<ora::BackendCursor> cursor);

    // Runs on worker threads that use this session: the session is not destroyed while
    // one is under way (its destructor breaks the running call and waits).
    void beginRun();
    void endRun();

    // Datasets bound to the session (closed by logOff()).
    void attach(OracleDataSet* dataSet);
    void detach(OracleDataSet* dataSet);

signals:
    void loggedOn();
    void loggedOff();
    void transactionStateChanged(bool inTransaction);

private:
    class BusyScope {
    public:
        BusyScope();
        ~BusyScope();

    private:
        bool active_;
    };

    ora::BackendSession& requireBackend();
    void afterCall();  // with the lock held
    void closeReleased();  // the cursors released during another call, with the lock held
    void announce(std::function<void()> emitter);

    QString logonUsername_, logonPassword_, logonDatabase_;
    ora::ConnectMode connectMode_ = ora::ConnectMode::Normal;
    bool threadSafe_ = false;
    ora::Backend* backendOverride_ = nullptr;

    mutable QRecursiveMutex callMutex_;  // serialises calls to the server
    mutable QMutex backendMutex_;        // guards the pointer below for breakExecution()
    std::shared_ptr<ora::BackendSession> backend_;

    std::atomic<bool> inTransaction_{false};
    QMutex releasedMutex_;
    std::vector<std::shared_ptr<ora::BackendCursor>> released_;  // to be closed (releaseCursor)
    mutable QMutex cacheMutex_;
    QString user_;
    QString dateFormat_;

    QMutex runsMutex_;
    QWaitCondition runsDone_;
    int runs_ = 0;

    QMutex dataSetsMutex_;
    std::vector<OracleDataSet*> dataSets_;
};

template <class F>
auto OracleSession::call(F&& fn) -> decltype(fn(std::declval<ora::BackendSession&>()))
{
    BusyScope busy;
    QMutexLocker lock(&callMutex_);
    ora::BackendSession& session = requireBackend();
    struct After {
        OracleSession* self;
        ~After() { self->afterCall(); }
    } after{this};
    return fn(session);
}
