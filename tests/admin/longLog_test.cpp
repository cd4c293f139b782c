// The long-logins window against the simulated server: sessions logged on at known times
// around the cut-off, each with the operating-system user the server gives it; wrong
// dates and a user without the right to read V$SESSION.
#include "admin/longLog.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;
constexpr int OK = 1;

class LongLogins : public testsupport::WindowTest {
protected:
    void TearDown() override
    {
        server->setClock(std::nullopt);
        sessions_.clear();
        WindowTest::TearDown();
    }
    // A session of the user logged on at the moment, as the server makes it.
    void logOnAt(const QString& user, const ora::DateTime& at)
    {
        server->setClock(at);
        sessions_.push_back(std::make_unique<OracleSession>());
        logOn(*sessions_.back(), user, user);
        server->setClock(std::nullopt);
    }
    TfmLongLogins& open()
    {
        window = WindowTest::open<TfmLongLogins>();
        window->show();
        return *window;
    }
    void refresh(const QString& date, const QString& minute = QStringLiteral("59"))
    {
        part<QLineEdit>(window, "edDatum")->setText(date);
        part<QLineEdit>(window, "edMin")->setText(minute);
        part<QPushButton>(window, "btRefresh")->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    // "USERNAME OSUSER LOGON_TIME" of every session listed, in the order of their sids.
    QStringList listed() const
    {
        QStringList out;
        OracleDataSet* ds = window->quLongLogins;
        if (!ds->isActive())
            return out;
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(QStringLiteral("USERNAME")).asString() + u' ' +
                       ds->fieldByName(QStringLiteral("OSUSER")).asString() + u' ' +
                       ds->fieldByName(QStringLiteral("LOGON_TIME")).asDateTime().isoText().left(16);
        return out;
    }
    bool gridShown() const { return !part<QTableView>(window, "dbLogini")->isHidden(); }
    // The queries of V$SESSION sent since the last call.
    int sessionQueries()
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        int n = 0;
        for (const auto& e : server->hooks().log)
            n += e.sql.contains(QLatin1String("v$session"), Qt::CaseInsensitive) ? 1 : 0;
        server->hooks().log.clear();
        return n;
    }

    TfmLongLogins* window = nullptr;

private:
    std::vector<std::unique_ptr<OracleSession>> sessions_;
};

TEST_F(LongLogins, ListsTheSessionsLoggedOnBeforeTheMoment)
{
    sql(QStringLiteral("create user LONGUSERNAME_ABCDEFGH identified by LONGUSERNAME_ABCDEFGH"));
    sql(QStringLiteral("grant create session to LONGUSERNAME_ABCDEFGH"));
    logOnAt(QStringLiteral("VLMR"), ora::DateTime::fromParts(2015, 3, 1, 10, 0, 0));
    logOnAt(QStringLiteral("KORNAB"), ora::DateTime::fromParts(2015, 3, 1, 23, 58, 0));
    logOnAt(QStringLiteral("ZAQI_UTIL"), ora::DateTime::fromParts(2015, 3, 1, 23, 59, 0));
    logOnAt(QStringLiteral("LONGUSERNAME_ABCDEFGH"), ora::DateTime::fromParts(2015, 2, 2, 9, 30, 0));
    const QString os = sim::Server::clientProcess().osUser;
    ASSERT_FALSE(os.isEmpty());

    open();
    EXPECT_EQ(part<QLineEdit>(window, "edDatum")->text(), "");
    EXPECT_EQ(part<QLineEdit>(window, "edUra")->text(), "23");
    EXPECT_EQ(part<QLineEdit>(window, "edMin")->text(), "59");
    EXPECT_FALSE(gridShown());

    // Before 23:59 on the day: the logon at 23:59 itself is not earlier; the instance's
    // own processes (no user name) never show; the long user name is cut to 15
    // characters; every session carries the operating-system user of its client.
    refresh(QStringLiteral("01.03.2015"));
    EXPECT_TRUE(gridShown());
    EXPECT_EQ(listed(), (QStringList{"VLMR " + os + " 2015-03-01 10:00", "KORNAB " + os + " 2015-03-01 23:58",
                                     "LONGUSERNAME_AB " + os + " 2015-02-02 09:30"}));
    refresh(QStringLiteral("01.03.2015"), QStringLiteral("58"));
    EXPECT_EQ(listed(), (QStringList{"VLMR " + os + " 2015-03-01 10:00", "LONGUSERNAME_AB " + os + " 2015-02-02 09:30"}));
    refresh(QStringLiteral("02.03.2015"), QStringLiteral("00"));
    EXPECT_EQ(listed().size(), 4);
}

TEST_F(LongLogins, AWrongDateSaysSoAndKeepsTheGridWithoutRows)
{
    logOnAt(QStringLiteral("VLMR"), ora::DateTime::fromParts(2015, 3, 1, 10, 0, 0));
    open();
    {
        // Before any successful query the grid stays hidden.
        ScriptedMessages answers{OK};
        refresh(QString());
        EXPECT_EQ(answers.texts(), QStringList{"Incorrect date (DD.MM.YYYY  HH:MI)!"});
        EXPECT_FALSE(gridShown());
    }
    refresh(QStringLiteral("01.03.2015"));
    ASSERT_EQ(listed().size(), 1);
    sessionQueries();
    for (const char* wrong : {"", "31.02.2015", "1.13.2015", "abc"}) {
        ScriptedMessages answers{OK};
        refresh(QLatin1String(wrong));
        EXPECT_EQ(answers.texts(), QStringList{"Incorrect date (DD.MM.YYYY  HH:MI)!"}) << wrong;
        EXPECT_TRUE(gridShown()) << wrong;
        EXPECT_TRUE(listed().isEmpty()) << wrong;
        // Refused before the query: whether the server converts the moment depends on
        // the sessions it finds.
        EXPECT_EQ(sessionQueries(), 0) << wrong;
    }
}

TEST_F(LongLogins, AServerFailureShowsTheServersMessage)
{
    logOnAt(QStringLiteral("VLMR"), ora::DateTime::fromParts(2015, 3, 1, 10, 0, 0));
    open();
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression("v\\$session"), 1, 1031, {}});
    }
    ScriptedMessages answers{OK};
    refresh(QStringLiteral("01.03.2015"));
    EXPECT_EQ(answers.texts(), QStringList{"ORA-01031: insufficient privileges"});
    EXPECT_FALSE(gridShown());
}

// The list is read on the worker: while the server holds it the window answers and
// Refresh waits; Escape breaks the read, and so does closing the window.
TEST_F(LongLogins, EscapeOrClosingBreaksAHeldRead)
{
    logOnAt(QStringLiteral("VLMR"), ora::DateTime::fromParts(2015, 3, 1, 10, 0, 0));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    blockStatements("from v\\$session");
    statements();  // what came before is no sign of the held read
    auto* date = part<QLineEdit>(window, "edDatum");
    date->setText(QStringLiteral("01.03.2015"));
    QTest::mouseClick(part<QPushButton>(window, "btRefresh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from v\\$session"); }, 10000));
    EXPECT_FALSE(part<QPushButton>(window, "btRefresh")->isEnabled());
    QTest::mouseClick(date, Qt::LeftButton);
    QTest::keyClick(date, Qt::Key_End);
    QTest::keyClicks(date, "9");
    EXPECT_EQ(date->text(), "01.03.20159");
    {
        ScriptedMessages answers{OK};
        QTest::keyClick(date, Qt::Key_Escape);
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    }
    EXPECT_FALSE(gridShown());
    EXPECT_TRUE(part<QPushButton>(window, "btRefresh")->isEnabled());

    date->setText(QStringLiteral("01.03.2015"));
    part<QPushButton>(window, "btRefresh")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return sessionQueries() > 0; }, 10000));
    QPointer<TfmLongLogins> w = window;
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isNull(); }, 5000));
    blockStatements("no statement holds this");
    sql(QStringLiteral("commit"));  // the session is free
}

TEST_F(LongLogins, SlovenianTexts)
{
    logOnAt(QStringLiteral("VLMR"), ora::DateTime::fromParts(2015, 3, 1, 10, 0, 0));
    main->currLanguage = QStringLiteral("SLO");
    open();
    EXPECT_EQ(window->windowTitle(), "Prijave daljše kot...");
    ScriptedMessages answers{OK};
    refresh(QString());
    EXPECT_EQ(answers.texts(), QStringList{"Napačen datum (DD.MM.LLLL  UU:MI)!"});
}

}  // namespace
