/*
 * Builds the monitor window: five statements on the main session, three read-only lists with their
 * memo fields, the editable parameter row, and a JobPanel whose ServerJob runs the monitor. The
 * window's reads are queued on that job's StepRun, so they and the job's own runs take turns on
 * the worker. The warning and long-query reads rewrite one SQL line and bind their filters before
 * they open. An activation queues all three list reads as one entry that steps through them.
 * startnaUra reads the server's clock when the job starts and passes the first run to it through
 * prepareStart.
 */
#include "admin/fmZaqiMon.h"

#include "admin/jobpanel.h"
#include "admin/fmzaqimonlogic.h"
#include "admin/serverjob.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "ui_fmZaqiMon.h"

#include <QPushButton>
#include <QRadioButton>
#include <tuple>

namespace {

// Each entry gives the name makeStatements looks up, the SQL lines and the binds. The empty third
// line of quWarnings and the second and third lines of quLongQU are replaced before every read, so
// their positions must stay.
const shell::Statements statements = {
    {"quWarnings",
     {"select messType,WriteDate, readDate,Priority, deleted, messTxt", "from ZAQI_UTIL.ZMON_WARNING", "",
      "ORDER BY Priority,writeDate"},
     {{"kind"}, {"datum"}, {"datumFormat"}}},
    {"quTrans", {"select * from zaqi_util.zMon_trans"}},
    {"quLongQU", {"select * from zaqi_util.zMon_longQU", "where 1=1", "order by qu"}, {{"pat"}}},
    {"quParam", {"select param.*,rowid  from  ZAQI_UTIL.ZMON_PARAM param"}},
    {"quGetTime",
     {"select to_char(sysdate,'DD.MM.YYYY') dat,", "to_char(sysdate,'HH24') ura,", "to_char(sysdate,'MI') min  ",
      "from dual"}},
};

}  // namespace

TfmZaqiMonitor::TfmZaqiMonitor(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmZaqiMonitor>())
{
    ui->setupUi(this);
    OracleSession* session = main.osOracle;
    makeStatements(statements, session, {{&quWarnings, "quWarnings"}, {&quTrans, "quTrans"}, {&quLongQU, "quLongQU"},
                                         {&quParam, "quParam"}, {&quGetTime, "quGetTime"}});

    for (auto [dataSet, grid, name] : {std::tuple{quWarnings, ui->dbgWarnings, "dsWarnings"},
                                       std::tuple{quTrans, ui->dbgTrans, "dsTrans"},
                                       std::tuple{quLongQU, ui->dbgLongQU, "dsLongQU"}}) {
        // When a warning was written, a transaction began or a query ran, to the second.
        dataSet->setDatesWithTime(true);
        // The binding is parented to the window, so Qt deletes it with the window; no pointer to
        // it is kept.
        new shell::GridBinding(dataSet, grid, QLatin1String(name), this);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The memos show TABLES and QU of the current row in full, read-only like their grids.
    links_.add(ui->meTables, quTrans, QStringLiteral("TABLES"))->setReadOnly(true);
    links_.add(ui->meQU, quLongQU, QStringLiteral("QU"))->setReadOnly(true);
    ui->dbgLongQU->setEditTriggers(QAbstractItemView::NoEditTriggers);  // a double click does nothing

    // The parameter row: edited in place, Post saves it in the database.
    quParam->setCommitOnPost(true);
    // Pending edits of the linked fields go into the row first, then comes the commit question for
    // open work of the main session. The && skips the question when the write fails, and the
    // hook's result is true only when both succeed.
    quParam->setBeforePost([this](OracleDataSet&) {
        return links_.writePending() && shell::commitOpenWorkFirst(*main.osOracle, admin::commitQuestion().in(false));
    });
    links_.add(ui->edTableSpaces, quParam, QStringLiteral("TS_TABLESPACES"));
    links_.add(ui->edMalaMeja, quParam, QStringLiteral("TS_MALAMEJA"));
    links_.add(ui->edVelikaMeja, quParam, QStringLiteral("TS_VELIKAMEJA"));
    ui->dbnParam->setDataSet(quParam);
    ui->dbnParam->setVisibleButtons(
        {shell::DataNavigator::nbPost, shell::DataNavigator::nbCancel, shell::DataNavigator::nbRefresh});

    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::monitor()));
    // Called before the job's start statement, so the server's time is read at the moment of
    // starting, not when the window opened.
    ui->paJob->job().prepareStart = [this](OracleQuery& q) {
        q.setVariable(QStringLiteral("startnaUra"), startnaUra());
    };
    // The window's reads run on the worker, one run after another with the job's own;
    // Escape and closing the window break the statement under way, and the lists'
    // buttons wait for the run.
    steps().breakOnStop(main.osOracle);
    steps().disableWhileRunning({ui->btRFWarnings, ui->btRefreshTrans, ui->btOsveziDQ, ui->rbQU, ui->rbExecutions,
                                 ui->rbRowsPerExec, ui->rbBufferGets, ui->rbRowsProcessed});

    shell::onClickGuarded(this, {{ui->btRFWarnings, &TfmZaqiMonitor::btRFWarningsClick},
                                 {ui->btRefreshTrans, &TfmZaqiMonitor::btRefreshTransClick},
                                 {ui->btOsveziDQ, &TfmZaqiMonitor::btOsveziDQClick}});
    // Checking a sort button rereads the long queries at once, in the new order.
    for (QRadioButton* rb : {ui->rbQU, ui->rbExecutions, ui->rbRowsPerExec, ui->rbBufferGets, ui->rbRowsProcessed})
        shell::onClickGuarded(this, {{rb, &TfmZaqiMonitor::btOsveziDQClick}});
    shell::onClick(this, {{ui->btKonec, &QWidget::close}});

    // Creation: the job row (the panel's run), then the parameter row.
    ui->paJob->refresh();
    refreshParam();
    ActiveControl = ui->paJob->btJobRefresh();
}

TfmZaqiMonitor::~TfmZaqiMonitor() = default;

JobPanel* TfmZaqiMonitor::paJob() const { return ui->paJob; }

shell::StepRun& TfmZaqiMonitor::steps() const { return ui->paJob->job().steps(); }

void TfmZaqiMonitor::refreshParam()
{
    // quParam is closed before the read so that the read opens it afresh.
    steps().enqueue(shell::StepRun::once([this] {
        quParam->close();
        return std::optional(shell::StepRun::read(quParam, [] {}));
    }));
}

shell::StepRun::Step TfmZaqiMonitor::readWarnings()
{
    admin::monitor::WarningFilter filter;
    filter.kind = ui->cbTip->currentText();
    filter.alsoDeleted = ui->cbTudiBrisani->isChecked();
    filter.since = ui->edOdDatuma->text().trimmed();
    quWarnings->close();
    quWarnings->setSqlLine(2, admin::monitor::warningCondition(filter));
    quWarnings->setVariable(QStringLiteral("kind"), filter.kind);
    quWarnings->setVariable(QStringLiteral("datum"), filter.since);
    quWarnings->setVariable(QStringLiteral("datumFormat"), shell::shortDateFormat());
    return shell::StepRun::read(quWarnings, [] {});
}

shell::StepRun::Step TfmZaqiMonitor::readTrans()
{
    quTrans->close();
    return shell::StepRun::read(quTrans, [] {});
}

// Same order as longQuerySort's keys; with no button checked the result is 0, which sorts by QU.
int TfmZaqiMonitor::sortButton() const
{
    const QRadioButton* buttons[] = {ui->rbQU, ui->rbExecutions, ui->rbRowsPerExec, ui->rbBufferGets,
                                     ui->rbRowsProcessed};
    for (int i = 0; i < 5; ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}

shell::StepRun::Step TfmZaqiMonitor::readLongQueries()
{
    quLongQU->close();
    // Replaces "where 1=1". The pattern is uppercased like upper(qu), so case is ignored. No % is
    // added, so text without wildcards matches only a whole QU.
    quLongQU->setSqlLine(1, QStringLiteral("where upper(qu) like :pat"));
    // The Executions button (1) gives "order by executions desc".
    quLongQU->setSqlLine(2, QStringLiteral("order by ") + admin::monitor::longQuerySort(sortButton()));
    quLongQU->setVariable(QStringLiteral("pat"), ui->edPogoj->text().toUpper());
    return shell::StepRun::read(quLongQU, [] {});
}

void TfmZaqiMonitor::btRFWarningsClick()
{
    steps().enqueue(shell::StepRun::once([this] { return std::optional(readWarnings()); }));
}

void TfmZaqiMonitor::btRefreshTransClick()
{
    steps().enqueue(shell::StepRun::once([this] { return std::optional(readTrans()); }));
}

void TfmZaqiMonitor::btOsveziDQClick()
{
    steps().enqueue(shell::StepRun::once([this] { return std::optional(readLongQueries()); }));
}

void TfmZaqiMonitor::FormActivate()
{
    // One reading of the three lists waits at a time, however often the window is
    // activated meanwhile.
    if (listsQueued_)
        return;
    listsQueued_ = true;
    auto step = std::make_shared<int>(0);
    // The callable is called again after each step until it returns nullopt, and the shared
    // counter picks transactions, long queries and warnings in turn. Clearing the flag on the
    // first call lets an activation that comes after the reading began queue another.
    steps().enqueue([this, step]() -> std::optional<shell::StepRun::Step> {
        listsQueued_ = false;
        switch ((*step)++) {
        case 0:
            return readTrans();
        case 1:
            return readLongQueries();
        case 2:
            return readWarnings();
        default:
            return std::nullopt;
        }
    });
}

QString TfmZaqiMonitor::startnaUra()
{
    quGetTime->close();
    quGetTime->open();
    return admin::monitor::startTime(quGetTime->fieldByName(QStringLiteral("DAT")).asString(),
                                     quGetTime->fieldByName(QStringLiteral("URA")).asString(),
                                     quGetTime->fieldByName(QStringLiteral("MIN")).asString());
}
