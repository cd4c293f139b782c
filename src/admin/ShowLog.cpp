/*
 * Lists rows of the log, read through a PL/SQL package call that returns a cursor, and checks
 * whether the sessions of logged-in rows still exist, marking those that are gone with status "K".
 * bindList turns the form's fields into a Filter, and callOf turns that into bind values and a
 * Mode. readList reads quTerminate as a step of the StepRun, and fillGrid builds the grid rows
 * from the result through GridBuilder. Check chains a fresh list read with one v$session read per
 * listed row, all sharing a Checking state, and then markGone logs the gone rows out in one commit
 * or rolls them all back.
 */
#include "admin/ShowLog.h"

#include "admin/serverjob.h"
#include "admin/showloglogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "ui_ShowLog.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>

namespace {

// Each name here must match a key in the map given to makeStatements below. quTerminate returns
// its rows only through the out cursor bind "curs".
const shell::Statements statements = {
    {"quTerminate",
     {"begin", "vlmr.pckZaqiLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,:notEQ,:ord,:curs);",
      "end;"},
     {{"terminate"},
      {"dateFrom"},
      {"userIpl"},
      {"postaja"},
      {"modul"},
      {"notEQ"},
      {"ord"},
      {"curs", VariableType::Cursor, nullptr, ora::BindDirection::Out}}},
    // The log holds no database user of the session, so the session is known by its
    // number and logon time.
    {"quSession",
     {"select count(*) obstaja from v$session", "where sid=:povezava and",
      "logon_time=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')"},
     {{"povezava", VariableType::Integer}, {"datum"}}},
    {"quLogOut",
     {"declare", "  rez VARCHAR2(100);", "begin", "  rez:=vlmr.pckZaqiLog.logOut(:stevec,:status);", "end;"},
     {{"stevec", VariableType::Integer}, {"status"}}},
};

// The dates the log's package reads.
const QString logDateFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

using namespace admin::showlog;

TfmShowLog::TfmShowLog(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmShowLog>())
{
    ui->setupUi(this);
    // Ties each statement of the table above to its member, on the main session osOracle.
    makeStatements(statements, main.osOracle, {{&quTerminate, "quTerminate"}, {&quSession, "quSession"},
                                               {&quLogOut, "quLogOut"}});

    // The grid always keeps at least one row: cell(0, ...) and the "nothing listed" test in
    // btCheckClick read row 0 before any list exists.
    ui->sgTerminate->setColumnCount(columnCount);
    for (int c = 0; c < columnCount; ++c)
        ui->sgTerminate->setColumnWidth(c, columnWidths()[size_t(c)]);
    ui->sgTerminate->verticalHeader()->setDefaultSectionSize(ui->sgTerminate->fontMetrics().height() + 6);
    ui->sgTerminate->setRowCount(1);
    // Today's date, in the format the log's package reads, as the default start of the list.
    ui->edDatumOd->setText(QDate::currentDate().toString(logDateFormat));
    // Lets eventFilter see mouse presses on the inactive-since field.
    ui->edNeprijavOd->installEventFilter(this);

    shell::onClickGuarded(this, {{ui->btShow, &TfmShowLog::btShowClick}, {ui->btCheck, &TfmShowLog::btCheckClick}});
    shell::onClick(this, {{ui->btClose, &QWidget::close}});
    // Enter in any filter field clicks Show. QAbstractButton::click does nothing on a disabled
    // button, so Enter during a run, while disableWhileRunning holds Show disabled, starts
    // nothing.
    for (QLineEdit* edit : {ui->edUporabnik, ui->edDatumOd, ui->edPostaja, ui->edModul, ui->edNeprijavOd})
        connect(edit, &QLineEdit::returnPressed, ui->btShow, &QPushButton::click);
    // The two sums exclude each other.
    connect(ui->cbSumUporabnik, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui->cbSumPostaja->setChecked(false);
    });
    connect(ui->cbSumPostaja, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui->cbSumUporabnik->setChecked(false);
    });
    connect(ui->sgTerminate, &QTableWidget::cellClicked, this,
            [this](int row, int) { guarded([this, row] { sgTerminateClick(row); }); });
    // The list and the session checks run on the worker, one session a step; Escape stops
    // a check and breaks the read under way, and so does closing the window. Show and
    // Check wait for the run; a click on a row is answered after what runs before it.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btShow, ui->btCheck});
    applyLanguage();
    ActiveControl = ui->edUporabnik;
}

TfmShowLog::~TfmShowLog() = default;

void TfmShowLog::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"btCheck", "&Preveri prijavljene"},
    };
    static const shell::MessageText<TfmShowLog> messages[] = {
        {&TfmShowLog::nNoConnection, "CONNECTION CHANGED", "POVEZAVA NI AKTIVNA"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    // The question markGone asks before committing, in the window's current language.
    nizCommitQuestion = admin::commitQuestion().in(main.slovenian());
    ui->sgTerminate->setHorizontalHeaderLabels(headings(main.slovenian()));
}

bool TfmShowLog::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the empty inactive-since field offers the date a year ago.
    if (watched == ui->edNeprijavOd && event->type() == QEvent::MouseButtonPress && ui->edNeprijavOd->text().isEmpty())
        ui->edNeprijavOd->setText(QDate::currentDate().addDays(-365).toString(logDateFormat));
    // The press is never consumed here, so it still reaches the field after the date is filled in.
    return shell::ToolWindow::eventFilter(watched, event);
}

// A cell without an item reads as an empty string, so callers treat missing and empty cells alike.
QString TfmShowLog::cell(int row, int column) const
{
    const QTableWidgetItem* item = ui->sgTerminate->item(row, column);
    return item ? item->text() : QString();
}

// Reads the widgets when the click is handled, before any step starts. The first checked radio
// button gives the status letter, and "A" if none is checked. The query is closed before it is
// bound again.
Mode TfmShowLog::bindList()
{
    Filter filter;
    filter.status = ui->rbSistemsko->isChecked()    ? QStringLiteral("X")
                    : ui->rbNasilno->isChecked()    ? QStringLiteral("K")
                    : ui->rbNormalno->isChecked()   ? QStringLiteral("O")
                    : ui->rbPrijavljeni->isChecked() ? QStringLiteral("P")
                                                     : QStringLiteral("A");
    filter.dateFrom = ui->edDatumOd->text();
    filter.inactiveSince = ui->edNeprijavOd->text();
    filter.user = ui->edUporabnik->text();
    filter.station = ui->edPostaja->text();
    filter.module = ui->edModul->text();
    filter.sort = ui->cbSortiranje->currentText();
    filter.notEqual = ui->cbNotEq->isChecked();
    filter.sumPerUser = ui->cbSumUporabnik->isChecked();
    filter.sumPerStation = ui->cbSumPostaja->isChecked();
    const Call call = callOf(filter);

    quTerminate->close();
    quTerminate->setVariable(QStringLiteral("terminate"), call.terminate);
    quTerminate->setVariable(QStringLiteral("dateFrom"), call.dateFrom);
    quTerminate->setVariable(QStringLiteral("userIpl"), call.userIpl);
    quTerminate->setVariable(QStringLiteral("postaja"), call.postaja);
    quTerminate->setVariable(QStringLiteral("modul"), call.modul);
    quTerminate->setVariable(QStringLiteral("notEQ"), call.notEQ);
    quTerminate->setVariable(QStringLiteral("ord"), call.ord);
    return call.mode;
}

void TfmShowLog::fillGrid(Mode mode)
{
    QTableWidget* grid = ui->sgTerminate;
    // setRowCount(1) keeps row 0's old items; the empty items set below replace them.
    grid->setRowCount(1);
    GridBuilder builder(mode);
    auto field = [this](const char* name) { return quTerminate->fieldByName(QLatin1String(name)).asString(); };
    for (; !quTerminate->eof(); quTerminate->next()) {
        LogRow row;
        row.terminate = field("log_terminate");
        row.iplUser = field("log_iplUser");
        row.osUser = field("log_osUser");
        row.station = field("log_Station");
        row.dateFrom = field("log_dateFrom");
        row.dateTo = field("log_dateTo");
        row.time = field("log_time");
        row.loginFrom = field("log_loginfrom");
        row.conn = field("log_conn");
        row.counter = field("log_counter");
        row.module = field("log_module");
        row.version = field("log_version");
        row.io = {field("log_block_gets"), field("log_block_changes"), field("log_consistent_gets"),
                  field("log_consistent_changes"), field("log_physical_reads")};
        // A number from add is shown as a message, and reading goes on with the next row.
        if (const std::optional<int> bad = builder.add(row))
            platform::showMessage(QString::number(*bad));
    }
    quTerminate->close();

    const std::vector<QStringList>& rows = builder.rows();
    grid->setRowCount(qMax(1, int(rows.size())));
    // When the result is empty, row 0 stays blank, so its empty counter tells btCheckClick that
    // nothing is listed.
    for (int c = 0; c < columnCount; ++c)
        grid->setItem(0, c, new QTableWidgetItem);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < columnCount; ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
}

shell::StepRun::Step TfmShowLog::readList(Mode mode)
{
    // The read runs as one step; fillGrid fills the grid from the open query once the step's read
    // has ended, using the mode captured from bindList.
    return shell::StepRun::read(quTerminate, [this, mode] { fillGrid(mode); });
}

void TfmShowLog::btShowClick()
{
    const Mode mode = bindList();
    // start, not enqueue: Show begins a run of its own, and the button stays disabled until that
    // run ends.
    steps_->start(shell::StepRun::once([this, mode] { return readList(mode); }));
}

// Binds one session's number and logon time, and hands take whether v$session counts a matching
// row.
shell::StepRun::Step TfmShowLog::readSession(const QString& conn, const QString& loginFrom,
                                            std::function<void(bool alive)> take)
{
    quSession->close();
    quSession->setVariable(QStringLiteral("povezava"), conn);
    quSession->setVariable(QStringLiteral("datum"), loginFrom);
    return shell::StepRun::read(quSession, [this, take = std::move(take)] {
        // A count above zero means the session still exists.
        const bool alive = quSession->fieldByName(QStringLiteral("OBSTAJA")).asInteger() > 0;
        quSession->close();
        take(alive);
    });
}

void TfmShowLog::sgTerminateClick(int row)
{
    // Only rows with status "P" (logged in) have a session worth checking.
    if (cell(row, cStatus) != QLatin1String("P"))
        return;
    // The row's values as clicked: the grid may be listed anew before the read's turn.
    steps_->enqueue(shell::StepRun::once([this, conn = cell(row, cConn), loginFrom = cell(row, cLoginFrom)] {
        return readSession(conn, loginFrom, [this](bool alive) {
            if (!alive)
                platform::showMessage(nNoConnection);
        });
    }));
}

void TfmShowLog::btCheckClick()
{
    // Nothing listed yet (every listed row carries its log row's number).
    if (cell(0, cCounter).isEmpty())
        return;
    // Forces the filter to logged-in rows without per-user or per-station sums, so the list read
    // next holds the rows whose sessions are checked.
    ui->rbPrijavljeni->setChecked(true);
    ui->cbSumUporabnik->setChecked(false);
    ui->cbSumPostaja->setChecked(false);
    // The logged-in rows listed anew, then each row's session read, then the marks.
    struct Checking {
        bool listed = false;
        int row = 0;
        std::vector<int> gone;
    };
    // Shared because the step function is called again for each step, and the completion callback
    // reads the rows it gathered.
    auto check = std::make_shared<Checking>();
    const Mode mode = bindList();
    steps_->start(
        [this, check, mode]() -> std::optional<shell::StepRun::Step> {
            // The first call returns the list read, and exchange marks it done. Each later call
            // checks one row.
            if (!std::exchange(check->listed, true))
                return readList(mode);
            // Skips rows without a log number. For an empty list, row 0's counter is empty, row
            // becomes 1, which is not below a row count of 1, and the run ends.
            while (check->row < ui->sgTerminate->rowCount() && cell(check->row, cCounter).isEmpty())
                ++check->row;
            if (check->row >= ui->sgTerminate->rowCount())
                return std::nullopt;
            // Post-increment, so the next call resumes at the following row.
            const int r = check->row++;
            return readSession(cell(r, cConn), cell(r, cLoginFrom), [check, r](bool alive) {
                if (!alive)
                    check->gone.push_back(r);
            });
        },
        [this, check](bool completed) {
            // Only a run that completed marks rows; a check stopped with Escape or by closing the
            // window marks nothing.
            if (completed)
                guarded([this, check] { markGone(check->gone); });
        });
}

void TfmShowLog::markGone(const std::vector<int>& gone)
{
    if (gone.empty())
        return;
    // The log rows' numbers, all of them before anything is marked.
    std::vector<qint64> counters;
    // Any counter that does not parse stops the whole mark before any logOut call runs.
    for (int r : gone) {
        bool ok = false;
        counters.push_back(cell(r, cCounter).trimmed().toLongLong(&ok));
        if (!ok) {
            platform::showMessage(QStringLiteral("'%1' is not a valid integer value").arg(cell(r, cCounter)));
            return;
        }
    }
    // The marks are one unit: committed together, or none stays.
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitQuestion))
        return;
    // If any logOut call fails, the rollback undoes the calls made before it, and the error
    // propagates.
    try {
        for (qint64 stevec : counters) {
            quLogOut->setVariable(QStringLiteral("stevec"), ora::Value::integer(stevec));
            quLogOut->setVariable(QStringLiteral("status"), QStringLiteral("K"));
            quLogOut->execute();
        }
        main.osOracle->commit();
    } catch (const ora::OracleError&) {
        main.osOracle->rollback();
        throw;
    }
    // The grid shows "K" only after the commit has succeeded.
    for (int r : gone)
        ui->sgTerminate->item(r, cStatus)->setText(QStringLiteral("K"));
}
