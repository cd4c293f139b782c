// Expressions: names, operators with Oracle's implicit conversions, and functions.
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/compiler/compiler_p.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/stackguard.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace sim {

using namespace sql;
using K = SqlType::Kind;

namespace {

// Marks the result constant, which mergeFlags keeps in a parent only while every child is constant
// as well. Grouped stays at its default of true, so a literal is accepted anywhere in a grouped
// query.
CExpr constant(const QString& sql, SqlType t)
{
    CExpr c;
    c.sql = sql;
    c.type = t;
    c.constant = true;
    return c;
}

// Conditions carry Kind::Bool so that asValue, condition and compare can tell them from values. A
// condition where a value is wanted, or a value where a condition is wanted, gives ORA-00920.
SqlType boolType()
{
    SqlType t;
    t.kind = K::Bool;
    return t;
}

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Builds the name text for error messages. For example, parts T and C give "T"."C", with each part
// wrapped by quoted.
QString nameForError(const Name& n)
{
    QStringList parts;
    for (const Ident& i : n.parts)
        parts << quoted(i.text);
    return parts.join(QLatin1Char('.'));
}

}  // namespace

// A number as SQLite text: exact decimals are stored and compared as their text.
QString numberLiteral(const ora::Value& n)
{
    // Integers are written as plain digits. Decimals become a quoted SQLite string, for example
    // '1.25', so they keep every digit; mayBeExactDecimal and ora_cmp depend on that text form.
    // Anything else is written as a real with 17 significant digits.
    switch (n.kind()) {
    case ora::Value::Kind::Integer:
        // SQLite reads 9223372036854775808 as a real before the minus applies.
        return n.asInteger() == std::numeric_limits<qint64>::min() ? QStringLiteral("(-9223372036854775807-1)")
                                                                    : QString::number(n.asInteger());
    case ora::Value::Kind::Decimal: return QLatin1Char('\'') + n.decimalText() + QLatin1Char('\'');
    default: return QString::number(n.asReal(), 'g', 17);
    }
}

// A number literal's value, when the expression is one (after a unary minus, too).
std::optional<ora::Value> literalNumber(const Expr& e)
{
    // Only a Number literal counts; names, calls and expressions give nullopt. A trailing d or f
    // suffix is dropped before parsing, the same way literal() does it, so 2.5d and 2.5 give the
    // same value.
    if (const auto* l = e.as<LiteralExpr>(); l && l->type == LiteralExpr::Type::Number) {
        QString v = l->value;
        if (v.endsWith(QLatin1Char('d'), Qt::CaseInsensitive) || v.endsWith(QLatin1Char('f'), Qt::CaseInsensitive))
            v.chop(1);
        return ora::parseNumber(v);
    }
    return std::nullopt;
}


// Only these seven names count. containsAggregate passes in the last part of a one-part call name,
// so a qualified name such as PKG.SUM is not an aggregate.
bool Compiler::Impl::isAggregateName(const QString& n)
{
    static const QSet<QString> names = {QStringLiteral("COUNT"),    QStringLiteral("SUM"),
                                        QStringLiteral("AVG"),      QStringLiteral("MIN"),
                                        QStringLiteral("MAX"),      QStringLiteral("STDDEV"),
                                        QStringLiteral("VARIANCE")};
    return names.contains(n);
}

// A call with OVER is analytic and is not counted. The search goes down through forEachChild, and
// once found is true the || skips the remaining subtrees.
bool Compiler::Impl::containsAggregate(const Expr& e)
{
    if (const auto* c = e.as<CallExpr>(); c && !c->over && c->name.parts.size() == 1
                                          && isAggregateName(c->name.last().text))
        return true;
    bool found = false;
    forEachChild(e, [&](const Expr& x) { found = found || containsAggregate(x); });
    return found;
}

// True when any name in the tree carries the (+) outer-join mark.
bool Compiler::Impl::containsOuterMark(const Expr& e)
{
    if (const auto* n = e.as<NameExpr>(); n && n->outerJoin)
        return true;
    bool found = false;
    forEachChild(e, [&](const Expr& x) { found = found || containsOuterMark(x); });
    return found;
}

// Only an unquoted one-part ROWNUM counts. A quoted "ROWNUM" is treated as an ordinary column
// name.
bool Compiler::Impl::usesRownum(const Expr& e)
{
    if (const auto* n = e.as<NameExpr>(); n && n->name.parts.size() == 1 && !n->name.parts[0].quoted
                                          && n->name.parts[0].text == QLatin1String("ROWNUM"))
        return true;
    bool found = false;
    forEachChild(e, [&](const Expr& x) { found = found || usesRownum(x); });
    return found;
}

// True when the value may reach SQLite as decimal text. A NUMBER with precision 1 to 15 fits a
// double exactly, and a constant whose SQL looks like a native integer or real literal is already
// numeric. A Decimal literal is quoted by numberLiteral, so it fails the pattern and counts as
// possibly exact.
bool Compiler::Impl::mayBeExactDecimal(const CExpr& e)
{
    if (e.type.kind != K::Number)
        return false;
    if (e.type.precision > 0 && e.type.precision <= 15)
        return false;
    // A literal of an integer or a double: digits, sign, point, exponent (and the
    // parentheses of a negated literal).
    static const QRegularExpression nativeLiteral(QStringLiteral("^\\(?-?[0-9][0-9.eE+-]*\\)?$"));
    return !(e.constant && nativeLiteral.match(e.sql).hasMatch());
}

// Returns an upper bound on the digits of an integer value, or 0 when the value is unknown or may
// have a fraction. Sources are tried in this order: wholeDigits from earlier native arithmetic,
// then a declared NUMBER(p,0) with p up to 18, then an integer literal of up to 18 digits. For
// example, (-123) gives 3.
int Compiler::Impl::integerDigits(const CExpr& e)
{
    if (e.type.kind != K::Number)
        return 0;
    if (e.wholeDigits)
        return e.wholeDigits;
    if (e.type.precision > 0 && e.type.precision <= 18 && e.type.scale == 0)
        return e.type.precision;
    static const QRegularExpression integerLiteral(QStringLiteral("^\\(?-?([0-9]{1,18})\\)?$"));
    if (e.constant)
        if (const QRegularExpressionMatch m = integerLiteral.match(e.sql); m.hasMatch())
            return int(m.capturedLength(1));
    return 0;
}

// Wraps the value in ora_numkey only when decimal text may occur. Otherwise SQLite's native order
// of numbers is already correct and the raw SQL is used.
QString Compiler::Impl::numberSortKey(const CExpr& e)
{
    return mayBeExactDecimal(e) ? QStringLiteral("ora_numkey(%1)").arg(e.sql) : e.sql;
}

// Aggregate spreads upward with OR and constant with AND. Of the ungrouped children, the first one
// merged supplies the error position.
void Compiler::Impl::mergeFlags(CExpr& r, const CExpr& child) const
{
    r.aggregate = r.aggregate || child.aggregate;
    r.constant = r.constant && child.constant;
    if (!child.grouped && r.grouped) {
        r.grouped = false;
        r.ungroupedAt = child.ungroupedAt;
    }
}

// An expression built from ungrouped columns still counts as grouped when its whole SQL text
// equals a GROUP BY expression. For example, GROUP BY a+b accepts a+b even though a alone is not
// grouped.
void Compiler::Impl::finishComposite(CExpr& r, const Level& lv) const
{
    if (!r.grouped && lv.groupSql.contains(r.sql))
        r.grouped = true;
}

// ---------------------------------------------------------------------------------------
// Conversions

CExpr Compiler::Impl::asValue(const CExpr& e, const Pos& at) const
{
    // Rejects a condition where a value is needed, for example SELECT a=b, with ORA-00920.
    if (e.type.kind == K::Bool)
        fail(920, at);
    return e;
}

// e as a value of type's kind: itself when it is one (or NULL), a text read by the SQLite
// function that converts it, anything else ORA-00932 naming the kind (name).
CExpr Compiler::Impl::fromText(const CExpr& e, const Pos& at, const SqlType& type, const char* function,
                               const char* name) const
{
    // A value of the target kind, or NULL, passes through unchanged. Text, LONG and CLOB go
    // through the named SQLite function. rowidSql is cleared because the result is no longer a
    // plain ROWID reference. For any other kind the error names the expected and actual types; for
    // example, a DATE where NUMBER is needed gives ORA-00932 with NUMBER and DATE.
    if (e.type.kind == type.kind || e.type.kind == K::Null)
        return e;
    switch (e.type.kind) {
    case K::Text:
    case K::Long:
    case K::Clob: {
        CExpr r = e;
        r.sql = QStringLiteral("%1(%2)").arg(QLatin1String(function), e.sql);
        r.type = type;
        r.rowidSql.clear();
        return r;
    }
    case K::Bool:
        fail(920, at);
    default:
        fail(932, at, {QLatin1String(name), e.type.oraName()});
    }
}

// Text is read by ora_num. A DATE or another non-text kind fails with ORA-00932.
CExpr Compiler::Impl::toNumber(const CExpr& e, const Pos& at) const
{
    return fromText(e, at, SqlType::number(), "ora_num", "NUMBER");
}

// Text and NULL are returned unchanged. rowidSql is cleared in every case, so later code treats
// the result as text and not as a row reference. The lengths set here (64 for numbers, 75 for
// dates, 18 for ROWIDs) feed the length estimate of concatenation.
CExpr Compiler::Impl::toText(const CExpr& e) const
{
    CExpr r = e;
    r.rowidSql.clear();
    switch (e.type.kind) {
    case K::Number:
        r.sql = QStringLiteral("ora_text(%1)").arg(e.sql);
        r.type = SqlType::text(64);
        return r;
    case K::Date:
        r.sql = QStringLiteral("ora_datetext(%1)").arg(e.sql);
        r.type = SqlType::text(75);
        return r;
    case K::Rowid:
        // A plain ROWID reference is rendered as text through ora_rowid with its table id. A ROWID
        // without a reference keeps its SQL.
        if (!e.rowidSql.isEmpty())
            r.sql = QStringLiteral("ora_rowid(%1,%2)").arg(e.rowidTable).arg(e.rowidSql);
        r.type = SqlType::text(18);
        return r;
    case K::Raw:
    case K::Blob:
        r.sql = QStringLiteral("hex(%1)").arg(e.sql);
        r.type = SqlType::text(4000);
        return r;
    default:
        return r;
    }
}

// Text is read by ora_todate. Numbers and other non-text kinds fail with ORA-00932 naming DATE.
CExpr Compiler::Impl::toDate(const CExpr& e, const Pos& at) const
{
    return fromText(e, at, SqlType::date(), "ora_todate", "DATE");
}

// Brings a CASE branch to the common type. A textual target leaves NULL as it is and renders other
// kinds as text. Targets such as ROWID or RAW leave the value unconverted.
CExpr Compiler::Impl::convertTo(const CExpr& e, const SqlType& target, const Pos& at) const
{
    switch (target.kind) {
    case K::Number: return toNumber(e, at);
    case K::Date: return toDate(e, at);
    case K::Text:
    case K::Long:
    case K::Clob: return e.type.kind == K::Null ? e : toText(e);
    default: return e;
    }
}

// ---------------------------------------------------------------------------------------
// Expressions

CExpr Compiler::Impl::condition(const Expr& e, Level& lv)
{
    // A value where a condition is expected fails with ORA-00920, for example WHERE 1.
    CExpr c = expr(e, lv);
    if (c.type.kind != K::Bool)
        fail(920, e.pos);
    return c;
}

CExpr Compiler::Impl::expr(const Expr& e, Level& lv)
{
    // Deep nesting reports ORA-03095 with the parser's nesting limit instead of recursing further.
    if (stackIsLow())
        fail(3095, e.pos, {QString::number(Parser::kMaxNesting)});
    switch (e.kind) {
    case ExprKind::Literal: return literal(static_cast<const LiteralExpr&>(e));
    case ExprKind::Name: return name(static_cast<const NameExpr&>(e), lv);
    // A bare * is only valid in a select list, which is handled elsewhere, so here it is
    // ORA-00936.
    case ExprKind::Star: fail(936, e.pos);
    case ExprKind::Bind: return bindValue(static_cast<const BindExpr&>(e));
    case ExprKind::Unary: return unary(static_cast<const UnaryExpr&>(e), lv);
    case ExprKind::Binary: return binary(static_cast<const BinaryExpr&>(e), lv);
    case ExprKind::Quantified: return quantified(static_cast<const QuantifiedExpr&>(e), lv);
    case ExprKind::Like: return like(static_cast<const LikeExpr&>(e), lv);
    case ExprKind::Between: return between(static_cast<const BetweenExpr&>(e), lv);
    case ExprKind::In: return inCondition(static_cast<const InExpr&>(e), lv);
    case ExprKind::Exists: return exists(static_cast<const ExistsExpr&>(e), lv);
    case ExprKind::IsNull: return isNull(static_cast<const IsNullExpr&>(e), lv);
    case ExprKind::Call: return call(static_cast<const CallExpr&>(e), lv);
    case ExprKind::Case: return caseExpr(static_cast<const CaseExpr&>(e), lv);
    case ExprKind::Cast: return cast(static_cast<const CastExpr&>(e), lv);
    case ExprKind::Subquery: return subqueryValue(*static_cast<const SubqueryExpr&>(e).query, lv, e.pos);
    // A parenthesised single item is just that item. Rows of several values are only meaningful on
    // the left of IN with a subquery, which inCondition handles itself; anywhere else they give
    // ORA-00907.
    case ExprKind::Row: {
        const auto& row = static_cast<const RowExpr&>(e);
        if (row.items.size() == 1)
            return expr(*row.items[0], lv);
        fail(907, e.pos);
    }
    }
    fail(936, e.pos);
}

// Literals: strings ('' is NULL), numbers, NULL, DATE and TIMESTAMP.
CExpr Compiler::Impl::literal(const LiteralExpr& l)
{
    switch (l.type) {
    case LiteralExpr::Type::String:
    case LiteralExpr::Type::NString: {
        // In Oracle an empty string is NULL, so it gets the Null type and not text.
        if (l.value.isEmpty())
            return constant(QStringLiteral("NULL"), SqlType());
        // String literals take CHAR semantics at their own length. For example, 'AB' is text(2)
        // with isChar set, so compare blank-trims it against a CHAR column.
        SqlType t = SqlType::text(int(l.value.size()));
        t.isChar = true;
        return constant(sqlString(l.value), t);
    }
    case LiteralExpr::Type::Number: {
        QString v = l.value;
        if (v.endsWith(QLatin1Char('d'), Qt::CaseInsensitive) || v.endsWith(QLatin1Char('f'), Qt::CaseInsensitive))
            v.chop(1);
        return constant(numberLiteral(ora::parseNumber(v)), SqlType::number());
    }
    case LiteralExpr::Type::Null:
        return constant(QStringLiteral("NULL"), SqlType());
    case LiteralExpr::Type::Date:
    case LiteralExpr::Type::Timestamp: {
        // The first 19 characters are used when the literal has that many, which drops fractional
        // seconds. A shorter literal gets 00:00:00 appended. If that fails, the first 10
        // characters plus midnight are tried, and then ORA-01861. The value becomes ISO text of
        // type DATE.
        const QString v = l.value.trimmed();
        ora::DateTime d = ora::DateTime::fromIsoText(v.left(19).size() == 19 ? v.left(19)
                                                                             : v + QStringLiteral(" 00:00:00"));
        if (!d.isValid())
            d = ora::DateTime::fromIsoText(v.left(10) + QStringLiteral(" 00:00:00"));
        if (!d.isValid())
            fail(1861, l.pos);
        return constant(sqlString(d.isoText()), SqlType::date());
    }
    }
    fail(936, l.pos);
}

// A bind variable: one of PL/SQL's (or a trigger's :NEW and :OLD) when the resolver knows it,
// otherwise the statement's own.
CExpr Compiler::Impl::bindValue(const BindExpr& b)
{
    // With a resolver, the bind is looked up as a name whose first part carries the colon; for
    // example, :NEW.SAL becomes the parts :NEW and SAL. Fields that the resolver does not know, or
    // fields without any resolver, give ORA-04082.
    if (!b.fields.empty() || external) {
        if (external) {
            Name n;
            Ident bindName = b.name;
            bindName.text = QLatin1Char(':') + b.name.text;
            n.parts.push_back(bindName);
            for (const Ident& f : b.fields)
                n.parts.push_back(f);
            n.pos = b.pos;
            if (auto ext = external(n))
                return externalValue(*ext);
        }
        if (!b.fields.empty())
            fail(4082, b.pos);  // NEW or OLD references outside a trigger
    }
    // The statement's own bind takes its type from bindTypes by upper-case name, or VARCHAR2 when
    // none is declared.
    const ora::Type t = bindTypes.value(b.name.text.toUpper(), ora::Type::Varchar2);
    SqlType st = SqlType::of(t);
    // Bind text never takes CHAR semantics, so a comparison with a bind is not blank-trimmed.
    if (st.kind == K::Text)
        st.isChar = false;
    return constant(bindParam(b.name.text), st);
}

// PRIOR, NOT, and the signs.
CExpr Compiler::Impl::unary(const UnaryExpr& u, Level& lv)
{
    // PRIOR is only valid while a CONNECT BY clause is compiled (ORA-00976 otherwise). The flag is
    // saved and restored, so only the operand's columns read the parent row through priorSql or
    // priorRidSql.
    if (u.op == UnaryExpr::Op::Prior) {
        if (!lv.connectBy)
            fail(976, u.pos);
        const bool was = lv.prior;
        lv.prior = true;
        CExpr c = expr(*u.operand, lv);
        lv.prior = was;
        return c;
    }
    CExpr a = expr(*u.operand, lv);
    CExpr r;
    r.constant = a.constant;
    if (u.op == UnaryExpr::Op::Not) {
        if (a.type.kind != K::Bool)
            fail(920, u.operand->pos);
        r.sql = QStringLiteral("(NOT %1)").arg(a.sql);
        r.type = boolType();
    } else {
        // Both signs convert the operand to a number. Unary plus keeps the operand's SQL. Minus
        // folds a literal into one constant, for example -5 into (-5). A known-digit integer uses
        // SQLite's own negation and keeps its digit bound. Anything else goes through ora_neg.
        const CExpr n = toNumber(asValue(a, u.operand->pos), u.operand->pos);
        const std::optional<ora::Value> lit = literalNumber(*u.operand);
        if (u.op != UnaryExpr::Op::Minus)
            r.sql = n.sql;
        else if (lit)
            r.sql = QLatin1Char('(') + numberLiteral(ora::negateNumber(*lit)) + QLatin1Char(')');
        else if ((r.wholeDigits = integerDigits(n)))
            r.sql = QStringLiteral("(-%1)").arg(n.sql);
        else
            r.sql = QStringLiteral("ora_neg(%1)").arg(n.sql);
        r.type = SqlType::number();
    }
    mergeFlags(r, a);
    finishComposite(r, lv);
    return r;
}

// x op ANY/SOME/ALL (list or subquery).
CExpr Compiler::Impl::quantified(const QuantifiedExpr& q, Level& lv)
{
    // The subquery form becomes EXISTS over the subquery's rows, aliased "$q". ALL asks that no
    // row fails the comparison; for example, x > ALL (q) becomes NOT EXISTS a row where NOT (x >
    // v). The list form joins one comparison per item, with AND for ALL and OR for ANY or SOME.
    CExpr left = asValue(expr(*q.left, lv), q.left->pos);
    CExpr r;
    r.type = boolType();
    r.constant = left.constant;
    mergeFlags(r, left);
    const bool all = q.quantifier == QuantifiedExpr::Quantifier::All;
    if (q.subquery) {
        Level* saved = &lv;
        // The current level is passed as the subquery's parent, so that blockColumn can resolve
        // correlated names through it.
        QueryOut sub = query(*q.subquery, saved, false);
        if (sub.columns.size() != 1)
            fail(913, q.subquery->pos);
        CExpr v;
        // The comparison reads the subquery's single column through the "$q" alias, and it goes
        // through compare so that the implicit conversions apply.
        v.sql = QStringLiteral("\"$q\".") + sqlIdent(sub.columns[0].info.name);
        v.type = sub.columns[0].type;
        const CExpr cmp = compare(q.op, left, v, q.pos);
        r.sql = all ? QStringLiteral("(NOT EXISTS (SELECT 1 FROM (%1) AS \"$q\" WHERE NOT (%2)))").arg(sub.sql, cmp.sql)
                    : QStringLiteral("(EXISTS (SELECT 1 FROM (%1) AS \"$q\" WHERE %2))").arg(sub.sql, cmp.sql);
        r.constant = false;
    } else {
        QStringList parts;
        for (const ExprPtr& item : q.list) {
            CExpr v = asValue(expr(*item, lv), item->pos);
            mergeFlags(r, v);
            parts << compare(q.op, left, v, item->pos).sql;
        }
        r.sql = QLatin1Char('(') + parts.join(all ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    finishComposite(r, lv);
    return r;
}

// [NOT] LIKE pattern [ESCAPE c].
CExpr Compiler::Impl::like(const LikeExpr& l, Level& lv)
{
    // Both operands, the pattern and any ESCAPE value are rendered as text; for example, a number
    // is matched through ora_text. The result is constant only while every part is.
    const CExpr a = toText(asValue(expr(*l.left, lv), l.left->pos));
    const CExpr p = toText(asValue(expr(*l.pattern, lv), l.pattern->pos));
    CExpr r;
    r.type = boolType();
    r.constant = true;
    mergeFlags(r, a);
    mergeFlags(r, p);
    if (l.escape) {
        const CExpr esc = toText(asValue(expr(*l.escape, lv), l.escape->pos));
        mergeFlags(r, esc);
        r.sql = QStringLiteral("ora_like(%1,%2,%3)").arg(a.sql, p.sql, esc.sql);
    } else {
        r.sql = QStringLiteral("ora_like(%1,%2)").arg(a.sql, p.sql);
    }
    return negatedIf(l.negated, r, lv);
}

// [NOT] BETWEEN low AND high.
CExpr Compiler::Impl::between(const BetweenExpr& b, Level& lv)
{
    // Each bound is compared through compare separately, so conversions and CHAR semantics apply
    // per bound. The operand's SQL therefore appears twice in the output.
    const CExpr x = asValue(expr(*b.operand, lv), b.operand->pos);
    const CExpr lo = asValue(expr(*b.low, lv), b.low->pos);
    const CExpr hi = asValue(expr(*b.high, lv), b.high->pos);
    const CExpr c1 = compare(BinaryOp::Ge, x, lo, b.low->pos);
    const CExpr c2 = compare(BinaryOp::Le, x, hi, b.high->pos);
    CExpr r;
    r.type = boolType();
    r.constant = true;
    mergeFlags(r, x);
    mergeFlags(r, lo);
    mergeFlags(r, hi);
    r.sql = QStringLiteral("(%1 AND %2)").arg(c1.sql, c2.sql);
    return negatedIf(b.negated, r, lv);
}

// The last step of a condition that NOT may precede (LIKE, BETWEEN).
CExpr Compiler::Impl::negatedIf(bool negated, CExpr r, const Level& lv) const
{
    // Shared ending for LIKE and BETWEEN: NOT wraps the whole condition before the group check.
    if (negated)
        r.sql = QStringLiteral("(NOT %1)").arg(r.sql);
    finishComposite(r, lv);
    return r;
}

// [NOT] IN (list) and [NOT] IN (subquery), also of a row of values.
CExpr Compiler::Impl::inCondition(const InExpr& in, Level& lv)
{
    // With a subquery, a row on the left becomes an SQLite row value such as (a,b). Each item's
    // flags are merged, but the items are not converted.
    CExpr r;
    r.type = boolType();
    r.constant = true;
    if (in.subquery) {
        CExpr left;
        if (const auto* row = in.left->as<RowExpr>()) {
            QStringList parts;
            for (const ExprPtr& it : row->items) {
                CExpr v = asValue(expr(*it, lv), it->pos);
                mergeFlags(r, v);
                parts << v.sql;
            }
            left.sql = QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
        } else {
            left = asValue(expr(*in.left, lv), in.left->pos);
            mergeFlags(r, left);
            // A plain ROWID reference is rendered as text, so it matches ROWID values the subquery
            // selects as text.
            if (left.type.kind == K::Rowid && !left.rowidSql.isEmpty())
                left = toText(left);
        }
        QueryOut sub = query(*in.subquery, &lv, false);
        const int want = in.left->as<RowExpr>() ? int(in.left->as<RowExpr>()->items.size()) : 1;
        // The column count must equal the left side's width. Too many columns give ORA-00913 and
        // too few give ORA-00947.
        if (int(sub.columns.size()) != want)
            fail(sub.columns.size() > size_t(want) ? 913 : 947, in.subquery->pos);
        QString subSql = sub.sql;
        // For a single column, a NUMBER on the left against a textual column reads the column
        // through ora_num. A textual left against a NUMBER column converts the left side instead,
        // so both sides are compared as numbers.
        if (want == 1 && left.type.kind == K::Number && sub.columns[0].type.isTextual())
            subSql = QStringLiteral("SELECT ora_num(\"$i\".%1) FROM (%2) AS \"$i\"")
                         .arg(sqlIdent(sub.columns[0].info.name), sub.sql);
        else if (want == 1 && left.type.isTextual() && sub.columns[0].type.kind == K::Number)
            left = toNumber(left, in.left->pos);
        r.sql = QStringLiteral("(%1 %2IN (%3))").arg(left.sql, in.negated ? QStringLiteral("NOT ") : QString(), subSql);
        r.constant = false;
    } else {
        const CExpr left = asValue(expr(*in.left, lv), in.left->pos);
        mergeFlags(r, left);
        QStringList parts;
        // The list form is an OR of equality comparisons, one per item, each with the conversions
        // of compare. NOT IN negates the whole OR.
        for (const ExprPtr& it : in.list) {
            CExpr v = asValue(expr(*it, lv), it->pos);
            mergeFlags(r, v);
            parts << compare(BinaryOp::Eq, left, v, it->pos).sql;
        }
        r.sql = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        if (in.negated)
            r.sql = QStringLiteral("(NOT %1)").arg(r.sql);
    }
    finishComposite(r, lv);
    return r;
}

// [NOT] EXISTS (subquery).
CExpr Compiler::Impl::exists(const ExistsExpr& x, Level& lv)
{
    // The subquery gets this level as its parent. No flags are merged, so the result is neither
    // constant nor aggregate and counts as grouped.
    QueryOut sub = query(*x.subquery, &lv, false);
    CExpr r;
    r.type = boolType();
    r.sql = QStringLiteral("(%1EXISTS (%2))").arg(x.negated ? QStringLiteral("NOT ") : QString(), sub.sql);
    return r;
}

// IS [NOT] NULL.
CExpr Compiler::Impl::isNull(const IsNullExpr& n, Level& lv)
{
    CExpr a = asValue(expr(*n.operand, lv), n.operand->pos);
    // A plain ROWID reference tests the integer row reference itself and not its rendered text.
    if (a.type.kind == K::Rowid && !a.rowidSql.isEmpty())
        a.sql = a.rowidSql;
    CExpr r;
    r.type = boolType();
    r.constant = true;
    mergeFlags(r, a);
    r.sql = QStringLiteral("(%1 IS %2NULL)").arg(a.sql, n.negated ? QStringLiteral("NOT ") : QString());
    finishComposite(r, lv);
    return r;
}

// CASE, simple and searched: the type of the first result that has one.
CExpr Compiler::Impl::caseExpr(const CaseExpr& c, Level& lv)
{
    // The result type comes from the first THEN whose type is not Null, otherwise from ELSE. Every
    // branch is then converted to it with convertTo; for example, THEN 1 ELSE '2' turns the ELSE
    // into ora_num('2'). In a simple CASE, the operand is compared with each WHEN through compare,
    // so the operand's SQL is repeated once per WHEN.
    CExpr r;
    r.constant = true;
    CExpr operand;
    if (c.operand) {
        operand = asValue(expr(*c.operand, lv), c.operand->pos);
        mergeFlags(r, operand);
    }
    std::vector<CExpr> results;
    QStringList whens;
    for (const CaseWhen& w : c.whens) {
        QString cond;
        if (c.operand) {
            const CExpr v = asValue(expr(*w.when, lv), w.when->pos);
            mergeFlags(r, v);
            cond = compare(BinaryOp::Eq, operand, v, w.when->pos).sql;
        } else {
            const CExpr v = condition(*w.when, lv);
            mergeFlags(r, v);
            cond = v.sql;
        }
        CExpr t = asValue(expr(*w.then, lv), w.then->pos);
        mergeFlags(r, t);
        results.push_back(t);
        whens << cond;
    }
    CExpr elseE;
    bool hasElse = false;
    if (c.elseExpr) {
        elseE = asValue(expr(*c.elseExpr, lv), c.elseExpr->pos);
        mergeFlags(r, elseE);
        hasElse = true;
    }
    SqlType t;
    for (const CExpr& x : results)
        if (t.kind == K::Null)
            t = x.type;
    if (t.kind == K::Null && hasElse)
        t = elseE.type;
    QString sql = QStringLiteral("(CASE");
    for (size_t i = 0; i < results.size(); ++i)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(whens[i], convertTo(results[i], t, c.pos).sql);
    if (hasElse)
        sql += QStringLiteral(" ELSE ") + convertTo(elseE, t, c.elseExpr->pos).sql;
    sql += QStringLiteral(" END)");
    r.sql = sql;
    r.type = t;
    finishComposite(r, lv);
    return r;
}

// CAST(x AS type).
CExpr Compiler::Impl::cast(const CastExpr& c, Level& lv)
{
    // NUMBER-like names convert to a number. A given precision, or INTEGER or INT, adds ora_fit
    // with that precision (default 38) and scale (default 0); for example, NUMBER(5,2) gives
    // ora_fit(x,5,2) and INT gives ora_fit(x,38,0). Any name containing CHAR becomes text with the
    // given length, but CHAR semantics apply only to CHAR itself. Other type names fail with
    // ORA-00902.
    CExpr a = asValue(expr(*c.operand, lv), c.operand->pos);
    CExpr r = a;
    const QString tn = c.type.name;
    if (tn == QLatin1String("NUMBER") || tn == QLatin1String("INTEGER") || tn == QLatin1String("INT")
        || tn == QLatin1String("FLOAT") || tn == QLatin1String("DECIMAL")) {
        r = toNumber(a, c.pos);
        if (c.type.length || tn == QLatin1String("INTEGER") || tn == QLatin1String("INT"))
            r.sql = QStringLiteral("ora_fit(%1,%2,%3)").arg(r.sql, QString::number(c.type.length.value_or(38)),
                                                               QString::number(c.type.scale.value_or(0)));
    } else if (tn == QLatin1String("DATE")) {
        r = toDate(a, c.pos);
    } else if (tn.contains(QLatin1String("CHAR"))) {
        r = toText(a);
        if (c.type.length)
            r.type.length = *c.type.length;
        r.type.isChar = tn == QLatin1String("CHAR");
    } else {
        fail(902, c.type.pos);
    }
    finishComposite(r, lv);
    return r;
}

CExpr Compiler::Impl::subqueryValue(const Query& q, Level& lv, const Pos& at)
{
    // The scalar subquery must have exactly one column (ORA-00913 otherwise). At most two rows are
    // read: two rows raise 1427 through ora_error, one row yields its value through min, and no
    // rows yield NULL.
    QueryOut sub = query(q, &lv, false);
    if (sub.columns.size() != 1)
        fail(913, at);
    // Oracle refuses a second row (ORA-01427); SQLite would take the first.
    CExpr r;
    r.sql = QStringLiteral("(SELECT CASE WHEN count(*)>1 THEN ora_error(1427) ELSE min(\"$s\".%1) END FROM "
                           "(SELECT * FROM (%2) LIMIT 2) AS \"$s\")")
                .arg(sqlIdent(sub.columns[0].info.name), sub.sql);
    r.type = sub.columns[0].type;
    return r;
}

CExpr Compiler::Impl::binary(const BinaryExpr& e, Level& lv)
{
    // AND and OR require conditions on both sides, and the result is constant only when both sides
    // are.
    if (e.op == BinaryOp::And || e.op == BinaryOp::Or) {
        const CExpr a = condition(*e.left, lv);
        const CExpr b = condition(*e.right, lv);
        CExpr r;
        r.type = boolType();
        r.constant = true;
        mergeFlags(r, a);
        mergeFlags(r, b);
        r.sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, e.op == BinaryOp::And ? QStringLiteral("AND")
                                                                              : QStringLiteral("OR"),
                                                 b.sql);
        finishComposite(r, lv);
        return r;
    }
    // Every other operator takes values. Comparisons go to compare, and the remaining operators
    // are arithmetic or concatenation.
    const CExpr a = asValue(expr(*e.left, lv), e.left->pos);
    const CExpr b = asValue(expr(*e.right, lv), e.right->pos);
    if (isComparison(e.op)) {
        CExpr r = compare(e.op, a, b, e.right->pos);
        finishComposite(r, lv);
        return r;
    }
    CExpr r;
    r.constant = true;
    mergeFlags(r, a);
    mergeFlags(r, b);
    switch (e.op) {
    case BinaryOp::Concat: {
        // Both sides are rendered as text. The length estimate adds the two lengths, counting each
        // as at least 1, and is capped at 4000; for example, lengths 3 and 0 give 4.
        const CExpr ta = toText(a);
        const CExpr tb = toText(b);
        r.sql = QStringLiteral("ora_concat(%1,%2)").arg(ta.sql, tb.sql);
        r.type = SqlType::text(std::min(4000, std::max(1, ta.type.length) + std::max(1, tb.type.length)));
        break;
    }
    case BinaryOp::Add:
    case BinaryOp::Sub: {
        const bool sub = e.op == BinaryOp::Sub;
        // DATE minus DATE gives a NUMBER through ora_date_diff, and DATE plus DATE is ORA-00975.
        // DATE plus or minus n passes n to ora_date_add, with a minus sign written before it for
        // subtraction. n plus DATE swaps the operands, and n minus DATE is ORA-00932.
        if (a.type.kind == K::Date && b.type.kind == K::Date) {
            if (!sub)
                fail(975, e.pos);
            r.sql = QStringLiteral("ora_date_diff(%1,%2)").arg(a.sql, b.sql);
            r.type = SqlType::number();
        } else if (a.type.kind == K::Date) {
            const CExpr n = toNumber(b, e.right->pos);
            r.sql = QStringLiteral("ora_date_add(%1,%2%3)").arg(a.sql, sub ? QStringLiteral("-") : QString(), n.sql);
            r.type = SqlType::date();
        } else if (b.type.kind == K::Date) {
            if (sub)
                fail(932, e.right->pos, {QStringLiteral("NUMBER"), QStringLiteral("DATE")});
            const CExpr n = toNumber(a, e.left->pos);
            r.sql = QStringLiteral("ora_date_add(%1,%2)").arg(b.sql, n.sql);
            r.type = SqlType::date();
        } else {
            // A chain of + and - is one call of the terms (subtracted ones negated), so
            // that a long chain does not nest calls; a call takes up to 100 terms.
            const CExpr x = toNumber(a, e.left->pos);
            const CExpr y = toNumber(b, e.right->pos);
            // Integers of known few digits: SQLite's own operators are exact.
            const int digits = std::max(integerDigits(x), integerDigits(y)) + 1;
            if (integerDigits(x) && integerDigits(y) && digits <= 18) {
                r.sql = QStringLiteral("(%1%2%3)").arg(x.sql, sub ? QStringLiteral("-") : QStringLiteral("+"), y.sql);
                r.wholeDigits = digits;
                r.type = SqlType::number();
                break;
            }
            // A subtracted term is negated: a literal is folded by negateNumber, and anything else
            // goes through ora_neg.
            QString term = y.sql;
            if (sub) {
                const std::optional<ora::Value> lit = literalNumber(*e.right);
                term = lit ? numberLiteral(ora::negateNumber(*lit)) : QStringLiteral("ora_neg(%1)").arg(y.sql);
            }
            // A positive sumTerms means x's SQL is an ora_addn call ending in ')'. The term is
            // spliced in before that parenthesis. For example, a+b+c becomes ora_addn(a,b,c) with
            // sumTerms 3. At 100 terms, a new call wraps the old one instead.
            if (x.sumTerms > 0 && x.sumTerms < 100) {
                r.sql = x.sql.chopped(1) + QLatin1Char(',') + term + QLatin1Char(')');
                r.sumTerms = x.sumTerms + 1;
            } else {
                r.sql = QStringLiteral("ora_addn(%1,%2)").arg(x.sql, term);
                r.sumTerms = 2;
            }
            r.type = SqlType::number();
        }
        break;
    }
    case BinaryOp::Mul:
    case BinaryOp::Div:
    case BinaryOp::Power: {
        const CExpr x = toNumber(a, e.left->pos);
        const CExpr y = toNumber(b, e.right->pos);
        // A product's digits are at most the sum of both factors' digits; for example, 99*99 is
        // 9801, which is 2+2 digits. Only multiplication of two known integers within 18 digits
        // stays native. Division and power always go through their ora_ functions.
        const int digits = integerDigits(x) + integerDigits(y);
        if (e.op == BinaryOp::Mul && integerDigits(x) && integerDigits(y) && digits <= 18) {
            r.sql = QStringLiteral("(%1*%2)").arg(x.sql, y.sql);
            r.wholeDigits = digits;
        } else if (e.op == BinaryOp::Mul)
            r.sql = QStringLiteral("ora_mul(%1,%2)").arg(x.sql, y.sql);
        else if (e.op == BinaryOp::Div)
            r.sql = QStringLiteral("ora_div(%1,%2)").arg(x.sql, y.sql);
        else
            r.sql = QStringLiteral("ora_power(%1,%2)").arg(x.sql, y.sql);
        r.type = SqlType::number();
        break;
    }
    default:
        fail(920, e.pos);
    }
    finishComposite(r, lv);
    return r;
}

// The result takes constant, aggregate and group flags from both operands. Any operator other than
// the six comparisons, or a condition on either side, gives ORA-00920.
CExpr Compiler::Impl::compare(BinaryOp op, CExpr a, CExpr b, const Pos& at)
{
    CExpr r;
    r.type = boolType();
    r.constant = true;
    mergeFlags(r, a);
    mergeFlags(r, b);
    QString o;
    switch (op) {
    case BinaryOp::Eq: o = QStringLiteral("="); break;
    case BinaryOp::Ne: o = QStringLiteral("<>"); break;
    case BinaryOp::Lt: o = QStringLiteral("<"); break;
    case BinaryOp::Gt: o = QStringLiteral(">"); break;
    case BinaryOp::Le: o = QStringLiteral("<="); break;
    case BinaryOp::Ge: o = QStringLiteral(">="); break;
    default: fail(920, at);
    }
    if (a.type.kind == K::Bool || b.type.kind == K::Bool)
        fail(920, at);
    // ROWID against a value: compare the row numbers, which finds the row at once.
    if (a.type.kind != K::Rowid && b.type.kind == K::Rowid && !b.rowidSql.isEmpty())
        std::swap(a, b), op = op == BinaryOp::Lt ? BinaryOp::Gt : op == BinaryOp::Gt ? BinaryOp::Lt
                                                      : op == BinaryOp::Le ? BinaryOp::Ge
                                                      : op == BinaryOp::Ge ? BinaryOp::Le : op;
    // For = and <>: two plain references compare their text forms. Otherwise the other side is
    // rendered as text and turned into a row number by ora_rowid_num for this table, and that
    // number is compared with the integer reference.
    if (a.type.kind == K::Rowid && !a.rowidSql.isEmpty() && (op == BinaryOp::Eq || op == BinaryOp::Ne)) {
        if (b.type.kind == K::Rowid && !b.rowidSql.isEmpty()) {
            r.sql = QStringLiteral("(%1%2%3)").arg(toText(a).sql, o, toText(b).sql);
        } else {
            const CExpr t = toText(b);
            const QString num = QStringLiteral("ora_rowid_num(%1,%2)").arg(t.sql, QString::number(a.rowidTable));
            // When the table is read with the session's pending versions, the ROWID can match in
            // two ways: a row with no _po whose _prow is the number, or this session's own version
            // whose _po is the number. Dropping the last four characters of the reference leaves
            // the alias prefix for those columns.
            if (op == BinaryOp::Eq && pendingRidSql.contains(a.rowidSql)) {
                // With the session's own versions the ROWID is the original row's (_o) or
                // the row's own: asked as two conditions, each found through an index (the
                // row number; the index of versions), as WHERE CURRENT OF needs per row.
                const QString row = a.rowidSql.chopped(4);  // "<alias>."
                r.sql = QStringLiteral("((%1_prow=%2 AND %1_po IS NULL) OR (%1_px=%3 AND %1_px<>0 AND %1_po=%2))")
                            .arg(row, num, QString::number(session.sid()));
            } else {
                r.sql = QStringLiteral("(%1%2%3)").arg(a.rowidSql, o, num);
            }
        }
        return r;
    }
    // A ROWID in an ordering comparison, or one without a reference, is compared as text.
    if (a.type.kind == K::Rowid)
        a = toText(a);
    if (b.type.kind == K::Rowid)
        b = toText(b);
    // Oracle's implicit conversions: text meets number as a number, text meets date as
    // a date; number and date do not meet.
    const bool aText = a.type.isTextual();
    const bool bText = b.type.isTextual();
    if (a.type.kind == K::Number && bText)
        b = toNumber(b, at);
    else if (b.type.kind == K::Number && aText)
        a = toNumber(a, at);
    else if (a.type.kind == K::Date && bText)
        b = toDate(b, at);
    else if (b.type.kind == K::Date && aText)
        a = toDate(a, at);
    else if ((a.type.kind == K::Number && b.type.kind == K::Date) || (a.type.kind == K::Date && b.type.kind == K::Number))
        fail(932, at, {a.type.oraName(), b.type.oraName()});
    // CHAR semantics apply only when both sides have them. Trailing blanks are then trimmed, so 'A
    // ' equals 'A'.
    if (aText && bText && a.type.isChar && b.type.isChar)
        r.sql = QStringLiteral("(rtrim(%1,' ')%2rtrim(%3,' '))").arg(a.sql, o, b.sql);
    else if (op != BinaryOp::Eq && op != BinaryOp::Ne && (mayBeExactDecimal(a) || mayBeExactDecimal(b))) {
        // Each number has one form (equal numbers are equal to SQLite), but exact
        // decimals are text, which SQLite puts after every number: sizes are compared
        // by ora_cmp. Against a plain number the native comparison is kept beside it
        // as a superset that an index can serve (text passes it on the upper side).
        const QString exact = QStringLiteral("ora_cmp(%1,%2)%3 0").arg(a.sql, b.sql, o);
        if (mayBeExactDecimal(a) && mayBeExactDecimal(b))
            r.sql = QLatin1Char('(') + exact + QLatin1Char(')');
        else {
            // SQLite puts any text after every number. When the possibly-text side is on the
            // greater side of the operator, the native test is already true for text, so it is a
            // superset that exact narrows. On the other side, native would reject text, so m>=''
            // (true only for text) lets it through to exact. For example, a < b with a text gives
            // ((a<b OR a>='') AND ora_cmp(a,b)<0).
            const bool left = mayBeExactDecimal(a);  // the side that may be text
            const CExpr& m = left ? a : b;
            const bool upper = left ? (op == BinaryOp::Gt || op == BinaryOp::Ge) : (op == BinaryOp::Lt || op == BinaryOp::Le);
            const QString native = QStringLiteral("%1%2%3").arg(a.sql, o, b.sql);
            r.sql = upper ? QStringLiteral("(%1 AND %2)").arg(native, exact)
                          : QStringLiteral("((%1 OR %2>='') AND %3)").arg(native, m.sql, exact);
        }
    } else
        r.sql = QStringLiteral("(%1%2%3)").arg(a.sql, o, b.sql);
    return r;
}

// ---------------------------------------------------------------------------------------
// Names

CExpr Compiler::Impl::name(const NameExpr& e, Level& lv)
{
    // Names are tried in this order: columns of this block and the enclosing blocks,
    // pseudo-columns, the external resolver, sequences, and a stored function without arguments. A
    // table column therefore shadows a PL/SQL variable of the same name, and USER or SYSDATE
    // shadow such variables too. Anything left over is ORA-00904 with the quoted name.
    if (std::optional<CExpr> c = blockColumn(e, lv))
        return *c;
    if (std::optional<CExpr> c = pseudoColumn(e, lv))
        return *c;
    const Name& n = e.name;
    // PL/SQL variables, trigger rows, row values.
    if (external)
        if (auto ext = external(n))
            return externalValue(*ext);
    const QString last = n.last().text;
    if (n.parts.size() >= 2 && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")))
        return sequenceValue(e);
    // A stored function called without arguments.
    if (auto stored = storedFunction(n, nullptr, lv))
        return *stored;
    fail(904, e.pos, {nameForError(n)});
}

// A value the resolver supplies: a slot of the caller's, or a bind variable it added.
CExpr Compiler::Impl::externalValue(const ExternalName& ext)
{
    // The result is constant because a slot or bind holds one value for the statement's whole run.
    CExpr c;
    c.sql = ext.bind.isEmpty() ? slotParam(ext.slot) : bindParam(ext.bind);
    c.type = ext.type;
    c.constant = true;
    return c;
}

// Whether a value read at `level` is of its groups: outside aggregates of a grouped
// block only a group expression is; where it is not, the error points at `at`.
void Compiler::Impl::markGrouped(CExpr& c, const Level& level, const Pos& at) const
{
    // A value is grouped when the level is not grouped, when it lies inside an aggregate's
    // arguments, or when its SQL is a GROUP BY expression.
    c.grouped = !level.grouped || level.aggregateDepth > 0 || level.groupSql.contains(c.sql);
    if (!c.grouped)
        c.ungroupedAt = at;
}

// A column of `level`'s FROM item; `outer` for a block around the one compiled.
CExpr Compiler::Impl::columnValue(const NameExpr& e, Level& level, int item, const Column& col, bool outer)
{
    // Under PRIOR, the column reads the parent row through priorSql when it has one. A column of
    // an enclosing block is correlated: it is not marked touched and not checked against this
    // block's groups. A column of the current block is recorded in touched and checked.
    CExpr c;
    c.sql = level.prior && !col.priorSql.isEmpty() ? col.priorSql : col.sql;
    c.type = col.type;
    c.constant = false;
    if (outer) {
        c.grouped = true;  // a correlated value is fixed for the subquery
    } else {
        level.touched.insert(item);
        markGrouped(c, level, e.pos);
    }
    return c;
}

// The ROWID of `level`'s FROM item (ORA-01445 for an item without one).
CExpr Compiler::Impl::rowidValue(const NameExpr& e, Level& level, int item, bool outer)
{
    // An item without ridSql gives ORA-01445. The result keeps the integer reference in rowidSql
    // and its text form in sql; compare and isNull pick between the two.
    const Item& it = level.items[item];
    if (it.ridSql.isEmpty())
        fail(1445, e.pos);
    CExpr c;
    c.rowidSql = level.prior && !it.priorRidSql.isEmpty() ? it.priorRidSql : it.ridSql;
    c.rowidTable = it.objId;
    c.sql = QStringLiteral("ora_rowid(%1,%2)").arg(it.objId).arg(c.rowidSql);
    c.type.kind = K::Rowid;
    c.type.length = 18;
    if (!outer) {
        level.touched.insert(item);
        markGrouped(c, level, e.pos);
    }
    return c;
}

// Columns (and ROWIDs) of this query block and of the blocks around it, nearest first.
std::optional<CExpr> Compiler::Impl::blockColumn(const NameExpr& e, Level& lv)
{
    const Name& n = e.name;
    const int parts = int(n.parts.size());
    const QString last = n.last().text;
    bool outer = false;
    // Levels are searched from this one outward, and outer becomes true after the first level, so
    // later matches are correlated.
    for (Level* level = &lv; level; level = level->parent, outer = true) {
        // An unqualified name is looked up among all items of the level. Columns hidden by USING
        // are skipped, and a second match in the same level is ambiguous (ORA-00918). An
        // unqualified ROWID is only accepted when the level has exactly one item.
        if (parts == 1) {
            int foundItem = -1;
            const Column* found = nullptr;
            for (int i = 0; i < level->items.size(); ++i)
                for (const Column& col : level->items[i].columns)
                    if (col.name == last && !col.hiddenByUsing) {
                        if (found)
                            fail(918, e.pos);
                        found = &col;
                        foundItem = i;
                    }
            if (found)
                return columnValue(e, *level, foundItem, *found, outer);
            if (last == QLatin1String("ROWID") && !n.parts[0].quoted && level->items.size() == 1)
                return rowidValue(e, *level, 0, outer);
        } else {
            // In the qualified form, two parts match an item's qualifier. Three parts need an item
            // without an alias whose table name and schema both match. The first matching item
            // decides: an unknown column there is ORA-00904 at once, without searching the outer
            // levels.
            const QString qual = n.parts[parts - 2].text;
            const QString schema = parts == 3 ? n.parts[0].text : QString();
            for (int i = 0; i < level->items.size(); ++i) {
                const Item& it = level->items[i];
                const bool match = schema.isEmpty()
                                       ? it.qualifier == qual
                                       : (!it.hasAlias && it.tableName == qual && it.schema == schema);
                if (!match)
                    continue;
                if (last == QLatin1String("ROWID") && !n.last().quoted)
                    return rowidValue(e, *level, i, outer);
                for (const Column& col : it.columns)
                    if (col.name == last)
                        return columnValue(e, *level, i, col, outer);
                // qual.NEXTVAL or qual.CURRVAL, with no such column, stops the search of this
                // level so that name() can later try it as a sequence.
                if (parts == 2 && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")))
                    break;
                fail(904, e.pos, {nameForError(n)});
            }
        }
        if (level->parent == nullptr)
            break;
    }
    return std::nullopt;
}

// Pseudo-columns and names without a table: ROWNUM, LEVEL, SYSDATE and its kin, USER,
// UID, NULL.
std::optional<CExpr> Compiler::Impl::pseudoColumn(const NameExpr& e, const Level& lv)
{
    // Only unquoted one-part names are candidates. ROWNUM and LEVEL need SQL prepared on the
    // level; for example, LEVEL in a query without CONNECT BY leaves levelSql empty and gives
    // ORA-00976. Their group check follows the same rule as markGrouped.
    const Name& n = e.name;
    if (n.parts.size() != 1 || n.parts[0].quoted)
        return std::nullopt;
    const QString last = n.last().text;
    if (last == QLatin1String("ROWNUM") || last == QLatin1String("LEVEL")) {
        const QString& sql = last == QLatin1String("ROWNUM") ? lv.rownumSql : lv.levelSql;
        if (sql.isEmpty())
            fail(976, e.pos);
        CExpr c;
        c.sql = sql;
        c.type = SqlType::number();
        c.grouped = !lv.grouped || lv.aggregateDepth > 0 || lv.groupSql.contains(c.sql);
        return c;
    }
    // All five names become ora_sysdate() typed as DATE, including the timestamp names.
    if (last == QLatin1String("SYSDATE") || last == QLatin1String("CURRENT_DATE")
        || last == QLatin1String("SYSTIMESTAMP") || last == QLatin1String("CURRENT_TIMESTAMP")
        || last == QLatin1String("LOCALTIMESTAMP"))
        return constant(QStringLiteral("ora_sysdate()"), SqlType::date());
    if (last == QLatin1String("USER"))
        return constant(QStringLiteral("ora_user()"), SqlType::text(30));
    if (last == QLatin1String("UID"))
        return constant(QStringLiteral("ora_uid()"), SqlType::number());
    if (last == QLatin1String("NULL"))
        return constant(QStringLiteral("NULL"), SqlType());
    return std::nullopt;
}

// seq.NEXTVAL / seq.CURRVAL / schema.seq.NEXTVAL, also through a synonym; ORA-02289 for a
// sequence that is not there or not granted.
CExpr Compiler::Impl::sequenceValue(const NameExpr& e)
{
    // The owner comes from a three-part name, otherwise from the current schema. Only a two-part
    // name falls back to synonyms: first a private one in that schema, then a PUBLIC one. Without
    // ownership, allRights, an object SELECT grant or SELECT ANY SEQUENCE, the error is the same
    // ORA-02289 as for a missing sequence. The result is not constant because it is a call of
    // ora_nextval or ora_currval with the sequence's id.
    const Name& n = e.name;
    const int parts = int(n.parts.size());
    const QString last = n.last().text;
    QString owner = parts == 3 ? n.parts[0].text : schemaName();
    QString seqName = n.parts[parts - 2].text;
    const SequenceMeta* seq = catalog->sequence(owner, seqName);
    if (!seq && parts == 2) {
        const SynonymMeta* syn = catalog->synonym(owner, seqName);
        if (!syn)
            syn = catalog->synonym(QStringLiteral("PUBLIC"), seqName);
        if (syn)
            seq = catalog->sequence(syn->targetOwner, syn->targetName);
    }
    if (!seq)
        fail(2289, e.pos);
    if (seq->obj.owner != rightsUser() && !allRights()
        && !catalog->hasObjectPrivilege(rightsUser(), seq->obj.owner, seq->obj.name, QStringLiteral("SELECT"))
        && !catalog->hasSystemPrivilege(rightsUser(), QStringLiteral("SELECT ANY SEQUENCE")))
        fail(2289, e.pos);
    CExpr c;
    c.sql = QStringLiteral("%1(%2)").arg(last == QLatin1String("NEXTVAL") ? QStringLiteral("ora_nextval")
                                                                         : QStringLiteral("ora_currval"))
                .arg(seq->obj.id);
    c.type = SqlType::number();
    return c;
}

}  // namespace sim
