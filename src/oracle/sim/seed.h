#pragma once
// What every new database holds: the users SYS and SYSTEM with the standard roles, and
// the demo database of the seed scripts.
//
// The seed scripts are Oracle SQL (and PL/SQL) in src/oracle/sim/seed, embedded as the
// resources ":/sim/seed/*.sql" and run in the order of their names through the server
// itself, as SYS until a "connect USER/PASSWORD" line switches the user.
#include <QStringList>

namespace sim {

class Server;

void bootstrapUsers(Server& server);
// The seed scripts' resource paths in the order they run.
QStringList seedScriptNames();
void seedDemoDatabase(Server& server);
// The files of a new database's server (its file area): the seed script
// ":/sim/seedfiles/logs.sql", run as SYS. A file area that cannot be written stays
// without them.
void seedFileArea(Server& server);

}  // namespace sim
