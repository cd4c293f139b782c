// The validation window against the simulated server: INVALID_ROWS created or emptied,
// sound, failing and damaged tables, CASCADE, Cancel, the batch command CHECK_TABLES.
#include "schematools/valiStru.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/server.h"
#include "shell/batch.h"
#include "support/scriptedmessages.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

class ValiStru : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        main->currOwner = "system";
        for (const char* table : {"VS_A", "VS_B", "VS_C"}) {
            sql(QString("create table SYSTEM.%1 (a number constraint %1_PK primary key, b varchar2(20))").arg(table));
            sql(QString("insert into SYSTEM.%1 select level, 'row ' || level from dual connect by level <= 20").arg(table));
        }
        sql("commit");
    }
    void damage(const QString& table) { sim::damageTable(*server, "SYSTEM", table, 5, 3); }
    void failAnalyzeOf(const QString& table)
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression("^ANALYZE TABLE SYSTEM\\." + table + " "), 1, 1031, {}});
    }
    QStringList analyzeStatements()
    {
        QStringList out;
        for (const QString& s : statements())
            if (s.startsWith("ANALYZE"))
                out << s;
        return out;
    }
    TfmValiStru* listed(const QString& prefix)
    {
        auto* w = open<TfmValiStru>();
        EXPECT_TRUE(stepsEnded(w)) << "INVALID_ROWS prepared";
        part<QLineEdit>(w, "edTabFilter")->setText(prefix);
        w->btRefreshClick();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
};

TEST_F(ValiStru, CreatesInvalidRowsOrEmptiesIt)
{
    ASSERT_TRUE(rowsOf("select 1 from dba_tables where owner='SYSTEM' and table_name='INVALID_ROWS'").isEmpty());
    auto* w = open<TfmValiStru>();
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "SYSTEM");
    EXPECT_TRUE(part<QWidget>(w, "paValid")->isHidden()) << "until the first list";
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(rowsOf("select column_name, data_type from dba_tab_columns where owner='SYSTEM' and "
                     "table_name='INVALID_ROWS' order by column_id"),
              (QList<QStringList>{{"OWNER_NAME", "VARCHAR2"},
                                  {"TABLE_NAME", "VARCHAR2"},
                                  {"PARTITION_NAME", "VARCHAR2"},
                                  {"SUBPARTITION_NAME", "VARCHAR2"},
                                  {"HEAD_ROWID", "ROWID"},
                                  {"ANALYZE_TIMESTAMP", "DATE"}}));
    sql("insert into invalid_rows (owner_name) values ('OLD')");
    sql("commit");
    ASSERT_TRUE(stepsEnded(open<TfmValiStru>()));
    EXPECT_EQ(rowsOf("select count(*) from system.invalid_rows"), (QList<QStringList>{{"0"}}));
}

TEST_F(ValiStru, AUserWhoCannotCreateItSeesTheServersMessage)
{
    sql("create user VS_WEAK identified by VS_WEAK");
    sql("grant create session to VS_WEAK");
    main->osOracle->logOff();
    logOn(*main->osOracle, "VS_WEAK", "VS_WEAK");
    ScriptedMessages answers{1};
    ASSERT_TRUE(stepsEnded(open<TfmValiStru>()));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.shown()[0].text.startsWith("ORA-01031")) << answers.shown()[0].text.toStdString();
}

TEST_F(ValiStru, ThePrefixListsTheTablesThatBeginWithIt)
{
    sql("create table SYSTEM.ABC (x number)");
    sql("create table SYSTEM.ABCD (x number)");
    sql("create table SYSTEM.ABC_X (x number)");
    sql("create table SYSTEM.AB (x number)");
    auto* w = listed("ABC");
    EXPECT_FALSE(part<QWidget>(w, "paValid")->isHidden());
    QStringList names;
    for (w->quTables->first(); !w->quTables->eof(); w->quTables->next())
        names << w->quTables->field(0).asString();
    names.sort();
    EXPECT_EQ(names, (QStringList{"ABC", "ABCD", "ABC_X"}));
}

// Every table is checked; a failure does not stop the run and every failure of the run
// stays in the memo; the damaged table's rows are shown.
TEST_F(ValiStru, AllTablesKeepEveryFailureAndShowTheInvalidRows)
{
    damage("VS_C");
    sql("create table SYSTEM.VS_D (x number)");
    auto* w = listed("VS_");
    part<QCheckBox>(w, "cbCascade")->setChecked(true);
    statements();
    failAnalyzeOf("VS_B");
    failAnalyzeOf("VS_D");
    ScriptedMessages answers;
    w->btAnalAllClick();
    ASSERT_TRUE(stepsEnded(w));
    QStringList sent = analyzeStatements();
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"ANALYZE TABLE SYSTEM.VS_A VALIDATE STRUCTURE  CASCADE",
                                 "ANALYZE TABLE SYSTEM.VS_B VALIDATE STRUCTURE  CASCADE",
                                 "ANALYZE TABLE SYSTEM.VS_C VALIDATE STRUCTURE  CASCADE",
                                 "ANALYZE TABLE SYSTEM.VS_D VALIDATE STRUCTURE  CASCADE"}));
    EXPECT_EQ(w->failedTables(), 2);
    const QStringList memo = memoLines(part<QPlainTextEdit>(w, "meNapake"));
    EXPECT_TRUE(memo.contains("VS_B")) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("VS_D")) << "the failure of an earlier table stays";
    EXPECT_EQ(memo.count(QString(50, '-')), 2);
    EXPECT_TRUE(memo.contains("1031 ORA-01031: insufficient privileges"));
    ASSERT_TRUE(w->showsInvalidRows());
    EXPECT_EQ(part<QTableView>(w, "dbgTables")->model()->rowCount(), 3);
    EXPECT_FALSE(part<QWidget>(w, "paGumbi")->isHidden()) << "the failures stay in view";
    EXPECT_TRUE(answers.shown().empty());
    // Refresh brings the table list back.
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->showsInvalidRows());
}

TEST_F(ValiStru, CascadeOffAndOnForOneTable)
{
    damage("VS_B");
    for (const bool cascade : {false, true}) {
        auto* w = listed("VS_B");
        part<QCheckBox>(w, "cbCascade")->setChecked(cascade);
        statements();
        ScriptedMessages answers;
        w->btAnalClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(analyzeStatements(), QStringList{QString("ANALYZE TABLE SYSTEM.VS_B VALIDATE STRUCTURE ") +
                                                   (cascade ? " CASCADE" : "")});
        EXPECT_TRUE(w->showsInvalidRows());
        EXPECT_TRUE(part<QWidget>(w, "paGumbi")->isHidden()) << "the rows take the room";
        EXPECT_EQ(w->failedTables(), 0);
        w->close();
    }
}

TEST_F(ValiStru, ACleanRunEndsWithItsMessage)
{
    auto* w = listed("VS_");
    ScriptedMessages answers{1};
    w->btAnalAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"END OF ANALYZING TABLES"});
    EXPECT_FALSE(w->showsInvalidRows());
    EXPECT_TRUE(part<QPlainTextEdit>(w, "meNapake")->toPlainText().isEmpty());
}

TEST_F(ValiStru, CancelLetsTheCurrentTableFinish)
{
    damage("VS_A");
    damage("VS_B");
    damage("VS_C");
    auto* w = listed("VS_");
    statements();
    // Cancel is pressed while the first table is in work.
    QTimer::singleShot(0, w, [w] { w->findChild<QPushButton*>("btCancel")->click(); });
    w->btAnalAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(analyzeStatements().size(), 1);
    ASSERT_TRUE(w->showsInvalidRows());
    EXPECT_EQ(part<QTableView>(w, "dbgTables")->model()->rowCount(), 3) << "the rows found so far";
}

// While a run lasts, the buttons that would start another (or change the list it walks)
// are off: a second press cannot validate the tables twice. Cancel stays.
TEST_F(ValiStru, ARunCannotBeStartedAgainWhileItLasts)
{
    auto* w = listed("VS_");
    statements();
    QStringList during;
    QTimer::singleShot(0, w, [w, &during] {
        for (const char* name : {"btAnalAll", "btAnal", "btRefresh", "btCancel"})
            during << QString(name) + (w->findChild<QPushButton*>(name)->isEnabled() ? " on" : " off");
        for (const char* name : {"btAnalAll", "btAnal", "btRefresh"})
            w->findChild<QPushButton*>(name)->click();
    });
    ScriptedMessages answers{1};
    w->btAnalAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(during, (QStringList{"btAnalAll off", "btAnal off", "btRefresh off", "btCancel on"}));
    EXPECT_EQ(analyzeStatements().size(), 3) << "each table once";
    EXPECT_EQ(answers.texts(), QStringList{"END OF ANALYZING TABLES"});
    for (const char* name : {"btAnalAll", "btAnal", "btRefresh"})
        EXPECT_TRUE(w->findChild<QPushButton*>(name)->isEnabled()) << name;
}

// The checks run on the worker: the window takes a click on Cancel while a table is in
// work, shows which one, and closing it breaks the run.
TEST_F(ValiStru, TheWindowAnswersWhileATableIsInWorkAndClosingBreaksTheRun)
{
    auto* w = listed("VS_");
    w->show();
    statements();
    blockStatements("^ANALYZE TABLE SYSTEM\\.VS_A ");
    part<QPushButton>(w, "btAnalAll")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^ANALYZE TABLE SYSTEM\\.VS_A "); }, 10000));
    EXPECT_TRUE(w->isRunning());
    EXPECT_EQ(part<QLabel>(w, "laAnalTable")->text(), "VS_A");
    QTest::mouseClick(part<QPushButton>(w, "btCancel"), Qt::LeftButton);
    EXPECT_TRUE(w->pKonec) << "Cancel is heard while the table is in work";
    QPointer<TfmValiStru> alive = w;
    w->close();
    EXPECT_FALSE(w->isRunning()) << "closing ends the run";
    QTest::qWait(50);
    EXPECT_EQ(analyzeStatements().size(), 1) << "no table after the one in work";
    if (alive) {
        EXPECT_FALSE(alive->showsInvalidRows()) << "a closed window hears nothing of its run";
    }
}

// Tables of any name are validated each by its own statement.
TEST_F(ValiStru, TablesOfAnyNameAreEachValidated)
{
    sql("create user QT identified by QT");
    for (const QString& name : testsupport::awkwardObjects())
        sql(QString("create table QT.%1 (a number)").arg(shell::sqlName(name)));
    sql("insert into QT.\"lower_t\" select level from dual connect by level <= 20");
    sql("commit");
    sim::damageTable(*server, "QT", "lower_t", 5, 3);
    auto* w = open<TfmValiStru>();
    ASSERT_TRUE(stepsEnded(w));
    part<QLineEdit>(w, "edUser")->setText("QT");
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    statements();
    ScriptedMessages answers;
    w->btAnalAllClick();
    ASSERT_TRUE(stepsEnded(w));
    QStringList expected;
    for (const QString& name : testsupport::awkwardObjects())
        expected << "ANALYZE TABLE QT." + shell::sqlName(name) + " VALIDATE STRUCTURE ";
    QStringList sent = analyzeStatements();
    expected.sort();
    sent.sort();
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(w->failedTables(), 0) << part<QPlainTextEdit>(w, "meNapake")->toPlainText().toStdString();
    ASSERT_TRUE(w->showsInvalidRows());
    EXPECT_EQ(rowsOf("select distinct owner_name || '.' || table_name from invalid_rows"),
              (QList<QStringList>{{"QT.lower_t"}}));
}

// Before the first list the fields stand at the top of the window, not in its middle.
TEST_F(ValiStru, TheFieldsStayAtTheTopBeforeTheFirstList)
{
    auto* w = open<TfmValiStru>();
    ASSERT_TRUE(stepsEnded(w));
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(part<QWidget>(w, "paValid")->isHidden());
    const int top = part<QLineEdit>(w, "edUser")->mapTo(w, QPoint(0, 0)).y();
    EXPECT_LT(top, 40) << top;
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    QCoreApplication::processEvents();
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->mapTo(w, QPoint(0, 0)).y(), top);
    EXPECT_GT(part<QWidget>(w, "paValid")->height(), w->height() / 2) << "the list takes the room";
}

TEST_F(ValiStru, AnEmptyOwnerRunsNoQuery)
{
    auto* w = open<TfmValiStru>();
    ASSERT_TRUE(stepsEnded(w));
    part<QLineEdit>(w, "edUser")->clear();
    ScriptedMessages answers{1};
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"Owner is empty!"});
    EXPECT_FALSE(w->quTables->isActive());
}

TEST(ValiStruText, StatementAndFailureLines)
{
    EXPECT_EQ(validation::analyzeStatement("VLMR", "EMP", false), "ANALYZE TABLE VLMR.EMP VALIDATE STRUCTURE ");
    EXPECT_EQ(validation::analyzeStatement("vlmr", "A B", true),
              "ANALYZE TABLE \"vlmr\".\"A B\" VALIDATE STRUCTURE  CASCADE") << "names are quoted, never pasted";
    EXPECT_EQ(validation::failureText("T", ora::OracleError(1578, "ORA-01578: one\nORA-06512: two")),
              "T\n1578 ORA-01578: one\n6512 ORA-06512: two\n" + QString(50, '-'));
    for (const char* given : {"VLMR", "null1"})
        EXPECT_TRUE(validation::isGiven(given)) << given;
    for (const char* absent : {"", "NULL", "null", "Null"})
        EXPECT_FALSE(validation::isGiven(absent)) << absent;
}

// The batch command: the window works on after the command has returned, keeps the
// program open until it has ended, and closes by itself only after a clean run.
class CheckHost : public shell::BatchHost {
public:
    explicit CheckHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        EXPECT_EQ(how, shell::Shown::Modeless);
        shown = qobject_cast<TfmValiStru*>(window);
        window->show();
    }
    void tbErrorsClick() override {}
    void batchCommandFailed() override { ++failures; }
    QPointer<TfmValiStru> shown;
    int failures = 0;  // what the window reported to the run

    // Waits until the window's run has ended; true when it closed.
    bool waitForTheRun()
    {
        bool closed = false;
        QEventLoop wait;
        QObject::connect(shown, &shell::ToolWindow::closed, &wait, [&] {
            closed = true;
            wait.quit();
        });
        QObject::connect(shown, &TfmValiStru::autoRunEnded, &wait, [&wait](bool ok) {
            if (!ok)
                QTimer::singleShot(200, &wait, &QEventLoop::quit);
        });
        QTimer::singleShot(15000, &wait, &QEventLoop::quit);
        wait.exec();
        return closed;
    }

private:
    MainContext& context_;
};

TEST_F(ValiStru, BatchCheckOfCleanTablesCloses)
{
    shell::registerWindowClass<TfmValiStru>();
    CheckHost host(*main);
    shell::BatchCall call(host, shell::splitCommand("CHECK_TABLES NULL NULL CASCADE"), 1);
    TfmValiStru::batchCheckTables(call);
    ASSERT_TRUE(host.shown);
    EXPECT_EQ(part<QLineEdit>(host.shown, "edUser")->text(), "SYSTEM") << "NULL leaves the field as it was";
    EXPECT_TRUE(part<QCheckBox>(host.shown, "cbCascade")->isChecked());
    EXPECT_TRUE(host.shown->busy()) << "busy from the start, before its timer";
    statements();
    EXPECT_TRUE(host.waitForTheRun());
    EXPECT_TRUE(analyzeStatements().contains("ANALYZE TABLE SYSTEM.VS_A VALIDATE STRUCTURE  CASCADE"));
    EXPECT_FALSE(call.keepsProgramOpen());
    EXPECT_EQ(host.failures, 0);
    shell::registerWindowClass("TfmValiStru", nullptr);
}

TEST_F(ValiStru, BatchCheckThatFindsSomethingStaysOpen)
{
    shell::registerWindowClass<TfmValiStru>();
    CheckHost host(*main);
    damage("VS_C");
    shell::BatchCall call(host, shell::splitCommand("CHECK_TABLES SYSTEM VS_C"), 1);
    TfmValiStru::batchCheckTables(call);
    ASSERT_TRUE(host.shown);
    EXPECT_FALSE(host.waitForTheRun());
    EXPECT_TRUE(host.shown->showsInvalidRows());
    EXPECT_TRUE(host.shown->busy()) << "the program waits for the user";
    EXPECT_EQ(host.failures, 1) << "the run's status says so";
    host.shown->close();
    EXPECT_FALSE(host.shown && host.shown->busy());

    // A table whose check failed keeps it open too, even without invalid rows.
    failAnalyzeOf("VS_A");
    shell::BatchCall failing(host, shell::splitCommand("CHECK_TABLES SYSTEM VS_A"), 1);
    TfmValiStru::batchCheckTables(failing);
    ASSERT_TRUE(host.shown);
    EXPECT_FALSE(host.waitForTheRun());
    EXPECT_FALSE(host.shown->showsInvalidRows());
    EXPECT_EQ(host.shown->failedTables(), 1);
    EXPECT_EQ(host.failures, 2);
    host.shown->close();
    shell::registerWindowClass("TfmValiStru", nullptr);
}

// A window closed before its run has ended did not do the command's work.
TEST_F(ValiStru, BatchCheckWhoseWindowClosesBeforeItsEndFails)
{
    shell::registerWindowClass<TfmValiStru>();
    CheckHost host(*main);
    blockStatements("^ANALYZE TABLE SYSTEM\\.VS_A ");
    testing::internal::CaptureStderr();
    shell::BatchCall call(host, shell::splitCommand("CHECK_TABLES SYSTEM VS_"), 1);
    TfmValiStru::batchCheckTables(call);
    ASSERT_TRUE(host.shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("^ANALYZE TABLE SYSTEM\\.VS_A "); }, 10000));
    host.shown->close();
    QTest::qWait(50);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.failures, 1);
    EXPECT_NE(err.find("CHECK_TABLES SYSTEM VS_: not finished"), std::string::npos) << err;
    EXPECT_FALSE(host.shown && host.shown->busy());
    shell::registerWindowClass("TfmValiStru", nullptr);
}

// Nobody there to read what it found: the window closes after its run, the program does
// not wait for it, and the failure goes to the run's status and to standard error.
TEST_F(ValiStru, BatchCheckThatFindsSomethingEndsWhenNobodyIsThere)
{
    shell::registerWindowClass<TfmValiStru>();
    CheckHost host(*main);
    damage("VS_C");
    testsupport::NobodyThere nobody;
    testing::internal::CaptureStderr();
    shell::BatchCall call(host, shell::splitCommand("CHECK_TABLES SYSTEM VS_C"), 1);
    TfmValiStru::batchCheckTables(call);
    ASSERT_TRUE(host.shown);
    EXPECT_TRUE(host.waitForTheRun());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host.failures, 1);
    EXPECT_NE(err.find("CHECK_TABLES SYSTEM VS_C: 0 table(s) failed, invalid rows found"), std::string::npos) << err;
    shell::registerWindowClass("TfmValiStru", nullptr);
}

}  // namespace
