#pragma once
// A database file is held by one process at a time: the process that opens it takes an
// advisory lock on the file "<database>-lock" beside it and writes its process id there.
// The lock goes with the process (also when it is killed), so a lock file that nobody
// holds is only a leftover.
#include <QString>
#include <memory>

namespace sim {

class DatabaseLock {
public:
    // Takes the lock of the database file at `path`. When another process (or another
    // open of the file in this one) holds it, returns null and sets `holder` to the
    // holder's process id (0 when it cannot be read).
    static std::unique_ptr<DatabaseLock> take(const QString& path, qint64& holder);
    // The lock of a database whose lock file is there and held by nobody (its process
    // ended without closing it); null otherwise.
    static std::unique_ptr<DatabaseLock> takeLeftOver(const QString& path);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Removes the lock file (with a database that goes away), keeping the lock until the
    // object goes.
    void removeFile();

    static QString fileOf(const QString& path) { return path + QStringLiteral("-lock"); }

private:
    DatabaseLock(int fd, const QString& file) : fd_(fd), file_(file) {}
    int fd_ = -1;
    QString file_;
};

}  // namespace sim
