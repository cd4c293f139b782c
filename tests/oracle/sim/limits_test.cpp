// The server's limits: text nested too deeply stops with an error instead of overrunning
// the stack, long chains of one operator run, recursive SQL stops at its level limit, a
// row trigger may not see its mutating table, and a trigger may not end the transaction.
#include "plsqltest.h"

#include <QElapsedTimer>
#include <functional>

using namespace plsqltest;

namespace {

// Concatenates n copies of s, e.g. repeated("(", 3) is "((("; n = 0 gives an empty string. The
// reserve avoids regrowing the string on each append.
QString repeated(const QString& s, int n)
{
    QString r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// Joins n copies of item with n - 1 separators, e.g. joined("1", "+", 3) is "1+1+1".
QString joined(const QString& item, const QString& separator, int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << item;
    return items.join(separator);
}

struct DeepCase {
    const char* name;
    std::function<QString()> statement;
    // Compared with startsWith, so an error may carry more text after this prefix.
    const char* result;  // the start of what the statement gives
};

void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in a fresh PlsqlTest fixture, with q giving a statement's result as text.
class DeepText : public PlsqlTest, public ::testing::WithParamInterface<DeepCase> {};

// Ten times the depths that once overran the stack.
TEST_P(DeepText, EndsWithAResultOrAnError)
{
    // The result only has to start with the expected text, so error positions and stacks after the
    // first words do not matter.
    EXPECT_TRUE(q(GetParam().statement()).startsWith(QString::fromUtf8(GetParam().result))) << GetParam().name;
    // The session goes on.
    EXPECT_EQ(q(QStringLiteral("select 1 + 1 from dual")), QStringLiteral("2"));
}

// The depth error the nesting cases expect. The same code is what the compound of 66000 branches
// in the fuzz test gives.
const char* const kTooDeep = "ORA-03095: expression level is too deep, maximum 255";

INSTANTIATE_TEST_SUITE_P(
    Nesting, DeepText,
    ::testing::Values(
        DeepCase{"PlusChain", [] { return "select " + joined("1", "+", 37120) + " from dual"; }, "37120"},
        DeepCase{"ConcatChain", [] { return "select " + joined("''", "||", 40000) + "||'x' from dual"; }, "x"},
        DeepCase{"OrChain", [] { return "select 'y' from dual where " + joined("1=2", " or ", 40000) + " or 1=1"; }, "y"},
        DeepCase{"UnionAllChain",
                 [] { return "select count(*) from (" + joined("select 1 from dual", " union all ", 5000) + ")"; },
                 "5000"},
        DeepCase{"PlsqlPlusChain",
                 [] {
                     // The block raises unless the sum is exactly 40000, so the "OK" result also
                     // proves the chain was added up correctly.
                     return "declare x number; begin x := " + joined("1", "+", 40000)
                            + "; if x <> 40000 then raise_application_error(-20001, x); end if; end;";
                 },
                 "OK"},
        DeepCase{"MinusChain", [] { return "select " + joined("1", "-", 5000) + " from dual"; }, kTooDeep},
        DeepCase{"NestedNvl",
                 [] { return "select " + repeated("nvl(", 22080) + "1" + repeated(",2)", 22080) + " from dual"; }, kTooDeep},
        DeepCase{"NestedSubqueries",
                 [] {
                     return "select " + repeated("(select ", 20800) + "1" + repeated(" from dual)", 20800) + " from dual";
                 },
                 kTooDeep},
        DeepCase{"Parentheses", [] { return "select " + repeated("(", 84480) + "1" + repeated(")", 84480) + " from dual"; },
                 kTooDeep},
        DeepCase{"NotChain", [] { return "select 1 from dual where " + repeated("not ", 50000) + "1=1"; }, kTooDeep},
        DeepCase{"SignChain", [] { return "select " + repeated("- ", 50000) + "1 from dual"; }, kTooDeep},
        DeepCase{"Case",
                 [] { return "select " + repeated("case when 1=1 then ", 5000) + "1" + repeated(" end", 5000) + " from dual"; },
                 kTooDeep},
        DeepCase{"Joins",
                 [] {
                     // Builds 4999 joins, d1 to d4999, each on a true condition, after the first
                     // table d0.
                     QString s = "select 1 from dual d0";
                     for (int i = 1; i < 5000; ++i)
                         s += QStringLiteral(" join dual d%1 on 1=1").arg(i);
                     return s;
                 },
                 kTooDeep},
        DeepCase{"NestedIfs",
                 [] { return "begin " + repeated("if 1=1 then ", 66560) + "null;" + repeated(" end if;", 66560) + " end;"; },
                 "ORA-06550: line 1, column "},
        DeepCase{"NestedBlocks", [] { return "begin " + repeated("begin ", 50000) + "null;" + repeated(" end;", 50000) + " end;"; },
                 "ORA-06550: line 1, column "},
        DeepCase{"PlsqlParentheses",
                 [] { return "declare x number; begin x := " + repeated("(", 50000) + "1" + repeated(")", 50000) + "; end;"; },
                 "ORA-06550: line 1, column "}),
    [](const ::testing::TestParamInfo<DeepCase>& i) { return std::string(i.param.name); });

// Fixture for single tests of the limits that need no parameter.
class Limits : public PlsqlTest {};

// What stays within the limits keeps working, shaped as the text is.
TEST_F(Limits, NestingWithinTheLimitsRuns)
{
    // 250 nested parentheses run, which is below the 255 levels the depth error names.
    EXPECT_EQ(q("select " + repeated("(", 250) + "7" + repeated(")", 250) + " from dual"), QStringLiteral("7"));
    // The innermost nvl(null, 3) gives 3, and each outer nvl keeps it.
    EXPECT_EQ(q("select " + repeated("nvl(", 30) + "null" + repeated(",3)", 30) + " from dual"), QStringLiteral("3"));
    // Minus chains group from the left: 10 - 10 - ... over 40 terms is 10 - 39 * 10 = -380, so a
    // regrouped chain would show up as a different value.
    EXPECT_EQ(q("select " + joined("10", "-", 40) + " from dual"), QStringLiteral("-380"));
    // A chain of one operator built balanced keeps the order of the text.
    EXPECT_EQ(q("select " + joined("'a'", "||", 40) + "||'b'||" + joined("'c'", "||", 40) + " from dual"),
              repeated("a", 40) + "b" + repeated("c", 40));
    // The last branch's 2 must come after the 40 ones, so the union all keeps the order of its
    // branches.
    EXPECT_EQ(q(joined("select 1 from dual", " union all ", 40) + " union all select 2 from dual"),
              joined("1", "\n", 40) + "\n2");
    // A parenthesised chain is one level.
    EXPECT_EQ(q("select count(*) from (select 1 from dual union select 2 from dual union (select 3 from dual union "
                + joined("select 4 from dual", " union ", 600) + "))"),
              QStringLiteral("4"));
    // The error stands at the operator where the text goes too deep.
    const QString text = "select " + joined("1", "-", 300) + " from dual";
    // failure runs the text and gives back the Oracle error it raises.
    const ora::OracleError e = failure(text);
    EXPECT_EQ(e.line(), 1);
    // In "select " followed by "1-" pairs, the k-th minus sits at position 9 + 2(k - 1), so a
    // position past 500 means the error lies well inside the chain, not at its start.
    EXPECT_GT(e.position(), 500);
    // Positions count from 1, so mid(position - 1, 1) is the character the error points at.
    EXPECT_EQ(text.mid(e.position() - 1, 1), QStringLiteral("-"));
}

// Recursion through SQL: triggers, EXECUTE IMMEDIATE.
struct RecursionCase {
    const char* name;
    std::vector<const char*> setup;
    const char* statement;
    // Tested through its first character, so an empty string means the statement must not fail.
    const char* error;  // the first line of the error; empty: no error
};

void PrintTo(const RecursionCase& c, std::ostream* os) { *os << c.name; }

class Recursion : public PlsqlTest, public ::testing::WithParamInterface<RecursionCase> {
protected:
    void SetUp() override
    {
        // The base setup runs first, then every case gets the same tables; t holds one committed
        // row.
        PlsqlTest::SetUp();
        ok({"create table t (n number)", "create table parent (id number primary key)",
            "create table child (id number references parent)", "insert into t values (100)", "commit"});
        // An ASSERT in SetUp stops the case before the test body runs when a setup statement does
        // not answer OK.
        for (const char* sql : GetParam().setup)
            ASSERT_EQ(q(QString::fromUtf8(sql)), QStringLiteral("OK")) << sql;
    }
};

TEST_P(Recursion, StopsAsOracleDoes)
{
    const RecursionCase& c = GetParam();
    const QString r = q(QString::fromUtf8(c.statement));
    if (*c.error) {
        // Only the first line is compared, because the rest of the result is the error stack.
        EXPECT_EQ(r.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.error)) << r.left(500).toStdString();
        // The statement left nothing behind.
        EXPECT_EQ(q(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    } else {
        // A successful statement may answer with anything that is not an ORA error.
        EXPECT_FALSE(r.startsWith(QStringLiteral("ORA-"))) << r.left(500).toStdString();
    }
}

const char* const kMutating = "ORA-04091: table SYSTEM.T is mutating, trigger/function may not see it";
const char* const kLevels = "ORA-00036: maximum number of recursive SQL levels (50) exceeded";

// A row trigger that reads or changes its own table during a multi-row or update/delete statement
// gets the mutating error. A BEFORE row trigger of a single-row VALUES insert sees its table, so
// its own insert recurses until the level limit stops it. Statement triggers and EXECUTE IMMEDIATE
// recursion also end at the level limit.
INSTANTIATE_TEST_SUITE_P(
    Triggers, Recursion,
    ::testing::Values(
        RecursionCase{"AfterRowTriggerInsertsIntoItsTable",
                      {"create trigger tr after insert on t for each row begin insert into t values (:new.n + 1); end;"},
                      "insert into t values (1)", kMutating},
        RecursionCase{"RowTriggerOfAnUpdateReadsItsTable",
                      {"create trigger tr before update on t for each row declare c number; "
                       "begin select count(*) into c from t; end;"},
                      "update t set n = n + 1", kMutating},
        RecursionCase{"RowTriggerOfADeleteChangesItsTable",
                      {"create trigger tr after delete on t for each row begin update t set n = 0; end;"},
                      "delete from t", kMutating},
        RecursionCase{"BeforeRowTriggerOfAnInsertSelectReadsItsTable",
                      {"create trigger tr before insert on t for each row declare c number; "
                       "begin select count(*) into c from t; :new.n := c; end;"},
                      "insert into t select 5 from dual", kMutating},
        RecursionCase{"ProcedureCalledFromARowTriggerReadsItsTable",
                      {"create procedure count_t is c number; begin select count(*) into c from t; end;",
                       "create trigger tr after update on t for each row begin count_t; end;"},
                      "update t set n = 1", kMutating},
        // A BEFORE row trigger of a single-row INSERT ... VALUES sees its table whole.
        RecursionCase{"BeforeRowTriggerOfOneRowOfValuesReadsItsTable",
                      {"create trigger tr before insert on t for each row declare c number; "
                       "begin select count(*) into c from t; :new.n := c; end;"},
                      "insert into t values (5)", ""},
        RecursionCase{"BeforeRowTriggerOfOneRowOfValuesInsertsIntoItsTable",
                      {"create trigger tr before insert on t for each row begin insert into t values (:new.n + 1); end;"},
                      "insert into t values (1)", kLevels},
        RecursionCase{"StatementTriggerInsertsIntoItsTable",
                      {"create trigger tr after insert on t begin insert into t values (9); end;"},
                      "insert into t values (1)", kLevels},
        // The parent key of a child row a trigger inserts is checked against its mutating table.
        RecursionCase{"RowTriggerInsertsAChildOfItsRow",
                      {"create trigger tr after insert on parent for each row begin insert into child values (:new.id); end;"},
                      "insert into parent select 7 from dual", ""},
        RecursionCase{"ProcedureCallsItselfThroughExecuteImmediate",
                      {"create procedure rd(p number) as begin dbms_output.put_line('Depth = ' || p); "
                       "execute immediate 'begin rd(:d); end;' using p + 1; end;"},
                      "begin execute immediate 'begin rd(:d); end;' using 1; end;", kLevels}),
    [](const ::testing::TestParamInfo<RecursionCase>& i) { return std::string(i.param.name); });

// Oracle lets the recursion run one level past its limit, as its traces show.
TEST_F(Limits, RecursiveSqlRunsFiftyOneLevels)
{
    // rd prints its depth, then calls itself one level deeper through EXECUTE IMMEDIATE, so the
    // output records how far the recursion went.
    ok({"create procedure rd(p number) as begin dbms_output.put_line(p); "
        "execute immediate 'begin rd(:d); end;' using p + 1; end;"});
    EXPECT_TRUE(q("begin execute immediate 'begin rd(:d); end;' using 1; end;").startsWith(kLevels));
    QStringList expected;
    for (int i = 1; i <= 51; ++i)
        expected << QString::number(i);
    // The expected output is the numbers 1 to 51, one per line, i.e. the depth-51 call still
    // printed before the level error was raised.
    EXPECT_EQ(output(), expected.join(QLatin1Char('\n')));
}

// A trigger cannot end the transaction, and neither can a function inside a DML
// statement: both fail at once (the statement's own write is in progress).
struct EndCase {
    const char* name;
    const char* setup;
    const char* statement;
    const char* error;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndInsideAStatement : public PlsqlTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndInsideAStatement, FailsAtOnce)
{
    // The committed row is what the checks after the statement look for.
    ok({"create table t (n number)", "insert into t values (1)", "commit"});
    ok({GetParam().setup});
    // The statement must finish within 5000 ms, so a wait instead of an immediate failure fails
    // the case.
    QElapsedTimer timer;
    timer.start();
    const QString r = q(QString::fromUtf8(GetParam().statement));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(r.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(GetParam().error)) << r.toStdString();
    // The failed statement left the committed row as it was.
    EXPECT_EQ(q(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    // The DDL inside the trigger or function did not create table X, even partly.
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_tables where table_name = 'X'")), QStringLiteral("0"));
}

// DDL, COMMIT or ROLLBACK through EXECUTE IMMEDIATE in a trigger, whether statement or row level,
// gives ORA-04092 naming the action. The same DDL inside a function called by an UPDATE gives
// ORA-14552 instead.
INSTANTIATE_TEST_SUITE_P(
    Oracle, EndInsideAStatement,
    ::testing::Values(
        EndCase{"DdlInATrigger",
                "create trigger tr before insert on t begin execute immediate 'create table x (n number)'; end;",
                "insert into t values (2)", "ORA-04092: cannot COMMIT in a trigger"},
        EndCase{"DdlInARowTrigger",
                "create trigger tr after update on t for each row begin execute immediate 'create table x (n number)'; end;",
                "update t set n = 3", "ORA-04092: cannot COMMIT in a trigger"},
        EndCase{"DynamicCommitInATrigger",
                "create trigger tr before delete on t begin execute immediate 'commit'; end;", "delete from t",
                "ORA-04092: cannot COMMIT in a trigger"},
        EndCase{"DynamicRollbackInATrigger",
                "create trigger tr before delete on t for each row begin execute immediate 'rollback'; end;",
                "delete from t", "ORA-04092: cannot ROLLBACK in a trigger"},
        EndCase{"DdlInAFunctionOfAnUpdate",
                "create function f return number is begin execute immediate 'create table x (n number)'; return 1; end;",
                "update t set n = f", "ORA-14552: cannot perform a DDL, commit or rollback inside a query or DML"}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

}  // namespace
