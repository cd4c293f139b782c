#pragma once
// Running a statement, or opening a dataset, on a worker thread while the interface
// stays responsive; the outcome comes back on the runner's (interface) thread.
//
// A runner belongs to one receiving object (a window) and is destroyed with it. Each
// start makes a new generation: only the outcome of the newest run is delivered; those
// of runs it superseded are dropped (with what they hold, such as an open cursor). The
// worker touches neither the statement object nor anything the interface watches: it
// runs a copy of the statement's text and variables on the session, and the statement
// takes the result on the interface thread, where its signals are emitted. Destroying
// the runner (with its receiver) breaks the runs under way and waits for them; their
// outcomes are dropped. Worker threads are kept after a run and reused by the next one,
// so that many short runs do not each pay for a new thread; runs that overlap each get a
// thread of their own.
#include "oracle/common/error.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OracleDataSet;
class OracleQuery;
class OracleSession;

// What a run came to.
struct RunOutcome {
    quint64 generation = 0;
    bool ok = false;
    int errorCode = 0;
    QString errorMessage;  // the server's full text ("ORA-nnnnn: ..."), when not ok
    int errorLine = 0;     // where the server placed the error (0 when it did not say)
    int errorPosition = 0;
    qint64 rowsProcessed = 0;
    std::optional<ora::OracleError> warning;  // success with information
};

class OracleRunner : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const RunOutcome&)>;

    // The runner becomes a child of receiver.
    explicit OracleRunner(QObject* receiver);
    ~OracleRunner() override;

    // Each returns the run's generation. Throws on the calling thread when the run
    // cannot start (no session; a query-by-example criterion that does not convert). A
    // failure on the worker (an ora::OracleError, or another std::exception with its
    // text) becomes the outcome's error.
    quint64 execute(OracleQuery* query, Completion done);
    quint64 open(OracleDataSet* dataSet, Completion done);
    // Runs an open dataset's query again as OracleDataSet::refresh() does, back at the
    // same record number (throws while a record is being edited or cached updates are
    // pending).
    quint64 refresh(OracleDataSet* dataSet, Completion done);
    // A dataset's post() or deleteRecord() whose statements (the INSERT, UPDATE or DELETE,
    // the re-read of the row, the commit when the dataset commits on post) run on the
    // worker; the before-post and before-delete handlers run here first. The outcome is
    // taken on this thread before done hears of it: done, the record holds its new values
    // and the dataset browses (a delete: the record is gone); failed, the record stays
    // being edited and the outcome holds the server's message. Until then the dataset
    // stays on the record (OracleDataSet::writing()); a write whose outcome is dropped
    // (a newer run, the receiver gone) leaves the record being edited. A post in
    // query-by-example state is executeQbe(). The usual use, on the interface thread:
    //   runner->post(dataSet, [](const RunOutcome& o) {
    //       if (!o.ok)
    //           platform::showMessage(o.errorMessage);   // still being edited
    //   });
    // A break of the session (OracleSession::breakExecution, the window's Stop) ends a
    // write that waits for a row another session holds with ORA-01013.
    quint64 post(OracleDataSet* dataSet, Completion done);
    quint64 deleteRecord(OracleDataSet* dataSet, Completion done);
    // A dataset's pending cached updates sent on the worker in the order they were made,
    // followed by `commits` commits of its session (OracleSession::applyUpdates with commit);
    // the dataset takes what was written before done hears of it, and keeps its cache
    // when nothing was committed.
    quint64 applyUpdates(OracleDataSet* dataSet, int commits, Completion done);
    // OracleDataSet::executeQbe(): the query with the criteria opened on the worker.
    quint64 executeQbe(OracleDataSet* dataSet, Completion done);
    // Runs work on a worker thread against session (work must use only the session and
    // data it owns).
    quint64 run(OracleSession* session, std::function<void()> work, Completion done);
    // The same for work beside the window's runs (a grid reading further rows): it makes
    // no new generation, and newer runs do not drop its outcome, which comes unless the
    // session has gone.
    void runBeside(OracleSession* session, std::function<void()> work, Completion done);

    bool isRunning() const { return !jobs_.empty(); }
    quint64 generation() const { return generation_; }
    // Drops the outcomes of the runs started so far.
    void supersede() { ++generation_; }
    // Waits until every run has ended and delivers the newest run's outcome now.
    void wait();
    // The same when every run ends within msecs (the outcome is then delivered now, not
    // through the event loop); otherwise returns false and the runs go on as before. A
    // run is watched for a fraction of a millisecond before the caller sleeps, so that a
    // short one costs no wake-up of the caller.
    bool waitFor(int msecs);
    // Breaks the runs under way, waits for them and drops their outcomes (for a window
    // that closes while it runs).
    void breakAndWait();

private:
    struct Job;
    class Worker;
    enum class Opening { Open, Refresh, ExecuteQbe };
    quint64 openDataSet(OracleDataSet* dataSet, Opening opening, Completion done);
    quint64 write(OracleDataSet* dataSet, bool remove, Completion done);
    // A run of a dataset's write: take() runs on this thread with the dataset (a throw is
    // the outcome's error); a dropped outcome gives the write up (OracleDataSet::abandonWrite).
    quint64 startWrite(OracleDataSet* dataSet, OracleSession* session, quint64 ticket, std::function<void()> work,
                       std::function<void(OracleDataSet&, RunOutcome&)> take, Completion done);
    quint64 start(std::shared_ptr<Job> job);
    void deliver(const std::shared_ptr<Job>& job);

    quint64 generation_ = 0;
    std::vector<std::shared_ptr<Job>> jobs_;
    std::vector<std::unique_ptr<Worker>> idle_;  // threads waiting for the next run
};
