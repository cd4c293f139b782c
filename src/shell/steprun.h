#pragma once
// Step-wise work of a window: a loop of steps, each run on the window's runner (a worker
// thread) and each reported back to the window on the interface thread before the next
// one starts, so that the window shows progress, its Stop is pressed between steps and
// nothing waits for the database on the interface thread.
//
//   auto* run = new shell::StepRun(this);   // once, in the constructor
//   run->start([this]() -> std::optional<shell::StepRun::Step> {
//       if (tables_.isEmpty())
//           return std::nullopt;            // no step left: the run ends
//       quCount->setSql(...);
//       return shell::StepRun::open(quCount, [this](const RunOutcome& outcome) {
//           ...;                            // here, with quCount open (or the error)
//           return true;                    // go on
//       });
//   }, [this](bool completed) { ... });
//
// The next step is asked for after each report, so a step may depend on what the one
// before it found. A report that returns false ends the run, as stop() does (the window's
// Stop or Cancel): the step under way still reports, no further step starts. The run
// belongs to the window: a window that closes breaks the step under way and hears
// nothing more of its run. The busy cursor shows while a run lasts. Starting a run while
// one is under way drops the old one (the runner delivers only its newest run), and so
// does any other run the window starts on its runner meanwhile.
//
// A batch command that needs a run's outcome before it returns (its exit status, the
// window's verdict) waits for it with wait(): the one place besides the kit's modal
// window where a caller turns the event loop, so the window's Stop and closing still
// reach the run while the command waits.
#include "oracle/oraclerunner.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class OracleDataSet;
class OracleQuery;
class OracleSession;

namespace shell {

class BusyCursor;
class ToolWindow;

class StepRun : public QObject {
    Q_OBJECT
public:
    // On the interface thread, with what the step came to: go on?
    using Report = std::function<bool(const RunOutcome&)>;
    struct Step {
        std::function<quint64(OracleRunner&, OracleRunner::Completion)> start;  // a run of the runner
        Report report;
    };
    // The usual steps: work on the worker against a session (it uses only the session and
    // the data it owns), a dataset opened, a statement executed.
    static Step work(OracleSession* session, std::function<void()> work, Report report);
    static Step open(OracleDataSet* dataSet, Report report);
    static Step refresh(OracleDataSet* dataSet, Report report);  // OracleRunner::refresh
    // A dataset opened for its rows: take() then reads them; a failure shows the server's
    // message and ends the run.
    static Step read(OracleDataSet* dataSet, std::function<void()> take);
    static Step execute(OracleQuery* query, Report report);
    // A dataset's post() or deleteRecord() sent on the worker (OracleRunner::post): the
    // report comes once the record has taken the outcome.
    static Step post(OracleDataSet* dataSet, Report report);
    static Step deleteRecord(OracleDataSet* dataSet, Report report);
    // A write and the commit of its session in one step on the worker, so that a window
    // closed between them leaves nothing uncommitted; a failed write rolls the session back.
    static Step executeAndCommit(OracleQuery* query, Report report);

    using Next = std::function<std::optional<Step>()>;
    using Finished = std::function<void(bool completed)>;
    // The steps of a run of at most one step, made when the run's turn comes.
    static Next once(std::function<std::optional<Step>()> make);

    explicit StepRun(ToolWindow* window);
    ~StepRun() override;

    // Starts the steps that next gives. finished runs once, after the last report:
    // completed is false when a report or stop() ended the run early or a step could not
    // start (its error is then shown as a handler's is).
    void start(Next next, Finished finished = {});
    // A run of one step.
    void start(Step step, Finished finished = {});
    // Starts next once the run under way and the runs queued before it have ended: the
    // window's work runs in the order it was asked for (start() instead drops a run under
    // way). A window that closes drops what is queued.
    void enqueue(Next next, Finished finished = {});
    void stop();
    // Stop that also breaks the statement under way on session (its step then reports
    // the server's ORA-01013), for the window's Escape and its closing: a long statement
    // of a run the user leaves does not hold the session until it ends by itself.
    void breakOnStop(OracleSession* session);
    // The widgets (the window's buttons that start runs) are disabled while a run lasts.
    void disableWhileRunning(std::initializer_list<QWidget*> widgets);
    // Returns once the run has ended (at once when none is under way), turning the event
    // loop meanwhile: true when it completed; false when it ended early, or the window
    // closed (the run may then be gone when wait() returns).
    bool wait();
    bool isRunning() const { return running_; }
    // A run under way or queued.
    bool isBusy() const { return running_ || !queued_.empty(); }
    bool isStopped() const { return stopped_; }
    int stepsDone() const { return steps_; }

signals:
    void stepReported(int stepsDone);
    // The run has ended: after finished, or when the window closed mid-run (false).
    void ended(bool completed);

private:
    void startNext();
    void startQueued();
    void end(bool completed);

    struct Queued {
        Next next;
        Finished finished;
    };

    void breakStatement();
    void enableWidgets(bool enabled);

    ToolWindow* window_;
    OracleSession* breakSession_ = nullptr;
    QList<QPointer<QWidget>> disabledWhileRunning_;
    std::deque<Queued> queued_;
    Next next_;
    Finished finished_;
    std::unique_ptr<BusyCursor> busy_;
    bool running_ = false;
    bool stopped_ = false;
    bool completed_ = false;  // how the last run ended
    int steps_ = 0;
};

}  // namespace shell
