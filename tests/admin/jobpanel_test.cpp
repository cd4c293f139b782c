// The job panel: the job's row found by its pattern, Start (guarded, rights, the
// shared-session question), Kill, Stop server, and the widget that shows it, for the six
// windows' configurations, against the simulated server and its job queue.
#include "admin/jobpanel.h"
#include "admin/serverjob.h"
#include "shell/toolwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

using admin::ServerJob;
using admin::ServerJobConfig;
using testsupport::ScriptedMessages;
// Answer codes given to ScriptedMessages; each message the code shows takes the next answer in the
// order added, so every initializer list below must follow the order in which the window shows its
// messages.
constexpr int Yes = 6, No = 7, OK = 1;

// A configuration with what its window sets before the submit.
struct Window {
    // Used as the SCOPED_TRACE label, so a failing loop iteration names its window.
    const char* name;
    // Factory for the window's job configuration; the tests call it each time they build a job
    // rather than keeping a configuration.
    ServerJobConfig (*config)();
    const char* what;  // the job text the Start submits
    // Copied into the job's prepareStart by job(const Window&); it sets the query variables the
    // window fills before the submit, and stays empty for windows whose job text needs none.
    std::function<void(OracleQuery&)> prepare;
};

// The order matters: AFailingStartBlockShowsTheStartFailure takes kWindows[4].prepare as the
// monitor window's preparation, so adding or moving an entry shifts that index.
const Window kWindows[] = {
    {"lock", &ServerJobConfig::lock, "begin vlmr.pckSemaphorServer.server; end;", {}},
    {"audit", &ServerJobConfig::audit, "begin vlmr.pckAuditServer.server; end;", {}},
    {"analyze", &ServerJobConfig::analyze, "begin ZAQI_UTIL.ZAQI_ANALYZE; end;", {}},
    {"cube", &ServerJobConfig::cube, "begin vlmr.FILL_ETL_MDW('ACME', 'TRUE'); end;",
     [](OracleQuery& q) {
         // The company set here also appears inside the cube entry's expected job text, which the
         // Start test compares with the submitted text, so the two must change together.
         q.setVariable(QStringLiteral("Podjetje"), QStringLiteral("ACME"));
         q.setVariable(QStringLiteral("Datum"), QStringLiteral("10.05.2010 23:55"));
     }},
    {"monitor", &ServerJobConfig::monitor, "begin ZAQI_UTIL.ZAQI_MONITOR; end;",
     [](OracleQuery& q) { q.setVariable(QStringLiteral("startnaUra"), QStringLiteral("10.05.2010 10:55")); }},
    {"table lengths", &ServerJobConfig::tableLengths, "begin ZAQI_DT_COUNT; end;",
     [](OracleQuery& q) { q.setVariable(QStringLiteral("startnaUra"), ora::Value::integer(23)); }},
};

// Adds one host window and one current job to JobFixture; the job is rebuilt for each
// configuration and released before each reconnect and before the fixture's own teardown.
class JobPanelTest : public jobtest::JobFixture {
protected:
    // The window whose runner runs the job's steps.
    shell::ToolWindow& host()
    {
        // Opened on first use and reused afterwards, so every job and panel in one test shares
        // this window's runner, which done() waits on.
        if (!host_)
            host_ = open<shell::ToolWindow>();
        return *host_;
    }
    // The work a button started has ended.
    bool done() { return stepsEnded(&host()); }
    // Replaces any earlier job and destroys it, so a reference returned by an earlier call must
    // not be used after the next one.
    ServerJob& job(const ServerJobConfig& config)
    {
        job_ = std::make_unique<ServerJob>(host(), config);
        return *job_;
    }
    // Builds the job as above, then copies the window's start preparation into it.
    ServerJob& job(const Window& w)
    {
        ServerJob& j = job(w.config());
        j.prepareStart = w.prepare;
        return j;
    }
    // The context logged on again; the job of the last logon goes first.
    MainContext& connect(const QString& user, const QString& language = QStringLiteral("ANG"))
    {
        job_.reset();
        // Returns the fixture's context, whose session a test can use directly to open a
        // transaction.
        return JobFixture::connect(user, language);
    }
    void TearDown() override
    {
        // Released before the fixture's teardown, the reverse of the order in which the job and
        // its context were built.
        job_.reset();
        JobFixture::TearDown();
    }
    std::unique_ptr<ServerJob> job_;
    // Null until host() first opens the window.
    shell::ToolWindow* host_ = nullptr;
};

// The suite is named after the panel.
using JobPanel = JobPanelTest;

// Covers the empty state, a job of another pattern, a case-insensitive match with its columns, and
// FAILURES rising after a failed run.
TEST_F(JobPanel, RefreshFindsTheFirstMatchingRowAndItsFailureFlag)
{
    connect(QStringLiteral("SYSTEM"));
    ServerJob& j = job(ServerJobConfig::analyze());
    EXPECT_FALSE(j.refreshed());
    j.refreshJob();
    ASSERT_TRUE(done());
    EXPECT_TRUE(j.refreshed());
    EXPECT_FALSE(j.jobFound());
    EXPECT_FALSE(j.p_jobFailure);
    EXPECT_FALSE(j.p_jobIsRunning);
    // A missing row reads as empty text for any column instead of failing.
    EXPECT_EQ(j.value(QStringLiteral("JOB")), "");

    // A job of another pattern is not this window's.
    submitAs(QStringLiteral("SYSTEM"), QStringLiteral("begin ZAQI_UTIL.ZAQI_MONITOR; end;"));
    // The monitor job is now queued, but its text does not contain the analyze window's pattern.
    j.refreshJob();
    ASSERT_TRUE(done());
    EXPECT_FALSE(j.jobFound());

    // The pattern finds the text in any case; FAILURES 0 is no failure.
    const QString n = submitAs(QStringLiteral("VLMR"), QStringLiteral("begin raise_application_error(-20001, 'zaqi_analyze'); end;"));
    j.refreshJob();
    ASSERT_TRUE(done());
    EXPECT_TRUE(j.jobFound());
    // No queue runs in this test, so p_jobIsRunning follows from the matching row being found.
    EXPECT_TRUE(j.p_jobIsRunning);
    EXPECT_FALSE(j.p_jobFailure);
    EXPECT_EQ(j.value(QStringLiteral("JOB")), n);
    EXPECT_EQ(j.value(QStringLiteral("LOG_USER")), "VLMR");
    EXPECT_EQ(j.value(QStringLiteral("NEXT_DATE")), "11.05.2010 10:50:00");
    EXPECT_EQ(j.value(QStringLiteral("BROKEN")), "N");
    EXPECT_EQ(j.value(QStringLiteral("FAILURES")), "0");

    // A failed run counts a failure.
    OracleSession vlmr;
    // A separate session as the job's owner; dbms_job.run executes the body now, so its raised
    // error comes back as an OracleError and the queue counts one failure.
    logOn(vlmr, QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    OracleQuery run(&vlmr);
    run.setSql(QStringLiteral("begin dbms_job.run(%1); end;").arg(n));
    EXPECT_THROW(run.execute(), ora::OracleError);
    j.refreshJob();
    ASSERT_TRUE(done());
    // A non-zero FAILURES is what sets p_jobFailure; with FAILURES 0 above it stayed false.
    EXPECT_EQ(j.value(QStringLiteral("FAILURES")), "1");
    EXPECT_TRUE(j.p_jobFailure);
}

// Every window's Start submits its job once, committed, and refuses a second one.
TEST_F(JobPanel, StartSubmitsOneJobAndNeverASecond)
{
    // Each window gets a fresh logon and job; its job is removed at the end of the iteration, so
    // the next window starts with an empty queue.
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        connect(QStringLiteral("SYSTEM"));
        ServerJob& j = job(w);
        // A window with an empty start question starts without asking, so no Yes is scripted for
        // it.
        const bool asks = !j.nizStartQuestion.isEmpty();
        {
            ScriptedMessages answers;
            if (asks)
                answers.add(Yes);
            j.btStartClick();
            ASSERT_TRUE(done());
            EXPECT_EQ(answers.texts(), asks ? QStringList{j.nizStartQuestion} : QStringList{});
        }
        // Committed: SYSTEM's other session sees it.
        ASSERT_EQ(jobs().size(), 1);
        // Each jobs() entry is the job number, the owner and the job text joined by '|'.
        EXPECT_EQ(jobs()[0], j.value(QStringLiteral("JOB")) + QStringLiteral("|SYSTEM|") + QLatin1String(w.what));
        EXPECT_TRUE(j.p_jobIsRunning);
        {
            ScriptedMessages answers;
            if (asks)
                answers.add(Yes);
            // The second Start finds the matching row and refuses; the refusal is the last message
            // shown, after the start question in windows that ask one.
            answers.add(OK);
            j.btStartClick();
            ASSERT_TRUE(done());
            EXPECT_EQ(answers.texts().last(), j.nizStartNok);
        }
        EXPECT_EQ(jobs().size(), 1);
        // Removed through SYSTEM's own session, so the next window's refresh finds nothing left
        // over.
        asSystem(QStringLiteral("begin dbms_job.remove(%1); end;").arg(j.value(QStringLiteral("JOB"))));
    }
}

TEST_F(JobPanel, StartRefusesWhileAnotherUsersJobMatches)
{
    // Owner and letter case differ from the lock window's own text; the row must still count as a
    // match and block this Start.
    const QString other = submitAs(QStringLiteral("VLMR"), QStringLiteral("BEGIN Vlmr.PckSemaphorServer.Server; END;"));
    connect(QStringLiteral("SYSTEM"), QStringLiteral("SLO"));
    ServerJob& j = job(ServerJobConfig::lock());
    {
        ScriptedMessages answers{Yes, OK};
        j.btStartClick();
        ASSERT_TRUE(done());
        // Both texts are Slovenian because the logon used SLO; the question is answered Yes, and
        // the refusal follows it.
        EXPECT_EQ(answers.texts(), (QStringList{"POTRDI ZAGON SEMAFOR SERVERJA !", "Zagon semaforjev NEUSPEŠEN !"}));
        // The lock window asks in Slovenian with the own message dialog.
        EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::OwnDialog);
    }
    // Only the other user's job remains: the refused Start submitted nothing.
    EXPECT_EQ(jobs(), QStringList{other + "|VLMR|BEGIN Vlmr.PckSemaphorServer.Server; END;"});
    // The row read during the refused Start is the other user's job.
    EXPECT_EQ(j.value(QStringLiteral("JOB")), other);
}

// Answering No returns before any read of the job table, unlike a failing submit, after which the
// row is still read.
TEST_F(JobPanel, AnswerNoSubmitsNothingAndReadsNothing)
{
    connect(QStringLiteral("SYSTEM"));
    ServerJob& j = job(ServerJobConfig::analyze());
    ScriptedMessages answers{No};
    j.btStartClick();
    ASSERT_TRUE(done());
    // sessionStatements() lists what the session sent; no statement on dba_jobs means no refresh
    // was run.
    EXPECT_EQ(sessionStatements().filter(QStringLiteral("dba_jobs")).size(), 0);
    EXPECT_FALSE(j.refreshed());
    EXPECT_TRUE(jobs().isEmpty());
}

TEST_F(JobPanel, AFailingStartBlockShowsTheStartFailure)
{
    connect(QStringLiteral("SYSTEM"));
    // The next statement containing dbms_job.submit fails with this error code; the window then
    // shows its own start-failure text.
    failNext(QStringLiteral("dbms_job.submit"), 1031);
    ServerJob& j = job(ServerJobConfig::monitor());
    // The monitor window's preparation is taken from kWindows by its index.
    j.prepareStart = kWindows[4].prepare;
    // Only OK is scripted: the monitor window shows no start question here, so the one message is
    // the failure.
    ScriptedMessages answers{OK};
    j.btStartClick();
    ASSERT_TRUE(done());
    EXPECT_EQ(answers.texts(), QStringList{"Opravilo ni zagnano!"});
    EXPECT_TRUE(jobs().isEmpty());
    // Even after a failed submit the row is read again.
    EXPECT_TRUE(j.refreshed());
}

// One logon's expected result of the rights check before Start.
struct RightsCase {
    const char* user;
    const char* language;
    const char* refusal;  // empty: the test passes
    // Whether the check queries dba_sys_privs; for VLMR the check passes without that query.
    bool asksServer;
};

// The rights test passes with EXECUTE ANY PROCEDURE granted to the user or to a role he
// holds, also through a role granted to that role.
TEST_F(JobPanel, RightsTest)
{
    // Builds a chain of grants: NESTEDUSER holds OUTERROLE, which holds JOBROLE; NESTEDUSER is
    // expected to pass, so the check must follow a role granted to a role.
    for (const char* s : {"create role OUTERROLE", "grant JOBROLE to OUTERROLE",
                          "create user NESTEDUSER identified by NESTEDUSER",
                          "grant create session, select any dictionary, OUTERROLE to NESTEDUSER"})
        asSystem(QLatin1String(s));
    // Refusal texts are compared exactly as written here, in English and in Slovenian.
    const RightsCase cases[] = {
        {"SYSTEM", "ANG", "", true},
        {"VLMR", "ANG", "", false},
        {"NOPRIV", "ANG", "User NOPRIV need EXECUTE ANY PROCEDURE privilegee", true},
        {"NOPRIV", "SLO", "Uporabnik NOPRIV potrebuje EXECUTE ANY PROCEDURE pravico", true},
        {"ROLEUSER", "ANG", "", true},
        {"NESTEDUSER", "ANG", "", true},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.language);
        connect(QLatin1String(c.user), QLatin1String(c.language));
        ServerJob& j = job(ServerJobConfig::analyze());
        // A non-empty refusal means the check must fail.
        const bool refused = *c.refusal;
        {
            ScriptedMessages answers;
            // When the check passes, the next message is the start question; answering No ends the
            // Start there, so the queue stays empty and needs no cleanup.
            answers.add(refused ? OK : No);  // the refusal, or the start question
            j.btStartClick();
            ASSERT_TRUE(done());
            EXPECT_EQ(answers.texts(), QStringList{refused ? QString::fromUtf8(c.refusal) : j.nizStartQuestion});
        }
        // Exactly one privilege query for each user but VLMR.
        EXPECT_EQ(sessionStatements().filter(QStringLiteral("dba_sys_privs")).size(), c.asksServer ? 1 : 0);
        EXPECT_TRUE(jobs().isEmpty());
    }
}

// The submit commits the shared session: with a transaction open the user is asked first.
TEST_F(JobPanel, StartAsksBeforeCommittingTheSharedSession)
{
    // Created through SYSTEM's own session, so the table is committed and visible to the window's
    // session.
    asSystem(QStringLiteral("create table work_t (n number)"));
    MainContext& ctx = connect(QStringLiteral("SYSTEM"));
    // The insert on the shared session leaves a transaction open, which the submit would commit
    // along with the job.
    OracleQuery insert(ctx.osOracle);
    insert.setSql(QStringLiteral("insert into work_t values (1)"));
    insert.execute();
    ASSERT_TRUE(ctx.osOracle->inTransaction());
    ServerJob& j = job(ServerJobConfig::analyze());
    {
        // Yes to the start question and No to the commit question: nothing is submitted and the
        // insert stays uncommitted, as the next three checks show.
        ScriptedMessages answers{Yes, No};
        j.btStartClick();
        ASSERT_TRUE(done());
        EXPECT_EQ(answers.texts(), (QStringList{"POTRDI ZAGON ZAQI_ANALYZE !", "Commit current transaction?"}));
    }
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_TRUE(ctx.osOracle->inTransaction());
    // rows() reads through another session, so the count shows only committed data.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from work_t")), QStringList{"0"});
    {
        // Yes to both: the submit commits, and the pending insert is committed with it.
        ScriptedMessages answers{Yes, Yes};
        j.btStartClick();
        ASSERT_TRUE(done());
    }
    EXPECT_EQ(jobs().size(), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from work_t")), QStringList{"1"});
    // Without a transaction there is no such question.
    asSystem(QStringLiteral("begin dbms_job.remove(%1); end;").arg(j.value(QStringLiteral("JOB"))));
    // The transaction was committed above, so only the start question is shown and one answer is
    // enough.
    ScriptedMessages answers{Yes};
    j.btStartClick();
    ASSERT_TRUE(done());
    EXPECT_EQ(jobs().size(), 1);
    connect(QStringLiteral("SYSTEM"), QStringLiteral("SLO"));
    // The commit question follows the logon's language.
    EXPECT_EQ(job(ServerJobConfig::analyze()).nizCommitQuestion, "Potrdi transakcijo?");
}

TEST_F(JobPanel, KillWithoutAJobOrByAnotherUser)
{
    const QString n = submitAs(QStringLiteral("VLMR"), QStringLiteral("begin ZAQI_UTIL.ZAQI_ANALYZE; end;"));
    connect(QStringLiteral("SYSTEM"), QStringLiteral("SLO"));
    ServerJob& j = job(ServerJobConfig::analyze());
    // Nothing shown yet: nothing happens, not even a refresh.
    j.btStopJobClick();
    ASSERT_TRUE(done());
    EXPECT_TRUE(sessionStatements().isEmpty());
    // SYSTEM could remove nothing of VLMR's anyway, but is refused before trying.
    j.refreshJob();
    ASSERT_TRUE(done());
    // Called to drain what the refresh sent, so the next isEmpty check covers only the kill.
    sessionStatements();
    {
        ScriptedMessages answers{OK};
        j.btStopJobClick();
        ASSERT_TRUE(done());
        // The owner check compares with the LOG_USER already read and refuses without sending
        // anything.
        EXPECT_EQ(answers.texts(), QStringList{"PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !"});
    }
    EXPECT_TRUE(sessionStatements().isEmpty());
    EXPECT_EQ(jobs().size(), 1);
    // section('|', 0, 0) takes the job number from the entry.
    EXPECT_EQ(jobs()[0].section('|', 0, 0), n);
}

TEST_F(JobPanel, KillBreaksAndRemovesTheJob)
{
    // Logged on as the job's owner, so the kill passes the owner check.
    connect(QStringLiteral("VLMR"));
    const QString n = submitAs(QStringLiteral("VLMR"), QStringLiteral("begin ZAQI_UTIL.ZAQI_ANALYZE; end;"));
    ServerJob& j = job(ServerJobConfig::analyze());
    int killed = 0;
    // afterKill runs only after a removal that went through.
    j.afterKill = [&] { ++killed; };
    j.refreshJob();
    ASSERT_TRUE(done());
    sessionStatements();
    {
        // No: the job stays, the row is read again.
        ScriptedMessages answers{No};
        j.btStopJobClick();
        ASSERT_TRUE(done());
        EXPECT_EQ(answers.texts(), QStringList{"STOP THE JOB? "});
    }
    // Answering No still reads the row once more.
    EXPECT_EQ(sessionStatements().filter(QStringLiteral("dba_jobs")).size(), 1);
    EXPECT_EQ(jobs().size(), 1);
    EXPECT_EQ(killed, 0);
    {
        ScriptedMessages answers{Yes, OK};
        j.btStopJobClick();
        ASSERT_TRUE(done());
        EXPECT_EQ(answers.texts(), (QStringList{"STOP THE JOB? ", "JOB STOPPED !"}));
    }
    // The job is marked broken and removed in one anonymous block.
    EXPECT_TRUE(sessionStatements().contains(QStringLiteral("begin dbms_job.broken(%1,true); dbms_job.remove(%1); end;").arg(n)));
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_FALSE(j.jobFound());
    EXPECT_EQ(killed, 1);
}

// A kill the server refuses shows the server's message: after the window's own text, or
// alone in the windows that have none.
TEST_F(JobPanel, ARefusedKillShowsTheServersMessage)
{
    // Windows with their own failure text and windows without one.
    const struct {
        ServerJobConfig (*config)();
        const char* what;
        const char* text;
    } cases[] = {
        {&ServerJobConfig::analyze, "begin ZAQI_UTIL.ZAQI_ANALYZE; end;", "JOB IS NOT STOPED !\n"},
        {&ServerJobConfig::cube, "begin vlmr.FILL_ETL_MDW('ACME', 'TRUE'); end;", "Neuspešno ustavljen proces\n"},
        {&ServerJobConfig::monitor, "begin ZAQI_UTIL.ZAQI_MONITOR; end;", ""},
        {&ServerJobConfig::tableLengths, "begin ZAQI_DT_COUNT; end;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connect(QStringLiteral("SYSTEM"));
        const QString n = submitAs(QStringLiteral("SYSTEM"), QLatin1String(c.what));
        ServerJob& j = job(c.config());
        int killed = 0;
        j.afterKill = [&] { ++killed; };
        j.refreshJob();
        ASSERT_TRUE(done());
        // Removed in the meantime by the user's other session.
        asSystem(QStringLiteral("begin dbms_job.remove(%1); end;").arg(n));
        ScriptedMessages answers{Yes, OK};
        j.btStopJobClick();
        ASSERT_TRUE(done());
        ASSERT_EQ(answers.texts().size(), 2);
        // The window's own text ends in a newline, so the server's message starts a line of its
        // own; startsWith lets that message go on after its first line.
        EXPECT_TRUE(answers.texts()[1].startsWith(
            QString::fromUtf8(c.text) + QStringLiteral("ORA-23421: job number %1 is not a job in the job queue\n").arg(n)))
            << answers.texts()[1].toStdString();
        // afterKill is skipped when the removal fails, yet the row is read again, so the job is no
        // longer found.
        EXPECT_EQ(killed, 0);
        EXPECT_FALSE(j.jobFound());
    }
}

// The two windows with a server: its job, its shutdown call and how often Stop server
// reads the row again.
struct ServerCase {
    // Factory for the window's configuration.
    ServerJobConfig (*config)();
    const char* what;
    // The statement text Stop server sends; also the pattern the failure injection matches.
    const char* call;
    // How many reads of dba_jobs follow the shutdown call.
    int refreshes;
    // The window's own text shown when the shutdown call fails.
    const char* failure;
};
// The two windows read the row a different number of times after Stop server, three and ten.
const ServerCase kServers[] = {
    {&ServerJobConfig::lock, "begin vlmr.pckSemaphorServer.server; end;", "vlmr.pckSemaphor.ShutdownSemaphor", 3,
     "Cannot stop semaphor server !"},
    {&ServerJobConfig::audit, "begin vlmr.pckAuditServer.server; end;", "vlmr.PCKAUDITKLIENT.SHUTDOWNAUDIT", 10,
     "Cannot stop audit server !"},
};

TEST_F(JobPanel, StopServerRunsTheShutdownAndRefreshes)
{
    for (const ServerCase& c : kServers) {
        SCOPED_TRACE(c.call);
        connect(QStringLiteral("VLMR"));
        {
            // Removes every VLMR job through the window's session, so the first Stop server below
            // finds no job.
            OracleQuery removeAll(main->osOracle);
            removeAll.setSql(QStringLiteral("begin for j in (select job from user_jobs) loop dbms_job.remove(j.job); end loop; end;"));
            removeAll.execute();
        }
        ServerJob& j = job(c.config());
        // Without a job nobody would read the message: it would end the next server.
        j.refreshJob();
        ASSERT_TRUE(done());
        // Drains the refresh's statements before Stop server is pressed.
        sessionStatements();
        {
            ScriptedMessages answers;
            // No answer is scripted: without a job, Stop server shows nothing and sends nothing.
            j.btStopClick();
            ASSERT_TRUE(done());
        }
        EXPECT_TRUE(sessionStatements().isEmpty());

        // The third argument is the next run time given to the submit.
        submitAs(QStringLiteral("VLMR"), QLatin1String(c.what), QStringLiteral("sysdate"));
        j.refreshJob();
        ASSERT_TRUE(done());
        sessionStatements();
        {
            ScriptedMessages answers{No};
            // Answering No sends nothing.
            j.btStopClick();
            ASSERT_TRUE(done());
        }
        EXPECT_TRUE(sessionStatements().isEmpty());
        {
            ScriptedMessages answers{Yes};
            j.btStopClick();
            ASSERT_TRUE(done());
        }
        QStringList s = sessionStatements();
        ASSERT_FALSE(s.isEmpty());
        // The shutdown call comes first; the row reads follow it.
        EXPECT_TRUE(s.first().contains(QLatin1String(c.call)));
        EXPECT_EQ(s.filter(QStringLiteral("from dba_jobs")).size(), c.refreshes);
        // The next shutdown call fails, and the window's own failure text is the last message
        // shown.
        failNext(QLatin1String(c.call), 6550);
        ScriptedMessages answers{Yes, OK};
        j.btStopClick();
        ASSERT_TRUE(done());
        EXPECT_EQ(answers.texts().last(), QLatin1String(c.failure));
        // Purges both pipes so that shutdown messages written in this iteration reach no server
        // started later.
        asSystem(QStringLiteral("begin dbms_pipe.purge('SEMAPHOR'); dbms_pipe.purge('AUDIT'); end;"));
    }
}

// Removing the job of a running server does not end its run: the kill sends the
// server's shutdown and says "stopped" once the run has ended, so that a new Start runs
// one server, and Stop server then ends that one.
TEST_F(JobPanel, KillingARunningServerEndsItsRun)
{
    // Counts jobs the queue is executing now, not jobs that are only queued.
    const QString running = QStringLiteral("select count(*) from dba_jobs_running");
    // Starts the simulated queue, so submitted jobs really run.
    startQueue();
    for (const ServerCase& c : kServers) {
        SCOPED_TRACE(c.call);
        connect(QStringLiteral("VLMR"));
        ServerJob& j = job(c.config());
        {
            ScriptedMessages answers{Yes};
            j.btStartClick();
            ASSERT_TRUE(done());
        }
        // Waits until the server's run has begun, so the kill meets a running job.
        ASSERT_TRUE(waitFor(running, QStringLiteral("1")));
        j.refreshJob();
        ASSERT_TRUE(done());
        {
            ScriptedMessages answers{Yes, OK};
            j.btStopJobClick();
            ASSERT_TRUE(done());
            // The window says the job stopped only after the run ended, so the count below is
            // already zero without waiting.
            EXPECT_EQ(answers.texts(), (QStringList{"STOP THE JOB? ", "JOB STOPPED !"}));
        }
        EXPECT_EQ(rows(running), QStringList{"0"});
        EXPECT_TRUE(jobs().isEmpty());
        EXPECT_FALSE(j.jobFound());

        // A new Start runs exactly one server, and Stop server ends it.
        {
            ScriptedMessages answers{Yes};
            j.btStartClick();
            ASSERT_TRUE(done());
        }
        // After the new Start exactly one run is going on.
        ASSERT_TRUE(waitFor(running, QStringLiteral("1")));
        EXPECT_EQ(jobs().size(), 1);
        {
            ScriptedMessages answers{Yes};
            // Stop server ends the run and the job leaves the queue; both are awaited because the
            // queue ends them on its own.
            j.btStopClick();
            ASSERT_TRUE(done());
        }
        ASSERT_TRUE(waitFor(running, QStringLiteral("0")));
        ASSERT_TRUE(waitFor(QStringLiteral("select count(*) from dba_jobs"), QStringLiteral("0")));
    }
}

// A server whose shutdown does not go through is said to go on; nothing says it stopped.
TEST_F(JobPanel, AKilledServerThatGoesOnIsReportedSo)
{
    const QString running = QStringLiteral("select count(*) from dba_jobs_running");
    startQueue();
    const struct {
        const char* language;
        const char* question;
        const char* text;
    } cases[] = {
        {"ANG", "STOP THE JOB? ", "The job is removed, but its server goes on until it is shut down !"},
        {"SLO", "ALI ZARES NASILNO USTAVLJAŠ PROCESS?", "Opravilo je odstranjeno, strežnik pa teče, dokler ga ne ustavite !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        connect(QStringLiteral("VLMR"), QLatin1String(c.language));
        ServerJob& j = job(ServerJobConfig::lock());
        {
            ScriptedMessages answers{Yes};
            j.btStartClick();
            ASSERT_TRUE(done());
        }
        ASSERT_TRUE(waitFor(running, QStringLiteral("1")));
        j.refreshJob();
        ASSERT_TRUE(done());
        // The kill's shutdown call fails, so the job is removed while the run goes on.
        failNext(QStringLiteral("ShutdownSemaphor"), 6550);
        {
            ScriptedMessages answers{Yes, OK};
            j.btStopJobClick();
            ASSERT_TRUE(done());
            // The Slovenian logon also changes the kill question, not only the result text.
            EXPECT_EQ(answers.texts(), (QStringList{QString::fromUtf8(c.question), QString::fromUtf8(c.text)}));
        }
        EXPECT_TRUE(jobs().isEmpty());
        // Still running after the kill was reported.
        EXPECT_EQ(rows(running), QStringList{"1"});
        // Shut down by hand, it ends.
        asSystem(QStringLiteral("begin vlmr.pckSemaphor.ShutdownSemaphor; end;"));
        ASSERT_TRUE(waitFor(running, QStringLiteral("0")));
    }
}

// The queue runs the analyze job on the server's clock; each refresh shows where it is.
TEST_F(JobPanel, TheRowFollowsTheJobAsTheQueueRunsIt)
{
    connect(QStringLiteral("SYSTEM"));
    ServerJob& j = job(ServerJobConfig::analyze());
    {
        ScriptedMessages answers{Yes};
        j.btStartClick();
        ASSERT_TRUE(done());
    }
    // Reads the row through another session in the same date format the panel shows.
    const QString row = QStringLiteral("select to_char(last_date, 'DD.MM.YYYY HH24:MI:SS'), "
                                       "to_char(next_date, 'DD.MM.YYYY HH24:MI:SS'), broken, failures from dba_jobs");
    // Before the queue has run the job, LAST_DATE is empty.
    EXPECT_EQ(j.value(QStringLiteral("LAST_DATE")), "");
    EXPECT_EQ(j.value(QStringLiteral("NEXT_DATE")), "10.05.2010 10:50:00");
    // The queue runs the job at its next date on the server's clock.
    startQueue();
    // waitFor compares the row's columns joined by '|'; after the run, the next date moves to the
    // following night and FAILURES stays 0.
    ASSERT_TRUE(waitFor(row, QStringLiteral("10.05.2010 10:50:00|11.05.2010 01:00:00|N|0")));
    j.refreshJob();
    ASSERT_TRUE(done());
    EXPECT_EQ(j.value(QStringLiteral("LAST_DATE")), "10.05.2010 10:50:00");
    EXPECT_EQ(j.value(QStringLiteral("NEXT_DATE")), "11.05.2010 01:00:00");
    // It computed the statistics of the application's tables.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from dba_tables where owner='VLMR' and last_analyzed is null")),
              QStringList{"0"});
    // The night's run.
    setClock(ora::DateTime::fromParts(2010, 5, 11, 1, 0, 0));
    // With the server's clock moved on, the queue runs the job again and each date moves one day
    // on.
    ASSERT_TRUE(waitFor(row, QStringLiteral("11.05.2010 01:00:00|12.05.2010 01:00:00|N|0")));
    j.refreshJob();
    ASSERT_TRUE(done());
    EXPECT_EQ(j.value(QStringLiteral("LAST_DATE")), "11.05.2010 01:00:00");
    EXPECT_EQ(j.value(QStringLiteral("NEXT_DATE")), "12.05.2010 01:00:00");
}

// --- The widget ------------------------------------------------------------------------------

struct PanelTexts {
    // Factory for the window's configuration.
    ServerJobConfig (*config)();
    // The logon language, which selects the captions.
    const char* language;
    QStringList labels;   // job, user, broken, next date, last date (empty: hidden)
    QStringList buttons;  // Start, Stop server (empty: hidden), Refresh, Kill
    QStringList columns;  // the columns shown
};

TEST_F(JobPanel, PanelShowsTheWindowsColumnsAndCaptions)
{
    // Captions are compared exactly, trailing spaces, colons and '&' accelerators included; some
    // windows keep English captions under an SLO logon.
    const PanelTexts cases[] = {
        {&ServerJobConfig::lock, "SLO", {"OPRAVILO:", "Uporabnik :", "Ukinjen :", "Začetek :", ""},
         {"Start Semaforjev", "Stop Semaforjev", "Osveži", "Nasilno ustavi"}, {"JOB", "LOG_USER", "NEXT_DATE", "BROKEN", "WHAT"}},
        {&ServerJobConfig::audit, "ANG", {"JOB : ", "User : ", "Broken :", "Start Date: ", ""},
         {"&Start Audit Server", "&Stop Audit Server", "Refresh", "Stop job"}, {"JOB", "LOG_USER", "NEXT_DATE", "BROKEN", "WHAT"}},
        {&ServerJobConfig::analyze, "SLO", {"OPRAVILO:", "Uporabnik :", "Ukinjen :", "Next Date: ", "Start Date: "},
         {"Start ZAQI_ANALYZE", "", "Osveži", "Nasilno ustavi"},
         {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "TOTAL_TIME"}},
        {&ServerJobConfig::cube, "SLO", {"JOB : ", "User : ", "Broken :", "Naslednji dat.: ", "Zadnji dat.:"},
         {"&Zagon procesa", "", "Osveži", "Prekini proces"},
         {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "FAILURES", "TOTAL_TIME"}},
        {&ServerJobConfig::monitor, "SLO", {"JOB : ", "User : ", "Broken :", "Next Date: ", "Last Date: "},
         {"&Start Job", "", "Refresh", "&Stop Job"}, {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "FAILURES"}},
        {&ServerJobConfig::tableLengths, "SLO", {"Opravilo:", "Uporabnik :", "Ukinjen :", "Naslednji datum:", "Zadnji datum:"},
         {"Vključi opravilo", "", "Osveži", "Zaključi opravilo"},
         {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT"}},
    };
    // Every column the panel has an edit for; each one is checked against the case's visible
    // columns.
    const QStringList all = {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "FAILURES", "TOTAL_TIME"};
    for (const PanelTexts& c : cases) {
        SCOPED_TRACE(c.buttons[0].toStdString());
        connect(QStringLiteral("SYSTEM"), QLatin1String(c.language));
        ::JobPanel panel;
        // setJob receives the job as a unique_ptr, so the panel keeps it and the fixture's job_ is
        // not involved.
        panel.setJob(std::make_unique<ServerJob>(host(), c.config()));
        // Shown first, because isVisible is false for every child of a hidden panel.
        panel.show();
        // Object names the labels are found by, in the order of PanelTexts::labels.
        const char* labelNames[] = {"laJob", "laUser", "laBroken", "laNextDate", "laLastDate"};
        for (int i = 0; i < 5; ++i) {
            auto* label = panel.findChild<QLabel*>(QLatin1String(labelNames[i]));
            // An empty caption in the case means the label is hidden.
            EXPECT_EQ(label->isVisible(), !c.labels[i].isEmpty()) << labelNames[i];
            if (label->isVisible()) {
                EXPECT_EQ(label->text(), c.labels[i]);
            }
        }
        // In the order of PanelTexts::buttons.
        const QPushButton* buttons[] = {panel.btStart(), panel.btStop(), panel.btJobRefresh(), panel.btStopJob()};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(buttons[i]->isVisible(), !c.buttons[i].isEmpty()) << i;
            if (buttons[i]->isVisible()) {
                EXPECT_EQ(buttons[i]->text(), c.buttons[i]);
            }
        }
        for (const QString& column : all) {
            EXPECT_EQ(panel.edit(column)->isVisible(), c.columns.contains(column)) << column.toStdString();
            // Every edit is read-only, shown or hidden.
            EXPECT_TRUE(panel.edit(column)->isReadOnly());
        }
    }
}

// Stop server waits for a job whose server would read its message.
TEST_F(JobPanel, PanelEnablesStopServerOnlyWithAJob)
{
    connect(QStringLiteral("VLMR"));
    ::JobPanel panel;
    panel.setJob(std::make_unique<ServerJob>(host(), ServerJobConfig::lock()));
    // Disabled before any read, and again after a read that found no job.
    EXPECT_FALSE(panel.btStop()->isEnabled());
    panel.btJobRefresh()->click();
    ASSERT_TRUE(done());
    EXPECT_FALSE(panel.btStop()->isEnabled());
    submitAs(QStringLiteral("VLMR"), QStringLiteral("begin vlmr.pckSemaphorServer.server; end;"));
    panel.btJobRefresh()->click();
    ASSERT_TRUE(done());
    // Enabled once a read has found the server's job.
    EXPECT_TRUE(panel.btStop()->isEnabled());
}

TEST_F(JobPanel, PanelShowsTheRowAndEnablesStartOrKill)
{
    connect(QStringLiteral("SYSTEM"));
    ::JobPanel panel;
    panel.setJob(std::make_unique<ServerJob>(host(), ServerJobConfig::analyze()));
    // Counts jobRefreshed, emitted once per read of the row.
    int refreshes = 0;
    QObject::connect(&panel, &::JobPanel::jobRefreshed, [&] { ++refreshes; });
    // Nothing read yet: both may be pressed.
    EXPECT_TRUE(panel.btStart()->isEnabled());
    EXPECT_TRUE(panel.btStopJob()->isEnabled());
    panel.btJobRefresh()->click();
    ASSERT_TRUE(done());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(panel.btStart()->isEnabled());
    // After a read without a job, Start is enabled and Kill disabled; a found job reverses both.
    EXPECT_FALSE(panel.btStopJob()->isEnabled());
    {
        ScriptedMessages answers{Yes};
        panel.btStart()->click();
        ASSERT_TRUE(done());
    }
    // Start's own read of the row emitted jobRefreshed a second time.
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(panel.btStart()->isEnabled());
    EXPECT_TRUE(panel.btStopJob()->isEnabled());
    // The edits show the row just read; the job number matches the queue's entry.
    EXPECT_EQ(panel.edit(QStringLiteral("JOB"))->text(), jobs()[0].section('|', 0, 0));
    EXPECT_EQ(panel.edit(QStringLiteral("LOG_USER"))->text(), "SYSTEM");
    EXPECT_EQ(panel.edit(QStringLiteral("WHAT"))->text(), "begin ZAQI_UTIL.ZAQI_ANALYZE; end;");
    EXPECT_EQ(panel.edit(QStringLiteral("NEXT_DATE"))->text(), "10.05.2010 10:50:00");
    {
        ScriptedMessages answers{Yes, OK};
        panel.btStopJob()->click();
        ASSERT_TRUE(done());
    }
    // After the kill, the edits are cleared and the buttons return to the no-job state.
    EXPECT_EQ(panel.edit(QStringLiteral("JOB"))->text(), "");
    EXPECT_TRUE(panel.btStart()->isEnabled());
    EXPECT_FALSE(panel.btStopJob()->isEnabled());
}

// A failing read of the job (no right to the dictionary) shows the server's message; the
// panel stays usable.
TEST_F(JobPanel, PanelShowsAFailingRead)
{
    // PLAIN can log on but has no right to read the dictionary, so the job query fails.
    asSystem(QStringLiteral("create user PLAIN identified by PLAIN"));
    asSystem(QStringLiteral("grant create session to PLAIN"));
    connect(QStringLiteral("PLAIN"));
    ::JobPanel panel;
    panel.setJob(std::make_unique<ServerJob>(host(), ServerJobConfig::analyze()));
    ScriptedMessages answers{OK};
    panel.btJobRefresh()->click();
    ASSERT_TRUE(done());
    ASSERT_EQ(answers.texts().size(), 1);
    // The server's message is shown as it is, starting with its error code.
    EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("ORA-00942")));
    // The row stays empty after the failed read.
    EXPECT_EQ(panel.edit(QStringLiteral("JOB"))->text(), "");
}

}  // namespace
