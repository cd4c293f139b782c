#pragma once
// What the tests of the job windows add to the window fixture: the server on a fixed
// clock with its job queue stopped (job_queue_processes 0) unless a test starts it,
// users with and without the right to start jobs, the context logged on as the user a
// test chooses, and a SYSTEM session of its own for setting up and looking.
#include "oracle/common/datetime.h"
#include "oracle/oraclesession.h"
#include "support/window/windowfixture.h"

#include <QStringList>
#include <QWidget>
#include <functional>

namespace jobtest {

// The server's clock in the tests: 10.05.2010 10:50:00.
ora::DateTime startTime();

class JobFixture : public testsupport::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs the context on again as the user (the password is the user's name, SYSTEM's
    // MANAGER), with connUser, the language ("SLO" or English) and the demo's date
    // format DD.MM.YYYY, set as the logon sets it.
    MainContext& connect(const QString& user, const QString& language = QStringLiteral("ANG"));

    // Runs a statement as SYSTEM on a session of its own (committed).
    void asSystem(const QString& text);
    // The rows another session sees, columns joined by "|".
    QStringList rows(const QString& query);
    // The jobs in DBA_JOBS: "JOB|LOG_USER|WHAT" of every job, by number.
    QStringList jobs();
    // Submits a job as the user (committed) and returns its number.
    QString submitAs(const QString& user, const QString& what, const QString& next = QStringLiteral("sysdate+1"),
                     const QString& interval = QStringLiteral("null"));
    // The statements the context's session sent since the last call.
    QStringList sessionStatements();
    // The next statement that matches the pattern fails with ORA-<code>.
    void failNext(const QString& pattern, int code);
    // Sets the server's clock.
    void setClock(const ora::DateTime& time);
    // The queue runs due jobs, one at a time.
    void startQueue();
    // Waits (at most 10 s) until the query gives the rows.
    bool waitFor(const QString& query, const QString& expected);
    // Whether the window's work on the worker has ended (its steps and its runner's runs).
    static bool idle(QWidget* window);
    // Does what act does (a click, a tick) while the server holds the statements that
    // match pattern, and checks that the window waits for none of them: act returns at
    // once, the window answers meanwhile, and a break of the main session ends the held
    // statement with the server's message (ORA-01013), shown once; what follows it then
    // runs. Should act wait for the server on the interface thread, the statement is
    // broken after twenty seconds and the check fails.
    void whileTheServerHolds(QWidget* window, const QString& pattern, const std::function<void()>& act);

    OracleSession admin;

private:
    int sid_ = 0;
};

}  // namespace jobtest
