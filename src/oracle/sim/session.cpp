/*
 * Runs one logged-on session's calls and keeps its Oracle transaction in the SQLite storage.
 * execute and run parse a statement and send it to the query, DML, link or DDL runners, or handle
 * COMMIT, ROLLBACK, SAVEPOINT, SET TRANSACTION and ALTER SESSION here. Uncommitted changes are the
 * session's own row versions (columns _x, _o, _d, _s) plus former images in sys_undo; commitWork
 * folds them into the committed rows, while rollbackWork and rollbackTo remove or restore them.
 * Writes go through WriteScope, which begins its own storage transaction, nests a savepoint in the
 * active one, or continues the CarriedWrite shared by a PL/SQL call's statements; the outermost
 * run commits that carried transaction as it ends. A session alone on the server may write in
 * place over committed rows, holding the carried write for the whole call through CallHold, and
 * settleInPlace turns those changes back into versions when another connection needs them
 * committed.
 */
#include "oracle/sim/session.h"

#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/common/packedrows.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/dblink.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/server.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/builtins/sqlfunctions.h"
#include "oracle/sim/stackguard.h"

#include <sqlite3.h>

#include <algorithm>

#include <QThread>

namespace sim {

using namespace sql;

// Maps a storage exception to an Oracle error. Result codes are compared by their low byte, the
// primary code, so an extended code such as an I/O error on write falls into its primary class.
void raiseSqlite(const std::exception& e)
{
    // An error set inside a registered SQL function is thrown as it was raised, ahead of the
    // storage error the statement ended with.
    if (auto fe = takeFunctionError())
        throw *fe;
    if (const auto* s = dynamic_cast<const SqliteError*>(&e)) {
        // An interrupted statement reports as a cancelled call, the same error checkCancel raises
        // when the cancel flag is up.
        if ((s->code() & 0xff) == SQLITE_INTERRUPT)
            ora::raiseError(1013);
        // A database that stays busy or locked becomes ORA-00054, the busy-resource error, so the
        // caller sees a lock conflict rather than an internal error.
        if ((s->code() & 0xff) == SQLITE_BUSY || (s->code() & 0xff) == SQLITE_LOCKED)
            ora::raiseError(54);
        // Statements too deep or too wide for the storage's SQL: what the front end
        // answers for text nested too deeply.
        const QByteArray what(s->what());
        if (what == "parser stack overflow" || what.startsWith("Expression tree is too large")
            || what == "too many terms in compound SELECT" || what.startsWith("too many references to"))
            ora::raiseError(3095, {QString::number(sql::Parser::kMaxNesting)});
        if (what.startsWith("too many arguments on function"))
            ora::raiseError(939);
        // A window frame's distance from a bind variable that is negative or null.
        if (what.startsWith("frame starting offset must be") || what.startsWith("frame ending offset must be"))
            ora::raiseError(1428, {QString()});
        if (what == "integer overflow")
            ora::raiseError(1426);
        // The storage's message may quote the SQL the server made of the statement:
        // the user sees the kind of failure, the developer's log has the rest.
        switch (s->code() & 0xff) {
        // These environment failures leave the switch without a warning and reach the final
        // ORA-00600, which carries the exception's own message.
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_PERM:
            break;
        default:
            qWarning("storage error: %s", s->what());
            // Any other code is logged in full but reported to the user only with the storage's
            // generic text for the code, which keeps the generated SQL out of the message.
            ora::raiseError(600, {QStringLiteral("sqlite"), QString::fromUtf8(sqlite3_errstr(s->code()))});
        }
    }
    // Exceptions that are not storage errors, and the environment failures above, carry e.what()
    // as the second argument.
    ora::raiseError(600, {QStringLiteral("sqlite"), QString::fromUtf8(e.what())});
}

// The settle callback captures this, so the destructor clears it under hold before delisting;
// another thread committing the carried write then cannot call into a destroyed session.
Session::Session(std::shared_ptr<Server> server, const UserMeta& user, int sid, bool sysdba)
    : server_(std::move(server)), carried_(std::make_shared<CarriedWrite>()), sid_(sid), userId_(user.id),
      userName_(user.name), schema_(user.name), sysdba_(sysdba)
{
    carried_->settle = [this](Connection& c) { settleInPlace(c); };
    server_->enlistCarriedWrite(carried_);
}

// Rolls back and logs off, ends any in-place transaction without committing, then ends the carried
// write; each step swallows its failure so that the destructor never throws.
Session::~Session()
{
    if (loggedOn_) {
        try {
            logoff();
        } catch (...) {
        }
    }
    try {
        finishInPlace(false);
    } catch (...) {
    }
    try {
        endCarriedWrite();
    } catch (...) {
    }
    // Taking the hold waits for any other thread that is committing this carried write, so settle
    // is not cleared while it runs.
    carried_->hold();
    carried_->settle = nullptr;
    carried_->release();
    server_->delistCarriedWrite(carried_.get());
}

// Switches the schema and definer to the owner of definer-rights code; an empty owner or a SYSDBA
// session keeps the session's own, and the destructor restores the saved pair either way.
Session::DefinerScope::DefinerScope(Session& s, const QString& owner)
    : s_(s), schema_(s.schema_), definer_(s.definer_)
{
    if (!owner.isEmpty() && !s.sysdba_) {
        s.schema_ = owner;
        s.definer_ = owner;
    }
}

Session::DefinerScope::~DefinerScope()
{
    s_.schema_ = schema_;
    s_.definer_ = definer_;
}

// Counts nested calls: only the outermost call (0 to 1) clears the cancel flag and marks the
// session active. A nested call (1 to 2) leaves the flag alone, so a break raised during the outer
// call still stops it.
Session::CallScope::CallScope(Session& s) : s_(s)
{
    if (s_.callDepth_.fetch_add(1) == 0) {
        s_.cancelled_ = false;
        s_.server_->sessionState(s_.sid_, true);
    }
}

// Only the last call to end (1 to 0) marks the session inactive again.
Session::CallScope::~CallScope()
{
    if (s_.callDepth_.fetch_sub(1) == 1)
        s_.server_->sessionState(s_.sid_, false);
}

void Session::checkCancel() const
{
    if (cancelled_.load())
        ora::raiseError(1013);
}

// A break while no call is running is dropped, so it cannot fail a later call.
void Session::cancel()
{
    if (callDepth_.load() > 0)
        cancelled_ = true;
    // A break reaches the sessions of the database links, which may be the ones waiting.
    std::lock_guard<std::mutex> g(remotesLock_);
    for (auto& [name, r] : remotes_)
        r->cancel();
}

// A session serving a database link waits at most distributed_lock_timeout seconds, and at least
// one: a value of "0" or one that is not a number gives 1. A local session waits with limit 0,
// that is without a time limit.
void Session::waitForLock(int blocker)
{
    int limit = 0;
    if (linkSession_)
        limit = std::max(1, server_->parameter(QStringLiteral("distributed_lock_timeout")).toInt());
    server_->locks().waitFor(sid_, blocker, cancelled_, limit);
}

void Session::logoff()
{
    if (!loggedOn_)
        return;
    // The session ends whatever the storage answers (a full disk): its locks go, and the
    // row versions it leaves behind are nobody's, removed when the database next opens.
    std::exception_ptr failure;
    // When the rollback fails, the locks and pending versions are still let go, so the session
    // ends and other sessions are not left waiting on its rows.
    try {
        rollbackWork();
    } catch (...) {
        failure = std::current_exception();
        server_->locks().releaseAll(sid_);
        pending_.clear();
        transaction_ = false;
    }
    // The remote sessions are swapped out under the lock, so cancel() from another thread no
    // longer reaches them while they log off without the lock held.
    std::map<QString, std::unique_ptr<ora::BackendSession>> remotes;
    {
        std::lock_guard<std::mutex> g(remotesLock_);
        remotes.swap(remotes_);
    }
    for (auto& [name, r] : remotes) {
        try {
            r->logoff();
        } catch (const ora::OracleError&) {
        }
    }
    loggedOn_ = false;
    server_->unregisterSession(sid_);
    // The failure is rethrown only after the session is unregistered; a storage error is mapped to
    // an Oracle error, and any other exception passes on unchanged.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SqliteError& e) {
            raiseSqlite(e);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Statements

ora::ExecResult Session::execute(const QString& sql, std::vector<ora::Bind>& binds)
{
    // ORA-01012 for a session already logged off, and ORA-00028 for one killed by ALTER SYSTEM
    // KILL SESSION; both are checked before the call counts as active.
    if (!loggedOn_)
        ora::raiseError(1012);
    if (server_->isKilled(sid_))
        ora::raiseError(28);
    CallScope call(*this);
    // Holds the carried write for the whole call when the session writes in place, and moves
    // changes settled by other threads into pending_ first.
    CallHold hold(*this);
    {
        // Logging and injected faults are handled under the hooks' mutex before parsing. The first
        // fault whose pattern matches and that still has a count left uses up one count and fails
        // the statement in place of running it.
        ServerHooks& h = server_->hooks();
        std::unique_lock<std::mutex> g(h.m);
        if (h.logging)
            h.log.push_back({sid_, userName_, sql, binds});
        for (ServerHooks::Fault& f : h.faults) {
            if (f.remaining > 0 && f.pattern.match(sql).hasMatch()) {
                --f.remaining;
                const QString text = f.text.isEmpty() ? ora::errorText(f.code) : f.text;
                throw ora::OracleError(f.code, ora::oraMessage(f.code, text));
            }
        }
        // The hooks' mutex is released before polling every 5 ms, so other sessions and the test
        // can use the hooks while this statement waits to be cancelled.
        if (h.blockUntilCancelled && h.blockUntilCancelled->match(sql).hasMatch()) {
            g.unlock();
            while (!cancelled_.load())
                QThread::msleep(5);
            ora::raiseError(1013);
        }
    }
    StatementPtr st = parseStatement(sql);
    return run(*st, sql, binds);
}

namespace {
// The writes a call's carried storage transaction takes before it is committed.
constexpr int kCarriedWritesPerCommit = 2000;
}  // namespace

// Runs a parsed statement at the session's current depth. Only the outermost statement ends the
// carried write transaction.
ora::ExecResult Session::run(const Statement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    // Inside a call: for a PL/SQL block at depth 1, its statements run at depth 2 and Level brings
    // sqlDepth_ back to 1 as each returns. After 2000 statements counted by noteWrite, the carried
    // transaction is committed between two of them.
    if (sqlDepth_ > 0) {
        ora::ExecResult r = runStatement(st, text, binds);
        // Back in the call's own code, with no statement of it in progress: a long call's
        // storage transaction is committed every so many writes, so that no read on
        // another connection (nor the call's end) waits for one large commit.
        if (sqlDepth_ == 1 && carried_->isOpen() && carried_->writes() >= kCarriedWritesPerCommit)
            commitCarriedWrite();
        return r;
    }
    // The outermost statement: what its PL/SQL carried over is committed as it ends.
    ora::ExecResult r;
    // On failure the carried write is still ended and its own error swallowed, so the statement's
    // error is the one the caller sees.
    try {
        r = runStatement(st, text, binds);
    } catch (...) {
        try {
            endCarriedWrite();
        } catch (...) {
        }
        throw;
    }
    // Ending the carried write may report a storage failure of its commit, or one that another
    // thread's earlier commit left behind.
    try {
        endCarriedWrite();
    } catch (const SqliteError& e) {
        raiseSqlite(e);
    }
    return r;
}

// Level raises sqlDepth_ for the statement and lowers it again on every exit, thrown ones
// included.
ora::ExecResult Session::runStatement(const Statement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    struct Level {
        int& depth;
        ~Level() { --depth; }
    } level{++sqlDepth_};
    // The client's statement is level 0; Oracle lets the recursion reach one level past
    // its limit before it fails.
    if (sqlDepth_ - 1 > kMaxRecursiveLevels + 1)
        ora::raiseError(36, {QString::number(kMaxRecursiveLevels)});
    checkStackRoom(6500);
    try {
        // A statement after others that wrote in place: only a query or DML of local
        // tables, COMMIT and ROLLBACK run on those rows (a query, and DML that cannot write
        // in place, settle them when they know what they read).
        if (holdsInPlace() && !activeWrite_) {
            // Only statements that can work on the in-place rows keep the in-place transaction
            // going; every other kind leaves it first. A statement inside an active write
            // (activeWrite_) never does.
            bool goesOn = false;
            switch (st.kind) {
            case StatementKind::Select:
            case StatementKind::Insert:
            case StatementKind::Update:
            case StatementKind::Delete:
                // A query or DML that names a database link leaves the in-place transaction,
                // because the remote side cannot see it.
                goesOn = !namesLink(st, text);
                break;
            case StatementKind::Commit:
                goesOn = true;
                break;
            case StatementKind::Rollback:
                // ROLLBACK TO SAVEPOINT leaves the in-place transaction first; a full ROLLBACK
                // rolls it back in rollbackWork.
                goesOn = !static_cast<const RollbackStatement&>(st).savepoint;
                break;
            default:
                break;
            }
            // Commits the held in-place transaction, turning its changes into the session's row
            // versions.
            if (!goesOn)
                leaveInPlace();
        }
        switch (st.kind) {
        case StatementKind::Select:
        case StatementKind::Insert:
        case StatementKind::Update:
        case StatementKind::Delete:
        case StatementKind::LockTable:
            // A statement that refers to a remote object runs on the link and its result is
            // returned from there; otherwise it runs locally.
            if (auto r = forwardToLink(*this, st, text, binds))
                return std::move(*r);
            break;
        default:
            break;
        }
        switch (st.kind) {
        case StatementKind::Select:
            return runQuery(*this, *static_cast<const SelectStatement&>(st).query, text, binds);
        case StatementKind::Insert:
            return runInsert(*this, static_cast<const InsertStatement&>(st), text, binds);
        case StatementKind::Update:
            return runUpdate(*this, static_cast<const UpdateStatement&>(st), text, binds);
        case StatementKind::Delete:
            return runDelete(*this, static_cast<const DeleteStatement&>(st), text, binds);
        case StatementKind::Merge:
            return runMerge(*this, static_cast<const MergeStatement&>(st), text, binds);
        case StatementKind::Commit:
            commitWork();
            return {};
        case StatementKind::Rollback: {
            const auto& r = static_cast<const RollbackStatement&>(st);
            if (r.savepoint) {
                const auto it = namedSavepoints_.find(r.savepoint->text);
                // An unknown savepoint name gives ORA-01086.
                if (it == namedSavepoints_.end())
                    ora::raiseError(1086, {r.savepoint->text});
                rollbackTo(it->second);
                // Savepoints set after this one are gone.
                const qint64 statement = it->second.statement;
                // The target itself keeps its place (its statement number is not greater), so the
                // session can roll back to it again. Example: A at statement 5 and B at 8; rolling
                // back to A drops B and keeps A.
                std::erase_if(namedSavepoints_, [&](const auto& e) { return e.second.statement > statement; });
                return {};
            }
            rollbackWork();
            return {};
        }
        case StatementKind::Savepoint: {
            // A named savepoint keeps images until the transaction ends.
            Savepoint sp;
            // The savepoint records the statement counter and the lock mark, and rollbackTo undoes
            // images and locks newer than both.
            sp.statement = statement_;
            sp.locks = server_->locks().mark(sid_);
            // Reusing a name replaces the earlier savepoint of that name with this one.
            namedSavepoints_[static_cast<const SavepointStatement&>(st).name.text] = sp;
            markTransaction();
            return {};
        }
        case StatementKind::SetTransaction: {
            const auto& t = static_cast<const SetTransactionStatement&>(st);
            // The named rollback segment is checked through an internal query of v$rollname; a
            // count of 0, or no row at all, gives ORA-01534.
            if (t.mode == SetTransactionStatement::Mode::UseRollbackSegment && t.rollbackSegment) {
                const auto rows = queryAll(QStringLiteral("select count(*) from v$rollname where name = :n"),
                                           {ora::Bind{QStringLiteral("N"), ora::Type::Varchar2,
                                                      ora::BindDirection::In,
                                                      ora::Value::text(t.rollbackSegment->text)}});
                if (rows.empty() || rows[0][0].asInteger() == 0)
                    ora::raiseError(1534, {t.rollbackSegment->text});
            }
            markTransaction();
            return {};
        }
        case StatementKind::AlterSession: {
            const auto& a = static_cast<const AlterSessionStatement&>(st);
            for (const Parameter& p : a.parameters) {
                const QString name = p.name.text.toUpper();
                if (name == QLatin1String("NLS_DATE_FORMAT")) {
                    // The format is checked before it is stored, so a bad format leaves the
                    // session's format as it was.
                    ora::checkDateFormat(p.value);
                    dateFormat_ = p.value;
                } else if (name == QLatin1String("CURRENT_SCHEMA")) {
                    // The schema name is upper-cased and must name an existing user, else
                    // ORA-01435. Other parameter names are accepted and ignored.
                    const QString target = p.value.toUpper();
                    if (!server_->catalog()->user(target))
                        ora::raiseError(1435);
                    schema_ = target;
                }
            }
            ora::ExecResult r;
            r.kind = ora::ExecResult::Kind::Other;
            return r;
        }
        case StatementKind::LockTable:
            return runLockTable(*this, static_cast<const LockTableStatement&>(st));
        default:
            // Every remaining statement kind is handed to the DDL runner.
            return runDdl(*this, st, text, binds);
        }
    } catch (const ora::OracleError&) {
        throw;
    } catch (const SqliteError& e) {
        raiseSqlite(e);
    }
}

// The binds are taken by value, so values written to output binds do not reach the caller.
ora::ExecResult Session::runInternal(const QString& sql, std::vector<ora::Bind> binds)
{
    StatementPtr st = parseStatement(sql);
    return run(*st, sql, binds);
}

std::vector<ora::Row> Session::queryAll(const QString& sql, std::vector<ora::Bind> binds)
{
    StatementPtr st = parseStatement(sql);
    // The engine's own reads (the parent of a foreign key) may read a mutating table.
    const bool saved = std::exchange(internalRead_, true);
    ora::ExecResult r;
    try {
        r = run(*st, sql, binds);
    } catch (...) {
        internalRead_ = saved;
        throw;
    }
    internalRead_ = saved;
    std::vector<ora::Row> rows;
    // Fetches in batches of 1000 rows until fetch reports no more rows.
    if (r.cursor)
        while (r.cursor->fetch(1000, rows)) {
        }
    return rows;
}

// ---------------------------------------------------------------------------------------
// Transactions


Session::WriteScope::WriteScope(Session& s, bool inPlace, bool laterUndo) : s_(s), inPlace_(inPlace)
{
    // Nested in an active write: a savepoint named after the write depth (w1 for the first nested
    // scope, w2 for the next), in the same storage transaction.
    if (s_.activeWrite_) {
        // Undone with the statement it runs in: that statement's savepoint comes first.
        if (s_.laterUndo_)
            s_.laterUndo_->keepUndo();
        conn_ = s_.activeWrite_;
        nested_ = true;
        savepoint_ = QStringLiteral("w%1").arg(++s_.writeDepth_);
        conn_->db.exec(QStringLiteral("SAVEPOINT ") + savepoint_);
        return;
    }
    // The statements of a PL/SQL call, and a write in place, continue the session's carried
    // transaction instead of starting their own.
    if (s_.sqlDepth_ > 1 || inPlace_) {
        // A statement of a PL/SQL call: a savepoint in the transaction it carries on. So is
        // a statement that writes in place, in the transaction that stays open until the
        // Oracle transaction ends.
        CarriedWrite& w = *s_.carried_;
        w.hold();
        try {
            // A commit that failed on another thread is reported before anything new is written.
            w.throwFailure();
            if (!w.isOpen()) {
                // The connection is borrowed once and kept across statements until endCarriedWrite
                // drops the lease.
                if (!w.lease)
                    w.lease = s_.server_->borrow(&s_);
                // BEGIN IMMEDIATE takes the write lock as the transaction starts rather than at
                // its first write.
                w.lease->prepared(QStringLiteral("BEGIN IMMEDIATE")).run();
                w.setOpen(true);
                w.setInPlace(inPlace_);
            }
            conn_ = &*w.lease;
            savepoint_ = QStringLiteral("w0");
            // With laterUndo no savepoint is set now; keepUndo sets it when a nested write begins.
            // Without a savepoint the destructor undoes nothing.
            undo_ = !laterUndo;
            if (undo_)
                conn_->prepared(QStringLiteral("SAVEPOINT w0")).run();
            // Counts toward the every-2000-writes commit that run performs between a call's
            // statements.
            w.noteWrite();
        } catch (...) {
            w.release();
            throw;
        }
        carried_ = true;
        s_.activeWrite_ = conn_;
        s_.writeDepth_ = 0;
        if (!undo_)
            s_.laterUndo_ = this;
        return;
    }
    // Outside a call: the scope's own connection and storage transaction, which commit() or the
    // destructor ends.
    lease_ = s_.server_->borrow(&s_);
    conn_ = &*lease_;
    conn_->db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    s_.activeWrite_ = conn_;
    s_.writeDepth_ = 0;
}

Session::WriteScope::~WriteScope()
{
    if (s_.laterUndo_ == this)
        s_.laterUndo_ = nullptr;
    if (!done_) {
        try {
            // Nested scopes and carried scopes with a savepoint roll back to it; a scope with its
            // own transaction rolls it back. A carried scope without a savepoint leaves its
            // changes in the carried transaction.
            if (nested_ || (carried_ && undo_))
                conn_->db.exec(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(savepoint_));
            else if (!carried_)
                conn_->db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        // The storage ends the whole transaction for some failures (an interrupted
        // write, a full disk): the statements carried before this one went with it.
        if (carried_ && !conn_->db.inTransaction()) {
            // The lost transaction reports as interrupted when the session was cancelled, else as
            // aborted.
            s_.carried_->lost(s_.cancelled_.load() ? SQLITE_INTERRUPT : SQLITE_ABORT, "the write transaction was rolled back");
            // What was written in place went with it.
            s_.inPlace_.clear();
            s_.server_->releaseLone(s_.carried_.get());
        }
    }
    // Only the outermost scope clears activeWrite_; a nested scope leaves it to the outer one.
    if (!nested_)
        s_.activeWrite_ = nullptr;
    // The hold taken by the constructor's carried branch is released only after the undo above, so
    // no other thread commits the transaction in between.
    if (carried_)
        s_.carried_->release();
}

// Sets the carried statement's savepoint after the fact, and clears laterUndo_ so a second nested
// write does not set it again.
void Session::WriteScope::keepUndo()
{
    if (undo_)
        return;
    conn_->prepared(QStringLiteral("SAVEPOINT w0")).run();
    undo_ = true;
    s_.laterUndo_ = nullptr;
}

// Carried scopes release their savepoint and leave the transaction open, nested scopes release
// theirs, and only a scope with its own transaction commits. done_ stops the destructor from
// undoing.
void Session::WriteScope::commit()
{
    if (carried_) {
        if (undo_)
            conn_->prepared(QStringLiteral("RELEASE w0")).run();
    } else if (nested_)
        conn_->db.exec(QStringLiteral("RELEASE ") + savepoint_);
    else
        conn_->db.exec(QStringLiteral("COMMIT"));
    done_ = true;
}

Session::CarriedRead::CarriedRead(Session& s, bool begin) : s_(s)
{
    // Inside a call (its unit's own expressions too) an open one serves; one is begun
    // only for a statement of the call.
    begin = begin && s_.sqlDepth_ >= 2;
    // No carried connection is used while a write is active (its connection serves), outside any
    // statement, or when none is open and none may be begun.
    if (s_.activeWrite_ || s_.sqlDepth_ < 1 || (!begin && !s_.carried_->isOpen()))
        return;
    CarriedWrite& w = *s_.carried_;
    w.hold();
    if (w.isOpen()) {
        conn_ = &*w.lease;
        return;
    }
    // Nothing is open and none may be begun: the hold is released and the reader falls back to
    // another connection.
    if (!begin) {
        w.release();
        return;
    }
    try {
        w.throwFailure();
        if (!w.lease)
            w.lease = s_.server_->borrow(&s_);
        // A statement of a call reads inside the carried transaction, so that it sees what the
        // call wrote before.
        w.lease->prepared(QStringLiteral("BEGIN IMMEDIATE")).run();
        w.setOpen(true);
        conn_ = &*w.lease;
    } catch (...) {
        w.release();
        throw;
    }
}

Session::CarriedRead::~CarriedRead()
{
    if (conn_)
        s_.carried_->release();
}

// Prefers the session's active connection, then the carried transaction's, and only then borrows a
// pool connection for this read.
Session::ReadConnection::ReadConnection(Session& s)
    : carried_(s), conn_(s.activeConnection() ? s.activeConnection() : carried_.connection())
{
    if (!conn_) {
        lease_ = s.server().borrow(&s);
        conn_ = &*lease_;
    }
}

// Skipped while a write is in progress, when nothing is open, or when this thread already holds
// it, which is inside a statement of the transaction whose commit would pull it from under that
// statement.
void Session::commitCarriedWrite()
{
    if (activeWrite_ || !carried_->isOpen() || carried_->heldByThisThread())
        return;
    carried_->hold();
    carried_->commitHeld();
    carried_->release();
}

// Commits the carried transaction and drops its lease, which gives the connection back to the
// pool, then reports any failure left by this or an earlier commit. In-place writing keeps both
// for the next call.
void Session::endCarriedWrite()
{
    carried_->hold();
    // Written in place: the transaction goes on in the next call.
    if (carried_->inPlace()) {
        carried_->release();
        return;
    }
    carried_->commitHeld();
    carried_->lease = ConnectionLease();
    carried_->release();
    carried_->throwFailure();
}

// ---------------------------------------------------------------------------------------
// Writing in place

Session::CallHold::CallHold(Session& s) : s_(s)
{
    // A nested call runs under the hold the outer call already took.
    if (s_.callHold_)
        return;
    CarriedWrite& w = *s_.carried_;
    w.hold();
    // With the hold taken, no other thread can settle in between, so all settled changes become
    // pending now.
    s_.takeSettled();
    // Writing in place, the hold lasts for the whole call, so no other thread commits the
    // transaction while the call runs. Otherwise it is released at once.
    if (w.inPlace())
        s_.callHold_ = true;
    else
        w.release();
}

Session::CallHold::~CallHold()
{
    if (!s_.callHold_)
        return;
    // A claim whose statement wrote nothing in place ends with the call and releases the server's
    // lone claim.
    s_.callHold_ = false;
    // A claim whose statement wrote nothing in place ends with the call.
    if (!s_.carried_->inPlace())
        s_.server_->releaseLone(s_.carried_.get());
    s_.carried_->release();
}

Session::CodeScope::CodeScope(Session& s) : s_(s)
{
    // Leaves in-place writing before the scope's code runs, unless a write is in progress;
    // codeDepth_ keeps inPlaceCandidate false while the scope lasts.
    if (s_.holdsInPlace() && !s_.activeWrite_)
        s_.leaveInPlace();
    ++s_.codeDepth_;
}

// Example: a client's UPDATE runs at depth 1 with no savepoints, and a statement of the client's
// PL/SQL block runs at depth 2 inside its call's one savepoint; a statement at depth 3 never
// qualifies.
bool Session::inPlaceCandidate() const
{
    if (holdsInPlace())
        return true;
    // The client's statement, or a statement of the client's PL/SQL block itself (inside
    // the savepoint of its call), with nothing else of the transaction in progress.
    const bool clients = (sqlDepth_ == 1 && savepoints_.empty()) || (sqlDepth_ == 2 && savepoints_.size() == 1);
    return clients && !activeWrite_ && !linkSession_ && !callHold_ && triggerDepth_ == 0 && codeDepth_ == 0
           && pending_.isEmpty() && namedSavepoints_.empty() && !carried_->isOpen();
}

bool Session::writeInPlace(bool eligible)
{
    if (!eligible || !inPlaceCandidate())
        return false;
    if (holdsInPlace())
        return true;
    CarriedWrite& w = *carried_;
    w.hold();
    // An open carried transaction already holds other writes and cannot be switched to in place;
    // claimLone fails when other sessions are logged on.
    if (w.isOpen() || !server_->claimLone(sid_, carried_)) {
        w.release();
        return false;
    }
    // The hold is kept past this statement: CallHold's destructor, leaveInPlace or finishInPlace
    // releases it.
    callHold_ = true;
    return true;
}

void Session::leaveInPlace()
{
    if (!callHold_)
        return;
    CarriedWrite& w = *carried_;
    // Committing runs the settle callback, which turns the in-place changes into row versions
    // before the commit.
    w.commitHeld();
    takeSettled();
    callHold_ = false;
    w.release();
    // The failure of that commit is thrown after the hold is released.
    w.throwFailure();
}

bool Session::changedInPlace(const QSet<qint64>& tables) const
{
    for (qint64 t : tables)
        if (inPlace_.count(t))
            return true;
    return false;
}

// Merges the columns and deletes that settleInPlace recorded into pending_, so commitWork and
// rollbackWork treat them like any versions. Example: table 42 with columns {1,3} settled becomes
// pending_[42] with those columns added to its set.
void Session::takeSettled()
{
    for (auto it = settledColumns_.cbegin(); it != settledColumns_.cend(); ++it)
        pending_[it.key()].columns.unite(it.value());
    for (qint64 t : std::as_const(settledDeletes_))
        pending_[t].deletes = true;
    // Only recorded columns set transaction_; a table with deletes alone relies on pending_ being
    // non-empty.
    if (!settledColumns_.isEmpty())
        transaction_ = true;
    settledColumns_.clear();
    settledDeletes_.clear();
}

bool Session::finishInPlace(bool commit)
{
    CarriedWrite& w = *carried_;
    w.hold();
    takeSettled();
    if (!w.inPlace()) {
        w.release();
        return false;
    }
    try {
        // The sequences' high-water marks are written into the same transaction, so they commit
        // together with the rows.
        if (commit)
            server_->flushSequences(w.lease->db);
        w.finishHeld(commit);
        // Inside a call (a PL/SQL COMMIT): the rest of it holds the carried write no more.
        if (callHold_) {
            callHold_ = false;
            w.release();
        }
    } catch (const SqliteError& e) {
        // A commit the storage refused leaves the transaction as it was, to be committed
        // again or rolled back; one the storage ended itself is gone, which the session's
        // next statement reports too.
        if (!w.inPlace()) {
            inPlace_.clear();
            server_->releaseLone(&w);
            w.lost(e.code(), e.what());
        }
        w.release();
        throw;
    }
    inPlace_.clear();
    server_->releaseLone(&w);
    w.release();
    return true;
}

// Runs on the connection holding the open in-place transaction, called by commitHeld. Each row
// written in place is compared with its committed image read on another connection, and the table
// is rewritten so that the committed rows are back and the session's changes sit in its versions.
void Session::settleInPlace(Connection& c)
{
    std::unordered_map<qint64, InPlaceTable> changed;
    // inPlace_ is emptied and the lone claim released first, so nothing is settled twice.
    changed.swap(inPlace_);
    server_->releaseLone(carried_.get());
    if (changed.empty())
        return;
    const std::shared_ptr<const Catalog> cat = server_->catalog();
    // The rows as last committed: another connection's snapshot, which does not see the
    // open transaction.
    ConnectionLease before = server_->borrow(nullptr);
    before->db.exec(QStringLiteral("BEGIN"));
    // Versions made here carry the current statement counter, as those written by statements do.
    const qint64 stamp = statement_;
    for (auto& [table, written] : changed) {
        const RelationMeta* rel = cat->relationById(table);
        if (!rel)
            continue;
        // Sorts and removes duplicate ROWIDs, so a row written twice is settled once.
        std::vector<qint64>& rows = written.rows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        const QString t = sqlIdent(rel->storageName);
        const int n = int(rel->columns.size());
        // The columns follow the bookkeeping ones; their parameters follow ?1 (ROWID) and
        // ?2 (statement).
        const ColumnList columns(*rel);
        const QString cols = columns.names(true);
        const QString values = columns.params(3, true);
        const QString sets = columns.sets(3);
        // _x=0 selects only the committed row, not a version of any session.
        SqliteStmt readBefore = before->db.prepare(QStringLiteral("SELECT 1%1 FROM %2 WHERE rowid=?1 AND _x=0").arg(cols, t));
        SqliteStmt readNow = c.db.prepare(QStringLiteral("SELECT 1%1 FROM %2 WHERE rowid=?1").arg(cols, t));
        // Versions get ROWIDs above every one the rows written had, which the committed
        // rows that come back take again.
        qint64 next = rows.empty() ? 0 : rows.back();
        {
            SqliteStmt top = c.db.prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(t));
            if (top.step())
                next = std::max(next, top.columnInt(0));
        }
        const QString sid = QString::number(sid_);
        // The version gets rowid from ?(n+3), _x as the session id, _o as the original ROWID in
        // ?1, _d=0 and _s from ?2; the column values are ?3 to ?(n+2).
        SqliteStmt version = c.db.prepare(QStringLiteral("INSERT INTO %1(rowid,_x,_o,_d,_s%2) VALUES (?%3,%4,?1,0,?2%5)")
                                              .arg(t, cols, QString::number(n + 3), sid, values));
        SqliteStmt restore = c.db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?1").arg(t, sets));
        SqliteStmt reinsert = c.db.prepare(
            QStringLiteral("INSERT INTO %1(rowid,_x,_d,_s%2) VALUES (?1,0,0,?2%3)").arg(t, cols, values));
        // A deleted version: _d=1 and no column values, pointing at the committed row through _o.
        SqliteStmt tombstone =
            c.db.prepare(QStringLiteral("INSERT INTO %1(rowid,_x,_o,_d,_s) VALUES (?3,%2,?1,1,?2)").arg(t, sid));
        // An inserted row becomes a version of the session with no original (_o stays as it was
        // written).
        SqliteStmt mine = c.db.prepare(QStringLiteral("UPDATE %1 SET _x=%2,_s=?2 WHERE rowid=?1").arg(t, sid));
        // Column 0 of the reading query is the constant 1, so value i is column i+1, bound to
        // parameter i+3 (?3 onwards).
        const auto copyRow = [n](SqliteStmt& to, SqliteStmt& from) {
            for (int i = 0; i < n; ++i)
                sqlite3_bind_value(to.handle(), i + 3, sqlite3_column_value(from.handle(), i + 1));
        };
        // ?1 is the ROWID, ?2 the statement stamp; restore has no stamp parameter.
        const auto write = [&](SqliteStmt& st, qint64 rid, bool stamped = true) {
            st.bindInt(0, rid);
            if (stamped)
                st.bindInt(1, stamp);
            st.run();
            st.reset();
        };
        std::vector<qint64> committed;
        for (qint64 rid : rows) {
            readBefore.reset();
            readBefore.bindInt(0, rid);
            const bool had = readBefore.step();
            readNow.reset();
            readNow.bindInt(0, rid);
            const bool has = readNow.step();
            if (had && has) {
                // Changed: the new image becomes the session's version of the row.
                copyRow(version, readNow);
                // readNow is reset before the writes, so no read stays open on the table being
                // written.
                readNow.reset();
                version.bindInt(n + 2, ++next);
                write(version, rid);
                // The committed values go back into the row itself, which keeps its ROWID.
                copyRow(restore, readBefore);
                write(restore, rid, false);
            } else if (had) {
                // Deleted: the committed row comes back, hidden by a deleted version.
                copyRow(reinsert, readBefore);
                write(reinsert, rid);
                tombstone.bindInt(2, ++next);
                write(tombstone, rid);
            } else if (has) {
                readNow.reset();
                write(mine, rid);  // inserted: a row of the session's
            }
            // Only rows that existed before are locked; an inserted row cannot be seen by other
            // sessions.
            if (had)
                committed.push_back(rid);
        }
        auto& locks = server_->locks();
        // The row-exclusive table lock and row locks that ordinary DML would have taken; their
        // results are not checked.
        locks.tryLockTable(sid_, table, LockManager::TableMode::RowExclusive);
        locks.tryLockRows(sid_, table, committed);
        settledColumns_[table].unite(written.columns);
        if (written.lastDeleted > 0)
            settledDeletes_.insert(table);
    }
    // Ends the read-only snapshot.
    before->db.exec(QStringLiteral("COMMIT"));
}

bool Session::inTransaction() const
{
    for (const auto& [name, r] : remotes_)
        if (r->inTransaction())
            return true;
    // In a transaction when any remote session is, when anything was marked or is pending, when
    // in-place writing is open, or when the session holds any lock.
    return transaction_ || !pending_.isEmpty() || carried_->inPlace() || server_->locks().holdsAny(sid_);
}

// Counts trigger nesting and, for a row trigger's table, pushes it as mutating until the scope
// ends.
Session::TriggerScope::TriggerScope(Session& s, const RelationMeta* mutating) : s_(s)
{
    ++s_.triggerDepth_;
    if (mutating) {
        s_.mutating_.push_back({mutating->obj.id, mutating->obj.owner, mutating->obj.name});
        pushed_ = true;
    }
}

Session::TriggerScope::~TriggerScope()
{
    --s_.triggerDepth_;
    if (pushed_)
        s_.mutating_.pop_back();
}

// ORA-04091 names the mutating table's owner and name; the engine's own reads (internalRead_) skip
// the check.
void Session::checkMutating(qint64 table) const
{
    if (internalRead_)
        return;
    for (const Mutating& m : mutating_)
        if (m.table == table)
            ora::raiseError(4091, {m.owner, m.name});
}

// Inside a trigger this is ORA-04092 with the kind of statement; elsewhere ORA-14552.
void Session::checkMayEndTransaction(const char* what) const
{
    // The statement's write transaction is open on this session: ending the transaction
    // now would wait for it for ever.
    if (!activeWrite_)
        return;
    if (triggerDepth_ > 0)
        ora::raiseError(4092, {QString::fromLatin1(what)});
    ora::raiseError(14552);
}

void Session::commitWork()
{
    checkMayEndTransaction("COMMIT");
    // Written in place, the storage's own COMMIT has ended it.
    const bool inPlace = finishInPlace(true);
    if (!inPlace)
        commitCarriedWrite();
    // Remote sessions commit before the local versions are folded; a failure there throws before
    // pending_ is touched.
    for (auto& [name, r] : remotes_)
        r->commit();
    if (!inPlace && !pending_.isEmpty()) {
        std::shared_ptr<const Catalog> cat = server_->catalog();
        ConnectionLease c = server_->borrow(this);
        c->prepared(QStringLiteral("BEGIN IMMEDIATE")).run();
        try {
            for (auto p = pending_.cbegin(); p != pending_.cend(); ++p) {
                const RelationMeta* rel = cat->relationById(p.key());
                if (!rel)
                    continue;
                // Each step reads only the session's versions, through the partial index
                // of versions ("_x<>0" beside "_x=<sid>"): the work is linear in the
                // rows changed, whatever the table's size.
                const QString t = sqlIdent(rel->storageName);
                // Only the columns the transaction changed are copied from versions into the
                // committed rows.
                const ColumnList changed(*rel, &p.value().columns);
                const QString mine = QStringLiteral("_x=%1 AND _x<>0").arg(sid_);
                // Example: the session updated row 5, making version row 12 with _o=5. The UPDATE
                // copies 12's values into 5, the next DELETE removes committed rows with a deleted
                // version, the one after drops 12, and the last turns inserted rows (no _o) into
                // committed rows with _x=0.
                if (!changed.isEmpty())
                    c->prepared(QStringLiteral("UPDATE %1 SET %2 FROM (SELECT _o%3 FROM %1 WHERE %4 AND _d=0 AND _o "
                                              "IS NOT NULL) AS v WHERE %1.rowid=v._o")
                                   .arg(t, changed.setsFrom(QStringLiteral("v")), changed.names(true), mine)).run();
                if (p.value().deletes)
                    c->prepared(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT _o FROM %1 WHERE %2 AND _d=1 AND _o "
                                              "IS NOT NULL)")
                                   .arg(t, mine)).run();
                c->prepared(QStringLiteral("DELETE FROM %1 WHERE %2 AND _o IS NOT NULL").arg(t, mine)).run();
                c->prepared(QStringLiteral("UPDATE %1 SET _x=0 WHERE %2").arg(t, mine)).run();
            }
            // The session's undo images are no longer needed once its versions are folded in.
            SqliteStmt& undo = c->prepared(QStringLiteral("DELETE FROM sys_undo WHERE sid=?1"));
            undo.bindInt(0, sid_);
            undo.run();
            server_->flushSequences(c->db);
            c->prepared(QStringLiteral("COMMIT")).run();
        } catch (const std::exception& e) {
            // The fold is rolled back as a whole and pending_ stays, so the transaction remains as
            // it was.
            try {
                c->db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            raiseSqlite(e);
        }
        pending_.clear();
    }
    endTransaction();
}

void Session::rollbackWork()
{
    checkMayEndTransaction("ROLLBACK");
    // Written in place, the storage's own ROLLBACK has ended it.
    const bool inPlace = finishInPlace(false);
    if (!inPlace)
        commitCarriedWrite();
    // Failures of remote rollbacks are ignored, so the local rollback still runs.
    for (auto& [name, r] : remotes_) {
        try {
            r->rollback();
        } catch (const ora::OracleError&) {
        }
    }
    // Removing the session's versions is enough: the committed rows were never changed, so no
    // image needs to be restored.
    if (!inPlace && !pending_.isEmpty()) {
        std::shared_ptr<const Catalog> cat = server_->catalog();
        ConnectionLease c = server_->borrow(this);
        c->db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (auto p = pending_.cbegin(); p != pending_.cend(); ++p)
            if (const RelationMeta* rel = cat->relationById(p.key()))
                c->db.exec(QStringLiteral("DELETE FROM %1 WHERE _x=%2 AND _x<>0").arg(sqlIdent(rel->storageName), QString::number(sid_)));
        c->db.exec(QStringLiteral("DELETE FROM sys_undo WHERE sid=%1").arg(sid_));
        c->db.exec(QStringLiteral("COMMIT"));
        pending_.clear();
    }
    endTransaction();
}

// Releases every lock and named savepoint; pending_ was already cleared by the callers.
void Session::endTransaction()
{
    server_->locks().releaseAll(sid_);
    transaction_ = false;
    namedSavepoints_.clear();
}

// Example: the innermost savepoint at statement 5 and a named one at 9 give a mark of 9, so a row
// version of statement 7 keeps its image. With no savepoints the mark is -1 and no image is kept.
bool Session::keepsImages(qint64 rowStatement) const
{
    qint64 mark = savepoints_.empty() ? -1 : savepoints_.back().statement;
    for (const auto& [name, sp] : namedSavepoints_)
        mark = std::max(mark, sp.statement);
    return rowStatement <= mark;
}

Session::Savepoint Session::setSavepoint()
{
    // A transaction never writes in place across a savepoint: going back to one undoes
    // all that was written in place since (rollbackTo).
    if (holdsInPlace() && !activeWrite_)
        leaveInPlace();
    Savepoint sp;
    sp.statement = statement_;
    sp.locks = server_->locks().mark(sid_);
    savepoints_.push_back(sp);
    return sp;
}

void Session::releaseSavepoint()
{
    if (!savepoints_.empty())
        savepoints_.pop_back();
}

void Session::rollbackTo(const Savepoint& sp)
{
    // The in-place transaction is rolled back whole, the claim released, and the call's hold given
    // up.
    if (holdsInPlace()) {
        CarriedWrite& w = *carried_;
        w.finishHeld(false);
        inPlace_.clear();
        server_->releaseLone(&w);
        callHold_ = false;
        w.release();
    }
    if (!pending_.isEmpty()) {
        std::shared_ptr<const Catalog> cat = server_->catalog();
        WriteScope ws(*this);
        Connection& c = ws.connection();
        // Former images of the versions changed since the savepoint, newest first.
        struct Image {
            qint64 table;
            qint64 prow;
            ora::Value o;
            qint64 d;
            qint64 s;
            QByteArray values;
        };
        std::vector<Image> images;
        {
            // Images newer than the savepoint, newest first, so that a row changed several times
            // ends with its oldest image.
            SqliteStmt st = c.db.prepare(QStringLiteral("SELECT table_id, prow, o, d, s, image FROM sys_undo WHERE sid=?1 "
                                                        "AND seq>?2 ORDER BY seq DESC, rowid DESC"));
            st.bindInt(0, sid_);
            st.bindInt(1, sp.statement);
            while (st.step())
                images.push_back({st.columnInt(0), st.columnInt(1),
                                  st.isNull(2) ? ora::Value() : ora::Value::integer(st.columnInt(2)), st.columnInt(3),
                                  st.columnInt(4), st.columnBlob(5)});
        }
        for (const Image& img : images) {
            const RelationMeta* rel = cat->relationById(img.table);
            if (!rel)
                continue;
            const ora::Row values = ora::unpackRow(img.values);
            const QString t = sqlIdent(rel->storageName);
            SqliteStmt exists = c.db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid=?1").arg(t));
            exists.bindInt(0, img.prow);
            // The columns' parameters follow ?1 (ROWID) and ?2 to ?4 (_o, _d, _s).
            const ColumnList columns(*rel);
            // A version row still present is updated back to its image; one deleted since is
            // inserted again with _x as the session id. Parameters: ?1 ROWID, ?2 to ?4 _o, _d, _s,
            // and the columns from ?5.
            const QString sql =
                exists.step()
                    ? QStringLiteral("UPDATE %1 SET _o=?2,_d=?3,_s=?4%2 WHERE rowid=?1").arg(t, columns.sets(5, true))
                    : QStringLiteral("INSERT INTO %1(rowid,_x,_o,_d,_s%2) VALUES (?1,%3,?2,?3,?4%4)")
                          .arg(t, columns.names(true), QString::number(sid_), columns.params(5, true));
            SqliteStmt w = c.db.prepare(sql);
            w.bindInt(0, img.prow);
            bindValue(w, 1, img.o);
            w.bindInt(2, img.d);
            w.bindInt(3, img.s);
            // An image with fewer values than the table has columns binds null for the rest.
            for (int i = 0; i < rel->columns.size(); ++i)
                bindValue(w, i + 4, i < int(values.size()) ? values[size_t(i)] : ora::Value());
            w.run();
        }
        SqliteStmt drop = c.db.prepare(QStringLiteral("DELETE FROM sys_undo WHERE sid=?1 AND seq>?2"));
        drop.bindInt(0, sid_);
        drop.bindInt(1, sp.statement);
        drop.run();
        // The versions written since the savepoint go.
        for (auto p = pending_.cbegin(); p != pending_.cend(); ++p)
            if (const RelationMeta* rel = cat->relationById(p.key()))
                c.db.exec(QStringLiteral("DELETE FROM %1 WHERE _x=%2 AND _x<>0 AND _s>%3")
                              .arg(sqlIdent(rel->storageName), QString::number(sid_), QString::number(sp.statement)));
        ws.commit();
    }
    // Locks taken after the savepoint are released even when there were no pending versions.
    server_->locks().releaseSince(sid_, sp.locks);
}

void Session::commit() { endTransactionCall(true); }

void Session::rollback() { endTransactionCall(false); }

// A client's COMMIT or ROLLBACK runs as its own call, so it marks the session active and takes the
// in-place hold like a statement.
void Session::endTransactionCall(bool commit)
{
    CallScope call(*this);
    CallHold hold(*this);
    try {
        if (commit)
            commitWork();
        else
            rollbackWork();
    } catch (const SqliteError& e) {
        raiseSqlite(e);
    }
}

// ---------------------------------------------------------------------------------------
// Sequences and server output

double Session::nextValue(const SequenceMeta& seq)
{
    const double v = server_->nextValue(seq);
    // Records the value so CURRVAL can return it later in this session.
    currvals_.insert(seq.obj.id, v);
    return v;
}

double Session::currentValue(const SequenceMeta& seq) const
{
    const auto it = currvals_.constFind(seq.obj.id);
    // CURRVAL before any NEXTVAL in this session gives ORA-08002.
    if (it == currvals_.constEnd())
        ora::raiseError(8002, {seq.obj.name});
    return *it;
}

void Session::enableOutput(int bufferSize)
{
    outputEnabled_ = true;
    // A size of zero or below means 1,000,000.
    outputLimit_ = bufferSize <= 0 ? 1000000 : bufferSize;
}

void Session::disableOutput()
{
    outputEnabled_ = false;
    outputLines_.clear();
    outputPartial_.clear();
    outputSize_ = 0;
}

void Session::put(const QString& text)
{
    if (!outputEnabled_)
        return;
    // The limit counts characters. Example: limit 20 with 15 buffered; putting 6 more fails and
    // nothing is appended.
    if (outputSize_ + text.size() > outputLimit_)
        ora::raiseError(20000, {QStringLiteral("ORU-10027: buffer overflow, limit of %1 bytes").arg(outputLimit_)});
    outputPartial_ += text;
    outputSize_ += int(text.size());
}

void Session::putLine(const QString& line)
{
    if (!outputEnabled_)
        return;
    put(line);
    // The line is complete only now: the partial text built by put() becomes one line.
    outputLines_.push_back(outputPartial_);
    outputPartial_.clear();
}

std::optional<QString> Session::outputLine()
{
    if (outputLines_.empty())
        return std::nullopt;
    QString l = outputLines_.front();
    outputLines_.pop_front();
    // Fetching a line frees its room in the buffer; the floor of zero keeps the count from going
    // negative.
    outputSize_ = std::max(0, outputSize_ - int(l.size()));
    return l;
}

}  // namespace sim
