// The shape of queries and DML in the tree.
#include "sqltest.h"

using namespace sqltest;

namespace {

QString tree(const char* text)
{
    try {
        return printStatement(*parseStatement(text));
    } catch (const ora::OracleError& e) {
        return QString("error ") + e.what();
    }
}

}  // namespace

TEST(Queries, Shapes)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {"select distinct a, b x from t", "(SELECT DISTINCT (A, B X) (FROM T))"},
        {"select unique a from t", "(SELECT DISTINCT (A) (FROM T))"},
        {"select a from t1 x, u.t2@lnk y, (select b from t3) z",
         "(SELECT (A) (FROM T1 X, U.T2@LNK Y, (SELECT (B) (FROM T3)) Z))"},
        {"select * from a join b on a.x = b.x left join c using (y)",
         "(SELECT (*) (FROM (LEFT JOIN (JOIN A B ON (= A.X B.X)) C USING (Y))))"},
        {"select * from a inner join b on 1 = 1 right outer join c on 1 = 1 full join d on 1 = 1",
         "(SELECT (*) (FROM (FULL JOIN (RIGHT JOIN (JOIN A B ON (= 1 1)) C ON (= 1 1)) D ON (= 1 1))))"},
        {"select * from a cross join b natural join c", "(SELECT (*) (FROM (NATURAL JOIN (CROSS JOIN A B) C)))"},
        {"select * from (a join b on a.x = b.x)", "(SELECT (*) (FROM (JOIN A B ON (= A.X B.X))))"},
        // Hierarchical clauses in either order.
        {"select a from t connect by nocycle prior a = b start with a = 1",
         "(SELECT (A) (FROM T) (START WITH (= A 1)) (CONNECT BY NOCYCLE (= (PRIOR A) B)))"},
        {"select a, count(*) from t where b > 0 group by a having count(*) > 1 order by 2 desc nulls last, a",
         "(SELECT (A, COUNT(*)) (FROM T) (WHERE (> B 0)) (GROUP BY A) (HAVING (> COUNT(*) 1))) (ORDER BY 2 DESC NULLS LAST, A)"},
        // Set operators share one level, left to right; ORDER BY belongs to the whole.
        {"select 1 from a union select 2 from b intersect select 3 from c order by 1",
         "(INTERSECT (UNION (SELECT (1) (FROM A)) (SELECT (2) (FROM B))) (SELECT (3) (FROM C))) (ORDER BY 1)"},
        {"select 1 from a union all (select 2 from b minus select 3 from c)",
         "(UNION ALL (SELECT (1) (FROM A)) (MINUS (SELECT (2) (FROM B)) (SELECT (3) (FROM C))))"},
        {"with x as (select 1 a from dual), y as (select a from x) select * from y",
         "(WITH (X (SELECT (1 A) (FROM DUAL))) (Y (SELECT (A) (FROM X))) (SELECT (*) (FROM Y)))"},
        {"select a from t for update of t.a, b nowait", "(SELECT (A) (FROM T)) (FOR UPDATE)"},
        // DML.
        {"insert into u.t x (a, b) values (1, default_value)", "(INSERT U.T X (A B) (VALUES 1 DEFAULT_VALUE))"},
        {"insert into t (select * from u)", "(INSERT T () (SELECT (*) (FROM U)))"},
        {"update t x set x.a = 1, (b, c) = (select 1, 2 from dual) where x.d = 3",
         "(UPDATE T X (SET (= X.A 1) (= B C (SELECT (1, 2) (FROM DUAL)))) (WHERE (= X.D 3)))"},
        {"delete from t where a in (select a from u)", "(DELETE T (WHERE (IN A (SELECT (A) (FROM U)))))"},
        {"delete (select * from t where a = 1)", "(DELETE (SELECT (*) (FROM T) (WHERE (= A 1))))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(Queries, ForUpdateOptionsAndParentheses)
{
    auto st = parseAs<SelectStatement>("select a from t for update of t.a wait 5");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->query->forUpdate);
    EXPECT_EQ(st->query->forUpdate->columns.size(), 1u);
    EXPECT_EQ(st->query->forUpdate->wait, 5);
    EXPECT_FALSE(st->query->forUpdate->nowait);

    auto paren = parseAs<SelectStatement>("((select 1 from dual))");
    ASSERT_TRUE(paren);
    EXPECT_EQ(paren->query->parens, 2);
    EXPECT_EQ(paren->query->kind, QueryKind::Select);

    auto sib = parseAs<SelectStatement>("select a from t start with b is null connect by prior a = b order siblings by a");
    ASSERT_TRUE(sib);
    EXPECT_TRUE(sib->query->orderSiblings);
}

TEST(Queries, DmlDetails)
{
    auto d = parseAs<DeleteStatement>("DELETE ZAQI_UTIL.ZAQI_EXS X WHERE SCRIPT_NAME='A'");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->fromKeyword);
    const auto* target = d->target->as<TableName>();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->name.toString(), "ZAQI_UTIL.ZAQI_EXS");
    EXPECT_EQ(target->alias->text, "X");

    auto cur = parseAs<UpdateStatement>("update t set a = 1 where current of c1");
    ASSERT_TRUE(cur);
    EXPECT_FALSE(cur->where);
    EXPECT_EQ(cur->currentOf->text, "C1");

    auto ret = parseAs<InsertStatement>("insert into t (a) values (s.nextval) returning a, rowid into :x, :y");
    ASSERT_TRUE(ret);
    ASSERT_TRUE(ret->returning);
    EXPECT_EQ(ret->returning->exprs.size(), 2u);
    EXPECT_EQ(ret->returning->into.size(), 2u);

    // A join keyword is never taken for an alias, a quoted one is an alias.
    auto q = parseSelect("select * from a \"LEFT\"");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->from[0]->as<TableName>()->alias->text, "LEFT");
}
