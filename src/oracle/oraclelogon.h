#pragma once
// A logon that leaves the interface responsive: the connection is made on a thread of
// its own while logOn() waits in a local event loop, so that a slow or stalled network
// holds up nothing else and the user can give the wait up (cancel()). A logon given up
// goes on by itself: the connection it makes, if one comes, is closed on its thread and
// never reaches the session, which stays logged off.
#include <QObject>
#include <memory>

class OracleSession;

class OracleLogon : public QObject {
    Q_OBJECT
public:
    explicit OracleLogon(QObject* parent = nullptr);
    ~OracleLogon() override;  // gives up a logon under way

    // Logs the session on with its logon identity as OracleSession::logOn() does (logged
    // off first). True when connected; false when cancel() gave it up; throws
    // ora::OracleError when the logon failed (the session is then not connected).
    bool logOn(OracleSession* session);
    // From the event loop while logOn() waits: logOn() returns false.
    void cancel();
    bool isRunning() const { return running_; }

    // Logons given up whose threads have not ended yet (for the tests).
    static int abandonedUnderWay();

signals:
    void runningChanged(bool running);

private:
    struct Attempt;
    std::shared_ptr<Attempt> attempt_;
    bool running_ = false;
};
