// The access layer against a server: the embedded simulated server reached directly, and
// the same through the OCI back end over the stand-in client library.
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "support/backendparam.h"
#include "support/qtprint.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

using testsupport::Through;

// Logs on as SYSTEM, with MANAGER as the default password, through the connect string for the
// route the parameter picks, so every test meets the same database directly or through the OCI
// back end. A refused logon throws ora::OracleError, and the wrong-password check relies on that.
void logOn(OracleSession& session, Through through, const QString& password = QStringLiteral("MANAGER"))
{
    session.setLogonUsername(QStringLiteral("SYSTEM"));
    session.setLogonPassword(password);
    session.setLogonDatabase(testsupport::connectStringFor(through));
    session.logOn();
}

// Executes one statement that has no variables and reads no result. Commit and rollback are left
// to the caller, so DML run here stays in the session's open transaction.
void run(OracleSession& session, const QString& sql)
{
    OracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

// The NAME column of ACC_T in ID order, as a session sees it.
QStringList names(OracleSession& session)
{
    // Each call opens a fresh dataset, so the list shows the session's view at this moment, its
    // own uncommitted changes included.
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select name from acc_t order by id"));
    ds.open();
    QStringList out;
    for (; !ds.eof(); ds.next())
        out.append(ds.fieldByName(QStringLiteral("NAME")).asString());
    return out;
}

// Sessions of the server in a call, the one asking included.
int activeSessions(OracleSession& session)
{
    // Tests poll this from a second session to see when a write on another thread has entered its
    // server call.
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select count(*) from v$session where status = 'ACTIVE'"));
    ds.open();
    // The single count column is read by position, not by name.
    return int(ds.field(0).asInteger());
}

}  // namespace

// Each test starts with a logged-on session and a committed two-row ACC_T (ids 1 and 2, names one
// and two). The Through parameter decides the route to the server.
class Integration : public ::testing::TestWithParam<Through> {
protected:
    void SetUp() override
    {
        logOn(session, GetParam());
        run(session, QStringLiteral("create table acc_t (id number(6) primary key, name varchar2(20), code char(4))"));
        run(session, QStringLiteral("insert into acc_t values (1, 'one', 'A')"));
        run(session, QStringLiteral("insert into acc_t values (2, 'two', 'B')"));
        // The commit lets other sessions see rows 1 and 2 from the start. Every check of
        // names(other) against the original values depends on it.
        session.commit();
    }

    OracleSession session;
};

// Every TEST_P runs twice, once for Sim and once for Oci, and throughName names the two instances.
INSTANTIATE_TEST_SUITE_P(Through, Integration, ::testing::Values(Through::Sim, Through::Oci), testsupport::throughName);

TEST_P(Integration, LogsOnAndSelectsFromDual)
{
    EXPECT_EQ(session.user(), QStringLiteral("SYSTEM"));
    OracleDataSet ds(&session);
    // The alias dummy is looked up as written, while HALF and WHO are looked up in upper case, so
    // fieldByName matches either case. The number 1/2 comes back as ".5", with no leading zero.
    ds.setSql(QStringLiteral("select 'X' dummy, 1/2 half, user who from dual"));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("dummy")).asString(), QStringLiteral("X"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("HALF")).asString(), QStringLiteral(".5"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("WHO")).asString(), QStringLiteral("SYSTEM"));

    // A second session with a wrong password must throw error 1017 from the server. FAIL is
    // reached only if the logon goes through.
    OracleSession wrong;
    try {
        logOn(wrong, GetParam(), QStringLiteral("nope"));
        FAIL();
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 1017);
    }
}

TEST_P(Integration, DmlIsSeenByOthersOnlyAfterCommit)
{
    OracleSession other;
    logOn(other, GetParam());
    OracleQuery q(&session);
    // The variables are declared and set in cases that differ from the SQL (NAME, name, :name; id,
    // ID, :id), so variable names match regardless of case.
    q.setSql(QStringLiteral("update acc_t set name = :name where id = :id"));
    q.declareVariable(QStringLiteral("NAME"), VariableType::String);
    q.declareVariable(QStringLiteral("id"), VariableType::Integer);
    q.setVariable(QStringLiteral("name"), QStringLiteral("uno"));
    q.setVariable(QStringLiteral("ID"), ora::Value::integer(1));
    q.execute();
    EXPECT_EQ(q.rowsProcessed(), 1);
    // The update leaves a transaction open. The session sees its own change, while the other
    // session still sees the committed values.
    EXPECT_TRUE(session.inTransaction());
    EXPECT_EQ(names(session), (QStringList{"uno", "two"}));
    EXPECT_EQ(names(other), (QStringList{"one", "two"}));
    // After the rollback the same query is executed again with the values still bound, and only
    // the commit makes the change visible to the other session.
    session.rollback();
    EXPECT_EQ(names(session), (QStringList{"one", "two"}));
    q.execute();
    session.commit();
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(names(other), (QStringList{"uno", "two"}));
}

TEST_P(Integration, AnEditableResultWritesBackByRowid)
{
    OracleDataSet ds(&session);
    // Selecting t.rowid with the columns gives each record its row address, which posts and
    // deletes use to find the row again.
    ds.setSql(QStringLiteral("select t.rowid, t.* from acc_t t order by id"));
    // With refresh after insert, posting the appended row reads it back, and that is how its ROWID
    // field is filled for the check after the second post.
    ds.setRefreshAfterInsert(true);
    ds.setRefreshAfterUpdate(true);
    ds.open();
    ASSERT_TRUE(ds.canModify());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CODE")).asString(), QStringLiteral("A"));  // CHAR(4) without its blanks

    ds.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("first"));
    ds.post();  // commits: the dataset's default
    ds.append();
    // ID is set from the string "3", so the field converts it to the NUMBER column.
    ds.fieldByName(QStringLiteral("ID")).setAsString(QStringLiteral("3"));
    ds.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("three"));
    ds.post();
    EXPECT_FALSE(ds.fieldByName(QStringLiteral("ROWID")).asString().isEmpty());
    // From the new row 3, prior moves to row 2 (two), and that row is deleted, which leaves first
    // and three.
    ds.prior();
    ds.deleteRecord();

    OracleSession other;
    logOn(other, GetParam());
    EXPECT_EQ(names(other), (QStringList{"first", "three"}));

    // Cached updates wait for the apply and commit together.
    ds.setCachedUpdates(true);
    ds.first();
    ds.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("cached"));
    ds.post();
    EXPECT_EQ(names(other), (QStringList{"first", "three"}));
    // Only after this apply does the other session see the cached edit, so applying the dataset's
    // cached updates also committed them.
    session.applyUpdates({&ds}, true);
    EXPECT_EQ(names(other), (QStringList{"cached", "three"}));
}

TEST_P(Integration, WorkerRunsOpenDatasetsAndReportErrorsWithTheirPlace)
{
    QObject window;
    // The runner is parented to a plain QObject that stands for the window its callbacks belong
    // to.
    OracleRunner runner(&window);
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from acc_t where name like :n"));
    ds.declareVariable(QStringLiteral("n"), VariableType::String);
    ds.setVariable(QStringLiteral("n"), QStringLiteral("t%"));
    std::vector<RunOutcome> outcomes;
    // The callback only records each outcome. wait returns once the queued open and its callback
    // are done, which is why the size can be asserted straight after.
    runner.open(&ds, [&](const RunOutcome& o) { outcomes.push_back(o); });
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok) << outcomes[0].errorMessage.toStdString();
    // Of one and two, only "two" matches the pattern 't%', so the dataset the worker opened holds
    // a single record.
    EXPECT_EQ(ds.recordCount(), 1);

    OracleQuery bad(&session);
    // The table name sits on the statement's second line, so the reported error line, 2, shows
    // that the position is counted in lines of the SQL text.
    bad.setSql(QStringLiteral("select *\nfrom no_such_table"));
    runner.execute(&bad, [&](const RunOutcome& o) { outcomes.push_back(o); });
    runner.wait();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].errorCode, 942);
    EXPECT_EQ(outcomes[1].errorLine, 2);
}

TEST_P(Integration, LockOnEditFailsAtOnceOnARowAnotherSessionHolds)
{
    OracleSession other;
    logOn(other, GetParam());
    // The other session's uncommitted update holds the row lock on id 1 until it commits.
    run(other, QStringLiteral("update acc_t set name = 'held' where id = 1"));

    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, t.* from acc_t t order by id"));
    // With lock on edit, edit tries to lock the row first. Error 54 shows that the attempt fails
    // at once instead of waiting for the holder.
    ds.setLockOnEdit(true);
    ds.open();
    try {
        ds.edit();
        FAIL() << "the row was not locked";
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 54);
    }
    // A failed edit leaves the dataset browsing, with no record being edited.
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);
    other.commit();
    ds.edit();  // the row is free now, and read again as it stands
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("held"));
    // Cancel drops the edit, and the rollback releases the lock that the successful edit took.
    ds.cancel();
    session.rollback();
}

TEST_P(Integration, BreakEndsARunningStatementAndTheSessionGoesOn)
{
    // The hold gives the test the server's hooks for this route, and the test cannot go on without
    // them.
    const testsupport::ServerHold hold(GetParam());
    sim::ServerHooks* hooks = hold.hooks();
    ASSERT_TRUE(hooks);
    {
        // The hooks are shared with the server's threads, so they are changed only under their
        // mutex.
        std::lock_guard<std::mutex> lock(hooks->m);
        // Any statement matching this pattern blocks in the server until it is cancelled.
        hooks->blockUntilCancelled = QRegularExpression(QStringLiteral("^select 'slow'"));
    }
    OracleQuery slow(&session);
    slow.setSql(QStringLiteral("select 'slow' from dual"));
    // The worker writes error and finished. finished is atomic because the main thread polls it,
    // and error is read only after join.
    std::optional<ora::OracleError> error;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            slow.execute();
        } catch (const ora::OracleError& e) {
            error = e;
        }
        finished = true;
    });
    // The statement blocks until it is cancelled; break until the worker is through.
    while (!finished) {
        // A single break could come before the statement is in its call and be lost, so the break
        // is repeated every 10 ms until the worker reports that it is done.
        session.breakExecution();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // After the cancel the same session still reads, and the data is unchanged.
    EXPECT_EQ(names(session), (QStringList{"one", "two"}));
}

// A post sent on the worker waits for a row another session holds while the interface
// thread goes on; it ends when the other session commits, or when the session is broken
// (the record then stays being edited, and no transaction of the write stays open).
TEST_P(Integration, APostOnTheWorkerWaitsForAHeldRowAndABreakEndsIt)
{
    OracleSession other;
    logOn(other, GetParam());
    // The other session's uncommitted update locks row 1, so the post below has to wait for it.
    run(other, QStringLiteral("update acc_t set name = 'held' where id = 1"));

    QObject window;
    OracleRunner runner(&window);
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, t.* from acc_t t order by id"));
    ds.setRefreshAfterUpdate(true);
    ds.open();
    std::vector<RunOutcome> outcomes;
    const auto record = [&](const RunOutcome& o) { outcomes.push_back(o); };
    ds.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("mine"));
    // The post is queued to the runner's worker and returns at once. The outcome arrives later
    // through the callback.
    runner.post(&ds, record);
    // The interface thread turns its loop while the UPDATE waits for the lock (the
    // writer's session is in its call: a break reaches it from now on).
    while (activeSessions(other) < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A few more turns of the event loop show that the post stays pending while the interface
    // thread keeps running.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(ds.writing());
    // While the write waits, the dataset reports writing and stays on record 1.
    EXPECT_EQ(ds.recNo(), 1);
    while (outcomes.empty()) {
        // Breaks are repeated, with events processed between them, until the callback has
        // delivered the outcome of the cancelled post.
        session.breakExecution();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].errorMessage, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // The cancelled post leaves the record in Edit with the unsaved value, and no transaction
    // stays open.
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("mine"));
    EXPECT_FALSE(session.inTransaction());

    // Posted again, the write waits until the other session lets the row go.
    runner.post(&ds, record);
    // Fifty milliseconds of events pass with no new outcome, because the row is still held.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(outcomes.size(), 1u);
    // The other session's commit frees the row, and wait then returns after the queued post
    // completes.
    other.commit();
    runner.wait();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].ok) << outcomes[1].errorMessage.toStdString();
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);
    EXPECT_EQ(names(other), (QStringList{"mine", "two"}));

    // A delete the same way.
    ds.next();
    // Row 2 is deleted on the worker, which leaves only row 1 in both the dataset and the table.
    runner.deleteRecord(&ds, record);
    runner.wait();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(names(other), QStringList{"mine"});
}

// The fixture's temporary folders give the DEMO database a fresh data folder in each run.
class DemoDatabaseTest : public testsupport::TempFolders {};

TEST_F(DemoDatabaseTest, DemoIsAPersistentDatabaseInTheDataFolder)
{
    {
        OracleSession session;
        session.setLogonUsername(QStringLiteral("SYSTEM"));
        session.setLogonPassword(QStringLiteral("MANAGER"));
        session.setLogonDatabase(QStringLiteral("DEMO"));
        session.logOn();
        run(session, QStringLiteral("create table kept (n number)"));
        run(session, QStringLiteral("insert into kept values (42)"));
        session.commit();
        // Logging off ends the first session, so the second logon has to find the table in the
        // database file.
        session.logOff();
    }
    EXPECT_TRUE(QFileInfo::exists(dataDir() + QStringLiteral("/demo.db")));
    OracleSession again;
    // The credentials and the database name are given in lower case here and are still accepted.
    again.setLogonUsername(QStringLiteral("system"));
    again.setLogonPassword(QStringLiteral("manager"));
    again.setLogonDatabase(QStringLiteral("demo"));
    again.logOn();
    OracleDataSet ds(&again);
    ds.setSql(QStringLiteral("select n from kept"));
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("N")).asInteger(), 42);

    // Its server's files lie in "demo.db-files", with this month's activity log; its
    // data files lie on drive D:, whose folder is there.
    EXPECT_TRUE(QFileInfo::exists(dataDir() + QStringLiteral("/demo.db-files/var/log/vlmr/LONG_") +
                                  QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QStringLiteral(".log")));
    // The dataset is closed before its SQL is replaced and it is opened again.
    ds.close();
    ds.setSql(QStringLiteral("select distinct substr(file_name, 1, 3) from dba_data_files"));
    ds.open();
    // The first three characters of the data file names are expected to be the drive prefix D:\,
    // whose folder lies under drives/d in the data folder.
    EXPECT_EQ(ds.field(0).asString(), QStringLiteral("D:\\"));
    EXPECT_TRUE(QFileInfo(dataDir() + QStringLiteral("/drives/d/ORADATA/DEMO")).isDir());
}
