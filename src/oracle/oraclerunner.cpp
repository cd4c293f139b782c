#include "oracle/oraclerunner.h"

#include "oracle/common/errors.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

namespace {
// How long a waiter watches a task before it sleeps.
constexpr std::chrono::microseconds kSpin{200};
// How long an idle worker watches for its next task before it sleeps: a script's next
// statement comes as soon as the window has written down the last one's outcome.
constexpr std::chrono::microseconds kNextTaskSpin{1000};

// Whether fewer threads are ready to run than there are processors (the count the
// system keeps in /proc/loadavg: "0.20 0.18 0.12 2/80 11206").
bool processorsToSpare()
{
    static const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = 0;
    const char* slash = std::strchr(buf, '/');
    if (!slash)
        return false;
    const char* p = slash;
    while (p > buf && p[-1] >= '0' && p[-1] <= '9')
        --p;
    return unsigned(std::atoi(p)) < processors;
}

void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}
}  // namespace

// A thread that runs one task after another, waiting in between.
class OracleRunner::Worker {
public:
    Worker() : thread_(QThread::create([this] { loop(); })) { thread_->start(); }
    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_->wait();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs task, then (once the worker counts as idle again) then: whoever waits for the
    // task need not wait for then as well.
    void post(std::function<void()> task, std::function<void()> then)
    {
        {
            const std::lock_guard lock(mutex_);
            task_ = std::move(task);
            then_ = std::move(then);
            busy_ = true;
            running_.store(true, std::memory_order_release);
            posted_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
    }
    // Returns when the task posted last has ended.
    void waitIdle()
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !busy_; });
    }
    // The same, giving up after timeout: whether the task has ended. A short task is
    // watched for a while before the waiter sleeps: waking a sleeping thread costs more
    // than such a task.
    bool waitIdleFor(std::chrono::milliseconds timeout)
    {
        const auto spinUntil = std::chrono::steady_clock::now() + std::min<std::chrono::microseconds>(timeout, kSpin);
        do {
            if (!running_.load(std::memory_order_acquire))
                break;
            spinPause();
        } while (std::chrono::steady_clock::now() < spinUntil);
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, timeout, [this] { return !busy_; });
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            std::function<void()> then;
            // Only with a processor to spare: on a busy machine the watch would take the
            // time of the thread that is to post the task.
            if (processorsToSpare()) {
                const auto spinUntil = std::chrono::steady_clock::now() + kNextTaskSpin;
                while (!posted_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil)
                    spinPause();
            }
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || task_; });
                if (!task_)
                    return;
                task = std::move(task_);
                then = std::move(then_);
                task_ = nullptr;
                then_ = nullptr;
                posted_.store(false, std::memory_order_relaxed);
            }
            task();
            task = nullptr;
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
                running_.store(false, std::memory_order_release);
            }
            wake_.notify_all();
            then();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> task_;
    std::function<void()> then_;
    bool busy_ = false;
    std::atomic<bool> running_{false};  // busy_, read without the lock
    std::atomic<bool> posted_{false};   // a task waits to be taken, read without the lock
    bool stop_ = false;
    std::unique_ptr<QThread> thread_;
};

namespace {
// Idle threads a runner keeps for its next runs; more are ended.
constexpr size_t kIdleWorkers = 2;
}  // namespace

struct OracleRunner::Job {
    quint64 generation = 0;
    OracleSession* session = nullptr;       // for the worker (kept alive by beginRun)
    QPointer<OracleSession> sessionGuard;   // for the interface thread
    std::unique_ptr<Worker> worker;
    std::function<void()> work;             // worker thread
    std::optional<ora::OracleError> failure;  // what work threw: the outcome's error
    std::function<void(RunOutcome&)> finish;  // interface thread: the statement takes the result
    std::function<void(OracleSession&)> discard;  // interface thread: frees a dropped result
    Completion done;
    bool delivered = false;
    bool beside = false;  // neither supersedes nor is superseded
};

namespace {

void setError(RunOutcome& outcome, const ora::OracleError& e)
{
    outcome.ok = false;
    outcome.errorCode = e.code();
    outcome.errorMessage = e.message();
    outcome.errorLine = e.line();
    outcome.errorPosition = e.position();
}

}  // namespace

OracleRunner::OracleRunner(QObject* receiver) : QObject(receiver) {}

OracleRunner::~OracleRunner()
{
    breakAndWait();
    idle_.clear();
}

quint64 OracleRunner::start(std::shared_ptr<Job> job)
{
    if (!job->session)
        ora::raiseError(1012);
    job->generation = job->beside ? generation_ : ++generation_;
    job->sessionGuard = job->session;
    job->session->beginRun();
    std::weak_ptr<Job> weak = job;
    if (idle_.empty()) {
        job->worker = std::make_unique<Worker>();
    } else {
        job->worker = std::move(idle_.back());
        idle_.pop_back();
    }
    jobs_.push_back(job);
    // The worker is idle again before the outcome is posted, so that the delivery does
    // not wait for it. Every worker ends before the runner does (see the destructor).
    job->worker->post(
        [job = job.get()] {
            // Whatever work throws ends the run with an error, so that the receiver hears of it.
            try {
                job->work();
            } catch (const ora::OracleError& e) {
                job->failure = e;
            } catch (const std::exception& e) {
                job->failure = ora::OracleError(0, QString::fromLocal8Bit(e.what()));
            }
            job->session->endRun();
        },
        [this, weak] {
            QMetaObject::invokeMethod(
                this,
                [this, weak] {
                    if (std::shared_ptr<Job> j = weak.lock())
                        deliver(j);
                },
                Qt::QueuedConnection);
        });
    return job->generation;
}

void OracleRunner::deliver(const std::shared_ptr<Job>& job)
{
    if (job->delivered)
        return;
    job->delivered = true;
    job->worker->waitIdle();
    if (idle_.size() < kIdleWorkers)
        idle_.push_back(std::move(job->worker));
    else
        job->worker.reset();
    std::erase(jobs_, job);
    if ((!job->beside && job->generation != generation_) || !job->sessionGuard) {
        if (job->sessionGuard && job->discard)
            job->discard(*job->sessionGuard);
        return;
    }
    RunOutcome outcome;
    outcome.generation = job->generation;
    outcome.ok = true;
    if (job->failure)
        setError(outcome, *job->failure);
    else if (job->finish)
        job->finish(outcome);
    if (job->done)
        job->done(outcome);
}

void OracleRunner::wait()
{
    const std::vector<std::shared_ptr<Job>> jobs = jobs_;
    for (const std::shared_ptr<Job>& job : jobs)
        deliver(job);
}

bool OracleRunner::waitFor(int msecs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    const std::vector<std::shared_ptr<Job>> jobs = jobs_;
    for (const std::shared_ptr<Job>& job : jobs) {
        if (job->delivered)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!job->worker->waitIdleFor(std::max(left, std::chrono::milliseconds(0))))
            return false;
    }
    wait();
    return true;
}

void OracleRunner::breakAndWait()
{
    supersede();
    // A break reaches only a call that is under way: a run whose statement starts just
    // after it would go on to its end, and the window with it. So the break goes again
    // until every run has ended (a break between calls is ignored by the session).
    constexpr int kBreakAgainMs = 100;
    do {
        for (const std::shared_ptr<Job>& job : jobs_)
            if (job->sessionGuard && !job->delivered)
                job->sessionGuard->breakExecution();
    } while (!waitFor(kBreakAgainMs));
}

quint64 OracleRunner::execute(OracleQuery* query, Completion done)
{
    auto job = std::make_shared<Job>();
    auto prepared = std::make_shared<OracleStatement::Prepared>(query->prepare());
    auto result = std::make_shared<OracleStatement::Outcome>();
    job->session = prepared->session;
    job->work = [prepared, result] { *result = OracleStatement::run(std::move(*prepared)); };
    job->finish = [q = QPointer<OracleQuery>(query), result](RunOutcome& outcome) {
        if (!q) {
            setError(outcome, ora::OracleError(0, QStringLiteral("The statement no longer exists")));
            return;
        }
        try {
            q->finishExecute(*result);
            outcome.rowsProcessed = q->rowsProcessed();
            outcome.warning = q->warning();
        } catch (const ora::OracleError& e) {
            setError(outcome, e);
        }
    };
    job->discard = [result](OracleSession& session) { session.releaseCursor(std::move(result->result.cursor)); };
    job->done = std::move(done);
    return start(job);
}

quint64 OracleRunner::open(OracleDataSet* dataSet, Completion done)
{
    return openDataSet(dataSet, Opening::Open, std::move(done));
}

quint64 OracleRunner::refresh(OracleDataSet* dataSet, Completion done)
{
    return openDataSet(dataSet, Opening::Refresh, std::move(done));
}

quint64 OracleRunner::executeQbe(OracleDataSet* dataSet, Completion done)
{
    return openDataSet(dataSet, Opening::ExecuteQbe, std::move(done));
}

quint64 OracleRunner::openDataSet(OracleDataSet* dataSet, Opening opening, Completion done)
{
    auto job = std::make_shared<Job>();
    auto request = std::make_shared<OracleDataSet::OpenRequest>(
        opening == Opening::Refresh      ? dataSet->prepareRefresh()
        : opening == Opening::ExecuteQbe ? dataSet->prepareExecuteQbe()
                                         : dataSet->prepareOpen());
    auto result = std::make_shared<OracleDataSet::OpenResult>();
    job->session = request->prepared.session;
    job->work = [request, result] { *result = OracleDataSet::runOpen(std::move(*request)); };
    job->finish = [ds = QPointer<OracleDataSet>(dataSet), result](RunOutcome& outcome) {
        if (!ds) {
            setError(outcome, ora::OracleError(0, QStringLiteral("The dataset no longer exists")));
            return;
        }
        outcome.rowsProcessed = result->outcome.result.rowsProcessed;
        try {
            ds->finishOpen(*result);
            outcome.warning = ds->warning();
        } catch (const ora::OracleError& e) {
            setError(outcome, e);
        }
    };
    job->discard = [result](OracleSession& session) { session.releaseCursor(std::move(result->cursor)); };
    job->done = std::move(done);
    return start(job);
}

quint64 OracleRunner::post(OracleDataSet* dataSet, Completion done)
{
    if (dataSet->state() == OracleDataSet::State::Query)
        return executeQbe(dataSet, std::move(done));
    return write(dataSet, false, std::move(done));
}

quint64 OracleRunner::deleteRecord(OracleDataSet* dataSet, Completion done)
{
    return write(dataSet, true, std::move(done));
}

quint64 OracleRunner::write(OracleDataSet* dataSet, bool remove, Completion done)
{
    using Kind = OracleDataSet::WriteKind;
    auto request = std::make_shared<const OracleDataSet::WriteRequest>(
        dataSet->prepareWrite(remove ? Kind::Delete : Kind::Post));
    auto result = std::make_shared<OracleDataSet::WriteResult>();
    // A write that sends nothing still comes back through the worker, so that done
    // always hears of it later, as of any run.
    return startWrite(
        dataSet, request->session, request->proceed ? request->ticket : 0,
        [request, result] { *result = OracleDataSet::runWrite(*request); },
        [request, result](OracleDataSet& ds, RunOutcome& outcome) {
            outcome.rowsProcessed = result->rowsProcessed;
            ds.finishWrite(*request, *result);
        },
        std::move(done));
}

quint64 OracleRunner::applyUpdates(OracleDataSet* dataSet, int commits, Completion done)
{
    auto request = std::make_shared<const OracleDataSet::ApplyRequest>(dataSet->prepareApply(commits));
    auto result = std::make_shared<OracleDataSet::ApplyResult>();
    return startWrite(
        dataSet, request->session, request->ticket,
        [request, result] { *result = OracleDataSet::runApply(*request); },
        [request, result](OracleDataSet& ds, RunOutcome&) { ds.finishApply(*request, *result); }, std::move(done));
}

quint64 OracleRunner::startWrite(OracleDataSet* dataSet, OracleSession* session, quint64 ticket,
                                 std::function<void()> work,
                                 std::function<void(OracleDataSet&, RunOutcome&)> take, Completion done)
{
    const QPointer<OracleDataSet> ds(dataSet);
    auto job = std::make_shared<Job>();
    job->session = session;
    job->work = std::move(work);
    job->finish = [ds, take = std::move(take)](RunOutcome& outcome) {
        if (!ds) {
            setError(outcome, ora::OracleError(0, QStringLiteral("The dataset no longer exists")));
            return;
        }
        try {
            take(*ds, outcome);
        } catch (const ora::OracleError& e) {
            setError(outcome, e);
        }
    };
    job->discard = [ds, ticket](OracleSession&) {
        if (ds)
            ds->abandonWrite(ticket);
    };
    job->done = std::move(done);
    try {
        return start(job);
    } catch (...) {
        dataSet->abandonWrite(ticket);
        throw;
    }
}

quint64 OracleRunner::run(OracleSession* session, std::function<void()> work, Completion done)
{
    auto job = std::make_shared<Job>();
    job->session = session;
    job->work = std::move(work);
    job->done = std::move(done);
    return start(job);
}

void OracleRunner::runBeside(OracleSession* session, std::function<void()> work, Completion done)
{
    auto job = std::make_shared<Job>();
    job->session = session;
    job->work = std::move(work);
    job->done = std::move(done);
    job->beside = true;
    start(job);
}
