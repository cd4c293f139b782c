// INSERT, UPDATE and DELETE: rows are computed by translated queries, converted to the
// columns' types, checked against the table's constraints and written as row versions
// of the session's transaction. Each statement is atomic.
#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/common/packedrows.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/storage/damage.h"
#include "oracle/sim/storage/dictionary.h"
#include "oracle/sim/compiler/dml_p.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/compiler/keptplan.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/parser.h"

#include <functional>
#include <variant>

namespace sim {

using namespace sql;

namespace {


QString columnPath(const RelationMeta& rel, const ColumnMeta& col)
{
    return QStringLiteral("\"%1\".\"%2\".\"%3\"").arg(rel.obj.owner, rel.obj.name, col.name);
}

std::vector<ora::Row> readAll(SqliteStmt& st, const std::vector<ResultColumn>& cols, Session& s)
{
    std::vector<ora::Row> rows;
    while (st.step()) {
        s.checkCancel();
        ora::Row r;
        r.reserve(cols.size());
        for (size_t i = 0; i < cols.size(); ++i)
            r.push_back(cellValue(st, int(i), cols[i].type));
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Values for columns

ora::Value columnValue(Session& s, const RelationMeta& rel, const ColumnMeta& col, const ora::Value& v)
{
    if (v.isNull())
        return ora::Value();
    switch (col.type) {
    case ora::Type::Number: {
        ora::Value n = v;
        if (v.kind() == ora::Value::Kind::Text)
            n = ora::parseNumber(v.asText());
        else if (!v.isNumber())
            ora::raiseError(932, {QStringLiteral("NUMBER"), v.kind() == ora::Value::Kind::Date ? QStringLiteral("DATE")
                                                                                               : QStringLiteral("BINARY")});
        return ora::fitNumber(n, col.info());
    }
    case ora::Type::Varchar2:
    case ora::Type::Char:
    case ora::Type::Long:
    case ora::Type::Clob:
    case ora::Type::Rowid: {
        QString t;
        switch (v.kind()) {
        case ora::Value::Kind::Integer:
        case ora::Value::Kind::Real:
        case ora::Value::Kind::Decimal: t = ora::numberText(v); break;
        case ora::Value::Kind::Date: t = ora::toCharDate(v.asDate(), s.dateFormat()); break;
        case ora::Value::Kind::Bytes: t = QString::fromLatin1(v.asBytes().toHex().toUpper()); break;
        default: t = v.asText(); break;
        }
        if ((col.type == ora::Type::Varchar2 || col.type == ora::Type::Char) && col.length > 0
            && t.size() > col.length)
            ora::raiseError(12899, {columnPath(rel, col), QString::number(t.size()), QString::number(col.length)});
        if (col.type == ora::Type::Char && t.size() < col.length)
            t = t.leftJustified(col.length, QLatin1Char(' '));
        return t.isEmpty() ? ora::Value() : ora::Value::text(t);
    }
    case ora::Type::Date:
        if (v.kind() == ora::Value::Kind::Date)
            return v;
        if (v.kind() == ora::Value::Kind::Text) {
            const ora::DateTime d = ora::toDate(v.asText(), s.dateFormat(), s.server().now());
            return d.isValid() ? ora::Value::date(d) : ora::Value();
        }
        ora::raiseError(932, {QStringLiteral("DATE"), QStringLiteral("NUMBER")});
    case ora::Type::Blob:
    case ora::Type::Raw:
    case ora::Type::LongRaw:
        if (v.kind() == ora::Value::Kind::Bytes) {
            if (col.type == ora::Type::Raw && col.length > 0 && v.asBytes().size() > col.length)
                ora::raiseError(12899, {columnPath(rel, col), QString::number(v.asBytes().size()),
                                        QString::number(col.length)});
            return v;
        }
        if (v.kind() == ora::Value::Kind::Text) {
            const QString h = v.asText();
            for (QChar c : h)
                if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
                    ora::raiseError(1465);
            return ora::Value::bytes(QByteArray::fromHex(h.toLatin1()));
        }
        ora::raiseError(932, {QStringLiteral("BINARY"), QStringLiteral("NUMBER")});
    case ora::Type::Cursor:
        break;
    }
    return v;
}

// ---------------------------------------------------------------------------------------
// Row checks

namespace {

std::vector<int> columnIndexes(const RelationMeta& rel, const QStringList& columns)
{
    std::vector<int> idx;
    for (const QString& c : columns)
        idx.push_back(rel.columnIndex(c));
    return idx;
}

ora::Row project(const std::vector<ora::Value>& row, const std::vector<int>& idx)
{
    ora::Row r;
    r.reserve(idx.size());
    for (int i : idx)
        r.push_back(row[size_t(i)]);
    return r;
}

bool changed(const std::vector<ora::Value>& row, const std::vector<ora::Value>* old, const std::vector<int>& idx)
{
    if (!old)
        return true;
    for (int i : idx)
        if (!((*old)[size_t(i)] == row[size_t(i)]) || (*old)[size_t(i)].isNull() != row[size_t(i)].isNull())
            return true;
    return false;
}

}  // namespace

RowChecks::RowChecks(Session& s, const RelationMeta& rel, Kind kind) : s_(s), rel_(rel), kind_(kind)
{
    cat_ = s.server().catalog();
    for (const ConstraintMeta* c : cat_->constraintsOf(rel.obj.owner, rel.obj.name)) {
        if (!c->enabled)
            continue;
        if (c->type == 'C' && !c->notNull)
            checks_.push_back(c);
        else if ((c->type == 'P' || c->type == 'U') && kind != Kind::Delete)
            keys_.push_back({c->owner, c->name, c->columns, columnIndexes(rel, c->columns), {}, false});
        else if (c->type == 'R' && kind != Kind::Delete)
            foreign_.push_back({c, columnIndexes(rel, c->columns), {}});
    }
    if (kind != Kind::Delete)
        for (const IndexMeta* i : cat_->indexesOf(rel.obj.owner, rel.obj.name)) {
            bool plain = i->unique && !i->generated;
            for (const QString& col : i->columns)
                plain = plain && rel.columnIndex(col) >= 0;
            if (plain)
                keys_.push_back({i->owner, i->name, i->columns, columnIndexes(rel, i->columns), {}, false});
        }
    if (kind != Kind::Insert)
        for (const ConstraintMeta* c : cat_->referencingConstraints(rel.obj.owner, rel.obj.name)) {
            const ConstraintMeta* key = c->enabled ? cat_->constraint(c->rOwner, c->rConstraint) : nullptr;
            if (key && key->tableName == rel.obj.name && key->owner == rel.obj.owner)
                referencing_.push_back({c, columnIndexes(rel, key->columns), {}});
        }
}

void RowChecks::checkRow(const std::vector<ora::Value>& row)
{
    for (int i = 0; i < rel_.columns.size(); ++i)
        if (!rel_.columns[i].nullable && row[i].isNull())
            ora::raiseError(kind_ == Kind::Update ? 1407 : 1400, {columnPath(rel_, rel_.columns[i])});
    if (checks_.empty())
        return;
    if (checkSql_.empty()) {
        std::vector<RowColumn> cols;
        for (int i = 0; i < rel_.columns.size(); ++i)
            cols.push_back({rel_.columns[i].name, SqlType::of(rel_.columns[i]), i});
        for (const ConstraintMeta* c : checks_) {
            ExprPtr cond = parseExpression(c->searchCondition);
            Compiler compiler(s_, cat_, c->searchCondition);
            // A check fails only when its condition is FALSE (NULL passes).
            UnaryExpr notExpr;
            notExpr.op = UnaryExpr::Op::Not;
            notExpr.operand = std::move(cond);
            CompiledQuery q = compiler.compileRowExpressions(cols, rel_.obj.name, {&notExpr});
            checkSql_.push_back(q);
        }
    }
    Connection& conn = *s_.activeConnection();
    for (size_t k = 0; k < checks_.size(); ++k) {
        SqliteStmt& st = conn.prepared(checkSql_[k].sql);
        bindParams(st, checkSql_[k].params, {}, row);
        if (st.step() && !st.isNull(0) && st.columnInt(0) != 0)
            ora::raiseError(2290, {checks_[k]->owner, checks_[k]->name});
    }
}

void RowChecks::note(qint64 rid, const std::vector<ora::Value>& values, const std::vector<ora::Value>* old)
{
    if (rows_++ == 0) {
        firstRid_ = rid;
        first_ = values;
    }
    for (Key& k : keys_) {
        if (k.many || !changed(values, old, k.index))
            continue;
        bool allNull = true;
        for (int i : k.index)
            allNull = allNull && values[size_t(i)].isNull();
        if (allNull)
            continue;
        if (k.rows.size() < kRowsLookedUp) {
            k.rows.emplace_back(rid, project(values, k.index));
        } else {
            k.many = true;
            k.rows = {};
        }
    }
    for (Reference& f : foreign_) {
        bool anyNull = false;
        for (int i : f.index)
            anyNull = anyNull || values[size_t(i)].isNull();
        if (!anyNull && changed(values, old, f.index))
            f.values.push_back(project(values, f.index));
    }
    // A key other rows may reference: deleted, or changed by an update.
    for (Reference& r : referencing_) {
        if (!old || (kind_ == Kind::Update && !changed(values, old, r.index)))
            continue;
        bool anyNull = false;
        for (int i : r.index)
            anyNull = anyNull || (*old)[size_t(i)].isNull();
        if (!anyNull)
            r.values.push_back(project(*old, r.index));
    }
}

bool RowChecks::idle() const
{
    for (const Key& k : keys_)
        if (k.many || !k.rows.empty())
            return false;
    for (const Reference& f : foreign_)
        if (!f.values.empty())
            return false;
    for (const Reference& r : referencing_)
        if (!r.values.empty())
            return false;
    return true;
}

void RowChecks::checkKeys()
{
    bool any = false;
    for (const Key& k : keys_)
        any = any || k.many || !k.rows.empty();
    if (!any)
        return;
    Connection& conn = *s_.activeConnection();
    const QString t = sqlIdent(rel_.storageName);
    // The rows a key must be unique among: committed rows the session has not replaced,
    // the session's own versions, and rows other sessions are inserting. Rows whose key
    // columns are all NULL hold no key; NULLs in part of a key compare equal.
    const QString live = QStringLiteral("_kr._d=0 AND NOT (_kr._x=0 AND EXISTS (SELECT 1 FROM %1 AS _kv WHERE _kv._x=%2 "
                                        "AND _kv._x<>0 AND _kv._o=_kr.rowid)) AND (_kr._x=0 OR _kr._x=%2 OR _kr._o IS "
                                        "NULL)")
                             .arg(t, QString::number(s_.sid()));
    for (const Key& k : keys_) {
        QStringList cols;
        QStringList isNull;
        for (const QString& col : k.columns) {
            cols << sqlIdent(col);
            isNull << sqlIdent(col) + QStringLiteral(" IS NULL");
        }
        if (k.many) {
            // Many rows: one look at the whole table finds any key held twice.
            SqliteStmt& st = conn.prepared(QStringLiteral("SELECT 1 FROM %1 AS _kr WHERE %2 AND NOT (%3) GROUP BY %4 "
                                                          "HAVING count(*)>1 LIMIT 1")
                                               .arg(t, live, isNull.join(QStringLiteral(" AND ")),
                                                    cols.join(QLatin1Char(','))));
            if (st.step())
                ora::raiseError(1, {k.owner, k.name});
            continue;
        }
        if (k.rows.empty())
            continue;
        QString where;
        for (qsizetype i = 0; i < cols.size(); ++i)
            where += QStringLiteral(" AND %1 IS ?%2").arg(cols[i], QString::number(i + 2));
        const QString sql =
            QStringLiteral("SELECT 1 FROM %1 AS _kr WHERE coalesce(_o,rowid)<>?1%2 AND %3 LIMIT 1").arg(t, where, live);
        SqliteStmt& st = conn.prepared(sql);
        for (const auto& [rid, key] : k.rows) {
            st.reset();
            st.bindInt(0, rid);
            for (size_t i = 0; i < key.size(); ++i)
                bindValue(st, int(i) + 1, key[i]);
            if (st.step())
                ora::raiseError(1, {k.owner, k.name});
        }
    }
}

void RowChecks::checkParents()
{
    Connection& conn = *s_.activeConnection();
    for (const Reference& f : foreign_) {
        const ConstraintMeta* fk = f.constraint;
        const ConstraintMeta* key = cat_->constraint(fk->rOwner, fk->rConstraint);
        if (!key || f.values.empty())
            continue;
        const RelationMeta* parent = cat_->relation(key->owner, key->tableName);
        if (!parent)
            continue;
        QString where;
        for (int i = 0; i < key->columns.size(); ++i)
            where += QStringLiteral("%1%2=?%3").arg(i ? QStringLiteral(" AND ") : QString(), sqlIdent(key->columns[i]),
                                                               QString::number(i + 1));
        const QString sql = QStringLiteral("SELECT 1 FROM %1 AS p WHERE %2 LIMIT 1")
                                .arg(visibleRowsSql(*parent, s_.sid(), s_.hasPending(parent->obj.id)), where);
        SqliteStmt& st = conn.prepared(sql);
        for (const ora::Row& v : f.values) {
            st.reset();
            for (size_t i = 0; i < v.size(); ++i)
                bindValue(st, int(i), v[i]);
            if (!st.step())
                ora::raiseError(2291, {fk->owner, fk->name});
        }
    }
}

void RowChecks::checkChildren()
{
    const bool deleted = kind_ == Kind::Delete;
    for (const Reference& r : referencing_) {
        const ConstraintMeta* fk = r.constraint;
        const RelationMeta* child = cat_->relation(fk->owner, fk->tableName);
        if (!child)
            continue;
        const QString table = sqlIdent(child->obj.owner) + QLatin1Char('.') + sqlIdent(child->obj.name);
        QString where;
        for (int i = 0; i < fk->columns.size(); ++i)
            where += QStringLiteral("%1%2=:K%3").arg(i ? QStringLiteral(" AND ") : QString(), sqlIdent(fk->columns[i]),
                                                                QString::number(i));
        for (const ora::Row& v : r.values) {
            std::vector<ora::Bind> binds;
            for (size_t i = 0; i < v.size(); ++i) {
                ora::Bind b;
                b.name = QStringLiteral("K%1").arg(i);
                b.value = v[i];
                b.type = v[i].kind() == ora::Value::Kind::Date ? ora::Type::Date
                         : v[i].isNumber()                     ? ora::Type::Number
                                                               : ora::Type::Varchar2;
                binds.push_back(b);
            }
            if (deleted && fk->deleteRule == QLatin1String("CASCADE")) {
                s_.runInternal(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), binds);
            } else if (deleted && fk->deleteRule == QLatin1String("SET NULL")) {
                QStringList sets;
                for (const QString& c : fk->columns)
                    sets << sqlIdent(c) + QStringLiteral("=NULL");
                s_.runInternal(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where),
                               binds);
            } else {
                const auto found = s_.queryAll(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND ROWNUM=1").arg(table, where),
                                               binds);
                if (!found.empty())
                    ora::raiseError(2292, {fk->owner, fk->name});
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Targets

namespace {

const RelationMeta* dmlTarget(Session& s, Compiler& compiler, const TableRef& target, const QString& privilege,
                              QString& alias)
{
    const auto* t = target.as<TableName>();
    if (!t)
        ora::raiseError(1732);
    alias = t->alias ? t->alias->text : QString();
    const Compiler::Resolved r = compiler.resolveRelation(t->name, privilege);
    const RelationMeta* rel = r.relation;
    if (rel->isView())
        ora::raiseError(1732);
    s.checkMutating(rel->obj.id);
    if (rel->storage != RelationMeta::Storage::UserTable)
        ora::raiseError(1031);
    if (s.server().catalog()->hasObjectPrivilege(s.rightsUser(), r.owner, r.name, privilege) || s.isSysdba()
        || s.server().catalog()->hasSystemPrivilege(s.rightsUser(), privilege + QStringLiteral(" ANY TABLE")))
        return rel;
    ora::raiseError(1031);
}

// Takes the table's row-exclusive lock and the row locks; returns the session that
// holds one of them when that is another session. Inside another statement there is
// no waiting (it would hold the database's write lock meanwhile): that is a deadlock.
std::optional<int> lockTargets(Session& s, qint64 table, const std::vector<qint64>& rows, bool nested)
{
    auto& locks = s.server().locks();
    std::optional<int> blocker = locks.tryLockTable(s.sid(), table, LockManager::TableMode::RowExclusive);
    if (!blocker && !rows.empty())
        blocker = locks.tryLockRows(s.sid(), table, rows);
    if (blocker && nested)
        ora::raiseError(60);
    return blocker;
}

using Outcome = std::variant<ora::ExecResult, int>;

// Runs a statement's body in a write scope. When the body meets another session's lock
// (it returns that session), its work and locks are undone, the session waits for the
// holder, and the body runs again.
ora::ExecResult retryOnLocks(Session& s, const std::function<Outcome(Session::WriteScope&)>& body,
                             bool inPlace = false, bool laterUndo = false)
{
    auto& locks = s.server().locks();
    for (;;) {
        const LockManager::Mark mark = locks.mark(s.sid());
        int blocker = 0;
        {
            Session::WriteScope ws(s, inPlace, laterUndo);
            try {
                Outcome o = body(ws);
                if (auto* r = std::get_if<ora::ExecResult>(&o))
                    return std::move(*r);
                blocker = std::get<int>(o);
            } catch (const SqliteError& e) {
                locks.releaseSince(s.sid(), mark);
                raiseSqlite(e);
            } catch (...) {
                locks.releaseSince(s.sid(), mark);
                throw;
            }
            locks.releaseSince(s.sid(), mark);
        }
        s.waitForLock(blocker);
    }
}

// Whether a statement's writes may go over the committed rows themselves (see
// Session::writeInPlace): into a user's table without triggers, with a query that calls
// no stored code and reads no remote table. An UPDATE's or DELETE's query (`targetQuery`)
// reads the table only for the rows it changes, which it hands out while they are
// written: an UPDATE then changes no column of an index (a walk of the index would meet
// its rows again), and neither changes a table that foreign keys point at (their actions
// run statements of their own).
// `cat`: the catalog the statement was compiled with.
bool inPlaceTarget(Session& s, const Catalog& cat, const RelationMeta& rel, const CompiledQuery& q, bool targetQuery,
                   const std::vector<int>& setCols = {})
{
    if (rel.storage != RelationMeta::Storage::UserTable || rel.temporary || !q.remotes.empty()
        || q.sql.contains(QLatin1String("ora_plsql_call")) || hasTriggers(s, rel, true))
        return false;
    if (!targetQuery)
        return true;
    if (q.sql.count(sqlIdent(rel.storageName)) != 1
        || !cat.referencingConstraints(rel.obj.owner, rel.obj.name).isEmpty())
        return false;
    for (const IndexMeta* i : cat.indexesOf(rel.obj.owner, rel.obj.name))
        for (int c : setCols)
            if (i->columns.contains(rel.columns[c].name))
                return false;
    return true;
}

// How a statement writes (`eligible`: inPlaceTarget). When the transaction wrote in place
// and this statement cannot, those rows are settled first, and the statement must be
// compiled again for the row versions they have become (Again).
enum class Writes { Versions, InPlace, Again };
Writes howWrites(Session& s, const std::function<bool()>& eligible)
{
    if (!s.inPlaceCandidate())
        return Writes::Versions;
    const bool ok = eligible();
    if (!ok && s.holdsInPlace()) {
        s.leaveInPlace();
        return Writes::Again;
    }
    return s.writeInPlace(ok) ? Writes::InPlace : Writes::Versions;
}

// The ROWIDs a statement notes as written in place (Session::inPlaceTable), forgotten
// again when the statement fails: its writes are undone with it.
class InPlaceNotes {
public:
    InPlaceNotes(Session& s, bool inPlace, qint64 table)
        : t_(inPlace ? &s.inPlaceTable(table) : nullptr), mark_(t_ ? t_->rows.size() : 0)
    {
    }
    ~InPlaceNotes()
    {
        if (t_ && !kept_)
            t_->rows.resize(mark_);
    }
    InPlaceNotes(const InPlaceNotes&) = delete;
    InPlaceNotes& operator=(const InPlaceNotes&) = delete;
    Session::InPlaceTable* operator->() const { return t_; }
    explicit operator bool() const { return t_ != nullptr; }
    // The statement's writes stay.
    void keep() { kept_ = true; }

private:
    Session::InPlaceTable* t_;
    size_t mark_;
    bool kept_ = false;
};

// Runs a write over a committed row (see Connection::uninterruptible).
void runInPlace(Connection& conn, SqliteStmt& st)
{
    conn.uninterruptible = true;
    try {
        st.run();
    } catch (...) {
        conn.uninterruptible = false;
        throw;
    }
    conn.uninterruptible = false;
}

ora::ExecResult dmlResult(qint64 rows)
{
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Dml;
    r.rowsProcessed = rows;
    return r;
}

void setReturning(Session& s, const RelationMeta& rel, const Returning& ret, const std::vector<ora::Value>& row,
                  qint64 rid, const QString& text, std::vector<ora::Bind>& binds)
{
    std::vector<RowColumn> cols;
    for (int i = 0; i < rel.columns.size(); ++i)
        cols.push_back({rel.columns[i].name, SqlType::of(rel.columns[i]), i});
    SqlType rowidType;
    rowidType.kind = SqlType::Kind::Text;
    rowidType.length = 18;
    cols.push_back({QStringLiteral("ROWID"), rowidType, int(rel.columns.size())});
    std::vector<ora::Value> slotValues = row;
    slotValues.push_back(ora::Value::text(encodeRowid(rel.obj.id, rid)));
    std::vector<const Expr*> exprs;
    for (const ExprPtr& e : ret.exprs)
        exprs.push_back(e.get());
    Compiler compiler(s, s.server().catalog(), text, bindTypesOf(binds));
    CompiledQuery q = compiler.compileRowExpressions(cols, rel.obj.name, exprs);
    SqliteStmt& st = s.activeConnection()->prepared(q.sql);
    bindParams(st, q.params, binds, slotValues);
    if (!st.step())
        return;
    for (size_t i = 0; i < ret.into.size() && i < q.columns.size(); ++i) {
        const auto* b = ret.into[i]->as<BindExpr>();
        if (!b)
            continue;
        for (ora::Bind& bind : binds)
            if (bind.name.compare(b->name.text, Qt::CaseInsensitive) == 0
                || bind.name.compare(QLatin1Char(':') + b->name.text, Qt::CaseInsensitive) == 0)
                bind.value = cellValue(st, int(i), q.columns[i].type);
    }
}

}  // namespace

void fireRowTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                     const std::vector<ora::Value>* oldRow, std::vector<ora::Value>* newRow,
                     const std::vector<int>* updatedColumns)
{
    if (const auto& runner = s.server().triggerRunner())
        runner(s, rel, int(event), before, oldRow, newRow, updatedColumns);
}

bool hasTriggers(Session& s, const RelationMeta& rel, bool anyLevel)
{
    const auto& probe = s.server().triggerProbe();
    return probe ? probe(s, rel, anyLevel) : bool(s.server().triggerRunner());
}



void fireStatementTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                           const std::vector<int>* updatedColumns)
{
    if (const auto& runner = s.server().triggerRunner())
        runner(s, rel, int(event), before, nullptr, nullptr, updatedColumns);
}

void encodeRowid(qint64 object, qint64 row, char* out)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto put = [&](quint64 v, int n) {
        for (int i = n - 1; i >= 0; --i)
            *out++ = digits[(v >> (6 * i)) & 63];
    };
    put(quint64(object), 6);
    put(4, 3);
    put(quint64(row) >> 12, 6);
    put(quint64(row) & 0xfff, 3);
}

QString encodeRowid(qint64 object, qint64 row)
{
    char text[kRowidLength];
    encodeRowid(object, row, text);
    return QString::fromLatin1(text, kRowidLength);
}

std::optional<std::pair<qint64, qint64>> decodeRowid(const QString& text)
{
    if (text.size() != 18)
        return std::nullopt;
    auto val = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            return u - 'A';
        if (u >= 'a' && u <= 'z')
            return u - 'a' + 26;
        if (u >= '0' && u <= '9')
            return u - '0' + 52;
        if (u == '+')
            return 62;
        if (u == '/')
            return 63;
        return -1;
    };
    auto get = [&](int from, int n, quint64& out) {
        out = 0;
        for (int i = from; i < from + n; ++i) {
            const int v = val(text[i]);
            if (v < 0)
                return false;
            out = (out << 6) | quint64(v);
        }
        return true;
    };
    quint64 obj, file, block, row;
    if (!get(0, 6, obj) || !get(6, 3, file) || !get(9, 6, block) || !get(15, 3, row))
        return std::nullopt;
    return std::make_pair(qint64(obj), qint64((block << 12) | row));
}

// ---------------------------------------------------------------------------------------
// INSERT

ora::ExecResult runInsert(Session& s, const InsertStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    // A compilation adds the values of the PL/SQL names a statement reads to its binds: a
    // statement compiled again (Writes::Again) starts from the binds it was given.
    const std::optional<std::vector<ora::Bind>> given = s.holdsInPlace() ? std::optional(binds) : std::nullopt;
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    Compiler compiler(s, cat, text, bindTypesOf(binds));
    QString alias;
    const RelationMeta* rel = dmlTarget(s, compiler, *st.target, QStringLiteral("INSERT"), alias);
    Session::SingleRowInsert shape(s, !st.query);

    // The target columns.
    std::vector<int> targetCols;
    if (st.columns.empty()) {
        for (int i = 0; i < rel->columns.size(); ++i)
            targetCols.push_back(i);
    } else {
        for (const Ident& c : st.columns) {
            const int i = rel->columnIndex(c.text);
            if (i < 0) {
                ora::OracleError e = ora::makeError(904, {QLatin1Char('"') + c.text + QLatin1Char('"')});
                e.setPlace(c.pos.line, c.pos.column);
                throw e;
            }
            if (std::find(targetCols.begin(), targetCols.end(), i) != targetCols.end()) {
                ora::OracleError e = ora::makeError(957);
                e.setPlace(c.pos.line, c.pos.column);
                throw e;
            }
            targetCols.push_back(i);
        }
    }

    CompiledQuery source;
    if (st.query) {
        source = compiler.compileQuery(*st.query);
    } else {
        std::vector<const Expr*> exprs;
        for (const ExprPtr& e : st.values)
            exprs.push_back(e.get());
        source = compiler.compileRowExpressions({}, QString(), exprs);
    }
    if (source.columns.size() < targetCols.size())
        ora::raiseError(947);
    if (source.columns.size() > targetCols.size())
        ora::raiseError(913);

    // Defaults of the columns the statement leaves out.
    std::vector<const Expr*> defaults;
    std::vector<int> defaultCols;
    std::vector<ExprPtr> defaultTrees;
    for (int i = 0; i < rel->columns.size(); ++i)
        if (std::find(targetCols.begin(), targetCols.end(), i) == targetCols.end()
            && !rel->columns[i].defaultText.trimmed().isEmpty()) {
            defaultTrees.push_back(parseExpression(rel->columns[i].defaultText));
            defaults.push_back(defaultTrees.back().get());
            defaultCols.push_back(i);
        }
    CompiledQuery defaultQuery;
    if (!defaults.empty()) {
        Compiler dc(s, cat, QString());
        defaultQuery = dc.compileRowExpressions({}, QString(), defaults);
    }

    const Writes how = howWrites(s, [&] {
        return inPlaceTarget(s, *cat, *rel, source, false) && !source.tablesRead.contains(rel->obj.id)
               && !defaultQuery.sql.contains(QLatin1String("ora_plsql_call"));
    });
    if (how == Writes::Again)
        return runInsert(s, st, text, binds = *given);
    const bool inPlace = how == Writes::InPlace;
    // Rows of the session's, or committed rows when written in place.
    // In place after rows of the table were deleted in place, the new rows' ROWIDs are
    // given (after the highest one deleted): a ROWID is not given to another row before
    // the transaction commits.
    const bool givesRowids = inPlace && s.inPlaceTable(rel->obj.id).lastDeleted > 0;
    QString insertSql = QStringLiteral("INSERT INTO %1(_x,_s").arg(sqlIdent(rel->storageName));
    for (const ColumnMeta& c : rel->columns)
        insertSql += QLatin1Char(',') + sqlIdent(c.name);
    insertSql += givesRowids ? QStringLiteral(",rowid") : QString();
    insertSql += QStringLiteral(") VALUES (%1,?%2").arg(inPlace ? 0 : s.sid()).arg(rel->columns.size() + 1);
    for (int i = 0; i < rel->columns.size(); ++i)
        insertSql += QStringLiteral(",?%1").arg(i + 1);
    insertSql += givesRowids ? QStringLiteral(",?%1)").arg(rel->columns.size() + 2) : QStringLiteral(")");
    const qint64 statement = s.nextStatement();

    return retryOnLocks(s, [&](Session::WriteScope& ws) -> Outcome {
        Connection& conn = ws.connection();
        if (auto blocker = lockTargets(s, rel->obj.id, {}, ws.nested()))
            return *blocker;
        InPlaceNotes written(s, inPlace, rel->obj.id);
        qint64 nextRowid = 0;
        if (givesRowids) {
            SqliteStmt& top = conn.prepared(QStringLiteral("SELECT max(rowid) FROM %1").arg(sqlIdent(rel->storageName)));
            nextRowid = std::max(written->lastDeleted, top.step() ? top.columnInt(0) : 0) + 1;
        }
        if (!inPlace)
            s.touchTable(rel->obj.id);
        refreshDynamicViews(conn, source.sql);
        fillRemoteTables(s, conn, source.remotes);
        SqliteStmt src = conn.db.prepare(source.sql);
        bindParams(src, source.params, binds);
        // A source that reads the target table is read whole first, so that it does not
        // see the rows the statement inserts; any other source is read as it goes.
        const bool readFirst = source.tablesRead.contains(rel->obj.id);
        std::vector<ora::Row> rows;
        if (readFirst)
            rows = readAll(src, source.columns, s);
        size_t nextRow = 0;
        ora::Row streamed;
        auto nextSourceRow = [&]() -> const ora::Row* {
            if (readFirst)
                return nextRow < rows.size() ? &rows[nextRow++] : nullptr;
            if (!src.step())
                return nullptr;
            s.checkCancel();
            streamed.clear();
            for (size_t i = 0; i < source.columns.size(); ++i)
                streamed.push_back(cellValue(src, int(i), source.columns[i].type));
            return &streamed;
        };
        std::vector<ora::Value> defaultValues;
        if (!defaults.empty()) {
            SqliteStmt& d = conn.prepared(defaultQuery.sql);
            bindParams(d, defaultQuery.params, {});
            if (d.step())
                for (size_t i = 0; i < defaults.size(); ++i)
                    defaultValues.push_back(cellValue(d, int(i), defaultQuery.columns[i].type));
        }
        RowChecks checks(s, *rel, RowChecks::Kind::Insert);
        const bool rowTriggers = hasTriggers(s, *rel, false);
        fireStatementTriggers(s, *rel, TriggerEvent::Insert, true);
        while (const ora::Row* next = nextSourceRow()) {
            const ora::Row& row = *next;
            std::vector<ora::Value> full(rel->columns.size());
            for (size_t i = 0; i < defaultCols.size(); ++i)
                full[defaultCols[i]] = columnValue(s, *rel, rel->columns[defaultCols[i]], defaultValues[i]);
            for (size_t i = 0; i < targetCols.size(); ++i)
                full[targetCols[i]] = columnValue(s, *rel, rel->columns[targetCols[i]], row[i]);
            if (rowTriggers)
                fireRowTriggers(s, *rel, TriggerEvent::Insert, true, nullptr, &full);
            checks.checkRow(full);
            SqliteStmt& ins = conn.prepared(insertSql);
            for (size_t i = 0; i < full.size(); ++i)
                bindValue(ins, int(i), full[i]);
            ins.bindInt(int(full.size()), statement);
            if (givesRowids)
                ins.bindInt(int(full.size()) + 1, nextRowid++);
            if (inPlace)
                runInPlace(conn, ins);
            else
                ins.run();
            const qint64 rid = conn.db.lastInsertRowid();
            if (written)
                written->rows.push_back(rid);
            checks.note(rid, full);
            if (rowTriggers)
                fireRowTriggers(s, *rel, TriggerEvent::Insert, false, nullptr, &full);
        }
        checks.checkKeys();
        checks.checkParents();
        fireStatementTriggers(s, *rel, TriggerEvent::Insert, false);
        if (st.returning && checks.rows() == 1)
            setReturning(s, *rel, *st.returning, checks.firstValues(), checks.firstRid(), text, binds);
        ws.commit();
        written.keep();
        s.markTransaction();
        return dmlResult(checks.rows());
    }, inPlace);
}

// ---------------------------------------------------------------------------------------
// UPDATE and DELETE

namespace {

struct Target {
    qint64 rid = 0;   // logical
    qint64 prow = 0;  // physical
    qint64 owner = 0; // 0 committed, else the session's version
    qint64 statement = 0;  // the statement that wrote the session's version
    std::vector<ora::Value> old;
    std::vector<ora::Value> extra;
};

// Whether the connection may keep a target query for its next run (a loop of PL/SQL
// runs one text many times): not when it calls stored functions, whose SQL may need the
// connection's statements.
bool keepsTargetQuery(const CompiledQuery& q) { return !q.sql.contains(QLatin1String("ora_plsql_call")); }

// What an UPDATE or DELETE compiles to: the table, the query of the rows it changes, and
// the constraint checks as they start for each run.
struct TargetPlan {
    const RelationMeta* rel = nullptr;
    std::vector<int> setCols;  // an UPDATE's columns in the order it sets them (a DELETE: none)
    CompiledQuery q;
    std::optional<RowChecks> checks;
    bool keepQuery = false;     // the connection may keep the query for the next run
    bool dynamicViews = false;  // the query reads V$ views (filled before it runs)
    bool readsOnly = false;     // running the query writes nothing (see mayUndoLater)

    void finish(Session& s, RowChecks::Kind kind)
    {
        keepQuery = keepsTargetQuery(q);
        dynamicViews = readsDynamicViews(q.sql);
        readsOnly = keepQuery && !dynamicViews && q.remotes.empty();
        checks.emplace(s, *rel, kind);
    }

    // Whether the statement may write in place (inPlaceTarget). The answer rests on the
    // plan and its catalog `cat`, so it is found once and kept while the plan serves (a
    // change of the catalog compiles the plan again); only the engine's trigger hooks,
    // once installed, may find triggers where none could fire before. A plan serves one
    // session at a time.
    bool mayWriteInPlace(Session& s, const Catalog& cat) const
    {
        const quint64 hooks = s.server().triggerHooks();
        if (!inPlace || inPlaceHooks != hooks) {
            inPlace = inPlaceTarget(s, cat, *rel, q, true, setCols);
            inPlaceHooks = hooks;
        }
        return *inPlace;
    }

private:
    mutable std::optional<bool> inPlace;
    mutable quint64 inPlaceHooks = 0;
};

// The rows an UPDATE or DELETE changes, read from its target query a batch at a time.
// A query compiled while the session has no versions in the table reads only its
// committed rows (`_x=0`), so it cannot meet the versions the statement writes meanwhile:
// its rows are handed out as they come, and the statement holds one batch, not all its
// rows. Otherwise the first batch is every row, read before any is changed.
class TargetReader {
public:
    TargetReader(Session& s, Connection& conn, const TargetPlan& plan, const std::vector<ora::Bind>& binds,
                 bool stream)
        : s_(s), conn_(conn), q_(plan.q), n_(plan.rel->columns.size()), checkedOut_(stream && plan.keepQuery),
          batch_(stream ? kBatch : std::numeric_limits<size_t>::max())
    {
        if (plan.dynamicViews)
            refreshDynamicViews(conn, q_.sql);
        fillRemoteTables(s, conn, q_.remotes);
        // Rows read while others are written come from a statement of the reader's own
        // (one of the connection's cache could be reset or dropped by those writes).
        if (plan.keepQuery && !stream) {
            st_ = &conn.prepared(q_.sql);
        } else {
            owned_ = checkedOut_ ? conn.checkOut(q_.sql) : conn.db.prepare(q_.sql);
            st_ = &owned_;
        }
        bindParams(*st_, q_.params, binds);
    }
    ~TargetReader()
    {
        if (checkedOut_)
            conn_.checkIn(q_.sql, std::move(owned_));
    }
    TargetReader(const TargetReader&) = delete;
    TargetReader& operator=(const TargetReader&) = delete;

    // Whether the rows handed out so far are all there are.
    bool done() const { return done_; }
    // The next rows; empty at the end.
    std::vector<Target>& next()
    {
        rows_.clear();
        while (!done_ && rows_.size() < batch_) {
            if (!st_->step()) {
                done_ = true;
                break;
            }
            s_.checkCancel();
            Target& t = rows_.emplace_back();
            t.rid = st_->columnInt(0);
            t.prow = st_->columnInt(1);
            t.owner = st_->columnInt(2);
            t.statement = st_->columnInt(3);
            t.old.reserve(n_);
            t.extra.reserve(q_.columns.size() - n_);
            for (size_t i = 0; i < n_; ++i)
                t.old.push_back(cellValue(*st_, 4 + int(i), q_.columns[i].type));
            for (size_t i = n_; i < q_.columns.size(); ++i)
                t.extra.push_back(cellValue(*st_, 4 + int(i), q_.columns[i].type));
        }
        return rows_;
    }

private:
    static constexpr size_t kBatch = 1000;
    Session& s_;
    Connection& conn_;
    const CompiledQuery& q_;
    const size_t n_;
    const bool checkedOut_;
    const size_t batch_;
    SqliteStmt owned_;
    SqliteStmt* st_ = nullptr;
    std::vector<Target> rows_;
    bool done_ = false;
};

// Whether a statement's rows may be read as they are changed (TargetReader): its query
// reads only committed rows of the table, and neither row triggers nor stored functions
// of the query run statements between its rows.
bool streams(Session& s, const TargetPlan& plan, bool rowTriggers)
{
    return !s.hasPending(plan.rel->obj.id) && plan.keepQuery && !rowTriggers;
}

// The committed rows among targets (those the statement must lock).
std::vector<qint64> committedRows(const std::vector<Target>& targets)
{
    std::vector<qint64> rows;
    rows.reserve(targets.size());
    for (const Target& t : targets)
        if (t.owner == 0)
            rows.push_back(t.rid);
    return rows;
}

// Reads an UPDATE's or DELETE's rows a batch at a time (TargetReader), locks the
// committed rows of each batch and hands it to `change` (with whether it is the last);
// `start` runs once, when the
// first batch is locked (the statement's BEFORE triggers). Returns the session holding a
// lock the statement met; count: the rows changed.
std::optional<int> changeTargets(Session& s, Session::WriteScope& ws, const TargetPlan& plan,
                                 const std::vector<ora::Bind>& binds, bool rowTriggers,
                                 const std::function<void()>& start,
                                 const std::function<void(std::vector<Target>&, bool)>& change, qint64& count)
{
    const qint64 table = plan.rel->obj.id;
    TargetReader reader(s, ws.connection(), plan, binds, streams(s, plan, rowTriggers));
    std::vector<Target>* targets = &reader.next();
    // Rows written in place take their locks when they are settled: until then no other
    // session is there to meet them.
    const auto rowsToLock = [&] { return ws.inPlace() ? std::vector<qint64>() : committedRows(*targets); };
    if (auto blocker = lockTargets(s, table, rowsToLock(), ws.nested()))
        return blocker;
    if (!ws.inPlace())
        s.touchTable(table);
    start();
    for (count = 0; !targets->empty(); targets = &reader.next()) {
        if (count > 0)
            if (auto blocker = lockTargets(s, table, rowsToLock(), ws.nested()))
                return blocker;
        count += qint64(targets->size());
        change(*targets, reader.done());
    }
    return std::nullopt;
}

// Before a statement changes a version the session wrote earlier, while a savepoint is
// set: the version's image goes to sys_undo, where going back to the savepoint finds it.
bool keepsImage(Session& s, const Target& t) { return t.owner != 0 && s.keepsImages(t.statement); }

void keepImage(Session& s, Connection& conn, const RelationMeta& rel, const Target& t)
{
    if (!keepsImage(s, t))
        return;
    QString cols;
    for (const ColumnMeta& c : rel.columns)
        cols += QLatin1Char(',') + sqlIdent(c.name);
    SqliteStmt& st = conn.prepared(QStringLiteral("SELECT _o,_d,_s%1 FROM %2 WHERE rowid=?1").arg(cols, sqlIdent(rel.storageName)));
    st.bindInt(0, t.prow);
    if (!st.step())
        return;
    ora::RowPacker image;
    image.begin(int(rel.columns.size()));
    for (int i = 0; i < rel.columns.size(); ++i)
        image.value(cellValue(st, 3 + i, SqlType::of(rel.columns[i])));
    const ora::Value o = st.isNull(0) ? ora::Value() : ora::Value::integer(st.columnInt(0));
    const qint64 d = st.columnInt(1);
    const qint64 written = st.columnInt(2);
    SqliteStmt& ins = conn.prepared(QStringLiteral(
        "INSERT INTO sys_undo(sid,seq,table_id,prow,o,d,s,image) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"));
    ins.bindInt(0, s.sid());
    ins.bindInt(1, s.currentStatement());
    ins.bindInt(2, rel.obj.id);
    ins.bindInt(3, t.prow);
    bindValue(ins, 4, o);
    ins.bindInt(5, d);
    ins.bindInt(6, written);
    ins.bindBlob(7, image.data());
    ins.run();
}

// Before a statement writes a row (a version with its image, keepImage, or in place):
// the savepoint that undoes the statement is set first, unless this is the statement's
// only row, written by one storage statement, and no check of its keys is left to fail
// after it (the checks noted the row). only: the statement's rows are this one.
void undoBeforeWrite(Session& s, Session::WriteScope& ws, const RowChecks& checks, const Target& t, bool only)
{
    if (!ws.keepsUndo() && !(only && !keepsImage(s, t) && checks.idle()))
        ws.keepUndo();
}

// Whether a statement's savepoint may wait for its writes (undoBeforeWrite): no RETURNING
// runs after them and its query writes nothing. (A table with triggers sets it at once.)
bool mayUndoLater(const TargetPlan& plan, bool returning)
{
    return !returning && plan.readsOnly;
}

// The triggers of an UPDATE's or DELETE's table as the statement starts: with any, its
// savepoint is set at once; rowLevel: whether some are row triggers.
bool startTriggers(Session& s, Session::WriteScope& ws, const RelationMeta& rel, bool& rowLevel)
{
    const bool any = hasTriggers(s, rel, true);
    if (any)
        ws.keepUndo();
    rowLevel = any && hasTriggers(s, rel, false);
    return any;
}

const Expr* currentOfWhere(Session& s, const std::optional<Ident>& currentOf, ExprPtr& holder)
{
    if (!currentOf)
        return nullptr;
    // WHERE CURRENT OF: the PL/SQL engine hands the cursor's row as the bind :"$CURRENT_ROWID".
    holder = parseExpression(QStringLiteral("ROWID = :\"$CURRENT_OF_%1\"").arg(currentOf->text));
    (void)s;
    return holder.get();
}

// The kept plan of an UPDATE or DELETE (keptplan.h), or the one `compile` makes now.
template <class Plan>
std::shared_ptr<const Plan> keptPlan(Session& s, const std::shared_ptr<const Catalog>& cat, const Statement& st,
                                     const QString& text, std::vector<ora::Bind>& binds,
                                     const std::function<std::shared_ptr<const Plan>(Compiler&)>& compile)
{
    return std::static_pointer_cast<const Plan>(
        sim::keptPlan(s, cat, st.kind, st.pos.offset, text, binds, [&](Compiler& c) {
            std::shared_ptr<const Plan> plan = compile(c);
            KeptCompilation k;
            k.tables = plan->q.tablesRead;
            k.tables.insert(plan->rel->obj.id);
            k.keep = plan->q.remotes.empty();
            k.plan = plan;
            return k;
        }));
}

// An UPDATE's or DELETE's plan (keptPlan), the catalog it points into, held while the
// statement runs, and whether it writes in place. When rows written in place must be
// settled first (Writes::Again), the plan is taken again for the row versions they have
// become, with the binds as they were given.
template <class Plan>
struct TargetRun {
    std::shared_ptr<const Catalog> cat;
    std::shared_ptr<const Plan> plan;
    bool inPlace = false;
};

template <class Plan>
TargetRun<Plan> startTarget(Session& s, const Statement& st, const QString& text, std::vector<ora::Bind>& binds,
                            const std::function<std::shared_ptr<const Plan>(Compiler&)>& compile)
{
    const std::optional<std::vector<ora::Bind>> given = s.holdsInPlace() ? std::optional(binds) : std::nullopt;
    for (;;) {
        TargetRun<Plan> run;
        run.cat = s.server().catalog();
        run.plan = keptPlan<Plan>(s, run.cat, st, text, binds, compile);
        const Writes how = howWrites(s, [&] { return run.plan->mayWriteInPlace(s, *run.cat); });
        if (how != Writes::Again) {
            run.inPlace = how == Writes::InPlace;
            return run;
        }
        binds = *given;
    }
}

}  // namespace

namespace {

struct UpdatePlan : TargetPlan {
    QString updateSql;   // a version of the session's, changed in place
    QString versionSql;  // a committed row's new version
    QString inPlaceSql;  // a committed row's SET columns, written in place
};

std::shared_ptr<const UpdatePlan> compileUpdate(Session& s, Compiler& compiler, const UpdateStatement& st)
{
    auto plan = std::make_shared<UpdatePlan>();
    QString alias;
    const RelationMeta* rel = dmlTarget(s, compiler, *st.target, QStringLiteral("UPDATE"), alias);
    plan->rel = rel;

    // SET items: one expression per column (a row-valued SET gives one subquery per column).
    std::vector<int>& setCols = plan->setCols;
    std::vector<const Expr*> setExprs;
    std::vector<ExprPtr> owned;
    for (const SetClause& sc : st.set) {
        for (size_t k = 0; k < sc.columns.size(); ++k) {
            const Name& n = sc.columns[k];
            const int i = rel->columnIndex(n.last().text);
            if (i < 0) {
                ora::OracleError e = ora::makeError(904, {QLatin1Char('"') + n.last().text + QLatin1Char('"')});
                e.setPlace(n.pos.line, n.pos.column);
                throw e;
            }
            setCols.push_back(i);
            if (!sc.rowForm) {
                setExprs.push_back(sc.value.get());
                continue;
            }
            const auto* sub = sc.value->as<SubqueryExpr>();
            if (!sub || sub->query->kind != QueryKind::Select)
                ora::raiseError(936);
            auto one = std::make_unique<SubqueryExpr>(*sub);
            auto* sel = static_cast<SelectQuery*>(one->query.get());
            if (sel->items.size() != sc.columns.size())
                ora::raiseError(sel->items.size() > sc.columns.size() ? 913 : 947);
            SelectItem keep = sel->items[k];
            sel->items.clear();
            sel->items.push_back(keep);
            owned.push_back(ExprPtr(std::move(one)));
            setExprs.push_back(owned.back().get());
        }
    }
    ExprPtr currentOf;
    const Expr* where = st.currentOf ? currentOfWhere(s, st.currentOf, currentOf) : st.where.get();
    plan->q = compiler.compileTargetRows({rel, alias}, setExprs, where);
    plan->finish(s, RowChecks::Kind::Update);

    // A row's values are ?1.. in the table's order, followed by its ROWID and statement.
    const QString t = sqlIdent(rel->storageName);
    const ColumnList columns(*rel);
    plan->updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                          .arg(t, columns.sets(1), QString::number(rel->columns.size() + 1));
    plan->versionSql = QStringLiteral("INSERT INTO %1(_x,_o,_d%2,_s) VALUES (%3,?%4,0%5,?%6)")
                           .arg(t, columns.names(true), QString::number(s.sid()), QString::number(rel->columns.size() + 1),
                                columns.params(1, true), QString::number(rel->columns.size() + 2));
    QString& inPlaceSql = plan->inPlaceSql;
    for (size_t k = 0; k < setCols.size(); ++k)
        inPlaceSql += QStringLiteral(",%1=?%2").arg(sqlIdent(rel->columns[setCols[k]].name), QString::number(k + 1));
    inPlaceSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3").arg(t, inPlaceSql.mid(1), QString::number(setCols.size() + 1));
    return plan;
}

}  // namespace

ora::ExecResult runUpdate(Session& s, const UpdateStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    const TargetRun<UpdatePlan> run =
        startTarget<UpdatePlan>(s, st, text, binds, [&](Compiler& c) { return compileUpdate(s, c, st); });
    const std::shared_ptr<const UpdatePlan>& plan = run.plan;
    const RelationMeta* rel = plan->rel;
    const std::vector<int>& setCols = plan->setCols;
    const QString& updateSql = plan->updateSql;
    const QString& versionSql = plan->versionSql;
    const bool inPlace = run.inPlace;
    const qint64 statement = s.nextStatement();

    return retryOnLocks(s, [&](Session::WriteScope& ws) -> Outcome {
        Connection& conn = ws.connection();
        bool rowTriggers = false;
        const bool triggers = startTriggers(s, ws, *rel, rowTriggers);
        RowChecks checks = *plan->checks;
        std::vector<int> changedCols;  // the columns some row's new value changed, each once
        std::vector<char> changed(size_t(rel->columns.size()));
        qint64 count = 0;
        const auto start = [&] {
            if (triggers)
                fireStatementTriggers(s, *rel, TriggerEvent::Update, true, &setCols);
        };
        InPlaceNotes written(s, inPlace, rel->obj.id);
        const auto change = [&](std::vector<Target>& targets, bool last) {
            for (Target& t : targets) {
                std::vector<ora::Value> row = t.old;
                for (size_t k = 0; k < setCols.size(); ++k)
                    row[setCols[k]] = columnValue(s, *rel, rel->columns[setCols[k]], t.extra[k]);
                if (rowTriggers)
                    fireRowTriggers(s, *rel, TriggerEvent::Update, true, &t.old, &row, &setCols);
                checks.checkRow(row);
                checks.note(t.rid, row, &t.old);
                undoBeforeWrite(s, ws, checks, t, last && count == 1);
                if (written) {
                    // Over the committed row itself.
                    SqliteStmt& w = conn.prepared(plan->inPlaceSql);
                    for (size_t k = 0; k < setCols.size(); ++k)
                        bindValue(w, int(k), row[setCols[k]]);
                    w.bindInt(int(setCols.size()), t.prow);
                    runInPlace(conn, w);
                    written->rows.push_back(t.rid);
                } else {
                    keepImage(s, conn, *rel, t);
                    SqliteStmt& w = conn.prepared(t.owner == 0 ? versionSql : updateSql);
                    for (size_t i = 0; i < row.size(); ++i)
                        bindValue(w, int(i), row[i]);
                    w.bindInt(int(row.size()), t.owner == 0 ? t.rid : t.prow);
                    if (t.owner == 0)
                        w.bindInt(int(row.size()) + 1, statement);
                    w.run();
                }
                for (size_t i = 0; i < changed.size() && changedCols.size() < changed.size(); ++i)
                    if (!changed[i] && !(row[i] == t.old[i])) {
                        changed[i] = 1;
                        changedCols.push_back(int(i));
                    }
                if (rowTriggers)
                    fireRowTriggers(s, *rel, TriggerEvent::Update, false, &t.old, &row, &setCols);
            }
        };
        if (auto blocker = changeTargets(s, ws, *plan, binds, rowTriggers, start, change, count))
            return *blocker;
        if (written)
            for (int c : changedCols)
                written->columns.insert(c);
        else
            s.touchColumns(rel->obj.id, changedCols);
        checks.checkKeys();
        checks.checkParents();
        checks.checkChildren();
        if (triggers)
            fireStatementTriggers(s, *rel, TriggerEvent::Update, false, &setCols);
        if (st.returning && checks.rows() == 1)
            setReturning(s, *rel, *st.returning, checks.firstValues(), checks.firstRid(), text, binds);
        ws.commit();
        written.keep();
        s.markTransaction();
        return dmlResult(count);
    }, inPlace, mayUndoLater(*plan, st.returning.has_value()));
}

namespace {

struct DeletePlan : TargetPlan {
    QString tombstoneSql;  // a committed row: a version that hides it until commit
    QString markSql;       // a version of the session's over a committed row: marked deleted
    QString removeSql;     // a row the session inserted: gone
};

std::shared_ptr<const DeletePlan> compileDelete(Session& s, Compiler& compiler, const DeleteStatement& st)
{
    auto plan = std::make_shared<DeletePlan>();
    QString alias;
    plan->rel = dmlTarget(s, compiler, *st.target, QStringLiteral("DELETE"), alias);
    ExprPtr currentOf;
    const Expr* where = st.currentOf ? currentOfWhere(s, st.currentOf, currentOf) : st.where.get();
    plan->q = compiler.compileTargetRows({plan->rel, alias}, {}, where);
    plan->finish(s, RowChecks::Kind::Delete);
    const QString t = sqlIdent(plan->rel->storageName);
    plan->tombstoneSql = QStringLiteral("INSERT INTO %1(_x,_o,_d,_s) VALUES (%2,?1,1,?2)").arg(t, QString::number(s.sid()));
    plan->markSql = QStringLiteral("UPDATE %1 SET _d=1 WHERE rowid=?1").arg(t);
    plan->removeSql = QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(t);
    return plan;
}

}  // namespace

ora::ExecResult runDelete(Session& s, const DeleteStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    const TargetRun<DeletePlan> run =
        startTarget<DeletePlan>(s, st, text, binds, [&](Compiler& c) { return compileDelete(s, c, st); });
    const std::shared_ptr<const DeletePlan>& plan = run.plan;
    const RelationMeta* rel = plan->rel;
    const QString& tombstoneSql = plan->tombstoneSql;
    const QString& markSql = plan->markSql;
    const QString& removeSql = plan->removeSql;
    const bool inPlace = run.inPlace;
    const qint64 statement = s.nextStatement();

    return retryOnLocks(s, [&](Session::WriteScope& ws) -> Outcome {
        Connection& conn = ws.connection();
        bool rowTriggers = false;
        const bool triggers = startTriggers(s, ws, *rel, rowTriggers);
        RowChecks checks = *plan->checks;
        qint64 count = 0;
        const auto start = [&] {
            if (triggers)
                fireStatementTriggers(s, *rel, TriggerEvent::Delete, true);
        };
        InPlaceNotes written(s, inPlace, rel->obj.id);
        const auto change = [&](std::vector<Target>& targets, bool last) {
            if (written) {
                // The committed rows themselves go.
                SqliteStmt& w = conn.prepared(removeSql);
                for (const Target& x : targets) {
                    checks.note(x.rid, x.old, &x.old);
                    undoBeforeWrite(s, ws, checks, x, last && count == 1);
                    w.bindInt(0, x.prow);
                    runInPlace(conn, w);
                    w.reset();
                    written->rows.push_back(x.rid);
                    written->lastDeleted = std::max(written->lastDeleted, x.rid);
                }
                return;
            }
            for (const Target& x : targets)
                if (x.owner == 0 || x.prow != x.rid) {
                    s.touchDeletes(rel->obj.id);
                    break;
                }
            for (const Target& x : targets) {
                if (rowTriggers)
                    fireRowTriggers(s, *rel, TriggerEvent::Delete, true, &x.old, nullptr);
                checks.note(x.rid, x.old, &x.old);
                undoBeforeWrite(s, ws, checks, x, last && count == 1);
                keepImage(s, conn, *rel, x);
                SqliteStmt& w = conn.prepared(x.owner == 0 ? tombstoneSql : x.prow != x.rid ? markSql : removeSql);
                w.bindInt(0, x.owner == 0 ? x.rid : x.prow);
                if (x.owner == 0)
                    w.bindInt(1, statement);
                w.run();
                if (rowTriggers)
                    fireRowTriggers(s, *rel, TriggerEvent::Delete, false, &x.old, nullptr);
            }
        };
        if (auto blocker = changeTargets(s, ws, *plan, binds, rowTriggers, start, change, count))
            return *blocker;
        checks.checkChildren();
        if (triggers)
            fireStatementTriggers(s, *rel, TriggerEvent::Delete, false);
        ws.commit();
        written.keep();
        s.markTransaction();
        return dmlResult(count);
    }, inPlace, mayUndoLater(*plan, st.returning.has_value()));
}

}  // namespace sim
