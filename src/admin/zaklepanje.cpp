/*
 * Runs the lock console window against an Oracle session. It binds named SQL statements to dataset
 * and query members and checks once whether the server has the alarm table. It then fills the
 * current list either straight from the tables or, in the old model, after asking the server to
 * fill its table and polling the count on the job's step runner. The parameter tab rereads its
 * values each time it is shown, and saves commit the main session after asking about open work.
 * History buttons filter the lock log through bind variables, the history helpers turn the rows
 * into text on the results page, and the print button sends that text to the report dialog.
 */
#include "admin/zaklepanje.h"

#include "admin/jobpanel.h"
#include "admin/zaklepanjehistorylogic.h"
#include "admin/zaklepanjelogic.h"
#include "admin/serverjob.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/report.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "ui_zaklepanje.h"

#include <QDate>
#include <QPainter>
#include <QThread>
#include <span>

namespace {

// makeStatements turns each entry into the member paired with its name in the constructor. Entries
// with empty SQL get their text at run time: quShow from showAlarms or showSemaphores,
// quAlterJobQueue from the number entered. In quLog, '*' switches a filter off. :dol is the length
// of the code prefix of lockmess that is searched for in the ticked codes, and :traja is a minimum
// duration in seconds, turned into a fraction of a day; 30 becomes 30/86400.
const shell::Statements statements = {
    // Succeeds only where the server keeps alarms (the new model).
    {"quProbe", {"select * from vlmr.zaqi_alm"}},
    {"quShow", {}},
    {"quCount", {}},
    {"quPerConn", {}},
    {"quSemAlm", {}},
    {"quCloseConn",
     {"declare", "  RETVRED VARCHAR2(200);", "begin", "  vlmr.PCKSEMAPHOR.CLOSEALLCONN(:conn,RETVRED);", "end;"},
     {{"conn", VariableType::Integer}}},
    {"quParam", {"select val1_107 from pr107par", "where attr_007=:attr and stat_107='1'"}, {{"attr"}}},
    {"quUpdParam", {"update pr107par  set val1_107=:val where attr_007=:attr and stat_107='1'"}, {{"val"}, {"attr"}}},
    {"quInitParam", {"begin", "  vlmr.pckLogParam.InitParam(:upor);", "end;"}, {{"upor"}}},
    {"quJobQueue", {"select value from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'"}},
    {"quAlterJobQueue", {}},
    {"quLog",
     {"select LOCKDATE, LOCKMESS, LOCKRESP, (lockrespdate-lockdate)* (24*60*60) durationInSec",
      "from zaqi_util.zaqi_lock", "where (:vrsta='*' or instr(:vrsta,substr(lockmess,1,:dol))>0 ) and",
      "(:conn ='*'  or  instr(lockmess,:conn)>0 ) and", "(:tip='*' or instr(lockmess,:tip)>0 ) and",
      "(:vred='*' or instr(lockmess,:vred)>0) and", "lockDate>=to_date(:datum) and",
      "(:traja=0 or lockrespdate-lockdate>=:traja/(24*60*60))", "order by LockDate,lockmess desc"},
     {{"vrsta"}, {"dol", VariableType::Integer}, {"conn"}, {"tip"}, {"vred"}, {"datum"}, {"traja", VariableType::Integer}}},
    {"quStat",
     {"select to_char(lockDate,'DD.MM.YYYY HH24:MI') cas, count(*) stevilo", "from zaqi_util.zaqi_lock",
      "where to_char(lockDate,'DD.MM.YYYY HH24:MI') >= :datumOd and",
      "to_char(lockDate,'DD.MM.YYYY HH24:MI') <= :datumDo and",
      "((:tipAlarm='D' and substr(lockmess,1,1)='A') or (:tipSem='D' and substr(lockmess,1,1)<>'A'))",
      "group by to_char(lockDate,'DD.MM.YYYY HH24:MI')",
      "having (:tip='VECJE' and  count(*)>=:stev) or (:tip='MANJSE' and count(*)<=:stev)",
      "order by 1"},
     {{"datumOd"}, {"datumDo"}, {"tipAlarm"}, {"tipSem"}, {"tip"}, {"stev", VariableType::Integer}}},
    {"quLogDelete", {"delete zaqi_util.zaqi_lock", "where lockDate<:datum"}, {{"datum"}}},
    {"quTruncate", {"truncate table zaqi_util.zaqi_lock"}},
};

// The code boxes of the history filter, in the order their codes are given.
const char* const semaphoreCodes[][2] = {{"cbZ", "Z"}, {"cbO", "O"}, {"cbD", "D"}, {"cbF", "F"},
                                         {"cbS", "S"}, {"cbP", "P"}, {"cbK", "K"}};
// Alarm codes have two letters, so the history query compares three characters of the message (for
// example "AI#") where semaphores compare two ("Z#").
const char* const alarmCodes[][2] = {{"cbAI", "AI"}, {"cbAB", "AB"}, {"cbAE", "AE"},
                                     {"cbAD", "AD"}, {"cbAS", "AS"}, {"cbAA", "AA"}};

// PL/SQL blocks that quShow runs in the old model, before the count of the table is polled.
const QStringList showSemaphores = {"begin", "   vlmr.pcksemaphor.showAllSemaphor;", "end;"};
const QStringList showAlarms = {"begin", "   vlmr.pcksemaphor.notifyShow;", "end;"};
// The count of the old model's table, read again and again until it stops changing.
const QString countOld = QStringLiteral("select count(*) stevilo from vlmr.zaqiSemaphor");

// The connection is the pipe name from its sixth character on. The bind 'ALARM0' matches every
// pipe.
const QStringList alarmList = {"select  substr(pipename,6) conn ,tip__alm,vred_alm  from vlmr.zaqi_alm",
                               "where  (:conn='ALARM0' or pipename=:conn) and", "tip__alm like :tip and",
                               "vred_alm like :vred"};
// The same filter serves both semaphore tables. A connection of 0 matches every row, and user,
// type and value are LIKE patterns to which the callers append '%'.
QStringList semaphoreList(const QString& table)
{
    return {"select  conn_sem,user_sem, tip__sem,datumsem,vred_sem from " + table, "where  user_sem like :upor and",
            "(:conn=0 or conn_sem=:conn) and", "tip__sem like :tip and", "vred_sem like :vred"};
}
// Row counts per connection, largest first. Alarm connections are cut from the pipe name the same
// way as in alarmList.
QString perConnection(bool alarm, const QString& table)
{
    if (alarm)
        return QStringLiteral("  select * from    (select substr(pipename,6) conn,count(*) stevilo from vlmr.zaqi_alm"
                              "      group by substr(pipename,6))order by stevilo desc ");
    return "  select * from    (select conn_sem conn,count(*) stevilo from " + table +
           "      group by conn_sem)order by stevilo desc ";
}

// pr107par keys, read and written in this order and matched by index to the three combo boxes.
const char* const parameterNames[] = {"aiLockingMode", "LockEnabled", "AlarmEnabled"};

const shell::SlovenianText slovenianTexts[] = {
    {"", "ZAKLEPANJE"},
    {"tsCurrent", "Trenutne akcije"},
    {"tsHistory", "Zgodovina zaklepanj"},
    {"tsParam", "Parametri za zaklepanje"},
    {"laLConn", "Povezava:"},
    {"laLType", "Tip:"},
    {"laLValue", "Vrednost:"},
    {"laLDate", "Datum>="},
    {"laLDuration", "Trajanje>="},
    {"rbLSemaphor", "Semafor"},
    {"btLRefresh", "Osveži"},
    {"spPrint", "Pripravi"},
    {"laLogDelete", "Briši log <"},
    {"btLogDelete", "Briši"},
    {"btTruncateTable", "Brisanje celotnih logov"},
    {"btListOpen", "Prikaz odprtih semaforjev"},
    {"cbZ", "Zakleni (Z#)"},
    {"cbO", "Odkleni (O#)"},
    {"cbD", "Odkleni nasilno (D#)"},
    {"cbF", "Odkleni vse  (F#)"},
    {"cbS", "Preveri status semaforjev (S#)"},
    {"cbP", "Prikaz semaforjev  (P#)"},
    {"cbK", " (K#)"},
    {"cbAI", "Notifikacija (AI#)"},
    {"cbAB", "Brisanje notifikacije (AB#)"},
    {"cbAE", "Alarmi vklopljeni (AE#)"},
    {"cbAD", "Alarmi izklopljeni (AD#)"},
    {"cbAS", "Prikaz alarmov (AS#)"},
    {"tsResults", "Rezultati"},
    {"btExit", "Izhod"},
    {"btRefresh", "Pripravi"},
    {"laConn", "Povezava : "},
    {"laType", "Objekt : "},
    {"rbSemaphor", "Semafor"},
    {"btList", "Prikaži"},
    {"btCloseConn", "Briši semaforje tren.povezave"},
    {"btCheckResults", "Poglej seštevek"},
    {"laAll", "Vseh:"},
    {"btSaveParam", "Shrani"},
    {"btChangeJob", "Spremeni"},
    {"btNazaj", "Nazaj"},
};

// nizEraseConn keeps a %1 placeholder, which btCloseConnClick fills with the connection number.
const shell::MessageText<TfmLock> messageTexts[] = {
    {&TfmLock::nizJobFailure, "SEMAPHOR JOB FAILURE", "Napaka na opravilu SEMAPHOR STREŽNIK"},
    {&TfmLock::nizEraseConn, "POTRDI BRISANJE POVEZAVE %1 !", "POTRDI BRISANJE POVEZAVE %1 !"},
    {&TfmLock::nizJobQueue, "The number of job queue processes must be a whole number from 0 to 1000 !",
     "Število procesov mora biti celo število od 0 do 1000 !"},
    {&TfmLock::nizCountUnsettled, " (still changing)", " (še se spreminja)"},
    {&TfmLock::nizPrepare, "First, prepare data with Refresh button !", "Najprej pripravi podatke z gumbom Osveži !"},
    {&TfmLock::nizWrongDate, "Wrong DATE !", "Napačen datum !"},
    {&TfmLock::nizDeleteLog, "POTRDI BRISANJE DATOTEKE LOGOV !", "POTRDI BRISANJE DATOTEKE LOGOV !"},
};

}  // namespace

TfmLock::TfmLock(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmLock>())
{
    ui->setupUi(this);
    // The dataset and query members stay null until this call, so nothing below may run before it.
    makeStatements(statements, main.osOracle,
                   {{&quSemAlm, "quSemAlm"}, {&quCount, "quCount"}, {&quPerConn, "quPerConn"}, {&quParam, "quParam"},
                    {&quJobQueue, "quJobQueue"}, {&quShow, "quShow"}, {&quCloseConn, "quCloseConn"},
                    {&quUpdParam, "quUpdParam"}, {&quInitParam, "quInitParam"},
                    {&quAlterJobQueue, "quAlterJobQueue"}, {&quLog, "quLog"}, {&quStat, "quStat"},
                    {&quLogDelete, "quLogDelete"}, {&quTruncate, "quTruncate"}});
    quSemAlm->setDatesWithTime(true);  // when a semaphore was taken, to the second
    grid = new shell::GridBinding(quSemAlm, ui->grSemAlm, QStringLiteral("dsSemAlm"), this);
    // Messages come seconds apart: the history shows their time, in the grid, the print
    // and the open locks alike.
    quLog->setDatesWithTime(true);
    logGrid = new shell::GridBinding(quLog, ui->dbgLog, QStringLiteral("dsLog"), this);
    // The history grid stays hidden until the first history refresh. historyShown relies on that
    // to refuse printing or listing before any data exists.
    ui->dbgLog->hide();

    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::lock()));
    applyLanguage();
    // The commit question comes from the job, and is read only after applyLanguage has run.
    nizCommitQuestion = ui->paJob->job().nizCommitQuestion;
    p_lastTab = ui->tsCurrent;
    // The failure label stays empty until prepareList finds a failed job.
    ui->paJob->laJobFailure()->clear();

    // The handlers that query or change the database go through onClickGuarded. Exit, the history
    // print and the open-lock list use plain onClick.
    shell::onClickGuarded(
        this, {{ui->btRefresh, &TfmLock::btRefreshClick}, {ui->btList, &TfmLock::btListClick},
               {ui->btCloseConn, &TfmLock::btCloseConnClick}, {ui->btSaveParam, &TfmLock::btSaveParamClick},
               {ui->btChangeJob, &TfmLock::btChangeJobClick}, {ui->btLRefresh, &TfmLock::btLRefreshClick},
               {ui->btDetStat, &TfmLock::btDetStatClick}, {ui->btLogDelete, &TfmLock::btLogDeleteClick},
               {ui->btTruncateTable, &TfmLock::btTruncateTableClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}, {ui->spPrint, &TfmLock::spPrintClick},
                          {ui->btListOpen, &TfmLock::btListOpenClick}});
    connect(ui->btCheckResults, &QPushButton::clicked, this, [this] { ui->pcList->setCurrentWidget(ui->tsResults); });
    connect(ui->btNazaj, &QPushButton::clicked, this, [this] { ui->pcList->setCurrentWidget(p_lastTab); });
    // Only the semaphore list filters by user, since alarmList binds no :upor.
    connect(ui->rbSemaphor, &QRadioButton::toggled, this, [this](bool semaphor) {
        ui->edUser->setVisible(semaphor);
        ui->laUpor->setVisible(semaphor);
    });
    // The parameters are reread from the database every time the parameter tab becomes current.
    connect(ui->pcList, &QTabWidget::currentChanged, this, [this] {
        if (ui->pcList->currentWidget() == ui->tsParam)
            guarded([this] { readParameters(); });
    });
    // The erase button follows every open and state change of the list.
    connect(quSemAlm, &OracleDataSet::afterOpen, this, [this] { updateErase(); });
    connect(quSemAlm, &OracleDataSet::stateChanged, this, [this] { updateErase(); });

    connect(ui->dbgLog, &QTableView::doubleClicked, this, [this] { dbgLogDblClick(); });
    connect(ui->btPrint, &QPushButton::clicked, this, [this] { printResults(); });
    connect(ui->rbLSemaphor, &QRadioButton::toggled, this, [this](bool semaphor) {
        ui->gbLSemaphor->setVisible(semaphor);
        ui->gbLAlarm->setVisible(!semaphor);
    });
    // Only the semaphore codes show until the alarm choice is toggled.
    ui->gbLAlarm->hide();
    {
        // Every date field starts at today in the dd.MM.yyyy form that quLog's to_date and
        // quLogDelete receive as text.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        ui->edLDate->setText(today);
        ui->edLogDelete->setText(today);
        ui->edStatDate->setText(today);
    }

    // The model first: a new-model database has no old semaphore table to fill and poll.
    detectModel();
    // In the new model there is nothing to prepare, so the button is hidden. The first fill still
    // goes through btRefreshClick, which lists the tables directly in that model.
    ui->btRefresh->setVisible(!p_semaphorNew);
    guarded([this] { btRefreshClick(); });
    ui->pcList->setCurrentWidget(ui->tsCurrent);
    updateErase();
    ActiveControl = ui->edConn;
}

TfmLock::~TfmLock() = default;

JobPanel* TfmLock::paJob() const { return ui->paJob; }

void TfmLock::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

// Any Oracle error while opening the probe, whatever its cause, selects the old model.
void TfmLock::detectModel()
{
    OracleDataSet probe(main.osOracle);
    probe.setSqlLines(shell::statementDef(statements, "quProbe").sql);
    try {
        probe.open();
        p_semaphorNew = true;
    } catch (const ora::OracleError&) {
        p_semaphorNew = false;
    }
}

bool TfmLock::alarmShown() const { return ui->rbAlarm->isChecked(); }

// The Slovenian setting uses the confirmation dialog; otherwise main.sporocilo asks the question.
bool TfmLock::ask(const QString& question) const
{
    if (main.slovenian())
        return messageDialogYes(question, platform::DialogType::Confirmation);
    return main.sporocilo(question);
}

// btCloseConnClick reads the current row, so the button is enabled only while the list is open and
// has at least one row.
void TfmLock::updateErase()
{
    ui->btCloseConn->setEnabled(quSemAlm->isActive() && !quSemAlm->isEmpty());
}

void TfmLock::btRefreshClick()
{
    // The panel's work under way ends with its own read of the job.
    if (ui->paJob->job().busy())
        return;
    // The job's row first, on the worker; what it says decides the rest.
    ui->paJob->refresh([this] { guarded([this] { prepareList(); }); });
}

// Runs as the job panel's refresh callback. In the new model, with no job row, or with a failed
// job, the list is read straight away. The failure label is set only for a failed job in the old
// model.
void TfmLock::prepareList()
{
    admin::ServerJob& job = ui->paJob->job();
    if (p_semaphorNew || !job.jobFound() || job.p_jobFailure) {
        if (!p_semaphorNew && job.p_jobFailure)
            ui->paJob->laJobFailure()->setText(nizJobFailure);
        RefreshSemAlm();
        return;
    }
    // The old server fills its table while we read: it is asked to, then the count is read
    // until it settles (a bounded wait, pausing on the worker), and then the list.
    quShow->setSqlLines(alarmShown() ? showAlarms : showSemaphores);
    quCount->setSqlLines({countOld});
    // Shared by the step generator and the finish callback. Both lambdas hold it, so it lives as
    // long as the run.
    struct Counting {
        admin::lockserver::CountSettling settling;
        bool shown = false;    // the server was asked to fill the table
        bool pause = false;    // a pause is due before the next reading
        bool known = false;
    };
    // pollReadings is handed to the settling, and each pause between two readings lasts pollPause
    // ms.
    auto counting = std::make_shared<Counting>(Counting{admin::lockserver::CountSettling(pollReadings)});
    // The generator is called for each next step and returns nullopt to finish. It runs quShow
    // once, then alternates reads of the count with sleeps on the session's worker until take
    // reports the count as known.
    job.steps().start(
        [this, counting]() -> std::optional<shell::StepRun::Step> {
            if (!counting->shown) {
                counting->shown = true;
                // A callback that returns false stops the run. quShow failing therefore ends the
                // run without any count being read.
                return shell::StepRun::execute(quShow, [](const RunOutcome& outcome) {
                    if (!outcome.ok)
                        platform::showMessage(outcome.errorMessage);
                    return outcome.ok;
                });
            }
            if (counting->known)
                return std::nullopt;
            if (counting->pause) {
                counting->pause = false;
                // Copied so that the worker lambda does not reach into the window.
                const int ms = pollPause;
                return shell::StepRun::work(
                    main.osOracle, [ms] { QThread::msleep(ulong(ms)); }, [](const RunOutcome&) { return true; });
            }
            // Closing first makes the open run the query again instead of reusing the last result.
            quCount->close();
            return shell::StepRun::open(quCount, [this, counting](const RunOutcome& outcome) {
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                // An empty result counts as 0.
                const qint64 n = quCount->isEmpty() ? 0 : quCount->field(0).asInteger();
                quCount->close();
                // Until take says the count is known, the next call of the generator schedules a
                // pause before reading again.
                counting->known = counting->settling.take(n);
                counting->pause = !counting->known;
                return true;
            });
        },
        [this, counting](bool completed) {
            // A stopped run leaves the label and the list as they were.
            if (!completed)
                return;
            if (counting->known) {
                const admin::lockserver::SettledCount& c = counting->settling.result();
                // A count that never settled within the readings is shown with the
                // nizCountUnsettled suffix.
                ui->laCount->setText(QString::number(c.count) + (c.settled ? QString() : nizCountUnsettled));
            }
            guarded([this] { RefreshSemAlm(); });
        });
}

// Rebuilds quSemAlm from scratch. Its variables are deleted first because the two lists bind :conn
// with different types, and only the semaphore list binds :upor.
void TfmLock::RefreshSemAlm()
{
    using namespace admin::lockserver;
    // Alarms exist only in the new model. In the old model the semaphore list is shown even with
    // the alarm button on.
    const bool alarm = p_semaphorNew && alarmShown();
    quSemAlm->close();
    quSemAlm->deleteVariables();
    if (alarm) {
        quSemAlm->setSqlLines(alarmList);
        quSemAlm->declareVariable(QStringLiteral("conn"), VariableType::String);
    } else {
        quSemAlm->setSqlLines(semaphoreList(p_semaphorNew ? QStringLiteral("vlmr.zaqi_sem")
                                                          : QStringLiteral("vlmr.zaqiSemaphor")));
        quSemAlm->declareVariable(QStringLiteral("conn"), VariableType::Integer);
        quSemAlm->declareVariable(QStringLiteral("upor"), VariableType::String);
        // An empty user field gives '%', which matches every user.
        quSemAlm->setVariable(QStringLiteral("upor"), ui->edUser->text() + QLatin1Char('%'));
    }
    quSemAlm->declareVariable(QStringLiteral("tip"), VariableType::String);
    quSemAlm->declareVariable(QStringLiteral("vred"), VariableType::String);
    // connectionBind turns the connection field into the bind for the chosen list. Type and value
    // become prefixes, so "ab" binds 'ab%'.
    quSemAlm->setVariable(QStringLiteral("conn"), connectionBind(ui->edConn->text(), alarm));
    quSemAlm->setVariable(QStringLiteral("tip"), ui->edType->text() + QLatin1Char('%'));
    quSemAlm->setVariable(QStringLiteral("vred"), ui->edContent->text() + QLatin1Char('%'));
    quSemAlm->open();
    updateErase();
}

// Writes one line per connection to the results page, such as "conn:12 : 3", then refreshes the
// list. In the new model the total is counted here; in the old model only prepareList sets it.
void TfmLock::btListClick()
{
    ui->meResults->clear();
    const bool alarm = p_semaphorNew && alarmShown();
    const QString table = p_semaphorNew ? QStringLiteral("vlmr.zaqi_sem") : QStringLiteral("vlmr.zaqiSemaphor");
    quPerConn->close();
    quPerConn->setSqlLines({perConnection(alarm, table)});
    quPerConn->open();
    QStringList lines;
    for (quPerConn->first(); !quPerConn->eof(); quPerConn->next())
        lines << "conn:" + quPerConn->fieldByName(QStringLiteral("CONN")).asString() + " : " +
                     quPerConn->fieldByName(QStringLiteral("STEVILO")).asString();
    quPerConn->close();
    ui->meResults->setPlainText(lines.join(QLatin1Char('\n')));
    RefreshSemAlm();
    if (p_semaphorNew) {
        quCount->close();
        quCount->setSqlLines({"select count(*) stevilo from " +
                              (alarm ? QStringLiteral("vlmr.zaqi_alm") : QStringLiteral("vlmr.zaqi_sem"))});
        quCount->open();
        // count(*) always returns one row, so the first field can be read without an emptiness
        // check.
        ui->laCount->setText(quCount->field(0).asString());
        quCount->close();
    }
}

void TfmLock::btCloseConnClick()
{
    // The connection of the row the user sees, in the list shown.
    if (!quSemAlm->isActive() || quSemAlm->isEmpty())
        return;
    // The first column is the connection in both lists. connectionNumber turns its text into the
    // number passed to the server.
    const int conn = admin::lockserver::connectionNumber(quSemAlm->field(0).asString());
    if (!ask(nizEraseConn.arg(conn)))
        return;
    quCloseConn->setVariable(QStringLiteral("conn"), QString::number(conn));
    quCloseConn->execute();
    // A full Prepare follows, so the old model's table is refilled before it is listed again.
    btRefreshClick();
}

// A missing parameter row leaves its box empty. Each reading closes the dataset so the next key
// runs a fresh query.
void TfmLock::readParameters()
{
    QComboBox* boxes[] = {ui->cbLockingMode, ui->cbLockEnabled, ui->cbAlarmEnabled};
    for (int i = 0; i < 3; ++i) {
        quParam->close();
        quParam->setVariable(QStringLiteral("attr"), QLatin1String(parameterNames[i]));
        quParam->open();
        boxes[i]->setCurrentText(quParam->isEmpty() ? QString() : quParam->field(0).asString());
        quParam->close();
    }
    quJobQueue->close();
    quJobQueue->open();
    ui->edJobQueue->setText(quJobQueue->isEmpty() ? QString() : quJobQueue->field(0).asString());
    quJobQueue->close();
}

// If the user declines to commit the open work first, nothing is changed.
void TfmLock::btSaveParamClick()
{
    // The save commits the main session, and with it whatever other windows left there.
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitQuestion))
        return;
    // With no application user set, the literal XXX is passed.
    quInitParam->setVariable(QStringLiteral("upor"),
                             main.CurrentUserIpl.isEmpty() ? QStringLiteral("XXX") : main.CurrentUserIpl);
    try {
        quInitParam->execute();
    } catch (const ora::OracleError&) {
        // The parameters are saved without the application user.
    }
    const QComboBox* boxes[] = {ui->cbLockingMode, ui->cbLockEnabled, ui->cbAlarmEnabled};
    // The three updates and the commit form one unit. On an error the rollback undoes all of them,
    // and the rethrow lets the caller's guard report the error.
    try {
        for (int i = 0; i < 3; ++i) {
            quUpdParam->setVariable(QStringLiteral("val"), boxes[i]->currentText());
            quUpdParam->setVariable(QStringLiteral("attr"), QLatin1String(parameterNames[i]));
            quUpdParam->execute();
        }
        main.osOracle->commit();
    } catch (const ora::OracleError&) {
        // All three or none.
        main.osOracle->rollback();
        throw;
    }
    // The reread shows what was actually stored.
    readParameters();
}

void TfmLock::btChangeJobClick()
{
    // A negative result marks text that is not a whole number from 0 to 1000. The check happens
    // before any SQL is built from the number.
    const int n = admin::lockserver::jobQueueProcesses(ui->edJobQueue->text());
    if (n < 0) {
        platform::showMessage(nizJobQueue);
        return;
    }
    quAlterJobQueue->setSqlLines({"alter system set job_queue_processes=" + QString::number(n)});
    // ALTER SYSTEM acts at once and needs no commit. The reread shows the server's new value.
    quAlterJobQueue->execute();
    readParameters();
}

// --- The history page ------------------------------------------------------------------------

void TfmLock::noticeDlg(const QString& text) const
{
    using platform::Btn;
    // The Slovenian setting uses the global messageDialog; otherwise the platform message box is
    // used. Both show a Yes button only.
    if (main.slovenian())
        ::messageDialog(text, platform::DialogType::Notice, Btn::Yes, 0);
    else
        platform::messageBox(text, platform::DialogType::Notice, Btn::Yes);
}

// The grid becomes visible only in btLRefreshClick, so this is true only after a history query has
// been opened.
bool TfmLock::historyShown() const { return ui->dbgLog->isVisibleTo(this) && quLog->isActive(); }

void TfmLock::btLRefreshClick()
{
    namespace lh = admin::lockhistory;
    const bool alarm = ui->rbLAlarm->isChecked();
    QStringList ticked;
    // Each box is looked up by its object name. With AI and AS ticked, :vrsta becomes "AI#AS#" and
    // :dol becomes 3, so a message starting "AS#" is found.
    for (const auto& [box, code] : alarm ? std::span<const char* const[2]>(alarmCodes) : std::span<const char* const[2]>(semaphoreCodes))
        if (findChild<QCheckBox*>(QLatin1String(box))->isChecked())
            ticked << QLatin1String(code);
    // A connection or type is wrapped in '#' so that it matches a whole token: 5 binds "#5#",
    // which "#15#" does not contain. An empty field binds '*'.
    const auto token = [](const QLineEdit* edit) {
        return edit->text().isEmpty() ? QStringLiteral("*") : QLatin1Char('#') + edit->text() + QLatin1Char('#');
    };
    quLog->close();
    quLog->setVariable(QStringLiteral("vrsta"), lh::codes(ticked));
    quLog->setVariable(QStringLiteral("dol"), QString::number(alarm ? 3 : 2));
    quLog->setVariable(QStringLiteral("conn"), token(ui->edLConn));
    quLog->setVariable(QStringLiteral("tip"), token(ui->edLType));
    // The value is not wrapped, so it matches anywhere in the message.
    quLog->setVariable(QStringLiteral("vred"), ui->edLValue->text().isEmpty() ? QStringLiteral("*") : ui->edLValue->text());
    quLog->setVariable(QStringLiteral("datum"), ui->edLDate->text().isEmpty()
                                                    ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                                                    : ui->edLDate->text());
    // The duration field becomes an integer number of seconds. 0 switches that filter off.
    quLog->setVariable(QStringLiteral("traja"), QString::number(admin::lockserver::connectionNumber(ui->edLDuration->text())));
    quLog->open();
    ui->dbgLog->show();
}

// Copies the value of the double-clicked row, the text between the last two '#' of its message,
// into the value filter.
void TfmLock::dbgLogDblClick()
{
    if (!quLog->isActive() || quLog->isEmpty())
        return;
    ui->edLValue->setText(
        admin::lockhistory::splitKindValue(quLog->fieldByName(QStringLiteral("LOCKMESS")).asString()).value);
}

void TfmLock::spPrintClick()
{
    if (!historyShown()) {
        noticeDlg(nizPrepare);
        return;
    }
    // Back from the results page returns to the current tab.
    p_lastTab = ui->tsCurrent;
    ui->pcList->setCurrentWidget(ui->tsResults);
    QStringList lines = admin::lockhistory::printHeading();
    // From the row the user stands on; he stays on it.
    const int row = quLog->currentRow();
    // Controls are disabled so that the grid does not follow each step of the walk.
    quLog->disableControls();
    // next reports whether a row follows. An empty result adds only the heading.
    for (bool more = !quLog->isEmpty(); more && !quLog->eof(); more = quLog->next())
        lines << admin::lockhistory::printLine(quLog->fieldByName(QStringLiteral("LOCKDATE")).asString(),
                                               quLog->fieldByName(QStringLiteral("LOCKMESS")).asString(),
                                               quLog->fieldByName(QStringLiteral("LOCKRESP")).asString());
    // The user's row is restored after the walk.
    quLog->moveTo(row);
    quLog->enableControls();
    ui->meResults->setPlainText(lines.join(QLatin1Char('\n')));
}

// The rows are replayed from the first in query order, by lock date, so each lock comes before its
// release.
void TfmLock::btListOpenClick()
{
    if (!historyShown()) {
        noticeDlg(nizPrepare);
        return;
    }
    admin::lockhistory::OpenLocks locks;
    const int row = quLog->currentRow();
    quLog->disableControls();
    quLog->first();
    for (bool more = !quLog->isEmpty(); more; more = quLog->next())
        locks.replay(quLog->fieldByName(QStringLiteral("LOCKDATE")).asString(),
                     quLog->fieldByName(QStringLiteral("LOCKMESS")).asString());
    quLog->moveTo(row);
    quLog->enableControls();
    ui->meResults->setPlainText(locks.lines().join(QLatin1Char('\n')));
    ui->pcList->setCurrentWidget(ui->tsResults);
}

void TfmLock::btDetStatClick()
{
    namespace lh = admin::lockhistory;
    // The bounds are compared as 'DD.MM.YYYY HH24:MI' text. An hour of 7 and a minute of 5 become
    // "07:05" after the date.
    const QString date = ui->edStatDate->text();
    quStat->close();
    quStat->setVariable(QStringLiteral("datumOd"),
                        date + " " + lh::twoDigits(ui->edFromH->text()) + ":" + lh::twoDigits(ui->edFromM->text()));
    quStat->setVariable(QStringLiteral("datumDo"),
                        date + " " + lh::twoDigits(ui->edToH->text()) + ":" + lh::twoDigits(ui->edToM->text()));
    quStat->setVariable(QStringLiteral("stev"), ui->edNr->text());
    quStat->setVariable(QStringLiteral("tip"), ui->rbGreater->isChecked() ? QStringLiteral("VECJE") : QStringLiteral("MANJSE"));
    // 'D' includes a kind of message in the count; any other value leaves it out.
    quStat->setVariable(QStringLiteral("tipAlarm"), ui->cbStatAlarm->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    quStat->setVariable(QStringLiteral("tipSem"), ui->cbStatSem->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    quStat->open();
    QList<std::pair<QString, qint64>> minutes;
    for (quStat->first(); !quStat->eof(); quStat->next())
        minutes.append({quStat->field(0).asString(), quStat->field(1).asInteger()});
    quStat->close();
    ui->meResults->setPlainText(lh::statisticLines(minutes).join(QLatin1Char('\n')));
    p_lastTab = ui->tsHistory;
    ui->pcList->setCurrentWidget(ui->tsResults);
}

// Asks first, then commits other open work. A failing delete, such as one given a date that does
// not parse, is rolled back and reported as a wrong date.
void TfmLock::btLogDeleteClick()
{
    if (!ask(nizDeleteLog))
        return;
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitQuestion))
        return;
    quLogDelete->setVariable(QStringLiteral("datum"), ui->edLogDelete->text());
    try {
        quLogDelete->execute();
        main.osOracle->commit();
    } catch (const ora::OracleError&) {
        main.osOracle->rollback();
        noticeDlg(nizWrongDate);
    }
    // An open history is queried again so that it drops the deleted rows.
    if (quLog->isActive())
        btLRefreshClick();
}

void TfmLock::btTruncateTableClick()
{
    if (!ask(nizDeleteLog))
        return;
    // TRUNCATE commits by itself in Oracle and cannot be rolled back, so no commit question is
    // asked.
    quTruncate->execute();
    if (quLog->isActive())
        btLRefreshClick();
}

void TfmLock::printResults() const
{
    // The print dialog through the message seam, which answers by itself when nobody is
    // there and which tests answer.
    platform::Report report;
    report.title = windowTitle();
    // Each line of the results text becomes one report line.
    report.lines = ui->meResults->toPlainText().split(QLatin1Char('\n'));
    report.font = ui->meResults->font();
    platform::printReportWithDialog(report);
}
