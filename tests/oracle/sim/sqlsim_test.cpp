// The line client: statements from a file or standard input, results as text.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/qtprint.h"
#include "support/testenv.h"

namespace {

QString runSqlsim(const QStringList& args, const QByteArray& input = {},
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SQLSIM_PATH), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Sqlsim, PrintsQueriesDmlStatementsAndErrors)
{
    const QByteArray script =
        "create table t (a number, b varchar2(5), d date);\n"
        "insert into t values (1, 'x', to_date('2020-03-05', 'YYYY-MM-DD'));\n"
        "insert into t values (0.5,\n"
        "  null, null);\n"
        "select * from t order by a;\n"
        "select * from nothere;\n"
        "alter session set nls_date_format = 'DD.MM.YYYY'\n"
        "/\n"
        "select d from t where a = 1;\n";
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM/MANAGER@sim:memory")}, script),
              QStringLiteral("OK\n1 rows processed.\n1 rows processed.\n"
                             "A\tB\tD\n.5\t\t\n1\tx\t05-MAR-20\n(2 rows)\n"
                             "ORA-00942: table or view does not exist\nat line 1, column 15\n"
                             "OK\n"
                             "D\n05.03.2020\n(1 rows)\n"));
}

struct SqlsimCase {
    const char* name;
    const char* script;
    const char* output;
};

void PrintTo(const SqlsimCase& c, std::ostream* os) { *os << c.name; }

class Scripts : public ::testing::TestWithParam<SqlsimCase> {};

TEST_P(Scripts, RunAsSqlPlusWould)
{
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM/MANAGER@sim:memory")}, GetParam().script),
              QString::fromUtf8(GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(
    Sqlsim, Scripts,
    ::testing::Values(
        // A ";" inside a string literal or a comment ends no statement.
        SqlsimCase{"SemicolonsInLiteralsAndComments",
                   "create table t (a varchar2(20));\n"
                   "insert into t values ('a;b');\n"
                   "insert into t values ('two;\nlines');\n"
                   "select a -- the column; not the end\n"
                   "from t order by a;\n"
                   "/* a comment;\nstill the comment */ select count(*) n from t;\n"
                   "select q'[x;y]' v from dual; -- a comment after the end\n",
                   "OK\n1 rows processed.\n1 rows processed.\nA\na;b\ntwo;\nlines\n(2 rows)\nN\n2\n(1 rows)\n"
                   "V\nx;y\n(1 rows)\n"},
        // A quote or "--" inside a quoted name is part of the name.
        SqlsimCase{"QuotedNames",
                   "create table \"O'Brien\" (a number);\n"
                   "insert into \"O'Brien\" values (1);\n"
                   "create table \"x--y\" (\"b;c\" number);\n"
                   "select count(*) n from \"O'Brien\";\n"
                   "select table_name from user_tables where table_name in ('O''Brien', 'x--y') order by 1;\n",
                   "OK\n1 rows processed.\nOK\nN\n1\n(1 rows)\nTABLE_NAME\nO'Brien\nx--y\n(2 rows)\n"},
        // Bind variables as SQL*Plus declares, sets and prints them: in, out and REF CURSOR.
        SqlsimCase{"BindVariables",
                   "variable upor varchar2(30)\n"
                   "variable n number\n"
                   "variable c refcursor\n"
                   "exec :upor := 'VLMR'\n"
                   "select count(*) tables from all_tables where owner = :upor and table_name = 'EMP';\n"
                   "begin :n := 41 + 1; open :c for select level l from dual connect by level <= 2; end;\n"
                   "/\n"
                   "print n c\n"
                   "print c\n"
                   "select :nobody from dual;\n"
                   "variable n\n"
                   "var x blob\n",
                   "OK\nTABLES\n1\n(1 rows)\nOK\nN\n42\nL\n1\n2\n(2 rows)\n"
                   "SP2-0625: Error printing variable \"C\"\n"
                   "SP2-0552: Bind variable \"NOBODY\" not declared.\n"
                   "variable N\ndatatype NUMBER\n"
                   "Usage: VAR[IABLE] [ <variable> [ NUMBER | CHAR | CHAR (n) | VARCHAR2 (n) | CLOB | REFCURSOR ] ]\n"},
        // An error with a place in the statement is followed by it.
        SqlsimCase{"ErrorPlace",
                   "select 1\nfrom dual where nosuch = 1;\nselect 1/0 from dual;\n",
                   "ORA-00904: \"NOSUCH\": invalid identifier\nat line 2, column 17\n1/0\n"
                   "ORA-01476: divisor is equal to zero\n"}),
    [](const ::testing::TestParamInfo<SqlsimCase>& info) { return std::string(info.param.name); });

TEST(Sqlsim, ReadsAFileAndChangesSessionOnConnect)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("s.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("create user u1 identified by p1;\n"
            "grant create session to u1;\n"
            "connect u1/p1\n"
            "select user from dual;\n"
            "connect u1/wrong\n"
            "select user from dual;\n");
    f.close();
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM/MANAGER@sim:memory"), f.fileName()}),
              QStringLiteral("OK\nOK\nConnected.\nUSER\nU1\n(1 rows)\n"
                             "ORA-01017: invalid username/password; logon denied\nUSER\nU1\n(1 rows)\n"));
}

TEST(Sqlsim, DemoIsTheUsersDemoDatabase)
{
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    EXPECT_EQ(runSqlsim({QStringLiteral("VLMR/VLMR@demo")}, "select user from dual;\n", env),
              QStringLiteral("USER\nVLMR\n(1 rows)\n"));
    EXPECT_TRUE(QFile::exists(data.filePath(QStringLiteral("plsqled/demo.db"))));
}

TEST(Sqlsim, RefusesAWrongLogon)
{
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM/WRONG@sim:memory")}, "select 1 from dual;\n"),
              QStringLiteral("ORA-01017: invalid username/password; logon denied\n"));
}

// The password stays out of sight of the machine's other users: without it in the
// logon, the first line of standard input is the password; given in the logon, it is out
// of the process's argument memory (ps) while the client runs.
TEST(Sqlsim, KeepsThePasswordOutOfTheArguments)
{
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM@sim:memory")}, "manager\nselect user from dual;\n"),
              QStringLiteral("USER\nSYSTEM\n(1 rows)\n"));
    EXPECT_EQ(runSqlsim({QStringLiteral("SYSTEM@sim:memory")}, "wrong\nselect user from dual;\n"),
              QStringLiteral("ORA-01017: invalid username/password; logon denied\n"));

    QProcess p;
    p.start(QStringLiteral(SQLSIM_PATH), {QStringLiteral("SYSTEM/MANAGER@sim:memory")});
    ASSERT_TRUE(p.waitForStarted());
    p.write("begin dbms_lock.sleep(30); end;\n/\n");
    p.closeWriteChannel();
    const QByteArray seen = testsupport::argumentsOnceWithout(p, "MANAGER");
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(seen.endsWith(QByteArray("SYSTEM/@sim:memory\0\0\0\0\0\0\0\0", 26))) << seen.toStdString();
}

}  // namespace
