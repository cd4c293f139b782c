// The fuzz corpus (fuzz/corpus.sql, written by fuzz/make_corpus.py): random valid, odd and
// broken statements, and the shapes that once crashed the server. Each ends with a
// result or an Oracle error; none crashes, hangs or shows the storage's own SQL.
#include "simtest.h"

#include "support/testenv.h"

#include <QFile>
#include <QRegularExpression>

using namespace simtest;

namespace {

QStringList corpus()
{
    QFile f(testsupport::sourceDir() + QStringLiteral("/tests/oracle/sim/fuzz/corpus.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("/")) {
            statements << current;
            current.clear();
        } else {
            current += (current.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        }
    }
    return statements;
}

TEST(Fuzz, EveryStatementEndsWithAResultOrAnOracleError)
{
    const QStringList statements = corpus();
    ASSERT_GE(statements.size(), 300);
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:fuzz"));
    static const QRegularExpression oracleError(QStringLiteral("^(ORA|PLS)-\\d{5}: "));
    // Words of the storage's own SQL that an error must not show.
    static const QRegularExpression storageText(QStringLiteral("\\bnear \"|no such (table|column|function)|\\b_[a-z]+\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    int errors = 0;
    for (const QString& sql : statements) {
        const std::string shown = sql.left(300).toStdString();
        try {
            std::vector<ora::Bind> binds;
            ora::ExecResult r = s->execute(sql, binds);
            if (r.cursor) {
                std::vector<ora::Row> rows;
                while (r.cursor->fetch(100, rows)) {
                }
            }
        } catch (const ora::OracleError& e) {
            ++errors;
            EXPECT_TRUE(oracleError.match(e.message()).hasMatch()) << e.message().toStdString() << "\n" << shown;
            EXPECT_NE(e.code(), 600) << e.message().toStdString() << "\n" << shown;
            EXPECT_FALSE(storageText.match(e.message()).hasMatch()) << e.message().toStdString() << "\n" << shown;
        } catch (const std::exception& e) {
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
    const char* answer;
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }

class Found : public ::testing::TestWithParam<FoundCase> {};

TEST_P(Found, AnswersAsOracleDoes)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:found"));
    EXPECT_EQ(run(*s, QString::fromUtf8(GetParam().sql)), QString::fromUtf8(GetParam().answer));
    s->logoff();
}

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
        FoundCase{"CoalesceOfOne", "select coalesce(1) from dual", "ORA-00909: invalid number of arguments"}));

}  // namespace
