#pragma once
// A thin RAII layer over the SQLite C API for the simulated server.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace sim {

// A failure of SQLite itself (not an Oracle error): the caller maps it.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }  // extended result code
private:
    int code_;
};

class SqliteStmt;

class SqliteDb {
public:
    SqliteDb() = default;
    explicit SqliteDb(const QString& path);  // opens (creating) the file; WAL, busy wait
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* handle() const { return db_; }
    void exec(const QString& sql);
    SqliteStmt prepare(const QString& sql) const;
    qint64 lastInsertRowid() const;
    int changes() const;
    bool inTransaction() const;
    // Called each time a statement finds the database locked by another connection,
    // before it waits and tries again (at most a minute in all).
    void setBusyHook(std::function<void()> hook) { busyHook_ = std::move(hook); }

private:
    static int walHook(void* self, sqlite3* db, const char* name, int pages);
    static int busyHandler(void* self, int count);
    std::function<void()> busyHook_;
    sqlite3* db_ = nullptr;
    int nextCheckpoint_ = 0;  // the log's length in pages at which the next checkpoint runs
    int logPages_ = 0;        // the log's length at the last commit
};

// A prepared statement. Parameters and columns count from 0.
class SqliteStmt {
public:
    SqliteStmt() = default;
    SqliteStmt(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~SqliteStmt();
    SqliteStmt(SqliteStmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    SqliteStmt& operator=(SqliteStmt&& o) noexcept;
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;

    bool valid() const { return st_ != nullptr; }
    sqlite3_stmt* handle() const { return st_; }
    int parameterCount() const;

    void bindNull(int i);
    void bindInt(int i, qint64 v);
    void bindReal(int i, double v);
    void bindText(int i, const QString& v);
    void bindBlob(int i, const QByteArray& v);
    void reset();

    // Advances; true while a row is there. Throws SqliteError.
    bool step();
    // Runs to the end (for statements without rows).
    void run() { while (step()) {} }

    int columnCount() const;
    int columnType(int i) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    bool isNull(int i) const;
    qint64 columnInt(int i) const;
    double columnReal(int i) const;
    QString columnText(int i) const;
    QByteArray columnBlob(int i) const;
    QString columnName(int i) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// Quotes a name as a SQLite identifier.
QString sqlIdent(const QString& name);
// Quotes a text as a SQLite string literal (one with a NUL character as a cast of its
// bytes).
QString sqlString(const QString& text);

}  // namespace sim
