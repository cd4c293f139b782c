/*
 * Keeps one damage record per table in the server's hooks map, always read and written under its
 * mutex, and makes full scans of a damaged table check each row against it. damageTable turns row
 * positions into physical rowids plus a file and block number. ora_table_scan, registered on each
 * connection, reads the record for every scanned row and lets the row through, hides it or fails
 * the scan. IndexAccess decides from hints and equality conditions whether a table is read through
 * an index. scannedRowsSql wraps only non-indexed reads of damaged tables in the check, so index
 * reads still see every row.
 */
#include "oracle/sim/storage/damage.h"

#include "oracle/common/errors.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/builtins/sqlfunctions.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QRegularExpression>

namespace sim {

using namespace sql;

namespace {

// Only user tables can be damaged: a missing relation, or one with any other storage kind, raises
// ORA-00942.
const RelationMeta& userTable(Server& server, const QString& owner, const QString& table)
{
    const RelationMeta* rel = server.catalog()->relation(owner, table);
    if (!rel || rel->storage != RelationMeta::Storage::UserTable)
        ora::raiseError(942);
    return *rel;
}

// The physical row of the n-th committed row (from 1) in storage order; 0 when none.
qint64 physicalRow(SqliteDb& db, const RelationMeta& rel, int n)
{
    // Only rows with _x=0 are counted, so n=1 gives the lowest such rowid and n=3 skips two of
    // them.
    SqliteStmt st = db.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE _x=0 ORDER BY rowid LIMIT 1 OFFSET ?1").arg(sqlIdent(rel.storageName)));
    st.bindInt(0, n - 1);
    return st.step() ? st.columnInt(0) : 0;
}

}  // namespace

void damageTable(Server& server, const QString& owner, const QString& table, int fromRow, int rows)
{
    const RelationMeta& rel = userTable(server, owner, table);
    ServerHooks::Damage d;
    {
        // The lease and its statements live in this block, so they end before the hooks mutex is
        // locked below.
        ConnectionLease c = server.borrow(nullptr);
        d.firstRow = physicalRow(c->db, rel, fromRow);
        if (!d.firstRow)
            ora::raiseError(1403);
        // A rows count below 1 counts as 1, so the block always covers firstRow. For example,
        // fromRow 5 with rows 3 looks up the 7th counted row as the last one.
        d.lastRow = physicalRow(c->db, rel, fromRow + std::max(rows, 1) - 1);
        // When the table ends before the last requested row, the block runs to the highest rowid
        // in storage, whatever its _x. If that query yields no row, the block ends at firstRow.
        if (!d.lastRow) {
            SqliteStmt st = c->db.prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(sqlIdent(rel.storageName)));
            d.lastRow = st.step() ? st.columnInt(0) : d.firstRow;
        }
        // The lowest data file of the table's tablespace; coalesce gives 4 when the tablespace
        // lists none.
        SqliteStmt st = c->db.prepare(QStringLiteral("SELECT coalesce(min(file_id),4) FROM sys_datafile WHERE tablespace=?1"));
        st.bindText(0, rel.tablespace);
        d.file = st.step() ? int(st.columnInt(0)) : 4;
    }
    // For example, firstRow 100 gives block 128 + 100/32 = 128 + 3 = 131.
    d.block = 128 + int(d.firstRow / 32);
    std::lock_guard<std::mutex> g(server.hooks().m);
    // Replaces any earlier record of the table with this freshly built one.
    server.hooks().damaged[rel.obj.id] = d;
}

void repairTable(Server& server, qint64 tableId)
{
    std::lock_guard<std::mutex> g(server.hooks().m);
    server.hooks().damaged.erase(tableId);
}

std::optional<ServerHooks::Damage> tableDamage(Server& server, qint64 tableId)
{
    std::lock_guard<std::mutex> g(server.hooks().m);
    const auto it = server.hooks().damaged.find(tableId);
    if (it == server.hooks().damaged.end())
        return std::nullopt;
    // Returned by value, so callers keep reading it after the lock is released.
    return it->second;
}

// A table with no damage record is left alone; no record is created for it.
void skipDamagedRows(Server& server, qint64 tableId, bool skip)
{
    std::lock_guard<std::mutex> g(server.hooks().m);
    const auto it = server.hooks().damaged.find(tableId);
    if (it != server.hooks().damaged.end())
        it->second.skipped = skip;
}

void registerDamageFunctions(Connection& conn)
{
    // 1 when a full scan may read the row, 0 when it passes over it; ORA-01578 when the
    // scan has reached the damaged block.
    addSqlFunction(
        conn, "ora_table_scan", 2,
        [](Connection& c, const std::vector<ora::Value>& a) {
            // a[0] is the table id and a[1] the physical row, the _prow column that scannedRowsSql
            // passes in.
            const std::optional<ServerHooks::Damage> d = tableDamage(c.server, a[0].asInteger());
            const qint64 row = a[1].asInteger();
            // Rows before the damaged block, and every row of an undamaged table, are read
            // normally.
            if (!d || row < d->firstRow)
                return ora::Value::integer(1);
            // With skipping on, rows firstRow through lastRow are hidden and later rows are read
            // again. For example, with a block of 10..12, row 11 gives 0 and row 13 gives 1.
            if (d->skipped)
                return ora::Value::integer(row > d->lastRow ? 1 : 0);
            // Otherwise the scan fails at the first row at or past firstRow, and the error names
            // the file and the block.
            ora::raiseError(1578, {QString::number(d->file), QString::number(d->block)});
        },
        true, false);
}

IndexAccess::IndexAccess(const QString& hint, const std::vector<const Expr*>& conjuncts)
{
    // INDEX(table ...) with the table (or its alias) as a statement writes a name, owner
    // before it or not: in double quotes exactly, otherwise in capitals.
    static const QRegularExpression indexHint(
        QStringLiteral("\\bINDEX(?:_ASC|_DESC)?\\s*\\(\\s*(?:(?:\"(?:[^\"]|\"\")*\"|[^\\s,().\"]+)\\s*\\.\\s*)?"
                       "(\"(?:[^\"]|\"\")*\"|[^\\s,().\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Each INDEX, INDEX_ASC or INDEX_DESC hint adds its table part, with any owner prefix dropped.
    // Quoted names keep their case and have doubled quotes undone; bare names are uppercased, so
    // index(e emp_ix) adds E.
    for (auto m = indexHint.globalMatch(hint); m.hasNext();) {
        const QString target = m.next().captured(1);
        hinted_ << (target.startsWith(QLatin1Char('"'))
                        ? target.mid(1, target.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""))
                        : target.toUpper());
    }
    // Only top-level equalities count. Each plain name on either side of = is recorded with its
    // qualifier, so a.dept = b.id records both columns. A literal side is skipped because it is
    // not a NameExpr.
    for (const Expr* c : conjuncts) {
        const auto* b = c->as<BinaryExpr>();
        if (!b || b->op != BinaryOp::Eq)
            continue;
        for (const Expr* side : {b->left.get(), b->right.get()})
            if (const auto* n = side ? side->as<NameExpr>() : nullptr)
                equalities_.push_back({n->name.qualifier(), n->name.last().text});
    }
}

bool IndexAccess::reaches(const Catalog& catalog, const RelationMeta& table, const QString& qualifier) const
{
    // A hint matches either the qualifier the query uses (an alias) or the table's own name.
    if (hinted_.contains(qualifier) || hinted_.contains(table.obj.name))
        return true;
    // Otherwise, an index counts only when its first column is compared for equality, either under
    // this qualifier or without one. Later index columns are never looked at, and indexes with no
    // columns are skipped.
    for (const IndexMeta* idx : catalog.indexesOf(table.obj.owner, table.obj.name)) {
        if (idx->columns.isEmpty())
            continue;
        for (const auto& [q, column] : equalities_)
            if (column == idx->columns.first() && (q.isEmpty() || q == qualifier))
                return true;
    }
    return false;
}

QString scannedRowsSql(Server& server, const RelationMeta& table, const QString& visibleSql, bool indexed)
{
    // The check applies only to full scans of damaged tables; every other read keeps the plain row
    // source.
    if (indexed || !tableDamage(server, table.obj.id))
        return visibleSql;
    // The wrapper reads _prow from each visible row, so visibleSql must expose that column.
    return QStringLiteral("(SELECT * FROM %1 AS \"$scan\" WHERE ora_table_scan(%2,\"$scan\"._prow))")
        .arg(visibleSql, QString::number(table.obj.id));
}

}  // namespace sim
