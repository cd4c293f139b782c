// Step-wise work of a window: each step on the worker, each reported on the interface
// thread before the next starts; a report or Stop ends the run; a window that closes
// hears nothing more.
#include "shell/steprun.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "shell/toolwindow.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

#include "support/window/windowfixture.h"

namespace {

// A bare tool window whose only part is a step runner created with the window as its parent; the
// tests reach the runner through run and close or hide the window to see what the runner does
// afterwards.
class TfmSteps : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmSteps(MainContext& context) : ToolWindow(context), run(new shell::StepRun(this)) {}
    shell::StepRun* run;
};

using StepRun = testsupport::WindowTest;

// The steps of a list, each recording where its work and its report ran.
struct Record {
    // A step appends "start name" when it is handed out and "report name" when its report runs. "
    // failed" is added when the outcome was not ok, so the list shows the order of both kinds of
    // event.
    QStringList events;
    // Atomic because the work body writes it on the worker thread while the test reads it on the
    // interface thread; it turns true only if some work ran on the interface thread.
    std::atomic<bool> workOnInterfaceThread{false};
};

// Builds a Next that hands out one work step per name and then nothing. Example: with names a, b,
// c and stopAt b the events are start a, report a, start b, report b. The report of b returns
// false, so the run ends and c is never asked for.
shell::StepRun::Next stepsOf(OracleSession* session, const QStringList& names, const std::shared_ptr<Record>& record,
                             const QString& stopAt = {})
{
    // The remaining names sit behind a shared pointer, so every copy of the returned callable
    // consumes the same list; takeFirst below removes one name per call.
    auto left = std::make_shared<QStringList>(names);
    return [session, left, record, stopAt]() -> std::optional<shell::StepRun::Step> {
        if (left->isEmpty())
            return std::nullopt;
        const QString name = left->takeFirst();
        record->events << "start " + name;
        return shell::StepRun::work(
            session,
            [record] {
                // The work body does nothing but note the thread it runs on; qApp->thread() is the
                // interface thread.
                if (QThread::currentThread() == qApp->thread())
                    record->workOnInterfaceThread = true;
            },
            [record, name, stopAt](const RunOutcome& outcome) {
                record->events << "report " + name + (outcome.ok ? "" : " failed");
                // A report returning false is what ends the run after this step, so only the step
                // named stopAt stops it.
                return name != stopAt;
            });
    };
}

TEST_F(StepRun, EachStepRunsOnTheWorkerAndIsReportedBeforeTheNext)
{
    auto* w = open<TfmSteps>();
    auto record = std::make_shared<Record>();
    // Counts stepReported signals, expected once per step.
    QSignalSpy progress(w->run, &shell::StepRun::stepReported);
    std::optional<bool> finished;
    // start returns without waiting, so only the first step has been asked for when the next
    // checks run.
    w->run->start(stepsOf(main->osOracle, {"a", "b", "c"}, record), [&](bool completed) { finished = completed; });
    EXPECT_TRUE(w->run->isRunning());
    EXPECT_EQ(record->events, QStringList{"start a"}) << "the interface goes on while a step runs";
    // qWaitFor keeps the event loop turning, which the reports need because they run on the
    // interface thread; it gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000));
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(w->run->isRunning());
    EXPECT_EQ(record->events,
              (QStringList{"start a", "report a", "start b", "report b", "start c", "report c"}));
    EXPECT_FALSE(record->workOnInterfaceThread);
    EXPECT_EQ(progress.size(), 3);
    // stepsDone counts the steps whose report ran, three here.
    EXPECT_EQ(w->run->stepsDone(), 3);
}

TEST_F(StepRun, AReportOrStopEndsTheRunAfterTheStepUnderWay)
{
    auto* w = open<TfmSteps>();
    {
        auto record = std::make_shared<Record>();
        std::optional<bool> finished;
        // With stopAt b the run finishes with false and c is never started.
        w->run->start(stepsOf(main->osOracle, {"a", "b", "c"}, record, "b"), [&](bool completed) { finished = completed; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000));
        EXPECT_FALSE(*finished);
        EXPECT_EQ(record->events, (QStringList{"start a", "report a", "start b", "report b"}));
    }
    {
        auto record = std::make_shared<Record>();
        std::optional<bool> finished;
        w->run->start(stepsOf(main->osOracle, {"a", "b", "c"}, record), [&](bool completed) { finished = completed; });
        // The step under way still gets its report, and then no further step is asked for.
        w->run->stop();  // Stop while the first step runs
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000));
        EXPECT_FALSE(*finished);
        EXPECT_TRUE(w->run->isStopped());
        EXPECT_EQ(record->events, (QStringList{"start a", "report a"}));
    }
}

TEST_F(StepRun, AFailingStepReportsTheServersError)
{
    auto* w = open<TfmSteps>();
    OracleDataSet query(main->osOracle);
    query.setSql("select * from NO_SUCH_TABLE");
    bool asked = false;
    QString error;
    std::optional<bool> finished;
    w->run->start(
        [&]() -> std::optional<shell::StepRun::Step> {
            if (asked)
                return std::nullopt;
            asked = true;
            // The step is the opening of the query; its report copies the server's message out of
            // the outcome.
            return shell::StepRun::open(&query, [&](const RunOutcome& outcome) {
                error = outcome.errorMessage;
                return true;
            });
        },
        [&](bool completed) { finished = completed; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000));
    // The run still completes with true: the step failed, but its report returned true, so a
    // failure alone does not end the run.
    EXPECT_TRUE(*finished);
    EXPECT_TRUE(error.startsWith("ORA-00942")) << error.toStdString();
}

TEST_F(StepRun, QueuedRunsComeInTheOrderAskedForAndAClosingWindowDropsThem)
{
    auto* w = open<TfmSteps>();
    auto record = std::make_shared<Record>();
    QStringList finished;
    // The first run stops after a, so b is never started and its finish callback gets false; the
    // second run starts only after the first has finished.
    w->run->enqueue(stepsOf(main->osOracle, {"a", "b"}, record, "a"), [&](bool c) { finished << (c ? "1" : "1 early"); });
    w->run->enqueue(stepsOf(main->osOracle, {"c"}, record), [&](bool c) { finished << (c ? "2" : "2 early"); });
    // isBusy holds while a run is under way or waiting in the queue.
    EXPECT_TRUE(w->run->isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
    // The first run ended early (its report said stop); the second came after it.
    EXPECT_EQ(record->events, (QStringList{"start a", "report a", "start c", "report c"}));
    EXPECT_EQ(finished, (QStringList{"1 early", "2"}));
    EXPECT_FALSE(w->run->isBusy());

    // A second window, tracked by QPointer because closing it may delete it.
    QPointer<TfmSteps> closing = open<TfmSteps>();
    // The query below carries the HOLD_ME marker given to blockStatements, and the test treats its
    // step as one that does not end by itself.
    blockStatements("HOLD_ME");
    OracleDataSet query(main->osOracle);
    query.setSql("select 'HOLD_ME' from dual");
    bool queuedAsked = false;
    // std::exchange returns the old flag and clears it: the first call yields the held step and
    // every later call ends the run.
    closing->run->enqueue([&, once = true]() mutable -> std::optional<shell::StepRun::Step> {
        if (!std::exchange(once, false))
            return std::nullopt;
        return shell::StepRun::open(&query, [](const RunOutcome&) { return true; });
    });
    // Queued behind the held run; it records whether it was ever asked for a step.
    closing->run->enqueue([&]() -> std::optional<shell::StepRun::Step> {
        queuedAsked = true;
        return std::nullopt;
    });
    // received turns true once the held statement has reached the server, so the close below falls
    // while the step is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("HOLD_ME"); }, 10000));
    closing->close();
    QTest::qWait(50);
    // Closing dropped the queued run before it was ever asked.
    EXPECT_FALSE(queuedAsked);
    // Checked only if the window survived its own close.
    if (closing) {
        EXPECT_FALSE(closing->run->isBusy());
    }
}

TEST_F(StepRun, AWindowThatClosesMidRunHearsNothingMore)
{
    QPointer<TfmSteps> w = open<TfmSteps>();
    blockStatements("HOLD_ME");
    OracleDataSet query(main->osOracle);
    query.setSql("select 'HOLD_ME' from dual");
    int asked = 0;
    bool reported = false;
    bool finished = false;
    // This generator never returns nothing, so only the close can end the run.
    w->run->start(
        [&]() -> std::optional<shell::StepRun::Step> {
            ++asked;
            return shell::StepRun::open(&query, [&](const RunOutcome&) {
                reported = true;
                return true;
            });
        },
        [&](bool) { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("HOLD_ME"); }, 10000));
    w->close();
    QTest::qWait(50);
    // Exactly one step was asked for, because the first was still held when the window closed.
    EXPECT_EQ(asked, 1);
    // Neither the report nor the finish callback runs after the close.
    EXPECT_FALSE(reported);
    EXPECT_FALSE(finished);
    if (w) {
        EXPECT_FALSE(w->run->isRunning());
    }
}

TEST_F(StepRun, WaitReturnsWithHowTheRunEnded)
{
    {
        auto* w = open<TfmSteps>();
        auto record = std::make_shared<Record>();
        // start here has no finish callback. wait turns events until the run ends and returns
        // whether it completed.
        w->run->start(stepsOf(main->osOracle, {"a", "b"}, record));
        EXPECT_TRUE(w->run->wait());
        EXPECT_EQ(record->events, (QStringList{"start a", "report a", "start b", "report b"}));
        EXPECT_TRUE(w->run->wait()) << "a run that has ended answers at once";
    }
    {
        // Stop pressed while the caller waits.
        auto* w = open<TfmSteps>();
        auto record = std::make_shared<Record>();
        w->run->start(stepsOf(main->osOracle, {"a", "b", "c"}, record));
        // A zero timer fires from the events that wait processes, so Stop is pressed while wait is
        // still inside its loop.
        QTimer::singleShot(0, w->run, [w] { w->run->stop(); });
        EXPECT_FALSE(w->run->wait());
        EXPECT_FALSE(w->run->isRunning());
        // Fewer than six events means that not all three steps were both started and reported.
        EXPECT_LT(record->events.size(), 6);
    }
    {
        // The window closes while the caller waits on a step that does not end by itself.
        QPointer<TfmSteps> w = open<TfmSteps>();
        blockStatements("HOLD_ME");
        OracleDataSet query(main->osOracle);
        query.setSql("select 'HOLD_ME' from dual");
        bool reported = false;
        w->run->start(shell::StepRun::open(&query, [&](const RunOutcome&) {
            reported = true;
            return true;
        }));
        // The timer lambda runs inside wait: it waits there for the held statement and then closes
        // the window. An ASSERT failure only returns from this lambda.
        QTimer::singleShot(0, w, [this, w] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return received("HOLD_ME"); }, 10000));
            w->close();
        });
        // wait answers false when the window closes under it, and the step's report never runs.
        EXPECT_FALSE(w->run->wait());
        EXPECT_FALSE(reported);
    }
}

// A window that only hides when it closes keeps its runner: the step under way is not
// reported when it ends after all.
TEST_F(StepRun, AWindowThatOnlyHidesHearsNothingMoreEither)
{
    TfmSteps* w = open<TfmSteps>();
    // Without delete on close, close only hides the window and the runner lives on with it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    blockStatements("HOLD_ME");
    OracleDataSet query(main->osOracle);
    query.setSql("select 'HOLD_ME' from dual");
    bool reported = false;
    bool finished = false;
    w->run->start(shell::StepRun::open(&query,
                                       [&](const RunOutcome&) {
                                           reported = true;
                                           return true;
                                       }),
                  [&](bool) { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("HOLD_ME"); }, 10000));
    w->close();
    ASSERT_TRUE(w->isClosed());
    // Breaking the held statement lets the step end after all; the test then waits a second,
    // expecting neither report nor finish.
    main->osOracle->breakExecution();
    EXPECT_FALSE(QTest::qWaitFor([&] { return reported || finished; }, 1000));
    EXPECT_FALSE(w->run->isRunning());
}

}  // namespace

#include "steprun_test.moc"
