#include "jobfixture.h"

#include "oracle/oraclequery.h"
#include "oracle/sim/server.h"

#include <QRegularExpression>
#include <QTest>
#include <mutex>

namespace jobtest {

namespace {

void execute(OracleSession& session, const QString& text)
{
    OracleQuery q(&session);
    q.setSql(text);
    q.execute();
}

QString passwordOf(const QString& user)
{
    return user == QLatin1String("SYSTEM") ? QStringLiteral("MANAGER") : user;
}

}  // namespace

ora::DateTime startTime() { return ora::DateTime::fromParts(2010, 5, 10, 10, 50, 0); }

void JobFixture::SetUp()
{
    WindowTest::SetUp();
    logOn(admin);
    setClock(startTime());
    for (const char* s : {"alter system set job_queue_processes=0",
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
    connect(QStringLiteral("SYSTEM"));
}

void JobFixture::TearDown()
{
    admin.logOff();
    WindowTest::TearDown();
}

MainContext& JobFixture::connect(const QString& user, const QString& language)
{
    logOn(*main->osOracle, user, passwordOf(user));
    main->connUser = user;
    main->currLanguage = language;
    main->setSharedTexts();
    // The session's date format as the demo's logon sets it: the day without its time.
    main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY"));
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        sid_ = server->hooks().log.back().session;
        server->hooks().log.clear();
    }
    return *main;
}

void JobFixture::asSystem(const QString& text)
{
    execute(admin, text);
    admin.commit();
}

QStringList JobFixture::rows(const QString& query)
{
    QStringList out;
    for (const QStringList& row : rowsOf(query))
        out << row.join(QLatin1Char('|'));
    return out;
}

QStringList JobFixture::jobs() { return rows(QStringLiteral("select job, log_user, what from dba_jobs order by job")); }

QString JobFixture::submitAs(const QString& user, const QString& what, const QString& next, const QString& interval)
{
    OracleSession s;
    logOn(s, user, passwordOf(user));
    OracleQuery q(&s);
    q.setSql(QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, :what, %1, %2); :job := j; commit; end;")
                 .arg(next, interval));
    q.declareVariable(QStringLiteral("what"), VariableType::String);
    q.declareVariable(QStringLiteral("job"), VariableType::Integer, ora::BindDirection::Out);
    q.setVariable(QStringLiteral("what"), what);
    q.execute();
    return q.variableText(QStringLiteral("job"));
}

QStringList JobFixture::sessionStatements()
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    QStringList out;
    for (const auto& e : server->hooks().log)
        if (e.session == sid_)
            out << e.sql;
    server->hooks().log.clear();
    return out;
}

void JobFixture::failNext(const QString& pattern, int code)
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    server->hooks().faults.push_back({QRegularExpression(pattern), 1, code, {}});
}

void JobFixture::setClock(const ora::DateTime& time) { server->setClock(time); }

void JobFixture::startQueue() { asSystem(QStringLiteral("alter system set job_queue_processes=1")); }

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
