// MERGE: the target rows a source row matches are updated, the source rows no target row
// matches are inserted, as one statement.
#include "simtest.h"

using namespace simtest;

namespace {

// One row of the Merge table: the statement to run, the exact text q returns for it, and the
// target's rows read back afterwards, ordered by id, with '|' between columns, '\n' between rows
// and an empty field for a null.
struct MergeCase {
    const char* name;
    const char* merge;
    const char* answer;  // "N rows" or the error
    const char* after;   // the target's rows afterwards
};

// gtest calls this when it prints a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class Merge : public SimTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(Merge, ChangesTheTargetAsOraclesDoes)
{
    // dst holds ids 1 and 2 and src holds ids 2 and 3, so against src itself id 2 is the one match
    // and id 3 the one source row without a match. The setup ends with a commit.
    prepare({"create table dst (id number primary key, name varchar2(10), n number)",
             "insert into dst values (1, 'one', 10)", "insert into dst values (2, 'two', 20)",
             "create table src (id number, name varchar2(10))", "insert into src values (2, 'TWO')",
             "insert into src values (3, 'THREE')", "commit"});
    const MergeCase& c = GetParam();
    EXPECT_EQ(q(QString::fromUtf8(c.merge)), QString::fromUtf8(c.answer)) << c.name;
    // The target is read back even when the merge fails: an error must leave dst as the setup left
    // it, for example n of row 2 still 20 after the failing insert.
    EXPECT_EQ(q(QStringLiteral("select id, name, n from dst order by id")), QString::fromUtf8(c.after)) << c.name;
}

// First case traced: src row 2 matches and sets name TWO and n to 20 + 1 = 21, and src row 3 is
// inserted without n, so "2 rows" and "3|THREE|". In the second, row 2 matches but its n of 20
// fails "d.n > 100", 9 fails "s.id < 5", and only 3 is inserted, so "1 rows". In the
// failing-insert case, source row 1 matches target 2 through "s.id + 1", while source row 2 finds
// no target 3 and inserts id 2, which is already taken.
INSTANTIATE_TEST_SUITE_P(
    Statements, Merge,
    ::testing::Values(
        MergeCase{"UpdatesTheMatchedAndInsertsTheOthers",
                  "merge into dst d using src s on (d.id = s.id) when matched then update set d.name = s.name, n = n + 1 "
                  "when not matched then insert (id, name) values (s.id, s.name)",
                  "2 rows", "1|one|10\n2|TWO|21\n3|THREE|"},
        MergeCase{"FromASubqueryWithConditions",
                  "merge into dst d using (select id, lower(name) name from src union all select 9, 'nine' from dual) s "
                  "on (d.id = s.id) when matched then update set d.name = s.name where d.n > 100 "
                  "when not matched then insert values (s.id, s.name, 0) where s.id < 5",
                  "1 rows", "1|one|10\n2|two|20\n3|three|0"},
        MergeCase{"OnlyWhenMatched", "merge into dst using src on (dst.id = src.id) when matched then update set name = 'x'",
                  "1 rows", "1|one|10\n2|x|20"},
        MergeCase{"OnlyWhenNotMatched",
                  "merge into dst d using (select 2 id from dual union all select 4 from dual) s on (d.id = s.id) "
                  "when not matched then insert (d.id) values (s.id)",
                  "1 rows", "1|one|10\n2|two|20\n4||"},
        MergeCase{"ATargetRowOfTwoSourceRows",
                  "merge into dst d using (select 1 id from dual union all select 1 from dual) s on (d.id = s.id) "
                  "when matched then update set n = 0",
                  "ORA-30926: unable to get a stable set of rows in the source tables", "1|one|10\n2|two|20"},
        MergeCase{"AFailingInsertUndoesTheUpdate",
                  "merge into dst d using (select 2 id from dual union all select 1 from dual) s on (d.id = s.id + 1) "
                  "when matched then update set n = 0 when not matched then insert (id) values (s.id)",
                  "ORA-00001: unique constraint (SYSTEM.SYS_C001000) violated", "1|one|10\n2|two|20"},
        MergeCase{"DeleteWhereIsRefused",
                  "merge into dst d using src s on (d.id = s.id) when matched then update set n = 0 delete where n = 0",
                  "ORA-00439: feature not enabled: DELETE WHERE", "1|one|10\n2|two|20"},
        MergeCase{"IntoATableOverALinkIsRefused",
                  "merge into dst@anylink d using src s on (d.id = s.id) when matched then update set n = 0",
                  "ORA-00439: feature not enabled: MERGE over a database link", "1|one|10\n2|two|20"},
        MergeCase{"WithoutAWhenClause", "merge into dst d using src s on (d.id = s.id)", "ORA-00905: missing keyword",
                  "1|one|10\n2|two|20"}),
    [](const ::testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// In PL/SQL: its variables are bound, SQL%ROWCOUNT counts its rows.
class MergeInPlsql : public SimTest {};

TEST_F(MergeInPlsql, TakesTheBlocksVariables)
{
    prepare({"create table dst (id number primary key, n number)", "insert into dst values (1, 10)",
             "create table src (id number)", "insert into src values (1)", "insert into src values (2)"});
    // k is 5: src row 1 matches and gets n = 5, and src row 2 is inserted with n = 10.
    // SQL%ROWCOUNT is then 2, which the block stores as row 100.
    EXPECT_EQ(q(QStringLiteral("declare k number := 5; r number; begin\n"
                               "  merge into dst d using src s on (d.id = s.id) when matched then update set n = k\n"
                               "  when not matched then insert (id, n) values (s.id, k * 2);\n"
                               "  r := sql%rowcount;\n  insert into dst values (100, r);\nend;")),
              QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select id, n from dst order by id")), QStringLiteral("1|5\n2|10\n100|2"));
    // Elements of collections, also under FORALL.
    EXPECT_EQ(q(QStringLiteral("declare type nums is table of number; ids nums := nums(2, 3); begin\n"
                               "  forall i in 1..ids.count merge into dst d using (select ids(i) id from dual) s on (d.id = s.id)\n"
                               "  when matched then update set n = ids(i) * 100 when not matched then insert (id, n) values (s.id, 0);\nend;")),
              QStringLiteral("OK"));
    // FORALL runs the merge once for each of ids 2 and 3: row 2 matches and becomes 2 * 100 = 200,
    // and 3 has no match and is inserted with n 0.
    EXPECT_EQ(q(QStringLiteral("select id, n from dst order by id")), QStringLiteral("1|5\n2|200\n3|0\n100|2"));
}

}  // namespace
