/*
 * Runs a PL/SQL editor window with file load and save, a recent-file list, macro insertion by
 * pop-up menu and long-press keys, a side panel of database tools, and a compile that sends the
 * text block by block. Every database read of the panel and every compile stage is queued on the
 * window's StepRun (steps_). Because the user may change the panel or a choice while a read waits,
 * callbacks check that state again before they take the result. The compile keeps its place in
 * blocks_, nextBlock_ and stage_, which compileNext advances. It gathers the server's errors in
 * ListaNapak, and the error panel pages through them.
 */
#include "sqltools/editpl.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/finddialog.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacedialog.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/gridbinding.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "shell/toolwindows.h"
#include "ui_editpl.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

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
    // The tools panel.
    {"quUsers", {"SELECT USERNAME FROM ALL_USERS", "order by USERNAME"}},
    {"quTables",
     {"SELECT OWNER,TABLE_NAME FROM ALL_TABLES", " WHERE OWNER=:UPOR", "ORDER BY TABLE_NAME"},
     {{"UPOR", VariableType::String}}},
    {"quColumns",
     {"SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH ", " FROM  ALL_TAB_COLUMNS", "WHERE OWNER=:upor AND TABLE_NAME=:tabela",
      "order by column_id"},
     {{"upor", VariableType::String}, {"tabela", VariableType::String}}},
    {"quTemplate",
     {"select * from zaqi_util.zaqi_pl_tpl", "where tpl_sifra like :template"},
     {{"template", VariableType::String}}},
    {"quTplWrite", {}, {{"sifra", VariableType::String}, {"desc", VariableType::String}, {"cont", VariableType::String}}},
};

// btSaveTplClick uses this statement while New is enabled, which covers a template started with
// New.
const char* const tplInsert =
    "insert into zaqi_util.zaqi_pl_tpl (tpl_sifra,tpl_desc,tpl_cont) values(:sifra,:desc,:cont)";
// btSaveTplClick uses this statement after Update, which disables New.
const char* const tplUpdate =
    "update zaqi_util.zaqi_pl_tpl set tpl_desc=:desc,tpl_cont=:cont  where tpl_sifra=:sifra";

// This is the template text limit that the meTemplate handler enforces.
constexpr int templateLength = 200;
// The window moves to this x position while the tools panel is shown, and returns to pozicijaLeft
// when the panel hides.
constexpr int leftEdgeWithTools = 70;

// The file that keeps the translated text of a compile with errors.
const char* const translatedTextFile = "MENJA";

// showErrorPanel fixes the panel at this height when shown and at 0 when hidden.
constexpr int errorPanelHeight = 100;

// The rows of an open error query, which is closed again.
QList<editpl::ErrorRow> errorRows(OracleDataSet* query)
{
    // The Closer closes the query on every exit, including an exception thrown by a field read.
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
    ActiveControl = ui->mePLSQL;

    // Binds each named statement of the table above to its member, on the main window's session.
    makeStatements(statements, main.osOracle, {
        {&quGetTime, "quGetTime"}, {&quDyn, "quDyn"}, {&quError, "quError"}, {&quErrorSince, "quErrorSince"},
        {&quUsers, "quUsers"}, {&quTables, "quTables"}, {&quColumns, "quColumns"}, {&quTemplate, "quTemplate"},
        {&quTplWrite, "quTplWrite"}});

    ui->spCompile->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    shell::onClick(this, {{ui->spCompile, &TfmEditPL::spCompileClick}, {ui->spbNazaj, &TfmEditPL::spbNazajClick},
                          {ui->spbNaprej, &TfmEditPL::spbNaprejClick}});
    connect(ui->btErrCodeNr, &QPushButton::clicked, this, [this] { showError(0); });
    connect(ui->btCloseErrorScreen, &QPushButton::clicked, this, [this] { showErrorPanel(false); });
    // The editor's key presses pass through eventFilter, which takes the compile keys and the
    // macro keys.
    ui->mePLSQL->installEventFilter(this);

    steps_ = new shell::StepRun(this);
    // applyLanguage must run before initFilesAndTools, whose updateStatusBars builds the line and
    // file labels from nizLine and nizFile.
    applyLanguage();
    initFilesAndTools();

    // Compile state.
    ui->edStatus->clear();
    ListaNapak.clear();
    showErrorPanel(false);
    ui->mePLSQL->setFontName(main.currEditPLFont);
    ui->cbTranslate->setChecked(main.currMoreInstall);

    // The designer's title is kept in baseCaption_, which showCaption falls back to when no file
    // name is set.
    sCaption = windowTitle();
    baseCaption_ = sCaption;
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
        {"spLoad", "Naloži", "Naloži"},
        {"spNew", "Nova", "Nova datoteka"},
        {"spSave", "Shrani", "Shrani"},
        {"spSaveAs", "Shrani kot", "Shrani kot"},
        {"spUndo", "Razveljavi", "Razveljavi"},
        {"spCopy", "Kopiraj", "Kopiraj"},
        {"spCut", "Izreži", "Izreži"},
        {"spPaste", "Prilepi", "Prilepi"},
        {"spSelectAll", "Izberi vse", "Izberi vse"},
        {"spFind", "Najdi", "Najdi"},
        {"spReplace", "Zamenjaj", "Zamenjaj"},
        {"spFindEQ", "Dvojček"},
        {"spDebug", "Razhrošči", "Razhroščevanje: pokaže vsak stavek, preden ga pošlje"},
        {"spErrors", "Napake", "Napake"},
        {"spDataBase", "Orodja", "Orodja"},
        {"spExit", "Izhod", "Izhod"},
        {"spbNazaj", nullptr, "Prejšnja napaka"},
        {"spbNaprej", nullptr, "Naslednja napaka"},
        {"spUtilStructure", "Tabele", "Tabele(strukture)"},
        {"spUtilTemplate", "Predloge", "Predefinirani teksti"},
        {"spUtilFile", "Datoteka", "Odpri datototeko"},
        {"spUtilBack", "Zapri", "Zapri orodja"},
        {"spInsert", "Preberi", "Preberi"},
        {"spOpenCompare", "Odpri", "Odpri datoteko"},
        {"btFindTpl", "Najdi", "Najdi predlogo"},
        {"laUsers", "Upor.:"},
        {"laTables", "Tabela:"},
        {"btConstraints", "Konstrainti"},
        {"btRef", "Reference"},
        {"laDesc", "Opis:"},
        {"btNew", "&Nov"},
        {"btUpdate", "&Popravi"},
        {"btCopy", "&Kopiraj"},
        {"btCancel", "p&Rekini"},
        {"btSave", "&Shrani"},
        {"laTemplate", "&Predloga"},
    };
    static const shell::MessageText<TfmEditPL> messages[] = {
        {&TfmEditPL::nizVTrans, "Open transaction. Compiling is not available!",
         "Odprta transakcija. Prevajanje ni možno!"},
        {&TfmEditPL::nizNoActive, "NO ACTIVE FILE!  USE \"SAVE AS\" OPTION",
         "Ni aktivne datoteke!  Izberi \"SHRANI KOT\" OPCIJO"},
        {&TfmEditPL::nizLine, "Line:", "Vrsta:"},
        {&TfmEditPL::nizFile, "File Name:", "Datoteka:"},
        {&TfmEditPL::neObstaja, "File does not exists", "Datoteka ne obstaja"},
        {&TfmEditPL::nizSaveChanges, "Save Changes", "Shrani spremembe"},
        {&TfmEditPL::nizNoWrite, "The file cannot be written: ", "Datoteke ni mogoče zapisati: "},
        {&TfmEditPL::nizNoRead, "The file cannot be read whole: ", "Datoteke ni mogoče prebrati v celoti: "},
        {&TfmEditPL::nizDropEntry, "Remove the file from the list?", "Odstranim datoteko s seznama?"},
        {&TfmEditPL::nizTplCommitFirst,
         "Other work is open on the session. Commit it before the template is saved?",
         "Na seji je odprto drugo delo. Ga potrdim pred shranjevanjem predloge?"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    ui->laSbLine->setText(nizLine);
    ui->laSbCompareLine->setText(nizLine);
    ui->laSbCompareFile->setText(nizFile);
    ui->laSbFile->setText(nizFile);
}

void TfmEditPL::initFilesAndTools()
{
    // Size: the width without the tools panel, the height remembered.
    pozicijaLeft = x();
    // The saved height is used only when both saved sizes are positive; otherwise the designer's
    // height stays.
    resize(SirinaAll, main.currEditWidth > 0 && main.currEditHeight > 0 ? main.currEditHeight : height());

    // Files and history.
    shell::onClick(this, {{ui->spLoad, &TfmEditPL::spLoadClick}, {ui->spNew, &TfmEditPL::spNewClick},
                          {ui->spSave, &TfmEditPL::spSaveClick}, {ui->spSaveAs, &TfmEditPL::spSaveAsClick}});
    // Each key release restarts this single-shot timer. It fires kRepeatGapMs after the last
    // release, settles the long-press keys and inserts any text they still hold back.
    keyReleaseTimer_ = new QTimer(this);
    keyReleaseTimer_->setSingleShot(true);
    keyReleaseTimer_->setInterval(int(shell::MacroKeys::kRepeatGapMs));
    connect(keyReleaseTimer_, &QTimer::timeout, this, [this] {
        const QString pending = macroKeys_.settle(main.mcKeys);
        if (!pending.isEmpty())
            insertMacroText(false, pending);
        updateStatusBars();
    });
    // The recent-file list is a hidden child of the edit panel that showHistoryList lays over the
    // editor.
    lbHistFile = new QListWidget(ui->paEdit);
    lbHistFile->setObjectName(QStringLiteral("lbHistFile"));
    lbHistFile->hide();
    // Load takes the focus from the list when clicked, and Tab in the list goes to it
    // (eventFilter), so that Load pressed while the list shows (by mouse or keyboard)
    // finds it shown.
    ui->spLoad->setFocusPolicy(Qt::StrongFocus);
    lbHistFile->installEventFilter(this);
    lbHistFile->setContextMenuPolicy(Qt::CustomContextMenu);
    pmHistory = new QMenu(this);
    // The item's text is chosen once, by the language active at construction.
    QAction* deleteEntry = pmHistory->addAction(main.slovenian() ? QStringLiteral("Briši") : QStringLiteral("Delete"));
    deleteEntry->setObjectName(QStringLiteral("DeleteHist"));
    connect(deleteEntry, &QAction::triggered, this, [this] { DeleteHistClick(lbHistFile->currentRow()); });
    connect(lbHistFile, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmHistory->popup(lbHistFile->mapToGlobal(at)); });
    connect(lbHistFile, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { lbHistFileDblClick(lbHistFile->row(item)); });

    // The editor's own tool bar.
    ui->edFontSize->setValue(ui->mePLSQL->font().pointSize() > 0 ? ui->mePLSQL->font().pointSize() : 10);
    // The editor's zoom is set to the spin value's difference from 10.
    connect(ui->edFontSize, &QSpinBox::valueChanged, this, [this](int size) { ui->mePLSQL->zoomTo(size - 10); });
    connect(ui->spUndo, &QToolButton::clicked, ui->mePLSQL, [this] { ui->mePLSQL->undo(); });
    connect(ui->spCopy, &QToolButton::clicked, ui->mePLSQL, [this] { ui->mePLSQL->copy(); });
    connect(ui->spCut, &QToolButton::clicked, ui->mePLSQL, [this] { ui->mePLSQL->cut(); });
    connect(ui->spPaste, &QToolButton::clicked, ui->mePLSQL, [this] { ui->mePLSQL->paste(); });
    connect(ui->spSelectAll, &QToolButton::clicked, ui->mePLSQL, [this] { ui->mePLSQL->selectAll(); });
    connect(ui->spFind, &QToolButton::clicked, ui->mePLSQL, [this] { platform::showFindDialog(ui->mePLSQL); });
    connect(ui->spReplace, &QToolButton::clicked, ui->mePLSQL, [this] { platform::showReplaceDialog(ui->mePLSQL); });
    shell::onClick(this, {{ui->spFindEQ, &TfmEditPL::spFindEQClick}});
    connect(ui->spErrors, &QToolButton::clicked, this, [this] { main.showToolWindow(QStringLiteral("TfmErrors")); });
    shell::onClick(this, {{ui->spExit, &TfmEditPL::close}});
    // Mouse releases in both viewports refresh the line labels once the caret has moved.
    ui->mePLSQL->viewport()->installEventFilter(this);
    ui->meCompare->viewport()->installEventFilter(this);

    // Macros.
    keyClock_.start();
    ui->mePLSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    pmMacros = new QMenu(this);
    pmMacros->setObjectName(QStringLiteral("pmMacros"));
    main.preberiMacroTipke(this, pmMacros, [this](int index) { macroClick(index); });
    connect(ui->mePLSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The macro menu opens only when it holds an entry.
        if (!pmMacros->isEmpty())
            pmMacros->popup(ui->mePLSQL->mapToGlobal(at));
    });

    // The tools panel.
    shell::onClick(this, {{ui->spDataBase, &TfmEditPL::toggleTools}, {ui->spUtilBack, &TfmEditPL::toggleTools}});
    connect(ui->spUtilStructure, &QToolButton::clicked, this, [this] { ui->pcUtil->setCurrentWidget(ui->tsStructure); });
    connect(ui->spUtilTemplate, &QToolButton::clicked, this, [this] { ui->pcUtil->setCurrentWidget(ui->tsTemplate); });
    connect(ui->spUtilFile, &QToolButton::clicked, this, [this] { ui->pcUtil->setCurrentWidget(ui->tsFile); });
    ui->pcUtil->setCurrentWidget(ui->tsStructure);
    ui->paPLUtil->hide();

    // activated fires on a user's choice, not when code sets the index. guarded keeps a failing
    // read from leaving the handler.
    connect(ui->lcbUsers, &QComboBox::activated, this, [this] { guarded([this] { lcbUsersChosen(); }); });
    connect(ui->lcbTables, &QComboBox::activated, this, [this] { guarded([this] { lcbTablesChosen(); }); });
    ui->sgColumns->setColumnCount(3);
    ui->sgColumns->setHorizontalHeaderLabels({QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"),
                                              QStringLiteral("DATA_LENGTH")});
    shell::onClick(this, {{ui->spInsert, &TfmEditPL::spInsertClick}});
    connect(ui->sgColumns, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { sgColumnsDblClick(row); });
    shell::onClick(this, {{ui->btConstraints, &TfmEditPL::btConstraintsClick}, {ui->btRef, &TfmEditPL::btRefClick}});

    shell::typedInCapitals(ui->edTemplate);
    // The grid shows quTemplate. Each scroll copies the current row into the template fields.
    new shell::GridBinding(quTemplate, ui->dbgTemplate, QStringLiteral("dsTemplate"), this);
    connect(quTemplate, &OracleDataSet::afterScroll, this, [this] { showTemplateRow(); });
    shell::onClickGuarded(this, {{ui->btFindTpl, &TfmEditPL::btFindTplClick}});
    shell::onClick(this, {{ui->btNew, &TfmEditPL::btNewTplClick}, {ui->btUpdate, &TfmEditPL::btUpdateTplClick},
                          {ui->btCancel, &TfmEditPL::btCancelTplClick}, {ui->btSave, &TfmEditPL::btSaveTplClick},
                          {ui->btCopy, &TfmEditPL::btCopyTplClick}});
    connect(ui->meTemplate, &QPlainTextEdit::textChanged, this, [this] {
        // At most 200 characters, as the table keeps them.
        const QString text = ui->meTemplate->toPlainText();
        if (text.size() > templateLength) {
            QTextCursor at = ui->meTemplate->textCursor();
            ui->meTemplate->setPlainText(text.left(templateLength));
            // The caret keeps its place unless it stood past the cut, in which case it goes to the
            // end.
            at.setPosition(std::min<int>(at.position(), templateLength));
            ui->meTemplate->setTextCursor(at);
        }
    });
    // A double click on the template text hides the result grid (eventFilter).
    ui->meTemplate->viewport()->installEventFilter(this);
    ui->dbgTemplate->hide();
    // A disabled Save means no template is being edited, which templateEdited reads.
    ui->btSave->setEnabled(false);

    shell::onClick(this, {{ui->spOpenCompare, &TfmEditPL::OpenFile}});

    // Files.
    CurrentFile.clear();
    currFName.clear();
    ui->mePLSQL->clear();
    ui->meCompare->clear();
    currCont.clear();
    ui->meCompare->setFontName(main.currEditPLFont);
    updateStatusBars();
}

// ---------------------------------------------------------------------------------------
// Keys: Ctrl+Enter (Ctrl alone) and F9 (any modifiers) compile.

bool TfmEditPL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->mePLSQL && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped, so Enter on the numeric keypad counts like Return.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlEnter =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
        if (ctrlEnter || key->key() == Qt::Key_F9) {
            spCompileClick();
            // Returning true keeps the compile key from reaching the editor.
            return true;
        }
        const bool swallowed = macroKeyPress(key);
        // The refresh is deferred to run after the editor has handled the key and moved the caret.
        QTimer::singleShot(0, this, [this] { updateStatusBars(); });
        if (swallowed)
            return true;
    } else if (watched == ui->mePLSQL && event->type() == QEvent::KeyRelease) {
        macroKeyRelease(static_cast<QKeyEvent*>(event));
        updateStatusBars();
    } else if (watched == ui->mePLSQL->viewport() && event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, [this] { updateStatusBars(); });
    } else if (watched == ui->meCompare->viewport() && event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, [this] { updateStatusBars(); });
    } else if (watched == lbHistFile && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
               !(static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier)) {
        ui->spLoad->setFocus(Qt::TabFocusReason);
        return true;
    } else if (watched == lbHistFile && event->type() == QEvent::FocusOut) {
        // The list goes when it loses the focus, but not to its own pop-up menu, nor to
        // Load, which then opens the dialog.
        if (!pmHistory->isVisible() && !ui->spLoad->hasFocus())
            hideHistoryList();
    } else if (watched == ui->meTemplate->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ui->dbgTemplate->hide();
    }
    // Events not taken above go on to the base class.
    return ToolWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Macros: the pop-up menu and the long-press keys.

void TfmEditPL::macroClick(int index)
{
    // An index outside stMacro is ignored. The entry is inserted through main.brezNL with a
    // leading newline.
    if (index >= 0 && index < main.stMacro.size())
        insertMacroText(true, main.brezNL(main.stMacro[index]));
}

void TfmEditPL::insertMacroText(bool newline, const QString& text)
{
    // The text goes through main.prepareInsertTemplate before it is inserted at the caret.
    ui->mePLSQL->insertAtCaret(main.prepareInsertTemplate(newline, text));
}

bool TfmEditPL::macroKeyPress(QKeyEvent* key)
{
    const QString typed = key->text();
    // Only a single printable character counts as a macro key, and any other key is passed on as a
    // null character.
    const QChar c = typed.size() == 1 && typed.at(0).isPrint() ? typed.at(0) : QChar();
    // A key that is not a macro key, pressed while nothing is held back, reaches the editor
    // unchanged.
    if (c.isNull() && !macroKeys_.pending())
        return false;
    const shell::MacroKeys::Press press =
        macroKeys_.press(c, main.mcKeys, keyClock_.elapsed());
    // Text held back from earlier presses is inserted first, then the macro whose index press
    // returns, when that index is valid in mcMacro.
    if (!press.typeFirst.isEmpty())
        insertMacroText(false, press.typeFirst);
    if (press.macro >= 0 && press.macro < main.mcMacro.size())
        insertMacroText(false, main.mcMacro[press.macro]);
    return press.swallow;
}

void TfmEditPL::macroKeyRelease(QKeyEvent* key)
{
    // The releases of the keyboard's repeat are not the key going up; those it does not
    // mark wait a moment for the repeat's press (macrokeys.h).
    if (key->isAutoRepeat())
        return;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const QString typed = key->text();
    // Besides the character, macroKeys_ is told whether Alt alone or Ctrl alone was held. The
    // timer then decides when the release takes effect.
    macroKeys_.releaseLater(typed.size() == 1 ? typed.at(0) : QChar(),
                            mods == Qt::AltModifier || mods == Qt::ControlModifier, keyClock_.elapsed());
    keyReleaseTimer_->start();
}

void TfmEditPL::updateStatusBars()
{
    // caretLine counts from 0, and the label shows it from 1.
    ui->laSbLine->setText(nizLine + QString::number(ui->mePLSQL->caretLine() + 1));
    ui->laSbFile->setText(nizFile);
    ui->laSbCompareFile->setText(nizFile + CurrentFile);
    ui->laSbCompareLine->setText(nizLine + QString::number(ui->meCompare->caretLine() + 1));
}

// ---------------------------------------------------------------------------------------
// Files

bool TfmEditPL::textChanged() const { return ui->mePLSQL->lines() != currCont; }

// The return value tells the caller whether to go on. It is true for No, for an unsaved-text check
// that finds nothing changed, and for a closed dialog when not closing. Cancel while closing gives
// false. Yes gives the result of the save.
bool TfmEditPL::askToSave(bool closing)
{
    if (!textChanged())
        return true;
    if (closing)
        showForQuestion();
    // Only a close offers Cancel.
    const platform::Buttons buttons = closing ? platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel
                                              : platform::Btn::Yes | platform::Btn::No;
    const int answer = platform::messageBox(nizSaveChanges, platform::DialogType::Confirmation, buttons);
    if (answer == platform::mr::No || (!closing && answer != platform::mr::Yes))
        return true;
    if (answer != platform::mr::Yes)
        return false;
    if (CurrentFile.isEmpty()) {
        spSaveAsClick();
        // Save As counts as done only when the text now matches the saved snapshot. A cancelled
        // dialog leaves it changed and gives false.
        return !textChanged();
    }
    return saveTo(CurrentFile);
}

bool TfmEditPL::saveTo(const QString& path)
{
    // The text is written in the file form remembered at load, with LF line ends passed in. The
    // snapshot moves only on success, so textChanged stays true after a failed write.
    if (!platform::writeFileText(path, ui->mePLSQL->textLf(), fileForm_)) {
        platform::showMessage(nizNoWrite + path);
        return false;
    }
    currCont = ui->mePLSQL->lines();
    return true;
}

std::optional<platform::FileText> TfmEditPL::readSource(const QString& path) const
{
    platform::FileText file = platform::readFileText(path);
    // A file that could not be opened shows neObstaja. One read only in part shows nizNoRead with
    // the path. Both leave the editor untouched.
    if (!file.read) {
        platform::showMessage(neObstaja);
        return std::nullopt;
    }
    if (!file.whole) {
        platform::showMessage(nizNoRead + path);
        return std::nullopt;
    }
    return file;
}

bool TfmEditPL::openFile(const QString& file)
{
    const bool read = naloziFile(file);
    // The title becomes the path even when the read failed.
    setWindowTitle(file);
    return read;
}

void TfmEditPL::compileAndClose()
{
    // compileEnded closes the window after this compile if it reports no error and no block
    // failed.
    AutoCompile = true;
    spCompileClick();
}

bool TfmEditPL::naloziFile(const QString& imeF)
{
    const std::optional<platform::FileText> file = readSource(imeF);
    if (!file)
        return false;
    CurrentFile = imeF;
    // The file's form is kept so that saveTo writes the file back in the same form.
    fileForm_ = file->form;
    ui->mePLSQL->clear();
    ui->mePLSQL->setFontName(main.currEditPLFont);
    ui->mePLSQL->setText(file->text);
    // This snapshot is what textChanged compares the editor's lines with.
    currCont = ui->mePLSQL->lines();
    updateStatusBars();
    return true;
}

void TfmEditPL::showCaption()
{
    sCaption = currFName.isEmpty() ? baseCaption_ : currFName;
    showConnection(main.connUser, main.connServer);
    updateStatusBars();
}

void TfmEditPL::spLoadClick()
{
    if (!askToSave(false))
        return;
    history.read();
    // The first Load with entries in the history only shows the list. A second Load, while the
    // list shows, opens the file dialog.
    if (history.iADatoteke() > 0 && lbHistFile->isHidden()) {
        showHistoryList();
        return;
    }
    hideHistoryList();
    const QString path = platform::openFileName(sqlFileDialog(QStringLiteral("SQL FILES |*.sql")));
    if (path.isEmpty() || !naloziFile(path))
        return;
    QString name, dir;
    // The path is split into name and directory. The directory becomes the next dialog's start
    // and, with the name, is recorded in the history.
    main.FileDirName(path, name, dir);
    currFName = name;
    main.TmpCurrentEditInitDir = dir;
    history.touch(name, dir);
    showCaption();
}

void TfmEditPL::showHistoryList()
{
    lbHistFile->clear();
    lbHistFile->addItems(history.listLines());
    // The list is laid exactly over the editor, with its first entry current and focused.
    lbHistFile->setGeometry(ui->mePLSQL->geometry());
    lbHistFile->show();
    lbHistFile->raise();
    lbHistFile->setCurrentRow(0);
    lbHistFile->setFocus();
}

void TfmEditPL::hideHistoryList()
{
    if (!lbHistFile->isHidden()) {
        lbHistFile->hide();
        ui->mePLSQL->setFocus();
    }
}

void TfmEditPL::lbHistFileDblClick(int index)
{
    // A row outside the history's count is ignored.
    if (index < 0 || index >= history.iADatoteke())
        return;
    // The entry is copied, because remove and touch change aDatoteke.
    const editpl::Tdatoteke entry = history.aDatoteke[index];
    hideHistoryList();
    if (!naloziFile(entry.dir + entry.ime)) {
        // A file that is gone: its entry may go too (the text and the current file stay).
        if (platform::askYesNo(nizDropEntry))
            history.remove(index);
        return;
    }
    currFName = entry.ime;
    history.touch(entry.ime, entry.dir);
    showCaption();
}

void TfmEditPL::DeleteHistClick(int index)
{
    if (index < 0 || index >= history.iADatoteke())
        return;
    history.remove(index);
    hideHistoryList();
    spLoadClick();
}

void TfmEditPL::spNewClick()
{
    if (!askToSave(false))
        return;
    CurrentFile.clear();
    // The default form is what a new file is written in.
    fileForm_ = {};
    ui->mePLSQL->clear();
    currCont.clear();
    currFName.clear();
    showCaption();
}

void TfmEditPL::spSaveClick()
{
    // Save without a current file only reports it; it does not fall back to Save As.
    if (CurrentFile.isEmpty()) {
        platform::showMessage(nizNoActive);
        return;
    }
    saveTo(CurrentFile);
}

platform::FileDialog TfmEditPL::sqlFileDialog(const QString& filter) const
{
    platform::FileDialog dialog;
    // The directory of the last load or save is preferred over the main window's directory.
    dialog.initialDir = main.TmpCurrentEditInitDir.isEmpty() ? main.CurrentEditInitDir : main.TmpCurrentEditInitDir;
    dialog.filter = filter;
    dialog.defaultExt = QStringLiteral("sql");
    return dialog;
}

void TfmEditPL::spSaveAsClick()
{
    const QString path = platform::saveFileName(sqlFileDialog(QStringLiteral("SQL Files|*.sql")));
    if (path.isEmpty() || !saveTo(path))
        return;
    QString name, dir;
    main.FileDirName(path, name, dir);
    main.TmpCurrentEditInitDir = dir;
    CurrentFile = dir + name;
    currFName = name;
    showCaption();
}

bool TfmEditPL::OpenFile()
{
    platform::FileDialog dialog;
    // Unlike Load, this dialog starts only in the last-used directory.
    dialog.initialDir = main.TmpCurrentEditInitDir;
    dialog.filter = QStringLiteral("SQL FILES |*.sql|All files|*");
    const QString path = platform::openFileName(dialog);
    if (path.isEmpty()) {
        // A cancelled dialog or an unreadable file empties the compare pane.
        ui->meCompare->clear();
        return false;
    }
    const std::optional<platform::FileText> file = readSource(path);
    if (!file) {
        ui->meCompare->clear();
        return false;
    }
    ui->meCompare->setText(file->text);
    updateStatusBars();
    return true;
}

// ---------------------------------------------------------------------------------------
// The twin search

void TfmEditPL::spFindEQClick()
{
    const int start = ui->mePLSQL->selectionStart();
    const int end = start + ui->mePLSQL->selectionLength();
    // Nothing happens without a selection.
    if (ui->mePLSQL->selectionLength() <= 0)
        return;
    const QStringList lines = ui->mePLSQL->lines();
    // The line and column where the selection ends.
    int line = 0, offset = 0;
    while (line < lines.size() && offset + lines[line].size() < end) {
        offset += int(lines[line].size()) + 1;
        ++line;
    }
    const QString selection = ui->mePLSQL->selectedText();
    const auto twin = editpl::findTwin(lines, line, end - offset, selection);
    if (!twin)
        return;
    ui->mePLSQL->setFocus();
    ui->mePLSQL->setCaret(twin->line, twin->column);
    // The twin found is selected from the caret with its own length.
    ui->mePLSQL->selectRange(ui->mePLSQL->caretOffset(), twin->length);
}

// ---------------------------------------------------------------------------------------
// The tools panel

bool TfmEditPL::toolsShown() const { return !ui->paPLUtil->isHidden(); }

void TfmEditPL::setFrameWidth(int width)
{
    // Inside an MDI area the subwindow frame is resized, and the width the frame adds is kept on
    // top of the wanted width.
    QWidget* outer = frame() ? static_cast<QWidget*>(frame()) : this;
    const int extra = outer->width() - this->width();
    int outerWidth = width + extra;
    // In the MDI area the window stays inside the area: it moves left as far as needed.
    if (QMdiSubWindow* sub = frame(); sub && sub->mdiArea()) {
        const int area = sub->mdiArea()->viewport()->width();
        // The frame is never wider than the area's viewport. When its right edge would pass the
        // viewport, it moves left, though never past 0.
        outerWidth = std::min(outerWidth, area);
        if (outer->x() + outerWidth > area)
            outer->move(std::max(0, area - outerWidth), outer->y());
    }
    outer->resize(outerWidth, outer->height());
}

void TfmEditPL::toggleTools() { showTools(!toolsShown()); }

void TfmEditPL::showTools(bool shown)
{
    QWidget* outer = frame() ? static_cast<QWidget*>(frame()) : this;
    if (shown) {
        // The editor's width is kept, so that hiding the panel can restore it.
        SirinaAll = width();
        outer->move(leftEdgeWithTools, outer->y());
        ui->paPLUtil->show();
        ui->spltMain->updateGeometry();
        // The layout is activated with the panel shown before the frame is widened by the panel's
        // last width.
        layout()->activate();
        setFrameWidth(SirinaAll + SirinaLeft);
        ui->spltMain->setSizes({SirinaAll, SirinaLeft});
        readList(
            [this] { quUsers->close(); },
            quUsers,
            [this] {
                // The panel was closed meanwhile: the list waits for the next opening.
                if (!toolsShown())
                    return;
                ui->lcbUsers->clear();
                for (quUsers->first(); !quUsers->eof(); quUsers->next())
                    ui->lcbUsers->addItem(quUsers->fieldByName(QStringLiteral("USERNAME")).asString());
                // No user is current, so the first pick fires activated.
                ui->lcbUsers->setCurrentIndex(-1);
            });
        return;
    }
    // The panel's width is kept for the next time the panel opens.
    SirinaLeft = ui->paPLUtil->width();
    outer->move(pozicijaLeft, outer->y());
    ui->paPLUtil->hide();
    ui->spltMain->updateGeometry();
    layout()->activate();
    setFrameWidth(SirinaAll);
    // Closing the queries makes the next opening or choice read them again.
    quUsers->close();
    quTables->close();
}

void TfmEditPL::readList(std::function<void()> prepare, OracleDataSet* list, std::function<void()> take)
{
    steps_->enqueue(shell::StepRun::once(
        [prepare = std::move(prepare), list, take = std::move(take)]() -> std::optional<shell::StepRun::Step> {
            // prepare runs when the step's turn comes, not when it is queued, so the variables it
            // sets are those of the choice that queued it.
            prepare();
            return shell::StepRun::read(list, take);
        }));
}

void TfmEditPL::lcbUsersChosen()
{
    // The table list empties at once, before the new user's tables are read.
    ui->lcbTables->clear();
    const QString user = ui->lcbUsers->currentText();
    readList(
        [this, user] {
            quTables->close();
            quTables->setVariable(QStringLiteral("UPOR"), user);
        },
        quTables,
        [this, user] {
            // Another user was chosen meanwhile: the list is that user's.
            if (user != ui->lcbUsers->currentText() || !toolsShown())
                return;
            ui->lcbTables->clear();
            for (quTables->first(); !quTables->eof(); quTables->next())
                ui->lcbTables->addItem(quTables->fieldByName(QStringLiteral("TABLE_NAME")).asString(),
                                       quTables->fieldByName(QStringLiteral("OWNER")).asString());
            ui->lcbTables->setCurrentIndex(-1);
        });
}

QString TfmEditPL::currentTableOwner() const { return ui->lcbTables->currentData().toString(); }

QString TfmEditPL::currentTableName() const { return ui->lcbTables->currentText(); }

void TfmEditPL::lcbTablesChosen()
{
    ui->sgColumns->setRowCount(0);
    const QString owner = currentTableOwner();
    const QString table = currentTableName();
    readList(
        [this, owner, table] {
            quColumns->close();
            quColumns->setVariable(QStringLiteral("upor"), owner);
            quColumns->setVariable(QStringLiteral("tabela"), table);
        },
        quColumns,
        [this, owner, table] {
            // Another table was chosen meanwhile: the grid is that table's.
            const bool chosen = owner == currentTableOwner() && table == currentTableName() && toolsShown();
            if (chosen) {
                int row = 0;
                // The grid is sized by recordCount, then trimmed to the rows actually read.
                ui->sgColumns->setRowCount(quColumns->recordCount());
                for (quColumns->first(); !quColumns->eof(); quColumns->next(), ++row)
                    for (int c = 0; c < 3; ++c)
                        ui->sgColumns->setItem(row, c, new QTableWidgetItem(quColumns->field(c).asString()));
                ui->sgColumns->setRowCount(row);
            }
            // The column query is closed whether or not its rows were shown.
            quColumns->close();
            if (chosen)
                ui->sgColumns->resizeColumnsToContents();
        });
}

void TfmEditPL::spInsertClick()
{
    QList<int> rows;
    for (const QModelIndex& index : ui->sgColumns->selectionModel()->selectedRows())
        rows << index.row();
    // Selected rows are sorted, so columns are inserted in grid order, not in the order they were
    // picked.
    std::sort(rows.begin(), rows.end());
    QStringList columns;
    for (int row : rows)
        columns << ui->sgColumns->item(row, 0)->text();
    if (!columns.isEmpty())
        ui->mePLSQL->insertAtCaret(editpl::importColumns(main.getClipboard(), columns));
}

void TfmEditPL::sgColumnsDblClick(int row)
{
    if (row >= 0 && row < ui->sgColumns->rowCount())
        ui->mePLSQL->insertAtCaret(main.getClipboard() + ui->sgColumns->item(row, 0)->text() + u',');
}

void TfmEditPL::btConstraintsClick() { openTableWindow("TfmTableContent", "cUpor", "cTabela"); }

void TfmEditPL::btRefClick() { openTableWindow("TfmRef", "currUser", "currTable"); }

void TfmEditPL::openTableWindow(const char* className, const char* ownerField, const char* tableField)
{
    if (currentTableName().isEmpty())
        return;
    // Each window class takes the owner and table under its own property names. Nothing opens
    // without a chosen table.
    QWidget* w = shell::createWindow(QLatin1String(className), main,
                                     {{{QLatin1String(ownerField), currentTableOwner()},
                                       {QLatin1String(tableField), currentTableName()}}});
    if (w)
        shell::execModal(w);
}

// Templates.

void TfmEditPL::btFindTplClick()
{
    // The code is used as a LIKE prefix, so an empty field finds every template.
    const QString code = ui->edTemplate->text() + u'%';
    readList(
        [this, code] {
            quTemplate->close();
            quTemplate->setVariable(QStringLiteral("template"), code);
        },
        quTemplate,
        [this] {
            // While a template is being written, a finished find neither shows the grid nor
            // overwrites the fields.
            if (templateEdited())
                return;
            ui->dbgTemplate->show();
            showTemplateRow();
        });
}

bool TfmEditPL::templateEdited() const { return ui->btSave->isEnabled(); }

void TfmEditPL::showTemplateRow()
{
    // A find that comes while the user writes a template (New, Update) leaves the fields.
    if (!quTemplate->isActive() || quTemplate->recNo() == 0 || templateEdited())
        return;
    ui->meTemplate->setPlainText(quTemplate->fieldByName(QStringLiteral("TPL_CONT")).asString());
    ui->edTemplate->setText(quTemplate->fieldByName(QStringLiteral("TPL_SIFRA")).asString());
    ui->edDesc->setText(quTemplate->fieldByName(QStringLiteral("TPL_DESC")).asString());
}

void TfmEditPL::setTemplateMode(bool editing)
{
    ui->dbgTemplate->hide();
    ui->btSave->setEnabled(editing);
    // The template text is enabled in both modes.
    ui->meTemplate->setEnabled(true);
}

void TfmEditPL::btNewTplClick()
{
    ui->edTemplate->clear();
    ui->edDesc->clear();
    ui->btFindTpl->setEnabled(false);
    ui->btUpdate->setEnabled(false);
    setTemplateMode(true);
}

void TfmEditPL::btUpdateTplClick()
{
    ui->btFindTpl->setEnabled(false);
    ui->btNew->setEnabled(false);
    setTemplateMode(true);
}

void TfmEditPL::btCancelTplClick()
{
    setTemplateMode(false);
    ui->btNew->setEnabled(true);
    ui->btUpdate->setEnabled(true);
    ui->btFindTpl->setEnabled(true);
    ui->edTemplate->clear();
    ui->edDesc->clear();
}

void TfmEditPL::btSaveTplClick()
{
    // The write commits at once; other work open on the session is committed first only
    // when the user says so, never silently with the template.
    OracleSession& session = *main.osOracle;
    // When the user declines to commit the open work, nothing is written.
    if (!shell::commitOpenWorkFirst(session, nizTplCommitFirst))
        return;
    const bool saved = guarded([&] {
        // Update disables New, so only that mode updates. New and a save without either button
        // both insert.
        quTplWrite->setSql(QLatin1String(ui->btNew->isEnabled() ? tplInsert : tplUpdate));
        quTplWrite->setVariable(QStringLiteral("sifra"), ui->edTemplate->text());
        quTplWrite->setVariable(QStringLiteral("desc"), ui->edDesc->text());
        quTplWrite->setVariable(QStringLiteral("cont"), ui->meTemplate->toPlainText());
        try {
            quTplWrite->execute();
            session.commit();
        } catch (const ora::OracleError&) {
            // An Oracle error rolls the write back and is rethrown, so guarded reports failure and
            // the fields stay in edit mode.
            session.rollback();
            throw;
        }
    });
    if (!saved)
        return;
    setTemplateMode(false);
    ui->btNew->setEnabled(true);
    ui->btUpdate->setEnabled(true);
    ui->btFindTpl->setEnabled(true);
}

// The template's text is inserted at the caret after a newline.
void TfmEditPL::btCopyTplClick() { insertMacroText(true, ui->meTemplate->toPlainText()); }

// ---------------------------------------------------------------------------------------
// The compile

void TfmEditPL::spCompileClick()
{
    // A compile key pressed during a compile is ignored.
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

    // The editor's text is replaced by the translation before the split, so the blocks and any
    // saved MENJA file hold the translated text.
    if (ui->cbTranslate->isChecked())
        ui->mePLSQL->setText(main.zamenjave(ui->mePLSQL->textCrLf(), QStringLiteral("SKRIPTA")));
    // The lines of the blocks stay where they are while the compile runs.
    ui->mePLSQL->setReadOnly(true);
    blocks_ = editpl::splitBlocks(ui->mePLSQL->lines());
    nextBlock_ = 0;
    stage_ = Stage::Header;
    // After the tool panel's reads asked for before; a block that could not be sent
    // leaves the status "NOK".
    steps_->enqueue([this] { return compileNext(); },
                    [this](bool completed) {
                        // A run that did not complete leaves the status "NOK", even without server
                        // errors.
                        if (!completed)
                            blockFailed_ = true;
                        compileEnded();
                    });
}

// Each block passes through Header, Send and Errors in turn. Each call returns the next step to
// run, resuming from stage_, or nullopt once every block is done. Stages that need no server
// round-trip fall through within the same call.
std::optional<shell::StepRun::Step> TfmEditPL::compileNext()
{
    while (nextBlock_ < blocks_.size()) {
        const editpl::Block& block = blocks_[nextBlock_];
        switch (stage_) {
        case Stage::Header:
            header_ = editpl::unitHeader(block.text, main.connUser.toUpper());
            stage_ = Stage::Send;
            // A header whose unit cannot be read needs the server time before the send, for
            // quErrorSince.
            if (header_.kind == editpl::UnitHeader::Kind::Unreadable) {
                // The server's time as the block is sent: its errors are those of the
                // objects compiled since.
                return shell::StepRun::open(quGetTime, [this](const RunOutcome& outcome) {
                    if (!outcome.ok)
                        return blockFailed(outcome.errorMessage);
                    startTime_ = quGetTime->fieldByName(QStringLiteral("cas")).asDateTime();
                    quGetTime->close();
                    return true;
                });
            }
            // The break leaves the switch, and the loop goes on to the same block's Send stage.
            break;
        case Stage::Send:
            quDyn->setSql(block.text);
            // With Debug checked, each block's text is shown before it is sent.
            if (ui->spDebug->isChecked())
                platform::showMessage(block.text);
            stage_ = Stage::Errors;
            return shell::StepRun::execute(quDyn, [this](const RunOutcome& outcome) {
                if (!outcome.ok)
                    return blockFailed(outcome.errorMessage);
                // Debug is unchecked after the first block that runs, so it shows only the blocks
                // up to there.
                ui->spDebug->setChecked(false);
                return true;
            });
        case Stage::Errors:
            // The stage goes back to Header first, so the next call starts the following block
            // whichever branch is taken.
            stage_ = Stage::Header;
            if (OracleDataSet* errors = prepareErrors()) {
                return shell::StepRun::open(errors, [this, errors](const RunOutcome& outcome) {
                    if (!outcome.ok) {
                        platform::showMessage(outcome.errorMessage);
                        blockFailed_ = true;
                    } else if (!guarded([&] { takeErrors(blocks_[nextBlock_], errors); })) {
                        blockFailed_ = true;
                    }
                    ++nextBlock_;
                    return true;
                });
            }
            ++nextBlock_;
            break;
        }
    }
    return std::nullopt;
}

// A failed stage skips the rest of its block, including the error read, and returns true so that
// the next block is sent.
bool TfmEditPL::blockFailed(const QString& message)
{
    ui->edStatus->setText(QStringLiteral("NOK"));
    blockFailed_ = true;
    platform::showMessage(message);
    ++nextBlock_;
    stage_ = Stage::Header;
    return true;
}

OracleDataSet* TfmEditPL::prepareErrors()
{
    using Kind = editpl::UnitHeader::Kind;
    // No error read is done for a block that is no unit, nor once ListaNapak is full.
    if (header_.kind == Kind::NoUnit || ListaNapak.full())
        return nullptr;
    // Without an owner in the header, the connected user is taken.
    lastnik = header_.owner.isEmpty() ? main.connUser : header_.owner;
    if (header_.kind == Kind::Unit) {
        quError->setVariable(QStringLiteral("upor"), lastnik);
        quError->setVariable(QStringLiteral("ime"), header_.name);
        quError->setVariable(QStringLiteral("tip"), header_.type);
        return quError;
    }
    // A unit whose name the header does not give: the errors of the owner's object
    // compiled last since the block was sent.
    quErrorSince->setVariable(QStringLiteral("upor"), lastnik.toUpper());
    quErrorSince->setVariable(QStringLiteral("TrenCas"), ora::Value::date(startTime_));
    return quErrorSince;
}

void TfmEditPL::takeErrors(const editpl::Block& block, OracleDataSet* errors)
{
    if (errors == quError) {
        // The trigger offset applies only to a unit whose header type is TRIGGER.
        const int offset = header_.type == QLatin1String("TRIGGER") ? block.triggerOffset : 0;
        for (const editpl::ErrorRow& row : errorRows(quError))
            addError(block, offset, row);
        return;
    }
    // Only the rows of the newest object among those compiled since the send are kept. The offset
    // applies unless that object's name starts with "PCK".
    const QList<editpl::ErrorRow> rows = editpl::rowsOfNewestObject(errorRows(quErrorSince));
    const int offset =
        !rows.isEmpty() && !rows.front().name.startsWith(QLatin1String("PCK")) ? block.triggerOffset : 0;
    for (const editpl::ErrorRow& row : rows)
        addError(block, offset, row);
}

void TfmEditPL::addError(const editpl::Block& block, int triggerOffset, const editpl::ErrorRow& row)
{
    // The stored line is 1-based, and showError subtracts 1 again for the caret.
    ListaNapak.add({row.name, editpl::editorLineOf(block, row.line, triggerOffset) + 1, row.position, row.text});
}

void TfmEditPL::compileEnded()
{
    compiling_ = false;
    blocks_.clear();
    ui->mePLSQL->setReadOnly(false);
    ui->spCompile->setEnabled(true);
    // With errors, the panel shows the first one, the status is "NOK" and, when translating, the
    // translated text is saved.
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
    // An auto compile closes the window only when it succeeds. Otherwise AutoCompile stays set for
    // the next compile.
    if (!blockFailed_ && AutoCompile) {
        AutoCompile = false;
        close();
    }
}

void TfmEditPL::saveTranslatedText() const
{
    platform::writeTextLines(platform::dataDir() + u'/' + QLatin1String(translatedTextFile), ui->mePLSQL->lines());
}

// ---------------------------------------------------------------------------------------
// The error panel

void TfmEditPL::showErrorPanel(bool shown)
{
    // A height of 0 keeps the hidden panel from taking any space.
    ui->paPLSQLError->setFixedHeight(shown ? errorPanelHeight : 0);
    ui->paPLSQLError->setVisible(shown);
}

void TfmEditPL::spbNazajClick() { showError(-1); }

void TfmEditPL::spbNaprejClick() { showError(+1); }

void TfmEditPL::showError(int step)
{
    if (ListaNapak.stNapak() == 0)
        return;
    // The step is passed to ListaNapak.step: 0 comes from the number button and the compile's end,
    // and -1 and +1 come from the arrows.
    const editpl::TNapake& e = ListaNapak.step(step);
    ui->meError->setPlainText(editpl::ErrorList::describe(e));
    ui->laError->setText(e.objekt);
    // The error's line and column are 1-based, and the caret's are 0-based, clamped at 0.
    ui->mePLSQL->setCaret(std::max(0, e.vrsta - 1), std::max(0, e.kolona - 1));
    ui->mePLSQL->setFocus();
    ui->btErrCodeNr->setText(QString::number(ListaNapak.trenutnaNapaka));
    ui->spbNazaj->setEnabled(ListaNapak.canGoBack());
    ui->spbNaprej->setEnabled(ListaNapak.canGoNext());
}

// ---------------------------------------------------------------------------------------
// Closing

void TfmEditPL::FormActivate()
{
    // The editor takes the focus unless the recent-file list is showing.
    if (lbHistFile->isHidden())
        ui->mePLSQL->setFocus();
}

// A window close and a program close both ask with Cancel offered.
bool TfmEditPL::FormCloseQuery() { return askToSave(true); }

bool TfmEditPL::queryProgramClose() { return askToSave(true); }

void TfmEditPL::FormClose()
{
    // The size is kept in the main state for the next editor window.
    main.currEditHeight = height();
    main.currEditWidth = width() - 140;
    if (compiling_) {
        // A compile still running is broken off, and the close waits for the runner to stop.
        runner()->breakAndWait();
        compiling_ = false;
    }
}
