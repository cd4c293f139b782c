/*
 * Runs ANALYZE on tables and indexes. runAnalyze resolves the named object, checks the ANALYZE ANY
 * right for the owner's schema, and then chooses the work by the statement's action. Statistics
 * come from counting queries over committed rows (_x=0). Each result is written to sys_stats after
 * that object's old row is deleted, so a recompute replaces the old figures. Computing table
 * statistics also recomputes every index of the table. VALIDATE STRUCTURE reads the damage record
 * of the table and copies the rowids of rows in the damaged range into a list table.
 */
#include "oracle/sim/compiler/analyze.h"

#include "oracle/common/errors.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/compiler/ddl_p.h"
#include "oracle/sim/compiler/dml_p.h"

#include <cmath>

namespace sim {

using Action = sql::AnalyzeStatement::Action;

namespace {

// Every path of runAnalyze that does not raise ends with this bare DDL result, which carries no
// rows and no cursor.
ora::ExecResult ddlResult()
{
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Ddl;
    return r;
}

void requireAnalyzeRight(DdlContext& c, const QString& owner)
{
    c.requireSchemaPrivilege(owner, QString(), QStringLiteral("ANALYZE ANY"));
}

// Runs before each insert into sys_stats, so recomputing replaces an object's figures instead of
// adding a second row.
void deleteStatistics(DdlContext& c, qint64 objectId)
{
    c.exec(QStringLiteral("DELETE FROM sys_stats WHERE obj_id=?1"), {objectId});
}

// The statistics of an index over the committed rows of its table.
void indexStatistics(DdlContext& c, const IndexMeta& idx, const RelationMeta& table)
{
    QStringList columns;
    QStringList notNull;
    // Index columns the table no longer has are skipped. If none are left, the function returns
    // before deleting, so the old statistics stay in place.
    for (const QString& col : idx.columns) {
        if (table.columnIndex(col) < 0)
            continue;
        columns << sqlIdent(col);
        notNull << sqlIdent(col) + QStringLiteral(" IS NOT NULL");
    }
    if (columns.isEmpty())
        return;
    // A row counts as an index entry when any indexed column is non-null, which is why the tests
    // are joined with OR.
    const QString rows = QStringLiteral("FROM %1 WHERE _x=0 AND (%2)")
                             .arg(sqlIdent(table.storageName), notNull.join(QStringLiteral(" OR ")));
    const qint64 entries = c.scalar(QStringLiteral("SELECT count(*) ") + rows);
    const qint64 distinct = c.scalar(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT %1 %2)").arg(columns.join(QLatin1Char(',')), rows));
    deleteStatistics(c, idx.id);
    // sample_size reuses ?2, so it equals the entry count. Blocks and leaf blocks are estimated as
    // entries/20 and entries/200, with a floor of 1: 1000 entries give 50 and 5, and 0 entries
    // give 1 and 1.
    c.exec(QStringLiteral("INSERT INTO sys_stats(obj_id,num_rows,blocks,sample_size,distinct_keys,leaf_blocks,last_analyzed) "
                          "VALUES (?1,?2,?3,?2,?4,?5,?6)"),
           {idx.id, entries, qMax<qint64>(1, entries / 20), distinct, qMax<qint64>(1, entries / 200), c.now});
}

// Counts the committed rows of a table and their average length.
void tableStatistics(DdlContext& c, const RelationMeta& table)
{
    // Damage that has not been marked skipped makes the whole ANALYZE fail with ORA-1578, naming
    // the file and block.
    if (const auto d = tableDamage(c.session.server(), table.obj.id); d && !d->skipped)
        ora::raiseError(1578, {QString::number(d->file), QString::number(d->block)});
    QStringList lengths;
    for (const ColumnMeta& col : table.columns)
        lengths << QStringLiteral("coalesce(avg(length(%1)),0)+1").arg(sqlIdent(col.name));
    SqliteStmt st = c.conn.db.prepare(QStringLiteral("SELECT count(*),%1 FROM %2 WHERE _x=0")
                                          .arg(lengths.isEmpty() ? QStringLiteral("0") : lengths.join(QLatin1Char('+')),
                                               sqlIdent(table.storageName)));
    qint64 rows = 0;
    double rowLength = 0;
    if (st.step()) {
        rows = st.columnInt(0);
        rowLength = st.columnReal(1) + 3;
    }
    // Blocks assume 90% of 8192 bytes are used. For example, 1000 rows of 19 bytes give
    // 19000/7372.8 = 2.58, which rounds up to 3 blocks. Zero rows give zero blocks and an average
    // length of 0.
    const qint64 blocks = rows ? qint64(std::ceil(rows * rowLength / (8192 * 0.9))) : 0;
    deleteStatistics(c, table.obj.id);
    c.exec(QStringLiteral("INSERT INTO sys_stats(obj_id,num_rows,blocks,avg_row_len,sample_size,last_analyzed) "
                          "VALUES (?1,?2,?3,?4,?2,?5)"),
           {table.obj.id, rows, blocks, rows ? qint64(std::round(rowLength)) : 0, c.now});
    for (const IndexMeta* idx : c.cat->indexesOf(table.obj.owner, table.obj.name))
        indexStatistics(c, *idx, table);
}

// VALIDATE STRUCTURE: a sound table passes. The rows of a damaged block go to the list
// table (INTO, else INVALID_ROWS of the session's schema) when there is one; without
// one the validation fails.
void validateStructure(DdlContext& c, const sql::AnalyzeStatement& st, const RelationMeta& table)
{
    // Without a damage record the structure passes and nothing is written.
    const auto damage = tableDamage(c.session.server(), table.obj.id);
    if (!damage)
        return;
    const QString listOwner = st.into ? c.ownerOf(*st.into) : c.session.schema();
    const QString listName = st.into ? st.into->last().text : QStringLiteral("INVALID_ROWS");
    const RelationMeta* list = c.cat->relation(listOwner, listName);
    // A list table that is missing or is not a user table raises ORA-942 when INTO named it, and
    // ORA-1498 when the default was used.
    if (!list || list->storage != RelationMeta::Storage::UserTable) {
        if (st.into)
            ora::raiseError(942);
        ora::raiseError(1498);
    }
    // The first of these columns that the list table lacks raises ORA-904.
    for (const char* column : {"OWNER_NAME", "TABLE_NAME", "HEAD_ROWID", "ANALYZE_TIMESTAMP"})
        if (list->columnIndex(QLatin1String(column)) < 0)
            ora::raiseError(904, {QStringLiteral("\"%1\"").arg(QLatin1String(column))});
    // Committed rows whose rowid falls in the damaged range are listed in rowid order, each as a
    // committed list row (_x=0) holding an encoded ROWID.
    SqliteStmt rows = c.conn.db.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE _x=0 AND rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                                            .arg(sqlIdent(table.storageName)));
    rows.bindInt(0, damage->firstRow);
    rows.bindInt(1, damage->lastRow);
    while (rows.step())
        c.exec(QStringLiteral("INSERT INTO %1(_x,OWNER_NAME,TABLE_NAME,HEAD_ROWID,ANALYZE_TIMESTAMP) VALUES (0,?1,?2,?3,?4)")
                   .arg(sqlIdent(list->storageName)),
               {table.obj.owner, table.obj.name, encodeRowid(table.obj.id, rows.columnInt(0)), c.now});
}

}  // namespace

ora::ExecResult runAnalyze(DdlContext& c, const sql::AnalyzeStatement& st)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    // ANALYZE CLUSTER always reports ORA-942.
    if (st.objectType == sql::ObjectType::Cluster)
        ora::raiseError(942);
    if (st.objectType == sql::ObjectType::Index) {
        const IndexMeta* idx = c.cat->index(owner, name);
        // A missing index raises ORA-1418 before any privilege check.
        if (!idx)
            ora::raiseError(1418);
        requireAnalyzeRight(c, owner);
        const RelationMeta* table = c.cat->relation(idx->tableOwner, idx->tableName);
        // If the index's table is not found, compute and estimate do nothing. VALIDATE STRUCTURE
        // and the other actions are accepted on an index without effect.
        if (table && (st.action == Action::ComputeStatistics || st.action == Action::EstimateStatistics))
            indexStatistics(c, *idx, *table);
        else if (st.action == Action::DeleteStatistics)
            deleteStatistics(c, idx->id);
        return ddlResult();
    }
    const RelationMeta* table = c.cat->relation(owner, name);
    if (!table)
        ora::raiseError(942);
    // Views raise ORA-1702, and this check comes before the privilege check.
    if (table->isView())
        ora::raiseError(1702);
    requireAnalyzeRight(c, owner);
    // Dictionary and internal relations pass the checks but get no statistics.
    if (table->storage != RelationMeta::Storage::UserTable)
        return ddlResult();
    switch (st.action) {
    case Action::ComputeStatistics:
    case Action::EstimateStatistics:
        tableStatistics(c, *table);
        break;
    // Deleting table statistics also deletes the statistics of each index on the table.
    case Action::DeleteStatistics:
        deleteStatistics(c, table->obj.id);
        for (const IndexMeta* idx : c.cat->indexesOf(owner, name))
            deleteStatistics(c, idx->id);
        break;
    case Action::ValidateStructure:
        validateStructure(c, st, *table);
        break;
    // These actions are accepted and leave everything unchanged.
    case Action::ListChainedRows:
    case Action::Other:
        break;
    }
    return ddlResult();
}

}  // namespace sim
