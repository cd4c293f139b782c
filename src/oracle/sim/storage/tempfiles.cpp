#include "oracle/sim/storage/tempfiles.h"

#include "oracle/common/errors.h"

#include <QDir>
#include <QFile>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace sim {

namespace {

// A folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

// The folder `path`, made 0700 when missing; false when it is not this user's alone.
bool ownFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Ours, yet open to others (made by hand): closed again.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return isPrivateFolder(path);
}

QString& processFolder()
{
    static QString folder;
    return folder;
}

void removeProcessFolder()
{
    if (!processFolder().isEmpty())
        removeTree(processFolder());
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

}  // namespace

QString temporaryFolder()
{
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        const QByteArray folder = runtime + "/plsqled-sim";
        if (ownFolder(folder))
            return QFile::decodeName(folder);
    }
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    const QByteArray folder = temp + "/plsqled-sim-" + QByteArray::number(::geteuid());
    if (ownFolder(folder))
        return QFile::decodeName(folder);
    // Another user holds the name: a folder of this process alone.
    QString& own = processFolder();
    if (!own.isEmpty() && isPrivateFolder(QFile::encodeName(own)))
        return own;
    QByteArray pattern = folder + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ora::raiseError(600, {QStringLiteral("temporary folder"), QFile::decodeName(folder)});
    if (own.isEmpty())
        std::atexit(removeProcessFolder);
    own = QFile::decodeName(pattern);
    return own;
}

bool removeTree(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (st.st_uid != ::geteuid())
        return false;
    if (S_ISDIR(st.st_mode)) {
        // Depth first, links removed as links, never leaving the file system.
        ::nftw(p.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    } else {
        ::unlink(p.constData());
    }
    return ::lstat(p.constData(), &st) != 0;
}

bool isOwnPlainFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace sim
