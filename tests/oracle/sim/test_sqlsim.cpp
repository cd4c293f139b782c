// The line client: statements from a file or standard input, results as text.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/qtprint.h"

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
                             "ORA-00942: table or view does not exist\n"
                             "OK\n"
                             "D\n05.03.2020\n(1 rows)\n"));
}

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

}  // namespace
