// The hosted installations' import-log page: the failed triggers of an import log cut
// out, retargeted and run again, the audit objects' special blocks, and the move of an
// installation's own script table into the registry (sim:memory).
#include "admin/moreInstall.h"
#include "admin/moreinstallloglogic.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "shell/maincontext.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// Builds a log line of exactly 80 characters by padding the given start with 'x'; a start of 80 or
// more comes back unchanged. The one use, " \"  v_a := 'a" of 13 characters, gets 67 'x' added.
QString line80(const char* start)
{
    QString s = QString::fromUtf8(start);
    while (s.size() < 80)
        s += u'x';
    return s;
}

// Table-driven check of failedTriggers: each case gives the raw import-log lines and the
// statements expected back, each with its joined text, its first line and whether an END; closed
// it. Only lines beginning with upper-case CREATE TRIGGER open a statement, and no IMP- header is
// needed before one, as the cases without it show.
TEST(MoreUsersLogLogic, FailedTriggersAreCutOutOfTheLog)
{
    // Exactly 80 characters, with an opening quote and no closing one. The next line after the
    // copy closed with a quote is joined straight on, with its leading blanks and quote gone
    // (…yyy';). After the bare copy, END; still starts a line of its own.
    const QString longLine = line80(" \"  v_a := 'a");
    const struct {
        const char* what;
        QStringList log;
        std::vector<moreinstall::LogStatement> found;
    } cases[] = {
        {"no trigger", {"IMP-00017: following statement failed", " \"CREATE TABLE \"A\" (\"X\" NUMBER)\""}, {}},
        {"lower case is not a trigger", {" \"create trigger a.b before insert on c\"", " \"BEGIN\"", " \"END;\""}, {}},
        {"quotes removed, lines joined by CR LF",
         {"IMP-00017: following statement failed with ORACLE error 4098:",
          " \"CREATE TRIGGER \"VLMR\".BT1 BEFORE INSERT ON \"VLMR\".\"T\"\"", " \"FOR EACH ROW\"", " \"BEGIN\"",
          " \"  NULL;\"", " \"END;\"", "IMP-00041: Warning"},
         {{" CREATE TRIGGER VLMR.BT1 BEFORE INSERT ON VLMR.T\r\n FOR EACH ROW\r\n BEGIN\r\n   NULL;\r\n END;",
           " CREATE TRIGGER VLMR.BT1 BEFORE INSERT ON VLMR.T", true}}},
        {"a long line goes on in the next; END; starts a line of its own",
         {" \"CREATE TRIGGER VLMR.BT2 BEFORE INSERT ON VLMR.T\"", " \"BEGIN\"", longLine + u'"', " \"   yyy';\"",
          longLine, " \"END;\""},
         {{QStringLiteral(" CREATE TRIGGER VLMR.BT2 BEFORE INSERT ON VLMR.T\r\n BEGIN\r\n") +
               moreinstall::removeQuotes(longLine) + QStringLiteral("yyy';\r\n") +
               moreinstall::removeQuotes(longLine) + QStringLiteral("\r\n END;"),
           " CREATE TRIGGER VLMR.BT2 BEFORE INSERT ON VLMR.T", true}}},
        {"a nested block ends at the outer END;",
         {"\"CREATE TRIGGER T1\"", "\"BEGIN\"", "\"  BEGIN\"", "\"    NULL;\"", "\"  END;\"", "\"END;\"",
          "\"CREATE TRIGGER T2\"", "\"begin\"", "\"end;\""},
         {{"CREATE TRIGGER T1\r\nBEGIN\r\n  BEGIN\r\n    NULL;\r\n  END;\r\nEND;", "CREATE TRIGGER T1", true},
          {"CREATE TRIGGER T2\r\nbegin\r\nend;", "CREATE TRIGGER T2", true}}},
        {"a CR at the line end is not part of the line",
         {"\"CREATE TRIGGER T1\"\r", "\"BEGIN\"\r", "\"END;\"\r"},
         {{"CREATE TRIGGER T1\r\nBEGIN\r\nEND;", "CREATE TRIGGER T1", true}}},
        {"a statement left open ends unfinished at the next trigger and at the end",
         {"\"CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW CALL P\"", "\"CREATE TRIGGER T2\"", "\"BEGIN\"",
          "\"END;\"", "\"CREATE TRIGGER T3\"", "\"BEGIN\""},
         {{"CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW CALL P",
           "CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW CALL P", false},
          {"CREATE TRIGGER T2\r\nBEGIN\r\nEND;", "CREATE TRIGGER T2", true},
          {"CREATE TRIGGER T3\r\nBEGIN", "CREATE TRIGGER T3", false}}},
    };
    // The size check is an ASSERT, so a count mismatch stops the test before the loop compares
    // fields by index; each failure names its case through c.what.
    for (const auto& c : cases) {
        const std::vector<moreinstall::LogStatement> found = moreinstall::failedTriggers(c.log);
        ASSERT_EQ(found.size(), c.found.size()) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.found[i].text) << c.what;
            EXPECT_EQ(found[i].firstLine, c.found[i].firstLine) << c.what;
            EXPECT_EQ(found[i].complete, c.found[i].complete) << c.what;
        }
    }

    // trimLeadingBlanks drops only leading blanks and keeps trailing ones. The last check expects
    // the result cut to 100 characters: one blank plus 150 'a' comes back as 100.
    EXPECT_EQ(moreinstall::trimLeadingBlanks(QStringLiteral("   ab")), QStringLiteral("ab"));
    EXPECT_EQ(moreinstall::trimLeadingBlanks(QStringLiteral("ab  ")), QStringLiteral("ab  "));
    EXPECT_EQ(moreinstall::trimLeadingBlanks(QStringLiteral(" ") + QString(150, u'a')).size(), 100);
}

TEST(MoreUsersLogLogic, LogNamesAndSpecialBlocks)
{
    // The folder ends in a separator and the names are appended directly. For VTEP1 the VLMR-role
    // log is VTEP1.log and the KORNAB-role log is ktep1.log, the same pattern as the fixture's
    // VTEP7.log and ktep7.log.
    const moreinstall::ImportLogs logs = moreinstall::importLogs(QStringLiteral("c:\\importlog\\"), "VTEP1");
    EXPECT_EQ(logs.vlmr, QStringLiteral("c:\\importlog\\VTEP1.log"));
    EXPECT_EQ(logs.kornab, QStringLiteral("c:\\importlog\\ktep1.log"));

    // Each pair is a script file's text and the statement run from it. A closing line holding only
    // /, and the blank lines and trailing blanks after the body, are dropped. CR LF inside the
    // body stays, and a / inside a statement, as in 1/2, is kept.
    const std::pair<const char*, const char*> blocks[] = {
        {"create procedure p is\nbegin\n  null;\nend;\n/\n", "create procedure p is\nbegin\n  null;\nend;"},
        {"create procedure p is\r\nbegin null; end;\r\n/\r\n\r\n", "create procedure p is\r\nbegin null; end;"},
        {"begin null; end;  \n\n", "begin null; end;"},
        {"select 1/2 from dual", "select 1/2 from dual"},
    };
    for (const auto& [file, statement] : blocks)
        EXPECT_EQ(moreinstall::specialBlockStatement(QString::fromUtf8(file)), QString::fromUtf8(statement)) << file;
    // Fourteen names in a fixed order starting with bt107par.sql; the special-blocks test writes
    // one file per name and checks the order they run in.
    EXPECT_EQ(moreinstall::specialBlockFiles().size(), 14);
    EXPECT_EQ(moreinstall::specialBlockFiles().first(), QStringLiteral("bt107par.sql"));
}

// The demo installation on the test's server, and a second one, 7, with its schema users
// VTEP7 and KTEP7 and a table of each.
class MoreUsersLog : public testsupport::WindowTest {
protected:
    // The base SetUp runs first so sql() and main are ready. Then every listed installation, the
    // demo one included, is pointed at sim:memory, and installation 7 is added with its two schema
    // users and their passwords. Those users each get a table to hang triggers on.
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("update zaqi_util.zaqi_instalations set instance = 'sim:memory'");
        sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, user_vlmr, pass_vlmr, "
            "user_kornab, pass_kornab) values (7, 'VTEP7', 'sim:memory', 'VTEP7', 'GV7', 'KTEP7', 'GK7')");
        // Commits the installation rows through main's session before any window opens and reads
        // the list.
        main->osOracle->commit();
        for (const char* user : {"VTEP7 identified by GV7", "KTEP7 identified by GK7"})
            sql(QStringLiteral("create user %1").arg(QLatin1String(user)));
        sql("grant connect, dba to VTEP7, KTEP7");
        sql("create table VTEP7.T1 (X number)");
        sql("create table KTEP7.T2 (X number)");
        // The log folder lies under the configuration directory and is created if absent. open()
        // hands it to the window with a trailing / so file names can be appended directly.
        logDir = QDir(configDir()).filePath(QStringLiteral("importlog"));
        QDir().mkpath(logDir);
    }
    TfmMoreUsers& open()
    {
        window = WindowTest::open<TfmMoreUsers>();
        window->show();
        part<QLineEdit>(window, "edLogDir")->setText(logDir + u'/');
        return *window;
    }
    // Makes the installation of the index the list's current row, as a click does.
    void choose(int userIndex)
    {
        // Walks quInst from the first row until USERINDEX matches. If the index is not listed,
        // next() returns false, the assertion fails and the helper returns without calling
        // quInstRowChosen.
        OracleDataSet* list = window->quInst;
        list->first();
        while (list->fieldByName(QStringLiteral("USERINDEX")).asInteger() != userIndex)
            ASSERT_TRUE(list->next());
        window->quInstRowChosen();
    }
    // Opening WriteOnly empties an existing file, so a second write replaces it. QFile closes the
    // file when f leaves scope, before the window reads it.
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // True when dba_triggers has at least one row for that owner and name.
    bool triggerOf(const char* owner, const char* name)
    {
        return !rowsOf(QStringLiteral("select 1 from dba_triggers where owner = '%1' and trigger_name = '%2'")
                           .arg(QLatin1String(owner), QLatin1String(name)))
                    .isEmpty();
    }
    // Clicks and waits for the window's steps to end. A timeout is only an EXPECT failure, so the
    // test goes on to its checks.
    void click(const char* button)
    {
        part<QPushButton>(window, button)->click();
        EXPECT_TRUE(stepsEnded(window));
    }

    QString logDir;
    // A QPointer, so it reads null once the window is destroyed.
    QPointer<TfmMoreUsers> window;
};

// Both logs of installation 7 are read: VTEP7.log with CR LF and IMP- headers, ktep7.log with bare
// LF and none. Triggers written for owners VLMR and KORNAB are created in VTEP7 and KTEP7 instead,
// and none in VLMR. BT_NONE fails because table NO_SUCH does not exist, and only its first line
// goes to the error memo, after NOK:.
TEST_F(MoreUsersLog, TheFailedTriggersOfBothLogsAreRunAgainForTheChosenInstallation)
{
    open();
    choose(7);
    EXPECT_EQ(part<QLabel>(window, "laLogUser")->text(), QStringLiteral("VTEP7"));
    EXPECT_EQ(main->currUserAsKornab, QStringLiteral("KTEP7"));
    writeFile(logDir + QStringLiteral("/VTEP7.log"),
              "IMP-00017: following statement failed with ORACLE error 4098:\r\n"
              " \"CREATE TRIGGER \"VLMR\".BT_T1 BEFORE INSERT ON \"VLMR\".\"T1\" FOR EACH ROW\"\r\n"
              " \"BEGIN\"\r\n"
              " \"  :new.X := 1;\"\r\n"
              " \"END;\"\r\n"
              "IMP-00017: following statement failed with ORACLE error 942:\r\n"
              " \"CREATE TRIGGER \"VLMR\".BT_NONE BEFORE INSERT ON \"VLMR\".\"NO_SUCH\" FOR EACH ROW\"\r\n"
              " \"BEGIN\"\r\n"
              " \"  NULL;\"\r\n"
              " \"END;\"\r\n");
    writeFile(logDir + QStringLiteral("/ktep7.log"),
              " \"CREATE TRIGGER \"KORNAB\".BT_T2 BEFORE INSERT ON \"KORNAB\".\"T2\" FOR EACH ROW\"\n"
              " \"BEGIN\"\n"
              " \"  NULL;\"\n"
              " \"END;\"\n");

    // One OK answer for the one message box the run shows at its end.
    ScriptedMessages messages{platform::mr::OK};
    click("btPopravi");
    EXPECT_EQ(messages.texts(), QStringList{"KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"});
    EXPECT_TRUE(triggerOf("VTEP7", "BT_T1"));
    EXPECT_TRUE(triggerOf("KTEP7", "BT_T2"));
    EXPECT_FALSE(triggerOf("VLMR", "BT_T1"));
    EXPECT_EQ(memoLines(part<QPlainTextEdit>(window, "meLogNapake")),
              QStringList{"NOK:   CREATE TRIGGER VLMR.BT_NONE BEFORE INSERT ON VLMR.NO_SUCH FOR EACH ROW"});
    EXPECT_TRUE(part<QPlainTextEdit>(window, "meLog")->toPlainText().contains(QLatin1String("BT_T2")));
    // The window's temporary session is logged off once the run ends.
    EXPECT_FALSE(window->osOracleTMP->isConnected());

    // "Preberi" shows the VLMR-role user's log.
    click("btPreberi");
    // Preberi loads the VLMR-role log, VTEP7.log, which holds BT_NONE, into the memo.
    EXPECT_TRUE(part<QPlainTextEdit>(window, "meLog")->toPlainText().contains(QLatin1String("BT_NONE")));
}

// A missing VTEP7.log is passed over without a message. A KTEP7 log-on refused for its wrong
// password shows one message naming the instance and user. The run still ends with its closing
// message, creates nothing and leaves the error memo empty.
TEST_F(MoreUsersLog, ALogThatCannotBeReadOrAUserThatCannotLogOnSkipsItsPass)
{
    sql("update zaqi_util.zaqi_instalations set pass_kornab = 'WRONG' where userIndex = 7");
    main->osOracle->commit();
    open();
    choose(7);
    // No VLMR-role log; the KORNAB-role user cannot log on.
    writeFile(logDir + QStringLiteral("/ktep7.log"),
              "\"CREATE TRIGGER KORNAB.BT_T2 BEFORE INSERT ON KORNAB.T2 FOR EACH ROW\"\n\"BEGIN\"\n\"NULL;\"\n\"END;\"\n");
    // Two answers, used in order, for the log-on failure and the closing message.
    ScriptedMessages messages{platform::mr::OK, platform::mr::OK};
    click("btPopravi");
    EXPECT_EQ(messages.texts(), (QStringList{"Neuspešna prijava na instanco:sim:memory  uporabnik:KTEP7",
                                             "KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"}));
    EXPECT_FALSE(triggerOf("KTEP7", "BT_T2"));
    EXPECT_TRUE(part<QPlainTextEdit>(window, "meLogNapake")->toPlainText().isEmpty());
}

// Each of the fourteen files creates a procedure VLMR.AU_i, with i its place in specialBlockFiles;
// the run creates them in VTEP7 instead.
TEST_F(MoreUsersLog, SpecialBlocksRunInTheirOrderAndCountTheFailures)
{
    open();
    choose(7);
    const QString folder = QDir(configDir()).filePath(QStringLiteral("MU_proc"));
    QDir().mkpath(folder);
    const QStringList& files = moreinstall::specialBlockFiles();
    for (qsizetype i = 0; i < files.size(); ++i)
        writeFile(folder + u'/' + files[i].toLower(),  // found whatever the case of the name
                  QStringLiteral("create or replace procedure VLMR.AU_%1 is\nbegin\n  null;\nend;\n/\n")
                      .arg(i)
                      .toUtf8());
    // Drains the statements seen so far, so the list read after the click holds only the run's.
    statements();
    {
        ScriptedMessages messages{platform::mr::OK};
        click("btPosebnosti");
        EXPECT_EQ(messages.texts(), QStringList{"Prevedene procedure in triggerji za Audit  "});
    }
    QStringList order;
    // Keeps the drop statements whole. For each created procedure it keeps the fifth
    // blank-separated word: "create or replace procedure VTEP7.AU_0 is" gives VTEP7.AU_0.
    for (const QString& s : statements()) {
        if (s.startsWith(QLatin1String("DROP TRIGGER")) || s.startsWith(QLatin1String("drop package")))
            order << s;
        else if (s.startsWith(QLatin1String("create or replace procedure")))
            order << s.section(u' ', 4, 4);
    }
    // The trigger BTPR107PAR is dropped before the first block, and the package PCKAUDITSERVER
    // after it. The other thirteen blocks then follow in list order.
    QStringList expected{"DROP TRIGGER VTEP7.BTPR107PAR", "VTEP7.AU_0", "drop package VTEP7.PCKAUDITSERVER"};
    for (int i = 1; i < 14; ++i)
        expected << QStringLiteral("VTEP7.AU_%1").arg(i);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(window->osOracleTMP->isConnected());

    // A block that fails is counted; a missing file ends the run, and what ran stays.
    // (The run reloads the list, whose first row is then the current one.)
    writeFile(folder + QStringLiteral("/au101up0.sql"), "create or replace procedure VLMR.AU_3 is\nbegin\n  x :=;\nend;\n");
    choose(7);
    {
        ScriptedMessages messages{platform::mr::OK};
        click("btPosebnosti");
        // au101up0.sql now holds a body that does not compile. The run goes on past it, and the
        // closing message counts it as 1 error.
        EXPECT_EQ(messages.texts(), QStringList{"Prevedene procedure in triggerji za Audit   z 1 napak"});
    }
    // With au231con.sql gone, the run stops there with a Cannot open file message. AU_1 is dropped
    // first, so finding it again shows the blocks before the missing file were run and kept.
    QFile::remove(folder + QStringLiteral("/au231con.sql"));
    sql("drop procedure VTEP7.AU_1");
    choose(7);
    {
        ScriptedMessages messages{platform::mr::OK};
        click("btPosebnosti");
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].startsWith(QLatin1String("Cannot open file"))) << messages.texts()[0].toStdString();
    }
    EXPECT_FALSE(rowsOf("select 1 from dba_objects where owner = 'VTEP7' and object_name = 'AU_1'").isEmpty());
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

// The registry rows of VTEP7 are cleared, then its own ZAQI_EXS with two rows is moved. The rows
// land in ZAQI_UTIL.ZAQI_EXS and the own table is dropped. A second move is refused because rows
// already exist, and the two rows stay.
TEST_F(MoreUsersLog, TheOwnScriptTableMovesIntoTheRegistryOnce)
{
    sql("delete zaqi_util.zaqi_exs where script_owner = 'VTEP7'");
    sql("create table VTEP7.ZAQI_EXS (SCRIPT_NAME varchar2(30), SCRIPT_COUNTER number, SCRIPT_STAT char(1), "
        "SCRIPT_CONT long, SCRIPT_ERR varchar2(2000))");
    sql("insert into VTEP7.ZAQI_EXS values ('OLD1', 1, 'X', 'create table a (x number)', null)");
    sql("insert into VTEP7.ZAQI_EXS values ('OLD1', 2, 'E', 'drop table b', 'ORA-00942')");
    main->osOracle->commit();
    open();
    choose(7);
    // Reads each moved row as one string. Oracle's || treats a null as empty, so row 1 gives OLD1,
    // 1, X, nothing, then :create table a (x number), i.e. "OLD11X:create table a (x number)".
    // Only rows dated within the last day count.
    const QString moved = QStringLiteral(
        "select script_name || script_counter || script_stat || script_err || ':' || script_cont from zaqi_util.zaqi_exs "
        "where script_owner = 'VTEP7' and script_date > sysdate - 1 order by script_counter");
    {
        ScriptedMessages messages{platform::mr::OK};
        click("btPrepisiExs");
        EXPECT_EQ(messages.texts(), QStringList{"Tabela ZAQI_EXS prepisana"});
    }
    EXPECT_EQ(rowsOf(moved), (QList<QStringList>{{"OLD11X:create table a (x number)"}, {"OLD12EORA-00942:drop table b"}}));
    EXPECT_TRUE(rowsOf("select 1 from dba_tables where owner = 'VTEP7' and table_name = 'ZAQI_EXS'").isEmpty());
    {
        ScriptedMessages messages{platform::mr::OK};
        click("btPrepisiExs");
        EXPECT_EQ(messages.texts(), QStringList{"Podatki že obstajajo v ZAQI_UTIL.ZAQI_EXS !!!"});
    }
    EXPECT_EQ(rowsOf(moved).size(), 2);
}

// The second row has no name and the registry refuses it, so the message carries an ORA- code.
// Once the temporary session is logged off, the registry holds no VTEP7 rows and the own table
// still exists.
TEST_F(MoreUsersLog, AMoveThatFailsMidwayLeavesTheRegistryAsItWas)
{
    sql("create table VTEP7.ZAQI_EXS (SCRIPT_NAME varchar2(30), SCRIPT_COUNTER number, SCRIPT_STAT char(1), "
        "SCRIPT_CONT long, SCRIPT_ERR varchar2(2000))");
    sql("insert into VTEP7.ZAQI_EXS values ('OLD1', 1, 'X', 'create table a (x number)', null)");
    sql("insert into VTEP7.ZAQI_EXS values (null, 2, 'X', 'no name', null)");  // the registry refuses it
    main->osOracle->commit();
    open();
    choose(7);
    ScriptedMessages messages{platform::mr::OK};
    click("btPrepisiExs");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QLatin1String("ORA-"))) << messages.texts()[0].toStdString();
    window->osOracleTMP->logOff();
    EXPECT_TRUE(rowsOf("select 1 from zaqi_util.zaqi_exs where script_owner = 'VTEP7'").isEmpty());
    EXPECT_FALSE(rowsOf("select 1 from dba_tables where owner = 'VTEP7' and table_name = 'ZAQI_EXS'").isEmpty());
}

// The copy waits for the server on the worker: while a session holds it, its button
// waits and the window answers; Escape breaks it, and nothing of it stays.
TEST_F(MoreUsersLog, EscapeBreaksAMoveTheServerHolds)
{
    sql("create table VTEP7.ZAQI_EXS (SCRIPT_NAME varchar2(30), SCRIPT_COUNTER number, SCRIPT_STAT char(1), "
        "SCRIPT_CONT long, SCRIPT_ERR varchar2(2000))");
    sql("insert into VTEP7.ZAQI_EXS values ('OLD1', 1, 'X', 'create table a (x number)', null)");
    main->osOracle->commit();
    open();
    choose(7);
    // Holds the DROP TABLE of the own table on the server. The test waits until the server has
    // received it, so the move is known to be stuck inside its work.
    blockStatements("DROP TABLE ZAQI_EXS");
    statements();
    part<QPushButton>(window, "btPrepisiExs")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("DROP TABLE ZAQI_EXS"); }, 10000));
    EXPECT_FALSE(part<QPushButton>(window, "btPrepisiExs")->isEnabled());
    {
        ScriptedMessages messages{platform::mr::OK};
        // The hold moves to a pattern no statement matches, so statements sent after the break are
        // not held.
        blockStatements("no statement holds this");
        window->activateWindow();
        auto* button = part<QPushButton>(window, "btPreberi");
        button->setFocus();
        // Escape goes to a focused button of the active window. stepsEndAfterStop waits for the
        // steps to end after the temporary session stops, and the break shows as an ORA-01013
        // message.
        QTest::keyClick(button, Qt::Key_Escape);
        ASSERT_TRUE(stepsEndAfterStop(window, window->osOracleTMP));
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].startsWith(QLatin1String("ORA-01013"))) << messages.texts()[0].toStdString();
    }
    // After the break the button is enabled again. Once the temporary session is logged off,
    // neither registry rows nor a dropped table remain.
    EXPECT_TRUE(part<QPushButton>(window, "btPrepisiExs")->isEnabled());
    window->osOracleTMP->logOff();
    EXPECT_TRUE(rowsOf("select 1 from zaqi_util.zaqi_exs where script_owner = 'VTEP7'").isEmpty());
    EXPECT_FALSE(rowsOf("select 1 from dba_tables where owner = 'VTEP7' and table_name = 'ZAQI_EXS'").isEmpty());
}

}  // namespace
