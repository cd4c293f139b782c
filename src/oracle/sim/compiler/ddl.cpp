// DDL: tables, constraints, indexes, views, sequences, synonyms, comments.
#include "oracle/common/errors.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/compiler/ddl_p.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/compiler/dml_p.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/sql/syntaxerror.h"

namespace sim {

using namespace sql;

namespace {

// Wraps a name in double quotes for error arguments, so EMP becomes "EMP". Embedded quotes are
// left as they are.
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Binds one value by its runtime type. Null or invalid values bind SQL NULL. Int, LongLong and
// Bool bind as 64-bit integers, so true binds 1. Double binds as real. Every other type binds as
// its toString() text.
void bindVariant(SqliteStmt& st, int i, const QVariant& v)
{
    // isNull() is checked alongside isValid(), so a typed but null QVariant, such as a null
    // QString, binds NULL rather than empty text.
    if (v.isNull() || !v.isValid()) {
        st.bindNull(i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        st.bindInt(i, v.toLongLong());
        break;
    case QMetaType::Double:
        st.bindReal(i, v.toDouble());
        break;
    default:
        st.bindText(i, v.toString());
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Context

DdlContext::DdlContext(Session& s, Connection& c)
    : session(s), conn(c), cat(s.server().catalog()), now(s.server().now().isoText())
{
}

// Runs one statement from the connection's prepared-statement cache. The values are bound
// positionally from index 0, in list order, to match the ?1, ?2… placeholders the callers write.
void DdlContext::exec(const QString& sql, const QVariantList& values)
{
    SqliteStmt& st = conn.prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        bindVariant(st, i, values[i]);
    st.run();
}

// Returns the first column of the first row as an integer, or 0 when there is no row. Callers use
// it for both counts and lookups, so an absent row and a zero count look the same.
qint64 DdlContext::scalar(const QString& sql, const QVariantList& values)
{
    SqliteStmt& st = conn.prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        bindVariant(st, i, values[i]);
    const qint64 r = st.step() ? st.columnInt(0) : 0;
    // Reset so the cached statement can be stepped again by the next call with the same SQL.
    st.reset();
    return r;
}

// The owner is the part before the object name when the name is qualified, otherwise the session's
// current schema. HR.EMP gives HR and EMP gives the schema. With three parts A.B.C the owner is B.
QString DdlContext::ownerOf(const Name& name) const
{
    const QString owner = name.parts.size() > 1 ? name.parts[name.parts.size() - 2].text : session.schema();
    // An unknown owner fails with 1918 at the name's position, before any privilege or existence
    // check runs.
    if (!cat->user(owner))
        failAt(1918, name.pos, {owner});
    return owner;
}

// A SYSDBA session passes every system-privilege test. Otherwise the privilege is looked up for
// the rights user, not the login user.
bool DdlContext::hasPrivilege(const QString& privilege) const
{
    return session.isSysdba() || cat->hasSystemPrivilege(session.rightsUser(), privilege);
}

void DdlContext::requirePrivilege(const QString& privilege) const
{
    if (!hasPrivilege(privilege))
        ora::raiseError(1031);
}

// Passes when the object is in the rights user's own schema and `own` is empty or held. Otherwise
// the `any` privilege is required. Callers pass an empty `own` for ALTER and DROP, so owners
// always pass those; others fail with 1031.
void DdlContext::requireSchemaPrivilege(const QString& owner, const QString& own, const QString& any) const
{
    if (owner == session.rightsUser() && (own.isEmpty() || hasPrivilege(own)))
        return;
    if (hasPrivilege(any))
        return;
    ora::raiseError(1031);
}

// Any main object with the name in that schema, of whatever kind, blocks creation with 955.
void DdlContext::requireFreeName(const QString& owner, const QString& name) const
{
    if (cat->mainObject(owner, name))
        ora::raiseError(955);
}

// The tablespace must have a row in sys_ts, else 959 with the name.
void DdlContext::requireTablespace(const QString& name)
{
    if (!scalar(QStringLiteral("SELECT count(*) FROM sys_ts WHERE name=?1"), {name}))
        ora::raiseError(959, {name});
}

// Fails with 54 as soon as any other session holds a lock on the relation's object id; the
// caller's own locks do not count.
void DdlContext::requireNoOtherLocks(const RelationMeta& rel) const
{
    if (session.server().locks().otherHolder(session.sid(), rel.obj.id))
        ora::raiseError(54);
}

// The next id is one past the highest existing obj_id, with 100 as the floor. An empty sys_obj
// gives 101, and a highest id of 250 gives 251.
qint64 DdlContext::newObjectId()
{
    return scalar(QStringLiteral("SELECT coalesce(max(obj_id),100)+1 FROM sys_obj"));
}

// Reads and bumps a counter kept in sys_meta, then formats it zero-padded to six digits, so 42
// becomes SYS_C000042. The number is used up even if the statement later fails.
QString DdlContext::newConstraintName()
{
    const qint64 n = scalar(QStringLiteral("SELECT value FROM sys_meta WHERE key='next_constraint'"));
    exec(QStringLiteral("UPDATE sys_meta SET value=value+1 WHERE key='next_constraint'"));
    return QStringLiteral("SYS_C%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Writes the sys_obj row with the context's single timestamp in created, last_ddl and spec_time;
// ?8 is bound once and used three times. An owner missing from the catalog is recorded with owner
// id 1.
qint64 DdlContext::insertObject(const QString& owner, const QString& name, ObjectKind kind, const QString& status,
                                bool generated)
{
    const qint64 id = newObjectId();
    const UserMeta* u = cat->user(owner);
    exec(QStringLiteral("INSERT INTO sys_obj(obj_id,owner_id,owner,name,kind,type_num,status,created,last_ddl,"
                        "spec_time,generated) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?8,?8,?9)"),
         {id, u ? u->id : 1, owner, name, objectKindName(kind), objectTypeNumber(kind), status, now, generated ? 1 : 0});
    return id;
}

// Marks an object as changed by this DDL, using the timestamp taken when the context was built.
void DdlContext::touchObject(qint64 id)
{
    exec(QStringLiteral("UPDATE sys_obj SET last_ddl=?1, spec_time=?1 WHERE obj_id=?2"), {now, id});
}

// One sys_col row per column, keyed by object id and column_id. An empty default text is stored as
// NULL rather than ''.
void DdlContext::insertColumns(qint64 objId, const QVector<ColumnMeta>& cols)
{
    for (const ColumnMeta& c : cols)
        exec(QStringLiteral("INSERT INTO sys_col(obj_id,column_id,name,type,length,precision,scale,scale_given,"
                            "is_float,nullable,default_text) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"),
             {objId, c.columnId, c.name, ora::typeName(c.type), c.length, c.precision, c.scale, c.scaleGiven ? 1 : 0,
              c.isFloat ? 1 : 0, c.nullable ? 1 : 0, c.defaultText.isEmpty() ? QVariant() : QVariant(c.defaultText)});
}

// Records a constraint and its columns and, for primary and unique keys, makes sure an index backs
// it. The index name is the USING INDEX name when one is given, else the constraint's own name. A
// duplicate constraint name in the owner's schema fails with 2264 before anything is written.
void DdlContext::insertConstraint(const ConstraintMeta& c, const RelationMeta& table, const sql::Constraint* clause)
{
    if (cat->constraint(c.owner, c.name))
        ora::raiseError(2264);
    const bool key = c.type == 'P' || c.type == 'U';
    const QString index = c.indexName.isEmpty() ? c.name : c.indexName;
    // USING INDEX (CREATE INDEX …) comes in as a nested statement; only key constraints take it
    // into account.
    const auto* create = clause && key && clause->state.usingIndexCreate
                             ? clause->state.usingIndexCreate->as<sql::CreateIndexStatement>()
                             : nullptr;
    // An existing index named by USING INDEX must differ from the constraint name to be checked
    // here. An index named like the constraint skips this check and is reused as it stands below.
    if (key && !create && index != c.name) {
        // USING INDEX name: an index of the key's table whose first columns are the key's.
        const IndexMeta* idx = cat->index(c.owner, index);
        if (!idx)
            ora::raiseError(1418);
        // The index must be on this very table and start with the key's columns in order. A key on
        // (A,B) accepts an index on (A,B,C) but rejects one on (B,A), failing with 14196.
        if (idx->tableOwner != table.obj.owner || idx->tableName != table.obj.name
            || idx->columns.mid(0, c.columns.size()) != c.columns)
            ora::raiseError(14196);
    }
    // Optional texts are stored as NULL when empty. index_name is filled only for P and U
    // constraints.
    exec(QStringLiteral("INSERT INTO sys_cons(owner,name,type,table_name,search_condition,r_owner,r_constraint,"
                        "delete_rule,enabled,validated,generated,not_null,last_change,index_name) VALUES "
                        "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)"),
         {c.owner, c.name, QString(QChar::fromLatin1(c.type)), c.tableName,
          c.searchCondition.isEmpty() ? QVariant() : QVariant(c.searchCondition),
          c.rOwner.isEmpty() ? QVariant() : QVariant(c.rOwner), c.rConstraint.isEmpty() ? QVariant() : QVariant(c.rConstraint),
          c.deleteRule.isEmpty() ? QVariant() : QVariant(c.deleteRule), c.enabled ? 1 : 0, c.validated ? 1 : 0,
          c.generatedName ? 1 : 0, c.notNull ? 1 : 0, now, key ? QVariant(index) : QVariant()});
    // Constraint columns are numbered from 1 in key order, which is what makes prefix comparisons
    // possible.
    for (int i = 0; i < c.columns.size(); ++i)
        exec(QStringLiteral("INSERT INTO sys_conscol VALUES (?1,?2,?3,?4,?5)"),
             {c.owner, c.name, c.tableName, c.columns[i], i + 1});
    // A nested CREATE INDEX must name a new index. Each of its columns must be a plain column name
    // of the table, or it fails with 904.
    if (create) {
        if (cat->index(c.owner, index))
            ora::raiseError(955);
        QStringList columns;
        for (const sql::IndexColumn& ic : create->columns) {
            const auto* n = ic.expr->as<sql::NameExpr>();
            // For a non-name expression the error carries an empty argument, since there is no
            // name to quote.
            if (!n || table.columnIndex(n->name.last().text) < 0)
                ora::raiseError(904, {n ? quoted(n->name.last().text) : QString()});
            columns << n->name.last().text;
        }
        if (columns.mid(0, c.columns.size()) != c.columns)
            ora::raiseError(14196);
        // The nested index keeps its own UNIQUE setting and is recorded as not generated, so
        // dropping the constraint leaves it in place.
        createIndex(table.obj.owner, index, table, columns, create->unique, false);
    } else if (key && !cat->index(c.owner, index)) {
        createIndex(table.obj.owner, index, table, c.columns, true, true);
    }
}

// Removes the constraint and its column rows. For keys it also drops the index that carries the
// constraint's name, but only when that index is generated; indexes created by the user survive.
void DdlContext::dropConstraint(const ConstraintMeta& c)
{
    exec(QStringLiteral("DELETE FROM sys_cons WHERE owner=?1 AND name=?2"), {c.owner, c.name});
    exec(QStringLiteral("DELETE FROM sys_conscol WHERE owner=?1 AND constraint_name=?2"), {c.owner, c.name});
    if (c.type == 'P' || c.type == 'U')
        if (const IndexMeta* idx = cat->index(c.owner, c.name); idx && idx->generated)
            dropIndex(*idx);
}

// Records an index in sys_obj, sys_ind and sys_indcol under its storage name. It builds a storage
// index only when every listed entry is a real column of the table.
void DdlContext::createIndex(const QString& owner, const QString& name, const RelationMeta& table,
                             const QStringList& columns, bool unique, bool generated)
{
    const qint64 id = insertObject(owner, name, ObjectKind::Index, QStringLiteral("VALID"), generated);
    const QString storage = indexStorageName(owner, name);
    exec(QStringLiteral("INSERT INTO sys_ind VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
         {id, owner, name, table.obj.owner, table.obj.name, unique ? 1 : 0, storage, generated ? 1 : 0});
    QStringList cols;
    // Every entry, including expression text, gets a sys_indcol row with its 1-based position.
    // Only real columns go into the storage column list.
    for (int i = 0; i < columns.size(); ++i) {
        exec(QStringLiteral("INSERT INTO sys_indcol VALUES (?1,?2,?3,?4,?5,?6,0)"),
             {owner, name, table.obj.owner, table.obj.name, columns[i], i + 1});
        if (table.columnIndex(columns[i]) >= 0)
            cols << sqlIdent(columns[i]);
    }
    // An index on (A, UPPER(B)) records two dictionary columns but builds no storage index,
    // because only one of its two entries is a column.
    if (!cols.isEmpty() && cols.size() == columns.size())
        conn.db.exec(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                         .arg(sqlIdent(storage), sqlIdent(table.storageName), cols.join(QLatin1Char(','))));
}

// Deletes the dictionary rows and statistics of the index. IF EXISTS lets this run for indexes
// that never had a storage index, such as expression indexes.
void DdlContext::dropIndex(const IndexMeta& idx)
{
    exec(QStringLiteral("DELETE FROM sys_ind WHERE owner=?1 AND name=?2"), {idx.owner, idx.name});
    exec(QStringLiteral("DELETE FROM sys_indcol WHERE index_owner=?1 AND index_name=?2"), {idx.owner, idx.name});
    exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {idx.id});
    exec(QStringLiteral("DELETE FROM sys_stats WHERE obj_id=?1"), {idx.id});
    conn.db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(sqlIdent(idx.storageName)));
}

// Removes every dictionary trace of a table or view: constraints first, then indexes, then
// columns, table row, object row, statistics, comments and object grants. The storage table itself
// is left to the caller.
void DdlContext::dropTableObjects(const RelationMeta& rel)
{
    // Constraints go first because dropping a key can drop its generated index. The index loop
    // then only handles the indexes the catalog still lists by name.
    for (const ConstraintMeta* c : cat->constraintsOf(rel.obj.owner, rel.obj.name))
        dropConstraint(*c);
    for (const IndexMeta* i : cat->indexesOf(rel.obj.owner, rel.obj.name))
        if (cat->index(i->owner, i->name))
            dropIndex(*i);
    exec(QStringLiteral("DELETE FROM sys_col WHERE obj_id=?1"), {rel.obj.id});
    exec(QStringLiteral("DELETE FROM sys_tab WHERE obj_id=?1"), {rel.obj.id});
    exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {rel.obj.id});
    exec(QStringLiteral("DELETE FROM sys_stats WHERE obj_id=?1"), {rel.obj.id});
    exec(QStringLiteral("DELETE FROM sys_com WHERE owner=?1 AND table_name=?2"), {rel.obj.owner, rel.obj.name});
    exec(QStringLiteral("DELETE FROM sys_objauth WHERE owner=?1 AND object=?2"), {rel.obj.owner, rel.obj.name});
}

// Checks a constraint against the rows already stored and raises the constraint's error on the
// first violation. Other constraint types pass without a check. `t` and `cols` are the quoted
// storage identifiers.
void DdlContext::validateConstraint(const ConstraintMeta& c, const RelationMeta& table)
{
    const QString path = c.owner + QLatin1Char('.') + c.name;
    const QString t = sqlIdent(table.storageName);
    QStringList cols;
    for (const QString& col : c.columns)
        cols << sqlIdent(col);
    switch (c.type) {
    case 'P':
    case 'U': {
        // Primary key: any live row with NULL in any key column fails with 1449. For a key (A,B)
        // the test is "A IS NULL OR B IS NULL".
        if (c.type == 'P') {
            QStringList nulls;
            for (const QString& col : cols)
                nulls << col + QStringLiteral(" IS NULL");
            if (scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _d=0 AND (%2)").arg(t, nulls.join(QStringLiteral(" OR ")))))
                ora::raiseError(1449);
        }
        QStringList notNull;
        for (const QString& col : cols)
            notNull << col + QStringLiteral(" IS NOT NULL");
        // Duplicates are counted only among rows whose key columns are all non-null, grouped by
        // the key. Two rows (1,NULL) do not clash, while two rows (1,2) give 2437 for a primary
        // key and 2299 for a unique key.
        if (scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE _x=0 AND %2 GROUP BY %3 HAVING count(*)>1)")
                       .arg(t, notNull.join(QStringLiteral(" AND ")), cols.join(QLatin1Char(',')))))
            ora::raiseError(c.type == 'P' ? 2437 : 2299, {c.owner, c.name});
        break;
    }
    case 'R': {
        // When the referenced key or its table is no longer in the catalog, there is nothing to
        // check against and the rows are accepted.
        const ConstraintMeta* key = cat->constraint(c.rOwner, c.rConstraint);
        const RelationMeta* parent = key ? cat->relation(key->owner, key->tableName) : nullptr;
        if (!parent)
            break;
        QStringList join;
        QStringList notNull;
        // Child and parent columns are paired by position, up to the shorter of the two lists. A
        // child row is checked only when all its foreign key columns are non-null.
        for (int i = 0; i < c.columns.size() && i < key->columns.size(); ++i) {
            join << QStringLiteral("p.%1=c.%2").arg(sqlIdent(key->columns[i]), sqlIdent(c.columns[i]));
            notNull << QStringLiteral("c.%1 IS NOT NULL").arg(sqlIdent(c.columns[i]));
        }
        // A child row with no matching parent row fails with 2298. Child (1,NULL) is skipped
        // entirely, while child (1,2) needs a parent row with key (1,2).
        if (scalar(QStringLiteral("SELECT count(*) FROM %1 AS c WHERE c._x=0 AND %2 AND NOT EXISTS (SELECT 1 FROM %3 AS p "
                                  "WHERE p._x=0 AND %4)")
                       .arg(t, notNull.join(QStringLiteral(" AND ")), sqlIdent(parent->storageName),
                            join.join(QStringLiteral(" AND ")))))
            ora::raiseError(2298, {c.owner, c.name});
        break;
    }
    case 'C': {
        // Check constraint: the condition is compiled as NOT(condition) over the table's columns,
        // then run once per stored row with that row's values bound.
        Compiler compiler(session, cat, c.searchCondition);
        ExprPtr cond = parseExpression(c.searchCondition);
        std::vector<RowColumn> row;
        for (int i = 0; i < table.columns.size(); ++i)
            row.push_back({table.columns[i].name, SqlType::of(table.columns[i]), i});
        // Only a true result of NOT counts as a violation. CHECK (SAL > 0) fails with 2293 for SAL
        // = -5, but passes for SAL NULL, because NOT(NULL) stays NULL.
        UnaryExpr notExpr;
        notExpr.op = UnaryExpr::Op::Not;
        notExpr.operand = std::move(cond);
        CompiledQuery q = compiler.compileRowExpressions(row, table.obj.name, {&notExpr});
        QStringList colList;
        for (const ColumnMeta& col : table.columns)
            colList << sqlIdent(col.name);
        // The select lists the columns in table order, so cell i lines up with row column i. A
        // column-less table selects the constant 1.
        SqliteStmt rows = conn.db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE _x=0").arg(
            colList.isEmpty() ? QStringLiteral("1") : colList.join(QLatin1Char(',')), t));
        SqliteStmt& test = conn.prepared(q.sql);
        while (rows.step()) {
            std::vector<ora::Value> values;
            for (int i = 0; i < table.columns.size(); ++i)
                values.push_back(cellValue(rows, i, SqlType::of(table.columns[i])));
            // Reset before binding, since the same cached test statement is stepped again for each
            // row.
            test.reset();
            bindParams(test, q.params, {}, values);
            if (test.step() && !test.isNull(0) && test.columnInt(0) != 0)
                ora::raiseError(c.notNull ? 2296 : 2293, {c.owner, c.notNull ? c.columns.value(0) : c.name});
        }
        break;
    }
    default:
        break;
    }
    (void)path;
}

// ---------------------------------------------------------------------------------------
// Columns

ColumnMeta columnFromDefinition(const ColumnDef& def, int columnId)
{
    // Maps a column definition to its dictionary form. It checks length and precision ranges and
    // fails at the type's position with the matching error. Without a type clause, only name, id,
    // default and nullability are set.
    ColumnMeta c;
    c.name = def.name.text;
    c.columnId = columnId;
    c.defaultText = def.defaultText;
    if (def.type) {
        const DataType& t = *def.type;
        const QString n = t.name;
        if (n == QLatin1String("VARCHAR2") || n == QLatin1String("VARCHAR") || n == QLatin1String("NVARCHAR2")) {
            // VARCHAR2, VARCHAR and NVARCHAR2 need an explicit length (906) between 1 and 4000
            // (910).
            if (!t.length)
                failAt(906, t.pos);
            if (*t.length > 4000 || *t.length < 1)
                failAt(910, t.pos);
            c.type = ora::Type::Varchar2;
            c.length = *t.length;
        } else if (n == QLatin1String("CHAR") || n == QLatin1String("NCHAR")) {
            c.type = ora::Type::Char;
            // CHAR without a length is CHAR(1). The length must be 1 to 2000.
            c.length = t.length.value_or(1);
            if (c.length > 2000 || c.length < 1)
                failAt(910, t.pos);
        } else if (n == QLatin1String("NUMBER") || n == QLatin1String("DECIMAL")) {
            c.type = ora::Type::Number;
            // NUMBER(p,s) needs p from 1 to 38 (1727); a missing scale becomes 0. NUMBER(10,2)
            // gives precision 10 and scale 2, and NUMBER(10) gives 10 and 0. NUMBER alone keeps
            // precision and scale unset.
            c.length = 22;
            if (t.length) {
                if (*t.length < 1 || *t.length > 38)
                    failAt(1727, t.pos);
                c.precision = *t.length;
                c.scale = t.scale.value_or(0);
                c.scaleGiven = true;
            } else if (t.scale) {
                c.scale = *t.scale;
                c.scaleGiven = true;
            }
            // DECIMAL with no precision is recorded as precision 38, scale 0.
            if (n == QLatin1String("DECIMAL") && !t.length) {
                c.precision = 38;
                c.scaleGiven = true;
            }
        } else if (n == QLatin1String("INTEGER") || n == QLatin1String("INT") || n == QLatin1String("SMALLINT")) {
            // NUMBER(*,0): no precision of its own, as the dictionary shows it.
            c.type = ora::Type::Number;
            c.length = 22;
            c.scaleGiven = true;
        } else if (n == QLatin1String("FLOAT") || n == QLatin1String("REAL") || n == QLatin1String("DOUBLE PRECISION")
                   || n == QLatin1String("BINARY_FLOAT") || n == QLatin1String("BINARY_DOUBLE")) {
            // All float names become NUMBER with length 22. Only FLOAT, REAL and DOUBLE PRECISION
            // are flagged isFloat. REAL gets precision 63; the others get their given length, else
            // 126, so FLOAT(10) gives 10.
            c.type = ora::Type::Number;
            c.length = 22;
            c.isFloat = n != QLatin1String("BINARY_FLOAT") && n != QLatin1String("BINARY_DOUBLE");
            c.precision = n == QLatin1String("REAL") ? 63 : t.length.value_or(126);
        } else if (n == QLatin1String("DATE") || n.startsWith(QLatin1String("TIMESTAMP"))) {
            // DATE and every TIMESTAMP variant share the DATE type with length 7.
            c.type = ora::Type::Date;
            c.length = 7;
        } else if (n == QLatin1String("LONG")) {
            c.type = ora::Type::Long;
        } else if (n == QLatin1String("LONG RAW")) {
            c.type = ora::Type::LongRaw;
        } else if (n == QLatin1String("RAW")) {
            // RAW needs an explicit length, else 906. Its length is not range-checked here.
            if (!t.length)
                failAt(906, t.pos);
            c.type = ora::Type::Raw;
            c.length = *t.length;
        } else if (n == QLatin1String("CLOB") || n == QLatin1String("NCLOB")) {
            c.type = ora::Type::Clob;
            c.length = 4000;
        } else if (n == QLatin1String("BLOB")) {
            c.type = ora::Type::Blob;
            c.length = 4000;
        } else if (n == QLatin1String("ROWID") || n == QLatin1String("UROWID")) {
            c.type = ora::Type::Rowid;
            c.length = 10;
        } else {
            // Any other type name fails with 902.
            failAt(902, t.pos);
        }
    }
    // An explicit NULL or NOT NULL sets nullability. A PRIMARY KEY among the column's own
    // constraints forces NOT NULL even after an explicit NULL.
    if (const auto nn = def.notNull())
        c.nullable = !*nn;
    for (const Constraint& k : def.constraints)
        if (k.type == Constraint::Type::PrimaryKey)
            c.nullable = false;
    return c;
}

// ---------------------------------------------------------------------------------------
// The statements

namespace {

// Every DDL path returns this result kind. rowsProcessed is nonzero only for CREATE TABLE … AS
// SELECT.
ora::ExecResult ddlResult(qint64 rows = 0)
{
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Ddl;
    r.rowsProcessed = rows;
    return r;
}

// Resolves a name to a table, optionally a view, and fails with 942 for missing relations, for
// views unless allowed, and always for internal views.
const RelationMeta* existingTable(DdlContext& c, const Name& name, bool allowView = false)
{
    const QString owner = c.ownerOf(name);
    const RelationMeta* rel = c.cat->relation(owner, name.last().text);
    if (!rel || (rel->isView() && !allowView) || rel->storage == RelationMeta::Storage::InternalView)
        failAt(942, name.pos);
    return rel;
}

// The constraint of a definition, for table `rel` (its columns known).
ConstraintMeta constraintOf(DdlContext& c, const Constraint& k, const QString& owner, const QString& table,
                            const QStringList& columns, const QString& conditionText)
{
    // Builds the dictionary form of one constraint clause for `table` in `owner`. An unnamed
    // clause draws a SYS_C name, which uses up a number even if a later check fails.
    ConstraintMeta m;
    m.owner = owner;
    m.tableName = table;
    m.generatedName = !k.name;
    m.name = k.name ? k.name->text : c.newConstraintName();
    m.columns = columns;
    // Enabled by default. A disabled constraint is never validated, whatever VALIDATE says, so
    // DISABLE VALIDATE still stores validated=0.
    m.enabled = k.state.enable.value_or(true);
    m.validated = m.enabled && k.state.validate.value_or(true);
    switch (k.type) {
    case Constraint::Type::PrimaryKey:
    case Constraint::Type::Unique:
        m.type = k.type == Constraint::Type::PrimaryKey ? 'P' : 'U';
        // The index name comes from a nested CREATE INDEX first, else from a USING INDEX name.
        // Otherwise it stays empty and insertConstraint falls back to the constraint name.
        if (k.state.usingIndexCreate)
            m.indexName = k.state.usingIndexCreate->as<CreateIndexStatement>()->name.last().text;
        else if (k.state.usingIndex)
            m.indexName = k.state.usingIndex->last().text;
        break;
    case Constraint::Type::Check:
        m.type = 'C';
        m.searchCondition = conditionText;
        break;
    case Constraint::Type::NotNull:
        m.type = 'C';
        m.notNull = true;
        // A NOT NULL constraint is stored as a check on its single column, as "COL" IS NOT NULL.
        m.searchCondition = QStringLiteral("\"%1\" IS NOT NULL").arg(columns.value(0));
        break;
    case Constraint::Type::ForeignKey: {
        m.type = 'R';
        const Name& ref = *k.refTable;
        // The referenced table's owner is the first part when qualified, else the session schema.
        const QString rOwner = ref.parts.size() > 1 ? ref.parts[0].text : c.session.schema();
        const RelationMeta* parent = c.cat->relation(rOwner, ref.last().text);
        if (!parent && rOwner == owner && ref.last().text == table)
            parent = nullptr;  // a table referencing itself is handled by the caller
        QStringList refCols;
        for (const Ident& i : k.refColumns)
            refCols << i.text;
        const ConstraintMeta* key = nullptr;
        if (parent) {
            // With no referenced columns, only the primary key matches. With columns, a primary or
            // unique key matches only if its column list is the same in the same order. When
            // several match, the last one listed wins.
            for (const ConstraintMeta* pk : c.cat->constraintsOf(parent->obj.owner, parent->obj.name))
                if ((pk->type == 'P' && refCols.isEmpty()) || ((pk->type == 'P' || pk->type == 'U') && pk->columns == refCols))
                    key = pk;
            // The parent must have a matching key (2270), and a missing parent table fails with
            // 942. A self-reference therefore only works after the caller has made the table
            // known.
            if (!key)
                failAt(2270, k.pos);
            // The child table's owner must own the parent or hold REFERENCES on it.
            if (parent->obj.owner != owner && !c.session.isSysdba()
                && !c.cat->hasObjectPrivilege(owner, parent->obj.owner, parent->obj.name, QStringLiteral("REFERENCES")))
                failAt(1031, k.pos);
            m.rOwner = key->owner;
            m.rConstraint = key->name;
        } else {
            failAt(942, ref.pos);
        }
        // The delete rule is stored as text: CASCADE, SET NULL, or NO ACTION when no rule is
        // given.
        m.deleteRule = k.onDelete == Constraint::OnDelete::Cascade   ? QStringLiteral("CASCADE")
                       : k.onDelete == Constraint::OnDelete::SetNull ? QStringLiteral("SET NULL")
                                                                      : QStringLiteral("NO ACTION");
        // The number of child columns must equal the key's column count, so a foreign key (A)
        // against a key (X,Y) fails with 2256.
        if (m.columns.size() != (key ? key->columns.size() : 0))
            failAt(2256, k.pos);
        break;
    }
    case Constraint::Type::Null:
        break;
    }
    return m;
}

// The storage table's columns: four bookkeeping columns (_x, _d and _s NOT NULL DEFAULT 0, _o
// nullable), then one untyped column per user column in order.
QString storageColumns(const QVector<ColumnMeta>& cols)
{
    QString s = QStringLiteral("_x INTEGER NOT NULL DEFAULT 0,_o INTEGER,_d INTEGER NOT NULL DEFAULT 0,"
                               "_s INTEGER NOT NULL DEFAULT 0");
    for (const ColumnMeta& c : cols)
        s += QLatin1Char(',') + sqlIdent(c.name);
    return s;
}

// Creates the storage table and a partial index on (_x,_o) named after it with a $x suffix,
// holding only the rows whose _x is nonzero.
void createStorage(DdlContext& c, const QString& storage, const QVector<ColumnMeta>& cols)
{
    c.conn.db.exec(QStringLiteral("CREATE TABLE %1(%2)").arg(sqlIdent(storage), storageColumns(cols)));
    c.conn.db.exec(QStringLiteral("CREATE INDEX %1 ON %2(_x,_o) WHERE _x<>0")
                       .arg(sqlIdent(storage + QStringLiteral("$x")), sqlIdent(storage)));
}

// CREATE TABLE: checks privilege and that the name is free, then builds the columns from the
// definitions or from the AS query. It writes the object, table and column rows, creates storage,
// adds constraints and finally copies the query's rows. The result's row count is the number of
// copied rows.
ora::ExecResult createTable(DdlContext& c, const CreateTableStatement& st, const QString& text)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    c.requireSchemaPrivilege(owner, QStringLiteral("CREATE TABLE"), QStringLiteral("CREATE ANY TABLE"));
    c.requireFreeName(owner, name);

    QVector<ColumnMeta> cols;
    std::vector<ora::Row> rows;
    std::vector<SqlType> rowTypes;
    // AS query: the query is compiled against the current catalog, and the column names come from
    // the query or from the column list, whose size must match (1730).
    if (st.asQuery) {
        Compiler compiler(c.session, c.cat, text);
        CompiledQuery q = compiler.compileQuery(*st.asQuery);
        if (!st.columns.empty() && st.columns.size() != q.columns.size())
            ora::raiseError(1730);
        for (size_t i = 0; i < q.columns.size(); ++i) {
            ColumnMeta m;
            m.name = st.columns.empty() ? q.columns[i].info.name : st.columns[i].name.text;
            const SqlType& t = q.columns[i].type;
            // Column types come from the query's result types; a NULL-typed column becomes
            // VARCHAR2. Length is 22 for NUMBER, 7 for DATE, 10 for ROWID, else the result length
            // with a minimum of 1.
            m.type = t.kind == SqlType::Kind::Null ? ora::Type::Varchar2 : t.oraType();
            m.length = m.type == ora::Type::Number ? 22 : m.type == ora::Type::Date ? 7 : std::max(1, t.length);
            if (m.type == ora::Type::Rowid)
                m.length = 10;
            m.precision = t.precision;
            m.scale = t.scale;
            m.scaleGiven = t.scaleGiven;
            m.nullable = q.columns[i].info.nullable;
            m.columnId = int(i) + 1;
            for (const ColumnMeta& prev : cols)
                if (prev.name == m.name)
                    ora::raiseError(957);
            cols.push_back(m);
        }
        // All source rows are read into memory before any dictionary row is written, so they
        // reflect the data as it stood before this table existed.
        SqliteStmt src = c.conn.db.prepare(q.sql);
        bindParams(src, q.params, {});
        while (src.step()) {
            ora::Row r;
            for (size_t i = 0; i < q.columns.size(); ++i)
                r.push_back(cellValue(src, int(i), q.columns[i].type));
            rows.push_back(std::move(r));
        }
    } else {
        // Column ids start at 1 in definition order, and a repeated name fails with 957 at the
        // second definition.
        int id = 0;
        for (const ColumnDef& d : st.columns) {
            ColumnMeta m = columnFromDefinition(d, ++id);
            for (const ColumnMeta& prev : cols)
                if (prev.name == m.name)
                    failAt(957, d.name.pos);
            cols.push_back(m);
        }
        // At most one LONG or LONG RAW column is allowed per table; a second one fails with 1754.
        int longs = 0;
        for (const ColumnMeta& m : cols)
            longs += (m.type == ora::Type::Long || m.type == ora::Type::LongRaw) ? 1 : 0;
        if (longs > 1)
            ora::raiseError(1754);
    }
    // Columns named in a table-level PRIMARY KEY become NOT NULL before the column rows are
    // written.
    for (const Constraint& k : st.constraints)
        if (k.type == Constraint::Type::PrimaryKey)
            for (const Ident& i : k.columns)
                for (ColumnMeta& m : cols)
                    if (m.name == i.text)
                        m.nullable = false;

    // The table's tablespace: the TABLESPACE clause's, else the owner's default one.
    QString tablespace = c.cat->user(owner) ? c.cat->user(owner)->defaultTablespace : QString();
    // Only options of the form "TABLESPACE name" are read. An unquoted name is uppercased, so
    // TABLESPACE users gives USERS, while a quoted name keeps its case without the quotes. The
    // last such option wins, and each one must exist.
    for (const QString& o : st.options) {
        const QStringList words = o.simplified().split(QLatin1Char(' '));
        if (words.size() > 1 && words[0].compare(QLatin1String("TABLESPACE"), Qt::CaseInsensitive) == 0) {
            tablespace = words[1].startsWith(QLatin1Char('"')) ? QString(words[1]).remove(QLatin1Char('"')) : words[1].toUpper();
            c.requireTablespace(tablespace);
        }
    }
    // When neither the clause nor the owner gives a tablespace, USERS is used.
    if (tablespace.isEmpty())
        tablespace = QStringLiteral("USERS");

    const qint64 id = c.insertObject(owner, name, ObjectKind::Table);
    const QString storage = tableStorageName(owner, name);
    // A global temporary table stores NULL as its tablespace. preserve is 1 only for ON COMMIT
    // PRESERVE ROWS.
    c.exec(QStringLiteral("INSERT INTO sys_tab(obj_id,storage,storage_name,tablespace,temporary,preserve) VALUES "
                          "(?1,'USER',?2,?3,?4,?5)"),
           {id, storage, st.globalTemporary ? QVariant() : QVariant(tablespace),
            st.globalTemporary ? 1 : 0, st.onCommit == CreateTableStatement::OnCommit::PreserveRows ? 1 : 0});
    c.insertColumns(id, cols);
    createStorage(c, storage, cols);

    // A local copy of the new relation for the constraint checks below, since the catalog snapshot
    // does not know the table yet.
    RelationMeta rel;
    rel.obj.id = id;
    rel.obj.owner = owner;
    rel.obj.name = name;
    rel.storageName = storage;
    rel.columns = cols;

    // Constraints: the columns' own, then the table's. A foreign key that references the
    // table itself comes last, when the catalog knows the table and its keys.
    std::vector<std::pair<const Constraint*, QStringList>> definitions;
    // Column constraints come first, each bound to its own column. Explicit NULL markers are not
    // constraints and are skipped.
    for (const ColumnDef& d : st.columns)
        for (const Constraint& k : d.constraints)
            if (k.type != Constraint::Type::Null)
                definitions.push_back({&k, {d.name.text}});
    // Table-level constraint columns must be columns of the new table (904).
    for (const Constraint& k : st.constraints) {
        QStringList kc;
        for (const Ident& i : k.columns) {
            if (rel.columnIndex(i.text) < 0)
                failAt(904, i.pos, {quoted(i.text)});
            kc << i.text;
        }
        definitions.push_back({&k, kc});
    }
    // A foreign key whose referenced name is this table in this owner's schema. It cannot be
    // resolved until the catalog knows the table and its keys.
    auto selfReference = [&](const Constraint& k) {
        return k.type == Constraint::Type::ForeignKey && k.refTable->last().text == name
               && (k.refTable->parts.size() > 1 ? k.refTable->parts[0].text : c.session.schema()) == owner;
    };
    std::vector<std::pair<ConstraintMeta, const Constraint*>> constraints;
    // All other constraints are built before any is inserted, so a failing foreign key or name
    // clash stops the statement before the first sys_cons row is written.
    for (const auto& [k, kc] : definitions)
        if (!selfReference(*k))
            constraints.push_back({constraintOf(c, *k, owner, name, kc, k->checkText), k});
    for (const auto& [m, k] : constraints)
        c.insertConstraint(m, rel, k);
    bool reloaded = false;
    for (const auto& [k, kc] : definitions) {
        if (!selfReference(*k))
            continue;
        // The catalog is reloaded once, on the first self-reference, so constraintOf can find the
        // new table's primary or unique key that was just inserted.
        if (!reloaded) {
            c.session.server().reloadCatalog(c.conn.db);
            c.cat = c.session.server().catalog();
            reloaded = true;
        }
        c.insertConstraint(constraintOf(c, *k, owner, name, kc, k->checkText), rel);
    }

    if (!rows.empty()) {
        // For columns A and B this builds INSERT INTO t(_x,A,B) VALUES (0,?1,?2). Each row is
        // converted to its column's type by columnValue before binding.
        QString ins = QStringLiteral("INSERT INTO %1(_x").arg(sqlIdent(storage));
        QString vals;
        for (int i = 0; i < cols.size(); ++i) {
            ins += QLatin1Char(',') + sqlIdent(cols[i].name);
            vals += QStringLiteral(",?%1").arg(i + 1);
        }
        ins += QStringLiteral(") VALUES (0") + vals + QLatin1Char(')');
        SqliteStmt w = c.conn.db.prepare(ins);
        for (const ora::Row& r : rows) {
            w.reset();
            for (int i = 0; i < cols.size(); ++i)
                bindValue(w, i, columnValue(c.session, rel, cols[i], r[i]));
            w.run();
        }
    }
    return ddlResult(qint64(rows.size()));
}

// One ALTER TABLE: the table as the dictionary knows it between the actions, which
// change it one after the other.
class TableAlteration {
public:
    // Keeps the relation, owner, name and quoted storage name for the statement's successive
    // actions. rel is replaced on every reload, so references into an older snapshot must not
    // outlive an action.
    TableAlteration(DdlContext& c, const RelationMeta* rel)
        : c(c), rel(rel), owner(rel->obj.owner), tableName(rel->obj.name), storage(sqlIdent(rel->storageName))
    {
    }
    const RelationMeta& table() const { return *rel; }

    void addColumns(const AlterTableAction& a);
    void modifyColumns(const AlterTableAction& a);
    void dropColumns(const AlterTableAction& a);
    void addConstraint(const AlterTableAction& a);
    void dropConstraint(const AlterTableAction& a);
    void enableOrDisable(const AlterTableAction& a);
    void renameTo(const AlterTableAction& a);
    void renameColumn(const AlterTableAction& a);
    void renameConstraint(const AlterTableAction& a);

private:
    // The dictionary read again after a change.
    void reload();
    // The constraint an action names, or the table's primary key or unique key on its
    // columns.
    const ConstraintMeta* findConstraint(const AlterTableAction& a) const;
    // The foreign keys that refer to a key of the table.
    std::vector<const ConstraintMeta*> referencedBy(const ConstraintMeta& key, bool enabledOnly) const;

    DdlContext& c;
    const RelationMeta* rel;
    const QString owner;
    QString tableName;
    QString storage;
};

// Rereads the dictionary and looks the table up again by the current tableName, so a rename
// earlier in the same statement is followed. The table is assumed to still exist.
void TableAlteration::reload()
{
    c.session.server().reloadCatalog(c.conn.db);
    c.cat = c.session.server().catalog();
    rel = c.cat->relation(owner, tableName);
    storage = sqlIdent(rel->storageName);
}

// A named constraint must exist in the table owner's schema on this table (2443). PRIMARY KEY
// finds the table's P constraint. UNIQUE (cols) needs a U constraint with the same columns in
// order. Missing keys fail with 2441 or 2442.
const ConstraintMeta* TableAlteration::findConstraint(const AlterTableAction& a) const
{
    if (a.constraintName) {
        const ConstraintMeta* k = c.cat->constraint(owner, a.constraintName->text);
        if (!k || k->tableName != rel->obj.name)
            failAt(2443, a.constraintName->pos);
        return k;
    }
    QStringList cols;
    for (const Ident& i : a.keyColumns)
        cols << i.text;
    for (const ConstraintMeta* k : c.cat->constraintsOf(owner, rel->obj.name))
        if ((a.keyType == Constraint::Type::PrimaryKey && k->type == 'P')
            || (a.keyType == Constraint::Type::Unique && k->type == 'U' && k->columns == cols))
            return k;
    failAt(a.keyType == Constraint::Type::PrimaryKey ? 2441 : 2442, a.pos);
}

// Foreign keys on any table that point at exactly this key by owner and name, optionally only the
// enabled ones.
std::vector<const ConstraintMeta*> TableAlteration::referencedBy(const ConstraintMeta& key, bool enabledOnly) const
{
    std::vector<const ConstraintMeta*> r;
    for (const ConstraintMeta* fk : c.cat->referencingConstraints(owner, rel->obj.name))
        if (fk->rOwner == key.owner && fk->rConstraint == key.name && (!enabledOnly || fk->enabled))
            r.push_back(fk);
    return r;
}

// ADD (columns): each filled with its default; their constraints checked against the rows.
void TableAlteration::addColumns(const AlterTableAction& a)
{
    // New column ids continue after the existing ones, so adding two columns to a 3-column table
    // gives ids 4 and 5.
    int id = rel->columns.size();
    QVector<ColumnMeta> added;
    for (const ColumnDef& d : a.columns) {
        ColumnMeta m = columnFromDefinition(d, ++id);
        // A name already in the table fails with 1430. NOT NULL without a default fails with 1758
        // when the table has any row with _d = 0.
        if (rel->columnIndex(m.name) >= 0)
            failAt(1430, d.name.pos);
        if (!m.nullable && m.defaultText.isEmpty()
            && c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _d=0").arg(storage)))
            failAt(1758, d.pos);
        added.push_back(m);
        // The storage column is added at once, per column. The dictionary rows are written
        // together after the loop, then reloaded so later steps see the new columns.
        c.conn.db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(storage, sqlIdent(m.name)));
    }
    c.insertColumns(rel->obj.id, added);
    reload();
    for (int k = 0; k < int(a.columns.size()); ++k) {
        const ColumnDef& d = a.columns[k];
        const ColumnMeta& m = added[k];
        // The default is evaluated once, with no row context, and the single value is written into
        // every existing row. DEFAULT SYSDATE therefore gives all old rows the same time.
        if (!m.defaultText.isEmpty()) {
            Compiler dc(c.session, c.cat, QString());
            ExprPtr e = parseExpression(m.defaultText);
            CompiledQuery q = dc.compileRowExpressions({}, QString(), {e.get()});
            SqliteStmt& ds = c.conn.prepared(q.sql);
            bindParams(ds, q.params, {});
            ora::Value v;
            if (ds.step())
                v = cellValue(ds, 0, q.columns[0].type);
            SqliteStmt& up = c.conn.prepared(QStringLiteral("UPDATE %1 SET %2=?1 WHERE _d=0").arg(storage, sqlIdent(m.name)));
            bindValue(up, 0, columnValue(c.session, *rel, m, v));
            up.run();
        }
        // Each constraint is checked against the rows, which now hold the default, before it is
        // recorded. An enabled constraint is validated even when NOVALIDATE was given.
        for (const Constraint& kc : d.constraints) {
            if (kc.type == Constraint::Type::Null)
                continue;
            ConstraintMeta cm = constraintOf(c, kc, owner, rel->obj.name, {m.name}, kc.checkText);
            if (cm.enabled)
                c.validateConstraint(cm, *rel);
            c.insertConstraint(cm, *rel, &kc);
        }
    }
}

// MODIFY (columns): type, length, default and NULL / NOT NULL, as far as the rows allow.
void TableAlteration::modifyColumns(const AlterTableAction& a)
{
    // Columns are changed one at a time, each against the dictionary as reloaded after the
    // previous one. Only dictionary rows change; the storage column stays as it is.
    for (const ColumnDef& d : a.columns) {
        const int idx = rel->columnIndex(d.name.text);
        if (idx < 0)
            failAt(904, d.name.pos, {quoted(d.name.text)});
        ColumnMeta m = rel->columns[idx];
        const QString col = sqlIdent(m.name);
        // "hasRows" means at least one row with _d = 0 holds a non-null value in this column; rows
        // with only NULLs there do not count.
        const bool hasRows = c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _d=0 AND %2 IS NOT NULL").arg(storage, col));
        if (d.type) {
            ColumnMeta n = columnFromDefinition(d, m.columnId);
            // The type may change only while the column holds no values (1439).
            if (n.type != m.type && hasRows)
                failAt(1439, d.name.pos);
            // A CHAR or VARCHAR2 length may shrink only while no stored value is longer than the
            // new length. Going from VARCHAR2(20) to VARCHAR2(5) with a 7-character value fails
            // with 1441.
            if ((n.type == ora::Type::Varchar2 || n.type == ora::Type::Char) && n.length < m.length
                && c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE length(%2)>?1").arg(storage, col), {n.length}))
                failAt(1441, d.name.pos);
            // A NUMBER precision cannot be narrowed while values exist (1440). Both NUMBER(10) to
            // NUMBER(5) and unconstrained NUMBER to NUMBER(5) are refused; raising it, as from
            // NUMBER(5) to NUMBER(10), is allowed.
            if (n.type == ora::Type::Number && hasRows && n.precision && (!m.precision || n.precision < m.precision))
                failAt(1440, d.name.pos);
            m.type = n.type;
            m.length = n.length;
            m.precision = n.precision;
            m.scale = n.scale;
            m.scaleGiven = n.scaleGiven;
            m.isFloat = n.isFloat;
        }
        // The default changes only when the definition carries a DEFAULT clause. Otherwise the
        // existing default is kept, even when the type changes.
        if (d.defaultExpr)
            m.defaultText = d.defaultText;
        if (const auto nn = d.notNull()) {
            // NOT NULL on a nullable column: any NULL in a row with _x = 0 fails with 2296.
            // Otherwise a new generated NOT NULL check constraint is recorded.
            if (*nn && m.nullable) {
                if (c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE _x=0 AND %2 IS NULL").arg(storage, col)))
                    failAt(2296, d.name.pos, {owner, QStringLiteral("SYS_C")});
                ConstraintMeta k;
                k.owner = owner;
                k.name = c.newConstraintName();
                k.generatedName = true;
                k.type = 'C';
                k.notNull = true;
                k.tableName = rel->obj.name;
                k.columns = {m.name};
                k.searchCondition = QStringLiteral("\"%1\" IS NOT NULL").arg(m.name);
                c.insertConstraint(k, *rel);
            } else if (!*nn && !m.nullable) {
                // NULL on a NOT NULL column: a column in the primary key cannot become nullable
                // (1451). Otherwise every NOT NULL constraint on the column is dropped.
                for (const ConstraintMeta* k : c.cat->constraintsOf(owner, rel->obj.name)) {
                    if (k->type == 'P' && k->columns.contains(m.name))
                        failAt(1451, d.name.pos);
                    if (k->notNull && k->columns.value(0) == m.name)
                        c.dropConstraint(*k);
                }
            } else if (!*nn && m.nullable) {
                // Asking for the state the column already has fails: NULL on a nullable column
                // with 1451, NOT NULL on a NOT NULL column with 1442.
                failAt(1451, d.name.pos);
            } else {
                failAt(1442, d.name.pos);
            }
            m.nullable = !*nn;
        }
        c.exec(QStringLiteral("UPDATE sys_col SET type=?1,length=?2,precision=?3,scale=?4,scale_given=?5,"
                              "is_float=?6,nullable=?7,default_text=?8 WHERE obj_id=?9 AND column_id=?10"),
               {ora::typeName(m.type), m.length, m.precision, m.scale, m.scaleGiven ? 1 : 0, m.isFloat ? 1 : 0,
                m.nullable ? 1 : 0, m.defaultText.isEmpty() ? QVariant() : QVariant(m.defaultText), rel->obj.id,
                m.columnId});
        reload();
    }
}

// DROP COLUMN: with the constraints and indexes on the column (CASCADE CONSTRAINTS for the
// keys others refer to).
void TableAlteration::dropColumns(const AlterTableAction& a)
{
    // Each named column is dropped in turn, with a reload after each, so positions and constraints
    // are read fresh for the next one.
    for (const Ident& i : a.dropColumns) {
        const int idx = rel->columnIndex(i.text);
        if (idx < 0)
            failAt(904, i.pos, {quoted(i.text)});
        // A table must keep at least one column (12983).
        if (rel->columns.size() == 1)
            failAt(12983, i.pos);
        // Every constraint that includes the column is dropped, not just single-column ones. A
        // primary or unique key that any foreign key refers to, enabled or not, needs CASCADE
        // CONSTRAINTS (12992).
        for (const ConstraintMeta* k : c.cat->constraintsOf(owner, rel->obj.name))
            if (k->columns.contains(i.text)) {
                if ((k->type == 'P' || k->type == 'U') && !referencedBy(*k, false).empty() && !a.cascade)
                    failAt(12992, i.pos);
                c.dropConstraint(*k);
            }
        // Indexes that include the column are dropped after the constraints, so generated key
        // indexes already gone are not dropped twice.
        for (const IndexMeta* x : c.cat->indexesOf(owner, rel->obj.name))
            if (x->columns.contains(i.text) && c.cat->index(x->owner, x->name))
                c.dropIndex(*x);
        c.conn.db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(storage, sqlIdent(i.text)));
        c.exec(QStringLiteral("DELETE FROM sys_col WHERE obj_id=?1 AND name=?2"), {rel->obj.id, i.text});
        // Later columns move up one position. Dropping column 2 of 4 (idx 1) turns ids 3 and 4
        // into 2 and 3.
        c.exec(QStringLiteral("UPDATE sys_col SET column_id=column_id-1 WHERE obj_id=?1 AND column_id>?2"),
               {rel->obj.id, idx + 1});
        c.exec(QStringLiteral("DELETE FROM sys_com WHERE owner=?1 AND table_name=?2 AND column_name=?3"),
               {owner, rel->obj.name, i.text});
        reload();
    }
}

// ADD CONSTRAINT: checked against the rows when enabled and validated.
void TableAlteration::addConstraint(const AlterTableAction& a)
{
    // The named columns must exist (904), and a table can hold only one primary key (2260).
    const Constraint& k = *a.constraint;
    QStringList kc;
    for (const Ident& i : k.columns) {
        if (rel->columnIndex(i.text) < 0)
            failAt(904, i.pos, {quoted(i.text)});
        kc << i.text;
    }
    if (k.type == Constraint::Type::PrimaryKey)
        for (const ConstraintMeta* x : c.cat->constraintsOf(owner, rel->obj.name))
            if (x->type == 'P')
                failAt(2260, k.pos);
    ConstraintMeta m = constraintOf(c, k, owner, rel->obj.name, kc, k.checkText);
    // The name clash is checked here with the clause's position; insertConstraint would raise the
    // same 2264 without one.
    if (c.cat->constraint(owner, m.name))
        failAt(2264, k.pos);
    // ENABLE NOVALIDATE and DISABLE skip the check of existing rows; the constraint is still
    // recorded.
    if (m.enabled && m.validated)
        c.validateConstraint(m, *rel);
    c.insertConstraint(m, *rel, &k);
    // A primary key makes its columns NOT NULL in the dictionary, without adding NOT NULL
    // constraints.
    if (m.type == 'P')
        for (const QString& col : kc)
            c.exec(QStringLiteral("UPDATE sys_col SET nullable=0 WHERE obj_id=?1 AND name=?2"), {rel->obj.id, col});
    reload();
}

// DROP CONSTRAINT / PRIMARY KEY / UNIQUE (CASCADE for the foreign keys that refer to it).
void TableAlteration::dropConstraint(const AlterTableAction& a)
{
    // Foreign keys that refer to the key, enabled or not, block the drop unless CASCADE is given
    // (2273). With CASCADE they are dropped first.
    const ConstraintMeta* k = findConstraint(a);
    const auto refs = referencedBy(*k, false);
    if (!refs.empty() && !a.cascade)
        failAt(2273, a.pos);
    for (const ConstraintMeta* fk : refs)
        c.dropConstraint(*fk);
    c.dropConstraint(*k);
    // Dropping a NOT NULL constraint makes its column nullable again in the dictionary.
    if (k->notNull)
        c.exec(QStringLiteral("UPDATE sys_col SET nullable=1 WHERE obj_id=?1 AND name=?2"),
               {rel->obj.id, k->columns.value(0)});
    reload();
}

// ENABLE [VALIDATE | NOVALIDATE] / DISABLE [CASCADE] CONSTRAINT.
void TableAlteration::enableOrDisable(const AlterTableAction& a)
{
    const ConstraintMeta* k = findConstraint(a);
    const bool enable = a.type == AlterTableAction::Type::EnableConstraint;
    if (enable) {
        // ENABLE validates existing rows unless NOVALIDATE is given, and records the validated
        // state to match.
        const bool validate = a.validate.value_or(true);
        if (validate)
            c.validateConstraint(*k, *rel);
        c.exec(QStringLiteral("UPDATE sys_cons SET enabled=1, validated=?1, last_change=?2 WHERE owner=?3 AND name=?4"),
               {validate ? 1 : 0, c.now, owner, k->name});
    } else {
        // DISABLE on a key that enabled foreign keys refer to needs CASCADE (2297), which disables
        // those foreign keys as well.
        const auto refs = referencedBy(*k, true);
        if (!refs.empty() && !a.cascade)
            failAt(2297, a.pos, {owner, k->name});
        for (const ConstraintMeta* fk : refs)
            c.exec(QStringLiteral("UPDATE sys_cons SET enabled=0, validated=0, last_change=?1 WHERE owner=?2 AND name=?3"),
                   {c.now, fk->owner, fk->name});
        c.exec(QStringLiteral("UPDATE sys_cons SET enabled=0, validated=0, last_change=?1 WHERE owner=?2 AND name=?3"),
               {c.now, owner, k->name});
    }
    reload();
}

// RENAME TO: the table, its storage and every dictionary row that names it.
void TableAlteration::renameTo(const AlterTableAction& a)
{
    // The new name must be free in the owner's schema. The storage table is renamed to the storage
    // name derived from the new name.
    const QString to = a.newName.text;
    c.requireFreeName(owner, to);
    const QString newStorage = tableStorageName(owner, to);
    c.conn.db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(storage, sqlIdent(newStorage)));
    c.exec(QStringLiteral("UPDATE sys_obj SET name=?1 WHERE obj_id=?2"), {to, rel->obj.id});
    c.exec(QStringLiteral("UPDATE sys_tab SET storage_name=?1 WHERE obj_id=?2"), {newStorage, rel->obj.id});
    // The dictionary rows are updated while rel still holds the old name, which is what they are
    // matched on. tableName is changed only afterwards, so reload finds the table under the new
    // name.
    for (const char* t : {"sys_cons", "sys_conscol"})
        c.exec(QStringLiteral("UPDATE %1 SET table_name=?1 WHERE owner=?2 AND table_name=?3").arg(QLatin1String(t)),
               {to, owner, rel->obj.name});
    c.exec(QStringLiteral("UPDATE sys_ind SET table_name=?1 WHERE table_owner=?2 AND table_name=?3"),
           {to, owner, rel->obj.name});
    c.exec(QStringLiteral("UPDATE sys_indcol SET table_name=?1 WHERE table_owner=?2 AND table_name=?3"),
           {to, owner, rel->obj.name});
    c.exec(QStringLiteral("UPDATE sys_com SET table_name=?1 WHERE owner=?2 AND table_name=?3"), {to, owner, rel->obj.name});
    c.exec(QStringLiteral("UPDATE sys_objauth SET object=?1 WHERE owner=?2 AND object=?3"), {to, owner, rel->obj.name});
    tableName = to;
    reload();
}

// RENAME COLUMN.
void TableAlteration::renameColumn(const AlterTableAction& a)
{
    // The old column must exist (904) and the new name must not (957).
    if (rel->columnIndex(a.oldName.text) < 0)
        failAt(904, a.oldName.pos, {quoted(a.oldName.text)});
    if (rel->columnIndex(a.newName.text) >= 0)
        failAt(957, a.newName.pos);
    // The storage column and every dictionary row that names the column (columns, constraint
    // columns, index columns, comments) are renamed under the table's owner and name.
    c.conn.db.exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                       .arg(storage, sqlIdent(a.oldName.text), sqlIdent(a.newName.text)));
    c.exec(QStringLiteral("UPDATE sys_col SET name=?1 WHERE obj_id=?2 AND name=?3"),
           {a.newName.text, rel->obj.id, a.oldName.text});
    c.exec(QStringLiteral("UPDATE sys_conscol SET column_name=?1 WHERE owner=?2 AND table_name=?3 AND column_name=?4"),
           {a.newName.text, owner, rel->obj.name, a.oldName.text});
    c.exec(QStringLiteral("UPDATE sys_indcol SET column_name=?1 WHERE table_owner=?2 AND table_name=?3 AND column_name=?4"),
           {a.newName.text, owner, rel->obj.name, a.oldName.text});
    c.exec(QStringLiteral("UPDATE sys_com SET column_name=?1 WHERE owner=?2 AND table_name=?3 AND column_name=?4"),
           {a.newName.text, owner, rel->obj.name, a.oldName.text});
    reload();
}

// RENAME CONSTRAINT.
void TableAlteration::renameConstraint(const AlterTableAction& a)
{
    // The constraint is looked up by name in the table owner's schema, and a missing one fails
    // with 2250. Both its row and its column rows are renamed.
    const ConstraintMeta* k = c.cat->constraint(owner, a.oldName.text);
    if (!k)
        failAt(2250, a.oldName.pos);
    c.exec(QStringLiteral("UPDATE sys_cons SET name=?1 WHERE owner=?2 AND name=?3"), {a.newName.text, owner, k->name});
    c.exec(QStringLiteral("UPDATE sys_conscol SET constraint_name=?1 WHERE owner=?2 AND constraint_name=?3"),
           {a.newName.text, owner, k->name});
    reload();
}

// ALTER TABLE: owners pass with no further privilege, others need ALTER ANY TABLE, and no other
// session may hold a lock on the table. The actions run in order, each seeing the changes of the
// earlier ones, and the table is marked changed at the end.
ora::ExecResult alterTable(DdlContext& c, const AlterTableStatement& st)
{
    const RelationMeta* rel = existingTable(c, st.name);
    c.requireSchemaPrivilege(rel->obj.owner, QString(), QStringLiteral("ALTER ANY TABLE"));
    c.requireNoOtherLocks(*rel);
    TableAlteration t(c, rel);
    using Type = AlterTableAction::Type;
    for (const AlterTableAction& a : st.actions) {
        switch (a.type) {
        case Type::AddColumns: t.addColumns(a); break;
        case Type::ModifyColumns: t.modifyColumns(a); break;
        case Type::DropColumns: t.dropColumns(a); break;
        case Type::AddConstraint: t.addConstraint(a); break;
        case Type::DropConstraint:
        case Type::DropPrimaryKey:
        case Type::DropUnique: t.dropConstraint(a); break;
        case Type::EnableConstraint:
        case Type::DisableConstraint: t.enableOrDisable(a); break;
        case Type::EnableAllTriggers:
        case Type::DisableAllTriggers:
            // Trigger flags are set by the table's current name, which follows a RENAME TO earlier
            // in the same statement.
            c.exec(QStringLiteral("UPDATE sys_trigger SET enabled=?1 WHERE table_owner=?2 AND table_name=?3"),
                   {a.type == Type::EnableAllTriggers ? 1 : 0, t.table().obj.owner, t.table().obj.name});
            break;
        case Type::RenameTo: t.renameTo(a); break;
        case Type::RenameColumn: t.renameColumn(a); break;
        case Type::RenameConstraint: t.renameConstraint(a); break;
        // MODIFY CONSTRAINT and storage options are accepted and have no effect.
        case Type::ModifyConstraint:
        case Type::Options: break;
        }
    }
    c.touchObject(t.table().obj.id);
    return ddlResult();
}

// DROP for the object kinds handled here. Security and code objects go to dropSecurityOrCode.
ora::ExecResult dropObject(DdlContext& c, const DropStatement& st)
{
    const QString name = st.name.last().text;
    switch (st.objectType) {
    case ObjectType::Table: {
        const RelationMeta* rel = existingTable(c, st.name);
        c.requireSchemaPrivilege(rel->obj.owner, QString(), QStringLiteral("DROP ANY TABLE"));
        c.requireNoOtherLocks(*rel);
        // Foreign keys from other tables block the drop (2449) unless CASCADE CONSTRAINTS, which
        // drops them. The table's own self-referencing keys are skipped here and go with the
        // table.
        for (const ConstraintMeta* fk : c.cat->referencingConstraints(rel->obj.owner, rel->obj.name)) {
            if (fk->owner == rel->obj.owner && fk->tableName == rel->obj.name)
                continue;
            if (!st.cascade)
                ora::raiseError(2449);
            c.dropConstraint(*fk);
        }
        c.dropTableObjects(*rel);
        // Triggers are removed by table owner and name after the dictionary rows; the storage
        // table goes last.
        c.exec(QStringLiteral("DELETE FROM sys_trigger WHERE table_owner=?1 AND table_name=?2"), {rel->obj.owner, rel->obj.name});
        c.conn.db.exec(QStringLiteral("DROP TABLE %1").arg(sqlIdent(rel->storageName)));
        return ddlResult();
    }
    case ObjectType::View: {
        const QString owner = c.ownerOf(st.name);
        const RelationMeta* rel = c.cat->relation(owner, name);
        // Only user views can be dropped as views; anything else fails with 942.
        if (!rel || rel->storage != RelationMeta::Storage::UserView)
            failAt(942, st.name.pos);
        c.requireSchemaPrivilege(owner, QString(), QStringLiteral("DROP ANY VIEW"));
        c.dropTableObjects(*rel);
        return ddlResult();
    }
    case ObjectType::Index: {
        const QString owner = c.ownerOf(st.name);
        const IndexMeta* idx = c.cat->index(owner, name);
        if (!idx)
            failAt(1418, st.name.pos);
        c.requireSchemaPrivilege(owner, QString(), QStringLiteral("DROP ANY INDEX"));
        // An index that enforces a primary or unique key of its table (the constraint names it
        // as its index) stays while the key does.
        for (const ConstraintMeta* k : c.cat->constraintsOf(idx->tableOwner, idx->tableName))
            if ((k->type == 'P' || k->type == 'U') && k->owner == idx->owner && k->indexName == idx->name)
                ora::raiseError(2429);
        c.dropIndex(*idx);
        return ddlResult();
    }
    case ObjectType::Sequence: {
        const QString owner = c.ownerOf(st.name);
        const SequenceMeta* seq = c.cat->sequence(owner, name);
        if (!seq)
            failAt(2289, st.name.pos);
        c.requireSchemaPrivilege(owner, QString(), QStringLiteral("DROP ANY SEQUENCE"));
        // The sequence's rows and grants go first. forgetSequence then discards what the server
        // holds for the sequence id.
        c.exec(QStringLiteral("DELETE FROM sys_seq WHERE obj_id=?1"), {seq->obj.id});
        c.exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {seq->obj.id});
        c.exec(QStringLiteral("DELETE FROM sys_objauth WHERE owner=?1 AND object=?2"), {owner, name});
        c.session.server().forgetSequence(seq->obj.id);
        return ddlResult();
    }
    case ObjectType::Synonym: {
        // PUBLIC synonyms live under the PUBLIC owner and need the DROP PUBLIC SYNONYM system
        // privilege. Private ones follow the schema rule.
        const QString owner = st.isPublic ? QStringLiteral("PUBLIC") : c.ownerOf(st.name);
        if (!c.cat->synonym(owner, name))
            failAt(1434, st.name.pos);
        if (st.isPublic)
            c.requirePrivilege(QStringLiteral("DROP PUBLIC SYNONYM"));
        else
            c.requireSchemaPrivilege(owner, QString(), QStringLiteral("DROP ANY SYNONYM"));
        c.exec(QStringLiteral("DELETE FROM sys_syn WHERE owner=?1 AND name=?2"), {owner, name});
        // The sys_obj row is removed only when the catalog has one for the synonym.
        if (const ObjectMeta* o = c.cat->object(owner, name, ObjectKind::Synonym))
            c.exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {o->id});
        return ddlResult();
    }
    case ObjectType::DatabaseLink: {
        // A database link is owned by the session's user, not the current schema. Its whole name
        // text is uppercased as the key, and only public links check a privilege here.
        const QString owner = st.isPublic ? QStringLiteral("PUBLIC") : c.session.userName();
        const QString link = st.name.toString().toUpper();
        if (!c.cat->dbLink(owner, link))
            ora::raiseError(2024);
        if (st.isPublic)
            c.requirePrivilege(QStringLiteral("DROP PUBLIC DATABASE LINK"));
        c.exec(QStringLiteral("DELETE FROM sys_link WHERE owner=?1 AND name=?2"), {owner, link});
        if (const ObjectMeta* o = c.cat->object(owner, link, ObjectKind::DatabaseLink))
            c.exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {o->id});
        return ddlResult();
    }
    default:
        return dropSecurityOrCode(c, st);
    }
}

// CREATE INDEX: the table is resolved from the ON clause, while the index owner comes from the
// index name, so the two can be in different schemas.
ora::ExecResult createIndex(DdlContext& c, const CreateIndexStatement& st)
{
    const RelationMeta* rel = existingTable(c, st.table);
    const QString owner = c.ownerOf(st.name);
    c.requireSchemaPrivilege(owner, QString(), QStringLiteral("CREATE ANY INDEX"));
    // An index on a table of another schema (a unique one blocks the owner's rows): the
    // INDEX right on the table, or the ANY right.
    const QString me = c.session.rightsUser();
    // Indexing a table of another schema also needs CREATE ANY INDEX or the INDEX object privilege
    // on the table; otherwise it fails with 1031.
    if (rel->obj.owner != me && !c.hasPrivilege(QStringLiteral("CREATE ANY INDEX"))
        && !c.cat->hasObjectPrivilege(me, rel->obj.owner, rel->obj.name, QStringLiteral("INDEX")))
        ora::raiseError(1031);
    if (c.cat->index(owner, st.name.last().text))
        ora::raiseError(955);
    QStringList cols;
    // Plain column names must exist (904). Any other expression is kept as its source text and
    // gets no storage index.
    for (const IndexColumn& ic : st.columns) {
        const auto* n = ic.expr->as<NameExpr>();
        if (!n) {
            cols << ic.expr->sourceIn(QString());
            continue;
        }
        if (rel->columnIndex(n->name.last().text) < 0)
            failAt(904, n->pos, {quoted(n->name.last().text)});
        cols << n->name.last().text;
    }
    // For UNIQUE, existing duplicates among rows whose indexed columns are all non-null fail with
    // 1452. Two rows (1,NULL) are accepted.
    if (st.unique) {
        QStringList q;
        QStringList notNull;
        for (const QString& col : cols) {
            q << sqlIdent(col);
            notNull << sqlIdent(col) + QStringLiteral(" IS NOT NULL");
        }
        if (c.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE _x=0 AND %2 GROUP BY %3 HAVING count(*)>1)")
                         .arg(sqlIdent(rel->storageName), notNull.join(QStringLiteral(" AND ")), q.join(QLatin1Char(',')))))
            ora::raiseError(1452);
    }
    c.createIndex(owner, st.name.last().text, *rel, cols, st.unique, false);
    return ddlResult();
}

// The columns a view's query gives against the catalog as it stands (named by `names`
// when there are any), and the relations the query names, on which the view depends.
// Throws the query's error.
QVector<ColumnMeta> viewColumns(DdlContext& c, const Query& query, const QString& text, const QStringList& names,
                                QSet<qint64>& uses)
{
    // The query is compiled against the catalog as it stands, so a reference to a missing table or
    // column raises its error here.
    Compiler compiler(c.session, c.cat, text);
    CompiledQuery q = compiler.compileQuery(query);
    // A column list must have as many names as the query has columns (1730); repeated names fail
    // with 957.
    if (!names.empty() && names.size() != qsizetype(q.columns.size()))
        ora::raiseError(1730);
    QVector<ColumnMeta> cols;
    for (size_t i = 0; i < q.columns.size(); ++i) {
        ColumnMeta m;
        m.name = names.empty() ? q.columns[i].info.name : names[qsizetype(i)];
        for (const ColumnMeta& prev : cols)
            if (prev.name == m.name)
                ora::raiseError(957);
        // Types follow the same rules as CREATE TABLE AS: NULL becomes VARCHAR2, NUMBER has length
        // 22, DATE has length 7, and other types have at least length 1.
        m.type = q.columns[i].type.kind == SqlType::Kind::Null ? ora::Type::Varchar2 : q.columns[i].type.oraType();
        m.length = m.type == ora::Type::Number ? 22 : m.type == ora::Type::Date ? 7 : std::max(1, q.columns[i].type.length);
        m.precision = q.columns[i].type.precision;
        m.scale = q.columns[i].type.scale;
        m.scaleGiven = q.columns[i].type.scaleGiven;
        m.nullable = q.columns[i].info.nullable;
        m.columnId = int(i) + 1;
        cols.push_back(m);
    }
    // uses is assigned only after every column check passes, so an error leaves the caller's set
    // unchanged.
    uses = q.relationsNamed;
    return cols;
}

// Records what a view depends on: its tables and views, so that dropping or changing
// one of them makes the view INVALID.
void writeViewDependencies(DdlContext& c, qint64 id, const QSet<qint64>& uses)
{
    // Replaces the view's dependency rows, so a recompiled view lists only what its query names
    // now.
    c.exec(QStringLiteral("DELETE FROM sys_dependency WHERE obj_id=?1"), {id});
    for (qint64 u : uses) {
        const RelationMeta* r = c.cat->relationById(u);
        // Only user tables and user views are recorded; ids the catalog cannot resolve and
        // internal relations are skipped.
        if (!r || (r->storage != RelationMeta::Storage::UserTable && r->storage != RelationMeta::Storage::UserView))
            continue;
        c.exec(QStringLiteral("INSERT INTO sys_dependency(obj_id,ref_owner,ref_name,ref_type) VALUES (?1,?2,?3,?4)"),
               {id, r->obj.owner, r->obj.name, r->isView() ? QStringLiteral("VIEW") : QStringLiteral("TABLE")});
    }
}

ora::ExecResult createView(DdlContext& c, const CreateViewStatement& st, const QString& text)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    c.requireSchemaPrivilege(owner, QStringLiteral("CREATE VIEW"), QStringLiteral("CREATE ANY VIEW"));
    const RelationMeta* old = c.cat->relation(owner, name);
    // An existing relation blocks the name (955), unless it is a user view and OR REPLACE was
    // given. A new name must also be free of every other object kind.
    if (old && !(st.orReplace && old->storage == RelationMeta::Storage::UserView))
        ora::raiseError(955);
    if (!old)
        c.requireFreeName(owner, name);

    QVector<ColumnMeta> cols;
    QSet<qint64> uses;
    QString status = QStringLiteral("VALID");
    // With FORCE, a query that fails to compile still creates the view as INVALID, with no columns
    // and no dependencies. Without FORCE the error propagates.
    try {
        QStringList names;
        for (const Ident& i : st.columns)
            names << i.text;
        cols = viewColumns(c, *st.query, text, names, uses);
    } catch (const ora::OracleError&) {
        if (!st.force.value_or(false))
            throw;
        status = QStringLiteral("INVALID");
    }
    qint64 id;
    // Replacing keeps the view's object id, so anything keyed on that id stays attached; only its
    // columns, text, status and timestamps change.
    if (old) {
        id = old->obj.id;
        c.exec(QStringLiteral("DELETE FROM sys_col WHERE obj_id=?1"), {id});
        c.exec(QStringLiteral("UPDATE sys_tab SET view_text=?1 WHERE obj_id=?2"), {st.queryText, id});
        c.exec(QStringLiteral("UPDATE sys_obj SET status=?1 WHERE obj_id=?2"), {status, id});
        c.touchObject(id);
    } else {
        id = c.insertObject(owner, name, ObjectKind::View, status);
        c.exec(QStringLiteral("INSERT INTO sys_tab(obj_id,storage,storage_name,view_text) VALUES (?1,'USER_VIEW',NULL,?2)"),
               {id, st.queryText});
    }
    c.insertColumns(id, cols);
    writeViewDependencies(c, id, uses);
    return ddlResult();
}

}  // namespace

// Recompiles a stored view against the current catalog. It marks the view VALID or INVALID, and on
// success refreshes its columns and dependencies.
ora::ExecResult compileView(DdlContext& c, const RelationMeta& view)
{
    // The view keeps the column names it has while its query gives as many columns.
    QStringList names;
    for (const ColumnMeta& col : view.columns)
        names << col.name;
    QVector<ColumnMeta> cols;
    QSet<qint64> uses;
    bool valid = true;
    try {
        const QueryPtr q = parseQuery(view.viewText);
        // The view's current column names are tried first. When the query now gives a different
        // number of columns (1730), the query's own column names are used instead.
        try {
            cols = viewColumns(c, *q, view.viewText, names, uses);
        } catch (const ora::OracleError& e) {
            if (e.code() != 1730)
                throw;
            cols = viewColumns(c, *q, view.viewText, {}, uses);
        }
    } catch (const ora::OracleError&) {
        valid = false;
    }
    c.exec(QStringLiteral("UPDATE sys_obj SET status=?1 WHERE obj_id=?2"),
           {valid ? QStringLiteral("VALID") : QStringLiteral("INVALID"), view.obj.id});
    if (valid) {
        c.exec(QStringLiteral("DELETE FROM sys_col WHERE obj_id=?1"), {view.obj.id});
        c.insertColumns(view.obj.id, cols);
        writeViewDependencies(c, view.obj.id, uses);
    }
    ora::ExecResult r = ddlResult();
    if (!valid)
        r.warning = ora::makeError(24344);
    return r;
}

namespace {

// Sequence options arrive as text and are read as doubles, so "10" gives 10. An absent option
// gives the default.
double seqNumber(const std::optional<QString>& v, double def)
{
    return v ? v->toDouble() : def;
}

ora::ExecResult createSequence(DdlContext& c, const CreateSequenceStatement& st)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    c.requireSchemaPrivilege(owner, QStringLiteral("CREATE SEQUENCE"), QStringLiteral("CREATE ANY SEQUENCE"));
    c.requireFreeName(owner, name);
    const SequenceOptions& o = st.options;
    const double inc = seqNumber(o.incrementBy, 1);
    // A zero increment fails with 4002.
    if (inc == 0)
        ora::raiseError(4002);
    // Defaults follow the direction. An ascending sequence runs from 1 to 1e27 and starts at
    // MINVALUE. A descending one runs from -1e26 to -1 and starts at MAXVALUE, so INCREMENT BY -1
    // alone starts at -1.
    const double min = seqNumber(o.minValue, inc > 0 ? 1 : -1e26);
    const double max = seqNumber(o.maxValue, inc > 0 ? 1e27 : -1);
    const double start = seqNumber(o.startWith, inc > 0 ? min : max);
    // MINVALUE must be below MAXVALUE (4004), and START WITH must lie within them: below fails
    // with 4006, above with 4008.
    if (min >= max)
        ora::raiseError(4004);
    if (start < min || start > max)
        ora::raiseError(start < min ? 4006 : 4008);
    const qint64 id = c.insertObject(owner, name, ObjectKind::Sequence);
    // Cache defaults to 20 and NOCACHE stores 0. CYCLE and ORDER default to off.
    c.exec(QStringLiteral("INSERT INTO sys_seq VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
           {id, min, max, inc, o.cycle.value_or(false) ? 1 : 0, o.order.value_or(false) ? 1 : 0,
            o.noCache ? 0 : int(seqNumber(o.cache, 20)), start});
    return ddlResult();
}

ora::ExecResult alterSequence(DdlContext& c, const AlterSequenceStatement& st)
{
    const QString owner = c.ownerOf(st.name);
    const SequenceMeta* seq = c.cat->sequence(owner, st.name.last().text);
    if (!seq)
        failAt(2289, st.name.pos);
    c.requireSchemaPrivilege(owner, QString(), QStringLiteral("ALTER ANY SEQUENCE"));
    const SequenceOptions& o = st.options;
    // START WITH cannot be changed here (2283).
    if (o.startWith)
        ora::raiseError(2283);
    // Cached sequence state is flushed to the table before the update, so the stored row is
    // current. forgetSequence afterwards makes the server drop its cached state for the sequence
    // id.
    c.session.server().flushSequences(c.conn.db);
    // Omitted options keep their current values. NOMINVALUE sets 1 and NOMAXVALUE sets 1e27,
    // whatever the direction. The ORDER setting is not touched.
    c.exec(QStringLiteral("UPDATE sys_seq SET inc=?1, min=?2, max=?3, cycle=?4, cache=?5 WHERE obj_id=?6"),
           {seqNumber(o.incrementBy, seq->increment), o.noMinValue ? 1.0 : seqNumber(o.minValue, seq->minValue),
            o.noMaxValue ? 1e27 : seqNumber(o.maxValue, seq->maxValue), o.cycle.value_or(seq->cycle) ? 1 : 0,
            o.noCache ? 0 : int(seqNumber(o.cache, seq->cache)), seq->obj.id});
    c.session.server().forgetSequence(seq->obj.id);
    c.touchObject(seq->obj.id);
    return ddlResult();
}

ora::ExecResult createSynonym(DdlContext& c, const CreateSynonymStatement& st)
{
    // PUBLIC synonyms need the CREATE PUBLIC SYNONYM system privilege and skip the free-name
    // check; private synonyms follow the schema rule.
    const QString owner = st.isPublic ? QStringLiteral("PUBLIC") : c.ownerOf(st.name);
    const QString name = st.name.last().text;
    if (st.isPublic)
        c.requirePrivilege(QStringLiteral("CREATE PUBLIC SYNONYM"));
    else
        c.requireSchemaPrivilege(owner, QStringLiteral("CREATE SYNONYM"), QStringLiteral("CREATE ANY SYNONYM"));
    const SynonymMeta* old = c.cat->synonym(owner, name);
    // An existing synonym needs OR REPLACE (955). Replacing only rewrites its target and keeps its
    // sys_obj row.
    if (old && !st.orReplace)
        ora::raiseError(955);
    if (!old && !st.isPublic)
        c.requireFreeName(owner, name);
    // The target's owner is its first part when qualified, else the session schema. The target is
    // not looked up, so a synonym may point at an object that does not exist.
    const QString tOwner = st.target.parts.size() > 1 ? st.target.parts[0].text : c.session.schema();
    if (old) {
        c.exec(QStringLiteral("UPDATE sys_syn SET target_owner=?1, target_name=?2, db_link=?3 WHERE owner=?4 AND name=?5"),
               {tOwner, st.target.last().text, st.target.dbLink.isEmpty() ? QVariant() : QVariant(st.target.dbLink), owner, name});
    } else {
        c.insertObject(owner, name, ObjectKind::Synonym);
        c.exec(QStringLiteral("INSERT INTO sys_syn VALUES (?1,?2,?3,?4,?5)"),
               {owner, name, tOwner, st.target.last().text,
                st.target.dbLink.isEmpty() ? QVariant() : QVariant(st.target.dbLink)});
    }
    return ddlResult();
}

ora::ExecResult truncateTable(DdlContext& c, const TruncateStatement& st)
{
    const RelationMeta* rel = existingTable(c, st.name);
    c.requireSchemaPrivilege(rel->obj.owner, QString(), QStringLiteral("DROP ANY TABLE"));
    c.requireNoOtherLocks(*rel);
    // Enabled foreign keys from other tables block TRUNCATE (2266). Disabled ones and the table's
    // own self-references do not.
    for (const ConstraintMeta* fk : c.cat->referencingConstraints(rel->obj.owner, rel->obj.name))
        if (fk->enabled && !(fk->owner == rel->obj.owner && fk->tableName == rel->obj.name))
            ora::raiseError(2266);
    // Every storage row is deleted directly, whatever its bookkeeping columns hold.
    c.conn.db.exec(QStringLiteral("DELETE FROM %1").arg(sqlIdent(rel->storageName)));
    c.touchObject(rel->obj.id);
    return ddlResult();
}

ora::ExecResult comment(DdlContext& c, const CommentStatement& st)
{
    // For COMMENT ON COLUMN the last name part is the column and the rest is the table, so
    // HR.EMP.SAL gives table HR.EMP and column SAL. A single-part name fails with 904.
    Name table = st.name;
    QString column;
    if (st.onColumn) {
        if (table.parts.size() < 2)
            failAt(904, st.name.pos, {quoted(st.name.last().text)});
        column = table.parts.back().text;
        table.parts.pop_back();
    }
    // Comments may be placed on views as well as tables, and a named column must exist in the
    // relation.
    const RelationMeta* rel = existingTable(c, table, true);
    c.requireSchemaPrivilege(rel->obj.owner, QString(), QStringLiteral("COMMENT ANY TABLE"));
    if (!column.isEmpty() && rel->columnIndex(column) < 0)
        failAt(904, st.name.parts.back().pos, {quoted(column)});
    // The old comment is removed first. coalesce matches a table-level comment, stored with a NULL
    // column, against the empty column name.
    c.exec(QStringLiteral("DELETE FROM sys_com WHERE owner=?1 AND table_name=?2 AND coalesce(column_name,'')=?3"),
           {rel->obj.owner, rel->obj.name, column});
    // Empty comment text is stored as NULL.
    c.exec(QStringLiteral("INSERT INTO sys_com VALUES (?1,?2,?3,?4)"),
           {rel->obj.owner, rel->obj.name, column.isEmpty() ? QVariant() : QVariant(column),
            st.text.isEmpty() ? QVariant() : QVariant(st.text)});
    return ddlResult();
}

// RENAME works only on relations in the session's current schema; a missing one fails with 4043.
// Views are renamed by their object row alone, after a free-name check. Tables are rewritten as
// ALTER TABLE … RENAME TO, so the same privilege, lock and dictionary steps apply.
ora::ExecResult renameObject(DdlContext& c, const RenameStatement& st)
{
    AlterTableStatement a;
    Name n;
    n.parts.push_back(st.from);
    n.pos = st.from.pos;
    a.name = n;
    AlterTableAction act;
    act.type = AlterTableAction::Type::RenameTo;
    act.newName = st.to;
    a.actions.push_back(act);
    const RelationMeta* rel = c.cat->relation(c.session.schema(), st.from.text);
    if (!rel)
        failAt(4043, st.from.pos, {st.from.text});
    if (rel->storage == RelationMeta::Storage::UserView) {
        c.requireFreeName(c.session.schema(), st.to.text);
        c.exec(QStringLiteral("UPDATE sys_obj SET name=?1 WHERE obj_id=?2"), {st.to.text, rel->obj.id});
        return ddlResult();
    }
    return alterTable(c, a);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Dispatch

ora::ExecResult runDdl(Session& s, const Statement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    // Statements that are not DDL in Oracle's sense: no implicit commit.
    switch (st.kind) {
    // These kinds run at once through runOther, before the commit and lock below.
    case StatementKind::AlterSystem:
    case StatementKind::ExplainPlan:
    case StatementKind::Block:
    case StatementKind::Call:
        return runOther(s, st, text, binds);
    default:
        break;
    }
    // DDL does not reach through database links.
    const Name* named = nullptr;
    // Only these statement kinds are checked for a database link in their name; for CREATE INDEX
    // it is the indexed table's name.
    switch (st.kind) {
    case StatementKind::CreateTable: named = &static_cast<const CreateTableStatement&>(st).name; break;
    case StatementKind::AlterTable: named = &static_cast<const AlterTableStatement&>(st).name; break;
    case StatementKind::Drop: named = &static_cast<const DropStatement&>(st).name; break;
    case StatementKind::CreateIndex: named = &static_cast<const CreateIndexStatement&>(st).table; break;
    case StatementKind::CreateView: named = &static_cast<const CreateViewStatement&>(st).name; break;
    case StatementKind::Truncate: named = &static_cast<const TruncateStatement&>(st).name; break;
    case StatementKind::Comment: named = &static_cast<const CommentStatement&>(st).name; break;
    default: break;
    }
    // A name with a database link fails with 2021, except in DROP DATABASE LINK, where the link is
    // the object being dropped.
    if (named && !named->dbLink.isEmpty() && !(st.kind == StatementKind::Drop
                                                && static_cast<const DropStatement&>(st).objectType
                                                       == ObjectType::DatabaseLink))
        failAt(2021, named->dbLinkPos);
    // DDL commits the open transaction first, whatever becomes of the DDL.
    s.commitWork();
    // DDL runs one at a time across the server. The mutex is recursive, so DDL started again on
    // the same thread while it is held does not deadlock.
    std::lock_guard<std::recursive_mutex> g(s.server().ddlMutex());
    ora::ExecResult result;
    {
        // All dictionary and storage changes go through one write scope and are committed together
        // after dependents are invalidated.
        Session::WriteScope ws(s);
        DdlContext c(s, ws.connection());
        switch (st.kind) {
        case StatementKind::CreateTable:
            result = createTable(c, static_cast<const CreateTableStatement&>(st), text);
            break;
        case StatementKind::AlterTable:
            result = alterTable(c, static_cast<const AlterTableStatement&>(st));
            break;
        case StatementKind::Drop:
            result = dropObject(c, static_cast<const DropStatement&>(st));
            break;
        case StatementKind::CreateIndex:
            result = createIndex(c, static_cast<const CreateIndexStatement&>(st));
            break;
        case StatementKind::CreateView:
            result = createView(c, static_cast<const CreateViewStatement&>(st), text);
            break;
        case StatementKind::CreateSequence:
            result = createSequence(c, static_cast<const CreateSequenceStatement&>(st));
            break;
        case StatementKind::AlterSequence:
            result = alterSequence(c, static_cast<const AlterSequenceStatement&>(st));
            break;
        case StatementKind::CreateSynonym:
            result = createSynonym(c, static_cast<const CreateSynonymStatement&>(st));
            break;
        case StatementKind::Truncate:
            result = truncateTable(c, static_cast<const TruncateStatement&>(st));
            break;
        case StatementKind::Comment:
            result = comment(c, static_cast<const CommentStatement&>(st));
            break;
        case StatementKind::Rename:
            result = renameObject(c, static_cast<const RenameStatement&>(st));
            break;
        default:
            result = runSecurityDdl(c, st, text);
            break;
        }
        // Dependents are invalidated before the commit, so their status change is part of the same
        // write.
        invalidateDependents(c, st);
        ws.commit();
        // Comments are not part of the catalog's snapshot.
        if (st.kind != StatementKind::Comment)
            s.server().reloadCatalog(ws.connection().db);
    }
    return result;
}

}  // namespace sim
