/*
 * Implements the script sheet window: the constructor wires the editor, buttons, menu actions and
 * the result grid, and every command runs between beginBusy and endBusy, so only one is under way
 * at a time. A statement goes from statementStep, which picks the selected or caret statement and
 * settles pending grid edits, to a step of steps_, and then to statementRan, which shows the grid,
 * the server output or an error block. runStatements chains such steps, calling afterStatement and
 * moving the caret to the next statement after each one, until the text ends, the caret stops
 * moving or stopRun_ is set. Automatic mode starts from showEvent through tiStart and ends by
 * writing the result memo to pShraniFile and closing.
 */
#include "sqltools/partSQL.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "sqltools/partsqllogic.h"
#include "ui_partSQL.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

using namespace scriptsheet;

namespace {

// Named statements for makeStatement; the constructor asks for the one called quDyn.
const shell::Statements statements = {
    {"quDyn"},
};

// Rows per fetch for quDyn; the size of the server output buffer enabled before each statement;
// the pause between the first showing in automatic mode and the start of the run.
constexpr int kReadBuffer = 50;
constexpr int kOutputBuffer = 100000;
constexpr int kStartDelayMs = 1000;

// File dialog filters for loading and for Save As.
const char* const kLoadFilter = "*.SQL *.sql";
const char* const kSaveFilter = "*.sql *.SQL";

// Each control name with its Slovenian text (and, where given, a second text), passed to
// shell::applyLanguage together with main.slovenian().
const shell::SlovenianText slovenianTexts[] = {
    {"mmExit", shell::shared::exit},
    {"btCommit", shell::shared::commit},
    {"btRollback", shell::shared::rollback},
    {"mmFile", "&Datoteka"},
    {"mmLoad", "Naloži"},
    {"mmSaveAs", "Shrani kot"},
    {"mmNew", "Nova"},
    {"mmExecute", "&Izvedi"},
    {"spExe", "Izvedi", "Izvedi"},
    {"spBack", "Prejšnji ukaz", "Prejšnji ukaz"},
    {"spNext", "Naslednji ukaz", "Naslednji ukaz"},
    {"spEdit", "Ažuriranje", "Ažuriranje"},
    {"spClearMemo", "Brisanje", "Brisanje"},
    {"spAll", "Izvajanje vseh ukazov", "Izvajanje vseh ukazov"},
};

// Each message member with its English and Slovenian text, for applyLanguage to fill;
// nizSaveFile's %1 later receives the file's display path.
const shell::MessageText<TfmSQLPart> messageTexts[] = {
    {&TfmSQLPart::nizClear, "Clear text buffer?", "Brisanje teksta ?"},
    {&TfmSQLPart::nizSaveFile, "Save the changes to %1?", "Shranim spremembe v %1?"},
    {&TfmSQLPart::nizSaveText, "Save the text of this sheet?", "Shranim besedilo tega lista?"},
    {&TfmSQLPart::nizCommit, "Commit current transaction?", "Potrdi transakcijo?"},
    {&TfmSQLPart::nizEnd, "END", "KONEC"},
};

// A statement's fate in a run.
enum class Ran { Ok, Failed, Skipped };

}  // namespace

TfmSQLPart::TfmSQLPart(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmSQLPart>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmSQLPart"));
    ActiveControl = ui->mePart;

    const QStyle* s = style();
    ui->spExe->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    ui->spBack->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    ui->spNext->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    ui->spEdit->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->spClearMemo->setIcon(s->standardIcon(QStyle::SP_DialogResetButton));
    ui->spAll->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    for (QToolButton* b : {ui->spExe, ui->spBack, ui->spNext, ui->spEdit, ui->spClearMemo, ui->spAll})
        b->setIconSize(QSize(24, 24));
    ui->MeResult->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui->Splitter1->setSizes({260, 240});

    // Cached updates keep grid edits in quDyn until grid_ commits or rolls them back;
    // settleGridChanges checks for them before the next statement reopens the data set.
    quDyn = makeStatement<OracleDataSet>(statements, "quDyn", main.osOracle);
    quDyn->setReadBuffer(kReadBuffer);
    quDyn->setCachedUpdates(true);
    quDyn->setRefreshAfterInsert(true);
    quDyn->setRefreshAfterUpdate(true);
    grid_ = new shell::GridBinding(quDyn, ui->dgResult, QStringLiteral("dsDyn"), this);
    dsDyn = grid_->model();
    ui->oNavigator->setVisibleButtons({shell::DataNavigator::nbInsert, shell::DataNavigator::nbDelete,
                                       shell::DataNavigator::nbEdit, shell::DataNavigator::nbRefresh});
    grid_->setNavigator(ui->oNavigator);
    grid_->setTransactionButtons(ui->btCommit, ui->btRollback);

    // steps_ runs one statement step at a time; tiStart is single-shot, and showEvent starts it at
    // most once.
    steps_ = new shell::StepRun(this);
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(kStartDelayMs);
    tiStart->setSingleShot(true);
    connect(tiStart, &QTimer::timeout, this, [this] { tiStartTimer(); });

    shell::onClick(this, {{ui->spExe, &TfmSQLPart::spExeClick}, {ui->spBack, &TfmSQLPart::spBackClick},
                          {ui->spNext, &TfmSQLPart::spNextClick}, {ui->spAll, &TfmSQLPart::spAllClick},
                          {ui->spEdit, &TfmSQLPart::spEditClick}, {ui->spClearMemo, &TfmSQLPart::spClearMemoClick},
                          {ui->spGridText, &TfmSQLPart::spGridTextClick}, {ui->mmLoad, &TfmSQLPart::mmLoadClick},
                          {ui->mmSaveAs, &TfmSQLPart::mmSaveAsClick}, {ui->mmNew, &TfmSQLPart::mmNewClick},
                          {ui->mmExecute, &TfmSQLPart::mmExecuteClick}, {ui->mmExit, &QWidget::close}});
    // A double click highlights the statement under the caret and runs it alone; it is ignored
    // while another command is under way.
    connect(ui->mePart, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this] {
        if (busy())
            return;
        highlightStatement();
        mmExecuteClick();
    });
    // The filter takes Ctrl+Enter, F9, Up and Down while the editor is read-only (see
    // eventFilter).
    ui->mePart->installEventFilter(this);

    // Creation.
    pAuto = false;
    applyLanguage();
    // Starts at -1, an offset the caret never has, so the first move of a run never matches it.
    lLastPoz = -1;
    lIzvediVse = false;
    showPage(ui->tsMemo);
    showConnection(main.connUser, main.connServer);
    // Reopens the file that the last sheet loaded or saved, from the folder and name that
    // rememberFile stores in main.
    if (!main.CurrentPartFile.isEmpty())
        loadFile(main.CurrentPartInitDir + main.CurrentPartFile);
    // Starts in edit mode, so text can be typed at once and the clear button shows.
    setEditMode(true);
    setTransactionButtons(main.osOracle->isConnected() && main.osOracle->inTransaction());
}

TfmSQLPart::~TfmSQLPart() = default;

void TfmSQLPart::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

// ---------------------------------------------------------------------------------------
// Edit mode, pages, the result memo

bool TfmSQLPart::editMode() const { return ui->spEdit->isChecked(); }

// Outside edit mode the editor is read-only, and the keys handled in eventFilter navigate and run
// statements instead of editing; the clear button is shown only in edit mode.
void TfmSQLPart::setEditMode(bool on)
{
    ui->spEdit->setChecked(on);
    ui->mePart->setReadOnly(!on);
    ui->spClearMemo->setVisible(on);
}

void TfmSQLPart::spEditClick() { setEditMode(ui->spEdit->isChecked()); }

void TfmSQLPart::showPage(QWidget* page) { ui->pcResult->setCurrentWidget(page); }

void TfmSQLPart::appendResult(const QStringList& lines)
{
    // Every line of the memo ends with a line break, so empty lines count.
    QTextCursor c(ui->MeResult->document());
    // Inserts at the document's end, whatever the cursor in the memo shows.
    c.movePosition(QTextCursor::End);
    c.insertText(platform::joinLines(lines, platform::LineEnd::Lf));
}

void TfmSQLPart::setTransactionButtons(bool on) { grid_->setTransactionButtons(on); }

// With a selection this is its start, so statementAt uses the statement where the selection
// begins.
int TfmSQLPart::caret() const { return ui->mePart->selectionStart(); }

// ---------------------------------------------------------------------------------------
// Statements

void TfmSQLPart::highlightStatement()
{
    // Offsets are taken on the LF text, the form in which partsqllogic counts a line break as one
    // character.
    const Range r = statementAt(ui->mePart->textLf(), caret());
    ui->mePart->selectRange(r.start, r.length);
}

int TfmSQLPart::moveStatement(bool forward)
{
    const QString text = ui->mePart->textLf();
    // Example: in "a\n/b" (separator at 2) a caret at 0 moves forward to 3; from 3 it moves back
    // to 2, the "/" itself, which place still counts as the first statement.
    const int to = forward ? nextCaret(text, caret()) : previousCaret(text, caret());
    ui->mePart->setCaretOffset(to);
    highlightStatement();
    return to;
}

void TfmSQLPart::spBackClick()
{
    if (busy())
        return;
    moveStatement(false);
    setEditMode(false);
}

void TfmSQLPart::spNextClick()
{
    if (busy())
        return;
    moveStatement(true);
    setEditMode(false);
}

// Pending cached rows, or a modified row being edited, would be lost when quDyn is reopened, so
// the user chooses: commit (and the statement runs only if guarded reports the commit as done) or
// roll back and go on.
bool TfmSQLPart::settleGridChanges()
{
    const bool editing = quDyn->state() == OracleDataSet::State::Edit ||
                         quDyn->state() == OracleDataSet::State::Insert;
    if (!quDyn->updatesPending() && !(editing && quDyn->isModified()))
        return true;
    if (messageDialogYes(nizCommit, platform::DialogType::Notice))
        return guarded([this] { grid_->commit(); });
    grid_->rollback();
    return true;
}

std::optional<shell::StepRun::Step> TfmSQLPart::statementStep()
{
    // A selection is run as it stands; a blank one gives way to the statement at the caret, which
    // is highlighted and then read back as the selection.
    QString text = runnableText(ui->mePart->selectedText());
    if (text.isEmpty()) {
        highlightStatement();
        text = runnableText(ui->mePart->selectedText());
    }
    if (text.isEmpty() || !settleGridChanges()) {
        // Skipped tells afterStatement to add nothing to the memo in automatic mode.
        lastRan_ = int(Ran::Skipped);
        return std::nullopt;
    }
    // Automatic mode echoes the statement between rule lines before its result.
    if (pAuto)
        appendResult(entryLines(text));
    // The first callable starts the statement and returns what runner.open returns, or 0 after
    // reporting a start failure through done itself; the second receives the outcome.
    return shell::StepRun::Step{
        [this, text](OracleRunner& runner, const OracleRunner::Completion& done) -> quint64 {
            // A statement that cannot start fails as one that the server refused.
            try {
                // Server output is enabled before each statement, so statementRan can read what
                // this statement printed.
                main.osOracle->enableDbmsOutput(kOutputBuffer);
                quDyn->setSql(text);
                // The data set is closed after the new SQL is set, so runner.open opens it afresh
                // with that text.
                quDyn->close();
                return runner.open(quDyn, done);
            } catch (const ora::OracleError& e) {
                RunOutcome failed;
                failed.errorMessage = e.message();
                done(failed);
                return 0;
            }
        },
        [this, text](const RunOutcome& outcome) {
            statementRan(text, outcome);
            return true;
        }};
}

bool TfmSQLPart::statementRan(const QString& text, const RunOutcome& outcome)
{
    // Outside automatic mode the memo holds only the latest result or error; in automatic mode
    // results accumulate, because the memo becomes the result file.
    if (!outcome.ok) {
        if (!pAuto)
            ui->MeResult->clear();
        appendResult(errorBlock(outcome.errorMessage, text));
        showPage(ui->tsMemo);
        lastRan_ = int(Ran::Failed);
        return false;
    }
    lastRan_ = int(Ran::Ok);
    // A result with columns goes to the grid page, and the memo is left untouched.
    if (quDyn->fieldCount() > 0) {
        showPage(ui->tsGrid);
        return true;
    }
    showPage(ui->tsMemo);
    if (!pAuto)
        ui->MeResult->clear();
    QStringList output;
    // An error while reading the server output is dropped, and the memo then shows "Done" as for
    // empty output.
    try {
        output = main.osOracle->dbmsOutputLines();
    } catch (const ora::OracleError&) {
    }
    appendResult(output.isEmpty() ? QStringList{QStringLiteral("Done")} : output);
    return true;
}

void TfmSQLPart::mmExecuteClick()
{
    if (busy())
        return;
    // Busy is taken before statementStep, so the commit question in settleGridChanges cannot let
    // another command start; each early return releases it again.
    beginBusy();
    std::optional<shell::StepRun::Step> step = statementStep();
    if (!step) {
        setTransactionButtons(main.osOracle->inTransaction());
        endBusy();
        return;
    }
    // A single statement skips afterStatement: edit mode stays as it is and no grid text is added.
    steps_->start(std::move(*step), [this](bool) {
        setTransactionButtons(main.osOracle->inTransaction());
        endBusy();
    });
}

void TfmSQLPart::spExeClick()
{
    if (busy())
        return;
    runStatements(false);
}

void TfmSQLPart::spAllClick()
{
    if (busy())
        return;
    runStatements(true);
}

void TfmSQLPart::afterStatement()
{
    // Commit and Rollback follow the session's transaction, which the statement may have opened or
    // ended.
    setTransactionButtons(main.osOracle->isConnected() && main.osOracle->inTransaction());
    setEditMode(false);
    // Only a statement that actually ran adds to the memo: the grid as text when it succeeded (its
    // error block is already there when it failed), then two empty lines.
    if (pAuto && lastRan_ != int(Ran::Skipped)) {
        if (lastRan_ == int(Ran::Ok))
            appendGridAsText();
        appendResult({QString(), QString()});
    }
    ui->spExe->setDown(false);
}

void TfmSQLPart::runStatements(bool all, std::function<void()> done)
{
    beginBusy();
    if (all) {
        // A run of all resets the stop flag, and lLastPoz so that its first move is always taken.
        lIzvediVse = true;
        lLastPoz = -1;
        stopRun_ = false;
    }
    // A statement a step; a run of all moves on to the next statement after each one,
    // also after one that failed, until the text ends or the window is closing.
    auto first = std::make_shared<bool>(true);
    steps_->start(
        [this, all, first]() -> std::optional<shell::StepRun::Step> {
            for (;;) {
                if (!*first) {
                    afterStatement();
                    if (!all || stopRun_)
                        return std::nullopt;
                    const int to = moveStatement(true);
                    // The run ends when the caret no longer moves or has reached the end of the
                    // text; for example, with 10 characters and the last separator at 6, nextCaret
                    // from 7 gives 10, and the run stops there.
                    if (to == lLastPoz || to >= int(ui->mePart->textLf().size()))
                        return std::nullopt;
                    lLastPoz = to;
                }
                *first = false;
                ui->spExe->setDown(true);
                // A statement with nothing to run returns no step, so the loop moves on to the
                // next one within the same call.
                if (std::optional<shell::StepRun::Step> step = statementStep())
                    return step;
            }
        },
        [this, all, done = std::move(done)](bool) {
            // The END message is shown only for an interactive run of all that is not ending
            // because the window is closing; done runs after busy is released.
            if (all) {
                lIzvediVse = false;
                if (!pAuto && !closeAfter_)
                    platform::showMessage(nizEnd);
            }
            endBusy();
            if (done)
                done();
        });
}

void TfmSQLPart::beginBusy()
{
    // Calls may nest; only the first disables the controls, and only the matching last endBusy
    // enables them again.
    if (busy_++ > 0)
        return;
    // One command at a time: while it runs only closing is taken (it stops the run).
    ui->MainMenu1->setEnabled(false);
    ui->paBottom->setEnabled(false);
    for (QToolButton* b : {ui->spBack, ui->spNext, ui->spEdit, ui->spClearMemo, ui->spAll, ui->spGridText})
        b->setEnabled(false);
    ui->mePart->setReadOnly(true);
}

void TfmSQLPart::endBusy()
{
    // The editor's read-only state goes back to what edit mode says, since beginBusy forced it on.
    if (--busy_ > 0)
        return;
    ui->MainMenu1->setEnabled(true);
    ui->paBottom->setEnabled(true);
    for (QToolButton* b : {ui->spBack, ui->spNext, ui->spEdit, ui->spClearMemo, ui->spAll, ui->spGridText})
        b->setEnabled(true);
    ui->mePart->setReadOnly(!editMode());
    // A close refused while busy is retried after the event loop returns, when FormCloseQuery sees
    // no command under way and asks about saving.
    if (closeAfter_)
        QTimer::singleShot(0, this, &QWidget::close);
}

// ---------------------------------------------------------------------------------------
// The result as text

void TfmSQLPart::appendGridAsText()
{
    // The heading is written even for an inactive data set or one with no columns, with an empty
    // title list.
    QStringList titles;
    if (quDyn->isActive())
        titles = quDyn->fieldNames();
    QStringList lines = resultHeading(titles);
    if (quDyn->isActive() && quDyn->fieldCount() > 0) {
        const QString separator = main.pretvoriDescriptor();
        // Walks every row from the first with controls disabled, then returns to the first row, so
        // the grid ends on its first row.
        quDyn->disableControls();
        for (quDyn->first(); !quDyn->eof(); quDyn->next()) {
            QStringList cells;
            for (int i = 0; i < quDyn->fieldCount(); ++i)
                cells.append(quDyn->field(i).asString());
            lines.append(rowLine(cells, separator));
        }
        quDyn->first();
        quDyn->enableControls();
    }
    appendResult(lines);
}

void TfmSQLPart::spGridTextClick()
{
    if (busy())
        return;
    // guarded wraps the walk over the rows; the memo page is shown whether or not it succeeded.
    guarded([this] { appendGridAsText(); });
    showPage(ui->tsMemo);
}

// ---------------------------------------------------------------------------------------
// Files

bool TfmSQLPart::loadFile(const QString& path)
{
    return tookFile(ui->mePart->loadFile(path), "Cannot open file \"%1\".", path);
}

bool TfmSQLPart::tookFile(bool done, const char* failure, const QString& path)
{
    if (!done) {
        // The failure text's %1 receives the display form of the path.
        platform::showMessage(QString::fromLatin1(failure).arg(platform::displayPath(path)));
        return false;
    }
    // The text is marked unmodified, so askToSaveFile and mayDropText do not ask about text that
    // was just loaded or saved; partFile_ becomes the target of a later Save.
    ui->mePart->setModified(false);
    partFile_ = path;
    return true;
}

bool TfmSQLPart::askToSaveFile()
{
    // Unmodified text, or blank text in no file, closes without a question; text loaded from a
    // file or saved to one is saved back there.
    if (!ui->mePart->isModified())
        return true;
    if (!partFile_.isEmpty())
        return saveDiscardOrCancel(nizSaveFile.arg(platform::displayPath(partFile_)),
                                   [this] { return saveFile(partFile_); });
    // Text in no file is saved as Save As saves it.
    return ui->mePart->textLf().trimmed().isEmpty() || saveDiscardOrCancel(nizSaveText, [this] { return saveAs(); });
}

bool TfmSQLPart::saveFile(const QString& path)
{
    return tookFile(ui->mePart->saveFile(path), "Cannot write file \"%1\".", path);
}

void TfmSQLPart::rememberFile(const QString& path)
{
    // The name and folder go to main, where the next sheet's constructor and the file dialogs'
    // starting folder use them.
    main.FileDirName(platform::displayPath(path), main.CurrentPartFile, main.CurrentPartInitDir);
}

bool TfmSQLPart::mayDropText()
{
    // True without asking when the text is unmodified or blank.
    return !ui->mePart->isModified() || ui->mePart->textLf().trimmed().isEmpty() ||
           messageDialogYes(nizClear, platform::DialogType::Notice);
}

void TfmSQLPart::mmLoadClick()
{
    if (busy())
        return;
    const QString path = platform::openFileName(
        {QString(), main.CurrentPartInitDir, QLatin1String(kLoadFilter), QStringLiteral("SQL"), QString()});
    // The question about dropping the text comes only after a file was chosen, so a cancelled
    // dialog leaves the text alone; the file is remembered only when it loaded.
    if (path.isEmpty() || !mayDropText())
        return;
    ui->mePart->clear();
    if (loadFile(path))
        rememberFile(path);
}

void TfmSQLPart::mmSaveAsClick()
{
    if (!busy())
        saveAs();
}

bool TfmSQLPart::saveAs()
{
    const QString path = platform::saveFileName(
        {QString(), main.CurrentPartInitDir, QLatin1String(kSaveFilter), QStringLiteral("sql"), QString()});
    if (path.isEmpty() || !saveFile(path))
        return false;
    rememberFile(path);
    return true;
}

void TfmSQLPart::mmNewClick()
{
    if (busy() || !mayDropText())
        return;
    ui->mePart->clear();
    ui->mePart->setModified(false);
    // With CurrentPartFile cleared, the next sheet opens with no file.
    main.CurrentPartFile.clear();
    partFile_.clear();
}

void TfmSQLPart::spClearMemoClick()
{
    if (busy())
        return;
    // Only the editor text is cleared; partFile_ stays, so a later save still targets that file.
    if (messageDialogYes(nizClear, platform::DialogType::Notice))
        ui->mePart->clear();
}

// ---------------------------------------------------------------------------------------
// Keys

bool TfmSQLPart::eventFilter(QObject* watched, QEvent* event)
{
    // Only in read mode; in edit mode every key reaches the editor.
    if (watched == ui->mePart && event->type() == QEvent::KeyPress && !editMode()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((enter && ctrl) || key->key() == Qt::Key_F9) {
            mmExecuteClick();
            return true;
        }
        // Up and Down without Ctrl are consumed even while busy, so the read-only editor's caret
        // does not move during a run.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !ctrl) {
            if (!busy())
                moveStatement(key->key() == Qt::Key_Down);
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Automatic mode

void TfmSQLPart::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Once: the window may be shown or activated again while it works.
    if (pAuto && !autoStarted_) {
        autoStarted_ = true;
        tiStart->start();
    }
}

void TfmSQLPart::tiStartTimer()
{
    tiStart->stop();
    // A file that cannot be read fails the command; the window stays open for a person unless the
    // run is unattended.
    if (!loadFile(pFile)) {
        emit autoRunFailed();
        // Left open for a person; nobody is there unattended.
        if (platform::unattended())
            close();
        return;
    }
    main.userVhodniParametri();
    // main.meVhod's lines start the memo, ahead of every statement's block.
    appendResult(main.meVhod);
    // The caret goes to 0, so the run of all covers every statement from the first.
    ui->mePart->setCaretOffset(0);
    runStatements(true, [this] {
        // The memo, split into lines, becomes the result file; a write failure shows a message and
        // fails the command, and the window closes in either case.
        if (!platform::writeTextLines(pShraniFile, platform::splitLines(ui->MeResult->toPlainText()))) {
            platform::showMessage(QStringLiteral("Cannot write file \"%1\".")
                                      .arg(platform::displayPath(platform::localPath(pShraniFile))));
            emit autoRunFailed();
        }
        close();
    });
}

void TfmSQLPart::batchIzvediSql(shell::BatchCall& call)
{
    auto* w = call.create<TfmSQLPart>(QStringLiteral("TfmSQLPart"));
    if (!w)
        return;
    // The properties are set before the window is shown, since its showEvent starts the timer that
    // reads them.
    w->pAuto = true;
    w->pFile = call.line.p1;
    w->pShraniFile = call.batchFileName(call.line.p1, QStringLiteral("QU")) + QStringLiteral(".txt");
    bool failed = false;
    // The flag lives on this stack frame and is read once call.show returns; autoRunFailed is the
    // window's only way to report failure.
    QObject::connect(w, &TfmSQLPart::autoRunFailed, w, [&failed] { failed = true; });
    call.show(w, shell::Shown::Modal);
    if (failed)
        call.fail();
}

// ---------------------------------------------------------------------------------------
// Transactions and closing

bool TfmSQLPart::jeVTransakciji(const QString& ime)
{
    // True when the session's logon database matches the name, ignoring case, and the Commit
    // button is enabled.
    return main.osOracle->logonDatabase().toUpper() == ime.toUpper() && ui->btCommit->isEnabled();
}

void TfmSQLPart::endTransaction(bool commit)
{
    if (commit)
        grid_->commit();
    else
        grid_->rollback();
}

bool TfmSQLPart::queryProgramClose() { return askToSaveFile(); }

// While busy, this close is refused: the statement is broken and the run told to stop, and endBusy
// closes the window afterwards.
bool TfmSQLPart::FormCloseQuery()
{
    if (!busy())
        return askToSaveFile();
    // The statement is broken and the run stops; the window closes when it has.
    stopRun_ = true;
    closeAfter_ = true;
    main.osOracle->breakExecution();
    return false;
}

void TfmSQLPart::FormClose()
{
    // The timer is stopped so that a pending automatic start cannot fire while the window is
    // closing.
    tiStart->stop();
    // Unattended, nobody answers: the statements' changes are rolled back, not committed
    // unseen, and the command has not done its work.
    const platform::SafeAnswer rollBack(platform::mr::No, QStringLiteral("rolled back"));
    try {
        // When askToCommit returns true in an unattended automatic run, the command is marked
        // failed; any exception here is swallowed so the close goes on.
        if (grid_->askToCommit(nizCommit) && pAuto && platform::unattended())
            emit autoRunFailed();
    } catch (...) {
    }
}
