// The hosted installations' script pages against the simulated server (sim:memory):
// which installations ran which scripts and which lack one, and deleting registered
// scripts by name and date.
#include "admin/moreInstall.h"
#include "admin/moreinstallscriptslogic.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "shell/maincontext.h"
#include "shell/scriptchoice.h"
#include "shell/toolwindow.h"
#include "shell/toolwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// The three delete fields (less-than, equal, up-to date) become one where text with named binds. A
// field left at "%" or empty adds no condition, so the first two cases give an empty filter. The
// equal value is bound with "%" appended for the like, so "ABC" binds "ABC%". In the last case the
// typed quote stays inside the bound value, and the where text is the same as for any other name.
TEST(MoreUsersScriptsLogic, TheDeleteFilterBindsEachChosenField)
{
    // One case: the three field texts, the where text expected, and the bound values expected in
    // the order of their conditions.
    const struct {
        const char* lessThan;
        const char* equal;
        const char* upTo;
        const char* where;
        QStringList values;
    } cases[] = {
        {"%", "%", "%", "", {}},
        {"", "", "", "", {}},
        {"%", "ABC", "%", " where  script_name like :enaka", {"ABC%"}},
        {"M", "", "%", " where script_name <=:manjse", {"M"}},
        {"M", "A", "01.05.2010",
         " where script_name <=:manjse and  script_name like :enaka and  script_date <= :datum",
         {"M", "A%", "01.05.2010"}},
        // A typed quote is a value, never text of the statement.
        {"%", "x' or 'a'='a", "", " where  script_name like :enaka", {"x' or 'a'='a%"}},
    };
    for (const auto& c : cases) {
        const moreinstall::ScriptFilter filter = moreinstall::buildScriptFilter(
            QString::fromUtf8(c.lessThan), QString::fromUtf8(c.equal), QString::fromUtf8(c.upTo));
        EXPECT_EQ(filter.where, QString::fromUtf8(c.where)) << c.lessThan << "|" << c.equal << "|" << c.upTo;
        // isEmpty must agree with the binds: it is true exactly when no field added a condition.
        EXPECT_EQ(filter.isEmpty(), c.values.isEmpty());
        QStringList values;
        for (const auto& bind : filter.binds) {
            values << bind.value;
            // Only the bind named "datum" is marked as a date; the name and like binds stay text.
            EXPECT_EQ(bind.date, bind.name == QLatin1String("datum"));
        }
        EXPECT_EQ(values, c.values) << c.where;
    }
    // equalFromLessThan keeps the first character and appends "%", so "MXY" gives "M%". An empty
    // value gives "%", which matches every name.
    EXPECT_EQ(moreinstall::equalFromLessThan(QStringLiteral("MXY")), QStringLiteral("M%"));
    EXPECT_EQ(moreinstall::equalFromLessThan(QString()), QStringLiteral("%"));
}

// Each order choice of the combo maps to one column of the installations, and the statement's
// order line is rewritten in place.
TEST(MoreUsersScriptsLogic, OrderAndStatusOfTheOverview)
{
    const std::pair<const char*, const char*> orders[] = {{"INDEX", "UserIndex"},
                                                          {"UPORABNIK", "userName"},
                                                          {"ZADNJA SKRIPTA", "LastScriptDate"},
                                                          {"INSTANCA", "Instance"}};
    for (const auto& [choice, column] : orders)
        EXPECT_EQ(moreinstall::orderColumn(QString::fromUtf8(choice)), QString::fromUtf8(column));

    // The 3 is a one-based line position. In the three-line statement it replaces "order by x". A
    // one-line statement is padded with an empty line so that "order by a" still lands third.
    const QStringList replaced =
        moreinstall::withOrderLine({"select 1", "from t", "order by x"}, 3, QStringLiteral("Instance"));
    EXPECT_EQ(replaced, (QStringList{"select 1", "from t", "order by Instance"}));
    EXPECT_EQ(moreinstall::withOrderLine({"select 1"}, 3, QStringLiteral("a")),
              (QStringList{"select 1", "", "order by a"}));

    // The letters come in the fixed order X, E, N for the flags that are true, so (false, true,
    // true) gives "EN" and no flag gives an empty string.
    EXPECT_EQ(moreinstall::statusLetters(true, true, true), QStringLiteral("XEN"));
    EXPECT_EQ(moreinstall::statusLetters(false, true, true), QStringLiteral("EN"));
    EXPECT_EQ(moreinstall::statusLetters(true, false, false), QStringLiteral("X"));
    EXPECT_EQ(moreinstall::statusLetters(false, false, false), QString());
}

// Three installations: 1 VLMR (instance C, last run 5 May), 2 ZTEP2 (A, 1 May) and
// 3 BTEP3 (B, 9 May). All ran S1; VLMR's second statement of S1 failed, ZTEP2 has S2 not
// executed, so VLMR and BTEP3 lack S2.
class MoreUsersScripts : public testsupport::WindowTest {
protected:
    // Dates in the session read as DD.MM.YYYY, so the to_date literals here match the texts of the
    // window's date fields. Only installation 1 is kept and updated; 2 and 3 are then added, so
    // the index, name, instance and last-script orders all differ from one another.
    void SetUp() override
    {
        WindowTest::SetUp();
        main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY"));
        sql("delete zaqi_util.zaqi_exs");
        sql("delete zaqi_util.zaqi_instalations where userIndex > 1");
        sql("update zaqi_util.zaqi_instalations set instance = 'C', "
            "lastScriptDate = to_date('05.05.2010','DD.MM.YYYY') where userIndex = 1");
        sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, lastScriptDate) "
            "values (2, 'ZTEP2', 'A', to_date('01.05.2010','DD.MM.YYYY'))");
        sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, lastScriptDate) "
            "values (3, 'BTEP3', 'B', to_date('09.05.2010','DD.MM.YYYY'))");
        script("S1", 1, "X", "VLMR", "10.05.2010", "create table a (x number)", "");
        script("S1", 2, "E", "VLMR", "10.05.2010", "drop index b", "ORA-01418: specified index does not exist");
        script("S1", 1, "X", "ZTEP2", "10.05.2010", "create table a (x number)", "");
        script("S2", 1, "N", "ZTEP2", "11.05.2010", "grant select on a to qpn", "");
        script("S1", 1, "X", "BTEP3", "11.05.2010", "create table a (x number)", "");
        // The commit ends the set-up's work on the main session before the window opens, so no
        // write of the window finds other work open there.
        main->osOracle->commit();
    }
    // Inserts one script row. The last arg call fills %3 to %7 in its own order, so stat, content,
    // error, owner and date go to script_stat, script_cont, script_err, script_owner and
    // script_date.
    void script(const char* name, int counter, const char* stat, const char* owner, const char* date,
                const char* cont, const char* err)
    {
        sql(QStringLiteral("insert into zaqi_util.zaqi_exs (script_name, script_counter, script_stat, script_cont, "
                           "script_err, script_owner, script_date) values ('%1', %2, '%3', '%4', '%5', '%6', "
                           "to_date('%7','DD.MM.YYYY'))")
                .arg(QString::fromUtf8(name))
                .arg(counter)
                .arg(QString::fromUtf8(stat), QString::fromUtf8(cont), QString::fromUtf8(err),
                     QString::fromUtf8(owner), QString::fromUtf8(date)));
    }
    // The window is held in a QPointer, so a test can tell a hidden window from a deleted one.
    TfmMoreUsers& open()
    {
        window = WindowTest::open<TfmMoreUsers>();
        window->show();
        return *window;
    }
    // The installations of the overview shown, by name.
    QStringList overview()
    {
        // rbManjkajoce picks which dataset backs the overview: quScr_Pregled2 when it is checked,
        // quSCR_Pregled1 otherwise.
        OracleDataSet* ds = part<QRadioButton>(window, "rbManjkajoce")->isChecked() ? window->quScr_Pregled2
                                                                                    : window->quSCR_Pregled1;
        return column(ds, "USERNAME");
    }
    static QStringList column(OracleDataSet* ds, const char* name)
    {
        QStringList out;
        // An inactive dataset yields an empty list, so a list that is not loaded compares as no
        // rows.
        if (!ds->isActive())
            return out;
        // All rows are fetched first, so recordCount covers the whole result and not only the rows
        // fetched so far.
        ds->fetchAll();
        const int col = ds->fieldNames().indexOf(QLatin1String(name));
        for (int row = 0; row < ds->recordCount(); ++row)
            out << ds->displayText(row, col);
        return out;
    }
    void set(const char* edit, const QString& text) { part<QLineEdit>(window, edit)->setText(text); }
    void refresh() { part<QPushButton>(window, "btOsvezi")->click(); }
    // Every registered script as "name/owner", sorted, so a deletion is checked by comparing whole
    // lists before and after.
    QStringList registered()
    {
        QStringList out;
        for (const QStringList& row : rowsOf(QStringLiteral(
                 "select script_name || '/' || script_owner from zaqi_util.zaqi_exs order by 1")))
            out << row.value(0);
        return out;
    }

    QPointer<TfmMoreUsers> window;
};

// edIzvedenoOd starts at 11.05.2010, the latest script_date of the set-up. From that day only
// ZTEP2's S2 (status N) and BTEP3's S1 (status X) fall in. With the boxes as the window opens,
// only ZTEP2 shows. The script list holds both names, and the detail list follows ZTEP2 with its
// S2.
TEST_F(MoreUsersScripts, OpeningShowsTheInstallationsSinceTheDayOfTheLastScript)
{
    open();
    EXPECT_EQ(part<QTabWidget>(window, "pcMoreUsers")->currentWidget()->objectName(),
              QStringLiteral("tsIzvedeneSkripte"));
    EXPECT_EQ(part<QLineEdit>(window, "edIzvedenoOd")->text(), QStringLiteral("11.05.2010"));
    // Since 11 May: S2 (not executed) of ZTEP2 and S1 of BTEP3 (executed, not chosen).
    EXPECT_EQ(overview(), QStringList{"ZTEP2"});
    EXPECT_EQ(column(window->quSkripte, "SCRIPT_NAME"), (QStringList{"S1", "S2"}));
    EXPECT_TRUE(part<QTableView>(window, "dbgSkripte")->isVisible());
    EXPECT_EQ(column(window->quNapake1, "SCRIPT_NAME"), QStringList{"S2"});
}

// From 01.05.2010 all five script rows count. X alone shows every installation, since each ran S1
// with X. E alone shows VLMR, whose second S1 statement failed. E with N adds ZTEP2 for its S2 not
// executed. No box shows nobody.
TEST_F(MoreUsersScripts, TheStatusBoxesChooseTheInstallationsAndTheOrderListTheirOrder)
{
    open();
    set("edIzvedenoOd", QStringLiteral("01.05.2010"));
    const struct {
        bool x, e, n;
        QStringList shown;
    } statuses[] = {
        {false, false, false, {}},
        {true, false, false, {"VLMR", "ZTEP2", "BTEP3"}},
        {false, true, false, {"VLMR"}},
        {false, true, true, {"VLMR", "ZTEP2"}},
    };
    for (const auto& c : statuses) {
        part<QCheckBox>(window, "cbIzvedeno")->setChecked(c.x);
        part<QCheckBox>(window, "cbZNapakami")->setChecked(c.e);
        part<QCheckBox>(window, "cbNeizvedeno")->setChecked(c.n);
        refresh();
        EXPECT_EQ(overview(), c.shown) << c.x << c.e << c.n;
    }

    // Expected orders with all three installations: by index 1, 2, 3; by name alphabetically; by
    // last script date 1 May (ZTEP2), 5 May (VLMR), 9 May (BTEP3); by instance A (ZTEP2), B
    // (BTEP3), C (VLMR).
    part<QCheckBox>(window, "cbIzvedeno")->setChecked(true);
    const std::pair<const char*, QStringList> orders[] = {
        {"INDEX", {"VLMR", "ZTEP2", "BTEP3"}},
        {"UPORABNIK", {"BTEP3", "VLMR", "ZTEP2"}},
        {"ZADNJA SKRIPTA", {"ZTEP2", "VLMR", "BTEP3"}},
        {"INSTANCA", {"ZTEP2", "BTEP3", "VLMR"}},
    };
    // The missing view uses the same order choices. ZTEP2 ran both S1 and S2, so it drops out and
    // the other two keep their relative order.
    for (const bool missing : {false, true}) {
        part<QRadioButton>(window, "rbManjkajoce")->setChecked(missing);
        for (const auto& [choice, order] : orders) {
            part<QComboBox>(window, "cbZaporedje")->setCurrentText(QString::fromUtf8(choice));
            refresh();
            QStringList expected = order;
            if (missing)
                expected.removeAll(QStringLiteral("ZTEP2"));  // it ran every script
            EXPECT_EQ(overview(), expected) << choice << missing;
        }
    }
}

// From 1 May, with the opening boxes, the overview holds VLMR (an E row) and ZTEP2 (an N row). The
// details follow the first row, VLMR, with only its failed statement, counter 2, and the memos
// show that statement and its error.
TEST_F(MoreUsersScripts, TheDetailsFollowTheOverviewWithTheStatementAndItsError)
{
    open();
    set("edIzvedenoOd", QStringLiteral("01.05.2010"));
    refresh();
    ASSERT_EQ(overview(), (QStringList{"VLMR", "ZTEP2"}));
    EXPECT_EQ(column(window->quNapake1, "SCRIPT_COUNTER"), QStringList{"2"});
    auto* err = part<QPlainTextEdit>(window, "meScriptErr");
    auto* cont = part<QPlainTextEdit>(window, "meScriptCont");
    EXPECT_EQ(err->toPlainText(), QStringLiteral("ORA-01418: specified index does not exist"));
    EXPECT_EQ(cont->toPlainText(), QStringLiteral("drop index b"));

    // The keys move the overview; the details follow.
    auto* grid = part<QTableView>(window, "dbgPregled1");
    grid->setFocus();
    // Moving the overview with the keyboard reloads the details for ZTEP2: its S2, with S2's
    // statement in the content memo.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(window->quSCR_Pregled1->fieldByName(QStringLiteral("USERNAME")).asString(), QStringLiteral("ZTEP2"));
    EXPECT_EQ(column(window->quNapake1, "SCRIPT_NAME"), QStringList{"S2"});
    EXPECT_EQ(cont->toPlainText(), QStringLiteral("grant select on a to qpn"));

    // Missing scripts: the names an installation lacks, without the memos.
    part<QRadioButton>(window, "rbManjkajoce")->click();
    // Switching to the missing view hides both memos before any refresh.
    EXPECT_FALSE(err->isVisible());
    EXPECT_FALSE(cont->isVisible());
    refresh();
    // VLMR and BTEP3 never ran S2. They show in index order, and quNapake2 lists S2 for the first
    // of them.
    ASSERT_EQ(overview(), (QStringList{"VLMR", "BTEP3"}));
    EXPECT_EQ(column(window->quNapake2, "SCRIPT_NAME"), QStringList{"S2"});
    EXPECT_TRUE(cont->toPlainText().isEmpty());

    // A double click opens the script window on the script.
    part<QTableView>(window, "dbgNapake2")->doubleClicked({});
    // The main context records each window it was asked to open, with its fields. Here that is the
    // script window class, with cbAllScripts set to the row's script and p_auto false.
    ASSERT_EQ(main->opened.size(), 1u);
    EXPECT_EQ(main->opened[0].first, QStringLiteral("TfmScript"));
    EXPECT_EQ(main->opened[0].second.fields.value(QStringLiteral("cbAllScripts")).toString(), QStringLiteral("S2"));
    EXPECT_EQ(main->opened[0].second.fields.value(QStringLiteral("p_auto")).toBool(), false);

    // Clicking the radio button again returns to the executed view. The memos show again and,
    // after a refresh, hold VLMR's failed statement once more.
    part<QRadioButton>(window, "rbManjkajoce")->click();
    EXPECT_TRUE(cont->isVisible());
    refresh();
    EXPECT_EQ(cont->toPlainText(), QStringLiteral("drop index b"));
}

// A script window that records the scripts it is asked for.
class ScriptWindow : public shell::ToolWindow, public shell::ScriptChoice {
public:
    // A tool window that also takes the ScriptChoice role, so a request reaches it through
    // chooseScript. The names it gets pile up in `chosen`.
    explicit ScriptWindow(MainContext& context) : ToolWindow(context) {}
    void chooseScript(const QString& name) override { chosen << name; }
    QStringList chosen;
};

// The script window that a double click opens is asked for the script of the row.
TEST_F(MoreUsersScripts, ADoubleClickAsksTheScriptWindowForTheRowsScript)
{
    QPointer<ScriptWindow> made;
    // The factory registered for "TfmScript" builds this recording window instead. `made` tells
    // whether the double click built one, and as a QPointer it reads null if the window is
    // deleted.
    shell::registerWindowClass(QStringLiteral("TfmScript"), [&made](MainContext& context, const shell::WindowRequest&) {
        made = new ScriptWindow(context);
        return made.data();
    });
    open();
    set("edIzvedenoOd", QStringLiteral("01.05.2010"));
    part<QRadioButton>(window, "rbManjkajoce")->click();
    refresh();
    ASSERT_EQ(column(window->quNapake2, "SCRIPT_NAME"), QStringList{"S2"});
    auto* grid = part<QTableView>(window, "dbgNapake2");
    ASSERT_TRUE(grid->isVisible());
    // The first cell's center must lie inside the viewport; a click outside it would hit no row
    // and fail the test for the wrong reason.
    const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
    ASSERT_TRUE(grid->viewport()->rect().contains(cell)) << cell.x() << "," << cell.y();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->chosen, QStringList{"S2"});
    // The window is deleted, and the factory, whose lambda refers to the local `made`, is replaced
    // by an empty one before `made` goes out of scope.
    delete made.data();
    shell::registerWindowClass(QStringLiteral("TfmScript"), {});
}

// The delete page lists the distinct script names S1 and S2. `all` keeps the registry's rows to
// compare with after each attempt.
TEST_F(MoreUsersScripts, DeletingScriptsAsksAndDeletesOnlyTheNamesOfTheFilterForEveryOwner)
{
    open();
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsBrisiSkripte"));
    EXPECT_EQ(column(window->quBrisiSkripte, "SCRIPT_NAME"), (QStringList{"S1", "S2"}));
    const QStringList all = registered();

    {
        // All three fields at "%": nothing is asked, nothing deleted.
        ScriptedMessages messages;
        // With every field at "%", as the page opens, the filter is empty, so the click shows no
        // question and deletes nothing.
        part<QPushButton>(window, "btBrisiSkripte")->click();
    ASSERT_TRUE(stepsEnded(window));
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(registered(), all);
    }
    {
        // A quote typed into a field is a name like any other: it chooses nothing.
        ScriptedMessages messages{platform::mr::Yes, platform::mr::OK};
        set("edEnaka", QStringLiteral("x' or 'a'='a"));
        // The quote ends up inside the like value "x' or 'a'='a%", which matches no script name.
        // Even with Yes and OK scripted, the registry stays whole.
        part<QPushButton>(window, "btBrisiSkripte")->click();
    ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(registered(), all);
    }
    {
        // No: nothing goes.
        ScriptedMessages messages{platform::mr::No};
        set("edEnaka", QStringLiteral("S2"));
        // Answering No to the question leaves every row, though S2 would match.
        part<QPushButton>(window, "btBrisiSkripte")->click();
    ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(registered(), all);
    }
    {
        // Names up to S1, of every owner.
        ScriptedMessages messages{platform::mr::Yes, platform::mr::OK};
        set("edManjse", QStringLiteral("S1"));
        // editingFinished on edManjse fills edEnaka from it, "S1" giving "S%". The filter is then
        // name <= 'S1' and like 'S%'. That takes the S1 rows of all three owners and leaves S2,
        // which sorts after S1.
        QMetaObject::invokeMethod(part<QLineEdit>(window, "edManjse"), "editingFinished");
        EXPECT_EQ(part<QLineEdit>(window, "edEnaka")->text(), QStringLiteral("S%"));
        part<QPushButton>(window, "btBrisiSkripte")->click();
    ASSERT_TRUE(stepsEnded(window));
        // The question is shown, then the confirmation. Afterwards all three fields return to "%"
        // and the list shows only S2.
        EXPECT_EQ(messages.texts(), (QStringList{"ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!",
                                                 "Skripte so brisane"}));
        EXPECT_EQ(registered(), QStringList{"S2/ZTEP2"});
        for (const char* field : {"edManjse", "edEnaka", "edDoDatuma"})
            EXPECT_EQ(part<QLineEdit>(window, field)->text(), QStringLiteral("%"));
        EXPECT_EQ(column(window->quBrisiSkripte, "SCRIPT_NAME"), QStringList{"S2"});
    }
}

// Up to 10.05.2010 takes the three rows dated 10 May: both of VLMR's S1 statements and ZTEP2's S1.
// The two rows dated 11 May stay. Before the delete, btPrikazi shows S1 as the only name in range.
TEST_F(MoreUsersScripts, DeletingUpToADateKeepsTheLaterScripts)
{
    open();
    ScriptedMessages messages{platform::mr::Yes, platform::mr::OK};
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsBrisiSkripte"));
    set("edDoDatuma", QStringLiteral("10.05.2010"));
    part<QPushButton>(window, "btPrikazi")->click();
    EXPECT_EQ(column(window->quBrisiSkripte, "SCRIPT_NAME"), QStringList{"S1"});
    part<QPushButton>(window, "btBrisiSkripte")->click();
    ASSERT_TRUE(stepsEnded(window));
    EXPECT_EQ(registered(), (QStringList{"S1/BTEP3", "S2/ZTEP2"}));
}

// The delete waits for the server on the worker: while another session holds a row the
// window answers and the page's buttons wait; Escape breaks the delete, which deletes
// nothing and leaves the fields as they were.
TEST_F(MoreUsersScripts, EscapeBreaksADeleteTheServerHolds)
{
    open();
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsBrisiSkripte"));
    const QStringList all = registered();
    set("edEnaka", QStringLiteral("S2"));
    // The server holds the delete statement until it is broken, so the window is caught in the
    // middle of the delete.
    blockStatements("delete zaqi_util.zaqi_exs");
    statements();
    {
        ScriptedMessages answers{platform::mr::Yes};
        // The question is answered during the click; the scope of the answers ends while the
        // delete is still held.
        part<QPushButton>(window, "btBrisiSkripte")->click();
    }
    // Waits up to ten seconds for the held delete to reach the server.
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("delete zaqi_util.zaqi_exs"); }, 10000));
    // While the delete runs, both buttons of the page are disabled. Typing into a field still
    // works, since the wait is on the worker.
    EXPECT_FALSE(part<QPushButton>(window, "btBrisiSkripte")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(window, "btPrikazi")->isEnabled());
    auto* field = part<QLineEdit>(window, "edManjse");
    field->clear();
    QTest::keyClicks(field, QStringLiteral("S9"));  // the window answers
    EXPECT_EQ(field->text(), QStringLiteral("S9"));
    {
        ScriptedMessages answers{platform::mr::OK};
        // A pattern that no statement matches takes the place of the held delete, so nothing the
        // window sends after the break is held.
        blockStatements("no statement holds this");
        window->activateWindow();
        field->setFocus();
        // Escape breaks the held delete. The one message shown starts with ORA-01013, the server's
        // error for a cancelled call.
        QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_TRUE(stepsEndAfterStop(window, main->osOracle));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013")) << answers.texts().front().toStdString();
    }
    // A broken delete removes nothing. Unlike a finished delete, it leaves edEnaka at S2, and both
    // buttons are enabled again.
    EXPECT_EQ(registered(), all);
    EXPECT_EQ(part<QLineEdit>(window, "edEnaka")->text(), QStringLiteral("S2"));
    EXPECT_TRUE(part<QPushButton>(window, "btBrisiSkripte")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(window, "btPrikazi")->isEnabled());
}

}  // namespace
