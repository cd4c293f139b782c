// The data dictionary follows what statements do: constraints and indexes after ALTER
// TABLE, object times, what ALL_ views let a user see, the live V$ views, rollback
// segments and tablespaces.
#include "simtest.h"

#include "oracle/common/datetime.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Tests that the simulated server's data dictionary and dynamic views reflect what statements do.
// The Dictionary fixture sends SQL through the SimTest session helpers q and s. Results come back
// as text, with rows joined by newlines and columns by '|'. exec fails on any result that starts
// with ORA-, and constraints lists a table's user-named constraints. Tests that check times set
// the server clock first, so the dates they expect are fixed. Two further suites open their own
// logons: one checks pooled connections after foreign-key checks, and one reads every SYS view.
class Dictionary : public SimTest {
protected:
    void exec(std::initializer_list<const char*> statements)
    {
        // Statements run in list order and each is checked before the next runs; the SQL text goes
        // into the failure message so the failing statement is named.
        for (const char* sql : statements)
            ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    }
    QString constraints(const char* table)
    {
        // The generated='USER NAME' filter leaves out system-named constraints, such as the NOT
        // NULL check added later in ConstraintsFollowAlterTable. A table with no such constraints
        // gives an empty string.
        return q(QStringLiteral("select constraint_name, constraint_type, status, validated from user_constraints "
                                "where table_name='%1' and generated='USER NAME' order by constraint_name")
                     .arg(QLatin1String(table)));
    }
};

TEST_F(Dictionary, ConstraintsFollowAlterTable)
{
    // The starting state is one parent row, id 1, and one child row that points at it, so the
    // foreign key is created enabled and validated.
    exec({"create table par (id number, name varchar2(10), constraint par_pk primary key (id))",
          "create table chi (id number, par_id number, constraint chi_fk foreign key (par_id) references par)",
          "insert into par values (1, 'one')", "insert into chi values (1, 1)", "commit"});
    EXPECT_EQ(constraints("CHI"), QStringLiteral("CHI_FK|R|ENABLED|VALIDATED"));
    // The reference resolves to the parent's primary key in the SYSTEM schema, and no ON DELETE
    // clause gives the NO ACTION rule.
    EXPECT_EQ(q(QStringLiteral("select r_owner, r_constraint_name, delete_rule from user_constraints "
                               "where constraint_name='CHI_FK'")),
              QStringLiteral("SYSTEM|PAR_PK|NO ACTION"));

    // While the constraint is disabled, the child row with par_id 9 goes in with no parent, and
    // the constraint loses its VALIDATED state.
    exec({"alter table chi disable constraint chi_fk", "insert into chi values (2, 9)", "commit"});
    EXPECT_EQ(constraints("CHI"), QStringLiteral("CHI_FK|R|DISABLED|NOT VALIDATED"));
    // A plain enable checks existing rows, so the orphan with par_id 9 makes it fail; the next
    // check shows it leaves the status exactly as it was.
    EXPECT_EQ(failure(*s, QStringLiteral("alter table chi enable constraint chi_fk")).code(), 2298);
    EXPECT_EQ(constraints("CHI"), QStringLiteral("CHI_FK|R|DISABLED|NOT VALIDATED"));
    // NOVALIDATE enables the key for new rows without checking old ones, so it succeeds with the
    // orphan still present and stays NOT VALIDATED.
    exec({"alter table chi enable novalidate constraint chi_fk"});
    EXPECT_EQ(constraints("CHI"), QStringLiteral("CHI_FK|R|ENABLED|NOT VALIDATED"));
    // Once the orphan is deleted and committed, a plain enable can validate every row, so both
    // columns return to ENABLED and VALIDATED.
    exec({"alter table chi disable constraint chi_fk", "delete chi where par_id = 9", "commit",
          "alter table chi enable constraint chi_fk"});
    EXPECT_EQ(constraints("CHI"), QStringLiteral("CHI_FK|R|ENABLED|VALIDATED"));
    // The child row (1, 1) still references parent 1, and the NO ACTION rule makes the delete fail
    // instead of cascading.
    EXPECT_EQ(failure(*s, QStringLiteral("delete par where id = 1")).code(), 2292);

    // A key added over orphan rows fails and leaves no trace.
    exec({"create table orphan (par_id number)", "insert into orphan values (5)", "commit"});
    // The name is quoted and the parent is schema-qualified. The empty result afterwards shows a
    // failed ADD CONSTRAINT registers nothing.
    EXPECT_EQ(failure(*s, QStringLiteral("alter table orphan add constraint \"ORPHAN_FK\" foreign key(PAR_ID) "
                                         "references SYSTEM.PAR ")).code(),
              2298);
    EXPECT_EQ(constraints("ORPHAN"), QString());

    // Adding a unique constraint also creates a unique index of the same name, which shows as
    // generated ('Y') next to the primary key's index.
    exec({"alter table par add constraint par_name_uk unique (name)"});
    EXPECT_EQ(constraints("PAR"), QStringLiteral("PAR_NAME_UK|U|ENABLED|VALIDATED\nPAR_PK|P|ENABLED|VALIDATED"));
    EXPECT_EQ(q(QStringLiteral("select index_name, uniqueness, generated from user_indexes where table_name='PAR' "
                               "order by index_name")),
              QStringLiteral("PAR_NAME_UK|UNIQUE|Y\nPAR_PK|UNIQUE|Y"));

    // Renaming the column must carry through to constraint columns, index columns and comments. ID
    // has no comment, so it shows as "ID|".
    exec({"alter table par rename column name to title", "comment on column par.title is 'Title'"});
    EXPECT_EQ(q(QStringLiteral("select column_name from user_cons_columns where constraint_name='PAR_NAME_UK'")),
              QStringLiteral("TITLE"));
    EXPECT_EQ(q(QStringLiteral("select column_name from user_ind_columns where index_name='PAR_NAME_UK'")),
              QStringLiteral("TITLE"));
    EXPECT_EQ(q(QStringLiteral("select column_name, comments from user_col_comments where table_name='PAR' "
                               "order by column_name")),
              QStringLiteral("ID|\nTITLE|Title"));

    // Dropping the unique constraint also removes the index it created, so only PAR_PK's index
    // remains.
    exec({"alter table par drop constraint par_name_uk"});
    EXPECT_EQ(constraints("PAR"), QStringLiteral("PAR_PK|P|ENABLED|VALIDATED"));
    EXPECT_EQ(q(QStringLiteral("select index_name from user_indexes where table_name='PAR'")), QStringLiteral("PAR_PK"));

    // Making a column NOT NULL flips nullable to N and adds a check constraint with a system name,
    // which the constraints helper would not list.
    exec({"alter table chi modify (par_id not null)"});
    EXPECT_EQ(q(QStringLiteral("select nullable from user_tab_columns where table_name='CHI' and column_name='PAR_ID'")),
              QStringLiteral("N"));
    const QString notNull = q(QStringLiteral("select constraint_name, search_condition, generated from user_constraints "
                                             "where table_name='CHI' and constraint_type='C'"));
    // The name is SYS_C plus six digits, so it is matched by pattern; the condition quotes the
    // column name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SYS_C\\d{6}\\|\"PAR_ID\" IS NOT NULL\\|GENERATED NAME$"))
                    .match(notNull)
                    .hasMatch())
        << notNull.toStdString();
}

TEST_F(Dictionary, ColumnTypesAsOracleShowsThem)
{
    exec({"create table typed (i integer, n number, p number(5), s number(7,2), f float, c char(3), v varchar2(10), "
          "d date, l long, r raw(16))"});
    // An INTEGER column shows NUMBER with empty precision and scale 0. Plain NUMBER leaves both
    // empty, FLOAT shows precision 126, DATE length 7 and LONG length 0.
    EXPECT_EQ(q(QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale from "
                               "user_tab_columns where table_name='TYPED' order by column_id")),
              QStringLiteral("I|NUMBER|22||0\nN|NUMBER|22||\nP|NUMBER|22|5|0\nS|NUMBER|22|7|2\nF|FLOAT|22|126|\n"
                             "C|CHAR|3||\nV|VARCHAR2|10||\nD|DATE|7||\nL|LONG|0||\nR|RAW|16||"));
    // With scale 0, the INTEGER column stores 2.6 as 3.
    EXPECT_EQ(q(QStringLiteral("insert into typed (i) values (2.6)")), QStringLiteral("1 rows"));
    EXPECT_EQ(q(QStringLiteral("select i from typed")), QStringLiteral("3"));
}

TEST_F(Dictionary, LongColumnsAreLong)
{
    exec({"create table d (a number default 42, constraint d_ck check (a > 0))", "create view dv as select a from d"});
    // q returns only text, so each query goes through s->execute to inspect the described type of
    // the first column, which must be LONG for all three.
    for (const char* sql : {"select data_default from user_tab_columns where table_name='D'",
                            "select search_condition from user_constraints where constraint_name='D_CK'",
                            "select text from user_views where view_name='DV'"}) {
        std::vector<ora::Bind> binds;
        ora::ExecResult r = s->execute(QString::fromUtf8(sql), binds);
        ASSERT_TRUE(r.cursor) << sql;
        EXPECT_EQ(r.cursor->columns().at(0).type, ora::Type::Long) << sql;
    }
    // The default is returned as the text written in the DDL, and the view text is the defining
    // query as written.
    EXPECT_EQ(q(QStringLiteral("select data_default from user_tab_columns where table_name='D'")), QStringLiteral("42"));
    EXPECT_EQ(q(QStringLiteral("select text from user_views")), QStringLiteral("select a from d"));
}

TEST_F(Dictionary, ObjectTimesFollowDdl)
{
    // The clock is moved between CREATE and ALTER. created keeps the first time, while
    // last_ddl_time and the timestamp column take the second. The timestamp format joins date and
    // time with a colon.
    server()->setClock(ora::DateTime::fromParts(2024, 3, 15, 14, 30, 5));
    exec({"create table timed (a number)"});
    server()->setClock(ora::DateTime::fromParts(2024, 3, 16, 8, 0, 0));
    exec({"alter table timed add (b number)"});
    EXPECT_EQ(q(QStringLiteral("select to_char(created,'YYYY-MM-DD HH24:MI:SS'), to_char(last_ddl_time,"
                               "'YYYY-MM-DD HH24:MI:SS'), timestamp, status from user_objects where object_name='TIMED'")),
              QStringLiteral("2024-03-15 14:30:05|2024-03-16 08:00:00|2024-03-16:08:00:00|VALID"));
}

TEST_F(Dictionary, AllViewsShowWhatTheUserMaySee)
{
    // LIMITED can only log on and owns nothing, so before any grants it sees only what PUBLIC may
    // see, and the DBA_ views do not resolve for it.
    exec({"create user limited identified by limited", "grant create session to limited"});
    auto limited = logon(QStringLiteral("LIMITED"), QStringLiteral("LIMITED"));
    auto as = [&](const char* sql) { return run(*limited, QString::fromUtf8(sql)); };
    EXPECT_EQ(as("select table_name from all_tables where owner='VLMR'"), QStringLiteral("PR107PAR"));  // PUBLIC's
    EXPECT_EQ(as("select count(*) from dba_tables"), QStringLiteral("ORA-00942: table or view does not exist"));
    // A direct grant on PARTNERJI plus the VGRUPA role widen ALL_TABLES from one VLMR table to
    // five, and the view also counts in ALL_OBJECTS.
    exec({"grant select on vlmr.partnerji to limited", "grant vgrupa to limited"});
    EXPECT_EQ(as("select table_name from all_tables where owner='VLMR' order by table_name"),
              QStringLiteral("ARTIKLI\nNAROCILA\nPARTNERJI\nPOSTAVKE\nPR107PAR"));
    EXPECT_EQ(as("select count(*) from all_tab_columns where owner='VLMR' and table_name='PARTNERJI'"), QStringLiteral("8"));
    EXPECT_EQ(as("select constraint_name from all_constraints where owner='VLMR' and constraint_type='P' "
                 "and table_name='PARTNERJI'"),
              QStringLiteral("PARTNERJI_PK"));
    EXPECT_EQ(as("select object_type, count(*) from all_objects where owner='VLMR' group by object_type "
                 "order by object_type"),
              QStringLiteral("TABLE|5\nVIEW|1"));
    // The grant reaches LIMITED both directly and through VGRUPA, and ALL_TAB_PRIVS lists both
    // grantees.
    EXPECT_EQ(as("select grantee, table_name, privilege from all_tab_privs where table_name='PARTNERJI' "
                 "order by grantee"),
              QStringLiteral("LIMITED|PARTNERJI|SELECT\nVGRUPA|PARTNERJI|SELECT"));
    EXPECT_EQ(as("select count(*) from user_tables"), QStringLiteral("0"));
    EXPECT_EQ(as("select granted_role from user_role_privs"), QStringLiteral("VGRUPA"));
    // The dictionary right opens the DBA_ views and the dictionary's own objects, not
    // the tables of other users.
    exec({"grant select any dictionary to limited"});
    // With the dictionary right, EMP is counted in DBA_TABLES, but not in ALL_TABLES, which still
    // follows object grants.
    EXPECT_EQ(as("select count(*) from dba_tables where owner='VLMR' and table_name='EMP'"), QStringLiteral("1"));
    EXPECT_EQ(as("select count(*) from all_tables where owner='VLMR' and table_name='EMP'"), QStringLiteral("0"));
    EXPECT_EQ(as("select count(*) from all_objects where owner='SYS' and object_name='DBA_TABLES'"), QStringLiteral("1"));
    limited->logoff();
}

TEST_F(Dictionary, SessionsAreLive)
{
    // VLMR logs on at 14:30:00 and stays idle while the clock moves 30 seconds. Its last_call_et
    // is 30, while SYSTEM is the session running the query: ACTIVE with 0.
    server()->setClock(ora::DateTime::fromParts(2024, 3, 15, 14, 30, 0));
    auto other = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    const QString sessions = QStringLiteral("select username, status, last_call_et from v$session where type = 'USER' order by username");
    server()->setClock(ora::DateTime::fromParts(2024, 3, 15, 14, 30, 30));
    EXPECT_EQ(q(sessions), QStringLiteral("SYSTEM|ACTIVE|0\nVLMR|INACTIVE|30"));
    // The global view carries inst_id, and the single instance is number 1.
    EXPECT_EQ(q(QStringLiteral("select count(*) from gv$session where username='VLMR' and inst_id=1")), QStringLiteral("1"));
    other->logoff();
    EXPECT_EQ(q(sessions), QStringLiteral("SYSTEM|ACTIVE|0"));
    // Once VLMR has logged off, SYSTEM's is the only USER session, so the sid subquery returns one
    // row. Any query, even on dual, must raise block_gets.
    const QString io = QStringLiteral("select block_gets from v$sess_io where sid=(select sid from v$session where type = 'USER')");
    const int before = q(io).toInt();
    q(QStringLiteral("select 1 from dual"));
    EXPECT_GT(q(io).toInt(), before);
}

// A session reports the client process that logged on, as an Oracle client does: the
// operating-system user of the process (not an environment variable), its machine,
// terminal and program.
TEST_F(Dictionary, SessionsNameTheClientProcess)
{
    // USER is cleared only around the logon, so the session cannot take osuser from the
    // environment; it is restored before the checks.
    const QByteArray user = qgetenv("USER");
    qunsetenv("USER");
    auto vlmr = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    qputenv("USER", user);
    // The expected name comes from the password entry of the effective user id, and the name must
    // not be empty for the comparison to mean anything.
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_TRUE(pw);
    const QString osUser = QString::fromLocal8Bit(pw->pw_name);
    ASSERT_FALSE(osUser.isEmpty());
    // clientProcess is read from the Server class itself, not from a session, and v$session and
    // sys_context must both agree with it.
    const sim::Server::ClientProcess& client = sim::Server::clientProcess();
    EXPECT_EQ(client.osUser, osUser);
    EXPECT_EQ(client.machine, QSysInfo::machineHostName());
    EXPECT_FALSE(client.terminal.isEmpty());
    EXPECT_EQ(client.program, QCoreApplication::applicationName());
    EXPECT_EQ(run(*vlmr, QStringLiteral("select osuser, machine, terminal, program from v$session where username = 'VLMR'")),
              QStringList({osUser, client.machine, client.terminal, client.program}).join(QLatin1Char('|')));
    EXPECT_EQ(run(*vlmr, QStringLiteral("select sys_context('USERENV', 'OS_USER'), sys_context('USERENV', 'HOST') from dual")),
              osUser + QLatin1Char('|') + client.machine);
    vlmr->logoff();
}

TEST_F(Dictionary, UnrestrictedSessionsAreTheOthers)
{
    // VLMR holds QPN and may log on to a restricted database; KORNAB holds QPN only,
    // SYSTEM neither.
    auto kornab = logon(QStringLiteral("KORNAB"), QStringLiteral("KORNAB"));
    auto vlmr = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    // The subquery finds users granted the role bound to :grupa, here QPN, who also hold a system
    // privilege matching RESTRICTED. Only VLMR qualifies, so KORNAB and SYSTEM remain. The query
    // has no ORDER BY, so the rows are sorted before comparing.
    QStringList sessions = run(*vlmr, QStringLiteral("select userName,terminal,program from v$session \nwhere username not in (\n"
                               "     select grantee from dba_role_privs\n    where granted_role=:grupa and\n"
                               "        exists (select grantee from dba_sys_privs where grantee=dba_role_privs.grantee and\n"
                               "                          privilege like '%RESTRICTED%')\n  )"),
                               {in(QStringLiteral("grupa"), ora::Value::text(QStringLiteral("QPN")))})
                               .split(QLatin1Char('\n'));
    sessions.sort();
    const sim::Server::ClientProcess& client = sim::Server::clientProcess();
    EXPECT_EQ(sessions, (QStringList{"KORNAB|" + client.terminal + "|" + client.program,
                                     "SYSTEM|" + client.terminal + "|" + client.program}));
    vlmr->logoff();
    kornab->logoff();
}

TEST_F(Dictionary, ParametersFollowAlterSystem)
{
    exec({"alter system set job_queue_processes=4"});
    // The value is set through ALTER SYSTEM and then read back. Parameter names are compared
    // through upper(), so the match does not depend on how the name is stored; the type column
    // differs for the two parameters.
    EXPECT_EQ(q(QStringLiteral("select value, type from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'")),
              QStringLiteral("4|3"));
    EXPECT_EQ(q(QStringLiteral("select type from v$parameter where name='nls_date_format'")), QStringLiteral("2"));
}

TEST_F(Dictionary, RollbackSegmentsFollowAlterRollbackSegment)
{
    // v$rollstat holds a row only for online segments, so the join through v$rollname is empty
    // until the segment is brought online.
    const QString largeRb = QStringLiteral("select usn, status from v$rollstat  where usn in\n"
                                           " (select usn  from v$rollname where name=:largeRB)");
    const std::vector<ora::Bind> binds{in(QStringLiteral("largeRB"), ora::Value::text(QStringLiteral("LARGERB")))};
    EXPECT_EQ(q(largeRb, binds), QString());
    exec({"alter rollback segment largerb online"});
    // Once online, the segment shows usn 4 in the dynamic views, and dba_rollback_segs lists it
    // with owner PUBLIC.
    EXPECT_EQ(q(largeRb, binds), QStringLiteral("4|ONLINE"));
    EXPECT_EQ(q(QStringLiteral("select segment_name, owner, status from dba_rollback_segs where segment_name='LARGERB'")),
              QStringLiteral("LARGERB|PUBLIC|ONLINE"));
    exec({"alter rollback segment largerb offline"});
    EXPECT_EQ(q(largeRb, binds), QString());
}

TEST_F(Dictionary, TablesTakeTheirTablespaceAndItsSpace)
{
    // Free space in VLMR_PR is read before and after. Each segment created there takes one
    // 65536-byte extent, so the drop is 131072 bytes.
    const QString free = QStringLiteral("select sum(bytes) from dba_free_space where tablespace_name='VLMR_PR'");
    const qint64 before = q(free).toLongLong();
    auto vlmr = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    // The primary key also creates an index in VLMR_PR, while TOOLED goes to TOOLS and the failed
    // CREATE allocates nothing.
    EXPECT_EQ(run(*vlmr, QStringLiteral("create table spaced (a number primary key)")), QStringLiteral("OK"));
    EXPECT_EQ(run(*vlmr, QStringLiteral("create table tooled (a number) tablespace tools")), QStringLiteral("OK"));
    EXPECT_EQ(run(*vlmr, QStringLiteral("create table lost (a number) tablespace nosuch")),
              QStringLiteral("ORA-00959: tablespace 'NOSUCH' does not exist"));
    vlmr->logoff();
    EXPECT_EQ(q(QStringLiteral("select table_name, tablespace_name from dba_tables where table_name in "
                               "('SPACED','TOOLED') order by 1")),
              QStringLiteral("SPACED|VLMR_PR\nTOOLED|TOOLS"));
    EXPECT_EQ(before - q(free).toLongLong(), 2 * 65536);  // the table and its key's index
    // CREATE USER rejects an unknown default tablespace with the same error as CREATE TABLE.
    EXPECT_EQ(q(QStringLiteral("create user lost identified by lost default tablespace nosuch")),
              QStringLiteral("ORA-00959: tablespace 'NOSUCH' does not exist"));
}

TEST_F(Dictionary, PasswordsShowAsHashes)
{
    // dba_users shows a 16-character hash, never the password as given.
    const QString password = q(QStringLiteral("select password from dba_users where username='VLMR'"));
    EXPECT_EQ(password.size(), 16);
    EXPECT_NE(password, QStringLiteral("VLMR"));
}

TEST_F(Dictionary, ForeignKeyToItsOwnTable)
{
    // The null parent is allowed, and row 2 finds parent 1 in the same table.
    exec({"create table node (id number primary key, parent number references node)", "insert into node values (1, null)",
          "insert into node values (2, 1)"});
    EXPECT_EQ(failure(*s, QStringLiteral("insert into node values (3, 7)")).code(), 2291);
    // Joining through r_constraint_name finds that the referenced key belongs to NODE itself.
    EXPECT_EQ(q(QStringLiteral("select k.constraint_type, p.table_name from user_constraints k, user_constraints p "
                               "where k.table_name='NODE' and k.constraint_type='R' and p.constraint_name=k.r_constraint_name")),
              QStringLiteral("R|NODE"));
}

}  // namespace

namespace {

// A foreign-key check reads one row of the parent and stops; the connection it ran on
// must not keep that read's snapshot for the next statement that borrows it.
TEST(PooledConnections, SeeCommitsAfterAForeignKeyCheck)
{
    auto a = logon();
    auto b = logon();
    // Before the loop p holds id 1 and c is empty; the check compares the first four characters
    // with ORA-.
    for (const char* sql : {"create table p (id number primary key)", "create table c (id number, p_id number references p)",
                            "insert into p values (1)", "commit"})
        ASSERT_EQ(run(*a, QString::fromUtf8(sql)).left(4) == QStringLiteral("ORA-"), false) << sql;
    // On each pass, a's insert into c makes the key check read parent 1, and b then commits a new
    // parent. For i = 3, p holds 1, 2 and 3, and c holds the children 2 and 3, so a must count 3
    // and b must count 2.
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(run(*a, QStringLiteral("insert into c values (%1, 1)").arg(i)), QStringLiteral("1 rows"));
        a->commit();
        EXPECT_EQ(run(*b, QStringLiteral("insert into p values (%1)").arg(i)), QStringLiteral("1 rows"));
        b->commit();
        EXPECT_EQ(run(*a, QStringLiteral("select count(*) from p")), QString::number(i)) << i;
        EXPECT_EQ(run(*b, QStringLiteral("select count(*) from c")), QString::number(i - 1)) << i;
    }
    a->logoff();
    b->logoff();
}

}  // namespace

namespace {

// Every view of the dictionary reads, with its public synonym where it has one.
TEST(DictionaryViews, EveryViewReads)
{
    auto s = logon();
    // The view list comes from the dictionary itself. The bound of 60 makes sure a short or empty
    // list cannot pass the loop.
    const QStringList views =
        run(*s, QStringLiteral("select object_name from dba_objects where owner='SYS' and object_type='VIEW' "
                               "order by object_name"))
            .split(QLatin1Char('\n'));
    ASSERT_GT(views.size(), 60);
    for (const QString& view : views) {
        // Names are quoted because many contain '$'.
        const QString result = run(*s, QStringLiteral("select * from SYS.\"%1\"").arg(view));
        EXPECT_FALSE(result.startsWith(QStringLiteral("ORA-"))) << view.toStdString() << ": " << result.toStdString();
    }
    // Each name is used without the SYS prefix, so it resolves only through its public synonym.
    for (const char* synonym : {"DBA_TABLES", "ALL_TAB_COLUMNS", "USER_OBJECTS", "V$SESSION", "GV$SESSION", "V$PARAMETER",
                                "V$ROLLNAME", "V$SESS_IO", "DBA_FREE_SPACE"})
        EXPECT_FALSE(run(*s, QStringLiteral("select count(*) from %1").arg(QLatin1String(synonym))).startsWith(QStringLiteral("ORA-")))
            << synonym;
    s->logoff();
}

}  // namespace
