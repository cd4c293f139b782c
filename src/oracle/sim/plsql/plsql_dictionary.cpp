// The PL/SQL part of the catalog and the dictionary: the tables that hold the units'
// source, errors, dependencies, arguments, triggers and jobs, and the views over them
// (SOURCE, ERRORS, TRIGGERS, ARGUMENTS, DEPENDENCIES, JOBS; SYS.OBJ$ and SYS.ERROR$), and
// the views of the built-in packages' live state (V$DB_PIPES, DBA_JOBS_RUNNING).
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/server.h"
#include "oracle/sim/storage/sqlitedb.h"

namespace sim {

namespace {

// A view: its name (owner SYS, with a public synonym of the same name unless `synonym`
// names another), its columns ("NAME TYPE" pairs separated by commas) and the SQLite
// query that makes it.
struct PlsqlView {
    const char* name;
    // Comma-separated "NAME TYPE" pairs, split on every comma, so no type in this list may itself
    // contain a comma; the order is both the view's column order and the column_id order written
    // to sys_col.
    const char* columns;
    // A SQLite SELECT whose output columns must match `columns` in number and order, since CREATE
    // VIEW gives them the listed names by position.
    const char* sql;
    // When null, the public synonym takes the view's own name; names ending in '$' get no synonym
    // at all.
    const char* synonym = nullptr;
};

// Shared by USER_SOURCE, ALL_SOURCE and DBA_SOURCE; the ALL_ and DBA_ views put an OWNER column in
// front of these.
#define SOURCE_COLS "NAME VARCHAR2(30),TYPE VARCHAR2(12),LINE NUMBER,TEXT VARCHAR2(4000)"
// sys_source holds one row per (obj_id, line); the join with sys_obj supplies the unit's name and
// kind, and the USER_ view appends its WHERE clause to this text.
#define SOURCE_SQL "SELECT o.name,o.kind,s.line,s.text FROM sys_source s JOIN sys_obj o ON o.obj_id=s.obj_id"
#define ERROR_COLS                                                                                                  \
    "NAME VARCHAR2(30),TYPE VARCHAR2(12),SEQUENCE NUMBER,LINE NUMBER,POSITION NUMBER,TEXT VARCHAR2(4000),"          \
    "ATTRIBUTE VARCHAR2(9),MESSAGE_NUMBER NUMBER"
// Each sys_error row is one message of a unit, joined to sys_obj for the unit's name and kind.
#define ERROR_SQL                                                                                                   \
    "SELECT o.name,o.kind,e.sequence,e.line,e.position,e.text,e.attribute,e.message_number FROM sys_error e JOIN "   \
    "sys_obj o ON o.obj_id=e.obj_id"
#define TRIGGER_COLS                                                                                                \
    "TRIGGER_NAME VARCHAR2(30),TRIGGER_TYPE VARCHAR2(16),TRIGGERING_EVENT VARCHAR2(227),TABLE_OWNER VARCHAR2(30),"  \
    "BASE_OBJECT_TYPE VARCHAR2(16),TABLE_NAME VARCHAR2(30),COLUMN_NAME VARCHAR2(4000),REFERENCING_NAMES "          \
    "VARCHAR2(128),WHEN_CLAUSE VARCHAR2(4000),STATUS VARCHAR2(8),DESCRIPTION VARCHAR2(4000),ACTION_TYPE "           \
    "VARCHAR2(11),TRIGGER_BODY LONG"
// Reads sys_trigger directly, with no sys_obj join, so the views filter on t.owner or
// t.table_owner; BASE_OBJECT_TYPE is always 'TABLE', COLUMN_NAME NULL and ACTION_TYPE 'PL/SQL',
// and the enabled flag becomes 'ENABLED' or 'DISABLED'.
#define TRIGGER_SQL                                                                                                 \
    "SELECT t.name,t.trigger_type,t.triggering_event,t.table_owner,'TABLE',t.table_name,NULL,t.referencing,"        \
    "t.when_clause,CASE WHEN t.enabled THEN 'ENABLED' ELSE 'DISABLED' END,t.description,'PL/SQL',t.body FROM "      \
    "sys_trigger t"
#define ARG_COLS                                                                                                    \
    "OBJECT_NAME VARCHAR2(30),PACKAGE_NAME VARCHAR2(30),OBJECT_ID NUMBER,OVERLOAD VARCHAR2(40),ARGUMENT_NAME "      \
    "VARCHAR2(30),POSITION NUMBER,SEQUENCE NUMBER,DATA_LEVEL NUMBER,DATA_TYPE VARCHAR2(30),DEFAULT_VALUE LONG,"     \
    "DEFAULT_LENGTH NUMBER,IN_OUT VARCHAR2(9),DATA_LENGTH NUMBER,DATA_PRECISION NUMBER,DATA_SCALE NUMBER,RADIX "    \
    "NUMBER,CHARACTER_SET_NAME VARCHAR2(44),TYPE_OWNER VARCHAR2(30),TYPE_NAME VARCHAR2(30),TYPE_SUBNAME "           \
    "VARCHAR2(30),TYPE_LINK VARCHAR2(128),PLS_TYPE VARCHAR2(30),CHAR_LENGTH NUMBER,CHAR_USED VARCHAR2(1)"
// Several columns are derived rather than stored: DEFAULT_LENGTH is length(default_value), RADIX
// is 10 only for NUMBER, and CHARACTER_SET_NAME, CHAR_LENGTH (data_length or 0) and CHAR_USED 'B'
// are set only for VARCHAR2 and CHAR. The four TYPE_ columns are NULL. The inner join keeps only
// arguments whose obj_id has a sys_obj row.
#define ARG_SQL                                                                                                     \
    "SELECT a.object_name,a.package_name,a.obj_id,a.overload,a.argument_name,a.position,a.sequence,a.data_level,"   \
    "a.data_type,a.default_value,length(a.default_value),a.in_out,a.data_length,a.data_precision,a.data_scale,"     \
    "CASE WHEN a.data_type='NUMBER' THEN 10 END,CASE WHEN a.data_type IN ('VARCHAR2','CHAR') THEN 'CHAR_CS' END,"  \
    "NULL,NULL,NULL,NULL,a.pls_type,CASE WHEN a.data_type IN ('VARCHAR2','CHAR') THEN coalesce(a.data_length,0) "  \
    "ELSE 0 END,CASE WHEN a.data_type IN ('VARCHAR2','CHAR') THEN 'B' END FROM sys_argument a JOIN sys_obj o ON "  \
    "o.obj_id=a.obj_id"
#define DEP_COLS                                                                                                    \
    "NAME VARCHAR2(30),TYPE VARCHAR2(17),REFERENCED_OWNER VARCHAR2(30),REFERENCED_NAME VARCHAR2(64),"              \
    "REFERENCED_TYPE VARCHAR2(17),REFERENCED_LINK_NAME VARCHAR2(128),DEPENDENCY_TYPE VARCHAR2(4)"
// REFERENCED_LINK_NAME is always NULL and DEPENDENCY_TYPE always 'HARD'.
#define DEP_SQL                                                                                                     \
    "SELECT o.name,o.kind,d.ref_owner,d.ref_name,d.ref_type,NULL,'HARD' FROM sys_dependency d JOIN sys_obj o ON "   \
    "o.obj_id=d.obj_id"

#define JOB_COLS                                                                                                    \
    "JOB NUMBER,LOG_USER VARCHAR2(30),PRIV_USER VARCHAR2(30),SCHEMA_USER VARCHAR2(30),LAST_DATE DATE,LAST_SEC "     \
    "VARCHAR2(8),THIS_DATE DATE,THIS_SEC VARCHAR2(8),NEXT_DATE DATE,NEXT_SEC VARCHAR2(8),TOTAL_TIME NUMBER,BROKEN "  \
    "VARCHAR2(1),INTERVAL VARCHAR2(200),FAILURES NUMBER,WHAT VARCHAR2(4000),NLS_ENV VARCHAR2(4000),MISC_ENV RAW(32),"  \
    "INSTANCE NUMBER"
// The dates are stored as text, and substr(x,12,8) takes characters 12 to 19, the time part of a
// "date time" text, for the *_SEC columns; MISC_ENV is NULL, INSTANCE 0, and BROKEN becomes 'Y' or
// 'N'.
#define JOB_SQL                                                                                                     \
    "SELECT job,log_user,priv_user,schema_user,last_date,substr(last_date,12,8),this_date,substr(this_date,12,8),"  \
    "next_date,substr(next_date,12,8),total_time,CASE WHEN broken THEN 'Y' ELSE 'N' END,interval,failures,what,"      \
    "nls_env,NULL,0 FROM sys_job"

// installPlsqlDictionary creates these views in this order, and each one it creates takes the next
// obj_id. USER_ views filter on ora_user() and ALL_ views on ora_visible(owner, name).
// ALL_TRIGGERS checks visibility of the triggered table, not of the trigger.
const PlsqlView kViews[] = {
    {"USER_SOURCE", SOURCE_COLS, SOURCE_SQL " WHERE o.owner=ora_user()"},
    {"ALL_SOURCE", "OWNER VARCHAR2(30)," SOURCE_COLS,
     "SELECT o.owner,o.name,o.kind,s.line,s.text FROM sys_source s JOIN sys_obj o ON o.obj_id=s.obj_id WHERE "
     "ora_visible(o.owner,o.name)"},
    {"DBA_SOURCE", "OWNER VARCHAR2(30)," SOURCE_COLS,
     "SELECT o.owner,o.name,o.kind,s.line,s.text FROM sys_source s JOIN sys_obj o ON o.obj_id=s.obj_id"},
    {"USER_ERRORS", ERROR_COLS, ERROR_SQL " WHERE o.owner=ora_user()"},
    {"ALL_ERRORS", "OWNER VARCHAR2(30)," ERROR_COLS,
     "SELECT o.owner,o.name,o.kind,e.sequence,e.line,e.position,e.text,e.attribute,e.message_number FROM sys_error e "
     "JOIN sys_obj o ON o.obj_id=e.obj_id WHERE ora_visible(o.owner,o.name)"},
    {"DBA_ERRORS", "OWNER VARCHAR2(30)," ERROR_COLS,
     "SELECT o.owner,o.name,o.kind,e.sequence,e.line,e.position,e.text,e.attribute,e.message_number FROM sys_error e "
     "JOIN sys_obj o ON o.obj_id=e.obj_id"},
    {"USER_TRIGGERS", TRIGGER_COLS, TRIGGER_SQL " WHERE t.owner=ora_user()"},
    {"ALL_TRIGGERS", "OWNER VARCHAR2(30)," TRIGGER_COLS,
     "SELECT t.owner,t.name,t.trigger_type,t.triggering_event,t.table_owner,'TABLE',t.table_name,NULL,t.referencing,"
     "t.when_clause,CASE WHEN t.enabled THEN 'ENABLED' ELSE 'DISABLED' END,t.description,'PL/SQL',t.body FROM "
     "sys_trigger t WHERE ora_visible(t.table_owner,t.table_name)"},
    {"DBA_TRIGGERS", "OWNER VARCHAR2(30)," TRIGGER_COLS,
     "SELECT t.owner,t.name,t.trigger_type,t.triggering_event,t.table_owner,'TABLE',t.table_name,NULL,t.referencing,"
     "t.when_clause,CASE WHEN t.enabled THEN 'ENABLED' ELSE 'DISABLED' END,t.description,'PL/SQL',t.body FROM "
     "sys_trigger t"},
    {"USER_ARGUMENTS", ARG_COLS, ARG_SQL " WHERE o.owner=ora_user()"},
    {"ALL_ARGUMENTS", "OWNER VARCHAR2(30)," ARG_COLS,
     "SELECT o.owner,x.* FROM (" ARG_SQL ") x JOIN sys_obj o ON o.obj_id=x.obj_id WHERE ora_visible(o.owner,o.name)"},
    {"DBA_ARGUMENTS", "OWNER VARCHAR2(30)," ARG_COLS,
     "SELECT o.owner,x.* FROM (" ARG_SQL ") x JOIN sys_obj o ON o.obj_id=x.obj_id"},
    {"USER_DEPENDENCIES", DEP_COLS, DEP_SQL " WHERE o.owner=ora_user()"},
    {"ALL_DEPENDENCIES", "OWNER VARCHAR2(30)," DEP_COLS,
     "SELECT o.owner,o.name,o.kind,d.ref_owner,d.ref_name,d.ref_type,NULL,'HARD' FROM sys_dependency d JOIN sys_obj o "
     "ON o.obj_id=d.obj_id WHERE ora_visible(o.owner,o.name)"},
    {"DBA_DEPENDENCIES", "OWNER VARCHAR2(30)," DEP_COLS,
     "SELECT o.owner,o.name,o.kind,d.ref_owner,d.ref_name,d.ref_type,NULL,'HARD' FROM sys_dependency d JOIN sys_obj o "
     "ON o.obj_id=d.obj_id"},
    // The compile-error tables of the SYS schema.
    {"OBJ$",
     "OBJ# NUMBER,DATAOBJ# NUMBER,OWNER# NUMBER,NAME VARCHAR2(30),NAMESPACE NUMBER,TYPE# NUMBER,TYPE NUMBER,CTIME "
     "DATE,MTIME DATE,STIME DATE,STATUS NUMBER",
     "SELECT obj_id,obj_id,owner_id,name,1,type_num,type_num,created,last_ddl,spec_time,CASE WHEN status='VALID' "
     "THEN 1 ELSE 5 END FROM sys_obj"},
    {"ERROR$",
     "OBJ# NUMBER,SEQUENCE# NUMBER,LINE NUMBER,POSITION# NUMBER,POSITION NUMBER,TEXTLENGTH NUMBER,TEXT "
     "VARCHAR2(4000)",
     "SELECT obj_id,sequence,line,position,position,length(text),text FROM sys_error"},
    // The job queue (DBMS_JOB): a user's jobs are those he submitted.
    {"DBA_JOBS", JOB_COLS, JOB_SQL},
    {"USER_JOBS", JOB_COLS, JOB_SQL " WHERE log_user=ora_user()"},
    {"ALL_JOBS", JOB_COLS, JOB_SQL " WHERE log_user=ora_user()"},
    {"DBA_JOBS_RUNNING",
     "SID NUMBER,JOB NUMBER,FAILURES NUMBER,LAST_DATE DATE,LAST_SEC VARCHAR2(8),THIS_DATE DATE,THIS_SEC "
     "VARCHAR2(8),INSTANCE NUMBER",
     // A run goes on when its job is removed: it stays listed, without the job's details.
     "SELECT json_extract(r.value,'$.sid'),json_extract(r.value,'$.job'),j.failures,j.last_date,substr(j.last_date,12,8),"
     "json_extract(r.value,'$.start'),substr(json_extract(r.value,'$.start'),12,8),0 FROM "
     "json_each(ora_jobs_running()) r LEFT JOIN sys_job j ON j.job=json_extract(r.value,'$.job')"},
    // The pipes of DBMS_PIPE.
    {"V_$DB_PIPES", "OWNERID NUMBER,NAME VARCHAR2(1000),TYPE VARCHAR2(7),PIPE_SIZE NUMBER",
     "SELECT json_extract(value,'$.owner'),json_extract(value,'$.name'),json_extract(value,'$.type'),"
     "json_extract(value,'$.size') FROM json_each(ora_db_pipes())",
     "V$DB_PIPES"},
};

// Builds the column list for CREATE VIEW by taking the first word of each pair; for example "NAME
// VARCHAR2(30),LINE NUMBER" gives the names NAME and LINE, each passed through sqlIdent and joined
// with commas.
QString columnNames(const char* columns)
{
    QStringList names;
    for (const QString& col : QString::fromLatin1(columns).split(QLatin1Char(',')))
        names << sqlIdent(col.trimmed().section(QLatin1Char(' '), 0, 0));
    return names.join(QLatin1Char(','));
}

// Splits a column type into its base name and the length stored in sys_col. "VARCHAR2(30)" gives
// ("VARCHAR2", 30), "RAW(32)" gives ("RAW", 32) and "LONG" gives ("LONG", 0). NUMBER always gets
// 22 and DATE 7, whatever length is written.
std::pair<QString, int> typeAndLength(const QString& t)
{
    const int open = t.indexOf(QLatin1Char('('));
    const QString type = open < 0 ? t : t.left(open);
    // Takes the text between the '(' and the first ')'; toInt yields 0 when that text is not a
    // plain integer.
    int length = open < 0 ? 0 : t.mid(open + 1, t.indexOf(QLatin1Char(')')) - open - 1).toInt();
    if (type == QLatin1String("NUMBER"))
        length = 22;
    else if (type == QLatin1String("DATE"))
        length = 7;
    return {type, length};
}

}  // namespace

// Creates the PL/SQL catalog tables, then a SQLite view per kViews entry, and registers each new
// view in sys_obj, sys_tab, sys_col and sys_syn with `now` as all three timestamps. sys_obj,
// sys_tab, sys_col, sys_syn and sys_trigger must already exist, since sys_trigger is altered here
// rather than created.
void installPlsqlDictionary(SqliteDb& db, const QString& now)
{
    db.exec(QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS sys_source(obj_id INTEGER, line INTEGER, text TEXT, PRIMARY KEY(obj_id, line));
CREATE TABLE IF NOT EXISTS sys_error(obj_id INTEGER, sequence INTEGER, line INTEGER, position INTEGER, text TEXT,
  attribute TEXT, message_number INTEGER);
CREATE INDEX IF NOT EXISTS sys_error_obj ON sys_error(obj_id);
CREATE TABLE IF NOT EXISTS sys_dependency(obj_id INTEGER, ref_owner TEXT, ref_name TEXT, ref_type TEXT);
CREATE INDEX IF NOT EXISTS sys_dependency_ref ON sys_dependency(ref_owner, ref_name);
CREATE TABLE IF NOT EXISTS sys_argument(obj_id INTEGER, package_name TEXT, object_name TEXT, overload TEXT,
  position INTEGER, sequence INTEGER, data_level INTEGER, argument_name TEXT, data_type TEXT, default_value TEXT,
  in_out TEXT, data_length INTEGER, data_precision INTEGER, data_scale INTEGER, pls_type TEXT);
ALTER TABLE sys_trigger ADD COLUMN trigger_type TEXT;
ALTER TABLE sys_trigger ADD COLUMN triggering_event TEXT;
ALTER TABLE sys_trigger ADD COLUMN column_list TEXT;
ALTER TABLE sys_trigger ADD COLUMN referencing TEXT;
ALTER TABLE sys_trigger ADD COLUMN when_clause TEXT;
ALTER TABLE sys_trigger ADD COLUMN description TEXT;
ALTER TABLE sys_trigger ADD COLUMN body TEXT;
ALTER TABLE sys_trigger ADD COLUMN timing INTEGER;
ALTER TABLE sys_trigger ADD COLUMN for_each_row INTEGER;
ALTER TABLE sys_trigger ADD COLUMN events INTEGER;
ALTER TABLE sys_trigger ADD COLUMN ref_old TEXT;
ALTER TABLE sys_trigger ADD COLUMN ref_new TEXT;
ALTER TABLE sys_trigger ADD COLUMN body_line INTEGER;
CREATE TABLE IF NOT EXISTS sys_job(job INTEGER PRIMARY KEY, log_user TEXT, priv_user TEXT, schema_user TEXT,
  last_date TEXT, this_date TEXT, next_date TEXT, total_time REAL, broken INTEGER, interval TEXT, failures INTEGER,
  what TEXT, nls_env TEXT);
)"));
    // The next free object id: max(obj_id)+1, or 1 when sys_obj is empty. It grows by one for each
    // view created, and skipped views take no id.
    qint64 id = 0;
    {
        SqliteStmt st = db.prepare(QStringLiteral("SELECT coalesce(max(obj_id),0)+1 FROM sys_obj"));
        if (st.step())
            id = st.columnInt(0);
    }
    for (const PlsqlView& v : kViews) {
        const QString name = QString::fromLatin1(v.name);
        {
            // A view another part of the dictionary already made stays as it is.
            SqliteStmt st = db.prepare(QStringLiteral("SELECT count(*) FROM sys_obj WHERE owner='SYS' AND name=?1"));
            // Bind indexes here start at 0, so index 0 fills ?1.
            st.bindText(0, name);
            if (st.step() && st.columnInt(0) > 0)
                continue;
        }
        // The SQLite name is "SYS." plus the view name, the same text later stored as the sys_tab
        // storage_name.
        db.exec(QStringLiteral("CREATE VIEW %1(%2) AS %3")
                    .arg(sqlIdent(QStringLiteral("SYS.") + name), columnNames(v.columns), QString::fromLatin1(v.sql)));
        const qint64 obj = id++;
        SqliteStmt o = db.prepare(QStringLiteral(
            "INSERT INTO sys_obj(obj_id,owner_id,owner,name,kind,type_num,status,created,last_ddl,spec_time) "
            "VALUES (?1,0,'SYS',?2,'VIEW',4,'VALID',?3,?3,?3)"));
        o.bindInt(0, obj);
        o.bindText(1, name);
        o.bindText(2, now);
        o.run();
        SqliteStmt t = db.prepare(
            QStringLiteral("INSERT INTO sys_tab(obj_id,storage,storage_name) VALUES (?1,'INTERNAL_VIEW',?2)"));
        t.bindInt(0, obj);
        t.bindText(1, QStringLiteral("SYS.") + name);
        t.run();
        // column_id counts from 1 in the order of v.columns.
        int colId = 0;
        for (const QString& col : QString::fromLatin1(v.columns).split(QLatin1Char(','))) {
            const QString c = col.trimmed();
            const int blank = c.indexOf(QLatin1Char(' '));
            // The type is everything after the first blank, so "TRIGGER_BODY LONG" gives type LONG
            // with length 0. Every column is written with precision, scale and the flags at 0, and
            // nullable 1.
            const auto [type, length] = typeAndLength(c.mid(blank + 1));
            SqliteStmt cs = db.prepare(QStringLiteral(
                "INSERT INTO sys_col(obj_id,column_id,name,type,length,precision,scale,scale_given,is_float,nullable) "
                "VALUES (?1,?2,?3,?4,?5,0,0,0,0,1)"));
            cs.bindInt(0, obj);
            cs.bindInt(1, ++colId);
            cs.bindText(2, c.left(blank));
            cs.bindText(3, type);
            cs.bindInt(4, length);
            cs.run();
        }
        // Skips OBJ$ and ERROR$. V_$DB_PIPES gets the public synonym V$DB_PIPES through its
        // `synonym` field. INSERT OR IGNORE leaves an existing synonym row untouched.
        if (!name.endsWith(QLatin1Char('$'))) {
            SqliteStmt syn = db.prepare(QStringLiteral("INSERT OR IGNORE INTO sys_syn VALUES ('PUBLIC',?2,'SYS',?1,NULL)"));
            syn.bindText(0, name);
            // ?2, the public name, is the synonym field or the view's own name; ?1 is the SYS
            // object it points to.
            syn.bindText(1, v.synonym ? QString::fromLatin1(v.synonym) : name);
            syn.run();
        }
    }
}

}  // namespace sim
