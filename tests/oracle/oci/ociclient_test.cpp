// The line client through the OCI back end: over the stand-in client library it prints
// what it prints on the simulated server reached directly; without a client library it
// says where it looked.
#include "oracle/oci/ociclient.h"
#include "support/ocistandin.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/qtprint.h"

namespace {

// Runs the client binary named by PLSQLED_SQLSIM with the given arguments and environment and
// returns its standard output followed by its standard error, so a comparison covers both streams
// but not how they were interleaved.
QString runSqlsim(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PLSQLED_SQLSIM), args);
    // Closing standard input lets a run given no script file meet end of input at once instead of
    // waiting for typed commands.
    p.closeWriteChannel();
    // EXPECT rather than ASSERT, since the helper returns a value; on a timeout the failure is
    // recorded and whatever output was read is still returned.
    EXPECT_TRUE(p.waitForFinished(120000));
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Starts from the host's environment but drops both variables that could lead the client to a real
// client library, so each test adds only the places it means to offer.
QProcessEnvironment withoutClient()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PLSQLED_OCI_LIBRARY"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    return env;
}

// Statements of every kind, with server output and errors.
const char* const kScript = R"(create table emp_t (id number(4) primary key, name varchar2(20), hired date,
  salary number(8,2), grade char(3), photo raw(4), notes long);
insert into emp_t values (1, 'Ana', to_date('2020-03-05 10:11:12', 'YYYY-MM-DD HH24:MI:SS'), 1234.5, 'A',
  hextoraw('CAFE'), 'first');
insert into emp_t values (2, 'Bor', null, -0.25, null, null, null);
insert into emp_t values (3, 'Čeh', sysdate - sysdate + to_date('1999-12-31', 'YYYY-MM-DD'), 1e5, 'BB', null, 'x');
update emp_t set salary = salary * 2 where id > 1;
select * from emp_t order by id;
select count(*) n, sum(salary) s, avg(salary) a, max(hired) h, 1/3 third, 12345678901234567890123 * 10 - 1 big from emp_t;
select id, name from emp_t where name like :undeclared;
select * from nothere;
select id,
  nme from emp_t;
delete from emp_t where id = 2;
merge into emp_t e using (select 3 id from dual) s on (e.id = s.id)
  when matched then update set e.name = 'Merged';
commit;
create or replace procedure p_ok(n in number) is
begin
  dbms_output.put_line('got ' || n);
end;
/
begin
  p_ok(42);
  dbms_output.put_line('line two');
  dbms_output.put_line(null);
end;
/
create or replace procedure p_bad is begin x := 1; end;
/
begin p_bad; end;
/
declare
  v number;
begin
  v := 1 / 0;
end;
/
begin
  raise_application_error(-20001, 'own error');
end;
/
alter session set nls_date_format = 'DD.MM.YYYY HH24:MI'
/
select hired from emp_t order by id;
create view emp_v as select name, salary from emp_t;
select * from emp_v order by name;
create sequence emp_s start with 10;
select emp_s.nextval from dual;
lock table emp_t in exclusive mode;
rollback;
create user u1 identified by p1;
grant create session to u1;
grant select on emp_t to u1;
connect u1/p1
select user from dual;
select count(*) from system.emp_t;
connect u1/wrong
drop view emp_v;
)";

}  // namespace

TEST(SqlsimOci, PrintsOverTheStandInWhatTheSimulatedServerPrints)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("all.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kScript);
    f.close();

    const QString direct = runSqlsim({QStringLiteral("SYSTEM/MANAGER@sim:memory"), f.fileName()}, withoutClient());
    QProcessEnvironment env = withoutClient();
    env.insert(QStringLiteral("PLSQLED_OCI_LIBRARY"), testsupport::ociStandinLibrary());
    const QString viaOci = runSqlsim({QStringLiteral("SYSTEM/MANAGER@ORCL"), f.fileName()}, env);

    EXPECT_EQ(viaOci, direct);
    // Equal outputs would also pass if both runs failed alike, so the direct output must show a
    // DML row count, a missing table, the server output lines with the null one printed empty,
    // compilation, run-time and user errors, a connect, a refused connect, and a date in the
    // format set by alter session.
    for (const char* expected : {"2 rows processed.", "ORA-00942: table or view does not exist", "got 42\nline two\n\n",
                                 "ORA-24344: success with compilation error", "ORA-01476: divisor is equal to zero",
                                 "ORA-20001: own error", "Connected.", "ORA-01017", "31.12.1999 00:00"})
        EXPECT_TRUE(direct.contains(QString::fromUtf8(expected))) << expected << "\n" << direct.toStdString();
}

// ORACLE_HOME points at a folder that does not exist, so every default place fails and the message
// must open with the headline and then name each place it tried, including the variable the user
// could set.
TEST(SqlsimOci, WithoutAClientLibraryNamesEveryPlaceTried)
{
    QProcessEnvironment env = withoutClient();
    env.insert(QStringLiteral("ORACLE_HOME"), QStringLiteral("/nonexistent/oracle/home"));
    const QString out = runSqlsim({QStringLiteral("SYSTEM/MANAGER@ORCL")}, env);
    EXPECT_TRUE(out.startsWith(QStringLiteral("The Oracle client library libclntsh.so could not be loaded."))) << out.toStdString();
    for (const char* place : {"libclntsh.so on the loader's search path", "$ORACLE_HOME/lib/libclntsh.so: not found",
                              "/usr/lib/oracle/", "/opt/oracle/instantclient", "PLSQLED_OCI_LIBRARY"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(place))) << place << "\n" << out.toStdString();

    // ORACLE_HOME stays set here, so its absence from the output shows that a chosen library
    // replaces the search instead of being tried first.
    env.insert(QStringLiteral("PLSQLED_OCI_LIBRARY"), QStringLiteral("/nonexistent/libclntsh.so"));
    const QString chosen = runSqlsim({QStringLiteral("SYSTEM/MANAGER@ORCL")}, env);
    EXPECT_TRUE(chosen.contains(QStringLiteral("PLSQLED_OCI_LIBRARY=/nonexistent/libclntsh.so: not found")))
        << chosen.toStdString();
    EXPECT_FALSE(chosen.contains(QStringLiteral("ORACLE_HOME")));
}

// libraryPlaces is given a variable lookup and a folder lister instead of the real ones; a place
// with an empty file is one that was skipped, and files() shows its description in parentheses.
TEST(OciClient, PlacesAreTriedInTheirOrder)
{
    QHash<QString, QString> vars;
    auto env = [&](const char* name) { return vars.value(QString::fromLatin1(name)); };
    // Only the instant client pattern lists folders, in the order given here, which the places
    // keep; any other pattern finds nothing and is reported as no such folder.
    auto folders = [](const QString& pattern) {
        if (pattern.startsWith(QLatin1String("/opt/oracle/instantclient")))
            return QStringList{"/opt/oracle/instantclient_23_5", "/opt/oracle/instantclient_19_8"};
        return QStringList();
    };
    auto files = [&] {
        QStringList out;
        for (const oci::LibraryPlace& p : oci::libraryPlaces(env, folders))
            out << (p.file.isEmpty() ? QStringLiteral("(") + p.description + ')' : p.file);
        return out;
    };
    EXPECT_EQ(files(), (QStringList{"libclntsh.so", "($ORACLE_HOME/lib: ORACLE_HOME is not set)",
                                    "(/usr/lib/oracle/*/client64/lib: no such folder)",
                                    "/opt/oracle/instantclient_23_5/libclntsh.so",
                                    "/opt/oracle/instantclient_19_8/libclntsh.so"}));
    // With ORACLE_HOME set, the second place becomes the library inside its lib folder.
    vars["ORACLE_HOME"] = "/u01/app/oracle/product/19c";
    EXPECT_EQ(files().value(1), "/u01/app/oracle/product/19c/lib/libclntsh.so");
    // PLSQLED_OCI_LIBRARY leaves that one file as the only place, even with ORACLE_HOME still set.
    vars["PLSQLED_OCI_LIBRARY"] = "/tmp/my/libclntsh.so.19.1";
    EXPECT_EQ(files(), (QStringList{"/tmp/my/libclntsh.so.19.1"}));
}
