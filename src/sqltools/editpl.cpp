#include "sqltools/editpl.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_editpl.h"

#include <QKeyEvent>
#include <QStyle>

namespace {

// The window's datasets and queries. quDyn takes each block. quError reads the errors of
// the object a block's header names; quErrorSince those of an owner's objects compiled
// since the block was sent, for a header whose name cannot be read.
const shell::Statements statements = {
    {"quGetTime", {"select  sysdate cas from dual"}},
    {"quDyn"},
    {"quError",
     {"select e.name object ,e.line,e.position,e.text ,o.last_ddl_time", "from all_errors e,all_objects o",
      "where e.owner=:upor  and", "o.owner=e.owner and", "o.object_name=e.name and", "o.object_type=e.type and",
      "e.name=:ime and", "e.type=:tip", "order by e.sequence"},
     {{"upor", VariableType::String}, {"ime", VariableType::String}, {"tip", VariableType::String}}},
    {"quErrorSince",
     {"select e.name object ,e.line,e.position,e.text ,o.last_ddl_time", "from all_errors e,all_objects o",
      "where e.owner=:upor  and", "o.owner=e.owner and", "o.object_name=e.name and", "o.object_type=e.type and",
      "o.last_ddl_time>=:TrenCas", "order by o.last_ddl_time desc"},
     {{"upor", VariableType::String}, {"TrenCas", VariableType::Date}}},
};

// The file that keeps the translated text of a compile with errors.
const char* const translatedTextFile = "MENJA";

constexpr int errorPanelHeight = 100;

// The rows of an error query, which is closed again.
QList<editpl::ErrorRow> errorRows(OracleDataSet* query)
{
    query->open();
    struct Closer {
        OracleDataSet* ds;
        ~Closer() { ds->close(); }
    } closer{query};
    QList<editpl::ErrorRow> rows;
    for (query->first(); !query->eof(); query->next()) {
        editpl::ErrorRow row;
        row.name = query->fieldByName(QStringLiteral("object")).asString();
        row.line = int(query->fieldByName(QStringLiteral("line")).asInteger());
        row.position = int(query->fieldByName(QStringLiteral("position")).asInteger());
        row.text = query->fieldByName(QStringLiteral("text")).asString();
        row.ddlTime = query->fieldByName(QStringLiteral("last_ddl_time")).asDateTime().isoText();
        rows << row;
    }
    return rows;
}

}  // namespace

TfmEditPL::TfmEditPL(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmEditPL>())
{
    ui->setupUi(this);
    // The name the main window's chooser offers open editors by.
    setObjectName(QStringLiteral("fmEditPL"));
    mePLSQL = ui->mePLSQL;
    ActiveControl = mePLSQL;

    quGetTime = makeStatement<OracleDataSet>(statements, "quGetTime", main.osOracle);
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", main.osOracle);
    quError = makeStatement<OracleDataSet>(statements, "quError", main.osOracle);
    quErrorSince = makeStatement<OracleDataSet>(statements, "quErrorSince", main.osOracle);

    ui->spCompile->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    connect(ui->spCompile, &QToolButton::clicked, this, [this] { spCompileClick(); });
    connect(ui->spbNazaj, &QToolButton::clicked, this, [this] { spbNazajClick(); });
    connect(ui->spbNaprej, &QToolButton::clicked, this, [this] { spbNaprejClick(); });
    connect(ui->btErrCodeNr, &QPushButton::clicked, this, [this] { showError(0); });
    connect(ui->btCloseErrorScreen, &QPushButton::clicked, this, [this] { showErrorPanel(false); });
    mePLSQL->installEventFilter(this);

    applyLanguage();
    initFilesAndTools();

    // Compile state.
    ui->edStatus->clear();
    ListaNapak.clear();
    showErrorPanel(false);
    mePLSQL->setFontName(main.currEditPLFont);
    ui->cbTranslate->setChecked(main.currMoreInstall);

    sCaption = windowTitle();
    showConnection(main.connUser, main.connServer);
}

TfmEditPL::~TfmEditPL() = default;

void TfmEditPL::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "PL/SQL Urejevalnik"},
        {"spCompile", "Prevedi", "Prevedi"},
        {"laStErr", "Napake"},
        {"btCloseErrorScreen", "Zapri napake"},
    };
    static const shell::MessageText<TfmEditPL> messages[] = {
        {&TfmEditPL::nizVTrans, "Open transaction. Compiling is not available!",
         "Odprta transakcija. Prevajanje ni možno!"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

void TfmEditPL::initFilesAndTools() {}

// ---------------------------------------------------------------------------------------
// Keys: Ctrl+Enter (Ctrl alone) and F9 (any modifiers) compile.

bool TfmEditPL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mePLSQL && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlEnter =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
        if (ctrlEnter || key->key() == Qt::Key_F9) {
            spCompileClick();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The compile

void TfmEditPL::spCompileClick()
{
    if (compiling_)
        return;
    // DDL would commit the open transaction of the main session.
    if (main.SessionInTransaction() || main.osOracle->inTransaction()) {
        platform::showMessage(nizVTrans);
        return;
    }
    compiling_ = true;
    blockFailed_ = false;
    ui->spCompile->setEnabled(false);
    ListaNapak.clear();
    showErrorPanel(false);
    ui->edStatus->setText(QStringLiteral("COMP"));

    if (ui->cbTranslate->isChecked())
        mePLSQL->setText(main.zamenjave(mePLSQL->textCrLf(), QStringLiteral("SKRIPTA")));
    // The lines of the blocks stay where they are while the compile runs.
    mePLSQL->setReadOnly(true);
    blocks_ = editpl::splitBlocks(mePLSQL->lines());
    nextBlock_ = 0;
    compileNext();
}

void TfmEditPL::compileNext()
{
    if (nextBlock_ >= blocks_.size()) {
        compileEnded();
        return;
    }
    const editpl::Block& block = blocks_[nextBlock_];
    header_ = editpl::unitHeader(block.text, main.connUser.toUpper());
    try {
        if (header_.kind == editpl::UnitHeader::Kind::Unreadable) {
            quGetTime->open();
            startTime_ = quGetTime->fieldByName(QStringLiteral("cas")).asDateTime();
            quGetTime->close();
        }
        quDyn->setSql(block.text);
        if (ui->spDebug->isChecked())
            platform::showMessage(block.text);
        runner()->execute(quDyn, [this](const RunOutcome& outcome) { blockDone(outcome); });
    } catch (const std::exception& e) {
        RunOutcome failed;
        const auto* oe = dynamic_cast<const ora::OracleError*>(&e);
        failed.errorMessage = oe ? oe->message() : QString::fromLocal8Bit(e.what());
        blockDone(failed);
    }
}

void TfmEditPL::blockDone(const RunOutcome& outcome)
{
    const editpl::Block& block = blocks_[nextBlock_];
    if (!outcome.ok) {
        ui->edStatus->setText(QStringLiteral("NOK"));
        blockFailed_ = true;
        platform::showMessage(outcome.errorMessage);
    } else {
        ui->spDebug->setChecked(false);
        if (!guarded([&] { readErrors(block); }))
            blockFailed_ = true;
    }
    ++nextBlock_;
    compileNext();
}

void TfmEditPL::readErrors(const editpl::Block& block)
{
    using Kind = editpl::UnitHeader::Kind;
    if (header_.kind == Kind::NoUnit || ListaNapak.full())
        return;
    lastnik = header_.owner.isEmpty() ? main.connUser : header_.owner;
    if (header_.kind == Kind::Unit) {
        quError->setVariable(QStringLiteral("upor"), lastnik);
        quError->setVariable(QStringLiteral("ime"), header_.name);
        quError->setVariable(QStringLiteral("tip"), header_.type);
        const int offset = header_.type == QLatin1String("TRIGGER") ? block.triggerOffset : 0;
        for (const editpl::ErrorRow& row : errorRows(quError))
            addError(block, offset, row);
        return;
    }
    // A unit whose name the header does not give: the errors of the owner's object
    // compiled last since the block was sent.
    quErrorSince->setVariable(QStringLiteral("upor"), lastnik.toUpper());
    quErrorSince->setVariable(QStringLiteral("TrenCas"), ora::Value::date(startTime_));
    const QList<editpl::ErrorRow> rows = editpl::rowsOfNewestObject(errorRows(quErrorSince));
    const int offset =
        !rows.isEmpty() && !rows.front().name.startsWith(QLatin1String("PCK")) ? block.triggerOffset : 0;
    for (const editpl::ErrorRow& row : rows)
        addError(block, offset, row);
}

void TfmEditPL::addError(const editpl::Block& block, int triggerOffset, const editpl::ErrorRow& row)
{
    ListaNapak.add({row.name, editpl::editorLineOf(block, row.line, triggerOffset) + 1, row.position, row.text});
}

void TfmEditPL::compileEnded()
{
    compiling_ = false;
    blocks_.clear();
    mePLSQL->setReadOnly(false);
    ui->spCompile->setEnabled(true);
    if (ListaNapak.stNapak() > 0) {
        ui->laAllErr->setText(QString::number(ListaNapak.stNapak()));
        showErrorPanel(true);
        ListaNapak.trenutnaNapaka = 1;
        showError(0);
        ui->edStatus->setText(QStringLiteral("NOK"));
        if (ui->cbTranslate->isChecked())
            saveTranslatedText();
        return;
    }
    ui->edStatus->setText(blockFailed_ ? QStringLiteral("NOK") : QStringLiteral("OK"));
    if (!blockFailed_ && AutoCompile) {
        AutoCompile = false;
        close();
    }
}

void TfmEditPL::saveTranslatedText() const
{
    platform::writeTextLines(platform::dataDir() + u'/' + QLatin1String(translatedTextFile), mePLSQL->lines());
}

// ---------------------------------------------------------------------------------------
// The error panel

void TfmEditPL::showErrorPanel(bool shown)
{
    ui->paPLSQLError->setFixedHeight(shown ? errorPanelHeight : 0);
    ui->paPLSQLError->setVisible(shown);
}

void TfmEditPL::spbNazajClick() { showError(-1); }

void TfmEditPL::spbNaprejClick() { showError(+1); }

void TfmEditPL::showError(int step)
{
    if (ListaNapak.stNapak() == 0)
        return;
    const editpl::TNapake& e = ListaNapak.step(step);
    ui->meError->setPlainText(editpl::ErrorList::describe(e));
    ui->laError->setText(e.objekt);
    mePLSQL->setCaret(std::max(0, e.vrsta - 1), std::max(0, e.kolona - 1));
    mePLSQL->setFocus();
    ui->btErrCodeNr->setText(QString::number(ListaNapak.trenutnaNapaka));
    ui->spbNazaj->setEnabled(ListaNapak.canGoBack());
    ui->spbNaprej->setEnabled(ListaNapak.canGoNext());
}

// ---------------------------------------------------------------------------------------
// Closing

void TfmEditPL::FormClose()
{
    if (compiling_) {
        runner()->breakAndWait();
        compiling_ = false;
    }
}
