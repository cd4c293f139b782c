// The PL/SQL source browser: the first-line rewrite and the text filter without a window;
// the tree, the sources (triggers by their own owner), saving and the editor it opens,
// against the simulated server.
#include "sqltools/plStru.h"

#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/textfile.h"
#include "sqltools/editpl.h"
#include "sqltools/plstrulogic.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

#include "support/scriptedmessages.h"
#include "support/window/sessionholder.h"
#include "support/window/windowfixture.h"

namespace {

// The cases trace textFilter's rules. An empty pattern and a lone "%" both give "ALL". Any other
// text is put in capitals and gets a trailing "%", and one that already starts with "%" keeps that
// "%": "begin" gives "BEGIN%" and "%insert into" gives "%INSERT INTO%".
TEST(PlStruLogic, TextFilter)
{
    EXPECT_EQ(plstru::textFilter(""), "ALL");
    EXPECT_EQ(plstru::textFilter("%"), "ALL");
    EXPECT_EQ(plstru::textFilter("%insert into"), "%INSERT INTO%");
    EXPECT_EQ(plstru::textFilter("begin"), "BEGIN%");
}

// editableSource puts "CREATE OR REPLACE " and a space before the first line, hence the two
// spaces, and upper-cases that line outside quotes. An unqualified name gets the owner before it,
// whether it stands on the first line or a later one; a later line keeps its own case. A first
// line that already starts with create gets no prefix and no owner, a name that already has an
// owner keeps it, and an empty source stays empty.
TEST(PlStruLogic, FirstLineRewrite)
{
    // Each case pairs the lines as read with the lines expected back, all with "VLMR" as the
    // owner. The trigger cases show that a "create" line gains no owner even when its name has
    // none.
    struct Case {
        QStringList source;
        QStringList result;
    } cases[] = {
        {{"PROCEDURE GET_X(P IN NUMBER) IS", "BEGIN", "  null;", "END;"},
         {"CREATE OR REPLACE  PROCEDURE VLMR.GET_X(P IN NUMBER) IS", "BEGIN", "  null;", "END;"}},
        {{"package body pck_x is", "end;"}, {"CREATE OR REPLACE  PACKAGE BODY VLMR.PCK_X IS", "end;"}},
        {{"PACKAGE  BODY   PCK_X IS"}, {"CREATE OR REPLACE  PACKAGE  BODY   VLMR.PCK_X IS"}},
        {{"create or replace trigger t_a before insert on t", "begin null; end;"},
         {"CREATE OR REPLACE TRIGGER T_A BEFORE INSERT ON T", "begin null; end;"}},
        // The name on the following lines: the owner goes before it there.
        {{"PROCEDURE", "  get_x IS", "BEGIN NULL; END;"},
         {"CREATE OR REPLACE  PROCEDURE", "  VLMR.get_x IS", "BEGIN NULL; END;"}},
        {{"PACKAGE BODY", "", "pck_y IS", "END;"}, {"CREATE OR REPLACE  PACKAGE BODY", "", "VLMR.pck_y IS", "END;"}},
        {{"PROCEDURE"}, {"CREATE OR REPLACE  PROCEDURE"}},
        {{"procedure ps.get_x(p in number) is"}, {"CREATE OR REPLACE  PROCEDURE PS.GET_X(P IN NUMBER) IS"}},
        {{"package body \"PS\".\"PCK\" is"}, {"CREATE OR REPLACE  PACKAGE BODY \"PS\".\"PCK\" IS"}},
        // A quoted name keeps its case (in capitals it would name another unit).
        {{"procedure \"get_x\" is"}, {"CREATE OR REPLACE  PROCEDURE VLMR.\"get_x\" IS"}},
        {{"create trigger \"trg\" before insert on \"lower_t\""},
         {"CREATE TRIGGER \"trg\" BEFORE INSERT ON \"lower_t\""}},
        {{}, {}},
    };
    // The joined source is streamed with a failure so the failing case can be told apart inside
    // the loop.
    for (const Case& c : cases)
        EXPECT_EQ(plstru::editableSource(c.source, "VLMR"), c.result) << c.source.join(" | ").toStdString();
    // An owner that is no plain name is written in quotes.
    EXPECT_EQ(plstru::editableSource({"PROCEDURE GET_X IS"}, "Mixed Owner"),
              QStringList{"CREATE OR REPLACE  PROCEDURE \"Mixed Owner\".GET_X IS"});
}

// Runs each test against the simulated server through WindowTest. SetUp gives PS one unit of each
// listed type, plus GET_X, which PS creates itself. It also makes two triggers both named T_BI,
// each on the other owner's table, so the tests can tell which T_BI the browser reads.
class plSQLStru : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before the statements below, which use its sql() and main.
        WindowTest::SetUp();
        // Both owners exist before the tables and units created in their names.
        sql("create user PS identified by PS");
        sql("create user PS_OTHER identified by PS_OTHER");
        sql("create table PS.T (a number)");
        sql("create table PS_OTHER.T2 (a number)");
        // The bodies keep their line breaks. P_INS's insert line starts with two blanks, which the
        // filter cases in FiltersTable depend on.
        sql("create or replace procedure PS.P_INS is\nbegin\n  insert into PS.T values (1);\nend;");
        sql("create or replace function PS.F_ONE return number is\nbegin\n  return 1;\nend;");
        sql("create or replace package PS.PCK_A is\n  procedure x;\nend;");
        sql("create or replace package body PS.PCK_A is\n  procedure x is begin insert into PS.T values (2); end;\nend;");
        // PS's trigger on another owner's table, and a same-named trigger of another owner on PS's table.
        sql("create or replace trigger PS.T_BI before insert on PS_OTHER.T2 for each row\nbegin\n  null; -- mine\nend;");
        // This body says "-- other" where PS's own trigger says "-- mine".
        // ShowsSourcesAndTriggersOfTheirOwnOwner looks for "-- mine" to prove the PS trigger was
        // read.
        sql("create or replace trigger PS_OTHER.T_BI before insert on PS.T for each row\nbegin\n  null; -- other\nend;");
        // A unit PS creates itself: its source names no owner.
        sql("grant create session, create procedure to PS");
        // A second session logged on as PS creates GET_X with no owner in its text. Its source is
        // therefore read back as "procedure GET_X(...)", and Edit,Compile must add "PS." itself.
        OracleSession own;
        logOn(own, "PS", "PS");
        OracleQuery create(&own);
        create.setSql("create or replace procedure GET_X(P in number) is\nbegin\n  null;\nend;");
        create.execute();
        // Given in lower case, yet ListsTheOwnersObjectsUnderTheirTypes expects "PS" in the owner
        // list, while "ps" typed into that list in FiltersTable finds nothing.
        main->currOwner = "ps";
        // Edit,Compile opens a TfmEditPL, so its class is registered here. TearDown registers the
        // name again with nullptr before the base TearDown.
        shell::registerWindowClass<TfmEditPL>();
    }
    void TearDown() override
    {
        shell::registerWindowClass("TfmEditPL", nullptr);
        WindowTest::TearDown();
    }

    // A browser once it has listed the owners and the tree.
    TfmplSQLStru* browser()
    {
        auto* w = open<TfmplSQLStru>();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value. A browser whose steps did not end is still returned.
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    // A node chosen, and its source read.
    static void choose(TfmplSQLStru* w, QTreeWidgetItem* item)
    {
        // Choosing a node starts the source read, and stepsEnded waits for it, so callers read
        // meSource only after this returns.
        part<QTreeWidget>(w, "tvSQL")->setCurrentItem(item);
        EXPECT_TRUE(stepsEnded(w));
    }
    static QStringList source(TfmplSQLStru* w) { return part<platform::Editor>(w, "meSource")->lines(); }
    // The tree as "ROOT: child child ...", one entry per root.
    static QStringList tree(TfmplSQLStru* w)
    {
        // Lists only the roots and their direct children. A root with no children gives just
        // "ROOT:", as most filter cases expect.
        QStringList out;
        for (int i = 0; i < part<QTreeWidget>(w, "tvSQL")->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* root = part<QTreeWidget>(w, "tvSQL")->topLevelItem(i);
            QString line = root->text(0) + ":";
            for (int c = 0; c < root->childCount(); ++c)
                line += " " + root->child(c)->text(0);
            out << line;
        }
        return out;
    }
    // Returns nullptr when no root has that text or the root has no such child. The root is tested
    // in the inner loop's condition, so children of other roots are never compared.
    static QTreeWidgetItem* node(TfmplSQLStru* w, const QString& root, const QString& name)
    {
        for (int i = 0; i < part<QTreeWidget>(w, "tvSQL")->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = part<QTreeWidget>(w, "tvSQL")->topLevelItem(i);
            for (int c = 0; r->text(0) == root && c < r->childCount(); ++c)
                if (r->child(c)->text(0) == name)
                    return r->child(c);
        }
        return nullptr;
    }
};

TEST_F(plSQLStru, ListsTheOwnersObjectsUnderTheirTypes)
{
    // GET_X, created last, comes before P_INS. Only one T_BI shows under TRIGGER, though two
    // triggers have that name.
    auto* w = browser();
    EXPECT_EQ(part<QComboBox>(w, "cbUpor")->currentText(), "PS");
    // PS_OTHER only needs to be somewhere in the owner list.
    EXPECT_GE(part<QComboBox>(w, "cbUpor")->findText("PS_OTHER"), 0);
    EXPECT_EQ(tree(w), (QStringList{"PROCEDURE: GET_X P_INS", "FUNCTION: F_ONE", "PACKAGE: PCK_A",
                                    "PACKAGE BODY: PCK_A", "TRIGGER: T_BI"}));
}

TEST_F(plSQLStru, FiltersTable)
{
    // One browser serves all cases, so each Refresh must replace the tree of the case before it.
    auto* w = browser();
    // "insert" becomes "INSERT%" and matches no source line, since every insert line starts with
    // blanks. "  insert" becomes "  INSERT%" and matches P_INS's line only. "%insert into%" also
    // finds PCK_A's body, where the insert follows "begin" on its line. The name "P" keeps P_INS
    // and PCK_A, and the owner "ps" finds nothing.
    struct Case {
        const char* owner;
        const char* name;
        const char* filter;
        QStringList tree;
    } cases[] = {
        {"PS", "", "", {"PROCEDURE: GET_X P_INS", "FUNCTION: F_ONE", "PACKAGE: PCK_A", "PACKAGE BODY: PCK_A", "TRIGGER: T_BI"}},
        {"PS", "", "%insert into%", {"PROCEDURE: P_INS", "FUNCTION:", "PACKAGE:", "PACKAGE BODY: PCK_A", "TRIGGER:"}},
        {"PS", "", "insert", {"PROCEDURE:", "FUNCTION:", "PACKAGE:", "PACKAGE BODY:", "TRIGGER:"}},
        {"PS", "", "  insert", {"PROCEDURE: P_INS", "FUNCTION:", "PACKAGE:", "PACKAGE BODY:", "TRIGGER:"}},
        {"PS", "P", "%", {"PROCEDURE: P_INS", "FUNCTION:", "PACKAGE: PCK_A", "PACKAGE BODY: PCK_A", "TRIGGER:"}},
        {"ps", "", "%", {"PROCEDURE:", "FUNCTION:", "PACKAGE:", "PACKAGE BODY:", "TRIGGER:"}},
    };
    for (const Case& c : cases) {
        part<QComboBox>(w, "cbUpor")->setCurrentText(c.owner);
        part<QLineEdit>(w, "edObjekt")->setText(c.name);
        part<QLineEdit>(w, "edFilter")->setText(c.filter);
        // Refresh is called directly, and ASSERT ends the test at the first case whose read does
        // not finish.
        w->btRefreshClick();
        ASSERT_TRUE(stepsEnded(w));
        // Every root stays in the tree even when no unit under it passes the filter.
        EXPECT_EQ(tree(w), c.tree) << c.owner << " / " << c.name << " / " << c.filter;
    }
}

TEST_F(plSQLStru, ShowsSourcesAndTriggersOfTheirOwnOwner)
{
    auto* w = browser();
    // GET_X's source comes back as PS wrote it, with no owner and in its own case.
    choose(w, node(w, "PROCEDURE", "GET_X"));
    EXPECT_EQ(part<platform::Editor>(w, "meSource")->lines(), (QStringList{"procedure GET_X(P in number) is", "begin", "  null;", "end;"}));

    choose(w, node(w, "TRIGGER", "T_BI"));
    const QStringList trigger = part<platform::Editor>(w, "meSource")->lines();
    ASSERT_FALSE(trigger.isEmpty());
    // The trigger's source starts with "CREATE OR REPLACE TRIGGER ", unlike the procedure's. It
    // names T2, the table of PS's own T_BI.
    EXPECT_TRUE(trigger[0].startsWith("CREATE OR REPLACE TRIGGER ")) << trigger[0].toStdString();
    EXPECT_TRUE(trigger.join("\n").contains("T2", Qt::CaseInsensitive)) << trigger.join("\n").toStdString();
    EXPECT_TRUE(trigger.join("\n").contains("-- mine")) << "the owner's own trigger, not the one on its table";

    // tnProc is chosen directly. A root node shows an empty source rather than keeping the last
    // one.
    choose(w, w->tnProc);
    EXPECT_EQ(part<platform::Editor>(w, "meSource")->textLf(), "");
}

TEST_F(plSQLStru, SavesTheSource)
{
    auto* w = browser();
    // F_ONE was created with "PS." in its text, so the saved file keeps that owner. Unlike Edit,
    // saving writes the source with no "CREATE OR REPLACE" before it.
    choose(w, node(w, "FUNCTION", "F_ONE"));
    const QString file = dataDir() + "/f_one.sql";
    // The scripted answer supplies the save dialog's file, so spButtonClick writes there with no
    // user.
    testsupport::ScriptedMessages answers{file};
    w->spButtonClick();
    EXPECT_EQ(platform::readTextLines(file),
              (QStringList{"function PS.F_ONE return number is", "begin", "  return 1;", "end;"}));
    // Exactly one dialog was shown, and its filter text is checked as it stands.
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].filter, "SQL Files|*.sql");
}

// Edit,Compile opens a new editor with the statement for the owner; each browser copies
// its own source, and the statement compiles.
TEST_F(plSQLStru, EditOpensTheSourceAsAStatementThatCompiles)
{
    // Two browsers with different nodes chosen check that each SpeedButton1Click copies its own
    // browser's source, not the last one chosen anywhere.
    auto* first = browser();
    auto* second = browser();
    choose(first, node(first, "PROCEDURE", "GET_X"));
    choose(second, node(second, "PACKAGE BODY", "PCK_A"));

    auto* editor = qobject_cast<TfmEditPL*>(first->SpeedButton1Click());
    ASSERT_TRUE(editor);
    // The first line is editableSource's rewrite of GET_X with the owner PS. The later lines keep
    // PS's lower case.
    auto* text = part<platform::Editor>(editor, "mePLSQL");
    EXPECT_EQ(text->lines(), (QStringList{"CREATE OR REPLACE  PROCEDURE PS.GET_X(P IN NUMBER) IS", "begin",
                                          "  null;", "end;"}));
    auto* other = qobject_cast<TfmEditPL*>(second->SpeedButton1Click());
    ASSERT_TRUE(other);
    EXPECT_EQ(part<platform::Editor>(other, "mePLSQL")->line(0), "CREATE OR REPLACE  PACKAGE BODY PS.PCK_A IS");
    // Opening does not compile. The test runs the editor's text itself and then finds GET_X VALID,
    // so the rewritten statement is one the server accepts.
    EXPECT_FALSE(editor->isCompiling()) << "it does not compile by itself";
    sql(text->lines().join("\n"));
    EXPECT_EQ(rowsOf("select status from dba_objects where owner='PS' and object_name='GET_X'"),
              (QList<QStringList>{{"VALID"}}));
    // The test deletes the editors itself, before TearDown unregisters their class.
    delete editor;
    delete other;
}

TEST_F(plSQLStru, SlovenianTexts)
{
    // The language is set and setSharedTexts called before the browser opens, and the texts are
    // compared as they stand.
    main->currLanguage = "SLO";
    main->setSharedTexts();
    auto* w = browser();
    EXPECT_EQ(w->windowTitle(), "PL/SQL bloki");
    EXPECT_EQ(part<QLabel>(w, "laUpor")->text(), "Upor.:");
}

// The owners, the tree and the sources are read on the worker: while another session's
// work holds the server the window answers, Refresh, Save and Edit,Compile wait for the
// read, and what was chosen last is what comes.
TEST_F(plSQLStru, ReadsWaitForTheServerWithoutHoldingTheWindow)
{
    // The holder takes the main session's server before the window opens. It sits in an optional
    // so emplace can start a fresh hold later in the test.
    std::optional<testsupport::SessionHolder> other(*main->osOracle);
    QElapsedTimer clock;
    clock.start();
    auto* w = open<TfmplSQLStru>();
    // The window must open within two seconds although its first reads cannot run yet.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(other->holding());
    // Refresh, Save and Edit,Compile stay disabled until the read ends, and are enabled again
    // afterwards.
    for (const char* button : {"btRefresh", "spButton", "SpeedButton1"})
        EXPECT_FALSE(part<QWidget>(w, button)->isEnabled()) << button;
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(part<QComboBox>(w, "cbUpor")->currentText(), "PS");
    EXPECT_EQ(tree(w).first(), "PROCEDURE: GET_X P_INS");
    for (const char* button : {"btRefresh", "spButton", "SpeedButton1"})
        EXPECT_TRUE(part<QWidget>(w, button)->isEnabled()) << button;

    // A procedure, then a trigger chosen while the server is held: only the trigger shows.
    other.emplace(*main->osOracle);
    // GET_X, then T_BI, is chosen while the server is held, and the source stays empty. Once the
    // server is released, only T_BI's source arrives.
    part<QTreeWidget>(w, "tvSQL")->setCurrentItem(node(w, "PROCEDURE", "GET_X"));
    part<QTreeWidget>(w, "tvSQL")->setCurrentItem(node(w, "TRIGGER", "T_BI"));
    EXPECT_TRUE(source(w).isEmpty());
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_FALSE(source(w).isEmpty());
    EXPECT_TRUE(source(w)[0].startsWith("CREATE OR REPLACE TRIGGER ")) << source(w)[0].toStdString();

    // Refresh pressed twice while held: the tree comes once.
    other.emplace(*main->osOracle);
    // Refresh is pressed twice while held, and the tree afterwards lists each unit once, not
    // twice.
    w->btRefreshClick();
    w->btRefreshClick();
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(tree(w), (QStringList{"PROCEDURE: GET_X P_INS", "FUNCTION: F_ONE", "PACKAGE: PCK_A",
                                    "PACKAGE BODY: PCK_A", "TRIGGER: T_BI"}));
}

TEST_F(plSQLStru, ClosingBreaksASourceReadTheServerHoldsUp)
{
    auto* w = browser();
    // The hold is armed before the node is chosen. The wait below makes sure the read sits at the
    // server when the window closes.
    blockStatements("^select text from all_source");
    part<QTreeWidget>(w, "tvSQL")->setCurrentItem(node(w, "FUNCTION", "F_ONE"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("^select text from all_source"); }, 10000));
    // The closing window must break the held read rather than wait for it.
    EXPECT_TRUE(closesBreakingItsRun(w));  // the broken read shows no message
}

}  // namespace
