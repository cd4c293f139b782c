// The server code of the demo database's utility and application schemas answers as the
// program's windows call it; the table-refresh block reports through the pipe REFRESH.
#include "plsqltest.h"

#include "oracle/sim/server.h"

#include <thread>

using namespace plsqltest;

namespace {

// One server-code contract: the object named in failure messages, statements that prepare it, and
// a check whose output or error text must match expected.
struct Contract {
    const char* object;
    std::vector<const char*> setup;  // statements that must succeed first
    const char* check;               // a query or a block with server output
    const char* expected;
};

class ServerCode : public PlsqlTest, public ::testing::WithParamInterface<Contract> {
protected:
    // Every contract starts from a new VLMR logon with server output enabled for up to 100000
    // bytes, so unqualified names resolve in that schema and put_line text can be read.
    void SetUp() override
    {
        s = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
        s->enableOutput(100000);
    }
};

TEST_P(ServerCode, AnswersAsTheWindowsRelyOn)
{
    const Contract& c = GetParam();
    // A setup statement passes when it answers OK or reports a count ending in " rows"; anything
    // else stops the contract with the statement shown.
    for (const char* st : c.setup)
        ASSERT_TRUE(q(QString::fromUtf8(st)) == QLatin1String("OK") || q(QString::fromUtf8(st)).endsWith(QLatin1String(" rows")))
            << c.object << ": " << st;
    const QString r = q(QString::fromUtf8(c.check));
    const QString out = output();
    // As in the pipe cases, OK means the server output is compared; any other answer is error text
    // compared directly.
    EXPECT_EQ(r == QLatin1String("OK") ? out : r, QString::fromUtf8(c.expected)) << c.object;
}

// ZAQI_showLog reads the file built from its third, first and second arguments, APP_201503.log for
// 'APP','2015','3', handing it out a piece per call until 'END'; lines come back joined by CR LF,
// shown here as '|'. Given 'user2' it keeps only the entry headed by USER2, so the filter ignores
// case. In the 2000 case the file is 25 + 2502 + 26 = 2553 bytes with CR LF, split into 2000 and
// 553; the 32767 line size lets put_line write the 2500-character line.
const Contract kContracts[] = {
    {"activateLARGERB online",
     {"begin\nzaqi_util.activateLARGERB('LARGERB','ONLINE');\nend;"},
     "select segment_name, status from dba_rollback_segs where owner = 'PUBLIC' order by segment_name",
     "LARGERB|ONLINE\nRBS01|OFFLINE\nRBS02|OFFLINE\nRBS03|OFFLINE"},
    {"activateLARGERB offline",
     {"begin\nzaqi_util.activateLARGERB('LARGERB','ONLINE');\nend;", "begin\nzaqi_util.activateLARGERB('LARGERB','OFFLINE');\nend;"},
     "select segment_name, status from dba_rollback_segs where owner = 'PUBLIC' order by segment_name",
     "LARGERB|OFFLINE\nRBS01|ONLINE\nRBS02|ONLINE\nRBS03|ONLINE"},
    {"PCKLogParam.CanUseLargeRB", {}, " select VLMR.PCKLogParam.CanUseLargeRB largeRB from dual", "D"},
    {"pckLogParam.InitParam", {"begin vlmr.pckLogParam.InitParam('ana'); end;"},
     "begin dbms_output.put_line(vlmr.pckLogParam.CurrentUser); end;", "ANA"},
    {"pckOsnUtil.getPot", {}, "begin dbms_output.put_line(vlmr.pckOsnUtil.getPot); end;", "/var/log/vlmr"},
    {"pckOsnUtil.ZAQI_showLog without a log", {},
     "begin dbms_output.put_line(vlmr.pckOsnUtil.ZAQI_showLog('2015','3','APP',null,0)); end;", "NOK"},
    {"pckOsnUtil.ZAQI_showLog",
     {"declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', 'APP_201503.log', 'W'); "
      "utl_file.put_line(f, '##05 10:15/USER1/LOGIN/'); utl_file.put_line(f, 'first line'); "
      "utl_file.put_line(f, '##06 11:00/USER2/LOGOUT/'); utl_file.fclose(f); end;"},
     "declare s varchar2(4000); n integer := 0;\nbegin\n  loop\n    s := vlmr.pckOsnUtil.ZAQI_showLog('2015','3','APP',null,0);\n"
     "    exit when s = 'END' or n > 10;\n    n := n + 1;\n    dbms_output.put_line(replace(s, chr(13) || chr(10), '|'));\n"
     "  end loop;\n  dbms_output.put_line(vlmr.pckOsnUtil.ZAQI_showLog('2015','3','APP','user2',0));\n"
     "  dbms_output.put_line(vlmr.pckOsnUtil.ZAQI_showLog('2015','3','APP','user2',0));\nend;",
     "##05 10:15/USER1/LOGIN/|first line|##06 11:00/USER2/LOGOUT/|\n##06 11:00/USER2/LOGOUT/\r\n\nEND"},
    {"pckOsnUtil.ZAQI_showLog in pieces of 2000 with a line longer than 1024",
     {"declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', 'APP_201504.log', 'W', 32767); "
      "utl_file.put_line(f, '##05 10:15/USER1/LOGIN/'); utl_file.put_line(f, rpad('d', 2500, 'd')); "
      "utl_file.put_line(f, '##06 11:00/USER2/LOGOUT/'); utl_file.fclose(f); end;"},
     "declare s varchar2(4000); n integer := 0;\nbegin\n  loop\n    s := vlmr.pckOsnUtil.ZAQI_showLog('2015','4','APP',null,0);\n"
     "    exit when s = 'END' or n > 10;\n    n := n + 1;\n    dbms_output.put_line(length(s) || ' ' || substr(s, 1, 4));\n"
     "  end loop;\nend;",
     "2000 ##05\n553 dddd"},
    {"pckZaqiMemo.instrAllViews", {},
     "select case when vlmr.pckZaqiMemo.instrAllViews('VLMR','NAROCILA_PARTNERJEV','partner_id') > 0 then 'match' end, "
     "vlmr.pckZaqiMemo.instrAllViews('VLMR','NAROCILA_PARTNERJEV','no such text') from dual",
     "match|0"},
    {"getMemoFiltExs", {},
     "select script_counter from zaqi_util.zaqi_exs where zaqi_util.getMemoFiltExs(rowid, 'drop index') = 'T'", "2"},
    {"PCKSTRUKTURE", {"begin ZAQI_UTIL.PCKSTRUKTURE.GETALLSTRUCTURE('VLMR','PR107PAR','TABLE'); end;"},
     "declare l varchar2(4000);\nbegin\n  loop\n    l := ZAQI_UTIL.PCKSTRUKTURE.GETFROMTABLE;\n    exit when l = 'NULL';\n"
     "    dbms_output.put_line(l);\n  end loop;\nend;",
     "###TABLE#PR107PAR#\nATTR_007 VARCHAR2(40) NOT NULL\nVAL1_107 VARCHAR2(200)\nSTAT_107 CHAR(1)\nOPIS_107 VARCHAR2(200)\n"
     "#CON\nSYS_C901021 CHECK(ATTR_007)\nPR107PAR_PK PRIMARY KEY(ATTR_007)\n#IND\nPR107PAR_PK (ATTR_007) UNIQUE\n###END##"},
    {"PCKSTRUKTURE never hands out NULL as a line",
     {"create procedure P_NULL_LINE is\nbegin\nNULL\n;\nend;",
      "begin ZAQI_UTIL.PCKSTRUKTURE.GETALLSTRUCTURE('VLMR','P_NULL_LINE','PROCEDURE'); end;"},
     "declare l varchar2(4000);\nbegin\n  loop\n    l := ZAQI_UTIL.PCKSTRUKTURE.GETFROMTABLE;\n    exit when l = 'NULL';\n"
     "    dbms_output.put_line('[' || l || ']');\n  end loop;\nend;",
     "[###PROCEDURE#P_NULL_LINE#]\n[procedure P_NULL_LINE is]\n[begin]\n[NULL ]\n[;]\n[end;]\n[###END##]"},
    {"ZAQI_DT_COUNT", {"begin ZAQI_DT_COUNT; end;"},
     "select c.tableofdt, c.recofdt from zaqi_util.zaqi_dt_col c where c.idxofdt = (select max(idxofdt) from "
     "zaqi_util.zaqi_dt_main) order by 1",
     "NAROCILA|1000\nPARTNERJI|200\nPOSTAVKE|3000"},
    {"ZAQI_MONITOR", {"begin ZAQI_UTIL.ZAQI_MONITOR; end;"},
     "select count(*) from zaqi_util.zmon_trans where username = user", "1"},
    {"sendtoPipe and readPipe",
     {"begin sendtoPipe('T1', '#/?S1?'); sendtoPipe('T1', ' ?S2?'); sendtoPipe('T1', ''); end;"},
     "declare t varchar2(200);\nbegin\n  for i in 1..4 loop readPipe('T1', 0, t); dbms_output.put_line(nvl(t, '(empty)')); end loop;\nend;",
     "/?S1?\n ?S2?\n(empty)\n(empty)"},
    {"pckSemaphor lists and erases a connection", {"begin\n   vlmr.pcksemaphor.showAllSemaphor;\nend;"},
     "declare RETVRED VARCHAR2(200); n integer;\nbegin\n  select count(*) into n from vlmr.zaqiSemaphor; dbms_output.put_line(n);\n"
     "  vlmr.PCKSEMAPHOR.CLOSEALLCONN(101,RETVRED);\n  dbms_output.put_line(RETVRED);\n"
     "  select count(*) into n from vlmr.zaqi_sem; dbms_output.put_line(n);\nend;",
     "3\nCLOSED 2\n1"},
    {"PCKAUDITKLIENT.setAuditUser and the audit triggers",
     {"update vlmr.pr107par set val1_107 = 'TRUE' where attr_007 = 'Auditing'"},
     "begin\n  vlmr.pckAuditKlient.setAuditUser('ana');\n  update partnerji set naziv = naziv where partner_id = 1;\n"
     "  for r in (select aud_user, aud_akcija, partner_id from zaqi_audit.aud_partnerji) loop\n"
     "    dbms_output.put_line(r.aud_user || ' ' || r.aud_akcija || ' ' || r.partner_id);\n  end loop;\nend;",
     "ANA U 1"},
    {"pckZaqiLog.logOut", {},
     "declare\n  rez VARCHAR2(100);\nbegin\n  rez:=vlmr.pckZaqiLog.logOut(3,'K');\n  dbms_output.put_line(rez);\n"
     "  rez:=vlmr.pckZaqiLog.logOut(99,'K');\n  dbms_output.put_line(rez);\n"
     "  for r in (select log_terminate from zaqi_log where log_counter = 3) loop dbms_output.put_line(r.log_terminate); end loop;\nend;",
     "OK\nNOK\nK"},
    {"FILL_ETL_MDW reports on ZAQI_KOCKA_MESS",
     {"update vlmr.pr107par set val1_107 = '0' where attr_007 = 'KockaKorak'",
      "begin vlmr.FILL_ETL_MDW('ACME', 'TRUE'); end;"},
     "DECLARE\n  cNiz VARCHAR2(100):='*';\nBEGIN\n  WHILE dbms_pipe.receive_message('ZAQI_KOCKA_MESS',0.1)=0 LOOP \n"
     "     dbms_pipe.unpack_message(cNiz); dbms_output.put_line(cNiz);\n  END LOOP;\nEND;",
     "START ACME\nLOAD ARTIKLI FULL\nLOAD NAROCILA FULL\nLOAD PARTNERJI FULL\nLOAD POSTAVKE FULL\nEND ACME"},
    {"FILL_ETL_MDW records its process in the process log and the history",
     {"update vlmr.pr107par set val1_107 = '0' where attr_007 = 'KockaKorak'",
      "begin vlmr.FILL_ETL_MDW('ACME', 'TRUE'); end;"},
     "select l.proces_id || ' ' || l.status || ' ' || nvl(l.trenutnoStanjeProcesa, '-') || ' ' ||\n"
     "       (select count(*) from zgodovina@histlink z where z.proces_id = l.proces_id)\n"
     "  from zgodovina_log@histlink l where l.proces_id = (select max(proces_id) from zgodovina_log@histlink)",
     "3 O - 6"},
    {"DODELIPRAVICE", {"begin VLMR.dodeliPravice('GRANT SELECT ON ARTIKLI TO QPN'); end;"},
     "select privilege from dba_tab_privs where owner = 'VLMR' and table_name = 'ARTIKLI' and grantee = 'QPN'", "SELECT"},
    {"DODELIPRAVICE fails with the statement", {},
     "begin KORNAB.dodeliPravice('GRANT SELECT ON NO_SUCH_TABLE TO QPN'); end;",
     "ORA-00942: table or view does not exist\nORA-06512: at \"KORNAB.DODELIPRAVICE\", line 3\nORA-06512: at line 1"},
};

// Each contract runs as its own instance after SetUp. PCKSTRUKTURE ends its lines with the string
// 'NULL', so a procedure's own NULL line is handed out as 'NULL ' to stay apart from that marker.
// readPipe drops a leading '#' that sendtoPipe sent but keeps a leading space, and both an empty
// message and an empty pipe read as null.
INSTANTIATE_TEST_SUITE_P(Demo, ServerCode, ::testing::ValuesIn(kContracts));

class ServerJobs : public PlsqlTest {
protected:
    // Same VLMR logon with output as ServerCode, for the tests that are not table-driven.
    void SetUp() override
    {
        s = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
        s->enableOutput(100000);
    }
};

// The semaphore and audit servers run as jobs until their shutdown procedure; a job
// without an interval then goes from the queue.
TEST_F(ServerJobs, ServersRunUntilTheirShutdown)
{
    // For each server: the block submitted as a job, the LIKE pattern that finds it in dba_jobs by
    // its upper-cased text, and the block that shuts it down.
    const struct {
        const char* what;
        const char* pattern;
        const char* stop;
    } servers[] = {
        {"begin vlmr.pckSemaphorServer.server; end;", "%PCKSEMAPHORSERVER.SERVER%", "begin\n vlmr.pckSemaphor.ShutdownSemaphor;\nend;"},
        {"begin vlmr.pckAuditServer.server; end;", "%PCKAUDITSERVER.SERVER%", "begin\n        vlmr.PCKAUDITKLIENT.SHUTDOWNAUDIT;\nend;"},
    };
    for (const auto& sv : servers) {
        // A null interval makes a one-time job starting at sysdate; the commit is what lets the
        // job queue see the submission.
        ok({qPrintable(QStringLiteral("declare job binary_integer; begin dbms_job.submit(job,'%1',sysdate,null); commit; end;")
                           .arg(QString::fromUtf8(sv.what)))});
        const QString find = QStringLiteral("select count(*) from dba_jobs where upper(what) like '%1'").arg(QString::fromUtf8(sv.pattern));
        EXPECT_EQ(q(find), QStringLiteral("1"));
        // Waits until the job is running, so the shutdown below is sent while the server runs
        // rather than before it starts.
        ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from dba_jobs_running")) == QLatin1String("1"); }));
        ok({sv.stop});
        // The count falls back to 0 only once the one-time job has finished, so a server that
        // ignores its shutdown fails here.
        EXPECT_TRUE(eventually([&] { return q(find) == QLatin1String("0"); })) << sv.what;
    }
    // The semaphore server recorded what it served.
    ok({"declare job binary_integer; begin dbms_job.submit(job,'begin vlmr.pckSemaphorServer.server; end;',sysdate,null); commit; end;"});
    // The lock request goes onto SEMAPHOR before the shutdown, in that order within one call; the
    // pipe holds the message even if the server has not yet begun reading.
    ok({"declare r integer; begin dbms_pipe.pack_message('LOCK 101 PARTNERJI 17'); r := dbms_pipe.send_message('SEMAPHOR'); end;",
        "begin vlmr.pckSemaphor.ShutdownSemaphor; end;"});
    // No jobs left means the resubmitted server ran and stopped.
    EXPECT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from dba_jobs")) == QLatin1String("0"); }));
    // The request text is stored unchanged in zaqi_lock.
    EXPECT_EQ(q(QStringLiteral("select lockmess from zaqi_util.zaqi_lock")), QStringLiteral("LOCK 101 PARTNERJI 17"));
}

// The session log's cursor with the fields the window reads, for a status from a date,
// and for the users inactive since a date (no login on or after it: all their rows).
TEST_F(ServerJobs, SessionLogCursor)
{
    // terminate is a status, and '?' selects the inactive-users mode; notEQ 'D' inverts the user
    // filter, so 'ANA%' with D gives BOJAN's row. With '?' from 11.05.2010 only BOJAN has no later
    // login; from 03.03.2011 nobody has, so all three rows return; from 01.05.2010 everyone has,
    // so none do.
    const struct {
        const char* terminate;
        const char* dateFrom;
        const char* user;
        const char* notEQ;
        const char* rows;  // user and log row number of each row
    } cases[] = {
        {"A", "01.05.2010", "ANA%", "N", "ANA 1,ANA 3"},
        {"A", "01.05.2010", "ANA%", "D", "BOJAN 2"},
        {"P", "01.05.2010", "ALL", "N", "ANA 3"},
        {"A", "11.05.2010", "ALL", "N", "ANA 3"},
        {"?", "11.05.2010", "ALL", "N", "BOJAN 2"},
        {"?", "03.03.2011", "ALL", "N", "ANA 1,ANA 3,BOJAN 2"},
        {"?", "01.05.2010", "ALL", "N", ""},
    };
    for (const auto& c : cases) {
        auto text = [](const char* v) { return ora::Value::text(QString::fromUtf8(v)); };
        // The bind order follows the procedure's parameters; the cursor out bind is last, at index
        // 7, where it is read back.
        std::vector<ora::Bind> binds{bind("terminate", ora::Type::Varchar2, ora::BindDirection::In, text(c.terminate)),
                                     bind("dateFrom", ora::Type::Varchar2, ora::BindDirection::In, text(c.dateFrom)),
                                     bind("userIpl", ora::Type::Varchar2, ora::BindDirection::In, text(c.user)),
                                     bind("postaja", ora::Type::Varchar2, ora::BindDirection::In, text("ALL")),
                                     bind("modul", ora::Type::Varchar2, ora::BindDirection::In, text("ALL")),
                                     bind("notEQ", ora::Type::Varchar2, ora::BindDirection::In, text(c.notEQ)),
                                     bind("ord", ora::Type::Varchar2, ora::BindDirection::In, text("UPORABNIK")),
                                     bind("curs", ora::Type::Cursor, ora::BindDirection::Out)};
        ASSERT_EQ(q(QStringLiteral("begin\nvlmr.pckZaqiLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,"
                                   ":notEQ,:ord,:curs);\nend;"),
                    binds),
                  QStringLiteral("OK"));
        std::shared_ptr<ora::BackendCursor> cursor = binds[7].value.asCursor();
        ASSERT_TRUE(cursor);
        QStringList names;
        for (const ora::ColumnInfo& col : cursor->columns())
            names << col.name;
        // The window reads the fields by these names, so both their order and their spelling are
        // checked.
        EXPECT_EQ(names.join(QLatin1Char(',')),
                  QStringLiteral("LOG_TERMINATE,LOG_IPLUSER,LOG_OSUSER,LOG_STATION,LOG_DATEFROM,LOG_DATETO,LOG_TIME,"
                                 "LOG_LOGINFROM,LOG_CONN,LOG_COUNTER,LOG_MODULE,LOG_VERSION,LOG_BLOCK_GETS,"
                                 "LOG_BLOCK_CHANGES,LOG_CONSISTENT_GETS,LOG_CONSISTENT_CHANGES,LOG_PHYSICAL_READS"));
        // The cursor the procedure opened still gives its rows to the client.
        std::vector<ora::Row> rows;
        // Fetches in batches of 100 until fetch returns false.
        while (cursor->fetch(100, rows)) {
        }
        QStringList got;
        for (const ora::Row& r : rows)
            got << r[1].asText() + QLatin1Char(' ') + QString::number(r[9].asInteger());
        EXPECT_EQ(got.join(QLatin1Char(',')), QString::fromUtf8(c.rows)) << c.terminate << " " << c.dateFrom;
    }
}

// The table-refresh block with its pipe calls runs on one session while another reads
// the progress from the pipe REFRESH as the refresh window reads it.
TEST(RefreshPipe, ProgressArrivesOnTheOtherSession)
{
    // Two separate sessions: the worker runs the refresh and holds its transaction and lock, while
    // the window polls the pipe.
    auto worker = logon();
    auto window = logon();
    const char* setup[] = {
        "create table src (id number, code varchar2(10), val varchar2(20), datumipl date, primary key (id, code))",
        "create table dst (id number, code varchar2(10), val varchar2(20), datumipl date, primary key (id, code))",
        "insert into src select level, 'C' || mod(level, 3), 'v' || level, sysdate from dual connect by level <= 230",
        "insert into dst select level * 2, 'C' || mod(level * 2, 3), 'old', sysdate from dual connect by level <= 140",
        "insert into dst values (1000, 'X', 'gone', null)", "commit"};
    // A setup statement passes unless its answer begins with ORA-. src gets ids 1 to 230; dst gets
    // the even ids 2 to 280 with val 'old' and the same code rule, plus row 1000 'X'.
    for (const char* st : setup)
        ASSERT_FALSE(run(*worker, QString::fromUtf8(st)).startsWith(QLatin1String("ORA-"))) << st;
    // The block creates REFRESH, purges it, resets the buffer and sends one empty message before
    // it locks DST, then reports every 100 rows and once more at the end with a message starting
    // '#/'.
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
BEGIN
  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);
  dbms_pipe.purge('REFRESH');
  dbms_pipe.reset_buffer;
  rt:=dbms_pipe.send_message('REFRESH');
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
            sendtoPipe('REFRESH','# ?+'||substr(to_char(rS.ID)||'  '||rS.CODE||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cOrig;
    IF intST=100 THEN 
       intST:=1;
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');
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
       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');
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
            sendtoPipe('REFRESH','# ?-'||substr(to_char(rD.ID)||'  '||rD.CODE||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');
      END;
    END if;
    close cPravaDelete;
  END loop;
  close cOrigDelete;
  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');
  END;)";
    QString result;
    // The block occupies the worker session until it ends, so it runs on its own thread; result is
    // read only after join.
    std::thread t([&] { result = run(*worker, QString::fromUtf8(block)); });
    // The window's poll: readPipe with a wait of one second until the end message.
    QStringList messages;
    // Up to 60 one-second polls. An empty answer, from the block's first empty message or a wait
    // that times out, is skipped, and a message starting with '/' ends the loop.
    for (int polls = 0; polls < 60; ++polls) {
        std::vector<ora::Bind> binds{bind("outniz", ora::Type::Varchar2, ora::BindDirection::Out)};
        ASSERT_EQ(run(*window, QStringLiteral("begin\n  readPipe(\'REFRESH\',1,:outniz);\nend;"), &binds), QStringLiteral("OK"));
        const QString text = binds[0].value.asText();
        if (text.isEmpty())
            continue;
        messages << text;
        if (text.startsWith(QLatin1Char('/')))
            break;
    }
    t.join();
    EXPECT_EQ(result, QStringLiteral("OK"));
    // Insert phase: st is 101 when intST first reaches 100; the even ids up to 101 give 50
    // updates, since 'old' differs, and the odd ones 51 inserts; by 201 there are 100 and 101, and
    // all 230 give 115 and 115. DST then holds 230 + 25 even ids from 232 to 280 + row 1000 = 256
    // rows, so delete messages fall at st 330 and 430 and the end at 486, with 26 deletions.
    EXPECT_EQ(messages, QStringList({QStringLiteral(" ?S101?U50?I51?"), QStringLiteral(" ?S201?U100?I101?"),
                                     QStringLiteral(" ?S330?D26?"), QStringLiteral(" ?S430?D26?"),
                                     QStringLiteral("/?S486?U115?I115?D26?")}));
    // Both minus queries empty means DST now matches SRC in id, code and val.
    EXPECT_EQ(run(*worker, QStringLiteral("select count(*) from (select id, code, val from src minus select id, code, val from dst)")),
              QStringLiteral("0"));
    EXPECT_EQ(run(*worker, QStringLiteral("select count(*) from (select id, code, val from dst minus select id, code, val from src)")),
              QStringLiteral("0"));
    // The block never commits, so the worker is still in its transaction; its own queries above
    // already see the changes.
    EXPECT_TRUE(worker->inTransaction());
}

}  // namespace
