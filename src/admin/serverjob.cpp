/*
 * Drives the windows of server jobs in dba_jobs. Six configurations (lock, audit, analyze, cube,
 * monitor and tableLengths) fill a ServerJobConfig with the job's WHAT pattern, its select, submit
 * and stop lines, and its bilingual texts, and ServerJob builds its statements from one. Every
 * database action is a chain of StepRun steps: begin starts a chain with its first step, and each
 * step's report queues the next one through then, so one statement runs at a time and busy() turns
 * away new clicks meanwhile. Each chain ends by reading the job's row through readStep and
 * rowRead, which set p_jobFailure and p_jobIsRunning and call afterRefresh.
 */
#include "admin/serverjob.h"

#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/statements.h"
#include "shell/toolwindow.h"

#include <QThread>

namespace admin {

namespace {

// --- Statements ----------------------------------------------------------------------------

// The job row's query, the start block and the stop block come from the window's
// configuration.
const shell::Statements statements = {
    {"quJobs"},
    // The right granted to the user or to a role he holds (also through other roles).
    {"quGrant",
     {"select count(*) stevilo from dba_sys_privs", "   where (grantee= :upor  or grantee in",
      "          (select granted_role from dba_role_privs", "             start with grantee= :upor",
      "             connect by prior granted_role=grantee)) and",
      "             privilege='EXECUTE ANY PROCEDURE'"},
     {{"upor"}}},
    {"quStart"},
    {"quStop"},
    {"quRunning", {"select count(*) stevilo from dba_jobs_running where job=:job"}, {{"job", VariableType::Integer}}},
    {"quQueued", {"select count(*) stevilo from dba_jobs where job=:job"}, {{"job", VariableType::Integer}}},
    {"quKill"},
};

// The select lines carry no where clause, because the constructor appends the pattern's where line
// after them.
const QStringList kSelectShort = {QStringLiteral("select job,log_user,next_date,broken,what,failures  from dba_jobs")};
const QStringList kSelectLong = {QStringLiteral("select job,log_user,last_date,next_date,broken,what,failures,total_time"),
                                 QStringLiteral(" from dba_jobs")};
const QStringList kSelectAll = {QStringLiteral("select *"), QStringLiteral("from dba_jobs")};

// Builds a statement from the table's definition of that name. The vector keeps ownership, and the
// raw pointer stays valid as long as the vector holds the statement.
template <class T>
T* make(std::vector<std::unique_ptr<OracleStatement>>& owned, OracleSession* session, const char* name)
{
    std::unique_ptr<T> statement = shell::newStatement<T>(shell::statementDef(statements, name), session);
    T* raw = statement.get();
    owned.push_back(std::move(statement));
    return raw;
}

// Marking the job broken before removing it keeps the queue from starting it again. Example: "42"
// gives "begin dbms_job.broken(42,true); dbms_job.remove(42); end;".
QString killBlock(const QString& job)
{
    return QStringLiteral("begin dbms_job.broken(") + job + QStringLiteral(",true); dbms_job.remove(") + job +
           QStringLiteral("); end;");
}

// --- Texts the windows share ----------------------------------------------------------------

const Bilingual kJobLabel{QStringLiteral("JOB : "), QStringLiteral("OPRAVILO:")};
const Bilingual kUserLabel{QStringLiteral("User : "), QStringLiteral("Uporabnik :")};
const Bilingual kBrokenLabel{QStringLiteral("Broken :"), QStringLiteral("Ukinjen :")};
const Bilingual kRefresh{QStringLiteral("Refresh"), QStringLiteral("Osveži")};
const Bilingual kKillServer{QStringLiteral("Stop job"), QStringLiteral("Nasilno ustavi")};
// The constructor replaces %1 with the connected user's name.
const Bilingual kRights{QStringLiteral("User %1 need EXECUTE ANY PROCEDURE privilegee"),
                        QStringLiteral("Uporabnik %1 potrebuje EXECUTE ANY PROCEDURE pravico")};
const Bilingual kKillOwner{QStringLiteral("JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !"),
                           QStringLiteral("PROCESS LAHKO USTAVI SAMO UPORABNIK, KI GA JE KREIRAL !")};
const Bilingual kKillQuestion{QStringLiteral("STOP THE JOB? "), QStringLiteral("ALI ZARES NASILNO USTAVLJAŠ PROCESS?")};
const Bilingual kKillDone{QStringLiteral("JOB STOPPED !"), QStringLiteral("PROCES USTAVLJEN !")};
const Bilingual kKillRaised{QStringLiteral("JOB IS NOT STOPED !"), QStringLiteral("PROCES NI USTAVLJEN!")};
// A server still serving after its job was removed and its shutdown sent.
const Bilingual kKillServing{QStringLiteral("The job is removed, but its server goes on until it is shut down !"),
                             QStringLiteral("Opravilo je odstranjeno, strežnik pa teče, dokler ga ne ustavite !")};

// `what` is put inside single quotes, while `next` and `interval` go in as SQL text. Example:
// submit("begin x; end;", "sysdate", "null") gives "dbms_job.submit(job,'begin x;
// end;',sysdate,null);", which runs once, now.
QString submit(const char* what, const char* next, const char* interval)
{
    return QStringLiteral("dbms_job.submit(job,'%1',%2,%3);")
        .arg(QLatin1String(what), QLatin1String(next), QLatin1String(interval));
}

// What the lock, audit and analyze panels share.
ServerJobConfig serverPanel(const QString& pattern, const QStringList& select)
{
    ServerJobConfig c;
    c.pattern = pattern;
    c.selectLines = select;
    c.jobLabel = kJobLabel;
    c.userLabel = kUserLabel;
    c.brokenLabel = kBrokenLabel;
    c.refreshCaption = kRefresh;
    c.killCaption = kKillServer;
    c.rights = kRights;
    c.killOwner = kKillOwner;
    c.killQuestion = kKillQuestion;
    c.killDone = kKillDone;
    c.killRaised = kKillRaised;
    return c;
}

// The semaphore and audit servers: a job that runs the server once, at once, and a
// shutdown procedure that ends it.
ServerJobConfig serverConsole(const QString& pattern, const char* what, const QString& shutdown, int refreshes)
{
    ServerJobConfig c = serverPanel(pattern, kSelectShort);
    c.shownColumns = {"JOB", "LOG_USER", "NEXT_DATE", "BROKEN", "WHAT"};
    c.failureLabel = true;
    // A null interval makes the job run once, so a server's job leaves the queue when its run
    // ends.
    c.submitLines = {submit(what, "sysdate", "null")};
    // The shutdown call is wrapped into an anonymous block for quStop.
    c.stopLines = {QStringLiteral("begin"), shutdown, QStringLiteral("end;")};
    // The number of row reads after a stop, used to watch the server go.
    c.stopRefreshes = refreshes;
    c.killServing = kKillServing;
    return c;
}

}  // namespace

// --- The six windows -------------------------------------------------------------------------

ServerJobConfig ServerJobConfig::lock()
{
    // The lock window reads its row three times after a stop.
    ServerJobConfig c = serverConsole(QStringLiteral("%PCKSEMAPHORSERVER.SERVER%"),
                                      "begin vlmr.pckSemaphorServer.server; end;",
                                      QStringLiteral(" vlmr.pckSemaphor.ShutdownSemaphor;"), 3);
    // With ConfirmDlg, Slovenian users are asked through the confirmation dialog (see ask).
    c.questions = QuestionStyle::ConfirmDlg;
    c.nextDateLabel = {QStringLiteral("Start Date: "), QStringLiteral("Začetek :")};
    c.startCaption = {QStringLiteral("&Start Semaphor Server"), QStringLiteral("Start Semaforjev")};
    c.stopCaption = {QStringLiteral("&Stop Semaphor Server"), QStringLiteral("Stop Semaforjev")};
    c.startQuestion = {QStringLiteral("POTRDI ZAGON SEMAFOR SERVERJA !"), {}};
    c.startNok = {QStringLiteral("Cannot start semaphor server !"), QStringLiteral("Zagon semaforjev NEUSPEŠEN !")};
    c.startRaised = c.startNok;
    c.stopQuestion = {QStringLiteral("POTRDI USTAVITEV SEMAFOR SERVERJA !"), {}};
    c.stopRaised = {QStringLiteral("Cannot stop semaphor server !"), QStringLiteral("Ustavljanje semaforjev NEUSPEŠNO !")};
    return c;
}

ServerJobConfig ServerJobConfig::audit()
{
    // The audit window reads its row ten times after a stop.
    ServerJobConfig c = serverConsole(QStringLiteral("%PCKAUDITSERVER.SERVER%"), "begin vlmr.pckAuditServer.server; end;",
                                      QStringLiteral("        vlmr.PCKAUDITKLIENT.SHUTDOWNAUDIT;"), 10);
    c.nextDateLabel = {QStringLiteral("Start Date: "), {}};
    c.startCaption = {QStringLiteral("&Start Audit Server"), QStringLiteral("Start AUDITINGA")};
    c.stopCaption = {QStringLiteral("&Stop Audit Server"), QStringLiteral("Stop AUDITINGA")};
    c.startQuestion = {QStringLiteral("POTRDI ZAGON AUDIT SERVERJA !"), {}};
    c.startNok = {QStringLiteral("Cannot start audit server !"), QStringLiteral("AUDIT zagon NEUSPEŠEN !")};
    c.startRaised = c.startNok;
    c.stopQuestion = {QStringLiteral("POTRDI USTAVITEV AUDIT SERVERJA !"), {}};
    c.stopRaised = {QStringLiteral("Cannot stop audit server !"), QStringLiteral("Ustavljanje auditiranja NEUSPEŠNO !")};
    return c;
}

// The analyze job computes the statistics of the application's tables once at the start
// and then every night at one o'clock.
ServerJobConfig ServerJobConfig::analyze()
{
    ServerJobConfig c = serverPanel(QStringLiteral("%ZAQI_ANALYZE%"), kSelectLong);
    c.shownColumns = {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "TOTAL_TIME"};
    c.submitLines = {submit("begin ZAQI_UTIL.ZAQI_ANALYZE; end;", "sysdate", "'TRUNC(SYSDATE+1)+1/24'")};
    c.lastDateLabel = {QStringLiteral("Start Date: "), {}};
    c.nextDateLabel = {QStringLiteral("Next Date: "), {}};
    c.totalTimeLabel = {QStringLiteral("Total time: "), {}};
    c.startCaption = {QStringLiteral("&Start ZAQI_ANALYZE"), QStringLiteral("Start ZAQI_ANALYZE")};
    c.startQuestion = {QStringLiteral("POTRDI ZAGON ZAQI_ANALYZE !"), {}};
    c.startNok = {QStringLiteral("Cannot start ZAQI_ANALYZE job !"), QStringLiteral("Zagon ZAQI_ANALYZE NEUSPEŠEN !")};
    c.startRaised = c.startNok;
    return c;
}

// The cube job has no stop lines, so Stop job removes it at once, and Stop server does nothing.
ServerJobConfig ServerJobConfig::cube()
{
    ServerJobConfig c;
    c.pattern = QStringLiteral("%FILL_ETL_MDW%");
    c.selectLines = kSelectAll;
    c.shownColumns = {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "FAILURES", "TOTAL_TIME"};
    c.failuresInRed = true;
    // The job number comes back in :nJob. The company is put into the job's text between doubled
    // quotes, and :Datum must be written as DD.MM.YYYY HH24:MI. Afterwards the job runs at each
    // midnight.
    c.submitLines = {
        QStringLiteral("SYS.DBMS_JOB.SUBMIT(job => :nJob,"),
        QStringLiteral("  what      => 'begin vlmr.FILL_ETL_MDW('''||:Podjetje||''', ''TRUE''); end;',"),
        QStringLiteral("  next_date => to_date(:Datum,'DD.MM.YYYY HH24:MI'),"),
        QStringLiteral("  interval  => 'TRUNC(SYSDATE+1)',"),
        QStringLiteral("  no_parse  => FALSE);"),
    };
    // The constructor declares these on quStart after :rez; their values must come through
    // prepareStart.
    c.startVariables = {{QStringLiteral("nJob"), VariableType::Integer, ora::BindDirection::Out},
                        {QStringLiteral("Podjetje")},
                        {QStringLiteral("Datum")}};
    c.jobLabel = {QStringLiteral("JOB : "), {}};
    c.userLabel = {QStringLiteral("User : "), {}};
    c.brokenLabel = {QStringLiteral("Broken :"), {}};
    c.nextDateLabel = {QStringLiteral("Naslednji dat.: "), {}};
    c.lastDateLabel = {QStringLiteral("Zadnji dat.:"), {}};
    c.failuresLabel = {QStringLiteral("Napak:"), {}};
    c.totalTimeLabel = {QStringLiteral("Celotni čas:"), {}};
    c.startCaption = {QStringLiteral("&Zagon procesa"), {}};
    c.refreshCaption = {QStringLiteral("Osveži"), {}};
    c.killCaption = {QStringLiteral("Prekini proces"), {}};
    c.rights = {QStringLiteral("NIMATE DOVOLJENJA ZA ZAGON KOCKA STREŽNIKA"), {}};
    c.startQuestion = {QStringLiteral("POTRDI ZAGON KOCKA STREŽNIKA !"), {}};
    c.startNok = {QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!"), {}};
    c.startRaised = {QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA"), {}};
    c.killOwner = {QStringLiteral("Proces lahko prekine samo lastnik!"), {}};
    c.killQuestion = {QStringLiteral("Zaustavljate proces?"), {}};
    c.killDone = {QStringLiteral("Uspešno ustavljen proces"), {}};
    c.killRaised = {QStringLiteral("Neuspešno ustavljen proces"), {}};
    return c;
}

ServerJobConfig ServerJobConfig::monitor()
{
    ServerJobConfig c;
    c.pattern = QStringLiteral("%ZAQI_MON%");
    c.selectLines = kSelectLong;
    c.shownColumns = {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT", "FAILURES"};
    // The first run is at the given moment. After that the job runs every 1/(24*12) of a day,
    // which is every five minutes.
    c.submitLines = {submit("begin ZAQI_UTIL.ZAQI_MONITOR; end;", "to_date (:startnaUra,'DD.MM.YYYY HH24:MI')",
                            "'sysdate+1/(24*12)'")};
    c.startVariables = {{QStringLiteral("startnaUra")}};
    c.jobLabel = {QStringLiteral("JOB : "), {}};
    c.userLabel = {QStringLiteral("User : "), {}};
    c.brokenLabel = {QStringLiteral("Broken :"), {}};
    c.nextDateLabel = {QStringLiteral("Next Date: "), {}};
    c.lastDateLabel = {QStringLiteral("Last Date: "), {}};
    c.failuresLabel = {QStringLiteral("Napak:"), {}};
    c.startCaption = {QStringLiteral("&Start Job"), {}};
    c.refreshCaption = {QStringLiteral("Refresh"), {}};
    c.killCaption = {QStringLiteral("&Stop Job"), {}};
    c.rights = {QStringLiteral("Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE"), {}};
    c.startNok = {QStringLiteral("Opravilo ni zagnano!"), {}};
    c.startRaised = c.startNok;
    c.killOwner = {QStringLiteral("Prijavite se kot uporabnik, ki je zagnal proces!"), {}};
    c.killQuestion = {QStringLiteral("Ali res ustavljate opravilo?"), {}};
    return c;
}

ServerJobConfig ServerJobConfig::tableLengths()
{
    ServerJobConfig c;
    c.pattern = QStringLiteral("%ZAQI_DT%");
    c.selectLines = kSelectLong;
    c.shownColumns = {"JOB", "LOG_USER", "LAST_DATE", "NEXT_DATE", "BROKEN", "WHAT"};
    // The first run is today at the hour bound as an integer (6 gives 06:00), and the job then
    // runs once a day.
    c.submitLines = {submit("begin ZAQI_DT_COUNT; end;", "trunc(sysdate)+:startnaUra/24", "'sysdate+1'")};
    c.startVariables = {{QStringLiteral("startnaUra"), VariableType::Integer}};
    c.jobLabel = {QStringLiteral("JOB : "), QStringLiteral("Opravilo:")};
    c.userLabel = kUserLabel;
    c.brokenLabel = kBrokenLabel;
    c.nextDateLabel = {QStringLiteral("Next Date: "), QStringLiteral("Naslednji datum:")};
    c.lastDateLabel = {QStringLiteral("Last Date: "), QStringLiteral("Zadnji datum:")};
    c.startCaption = {QStringLiteral("&Start Job"), QStringLiteral("Vključi opravilo")};
    c.refreshCaption = kRefresh;
    c.killCaption = {QStringLiteral("&Stop Job"), QStringLiteral("Zaključi opravilo")};
    c.rights = kRights;
    c.startQuestion = {QStringLiteral("Starting Job?"), QStringLiteral("POTRDI ZAGON OPRAVILA ZA DOLŽINE TABEL !")};
    c.startNok = {QStringLiteral("Cannot start job !"), QStringLiteral("Zagon opravila NEUSPEŠEN !")};
    c.startRaised = c.startNok;
    c.killOwner = kKillOwner;
    c.killQuestion = {QStringLiteral("STOP THE JOB? "), QStringLiteral("ALI ZARES USTAVLJAŠ PROCESS?")};
    return c;
}

Bilingual commitQuestion()
{
    return {QStringLiteral("Commit current transaction?"), QStringLiteral("Potrdi transakcijo?")};
}

// --- ServerJob -------------------------------------------------------------------------------

QStringList ServerJob::startBlock(const ServerJobConfig& config)
{
    // The block counts the queued jobs that match the pattern. If there are any, it submits
    // nothing and sets :rez to 'NOK', so a second start cannot queue a twin. Otherwise it submits,
    // commits and sets :rez to 'OK'. The pattern is in capitals, matching upper(what).
    QStringList lines = {
        QStringLiteral("DECLARE"),
        QStringLiteral("  job BINARY_INTEGER;"),
        QStringLiteral("  stevilo NUMBER;"),
        QStringLiteral("BEGIN"),
        QStringLiteral("  select count(*) into stevilo from dba_jobs where upper(what) like '%1';").arg(config.pattern),
        QStringLiteral("  IF stevilo > 0 THEN"),
        QStringLiteral("    :rez := 'NOK';"),
        QStringLiteral("  ELSE"),
    };
    for (const QString& line : config.submitLines)
        lines << QStringLiteral("    ") + line;
    lines << QStringLiteral("    COMMIT;") << QStringLiteral("    :rez := 'OK';") << QStringLiteral("  END IF;")
          << QStringLiteral("END;");
    return lines;
}

ServerJob::ServerJob(shell::ToolWindow& window, ServerJobConfig config)
    : context_(window.context()), config_(std::move(config)), steps_(new shell::StepRun(&window))
{
    OracleSession* session = context_.osOracle;
    quJobs = make<OracleDataSet>(statements_, session, "quJobs");
    quJobs->setSqlLines(config_.selectLines);
    // This where line follows the configuration's select lines, so those lines must leave the
    // where clause to it.
    quJobs->addSqlLine(QStringLiteral("where upper(what) like '%1'").arg(config_.pattern));
    // A job's next run is a moment of the day, whatever the session's date format shows.
    quJobs->setDatesWithTime(true);
    quGrant = make<OracleDataSet>(statements_, session, "quGrant");
    quStart = make<OracleQuery>(statements_, session, "quStart");
    quStart->setSqlLines(startBlock(config_));
    quStart->declareVariable(QStringLiteral("rez"), VariableType::String, ora::BindDirection::Out);
    for (const ServerJobConfig::Variable& v : config_.startVariables)
        quStart->declareVariable(v.name, v.type, v.direction);
    quStop = make<OracleQuery>(statements_, session, "quStop");
    quStop->setSqlLines(config_.stopLines);
    quRunning = make<OracleDataSet>(statements_, session, "quRunning");
    quQueued = make<OracleDataSet>(statements_, session, "quQueued");
    quKill = make<OracleQuery>(statements_, session, "quKill");

    slovenian_ = context_.slovenian();
    const bool sl = slovenian_;
    // The rights text names the connected user in place of %1.
    nizStartGrant = config_.rights.in(sl).replace(QLatin1String("%1"), context_.connUser);
    nizStartQuestion = config_.startQuestion.in(sl);
    nizStartNok = config_.startNok.in(sl);
    nizStartError = config_.startRaised.in(sl);
    nizStopQuestion = config_.stopQuestion.in(sl);
    nizStopError = config_.stopRaised.in(sl);
    nizKillMess = config_.killQuestion.in(sl);
    nizKillUser = config_.killOwner.in(sl);
    nizKillJobYes = config_.killDone.in(sl);
    nizKillJobNo = config_.killRaised.in(sl);
    nizKillServing = config_.killServing.in(sl);
    nizCommitQuestion = commitQuestion().in(sl);
    // The caption of the button that ends the wait: the application's Slovenian text, or "&Stop".
    nizStopWait = sl ? context_.nizStop : QStringLiteral("&Stop");
}

// The steps belong to the window and may outlive the job: they end with it.
ServerJob::~ServerJob()
{
    // The run is stopped when the ServerJob goes, so no step of its chain starts afterwards.
    if (steps_)
        steps_->stop();
}

bool ServerJob::busy() const { return steps_ && steps_->isRunning(); }

void ServerJob::stopWaiting() { stopWaiting_ = true; }

// --- Running the steps ---------------------------------------------------------------------

void ServerJob::begin(Step first, std::function<void()> finished)
{
    // next_ holds the single pending step. The producer hands it out once and leaves it empty, so
    // the run ends when a report queues nothing through then.
    next_ = guardedStep(std::move(first));
    const std::weak_ptr<int> alive = life_;
    steps_->start(
        [this, alive]() -> std::optional<Step> {
            // The weak pointer to life_ expires with the ServerJob, and then the run ends without
            // touching it.
            if (alive.expired())
                return std::nullopt;
            return std::exchange(next_, std::nullopt);
        },
        [this, alive, finished = std::move(finished)](bool) {
            if (alive.expired())
                return;
            // A step left pending by an aborted chain is dropped before the finished callback
            // runs, so that callback can start a new chain.
            next_.reset();
            if (busyChanged)
                busyChanged(false);
            if (finished)
                finished();
        });
    // (A run that could not start has ended already.)
    if (busy() && busyChanged)
        busyChanged(true);
}

// The pending step is replaced, so when a report calls then twice, only the last step runs.
void ServerJob::then(Step step) { next_ = guardedStep(std::move(step)); }

// A report that comes after the job went hears nothing; one that fails with a server
// error shows it and ends the work.
ServerJob::Step ServerJob::guardedStep(Step step) const
{
    // The wrapped report returns false, ending the chain, when the ServerJob is gone or when
    // guarded reports a failure of the report.
    step.report = [alive = std::weak_ptr<int>(life_), report = std::move(step.report)](const RunOutcome& outcome) {
        if (alive.expired())
            return false;
        bool goOn = false;
        if (!shell::ToolWindow::guarded([&] { goOn = report(outcome); }))
            return false;
        return goOn;
    };
    return step;
}

// Reads one count for the job: an empty result counts as 0. The data set is closed again so that
// the next count reopens it with a new bind. An error is shown and ends the chain.
ServerJob::Step ServerJob::countStep(OracleDataSet* dataSet, const QString& job, std::function<void(qint64)> counted)
{
    dataSet->close();
    dataSet->setVariable(QStringLiteral("job"), job);
    return shell::StepRun::open(dataSet, [dataSet, counted = std::move(counted)](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        const qint64 n = dataSet->isEmpty() ? 0 : dataSet->field(0).asInteger();
        dataSet->close();
        counted(n);
        return true;
    });
}

// --- The row -------------------------------------------------------------------------------

bool ServerJob::jobFound() const
{
    // A closed data set, after a failed read or before any read, counts as no job.
    return quJobs->isActive() && !quJobs->isEmpty();
}

QString ServerJob::value(const QString& column) const
{
    if (!jobFound())
        return {};
    // An empty value means no row, or a column the select does not return.
    const OracleField* field = quJobs->findField(column);
    return field ? field->asString() : QString();
}

void ServerJob::beginRead()
{
    // The flags are cleared before the read, so a failed read leaves them false.
    p_jobFailure = false;
    p_jobIsRunning = false;
    quJobs->close();
}

void ServerJob::rowRead()
{
    refreshed_ = true;
    if (jobFound()) {
        const QString failures = value(QStringLiteral("FAILURES"));
        // A FAILURES that is null or "0" is no failure; "3" sets the flag.
        p_jobFailure = !failures.isEmpty() && failures != QLatin1String("0");
        // True for any row with a positive job number, so it tells that the job is in the queue.
        p_jobIsRunning = quJobs->fieldByName(QStringLiteral("JOB")).asInteger() > 0;
    }
    if (afterRefresh)
        afterRefresh();
}

void ServerJob::refreshJob(std::function<void()> then)
{
    // The work under way ends with a read of its own.
    if (busy())
        return;
    // The value stays empty if the read never reported, because it could not start. Otherwise it
    // holds whether the read succeeded, and `then` runs only after a successful read.
    auto read = std::make_shared<std::optional<bool>>();  // whether the row was read
    Step step = readStep();
    step.report = [read, report = std::move(step.report)](const RunOutcome& outcome) {
        *read = outcome.ok;
        return report(outcome);
    };
    begin(std::move(step), [this, read, then = std::move(then)] {
        if (!read->has_value())
            rowRead();  // the read could not start (its error is shown)
        else if (**read && then)
            then();
    });
}

ServerJob::Step ServerJob::readStep()
{
    beginRead();
    // The report always returns true and always calls rowRead, so even after an error the window
    // shows the row as read (or its absence).
    return shell::StepRun::open(quJobs, [this](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        rowRead();
        return true;
    });
}

// --- Start ---------------------------------------------------------------------------------

bool ServerJob::ask(const QString& question) const
{
    // The confirmation dialog is used only by ConfirmDlg configurations in Slovenian; every other
    // case asks through context_.sporocilo.
    if (config_.questions == QuestionStyle::ConfirmDlg && slovenian_)
        return messageDialogYes(question, platform::DialogType::Confirmation);
    return context_.sporocilo(question);
}

ServerJob::Step ServerJob::rightsStep()
{
    quGrant->close();
    quGrant->setVariable(QStringLiteral("upor"), context_.connUser);
    // The right passes when the count is above 0. Returning false ends the chain, and the finished
    // callback of btStartClick checks rightsPassed_.
    return shell::StepRun::open(quGrant, [this](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return false;
        }
        const qint64 count = quGrant->isEmpty() ? 0 : quGrant->field(0).asInteger();
        quGrant->close();
        rightsPassed_ = count > 0;
        if (!rightsPassed_)
            platform::showMessage(nizStartGrant);
        return rightsPassed_;
    });
}

// The questions before the submit, asked while nothing runs.
bool ServerJob::startConfirmed()
{
    if (!nizStartQuestion.isEmpty() && !ask(nizStartQuestion))
        return false;
    // The submit commits the shared session, with whatever other windows left in it.
    if (!shell::commitOpenWorkFirst(*context_.osOracle, nizCommitQuestion))
        return false;
    // prepareStart gives the start variables (such as :startnaUra) their values before the submit.
    if (prepareStart)
        prepareStart(*quStart);
    return true;
}

ServerJob::Step ServerJob::startStep()
{
    // The row is read again after the start, whether it failed, found a twin ('NOK') or succeeded.
    return shell::StepRun::execute(quStart, [this](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(nizStartError);
        else if (quStart->variableText(QStringLiteral("rez")) == QLatin1String("NOK"))
            platform::showMessage(nizStartNok);
        then(readStep());
        return true;
    });
}

void ServerJob::btStartClick()
{
    if (busy())
        return;
    const auto confirmedStart = [this] {
        if (startConfirmed())
            begin(startStep());
    };
    // The VLMR user starts without the rights query.
    if (context_.connUser == QLatin1String("VLMR"))
        return confirmedStart();
    // The flag is cleared so that a true left by an earlier check cannot start the job.
    rightsPassed_ = false;
    // The questions come in the finished callback, after the rights run has ended, so nothing runs
    // while they are asked and begin can start the start chain.
    begin(rightsStep(), [this, confirmedStart] {
        if (rightsPassed_)
            confirmedStart();
    });
}

// --- Kill ----------------------------------------------------------------------------------

void ServerJob::btStopJobClick()
{
    if (busy())
        return;
    const QString job = value(QStringLiteral("JOB"));
    // An empty job number means no row is shown, and then there is nothing to stop.
    if (job.isEmpty())
        return;
    // Only the user in the row's LOG_USER may remove the job.
    if (context_.connUser != value(QStringLiteral("LOG_USER"))) {
        platform::showMessage(nizKillUser);
        return;
    }
    if (!ask(nizKillMess))
        return begin(readStep());
    if (config_.stopLines.isEmpty())
        return begin(killStep(job, Ended::Yes));
    // Removing a job does not end a run in progress: a server that serves its pipe
    // would go on, unseen. It gets its shutdown first, and the job goes once the run
    // has ended (a server's job that ran to its end has left the queue by itself).
    begin(countStep(quRunning, job, [this, job](qint64 running) {
        // A job not running now is removed at once. A running one first gets its shutdown.
        then(running > 0 ? shutdownStep(job) : killStep(job, Ended::Yes));
    }));
}

ServerJob::Step ServerJob::shutdownStep(const QString& job)
{
    return shell::StepRun::execute(quStop, [this, job](const RunOutcome& outcome) {
        // When the shutdown fails, the job is still removed, and Ended::No reports that its server
        // may go on.
        if (!outcome.ok) {
            then(killStep(job, Ended::No));
            return true;
        }
        // A wait left stopped by an earlier kill must not end this one; waiting(0) opens the
        // display of the wait.
        stopWaiting_ = false;
        if (waiting)
            waiting(0);
        then(pollStep(job, 0));
        return true;
    });
}

// One reading of the run, then (while it goes on and the wait lasts) a pause on the
// worker and the next reading.
ServerJob::Step ServerJob::pollStep(const QString& job, int waited)
{
    return countStep(quRunning, job, [this, job, waited](qint64 running) {
        // The wait is over when the run has ended, when the time waited reaches serverEndWait, or
        // when stopWaiting() was called.
        const bool over = running == 0 || waited >= serverEndWait || stopWaiting_;
        if (over) {
            // waiting(-1) closes the display of the wait.
            if (waiting)
                waiting(-1);
            // The server still runs: its job is removed anyway, and killed reports that it goes on
            // serving.
            if (running > 0)
                return then(killStep(job, Ended::No));
            // The run has ended: a job still queued is removed, and one that left by itself is
            // reported as stopped without a kill.
            return then(countStep(quQueued, job, [this, job](qint64 queued) {
                if (queued > 0)
                    then(killStep(job, Ended::Yes));
                else
                    killed(Ended::Yes);
            }));
        }
        // The last pause is cut so the total wait never passes serverEndWait. With a poll of 500
        // and a wait of 3000, a waited of 2800 pauses 200.
        const int pause = std::min(serverEndPoll, serverEndWait - waited);
        // The pause sleeps on the worker, so the window stays responsive while it waits. The
        // report ignores the outcome and reads the run again.
        then(shell::StepRun::work(
            context_.osOracle, [pause] { QThread::msleep(ulong(pause)); },
            [this, job, waited, pause](const RunOutcome&) {
                if (waiting)
                    waiting(waited + pause);
                then(pollStep(job, waited + pause));
                return true;
            }));
    });
}

ServerJob::Step ServerJob::killStep(const QString& job, Ended ended)
{
    // The block is rebuilt for each kill, because the job number is part of its text.
    quKill->clearSql();
    quKill->setSql(killBlock(job));
    return shell::StepRun::execute(quKill, [this, ended](const RunOutcome& outcome) {
        if (outcome.ok) {
            killed(ended);
            return true;
        }
        // The failure text comes before the server's own message, and the row is read again.
        platform::showMessage(nizKillJobNo.isEmpty() ? outcome.errorMessage
                                                     : nizKillJobNo + QLatin1Char('\n') + outcome.errorMessage);
        then(readStep());
        return true;
    });
}

// The job is out of the queue: said as it is, then the row is read again.
void ServerJob::killed(Ended ended)
{
    // Ended::No shows that the server goes on, in place of the text that the job stopped. Either
    // way, afterKill and a new read follow.
    if (ended == Ended::No)
        platform::showMessage(nizKillServing);
    else if (!nizKillJobYes.isEmpty())
        platform::showMessage(nizKillJobYes);
    if (afterKill)
        afterKill();
    then(readStep());
}

// --- Stop server ---------------------------------------------------------------------------

void ServerJob::btStopClick()
{
    // Without a job no server reads the shutdown message: it would wait in the pipe and
    // end the next server that starts.
    if (busy() || config_.stopLines.isEmpty() || !jobFound() || !ask(nizStopQuestion))
        return;
    begin(shell::StepRun::execute(quStop, [this](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(nizStopError);
        // With stopRefreshes 0 the chain ends after the shutdown, without a read.
        if (config_.stopRefreshes > 0)
            then(readsStep(config_.stopRefreshes));
        return true;
    }));
}

// The row read `left` times, one after the other, to see the server go.
ServerJob::Step ServerJob::readsStep(int left)
{
    Step read = readStep();
    // The read's own result is ignored, so a failed read does not end the series. Example: left 3
    // gives three reads, one after the other.
    read.report = [this, left, report = std::move(read.report)](const RunOutcome& outcome) {
        report(outcome);
        if (left > 1)
            then(readsStep(left - 1));
        return true;
    };
    return read;
}

}  // namespace admin
