// DBMS_JOB: the job queue's calls, DBA_JOBS / USER_JOBS, and jobs that the server runs in
// the background on its clock.
#include "plsqltest.h"

#include "oracle/sim/server.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>

using namespace plsqltest;

namespace {

// Drives the simulated server's DBMS_JOB queue with a clock the tests set themselves, starting at
// kStart, and checks what the queue's calls and views show and when background jobs run. JobTest
// fixes the clock and a date format so dates compare as text, and creates job_log for jobs to
// write into; moveClock advances the clock in minutes so that due jobs start, and eventually polls
// until a background result appears. TearDown waits for the server to go away, and the two
// JobQueue tests check that a job left running neither keeps a server alive nor carries over into
// the next logon.
const ora::DateTime kStart = ora::DateTime::fromParts(2010, 5, 10, 10, 50, 0);

class JobTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        // A fixed clock makes sysdate, and every next_date derived from it, the same on each run.
        server()->setClock(kStart);
        // The date format carries seconds, so the expected strings can hold full timestamps.
        ok({"alter session set nls_date_format = 'DD.MM.YYYY HH24:MI:SS'", "create table job_log (n number, txt varchar2(100))"});
    }
    // A job still running holds the database through its own session until it ends; the
    // next test must start on a new one.
    void TearDown() override
    {
        // The weak pointer is taken before the base TearDown so the server can be watched
        // afterwards without being kept alive; it expires only once every owner, a running job's
        // session included, has let go.
        std::weak_ptr<sim::Server> weak = server();
        PlsqlTest::TearDown();
        EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    }
    // The server is looked up by name on each call instead of being held, so the fixture itself
    // never keeps it open.
    std::shared_ptr<sim::Server> server() { return sim::Server::find(QStringLiteral("sim:memory")); }
    void moveClock(int minutes)
    {
        // now_ starts invalid, so the first move counts from kStart and later moves add to the
        // last one: moveClock(60) puts the clock an hour past kStart, and a following moveClock(1)
        // one minute past that.
        now_ = ora::DateTime::fromSeconds((now_.isValid() ? now_ : kStart).seconds() + minutes * 60);
        server()->setClock(now_);
    }
    // Submits a job as the lock window does and returns its number.
    QString submit(const QString& what, const QString& next, const QString& interval)
    {
        // The single out bind receives the job number that dbms_job.submit assigns.
        std::vector<ora::Bind> binds{bind("job", ora::Type::Number, ora::BindDirection::Out)};
        // what is pasted inside a quoted literal, so callers double each single quote in it; next
        // and interval go in as raw expressions, the interval quoted by the caller or left as
        // null. The commit inside the block makes the submitted job visible to the background
        // queue.
        const QString r = q(QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, '%1', %2, %3); :job := j; commit; end;")
                                .arg(what, next, interval),
                            binds);
        EXPECT_EQ(r, QStringLiteral("OK"));
        return QString::number(binds[0].value.asInteger());
    }
    // Invalid until the first moveClock; afterwards it holds the clock as last set.
    ora::DateTime now_;
};

TEST_F(JobTest, SubmitShowsTheJobInDbaJobs)
{
    const QString job = submit(QStringLiteral("begin insert into job_log values (1, ''x''); end;"), QStringLiteral("sysdate + 1"),
                               QStringLiteral("'sysdate+1/(24*12)'"));
    // next_date is sysdate + 1, one day after kStart, the owner is SYSTEM, and last_date and
    // this_date are empty because the job has not run yet.
    EXPECT_EQ(q(QStringLiteral("select job, log_user, next_date, broken, what, failures, interval, last_date, this_date from dba_jobs "
                               "where upper(what) like '%JOB_LOG%'")),
              job + QStringLiteral("|SYSTEM|11.05.2010 10:50:00|N|begin insert into job_log values (1, 'x'); end;|0|"
                                   "sysdate+1/(24*12)||"));
    // Named arguments, as the cube window submits.
    std::vector<ora::Bind> binds{bind("nJob", ora::Type::Number, ora::BindDirection::Out),
                                 bind("Podjetje", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("ACME")),
                                 bind("Datum", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("10.05.2010 23:55"))};
    // The what text is built from the bound value before submit sees it, so USER_JOBS shows the
    // text with the value already in it, and to_date turns the bound text into next_date.
    EXPECT_EQ(q(QStringLiteral("begin\n  SYS.DBMS_JOB.SUBMIT(job => :nJob,\n"
                               "    what      => 'begin insert into job_log values (2, '''||:Podjetje||'''); end;',\n"
                               "    next_date => to_date(:Datum,'DD.MM.YYYY HH24:MI'),\n    interval  => 'TRUNC(SYSDATE+1)',\n"
                               "    no_parse  => FALSE);\n  commit;\nend;"),
                binds),
              QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select what, next_date, interval from user_jobs where job = %1").arg(binds[0].value.asInteger())),
              QStringLiteral("begin insert into job_log values (2, 'ACME'); end;|10.05.2010 23:55:00|TRUNC(SYSDATE+1)"));
    // Another user sees the jobs in DBA_JOBS only.
    ok({"create user other identified by other", "grant create session to other"});
    auto other = logon(QStringLiteral("OTHER"), QStringLiteral("OTHER"));
    EXPECT_EQ(run(*other, QStringLiteral("select count(*) from user_jobs")), QStringLiteral("0"));
}

// One refused call: call runs as a whole block and its result must begin with error.
struct JobError {
    const char* name;
    const char* call;
    const char* error;  // the start of the message
};

TEST_F(JobTest, CallsRefuseWhatOracleRefuses)
{
    // A job with a null interval, owned by the fixture's user, for the removal checks at the end.
    const QString job = submit(QStringLiteral("null;"), QStringLiteral("sysdate + 1"), QStringLiteral("null"));
    ok({"create user other identified by other", "grant create session to other"});
    auto other = logon(QStringLiteral("OTHER"), QStringLiteral("OTHER"));
    // A what that does not compile yields ORA-06550; only the start is matched because the rest
    // carries a position.
    const JobError cases[] = {
        {"interval in the past", "declare j binary_integer; begin dbms_job.submit(j, 'null;', sysdate, 'sysdate-1'); end;",
         "ORA-23420: interval must evaluate to a time in the future"},
        {"what that does not compile", "declare j binary_integer; begin dbms_job.submit(j, 'no_such_proc;'); end;",
         "ORA-06550: line 1, column"},
        {"unknown job", "begin dbms_job.remove(4711); end;", "ORA-23421: job number 4711 is not a job in the job queue"},
    };
    for (const JobError& c : cases)
        EXPECT_TRUE(q(QString::fromUtf8(c.call)).startsWith(QString::fromUtf8(c.error))) << c.name << ": " << q(QString::fromUtf8(c.call)).toStdString();
    // Only the owner removes a job, though another user may have the right to run anything.
    EXPECT_TRUE(run(*other, QStringLiteral("begin dbms_job.broken(%1,true); dbms_job.remove(%1); end;").arg(job))
                    .startsWith(QStringLiteral("ORA-23421: job number %1 is not a job in the job queue").arg(job)));
    // The same block run by the owner succeeds, after which DBA_JOBS is empty.
    EXPECT_EQ(q(QStringLiteral("begin dbms_job.broken(%1,true); dbms_job.remove(%1); end;").arg(job)), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from dba_jobs")), QStringLiteral("0"));
}

TEST_F(JobTest, ChangesOfAJob)
{
    const QString job = submit(QStringLiteral("null;"), QStringLiteral("sysdate + 1"), QStringLiteral("'sysdate + 1'"));
    const QString row = QStringLiteral("select broken, next_date, interval, what from dba_jobs where job = ") + job;
    ok({qPrintable(QStringLiteral("begin dbms_job.broken(%1, true); end;").arg(job))});
    // Breaking a job moves next_date to the fixed date broken jobs show, while interval and what
    // stay.
    EXPECT_EQ(q(row), QStringLiteral("Y|01.01.4000 00:00:00|sysdate + 1|null;"));
    ok({qPrintable(QStringLiteral("begin dbms_job.broken(%1, false, sysdate + 2); end;").arg(job))});
    // Mending with a date sets next_date to that date, two days past the clock.
    EXPECT_EQ(q(row), QStringLiteral("N|12.05.2010 10:50:00|sysdate + 1|null;"));
    // change replaces what and interval; the following next_date call then sets the next run five
    // days past the clock.
    ok({qPrintable(QStringLiteral("begin dbms_job.change(%1, 'begin null; end;', null, 'trunc(sysdate) + 3'); end;").arg(job)),
        qPrintable(QStringLiteral("begin dbms_job.next_date(%1, sysdate + 5); end;").arg(job))});
    EXPECT_EQ(q(row), QStringLiteral("N|15.05.2010 10:50:00|trunc(sysdate) + 3|begin null; end;"));
    ok({qPrintable(QStringLiteral("begin dbms_job.interval(%1, null); dbms_job.what(%1, 'null;'); end;").arg(job))});
    // A null interval is shown as the text null.
    EXPECT_EQ(q(row), QStringLiteral("N|15.05.2010 10:50:00|null|null;"));
}

// RUN runs the job in the caller's session: a job without an interval goes after its
// run; a failing one counts its failure and reports ORA-12011.
TEST_F(JobTest, RunInTheSession)
{
    // A job with a null interval; RUN executes it once and the queue then drops it, and job inside
    // what is the job's own number.
    const QString once = submit(QStringLiteral("insert into job_log values (job, ''run''); "), QStringLiteral("sysdate + 1"),
                                QStringLiteral("null"));
    EXPECT_EQ(q(QStringLiteral("begin dbms_job.run(%1); end;").arg(once)), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select n, txt from job_log")), once + QStringLiteral("|run"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from dba_jobs")), QStringLiteral("0"));
    const QString failing = submit(QStringLiteral("raise_application_error(-20001, ''no''); "), QStringLiteral("sysdate + 1"),
                                   QStringLiteral("'sysdate + 1'"));
    const QString r = q(QStringLiteral("begin dbms_job.run(%1); end;").arg(failing));
    // The job's own error comes after ORA-12011, which counts the failed jobs.
    EXPECT_TRUE(r.startsWith(QStringLiteral("ORA-12011: execution of 1 jobs failed\nORA-20001: no"))) << r.toStdString();
    // After one failure next_date is one minute past the clock, the first step of the retry
    // back-off, and the job is not yet broken.
    EXPECT_EQ(q(QStringLiteral("select failures, broken, next_date from dba_jobs where job = ") + failing),
              QStringLiteral("1|N|10.05.2010 10:51:00"));
}

// A due job runs in the background on a session of its own and commits; DBA_JOBS_RUNNING
// shows it while it runs; its next date follows its interval.
TEST_F(JobTest, DueJobRunsInTheBackground)
{
    // The job blocks for up to 60 seconds on the pipe GO, so it is still running while the test
    // inspects DBA_JOBS_RUNNING.
    const QString job = submit(QStringLiteral("declare r integer; begin r := dbms_pipe.receive_message(''GO'', 60); "
                                              "insert into job_log values (job, user); end;"),
                               QStringLiteral("sysdate + 1/24"), QStringLiteral("'sysdate + 1'"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from dba_jobs_running")), QStringLiteral("0"));
    // next_date is an hour past kStart, so moving the clock 60 minutes makes the job due.
    moveClock(60);
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from dba_jobs_running where job = ") + job) == QLatin1String("1"); }));
    // this_date is the time the running job started, here the moved clock.
    EXPECT_EQ(q(QStringLiteral("select this_date from dba_jobs where job = ") + job), QStringLiteral("10.05.2010 11:50:00"));
    // The running job's session appears in V$SESSION under the job's owner.
    EXPECT_EQ(q(QStringLiteral("select count(*) from dba_jobs_running r, v$session s where s.sid = r.sid and r.job = %1 and "
                               "s.username = 'SYSTEM'").arg(job)),
              QStringLiteral("1"));
    // Sending on GO releases the waiting job so it can insert its row and commit.
    ok({"declare r integer; begin r := dbms_pipe.send_message('GO'); end;"});
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from job_log")) == QLatin1String("1"); }));
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from dba_jobs_running")) == QLatin1String("0"); }));
    EXPECT_EQ(q(QStringLiteral("select n, txt from job_log")), job + QStringLiteral("|SYSTEM"));
    // After the run this_date is cleared, last_date keeps the start time, and next_date is the
    // interval sysdate + 1 evaluated then, a day later.
    EXPECT_EQ(q(QStringLiteral("select last_date, this_date, next_date, failures, broken from dba_jobs where job = ") + job),
              QStringLiteral("10.05.2010 11:50:00||11.05.2010 11:50:00|0|N"));
}

// A failing job is tried again after 1, 2, 4 ... minutes; the 16th failure breaks it.
TEST_F(JobTest, FailingJobBreaksAfterSixteenFailures)
{
    // Inserting the text 'x' into a number column makes every run of the job fail.
    ok({"create table fails_here (n number)"});
    const QString job = submit(QStringLiteral("insert into fails_here values (''x'');"), QStringLiteral("sysdate"),
                               QStringLiteral("'sysdate + 1'"));
    const QString fails = QStringLiteral("select failures || ' ' || broken from dba_jobs where job = ") + job;
    // Each pass waits for failure i and then moves the clock by the back-off, 1, 2, 4 and so on up
    // to 2^14 minutes before the 16th try; only the 16th check expects broken = Y, and no move
    // follows it.
    int minutes = 1;
    for (int i = 1; i <= 16; ++i) {
        ASSERT_TRUE(eventually([&] { return q(fails) == QStringLiteral("%1 %2").arg(i).arg(i == 16 ? 'Y' : 'N'); }))
            << "failure " << i << ": " << q(fails).toStdString();
        if (i < 16) {
            moveClock(minutes);
            minutes *= 2;
        }
    }
    // The 16th failure gives the job the same next date as an explicit DBMS_JOB.BROKEN.
    EXPECT_EQ(q(QStringLiteral("select next_date from dba_jobs where job = ") + job), QStringLiteral("01.01.4000 00:00:00"));
    // A broken job does not run; DBMS_JOB.BROKEN(job, FALSE) mends it.
    ok({qPrintable(QStringLiteral("begin dbms_job.what(%1, 'insert into fails_here values (1);'); dbms_job.broken(%1, false); end;")
                       .arg(job))});
    // Once mended the job is due at once and runs with no clock move, and its success resets
    // failures to 0.
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from fails_here")) == QLatin1String("1"); }));
    EXPECT_TRUE(eventually([&] { return q(fails) == QLatin1String("0 N"); }));
}

// Without job queue processes nothing runs in the background.
TEST_F(JobTest, NoQueueProcessesNoBackgroundRuns)
{
    // With the parameter at 0 the job, due at once, must stay unrun through the 300 ms wait;
    // setting it back to 1 lets the queue pick it up without any clock move.
    server()->setParameter(QStringLiteral("job_queue_processes"), QStringLiteral("0"));
    submit(QStringLiteral("insert into job_log values (1, null);"), QStringLiteral("sysdate"), QStringLiteral("null"));
    QThread::msleep(300);
    EXPECT_EQ(q(QStringLiteral("select count(*) from job_log")), QStringLiteral("0"));
    server()->setParameter(QStringLiteral("job_queue_processes"), QStringLiteral("1"));
    EXPECT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from job_log")) == QLatin1String("1"); }));
}

// A job that waits for ever does not keep the server open: when its last session goes,
// the job is cancelled and the server closes.
TEST(JobQueue, ServerClosesUnderARunningJob)
{
    // Only a weak pointer is kept, so the test itself does not hold the server open.
    std::weak_ptr<sim::Server> weak;
    {
        auto s = logon();
        weak = sim::Server::find(QStringLiteral("sim:memory"));
        // The job waits on a pipe nothing sends to, with no timeout given.
        EXPECT_EQ(run(*s, QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, "
                                         "'declare r integer; begin r := dbms_pipe.receive_message(''NEVER''); end;'); "
                                         "commit; end;")),
                  QStringLiteral("OK"));
        ASSERT_TRUE(eventually([&] { return run(*s, QStringLiteral("select count(*) from dba_jobs_running")) == QLatin1String("1"); }));
    }
    // Leaving the scope ended the last session, so the server must cancel the job and close.
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
}

// A logon right after the last session of a server with a running job left gets a fresh
// server, not the one the job still holds while it is cancelled: tests that follow one
// another start clean.
TEST(JobQueue, ALogonAfterTheLastSessionGetsAFreshServer)
{
    {
        auto s = logon();
        EXPECT_EQ(run(*s, QStringLiteral("create table job_log (n number)")), QStringLiteral("OK"));
        EXPECT_EQ(run(*s, QStringLiteral("declare j binary_integer; begin dbms_job.submit(j, "
                                         "'declare r integer; begin r := dbms_pipe.receive_message(''NEVER''); end;'); "
                                         "commit; end;")),
                  QStringLiteral("OK"));
        ASSERT_TRUE(eventually([&] { return run(*s, QStringLiteral("select count(*) from dba_jobs_running")) == QLatin1String("1"); }));
    }
    auto s = logon();
    // Creating job_log again succeeds only on a fresh server, since the old one already has that
    // table, and the empty DBA_JOBS shows the old job did not carry over.
    EXPECT_EQ(run(*s, QStringLiteral("create table job_log (n number)")), QStringLiteral("OK"));
    EXPECT_EQ(run(*s, QStringLiteral("select count(*) from dba_jobs")), QStringLiteral("0"));
}

}  // namespace
