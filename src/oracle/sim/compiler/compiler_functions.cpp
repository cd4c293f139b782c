// Oracle's built-in SQL functions, aggregates and analytic functions.
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/compiler/compiler_p.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"

namespace sim {

using namespace sql;
using K = SqlType::Kind;

namespace {

QString args(const std::vector<CExpr>& a, size_t from = 0)
{
    QStringList s;
    for (size_t i = from; i < a.size(); ++i)
        s << a[i].sql;
    return s.join(QLatin1Char(','));
}

}  // namespace

bool isSqlFunctionName(const QString& name)
{
    return Compiler::Impl::builtin(name) != nullptr;
}

std::vector<CExpr> Compiler::Impl::argumentValues(const CallExpr& e, Level& lv, CExpr& r)
{
    std::vector<CExpr> a;
    for (const CallArg& arg : e.args) {
        CExpr c = asValue(expr(*arg.value, lv), arg.value->pos);
        mergeFlags(r, c);
        a.push_back(c);
    }
    return a;
}

// DBMS_LOB's functions that SQL may call: GETLENGTH(lob), SUBSTR(lob [, amount [, offset]])
// and INSTR(lob, pattern [, offset [, nth]]); characters of a CLOB, bytes of a BLOB.
CExpr Compiler::Impl::dbmsLob(const CallExpr& e, Level& lv)
{
    const QString fn = e.name.last().text;
    CExpr r;
    r.constant = true;
    const std::vector<CExpr> a = argumentValues(e, lv, r);
    auto num = [&](size_t i, const char* otherwise) {
        return i < a.size() ? toNumber(a[i], e.args[i].value->pos).sql : QString::fromLatin1(otherwise);
    };
    const bool binary = !a.empty() && (a[0].type.kind == K::Blob || a[0].type.kind == K::Raw);
    const QString lob = a.empty() ? QString() : binary ? a[0].sql : toText(a[0]).sql;
    if (fn == QLatin1String("GETLENGTH") && a.size() == 1) {
        r.sql = QStringLiteral("length(%1)").arg(lob);
        r.type = SqlType::number();
    } else if (fn == QLatin1String("SUBSTR") && !a.empty() && a.size() <= 3) {
        // NULL for an amount outside 1..32767 or an offset outside the LOB.
        const QString amount = num(1, "32767");
        const QString offset = num(2, "1");
        r.sql = QStringLiteral("(CASE WHEN %2 BETWEEN 1 AND 32767 AND %3>=1 AND %3<=length(%1) THEN substr(%1,%3,%2) END)")
                    .arg(lob, amount, offset);
        r.type = binary ? SqlType::of(ora::Type::Raw) : SqlType::text(32767);
        r.type.isChar = false;
    } else if (fn == QLatin1String("INSTR") && a.size() >= 2 && a.size() <= 4 && !binary) {
        r.sql = QStringLiteral("ora_instr(%1,%2,%3,%4)").arg(lob, toText(a[1]).sql, num(2, "1"), num(3, "1"));
        r.type = SqlType::number();
    } else {
        fail(904, e.pos, {QLatin1Char('"') + fn + QLatin1Char('"')});
    }
    return r;
}

bool Compiler::Impl::isAnalyticName(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("ROW_NUMBER"),  QStringLiteral("RANK"),       QStringLiteral("DENSE_RANK"),
        QStringLiteral("PERCENT_RANK"), QStringLiteral("CUME_DIST"), QStringLiteral("NTILE"),
        QStringLiteral("LAG"),          QStringLiteral("LEAD"),       QStringLiteral("FIRST_VALUE"),
        QStringLiteral("LAST_VALUE"),   QStringLiteral("NTH_VALUE"),  QStringLiteral("RATIO_TO_REPORT")};
    return names.contains(name) || isAggregateName(name);
}

// The frame of an analytic function's window as Oracle allows it: ROWS offsets are
// numbers of rows, RANGE offsets are distances from the one ORDER BY value (a number or
// a date, in days).
QString Compiler::Impl::windowFrame(const CallExpr& e, Level& lv)
{
    using B = FrameBound::Kind;
    const WindowFrame& f = *e.over->frame;
    const auto rank = [](B k) { return int(k); };
    // The start comes no later than the end: no UNBOUNDED FOLLOWING start, no UNBOUNDED
    // PRECEDING end, after CURRENT ROW no PRECEDING, after FOLLOWING only FOLLOWING.
    if (f.from.kind == B::UnboundedFollowing || f.to.kind == B::UnboundedPreceding
        || rank(f.to.kind) < rank(f.from.kind))
        fail(30486, f.pos);
    const bool offsets = f.from.offset || f.to.offset;
    if (f.range && offsets) {
        if (e.over->orderBy.empty())
            fail(30485, f.pos);
        if (e.over->orderBy.size() > 1)
            fail(30486, f.pos);
        const CExpr key = asValue(expr(*e.over->orderBy[0].expr, lv), e.over->orderBy[0].expr->pos);
        if (key.type.kind != K::Number && key.type.kind != K::Date && key.type.kind != K::Null)
            fail(902, e.over->orderBy[0].expr->pos);
    }
    const auto bound = [&](const FrameBound& b) -> QString {
        switch (b.kind) {
        case B::UnboundedPreceding: return QStringLiteral("UNBOUNDED PRECEDING");
        case B::UnboundedFollowing: return QStringLiteral("UNBOUNDED FOLLOWING");
        case B::CurrentRow: return QStringLiteral("CURRENT ROW");
        case B::Preceding:
        case B::Following: break;
        }
        const CExpr c = asValue(expr(*b.offset, lv), b.offset->pos);
        if (!c.constant)
            fail(30486, b.offset->pos);
        const CExpr n = toNumber(c, b.offset->pos);
        // SQLite takes a plain number there (not the value of a function): a literal is
        // checked and written here, any other constant (a bind) is checked by SQLite as
        // the query runs.
        std::optional<ora::Value> literal = literalNumber(*b.offset);
        if (const auto* u = b.offset->as<UnaryExpr>(); !literal && u && u->op == UnaryExpr::Op::Minus)
            if (const std::optional<ora::Value> v = literalNumber(*u->operand))
                literal = ora::negateNumber(*v);
        QString offset = QStringLiteral("(%1)").arg(n.sql);
        if (literal) {
            if (ora::compareNumbers(*literal, ora::Value::integer(0)) < 0)
                fail(1428, b.offset->pos, {ora::numberText(*literal)});
            const ora::Value v = f.range ? *literal : ora::truncNumber(*literal);
            offset = v.kind() == ora::Value::Kind::Integer ? QString::number(v.asInteger())
                                                           : QString::number(v.asReal(), 'g', 17);
        }
        return offset + (b.kind == B::Preceding ? QStringLiteral(" PRECEDING") : QStringLiteral(" FOLLOWING"));
    };
    return (f.range ? QStringLiteral("RANGE BETWEEN ") : QStringLiteral("ROWS BETWEEN ")) + bound(f.from)
           + QStringLiteral(" AND ") + bound(f.to);
}

CExpr Compiler::Impl::analytic(const CallExpr& e, Level& lv)
{
    const QString fn = e.name.last().text;
    // Only the select list and ORDER BY of a query take analytic functions.
    if (!lv.analyticAllowed)
        fail(30483, e.pos);
    std::vector<CExpr> a;
    for (const CallArg& arg : e.args)
        a.push_back(asValue(expr(*arg.value, lv), arg.value->pos));
    QStringList part;
    for (const ExprPtr& p : e.over->partitionBy)
        part << asValue(expr(*p, lv), p->pos).sql;
    const bool ratio = fn == QLatin1String("RATIO_TO_REPORT");
    if (ratio && (a.size() != 1 || e.star))
        fail(909, e.pos);
    if (ratio && (!e.over->orderBy.empty() || e.over->frame))
        fail(30487, e.pos);
    QStringList ord;
    // A RANGE window with offsets orders by the values themselves (dates by their day
    // number), so that the offsets measure distances between them.
    const bool rangeOffsets = e.over->frame && e.over->frame->range
                              && (e.over->frame->from.offset || e.over->frame->to.offset);
    const QString frame = e.over->frame ? windowFrame(e, lv) : QString();
    for (const OrderItem& o : e.over->orderBy) {
        const CExpr c = asValue(expr(*o.expr, lv), o.expr->pos);
        const QString key = !rangeOffsets ? numberSortKey(c)
                            : c.type.kind == K::Date ? QStringLiteral("julianday(%1)").arg(c.sql)
                                                     : toNumber(c, o.expr->pos).sql;
        ord << key + (o.descending ? QStringLiteral(" DESC NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }
    QString over;
    if (!part.isEmpty())
        over += QStringLiteral("PARTITION BY ") + part.join(QLatin1Char(','));
    if (!ord.isEmpty())
        over += (over.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") + ord.join(QLatin1Char(','));
    if (!frame.isEmpty())
        over += QLatin1Char(' ') + frame;
    CExpr r;
    r.grouped = true;
    r.type = SqlType::number();
    if (ratio) {
        // The value's share of the partition's total; no share of a total of zero.
        const QString x = toNumber(a[0], e.args[0].value->pos).sql;
        r.sql = QStringLiteral("ora_div(%1, nullif(sum(%1) OVER (%2), 0))").arg(x, over);
        return r;
    }
    // Functions of the server's own that SQLite runs as window functions.
    QString name = fn.toLower();
    if (fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE"))
        name = QStringLiteral("ora_") + name;
    const QString argText = e.star ? QStringLiteral("*") : args(a);
    r.sql = QStringLiteral("%1(%2%3) OVER (%4)")
                .arg(name, e.quantifier == CallExpr::Quantifier::Distinct ? QStringLiteral("DISTINCT ") : QString(),
                     argText, over);
    if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX") || fn == QLatin1String("LAG")
        || fn == QLatin1String("LEAD") || fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE")
        || fn == QLatin1String("NTH_VALUE"))
        r.type = a.empty() ? SqlType() : a[0].type;
    return r;
}

// GROUPING(e): without ROLLUP and CUBE (which replace it) every row is of its whole group.
CExpr Compiler::Impl::grouping(const CallExpr& e, const Level& lv) const
{
    if (e.args.size() != 1 || e.star)
        fail(909, e.pos);
    if (!lv.grouped)
        fail(30481, e.pos);
    CExpr r;
    r.sql = QStringLiteral("0");
    r.type = SqlType::number();
    r.constant = true;
    return r;
}

// SYS_CONNECT_BY_PATH(e, separator): the path the hierarchy built for the row (a
// select-list or ORDER BY item only).
CExpr Compiler::Impl::connectByPath(const CallExpr& e, const Level& lv) const
{
    if (e.args.size() != 2 || e.star)
        fail(909, e.pos);
    const auto it = lv.connectByPaths.constFind(&e);
    if (it == lv.connectByPaths.constEnd())
        fail(lv.connectBy ? 30002 : 1788, e.pos);
    CExpr r;
    r.sql = *it;
    r.type = SqlType::text(4000);
    return r;
}

// COUNT, SUM, AVG, MIN, MAX, STDDEV and VARIANCE of a group.
CExpr Compiler::Impl::aggregate(const CallExpr& e, Level& lv)
{
    const QString fn = e.name.last().text;
    if (!lv.grouped && lv.aggregateDepth == 0) {
        // An aggregate where none may stand (WHERE, GROUP BY): ORA-00934.
        fail(934, e.pos);
    }
    CExpr r;
    r.aggregate = true;
    r.grouped = true;
    const QString distinct = e.quantifier == CallExpr::Quantifier::Distinct ? QStringLiteral("DISTINCT ") : QString();
    if (fn == QLatin1String("COUNT") && e.star) {
        r.sql = QStringLiteral("count(*)");
        r.type = SqlType::number();
        return r;
    }
    if (e.args.size() != 1)
        fail(909, e.pos);
    ++lv.aggregateDepth;
    CExpr a = asValue(expr(*e.args[0].value, lv), e.args[0].value->pos);
    --lv.aggregateDepth;
    if (a.aggregate)
        fail(935, e.args[0].value->pos);
    if (a.type.kind == K::Rowid && !a.rowidSql.isEmpty())
        a.sql = fn == QLatin1String("COUNT") ? a.rowidSql : a.sql;
    if (fn == QLatin1String("COUNT")) {
        r.sql = QStringLiteral("count(%1%2)").arg(distinct, a.sql);
        r.type = SqlType::number();
    } else if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
        const CExpr n = toNumber(a, e.args[0].value->pos);
        r.sql = QStringLiteral("%1(%2%3)").arg(fn == QLatin1String("SUM") ? QStringLiteral("ora_sum") : QStringLiteral("ora_avg"),
                                               distinct, n.sql);
        r.type = SqlType::number();
    } else if (fn == QLatin1String("STDDEV") || fn == QLatin1String("VARIANCE")) {
        const CExpr n = toNumber(a, e.args[0].value->pos);
        r.sql = QStringLiteral("ora_%1(%2%3)").arg(fn.toLower(), distinct, n.sql);
        r.type = SqlType::number();
    } else {
        // MIN and MAX of numbers that may be exact decimals compare them exactly.
        const QString name = mayBeExactDecimal(a) ? QStringLiteral("ora_num") + fn.toLower() : fn.toLower();
        r.sql = QStringLiteral("%1(%2%3)").arg(name, distinct, a.sql);
        r.type = a.type;
    }
    return r;
}

// A function call: DBMS_LOB's, the hierarchy's and grouping's own, a stored function,
// an analytic or aggregate function, or a built-in scalar function from the table.
CExpr Compiler::Impl::call(const CallExpr& e, Level& lv)
{
    const QString fn = e.name.last().text;
    const auto& parts = e.name.parts;
    if ((parts.size() == 2 && parts[0].text == QLatin1String("DBMS_LOB"))
        || (parts.size() == 3 && parts[0].text == QLatin1String("SYS") && parts[1].text == QLatin1String("DBMS_LOB")))
        return dbmsLob(e, lv);
    if (parts.size() == 1 && fn == QLatin1String("GROUPING"))
        return grouping(e, lv);
    if (parts.size() == 1 && fn == QLatin1String("SYS_CONNECT_BY_PATH"))
        return connectByPath(e, lv);
    const Builtin* scalar = parts.size() == 1 ? builtin(fn) : nullptr;
    if (parts.size() > 1 || !(scalar || isAggregateName(fn) || (e.over && isAnalyticName(fn)))) {
        if (auto stored = storedFunction(e.name, &e.args, lv))
            return *stored;
        fail(904, e.pos, {QLatin1Char('"') + e.name.parts.back().text + QLatin1Char('"')});
    }
    if (e.over) {
        // A scalar function takes no OVER: Oracle reads OVER as a column alias.
        if (!isAnalyticName(fn))
            fail(923, e.over->pos);
        return analytic(e, lv);
    }
    if (isAggregateName(fn))
        return aggregate(e, lv);
    return builtinCall(*scalar, e, lv);
}

// A stored PL/SQL function called from SQL: ora_plsql_call('<function>', args...), the
// arguments converted to the parameters' types.
std::optional<CExpr> Compiler::Impl::storedFunction(const Name& name, const std::vector<CallArg>* callArgs, Level& lv)
{
    const int argCount = callArgs ? int(callArgs->size()) : 0;
    std::optional<SqlCallable> f = findSqlFunction(session, *catalog, name, argCount);
    if (!f)
        return std::nullopt;
    CExpr r;
    r.sql = QStringLiteral("ora_plsql_call(") + sqlString(f->key);
    for (int i = 0; i < argCount; ++i) {
        const ExprPtr& v = (*callArgs)[size_t(i)].value;
        CExpr a = asValue(expr(*v, lv), v->pos);
        if (size_t(i) < f->params.size() && f->params[size_t(i)].kind != K::Null)
            a = convertTo(a, f->params[size_t(i)], v->pos);
        mergeFlags(r, a);
        r.sql += QLatin1Char(',') + a.sql;
    }
    r.sql += QLatin1Char(')');
    r.type = f->result;
    r.constant = false;
    return r;
}

}  // namespace sim
