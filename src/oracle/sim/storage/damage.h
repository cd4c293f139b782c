#pragma once
// Damaged tables, for the validation and repair tests: a test marks a block of a table as
// damaged; a full scan of the table then fails with ORA-01578 when it reaches the block,
// while reads through an index still find every row, and ANALYZE ... VALIDATE STRUCTURE
// reports the block's rows.
#include "oracle/sim/server.h"
#include "oracle/sim/sql/ast.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace sim {

class Catalog;
struct RelationMeta;

// Marks `rows` rows from row `fromRow` on (counted from 1 in the table's storage order) as
// one damaged block. Throws ORA-00942 for an unknown table, ORA-01403 when the table has
// fewer rows.
void damageTable(Server& server, const QString& owner, const QString& table, int fromRow, int rows = 1);
// The table is sound again.
void repairTable(Server& server, qint64 tableId);
std::optional<ServerHooks::Damage> tableDamage(Server& server, qint64 tableId);
// Full scans pass over the damaged rows instead of failing (or fail again).
void skipDamagedRows(Server& server, qint64 tableId, bool skip);

// The SQL function ora_table_scan(table, physical row) that full scans of damaged tables call.
void registerDamageFunctions(Connection& conn);

// Which tables of one query block are read through an index: those an INDEX hint names,
// and those whose index leads with a column that a condition of the WHERE clause (one of
// its AND terms) compares for equality.
class IndexAccess {
public:
    IndexAccess() = default;
    IndexAccess(const QString& hint, const std::vector<const sql::Expr*>& conjuncts);
    bool reaches(const Catalog& catalog, const RelationMeta& table, const QString& qualifier) const;

private:
    QStringList hinted_;
    std::vector<std::pair<QString, QString>> equalities_;  // (qualifier or empty, column)
};

// The rows of a user table as a query reads them: `visibleSql` itself, or for a damaged
// table read by a full scan the same rows through the damage check.
QString scannedRowsSql(Server& server, const RelationMeta& table, const QString& visibleSql, bool indexed);

}  // namespace sim
