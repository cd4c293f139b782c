#pragma once
// Which server a connect string reaches, and the net service names the login dialog
// offers.
//
// The access layer knows no back end of its own: each registers itself when the
// program (or a test program) starts, with the connect strings it serves. The program
// registers the embedded simulated server for "sim:..." strings and the client of a
// real Oracle server for every other string.
//
//   sim:...   the embedded simulated server (sim:memory, sim:memory:NAME, sim:PATH)
//   DEMO      the user's persistent demo database, sim:<data folder>/demo.db
//   other     the default back end (the client of a real Oracle server); without one
//             every such logon fails with ORA-12154
#include "oracle/common/backend.h"

#include <QStringList>
#include <functional>

namespace oracle {

// The net service name of the demo database.
inline constexpr const char* kDemoService = "DEMO";

// The connect string a logon database stands for: DEMO (in any case) becomes the demo
// database's sim: string; any other text stays as it is.
QString resolveConnectString(const QString& logonDatabase);

// Whether a back end serves a (resolved) connect string.
using ServesConnectString = std::function<bool(const QString& connectString)>;

// Registers a back end for the connect strings it serves; back ends are asked in the
// order of their registration. The back end must live as long as the program.
void registerBackend(ServesConnectString serves, ora::Backend& backend);
// Registers the back end of every connect string that no registered back end serves
// (the client of a real server), replacing an earlier one.
void registerDefaultBackend(ora::Backend& backend);

// The back end that serves a (resolved) connect string: the first registered one that
// serves it, else the default one, else one that answers every logon with ORA-12154.
ora::Backend& backendFor(const QString& connectString);

// The net service names: the aliases of the top-level entries of
// $TNS_ADMIN/tnsnames.ora when that file exists (also each name of "A, B = (...)"),
// plus DEMO; upper case, sorted, each once.
QStringList netServiceNames();

// The aliases defined by the text of a tnsnames.ora file, as written.
QStringList tnsAliases(const QString& tnsnamesText);

}  // namespace oracle
