#pragma once
// The Oracle client library (libclntsh), opened at the first logon through the back
// end and never before: the program needs no Oracle software to build or to start.
//
// Where it is looked for, in order:
//   1. the file PLSQLED_OCI_LIBRARY names, when that variable is set (and nowhere else);
//   2. libclntsh.so through the loader's search path (LD_LIBRARY_PATH, ld.so.conf);
//   3. $ORACLE_HOME/lib, when ORACLE_HOME is set;
//   4. the Instant Client folders /usr/lib/oracle/*/client64/lib and
//      /opt/oracle/instantclient*, newest first.
#include "oracle/oci/ocidefs.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace oci {

// The calls of the library, looked up by name.
struct Api {
    decltype(&OCIEnvNlsCreate) envNlsCreate = nullptr;
    decltype(&OCIHandleAlloc) handleAlloc = nullptr;
    decltype(&OCIHandleFree) handleFree = nullptr;
    decltype(&OCIDescriptorFree) descriptorFree = nullptr;
    decltype(&OCIAttrGet) attrGet = nullptr;
    decltype(&OCIAttrSet) attrSet = nullptr;
    decltype(&OCIErrorGet) errorGet = nullptr;
    decltype(&OCIServerAttach) serverAttach = nullptr;
    decltype(&OCIServerDetach) serverDetach = nullptr;
    decltype(&OCISessionBegin) sessionBegin = nullptr;
    decltype(&OCISessionEnd) sessionEnd = nullptr;
    decltype(&OCIStmtPrepare2) stmtPrepare2 = nullptr;
    decltype(&OCIStmtRelease) stmtRelease = nullptr;
    decltype(&OCIStmtExecute) stmtExecute = nullptr;
    decltype(&OCIStmtFetch2) stmtFetch2 = nullptr;
    decltype(&OCIParamGet) paramGet = nullptr;
    decltype(&OCIBindByName2) bindByName2 = nullptr;
    decltype(&OCIBindDynamic) bindDynamic = nullptr;
    decltype(&OCIDefineByPos2) defineByPos2 = nullptr;
    decltype(&OCIDefineDynamic) defineDynamic = nullptr;
    decltype(&OCIDefineArrayOfStruct) defineArrayOfStruct = nullptr;
    decltype(&OCITransCommit) transCommit = nullptr;
    decltype(&OCITransRollback) transRollback = nullptr;
    decltype(&OCIBreak) breakCall = nullptr;
    decltype(&OCIReset) reset = nullptr;
};

// One place where the library may be: the file to give dlopen (a bare name searches
// the loader's path), and how the message names the place. A place without a file
// (ORACLE_HOME not set, no Instant Client folder) is only named, with the reason.
struct LibraryPlace {
    QString file;
    QString description;
};

// The places in search order. env reads an environment variable (the process's by
// default); folders lists the folders a pattern such as "/opt/oracle/instantclient*"
// matches, newest first (the file system by default).
std::vector<LibraryPlace> libraryPlaces(const std::function<QString(const char*)>& env = {},
                                        const std::function<QStringList(const QString&)>& folders = {});

// The library's calls, loading it on first use. When no candidate loads, throws an
// ora::OracleError without an Oracle code whose message names libclntsh and every place
// tried, with the loader's reason for each file that exists but did not load. Tried
// again on the next call, so installing a client needs no restart of a running logon
// dialog.
const Api& api();

// The file the calls came from (empty before a successful api()).
QString loadedLibrary();

}  // namespace oci
