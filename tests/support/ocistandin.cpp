#include "support/ocistandin.h"

#include <QFile>

#include <dlfcn.h>

namespace testsupport {

QString ociStandinLibrary() { return QStringLiteral(PLSQLED_OCI_STANDIN); }

void useOciStandin() { qputenv("PLSQLED_OCI_LIBRARY", QFile::encodeName(ociStandinLibrary())); }

namespace {

// A call of the loaded stand-in, or null before it is loaded.
template <class F>
F standinCall(const char* name)
{
    void* lib = dlopen(QFile::encodeName(ociStandinLibrary()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return nullptr;
    auto f = reinterpret_cast<F>(dlsym(lib, name));
    dlclose(lib);  // only drops the reference NOLOAD took
    return f;
}

}  // namespace

sim::ServerHooks* ociStandinHooks(const QString& connectString)
{
    auto hooks = standinCall<sim::ServerHooks* (*)(const char*)>("plsqledStandinHooks");
    return hooks ? hooks(connectString.toUtf8().constData()) : nullptr;
}

void releaseOciStandinServer(const QString& connectString)
{
    if (auto release = standinCall<void (*)(const char*)>("plsqledStandinRelease"))
        release(connectString.toUtf8().constData());
}

}  // namespace testsupport
