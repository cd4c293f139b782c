// The program run headless on a command file: it logs on by itself, runs the lines and
// ends with exit code 0.
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

class BatchProgram : public testsupport::TempFolders {
protected:
    // How a run ended: its exit status (-1 when it did not end within 30 seconds or
    // crashed), what it wrote to standard error, and how long it took.
    struct Ended {
        int status = -1;
        QString standardError;
        qint64 ms = 0;
    };
    // Runs the program headless on a command file of the lines, logged on as VLMR to
    // DEMO (or with the arguments given, where "@CMD" names the command file).
    Ended run(const QByteArray& lines, QStringList arguments = {})
    {
        const QString file = writeConfigFile("cmd.txt", lines);
        if (arguments.isEmpty())
            arguments = QStringList{"@CMD", "VLMR", "VLMR", "DEMO"};
        arguments.replaceInStrings(QRegularExpression("^@CMD$"), "@" + file);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The program ends when its close timer finds nothing at work; it need not wait a
        // second for that here.
        env.insert("PLSQLED_CLOSE_TIMER_MS", "20");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        program.start(PLSQLED_PATH, arguments);
        Ended ended;
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
        } else if (program.exitStatus() == QProcess::NormalExit) {
            ended.status = program.exitCode();
        }
        ended.ms = clock.elapsed();
        ended.standardError = QString::fromLocal8Bit(program.readAllStandardError());
        return ended;
    }
    // The exit status of a run.
    int runProgram(const QByteArray& lines) { return run(lines).status; }
};

TEST_F(BatchProgram, AFailedLastVersionCheckWritesItsFileSkipsTheRestAndFails)
{
    const Ended ended = run("CONNECT\r\nLASTVERSIONCHECK \"NO_SUCH\"\r\nIMPORT X\r\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_TRUE(ended.standardError.contains("LASTVERSIONCHECK \"NO_SUCH\": none of these versions has been executed"))
        << ended.standardError.toStdString();
    EXPECT_FALSE(ended.standardError.contains("IMPORT")) << "the line after it did not run";
    EXPECT_EQ(platform::readTextLines(dataDir() + "/drives/c/prenos/zaqi_sql.err"), QStringList{"NO_SUCH"});
}

// The demo database (DEMO in the data folder) as SYSTEM sees it.
class DemoDatabase {
public:
    DemoDatabase()
    {
        session.setLogonUsername("SYSTEM");
        session.setLogonPassword("MANAGER");
        session.setLogonDatabase("DEMO");
        session.logOn();
    }
    void run(const QString& sql)
    {
        OracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }
    qint64 invalidObjectsOf(const QString& owner)
    {
        OracleDataSet ds(&session);
        ds.setSql("select count(*) from dba_objects where status='INVALID' and owner='" + owner + "'");
        ds.open();
        return ds.field(0).asInteger();
    }
    OracleSession session;
};

// The first column of the rows of a query on the demo database.
QStringList rowsOf(const QString& query)
{
    DemoDatabase demo;
    OracleDataSet ds(&demo.session);
    ds.setSql(query);
    ds.open();
    QStringList out;
    for (; !ds.eof(); ds.next())
        out << ds.field(0).asString();
    return out;
}

TEST_F(BatchProgram, ErrorsRecompilesTheOwnersInvalidObjectsAndEnds)
{
    {
        DemoDatabase demo;
        demo.run("create table VLMR.T_BATCH (a number)");
        demo.run("create or replace procedure VLMR.P_BATCH is n number; "
                 "begin select count(*) into n from VLMR.T_BATCH; end;");
        demo.run("create or replace view VLMR.V_BATCH as select a from VLMR.T_BATCH");
        demo.run("alter table VLMR.T_BATCH add (b number)");
        demo.run("alter table VLMR.T_BATCH drop column a");
        demo.run("alter table VLMR.T_BATCH add (a number)");
        ASSERT_EQ(demo.invalidObjectsOf("VLMR"), 2);
    }
    EXPECT_EQ(runProgram("CONNECT\r\nERRORS VLMR\r\n"), 0);
    DemoDatabase demo;
    EXPECT_EQ(demo.invalidObjectsOf("VLMR"), 0);
}

TEST_F(BatchProgram, ScriptRegistersRunsAndCommitsAScriptOnce)
{
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/folder/name.sql",
                                    "create table VLMR.T_SCRIPT (a number)\r\n/\r\n"
                                    "insert into VLMR.T_SCRIPT values (1)\r\n/\r\n"));
    EXPECT_EQ(runProgram("CONNECT\r\nSCRIPT NAME C:\\FOLDER\r\n"), 0);
    EXPECT_EQ(rowsOf("select script_counter||script_stat||script_owner from zaqi_util.zaqi_exs "
                   "where script_name='NAME' order by script_counter"),
              (QStringList{"1XVLMR", "2XVLMR"}));
    EXPECT_EQ(rowsOf("select a from VLMR.T_SCRIPT"), QStringList{"1"}) << "committed";
    // The same command again runs nothing.
    EXPECT_EQ(runProgram("CONNECT\r\nSCRIPT NAME C:\\FOLDER\r\n"), 0);
    EXPECT_EQ(rowsOf("select a from VLMR.T_SCRIPT"), QStringList{"1"});
}

TEST_F(BatchProgram, RefreshMakesTheDestinationEqualToTheSourceCommitsAndEnds)
{
    {
        DemoDatabase demo;
        for (const char* t : {"VLMR.R_SRC", "VLMR.R_DST"})
            demo.run(QString("create table %1 (id number primary key, val varchar2(20), note varchar2(20))").arg(t));
        demo.run("insert into VLMR.R_SRC select level, 'v' || level, 'n' from dual connect by level <= 300");
        demo.run("insert into VLMR.R_DST select id, case when mod(id, 7) = 0 then 'old' else val end, note "
                 "from VLMR.R_SRC where mod(id, 10) <> 0");
        demo.run("insert into VLMR.R_DST values (5000, 'gone', null)");
        demo.run("commit");
    }
    // OWNERS/TABLES name the table written, OWNERD/TABLED the table read.
    const QString rfs = dataDir() + "/drives/c/rfs/x.rfs";
    ASSERT_TRUE(platform::writeTextLines(platform::localPathForWrite(rfs),
                                         {"#refresh of R_DST", "OWNERS=VLMR", "TABLES=R_DST", "OWNERD=VLMR",
                                          "TABLED=R_SRC", "FIELDS=VAL", "UPDATE=TRUE", "DELETE=TRUE",
                                          "UNIQUE=ID NUMBER", "COMMIT=TRUE", "#"}));
    EXPECT_EQ(runProgram("CONNECT\r\nREFRESH C:\\RFS\\X.RFS\r\n"), 0);
    DemoDatabase demo;
    OracleDataSet ds(&demo.session);
    ds.setSql("select (select count(*) from (select id, val from VLMR.R_SRC minus select id, val from VLMR.R_DST) a) + "
              "(select count(*) from (select id, val from VLMR.R_DST minus select id, val from VLMR.R_SRC) b) from dual");
    ds.open();
    EXPECT_EQ(ds.field(0).asInteger(), 0) << "the destination equals the source, committed";
}

TEST_F(BatchProgram, IzvediSqlRunsTheFileIntoItsResultFileAndEnds)
{
    const QString input = "select artikel_id, sifra from vlmr.artikli where artikel_id <= 2 order by 1\n/\n"
                          "select * from no_such_table\n/\n"
                          "begin dbms_output.put_line('hello'); end;\n/\n";
    ASSERT_TRUE(platform::writeText(platform::localPathForWrite("C:\\SQL\\Q1.SQL"), input));
    EXPECT_EQ(runProgram("CONNECT\r\nIZVEDISQL C:\\SQL\\Q1.SQL\r\n"), 0);
    // The result file is named after the organisation (DEMO) beside the statement file.
    const std::optional<QStringList> written = platform::readTextLines(dataDir() + "/drives/c/sql/QUDEMO.txt");
    ASSERT_TRUE(written);
    for (const QString& line : {QString("DEMO D.O.O."),
                                QString("select artikel_id, sifra from vlmr.artikli where artikel_id <= 2 order by 1"),
                                QString("ARTIKEL_ID   SIFRA   "),
                                QString("ORA-00942: table or view does not exist"),
                                QString("begin dbms_output.put_line('hello'); end;"), QString("hello")})
        EXPECT_TRUE(written->contains(line)) << line.toStdString();
    // The rows, their columns joined by the separator of the settings.
    EXPECT_EQ(written->filter(QRegularExpression("^1\\W+A00001$")).size(), 1);
    EXPECT_EQ(written->filter(QRegularExpression("^2\\W+A00002$")).size(), 1);
}

TEST_F(BatchProgram, SistemWritesTheSystemReportAndEndsWhenNobodyIsThere)
{
    // The report's window stays open for a person; nobody reads it in a headless run, and
    // a report with findings ("!") is no failure.
    const Ended ended = run("CONNECT\r\nSISTEM C:\\REP\\X.TXT\r\n");
    EXPECT_EQ(ended.status, 0) << ended.standardError.toStdString();
    // The report is named after the organisation (DEMO) in the folder of the file named,
    // with "!" when the check found a problem; the backup history beside it.
    const QString clean = platform::localPath("C:\\REP\\SIDEMO.txt");
    const QString withProblem = platform::localPath("C:\\REP\\SIDEMO!.txt");
    const std::optional<QStringList> report =
        platform::readTextLines(QFile::exists(clean) ? clean : withProblem);
    ASSERT_TRUE(report);
    EXPECT_TRUE(QFile::exists(platform::localPath("C:\\REP\\SHDEMO!.txt"))) << "no backup history on C: or D:";
    for (const QString& line :
         {QString("DEMO D.O.O."), QString("ORACLE - SPLOŠNO   "), QString("ZASEDENOST (TABLESPACE) ) "),
          QString("VLMR_IX    \t      10.00 velikost(M)\t       0.00 prosto(M)"), QString("IZVEDENE SKRIPTE "),
          QString("DEMO_INSTALL"), QString("ŠTEVILO ZAPISOV V TABELAH"), QString("VLMR.POSTAVKE     \t\t\t3000"),
          QString("VLMR.NAROCILA     \t\t\t1000"), QString("KORNAB.KNJIZBE     \t\t\t500")})
        EXPECT_TRUE(report->contains(line)) << line.toStdString();
}

// A password given on the command line is out of the program's argument memory, which
// every user of the machine reads (ps), as soon as the program has started.
TEST_F(BatchProgram, ThePasswordLeavesTheArgumentsOthersCanRead)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(PLSQLED_PATH, {"SYSTEM", "S3cretPw", "DEMO"});
    ASSERT_TRUE(program.waitForStarted());
    const QByteArray seen = testsupport::argumentsOnceWithout(program, "S3cretPw");
    program.kill();
    program.waitForFinished();
    EXPECT_FALSE(seen.contains("S3cretPw"));
    EXPECT_TRUE(seen.contains(QByteArray("SYSTEM\0", 7)));
    EXPECT_TRUE(seen.endsWith(QByteArray("DEMO\0", 5)));
}

TEST_F(BatchProgram, CheckTablesValidatesTheOwnersTablesAndEnds)
{
    EXPECT_EQ(runProgram("CONNECT\r\nCHECK_TABLES VLMR \"EMP%\"\r\n"), 0);
    DemoDatabase demo;
    OracleDataSet ds(&demo.session);
    ds.setSql("select count(*) from dba_tables where owner='VLMR' and table_name='INVALID_ROWS'");
    ds.open();
    EXPECT_EQ(ds.field(0).asInteger(), 1) << "the list table stays";
}

}  // namespace

TEST_F(BatchProgram, GrantLetsTheGranteeReadTheOwnersTables)
{
    {
        DemoDatabase demo;
        demo.run("create user G_BATCH identified by G_BATCH");
        demo.run("grant create session to G_BATCH");
    }
    EXPECT_EQ(runProgram("CONNECT\r\nGRANT VLMR G_BATCH\r\n"), 0);
    OracleSession grantee;
    grantee.setLogonUsername("G_BATCH");
    grantee.setLogonPassword("G_BATCH");
    grantee.setLogonDatabase("DEMO");
    grantee.logOn();
    OracleDataSet ds(&grantee);
    ds.setSql("select count(*) from VLMR.EMP");
    EXPECT_NO_THROW(ds.open());
}

TEST_F(BatchProgram, CompareWritesTheCurrentSnapshotAndTheDifferences)
{
    ASSERT_TRUE(platform::writeTextLines(platform::localPathForWrite("C:\\CMP\\REF.SFG"),
                                         {"###TABLE#PR107PAR#", "ATTR_007 VARCHAR2(40) NOT NULL", "VAL1_107 VARCHAR2(100)",
                                          "GONE_107 NUMBER", "STAT_107 CHAR(1)", "###END##"}));
    EXPECT_EQ(runProgram("CONNECT\r\nCOMPARE C:\\CMP\\REF.SFG C:\\CMP\\CUR.SFG C:\\CMP\\X.TXT\r\n"), 0);
    const std::optional<QStringList> current = platform::readTextLines(dataDir() + "/drives/c/cmp/CUR.SFG");
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->contains("###TABLE#PR107PAR#"));
    EXPECT_EQ(current->last(), "###END##");
    const std::optional<QStringList> differences = platform::readTextLines(dataDir() + "/drives/c/cmp/DFDEMO!.txt");
    ASSERT_TRUE(differences);
    EXPECT_TRUE(differences->contains("DEMO D.O.O.")) << "the organisation header first";
    const qsizetype at = differences->indexOf("TABLE PR107PAR  ");
    ASSERT_GE(at, 0);
    EXPECT_EQ(differences->mid(at), (QStringList{"TABLE PR107PAR  ",
                                                 "      VAL1_107 VARCHAR2(100)  -->  VAL1_107 VARCHAR2(200)",
                                                 "      GONE_107  DOES NOT EXISTS"}));
}

// VERSION compares the version file with the owner's marked objects; when every listed
// version matches, the file gets the ending .COP (keeping the case of its name on disk).
TEST_F(BatchProgram, VersionRenamesAMatchingVersionFile)
{
    {
        DemoDatabase demo;
        demo.run("create or replace package VLMR.PCK_VER_BATCH is\n  -- ZAQI_VERSION 'V01.02'\n"
                 "  procedure x;\nend;");
    }
    const QString folder = dataDir() + "/drives/c/ver";
    ASSERT_TRUE(platform::writeTextLines(folder + "/app.VER", {"PACKAGE#PCK_VER_BATCH#V01.02#2020-01-01:00:00:00#", ""}));
    EXPECT_EQ(runProgram("CONNECT\r\nVERSION C:\\VER\\APP VLMR\r\n"), 0);
    EXPECT_FALSE(QFile::exists(folder + "/app.VER"));
    EXPECT_TRUE(QFile::exists(folder + "/app.COP"));
}

namespace {

// A run headless that cannot do its work: it ends at once with its status and says why
// on standard error, behind the command line, instead of waiting for a person.
struct FailingRun {
    const char* name;
    QByteArray lines;                                  // the command file
    std::vector<std::pair<QString, QString>> files;    // written first: Windows path, text
    int status;
    QStringList says;                                  // what standard error holds
    QStringList arguments = {};                        // instead of the command file and VLMR/VLMR/DEMO
};

class BatchFailure : public BatchProgram, public ::testing::WithParamInterface<FailingRun> {};

TEST_P(BatchFailure, EndsAtOnceWithItsStatusAndSaysWhy)
{
    const FailingRun& c = GetParam();
    for (const auto& [path, text] : c.files)
        ASSERT_TRUE(platform::writeText(platform::localPathForWrite(path), text));
    const Ended ended = run(c.lines, c.arguments);
    EXPECT_EQ(ended.status, c.status) << "stderr: " << ended.standardError.toStdString();
    for (const QString& part : c.says)
        EXPECT_TRUE(ended.standardError.contains(part))
            << "missing: " << part.toStdString() << "\nstderr: " << ended.standardError.toStdString();
}

const QString rfsPath = "C:\\RFS\\X.RFS";

INSTANTIATE_TEST_SUITE_P(
    Headless, BatchFailure,
    ::testing::Values(
        FailingRun{"ImportWithAnAbsentLoaderGoesOnWithTheNextLine",
                   "CONNECT\r\nIMPORT \"x\"\r\nLASTVERSIONCHECK \"NO_SUCH\"\r\n",
                   {},
                   1,
                   {QString::fromUtf8("IMPORT \"x\": NAPAČEN LOAD UKAZ: IMP80 X"), "LASTVERSIONCHECK \"NO_SUCH\": "}},
        FailingRun{"CommandFileThatCannotBeRead", "", {}, 2, {"Cannot read the command file /no/such/cmd.txt"},
                   {"@/no/such/cmd.txt", "VLMR", "VLMR", "DEMO"}},
        FailingRun{"LogonThatFails", "CONNECT\r\nOWNER X\r\n", {}, 2, {"ACCESS DENIED", "ORA-01017"},
                   {"@CMD", "VLMR", "WRONG", "DEMO"}},
        FailingRun{"ScriptOfAMissingFile", "CONNECT\r\nSCRIPT NOSUCH C:\\INST\r\n", {}, 1,
                   {"SCRIPT NOSUCH C:\\INST: ", "no file chosen"}},
        FailingRun{"ScriptWithAnUnclosedQuote", "CONNECT\r\nSCRIPT \"NAME C:\\FOLDER\r\n", {}, 1,
                   {"SCRIPT \"NAME C:\\FOLDER: ", "no file chosen"}},
        FailingRun{"RestrictedLoginWithAnUnknownMode", "CONNECT\r\nRESTRICTEDLOGIN MAYBE\r\n", {}, 1,
                   {"RESTRICTEDLOGIN MAYBE: ERROR ON RESTRICTED SESSION"}},
        FailingRun{"VersionWithoutItsFile", "CONNECT\r\nVERSION C:\\VER\\NONE VLMR\r\n", {}, 1,
                   {"VERSION C:\\VER\\NONE VLMR: Cannot open file \"C:\\VER\\NONE.VER\"."}},
        FailingRun{"VersionThatDiffers",
                   "CONNECT\r\nVERSION C:\\VER\\APP VLMR\r\n",
                   {{"C:\\VER\\APP.VER", "PACKAGE#NO_SUCH_PACKAGE#V01.02#2020-01-01:00:00:00#\r\n"}},
                   1,
                   {"VERSION C:\\VER\\APP VLMR: 1 object(s) differ from the version file: PACKAGE NO_SUCH_PACKAGE"}},
        FailingRun{"GrantThatFails", "CONNECT\r\nGRANT NOSUCHOWNER NOSUCHUSER\r\n", {}, 1,
                   {"GRANT NOSUCHOWNER NOSUCHUSER: ERRORS"}},
        FailingRun{"CompareWithoutItsSnapshot", "CONNECT\r\nCOMPARE C:\\A.SFG C:\\B.SFG\r\n", {}, 1,
                   {"COMPARE C:\\A.SFG C:\\B.SFG: Cannot read C:\\A.SFG"}},
        FailingRun{"RefreshOfAMissingFile", "CONNECT\r\nREFRESH C:\\RFS\\NONE.RFS\r\n", {}, 1,
                   {"REFRESH C:\\RFS\\NONE.RFS: Cannot open file C:\\RFS\\NONE.RFS"}},
        FailingRun{"RefreshOfASectionWithoutKey",
                   "CONNECT\r\nREFRESH C:\\RFS\\X.RFS\r\n",
                   {{rfsPath, "OWNERS=VLMR\r\nTABLES=ARTIKLI\r\nOWNERD=VLMR\r\nTABLED=ARTIKLI_X\r\nFIELDS=NAZIV\r\n#\r\n"}},
                   1,
                   {"REFRESH C:\\RFS\\X.RFS: Primary key on destination table is missing"}},
        FailingRun{"RefreshFromAMissingTable",
                   "CONNECT\r\nREFRESH C:\\RFS\\X.RFS\r\n",
                   {{rfsPath, "OWNERS=VLMR\r\nTABLES=ARTIKLI\r\nOWNERD=VLMR\r\nTABLED=NOSUCH\r\nUNIQUE=ID NUMBER\r\n"
                              "UPDATE=FALSE\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\n"}},
                   1,
                   {"REFRESH C:\\RFS\\X.RFS: ERROR ON REFRESHING TABLE ARTIKLI: ORA-"}},
        FailingRun{"UnknownKeywordIsOnlyAWarning", "CONNECT\r\nSCIRPT X\r\n", {}, 0,
                   {"SCIRPT X: warning: unknown command, the line is ignored"}}),
    [](const ::testing::TestParamInfo<FailingRun>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Nobody answers "Commit current transaction?" when the sheet closes: its changes are
// rolled back, not committed unseen, and the run says so and fails.
TEST_F(BatchProgram, IzvediSqlRollsBackAnOpenTransactionWhenNobodyIsThere)
{
    ASSERT_TRUE(platform::writeText(platform::localPathForWrite("C:\\SQL\\Q1.SQL"),
                                    "update vlmr.artikli set sifra='CHANGED' where artikel_id=1\n/\n"));
    const Ended ended = run("CONNECT\r\nIZVEDISQL C:\\SQL\\Q1.SQL\r\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_TRUE(ended.standardError.contains("IZVEDISQL C:\\SQL\\Q1.SQL: Commit current transaction? -> No: rolled back"))
        << ended.standardError.toStdString();
    EXPECT_TRUE(QFile::exists(platform::localPath("C:\\SQL\\QUDEMO.txt"))) << "the results are written first";
    EXPECT_EQ(rowsOf("select sifra from vlmr.artikli where artikel_id=1"), QStringList{"A00001"});
}

// A script whose third statement fails stops there ("Break on error"): the statements
// before it stay committed, the failed one is marked E, the rest stays N, and the run
// fails instead of waiting on the error message.
TEST_F(BatchProgram, AScriptThatStopsOnAFailedStatementFailsTheRun)
{
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/inst/s3.sql",
                                    "create table VLMR.T_HALF (a number)\r\n/\r\n"
                                    "insert into VLMR.T_HALF values (1)\r\n/\r\n"
                                    "insert into VLMR.NO_SUCH_TABLE values (1)\r\n/\r\n"
                                    "insert into VLMR.T_HALF values (2)\r\n/\r\n"));
    const Ended ended = run("CONNECT\r\nSCRIPT S3 C:\\INST\r\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_TRUE(ended.standardError.contains("SCRIPT S3 C:\\INST: ERROR: / insert into VLMR.NO_SUCH_TABLE values (1)"))
        << ended.standardError.toStdString();
    EXPECT_EQ(rowsOf("select script_counter||script_stat from zaqi_util.zaqi_exs where script_name='S3' "
                     "order by script_counter"),
              (QStringList{"1X", "2X", "3E", "4N"}));
    EXPECT_EQ(rowsOf("select a from VLMR.T_HALF"), QStringList{"1"});
}

TEST_F(BatchProgram, ErrorsThatLeaveInvalidObjectsFailAndNameThem)
{
    {
        DemoDatabase demo;
        demo.run("create table VLMR.T_GONE (a number)");
        demo.run("create or replace view VLMR.V_GONE as select a from VLMR.T_GONE");
        demo.run("drop table VLMR.T_GONE");
    }
    const Ended ended = run("CONNECT\r\nERRORS VLMR\r\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_TRUE(ended.standardError.contains("ERRORS VLMR: 1 invalid object(s) of VLMR left: VIEW V_GONE"))
        << ended.standardError.toStdString();
}

}  // namespace

namespace {

// One byte of another code page in one line does not change the letters of the others.
TEST_F(BatchProgram, AStrayByteChangesOnlyItsOwnLine)
{
    const Ended ended = run("CONNECT\r\nOWNER X\x8a\r\nLASTVERSIONCHECK \"\xC4\x8CRKE, \xC5\xA0\"\r\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(platform::readTextLines(dataDir() + "/drives/c/prenos/zaqi_sql.err"),
              QStringList{QString::fromUtf8("ČRKE, Š")});
    EXPECT_TRUE(ended.standardError.contains(QString::fromUtf8("LASTVERSIONCHECK \"ČRKE, Š\": ")))
        << ended.standardError.toStdString();
}

}  // namespace

namespace {

// The demo database has run DEMO_INSTALL: a list naming it among others passes, also
// with blanks after the commas.
TEST_F(BatchProgram, ALastVersionCheckListWithBlanksFindsTheExecutedScript)
{
    const Ended ended = run("CONNECT\r\nLASTVERSIONCHECK \"X, DEMO_INSTALL\"\r\n");
    EXPECT_EQ(ended.status, 0) << ended.standardError.toStdString();
    EXPECT_FALSE(QFile::exists(dataDir() + "/drives/c/prenos/zaqi_sql.err"));
}

}  // namespace

namespace {

// The log's window stays open for a person to read; nobody is there headless.
TEST_F(BatchProgram, ShowLogEndsWhenNobodyIsThere)
{
    const Ended ended = run("CONNECT\r\nSHOWLOG ALL\r\n");
    EXPECT_EQ(ended.status, 0) << ended.standardError.toStdString();
}

}  // namespace
