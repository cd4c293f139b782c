#pragma once
// A database file is held by one process at a time: the process that opens it takes an
// advisory lock (flock) on the database file itself, so that every name of the file (a
// symbolic or hard link, another spelling of its path) meets the same lock. The kernel
// records the holder's process id with the lock, so another process learns it from the
// moment the lock is there. The lock goes with the process (also when it is killed).
// SQLite's own locks on the file are of another kind (fcntl) and do not meet it.
#include <QString>
#include <memory>

namespace sim {

class DatabaseLock {
public:
    // Takes the lock of the database file at `path`, creating the file empty (0600) when
    // it is not there. When another process (or another open of the file in this one)
    // holds it, returns null and sets `holder` to the holder's process id (0 when it
    // cannot be learnt). Throws ora::OracleError when the file cannot be opened.
    static std::unique_ptr<DatabaseLock> take(const QString& path, qint64& holder);
    // The lock of a database file that is there and held by nobody; null otherwise.
    static std::unique_ptr<DatabaseLock> takeLeftOver(const QString& path);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // The file holds nothing yet (just created, or left empty).
    bool empty() const;
    // Writes the bytes of the file at `source` into the locked file (a new database
    // from the seeded template), synced to the disk with `sync`. Returns 0, or the
    // system's error number (a full disk), the file then empty again.
    int fillFrom(const QString& source, bool sync);

private:
    explicit DatabaseLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Oracle's error `code` for a file of the database that the system refused (ORA-27041
// unable to open file, ORA-27072 File I/O error), with the system's error and the path.
[[noreturn]] void raiseFileError(int code, const QString& path, int error);

}  // namespace sim
