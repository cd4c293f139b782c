// EXPLAIN PLAN: the statement is checked as if it ran, and a plan is written to the
// plan table in Oracle's shape: the statement at the top with the plan's cost in
// POSITION (and COST), below it the access path of each table the statement reads. A
// table is read through an index when conditions of its query block name the index's
// columns: a unique index whose every column is compared for equality with a value gives
// INDEX UNIQUE SCAN, an index whose leading column is compared (equality, range, LIKE
// with a fixed start) gives INDEX RANGE SCAN, each under TABLE ACCESS BY INDEX ROWID;
// any other table is a TABLE ACCESS FULL. Tables join left to right, by NESTED LOOPS
// when the next table is reached through an index on a join column, else by HASH JOIN.
// Costs and cardinalities follow from the tables' row counts.
#include "oracle/common/errors.h"
#include "oracle/sim/compiler/compiler_p.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/parser.h"

#include <cmath>

namespace sim {

using namespace sql;

namespace {

// One operation of the plan tree, written as one row of the plan table; its children become rows
// whose PARENT_ID is its ID.
struct PlanNode {
    QString operation;
    QString options;
    QString owner;
    QString object;
    QString objectType;
    // Index columns an index scan searches by; it is left at 0 on other nodes, and 0 is written as
    // a null SEARCH_COLUMNS.
    int searchColumns = 0;
    qint64 cost = 0;
    // Estimated rows out of this node; it starts at 1, so a node that sets no cardinality counts
    // as one row.
    qint64 cardinality = 1;
    qint64 bytes = 0;
    std::vector<PlanNode> children;
};

// One table of a query block.
struct BlockTable {
    // Name that qualified column references are matched against; tableOf also accepts the bare
    // table name.
    QString qualifier;  // alias, or the table's name
    QString name;
    const RelationMeta* rel = nullptr;
    // Row count from rowCount, fixed when the table is collected and used by every cost formula of
    // the block.
    qint64 rows = 0;
};

// A condition on one column of a block's table.
struct ColumnCondition {
    // Index into the block's tables vector, not an object id.
    int table = -1;
    QString column;
    // False for a range, BETWEEN, LIKE with a fixed start, and for any condition that is not '='
    // or a one-item IN.
    bool equality = false;
    int joinedTable = -1;  // the other table of a join condition, -1 for a value
};

// Builds PlanNode trees for queries, recursing into compound queries, views and subqueries in
// FROM. The tree's shape and costs come from the block's tables, their indexes and row counts.
class Planner {
public:
    Planner(Session& s, Compiler& c) : s_(s), compiler_(c) {}

    PlanNode query(const Query& q);
    PlanNode tableAccess(const BlockTable& t, const std::vector<ColumnCondition>& conds, int table,
                         const std::vector<int>& joinable, bool& indexed);

private:
    void collectTables(const TableRef& ref, std::vector<BlockTable>& tables, std::vector<PlanNode>& others,
                       std::vector<const Expr*>& conds);
    // Resolves a column reference to a block table index: -1 when the qualifier names a block
    // table lacking that column, -2 when it names no block table or an unqualified column is found
    // in none.
    int tableOf(const NameExpr& n, const std::vector<BlockTable>& tables) const;
    // The block's tables an expression reads (-2 when it reads something outside).
    std::vector<int> tablesIn(const Expr& e, const std::vector<BlockTable>& tables) const;
    void conditions(const Expr* where, const std::vector<BlockTable>& tables, std::vector<ColumnCondition>& out) const;
    // Row count of a relation, cached per object id for the life of the Planner so a table read
    // twice is counted once.
    qint64 rowCount(const RelationMeta& rel);

    Session& s_;
    Compiler& compiler_;
    // Row counts by object id, filled by rowCount.
    QHash<qint64, qint64> counts_;
};

qint64 blocksOf(const RelationMeta& rel, qint64 rows)
{
    // Assumes 10 bytes of row overhead plus 12 per column. For 3 columns that gives 46 bytes, and
    // 1000 rows take (46000 + 7999) / 8000 = 6 blocks of 8000 bytes, rounded up.
    const qint64 rowBytes = 10 + 12 * qint64(rel.columns.size());
    return std::max<qint64>(1, (rows * rowBytes + 7999) / 8000);
}

// Index height from the row count: 0 below 500 rows, 1 below 250000, 2 from there up; it is the
// whole cost of a unique scan.
int blevelOf(qint64 rows) { return rows < 500 ? 0 : rows < 250000 ? 1 : 2; }

qint64 Planner::rowCount(const RelationMeta& rel)
{
    const auto it = counts_.constFind(rel.obj.id);
    if (it != counts_.constEnd())
        return *it;
    qint64 n = 0;
    // Only user tables are counted by running COUNT(*); any other storage is assumed to hold 100
    // rows.
    if (rel.storage == RelationMeta::Storage::UserTable) {
        // An OracleError from the count leaves the count at 0 instead of failing the EXPLAIN.
        try {
            const auto rows = s_.queryAll(QStringLiteral("SELECT COUNT(*) FROM %1.%2")
                                              .arg(sqlIdent(rel.obj.owner), sqlIdent(rel.obj.name)));
            if (!rows.empty() && !rows[0].empty())
                n = rows[0][0].asInteger();
        } catch (const ora::OracleError&) {
        }
    } else {
        n = 100;
    }
    counts_.insert(rel.obj.id, n);
    return n;
}

int Planner::tableOf(const NameExpr& n, const std::vector<BlockTable>& tables) const
{
    const auto& parts = n.name.parts;
    // With a qualifier, only the table that matches it is considered; the first table whose alias
    // or name matches decides.
    if (parts.size() >= 2) {
        const QString q = parts[parts.size() - 2].text;
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i].qualifier == q || tables[i].name == q)
                return tables[i].rel && tables[i].rel->columnIndex(parts.back().text) >= 0 ? int(i) : -1;
        return -2;
    }
    // Unqualified: the first block table, left to right, with a column of that name wins.
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].rel && tables[i].rel->columnIndex(parts.back().text) >= 0)
            return int(i);
    return -2;
}

std::vector<int> Planner::tablesIn(const Expr& e, const std::vector<BlockTable>& tables) const
{
    std::vector<int> out;
    // Walks the expression tree, recording each block table it reads once; a reference resolving
    // to -1 or -2 is ignored.
    std::function<void(const Expr&)> walk = [&](const Expr& x) {
        if (const auto* n = x.as<NameExpr>()) {
            const int t = tableOf(*n, tables);
            if (t >= 0 && std::find(out.begin(), out.end(), t) == out.end())
                out.push_back(t);
            return;
        }
        // A subquery is not walked into; -2 marks the expression as reading outside the block, so
        // it cannot serve as a compared value.
        if (x.kind == ExprKind::Subquery || x.kind == ExprKind::Exists) {
            out.push_back(-2);
            return;
        }
        forEachChild(x, walk);
    };
    walk(e);
    return out;
}

void Planner::conditions(const Expr* where, const std::vector<BlockTable>& tables,
                         std::vector<ColumnCondition>& out) const
{
    // Only top-level AND terms are looked at; a term under OR yields no condition.
    const std::vector<const Expr*> conjuncts = Compiler::Impl::conjunctsOf(where);
    // column op value, or column op column of another table.
    auto compare = [&](const Expr& colSide, const Expr& other, bool equality) {
        const auto* n = colSide.as<NameExpr>();
        if (!n)
            return;
        const int t = tableOf(*n, tables);
        if (t < 0)
            return;
        const std::vector<int> uses = tablesIn(other, tables);
        // A value that reads the column's own table or has a subquery cannot drive an index probe,
        // so no condition is noted.
        if (std::find(uses.begin(), uses.end(), t) != uses.end()
            || std::find(uses.begin(), uses.end(), -2) != uses.end())
            return;
        ColumnCondition c;
        c.table = t;
        c.column = n->name.parts.back().text;
        c.equality = equality;
        // An equality against exactly one other table becomes a join condition. A range or
        // multi-table comparison against other tables is dropped, because only equality joins are
        // modelled.
        if (uses.size() == 1 && equality)
            c.joinedTable = uses[0];
        else if (!uses.empty())
            return;
        out.push_back(c);
    };
    // Each comparison is tried both ways round, so a = b.c yields a condition for each side's
    // table.
    for (const Expr* e : conjuncts) {
        if (const auto* b = e->as<BinaryExpr>()) {
            switch (b->op) {
            case BinaryOp::Eq:
            case BinaryOp::Lt:
            case BinaryOp::Le:
            case BinaryOp::Gt:
            case BinaryOp::Ge:
                compare(*b->left, *b->right, b->op == BinaryOp::Eq);
                compare(*b->right, *b->left, b->op == BinaryOp::Eq);
                break;
            default:
                break;
            }
        } else if (const auto* bt = e->as<BetweenExpr>(); bt && !bt->negated) {
            // BETWEEN counts as a range on its operand; only the low bound is checked for the
            // tables it reads.
            compare(*bt->operand, *bt->low, false);
        } else if (const auto* l = e->as<LikeExpr>(); l && !l->negated) {
            const auto* pat = l->pattern->as<LiteralExpr>();
            // LIKE helps only with a literal pattern that has a fixed start; a leading % or _
            // could match anything.
            if (pat && !pat->value.isEmpty() && pat->value[0] != QLatin1Char('%') && pat->value[0] != QLatin1Char('_'))
                compare(*l->left, *l->pattern, false);
        } else if (const auto* in = e->as<InExpr>(); in && !in->negated && !in->subquery && in->list.size() == 1) {
            // A one-item IN list is treated as equality; a longer list is not used.
            compare(*in->left, *in->list[0], true);
        }
    }
}

PlanNode Planner::tableAccess(const BlockTable& t, const std::vector<ColumnCondition>& conds, int table,
                              const std::vector<int>& joinable, bool& indexed)
{
    // Reset first, so the caller sees false on the full-scan path too.
    indexed = false;
    const qint64 rows = t.rows;
    PlanNode access;
    access.owner = t.rel->obj.owner;
    access.object = t.rel->obj.name;
    access.objectType = QStringLiteral("TABLE");
    access.bytes = 0;
    // A condition on a column that may drive the index: a value, or a join column of a
    // table read before this one.
    auto usable = [&](const ColumnCondition& c) {
        // A join condition can drive the index only when its other table is already in joinable,
        // that is, read earlier in the left-to-right join order.
        return c.table == table
               && (c.joinedTable < 0 || std::find(joinable.begin(), joinable.end(), c.joinedTable) != joinable.end());
    };
    const IndexMeta* best = nullptr;
    bool bestUnique = false;
    int bestColumns = 0;
    bool bestEquality = false;
    if (t.rel->storage == RelationMeta::Storage::UserTable)
        for (const IndexMeta* idx : s_.server().catalog()->indexesOf(t.rel->obj.owner, t.rel->obj.name)) {
            // Counts leading index columns with a usable equality. At the first column without
            // one, it notes whether a range applies there and stops, because later columns cannot
            // narrow the scan.
            int equal = 0;
            bool range = false;
            for (const QString& col : idx->columns) {
                bool eq = false;
                for (const ColumnCondition& c : conds)
                    if (usable(c) && c.column == col && c.equality)
                        eq = true;
                if (!eq) {
                    for (const ColumnCondition& c : conds)
                        if (usable(c) && c.column == col && !c.equality)
                            range = true;
                    break;
                }
                ++equal;
            }
            // An index whose leading column has no usable condition is skipped.
            if (equal == 0 && !range)
                continue;
            // A unique scan needs a unique index with every column bound by equality.
            const bool unique = idx->unique && equal == idx->columns.size();
            // Unique beats non-unique, then more equality columns win. At equal counts, an index
            // with equality replaces one chosen only for a range: a range-only index is stored
            // with bestColumns 1 and bestEquality false, so an index with one equality column
            // replaces it.
            const bool better = !best || (unique && !bestUnique)
                                || (unique == bestUnique && (equal > bestColumns || (equal == bestColumns && !bestEquality)));
            if (better) {
                best = idx;
                bestUnique = unique;
                // A range-only index counts as one search column; when an equality prefix exists,
                // any range after it is not counted.
                bestColumns = std::max(equal, range ? 1 : 0);
                bestEquality = equal > 0;
            }
        }
    // No usable index: full scan.
    if (!best) {
        // Each condition on the table keeps a part of its rows.
        double keep = 1;
        // Only value conditions filter; join conditions do not reduce the full scan's cardinality.
        // Two equalities on 10000 rows keep 10000 * 0.01 * 0.01 = 1 row.
        for (const ColumnCondition& c : conds)
            if (c.table == table && c.joinedTable < 0)
                keep *= c.equality ? 0.01 : 0.05;
        access.operation = QStringLiteral("TABLE ACCESS");
        access.options = QStringLiteral("FULL");
        // A table of 6 blocks costs max(2, ceil(6 / 6.6) + 1) = 2.
        access.cost = std::max<qint64>(2, qint64(std::ceil(double(blocksOf(*t.rel, rows)) / 6.6)) + 1);
        access.cardinality = std::max<qint64>(1, qint64(std::ceil(double(rows) * keep)));
        return access;
    }
    indexed = true;
    // Height from the table's row count, used as the index's depth.
    const int blevel = blevelOf(rows);
    PlanNode scan;
    scan.operation = QStringLiteral("INDEX");
    scan.owner = best->owner;
    scan.object = best->name;
    scan.objectType = best->unique ? QStringLiteral("INDEX (UNIQUE)") : QStringLiteral("INDEX");
    scan.searchColumns = bestColumns;
    if (bestUnique) {
        scan.options = QStringLiteral("UNIQUE SCAN");
        // A unique probe costs only the index height and returns at most one row.
        scan.cost = blevel;
        scan.cardinality = 1;
    } else {
        scan.options = QStringLiteral("RANGE SCAN");
        // Each equality column keeps 1% of the rows; a range keeps 5%. With 100000 rows and one
        // equality column, cardinality is 1000, leaves 333, and cost 1 + ceil(3.33) = 5.
        const double keep = bestEquality ? std::pow(0.01, bestColumns) : 0.05;
        const qint64 leaves = std::max<qint64>(1, rows / 300);
        scan.cardinality = std::max<qint64>(1, qint64(std::ceil(double(rows) * keep)));
        scan.cost = blevel + qint64(std::ceil(double(leaves) * keep));
    }
    access.operation = QStringLiteral("TABLE ACCESS");
    access.options = QStringLiteral("BY INDEX ROWID");
    access.cardinality = scan.cardinality;
    // Table visits add one per ten rows from the scan (at least one), one for a unique probe. The
    // example above gives 5 + 100 = 105.
    access.cost = scan.cost + (bestUnique ? 1 : std::max<qint64>(1, scan.cardinality / 10));
    access.children.push_back(scan);
    return access;
}

void Planner::collectTables(const TableRef& ref, std::vector<BlockTable>& tables, std::vector<PlanNode>& others,
                            std::vector<const Expr*>& conds)
{
    // A named relation: user views are planned from their text as separate branches, and anything
    // else becomes a block table.
    if (const auto* t = ref.as<TableName>()) {
        const Compiler::Resolved r = compiler_.resolveRelation(t->name);
        if (r.relation->storage == RelationMeta::Storage::UserView) {
            // A view's query merges into the statement's plan.
            const QueryPtr q = parseQuery(r.relation->viewText);
            others.push_back(query(*q));
            return;
        }
        BlockTable bt;
        bt.name = t->name.last().text;
        bt.qualifier = t->alias ? t->alias->text : bt.name;
        bt.rel = r.relation;
        bt.rows = rowCount(*r.relation);
        tables.push_back(bt);
    } else if (const auto* sq = ref.as<SubqueryTable>()) {
        PlanNode view;
        view.operation = QStringLiteral("VIEW");
        PlanNode inner = query(*sq->query);
        view.cost = inner.cost;
        view.cardinality = inner.cardinality;
        view.children.push_back(std::move(inner));
        others.push_back(std::move(view));
    } else if (const auto* j = ref.as<JoinTable>()) {
        // Left then right, so table order in the block follows the text. The ON condition is kept
        // to be mined for conditions like the WHERE clause.
        collectTables(*j->left, tables, others, conds);
        collectTables(*j->right, tables, others, conds);
        if (j->on)
            conds.push_back(j->on.get());
    }
}

PlanNode Planner::query(const Query& q)
{
    PlanNode result;
    if (const auto* c = q.as<CompoundQuery>()) {
        // Both branches are planned on their own; the set's cost and cardinality are simply their
        // sums.
        PlanNode left = query(*c->left);
        PlanNode right = query(*c->right);
        PlanNode set;
        set.cost = left.cost + right.cost;
        set.cardinality = left.cardinality + right.cardinality;
        // UNION is UNION-ALL under SORT UNIQUE, which adds 1 to the cost. UNION ALL is the bare
        // UNION-ALL.
        if (c->op == CompoundQuery::Op::UnionAll || c->op == CompoundQuery::Op::Union) {
            set.operation = QStringLiteral("UNION-ALL");
            set.children.push_back(std::move(left));
            set.children.push_back(std::move(right));
            if (c->op == CompoundQuery::Op::UnionAll) {
                result = std::move(set);
            } else {
                result.operation = QStringLiteral("SORT");
                result.options = QStringLiteral("UNIQUE");
                result.cost = set.cost + 1;
                result.cardinality = set.cardinality;
                result.children.push_back(std::move(set));
            }
        } else {
            set.operation = c->op == CompoundQuery::Op::Minus ? QStringLiteral("MINUS") : QStringLiteral("INTERSECTION");
            // MINUS and INTERSECT sort each side unique first, each sort costing 1 more than its
            // side.
            for (PlanNode* side : {&left, &right}) {
                PlanNode sort;
                sort.operation = QStringLiteral("SORT");
                sort.options = QStringLiteral("UNIQUE");
                sort.cost = side->cost + 1;
                sort.cardinality = side->cardinality;
                sort.children.push_back(std::move(*side));
                set.children.push_back(std::move(sort));
            }
            // The set node's cost was summed before the sorts were added, so this adds the two
            // sorts' extra costs.
            set.cost += 2;
            result = std::move(set);
        }
    } else {
        const auto& sel = static_cast<const SelectQuery&>(q);
        std::vector<BlockTable> tables;
        std::vector<PlanNode> others;
        std::vector<const Expr*> joinConds;
        for (const TableRefPtr& r : sel.from)
            collectTables(*r, tables, others, joinConds);
        std::vector<ColumnCondition> conds;
        conditions(sel.where.get(), tables, conds);
        for (const Expr* j : joinConds)
            conditions(j, tables, conds);
        // Left to right: each next table by an index on a join column (NESTED LOOPS) or
        // hashed (HASH JOIN).
        std::vector<int> joined;
        std::optional<PlanNode> tree;
        // Tables are read in FROM order; joined holds the indexes read so far, so a table can use
        // only join conditions to earlier tables.
        for (size_t i = 0; i < tables.size(); ++i) {
            bool indexed = false;
            PlanNode access = tableAccess(tables[i], conds, int(i), joined, indexed);
            if (!tree) {
                tree = std::move(access);
            } else {
                PlanNode join;
                bool viaJoin = false;
                // True when table i has any equality join condition, whether to an earlier or a
                // later table.
                for (const ColumnCondition& c : conds)
                    viaJoin = viaJoin || (c.table == int(i) && c.joinedTable >= 0);
                if (indexed && viaJoin) {
                    join.operation = QStringLiteral("NESTED LOOPS");
                    // The inner access runs once per outer row. Outer cost 3 and cardinality 10
                    // with an inner cost of 2 give 3 + 10 * 2 = 23.
                    join.cost = tree->cost + tree->cardinality * access.cost;
                    join.cardinality = std::max<qint64>(1, tree->cardinality * access.cardinality);
                } else {
                    join.operation = QStringLiteral("HASH JOIN");
                    join.cost = tree->cost + access.cost + 1;
                    // A joined pair keeps the larger side's cardinality; with no join condition
                    // the product models a cartesian product.
                    join.cardinality = std::max<qint64>(
                        1, viaJoin ? std::max(tree->cardinality, access.cardinality) : tree->cardinality * access.cardinality);
                }
                join.children.push_back(std::move(*tree));
                join.children.push_back(std::move(access));
                tree = std::move(join);
            }
            joined.push_back(int(i));
        }
        // Views and subqueries in FROM are joined after all plain tables, always by HASH JOIN
        // keeping the larger cardinality.
        for (PlanNode& o : others) {
            if (!tree) {
                tree = std::move(o);
                continue;
            }
            PlanNode join;
            join.operation = QStringLiteral("HASH JOIN");
            join.cost = tree->cost + o.cost + 1;
            join.cardinality = std::max(tree->cardinality, o.cardinality);
            join.children.push_back(std::move(*tree));
            join.children.push_back(std::move(o));
            tree = std::move(join);
        }
        if (!tree) {
            // FROM DUAL and the like.
            tree = PlanNode{QStringLiteral("FAST DUAL"), QString(), QString(), QString(), QString(), 0, 2, 1, 0, {}};
        }
        result = std::move(*tree);
        // Aggregation is detected from GROUP BY or from a select item that is itself an
        // unqualified, non-analytic COUNT, SUM, MIN, MAX or AVG call; one nested inside a larger
        // expression is not seen.
        bool aggregate = !sel.groupBy.empty();
        for (const SelectItem& it : sel.items)
            if (const auto* call = it.expr->as<CallExpr>(); call && !call->over && call->name.parts.size() == 1) {
                const QString f = call->name.last().text;
                aggregate = aggregate || f == QLatin1String("COUNT") || f == QLatin1String("SUM")
                            || f == QLatin1String("MIN") || f == QLatin1String("MAX") || f == QLatin1String("AVG");
            }
        auto above = [&](const char* operation, const char* options, qint64 cardinality) {
            PlanNode n;
            n.operation = QLatin1String(operation);
            n.options = QLatin1String(options);
            // The sort adds 1 to the cost only when it yields more than one row, so SORT AGGREGATE
            // keeps its child's cost.
            n.cost = result.cost + (cardinality > 1 ? 1 : 0);
            n.cardinality = cardinality;
            n.children.push_back(std::move(result));
            result = std::move(n);
        };
        if (aggregate)
            above("SORT", sel.groupBy.empty() ? "AGGREGATE" : "GROUP BY",
                  sel.groupBy.empty() ? 1 : std::max<qint64>(1, result.cardinality / 10));
        else if (sel.quantifier == SelectQuery::Quantifier::Distinct || sel.quantifier == SelectQuery::Quantifier::Unique)
            above("SORT", "UNIQUE", result.cardinality);
    }
    // Any SORT already on top, whether UNIQUE, GROUP BY or AGGREGATE, stands in for the ORDER BY
    // sort.
    if (!q.orderBy.empty() && result.operation != QLatin1String("SORT"))
        result = [&] {
            PlanNode n;
            n.operation = QStringLiteral("SORT");
            n.options = QStringLiteral("ORDER BY");
            n.cost = result.cost + 1;
            n.cardinality = result.cardinality;
            n.children.push_back(std::move(result));
            return n;
        }();
    return result;
}

// One plan row before it is written: id is its place in preorder, and position is 1-based among
// its siblings.
struct PlanRow {
    int id;
    std::optional<int> parent;
    int depth;
    int position;
    const PlanNode* node;
};

// Preorder numbering: a node gets the next id before its children, so parents always have lower
// ids, and the root gets 0 with no parent.
void flatten(const PlanNode& n, std::optional<int> parent, int depth, int position, std::vector<PlanRow>& out)
{
    const int id = int(out.size());
    out.push_back({id, parent, depth, position, &n});
    int p = 0;
    for (const PlanNode& c : n.children)
        flatten(c, id, depth + 1, ++p, out);
}

// UPDATE or DELETE: the rows it changes, found as a query would find them.
PlanNode changePlan(Compiler& compiler, Planner& planner, const Statement& target)
{
    const bool update = target.kind == StatementKind::Update;
    // Both statement kinds are read through the same target and WHERE fields, chosen by the
    // statement kind.
    const TableRef& ref = update ? *static_cast<const UpdateStatement&>(target).target
                                 : *static_cast<const DeleteStatement&>(target).target;
    const Expr* where = update ? static_cast<const UpdateStatement&>(target).where.get()
                               : static_cast<const DeleteStatement&>(target).where.get();
    const auto* t = ref.as<TableName>();
    if (!t)
        ora::raiseError(1732);
    const Compiler::Resolved r = compiler.resolveRelation(t->name);
    // A SELECT * with the statement's target and WHERE, cloned so the statement is left intact, is
    // planned to find the rows it changes.
    SelectQuery probe;
    auto star = std::make_unique<StarExpr>();
    SelectItem item;
    item.expr = std::move(star);
    probe.items.push_back(std::move(item));
    probe.from.push_back(TableRefPtr(ref.clone()));
    if (where)
        probe.where = ExprPtr(where->clone());
    PlanNode change;
    change.operation = update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
    change.owner = r.owner;
    change.object = r.name;
    PlanNode rows = planner.query(probe);
    change.cost = rows.cost;
    change.cardinality = rows.cardinality;
    // The change node inherits the probe's cost and cardinality; the statement root copies them
    // later in runExplain.
    change.children.push_back(std::move(rows));
    PlanNode root;
    root.operation = update ? QStringLiteral("UPDATE STATEMENT") : QStringLiteral("DELETE STATEMENT");
    root.children.push_back(std::move(change));
    return root;
}

// MERGE: the source joined with the target by the statement's ON, found as a query
// would find it and read through a view of that join.
PlanNode mergePlan(Compiler& compiler, Planner& planner, const MergeStatement& m)
{
    // The target's table name is resolved for the MERGE node's owner and name.
    const auto* t = m.target->as<TableName>();
    const Compiler::Resolved r = compiler.resolveRelation(t->name);
    SelectQuery probe;
    SelectItem item;
    item.expr = std::make_unique<StarExpr>();
    probe.items.push_back(std::move(item));
    // The source comes first, so the target is the later table. When ON compares its indexed
    // columns to the source's, it is reached by NESTED LOOPS.
    probe.from.push_back(TableRefPtr(m.source->clone()));
    probe.from.push_back(TableRefPtr(m.target->clone()));
    probe.where = ExprPtr(m.on->clone());
    PlanNode view;
    view.operation = QStringLiteral("VIEW");
    PlanNode rows = planner.query(probe);
    view.cost = rows.cost;
    view.cardinality = rows.cardinality;
    view.children.push_back(std::move(rows));
    PlanNode change;
    change.operation = QStringLiteral("MERGE");
    change.owner = r.owner;
    change.object = r.name;
    change.cost = view.cost;
    change.cardinality = view.cardinality;
    change.children.push_back(std::move(view));
    PlanNode root;
    root.operation = QStringLiteral("MERGE STATEMENT");
    root.children.push_back(std::move(change));
    return root;
}

}  // namespace

ora::ExecResult runExplain(Session& s, const ExplainPlanStatement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    (void)binds;
    const Statement& target = *st.statement;
    // The compiler resolves names and raises their errors before anything is written to the plan
    // table.
    Compiler compiler(s, s.server().catalog(), text);
    Planner planner(s, compiler);
    PlanNode root;
    switch (target.kind) {
    case StatementKind::Select: {
        const Query& q = *static_cast<const SelectStatement&>(target).query;
        // The query is compiled only to raise the errors a real run would; its result is not kept.
        compiler.compileQuery(q);
        root.operation = QStringLiteral("SELECT STATEMENT");
        root.children.push_back(planner.query(q));
        break;
    }
    case StatementKind::Insert: {
        const auto& ins = static_cast<const InsertStatement&>(target);
        const auto* t = ins.target->as<TableName>();
        if (t)
            compiler.resolveRelation(t->name);
        // An INSERT with VALUES has no child, so the root cost becomes 1 below.
        if (ins.query)
            compiler.compileQuery(*ins.query);
        root.operation = QStringLiteral("INSERT STATEMENT");
        if (ins.query)
            root.children.push_back(planner.query(*ins.query));
        break;
    }
    case StatementKind::Update:
    case StatementKind::Delete:
        root = changePlan(compiler, planner, target);
        break;
    case StatementKind::Merge:
        root = mergePlan(compiler, planner, static_cast<const MergeStatement&>(target));
        break;
    default:
        // Statements other than SELECT, INSERT, UPDATE, DELETE and MERGE cannot be explained:
        // error 905.
        ora::raiseError(905);
    }
    if (!root.children.empty()) {
        // The statement row takes its first child's cost and cardinality; with no child it keeps
        // its defaults, and cost is raised to at least 1.
        root.cost = root.children[0].cost;
        root.cardinality = root.children[0].cardinality;
    }
    root.cost = std::max<qint64>(1, root.cost);

    // The plan table: the columns it has of Oracle's.
    Name into;
    // Without INTO, the unqualified PLAN_TABLE is used and resolved as any name would be.
    if (st.into) {
        into = *st.into;
    } else {
        Ident plan;
        plan.text = QStringLiteral("PLAN_TABLE");
        into.parts.push_back(plan);
    }
    const RelationMeta* table = nullptr;
    try {
        // Resolving for INSERT checks the plan table exists and can be written before any row is
        // inserted.
        table = compiler.resolveRelation(into, QStringLiteral("INSERT")).relation;
    } catch (const ora::OracleError& e) {
        // A missing plan table reports ORA-02402 instead of ORA-00942; other errors pass through
        // unchanged.
        if (e.code() == 942)
            ora::raiseError(2402);
        throw;
    }
    std::vector<PlanRow> rows;
    // rows points into root's nodes, so root must outlive the insert loop below.
    flatten(root, std::nullopt, 0, 0, rows);
    const QString statementId = st.statementId.value_or(QString());
    // One timestamp for all rows of this plan.
    const ora::Value now = ora::Value::date(s.server().now());
    // The target is qualified with the first name part only when INTO gave an owner.
    const QString tableName = into.parts.size() > 1 ? sqlIdent(into.parts[0].text) + QLatin1Char('.') + sqlIdent(into.last().text)
                                                    : sqlIdent(into.last().text);
    for (const PlanRow& r : rows) {
        const PlanNode& n = *r.node;
        // Empty texts become null values, so a missing statement id or options are written as
        // NULL.
        auto text = [](const QString& t) { return t.isEmpty() ? ora::Value() : ora::Value::text(t); };
        const std::vector<std::pair<const char*, ora::Value>> values = {
            {"STATEMENT_ID", text(statementId)},
            {"TIMESTAMP", now},
            {"OPERATION", text(n.operation)},
            {"OPTIONS", text(n.options)},
            {"OBJECT_OWNER", text(n.owner)},
            {"OBJECT_NAME", text(n.object)},
            {"OBJECT_TYPE", text(n.objectType)},
            {"OPTIMIZER", r.id == 0 ? text(QStringLiteral("ALL_ROWS")) : ora::Value()},
            {"SEARCH_COLUMNS", n.searchColumns ? ora::Value::integer(n.searchColumns) : ora::Value()},
            {"ID", ora::Value::integer(r.id)},
            {"PARENT_ID", r.parent ? ora::Value::integer(*r.parent) : ora::Value()},
            {"DEPTH", ora::Value::integer(r.depth)},
            // The statement's row holds the plan's cost in POSITION.
            {"POSITION", ora::Value::integer(r.id == 0 ? n.cost : r.position)},
            {"COST", ora::Value::integer(n.cost)},
            {"CARDINALITY", ora::Value::integer(n.cardinality)},
            {"IO_COST", ora::Value::integer(n.cost)},
        };
        QStringList cols;
        QStringList marks;
        std::vector<ora::Bind> b;
        for (const auto& [name, value] : values) {
            // Only columns the plan table actually has are written, so a plan table with fewer
            // columns still works.
            if (table->columnIndex(QLatin1String(name)) < 0)
                continue;
            cols << QLatin1String(name);
            // Placeholders and bind names are numbered together from the bind count, giving V0, V1
            // and so on for the columns kept.
            marks << QStringLiteral(":V%1").arg(b.size());
            ora::Bind bind;
            bind.name = QStringLiteral("V%1").arg(b.size());
            bind.value = value;
            // Dates bind as DATE and numbers as NUMBER; other values bind as VARCHAR2.
            bind.type = value.kind() == ora::Value::Kind::Date ? ora::Type::Date
                        : value.isNumber()                     ? ora::Type::Number
                                                               : ora::Type::Varchar2;
            b.push_back(bind);
        }
        // One internal INSERT per plan row, in id order, so the statement row is written first.
        s.runInternal(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(tableName, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      b);
    }
    ora::ExecResult result;
    // EXPLAIN PLAN returns no rows and no row count, only the plain result kind.
    result.kind = ora::ExecResult::Kind::Other;
    return result;
}

}  // namespace sim
