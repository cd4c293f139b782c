// The script window against the simulated server (sim:memory): loading and
// registering scripts, running their statements, the registry pages, the batch command.
#include "sqltools/execScr.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "shell/batchcommands.h"
#include "shell/lastversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>

#include "support/scriptedmessages.h"
#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

class Script : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create user APP identified by APP");
        sql("grant connect, resource to APP");
        main->currentScriptDir = "C:\\SCRIPTS";
    }

    // A script file <data>/drives/c/scripts/<name>.sql.
    void writeScript(const QString& name, const QString& text)
    {
        ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/scripts/" + name + ".sql", text));
    }
    // A window whose first read, the script names, has come.
    TfmScript* opened()
    {
        auto* w = open<TfmScript>();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
    // "Put into Table", waited for: whether the script is now registered by this load.
    static bool putIntoTable(TfmScript* w)
    {
        std::optional<bool> registered;
        w->btScriptPutClick([&registered](bool r) { registered = r; });
        EXPECT_TRUE(stepsEnded(w));
        EXPECT_TRUE(registered.has_value()) << "the registration has ended";
        return registered.value_or(false);
    }
    // A window with the script loaded and registered.
    TfmScript* registered(const QString& name, const QString& text)
    {
        writeScript(name, text);
        auto* w = opened();
        part<QLineEdit>(w, "edSkripta")->setText(name.toUpper());
        EXPECT_TRUE(w->btOpenFileClick());
        EXPECT_TRUE(putIntoTable(w));
        EXPECT_TRUE(stepsEnded(w));
        statements();
        return w;
    }
    // The rows of a script as "counter stat err" (err empty when null).
    QStringList rows(const QString& name, const QString& columns = "script_counter||' '||script_stat||' '||script_err")
    {
        QStringList out;
        for (const QStringList& r :
             rowsOf("select " + columns + " from zaqi_util.zaqi_exs where script_name='" + name + "' order by script_counter, script_owner"))
            out << r[0].trimmed();
        return out;
    }
    void fail(const QString& pattern, int code, int times, const QString& text = {})
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
                                          times, code, text});
    }
    // Execute All, waited for to its end.
    static void executeAll(TfmScript* w)
    {
        part<QToolButton>(w, "spExecAllScript")->click();
        EXPECT_TRUE(stepsEnded(w));
    }
    // Execute Current Script, waited for to its end.
    static void executeOne(TfmScript* w)
    {
        part<QToolButton>(w, "spExecOne")->click();
        EXPECT_TRUE(stepsEnded(w));
    }
    static void check(TfmScript* w, const char* box, bool on) { part<QCheckBox>(w, box)->setChecked(on); }
    // Rows 1..count of a script of SYSTEM, committed: "select <counter> from dual" with the
    // status.
    void addRows(const QString& name, int count, const QString& stat)
    {
        for (int i = 1; i <= count; ++i)
            sql(QString("insert into zaqi_util.zaqi_exs values ('%1', %2, '%3', 'select %2 from dual', null, 'SYSTEM', "
                        "sysdate)")
                    .arg(name)
                    .arg(i)
                    .arg(stat));
        sql("commit");
    }
    // Held statements go on.
    void releaseHeld()
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().blockUntilCancelled.reset();
    }
    // Once the held statement has come, the window is closed: it goes at once.
    void closeWhenHeld(TfmScript* w, const QString& held)
    {
        QPointer<TfmScript> alive = w;
        ASSERT_TRUE(QTest::qWaitFor([&] { return received(held); }, 10000));
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        releaseHeld();
    }
};

TEST_F(Script, RegistersOnceAndRunsInOrder)
{
    auto* w = registered("inst1", "create table APP.T1 (a number)\r\n/\r\n"
                                  "-- a comment\r\ninsert into APP.T1 values (1)\r\n/\r\n"
                                  "insert into APP.T1 values (2)\r\n/\r\n");
    EXPECT_EQ(rows("INST1", "script_counter||' '||script_stat||' '||script_owner"),
              (QStringList{"1 N SYSTEM", "2 N SYSTEM", "3 N SYSTEM"}));
    EXPECT_EQ(rows("INST1", "script_cont"),
              (QStringList{"create table APP.T1 (a number)", "insert into APP.T1 values (1)", "insert into APP.T1 values (2)"}));
    EXPECT_EQ(part<QStackedWidget>(w, "pcExec")->currentWidget()->objectName(), "tabExec");
    EXPECT_EQ(w->quSkripte->recordCount(), 3) << "a fresh window lists every status";
    EXPECT_EQ(shell::GetLastVer(*main), "INST1");
    QStringList headers;
    const QTableView* grid = part<QTableView>(w, "dbgSkripte");
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"COUNTER", "Stat"}));
    EXPECT_EQ(part<QLabel>(w, "laVerzija")->text(), "INST1");
    EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->currentText(), "INST1");

    // The name again: nothing is inserted.
    {
        ScriptedMessages answers{platform::mr::OK};
        EXPECT_FALSE(putIntoTable(w));
        EXPECT_EQ(answers.texts(), QStringList{"SCRIPT IS NOT EMPTY :3 RECORDS"});
    }
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    executeAll(w);
    EXPECT_EQ(answers.texts(), QStringList{"SCRIPTS EXECUTED OK"});
    EXPECT_EQ(rows("INST1"), (QStringList{"1 X", "2 X", "3 X"}));
    EXPECT_EQ(rowsOf("select a from APP.T1 order by a"), (QList<QStringList>{{"1"}, {"2"}}));
    EXPECT_FALSE(main->pExecuteScriptNapaka);
    // A second run has nothing left to run, commits and says so.
    statements();
    executeAll(w);
    EXPECT_TRUE(statements().filter("APP.T1").isEmpty());
    EXPECT_EQ(answers.texts().size(), 2u);
}

TEST_F(Script, DirectivesAgainstTheServer)
{
    registered("dirs", "#DECLARE VAR_OWN \"APP\"\r\n/\r\n"
                       "create table :VAR_OWN:.T2 (a number)\r\n/\r\n"
                       "#IF2 select count(*) rezultat from dba_tables where owner='APP' and table_name='NONE'\r\n#ENDIF\r\n"
                       "create table APP.NOT1 (a number)\r\n/\r\ncreate table APP.NOT2 (a number)\r\n/\r\n"
                       "#IFNOT select * from APP.NO_SUCH_TABLE\r\n#ENDIF\r\ncreate table APP.YES (a number)\r\n/\r\n");
    EXPECT_EQ(rows("DIRS", "script_counter||':'||script_cont"),
              (QStringList{"1:create table APP.T2 (a number)", "2:create table APP.YES (a number)"}));
}

TEST_F(Script, ARegistrationThatFailsPartWayLeavesNothing)
{
    writeScript("broken", "create table APP.B1 (a number)\r\n/\r\ncreate table APP.B2 (a number)\r\n/\r\n"
                          "create table APP.B3 (a number)\r\n/\r\n");
    // The registry refuses the third statement.
    sql("create or replace trigger ZAQI_UTIL.EXS_FULL before insert on ZAQI_UTIL.ZAQI_EXS for each row "
        "begin if :new.script_counter = 3 then raise_application_error(-20001, 'registry full'); end if; end;");
    auto* w = opened();
    part<QLineEdit>(w, "edSkripta")->setText("BROKEN");
    ASSERT_TRUE(w->btOpenFileClick());
    ScriptedMessages answers{platform::mr::OK};
    EXPECT_FALSE(putIntoTable(w));
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_TRUE(answers.texts()[0].startsWith("ERROR ON ADDING SCRIPT   Number:3\r\ncreate table APP.B3 (a number)\r\n"
                                              "ORA-20001: registry full"))
        << answers.texts()[0].toStdString();
    EXPECT_TRUE(rows("BROKEN").isEmpty()) << "the rows before it are gone too";
    EXPECT_EQ(shell::GetLastVer(*main), "") << "no version for a script that is not registered";
    // A later load is not blocked by a partial registration.
    sql("drop trigger ZAQI_UTIL.EXS_FULL");
    EXPECT_TRUE(putIntoTable(w));
    EXPECT_EQ(rows("BROKEN").size(), 3);
    EXPECT_EQ(shell::GetLastVer(*main), "BROKEN");
}

TEST_F(Script, FailuresTolerationAndBreakOnError)
{
    const QString script = "create table APP.F1 (a number)\r\n/\r\n"
                           "drop table APP.TMP_GONE\r\n/\r\n"
                           "insert into APP.NO_SUCH values (1)\r\n/\r\n"
                           "insert into APP.F1 values (1)\r\n/\r\n";
    const QString missing = "ORA-00942: table or view does not exist";
    const struct {
        const char* name;
        bool breakOnError;
        bool mess;
        QStringList rows;
        QStringList shown;
        bool napaka;
    } cases[] = {
        {"RUN1", true, true, {"1 X", "2 E " + missing, "3 E " + missing, "4 N"}, {"ERROR:\r\n\r\ninsert into APP.NO_SUCH values (1)"}, true},
        {"RUN2", false, true, {"1 X", "2 E " + missing, "3 E " + missing, "4 X"}, {"SCRIPTS EXECUTED NOK"}, true},
        // Without "Mess" the run stops without a word.
        {"RUN3", true, false, {"1 X", "2 E " + missing, "3 E " + missing, "4 N"}, {}, true},
    };
    for (const auto& c : cases) {
        sql("begin execute immediate 'drop table APP.F1'; exception when others then null; end;");
        auto* w = registered(c.name, script);
        check(w, "cbStopOnError", c.breakOnError);
        check(w, "cbMess", c.mess);
        main->pExecuteScriptNapaka = false;
        ScriptedMessages answers;
        if (!c.shown.isEmpty())
            answers.add(c.breakOnError ? platform::mr::Yes : platform::mr::OK);
        executeAll(w);
        EXPECT_EQ(rows(c.name), c.rows) << c.name;
        EXPECT_EQ(answers.texts(), c.shown) << c.name;
        EXPECT_EQ(main->pExecuteScriptNapaka, c.napaka) << c.name;
        EXPECT_EQ(w->p_napaka, c.breakOnError) << c.name;
        EXPECT_TRUE(part<QTableView>(w, "dbgSkripte")->isVisibleTo(w)) << "the window is restored";
        EXPECT_FALSE(part<QPushButton>(w, "btStop")->isEnabled());
    }
}

TEST_F(Script, ATolerableFailureIsACleanRun)
{
    auto* w = registered("TOL", "drop table APP.TMP_X\r\n/\r\nalter table APP.NONE drop constraint C\r\n/\r\n");
    ScriptedMessages answers{platform::mr::OK};
    executeAll(w);
    EXPECT_EQ(answers.texts(), QStringList{"SCRIPTS EXECUTED OK"});
    EXPECT_EQ(rows("TOL", "script_stat"), (QStringList{"E", "E"}));
    EXPECT_FALSE(main->pExecuteScriptNapaka);
}

// The two transient errors are retried the same way on the interface thread and on the
// worker, and both record the same outcome.
TEST_F(Script, RetriesOnBothPaths)
{
    sql("create table APP.R (a number)");
    const struct {
        int code;
        int times;
        const char* stat;
        int attempts;
    } cases[] = {
        {4068, 1, "X", 2},
        {4068, 2, "E", 2},
        {1555, 4, "X", 5},
        {1555, 5, "E", 5},
        {1, 1, "E", 1},
    };
    int n = 0;
    for (bool thread : {false, true}) {
        for (const auto& c : cases) {
            const QString name = QString("RETRY%1").arg(++n);
            auto* w = registered(name, "insert into APP.R values (" + QString::number(n) + ")\r\n/\r\n");
            check(w, "cbThread", thread);
            check(w, "cbStopOnError", false);
            fail("insert into APP.R", c.code, c.times);
            ScriptedMessages answers{platform::mr::OK};
            executeAll(w);
            const QString label = QString("%1 %2x ORA-%3").arg(thread ? "worker" : "interface").arg(c.times).arg(c.code);
            EXPECT_EQ(statements().filter("insert into APP.R").size(), c.attempts) << label.toStdString();
            const QStringList row = rows(name, "script_stat||'|'||script_err");
            ASSERT_EQ(row.size(), 1);
            EXPECT_TRUE(row[0].startsWith(QString(c.stat) + "|")) << label.toStdString();
            if (QString(c.stat) == "X") {
                EXPECT_EQ(row[0], "X|") << "no text after success: " << label.toStdString();
            }
            std::lock_guard<std::mutex> g(server->hooks().m);
            server->hooks().faults.clear();
        }
    }
}

TEST_F(Script, SwitchesTheForeignKeysThatReferenceATable)
{
    sql("create table APP.P (id number primary key)");
    sql("create table APP.C1 (p number constraint C1_P_FK references APP.P)");
    sql("create table APP.C2 (p number constraint C2_P_FK references APP.P)");
    sql("create table APP.NOPK (a number)");
    auto* w = registered("FK", "#DISABLE#APP.P\r\n/\r\n#DISABLE#app.nopk\r\n/\r\n"
                               "insert into APP.C1 values (7)\r\n/\r\n#ENABLE#APP.P\r\n/\r\n");
    check(w, "cbStopOnError", false);
    ScriptedMessages answers{platform::mr::OK};
    executeAll(w);
    const QStringList result = rows("FK", "script_stat||' '||substr(script_err,1,9)");
    EXPECT_EQ(result.mid(0, 3), (QStringList{"X", "X", "X"}));
    // The orphan row keeps C1's key from being enabled: that is recorded.
    ASSERT_EQ(result.size(), 4);
    EXPECT_TRUE(result[3].startsWith("E ORA-")) << result[3].toStdString();
    EXPECT_EQ(rowsOf("select constraint_name||' '||status from all_constraints where owner='APP' and "
                     "constraint_type='R' order by 1"),
              (QList<QStringList>{{"C1_P_FK DISABLED"}, {"C2_P_FK ENABLED"}}));
    EXPECT_EQ(main->pExecuteScriptNapaka, true);
}

// The keys of tables of any name are switched each by its own name; the keys of the
// tables whose names read the same unquoted are left alone.
TEST_F(Script, SwitchesForeignKeysOfAnyName)
{
    sql("create table APP.P (id number primary key)");
    sql("create table APP.Q (id number primary key)");
    QStringList keys;
    for (const QString& x : testsupport::awkwardObjects()) {
        sql(QString("create table APP.%1 (p number constraint %2 references APP.P, q number constraint %3 references "
                    "APP.Q)")
                .arg(shell::sqlName(x), shell::sqlName(x), shell::sqlName(x + " Q")));
        keys << x;
    }
    auto disabled = [this] {
        QStringList names;
        for (const QStringList& r : rowsOf("select constraint_name from all_constraints where owner='APP' and "
                                           "constraint_type='R' and status='DISABLED' order by 1"))
            names << r[0];
        return names;
    };
    keys.sort();
    for (const bool off : {true, false}) {
        const QString name = off ? "FKOFF" : "FKON";
        auto* w = registered(name, QString(off ? "#DISABLE#" : "#ENABLE#") + "APP.P\r\n/\r\n");
        ScriptedMessages answers{platform::mr::OK};
        executeAll(w);
        EXPECT_EQ(rows(name, "script_stat"), QStringList{"X"}) << name.toStdString();
        EXPECT_EQ(disabled(), off ? keys : QStringList()) << name.toStdString();
    }
}

TEST_F(Script, PlsqlFileRowsOnBothPaths)
{
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/p1.sql",
                                    "create or replace procedure APP.P1 is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n"));
    for (bool thread : {false, true}) {
        const QString name = thread ? "PLW" : "PLI";
        auto* w = registered(name, "#PL/SQL#C:\\PLSQL\\P1.SQL\r\n/\r\n#PL/SQL#C:\\PLSQL\\NONE.SQL\r\n/\r\n");
        check(w, "cbThread", thread);
        check(w, "cbStopOnError", false);
        ScriptedMessages answers{platform::mr::OK};
        executeAll(w);
        EXPECT_EQ(rows(name), (QStringList{"1 X", "2 E C:\\PLSQL\\NONE.SQL  DOESN'T  EXISTS !"})) << name.toStdString();
        EXPECT_TRUE(statements().contains("create or replace procedure APP.P1 is\nbegin\n  null;\nend;"));
    }
    EXPECT_EQ(rowsOf("select status from dba_objects where owner='APP' and object_name='P1'"),
              QList<QStringList>{{"VALID"}});
}

TEST_F(Script, StopEndsTheRunAfterTheRunningStatement)
{
    auto* w = registered("STOP", "create table APP.S1 (a number)\r\n/\r\ncreate table APP.S2 (a number)\r\n/\r\n"
                                 "create table APP.S3 (a number)\r\n/\r\n");
    // Another session holds the first row: the run waits there to write the outcome of
    // its first statement, which has run.
    OracleSession other;
    logOn(other);
    OracleQuery lock(&other);
    lock.setSql("select script_stat from zaqi_util.zaqi_exs where script_name='STOP' and script_counter=1 for update");
    lock.execute();
    auto* stop = part<QPushButton>(w, "btStop");
    ScriptedMessages answers{platform::mr::OK};
    part<QToolButton>(w, "spExecAllScript")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("update zaqi_util\\.zaqi_exs set script_stat"); }, 10000));
    EXPECT_TRUE(stop->isEnabled());
    stop->click();
    other.rollback();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("STOP", "script_stat"), (QStringList{"X", "N", "N"}));
    EXPECT_EQ(answers.texts(), QStringList{"SCRIPTS EXECUTED OK"});
}

// With "Thread" the statement runs on a worker: the window keeps working, refuses to
// close, and Stop stays available.
TEST_F(Script, TheWorkerKeepsTheWindowResponsive)
{
    auto* w = registered("SLOW", "create table APP.SLOW1 (a number)\r\n/\r\ncreate table APP.SLOW2 (a number)\r\n/\r\n");
    check(w, "cbThread", true);
    check(w, "cbStopOnError", false);
    blockStatements("APP.SLOW1");
    int ticks = 0;
    bool refused = false, stopEnabled = false, runDisabled = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, w, [&] {
        if (++ticks != 5)
            return;
        refused = !w->close();
        stopEnabled = part<QPushButton>(w, "btStop")->isEnabled();
        runDisabled = !part<QToolButton>(w, "spExecAllScript")->isEnabled();
        part<QPushButton>(w, "btStop")->click();
        main->osOracle->breakExecution();
    });
    ticker.start(10);
    ScriptedMessages answers{platform::mr::OK};
    executeAll(w);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(stopEnabled);
    EXPECT_TRUE(runDisabled);
    const QStringList result = rows("SLOW", "script_stat||' '||substr(script_err,1,9)");
    EXPECT_EQ(result, (QStringList{"E ORA-01013", "N"})) << "Stop took effect after the statement";
    EXPECT_TRUE(w->threadNadaljuj);
    EXPECT_TRUE(part<QToolButton>(w, "spExecAllScript")->isEnabled());
}

// Execute All reads what is to run (the count, the list of the script's rows) on the
// worker: while the server holds the count the window answers, and closing it then ends
// the read without a word and runs nothing.
TEST_F(Script, ClosingWhileExecuteAllReadsItsRowsEndsQuietly)
{
    auto* w = registered("HELD", "create table APP.H1 (a number)\r\n/\r\n");
    blockStatements("count\\(\\*\\) stevec");
    ScriptedMessages none;  // any message fails the test
    QPointer<TfmScript> alive = w;
    part<QToolButton>(w, "spExecAllScript")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("count\\(\\*\\) stevec"); }, 10000));
    EXPECT_FALSE(stepsEnded(w, 50)) << "the count is still held";
    EXPECT_FALSE(part<QToolButton>(w, "spExecAllScript")->isEnabled());
    EXPECT_TRUE(w->close()) << "a window that only reads may close";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(received("APP\\.H1"));
    EXPECT_EQ(rows("HELD", "script_stat"), QStringList{"N"});
}

TEST_F(Script, RowsThatCannotRunAreFailures)
{
    sql("insert into zaqi_util.zaqi_exs (script_name,script_counter,script_stat,script_cont) values ('EMPTY',1,'N',null)");
    sql("commit");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setEditText("EMPTY");
    w->cbAllScriptsClick();
    EXPECT_TRUE(stepsEnded(w));
    check(w, "cbStopOnError", false);
    ScriptedMessages answers{platform::mr::OK};
    executeOne(w);
    EXPECT_EQ(answers.texts(), QStringList{"SCRIPT EXECUTED NOK"});
    EXPECT_EQ(rows("EMPTY"), QStringList{"1 E EMPTY STATEMENT"});
}

TEST_F(Script, LongStatementsAreShownAndRunWhole)
{
    // A block whose end a cut text would lose.
    auto block = [](int length) { return "begin\r\n-- " + QString(length - 22, u'x') + "\r\nnull; end;"; };
    const struct {
        int length;
        bool byRow;
    } cases[] = {{1899, false}, {1900, true}, {40000, true}};
    int counter = 0;
    for (const auto& c : cases) {
        // Loaded by another user.
        const QString text = block(c.length);
        OracleQuery q(main->osOracle);
        q.setSql("insert into zaqi_util.zaqi_exs values ('LONG', :c, 'N', :t, null, 'APP', sysdate)");
        q.declareVariable("c", VariableType::Integer);
        q.declareVariable("t", VariableType::Long);
        q.setVariable("c", ora::Value::integer(++counter));
        q.setVariable("t", text);
        q.execute();
    }
    sql("commit");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setEditText("LONG");
    for (size_t i = 0; i < std::size(cases); ++i) {
        statements();
        if (i == 0) {
            w->cbAllScriptsClick();
            EXPECT_TRUE(stepsEnded(w));
        } else {
            w->quSkripte->next();
            EXPECT_TRUE(stepsEnded(w));
        }
        const int length = cases[i].length - 2;  // CR LF is one line break in the view
        EXPECT_EQ(part<platform::Editor>(w, "meLong")->textLf().size(), length) << length;
        EXPECT_EQ(!statements().filter("where rowid=").isEmpty(), cases[i].byRow) << length;
    }
    // And the whole text runs.
    ScriptedMessages answers{platform::mr::OK};
    executeAll(w);
    EXPECT_EQ(rows("LONG", "script_stat||script_err"), (QStringList{"X", "X", "X"}));
}

// A long statement's text is read on the worker: the window answers meanwhile, and a
// text that comes for a row the user has left is not shown.
TEST_F(Script, ALongStatementIsReadOnTheWorker)
{
    const QString longText = "begin\r\n-- " + QString(2000, u'x') + "\r\nnull; end;";
    OracleQuery q(main->osOracle);
    q.setSql("insert into zaqi_util.zaqi_exs values ('LONGW', 1, 'N', :t, null, 'SYSTEM', sysdate)");
    q.declareVariable("t", VariableType::Long);
    q.setVariable("t", longText);
    q.execute();
    sql("insert into zaqi_util.zaqi_exs values ('LONGW', 2, 'N', 'select 2 from dual', null, 'SYSTEM', sysdate)");
    sql("commit");
    auto* w = opened();
    auto* view = part<platform::Editor>(w, "meLong");
    blockStatements("where rowid=:rid");
    part<QComboBox>(w, "cbAllScripts")->setEditText("LONGW");
    w->cbAllScriptsClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("where rowid=:rid"); }, 10000));
    EXPECT_FALSE(stepsEnded(w, 50)) << "the text is still held";
    EXPECT_TRUE(view->textLf().isEmpty());
    w->quSkripte->next();
    EXPECT_EQ(view->textLf(), "select 2 from dual");
    {
        ScriptedMessages answers{platform::mr::OK};
        main->osOracle->breakExecution();
        EXPECT_TRUE(stepsEnded(w));
    }
    EXPECT_EQ(view->textLf(), "select 2 from dual") << "the row left gets nothing";
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().blockUntilCancelled.reset();
    }
    w->quSkripte->first();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(view->textLf(), QString(longText).replace("\r\n", "\n"));
}

TEST_F(Script, EditingTheShownStatement)
{
    auto* w = registered("EDIT", "create table APP.E1 (a number)\r\n/\r\n");
    auto* view = part<platform::Editor>(w, "meLong");
    auto focus = [view](QEvent::Type type) {
        QFocusEvent e(type);
        QCoreApplication::sendEvent(view, &e);
    };
    focus(QEvent::FocusIn);
    focus(QEvent::FocusOut);
    EXPECT_TRUE(statements().filter("UPDATE").isEmpty()) << "nothing changed, nothing written";
    focus(QEvent::FocusIn);
    view->setText("create table APP.E2 (a number)\ntablespace USERS");
    focus(QEvent::FocusOut);
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("EDIT", "script_cont"), QStringList{"create table APP.E2 (a number)\r\ntablespace USERS"});
}

TEST_F(Script, StatusChangesAndTheirTransaction)
{
    auto* w = registered("STAT", "create table APP.ST1 (a number)\r\n/\r\ncreate table APP.ST2 (a number)\r\n/\r\n");
    {
        ScriptedMessages answers{platform::mr::OK};
        executeAll(w);
    }
    // Deleted and back: any status returns to N.
    part<QComboBox>(w, "cbShowType")->setCurrentIndex(4);
    EXPECT_TRUE(stepsEnded(w));
    part<QToolButton>(w, "spDelete")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("STAT", "script_stat"), (QStringList{"D", "X"}));
    part<QToolButton>(w, "spDelete")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("STAT", "script_stat"), (QStringList{"N", "X"}));
    sql("update zaqi_util.zaqi_exs set script_err='old' where script_name='STAT'");
    sql("commit");
    // Reset to N: pending until Commit; Rollback takes it back; No cancels it.
    auto reset = [w](int answer) {
        ScriptedMessages answers{answer};
        part<QToolButton>(w, "sbNeizvedeno")->click();
        EXPECT_TRUE(stepsEnded(w));
        EXPECT_EQ(answers.texts(), QStringList{"CHANGE STATUS TO NOT EXECUTED?"});
    };
    reset(platform::mr::Yes);
    EXPECT_EQ(rows("STAT", "script_stat"), (QStringList{"N", "X"})) << "not committed yet";
    EXPECT_TRUE(part<QPushButton>(w, "btRollback")->isEnabled());
    part<QPushButton>(w, "btRollback")->click();
    EXPECT_TRUE(stepsEnded(w));
    reset(platform::mr::Yes);
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("STAT", "script_stat||script_err"), (QStringList{"N", "N"}));
    sql("update zaqi_util.zaqi_exs set script_stat='X' where script_name='STAT'");
    sql("commit");
    reset(platform::mr::No);
    EXPECT_EQ(rows("STAT", "script_stat"), (QStringList{"X", "X"}));
}

TEST_F(Script, ANameWithAQuoteIsResetAndDeleted)
{
    sql("insert into zaqi_util.zaqi_exs (script_name,script_counter,script_stat,script_cont) values ('O''NEIL',1,'X','x')");
    sql("commit");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setEditText("O'NEIL");
    w->cbAllScriptsClick();
    EXPECT_TRUE(stepsEnded(w));
    {
        ScriptedMessages answers{platform::mr::Yes};
        part<QToolButton>(w, "sbNeizvedeno")->click();
        EXPECT_TRUE(stepsEnded(w));
    }
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("O''NEIL", "script_stat"), QStringList{"N"});
    ScriptedMessages answers{platform::mr::Yes};
    part<QToolButton>(w, "spDeleteAll")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"DELETE (PERMANENT)?"});
    EXPECT_TRUE(rows("O''NEIL").isEmpty());
}

// Owner mode (the database hosts several installations): only the connected user's rows.
TEST_F(Script, OwnerModeTouchesOnlyTheUsersRows)
{
    writeConfigFile("vecInstalacij", "SIM:MEMORY TRUE\r\n");
    for (const char* owner : {"SYSTEM", "APP"})
        for (int i = 1; i <= 2; ++i)
            sql(QString("insert into zaqi_util.zaqi_exs values ('OWN', %1, 'X', 'select 1 from dual', null, '%2', sysdate)")
                    .arg(i)
                    .arg(owner));
    sql("insert into zaqi_util.zaqi_exs values ('OTHER', 1, 'X', 'x', null, 'APP', sysdate)");
    sql("commit");
    auto* w = opened();
    EXPECT_TRUE(w->p_owner);
    QStringList names;
    for (int i = 0; i < part<QComboBox>(w, "cbAllScripts")->count(); ++i)
        names << part<QComboBox>(w, "cbAllScripts")->itemText(i);
    EXPECT_TRUE(names.contains("OWN"));
    EXPECT_FALSE(names.contains("OTHER"));
    part<QComboBox>(w, "cbAllScripts")->setEditText("OWN");
    w->cbAllScriptsClick();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->quSkripte->recordCount(), 2);
    {
        ScriptedMessages answers{platform::mr::Yes};
        part<QToolButton>(w, "sbNeizvedeno")->click();
        EXPECT_TRUE(stepsEnded(w));
    }
    part<QPushButton>(w, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(rows("OWN", "script_owner||script_stat"), (QStringList{"APPX", "SYSTEMN", "APPX", "SYSTEMN"}));
    // The delete page, too.
    part<QToolButton>(w, "tbDeleteMore")->click();
    EXPECT_TRUE(stepsEnded(w));
    auto* list = part<QListWidget>(w, "lbScripts");
    ASSERT_EQ(list->findItems("OWN", Qt::MatchExactly).size(), 1);
    list->findItems("OWN", Qt::MatchExactly)[0]->setSelected(true);
    ScriptedMessages answers{platform::mr::Yes};
    part<QPushButton>(w, "btDeleteChosen")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"DELETE CHOOSEN SCRIPTS : 1 ?"});
    EXPECT_EQ(rows("OWN", "script_owner"), (QStringList{"APP", "APP"}));
}

TEST_F(Script, ListFilters)
{
    sql("insert into zaqi_util.zaqi_exs values ('FLT', 1, 'X', 'create table a', null, 'SYSTEM', sysdate)");
    sql("insert into zaqi_util.zaqi_exs values ('FLT', 2, 'E', 'create table b', 'ORA-00955: name is already used', "
        "'SYSTEM', sysdate)");
    sql("insert into zaqi_util.zaqi_exs values ('FLT', 3, 'N', 'grant select on b', null, 'SYSTEM', sysdate)");
    sql("insert into zaqi_util.zaqi_exs values ('FLT', 4, 'D', 'CREATE TABLE c', null, 'SYSTEM', sysdate)");
    sql("commit");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setEditText("FLT");
    w->cbAllScriptsClick();
    EXPECT_TRUE(stepsEnded(w));
    const struct {
        int status;  // entry of the status box
        const char* error;
        const char* text;
        QStringList counters;
    } cases[] = {
        {4, "", "", {"1", "2", "3", "4"}},
        {0, "", "", {"3"}},
        {1, "", "", {"1"}},
        {2, "", "", {"4"}},
        {3, "", "", {"2"}},
        {4, "ALREADY", "", {"2"}},  // upper-cased error texts
        {4, "", "create table", {"1", "2", "4"}},
        {4, "", "create table  ", {"1", "2", "4"}},  // trailing blanks do not count
        {4, "", "nothing like it", {}},
    };
    for (const auto& c : cases) {
        part<QLineEdit>(w, "edNapaka")->setText(c.error);
        part<QLineEdit>(w, "edFilter")->setText(c.text);
        part<QComboBox>(w, "cbShowType")->setCurrentIndex(c.status);
        part<QComboBox>(w, "cbShowType")->setCurrentIndex(c.status == 4 ? 0 : 4);
        part<QComboBox>(w, "cbShowType")->setCurrentIndex(c.status);
        EXPECT_TRUE(stepsEnded(w));
        QStringList counters;
        for (w->quSkripte->first(); !w->quSkripte->eof(); w->quSkripte->next())
            counters << w->quSkripte->fieldByName("SCRIPT_COUNTER").asString();
        EXPECT_EQ(counters, c.counters) << c.status << " " << c.error << " " << c.text;
    }
}

TEST_F(Script, SearchFindsTheStatementInItsScript)
{
    addRows("FIND", 5, "N");
    auto* w = opened();
    part<QToolButton>(w, "tbSearch")->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(part<QWidget>(w, "paGlava")->isVisibleTo(w));
    part<QLineEdit>(w, "edFindScript")->setText("FI");
    part<QLineEdit>(w, "edFindFlt")->setText("select 4");
    part<QPushButton>(w, "btFind")->click();
    EXPECT_TRUE(stepsEnded(w));
    ASSERT_EQ(w->quFind->recordCount(), 1);
    EXPECT_EQ(part<QPlainTextEdit>(w, "meFindCont")->toPlainText(), "select 4 from dual");
    w->findDoubleClick();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_EQ(part<QStackedWidget>(w, "pcExec")->currentWidget()->objectName(), "tabExec");
    EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->currentText(), "FIND");
    EXPECT_EQ(w->quSkripte->recordCount(), 5) << "the found script is listed with every status";
    EXPECT_EQ(w->quSkripte->fieldByName("SCRIPT_COUNTER").asInteger(), 4);
    EXPECT_EQ(part<platform::Editor>(w, "meLong")->textLf(), "select 4 from dual");
}

// The registry's lists are read, and its statuses changed, on the worker: while the
// server holds the statement the window answers and the controls that start another read
// wait; a statement broken off says so and changes nothing; asked again, it lands as
// before; closing the window while it is held ends it without a word.
TEST_F(Script, ReadsAndStatusChangesRunOnTheWorker)
{
    addRows("HOLD", 3, "X");
    const auto selectHold = [](TfmScript* w) {
        auto* list = part<QListWidget>(w, "lbScripts");
        ASSERT_EQ(list->findItems("HOLD", Qt::MatchExactly).size(), 1);
        list->findItems("HOLD", Qt::MatchExactly)[0]->setSelected(true);
    };
    writeScript("reg1", "select 1 from dual\r\n/\r\nselect 2 from dual\r\n/\r\n");
    const auto loadReg1 = [](TfmScript* w) {
        part<QLineEdit>(w, "edSkripta")->setText("REG1");
        ASSERT_TRUE(w->btOpenFileClick());
    };
    const struct {
        const char* name;
        const char* page;    // the page's button
        const char* button;  // starts the statement
        const char* held;    // the statement held
        std::function<void(TfmScript*)> landed;
        bool asks = false;   // the button asks first (Yes)
        std::function<void(TfmScript*)> before = {};
        bool last = false;   // what it does cannot be done again
    } cases[] = {
        {"search", "tbSearch", "btFind", "script_name like :skripte",
         [](TfmScript* w) { EXPECT_EQ(w->quFind->recordCount(), 3); }},
        {"statistics", "tbStat", "btStatRefresh", "count\\(\\*\\) stevec from zaqi_util",
         [](TfmScript* w) {
             auto* table = part<QTableWidget>(w, "sgStat");
             ASSERT_EQ(table->rowCount(), 1);
             EXPECT_EQ(table->item(0, 0)->text(), "HOLD");
             EXPECT_EQ(table->item(0, 3)->text(), "3");
         }},
        {"statements", "tbRun", "tbRun", "SCRIPT_NAME=:SKRIPTA AND",
         [](TfmScript* w) {
             EXPECT_EQ(w->quSkripte->recordCount(), 3);
             EXPECT_EQ(part<platform::Editor>(w, "meLong")->textLf(), "select 1 from dual");
         }},
        {"filtered names", "tbRun", "spFltScript", "GROUP  BY SCRIPT_NAME",
         [](TfmScript* w) {
             EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->itemText(0), "HOLD");
             EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->currentText(), "HOLD");
             EXPECT_EQ(w->quSkripte->recordCount(), 3) << "and the first one's statements";
         }},
        {"names to delete", "tbDeleteMore", "tbDeleteMore", "script_name,count\\(\\*\\) from zaqi_util",
         [](TfmScript* w) {
             EXPECT_EQ(part<QListWidget>(w, "lbScripts")->findItems("HOLD", Qt::MatchExactly).size(), 1);
         }},
        {"reset to not executed", "tbRun", "sbNeizvedeno", "set script_stat='N'",
         [](TfmScript* w) {
             EXPECT_EQ(w->quSkripte->fieldByName("SCRIPT_STAT").asString(), "N") << "listed again";
             EXPECT_TRUE(part<QPushButton>(w, "btRollback")->isEnabled());
             part<QPushButton>(w, "btRollback")->click();
             EXPECT_TRUE(stepsEnded(w));
         },
         true},
        {"registration", "tbOpenF", "btScriptPut", "insert into zaqi_util\\.zaqi_exs",
         [this](TfmScript* w) {
             EXPECT_EQ(rows("REG1"), (QStringList{"1 N", "2 N"}));
             EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->currentText(), "REG1");
             EXPECT_EQ(w->quSkripte->recordCount(), 2);
         },
         false, loadReg1, true},
        {"deletion", "tbDeleteMore", "btDeleteChosen", "DELETE ZAQI_UTIL\\.ZAQI_EXS",
         [this](TfmScript* w) {
             EXPECT_TRUE(part<QListWidget>(w, "lbScripts")->findItems("HOLD", Qt::MatchExactly).isEmpty());
             EXPECT_TRUE(rows("HOLD").isEmpty());
         },
         true, selectHold, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = opened();
        part<QComboBox>(w, "cbAllScripts")->setEditText("HOLD");
        w->cbAllScriptsClick();
        EXPECT_TRUE(stepsEnded(w));
        part<QToolButton>(w, c.page)->click();
        EXPECT_TRUE(stepsEnded(w));
        part<QLineEdit>(w, "edFindScript")->setText("HO");
        part<QLineEdit>(w, "edStatScript")->setText("HO");
        if (c.before)
            c.before(w);
        statements();
        blockStatements(c.held);
        auto* button = part<QAbstractButton>(w, c.button);
        {
            ScriptedMessages answers;
            if (c.asks)
                answers.add(platform::mr::Yes);
            answers.add(platform::mr::OK);
            button->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return received(c.held); }, 10000));
            EXPECT_FALSE(stepsEnded(w, 50)) << "the statement is still held";
            for (const char* other : {"btFind", "btStatRefresh", "spFltScript", "spExecAllScript", "cbAllScripts"})
                EXPECT_FALSE(part<QWidget>(w, other)->isEnabled()) << other;
            main->osOracle->breakExecution();
            EXPECT_TRUE(stepsEnded(w));
            ASSERT_FALSE(answers.texts().isEmpty());
            EXPECT_TRUE(answers.texts().last().contains("ORA-01013")) << answers.texts().last().toStdString();
        }
        EXPECT_TRUE(button->isEnabled());
        {
            std::lock_guard<std::mutex> g(server->hooks().m);
            server->hooks().blockUntilCancelled.reset();
        }
        EXPECT_EQ(rows("HOLD", "script_stat"), (QStringList{"X", "X", "X"})) << "nothing changed";
        if (QLatin1String(c.button) == "btScriptPut") {
            EXPECT_TRUE(rows("REG1").isEmpty()) << "nothing registered";
        }
        {
            ScriptedMessages answers;
            if (c.asks)
                answers.add(platform::mr::Yes);
            button->click();
            EXPECT_TRUE(stepsEnded(w));
        }
        c.landed(w);
        if (c.last) {
            w->close();
            continue;
        }
        blockStatements(c.held);
        ScriptedMessages none;
        if (c.asks)
            none.add(platform::mr::Yes);
        button->click();
        closeWhenHeld(w, c.held);
    }
}

// A row's status toggled (button or double click), the shown statement edited and the
// listed rows deleted write on the worker: while the server holds the write the window
// answers and the controls that start another read or write wait; broken off, the write
// says so and changes nothing; done again, it lands committed as before; closing the
// window while it is held ends it without a word and leaves no transaction open.
TEST_F(Script, RowWritesRunOnTheWorker)
{
    int edits = 0;
    const auto editFirst = [&edits](TfmScript* w) {
        auto* view = part<platform::Editor>(w, "meLong");
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(view, &in);
        view->setText(QString("select %1 from dual\nwhere 1=1").arg(++edits * 10));
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(view, &out);
    };
    const auto doubleClickSecond = [](TfmScript* w) {
        auto* grid = part<QTableView>(w, "dbgSkripte");
        const QPoint cell = grid->visualRect(grid->model()->index(1, w->quSkripte->fieldByName("SCRIPT_STAT").index()))
                                .center();
        ASSERT_TRUE(grid->viewport()->rect().contains(cell));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    };
    const struct {
        const char* name;
        const char* held;  // the write's statement held
        int listed;        // the entry of the status box
        std::function<void(TfmScript*)> act;
        QStringList landed;  // counter, status and statement of the rows once it landed
        bool asks = false;
    } cases[] = {
        {"toggle", "FOR UPDATE NOWAIT", 4, [](TfmScript* w) { part<QToolButton>(w, "spDelete")->click(); },
         {"1 D select 1 from dual", "2 X select 2 from dual", "3 E select 3 from dual"}},
        {"double click", "FOR UPDATE NOWAIT", 4, doubleClickSecond,
         {"1 X select 1 from dual", "2 D select 2 from dual", "3 E select 3 from dual"}},
        {"edit", "FOR UPDATE NOWAIT", 4, editFirst,
         {"1 X select 20 from dual\r\nwhere 1=1", "2 X select 2 from dual", "3 E select 3 from dual"}},
        {"delete listed", "DELETE FROM ZAQI_UTIL", 1, [](TfmScript* w) { part<QToolButton>(w, "spDeleteAll")->click(); },
         {"3 E select 3 from dual"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql("delete zaqi_util.zaqi_exs where script_name='ROWS'");
        addRows("ROWS", 3, "X");
        sql("update zaqi_util.zaqi_exs set script_stat='E' where script_name='ROWS' and script_counter=3");
        sql("commit");
        const QStringList before = rows("ROWS", "script_counter||' '||script_stat||' '||script_cont");
        edits = 0;
        auto* w = opened();
        w->resize(900, 600);
        w->show();
        part<QComboBox>(w, "cbAllScripts")->setEditText("ROWS");
        w->cbAllScriptsClick();
        part<QComboBox>(w, "cbShowType")->setCurrentIndex(c.listed);
        ASSERT_TRUE(stepsEnded(w));
        statements();
        blockStatements(c.held);
        {
            ScriptedMessages answers;
            if (c.asks)
                answers.add(platform::mr::Yes);
            answers.add(platform::mr::OK);
            c.act(w);
            ASSERT_TRUE(QTest::qWaitFor([&] { return received(c.held); }, 10000));
            EXPECT_FALSE(stepsEnded(w, 50)) << "the write is still held";
            for (const char* other : {"spDelete", "spDeleteAll", "sbNeizvedeno", "spExecAllScript", "dbgSkripte",
                                      "cbAllScripts"})
                EXPECT_FALSE(part<QWidget>(w, other)->isEnabled()) << other;
            main->osOracle->breakExecution();
            EXPECT_TRUE(stepsEnded(w));
            ASSERT_FALSE(answers.texts().isEmpty());
            EXPECT_TRUE(answers.texts().last().contains("ORA-01013")) << answers.texts().last().toStdString();
        }
        releaseHeld();
        EXPECT_EQ(rows("ROWS", "script_counter||' '||script_stat||' '||script_cont"), before) << "nothing changed";
        EXPECT_FALSE(main->osOracle->inTransaction());
        EXPECT_TRUE(part<QWidget>(w, "spDelete")->isEnabled());
        {
            ScriptedMessages answers;
            if (c.asks)
                answers.add(platform::mr::Yes);
            c.act(w);
            EXPECT_TRUE(stepsEnded(w));
        }
        EXPECT_EQ(rows("ROWS", "script_counter||' '||script_stat||' '||script_cont"), c.landed) << "committed";
        EXPECT_FALSE(main->osOracle->inTransaction());
        // The window shows what the rows now hold.
        QStringList shown;
        for (w->quSkripte->first(); !w->quSkripte->eof() && !w->quSkripte->isEmpty(); w->quSkripte->next())
            shown << w->quSkripte->fieldByName("SCRIPT_COUNTER").asString() + ' ' +
                         w->quSkripte->fieldByName("SCRIPT_STAT").asString() + ' ' +
                         w->quSkripte->fieldByName("SCRIPT_CONT").asString();
        EXPECT_EQ(shown, c.asks ? QStringList{} : c.landed);

        // Closed while the next write is held: it ends without a word and changes nothing.
        sql("update zaqi_util.zaqi_exs set script_stat='X' where script_name='ROWS' and script_stat<>'E'");
        sql("commit");
        w->quSkripte->first();
        const QStringList settled = rows("ROWS", "script_counter||' '||script_stat||' '||script_cont");
        statements();
        blockStatements(c.held);
        ScriptedMessages none;
        if (c.asks)
            none.add(platform::mr::Yes);
        if (QLatin1String(c.name) == "delete listed") {
            part<QComboBox>(w, "cbShowType")->setCurrentIndex(3);
            ASSERT_TRUE(stepsEnded(w));
        }
        c.act(w);
        closeWhenHeld(w, c.held);
        EXPECT_EQ(rows("ROWS", "script_counter||' '||script_stat||' '||script_cont"), settled);
        EXPECT_FALSE(main->osOracle->inTransaction());
    }
}

// Another session holding a row: the status toggle's lock does not wait (ORA-00054, nothing
// written); the delete of the listed rows waits for the lock while the window answers,
// and lands when the other session lets the row go, each row committed as it goes.
TEST_F(Script, RowWritesMeetAnotherSessionsLock)
{
    addRows("LOCKED", 3, "X");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setEditText("LOCKED");
    w->cbAllScriptsClick();
    part<QComboBox>(w, "cbShowType")->setCurrentIndex(1);
    ASSERT_TRUE(stepsEnded(w));
    w->quSkripte->moveTo(1);
    OracleSession other;
    logOn(other);
    OracleQuery lock(&other);
    lock.setSql("select script_stat from zaqi_util.zaqi_exs where script_name='LOCKED' and script_counter=2 for update");
    lock.execute();
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QToolButton>(w, "spDelete")->click();
        EXPECT_TRUE(stepsEnded(w));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-00054")) << answers.texts()[0].toStdString();
    }
    EXPECT_EQ(rows("LOCKED", "script_stat"), (QStringList{"X", "X", "X"}));
    EXPECT_FALSE(main->osOracle->inTransaction());

    ScriptedMessages answers{platform::mr::Yes};
    part<QToolButton>(w, "spDeleteAll")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows("LOCKED").size() == 2; }, 10000))
        << "the first row is deleted and committed";
    EXPECT_FALSE(stepsEnded(w, 100)) << "the second waits for the lock";
    EXPECT_FALSE(part<QWidget>(w, "spDeleteAll")->isEnabled());
    other.rollback();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_TRUE(rows("LOCKED").isEmpty());
    EXPECT_EQ(answers.texts(), QStringList{"DELETE (PERMANENT)?"});
    EXPECT_EQ(w->quSkripte->recordCount(), 0) << "listed again";
    EXPECT_FALSE(main->osOracle->inTransaction());
}

// Opening reads on the worker too: a held read leaves the new window answering; broken
// off, it says so and the reads after it still come.
TEST_F(Script, OpeningDoesNotWaitForTheServer)
{
    sql("insert into zaqi_util.zaqi_exs values ('OPENED', 1, 'X', 'x', null, 'SYSTEM', sysdate)");
    sql("commit");
    blockStatements("from dba_tab_columns");
    ScriptedMessages answers{platform::mr::OK};
    auto* w = open<TfmScript>();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from dba_tab_columns"); }, 10000));
    EXPECT_FALSE(stepsEnded(w, 50)) << "the read is still held";
    EXPECT_FALSE(part<QWidget>(w, "cbAllScripts")->isEnabled());
    main->osOracle->breakExecution();
    EXPECT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    EXPECT_NE(part<QComboBox>(w, "cbAllScripts")->findText("OPENED"), -1) << "the names came after it";
    EXPECT_TRUE(part<QWidget>(w, "cbAllScripts")->isEnabled());
    std::lock_guard<std::mutex> g(server->hooks().m);
    server->hooks().blockUntilCancelled.reset();
}

TEST_F(Script, StatisticsPerScript)
{
    sql("insert into zaqi_util.zaqi_exs values ('ST_A', 1, 'X', 'x', null, 'SYSTEM', sysdate)");
    sql("insert into zaqi_util.zaqi_exs values ('ST_A', 2, 'E', 'x', 'e', 'SYSTEM', sysdate - 1/86400)");
    sql("insert into zaqi_util.zaqi_exs values ('ST_B', 1, 'N', 'x', null, 'SYSTEM', sysdate - 1)");
    sql("commit");
    auto* w = opened();
    part<QToolButton>(w, "tbStat")->click();
    EXPECT_TRUE(stepsEnded(w));
    auto* table = part<QTableWidget>(w, "sgStat");
    part<QLineEdit>(w, "edStatScript")->setText("ST_");
    part<QPushButton>(w, "btStatRefresh")->click();
    EXPECT_TRUE(stepsEnded(w));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "ST_A") << "one row, although its statements have two dates";
    EXPECT_EQ(table->item(0, 3)->text(), "1");
    EXPECT_EQ(table->item(0, 5)->text(), "1");
    EXPECT_EQ(table->item(1, 4)->text(), "1");
    part<QCheckBox>(w, "cbE")->setChecked(true);
    part<QPushButton>(w, "btStatRefresh")->click();
    EXPECT_TRUE(stepsEnded(w));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "ST_A");
    part<QPushButton>(w, "btShowScript")->click();
    EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->currentText(), "ST_A");
    EXPECT_EQ(part<QStackedWidget>(w, "pcExec")->currentWidget()->objectName(), "tabExec");
}

TEST_F(Script, TheDeleteKeyRemovesTheChosenScript)
{
    sql("insert into zaqi_util.zaqi_exs values ('GONE', 1, 'X', 'x', null, 'SYSTEM', sysdate)");
    sql("commit");
    auto* w = opened();
    part<QComboBox>(w, "cbAllScripts")->setCurrentIndex(part<QComboBox>(w, "cbAllScripts")->findText("GONE"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(part<QComboBox>(w, "cbAllScripts"), &key);
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_TRUE(rows("GONE").isEmpty());
    EXPECT_EQ(part<QComboBox>(w, "cbAllScripts")->findText("GONE"), -1);
}

TEST_F(Script, Slovenian)
{
    main->currLanguage = "SLO";
    main->setSharedTexts();
    auto* w = registered("SLO", "create table APP.SLO (a number)\r\n/\r\n");
    EXPECT_TRUE(w->windowTitle().startsWith("IZVAJANJE SKRIPT  (SYSTEM@sim:memory)"));
    EXPECT_EQ(part<QPushButton>(w, "btScriptPut")->text(), "Shrani v tabelo");
    for (const auto& [name, caption] : {std::pair{"tbOpenF", "Odpri"}, std::pair{"tbRun", "Izvedi"},
                                        std::pair{"tbExit", "Izhod"}, std::pair{"spExecOne", "Trenutna"},
                                        std::pair{"spExecAllScript", "Vse"}, std::pair{"tbLargeRB", "Velik RB"}})
        EXPECT_EQ(part<QToolButton>(w, name)->text(), QString::fromUtf8(caption)) << name;
    EXPECT_EQ(part<QToolButton>(w, "spExecAllScript")->toolTip(), "Izvedi vse skripte");
    EXPECT_EQ(part<QPushButton>(w, "btStop")->text(), main->nizStop);
    EXPECT_EQ(part<QComboBox>(w, "cbShowType")->itemText(0), QString::fromUtf8("N - NEIZVRŠENI"));
    EXPECT_EQ(part<QComboBox>(w, "cbShowType")->itemText(4), "A - VSI");
    EXPECT_EQ(part<QComboBox>(w, "cbStat")->itemText(4), "ALL");
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    executeAll(w);
    part<QLineEdit>(w, "edSkripta")->setText("SLO");
    EXPECT_FALSE(putIntoTable(w));
    EXPECT_EQ(answers.texts(), (QStringList{QString::fromUtf8("USPEŠNO IZVEDENE SKRIPTE"), "SKRIPTA NI PRAZNA :1 ZAPISOV"}));
}

// "Large RB" switches the large rollback segment as the main window's item does: the
// button shows the switch's mark and the label the segment's state; an activation shows
// the mark however it was switched meanwhile.
TEST_F(Script, LargeRBSwitchesTheSegmentAndShowsItsState)
{
    main->currLargeRBName = "LARGERB";
    auto* w = opened();
    auto* button = part<QToolButton>(w, "tbLargeRB");
    auto* state = part<QLabel>(w, "laLargeRB");
    EXPECT_EQ(state->text(), "OFFLINE");
    const QString status = "select status from dba_rollback_segs where segment_name = 'LARGERB'";
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    button->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_TRUE(main->largeRBMarked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(state->text(), "ONLINE");
    EXPECT_EQ(rowsOf(status), QList<QStringList>{{"ONLINE"}});
    button->click();
    EXPECT_TRUE(stepsEnded(w));
    EXPECT_FALSE(main->largeRBMarked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(state->text(), "OFFLINE");
    EXPECT_EQ(rowsOf(status), QList<QStringList>{{"OFFLINE"}});
    EXPECT_EQ(answers.texts(), (QStringList{"LARGERB :ONLINE", "LARGERB :OFFLINE"}));
    for (bool marked : {true, false}) {
        main->setLargeRBMarked(marked);
        static_cast<shell::ToolWindow*>(w)->FormActivate();
        EXPECT_EQ(button->isChecked(), marked);
    }
}

// The main window's side of the batch command: a modal window is waited for.
class ScriptHost : public shell::BatchHost {
public:
    explicit ScriptHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown) override
    {
        shown = qobject_cast<TfmScript*>(window);
        shown->tiClose->setInterval(0);  // the close after the run, without its second
        if (prepare)
            prepare(shown);
        QEventLoop wait;
        QObject::connect(shown, &shell::ToolWindow::closed, &wait, [this, &wait] {
            closed = true;
            wait.quit();
        });
        QTimer::singleShot(waitMs, &wait, &QEventLoop::quit);
        window->show();
        wait.exec();
    }
    void tbErrorsClick() override {}
    QPointer<TfmScript> shown;
    bool closed = false;
    std::function<void(TfmScript*)> prepare;
    int waitMs = 15000;

private:
    MainContext& context_;
};

TEST_F(Script, BatchCommand)
{
    shell::registerWindowClass<TfmScript>();
    writeScript("batch1", "create table APP.BT1 (a number)\r\n/\r\ninsert into APP.BT1 values (1)\r\n/\r\n");
    auto runLine = [this](const QString& line, ScriptHost& host) {
        shell::BatchCall call(host, shell::splitCommand(line), 1);
        main->pExecuteScriptNapaka = false;
        statements();
        TfmScript::batchScript(call);
    };
    {
        ScriptHost host(*main);
        runLine("SCRIPT BATCH1 C:\\SCRIPTS", host);
        EXPECT_TRUE(host.closed) << "registered, run, closed";
        EXPECT_EQ(rows("BATCH1"), (QStringList{"1 X", "2 X"}));
        EXPECT_EQ(rowsOf("select a from APP.BT1"), QList<QStringList>{{"1"}});
        EXPECT_FALSE(main->pExecuteScriptNapaka);
        EXPECT_EQ(main->currentScript, "BATCH1");
    }
    {
        ScriptHost host(*main);
        runLine("SCRIPT BATCH1 C:\\SCRIPTS", host);
        EXPECT_TRUE(host.closed);
        EXPECT_TRUE(statements().filter("APP.BT1").isEmpty()) << "a registered script does not run again";
    }
    {
        // A failing statement with "Break on error": the window stays open and the batch learns it.
        writeScript("batch2", "insert into APP.NONE values (1)\r\n/\r\n");
        ScriptHost host(*main);
        host.waitMs = 2500;
        ScriptedMessages answers{platform::mr::Yes};
        runLine("SCRIPT BATCH2 C:\\SCRIPTS", host);
        ASSERT_TRUE(host.shown);
        EXPECT_FALSE(host.closed);
        EXPECT_TRUE(main->pExecuteScriptNapaka);
        EXPECT_EQ(answers.texts().size(), 1u);
        host.shown->close();
    }
    {
        // Without it the window closes, and the batch still learns of the failure.
        writeScript("batch3", "insert into APP.NONE values (1)\r\n/\r\n");
        ScriptHost host(*main);
        host.prepare = [](TfmScript* w) { part<QCheckBox>(w, "cbStopOnError")->setChecked(false); };
        ScriptedMessages answers{platform::mr::OK};
        runLine("SCRIPT BATCH3 C:\\SCRIPTS", host);
        EXPECT_TRUE(host.closed);
        EXPECT_EQ(answers.texts(), QStringList{"SCRIPTS EXECUTED NOK"});
        EXPECT_TRUE(main->pExecuteScriptNapaka);
    }
    {
        // A registration that fails runs nothing and keeps the window open.
        writeScript("batch_with_a_name_longer_than_thirty", "create table APP.BT4 (a number)\r\n/\r\n");
        ScriptHost host(*main);
        host.waitMs = 2500;
        ScriptedMessages answers{platform::mr::OK};
        runLine("SCRIPT BATCH_WITH_A_NAME_LONGER_THAN_THIRTY C:\\SCRIPTS", host);
        ASSERT_TRUE(host.shown);
        EXPECT_FALSE(host.closed);
        EXPECT_TRUE(main->pExecuteScriptNapaka);
        EXPECT_TRUE(host.shown->p_napaka);
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].contains("ORA-12899")) << answers.texts()[0].toStdString();
        EXPECT_TRUE(statements().filter("APP.BT4").isEmpty());
        host.shown->close();
    }
    shell::registerWindowClass("TfmScript", nullptr);
}

// After the batch's script stopped at a failed statement, "Execute All" in its window
// runs only the statements not yet executed: the failed one is still failed, so the
// batch still learns of the failure, until that statement has run successfully or the
// user has set it aside; a reset to N that is rolled back gives the failure back.
TEST_F(Script, AHalfFailedScriptStaysFailedUntilItsFailedStatementIsDealtWith)
{
    shell::registerWindowClass<TfmScript>();
    const QString text = "create table APP.HF1 (a number)\r\n/\r\ninsert into APP.HF1 values (1)\r\n/\r\n"
                         "insert into APP.HF2 values (1)\r\n/\r\ninsert into APP.HF1 values (2)\r\n/\r\n";
    const struct {
        const char* name;
        std::function<void(TfmScript*)> dealWith;
        bool napaka;
    } cases[] = {
        {"HALF1", [](TfmScript*) {}, true},
        {"HALF2",
         [this](TfmScript* w) {
             sql("create table APP.HF2 (a number)");
             ScriptedMessages answers{platform::mr::OK};
             executeOne(w);
             EXPECT_EQ(answers.texts(), QStringList{"SCRIPT EXECUTED OK"});
             sql("drop table APP.HF2");
         },
         false},
        {"HALF3",
         [](TfmScript* w) {
             part<QToolButton>(w, "spDelete")->click();
             EXPECT_TRUE(stepsEnded(w));
         },
         false},
        {"HALF4",
         [](TfmScript* w) {
             ScriptedMessages answers{platform::mr::Yes};
             part<QToolButton>(w, "sbNeizvedeno")->click();
             EXPECT_TRUE(stepsEnded(w));
             part<QPushButton>(w, "btRollback")->click();
             EXPECT_TRUE(stepsEnded(w));
         },
         true},
    };
    for (const auto& c : cases) {
        sql("begin execute immediate 'drop table APP.HF1'; exception when others then null; end;");
        writeScript(c.name, text);
        ScriptHost host(*main);
        host.waitMs = 1500;
        main->pExecuteScriptNapaka = false;
        {
            ScriptedMessages answers{platform::mr::Yes};
            shell::BatchCall call(host, shell::splitCommand(QString("SCRIPT %1 C:\\SCRIPTS").arg(c.name)), 1);
            TfmScript::batchScript(call);
        }
        ASSERT_TRUE(host.shown) << c.name;
        EXPECT_FALSE(host.closed) << c.name << ": the stopped run stays open";
        TfmScript* w = host.shown;
        {
            ScriptedMessages answers{platform::mr::OK};
            executeAll(w);
            EXPECT_EQ(answers.texts(), QStringList{"SCRIPTS EXECUTED NOK"}) << c.name;
        }
        EXPECT_EQ(rows(c.name, "script_counter||script_stat"), (QStringList{"1X", "2X", "3E", "4X"})) << c.name;
        EXPECT_TRUE(main->pExecuteScriptNapaka) << c.name << ": the failed statement did not run again";
        part<QComboBox>(w, "cbShowType")->setCurrentIndex(3);  // the failed statements
        EXPECT_TRUE(stepsEnded(w));
        ASSERT_EQ(w->quSkripte->recordCount(), 1) << c.name;
        c.dealWith(w);
        EXPECT_EQ(main->pExecuteScriptNapaka, c.napaka) << c.name;
        w->close();
    }
    shell::registerWindowClass("TfmScript", nullptr);
}

// "Save Script" writes the edited text back to the file it was read from.
TEST_F(Script, SaveScriptWritesTheLoadedFileBack)
{
    auto* w = opened();
    auto* save = part<QPushButton>(w, "btSaveScript");
    {
        ScriptedMessages answers{platform::mr::OK};
        save->setEnabled(true);
        save->click();
        EXPECT_EQ(answers.texts(), QStringList{"No file defined!"});
    }
    writeScript("saved", "select 1 from dual\r\n/\r\n");
    part<QLineEdit>(w, "edSkripta")->setText("SAVED");
    ASSERT_TRUE(w->btOpenFileClick());
    EXPECT_FALSE(save->isEnabled()) << "nothing to save after a load";
    auto* memo = w->findChild<platform::Editor*>("meVse");
    ASSERT_TRUE(memo);
    memo->addLine("select 2 from dual");
    EXPECT_TRUE(save->isEnabled());
    ScriptedMessages answers{platform::mr::OK};
    save->click();
    EXPECT_EQ(answers.texts(), QStringList{main->nizDone});
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(platform::readTextLines(dataDir() + "/drives/c/scripts/saved.sql"),
              (QStringList{"select 1 from dual", "/", "select 2 from dual"}));
}

// "Put into Table" and the statistics' "Refresh" carry the modal results OK and Retry:
// in the window a batch shows modally they close it too; elsewhere they do not.
TEST_F(Script, PutIntoTableAndStatisticsRefreshCloseTheModalWindow)
{
    writeScript("modal1", "select 1 from dual\r\n/\r\n");
    const struct {
        const char* button;
        int result;
    } cases[] = {{"btScriptPut", platform::mr::OK}, {"btStatRefresh", platform::mr::Retry}};
    for (const auto& c : cases) {
        auto* w = opened();
        part<QLineEdit>(w, "edSkripta")->setText("MODAL1");
        w->btOpenFileClick();
        QTimer::singleShot(0, w, [w, c] { part<QPushButton>(w, c.button)->click(); });
        QTimer::singleShot(5000, w, [w] { w->close(); });
        EXPECT_EQ(shell::execModal(w), c.result) << c.button;
        EXPECT_FALSE(w->isVisible()) << c.button;
    }
    auto* w = opened();
    w->show();
    part<QPushButton>(w, "btStatRefresh")->click();
    EXPECT_TRUE(w->isVisible()) << "not modal: it stays";
    EXPECT_EQ(w->modalResult(), 0);
}

// In a run over hosted installations the script is registered for the connected user
// and its statements, and the files its rows name, are retargeted to the installation.
TEST_F(Script, AHostedRunRegistersAndRunsForTheInstallation)
{
    shell::registerWindowClass<TfmScript>();
    main->currMoreInstall = true;
    main->currUserAsVlmr = "APP";
    main->currUserAsKornab = "APP";
    sql("insert into zaqi_util.zaqi_exs values ('HOSTED', 1, 'X', 'x', null, 'OTHER', sysdate)");
    sql("commit");
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/h.sql",
                                    "create or replace procedure VLMR.HP is begin null; end;\r\n/\r\n"));
    writeScript("hosted", "create table VLMR.H1 (a number)\r\n/\r\n#PL/SQL#C:\\PLSQL\\H.SQL\r\n/\r\n");
    ScriptHost host(*main);
    shell::BatchCall call(host, shell::splitCommand("SCRIPT HOSTED C:\\SCRIPTS"), 1, true);
    TfmScript::batchScript(call);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(rows("HOSTED", "script_owner||' '||script_stat||' '||script_cont"),
              (QStringList{"OTHER X x", "SYSTEM X create table APP.H1 (a number)", "SYSTEM X #PL/SQL#C:\\PLSQL\\H.SQL"}));
    EXPECT_EQ(rowsOf("select object_name from dba_objects where owner='APP' and object_name like 'H%' order by 1"),
              (QList<QStringList>{{"H1"}, {"HP"}}));
    shell::registerWindowClass("TfmScript", nullptr);
}

}  // namespace
