/*
 * Runs the cube window: a JobPanel whose ServerJob starts the cube load with the window's company
 * and date, a filtered history grid read over the histlink link, and the newest load's log row
 * shown as its state. Reads and writes are queued on the job's StepRun. Two timers, on only while
 * auto refresh is checked, reread the newest log and poll a database pipe for progress text.
 * readLast sets nJobZadnji and lastStatus_; the stop request, the history filter and the check for
 * an interrupted load use them. A log still saying running while no FILL_ETL job runs is marked as
 * partly done with errors.
 */
#include "admin/kocka.h"

#include "admin/jobpanel.h"
#include "admin/serverjob.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "ui_kocka.h"

#include <QTimer>

namespace admin::kocka {

ProcessState processState(const QString& status, const QString& partial)
{
    ProcessState s;
    const QString prefix = partial == QLatin1String("P") || partial == QLatin1String("U") ? QStringLiteral("DELNO ")
                                                                                          : QString();
    if (status == QLatin1String("I")) {
        s.text = QStringLiteral("V IZVAJANJU");
        s.running = true;
    } else if (status == QLatin1String("O")) {
        s.text = prefix + QStringLiteral("IZVEDENO");
    } else if (status == QLatin1String("N")) {
        s.text = prefix + QStringLiteral("IZVEDENO Z NAPAKAMI");
    }
    s.ended = status == QLatin1String("O") || status == QLatin1String("N") || status == QLatin1String("U") ||
              status == QLatin1String("P");
    return s;
}

// True when the newest log still says running (I) while no FILL_ETL_ job appears in
// DBA_JOBS_RUNNING.
bool marksInterrupted(const QString& newestStatus, qint64 runningCubeJobs)
{
    return newestStatus == QLatin1String("I") && runningCubeJobs == 0;
}

// Doubles each apostrophe: A'B gives A''B.
QString quotedCompany(const QString& company) { return QString(company).replace(QLatin1Char('\''), QStringLiteral("''")); }

}  // namespace admin::kocka

namespace {

// The history filters use '%' (and 0 for zadnjiProces) to mean no filter, each as its own bind.
// quMark's defaults, status N and delnoIzvedeno P, are never rebound, so marking always writes a
// partly done, failed state. quPipe waits 0.1 s on the ZAQI_KOCKA_MESS pipe; with no message,
// :cNiz keeps what was bound.
const shell::Statements statements = {
    {"quDatum", {"select to_char(sysdate,'DD.MM.YYYY') datum from dual"}},
    // Rows with no activity are shown while the filter is "%".
    {"quZgodovina",
     {"select * from zgodovina@histlink", "where proces not in ('LOGOUT','LOGIN') and",
      "(:datumOD='%' or datum>= to_date(:datumOD,'DD.MM.YYYY') ) and",
      "(:datumDO='%' or datum<= to_date(:datumDO,'DD.MM.YYYY') ) and", "cas>=:cas and",
      "(:aktivnost='%' or upper(aktivnost) like :aktivnost) and", "(:status='%' or substr(status,1,3)='NOK' ) and",
      "(:zadnjiProces=0 or proces_id=:zadnjiProces)", "ORDER BY ZGODOVINA_ID DESC"},
     {{"datumOD"}, {"datumDO"}, {"cas", VariableType::Float}, {"aktivnost"}, {"status"},
      {"zadnjiProces", VariableType::Integer}}},
    {"quZadnji",
     {"select proces_id, Status from zgodovina_log@histlink",
      "where proces_id= ( select max(proces_id)  from zgodovina_log@histlink)"}},
    {"quLog",
     {"select * from zgodovina_log@histlink", "where proces_id=:ID  or :ID=0", "order by proces_id desc"},
     {{"ID", VariableType::Integer}}},
    {"quRunning",
     {"select count(*) stevilo from dba_jobs_running", "where job in (",
      "select job from dba_jobs where upper(what) like '%FILL_ETL_%')"}},
    {"quUstavi", {"update zgodovina_log@histlink", "set ustaviProces='D'", "where proces_id=:ID"},
     {{"ID", VariableType::Integer}}},
    {"quMark",
     {"update zgodovina_log@histlink", "set status=:status,", "delnoIzvedeno=:delnoIzvedeno,",
      "trenutnoStanjeProcesa=:trenutnoStanjeProcesa,", "datumDO=sysdate", "where proces_id=:ID"},
     {{"status", VariableType::String, "N"},
      {"delnoIzvedeno", VariableType::String, "P"},
      {"trenutnoStanjeProcesa"},
      {"ID", VariableType::Integer}}},
    {"quPipe",
     {"DECLARE", "  cNiz VARCHAR2(100):='*';", "BEGIN", "  IF dbms_pipe.receive_message('ZAQI_KOCKA_MESS',0.1)=0 THEN ",
      "     dbms_pipe.unpack_message(:cNiz); ", "  END if;", "END;"},
     {{"cNiz", VariableType::String, "*", ora::BindDirection::InOut}}},
};

}  // namespace

TfmKocka::TfmKocka(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmKocka>())
{
    ui->setupUi(this);
    makeStatements(statements, main.osOracle, {{&quDatum, "quDatum"}, {&quZgodovina, "quZgodovina"},
                                               {&quZadnji, "quZadnji"}, {&quLog, "quLog"}, {&quRunning, "quRunning"},
                                               {&quUstavi, "quUstavi"}, {&quMark, "quMark"}, {&quPipe, "quPipe"}});
    quZgodovina->setDatesWithTime(true);  // the steps of a load are minutes apart
    grid = new shell::GridBinding(quZgodovina, ui->grZgodovina, QStringLiteral("dsZgodovina"), this);
    shell::typedInCapitals(ui->edAktivnost);

    tiOsvezi = new QTimer(this);
    tiOsvezi->setObjectName(QStringLiteral("tiOsvezi"));
    // The newest log is reread every 10 s and the pipe is polled every 0.5 s, both only while auto
    // refresh is checked.
    tiOsvezi->setInterval(10000);
    tiPipe = new QTimer(this);
    tiPipe->setObjectName(QStringLiteral("tiPipe"));
    tiPipe->setInterval(500);
    connect(tiOsvezi, &QTimer::timeout, this, [this] {
        // A tick while the window's reads are still under way waits for the next one.
        if (!steps().isBusy())
            readLast(true);
    });
    connect(tiPipe, &QTimer::timeout, this, [this] { tiPipeTimer(); });

    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::cube()));
    admin::ServerJob& job = ui->paJob->job();
    // Binds the window's company and date into the job's start statement.
    job.prepareStart = [this](OracleQuery& q) {
        q.setVariable(QStringLiteral("Podjetje"), admin::kocka::quotedCompany(ui->edPodjetje->text()));
        q.setVariable(QStringLiteral("Datum"), ui->edDatum->text());
    };
    // Only a kill that was confirmed and went through records the load as interrupted.
    job.afterKill = [this] { markWhenInterrupted(); };

    shell::onClickGuarded(this, {{ui->btRZadnji, &TfmKocka::btRZadnjiClick},
                                 {ui->btUstaviProces, &TfmKocka::btUstaviProcesClick},
                                 {ui->btRefreshZgod, &TfmKocka::btRefreshZgodClick}});
    shell::onClick(this, {{ui->btKonec, &QWidget::close}});
    connect(ui->cbAutoOsvezi, &QCheckBox::toggled, this, [this](bool on) { setAutoRefresh(on); });

    // The company starts as the main context's current cube company.
    ui->edPodjetje->setText(main.currCubeCompany);
    // The job's row first (the panel's run), then the window's own reads, each on the
    // worker after the one before.
    ui->paJob->refresh();
    steps().enqueue(shell::StepRun::once([this] {
        quDatum->close();
        return std::optional(shell::StepRun::read(quDatum, [this] {
            // The start date field gets today's server date at 23:55.
            ui->edDatum->setText(quDatum->field(0).asString() + QStringLiteral(" 23:55"));
            quDatum->close();
        }));
    }));
    // Queued after the date read. The check for an interrupted load then reads the newest log.
    btRefreshZgodClick();
    markWhenInterrupted();
    ActiveControl = ui->btRZadnji;
}

TfmKocka::~TfmKocka() = default;

JobPanel* TfmKocka::paJob() const { return ui->paJob; }

void TfmKocka::hideEvent(QHideEvent* event)
{
    // A hidden window polls nothing.
    ui->cbAutoOsvezi->setChecked(false);
    shell::ToolWindow::hideEvent(event);
}

// Called from the check box's toggled signal; the two timers always start and stop together.
void TfmKocka::setAutoRefresh(bool on)
{
    if (on) {
        tiOsvezi->start();
        tiPipe->start();
    } else {
        tiOsvezi->stop();
        tiPipe->stop();
    }
}

shell::StepRun& TfmKocka::steps() const { return ui->paJob->job().steps(); }

// Returns true for a failed run after showing its message, and the caller then stops its work.
bool TfmKocka::failed(const RunOutcome& outcome, bool fromTimer)
{
    if (outcome.ok)
        return false;
    if (fromTimer) {
        // Both timers stop before the message: while it is shown the other one would
        // fail again (a dropped session) and show its own.
        ui->cbAutoOsvezi->setChecked(false);
        // Unchecking fires setAutoRefresh only when the box was checked; this direct call stops
        // the timers in either case.
        setAutoRefresh(false);
    }
    platform::showMessage(outcome.errorMessage);
    return true;
}

void TfmKocka::btRefreshZgodClick()
{
    steps().enqueue(shell::StepRun::once([this] {
        quZgodovina->close();
        quZgodovina->setVariable(QStringLiteral("datumOD"), ui->edDatumOd->text());
        quZgodovina->setVariable(QStringLiteral("datumDO"), ui->edDatumDo->text());
        quZgodovina->setVariable(QStringLiteral("cas"), ui->edCas->text());
        quZgodovina->setVariable(QStringLiteral("aktivnost"), ui->edAktivnost->text());
        quZgodovina->setVariable(QStringLiteral("status"),
                                 ui->cbSamoNapake->isChecked() ? QStringLiteral("NOK") : QStringLiteral("%"));
        // Reads only the newest process's history when the box is checked and readLast has found a
        // process; otherwise 0, which means every process.
        quZgodovina->setVariable(QStringLiteral("zadnjiProces"), ui->cbZadnjiProces->isChecked() && !nJobZadnji.isEmpty()
                                                                    ? nJobZadnji
                                                                    : QStringLiteral("0"));
        return std::optional(shell::StepRun::read(quZgodovina, [] {}));
    }));
}

void TfmKocka::btRZadnjiClick() { readLast(false); }

// Two steps: the newest process id from quZadnji, then its log from quLog. `then` runs only when
// the entry reports itself completed.
void TfmKocka::readLast(bool fromTimer, std::function<void()> then)
{
    auto next = std::make_shared<int>(0);
    steps().enqueue(
        [this, next, fromTimer]() -> std::optional<shell::StepRun::Step> {
            switch ((*next)++) {
            case 0:
                quZadnji->close();
                return shell::StepRun::open(quZadnji, [this, fromTimer](const RunOutcome& outcome) {
                    if (failed(outcome, fromTimer))
                        return false;
                    // With no log rows nJobZadnji stays empty, which later reads treat as no known
                    // process.
                    nJobZadnji = quZadnji->isEmpty() ? QString() : quZadnji->field(0).asString();
                    quZadnji->close();
                    return true;
                });
            case 1:
                quLog->close();
                // An empty id binds 0, which reads every log row newest first; showLast uses the
                // first one.
                quLog->setVariable(QStringLiteral("ID"), nJobZadnji.isEmpty() ? QStringLiteral("0") : nJobZadnji);
                return shell::StepRun::open(quLog, [this, fromTimer](const RunOutcome& outcome) {
                    if (failed(outcome, fromTimer))
                        return false;
                    showLast();
                    return true;
                });
            default:
                return std::nullopt;
            }
        },
        [then = std::move(then)](bool completed) {
            if (completed && then)
                then();
        });
}

void TfmKocka::showLast()
{
    QString status, partial, step, stop;
    // With no row the status stays empty: nothing is running or ended, the status text is cleared,
    // and the id edit keeps its text.
    if (!quLog->isEmpty()) {
        ui->edZadnji->setText(quLog->fieldByName(QStringLiteral("PROCES_ID")).asString());
        status = quLog->fieldByName(QStringLiteral("STATUS")).asString();
        partial = quLog->fieldByName(QStringLiteral("DELNOIZVEDENO")).asString();
        step = quLog->fieldByName(QStringLiteral("TRENUTNOSTANJEPROCESA")).asString();
        stop = quLog->fieldByName(QStringLiteral("USTAVIPROCES")).asString();
    }
    quLog->close();
    lastStatus_ = status;

    const admin::kocka::ProcessState state = admin::kocka::processState(status, partial);
    ui->edTrenutno->setVisible(state.running);
    ui->edNapredek->setVisible(state.running);
    // Stop process is shown while the load runs and no stop has yet been requested (USTAVIPROCES
    // 'D').
    ui->btUstaviProces->setVisible(state.running && stop != QLatin1String("D"));
    if (state.running) {
        ui->edTrenutno->setText(step);
        // A running load turns auto refresh on and an ended one turns it off; any other status
        // leaves it as it was.
        ui->cbAutoOsvezi->setChecked(true);
    }
    if (state.ended)
        ui->cbAutoOsvezi->setChecked(false);
    ui->edStatus->setText(state.text);
}

void TfmKocka::btUstaviProcesClick()
{
    // Without a known newest process there is nothing to stop.
    if (nJobZadnji.isEmpty())
        return;
    // The request commits the main session, and with it whatever other windows left there.
    if (!shell::commitOpenWorkFirst(*main.osOracle, ui->paJob->job().nizCommitQuestion))
        return;
    quUstavi->setVariable(QStringLiteral("ID"), nJobZadnji);
    // Writes ustaviProces='D' for the newest process. The next showLast finds 'D' and hides the
    // button.
    writeAndCommit(quUstavi);
}

// Queues the write together with its commit. On failure the message is shown with the timers left
// as they are, and `then` is skipped.
void TfmKocka::writeAndCommit(OracleQuery* write, std::function<void()> then)
{
    steps().enqueue(shell::StepRun::once([this, write, then]() {
        return std::optional(shell::StepRun::executeAndCommit(write, [this, then](const RunOutcome& outcome) {
            if (failed(outcome, false))
                return false;
            if (then)
                then();
            return true;
        }));
    }));
}

void TfmKocka::tiPipeTimer()
{
    // A tick while a read of the window is under way waits for the next one.
    if (steps().isBusy() || runner()->isRunning())
        return;
    // "*" is bound again on each tick, so a "*" afterwards means no message came.
    quPipe->setVariable(QStringLiteral("cNiz"), QStringLiteral("*"));
    // Straight on the runner, without the busy cursor of a run: the read comes twice a
    // second. A run of the window started meanwhile drops it; the next tick reads again.
    runner()->execute(quPipe, [this](const RunOutcome& outcome) {
        if (failed(outcome, true))
            return;
        const QString text = quPipe->variableText(QStringLiteral("cNiz"));
        // Only real progress text replaces what is shown; an empty or "*" reply keeps the last
        // text.
        if (!text.isEmpty() && text != QLatin1String("*"))
            ui->edNapredek->setText(text);
    });
}

// Once the newest log has been read and still says I, counts the running cube jobs; when none
// runs, the process is marked. Called at creation and after a confirmed kill.
void TfmKocka::markWhenInterrupted()
{
    readLast(false, [this] {
        if (nJobZadnji.isEmpty() || lastStatus_ != QLatin1String("I"))
            return;
        steps().enqueue(shell::StepRun::once([this] {
            quRunning->close();
            return std::optional(shell::StepRun::read(quRunning, [this] {
                // No row counts as 0 running jobs.
                const qint64 running = quRunning->isEmpty() ? 0 : quRunning->field(0).asInteger();
                quRunning->close();
                if (admin::kocka::marksInterrupted(lastStatus_, running))
                    setProcessStatus();
            }));
        }));
    });
}

void TfmKocka::setProcessStatus()
{
    // Returns without writing when commitOpenWorkFirst gives false.
    if (!shell::commitOpenWorkFirst(*main.osOracle, ui->paJob->job().nizCommitQuestion))
        return;
    quMark->setVariable(QStringLiteral("ID"), nJobZadnji);
    // Rereads the newest log so the new status shows; with quMark's defaults it reads "DELNO
    // IZVEDENO Z NAPAKAMI".
    writeAndCommit(quMark, [this] { readLast(false); });
}
