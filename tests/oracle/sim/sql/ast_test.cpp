// Copying and walking trees.
#include "sqltest.h"

using namespace sqltest;

TEST(Ast, CopiesAreDeepAndIndependent)
{
    StatementPtr original = parseStatement(
        "select a + 1 x, (select max(b) from u where u.c = t.c) from t where a in (1, 2) order by 1");
    StatementPtr copy = original;  // deep copy
    auto* q = copy->as<SelectStatement>()->query->as<SelectQuery>();
    ASSERT_TRUE(q);
    // Rewrite the copy: rename a column, drop the WHERE clause.
    auto* plus = q->items[0].expr->as<BinaryExpr>();
    ASSERT_TRUE(plus);
    plus->left->as<NameExpr>()->name.parts[0].text = "Z";
    q->where.reset();
    const QString before = "(SELECT ((+ A 1) X, (SELECT (MAX(B)) (FROM U) (WHERE (= U.C T.C)))) (FROM T) (WHERE (IN A (1 2)))) (ORDER BY 1)";
    EXPECT_EQ(printStatement(*original), before);
    EXPECT_EQ(printStatement(*copy),
              "(SELECT ((+ Z 1) X, (SELECT (MAX(B)) (FROM U) (WHERE (= U.C T.C)))) (FROM T)) (ORDER BY 1)");
    // A node copies with its subtree by value, too.
    SelectQuery block = *q;
    block.items.clear();
    EXPECT_EQ(q->items.size(), 2u);
}

TEST(Ast, ForEachChildVisitsDirectChildren)
{
    ExprPtr e = parseExpression("case when a between b and c then f(d, e => g) else -h end");
    QStringList seen;
    forEachChild(*e, [&](const Expr& child) { seen << printExpr(child); });
    EXPECT_EQ(seen, (QStringList{"(BETWEEN A B C)", "F(D E=>G)", "(- H)"}));

    // The rewriting form replaces children in place.
    ExprPtr sum = parseExpression("a + b");
    forEachChild(*sum, [](ExprPtr& child) {
        auto lit = std::make_unique<LiteralExpr>();
        lit->type = LiteralExpr::Type::Number;
        lit->value = "0";
        child = std::move(lit);
    });
    EXPECT_EQ(printExpr(*sum), "(+ 0 0)");
}

TEST(Ast, NamesAndKinds)
{
    ExprPtr e = parseExpression("\"Scott\".emp.ename");
    const auto* n = e->as<NameExpr>();
    ASSERT_TRUE(n);
    EXPECT_FALSE(e->as<CallExpr>());
    ASSERT_EQ(n->name.parts.size(), 3u);
    EXPECT_TRUE(n->name.parts[0].quoted);
    EXPECT_EQ(n->name.parts[0].text, "Scott");
    EXPECT_EQ(n->name.parts[2].original, "ename");
    EXPECT_EQ(n->name.last().text, "ENAME");
    EXPECT_EQ(n->name.qualifier(), "EMP");
    EXPECT_EQ(objectTypeName(ObjectType::PackageBody), "PACKAGE BODY");
}
