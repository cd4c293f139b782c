// NUMBER kept exactly to 38 significant digits: in storage, in SQL and PL/SQL
// arithmetic, aggregates, comparisons, ordering and index lookups, across integers,
// decimals and mixed magnitudes.
#include "simtest.h"

#include "oracle/common/number.h"

using namespace simtest;

namespace {

using Case = QueryCase;

// Each test starts from ten rows whose values sit where a double or a 64-bit integer would lose
// digits. Row 3 is the largest int64. Rows 4 and 5 differ only by .5 at 19 integer digits. Rows 1
// and 9 differ by 1 in the 23rd digit. Row 10 is 1e30, and row 5 has a null p.
class ExactNumbers : public SimTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The unique index on v lets lookups and inserts on v go through index keys as well as
        // rows. p is number(20,10), so it takes at most 10 digits on each side of the point.
        prepare({
                 "create table n (id number(4) primary key, v number, p number(20,10))",
                 "create unique index n_v on n(v)",
                 "insert into n values (1, 12345678901234567890123, 1234567890.1234567891)",
                 "insert into n values (2, -12345678901234567890123, -1234567890.1234567891)",
                 "insert into n values (3, 9223372036854775807, 1)",
                 "insert into n values (4, 9000000000000000000, 2.5)",
                 "insert into n values (5, 9000000000000000000.5, null)",
                 "insert into n values (6, 0.12345678901234567891, 0.0000000001)",
                 "insert into n values (7, 1.5, -0.5)",
                 "insert into n values (8, -7, 123.5)",
                 "insert into n values (9, 12345678901234567890124, 3)",
                 "insert into n values (10, 1e30, 4)",
                 "commit"});
    }
};

TEST_P(ExactNumbers, GivesOraclesResult)
{
    const Case& c = GetParam();
    // The SQL is streamed into the failure message so a failing case shows which statement it was.
    EXPECT_EQ(q(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

// Fractions below 1 print without a leading zero (".123…"). The last case compares the number
// column with a string literal and still finds row 1.
INSTANTIATE_TEST_SUITE_P(
    StorageRoundTrip, ExactNumbers,
    ::testing::Values(Case{"select v from n where id = 1", "12345678901234567890123"},
                      Case{"select p from n where id = 1", "1234567890.1234567891"},
                      Case{"select v, p from n where id = 2", "-12345678901234567890123|-1234567890.1234567891"},
                      Case{"select v from n where id = 5", "9000000000000000000.5"},
                      Case{"select v from n where id = 6", ".12345678901234567891"},
                      Case{"select 12345678901234567890123, -0.0000000001234567890123456789 from dual",
                           "12345678901234567890123|-.0000000001234567890123456789"},
                      Case{"select to_char(v), to_number(to_char(v)) from n where id = 1",
                           "12345678901234567890123|12345678901234567890123"},
                      Case{"select to_number('1234567890.1234567891') + 0 from dual", "1234567890.1234567891"},
                      Case{"select v from n where v = 12345678901234567890124", "12345678901234567890124"},
                      Case{"select id from n where v = '12345678901234567890123'", "1"}));

// 9223372036854775807 + 1 goes past the int64 range yet comes out exact, and its square has 38
// digits, which still fit. mod takes the dividend's sign: 2^63 leaves 2 when divided by 3, so
// mod(-2^63, 3) is -2. 0.1 + 0.2 gives .3 only in decimal arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExactNumbers,
    ::testing::Values(Case{"select v + 1, v - 1, v * 10, v / 10 from n where id = 1",
                           "12345678901234567890124|12345678901234567890122|123456789012345678901230|"
                           "1234567890123456789012.3"},
                      Case{"select -v, abs(-v), sign(-v) from n where id = 1", "-12345678901234567890123|"
                                                                               "12345678901234567890123|-1"},
                      Case{"select 9223372036854775807 + 1, -9223372036854775807 - 2 from dual",
                           "9223372036854775808|-9223372036854775809"},
                      Case{"select 9223372036854775807 * 9223372036854775807 from dual",
                           "85070591730234615847396907784232501249"},
                      Case{"select mod(-9223372036854775808, 3), mod(v, 7), mod(-v, 10) from n where id = 1", "-2|3|-3"},
                      Case{"select round(p, 5), trunc(p, 2), ceil(p), floor(-p) from n where id = 1",
                           "1234567890.12346|1234567890.12|1234567891|-1234567891"},
                      Case{"select p * 2, p - p from n where id = 1", "2469135780.2469135782|0"},
                      Case{"select 10 - 10 - 10 - 10 - 10, 0.1 + 0.2 from dual", "-30|.3"},
                      Case{"select 999999999999999999 * 99, 999999999999999999 + 999999999999999999, -(-id * 99) "
                           "from n where id = 9",
                           "98999999999999999901|1999999999999999998|891"},
                      Case{"select coalesce(null, v), nvl(v, 0) from n where id = 1",
                           "12345678901234567890123|12345678901234567890123"}));

// Rows 3 and 4 sum to 18223372036854775807, beyond int64. p of rows 1 and 2 cancel, so sum(p) over
// 1, 2 and 7 is -.5, and avg is -.5 / 3 rounded to 40 digits. Grouping by v yields 10 groups
// because rows 4 and 5 stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Aggregates, ExactNumbers,
    ::testing::Values(Case{"select sum(v) from n where id in (3, 4)", "18223372036854775807"},
                      Case{"select sum(v) from n where id in (1, 9)", "24691357802469135780247"},
                      Case{"select avg(v) from n where id in (1, 9)", "12345678901234567890123.5"},
                      Case{"select sum(p), avg(p) from n where id in (1, 2, 7)", "-.5|-.1666666666666666666666666666666666666667"},
                      Case{"select min(v), max(v) from n", "-12345678901234567890123|1000000000000000000000000000000"},
                      Case{"select min(p), max(p) from n", "-1234567890.1234567891|1234567890.1234567891"},
                      Case{"select count(*) from (select v from n group by v)", "10"},
                      Case{"select sum(x) from (select 9000000000000000000 x from dual union all "
                           "select 9000000000000000000 from dual)",
                           "18000000000000000000"}));

// Division, POWER and SQRT are decimal as Oracle's are: 40 significant digits, 39 when
// the first digit is alone in its base-100 pair.
INSTANTIATE_TEST_SUITE_P(
    Division, ExactNumbers,
    ::testing::Values(Case{"select 1/3, 2/3 from dual", ".3333333333333333333333333333333333333333|.6666666666666666666666666666666666666667"},
                      Case{"select 10/3, 1/30, -1/3 from dual", "3.33333333333333333333333333333333333333|.0333333333333333333333333333333333333333|-.3333333333333333333333333333333333333333"},
                      Case{"select v / 7, p / 3 from n where id = 1",
                           "1763668414462081127160.428571428571428571|411522630.041152263033333333333333333333"},
                      Case{"select 1/3 * 3, 7/2, 1/4 from dual", ".9999999999999999999999999999999999999999|3.5|.25"},
                      Case{"select to_char(1/3), length(to_char(2/3)), to_char(1/3e60) from dual",
                           ".3333333333333333333333333333333333333333|41|3.333333333333333333333333333333333333333E-61"},
                      Case{"select power(2, 100), power(2, -3), sqrt(2), power(10, 40), to_char(power(10, 64)) "
                           "from dual",
                           "1267650600228229401496703205376|.125|1.41421356237309504880168872420969807857|"
                           "10000000000000000000000000000000000000000|1E+64"},
                      Case{"select count(*) from dual where 1/3 < 0.33333333333333333333333333333333333334 "
                           "and 1/3 > 0.33333333333333333333333333333333333332",
                           "1"}));

// Eight hours between the two dates is 1/3 of a day. months_between over one month and one day
// gives 1 + 1/31 = 1.0322580645….
INSTANTIATE_TEST_SUITE_P(
    Functions, ExactNumbers,
    ::testing::Values(Case{"select exp(1), ln(2), log(10, 1000), power(2, 0.5) from dual",
                           "2.71828182845904523536028747135266249776|.6931471805599453094172321214581765680755|3|"
                           "1.41421356237309504880168872420969807857"},
                      Case{"select ln(v) from n where id = 1", "50.86759306818465760945077671363430345028"},
                      Case{"select to_date('2024-01-01 08', 'YYYY-MM-DD HH24') - to_date('2024-01-01', 'YYYY-MM-DD'), "
                           "months_between(to_date('1995-02-02', 'YYYY-MM-DD'), to_date('1995-01-01', 'YYYY-MM-DD')) "
                           "from dual",
                           ".3333333333333333333333333333333333333333|1.03225806451612903225806451612903225806"}));

// A quotient stored in a column reads back with every digit and is found by its value.
TEST_F(ExactNumbers, AQuotientIsStoredAndFoundExactly)
{
    // 1/3 is stored with its 40 digits, down to 1e-40.
    EXPECT_EQ(q("insert into n (id, v) values (30, 1/3)"), QStringLiteral("1 rows"));
    // Adding 1e-39 changes the 39th decimal, so the unique index on v sees a second, distinct
    // value.
    EXPECT_EQ(q("insert into n (id, v) values (31, 1/3 + 1e-39)"), QStringLiteral("1 rows"));
    EXPECT_EQ(q("select v from n where id = 30"), QStringLiteral(".3333333333333333333333333333333333333333"));
    // The 1/3 computed in the WHERE clause must round exactly like the stored one, or row 30 would
    // not be found.
    EXPECT_EQ(q("select id from n where v = 1/3"), QStringLiteral("30"));
    EXPECT_EQ(q("select id from n where v > 1/3 and v < 1"), QStringLiteral("31"));
    EXPECT_EQ(q("select id from n where id >= 30 order by v desc"), QStringLiteral("31\n30"));
    EXPECT_EQ(q("declare x number := 10; begin insert into n (id, v) values (32, x / 3); end;"), QStringLiteral("OK"));
    // 10/3 keeps 39 significant digits because its leading 3 sits alone in its base-100 pair.
    EXPECT_EQ(q("select v from n where id = 32"), QStringLiteral("3.33333333333333333333333333333333333333"));
    EXPECT_EQ(q("declare d date := to_date('2024-01-01', 'YYYY-MM-DD'); "
                "begin insert into n (id, v) values (33, (d + 1/3) - d + 1); end;"),
              QStringLiteral("OK"));
    // The date arithmetic yields 1 + 1/3, which reads back with 39 digits like 10/3.
    EXPECT_EQ(q("select v from n where id = 33"), QStringLiteral("1.33333333333333333333333333333333333333"));
}

// Ascending order by v: 2 (-1.2e22), 8 (-7), 6 (.12…), 7 (1.5), 4 (9e18), 5 (9e18 + .5), 3 (2^63 -
// 1), 1, 9, 10. In "v > p", row 5 drops out because p is null, and rows 2 and 8 drop out because v
// is below p. In the rank case, rows 2 and 8 form the negative partition and rows 1 and 9 the
// positive one, each ranked 1 then 2.
INSTANTIATE_TEST_SUITE_P(
    OrderingAndComparisons, ExactNumbers,
    ::testing::Values(Case{"select id from n order by v", "2\n8\n6\n7\n4\n5\n3\n1\n9\n10"},
                      Case{"select id from n order by v desc", "10\n9\n1\n3\n5\n4\n7\n6\n8\n2"},
                      Case{"select * from (select id, v from n order by 2) where rownum <= 2",
                           "2|-12345678901234567890123\n8|-7"},
                      Case{"select id from n order by p nulls first", "5\n2\n7\n6\n3\n4\n9\n10\n8\n1"},
                      Case{"select id from n where v < 0 order by id", "2\n8"},
                      Case{"select id from n where v > 9000000000000000000 order by id", "1\n3\n5\n9\n10"},
                      Case{"select id from n where v >= 12345678901234567890123 order by id", "1\n9\n10"},
                      Case{"select id from n where v <= -12345678901234567890123", "2"},
                      Case{"select id from n where v between 1 and 9223372036854775807 order by id", "3\n4\n5\n7"},
                      Case{"select id from n where v between -1e25 and 0.2 order by id", "2\n6\n8"},
                      Case{"select id from n where v > p order by id", "1\n3\n4\n6\n7\n9\n10"},
                      Case{"select id from n where v in (1.5, 12345678901234567890124) order by id", "7\n9"},
                      Case{"select id from (select id, row_number() over (order by v desc) r from n) where r <= 4 "
                           "order by r",
                           "10\n9\n1\n3"},
                      Case{"select id, rank() over (partition by sign(v) order by v) from n where id in (1, 2, 8, 9) "
                           "order by id",
                           "1|1\n2|1\n8|2\n9|2"},
                      Case{"select v from n where id in (1, 2) union all select v from n where id in (3, 8) order by 1 desc",
                           "12345678901234567890123\n9223372036854775807\n-7\n-12345678901234567890123"},
                      Case{"select id, v from n where id in (1, 2) union select id, v from n where id in (9, 8) "
                           "order by v, id",
                           "2|-12345678901234567890123\n8|-7\n1|12345678901234567890123\n9|12345678901234567890124"}));

// A unique index tells exact numbers apart that a double would take as one.
TEST_F(ExactNumbers, UniqueKeyTellsCloseNumbersApart)
{
    // ...125 differs from row 1 by 2 and from row 9 by 1, so the unique index accepts it.
    EXPECT_EQ(q("insert into n (id, v) values (20, 12345678901234567890125)"), QStringLiteral("1 rows"));
    EXPECT_TRUE(q("insert into n (id, v) values (21, 12345678901234567890123)").startsWith("ORA-00001"));
    // A trailing ".0" denotes the same number as row 1, so it collides just as the plain literal
    // does.
    EXPECT_TRUE(q("insert into n (id, v) values (22, 12345678901234567890123.0)").startsWith("ORA-00001"));
    EXPECT_EQ(q("select id from n where v = 12345678901234567890125"), QStringLiteral("20"));
}

// Binds and PL/SQL carry exact numbers both ways.
TEST_F(ExactNumbers, BindsAndPlsqlKeepEveryDigit)
{
    // The bind carries an exact NUMBER built by ora::parseNumber, and it finds row 9 rather than
    // its neighbour row 1.
    EXPECT_EQ(q("select id from n where v = :x", {in("x", ora::parseNumber("12345678901234567890124"), ora::Type::Number)}),
              QStringLiteral("9"));
    EXPECT_EQ(q("insert into n (id, v) values (30, :x)",
                {in("x", ora::parseNumber("-98765432109876543210.98765"), ora::Type::Number)}),
              QStringLiteral("1 rows"));
    EXPECT_EQ(q("select v from n where id = 30"), QStringLiteral("-98765432109876543210.98765"));
    // x * 2 is 18446744073709551614, and adding row 1's v gives 12364125645308277441737, the value
    // checked below.
    EXPECT_EQ(q("begin "
                "  declare x number := 9223372036854775807; y number; "
                "  begin "
                "    select v into y from n where id = 1; "
                "    update n set p = null, v = x * 2 + y where id = 3; "
                "  end; "
                "end;"),
              QStringLiteral("OK"));
    EXPECT_EQ(q("select v from n where id = 3"), QStringLiteral("12364125645308277441737"));
}

// Errors are Oracle's, never the storage's.
TEST_F(ExactNumbers, ErrorsAreOraclesOwn)
{
    // 12345678901.5 has 11 integer digits, one more than number(20,10) allows.
    EXPECT_EQ(q("insert into n (id, p) values (40, 12345678901.5)"),
              QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
    EXPECT_EQ(q("select v / 0 from n where id = 1"), QStringLiteral("ORA-01476: divisor is equal to zero"));
    // Row 1's v is about 1.2e22, so the product is about 1.2e132, which lies outside NUMBER's
    // range.
    EXPECT_EQ(q("select v * 1e110 from n where id = 1"), QStringLiteral("ORA-01426: numeric overflow"));
    // Only the ORA-009 prefix is checked here, not the exact error code. The full text is printed
    // if the check fails.
    const QString coalesce = q("select coalesce(1) from dual");
    EXPECT_TRUE(coalesce.startsWith("ORA-009")) << coalesce.toStdString();
}

}  // namespace
