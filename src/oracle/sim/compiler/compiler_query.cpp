// Queries: FROM lists with outer joins, hierarchies, ROWNUM, grouping, ordering,
// compound queries and FOR UPDATE.
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/compiler/compiler_p.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/sql/printer.h"
#include "oracle/sim/stackguard.h"

#include <initializer_list>

namespace sim {

using namespace sql;

namespace {

void splitAnd(const Expr* e, std::vector<const Expr*>& out)
{
    if (!e)
        return;
    if (const auto* b = e->as<BinaryExpr>(); b && b->op == BinaryOp::And && e->parens == 0) {
        splitAnd(b->left.get(), out);
        splitAnd(b->right.get(), out);
        return;
    }
    if (const auto* b = e->as<BinaryExpr>(); b && b->op == BinaryOp::And) {
        splitAnd(b->left.get(), out);
        splitAnd(b->right.get(), out);
        return;
    }
    out.push_back(e);
}

bool isRownum(const Expr* e)
{
    const auto* n = e ? e->as<NameExpr>() : nullptr;
    return n && n->name.parts.size() == 1 && !n->name.parts[0].quoted && n->name.parts[0].text == QLatin1String("ROWNUM");
}

bool isConstantExpr(const Expr* e)
{
    if (!e)
        return false;
    switch (e->kind) {
    case ExprKind::Literal:
    case ExprKind::Bind:
        return true;
    case ExprKind::Unary:
        return isConstantExpr(static_cast<const UnaryExpr*>(e)->operand.get());
    case ExprKind::Binary: {
        const auto* b = static_cast<const BinaryExpr*>(e);
        return !isComparison(b->op) && b->op != BinaryOp::And && b->op != BinaryOp::Or
               && isConstantExpr(b->left.get()) && isConstantExpr(b->right.get());
    }
    default:
        return false;
    }
}

QString orderSuffix(const OrderItem& o)
{
    QString s = o.descending ? QStringLiteral(" DESC") : QString();
    bool nullsFirst = o.descending;  // Oracle: NULL sorts as the greatest value
    if (o.nulls == OrderItem::Nulls::First)
        nullsFirst = true;
    else if (o.nulls == OrderItem::Nulls::Last)
        nullsFirst = false;
    return s + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
}

bool usesPrior(const Expr& e)
{
    if (const auto* u = e.as<UnaryExpr>(); u && u->op == UnaryExpr::Op::Prior)
        return true;
    bool found = false;
    forEachChild(e, [&](const Expr& x) { found = found || usesPrior(x); });
    return found;
}

bool compatibleForSet(const SqlType& a, const SqlType& b)
{
    using K = SqlType::Kind;
    auto group = [](K k) {
        switch (k) {
        case K::Number: return 1;
        case K::Date: return 2;
        case K::Blob:
        case K::Raw: return 3;
        case K::Null: return 0;
        default: return 4;
        }
    };
    const int ga = group(a.kind);
    const int gb = group(b.kind);
    return ga == 0 || gb == 0 || ga == gb;
}

// A block whose only table is SYS.DUAL and that reads nothing of it (no column, no
// ROWID, no hierarchy: only its one row) needs no table, as Oracle's FAST DUAL: without
// one SQLite starts no read of the database file. `texts` are the block's SQL texts.
bool readsNothingOfDual(const Compiler::Impl::Level& lv, const QString& fromSql,
                        std::initializer_list<QStringList> texts)
{
    if (lv.items.size() != 1 || lv.connectBy || !lv.levelSql.isEmpty())
        return false;
    const Compiler::Impl::Item& it = lv.items.front();
    if (it.baseOwner != QLatin1String("SYS") || it.baseTable != QLatin1String("DUAL") || it.fromSql != fromSql)
        return false;
    for (const QStringList& list : texts)
        for (const QString& text : list)
            if (text.contains(it.sqlAlias))
                return false;
    return true;
}

}  // namespace

std::vector<const Expr*> Compiler::Impl::conjunctsOf(const Expr* e)
{
    std::vector<const Expr*> out;
    splitAnd(e, out);
    return out;
}

std::optional<QString> Compiler::Impl::rownumLimit(const Expr& c)
{
    const auto* b = c.as<BinaryExpr>();
    if (!b || !isComparison(b->op))
        return std::nullopt;
    const Expr* value = nullptr;
    BinaryOp op = b->op;
    if (isRownum(b->left.get()) && isConstantExpr(b->right.get())) {
        value = b->right.get();
    } else if (isRownum(b->right.get()) && isConstantExpr(b->left.get())) {
        value = b->left.get();
        switch (op) {  // e > ROWNUM is ROWNUM < e
        case BinaryOp::Gt: op = BinaryOp::Lt; break;
        case BinaryOp::Ge: op = BinaryOp::Le; break;
        case BinaryOp::Lt: op = BinaryOp::Gt; break;
        case BinaryOp::Le: op = BinaryOp::Ge; break;
        default: break;
        }
    }
    if (!value || (op != BinaryOp::Lt && op != BinaryOp::Le && op != BinaryOp::Eq))
        return std::nullopt;
    Level empty;
    const CExpr v = toNumber(expr(*value, empty), value->pos);
    if (op == BinaryOp::Lt)
        return QStringLiteral("max(0,CAST(ora_ceil(%1) AS INTEGER)-1)").arg(v.sql);
    if (op == BinaryOp::Le)
        return QStringLiteral("max(0,CAST(ora_floor(%1) AS INTEGER))").arg(v.sql);
    return QStringLiteral("(CASE WHEN (%1)=1 THEN 1 ELSE 0 END)").arg(v.sql);
}

QString Compiler::Impl::resultName(const SelectItem& item) const
{
    if (item.alias)
        return item.alias->text;
    if (const auto* n = item.expr->as<NameExpr>())
        return n->name.last().text;
    // Oracle names the column after the expression: upper case, blanks removed.
    QString src = item.expr->sourceIn(text);
    QString r;
    bool inString = false;
    for (const QChar ch : src) {
        if (ch == QLatin1Char('\''))
            inString = !inString;
        if (!inString && ch.isSpace())
            continue;
        r += ch;
    }
    r = r.toUpper();
    return r.left(30);
}

Compiler::Impl::QueryOut Compiler::Impl::query(const Query& q, Level* parent, bool top)
{
    if (stackIsLow())
        fail(3095, q.pos, {QString::number(Parser::kMaxNesting)});
    for (const WithItem& w : q.with)
        withItem(w, parent);
    if (q.kind == QueryKind::Select)
        return select(static_cast<const SelectQuery&>(q), parent, top);
    return compound(static_cast<const CompoundQuery&>(q), parent);
}

// WITH name [(columns)] AS (query): a common table the query's blocks can name.
void Compiler::Impl::withItem(const WithItem& w, Level* parent)
{
    QueryOut o = query(*w.query, parent, false);
    Cte cte;
    cte.sqlName = QStringLiteral("\"$w%1\"").arg(++aliasCounter);
    cte.columns = o.columns;
    if (!w.columns.empty()) {
        if (w.columns.size() != cte.columns.size())
            fail(1789, w.pos);
        for (size_t i = 0; i < w.columns.size(); ++i)
            cte.columns[i].info.name = w.columns[i].text;
    }
    QStringList names;
    for (const ResultColumn& c : cte.columns)
        names << sqlIdent(c.info.name);
    ctes << QStringLiteral("%1(%2) AS (%3)").arg(cte.sqlName, names.join(QLatin1Char(',')), o.sql);
    cteMap.insert(w.name.text, cte);
}

// The set operations: UNION [ALL], INTERSECT and MINUS of two queries.
Compiler::Impl::QueryOut Compiler::Impl::compound(const CompoundQuery& c, Level* parent)
{
    QueryOut left = query(*c.left, parent, false);
    QueryOut right = query(*c.right, parent, false);
    if (left.columns.size() != right.columns.size())
        fail(1789, c.right->pos);
    for (size_t i = 0; i < left.columns.size(); ++i) {
        if (!compatibleForSet(left.columns[i].type, right.columns[i].type))
            fail(1790, c.right->pos);
        if (left.columns[i].type.kind == SqlType::Kind::Null)
            left.columns[i].type = right.columns[i].type;
        // Text of a compound is as long as the longest of its branches; CHAR of different
        // lengths becomes VARCHAR2.
        if (left.columns[i].type.isTextual() && right.columns[i].type.isTextual()) {
            SqlType& t = left.columns[i].type;
            const SqlType& r = right.columns[i].type;
            t.isChar = t.isChar && r.isChar && t.length == r.length;
            t.length = std::max(t.length, r.length);
        }
        left.columns[i].info.baseOwner.clear();
        left.columns[i].info.baseTable.clear();
        left.columns[i].info.baseColumn.clear();
        left.columns[i].info.type = left.columns[i].type.oraType();
    }
    auto operand = [](const QueryOut& o) {
        return o.simple ? o.sql : QStringLiteral("SELECT * FROM (%1)").arg(o.sql);
    };
    QString op;
    switch (c.op) {
    case CompoundQuery::Op::Union: op = QStringLiteral(" UNION "); break;
    case CompoundQuery::Op::UnionAll: op = QStringLiteral(" UNION ALL "); break;
    case CompoundQuery::Op::Intersect: op = QStringLiteral(" INTERSECT "); break;
    case CompoundQuery::Op::Minus: op = QStringLiteral(" EXCEPT "); break;
    }
    // SQLite joins compound operators from the left, and takes at most 500 SELECTs in
    // one compound: a compound right operand needs a subquery of its own, unless it joins
    // with the same associative operator (long chains of those come balanced), and so
    // does a left one grown too long.
    constexpr int kTermsInOneCompound = 250;
    const bool rightJoins = c.right->kind == QueryKind::Compound && right.simple && c.op != CompoundQuery::Op::Minus
                            && static_cast<const CompoundQuery&>(*c.right).op == c.op;
    const bool rightFlat = rightJoins && right.terms < kTermsInOneCompound;
    const int rightTerms = rightFlat ? right.terms : 1;
    const QString rightSql = rightFlat ? right.sql
                             : (c.right->kind == QueryKind::Compound || !right.simple)
                                 ? QStringLiteral("SELECT * FROM (%1)").arg(right.sql)
                                 : right.sql;
    const bool leftFlat = c.left->kind == QueryKind::Compound && left.simple
                          && left.terms + rightTerms <= 2 * kTermsInOneCompound;
    QueryOut out;
    out.columns = left.columns;
    out.terms = (leftFlat ? left.terms : 1) + rightTerms;
    out.sql = (leftFlat ? left.sql
               : c.left->kind == QueryKind::Compound && left.simple ? QStringLiteral("SELECT * FROM (%1)").arg(left.sql)
                                                                     : operand(left))
              + op + rightSql;
    out.simple = c.orderBy.empty();
    if (!c.orderBy.empty())
        compoundOrder(c, out);
    if (c.forUpdate)
        fail(1786, c.forUpdate->pos);
    return out;
}

// ORDER BY of a compound: by result columns only, named or by position.
void Compiler::Impl::compoundOrder(const CompoundQuery& c, QueryOut& out)
{
    QStringList order;
    // SQLite orders a compound by its result columns only; a number column that may
    // hold exact decimals (kept as text) is ordered by its key over the compound as a
    // subquery, where a uniquely named column can be called by its name.
    bool byKey = false;
    auto uniqueName = [&](int position) {
        const QString& name = out.columns[size_t(position) - 1].info.name;
        return std::count_if(out.columns.begin(), out.columns.end(),
                             [&](const ResultColumn& rc) { return rc.info.name == name; })
               == 1;
    };
    for (const OrderItem& o : c.orderBy) {
        int position = 0;
        if (const auto* lit = o.expr->as<LiteralExpr>(); lit && lit->type == LiteralExpr::Type::Number) {
            position = lit->value.toInt();
            if (position < 1 || position > int(out.columns.size()))
                fail(1785, o.pos);
        } else if (const auto* n = o.expr->as<NameExpr>()) {
            for (size_t i = 0; i < out.columns.size(); ++i)
                if (out.columns[i].info.name == n->name.last().text)
                    position = int(i) + 1;
        }
        if (!position)
            fail(1785, o.pos);
        CExpr column;
        column.type = out.columns[size_t(position) - 1].type;
        if (mayBeExactDecimal(column) && uniqueName(position)) {
            byKey = true;
            order << QStringLiteral("ora_numkey(%1)").arg(sqlIdent(out.columns[size_t(position) - 1].info.name))
                         + orderSuffix(o);
        } else {
            order << QString::number(position) + orderSuffix(o);
        }
    }
    if (byKey)
        out.sql = QStringLiteral("SELECT * FROM (%1)").arg(out.sql);
    out.sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
}

// ORDER SIBLINGS BY's keys over the rows of a hierarchy before it is built: a position
// or an alias stands for its select item; LEVEL is one value among siblings.
QStringList Compiler::Impl::siblingKeys(const SelectQuery& q, Level& lv)
{
    QStringList keys;
    const QString level = std::exchange(lv.levelSql, QStringLiteral("1"));
    for (const OrderItem& o : q.orderBy) {
        const Expr* e = o.expr.get();
        if (const auto* lit = e->as<LiteralExpr>(); lit && lit->type == LiteralExpr::Type::Number) {
            const int position = lit->value.toInt();
            if (position < 1 || position > int(q.items.size()) || q.items[size_t(position) - 1].expr->as<StarExpr>())
                fail(1785, o.pos);
            e = q.items[size_t(position) - 1].expr.get();
        } else if (const auto* n = e->as<NameExpr>(); n && n->name.parts.size() == 1) {
            for (const SelectItem& si : q.items)
                if (si.alias && si.alias->text == n->name.last().text) {
                    e = si.expr.get();
                    break;
                }
        }
        keys << numberSortKey(asValue(expr(*e, lv), e->pos)) + orderSuffix(o);
    }
    lv.levelSql = level;
    return keys;
}

namespace {

bool isGroupingCall(const Expr& e, const char* name)
{
    const auto* c = e.as<CallExpr>();
    return c && c->name.parts.size() == 1 && c->name.parts[0].text == QLatin1String(name) && !c->over;
}

// In the select list or HAVING of one grouping set: a group expression rolled up in it is
// NULL, GROUPING(x) is 1 for such an x and 0 otherwise; arguments of aggregates stay.
void forGroupingSet(ExprPtr& e, const QSet<QString>& rolledUp)
{
    if (!e)
        return;
    if (isGroupingCall(*e, "GROUPING") && e->as<CallExpr>()->args.size() == 1) {
        auto lit = std::make_unique<LiteralExpr>();
        lit->type = LiteralExpr::Type::Number;
        lit->value = rolledUp.contains(printExpr(*e->as<CallExpr>()->args[0].value)) ? QStringLiteral("1") : QStringLiteral("0");
        lit->pos = e->pos;
        lit->end = e->end;
        e = std::move(lit);
        return;
    }
    if (rolledUp.contains(printExpr(*e))) {
        auto null = std::make_unique<LiteralExpr>();
        null->type = LiteralExpr::Type::Null;
        null->pos = e->pos;
        null->end = e->end;
        e = std::move(null);
        return;
    }
    if (const auto* c = e->as<CallExpr>(); c && c->name.parts.size() == 1 && Compiler::Impl::isAggregateName(c->name.parts[0].text))
        return;
    forEachChild(*e, [&](ExprPtr& child) { forGroupingSet(child, rolledUp); });
}

}  // namespace

// GROUP BY ROLLUP (a, b) / CUBE (a, b) beside plain group expressions: the query once for
// each grouping set, UNION ALL, the rolled-up expressions NULL in the sets without them;
// ordered by the group expressions of the select list (subtotals after their rows) unless
// the query orders it. Null when the query has neither.
const Query* Compiler::Impl::groupingSets(const SelectQuery& q)
{
    bool any = false;
    for (const ExprPtr& g : q.groupBy)
        any = any || isGroupingCall(*g, "ROLLUP") || isGroupingCall(*g, "CUBE");
    if (!any)
        return nullptr;
    std::vector<std::vector<const Expr*>> sets(1);
    std::vector<const Expr*> all;
    for (const ExprPtr& g : q.groupBy) {
        const bool rollup = isGroupingCall(*g, "ROLLUP");
        if (!rollup && !isGroupingCall(*g, "CUBE")) {
            for (auto& s : sets)
                s.push_back(g.get());
            all.push_back(g.get());
            continue;
        }
        const auto& args = g->as<CallExpr>()->args;
        if (args.empty() || args.size() > 12)
            fail(909, g->pos);
        std::vector<std::vector<const Expr*>> grown;
        for (const auto& s : sets) {
            const int n = int(args.size());
            // ROLLUP: the first k for k = n .. 0; CUBE: every subset, the whole first.
            for (int k = rollup ? n : (1 << n) - 1; k >= 0; --k) {
                std::vector<const Expr*> next = s;
                for (int i = 0; i < n; ++i)
                    if (rollup ? i < k : (k & (1 << i)) != 0)
                        next.push_back(args[size_t(i)].value.get());
                grown.push_back(std::move(next));
            }
        }
        sets = std::move(grown);
        for (const CallArg& a : args)
            all.push_back(a.value.get());
    }
    QSet<QString> allText;
    for (const Expr* e : all)
        allText.insert(printExpr(*e));
    QueryPtr result;
    for (const auto& set : sets) {
        auto s = std::unique_ptr<SelectQuery>(static_cast<SelectQuery*>(q.clone().release()));
        s->with.clear();
        s->orderBy.clear();
        s->groupBy.clear();
        QSet<QString> rolledUp = allText;
        for (const Expr* e : set) {
            s->groupBy.emplace_back(e->clone());
            rolledUp.remove(printExpr(*e));
        }
        for (SelectItem& item : s->items) {
            // A rolled-up column keeps its name.
            if (!item.alias && rolledUp.contains(printExpr(*item.expr)))
                if (const auto* n = item.expr->as<NameExpr>())
                    item.alias = n->name.last();
            forGroupingSet(item.expr, rolledUp);
        }
        forGroupingSet(s->having, rolledUp);
        if (!result) {
            result = std::move(s);
            continue;
        }
        auto c = std::make_unique<CompoundQuery>();
        c->op = CompoundQuery::Op::UnionAll;
        c->pos = q.pos;
        c->end = q.end;
        c->left = std::move(result);
        c->right = std::move(s);
        result = std::move(c);
    }
    result->orderBy = q.orderBy;
    if (q.orderBy.empty()) {
        QSet<int> used;
        for (const Expr* e : all)
            for (size_t i = 0; i < q.items.size(); ++i)
                if (!used.contains(int(i)) && printExpr(*q.items[i].expr) == printExpr(*e)) {
                    used.insert(int(i));
                    OrderItem o;
                    auto lit = std::make_unique<LiteralExpr>();
                    lit->type = LiteralExpr::Type::Number;
                    lit->value = QString::number(i + 1);
                    o.expr = std::move(lit);
                    o.nulls = OrderItem::Nulls::Last;
                    o.pos = q.pos;
                    result->orderBy.push_back(std::move(o));
                    break;
                }
    }
    written.push_back(std::move(result));
    return written.back().get();
}

namespace {

// The FROM entry that holds the item, -1 for none.
int entryOfItem(const std::vector<Compiler::Impl::FromEntry>& entries, int item)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (item >= entries[i].firstItem && item < entries[i].lastItem)
            return int(i);
    return -1;
}

}  // namespace

// FROM: every entry compiled in order; outer-joined entries are found in WHERE.
std::vector<Compiler::Impl::FromEntry> Compiler::Impl::fromEntries(const SelectQuery& q, Level& lv)
{
    std::vector<FromEntry> entries;
    const IndexAccess outerAccess = indexAccess;
    indexAccess = IndexAccess(q.hint, conjunctsOf(q.where.get()));
    for (const TableRefPtr& ref : q.from) {
        FromEntry e;
        e.firstItem = lv.items.size();
        e.sql = fromEntry(*ref, lv);
        e.lastItem = lv.items.size();
        entries.push_back(e);
    }
    indexAccess = outerAccess;
    return entries;
}

// WHERE: ROWNUM limits, outer-join conditions (which go to the entries they join) and the
// rest.
Compiler::Impl::WhereParts Compiler::Impl::whereParts(const SelectQuery& q, Level& lv, std::vector<FromEntry>& entries)
{
    WhereParts parts;
    std::vector<const Expr*> conjuncts;
    splitAnd(q.where.get(), conjuncts);
    for (const Expr* c : conjuncts) {
        if (const std::optional<QString> n = rownumLimit(*c)) {
            parts.limit = parts.limit ? QStringLiteral("min(%1,%2)").arg(*parts.limit, *n) : *n;
            continue;
        }
        if (!containsOuterMark(*c) || !outerJoinCondition(*c, lv, entries))
            parts.rest.push_back(c);
    }
    return parts;
}

// A condition with (+) marks: it joins the entry that carries the marks (the optional
// side) after the entries it reads. False when no entry of the block carries them.
bool Compiler::Impl::outerJoinCondition(const Expr& c, Level& lv, std::vector<FromEntry>& entries)
{
    lv.touched.clear();
    const CExpr cc = condition(c, lv);
    int outer = -1;
    std::function<void(const Expr&)> find = [&](const Expr& x) {
        if (const auto* n = x.as<NameExpr>(); n && n->outerJoin) {
            const QString q1 = n->name.parts.size() > 1 ? n->name.parts[n->name.parts.size() - 2].text : QString();
            for (int i = 0; i < lv.items.size(); ++i) {
                bool match = false;
                if (!q1.isEmpty())
                    match = lv.items[i].qualifier == q1;
                else
                    for (const Column& col : lv.items[i].columns)
                        match = match || col.name == n->name.last().text;
                if (match) {
                    const int e = entryOfItem(entries, i);
                    if (outer >= 0 && outer != e)
                        fail(1468, n->pos);
                    outer = e;
                }
            }
        }
        forEachChild(x, find);
    };
    find(c);
    if (outer < 0)
        return false;
    entries[outer].outerConds << cc.sql;
    for (int t : std::as_const(lv.touched)) {
        const int e = entryOfItem(entries, t);
        if (e >= 0 && e != outer)
            entries[outer].dependsOn.insert(e);
    }
    return true;
}

// The FROM text: inner entries first, then the outer-joined ones once what they depend on
// is there.
QString Compiler::Impl::joinedFrom(const std::vector<FromEntry>& entries, const Pos& at) const
{
    std::vector<bool> placed(entries.size(), false);
    QStringList inner;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].outerConds.isEmpty()) {
            inner << entries[i].sql;
            placed[i] = true;
        }
    QString fromSql = inner.join(QLatin1Char(','));
    bool progress = true;
    while (progress) {
        progress = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (placed[i])
                continue;
            bool ready = true;
            for (int dep : std::as_const(entries[i].dependsOn))
                ready = ready && placed[dep];
            if (!ready)
                continue;
            const QString on = entries[i].outerConds.join(QStringLiteral(" AND "));
            fromSql = fromSql.isEmpty() ? entries[i].sql
                                        : fromSql + QStringLiteral(" LEFT JOIN ") + entries[i].sql
                                              + QStringLiteral(" ON ") + on;
            placed[i] = true;
            progress = true;
        }
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (!placed[i])
            fail(1416, at);  // two tables cannot be outer-joined to each other
    return fromSql;
}

// The rows a hierarchy is built of, the common table `base`: the one entry's columns
// named `names`, its ROWID and each row's number among its siblings.
void Compiler::Impl::hierarchyBase(const SelectQuery& q, Level& lv, const QString& base, const QStringList& names,
                                   const QString& fromSql)
{
    const Item& it = lv.items[0];
    QStringList baseCols;
    for (int i = 0; i < it.columns.size(); ++i)
        baseCols << QStringLiteral("%1 AS %2").arg(it.columns[i].sql, names[i]);
    baseCols << (it.ridSql.isEmpty() ? QStringLiteral("NULL") : it.ridSql) + QStringLiteral(" AS \"$rid\"");
    // Each row's number among its siblings: ORDER SIBLINGS BY numbers the rows in its
    // own order; otherwise a table's own row id, which leaves the base a plain view of
    // the table, so that each step of the recursion finds the children through the
    // table's indexes (numbering the rows would make SQLite copy the table and scan
    // the copy at every step).
    const QStringList siblingOrder = q.orderSiblings ? siblingKeys(q, lv) : QStringList();
    const bool rowIds = siblingOrder.isEmpty() && !it.ridSql.isEmpty();
    baseCols << (rowIds ? it.ridSql
                        : QStringLiteral("row_number() OVER (%1)")
                              .arg(siblingOrder.isEmpty() ? QString()
                                                          : QStringLiteral("ORDER BY ") + siblingOrder.join(QLatin1Char(','))))
                    + QStringLiteral(" AS \"$n\"");
    ctes << QStringLiteral("%1 AS %2(SELECT %3 FROM %4)")
                .arg(base, rowIds ? QStringLiteral("NOT MATERIALIZED ") : QString(), baseCols.join(QLatin1Char(',')), fromSql);
}

// SYS_CONNECT_BY_PATH(value, separator) of the select list and ORDER BY: a column of the
// hierarchy each row extends from its parent's. `cb` reads the base row as "c".
Compiler::Impl::PathColumns Compiler::Impl::connectByPathColumns(const SelectQuery& q, Level& cb)
{
    PathColumns paths;
    std::function<void(const Expr&)> findPaths = [&](const Expr& e) {
        if (const auto* c = e.as<CallExpr>();
            c && c->name.parts.size() == 1 && c->name.parts[0].text == QLatin1String("SYS_CONNECT_BY_PATH") && c->args.size() == 2)
            paths.calls.push_back(c);
        forEachChild(e, findPaths);
    };
    for (const SelectItem& si : q.items)
        findPaths(*si.expr);
    for (const OrderItem& o : q.orderBy)
        findPaths(*o.expr);
    for (size_t k = 0; k < paths.calls.size(); ++k) {
        cb.levelSql = QStringLiteral("1");
        const auto& args = paths.calls[k]->args;
        const QString piece = QStringLiteral("ifnull(%1,'')||ifnull(%2,'')")
                                  .arg(toText(asValue(expr(*args[1].value, cb), args[1].value->pos)).sql,
                                       toText(asValue(expr(*args[0].value, cb), args[0].value->pos)).sql);
        paths.columns += QStringLiteral(",\"$sp%1\"").arg(k);
        paths.starts += QLatin1Char(',') + piece;
        paths.steps += QStringLiteral(",p.\"$sp%1\"||%2").arg(k).arg(piece);
    }
    return paths;
}

// Hierarchical queries: a recursive query over the one FROM entry, which takes the
// entry's place; returns the new FROM text.
QString Compiler::Impl::hierarchy(const SelectQuery& q, Level& lv, Level* parent, const QString& fromSql)
{
    if (lv.items.size() != 1)
        fail(1437, q.connectBy->pos);
    Item& it = lv.items[0];
    const QString base = QStringLiteral("\"$cb%1\"").arg(++aliasCounter);
    const QString hier = QStringLiteral("\"$h%1\"").arg(aliasCounter);
    QStringList names;
    for (int i = 0; i < it.columns.size(); ++i)
        names << QStringLiteral("\"$c%1\"").arg(i);
    hierarchyBase(q, lv, base, names, fromSql);
    // START WITH and CONNECT BY see the base row as "c" and the parent as "p".
    Level cb;
    cb.parent = parent;
    Item rowItem = it;
    for (int i = 0; i < rowItem.columns.size(); ++i) {
        rowItem.columns[i].sql = QStringLiteral("c.\"$c%1\"").arg(i);
        rowItem.columns[i].priorSql = QStringLiteral("p.\"$c%1\"").arg(i);
    }
    rowItem.ridSql = QStringLiteral("c.\"$rid\"");
    rowItem.priorRidSql = QStringLiteral("p.\"$rid\"");
    cb.items.push_back(rowItem);
    cb.connectBy = true;
    cb.levelSql = QStringLiteral("1");
    const QString startWith = q.startWith ? condition(*q.startWith, cb).sql : QStringLiteral("1");
    cb.levelSql = QStringLiteral("(p.\"$lvl\"+1)");
    const QString connect = condition(*q.connectBy, cb).sql;
    const PathColumns pathColumns = connectByPathColumns(q, cb);
    const QString all = names.join(QStringLiteral(",c."));
    // A condition without PRIOR (CONNECT BY LEVEL <= n) repeats rows by design: its
    // rows leave SQLite's queue of the recursion (first in, first out) level by level;
    // ORDER SIBLINGS BY orders the rows of one level among themselves. With PRIOR the
    // queue hands out the deepest row first (of one level the first in the siblings'
    // order), which is the hierarchy's depth-first order, numbered as the rows come.
    // A row met again below itself is a loop in the data: NOCYCLE leaves it out, which
    // takes the path of row numbers above each row; otherwise a row deeper than the
    // base has rows must be on its own path, and the query fails as Oracle's does
    // (ORA-01436). Only NOCYCLE carries the paths, whose length grows with the depth;
    // otherwise "$path" holds the row's number among its siblings.
    const bool prior = usesPrior(*q.connectBy);
    const bool paths = prior && q.noCycle;
    const QString pathStep = paths   ? QStringLiteral("p.\"$path\"||printf('%08d/',c.\"$n\")")
                             : prior ? QStringLiteral("c.\"$n\"")
                             : q.orderSiblings ? QStringLiteral("printf('%010d/%08d',p.\"$lvl\"+1,c.\"$n\")")
                                               : QStringLiteral("printf('%010d',p.\"$lvl\"+1)");
    const QString pathStart = paths   ? QStringLiteral("printf('/%08d/',c.\"$n\")")
                              : prior ? QStringLiteral("c.\"$n\"")
                              : q.orderSiblings ? QStringLiteral("printf('%010d/%08d',1,c.\"$n\")")
                                                : QStringLiteral("printf('%010d',1)");
    const QString loopCheck = paths ? QStringLiteral(" WHERE instr(p.\"$path\",printf('/%08d/',c.\"$n\"))=0")
                                    : QString();
    // The level of a row found (not of a parent SQLite looks at, which may have none).
    const QString levelStep = prior && !paths
                                  ? QStringLiteral("ora_connect_level(p.\"$lvl\"+1,(SELECT count(*) FROM %1))").arg(base)
                                  : QStringLiteral("p.\"$lvl\"+1");
    const QString depthFirst = prior && !paths ? QStringLiteral(" ORDER BY %1 DESC,%2")
                                                     .arg(names.size() + 2)
                                                     .arg(names.size() + 3)
                                               : QString();
    ctes << QStringLiteral(
                "%1(%2,\"$rid\",\"$lvl\",\"$path\"%12) AS ("
                "SELECT c.%3,c.\"$rid\",1,%7 FROM %4 AS c WHERE %5 "
                "UNION ALL SELECT c.%3,c.\"$rid\",%11,%8 "
                "FROM %4 AS c JOIN %1 AS p ON (%6)%9%10)")
                .arg(hier, names.join(QLatin1Char(',')), all, base, startWith, connect, pathStart + pathColumns.starts,
                     pathStep + pathColumns.steps, loopCheck, depthFirst, levelStep, pathColumns.columns);
    const QString h = newAlias();
    for (int i = 0; i < it.columns.size(); ++i)
        it.columns[i].sql = QStringLiteral("%1.\"$c%2\"").arg(h, QString::number(i));
    if (!it.ridSql.isEmpty())
        it.ridSql = h + QStringLiteral(".\"$rid\"");
    it.sqlAlias = h;
    lv.levelSql = h + QStringLiteral(".\"$lvl\"");
    lv.connectBy = true;
    for (size_t k = 0; k < pathColumns.calls.size(); ++k)
        lv.connectByPaths.insert(pathColumns.calls[k], QStringLiteral("%1.\"$sp%2\"").arg(h, QString::number(k)));
    // Without PRIOR the level order needs no sort, unless ORDER SIBLINGS BY sorts
    // within the levels.
    if (!depthFirst.isEmpty())
        lv.hierarchyOrder = h + QStringLiteral(".\"$seq\"");
    else if (prior || q.orderSiblings)
        lv.hierarchyOrder = h + QStringLiteral(".\"$path\"");
    return depthFirst.isEmpty() ? hier + QStringLiteral(" AS ") + h
                                : QStringLiteral("(SELECT *,row_number() OVER () AS \"$seq\" FROM %1) AS %2").arg(hier, h);
}

// The WHERE text of the rest of the conditions. ROWNUM beyond a plain limit, or a limit
// that must come before grouping, DISTINCT or ORDER BY: the rows that pass the conditions
// without ROWNUM (and the limit) are read in a derived table, numbered when ROWNUM is
// read, which takes the place of the FROM text; the limit is then used up.
QString Compiler::Impl::whereClause(const SelectQuery& q, Level& lv, WhereParts& where, bool limitInside, QString& fromSql)
{
    const std::vector<const Expr*>& rest = where.rest;
    bool needRownum = false;
    for (const Expr* c : rest)
        needRownum = needRownum || usesRownum(*c);
    for (const SelectItem& si : q.items)
        needRownum = needRownum || usesRownum(*si.expr);
    for (const OrderItem& o : q.orderBy)
        needRownum = needRownum || usesRownum(*o.expr);
    for (const ExprPtr& g : q.groupBy)
        needRownum = needRownum || usesRownum(*g);
    if (q.having)
        needRownum = needRownum || usesRownum(*q.having);

    if (!needRownum && !limitInside) {
        QStringList w;
        for (const Expr* c : rest)
            w << condition(*c, lv).sql;
        return w.join(QStringLiteral(" AND "));
    }
    QStringList w;
    for (const Expr* c : rest)
        if (!usesRownum(*c))
            w << condition(*c, lv).sql;
    QStringList cols;
    const QString d = newAlias();
    int n = 0;
    for (Item& it : lv.items) {
        for (Column& col : it.columns) {
            cols << QStringLiteral("%1 AS \"$d%2\"").arg(col.sql, QString::number(n));
            col.sql = QStringLiteral("%1.\"$d%2\"").arg(d, QString::number(n++));
        }
        if (!it.ridSql.isEmpty()) {
            cols << QStringLiteral("%1 AS \"$d%2\"").arg(it.ridSql, QString::number(n));
            it.ridSql = QStringLiteral("%1.\"$d%2\"").arg(d, QString::number(n++));
        }
    }
    if (!lv.levelSql.isEmpty()) {
        cols << QStringLiteral("%1 AS \"$dlvl\"").arg(lv.levelSql);
        lv.levelSql = d + QStringLiteral(".\"$dlvl\"");
    }
    if (!lv.hierarchyOrder.isEmpty())
        cols << QStringLiteral("%1 AS \"$dpath\"").arg(lv.hierarchyOrder);
    // Numbering the rows makes SQLite read them all first: only when ROWNUM is read.
    if (needRownum)
        cols << QStringLiteral("row_number() OVER () AS \"$rn\"");
    QString inner = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), fromSql);
    if (!w.isEmpty())
        inner += QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
    if (!lv.hierarchyOrder.isEmpty())
        inner += QStringLiteral(" ORDER BY ") + lv.hierarchyOrder;
    if (where.limit)
        inner += QStringLiteral(" LIMIT ") + *where.limit;
    fromSql = QStringLiteral("(%1) AS %2").arg(inner, d);
    if (needRownum)
        lv.rownumSql = d + QStringLiteral(".\"$rn\"");
    if (!lv.hierarchyOrder.isEmpty())
        lv.hierarchyOrder = d + QStringLiteral(".\"$dpath\"");
    where.limit.reset();
    QStringList w2;
    for (const Expr* c : rest)
        if (usesRownum(*c))
            w2 << condition(*c, lv).sql;
    return w2.join(QStringLiteral(" AND "));
}

// GROUP BY: the group expressions' SQL, which the level then knows as grouped.
QStringList Compiler::Impl::groupBy(const SelectQuery& q, Level& lv, bool hasAggregates)
{
    QStringList groupSql;
    for (const ExprPtr& g : q.groupBy) {
        const CExpr c = asValue(expr(*g, lv), g->pos);
        if (c.aggregate)
            fail(934, g->pos);
        groupSql << c.sql;
        lv.groupSql.insert(c.sql);
    }
    lv.grouped = hasAggregates;
    return groupSql;
}

// The select list: each item's SQL ("sql AS name"), its result column in `out`.
QStringList Compiler::Impl::selectList(const SelectQuery& q, Level& lv, QueryOut& out)
{
    QStringList items;
    lv.analyticAllowed = true;
    for (const SelectItem& si : q.items) {
        if (const auto* star = si.expr->as<StarExpr>())
            starColumns(*star, si.pos, lv, items, out);
        else
            selectItem(si, q.groupBy.empty(), lv, items, out);
    }
    return items;
}

// * or t.*: the columns of every entry, or of the one named.
void Compiler::Impl::starColumns(const StarExpr& star, const Pos& at, const Level& lv, QStringList& items, QueryOut& out)
{
    bool any = false;
    for (int i = 0; i < lv.items.size(); ++i) {
        const Item& it = lv.items[i];
        if (star.qualifier) {
            const Name& qn = *star.qualifier;
            const bool match = qn.parts.size() == 1 ? it.qualifier == qn.last().text
                                                    : (!it.hasAlias && it.tableName == qn.last().text
                                                       && it.schema == qn.parts[0].text);
            if (!match)
                continue;
        }
        any = true;
        for (const Column& col : it.columns) {
            if (col.hiddenByUsing && !star.qualifier)
                continue;
            if (lv.grouped && !lv.groupSql.contains(col.sql))
                fail(lv.groupSql.isEmpty() ? 937 : 979, at);
            items << col.sql + QStringLiteral(" AS ") + sqlIdent(col.name);
            ResultColumn rc;
            rc.type = col.type;
            rc.info.name = col.name;
            rc.info.type = col.type.oraType();
            rc.info.size = col.type.kind == SqlType::Kind::Number ? 22
                           : col.type.kind == SqlType::Kind::Date ? 7
                                                                  : col.type.length;
            rc.info.precision = col.type.precision;
            rc.info.scale = col.type.scale;
            rc.info.scaleGiven = col.type.scaleGiven;
            rc.info.nullable = col.nullable;
            rc.info.baseOwner = col.baseOwner;
            rc.info.baseTable = col.baseTable;
            if (!col.baseTable.isEmpty())
                rc.info.baseColumn = col.name;
            out.columns.push_back(rc);
        }
    }
    if (!any && star.qualifier)
        fail(904, star.pos, {QLatin1Char('"') + star.qualifier->last().text + QLatin1Char('"')});
}

// One expression of the select list; a plain column of a user table (or its ROWID)
// names where it comes from, so that results can be written back.
void Compiler::Impl::selectItem(const SelectItem& si, bool noGroupBy, Level& lv, QStringList& items, QueryOut& out)
{
    CExpr c = asValue(expr(*si.expr, lv), si.expr->pos);
    if (lv.grouped && !c.grouped)
        fail(noGroupBy ? 937 : 979, c.ungroupedAt.line ? c.ungroupedAt : si.expr->pos);
    ResultColumn rc;
    rc.type = c.type;
    rc.info.name = resultName(si);
    rc.info.type = c.type.oraType();
    rc.info.size = c.type.kind == SqlType::Kind::Number ? 22
                   : c.type.kind == SqlType::Kind::Date ? 7
                   : c.type.kind == SqlType::Kind::Rowid ? 18
                                                          : c.type.length;
    rc.info.precision = c.type.precision;
    rc.info.scale = c.type.scale;
    rc.info.scaleGiven = c.type.scaleGiven;
    QString sqlText = c.sql;
    if (c.type.kind == SqlType::Kind::Rowid && !c.rowidSql.isEmpty())
        sqlText = QStringLiteral("ora_rowid(%1,%2)").arg(c.rowidTable).arg(c.rowidSql);
    if (const auto* n = si.expr->as<NameExpr>(); n && !lv.grouped) {
        for (const Item& it : std::as_const(lv.items)) {
            if (!c.rowidSql.isEmpty() && c.rowidSql == it.ridSql && it.userTable) {
                rc.info.baseOwner = it.baseOwner;
                rc.info.baseTable = it.baseTable;
                rc.info.baseColumn = QStringLiteral("ROWID");
            }
            for (const Column& col : it.columns)
                if (col.sql == c.sql && !col.baseTable.isEmpty()) {
                    rc.info.baseOwner = col.baseOwner;
                    rc.info.baseTable = col.baseTable;
                    rc.info.baseColumn = col.name;
                    rc.info.nullable = col.nullable;
                }
        }
    }
    items << sqlText + QStringLiteral(" AS ") + sqlIdent(rc.info.name);
    out.columns.push_back(rc);
}

// HAVING: a condition on the groups only.
QString Compiler::Impl::havingClause(const SelectQuery& q, Level& lv)
{
    lv.analyticAllowed = false;
    if (!q.having)
        return {};
    const CExpr h = condition(*q.having, lv);
    if (!h.grouped)
        fail(979, h.ungroupedAt.line ? h.ungroupedAt : q.having->pos);
    return h.sql;
}

// ORDER BY's keys: positions and aliases of the select list, or expressions (ORDER
// SIBLINGS BY ordered the hierarchy's paths); a hierarchy comes in its own order unless
// the query orders it otherwise.
QStringList Compiler::Impl::orderKeys(const SelectQuery& q, Level& lv, const QueryOut& out, const QStringList& items,
                                      bool distinct)
{
    QStringList order;
    if (q.orderSiblings && !q.connectBy)
        fail(30929, q.orderBy.front().pos);
    lv.analyticAllowed = true;
    const std::vector<OrderItem> none;
    for (const OrderItem& o : q.orderSiblings ? none : q.orderBy) {
        QString key;
        if (const auto* lit = o.expr->as<LiteralExpr>(); lit && lit->type == LiteralExpr::Type::Number) {
            const int position = lit->value.toInt();
            if (position < 1 || position > int(out.columns.size()))
                fail(1785, o.pos);
            key = QString::number(position);
        } else if (const auto* n = o.expr->as<NameExpr>(); n && n->name.parts.size() == 1) {
            for (size_t i = 0; i < q.items.size() && i < out.columns.size(); ++i)
                if (q.items[i].alias && q.items[i].alias->text == n->name.last().text) {
                    key = QString::number(i + 1);
                    break;
                }
        }
        if (key.isEmpty()) {
            const CExpr c = asValue(expr(*o.expr, lv), o.expr->pos);
            if (lv.grouped && !c.grouped)
                fail(979, c.ungroupedAt.line ? c.ungroupedAt : o.expr->pos);
            key = numberSortKey(c);
            if (distinct) {
                bool selected = false;
                for (const QString& it : items)
                    selected = selected || it.startsWith(c.sql + QStringLiteral(" AS "));
                if (!selected)
                    fail(1791, o.expr->pos);
            }
        }
        bool isPosition = false;
        const int position = key.toInt(&isPosition);
        if (isPosition && position >= 1 && position <= items.size() && size_t(position) <= out.columns.size()) {
            CExpr c;
            c.type = out.columns[size_t(position) - 1].type;
            const QString& item = items[position - 1];
            c.sql = item.left(item.lastIndexOf(QStringLiteral(" AS ")));
            if (mayBeExactDecimal(c))
                key = numberSortKey(c);
        }
        order << key + orderSuffix(o);
    }
    if (!lv.hierarchyOrder.isEmpty() && (q.orderBy.empty() || q.orderSiblings))
        order << lv.hierarchyOrder;
    return order;
}

// FOR UPDATE: the rows' ROWIDs of the tables locked ride along as hidden columns.
void Compiler::Impl::lockedRows(const SelectQuery& q, const Level& lv, QueryOut& out, QStringList& items)
{
    out.forUpdate = true;
    out.nowait = q.forUpdate->nowait || (q.forUpdate->wait && *q.forUpdate->wait == 0);
    out.waitSeconds = q.forUpdate->wait ? std::max(0, *q.forUpdate->wait) : 0;
    for (const Item& it : lv.items) {
        if (!it.userTable)
            continue;
        if (!q.forUpdate->columns.empty()) {
            bool named = false;
            for (const Name& n : q.forUpdate->columns) {
                const QString qual = n.parts.size() > 1 ? n.parts[n.parts.size() - 2].text : QString();
                if (qual.isEmpty() || qual == it.qualifier)
                    for (const Column& col : it.columns)
                        named = named || col.name == n.last().text;
            }
            if (!named)
                continue;
        }
        CompiledQuery::Lock lk;
        lk.table = it.objId;
        lk.column = int(out.columns.size() + out.locks.size());
        out.locks.push_back(lk);
        items << it.ridSql + QStringLiteral(" AS \"$lock%1\"").arg(out.locks.size());
    }
}

// COUNT(*) of one user table and nothing else: the table's rows counted whole (SQLite
// counts a b-tree without reading its rows) less the versions, which the partial index
// of versions counts, plus the session's own live versions. Nothing for other queries.
std::optional<QString> Compiler::Impl::wholeTableCount(const SelectQuery& q, const Level& lv, bool distinct,
                                                       const QueryOut& out) const
{
    const auto* count = q.items.size() == 1 ? q.items[0].expr->as<CallExpr>() : nullptr;
    if (!count || !count->star || count->over || count->name.parts.size() != 1
        || count->name.last().text != QLatin1String("COUNT") || q.from.size() != 1 || lv.items.size() != 1
        || !lv.items[0].userTable || q.where || !q.groupBy.empty() || q.having || q.connectBy || q.forUpdate
        || distinct || tableDamage(session.server(), lv.items[0].objId))
        return std::nullopt;
    const RelationMeta* rel = catalog->relationById(lv.items[0].objId);
    if (!rel)
        return std::nullopt;
    const QString t = sqlIdent(rel->storageName);
    QString n = QStringLiteral("(SELECT count(*) FROM %1)-(SELECT count(*) FROM %1 WHERE _x<>0)").arg(t);
    if (session.hasPending(rel->obj.id))
        n += QStringLiteral("-(SELECT count(*) FROM %1 WHERE _x=%2 AND _x<>0 AND _o IS NOT NULL)"
                            "+(SELECT count(*) FROM %1 WHERE _x=%2 AND _x<>0 AND _d=0)")
                 .arg(t, QString::number(session.sid()));
    return QStringLiteral("SELECT %1 AS %2").arg(n, sqlIdent(out.columns[0].info.name));
}

Compiler::Impl::QueryOut Compiler::Impl::select(const SelectQuery& q, Level* parent, bool top)
{
    if (const Query* sets = groupingSets(q))
        return query(*sets, parent, top);
    Level lv;
    lv.parent = parent;
    std::vector<FromEntry> entries = fromEntries(q, lv);
    WhereParts where = whereParts(q, lv, entries);
    QString fromSql = joinedFrom(entries, q.pos);
    if (q.connectBy)
        fromSql = hierarchy(q, lv, parent, fromSql);

    bool hasAggregates = !q.groupBy.empty();
    for (const SelectItem& si : q.items)
        hasAggregates = hasAggregates || containsAggregate(*si.expr);
    if (q.having)
        hasAggregates = true;
    const bool distinct = q.quantifier == SelectQuery::Quantifier::Distinct
                          || q.quantifier == SelectQuery::Quantifier::Unique;
    const bool limitInside = where.limit && (hasAggregates || distinct || !q.orderBy.empty());
    const QString whereSql = whereClause(q, lv, where, limitInside, fromSql);
    const QStringList groupSql = groupBy(q, lv, hasAggregates);
    QueryOut out;
    QStringList items = selectList(q, lv, out);
    const QString havingSql = havingClause(q, lv);
    const QStringList order = orderKeys(q, lv, out, items, distinct);
    if (q.forUpdate)
        lockedRows(q, lv, out, items);

    QString sql = QStringLiteral("SELECT ");
    if (distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += items.join(QLatin1Char(','));
    if (!fromSql.isEmpty() && !readsNothingOfDual(lv, fromSql, {items, {whereSql, havingSql}, groupSql, order}))
        sql += QStringLiteral(" FROM ") + fromSql;
    if (!whereSql.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereSql;
    if (!groupSql.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupSql.join(QLatin1Char(','));
    if (!havingSql.isEmpty())
        sql += QStringLiteral(" HAVING ") + havingSql;
    if (!order.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
        out.simple = false;
    }
    if (where.limit) {
        sql += QStringLiteral(" LIMIT ") + *where.limit;
        out.simple = false;
    }
    out.sql = wholeTableCount(q, lv, distinct, out).value_or(sql);
    (void)top;
    return out;
}

}  // namespace sim
