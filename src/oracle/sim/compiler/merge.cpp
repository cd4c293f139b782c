// MERGE: carried out as the UPDATE of the target rows a source row matches and the INSERT
// of the source rows no target row matches, in that order, as one statement.
#include "oracle/common/errors.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/session.h"

namespace sim {

using namespace sql;

namespace {

// Joins `a` and a copy of `b` under AND, spanning from a's start to b's end; with no `b`, `a`
// comes back unchanged.
ExprPtr both(ExprPtr a, const Expr* b)
{
    if (!b)
        return a;
    auto e = std::make_unique<BinaryExpr>();
    e->op = BinaryOp::And;
    e->opText = QStringLiteral("AND");
    e->pos = a->pos;
    e->end = b->end;
    e->left = std::move(a);
    e->right = ExprPtr(b->clone());
    return e;
}

// The literal 1, used as the item of each EXISTS subquery built here.
ExprPtr one(const Pos& at)
{
    auto lit = std::make_unique<LiteralExpr>();
    lit->type = LiteralExpr::Type::Number;
    lit->value = QStringLiteral("1");
    lit->pos = at;
    return lit;
}

// SELECT item FROM <from> WHERE on [AND extra]
QueryPtr selectFrom(const MergeStatement& m, ExprPtr item, const TableRef& from, const Expr* extra)
{
    auto q = std::make_unique<SelectQuery>();
    SelectItem si;
    si.expr = std::move(item);
    q->items.push_back(std::move(si));
    q->from.emplace_back(from.clone());
    // The ON condition is cloned, so each built query owns its own tree.
    q->where = both(ExprPtr(m.on->clone()), extra);
    q->pos = m.pos;
    q->end = m.end;
    return q;
}

}  // namespace

// WHEN MATCHED becomes an UPDATE and WHEN NOT MATCHED an INSERT; a part stays empty when its
// clause is absent.
MergeParts mergeParts(const MergeStatement& m)
{
    MergeParts parts;
    if (m.matched) {
        auto u = std::make_unique<UpdateStatement>();
        u->hint = m.hint;
        u->target = TableRefPtr(m.target->clone());
        u->pos = m.pos;
        u->end = m.end;
        // Each column takes its value from the one source row that matches the target row.
        for (const SetClause& sc : m.set) {
            // A row-form SET clause raises error 927.
            if (sc.rowForm)
                ora::raiseError(927);
            SetClause c;
            c.columns = sc.columns;
            c.pos = sc.pos;
            c.end = sc.end;
            // Each value becomes a scalar subquery over the source, filtered by ON and the update
            // WHERE. More than one source row for a target row makes it fail with 1427, which
            // runMerge turns into 30926.
            auto sub = std::make_unique<SubqueryExpr>();
            sub->query = selectFrom(m, ExprPtr(sc.value->clone()), *m.source, m.updateWhere.get());
            sub->pos = sc.value->pos;
            sub->end = sc.value->end;
            c.value = std::move(sub);
            u->set.push_back(std::move(c));
        }
        // Only target rows with a matching source row under the same filter are updated. Without
        // this, unmatched target rows would take the subqueries' empty results.
        auto exists = std::make_unique<ExistsExpr>();
        exists->subquery = selectFrom(m, one(m.pos), *m.source, m.updateWhere.get());
        exists->pos = m.on->pos;
        u->where = std::move(exists);
        parts.update = std::move(u);
    }
    if (m.notMatched) {
        auto i = std::make_unique<InsertStatement>();
        i->hint = m.hint;
        // The insert target is a new TableName holding the merge target's name, without whatever
        // else the target reference carries.
        auto target = std::make_unique<TableName>();
        target->name = m.target->as<TableName>()->name;
        target->pos = m.target->pos;
        target->end = m.target->end;
        i->target = std::move(target);
        i->columns = m.insertColumns;
        i->pos = m.pos;
        i->end = m.end;
        auto q = std::make_unique<SelectQuery>();
        for (const ExprPtr& v : m.insertValues) {
            SelectItem si;
            si.expr = ExprPtr(v->clone());
            q->items.push_back(std::move(si));
        }
        q->from.emplace_back(m.source->clone());
        auto none = std::make_unique<ExistsExpr>();
        none->negated = true;
        // NOT EXISTS over the target with ON selects the source rows that no target row matches;
        // the insert WHERE is ANDed after it.
        none->subquery = selectFrom(m, one(m.pos), *m.target, nullptr);
        none->pos = m.on->pos;
        q->where = both(std::move(none), m.insertWhere.get());
        q->pos = m.pos;
        q->end = m.end;
        i->query = std::move(q);
        parts.insert = std::move(i);
    }
    return parts;
}

// The UPDATE runs before the INSERT, so rows the insert adds are never updated by the same MERGE;
// rowsProcessed sums both parts.
ora::ExecResult runMerge(Session& s, const MergeStatement& m, const QString& text, std::vector<ora::Bind>& binds)
{
    MergeParts parts = mergeParts(m);
    ora::ExecResult total;
    total.kind = ora::ExecResult::Kind::Dml;
    // One statement: when the INSERT fails, the UPDATE is undone too.
    const Session::Savepoint start = s.setSavepoint();
    // Releases the savepoint on every exit, after the rollback when something fails.
    struct Release {
        Session& s;
        ~Release() { s.releaseSavepoint(); }
    } release{s};
    try {
        if (parts.update) {
            try {
                total.rowsProcessed += runUpdate(s, static_cast<const UpdateStatement&>(*parts.update), text, binds).rowsProcessed;
            } catch (const ora::OracleError& e) {
                // A target row that more than one source row matches.
                if (e.code() == 1427)
                    ora::raiseError(30926);
                throw;
            }
        }
        if (parts.insert)
            total.rowsProcessed += runInsert(s, static_cast<const InsertStatement&>(*parts.insert), text, binds).rowsProcessed;
    } catch (...) {
        // Undoes the work of both parts, then passes the error on unchanged.
        s.rollbackTo(start);
        throw;
    }
    return total;
}

}  // namespace sim
