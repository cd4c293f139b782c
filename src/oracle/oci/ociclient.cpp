#include "oracle/oci/ociclient.h"

#include "oracle/common/error.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <algorithm>
#include <mutex>

namespace oci {

namespace {

constexpr const char* kLibrary = "libclntsh.so";

QString processEnv(const char* name) { return qEnvironmentVariable(name); }

// The folders a pattern of the form "/dir/prefix*" or "/dir/*/rest" matches, newest
// (highest version) first.
QStringList globFolders(const QString& pattern)
{
    const int star = int(pattern.indexOf('*'));
    const int slashBefore = int(pattern.lastIndexOf('/', star));
    const QString parent = pattern.left(slashBefore);
    const int slashAfter = int(pattern.indexOf('/', star));
    const QString namePattern = pattern.mid(slashBefore + 1, (slashAfter < 0 ? pattern.size() : slashAfter) - slashBefore - 1);
    const QString rest = slashAfter < 0 ? QString() : pattern.mid(slashAfter);
    QStringList names = QDir(parent).entryList({namePattern}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) > 0; });
    QStringList out;
    for (const QString& n : names) {
        const QString folder = parent + '/' + n + rest;
        if (QFileInfo(folder).isDir())
            out.append(folder);
    }
    return out;
}

std::mutex loadMutex;
Api loadedApi;
bool loaded = false;
QString loadedFile;

// Looks every call up; false (with the missing name) when one is absent.
bool resolve(void* lib, Api& a, QString& missing)
{
    bool ok = true;
    auto get = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
        if (!slot && ok) {
            ok = false;
            missing = QString::fromLatin1(name);
        }
    };
    get(a.envNlsCreate, "OCIEnvNlsCreate");
    get(a.handleAlloc, "OCIHandleAlloc");
    get(a.handleFree, "OCIHandleFree");
    get(a.descriptorFree, "OCIDescriptorFree");
    get(a.attrGet, "OCIAttrGet");
    get(a.attrSet, "OCIAttrSet");
    get(a.errorGet, "OCIErrorGet");
    get(a.serverAttach, "OCIServerAttach");
    get(a.serverDetach, "OCIServerDetach");
    get(a.sessionBegin, "OCISessionBegin");
    get(a.sessionEnd, "OCISessionEnd");
    get(a.stmtPrepare2, "OCIStmtPrepare2");
    get(a.stmtRelease, "OCIStmtRelease");
    get(a.stmtExecute, "OCIStmtExecute");
    get(a.stmtFetch2, "OCIStmtFetch2");
    get(a.paramGet, "OCIParamGet");
    get(a.bindByName2, "OCIBindByName2");
    get(a.bindDynamic, "OCIBindDynamic");
    get(a.defineByPos2, "OCIDefineByPos2");
    get(a.defineDynamic, "OCIDefineDynamic");
    get(a.defineArrayOfStruct, "OCIDefineArrayOfStruct");
    get(a.transCommit, "OCITransCommit");
    get(a.transRollback, "OCITransRollback");
    get(a.breakCall, "OCIBreak");
    get(a.reset, "OCIReset");
    return ok;
}

}  // namespace

std::vector<LibraryPlace> libraryPlaces(const std::function<QString(const char*)>& envIn,
                                        const std::function<QStringList(const QString&)>& foldersIn)
{
    const auto env = envIn ? envIn : processEnv;
    const auto folders = foldersIn ? foldersIn : globFolders;
    const QString library = QString::fromLatin1(kLibrary);
    std::vector<LibraryPlace> places;
    const QString chosen = env("PLSQLED_OCI_LIBRARY");
    if (!chosen.isEmpty()) {
        places.push_back({chosen, QStringLiteral("PLSQLED_OCI_LIBRARY=") + chosen});
        return places;
    }
    places.push_back({library, library + QStringLiteral(" on the loader's search path (LD_LIBRARY_PATH, ld.so.conf)")});
    const QString home = env("ORACLE_HOME");
    if (home.isEmpty())
        places.push_back({QString(), QStringLiteral("$ORACLE_HOME/lib: ORACLE_HOME is not set")});
    else
        places.push_back({QDir(home).filePath(QStringLiteral("lib/")) + library, QStringLiteral("$ORACLE_HOME/lib/") + library});
    for (const char* pattern : {"/usr/lib/oracle/*/client64/lib", "/opt/oracle/instantclient*"}) {
        const QStringList found = folders(QString::fromLatin1(pattern));
        if (found.isEmpty())
            places.push_back({QString(), QString::fromLatin1(pattern) + QStringLiteral(": no such folder")});
        for (const QString& f : found)
            places.push_back({f + '/' + library, f + '/' + library});
    }
    return places;
}

const Api& api()
{
    std::lock_guard<std::mutex> lock(loadMutex);
    if (loaded)
        return loadedApi;
    QStringList tried;
    for (const LibraryPlace& place : libraryPlaces()) {
        if (place.file.isEmpty()) {
            tried.append(place.description);
            continue;
        }
        const bool bare = !place.file.contains('/');
        if (!bare && !QFileInfo::exists(place.file)) {
            tried.append(place.description + QStringLiteral(": not found"));
            continue;
        }
        dlerror();
        void* lib = dlopen(QFile::encodeName(place.file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            tried.append(place.description + QStringLiteral(": ") + QString::fromLocal8Bit(why ? why : "not loaded"));
            continue;
        }
        Api a;
        QString missing;
        if (!resolve(lib, a, missing)) {
            // Too old a client (the calls used here came with release 12.1), or no OCI at all.
            tried.append(place.description + QStringLiteral(": has no ") + missing);
            dlclose(lib);
            continue;
        }
        loadedApi = a;
        loaded = true;
        loadedFile = place.file;
        return loadedApi;
    }
    throw ora::OracleError(0, QStringLiteral("The Oracle client library %1 could not be loaded. Places tried:\n  ")
                                  .arg(QString::fromLatin1(kLibrary))
                              + tried.join(QStringLiteral("\n  "))
                              + QStringLiteral("\nInstall Oracle Instant Client (release 12.1 or later), or set "
                                               "PLSQLED_OCI_LIBRARY to the path of %1.")
                                    .arg(QString::fromLatin1(kLibrary)));
}

QString loadedLibrary()
{
    std::lock_guard<std::mutex> lock(loadMutex);
    return loadedFile;
}

}  // namespace oci
