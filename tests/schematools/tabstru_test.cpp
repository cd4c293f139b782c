// The table-structure browser driven headless against the simulated server's demo
// database, its questions answered through the message seam.
#include "schematools/tabstru.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/maincontext.h"
#include "shell/textops.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/testenv.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

QStringList treeLines(const QTreeWidget* tree)
{
    QStringList out;
    // The walker is held in a std::function so that the lambda can call itself for each child,
    // which a plain auto lambda cannot do; items are visited depth first, a parent before its
    // children.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        // Each line is column 0's text indented by two spaces per level. For example, a top item
        // "A" with a child "B" gives {"A", "  B"}.
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// Reads each row of a grid as strings, so that a whole page can be compared with one list literal.
// A negative `columns` reads every column; otherwise only the first `columns` are read. For
// example, gridRows(grid, 2) gives rows such as {" ", "OZNAKA"}.
QList<QStringList> gridRows(const QTableWidget* grid, int columns = -1)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < (columns < 0 ? grid->columnCount() : columns); ++c)
            row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << row;
    }
    return rows;
}

// Each test gets a fresh WindowTest with the main context set before any browser opens. The
// browser copies these values when it is created, so changing them later has no effect on a window
// that is already open.
class TableStru : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Given in lower case here; the creation test expects the opened browser to report it as
        // "VLMR".
        main->currOwner = "vlmr";
        // With "D" the favourites panel paSelected opens visible. The toggle test sees this value
        // turn to "N" once the panel is hidden.
        main->CurrStructureSelected = "D";
        // The trailing slash is needed because the FK-script tests append the file name directly,
        // as in currCommentsFile + "VLMR.PARTNERJI.SQL".
        main->currCommentsFile = configDir() + "/kom/";
    }

    // A browser, once it has read the owners and the links.
    TfmTableStru* open()
    {
        // The expectation makes a test fail early, at this point, if the steps started by opening
        // have not all ended. Otherwise the failure would show later as a misleading grid or list
        // result.
        auto* w = WindowTest::open<TfmTableStru>();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    template <class T>
    static T* child(TfmTableStru* w, const char* name)
    {
        return part<T>(w, name);
    }
    // A browser shown as the active window, as a user sees it.
    TfmTableStru* openShown()
    {
        // Showing and activating the window matters only to tests that use focus. A widget reports
        // hasFocus() only while its window is the active one.
        TfmTableStru* w = open();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Execute with an owner pattern and a table pattern.
    static void execute(TfmTableStru* w, const QString& owner, const QString& table)
    {
        // The owner combo box takes free text, which is used as a pattern. For example, "VLMR"
        // also lists VLMR2's tables in the same-name test.
        child<QComboBox>(w, "cbUser")->setCurrentText(owner);
        child<QLineEdit>(w, "edTabela")->setText(table);
        // The handler is called directly instead of clicking, so the window does not have to be
        // shown for the search to run.
        w->btStruClick();
        EXPECT_TRUE(stepsEnded(w));
    }
    // Shows a page and waits until it has loaded.
    static void showPage(TfmTableStru* w, const char* page)
    {
        auto* pages = child<QTabWidget>(w, "pcTable");
        // Making a page current is what starts its load. The wait then covers that load, and any
        // page load it queued behind a read still running.
        pages->setCurrentWidget(child<QWidget>(w, page));
        EXPECT_TRUE(stepsEnded(w));
    }
    // A pop-up action's statement: true when it succeeded.
    static bool ddl(TfmTableStru* w, const QString& text)
    {
        bool ok = false;
        // The continuation runs only when the statement succeeds, so `ok` stays false on failure.
        // The caller answers the failure message with ScriptedMessages.
        w->execDyn(text, [&ok] { ok = true; });
        EXPECT_TRUE(stepsEnded(w));
        return ok;
    }

    using WindowTest::sql;
    // Runs on the given session instead of the main one. For example, a table created this way
    // through session("VLMR2") is owned by VLMR2. Callers commit on the session themselves where
    // another session must see the change.
    static void sql(const QString& text, OracleSession* session)
    {
        OracleQuery q(session);
        q.setSql(text);
        q.execute();
    }
    QString value(const QString& text)
    {
        const QList<QStringList> rows = rowsOf(text);
        return rows.isEmpty() ? QString() : rows[0].value(0);
    }
    // A session of its own as another user (password = user name) of a demo database.
    static std::unique_ptr<OracleSession> session(const QString& user, const QString& database = "sim:memory")
    {
        auto s = std::make_unique<OracleSession>();
        s->setLogonUsername(user);
        s->setLogonPassword(user);
        s->setLogonDatabase(database);
        s->logOn();
        return s;
    }

    // The schema QT with objects of every awkward name N (testsupport::awkwardObjects):
    // the table N (key ID, "v" holding N's place from 1, the check constraint N), its
    // index N and trigger N, and the table "N C" whose key "N FK" on "Ref Id" references
    // N. Each statement of the cases has to reach exactly N's object.
    void awkwardSchema()
    {
        sql("create user QT identified by QT");
        int place = 0;
        for (const QString& n : testsupport::awkwardObjects()) {
            // The same sqlName helper forms the derived names n + " C" and n + " FK". The table,
            // its check constraint, its index and its trigger therefore all carry exactly N.
            const QString name = shell::sqlName(n);
            const QString table = "QT." + name;
            sql(QString("create table %1 (id number primary key, \"v\" number, constraint %2 check (\"v\" > 0))")
                    .arg(table, name));
            // The place counts from 1, so every "v" satisfies the check `"v" > 0`. The data-page
            // test compares "v" with all.indexOf(n.name) + 1 to show that the right table was
            // read.
            sql(QString("insert into %1 values (1, %2)").arg(table).arg(++place));
            sql(QString("create index QT.%1 on %2 (\"v\")").arg(name, table));
            sql(QString("create trigger QT.%1 before insert on %2 for each row begin null; end;").arg(name, table));
            // The child table's column constraint references N's primary key. This gives every
            // awkward name one foreign key for the FK-script test to disable, drop and recreate.
            sql(QString("create table QT.%1 (id number, \"Ref Id\" number constraint %2 references %3)")
                    .arg(shell::sqlName(n + " C"), shell::sqlName(n + " FK"), table));
        }
        // Commits the inserted rows, so that reads through other sessions and through the browser
        // see them.
        sql("commit");
    }
    // The names of QT's objects of a kind that are in a state (dictionary view, name and
    // status columns), in order.
    QStringList qtNames(const QString& view, const QString& nameColumn, const QString& condition)
    {
        QStringList names;
        // The condition is pasted into the statement as it is. `order by 1` sorts the names, so
        // the result can be compared with an ordered QStringList, and with a list that shrinks as
        // items are removed.
        for (const QStringList& r :
             rowsOf(QString("select %1 from %2 where owner = 'QT' and %3 order by 1").arg(nameColumn, view, condition)))
            names << r[0];
        return names;
    }

    // The statements the server ran since the last call that hold the text.
    int ranSince(const QString& text)
    {
        int n = 0;
        for (const QString& sql : statements())
            n += sql.contains(text, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    // Reads the log and discards it, so that the next ranSince counts from this point.
    void clearLog() { statements(); }
};

TEST_F(TableStru, CreationListsOwnersLinksAndTheCaption)
{
    sql("create user abc identified by abc");
    sql("create user tlx identified by tlx");
    // The two users are created before the browser opens, so its owner list must already include
    // them.
    TfmTableStru* w = open();
    EXPECT_EQ(w->windowTitle(), "Table structure  (SYSTEM@sim:memory)");
    auto* owners = child<QComboBox>(w, "cbUser");
    QStringList list;
    for (int i = 0; i < owners->count(); ++i)
        list << owners->itemText(i);
    // Only the first eight entries are pinned down. The new users come after the demo owners, TLX
    // before ABC.
    EXPECT_EQ(list.mid(0, 8), (QStringList{"VLMR", "KORNAB", "VELMORA_PRENOS", "ZAQI_SERVIS", "ZAQI_UTIL",
                                           "ZAQI_AUDIT", "TLX", "ABC"}));
    // Guards against a user being listed twice, once among the demo owners and once among the
    // created users.
    EXPECT_EQ(list.count("TLX"), 1);
    EXPECT_EQ(owners->currentText(), "VLMR");
    EXPECT_EQ(w->currOwner, "VLMR");
    EXPECT_TRUE(w->p_viewAll);
    auto* links = child<QComboBox>(w, "cbDBLink");
    // Entry 0 is the blank choice, which means no link; the empty current text checked below is
    // that choice.
    ASSERT_EQ(links->count(), 2);
    EXPECT_EQ(links->itemText(1), "HISTLINK");
    EXPECT_EQ(w->bDbaLinks_user, (QStringList{"ZAQI_AUDIT", "KORNAB"}));
    EXPECT_TRUE(links->currentText().isEmpty());
    EXPECT_TRUE(child<QWidget>(w, "paSelected")->isVisibleTo(w));
}

// At the size a main window of 1100 pixels gives it, nothing of the top rows overlaps
// and the current table's name is shown whole.
TEST_F(TableStru, TheTopRowsFitTheOpeningSize)
{
    sql("create table VLMR.A_RATHER_LONG_TABLE_NAME_2 (a number)");
    TfmTableStru* w = open();
    // The window is shown at the size under test before executing, so that the label holds the
    // long name when the geometry is read.
    w->resize(1080, 560);
    w->show();
    execute(w, "VLMR", "A_RATHER_LONG_TABLE_NAME_2");
    // Lets pending layout and resize events run, so the geometries read below reflect the long
    // label text.
    QCoreApplication::processEvents();
    QList<QWidget*> top;
    for (const char* name : {"laOwner", "cbUser", "laTable", "edTabela", "laCol", "edKolona", "cbCol", "laDBLink",
                             "cbDBLink", "btStru", "btRefresh", "btExit", "SpeedButton1", "spUpdate", "laCurrTable"})
        top << child<QWidget>(w, name);
    for (int i = 0; i < top.size(); ++i) {
        // mapTo puts each widget into the window's coordinates, so widgets with different parents
        // can be compared for overlap.
        const QRect a(top[i]->mapTo(w, QPoint(0, 0)), top[i]->size());
        EXPECT_TRUE(w->rect().contains(a)) << top[i]->objectName().toStdString();
        // Starting j at i + 1 checks each pair once, and never compares a widget with itself.
        for (int j = i + 1; j < top.size(); ++j) {
            const QRect b(top[j]->mapTo(w, QPoint(0, 0)), top[j]->size());
            EXPECT_FALSE(a.intersects(b)) << top[i]->objectName().toStdString() << " / "
                                          << top[j]->objectName().toStdString();
        }
    }
    auto* current = child<QLabel>(w, "laCurrTable");
    EXPECT_EQ(current->text(), "A_RATHER_LONG_TABLE_NAME_2");
    // A label at least as wide as its text's advance shows the name without cutting it off.
    EXPECT_GE(current->width(), current->fontMetrics().horizontalAdvance(current->text()));
}

TEST_F(TableStru, SlovenianTexts)
{
    main->currLanguage = "SLO";
    // The shared texts are switched before the window opens, because the window takes strings such
    // as nizRefresh from main when it is built.
    main->setSharedTexts();
    TfmTableStru* w = open();
    EXPECT_EQ(w->windowTitle(), "TABELE-strukture,podatki...  (SYSTEM@sim:memory)");
    auto* pages = child<QTabWidget>(w, "pcTable");
    EXPECT_EQ(pages->tabText(pages->indexOf(child<QWidget>(w, "tabData"))), "P O D A T K I");
    EXPECT_EQ(pages->tabText(pages->indexOf(child<QWidget>(w, "TabColumns"))), "Struktura");
    // Column 7 of the structure grid holds the column's place; its Slovenian title carries a
    // non-ASCII letter, so it is built from UTF-8.
    EXPECT_EQ(child<QTableWidget>(w, "sgColumns")->horizontalHeaderItem(7)->text(), QString::fromUtf8("Zap.št"));
    EXPECT_EQ(child<QPushButton>(w, "btRefresh")->text(), main->nizRefresh);
    EXPECT_EQ(w->nizSucc, QString::fromUtf8("USPEŠNO"));
}

TEST_F(TableStru, EveryPageOfADemoTable)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    // Executing makes the found table current, and its name also shows in laCurrTable.
    EXPECT_EQ(w->currTableName, "PARTNERJI");
    EXPECT_EQ(child<QLabel>(w, "laCurrTable")->text(), "PARTNERJI");
    // The Columns page follows the current table.
    const QList<QStringList> columns = gridRows(child<QTableWidget>(w, "sgColumns"));
    ASSERT_GE(columns.size(), 3);
    // The first cell is the mark column: " " means unmarked, and later tests expect "+" once a
    // column is marked. The eighth cell, "1", is the column's place.
    EXPECT_EQ(columns[0], (QStringList{" ", "PARTNER_ID", "NUMBER", "10", "0", "N", "Key of the partner", "1", ""}));

    showPage(w, "tabIndexs");
    // Indexes are listed one row per index, as name and indexed column.
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgIndex")),
              (QList<QStringList>{
                  {"PARTNERJI_PK", "PARTNER_ID"}, {"PARTNERJI_DAVCNA_UK", "DAVCNA"}, {"PARTNERJI_NAZIV_IX", "NAZIV"}}));

    showPage(w, "tabConstr");
    const QList<QStringList> constraints = gridRows(child<QTableWidget>(w, "sgConstraint"));
    // Only the key's row is pinned down; the order of the page's other rows is left unchecked.
    EXPECT_TRUE(constraints.contains(QStringList{"PARTNERJI_PK", "PARTNER_ID", "PK", "ENABLED"}));

    showPage(w, "tabTrigg");
    OracleDataSet* triggers = w->quTrigg;
    ASSERT_TRUE(triggers->isActive());
    // After the page loads, the trigger data set stands on its first record, and the trigger text
    // box shows that record's body.
    EXPECT_EQ(triggers->fieldByName("TRIGGER_NAME").asString(), "AUDIT_PARTNERJI");
    EXPECT_TRUE(child<QPlainTextEdit>(w, "dbmTrigger")->toPlainText().contains("INSERT INTO zaqi_audit.aud_partnerji"));

    // The views of the owner whose text names the table pattern.
    showPage(w, "tabView");
    OracleDataSet* views = w->quViews;
    auto viewNames = [views] {
        // Walking the data set moves its cursor. This is harmless here, because only the names are
        // read afterwards.
        QStringList names;
        for (views->first(); !views->eof(); views->next())
            names << views->fieldByName("VIEW_NAME").asString();
        return names;
    };
    ASSERT_TRUE(views->isActive());
    EXPECT_EQ(viewNames(), QStringList{"NAROCILA_PARTNERJEV"});
    EXPECT_TRUE(child<QPlainTextEdit>(w, "dbmView")->toPlainText().contains("PARTNERJI", Qt::CaseInsensitive));
    child<QLineEdit>(w, "edTabela")->setText("NO_VIEW_NAMES_THIS");
    // A refresh rereads the views with the new table pattern even though the current table is
    // still PARTNERJI, so no view's text matches and the list ends empty.
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(viewNames(), QStringList{});

    showPage(w, "tabDep");
    // The dependency tree's top item reads "key (owner)   column", and the tables whose keys
    // reference it are its children.
    EXPECT_EQ(treeLines(child<QTreeWidget>(w, "tvDep")), (QStringList{"PARTNERJI_PK (VLMR)   PARTNER_ID", "  NAROCILA"}));
    showPage(w, "tabRef");
    // PARTNERJI references no other table, so its references tree has no items at all.
    EXPECT_TRUE(treeLines(child<QTreeWidget>(w, "tvRef")).isEmpty());
}

TEST_F(TableStru, ReferencesOfAThreeLevelChain)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "POSTAVKE");
    showPage(w, "tabRef");
    // The item texts begin with two spaces of their own, so even the top level shows indented.
    // NAROCILA's own reference to PARTNERJI sits one level deeper, as NAROCILA_PK's child.
    EXPECT_EQ(treeLines(child<QTreeWidget>(w, "tvRef")), (QStringList{
                                                             "  NAROCILA_PK   NAROCILA (VLMR)  NAROCILO_ID",
                                                             "    PARTNERJI_PK   PARTNERJI (VLMR)  PARTNER_ID",
                                                             "  ARTIKLI_PK   ARTIKLI (VLMR)  ARTIKEL_ID",
                                                         }));
}

TEST_F(TableStru, PagesLoadOncePerTableUntilRefresh)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    clearLog();
    // The index page is shown twice with the constraints page between, yet only one index read may
    // run. A page loads once for a given table.
    showPage(w, "tabIndexs");
    showPage(w, "tabConstr");
    showPage(w, "tabIndexs");
    EXPECT_EQ(ranSince("all_indexes"), 1);
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    // The earlier ranSince emptied the log, so this 1 is the refresh's own reread of the index
    // page on view.
    EXPECT_EQ(ranSince("all_indexes"), 1);
    // No current table: nothing loads, except the views.
    TfmTableStru* empty = open();
    clearLog();
    showPage(empty, "tabIndexs");
    // No current table means no index read at all.
    EXPECT_EQ(ranSince("all_indexes"), 0);
    showPage(empty, "tabView");
    // The view page reads dba_views even without a current table, because it lists views by the
    // table pattern.
    EXPECT_EQ(ranSince("dba_views"), 1);
}

TEST_F(TableStru, AnotherOwnersTableOfTheSameNameLoadsItsOwnPages)
{
    sql("create user vlmr2 identified by vlmr2");
    sql("grant create session, create table to vlmr2");
    // Created through VLMR2's own session, so the table belongs to VLMR2 and not to the main
    // session's user.
    sql("create table vlmr2.partnerji (oznaka varchar2(10) constraint p2_pk primary key, ime varchar2(20))",
        session("VLMR2").get());
    TfmTableStru* w = open();
    // The pattern VLMR% lists both owners' tables.
    execute(w, "VLMR", "PARTNERJI");
    ASSERT_EQ(w->quTables->recordCount(), 2);
    showPage(w, "tabIndexs");
    // At first the first record, VLMR's table, is current, so its key index is listed.
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgIndex"))[0][0], "PARTNERJI_PK");
    // Moving the tables data set to the second record makes VLMR2's table current. The page on
    // view then reloads, which shows that loaded pages are kept per owner and table, not per table
    // name alone.
    w->quTables->moveTo(1);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->currOwner, "VLMR2");
    EXPECT_EQ(w->currTableName, "PARTNERJI");
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgIndex")), (QList<QStringList>{{"P2_PK", "OZNAKA"}}));
    // Only the first two columns are compared: the mark, here all unmarked, and the name of each
    // of VLMR2's columns.
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgColumns"), 2),
              (QList<QStringList>{{" ", "OZNAKA"}, {" ", "IME"}}));
}

TEST_F(TableStru, ADatabaseLinkReadsTheDictionaryBehindItAndHidesFivePages)
{
    TfmTableStru* w = open();
    auto* links = child<QComboBox>(w, "cbDBLink");
    auto* pages = child<QTabWidget>(w, "pcTable");
    // Choosing the link by text alone sets the owner to KORNAB and hides the pages that the link
    // does not serve.
    links->setCurrentText("HISTLINK");
    EXPECT_EQ(child<QComboBox>(w, "cbUser")->currentText(), "KORNAB");
    for (const char* hidden : {"tabConstr", "tabDep", "tabEnDis", "tabRef", "tabView"})
        EXPECT_FALSE(pages->isTabVisible(pages->indexOf(child<QWidget>(w, hidden)))) << hidden;
    clearLog();
    execute(w, "KORNAB", "ZGODOVINA");
    // The table search itself runs through the link, as one statement against ALL_TABLES@HISTLINK.
    EXPECT_EQ(ranSince("ALL_TABLES@HISTLINK"), 1);
    EXPECT_EQ(w->currTableName, "ZGODOVINA");
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgColumns"), 2)[0], (QStringList{" ", "ZGODOVINA_ID"}));
    showPage(w, "tabIndexs");
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgIndex")), (QList<QStringList>{{"ZGODOVINA_PK", "ZGODOVINA_ID"}}));
    showPage(w, "tabTrigg");
    EXPECT_TRUE(w->quTrigg->sql().contains("all_triggers@HISTLINK"));
    showPage(w, "tabData");
    // The data page queries owner.table@link, and the history table there holds ten rows.
    EXPECT_EQ(w->quData->sqlLine(0), "SELECT * FROM KORNAB.ZGODOVINA@HISTLINK");
    EXPECT_EQ(w->quData->recordCount(), 10);

    // A text that is no listed link leaves the owner; one that is no name is refused.
    links->setCurrentText("HISTLIN");
    EXPECT_EQ(child<QComboBox>(w, "cbUser")->currentText(), "KORNAB");
    // A text that is not a name is refused when the next refresh runs. The refusal shows as one
    // message, which the single scripted OK answers.
    links->setCurrentText("X;DROP");
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btRefreshClick();
        ASSERT_TRUE(stepsEnded(w));
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-02019"));
    }
    // Clearing the link empties the owner too and brings the hidden pages back.
    links->setCurrentText("");
    EXPECT_EQ(child<QComboBox>(w, "cbUser")->currentText(), "");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(child<QWidget>(w, "tabView"))));
}

TEST_F(TableStru, ConstraintAndIndexActions)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "POSTAVKE");
    showPage(w, "tabConstr");
    auto* grid = child<QTableWidget>(w, "sgConstraint");
    const QList<QStringList> rows = gridRows(grid);
    EXPECT_TRUE(rows.contains(QStringList{"POSTAVKE_PK", "NAROCILO_ID,POSTAVKA", "PK", "ENABLED"}));
    // A foreign key's row shows the referenced key and column joined by "  -  ", and "Ref." as its
    // type.
    const int fk = int(rows.indexOf(QStringList{"POSTAVKE_ARTIKLI_FK", "ARTIKLI_PK  -  ARTIKEL_ID", "Ref.", "ENABLED"}));
    ASSERT_GE(fk, 0);
    // Actions work on the grid's current row, so the key's row is selected before the menu is
    // asked for.
    grid->setCurrentCell(fk, 0);
    auto* toggle = child<QAction>(w, "mmConsEnable");
    // Each toggle here follows a popup, as when a user opens the menu first. The popup sets
    // mmConsEnable's text from the row's status: "Disable" for an enabled key, "Enable" for a
    // disabled one.
    w->constraintMenuPopup();
    EXPECT_EQ(toggle->text(), "Disable");
    w->constraintEnableDisable();
    ASSERT_TRUE(stepsEnded(w));
    // The grid's status cell is updated in place, and the dictionary agrees with it.
    EXPECT_EQ(grid->item(fk, 3)->text(), "DISABLED");
    EXPECT_EQ(value("select status from all_constraints where constraint_name='POSTAVKE_ARTIKLI_FK'"), "DISABLED");
    w->constraintMenuPopup();
    EXPECT_EQ(toggle->text(), "Enable");
    w->constraintEnableDisable();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(value("select status from all_constraints where constraint_name='POSTAVKE_ARTIKLI_FK'"), "ENABLED");

    // Drop refreshes the page.
    grid->setCurrentCell(fk, 0);
    w->constraintDrop();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(gridRows(grid).contains(QStringList{"POSTAVKE_ARTIKLI_FK", "ARTIKLI_PK  -  ARTIKEL_ID", "Ref.", "ENABLED"}));
    // A count comes back as text, so none left reads "0".
    EXPECT_EQ(value("select count(*) from all_constraints where constraint_name='POSTAVKE_ARTIKLI_FK'"), "0");

    showPage(w, "tabIndexs");
    auto* indexes = child<QTableWidget>(w, "sgIndex");
    // Two indexes remain; row 1 is POSTAVKE_ARTIKEL_IX, and dropping it names the owner in the
    // statement.
    ASSERT_EQ(indexes->rowCount(), 2);
    indexes->setCurrentCell(1, 0);
    clearLog();
    w->indexDrop();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(ranSince("drop index VLMR.POSTAVKE_ARTIKEL_IX"), 1);
    EXPECT_EQ(indexes->rowCount(), 1);

    // A failing drop shows the server's message and leaves the grid.
    indexes->item(0, 0)->setText("NO_SUCH_IX");
    ScriptedMessages answers{platform::mr::OK};
    EXPECT_FALSE(ddl(w, "drop index VLMR.NO_SUCH_IX"));
    // The message holds the server error, a blank line and then the statement, with CR LF line
    // ends.
    EXPECT_EQ(answers.texts(), QStringList{"ORA-01418: specified index does not exist\r\n\r\ndrop index VLMR.NO_SUCH_IX"})
        << "the statement under the message";
    EXPECT_EQ(indexes->rowCount(), 1);
}

TEST_F(TableStru, ColumnSearchMakesTheRowsTableCurrentAndAddsFavourites)
{
    TfmTableStru* w = openShown();
    // Checking cbCol enables the column field; unchecking it at the end disables and empties the
    // field again.
    child<QCheckBox>(w, "cbCol")->setChecked(true);
    auto* column = child<QLineEdit>(w, "edKolona");
    EXPECT_TRUE(column->isEnabled());
    column->setText("PARTNER");
    // An empty table pattern with a column pattern searches the columns of every table of the
    // owner, so both NAROCILA and PARTNERJI match "PARTNER".
    execute(w, "VLMR", "");
    OracleDataSet* found = w->quColumns;
    ASSERT_TRUE(found->isActive());
    QStringList tables;
    for (found->first(); !found->eof(); found->next())
        tables << found->fieldByName("TABLE_NAME").asString() + "." + found->fieldByName("COLUMN_NAME").asString();
    EXPECT_TRUE(tables.contains("NAROCILA.PARTNER_ID"));
    EXPECT_TRUE(tables.contains("PARTNERJI.PARTNER_ID"));
    // Six columns under their titles (owner, place and default are read, not shown).
    auto* grid = child<QTableView>(w, "dbgKolone");
    // Only columns that are not hidden are counted, so the owner, place and default that the data
    // set reads do not show among the titles.
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        if (!grid->isColumnHidden(i))
            titles << grid->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"TABLE", "COLUMN", "TYPE", "LENGTH", "PRECISION", "NULL"}));
    // Moving in the grid while it has the focus makes the row's table current.
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    // The list was built walking the data set from its first record, so a name's index in the list
    // is also its record number.
    found->moveTo(int(tables.indexOf("PARTNERJI.PARTNER_ID")));
    EXPECT_EQ(w->currTableName, "PARTNERJI");
    // A double click adds the row's table as a favourite, written as "TABLE.OWNER".
    emit grid->doubleClicked(grid->currentIndex());
    ASSERT_EQ(w->favourites().size(), 1u);
    EXPECT_EQ(w->favourites()[0].text, "PARTNERJI.VLMR");
    // Cleared, the column field is emptied and the table list is back.
    child<QCheckBox>(w, "cbCol")->setChecked(false);
    EXPECT_FALSE(column->isEnabled());
    EXPECT_EQ(column->text(), "");
    EXPECT_FALSE(grid->isVisibleTo(w));
}

// A table of cases of names that need quotes: each pop-up action acts on the object of
// the current table named in its row, never on one whose name reads the same unquoted.
TEST_F(TableStru, PopUpActionsActOnTheNamedObjectOnly)
{
    awkwardSchema();
    TfmTableStru* w = open();
    // Names starting with SYS are left out, so that only the indexes created in awkwardSchema are
    // compared.
    const QStringList indexes = qtNames("all_indexes", "index_name", "index_name not like 'SYS%'");
    QStringList dropped;
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        // The name itself serves as the table pattern; the ASSERT ends this case if the pattern
        // made another table current.
        execute(w, "QT", n.name);
        ASSERT_EQ(w->currTableName, n.name);
        EXPECT_EQ(child<QLabel>(w, "laCurrTable")->text(), n.name);

        showPage(w, "tabConstr");
        auto* constraints = child<QTableWidget>(w, "sgConstraint");
        // The row is found by an exact match of the first cell with the name.
        const int row = int(gridRows(constraints, 1).indexOf(QStringList{n.name}));
        ASSERT_GE(row, 0);
        constraints->setCurrentCell(row, 0);
        w->constraintMenuPopup();
        w->constraintEnableDisable();
        ASSERT_TRUE(stepsEnded(w));
        // Exactly N's constraint in all of QT is disabled, so no object whose name reads the same
        // unquoted was touched.
        EXPECT_EQ(qtNames("all_constraints", "constraint_name", "status = 'DISABLED'"), QStringList{n.name});
        EXPECT_EQ(constraints->item(row, 3)->text(), "DISABLED");
        w->constraintMenuPopup();
        w->constraintEnableDisable();
        ASSERT_TRUE(stepsEnded(w));
        // The constraint is toggled back, so that the next case starts with nothing in QT
        // disabled.
        EXPECT_TRUE(qtNames("all_constraints", "constraint_name", "status = 'DISABLED'").isEmpty());

        showPage(w, "tabTrigg");
        // Each table has one trigger, N, so the page's first record must be it.
        ASSERT_EQ(w->quTrigg->fieldByName("TRIGGER_NAME").asString(), n.name);
        // The trigger actions act on the trigger data set's current record.
        w->triggerEnable(false);
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(qtNames("all_triggers", "trigger_name", "status = 'DISABLED'"), QStringList{n.name});
        w->triggerEnable(true);
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_TRUE(qtNames("all_triggers", "trigger_name", "status = 'DISABLED'").isEmpty());

        showPage(w, "tabIndexs");
        auto* indexGrid = child<QTableWidget>(w, "sgIndex");
        const int at = int(gridRows(indexGrid, 1).indexOf(QStringList{n.name}));
        ASSERT_GE(at, 0);
        indexGrid->setCurrentCell(at, 0);
        w->indexDrop();
        ASSERT_TRUE(stepsEnded(w));
        // Dropped names add up across the cases. The expected list is the first list minus each
        // dropped name, kept in sorted order to match qtNames.
        dropped << n.name;
        QStringList left = indexes;
        for (const QString& d : dropped)
            left.removeOne(d);
        EXPECT_EQ(qtNames("all_indexes", "index_name", "index_name not like 'SYS%'"), left);
    }
}

// The data page reads the table of any name, and its filter keeps quoted names.
TEST_F(TableStru, TheDataPageReadsTablesOfAnyName)
{
    awkwardSchema();
    TfmTableStru* w = open();
    const QStringList all = testsupport::awkwardObjects();
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        execute(w, "QT", n.name);
        showPage(w, "tabData");
        ASSERT_TRUE(w->quData->isActive()) << w->quData->sql().toStdString();
        ASSERT_EQ(w->quData->recordCount(), 1);
        // "v" holds N's place counted from 1, so reading that number shows that N's own table was
        // read.
        EXPECT_EQ(w->quData->fieldByName("v").asString(), QString::number(all.indexOf(n.name) + 1));
        auto* filter = child<QLineEdit>(w, "edFilter");
        // The filter is upper-cased except inside double quotes, so "v" keeps its case. For
        // example, `where "v" > 0 and id = 1` becomes `WHERE "v" > 0 AND ID = 1`.
        filter->setText("where \"v\" > 0 and id = 1");
        w->btWhereClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(filter->text(), "WHERE \"v\" > 0 AND ID = 1");
        EXPECT_EQ(w->quData->recordCount(), 1);
    }
}

// The foreign-key scripts disable and drop exactly the keys on the table and bring them
// back as they were, whatever the names of owner, tables, key and columns.
TEST_F(TableStru, ForeignKeyScriptsOfAnyNameComeBackWhole)
{
    awkwardSchema();
    TfmTableStru* w = open();
    // fkOf joins the key, the key it references and its column, and returns status, child table,
    // parent table and column, or an empty list when the key is gone. Single quotes in the name
    // are doubled for the SQL literal.
    auto fkOf = [this](const QString& n) {
        const QList<QStringList> rows = rowsOf(
            QString("select c.status, c.table_name, k.table_name, cc.column_name from all_constraints c, "
                    "all_constraints k, all_cons_columns cc where c.owner = 'QT' and c.constraint_name = '%1' "
                    "and k.owner = c.r_owner and k.constraint_name = c.r_constraint_name "
                    "and cc.owner = c.owner and cc.constraint_name = c.constraint_name")
                .arg(QString(n + " FK").replace("'", "''")));
        return rows.isEmpty() ? QStringList() : rows[0];
    };
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        const QStringList whole{"ENABLED", n.name + " C", n.name, "Ref Id"};
        ASSERT_EQ(fkOf(n.name), whole);
        execute(w, "QT", n.name);
        showPage(w, "tabEnDis");
        // The first round disables and enables the keys; the second drops and recreates them, with
        // cbDrop checked.
        for (const bool drop : {false, true}) {
            child<QCheckBox>(w, "cbDrop")->setChecked(drop);
            // There are three answers: one for the message after preparing, one for the disable or
            // drop result, and one for the enable or create result, which are checked as texts 1
            // and 2.
            ScriptedMessages answers{platform::mr::OK, platform::mr::OK, platform::mr::OK};
            w->btPrepareClick();
            ASSERT_TRUE(stepsEnded(w));
            w->btDisableClick();
            ASSERT_TRUE(stepsEnded(w));
            EXPECT_TRUE(answers.texts().value(1).endsWith("References  SUCCESFULL")) << answers.texts().value(1).toStdString();
            // After the first step the key is disabled but otherwise whole; in the drop round it
            // is gone entirely.
            EXPECT_EQ(fkOf(n.name), (drop ? QStringList() : QStringList{"DISABLED", n.name + " C", n.name, "Ref Id"}));
            w->btEnableClick();
            ASSERT_TRUE(stepsEnded(w));
            EXPECT_TRUE(answers.texts().value(2).endsWith("References  SUCCESFULL")) << answers.texts().value(2).toStdString();
            EXPECT_EQ(fkOf(n.name), whole);
        }
    }
    // After every case and round, nothing in QT is left disabled.
    EXPECT_TRUE(qtNames("all_constraints", "constraint_name", "status = 'DISABLED'").isEmpty());
}

TEST_F(TableStru, TriggerActions)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    showPage(w, "tabTrigg");
    w->triggerEnable(false);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(value("select status from all_triggers where trigger_name='AUDIT_PARTNERJI'"), "DISABLED");
    // The trigger data set is refreshed too, so the page's record shows the new status.
    EXPECT_EQ(w->quTrigg->fieldByName("STATUS").asString(), "DISABLED");
    w->triggerEnable(true);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(value("select status from all_triggers where trigger_name='AUDIT_PARTNERJI'"), "ENABLED");
}


// A page loads on the worker: while its read is held on the server the window answers
// (the user types, leaves the table field, which takes the current table anew, and
// changes pages), and what was asked for meanwhile waits its turn.
TEST_F(TableStru, TheWindowAnswersWhileAHeldPageReadWaits)
{
    TfmTableStru* w = openShown();
    execute(w, "VLMR", "PARTNERJI");
    auto* scripts = child<QPlainTextEdit>(w, "meBrisi");
    // This text lets the test see that the script memo is emptied when the table field is left.
    scripts->setPlainText("alter table X disable constraint Y");
    // The server holds back any index read until the test ends. The page's read therefore stays
    // unanswered while the window is driven.
    blockStatements("from all_indexes");
    ScriptedMessages none;  // any message fails the test
    auto* pages = child<QTabWidget>(w, "pcTable");
    pages->setCurrentWidget(child<QWidget>(w, "tabIndexs"));
    // This waits up to 10 s for the held read to reach the server, so the window is known to be
    // mid-read below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("from all_indexes"); }, 10000));

    auto* table = child<QLineEdit>(w, "edTabela");
    table->setFocus();
    // keyClicks appends to the field's existing text "PARTNERJI".
    QTest::keyClicks(table, "nar");
    EXPECT_EQ(table->text(), "PARTNERJINAR") << "typed while the read waits";
    // Moving the focus away from edTabela takes the current table anew. The memo is cleared, yet
    // the current table stays PARTNERJI, not the typed text.
    child<QTableView>(w, "dbgTables")->setFocus();
    EXPECT_EQ(scripts->toPlainText(), "") << "leaving the table field takes the current table anew";
    EXPECT_EQ(w->currTableName, "PARTNERJI");
    pages->setCurrentWidget(child<QWidget>(w, "tabConstr"));
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabConstr");
    // The wait gives the worker time. The constraints read must still not reach the server, and
    // the index grid stays empty, because the index read has not returned.
    QTest::qWait(50);
    EXPECT_FALSE(received("ALL_CONSTRAINTS con")) << "the constraints wait for the indexes";
    EXPECT_EQ(child<QTableWidget>(w, "sgIndex")->rowCount(), 0);
    w->close();
}

// Closing the window while a read is held ends it quietly: no message, the window goes,
// what was still to come never reaches the server, and the shared session serves on.
TEST_F(TableStru, ClosingMidReadEndsQuietly)
{
    // QPointer turns null once the window is deleted, so the test can check the window went
    // without touching freed memory.
    QPointer<TfmTableStru> w = open();
    execute(w, "VLMR", "PARTNERJI");
    blockStatements("FROM VLMR\\.PARTNERJI");
    ScriptedMessages none;  // any message fails the test
    auto* pages = child<QTabWidget>(w, "pcTable");
    // The data read is held; the index page asked for next queues behind it.
    pages->setCurrentWidget(child<QWidget>(w, "tabData"));
    pages->setCurrentWidget(child<QWidget>(w, "tabIndexs"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("FROM VLMR\\.PARTNERJI"); }, 10000));
    // Reading the log here empties it, as clearLog does.
    statements();
    w->close();
    // Delivers the pending deferred deletions now, so that a window deleted on close is gone
    // before the null check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    QTest::qWait(50);
    EXPECT_FALSE(received("from all_indexes")) << "the page asked for after the held read";
    // A new read through the shared session osOracle must still work after the held read was
    // abandoned.
    OracleDataSet check(main->osOracle);
    check.setSql("select count(*) from vlmr.artikli");
    check.open();
    EXPECT_GT(check.field(0).asInteger(), 0);
}


// --- Data page ----------------------------------------------------------------------------

class DataPage : public TableStru {
protected:
    // The browser on VLMR.PARTNERJI with PARTNER_ID and NAZIV marked, the data page shown.
    TfmTableStru* browse()
    {
        TfmTableStru* w = open();
        execute(w, "VLMR", "PARTNERJI");
        auto* columns = child<QTableWidget>(w, "sgColumns");
        // Marks are toggled by the name in column 1, so the test does not depend on the row order.
        for (int r = 0; r < columns->rowCount(); ++r)
            if (columns->item(r, 1)->text() == "PARTNER_ID" || columns->item(r, 1)->text() == "NAZIV")
                w->toggleColumnMark(r);
        showPage(w, "tabData");
        return w;
    }
    static void filter(TfmTableStru* w, const QString& text)
    {
        child<QLineEdit>(w, "edFilter")->setText(text);
        w->btWhereClick();
        ASSERT_TRUE(stepsEnded(w));
    }
};

TEST_F(DataPage, MarkedColumnsFilterAndAnEditThatCommits)
{
    TfmTableStru* w = browse();
    // Marked columns are read with the alias XX and with ROWID, so the data set has three fields,
    // as checked below.
    EXPECT_EQ(w->quData->sqlLine(0), "SELECT XX.PARTNER_ID ,XX.NAZIV ,ROWID FROM VLMR.PARTNERJI XX");
    filter(w, "where partner_id < 3 and naziv <> 'abc'");
    // Upper-casing skips single-quoted text too: 'abc' keeps its case.
    EXPECT_EQ(child<QLineEdit>(w, "edFilter")->text(), "WHERE PARTNER_ID < 3 AND NAZIV <> 'abc'");
    ASSERT_EQ(w->quData->recordCount(), 2);
    EXPECT_EQ(w->quData->fieldCount(), 3);

    w->quData->first();
    w->quData->fieldByName("NAZIV").setAsString("Novo ime");
    // The post commits at once: the main session has no open transaction afterwards, and another
    // session reads the new value.
    w->quData->post();
    EXPECT_FALSE(main->osOracle->inTransaction());
    auto other = session("VLMR");
    OracleDataSet check(other.get());
    check.setSql("select naziv from partnerji where partner_id = 1");
    check.open();
    EXPECT_EQ(check.field(0).asString(), "Novo ime");

    // Coming back to the page without a change runs nothing.
    showPage(w, "tabIndexs");
    clearLog();
    showPage(w, "tabData");
    // Returning to the page with neither marks nor filter changed runs no data query.
    EXPECT_EQ(ranSince("PARTNERJI XX"), 0);
}

TEST_F(DataPage, AnEditOfARowChangedMeanwhileAsksBeforeOverwriting)
{
    TfmTableStru* w = browse();
    filter(w, "WHERE PARTNER_ID = 1");
    auto other = session("VLMR");
    // Another session changes the row and commits it, so the browser's copy of the row is now
    // older than the database's.
    sql("update partnerji set naziv = 'Drugi' where partner_id = 1", other.get());
    other->commit();

    w->quData->first();
    w->quData->fieldByName("NAZIV").setAsString("Moj");
    {
        // Answering No leaves the database as it is, puts the data set back to browsing, and
        // rereads the row, so it shows 'Drugi'.
        ScriptedMessages answers{platform::mr::No};
        w->quData->post();
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].startsWith("The row was changed by another session"));
    }
    // Not written; the row shows what the other session wrote.
    EXPECT_EQ(w->quData->state(), OracleDataSet::State::Browse);
    EXPECT_EQ(w->quData->fieldByName("NAZIV").asString(), "Drugi");
    EXPECT_EQ(value("select naziv from vlmr.partnerji where partner_id = 1"), "Drugi");

    // Now the row is as read: the edit goes through without a question.
    w->quData->fieldByName("NAZIV").setAsString("Moj");
    w->quData->post();
    EXPECT_EQ(value("select naziv from vlmr.partnerji where partner_id = 1"), "Moj");

    // Overwriting on purpose.
    sql("update partnerji set naziv = 'Tretji' where partner_id = 1", other.get());
    other->commit();
    w->quData->fieldByName("NAZIV").setAsString("Spet moj");
    {
        // Answering Yes writes over the other session's committed value.
        ScriptedMessages answers{platform::mr::Yes};
        w->quData->post();
    }
    EXPECT_EQ(value("select naziv from vlmr.partnerji where partner_id = 1"), "Spet moj");
}

TEST_F(DataPage, APostThatWouldCommitOtherWindowsWorkAsksFirst)
{
    TfmTableStru* w = browse();
    filter(w, "WHERE PARTNER_ID = 2");
    // This update runs on the shared main session and leaves a transaction open there, standing
    // for another window's work.
    sql("update vlmr.artikli set cena = cena + 1 where artikel_id = 1");
    ASSERT_TRUE(main->osOracle->inTransaction());
    w->quData->first();
    w->quData->fieldByName("NAZIV").setAsString("X");
    {
        // Answering No keeps the edit pending and leaves the other work uncommitted.
        ScriptedMessages answers{platform::mr::No};
        w->quData->post();
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].startsWith("Other windows hold an open transaction"));
    }
    EXPECT_EQ(w->quData->state(), OracleDataSet::State::Edit);
    EXPECT_TRUE(main->osOracle->inTransaction());
    {
        // Answering Yes posts and commits, which also commits the earlier update, so no
        // transaction remains.
        ScriptedMessages answers{platform::mr::Yes};
        w->quData->post();
    }
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(DataPage, AFailingFilterShowsTheStatementAndWhere)
{
    TfmTableStru* w = browse();
    ScriptedMessages answers{platform::mr::OK};
    // NO_SUCH is no column of the table, so the query fails and its message is shown once.
    filter(w, "WHERE NO_SUCH = 1");
    ASSERT_EQ(answers.texts().size(), 1u);
    const QString text = answers.texts()[0];
    // The message starts with "SQL :", CR LF and the statement; the filter follows on its own
    // line.
    EXPECT_TRUE(text.startsWith("SQL :\r\nSELECT XX.PARTNER_ID ,XX.NAZIV ,ROWID FROM VLMR.PARTNERJI XX\nWHERE NO_SUCH = 1"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("ORA-00904")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nLine : 2  Pos:7")) << text.toStdString();
    // No LOB in the table: the marks stay.
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgColumns"), 1).count(QStringList{"+"}), 2);
}

TEST_F(DataPage, TitleClicksExtendTheFilterOrShowTheValue)
{
    TfmTableStru* w = browse();
    filter(w, "WHERE  PARTNER_ID=1");
    auto* edit = child<QLineEdit>(w, "edFilter");
    // Title 1 is NAZIV, the second field after PARTNER_ID. With a filter set, a click appends "
    // AND NAZIV=" to it.
    w->dbgDataTitleClick(1);
    EXPECT_EQ(edit->text(), "WHERE  PARTNER_ID=1  AND NAZIV=");
    // With the filter empty, the same click shows the current record's value in the memo instead,
    // and a second click hides the memo.
    filter(w, "");
    auto* memo = child<QPlainTextEdit>(w, "dbCelMemo");
    w->quData->first();
    w->dbgDataTitleClick(1);
    EXPECT_TRUE(memo->isVisibleTo(w));
    EXPECT_EQ(memo->toPlainText(), "Partner 001");
    w->dbgDataTitleClick(1);
    EXPECT_FALSE(memo->isVisibleTo(w));
}

TEST_F(DataPage, LobColumnsOverALinkAreLeftOutOnce)
{
    // The session logs on to the database behind HISTLINK, so KORNAB's new table is reached
    // through the link.
    auto remote = session("KORNAB", "sim:memory:HISTORY");
    sql("create table dokumenti (id number primary key, naziv varchar2(20), vsebina clob)", remote.get());
    sql("insert into dokumenti values (1, 'Prvi', 'dolgo besedilo')", remote.get());
    remote->commit();
    TfmTableStru* w = open();
    child<QComboBox>(w, "cbDBLink")->setCurrentText("HISTLINK");
    execute(w, "KORNAB", "DOKUMENTI");
    // The first load reads every column; the LOB column fails over the link with ORA-22992, which
    // shows one message.
    ScriptedMessages answers{platform::mr::OK};
    showPage(w, "tabData");
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_TRUE(answers.texts()[0].contains("ORA-22992"));
    // The page then reads only the columns that are not LOBs, and marks them.
    EXPECT_EQ(w->quData->sqlLine(0), "SELECT ID,NAZIV FROM KORNAB.DOKUMENTI@HISTLINK");
    EXPECT_EQ(w->quData->recordCount(), 1);
    EXPECT_EQ(gridRows(child<QTableWidget>(w, "sgColumns"), 3),
              (QList<QStringList>{{"+", "ID", "NUMBER"}, {"+", "NAZIV", "VARCHAR2"}, {" ", "VSEBINA", "CLOB"}}));

    // A LOB column the user marked loses its mark, so that the second query can succeed.
    auto* columns = child<QTableWidget>(w, "sgColumns");
    // Unmarking ID and marking VSEBINA, row 2, asks for a query with a LOB column.
    w->toggleColumnMark(0);
    w->toggleColumnMark(2);
    // Leaving the page and coming back reloads it, because the marks changed.
    showPage(w, "tabIndexs");
    // One more answer is added for the failure message this reload brings.
    answers.add(platform::mr::OK);
    showPage(w, "tabData");
    EXPECT_EQ(answers.texts().size(), 2u);
    // The second message holds the failed statement. The page then falls back to ID,NAZIV and
    // clears VSEBINA's mark.
    EXPECT_TRUE(answers.texts().value(1).contains("SELECT NAZIV,VSEBINA FROM KORNAB.DOKUMENTI@HISTLINK"));
    EXPECT_EQ(w->quData->sqlLine(0), "SELECT ID,NAZIV FROM KORNAB.DOKUMENTI@HISTLINK");
    EXPECT_EQ(columns->item(2, 0)->text(), " ");
    EXPECT_EQ(w->quData->recordCount(), 1);

    // Another failure leaves the marks as they are.
    answers.add(platform::mr::OK);
    child<QLineEdit>(w, "edFilter")->setText("WHERE NO_SUCH = 1");
    w->btWhereClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts().size(), 3u);
    EXPECT_EQ(w->quData->sqlLine(0), "SELECT ID,NAZIV FROM KORNAB.DOKUMENTI@HISTLINK");
}

// --- Favourites ---------------------------------------------------------------------------

using Favourites = TableStru;

TEST_F(Favourites, AddChooseStoreSaveAndReadBack)
{
    TfmTableStru* w = open();
    auto* tree = child<QTreeWidget>(w, "tvSelected");
    execute(w, "KORNAB", "KONTI");
    w->spInsertClick();
    execute(w, "VLMR", "PARTNERJI");
    w->spInsertClick();
    // Each favourite is a top item "TABLE.OWNER" with two children, which are still empty here.
    EXPECT_EQ(treeLines(tree), (QStringList{"KONTI.KORNAB", "  ", "  ", "PARTNERJI.VLMR", "  ", "  "}));

    // Chosen, the favourite becomes the current table; marks and filter go into it.
    tree->setCurrentItem(tree->topLevelItem(1));
    w->chooseFavourite();
    ASSERT_TRUE(stepsEnded(w));
    auto* columns = child<QTableWidget>(w, "sgColumns");
    // Rows 0 and 1 are PARTNER_ID and NAZIV. storeFavouriteColumns then writes the marks,
    // comma-joined, into the chosen favourite.
    for (int r : {0, 1})
        w->toggleColumnMark(r);
    w->storeFavouriteColumns();
    showPage(w, "tabData");
    // The filter goes into the favourite through the filter button, upper-cased as elsewhere.
    child<QLineEdit>(w, "edFilter")->setText("where naziv like 'P%'");
    w->btWhereClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->favourites()[1].columns, "PARTNER_ID,NAZIV");
    EXPECT_EQ(w->favourites()[1].filter, "WHERE NAZIV LIKE 'P%'");
    // A browser opened after the save reads the favourites back.
    w->saveFavourites();

    // Another browser reads them; choosing one of another owner switches the owner.
    TfmTableStru* again = open();
    auto* tree2 = child<QTreeWidget>(again, "tvSelected");
    ASSERT_EQ(again->favourites().size(), 2u);
    tree2->setCurrentItem(tree2->topLevelItem(0));
    again->chooseFavourite();
    ASSERT_TRUE(stepsEnded(again));
    EXPECT_EQ(again->currOwner, "KORNAB");
    EXPECT_EQ(again->currTableName, "KONTI");
    tree2->setCurrentItem(tree2->topLevelItem(1));
    again->chooseFavourite();
    ASSERT_TRUE(stepsEnded(again));
    EXPECT_EQ(again->currOwner, "VLMR");
    EXPECT_EQ(child<QLineEdit>(again, "edFilter")->text(), "WHERE NAZIV LIKE 'P%'");
    // Choosing a favourite restores its filter and marks its columns. For example, PARTNER_ID and
    // NAZIV are marked, and NASLOV, the third column, is not.
    EXPECT_EQ(gridRows(child<QTableWidget>(again, "sgColumns"), 2).mid(0, 3),
              (QList<QStringList>{{"+", "PARTNER_ID"}, {"+", "NAZIV"}, {" ", "NASLOV"}}));
    (void)columns;
}

TEST_F(Favourites, MarksMatchWholeNamesAndOtherTablesLeaveTheFavourite)
{
    // The favourites are written straight into MONITOR.INI's SELECTED section: a count of 1, the
    // table as "TABLE.OWNER", and its columns, comma-joined.
    platform::IniFile("MONITOR.INI").writeString("SELECTED", "S_STEVILO", "1");
    platform::IniFile("MONITOR.INI").writeString("SELECTED", "S_TAB1", "PARTNERJI.VLMR");
    platform::IniFile("MONITOR.INI").writeString("SELECTED", "S_COL1", "NAZIV_X,KRAJ");
    TfmTableStru* w = open();
    auto* tree = child<QTreeWidget>(w, "tvSelected");
    tree->setCurrentItem(tree->topLevelItem(0));
    w->chooseFavourite();
    ASSERT_TRUE(stepsEnded(w));
    QStringList marked;
    for (const QStringList& row : gridRows(child<QTableWidget>(w, "sgColumns"), 2))
        if (row[0] == "+")
            marked << row[1];
    // Marks match whole names: NAZIV_X marks no column named NAZIV, while KRAJ is marked.
    EXPECT_EQ(marked, QStringList{"KRAJ"});

    // With another table current, leaving the grid changes neither the favourite nor the owner.
    execute(w, "KORNAB", "KONTI");
    // With KONTI current, storing the marks must leave favourite 0, which names PARTNERJI,
    // unchanged.
    w->toggleColumnMark(0);
    w->storeFavouriteColumns();
    EXPECT_EQ(w->favourites()[0].columns, "NAZIV_X,KRAJ");
    EXPECT_EQ(w->currOwner, "KORNAB");
}

TEST_F(Favourites, DeletingAChildDeletesItsFavouriteAndTheToggleIsRemembered)
{
    TfmTableStru* w = open();
    // The arguments go as name, filter, columns; B.O's lines below show the columns child "X"
    // first and the filter child "WHERE X=1" second.
    w->addFavourite("A.O", "", "");
    w->addFavourite("B.O", "WHERE X=1", "X");
    auto* tree = child<QTreeWidget>(w, "tvSelected");
    // Child 1 of A.O is its filter line. Deleting with a child selected deletes the whole
    // favourite.
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    w->spDeleteClick();
    EXPECT_EQ(treeLines(tree), (QStringList{"B.O", "  X", "  WHERE X=1"}));
    w->saveFavourites();
    TfmTableStru* again = open();
    ASSERT_EQ(again->favourites().size(), 1u);
    EXPECT_EQ(again->favourites()[0].filter, "WHERE X=1");

    // The button hides the panel and sets the main context's flag to "N". A new favourite shows
    // the panel again but keeps the flag at "N".
    w->SpeedButton1Click();
    EXPECT_EQ(main->CurrStructureSelected, "N");
    EXPECT_FALSE(child<QWidget>(w, "paSelected")->isVisibleTo(w));
    w->addFavourite("C.O", "", "");
    EXPECT_TRUE(child<QWidget>(w, "paSelected")->isVisibleTo(w));
    EXPECT_EQ(main->CurrStructureSelected, "N");
}

// --- Foreign-key scripts -------------------------------------------------------------------

class FkScriptsPage : public TableStru {
protected:
    // VLMR.PARTNERJI is referenced by VLMR.NAROCILA and by KORNAB.POGODBE.
    void SetUp() override
    {
        TableStru::SetUp();
        auto vlmr = session("VLMR");
        // The grant lets KORNAB's table reference VLMR.PARTNERJI, giving the page keys from two
        // schemas. The new key has a delete rule other than NO ACTION, so the scripts' handling of
        // it can be checked.
        sql("grant references on partnerji to kornab", vlmr.get());
        sql("create table pogodbe (id number primary key, partner_id number, constraint pogodbe_partnerji_fk "
            "foreign key (partner_id) references vlmr.partnerji on delete set null)",
            session("KORNAB").get());
    }
    QString fkState(const char* name)
    {
        // Reads status and delete rule joined by a space, for example "ENABLED SET NULL", or ""
        // when the constraint no longer exists.
        return value(QStringLiteral("select status || ' ' || delete_rule from all_constraints where constraint_name='%1'")
                         .arg(QLatin1String(name)));
    }
    QStringList memoLines(TfmTableStru* w, const char* name)
    {
        // The memo's text is split on '\n' only, one list item per line.
        return child<QPlainTextEdit>(w, name)->toPlainText().split('\n');
    }
};

TEST_F(FkScriptsPage, DisableAndEnableTheKeysOfTwoSchemas)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    showPage(w, "tabEnDis");
    const QString file = main->currCommentsFile + "VLMR.PARTNERJI.SQL";
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btPrepareClick();
        ASSERT_TRUE(stepsEnded(w));
        // Preparing saves the restore script in the comments folder and tells where.
        EXPECT_EQ(answers.texts(), QStringList{"Script is saved into " + file + "!"});
    }
    // The disable script holds one statement per key, each followed by a "/" line; KORNAB's key
    // comes before VLMR's.
    EXPECT_EQ(memoLines(w, "meBrisi"), (QStringList{
                                           "alter table KORNAB.POGODBE disable constraint \"POGODBE_PARTNERJI_FK\" ",
                                           "/",
                                           "alter table VLMR.NAROCILA disable constraint \"NAROCILA_PARTNERJI_FK\" ",
                                           "/",
                                       }));
    // The saved file holds exactly the restore script shown in meNazaj.
    EXPECT_EQ(platform::readTextLines(file), memoLines(w, "meNazaj"));
    EXPECT_TRUE(child<QPushButton>(w, "btDisable")->isEnabled());
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btDisableClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"Disable  References  SUCCESFULL"});
    }
    EXPECT_EQ(fkState("POGODBE_PARTNERJI_FK"), "DISABLED SET NULL");
    EXPECT_EQ(fkState("NAROCILA_PARTNERJI_FK"), "DISABLED NO ACTION");
    // After the disable run, Prepare stays off until the keys are enabled again, so the saved
    // restore script is not replaced meanwhile.
    EXPECT_FALSE(child<QPushButton>(w, "btPrepare")->isEnabled());
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"Enable References  SUCCESFULL"});
    }
    // Enabling brings back each key with its delete rule unchanged.
    EXPECT_EQ(fkState("POGODBE_PARTNERJI_FK"), "ENABLED SET NULL");
    EXPECT_EQ(fkState("NAROCILA_PARTNERJI_FK"), "ENABLED NO ACTION");
    EXPECT_TRUE(child<QPushButton>(w, "btPrepare")->isEnabled());
}

TEST_F(FkScriptsPage, DropAndRecreateKeepsTheDeleteRule)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    showPage(w, "tabEnDis");
    child<QCheckBox>(w, "cbDrop")->setChecked(true);
    // Checking cbDrop turns the disable run into a drop run, and the button's text says so.
    EXPECT_EQ(child<QPushButton>(w, "btDisable")->text(), "Drop References");
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        w->btPrepareClick();
        ASSERT_TRUE(stepsEnded(w));
        w->btDisableClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts()[1], "Drop References  SUCCESFULL");
    }
    EXPECT_EQ(fkState("POGODBE_PARTNERJI_FK"), "");
    // The restore script recreates the key whole, with its column, its referenced table and its
    // delete rule.
    EXPECT_EQ(memoLines(w, "meNazaj")[0], "alter table KORNAB.POGODBE add constraint \"POGODBE_PARTNERJI_FK\" "
                                          "foreign key(PARTNER_ID) references VLMR.PARTNERJI on delete set null ");
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"Create References  SUCCESFULL"});
    }
    EXPECT_EQ(fkState("POGODBE_PARTNERJI_FK"), "ENABLED SET NULL");
    EXPECT_EQ(fkState("NAROCILA_PARTNERJI_FK"), "ENABLED NO ACTION");

    // Prepared again while the keys were dropped, the empty script would replace the saved
    // one: that takes a question.
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btPrepareClick();  // the keys exist again: the same script, no question
        ASSERT_TRUE(stepsEnded(w));
    }
    // Dropping the key outside the window makes the next prepare yield a script that differs from
    // the saved one.
    sql("alter table kornab.pogodbe drop constraint pogodbe_partnerji_fk");
    {
        ScriptedMessages answers{platform::mr::No};
        // Answering No keeps the saved file.
        w->btPrepareClick();
        ASSERT_TRUE(stepsEnded(w));
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].contains("holds another script"));
    }
    // The kept file still has its two statements, each followed by "/": four lines.
    EXPECT_EQ(platform::readTextLines(main->currCommentsFile + "VLMR.PARTNERJI.SQL")->size(), 4);
}

TEST_F(FkScriptsPage, AFailedStatementMakesTheRunUnsuccessful)
{
    TfmTableStru* w = open();
    execute(w, "VLMR", "PARTNERJI");
    {
        ScriptedMessages answers{platform::mr::OK};
        w->btPrepareClick();
        ASSERT_TRUE(stepsEnded(w));
    }
    auto* memo = child<QPlainTextEdit>(w, "meBrisi");
    QStringList lines = memoLines(w, "meBrisi");
    // Inserting "" and then the statement at index 2 puts the statement right after the first "/",
    // followed by the blank line.
    lines.insert(2, "");
    lines.insert(2, "alter table VLMR.NO_SUCH disable constraint \"X\" ");
    memo->setPlainText(lines.join('\n'));
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    w->btDisableClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.texts().size(), 2u);
    // A failed statement's message holds the statement, CR LF and the server error, here
    // ORA-00942.
    EXPECT_TRUE(answers.texts()[0].startsWith("alter table VLMR.NO_SUCH disable constraint \"X\" \r\nORA-00942"))
        << answers.texts()[0].toStdString();
    EXPECT_EQ(answers.texts()[1], "Disable  References  UNSUCCESFULL");
    // The run goes on after the failure, so the following NAROCILA key is still disabled, although
    // the run as a whole is reported unsuccessful.
    EXPECT_EQ(fkState("NAROCILA_PARTNERJI_FK"), "DISABLED NO ACTION");
}

// The script runs on the worker a statement a step: the window answers meanwhile, its
// button stays off, and closing the window breaks the run.
TEST_F(FkScriptsPage, TheWindowAnswersWhileAScriptRunsAndClosingBreaksIt)
{
    TfmTableStru* w = openShown();
    execute(w, "VLMR", "PARTNERJI");
    showPage(w, "tabEnDis");
    {
        ScriptedMessages answers{platform::mr::OK};
        // Real mouse clicks are used here, so the buttons' enabled state matters for them to act,
        // as the window is shown.
        QTest::mouseClick(child<QPushButton>(w, "btPrepare"), Qt::LeftButton);
        ASSERT_TRUE(stepsEnded(w));
    }
    // The backslash-escaped quote matches the script's literal quote, so the run is held at
    // NAROCILA's statement, the second one.
    blockStatements("disable constraint \\\"NAROCILA");
    // No answers are given; shown() lets the test check after the close that no message appeared.
    ScriptedMessages answers;
    QTest::mouseClick(child<QPushButton>(w, "btDisable"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("disable constraint \\\"NAROCILA"); }, 10000));
    EXPECT_FALSE(child<QPushButton>(w, "btDisable")->isEnabled()) << "one run at a time";
    // POGODBE's statement comes first in the script, so it has run before the held one.
    EXPECT_EQ(fkState("POGODBE_PARTNERJI_FK"), "DISABLED SET NULL") << "the statement before is done";
    child<QTabWidget>(w, "pcTable")->setCurrentWidget(child<QWidget>(w, "TabColumns"));
    EXPECT_EQ(child<QTabWidget>(w, "pcTable")->currentWidget()->objectName(), "TabColumns")
        << "the window answers while the script runs";
    // Closing the window breaks the run, so the held statement never takes effect and NAROCILA's
    // key stays enabled.
    w->close();
    QTest::qWait(50);
    EXPECT_TRUE(answers.shown().empty()) << "a closed window hears nothing of its run";
    EXPECT_EQ(fkState("NAROCILA_PARTNERJI_FK"), "ENABLED NO ACTION");
}

}  // namespace

namespace {

TEST_F(DataPage, APageChangeThatMovesTheFocusLeavesTheFilterEmpty)
{
    TfmTableStru* w = openShown();
    execute(w, "VLMR", "PARTNERJI");
    showPage(w, "TabColumns");
    // The structure grid has the focus when the page changes, so moving to the data page takes the
    // focus away from it.
    child<QTableWidget>(w, "sgColumns")->setFocus();
    ASSERT_TRUE(child<QTableWidget>(w, "sgColumns")->hasFocus());
    showPage(w, "tabData");
    // The filter field stays empty, and the data page still loads its rows.
    EXPECT_EQ(child<QLineEdit>(w, "edFilter")->text(), "");
    EXPECT_TRUE(w->quData->isActive());
}

}  // namespace
