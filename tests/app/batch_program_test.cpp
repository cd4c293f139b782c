// The program run headless on a command file: it logs on by itself, runs the lines and
// ends with exit code 0.
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

class BatchProgram : public testsupport::TempFolders {
protected:
    // Runs the program on a command file of the lines, logged on as VLMR to DEMO; its
    // exit code, or -1 when it did not end within a minute.
    int runProgram(const QByteArray& lines)
    {
        QProcess program;
        startProgram(program, lines);
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
    // Starts the program, headless, on a command file of the lines, logged on as VLMR to DEMO.
    void startProgram(QProcess& program, const QByteArray& lines)
    {
        const QString file = writeConfigFile("cmd.txt", lines);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(PLSQLED_PATH, {"@" + file, "VLMR", "VLMR", "DEMO"});
    }
};

TEST_F(BatchProgram, AFailedLastVersionCheckWritesItsFileAndEnds)
{
    EXPECT_EQ(runProgram("CONNECT\r\nLASTVERSIONCHECK \"NO_SUCH\"\r\nIMPORT X\r\n"), 0);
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
    auto rows = [](const QString& query) {
        DemoDatabase demo;
        OracleDataSet ds(&demo.session);
        ds.setSql(query);
        ds.open();
        QStringList out;
        for (; !ds.eof(); ds.next())
            out << ds.field(0).asString();
        return out;
    };
    EXPECT_EQ(rows("select script_counter||script_stat||script_owner from zaqi_util.zaqi_exs "
                   "where script_name='NAME' order by script_counter"),
              (QStringList{"1XVLMR", "2XVLMR"}));
    EXPECT_EQ(rows("select a from VLMR.T_SCRIPT"), QStringList{"1"}) << "committed";
    // The same command again runs nothing.
    EXPECT_EQ(runProgram("CONNECT\r\nSCRIPT NAME C:\\FOLDER\r\n"), 0);
    EXPECT_EQ(rows("select a from VLMR.T_SCRIPT"), QStringList{"1"});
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

TEST_F(BatchProgram, SistemWritesTheSystemReportAndLeavesItsWindowOpen)
{
    QProcess program;
    startProgram(program, "CONNECT\r\nSISTEM C:\\REP\\X.TXT\r\n");
    ASSERT_TRUE(program.waitForStarted());
    // The report is named after the organisation (DEMO) in the folder of the file named,
    // with "!" when the check found a problem; the backup history beside it.
    const QString clean = platform::localPath("C:\\REP\\SIDEMO.txt");
    const QString withProblem = platform::localPath("C:\\REP\\SIDEMO!.txt");
    for (int i = 0; i < 600 && !QFile::exists(clean) && !QFile::exists(withProblem); ++i)
        program.waitForFinished(100);
    const std::optional<QStringList> report =
        platform::readTextLines(QFile::exists(clean) ? clean : withProblem);
    // The window stays open until the user closes it: the program has not ended.
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(report);
    EXPECT_TRUE(QFile::exists(platform::localPath("C:\\REP\\SHDEMO!.txt"))) << "no backup history on C: or D:";
    for (const QString& line :
         {QString("DEMO D.O.O."), QString("ORACLE - SPLOŠNO   "), QString("ZASEDENOST (TABLESPACE) ) "),
          QString("VLMR_IX    \t      10.00 velikost(M)\t       0.00 prosto(M)"), QString("IZVEDENE SKRIPTE "),
          QString("DEMO_INSTALL"), QString("ŠTEVILO ZAPISOV V TABELAH"), QString("VLMR.POSTAVKE     \t\t\t3000"),
          QString("VLMR.NAROCILA     \t\t\t1000"), QString("KORNAB.KNJIZBE     \t\t\t500")})
        EXPECT_TRUE(report->contains(line)) << line.toStdString();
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
