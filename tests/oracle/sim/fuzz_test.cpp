// The fuzz corpus (fuzz/corpus.sql, written by fuzz/make_corpus.py): random valid, odd and
// broken statements, and the shapes that once crashed the server. Each ends with a
// result or an Oracle error; none crashes, hangs or shows the storage's own SQL.
#include "simtest.h"

#include "support/testenv.h"

#include <QFile>
#include <QRegularExpression>

using namespace simtest;

namespace {

// Splits the corpus into statements: a line holding only "/" ends the statement collected so far.
// Lines are joined back with newlines, e.g. "select 1", "from dual", "/" gives "select 1\nfrom
// dual". Text after the last "/" is not returned.
QStringList corpus()
{
    QFile f(testsupport::sourceDir() + QStringLiteral("/tests/oracle/sim/fuzz/corpus.sql"));
    // An unreadable file gives an empty list, which the size check in the test then turns into a
    // failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("/")) {
            statements << current;
            current.clear();
        } else {
            // The newline is only added between lines, so blank lines at the start of a statement
            // leave it empty and add nothing.
            current += (current.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        }
    }
    return statements;
}

TEST(Fuzz, EveryStatementEndsWithAResultOrAnOracleError)
{
    const QStringList statements = corpus();
    // Requires at least 300 statements, so a missing or cut-short corpus fails here instead of
    // passing with little run.
    ASSERT_GE(statements.size(), 300);
    // The corpus gets its own in-memory database, separate from the one the cases below use.
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:fuzz"));
    // An error message must open with an ORA or PLS prefix, five digits and ": ", e.g. "ORA-00936:
    // missing expression".
    static const QRegularExpression oracleError(QStringLiteral("^(ORA|PLS)-\\d{5}: "));
    // Words of the storage's own SQL that an error must not show.
    static const QRegularExpression storageText(QStringLiteral("\\bnear \"|no such (table|column|function)|\\b_[a-z]+\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Counts the statements that ended in an Oracle error, for the check after the loop.
    int errors = 0;
    for (const QString& sql : statements) {
        // Only the first 300 characters go into failure messages, so a very long statement does
        // not flood the output.
        const std::string shown = sql.left(300).toStdString();
        try {
            std::vector<ora::Bind> binds;
            ora::ExecResult r = s->execute(sql, binds);
            if (r.cursor) {
                std::vector<ora::Row> rows;
                // Fetches 100 rows per call until fetch returns false, so errors raised while
                // fetching are caught as well as those raised while executing.
                while (r.cursor->fetch(100, rows)) {
                }
            }
        } catch (const ora::OracleError& e) {
            ++errors;
            EXPECT_TRUE(oracleError.match(e.message()).hasMatch()) << e.message().toStdString() << "\n" << shown;
            // Code 600 is Oracle's internal error code, so it counts as a failure even though it
            // is a well-formed Oracle error.
            EXPECT_NE(e.code(), 600) << e.message().toStdString() << "\n" << shown;
            EXPECT_FALSE(storageText.match(e.message()).hasMatch()) << e.message().toStdString() << "\n" << shown;
        } catch (const std::exception& e) {
            // Any other exception means the storage's own failure escaped without being turned
            // into an Oracle error.
            ADD_FAILURE() << "not an Oracle error: " << e.what() << "\n" << shown;
        }
    }
    // The corpus is not all errors: its valid statements run.
    EXPECT_LT(errors, statements.size() * 9 / 10);
    s->logoff();
}

// What the corpus found beside the crashes: answers where the storage's own error showed.
struct FoundCase {
    const char* name;
    const char* sql;
    // Rows are separated by newlines and columns by "|", and an error appears as its message; an
    // empty string means a single null value, as in SumOfNothing.
    const char* answer;
};

// Makes GoogleTest print the case's name instead of its raw bytes in test output.
void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }

class Found : public ::testing::TestWithParam<FoundCase> {};

TEST_P(Found, AnswersAsOracleDoes)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:found"));
    // The expected answers show that run gives an error's message in place of rows when the
    // statement fails.
    EXPECT_EQ(run(*s, QString::fromUtf8(GetParam().sql)), QString::fromUtf8(GetParam().answer));
    s->logoff();
}

// Some worked values: RatioToReport gives 1/(1+3) = .25 and 3/4 = .75. In RangeBothWays, x = 2
// sums the values from 1 to 4, i.e. 1+2+4 = 7. MovingStandardDeviation gives the variance of 1 and
// 3, which is 2, then of 3 and 4, which is .5. SumBeyondSixtyFourBits needs 18e18, which is more
// than a signed 64-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Fuzz, Found,
    ::testing::Values(
        FoundCase{"SumBeyondSixtyFourBits", "select sum(x) from (select 9e18 x from dual union all select 9e18 from dual)",
                  "18000000000000000000"},
        FoundCase{"SumOfIntegersStaysExact",
                  "select sum(x) from (select 9223372036854775000 x from dual union all select 800 from dual "
                  "union all select -1000 from dual)",
                  "9223372036854774800"},
        FoundCase{"SumOfNothing", "select sum(x) from (select null x from dual)", ""},
        FoundCase{"SumDistinct", "select sum(distinct x) from (select 2 x from dual union all select 2 from dual)", "2"},
        FoundCase{"CoalesceOfOne", "select coalesce(1) from dual", "ORA-00909: invalid number of arguments"},
        FoundCase{"AnalyticInWhere", "select 1 from dual where row_number() over (order by 1) = 1",
                  "ORA-30483: window  functions are not allowed here"},
        FoundCase{"AnalyticInGroupBy", "select count(*) from dual group by rank() over (order by 1)",
                  "ORA-30483: window  functions are not allowed here"},
        FoundCase{"RatioToReport",
                  "select x, ratio_to_report(x) over () from (select 1 x from dual union all select 3 from dual) order by 1",
                  "1|.25\n3|.75"},
        FoundCase{"RatioToReportOfAZeroTotal", "select ratio_to_report(0) over () from dual", ""},
        FoundCase{"RatioToReportWithOrder", "select ratio_to_report(1) over (order by 1) from dual",
                  "ORA-30487: ORDER BY not allowed here"},
        FoundCase{"RangeOffsetWithoutOrder", "select sum(x) over (range 1 preceding) from (select 1 x from dual)",
                  "ORA-30485: missing ORDER BY expression in the window clause"},
        FoundCase{"RangeOffsetOverTwoKeys",
                  "select sum(x) over (order by x, x range 1 preceding) from (select 1 x from dual)",
                  "ORA-30486: invalid window aggregation group in the window clause"},
        FoundCase{"RangeOffsetOverText", "select count(*) over (order by 'a' range 1 preceding) from dual",
                  "ORA-00902: invalid datatype"},
        FoundCase{"RangeWithoutABound", "select sum(x) over (order by x range) from (select 1 x from dual)",
                  "ORA-00936: missing expression"},
        FoundCase{"FrameEndBeforeItsStart",
                  "select sum(x) over (order by x rows between 1 following and 1 preceding) from (select 1 x from dual)",
                  "ORA-30486: invalid window aggregation group in the window clause"},
        FoundCase{"NegativeFrameOffset", "select sum(x) over (order by x rows -1 preceding) from (select 1 x from dual)",
                  "ORA-01428: argument '-1' is out of range"},
        FoundCase{"RangeBothWays",
                  "select x, sum(x) over (order by x range between 1 preceding and 2 following) from "
                  "(select 1 x from dual union all select 2 from dual union all select 4 from dual union all "
                  "select 5 from dual) order by 1",
                  "1|3\n2|7\n4|9\n5|9"},
        FoundCase{"RangeInDays",
                  "select count(*) over (order by d range 1 preceding) from (select date '2020-01-01' d from dual "
                  "union all select date '2020-01-02' from dual union all select date '2020-01-04' from dual) order by d",
                  "1\n2\n1"},
        FoundCase{"MovingStandardDeviation",
                  "select x, variance(x) over (order by x rows 1 preceding) from (select 1 x from dual union all "
                  "select 3 from dual union all select 4 from dual) order by 1",
                  "1|0\n3|2\n4|.5"},
        FoundCase{"UnknownFunctionBeforeOver", "select nosuch(1) over () from dual",
                  "ORA-00904: \"NOSUCH\": invalid identifier"},
        FoundCase{"ScalarFunctionBeforeOver", "select upper('a') over () from dual",
                  "ORA-00923: FROM keyword not found where expected"},
        FoundCase{"CycleInAHierarchy",
                  "select count(*) from (select 1 id, 2 parent from dual union all select 2, 1 from dual) "
                  "start with id = 1 connect by prior id = parent",
                  "ORA-01436: CONNECT BY loop in user data"},
        FoundCase{"CycleLeftOutWithNocycle",
                  "select id || ':' || level from (select 1 id, 2 parent from dual union all select 2, 1 from dual) "
                  "start with id = 1 connect by nocycle prior id = parent",
                  "1:1\n2:2"}));

// Text the storage cannot take as it is: a NUL character inside a literal, and a
// compound of more tables than the storage takes in one statement.
TEST(Fuzz, StatementsTheStorageCannotTakeAsWritten)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:found"));
    // length('a', NUL, 'b') must be 3, and the NUL inside 'x', NUL survives concatenation with
    // 'y', so the literal is neither cut at the NUL nor rejected.
    EXPECT_EQ(run(*s, QStringLiteral("select length('a") + QChar(0) + QStringLiteral("b'), 'x") + QChar(0)
                          + QStringLiteral("' || 'y' from dual")),
              QStringLiteral("3|x") + QChar(0) + QStringLiteral("y"));
    // The table stays empty, because only the size of the compound matters here.
    run(*s, QStringLiteral("create table one_row (x number)"));
    QStringList branches;
    // 66000 branches joined by " union all " build a single statement too large for the storage.
    for (int i = 0; i < 66000; ++i)
        branches << QStringLiteral("select x from one_row");
    const QString compound = QStringLiteral("select count(*) from (") + branches.join(QStringLiteral(" union all ")) + u')';
    // Only the first 9 characters are compared, i.e. the error code, so the message text after it
    // is free.
    EXPECT_EQ(run(*s, compound).left(9), QStringLiteral("ORA-03095"));
    s->logoff();
}

}  // namespace
