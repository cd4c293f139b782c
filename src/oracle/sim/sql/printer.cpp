#include "oracle/sim/sql/printer.h"

#include <QStringList>

namespace sim::sql {

namespace {

QString ident(const Ident& i)
{
    return i.quoted ? QLatin1Char('"') + i.text + QLatin1Char('"') : i.text;
}

QString name(const Name& n)
{
    QStringList parts;
    for (const Ident& p : n.parts)
        parts << ident(p);
    QString s = parts.join(QLatin1Char('.'));
    if (!n.dbLink.isEmpty())
        s += QLatin1Char('@') + n.dbLink;
    return s;
}

QString list(const std::vector<ExprPtr>& items)
{
    QStringList out;
    for (const ExprPtr& e : items)
        out << printExpr(*e);
    return out.join(QLatin1Char(' '));
}

QString opName(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add: return QStringLiteral("+");
    case BinaryOp::Sub: return QStringLiteral("-");
    case BinaryOp::Mul: return QStringLiteral("*");
    case BinaryOp::Div: return QStringLiteral("/");
    case BinaryOp::Concat: return QStringLiteral("||");
    case BinaryOp::Power: return QStringLiteral("**");
    case BinaryOp::Eq: return QStringLiteral("=");
    case BinaryOp::Ne: return QStringLiteral("<>");
    case BinaryOp::Lt: return QStringLiteral("<");
    case BinaryOp::Gt: return QStringLiteral(">");
    case BinaryOp::Le: return QStringLiteral("<=");
    case BinaryOp::Ge: return QStringLiteral(">=");
    case BinaryOp::And: return QStringLiteral("AND");
    case BinaryOp::Or: return QStringLiteral("OR");
    }
    return QString();
}

QString orderList(const std::vector<OrderItem>& items)
{
    QStringList out;
    for (const OrderItem& o : items) {
        QString s = printExpr(*o.expr);
        if (o.descending)
            s += QStringLiteral(" DESC");
        if (o.nulls == OrderItem::Nulls::First)
            s += QStringLiteral(" NULLS FIRST");
        else if (o.nulls == OrderItem::Nulls::Last)
            s += QStringLiteral(" NULLS LAST");
        out << s;
    }
    return out.join(QStringLiteral(", "));
}

QString tableRef(const TableRef& t)
{
    switch (t.kind) {
    case TableRefKind::Table: {
        const auto& n = static_cast<const TableName&>(t);
        return name(n.name) + (n.alias ? QLatin1Char(' ') + ident(*n.alias) : QString());
    }
    case TableRefKind::Subquery: {
        const auto& s = static_cast<const SubqueryTable&>(t);
        return printQuery(*s.query) + (s.alias ? QLatin1Char(' ') + ident(*s.alias) : QString());
    }
    case TableRefKind::Join: {
        const auto& j = static_cast<const JoinTable&>(t);
        static const char* const types[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN"};
        QString s = QLatin1Char('(') + QString(j.natural ? QStringLiteral("NATURAL ") : QString())
                    + QLatin1String(types[int(j.type)]) + QLatin1Char(' ') + tableRef(*j.left)
                    + QLatin1Char(' ') + tableRef(*j.right);
        if (j.on)
            s += QStringLiteral(" ON ") + printExpr(*j.on);
        if (!j.usingColumns.empty()) {
            QStringList cols;
            for (const Ident& c : j.usingColumns)
                cols << ident(c);
            s += QStringLiteral(" USING (") + cols.join(QLatin1Char(' ')) + QLatin1Char(')');
        }
        return s + QLatin1Char(')');
    }
    }
    return QString();
}

QString clause(const char* word, const ExprPtr& e)
{
    return e ? QStringLiteral(" (%1 %2)").arg(QLatin1String(word), printExpr(*e)) : QString();
}

}  // namespace

QString printExpr(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal: {
        const auto& l = static_cast<const LiteralExpr&>(e);
        switch (l.type) {
        case LiteralExpr::Type::Number: return l.value;
        case LiteralExpr::Type::String: return QLatin1Char('\'') + l.value + QLatin1Char('\'');
        case LiteralExpr::Type::NString: return QStringLiteral("N'") + l.value + QLatin1Char('\'');
        case LiteralExpr::Type::Null: return QStringLiteral("NULL");
        case LiteralExpr::Type::Date: return QStringLiteral("DATE'") + l.value + QLatin1Char('\'');
        case LiteralExpr::Type::Timestamp: return QStringLiteral("TIMESTAMP'") + l.value + QLatin1Char('\'');
        }
        return QString();
    }
    case ExprKind::Name: {
        const auto& n = static_cast<const NameExpr&>(e);
        return name(n.name) + (n.outerJoin ? QStringLiteral("(+)") : QString());
    }
    case ExprKind::Star: {
        const auto& s = static_cast<const StarExpr&>(e);
        return s.qualifier ? name(*s.qualifier) + QStringLiteral(".*") : QStringLiteral("*");
    }
    case ExprKind::Bind: {
        const auto& b = static_cast<const BindExpr&>(e);
        QString s = QLatin1Char(':') + ident(b.name);
        for (const Ident& f : b.fields)
            s += QLatin1Char('.') + ident(f);
        return s;
    }
    case ExprKind::Unary: {
        const auto& u = static_cast<const UnaryExpr&>(e);
        static const char* const ops[] = {"-", "+", "NOT", "PRIOR"};
        return QStringLiteral("(%1 %2)").arg(QLatin1String(ops[int(u.op)]), printExpr(*u.operand));
    }
    case ExprKind::Binary: {
        const auto& b = static_cast<const BinaryExpr&>(e);
        return QStringLiteral("(%1 %2 %3)").arg(opName(b.op), printExpr(*b.left), printExpr(*b.right));
    }
    case ExprKind::Quantified: {
        const auto& q = static_cast<const QuantifiedExpr&>(e);
        static const char* const quantifiers[] = {"ANY", "SOME", "ALL"};
        QString rhs = q.subquery ? printQuery(*q.subquery) : QLatin1Char('(') + list(q.list) + QLatin1Char(')');
        return QStringLiteral("(%1 %2 %3 %4)")
            .arg(opName(q.op), QLatin1String(quantifiers[int(q.quantifier)]), printExpr(*q.left), rhs);
    }
    case ExprKind::Like: {
        const auto& l = static_cast<const LikeExpr&>(e);
        return QStringLiteral("(%1LIKE %2 %3%4)")
            .arg(l.negated ? QStringLiteral("NOT ") : QString(), printExpr(*l.left), printExpr(*l.pattern),
                 l.escape ? QLatin1Char(' ') + printExpr(*l.escape) : QString());
    }
    case ExprKind::Between: {
        const auto& b = static_cast<const BetweenExpr&>(e);
        return QStringLiteral("(%1BETWEEN %2 %3 %4)")
            .arg(b.negated ? QStringLiteral("NOT ") : QString(), printExpr(*b.operand), printExpr(*b.low),
                 printExpr(*b.high));
    }
    case ExprKind::In: {
        const auto& i = static_cast<const InExpr&>(e);
        QString rhs = i.subquery ? printQuery(*i.subquery) : QLatin1Char('(') + list(i.list) + QLatin1Char(')');
        return QStringLiteral("(%1IN %2 %3)").arg(i.negated ? QStringLiteral("NOT ") : QString(), printExpr(*i.left), rhs);
    }
    case ExprKind::Exists: {
        const auto& x = static_cast<const ExistsExpr&>(e);
        return QStringLiteral("(%1EXISTS %2)").arg(x.negated ? QStringLiteral("NOT ") : QString(), printQuery(*x.subquery));
    }
    case ExprKind::IsNull: {
        const auto& n = static_cast<const IsNullExpr&>(e);
        return QStringLiteral("(IS %1NULL %2)").arg(n.negated ? QStringLiteral("NOT ") : QString(), printExpr(*n.operand));
    }
    case ExprKind::Call: {
        const auto& c = static_cast<const CallExpr&>(e);
        QStringList args;
        for (const CallArg& a : c.args)
            args << (a.name ? ident(*a.name) + QStringLiteral("=>") : QString()) + printExpr(*a.value);
        QString s = name(c.name) + QLatin1Char('(');
        if (c.quantifier == CallExpr::Quantifier::Distinct)
            s += QStringLiteral("DISTINCT ");
        else if (c.quantifier == CallExpr::Quantifier::All)
            s += QStringLiteral("ALL ");
        s += c.star ? QStringLiteral("*") : args.join(QLatin1Char(' '));
        s += QLatin1Char(')');
        for (const Ident& f : c.fields)
            s += QLatin1Char('.') + ident(f);
        if (c.over) {
            s += QStringLiteral(" OVER(");
            if (!c.over->partitionBy.empty())
                s += QStringLiteral("PARTITION ") + list(c.over->partitionBy);
            if (!c.over->orderBy.empty())
                s += QStringLiteral(" ORDER ") + orderList(c.over->orderBy);
            s += QLatin1Char(')');
        }
        return s;
    }
    case ExprKind::Case: {
        const auto& c = static_cast<const CaseExpr&>(e);
        QString s = QStringLiteral("(CASE");
        if (c.operand)
            s += QLatin1Char(' ') + printExpr(*c.operand);
        for (const CaseWhen& w : c.whens)
            s += QStringLiteral(" (WHEN %1 %2)").arg(printExpr(*w.when), printExpr(*w.then));
        if (c.elseExpr)
            s += QStringLiteral(" (ELSE %1)").arg(printExpr(*c.elseExpr));
        return s + QLatin1Char(')');
    }
    case ExprKind::Cast: {
        const auto& c = static_cast<const CastExpr&>(e);
        return QStringLiteral("(CAST %1 %2)").arg(printExpr(*c.operand), c.type.text.toUpper());
    }
    case ExprKind::Subquery:
        return printQuery(*static_cast<const SubqueryExpr&>(e).query);
    case ExprKind::Row:
        return QStringLiteral("(ROW %1)").arg(list(static_cast<const RowExpr&>(e).items));
    }
    return QString();
}

QString printQuery(const Query& q)
{
    QString s;
    if (!q.with.empty()) {
        s += QStringLiteral("(WITH");
        for (const WithItem& w : q.with)
            s += QStringLiteral(" (%1 %2)").arg(ident(w.name), printQuery(*w.query));
        s += QLatin1Char(' ');
    }
    if (const auto* c = q.as<CompoundQuery>()) {
        static const char* const ops[] = {"UNION", "UNION ALL", "INTERSECT", "MINUS"};
        s += QStringLiteral("(%1 %2 %3)").arg(QLatin1String(ops[int(c->op)]), printQuery(*c->left), printQuery(*c->right));
    } else {
        const auto& b = static_cast<const SelectQuery&>(q);
        s += QStringLiteral("(SELECT");
        if (!b.hint.isEmpty())
            s += QStringLiteral(" /*+") + b.hint + QStringLiteral("*/");
        if (b.quantifier == SelectQuery::Quantifier::Distinct || b.quantifier == SelectQuery::Quantifier::Unique)
            s += QStringLiteral(" DISTINCT");
        QStringList items;
        for (const SelectItem& i : b.items)
            items << printExpr(*i.expr) + (i.alias ? QLatin1Char(' ') + ident(*i.alias) : QString());
        s += QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
        QStringList from;
        for (const TableRefPtr& t : b.from)
            from << tableRef(*t);
        s += QStringLiteral(" (FROM ") + from.join(QStringLiteral(", ")) + QLatin1Char(')');
        s += clause("WHERE", b.where);
        s += clause("START WITH", b.startWith);
        s += clause(b.noCycle ? "CONNECT BY NOCYCLE" : "CONNECT BY", b.connectBy);
        if (!b.groupBy.empty())
            s += QStringLiteral(" (GROUP BY %1)").arg(list(b.groupBy));
        s += clause("HAVING", b.having);
        s += QLatin1Char(')');
    }
    if (!q.orderBy.empty())
        s += QStringLiteral(" (ORDER%1 BY %2)").arg(q.orderSiblings ? QStringLiteral(" SIBLINGS") : QString(), orderList(q.orderBy));
    if (q.forUpdate)
        s += QStringLiteral(" (FOR UPDATE)");
    if (!q.with.empty())
        s += QLatin1Char(')');
    return s;
}

QString printStatement(const Statement& st)
{
    switch (st.kind) {
    case StatementKind::Select:
        return printQuery(*static_cast<const SelectStatement&>(st).query);
    case StatementKind::Insert: {
        const auto& s = static_cast<const InsertStatement&>(st);
        QStringList cols;
        for (const Ident& c : s.columns)
            cols << ident(c);
        return QStringLiteral("(INSERT %1 (%2) %3)")
            .arg(tableRef(*s.target), cols.join(QLatin1Char(' ')),
                 s.query ? printQuery(*s.query) : QStringLiteral("(VALUES %1)").arg(list(s.values)));
    }
    case StatementKind::Update: {
        const auto& s = static_cast<const UpdateStatement&>(st);
        QStringList sets;
        for (const SetClause& c : s.set) {
            QStringList cols;
            for (const Name& n : c.columns)
                cols << name(n);
            sets << QStringLiteral("(= %1 %2)").arg(cols.join(QLatin1Char(' ')), printExpr(*c.value));
        }
        return QStringLiteral("(UPDATE %1 (SET %2)%3)").arg(tableRef(*s.target), sets.join(QLatin1Char(' ')), clause("WHERE", s.where));
    }
    case StatementKind::Delete: {
        const auto& s = static_cast<const DeleteStatement&>(st);
        return QStringLiteral("(DELETE %1%2)").arg(tableRef(*s.target), clause("WHERE", s.where));
    }
    default:
        return QStringLiteral("(STATEMENT %1)").arg(int(st.kind));
    }
}

}  // namespace sim::sql
