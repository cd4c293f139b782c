// Precedence and associativity of operators, read through the tree printer.
#include "sqltest.h"

using namespace sqltest;

namespace {

// Returns the printed tree, or 'error ' plus the message when parsing throws, so a failing case
// shows up as a mismatch inside the loop instead of ending the whole test.
QString tree(const char* text)
{
    try {
        return printExpr(*parseExpression(text));
    } catch (const ora::OracleError& e) {
        return QString("error ") + e.what();
    }
}

}  // namespace

TEST(Expressions, PrecedenceAndAssociativity)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    // Trees are printed prefix style, operator first, with unquoted names upper-cased and literals
    // kept as written. A parenthesized list on the left side prints as ROW, a subquery prints its
    // select list and from clause, and a negated predicate prints NOT before its operator word.
    const Case cases[] = {
        // * / bind tighter than + - ||, which share one level and go left to right.
        {"a + b * c", "(+ A (* B C))"},
        {"a * b + c", "(+ (* A B) C)"},
        {"a - b - c", "(- (- A B) C)"},
        {"a / b / c", "(/ (/ A B) C)"},
        {"a || b + c", "(+ (|| A B) C)"},
        {"a + b || c", "(|| (+ A B) C)"},
        {"'x' || 1 + 2", "(+ (|| 'x' 1) 2)"},
        {"(a + b) * c", "(* (+ A B) C)"},
        // Unary sign binds tightest.
        {"-a * b", "(* (- A) B)"},
        {"- -a", "(- (- A))"},
        {"a - -1", "(- A (- 1))"},
        {"+a", "(+ A)"},
        // Comparisons below arithmetic; NOT below comparisons; AND below NOT; OR last.
        {"a + 1 = b * 2", "(= (+ A 1) (* B 2))"},
        {"a = 1 or b = 2 and c = 3", "(OR (= A 1) (AND (= B 2) (= C 3)))"},
        {"a = 1 and b = 2 or c = 3", "(OR (AND (= A 1) (= B 2)) (= C 3))"},
        {"not a = 1 and b = 2", "(AND (NOT (= A 1)) (= B 2))"},
        {"not not a = 1", "(NOT (NOT (= A 1)))"},
        {"a = 1 or b = 2 or c = 3", "(OR (OR (= A 1) (= B 2)) (= C 3))"},
        {"(a = 1 or b = 2) and c = 3", "(AND (OR (= A 1) (= B 2)) (= C 3))"},
        {"((a) = 1)", "(= A 1)"},
        // Every comparison operator; the four ways of writing "not equal".
        {"a <> b and a != b and a ^= b and a ~= b", "(AND (AND (AND (<> A B) (<> A B)) (<> A B)) (<> A B))"},
        {"a < b and a > b and a <= b and a >= b", "(AND (AND (AND (< A B) (> A B)) (<= A B)) (>= A B))"},
        // Predicates.
        {"a like 'x%' escape '\\'", "(LIKE A 'x%' '\\')"},
        {"a not like b || '%'", "(NOT LIKE A (|| B '%'))"},
        {"a between 1 and 2 and b = 3", "(AND (BETWEEN A 1 2) (= B 3))"},
        {"a not between b - 1 and b + 1", "(NOT BETWEEN A (- B 1) (+ B 1))"},
        {"a in (1, 2)", "(IN A (1 2))"},
        {"a not in (select b from t)", "(NOT IN A (SELECT (B) (FROM T)))"},
        {"(a, b) in (select c, d from t)", "(IN (ROW A B) (SELECT (C, D) (FROM T)))"},
        {"(a, b) in ((1, 2), (3, 4))", "(IN (ROW A B) ((ROW 1 2) (ROW 3 4)))"},
        {"a = any (1, 2)", "(= ANY A (1 2))"},
        {"a > all (select b from t)", "(> ALL A (SELECT (B) (FROM T)))"},
        {"a < some (1)", "(< SOME A (1))"},
        {"exists (select 1 from dual)", "(EXISTS (SELECT (1) (FROM DUAL)))"},
        {"not exists (select 1 from dual) or a is null", "(OR (NOT EXISTS (SELECT (1) (FROM DUAL))) (IS NULL A))"},
        {"a is not null", "(IS NOT NULL A)"},
        {"prior id = parent_id", "(= (PRIOR ID) PARENT_ID)"},
        {"a.b = c.d(+)", "(= A.B C.D(+))"},
        // Values.
        {"a.b.c", "A.B.C"},
        {"\"Mixed\".x", "\"Mixed\".X"},
        {"seq.nextval", "SEQ.NEXTVAL"},
        {"rowid", "ROWID"},
        {"t.rowid", "T.ROWID"},
        {"sysdate - 1", "(- SYSDATE 1)"},
        {":b1 || :2", "(|| :B1 :2)"},
        {":new.col", ":NEW.COL"},
        {"null", "NULL"},
        {"date '2020-01-31'", "DATE'2020-01-31'"},
        {"timestamp '2020-01-31 10:00:00'", "TIMESTAMP'2020-01-31 10:00:00'"},
        {"n'x'", "N'x'"},
        {"1.5e-3", "1.5e-3"},
        {"count(*)", "COUNT(*)"},
        {"count(distinct a)", "COUNT(DISTINCT A)"},
        {"f()", "F()"},
        {"pkg.f(a, b => 1)", "PKG.F(A B=>1)"},
        {"u.pkg.f@lnk(1)", "U.PKG.F@LNK(1)"},
        {"nvl(a, 0) + 1", "(+ NVL(A 0) 1)"},
        {"sum(a) over (partition by b order by c desc)", "SUM(A) OVER(PARTITION B ORDER C DESC)"},
        {"case when a = 1 then 'x' else 'y' end", "(CASE (WHEN (= A 1) 'x') (ELSE 'y'))"},
        {"case a when 1 then 2 when 3 then 4 end", "(CASE A (WHEN 1 2) (WHEN 3 4))"},
        {"cast(a as number(10, 2))", "(CAST A NUMBER(10, 2))"},
        {"(select max(a) from t) + 1", "(+ (SELECT (MAX(A)) (FROM T)) 1)"},
        {"((select 1 from dual) + 1)", "(+ (SELECT (1) (FROM DUAL)) 1)"},
        {"(((select 1 from dual) + 1) * 2)", "(* (+ (SELECT (1) (FROM DUAL)) 1) 2)"},
        {"((select 1 from dual union select 2 from dual))", "(UNION (SELECT (1) (FROM DUAL)) (SELECT (2) (FROM DUAL)))"},
    };
    // Each case is checked on its own, and the text is streamed so that a failure names its input.
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

TEST(Expressions, ConditionsAreNotValues)
{
    // In SQL a condition cannot stand where a value is expected...
    EXPECT_TRUE(statementError("select a = 1 from t"));
    // statementError is expected to report a condition used as a function argument, just as it
    // does for one standing in the select list.
    EXPECT_TRUE(statementError("select nvl(a = 1, 0) from t"));
    // ...nor a value where a condition is.
    EXPECT_TRUE(statementError("select * from t where a + 1"));
    // PL/SQL treats conditions as values of type BOOLEAN.
    Parser p("f(a = 1, b and c)");
    p.setPlsql(true);
    EXPECT_EQ(printExpr(*p.expressionToEnd()), "F((= A 1) (AND B C))");
}
