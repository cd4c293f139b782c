#pragma once
// The base of the tool windows (the worksheet, the script sheet, the browsers, the
// administration consoles ...): what every one of them does the same way.
//
//   - The application context. A window is made with the MainContext it works in
//     (TfmMain in the program, a bare context in a test) and reaches the main window's
//     fields and shared operations through `main` (main.osOracle, main.connUser,
//     main.nizDone, main.execDyn(...)), never through the global fmMain. The context
//     keeps the list of its open tool windows.
//   - Off-thread runs: runner(), the window's OracleRunner; it breaks its runs and waits
//     for them before the window's components go. Work of many steps (a statement per
//     table, per script line) runs as a shell::StepRun (steprun.h) on the same runner.
//   - The caption: sCaption is the base caption (in the window's language); the windows
//     that show their connection call showConnection(user, alias), which appends
//     "  (USER@ALIAS)". The login dialog calls it again after a window's own logon.
//   - Server errors: guarded(action) runs a handler's database work and shows the
//     server's message of an ora::OracleError through the message seam.
//   - The first control: ActiveControl gets the keyboard focus when the window shows.
//   - Activation: FormActivate() runs, from the event loop, each time the window becomes
//     the active one: its MDI frame becomes the active sub-window (opened, or chosen
//     among the others), or, outside an MDI area, its own window is activated. Several
//     activations within one turn of the event loop run it once.
//   - Closing: the window frees itself when it closes (unless it clears
//     Qt::WA_DeleteOnClose, then it only hides). In the MDI area the window and its
//     frame close together, whichever the user closed. FormCloseQuery() may refuse;
//     FormClose() holds the window's own close steps (break a run, the transaction
//     question, log an own session off). closed() is emitted when it has closed.
//
// Helpers for a window's parts: BusyCursor (the SQL-wait cursor while a guard lives),
// TransactionWindow (a window whose open transaction the main window asks about),
// language.h (texts in both languages), statements.h (the window's SQL as data),
// gridbinding.h and navigator.h (a dataset in a grid with its navigator and Commit and
// Rollback buttons).
#include "oracle/common/error.h"
#include "shell/statements.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class MainContext;
class OracleRunner;
class OracleSession;
class QLineEdit;
class QMdiSubWindow;

namespace shell {

// "  (USER@ALIAS)": the connection as windows append it to their captions.
QString connectionSuffix(const QString& user, const QString& alias);

// Where a window of `size` (its frame included) stands when it opens over another
// window: centred on `over`, then moved (and, when larger, cut) so that it lies wholly
// on `screen`, the free area of the screen.
QRect centredOn(const QSize& size, const QRect& over, const QRect& screen);

// What the user types into the field is put into capitals (the caret stays where it was).
void typedInCapitals(QLineEdit* edit);

// Shows a window modally and returns when it has closed: a dialog by exec() (its modal
// result), a tool window as an application-modal window of its own (its modalResult(),
// 0 unless a button closed it with one), which opens centred on `over` (null: the active
// window) and wholly on the screen.
int execModal(QWidget* w, const QWidget* over = nullptr);

// Shows the SQL-wait cursor over the whole program while it lives.
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::BusyCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A window that keeps an open transaction of its own state (the worksheet: its Commit
// button). The main window asks the open ones (MainContext::SessionInTransaction) and,
// when it closes with an open transaction of the main session, ends theirs.
class TransactionWindow {
public:
    virtual ~TransactionWindow() = default;
    // True when the window holds an open transaction on the database whose logon alias
    // is `ime` (compared without regard to case).
    virtual bool jeVTransakciji(const QString& ime) = 0;
    // Ends it as the window's Commit (commit true: with the window's pending changes) or
    // Rollback does. Errors reach the caller.
    virtual void endTransaction(bool commit) = 0;
};

class ToolWindow : public QWidget {
    Q_OBJECT
    friend class StepRun;  // runs its steps on the window's runner

public:
    explicit ToolWindow(MainContext& context, QWidget* parent = nullptr);
    ~ToolWindow() override;

    MainContext& context() const { return main; }

    QString sCaption;  // the caption without the connection
    // The caption becomes sCaption (the current caption, the first time) with the
    // connection appended.
    void showConnection(const QString& user, const QString& alias);

    QWidget* ActiveControl = nullptr;  // gets the focus when the window shows

    // What the window does each time it becomes the active one (nothing by default).
    virtual void FormActivate() {}

    // The modal result a button closed the modally shown window with (0: none).
    int modalResult() const { return modalResult_; }
    // A button with a modal result: while the window is shown modally, pressing it
    // closes the window with that result; otherwise it does nothing more.
    void endModal(int result);
    // The window has closed (it may still wait for its deletion).
    bool isClosed() const { return closed_; }

    // Shows the server's message of an error through the message seam.
    static void reportError(const ora::OracleError& error);
    // Runs the action; an ora::OracleError it throws is shown (reportError): false then.
    template <class F>
    static bool guarded(F&& action)
    {
        try {
            action();
            return true;
        } catch (const ora::OracleError& e) {
            reportError(e);
            return false;
        }
    }

signals:
    void closed();

protected:
    friend class GridBinding;  // a grid reads further rows on the window's runner
    OracleRunner* runner() const { return runner_; }
    // A dataset or query of the window's statement table (statements.h), a child of the
    // window, on the session.
    template <class T>
    T* makeStatement(const Statements& table, const char* name, OracleSession* session)
    {
        return newChildStatement<T>(this, table, name, session);
    }
    // The statements of the table into their members, children of the window on the session:
    //   makeStatements(statements, main.osOracle, {{&quPipes, "quPipes"}, {&quDelete, "quDelete"}});
    void makeStatements(const Statements& table, OracleSession* session, std::initializer_list<StatementSlot> members)
    {
        newChildStatements(this, table, session, members);
    }
    // FormActivate() from the event loop, once however often it is asked for in a turn.
    void scheduleActivate();
    // The MDI frame around the window, or nullptr.
    QMdiSubWindow* frame() const;

    // Whether the window may close now (true by default).
    virtual bool FormCloseQuery() { return true; }
public:
    // Asked, window by window, when the whole program is about to close: the window's
    // own question about what closing would lose (unsaved text, finished work that is
    // not committed, a run still going). False keeps the program (and the window) open.
    // Nothing to lose by default. The main session's transaction is asked about once,
    // by the main window, after every window has agreed (TransactionWindow); a window on
    // a session of its own that the main window's question does not reach asks about
    // that session's transaction here. A window that asks brings itself before the user
    // first (showForQuestion). Agreed, the window goes with the program: neither
    // FormCloseQuery() nor FormClose() runs then, so whatever the answer was is done here
    // (the text saved, the transaction ended).
    virtual bool queryProgramClose() { return true; }
    // What the main window asks of each window when the whole program is about to close:
    // a record that one of the window's datasets is editing is left as moving to another
    // record leaves it (a changed record posted, its before-post checks asked; an unchanged
    // one cancelled), then queryProgramClose(). False keeps the program open.
    bool agreesToProgramClose();
protected:
    // Brings the window before the user ahead of a question about it: its MDI frame
    // becomes the active one (restored when minimised), or its own window is raised.
    void showForQuestion();
    // The question before changed text goes (the window brought before the user first),
    // with Yes, No and Cancel: Yes runs save and answers what it returns, No lets the
    // text go (true), Cancel keeps it (false).
    bool saveDiscardOrCancel(const QString& question, const std::function<bool()>& save);
    // The window's own steps on closing.
    virtual void FormClose() {}

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    MainContext& main;  // the application context

private:
    // Leaves the editing of every dataset of the window (leaveEditing, dbcontrols.h), the
    // window brought before the user first when a changed record is posted; false when one
    // stays in editing (a refused or failed post).
    bool leaveEditingOfDataSets();

    OracleRunner* runner_ = nullptr;
    bool closed_ = false;
    bool frameClosing_ = false;  // the MDI frame around the window is closing it
    bool activatePending_ = false;
    QMdiSubWindow* watchedFrame_ = nullptr;
    int modalResult_ = 0;
};

}  // namespace shell
