/*
 * Builds and runs a table-refresh PL/SQL block. The form's values are gathered into a
 * refresh::RefreshRequest, refresh::refreshBlock turns that into quDyn's text, and the block runs
 * on a second session (osOracleThread) through runner(). Meanwhile spReadPipe reads progress
 * messages from the REFRESH pipe on main.osOracle through pipeRunner_. A run purges the pipe, then
 * starts the block and the reading loop together. finishRun acts only once the block has returned
 * and the reading has ended, may then commit or roll back, and hands over to completeRun. RFS
 * parameter files, including one named on a batch line, feed the same path one section at a time.
 */
#include "schematools/refresh.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "oracle/common/errors.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "schematools/tabstrulogic.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_refresh.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTimer>

namespace {

// The window's datasets and statements. Users, tables and sequences are bound.
const shell::Statements statements = {
    {"quUser", {"select username from all_users", "order by userName"}},
    {"quTabele",
     {"select table_name from all_tables", " where owner=:upor", "order by table_name"},
     {{"upor", VariableType::String}}},
    {"quCol",
     {"select column_name,data_type from all_tab_columns", " where owner= :upor and table_name=:tabela",
      " order by column_id"},
     {{"upor", VariableType::String}, {"tabela", VariableType::String}}},
    {"quPKeyColumn",
     {"select column_name,data_type ", "   from all_tab_columns ", "  where owner=:upor and table_name=:tabela",
      "        and column_name in", "   (select iCol.column_name kolona ",
      "      from all_constraints pk,all_cons_columns iCol", "        where pk.owner=:upor and pk.table_name=:tabela",
      "              and pk.constraint_type='P'",
      "              and icol.owner=:upor and icol.constraint_name=pk.constraint_name)"},
     {{"upor", VariableType::String}, {"tabela", VariableType::String}}},
    {"quLinks", {"select db_link from user_db_links"}},
    {"quSequence",
     {"select sequence_name from all_sequences", "where sequence_owner=:upor and ",
      "           (:ime='ALL' or sequence_name like :ime)", "order by sequence_name"},
     {{"upor", VariableType::String}, {"ime", VariableType::String}}},
    {"spReadPipe", {"begin", "  readPipe('REFRESH',1,:outniz);", "end;"},
     {{"outniz", VariableType::String, nullptr, ora::BindDirection::Out}}},
    {"spPurgePipe", {"begin", "  dbms_pipe.purge('REFRESH');", "end;"}},
    {"quDyn"},
};

// These are the mark texts of sgSelCol's first column. request() compares with marked exactly, so
// any other text counts as unmarked.
const QString marked = QStringLiteral(" + ");
const QString unmarked = QStringLiteral(" ");
// The list's background whenever a drag leaves it or drops on it.
const QColor silver(0xC0, 0xC0, 0xC0);  // 12632256

// The first column of every row of an opened dataset, as text.
QStringList firstColumn(OracleDataSet* ds)
{
    // Reads from the current row to eof, then closes the dataset, so the caller must open it first
    // and gets each row only once.
    QStringList values;
    for (; !ds->eof(); ds->next())
        values << ds->field(0).asString();
    ds->close();
    return values;
}

// A dictionary query read over the link when one is given.
void setLinkForm(OracleDataSet* ds, const QStringList& design, const QString& link)
{
    // The text is rebuilt each time from the design lines, so the link of an earlier call never
    // stays in it; each line goes through tabstru::linkForm with the link in upper case.
    ds->close();
    QStringList lines;
    for (const QString& line : design)
        lines << tabstru::linkForm(line, link.toUpper());
    ds->setSqlLines(lines);
}

void setComboItems(QComboBox* box, const QStringList& items)
{
    // The typed text survives the refill. The blocker keeps clear, addItems and setCurrentText
    // from firing signals, such as cbTableSource's restart of tmColumns.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentText(text);
}

}  // namespace

TfmRefresh::TfmRefresh(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmRefresh>())
{
    ui->setupUi(this);
    ActiveControl = ui->cbUserSource;
    // A second session carries the block, so the main session stays free to read the pipe while
    // the block runs.
    osOracleThread = new OracleSession(this);
    osOracleThread->setObjectName(QStringLiteral("osOracleThread"));
    osOracleThread->setThreadSafe(true);
    makeStatements(statements, main.osOracle,
                   {{&quUser, "quUser"}, {&quTabele, "quTabele"}, {&quCol, "quCol"}, {&quPKeyColumn, "quPKeyColumn"},
                    {&quLinks, "quLinks"}, {&quSequence, "quSequence"}, {&spReadPipe, "spReadPipe"},
                    {&spPurgePipe, "spPurgePipe"}});
    // quDyn alone is made on the thread session; every other statement is on main.osOracle.
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", osOracleThread);
    // pipeRunner_ carries the purge and the pipe reads; runner() carries the block and its commit
    // or rollback.
    pipeRunner_ = new OracleRunner(this);
    tmColumns = new QTimer(this);
    tmColumns->setObjectName(QStringLiteral("tmColumns"));
    // Each text change of cbTableSource restarts this timer, so the columns are loaded once, a
    // second after typing pauses.
    tmColumns->setSingleShot(true);
    tmColumns->setInterval(1000);
    connect(tmColumns, &QTimer::timeout, this, [this] { guarded([this] { loadSourceColumns(); }); });

    // A hidden list of data types, one per sgSelCol row at the same index; the drop handler looks
    // up a column's type by row here.
    ui->lbDestColType->hide();
    ui->sgSelCol->hide();
    ui->sgSelCol->setColumnWidth(0, 20);
    ui->sgSelCol->setColumnWidth(1, 197);
    ui->sgSelCol->horizontalHeader()->setStretchLastSection(true);
    ui->sgSelCol->verticalHeader()->setDefaultSectionSize(ui->sgSelCol->fontMetrics().height() + 4);
    // The script-errors tab appears only when a file's run leaves messages there (end of
    // runNextSection).
    ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tsScriptErrors), false);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPlainTextEdit* memo : {ui->meBlock, ui->meErr, ui->meScriptErr})
        memo->setFont(fixed);
    ui->meHelp->setPlainText(refresh::rfsHelpLines().join(QLatin1Char('\n')));
    // The counters change with every progress message: at a size of their own, a new
    // number repaints only the number, not the whole page around it.
    for (QLabel* counter : {ui->laCounter, ui->laUpdated, ui->laInserted, ui->laDeleted})
        counter->setFixedSize(counter->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('9'))),
                              counter->sizeHint().height());
    // Names dragged from sgSelCol can be dropped on these; eventFilter handles their drag events.
    for (QWidget* target : {static_cast<QWidget*>(ui->lbUnique), static_cast<QWidget*>(ui->edSeqField)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    // A list widget receives drag events on its viewport, so the filter is installed there too.
    ui->lbUnique->viewport()->installEventFilter(this);
    ui->lbUnique->viewport()->setAcceptDrops(true);

    // Source tables are read over the chosen link, both when a user is picked and when one has
    // been typed.
    connect(ui->cbUserSource, &QComboBox::activated, this, [this] {
        guarded([this] { fillTables(ui->cbTableSource, ui->cbUserSource->currentText(), ui->cbDBLDest->currentText()); });
    });
    connect(ui->cbUserSource->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        guarded([this] { fillTables(ui->cbTableSource, ui->cbUserSource->currentText(), ui->cbDBLDest->currentText()); });
    });
    // Destination tables are always read locally (empty link).
    connect(ui->cbUserDest, &QComboBox::activated, this,
            [this] { guarded([this] { fillTables(ui->cbTableDest, ui->cbUserDest->currentText(), QString()); }); });
    connect(ui->cbUserDest->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { fillTables(ui->cbTableDest, ui->cbUserDest->currentText(), QString()); }); });
    // A new link clears the source user and reads the users over that link; the source tables
    // follow only once a user is chosen.
    connect(ui->cbDBLDest, &QComboBox::activated, this, [this] {
        guarded([this] {
            ui->cbUserSource->setCurrentText(QString());
            fillUsers(ui->cbUserSource, ui->cbDBLDest->currentText());
        });
    });
    connect(ui->cbTableSource, &QComboBox::currentTextChanged, this, [this] { tmColumns->start(); });
    connect(ui->cbTableDest->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { ui->cbTableSource->setCurrentText(ui->cbTableSource->currentText().toUpper()); });
    // Only clicks in the mark column toggle a row between marked and unmarked.
    connect(ui->sgSelCol, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 0)
            return;
        QTableWidgetItem* mark = ui->sgSelCol->item(row, 0);
        mark->setText(mark->text() == marked ? unmarked : marked);
    });
    // A double click removes a key column from the list.
    connect(ui->lbUnique, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { delete item; });
    connect(ui->cbSequence, &QCheckBox::toggled, this, [this] { guarded([this] { sequenceClick(); }); });
    connect(ui->cbProc, &QCheckBox::toggled, ui->edProcedure, &QWidget::setEnabled);
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmRefresh::btRefreshClick},
                                 {ui->btSkript, &TfmRefresh::btSkriptClick},
                                 {ui->btRunSkript, &TfmRefresh::btRunSkriptClick},
                                 {ui->btCommit, &TfmRefresh::btCommitClick},
                                 {ui->btRollback, &TfmRefresh::btRollbackClick}});
    shell::onClick(this, {{ui->btStop, &TfmRefresh::btStopClick}, {ui->Button1, &QWidget::close}});

    applyLanguage();
    clearCounters();
    ui->pcRefresh->setCurrentWidget(ui->tsRefresh);
    // The thread session is logged on first, with the main session's credentials. A link's name
    // keeps only its text before the first dot, so "LNK.DOMAIN" becomes "LNK".
    guarded([this] {
        logOnThreadSession();
        fillUsers(ui->cbUserSource, QString());
        fillUsers(ui->cbUserDest, QString());
        QStringList links;
        quLinks->open();
        for (const QString& link : firstColumn(quLinks))
            links << link.section(QLatin1Char('.'), 0, 0);
        ui->cbDBLDest->addItems(links);
        ui->cbDBLDest->setCurrentText(QString());
    });
}

TfmRefresh::~TfmRefresh()
{
    // Both runners are broken and waited for before the members go, so no callback runs into a
    // window that is being destroyed.
    pipeRunner_->breakAndWait();
    runner()->breakAndWait();
    // The fields lose the focus as they go: their handlers must not run any more.
    for (QWidget* child : findChildren<QWidget*>())
        child->blockSignals(true);
}

void TfmRefresh::applyLanguage()
{
    // The window's texts are English only (the .ui file) but for the shared captions.
    static const shell::SlovenianText slovenian[] = {
        {"btCommit", shell::shared::commit},
        {"btRollback", shell::shared::rollback},
        {"Button1", shell::shared::exit},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian);
}

void TfmRefresh::logOnThreadSession()
{
    if (!main.osOracle->isConnected())
        return;
    // Logging off first makes a repeated call connect again with the current credentials.
    osOracleThread->logOff();
    osOracleThread->setLogonDatabase(main.osOracle->logonDatabase());
    osOracleThread->setLogonPassword(main.osOracle->logonPassword());
    osOracleThread->setLogonUsername(main.osOracle->logonUsername());
    osOracleThread->logOn();
}

void TfmRefresh::fillUsers(QComboBox* box, const QString& link)
{
    // statements[0] is quUser's entry; the call depends on quUser staying first in the table.
    setLinkForm(quUser, statements[0].sql, link);
    quUser->open();
    QStringList users = firstColumn(quUser);
    users.removeDuplicates();
    setComboItems(box, users);
}

void TfmRefresh::fillTables(QComboBox* box, const QString& user, const QString& link)
{
    setLinkForm(quTabele, statementDef(statements, "quTabele").sql, link);
    // The user is matched in upper case.
    quTabele->setVariable(QStringLiteral("upor"), user.toUpper());
    quTabele->open();
    setComboItems(box, firstColumn(quTabele));
}

// The columns and the primary key of the table read; over the link, when one is given,
// since that is where the block reads it.
void TfmRefresh::loadSourceColumns()
{
    // The timer is stopped so that a direct call, as from an RFS section, is not followed by a
    // second load.
    tmColumns->stop();
    ui->lbDestColType->clear();
    ui->cbSeqName->clear();
    ui->sgSelCol->hide();
    ui->sgSelCol->setRowCount(0);
    const QString user = ui->cbUserSource->currentText().toUpper();
    const QString table = ui->cbTableSource->currentText().toUpper();
    const QString link = ui->cbDBLDest->currentText();
    // With no user or table, the grid stays hidden and empty, and lbUnique keeps its items.
    if (user.isEmpty() || table.isEmpty())
        return;
    setLinkForm(quCol, statementDef(statements, "quCol").sql, link);
    quCol->setVariable(QStringLiteral("upor"), user);
    quCol->setVariable(QStringLiteral("tabela"), table);
    quCol->open();
    int row = 0;
    // Each column adds its type to lbDestColType and a row to the grid at the same index, which
    // the drop handler relies on.
    for (; !quCol->eof(); quCol->next(), ++row) {
        ui->lbDestColType->addItem(quCol->field(1).asString());
        ui->sgSelCol->setRowCount(row + 1);
        ui->sgSelCol->setItem(row, 0, new QTableWidgetItem(unmarked));
        ui->sgSelCol->setItem(row, 1, new QTableWidgetItem(quCol->field(0).asString()));
    }
    quCol->close();
    // A table with no columns also leaves lbUnique as it was.
    if (row == 0)
        return;
    ui->sgSelCol->show();
    // The primary key's columns replace the key list, each item as "NAME TYPE".
    ui->lbUnique->clear();
    setLinkForm(quPKeyColumn, statementDef(statements, "quPKeyColumn").sql, link);
    quPKeyColumn->setVariable(QStringLiteral("upor"), user);
    quPKeyColumn->setVariable(QStringLiteral("tabela"), table);
    quPKeyColumn->open();
    for (; !quPKeyColumn->eof(); quPKeyColumn->next())
        ui->lbUnique->addItem(quPKeyColumn->field(0).asString() + QLatin1Char(' ') + quPKeyColumn->field(1).asString());
    quPKeyColumn->close();
}

void TfmRefresh::sequenceClick()
{
    ui->paSequence->setEnabled(ui->cbSequence->isChecked());
    if (!ui->cbSequence->isChecked())
        return;
    // The first search looks for sequences whose names contain the destination table; for table
    // ORDERS, :ime is '%ORDERS%'. The first match becomes the shown name.
    quSequence->close();
    quSequence->setVariable(QStringLiteral("upor"), ui->cbUserDest->currentText());
    quSequence->setVariable(QStringLiteral("ime"), QLatin1Char('%') + ui->cbTableDest->currentText() + QLatin1Char('%'));
    quSequence->open();
    const QStringList own = firstColumn(quSequence);
    if (!own.isEmpty())
        ui->cbSeqName->setCurrentText(own.first());
    // Only when the combo has no items (loadSourceColumns clears it) is the owner's full list
    // loaded. The query's :ime='ALL' test then lets every sequence through.
    if (ui->cbSeqName->count() == 0) {
        quSequence->setVariable(QStringLiteral("ime"), QStringLiteral("ALL"));
        quSequence->open();
        setComboItems(ui->cbSeqName, firstColumn(quSequence));
    }
}

bool TfmRefresh::eventFilter(QObject* watched, QEvent* event)
{
    // The list's own object or its viewport can report the drag, depending on where the pointer
    // is.
    const bool onKeys = watched == ui->lbUnique || watched == ui->lbUnique->viewport();
    const bool onField = watched == ui->edSeqField;
    if (onKeys || onField) {
        auto fromGrid = [this](QEvent* e) { return static_cast<QDropEvent*>(e)->source() == ui->sgSelCol; };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Only drags that come from sgSelCol are accepted; any other drag goes on to the base
            // filter.
            if (fromGrid(event)) {
                static_cast<QDropEvent*>(event)->acceptProposedAction();
                // The list turns white while a valid drag hovers over it, and silver again on
                // leaving or dropping.
                if (onKeys)
                    ui->lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
                return true;
            }
            break;
        case QEvent::DragLeave:
            ui->lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: %1; }").arg(silver.name()));
            break;
        case QEvent::Drop:
            if (fromGrid(event)) {
                // What is dropped is the grid's current row, not any data carried in the drag.
                const int row = ui->sgSelCol->currentRow();
                static_cast<QDropEvent*>(event)->acceptProposedAction();
                ui->lbUnique->setStyleSheet(QStringLiteral("QListWidget { background: %1; }").arg(silver.name()));
                if (row >= 0) {
                    const QString name = ui->sgSelCol->item(row, 1)->text();
                    if (onKeys)
                        ui->lbUnique->addItem(name + QLatin1Char(' ') + ui->lbDestColType->item(row)->text());
                    else
                        ui->edSeqField->setText(name);
                }
                return true;
            }
            break;
        default:
            break;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// --- The request ---------------------------------------------------------------------------

namespace {

// A name of a box: picked from its list, exactly; typed, as the server reads it.
QString boxName(const QComboBox* box)
{
    // An exact, case-sensitive match in the list is returned as it stands; any other text goes
    // through refresh::typedName.
    const QString text = box->currentText();
    return box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0 ? text : refresh::typedName(text);
}

QString typedDottedName(const QString& text)
{
    // Each dot-separated part goes through typedName on its own, so "owner.proc" becomes
    // typedName("owner") + "." + typedName("proc").
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString& part : parts)
        part = refresh::typedName(part);
    return parts.join(QLatin1Char('.'));
}

}  // namespace

refresh::RefreshRequest TfmRefresh::request() const
{
    refresh::RefreshRequest r;
    r.sourceUser = boxName(ui->cbUserSource);
    r.sourceTable = boxName(ui->cbTableSource);
    // The link is only upper-cased; it never goes through typedName.
    r.link = ui->cbDBLDest->currentText().toUpper();
    r.destUser = boxName(ui->cbUserDest);
    r.destTable = boxName(ui->cbTableDest);
    for (int i = 0; i < ui->lbUnique->count(); ++i)
        r.keys << ui->lbUnique->item(i)->text();
    // Every grid row goes into the request, together with its mark.
    for (int row = 0; row < ui->sgSelCol->rowCount(); ++row)
        r.columns << refresh::RefreshColumn{ui->sgSelCol->item(row, 1)->text(),
                                            ui->sgSelCol->item(row, 0)->text() == marked};
    r.update = ui->cbUpdate->isChecked();
    r.deleteRows = ui->cbDelete->isChecked();
    r.sequence = ui->cbSequence->isChecked();
    r.seqField = ui->edSeqField->text();
    // The same rule as boxName, applied to a dotted name.
    r.seqName = ui->cbSeqName->findText(ui->cbSeqName->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0
                    ? ui->cbSeqName->currentText()
                    : typedDottedName(ui->cbSeqName->currentText());
    r.procedure = ui->cbProc->isChecked();
    r.procName = typedDottedName(ui->edProcedure->text());
    r.saveErrors = ui->cbErrorON->isChecked();
    return r;
}

void TfmRefresh::setRequest(const refresh::RefreshRequest& r)
{
    // Blocked so that setting the table does not start tmColumns and setting the sequence box does
    // not run sequenceClick's queries. paSequence is therefore enabled by hand below.
    const QSignalBlocker b1(ui->cbTableSource), b2(ui->cbSequence);
    ui->cbUserSource->setCurrentText(r.sourceUser);
    ui->cbTableSource->setCurrentText(r.sourceTable);
    ui->cbDBLDest->setCurrentText(r.link);
    ui->cbUserDest->setCurrentText(r.destUser);
    ui->cbTableDest->setCurrentText(r.destTable);
    ui->lbUnique->clear();
    ui->lbUnique->addItems(r.keys);
    // Marks are applied by position, up to the shorter of the grid and the request's list.
    for (int row = 0; row < ui->sgSelCol->rowCount() && row < r.columns.size(); ++row)
        ui->sgSelCol->item(row, 0)->setText(r.columns[row].marked ? marked : unmarked);
    ui->cbUpdate->setChecked(r.update);
    ui->cbDelete->setChecked(r.deleteRows);
    ui->cbSequence->setChecked(r.sequence);
    ui->paSequence->setEnabled(r.sequence);
    ui->edSeqField->setText(r.seqField);
    ui->cbSeqName->setCurrentText(r.seqName);
    ui->cbProc->setChecked(r.procedure);
    ui->edProcedure->setText(r.procName);
    ui->cbErrorON->setChecked(r.saveErrors);
}

// generateOnly builds the text without running it; pipeOn chooses whether the block sends pipe
// messages. A refused request shows each message and leaves quDyn's text as it was.
bool TfmRefresh::buildRefreshPieces(bool generateOnly, bool pipeOn)
{
    // Clears the counters when no transaction is open on the thread session.
    setTransactionButtons();
    const refresh::RefreshRequest r = request();
    const QStringList refused = refresh::refusals(r);
    if (!refused.isEmpty()) {
        for (const QString& message : refused)
            platform::showMessage(message);
        return false;
    }
    // The check against other windows applies only to real runs, not to generating the text.
    if (!generateOnly && anotherRunGoesOn()) {
        platform::showMessage(QStringLiteral("Another table refresh is running: start this one when it has ended."));
        return false;
    }
    quDyn->setSql(refresh::blockText(refresh::refreshBlock(r, pipeOn)));
    if (!generateOnly)
        startRun();
    return true;
}

// --- The run ---------------------------------------------------------------------------------

// Another refresh window of the program is running: the pipe REFRESH is one, so two runs
// would read each other's messages.
bool TfmRefresh::anotherRunGoesOn() const
{
    for (shell::ToolWindow* w : main.toolWindows())
        if (auto* other = qobject_cast<TfmRefresh*>(w); other && other != this && other->running())
            return true;
    return false;
}

void TfmRefresh::startRun()
{
    ui->meBlock->setPlainText(quDyn->sqlLines().join(QLatin1Char('\n')));
    ui->laStatus->setText(QStringLiteral("RUNNING"));
    // The error state is reset for this run. meErr is kept during a script, so the messages of all
    // its sections add up.
    SQLNapaka = false;
    SQLErr.clear();
    if (!runScript)
        ui->meErr->clear();
    running_ = true;
    stopRequested_ = false;
    workerDone_ = false;
    // Remembered for finishRun, which rolls back a failed run only when nothing was pending before
    // it.
    hadTransaction_ = osOracleThread->inTransaction();
    // A block that creates a procedure only stores it: it sends nothing.
    reading_ = refresh::PipeReading(!request().createsProcedure());
    updateButtons();
    // The pipe belongs to this run: what an earlier one left in it goes before the
    // reading starts.
    auto started = [this](const RunOutcome& outcome) {
        // A failed purge, or a Stop that came before the purge returned, ends the run without
        // running the block. A Stop after a successful purge is reported with ora::errorMessage's
        // text.
        if (!outcome.ok || stopRequested_) {
            workerDone_ = true;
            SQLNapaka = true;
            SQLErr = outcome.ok ? ora::errorMessage(1013) : outcome.errorMessage;
            finishRun();
            return;
        }
        // The block and the first pipe read are then pending at the same time, each on its own
        // runner.
        startRefreshThread();
        pollRefreshPipe();
    };
    // execute can throw before anything is queued; the catch sends that failure down the same
    // path.
    try {
        pipeRunner_->execute(spPurgePipe, started);
    } catch (const ora::OracleError& e) {
        RunOutcome failed;
        failed.errorMessage = e.message();
        started(failed);
    }
}

void TfmRefresh::startRefreshThread()
{
    try {
        // Whichever ends last, the block or the reading, calls finishRun: here only if polling_ is
        // already false, otherwise readingEnded does it.
        runner()->execute(quDyn, [this](const RunOutcome& outcome) {
            workerDone_ = true;
            SQLNapaka = !outcome.ok;
            SQLErr = outcome.ok ? QString() : outcome.errorMessage;
            reading_.blockReturned(!outcome.ok);
            if (!polling_)
                finishRun();
        });
    } catch (const ora::OracleError& e) {
        // No finishRun here: the reading loop that starts next ends through readingEnded, which
        // sees workerDone_ set.
        workerDone_ = true;
        SQLNapaka = true;
        SQLErr = e.message();
        reading_.blockReturned(true);
    }
}

// One read of the pipe on the main session (it waits up to a second on the server), on a
// worker of its own so that the window goes on painting and answering, until the reading
// has ended (refresh::PipeReading). A Stop is repeated before each read until the call
// has returned, so that one that came before the call had begun is not lost.
void TfmRefresh::pollRefreshPipe()
{
    if (reading_.finished()) {
        readingEnded();
        return;
    }
    // polling_ stays true from the first read until readingEnded.
    polling_ = true;
    if (stopRequested_ && !workerDone_)
        osOracleThread->breakExecution();
    reading_.readStarting();
    try {
        pipeRunner_->execute(spReadPipe, [this](const RunOutcome& outcome) {
            const platform::MessageSource source(batchLine_);
            // A failed read ends the reading only; the block may still run, and finishRun waits
            // for it.
            if (!outcome.ok) {
                platform::showMessage(outcome.errorMessage);
                readingEnded();
                return;
            }
            const QString text = spReadPipe->variableText(QStringLiteral("outniz"));
            // Empty text means no message came within the wait; reading_ is told about the read
            // all the same.
            if (!text.isEmpty())
                parsePipeMessage(text);
            reading_.readReturned(text);
            // The next read starts from this callback, so only one read is ever pending.
            pollRefreshPipe();
        });
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        readingEnded();
    }
}

void TfmRefresh::readingEnded()
{
    polling_ = false;
    if (workerDone_)
        finishRun();
}

void TfmRefresh::parsePipeMessage(const QString& message)
{
    const refresh::PipeItems items = refresh::parsePipeMessage(message);
    // Only the items present in the message overwrite their counters; the others keep their last
    // value.
    if (items.hasCounter)
        ui->laCounter->setText(items.counter);
    if (items.hasUpdated)
        ui->laUpdated->setText(items.updated);
    if (items.hasInserted)
        ui->laInserted->setText(items.inserted);
    if (items.hasDeleted)
        ui->laDeleted->setText(items.deleted);
    for (const QString& error : items.errors)
        ui->meErr->appendPlainText(QString(error).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    emit pipeMessageRead(message);
}

void TfmRefresh::finishRun()
{
    // A call after the run has ended does nothing.
    if (!running_)
        return;
    const platform::MessageSource source(batchLine_);
    if (SQLNapaka) {
        ui->laStatus->setText(QStringLiteral("ERROR"));
        showRefreshError();
        // Only during a parameter file is the failure also reported to the batch host
        // (sectionFailed).
        if (readingFile_)
            sectionFailed(QStringLiteral("ERROR ON REFRESHING TABLE ") + ui->cbTableDest->currentText() +
                          QStringLiteral(": ") + SQLErr);
        if (runScript) {
            ui->meScriptErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE : ") +
                                             ui->cbTableDest->currentText());
        }
    } else {
        ui->laStatus->setText(QStringLiteral("ENDED"));
        if (reading_.endMissing())
            ui->meErr->appendPlainText(
                QStringLiteral("The end message of the refresh did not come: the counters may be incomplete."));
    }
    // A failed block's call leaves nothing of its work; when nothing was pending before
    // it either, the rollback only ends what the server may still keep (its locks).
    if (commitStat || (SQLNapaka && !hadTransaction_)) {
        endTransactionThen(!SQLNapaka, [this] { completeRun(); });
        return;
    }
    completeRun();
}

void TfmRefresh::completeRun()
{
    // false keeps the counters of the run even when no transaction is left open.
    setTransactionButtons(false);
    ui->pcRefresh->setCurrentWidget(ui->meErr->toPlainText().isEmpty() ? ui->tsRefresh : ui->tsErrors);
    running_ = false;
    updateButtons();
    // The next section starts on a later turn of the event loop, after this callback chain has
    // returned.
    if (readingFile_)
        QTimer::singleShot(0, this, [this] { runNextSection(); });
}

void TfmRefresh::showRefreshError()
{
    ui->meErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE ") + ui->cbTableDest->currentText());
    ui->meErr->appendPlainText(QString(37, QLatin1Char('-')));
    QString rest = SQLErr;
    rest.remove(QLatin1Char('\r'));
    for (const QString& line : rest.split(QLatin1Char('\n')))
        ui->meErr->appendPlainText(line.left(10000));
    ui->pcRefresh->setCurrentWidget(ui->tsErrors);
}

void TfmRefresh::endTransactionThen(bool commit, std::function<void()> then)
{
    // ending_ keeps busy() true while the commit or rollback is pending.
    ending_ = true;
    updateButtons();
    auto done = [this, then = std::move(then)](const RunOutcome& outcome) {
        const platform::MessageSource source(batchLine_);
        ending_ = false;
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        then();
    };
    try {
        OracleSession* session = osOracleThread;
        // Runs on runner(), the same runner as the block, against the thread session.
        runner()->run(session, [session, commit] { commit ? session->commit() : session->rollback(); }, done);
    } catch (const ora::OracleError& e) {
        RunOutcome failed;
        failed.errorMessage = e.message();
        done(failed);
    }
}

// While a run lasts only the pipe's readings change the window; Exit stays, and asks.
void TfmRefresh::updateButtons()
{
    for (QWidget* b : {static_cast<QWidget*>(ui->btRefresh), static_cast<QWidget*>(ui->btSkript),
                       static_cast<QWidget*>(ui->btRunSkript)})
        b->setEnabled(!busy());
    // Stop can be pressed once per run; a second press would change nothing.
    ui->btStop->setEnabled(running_ && !stopRequested_);
    // Commit and Rollback are enabled only when idle with a transaction open on the thread
    // session.
    const bool open = !busy() && osOracleThread->isConnected() && osOracleThread->inTransaction();
    ui->btCommit->setEnabled(open);
    ui->btRollback->setEnabled(open);
}

void TfmRefresh::setTransactionButtons() { setTransactionButtons(true); }

void TfmRefresh::setTransactionButtons(bool clearWhenNone)
{
    updateButtons();
    const bool open = osOracleThread->isConnected() && osOracleThread->inTransaction();
    if (!open && clearWhenNone)
        clearCounters();
}

void TfmRefresh::clearCounters()
{
    for (QLabel* label : {ui->laStatus, ui->laCounter, ui->laUpdated, ui->laInserted, ui->laDeleted})
        label->clear();
}

// A batch file not yet read (runSkripta) already counts as busy.
bool TfmRefresh::busy() const { return running_ || ending_ || readingFile_ || !runSkripta.isEmpty(); }

// --- Buttons -----------------------------------------------------------------------------------

// Start refreshing and Create PL/SQL leave a parameter file's state behind.
void TfmRefresh::startOwnRequest()
{
    // Runs started from the buttons never commit by themselves; only a file's sections set
    // commitStat.
    commitStat = false;
    runScript = false;
    ui->meScriptErr->clear();
    ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tsScriptErrors), false);
}

void TfmRefresh::btRefreshClick()
{
    if (busy())
        return;
    startOwnRequest();
    // Start always builds with the pipe on; Create PL/SQL follows cbPipe.
    buildRefreshPieces(false, true);
}

void TfmRefresh::btSkriptClick()
{
    if (busy())
        return;
    startOwnRequest();
    if (buildRefreshPieces(true, ui->cbPipe->isChecked())) {
        // Only shown on the SQL block tab; nothing is run.
        ui->meBlock->setPlainText(quDyn->sqlLines().join(QLatin1Char('\n')));
        ui->pcRefresh->setCurrentWidget(ui->tsSQLBlock);
    }
}

void TfmRefresh::btRunSkriptClick()
{
    if (busy())
        return;
    ui->meErr->clear();
    ui->meScriptErr->clear();
    // Marks the messages of the coming file's sections for the script-errors memo.
    runScript = true;
    platform::FileDialog dialog;
    dialog.filter = QStringLiteral("REFRESH SCRIPTS |*.RFS;*.rfs");
    dialog.defaultExt = QStringLiteral("RFS");
    dialog.initialDir = main.currentRefreshDir;
    const QString file = platform::openFileName(dialog);
    if (file.isEmpty())
        return;
    QString name, folder;
    main.FileDirName(file, name, folder);
    main.currentRefreshDir = folder;
    readRfsFile(file);
}

void TfmRefresh::btCommitClick()
{
    if (busy())
        return;
    endTransactionThen(true, [this] { setTransactionButtons(); });
}

void TfmRefresh::btRollbackClick()
{
    if (busy())
        return;
    endTransactionThen(false, [this] { setTransactionButtons(); });
}

// Breaks the block's call; the sections of a file still to run do not run.
void TfmRefresh::btStopClick()
{
    if (!running_)
        return;
    // stopRequested_ is read by the purge callback and before each pipe read. Clearing sections_
    // makes runNextSection stop once this run ends.
    stopRequested_ = true;
    sections_.clear();
    // The break is sent only while the block's call is still under way.
    if (!workerDone_)
        osOracleThread->breakExecution();
    updateButtons();
}

// --- Parameter files ---------------------------------------------------------------------------

void TfmRefresh::readRfsFile(const QString& fileName)
{
    const platform::MessageSource source(batchLine_);
    const std::optional<QStringList> lines = platform::readTextLines(platform::localPath(fileName));
    if (!lines) {
        platform::showMessage(QStringLiteral("Cannot open file %1").arg(fileName));
        // A file that cannot be read counts as a failure for the batch host.
        sectionFailed();
        return;
    }
    Skripte = *lines;
    sections_.clear();
    // Only closed sections are kept to run.
    for (const refresh::RfsSection& s : refresh::parseRfs(Skripte))
        if (s.closed)
            sections_ << s;
    readingFile_ = true;
    updateButtons();
    runNextSection();
}

void TfmRefresh::runNextSection()
{
    const platform::MessageSource source(batchLine_);
    // The loop goes past sections that are refused or fail without a run, and returns as soon as
    // one run has started.
    while (!sections_.isEmpty()) {
        const refresh::RfsSection section = sections_.takeFirst();
        // A value that is not of its form never reaches the block.
        const QStringList problems = refresh::rfsProblems(section);
        if (!problems.isEmpty()) {
            for (const QString& problem : problems) {
                platform::showMessage(problem);
                if (runScript)
                    ui->meScriptErr->appendPlainText(problem);
            }
            sectionFailed();
            continue;
        }
        // Each section is applied on top of the form's current values. The callback lets
        // applyRfsSection load the table's columns partway through, so the column marks refer to
        // the grid just loaded.
        refresh::RefreshRequest r = request();
        bool built = false;
        guarded([&] {
            refresh::applyRfsSection(section, r, commitStat, [this](refresh::RefreshRequest& q) {
                setRequest(q);
                loadSourceColumns();
                q = request();
            });
            setRequest(r);
            built = buildRefreshPieces(false, true);
        });
        if (built && running_)
            return;  // finishRun() goes on with the next section
        if (!built)
            sectionFailed();  // refused (its messages were shown) or failed
    }
    // No section is left to run, so the file's reading ends here.
    readingFile_ = false;
    updateButtons();
    if (!ui->meScriptErr->toPlainText().isEmpty()) {
        ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tsScriptErrors), true);
        ui->pcRefresh->setCurrentWidget(ui->tsScriptErrors);
    }
}

// --- Closing and the batch command -------------------------------------------------------------

bool TfmRefresh::stopAndWait()
{
    btStopClick();
    readingFile_ = false;
    runSkripta.clear();
    shell::BusyCursor cursor;
    QElapsedTimer waited;
    waited.start();
    // Breaks and waits up to 20 ms on each runner per pass, so their callbacks can clear running_
    // and ending_. It gives up after 30 seconds and the window stays open.
    while (running_ || ending_) {
        if (waited.elapsed() > 30000) {
            platform::showMessage(QStringLiteral("The refresh does not stop: the window stays open."));
            return false;
        }
        if (!workerDone_)
            osOracleThread->breakExecution();
        runner()->waitFor(20);
        pipeRunner_->waitFor(20);
    }
    updateButtons();
    return true;
}

bool TfmRefresh::askToClose()
{
    if (busy()) {
        if (!messageDialogYes(QStringLiteral("The refresh is running. Stop it?"), platform::DialogType::Confirmation))
            return false;
        if (!stopAndWait())
            return false;
    }
    if (!osOracleThread->isConnected() || !osOracleThread->inTransaction())
        return true;
    // Nobody there to decide: nothing is committed without a person.
    const platform::SafeAnswer safe(platform::mr::No, QStringLiteral("rolled back"));
    const int answer = messageDialog(QStringLiteral("Commit current transaction?"), platform::DialogType::Notice,
                                     platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel, 0);
    // Cancel, or any other answer, keeps the window open.
    if (answer != platform::mr::Yes && answer != platform::mr::No)
        return false;
    // Closing goes on only if the commit or rollback went through guarded.
    return guarded([&] { endTransaction(answer == platform::mr::Yes); });
}

bool TfmRefresh::FormCloseQuery() { return askToClose(); }

bool TfmRefresh::queryProgramClose() { return askToClose(); }

bool TfmRefresh::jeVTransakciji(const QString& ime)
{
    // True when the thread session is connected to the named database (compared without case) and
    // either a run goes on or a transaction is open.
    return osOracleThread->isConnected() &&
           osOracleThread->logonDatabase().compare(ime, Qt::CaseInsensitive) == 0 &&
           (running_ || osOracleThread->inTransaction());
}

void TfmRefresh::endTransaction(bool commit)
{
    // A run under way is stopped first; if it will not stop, nothing is ended.
    if (busy() && !stopAndWait())
        return;
    if (commit)
        osOracleThread->commit();
    else
        osOracleThread->rollback();
    setTransactionButtons();
}

void TfmRefresh::FormClose()
{
    pipeRunner_->breakAndWait();
    runner()->breakAndWait();
}

void TfmRefresh::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // The batch file is read only on the first show.
    if (started_)
        return;
    started_ = true;
    if (!runSkripta.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QString file = runSkripta;
            // readingFile_ is set before runSkripta is cleared, so busy() stays true in between.
            readingFile_ = true;  // busy from now until its sections have run
            runSkripta.clear();
            readRfsFile(file);
            // A file that gave nothing to run and started no run clears the flags here.
            if (sections_.isEmpty() && !running_) {
                readingFile_ = false;
                updateButtons();
            }
        });
    }
}

void TfmRefresh::batchRefresh(shell::BatchCall& call)
{
    auto* w = call.create<TfmRefresh>(QStringLiteral("TfmRefresh"));
    // No window was made, so there is nothing to run.
    if (!w)
        return;
    w->runSkripta = call.line.p1;
    w->batchLine_ = platform::messageSource();
    // Only batch windows get this callback; for the others, sectionFailed does nothing.
    w->batchFailed_ = [host = &call.host] { host->batchCommandFailed(); };
    call.show(w, shell::Shown::Modeless);
}

void TfmRefresh::sectionFailed(const QString& why)
{
    if (!batchFailed_)
        return;
    // The reason, when given, goes to standard error before the host is told.
    if (!why.isEmpty())
        platform::writeStandardError(why);
    batchFailed_();
}
