// Stored PL/SQL: units with and without compile errors, the dictionary, dependencies,
// packages, functions in SQL, triggers.
#include "plsqltest.h"

#include "oracle/sim/sql/plsql_parser.h"

using namespace plsqltest;

namespace {

class UnitTest : public PlsqlTest {};

TEST_F(UnitTest, UnitWithErrorsIsStoredInvalidWithItsErrorsAndAWarning)
{
    ok({"create table t (a number)"});
    const QString r = q(QStringLiteral("create or replace procedure bad(p number) is\n  v number;\nbegin\n"
                                       "  v := undefined_thing;\n  select a into v from no_table;\nend;"));
    EXPECT_EQ(r, QStringLiteral("OK WARNING ORA-24344: success with compilation error"));
    EXPECT_EQ(q(QStringLiteral("select line, position, text from user_errors where name = 'BAD' order by sequence")),
              QStringLiteral("4|3|PL/SQL: Statement ignored\n"
                             "4|8|PLS-00201: identifier 'UNDEFINED_THING' must be declared\n"
                             "5|3|PL/SQL: SQL Statement ignored\n"
                             "5|24|PL/SQL: ORA-00942: table or view does not exist"));
    EXPECT_EQ(q(QStringLiteral("select status, object_type from user_objects where object_name = 'BAD'")),
              QStringLiteral("INVALID|PROCEDURE"));
    // The source as stored, line by line, from the unit keyword.
    EXPECT_EQ(q(QStringLiteral("select line, text from user_source where name = 'BAD' and line <= 2 order by line")),
              QStringLiteral("1|procedure bad(p number) is\n\n2|  v number;\n"));
    // The compile-error query of the worksheet reads SYS.OBJ$ and SYS.ERROR$.
    std::vector<ora::Bind> binds{bind("trenCas", ora::Type::Date, ora::BindDirection::In,
                                      ora::Value::date(ora::DateTime::fromParts(2000, 1, 1)))};
    EXPECT_EQ(q(QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text\n from sys.obj$ o, sys.error$ e\n"
                               " where o.obj#=e.obj#\n and  o.type# in (4,7,8,9,11,12)\n and o.owner#=userenv('SCHEMAID')\n"
                               " and o.mtime >= :trenCas\n order by o.name,line"),
                binds)
                  .split(QLatin1Char('\n'))
                  .size(),
              4);
    // Fixed: VALID, no errors; calling it works.
    EXPECT_EQ(q(QStringLiteral("create or replace procedure bad(p number) is\n  v number;\nbegin\n  select count(*) into v from t;\nend;")),
              QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_errors where name = 'BAD'")), QStringLiteral("0"));
    EXPECT_EQ(q(QStringLiteral("select status from user_objects where object_name = 'BAD'")), QStringLiteral("VALID"));
    // Calling an invalid unit fails to compile the caller.
    EXPECT_EQ(q(QStringLiteral("create or replace procedure broken is begin nothing_here; end;")),
              QStringLiteral("OK WARNING ORA-24344: success with compilation error"));
    const ora::OracleError e = failure(QStringLiteral("begin broken; end;"));
    EXPECT_EQ(e.message(), QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00905: object SYSTEM.BROKEN is invalid\n"
                                          "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"));
}

TEST_F(UnitTest, PackageErrorsAreReadByLastDdlTime)
{
    ok({"create or replace package pk is procedure p; end;"});
    EXPECT_EQ(q(QStringLiteral("create or replace package body pk is\n  procedure p is\n  begin\n    null\n  end;\nend;")),
              QStringLiteral("OK WARNING ORA-24344: success with compilation error"));
    std::vector<ora::Bind> binds{bind("upor", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("SYSTEM")),
                                 bind("TrenCas", ora::Type::Date, ora::BindDirection::In,
                                      ora::Value::date(ora::DateTime::fromParts(2000, 1, 1)))};
    const QString rows = q(QStringLiteral("select e.name object ,e.line,e.position,e.text ,o.last_ddl_time\nfrom all_errors e,all_objects o\n"
                                          "where e.owner=:upor  and\no.owner=e.owner and\no.object_name=e.name and\n"
                                          "o.object_type=e.type and\no.last_ddl_time>=:TrenCas\norder by o.last_ddl_time desc"),
                           binds);
    EXPECT_TRUE(rows.startsWith(QStringLiteral("PK|5|3|PLS-00103: Encountered the symbol \"END\" when expecting one of the following:")))
        << rows.toStdString();
    EXPECT_EQ(q(QStringLiteral("select object_type, status from user_objects where object_name = 'PK' order by 1")),
              QStringLiteral("PACKAGE|VALID\nPACKAGE BODY|INVALID"));
    const ora::OracleError e = failure(QStringLiteral("begin pk.p; end;"));
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-04063: package body \"SYSTEM.PK\" has errors"))) << e.message().toStdString();
}

TEST_F(UnitTest, TriggerErrorsCountFromTheBody)
{
    ok({"create table t (a number)"});
    EXPECT_EQ(q(QStringLiteral("create or replace trigger trg\nbefore insert on t\nfor each row\nbegin\n  :new.a := nope;\nend;")),
              QStringLiteral("OK WARNING ORA-24344: success with compilation error"));
    EXPECT_EQ(q(QStringLiteral("select line, position, text from user_errors where name = 'TRG' order by sequence")),
              QStringLiteral("2|3|PL/SQL: Statement ignored\n2|13|PLS-00201: identifier 'NOPE' must be declared"));
    const ora::OracleError e = failure(QStringLiteral("insert into t values (1)"));
    EXPECT_EQ(e.message(), QStringLiteral("ORA-04098: trigger 'SYSTEM.TRG' is invalid and failed re-validation"));
}

TEST_F(UnitTest, DependentsBecomeInvalidAndRecompileOnUse)
{
    ok({"create table t (a number)", "insert into t values (5)",
        "create or replace function f return number is n number; begin select max(a) into n from t; return n; end;",
        "create or replace procedure p(o out number) is begin o := f + 1; end;"});
    ok({"alter table t add (b number)"});
    EXPECT_EQ(q(QStringLiteral("select object_name, status from user_objects where object_name in ('F','P') order by 1")),
              QStringLiteral("F|INVALID\nP|INVALID"));
    std::vector<ora::Bind> binds{bind("o", ora::Type::Number, ora::BindDirection::Out)};
    EXPECT_EQ(q(QStringLiteral("begin p(:o); end;"), binds), QStringLiteral("OK"));
    EXPECT_EQ(binds[0].value, ora::Value::integer(6));
    EXPECT_EQ(q(QStringLiteral("select object_name, status from user_objects where object_name in ('F','P') order by 1")),
              QStringLiteral("F|VALID\nP|VALID"));
    EXPECT_EQ(q(QStringLiteral("select referenced_name, referenced_type from user_dependencies where name = 'P'")),
              QStringLiteral("F|FUNCTION"));
    // Dropped table: the function no longer compiles.
    ok({"drop table t"});
    EXPECT_EQ(q(QStringLiteral("select status from user_objects where object_name = 'F'")), QStringLiteral("INVALID"));
    EXPECT_EQ(q(QStringLiteral("alter function f compile")), QStringLiteral("OK WARNING ORA-24344: success with compilation error"));
    ok({"drop procedure p", "drop function f"});
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_objects where object_name in ('F','P')")), QStringLiteral("0"));
    EXPECT_EQ(failure(QStringLiteral("drop procedure p")).code(), 4043);
}

TEST_F(UnitTest, PackageStateIsPerSessionAndFunctionsServeSql)
{
    ok({"create or replace package cnt is\n  n number := 0;\n  function next(step number default 1) return number;\n"
        "  procedure reset;\nend;",
        "create or replace package body cnt is\n  function next(step number default 1) return number is\n"
        "  begin n := n + step; return n; end;\n  procedure reset is begin n := 0; end;\nbegin\n  n := 100;\nend;"});
    EXPECT_EQ(q(QStringLiteral("select cnt.next, cnt.next(10) from dual")), QStringLiteral("101|111"));
    EXPECT_EQ(q(QStringLiteral("begin dbms_output.put_line(cnt.n); cnt.reset; dbms_output.put_line(cnt.next); end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(output(), QStringLiteral("111\n1"));
    auto other = logon();
    EXPECT_EQ(run(*other, QStringLiteral("select system.cnt.next from dual")), QStringLiteral("101"));
    // Recompiling the package discards the session's state once.
    ok({"alter package cnt compile"});
    EXPECT_TRUE(q(QStringLiteral("begin cnt.reset; end;")).startsWith(QStringLiteral("ORA-04068: existing state of packages")));
    EXPECT_EQ(q(QStringLiteral("select cnt.next from dual")), QStringLiteral("101"));
}

TEST_F(UnitTest, AFunctionInSqlTakesItsArgumentsInTheParametersTypes)
{
    ok({"create or replace function echo(p varchar2) return varchar2 is begin return p || '|' || length(p); end;",
        "create or replace function stamp(d date) return varchar2 is\n"
        "begin return to_char(d, 'YYYY MM DD HH24 MI SS'); end;"});
    // A text that reads like a stored date is still the text for a VARCHAR2 (it was
    // handed over as the date, in the session's format).
    EXPECT_EQ(q(QStringLiteral("select echo('2024-01-31 10:20:30') from dual")), QStringLiteral("2024-01-31 10:20:30|19"));
    EXPECT_EQ(q(QStringLiteral("select echo(to_char(to_date('31.01.2024', 'DD.MM.YYYY'), 'YYYY-MM-DD') || ' 00:00:00')"
                               " from dual")),
              QStringLiteral("2024-01-31 00:00:00|19"));
    // A DATE parameter gets the date with its time, from a date or from a text in the
    // session's format.
    EXPECT_EQ(q(QStringLiteral("select stamp(to_date('31.01.2024 10:20:30', 'DD.MM.YYYY HH24:MI:SS')) from dual")),
              QStringLiteral("2024 01 31 10 20 30"));
    EXPECT_EQ(q(QStringLiteral("select stamp(to_char(to_date('31.01.2024', 'DD.MM.YYYY'))) from dual")),
              QStringLiteral("2024 01 31 00 00 00"));
    EXPECT_EQ(q(QStringLiteral("select stamp(null) from dual")), QStringLiteral(""));
}

TEST_F(UnitTest, ArgumentsForTheCallBuilder)
{
    ok({"create or replace procedure set_rate(p_id in number, p_msg out varchar2, p_day date default sysdate) is\n"
        "begin p_msg := 'ok'; end;",
        "create or replace procedure noargs is begin null; end;",
        "create or replace package pk is function get(a varchar2) return number; procedure put(a in out char); end;"});
    EXPECT_EQ(q(QStringLiteral("select argument_name,data_type,default_value,in_out from all_arguments\n"
                               "where object_name=:objekt and owner=:upor and\n   (:pack='A' or package_name=:pack)\norder by position")
                    .replace(QStringLiteral(":objekt"), QStringLiteral("'SET_RATE'"))
                    .replace(QStringLiteral(":upor"), QStringLiteral("'SYSTEM'"))
                    .replace(QStringLiteral(":pack"), QStringLiteral("'A'"))),
              QStringLiteral("P_ID|NUMBER||IN\nP_MSG|VARCHAR2||OUT\nP_DAY|DATE|sysdate|IN"));
    EXPECT_EQ(q(QStringLiteral("select argument_name, in_out, position from user_arguments where object_name = 'NOARGS'")),
              QStringLiteral("|IN|1"));
    EXPECT_EQ(q(QStringLiteral("select owner,package_name,object_name from all_arguments\nwhere package_name is not null and\n"
                               "          owner like 'SYS%'  and object_name like '%' \ngroup by owner,package_name,object_name\n"
                               "order by owner,package_name,object_name")),
              QStringLiteral("SYSTEM|PK|GET\nSYSTEM|PK|PUT"));
    EXPECT_EQ(q(QStringLiteral("select position, argument_name, data_type, in_out from user_arguments where object_name = 'GET' order by position")),
              QStringLiteral("0||NUMBER|OUT\n1|A|VARCHAR2|IN"));
}

TEST_F(UnitTest, TriggersFireAsDeclared)
{
    ok({"create table t (id number, name varchar2(20), changed number)", "create table log_t (msg varchar2(100))",
        "create or replace trigger t_bir before insert or update on t for each row\nbegin\n"
        "  :new.name := upper(:new.name);\n  if updating then :new.changed := nvl(:old.changed, 0) + 1; end if;\nend;",
        "create or replace trigger t_aus after update of name on t\nbegin insert into log_t values ('updated'); end;",
        "create or replace trigger t_bdr before delete on t for each row when (old.id > 10)\n"
        "begin raise_application_error(-20010, 'protected ' || :old.id); end;"});
    ok({"insert into t (id, name) values (1, 'ana')", "insert into t (id, name) values (20, 'bor')"});
    EXPECT_EQ(q(QStringLiteral("select id, name, changed from t order by id")), QStringLiteral("1|ANA|\n20|BOR|"));
    ok({"update t set name = 'cil' where id = 1", "update t set changed = 5 where id = 20"});
    EXPECT_EQ(q(QStringLiteral("select id, name, changed from t order by id")), QStringLiteral("1|CIL|1\n20|BOR|1"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from log_t")), QStringLiteral("1"));
    EXPECT_EQ(q(QStringLiteral("delete from t where id = 1")), QStringLiteral("1 rows"));
    const ora::OracleError e = failure(QStringLiteral("delete from t where id = 20"));
    EXPECT_EQ(e.message(), QStringLiteral("ORA-20010: protected 20\nORA-06512: at \"SYSTEM.T_BDR\", line 1\n"
                                          "ORA-04088: error during execution of trigger 'SYSTEM.T_BDR'"));
    ok({"alter trigger t_bdr disable"});
    EXPECT_EQ(q(QStringLiteral("select trigger_name, trigger_type, triggering_event, status, when_clause from user_triggers order by 1")),
              QStringLiteral("T_AUS|AFTER STATEMENT|UPDATE|ENABLED|\nT_BDR|BEFORE EACH ROW|DELETE|DISABLED|old.id > 10\n"
                             "T_BIR|BEFORE EACH ROW|INSERT OR UPDATE|ENABLED|"));
    EXPECT_EQ(q(QStringLiteral("select trigger_body from user_triggers where trigger_name = 'T_AUS'")),
              QStringLiteral("begin insert into log_t values ('updated'); end;"));
    EXPECT_EQ(q(QStringLiteral("delete from t where id = 20")), QStringLiteral("1 rows"));
    ok({"alter table t disable all triggers", "insert into t (id, name) values (3, 'low')"});
    EXPECT_EQ(q(QStringLiteral("select name from t where id = 3")), QStringLiteral("low"));
    ok({"drop trigger t_bir"});
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_triggers")), QStringLiteral("2"));
    ok({"drop table t"});
    EXPECT_EQ(q(QStringLiteral("select count(*) from user_objects where object_type = 'TRIGGER'")), QStringLiteral("0"));
}

// The block that refreshes a destination table from a source through their key, as the
// table-refresh window writes it (without the pipe progress messages).
TEST_F(UnitTest, TableRefreshBlockMakesTheDestinationMatchTheSource)
{
    ok({"create table src (id number, code varchar2(10), val varchar2(20), datumipl date, primary key (id, code))",
        "create table dst (id number, code varchar2(10), val varchar2(20), datumipl date, primary key (id, code))",
        "insert into src select level, 'C' || mod(level, 3), 'v' || level, sysdate from dual connect by level <= 230",
        "insert into dst select level * 2, 'C' || mod(level * 2, 3), 'old', sysdate from dual connect by level <= 140",
        "insert into dst values (1000, 'X', 'gone', null)", "commit"});
    const char* block = R"(DECLARE
  CURSOR cPrava is select * from SYSTEM.SRC;
  rS SYSTEM.SRC%ROWTYPE;
 CURSOR cOrig(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from SYSTEM.DST
    where ID=sUnique1 and CODE=sUnique2 for update;
  rD SYSTEM.DST%ROWTYPE;
 CURSOR cOrigDelete is select * from SYSTEM.DST for update;
 CURSOR cPravaDelete(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from SYSTEM.SRC
    where ID=sUnique1 and CODE=sUnique2 for update;
  popr INTEGER:=0;
  ni INTEGER:=0;
  st INTEGER:=0;
  pipe INTEGER;
  stDel INTEGER:=0;
  stDelNe INTEGER:=0;
  intSt INTEGER:=0;
  rt INTEGER;
  iError INTEGER:=0;

  PROCEDURE f_error(type CHAR,cont CHAR) IS
  BEGIN
    dbms_output.put_line(type||'  '||cont);
  END;

BEGIN
  LOCK TABLE SYSTEM.DST IN EXCLUSIVE MODE NOWAIT;
  open cPrava;
  LOOP
    FETCH cPrava into rS;
    EXIT when cPrava%NOTFOUND;
    st:=st+1;
    open cOrig(rS.ID,rS.CODE);
    FETCH cOrig INTO rD;
    IF cOrig%FOUND THEN
      IF ((rS.VAL<> rD.VAL) or ( ( rS.VAL is null or rD.VAL is null) and not (rS.VAL is null and rD.VAL is null)) )
             THEN
         popr:=popr+1;
         update SYSTEM.DST set 
         VAL=rS.VAL
         where current of cOrig;
      END if;  
    ELSE 
      BEGIN
       INSERT INTO SYSTEM.DST
     (ID,CODE,VAL,DATUMIPL)
    values 
     (rS.ID,rS.CODE,rS.VAL,rS.DATUMIPL);
        ni:=ni+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
            f_error('UNIQUE+',substr(to_char(rS.ID)||'  '||rS.CODE||'    '||SQLERRM,1,95));
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
    ELSE 
       intST:=intst+1; 
    END if; 
  END LOOP;
  close cPrava;

  -- DELETE
  open cOrigDelete;
  intST:=1;
  LOOP
    FETCH cOrigDelete INTO rD;
    EXIT WHEN cOrigDelete%NOTFOUND;
    st:=st+1;
    IF intST=100 THEN 
       intST:=1;
    ELSE 
       intST:=intst+1; 
    END if; 
    open cPravaDelete(rD.ID,rD.CODE);
    FETCH cPravaDelete INTO rS;
    IF cPravaDelete%NOTFOUND THEN
      BEGIN
        DELETE SYSTEM.DST where current of cOrigDelete;
        stDel:=stDel+1;
      EXCEPTION
        WHEN OTHERS THEN
            iError:=iError+1;
         f_error('DELETE',substr(to_char(rD.ID)||'  '||rD.CODE||'    '||SQLERRM,1,95));
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  dbms_output.put_line('SYSTEM.DST'||'  '||'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  f_error('SYSTEM.DST','ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));
  END;)";
    EXPECT_EQ(q(QString::fromUtf8(block)), QStringLiteral("OK"));
    // 230 source rows; 140 destination rows of which 115 share a key with the source,
    // plus one without: 115 updated, 115 inserted, 26 deleted.
    EXPECT_EQ(output(), QStringLiteral("SYSTEM.DST  ALL:486  UPDATED:115  INSERTED:115  DELETED:26  ERRORS:0\n"
                                       "SYSTEM.DST  ALL:486  UPDATED:115  INSERTED:115  DELETED:26  ERRORS:0"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from (select id, code, val from src minus select id, code, val from dst)")), QStringLiteral("0"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from (select id, code, val from dst minus select id, code, val from src)")), QStringLiteral("0"));
    // The block leaves its transaction and the exclusive lock for the caller to end.
    EXPECT_TRUE(s->inTransaction());
    auto other = logon();
    EXPECT_EQ(run(*other, QStringLiteral("lock table system.dst in exclusive mode nowait")).left(9), QStringLiteral("ORA-00054"));
}

// Blocks the program sends, as written: each one parses.
TEST(ProgramBlocks, Parse)
{
    const char* blocks[] = {
        "begin dbms_output.enable(200000); end;",
        "begin\n  vlmr.pckLogParam.InitParam('X');\nend;",
        "begin\nzaqi_util.activateLARGERB('LARGERB','ONLINE');\nend;",
        "begin\n   :retNiz:=vlmr.pckOsnUtil.ZAQI_showLog(:leto,:mesec,:tip,:flt,:cas);\nend;",
        "begin\n  :retPot:=vlmr.pckOsnUtil.getPot;\nend;",
        "begin\n  readPipe('REFRESH',1,:outniz);\nend;",
        "begin vlmr.pckSemaphorServer.server; end;",
        "begin dbms_job.broken(12,true); dbms_job.remove(12); end;",
        "begin\n vlmr.pckSemaphor.ShutdownSemaphor;\nend;",
        "begin\n  vlmr.pckAuditKlient.setAuditUser(:upor);\nend;",
        "DECLARE\n  cNiz VARCHAR2(100):='*';\nBEGIN\n  IF dbms_pipe.receive_message('ZAQI_KOCKA_MESS',0.1)=0 THEN \n"
        "     dbms_pipe.unpack_message(:cNiz); \n  END if;\nEND;",
        "declare\n  rez VARCHAR2(100);\nbegin\n  rez:=vlmr.pckZaqiLog.logOut(:stevec,:status);\nend;",
        "DECLARE\nBEGIN\n    :ret :=DBMS_PIPE.REMOVE_PIPE(:pipa);\nEND;",
        "-- vlmr.SET_RATE\nDECLARE \n  P_MSG VARCHAR2(200):='' ;\nbegin \n  vlmr.SET_RATE(\n        P_ID=> 5,\n        P_MSG=> P_MSG);\nend;",
        "BEGIN    Dbms_Repair.Admin_Tables (    table_name => 'REPAIR_TABLE',    table_type => Dbms_Repair.Repair_Table,"
        "    action => Dbms_Repair.Create_Action,    tablespace => 'USERS');END;",
    };
    for (const char* b : blocks) {
        try {
            sim::sql::plsql::parseBlock(QString::fromUtf8(b));
        } catch (const ora::OracleError& e) {
            ADD_FAILURE() << b << "\n -> " << e.message().toStdString();
        }
    }
}

}  // namespace
