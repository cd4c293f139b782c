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

struct Arity {
    int min;
    int max;
};

const QHash<QString, Arity>& scalarArity()
{
    static const QHash<QString, Arity> a = {
        {"NVL", {2, 2}},          {"NVL2", {3, 3}},        {"COALESCE", {2, 99}},   {"NULLIF", {2, 2}},
        {"DECODE", {3, 255}},     {"GREATEST", {1, 99}},   {"LEAST", {1, 99}},      {"ABS", {1, 1}},
        {"SIGN", {1, 1}},         {"CEIL", {1, 1}},        {"FLOOR", {1, 1}},       {"SQRT", {1, 1}},
        {"EXP", {1, 1}},          {"LN", {1, 1}},          {"LOG", {2, 2}},         {"ROUND", {1, 2}},
        {"TRUNC", {1, 2}},        {"MOD", {2, 2}},         {"REMAINDER", {2, 2}},   {"POWER", {2, 2}},
        {"BITAND", {2, 2}},       {"TO_NUMBER", {1, 3}},   {"TO_CHAR", {1, 3}},     {"TO_DATE", {1, 3}},
        {"TO_CLOB", {1, 1}},      {"TO_NCHAR", {1, 3}},    {"TO_SINGLE_BYTE", {1, 1}}, {"TO_MULTI_BYTE", {1, 1}},
        {"LENGTH", {1, 1}},       {"LENGTHB", {1, 1}},     {"SUBSTR", {2, 3}},      {"SUBSTRB", {2, 3}},
        {"INSTR", {2, 4}},        {"INSTRB", {2, 4}},      {"UPPER", {1, 1}},       {"LOWER", {1, 1}},
        {"NLS_UPPER", {1, 2}},    {"NLS_LOWER", {1, 2}},   {"INITCAP", {1, 1}},     {"LPAD", {2, 3}},
        {"RPAD", {2, 3}},         {"LTRIM", {1, 2}},       {"RTRIM", {1, 2}},       {"TRIM", {1, 1}},
        {"REPLACE", {2, 3}},      {"TRANSLATE", {3, 3}},   {"CHR", {1, 1}},         {"ASCII", {1, 1}},
        {"CONCAT", {2, 2}},       {"ADD_MONTHS", {2, 2}},  {"LAST_DAY", {1, 1}},    {"MONTHS_BETWEEN", {2, 2}},
        {"NEXT_DAY", {2, 2}},     {"USERENV", {1, 1}},     {"SYS_CONTEXT", {2, 3}}, {"ROWIDTOCHAR", {1, 1}},
        {"CHARTOROWID", {1, 1}},  {"VSIZE", {1, 1}},       {"SOUNDEX", {1, 1}},     {"RAWTOHEX", {1, 1}},
        {"HEXTORAW", {1, 1}},     {"EMPTY_BLOB", {0, 0}},  {"EMPTY_CLOB", {0, 0}},  {"SYS_GUID", {0, 0}},
        {"DUMP", {1, 2}},         {"NANVL", {2, 2}},
    };
    return a;
}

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
    return scalarArity().contains(name) || Compiler::Impl::builtin(name);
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

CExpr Compiler::Impl::call(const CallExpr& e, Level& lv)
{
    const QString fn = e.name.last().text;
    const auto& parts = e.name.parts;
    if ((parts.size() == 2 && parts[0].text == QLatin1String("DBMS_LOB"))
        || (parts.size() == 3 && parts[0].text == QLatin1String("SYS") && parts[1].text == QLatin1String("DBMS_LOB")))
        return dbmsLob(e, lv);
    if (parts.size() == 1 && fn == QLatin1String("GROUPING")) {
        // Without ROLLUP and CUBE (which replace it) every row is of its whole group.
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
    if (parts.size() == 1 && fn == QLatin1String("SYS_CONNECT_BY_PATH")) {
        // The path the hierarchy built for the row (a select-list or ORDER BY item only).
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
    if (e.name.parts.size() > 1 || !(isSqlFunctionName(fn) || isAggregateName(fn) || (e.over && isAnalyticName(fn)))) {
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
    // Aggregates.
    if (isAggregateName(fn)) {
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

    if (const Builtin* b = builtin(fn))
        return builtinCall(*b, e, lv);
    const Arity ar = scalarArity().value(fn);
    if (int(e.args.size()) < ar.min || int(e.args.size()) > ar.max || e.star)
        fail(909, e.pos);
    CExpr r;
    r.constant = true;
    const std::vector<CExpr> a = argumentValues(e, lv, r);
    auto num = [&](size_t i) { return toNumber(a[i], e.args[i].value->pos); };
    auto txt = [&](size_t i) { return toText(a[i]); };
    auto fn1 = [&](const QString& sqlName, SqlType t, std::vector<CExpr> xs) {
        QStringList s;
        for (const CExpr& x : xs)
            s << x.sql;
        r.sql = QStringLiteral("%1(%2)").arg(sqlName, s.join(QLatin1Char(',')));
        r.type = t;
    };
    const Pos at = e.pos;

    if (fn == QLatin1String("NVL") || fn == QLatin1String("COALESCE") || fn == QLatin1String("NULLIF")) {
        SqlType t;
        for (const CExpr& x : a)
            if (t.kind == K::Null)
                t = x.type;
        QStringList s;
        for (size_t i = 0; i < a.size(); ++i)
            s << convertTo(a[i], t, e.args[i].value->pos).sql;
        r.sql = QStringLiteral("%1(%2)").arg(fn == QLatin1String("NULLIF") ? QStringLiteral("nullif")
                                             : fn == QLatin1String("NVL")  ? QStringLiteral("ora_nvl")
                                                                           : QStringLiteral("coalesce"),
                                             s.join(QLatin1Char(',')));
        r.type = t;
        if (t.kind == K::Text)
            r.type.isChar = false;
    } else if (fn == QLatin1String("NVL2")) {
        SqlType t = a[1].type.kind != K::Null ? a[1].type : a[2].type;
        r.sql = QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)")
                    .arg(a[0].sql, convertTo(a[1], t, at).sql, convertTo(a[2], t, at).sql);
        r.type = t;
    } else if (fn == QLatin1String("DECODE")) {
        const CExpr& x = a[0];
        SqlType t = a[2].type;
        if (t.kind == K::Null)
            t = SqlType::text();
        QString sql = QStringLiteral("(CASE");
        size_t i = 1;
        for (; i + 1 < a.size(); i += 2) {
            CExpr s = a[i];
            if (x.type.kind == K::Number && s.type.isTextual())
                s = toNumber(s, e.args[i].value->pos);
            else if (x.type.kind == K::Date && s.type.isTextual())
                s = toDate(s, e.args[i].value->pos);
            else if (x.type.isTextual() && (s.type.kind == K::Number || s.type.kind == K::Date))
                s = toText(s);
            CExpr xv = x;
            if (x.type.isTextual() && s.type.kind == K::Number)
                xv = toNumber(x, e.args[0].value->pos);
            sql += QStringLiteral(" WHEN %1 IS %2 THEN %3").arg(xv.sql, s.sql, convertTo(a[i + 1], t, e.args[i + 1].value->pos).sql);
        }
        if (i < a.size())
            sql += QStringLiteral(" ELSE ") + convertTo(a[i], t, e.args[i].value->pos).sql;
        r.sql = sql + QStringLiteral(" END)");
        r.type = t;
        r.type.isChar = false;
    } else if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
        const SqlType t = a[0].type;
        if (a.size() == 1) {
            r.sql = a[0].sql;
        } else {
            QStringList s;
            for (size_t i = 0; i < a.size(); ++i)
                s << convertTo(a[i], t, e.args[i].value->pos).sql;
            r.sql = QStringLiteral("%1(%2)").arg(fn == QLatin1String("GREATEST") ? QStringLiteral("max")
                                                                                 : QStringLiteral("min"),
                                                 s.join(QLatin1Char(',')));
        }
        r.type = t;
    } else if (fn == QLatin1String("ABS") || fn == QLatin1String("SIGN") || fn == QLatin1String("CEIL")
               || fn == QLatin1String("FLOOR") || fn == QLatin1String("SQRT") || fn == QLatin1String("EXP")
               || fn == QLatin1String("LN")) {
        fn1(QStringLiteral("ora_") + fn.toLower(), SqlType::number(), {num(0)});
    } else if (fn == QLatin1String("LOG") || fn == QLatin1String("MOD") || fn == QLatin1String("POWER")
               || fn == QLatin1String("REMAINDER") || fn == QLatin1String("BITAND")) {
        fn1(QStringLiteral("ora_") + fn.toLower(), SqlType::number(), {num(0), num(1)});
    } else if (fn == QLatin1String("ROUND") || fn == QLatin1String("TRUNC")) {
        if (a[0].type.kind == K::Date) {
            std::vector<CExpr> xs{a[0]};
            if (a.size() > 1)
                xs.push_back(txt(1));
            fn1(QStringLiteral("ora_%1_date").arg(fn.toLower()), SqlType::date(), xs);
        } else {
            std::vector<CExpr> xs{num(0)};
            if (a.size() > 1)
                xs.push_back(num(1));
            fn1(QStringLiteral("ora_") + fn.toLower(), SqlType::number(), xs);
        }
    } else if (fn == QLatin1String("TO_NUMBER")) {
        if (a[0].type.kind == K::Number && a.size() == 1)
            r.sql = a[0].sql;
        else if (a.size() == 1)
            r.sql = QStringLiteral("ora_num(%1)").arg(txt(0).sql);
        else
            r.sql = QStringLiteral("ora_to_number(%1,%2)").arg(txt(0).sql, txt(1).sql);
        r.type = SqlType::number();
    } else if (fn == QLatin1String("TO_CHAR") || fn == QLatin1String("TO_NCHAR")) {
        if (a[0].type.kind == K::Number) {
            fn1(a.size() > 1 ? QStringLiteral("ora_to_char_num") : QStringLiteral("ora_text"), SqlType::text(64),
                a.size() > 1 ? std::vector<CExpr>{a[0], txt(1)} : std::vector<CExpr>{a[0]});
        } else if (a[0].type.kind == K::Date) {
            fn1(QStringLiteral("ora_datetext"), SqlType::text(75),
                a.size() > 1 ? std::vector<CExpr>{a[0], txt(1)} : std::vector<CExpr>{a[0]});
        } else {
            r.sql = txt(0).sql;
            r.type = txt(0).type;
            r.type.isChar = false;
        }
    } else if (fn == QLatin1String("TO_DATE")) {
        std::vector<CExpr> xs{txt(0)};
        if (a.size() > 1)
            xs.push_back(txt(1));
        fn1(QStringLiteral("ora_todate"), SqlType::date(), xs);
    } else if (fn == QLatin1String("TO_CLOB") || fn == QLatin1String("TO_SINGLE_BYTE")
               || fn == QLatin1String("TO_MULTI_BYTE")) {
        r.sql = txt(0).sql;
        r.type = fn == QLatin1String("TO_CLOB") ? SqlType::of(ora::Type::Clob) : txt(0).type;
    } else if (fn == QLatin1String("LENGTH") || fn == QLatin1String("LENGTHB")) {
        fn1(QStringLiteral("ora_length"), SqlType::number(), {txt(0)});
    } else if (fn == QLatin1String("SUBSTR") || fn == QLatin1String("SUBSTRB")) {
        std::vector<CExpr> xs{txt(0), num(1)};
        if (a.size() > 2)
            xs.push_back(num(2));
        fn1(QStringLiteral("ora_substr"), SqlType::text(std::max(1, txt(0).type.length)), xs);
    } else if (fn == QLatin1String("INSTR") || fn == QLatin1String("INSTRB")) {
        std::vector<CExpr> xs{txt(0), txt(1)};
        for (size_t i = 2; i < a.size(); ++i)
            xs.push_back(num(i));
        fn1(QStringLiteral("ora_instr"), SqlType::number(), xs);
    } else if (fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") || fn == QLatin1String("INITCAP")
               || fn == QLatin1String("NLS_UPPER") || fn == QLatin1String("NLS_LOWER")) {
        const QString f = fn.startsWith(QLatin1String("NLS_")) ? fn.mid(4) : fn;
        SqlType t = txt(0).type;
        if (t.kind == K::Null)
            t = SqlType::text();
        fn1(QStringLiteral("ora_") + f.toLower(), t, {txt(0)});
    } else if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
        std::vector<CExpr> xs{txt(0), num(1)};
        if (a.size() > 2)
            xs.push_back(txt(2));
        fn1(QStringLiteral("ora_") + fn.toLower(), SqlType::text(4000), xs);
    } else if (fn == QLatin1String("LTRIM") || fn == QLatin1String("RTRIM") || fn == QLatin1String("TRIM")) {
        std::vector<CExpr> xs{txt(0)};
        if (a.size() > 1)
            xs.push_back(txt(1));
        SqlType t = txt(0).type;
        t.isChar = false;
        fn1(QStringLiteral("ora_") + fn.toLower(), t, xs);
    } else if (fn == QLatin1String("REPLACE")) {
        std::vector<CExpr> xs{txt(0), txt(1)};
        if (a.size() > 2)
            xs.push_back(txt(2));
        fn1(QStringLiteral("ora_replace"), SqlType::text(4000), xs);
    } else if (fn == QLatin1String("TRANSLATE")) {
        fn1(QStringLiteral("ora_translate"), txt(0).type, {txt(0), txt(1), txt(2)});
    } else if (fn == QLatin1String("CHR")) {
        fn1(QStringLiteral("ora_chr"), SqlType::text(1), {num(0)});
    } else if (fn == QLatin1String("ASCII")) {
        fn1(QStringLiteral("ora_ascii"), SqlType::number(), {txt(0)});
    } else if (fn == QLatin1String("CONCAT")) {
        fn1(QStringLiteral("ora_concat"), SqlType::text(4000), {txt(0), txt(1)});
    } else if (fn == QLatin1String("ADD_MONTHS")) {
        fn1(QStringLiteral("ora_add_months"), SqlType::date(), {toDate(a[0], at), num(1)});
    } else if (fn == QLatin1String("LAST_DAY")) {
        fn1(QStringLiteral("ora_last_day"), SqlType::date(), {toDate(a[0], at)});
    } else if (fn == QLatin1String("MONTHS_BETWEEN")) {
        fn1(QStringLiteral("ora_months_between"), SqlType::number(), {toDate(a[0], at), toDate(a[1], at)});
    } else if (fn == QLatin1String("NEXT_DAY")) {
        fn1(QStringLiteral("ora_next_day"), SqlType::date(), {toDate(a[0], at), txt(1)});
    } else if (fn == QLatin1String("USERENV")) {
        fn1(QStringLiteral("ora_userenv"), SqlType::text(64), {txt(0)});
    } else if (fn == QLatin1String("SYS_CONTEXT")) {
        fn1(QStringLiteral("ora_sys_context"), SqlType::text(256), {txt(0), txt(1)});
    } else if (fn == QLatin1String("ROWIDTOCHAR")) {
        r.sql = txt(0).sql;
        r.type = SqlType::text(18);
    } else if (fn == QLatin1String("CHARTOROWID")) {
        r.sql = txt(0).sql;
        r.type.kind = K::Rowid;
        r.type.length = 18;
    } else if (fn == QLatin1String("VSIZE")) {
        fn1(QStringLiteral("ora_vsize"), SqlType::number(), {a[0].type.kind == K::Number ? a[0] : txt(0)});
    } else if (fn == QLatin1String("DUMP")) {
        fn1(QStringLiteral("ora_dump"), SqlType::text(4000), {a[0]});
    } else if (fn == QLatin1String("SOUNDEX")) {
        fn1(QStringLiteral("ora_soundex"), SqlType::text(4), {txt(0)});
    } else if (fn == QLatin1String("RAWTOHEX")) {
        fn1(QStringLiteral("hex"), SqlType::text(4000), {a[0]});
    } else if (fn == QLatin1String("HEXTORAW")) {
        fn1(QStringLiteral("ora_hextoraw"), SqlType::of(ora::Type::Raw), {txt(0)});
    } else if (fn == QLatin1String("EMPTY_BLOB")) {
        r.sql = QStringLiteral("X''");
        r.type = SqlType::of(ora::Type::Blob);
    } else if (fn == QLatin1String("EMPTY_CLOB")) {
        r.sql = QStringLiteral("NULL");
        r.type = SqlType::of(ora::Type::Clob);
    } else if (fn == QLatin1String("SYS_GUID")) {
        r.sql = QStringLiteral("randomblob(16)");
        r.type = SqlType::of(ora::Type::Raw);
        r.constant = false;
    } else if (fn == QLatin1String("NANVL")) {
        r.sql = num(0).sql;
        r.type = SqlType::number();
    } else {
        fail(904, e.pos, {QLatin1Char('"') + fn + QLatin1Char('"')});
    }
    finishComposite(r, lv);
    return r;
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
