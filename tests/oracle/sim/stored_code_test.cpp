// Stored code as a caller meets it: definer's rights, cursors handed out, live views.
#include "simtest.h"

using namespace simtest;

namespace {

TEST_F(SimTest, StoredCodeRunsWithItsOwnersSchemaAndRights)
{
    for (const char* sql : {"create user a1 identified by a1", "grant connect, resource to a1",
                            "create user b1 identified by b1", "grant connect to b1",
                            "create table a1.secret (x number)", "insert into a1.secret values (7)", "commit",
                            "create or replace procedure a1.peek(n out number) is begin select x into n from secret; end;",
                            "grant execute on a1.peek to b1"})
        ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    auto b1 = logon(QStringLiteral("B1"), QStringLiteral("B1"));
    b1->enableOutput(1000);
    EXPECT_EQ(run(*b1, QStringLiteral("declare n number; begin a1.peek(n); dbms_output.put_line(n || ' ' || user); end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(b1->outputLine().value_or(QString()), QStringLiteral("7 B1"));
    // The caller itself still may not read the table.
    EXPECT_EQ(failure(*b1, QStringLiteral("select * from a1.secret")).code(), 942);
    b1->logoff();
}

TEST_F(SimTest, ACursorOpenedInAProcedureStaysOpenForItsCaller)
{
    q(QStringLiteral("create or replace procedure rc(p number, c out sys_refcursor) is v number := p; begin "
                     "open c for select level n from dual where level <= v connect by level <= 10; end;"));
    s->enableOutput(1000);
    EXPECT_EQ(q(QStringLiteral("declare c sys_refcursor; n number; k number := 0; begin rc(3, c); loop fetch c into n; "
                               "exit when c%notfound; k := k + n; end loop; dbms_output.put_line(k); end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(s->outputLine().value_or(QString()), QStringLiteral("6"));
}

TEST_F(SimTest, LiveViewsAndRemoteTablesFeedInsertSelect)
{
    q(QStringLiteral("create table seen (username varchar2(30))"));
    EXPECT_EQ(q(QStringLiteral("insert into seen select username from v$session where type = 'USER'")), QStringLiteral("1 rows"));
    EXPECT_EQ(q(QStringLiteral("select username from seen")), QStringLiteral("SYSTEM"));
}

TEST_F(SimTest, CompoundTextIsAsLongAsItsLongestBranch)
{
    s->enableOutput(1000);
    EXPECT_EQ(q(QStringLiteral("declare v varchar2(20); begin for r in (select 'T' x from dual union all "
                               "select 'LONGER TEXT' from dual) loop v := r.x; dbms_output.put_line(v); end loop; end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(s->outputLine().value_or(QString()), QStringLiteral("T"));
    EXPECT_EQ(s->outputLine().value_or(QString()), QStringLiteral("LONGER TEXT"));
}

}  // namespace
