/*
 * Runs a window's step runs. start stores the Next and Finished callbacks, sets the busy cursor,
 * disables the listed widgets and calls startNext. startNext asks Next for a step and hands it to
 * the window's runner; the step's completion counts it, calls its report and asks for the next
 * step. end clears the run's state, calls finished unless the window has closed, emits ended and
 * then starts the oldest queued run. The window's closed signal ends a run under way with
 * ended(false) and no finished call.
 */
#include "shell/steprun.h"

#include "shell/toolwindow.h"

#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"

#include <QEventLoop>
#include <QKeySequence>
#include <QShortcut>
#include <QPointer>
#include <utility>

namespace shell {

StepRun::StepRun(ToolWindow* window) : QObject(window), window_(window)
{
    // The run ends here. A window that goes drops what its run comes to with its runner;
    // one that only hides (and may be shown again) keeps its runner, which drops it now.
    connect(window, &ToolWindow::closed, this, [this] {
        if (!running_)
            return;
        // This comes before running_ is cleared, because breakStatement does nothing once running_
        // is false.
        breakStatement();
        window_->runner()->supersede();
        running_ = false;
        enableWidgets(true);
        completed_ = false;
        busy_.reset();
        next_ = nullptr;
        finished_ = nullptr;
        // finished is not called here; only ended tells listeners, such as a wait() in progress,
        // that the run ended uncompleted.
        emit ended(false);
    });
}

StepRun::~StepRun() = default;

StepRun::Step StepRun::work(OracleSession* session, std::function<void()> work, Report report)
{
    return {[session, work = std::move(work)](OracleRunner& runner, OracleRunner::Completion done) {
                // The runner's return value becomes the value of Step::start.
                return runner.run(session, work, std::move(done));
            },
            std::move(report)};
}

StepRun::Step StepRun::open(OracleDataSet* dataSet, Report report)
{
    return {[dataSet](OracleRunner& runner, OracleRunner::Completion done) { return runner.open(dataSet, std::move(done)); },
            std::move(report)};
}

StepRun::Step StepRun::refresh(OracleDataSet* dataSet, Report report)
{
    return {[dataSet](OracleRunner& runner, OracleRunner::Completion done) { return runner.refresh(dataSet, std::move(done)); },
            std::move(report)};
}

StepRun::Step StepRun::read(OracleDataSet* dataSet, std::function<void()> take)
{
    // take runs only after a successful open; on failure the error is shown and false ends the
    // run, as any report returning false does.
    return open(dataSet, [take = std::move(take)](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        take();
        return true;
    });
}

StepRun::Next StepRun::once(std::function<std::optional<Step>()> make)
{
    // made starts false, and exchange returns its old value: the first call runs make(), and every
    // later call returns nullopt, which ends the run.
    return [make = std::move(make), made = false]() mutable -> std::optional<Step> {
        if (std::exchange(made, true))
            return std::nullopt;
        return make();
    };
}

StepRun::Step StepRun::execute(OracleQuery* query, Report report)
{
    return {[query](OracleRunner& runner, OracleRunner::Completion done) { return runner.execute(query, std::move(done)); },
            std::move(report)};
}

StepRun::Step StepRun::post(OracleDataSet* dataSet, Report report)
{
    return {[dataSet](OracleRunner& runner, OracleRunner::Completion done) { return runner.post(dataSet, std::move(done)); },
            std::move(report)};
}

StepRun::Step StepRun::deleteRecord(OracleDataSet* dataSet, Report report)
{
    return {[dataSet](OracleRunner& runner, OracleRunner::Completion done) {
                return runner.deleteRecord(dataSet, std::move(done));
            },
            std::move(report)};
}

StepRun::Step StepRun::executeAndCommit(OracleQuery* query, Report report)
{
    return {[query](OracleRunner& runner, OracleRunner::Completion done) {
                // prepare runs when the step starts, before the runner gets the work, so the
                // worker gets only the prepared statement and its session.
                OracleStatement::Prepared prepared = query->prepare();
                OracleSession* session = prepared.session;
                return runner.run(
                    session,
                    [session, prepared = std::move(prepared)]() mutable {
                        OracleStatement::Outcome outcome = OracleStatement::run(std::move(prepared));
                        if (outcome.error) {
                            // On a failed write the session is rolled back and the write's error
                            // is rethrown, so commit is reached only after a write without error.
                            try {
                                session->rollback();
                            } catch (const ora::OracleError&) {
                                // the write's own error is the one to tell
                            }
                            throw *outcome.error;
                        }
                        session->commit();
                    },
                    std::move(done));
            },
            std::move(report)};
}

void StepRun::start(Next next, Finished finished)
{
    // A run under way has its next and finished replaced without finished being called.
    next_ = std::move(next);
    finished_ = std::move(finished);
    running_ = true;
    stopped_ = false;
    completed_ = false;
    steps_ = 0;
    busy_ = std::make_unique<BusyCursor>();
    enableWidgets(false);
    // The first step starts at once; startNext may also end the run at once, for example when next
    // has no step.
    startNext();
}

void StepRun::start(Step step, Finished finished)
{
    // The step lives in a shared optional so that every copy of the Next shares it: the first call
    // moves the step out and leaves nullopt.
    auto once = std::make_shared<std::optional<Step>>(std::move(step));
    start([once]() { return std::exchange(*once, std::nullopt); }, std::move(finished));
}

void StepRun::enqueue(Next next, Finished finished)
{
    queued_.push_back({std::move(next), std::move(finished)});
    // With no run under way the oldest queued run starts now, which is this one when the queue was
    // empty.
    if (!running_)
        startQueued();
}

void StepRun::startQueued()
{
    // end() clears running_ before it calls this, so the next queued run starts there.
    if (running_ || queued_.empty())
        return;
    Queued run = std::move(queued_.front());
    queued_.pop_front();
    start(std::move(run.next), std::move(run.finished));
}

void StepRun::stop()
{
    // startNext reads stopped_ only after the current step's report, so the step under way still
    // reports.
    if (running_)
        stopped_ = true;
    breakStatement();
}

void StepRun::breakOnStop(OracleSession* session)
{
    breakSession_ = session;
    // The shortcut is a child of the window and fires while the focus is in the window or one of
    // its children.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &StepRun::stop);
}

void StepRun::disableWhileRunning(std::initializer_list<QWidget*> widgets)
{
    // QPointer lets enableWidgets skip widgets that have been deleted during a run.
    for (QWidget* widget : widgets)
        disabledWhileRunning_ << widget;
}

void StepRun::enableWidgets(bool enabled)
{
    for (const QPointer<QWidget>& widget : std::as_const(disabledWhileRunning_))
        if (widget)
            widget->setEnabled(enabled);
}

void StepRun::breakStatement()
{
    if (running_ && breakSession_)
        breakSession_->breakExecution();
}

bool StepRun::wait()
{
    // With no run under way this returns how the last run ended, as end() recorded it.
    if (!running_)
        return completed_;
    // The run may go with its window while the loop turns: only the loop's own state is
    // read afterwards.
    bool completed = false;
    QEventLoop loop;
    connect(this, &StepRun::ended, &loop, [&](bool c) {
        completed = c;
        loop.quit();
    });
    // If the StepRun is destroyed while waiting, the loop quits and the result stays false.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return completed;
}

void StepRun::startNext()
{
    // This check runs after each report, so a stop, a report returning false or a closed window
    // ends the run before another step is asked for.
    if (stopped_ || window_->isClosed())
        return end(false);
    std::optional<Step> step;
    bool started = ToolWindow::guarded([&] {
        step = next_();
        if (!step)
            return;
        step->start(*window_->runner(), [this, report = std::move(step->report)](const RunOutcome& outcome) {
            ++steps_;
            const bool goOn = report(outcome);
            emit stepReported(steps_);
            if (!goOn)
                stopped_ = true;
            startNext();
        });
    });
    // guarded returned false: asking for the step or starting it did not go through, so the run
    // ends uncompleted.
    if (!started)
        return end(false);
    if (!step)
        end(true);
}

void StepRun::end(bool completed)
{
    running_ = false;
    busy_.reset();
    enableWidgets(true);
    next_ = nullptr;
    // finished is moved out and the member cleared before the call, so a new run started from
    // finished keeps its own finished.
    const Finished finished = std::move(finished_);
    finished_ = nullptr;
    // finished may start the next run.
    const bool ok = completed && !stopped_;
    completed_ = ok;
    if (finished && !window_->isClosed())
        finished(ok);
    // A slot of ended may delete this object, so no member is touched after the emit unless self
    // still holds it.
    const QPointer<StepRun> self(this);
    emit ended(ok);
    if (!self)
        return;
    if (window_->isClosed())
        queued_.clear();
    else
        startQueued();
}

}  // namespace shell
