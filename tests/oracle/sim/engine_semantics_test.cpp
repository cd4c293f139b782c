// Oracle's semantics as the simulated server must show them: each row is a query and
// the result Oracle gives.
#include "simtest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

using namespace simtest;

namespace {

using Case = QueryCase;

// Each parameter is one query and the exact text the session returns for it. Columns are joined by
// '|', rows by '\n', a NULL shows as an empty field, and an error shows as its ORA- message.
class Semantics : public SimTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The clock is fixed so that SYSDATE and EXTRACT(... FROM sysdate) give known values:
        // 2024-03-15 14:30:05, month 3.
        server()->setClock(ora::DateTime::fromParts(2024, 3, 15, 14, 30, 5));
        // The data is chosen for the cases that follow. Through parent, t forms a tree: 1 is the
        // root, 2 and 3 sit under 1, and 4 sits under 2. The amounts 10.5, 20, NULL and -3.25 add
        // up to 27.25, and the rows for parents 1 and 2 add up to 16.75. Row 4's name has several
        // bytes per character. u has two rows for t_id 1 and an orphan pointing at 9. The sequence
        // starts at 5, so its first NEXTVAL is 5.
        prepare({
                 "create table t (id number(6) primary key, name varchar2(20), c char(4), amount number(8,2), "
                 "d date, parent number(6))",
                 "insert into t values (1, 'alpha', 'ab', 10.5, to_date('2024-01-31','YYYY-MM-DD'), null)",
                 "insert into t values (2, 'Beta', 'cd', 20, to_date('2024-02-29 13:45:00','YYYY-MM-DD HH24:MI:SS'), 1)",
                 "insert into t values (3, 'gamma', null, null, null, 1)",
                 "insert into t values (4, 'čšž', 'x', -3.25, to_date('2023-12-31','YYYY-MM-DD'), 2)",
                 "create table u (id number, t_id number, label varchar2(10))",
                 "insert into u values (10, 1, 'u1')",
                 "insert into u values (11, 1, 'u2')",
                 "insert into u values (12, 9, 'orphan')",
                 "create sequence sq start with 5 increment by 5",
                 "commit"});
    }
};

TEST_P(Semantics, GivesOraclesResult)
{
    const Case& c = GetParam();
    // q() returns the same text for a result or an error, so one comparison covers both kinds of
    // case.
    EXPECT_EQ(q(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

// '' is NULL. So '' = '' compares NULL with NULL, is never true and counts 0, and length('') is
// NULL, which shows as an empty field.
INSTANTIATE_TEST_SUITE_P(
    EmptyStringIsNull, Semantics,
    ::testing::Values(Case{"select nvl('', 'N') from dual", "N"},
                      Case{"select count(*) from dual where '' is null", "1"},
                      Case{"select count(*) from dual where '' = ''", "0"},
                      Case{"select 'a' || null || 'b' from dual", "ab"},
                      Case{"select length('') from dual", ""},
                      Case{"select nvl(null || null, 'null') from dual", "null"}));

// DUAL's one row, whether a query reads its column or not.
INSTANTIATE_TEST_SUITE_P(
    DualsOneRow, Semantics,
    ::testing::Values(Case{"select 1 from dual", "1"}, Case{"select dummy from dual", "X"},
                      Case{"select * from sys.dual", "X"}, Case{"select count(*) from dual", "1"},
                      Case{"select count(*) from dual where 1 = 0", "0"}, Case{"select 1 from dual where 1 = 0", ""},
                      Case{"select 1 from dual d where d.dummy = 'Y'", ""},
                      Case{"select 2 from dual where dummy = 'X'", "2"},
                      Case{"select (select count(*) from dual d2 where d2.dummy = d.dummy) from dual d", "1"},
                      Case{"select rownum from dual", "1"},
                      Case{"select rownum from dual where rownum <= 5", "1"},
                      Case{"select level from dual connect by level <= 3", "1\n2\n3"},
                      Case{"select 1 from dual union all select 2 from dual", "1\n2"},
                      Case{"select distinct 7 from dual order by 1", "7"},
                      Case{"select x from (select 3 x from dual)", "3"}));

// Numbers print without a leading zero (.25, -.5) and without trailing zeros. 1/3 shows 40 digits.
// MOD keeps the sign of the dividend (mod(-7, 3) = -1) and returns the dividend when the divisor
// is 0. ROUND rounds halves away from zero (2.5 to 3, -2.5 to -3), and TRUNC cuts toward zero
// (-2.7 to -2). Text that looks like a number converts on its own in arithmetic and in
// comparisons.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndArithmetic, Semantics,
    ::testing::Values(Case{"select 7/2, 1/4, -1/2, 10/5 from dual", "3.5|.25|-.5|2"},
                      Case{"select 0.1 + 0.2, 1/3 from dual", ".3|.3333333333333333333333333333333333333333"},
                      Case{"select mod(-7, 3), mod(7, 0), round(2.5), round(-2.5), trunc(-2.7) from dual", "-1|7|3|-3|-2"},
                      Case{"select round(1234.5678, 2), round(1234.5678, -2), trunc(1234.5678, 1) from dual",
                           "1234.57|1200|1234.5"},
                      Case{"select amount from t where id = 1", "10.5"},
                      Case{"select 5 + '3', '2' * 4 from dual", "8|8"},
                      Case{"select count(*) from t where id = '2'", "1"},
                      Case{"select greatest(3, 7, 5), least('b', 'a', 'c') from dual", "7|a"},
                      Case{"select abs(-3), sign(-3), ceil(2.1), floor(-2.1), power(2, 10), sqrt(16) from dual",
                           "3|-1|3|-3|1024|4"}));

// Concatenation and MOD of every kind of value SQLite holds: integers, reals, exact
// decimals (text), texts of several bytes per character, NULL.
INSTANTIATE_TEST_SUITE_P(
    ConcatAndModOfEveryKind, Semantics,
    ::testing::Values(Case{"select 'row ' || id || '-' || name from t where id = 4", "row 4-čšž"},
                      Case{"select id || amount, amount || 'x', 'x' || 1.5, -7 || '' from t where id = 1",
                           "110.5|10.5x|x1.5|-7"},
                      Case{"select 12345678901234567 || 'x', 'x' || 1.23456789012345678 from dual",
                           "12345678901234567x|x1.23456789012345678"},
                      Case{"select nvl('' || name, 'n'), length(c || id) from t where id = 3", "gamma|1"},
                      Case{"select nvl(c || amount, 'n') from t where id = 3", "n"},
                      Case{"select mod(id, 2), mod(-7, -1), mod(id, 0), mod(-7, 3), mod(7, -3) from t where id = 3",
                           "1|0|3|-1|1"},
                      Case{"select mod(7.5, 2), mod(amount, 3), mod(null, 2), mod(2, amount) from t where id = 4",
                           "1.5|-.25||2"}));

// SUBSTR treats start 0 as 1. A negative INSTR start searches back from the end, so the last 'b'
// in 'abcabc' is found at 5. LPAD shortens a string that is too long ('abc' to 'ab'). TRANSLATE
// drops a character that has no counterpart, so 'abc' gives 'xc'. CHAR(4) pads 'ab' to four
// characters, yet it still equals 'ab'.
INSTANTIATE_TEST_SUITE_P(
    Strings, Semantics,
    ::testing::Values(Case{"select substr('abcdef', 0, 2), substr('abcdef', -2), substr('abcdef', 3) from dual",
                           "ab|ef|cdef"},
                      Case{"select instr('abcabc', 'b'), instr('abcabc', 'b', -1), instr('abcabc', 'b', 1, 2) from dual",
                           "2|5|5"},
                      Case{"select upper(name), lower('ČŠŽ') from t where id = 4", "ČŠŽ|čšž"},
                      Case{"select lpad('7', 3, '0'), rpad('ab', 4, '*'), lpad('abc', 2) from dual", "007|ab**|ab"},
                      Case{"select ltrim('xxabc', 'x'), rtrim('abc  '), trim('  a  ') from dual", "abc|abc|a"},
                      Case{"select replace('a-b-c', '-'), replace('a-b', '-', '+') from dual", "abc|a+b"},
                      Case{"select chr(65), ascii('A'), initcap('hello world') from dual", "A|65|Hello World"},
                      Case{"select count(*) from t where name like 'a%'", "1"},
                      Case{"select count(*) from t where name like 'A%'", "0"},
                      Case{"select c, length(c) from t where id = 1", "ab  |4"},
                      Case{"select id from t where c = 'ab'", "1"},
                      Case{"select translate('abc', 'ab', 'x') from dual", "xc"}));

// Unlike "=", DECODE counts NULL as matching NULL. With no default and no match, DECODE and CASE
// return NULL, which shows as an empty field.
INSTANTIATE_TEST_SUITE_P(
    DecodeNvlCase, Semantics,
    ::testing::Values(Case{"select decode(null, null, 'null matches', 'no') from dual", "null matches"},
                      Case{"select decode(2, 1, 'one', 2, decode('x', 'x', 'two-x'), 'other') from dual", "two-x"},
                      Case{"select decode(9, 1, 'one') from dual", ""},
                      Case{"select nvl2(amount, 'has', 'none') from t where id = 3", "none"},
                      Case{"select case when id > 2 then 'big' else 'small' end from t where id = 3", "big"},
                      Case{"select case id when 1 then 'one' end from t where id = 2", ""}));

// Date arithmetic counts in days: d - 1/24 takes 13:45 back to 12:45, and Jan 31 minus Jan 1 is
// 30. ADD_MONTHS moves from the last day of a month to the last day of the next one, so Jan 31
// gives Feb 29 in 2024. A plain DATE prints as DD-MON-YY. The string '01-JAN-24' is read in the
// same format, so the count is 2: rows 1 and 2 fall in 2024, row 4 falls in 2023, and row 3 is
// NULL.
INSTANTIATE_TEST_SUITE_P(
    Dates, Semantics,
    ::testing::Values(Case{"select to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS') from dual", "2024-03-15 14:30:05"},
                      Case{"select to_char(d + 1, 'YYYY-MM-DD') from t where id = 1", "2024-02-01"},
                      Case{"select to_char(d - 1/24, 'HH24:MI') from t where id = 2", "12:45"},
                      Case{"select d - to_date('2024-01-01', 'YYYY-MM-DD') from t where id = 1", "30"},
                      Case{"select to_char(add_months(d, 1), 'YYYY-MM-DD') from t where id = 1", "2024-02-29"},
                      Case{"select to_char(trunc(d), 'HH24:MI'), to_char(trunc(d, 'MM'), 'DD') from t where id = 2",
                           "00:00|01"},
                      Case{"select d from t where id = 1", "31-JAN-24"},
                      Case{"select count(*) from t where d > '01-JAN-24'", "2"},
                      Case{"select to_char(last_day(d), 'DD') from t where id = 1", "31"},
                      Case{"select to_number('12.5') * 2 from dual", "25"}));

// ROWNUM is assigned as rows pass the WHERE, before ORDER BY runs. Twelve levels bring in
// two-digit values, so the order would differ if those values were sorted as text. In the ORDER
// SIBLINGS BY case each level has one row, so "desc" changes nothing.
INSTANTIATE_TEST_SUITE_P(
    SessionAndPseudoColumns, Semantics,
    ::testing::Values(Case{"select user from dual", "SYSTEM"},
                      Case{"select count(*) from dual where uid = userenv('SCHEMAID')", "1"},
                      Case{"select sys_context('USERENV', 'SESSION_USER') from dual", "SYSTEM"},
                      Case{"select sq.nextval from dual", "5"},
                      Case{"select id from t where rownum <= 2 order by id", "1\n2"},
                      Case{"select count(*) from t where rownum < 3", "2"},
                      Case{"select rownum, id from t where id > 2 order by id", "1|3\n2|4"},
                      Case{"select count(*) from (select level from dual connect by level <= 5)", "5"},
                      Case{"select level, rownum from dual connect by level <= 12", "1|1\n2|2\n3|3\n4|4\n5|5\n6|6\n7|7\n8|"
                                                                                     "8\n9|9\n10|10\n11|11\n12|12"},
                      Case{"select level from dual connect by level <= 3 order siblings by level desc", "1\n2\n3"},
                      Case{"select dummy from dual", "X"}));

// The (+) join keeps t.id 2 even though u has no row for it, which gives "2|". Set operators
// remove duplicates: {1,2} UNION {1,1,9} gives 1, 2, 9. A descending sort puts NULLs first, and an
// ascending one puts them last ("1\n2\n" ends with the NULL). Names sort by code point, so "Beta"
// comes before "alpha". The LEFT JOIN counts 2 rows for t 1 plus one each for ids 2, 3 and 4,
// which makes 5. The hierarchy prints depth first, with čšž under Beta.
INSTANTIATE_TEST_SUITE_P(
    Queries, Semantics,
    ::testing::Values(
        Case{"select t.name, u.label from t, u where t.id = u.t_id order by u.id", "alpha|u1\nalpha|u2"},
        Case{"select t.id, u.label from t, u where t.id = u.t_id(+) and t.id < 3 order by t.id, u.label",
             "1|u1\n1|u2\n2|"},
        Case{"select u.label from u where not exists (select 1 from t where t.id = u.t_id)", "orphan"},
        Case{"select id from t where id in (select t_id from u) order by 1", "1"},
        Case{"select parent, count(*) from t group by parent having count(*) > 1", "1|2"},
        Case{"select id from t where id < 3 union select t_id from u order by 1", "1\n2\n9"},
        Case{"select id from t minus select t_id from u order by 1", "2\n3\n4"},
        Case{"select t_id from u intersect select id from t", "1"},
        Case{"select lpad(' ', 2 * (level - 1)) || name from t start with parent is null connect by prior id = parent",
             "alpha\n  Beta\n    čšž\n  gamma"},
        Case{"select /*+ FULL(t) */ count(*) from t", "4"},
        Case{"select name from t order by amount desc", "gamma\nBeta\nalpha\nčšž"},
        Case{"select name n from t where id < 3 order by N", "Beta\nalpha"},
        Case{"select x.cnt from (select count(*) cnt from t) x", "4"},
        Case{"select (select max(label) from u where u.t_id = t.id) from t where id = 1", "u2"},
        Case{"with w as (select id from t where id > 3) select count(*) from w", "1"},
        Case{"select distinct parent from t order by parent", "1\n2\n"},
        Case{"select e.name, p.name from t e join t p on e.parent = p.id where e.id = 2", "Beta|alpha"},
        Case{"select count(*) from t left join u on u.t_id = t.id", "5"}));

// ORDER SIBLINGS BY orders the children of each row and keeps them under their parent.
INSTANTIATE_TEST_SUITE_P(
    SiblingOrder, Semantics,
    ::testing::Values(
        Case{"select name from t start with parent is null connect by prior id = parent order siblings by name desc",
             "alpha\ngamma\nBeta\nčšž"},
        Case{"select name n, level from t start with parent is null connect by prior id = parent "
             "order siblings by n desc",
             "alpha|1\ngamma|2\nBeta|2\nčšž|3"},
        Case{"select id from t start with parent is null connect by prior id = parent order siblings by amount desc",
             "1\n3\n2\n4"},
        Case{"select id from t start with id in (2, 3) connect by prior id = parent order siblings by 1 desc",
             "3\n2\n4"},
        Case{"select level, id from t connect by level <= 2 and prior id = parent and id < 3 "
             "start with id < 3 order siblings by id desc",
             "1|2\n1|1\n2|2"},
        Case{"select name from t order siblings by name", "ORA-30929: ORDER SIBLINGS BY clause not allowed here"}));

// SYS_CONNECT_BY_PATH: each row's path from the root of its hierarchy.
INSTANTIATE_TEST_SUITE_P(
    ConnectByPath, Semantics,
    ::testing::Values(
        Case{"select sys_connect_by_path(name, '/') from t start with parent is null connect by prior id = parent "
             "order siblings by name",
             "/alpha\n/alpha/Beta\n/alpha/Beta/čšž\n/alpha/gamma"},
        Case{"select level, sys_connect_by_path(id, ' > ') p from t start with id = 2 connect by prior id = parent",
             "1| > 2\n2| > 2 > 4"},
        Case{"select sys_connect_by_path(id, '.') from t start with parent is null connect by nocycle prior id = parent "
             "order siblings by id",
             ".1\n.1.2\n.1.2.4\n.1.3"},
        Case{"select id from t start with parent is null connect by prior id = parent "
             "order by sys_connect_by_path(name, '/') desc",
             "3\n4\n2\n1"},
        Case{"select sys_connect_by_path(name, '/') from t", "ORA-01788: CONNECT BY clause required in this query block"},
        Case{"select id from t where sys_connect_by_path(name, '/') is not null connect by prior id = parent",
             "ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here"}));

// GROUP BY ROLLUP and CUBE: the subtotals of each grouping set, with GROUPING telling
// the rolled-up NULLs from the data's.
INSTANTIATE_TEST_SUITE_P(
    GroupingSets, Semantics,
    ::testing::Values(
        Case{"select parent, id, sum(amount), grouping(parent), grouping(id) from t where parent is not null "
             "group by rollup(parent, id)",
             "1|2|20|0|0\n1|3||0|0\n1||20|0|1\n2|4|-3.25|0|0\n2||-3.25|0|1\n||16.75|1|1"},
        Case{"select parent, grouping(parent), count(*) from t group by cube(parent) order by 2, 1", "1|0|2\n2|0|1\n|0|1\n|1|4"},
        Case{"select nvl(to_char(parent), 'none'), decode(grouping(parent), 1, 'all', 'one') g, count(*) from t "
             "group by rollup(parent) order by g, 1",
             "none|all|4\n1|one|2\n2|one|1\nnone|one|1"},
        Case{"select parent, sum(amount) from t group by rollup(parent) having sum(amount) > 15", "1|20\n|27.25"},
        Case{"select parent, grouping(parent) from t where parent = 2 group by parent", "2|0"},
        Case{"select grouping(parent) from t", "ORA-30481: GROUPING function only supported with GROUP BY CUBE or ROLLUP"},
        Case{"select parent, id from t group by grouping sets ((parent), (id))", "ORA-00439: feature not enabled: GROUPING SETS"},
        Case{"select parent, grouping_id(parent) from t group by rollup(parent)", "ORA-00439: feature not enabled: GROUPING_ID"},
        Case{"select grouping_id(parent) from t group by parent", "ORA-00439: feature not enabled: GROUPING_ID"}));

// Without 'i', '^[a-c]' misses "Beta". REGEXP_INSTR with return option 1 gives the position after
// the match: the second run of digits, "45", ends at 11, so the result is 12. Occurrence 0
// replaces every match. The 'm' flag lets ^ and $ match at each line. Without 'n', '.' does not
// match a newline, so 'a.b' fails across chr(10); with 'n' it matches all three characters.
INSTANTIATE_TEST_SUITE_P(
    RegularExpressions, Semantics,
    ::testing::Values(
        Case{"select id from t where regexp_like(name, '^[a-c]') order by id", "1"},
        Case{"select id from t where regexp_like(name, '^[a-c]', 'i') order by id", "1\n2"},
        Case{"select count(*) from t where not regexp_like(name, 'a$')", "1"},
        Case{"select regexp_substr('abc123def45', '[0-9]+'), regexp_substr('abc123def45', '[0-9]+', 1, 2), "
             "regexp_substr('abc123def45', '[0-9]+', 7), nvl(regexp_substr('abc', '[0-9]'), 'none') from dual",
             "123|45|45|none"},
        Case{"select regexp_instr('abc123def45', '[0-9]+'), regexp_instr('abc123def45', '[0-9]+', 1, 2, 1), "
             "regexp_instr('abc', 'x') from dual",
             "4|12|0"},
        Case{"select regexp_replace('a1b22c333', '[0-9]+', '#'), regexp_replace('a1b22c333', '[0-9]+', '#', 1, 2), "
             "regexp_replace('a1b2', '[0-9]'), regexp_replace('John Smith', '(\\w+) (\\w+)', '\\2, \\1') from dual",
             "a#b#c#|a1b#c333|ab|Smith, John"},
        Case{"select regexp_replace('abc', null, 'x'), nvl(regexp_replace(null, 'a', 'x'), 'null'), "
             "regexp_replace('aAa', 'a', '-', 1, 0, 'i') from dual",
             "abc|null|---"},
        Case{"select regexp_substr('one' || chr(10) || 'two', '^t.*$', 1, 1, 'm'), "
             "nvl(regexp_substr('a' || chr(10) || 'b', 'a.b'), 'no'), length(regexp_substr('a' || chr(10) || 'b', 'a.b', 1, 1, 'n')) "
             "from dual",
             "two|no|3"},
        Case{"select regexp_substr(name, '[[:upper:]][[:lower:]]+') from t where id = 2", "Beta"}));

// EXTRACT of a NULL date is NULL, so the last case falls back to 'none'.
INSTANTIATE_TEST_SUITE_P(
    ExtractFromDates, Semantics,
    ::testing::Values(Case{"select extract(year from d), extract(month from d), extract(day from d) from t where id = 2",
                           "2024|2|29"},
                      Case{"select extract(hour from d), extract(minute from d), extract(second from d) from t where id = 2",
                           "13|45|0"},
                      Case{"select extract(year from date '1999-12-31') + 1, extract(month from sysdate) from dual",
                           "2000|3"},
                      Case{"select count(*) from t where extract(year from d) = 2024", "2"},
                      Case{"select nvl(to_char(extract(day from d)), 'none') from t where id = 3", "none"}));

// The counts come from SetUp's rows. Only ids 1, 2 and 4 have a non-NULL amount, which gives 3
// rows. Only u's two rows for t_id 1 are deleted.
INSTANTIATE_TEST_SUITE_P(
    Dml, Semantics,
    ::testing::Values(Case{"update t set amount = amount * 2 where amount is not null", "3 rows"},
                      Case{"delete t where id = 3", "1 rows"},
                      Case{"delete from u where t_id = 1", "2 rows"},
                      Case{"insert into u select id + 100, id, name from t where id < 3", "2 rows"},
                      Case{"update t set (name, amount) = (select 'new', 1 from dual) where id = 1", "1 rows"},
                      Case{"insert into t (id, name) values (sq.nextval, 'seq')", "1 rows"}));

// Statements whose effect a second query shows.
TEST_F(SimTest, RowidSelectsAndFindsTheRow)
{
    q(QStringLiteral("create table r (a number)"));
    q(QStringLiteral("insert into r values (1)"));
    q(QStringLiteral("insert into r values (2)"));
    // A ROWID is returned as 18 characters of text. The test then uses that text to find the row,
    // once as a bind and once as a literal.
    const QString rowid = q(QStringLiteral("select rowid from r where a = 2"));
    ASSERT_EQ(rowid.size(), 18);
    EXPECT_EQ(q(QStringLiteral("select a from r where rowid = :r"), {in(QStringLiteral("r"), ora::Value::text(rowid))}),
              QStringLiteral("2"));
    // The literal form compares a ROWID qualified by the table alias with a quoted string, so the
    // text converts back to a ROWID.
    EXPECT_EQ(q(QStringLiteral("select x.a from r x where x.rowid = '") + rowid + QStringLiteral("'")), QStringLiteral("2"));
    q(QStringLiteral("commit"));
    // An update keeps the row's ROWID, before and after commit.
    q(QStringLiteral("update r set a = 20 where a = 2"));
    // Comparing against the ROWID taken before the update shows the row kept its identity both in
    // the open transaction and after commit.
    EXPECT_EQ(q(QStringLiteral("select rowid from r where a = 20")), rowid);
    q(QStringLiteral("commit"));
    EXPECT_EQ(q(QStringLiteral("select rowid from r where a = 20")), rowid);
}

TEST_F(SimTest, EmptyStringsAreStoredAsNull)
{
    q(QStringLiteral("create table e (a varchar2(5), b number)"));
    q(QStringLiteral("insert into e values ('', 1)"));
    // A null QString bound as text is stored as NULL, just as the '' literal above is. The bind is
    // named "V" while the SQL says :v, so the match also ignores case.
    q(QStringLiteral("insert into e values (:v, 2)"), {in(QStringLiteral("V"), ora::Value::text(QString()))});
    EXPECT_EQ(q(QStringLiteral("select count(*) from e where a is null")), QStringLiteral("2"));
    // The count is 1, not 2: ":v is null" is true for every row, and b = 1 picks only one of them.
    EXPECT_EQ(q(QStringLiteral("select count(*) from e where b = 1 and :v is null"),
                {in(QStringLiteral("v"), ora::Value::text(QString()))}),
              QStringLiteral("1"));
}

TEST_F(SimTest, BindsMatchWithoutCaseAndRepeat)
{
    // One bind named "ABC" fills both :Abc and :aBC, so the result is "a" twice followed by 5.
    EXPECT_EQ(q(QStringLiteral("select :Abc || :aBC || :x from dual"),
                {in(QStringLiteral("ABC"), ora::Value::text(QStringLiteral("a"))),
                 in(QStringLiteral("x"), ora::Value::integer(5), ora::Type::Number)}),
              QStringLiteral("aa5"));
    // An SQL bind that was never supplied fails with code 1008.
    EXPECT_EQ(failure(*s, QStringLiteral("select :missing from dual")).code(), 1008);
}

TEST_F(SimTest, ATableOfTheUserNamedDualHidesThePublicOne)
{
    q(QStringLiteral("create table dual (dummy varchar2(1))"));
    q(QStringLiteral("insert into dual values ('A')"));
    q(QStringLiteral("insert into dual values ('B')"));
    // The user's own DUAL, with two rows, is found before the public one, so the query returns two
    // rows.
    EXPECT_EQ(q(QStringLiteral("select 1 from dual")), QStringLiteral("1\n1"));
    // Qualifying the name with SYS still reaches the one-row public DUAL.
    EXPECT_EQ(q(QStringLiteral("select 1 from sys.dual")), QStringLiteral("1"));
}

TEST_F(SimTest, DateFormatOfTheSessionGovernsConversions)
{
    q(QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
    EXPECT_EQ(s->dateFormat(), QStringLiteral("DD.MM.YYYY"));
    // With no format given, TO_DATE reads the text in the session format, and the result is
    // printed back in that same format.
    EXPECT_EQ(q(QStringLiteral("select to_date('05.03.2020') from dual")), QStringLiteral("05.03.2020"));
    q(QStringLiteral("create table dd (d date)"));
    // Assigning text to a DATE column also goes through the session format, and so does the
    // comparison in the count below.
    q(QStringLiteral("insert into dd values ('17.08.2021')"));
    EXPECT_EQ(q(QStringLiteral("select to_char(d, 'YYYY-MM-DD') from dd")), QStringLiteral("2021-08-17"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from dd where d = '17.08.2021'")), QStringLiteral("1"));
    // A format the server cannot parse is refused with code 1821.
    EXPECT_EQ(failure(*s, QStringLiteral("alter session set nls_date_format = 'FOO'")).code(), 1821);
}

// SYSDATE is the local time of the zone in force, also when the zone changes while the
// server runs (it shows within a second or two).
TEST_F(SimTest, SysdateFollowsTheTimeZoneInForce)
{
    const QByteArray was = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // The time zone can take a moment to apply, and the minute can roll over between the two
    // readings. So this polls every 50 ms for up to 5 seconds until the server's SYSDATE matches
    // UTC shifted by the offset, and records a failure only if it never does.
    const auto sysdateIs = [&](int offsetMinutes) {
        QElapsedTimer waited;
        waited.start();
        QString got, expected;
        while (waited.elapsed() < 5000) {
            got = q(QStringLiteral("select to_char(sysdate, 'YYYY-MM-DD HH24:MI') from dual"));
            expected = QDateTime::currentDateTimeUtc().addSecs(offsetMinutes * 60).toString(
                QStringLiteral("yyyy-MM-dd HH:mm"));
            if (got == expected)
                return true;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "sysdate " << got.toStdString() << ", expected " << expected.toStdString();
        return false;
    };
    qputenv("TZ", "UTC0");
    EXPECT_TRUE(sysdateIs(0));
    // POSIX TZ strings give the offset west of UTC, so "XYZ-5:45" means 5 hours 45 minutes ahead
    // of UTC, that is +345 minutes.
    qputenv("TZ", "XYZ-5:45");
    EXPECT_TRUE(sysdateIs(5 * 60 + 45));
    qputenv("TZ", "XYZ+3");
    EXPECT_TRUE(sysdateIs(-3 * 60));
    // EXPECT_TRUE does not stop the test, so this code always runs and puts back the TZ value the
    // process started with.
    if (hadZone)
        qputenv("TZ", was);
    else
        qunsetenv("TZ");
}

TEST_F(SimTest, LengthsAndPrecisionAreEnforced)
{
    q(QStringLiteral("create table l (v varchar2(3), c char(2), n number(4,1))"));
    EXPECT_EQ(q(QStringLiteral("insert into l (v) values ('abcd')")),
              QStringLiteral("ORA-12899: value too large for column \"SYSTEM\".\"L\".\"V\" (actual: 4, maximum: 3)"));
    EXPECT_EQ(failure(*s, QStringLiteral("insert into l (c) values ('abc')")).code(), 12899);
    // NUMBER(4,1) holds at most three digits before the decimal point, so 12345 is refused.
    EXPECT_EQ(failure(*s, QStringLiteral("insert into l (n) values (12345)")).code(), 1438);
    // Extra fractional digits are rounded rather than refused: 123.46 is stored as 123.5.
    q(QStringLiteral("insert into l (n) values (123.46)"));
    EXPECT_EQ(q(QStringLiteral("select n from l")), QStringLiteral("123.5"));
    EXPECT_EQ(failure(*s, QStringLiteral("insert into l (n) values ('x')")).code(), 1722);
}

TEST_F(SimTest, DdlStatementsChangeWhatQueriesSee)
{
    // The order of these statements matters. y is widened to ten characters before 'long text' (9
    // characters) goes in through the synonym. The table is renamed to a2 before the final drop.
    for (const char* sql : {"create table a1 (x number, y varchar2(5))", "create index a1_x on a1 (x)",
                            "create view v1 as select x, y from a1 where x > 0", "create synonym s1 for a1",
                            "comment on table a1 is 'tab'", "comment on column a1.x is 'col'",
                            "alter table a1 add (z date)", "alter table a1 modify (y varchar2(10))",
                            "insert into s1 (x, y) values (1, 'long text')", "create public synonym ps1 for system.a1",
                            "truncate table a1", "alter table a1 rename to a2", "drop view v1", "drop index a1_x",
                            "drop synonym s1", "drop table a2"})
        EXPECT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    // Once a2 is dropped, reading it gives the "does not exist" code.
    EXPECT_EQ(failure(*s, QStringLiteral("select * from a2")).code(), 942);
}

// A view's own column names (CREATE VIEW v (x, y) AS ...) name the query's columns by
// position, wherever the view is read.
TEST_F(SimTest, AViewsColumnListNamesItsColumns)
{
    prepare({"create table b (a number, b varchar2(5))", "insert into b values (1, 'one')",
             "insert into b values (2, 'two')", "commit", "create view bv (n, txt) as select a, b from b",
             "create view twice (x, y) as select a, a * 10 from b", "create view over (t) as select txt from bv where n = 2",
             "create view both_ (k, v) as select a, b from b union all select 3, 'six' from dual",
             "create view same (a, b) as select a, b from b"});
    // The view column names replace the query's own names. So bv.a is unknown even though the base
    // table has a column a. Rows inserted through bv's names show up in bv at once, which makes 2
    // rows with n > 10.
    const QueryCase cases[] = {
        {"select txt, n from bv order by n", "one|1\ntwo|2"},
        {"select * from bv where txt = 'two'", "2|two"},
        {"select y from twice where x = 2", "20"},
        {"select t from over", "two"},
        {"select v from both_ order by k desc", "six\ntwo\none"},
        {"select b.b, bv.n from b join bv on bv.txt = b.b where b.a = 1", "one|1"},
        {"select (select max(txt) from bv where bv.n = b.a) from b order by a", "one\ntwo"},
        {"select a from same where b = 'one'", "1"},
        {"select bv.a from bv", "ORA-00904: \"BV\".\"A\": invalid identifier"},
        {"insert into b select n + 10, txt from bv", "2 rows"},
        {"select count(*) from bv where n > 10", "2"},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(q(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

// Indexes that enforce a primary or unique key cannot be dropped (code 2429), while other indexes
// can. Dropping the key also drops its index.
TEST_F(SimTest, AnIndexThatEnforcesAKeyIsNotDropped)
{
    for (const char* sql : {"create table m (id number constraint m_pk primary key, code varchar2(5))",
                            "alter table m add constraint m_uk unique (code)",
                            "create table d (id number, m_id number constraint d_m_fk references m)",
                            "create index d_m_fk on d (m_id)", "create index d_id on d (id)"})
        ASSERT_EQ(q(QString::fromUtf8(sql)), QStringLiteral("OK")) << sql;
    for (const char* index : {"m_pk", "m_uk"})
        EXPECT_EQ(failure(*s, QStringLiteral("drop index ") + QLatin1String(index)).code(), 2429) << index;
    // A foreign key is enforced by no index: the one of its name goes, as any other.
    EXPECT_EQ(q(QStringLiteral("drop index d_m_fk")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("drop index d_id")), QStringLiteral("OK"));
    // Once the key has gone, its index has gone with it.
    q(QStringLiteral("alter table m drop constraint m_uk"));
    // Only m_pk's index remains for table M.
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_indexes where table_name='M'")), QStringLiteral("1"));
}

// A quoted name keeps its case, and an unquoted one is stored in upper case. So t and "t", and ix
// and "ix", are separate objects, and "i.x" and "I~X" are valid index names.
TEST_F(SimTest, NamesThatDifferOnlyInCaseAreObjectsOfTheirOwn)
{
    for (const char* sql : {"create table t (a number, b number)", "create table \"t\" (c number)",
                            "create index \"ix\" on t (a)", "create index ix on t (b)",
                            "create index \"i.x\" on \"t\" (c)", "create index \"I~X\" on \"t\" (c)"})
        ASSERT_EQ(q(QString::fromUtf8(sql)), QStringLiteral("OK")) << sql;
    // The row goes into "t", so the upper-case table T stays empty.
    EXPECT_EQ(q(QStringLiteral("insert into \"t\" values (7)")), QStringLiteral("1 rows"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_indexes where index_name in ('ix','IX','i.x','I~X')")),
              QStringLiteral("4"));
    EXPECT_EQ(q(QStringLiteral("drop index \"ix\"")), QStringLiteral("OK"));
    // Dropping "ix" leaves T with only the unquoted ix, which is stored as IX.
    EXPECT_EQ(q(QStringLiteral("select index_name from user_indexes where table_name='T'")), QStringLiteral("IX"));
    EXPECT_EQ(q(QStringLiteral("drop table \"t\"")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
}

// USING INDEX can name an index that already exists or create one inline. Either way, that index
// enforces the key, and no index named after the key is made.
TEST_F(SimTest, AKeyIsEnforcedByTheIndexItsUsingClauseNames)
{
    for (const char* sql : {"create table p (id number, code number)", "create unique index p_ix on p (id)",
                            "alter table p add constraint p_key primary key (id) using index p_ix",
                            "create table u (id number, constraint u_key unique (id) using index "
                            "(create unique index u_ix on u (id)))"})
        ASSERT_EQ(q(QString::fromUtf8(sql)), QStringLiteral("OK")) << sql;
    EXPECT_EQ(q(QStringLiteral("select constraint_name || '/' || index_name from user_constraints "
                               "where table_name in ('P','U') order by 1")),
              QStringLiteral("P_KEY/P_IX\nU_KEY/U_IX"));
    EXPECT_EQ(q(QStringLiteral("select index_name from user_indexes where table_name in ('P','U') order by 1")),
              QStringLiteral("P_IX\nU_IX"))
        << "no index of the key's own name";
    EXPECT_EQ(failure(*s, QStringLiteral("drop index p_ix")).code(), 2429);
    // Naming an index that does not exist fails with code 1418.
    EXPECT_EQ(failure(*s, QStringLiteral("alter table p add constraint p_uk unique (code) using index nosuch")).code(),
              1418);
    // p_ix covers id, not code, so it cannot enforce a unique key on code (code 14196).
    EXPECT_EQ(failure(*s, QStringLiteral("alter table p add constraint p_uk unique (code) using index p_ix")).code(),
              14196)
        << "an index of other columns";
    // Without the key its index is an index like any other.
    q(QStringLiteral("alter table p drop constraint p_key"));
    EXPECT_EQ(q(QStringLiteral("drop index p_ix")), QStringLiteral("OK"));
}

// A new user cannot log on until CREATE SESSION reaches it, here through a role.
TEST_F(SimTest, UsersRolesAndPrivilegesAreEnforced)
{
    q(QStringLiteral("create user scott identified by Tiger"));
    // Creating a user that already exists fails with code 1920.
    EXPECT_EQ(failure(*s, QStringLiteral("create user scott identified by x")).code(), 1920);
    EXPECT_THROW(logon(QStringLiteral("SCOTT"), QStringLiteral("tiger")), ora::OracleError);  // no CREATE SESSION
    q(QStringLiteral("create role app_role"));
    q(QStringLiteral("grant create session, create table to app_role"));
    q(QStringLiteral("grant app_role to scott"));
    q(QStringLiteral("create table secret (x number)"));
    q(QStringLiteral("insert into secret values (42)"));
    q(QStringLiteral("commit"));
    // The password was created as "Tiger" and is given here as "TIGER".
    auto scott = logon(QStringLiteral("scott"), QStringLiteral("TIGER"));  // passwords ignore case
    // Without a grant, another user's table is reported as not existing (942) rather than as not
    // permitted.
    EXPECT_EQ(failure(*scott, QStringLiteral("select * from system.secret")).code(), 942);
    EXPECT_EQ(failure(*scott, QStringLiteral("select * from dba_tables")).code(), 942);
    q(QStringLiteral("grant select on secret to scott"));
    EXPECT_EQ(run(*scott, QStringLiteral("select x from system.secret")), QStringLiteral("42"));
    // Holding only SELECT, the user gets code 1031 for a DELETE, because the table is now visible.
    EXPECT_EQ(failure(*scott, QStringLiteral("delete from system.secret")).code(), 1031);
    q(QStringLiteral("revoke select on secret from scott"));
    EXPECT_EQ(failure(*scott, QStringLiteral("select * from system.secret")).code(), 942);
    // This privilege makes the DBA_ views readable; before it, dba_tables also gave 942.
    q(QStringLiteral("grant select any dictionary to scott"));
    EXPECT_EQ(run(*scott, QStringLiteral("select count(*) from dba_tables where table_name = 'SECRET'")), QStringLiteral("1"));
    EXPECT_EQ(run(*scott, QStringLiteral("create table mine (a number)")), QStringLiteral("OK"));
    scott->logoff();
    // A privilege name that does not exist gives code 990, and an unknown grantee gives code 1917.
    EXPECT_EQ(failure(*s, QStringLiteral("grant nonsense to scott")).code(), 990);
    EXPECT_EQ(failure(*s, QStringLiteral("grant select on secret to nobody")).code(), 1917);
}

// A view is read with its owner's names and rights: granted the view alone, a user reads
// it (also through a view of views), not what lies under it; a table of the reader's
// own that has the name of one in the view changes nothing.
TEST_F(SimTest, ViewsAreReadAsTheirOwner)
{
    for (const char* sql : {"create user reader identified by reader", "grant create session, create view to reader",
                            "create table base (n number)", "insert into base values (1)", "insert into base values (-1)",
                            "commit", "create view inner_v as select n from base",
                            "create view outer_v as select n from inner_v where n > 0", "grant select on outer_v to reader"})
        ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    auto reader = logon(QStringLiteral("READER"), QStringLiteral("READER"));
    const struct {
        const char* sql;
        const char* answer;
    } cases[] = {
        {"select n from system.outer_v", "1"},
        {"create view mine as select n * 10 m from system.outer_v", "OK"},
        {"select m from mine", "10"},
        {"select n from system.inner_v", "ORA-00942: table or view does not exist"},
        {"select n from system.base", "ORA-00942: table or view does not exist"},
        {"create view over_base as select n from system.base", "ORA-00942: table or view does not exist"},
    };
    // The grant on outer_v is enough to read it and to build a view on it. inner_v and base stay
    // hidden, even though outer_v reads through them.
    for (const auto& c : cases)
        EXPECT_EQ(run(*reader, QString::fromUtf8(c.sql)), QString::fromUtf8(c.answer)) << c.sql;
    // The reader's own BASE does not stand in for the owner's.
    EXPECT_EQ(run(*s, QStringLiteral("grant create table, unlimited tablespace to reader")), QStringLiteral("OK"));
    EXPECT_EQ(run(*reader, QStringLiteral("create table base (n number)")), QStringLiteral("OK"));
    // Still 1 row: the reader's own empty base does not replace system.base inside the view.
    EXPECT_EQ(run(*reader, QStringLiteral("select count(*) from system.outer_v")), QStringLiteral("1"));
    reader->logoff();
}

TEST_F(SimTest, ConstraintsBehave)
{
    for (const char* sql : {"create table p (id number primary key, code varchar2(5) unique)",
                            "create table c (id number, p_id number constraint c_fk references p, "
                            "qty number check (qty > 0), constraint c_pk primary key (id))",
                            "insert into p values (1, 'A')", "insert into c values (1, 1, 5)"})
        ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    // The unique key on code is broken, so the error code is 1.
    EXPECT_EQ(failure(*s, QStringLiteral("insert into p values (2, 'A')")).code(), 1);
    EXPECT_EQ(failure(*s, QStringLiteral("insert into c values (2, 9, 1)")).message(),
              QStringLiteral("ORA-02291: integrity constraint (SYSTEM.C_FK) violated - parent key not found"));
    // A CHECK failure (qty > 0) gives code 2290.
    EXPECT_EQ(failure(*s, QStringLiteral("insert into c values (2, 1, -1)")).code(), 2290);
    EXPECT_EQ(failure(*s, QStringLiteral("delete from p where id = 1")).message(),
              QStringLiteral("ORA-02292: integrity constraint (SYSTEM.C_FK) violated - child record found"));
    // Keys are checked when the statement ends: a swap in one statement is fine.
    q(QStringLiteral("insert into p values (2, 'B')"));
    // Both rows change in one statement, A to B and B to A. Checking after each row would see a
    // duplicate along the way; checking once at the end sees none.
    EXPECT_EQ(q(QStringLiteral("update p set code = decode(code, 'A', 'B', 'A')")), QStringLiteral("2 rows"));
    // Disabled foreign keys let orphans in; enabling fails on them.
    q(QStringLiteral("alter table c disable constraint c_fk"));
    EXPECT_EQ(q(QStringLiteral("insert into c values (3, 99, 1)")), QStringLiteral("1 rows"));
    q(QStringLiteral("commit"));
    // Enabling a key fails with code 2298 while the orphan with p_id 99 remains.
    EXPECT_EQ(failure(*s, QStringLiteral("alter table c enable constraint c_fk")).code(), 2298);
    q(QStringLiteral("delete from c where id = 3"));
    EXPECT_EQ(q(QStringLiteral("alter table c enable constraint c_fk")), QStringLiteral("OK"));
    // p still has child rows through c_fk, so dropping it fails with code 2449.
    EXPECT_EQ(failure(*s, QStringLiteral("drop table p")).code(), 2449);
}

TEST_F(SimTest, ExplainPlanWritesThePlanTable)
{
    // The plan table is created by the test, with only the columns the statement writes and the
    // query reads.
    q(QStringLiteral("create table plan_table (statement_id varchar2(30), timestamp date, operation varchar2(30), "
                     "options varchar2(30), object_owner varchar2(30), object_name varchar2(30), id number, "
                     "parent_id number, position number)"));
    q(QStringLiteral("create table x1 (a number)"));
    EXPECT_EQ(q(QStringLiteral("explain plan set statement_id = 'S1' for select * from x1")), QStringLiteral("OK"));
    // The root row has NULL options and object name, so ' ' || NULL || ' ' || NULL leaves "SELECT
    // STATEMENT" followed by two spaces. The child is indented by lpad(' ', 1).
    EXPECT_EQ(q(QStringLiteral("select lpad(' ', level - 1) || operation || ' ' || options || ' ' || object_name "
                               "from plan_table start with id = 0 connect by prior id = parent_id")),
              QStringLiteral("SELECT STATEMENT  \n TABLE ACCESS FULL X1"));
    // The plan is built from a valid statement, so an unknown table fails here as it would in a
    // query.
    EXPECT_EQ(failure(*s, QStringLiteral("explain plan for select * from nothere")).code(), 942);
}

}  // namespace

namespace {

TEST_F(SimTest, InsertSelectFromItsOwnTableSeesTheRowsBeforeTheStatement)
{
    q(QStringLiteral("create table g (n number)"));
    q(QStringLiteral("insert into g values (1)"));
    q(QStringLiteral("insert into g values (2)"));
    // The SELECT reads only the rows that existed before the INSERT began. So exactly 2 rows are
    // added, not rows that keep feeding themselves.
    EXPECT_EQ(q(QStringLiteral("insert into g select n + 10 from g")), QStringLiteral("2 rows"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from g")), QStringLiteral("4"));
}

TEST_F(SimTest, KeysOfManyRowsAreCheckedTogether)
{
    q(QStringLiteral("create table k (id number primary key)"));
    // 2000 keys fill one table in a single statement, so the key check runs on many rows at once.
    EXPECT_EQ(q(QStringLiteral("insert into k select level from dual connect by level <= 2000")), QStringLiteral("2000 rows"));
    // The values run from 2000 to 2999, and 2000 already exists. The whole statement fails.
    EXPECT_EQ(failure(*s, QStringLiteral("insert into k select level + 1999 from dual connect by level <= 1000")).code(), 1);
    // Still 2000: none of the 999 new keys stayed, so a failed statement leaves nothing behind.
    EXPECT_EQ(q(QStringLiteral("select count(*) from k")), QStringLiteral("2000"));
    // From 2001 to 3000 nothing overlaps, so all 1000 rows go in.
    EXPECT_EQ(q(QStringLiteral("insert into k select level + 2000 from dual connect by level <= 1000")), QStringLiteral("1000 rows"));
}

}  // namespace
