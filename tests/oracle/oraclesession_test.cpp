#include "fixture.h"
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

using fake::Answer;

namespace {

ora::OracleError errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ora::OracleError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return {};
}

}  // namespace

TEST(OracleSessionTest, LogsOnAndOffAgainAndAgainOnTheSameObject)
{
    fake::Server server;
    OracleSession session;
    session.setObjectName(QStringLiteral("osOracle"));
    session.setBackend(&server);
    session.setLogonUsername(QStringLiteral("system"));
    session.setLogonPassword(QStringLiteral("manager"));
    session.setLogonDatabase(QStringLiteral("FAKE"));
    QSignalSpy on(&session, &OracleSession::loggedOn);
    QSignalSpy off(&session, &OracleSession::loggedOff);
    for (int i = 0; i < 3; ++i) {
        session.logOn();
        EXPECT_TRUE(session.isConnected());
        EXPECT_EQ(session.user(), QStringLiteral("SYSTEM"));
        session.logOff();
        EXPECT_FALSE(session.isConnected());
        EXPECT_EQ(server.openSessions(), 0);
    }
    EXPECT_EQ(on.count(), 3);
    EXPECT_EQ(off.count(), 3);

    session.setConnectMode(ora::ConnectMode::SysDba);
    session.logOn();
    EXPECT_EQ(session.user(), QStringLiteral("SYS"));
    session.logOn();  // a second logon replaces the first session
    EXPECT_EQ(server.openSessions(), 1);
}

TEST(OracleSessionTest, FailedLogonLeavesTheSessionUnconnected)
{
    fake::Server server;
    OracleSession session;
    session.setBackend(&server);
    session.setLogonUsername(QStringLiteral("scott"));
    session.setLogonPassword(QStringLiteral("wrong"));
    const ora::OracleError e = errorOf([&] { session.logOn(); });
    EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_FALSE(session.isConnected());

    OracleQuery q(&session);
    q.setSql(QStringLiteral("begin null; end;"));
    EXPECT_EQ(errorOf([&] { q.execute(); }).code(), 1012);
    EXPECT_EQ(errorOf([&] { session.commit(); }).code(), 1012);
}

class BackEndChoiceTest : public testsupport::TempFolders {};

TEST_F(BackEndChoiceTest, ConnectStringsChooseTheBackEnd)
{
    EXPECT_EQ(oracle::resolveConnectString(QStringLiteral("demo")),
              QStringLiteral("sim:") + dataDir() + QStringLiteral("/demo.db"));
    EXPECT_EQ(oracle::resolveConnectString(QStringLiteral("sim:memory")), QStringLiteral("sim:memory"));
    EXPECT_EQ(oracle::resolveConnectString(QStringLiteral("ORCL")), QStringLiteral("ORCL"));

    // Any other string reaches the default back end: here the OCI client over the
    // stand-in library, whose demo database has no SCOTT.
    OracleSession session;
    session.setLogonUsername(QStringLiteral("scott"));
    session.setLogonPassword(QStringLiteral("tiger"));
    session.setLogonDatabase(QStringLiteral("ORCL"));
    EXPECT_EQ(errorOf([&] { session.logOn(); }).message(),
              QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_EQ(&oracle::backendFor(QStringLiteral("ORCL")), &oci::backend());
}

TEST(OracleSessionTest, ARegisteredBackEndServesItsConnectStrings)
{
    // Back ends are asked in the order of their registration; the simulated server was
    // registered when the test program started.
    static fake::Server first, second;
    oracle::registerBackend([](const QString& s) { return s.startsWith(QLatin1String("fake:")); }, first);
    oracle::registerBackend([](const QString& s) { return s.startsWith(QLatin1String("fake")); }, second);
    EXPECT_EQ(&oracle::backendFor(QStringLiteral("fake:one")), &first);
    EXPECT_EQ(&oracle::backendFor(QStringLiteral("fake2")), &second);
    EXPECT_NE(&oracle::backendFor(QStringLiteral("sim:memory")), &first);

    OracleSession session;
    session.setLogonUsername(QStringLiteral("scott"));
    session.setLogonPassword(QStringLiteral("manager"));
    session.setLogonDatabase(QStringLiteral("fake:one"));
    session.logOn();
    EXPECT_TRUE(session.isConnected());
    session.logOff();
}

TEST(OracleSessionTest, NetServiceNamesComeFromTnsnamesPlusDemo)
{
    const QByteArray old = qgetenv("TNS_ADMIN");
    QTemporaryDir dir;
    qputenv("TNS_ADMIN", dir.path().toUtf8());
    EXPECT_EQ(oracle::netServiceNames(), QStringList{QStringLiteral("DEMO")});

    QFile f(dir.filePath(QStringLiteral("tnsnames.ora")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# a comment = (not an entry)\n"
            "prod =\n"
            "  (DESCRIPTION =\n"
            "    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))  # HOST = x\n"
            "    (CONNECT_DATA = (SERVICE_NAME = prod)))\n"
            "test, Dev.world = (DESCRIPTION = (ADDRESS = (HOST = db2)))\n"
            "PROD=(DESCRIPTION=(ADDRESS=(HOST=db3)))\n"
            "demo = (DESCRIPTION = (ADDRESS = (HOST = db4)))\n");
    f.close();
    EXPECT_EQ(oracle::netServiceNames(), (QStringList{"DEMO", "DEV.WORLD", "PROD", "TEST"}));
    qputenv("TNS_ADMIN", old);
}

TEST_F(FakeSessionTest, TransactionStateFollowsDmlCommitAndRollback)
{
    QSignalSpy spy(&session, &OracleSession::transactionStateChanged);
    OracleQuery q(&session);
    q.setSql(QStringLiteral("update emp set sal = sal + 1"));
    q.execute();
    EXPECT_TRUE(session.inTransaction());
    session.commit();
    EXPECT_FALSE(session.inTransaction());
    q.execute();
    session.rollback();
    ASSERT_EQ(spy.count(), 4);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_EQ(server.statements(), (QStringList{"update emp set sal = sal + 1", "COMMIT",
                                                "update emp set sal = sal + 1", "ROLLBACK"}));
}

TEST_F(FakeSessionTest, ServerOutputIsReadUntilNoLineIsLeft)
{
    server.serverOutput = {QStringLiteral("first"), QStringLiteral("second")};
    EXPECT_FALSE(session.dbmsOutputLine());  // not enabled
    session.enableDbmsOutput(100000);
    EXPECT_EQ(session.dbmsOutputLine(), QStringLiteral("first"));
    EXPECT_EQ(session.dbmsOutputLines(), QStringList{QStringLiteral("second")});
    EXPECT_FALSE(session.dbmsOutputLine());
}

TEST_F(FakeSessionTest, DateFormatIsTheServersAfterAlterSession)
{
    EXPECT_EQ(session.dateFormat(), QStringLiteral("DD-MON-RR"));
    OracleQuery q(&session);
    q.setSql(QStringLiteral("alter session set nls_date_format=\"DD.MM.YYYY\""));
    q.execute();
    EXPECT_EQ(session.dateFormat(), QStringLiteral("DD.MM.YYYY"));
}

TEST_F(FakeSessionTest, BusyHookRunsAroundCallsOfTheInterfaceThreadOnly)
{
    QStringList calls;
    OracleSession::setBusyCursorHook([&](bool busy) { calls.append(busy ? "busy" : "idle"); });
    session.commit();
    EXPECT_EQ(calls, (QStringList{"busy", "idle"}));
    calls.clear();
    std::thread worker([&] { session.commit(); });
    worker.join();
    EXPECT_TRUE(calls.isEmpty());
    OracleSession::setBusyCursorHook({});
}

TEST_F(FakeSessionTest, BreakCancelsTheRunningCallAndTheSessionStaysUsable)
{
    Answer slow;
    slow.blockUntilCancelled = true;
    server.on(QStringLiteral("begin dbms_lock.sleep(1000); end;"), slow);
    OracleQuery q(&session);
    q.setSql(QStringLiteral("begin dbms_lock.sleep(1000); end;"));
    std::optional<ora::OracleError> error;
    std::thread worker([&] {
        try {
            q.execute();
        } catch (const ora::OracleError& e) {
            error = e;
        }
    });
    ASSERT_TRUE(server.waitUntilBlocked());
    // The worker holds the session: the break must not wait for it.
    session.breakExecution();
    worker.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("ORA-01013: user requested cancel of current operation"));

    q.setSql(QStringLiteral("begin null; end;"));
    EXPECT_NO_THROW(q.execute());
    session.breakExecution();  // no call runs: nothing happens
    EXPECT_NO_THROW(q.execute());
}

namespace {

// A worker thread running q, a statement the server holds until the call is broken.
std::thread heldCall(fake::Server& server, OracleQuery& q)
{
    Answer slow;
    slow.blockUntilCancelled = true;
    server.on(QStringLiteral("slow"), slow);
    q.setSql(QStringLiteral("slow"));
    return std::thread([&q] {
        try {
            q.execute();
        } catch (const ora::OracleError&) {
        }
    });
}

}  // namespace

TEST_F(FakeSessionTest, CallsOfOneSessionWaitForEachOtherWhileOtherSessionsRun)
{
    OracleSession other;
    other.setBackend(&server);
    other.setLogonUsername(QStringLiteral("hr"));
    other.setLogonPassword(QStringLiteral("manager"));
    other.logOn();

    OracleQuery q(&session);
    std::thread worker = heldCall(server, q);
    ASSERT_TRUE(server.waitUntilBlocked());
    std::atomic<bool> committed{false};
    std::thread waiter([&] {
        session.commit();
        committed = true;
    });
    // The other session works while the first one is busy on the worker thread.
    OracleQuery otherQuery(&other);
    otherQuery.setSql(QStringLiteral("update dept set loc = 'X'"));
    otherQuery.execute();
    EXPECT_EQ(otherQuery.rowsProcessed(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(committed);  // waits for the worker's call
    session.breakExecution();
    worker.join();
    waiter.join();
    EXPECT_TRUE(committed);
}

// A dataset closed on the interface thread while a worker's call holds the session lets
// its cursor go without waiting for that call.
TEST_F(FakeSessionTest, ACursorLetGoDuringAnotherThreadsCallDoesNotWaitForIt)
{
    server.on(QStringLiteral("select * from dept"),
              Answer::query({fake::column(QStringLiteral("DNAME"))},
                            {{fake::text("ACCOUNTING")}, {fake::text("RESEARCH")}, {fake::text("SALES")}}));
    OracleDataSet ds(&session);
    ds.setReadBuffer(1);
    ds.setSql(QStringLiteral("select * from dept"));
    ds.open();
    ASSERT_FALSE(ds.allFetched());

    OracleQuery q(&session);
    std::thread worker = heldCall(server, q);
    ASSERT_TRUE(server.waitUntilBlocked());
    // Should the close wait after all, the worker's call is broken after a while.
    std::atomic<bool> closed{false};
    std::atomic<bool> waited{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 50 && !closed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!closed) {
            waited = true;
            session.breakExecution();
        }
    });
    ds.close();
    closed = true;
    watchdog.join();
    EXPECT_FALSE(waited) << "the close waited for the worker's call";
    session.breakExecution();
    worker.join();
    // The session goes on: the cursor was closed with the next call.
    ds.open();
    EXPECT_EQ(ds.field(0).asString(), QStringLiteral("ACCOUNTING"));
}

TEST_F(FakeSessionTest, LogOffClosesTheDatasetsOfTheSession)
{
    server.on(QStringLiteral("select * from dual"),
              Answer::query({fake::column(QStringLiteral("DUMMY"), ora::Type::Varchar2, 1)}, {{fake::text("X")}}));
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from dual"));
    ds.open();
    ASSERT_TRUE(ds.isActive());
    session.logOff();
    EXPECT_FALSE(ds.isActive());
    session.logOn();
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("dummy")).asString(), QStringLiteral("X"));
}
