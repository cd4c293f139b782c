#pragma once
// The stand-in for Oracle's client library (tests/support/ocistandin): a libclntsh.so
// over the simulated server, through which the OCI back end is tested. A connect string
// given to it names the in-memory database "sim:memory:<connect string>".
#include <QString>

namespace sim {
struct ServerHooks;
}

namespace testsupport {

// The file of the stand-in library.
QString ociStandinLibrary();

// Makes the OCI back end load the stand-in (sets PLSQLED_OCI_LIBRARY) before its first
// logon in this process.
void useOciStandin();

// The test hooks of the server behind a connect string given to the stand-in, null when
// no session of it is open (or before the stand-in is loaded). The server then stays
// open until releaseOciStandinServer().
sim::ServerHooks* ociStandinHooks(const QString& connectString);
void releaseOciStandinServer(const QString& connectString);

}  // namespace testsupport
