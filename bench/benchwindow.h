#pragma once
// What the benchmarks of a window share: a fresh user (offscreen, settings and files in
// a temporary folder, nothing of the real ones) and the main context logged on as
// SYSTEM to a simulated database.
#include "benchutil.h"
#include "oracle/backends.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/simbackend.h"
#include "shell/maincontext.h"

#include <QTemporaryDir>

namespace bench {

// Create before the QApplication.
class FreshUser {
public:
    FreshUser()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
    }

private:
    QTemporaryDir home_;
};

// Registers the simulated back end and logs the context's session on as SYSTEM.
inline OracleSession& logOnSystem(MainContext& context, const QString& database)
{
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    OracleSession& session = *context.osOracle;
    session.setLogonUsername(QStringLiteral("SYSTEM"));
    session.setLogonPassword(QStringLiteral("MANAGER"));
    session.setLogonDatabase(database);
    session.logOn();
    context.connUser = QStringLiteral("SYSTEM");
    context.connServer = database;
    return session;
}

}  // namespace bench
