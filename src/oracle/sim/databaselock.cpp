#include "oracle/sim/databaselock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

std::unique_ptr<DatabaseLock> DatabaseLock::take(const QString& path, qint64& holder)
{
    holder = 0;
    const QString file = fileOf(path);
    // Not inherited by the processes the program starts: they would keep the lock.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0)
            holder = QByteArray(text, int(n)).trimmed().toLongLong();
        ::close(fd);
        return nullptr;
    }
    // The id is for the messages of other processes; the lock holds without it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd, file));
}

std::unique_ptr<DatabaseLock> DatabaseLock::takeLeftOver(const QString& path)
{
    const QString file = fileOf(path);
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DatabaseLock>(new DatabaseLock(fd, file));
}

DatabaseLock::~DatabaseLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void DatabaseLock::removeFile()
{
    QFile::remove(file_);
}

}  // namespace sim
