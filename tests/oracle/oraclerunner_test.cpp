#include "fixture.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>

using fake::Answer;

namespace {

const QString kSlow = QStringLiteral("begin dbms_lock.sleep(60); end;");

}  // namespace

class OracleRunnerTest : public FakeSessionTest {
protected:
    void SetUp() override
    {
        FakeSessionTest::SetUp();
        Answer slow;
        slow.blockUntilCancelled = true;
        server.on(kSlow, slow);
        server.on(QStringLiteral("select * from dual"),
                  Answer::query({fake::column(QStringLiteral("DUMMY"), ora::Type::Varchar2, 1)}, {{fake::text("X")}}));
    }

    // Records every delivered outcome and the thread it came on.
    OracleRunner::Completion recorder()
    {
        return [this](const RunOutcome& o) {
            outcomes.push_back(o);
            onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    std::vector<RunOutcome> outcomes;
    bool onInterfaceThread = false;
    QObject window;
};

TEST_F(OracleRunnerTest, AStatementRunsOnAWorkerAndReportsBackOnTheInterfaceThread)
{
    OracleRunner runner(&window);
    OracleQuery q(&session);
    q.setSql(QStringLiteral("update emp set sal = 1"));
    const quint64 generation = runner.execute(&q, recorder());
    EXPECT_TRUE(runner.isRunning());
    runner.wait();
    EXPECT_FALSE(runner.isRunning());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].generation, generation);
    EXPECT_EQ(outcomes[0].rowsProcessed, 1);
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(q.rowsProcessed(), 1);
}

TEST_F(OracleRunnerTest, AFailureReportsTheTextLineAndPosition)
{
    OracleRunner runner(&window);
    OracleQuery q(&session);
    q.setSql(QStringLiteral("begin x; end;"));
    server.on(q.sql(), Answer::fails(6550, QStringLiteral("line 1, column 7:\nPLS-00201: identifier 'X' must be declared"), 1, 7));
    runner.execute(&q, recorder());
    while (outcomes.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].errorCode, 6550);
    EXPECT_EQ(outcomes[0].errorMessage,
              QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier 'X' must be declared"));
    EXPECT_EQ(outcomes[0].errorLine, 1);
    EXPECT_EQ(outcomes[0].errorPosition, 7);
    EXPECT_EQ(q.errorLine(), 1);
    EXPECT_EQ(q.errorPosition(), 7);
}

TEST_F(OracleRunnerTest, AFailureOfNoOracleKindEndsTheRunWithItsText)
{
    Answer lost;
    lost.fault = QStringLiteral("lost the connection");
    server.on(QStringLiteral("select * from lost"), lost);
    OracleRunner runner(&window);
    OracleQuery q(&session);
    q.setSql(QStringLiteral("select * from lost"));
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from lost"));
    runner.execute(&q, recorder());
    runner.wait();
    runner.open(&ds, recorder());
    runner.wait();
    runner.run(&session, [] { throw std::runtime_error("lost the connection"); }, recorder());
    runner.wait();
    ASSERT_EQ(outcomes.size(), 3u);
    for (const RunOutcome& o : outcomes) {
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.errorCode, 0);
        EXPECT_EQ(o.errorMessage, QStringLiteral("lost the connection"));
    }
    EXPECT_FALSE(ds.isActive());
    q.setSql(QStringLiteral("select * from dual"));
    EXPECT_NO_THROW(q.execute());  // the session was left usable
}

TEST_F(OracleRunnerTest, ADatasetOpensOnAWorkerAndAnnouncesItselfOnTheInterfaceThread)
{
    OracleRunner runner(&window);
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from dual"));
    bool openedOnInterfaceThread = false;
    QObject::connect(&ds, &OracleDataSet::afterOpen, &ds, [&] {
        openedOnInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    runner.open(&ds, recorder());
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_TRUE(openedOnInterfaceThread);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DUMMY")).asString(), QStringLiteral("X"));
}

TEST_F(OracleRunnerTest, TheOutcomeOfASupersededRunIsDropped)
{
    OracleRunner runner(&window);
    OracleQuery slow(&session), quick(&session);
    slow.setSql(kSlow);
    quick.setSql(QStringLiteral("begin null; end;"));
    runner.execute(&slow, recorder());
    ASSERT_TRUE(server.waitUntilBlocked());
    const quint64 second = runner.execute(&quick, recorder());  // waits for the session
    session.breakExecution();
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].generation, second);
    EXPECT_TRUE(outcomes[0].ok);
}

TEST_F(OracleRunnerTest, ASupersededOpenLeavesTheDatasetAlone)
{
    OracleRunner runner(&window);
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from dual"));
    runner.open(&ds, recorder());
    runner.supersede();
    runner.wait();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(ds.isActive());
}

TEST_F(OracleRunnerTest, AClosingWindowBreaksItsRunAndNothingIsDelivered)
{
    auto* closing = new QObject;
    auto* runner = new OracleRunner(closing);
    OracleQuery q(&session);
    q.setSql(kSlow);
    runner->execute(&q, recorder());
    ASSERT_TRUE(server.waitUntilBlocked());
    delete closing;  // breaks the run and waits for it
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes.empty());
    q.setSql(QStringLiteral("begin null; end;"));
    EXPECT_NO_THROW(q.execute());  // the session was left usable
}

TEST_F(OracleRunnerTest, ABreakThatComesBeforeTheStatementStartsStillEndsTheRun)
{
    OracleRunner runner(&window);
    runner.run(&session, [this] {
        // The statement starts only after the first break was sent.
        QThread::msleep(300);
        OracleQuery q(&session);
        q.setSql(kSlow);
        q.execute();
    }, recorder());
    runner.breakAndWait();  // hung for ever when the break was sent once
    EXPECT_FALSE(runner.isRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes.empty());
    OracleQuery next(&session);
    next.setSql(QStringLiteral("begin null; end;"));
    EXPECT_NO_THROW(next.execute());  // no break is left over for the next call
}

TEST_F(OracleRunnerTest, WorkOfItsOwnRunsOnASessionOfItsOwn)
{
    OracleSession second;
    second.setBackend(&server);
    second.setLogonUsername(QStringLiteral("scott"));
    second.setLogonPassword(QStringLiteral("manager"));
    second.logOn();
    OracleRunner runner(&window);
    runner.run(&second, [&second] {
        OracleQuery q(&second);
        q.setSql(kSlow);
        q.execute();
    }, recorder());
    ASSERT_TRUE(server.waitUntilBlocked());
    OracleQuery meanwhile(&session);  // the main session stays free
    meanwhile.setSql(QStringLiteral("begin null; end;"));
    meanwhile.execute();
    runner.breakAndWait();
    EXPECT_TRUE(outcomes.empty());

    runner.run(&second, [] { throw ora::OracleError(20001, QStringLiteral("ORA-20001: stop")); }, recorder());
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].errorMessage, QStringLiteral("ORA-20001: stop"));
}

TEST_F(OracleRunnerTest, AShortWaitDeliversARunThatEndsInTimeAndLeavesALongOneRunning)
{
    OracleRunner runner(&window);
    OracleQuery quick(&session);
    quick.setSql(QStringLiteral("update emp set sal = 1"));
    runner.execute(&quick, recorder());
    ASSERT_TRUE(runner.waitFor(5000));
    ASSERT_EQ(outcomes.size(), 1u);  // delivered at once, without the event loop
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_FALSE(runner.isRunning());
    QCoreApplication::processEvents();  // the posted delivery finds nothing left to do
    EXPECT_EQ(outcomes.size(), 1u);

    OracleQuery slow(&session);
    slow.setSql(kSlow);
    runner.execute(&slow, recorder());
    EXPECT_FALSE(runner.waitFor(20));
    EXPECT_TRUE(runner.isRunning());
    EXPECT_EQ(outcomes.size(), 1u);
    runner.breakAndWait();
    EXPECT_FALSE(runner.isRunning());
}
