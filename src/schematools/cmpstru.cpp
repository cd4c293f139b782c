/*
 * Runs the structure comparison window. The constructor wires buttons, menus and editor tools;
 * btCreateClick takes a snapshot on the runner for spSaveClick to save; loadSource and loadDest
 * fill the two editors; btCompareClick turns their text into bError, which fillGrid, showEntry,
 * btSaveDiffClick and btPrintClick read. In automatic mode the first showing starts tiStart, and
 * tiStartTimer requests a snapshot whose single snapshotTaken drives autoAfterSnapshot, which
 * saves, loads, compares, saves the differences and ends through endAuto. The shared cancel_ flag
 * is set on close and destruction so a running snapshot stops reading lines.
 */
#include "schematools/cmpstru.h"

#include "oracle/oraclerunner.h"
#include "platform/editor.h"
#include "platform/finddialog.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacedialog.h"
#include "platform/report.h"
#include "platform/textfile.h"
#include "schematools/Report.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_cmpstru.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {

// The delay between the first showing in automatic mode and the start of the run.
constexpr int kStartDelayMs = 1000;

// Slovenian captions keyed by object name, applied by shell::applyLanguage when the session is
// Slovenian.
const shell::SlovenianText slovenianTexts[] = {
    {"", "Primerjanje struktur"},
    {"mmFile", "Datoteka"},
    {"mmShowOriginal", "Prikaži primerjalno shemo"},
    {"mmShowCurrent", "Prikaži trenutno shemo"},
    {"mmCreate", "Kreiraj shemo"},
    {"mmCompare", "Primerjaj"},
    {"mmExit", "&Izhod"},
    {"tbOpenOriginal", nullptr, "Prikaži primerjalno shemo"},
    {"tbOpenCurrent", nullptr, "Prikaži trenutno shemo"},
    {"tbCreate", nullptr, "Kreiraj shemo"},
    {"tbCompare", nullptr, "Primerjaj shemi"},
    {"lafSource", "Prava:"},
    {"lafDest", "Trenutna:"},
    {"laFileSource", "Datoteka:"},
    {"laFileDest", "Datoteka:"},
    {"laUser", "Upor:"},
    {"laName", "Ime:"},
    {"laType", "Tip:"},
    {"btCompare", "&Primerjaj"},
    {"btSaveDiff", "Shrani razlike", "&Shrani razlike"},
    {"btCreate", nullptr, "Kreiraj shemo"},
};

// Each entry sets the named niz member to one of its two texts by the session language; showPage,
// fillGrid and the messages read these members, so applyLanguage must run before any of them.
const shell::MessageText<TfmCmpStru> messageTexts[] = {
    {&TfmCmpStru::nizCreateSource, "CREATE SOURCE", "KREIRAJ PRIMERJALNO SHEMO"},
    {&TfmCmpStru::nizSource, "SOURCE", "PRIMERJALNA SHEMA"},
    {&TfmCmpStru::nizDestination, "DESTINATION", "TRENUTNA SHEMA"},
    {&TfmCmpStru::nizCompare, "COMPARE STRUCTURE", "PRIMERJAVA SHEM"},
    {&TfmCmpStru::nizSourceEmpty, "SOURCE IS EMPTY", "PRAZNA PRIMERJALNA SHEMA"},
    {&TfmCmpStru::nizDestEmpty, "DESTINATION IS EMPTY", "PRAZNA TRENUTNA SHEMA"},
    {&TfmCmpStru::nizCreating, "CREATING", "KREIRANJE"},
    {&TfmCmpStru::nizPreparing, "PREPARING SCRIPT", "PRIPRAVA SHEME"},
    {&TfmCmpStru::nizEqual, "SHEMAS ARE EQUAL", "NI RAZLIK"},
    {&TfmCmpStru::nizTooMany, "MORE THAN 500 ERRORS", "VEČ KOT 500 NAPAK"},
    {&TfmCmpStru::nizHeadType, "TYPE", "TIP"},
    {&TfmCmpStru::nizHeadName, "NAME", "IME"},
    {&TfmCmpStru::nizHeadDiff, "SOURCE   -->  ORIGINAL", "NEPRAVILNO   -->  PRAVILNO"},
};

const QString sfgFilter = QStringLiteral("SFG|*.sfg");
const QString dfrFilter = QStringLiteral("DFR|*.dfr");

}  // namespace

TfmCmpStru::TfmCmpStru(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmCmpStru>()), cancel_(std::make_shared<std::atomic<bool>>(false))
{
    ui->setupUi(this);
    shell::typedInCapitals(ui->edUser);
    // The chosen type goes to the server as it is shown; takeSnapshot sends "ALL" as an empty
    // type.
    ui->cbType->addItems({"ALL", "TABLE", "TRIGGER ", "PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "SEQUENCE",
                      "INDEX"});
    ui->cbType->setCurrentText(QStringLiteral("TABLE"));

    // Three columns: type, name and difference; fillGrid sets their headings.
    ui->sgError->setColumnCount(3);
    ui->sgError->setColumnWidth(0, 80);
    ui->sgError->setColumnWidth(1, 89);
    ui->sgError->setColumnWidth(2, 506);
    ui->sgError->verticalHeader()->hide();
    ui->sgError->horizontalHeader()->setStretchLastSection(true);

    // Single-shot; only showEvent in automatic mode starts it.
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(kStartDelayMs);
    tiStart->setSingleShot(true);
    connect(tiStart, &QTimer::timeout, this, [this] { tiStartTimer(); });

    connect(ui->tbOpenOriginal, &QToolButton::clicked, this, [this] { showPage(SourcePage); });
    connect(ui->mmShowOriginal, &QAction::triggered, this, [this] { showPage(SourcePage); });
    connect(ui->tbOpenCurrent, &QToolButton::clicked, this, [this] { showPage(DestPage); });
    connect(ui->mmShowCurrent, &QAction::triggered, this, [this] { showPage(DestPage); });
    connect(ui->tbCreate, &QToolButton::clicked, this, [this] { showPage(CreatePage); });
    connect(ui->mmCreate, &QAction::triggered, this, [this] { showPage(CreatePage); });
    connect(ui->tbCompare, &QToolButton::clicked, this, [this] { showPage(ComparePage); });
    connect(ui->mmCompare, &QAction::triggered, this, [this] { showPage(ComparePage); });
    shell::onClick(this, {{ui->mmExit, &QWidget::close}});

    shell::onClick(this, {{ui->btCreate, &TfmCmpStru::btCreateClick}, {ui->spSave, &TfmCmpStru::spSaveClick},
                           {ui->btCompare, &TfmCmpStru::btCompareClick}, {ui->btSaveDiff, &TfmCmpStru::btSaveDiffClick},
                           {ui->btPrint, &TfmCmpStru::btPrintClick}});
    // Both buttons of each pair load with an empty path, so loadInto asks for the file.
    for (QPushButton* source : {ui->btFileSource, ui->btfSource})
        connect(source, &QPushButton::clicked, this, [this] { loadSource(); });
    for (QPushButton* dest : {ui->btFileDest, ui->btfDest})
        connect(dest, &QPushButton::clicked, this, [this] { loadDest(); });
    // currentCellChanged passes the new row first; showEntry clears the memo for rows outside the
    // differences.
    connect(ui->sgError, &QTableWidget::currentCellChanged, this, [this](int row) { showEntry(row); });
    // The suffix picks each editor's tool buttons and font spin box by object name, for example
    // "tbSaveS" for the reference editor.
    connectEditorTools(ui->meSource, QStringLiteral("S"));
    connectEditorTools(ui->meDest, QStringLiteral("D"));

    // The texts are set before fillGrid, which uses the heading texts.
    applyLanguage();
    ui->pcPages->hide();
    ui->laKind->clear();
    ui->laStatus->clear();
    ui->edUser->setText(main.connUser.toUpper());
    fillGrid();
    showConnection(main.connUser, main.connServer);
    ActiveControl = ui->tbCompare;
}

// Tells a still-running snapshot worker to stop; the worker holds its own share of the flag, so
// the flag outlives the window.
TfmCmpStru::~TfmCmpStru() { cancel_->store(true); }

void TfmCmpStru::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

void TfmCmpStru::connectEditorTools(platform::Editor* editor, const QString& s)
{
    // tool captures the suffix by reference and is only called within this function.
    auto tool = [this, &s](const char* name) { return findChild<QToolButton*>(QLatin1String(name) + s); };
    auto* nameEdit = editor == ui->meSource ? ui->edFileSource : ui->edFileDest;
    connect(tool("tbSave"), &QToolButton::clicked, this, [this, editor, nameEdit] { saveEditor(editor, nameEdit); });
    // The report is built at each click, so it prints the editor's current lines under its current
    // file name.
    auto report = [editor, nameEdit] {
        platform::Report r;
        r.title = nameEdit->text();
        r.lines = editor->lines();
        r.font = QFont(editor->fontName(), 10);
        return r;
    };
    connect(tool("tbPrint"), &QToolButton::clicked, this, [report] { platform::previewReport(report()); });
    connect(tool("tbPrintSetup"), &QToolButton::clicked, this, [report] { platform::printReportWithDialog(report()); });
    connect(tool("tbCopy"), &QToolButton::clicked, editor, &platform::Editor::copy);
    connect(tool("tbCut"), &QToolButton::clicked, editor, &platform::Editor::cut);
    connect(tool("tbPaste"), &QToolButton::clicked, editor, &platform::Editor::paste);
    connect(tool("tbSelectAll"), &QToolButton::clicked, editor, [editor] { editor->selectAll(true); });
    connect(tool("tbFind"), &QToolButton::clicked, editor, [editor] { platform::showFindDialog(editor); });
    connect(tool("tbReplace"), &QToolButton::clicked, editor, [editor] { platform::showReplaceDialog(editor); });
    auto* size = findChild<QSpinBox*>(QStringLiteral("seFontSize") + s);
    // The spin box is in points with 10 as the base size, so 12 zooms by +2.
    connect(size, &QSpinBox::valueChanged, editor, [editor](int points) { editor->zoomTo(points - 10); });
}

void TfmCmpStru::showPage(Page page)
{
    // Titles in Page order; the enum value indexes both this array and the stacked pages.
    static constexpr QString TfmCmpStru::*titles[] = {&TfmCmpStru::nizCreateSource, &TfmCmpStru::nizSource,
                                                      &TfmCmpStru::nizDestination, &TfmCmpStru::nizCompare};
    ui->pcPages->setCurrentIndex(int(page));
    ui->pcPages->show();
    ui->laKind->setText(this->*titles[page]);
}

bool TfmCmpStru::snapshotRunning() const { return runner()->isRunning(); }

void TfmCmpStru::btCreateClick()
{
    // A click while a snapshot is running is ignored.
    if (snapshotRunning())
        return;
    ui->meTemp->clear();
    ui->meTemp->hide();
    ui->laStatus->setText(nizCreating);
    ui->spSave->setEnabled(false);
    ui->btCreate->setEnabled(false);
    // The lines are cleared at the start and only filled again when the snapshot succeeds.
    snapshotLines_.clear();

    cmpstru::SnapshotRequest request{ui->edUser->text(), ui->edName->text(), ui->cbType->currentText()};
    // The worker writes into this shared list and the finish callback reads it; the cancel flag
    // and a guarded pointer to the window are copied into the worker.
    auto lines = std::make_shared<QStringList>();
    auto cancel = cancel_;
    QPointer<TfmCmpStru> self = this;
    OracleSession* session = main.osOracle;
    // Copied so the worker never reads the window's member.
    const QString preparing = nizPreparing;
    runner()->run(
        session,
        [session, request, lines, cancel, self, preparing] {
            *lines = cmpstru::takeSnapshot(
                session, request,
                [self, preparing](int count) {
                    // Progress arrives on the worker thread; the update is queued to the window's
                    // thread and checks self again there, since the window may be gone. It shows
                    // the preparing text, then the line count after each 500 lines.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, preparing, count] {
                            if (self)
                                self->ui->laStatus->setText(count == 0 ? preparing
                                                                   : preparing + QStringLiteral(" %1").arg(count));
                        },
                        Qt::QueuedConnection);
                },
                cancel.get());
        },
        [this, lines](const RunOutcome& outcome) {
            // Create is re-enabled on failure and success alike.
            ui->btCreate->setEnabled(true);
            if (!outcome.ok) {
                // In automatic mode the error is kept for endAuto instead of being shown.
                if (pAuto)
                    autoFailure_ = outcome.errorMessage;
                else
                    reportError(ora::OracleError(outcome.errorCode, outcome.errorMessage));
                // Emitted on failure too, since snapshotTaken drives the automatic run.
                emit snapshotTaken(false);
                return;
            }
            snapshotLines_ = *lines;
            ui->meTemp->setPlainText(snapshotLines_.join(u'\n'));
            ui->spSave->setEnabled(true);
            ui->laStatus->clear();
            ui->meTemp->show();
            emit snapshotTaken(true);
        });
}

void TfmCmpStru::rememberFolder(const QString& path)
{
    // The folder of the file becomes the start folder of the later file dialogs.
    main.CurrentCheckInitDir = QFileInfo(path).absolutePath();
}

void TfmCmpStru::fileFailure(const QString& text)
{
    if (pAuto)
        autoFailure_ = text;
    else
        platform::showMessage(text);
}

bool TfmCmpStru::spSaveClick()
{
    // In automatic mode the snapshot goes to edfDest without a dialog; the comparison then loads
    // that file as the current snapshot.
    QString path = pAuto ? ui->edfDest->text()
                         : platform::saveFileName({QString(), main.CurrentCheckInitDir, sfgFilter, QStringLiteral("sfg"), QString()});
    if (path.isEmpty())
        return false;
    const QString local = platform::localPathForWrite(path);
    if (!platform::writeTextLines(local, snapshotLines_)) {
        fileFailure(QStringLiteral("Cannot write %1").arg(path));
        return false;
    }
    // The folder is remembered only for interactive saves.
    if (!pAuto)
        rememberFolder(local);
    ui->pcPages->hide();
    ui->laKind->clear();
    ui->spSave->setEnabled(false);
    return true;
}

bool TfmCmpStru::loadInto(platform::Editor* editor, QLineEdit* nameEdit, const QString& given)
{
    QString path = given;
    // An empty path asks the user; cancelling returns false with no message.
    if (path.isEmpty()) {
        path = platform::openFileName({QString(), main.CurrentCheckInitDir, sfgFilter, QStringLiteral("sfg"), QString()});
        if (path.isEmpty())
            return false;
        rememberFolder(path);
    }
    if (!editor->loadFile(path)) {
        fileFailure(QStringLiteral("Cannot read %1").arg(path));
        return false;
    }
    nameEdit->setText(QFileInfo(platform::localPath(path)).fileName());
    // Only in interactive mode, and only when the path differs, does the path field take the
    // display form of the loaded file; in automatic mode the fields keep the batch paths.
    if (editor == ui->meSource && ui->edfSource->text() != path && !pAuto)
        ui->edfSource->setText(platform::displayPath(platform::localPath(path)));
    if (editor == ui->meDest && ui->edfDest->text() != path && !pAuto)
        ui->edfDest->setText(platform::displayPath(platform::localPath(path)));
    return true;
}

bool TfmCmpStru::loadSource(const QString& path) { return loadInto(ui->meSource, ui->edFileSource, path); }
bool TfmCmpStru::loadDest(const QString& path) { return loadInto(ui->meDest, ui->edFileDest, path); }

void TfmCmpStru::saveEditor(platform::Editor* editor, QLineEdit* nameEdit)
{
    // The dialog proposes the editor's current file name.
    const QString path =
        platform::saveFileName({QString(), main.CurrentCheckInitDir, sfgFilter, QStringLiteral("sfg"), nameEdit->text()});
    if (path.isEmpty())
        return;
    if (!editor->saveFile(path)) {
        // Always a message, as only the editor's save button calls this.
        platform::showMessage(QStringLiteral("Cannot write %1").arg(path));
        return;
    }
    rememberFolder(path);
    nameEdit->setText(QFileInfo(path).fileName());
}

void TfmCmpStru::btCompareClick()
{
    // Old results are cleared and the grid emptied before the checks, so a refused comparison
    // leaves no stale differences behind.
    bError.clear();
    stNapak = 0;
    pNapake = false;
    fillGrid();
    // Both texts come from the editors, so unsaved edits are compared; the current text is checked
    // first.
    const QString current = ui->meDest->textLf();
    const QString reference = ui->meSource->textLf();
    // A text of fewer than three characters counts as empty.
    if (current.size() < 3) {
        platform::showMessage(nizDestEmpty);
        return;
    }
    if (reference.size() < 3) {
        platform::showMessage(nizSourceEmpty);
        return;
    }
    cmpstru::Comparison result;
    {
        shell::BusyCursor busy;
        result = cmpstru::compareSnapshots(reference, current, cmpstru::CompareTexts::forLanguage(main.slovenian()));
    }
    bError = std::move(result.entries);
    stNapak = int(bError.size());
    // The list stops at the limit; the automatic run writes the warning to the error output
    // instead of a message and goes on with the entries found.
    if (result.limitReached) {
        if (pAuto) {
            std::fprintf(stderr, "%s\n", qPrintable(nizTooMany));
            std::fflush(stderr);
        } else {
            platform::showMessage(nizTooMany);
        }
    }
    fillGrid();
    pNapake = stNapak > 0;
    // In automatic mode an equal result stays silent.
    if (!pNapake && !pAuto)
        platform::showMessage(nizEqual);
}

void TfmCmpStru::fillGrid()
{
    ui->sgError->clearContents();
    ui->sgError->setHorizontalHeaderLabels({nizHeadType, nizHeadName, nizHeadDiff});
    // At least one row, so an empty grid still shows a line.
    ui->sgError->setRowCount(std::max(1, stNapak));
    for (int i = 0; i < stNapak; ++i) {
        const cmpstru::tipError& e = bError[size_t(i)];
        ui->sgError->setItem(i, 0, new QTableWidgetItem(e.tip));
        ui->sgError->setItem(i, 1, new QTableWidgetItem(e.ime));
        ui->sgError->setItem(i, 2, new QTableWidgetItem(cmpstru::gridText(e)));
    }
    ui->btSaveDiff->setEnabled(stNapak > 0);
    ui->meError->clear();
    // When the current cell changes, currentCellChanged lets showEntry put the first entry into
    // meError.
    if (stNapak > 0)
        ui->sgError->setCurrentCell(0, 0);
}

void TfmCmpStru::showEntry(int row)
{
    // The single empty row of an empty grid, or any row past the differences, clears the memo.
    if (row < 0 || row >= stNapak) {
        ui->meError->clear();
        return;
    }
    ui->meError->setPlainText(cmpstru::memoText(bError[size_t(row)]));
}

bool TfmCmpStru::btSaveDiffClick()
{
    // In automatic mode pShraniDir is the whole path of the difference file, built by
    // batchCompare.
    const QString path =
        pAuto ? pShraniDir : platform::saveFileName({QString(), main.CurrentCheckInitDir, dfrFilter, QStringLiteral("dfr"), QString()});
    if (path.isEmpty())
        return false;
    // The file starts with the lines of main.meVhod, then one heading line and indented detail
    // lines per difference.
    if (!platform::writeTextLines(platform::localPathForWrite(path), cmpstru::differenceFileLines(main.meVhod, bError))) {
        fileFailure(QStringLiteral("Cannot write %1").arg(path));
        return false;
    }
    ui->pcPages->hide();
    ui->laKind->clear();
    ui->spSave->setEnabled(false);
    ui->btSaveDiff->setEnabled(false);
    return true;
}

void TfmCmpStru::btPrintClick()
{
    // A new report each time, holding the same lines as the difference file.
    TfmReport report;
    report.qrText = cmpstru::differenceFileLines(main.meVhod, bError);
    report.Preview();
}

void TfmCmpStru::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // autoStarted_ lets the run start only on the first showing.
    if (pAuto && !autoStarted_) {
        autoStarted_ = true;
        tiStart->start();
    }
}

void TfmCmpStru::tiStartTimer()
{
    tiStart->stop();
    // The automatic run always uses this fixed user, name pattern and type.
    ui->edUser->setText(QStringLiteral("VLMR"));
    ui->edName->setText(QStringLiteral("%"));
    ui->cbType->setCurrentText(QStringLiteral("TABLE"));
    showPage(CreatePage);
    // Connected for one emission only, and before btCreateClick, so the next snapshotTaken drives
    // exactly one autoAfterSnapshot.
    connect(this, &TfmCmpStru::snapshotTaken, this, &TfmCmpStru::autoAfterSnapshot, Qt::SingleShotConnection);
    btCreateClick();
}

void TfmCmpStru::autoAfterSnapshot(bool ok)
{
    // Each failing step leaves its text in autoFailure_; spSaveClick writes the snapshot to
    // edfDest.
    if (!ok || !spSaveClick()) {
        endAuto(autoFailure_);
        return;
    }
    showPage(ComparePage);
    // The reference is edfSource; the current snapshot is the file just written to edfDest.
    if (!loadSource(ui->edfSource->text()) || !loadDest(ui->edfDest->text())) {
        endAuto(autoFailure_);
        return;
    }
    btCompareClick();
    // Differences are saved only when some were found; finding none is still a success.
    if (pNapake && !btSaveDiffClick()) {
        endAuto(autoFailure_);
        return;
    }
    endAuto(QString());
}

void TfmCmpStru::endAuto(const QString& failure)
{
    // A receiver of autoRunEnded may close or delete the window, so the guarded pointer is checked
    // before close.
    QPointer<TfmCmpStru> self = this;
    emit autoRunEnded(failure.isEmpty(), failure);
    if (self)
        close();
}

void TfmCmpStru::FormClose()
{
    // Stops a pending start and tells a running snapshot to stop.
    tiStart->stop();
    cancel_->store(true);
}

void TfmCmpStru::batchCompare(shell::BatchCall& call)
{
    call.context.userVhodniParametri();
    auto* w = call.create<TfmCmpStru>(QStringLiteral("TfmCmpStru"));
    // When no window is created the command does nothing more.
    if (!w)
        return;
    w->pAuto = true;
    w->ui->edfSource->setText(call.line.p1);
    w->ui->edfDest->setText(call.line.p2);
    // Without a third parameter a default file name is used; batchFileName turns it into the final
    // path.
    const QString p3 = call.line.p3.isEmpty() ? QStringLiteral("a:\\razlike.txt") : call.line.p3;
    w->pShraniDir = call.batchFileName(p3, QStringLiteral("DF"));
    // failed is read after call.show returns; the connected lambda sets it when the run ends with
    // a failure.
    bool failed = false;
    QObject::connect(w, &TfmCmpStru::autoRunEnded, w, [&failed, &call](bool ok, const QString& failure) {
        if (ok)
            return;
        failed = true;
        std::fprintf(stderr, "COMPARE %s %s: %s\n", qPrintable(call.line.p1), qPrintable(call.line.p2),
                     qPrintable(failure));
        std::fflush(stderr);
    });
    call.show(w, shell::Shown::Modal);
    if (failed)
        call.keepProgramOpen();
}
