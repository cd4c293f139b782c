#pragma once
// The main window and application context. One instance, reached everywhere through
// fmMain: it carries the main state and the shared session with its work queries
// (MainContext), the window bookkeeping and the shared operations that look at windows.
//
// Life of the window:
//   - creation reads MONITOR.INI (and the saved passwords), takes the run parameters
//     (startup.h: the command lines, the first CONNECT and every LANGUAGE line), sets
//     the texts of the language and, when asked, the toolbar-only size;
//   - every activation (also when a modal window closes) logs on when the session is
//     not connected, sets the caption, runs the command lines once (the first
//     activation only, after a logon), reloads the macro text and looks up the hosted
//     installation of the user;
//   - closing writes no settings; a large rollback segment that a batch brought online is
//     put offline first. Closing the main window ends the program. Before that every
//     open tool window is asked in turn what closing would lose
//     (shell::ToolWindow::agreesToProgramClose: a record being edited is posted, then
//     queryProgramClose: unsaved text, a transaction of a session of its own ...); the first that refuses (Cancel, a Save that failed) keeps the program
//     and every window open, and the windows after it are not asked. Then, when the
//     user closes it (Exit, the close box, the window manager) while the main session
//     holds an open transaction, it asks whether to commit: Yes commits, No rolls back
//     (each with the pending changes of the windows that keep their own,
//     shell::TransactionWindow), Cancel keeps the program open. The program's own closes
//     (the batch's close timer, a failed rights test, the login dialog's Exit) ask the
//     tool windows too, but not about the main session's transaction. Once the close
//     is agreed the windows go with the program without a further question.
// The tool windows live in the MDI area (mdiArea); the menu and toolbar handlers create
// them through the window registry (toolwindows.h).
#include "shell/batchcommands.h"
#include "shell/maincontext.h"
#include "shell/toolwindows.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QTimer;

namespace Ui {
class TfmMain;
}

class TfmMain : public QMainWindow, public MainContext, public shell::BatchHost {
    Q_OBJECT
public:
    // Creation for interactive use (no arguments).
    explicit TfmMain(QWidget* parent = nullptr);
    // Creation with the program's arguments (without the program's name). A command file
    // named after "@" that cannot be read is reported (naming the file); nothing runs.
    explicit TfmMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfmMain() override;

    // --- Components --------------------------------------------------------------------
    QMenu* popMain = nullptr;     // "ORACLE:", a separator, then the three lines below
    QAction* miVersion = nullptr;
    QAction* miServer = nullptr;
    QAction* miUser = nullptr;
    QMenu* pmOkna = nullptr;      // window chooser and window list
    QTimer* tiCloseForm = nullptr;  // 1000 ms, off: closes the window after a batch run
    QAction* mmActivateLargeRB = nullptr;  // checked: the large rollback segment is online
    QMdiArea* mdiArea() const;

    // --- Window bookkeeping ---------------------------------------------------------------
    int trenOkna = 0;
    QList<QPointer<QWidget>> aTrenOkna;   // the windows offered in the last pop-up list
    std::function<void()> lastPMFunction; // what the chooser's "New" runs
    int visinaCela = 0;        // height of the window at creation
    int visinaSlika = 0;       // height of its picture area at creation
    QString mainString;        // the caption right after creation

    // --- Activation and logon --------------------------------------------------------------
    // What an activation does; the window calls it (once at a time, later activations
    // during one are dropped) when it becomes the active window.
    void FormActivate();
    // The logon flow: the login dialog for osOracle, the rights test (a failure shows
    // nizMissingRights and closes the window), the audit storage class into p_hostAudit
    // (in audit mode: class "N" closes the window, the others log on a second time by
    // themselves, "Z" as the audit link's user on its host), the tools that need a
    // connection, the server version, NastaviUserIPL, the pop-up menu's lines and the
    // System Params item.
    void tbConnectClick();
    void mmConnectClick();     // empties connPassword, logs on, looks up the installation
    void mmDisconnectClick();  // logs osOracle off; the tools that need it are disabled
    // After a logon: the date format, and the application user's initialisation on the
    // server when CurrentUserIpl is set and the package is valid (failures ignored).
    void NastaviUserIPL();

    // --- Batch ---------------------------------------------------------------------------
    // Closes the main window without the question about the main session's open
    // transaction (the tool windows are still asked what they would lose).
    void closeWithoutQuestion() override;
    void showMainConnection(const QString& user, const QString& alias) override;
    std::optional<QPoint> toolbarOnlyPosition() const override;

    // The program's exit status after a batch run: 0 when every line did its work, 1
    // when a command failed, 2 when the command file or the arguments were unusable (a
    // command file that cannot be read, a logon that an unattended run cannot make).
    // In an unattended run (platform::unattended()) the program ends after the run,
    // also where a person would find it open.
    int exitStatus() const { return exitStatus_; }
    void batchCommandFailed() override { exitStatus_ = std::max(exitStatus_, 1); }
    void batchUnusable() { exitStatus_ = 2; }

    // The run of the command lines, once, during the first activation: once for each
    // alias of instance.txt (at most 20; each logon confirmed in the login dialog), or
    // once. Each line is carried out by runCommandLine. The window closes one second
    // after the run when the last instance's run had lines, no check failed, no
    // invalid objects were left, no script recorded a failed statement and the last
    // IMPORT succeeded; and then only once no window a batch command opened is busy.
    void IzvediCeloSkripto(QObject* Sender = nullptr);
    bool vzemiEnParameter(QString& vrsta, QString& parameter) const;
    // The flags of one instance's run.
    struct BatchFlags {
        bool close = false;         // close the window after the run
        bool importFailed = false;  // the last IMPORT failed
        bool stop = false;          // RESTRICTEDLOGIN was told to end the run
    };
    // Carries out one command line (lines counted from 1): the main window's own
    // commands here, the others through the batch commands of batchcommands.h. False
    // when the remaining lines must be skipped.
    bool runCommandLine(const shell::CommandLine& line, int lineNumber, BatchFlags& flags);
    // Whether a window a batch command opened says it is still working.
    bool batchWindowsBusy() const;

    // --- Multi-installation run -----------------------------------------------------------
    // The run once per hosted installation (ZAQI_UTIL.ZAQI_INSTALATIONS, at most 500, in
    // the order of USERINDEX) during the first activation in multi-installation mode:
    // the hosting fields take the installation, a logon user VLMR or KORNAB becomes its
    // user (with its password), the login dialog connects by itself, the command lines
    // run (IzvediCeloSkriptoVecUserjev) and the installation's status is stored
    // (shraniMUStatus: "E" when a script failed, else "X"). connUser, connServer and
    // pAutoG are restored after each installation; after the walk connUser and connServer
    // name the session as it stays logged on. The main window stays open.
    void runHostedInstallations();
    // The command lines for the current installation, each retargeted (zamenjave, "UKAZ")
    // before it is split; returns "S".
    QString IzvediCeloSkriptoVecUserjev(QObject* Sender = nullptr);
    // Stores an installation's status with the current date and time, and commits.
    void shraniMUStatus(int currUserIndex, const QString& stat);

    // shell::BatchHost
    MainContext& batchContext() override { return *this; }
    void showBatchWindow(QWidget* window, shell::Shown how) override;

    // --- Server switches -------------------------------------------------------------------
    // The large rollback segment's mark is the check mark of mmActivateLargeRB.
    bool largeRBMarked() const override;
    void setLargeRBMarked(bool on) override;

    // --- Windows ---------------------------------------------------------------------------
    // The Errors button: offers the open invalid-objects windows, else opens a new one.
    void tbErrorsClick() override;
    // A new tool window of a registered class (toolwindows.h), shown in the MDI area at
    // its designed size (at most the area's) with the focus on its first control;
    // nullptr when the class has none.
    QWidget* showToolWindow(const QString& className, const shell::WindowRequest& request = {}) override;
    // The same shown modally, outside the MDI area: returns when the window has closed
    // (a dialog's result; 0 for another window, or when the class has none).
    int showModalWindow(const QString& className, const shell::WindowRequest& request = {});
    // The window classes the menu and toolbar open.
    const QStringList& menuWindowClasses() const { return menuWindowClasses_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void create(const QStringList& arguments);
    void applyLanguage();
    // The toolbar's pictures, from the style.
    void setToolbarIcons();
    shell::ScreenMetrics screenMetrics() const;
    void connectActions();

    // The audit storage class: "Z" (audit tables over the audit link), "L" (local), "N".
    QString checkAuditHost();
    bool openConnectDialog();
    void enableConnectedTools(bool on);

    // The left edge of a toolbar button in the window, where its chooser opens.
    int buttonLeft(QAction* button) const;
    // The window chooser: the open windows whose names begin with the prefix, and "New";
    // true when there are none.
    bool chooseWindow(const QString& prefix, int offset);
    void chooseOrOpen(const QString& prefix, int offset, std::function<void()> open);
    void activateChosenWindow(int index);
    void showWindowList();
    void toggleMinimized(bool force);
    void showInArea(QWidget* w);
    // Shows a window modally and returns once it has closed: a dialog's result, 0 for a
    // tool window.
    int execWindow(QWidget* w);
    void openWorkSheet();
    // Opens the window when the count of ZAQI_UTIL tables like the pattern is enough,
    // else shows the notice.
    void openCounted(const QString& likePattern, bool (*enough)(qint64), const QString& notice,
                     const QString& className);

    // A large rollback segment that a batch brought online goes offline again; false
    // when that failed.
    bool takeLargeRBOffline();
    // Each open tool window's own question on closing the program (agreesToProgramClose);
    // false when one of them keeps the program open.
    bool toolWindowsAgreeToClose();
    // The question about an open transaction of the main session on closing; false when
    // the program stays open.
    bool endTransactionOnClose();
    // False when the mode was refused or the statement failed (its message was shown).
    bool setRestrictedSession(const QString& mode);
    // The main window's batch commands.
    bool batchLargeRB(const shell::CommandLine& line);          // false: the switch failed
    bool batchRestrictedLogin(const shell::CommandLine& line);  // true: end the run
    bool batchConnect(const shell::CommandLine& line);          // false: not connected
    // Whether a script of the comma list has been executed on this database (a whole
    // name of the list, not a part of one).
    bool lastVersionExecuted(const QString& allowed);
    bool batchImport(const shell::CommandLine& line);  // true when the loader succeeded
    // Writes the allowed versions of a failed check to the error file; false (with a
    // message) when it cannot be written.
    bool writeVersionError(const QString& allowed);
    // One command line of the hosted run; false when the remaining lines are skipped.
    bool runHostedCommandLine(shell::CommandLine line, int lineNumber);
    // The checked version file gets the ending "COP" (an existing one is replaced).
    void renameCheckedVersionFile(const QString& versionFile);
    void listUnrestrictedSessions(const QString& mode, QString& list);

    std::unique_ptr<Ui::TfmMain> ui;
    QAction* instalationsSeparator_ = nullptr;
    // Raises a flag for the lifetime of the scope.
    struct FlagScope {
        explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~FlagScope() { flag_ = false; }
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;
        bool& flag_;
    };
    bool activating_ = false;
    bool loggingOn_ = false;
    bool activationQueued_ = false;
    bool toolbarIconsQueued_ = false;
    bool closing_ = false;
    bool closeWithoutQuestion_ = false;
    bool askingToClose_ = false;  // the close questions are open
    QStringList menuWindowClasses_;
    QString commandFileError_;
    int exitStatus_ = 0;
    bool batchRunning_ = false;  // the command lines are being carried out
    QString instanceAlias_;      // the alias of instance.txt whose run logs on
    QList<QPointer<QWidget>> batchWindows_;  // the windows batch commands opened
};

extern TfmMain* fmMain;
