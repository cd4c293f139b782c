// The worksheet driven headless against the simulated server, reached directly
// (sim:memory) and through the OCI back end over the stand-in client library (ORCL); its
// questions answered through the message seam.
#include "sqltools/workshet.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclelogon.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/idialogs.h"
#include "platform/textfile.h"
#include "shell/macrokeys.h"
#include "shell/main.h"
#include "shell/toolwindows.h"
#include "shell/navigator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/ocistandin.h"
#include "support/scriptedmessages.h"
#include "support/window/sessionholder.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;
using testsupport::SessionHolder;

// The worksheet fixture, run once for each back end in Through. Each test starts with ACC_T
// holding three committed rows.
class WorkSheet : public testsupport::WindowTest, public ::testing::WithParamInterface<testsupport::Through> {
protected:
    void SetUp() override
    {
        // Assigned before the base set-up runs, so the parameter already holds when
        // WindowTest::SetUp executes.
        through = GetParam();
        WindowTest::SetUp();
        sql("create table acc_t (id number(6) primary key, name varchar2(20))");
        sql("insert into acc_t values (1, 'one')");
        sql("insert into acc_t values (2, 'two')");
        sql("insert into acc_t values (3, 'three')");
        // Committed so that rowsOf, which reads as another session, sees the rows.
        main->osOracle->commit();
    }

    // The names of ACC_T in id order, as another session sees them.
    QStringList committedNames()
    {
        QStringList out;
        for (const QStringList& row : rowsOf("select name from acc_t order by id"))
            out << row[0];
        return out;
    }

    // A new worksheet as the main window opens it, once it has read what it reads from
    // the session at its start (without the statements of its creation).
    TfmWorkSheet* open()
    {
        // Numbers the window as the main window does, by raising workSheetStevec and storing it in
        // WorkStevec. It then waits up to 10 s for the start reads, and clears the record so tests
        // see only their own statements.
        auto* w = WindowTest::open<TfmWorkSheet>();
        w->setObjectName(QStringLiteral("WorkSheet_%1").arg(++main->workSheetStevec));
        w->WorkStevec = main->workSheetStevec;
        EXPECT_TRUE(QTest::qWaitFor([w] { return !w->isStarting(); }, 10000));
        statements();
        return w;
    }
    // Replaces the editor's whole text without key events.
    static void type(TfmWorkSheet* w, const QString& text) { part<platform::Editor>(w, "meWork")->setText(text); }
    static inline const QString saveTextQuestion = QStringLiteral("Save the text of this sheet?");
    // Closes the window as the user does who lets the text typed go (No to the question
    // whether to save it).
    static void closeDroppingText(TfmWorkSheet* w)
    {
        // The scripted answers are consumed in order by the message seam; texts() lists the
        // questions shown. Exactly one question, the save-text one, is expected.
        ScriptedMessages answers{platform::mr::No};
        EXPECT_TRUE(w->close());
        EXPECT_EQ(answers.texts(), QStringList{saveTextQuestion});
    }
    static QToolButton* exe(TfmWorkSheet* w) { return part<QToolButton>(w, "spExe"); }
    static QStringList output(TfmWorkSheet* w) { return memoLines(part<QPlainTextEdit>(w, "meRespSQL")); }
    static QStringList errors(TfmWorkSheet* w) { return memoLines(part<QPlainTextEdit>(w, "meRespError")); }
    static QString page(TfmWorkSheet* w) { return part<QStackedWidget>(w, "pcResponse")->currentWidget()->objectName(); }
    // The Execute button shows the stop sign (a statement runs) or the start sign.
    static bool showsStop(TfmWorkSheet* w)
    {
        // Renders the button's icon and the two standard pixmaps at 24 pixels and compares the
        // images. The icon must be one of the two, and the result tells which.
        const auto image = [w](QStyle::StandardPixmap p) { return w->style()->standardIcon(p).pixmap(24).toImage(); };
        const QImage shown = exe(w)->icon().pixmap(24).toImage();
        EXPECT_TRUE(shown == image(QStyle::SP_MediaStop) || shown == image(QStyle::SP_MediaPlay));
        return shown == image(QStyle::SP_MediaStop);
    }
    static bool transactionButtons(TfmWorkSheet* w)
    {
        // Commit and Rollback are always enabled together, so one value stands for both.
        const bool commit = part<QPushButton>(w, "btCommit")->isEnabled();
        EXPECT_EQ(part<QPushButton>(w, "btRollback")->isEnabled(), commit);
        return commit;
    }
    // Presses Execute and waits for the run's end.
    static void run(TfmWorkSheet* w, const QString& text)
    {
        type(w, text);
        exe(w)->click();
        // Waits up to 20 s for the run to end. Afterwards the toggle button must be up again and
        // its tooltip back to Execute.
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 20000));
        EXPECT_FALSE(exe(w)->isChecked());
        EXPECT_EQ(exe(w)->toolTip(), "Execute");
    }
    static QStringList gridRow(TfmWorkSheet* w, int row)
    {
        QStringList out;
        // Reads every column of one row through the grid's model, as displayed text.
        for (int c = 0; c < w->dsWork->columnCount(); ++c)
            out << w->dsWork->data(w->dsWork->index(row, c)).toString();
        return out;
    }

    // SYSTEM's server history: the header and slots 1 to 100 (missing texts are empty).
    void saveHistory(const QString& header, const QStringList& texts)
    {
        // Rewrites SYSTEM's history: slot 0 holds the header, slots 1 to 100 the texts, missing
        // ones empty. Quotes in the texts are doubled for the SQL literal: "select 'saved'" goes
        // in as 'select ''saved'''. The header is inserted unescaped.
        sql("delete from zaqi_util.zaqi_hist where hist_user = 'SYSTEM'");
        sql("insert into zaqi_util.zaqi_hist values (0, '" + header + "', 'SYSTEM')");
        for (int i = 1; i <= 100; ++i) {
            QString text = texts.value(i - 1);
            text.replace('\'', "''");
            sql(QStringLiteral("insert into zaqi_util.zaqi_hist values (%1, '%2', 'SYSTEM')").arg(i).arg(text));
        }
        // Committed, so that the worksheet's own session reads these rows.
        main->osOracle->commit();
    }
    // The committed server history of SYSTEM: the header, then the texts of slots 1 to 100.
    QStringList serverHistory()
    {
        QStringList out;
        // Ordered by slot number, so index 0 is the header and index n is slot n.
        for (const QStringList& row :
             rowsOf("select hist_ukaz from zaqi_util.zaqi_hist where hist_user = 'SYSTEM' order by hist_zpst"))
            out << row[0];
        return out;
    }
    // What the server received since the last call, without the reads of the session's
    // counters around each run.
    QStringList sentStatements()
    {
        QStringList out = statements();
        // Drops the session-counter reads the worksheet makes around each run, so the list holds
        // only the statements the test asked for.
        out.removeIf([](const QString& s) { return s.startsWith("select * from v$sess_io"); });
        return out;
    }
    static QString editor(TfmWorkSheet* w) { return part<platform::Editor>(w, "meWork")->lines().join('\n'); }
    // Connect of the File menu: the login dialog as a user fills it, for the alias OWNDB
    // (TNSNAMES.INI names it); a logon that fails leaves the dialog by Exit.
    void ownLogon(TfmWorkSheet* w, const QString& user, const QString& password)
    {
        // Writes a TNSNAMES.INI naming OWNDB as the main connection's server. The modal callback
        // is registered before the menu item is triggered, because the dialog blocks inside
        // trigger().
        writeConfigFile("TNSNAMES.INI", "[ALIAS]\r\nOWNDB=" + main->connServer.toUtf8() + "\r\n");
        testsupport::whenModalShown([&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("edUser")->setText(user);
            dialog->findChild<QLineEdit*>("edPassword")->setText(password);
            auto* databases = dialog->findChild<QComboBox*>("cbDatabases");
            databases->addItem("OWNDB");
            databases->setCurrentIndex(databases->count() - 1);
            dialog->findChild<QPushButton*>("btConnect")->click();
            // A dialog still visible after Connect means the logon failed; Exit leaves it, so the
            // test never waits on the dialog.
            if (dialog->isVisible())
                dialog->findChild<QPushButton*>("btExit")->click();
        });
        part<QAction>(w, "mmConnect")->trigger();
    }

    // --- The call builder and the SELECT builder
    // Routines of VLMR named BLD_... for the call builder, VLMR the main window's owner.
    void createRoutines()
    {
        // Standalone routines named BLD_..., including one without arguments, and a package with a
        // member of the same name as a standalone procedure plus two overloads of BLD_PUT. The
        // lower-case current owner is what the tree's labels show later.
        sql("create or replace procedure vlmr.bld_set_rate(p_id number, p_msg out varchar2) is\nbegin\n"
            "  p_msg := 'rate ' || p_id;\n  dbms_output.put_line(p_msg);\nend;");
        sql("create or replace procedure vlmr.bld_noargs is\nbegin\n  dbms_output.put_line('no arguments');\nend;");
        sql("create or replace function vlmr.bld_get_rate(p_day date) return number is\nbegin\n"
            "  return to_number(to_char(p_day, 'MM')) * 10;\nend;");
        sql("create or replace package vlmr.bld_pck is\n  procedure bld_set_rate(p_x date);\n"
            "  procedure bld_put(p_a number);\n  procedure bld_put(p_a varchar2, p_b varchar2);\n"
            "  function bld_name return varchar2;\nend;");
        sql("create or replace package body vlmr.bld_pck is\n  procedure bld_set_rate(p_x date) is begin null; end;\n"
            "  procedure bld_put(p_a number) is begin null; end;\n"
            "  procedure bld_put(p_a varchar2, p_b varchar2) is begin null; end;\n"
            "  function bld_name return varchar2 is begin return 'pck'; end;\nend;");
        main->currOwner = QStringLiteral("vlmr");
    }

    static QTreeWidget* tree(TfmWorkSheet* w) { return part<QTreeWidget>(w, "tvSQL"); }
    static QStringList children(QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    // Returns the nth child whose text matches, counting from 0. Because of &&, nth is lowered
    // only on a match: with nth = 1 the first match sees 1 and moves on, the second sees 0 and is
    // returned. With no match it records a failure and returns the node itself, so the caller can
    // go on.
    static QTreeWidgetItem* child(QTreeWidgetItem* node, const QString& text, int nth = 0)
    {
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text && nth-- == 0)
                return node->child(i);
        ADD_FAILURE() << "no node " << text.toStdString();
        return node;
    }
    static void choose(TfmWorkSheet* w, QTreeWidgetItem* node)
    {
        // Makes the node current and calls the click handler directly, then waits for the reads it
        // queues.
        tree(w)->setCurrentItem(node);
        w->tvSQLClick();
        EXPECT_TRUE(stepsEnded(w));
    }
    static QList<QStringList> gridRows(QTableWidget* grid)
    {
        QList<QStringList> out;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->columnCount(); ++c)
                row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            out << row;
        }
        return out;
    }
    static QTableWidget* params(TfmWorkSheet* w) { return part<QTableWidget>(w, "sgParams"); }
    static QTableWidget* columns(TfmWorkSheet* w) { return part<QTableWidget>(w, "sgColumns"); }
    // The worksheet with its call builder shown, listing the routines named BLD_...
    TfmWorkSheet* callBuilder()
    {
        // The filter is set before the call builder's menu item runs, so the first listing already
        // holds only BLD_ names.
        createRoutines();
        TfmWorkSheet* w = open();
        part<QLineEdit>(w, "edFilter")->setText("BLD_");
        part<QAction>(w, "ExecuteFunction1")->trigger();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    static QStringList listed(TfmWorkSheet* w)
    {
        QStringList out;
        // The first column of the history list, one string per row.
        for (int r = 0; r < w->dsHistory->rowCount(); ++r)
            out << w->dsHistory->data(w->dsHistory->index(r, 0)).toString();
        return out;
    }
};

// Every TEST_P below runs twice, once directly on the simulated server and once through the OCI
// back end, named by throughName.
INSTANTIATE_TEST_SUITE_P(Through, WorkSheet, ::testing::Values(testsupport::Through::Sim, testsupport::Through::Oci),
                         testsupport::throughName);

TEST_P(WorkSheet, CreationBindsTheMainSessionAndNamesTheOwnSession)
{
    // The dataset counter starts at 4. Opening raises it to 5 and names the worksheet's own, still
    // unconnected, session ORA_TMP5.
    main->datasetStevec = 4;
    TfmWorkSheet* w = open();
    EXPECT_EQ(w->currDataBase, main->osOracle);
    EXPECT_EQ(w->windowTitle(), "WorkSheet  (SYSTEM@" + main->connServer + ")");
    EXPECT_EQ(main->datasetStevec, 5);
    ASSERT_NE(w->tmpDataBase, nullptr);
    EXPECT_EQ(w->tmpDataBase->objectName(), "ORA_TMP5");
    EXPECT_FALSE(w->tmpDataBase->isConnected());
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_EQ(page(w), "TabRespError");
    EXPECT_EQ(part<QLabel>(w, "laTime")->text(), "");
    EXPECT_EQ(exe(w)->toolTip(), "Execute");
    // The compile-error query depends on the server version the main window holds.
    EXPECT_EQ(w->quError->sqlLines(), worksheet::compileErrorSql(main->ORACLEVersion));
    // Each of these objects must be found among the window's children by its name.
    for (const char* name : {"quDynWork", "quDynQuery", "quGetTime", "quError", "quSid", "quTmp", "dbgSelect",
                             "dbmMemo", "TabRespGrid", "TabRespSQL", "TabRespError", "meRespSQL", "meRespError",
                             "meWork", "laTime", "btCommit", "btRollback", "oNavigator", "tiCas"})
        EXPECT_NE(w->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
}

TEST_P(WorkSheet, InTheMainWindowItOpensAtItsSizeWithTheFocusInTheEditor)
{
    // Registered so that showToolWindow can create the class by name; the registration is removed
    // again at the end.
    shell::registerWindowClass<TfmWorkSheet>();
    const struct {
        QSize mainWindow;
        bool fits;  // the area has room for the designed size
    } cases[] = {{{1400, 1000}, true}, {{500, 420}, false}};
    for (const auto& c : cases) {
        TfmMain frame;
        logOn(*frame.osOracle);
        frame.resize(c.mainWindow);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        auto* w = qobject_cast<TfmWorkSheet*>(frame.showToolWindow("TfmWorkSheet"));
        ASSERT_NE(w, nullptr);
        // Lets the MDI area apply the sub-window's geometry before the sizes are read.
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        if (c.fits)
            EXPECT_EQ(w->size(), QSize(760, 540));
        else
            EXPECT_EQ(sub->size(), frame.mdiArea()->viewport()->size());
        EXPECT_EQ(w->focusWidget(), part<platform::Editor>(w, "meWork"));
    }
    shell::registerWindowClass("TfmWorkSheet", {});
}

TEST_P(WorkSheet, SlovenianTexts)
{
    // With the Slovenian language set and the shared texts refreshed, the new window takes its
    // title, tooltips and labels from that language.
    main->currLanguage = QStringLiteral("SLO");
    main->setSharedTexts();
    TfmWorkSheet* w = open();
    EXPECT_EQ(w->windowTitle(), "SQL Poizvedbe  (SYSTEM@" + main->connServer + ")");
    EXPECT_EQ(exe(w)->toolTip(), "izvedi");
    EXPECT_EQ(part<QPushButton>(w, "btCommit")->text(), main->nizCommit);
    EXPECT_EQ(part<QAction>(w, "PrepareSelectStatement1")->text(), "Pripravi SQL stavek");
    EXPECT_EQ(part<QAction>(w, "ExecuteFunction1")->text(), "Funkcije/Procedure");
    EXPECT_EQ(part<QPushButton>(w, "btRefresh")->text(), "&Osveži");
    EXPECT_EQ(part<QPushButton>(w, "btInsert")->text(), "&Pripravi stavek");
    EXPECT_EQ(part<QLabel>(w, "laName")->text(), "Ime:");
    EXPECT_EQ(part<QLabel>(w, "laTabela")->text(), "Tabela:");
    EXPECT_EQ(part<QCheckBox>(w, "cbLive")->text(), "\"Live\" stavek");
}

// A query without ROWID gives a read-only grid with no cached updates and no open transaction.
// Exactly the statement, followed by a line break, reaches the server.
TEST_P(WorkSheet, OneRowFromDualShowsAReadOnlyGrid)
{
    TfmWorkSheet* w = open();
    run(w, "select 'X' dummy, 1 + 1 two from dual");
    EXPECT_EQ(page(w), "TabRespGrid");
    EXPECT_EQ(w->dsWork->rowCount(), 1);
    EXPECT_EQ(gridRow(w, 0), (QStringList{"X", "2"}));
    EXPECT_FALSE(w->dsWork->flags(w->dsWork->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(w->quDynWork->cachedUpdates());
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_FALSE(part<QLabel>(w, "laTime")->text().isEmpty());
    EXPECT_EQ(sentStatements(), QStringList{"select 'X' dummy, 1 + 1 two from dual\n"});
}

TEST_P(WorkSheet, GridRowsAreCompactAndCopyTakesTheSelectedRange)
{
    TfmWorkSheet* w = open();
    // Resized so the result area has room for the ten rows checked below.
    w->resize(900, 700);
    run(w, "select id, name, 'a' || chr(9) || 'b \"c\"' odd from acc_t order by id");
    auto* grid = part<QTableView>(w, "dbgSelect");
    // A row is a line of the font with a small frame: a new worksheet's result area
    // shows ten rows and more.
    EXPECT_LE(grid->rowHeight(0), grid->fontMetrics().height() + 8);
    EXPECT_GE(grid->viewport()->height() / grid->rowHeight(0), 10);

    // Click the first cell, Shift+click the second row's name, Ctrl+C.
    const auto cell = [grid](int row, int column) { return grid->visualRect(grid->model()->index(row, column)).center(); };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(1, 1));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // The copy holds columns separated by tabs and rows separated by line breaks, with none after
    // the last row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\tone\n2\ttwo");

    // A value with a tab or quotes goes in quotes; Ctrl+A takes every row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(2, 2));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // The third column holds a, a tab, then b "c". It is wrapped in quotes with each inner quote
    // doubled, while "three" is copied plain.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "three\t\"a\tb \"\"c\"\"\"");
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A selects the three rows, so the copy splits into exactly three lines.
    EXPECT_EQ(QGuiApplication::clipboard()->text().split('\n').size(), 3);
}

TEST_P(WorkSheet, CommentLinesBeforeTheStatementAreNotSent)
{
    TfmWorkSheet* w = open();
    // The leading comment, the blank line and the leading spaces are dropped. The comment at the
    // end of a line inside the statement is kept.
    run(w, "-- the accounts\n\n   select name from acc_t -- by id\n order by id\n");
    EXPECT_EQ(page(w), "TabRespGrid");
    EXPECT_EQ(w->dsWork->rowCount(), 3);
    EXPECT_EQ(sentStatements(), QStringList{"select name from acc_t -- by id\n order by id\n"});
}

TEST_P(WorkSheet, OnlyCommentsAndBlankLinesRunNothing)
{
    TfmWorkSheet* w = open();
    // A comment-only text, a blank-only text and an empty text each start no run and leave the
    // button up.
    for (const char* text : {"-- one\n\n  -- two\n", "   \n\n", ""}) {
        type(w, text);
        exe(w)->click();
        EXPECT_FALSE(w->isRunning()) << text;
        EXPECT_FALSE(exe(w)->isChecked()) << text;
        EXPECT_EQ(exe(w)->toolTip(), "Execute") << text;
    }
    // Nothing at all reaches the server for any of the three.
    EXPECT_EQ(statements(), QStringList());
}

TEST_P(WorkSheet, AGridWithRowidIsEditedAndCommitted)
{
    TfmWorkSheet* w = open();
    // ROWID among the columns makes the grid editable with cached updates. No transaction is open
    // before the first edit.
    run(w, "select t.rowid, t.* from acc_t t order by id");
    ASSERT_EQ(page(w), "TabRespGrid");
    EXPECT_TRUE(w->quDynWork->cachedUpdates());
    const int name = w->quDynWork->fieldByName("NAME").index();
    ASSERT_TRUE(w->dsWork->flags(w->dsWork->index(0, name)) & Qt::ItemIsEditable);
    EXPECT_FALSE(transactionButtons(w));

    // An edit enables the transaction buttons, but other sessions see the old value until Commit.
    ASSERT_TRUE(w->dsWork->setData(w->dsWork->index(0, name), "uno"));
    EXPECT_TRUE(transactionButtons(w));
    EXPECT_EQ(committedNames(), (QStringList{"one", "two", "three"}));
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(committedNames(), (QStringList{"uno", "two", "three"}));
}

TEST_P(WorkSheet, RollbackCancelsTheGridsChanges)
{
    TfmWorkSheet* w = open();
    // ROWID at the end of the column list makes the grid editable too.
    run(w, "select x.*, x.rowid from acc_t x order by id");
    const int name = w->quDynWork->fieldByName("NAME").index();
    ASSERT_TRUE(w->dsWork->setData(w->dsWork->index(1, name), "dos"));
    // After an edit and a delete, Rollback must restore both: three rows, with the second name
    // back to "two".
    part<QToolButton>(w, "nbDelete")->click();  // deletes the current record
    EXPECT_TRUE(transactionButtons(w));
    part<QPushButton>(w, "btRollback")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_EQ(w->dsWork->rowCount(), 3);
    EXPECT_EQ(gridRow(w, 1)[name], "two");
    EXPECT_EQ(committedNames(), (QStringList{"one", "two", "three"}));
}

TEST_P(WorkSheet, UpdateReportsRowsProcessedAndOpensTheTransaction)
{
    TfmWorkSheet* w = open();
    // The UPDATE touches ids 2 and 3. It leaves a transaction open on the main session, which both
    // the worksheet and the main window report.
    run(w, "update acc_t set name = upper(name) where id > 1");
    EXPECT_EQ(page(w), "TabRespSQL");
    EXPECT_EQ(output(w), (QStringList{main->nizDone, "2 rows processed"}));
    EXPECT_TRUE(transactionButtons(w));
    // The transaction is matched by the server name, upper-cased; any other name reports none.
    EXPECT_TRUE(w->jeVTransakciji(main->connServer.toUpper()));
    EXPECT_FALSE(w->jeVTransakciji("OTHER"));
    EXPECT_TRUE(main->SessionInTransaction());
    // An UPDATE lists no compile errors: nothing but the statement reached the server.
    const QStringList sent = statements();
    // No query of the dictionary's obj$ was sent: compile errors are read only after statements
    // that can have them.
    EXPECT_FALSE(sent.filter(QRegularExpression("obj\\$", QRegularExpression::CaseInsensitiveOption)).size());

    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_FALSE(main->SessionInTransaction());
    EXPECT_EQ(committedNames(), (QStringList{"one", "TWO", "THREE"}));
}

TEST_P(WorkSheet, EchoAndClearOutputFollowTheirItems)
{
    TfmWorkSheet* w = open();
    // With echo on, each line sent appears prefixed by ">" before a blank line and the count.
    part<QAction>(w, "mmEchoON")->setChecked(true);
    run(w, "update acc_t\nset name = name where id = 1");
    EXPECT_EQ(output(w), (QStringList{main->nizDone, ">update acc_t", ">set name = name where id = 1", "", "1 rows processed"}));
    // With clearing off, the second run's output is appended after an empty line instead of
    // replacing the first.
    part<QAction>(w, "mmClearOutputON")->setChecked(false);
    part<QAction>(w, "mmEchoON")->setChecked(false);
    run(w, "update acc_t set name = name where id = 7");
    EXPECT_EQ(output(w), (QStringList{main->nizDone, ">update acc_t", ">set name = name where id = 1", "",
                                      "1 rows processed", "", main->nizDone, "0 rows processed"}));
}

TEST_P(WorkSheet, TheMarkerGoesUnderTheErrorOfTheLineSent)
{
    TfmWorkSheet* w = open();
    // The marker is placed under the error's position in the line sent. In "FROM DUA X" the five
    // spaces before *** put it under DUA.
    run(w, "SELECT *\nFROM DUA X");
    EXPECT_EQ(page(w), "TabRespError");
    EXPECT_EQ(errors(w), (QStringList{"SELECT *", "FROM DUA X", "     ***", "", "",
                                      "ORA-00942: table or view does not exist"}));
    EXPECT_EQ(w->dsWork->rowCount(), 0);

    // Comment lines before the statement are not sent; the marker still finds its line.
    run(w, "-- first\n-- second\nSELECT *\nFROM DUA X");
    EXPECT_EQ(errors(w), (QStringList{"-- first", "-- second", "SELECT *", "FROM DUA X", "     ***", "", "",
                                      "ORA-00942: table or view does not exist"}));
}

TEST_P(WorkSheet, AFailingStatementKeepsTheOutputPageAndShowsTheError)
{
    TfmWorkSheet* w = open();
    // A failing statement shows the error page with the server's error last. The output page still
    // holds "Statement processed" and no transaction is open.
    run(w, "update acc_t set id = 'x'");
    EXPECT_EQ(page(w), "TabRespError");
    EXPECT_TRUE(errors(w).last().startsWith("ORA-01722")) << errors(w).join('|').toStdString();
    EXPECT_EQ(output(w), QStringList{"Statement processed"});
    EXPECT_FALSE(transactionButtons(w));
}

TEST_P(WorkSheet, BreakStopsALongRunningStatementWithTheCancelError)
{
    const struct {
        const char* statement;
    } cases[] = {{"begin dbms_lock.sleep(600); end;"}, {"select * from acc_t where id > 0"}};
    for (const auto& c : cases) {
        TfmWorkSheet* w = open();
        blockStatements(QRegularExpression::escape(c.statement));
        type(w, c.statement);
        exe(w)->click();
        ASSERT_TRUE(w->isRunning());
        EXPECT_EQ(exe(w)->toolTip(), "Break");
        EXPECT_TRUE(exe(w)->isChecked());
        EXPECT_TRUE(showsStop(w));
        // Breaks only once the statement is known to be at the server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return received(QRegularExpression::escape(c.statement)); }, 10000));

        // A run key while the statement runs starts nothing.
        w->pTipkaF9 = true;
        w->spExeClick();
        EXPECT_TRUE(w->isRunning());
        EXPECT_TRUE(exe(w)->isChecked());

        // Raising the button breaks the run. The server's cancel error ends it, and the statement
        // was sent exactly once.
        exe(w)->click();  // up: Break
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 10000)) << c.statement;
        EXPECT_EQ(page(w), "TabRespError");
        EXPECT_EQ(errors(w).last(), "ORA-01013: user requested cancel of current operation") << c.statement;
        EXPECT_FALSE(exe(w)->isChecked());
        EXPECT_FALSE(showsStop(w));
        EXPECT_EQ(statements().filter(QString::fromLatin1(c.statement)).size(), 1) << c.statement;

        // The session is usable again.
        run(w, "select count(*) from acc_t");
        EXPECT_EQ(gridRow(w, 0), QStringList{"3"});
    }
}

TEST_P(WorkSheet, ABreakThatReachedNoCallIsRepeatedByTheButton)
{
    TfmWorkSheet* w = open();
    // Turning server output off removes the window's own call before the statement, so a break can
    // come before any call of the run.
    part<QAction>(w, "mmDBMS_Output")->trigger();  // no call of the window's own before the run
    blockStatements("^select \\* from acc_t");
    // Another thread holds the session: the run waits for it, and a break finds no call.
    SessionHolder other(*main->osOracle);
    type(w, "select * from acc_t");
    exe(w)->click();
    exe(w)->click();
    EXPECT_TRUE(w->isRunning());
    EXPECT_TRUE(other.release());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^select \\* from acc_t"); }, 10000));
    EXPECT_TRUE(w->isRunning());
    exe(w)->click();
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 10000));
    EXPECT_EQ(errors(w).last(), "ORA-01013: user requested cancel of current operation");
}

TEST_P(WorkSheet, ARunWaitsForABusySessionWithoutHoldingTheInterface)
{
    // Another window's statement holds the shared session. Execute returns at once, the
    // elapsed time goes on and Break can be pressed; the run goes on when the session is
    // free. A query, a statement other than a query (the server's time is read before it,
    // its compile errors and output after it) and one with server output off.
    const struct {
        // Each case gives the statement, whether server output stays on, the page expected and
        // what that page must show.
        const char* statement;
        bool output;
        const char* page;
        QStringList shown;
    } cases[] = {
        {"select count(*) from acc_t", true, "TabRespGrid", {"3"}},
        {"begin dbms_output.put_line('after the wait'); end;", true, "TabRespSQL", {"Done", "after the wait"}},
        {"update acc_t set name = name where id = 1", false, "TabRespSQL", {"Done", "1 rows processed"}},
    };
    for (const auto& c : cases) {
        TfmWorkSheet* w = open();
        // For the UPDATE case server output is turned off, covering a run without the output
        // calls.
        if (!c.output)
            part<QAction>(w, "mmDBMS_Output")->trigger();
        SessionHolder other(*main->osOracle);
        type(w, c.statement);
        QElapsedTimer clock;
        clock.start();
        exe(w)->click();
        EXPECT_LT(clock.elapsed(), 2000) << c.statement;
        // The session is still held right after the click, so Execute returned without waiting for
        // it.
        EXPECT_TRUE(other.holding()) << c.statement;
        EXPECT_TRUE(w->isRunning());
        EXPECT_TRUE(showsStop(w));
        // The timer shows the elapsed time while the run waits.
        EXPECT_TRUE(QTest::qWaitFor([w] { return !part<QLabel>(w, "laTime")->text().isEmpty(); }, 5000));
        EXPECT_TRUE(other.holding()) << c.statement;
        EXPECT_TRUE(other.release()) << c.statement;
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 10000)) << c.statement;
        EXPECT_EQ(page(w), c.page) << c.statement;
        if (QString(c.page) == "TabRespGrid")
            EXPECT_EQ(gridRow(w, 0), c.shown);
        else
            EXPECT_EQ(output(w), c.shown) << c.statement;
        // Rolls back whatever a case left open and closes the window, so the next case starts on a
        // clean session.
        if (transactionButtons(w))
            part<QPushButton>(w, "btRollback")->click();
        EXPECT_TRUE(stepsEnded(w));
        closeDroppingText(w);
    }
}

TEST_P(WorkSheet, OpeningWhileTheSessionIsBusyWaitsWithoutHoldingTheInterface)
{
    // Another window's statement holds the main session: a new worksheet opens at once
    // and reads its saved commands and its session number when the session is free.
    saveHistory("1", {"select 'saved' from dual"});
    int interfaceCalls = 0;
    // The busy-cursor hook counts calls made with busy set, which stands for a server call on the
    // interface thread. Restore clears the hook when the test leaves the scope, even after a
    // failed assertion.
    OracleSession::setBusyCursorHook([&](bool busy) { interfaceCalls += busy ? 1 : 0; });
    struct Restore {
        ~Restore() { OracleSession::setBusyCursorHook({}); }
    } restore;
    SessionHolder other(*main->osOracle);
    QElapsedTimer clock;
    clock.start();
    // The base class's open is used directly, because the fixture's open waits for the start to
    // finish.
    auto* w = WindowTest::open<TfmWorkSheet>();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(other.holding());
    EXPECT_TRUE(w->isStarting());
    EXPECT_EQ(interfaceCalls, 0);
    EXPECT_TRUE(other.release());
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStarting(); }, 10000));
    EXPECT_EQ(interfaceCalls, 0);
    // The session number and the saved command are read only after the release; Ctrl+P then shows
    // the saved command.
    EXPECT_GT(w->ORACLESid, 0);
    QTest::keyClick(part<platform::Editor>(w, "meWork"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(editor(w), "select 'saved' from dual");
    run(w, "begin dbms_output.put_line('output is on'); end;");
    EXPECT_EQ(output(w), (QStringList{"Done", "output is on"}));
}

TEST_P(WorkSheet, ARunCallsTheServerOnlyFromTheRunner)
{
    // Every call of a run to the server (the output buffer, the server's time, the
    // statement, the compile errors, the output lines) is made off the interface thread.
    TfmWorkSheet* w = open();
    int interfaceCalls = 0;
    OracleSession::setBusyCursorHook([&](bool busy) { interfaceCalls += busy ? 1 : 0; });
    struct Restore {
        ~Restore() { OracleSession::setBusyCursorHook({}); }
    } restore;
    // A query, a PL/SQL block with output, a procedure that fails to compile, a DELETE and a query
    // of a missing table: each run must leave the counter at zero.
    for (const char* statement : {"select * from acc_t", "begin dbms_output.put_line('x'); end;",
                                  "create or replace procedure zz_runner is\nbegin\n  x := ;\nend;",
                                  "delete from acc_t where id = 3", "select * from no_such_table"}) {
        run(w, statement);
        EXPECT_EQ(interfaceCalls, 0) << statement;
    }
    EXPECT_EQ(errors(w).last(), "ORA-00942: table or view does not exist");
}

TEST_P(WorkSheet, ClosingWhileAStatementRunsBreaksItAndWaits)
{
    TfmWorkSheet* w = open();
    // QPointer becomes null once the window is deleted, which shows the close really destroyed it.
    QPointer<TfmWorkSheet> alive(w);
    blockStatements("^update acc_t");
    type(w, "update acc_t set name = 'x' where id = 1");
    exe(w)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^update acc_t"); }, 10000));
    {
        // The text goes; the broken statement changed nothing: no question to commit.
        ScriptedMessages answers{platform::mr::No};
        // Closing during the stalled UPDATE breaks it. Only the save-text question is asked, since
        // the broken statement left nothing to commit.
        w->close();
        EXPECT_EQ(answers.texts(), QStringList{saveTextQuestion});
    }
    EXPECT_FALSE(w->isRunning());
    // Deferred deletes are processed here, so the window must be gone afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // A short wait to see that nothing of the broken run arrives later and no transaction
    // reappears.
    QTest::qWait(20);  // nothing of the run arrives later
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(committedNames(), (QStringList{"one", "two", "three"}));
}

TEST_P(WorkSheet, ClosingAfterAnUncommittedUpdateAsksAndNoRollsBack)
{
    const struct {
        int answer;
        QStringList names;
    } cases[] = {{platform::mr::No, {"one", "two", "three"}}, {platform::mr::Yes, {"ONE", "two", "three"}}};
    for (const auto& c : cases) {
        TfmWorkSheet* w = open();
        QPointer<TfmWorkSheet> alive(w);
        run(w, "update acc_t set name = upper(name) where id = 1");
        ScriptedMessages answers{platform::mr::No, c.answer};  // the statement's text goes
        w->close();
        ASSERT_EQ(answers.shown().size(), 2u);
        EXPECT_EQ(answers.shown()[0].text, saveTextQuestion);
        EXPECT_EQ(answers.shown()[1].kind, platform::MessageKind::OwnDialog);
        EXPECT_EQ(answers.shown()[1].text, "Commit current transaction");
        // The commit question is the window's own dialog with exactly Yes and No.
        EXPECT_EQ(answers.shown()[1].buttons, platform::Btn::Yes | platform::Btn::No);
        EXPECT_FALSE(main->osOracle->inTransaction());
        EXPECT_EQ(committedNames(), c.names);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        // Restores lower-case names and commits, so the next case starts from the same data.
        sql("update acc_t set name = lower(name)");
        main->osOracle->commit();
    }
}

TEST_P(WorkSheet, ClosingWithChangedGridRowsAndYesCommitsThem)
{
    TfmWorkSheet* w = open();
    run(w, "select t.rowid, t.name from acc_t t order by id");
    // Column 1 is NAME, since ROWID is column 0. Yes to the commit question stores the edited row.
    ASSERT_TRUE(w->dsWork->setData(w->dsWork->index(2, 1), "tres"));
    ScriptedMessages answers{platform::mr::No, platform::mr::Yes};  // the query's text goes
    w->close();
    EXPECT_EQ(committedNames(), (QStringList{"one", "two", "tres"}));
}

TEST_P(WorkSheet, InTheMdiAreaTheWindowAndItsFrameCloseTogether)
{
    // Both ways of closing are covered: the worksheet itself and its MDI frame. Either way both
    // go, after the two questions.
    QMdiArea area;
    area.show();
    for (bool byFrame : {false, true}) {
        TfmWorkSheet* w = open();
        QPointer<QMdiSubWindow> frame = area.addSubWindow(w);
        frame->show();
        run(w, "update acc_t set name = name where id = 1");
        ScriptedMessages answers{platform::mr::No, platform::mr::No};  // the text goes, no commit
        if (byFrame)
            frame->close();
        else
            w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.isNull()) << byFrame;
        EXPECT_EQ(answers.shown().size(), 2u) << byFrame;
        EXPECT_FALSE(main->osOracle->inTransaction());
    }
}

TEST_P(WorkSheet, ClosingTheNewestWorksheetLowersTheCounter)
{
    // The counter is lowered only when the newest worksheet closes: closing the first leaves 2,
    // closing the second leaves 1.
    TfmWorkSheet* first = open();
    TfmWorkSheet* second = open();
    ASSERT_EQ(main->workSheetStevec, 2);
    first->close();
    EXPECT_EQ(main->workSheetStevec, 2);
    second->close();
    EXPECT_EQ(main->workSheetStevec, 1);
}

// A back end whose every statement fails with an exception of no Oracle kind.
class BrokenBackend : public ora::Backend {
public:
    // Every statement throws std::runtime_error, and the other calls do nothing or return fixed
    // values.
    class Session : public ora::BackendSession {
    public:
        ora::ExecResult execute(const QString&, std::vector<ora::Bind>&) override
        {
            throw std::runtime_error("lost the connection");
        }
        void commit() override {}
        void rollback() override {}
        bool inTransaction() const override { return false; }
        void cancel() override {}
        void enableOutput(int) override {}
        void disableOutput() override {}
        std::optional<QString> outputLine() override { return std::nullopt; }
        QString user() const override { return QStringLiteral("SYSTEM"); }
        QString dateFormat() const override { return QStringLiteral("DD.MM.YYYY"); }
        void logoff() override {}
    };
    std::unique_ptr<ora::BackendSession> connect(const ora::LogonInfo&) override
    {
        return std::make_unique<Session>();
    }
};

TEST_P(WorkSheet, AFailureOfAnyKindEndsTheRunWithTheErrorPage)
{
    BrokenBackend broken;
    // The main session is switched to the broken back end and logged on again. The history read
    // then fails with a message, and the session number stays -1.
    main->osOracle->setBackend(&broken);
    main->osOracle->logOn();
    ScriptedMessages answers{platform::mr::OK};  // the saved commands cannot be read
    TfmWorkSheet* w = open();
    EXPECT_EQ(answers.texts(), QStringList{"NO HISTORY TABLE (ZAQI_UTIL.ZAQI_HIST) DEFINED"});
    EXPECT_EQ(w->ORACLESid, -1);
    for (const char* statement : {"select * from acc_t", "delete from acc_t"}) {
        run(w, statement);
        EXPECT_EQ(page(w), "TabRespError") << statement;
        // Both a query and a DELETE end on the error page with an empty line and the exception's
        // text.
        EXPECT_EQ(errors(w), (QStringList{"", "lost the connection"})) << statement;
    }
    // Restores the default back end and logs on again, so later tests get a working session.
    main->osOracle->setBackend(nullptr);
    main->osOracle->logOn();
}

// --- With PL/SQL and the compile-error dictionary of the server -------------------------

TEST_P(WorkSheet, ServerOutputAppearsOnTheOutputPage)
{
    TfmWorkSheet* w = open();
    // The PL/SQL block's output lines follow the done line on the output page.
    run(w, "begin\n  dbms_output.put_line('first');\n  dbms_output.put_line('second');\nend;");
    EXPECT_EQ(page(w), "TabRespSQL");
    EXPECT_EQ(output(w), (QStringList{main->nizDone, "first", "second"}));

    // After a failing block its output goes to the error page.
    run(w, "begin\n  dbms_output.put_line('before');\n  raise no_data_found;\nend;");
    EXPECT_EQ(page(w), "TabRespError");
    EXPECT_EQ(errors(w).last(), "before");
}

TEST_P(WorkSheet, CreatingAProcedureWithErrorsListsThem)
{
    TfmWorkSheet* w = open();
    run(w, "create or replace procedure zz_broken is\nbegin\n  x := ;\nend;");
    EXPECT_EQ(page(w), "TabRespError");
    const QStringList lines = errors(w);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression("^3/\\d+$").match(lines[0]).hasMatch()) << lines.join('|').toStdString();
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(output(w).contains("Statement processed"));

    // A procedure that compiles lists nothing and reports done.
    run(w, "create or replace procedure zz_broken is\nbegin\n  null;\nend;");
    EXPECT_EQ(page(w), "TabRespSQL");
    EXPECT_EQ(output(w), QStringList{main->nizDone});
}

TEST_P(WorkSheet, WithoutRightsOnTheDictionaryTheRunEndsWithoutCompileErrors)
{
    // A user without rights on the dictionary. Opening shows the no-history message and the run
    // shows the missing-privilege message, yet the INSERT still ends normally with its count.
    sql("create user scott identified by tiger");
    sql("grant connect, resource to scott");
    main->osOracle->setLogonUsername(QStringLiteral("SCOTT"));
    main->osOracle->setLogonPassword(QStringLiteral("TIGER"));
    main->osOracle->logOn();
    sql("create table notes (id number)");
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    TfmWorkSheet* w = open();
    run(w, "insert into notes values (1)");
    EXPECT_EQ(answers.texts(), (QStringList{"NO HISTORY TABLE (ZAQI_UTIL.ZAQI_HIST) DEFINED",
                                            "SELECT ANY DICTIONARY privileg is missing"}));
    EXPECT_EQ(page(w), "TabRespSQL");
    EXPECT_EQ(output(w), (QStringList{main->nizDone, "1 rows processed"}));
    EXPECT_TRUE(transactionButtons(w));
}

TEST_P(WorkSheet, DescribeListsTheColumnsOfATable)
{
    // DESC, in any case, lists one row per column with these six fields, read from the dictionary
    // for the named owner.
    sql("create user zz_owner identified by zz_owner");
    sql("create table zz_owner.emp (empno number(4) not null, ename varchar2(10), sal number(7,2))");
    TfmWorkSheet* w = open();
    run(w, "DeSc zz_owner.emp");
    EXPECT_EQ(page(w), "TabRespGrid");
    EXPECT_EQ(w->quDynWork->fieldNames(),
              (QStringList{"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "NULLABLE", "DATA_DEFAULT"}));
    ASSERT_EQ(w->dsWork->rowCount(), 3);
    EXPECT_EQ(gridRow(w, 0).mid(0, 5), (QStringList{"EMPNO", "NUMBER", "4", "0", "N"}));
    EXPECT_EQ(gridRow(w, 1).mid(0, 5), (QStringList{"ENAME", "VARCHAR2", "10", "", "Y"}));

    // The demo's application table, typed in any case.
    run(w, "desc Vlmr.Emp");
    ASSERT_EQ(w->dsWork->rowCount(), 7);
    EXPECT_EQ(gridRow(w, 0)[0], "EMPNO");
    EXPECT_EQ(gridRow(w, 6)[0], "DEPTNO");

    // Without an owner: a table of the connected user.
    run(w, "desc acc_t");
    ASSERT_EQ(w->dsWork->rowCount(), 2);
    EXPECT_EQ(gridRow(w, 0)[0], "ID");
    run(w, "desc emp");
    EXPECT_EQ(w->dsWork->rowCount(), 0);
}

// --- The command history ------------------------------------------------------------------

TEST_P(WorkSheet, PreviousAndNextStepThroughTheStatementsRun)
{
    // Running the same text twice takes one slot, so two distinct statements leave the ring index
    // at 2.
    TfmWorkSheet* w = open();
    run(w, "select 1 from dual");
    run(w, "select 2 from dual");
    run(w, "select 2 from dual");  // the same text again: one slot
    EXPECT_EQ(w->SQLUkazi.iSQLUkazi, 2);
    part<QToolButton>(w, "spBack")->click();
    EXPECT_EQ(editor(w), "select 1 from dual");
    // Back from the oldest entry reaches an empty slot, so the editor keeps its text.
    part<QToolButton>(w, "spBack")->click();  // slot 100 is empty: nothing moves
    EXPECT_EQ(editor(w), "select 1 from dual");
    part<QToolButton>(w, "spNext")->click();
    EXPECT_EQ(editor(w), "select 2 from dual");
}

TEST_P(WorkSheet, ASavedCommandComesBackInTheNextWorksheet)
{
    TfmWorkSheet* w = open();
    type(w, "select 'saved'\nfrom dual");
    part<QToolButton>(w, "spSaveHist")->click();
    // The first save makes the user's 101 rows, header 1, and commits.
    QStringList expected(101);
    expected[0] = "1";
    expected[1] = "select 'saved'\nfrom dual";
    EXPECT_EQ(serverHistory(), expected);
    EXPECT_FALSE(main->osOracle->inTransaction());

    type(w, "select 'again' from dual");
    part<QToolButton>(w, "spSaveHist")->click();
    // A second save raises the header to 2 and fills slot 2.
    EXPECT_EQ(serverHistory().mid(0, 3), (QStringList{"2", "select 'saved'\nfrom dual", "select 'again' from dual"}));

    // A new worksheet has the one saved last in slot 100, the one before in 99: Ctrl+P
    // shows the newest first.
    TfmWorkSheet* next = open();
    QTest::keyClick(part<platform::Editor>(next, "meWork"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(editor(next), "select 'again' from dual");
    part<QToolButton>(next, "spBack")->click();
    EXPECT_EQ(editor(next), "select 'saved'\nfrom dual");
    part<QToolButton>(next, "spNext")->click();
    EXPECT_EQ(editor(next), "select 'again' from dual");

    // One saved statement: Ctrl+P in a new worksheet shows it.
    saveHistory("1", {"select 'only one' from dual"});
    TfmWorkSheet* third = open();
    QTest::keyClick(part<platform::Editor>(third, "meWork"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(editor(third), "select 'only one' from dual");
}

TEST_P(WorkSheet, SavingIsRefusedWhileATransactionIsOpen)
{
    // With an UPDATE open, saving shows a message and writes no history rows.
    TfmWorkSheet* w = open();
    run(w, "update acc_t set name = name where id = 1");
    ScriptedMessages answers{platform::mr::OK};
    part<QToolButton>(w, "spSaveHist")->click();
    EXPECT_EQ(answers.texts(), QStringList{"FIRST CLOSE CURRENT TRANSACTION!"});
    EXPECT_EQ(serverHistory(), QStringList());
}

TEST_P(WorkSheet, AStatementTooLongForTheHistoryIsRefusedAndLeavesNoTransaction)
{
    // The history column keeps 4000 characters; the statement is longer.
    saveHistory("1", {"select 'kept' from dual"});
    TfmWorkSheet* w = open();
    // 8 characters before the x's, 5000 x's and 21 after them give the 5029 characters the message
    // reports.
    const QString statement = "select '" + QString(5000, 'x') + "' long_text\nfrom dual";
    type(w, statement);
    ScriptedMessages answers{platform::mr::OK};
    part<QToolButton>(w, "spSaveHist")->click();
    EXPECT_EQ(answers.texts(),
              QStringList{"The statement is too long for the command history: it has 5029 characters, "
                          "the history keeps at most 4000."});
    // What the save did is undone: the header still names slot 1, no row is locked, and
    // the buttons follow the session.
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_FALSE(transactionButtons(w));
    const QStringList history = serverHistory();
    ASSERT_EQ(history.size(), 101);
    EXPECT_EQ(history.mid(0, 3), (QStringList{"1", "select 'kept' from dual", ""}));

    // Explain and a shorter save work at once.
    type(w, "select * from acc_t");
    // Explain works at once after the refusal, and the next save lands in slot 2 without any
    // further message.
    part<QToolButton>(w, "spExplain")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), "tabExplain");
    part<QToolButton>(w, "spSaveHist")->click();
    EXPECT_EQ(serverHistory().mid(0, 3), (QStringList{"2", "select 'kept' from dual", "select * from acc_t"}));
    EXPECT_EQ(answers.texts().size(), 1);
}

TEST_P(WorkSheet, TheHistoryListShowsFirstLinesAndFillsTheEditor)
{
    // "short" has five characters, so it is not listed. A text with more than one line is listed
    // by its first line followed by two spaces and "...".
    saveHistory("3", {"select a\nfrom b", "short", "select 2 from dual"});
    TfmWorkSheet* w = open();
    type(w, "typed, never run");
    part<QAction>(w, "mmHistory")->trigger();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), "tabHistory");
    // Statements of five characters or fewer are not listed.
    EXPECT_EQ(listed(w), (QStringList{"select a  ...", "select 2 from dual"}));
    EXPECT_EQ(editor(w), "select a\nfrom b");
    // The typed text went to the ring before the list replaced it.
    EXPECT_EQ(w->SQLUkazi.slot(w->SQLUkazi.iSQLUkazi), "typed, never run");
    w->quHistory->next();
    EXPECT_EQ(editor(w), "select 2 from dual");
    EXPECT_TRUE(part<QToolButton>(w, "spUpdateHist")->isEnabled());
    EXPECT_TRUE(part<QToolButton>(w, "spDeleteHist")->isEnabled());
    // The loaded history: the statement saved last in slot 100.
    EXPECT_EQ(w->SQLUkazi.slot(100), "select 2 from dual");
    EXPECT_EQ(w->SQLUkazi.slot(98), "select a\nfrom b");

    // Another user's list (the owner is a bind: a quote is just a character of it).
    for (const char* owner : {"vlmr", "O'HARA"}) {
        part<QLineEdit>(w, "edOwner")->setText(owner);
        part<QToolButton>(w, "spRefreshHist")->click();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(listed(w), QStringList()) << owner;
        EXPECT_FALSE(part<QToolButton>(w, "spUpdateHist")->isEnabled()) << owner;
        EXPECT_FALSE(part<QToolButton>(w, "spDeleteHist")->isEnabled()) << owner;
    }
}

TEST_P(WorkSheet, UpdateOverwritesTheChosenSlotUntilRollback)
{
    // Update overwrites the current row's slot inside a transaction: the server keeps the old text
    // until Commit, and Rollback undoes it.
    saveHistory("2", {"select 1 from dual", "select 2 from dual"});
    TfmWorkSheet* w = open();
    part<QAction>(w, "mmHistory")->trigger();
    ASSERT_TRUE(stepsEnded(w));
    type(w, "select 'new' from dual");
    part<QToolButton>(w, "spUpdateHist")->click();
    EXPECT_TRUE(transactionButtons(w));
    EXPECT_EQ(serverHistory()[1], "select 1 from dual");  // not committed
    part<QPushButton>(w, "btRollback")->click();
    EXPECT_TRUE(stepsEnded(w));
    part<QToolButton>(w, "spUpdateHist")->click();
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(serverHistory().mid(0, 3), (QStringList{"2", "select 'new' from dual", "select 2 from dual"}));
}

TEST_P(WorkSheet, DeleteClosesTheGapAndLowersTheHeader)
{
    // Worked cases of deleting slots. Header 2 with 100 filled, deleting slot 99: 100 moves to 99,
    // 1 to 100, 2 to 1, slot 2 is emptied and the header becomes 1. Header 1, deleting 50: slots
    // 51 to 100 move down, 1 goes to 100, slot 1 is emptied and the header wraps to 100.
    const struct {
        const char* header;
        int statements;  // slots 1 to n hold "statement <slot>"
        int deleted;     // the slot deleted
        const char* newHeader;
        QStringList first;  // slots 1, 2, ... after the delete
    } cases[] = {
        {"3", 3, 2, "2", {"statement 1", "statement 3", ""}},
        {"3", 3, 3, "2", {"statement 1", "statement 2", ""}},
        // After the ring wrapped (saved last in slot 2): the statements after the deleted
        // one move down through slot 100 to the header's slot, which is emptied.
        {"2", 100, 99, "1", {"statement 2", ""}},
        {"1", 100, 50, "100", {""}},
    };
    for (const auto& c : cases) {
        QStringList texts;
        for (int i = 1; i <= c.statements; ++i)
            texts << QStringLiteral("statement %1").arg(i);
        saveHistory(c.header, texts);
        TfmWorkSheet* w = open();
        part<QAction>(w, "mmHistory")->trigger();
        ASSERT_TRUE(stepsEnded(w));
        // Row c.deleted - 1 of the list is taken as slot c.deleted.
        ASSERT_TRUE(w->quHistory->moveTo(c.deleted - 1)) << c.deleted;
        part<QToolButton>(w, "spDeleteHist")->click();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_TRUE(transactionButtons(w));
        EXPECT_EQ(serverHistory()[0], c.header);  // nothing committed yet
        // The list is read again at once, one row shorter, while the delete is still uncommitted.
        EXPECT_EQ(w->dsHistory->rowCount(), c.statements - 1);  // listed again
        part<QPushButton>(w, "btCommit")->click();
        EXPECT_TRUE(stepsEnded(w));
        const QStringList after = serverHistory();
        EXPECT_EQ(after[0], c.newHeader) << c.deleted;
        EXPECT_EQ(after.mid(1, c.first.size()), c.first) << c.deleted;
        if (c.statements == 100) {
            EXPECT_EQ(after[c.deleted], QStringLiteral("statement %1").arg(c.deleted + 1)) << c.deleted;
            EXPECT_EQ(after[100], "statement 1") << c.deleted;
        }
        closeDroppingText(w);
    }
}

TEST_P(WorkSheet, AHeaderThatIsNoNumberIsRepairedWhenTheHistoryLoads)
{
    // A header that is not a number is replaced by the count of filled slots, 4 or 100, and
    // committed. The ring's slot 100 then holds the last filled text.
    const struct {
        int filled;
        const char* repaired;
    } cases[] = {{4, "4"}, {100, "100"}};
    for (const auto& c : cases) {
        QStringList texts;
        for (int i = 1; i <= c.filled; ++i)
            texts << QStringLiteral("statement %1").arg(i);
        saveHistory("x7", texts);
        TfmWorkSheet* w = open();
        EXPECT_EQ(serverHistory()[0], c.repaired);
        EXPECT_EQ(w->SQLUkazi.slot(100), QStringLiteral("statement %1").arg(c.filled));
        EXPECT_FALSE(main->osOracle->inTransaction());
    }
}

TEST_P(WorkSheet, WithoutTheHistoryTableTheRingStaysEmpty)
{
    // A user who cannot see the history table gets the message, and the ring has no previous
    // entry.
    sql("create user zz_nohist identified by zz_nohist");
    sql("grant connect to zz_nohist");
    main->osOracle->setLogonUsername(QStringLiteral("ZZ_NOHIST"));
    main->osOracle->setLogonPassword(QStringLiteral("ZZ_NOHIST"));
    main->osOracle->logOn();
    ScriptedMessages answers{platform::mr::OK};
    TfmWorkSheet* w = open();
    EXPECT_EQ(answers.texts(), QStringList{"NO HISTORY TABLE (ZAQI_UTIL.ZAQI_HIST) DEFINED"});
    EXPECT_EQ(w->SQLUkazi.previous(), std::nullopt);
}

// --- Menus, keys, macros and files ---------------------------------------------------------

TEST_P(WorkSheet, RunKeysRunTheStatementWithoutTypingAndHistoryKeysStep)
{
    TfmWorkSheet* w = open();
    auto* editor = part<platform::Editor>(w, "meWork");
    // Five run keys. Each runs the editor's text without adding a line break, and the grid shows
    // the number selected.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } runKeys[] = {{Qt::Key_F9, Qt::NoModifier},
                   {Qt::Key_Return, Qt::ControlModifier},
                   {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
                   {Qt::Key_F9, Qt::ControlModifier},
                   {Qt::Key_F9, Qt::ShiftModifier}};
    int n = 0;
    for (const auto& k : runKeys) {
        const QString statement = QStringLiteral("select %1 from dual").arg(++n);
        type(w, statement);
        QTest::keyClick(editor, k.key, k.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 20000));
        EXPECT_EQ(editor->textLf(), statement) << n;  // no line break typed
        EXPECT_EQ(page(w), "TabRespGrid") << n;
        EXPECT_EQ(gridRow(w, 0), QStringList{QString::number(n)}) << n;
    }
    // Ctrl+P steps back from the last run, select 5, to select 4; Ctrl+P then Ctrl+N returns to
    // it.
    QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(editor->textLf(), "select 4 from dual");
    QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(editor->textLf(), "select 4 from dual");
}

TEST_P(WorkSheet, CtrlDEmptiesTheEditorAndCtrlTWritesTheRollbackSegmentLine)
{
    // Ctrl+T replaces the text with a SET TRANSACTION line naming the configured large segment;
    // Ctrl+D empties the editor.
    main->currLargeRBName = QStringLiteral("RBS_BIG");
    TfmWorkSheet* w = open();
    auto* editor = part<platform::Editor>(w, "meWork");
    type(w, "select 1\nfrom dual");
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(editor->textLf(), "SET TRANSACTION USE ROLLBACK SEGMENT RBS_BIG");
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor->textLf(), "");
}

TEST_P(WorkSheet, MacroKeysAndPopUpMacrosInsertTheirTexts)
{
    // As the expectations show, "#q" binds key Q to the text after it, and "/Count" names a pop-up
    // macro whose text is the two lines after it.
    main->currMacros = QStringList{"#q", "select * from dual", "/Count", "select count(*)", "from dual"};
    TfmWorkSheet* w = open();
    auto* editor = part<platform::Editor>(w, "meWork");
    editor->setFocus();
    // Sends one key event for Q straight to the editor; repeat sets the auto-repeat flag of
    // QKeyEvent.
    const auto send = [editor](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), repeat);
        QCoreApplication::sendEvent(editor, &e);
    };
    // A tap types the key once, when it is let go.
    send(QEvent::KeyPress, false);
    EXPECT_EQ(editor->textLf(), "");
    send(QEvent::KeyRelease, false);
    EXPECT_TRUE(QTest::qWaitFor([editor] { return editor->textLf() == "q"; }, 2000));

    // Held until the keyboard repeats it: the macro, once; the releases between the
    // repeats end nothing.
    type(w, "");
    // Held 300 ms, then release and press pairs flagged as repeats, then unflagged pairs 30 ms
    // apart. After the last release the test waits twice the repeat gap, and the macro text must
    // appear once, with no letter q.
    send(QEvent::KeyPress, false);
    QTest::qWait(300);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    // (Repeats that an X server does not mark: a plain release, the press at once.)
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(30);
        send(QEvent::KeyRelease, false);
        send(QEvent::KeyPress, false);
    }
    send(QEvent::KeyRelease, false);
    QTest::qWait(2 * shell::MacroKeys::kRepeatGapMs);
    EXPECT_EQ(editor->textLf(), "select * from dual");

    // The editor's pop-up menu: the pop-up macros, each between line breaks.
    type(w, "");
    // The first pop-up macro's action is named Macro1 and shows the name after the slash.
    auto* item = w->findChild<QAction*>("Macro1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Count");
    item->trigger();
    EXPECT_EQ(editor->textLf(), "\nselect count(*)\nfrom dual\n");
}

TEST_P(WorkSheet, FilesKeepTheirTextMode)
{
    // With Unicode on, Save As of the focused output memo writes UTF-16 LE with CR LF line ends
    // and no byte-order mark. The 14 characters with CR LF give 28 bytes.
    main->currUnicode = true;
    TfmWorkSheet* w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("ws_%1.sql").arg(QCoreApplication::applicationPid()));
    auto* output = part<QPlainTextEdit>(w, "meRespSQL");
    auto* editor = part<platform::Editor>(w, "meWork");
    output->setPlainText("čas 1\nčas 2");
    output->setFocus();
    {
        ScriptedMessages answers{file};
        part<QAction>(w, "SaveAs1")->trigger();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray utf16 = f.readAll();
    f.close();
    EXPECT_EQ(utf16.size(), 2 * QStringLiteral("čas 1\r\nčas 2\r\n").size());  // no byte-order mark
    // The caption appends FILE: and the path in lower case.
    EXPECT_EQ(w->windowTitle(), "WorkSheet  (SYSTEM@" + main->connServer + ")  FILE:" + file.toLower());

    // Save after Save As keeps the form of the file.
    editor->setText("select 'ž' from dual");
    editor->setFocus();
    // Save of the editor after Save As writes the same UTF-16 LE form.
    part<QAction>(w, "Save2")->trigger();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), worksheet::encodeUtf16Le("select 'ž' from dual\r\n"));
    f.close();

    // Opening reads it back; the Clear button forgets the file.
    editor->clear();
    {
        ScriptedMessages answers{file};
        part<QAction>(w, "Open2")->trigger();
    }
    EXPECT_EQ(editor->textLf(), "select 'ž' from dual");
    // Clear empties the editor and forgets the file, leaving the caption ending in FILE: with no
    // name.
    part<QToolButton>(w, "spClear")->click();
    EXPECT_EQ(editor->textLf(), "");
    EXPECT_EQ(w->currentFile, "");
    EXPECT_TRUE(w->windowTitle().endsWith("  FILE:"));

    // The editor saved as plain text.
    editor->setText("select 1 from dual");
    {
        ScriptedMessages answers{file};
        part<QAction>(w, "SaveAs1")->trigger();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("select 1 from dual\r\n"));
    f.close();
    QFile::remove(file);
}

TEST_P(WorkSheet, ClosingWithTheChangedTextOfAFileAsksToSaveIt)
{
    // The process id keeps the file name apart from other test processes.
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("ws_close_%1.sql").arg(QCoreApplication::applicationPid()));
    // Returns an empty array when the file does not exist.
    const auto fileText = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Answers the open dialog with the file's path.
    const auto openFile = [&](TfmWorkSheet* w) {
        ScriptedMessages answers{file};
        part<QAction>(w, "Open2")->trigger();
    };
    const QString question = "Save the changes to " + file + "?";
    QFile::remove(file);
    ASSERT_TRUE(platform::writeTextLines(file, {"select 1 from dual"}));

    // Unchanged text closes without a question.
    TfmWorkSheet* w = open();
    openFile(w);
    // Text opened from a file and left unchanged closes without any question.
    EXPECT_TRUE(w->close());

    // Changed: Cancel keeps the window open, Yes saves and closes.
    w = open();
    openFile(w);
    type(w, "select 2 from dual");
    {
        ScriptedMessages answers{platform::mr::Cancel};
        // Cancel to the save question keeps the window open. Yes then writes the text with CR LF
        // and closes.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(answers.texts(), QStringList{question});
    }
    {
        ScriptedMessages answers{platform::mr::Yes};
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(fileText(), "select 2 from dual\r\n");

    // No discards the change; so does the program's close, asked first.
    w = open();
    openFile(w);
    type(w, "select 3 from dual");
    {
        ScriptedMessages answers{platform::mr::Cancel, platform::mr::No};
        // The program's close asks the same question: Cancel refuses, No accepts. The later close
        // with No leaves the file as it was.
        EXPECT_FALSE(w->queryProgramClose());
        EXPECT_TRUE(w->queryProgramClose());
        EXPECT_EQ(answers.texts(), (QStringList{question, question}));
    }
    {
        ScriptedMessages answers{platform::mr::No};
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(fileText(), "select 2 from dual\r\n");

    // Ctrl+D empties the editor as Clear does: the new text belongs to no file; a cancelled
    // Save As keeps the file the caption names.
    w = open();
    openFile(w);
    {
        // A cancelled Save As keeps the file. Ctrl+D then drops it like Clear does, so Save turns
        // into Save As, which asks once and is cancelled too, leaving the file unchanged.
        ScriptedMessages answers{platform::Answer::cancelled()};
        part<QAction>(w, "SaveAs1")->trigger();
    }
    EXPECT_EQ(w->currentFile, file);
    QTest::keyClick(part<platform::Editor>(w, "meWork"), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w->currentFile, "");
    EXPECT_TRUE(w->windowTitle().endsWith("  FILE:"));
    type(w, "select 4 from dual");
    {
        ScriptedMessages answers{platform::Answer::cancelled()};  // Save is Save As now
        part<QAction>(w, "Save2")->trigger();
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_EQ(fileText(), "select 2 from dual\r\n");
    closeDroppingText(w);
    QFile::remove(file);
}

TEST_P(WorkSheet, ClosingWithTypedTextOfNoFileAsksToSaveIt)
{
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("ws_typed_%1.sql").arg(QCoreApplication::applicationPid()));
    // Types through key clicks, unlike type(), which sets the text directly.
    const auto typeKeys = [](TfmWorkSheet* w, const QString& text) {
        QTest::keyClicks(part<platform::Editor>(w, "meWork"), text);
    };
    // Nothing typed, or the typed text cleared: no question.
    TfmWorkSheet* w = open();
    EXPECT_TRUE(w->close());
    w = open();
    typeKeys(w, "select 1 from dual");
    part<QToolButton>(w, "spClear")->click();
    EXPECT_TRUE(w->close());

    // Typed: Cancel, and Yes with the file dialog cancelled, keep the sheet (the program's
    // close asks too); No lets the text go; Yes with a file chosen writes it and closes.
    const struct {
        std::vector<platform::Answer> answers;
        bool closes;
        QByteArray written;
    } cases[] = {
        {{platform::mr::Cancel}, false, {}},
        {{platform::mr::Yes, platform::Answer::cancelled()}, false, {}},
        {{platform::mr::No}, true, {}},
        {{platform::mr::Yes, file}, true, "select 7 from dual\r\n"},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        w = open();
        typeKeys(w, "select 7 from dual");
        ScriptedMessages answers;
        for (const platform::Answer& a : c.answers)
            answers.add(a);
        EXPECT_EQ(w->close(), c.closes) << c.answers.size();
        // The first question of each case is always the save-text question.
        EXPECT_EQ(answers.texts().value(0), saveTextQuestion);
        QFile f(file);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), c.written);
        // When the sheet stayed open, it belongs to no file and the program's close asks the same
        // question; then the sheet is closed dropping its text.
        if (c.closes)
            continue;
        EXPECT_EQ(w->currentFile, "");
        answers.add(platform::mr::Cancel);
        EXPECT_FALSE(w->queryProgramClose());
        EXPECT_EQ(answers.texts().last(), saveTextQuestion);
        closeDroppingText(w);
    }
    // Saved, the sheet holds the file's text: closing asks no more.
    w = open();
    // After Save As the sheet holds the file's text, so closing asks nothing.
    typeKeys(w, "select 8 from dual");
    {
        ScriptedMessages answers{file};
        part<QAction>(w, "SaveAs1")->trigger();
    }
    EXPECT_TRUE(w->close());
    QFile::remove(file);
}

TEST_P(WorkSheet, TheProgramsCloseAsksAboutTypedTextInSlovenianToo)
{
    // Closing the program asks before the typed text of a worksheet in its area goes:
    // Cancel keeps the program open, No lets it end.
    shell::registerWindowClass<TfmWorkSheet>();
    main->currLanguage = QStringLiteral("SLO");
    main->setSharedTexts();
    {
        TfmMain frame;
        frame.currLanguage = QStringLiteral("SLO");
        frame.setSharedTexts();
        logOn(*frame.osOracle);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        auto* w = qobject_cast<TfmWorkSheet*>(frame.showToolWindow("TfmWorkSheet"));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStarting(); }, 10000));
        QTest::keyClicks(part<platform::Editor>(w, "meWork"), "select 1 from dual");
        ScriptedMessages answers{platform::mr::Cancel, platform::mr::No};
        EXPECT_FALSE(frame.close());
        EXPECT_TRUE(frame.isVisible());
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(answers.texts(), (QStringList{"Shranim besedilo tega lista?", "Shranim besedilo tega lista?"}));
    }
    shell::registerWindowClass("TfmWorkSheet", {});
}

TEST_P(WorkSheet, StringConversionResultsToTextAndTheOtherItems)
{
    TfmWorkSheet* w = open();
    auto* editor = part<platform::Editor>(w, "meWork");
    // Pascal-style quoted pieces joined by line-break codes become three lines. A second
    // conversion of plain lines shows one message and leaves the text as it was.
    type(w, "'select name'#$D#$A'from acc_t'#$D#$A'order by id'");
    part<QAction>(w, "mmPascalString")->trigger();
    EXPECT_EQ(editor->lines(), (QStringList{"select name", "from acc_t", "order by id"}));
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QAction>(w, "mmPascalString")->trigger();
        EXPECT_EQ(answers.texts().size(), 1u);
    }
    EXPECT_EQ(editor->lines(), (QStringList{"select name", "from acc_t", "order by id"}));

    // The descriptor is taken from the main window when the result is converted to text.
    main->currDescriptor = QStringLiteral("#59");  // ";"
    run(w, editor->textLf());
    // The conversion writes a ">>>" line, the column title padded, a rule of 80 dashes and one
    // line per row to the output page.
    part<QToolButton>(w, "spConvertToAscii")->click();
    EXPECT_EQ(page(w), "TabRespSQL");
    EXPECT_EQ(output(w), (QStringList{">>>", "NAME   ", QString(80, '-'), "one", "two", "three"}));
    part<QPushButton>(w, "btClearContents")->click();
    EXPECT_EQ(output(w), QStringList());

    // Query by example: the navigator shows its two buttons for it, and is wider.
    auto* navigator = part<shell::DataNavigator>(w, "oNavigator");
    using N = shell::DataNavigator;
    // True only when both query-by-example buttons are shown.
    const auto qbeButtons = [navigator] {
        return !navigator->button(N::nbEnterQBE)->isHidden() && !navigator->button(N::nbExecuteQBE)->isHidden();
    };
    EXPECT_TRUE(navigator->button(N::nbEnterQBE)->isHidden());
    part<QAction>(w, "mmQueryByExample")->trigger();
    // With query by example on, the navigator is 156 wide and shows its two extra buttons; off, it
    // is 104 wide and hides them.
    EXPECT_EQ(navigator->width(), 156);
    EXPECT_TRUE(w->quDynWork->queryByExample());
    EXPECT_TRUE(qbeButtons());
    EXPECT_FALSE(navigator->button(N::nbInsert)->isHidden());
    part<QAction>(w, "mmQueryByExample")->trigger();
    EXPECT_EQ(navigator->width(), 104);
    EXPECT_FALSE(w->quDynWork->queryByExample());
    EXPECT_TRUE(navigator->button(N::nbEnterQBE)->isHidden());
    EXPECT_TRUE(navigator->button(N::nbExecuteQBE)->isHidden());
    part<QAction>(w, "mmQueryAllRecords")->trigger();
    EXPECT_TRUE(w->quDynWork->queryAllRecords());

    type(w, "select name from acc_t");
    // Making the query live adds ROWID to the statement in the editor.
    part<QAction>(w, "MakeQueryLive1")->trigger();
    EXPECT_TRUE(editor->textLf().contains("rowid", Qt::CaseInsensitive)) << editor->textLf().toStdString();

    part<QAction>(w, "Help1")->trigger();
    EXPECT_EQ(page(w), "tabHelp");
    // The examples memo can only be visible when the window itself is.
    EXPECT_TRUE(part<QPlainTextEdit>(w, "meExamples")->isVisible() || !w->isVisible());
    part<QAction>(w, "SelectGrid1")->trigger();
    EXPECT_EQ(page(w), "TabRespGrid");
    part<QAction>(w, "Response1")->trigger();
    EXPECT_EQ(page(w), "TabRespSQL");
}

TEST_P(WorkSheet, AColumnTitleShowsThatColumnOfTheCurrentRowUnderTheGrid)
{
    TfmWorkSheet* w = open();
    w->resize(900, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    run(w, "select id, name from acc_t order by id");
    auto* grid = part<QTableView>(w, "dbgSelect");
    auto* memo = part<QPlainTextEdit>(w, "dbmMemo");
    EXPECT_FALSE(memo->isVisible());
    const auto clickTitle = [grid](int column) {
        QHeaderView* titles = grid->horizontalHeader();
        // The middle of the column's title, in the header viewport's coordinates.
        const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // A click on the NAME title shows the memo with the current row's name. It follows the current
    // row, and a second click hides it.
    clickTitle(1);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), "one");
    // It follows the current row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(2, 0)).center());
    EXPECT_EQ(memo->toPlainText(), "three");
    // A click on a title again hides it.
    clickTitle(1);
    EXPECT_FALSE(memo->isVisible());
}

TEST_P(WorkSheet, LargeRbOnlineSwitchesTheMainWindowsSegmentAndShowsItsMark)
{
    shell::registerWindowClass<TfmWorkSheet>();
    {
        TfmMain frame;
        logOn(*frame.osOracle);
        // The large segment's name is set on the frame the worksheet opens in. Each trigger
        // toggles the segment at the server, reports the new status and mirrors the mark in the
        // frame's menu item.
        frame.currLargeRBName = QStringLiteral("LARGERB");
        auto* w = qobject_cast<TfmWorkSheet*>(frame.showToolWindow("TfmWorkSheet"));
        ASSERT_NE(w, nullptr);
        auto* item = part<QAction>(w, "LargeRBONLINE");
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        const QString status = "select status from dba_rollback_segs where segment_name = 'LARGERB'";
        item->trigger();
        EXPECT_TRUE(frame.mmActivateLargeRB->isChecked());
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(rowsOf(status), QList<QStringList>{{"ONLINE"}});
        item->trigger();
        EXPECT_FALSE(frame.mmActivateLargeRB->isChecked());
        EXPECT_FALSE(item->isChecked());
        EXPECT_EQ(answers.texts(), (QStringList{"LARGERB :ONLINE", "LARGERB :OFFLINE"}));
        EXPECT_EQ(rowsOf(status), QList<QStringList>{{"OFFLINE"}});
        // Switched in the main window: the worksheet shows the mark when it is activated.
        frame.mmActivateLargeRB->setChecked(true);
        w->FormActivate();
        EXPECT_TRUE(item->isChecked());
        frame.mmActivateLargeRB->setChecked(false);
    }
    shell::registerWindowClass("TfmWorkSheet", {});
}

// The same switch in a window of a context without the main window: the context keeps
// the mark.
TEST_P(WorkSheet, LargeRbOnlineSwitchesTheContextsSegment)
{
    // Without a main window the context keeps the mark. Clearing it there clears the item at the
    // next activation.
    main->currLargeRBName = QStringLiteral("LARGERB");
    TfmWorkSheet* w = open();
    auto* item = part<QAction>(w, "LargeRBONLINE");
    ScriptedMessages answers{platform::mr::OK};
    item->trigger();
    EXPECT_TRUE(main->largeRBMarked());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(rowsOf("select status from dba_rollback_segs where segment_name = 'LARGERB'"),
              QList<QStringList>{{"ONLINE"}});
    EXPECT_EQ(answers.texts(), QStringList{"LARGERB :ONLINE"});
    main->setLargeRBMarked(false);
    static_cast<shell::ToolWindow*>(w)->FormActivate();
    EXPECT_FALSE(item->isChecked());
}

// --- Explain plan, statistics, own logon ---------------------------------------------------

TEST_P(WorkSheet, ExplainShowsThePlanTreeOfTheWholeStatement)
{
    TfmWorkSheet* w = open();
    // A comment at the start and one inside: the whole statement is explained.
    type(w, "-- the boss\nselect * from vlmr.emp -- by the key\nwhere empno = 7839");
    part<QToolButton>(w, "spExplain")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), "tabExplain");
    const QStringList plan = memoLines(part<QPlainTextEdit>(w, "meExplain"));
    // Three plan lines, each indented by depth: 6, 12 and 18 spaces. Explaining leaves no
    // transaction open.
    ASSERT_EQ(plan.size(), 3) << plan.join('|').toStdString();
    EXPECT_TRUE(QRegularExpression("^      SELECT STATEMENT  Cost=\\d+").match(plan[0]).hasMatch()) << plan[0].toStdString();
    EXPECT_EQ(plan[1].trimmed(), "TABLE ACCESS BY INDEX ROWID EMP");
    EXPECT_TRUE(plan[1].startsWith(QString(12, ' ') + "TABLE"));
    EXPECT_EQ(plan[2].trimmed(), "INDEX UNIQUE SCAN EMP_PK");
    EXPECT_TRUE(plan[2].startsWith(QString(18, ' ') + "INDEX"));
    EXPECT_FALSE(main->osOracle->inTransaction());
    // The plan is read, not edited.
    auto* memo = part<QPlainTextEdit>(w, "meExplain");
    // Typing and Backspace in the plan change nothing: it is read-only.
    QTest::keyClicks(memo, "typed");
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memoLines(memo), plan);

    // A statement the server refuses: the message names the explain statement.
    type(w, "select * from no_such_table");
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QToolButton>(w, "spExplain")->click();
        ASSERT_TRUE(stepsEnded(w));
        ASSERT_EQ(answers.texts().size(), 1u);
        // For a refused statement, the message names the full EXPLAIN PLAN statement sent.
        EXPECT_EQ(answers.texts()[0],
                  "ERROR ON:EXPLAIN PLAN INTO ZAQI_UTIL.ZAQI_PLAN_TABLE FOR select * from no_such_table");
    }

    // During an open transaction nothing is explained.
    run(w, "update acc_t set name = name where id = 1");
    type(w, "select * from acc_t");
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QToolButton>(w, "spExplain")->click();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"FIRST CLOSE CURRENT TRANSACTION!"});
    }
    EXPECT_TRUE(transactionButtons(w));
    EXPECT_TRUE(main->osOracle->inTransaction());
}

TEST_P(WorkSheet, StatisticsShowTheDifferencesOfARun)
{
    TfmWorkSheet* w = open();
    // Turning statistics on shows their page, and a run stays on it instead of its result.
    part<QAction>(w, "mmStatistics")->trigger();
    EXPECT_TRUE(part<QAction>(w, "mmStatistics")->isChecked());
    EXPECT_EQ(page(w), "tabSesStat");
    run(w, "select * from acc_t");
    EXPECT_EQ(page(w), "tabSesStat");  // shown instead of the result
    // The simulated server's counters grow by 4 block gets, 12 consistent gets, 1/4
    // physical read, 2 block changes and no consistent change per call: each label shows
    // its own counter.
    const auto label = [w](const char* name) { return part<QLabel>(w, name)->text().toInt(); };
    // Worked case: three calls give 12 block gets, 36 consistent gets, 6 block changes and at most
    // 12 / 16 + 1 = 1 physical read.
    const int blocks = label("laBlocks");
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(blocks % 4, 0);
    EXPECT_EQ(label("laConsGets"), 3 * blocks);
    EXPECT_EQ(label("laBlockChanges"), blocks / 2);
    EXPECT_EQ(label("laConsChanges"), 0);
    EXPECT_LE(label("laPhReads"), blocks / 16 + 1);

    // Switched off on the statistics page: back to the page of the last run.
    part<QAction>(w, "mmStatistics")->trigger();
    EXPECT_FALSE(part<QAction>(w, "mmStatistics")->isChecked());
    EXPECT_EQ(page(w), "TabRespGrid");
    run(w, "update acc_t set name = name");
    EXPECT_EQ(page(w), "TabRespSQL");
    part<QAction>(w, "mmStatisticsView")->trigger();
    EXPECT_EQ(page(w), "tabSesStat");
}

TEST_P(WorkSheet, OwnLogonMovesTheWorksheetToItsOwnSession)
{
    // Main-window fields are set to known values, so the test can show the own logon leaves them
    // untouched.
    writeConfigFile("TNSNAMES.INI", "[ALIAS]\r\nOWNDB=" + main->connServer.toUtf8() + "\r\n");
    sql("insert into zaqi_util.zaqi_hist values (0, '1', 'SYSTEM')");
    sql("insert into zaqi_util.zaqi_hist values (1, 'select ''saved by system'' from dual', 'SYSTEM')");
    main->osOracle->commit();
    main->connPassword = QStringLiteral("MANAGER");
    main->ORACLEVersion = QStringLiteral("11");
    main->ORACLEVersionDod = QStringLiteral("main extra");
    main->ORACLEVersionAll = QStringLiteral("main banner");
    TfmWorkSheet* w = open();
    const auto logOnAs = [&](const QString& user, const QString& password) { ownLogon(w, user, password); };
    // After the own logon the worksheet runs on its own session, and its history and explain
    // queries are bound to it too.
    logOnAs("VLMR", "VLMR");
    ASSERT_TRUE(w->tmpDataBase->isConnected());
    EXPECT_EQ(w->currDataBase, w->tmpDataBase);
    EXPECT_EQ(w->windowTitle(), "WorkSheet  (VLMR@OWNDB)");
    run(w, "select user from dual");
    EXPECT_EQ(gridRow(w, 0), QStringList{"VLMR"});
    EXPECT_EQ(w->quHistory->session(), w->tmpDataBase);
    EXPECT_EQ(w->quExplain->session(), w->tmpDataBase);
    // The main session and the main window's fields are untouched.
    EXPECT_TRUE(main->osOracle->isConnected());
    EXPECT_EQ(main->osOracle->user(), "SYSTEM");
    EXPECT_EQ(main->connPassword, "MANAGER");
    EXPECT_EQ(main->connUser, "SYSTEM");
    // The worksheet keeps the version of its own database; the main window keeps its own.
    EXPECT_EQ(w->ORACLEVersion, "10");
    EXPECT_EQ(main->ORACLEVersion, "11");
    EXPECT_EQ(main->ORACLEVersionDod, "main extra");
    EXPECT_EQ(main->ORACLEVersionAll, "main banner");

    // An update on the own session is the worksheet's, not the main session's.
    run(w, "update vlmr.emp set sal = sal where empno = 7839");
    EXPECT_TRUE(w->tmpDataBase->inTransaction());
    EXPECT_FALSE(main->osOracle->inTransaction());

    // A failed logon again: the commit question first (No rolls back), then the own
    // session is gone and the window waits for the next logon; the main session stays.
    {
        ScriptedMessages answers{platform::mr::No, platform::mr::OK};
        logOnAs("VLMR", "wrong");
        EXPECT_EQ(answers.texts().size(), 2u);
    }
    EXPECT_FALSE(w->tmpDataBase->isConnected());
    EXPECT_FALSE(part<QWidget>(w, "paButtons")->isEnabled());
    EXPECT_EQ(w->windowTitle(), "WorkSheet");
    EXPECT_TRUE(main->osOracle->isConnected());
}

TEST_P(WorkSheet, ClosingTheProgramAsksAboutTheTransactionOfTheOwnSession)
{
    // The main window asks about the main session only: a worksheet on a session of its
    // own asks about that one, Commit, Rollback or Cancel.
    const auto salary = [this] { return rowsOf("select sal from vlmr.emp where empno = 7839").value(0).value(0); };
    const QString before = salary();
    TfmWorkSheet* w = open();
    ownLogon(w, "VLMR", "VLMR");
    ASSERT_EQ(w->currDataBase, w->tmpDataBase);
    run(w, "update vlmr.emp set sal = sal + 1 where empno = 7839");
    // The statement's text goes (No) each time before the transaction is asked about.
    ScriptedMessages answers{platform::mr::No, platform::mr::Cancel, platform::mr::No, platform::mr::Yes};
    EXPECT_FALSE(w->queryProgramClose());
    EXPECT_TRUE(w->tmpDataBase->inTransaction());
    EXPECT_TRUE(w->queryProgramClose());
    EXPECT_EQ(answers.texts(), (QStringList{saveTextQuestion, "Commit current transaction", saveTextQuestion,
                                            "Commit current transaction"}));
    EXPECT_FALSE(w->tmpDataBase->inTransaction());
    EXPECT_FALSE(transactionButtons(w));
    EXPECT_EQ(salary().toInt(), before.toInt() + 1);
    // Puts the salary back and commits, so other tests see the original value.
    run(w, "update vlmr.emp set sal = sal - 1 where empno = 7839");
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));

    // On the main session the main window's question serves: nothing is asked here.
    TfmWorkSheet* onMain = open();
    run(onMain, "update acc_t set name = name where id = 1");
    answers.add(platform::mr::No);
    EXPECT_TRUE(onMain->queryProgramClose());
    EXPECT_EQ(answers.texts().size(), 5);
    EXPECT_EQ(answers.texts().last(), saveTextQuestion);
    part<QPushButton>(onMain, "btRollback")->click();
    EXPECT_TRUE(stepsEnded(onMain));
}

// A read of further rows that the network holds up (Ctrl+End in the grid) leaves the
// window responsive; Execute, which is Break while the read runs, ends it with the
// server's message; the rows read before stay and the grid reads no further by itself;
// the next run reads again.
TEST_P(WorkSheet, BreakReachesAGridReadThatTheNetworkHoldsUp)
{
    // Only the OCI path has a network to stall.
    if (through == testsupport::Through::Sim)
        GTEST_SKIP() << "the network is the OCI client's";
    TfmWorkSheet* w = open();
    w->resize(800, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // 5000 rows are more than the first read takes, so more remain to fetch.
    run(w, "select level n from dual connect by level <= 5000");
    const int first = w->dsWork->rowCount();
    ASSERT_GT(first, 0);
    ASSERT_LT(first, 5000);
    ScriptedMessages answers{platform::mr::OK};
    bool breakShown = false;
    {
        testsupport::stallOciStandin("OCIStmtFetch2", true);
        testsupport::Unstall unstall{"OCIStmtFetch2"};
        testsupport::WhileStalled whileStalled("OCIStmtFetch2", [&] {
            breakShown = w->isRunning();
            exe(w)->click();
        });
        auto* grid = part<QTableView>(w, "dbgSelect");
        grid->setFocus();
        grid->setCurrentIndex(w->dsWork->index(0, 0));
        // Ctrl+End asks the grid for the remaining rows, which starts the stalled fetch.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.texts().isEmpty(); }, 20000));
        EXPECT_TRUE(whileStalled.stalledSeen);
        // The callback must have run at least 20 turns while the call was stalled.
        EXPECT_GE(whileStalled.turns, 20);
    }
    EXPECT_TRUE(breakShown) << "the read runs on the window's runner";
    EXPECT_TRUE(answers.texts().value(0).startsWith("ORA-01013")) << answers.texts().value(0).toStdString();
    // The rows read before stay, and the grid asks for no more by itself.
    EXPECT_EQ(w->dsWork->rowCount(), first);
    EXPECT_FALSE(w->dsWork->canFetchMore({}));
    EXPECT_FALSE(w->isRunning());
    run(w, "select count(*) from dual");
    EXPECT_EQ(gridRow(w, 0), QStringList{"1"});
}

// The login dialog of the worksheet's own session through a network that holds the
// logon up: a progress bar and Cancel while it waits, the fields closed; Cancel gives the
// logon up and leaves the dialog for another try, without a connection.
TEST_P(WorkSheet, ALogonTheNetworkHoldsUpShowsProgressAndCanBeCancelled)
{
    if (through == testsupport::Through::Sim)
        GTEST_SKIP() << "the network is the OCI client's";
    writeConfigFile("TNSNAMES.INI", "[ALIAS]\r\nOWNDB=" + main->connServer.toUtf8() + "\r\n");
    TfmWorkSheet* w = open();
    bool progressShown = false, cancelShown = false, fieldsClosed = false, stayedOpen = false;
    testsupport::whenModalShown([&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("edUser")->setText("VLMR");
        dialog->findChild<QLineEdit*>("edPassword")->setText("VLMR");
        auto* databases = dialog->findChild<QComboBox*>("cbDatabases");
        databases->addItem("OWNDB");
        databases->setCurrentIndex(databases->count() - 1);
        {
            // Stalls the server attach. While it is stalled, the callback checks the progress bar,
            // an enabled Cancel and the closed fields, then presses Cancel.
            testsupport::stallOciStandin("OCIServerAttach", true);
            testsupport::Unstall unstall{"OCIServerAttach"};
            testsupport::WhileStalled whileStalled("OCIServerAttach", [&] {
                progressShown = dialog->findChild<QProgressBar*>("pbConnecting")->isVisible();
                auto* cancel = dialog->findChild<QPushButton*>("btCancel");
                cancelShown = cancel->isVisible() && cancel->isEnabled();
                fieldsClosed = !dialog->findChild<QLineEdit*>("edPassword")->isEnabled()
                               && !dialog->findChild<QPushButton*>("btConnect")->isEnabled();
                cancel->click();
            });
            dialog->findChild<QPushButton*>("btConnect")->click();
            EXPECT_TRUE(whileStalled.stalledSeen);
        }
        // After Cancel the dialog is still open with Connect enabled and the progress bar hidden;
        // Exit then leaves it.
        stayedOpen = dialog->isVisible();
        EXPECT_FALSE(dialog->findChild<QProgressBar*>("pbConnecting")->isVisible());
        EXPECT_TRUE(dialog->findChild<QPushButton*>("btConnect")->isEnabled());
        dialog->findChild<QPushButton*>("btExit")->click();
    });
    part<QAction>(w, "mmConnect")->trigger();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(fieldsClosed);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(w->tmpDataBase->isConnected());
    // The abandoned logon may end later; the own session must still be unconnected after it does.
    EXPECT_TRUE(QTest::qWaitFor([] { return OracleLogon::abandonedUnderWay() == 0; }, 10000));
    EXPECT_FALSE(w->tmpDataBase->isConnected());
}

TEST_P(WorkSheet, ACancelledLogonAndDisconnectLeaveTheMainSessionConnected)
{
    // A cancelled logon of a worksheet still on the main session runs Disconnect: the
    // buttons go and the caption loses the connection; the shared main session stays
    // connected for the other windows. The run keys follow the buttons.
    for (const bool cancel : {true, false}) {
        TfmWorkSheet* w = open();
        if (cancel) {
            testsupport::whenModalShown(
                [](QWidget* dialog) { dialog->findChild<QPushButton*>("btExit")->click(); });
            part<QAction>(w, "mmConnect")->trigger();
        } else {
            part<QAction>(w, "mmDisconnect")->trigger();
        }
        EXPECT_TRUE(main->osOracle->isConnected());
        EXPECT_EQ(w->currDataBase, main->osOracle);
        EXPECT_FALSE(part<QWidget>(w, "paButtons")->isEnabled()) << cancel;
        EXPECT_EQ(w->windowTitle(), "WorkSheet") << cancel;
        type(w, "select 1 from dual");
        statements();
        // Without the button panel, F9 and Ctrl+Return start nothing: no statement is sent and no
        // error is shown.
        for (const auto& key : {std::pair{Qt::Key_F9, Qt::NoModifier}, std::pair{Qt::Key_Return, Qt::ControlModifier}})
            QTest::keyClick(part<platform::Editor>(w, "meWork"), key.first, key.second);
        EXPECT_FALSE(w->isRunning());
        EXPECT_EQ(statements(), QStringList()) << cancel;
        EXPECT_EQ(errors(w), QStringList()) << cancel;
        closeDroppingText(w);
    }
}

// Nobody there to fill the login dialog of the worksheet's own session: the dialog presses
// Connect by itself with the fields as it fills them (an own logon starts without a
// password: it never goes to another account unasked), the logon fails and the dialog
// gives up as Exit does. The worksheet is left without a session, the main session stays;
// nothing waits for a person.
TEST_P(WorkSheet, AnOwnLogonWithNobodyThereGivesUpInsteadOfWaiting)
{
    writeConfigFile("TNSNAMES.INI", "[ALIAS]\r\nOWNDB=" + main->connServer.toUtf8() + "\r\n");
    main->connPassword = QStringLiteral("MANAGER");
    TfmWorkSheet* w = open();
    // Should the dialog wait after all, the test closes it instead of hanging.
    bool waited = false;
    // A guard that closes any modal dialog still open after 10 s and records that it waited, so
    // the test cannot hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            waited = true;
            dialog->close();
        }
    });
    guard.start(10000);
    {
        // Marks the program as unattended while the menu item runs, so the dialog presses Connect
        // itself and gives up when the logon fails.
        testsupport::PresenceScope nobody(platform::Presence::Unattended);
        part<QAction>(w, "mmConnect")->trigger();
    }
    guard.stop();
    EXPECT_FALSE(waited);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(w->tmpDataBase->isConnected());
    EXPECT_EQ(w->currDataBase, main->osOracle);
    EXPECT_FALSE(part<QWidget>(w, "paButtons")->isEnabled());
    EXPECT_EQ(w->windowTitle(), "WorkSheet");
    EXPECT_TRUE(main->osOracle->isConnected());
}

// ---------------------------------------------------------------------------------------
// The call builder and the SELECT builder


TEST_P(WorkSheet, CallBuilderListsTheRoutinesOfTheOwner)
{
    TfmWorkSheet* w = callBuilder();
    EXPECT_EQ(page(w), "tabProcFunc");
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "VLMR");
    EXPECT_TRUE(part<QPushButton>(w, "btRefresh")->isDefault());
    EXPECT_EQ(tree(w)->topLevelItemCount(), 3);
    EXPECT_EQ(w->tnProc->text(0), "PROCEDURE");
    // Labels join the owner as the current owner was set, in lower case, with the routine's
    // upper-case name.
    EXPECT_EQ(children(w->tnProc), QStringList({"vlmr.BLD_NOARGS", "vlmr.BLD_SET_RATE"}));
    EXPECT_EQ(children(w->tnFunc), QStringList({"vlmr.BLD_GET_RATE"}));
    EXPECT_EQ(children(w->tnPck), QStringList({"vlmr.BLD_PCK"}));
    EXPECT_EQ(children(w->tnPck->child(0)), QStringList({"BLD_NAME", "BLD_PUT", "BLD_PUT", "BLD_SET_RATE"}));

    // Name filters the members' names; another owner lists none of these.
    part<QLineEdit>(w, "edFilter")->setText("BLD_P");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(children(w->tnProc).isEmpty());
    EXPECT_EQ(children(w->tnPck->child(0)), QStringList({"BLD_PUT", "BLD_PUT"}));
    // An owner with no such routines lists no package.
    part<QLineEdit>(w, "edUser")->setText("KORNAB");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->tnPck->childCount(), 0);

    // Shown again: the owner stays as the user typed it.
    part<QAction>(w, "mmHistory")->trigger();
    ASSERT_TRUE(stepsEnded(w));
    part<QAction>(w, "ExecuteFunction1")->trigger();
    EXPECT_EQ(page(w), "tabProcFunc");
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "KORNAB");
}

TEST_P(WorkSheet, ChosenProcedureShowsItsArgumentsAndItsBlockRuns)
{
    TfmWorkSheet* w = callBuilder();
    // The package member of the same name adds nothing to the standalone procedure's.
    choose(w, child(w->tnProc, "vlmr.BLD_SET_RATE"));
    EXPECT_FALSE(params(w)->isHidden());
    EXPECT_EQ(gridRows(params(w)),
              QList<QStringList>({{"P_ID", "number", "IN", ""}, {"P_MSG", "varchar2", "OUT", ""}}));
    // Only the value column can be edited.
    EXPECT_FALSE(params(w)->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(params(w)->item(0, 3)->flags() & Qt::ItemIsEditable);

    params(w)->item(0, 3)->setText("5");
    part<QPushButton>(w, "btInsert")->click();
    // The OUT argument is declared as a VARCHAR2(200) variable and passed by name, and the IN
    // number goes in as typed. Running the block writes "rate 5".
    EXPECT_EQ(editor(w).split('\n'),
              QStringList({"-- vlmr.BLD_SET_RATE", "DECLARE ", "  P_MSG VARCHAR2(200):='' ;", "begin ",
                           "  vlmr.BLD_SET_RATE(", "        P_ID=> 5,", "        P_MSG=> P_MSG);", "end;"}));
    run(w, editor(w));
    EXPECT_EQ(page(w), "TabRespSQL") << errors(w).join('\n').toStdString();
    EXPECT_TRUE(output(w).contains("rate 5")) << output(w).join('\n').toStdString();

    // A procedure without arguments: no grid, an empty pair of parentheses.
    choose(w, child(w->tnProc, "vlmr.BLD_NOARGS"));
    EXPECT_TRUE(params(w)->isHidden());
    part<QPushButton>(w, "btInsert")->click();
    EXPECT_EQ(editor(w).split('\n'), QStringList({"-- vlmr.BLD_NOARGS", "begin ", "  vlmr.BLD_NOARGS();", "end;"}));
    run(w, editor(w));
    EXPECT_TRUE(output(w).contains("no arguments")) << errors(w).join('\n').toStdString();

    // A root names no routine.
    choose(w, w->tnProc);
    EXPECT_TRUE(params(w)->isHidden());
}

TEST_P(WorkSheet, FunctionsWriteTheirResult)
{
    TfmWorkSheet* w = callBuilder();
    // A function's first row is its result: no name, OUT. The date value is wrapped in to_date
    // with DD.MM.YYYY, and month 2 times 10 gives the 20 expected.
    choose(w, child(w->tnFunc, "vlmr.BLD_GET_RATE"));
    EXPECT_EQ(gridRows(params(w)), QList<QStringList>({{"", "number", "OUT", ""}, {"P_DAY", "date", "IN", ""}}));
    params(w)->item(1, 3)->setText("01.02.2024");
    part<QPushButton>(w, "btInsert")->click();
    EXPECT_EQ(editor(w).split('\n'),
              QStringList({"-- vlmr.BLD_GET_RATE", "begin ", "  dbms_output.put_line( to_char(vlmr.BLD_GET_RATE(",
                           "        P_DAY=> to_date('01.02.2024','DD.MM.YYYY')  )));", "end;"}));
    run(w, editor(w));
    EXPECT_TRUE(output(w).contains("20")) << (output(w) + errors(w)).join('\n').toStdString();

    // A member returning VARCHAR2, chosen twice: the second block names it the same way.
    QTreeWidgetItem* package = child(w->tnPck, "vlmr.BLD_PCK");
    QTreeWidgetItem* name = child(package, "BLD_NAME");
    // Insert renames the node to the full name. Choosing it a second time must not add the prefix
    // again.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        choose(w, name);
        EXPECT_EQ(gridRows(params(w)), QList<QStringList>({{"", "varchar2", "OUT", ""}}));
        part<QPushButton>(w, "btInsert")->click();
        EXPECT_EQ(name->text(0), "vlmr.BLD_PCK.BLD_NAME");
        EXPECT_EQ(editor(w).split('\n'),
                  QStringList({"-- vlmr.BLD_PCK.BLD_NAME", "begin ",
                               "  dbms_output.put_line( vlmr.BLD_PCK.BLD_NAME(  ));", "end;"}));
    }
    run(w, editor(w));
    EXPECT_TRUE(output(w).contains("pck")) << (output(w) + errors(w)).join('\n').toStdString();
}

TEST_P(WorkSheet, PackageMembersKeepTheirOwnArguments)
{
    TfmWorkSheet* w = callBuilder();
    QTreeWidgetItem* package = child(w->tnPck, "vlmr.BLD_PCK");
    choose(w, child(package, "BLD_SET_RATE"));
    EXPECT_EQ(gridRows(params(w)), QList<QStringList>({{"P_X", "date", "IN", ""}}));
    // Overloads, each with its own.
    choose(w, child(package, "BLD_PUT", 0));
    EXPECT_EQ(gridRows(params(w)), QList<QStringList>({{"P_A", "number", "IN", ""}}));
    choose(w, child(package, "BLD_PUT", 1));
    EXPECT_EQ(gridRows(params(w)),
              QList<QStringList>({{"P_A", "varchar2", "IN", ""}, {"P_B", "varchar2", "IN", ""}}));
    params(w)->item(0, 3)->setText("a");
    params(w)->item(1, 3)->setText("b");
    part<QPushButton>(w, "btInsert")->click();
    // VARCHAR2 values go in quotes.
    EXPECT_EQ(editor(w).split('\n'), QStringList({"-- vlmr.BLD_PCK.BLD_PUT", "begin ", "  vlmr.BLD_PCK.BLD_PUT(",
                                                  "        P_A=> 'a',", "        P_B=> 'b');", "end;"}));
    run(w, editor(w));
    EXPECT_EQ(page(w), "TabRespSQL") << errors(w).join('\n').toStdString();
}

TEST_P(WorkSheet, LeavingTheUserFieldRefreshesAndEnteringTheTableListFillsIt)
{
    createRoutines();
    TfmWorkSheet* w = open();
    part<QLineEdit>(w, "edFilter")->setText("BLD_");
    part<QLineEdit>(w, "edUser")->setText("VLMR");
    const auto focus = [](QWidget* control, QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(control, &event);
    };
    // The window losing the focus to another one is no leaving.
    focus(part<QLineEdit>(w, "edUser"), QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(w->tnProc->childCount(), 0);
    focus(part<QLineEdit>(w, "edUser"), QEvent::FocusOut, Qt::TabFocusReason);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(children(w->tnProc), QStringList({"vlmr.BLD_NOARGS", "vlmr.BLD_SET_RATE"}));
    // Enter in a field presses Refresh.
    part<QLineEdit>(w, "edFilter")->setText("BLD_N");
    // Enter in the filter refreshes the list with the new filter.
    QTest::keyClick(part<QLineEdit>(w, "edFilter"), Qt::Key_Return);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(children(w->tnProc), QStringList({"vlmr.BLD_NOARGS"}));

    auto* list = part<QComboBox>(w, "cbTabela");
    part<QLineEdit>(w, "edUserTabela")->setText("VLMR");
    part<QLineEdit>(w, "edFilterTabela")->setText("EMP");
    // Focus arriving by mouse fills the table list; focus returning from the list's pop-up leaves
    // the list as it was.
    focus(list, QEvent::FocusIn, Qt::MouseFocusReason);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(list->count(), 2);  // EMP, EMP_ADR
    EXPECT_EQ(list->itemText(0), "EMP");
    // Back from the list's pop-up: the list stays as it was.
    part<QLineEdit>(w, "edFilterTabela")->setText("");
    focus(list, QEvent::FocusIn, Qt::PopupFocusReason);
    EXPECT_EQ(list->count(), 2);
}

TEST_P(WorkSheet, SelectBuilderListsTablesAndColumnsAndWritesTheStatement)
{
    sql("create table acc_u (day date, code char(3))");
    main->currOwner = QStringLiteral("system");
    TfmWorkSheet* w = open();
    // The table owner starts as the upper-cased current owner, with % as the filter and the live
    // box checked.
    EXPECT_EQ(part<QLineEdit>(w, "edUserTabela")->text(), "SYSTEM");
    EXPECT_EQ(part<QLineEdit>(w, "edFilterTabela")->text(), "%");
    EXPECT_TRUE(part<QCheckBox>(w, "cbLive")->isChecked());
    part<QAction>(w, "PrepareSelectStatement1")->trigger();
    EXPECT_EQ(page(w), "tabTabela");
    EXPECT_TRUE(columns(w)->isHidden());

    part<QLineEdit>(w, "edFilterTabela")->setText("ACC");
    w->cbTabelaEnter();
    ASSERT_TRUE(stepsEnded(w));
    auto* list = part<QComboBox>(w, "cbTabela");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "ACC_T");
    EXPECT_EQ(list->itemText(1), "ACC_U");

    list->setCurrentIndex(0);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(columns(w)->isHidden());
    EXPECT_EQ(gridRows(columns(w)), QList<QStringList>({{" ", "ID", "NUMBER", "22", "6", "0", "N", "", ""},
                                                        {" ", "NAME", "VARCHAR2", "20", "", "", "Y", "", ""}}));
    // Only the first column toggles the mark. Row 1 is clicked once and row 0 three times, so both
    // end marked; the click on column 2 changes nothing.
    w->sgColumnsClick(1, 0);
    w->sgColumnsClick(0, 0);
    w->sgColumnsClick(0, 0);  // clicked again: unmarked
    w->sgColumnsClick(0, 0);
    w->sgColumnsClick(1, 2);  // not the Show column
    EXPECT_EQ(columns(w)->item(0, 0)->text(), "+");
    EXPECT_EQ(columns(w)->item(1, 0)->text(), "+");
    EXPECT_EQ(columns(w)->item(1, 2)->text(), "VARCHAR2");
    // A filter on NAME with % becomes a LIKE. A live statement names the columns through the alias
    // xxx and adds ROWID, so the two matching rows can be edited.
    columns(w)->item(1, 8)->setText("t%");
    part<QPushButton>(w, "btStavek")->click();
    EXPECT_EQ(editor(w).split('\n'),
              QStringList({"select ", "xxx.id,xxx.name,rowid", " from SYSTEM.ACC_T xxx", "where NAME like 't%'"}));
    run(w, editor(w));
    ASSERT_EQ(page(w), "TabRespGrid") << errors(w).join('\n').toStdString();
    EXPECT_EQ(w->quDynWork->recordCount(), 2);
    EXPECT_TRUE(w->quDynWork->canModify());

    // Entering the list again keeps the chosen table; another table brings no filters.
    w->cbTabelaEnter();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(list->currentText(), "ACC_T");
    EXPECT_EQ(columns(w)->item(1, 8)->text(), "t%");
    list->setCurrentIndex(1);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(gridRows(columns(w)), QList<QStringList>({{" ", "DAY", "DATE", "7", "", "", "Y", "", ""},
                                                        {" ", "CODE", "CHAR", "3", "", "", "Y", "", ""}}));
    // A date filter is compared through to_char with DD.MM.YYYY, and a value starting with an
    // operator is used as written. Without live the statement selects * with no alias.
    columns(w)->item(0, 8)->setText("01.02.2024");
    columns(w)->item(1, 8)->setText("<>'X'");
    part<QCheckBox>(w, "cbLive")->setChecked(false);
    part<QPushButton>(w, "btStavek")->click();
    EXPECT_EQ(editor(w).split('\n'),
              QStringList({"select ", "*", " from SYSTEM.ACC_U",
                           "where to_char(DAY,'DD.MM.YYYY')='01.02.2024' and CODE<>'X'"}));
    run(w, editor(w));
    EXPECT_EQ(page(w), "TabRespGrid") << errors(w).join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------
// The pages' reads on the window's steps

TEST_P(WorkSheet, ThePagesReadTheirListsWhileTheWindowAnswers)
{
    // Another window's statement holds the main session: each read returns at once and
    // fills its list when the session is free; meanwhile Execute, Explain and the
    // builders' statement buttons wait, and no call is made on the interface thread.
    createRoutines();
    // Each case asks for a list while another thread holds the main session. The ask returns
    // within 2000 ms, and the four statement buttons stay disabled until the list has been read.
    saveHistory("2", {"select 'saved' from dual", "select 'second' from dual"});
    main->currOwner = QStringLiteral("system");
    TfmWorkSheet* w = open();
    const struct {
        const char* name;
        std::function<void()> ask;
        std::function<void()> check;
    } cases[] = {
        {"call builder",
         [w] {
             part<QLineEdit>(w, "edUser")->setText("VLMR");
             part<QLineEdit>(w, "edFilter")->setText("BLD_");
             part<QPushButton>(w, "btRefresh")->click();
         },
         [w] {
             EXPECT_EQ(children(w->tnProc), QStringList({"vlmr.BLD_NOARGS", "vlmr.BLD_SET_RATE"}));
             EXPECT_EQ(children(w->tnPck->child(0)), QStringList({"BLD_NAME", "BLD_PUT", "BLD_PUT", "BLD_SET_RATE"}));
             EXPECT_TRUE(w->tnPck->isExpanded());
         }},
        {"arguments",
         [w] {
             tree(w)->setCurrentItem(child(w->tnProc, "vlmr.BLD_SET_RATE"));
             w->tvSQLClick();
         },
         [w] {
             EXPECT_EQ(gridRows(params(w)),
                       QList<QStringList>({{"P_ID", "number", "IN", ""}, {"P_MSG", "varchar2", "OUT", ""}}));
             EXPECT_FALSE(params(w)->isHidden());
         }},
        {"tables",
         [w] {
             part<QLineEdit>(w, "edFilterTabela")->setText("ACC");
             w->cbTabelaEnter();
         },
         [w] { EXPECT_EQ(part<QComboBox>(w, "cbTabela")->count(), 1); }},
        {"columns", [w] { part<QComboBox>(w, "cbTabela")->setCurrentIndex(0); },
         [w] { EXPECT_EQ(columns(w)->rowCount(), 2); }},
        {"history", [w] { part<QAction>(w, "mmHistory")->trigger(); },
         [w] {
             EXPECT_EQ(listed(w), (QStringList{"select 'saved' from dual", "select 'second' from dual"}));
             EXPECT_EQ(editor(w), "select 'saved' from dual");
         }},
        {"plan",
         [w] {
             type(w, "select * from acc_t");
             part<QToolButton>(w, "spExplain")->click();
         },
         [this, w] {
             EXPECT_EQ(memoLines(part<QPlainTextEdit>(w, "meExplain")).size(), 2);
             EXPECT_FALSE(main->osOracle->inTransaction());
         }},
    };
    int interfaceCalls = 0;
    OracleSession::setBusyCursorHook([&](bool busy) { interfaceCalls += busy ? 1 : 0; });
    struct Restore {
        ~Restore() { OracleSession::setBusyCursorHook({}); }
    } restore;
    // The cases run in order on one window: the arguments need the tree from the call builder
    // case, and the columns need the table list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHolder other(*main->osOracle);
        QElapsedTimer clock;
        clock.start();
        c.ask();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_TRUE(other.holding());
        for (const char* button : {"spExe", "spExplain", "btInsert", "btStavek"})
            EXPECT_FALSE(part<QWidget>(w, button)->isEnabled()) << button;
        EXPECT_TRUE(other.release());
        ASSERT_TRUE(stepsEnded(w));
        c.check();
        for (const char* button : {"spExe", "spExplain", "btInsert", "btStavek"})
            EXPECT_TRUE(part<QWidget>(w, button)->isEnabled()) << button;
    }
    EXPECT_EQ(interfaceCalls, 0);
}

TEST_P(WorkSheet, ARoutineLeftBeforeItsArgumentsCameLeavesTheGridToTheNewChoice)
{
    // Both choices wait for the held session. The second choice wins: the first routine's
    // arguments do not fill the grid for the procedure without arguments.
    TfmWorkSheet* w = callBuilder();
    SessionHolder other(*main->osOracle);
    tree(w)->setCurrentItem(child(w->tnProc, "vlmr.BLD_SET_RATE"));
    w->tvSQLClick();
    tree(w)->setCurrentItem(child(w->tnProc, "vlmr.BLD_NOARGS"));
    w->tvSQLClick();
    EXPECT_TRUE(other.release());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(params(w)->rowCount(), 0);
    EXPECT_TRUE(params(w)->isHidden());
    part<QPushButton>(w, "btInsert")->click();
    EXPECT_EQ(editor(w).split('\n'), QStringList({"-- vlmr.BLD_NOARGS", "begin ", "  vlmr.BLD_NOARGS();", "end;"}));
}

TEST_P(WorkSheet, ClosingBreaksAReadTheServerHoldsUp)
{
    // The argument read is stalled at the server, with Execute disabled while it waits. Closing
    // must break it without a question or a message.
    TfmWorkSheet* w = callBuilder();
    blockStatements("^select argument_name");
    tree(w)->setCurrentItem(child(w->tnProc, "vlmr.BLD_SET_RATE"));
    w->tvSQLClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^select argument_name"); }, 10000));
    EXPECT_FALSE(part<QWidget>(w, "spExe")->isEnabled());
    EXPECT_TRUE(closesBreakingItsRun(w));  // nothing asked, and the broken read shows no message
    QTest::qWait(20);
}

TEST_P(WorkSheet, AListAskedForWhileAStatementRunsIsReadAfterIt)
{
    // The history is asked for while an UPDATE is stalled. Its read is held back, with no history
    // statement sent and Explain disabled, until Break ends the run; then it is read exactly once.
    saveHistory("1", {"select 'saved' from dual"});
    TfmWorkSheet* w = open();
    blockStatements("^update acc_t");
    type(w, "update acc_t set name = 'x' where id = 1");
    exe(w)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^update acc_t"); }, 10000));
    part<QAction>(w, "mmHistory")->trigger();
    EXPECT_EQ(page(w), "tabHistory");
    EXPECT_FALSE(part<QWidget>(w, "spExplain")->isEnabled());
    QTest::qWait(50);
    EXPECT_TRUE(statements().filter("zaqi_hist").isEmpty());
    EXPECT_TRUE(w->isRunning());
    exe(w)->click();  // Break
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isRunning(); }, 10000));
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(errors(w).last(), "ORA-01013: user requested cancel of current operation");
    EXPECT_EQ(listed(w), QStringList{"select 'saved' from dual"});
    EXPECT_EQ(statements().filter("zaqi_hist").size(), 1);
    EXPECT_TRUE(part<QWidget>(w, "spExplain")->isEnabled());
}

}  // namespace
