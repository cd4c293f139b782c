#include "oracle/sim/simbackend.h"

#include "oracle/common/errors.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"

namespace sim {

namespace {

class SimBackend : public ora::Backend {
public:
    std::unique_ptr<ora::BackendSession> connect(const ora::LogonInfo& logon) override
    {
        if (!servesConnectString(logon.database))
            ora::raiseError(12154);
        // A storage that fails (a full disk) is the logon's error, never the process's end.
        try {
            std::shared_ptr<Server> server = Server::open(logon.database);
            return server->logon(logon.user, logon.password, logon.mode);
        } catch (const SqliteError& e) {
            raiseSqlite(e);
        }
    }
};

}  // namespace

bool servesConnectString(const QString& connectString)
{
    return connectString.startsWith(QLatin1String("sim:"), Qt::CaseInsensitive) && connectString.size() > 4;
}

ora::Backend& backend()
{
    static SimBackend b;
    return b;
}

}  // namespace sim
