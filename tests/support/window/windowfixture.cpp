/*
 * Implements the window-test fixture. SetUp logs the main context on as SYSTEM to the server
 * chosen by `through`, takes that server's hooks and turns their statement log on. TearDown frees
 * the opened windows first, then clears blocking and faults on the hooks before releasing the
 * server, the hold and the context. The helpers read and reset the shared log under its mutex,
 * poll a window's runs, navigators and grids until idle, and compare the captions of two windows
 * made in different languages.
 */
#include "support/window/windowfixture.h"

#include "shell/gridbinding.h"
#include "shell/navigator.h"
#include "shell/steprun.h"
#include <QTest>

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <mutex>

namespace testsupport {

QWidget* TestContext::showToolWindow(const QString& className, const shell::WindowRequest& request)
{
    // The request is recorded before delegating, so the record exists whatever the base call
    // returns.
    opened.emplace_back(className, request);
    return MainContext::showToolWindow(className, request);
}

void WindowTest::SetUp()
{
    TempFolders::SetUp();
    main = std::make_unique<TestContext>();
    logOn(*main->osOracle);
    main->connUser = QStringLiteral("SYSTEM");
    main->connServer = connectStringFor(through);
    main->setSharedTexts();
    // The hooks come from the hold and must be non-null, since every log helper below locks
    // hooks_->m.
    hold_ = std::make_unique<ServerHold>(through);
    server = hold_->server();
    hooks_ = hold_->hooks();
    ASSERT_TRUE(hooks_);
    std::lock_guard<std::mutex> g(hooks_->m);
    hooks_->logging = true;
}

void WindowTest::TearDown()
{
    // Windows go before the server and context, so their destructors still find them. A window
    // already freed leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget>& w : std::as_const(windows_))
        delete w.data();
    if (hooks_) {
        std::lock_guard<std::mutex> g(hooks_->m);
        hooks_->blockUntilCancelled.reset();
        hooks_->faults.clear();
    }
    hooks_ = nullptr;
    server.reset();
    hold_.reset();
    main.reset();
    TempFolders::TearDown();
}

void WindowTest::logOn(OracleSession& session, const QString& user, const QString& password) const
{
    session.setLogonUsername(user);
    session.setLogonPassword(password);
    session.setLogonDatabase(connectStringFor(through));
    session.logOn();
}

void WindowTest::sql(const QString& text)
{
    OracleQuery q(main->osOracle);
    q.setSql(text);
    q.execute();
}

QList<QStringList> WindowTest::rowsOf(const QString& query)
{
    // A session of its own sees only what the main session has committed, not its pending changes.
    OracleSession other;
    logOn(other);
    OracleDataSet ds(&other);
    ds.setSql(query);
    ds.open();
    QList<QStringList> rows;
    // Each row becomes the strings of all its fields, in column order.
    for (; !ds.eof(); ds.next()) {
        QStringList row;
        for (int c = 0; c < ds.fieldCount(); ++c)
            row << ds.field(c).asString();
        rows << row;
    }
    return rows;
}

QStringList WindowTest::statements()
{
    // Through OCI, the back end's own statements (its logon query, DBMS_OUTPUT calls)
    // reach the server too; the simulated server has them as calls of its own.
    std::lock_guard<std::mutex> g(hooks_->m);
    QStringList out;
    for (const auto& e : hooks_->log)
        if (!oci::isOwnStatement(e.sql))
            out << e.sql;
    // Clearing the log makes the next call report only statements received after this one;
    // received() leaves the log as it is.
    hooks_->log.clear();
    return out;
}

void WindowTest::blockStatements(const QString& pattern)
{
    std::lock_guard<std::mutex> g(hooks_->m);
    hooks_->blockUntilCancelled = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

bool WindowTest::stepsEndAfterStop(QWidget* window, OracleSession* session)
{
    // The steps get 10 s. After that the session is broken, and they get the default 20 s of
    // stepsEnded to end.
    if (stepsEnded(window, 10000))
        return true;
    ADD_FAILURE() << "the run went on until the session was broken";
    session->breakExecution();
    return stepsEnded(window);
}

bool WindowTest::stepsEnded(QWidget* window, int msecs)
{
    // qWaitFor processes events while polling, so the queued signals that end runs are delivered.
    // The window is idle only when no StepRun runs and no navigator or grid is busy.
    return QTest::qWaitFor(
        [window] {
            for (const shell::StepRun* run : window->findChildren<shell::StepRun*>())
                if (run->isRunning())
                    return false;
            for (const shell::DataNavigator* navigator : window->findChildren<shell::DataNavigator*>())
                if (navigator->isBusy())
                    return false;
            for (const shell::GridBinding* grid : window->findChildren<shell::GridBinding*>())
                if (grid->isBusy())
                    return false;
            return true;
        },
        msecs);
}

bool WindowTest::closesBreakingItsRun(QWidget* window)
{
    const QPointer<QWidget> alive(window);
    QElapsedTimer clock;
    clock.start();
    // A window that asks a question or waits for its run exceeds the 5 s bound here.
    const bool closed = window->close();
    EXPECT_LT(clock.elapsed(), 5000);
    // Delivers any deleteLater from the close, so a window that deletes itself is gone and alive
    // becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed && clock.elapsed() < 5000 && alive.isNull();
}

bool WindowTest::received(const QString& pattern)
{
    std::lock_guard<std::mutex> g(hooks_->m);
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const auto& e : hooks_->log)
        if (re.match(e.sql).hasMatch())
            return true;
    return false;
}

QStringList WindowTest::memoLines(const QPlainTextEdit* memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Example: "a\nb\n" splits into a, b and "", and the trailing empty string is dropped. An
    // empty memo gives one empty string, removed, so the result is empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList WindowTest::captionsLeftEnglish(const QWidget* english, const QWidget* slovenian, const QStringList& same)
{
    QStringList left;
    const auto check = [&](const QWidget* w, const QString& text) {
        // Without an object name a widget cannot be found in the other window. Empty captions and
        // those in `same` may rightly match.
        if (text.isEmpty() || same.contains(text) || w->objectName().isEmpty())
            return;
        const QWidget* other = slovenian->findChild<QWidget*>(w->objectName());
        const auto* button = qobject_cast<const QAbstractButton*>(other);
        const auto* label = qobject_cast<const QLabel*>(other);
        // Only a button or label of the same name counts. A name missing in the Slovenian window,
        // or of another kind, is not reported.
        if ((button && button->text() == text) || (label && label->text() == text))
            left << w->objectName();
    };
    for (const QAbstractButton* button : english->findChildren<QAbstractButton*>())
        check(button, button->text());
    for (const QLabel* label : english->findChildren<QLabel*>())
        check(label, label->text());
    return left;
}

}  // namespace testsupport
