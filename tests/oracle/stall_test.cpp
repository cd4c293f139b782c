// A network that holds a call up (the stand-in's stalled calls) holds up neither the
// interface thread nor the user's way out: the logon and a grid's reads of further rows
// run off the interface thread, which goes on handling its events meanwhile.
#include "oracle/common/error.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclelogon.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "support/ocistandin.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool eventually(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 10000)
        QThread::msleep(10);
    return condition();
}

void identify(OracleSession& session, const QString& password)
{
    session.setLogonUsername(QStringLiteral("SYSTEM"));
    session.setLogonPassword(password);
    session.setLogonDatabase(QStringLiteral("STALLED"));
}

}  // namespace

// A logon the network holds up waits with the events running; given up, it leaves the
// session logged off, also when the connection comes later; the next logon goes through,
// and a refused one reports the server's error.
TEST(StalledNetwork, ALogonWaitsWithTheEventsRunningAndCanBeGivenUp)
{
    OracleSession session;
    identify(session, QStringLiteral("MANAGER"));
    OracleLogon logon;
    {
        testsupport::stallOciStandin("OCIServerAttach", true);
        testsupport::Unstall unstall{"OCIServerAttach"};
        testsupport::WhileStalled whileStalled("OCIServerAttach", [&] { logon.cancel(); });
        EXPECT_FALSE(logon.logOn(&session));
        EXPECT_TRUE(whileStalled.stalledSeen);
        EXPECT_GE(whileStalled.turns, 20);
    }
    EXPECT_TRUE(eventually([] { return OracleLogon::abandonedUnderWay() == 0; }));
    EXPECT_FALSE(session.isConnected());

    EXPECT_TRUE(logon.logOn(&session));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.user(), QStringLiteral("SYSTEM"));

    identify(session, QStringLiteral("wrong"));
    try {
        logon.logOn(&session);
        ADD_FAILURE() << "a wrong password logged on";
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 1017);
    }
    EXPECT_FALSE(session.isConnected());
}

// A grid's read of further rows that the network holds up waits with the events
// running, and a break ends it with ORA-01013; the rows read before stay, and the grid
// reads no further by itself (the broken fetch ended the cursor).
TEST(StalledNetwork, ABreakReachesAGridsReadThatTheNetworkHoldsUp)
{
    OracleSession session;
    identify(session, QStringLiteral("MANAGER"));
    session.logOn();
    QObject window;
    OracleRunner runner(&window);
    OracleDataSet ds(&session);
    ds.setReadBuffer(25);
    ds.setFetchRunner(&runner);
    ds.setSql(QStringLiteral("select level n from dual connect by level <= 200"));
    ds.open();
    OracleDataSetModel model(&ds);
    QStringList errors;
    QObject::connect(&model, &OracleDataSetModel::errorOccurred, [&](const QString& m) { errors << m; });
    ASSERT_EQ(model.rowCount(), 25);
    {
        testsupport::stallOciStandin("OCIStmtFetch2", true);
        testsupport::Unstall unstall{"OCIStmtFetch2"};
        testsupport::WhileStalled whileStalled("OCIStmtFetch2", [&] {
            EXPECT_FALSE(model.canFetchMore({})) << "one read at a time";
            session.breakExecution();
        });
        model.fetchMore({});
        EXPECT_TRUE(whileStalled.stalledSeen);
        EXPECT_GE(whileStalled.turns, 20);
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ORA-01013"))) << errors[0].toStdString();
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_FALSE(model.canFetchMore({}));
    // The session goes on, and so does a read that the network does not hold up.
    ds.close();
    ds.open();
    ds.last();
    EXPECT_EQ(ds.recordCount(), 200);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("N")).asInteger(), 200);
    EXPECT_FALSE(model.canFetchMore({}));
}
