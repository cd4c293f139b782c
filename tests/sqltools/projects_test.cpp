// Projects: directory aliases, file rows and the install script's passes without a
// window; the projects window against the simulated server (the list, rows from files,
// aliases, the shared-session question, compile one and all, the search, the install
// script).
#include "sqltools/projects.h"
#include "shell/navigator.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/textfile.h"
#include "sqltools/crScript.h"
#include "sqltools/editpl.h"
#include "sqltools/projectslogic.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

// --- Without a window ------------------------------------------------------------------

projects::DirectoryAliases demoAliases()
{
    // #plsql names a path through #DRIVE, #DRIVE names "d:" and #OLD names "c:\old", so the cases
    // test one alias resolved through another.
    projects::DirectoryAliases aliases;
    aliases.read({{"#plsql", "#DRIVE\\PLSQL"}, {"#DRIVE", "d:"}, {"#OLD", "c:\\old"}});
    return aliases;
}

TEST(ProjectLogic, AliasesResolve)
{
    // dirStevec() is 2 for the three rows read, and the streamed text gives #DRIVE as the one left
    // out.
    const projects::DirectoryAliases aliases = demoAliases();
    EXPECT_EQ(aliases.dirStevec(), 2) << "#DRIVE is no alias of its own";
    // pretvoriDirektorij matches an alias in any case and gives its path in capitals. "#plsql"
    // becomes "#DRIVE\PLSQL", whose "#DRIVE" then becomes "d:", giving "D:\PLSQL". An unknown
    // "#NONE" comes back as it is, a plain path only in capitals, and an empty one stays empty.
    struct Case {
        const char* dir;
        const char* path;
    } cases[] = {
        {"#plsql", "D:\\PLSQL"},  {"#PLSQL", "D:\\PLSQL"}, {"#old", "C:\\OLD"},
        {"#NONE", "#NONE"},       {"d:\\src", "D:\\SRC"},  {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aliases.pretvoriDirektorij(c.dir), c.path) << c.dir;
    // rowFile joins the resolved directory, a backslash, the name and ".SQL", all in capitals:
    // "#plsql" and "PCK_A" give "D:\PLSQL\PCK_A.SQL".
    EXPECT_EQ(projects::rowFile(aliases, "#plsql", "PCK_A"), "D:\\PLSQL\\PCK_A.SQL");
    // aliasFor goes the other way. "d:\plsql" matches #PLSQL's resolved path in any case, while a
    // path no alias resolves to comes back in capitals.
    EXPECT_EQ(aliases.aliasFor("d:\\plsql"), "#PLSQL");
    EXPECT_EQ(aliases.aliasFor("d:\\other"), "D:\\OTHER");
}

TEST(ProjectLogic, RowsFromFiles)
{
    // fileRow splits at the last "\" or "/" and drops the extension from the name. With neither
    // separator, dir is empty and the name keeps ".sql".
    EXPECT_EQ(projects::fileRow("D:\\PLSQL\\PCK_A.sql").dir, "D:\\PLSQL");
    EXPECT_EQ(projects::fileRow("D:\\PLSQL\\PCK_A.sql").name, "PCK_A");
    EXPECT_EQ(projects::fileRow("/home/u/src/p_x.sql").dir, "/home/u/src");
    EXPECT_EQ(projects::fileRow("/home/u/src/p_x.sql").name, "p_x");
    EXPECT_EQ(projects::fileRow("ALONE.sql").dir, "");
    EXPECT_EQ(projects::fileRow("ALONE.sql").name, "ALONE.sql");
    // 9 is one more than the index of the last backslash, which is 8 in "D:\PLSQL\A.SQL". With no
    // backslash the result is -1.
    EXPECT_EQ(projects::desnaPozicija("D:\\PLSQL\\A.SQL"), 9);
    EXPECT_EQ(projects::desnaPozicija("A.SQL"), -1);
    // A "#" is put before a name only when it lacks one.
    EXPECT_EQ(projects::aliasName("SRC"), "#SRC");
    EXPECT_EQ(projects::aliasName("#SRC"), "#SRC");
    // The cases bound takenPosition: 0, 1, 99 and -99 are taken, while 100, -100 and -1000 are
    // not. The DIRECTORY rows use -1000, and CompileAll skips a row at 100.
    for (int p : {100, -100, -1000})
        EXPECT_FALSE(projects::takenPosition(p)) << p;
    for (int p : {1, -99, 99, 0})
        EXPECT_TRUE(projects::takenPosition(p)) << p;
    // A named type gives that one pass. An empty type gives the four types and then "ALL".
    EXPECT_EQ(projects::scriptPasses("PACKAGE"), QStringList{"PACKAGE"});
    EXPECT_EQ(projects::scriptPasses(""), (QStringList{"PACKAGE", "FUNCTION", "PROCEDURE", "TRIGGER", "ALL"}));
    // Each file's lines are followed by a "/" line.
    EXPECT_EQ(projects::scriptText({{"a", "b"}, {"c"}}), (QStringList{"a", "b", "/", "c", "/"}));
}

// --- The window --------------------------------------------------------------------------

const QString kFolder = "D:\\PLSQL";

// Runs the projects window against the simulated server. SetUp stores the #PLSQL and #DRIVE
// DIRECTORY rows and writes four sources to D:\PLSQL. P_BAD's source calls a name that does not
// exist, so compiling it fails.
class Project : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Compiling opens TfmEditPL windows, so the class is registered for every test and
        // unregistered in TearDown.
        shell::registerWindowClass<TfmEditPL>();
        // The column order is project, position, name, description, directory, type, and a last
        // column left null; projectRows reads the middle five back.
        sql("insert into ZAQI_UTIL.ZAQI_PL values ('DIRECTORY', -1000, '#PLSQL', 'x', '#DRIVE\\PLSQL', 'ALL', null)");
        sql("insert into ZAQI_UTIL.ZAQI_PL values ('DIRECTORY', -1000, '#DRIVE', 'x', 'D:', 'ALL', null)");
        // Committed so the shared session starts each test with no open transaction, which the
        // inTransaction checks and the commit-question test rely on.
        sql("commit");
        // writeSource stores each under its lower-case name, e.g. "D:\PLSQL\pck_a.sql". All four
        // create units owned by SYSTEM, the owner statusOf looks under.
        writeSource("PCK_A", {"create or replace package SYSTEM.PCK_A is", "  procedure x;", "end;"});
        writeSource("P_OK", {"create or replace procedure SYSTEM.P_OK is", "begin", "  null;", "end;"});
        writeSource("P_BAD", {"create or replace procedure SYSTEM.P_BAD is", "begin", "  no_such_thing;", "end;"});
        writeSource("F_X", {"create or replace function SYSTEM.F_X return number is", "begin", "  return 1;", "end;"});
        // Cleared so the active project and type a test sees are only those window() sets.
        main->CurrentActiveProject = "";
        main->CurrentActiveType = "";
    }
    void TearDown() override
    {
        shell::registerWindowClass("TfmEditPL", nullptr);
        WindowTest::TearDown();
    }
    static void writeSource(const QString& name, const QStringList& lines)
    {
        ASSERT_TRUE(platform::writeTextLines(kFolder + "\\" + name.toLower() + ".sql", lines));
    }
    // A committed project row.
    void addRow(const QString& project, int position, const QString& name, const QString& type = "PROCEDURE",
                const QString& dir = "#PLSQL")
    {
        // Every row gets the description "desc" and a null last column. The second arg call fills
        // %3, %4 and %5 with name, dir and type in that order, and the row is committed at once.
        sql(QString("insert into ZAQI_UTIL.ZAQI_PL values ('%1', %2, '%3', 'desc', '%4', '%5', null)")
                .arg(project)
                .arg(position)
                .arg(name, dir, type));
        sql("commit");
    }
    TfmProject* window(const QString& project, const QString& type)
    {
        // Set on main before the window opens. ListsTheActiveProjectByTypeAndName opens with "p1"
        // this way and finds "P1" chosen.
        main->CurrentActiveProject = project;
        main->CurrentActiveType = type;
        auto* w = open<TfmProject>();
        w->show();
        // EXPECT, as ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    // Walks the list from its first row, then puts the current row back with moveTo. Tests that
    // compile from the current row can therefore call this first. The isEmpty test ends the walk
    // at once on an empty list.
    static QStringList names(TfmProject* w)
    {
        QStringList out;
        OracleDataSet* list = w->quZAQI_PL;
        const int at = list->currentRow();
        for (list->first(); !list->eof() && !list->isEmpty(); list->next())
            out << list->fieldByName("NAME").asString();
        list->moveTo(at);
        return out;
    }
    QString statusOf(const QString& name)
    {
        const auto rows = rowsOf("select status from dba_objects where owner='SYSTEM' and object_name='" + name + "'");
        // Gives "none" when dba_objects has no row, that is when the unit was never compiled.
        return rows.isEmpty() ? "none" : rows[0][0];
    }
    QList<QStringList> projectRows(const QString& project)
    {
        // Ordered by position and then name, so rows written at the same position compare in a
        // fixed order.
        return rowsOf("select position, name, description, file_dir, type from ZAQI_UTIL.ZAQI_PL where project='" +
                      project + "' order by position, name");
    }
    // Waits until no editor compiles any more.
    static void waitForEditors()
    {
        // Polls every widget for up to 20 seconds. In a void helper, ASSERT returns only from
        // here, so the calling test goes on after a failure.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* e = qobject_cast<TfmEditPL*>(w); e && e->isCompiling())
                        return false;
                return true;
            },
            20000));
    }
    static QList<TfmEditPL*> editors()
    {
        // Only visible editors count, so one that has closed itself is left out even if it still
        // exists.
        QList<TfmEditPL*> out;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* e = qobject_cast<TfmEditPL*>(w); e && e->isVisible())
                out << e;
        return out;
    }
};

TEST_F(Project, ListsTheActiveProjectByTypeAndName)
{
    // Rows added out of position order come back ordered by position: PCK_A at 1, P_OK at 2, F_X
    // at 3.
    addRow("P1", 2, "P_OK");
    addRow("P1", 1, "PCK_A", "PACKAGE");
    addRow("P1", 3, "F_X", "FUNCTION");
    // The project is given in lower case, and the combo shows "P1".
    auto* w = window("p1", "ALL");
    EXPECT_EQ(part<QComboBox>(w, "cbActiveProject")->currentText(), "P1");
    EXPECT_GE(part<QComboBox>(w, "cbActiveProject")->findText("DEMO"), 0);
    EXPECT_EQ(names(w), (QStringList{"PCK_A", "P_OK", "F_X"}));
    // A type chosen in any case is stored in capitals on main and narrows the list to that type.
    part<QComboBox>(w, "cbType")->setCurrentText("package");
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(main->CurrentActiveType, "PACKAGE");
    EXPECT_EQ(names(w), (QStringList{"PCK_A"}));
    part<QComboBox>(w, "cbType")->setCurrentText("ALL");
    // The name filter "_X" with type ALL leaves only F_X.
    part<QLineEdit>(w, "edName")->setText("_X");
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(names(w), (QStringList{"F_X"}));
    EXPECT_TRUE(w->windowTitle().startsWith("PROJECT  (SYSTEM@")) << w->windowTitle().toStdString();

    part<QLineEdit>(w, "edName")->clear();
    // Switching to DIRECTORY sets the type to ALL and lists the alias rows, such as #PLSQL.
    part<QComboBox>(w, "cbActiveProject")->setCurrentText("DIRECTORY");
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(part<QComboBox>(w, "cbType")->currentText(), "ALL");
    EXPECT_TRUE(names(w).contains("#PLSQL"));

    // With an empty type no rows are listed, even though P1 has three.
    auto* empty = window("P1", "");
    EXPECT_TRUE(names(empty).isEmpty()) << "no type, no rows";
}

// The list is read on the worker: a slow server holds neither the window nor a list the
// user has left, and what works on the rows waits for the read.
TEST_F(Project, TheListWaitsForTheServerWithoutHoldingTheWindow)
{
    addRow("P1", 1, "PCK_A", "PACKAGE");
    addRow("P1", 2, "P_OK");
    addRow("P1", 3, "F_X", "FUNCTION");
    auto* w = window("P1", "ALL");
    ASSERT_EQ(names(w).size(), 3);
    auto* type = part<QComboBox>(w, "cbType");
    // Holds every statement of the list read at the server.
    blockStatements("ZAQI_PL  PROJ");
    // Empties the log of statements seen. Without this, the count of two list reads below would
    // also take in the window's first read.
    statements();
    // The FUNCTION read starts and is held at the server.
    type->setCurrentText("FUNCTION");
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("ZAQI_PL  PROJ"); }, 10000));

    // Meanwhile the user picks two more types, presses Insert and Compile all.
    type->setCurrentText("PACKAGE");
    type->setCurrentText("PROCEDURE");
    EXPECT_TRUE(w->isListRead());
    // One OK is queued for the message of the read about to be broken.
    testsupport::ScriptedMessages answers{platform::mr::OK};  // the broken read's message
    // Insert and Compile all both wait for the read: no file dialog is shown, and P_OK is not
    // compiled yet.
    w->tbInsertClick();
    EXPECT_TRUE(answers.shown().empty()) << "no file dialog while the list is read";
    w->btCompileAllClick();
    EXPECT_EQ(statusOf("P_OK"), "none");

    // A pattern no statement matches lifts the hold, so the reads after the break run freely. The
    // break then ends the held FUNCTION read with ORA-01013.
    blockStatements("no statement holds this");
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013"));
    // The type left between is never read; the last one is, then compiled from its first row.
    EXPECT_EQ(names(w), QStringList{"P_OK"});
    EXPECT_EQ(statements().filter("ZAQI_PL  PROJ").size(), 2);
    EXPECT_EQ(statusOf("P_OK"), "VALID");
    EXPECT_EQ(statusOf("PCK_A"), "none");
    EXPECT_FALSE(w->isListRead());
}

TEST_F(Project, InsertFromFilesStoresTheAlias)
{
    // A project with no rows yet. Its active type, ALL, becomes the new rows' type.
    auto* w = window("NEW", "ALL");
    // The file dialog is answered with two files under the test's data directory.
    testsupport::ScriptedMessages answers{
        QStringList{dataDir() + "/drives/d/PLSQL/pck_a.sql", dataDir() + "/drives/d/PLSQL/p_ok.sql"}};
    w->tbInsertClick();
    ASSERT_TRUE(stepsEnded(w));
    // Both rows get position 1 and the file's base name in its own case. The directory is stored
    // as the alias #PLSQL, not as a path.
    EXPECT_EQ(projectRows("NEW"), (QList<QStringList>{{"1", "p_ok", "desc", "#PLSQL", "ALL"},
                                                      {"1", "pck_a", "desc", "#PLSQL", "ALL"}}));
    // The rows are committed at once, leaving no transaction open.
    EXPECT_FALSE(main->osOracle->inTransaction()) << "committed at once";
}

TEST_F(Project, InsertNeedsProjectAndType)
{
    // Without a project and a type, Insert shows only this message and no file dialog.
    auto* w = window("", "");
    testsupport::ScriptedMessages answers{platform::mr::OK};
    w->tbInsertClick();
    EXPECT_EQ(answers.texts(), QStringList{"DEFINE ACTIVE PROJECT  ACTIVE TYPE "});
}

TEST_F(Project, DirectoryRowsAreStoredAsAliases)
{
    auto* w = window("DIRECTORY", "ALL");
    OracleDataSet* list = w->quZAQI_PL;
    // A row appended by hand in the DIRECTORY project, with position 5 and a plain name and path.
    list->append();
    list->fieldByName("NAME").setAsString("NEWDIR");
    list->fieldByName("FILE_DIR").setAsString("e:\\src");
    list->fieldByName("POSITION").setAsString("5");
    list->post();
    ASSERT_TRUE(stepsEnded(w));
    // It is stored as "#NEWDIR" at -1000, with its path in capitals and type ALL. The "#" is added
    // and the typed position replaced.
    EXPECT_EQ(rowsOf("select position, file_dir, type from ZAQI_UTIL.ZAQI_PL where name='#NEWDIR'"),
              (QList<QStringList>{{"-1000", "E:\\SRC", "ALL"}}));

    // A project row's directory becomes its alias ("Find path" does the same later).
    addRow("P1", 1, "P_OK", "PROCEDURE", "d:\\plsql");
    auto* p = window("P1", "ALL");
    p->FindPathClick();
    ASSERT_TRUE(stepsEnded(p));
    EXPECT_EQ(projectRows("P1")[0][3], "#PLSQL");
    // Delete asks nothing and commits.
    p->tbDeleteClick();
    ASSERT_TRUE(stepsEnded(p));
    EXPECT_TRUE(projectRows("P1").isEmpty()) << "deleted and committed without a question";
}

TEST_F(Project, SlovenianTexts)
{
    // The English window is opened before the language changes, so captionsLeftEnglish can compare
    // the two windows' captions.
    auto* english = window("P1", "ALL");
    main->currLanguage = "SLO";
    auto* w = window("P1", "ALL");
    // (The navigator's signs are the same in both.)
    const QStringList signs = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "?", "!"};
    // Every caption except the listed signs must differ from the English window's.
    EXPECT_EQ(captionsLeftEnglish(english, w, signs), QStringList());
    // The texts are compared as they stand.
    EXPECT_EQ(part<QToolButton>(w, "tbInsert")->text(), "Dodaj");
    EXPECT_EQ(part<QToolButton>(w, "tbInsert")->toolTip(), "Dodaj v projekt");
    EXPECT_TRUE(w->windowTitle().startsWith("PROJEKTI  (SYSTEM@")) << w->windowTitle().toStdString();
}

TEST_F(Project, RowsAreAddedInTheGridWithTheInsertKeyOrTheNavigator)
{
    // The window is activated so the key presses reach the grid.
    auto* w = window("DIRECTORY", "ALL");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTableView* grid = part<QTableView>(w, "dbgProject");
    const QStringList fields = w->quZAQI_PL->fieldNames();
    // Types a cell of the current row as a user does: F2, the text, Enter.
    const auto typeCell = [&](const QString& field, const QString& text) {
        // Moves to the field's column in the current row. F2 then opens a cell editor, which takes
        // the focus.
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), int(fields.indexOf(field))));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // The focus must have left the grid, or the typed keys would go to the grid itself.
        ASSERT_NE(editor, grid);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the grid takes the text from the event loop
    };
    // The Insert key in the grid adds a row and puts the list in Insert state.
    const int before = grid->model()->rowCount();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(w->quZAQI_PL->state(), OracleDataSet::State::Insert);
    EXPECT_EQ(grid->model()->rowCount(), before + 1);
    typeCell("NAME", "NEWSRC");
    typeCell("FILE_DIR", "e:\\src");
    // Posted with the navigator's Post button. No position was typed, yet the stored row sits at
    // -1000, with "#" before its name and its path in capitals.
    QTest::mouseClick(part<shell::DataNavigator>(w, "dbnProject")->button(shell::DataNavigator::nbPost), Qt::LeftButton);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(rowsOf("select project, position, file_dir, type from ZAQI_UTIL.ZAQI_PL where name='#NEWSRC'"),
              (QList<QStringList>{{"DIRECTORY", "-1000", "E:\\SRC", "ALL"}}));

    // The navigator's Insert, and Cancel, which drops the new row.
    auto* navigator = part<shell::DataNavigator>(w, "dbnProject");
    // The navigator's Insert opens another new row, and Cancel drops it. The grid keeps its one
    // earlier new row, and nothing named GONE reaches the table.
    QTest::mouseClick(navigator->button(shell::DataNavigator::nbInsert), Qt::LeftButton);
    ASSERT_EQ(w->quZAQI_PL->state(), OracleDataSet::State::Insert);
    typeCell("NAME", "GONE");
    QTest::mouseClick(navigator->button(shell::DataNavigator::nbCancel), Qt::LeftButton);
    EXPECT_EQ(grid->model()->rowCount(), before + 1);
    EXPECT_TRUE(rowsOf("select name from ZAQI_UTIL.ZAQI_PL where name like '%GONE%'").isEmpty());
}

// A write on a session that holds other work asks first: No writes nothing, Yes commits
// the other work and then the row.
TEST_F(Project, WritesAskWhenTheSharedSessionHoldsATransaction)
{
    addRow("P1", 1, "P_OK");
    auto* w = window("P1", "ALL");
    // This insert runs on the shared session and is left uncommitted, so the window's next write
    // finds a transaction open.
    sql("insert into ZAQI_UTIL.ZAQI_PL values ('OTHER', 1, 'X', 'x', 'x', 'ALL', null)");
    OracleDataSet* list = w->quZAQI_PL;
    {
        // No writes nothing: the row keeps "desc" and the other insert stays uncommitted. The
        // cancel returns the list to browsing for the second try.
        testsupport::ScriptedMessages answers{platform::mr::No};
        list->edit();
        list->fieldByName("DESCRIPTION").setAsString("changed");
        list->post();
        EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
        list->cancel();
    }
    EXPECT_EQ(projectRows("P1")[0][2], "desc");
    EXPECT_TRUE(projectRows("OTHER").isEmpty());
    {
        // Yes commits the other work and then the changed row, so both are seen afterwards.
        testsupport::ScriptedMessages answers{platform::mr::Yes};
        list->edit();
        list->fieldByName("DESCRIPTION").setAsString("changed");
        list->post();
        ASSERT_TRUE(stepsEnded(w));
    }
    EXPECT_EQ(projectRows("P1")[0][2], "changed");
    EXPECT_EQ(projectRows("OTHER").size(), 1);
}

// A row's write (a row posted from the grid, the rows of Insert, a delete) runs on the
// worker: while the server holds it the window answers; broken off, it says so and writes
// nothing; done again, it lands committed; closing the window while one is held ends it
// without a word and leaves no transaction open.
TEST_F(Project, RowWritesRunOnTheWorker)
{
    // The user's write; the phases: 0 broken off (its message answered), 1 done again,
    // 2 the window closed meanwhile.
    const auto post = [](TfmProject* w) {
        // Posts the row with the navigator's Post button, the way a user ends an edit.
        QTest::mouseClick(part<shell::DataNavigator>(w, "dbnProject")->button(shell::DataNavigator::nbPost),
                          Qt::LeftButton);
    };
    // Edits the first row's DESCRIPTION as a user does: F2, Ctrl+A to select the old text, the new
    // text, Enter, then Post.
    const auto typeDescription = [post](TfmProject* w, const QString& text) {
        QTableView* grid = part<QTableView>(w, "dbgProject");
        const int column = int(w->quZAQI_PL->fieldNames().indexOf("DESCRIPTION"));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the grid takes the text from the event loop
        post(w);
    };
    // The file the Insert case's dialog is answered with in each phase.
    const QStringList files{dataDir() + "/drives/d/PLSQL/f_x.sql"};
    using Act = std::function<void(TfmProject*, testsupport::ScriptedMessages&, int phase)>;
    // Each case names the write, the statement pattern to hold (dots escaped), the user action for
    // each phase and the rows expected once the write lands.
    const struct {
        const char* name;
        const char* held;  // the write's statement held
        Act act;
        QList<QStringList> landed;  // the project's rows once it landed
        bool closes = true;  // the window closes while the write is held (a record being
                             // written keeps it open)
    } cases[] = {
        {"post", "UPDATE ZAQI_UTIL\\.ZAQI_PL",
         [&](TfmProject* w, testsupport::ScriptedMessages& answers, int phase) {
             // In phases 0 and 2 the broken write shows a message, answered OK. In phase 1 the row
             // is still being edited from phase 0, so Post alone tries again; in phase 2 "again"
             // is typed.
             if (phase != 1)
                 answers.add(platform::mr::OK);
             if (phase == 1)
                 post(w);  // the row is still being edited
             else
                 typeDescription(w, phase == 0 ? "changed" : "again");
         },
         {{"1", "P_OK", "changed", "#PLSQL", "PROCEDURE"}},
         false},
        {"insert", "INSERT INTO ZAQI_UTIL\\.ZAQI_PL",
         [&](TfmProject* w, testsupport::ScriptedMessages& answers, int phase) {
             // The file dialog is answered in every phase. An OK follows for the broken write's
             // message in phases 0 and 2.
             answers.add(files);
             if (phase != 1)
                 answers.add(platform::mr::OK);
             part<QToolButton>(w, "tbInsert")->click();
         },
         {{"1", "P_OK", "desc", "#PLSQL", "PROCEDURE"}, {"1", "f_x", "desc", "#PLSQL", "ALL"}},
         false},
        {"delete", "DELETE FROM ZAQI_UTIL\\.ZAQI_PL",
         [](TfmProject* w, testsupport::ScriptedMessages& answers, int phase) {
             // Only phase 0 queues an OK, since in phase 2 the window closes and shows no message.
             if (phase == 0)
                 answers.add(platform::mr::OK);
             part<QToolButton>(w, "tbDelete")->click();
         },
         {}},
    };
    // Only server errors count, so the other scripted texts are ignored.
    const auto errors = [](const testsupport::ScriptedMessages& answers) {
        return answers.texts().filter("ORA-");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from one committed P1 row, P_OK at position 1.
        sql("delete ZAQI_UTIL.ZAQI_PL where project='P1'");
        sql("commit");
        addRow("P1", 1, "P_OK");
        const QList<QStringList> before = projectRows("P1");
        // Held in a QPointer so the test can see the window destroyed after it closes in phase 2.
        QPointer<TfmProject> w = window("P1", "ALL");
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // While the write is held the event loop turns: a tick finds it and does `then`.
        const auto whileHeld = [&](const std::function<void()>& then) {
            auto fired = std::make_shared<bool>(false);
            auto* ticker = new QTimer;
            // Captured by value because the slot runs after whileHeld has returned. The timer
            // deletes itself with deleteLater once it has fired.
            QObject::connect(ticker, &QTimer::timeout, ticker, [this, held = c.held, then, fired, ticker] {
                if (*fired || !received(held))
                    return;
                *fired = true;
                ticker->deleteLater();
                then();
            });
            ticker->start(10);
            return fired;
        };
        // Empties the log before the hold is armed, so received finds only this write.
        statements();
        blockStatements(c.held);
        {
            testsupport::ScriptedMessages answers;
            // In phase 0 the held write is broken off as soon as it reaches the server.
            auto fired = whileHeld([this] { main->osOracle->breakExecution(); });
            c.act(w, answers, 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return *fired; }, 10000));
            ASSERT_TRUE(stepsEnded(w));
            // The message can come after the steps end, so it is waited for on its own. The last
            // server error must be ORA-01013.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors(answers).isEmpty(); }, 5000));
            EXPECT_TRUE(errors(answers).last().startsWith("ORA-01013")) << errors(answers).join('|').toStdString();
        }
        // Lifts the hold. Neither the table nor the session may show anything of the broken write.
        blockStatements("no statement holds this");
        EXPECT_EQ(projectRows("P1"), before) << "nothing written";
        EXPECT_FALSE(main->osOracle->inTransaction());
        {
            testsupport::ScriptedMessages answers;
            c.act(w, answers, 1);
            // Phase 1 runs unheld, and no server error may be shown.
            ASSERT_TRUE(stepsEnded(w));
            EXPECT_TRUE(errors(answers).isEmpty()) << errors(answers).join('|').toStdString();
        }
        EXPECT_EQ(projectRows("P1"), c.landed) << "written and committed";
        EXPECT_FALSE(main->osOracle->inTransaction());
        // After landing, the list is back in Browse with as many rows as the table.
        EXPECT_EQ(w->quZAQI_PL->state(), OracleDataSet::State::Browse);
        EXPECT_EQ(w->quZAQI_PL->recordCount(), int(c.landed.size()));

        // Closed while the next write is held: the window goes, and nothing is written. A
        // record being written keeps the window open (closing would lose it) until the
        // write is broken off.
        if (c.landed.isEmpty())
            addRow("P1", 1, "P_OK");
        // The list is read again so it matches the table, after the delete case has put P_OK back.
        // settled is what must still be there after phase 2.
        w->reopenList();
        ASSERT_TRUE(stepsEnded(w));
        const QList<QStringList> settled = projectRows("P1");
        statements();
        blockStatements(c.held);
        testsupport::ScriptedMessages none;
        bool closed = false;
        // In phase 2 the tick tries to close the window while the write is held. If the window
        // refuses, the write is broken off so the test can go on.
        auto fired = whileHeld([&] {
            closed = w->close();
            if (!closed)
                main->osOracle->breakExecution();
        });
        c.act(w, none, 2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *fired; }, 10000));
        // post and insert refuse to close, while delete closes.
        EXPECT_EQ(closed, c.closes);
        if (!closed) {
            // Broken off: a posted record is still being edited, a new one is dropped.
            ASSERT_TRUE(stepsEnded(w));
            // A posted record is still in Edit with "again" and is cancelled, and a new inserted
            // one was dropped. Either way the list is in Browse before the window is closed.
            if (w->quZAQI_PL->state() == OracleDataSet::State::Edit) {
                EXPECT_EQ(w->quZAQI_PL->fieldByName("DESCRIPTION").asString(), "again");
                w->quZAQI_PL->cancel();
            }
            EXPECT_EQ(w->quZAQI_PL->state(), OracleDataSet::State::Browse);
            EXPECT_TRUE(w->close());
        }
        // Delivers deferred deletes, after which the closed window must be gone in every case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        blockStatements("no statement holds this");
        EXPECT_EQ(projectRows("P1"), settled);
        EXPECT_FALSE(main->osOracle->inTransaction());
        // A window that closed said nothing. One that refused showed the broken write's error.
        EXPECT_EQ(errors(none).isEmpty(), c.closes) << errors(none).join('|').toStdString();
    }
}

// A delete meets another session's lock: it waits while the window answers, and lands
// when the other session lets the row go.
TEST_F(Project, ADeleteWaitsForAnotherSessionsLock)
{
    // Two rows, so deleting the current row, P_OK, leaves F_X behind.
    addRow("P1", 1, "P_OK");
    addRow("P1", 2, "F_X", "FUNCTION");
    auto* w = window("P1", "ALL");
    // A second session locks P_OK's row with "for update", so the window's delete must wait for
    // it.
    OracleSession other;
    logOn(other);
    OracleQuery lock(&other);
    lock.setSql("select name from ZAQI_UTIL.ZAQI_PL where project='P1' and name='P_OK' for update");
    lock.execute();
    int ticks = 0;
    bool waited = false;
    QTimer ticker;
    // The ticker runs in the event loop while the delete waits. On the tenth tick, about 100 ms
    // in, the table must still hold both rows; the rollback then lets the lock go.
    QObject::connect(&ticker, &QTimer::timeout, w, [&] {
        if (++ticks == 10) {
            waited = projectRows("P1").size() == 2;
            other.rollback();
        }
    });
    ticker.start(10);
    testsupport::ScriptedMessages none;
    part<QToolButton>(w, "tbDelete")->click();
    // The delete lands once the lock is gone. The list then shows only F_X, and no transaction
    // stays open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return projectRows("P1").size() == 1; }, 10000));
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(waited) << "the delete waited for the lock while the window answered";
    EXPECT_EQ(projectRows("P1")[0][1], "F_X");
    EXPECT_EQ(names(w), QStringList{"F_X"});
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(Project, CompileOneOpensAnEditorThatCompilesAndCloses)
{
    addRow("P1", 1, "P_OK");
    addRow("P1", 2, "P_MISSING");
    auto* w = window("P1", "ALL");
    // btCompileClick returns the editor it opened, kept in a QPointer because a clean compile
    // closes it.
    QPointer<QWidget> editor = w->btCompileClick();
    ASSERT_TRUE(editor);
    waitForEditors();
    EXPECT_EQ(statusOf("P_OK"), "VALID");
    // Checked through the QPointer, since the closed editor may already be deleted.
    EXPECT_TRUE(QTest::qWaitFor([editor] { return !editor || !editor->isVisible(); }, 5000))
        << "a clean compile closes the editor";

    // A missing file is never compiled as an empty text.
    w->quZAQI_PL->moveTo(1);
    testsupport::ScriptedMessages answers{platform::mr::OK};
    QPointer<QWidget> empty = w->btCompileClick();
    ASSERT_TRUE(empty);
    // The editor opens but does not compile, and stays visible with its message; the test deletes
    // it.
    EXPECT_FALSE(qobject_cast<TfmEditPL*>(empty.data())->isCompiling());
    EXPECT_TRUE(empty->isVisible()) << "it stays with its message";
    EXPECT_EQ(answers.texts(), QStringList{"File does not exists"});
    delete empty.data();
}

// From the current row on: skipped positions, a unit with compile errors and a missing
// file count as failed; the failed unit opens in an editor.
TEST_F(Project, CompileAllFromTheCurrentRow)
{
    addRow("P1", 1, "F_X", "FUNCTION");
    addRow("P1", 2, "P_OK");
    addRow("P1", 3, "P_BAD");
    addRow("P1", 4, "P_MISSING");
    addRow("P1", 100, "PCK_A", "PACKAGE");
    auto* w = window("P1", "ALL");
    // The run starts at P_OK, the second row, and F_X before it is never compiled.
    w->quZAQI_PL->moveTo(1);
    // The failure list holds paths with the alias resolved, so the expected text is built from
    // this.
    const QString file = w->pretvoriDirektorij("#PLSQL");
    testsupport::ScriptedMessages answers{platform::mr::OK};
    w->btCompileAllClick();
    ASSERT_TRUE(stepsEnded(w));
    const QString failures = w->compileFailures();
    // Each failed file's path ends with "\r". P_BAD fails to compile and P_MISSING has no file.
    // P_OK is clean and PCK_A at position 100 is skipped, so neither is listed.
    EXPECT_EQ(failures, file + "\\P_BAD.SQL\r" + file + "\\P_MISSING.SQL\r");
    // The whole list is shown in one message.
    EXPECT_EQ(answers.texts(), QStringList{failures});
    EXPECT_EQ(statusOf("F_X"), "none") << "before the current row";
    EXPECT_EQ(statusOf("P_OK"), "VALID");
    EXPECT_EQ(statusOf("P_BAD"), "INVALID");
    EXPECT_EQ(statusOf("PCK_A"), "none") << "position 100 is skipped";
    waitForEditors();
    // Only P_BAD opens an editor, and the missing file opens none. The editor's title starts with
    // the file's path, and its errors are listed.
    const QList<TfmEditPL*> open = editors();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle().left(file.size()), file);
    EXPECT_GT(open[0]->ListaNapak.stNapak(), 0) << "its errors listed";
    delete open[0];
}

TEST_F(Project, CompileAllCompilesAPackageFileAsTheEditorDoes)
{
    // A package and its body apart by "/" lines: clean, so not a failure.
    writeSource("PCK_B", {"create or replace package SYSTEM.PCK_B is", "  procedure x;", "end;", "/", "",
                          "create or replace package body SYSTEM.PCK_B is", "  procedure x is", "  begin",
                          "    null;", "  end;", "end;", "/"});
    // PCK_C's package compiles, but its body calls a name that does not exist, so the file fails.
    writeSource("PCK_C", {"create or replace package SYSTEM.PCK_C is", "  procedure x;", "end;", "/",
                          "create or replace package body SYSTEM.PCK_C is", "  procedure x is", "  begin",
                          "    no_such_thing;", "  end;", "end;", "/"});
    addRow("P1", 1, "PCK_B", "PACKAGE");
    addRow("P1", 2, "PCK_C", "PACKAGE");
    auto* w = window("P1", "ALL");
    // The run starts at the first row.
    w->quZAQI_PL->first();
    testsupport::ScriptedMessages answers{platform::mr::OK};
    w->btCompileAllClick();
    ASSERT_TRUE(stepsEnded(w));
    const QString failures = w->compileFailures();
    EXPECT_EQ(failures, w->pretvoriDirektorij("#PLSQL") + "\\PCK_C.SQL\r");
    // Both statements in PCK_B's file were run, package and body, and both are VALID. The "/"
    // lines split the file, and the blank line after the first one does no harm.
    EXPECT_EQ(rowsOf("select object_type, status from dba_objects where owner='SYSTEM' and object_name='PCK_B' "
                     "order by object_type"),
              (QList<QStringList>{{"PACKAGE", "VALID"}, {"PACKAGE BODY", "VALID"}}));
    waitForEditors();
    const QList<TfmEditPL*> open = editors();
    ASSERT_EQ(open.size(), 1) << "only the failed file opens";
    EXPECT_GT(open[0]->ListaNapak.stNapak(), 0);
    delete open[0];
}

TEST_F(Project, CompileAllStopsAfterSixFailures)
{
    // Seven rows whose files do not exist, each one a failure.
    for (int i = 1; i <= 7; ++i)
        addRow("P1", i, QString("GONE_%1").arg(i));
    auto* w = window("P1", "ALL");
    testsupport::ScriptedMessages answers{platform::mr::OK};
    w->btCompileAllClick();
    ASSERT_TRUE(stepsEnded(w));
    const QString failures = w->compileFailures();
    // Six "\r" ends mean six failures are listed and the run stops there, so GONE_7 is never
    // tried.
    EXPECT_EQ(failures.count('\r'), 6);
    EXPECT_FALSE(failures.contains("GONE_7"));
}

// Closing the window while a file compiles breaks the run: the rest is not compiled and
// nothing is said.
TEST_F(Project, ClosingDuringCompileAllEndsItQuietly)
{
    addRow("P1", 1, "P_OK");
    addRow("P1", 2, "F_X", "FUNCTION");
    QPointer<TfmProject> w = window("P1", "ALL");
    w->quZAQI_PL->first();
    // Holds the statement from P_OK's file, so the run stops on its first file.
    blockStatements("procedure SYSTEM.P_OK");
    testsupport::ScriptedMessages answers;
    w->btCompileAllClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("procedure SYSTEM.P_OK"); }, 10000));
    // Closed while held. After a short wait F_X is still not compiled, no message has been shown
    // and no editor has opened.
    w->close();
    QTest::qWait(50);
    EXPECT_EQ(statusOf("F_X"), "none");
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(editors().isEmpty());
}

TEST_F(Project, CompileAllIsRefusedWhileTheSessionHoldsATransaction)
{
    addRow("P1", 1, "P_OK");
    auto* w = window("P1", "ALL");
    // An uncommitted insert on the shared session.
    sql("insert into ZAQI_UTIL.ZAQI_PL values ('OTHER', 1, 'X', 'x', 'x', 'ALL', null)");
    testsupport::ScriptedMessages answers{platform::mr::OK};
    // Compile all refuses with this message, compiles nothing and leaves the other work open.
    w->btCompileAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"Open transaction. Compiling is not available!"});
    EXPECT_EQ(statusOf("P_OK"), "none");
    EXPECT_TRUE(main->osOracle->inTransaction()) << "the other work stays open";

    // A window with no type answers "Choose Type", and the message is checked without waiting for
    // steps.
    auto* noType = window("P1", "");
    testsupport::ScriptedMessages more{platform::mr::OK};
    noType->btCompileAllClick();
    EXPECT_EQ(more.texts(), QStringList{"Choose Type"});
}

TEST_F(Project, InstallScriptByTypeAndInAllPasses)
{
    addRow("P1", 1, "PCK_A", "PACKAGE");
    addRow("P1", 2, "P_OK");
    addRow("P1", 3, "F_X", "FUNCTION");
    // P_BAD at position 100 shows in the list but is left out of every script.
    addRow("P1", 100, "P_BAD");
    auto* w = window("P1", "PACKAGE");
    {
        // The builder takes the projects window's active type, PACKAGE here, so its one pass gives
        // PCK_A's file and a "/" line.
        TfmCreateScript builder(*main, *w);
        ASSERT_TRUE(stepsEnded(&builder));
        EXPECT_EQ(part<QPlainTextEdit>(&builder, "meCreate")->toPlainText().split('\n'),
                  (QStringList{"create or replace package SYSTEM.PCK_A is", "  procedure x;", "end;", "/"}));
        part<QLineEdit>(&builder, "edName")->setText("inst");
        part<QLineEdit>(&builder, "dlScript")->setText("C:\\OUT");
        testsupport::ScriptedMessages answers{platform::mr::OK};
        // The name and directory give "C:\OUT\INST.SQL", in capitals with ".SQL" added, and the
        // file holds the four script lines.
        EXPECT_EQ(builder.btCreateClick(), "C:\\OUT\\INST.SQL");
        EXPECT_EQ(answers.texts(), QStringList{"SCRIPT IS PREPARED"});
        EXPECT_EQ(platform::readTextLines("C:\\OUT\\INST.SQL")->size(), 4);
    }
    // An empty type makes the builder read all the passes.
    part<QComboBox>(w, "cbType")->setCurrentText("");
    TfmCreateScript all(*main, *w);
    ASSERT_TRUE(stepsEnded(&all));
    const QStringList lines = part<QPlainTextEdit>(&all, "meCreate")->toPlainText().split('\n');
    QStringList heads;
    // The fourth word of each create line is the unit type: "create or replace package
    // SYSTEM.PCK_A is" gives "package".
    for (const QString& line : lines)
        if (line.startsWith("create"))
            heads << line.section(QChar(0x20), 3, 3);
    // The PACKAGE, FUNCTION and PROCEDURE passes give one unit each, and TRIGGER gives none. The
    // ALL pass then gives every row again in position order, leaving out P_BAD. That makes six
    // units and six "/" lines.
    EXPECT_EQ(heads, (QStringList{"package", "function", "procedure", "package", "procedure", "function"}))
        << "the four types, then every row once more";
    EXPECT_EQ(lines.count("/"), 6);
    // The projects window's list is left as the ALL pass read it, P_BAD included.
    EXPECT_EQ(names(w), (QStringList{"PCK_A", "P_OK", "F_X", "P_BAD"})) << "the list shows the last pass";

    testsupport::ScriptedMessages answers{platform::mr::OK};
    part<QLineEdit>(&all, "edName")->clear();
    // With no script name nothing is written, and an empty path comes back.
    EXPECT_EQ(all.btCreateClick(), "");
    EXPECT_EQ(answers.texts(), QStringList{"DEFINE SCRIPT NAME!"});
}

// The builder reads the passes on its worker: while the server holds one, the builder
// answers and shows no script; a broken read shows the server's message and no script.
TEST_F(Project, TheInstallScriptsPassesAreReadWithoutHoldingTheWindow)
{
    addRow("P1", 1, "PCK_A", "PACKAGE");
    auto* w = window("P1", "PACKAGE");
    // The builder's pass read is held at the server before the builder is made.
    blockStatements("ZAQI_PL  PROJ");
    statements();
    TfmCreateScript builder(*main, *w);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("ZAQI_PL  PROJ"); }, 10000));
    // The builder still takes typing while its read is held.
    part<QLineEdit>(&builder, "edName")->setText("held");
    EXPECT_TRUE(part<QPlainTextEdit>(&builder, "meCreate")->toPlainText().isEmpty());
    testsupport::ScriptedMessages answers{platform::mr::OK};
    // The break ends the held read with ORA-01013. Its message is shown once, and no script
    // appears.
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(&builder));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013"));
    EXPECT_TRUE(part<QPlainTextEdit>(&builder, "meCreate")->toPlainText().isEmpty());

    // Closed while a pass is held: the projects window reads its list again.
    blockStatements("no statement holds this");
    // The hold is lifted and the list read again before the next step.
    w->reopenList();
    ASSERT_TRUE(stepsEnded(w));
    // When tbCreateScriptClick opens the builder as a modal, the callback waits for its held pass
    // read, lifts the hold and closes it.
    testsupport::whenModalShown([&](QWidget* modal) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return received("ZAQI_PL  PROJ"); }, 10000));
        blockStatements("no statement holds this");
        modal->close();
    });
    statements();
    // The hold is armed just before the builder opens. After the builder closes, the projects
    // window must show its list again.
    blockStatements("ZAQI_PL  PROJ");
    w->tbCreateScriptClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(names(w), QStringList{"PCK_A"});
}

// The search asks for each file that holds the text; Yes opens the file and goes on when
// that editor has closed, also in a projects window that is not the newest.
TEST_F(Project, SearchWaitsForTheEditorItOpened)
{
    addRow("P1", 1, "P_OK");
    addRow("P1", 2, "F_X", "FUNCTION");
    addRow("P1", 3, "PCK_A", "PACKAGE");
    // Two windows are open on P1, and the search runs in the older one.
    auto* older = window("P1", "ALL");
    window("P1", "ALL");  // the newest
    part<QLineEdit>(older, "edSearch")->setText("BEGIN");
    QStringList waitedOn;
    // searchWaits hands over the editor the search waits for, and nadaljuj stays false meanwhile.
    // Deleting that editor after 50 ms lets the search go on.
    QObject::connect(older, &TfmProject::searchWaits, older, [&](QWidget* editor) {
        waitedOn << editor->windowTitle();
        EXPECT_FALSE(older->nadaljuj);
        QTimer::singleShot(50, editor, [editor] { delete editor; });
    });
    // Yes opens P_OK, and Cancel answers F_X and opens nothing. PCK_A's source has no "begin", so
    // it is never asked about. The sources hold "begin" in small letters, so the search matches
    // "BEGIN" in any case.
    testsupport::ScriptedMessages answers{platform::mr::Yes, platform::mr::Cancel};
    older->BitBtn1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !older->searching(); }, 10000));
    EXPECT_EQ(answers.texts(), (QStringList{"EDIT : P_OK", "EDIT : F_X"}));
    // Only the Yes opened an editor, and its title ends with P_OK's file name. nadaljuj is true
    // again once the search has ended.
    ASSERT_EQ(waitedOn.size(), 1);
    EXPECT_TRUE(waitedOn[0].endsWith("P_OK.SQL"));
    EXPECT_TRUE(older->nadaljuj);
}

}  // namespace
