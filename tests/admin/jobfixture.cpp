/*
 * Fixture for the job-window tests. It runs each test against the simulated server on a fixed
 * clock, with the job queue stopped and with test users that have and lack the right to start
 * jobs. A separate admin session logged on as SYSTEM sets up data and reads it back. connect()
 * logs the main context on and records its session id, which sessionStatements() uses to filter
 * the server's shared hook log. The other helpers either place faults and holds on that log's
 * hooks, or wait for the worker and for server state to settle.
 */
#include "jobfixture.h"

#include "oracle/common/error.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "oracle/sim/server.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/scriptedmessages.h"

namespace jobtest {

namespace {

void execute(OracleSession& session, const QString& text)
{
    // The query is not committed here; asSystem commits after it.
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

// The order matters: the base fixture comes first, then the admin logon, the clock and the stopped
// queue, so no job runs before a test calls startQueue. The users are created before the main
// context connects.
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
    // Only SYSTEM gets a password other than its own name, namely MANAGER.
    logOn(*main->osOracle, user, passwordOf(user));
    main->connUser = user;
    main->currLanguage = language;
    main->setSharedTexts();
    // The session's date format as the demo's logon sets it: the day without its time.
    main->changeDateFormat(main->osOracle, QStringLiteral("DD.MM.YYYY"));
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        // The last logged entry belongs to the date-format change just made on osOracle, so its
        // session is taken as the context's. The log is cleared so later reads start empty.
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
    // A fresh session logged on as the user submits the job, so the user becomes the job's
    // LOG_USER. The next and interval arguments are spliced in as SQL expressions, while what is
    // bound as a value.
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
    // Entries of other sessions are discarded too, because the whole log is cleared after
    // filtering.
    for (const auto& e : server->hooks().log)
        if (e.session == sid_)
            out << e.sql;
    server->hooks().log.clear();
    return out;
}

void JobFixture::failNext(const QString& pattern, int code)
{
    std::lock_guard<std::mutex> g(server->hooks().m);
    // The fault fires once, matching the statement's text against the pattern.
    server->hooks().faults.push_back({QRegularExpression(pattern), 1, code, {}});
}

void JobFixture::setClock(const ora::DateTime& time) { server->setClock(time); }

void JobFixture::startQueue() { asSystem(QStringLiteral("alter system set job_queue_processes=1")); }

bool JobFixture::waitFor(const QString& query, const QString& expected)
{
    QStringList last;
    const bool ok = QTest::qWaitFor(
        [&] {
            // The last result is kept so the failure message can show what was read instead.
            last = rows(query);
            return last.join(QLatin1Char('\n')) == expected;
        },
        10000);
    if (!ok)
        ADD_FAILURE() << "still " << last.join(QLatin1Char('\n')).toStdString() << " instead of " << expected.toStdString();
    return ok;
}

bool JobFixture::idle(QWidget* window)
{
    const auto* runner = window->findChild<OracleRunner*>();
    // The steps are checked before and after waiting up to 20 s for the runner. Work that ends
    // around the runner's finish is then caught. A window without a runner counts as not running.
    return stepsEnded(window) && QTest::qWaitFor([runner] { return !runner || !runner->isRunning(); }, 20000) &&
           stepsEnded(window);
}

void JobFixture::whileTheServerHolds(QWidget* window, const QString& pattern, const std::function<void()>& act)
{
    blockStatements(pattern);
    std::atomic<bool> over{false};
    std::atomic<bool> guardBroke{false};
    OracleSession* session = main->osOracle;
    // Only a window that waits for the held statement on the interface thread needs the
    // guard's break to go on; a busy machine may take seconds to start the statement.
    std::thread guard([&over, &guardBroke, session] {
        // 2000 polls of 10 ms give the twenty seconds after which the guard breaks the main
        // session.
        for (int i = 0; i < 2000 && !over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!over) {
            guardBroke = true;
            session->breakExecution();
        }
    });
    // The one OK answer is scripted for the ORA-01013 message that breaking the held statement
    // shows.
    testsupport::ScriptedMessages answers{platform::mr::OK};
    statements();  // what came before
    try {
        act();
    } catch (const ora::OracleError& e) {
        ADD_FAILURE() << "waited on the interface thread: " << e.message().toStdString();
    }
    EXPECT_FALSE(guardBroke) << "waited on the interface thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return received(pattern); }, 15000));
    bool answered = false;
    // A zero-delay timer on the window only fires if its event loop runs, which shows the window
    // still answers while the statement is held.
    QTimer::singleShot(0, window, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
    over = true;
    guard.join();
    {
        // What follows the held statement runs as it comes.
        std::lock_guard<std::mutex> g(server->hooks().m);
        // The hold is lifted before the break, so the statements that follow the broken one are no
        // longer held.
        server->hooks().blockUntilCancelled.reset();
    }
    session->breakExecution();
    EXPECT_TRUE(idle(window));
    EXPECT_EQ(answers.texts().size(), 1) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(answers.texts().value(0).contains(QLatin1String("ORA-01013"))) << answers.texts().value(0).toStdString();
}

}  // namespace jobtest
