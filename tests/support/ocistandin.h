#pragma once
// The stand-in for Oracle's client library (tests/support/ocistandin): a libclntsh.so
// over the simulated server, through which the OCI back end is tested. A connect string
// given to it names the in-memory database "sim:memory:<connect string>".
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {
struct ServerHooks;
}

namespace testsupport {

// The file of the stand-in library.
QString ociStandinLibrary();

// Makes the OCI back end load the stand-in (sets PLSQLED_OCI_LIBRARY) before its first
// logon in this process.
void useOciStandin();

// The test hooks of the server behind a connect string given to the stand-in, null when
// no session of it is open (or before the stand-in is loaded). The server then stays
// open until releaseOciStandinServer().
sim::ServerHooks* ociStandinHooks(const QString& connectString);
void releaseOciStandinServer(const QString& connectString);

// Stalls the stand-in's OCI call of that name ("OCIServerAttach", "OCIStmtFetch2") while
// `on` is set, as a network that holds it up: the call waits until the stall is lifted
// or (a fetch) a break reaches its session, which ends it with ORA-01013. The calls of
// that name waiting now.
void stallOciStandin(const char* call, bool on);
int ociStandinCallsWaiting(const char* call);

// While a stalled call waits: counts the turns of the event loop, and once the call is
// waiting and the loop has turned a while, does `then` (at the latest after ten
// seconds). A call that holds the event loop up itself is let go after fifteen seconds
// from another thread, so that such a fault fails the test instead of holding it up.
class WhileStalled : public QObject {
public:
    WhileStalled(const char* call, std::function<void()> then);
    ~WhileStalled() override;
    int turns = 0;
    bool stalledSeen = false;  // `then` came while the call waited

private:
    const char* call_;
    std::function<void()> then_;
    QTimer timer_;
    QElapsedTimer waited_;
    bool done_ = false;
    std::mutex m_;
    std::condition_variable over_;
    bool ended_ = false;
    std::thread watchdog_;
};

// Lifts the stall of a call when the scope ends.
struct Unstall {
    const char* call;
    ~Unstall() { stallOciStandin(call, false); }
};

}  // namespace testsupport
