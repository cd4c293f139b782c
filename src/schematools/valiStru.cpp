/*
 * Runs Oracle structure validation, as "ANALYZE TABLE ... VALIDATE STRUCTURE", on an owner's
 * tables and shows what it finds. The window first empties INVALID_ROWS, or creates it when the
 * truncate fails. It then lists the owner's tables matching a name prefix through quTables and
 * analyses one table or all of them through quDyn. Finally it reads INVALID_ROWS through quNapake
 * into the same grid. All database work runs as steps on a single shell::StepRun, and setRunning
 * disables the action buttons until the run's end callback fires. In batch mode, batchCheckTables
 * opens the window with pAuto set, a timer waits for the preparation to finish, and autoRunEnded
 * reports the outcome.
 */
#include "schematools/valiStru.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_valiStru.h"

#include <QRegularExpression>
#include <QTimer>
#include <cstdio>


namespace {

// The automatic run starts this long after the window is first shown, and the same interval is
// used to wait again while the preparation is running.
constexpr int kStartDelayMs = 500;

// Used only when truncating INVALID_ROWS failed, which the preparation takes to mean the table is
// missing.
const QString createInvalidRows = QStringLiteral(
    " create table INVALID_ROWS (  owner_name         varchar2(30),  table_name         varchar2(30),  "
    "partition_name     varchar2(30),  subpartition_name  varchar2(30),  head_rowid         rowid,  "
    "analyze_timestamp  date )");

// quTables binds :upor to the owner field and :tabFilter to the prefix field plus "%". quDyn has
// no fixed text; each step sets its statement before running.
const shell::Statements statements = {
    {"quTables",
     {"select table_name from dba_tables", "where owner=:upor and table_name like :tabFilter"},
     {{"upor", VariableType::String}, {"tabFilter", VariableType::String}}},
    {"quNapake", {"select * from invalid_rows"}},
    {"quDyn"},
};

// Applied to the named widgets when the Slovenian language is active.
const shell::SlovenianText slovenianTexts[] = {
    {"laOwner", "Lastnik:"},
    {"laEnaTabela", "ANALIZIRANJE TABELE:"},
    {"cbCascade", "Kaskadno"},
    {"btAnal", "Analiza izbrane tabele"},
    {"btAnalAll", "Analiza vseh tabel"},
    {"btCancel", "Prekini"},
    {"btRepair", "&Popravi"},
    {"btExit", "&Izhod"},
};

// A step's outcome: the server's message is shown when it failed.
bool succeeded(const RunOutcome& outcome)
{
    // Only failures are reported to the user; success passes silently.
    if (!outcome.ok)
        platform::showMessage(outcome.errorMessage);
    return outcome.ok;
}

// Gives nizKonec its text in each language; it is shown when analysis finds no invalid rows.
const shell::MessageText<TfmValiStru> messageTexts[] = {
    {&TfmValiStru::nizKonec, "END OF ANALYZING TABLES", "KONEC ANALIZIRANJA TABEL"},
};

}  // namespace

namespace validation {

QString analyzeStatement(const QString& owner, const QString& table, bool cascade)
{
    // Owner "SCOTT", table "EMP" and cascade give "ANALYZE TABLE SCOTT.EMP VALIDATE STRUCTURE
    // CASCADE", with names as sqlName writes them. There are two spaces before CASCADE because of
    // the trailing space above.
    QString text = QStringLiteral("ANALYZE TABLE ") + shell::sqlName(owner) + u'.' + shell::sqlName(table) +
                   QStringLiteral(" VALIDATE STRUCTURE ");
    if (cascade)
        text += QStringLiteral(" CASCADE");
    return text;
}

QString failureText(const QString& table, const ora::OracleError& error)
{
    // Matches a leading code such as "ORA-01499:" on one message line. The digits are converted
    // with toInt, so leading zeros are lost.
    static const QRegularExpression code(QStringLiteral("^[A-Z]+-(\\d+):"));
    QString text = table + u'\n';
    for (const QString& line : error.message().split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = code.match(line);
        // Each line carries its own number when it has a code prefix; otherwise the error's own
        // code is used. The line "ORA-01499: text" becomes "1499 ORA-01499: text".
        const int number = m.hasMatch() ? m.captured(1).toInt() : error.code();
        text += QString::number(number) + u' ' + line.trimmed() + u'\n';
    }
    // A row of 50 dashes separates one table's failure from the next in the error memo.
    return text + QString(50, u'-');
}

bool isGiven(const QString& parameter)
{
    // A batch parameter counts as absent when it is empty or the word NULL in any case, and its
    // field then keeps its default.
    return !parameter.isEmpty() && parameter.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0;
}

}  // namespace validation

TfmValiStru::TfmValiStru(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmValiStru>())
{
    // The statements are created before the grid bindings because both bindings wrap quNapake and
    // quTables. Both bindings share dbgTables, and showInGrid switches between them.
    ui->setupUi(this);
    ActiveControl = ui->edUser;
    shell::typedInCapitals(ui->edUser);
    shell::typedInCapitals(ui->edTabFilter);

    makeStatements(statements, main.osOracle, {{&quTables, "quTables"}, {&quNapake, "quNapake"}, {&quDyn, "quDyn"}});
    steps_ = new shell::StepRun(this);
    invalidGrid_ = new shell::GridBinding(quNapake, ui->dbgTables, QStringLiteral("dsNapake"), this);
    tablesGrid_ = new shell::GridBinding(quTables, ui->dbgTables, QStringLiteral("dsTables"), this);

    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(kStartDelayMs);
    tiStart->setSingleShot(true);
    // A single-shot timer. tiStartTimer re-arms it while the preparation is still running.
    connect(tiStart, &QTimer::timeout, this, [this] { tiStartTimer(); });

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmValiStru::btRefreshClick}});
    // Pressing Enter in either field runs the same refresh as the button.
    for (QLineEdit* field : {ui->edUser, ui->edTabFilter})
        connect(field, &QLineEdit::returnPressed, ui->btRefresh, &QPushButton::click);
    shell::onClickGuarded(this, {{ui->btAnal, &TfmValiStru::btAnalClick},
                                 {ui->btAnalAll, &TfmValiStru::btAnalAllClick}});
    shell::onClick(this, {{ui->btCancel, &TfmValiStru::btCancelClick}, {ui->btRepair, &TfmValiStru::btRepairClick},
                          {ui->btExit, &QWidget::close}});

    ui->laAnalTable->clear();
    ui->edUser->setText(main.currOwner.toUpper());
    applyLanguage();
    // Called last, so the buttons are already wired when setRunning disables them for the
    // preparation.
    prepareInvalidRows();
}

TfmValiStru::~TfmValiStru() = default;

void TfmValiStru::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

// INVALID_ROWS of the connected user, emptied; created when it is not there. On the
// worker, the buttons off until it is done.
void TfmValiStru::prepareInvalidRows()
{
    // Shared with the step callbacks. Stage 0 truncates. On success the stage jumps to 2 and the
    // run ends; on failure it moves to 1 and creates the table.
    auto stage = std::make_shared<int>(0);
    setRunning(true);
    steps_->start(
        [this, stage]() -> std::optional<shell::StepRun::Step> {
            // quDyn is reused for every statement, so bindings left from an earlier statement are
            // removed first.
            quDyn->deleteVariables();
            switch ((*stage)++) {
            case 0:
                quDyn->setSql(QStringLiteral("truncate table invalid_rows"));
                return shell::StepRun::execute(quDyn, [stage](const RunOutcome& outcome) {
                    if (outcome.ok)
                        *stage = 2;
                    // Returning true regardless keeps the run going, so a failed truncate leads to
                    // the create step instead of an error message.
                    return true;
                });
            case 1:
                quDyn->setSql(createInvalidRows);
                // A failed create is shown to the user and ends the run.
                return shell::StepRun::execute(quDyn, [](const RunOutcome& outcome) { return succeeded(outcome); });
            default:
                return std::nullopt;
            }
        },
        runEnd({}));
}

void TfmValiStru::showInGrid(shell::GridBinding* binding)
{
    // When the grid already shows this model, nothing is rebound, which keeps the current
    // selection model.
    if (ui->dbgTables->model() == binding->model())
        return;
    ui->dbgTables->setModel(binding->model());
    binding->model()->bindSelectionModel(ui->dbgTables->selectionModel());
}

bool TfmValiStru::showsInvalidRows() const { return ui->dbgTables->model() == invalidGrid_->model(); }

void TfmValiStru::btRefreshClick() { listTables({}); }

// An empty owner returns false before any step starts, so `then` is never called; callers must
// treat false as the end themselves.
bool TfmValiStru::listTables(std::function<void(bool listed)> then)
{
    // Closing the invalid-rows query and switching back to the table list means showsInvalidRows
    // turns false once a new listing starts.
    quNapake->close();
    showInGrid(tablesGrid_);
    ui->paGumbi->show();
    ui->laAnalTable->clear();
    if (ui->edUser->text().isEmpty()) {
        platform::showMessage(QStringLiteral("Owner is empty!"));
        return false;
    }
    quTables->close();
    quTables->setVariable(QStringLiteral("upor"), ui->edUser->text());
    // The appended "%" makes the filter a name prefix; an empty filter lists every table of the
    // owner.
    quTables->setVariable(QStringLiteral("tabFilter"), ui->edTabFilter->text() + u'%');
    // The list is read on the worker, the buttons off meanwhile.
    setRunning(true);
    steps_->start(shell::StepRun::open(quTables,
                                       [this](const RunOutcome& outcome) {
                                           // The validation panel appears only after a successful
                                           // listing.
                                           if (succeeded(outcome))
                                               ui->paValid->show();
                                           return outcome.ok;
                                       }),
                  runEnd(std::move(then)));
    return true;
}

shell::StepRun::Finished TfmValiStru::runEnd(std::function<void(bool)> then)
{
    // Re-enables the buttons before handing on the outcome, so a continuation can start a new run.
    return [this, then = std::move(then)](bool completed) {
        setRunning(false);
        if (then)
            then(completed);
    };
}

void TfmValiStru::btAnalClick() { analyse(false, {}); }

void TfmValiStru::btAnalAllClick() { analyse(true, {}); }

bool TfmValiStru::isRunning() const { return steps_->isRunning(); }

// Cancel, Repair and Exit are not disabled, so a run can still be cancelled while it is under way.
void TfmValiStru::setRunning(bool running)
{
    for (QPushButton* b : {ui->btAnal, ui->btAnalAll, ui->btRefresh})
        b->setEnabled(!running);
}

bool TfmValiStru::analyse(bool all, std::function<void(bool)> ended)
{
    // Returns false without starting anything when no table list is open, when the grid shows
    // invalid rows, or when a single-table analysis finds an empty list. In those cases `ended` is
    // never called.
    if (!quTables->isActive() || showsInvalidRows() || (!all && quTables->isEmpty()))
        return false;
    ui->meNapake->clear();
    // The failure count and cancel flag are reset per run, and the end check in tiStartTimer reads
    // failed_.
    failed_ = 0;
    pKonec = false;
    // The tables as listed now: the run walks this list, whatever the grid does meanwhile.
    struct Walk {
        QStringList tables;
        qsizetype next = 0;
        bool rowsRead = false;
    };
    auto walk = std::make_shared<Walk>();
    if (all) {
        // Collecting every table moves the query's cursor to its end.
        for (quTables->first(); !quTables->eof(); quTables->next())
            walk->tables << quTables->field(0).asString();
    } else {
        // A single analysis takes the table at the query's current row.
        walk->tables << quTables->field(0).asString();
    }
    // Owner and cascade are captured at the start, so edits made during the run do not affect it.
    const QString owner = ui->edUser->text();
    const bool cascade = ui->cbCascade->isChecked();
    // One table a step on the worker; Cancel lets the table under way finish, then the
    // rows of INVALID_ROWS are read.
    setRunning(true);
    steps_->start(
        [this, walk, owner, cascade]() -> std::optional<shell::StepRun::Step> {
            // The cancel flag is checked only between tables, so the statement already running
            // always completes.
            if (walk->next < walk->tables.size() && !pKonec) {
                const QString table = walk->tables[walk->next++];
                ui->laAnalTable->setText(table);
                quDyn->deleteVariables();
                quDyn->setSql(validation::analyzeStatement(owner, table, cascade));
                return shell::StepRun::execute(quDyn, [this, table](const RunOutcome& outcome) {
                    ui->laAnalTable->clear();
                    if (!outcome.ok) {
                        ++failed_;
                        ui->meNapake->appendPlainText(
                            validation::failureText(table, ora::OracleError(outcome.errorCode, outcome.errorMessage)));
                    }
                    // Returning true after a failure lets the walk continue; the failure is
                    // counted and written to the error memo.
                    return true;
                });
            }
            // After the last table, exactly one extra step reads INVALID_ROWS, and the flag makes
            // the following call end the run.
            if (walk->rowsRead)
                return std::nullopt;
            walk->rowsRead = true;
            quNapake->close();
            return shell::StepRun::open(quNapake, [this](const RunOutcome& outcome) {
                if (succeeded(outcome))
                    showInvalidRows();
                return outcome.ok;
            });
        },
        runEnd(std::move(ended)));
    return true;
}

bool TfmValiStru::showInvalidRows()
{
    // An empty result closes the query, so showsInvalidRows stays false. The end message is shown
    // only to a person, not during an automatic run.
    if (quNapake->isEmpty()) {
        quNapake->close();
        if (!pAuto)
            platform::showMessage(nizKonec);
        return false;
    }
    showInGrid(invalidGrid_);
    // The side panel makes room for the rows, unless it holds failures to read.
    ui->paGumbi->setVisible(failed_ > 0);
    return true;
}

void TfmValiStru::btRepairClick() { main.showToolWindow(QStringLiteral("TfmRepairTable")); }

void TfmValiStru::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // The flag starts the automatic run only on the window's first show.
    if (pAuto && !autoStarted_) {
        autoStarted_ = true;
        tiStart->start();
    }
}

void TfmValiStru::tiStartTimer()
{
    // Re-arming retries every 500 ms until the preparation's run has ended.
    tiStart->stop();
    // The start waits for INVALID_ROWS to be prepared.
    if (isRunning()) {
        tiStart->start();
        return;
    }
    // Success means every table was analysed without failure and no invalid rows are shown.
    const auto end = [this](bool ok) {
        emit autoRunEnded(ok);
        // What it found stays open for a person; unattended nobody is there.
        if (ok || platform::unattended())
            close();
    };
    // The list, then every table of it.
    const bool listing = listTables([this, end](bool listed) {
        if (!listed ||
            !analyse(true, [this, end](bool completed) { end(completed && failed_ == 0 && !showsInvalidRows()); }))
            end(false);
    });
    if (!listing)
        end(false);
}

// An automatic window counts as busy until it has been closed.
bool TfmValiStru::busy() const { return pAuto && !windowClosed_; }

void TfmValiStru::FormClose()
{
    // Setting pKonec stops a running walk after its current table, and the closed flag ends busy.
    tiStart->stop();
    pKonec = true;
    windowClosed_ = true;
}

void TfmValiStru::batchCheckTables(shell::BatchCall& call)
{
    // A hosted call does nothing here.
    if (call.hosted)
        return;
    auto* w = call.create<TfmValiStru>(QStringLiteral("TfmValiStru"));
    if (!w)
        return;
    // Set before the window is shown, so showEvent can start the automatic run.
    w->pAuto = true;
    // Owner and prefix as the server reads typed names: in capitals unless quoted.
    if (validation::isGiven(call.line.p1))
        w->ui->edUser->setText(shell::typedName(call.line.p1));
    if (validation::isGiven(call.line.p2))
        w->ui->edTabFilter->setText(shell::typedName(call.line.p2));
    // Cascade is set only for the exact upper-case word CASCADE in the third parameter.
    w->ui->cbCascade->setChecked(call.line.p3 == QLatin1String("CASCADE"));
    // Used only in messages. Parameters "SCOTT", "" and "" give "CHECK_TABLES SCOTT"; trimming
    // removes spaces only at the ends.
    const QString command = QStringLiteral("CHECK_TABLES %1 %2 %3").arg(call.line.p1, call.line.p2, call.line.p3).trimmed();
    // Shared by both handlers, so a window that ends its run and then closes reports at most one
    // failure.
    auto ended = std::make_shared<bool>(false);
    QObject::connect(w, &TfmValiStru::autoRunEnded, w, [w, command, ended, host = &call.host](bool ok) {
        *ended = true;
        if (ok)
            return;
        // A successful run reports nothing; a failed one marks the batch command as failed and
        // writes the tables that failed, whether invalid rows were found, and the error memo.
        host->batchCommandFailed();
        // The window stays open with what it found; the output says so too.
        std::fprintf(stderr, "%s: %d table(s) failed, invalid rows %s\n%s\n", qPrintable(command), w->failedTables(),
                     w->showsInvalidRows() ? "found" : "not found", qPrintable(w->ui->meNapake->toPlainText()));
        std::fflush(stderr);
    });
    // A window closed before its run has ended did not do the command's work.
    QObject::connect(w, &shell::ToolWindow::closed, w, [command, ended, host = &call.host] {
        // Closing after the run has ended is normal. Closing before it counts as a failed,
        // unfinished command.
        if (*ended)
            return;
        *ended = true;
        host->batchCommandFailed();
        std::fprintf(stderr, "%s: not finished\n", qPrintable(command));
        std::fflush(stderr);
    });
    call.show(w, shell::Shown::Modeless);
}
