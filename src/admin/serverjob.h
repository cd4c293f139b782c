#pragma once
// One server job of the job queue (DBMS_JOB) as the job windows look after it: the job's
// row found in DBA_JOBS by a pattern on its WHAT text, and Start (submit), Refresh (read
// the row again), Kill (mark it broken and remove it) and, where the server has a
// shutdown procedure, Stop server. Six windows use it (lock, audit, analyze, cube,
// monitor, table lengths); ServerJobConfig holds what differs between them, and the
// widget JobPanel (jobpanel.h) shows it. No widgets here.
//
// Every statement runs on the main session osOracle of the context. Questions go through
// the context's Yes/No question (the lock window: its own confirmation, see
// QuestionStyle); notices through the plain message box of the message seam.
//
// The buttons' work (Start, Kill, Stop server) runs step by step on the runner of the
// window the job belongs to (shell::StepRun): each statement on the worker, each outcome
// and question here, on the interface thread, so that the window paints and answers while
// the server works. A button returns at once; busy() tells whether its work is under way,
// and the hooks busyChanged and waiting follow it. A window that closes meanwhile hears
// nothing more of it. Refresh (refreshJob) reads the row on the runner too; asked for while
// a button's work is under way, it waits for the read that ends that work.
//
// Start:  rights test; the window's question; when the main session holds a transaction,
//         the shared-session question "Commit current transaction?" (the submit commits
//         the session, and so every window's work on it; sharedsession.h); then the
//         guarded block: it counts the jobs whose WHAT matches the pattern and answers
//         "NOK" when there is one, else submits the job, commits and answers "OK"; then
//         Refresh. Every window's Start is guarded, so a second Start never submits a
//         second job.
// Kill:   nothing without a job; refused unless the session user submitted the job; the
//         question; the broken + remove block; a refusal shows the server's message;
//         then Refresh (also after No). Removing a job does not end a run in progress:
//         where the window has a server (Stop server) that is running, the kill first sends
//         its shutdown and waits (serverEndWait, reading every serverEndPoll) until the
//         run ends, then removes the job if it is still queued; a server that goes on is
//         reported so (nizKillServing), never as stopped. stopWaiting() (the panel's Stop)
//         cuts the wait short: one more reading decides what is said.
// Stop server: only while a job is there, else the message would wait in the pipe for
//         the next server.
// Errors of Refresh and of a button's work are shown as the server's message.
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"

#include <QString>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "shell/steprun.h"

class MainContext;

namespace shell {
class ToolWindow;
}

namespace admin {

// A text in English and Slovenian; an empty Slovenian text means the English one.
struct Bilingual {
    QString en;
    QString sl;
    QString in(bool slovenian) const { return slovenian && !sl.isEmpty() ? sl : en; }
    bool isEmpty() const { return en.isEmpty(); }
};

// How a window asks its Yes/No questions.
enum class QuestionStyle {
    Sporocilo,   // the main window's question (the platform's confirmation box)
    ConfirmDlg,  // English: the platform's confirmation box; Slovenian: the own message dialog
};

// What a job window's panel shows, submits and says.
struct ServerJobConfig {
    // --- The job row -----------------------------------------------------------------
    QString pattern;            // upper(what) like pattern, e.g. "%ZAQI_ANALYZE%"
    QStringList selectLines;    // the query before its where-line
    QStringList shownColumns;   // the columns the panel shows, of JOB, LOG_USER,
                                // LAST_DATE, NEXT_DATE, BROKEN, WHAT, FAILURES, TOTAL_TIME
    bool failuresInRed = false;
    bool failureLabel = false;  // the panel carries a failure label (lock, audit)

    // --- Start -------------------------------------------------------------------------
    // The submit call(s) inside the guarded block, which declares a local `job`.
    QStringList submitLines;
    struct Variable {
        QString name;
        VariableType type = VariableType::String;
        ora::BindDirection direction = ora::BindDirection::In;
    };
    std::vector<Variable> startVariables;  // the window sets them in prepareStart

    // --- Stop server (empty: the window has none) ----------------------------------------
    QStringList stopLines;
    int stopRefreshes = 1;

    QuestionStyle questions = QuestionStyle::Sporocilo;

    // --- Captions ------------------------------------------------------------------------
    Bilingual jobLabel, userLabel, brokenLabel, nextDateLabel, lastDateLabel, failuresLabel, totalTimeLabel;
    Bilingual startCaption, stopCaption, refreshCaption, killCaption;

    // --- Messages ------------------------------------------------------------------------
    // The rights text; "%1" stands for the connection user.
    Bilingual rights;
    Bilingual startQuestion;  // empty: Start asks nothing
    Bilingual startNok;       // a matching job is there already
    Bilingual startRaised;    // the start block failed
    Bilingual stopQuestion;
    Bilingual stopRaised;
    Bilingual killOwner;
    Bilingual killQuestion;
    Bilingual killDone;       // empty: no notice after a kill
    Bilingual killRaised;     // shown with the server's message; empty: the message alone
    Bilingual killServing;    // the removed job's server still runs (windows with a server)

    // The six windows.
    static ServerJobConfig lock();
    static ServerJobConfig audit();
    static ServerJobConfig analyze();
    static ServerJobConfig cube();          // variables nJob (out), Podjetje, Datum
    static ServerJobConfig monitor();       // variable startnaUra ('DD.MM.YYYY HH24:MI')
    static ServerJobConfig tableLengths();  // variable startnaUra (an hour)
};

// The question asked before a submit commits a session that holds a transaction.
Bilingual commitQuestion();

class ServerJob {
public:
    // Binds the job's statements to the session of the window's context and sets the texts
    // for the context's language and connection user (as they are now); the buttons' work
    // runs on the window's runner.
    ServerJob(shell::ToolWindow& window, ServerJobConfig config);
    ~ServerJob();
    ServerJob(const ServerJob&) = delete;
    ServerJob& operator=(const ServerJob&) = delete;

    const ServerJobConfig& config() const { return config_; }
    bool slovenian() const { return slovenian_; }

    // --- Operations ----------------------------------------------------------------------
    // Reads the job row again, on the runner: the row, the state and afterRefresh come
    // when it has been read (also after a failed read, with no row); `then` runs after a
    // read that succeeded. Nothing, not even `then`, while a button's work is under way.
    void refreshJob(std::function<void()> then = {});
    // Start. Its rights test passes for VLMR, else when the user holds EXECUTE ANY
    // PROCEDURE, granted to him or to a role he holds; a failure shows nizStartGrant.
    void btStartClick();
    void btStopJobClick();  // Kill
    void btStopClick();     // Stop server (windows that have one)

    // A button's work is under way.
    bool busy() const;
    // Ends the kill's wait for the server's run: one more reading decides what is said.
    void stopWaiting();
    // The steps of the job's buttons (the window's other step-wise work may share them).
    shell::StepRun& steps() const { return *steps_; }

    // --- The row shown -----------------------------------------------------------------
    bool refreshed() const { return refreshed_; }  // read at least once
    bool jobFound() const;
    // A column's display text in the row found; empty without a row.
    QString value(const QString& column) const;

    // --- State ---------------------------------------------------------------------------
    bool p_jobFailure = false;    // FAILURES of the row is neither empty nor "0"
    bool p_jobIsRunning = false;  // a row was found and its JOB is above 0

    // --- Texts (set at creation) ---------------------------------------------------------
    QString nizStartGrant, nizStartQuestion, nizStartNok, nizStartError, nizStopQuestion, nizStopError,
        nizKillMess, nizKillUser, nizKillJobYes, nizKillJobNo, nizKillServing, nizCommitQuestion, nizStopWait;

    // --- Datasets (on osOracle) ----------------------------------------------------------
    OracleDataSet* quJobs = nullptr;
    OracleDataSet* quGrant = nullptr;
    OracleQuery* quStart = nullptr;  // :rez, and the window's variables
    OracleQuery* quStop = nullptr;
    OracleDataSet* quRunning = nullptr;  // :job running?
    OracleDataSet* quQueued = nullptr;   // :job in the queue?

    // --- Hooks of the window ---------------------------------------------------------------
    std::function<void(OracleQuery& quStart)> prepareStart;  // sets the window's variables
    std::function<void()> afterKill;                          // the kill block succeeded
    std::function<void()> afterRefresh;                       // after every refresh (the panel)
    std::function<void(bool busy)> busyChanged;               // a button's work began or ended
    // The kill waits for the server's run to end: the milliseconds waited so far, and -1
    // when the wait is over.
    std::function<void(int waited)> waiting;
    // A shut-down server reads its message within one reading or two.
    int serverEndWait = 10000;  // how long a kill waits for a stopped server's run to end
    int serverEndPoll = 200;    // the pause between two readings, on the worker

    // The start block as it runs.
    static QStringList startBlock(const ServerJobConfig& config);

private:
    using Step = shell::StepRun::Step;
    enum class Ended { Yes, No };
    bool ask(const QString& question) const;
    // Starts a button's work with its first step; then() names the step after the one
    // that reports (none: the work ends).
    void begin(Step first, std::function<void()> finished = {});
    void then(Step step);
    Step guardedStep(Step step) const;
    // The steps.
    Step rightsStep();
    bool startConfirmed();
    Step startStep();
    Step readStep();
    Step readsStep(int left);
    Step countStep(OracleDataSet* dataSet, const QString& job, std::function<void(qint64)> counted);
    Step shutdownStep(const QString& job);
    Step pollStep(const QString& job, int waited);
    Step killStep(const QString& job, Ended ended);
    void killed(Ended ended);
    // Before and after a read of the row.
    void beginRead();
    void rowRead();

    MainContext& context_;
    ServerJobConfig config_;
    bool slovenian_ = false;
    bool refreshed_ = false;
    bool rightsPassed_ = false;
    bool stopWaiting_ = false;
    std::vector<std::unique_ptr<OracleStatement>> statements_;
    OracleQuery* quKill = nullptr;  // the broken + remove block
    QPointer<shell::StepRun> steps_;  // the window's
    std::optional<Step> next_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // expires with the ServerJob
};

}  // namespace admin
