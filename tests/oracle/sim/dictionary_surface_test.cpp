// The dictionary and V$ reads of the program, as its windows send them, against the demo
// database: each row is a statement with its bind values and the rows Oracle returns.
#include "simtest.h"

#include <QStringList>

using namespace simtest;

namespace {

// One dictionary or V$ read. Binds are all text. Expected follows what q() returns: rows joined by
// '\n', columns by '|', nulls as empty fields, and an empty string when no row comes back.
struct SurfaceCase {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> binds;  // text values
    const char* expected;
    bool anyOrder = false;  // the statement does not order its rows
};

// Failure output shows the statement text, not the case name.
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.sql; }

// Test names come from the name field, so each must be unique within its instantiation and made
// only of letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<SurfaceCase>& info) { return info.param.name; }

// Combines SimTest, which supplies q(), with WithParamInterface rather than TestWithParam, so
// every case runs on the SimTest fixture.
class ServerSurface : public SimTest, public ::testing::WithParamInterface<SurfaceCase> {};

// Compares rows as a multiset: whole lines are sorted, never the columns within a line.
// "KONTI\nKNJIZBE" and "KNJIZBE\nKONTI" both become "KNJIZBE\nKONTI". Empty text splits into one
// empty line and comes back as "". A duplicated row counts twice, so a missing duplicate still
// fails.
QString sortedLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

TEST_P(ServerSurface, AnswersAsOracle)
{
    // Each case runs on the fixture's session without logging on again; only the statement and its
    // binds vary.
    const SurfaceCase& c = GetParam();
    std::vector<ora::Bind> binds;
    // An empty value such as indexName or upor reaches the statement as an empty text bind. The
    // cases using it expect Oracle's rule that an empty string is NULL, so ':x is null' holds for
    // them.
    for (const auto& [name, value] : c.binds)
        binds.push_back(in(QString::fromLatin1(name), ora::Value::text(QString::fromUtf8(value))));
    // q() executes with the built binds and returns the rendered rows, or an empty string when
    // none match.
    const QString result = q(QString::fromUtf8(c.sql), binds);
    // Only cases marked anyOrder get the sorted comparison. Every other case is compared row for
    // row in the order the rows come back, so its expected text fixes that order.
    if (c.anyOrder)
        EXPECT_EQ(sortedLines(result), sortedLines(QString::fromUtf8(c.expected))) << c.sql;
    else
        EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.sql;
}

// Reads of the main window. LastVersionCheck appends ',' to each script name and looks for it in
// the bind: 'DEMO_INSTALL,' occurs in 'OTHER,DEMO_INSTALL,', giving 1. Without the bind's final
// comma, the last listed name could never match. AuditLink shows that the link's host is itself a
// sim: database name. UtilityParameter finds no OracleVersion row and yields an empty string.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, ServerSurface,
    ::testing::Values(
        SurfaceCase{"TableTest",
                    "select count(*) stevilo from dba_tables\nwhere owner=:lastnik and table_name=:tabela",
                    {{"lastnik", "ZAQI_UTIL"}, {"tabela", "SISTEMSKI_PARAMETRI"}},
                    "1"},
        SurfaceCase{"AuditTablesOfVlmr",
                    "select count(*) vseh from dba_tables where owner='VLMR' and  table_name like 'AUD_%'", {}, "6"},
        SurfaceCase{"MonitorTables",
                    "select count(*) stev from dba_tables where owner='ZAQI_UTIL' and  table_name like 'ZMON_%' ", {},
                    "4"},
        SurfaceCase{"TableLengthTables",
                    "select count(*) stev from dba_tables where owner='ZAQI_UTIL' and  table_name like 'ZAQI_DT_%' ",
                    {}, "3"},
        SurfaceCase{"AuditLink",
                    "select username,host from dba_db_links where owner='VLMR' and db_link='DQZHLQAO'", {},
                    "ZAQI_AUDIT|sim:memory:AUDIT"},
        SurfaceCase{"ObjectStatus",
                    "select status from dba_objects where object_name='PR107PAR'\n       and owner='VLMR'", {},
                    "VALID"},
        SurfaceCase{"Compatible", "select value from v$parameter where name='compatible'", {}, "10.2.0.4.0"},
        SurfaceCase{"Version", "select * from V$VERSION where upper(banner) like 'ORACLE%'", {},
                    "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Prod"},
        SurfaceCase{"UtilityParameter",
                    " select sysVred,sysOpis from zaqi_util.velmoraSys \n   where sysSprem=:sprem",
                    {{"sprem", "OracleVersion"}},
                    ""},
        SurfaceCase{"LastVersionCheck",
                    "select count(*) nasel from\n (select script_name  from zaqi_util.zaqi_exs where script_stat='X' "
                    "group by script_name) aa where instr(:dovoljeno,script_name||',')>0",
                    {{"dovoljeno", "OTHER,DEMO_INSTALL,"}},
                    "1"},
        SurfaceCase{"ApplicationParameter",
                    "select val1_107 value from vlmr.pr107par where attr_007='aiOrganization'", {}, "Demo d.o.o."},
        SurfaceCase{"InstallationOfUser",
                    "select instance,userIndex,user_VLMR,USER_KORNAB,pass_vlmr,pass_kornab\n"
                    "  from ZAQI_UTIL.ZAQI_INSTALATIONS where (user_vlmr=:upor or user_kornab=:upor)",
                    {{"upor", "KORNAB"}},
                    "DEMO|1|VLMR|KORNAB|VLMR|KORNAB"}),
    caseName);

// Worksheet reads. CompileErrors goes to the base tables sys.obj$ and sys.error$ for the current
// schema and expects no errors. Describe's decode gives precision and scale for NUMBER and length
// otherwise: ARTIKEL_ID renders 10|0, NAZIV 60 with an empty scale, and ENOTA's default keeps its
// quotes as 'KOS'. In IndexesWithoutConstraint the empty indexName disables that filter; NOT
// EXISTS drops indexes named after a constraint, leaving the two plain NAROCILA indexes.
// SessionNumber expects exactly one active session of the current user.
INSTANTIATE_TEST_SUITE_P(
    Worksheet, ServerSurface,
    ::testing::Values(
        SurfaceCase{"CompileErrors",
                    "select  o.name object, e.line line,e.position# position,e.text text\n from sys.obj$ o, sys.error$ e\n"
                    " where o.obj#=e.obj#\n and  o.type# in (4,7,8,9,11,12)\n and o.owner#=userenv('SCHEMAID')\n"
                    " and o.mtime >= to_date(:trenCas,'DD.MM.YYYY')\n order by o.name,line",
                    {{"trenCas", "01.01.2000"}},
                    ""},
        SurfaceCase{"Describe",
                    "select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
                    "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
                    "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default \n"
                    " from all_tab_columns \nwhere owner='VLMR' and table_name='ARTIKLI' order by column_id",
                    {},
                    "ARTIKEL_ID|NUMBER|10|0|N|\nSIFRA|VARCHAR2|20||N|\nNAZIV|VARCHAR2|60||N|\nENOTA|VARCHAR2|5||Y|'KOS'\n"
                    "CENA|NUMBER|12|2|Y|"},
        SurfaceCase{"CallBuilderObjects",
                    "select owner,object_type,object_name,timestamp from all_objects\n"
                    "where owner like :upor  and object_name like :objekt and \n object_type in ('PROCEDURE','FUNCTION')\n"
                    "order by object_type,object_name",
                    {{"upor", "ZAQI_AUDIT"}, {"objekt", "%"}},
                    ""},
        SurfaceCase{"SelectBuilderTables",
                    "SELECT owner,table_name,tablespace_name FROM  ALL_TABLES\nWHERE OWNER like :upor AND\n"
                    "              TABLE_NAME like :tabela\n order by owner,table_name",
                    {{"upor", "KORNAB"}, {"tabela", "K%"}},
                    "KORNAB|KNJIZBE|VLMR_PR\nKORNAB|KONTI|VLMR_PR"},
        SurfaceCase{"SelectBuilderColumns",
                    "SELECT *  FROM  ALL_TAB_COLUMNS\nWHERE OWNER=:upor AND\n              TABLE_NAME= :tabela \n"
                    "order by column_id",
                    {{"upor", "KORNAB"}, {"tabela", "KONTI"}},
                    "KORNAB|KONTI|KONTO|VARCHAR2|||10|||N|1|||||||||||CHAR_CS|10|NO|NO||10|B|NO|YES|NONE\n"
                    "KORNAB|KONTI|NAZIV|VARCHAR2|||60|||N|2|||||||||||CHAR_CS|60|NO|NO||60|B|NO|YES|NONE\n"
                    "KORNAB|KONTI|VRSTA|CHAR|||1|||Y|3|3|'B'|||||||||CHAR_CS|1|NO|NO||1|B|NO|YES|NONE"},
        SurfaceCase{"IndexesWithoutConstraint",
                    "select table_name,index_name from all_indexes\n   where (:oper is null or owner= :oper )and \n"
                    "              (:indexName is null or index_name like :indexName )and\n"
                    "             (:tableName is null or table_name like :TableName )\n\n"
                    "and NOT EXISTS (select constraint_name from all_constraints\n    where owner=all_indexes.owner and\n"
                    "               constraint_name=all_indexes.index_name)\norder by table_name,index_name",
                    {{"oper", "VLMR"}, {"indexName", ""}, {"tableName", "NAROCILA%"}},
                    "NAROCILA|NAROCILA_DATUM_IX\nNAROCILA|NAROCILA_PARTNER_IX"},
        SurfaceCase{"SessionNumber",
                    "select count(*) FROM gv$session \n   WHERE user#=uid and status='ACTIVE'  and last_call_et=0\n      ",
                    {}, "1"},
        SurfaceCase{"StatementStatistics",
                    "select count(*) from v$sess_io where sid=(select sid from v$session where username=user)", {},
                    "1"}),
    caseName);

// Script and browser reads. Users lists ten accounts in name order. TablesOfOwner,
// TablesWithColumn and KeyColumns have no order by, so they compare unordered. PrimaryKeyColumns
// follows key position, giving EMPNO before ADR_NO. ReferencingForeignKeys finds
// POSTAVKE_NAROCILA_FK as the only key pointing at NAROCILA's primary key. In Sequences the bind
// 'ALL' makes the first branch true, so the like filter is skipped. LargeRollbackSegmentOffline
// and OwnLinks expect no rows.
INSTANTIATE_TEST_SUITE_P(
    ScriptsAndBrowsers, ServerSurface,
    ::testing::Values(
        SurfaceCase{"Users", "SELECT USERNAME FROM ALL_USERS\norder by USERNAME", {},
                    "KORNAB\nKTEP2\nSYS\nSYSTEM\nV2ANA\nV2JANEZ\nVLMR\nVTEP2\nZAQI_AUDIT\nZAQI_UTIL"},
        SurfaceCase{"TablesOfOwner", "select table_name from all_tables\nwhere owner=:upor", {{"upor", "KORNAB"}},
                    "KNJIZBE\nKONTI\nZGODOVINA\nZGODOVINA_LOG", true},
        SurfaceCase{"PrimaryKeyColumns",
                    "select  pk.column_name,cl.data_type from all_cons_columns pk,all_tab_columns cl\n"
                    "    where pk.owner=:upor and pk.constraint_name= \n"
                    "        (select constraint_name  from all_constraints\n"
                    "            where owner=:upor and table_name=:tabela and constraint_type='P')\n"
                    "    and cl.owner=:upor and cl.table_name=:tabela and cl.column_name=pk.column_name\n"
                    "order by position",
                    {{"upor", "VLMR"}, {"tabela", "EMP_ADR"}},
                    "EMPNO|NUMBER\nADR_NO|NUMBER"},
        SurfaceCase{"TablesWithColumn",
                    "select table_name from all_tab_columns\n  where owner=:upor and column_name =:kolona",
                    {{"upor", "VLMR"}, {"kolona", "PARTNER_ID"}},
                    "AUD_PARTNERJI\nNAROCILA\nNAROCILA_PARTNERJEV\nPARTNERJI", true},
        SurfaceCase{"OptionalScriptColumns",
                    "select count(*)  stevec from dba_tab_columns\nwhere owner='ZAQI_UTIL' and table_name='ZAQI_EXS' and\n"
                    "column_name in ('SCRIPT_OWNER','SCRIPT_DATE')",
                    {}, "2"},
        SurfaceCase{"ReferencingForeignKeys",
                    "select fk.owner,fk.table_name,fk.constraint_name\n   from all_constraints fk,all_constraints pk\n"
                    "  where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and\n"
                    "               fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name",
                    {{"upor", "VLMR"}, {"tabela", "NAROCILA"}},
                    "VLMR|POSTAVKE|POSTAVKE_NAROCILA_FK"},
        SurfaceCase{"LargeRollbackSegmentOffline",
                    "select * from v$rollstat  where usn in\n (select usn  from v$rollname where name=:largeRB)",
                    {{"largeRB", "LARGERB"}}, ""},
        SurfaceCase{"InvalidObjects",
                    "select object_name,object_type,status,\n          decode(object_Name,'GETSEQUENCE','@',\n"
                    "          decode(object_type,'PACKAGE','A',\n          decode(object_type,'PACKAGE BODY','B','C'))) poz\n"
                    "from dba_objects\nwhere  owner=:lastnik and  status='INVALID'   and  \n"
                    "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n"
                    "order by Poz,object_type,object_name",
                    {{"lastnik", "VLMR"}}, ""},
        SurfaceCase{"TableColumns",
                    "select column_name,data_type from all_tab_columns\n where owner= :upor and table_name=:tabela\n"
                    " order by column_id",
                    {{"upor", "KORNAB"}, {"tabela", "KONTI"}},
                    "KONTO|VARCHAR2\nNAZIV|VARCHAR2\nVRSTA|CHAR"},
        SurfaceCase{"KeyColumns",
                    "select column_name,data_type \n   from all_tab_columns \n  where owner=:upor and table_name=:tabela\n"
                    "        and column_name in\n   (select iCol.column_name kolona \n"
                    "      from all_constraints pk,all_cons_columns iCol\n        where pk.owner=:upor and pk.table_name=:tabela\n"
                    "              and pk.constraint_type='P'\n"
                    "              and icol.owner=:upor and icol.constraint_name=pk.constraint_name)",
                    {{"upor", "VLMR"}, {"tabela", "POSTAVKE"}},
                    "NAROCILO_ID|NUMBER\nPOSTAVKA|NUMBER", true},
        SurfaceCase{"Sequences",
                    "select sequence_name from all_sequences\nwhere sequence_owner=:upor and \n"
                    "           (:ime='ALL' or sequence_name like :ime)\norder by sequence_name",
                    {{"upor", "VLMR"}, {"ime", "ALL"}}, "NAROCILA_SEQ"},
        SurfaceCase{"OwnLinks", "select db_link from user_db_links", {}, ""}),
    caseName);

// Schema tool reads. StructureColumns renders NUMBER as precision|scale and other types as
// length|precision, so DATE shows 7 and VARCHAR2(60) shows 60, both with an empty second field. In
// ConstraintsWithColumns the (+) join keeps ARTIKLI_CENA_CK with an empty column_name, while each
// system-named NOT NULL check carries its column. ReplacementColumns unions the columns of keys
// referencing ARTIKLI_PK with every ARTIKEL_ID column whose owner plus ',' occurs in
// 'KORNAB,VLMR,'. The union removes POSTAVKE's duplicate, leaving three rows. The empty upor in
// DisabledForeignKeys searches every owner.
INSTANTIATE_TEST_SUITE_P(
    SchemaTools, ServerSurface,
    ::testing::Values(
        SurfaceCase{"StructureColumns",
                    "SELECT OWNER,TABLE_NAME ,COLUMN_NAME , DATA_TYPE ,  decode(DATA_TYPE,'NUMBER',DATA_PRECISION,"
                    "DATA_LENGTH) DATA_LENGTH,  decode(DATA_TYPE,'NUMBER',DATA_SCALE,DATA_PRECISION) DATA_PRECISION,  "
                    "nullable , COLUMN_ID, DATA_DEFAULT  FROM  ALL_TAB_COLUMNS  WHERE OWNER like :upor  AND  TABLE_NAME "
                    "like :tabela AND  column_name like :kolona order by owner,table_name,column_id",
                    {{"upor", "VLMR"}, {"tabela", "PARTNERJI"}, {"kolona", "%"}},
                    "VLMR|PARTNERJI|PARTNER_ID|NUMBER|10|0|N|1|\nVLMR|PARTNERJI|NAZIV|VARCHAR2|60||N|2|\n"
                    "VLMR|PARTNERJI|NASLOV|VARCHAR2|60||Y|3|\nVLMR|PARTNERJI|POSTA|VARCHAR2|10||Y|4|\n"
                    "VLMR|PARTNERJI|KRAJ|VARCHAR2|40||Y|5|\nVLMR|PARTNERJI|DAVCNA|VARCHAR2|12||Y|6|\n"
                    "VLMR|PARTNERJI|DATUM_VNOSA|DATE|7||Y|7|SYSDATE\nVLMR|PARTNERJI|AKTIVEN|CHAR|1||N|8|'D'"},
        SurfaceCase{"ColumnsWithComments",
                    "SELECT tabCol.COLUMN_NAME , tabCom.Comments FROM  ALL_TAB_COLUMNS tabCol, DBA_COL_COMMENTS tabCom  "
                    "WHERE tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and        tabCom.OWNER=:upor AND "
                    "tabCom.TABLE_NAME= :tabela and        tabCom.COLUMN_NAME=tabCol.COLUMN_NAME  order by tabCol.COLUMN_ID",
                    {{"upor", "VLMR"}, {"tabela", "PARTNERJI"}},
                    "PARTNER_ID|Key of the partner\nNAZIV|Name\nNASLOV|\nPOSTA|\nKRAJ|\nDAVCNA|Tax number\nDATUM_VNOSA|\n"
                    "AKTIVEN|D active, N inactive"},
        SurfaceCase{"IndexesOfTable",
                    "SELECT OWNER,INDEX_NAME,UNIQUENESS from all_indexes   where table_owner=:upor and table_name=:tabela",
                    {{"upor", "VLMR"}, {"tabela", "PARTNERJI"}},
                    "VLMR|PARTNERJI_PK|UNIQUE\nVLMR|PARTNERJI_DAVCNA_UK|UNIQUE\nVLMR|PARTNERJI_NAZIV_IX|NONUNIQUE", true},
        SurfaceCase{"IndexColumns",
                    "SELECT * from all_ind_columns  where index_owner=:owner and index_name=:index_name  order by "
                    "column_position",
                    {{"owner", "VLMR"}, {"index_name", "POSTAVKE_PK"}},
                    "VLMR|POSTAVKE_PK|VLMR|POSTAVKE|NAROCILO_ID|1|22|0|ASC\nVLMR|POSTAVKE_PK|VLMR|POSTAVKE|POSTAVKA|2|22|0|ASC"},
        SurfaceCase{"ConstraintsWithColumns",
                    "SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,"
                    "con.search_condition,con.status,col.column_name FROM  ALL_CONSTRAINTS con,    (select "
                    "constraint_name,column_name from all_cons_columns        where  owner=:UPOR and table_name=:TABELA ) "
                    "col  WHERE con.OWNER=:UPOR  AND  con.TABLE_NAME=:TABELA  and        "
                    "col.constraint_name(+)=con.constraint_name",
                    {{"UPOR", "VLMR"}, {"TABELA", "ARTIKLI"}},
                    "ARTIKLI_PK|VALIDATED|P|||ENABLED|ARTIKEL_ID\nARTIKLI_SIFRA_UK|VALIDATED|U|||ENABLED|SIFRA\n"
                    "ARTIKLI_CENA_CK|VALIDATED|C||CENA >= 0|ENABLED|\n"
                    "SYS_C901025|VALIDATED|C||\"ARTIKEL_ID\" IS NOT NULL|ENABLED|ARTIKEL_ID\n"
                    "SYS_C901026|VALIDATED|C||\"SIFRA\" IS NOT NULL|ENABLED|SIFRA\n"
                    "SYS_C901027|VALIDATED|C||\"NAZIV\" IS NOT NULL|ENABLED|NAZIV",
                    true},
        SurfaceCase{"Views",
                    "select OWNER,VIEW_NAME,TEXT_LENGTH from dba_views\nwhere owner like :upor",
                    {{"upor", "VLMR"}}, "VLMR|NAROCILA_PARTNERJEV|137"},
        SurfaceCase{"MaterializedViews", "select * from dba_Mviews\nwhere owner like  :upor", {{"upor", "%"}}, ""},
        SurfaceCase{"Links", "select db_link,userName from dba_db_links", {}, "DQZHLQAO|ZAQI_AUDIT\nHISTLINK|KORNAB",
                    true},
        SurfaceCase{"ForeignKeysOfTable",
                    "select CONSTRAINT_NAME,R_OWNER,R_CONSTRAINT_NAME,DELETE_RULE from all_constraints\n"
                    "  where owner= :upor and table_name= :tabela and constraint_type='R'",
                    {{"upor", "VLMR"}, {"tabela", "POSTAVKE"}},
                    "POSTAVKE_NAROCILA_FK|VLMR|NAROCILA_PK|CASCADE\nPOSTAVKE_ARTIKLI_FK|VLMR|ARTIKLI_PK|NO ACTION", true},
        SurfaceCase{"TableOfConstraint",
                    "select owner,table_name from all_constraints\n    where owner= :upor and constraint_name= :cons",
                    {{"upor", "VLMR"}, {"cons", "POSTAVKE_PK"}}, "VLMR|POSTAVKE"},
        SurfaceCase{"ConstraintColumns",
                    "select column_name from all_cons_columns\n    where owner= :upor and constraint_name= :cons\n"
                    "order by position",
                    {{"upor", "VLMR"}, {"cons", "POSTAVKE_PK"}}, "NAROCILO_ID\nPOSTAVKA"},
        SurfaceCase{"PrimaryKeyOfTable",
                    "select owner,constraint_name  from all_constraints\n  where owner= :upor and table_name= :tabela and "
                    "constraint_type='P'",
                    {{"upor", "VLMR"}, {"tabela", "NAROCILA"}}, "VLMR|NAROCILA_PK"},
        SurfaceCase{"ReferencingTables",
                    "select owner,table_name from all_constraints\n   where r_owner= :upor and r_constraint_name= :pk",
                    {{"upor", "VLMR"}, {"pk", "NAROCILA_PK"}}, "VLMR|POSTAVKE"},
        SurfaceCase{"ValidationTables",
                    "select table_name from dba_tables\nwhere owner=:upor and table_name like :tabFilter",
                    {{"upor", "KORNAB"}, {"tabFilter", "K%"}}, "KNJIZBE\nKONTI", true},
        SurfaceCase{"RepairPrimaryKeyIndex",
                    "select OWNER,INDEX_NAME,TABLE_NAME from  DBA_INDEXES where owner=:lastnik and table_name=:tabela \n"
                    " and  (index_name like 'PK_%' or index_name like '%_PK')",
                    {{"lastnik", "VLMR"}, {"tabela", "POSTAVKE"}}, "VLMR|POSTAVKE_PK|POSTAVKE"},
        SurfaceCase{"RepairIndexColumns",
                    "select COLUMN_NAME,COLUMN_POSITION from  DBA_IND_COLUMNS where index_owner=:lastnik and "
                    "index_name=:konstraint\norder by column_position",
                    {{"lastnik", "VLMR"}, {"konstraint", "POSTAVKE_PK"}}, "NAROCILO_ID|1\nPOSTAVKA|2"},
        SurfaceCase{"DisabledForeignKeys",
                    "select table_name,constraint_name,r_constraint_name\n from dba_constraints\n"
                    "where (:upor is null or owner=:upor) and status='DISABLED' and constraint_type='R'\norder by table_name",
                    {{"upor", ""}}, ""},
        SurfaceCase{"IndexOfConstraint",
                    "select table_name,column_name from dba_ind_columns \n  where index_owner=:upor and index_name=:idxName",
                    {{"upor", "VLMR"}, {"idxName", "NAROCILA_DATUM_IX"}}, "NAROCILA|DATUM"},
        SurfaceCase{"LastUpdates",
                    "select count(*) from DBA_OBJECTS where object_type='TABLE' and owner='KORNAB' and object_name "
                    "like 'K%'  order by 1",
                    {}, "2"},
        SurfaceCase{"ApplicationTables",
                    "select owner,table_name from dba_tables where owner in ('VLMR','KORNAB') and table_name like 'K%'",
                    {}, "KORNAB|KNJIZBE\nKORNAB|KONTI", true},
        SurfaceCase{"ForeignKeyScript",
                    "select fk.owner,fk.constraint_name,col.column_name\n"
                    "   from all_constraints fk,all_constraints pk,all_cons_columns col\n"
                    "  where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and\n"
                    "               fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name  and\n"
                    "               col.owner=fk.r_owner and col.constraint_name=fk.constraint_name\n"
                    "order by fk.owner,fk.constraint_name,col.position ",
                    {{"upor", "VLMR"}, {"tabela", "EMP"}},
                    "VLMR|EMP_ADR_EMP_FK|EMPNO\nVLMR|EMP_MGR_FK|MGR"},
        SurfaceCase{"ReplacementKey",
                    "select con.owner,con.table_name,col.column_name,con.constraint_name,\n"
                    "         kol.data_type,decode(kol.data_precision,null,kol.data_length,kol.data_precision) data_precision\n"
                    " from DBA_CONSTRAINTS con,DBA_CONS_COLUMNS col, DBA_TAB_COLUMNS kol\n"
                    "where con.owner=:lastnik and con.table_name=:tabela and  con.constraint_type='P'  and\n"
                    "          col.owner=:lastnik and col.constraint_name=con.constraint_name and\n"
                    "          kol.owner(+)=:lastnik and kol.table_name(+)=:tabela and kol.column_name(+)=col.column_name",
                    {{"lastnik", "VLMR"}, {"tabela", "ARTIKLI"}},
                    "VLMR|ARTIKLI|ARTIKEL_ID|ARTIKLI_PK|NUMBER|10"},
        SurfaceCase{"ReplacementColumns",
                    "select a.owner,a.table_name,a.column_name, data_type,\n"
                    "  decode(col.data_precision,null,col.data_length,col.data_precision) data_precision\nfrom \n"
                    "(select con.owner,con.table_name,col.column_name\n from DBA_CONSTRAINTS con,DBA_CONS_COLUMNS col\n"
                    "where con.r_owner=:lastnik  and con.r_constraint_name=:kljuc and \n          con.constraint_type='R'  and\n"
                    "          col.owner=con.owner and col.constraint_name=con.constraint_name\nunion\n"
                    "select owner,table_name,column_name   \n  from DBA_TAB_COLUMNS \n"
                    "where instr(:lastniki,owner ||',' )>0 and column_name=:kolona) a,dba_tab_columns col\n"
                    "where col.owner=a.owner and col.table_name=a.table_name and col.column_name=a.column_name\n"
                    "order by a.owner,col.table_name,col.column_name",
                    {{"lastnik", "VLMR"}, {"kljuc", "ARTIKLI_PK"}, {"lastniki", "KORNAB,VLMR,"}, {"kolona", "ARTIKEL_ID"}},
                    "VLMR|ARTIKLI|ARTIKEL_ID|NUMBER|10\nVLMR|AUD_ARTIKLI|ARTIKEL_ID|NUMBER|10\n"
                    "VLMR|POSTAVKE|ARTIKEL_ID|NUMBER|10"}),
    caseName);

// Administration reads. FreeSpace joins f to df without (+), so VLMR_IX, having no free-space
// rows, drops out. The '999,999.99' mask pads to a fixed width, printing 200 as "     200.00". In
// the next case, the 0 in '999,990.99' forces a digit before the point, so zero prints as "0.00".
// LongLogins ends with 1=0, so it returns nothing whatever the date bind. SessionAlive expects the
// session with the highest sid to be SYSTEM's. In the DataFiles literal each "\\" is one
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Administration, ServerSurface,
    ::testing::Values(
        SurfaceCase{"RightsTest",
                    "select count(*) stevilo from dba_sys_privs\n   where grantee= :upor  and\n"
                    "             privilege='EXECUTE ANY PROCEDURE'",
                    {{"upor", "ZAQI_UTIL"}}, "1"},
        SurfaceCase{"AuditTables", "select TABLE_NAME from dba_tables\nwhere  owner='ZAQI_AUDIT'", {},
                    "AUD_NAROCILA\nAUD_PARTNERJI\nAUD_PR107PAR", true},
        SurfaceCase{"JobQueue", "select value from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'", {}, "10"},
        SurfaceCase{"Archiving", "select value from v$parameter where name='log_archive_start'", {}, "FALSE"},
        SurfaceCase{"StandbyArchive", "select value from v$parameter where name='standby_archive_dest'", {},
                    "?/dbs/arch"},
        SurfaceCase{"DataFiles", "select file_name from dba_data_files order by file_name", {},
                    "D:\\ORADATA\\DEMO\\RBS01.DBF\nD:\\ORADATA\\DEMO\\SYSTEM01.DBF\nD:\\ORADATA\\DEMO\\TOOLS01.DBF\n"
                    "D:\\ORADATA\\DEMO\\USERS01.DBF\nD:\\ORADATA\\DEMO\\VLMR_IX01.DBF\nD:\\ORADATA\\DEMO\\VLMR_PR01.DBF"},
        SurfaceCase{"FreeSpace",
                    "select a.tablespace_name  tablespace,  to_char(df.bytes,'999,999.99') velikost,  "
                    "to_char(f.freeSpace,'999,999.99') prosto from dba_tablespaces a,(select tablespace_name,"
                    "sum(bytes)/(1024*1024) freeSpace  from dba_free_space   group by tablespace_name) f,(select "
                    "tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files  group by tablespace_name) df  "
                    "where a.tablespace_name like 'VLMR%' and a.tablespace_name=df.tablespace_name(+)  and  "
                    "f.tablespace_name=df.tablespace_name  order by prosto",
                    {}, "VLMR_PR|     200.00|     195.38"},
        // The same with the free space outer-joined: the full VLMR_IX shows with 0, first.
        SurfaceCase{"FreeSpaceWithFullTablespace",
                    "select a.tablespace_name tablespace, to_char(nvl(df.bytes,0),'999,990.99') velikost, "
                    "to_char(nvl(f.freeSpace,0),'999,990.99') prosto from dba_tablespaces a,(select tablespace_name,"
                    "sum(bytes)/(1024*1024) freeSpace from dba_free_space group by tablespace_name) f,(select "
                    "tablespace_name,sum(bytes)/(1024*1024) bytes from dba_data_files group by tablespace_name) df "
                    "where a.tablespace_name like 'VLMR%' and a.tablespace_name=df.tablespace_name(+) and "
                    "a.tablespace_name=f.tablespace_name(+) order by nvl(f.freeSpace,0), a.tablespace_name",
                    {}, "VLMR_IX|      10.00|       0.00\nVLMR_PR|     200.00|     195.38"},
        SurfaceCase{"DisabledKeysOfApplication",
                    "select table_name,constraint_name,r_constraint_name from dba_constraints where owner in "
                    "('VLMR','KORNAB') and status='DISABLED' and  constraint_type='R' order by table_name",
                    {}, ""},
        SurfaceCase{"User", "select USERNAME,DEFAULT_TABLESPACE,TEMPORARY_TABLESPACE from dba_users where userName=:upor",
                    {{"upor", "KORNAB"}}, "KORNAB|VLMR_PR|TEMP"},
        SurfaceCase{"InstallationsWithInvalidObjects",
                    "select * from zaqi_util.zaqi_instalations where userName in \n   ( select owner userName from "
                    "dba_objects \n     where  status='INVALID'   and\n            object_type in ('FUNCTION','PACKAGE',"
                    "'PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\n     group by owner  )\norder by userIndex",
                    {}, ""},
        SurfaceCase{"LongLogins",
                    "select substr(username,1,15) username,\n  sid, status,osUser,program \n  from v$session\n"
                    "where username is not null and osUser is NOT NULL and\n"
                    "    logon_time<to_date(:datum,'DD.MM.YYYY HH24:MI') and 1=0",
                    {{"datum", "01.01.2100 00:00"}}, ""},
        SurfaceCase{"SessionAlive",
                    "select count(*) obstaja from v$session\nwhere sid=(select max(sid) from v$session) and  "
                    "userName=:userName",
                    {{"userName", "SYSTEM"}}, "1"}),
    caseName);

}  // namespace
