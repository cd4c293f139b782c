#pragma once
// What the tests of the main window and the login dialog share: a simulated server
// (sim:memory) held open by an administrator's session, the alias QPN that the client
// offers and that TNSNAMES.INI maps to it, and a stand-in for the server code of the
// application schemas.
#include "oracle/common/backend.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"

#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "support/testenv.h"

class TfmMain;
class QWidget;

namespace shelltest {

// A back end in front of the simulated server that answers the statements of server
// code the simulated server does not run (packages of the application schemas) by pattern and passes
// everything else on. A query answer is one column of rows; a block answer is success;
// an error answer fails with that ORA code.
class ServerCode : public ora::Backend {
public:
    struct Reply {
        QStringList columns;            // a query's columns; none for a block
        QList<QStringList> rows;        // its rows
        int error = 0;                  // an ORA code to fail with
    };
    static Reply rows(const QStringList& columns, const QList<QStringList>& rows) { return {columns, rows, 0}; }
    static Reply value(const QString& column, const QString& value) { return {{column}, {{value}}, 0}; }
    static Reply success() { return {}; }
    static Reply failure(int code) { return {{}, {}, code}; }

    // Statements that match (case-insensitive) get the reply, the latest rule first.
    void answer(const QString& pattern, const Reply& reply);
    // The statements answered here, with their bind values, in order.
    struct Call {
        QString sql;
        QStringList binds;  // "NAME=value"
    };
    std::vector<Call> calls() const;
    // The answered statements that hold the text (any case), each as "SQL [NAME=value,...]".
    QStringList callsOf(const QString& part) const;

    std::unique_ptr<ora::BackendSession> connect(const ora::LogonInfo& logon) override;

    // Used by the sessions.
    std::optional<ora::ExecResult> intercept(const QString& sql, const std::vector<ora::Bind>& binds);

private:
    mutable std::mutex m_;
    std::vector<std::pair<QRegularExpression, Reply>> rules_;
    std::vector<Call> calls_;
};

// The interval a test gives the program's timers of a second (the main window's close
// timer tiCloseForm, the login dialog's automatic press tiAuto) where it waits for what
// they do.
constexpr int kQuick = 20;

// For its lifetime every window that shows gets kQuick as the interval of its timers of
// these names, so that a test waits for what the timer does and not for a second.
class QuickTimers : public QObject {
public:
    explicit QuickTimers(const QStringList& names);
    ~QuickTimers() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList names_;
};

// Notes when a window gets closed.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QWidget* window);
    bool closed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The statements a simulated server received since the last call (the log is emptied).
QStringList takeStatements(sim::Server& server);

// Logs the session on as SYSTEM to the demo database sim:memory.
void logOnSystem(OracleSession& session);

class LogonFixture : public testsupport::TempFolders {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement as SYSTEM.
    void run(const QString& sql);
    // A user with the right to log on and, unless told otherwise, to read the dictionary.
    void createUser(const QString& user, const QString& password, bool dictionary = true);
    // The statements the simulated server received since the last call.
    QStringList statements();

    // Logs the main window on through its login dialog as the user with the password,
    // typed in the dialog, to the alias QPN (the logon flow of the Connect button).
    void logOn(TfmMain& main, const QString& user, const QString& password);

    OracleSession admin;
    std::shared_ptr<sim::Server> server;
    ServerCode serverCode;

private:
    QByteArray oldTnsAdmin_;
};

}  // namespace shelltest
