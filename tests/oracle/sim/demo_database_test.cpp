// The demo database: its users log on with their documented passwords, the utility and
// application schemas answer the program's own statements, and a file-backed demo
// database keeps its changes while sim:memory always starts fresh.
#include "simtest.h"

#include "oracle/sim/seed.h"
#include "oracle/sim/simbackend.h"

#include <QTemporaryDir>

using namespace simtest;

namespace {

// One logon pair for the parameterized logon test. The password is given as listed, and the test
// lowercases it before use, so each case shows that the lowercased form is accepted.
struct DemoUser {
    const char* user;
    const char* password;
};

// Googletest finds this overload by argument lookup and uses it to print a parameter, so test
// output names each case by its user alone and the password is not printed.
void PrintTo(const DemoUser& u, std::ostream* os) { *os << u.user; }

// The fixture holds no state of its own; each instance receives one DemoUser through GetParam().
class DemoUsers : public ::testing::TestWithParam<DemoUser> {};

TEST_P(DemoUsers, LogOnWithTheirPasswords)
{
    const DemoUser& u = GetParam();
    // The user name stays uppercase while the password is lowercased. The next query must echo the
    // name in its listed uppercase form, e.g. "VLMR".
    auto s = logon(QString::fromLatin1(u.user), QString::fromLatin1(u.password).toLower());
    EXPECT_EQ(run(*s, QStringLiteral("select user from dual")), QString::fromLatin1(u.user));
    // Every user of the program may read the dictionary.
    EXPECT_EQ(run(*s, QStringLiteral("select count(*) from all_users where username='VLMR'")), QStringLiteral("1"));
    // The first session is closed before the second attempt. The wrong-password logon must throw
    // ora::OracleError; if logon returns instead, ADD_FAILURE records the failure, the test goes
    // on, and the returned session is dropped unused.
    s->logoff();
    try {
        logon(QString::fromLatin1(u.user), QStringLiteral("wrong"));
        ADD_FAILURE() << "logged on with a wrong password";
    } catch (const ora::OracleError& e) {
        // Only code 1017 passes: an OracleError with any other code fails here, and an exception
        // of any other type leaves the test.
        EXPECT_EQ(e.code(), 1017);
    }
}

// Five users are listed, and every one but SYSTEM uses its own name as password. SYS is not in the
// list; its logon in SysDba mode is tested below.
INSTANTIATE_TEST_SUITE_P(Demo, DemoUsers,
                         ::testing::Values(DemoUser{"SYSTEM", "MANAGER"}, DemoUser{"VLMR", "VLMR"},
                                           DemoUser{"KORNAB", "KORNAB"}, DemoUser{"ZAQI_UTIL", "ZAQI_UTIL"},
                                           DemoUser{"ZAQI_AUDIT", "ZAQI_AUDIT"}));

// Builds the LogonInfo by hand instead of calling logon(), so the connect mode can be set; the
// database is named explicitly as sim:memory.
TEST(DemoUsers, SysLogsOnAsSysdba)
{
    ora::LogonInfo l;
    l.user = QStringLiteral("SYS");
    l.password = QStringLiteral("change_on_install");
    l.database = QStringLiteral("sim:memory");
    l.mode = ora::ConnectMode::SysDba;
    // sim::backend().connect returns the session that run() and logoff() then use, as logon() does
    // in the other tests.
    auto s = sim::backend().connect(l);
    EXPECT_EQ(run(*s, QStringLiteral("select user from dual")), QStringLiteral("SYS"));
    s->logoff();
}

// One statement the program sends, with the user who runs it. Binds are name/value pairs that all
// become text values. Expected is the result as run() renders it: rows joined by newlines and
// columns by '|', "N rows" after DML, "OK" after DDL or EXPLAIN PLAN, the ORA message when the
// statement fails, and an empty string when a query finds no rows.
struct ProgramStatement {
    const char* name;
    const char* user;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> binds;
    const char* expected;
};

// Failure output shows the statement text rather than the case name.
void PrintTo(const ProgramStatement& c, std::ostream* os) { *os << c.sql; }

class DemoSchemas : public ::testing::TestWithParam<ProgramStatement> {};

TEST_P(DemoSchemas, AnswerTheProgramsStatements)
{
    const ProgramStatement& c = GetParam();
    const QString user = QString::fromLatin1(c.user);
    // Every case opens its own session. The password rule mirrors the DemoUsers list: SYSTEM uses
    // MANAGER and every other user uses its own name.
    auto s = logon(user, user == QLatin1String("SYSTEM") ? QStringLiteral("MANAGER") : user);
    std::vector<ora::Bind> binds;
    for (const auto& [name, value] : c.binds)
        binds.push_back(in(QString::fromLatin1(name), ora::Value::text(QString::fromUtf8(value))));
    // Streaming c.sql puts the statement into the failure message beside the two compared strings.
    EXPECT_EQ(run(*s, QString::fromUtf8(c.sql), binds), QString::fromUtf8(c.expected)) << c.sql;
    // No commit is issued before logoff. ScriptNames expects only DEMO_INSTALL|3, although
    // ScriptInsert inserts a script named NEW that would sort first under the descending order. So
    // no case may rely on what another case wrote.
    s->logoff();
}

// Statements against zaqi_util. ParameterUpdate finds no OracleVersion row and reports 0 rows.
// NextInstallation returns both maxima on one row as "2|DEMO". TableLengths shows to_char padding
// with '999,999,999', e.g. 1000 as "       1,000". The lambda names each test after its name
// field, so names must stay unique within the suite and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    UtilitySchema, DemoSchemas,
    ::testing::Values(
        ProgramStatement{"ParameterUpdate", "SYSTEM",
                         " update zaqi_util.velmoraSys \n   set sysVred='10.2', sysOpis='Server'\n where sysSprem='OracleVersion'",
                         {}, "0 rows"},
        ProgramStatement{"ParameterInsert", "SYSTEM",
                         " insert into zaqi_util.velmoraSys \n   values('Demo','1','A demo parameter')", {}, "1 rows"},
        ProgramStatement{"ScriptInsert", "VLMR",
                         " insert into zaqi_util.zaqi_exs (script_name,script_counter,script_stat,script_cont,script_err,"
                         "script_owner,script_date) values (:script_name,:script_counter,'N',:script_cont,null,"
                         ":script_owner,sysdate)",
                         {{"script_name", "NEW"}, {"script_counter", "1"}, {"script_cont", "select 1 from dual"},
                          {"script_owner", "VLMR"}},
                         "1 rows"},
        ProgramStatement{"ScriptNames", "VLMR",
                         " select  /*+ INDEX(zaqi_exs, ZAQI_EX1)*/ script_name,count(*) from zaqi_util.zaqi_exs group by "
                         "script_name order by script_name desc",
                         {}, "DEMO_INSTALL|3"},
        ProgramStatement{"History", "VLMR", "insert into zaqi_util.zaqi_hist (hist_zpst, hist_ukaz, hist_user) values (0,'0',user)",
                         {}, "1 rows"},
        ProgramStatement{"Projects", "VLMR", "select project from zaqi_util.zaqi_pl group by project order by project", {},
                         "DEMO\nDIRECTORY"},
        ProgramStatement{"Templates", "VLMR", "select tpl_sifra, tpl_desc from zaqi_util.zaqi_pl_tpl where tpl_sifra like :template",
                         {{"template", "EX%"}}, "EXC|Exception handler"},
        ProgramStatement{"SystemParameters", "SYSTEM",
                         "select xxx.param_ime, xxx.param_tip from zaqi_util.sistemski_parametri xxx\nwhere  "
                         "param_partner=:partner and param_ime like :vred order by 1",
                         {{"partner", "SETUP"}, {"vred", "%"}}, "ROK_PLACILA|N\nVALUTA|C\nZACETEK_LETA|D"},
        ProgramStatement{"InstallationDescriptions", "SYSTEM",
                         "select xxx.inst_instance, xxx.inst_version from zaqi_util.zaqi_inst xxx\nwhere inst_desc like :uporabnik",
                         {{"uporabnik", "%"}}, "DEMO|10.2.0.4"},
        ProgramStatement{"NextInstallation", "SYSTEM",
                         "select max(userIndex) userIndex , max(instance) instance\nfrom zaqi_util.zaqi_instalations", {},
                         "2|DEMO"},
        ProgramStatement{"RefreshErrors", "VLMR",
                         "insert into zaqi_util.zaqi_err (error_type,error_cont) values (:t,:c)",
                         {{"t", "INSERT"}, {"c", "ORA-00001"}}, "1 rows"},
        ProgramStatement{"LockHistory", "SYSTEM", "delete zaqi_util.zaqi_lock\nwhere lockDate<to_date(:datum,'DD.MM.YYYY')",
                         {{"datum", "01.01.2011"}}, "0 rows"},
        ProgramStatement{"Warnings", "SYSTEM",
                         "select messType, Priority, deleted, messTxt\nfrom ZAQI_UTIL.ZMON_WARNING\nwhere deleted='N'\n"
                         "ORDER BY Priority,writeDate",
                         {}, "TS_FREESPACE|1|N|Tablespace TOOLS has less than 100 MB free"},
        ProgramStatement{"MonitorParameters", "SYSTEM",
                         "select param.TS_MALAMEJA, param.DT_OWNERS, param.DT_TIMEFROM from  ZAQI_UTIL.ZMON_PARAM param", {},
                         "20|VLMR,KORNAB|22"},
        ProgramStatement{"LongQueries", "SYSTEM",
                         "select * from zaqi_util.zMon_longQU\nwhere upper(qu) like '%SELECT%'\norder by rowsPerExec desc", {}, ""},
        ProgramStatement{"Snapshots", "SYSTEM",
                         "select max(idxOfDT) stevec, '1' vrsta  from zaqi_util.zaqi_dt_main where idxOfDT <\n"
                         "(select min(idxOfDT)  from zaqi_util.zaqi_dt_main\nwhere dateofDT between to_date(:DatOD,'DD.MM.YYYY') "
                         "and to_date(:DatDO,'DD.MM.YYYY'))\nunion\nselect max(idxOfDT) stevec,'2' vrsta  from "
                         "zaqi_util.zaqi_dt_main\nwhere dateofDT between to_date(:DatOD,'DD.MM.YYYY') and "
                         "to_date(:DatDO,'DD.MM.YYYY')",
                         {{"DatOD", "1.5.2010"}, {"DatDO", "1.6.2010"}}, "1|1\n6|2"},
        ProgramStatement{"TableLengths", "SYSTEM",
                         "select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT  \nfrom "
                         "zaqi_util.zaqi_dt_col \nwhere idxOfDT between 5 and 6\nand ('*'='*' or  instr( 'X',tableOfDT)>0  )\n"
                         "order by tableOfDT,idxOfDT",
                         {}, "5|NAROCILA|1000|       1,000\n6|NAROCILA|1080|       1,080\n5|PARTNERJI|200|         200\n"
                             "6|PARTNERJI|210|         210\n5|POSTAVKE|3000|       3,000\n6|POSTAVKE|3240|       3,240"},
        ProgramStatement{"Plan", "SYSTEM", "EXPLAIN PLAN INTO ZAQI_UTIL.ZAQI_PLAN_TABLE FOR select * from vlmr.partnerji", {},
                         "OK"}),
    [](const ::testing::TestParamInfo<ProgramStatement>& info) { return std::string(info.param.name); });

// Statements against the application schemas. VLMR's cases use bare names such as pr107par,
// resolved in its own schema, while SYSTEM qualifies them with vlmr. ForeignKeyHolds expects the
// error text itself as the result, so run() reports a failed statement by its message. Sequence
// expects 1001 from the first nextval of a fresh session. The two @histlink cases read through a
// database link.
INSTANTIATE_TEST_SUITE_P(
    ApplicationSchema, DemoSchemas,
    ::testing::Values(
        ProgramStatement{"HeaderParameter", "SYSTEM",
                         "select val1_107 value from vlmr.pr107par where attr_007='aiOrganizationBPI'", {}, "DEMO"},
        ProgramStatement{"LockingParameters", "VLMR",
                         "select attr_007, val1_107 from pr107par where attr_007 in ('aiLockingMode','LockEnabled',"
                         "'AlarmEnabled','Auditing') and stat_107='1' order by 1",
                         {}, "AlarmEnabled|TRUE\nAuditing|FALSE\nLockEnabled|TRUE\naiLockingMode|LockingModeNew"},
        ProgramStatement{"LockingParameterSave", "VLMR",
                         "update pr107par  set val1_107=:val where attr_007=:attr and stat_107='1'",
                         {{"val", "LockingModeOld"}, {"attr", "aiLockingMode"}}, "1 rows"},
        ProgramStatement{"SemaphoreModel", "SYSTEM", "select * from vlmr.zaqi_alm", {}, "ALARM101|NAROCILO|250"},
        ProgramStatement{"Semaphores", "SYSTEM",
                         "select  conn_sem,user_sem, tip__sem,vred_sem from vlmr.zaqi_sem\nwhere  user_sem like :upor and\n"
                         "(:conn=0 or conn_sem=:conn) and\ntip__sem like :tip and\nvred_sem like :vred",
                         {{"upor", "%"}, {"conn", "101"}, {"tip", "%"}, {"vred", "%"}},
                         "101|ANA|PARTNERJI|17\n101|ANA|NAROCILA|250"},
        ProgramStatement{"OldModel", "SYSTEM", "select count(*) from vlmr.zaqiSemaphor", {}, "0"},
        ProgramStatement{"Rows", "KORNAB", "select count(*) stevec from VLMR.POSTAVKE", {}, "3000"},
        ProgramStatement{"OrdersOfPartners", "VLMR",
                         "select count(*), count(distinct partner_id) from narocila_partnerjev where kraj='Celje'", {},
                         "250|50"},
        ProgramStatement{"CompositeKey", "VLMR", "select empno, adr_no, city from emp_adr where empno=7566 order by adr_no",
                         {}, "7566|1|Ljubljana\n7566|2|Maribor"},
        ProgramStatement{"ForeignKeyHolds", "VLMR", "insert into narocila (narocilo_id, partner_id, datum) values (5000, 999, sysdate)",
                         {}, "ORA-02291: integrity constraint (VLMR.NAROCILA_PARTNERJI_FK) violated - parent key not found"},
        ProgramStatement{"Sequence", "VLMR", "select narocila_seq.nextval from dual", {}, "1001"},
        ProgramStatement{"Postings", "KORNAB", "select count(*), count(distinct konto) from knjizbe", {}, "500|40"},
        ProgramStatement{"LoadHistoryOverTheLink", "SYSTEM",
                         "select proces_id, Status from zgodovina_log@histlink\n"
                         "where proces_id= ( select max(proces_id)  from zgodovina_log@histlink)",
                         {}, "2|N"},
        ProgramStatement{"FailedLoadSteps", "SYSTEM",
                         "select zgodovina_id, aktivnost, status from zgodovina@histlink\nwhere proces not in "
                         "('LOGOUT','LOGIN') and\n(:status='%' or substr(status,1,3)='NOK' )\nORDER BY ZGODOVINA_ID DESC",
                         {{"status", "NOK"}}, "8|Nalaganje dela 2|NOK: ORA-01653"}),
    [](const ::testing::TestParamInfo<ProgramStatement>& info) { return std::string(info.param.name); });

TEST(DemoDatabase, SeedScriptsRunInTheOrderOfTheirNames)
{
    // seedScriptNames supplies the names whose listed order the test checks.
    const QStringList names = sim::seedScriptNames();
    ASSERT_GE(names.size(), 4);
    QStringList sorted = names;
    // QStringList::sort compares case-sensitively as text, so numeric prefixes sort by characters:
    // "10_users.sql" comes before "9_x.sql". The list must already be in this order, hold at least
    // four names, and start with the users script.
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.first().endsWith(QStringLiteral("10_users.sql")));
}

TEST(DemoDatabase, FileBackedDatabaseKeepsItsChanges)
{
    // QTemporaryDir deletes its directory when it goes out of scope at the end of the test, so the
    // database file lasts only for this test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name is the sim: prefix followed by a file path, rather than sim:memory.
    const QString db = QStringLiteral("sim:") + dir.filePath(QStringLiteral("demo.db"));
    {
        // The inner block ends the first session's lifetime before the server is looked up below.
        auto s = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"), db);
        EXPECT_EQ(run(*s, QStringLiteral("create table kept (a number)")), QStringLiteral("OK"));
        EXPECT_EQ(run(*s, QStringLiteral("insert into kept values (7)")), QStringLiteral("1 rows"));
        EXPECT_EQ(run(*s, QStringLiteral("update pr107par set val1_107='Changed' where attr_007='aiCity'")),
                  QStringLiteral("1 rows"));
        // The commit comes before logoff because the checks after reopening need the new row and
        // the update to be in the file.
        s->commit();
        s->logoff();
    }
    ASSERT_FALSE(sim::Server::find(db));  // closed with its last session
    // Since the server was closed, this logon has to open the file again rather than reuse a
    // server still in memory; the row and the update must both come back.
    auto again = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"), db);
    EXPECT_EQ(run(*again, QStringLiteral("select a from kept")), QStringLiteral("7"));
    EXPECT_EQ(run(*again, QStringLiteral("select val1_107 from pr107par where attr_007='aiCity'")), QStringLiteral("Changed"));
    again->logoff();

    // A logon with no database argument goes to the default database. It must show neither the
    // KEPT table nor the changed aiCity value, which there is still "1000 Ljubljana", so the
    // changes stayed in the file.
    auto fresh = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"));
    EXPECT_EQ(run(*fresh, QStringLiteral("select count(*) from user_tables where table_name='KEPT'")), QStringLiteral("0"));
    EXPECT_EQ(run(*fresh, QStringLiteral("select val1_107 from pr107par where attr_007='aiCity'")),
              QStringLiteral("1000 Ljubljana"));
    fresh->logoff();
}

}  // namespace
