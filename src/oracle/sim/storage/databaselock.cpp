/*
 * Holds a database file's exclusive flock through an open descriptor that DatabaseLock owns and
 * closes in its destructor. take opens the file, creating it if needed, and tries the lock without
 * waiting; when it fails, flockHolder looks the holder up in /proc/locks. takeLeftOver locks only
 * a file that already exists at a path that is not a symbolic link. fillFrom copies a template
 * into the locked file through that same descriptor, so the lock is held the whole time the file
 * is written.
 */
#include "oracle/sim/storage/databaselock.h"

#include "oracle/common/errors.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// The process that holds a flock on the file of `fd`, from the kernel's list of locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when none is listed.
qint64 flockHolder(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // /proc/locks lists the device as hex major:minor, each padded to two digits, followed by the
    // inode in decimal.
    const QByteArray device = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
                              + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':';
    const QByteArray inode = QByteArray::number(qulonglong(st.st_ino));
    qint64 onInode = 0;  // a file system that lists another device for its files
    // An exact device-and-inode match returns at once. A match on the inode alone is kept as a
    // fallback, and the last such line wins.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // A waiting lock is listed with "->" before its kind.
        if (f.size() < 6 || f[1] != "FLOCK" || f[3] != "WRITE")
            continue;
        // Field 5 holds device:inode and field 4 the holder's process id.
        const QByteArray& id = f[5];
        if (id == device + inode)
            return f[4].toLongLong();
        if (id.endsWith(':' + inode))
            onInode = f[4].toLongLong();
    }
    return onInode;
}

}  // namespace

void raiseFileError(int code, const QString& path, int error)
{
    throw ora::OracleError(
        code, ora::errorMessage(code) + QStringLiteral("\nLinux-x86_64 Error: %1: %2\nAdditional information: %3")
                                            .arg(error)
                                            .arg(QString::fromLocal8Bit(std::strerror(error)), path));
}

std::unique_ptr<DatabaseLock> DatabaseLock::take(const QString& path, qint64& holder)
{
    // Reset first, so the caller sees 0 on success and whenever no holder can be found.
    holder = 0;
    const QByteArray name = QFile::encodeName(path);
    // Not inherited by the processes the program starts: they would keep the lock.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without write access, or on a read-only file system, the file is opened read-only; flock
    // still works on such a descriptor.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);  // a read-only database
    if (fd < 0)
        raiseFileError(27041, path, errno);
    // LOCK_NB makes the call fail at once while another descriptor holds the lock, instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        holder = flockHolder(fd);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd));
}

std::unique_ptr<DatabaseLock> DatabaseLock::takeLeftOver(const QString& path)
{
    // O_NOFOLLOW refuses a symbolic link at path, and with no O_CREAT a missing file returns null.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd));
}

DatabaseLock::~DatabaseLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool DatabaseLock::empty() const
{
    struct stat st {};
    // An fstat failure counts as not empty.
    return ::fstat(fd_, &st) == 0 && st.st_size == 0;
}

int DatabaseLock::fillFrom(const QString& source, bool sync)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return ENOENT;
    // Truncating first drops earlier content, so a shorter source never leaves old bytes at the
    // end.
    if (::ftruncate(fd_, 0) != 0)
        return errno;
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return EIO;
        if (n == 0)
            break;
        // pwrite may write fewer bytes than asked, so the loop resumes at the offset reached.
        // EINTR retries, and a zero-byte write is reported as ENOSPC.
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::pwrite(fd_, buffer + done, size_t(n - done), at);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int error = w < 0 ? errno : ENOSPC;
                (void)!::ftruncate(fd_, 0);
                return error;
            }
            done += w;
            at += w;
        }
    }
    if (sync && ::fdatasync(fd_) != 0) {
        const int error = errno;
        (void)!::ftruncate(fd_, 0);
        return error;
    }
    return 0;
}

}  // namespace sim
