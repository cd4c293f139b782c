// The table-repair window against the simulated server's damaged tables: the check, the
// search for the first unreadable row, the COPY method and the DBMS_REPAIR method.
#include "schematools/repair.h"

#include "oracle/oraclesession.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/server.h"
#include "schematools/repairlogic.h"
#include "support/scriptedmessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// --- The search, without a server ---------------------------------------------------------

struct SearchCase {
    int rows;
    int firstBad;  // 0: every row reads
};

// For each case the probe reports row n readable when firstBad is 0 or n lies below firstBad, so
// the search must return firstBad exactly (or nothing) using no more probes than a halving search
// needs over rows+1 outcomes.
TEST(RepairSearch, FindsTheFirstUnreadableRowAlwaysAndQuickly)
{
    // The cases cover an empty table, one- and two-row tables with each row bad or none, a bad
    // first and last row, and tables of 100 and 101 rows.
    const SearchCase cases[] = {{100, 71}, {100, 1}, {100, 50}, {100, 100}, {100, 0}, {100, 4}, {101, 0},
                                {7, 3},    {16, 9},  {10, 6},   {0, 0},     {1, 0},   {1, 1},   {2, 0},
                                {2, 1},    {2, 2},   {3, 2}};
    for (const SearchCase& c : cases) {
        int probes = 0;
        // Both bounds fail together for a table of 0 rows, so any probe of an empty table is
        // itself a failure.
        const std::optional<int> found = repair::firstUnreadableRow(c.rows, [&](int n) {
            ++probes;
            EXPECT_GE(n, 1);
            EXPECT_LE(n, c.rows);
            return c.firstBad == 0 || n < c.firstBad;
        });
        const std::string name = std::to_string(c.rows) + "/" + std::to_string(c.firstBad);
        if (c.firstBad == 0)
            EXPECT_FALSE(found) << name;
        else
            EXPECT_EQ(found.value_or(-1), c.firstBad) << name;
        // The bound for 100 rows is ceil(log2 101) = ceil(6.66) = 7 probes; for 0 rows it is
        // ceil(log2 1) = 0, so an empty table may not be probed at all.
        EXPECT_LE(probes, int(std::ceil(std::log2(c.rows + 1)))) << name;
    }
    // Every first bad row of a table of 100, and none.
    for (int bad = 0; bad <= 100; ++bad) {
        // value_or(0) lets the no-bad-row case, bad = 0, compare against an empty result.
        const auto found = repair::firstUnreadableRow(100, [bad](int n) { return bad == 0 || n < bad; });
        EXPECT_EQ(found.value_or(0), bad);
    }
}

TEST(RepairSearch, FieldsAndBlock)
{
    // Surrounding spaces are trimmed; the rejected texts cover empty, zero, negative, trailing
    // SQL, exponent form, letters and an eleven-digit number.
    EXPECT_EQ(repair::rowNumber(" 71 ").value_or(0), 71);
    for (const char* bad : {"", "0", "-5", "5 or 1=1", "5;", "1e3", "abc", "99999999999"})
        EXPECT_FALSE(repair::rowNumber(bad)) << bad;
    // The column text comes as the edIndexFields box holds it, space-separated with a leading
    // space; list joins the names with commas, and condition joins one name=row.name term per
    // column with " and ".
    const repair::IndexColumns two = repair::indexColumns(" A B");
    EXPECT_EQ(two.list, "A,B");
    EXPECT_EQ(two.condition, "A=row.A and B=row.B");
    EXPECT_EQ(repair::indexColumns("ID").condition, "ID=row.ID");
    const QStringList block = repair::addRecordsBlock("O.T", "T", "T_PK", "O.N", repair::indexColumns(" A"));
    EXPECT_EQ(block[1], "   FOR row IN (select /*+INDEX(T,T_PK)*/ A from O.T ) LOOP ") << "the hint names the table alone";
    EXPECT_EQ(block[3], "        INSERT INTO O.N select * from O.T where A=row.A;");
    EXPECT_EQ(block[4], "        DELETE O.T WHERE A=row.A;");
    // Names as a statement writes them; a name that would end the hint's comment leaves
    // the hint out.
    EXPECT_EQ(repair::indexColumns(" Id B").condition, "\"Id\"=row.\"Id\" and B=row.B");
    EXPECT_EQ(repair::indexHint("lower t", "lower t_PK"), "/*+INDEX(\"lower t\",\"lower t_PK\")*/ ");
    EXPECT_EQ(repair::indexHint("T", "X*/ delete T; /*"), "");
}

// --- The window ------------------------------------------------------------------------------

class RepairTable : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // The shared window fixture must be set up before the schema is built on its server.
        WindowTest::SetUp();
        // Given in lower case; ChecksASoundTable expects it back as SYSTEM in the owner box.
        main->currOwner = "system";
        sql("create table SYSTEM.RT_T (a number constraint RT_T_PK primary key, b varchar2(20))");
        // Rows get a = 1..100, so the copy checks can use a count of 100 and a sum of 5050.
        sql("insert into SYSTEM.RT_T select level, 'row ' || level from dual connect by level <= 100");
        // Committed so no open work remains; open work makes the copy ask before committing, as
        // AsksBeforeCommittingOpenWork shows.
        sql("commit");
    }
    // Three rows by default: damage(71) leaves 97 rows to a full scan after DBMS_REPAIR skips the
    // block.
    void damage(int fromRow, int rows = 3) { sim::damageTable(*server, "SYSTEM", "RT_T", fromRow, rows); }
    // The fault goes onto the server's hooks under their mutex; the default code appears in
    // messages as ORA-01578.
    void fail(const QString& pattern, int code = 1578)
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression(pattern), 1, code, {}});
    }
    // Fills the owner and table boxes, runs the check and waits for all its steps, so callers
    // start from a checked table.
    TfmRepairTable* checked(const QString& table = "RT_T", const QString& owner = "SYSTEM")
    {
        auto* w = open<TfmRepairTable>();
        part<QLineEdit>(w, "edUser")->setText(owner);
        part<QLineEdit>(w, "edTabela")->setText(table);
        w->btOsveziClick();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    // value(0) twice gives an empty string rather than failing when the query returns no rows.
    QString count(const QString& table) { return rowsOf("select count(*) from SYSTEM." + table).value(0).value(0); }
};

TEST_F(RepairTable, ChecksASoundTable)
{
    auto* w = open<TfmRepairTable>();
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "SYSTEM");
    // The repair methods stay hidden until a check has found the table.
    EXPECT_FALSE(w->methodsShown());
    part<QLineEdit>(w, "edTabela")->setText("RT_T");
    w->btOsveziClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(w->methodsShown());
    EXPECT_EQ(w->p_trenTabela, "SYSTEM.RT_T");
    EXPECT_EQ(w->P_nizPK, "RT_T_PK");
    EXPECT_EQ(part<QLineEdit>(w, "edIndexFields")->text(), " A");
    EXPECT_EQ(part<QLabel>(w, "laZapisi")->text(), "100");
    EXPECT_TRUE(part<QLabel>(w, "laStatus")->text().isEmpty());
    // Creating the new table stays disabled until the search has found a bad row.
    EXPECT_FALSE(part<QPushButton>(w, "btCreateNew")->isEnabled());
}

TEST_F(RepairTable, ChecksADamagedTableThroughItsIndex)
{
    damage(71);
    auto* w = checked();
    EXPECT_EQ(part<QLabel>(w, "laStatus")->text(), "POKVARJENA TABELA");
    // The full-scan count fails on the damaged rows, but a count through the primary key index
    // still reaches all 100.
    EXPECT_EQ(w->p_zapisov, 100) << "counted through the index";
    EXPECT_FALSE(w->p_tabelaOK);
    EXPECT_TRUE(w->p_pkOK);

    // With the hinted count failing too, the status changes from a damaged table to a damaged
    // primary key.
    fail("INDEX\\(RT_T,RT_T_PK\\)");
    w->btOsveziClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(part<QLabel>(w, "laStatus")->text(), "POKVARJEN PRIMARY KEY: RT_T_PK");
}

TEST_F(RepairTable, AMissingTableShowsNoMethods)
{
    auto* w = checked("NO_SUCH_TABLE");
    EXPECT_EQ(part<QLabel>(w, "laStatus")->text(), "Table does not exists");
    EXPECT_TRUE(w->p_trenTabela.isEmpty());
    EXPECT_FALSE(w->methodsShown());
}

TEST_F(RepairTable, FindsTheFirstUnreadableRowOnTheServer)
{
    for (const int bad : {71, 1, 100}) {
        // Each pass first undoes the previous pass's damage, so exactly one row, the first, last
        // or a middle one, is unreadable.
        sim::repairTable(*server, server->catalog()->relation("SYSTEM", "RT_T")->obj.id);
        damage(bad, 1);
        auto* w = checked();
        w->btFindErrorClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(w->p_napaka, bad);
        EXPECT_EQ(part<QLabel>(w, "laNapaka")->text(), "Napaka se začne pri zapisu : " + QString::number(bad));
        EXPECT_EQ(part<QLineEdit>(w, "edRownum")->text(), QString::number(bad));
        EXPECT_TRUE(part<QPushButton>(w, "btCreateNew")->isEnabled());
        w->close();
    }
    // With the table whole the search finds nothing, reports 0 and keeps the create button
    // disabled.
    sim::repairTable(*server, server->catalog()->relation("SYSTEM", "RT_T")->obj.id);
    auto* w = checked();
    w->btFindErrorClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->p_napaka, 0);
    EXPECT_EQ(part<QLabel>(w, "laNapaka")->text(), "Every row can be read");
    EXPECT_FALSE(part<QPushButton>(w, "btCreateNew")->isEnabled());
}

TEST_F(RepairTable, CopyMethodRescuesTheRows)
{
    damage(71);
    auto* w = checked();
    w->btFindErrorClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(w->p_napaka, 71);
    part<QLineEdit>(w, "edNewTable")->setText("RT_N");
    // The call drains the statements recorded so far, so the next call returns only what the
    // create step sent.
    statements();
    {
        ScriptedMessages answers{1};
        w->btCreateNewClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"End of creating table"});
    }
    // rownum<71 takes the 70 rows before the first unreadable one.
    EXPECT_TRUE(statements().contains(" create table SYSTEM.RT_N as select * from SYSTEM.RT_T where rownum<71"));
    EXPECT_EQ(count("RT_N"), "70");
    // The create step also deletes the copied rows: 100 - 70 = 30 remain, counted through the
    // index because a full scan fails.
    EXPECT_EQ(rowsOf("select /*+INDEX(RT_T,RT_T_PK)*/ count(*) from SYSTEM.RT_T").value(0).value(0), "30");
    {
        ScriptedMessages answers{1};
        w->btAddRecClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"End of copying records"});
    }
    // The record copy brings the remaining 30 across through the index, so the new table ends with
    // all 100 rows, a = 1..100, sum 5050.
    EXPECT_EQ(rowsOf("select count(*), sum(a) from SYSTEM.RT_N"), (QList<QStringList>{{"100", "5050"}}));
    EXPECT_EQ(rowsOf("select /*+INDEX(RT_T,RT_T_PK)*/ count(*) from SYSTEM.RT_T").value(0).value(0), "0");
    EXPECT_FALSE(main->osOracle->inTransaction()) << "committed";
}

// Every step of the COPY method reaches the named table, its index and its columns,
// whatever the names hold; the tables whose names read the same unquoted keep their rows.
TEST_F(RepairTable, TheCopyMethodWorksOnTablesOfAnyName)
{
    // The owner's name needs quotes too.
    const QString owner = "R T";
    const QString schema = shell::sqlName(owner) + ".";
    sql("create user " + shell::sqlName(owner) + " identified by RT");
    // Table i gets 20 + i rows, so each table's count tells it apart from the others.
    const QStringList all = testsupport::awkwardObjects();
    for (int i = 0; i < all.size(); ++i) {
        const QString table = schema + shell::sqlName(all[i]);
        sql(QString("create table %1 (\"Id\" number constraint %2 primary key, b varchar2(20))")
                .arg(table, shell::sqlName(all[i] + "_PK")));
        sql(QString("insert into %1 select level, 'row ' || level from dual connect by level <= %2").arg(table).arg(20 + i));
    }
    sql("commit");
    // The damaged tables can only be counted through their own primary key index, whose name is
    // the table's name with _PK.
    auto rowsOfTable = [&](const QString& name) {
        return rowsOf("select /*+INDEX(" + shell::sqlName(name) + "," + shell::sqlName(name + "_PK") +
                      ")*/ count(*) from " + schema + shell::sqlName(name))
            .value(0)
            .value(0);
    };
    QStringList emptied;
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        const int rows = 20 + int(all.indexOf(n.name));
        // Damaging rows 8 and 9 makes 8 the first unreadable row, so the create step copies 7 rows
        // and the record copy brings the rest.
        sim::damageTable(*server, owner, n.name, 8, 2);
        auto* w = checked(n.name, owner);
        EXPECT_EQ(w->p_trenTabela, schema + shell::sqlName(n.name));
        EXPECT_EQ(w->P_nizPK, n.name + "_PK");
        EXPECT_EQ(part<QLineEdit>(w, "edIndexFields")->text(), " Id");
        EXPECT_EQ(part<QLabel>(w, "laStatus")->text(), "POKVARJENA TABELA");
        EXPECT_EQ(part<QLabel>(w, "laZapisi")->text(), QString::number(rows)) << "counted through its own index";
        w->btFindErrorClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(w->p_napaka, 8);
        part<QLineEdit>(w, "edNewTable")->setText(n.name + "_N");
        {
            ScriptedMessages answers{1, 1};
            w->btCreateNewClick();
            ASSERT_TRUE(stepsEnded(w));
            w->btAddRecClick();
            ASSERT_TRUE(stepsEnded(w));
            EXPECT_EQ(answers.texts(), (QStringList{"End of creating table", "End of copying records"}));
        }
        EXPECT_EQ(rowsOf("select count(*) from " + schema + shell::sqlName(n.name + "_N")).value(0).value(0),
                  QString::number(rows));
        EXPECT_EQ(rowsOfTable(n.name), "0");
        emptied << n.name;
        // Every table not yet handled must still hold its 20 + i rows, so a step that reached a
        // table whose name reads the same unquoted shows up here.
        for (int i = 0; i < all.size(); ++i)
            if (!emptied.contains(all[i])) {
                EXPECT_EQ(rowsOfTable(all[i]), QString::number(20 + i)) << all[i].toStdString();
            }
        w->close();
    }
}

// The check runs on the worker a statement a step: the window shows what it does and
// takes keys meanwhile, and closing it breaks the run.
TEST_F(RepairTable, TheWindowAnswersWhileItCountsAndClosingBreaksTheRun)
{
    auto* w = open<TfmRepairTable>();
    w->show();
    part<QLineEdit>(w, "edTabela")->setText("RT_T");
    // The server holds the count statement, leaving the check stopped partway while the window
    // stays in use.
    blockStatements("^select count\\(\\*\\) vseh from SYSTEM\\.RT_T");
    QTest::mouseClick(part<QPushButton>(w, "btOsvezi"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^select count\\(\\*\\) vseh from SYSTEM\\.RT_T"); }, 10000));
    EXPECT_TRUE(w->isRunning());
    EXPECT_EQ(part<QLabel>(w, "laStatus")->text(), "Counting");
    // The index columns found by the earlier steps are already on screen while the count is held.
    EXPECT_EQ(part<QLineEdit>(w, "edIndexFields")->text(), " A") << "what the steps before found is shown";
    QTest::keyClicks(part<QLineEdit>(w, "edNewTable"), "rt_n");
    // Typed in lower case, the new table name is shown in upper case.
    EXPECT_EQ(part<QLineEdit>(w, "edNewTable")->text(), "RT_N") << "the window takes keys while it counts";
    statements();
    part<QPushButton>(w, "btFindError")->click();
    EXPECT_TRUE(statements().isEmpty()) << "a press while the check runs starts nothing";
    w->close();
    EXPECT_FALSE(w->isRunning()) << "closing ends the run";
    // The short wait gives any late result of the broken run the time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(part<QLabel>(w, "laTrenutna")->text().isEmpty()) << "a closed window hears nothing of its run";
}

TEST_F(RepairTable, TheRownumFieldTakesOnlyAPositiveNumber)
{
    auto* w = checked();
    part<QLineEdit>(w, "edNewTable")->setText("RT_N");
    // Each text is rejected before any statement is sent: SQL after a number, empty, zero and
    // letters.
    for (const char* text : {"5 or 1=1", "", "0", "x"}) {
        part<QLineEdit>(w, "edRownum")->setText(text);
        statements();
        ScriptedMessages answers{1};
        w->btCreateNewClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"No parameters"}) << text;
        EXPECT_TRUE(statements().isEmpty()) << text;
    }
    // None of the rejected attempts removed a row from the source.
    EXPECT_EQ(count("RT_T"), "100");
}

TEST_F(RepairTable, AFailedDeleteIsReportedAndUndone)
{
    damage(71);
    auto* w = checked();
    w->btFindErrorClick();
    ASSERT_TRUE(stepsEnded(w));
    part<QLineEdit>(w, "edNewTable")->setText("RT_N");
    // The fault fires on the delete that follows the copy, with code 1031, so the error message
    // carries ORA-01031.
    fail("^ delete SYSTEM.RT_T", 1031);
    ScriptedMessages answers{1};
    w->btCreateNewClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.shown()[0].text.startsWith("The new table holds the copied rows, but they could not be deleted"));
    EXPECT_TRUE(answers.shown()[0].text.contains("ORA-01031"));
    EXPECT_EQ(count("RT_N"), "70");
    // The new table keeps its 70 copies while the source still reads 100 through the index, so the
    // failed delete left no rows removed.
    EXPECT_EQ(rowsOf("select /*+INDEX(RT_T,RT_T_PK)*/ count(*) from SYSTEM.RT_T").value(0).value(0), "100");
}

TEST_F(RepairTable, AsksBeforeCommittingOpenWork)
{
    damage(71);
    auto* w = checked();
    w->btFindErrorClick();
    ASSERT_TRUE(stepsEnded(w));
    part<QLineEdit>(w, "edNewTable")->setText("RT_N");
    // This insert leaves a transaction open before the create step starts.
    sql("insert into SYSTEM.RT_T (a) values (1000)");
    {
        // 7 is the No answer: no table is created and the open work stays uncommitted.
        ScriptedMessages answers{7};  // No: nothing happens
        w->btCreateNewClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
    }
    EXPECT_TRUE(rowsOf("select 1 from dba_tables where table_name='RT_N'").isEmpty());
    EXPECT_TRUE(main->osOracle->inTransaction()) << "the open work is left as it was";
    {
        // 6 is the Yes answer: the open work is committed, then the table is made and its end is
        // reported.
        ScriptedMessages answers{6, 1};  // Yes: it is committed first
        w->btCreateNewClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), (QStringList{"Commit current transaction?", "End of creating table"}));
    }
    EXPECT_EQ(count("RT_N"), "70");
}

TEST_F(RepairTable, DbmsRepairNeedsSys)
{
    statements();
    auto* w = open<TfmRepairTable>();
    EXPECT_FALSE(part<QPushButton>(w, "btFIndErrorRepair")->isEnabled());
    // Without SYS the window sends no statement that touches the administration tables.
    for (const QString& s : statements())
        EXPECT_FALSE(s.contains("Admin_Tables")) << s.toStdString();
}

TEST_F(RepairTable, DbmsRepairMarksAndSkipsTheDamagedBlocks)
{
    main->connUser = "SYS";  // the administration tables are made in the connected schema
    damage(71);
    auto* first = open<TfmRepairTable>();
    ASSERT_TRUE(stepsEnded(first));
    EXPECT_TRUE(part<QPushButton>(first, "btFIndErrorRepair")->isEnabled());
    // Opening the first window made both administration tables, and they are found under owner
    // SYSTEM.
    EXPECT_EQ(rowsOf("select count(*) from dba_tables where owner='SYSTEM' and table_name in ('REPAIR_TABLE', "
                     "'ORPHAN_KEY_TABLE')"),
              (QList<QStringList>{{"2"}}));
    ASSERT_TRUE(stepsEnded(open<TfmRepairTable>()));  // the tables are there already: no message
    auto* w = first;
    part<QLineEdit>(w, "edTabela")->setText("RT_T");
    w->btOsveziClick();
    ASSERT_TRUE(stepsEnded(w));
    w->btFIndErrorRepairClick();
    ASSERT_TRUE(stepsEnded(w));
    // The three damaged rows lie in one block, so the check reports 1.
    EXPECT_EQ(part<QLabel>(w, "laNapaka")->text(), "1");
    w->btFixClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->findChild<QLabel*>("laPoprZap")->text(), "1");
    EXPECT_EQ(w->findChild<QLabel*>("laPoprIndex")->text(), "Some of indexes are broken !");
    // 100 rows less the 3 in the marked block gives 97.
    EXPECT_EQ(count("RT_T"), "97") << "full scans pass over the marked block";
}

}  // namespace
