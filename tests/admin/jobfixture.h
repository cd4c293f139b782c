#pragma once
// What the tests of the job windows share: a simulated server (sim:memory) held open by a
// SYSTEM session, on a fixed clock and with its job queue stopped (job_queue_processes 0)
// unless a test starts it, users with and without the right to start jobs, and an
// application context logged on as the user a test chooses.
#include "oracle/common/datetime.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "shell/maincontext.h"

#include <QStringList>
#include <memory>

#include "support/testenv.h"

namespace jobtest {

// The server's clock in the tests: 10.05.2010 10:50:00.
ora::DateTime startTime();

class JobFixture : public testsupport::TempFolders {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new context logged on as the user (the password is the user's name, SYSTEM's
    // MANAGER), connUser set, in the language ("SLO" or English), with the date format
    // DD.MM.YYYY HH24:MI:SS.
    MainContext& connect(const QString& user, const QString& language = QStringLiteral("ANG"));

    // Runs a statement as SYSTEM (committed).
    void sql(const QString& text);
    // The rows of a query as SYSTEM, columns joined by "|".
    QStringList rows(const QString& query);
    // The jobs in DBA_JOBS: "JOB|LOG_USER|WHAT" of every job, by number.
    QStringList jobs();
    // Submits a job as the user (committed) and returns its number.
    QString submitAs(const QString& user, const QString& what, const QString& next = QStringLiteral("sysdate+1"),
                     const QString& interval = QStringLiteral("null"));
    // The statements the server received from the context's user since the last call.
    QStringList statements();
    // Sets the server's clock; runs the queue with one process from now on.
    void setClock(const ora::DateTime& time);
    void startQueue();
    // Waits (at most 10 s) until the query as SYSTEM gives the text.
    bool waitFor(const QString& query, const QString& expected);

    OracleSession admin;
    std::shared_ptr<sim::Server> server;
    std::unique_ptr<MainContext> context;
};

}  // namespace jobtest
