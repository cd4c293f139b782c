#include "support/ocistandin.h"

#include <QFile>

#include <dlfcn.h>

namespace testsupport {

QString ociStandinLibrary() { return QStringLiteral(PLSQLED_OCI_STANDIN); }

void useOciStandin() { qputenv("PLSQLED_OCI_LIBRARY", QFile::encodeName(ociStandinLibrary())); }

sim::ServerHooks* ociStandinHooks(const QString& connectString)
{
    void* lib = dlopen(QFile::encodeName(ociStandinLibrary()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return nullptr;
    using Hooks = sim::ServerHooks* (*)(const char*);
    auto hooks = reinterpret_cast<Hooks>(dlsym(lib, "plsqledStandinHooks"));
    dlclose(lib);  // only drops the reference NOLOAD took
    return hooks ? hooks(connectString.toUtf8().constData()) : nullptr;
}

}  // namespace testsupport
