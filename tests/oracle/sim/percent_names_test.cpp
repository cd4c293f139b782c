// Quoted names that hold "%" followed by a digit ("T%1", "A%2", "%1") reach the storage's
// SQL text as they are: every statement on them works as on any other name, and touches
// nothing but its own objects.
#include "simtest.h"

using namespace simtest;

namespace {

class PercentNames : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Neighbours whose names the placeholders would spell: a statement that lands on
        // them changes what the checks below read.
        prepare({R"(create table "T%1" ("A%2" number primary key, "%1" varchar2(20), "B%3%4" number))",
                 "create table t1 (a number)", "insert into t1 values (-1)", "commit"});
    }
    void TearDown() override
    {
        if (other)
            other->logoff();
        SimTest::TearDown();
    }
    QString o(const QString& sql) { return run(*other, sql); }
    // The neighbour keeps its one row.
    void neighbourUntouched() { EXPECT_EQ(q(QStringLiteral("select a from t1")), QStringLiteral("-1")); }
    std::unique_ptr<ora::BackendSession> other;
};

struct Step {
    const char* sql;
    const char* expected;
};

// One session alone writes in place; the table of steps covers the statements of a
// table's life on such names.
TEST_F(PercentNames, EveryStatementWorksOnItsOwnObjects)
{
    const Step steps[] = {
        {R"(insert into "T%1" values (1, 'one%2', 10))", "1 rows"},
        {R"(insert into "T%1" ("A%2", "%1") values (2, '%1%2'))", "1 rows"},
        {R"(select "A%2", "%1", "B%3%4" from "T%1" order by 1)", "1|one%2|10\n2|%1%2|"},
        {R"(select count(*) from "T%1" where "%1" like '%\%1%' escape '\')", "1"},
        {R"(update "T%1" set "B%3%4" = "A%2" * 100, "%1" = "%1" || '!' where "A%2" = 2)", "1 rows"},
        {R"(select "%1", "B%3%4" from "T%1" where "A%2" = 2)", "%1%2!|200"},
        {R"(create index "I%1" on "T%1" ("%1", "B%3%4"))", "OK"},
        {R"(select "A%2" from "T%1" where "%1" = 'one%2' and "B%3%4" = 10)", "1"},
        {R"(create view "V%1" ("C%1", "C%2") as select "A%2", "%1" from "T%1")", "OK"},
        {R"(select "C%2" from "V%1" where "C%1" = 1)", "one%2"},
        {"commit", "OK"},
        {R"(delete from "T%1" where "A%2" = 1)", "1 rows"},
        {R"(select count(*) from "T%1")", "1"},
        {"rollback", "OK"},
        {R"(select "A%2" from "T%1" order by 1)", "1\n2"},
        {R"(insert into "T%1" values (1, 'twice', 0))", "ORA-00001: unique constraint (SYSTEM.SYS_C001000) violated"},
        {R"(alter table "T%1" add ("D%1" number default 7))", "OK"},
        {R"(select "A%2", "D%1" from "T%1" order by 1)", "1|7\n2|7"},
        {R"(insert into "T%1" ("A%2", "D%1") values (3, 8))", "1 rows"},
        {R"(select sum("D%1") from "T%1")", "22"},
        {R"(drop view "V%1")", "OK"},
        {R"(drop index "I%1")", "OK"},
        {R"(drop table "T%1")", "OK"},
        {R"(select count(*) from user_tables where table_name = 'T%1')", "0"},
    };
    for (const Step& st : steps)
        EXPECT_EQ(q(QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    neighbourUntouched();
}

// With a second session the writes are row versions: the other session reads the
// committed rows until COMMIT, and a ROLLBACK takes the versions away again.
TEST_F(PercentNames, RowVersionsServeTheOtherSession)
{
    prepare({R"(insert into "T%1" values (1, 'one', 10))", "commit"});
    other = logon();
    const Step steps[] = {
        {R"(insert into "T%1" values (2, 'two%1', 20))", "1 rows"},
        {R"(update "T%1" set "%1" = 'uno%2' where "A%2" = 1)", "1 rows"},
        {R"(select "A%2", "%1" from "T%1" order by 1)", "1|uno%2\n2|two%1"},
        {"rollback", "OK"},
        {R"(select "A%2", "%1" from "T%1" order by 1)", "1|one"},
        {R"(delete from "T%1" where "A%2" = 1)", "1 rows"},
        {R"(insert into "T%1" ("A%2", "%1") values (3, '%3'))", "1 rows"},
        {R"(select "A%2", "%1" from "T%1" order by 1)", "3|%3"},
    };
    for (const Step& st : steps)
        EXPECT_EQ(q(QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    EXPECT_EQ(o(QStringLiteral(R"(select "A%2", "%1" from "T%1" order by 1)")), QStringLiteral("1|one"));
    EXPECT_EQ(o(QStringLiteral(R"(select count(*) from "T%1" where rowid is not null)")), QStringLiteral("1"));
    EXPECT_EQ(q(QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(o(QStringLiteral(R"(select "A%2", "%1", "B%3%4" from "T%1" order by 1)")), QStringLiteral("3|%3|"));
    EXPECT_EQ(o(QStringLiteral(R"(update "T%1" set "B%3%4" = 5)")), QStringLiteral("1 rows"));
    EXPECT_EQ(o(QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral(R"(select "B%3%4" from "T%1")")), QStringLiteral("5"));
    neighbourUntouched();
}

}  // namespace
