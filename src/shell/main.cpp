#include "shell/main.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/ifileinfo.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batch.h"
#include "shell/deferredicons.h"
#include "shell/language.h"
#include "shell/locallists.h"
#include "shell/macros.h"
#include "shell/startup.h"
#include "shell/toolwindow.h"
#include "ui_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <array>
#include <functional>
#include <utility>

TfmMain* fmMain = nullptr;

namespace {

// Captions and hints of the menu and toolbar in Slovenian.
const shell::SlovenianText slovenianTexts[] = {
    {"mmConnDisc", "&Prijava/Odjava"},
    {"mmConnect", "Prijava"},
    {"mmDisconnect", "Odjava"},
    {"mmSetup", "Nastavitve"},
    {"mmUserComments", "Komentarji"},
    {"mmWorkSheet", "P&oizvedbe"},
    {"mmNormal", "Klasične"},
    {"mmMasterDetail", "Oče/otrok"},
    {"mmScript", "Skripta"},
    {"mmProject", "&Verzije"},
    {"Project1", "Projekt"},
    {"mmVersionCheck", "Verzije"},
    {"mmInstalations", "Instalacije"},
    {"mmEditPL", "&Urejevalnik"},
    {"mmExecScript", "&Skripte"},
    {"mmStructures", "S&trukture"},
    {"mmTabStru", "Tabele"},
    {"mmPLSQLStru", "PL/SQL bloki"},
    {"mmGrantRevokerights", "Pravice"},
    {"mmStatus", "&Napake"},
    {"mmCompare", "Ra&zno"},
    {"mmActivateLargeRB", "Velik RB Online"},
    {"mmVelmoraLOGactivities", "Prijava/Odjava"},
    {"mmShowVELMORAlog", "Prikaži VELMORA log"},
    {"mmShowOraclesfile", "Prikaži Oracle datoteko"},
    {"mmPipe", "Pipe"},
    {"mmSistemskiParametri", "Sistemski parametri"},
    {"mmRestrictedEnable", "Omejitev prijav na Oracle"},
    {"mmRestrictedDisable", "Sprostitev prijav na Oracle"},
    {"mmShowSession", "Prikaz nedovoljenih prijav"},
    {"mmLongLogin", "Predolge prijave"},
    {"mmRefreshTables", "Osveževanje tabel"},
    {"mmCompare2", "Primerjava struktur"},
    {"mmChecktables", "Preveri tabele"},
    {"mmRepairtables", "Popravi Tabelo"},
    {"mmConstraints", "Iskanje ukinjenih konstraintov"},
    {"mmSearchfordisabledtriggers", "Iskanje ukinjenih triggerjev"},
    {"mmSQLUtil", "Razni programi"},
    {"mmTablesreccount", "Tabele-pomožni progami"},
    {"mmSistem", "Oracle-pregled"},
    {"mmGenerateProc", "generiraj Replace proceduro"},
    {"mmInstalationsformoreusers", "Več uporabnikov-hosting"},
    {"mmLockAudit", "Sistemska opravila"},
    {"mmLock", "Zaklepanje"},
    {"mmAudit", "Auditing"},
    {"mmKocka", "Kocka"},
    {"mmTableLength", "Dolžine tabel"},
    {"mmAbout", "Pomoč"},
    {"mmExit", "&Konec"},
    // Toolbar buttons: the hint is also the text of the button.
    {"tbConnect", "Prijava", "Prijava"},
    {"tbWorkSheet", "Poizvedbe", "Poizvedbe"},
    {"tbMasterDetail", "Poizvedbe-Oče/otrok", "Poizvedbe-Oče/otrok"},
    {"tbWSPart", "Poizvedbe-skripta", "Poizvedbe-skripta"},
    {"tbEditPL", "Urejevalnik PL/SQL skript", "Urejevalnik PL/SQL skript"},
    {"tbOpenProject", "Verzije", "Verzije"},
    {"tbExecScript", "Izvajanje Skript", "Izvajanje Skript"},
    {"tbErrors", "Pregled napak", "Pregled napak"},
    {"tbStructures", "Strukture tabel,podatki,odvisnosti,indeksi", "Strukture tabel,podatki,odvisnosti,indeksi"},
    {"tbPLBlocks", "Strukture PL/SQL blokov", "Strukture PL/SQL blokov"},
    {"tbMin", "Zmanjševanje glavne forme", "Zmanjševanje glavne forme"},
    {"tbOkna", "Prikaz odprtih oken", "Prikaz odprtih oken"},
    {"tbExit", "Izhod iz programa", "Izhod iz programa"},
};

// Calls `then` from the event loop once the window has been painted, hidden or
// destroyed.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, QObject* owner, std::function<void()> then)
        : QObject(owner), then_(std::move(then))
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &FirstPaintWatch::done);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Hide)
            done();
        return false;
    }

private:
    void done()
    {
        if (std::exchange(done_, true))
            return;
        QMetaObject::invokeMethod(parent(), then_, Qt::QueuedConnection);
        deleteLater();
    }

    std::function<void()> then_;
    bool done_ = false;
};

// The toolbar's buttons and the style's pictures they show.
std::array<std::pair<QAction*, QStyle::StandardPixmap>, 14> toolbarPictures(const Ui::TfmMain& ui)
{
    return {{
        {ui.tbConnect, QStyle::SP_DriveNetIcon},
        {ui.tbWorkSheet, QStyle::SP_FileDialogDetailedView},
        {ui.tbMasterDetail, QStyle::SP_FileDialogListView},
        {ui.tbWSPart, QStyle::SP_FileIcon},
        {ui.tbEditPL, QStyle::SP_FileDialogContentsView},
        {ui.tbOpenProject, QStyle::SP_FileDialogInfoView},
        {ui.tbExecScript, QStyle::SP_MediaPlay},
        {ui.tbErrors, QStyle::SP_MessageBoxWarning},
        {ui.tbStructures, QStyle::SP_DirIcon},
        {ui.tbPLBlocks, QStyle::SP_DirLinkIcon},
        {ui.tbMin, QStyle::SP_TitleBarShadeButton},
        {ui.tbOkna, QStyle::SP_TitleBarNormalButton},
        {ui.ToolButton4, QStyle::SP_ComputerIcon},
        {ui.tbExit, QStyle::SP_DialogCloseButton},
    }};
}

}  // namespace

TfmMain::TfmMain(QWidget* parent) : TfmMain(QStringList(), parent) {}

TfmMain::TfmMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfmMain>())
{
    create(arguments);
}

TfmMain::~TfmMain()
{
    if (fmMain == this)
        fmMain = nullptr;
}

QMdiArea* TfmMain::mdiArea() const { return ui->mdiArea; }

void TfmMain::create(const QStringList& arguments)
{
    // The menu bar and toolbar ask for their extension buttons' pictures as they are
    // created; those are made once they are shown.
    shell::deferExtensionIcons();
    ui->setupUi(this);
    fmMain = this;

    OracleSession::setBusyCursorHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    popMain = new QMenu(this);
    popMain->setObjectName(QStringLiteral("popMain"));
    popMain->addAction(QStringLiteral("ORACLE:"));
    popMain->addSeparator();
    miVersion = popMain->addAction(QString());
    miVersion->setObjectName(QStringLiteral("miVersion"));
    miServer = popMain->addAction(QString());
    miServer->setObjectName(QStringLiteral("miServer"));
    miUser = popMain->addAction(QString());
    miUser->setObjectName(QStringLiteral("miUser"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popMain->popup(mapToGlobal(at)); });

    pmOkna = new QMenu(this);
    pmOkna->setObjectName(QStringLiteral("pmOkna"));

    tiCloseForm = new QTimer(this);
    tiCloseForm->setObjectName(QStringLiteral("tiCloseForm"));
    tiCloseForm->setInterval(shell::closeTimerInterval());
    connect(tiCloseForm, &QTimer::timeout, this, [this] {
        // A window that a batch command opened and that still works keeps the program
        // open: the timer looks again a second later.
        if (batchWindowsBusy())
            return;
        tiCloseForm->stop();
        closeWithoutQuestion();
    });

    mmActivateLargeRB = ui->mmActivateLargeRB;
    const QList<QAction*> utilities = ui->mmCompare->actions();
    const qsizetype at = utilities.indexOf(ui->mmInstalationsformoreusers);
    instalationsSeparator_ = at > 0 ? utilities[at - 1] : nullptr;
    if (instalationsSeparator_)
        instalationsSeparator_->setVisible(false);
    // The menus that need a connection start disabled, as their toolbar buttons do.
    for (QMenu* menu : {ui->mmWorkSheet, ui->mmProject, ui->mmStructures, ui->mmCompare})
        menu->menuAction()->setEnabled(false);
    for (QAction* item : {ui->mmEditPL, ui->mmExecScript, ui->mmStatus})
        item->setEnabled(false);
    // Until the window is first painted the toolbar's buttons hold an empty picture of
    // their size: the style's pictures are decoded from several images each, work that
    // the first sight of the window does not wait for (see event()).
    const QIcon blank = [this] {
        QPixmap empty(ui->ToolBar1->iconSize());
        empty.fill(Qt::transparent);
        return QIcon(empty);
    }();
    for (const auto& button : toolbarPictures(*ui))
        button.first->setIcon(blank);
    connectActions();

    // Creation. The counters, flags and macro tables start at their declared values.
    // The window opens at its designed size where the screen has room for it, so that a
    // tool window shown at its own designed size fits its work area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableGeometry().size() - QSize(40, 60)));
    if (layout())
        layout()->activate();
    visinaCela = height();
    visinaSlika = ui->mdiArea->height();
    readSettings(screenMetrics());

    shell::takeRunParameters(*this, arguments.mid(0, 4));
    const std::optional<QStringList> lines = shell::commandLines(*this, true);
    if (!lines)
        commandFileError_ = shell::commandFileName(*this);
    meVhodParam = lines.value_or(QStringList());
    shell::takeStartupLines(*this, meVhodParam);
    if (shell::asksForHostedRun(*this)) {
        const std::optional<QStringList> hosts = shell::readVecInstalacij();
        currMoreInstall = hosts.has_value();
        meVhod = hosts.value_or(QStringList());
    }

    applyLanguage();
    mainString = windowTitle();
    if (slovenian())
        ui->mmRefreshTables->setVisible(false);
    if (currMinimizedMain == QLatin1String("D"))
        toggleMinimized(true);
    if (!commandFileError_.isEmpty()) {
        batchUnusable();
        platform::showMessage((slovenian() ? QStringLiteral("Ne morem prebrati datoteke z ukazi ")
                                           : QStringLiteral("Cannot read the command file ")) +
                              commandFileError_);
    }
}

void TfmMain::applyLanguage()
{
    setSharedTexts();
    setMessageLanguage(currLanguage);
    const TIFileInfo program(QCoreApplication::applicationFilePath());
    p_verzijaPLSQL = QStringLiteral("     Ver.%1 (%2) ").arg(program.FsFileVersion, program.aiFileDateString());
    setWindowTitle(nizMain + p_verzijaPLSQL);
    ui->mmStructures->menuAction()->setToolTip(QStringLiteral("Table Structures"));
    shell::applyLanguage(this, slovenian(), slovenianTexts);
}

void TfmMain::setToolbarIcons()
{
    // A window opened over this one before the pictures came (the login at start) is
    // shown first: the pictures wait until it has been painted, or has gone.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && modal != this && modal->isVisible() && !modal->testAttribute(Qt::WA_Mapped)) {
        new FirstPaintWatch(modal, this, [this] { setToolbarIcons(); });
        return;
    }
    for (const auto& [action, picture] : toolbarPictures(*ui))
        action->setIcon(style()->standardIcon(picture));
}

shell::ScreenMetrics TfmMain::screenMetrics() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(0, 0);
    return {size.width(), size.height(), width()};
}

// --- Activation and shutdown ---------------------------------------------------------------

bool TfmMain::event(QEvent* event)
{
    // Once the window has been painted, the toolbar gets its pictures from the event loop.
    if (event->type() == QEvent::Paint && !toolbarIconsQueued_) {
        toolbarIconsQueued_ = true;
        QMetaObject::invokeMethod(this, &TfmMain::setToolbarIcons, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || activationQueued_)
        return;
    // Activation runs from the event loop, not inside the window system's event.
    activationQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        activationQueued_ = false;
        FormActivate();
    });
}

void TfmMain::FormActivate()
{
    // One activation at a time, and none while a logon is under way: the windows they
    // open make the main window active again when they close.
    if (activating_ || loggingOn_ || closing_)
        return;
    const FlagScope activation(activating_);
    // Nothing to run, and nobody to tell it but standard error (done at creation).
    if (!commandFileError_.isEmpty() && platform::unattended()) {
        closeWithoutQuestion();
        return;
    }

    if (!osOracle->isConnected()) {
        tbConnectClick();
        if (closing_)
            return;
    }

    QString hosting;
    if (aliJeVecInstacijNaTrenutniInstanci(connServer)) {
        bool readable = true;
        try {
            openWith(quDsDyn, {"select * from ZAQI_UTIL.ZAQI_INSTALATIONS"});
            quDsDyn->close();
        } catch (const ora::OracleError&) {
            readable = false;
        }
        if (readable)
            hosting = QStringLiteral("  (MULTIUSER)");
        ui->mmInstalationsformoreusers->setVisible(readable);
        if (instalationsSeparator_)
            instalationsSeparator_->setVisible(readable);
    }
    setWindowTitle(nizMain + QStringLiteral("  ") + connUser + u'@' + connServer + QStringLiteral("  Oracle:") +
                   ORACLEVersionAll + hosting + p_verzijaPLSQL);

    // The run happens once: the flag is down before it starts, so that an activation
    // while it runs (a window it opens closes) cannot start it again.
    const bool first = prvicNaFormi;
    prvicNaFormi = false;
    if (first && declRunParam && osOracle->isConnected()) {
        // A hosted run goes through the installations with an interpreter of its own;
        // a single run goes through the lines once.
        if (currMoreInstall) {
            runHostedInstallations();
        } else {
            currUserIndex = -1;
            IzvediCeloSkripto(this);
        }
        if (closing_)
            return;
    }

    currMacros = platform::readTextLines(shell::macroFilePath(currMacroFile)).value_or(QStringList());
    declRunParam = false;
    najdiglavnegaUserja();
    ui->mmKocka->setVisible(!currCubeCompany.isEmpty());
}

bool TfmMain::takeLargeRBOffline()
{
    if (currLargeRB != QLatin1String("D"))
        return true;
    currLargeRB = QStringLiteral("N");
    mmActivateLargeRB->setChecked(true);
    return mmActivateLargeRBClick(this);
}

void TfmMain::closeWithoutQuestion()
{
    closeWithoutQuestion_ = true;
    close();
    // Kept open by a window: a later close is the user's, with every question.
    closeWithoutQuestion_ = false;
}

void TfmMain::showMainConnection(const QString& user, const QString& alias)
{
    setWindowTitle(mainString + shell::connectionSuffix(user, alias));
}

std::optional<QPoint> TfmMain::toolbarOnlyPosition() const
{
    if (!ui->mdiArea->isHidden())
        return std::nullopt;
    return pos();
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // A close asked for while the questions are open (a timer, a second Exit) waits for
    // their answer.
    if (askingToClose_) {
        event->ignore();
        return;
    }
    bool agreed = false;
    {
        FlagScope asking(askingToClose_);
        agreed = toolWindowsAgreeToClose() && (closeWithoutQuestion_ || endTransactionOnClose());
    }
    if (!agreed) {
        event->ignore();
        return;
    }
    closing_ = true;
    takeLargeRBOffline();
    event->accept();
}

bool TfmMain::toolWindowsAgreeToClose()
{
    // A copy: a window's question may close another window, which is then not asked.
    const QList<QPointer<shell::ToolWindow>> windows(toolWindows().cbegin(), toolWindows().cend());
    for (const QPointer<shell::ToolWindow>& w : windows)
        if (w && !w->isClosed() && !w->agreesToProgramClose())
            return false;
    return true;
}

bool TfmMain::endTransactionOnClose()
{
    if (!osOracle->isConnected() || !(osOracle->inTransaction() || SessionInTransaction()))
        return true;
    const QString question = slovenian() ? QStringLiteral("Shrani trenutno transakcijo?")
                                         : QStringLiteral("Commit current transaction");
    const int answer = messageDialog(question, platform::DialogType::Notice,
                                     platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel, 0);
    if (answer != platform::mr::Yes && answer != platform::mr::No)
        return false;
    const bool commit = answer == platform::mr::Yes;
    const QString database = osOracle->logonDatabase();
    return shell::ToolWindow::guarded([&] {
        for (shell::ToolWindow* w : toolWindows())
            if (auto* holder = dynamic_cast<shell::TransactionWindow*>(w); holder && holder->jeVTransakciji(database))
                holder->endTransaction(commit);
        if (commit)
            osOracle->commit();
        else
            osOracle->rollback();
    });
}
