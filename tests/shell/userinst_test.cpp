// The installation descriptions window against the simulated server (sim:memory) with
// the demo's ZAQI_UTIL.ZAQI_INST.
#include "shell/userinst.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/userinstlogic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

using shell::DataNavigator;

// The fixture adds three rows to the demo's single DEMO row. ABC1 and ABCD begin with ABC, while
// XABC only contains it, so the filter tests can tell a prefix match from a substring match.
class InstUsers : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // DD.MM.YYYY is the date format the test ANewDescriptionIsTypedInCapitals types in
        // ("15.03.2011").
        main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY"));  // as after a logon
        sql("insert into zaqi_util.zaqi_inst (inst_desc, inst_instance) values ('ABC1', 'A1')");
        sql("insert into zaqi_util.zaqi_inst (inst_desc, inst_instance) values ('ABCD', 'A2')");
        sql("insert into zaqi_util.zaqi_inst (inst_desc, inst_instance) values ('XABC', 'X1')");
        // The rows are committed so every test starts with no open transaction; several tests
        // assert on inTransaction().
        main->osOracle->commit();
    }
    void TearDown() override
    {
        // The short date format is reset so no later test inherits a format changed during this
        // one.
        shell::setShortDateFormat(QStringLiteral("DD.MM.YYYY"));
        WindowTest::TearDown();
    }
    QString committed(const QString& column, const QString& desc)
    {
        const QList<QStringList> rows =
            rowsOf(QStringLiteral("select %1 from zaqi_util.zaqi_inst where inst_desc='%2'").arg(column, desc));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows[0][0];
    }
    TfmInstUsers& open()
    {
        window = WindowTest::open<TfmInstUsers>();
        window->show();
        return *window;
    }
    // Clicks a named button directly; the overload below is for navigator buttons and also waits
    // for their server work.
    void click(const char* name) { part<QAbstractButton>(window, name)->click(); }
    // A navigator button, and whatever it waits for the server to do.
    void click(DataNavigator::Button button)
    {
        part<DataNavigator>(window, "dbnInst")->button(button)->click();
        // stepsEnded must return true, meaning the work the click started on the server has
        // finished, before the caller checks its result.
        EXPECT_TRUE(stepsEnded(window));
    }
    // Collects INST_DESC from every loaded record by row index and sorts the list, so the query's
    // own order does not matter.
    QStringList listed()
    {
        QStringList out;
        OracleDataSet* ds = window->quInstUsers;
        const int col = ds->fieldByName(QStringLiteral("INST_DESC")).index();
        for (int row = 0; row < ds->recordCount(); ++row)
            out << ds->value(row, col).asText();
        out.sort();
        return out;
    }
    // Moves the dataset's current record to the first one with this description. If none matches,
    // the test fails and the cursor is left at eof.
    void goTo(const QString& desc)
    {
        OracleDataSet* ds = window->quInstUsers;
        for (ds->first(); !ds->eof(); ds->next())
            if (ds->fieldByName(QStringLiteral("INST_DESC")).asString() == desc)
                return;
        ADD_FAILURE() << desc.toStdString();
    }
    // The current tab is identified by its page's object name, as in tsParameters or tsHints.
    QString page() { return part<QTabWidget>(window, "pcInst")->currentWidget()->objectName(); }
    void showPage(const char* name) { part<QTabWidget>(window, "pcInst")->setCurrentWidget(part<QWidget>(window, name)); }

    QPointer<TfmInstUsers> window;
};

TEST_F(InstUsers, TheFilterListsTheDescriptionsThatBeginWithIt)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Users Instalation Parameters"));
    // DEMO comes from the demo data, not from SetUp.
    EXPECT_EQ(listed(), (QStringList{"ABC1", "ABCD", "DEMO", "XABC"}));
    EXPECT_EQ(page(), QStringLiteral("tsParameters"));

    QLineEdit* edFilter = part<QLineEdit>(window, "edFilter");
    edFilter->clear();
    QTest::keyClicks(edFilter, QStringLiteral("abc"));
    // Letters typed in lower case appear in capitals in the filter field.
    EXPECT_EQ(edFilter->text(), QStringLiteral("ABC"));
    // Switching to the Hints page first shows that a refresh brings the window back to the
    // Parameters page.
    showPage("tsHints");
    click("btRefresh");
    // XABC is left out: the filter matches the beginning of the description only.
    EXPECT_EQ(listed(), (QStringList{"ABC1", "ABCD"}));
    EXPECT_EQ(page(), QStringLiteral("tsParameters"));

    // An empty filter lists every row again.
    edFilter->clear();
    click("btRefresh");
    EXPECT_EQ(listed(), (QStringList{"ABC1", "ABCD", "DEMO", "XABC"}));
}

TEST_F(InstUsers, ARefreshDuringAnOpenTransactionOnlyAsksToFinishIt)
{
    open();
    // This insert runs in the window's session and is not committed, so a transaction is left
    // open.
    sql("insert into zaqi_util.zaqi_inst (inst_desc, inst_instance) values ('NEW', 'N1')");
    QLineEdit* edFilter = part<QLineEdit>(window, "edFilter");
    edFilter->setText(QStringLiteral("ABC"));
    {
        ScriptedMessages answers{platform::mr::OK};
        click("btRefresh");
        // With a transaction open, the refresh only shows this one message.
        EXPECT_EQ(answers.texts(), QStringList{"Finish Transaction!"});
    }
    // The ABC filter was not applied, and the uncommitted NEW row is not listed either.
    EXPECT_EQ(listed(), (QStringList{"ABC1", "ABCD", "DEMO", "XABC"}));
    EXPECT_TRUE(main->osOracle->inTransaction());
}

TEST_F(InstUsers, EditingStartsFromTheNavigatorAndIsCommitted)
{
    open();
    goTo("DEMO");
    QLineEdit* edVersion = part<QLineEdit>(window, "edVersion");
    EXPECT_EQ(edVersion->text(), QStringLiteral("10.2.0.4"));
    // While browsing, the fields are read-only and Post is disabled.
    EXPECT_TRUE(edVersion->isReadOnly());
    EXPECT_FALSE(part<DataNavigator>(window, "dbnInst")->button(DataNavigator::nbPost)->isEnabled());

    click(DataNavigator::nbEdit);
    EXPECT_FALSE(edVersion->isReadOnly());
    edVersion->selectAll();
    QTest::keyClicks(edVersion, QStringLiteral("11.2.0.1"));
    QPlainTextEdit* meInit = part<QPlainTextEdit>(window, "meInit");
    // The memo shows the stored text's lines split by "\n".
    EXPECT_EQ(meInit->toPlainText(), QStringLiteral("db_name=DEMO\ncompatible=10.2.0.4.0"));
    meInit->moveCursor(QTextCursor::End);
    QTest::keyClick(meInit, Qt::Key_Return);
    QTest::keyClicks(meInit, QStringLiteral("processes=150"));
    click(DataNavigator::nbPost);

    EXPECT_EQ(committed("inst_version", "DEMO"), QStringLiteral("11.2.0.1"));
    // The stored text separates its lines with CR LF and has no line end after the last one.
    EXPECT_EQ(committed("inst_init", "DEMO"), QStringLiteral("db_name=DEMO\r\ncompatible=10.2.0.4.0\r\nprocesses=150"));
    // The post commits, leaving no transaction open, and the fields go back to read-only.
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_TRUE(edVersion->isReadOnly());
}

TEST_F(InstUsers, APostWithOtherWorkOpenAsksFirst)
{
    open();
    goTo("XABC");
    // This update opens a transaction on another row in the window's session before the edit is
    // posted.
    sql("update zaqi_util.zaqi_inst set inst_hints='other' where inst_desc='ABC1'");
    click(DataNavigator::nbEdit);
    QTest::keyClicks(part<QLineEdit>(window, "edCurrent"), QStringLiteral("2.0"));
    {
        ScriptedMessages answers{platform::mr::No};
        click(DataNavigator::nbPost);
        // Posting with that other work open asks first. No leaves the record in Edit state, and
        // ABC1's hints still read empty, so nothing was committed.
        EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
    }
    EXPECT_EQ(window->quInstUsers->state(), OracleDataSet::State::Edit);
    EXPECT_EQ(committed("inst_hints", "ABC1"), QString());
    {
        ScriptedMessages answers{platform::mr::Yes};
        // Yes commits both the edited record and the earlier update.
        click(DataNavigator::nbPost);
    }
    EXPECT_EQ(committed("inst_current", "XABC"), QStringLiteral("2.0"));
    EXPECT_EQ(committed("inst_hints", "ABC1"), QStringLiteral("other"));
}

TEST_F(InstUsers, TheOperatingSystemFormGoesOnlyIntoARowBeingEdited)
{
    open();
    goTo("ABC1");
    showPage("tsOS");
    QPlainTextEdit* meOS = part<QPlainTextEdit>(window, "meOS");
    // While browsing, the Operating System page stays empty even though a form exists.
    EXPECT_EQ(meOS->toPlainText(), QString());  // browsing: left empty
    EXPECT_EQ(window->quInstUsers->state(), OracleDataSet::State::Browse);

    // Editing a row whose INST_OS is empty writes osTemplate() into the field, CR LF line ends and
    // all.
    click(DataNavigator::nbEdit);
    const QString form = QStringLiteral("OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n");
    EXPECT_EQ(userinst::osTemplate(), form);
    EXPECT_EQ(window->quInstUsers->fieldByName("INST_OS").asString(), form);
    meOS->moveCursor(QTextCursor::Start);
    // The end of the first line is just after "OS ... :   ", so "Linux" fills in that line of the
    // form.
    meOS->moveCursor(QTextCursor::EndOfLine);
    QTest::keyClicks(meOS, QStringLiteral("Linux"));
    click(DataNavigator::nbPost);
    EXPECT_EQ(committed("inst_os", "ABC1"),
              QStringLiteral("OS                   :   Linux\r\nHARD DISK    :   \r\nMEMORY        :  \r\n"));

    // A row that has a description of its system keeps it.
    goTo("DEMO");
    click(DataNavigator::nbEdit);
    // DEMO already has OS text, so editing it shows "Linux" rather than the form.
    EXPECT_EQ(meOS->toPlainText(), QStringLiteral("Linux"));
    // Cancel leaves nothing pending for the end of the test.
    click(DataNavigator::nbCancel);
}

TEST_F(InstUsers, ANewDescriptionIsTypedInCapitals)
{
    open();
    click(DataNavigator::nbInsert);
    // Description and instance are typed in lower case but stored in capitals, so the row is
    // looked up as "TEST SITE".
    QTest::keyClicks(part<QLineEdit>(window, "edDesc"), QStringLiteral("test site"));
    QTest::keyClicks(part<QLineEdit>(window, "edInstance"), QStringLiteral("ts1"));
    // The date is typed in SetUp's DD.MM.YYYY format and reads back as 2011-03-15.
    QTest::keyClicks(part<QLineEdit>(window, "edLast"), QStringLiteral("15.03.2011"));
    click(DataNavigator::nbPost);
    EXPECT_EQ(committed("inst_instance", "TEST SITE"), QStringLiteral("TS1"));
    EXPECT_EQ(committed("to_char(inst_last,'YYYY-MM-DD')", "TEST SITE"), QStringLiteral("2011-03-15"));

    // A required column left empty: the server's message, the row stays to be finished.
    click(DataNavigator::nbInsert);
    // Only the description is filled in; the instance stays empty.
    QTest::keyClicks(part<QLineEdit>(window, "edDesc"), QStringLiteral("NO INSTANCE"));
    {
        ScriptedMessages answers{platform::mr::OK};
        click(DataNavigator::nbPost);
        ASSERT_EQ(answers.texts().size(), 1u);
        // A single OK-answered message carries the server's error text, which begins with its
        // error code.
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("ORA-01400"))) << answers.texts()[0].toStdString();
    }
    EXPECT_EQ(window->quInstUsers->state(), OracleDataSet::State::Insert);
    // The record stays in Insert state for the user to finish, and no transaction is left open.
    EXPECT_FALSE(main->osOracle->inTransaction());
    click(DataNavigator::nbCancel);
}

// A post that waits for a row another session holds leaves the window responsive and its
// navigator disabled until the row is free; closing the window meanwhile breaks the wait
// and keeps the window open with the record still being edited.
TEST_F(InstUsers, APostThatWaitsForAHeldRowKeepsTheWindowResponsive)
{
    // A second session updates XABC without committing, so it holds the row the window will try to
    // write.
    OracleSession other;
    logOn(other);
    OracleQuery hold(&other);
    hold.setSql(QStringLiteral("update zaqi_util.zaqi_inst set inst_hints='held' where inst_desc='XABC'"));
    hold.execute();
    open();
    goTo("XABC");
    click(DataNavigator::nbEdit);
    QTest::keyClicks(part<QLineEdit>(window, "edCurrent"), QStringLiteral("2.0"));
    DataNavigator* navigator = part<DataNavigator>(window, "dbnInst");
    const int row = window->quInstUsers->recNo();
    // This post blocks on the held row; a mouse click is used rather than the click helper, which
    // would wait for the post to end.
    QTest::mouseClick(navigator->button(DataNavigator::nbPost), Qt::LeftButton);

    bool ticked = false;
    QTimer::singleShot(20, window, [&] { ticked = true; });
    // The timer firing proves the event loop keeps running while the post waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    // The writer's session is in its call (waiting for the row) from here on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rowsOf(QStringLiteral("select count(*) from v$session where status = 'ACTIVE'"))[0][0].toInt() >= 2; },
        5000));
    // While waiting, the navigator reports busy and Post, Cancel and Prior are disabled; the
    // current record does not move.
    EXPECT_TRUE(navigator->isBusy());
    for (DataNavigator::Button b : {DataNavigator::nbPost, DataNavigator::nbCancel, DataNavigator::nbPrior})
        EXPECT_FALSE(navigator->button(b)->isEnabled()) << b;
    EXPECT_EQ(window->quInstUsers->recNo(), row);
    {
        ScriptedMessages answers{platform::mr::OK};
        // Closing during the wait cancels the server call. Its ORA-01013 text is the only message,
        // answered OK.
        window->close();
        EXPECT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), QStringList{"ORA-01013: user requested cancel of current operation"});
    }
    // The window is not deleted but stays visible, with the record still in Edit state, the typed
    // value kept and no transaction open.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->quInstUsers->state(), OracleDataSet::State::Edit);
    EXPECT_EQ(window->quInstUsers->fieldByName(QStringLiteral("INST_CURRENT")).asString(), QStringLiteral("2.0"));
    EXPECT_FALSE(main->osOracle->inTransaction());

    // Posted again, the record is written once the other session lets the row go.
    QTest::mouseClick(navigator->button(DataNavigator::nbPost), Qt::LeftButton);
    EXPECT_TRUE(navigator->isBusy());
    // Committing the other session releases the row, and the waiting post then finishes.
    other.commit();
    EXPECT_TRUE(stepsEnded(window));
    EXPECT_EQ(window->quInstUsers->state(), OracleDataSet::State::Browse);
    EXPECT_TRUE(navigator->button(DataNavigator::nbPrior)->isEnabled());
    EXPECT_EQ(committed("inst_current", "XABC"), QStringLiteral("2.0"));
    // XABC ends with both changes: inst_hints from the other session and inst_current from the
    // window.
    EXPECT_EQ(committed("inst_hints", "XABC"), QStringLiteral("held"));
}

TEST_F(InstUsers, SlovenianTexts)
{
    // The language is switched before the window opens, so its captions come from the Slovenian
    // texts.
    main->currLanguage = QStringLiteral("SLO");
    main->setSharedTexts();
    open();
    EXPECT_EQ(part<QLabel>(window, "laDesc")->text(), QStringLiteral("Instalacija:"));
    EXPECT_EQ(part<QLabel>(window, "laInstance")->text(), QStringLiteral("Instanca:"));
    EXPECT_EQ(part<QLabel>(window, "laVersion")->text(), QStringLiteral("Verzija:"));
    EXPECT_EQ(part<QLabel>(window, "laCurrent")->text(), QStringLiteral("Zadnja verzija:"));
    EXPECT_EQ(part<QLabel>(window, "laLast")->text(), QStringLiteral("Zadnja instalacija:"));
    QTabWidget* pc = part<QTabWidget>(window, "pcInst");
    QStringList tabs;
    for (int i = 0; i < pc->count(); ++i)
        tabs << pc->tabText(i);
    // The tab captions are compared in page order.
    EXPECT_EQ(tabs, (QStringList{"Parametri", "Init.ora datoteka", "Operacijski sistem", "Arhiviranje",
                                 "Instalacijski dodatki"}));
}

}  // namespace
