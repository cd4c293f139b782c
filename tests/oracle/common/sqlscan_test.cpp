/*
 * Tests the text-level SQL scanning helpers: finding bind names, adding a condition to the
 * top-level WHERE, listing FROM tables with aliases, spotting compound queries, quoting
 * identifiers only when needed, and splitting select lists. They work on raw SQL text. The cases
 * therefore mix in string literals, q-quotes, quoted identifiers, comments and subqueries that
 * must not be mistaken for code at the outer level.
 */
#include "oracle/common/sqlscan.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

using namespace oracle::sqlscan;

// Names are upper-cased and listed once each in first-seen order, so :A and :a give one A. Neither
// ":=" nor colons inside literals, comments or quoted names count, and :new in a trigger body is
// reported as NEW.
TEST(SqlScanTest, BindNamesSkipLiteralsCommentsAndAssignments)
{
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"select * from t where a = :A and b = :a", {"A"}},
        {"select to_char(d, 'HH24:MI') from t where x = :x", {"X"}},
        {"begin :res := f(:p1); end;", {"RES", "P1"}},
        {"select 1 from dual -- :notme\n where 1 = :yes", {"YES"}},
        {"select /* :notme */ 1 from dual", {}},
        {"select \"A:B\" from t", {}},
        {"select q'[ :notme ]' from dual where :one = 1", {"ONE"}},
        {"create trigger t before insert on x for each row begin :new.id := 1; end;", {"NEW"}},
        {"select 'it''s :notme' from dual", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bindNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

// An existing WHERE is wrapped in parentheses before AND, so an OR inside keeps its meaning. A new
// WHERE goes before GROUP BY, ORDER BY, FOR UPDATE or a trailing comment, and WHERE clauses of
// subqueries are left alone.
TEST(SqlScanTest, ConditionsGoIntoTheTopLevelWhereClause)
{
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select * from emp", "select * from emp WHERE X = 1"},
        {"select * from emp where a = 1 or b = 2 order by 1",
         "select * from emp where (a = 1 or b = 2) AND X = 1 order by 1"},
        {"select * from (select * from t where a = 1) v", "select * from (select * from t where a = 1) v WHERE X = 1"},
        {"select a, count(*) from t group by a", "select a, count(*) from t WHERE X = 1 group by a"},
        {"select * from t -- the last line", "select * from t WHERE X = 1 -- the last line"},
        {"select * from t where a = 1\n-- note\norder by a", "select * from t where (a = 1) AND X = 1\n-- note\norder by a"},
        {"select * from t where a in (select b from u where c = 2)",
         "select * from t where (a in (select b from u where c = 2)) AND X = 1"},
        {"select * from t for update", "select * from t WHERE X = 1 for update"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addCondition(QString::fromUtf8(c.sql), QStringLiteral("X = 1")), QString::fromUtf8(c.expected))
            << c.sql;
}

// Each table is described as owner|table|alias. Unqualified tables have an empty owner, an inline
// view has only its alias, AS is skipped, and a quoted name keeps its case without the quotes.
TEST(SqlScanTest, FromTablesListsTablesWithTheirAliases)
{
    auto describe = [](const QString& sql) {
        QStringList out;
        for (const TableRef& t : fromTables(sql))
            out.append(t.owner + '|' + t.table + '|' + t.alias);
        return out;
    };
    EXPECT_EQ(describe(QStringLiteral("select e.*, rowid from scott.emp e, dept d where e.deptno = d.deptno")),
              (QStringList{"scott|emp|e", "|dept|d"}));
    EXPECT_EQ(describe(QStringLiteral("select * from emp e join dept d on e.deptno = d.deptno order by 1")),
              (QStringList{"|emp|e", "|dept|d"}));
    EXPECT_EQ(describe(QStringLiteral("select * from \"Odd\" as o, (select 1 x from dual) v, t@link")),
              (QStringList{"|Odd|o", "||v", "|t|"}));
    // Only a set operator at the top level makes a query compound; a UNION inside a subquery does
    // not.
    EXPECT_TRUE(isCompoundQuery(QStringLiteral("select a from t union select a from u")));
    EXPECT_FALSE(isCompoundQuery(QStringLiteral("select a from t where a in (select a from u union select 1 from dual)")));
}

// Upper-case names made of letters, digits, _ and # stay bare.
TEST(SqlScanTest, NamesAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(quoteName(QStringLiteral("ENAME")), QStringLiteral("ENAME"));
    EXPECT_EQ(quoteName(QStringLiteral("HIST_ZPST#")), QStringLiteral("HIST_ZPST#"));
    // Lower case, reserved words and embedded quotes force quoting, with each inner quote doubled.
    EXPECT_EQ(quoteName(QStringLiteral("Mixed")), QStringLiteral("\"Mixed\""));
    EXPECT_EQ(quoteName(QStringLiteral("DATE")), QStringLiteral("\"DATE\""));
    EXPECT_EQ(quoteName(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
}

// Expressions, aggregates and literals still produce an item, but with no column. A WITH query, a
// parenthesised query and a non-SELECT statement produce no items, and a subquery's select list is
// not listed.
TEST(SqlScanTest, SelectItemsTellPlainColumnsFromExpressions)
{
    // Each item as qualifier|column|alias ("" column: no plain column).
    const struct {
        const char* sql;
        QStringList items;
    } cases[] = {
        {"select t.rowid, t.*, id, name as n, s.t.c x from s.t t", {"t|rowid|", "t|*|", "|id|", "|name|n", "s.t|c|x"}},
        {"select distinct \"Mixed\" m, count(*), a + 1, 'x' lit, f(a) from t", {"|Mixed|m", "||", "||", "||", "||"}},
        {"select /*+ hint */ * from t where a in (select b, c from u)", {"|*|"}},
        {"with w as (select a from t) select a from w", {}},
        {"(select a from t)", {}},
        {"update t set a = 1", {}},
    };
    for (const auto& c : cases) {
        QStringList got;
        for (const SelectItem& i : selectItems(QString::fromUtf8(c.sql)))
            got << i.qualifier + '|' + i.column + '|' + i.alias;
        EXPECT_EQ(got, c.items) << c.sql;
    }
    // quoted records whether the column was written in double quotes in the SQL.
    EXPECT_TRUE(selectItems("select \"Q\" from t")[0].quoted);
    EXPECT_FALSE(selectItems("select q from t")[0].quoted);
}
