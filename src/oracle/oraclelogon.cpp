/*
 * Logs a session on from a detached thread while the calling thread waits in a local event loop,
 * so the window stays responsive and the wait can be given up. The thread and the caller share an
 * Attempt under its mutex: the thread stores the session or the error and sets done, cancel() sets
 * givenUp, and a 10 ms timer checks both to end the wait. A connection made after its attempt was
 * given up is dropped on that thread.
 */
#include "oracle/oraclelogon.h"

#include "oracle/common/error.h"
#include "oracle/oraclesession.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {
// Attempts given up whose thread is still connecting: raised by cancel(), lowered when such a
// thread ends.
std::atomic<int> abandoned{0};
}  // namespace

struct OracleLogon::Attempt {
    std::mutex m;
    bool done = false;
    bool givenUp = false;
    std::unique_ptr<ora::BackendSession> session;
    std::optional<ora::OracleError> error;
};

OracleLogon::OracleLogon(QObject* parent) : QObject(parent) {}

OracleLogon::~OracleLogon() { cancel(); }

int OracleLogon::abandonedUnderWay() { return abandoned.load(); }

bool OracleLogon::logOn(OracleSession* session)
{
    session->logOff();
    const OracleSession::LogonRequest request = session->logonRequest();
    auto attempt = std::make_shared<Attempt>();
    attempt_ = attempt;
    // The attempt is held by shared_ptr and the request by value, so the thread keeps what it
    // writes to alive after this object is gone.
    std::thread([attempt, request] {
        std::unique_ptr<ora::BackendSession> made;
        std::optional<ora::OracleError> error;
        try {
            made = OracleSession::connect(request);
        } catch (const ora::OracleError& e) {
            error = e;
        } catch (const std::exception& e) {
            error = ora::OracleError(0, QString::fromLocal8Bit(e.what()));
        }
        std::unique_lock<std::mutex> lock(attempt->m);
        // Checked under the lock that cancel() also takes, so a result is either handed over or
        // dropped, never both.
        if (attempt->givenUp) {
            lock.unlock();
            // Nobody takes it: the connection ends here, off the interface thread.
            made.reset();
            --abandoned;
            return;
        }
        attempt->session = std::move(made);
        attempt->error = std::move(error);
        attempt->done = true;
    }).detach();

    running_ = true;
    emit runningChanged(true);
    // The thread is looked at a hundred times a second: it knows nothing of the objects
    // of this thread, which may be gone when it ends.
    QEventLoop wait;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&] {
        std::lock_guard<std::mutex> lock(attempt->m);
        if (attempt->done || attempt->givenUp)
            wait.quit();
    });
    poll.start(10);
    wait.exec();
    poll.stop();
    running_ = false;
    std::unique_lock<std::mutex> lock(attempt->m);
    const bool givenUp = attempt->givenUp;
    std::unique_ptr<ora::BackendSession> made = std::move(attempt->session);
    std::optional<ora::OracleError> error = std::move(attempt->error);
    lock.unlock();
    // Forget the attempt only if no later logOn(), run from inside the event loop, has replaced
    // it.
    if (attempt_ == attempt)
        attempt_.reset();
    emit runningChanged(false);
    // A given-up attempt returns false without throwing, whatever the thread found.
    if (givenUp)
        return false;
    if (error)
        throw *error;
    session->adopt(std::move(made));
    return true;
}

void OracleLogon::cancel()
{
    if (!attempt_)
        return;
    std::lock_guard<std::mutex> lock(attempt_->m);
    // Does nothing on a finished or already given-up attempt, so abandoned rises at most once per
    // attempt and only while its thread still runs.
    if (!attempt_->givenUp && !attempt_->done) {
        attempt_->givenUp = true;
        ++abandoned;
    }
}
