#include "schematools/refresh.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "schematools/tabstrulogic.h"
#include "shell/maincontext.h"
#include "ui_refresh.h"

#include <QDragEnterEvent>
#include <QDropEvent>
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
    {"quDyn"},
};

const QString marked = QStringLiteral(" + ");
const QString unmarked = QStringLiteral(" ");
const QColor silver(0xC0, 0xC0, 0xC0);  // 12632256

// The first column of every row of an opened dataset, as text.
QStringList firstColumn(OracleDataSet* ds)
{
    QStringList values;
    for (; !ds->eof(); ds->next())
        values << ds->field(0).asString();
    ds->close();
    return values;
}

// A dictionary query read over the link when one is given.
void setLinkForm(OracleDataSet* ds, const QStringList& design, const QString& link)
{
    ds->close();
    QStringList lines;
    for (const QString& line : design)
        lines << tabstru::linkForm(line, link.toUpper());
    ds->setSqlLines(lines);
}

void setComboItems(QComboBox* box, const QStringList& items)
{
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
    osOracleThread = new OracleSession(this);
    osOracleThread->setObjectName(QStringLiteral("osOracleThread"));
    osOracleThread->setThreadSafe(true);
    quUser = makeStatement<OracleDataSet>(statements, "quUser", main.osOracle);
    quTabele = makeStatement<OracleDataSet>(statements, "quTabele", main.osOracle);
    quCol = makeStatement<OracleDataSet>(statements, "quCol", main.osOracle);
    quPKeyColumn = makeStatement<OracleDataSet>(statements, "quPKeyColumn", main.osOracle);
    quLinks = makeStatement<OracleDataSet>(statements, "quLinks", main.osOracle);
    quSequence = makeStatement<OracleDataSet>(statements, "quSequence", main.osOracle);
    spReadPipe = makeStatement<OracleQuery>(statements, "spReadPipe", main.osOracle);
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", osOracleThread);
    pipeRunner_ = new OracleRunner(this);
    tmColumns = new QTimer(this);
    tmColumns->setObjectName(QStringLiteral("tmColumns"));
    tmColumns->setSingleShot(true);
    tmColumns->setInterval(1000);
    connect(tmColumns, &QTimer::timeout, this, [this] { guarded([this] { loadSourceColumns(); }); });

    ui->lbDestColType->hide();
    ui->sgSelCol->hide();
    ui->sgSelCol->setColumnWidth(0, 20);
    ui->sgSelCol->setColumnWidth(1, 197);
    ui->sgSelCol->horizontalHeader()->setStretchLastSection(true);
    ui->sgSelCol->verticalHeader()->setDefaultSectionSize(ui->sgSelCol->fontMetrics().height() + 4);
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
    for (QWidget* target : {static_cast<QWidget*>(ui->lbUnique), static_cast<QWidget*>(ui->edSeqField)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    ui->lbUnique->viewport()->installEventFilter(this);
    ui->lbUnique->viewport()->setAcceptDrops(true);

    connect(ui->cbUserSource, &QComboBox::activated, this, [this] {
        guarded([this] { fillTables(ui->cbTableSource, ui->cbUserSource->currentText(), ui->cbDBLDest->currentText()); });
    });
    connect(ui->cbUserSource->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        guarded([this] { fillTables(ui->cbTableSource, ui->cbUserSource->currentText(), ui->cbDBLDest->currentText()); });
    });
    connect(ui->cbUserDest, &QComboBox::activated, this,
            [this] { guarded([this] { fillTables(ui->cbTableDest, ui->cbUserDest->currentText(), QString()); }); });
    connect(ui->cbUserDest->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { fillTables(ui->cbTableDest, ui->cbUserDest->currentText(), QString()); }); });
    connect(ui->cbDBLDest, &QComboBox::activated, this, [this] {
        guarded([this] {
            ui->cbUserSource->setCurrentText(QString());
            fillUsers(ui->cbUserSource, ui->cbDBLDest->currentText());
        });
    });
    connect(ui->cbTableSource, &QComboBox::currentTextChanged, this, [this] { tmColumns->start(); });
    connect(ui->cbTableDest->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { ui->cbTableSource->setCurrentText(ui->cbTableSource->currentText().toUpper()); });
    connect(ui->sgSelCol, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 0)
            return;
        QTableWidgetItem* mark = ui->sgSelCol->item(row, 0);
        mark->setText(mark->text() == marked ? unmarked : marked);
    });
    connect(ui->lbUnique, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { delete item; });
    connect(ui->cbSequence, &QCheckBox::toggled, this, [this] { guarded([this] { sequenceClick(); }); });
    connect(ui->cbProc, &QCheckBox::toggled, ui->edProcedure, &QWidget::setEnabled);
    connect(ui->btRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(ui->btSkript, &QPushButton::clicked, this, [this] { guarded([this] { btSkriptClick(); }); });
    connect(ui->btRunSkript, &QPushButton::clicked, this, [this] { guarded([this] { btRunSkriptClick(); }); });
    connect(ui->btCommit, &QPushButton::clicked, this, [this] { guarded([this] { btCommitClick(); }); });
    connect(ui->btRollback, &QPushButton::clicked, this, [this] { guarded([this] { btRollbackClick(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QWidget::close);

    applyLanguage();
    clearCounters();
    ui->pcRefresh->setCurrentWidget(ui->tsRefresh);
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
    pipeRunner_->breakAndWait();
    runner()->breakAndWait();
    // The fields lose the focus as they go: their handlers must not run any more.
    for (QWidget* child : findChildren<QWidget*>())
        child->blockSignals(true);
}

void TfmRefresh::applyLanguage()
{
    // The window's texts are English only (the .ui file); the shared captions follow the
    // program's language.
    ui->btCommit->setText(main.nizCommit);
    ui->btRollback->setText(main.nizRollback);
    ui->Button1->setText(main.nizExit);
}

void TfmRefresh::logOnThreadSession()
{
    if (!main.osOracle->isConnected())
        return;
    osOracleThread->logOff();
    osOracleThread->setLogonDatabase(main.osOracle->logonDatabase());
    osOracleThread->setLogonPassword(main.osOracle->logonPassword());
    osOracleThread->setLogonUsername(main.osOracle->logonUsername());
    osOracleThread->logOn();
}

void TfmRefresh::fillUsers(QComboBox* box, const QString& link)
{
    setLinkForm(quUser, statements[0].sql, link);
    quUser->open();
    QStringList users = firstColumn(quUser);
    users.removeDuplicates();
    setComboItems(box, users);
}

void TfmRefresh::fillTables(QComboBox* box, const QString& user, const QString& link)
{
    setLinkForm(quTabele, statementDef(statements, "quTabele").sql, link);
    quTabele->setVariable(QStringLiteral("upor"), user.toUpper());
    quTabele->open();
    setComboItems(box, firstColumn(quTabele));
}

// The columns and the primary key of the table read; over the link, when one is given,
// since that is where the block reads it.
void TfmRefresh::loadSourceColumns()
{
    tmColumns->stop();
    ui->lbDestColType->clear();
    ui->cbSeqName->clear();
    ui->sgSelCol->hide();
    ui->sgSelCol->setRowCount(0);
    const QString user = ui->cbUserSource->currentText().toUpper();
    const QString table = ui->cbTableSource->currentText().toUpper();
    const QString link = ui->cbDBLDest->currentText();
    if (user.isEmpty() || table.isEmpty())
        return;
    setLinkForm(quCol, statementDef(statements, "quCol").sql, link);
    quCol->setVariable(QStringLiteral("upor"), user);
    quCol->setVariable(QStringLiteral("tabela"), table);
    quCol->open();
    int row = 0;
    for (; !quCol->eof(); quCol->next(), ++row) {
        ui->lbDestColType->addItem(quCol->field(1).asString());
        ui->sgSelCol->setRowCount(row + 1);
        ui->sgSelCol->setItem(row, 0, new QTableWidgetItem(unmarked));
        ui->sgSelCol->setItem(row, 1, new QTableWidgetItem(quCol->field(0).asString()));
    }
    quCol->close();
    if (row == 0)
        return;
    ui->sgSelCol->show();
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
    quSequence->close();
    quSequence->setVariable(QStringLiteral("upor"), ui->cbUserDest->currentText());
    quSequence->setVariable(QStringLiteral("ime"), QLatin1Char('%') + ui->cbTableDest->currentText() + QLatin1Char('%'));
    quSequence->open();
    const QStringList own = firstColumn(quSequence);
    if (!own.isEmpty())
        ui->cbSeqName->setCurrentText(own.first());
    if (ui->cbSeqName->count() == 0) {
        quSequence->setVariable(QStringLiteral("ime"), QStringLiteral("ALL"));
        quSequence->open();
        setComboItems(ui->cbSeqName, firstColumn(quSequence));
    }
}

bool TfmRefresh::eventFilter(QObject* watched, QEvent* event)
{
    const bool onKeys = watched == ui->lbUnique || watched == ui->lbUnique->viewport();
    const bool onField = watched == ui->edSeqField;
    if (onKeys || onField) {
        auto fromGrid = [this](QEvent* e) { return static_cast<QDropEvent*>(e)->source() == ui->sgSelCol; };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (fromGrid(event)) {
                static_cast<QDropEvent*>(event)->acceptProposedAction();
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

refresh::RefreshRequest TfmRefresh::request() const
{
    refresh::RefreshRequest r;
    r.sourceUser = ui->cbUserSource->currentText();
    r.sourceTable = ui->cbTableSource->currentText();
    r.link = ui->cbDBLDest->currentText();
    r.destUser = ui->cbUserDest->currentText();
    r.destTable = ui->cbTableDest->currentText();
    for (int i = 0; i < ui->lbUnique->count(); ++i)
        r.keys << ui->lbUnique->item(i)->text();
    for (int row = 0; row < ui->sgSelCol->rowCount(); ++row)
        r.columns << refresh::RefreshColumn{ui->sgSelCol->item(row, 1)->text(),
                                            ui->sgSelCol->item(row, 0)->text() == marked};
    r.update = ui->cbUpdate->isChecked();
    r.deleteRows = ui->cbDelete->isChecked();
    r.sequence = ui->cbSequence->isChecked();
    r.seqField = ui->edSeqField->text();
    r.seqName = ui->cbSeqName->currentText();
    r.procedure = ui->cbProc->isChecked();
    r.procName = ui->edProcedure->text();
    r.saveErrors = ui->cbErrorON->isChecked();
    return r;
}

void TfmRefresh::setRequest(const refresh::RefreshRequest& r)
{
    const QSignalBlocker b1(ui->cbTableSource), b2(ui->cbSequence);
    ui->cbUserSource->setCurrentText(r.sourceUser);
    ui->cbTableSource->setCurrentText(r.sourceTable);
    ui->cbDBLDest->setCurrentText(r.link);
    ui->cbUserDest->setCurrentText(r.destUser);
    ui->cbTableDest->setCurrentText(r.destTable);
    ui->lbUnique->clear();
    ui->lbUnique->addItems(r.keys);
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

bool TfmRefresh::buildRefreshPieces(bool generateOnly, bool pipeOn)
{
    setTransactionButtons();
    const refresh::RefreshRequest r = request();
    const QStringList refused = refresh::refusals(r);
    if (!refused.isEmpty()) {
        for (const QString& message : refused)
            platform::showMessage(message);
        return false;
    }
    quDyn->setSql(refresh::blockText(refresh::refreshBlock(r, pipeOn)));
    if (!generateOnly)
        startRun();
    return true;
}

// --- The run ---------------------------------------------------------------------------------

void TfmRefresh::startRun()
{
    ui->meBlock->setPlainText(quDyn->sqlLines().join(QLatin1Char('\n')));
    ui->laStatus->setText(QStringLiteral("RUNNING"));
    SQLNapaka = false;
    SQLErr.clear();
    if (!runScript)
        ui->meErr->clear();
    running_ = true;
    endSeen_ = false;
    updateButtons();
    startRefreshThread();
    pollRefreshPipe();
}

void TfmRefresh::startRefreshThread()
{
    workerDone_ = false;
    try {
        runner()->execute(quDyn, [this](const RunOutcome& outcome) {
            workerDone_ = true;
            SQLNapaka = !outcome.ok;
            SQLErr = outcome.ok ? QString() : outcome.errorMessage;
            if (!polling_)
                finishRun();
        });
    } catch (const ora::OracleError& e) {
        workerDone_ = true;
        SQLNapaka = true;
        SQLErr = e.message();
    }
}

// One read of the pipe on the main session (it waits up to a second on the server), on a
// worker of its own so that the window goes on painting and answering. The polls go on
// until the end message has come or the block's call has returned and the pipe has
// nothing more; a run whose block never sends the end message (one that only creates a
// procedure) so ends as well.
void TfmRefresh::pollRefreshPipe()
{
    polling_ = true;
    auto stop = [this] {
        polling_ = false;
        if (workerDone_)
            finishRun();
    };
    try {
        pipeRunner_->execute(spReadPipe, [this, stop](const RunOutcome& outcome) {
            if (!outcome.ok) {
                platform::showMessage(outcome.errorMessage);
                stop();
                return;
            }
            const QString text = spReadPipe->variableText(QStringLiteral("outniz"));
            if (!text.isEmpty()) {
                if (refresh::isEndMessage(text))
                    endSeen_ = true;
                parsePipeMessage(text);
            }
            if (endSeen_ || (workerDone_ && (SQLNapaka || text.isEmpty())))
                stop();
            else
                pollRefreshPipe();
        });
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        stop();
    }
}

void TfmRefresh::parsePipeMessage(const QString& message)
{
    const refresh::PipeItems items = refresh::parsePipeMessage(message);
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
}

void TfmRefresh::finishRun()
{
    if (!running_)
        return;
    const platform::MessageSource source(batchLine_);
    setTransactionButtons(false);
    if (SQLNapaka) {
        ui->laStatus->setText(QStringLiteral("ERROR"));
        showRefreshError();
        if (readingFile_)
            sectionFailed(QStringLiteral("ERROR ON REFRESHING TABLE ") + ui->cbTableDest->currentText() +
                          QStringLiteral(": ") + SQLErr);
        if (commitStat)
            guarded([this] { osOracleThread->rollback(); });
        if (runScript) {
            ui->meScriptErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE : ") +
                                             ui->cbTableDest->currentText());
        }
    } else {
        ui->laStatus->setText(QStringLiteral("ENDED"));
        if (commitStat)
            guarded([this] { osOracleThread->commit(); });
    }
    ui->pcRefresh->setCurrentWidget(ui->meErr->toPlainText().isEmpty() ? ui->tsRefresh : ui->tsErrors);
    running_ = false;
    updateButtons();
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

// While a run lasts only the pipe's readings change the window.
void TfmRefresh::updateButtons()
{
    for (QWidget* b : {static_cast<QWidget*>(ui->btRefresh), static_cast<QWidget*>(ui->btSkript),
                       static_cast<QWidget*>(ui->btRunSkript), static_cast<QWidget*>(ui->Button1)})
        b->setEnabled(!busy());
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

bool TfmRefresh::busy() const { return running_ || readingFile_ || !runSkripta.isEmpty(); }

// --- Buttons -----------------------------------------------------------------------------------

// Start refreshing and Create PL/SQL leave a parameter file's state behind.
void TfmRefresh::startOwnRequest()
{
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
    buildRefreshPieces(false, true);
}

void TfmRefresh::btSkriptClick()
{
    if (busy())
        return;
    startOwnRequest();
    if (buildRefreshPieces(true, ui->cbPipe->isChecked())) {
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
    osOracleThread->commit();
    setTransactionButtons();
}

void TfmRefresh::btRollbackClick()
{
    if (busy())
        return;
    osOracleThread->rollback();
    setTransactionButtons();
}

// --- Parameter files ---------------------------------------------------------------------------

void TfmRefresh::readRfsFile(const QString& fileName)
{
    const platform::MessageSource source(batchLine_);
    const std::optional<QStringList> lines = platform::readTextLines(platform::localPath(fileName));
    if (!lines) {
        platform::showMessage(QStringLiteral("Cannot open file %1").arg(fileName));
        sectionFailed();
        return;
    }
    Skripte = *lines;
    sections_.clear();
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
    while (!sections_.isEmpty()) {
        const refresh::RfsSection section = sections_.takeFirst();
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
    readingFile_ = false;
    updateButtons();
    if (!ui->meScriptErr->toPlainText().isEmpty()) {
        ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tsScriptErrors), true);
        ui->pcRefresh->setCurrentWidget(ui->tsScriptErrors);
    }
}

// --- Closing and the batch command -------------------------------------------------------------

bool TfmRefresh::FormCloseQuery()
{
    if (!busy())
        return true;
    platform::showMessage(QStringLiteral("The refresh is running: the window closes when it has ended."));
    return false;
}

void TfmRefresh::FormClose()
{
    pipeRunner_->breakAndWait();
    runner()->breakAndWait();
}

void TfmRefresh::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    if (started_)
        return;
    started_ = true;
    if (!runSkripta.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QString file = runSkripta;
            readingFile_ = true;  // busy from now until its sections have run
            runSkripta.clear();
            readRfsFile(file);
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
    if (!w)
        return;
    w->runSkripta = call.line.p1;
    w->batchLine_ = platform::messageSource();
    w->batchFailed_ = [host = &call.host] { host->batchCommandFailed(); };
    call.show(w, shell::Shown::Modeless);
}

void TfmRefresh::sectionFailed(const QString& why)
{
    if (!batchFailed_)
        return;
    if (!why.isEmpty())
        platform::writeStandardError(why);
    batchFailed_();
}
