#include "oracle/sim/storage/sqlitedb.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace sim {

namespace {

// The log's length in pages at which a commit copies it back into the database (SQLite's
// own default).
constexpr int kCheckpointPages = 1000;

[[noreturn]] void fail(sqlite3* db, int rc)
{
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(db ? sqlite3_extended_errcode(db) : rc, msg ? msg : "sqlite error");
}

}  // namespace

SqliteDb::SqliteDb(const QString& path)
{
    // SQLite's count of the memory it uses takes a global lock on every allocation; the
    // server does not read it. The setting holds only before SQLite starts.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                                       | SQLITE_OPEN_URI,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &SqliteDb::busyHandler, this);
    nextCheckpoint_ = kCheckpointPages;
    sqlite3_wal_hook(db_, &SqliteDb::walHook, this);
}

// After each commit: the log is copied back into the database once it is long enough. A
// reader's older snapshot (a cursor a long PL/SQL loop keeps open while it writes) holds
// back the part of the log after it, yet each attempt still sorts that whole part: tried
// after every commit, as SQLite's own hook does, the attempts cost time growing with the
// log. An attempt that leaves part of the log behind puts the next one off until the log
// has grown by a quarter of that part, so every page of the log costs a bounded share of
// the attempts, and once the reader is gone the log is copied back soon.
int SqliteDb::walHook(void* self, sqlite3* db, const char* name, int pages)
{
    auto* d = static_cast<SqliteDb*>(self);
    if (pages < d->logPages_)
        d->nextCheckpoint_ = kCheckpointPages;  // the log started again from its beginning
    d->logPages_ = pages;
    if (pages < d->nextCheckpoint_)
        return SQLITE_OK;
    int log = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    const int left = rc == SQLITE_OK && log >= 0 && copied >= 0 ? log - copied : pages;
    d->nextCheckpoint_ = left > 0 ? pages + std::max(kCheckpointPages, left / 4) : kCheckpointPages;
    return SQLITE_OK;
}

// The wait of SQLite's own busy timeout (a minute), with the hook asked first each time.
int SqliteDb::busyHandler(void* self, int count)
{
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int steps = int(std::size(delays));
    static constexpr int timeoutMs = 60000;
    auto* d = static_cast<SqliteDb*>(self);
    if (d->busyHook_)
        d->busyHook_();
    int delay = 0;
    int waited = 0;
    if (count < steps) {
        delay = delays[count];
        for (int i = 0; i < count; ++i)
            waited += delays[i];
    } else {
        delay = delays[steps - 1];
        for (int i = 0; i < steps; ++i)
            waited += delays[i];
        waited += delay * (count - steps);
    }
    if (waited >= timeoutMs)
        return 0;
    sqlite3_sleep(std::min(delay, timeoutMs - waited));
    return 1;
}

SqliteDb::~SqliteDb()
{
    if (db_)
        sqlite3_close_v2(db_);
}

void SqliteDb::exec(const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError(sqlite3_extended_errcode(db_), msg);
    }
}

SqliteStmt SqliteDb::prepare(const QString& sql) const
{
    sqlite3_stmt* st = nullptr;
    const QByteArray s = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, s.constData(), int(s.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        fail(db_, rc);
    return SqliteStmt(db_, st);
}

qint64 SqliteDb::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int SqliteDb::changes() const { return sqlite3_changes(db_); }
bool SqliteDb::inTransaction() const { return !sqlite3_get_autocommit(db_); }

SqliteStmt::~SqliteStmt()
{
    if (st_)
        sqlite3_finalize(st_);
}

SqliteStmt& SqliteStmt::operator=(SqliteStmt&& o) noexcept
{
    if (this != &o) {
        if (st_)
            sqlite3_finalize(st_);
        db_ = o.db_;
        st_ = o.st_;
        o.st_ = nullptr;
    }
    return *this;
}

int SqliteStmt::parameterCount() const { return sqlite3_bind_parameter_count(st_); }
void SqliteStmt::bindNull(int i) { sqlite3_bind_null(st_, i + 1); }
void SqliteStmt::bindInt(int i, qint64 v) { sqlite3_bind_int64(st_, i + 1, v); }
void SqliteStmt::bindReal(int i, double v) { sqlite3_bind_double(st_, i + 1, v); }

void SqliteStmt::bindText(int i, const QString& v)
{
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(st_, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void SqliteStmt::bindBlob(int i, const QByteArray& v)
{
    sqlite3_bind_blob(st_, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

void SqliteStmt::reset()
{
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

bool SqliteStmt::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const int ext = sqlite3_extended_errcode(db_);
    const std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(st_);
    throw SqliteError(ext ? ext : rc, msg);
}

int SqliteStmt::columnCount() const { return sqlite3_column_count(st_); }
int SqliteStmt::columnType(int i) const { return sqlite3_column_type(st_, i); }
bool SqliteStmt::isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
qint64 SqliteStmt::columnInt(int i) const { return sqlite3_column_int64(st_, i); }
double SqliteStmt::columnReal(int i) const { return sqlite3_column_double(st_, i); }

QString SqliteStmt::columnText(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    const int n = sqlite3_column_bytes(st_, i);
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArray SqliteStmt::columnBlob(int i) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
    const int n = sqlite3_column_bytes(st_, i);
    return p ? QByteArray(p, n) : QByteArray();
}

QString SqliteStmt::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(st_, i)); }

QString sqlIdent(const QString& name)
{
    // SQLite reads a statement's text only up to a NUL character; a name (a column named
    // after its expression) cannot hold one.
    if (name.contains(QChar(0)))
        return sqlIdent(QString(name).replace(QChar(0), QChar(0xFFFD)));
    QString r;
    r.reserve(name.size() + 2);
    r += QLatin1Char('"');
    if (name.contains(QLatin1Char('"')))
        r += QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""));
    else
        r += name;
    r += QLatin1Char('"');
    return r;
}

QString sqlString(const QString& text)
{
    // SQLite reads a statement's text only up to a NUL character: such a text goes as
    // the hex digits of its bytes.
    if (text.contains(QChar(0)))
        return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(text.toUtf8().toHex()));
    QString r = text;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

}  // namespace sim
