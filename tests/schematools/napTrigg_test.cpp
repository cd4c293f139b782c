// The triggers window against the simulated server: one trigger and all of them switched,
// the question before "All", a failing trigger among many, Escape, the body memo.
#include "schematools/napTrigg.h"

#include "oracle/oracledataset.h"
#include "oracle/sim/server.h"
#include "support/scriptedmessages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// Each test starts from three triggers DT_TR1, DT_TR2 and DT_TR3 on SYSTEM.DT_T, all disabled,
// with SYSTEM as the program's current owner.
class DisTrigg : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Set before any window opens; the first test expects the owner field of a freshly opened
        // window to read SYSTEM.
        main->currOwner = "SYSTEM";
        sql("create table SYSTEM.DT_T (a number)");
        for (const char* name : {"DT_TR1", "DT_TR2", "DT_TR3"}) {
            sql(QString("create trigger SYSTEM.%1 before insert on SYSTEM.DT_T for each row begin :new.a := 1; end;")
                    .arg(name));
            // Each trigger is disabled right after creation. The disabled list, which the window
            // shows by default, therefore holds all three, and the enabled list holds none.
            sql(QString("alter trigger SYSTEM.%1 disable").arg(name));
        }
    }
    // Reads the statuses from the server itself, not from the window's list, so a check sees what
    // Enable or Disable really changed. The status is pasted into the query text, so callers pass
    // only ENABLED or DISABLED. Names come back sorted.
    QStringList withStatus(const QString& status)
    {
        QStringList names;
        for (const QStringList& r : rowsOf("select trigger_name from dba_triggers where owner='SYSTEM' and "
                                           "trigger_name like 'DT_TR%' and status='" + status + "' order by 1"))
            names << r[0];
        return names;
    }
    // Walks the window's dataset to its end, which leaves the current row past the last one; tests
    // call first() again before Enable or Disable. Sorting makes the result independent of the
    // order the window lists in.
    static QStringList listed(TfmDisTrigg* w)
    {
        QStringList names;
        for (w->quTrigg->first(); !w->quTrigg->eof(); w->quTrigg->next())
            names << w->quTrigg->fieldByName("TRIGGER_NAME").asString();
        names.sort();
        return names;
    }
    // Opens the window and lists the triggers with Refresh. The wait is an EXPECT, so a test still
    // gets the window if the steps did not end.
    TfmDisTrigg* listedWindow()
    {
        auto* w = open<TfmDisTrigg>();
        w->btRefreshClick();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
};

TEST_F(DisTrigg, SwitchesTheCurrentTriggerOnly)
{
    auto* w = listedWindow();
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "SYSTEM");
    EXPECT_TRUE(part<QRadioButton>(w, "rbDisabled")->isChecked());
    EXPECT_EQ(listed(w), (QStringList{"DT_TR1", "DT_TR2", "DT_TR3"}));
    w->quTrigg->first();
    const QString current = w->quTrigg->fieldByName("TRIGGER_NAME").asString();
    // What was sent so far is read and dropped, so the check after Enable looks only at the
    // statements that followed.
    statements();
    w->btEnableClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(statements().contains("alter trigger SYSTEM." + current + " ENABLE"));
    EXPECT_EQ(withStatus("ENABLED"), QStringList{current});
    EXPECT_EQ(listed(w).size(), 3) << "the list is read again only by Refresh";
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    // Two remain: the window lists disabled triggers, and one of them is now enabled.
    EXPECT_EQ(listed(w).size(), 2);

    part<QRadioButton>(w, "rbEnabled")->setChecked(true);  // lists the enabled ones
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(listed(w), QStringList{current});
    w->quTrigg->first();
    // The enabled list holds only the one trigger, so first() makes it current and Disable returns
    // all three to disabled.
    w->btDisableClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(withStatus("ENABLED").isEmpty());
}

// Triggers of any name: Enable and Disable switch exactly the trigger of the current
// row, not one whose name reads the same unquoted.
TEST_F(DisTrigg, TriggersOfAnyNameAreSwitchedByTheirNames)
{
    // The owner's name needs quotes too.
    sql("create user \"Q T\" identified by QT");
    // The table lives under the quoted owner too, so every statement the window builds has to
    // quote the owner as well as the trigger.
    sql("create table \"Q T\".T (a number)");
    // One trigger per awkward name, each quoted through shell::sqlName so the server stores the
    // name exactly as written.
    for (const QString& x : testsupport::awkwardObjects())
        sql(QString("create trigger \"Q T\".%1 before insert on \"Q T\".T for each row begin null; end;")
                .arg(shell::sqlName(x)));
    // Lists the enabled triggers of "Q T" straight from the server, sorted, for comparison with
    // the baseline all.
    auto enabled = [this] {
        QStringList names;
        for (const QStringList& r :
             rowsOf("select trigger_name from dba_triggers where owner = 'Q T' and status = 'ENABLED' order by 1"))
            names << r[0];
        return names;
    };
    // Taken before the window switches anything; each pass of the loop must leave the server back
    // at this list.
    const QStringList all = enabled();
    auto* w = open<TfmDisTrigg>();
    part<QLineEdit>(w, "edOwner")->setText("Q T");
    part<QRadioButton>(w, "rbEnabled")->setChecked(true);
    ASSERT_TRUE(stepsEnded(w));
    // For each name, a pass disables that trigger and checks that only it left the enabled list.
    // It then checks that the disabled list holds just it, enables it again and returns to the
    // enabled list, so every pass starts from the same state.
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        w->btRefreshClick();
        ASSERT_TRUE(stepsEnded(w));
        w->quTrigg->first();
        // Exact string comparison, so a name that differs only in case or quoting is passed over;
        // reaching eof means the trigger was not listed, and the assertion stops the pass.
        while (!w->quTrigg->eof() && w->quTrigg->fieldByName("TRIGGER_NAME").asString() != n.name)
            w->quTrigg->next();
        ASSERT_FALSE(w->quTrigg->eof());
        w->btDisableClick();
        ASSERT_TRUE(stepsEnded(w));
        QStringList others = all;
        others.removeOne(n.name);
        EXPECT_EQ(enabled(), others);
        // Switching the radio button lists the disabled triggers without Refresh; only the one
        // just disabled should be there.
        part<QRadioButton>(w, "rbDisabled")->setChecked(true);
        ASSERT_TRUE(stepsEnded(w));
        ASSERT_EQ(listed(w), QStringList{n.name});
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(enabled(), all);
        part<QRadioButton>(w, "rbEnabled")->setChecked(true);
        ASSERT_TRUE(stepsEnded(w));
    }
}

TEST_F(DisTrigg, AllAsksFirstAndSwitchesEveryListedTrigger)
{
    auto* w = listedWindow();
    part<QCheckBox>(w, "cbAll")->setChecked(true);
    {
        // The answer scripted here is the one the check below the block treats as declining: no
        // trigger may be enabled after it.
        ScriptedMessages answers{7};
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        // All asks once, with this text, before any statement is sent.
        EXPECT_EQ(answers.texts(), QStringList{"ENABLE every listed trigger?"});
    }
    EXPECT_TRUE(withStatus("ENABLED").isEmpty()) << "No switches nothing";
    {
        // With this answer the window goes on and enables every listed trigger.
        ScriptedMessages answers{6};
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
    }
    EXPECT_EQ(withStatus("ENABLED"), (QStringList{"DT_TR1", "DT_TR2", "DT_TR3"}));
    // The list is read again after All; the window still lists disabled triggers, and none is
    // left.
    EXPECT_TRUE(listed(w).isEmpty()) << "the list is read again";
}

TEST_F(DisTrigg, AFailingTriggerDoesNotStopTheOthers)
{
    auto* w = listedWindow();
    part<QCheckBox>(w, "cbAll")->setChecked(true);
    {
        // The server's hooks are guarded by their mutex, and the fault is added while holding it.
        std::lock_guard<std::mutex> g(server->hooks().m);
        // Makes the server fail the statement that enables DT_TR2 with error 4098, while the other
        // two statements go through.
        server->hooks().faults.push_back({QRegularExpression("DT_TR2 ENABLE"), 1, 4098, {}});
    }
    // Two answers: one for the All question and one for the error message that follows.
    ScriptedMessages answers{6, 1};
    w->btEnableClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 2u);
    // The error names the trigger before the server's message.
    EXPECT_TRUE(answers.shown()[1].text.startsWith("DT_TR2: ORA-04098")) << answers.shown()[1].text.toStdString();
    EXPECT_EQ(withStatus("ENABLED"), (QStringList{"DT_TR1", "DT_TR3"}));
    // After the run only DT_TR2 is still disabled, and the list read again shows exactly that.
    EXPECT_EQ(listed(w), QStringList{"DT_TR2"}) << "the list matches the server";
}

// "All" switches one trigger a step on the worker: while the server holds one the window
// answers, the row of the trigger being switched is the current one and Enable and
// Disable wait; Escape breaks the switch under way, switches no further trigger and the
// list is read again.
TEST_F(DisTrigg, EscapeStopsTheSwitchesOfAll)
{
    auto* w = listedWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(stepsEnded(w));
    // Recorded because All switches the triggers in the list's order, which need not be by name;
    // the checks below split this order at DT_TR2.
    QStringList order;  // the list's order
    for (w->quTrigg->first(); !w->quTrigg->eof(); w->quTrigg->next())
        order << w->quTrigg->fieldByName("TRIGGER_NAME").asString();
    // Back to the first row, since the loop left the cursor at the end.
    w->quTrigg->first();
    part<QCheckBox>(w, "cbAll")->setChecked(true);
    // The server holds the statement that enables DT_TR2 until it is broken, so the run stops
    // there.
    blockStatements("DT_TR2 ENABLE");
    ScriptedMessages answers{6, 1};
    // A real click, so the run starts through the button as a user would start it.
    QTest::mouseClick(part<QPushButton>(w, "btEnable"), Qt::LeftButton);
    // Waits up to ten seconds for the server to receive the held statement; from then on, the
    // switch is under way.
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("DT_TR2 ENABLE"); }, 10000));
    EXPECT_EQ(w->quTrigg->fieldByName("TRIGGER_NAME").asString(), "DT_TR2");
    EXPECT_FALSE(part<QPushButton>(w, "btEnable")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(w, "btDisable")->isEnabled());
    part<QCheckBox>(w, "cbShowMemo")->setChecked(true);
    EXPECT_FALSE(part<QPlainTextEdit>(w, "DBMemo")->isHidden()) << "the window answers";

    auto* grid = part<QTableView>(w, "dbgTrigg");
    // A click in the grid gives it focus, so the Escape that follows reaches it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(grid, Qt::Key_Escape);
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 2u);
    // Breaking the held statement is reported as ORA-01013 under the trigger's name.
    EXPECT_TRUE(answers.shown()[1].text.startsWith("DT_TR2: ORA-01013")) << answers.shown()[1].text.toStdString();
    // Example: if the list order is DT_TR1, DT_TR2, DT_TR3, then before holds only DT_TR1, the one
    // trigger switched before the break.
    const QStringList before = order.mid(0, order.indexOf("DT_TR2"));
    EXPECT_EQ(withStatus("ENABLED"), before) << "no trigger after the broken one is switched";
    // DT_TR2 and every trigger after it stay disabled; the list is sorted to compare with listed,
    // which sorts too.
    QStringList left = order.mid(order.indexOf("DT_TR2"));
    left.sort();
    EXPECT_EQ(listed(w), left) << "the list matches the server";
    EXPECT_TRUE(part<QPushButton>(w, "btEnable")->isEnabled());
}

// Closing the window (which hides it) breaks the switch under way: nothing is reported
// and the session is free for the next read at once.
TEST_F(DisTrigg, ClosingBreaksTheSwitchUnderWay)
{
    auto* w = listedWindow();
    w->show();
    part<QCheckBox>(w, "cbAll")->setChecked(true);
    blockStatements("DT_TR2 ENABLE");
    // One answer only, for the All question; a second message would find none scripted.
    ScriptedMessages answers{6};
    w->btEnableClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("DT_TR2 ENABLE"); }, 10000));
    QTest::mouseClick(part<QPushButton>(w, "btEnd"), Qt::LeftButton);
    // Allows up to five seconds for the broken step to end after Exit.
    ASSERT_TRUE(stepsEnded(w, 5000));
    EXPECT_TRUE(w->isHidden());
    // Only the question was shown: the broken switch reports nothing.
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_FALSE(withStatus("DISABLED").isEmpty());
    // A pattern no statement contains, so the read that follows is not held.
    blockStatements("no statement holds this");
    w->show();
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w, 5000));
    // The list read after showing the window again matches the disabled triggers the server holds.
    EXPECT_EQ(listed(w), withStatus("DISABLED"));
}

TEST_F(DisTrigg, EscapeSwitchesNothing)
{
    auto* w = listedWindow();
    part<QCheckBox>(w, "cbAll")->setChecked(true);
    w->show();
    // Drops what was sent earlier, so only what the two Escapes cause is checked.
    statements();
    QTest::keyClick(w, Qt::Key_Escape);
    // Escape goes to the window and then to the grid; with no switch under way, neither may send
    // an alter trigger.
    QTest::keyClick(w->findChild<QWidget*>("dbgTrigg"), Qt::Key_Escape);
    for (const QString& s : statements())
        EXPECT_FALSE(s.startsWith("alter trigger")) << s.toStdString();
    EXPECT_EQ(withStatus("DISABLED").size(), 3);
}

TEST_F(DisTrigg, TheMemoShowsTheBodyWhenAsked)
{
    auto* w = listedWindow();
    EXPECT_FALSE(part<QCheckBox>(w, "cbShowMemo")->isChecked());
    // The memo stays hidden until cbShowMemo is ticked.
    EXPECT_TRUE(part<QPlainTextEdit>(w, "DBMemo")->isHidden());
    w->show();
    part<QCheckBox>(w, "cbShowMemo")->setChecked(true);
    EXPECT_FALSE(part<QPlainTextEdit>(w, "DBMemo")->isHidden());
    // Every trigger of the fixture has the same body, so whichever row first() makes current, the
    // memo holds the assignment.
    w->quTrigg->first();
    EXPECT_TRUE(part<QPlainTextEdit>(w, "DBMemo")->toPlainText().contains(":new.a := 1")) << part<QPlainTextEdit>(w, "DBMemo")->toPlainText().toStdString();
}

}  // namespace
