// Statements the tool windows send, answered as Oracle answers them. Each case is a
// dialogue on a fresh demo server: statements in order, each with the answer expected
// ("OK", "N rows", rows as "a|b" lines, an error's message; server output follows the
// answer on lines of its own). A step "connect USER" logs on as USER (password = name,
// SYSTEM/MANAGER).
#include "plsqltest.h"

#include "oracle/sim/storage/damage.h"
#include "oracle/sim/server.h"
#include "oracle/sim/simbackend.h"

#include <QStringList>

using namespace plsqltest;

namespace {

struct Step {
    const char* sql;
    const char* answer;
};

struct Dialogue {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.name; }

std::unique_ptr<ora::BackendSession> logonAs(const QString& user)
{
    auto s = logon(user, user == QLatin1String("SYSTEM") ? QStringLiteral("MANAGER") : user);
    s->enableOutput(100000);
    return s;
}

class Answers : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Answers, AsOracleAnswers)
{
    auto s = logonAs(QStringLiteral("SYSTEM"));
    for (const Step& step : GetParam().steps) {
        const QString sql = QString::fromUtf8(step.sql);
        if (sql.startsWith(QLatin1String("connect "))) {
            s->logoff();
            s = logonAs(sql.mid(8).trimmed().toUpper());
            continue;
        }
        QString answer = run(*s, sql);
        QStringList out;
        while (auto l = s->outputLine())
            out << *l;
        if (!out.isEmpty())
            answer += QLatin1Char('\n') + out.join(QLatin1Char('\n'));
        EXPECT_EQ(answer, QString::fromUtf8(step.answer)) << step.sql;
    }
    s->logoff();
}

const char* const kWarning = "OK WARNING ORA-24344: success with compilation error";
// The plan as the worksheet shows it (one blank per level here).
const char* const kPlan =
    "select rtrim(lpad(' ', level - 1) || operation || decode(id, 0, ' Cost=' || position) || ' ' || options || ' ' "
    "|| object_name) from zaqi_util.zaqi_plan_table connect by prior id = parent_id start with id = 0";

INSTANTIATE_TEST_SUITE_P(
    Server, Answers,
    ::testing::Values(
        // A call of a function nobody declared is a compilation error, not a SQL function.
        Dialogue{"UndeclaredFunctionInFunction",
                 {{"create or replace function f return number is begin return ni_take_funkcije(1); end;", kWarning},
                  {"select status from user_objects where object_name = 'F'", "INVALID"},
                  {"select line || '/' || position || ' ' || text from user_errors where name = 'F' order by sequence",
                   "1/35 PL/SQL: Statement ignored\n1/42 PLS-00201: identifier 'NI_TAKE_FUNKCIJE' must be declared"},
                  {"create or replace function f return number is begin return nvl(abs(-1), 0); end;", "OK"},
                  {"select status from user_objects where object_name = 'F'", "VALID"}}},
        Dialogue{"UndeclaredFunctionInProcedureAndPackageBody",
                 {{"create or replace procedure p is n number; begin n := ni_take(2) + 1; end;", kWarning},
                  {"select status from user_objects where object_name = 'P'", "INVALID"},
                  {"create or replace package pk is procedure x; end;", "OK"},
                  {"create or replace package body pk is procedure x is v varchar2(10); "
                   "begin v := upper(ni_take('a')); end; end;",
                   kWarning},
                  {"select object_type || ' ' || status from user_objects where object_name = 'PK' order by 1",
                   "PACKAGE BODY INVALID\nPACKAGE VALID"},
                  {"select text from user_errors where name = 'PK' order by sequence",
                   "PL/SQL: Statement ignored\nPLS-00201: identifier 'NI_TAKE' must be declared"}}},
        // A view whose table goes is INVALID until a compile finds the table again.
        Dialogue{"ViewOfDroppedTable",
                 {{"create table t (a number, b number)", "OK"},
                  {"create view v as select a, b from t", "OK"},
                  {"select status from user_objects where object_name = 'V'", "VALID"},
                  {"select referenced_name || ' ' || referenced_type from user_dependencies where name = 'V'",
                   "T TABLE"},
                  {"drop table t", "OK"},
                  {"select status from user_objects where object_name = 'V'", "INVALID"},
                  {"select * from v", "ORA-04063: view \"SYSTEM.V\" has errors"},
                  {"alter view v compile", kWarning},
                  {"select status from user_objects where object_name = 'V'", "INVALID"},
                  {"create table t (a number, b number)", "OK"},
                  {"alter view v compile", "OK"},
                  {"select status from user_objects where object_name = 'V'", "VALID"},
                  {"select count(*) from v", "0"}}},
        Dialogue{"ViewOverChangedColumns",
                 {{"create table t (a number, b number)", "OK"},
                  {"create view v (x, y) as select a, b from t", "OK"},
                  {"create view w as select x from v", "OK"},
                  {"alter table t drop column b", "OK"},
                  {"select object_name || ' ' || status from user_objects where object_name in ('V', 'W') order by 1",
                   "V INVALID\nW INVALID"},
                  {"alter view v compile", kWarning},
                  {"alter table t add (b varchar2(5))", "OK"},
                  {"alter view v compile", "OK"},
                  {"alter view w compile", "OK"},
                  {"select object_name || ' ' || status from user_objects where object_name in ('V', 'W') order by 1",
                   "V VALID\nW VALID"},
                  {"select column_name || ' ' || data_type from user_tab_columns where table_name = 'V' "
                   "order by column_id",
                   "X NUMBER\nY VARCHAR2"}}},
        // A unique index of its own is enforced as a unique key, under its own name.
        Dialogue{"UniqueIndex",
                 {{"connect VLMR", ""},
                  {"create table u (a number, b number, c varchar2(5))", "OK"},
                  {"create unique index u_ix on u (a)", "OK"},
                  {"create unique index u_bc on u (b, c)", "OK"},
                  {"insert into u values (1, 1, 'x')", "1 rows"},
                  {"insert into u values (1, 2, 'x')", "ORA-00001: unique constraint (VLMR.U_IX) violated"},
                  {"insert into u values (2, 2, 'x')", "1 rows"},
                  {"update u set a = 1 where a = 2", "ORA-00001: unique constraint (VLMR.U_IX) violated"},
                  {"update u set a = a + 10", "2 rows"},
                  {"insert into u values (null, null, null)", "1 rows"},
                  {"insert into u values (null, null, null)", "1 rows"},
                  {"insert into u values (5, 3, null)", "1 rows"},
                  {"insert into u values (6, 3, null)", "ORA-00001: unique constraint (VLMR.U_BC) violated"},
                  {"insert into u select level + 100, level, 'y' from dual connect by level <= 600", "600 rows"},
                  {"insert into u select level + 800, level, 'y' from dual connect by level <= 600",
                   "ORA-00001: unique constraint (VLMR.U_BC) violated"},
                  {"create unique index u_c on u (c)", "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found"}}},
        // PL/SQL tables of records: fields of an element written and read.
        Dialogue{"TableOfRecords",
                 {{"declare\n"
                   "  type obj_t is record (tip varchar2(30), ime varchar2(100));\n"
                   "  type objs_t is table of obj_t index by binary_integer;\n"
                   "  t objs_t;\n"
                   "  n number := 0;\n"
                   "begin\n"
                   "  for r in (select object_type, object_name from all_objects where owner = 'VLMR'\n"
                   "            and object_name like 'PR107%' order by 1) loop\n"
                   "    n := n + 1;\n"
                   "    t(n).tip := r.object_type;\n"
                   "    t(n).ime := r.object_name;\n"
                   "  end loop;\n"
                   "  t(n + 1).ime := 'ONLY';\n"
                   "  for st in 1 .. t.count loop\n"
                   "    dbms_output.put_line(st || ' ' || t(st).tip || ' ' || t(st).ime);\n"
                   "  end loop;\n"
                   "end;",
                   "OK\n1 INDEX PR107PAR_PK\n2 TABLE PR107PAR\n3  ONLY"},
                  {"declare type r_t is record (a number); type t_t is table of r_t index by binary_integer; t t_t; "
                   "begin t(1).b := 1; end;",
                   "ORA-06550: line 1, column 108:\nPLS-00302: component 'B' must be declared\n"
                   "ORA-06550: line 1, column 103:\nPL/SQL: Statement ignored"}}},
        // ROW names a loop's record in PL/SQL, also inside its static SQL.
        Dialogue{"RowAsName",
                 {{"create table rt (a number, b number)", "OK"},
                  {"insert into rt values (1, null)", "1 rows"},
                  {"insert into rt values (2, null)", "1 rows"},
                  {"begin\n"
                   "  for row in (select a from rt) loop\n"
                   "    update rt set b = row.a * 10 where a = row.a;\n"
                   "    dbms_output.put_line(row.a);\n"
                   "  end loop;\n"
                   "end;",
                   "OK\n1\n2"},
                  {"select a || ' ' || b from rt order by a", "1 10\n2 20"},
                  {"select row from dual", "ORA-00936: missing expression"}}},
        // What the demo database holds for the windows.
        Dialogue{"DemoSeed",
                 {{"select val1_107 from pr107par where attr_007 = 'Auditing' and stat_107 = '1'", "FALSE"},
                  {"select view_name from dba_views where owner like 'VLMR%' and "
                   "vlmr.pckZaqiMemo.instrAllViews('VLMR%', dba_views.view_name, 'partnerji') > 0",
                   "NAROCILA_PARTNERJEV"},
                  {"select count(*) from dba_views where owner like 'VLMR%' and "
                   "vlmr.pckZaqiMemo.instrAllViews('VLMR%', dba_views.view_name, 'no such text') > 0",
                   "0"},
                  {"connect VLMR", ""},
                  {"select upper(username) uporabnik from vsec_users where username not in ('VLMR') minus "
                   "select upper(username) uporabnik from zaqi_util.zaqi_inst_users where userindex in "
                   "(select userIndex from zaqi_util.zaqi_instalations where userName = 'NOBODY')",
                   "ANA\nJANEZ"}}},
        // DBMS_LOB in SQL and PL/SQL.
        Dialogue{"DbmsLob",
                 {{"create table lobs (id number, c clob, b blob)", "OK"},
                  {"insert into lobs values (1, 'Hello LOB world', hextoraw('0A0B0C'))", "1 rows"},
                  {"select dbms_lob.getlength(c) || ' ' || dbms_lob.getlength(b) || ' ' || dbms_lob.substr(c, 3, 7) "
                   "|| ' ' || dbms_lob.instr(c, 'o', 1, 2) || ' ' || rawtohex(dbms_lob.substr(b, 2, 2)) from lobs",
                   "15 3 LOB 12 0B0C"},
                  {"select count(*) from lobs where dbms_lob.substr(c, 5, 100) is null", "1"},
                  {"declare c clob; begin select c into c from lobs; "
                   "dbms_output.put_line(dbms_lob.getlength(c) || ' ' || dbms_lob.substr(c, 5) || ' ' || "
                   "dbms_lob.instr(c, 'LOB')); end;",
                   "OK\n15 Hello 7"}}},
        // EXECUTE IMMEDIATE of a unit's text: its own ";" ends it.
        Dialogue{"ExecuteImmediateOfUnit",
                 {{"begin execute immediate 'create or replace procedure pp is begin null; end;'; end;", "OK"},
                  {"select object_type || ' ' || status from user_objects where object_name = 'PP'", "PROCEDURE VALID"},
                  {"create table tt (a number)", "OK"},
                  {"begin execute immediate 'create or replace trigger tt_bi before insert on tt for each row "
                   "begin :new.a := nvl(:new.a, 0) + 1; end;'; end;",
                   "OK"},
                  {"insert into tt values (5)", "1 rows"},
                  {"select a from tt", "6"},
                  {"begin execute immediate 'select 1 from dual;'; end;",
                   "ORA-00911: invalid character\nORA-06512: at line 1"}}},
        // Background processes are sessions without a user.
        Dialogue{"BackgroundSessions",
                 {{"select count(*) from v$session where type = 'BACKGROUND' and username is null", "9"},
                  {"select count(*) from v$session where program like '%(PMON)' and status = 'ACTIVE' and sid < 10",
                   "1"},
                  {"select count(*) from v$session where type = 'USER'", "1"}}},
        // GRANT ALL on a table grants what Oracle 10g lists.
        Dialogue{"GrantAll",
                 {{"create table g (a number)", "OK"},
                  {"grant all on g to vlmr", "OK"},
                  {"select privilege from dba_tab_privs where table_name = 'G' and grantee = 'VLMR' order by 1",
                   "ALTER\nDEBUG\nDELETE\nFLASHBACK\nINDEX\nINSERT\nON COMMIT REFRESH\nQUERY REWRITE\nREFERENCES\n"
                   "SELECT\nUPDATE"},
                  {"revoke all on g from vlmr", "OK"},
                  {"select count(*) from dba_tab_privs where table_name = 'G'", "0"}}},
        // NVL converts its second argument even where the first is not NULL.
        Dialogue{"NvlEvaluatesBoth",
                 {{"alter session set nls_date_format = 'YYYY-MM-DD'", "OK"},
                  {"create table dd (d date)", "OK"},
                  {"insert into dd values (date '2020-01-01')", "1 rows"},
                  {"select count(*) from dd where nvl(d, '2000-01-01') < sysdate", "1"},
                  {"select count(*) from dd where nvl(d, '1.1.2000') < sysdate",
                   "ORA-01830: date format picture ends before converting entire input string"},
                  {"select coalesce(d, '1.1.2000') from dd", "2020-01-01"}}},
        // Versions at scale keep the rules: foreign keys of many rows, what a trigger
        // changed beside the SET columns, savepoints.
        Dialogue{"TransactionsKeepTheRules",
                 {{"create table p (id number primary key)", "OK"},
                  {"insert into p select level from dual connect by level <= 600", "600 rows"},
                  {"create table c (id number, pid number references p)", "OK"},
                  {"insert into c select level, level from dual connect by level <= 600", "600 rows"},
                  {"insert into c select level, level + 1 from dual connect by level <= 600",
                   "ORA-02291: integrity constraint (SYSTEM.SYS_C001001) violated - parent key not found"},
                  {"delete from p where id > 599", "ORA-02292: integrity constraint (SYSTEM.SYS_C001001) violated - "
                                                  "child record found"},
                  {"update p set id = id + 1000 where id < 3",
                   "ORA-02292: integrity constraint (SYSTEM.SYS_C001001) violated - child record found"},
                  {"commit", "OK"},
                  {"create table tr (a number, b number)", "OK"},
                  {"create trigger tr_bu before update on tr for each row begin :new.b := :new.a * 2; end;", "OK"},
                  {"insert into tr values (1, 0)", "1 rows"},
                  {"commit", "OK"},
                  {"update tr set a = 5", "1 rows"},
                  {"commit", "OK"},
                  {"select a || ' ' || b from tr", "5 10"},
                  {"create table sv (a number, b number)", "OK"},
                  {"insert into sv values (1, 1)", "1 rows"},
                  {"commit", "OK"},
                  {"update sv set a = 2", "1 rows"},
                  {"savepoint s1", "OK"},
                  {"update sv set b = 3", "1 rows"},
                  {"rollback to s1", "OK"},
                  {"commit", "OK"},
                  {"select a || ' ' || b from sv", "2 1"},
                  {"select count(*) from c", "600"}}},
        // A statement a loop runs again is compiled again where what it reads changed: the
        // loop's variables, the session's own changes in a table it reads, the table's columns.
        Dialogue{"LoopRunsAStatementAgain",
                 {{"create table kt (id number primary key, n number, s varchar2(10))", "OK"},
                  {"insert into kt select level, 0, null from dual connect by level <= 4", "4 rows"},
                  {"create table ku (a number)", "OK"},
                  {"commit", "OK"},
                  {"begin for i in 1 .. 3 loop update kt set n = i * 10 where id = i; "
                   "delete from kt where id = i + 1 and i = 3; end loop; end;",
                   "OK"},
                  {"select id || ' ' || n from kt order by id", "1 10\n2 20\n3 30"},
                  {"declare v varchar2(10); begin for i in 1 .. 2 loop "
                   "update kt set n = (select count(*) from ku), s = v where id = 1; "
                   "insert into ku values (i); v := 'v' || i; end loop; end;",
                   "OK"},
                  {"select n || ' ' || s from kt where id = 1", "1 v1"},
                  {"commit", "OK"},
                  {"begin for i in 1 .. 2 loop update kt set n = n + 1 where id = 2; "
                   "if i = 1 then execute immediate 'alter table kt add (z number default 7)'; end if; end loop; end;",
                   "OK"},
                  {"select n || ' ' || z from kt where id = 2", "22 7"},
                  {"begin for i in 1 .. 2 loop delete from kt where id = 2; rollback; end loop; end;", "OK"},
                  {"select count(*) from kt", "3"}}},
        // A query a loop opens again is compiled again where what it reads changed: the
        // session's own changes in the table (which it then sees), the loop's values.
        Dialogue{"LoopOpensACursorAgain",
                 {{"create table kq (id number primary key, n number)", "OK"},
                  {"insert into kq select level, level from dual connect by level <= 3", "3 rows"},
                  {"commit", "OK"},
                  {"declare cursor c(k number) is select n from kq where id = k for update; v number; "
                   "t number := 0; begin for i in 1 .. 3 loop open c(i); fetch c into v; close c; t := t + v; "
                   "update kq set n = n + 100 where id = i + 1; end loop; dbms_output.put_line(t); end;",
                   "OK\n206"},
                  {"declare s varchar2(20); begin for i in 1 .. 3 loop for r in (select count(*) c from kq "
                   "where n > 100) loop s := s || r.c; end loop; delete from kq where id = i; end loop; "
                   "dbms_output.put_line(s); end;",
                   "OK\n221"},
                  {"rollback", "OK"},
                  {"select sum(n) from kq", "6"}}},
        // Static SQL of a PL/SQL block over a database link: queries read the remote
        // table, DML goes there with the block's values, local statements stay local.
        Dialogue{"StaticSqlOverALink",
                 {{"declare n number; begin select count(*) into n from kornab.zgodovina@histlink; "
                   "dbms_output.put_line(n); end;",
                   "OK\n10"},
                  {"declare n number := 0; begin for r in (select zgodovina_id from kornab.zgodovina@histlink "
                   "where status = 'OK') loop n := n + r.zgodovina_id; end loop; dbms_output.put_line(n); end;",
                   "OK\n47"},
                  {"create table loc (a number)", "OK"},
                  {"declare n number; begin lock table loc in exclusive mode nowait; "
                   "select count(*) into n from kornab.zgodovina@histlink where proces_id = 2; "
                   "insert into loc values (n); dbms_output.put_line(n); end;",
                   "OK\n5"},
                  {"select a from loc", "5"},
                  {"declare k number := 2; s char(1) := 'X'; begin "
                   "update kornab.zgodovina_log@histlink set status = s where proces_id = k; "
                   "dbms_output.put_line(sql%rowcount); end;",
                   "OK\n1"},
                  {"select proces_id || status from kornab.zgodovina_log@histlink order by 1", "1O\n2X"},
                  {"rollback", "OK"},
                  {"select proces_id || status from kornab.zgodovina_log@histlink order by 1", "1O\n2N"}}},
        // A query's result cannot carry LOBs from a remote table.
        Dialogue{"LobsOverALink",
                 {{"create table lt (id number, c clob, b blob)", "OK"},
                  {"insert into lt values (1, 'text', hextoraw('00FF'))", "1 rows"},
                  {"create table lt2 (id number, c clob, b blob)", "OK"},
                  {"commit", "OK"},
                  {"create database link selflink connect to system identified by manager using 'sim:memory'", "OK"},
                  {"select * from lt@selflink", "ORA-22992: cannot use LOB locators selected from remote tables"},
                  {"select c from lt@selflink where id = 1",
                   "ORA-22992: cannot use LOB locators selected from remote tables"},
                  {"select l.id, r.b from lt l, lt@selflink r", "ORA-22992: cannot use LOB locators selected from "
                                                                 "remote tables"},
                  {"select id from lt@selflink", "1"},
                  {"select l.c || ' ' || r.id from lt l, lt@selflink r", "text 1"},
                  {"insert into lt2 select * from lt@selflink", "1 rows"},
                  {"select dbms_lob.getlength(c) || ' ' || rawtohex(b) from lt2", "4 00FF"}}},
        // EXPLAIN PLAN: the access paths an index makes possible, costs from row counts.
        Dialogue{"ExplainPlanPaths",
                 {{"explain plan into zaqi_util.zaqi_plan_table for select * from vlmr.pr107par where attr_007 = 'x'",
                   "OK"},
                  {kPlan, "SELECT STATEMENT Cost=1\n TABLE ACCESS BY INDEX ROWID PR107PAR\n  INDEX UNIQUE SCAN PR107PAR_PK"},
                  {"select count(*) from zaqi_util.zaqi_plan_table where cost > 0 or id = 2", "3"},
                  {"truncate table zaqi_util.zaqi_plan_table", "OK"},
                  {"explain plan into zaqi_util.zaqi_plan_table for select * from vlmr.emp_adr where empno > 7000",
                   "OK"},
                  {kPlan, "SELECT STATEMENT Cost=2\n TABLE ACCESS BY INDEX ROWID EMP_ADR\n  INDEX RANGE SCAN EMP_ADR_PK"},
                  {"truncate table zaqi_util.zaqi_plan_table", "OK"},
                  {"explain plan into zaqi_util.zaqi_plan_table for select count(*) from vlmr.emp where job = 'CLERK'",
                   "OK"},
                  {kPlan, "SELECT STATEMENT Cost=2\n SORT AGGREGATE\n  TABLE ACCESS FULL EMP"},
                  {"truncate table zaqi_util.zaqi_plan_table", "OK"},
                  {"explain plan into zaqi_util.zaqi_plan_table for select e.ename, a.city from vlmr.emp e, "
                   "vlmr.emp_adr a where a.empno = e.empno and e.deptno = 10",
                   "OK"},
                  {kPlan, "SELECT STATEMENT Cost=4\n NESTED LOOPS\n  TABLE ACCESS FULL EMP\n  TABLE ACCESS BY INDEX "
                          "ROWID EMP_ADR\n   INDEX RANGE SCAN EMP_ADR_PK"},
                  {"truncate table zaqi_util.zaqi_plan_table", "OK"},
                  {"explain plan into zaqi_util.zaqi_plan_table for delete from vlmr.emp where empno = 1", "OK"},
                  {kPlan, "DELETE STATEMENT Cost=1\n DELETE  EMP\n  TABLE ACCESS BY INDEX ROWID EMP\n   INDEX UNIQUE "
                          "SCAN EMP_PK"},
                  {"truncate table zaqi_util.zaqi_plan_table", "OK"},
                  {"explain plan into zaqi_util.zaqi_plan_table for merge into vlmr.emp e using "
                   "(select 1 empno from dual) s on (e.empno = s.empno) when matched then update set sal = 0",
                   "OK"},
                  {kPlan, "MERGE STATEMENT Cost=4\n MERGE  EMP\n  VIEW\n   HASH JOIN\n    TABLE ACCESS BY INDEX ROWID EMP\n"
                          "     INDEX UNIQUE SCAN EMP_PK\n    VIEW\n     TABLE ACCESS FULL DUAL"}}},
        // A check constraint's name in the error has no stray dot.
        Dialogue{"CheckConstraintText",
                 {{"create table ck (a number constraint ck_a_pos check (a > 0))", "OK"},
                  {"insert into ck values (-1)", "ORA-02290: check constraint (SYSTEM.CK_A_POS) violated"}}},
        // A DBA adds a foreign key between two tables of another schema.
        Dialogue{"ForeignKeyInAnotherSchema",
                 {{"alter table VLMR.EMP_ADR drop constraint emp_adr_emp_fk", "OK"},
                  {"alter table VLMR.EMP_ADR add constraint emp_adr_fk foreign key (EMPNO) references VLMR.EMP", "OK"},
                  {"select owner || ' ' || r_owner || ' ' || constraint_type from dba_constraints "
                   "where constraint_name = 'EMP_ADR_FK'",
                   "VLMR VLMR R"},
                  {"insert into vlmr.emp_adr values (-5, 1, 'x', 'y')",
                   "ORA-02291: integrity constraint (VLMR.EMP_ADR_FK) violated - parent key not found"},
                  // Still refused where the child's owner may not reference the parent.
                  {"create table zaqi_audit.c (empno number)", "OK"},
                  {"alter table zaqi_audit.c add constraint c_fk foreign key (empno) references vlmr.emp",
                   "ORA-01031: insufficient privileges"}}},
        // A trigger on another schema's table reads and rewrites every new row: reading
        // the table and CREATE TRIGGER are not enough, CREATE ANY TRIGGER is.
        Dialogue{"TriggerOnAnotherSchemasTable",
                 {{"create user u1 identified by u1", "OK"},
                  {"grant create session, create trigger to u1", "OK"},
                  {"grant select on vlmr.emp to u1", "OK"},
                  {"connect u1", ""},
                  {"create trigger spy before insert on vlmr.emp for each row begin :new.sal := 0; end;",
                   "ORA-01031: insufficient privileges"},
                  {"select count(*) from user_triggers", "0"},
                  {"connect system", ""},
                  {"grant create any trigger to u1", "OK"},
                  {"connect u1", ""},
                  {"create trigger spy before insert on vlmr.emp for each row begin :new.sal := 0; end;", "OK"}}},
        // The owner of a view over another schema's table grants on the view only what
        // it holds on the table WITH GRANT OPTION.
        Dialogue{"GrantOnAViewOverAnotherSchema",
                 {{"create user u1 identified by u1", "OK"},
                  {"create user u2 identified by u2", "OK"},
                  {"create user u3 identified by u3", "OK"},
                  {"grant create session to u1, u2, u3", "OK"},
                  {"grant create view to u2", "OK"},
                  {"grant create table to u3", "OK"},
                  {"connect u3", ""},
                  {"create table emp (n number)", "OK"},
                  {"grant select on emp to u2", "OK"},
                  {"connect u2", ""},
                  {"create view v_emp as select n from u3.emp", "OK"},
                  {"grant select on v_emp to u1", "ORA-01720: grant option does not exist for 'U3.EMP'"},
                  {"connect system", ""},
                  {"grant select on u2.v_emp to u1", "ORA-01720: grant option does not exist for 'U3.EMP'"},
                  {"connect u3", ""},
                  {"grant select on emp to u2 with grant option", "OK"},
                  {"connect u2", ""},
                  {"grant select on v_emp to u1", "OK"},
                  {"connect u1", ""},
                  {"select count(*) from u2.v_emp", "0"}}},
        // An index on another schema's table (a unique one would block the owner's
        // rows) needs the INDEX right on the table or CREATE ANY INDEX.
        Dialogue{"IndexOnAnotherSchemasTable",
                 {{"create user u1 identified by u1", "OK"},
                  {"grant create session to u1", "OK"},
                  {"grant select on vlmr.emp to u1", "OK"},
                  {"connect u1", ""},
                  {"create unique index emp_block on vlmr.emp (ename)", "ORA-01031: insufficient privileges"},
                  {"connect vlmr", ""},
                  {"insert into emp (empno, ename) values (-1, 'A')", "1 rows"},
                  {"insert into emp (empno, ename) values (-2, 'A')", "1 rows"},
                  {"rollback", "OK"},
                  {"grant index on emp to u1", "OK"},
                  {"connect u1", ""},
                  {"create index emp_ename on vlmr.emp (ename)", "OK"}}}));

// COUNT(*) of a whole table counts what each session sees: committed rows for the
// others, its own changes for the session that made them.
TEST(CountOfATable, SeesEachSessionsRows)
{
    auto a = logon();
    auto b = logon();
    for (const char* sql : {"create table cnt (id number primary key, n number)",
                            "insert into cnt select level, level from dual connect by level <= 1000", "commit",
                            "delete from cnt where id <= 10", "insert into cnt values (-1, 0)",
                            "update cnt set n = 0 where id = 20"})
        ASSERT_NE(run(*a, QString::fromUtf8(sql)).left(4), QStringLiteral("ORA-")) << sql;
    EXPECT_EQ(run(*a, QStringLiteral("select count(*) from cnt")), QStringLiteral("991"));
    EXPECT_EQ(run(*b, QStringLiteral("select count(*) from cnt")), QStringLiteral("1000"));
    EXPECT_EQ(run(*b, QStringLiteral("insert into cnt values (-2, 0)")), QStringLiteral("1 rows"));
    EXPECT_EQ(run(*b, QStringLiteral("select count(*) c from cnt")), QStringLiteral("1001"));
    EXPECT_EQ(run(*a, QStringLiteral("select count(*) from cnt")), QStringLiteral("991"));
    EXPECT_EQ(run(*a, QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(run(*b, QStringLiteral("select count(*) from cnt")), QStringLiteral("992"));
    EXPECT_EQ(run(*b, QStringLiteral("rollback")), QStringLiteral("OK"));
    EXPECT_EQ(run(*b, QStringLiteral("select count(*) from cnt")), QStringLiteral("991"));
    a->logoff();
    b->logoff();
}

// DBMS_REPAIR.CHECK_OBJECT lists a table's damaged blocks in the repair table.
TEST(RepairCheck, ListsTheDamagedBlocks)
{
    auto sys = sim::backend().connect({QStringLiteral("SYS"), QStringLiteral("CHANGE_ON_INSTALL"),
                                      QStringLiteral("sim:memory"), ora::ConnectMode::SysDba});
    sys->enableOutput(100000);
    const QString check = QStringLiteral(
        "declare n binary_integer; begin dbms_repair.check_object(schema_name => 'SYS', object_name => 'BROKEN', "
        "repair_table_name => 'REPAIR_TABLE', corrupt_count => n); dbms_output.put_line(n); end;");
    for (const char* sql : {"create table broken (id number primary key)",
                            "insert into broken select level from dual connect by level <= 20", "commit"})
        ASSERT_NE(run(*sys, QString::fromUtf8(sql)).left(4), QStringLiteral("ORA-")) << sql;
    EXPECT_TRUE(run(*sys, check).startsWith(QStringLiteral("ORA-00942"))) << "no repair table yet";
    EXPECT_EQ(run(*sys, QStringLiteral("begin dbms_repair.admin_tables('REPAIR_TABLE', dbms_repair.repair_table, "
                                       "dbms_repair.create_action); end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(run(*sys, check), QStringLiteral("OK"));
    EXPECT_EQ(*sys->outputLine(), QStringLiteral("0"));
    sim::damageTable(*sim::Server::find(QStringLiteral("sim:memory")), QStringLiteral("SYS"), QStringLiteral("BROKEN"), 5);
    EXPECT_EQ(run(*sys, check), QStringLiteral("OK"));
    EXPECT_EQ(*sys->outputLine(), QStringLiteral("1"));
    EXPECT_EQ(run(*sys, QStringLiteral("select schema_name || '.' || object_name || ' ' || marked_corrupt || ' ' || "
                                       "case when block_id > 0 then 'block' end from repair_table")),
              QStringLiteral("SYS.BROKEN FALSE block"));
    sys->logoff();
}

}  // namespace
