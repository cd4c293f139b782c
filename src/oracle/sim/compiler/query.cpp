// Running queries and LOCK TABLE.
#include "oracle/common/errors.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/dblink.h"
#include "oracle/sim/storage/dictionary.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/compiler/keptplan.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"

#include <optional>

namespace sim {

using namespace sql;

namespace {


// Waits for the lock holder, or fails at once for NOWAIT, or after WAIT n's seconds.
void waitOrFail(Session& s, int blocker, bool nowait, int waitSeconds)
{
    if (nowait)
        ora::raiseError(54);
    if (waitSeconds <= 0) {
        s.waitForLock(blocker);
        return;
    }
    try {
        s.server().locks().waitFor(s.sid(), blocker, s.cancelFlag(), waitSeconds);
    } catch (const ora::OracleError& e) {
        if (e.code() == 2049)
            ora::raiseError(30006);
        throw;
    }
}

// Locks the rows of a FOR UPDATE query (ROWIDs by table); the session holding one of
// them, when another does.
std::optional<int> lockRows(Session& s, const std::map<qint64, std::vector<qint64>>& rids)
{
    for (const auto& [table, list] : rids) {
        std::optional<int> blocker = s.server().locks().tryLockTable(s.sid(), table, LockManager::TableMode::RowShare);
        if (!blocker)
            blocker = s.server().locks().tryLockRows(s.sid(), table, list);
        if (blocker)
            return blocker;
    }
    return std::nullopt;
}

// The rows a FOR UPDATE query reads at once and hands out from memory; a larger result
// streams (streamForUpdate).
constexpr size_t kHeldForUpdateRows = 500;

// A FOR UPDATE query of many rows: its rows are locked as the cursor opens (a pass that
// reads only their ROWIDs, none for a table the session holds exclusively) and then read
// as they are fetched, both from one snapshot of a connection of the cursor's own, so
// that memory stays flat with the number of rows and the session's writes while the
// cursor is open do not show in it.
ora::ExecResult streamForUpdate(Session& s, const CompiledQuery& cq, std::vector<ora::Bind>& binds)
{
    ConnectionLease lease = s.server().borrow(&s);
    Connection* conn = &*lease;
    refreshDynamicViews(*conn, cq.sql);
    fillRemoteTables(s, *conn, cq.remotes);
    bool lockPass = false;
    for (const CompiledQuery::Lock& lk : cq.locks)
        lockPass = lockPass || !s.server().locks().holdsExclusive(s.sid(), lk.table);
    ora::ExecResult result;
    result.kind = ora::ExecResult::Kind::Query;
    try {
        while (lockPass) {
            conn->db.exec(QStringLiteral("BEGIN"));
            const LockManager::Mark mark = s.server().locks().mark(s.sid());
            std::map<qint64, std::vector<qint64>> rids;
            SqliteStmt st = conn->db.prepare(cq.sql);
            bindParams(st, cq.params, binds);
            while (st.step()) {
                s.checkCancel();
                for (const CompiledQuery::Lock& lk : cq.locks)
                    if (!st.isNull(lk.column))
                        rids[lk.table].push_back(st.columnInt(lk.column));
            }
            const std::optional<int> blocker = lockRows(s, rids);
            if (!blocker)
                break;
            s.server().locks().releaseSince(s.sid(), mark);
            conn->db.exec(QStringLiteral("ROLLBACK"));  // a new snapshot after the wait
            waitOrFail(s, *blocker, cq.nowait, cq.waitSeconds);
        }
        SqliteStmt st = conn->db.prepare(cq.sql);
        bindParams(st, cq.params, binds);
        s.markTransaction();
        result.cursor = std::make_unique<SqliteCursor>(s, conn, std::move(lease), std::move(st), cq.columns, cq.sql);
    } catch (const SqliteError& e) {
        raiseSqlite(e);
    }
    return result;
}

}  // namespace

ora::ExecResult runQuery(Session& s, const Query& q, const QString& text, std::vector<ora::Bind>& binds)
{
    // A compilation adds the values of the PL/SQL names the query reads to its binds: one
    // compiled again below starts from the binds it was given.
    const std::optional<std::vector<ora::Bind>> given = s.holdsInPlace() ? std::optional(binds) : std::nullopt;
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    // A query run again is kept compiled: a cursor a PL/SQL loop opens for each row, or
    // the statement a client sends again with the same text (a dataset's re-read of a row).
    const std::shared_ptr<const CompiledQuery> compiled = std::static_pointer_cast<const CompiledQuery>(
        keptPlan(s, cat, StatementKind::Select, q.pos.offset, text, binds, [&](Compiler& c) {
            auto plan = std::make_shared<const CompiledQuery>(c.compileQuery(q));
            return KeptCompilation{plan, plan->tablesRead, plan->remotes.empty()};
        }));
    // After statements that wrote in place, a query that reads their tables, locks rows or
    // runs code of its own reads row versions, as its cursor may outlive the transaction's
    // next writes: the rows are settled and the query compiled again.
    if (s.holdsInPlace() && !s.activeConnection()
        && (compiled->forUpdate || !compiled->remotes.empty() || compiled->sql.contains(QLatin1String("ora_plsql_call"))
            || s.changedInPlace(compiled->tablesRead))) {
        s.leaveInPlace();
        return runQuery(s, q, text, binds = *given);
    }
    const CompiledQuery& cq = *compiled;
    for (qint64 table : std::as_const(cq.tablesRead))
        s.checkMutating(table);

    ora::ExecResult result;
    result.kind = ora::ExecResult::Kind::Query;

    ConnectionLease lease;
    Connection* conn = s.activeConnection();
    // FOR UPDATE rows are read at once: inside a PL/SQL call they are read in the
    // session's carried write transaction (a cursor a loop opens for each row).
    std::optional<Session::CarriedRead> carried;
    if (!conn && cq.forUpdate) {
        carried.emplace(s, true);
        conn = carried->connection();
    }
    // A statement of a connection of the query's own, or of the carried one, is kept for
    // the next query of the same text.
    const bool keep = !conn || conn == (carried ? carried->connection() : nullptr);
    if (!conn) {
        lease = s.server().borrow(&s);
        conn = &*lease;
    }
    // A LOB of a remote table cannot reach the result (a LOB of the query's own making,
    // which names no table, counts as one when the query reads remote tables).
    if (!cq.remotes.empty())
        for (const ResultColumn& c : cq.columns)
            if (isLob(c.info.type) && c.info.baseTable.isEmpty())
                ora::raiseError(22992);
    refreshDynamicViews(*conn, cq.sql);
    fillRemoteTables(s, *conn, cq.remotes);
    SqliteStmt st;
    try {
        st = keep ? conn->checkOut(cq.sql) : conn->db.prepare(cq.sql);
    } catch (const SqliteError& e) {
        raiseSqlite(e);
    }
    bindParams(st, cq.params, binds);

    if (!cq.forUpdate) {
        result.cursor = std::make_unique<SqliteCursor>(s, conn, std::move(lease), std::move(st), cq.columns, cq.sql);
        return result;
    }

    // FOR UPDATE: read the rows, lock them all, and hand out the rows read (the locked
    // rows' ROWIDs are hidden columns after the visible ones). Outside a statement's write
    // in progress, a result of more rows than are held at once streams instead.
    const bool mayStream = !s.activeConnection();
    for (;;) {
        const LockManager::Mark mark = s.server().locks().mark(s.sid());
        std::vector<ora::Row> rows;
        std::map<qint64, std::vector<qint64>> rids;
        bool many = false;
        try {
            st.reset();
            bindParams(st, cq.params, binds);
            while (st.step()) {
                s.checkCancel();
                if (mayStream && rows.size() == kHeldForUpdateRows) {
                    many = true;
                    break;
                }
                ora::Row row;
                row.reserve(size_t(cq.visibleColumns));
                for (int i = 0; i < cq.visibleColumns; ++i)
                    row.push_back(cellValue(st, i, cq.columns[size_t(i)].type));
                for (const CompiledQuery::Lock& lk : cq.locks)
                    if (!st.isNull(lk.column))
                        rids[lk.table].push_back(st.columnInt(lk.column));
                rows.push_back(std::move(row));
            }
            if (many)
                st.reset();
        } catch (const SqliteError& e) {
            raiseSqlite(e);
        }
        if (many) {
            if (keep)
                conn->checkIn(cq.sql, std::move(st));
            else
                st = SqliteStmt();
            carried.reset();
            lease = ConnectionLease();
            return streamForUpdate(s, cq, binds);
        }
        const std::optional<int> blocker = lockRows(s, rids);
        if (!blocker) {
            s.markTransaction();
            std::vector<ora::ColumnInfo> infos;
            for (const ResultColumn& c : cq.columns)
                infos.push_back(c.info);
            result.cursor = std::make_unique<MemoryCursor>(std::move(infos), std::move(rows));
            // The statement serves the next query of the same text (a cursor a loop opens
            // for each row).
            if (keep)
                conn->checkIn(cq.sql, std::move(st));
            return result;
        }
        s.server().locks().releaseSince(s.sid(), mark);
        if (keep && !lease) {
            // The wait must not keep the carried transaction from other sessions.
            conn->checkIn(cq.sql, std::move(st));
            carried.reset();
            waitOrFail(s, *blocker, cq.nowait, cq.waitSeconds);
            return runQuery(s, q, text, binds);
        }
        waitOrFail(s, *blocker, cq.nowait, cq.waitSeconds);
    }
}

ora::ExecResult runLockTable(Session& s, const LockTableStatement& st)
{
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    Compiler compiler(s, cat, QString());
    LockManager::TableMode mode = LockManager::TableMode::Exclusive;
    switch (st.mode) {
    case LockTableStatement::Mode::RowShare:
    case LockTableStatement::Mode::ShareUpdate: mode = LockManager::TableMode::RowShare; break;
    case LockTableStatement::Mode::RowExclusive: mode = LockManager::TableMode::RowExclusive; break;
    case LockTableStatement::Mode::Share: mode = LockManager::TableMode::Share; break;
    case LockTableStatement::Mode::ShareRowExclusive: mode = LockManager::TableMode::ShareRowExclusive; break;
    case LockTableStatement::Mode::Exclusive: mode = LockManager::TableMode::Exclusive; break;
    }
    std::vector<qint64> tables;
    for (const Name& n : st.tables) {
        const Compiler::Resolved r = compiler.resolveRelation(n, QStringLiteral("SELECT"));
        if (r.relation->storage != RelationMeta::Storage::UserTable)
            ora::raiseError(1031);
        tables.push_back(r.relation->obj.id);
    }
    const bool nowait = st.nowait || (st.wait && *st.wait == 0);
    for (;;) {
        const LockManager::Mark mark = s.server().locks().mark(s.sid());
        std::optional<int> blocker;
        for (qint64 t : tables) {
            blocker = s.server().locks().tryLockTable(s.sid(), t, mode);
            if (blocker)
                break;
        }
        if (!blocker)
            break;
        s.server().locks().releaseSince(s.sid(), mark);
        waitOrFail(s, *blocker, nowait, st.wait ? *st.wait : 0);
    }
    s.markTransaction();
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Other;
    return r;
}

}  // namespace sim
