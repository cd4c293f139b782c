#include "jobfixture.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"

#include <QTest>

namespace jobtest {

namespace {

void logOn(OracleSession& session, const QString& user)
{
    session.setLogonUsername(user);
    session.setLogonPassword(user == QLatin1String("SYSTEM") ? QStringLiteral("MANAGER") : user);
    session.setLogonDatabase(QStringLiteral("sim:memory"));
    session.logOn();
}

void execute(OracleSession& session, const QString& text)
{
    OracleQuery q(&session);
    q.setSql(text);
    q.execute();
}

}  // namespace

ora::DateTime startTime() { return ora::DateTime::fromParts(2010, 5, 10, 10, 50, 0); }

void JobFixture::SetUp()
{
    TempFolders::SetUp();
    logOn(admin, QStringLiteral("SYSTEM"));
    server = sim::Server::find(QStringLiteral("sim:memory"));
    ASSERT_TRUE(server);
    server->setClock(startTime());
    for (const char* s : {"alter system set job_queue_processes=0",
                          "alter session set nls_date_format='DD.MM.YYYY HH24:MI:SS'",
                          // May read the dictionary, has no right to start jobs.
                          "create user NOPRIV identified by NOPRIV",
                          "grant create session, select any dictionary to NOPRIV",
                          // Holds EXECUTE ANY PROCEDURE only through roles.
                          "create role JOBROLE",
                          "grant execute any procedure to JOBROLE",
                          "create user ROLEUSER identified by ROLEUSER",
                          "grant create session, select any dictionary to ROLEUSER",
                          "grant JOBROLE, DBA to ROLEUSER"})
        execute(admin, QLatin1String(s));
}

void JobFixture::TearDown()
{
    context.reset();
    server.reset();
    admin.logOff();
    TempFolders::TearDown();
}

MainContext& JobFixture::connect(const QString& user, const QString& language)
{
    context.reset();
    context = std::make_unique<MainContext>();
    logOn(*context->osOracle, user);
    context->connUser = user;
    context->connServer = QStringLiteral("sim:memory");
    context->currLanguage = language;
    context->setSharedTexts();
    execute(*context->osOracle, QStringLiteral("alter session set nls_date_format='DD.MM.YYYY HH24:MI:SS'"));
    statements();
    return *context;
}

void JobFixture::sql(const QString& text)
{
    execute(admin, text);
    admin.commit();
}

QStringList JobFixture::rows(const QString& query)
{
    OracleDataSet ds(&admin);
    ds.setSql(query);
    ds.open();
    QStringList out;
    for (; !ds.eof(); ds.next()) {
        QStringList row;
        for (int i = 0; i < ds.fieldCount(); ++i)
            row << ds.field(i).asString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QStringList JobFixture::jobs() { return rows(QStringLiteral("select job, log_user, what from dba_jobs order by job")); }

QString JobFixture::submitAs(const QString& user, const QString& what, const QString& next, const QString& interval)
{
    OracleSession s;
    logOn(s, user);
    OracleQuery q(&s);
    q.setSql(QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, :what, %1, %2); :job := j; commit; end;")
                 .arg(next, interval));
    q.declareVariable(QStringLiteral("what"), VariableType::String);
    q.declareVariable(QStringLiteral("job"), VariableType::Integer, ora::BindDirection::Out);
    q.setVariable(QStringLiteral("what"), what);
    q.execute();
    return q.variableText(QStringLiteral("job"));
}

QStringList JobFixture::statements()
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    QStringList out;
    const QString user = context ? context->connUser : QString();
    for (const auto& e : server->hooks().log)
        if (e.user == user)
            out << e.sql;
    server->hooks().log.clear();
    return out;
}

void JobFixture::setClock(const ora::DateTime& time) { server->setClock(time); }

void JobFixture::startQueue() { sql(QStringLiteral("alter system set job_queue_processes=1")); }

bool JobFixture::waitFor(const QString& query, const QString& expected)
{
    QStringList last;
    const bool ok = QTest::qWaitFor(
        [&] {
            last = rows(query);
            return last.join(QLatin1Char('\n')) == expected;
        },
        10000);
    if (!ok)
        ADD_FAILURE() << "still " << last.join(QLatin1Char('\n')).toStdString() << " instead of " << expected.toStdString();
    return ok;
}

}  // namespace jobtest
