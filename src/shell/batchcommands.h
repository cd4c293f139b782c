#pragma once
// The batch commands that drive tool windows (SCRIPT, GRANT, COMPARE, CHECK_TABLES,
// SISTEM, IZVEDISQL, REFRESH, VERSION, ERRORS, SHOWLOG), by keyword. The windows live
// in the subsystems above the shell, so the program registers, next to each window
// class, the function that carries out the window's command:
//
//   shell::registerBatchCommand("GRANT", [](shell::BatchCall& call) {
//       auto* w = call.create<TfmGrantAll>("TfmGrantAll");   // through the window registry
//       if (!w) return;
//       w->edOwner->setText(call.line.p1);                   // the fields, in the order
//       ...                                                  // the command's table gives
//       w->pAuto = true;                                     // the automatic flag
//       call.show(w, shell::Shown::Modal);                   // the run waits until it closes
//       if (/* the window's check failed */) {
//           call.fail();             // the run's exit status becomes 1
//           call.keepProgramOpen();  // and on a desktop the program stays open
//       }
//   });
//
// A keyword without a function does nothing (its line is skipped). The commands the
// main window carries out itself (LARGERB, RESTRICTEDLOGIN, CONNECT, OWNER,
// LASTVERSIONCHECK, IMPORT) are not registered here. Around VERSION the main window
// clears VersionOK before the function runs and, afterwards, renames the version file
// when VersionOK is set or keeps the program open when it is not.
//
// A window shown without waiting (Shown::Modeless) may go on working after its command
// has returned. The main window does not close by itself after the run while such a
// window says it is busy (BusyWindow); a failure it finds later goes to the host
// (BatchHost::batchCommandFailed).
//
// In an unattended run (platform::unattended(): nobody can answer a window) the messages
// of a command go to standard error behind its line (the main window holds the line as
// the message source while the command runs), and the program ends after the run
// whatever the flags say; only the exit status tells what failed.
#include "shell/batch.h"
#include "shell/toolwindows.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class MainContext;

namespace shell {

// A tool window that works on after it was shown: a table check, a table refresh. The
// main window asks it before it closes itself after a batch run; busy() must be true
// from the moment the window is shown in automatic mode (also while its start timer is
// still pending) until its work has ended.
class BusyWindow {
public:
    virtual ~BusyWindow() = default;
    virtual bool busy() const = 0;
};

enum class Shown {
    Modal,     // the run waits until the window has closed
    Modeless,  // the run goes on at once
};

// The main window's side of a batch run (TfmMain).
class BatchHost {
public:
    virtual ~BatchHost() = default;
    virtual MainContext& batchContext() = 0;
    // Shows a window: Shown::Modal as a modal window, returning once it has closed
    // (TfmMain::showModalWindow); Shown::Modeless in the main window's area. The host
    // keeps the window to ask it before closing (BusyWindow).
    virtual void showBatchWindow(QWidget* window, Shown how) = 0;
    // The Errors toolbar button: offers the open invalid-objects windows, else opens one.
    virtual void tbErrorsClick() = 0;
    // A command failed: the program's exit status becomes 1. Also for a window that
    // finds the failure after its command has returned; the host outlives the windows.
    virtual void batchCommandFailed() {}
};

// One command line being carried out.
class BatchCall {
public:
    BatchCall(BatchHost& host, const CommandLine& line, int lineNumber, bool hosted = false)
        : line(line), lineNumber(lineNumber), hosted(hosted), context(host.batchContext()), host(host)
    {
    }

    const CommandLine line;  // keyword and parameters, upper-cased
    const int lineNumber;    // counted from 1
    const bool hosted;       // the run over hosted installations
    MainContext& context;    // the application context (fields, shared operations)
    BatchHost& host;

    // A new window of the class through the window registry (toolwindows.h), not shown;
    // nullptr when the class has no function or its window is not a W.
    template <class W>
    W* create(const QString& className, const WindowRequest& request = {})
    {
        QWidget* w = createWindow(className, context, request);
        W* typed = qobject_cast<W*>(w);
        if (w && !typed)
            delete w;
        return typed;
    }
    void show(QWidget* window, Shown how) { host.showBatchWindow(window, how); }

    // The output file name for a path and a prefix, with the organisation's
    // registration number (buildBatchFileName).
    QString batchFileName(const QString& path, const QString& prefix) const;

    // A failure that keeps the main window open after the run (a check failed, objects
    // stayed invalid): the command fails (fail()) and, on a desktop, the program stays
    // open for the user.
    void keepProgramOpen()
    {
        keepOpen_ = true;
        fail();
    }
    bool keepsProgramOpen() const { return keepOpen_; }
    // The command did not do its work: the run's exit status becomes 1.
    void fail()
    {
        failed_ = true;
        host.batchCommandFailed();
    }
    bool failed() const { return failed_; }

private:
    bool keepOpen_ = false;
    bool failed_ = false;
};

using BatchCommand = std::function<void(BatchCall&)>;

// Registers (or replaces, or with an empty function removes) the function of a keyword.
void registerBatchCommand(const QString& keyword, BatchCommand run);
bool hasBatchCommand(const QString& keyword);
// The registered keywords, sorted.
QStringList batchCommands();
// Carries out the line with its keyword's function; false when the keyword has none.
bool runBatchCommand(BatchCall& call);

}  // namespace shell
