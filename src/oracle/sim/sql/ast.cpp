#include "oracle/sim/sql/ast.h"

namespace sim::sql {

QString Name::toString() const
{
    QStringList names;
    for (const Ident& part : parts)
        names << part.text;
    QString s = names.join(QLatin1Char('.'));
    if (!dbLink.isEmpty())
        s += QLatin1Char('@') + dbLink;
    return s;
}

bool isComparison(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Eq:
    case BinaryOp::Ne:
    case BinaryOp::Lt:
    case BinaryOp::Gt:
    case BinaryOp::Le:
    case BinaryOp::Ge:
        return true;
    default:
        return false;
    }
}

QString objectTypeName(ObjectType t)
{
    switch (t) {
    case ObjectType::Table: return QStringLiteral("TABLE");
    case ObjectType::View: return QStringLiteral("VIEW");
    case ObjectType::Index: return QStringLiteral("INDEX");
    case ObjectType::Sequence: return QStringLiteral("SEQUENCE");
    case ObjectType::Synonym: return QStringLiteral("SYNONYM");
    case ObjectType::User: return QStringLiteral("USER");
    case ObjectType::Role: return QStringLiteral("ROLE");
    case ObjectType::Procedure: return QStringLiteral("PROCEDURE");
    case ObjectType::Function: return QStringLiteral("FUNCTION");
    case ObjectType::Package: return QStringLiteral("PACKAGE");
    case ObjectType::PackageBody: return QStringLiteral("PACKAGE BODY");
    case ObjectType::Trigger: return QStringLiteral("TRIGGER");
    case ObjectType::DatabaseLink: return QStringLiteral("DATABASE LINK");
    case ObjectType::Type: return QStringLiteral("TYPE");
    case ObjectType::TypeBody: return QStringLiteral("TYPE BODY");
    case ObjectType::Cluster: return QStringLiteral("CLUSTER");
    case ObjectType::MaterializedView: return QStringLiteral("MATERIALIZED VIEW");
    }
    return QString();
}

std::optional<bool> ColumnDef::notNull() const
{
    std::optional<bool> result;
    for (const Constraint& c : constraints) {
        if (c.type == Constraint::Type::NotNull)
            result = true;
        else if (c.type == Constraint::Type::Null)
            result = false;
    }
    return result;
}

namespace {

// Visits the direct child expressions of e through the slot that owns each, so one
// walker serves both the reading and the rewriting form of forEachChild.
template <class E, class F>
void visitChildSlots(E& e, F&& slot)
{
    auto one = [&](auto& p) {
        if (p)
            slot(p);
    };
    auto all = [&](auto& list) {
        for (auto& p : list)
            one(p);
    };
    switch (e.kind) {
    case ExprKind::Literal:
    case ExprKind::Name:
    case ExprKind::Star:
    case ExprKind::Bind:
    case ExprKind::Exists:
    case ExprKind::Subquery:
        break;
    case ExprKind::Unary:
        one(e.template as<UnaryExpr>()->operand);
        break;
    case ExprKind::Binary: {
        auto* b = e.template as<BinaryExpr>();
        one(b->left);
        one(b->right);
        break;
    }
    case ExprKind::Quantified: {
        auto* q = e.template as<QuantifiedExpr>();
        one(q->left);
        all(q->list);
        break;
    }
    case ExprKind::Like: {
        auto* l = e.template as<LikeExpr>();
        one(l->left);
        one(l->pattern);
        one(l->escape);
        break;
    }
    case ExprKind::Between: {
        auto* b = e.template as<BetweenExpr>();
        one(b->operand);
        one(b->low);
        one(b->high);
        break;
    }
    case ExprKind::In: {
        auto* i = e.template as<InExpr>();
        one(i->left);
        all(i->list);
        break;
    }
    case ExprKind::IsNull:
        one(e.template as<IsNullExpr>()->operand);
        break;
    case ExprKind::Call: {
        auto* c = e.template as<CallExpr>();
        for (auto& arg : c->args)
            one(arg.value);
        if (c->over) {
            all(c->over->partitionBy);
            for (auto& item : c->over->orderBy)
                one(item.expr);
            if (c->over->frame) {
                one(c->over->frame->from.offset);
                one(c->over->frame->to.offset);
            }
        }
        break;
    }
    case ExprKind::Case: {
        auto* c = e.template as<CaseExpr>();
        one(c->operand);
        for (auto& w : c->whens) {
            one(w.when);
            one(w.then);
        }
        one(c->elseExpr);
        break;
    }
    case ExprKind::Cast:
        one(e.template as<CastExpr>()->operand);
        break;
    case ExprKind::Row:
        all(e.template as<RowExpr>()->items);
        break;
    }
}

}  // namespace

void forEachChild(const Expr& e, const std::function<void(const Expr&)>& f)
{
    visitChildSlots(e, [&](const ExprPtr& p) { f(*p); });
}

void forEachChild(Expr& e, const std::function<void(ExprPtr&)>& f)
{
    visitChildSlots(e, [&](ExprPtr& p) { f(p); });
}

}  // namespace sim::sql
