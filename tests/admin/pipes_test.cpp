// The pipes window against the simulated server: the application's pipes of several
// users, a SYS pipe and an orphan; the filters, the sort orders and the removal.
#include "admin/pipes.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;
constexpr int Yes = 6, No = 7, OK = 1;

class Pipes : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql(QStringLiteral("create user ORPH identified by ORPH"));
        sql(QStringLiteral("grant create session to ORPH"));
        makePipe("VLMR", "VLMR", "LOCK12", 300);
        makePipe("KORNAB", "KORNAB", "ALARM3", 500);
        makePipe("KORNAB", "KORNAB", "AUDIT", 100);
        makePipe("VLMR", "VLMR", "SEMAPHOR_X", 100);
        makePipe("VLMR", "VLMR", "VTEP1", 200);
        makePipe("VLMR", "VLMR", "OTHER", 200);
        makePipe("SYS", "change_on_install", "LOCKSYS", 100);
        makePipe("ORPH", "ORPH", "LOCK99", 400);
        sql(QStringLiteral("drop user ORPH cascade"));
    }
    void makePipe(const char* user, const char* password, const char* name, int size)
    {
        OracleSession s;
        if (QLatin1String(user) == QLatin1String("SYS"))
            s.setConnectMode(ora::ConnectMode::SysDba);
        logOn(s, QLatin1String(user), QLatin1String(password));
        OracleQuery q(&s);
        q.setSql(QStringLiteral("declare r integer; begin r := dbms_pipe.create_pipe('%1', %2); end;")
                     .arg(QLatin1String(name))
                     .arg(size));
        q.execute();
    }
    TfmPipes& open()
    {
        window = WindowTest::open<TfmPipes>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));
        return *window;
    }
    // "USER NAME" of every row listed.
    QStringList listed()
    {
        QStringList out;
        OracleDataSet* ds = window->quPipes;
        for (ds->first(); !ds->eof(); ds->next())
            out << (ds->fieldByName(QStringLiteral("USERNAME")).asString() + u' ' +
                    ds->fieldByName(QStringLiteral("NAME")).asString());
        return out;
    }
    void refresh()
    {
        part<QPushButton>(window, "btRefresh")->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    void remove()
    {
        part<QPushButton>(window, "btDelete")->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    TfmPipes* window = nullptr;
};

TEST_F(Pipes, ListsTheApplicationsPipesInEachOrder)
{
    open();
    // By name: SEMAPHOR_X, OTHER and SYS's pipe are left out; the orphan has no user.
    EXPECT_EQ(listed(), (QStringList{"KORNAB ALARM3", "KORNAB AUDIT", "VLMR LOCK12", " LOCK99", "VLMR VTEP1"}));
    part<QRadioButton>(window, "rbUser")->click();
    refresh();
    EXPECT_EQ(listed(), (QStringList{"KORNAB ALARM3", "KORNAB AUDIT", "VLMR LOCK12", "VLMR VTEP1", " LOCK99"}));
    part<QRadioButton>(window, "rbSize")->click();
    refresh();
    EXPECT_EQ(listed(), (QStringList{"KORNAB ALARM3", " LOCK99", "VLMR LOCK12", "VLMR VTEP1", "KORNAB AUDIT"}));

    // Filters: the user in any case, the pipe's beginning; only the hanging ones.
    part<QLineEdit>(window, "edUsername")->setText(QStringLiteral("korn"));
    refresh();
    EXPECT_EQ(listed(), (QStringList{"KORNAB ALARM3", "KORNAB AUDIT"}));
    part<QLineEdit>(window, "edUsername")->clear();
    part<QLineEdit>(window, "edPipe")->setText(QStringLiteral("LOCK"));
    refresh();
    EXPECT_EQ(listed(), (QStringList{" LOCK99", "VLMR LOCK12"}));
    part<QLineEdit>(window, "edPipe")->clear();
    part<QCheckBox>(window, "cbHanging")->setChecked(true);
    refresh();
    EXPECT_EQ(listed(), QStringList{" LOCK99"});
}

TEST_F(Pipes, ClosesTheChosenPipeAfterTheQuestion)
{
    logOn(*main->osOracle, QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    TfmPipes& w = open();
    part<QLineEdit>(window, "edPipe")->setText(QStringLiteral("LOCK12"));
    refresh();
    {
        ScriptedMessages answers{No};
        remove();
        EXPECT_EQ(answers.texts(), QStringList{"Delete pipe ?"});
    }
    EXPECT_EQ(listed(), QStringList{"VLMR LOCK12"});
    {
        ScriptedMessages answers{Yes};
        remove();
    }
    EXPECT_TRUE(listed().isEmpty());

    // Another user's private pipe: the rights hint with the server's message; the list
    // stays as the refresh shows it.
    part<QLineEdit>(window, "edPipe")->setText(QStringLiteral("ALARM"));
    refresh();
    {
        ScriptedMessages answers{Yes, OK};
        remove();
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(answers.texts()[1].startsWith("Rights problem! Connect as SYS user!\nORA-23322"))
            << answers.texts()[1].toStdString();
    }
    EXPECT_EQ(listed(), QStringList{"KORNAB ALARM3"});
    EXPECT_EQ(w.windowTitle(), "Editing Pipes");
}

// The statements run on the worker: while the server holds the list the window answers
// and Refresh and Delete wait; Escape breaks the read, and so does closing the window.
TEST_F(Pipes, EscapeOrClosingBreaksAHeldRead)
{
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    blockStatements("from V\\$DB_PIPES");
    statements();  // what came before is no sign of the held read
    auto* user = part<QLineEdit>(window, "edUsername");
    QTest::mouseClick(part<QPushButton>(window, "btRefresh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from V\\$DB_PIPES"); }, 10000));
    EXPECT_FALSE(part<QPushButton>(window, "btRefresh")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(window, "btDelete")->isEnabled());
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::keyClicks(user, "vl");
    EXPECT_EQ(user->text(), "vl");
    {
        ScriptedMessages answers{OK};
        QTest::keyClick(user, Qt::Key_Escape);
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    }
    EXPECT_TRUE(part<QPushButton>(window, "btDelete")->isEnabled());

    part<QPushButton>(window, "btRefresh")->click();
    QPointer<TfmPipes> w = window;
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isNull(); }, 5000));
    blockStatements("no statement holds this");
    sql(QStringLiteral("commit"));  // the session is free
}

TEST_F(Pipes, SlovenianTexts)
{
    main->currLanguage = QStringLiteral("SLO");
    open();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Ažuriranje pipe sistema"));
    EXPECT_EQ(part<QPushButton>(window, "btRefresh")->text(), QString::fromUtf8("&Osveži"));
    EXPECT_EQ(window->nizNoRights, "Nimate pravic za brisanje! Prijavite se kot SYS uporabnik!");
}

}  // namespace
