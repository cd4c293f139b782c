#include "oracle/sim/server.h"

#include "oracle/common/errors.h"
#include "oracle/sim/storage/databaselock.h"
#include "oracle/sim/storage/dictionary.h"
#include "oracle/sim/password.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/seed.h"
#include "oracle/sim/session.h"
#include "oracle/sim/builtins/sqlfunctions.h"
#include "oracle/sim/storage/tempfiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cmath>

namespace sim {

namespace {

std::mutex registryLock;
std::map<QString, std::weak_ptr<Server>>& registry()
{
    static std::map<QString, std::weak_ptr<Server>> r;
    return r;
}

// The key of a connect string in the registry: "memory:NAME" or the absolute path, with
// the links of an existing file's path followed, so that its names meet in one server.
QString registryKey(const QString& connectString)
{
    QString rest = connectString.mid(4);  // after "sim:"
    if (rest.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("memory:");
    if (rest.startsWith(QLatin1String("memory:"), Qt::CaseInsensitive))
        return QStringLiteral("memory:") + rest.mid(7).toUpper();
    const QFileInfo file(rest);
    const QString real = file.canonicalFilePath();
    return real.isEmpty() ? file.absoluteFilePath() : real;
}

void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

// The format of the database files: the catalog tables and the hidden columns of row
// versions this build of the server reads. Raised whenever they change.
constexpr int kDatabaseFormat = 1;

// The format a database file says it has (0 when it says nothing or cannot be read).
int databaseFormat(const QString& path)
{
    try {
        SqliteDb db(path);
        SqliteStmt st = db.prepare(QStringLiteral("SELECT value FROM sys_meta WHERE key='format'"));
        return st.step() ? int(st.columnInt(0)) : 0;
    } catch (const SqliteError&) {
        return 0;
    }
}

// A database file another process holds: what Oracle answers when another instance has
// mounted the database, with the holder's process id.
[[noreturn]] void raiseHeld(qint64 holder)
{
    const QString message = ora::errorMessage(1102) + QLatin1Char('\n') + ora::errorMessage(9968)
                            + QStringLiteral("\nLinux-x86_64 Error: 11: Resource temporarily unavailable\n"
                                             "Additional information: %1")
                                  .arg(holder);
    throw ora::OracleError(1102, message);
}

// The process with this id is gone.
bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Databases of sim:memory servers (and half-built templates) of processes that ended
// without closing them: their process is gone and nobody holds their lock. Only plain
// files of this user's own folder count; their file areas go without following a link.
void removeLeftOverDatabases()
{
    static const QRegularExpression name(QStringLiteral("^plsqled-sim-(template-)?(\\d+)-[0-9a-f]+\\.db$"));
    const QDir temp(temporaryFolder());
    for (const QString& file : temp.entryList({QStringLiteral("plsqled-sim-*.db")}, QDir::Files | QDir::System)) {
        const QRegularExpressionMatch m = name.match(file);
        const QString path = temp.filePath(file);
        if (!m.hasMatch() || !isOwnPlainFile(path) || !processGone(m.captured(2).toLongLong()))
            continue;
        std::unique_ptr<DatabaseLock> lock = DatabaseLock::takeLeftOver(path);
        if (!lock)
            continue;
        removeDatabaseFiles(path);
        // The server's files; a build before named them without the file's ending.
        removeTree(temp.filePath(file + QStringLiteral("-files")));
        removeTree(temp.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-files")));
    }
}

QString& templateFileName()
{
    static QString name;
    return name;
}

void removeTemplate()
{
    if (!templateFileName().isEmpty())
        removeDatabaseFiles(templateFileName());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Connections

Connection::Connection(Server& s, const QString& path) : server(s), db(path)
{
    // A database file survives a power loss with its last commits at most lost (a sync at
    // each checkpoint of the log); a sim:memory database ends with its process anyway.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=%1; PRAGMA foreign_keys=OFF; "
                           "PRAGMA cache_size=-32000; PRAGMA temp_store=MEMORY;")
                .arg(s.temporary() ? QStringLiteral("OFF") : QStringLiteral("NORMAL")));
    registerSqlFunctions(*this);
    prepareConnection(*this);
    db.setBusyHook([&s] { s.commitCarriedWrites(); });
}

SqliteStmt& Connection::prepared(const QString& sql)
{
    auto it = cache.find(sql);
    if (it != cache.end()) {
        it->second.reset();
        return it->second;
    }
    if (cache.size() > 200)
        cache.clear();
    return cache.emplace(sql, db.prepare(sql)).first->second;
}

void Connection::resetStatements()
{
    for (auto& entry : cache)
        entry.second.reset();
}

SqliteStmt Connection::checkOut(const QString& sql)
{
    auto it = idle.find(sql);
    if (it == idle.end())
        return db.prepare(sql);
    SqliteStmt st = std::move(it->second);
    idle.erase(it);
    return st;
}

void Connection::checkIn(const QString& sql, SqliteStmt st)
{
    if (!st.valid())
        return;
    st.reset();
    sqlite3_clear_bindings(st.handle());
    if (idle.size() >= 100)
        idle.clear();
    idle.emplace(sql, std::move(st));
}

void CarriedWrite::hold()
{
    std::unique_lock<std::mutex> g(m_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ > 0 && holder_ == me) {
        ++depth_;
        return;
    }
    cv_.wait(g, [&] { return depth_ == 0; });
    holder_ = me;
    depth_ = 1;
}

bool CarriedWrite::holdFor(int msecs)
{
    std::unique_lock<std::mutex> g(m_);
    const std::thread::id me = std::this_thread::get_id();
    if (depth_ > 0 && holder_ == me)
        return false;
    if (!cv_.wait_for(g, std::chrono::milliseconds(msecs), [&] { return depth_ == 0; }))
        return false;
    holder_ = me;
    depth_ = 1;
    return true;
}

void CarriedWrite::release()
{
    std::lock_guard<std::mutex> g(m_);
    if (--depth_ == 0) {
        holder_ = std::thread::id();
        cv_.notify_all();
    }
}

void CarriedWrite::commitHeld()
{
    if (!open_)
        return;
    open_ = false;
    lease->resetStatements();
    try {
        if (inPlace_) {
            inPlace_ = false;
            settle(*lease);
        }
        lease->db.exec(QStringLiteral("COMMIT"));
    } catch (const SqliteError& e) {
        failure_ = std::make_pair(e.code(), std::string(e.what()));
        try {
            lease->db.exec(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
        }
    }
}

void CarriedWrite::finishHeld(bool commit)
{
    open_ = false;
    inPlace_ = false;
    lease->resetStatements();
    if (commit) {
        try {
            lease->db.exec(QStringLiteral("COMMIT"));
        } catch (const SqliteError&) {
            // Refused (a full disk) with the transaction still open: it stays as it was.
            if (lease->db.inTransaction()) {
                open_ = true;
                inPlace_ = true;
            }
            throw;
        }
        return;
    }
    try {
        lease->db.exec(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError&) {
        lease = ConnectionLease();  // a connection in an unknown state is dropped
    }
}

void CarriedWrite::lost(int code, const std::string& message)
{
    open_ = false;
    inPlace_ = false;
    failure_ = std::make_pair(code, message);
}

bool CarriedWrite::heldByThisThread()
{
    std::lock_guard<std::mutex> g(m_);
    return depth_ > 0 && holder_ == std::this_thread::get_id();
}

void CarriedWrite::throwFailure()
{
    if (!failure_)
        return;
    const auto f = *failure_;
    failure_.reset();
    throw SqliteError(f.first, f.second);
}

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& o) noexcept
{
    if (this != &o) {
        if (c_ && server_)
            server_->giveBack(std::move(c_));
        server_ = o.server_;
        c_ = std::move(o.c_);
    }
    return *this;
}

ConnectionLease::~ConnectionLease()
{
    if (c_ && server_)
        server_->giveBack(std::move(c_));
}

// ---------------------------------------------------------------------------------------
// Locks

namespace {

bool compatible(int held, int wanted)
{
    // Oracle's table lock compatibility: RS 2, RX 3, S 4, SRX 5, X 6.
    static const bool table[5][5] = {
        /* RS  */ {true, true, true, true, false},
        /* RX  */ {true, true, false, false, false},
        /* S   */ {true, false, true, false, false},
        /* SRX */ {true, false, false, false, false},
        /* X   */ {false, false, false, false, false},
    };
    return table[held - 2][wanted - 2];
}

}  // namespace

bool LockManager::exclusiveHolder(int session, qint64 table) const
{
    const auto t = tables_.find(table);
    if (t == tables_.end())
        return false;
    const auto h = t->second.find(session);
    return h != t->second.end() && h->second == int(TableMode::Exclusive);
}

bool LockManager::holdsExclusive(int session, qint64 table) const
{
    std::lock_guard<std::mutex> g(m_);
    return exclusiveHolder(session, table);
}

std::optional<int> LockManager::tryLockRows(int session, qint64 table, const std::vector<qint64>& rows)
{
    std::lock_guard<std::mutex> g(m_);
    // No other session can lock a row of a table this one holds exclusively, and the table
    // lock lasts as long as such row locks would: they are not kept one by one.
    if (exclusiveHolder(session, table))
        return std::nullopt;
    auto& locked = rows_[table];
    for (qint64 r : rows) {
        const auto it = locked.find(r);
        if (it != locked.end() && it->second != session)
            return it->second;
    }
    auto& order = rowOrder_[session];
    for (qint64 r : rows)
        if (locked.emplace(r, session).second)
            order.push_back({table, r});
    return std::nullopt;
}

void LockManager::releaseRow(const std::pair<qint64, qint64>& row)
{
    const auto t = rows_.find(row.first);
    if (t == rows_.end())
        return;
    t->second.erase(row.second);
    if (t->second.empty())
        rows_.erase(t);
}

std::optional<int> LockManager::tryLockTable(int session, qint64 table, TableMode mode)
{
    std::lock_guard<std::mutex> g(m_);
    auto& holders = tables_[table];
    for (const auto& [s, m] : holders)
        if (s != session && !compatible(m, int(mode)))
            return s;
    const auto it = holders.find(session);
    const int old = it == holders.end() ? 0 : it->second;
    if (int(mode) > old) {
        tableOrder_[session].push_back({table, old});
        holders[session] = int(mode);
    }
    return std::nullopt;
}

std::optional<int> LockManager::otherHolder(int session, qint64 table) const
{
    std::lock_guard<std::mutex> g(m_);
    const auto t = tables_.find(table);
    if (t != tables_.end())
        for (const auto& [s, m] : t->second)
            if (s != session)
                return s;
    if (const auto r = rows_.find(table); r != rows_.end())
        for (const auto& [row, s] : r->second)
            if (s != session)
                return s;
    return std::nullopt;
}

bool LockManager::holdsAny(int session) const
{
    std::lock_guard<std::mutex> g(m_);
    const auto r = rowOrder_.find(session);
    const auto t = tableOrder_.find(session);
    return (r != rowOrder_.end() && !r->second.empty()) || (t != tableOrder_.end() && !t->second.empty());
}

LockManager::Mark LockManager::mark(int session) const
{
    std::lock_guard<std::mutex> g(m_);
    Mark mk;
    if (const auto r = rowOrder_.find(session); r != rowOrder_.end())
        mk.rows = r->second.size();
    if (const auto t = tableOrder_.find(session); t != tableOrder_.end())
        mk.tables = t->second.size();
    return mk;
}

void LockManager::releaseSince(int session, const Mark& mk)
{
    {
        std::lock_guard<std::mutex> g(m_);
        if (auto r = rowOrder_.find(session); r != rowOrder_.end()) {
            while (r->second.size() > mk.rows) {
                releaseRow(r->second.back());
                r->second.pop_back();
            }
        }
        if (auto t = tableOrder_.find(session); t != tableOrder_.end()) {
            while (t->second.size() > mk.tables) {
                const auto [table, old] = t->second.back();
                t->second.pop_back();
                auto& holders = tables_[table];
                if (old == 0)
                    holders.erase(session);
                else
                    holders[session] = old;
            }
        }
    }
    cv_.notify_all();
}

void LockManager::releaseAll(int session)
{
    {
        std::lock_guard<std::mutex> g(m_);
        if (auto r = rowOrder_.find(session); r != rowOrder_.end()) {
            for (const auto& k : r->second)
                releaseRow(k);
            rowOrder_.erase(r);
        }
        if (auto t = tableOrder_.find(session); t != tableOrder_.end()) {
            for (const auto& [table, old] : t->second)
                tables_[table].erase(session);
            tableOrder_.erase(t);
        }
        waitsFor_.erase(session);
    }
    cv_.notify_all();
}

void LockManager::waitFor(int session, int blocker, const std::atomic<bool>& cancel, int limitSeconds)
{
    std::unique_lock<std::mutex> g(m_);
    // A cycle of waiting sessions is a deadlock: the session that would close it fails.
    for (int s = blocker, steps = 0; steps < 1000; ++steps) {
        if (s == session)
            ora::raiseError(60);
        const auto it = waitsFor_.find(s);
        if (it == waitsFor_.end())
            break;
        s = it->second;
    }
    waitsFor_[session] = blocker;
    auto holds = [&] {
        const auto r = rowOrder_.find(blocker);
        const auto t = tableOrder_.find(blocker);
        return (r != rowOrder_.end() && !r->second.empty()) || (t != tableOrder_.end() && !t->second.empty());
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    bool timedOut = false;
    while (holds() && !cancel.load() && !timedOut) {
        cv_.wait_for(g, std::chrono::milliseconds(20));
        timedOut = limitSeconds > 0 && std::chrono::steady_clock::now() >= until;
    }
    waitsFor_.erase(session);
    if (cancel.load())
        ora::raiseError(1013);
    if (timedOut && holds())
        ora::raiseError(2049);
}

// ---------------------------------------------------------------------------------------
// Server

Server::Server(const QString& name, const QString& path, bool temporary)
    : name_(name), path_(path), temporary_(temporary)
{
    params_ = {
        {QStringLiteral("compatible"), QStringLiteral("10.2.0.4.0")},
        {QStringLiteral("job_queue_processes"), QStringLiteral("10")},
        {QStringLiteral("distributed_lock_timeout"), QStringLiteral("60")},
        {QStringLiteral("nls_date_format"), QStringLiteral("DD-MON-RR")},
        {QStringLiteral("nls_language"), QStringLiteral("AMERICAN")},
        {QStringLiteral("nls_territory"), QStringLiteral("AMERICA")},
        {QStringLiteral("db_name"), QStringLiteral("DEMO")},
        {QStringLiteral("instance_name"), QStringLiteral("demo")},
        {QStringLiteral("log_archive_start"), QStringLiteral("FALSE")},
        {QStringLiteral("standby_archive_dest"), QStringLiteral("?/dbs/arch")},
        {QStringLiteral("undo_management"), QStringLiteral("MANUAL")},
        {QStringLiteral("processes"), QStringLiteral("150")},
        {QStringLiteral("open_cursors"), QStringLiteral("300")},
    };
}

Server::~Server()
{
    for (const auto& f : closeHooks_)
        f();
    {
        std::lock_guard<std::mutex> g(poolLock_);
        if (!pool_.empty()) {
            try {
                flushSequences(pool_.front()->db);
            } catch (const std::exception&) {
            }
        }
        pool_.clear();
    }
    // The lock goes after the files, with the members.
    if (temporary_)
        removeDatabaseFiles(path_);
}

std::shared_ptr<Server> Server::find(const QString& connectString)
{
    std::lock_guard<std::mutex> g(registryLock);
    const auto it = registry().find(registryKey(connectString));
    return it == registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<Server> Server::open(const QString& connectString)
{
    const QString key = registryKey(connectString);
    const bool memory = key.startsWith(QLatin1String("memory:"));
    static std::once_flag cleaned;
    std::call_once(cleaned, removeLeftOverDatabases);
    std::unique_lock<std::mutex> g(registryLock);
    if (auto it = registry().find(key); it != registry().end()) {
        if (auto s = it->second.lock()) {
            const long background = s->backgroundHolders_.load();
            if (background == 0 || s.use_count() - 1 > background)
                return s;
            // Only background jobs hold the server: it is closing. A memory database
            // starts anew beside it; a database file is free once it has closed.
            if (!memory) {
                std::weak_ptr<Server> closing = s;
                s.reset();
                g.unlock();
                QElapsedTimer waited;
                waited.start();
                while (!closing.expired() && waited.elapsed() < 30000)
                    QThread::msleep(5);
                g.lock();
                if (auto again = registry()[key].lock())
                    return again;
            }
        }
    }

    QString path;
    if (memory) {
        path = QDir(temporaryFolder()).filePath(QStringLiteral("plsqled-sim-%1-%2.db")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(QUuid::createUuid().toString(QUuid::Id128)));
    } else {
        path = key;
        if (!QFileInfo(path).dir().exists() && !QDir().mkpath(QFileInfo(path).path()))
            ora::raiseError(12154);
    }
    // Before anything reads or changes the file: it is this process's alone.
    qint64 holder = 0;
    std::unique_ptr<DatabaseLock> lock = DatabaseLock::take(path, holder);
    if (!lock)
        raiseHeld(holder);
    if (!memory && !lock->empty() && databaseFormat(path) != kDatabaseFormat) {
        // A database of another format (made by another build of the server) is set aside
        // beside itself, and a new one takes its place.
        const QString aside = path + QStringLiteral(".old-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(path, aside);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        lock = DatabaseLock::take(path, holder);
        if (!lock)
            raiseHeld(holder);
    }
    const bool fresh = lock->empty();
    if (fresh) {
        // New databases start as a copy of the process's seeded template.
        const QString tmpl = templateFile();
        for (const char* part : {"-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(part));
        if (const int error = lock->fillFrom(tmpl, !memory)) {
            if (memory)
                removeDatabaseFiles(path);
            raiseFileError(27072, path, error);
        }
    }
    std::shared_ptr<Server> s(new Server(key, path, memory));
    s->lock_ = std::move(lock);
    {
        ConnectionLease c = s->borrow(nullptr);
        // A database of an earlier build kept its passwords in clear text.
        hashClearPasswords(c->db);
        sealClearLinkPasswords(c->db);
        // A database of an earlier build named its data files after a Unix folder; they
        // lie on drive D: of the server's machine.
        c->db.exec(QStringLiteral("UPDATE sys_datafile SET name='D:\\ORADATA\\DEMO\\'||upper(substr(name,19)) "
                                  "WHERE name LIKE '/u01/oradata/DEMO/%'"));
        s->reloadCatalog(c->db);
        // Files made before the catalog had these indexes get them (the foreign keys that
        // reference a key, and the constraint columns of one table).
        c->db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sys_cons_ref ON sys_cons(r_owner, r_constraint);"
                                  "CREATE INDEX IF NOT EXISTS sys_conscol_table ON sys_conscol(owner, table_name)"));
        // Uncommitted work of sessions that ended without logoff is gone.
        c->db.exec(QStringLiteral("DELETE FROM sys_undo"));
        std::shared_ptr<const Catalog> cat = s->catalog();
        for (const RelationMeta& r : cat->relations())
            if (r.storage == RelationMeta::Storage::UserTable)
                c->db.exec(QStringLiteral("DELETE FROM %1 WHERE _x<>0").arg(sqlIdent(r.storageName)));
    }
    startPlsql(*s);
    if (fresh && !memory)
        seedFileArea(*s);
    registry()[key] = s;
    return s;
}

QString Server::sharedTemplateName(const QString& programPath)
{
    const QFileInfo program(programPath);
    const QByteArray key = QCryptographicHash::hash(
        (program.absoluteFilePath() + QString::number(program.size())
         + QString::number(program.lastModified().toMSecsSinceEpoch()))
            .toUtf8(),
        QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("plsqled-sim-template-%1.db").arg(QString::fromLatin1(key));
}

QString Server::templateFile()
{
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    QString& name = templateFileName();
    if (!name.isEmpty() && isOwnPlainFile(name))
        return name;
    const QDir folder(temporaryFolder());
    // The processes of one build share the seeded database.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString shared = folder.filePath(sharedTemplateName(program.absoluteFilePath()));
    if (program.exists() && isOwnPlainFile(shared)) {
        name = shared;
        return name;
    }
    const QString target = folder.filePath(
        QStringLiteral("plsqled-sim-template-%1-%2.db")
            .arg(QCoreApplication::applicationPid())
            .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    {
        std::shared_ptr<Server> builder(new Server(QStringLiteral("template"), target, false));
        builder->bootstrap();
        seedDemoDatabase(*builder);
        ConnectionLease c = builder->borrow(nullptr);
        builder->flushSequences(c->db);
        c->db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
    // Publish it for the other processes of this build (rename is atomic; a process that
    // built its own at the same time keeps that one).
    if (program.exists() && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(shared).constData()) == 0) {
        // Templates of earlier builds that nobody used for a day go.
        const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
        for (const QFileInfo& old : folder.entryInfoList({QStringLiteral("plsqled-sim-template-*.db")}, QDir::Files))
            if (old.lastRead() < dayAgo && old.lastModified() < dayAgo && isOwnPlainFile(old.absoluteFilePath()))
                QFile::remove(old.absoluteFilePath());
        name = shared;
        return name;
    }
    if (name.isEmpty())
        std::atexit(removeTemplate);
    name = target;
    return name;
}

void Server::bootstrap()
{
    ConnectionLease c = borrow(nullptr);
    Catalog::createSchema(c->db);
    const QString now = this->now().isoText();
    c->db.exec(QStringLiteral(
                   "INSERT INTO sys_user(user_id, name, password, default_ts, temp_ts, created) VALUES "
                   "(0, 'SYS', %3, 'SYSTEM', 'TEMP', %1), "
                   "(1, 'PUBLIC', NULL, NULL, NULL, %1);"
                   "INSERT INTO sys_meta VALUES ('next_constraint', 1000), ('dictionary', 0), ('format', %2);")
                   .arg(sqlString(now)).arg(kDatabaseFormat).arg(sqlString(passwordHash(QStringLiteral("CHANGE_ON_INSTALL")))));
    installDictionary(c->db, now);
    reloadCatalog(c->db);
    c = ConnectionLease();
    bootstrapUsers(*this);
}

std::shared_ptr<const Catalog> Server::catalog() const
{
    std::shared_lock<std::shared_mutex> g(catalogLock_);
    return catalog_;
}

void Server::reloadCatalog(SqliteDb& db)
{
    auto fresh = Catalog::load(db, ++catalogVersion_);
    std::unique_lock<std::shared_mutex> g(catalogLock_);
    catalog_ = std::move(fresh);
}

ConnectionLease Server::borrow(Session* session)
{
    if (session)
        session->commitCarriedWrite();
    std::unique_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> g(poolLock_);
        if (!pool_.empty()) {
            c = std::move(pool_.back());
            pool_.pop_back();
        }
    }
    if (!c)
        c = std::make_unique<Connection>(*this, path_);
    c->session = session;
    return ConnectionLease(this, std::move(c));
}

void Server::giveBack(std::unique_ptr<Connection> c)
{
    c->resetStatements();
    if (c->db.inTransaction()) {
        try {
            c->db.exec(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
            return;  // drop a connection in an unknown state
        }
    }
    c->session = nullptr;
    std::lock_guard<std::mutex> g(poolLock_);
    if (pool_.size() < 8)
        pool_.push_back(std::move(c));
}

void Server::commitCarriedWrites()
{
    std::vector<std::shared_ptr<CarriedWrite>> list;
    {
        std::lock_guard<std::mutex> g(carriedLock_);
        for (const auto& w : carried_)
            if (w->isOpen())
                list.push_back(w);
    }
    // The holder is inside one statement: it lets go when the statement ends (or gives
    // up the wait as a locked database would).
    for (const auto& w : list) {
        if (!w->holdFor(60000))
            continue;
        w->commitHeld();
        w->release();
    }
}

bool Server::claimLone(int sid, const std::shared_ptr<CarriedWrite>& w)
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    if (sessions_.size() != 1 || !sessions_.count(sid) || (lone_ && lone_ != w))
        return false;
    lone_ = w;
    return true;
}

void Server::releaseLone(const CarriedWrite* w)
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    if (lone_.get() == w)
        lone_.reset();
}

void Server::enlistCarriedWrite(const std::shared_ptr<CarriedWrite>& w)
{
    std::lock_guard<std::mutex> g(carriedLock_);
    carried_.push_back(w);
}

void Server::delistCarriedWrite(const CarriedWrite* w)
{
    std::lock_guard<std::mutex> g(carriedLock_);
    std::erase_if(carried_, [w](const auto& e) { return e.get() == w; });
}

ora::DateTime Server::now() const
{
    std::lock_guard<std::mutex> g(clockLock_);
    if (fixedClock_)
        return *fixedClock_;
    // The local time is worked out once per second of the system clock: reading the time
    // zone costs more than a short statement, and a change of zone or of daylight saving
    // time shows from the next second on.
    const std::time_t second = std::time(nullptr);
    if (second != clockSecond_) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(second);
        clockTime_ = ora::DateTime::fromParts(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                              t.time().minute(), t.time().second());
        clockSecond_ = second;
    }
    return clockTime_;
}

void Server::setClock(std::optional<ora::DateTime> fixed)
{
    std::lock_guard<std::mutex> g(clockLock_);
    fixedClock_ = fixed;
}

double Server::nextValue(const SequenceMeta& seq)
{
    std::lock_guard<std::mutex> g(seqLock_);
    SeqState& st = seqs_[seq.obj.id];
    if (!st.started) {
        st.next = seq.lastNumber;
        st.limit = seq.lastNumber;
        st.started = true;
    }
    double v = st.next;
    if ((seq.increment > 0 && v > seq.maxValue) || (seq.increment < 0 && v < seq.minValue)) {
        if (!seq.cycle)
            ora::raiseError(8004, {seq.obj.name, seq.increment > 0 ? QStringLiteral("MAXVALUE")
                                                                   : QStringLiteral("MINVALUE"),
                                   QStringLiteral("instantiated")});
        v = seq.increment > 0 ? seq.minValue : seq.maxValue;
    }
    st.next = v + seq.increment;
    st.dirty = true;
    return v;
}

void Server::flushSequences(SqliteDb& db)
{
    std::lock_guard<std::mutex> g(seqLock_);
    for (auto& [id, st] : seqs_) {
        if (!st.dirty)
            continue;
        SqliteStmt s = db.prepare(QStringLiteral("UPDATE sys_seq SET last_number=?1 WHERE obj_id=?2"));
        s.bindReal(0, st.next);
        s.bindInt(1, id);
        s.run();
        st.dirty = false;
    }
}

void Server::forgetSequence(qint64 id)
{
    std::lock_guard<std::mutex> g(seqLock_);
    seqs_.erase(id);
}

std::vector<Server::SessionInfo> Server::sessions() const
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    std::vector<SessionInfo> r;
    for (const auto& [sid, info] : sessions_)
        r.push_back(info);
    return r;
}

void Server::sessionState(int sid, bool active)
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    auto it = sessions_.find(sid);
    if (it != sessions_.end()) {
        it->second.active = active;
        it->second.lastCall = now();
        if (active)
            ++it->second.calls;
    }
}

std::unique_ptr<Session> Server::logon(const QString& userName, const QString& password, ora::ConnectMode mode)
{
    std::shared_ptr<const Catalog> cat = catalog();
    const QString name = userName.toUpper();
    const UserMeta* u = cat->user(name);
    if (!u || !passwordMatches(u->password, password))
        ora::raiseError(1017);
    return startSession(*cat, u, mode);
}

std::unique_ptr<Session> Server::logonWithoutPassword(const QString& userName)
{
    std::shared_ptr<const Catalog> cat = catalog();
    const UserMeta* u = cat->user(userName.toUpper());
    if (!u)
        ora::raiseError(1017);
    return startSession(*cat, u, ora::ConnectMode::Normal);
}

std::unique_ptr<Session> Server::startSession(const Catalog& catalog, const UserMeta* u, ora::ConnectMode mode)
{
    const Catalog* cat = &catalog;
    const QString name = u->name;
    bool sysdba = false;
    if (mode == ora::ConnectMode::SysDba) {
        if (name != QLatin1String("SYS") && !cat->hasSystemPrivilege(name, QStringLiteral("SYSDBA")))
            ora::raiseError(1031);
        u = cat->user(QStringLiteral("SYS"));
        sysdba = true;
    } else {
        if (u->locked)
            ora::raiseError(28000);
        if (!cat->hasSystemPrivilege(u->name, QStringLiteral("CREATE SESSION")))
            ora::raiseError(1045, {u->name});
        if (restricted_ && !cat->hasSystemPrivilege(u->name, QStringLiteral("RESTRICTED SESSION")))
            ora::raiseError(1035);
    }
    SessionInfo info;
    std::shared_ptr<CarriedWrite> lone;
    {
        std::lock_guard<std::mutex> g(sessionsLock_);
        lone = lone_;
        info.sid = nextSid_++;
        info.serial = info.sid * 7 + 1;
        info.userId = u->id;
        info.user = u->name;
        const ClientProcess& client = clientProcess();
        info.osUser = client.osUser;
        info.machine = client.machine;
        info.terminal = client.terminal;
        info.program = client.program;
        info.logonTime = now();
        info.lastCall = info.logonTime;
        sessions_[info.sid] = info;
    }
    // The session that was alone wrote in place: its changes become row versions before
    // this one starts (once its call in progress ends). Never from inside that call (a
    // link of its own would be opened there): that transaction is then left as it is, and
    // a write of this session finds the database locked.
    if (lone && !lone->heldByThisThread()) {
        lone->hold();
        lone->commitHeld();
        lone->release();
    }
    return std::make_unique<Session>(shared_from_this(), *u, info.sid, sysdba);
}

// Who logs on: this process, as an Oracle client tells its server at logon (the
// operating-system user of the process, its machine, its terminal, its program).
const Server::ClientProcess& Server::clientProcess()
{
    static const ClientProcess client = [] {
        ClientProcess c;
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
            c.osUser = QString::fromLocal8Bit(pw->pw_name);
        for (const char* variable : {"USER", "LOGNAME"})
            if (c.osUser.isEmpty())
                c.osUser = QString::fromLocal8Bit(qgetenv(variable));
        if (c.osUser.isEmpty())
            c.osUser = QString::number(::geteuid());
        c.machine = QSysInfo::machineHostName();
        if (c.machine.isEmpty())
            c.machine = QStringLiteral("localhost");
        const char* tty = ::isatty(STDIN_FILENO) ? ::ttyname(STDIN_FILENO) : nullptr;
        c.terminal = tty ? QString::fromLocal8Bit(tty).remove(QRegularExpression(QStringLiteral("^/dev/")))
                         : QStringLiteral("UNKNOWN");
        c.program = QCoreApplication::applicationName();
        if (c.program.isEmpty())
            c.program = QStringLiteral("plsqled");
        return c;
    }();
    return client;
}

void Server::killSession(int sid)
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    if (!sessions_.count(sid))
        ora::raiseError(30);
    killed_.insert(sid);
}

bool Server::isKilled(int sid) const
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    return killed_.count(sid) > 0;
}

void Server::atClose(std::function<void()> f)
{
    std::lock_guard<std::mutex> g(closeLock_);
    closeHooks_.push_back(std::move(f));
}

void Server::unregisterSession(int sid)
{
    std::lock_guard<std::mutex> g(sessionsLock_);
    sessions_.erase(sid);
    killed_.erase(sid);
}

QString Server::parameter(const QString& name) const
{
    std::lock_guard<std::mutex> g(paramLock_);
    const auto it = params_.find(name.toLower());
    return it == params_.end() ? QString() : it->second;
}

void Server::setParameter(const QString& name, const QString& value)
{
    std::lock_guard<std::mutex> g(paramLock_);
    params_[name.toLower()] = value;
}

std::vector<std::pair<QString, QString>> Server::parameters() const
{
    std::lock_guard<std::mutex> g(paramLock_);
    return {params_.begin(), params_.end()};
}

}  // namespace sim
