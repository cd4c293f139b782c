#pragma once
// The fixture of a tool window's tests (a suite named after the window's class without
// "Tfm": class WorkSheet : public testsupport::WindowTest). It gives:
//   - main: the application context, logged on as SYSTEM to a fresh simulated server
//     (sim:memory), connUser "SYSTEM", connServer "sim:memory", the English shared
//     texts; no TfmMain. A suite that runs through both back ends sets `through` from
//     its parameter before SetUp(): through the OCI back end over the stand-in client
//     library the server is "ORCL" (support/backendparam.h; the program links testoci)
//     and `server` stays null (the hooks below reach the stand-in's server). The windows it is asked to open (showToolWindow) are recorded
//     in main->opened (and made when their class is registered);
//   - open<W>(...): a window W(*main, ...), freed at the end of the test at the latest;
//   - the server: sql() runs a statement on the main session, rowsOf() reads what another
//     session of SYSTEM sees (the committed rows), statements() the statements the server received
//     since the last call, blockStatements() makes matching statements wait until their
//     session is cancelled, received() tells whether one has come;
//   - part<T>(window, name): a component by name; memoLines(memo): a memo's lines;
//     captionsLeftEnglish(): what a window in Slovenian still shows in English.
// Questions and notices are answered with testsupport::ScriptedMessages in the test.
#include "shell/batchcommands.h"
#include "shell/maincontext.h"
#include "shell/toolwindows.h"
#include "support/backendparam.h"
#include "support/testenv.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

class QPlainTextEdit;

namespace testsupport {

class TestContext : public MainContext {
public:
    QWidget* showToolWindow(const QString& className, const shell::WindowRequest& request = {}) override;
    std::vector<std::pair<QString, shell::WindowRequest>> opened;
};

// The main window's side of a batch command that only records the window it was asked
// to show and how (a test shows it itself).
class RecordingBatchHost : public shell::BatchHost {
public:
    explicit RecordingBatchHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        shown = window;
        modal = how == shell::Shown::Modal;
    }
    void tbErrorsClick() override {}
    void batchCommandFailed() override { ++failures; }
    QPointer<QWidget> shown;
    bool modal = false;
    int failures = 0;  // failures the command reported

private:
    MainContext& context_;
};

class WindowTest : public TempFolders {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class W, class... A>
    W* open(A&&... args)
    {
        auto* w = new W(*main, std::forward<A>(args)...);
        windows_ << w;
        return w;
    }

    // Logs a session on to the test's server.
    void logOn(OracleSession& session, const QString& user = QStringLiteral("SYSTEM"),
               const QString& password = QStringLiteral("MANAGER")) const;
    void sql(const QString& text);
    QList<QStringList> rowsOf(const QString& query);
    QStringList statements();
    void blockStatements(const QString& pattern);
    // Waits until the step-wise runs of a window (shell::StepRun) and what its navigators
    // and grids' Commit and Rollback wait for have ended; false when one still runs after
    // msecs.
    static bool stepsEnded(QWidget* window, int msecs = 20000);
    // After the user stopped a window's run: waits (10 s) for its steps to end. When they
    // do not, that is a failure of the test; session is then broken so that they end.
    // False when they did not end even so.
    static bool stepsEndAfterStop(QWidget* window, OracleSession* session);
    // Closes a window while the server holds up its run: true when it closed at once
    // (nothing asked or shown: its run broken) and went.
    static bool closesBreakingItsRun(QWidget* window);
    bool received(const QString& pattern);

    template <class T>
    static T* part(const QObject* window, const char* name)
    {
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The lines of a memo (a line break after the last line makes no further line).
    static QStringList memoLines(const QPlainTextEdit* memo);
    // The buttons and labels (by name) whose caption is the same in the window made in
    // Slovenian as in the one made in English, captions listed in `same` left out.
    static QStringList captionsLeftEnglish(const QWidget* english, const QWidget* slovenian,
                                           const QStringList& same);

    Through through = Through::Sim;
    std::unique_ptr<TestContext> main;
    std::shared_ptr<sim::Server> server;  // the simulated server reached directly

private:
    std::unique_ptr<ServerHold> hold_;
    sim::ServerHooks* hooks_ = nullptr;
    QList<QPointer<QWidget>> windows_;
};

}  // namespace testsupport
