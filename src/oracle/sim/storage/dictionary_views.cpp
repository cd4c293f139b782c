// The dictionary views: Oracle's names, columns and types, read live from the sys_*
// tables of the catalog. Object kinds and their OBJECT_TYPE texts are those of
// sys_obj.kind; dates are stored as DATE texts.
#include "oracle/sim/storage/dictionary_p.h"
#include "oracle/sim/storage/sqlitedb.h"

namespace sim {

namespace {

QString yesNo(const QString& condition, const char* yes = "YES", const char* no = "NO")
{
    // Returns an SQL CASE expression that turns a boolean condition into one of two texts; for
    // example, yesNo("t.temporary", "NO", "YES") gives CASE WHEN t.temporary THEN 'NO' ELSE 'YES'
    // END. The two texts are pasted between single quotes as they are, so they must not hold a
    // quote themselves.
    return QStringLiteral("CASE WHEN %1 THEN '%2' ELSE '%3' END").arg(condition, QLatin1String(yes), QLatin1String(no));
}

// A value that exists once statistics were gathered.
QString whenAnalyzed(const char* value)
{
    // Relies on the caller's FROM clause having LEFT JOINed sys_stats under the alias s. A table
    // or index with no statistics row has s.obj_id NULL, so the value becomes NULL rather than the
    // given number; whenAnalyzed("0") yields CASE WHEN s.obj_id IS NOT NULL THEN 0 END.
    return QStringLiteral("CASE WHEN s.obj_id IS NOT NULL THEN %1 END").arg(QLatin1String(value));
}

// User tables and the server's own tables such as DUAL.
DictFamily tables()
{
    // The select list pairs with the column list entry by entry, so adding, removing or moving a
    // column needs the same change in both lists. Temporary tables get NULL storage parameters and
    // LOGGING NO. Permanent tables have NULL DURATION; temporary ones get SYS$SESSION when
    // t.preserve is set and SYS$TRANSACTION otherwise. The storage filter lets in user tables and
    // internal ones such as DUAL, and keeps out the USER_VIEW rows that views() reads. DEGREE,
    // INSTANCES and CACHE are fixed texts padded with leading blanks.
    return {
        QStringLiteral("TABLES"),
        {"OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)", "TABLESPACE_NAME VARCHAR2(30)", "CLUSTER_NAME VARCHAR2(30)",
         "IOT_NAME VARCHAR2(30)", "STATUS VARCHAR2(8)", "PCT_FREE NUMBER", "PCT_USED NUMBER", "INI_TRANS NUMBER",
         "MAX_TRANS NUMBER", "INITIAL_EXTENT NUMBER", "NEXT_EXTENT NUMBER", "MIN_EXTENTS NUMBER", "MAX_EXTENTS NUMBER",
         "PCT_INCREASE NUMBER", "FREELISTS NUMBER", "FREELIST_GROUPS NUMBER", "LOGGING VARCHAR2(3)",
         "BACKED_UP VARCHAR2(1)", "NUM_ROWS NUMBER", "BLOCKS NUMBER", "EMPTY_BLOCKS NUMBER", "AVG_SPACE NUMBER",
         "CHAIN_CNT NUMBER", "AVG_ROW_LEN NUMBER", "AVG_SPACE_FREELIST_BLOCKS NUMBER", "NUM_FREELIST_BLOCKS NUMBER",
         "DEGREE VARCHAR2(10)", "INSTANCES VARCHAR2(10)", "CACHE VARCHAR2(5)", "TABLE_LOCK VARCHAR2(8)",
         "SAMPLE_SIZE NUMBER", "LAST_ANALYZED DATE", "PARTITIONED VARCHAR2(3)", "IOT_TYPE VARCHAR2(12)",
         "TEMPORARY VARCHAR2(1)", "SECONDARY VARCHAR2(1)", "NESTED VARCHAR2(3)", "BUFFER_POOL VARCHAR2(7)",
         "ROW_MOVEMENT VARCHAR2(8)", "GLOBAL_STATS VARCHAR2(3)", "USER_STATS VARCHAR2(3)", "DURATION VARCHAR2(15)",
         "SKIP_CORRUPT VARCHAR2(8)", "MONITORING VARCHAR2(3)", "CLUSTER_OWNER VARCHAR2(30)",
         "DEPENDENCIES VARCHAR2(8)", "COMPRESSION VARCHAR2(8)", "DROPPED VARCHAR2(3)"},
        {"o.owner", "o.name", "t.tablespace", "NULL", "NULL", "'VALID'", "10",
         "CASE WHEN t.temporary THEN NULL ELSE 40 END", "1", "255", "CASE WHEN t.temporary THEN NULL ELSE 65536 END",
         "NULL", "CASE WHEN t.temporary THEN NULL ELSE 1 END", "CASE WHEN t.temporary THEN NULL ELSE 2147483645 END",
         "NULL", "CASE WHEN t.temporary THEN NULL ELSE 1 END", "CASE WHEN t.temporary THEN NULL ELSE 1 END",
         yesNo(QStringLiteral("t.temporary"), "NO", "YES"), "'N'", "s.num_rows", "s.blocks", whenAnalyzed("0"),
         whenAnalyzed("0"), whenAnalyzed("0"), "s.avg_row_len", whenAnalyzed("0"), whenAnalyzed("0"),
         "'         1'", "'         1'", "'    N'", "'ENABLED'", "s.sample_size", "s.last_analyzed", "'NO'", "NULL",
         yesNo(QStringLiteral("t.temporary"), "Y", "N"), "'N'", "'NO'",
         "CASE WHEN t.temporary THEN NULL ELSE 'DEFAULT' END", "'DISABLED'", "'NO'", "'NO'",
         "CASE WHEN NOT t.temporary THEN NULL WHEN t.preserve THEN 'SYS$SESSION' ELSE 'SYS$TRANSACTION' END",
         "'DISABLED'", "'YES'", "NULL", "'DISABLED'", "'DISABLED'", "'NO'"},
        QStringLiteral("FROM sys_obj o JOIN sys_tab t ON t.obj_id=o.obj_id LEFT JOIN sys_stats s ON s.obj_id=o.obj_id "
                       "WHERE o.kind='TABLE' AND t.storage IN ('USER','INTERNAL_TABLE')"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// Columns of tables and views.
DictFamily tabColumns()
{
    // DATA_LENGTH is fixed by type (NUMBER 22, DATE 7, ROWID 10, CLOB and BLOB 4000, LONG and LONG
    // RAW 0) and is otherwise the declared length, or 0 when none is stored. A float column is
    // reported as FLOAT. DATA_PRECISION appears only for a NUMBER with a positive precision.
    // DATA_SCALE appears only for a non-float NUMBER whose scale was given, so NUMBER(10) and
    // NUMBER(10,0) can differ. DEFAULT_LENGTH is NULL when there is no default text. CHAR_LENGTH
    // is 0 for non-character types.
    return {
        QStringLiteral("TAB_COLUMNS"),
        {"OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)", "COLUMN_NAME VARCHAR2(30)", "DATA_TYPE VARCHAR2(106)",
         "DATA_TYPE_MOD VARCHAR2(3)", "DATA_TYPE_OWNER VARCHAR2(30)", "DATA_LENGTH NUMBER", "DATA_PRECISION NUMBER",
         "DATA_SCALE NUMBER", "NULLABLE VARCHAR2(1)", "COLUMN_ID NUMBER", "DEFAULT_LENGTH NUMBER", "DATA_DEFAULT LONG",
         "NUM_DISTINCT NUMBER", "LOW_VALUE RAW(32)", "HIGH_VALUE RAW(32)", "DENSITY NUMBER", "NUM_NULLS NUMBER",
         "NUM_BUCKETS NUMBER", "LAST_ANALYZED DATE", "SAMPLE_SIZE NUMBER", "CHARACTER_SET_NAME VARCHAR2(44)",
         "CHAR_COL_DECL_LENGTH NUMBER", "GLOBAL_STATS VARCHAR2(3)", "USER_STATS VARCHAR2(3)", "AVG_COL_LEN NUMBER",
         "CHAR_LENGTH NUMBER", "CHAR_USED VARCHAR2(1)", "V80_FMT_IMAGE VARCHAR2(3)", "DATA_UPGRADED VARCHAR2(3)",
         "HISTOGRAM VARCHAR2(15)"},
        {"o.owner", "o.name", "c.name", "CASE WHEN c.is_float THEN 'FLOAT' ELSE c.type END", "NULL", "NULL",
         "CASE c.type WHEN 'NUMBER' THEN 22 WHEN 'DATE' THEN 7 WHEN 'LONG' THEN 0 WHEN 'LONG RAW' THEN 0 "
         "WHEN 'ROWID' THEN 10 WHEN 'CLOB' THEN 4000 WHEN 'BLOB' THEN 4000 ELSE coalesce(c.length,0) END",
         "CASE WHEN c.type='NUMBER' AND c.precision>0 THEN c.precision END",
         "CASE WHEN c.type='NUMBER' AND NOT c.is_float AND c.scale_given THEN c.scale END",
         yesNo(QStringLiteral("c.nullable"), "Y", "N"), "c.column_id", "length(c.default_text)", "c.default_text",
         "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
         "CASE WHEN c.type IN ('VARCHAR2','CHAR','LONG','CLOB') THEN 'CHAR_CS' END",
         "CASE WHEN c.type IN ('VARCHAR2','CHAR') THEN c.length END", "'NO'", "'NO'", "NULL",
         "CASE WHEN c.type IN ('VARCHAR2','CHAR') THEN c.length ELSE 0 END",
         "CASE WHEN c.type IN ('VARCHAR2','CHAR') THEN 'B' END", "'NO'", "'YES'", "'NONE'"},
        QStringLiteral("FROM sys_col c JOIN sys_obj o ON o.obj_id=c.obj_id WHERE o.kind IN ('TABLE','VIEW')"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// One row per column of every table and view, with its comment or NULL.
DictFamily colComments()
{
    // The LEFT JOIN keeps columns that have no comment. A comment matches on owner, table name and
    // column name together.
    return {
        QStringLiteral("COL_COMMENTS"),
        {"OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)", "COLUMN_NAME VARCHAR2(30)", "COMMENTS VARCHAR2(4000)"},
        {"o.owner", "o.name", "c.name", "m.comments"},
        QStringLiteral("FROM sys_col c JOIN sys_obj o ON o.obj_id=c.obj_id LEFT JOIN sys_com m ON m.owner=o.owner AND "
                       "m.table_name=o.name AND m.column_name=c.name WHERE o.kind IN ('TABLE','VIEW')"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// Table-level comments are the sys_com rows whose column_name is NULL, which keeps column comments
// out of this join. TABLE_TYPE is the object kind itself, so it reads TABLE or VIEW.
DictFamily tabComments()
{
    // The "WHERE o.kind IN" clause also serves as the WHERE that the ALL_ and USER_ forms extend
    // with their own conditions.
    return {
        QStringLiteral("TAB_COMMENTS"),
        {"OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)", "TABLE_TYPE VARCHAR2(11)", "COMMENTS VARCHAR2(4000)"},
        {"o.owner", "o.name", "o.kind", "m.comments"},
        QStringLiteral("FROM sys_obj o LEFT JOIN sys_com m ON m.owner=o.owner AND m.table_name=o.name AND "
                       "m.column_name IS NULL WHERE o.kind IN ('TABLE','VIEW')"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// Every object in sys_obj is listed. "WHERE 1" is there only so the from part holds the WHERE
// clause that the family's other forms extend.
DictFamily objects()
{
    // DATA_OBJECT_ID is set only for tables and indexes, which have storage. TIMESTAMP is
    // spec_time with every space turned into a colon.
    return {
        QStringLiteral("OBJECTS"),
        {"OWNER VARCHAR2(30)", "OBJECT_NAME VARCHAR2(128)", "SUBOBJECT_NAME VARCHAR2(30)", "OBJECT_ID NUMBER",
         "DATA_OBJECT_ID NUMBER", "OBJECT_TYPE VARCHAR2(19)", "CREATED DATE", "LAST_DDL_TIME DATE",
         "TIMESTAMP VARCHAR2(19)", "STATUS VARCHAR2(7)", "TEMPORARY VARCHAR2(1)", "GENERATED VARCHAR2(1)",
         "SECONDARY VARCHAR2(1)"},
        {"o.owner", "o.name", "NULL", "o.obj_id", "CASE WHEN o.kind IN ('TABLE','INDEX') THEN o.obj_id END", "o.kind",
         "o.created", "o.last_ddl", "replace(o.spec_time,' ',':')", "o.status",
         yesNo(QStringLiteral("o.temporary"), "Y", "N"), yesNo(QStringLiteral("o.generated"), "Y", "N"), "'N'"},
        QStringLiteral("FROM sys_obj o WHERE 1"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// Visibility and the USER_ filter go by the owner and name of the constrained table
// (k.table_name), not by the constraint's own name.
DictFamily constraints()
{
    // DELETE_RULE is shown only for referential ('R') constraints. Every constraint reads NOT
    // DEFERRABLE and IMMEDIATE. INDEX_OWNER is taken to be the constraint's owner, and only when
    // an index name is recorded.
    return {
        QStringLiteral("CONSTRAINTS"),
        {"OWNER VARCHAR2(30)", "CONSTRAINT_NAME VARCHAR2(30)", "CONSTRAINT_TYPE VARCHAR2(1)", "TABLE_NAME VARCHAR2(30)",
         "SEARCH_CONDITION LONG", "R_OWNER VARCHAR2(30)", "R_CONSTRAINT_NAME VARCHAR2(30)", "DELETE_RULE VARCHAR2(9)",
         "STATUS VARCHAR2(8)", "DEFERRABLE VARCHAR2(14)", "DEFERRED VARCHAR2(9)", "VALIDATED VARCHAR2(13)",
         "GENERATED VARCHAR2(14)", "BAD VARCHAR2(3)", "RELY VARCHAR2(4)", "LAST_CHANGE DATE", "INDEX_OWNER VARCHAR2(30)",
         "INDEX_NAME VARCHAR2(30)", "INVALID VARCHAR2(7)", "VIEW_RELATED VARCHAR2(14)"},
        {"k.owner", "k.name", "k.type", "k.table_name", "k.search_condition", "k.r_owner", "k.r_constraint",
         "CASE WHEN k.type='R' THEN k.delete_rule END", yesNo(QStringLiteral("k.enabled"), "ENABLED", "DISABLED"),
         "'NOT DEFERRABLE'", "'IMMEDIATE'", yesNo(QStringLiteral("k.validated"), "VALIDATED", "NOT VALIDATED"),
         yesNo(QStringLiteral("k.generated"), "GENERATED NAME", "USER NAME"), "NULL", "NULL", "k.last_change",
         "CASE WHEN k.index_name IS NOT NULL THEN k.owner END", "k.index_name", "NULL", "NULL"},
        QStringLiteral("FROM sys_cons k WHERE 1"),
        QStringLiteral("k.owner"),
        QStringLiteral("k.table_name"),
    };
}

DictFamily consColumns()
{
    // Constraint columns are found by owner plus constraint name. POSITION is kept only for
    // primary, unique and foreign keys, so check-constraint columns get NULL.
    return {
        QStringLiteral("CONS_COLUMNS"),
        {"OWNER VARCHAR2(30)", "CONSTRAINT_NAME VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)", "COLUMN_NAME VARCHAR2(4000)",
         "POSITION NUMBER"},
        {"cc.owner", "cc.constraint_name", "cc.table_name", "cc.column_name",
         "CASE WHEN k.type IN ('P','U','R') THEN cc.position END"},
        QStringLiteral("FROM sys_conscol cc JOIN sys_cons k ON k.owner=cc.owner AND k.name=cc.constraint_name WHERE 1"),
        QStringLiteral("cc.owner"),
        QStringLiteral("cc.table_name"),
    };
}

// The owner and object used for ALL_ visibility and the USER_ filter are those of the indexed
// table (i.table_owner, i.table_name), not i.owner.
DictFamily indexes()
{
    // Each join is a LEFT JOIN, so an index whose table has no TABLE row in sys_obj still appears.
    // Its TABLESPACE_NAME is then NULL, and TEMPORARY falls back through coalesce to 0, which
    // gives 'N'. Statistic columns come from the index's own sys_stats row, keyed by i.obj_id.
    return {
        QStringLiteral("INDEXES"),
        {"OWNER VARCHAR2(30)", "INDEX_NAME VARCHAR2(30)", "INDEX_TYPE VARCHAR2(27)", "TABLE_OWNER VARCHAR2(30)",
         "TABLE_NAME VARCHAR2(30)", "TABLE_TYPE VARCHAR2(11)", "UNIQUENESS VARCHAR2(9)", "COMPRESSION VARCHAR2(8)",
         "PREFIX_LENGTH NUMBER", "TABLESPACE_NAME VARCHAR2(30)", "INI_TRANS NUMBER", "MAX_TRANS NUMBER",
         "INITIAL_EXTENT NUMBER", "NEXT_EXTENT NUMBER", "MIN_EXTENTS NUMBER", "MAX_EXTENTS NUMBER",
         "PCT_INCREASE NUMBER", "PCT_THRESHOLD NUMBER", "INCLUDE_COLUMN NUMBER", "FREELISTS NUMBER",
         "FREELIST_GROUPS NUMBER", "PCT_FREE NUMBER", "LOGGING VARCHAR2(3)", "BLEVEL NUMBER", "LEAF_BLOCKS NUMBER",
         "DISTINCT_KEYS NUMBER", "AVG_LEAF_BLOCKS_PER_KEY NUMBER", "AVG_DATA_BLOCKS_PER_KEY NUMBER",
         "CLUSTERING_FACTOR NUMBER", "STATUS VARCHAR2(8)", "NUM_ROWS NUMBER", "SAMPLE_SIZE NUMBER",
         "LAST_ANALYZED DATE", "DEGREE VARCHAR2(40)", "INSTANCES VARCHAR2(40)", "PARTITIONED VARCHAR2(3)",
         "TEMPORARY VARCHAR2(1)", "GENERATED VARCHAR2(1)", "SECONDARY VARCHAR2(1)", "BUFFER_POOL VARCHAR2(7)",
         "USER_STATS VARCHAR2(3)", "DURATION VARCHAR2(15)", "PCT_DIRECT_ACCESS NUMBER", "ITYP_OWNER VARCHAR2(30)",
         "ITYP_NAME VARCHAR2(30)", "PARAMETERS VARCHAR2(1000)", "GLOBAL_STATS VARCHAR2(3)",
         "DOMIDX_STATUS VARCHAR2(12)", "DOMIDX_OPSTATUS VARCHAR2(6)", "FUNCIDX_STATUS VARCHAR2(8)",
         "JOIN_INDEX VARCHAR2(3)", "IOT_REDUNDANT_PKEY_ELIM VARCHAR2(3)", "DROPPED VARCHAR2(3)"},
        {"i.owner", "i.name", "'NORMAL'", "i.table_owner", "i.table_name", "'TABLE'",
         yesNo(QStringLiteral("i.uniq"), "UNIQUE", "NONUNIQUE"), "'DISABLED'", "NULL", "tt.tablespace", "2", "255",
         "65536", "NULL", "1", "2147483645", "NULL", "NULL", "NULL", "1", "1", "10", "'YES'", whenAnalyzed("1"),
         "s.leaf_blocks", "s.distinct_keys", whenAnalyzed("1"), whenAnalyzed("1"), "s.blocks", "'VALID'", "s.num_rows",
         "s.sample_size", "s.last_analyzed", "'1'", "'1'", "'NO'",
         yesNo(QStringLiteral("coalesce(tt.temporary,0)"), "Y", "N"), yesNo(QStringLiteral("i.generated"), "Y", "N"),
         "'N'", "'DEFAULT'", "'NO'", "NULL", "NULL", "NULL", "NULL", "NULL", "'NO'", "NULL", "NULL", "NULL", "'NO'",
         "'NO'", "'NO'"},
        QStringLiteral("FROM sys_ind i LEFT JOIN sys_obj tob ON tob.owner=i.table_owner AND tob.name=i.table_name AND "
                       "tob.kind='TABLE' LEFT JOIN sys_tab tt ON tt.obj_id=tob.obj_id LEFT JOIN sys_stats s ON "
                       "s.obj_id=i.obj_id WHERE 1"),
        QStringLiteral("i.table_owner"),
        QStringLiteral("i.table_name"),
    };
}

// Column lengths come from the table's sys_col row, found through the table's object. When no such
// column is found, c.type is NULL, so COLUMN_LENGTH takes the ELSE branch as coalesce(NULL,0) = 0,
// and CHAR_LENGTH is also 0.
DictFamily indColumns()
{
    return {
        QStringLiteral("IND_COLUMNS"),
        {"INDEX_OWNER VARCHAR2(30)", "INDEX_NAME VARCHAR2(30)", "TABLE_OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)",
         "COLUMN_NAME VARCHAR2(4000)", "COLUMN_POSITION NUMBER", "COLUMN_LENGTH NUMBER", "CHAR_LENGTH NUMBER",
         "DESCEND VARCHAR2(4)"},
        {"ic.index_owner", "ic.index_name", "ic.table_owner", "ic.table_name", "ic.column_name", "ic.position",
         "CASE c.type WHEN 'NUMBER' THEN 22 WHEN 'DATE' THEN 7 ELSE coalesce(c.length,0) END",
         "CASE WHEN c.type IN ('VARCHAR2','CHAR') THEN c.length ELSE 0 END",
         yesNo(QStringLiteral("ic.descend"), "DESC", "ASC")},
        QStringLiteral("FROM sys_indcol ic LEFT JOIN sys_obj tob ON tob.owner=ic.table_owner AND tob.name=ic.table_name "
                       "AND tob.kind='TABLE' LEFT JOIN sys_col c ON c.obj_id=tob.obj_id AND c.name=ic.column_name "
                       "WHERE 1"),
        QStringLiteral("ic.table_owner"),
        QStringLiteral("ic.table_name"),
    };
}

// The IND_COLUMNS views; USER_IND_COLUMNS names neither owner.
std::vector<DictView> indColumnsViews()
{
    // The generic family is built first for the DBA_ and ALL_ forms. The USER_ form is then
    // rebuilt by hand, because it must drop two owner columns rather than one.
    DictFamily f = indColumns();
    std::vector<DictView> views = viewFamily(f);
    // Removes index 2 (TABLE_OWNER) before index 0 (INDEX_OWNER). Removing 0 first would shift
    // TABLE_OWNER down to index 1, and the second removal would then take out TABLE_NAME.
    for (int i : {2, 0}) {
        f.columns.removeAt(i);
        f.select.removeAt(i);
    }
    // Replaces the last view of the family, which is treated as the USER_ form. The from part ends
    // in "WHERE 1", so the appended "AND ic.index_owner=ora_user()" keeps the indexes the
    // session's user owns. The empty synonym gives the view a public synonym of its own name.
    views.back() = {QStringLiteral("USER_IND_COLUMNS"), f.columns,
                    QStringLiteral("SELECT %1 %2 AND ic.index_owner=ora_user()").arg(f.select.join(QLatin1Char(',')), f.from),
                    {}};
    return views;
}

DictFamily views()
{
    return {
        QStringLiteral("VIEWS"),
        {"OWNER VARCHAR2(30)", "VIEW_NAME VARCHAR2(30)", "TEXT_LENGTH NUMBER", "TEXT LONG", "TYPE_TEXT_LENGTH NUMBER",
         "TYPE_TEXT VARCHAR2(4000)", "OID_TEXT_LENGTH NUMBER", "OID_TEXT VARCHAR2(4000)",
         "VIEW_TYPE_OWNER VARCHAR2(30)", "VIEW_TYPE VARCHAR2(30)", "SUPERVIEW_NAME VARCHAR2(30)"},
        {"o.owner", "o.name", "length(t.view_text)", "t.view_text", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
         "NULL"},
        QStringLiteral("FROM sys_obj o JOIN sys_tab t ON t.obj_id=o.obj_id WHERE t.storage='USER_VIEW'"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// The server has no materialized views: the views exist and are empty.
DictFamily mviews()
{
    // No select text is given per column. Instead, the loop below builds one NULL per column, so
    // the two lists stay the same length whatever columns are listed here.
    const QStringList columns = {
        "OWNER VARCHAR2(30)", "MVIEW_NAME VARCHAR2(30)", "CONTAINER_NAME VARCHAR2(30)", "QUERY LONG",
        "QUERY_LEN NUMBER", "UPDATABLE VARCHAR2(1)", "UPDATE_LOG VARCHAR2(30)", "MASTER_ROLLBACK_SEG VARCHAR2(30)",
        "MASTER_LINK VARCHAR2(128)", "REWRITE_ENABLED VARCHAR2(1)", "REWRITE_CAPABILITY VARCHAR2(9)",
        "REFRESH_MODE VARCHAR2(6)", "REFRESH_METHOD VARCHAR2(8)", "BUILD_MODE VARCHAR2(9)",
        "FAST_REFRESHABLE VARCHAR2(18)", "LAST_REFRESH_TYPE VARCHAR2(8)", "LAST_REFRESH_DATE DATE",
        "STALENESS VARCHAR2(19)", "AFTER_FAST_REFRESH VARCHAR2(19)", "UNKNOWN_PREBUILT VARCHAR2(1)",
        "UNKNOWN_PLSQL_FUNC VARCHAR2(1)", "UNKNOWN_EXTERNAL_TABLE VARCHAR2(1)", "UNKNOWN_CONSIDER_FRESH VARCHAR2(1)",
        "UNKNOWN_IMPORT VARCHAR2(1)", "UNKNOWN_TRUSTED_FD VARCHAR2(1)", "COMPILE_STATE VARCHAR2(19)",
        "USE_NO_INDEX VARCHAR2(1)", "STALE_SINCE DATE"};
    QStringList select;
    for (int i = 0; i < columns.size(); ++i)
        select << QStringLiteral("NULL");
    // Only owner and name are real expressions, because the family's ALL_ and USER_ forms filter
    // on them.
    select[0] = QStringLiteral("o.owner");
    select[1] = QStringLiteral("o.name");
    // "WHERE 0" makes every form of the family return no rows, while still giving the other forms
    // a WHERE clause to extend.
    return {QStringLiteral("MVIEWS"), columns, select, QStringLiteral("FROM sys_obj o WHERE 0"),
            QStringLiteral("o.owner"), QStringLiteral("o.name")};
}

DictFamily sequences()
{
    // Sequence attributes come from sys_seq joined to the sequence's object. The cycle and order
    // flags are shown as Y/N.
    return {
        QStringLiteral("SEQUENCES"),
        {"SEQUENCE_OWNER VARCHAR2(30)", "SEQUENCE_NAME VARCHAR2(30)", "MIN_VALUE NUMBER", "MAX_VALUE NUMBER",
         "INCREMENT_BY NUMBER", "CYCLE_FLAG VARCHAR2(1)", "ORDER_FLAG VARCHAR2(1)", "CACHE_SIZE NUMBER",
         "LAST_NUMBER NUMBER"},
        {"o.owner", "o.name", "q.min", "q.max", "q.inc", yesNo(QStringLiteral("q.cycle"), "Y", "N"),
         yesNo(QStringLiteral("q.ord"), "Y", "N"), "q.cache", "q.last_number"},
        QStringLiteral("FROM sys_seq q JOIN sys_obj o ON o.obj_id=q.obj_id WHERE 1"),
        QStringLiteral("o.owner"),
        QStringLiteral("o.name"),
    };
}

// ALL_SYNONYMS also shows another user's private synonym of an object the user may see.
std::vector<DictView> synonyms()
{
    // All three forms are built the generic way first. The ALL_ form is then replaced below.
    std::vector<DictView> views = viewFamily({
        QStringLiteral("SYNONYMS"),
        {"OWNER VARCHAR2(30)", "SYNONYM_NAME VARCHAR2(30)", "TABLE_OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)",
         "DB_LINK VARCHAR2(128)"},
        {"y.owner", "y.name", "y.target_owner", "y.target_name", "y.db_link"},
        QStringLiteral("FROM sys_syn y WHERE 1"),
        QStringLiteral("y.owner"),
        QStringLiteral("y.name"),
    });
    // Index 1 is treated as the ALL_ form. A synonym is listed when either the synonym itself or
    // the object it points to is visible to the session, so another user's private synonym shows
    // up when its target can be seen.
    views[1].sql = QStringLiteral("SELECT y.owner,y.name,y.target_owner,y.target_name,y.db_link FROM sys_syn y WHERE "
                                  "ora_visible(y.owner,y.name) OR ora_visible(y.target_owner,y.target_name)");
    return views;
}

std::vector<DictView> dbLinks()
{
    // The DBA_ and ALL_ forms share one column list and one query.
    const QStringList columns = {"OWNER VARCHAR2(30)", "DB_LINK VARCHAR2(128)", "USERNAME VARCHAR2(30)",
                                 "HOST VARCHAR2(2000)", "CREATED DATE"};
    // The three links views are written out by hand rather than through viewFamily. ALL_DB_LINKS
    // adds the public links to the user's own. USER_DB_LINKS drops OWNER and always returns NULL
    // for PASSWORD.
    const QString select = QStringLiteral("SELECT owner,name,username,host,created FROM sys_link");
    return {
        {QStringLiteral("DBA_DB_LINKS"), columns, select, {}},
        {QStringLiteral("ALL_DB_LINKS"), columns, select + QStringLiteral(" WHERE owner IN (ora_user(),'PUBLIC')"), {}},
        {QStringLiteral("USER_DB_LINKS"),
         {"DB_LINK VARCHAR2(128)", "USERNAME VARCHAR2(30)", "PASSWORD VARCHAR2(30)", "HOST VARCHAR2(2000)",
          "CREATED DATE"},
         QStringLiteral("SELECT name,username,NULL,host,created FROM sys_link WHERE owner=ora_user()"),
         {}},
    };
}

std::vector<DictView> users()
{
    // Shared by DBA_USERS and USER_USERS: a locked account reads LOCKED, any other reads OPEN.
    const QString status = QStringLiteral("CASE WHEN locked THEN 'LOCKED' ELSE 'OPEN' END");
    // Roles and the PUBLIC entry live in sys_user too, so both are filtered out of the user views.
    // USER_USERS appends its own condition with AND after this WHERE.
    const QString users = QStringLiteral("FROM sys_user WHERE is_role=0 AND name<>'PUBLIC'");
    // PASSWORD in DBA_USERS comes from the SQL function ora_password_hash applied to the name and
    // stored password. LOCK_DATE and EXPIRY_DATE are always NULL, and PROFILE is always DEFAULT.
    // DBA_ROLES reads the is_role=1 rows and always reports that no password is required.
    return {
        {QStringLiteral("DBA_USERS"),
         {"USERNAME VARCHAR2(30)", "USER_ID NUMBER", "PASSWORD VARCHAR2(30)", "ACCOUNT_STATUS VARCHAR2(32)",
          "LOCK_DATE DATE", "EXPIRY_DATE DATE", "DEFAULT_TABLESPACE VARCHAR2(30)", "TEMPORARY_TABLESPACE VARCHAR2(30)",
          "CREATED DATE", "PROFILE VARCHAR2(30)", "INITIAL_RSRC_CONSUMER_GROUP VARCHAR2(30)",
          "EXTERNAL_NAME VARCHAR2(4000)"},
         QStringLiteral("SELECT name,user_id,ora_password_hash(name,password),%1,NULL,NULL,default_ts,temp_ts,created,"
                        "'DEFAULT','DEFAULT_CONSUMER_GROUP',NULL %2")
             .arg(status, users),
         {}},
        {QStringLiteral("ALL_USERS"), {"USERNAME VARCHAR2(30)", "USER_ID NUMBER", "CREATED DATE"},
         QStringLiteral("SELECT name,user_id,created ") + users, {}},
        {QStringLiteral("USER_USERS"),
         {"USERNAME VARCHAR2(30)", "USER_ID NUMBER", "ACCOUNT_STATUS VARCHAR2(32)", "LOCK_DATE DATE",
          "EXPIRY_DATE DATE", "DEFAULT_TABLESPACE VARCHAR2(30)", "TEMPORARY_TABLESPACE VARCHAR2(30)", "CREATED DATE",
          "INITIAL_RSRC_CONSUMER_GROUP VARCHAR2(30)", "EXTERNAL_NAME VARCHAR2(4000)"},
         QStringLiteral("SELECT name,user_id,%1,NULL,NULL,default_ts,temp_ts,created,'DEFAULT_CONSUMER_GROUP',NULL %2 "
                        "AND name=ora_user()")
             .arg(status, users),
         {}},
        {QStringLiteral("DBA_ROLES"), {"ROLE VARCHAR2(30)", "PASSWORD_REQUIRED VARCHAR2(8)"},
         QStringLiteral("SELECT name,'NO' FROM sys_user WHERE is_role=1"), {}},
    };
}

std::vector<DictView> privileges()
{
    // Shared CASE expressions that map the admin and grantable flags to YES/NO.
    const QString admin = yesNo(QStringLiteral("admin"));
    const QString grantable = yesNo(QStringLiteral("grantable"));
    const QStringList tabPrivs = {"GRANTEE VARCHAR2(30)", "OWNER VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)",
                                  "GRANTOR VARCHAR2(30)", "PRIVILEGE VARCHAR2(40)", "GRANTABLE VARCHAR2(3)",
                                  "HIERARCHY VARCHAR2(3)"};
    // DBA_TAB_PRIVS and USER_TAB_PRIVS share this select. USER_TAB_PRIVS appends a WHERE clause
    // keeping the grants in which the session's user is the grantee, owner or grantor. HIERARCHY
    // is always NO.
    const QString tabPrivsSelect =
        QStringLiteral("SELECT grantee,owner,object,grantor,privilege,%1,'NO' FROM sys_objauth").arg(grantable);
    // The USER_ forms of system and role privileges also include grants made to PUBLIC.
    // ALL_TAB_PRIVS lists its columns in a different order, with GRANTOR first. Beyond
    // USER_TAB_PRIVS, it adds grants to PUBLIC and grants to roles that ora_enabled_role reports
    // as enabled.
    return {
        {QStringLiteral("DBA_SYS_PRIVS"), {"GRANTEE VARCHAR2(30)", "PRIVILEGE VARCHAR2(40)", "ADMIN_OPTION VARCHAR2(3)"},
         QStringLiteral("SELECT grantee,privilege,%1 FROM sys_sysauth").arg(admin), {}},
        {QStringLiteral("USER_SYS_PRIVS"),
         {"USERNAME VARCHAR2(30)", "PRIVILEGE VARCHAR2(40)", "ADMIN_OPTION VARCHAR2(3)"},
         QStringLiteral("SELECT grantee,privilege,%1 FROM sys_sysauth WHERE grantee IN (ora_user(),'PUBLIC')").arg(admin),
         {}},
        {QStringLiteral("DBA_ROLE_PRIVS"),
         {"GRANTEE VARCHAR2(30)", "GRANTED_ROLE VARCHAR2(30)", "ADMIN_OPTION VARCHAR2(3)", "DEFAULT_ROLE VARCHAR2(3)"},
         QStringLiteral("SELECT grantee,role,%1,'YES' FROM sys_rolegrant").arg(admin), {}},
        {QStringLiteral("USER_ROLE_PRIVS"),
         {"USERNAME VARCHAR2(30)", "GRANTED_ROLE VARCHAR2(30)", "ADMIN_OPTION VARCHAR2(3)", "DEFAULT_ROLE VARCHAR2(3)",
          "OS_GRANTED VARCHAR2(3)"},
         QStringLiteral("SELECT grantee,role,%1,'YES','NO' FROM sys_rolegrant WHERE grantee IN (ora_user(),'PUBLIC')")
             .arg(admin),
         {}},
        {QStringLiteral("DBA_TAB_PRIVS"), tabPrivs, tabPrivsSelect, {}},
        {QStringLiteral("USER_TAB_PRIVS"), tabPrivs,
         tabPrivsSelect + QStringLiteral(" WHERE ora_user() IN (grantee,owner,grantor)"), {}},
        {QStringLiteral("ALL_TAB_PRIVS"),
         {"GRANTOR VARCHAR2(30)", "GRANTEE VARCHAR2(30)", "TABLE_SCHEMA VARCHAR2(30)", "TABLE_NAME VARCHAR2(30)",
          "PRIVILEGE VARCHAR2(40)", "GRANTABLE VARCHAR2(3)", "HIERARCHY VARCHAR2(3)"},
         QStringLiteral("SELECT grantor,grantee,owner,object,privilege,%1,'NO' FROM sys_objauth WHERE ora_user() IN "
                        "(grantee,owner,grantor) OR grantee='PUBLIC' OR ora_enabled_role(grantee)")
             .arg(grantable),
         {}},
    };
}

// Tablespaces, their data files and free space; every segment takes 64 KB of its
// tablespace, the rest of a file's use is fixed.
std::vector<DictView> storage()
{
    // Charges 65536 bytes per segment in a tablespace. The count is each user table stored there,
    // plus each index whose table is stored there, since an index is counted in its table's
    // tablespace.
    const QString segments = QStringLiteral(
        "65536*((SELECT count(*) FROM sys_tab t WHERE t.tablespace=f.tablespace AND t.storage='USER')+"
        "(SELECT count(*) FROM sys_ind i JOIN sys_obj o ON o.owner=i.table_owner AND o.name=i.table_name AND "
        "o.kind='TABLE' JOIN sys_tab t ON t.obj_id=o.obj_id WHERE t.tablespace=f.tablespace))");
    // The free bytes of one data file are its size less its fixed used bytes and the segment
    // charge. For example, a USERS file of 104857600 bytes, 1048576 of them used, holding 2 tables
    // and 1 index: the charge is 3*65536 = 196608, so 103612416 bytes are free.
    const QString free = QStringLiteral("(f.bytes-f.used-%1)").arg(segments);
    // These storage views, like the rest of this list, are added to the dictionary as they are.
    // Names that start with V_$ get the V$ synonym given with them; the others, whose synonym is
    // empty, get their own name as synonym.
    return {
        {QStringLiteral("DBA_TABLESPACES"),
         {"TABLESPACE_NAME VARCHAR2(30)", "BLOCK_SIZE NUMBER", "INITIAL_EXTENT NUMBER", "NEXT_EXTENT NUMBER",
          "MIN_EXTENTS NUMBER", "MAX_EXTENTS NUMBER", "PCT_INCREASE NUMBER", "MIN_EXTLEN NUMBER", "STATUS VARCHAR2(9)",
          "CONTENTS VARCHAR2(9)", "LOGGING VARCHAR2(9)", "FORCE_LOGGING VARCHAR2(3)", "EXTENT_MANAGEMENT VARCHAR2(10)",
          "ALLOCATION_TYPE VARCHAR2(9)", "PLUGGED_IN VARCHAR2(3)", "SEGMENT_SPACE_MANAGEMENT VARCHAR2(6)",
          "DEF_TAB_COMPRESSION VARCHAR2(8)", "RETENTION VARCHAR2(11)", "BIGFILE VARCHAR2(3)"},
         QStringLiteral("SELECT name,block_size,65536,NULL,1,2147483645,NULL,65536,status,contents,"
                        "CASE WHEN contents='TEMPORARY' THEN 'NOLOGGING' ELSE 'LOGGING' END,'NO','LOCAL','SYSTEM','NO',"
                        "'MANUAL','DISABLED','NOT APPLY','NO' FROM sys_ts"),
         {}},
        {QStringLiteral("DBA_DATA_FILES"),
         {"FILE_NAME VARCHAR2(513)", "FILE_ID NUMBER", "TABLESPACE_NAME VARCHAR2(30)", "BYTES NUMBER", "BLOCKS NUMBER",
          "STATUS VARCHAR2(9)", "RELATIVE_FNO NUMBER", "AUTOEXTENSIBLE VARCHAR2(3)", "MAXBYTES NUMBER",
          "MAXBLOCKS NUMBER", "INCREMENT_BY NUMBER", "USER_BYTES NUMBER", "USER_BLOCKS NUMBER",
          "ONLINE_STATUS VARCHAR2(7)"},
         QStringLiteral("SELECT f.name,f.file_id,f.tablespace,f.bytes,f.bytes/8192,'AVAILABLE',f.file_id,'NO',0,0,0,"
                        "f.bytes-65536,f.bytes/8192-8,CASE WHEN f.tablespace='SYSTEM' THEN 'SYSTEM' ELSE 'ONLINE' END "
                        "FROM sys_datafile f"),
         {}},
        {QStringLiteral("DBA_FREE_SPACE"),
         {"TABLESPACE_NAME VARCHAR2(30)", "FILE_ID NUMBER", "BLOCK_ID NUMBER", "BYTES NUMBER", "BLOCKS NUMBER",
          "RELATIVE_FNO NUMBER"},
         QStringLiteral("SELECT f.tablespace,f.file_id,(f.bytes-%1)/8192+1,%1,%1/8192,f.file_id FROM sys_datafile f "
                        "WHERE %1>0")
             .arg(free),
         {}},
        {QStringLiteral("DBA_ROLLBACK_SEGS"),
         {"SEGMENT_NAME VARCHAR2(30)", "OWNER VARCHAR2(6)", "TABLESPACE_NAME VARCHAR2(30)", "SEGMENT_ID NUMBER",
          "FILE_ID NUMBER", "BLOCK_ID NUMBER", "INITIAL_EXTENT NUMBER", "NEXT_EXTENT NUMBER", "MIN_EXTENTS NUMBER",
          "MAX_EXTENTS NUMBER", "PCT_INCREASE NUMBER", "STATUS VARCHAR2(16)", "INSTANCE_NUM VARCHAR2(40)",
          "RELATIVE_FNO NUMBER"},
         QStringLiteral("SELECT name,owner,tablespace,usn,file_id,9+usn*128,bytes/extents,bytes/extents,2,32765,0,"
                        "status,NULL,file_id FROM sys_rollseg"),
         {}},
        {QStringLiteral("V_$ROLLNAME"), {"USN NUMBER", "NAME VARCHAR2(30)"},
         QStringLiteral("SELECT usn,name FROM sys_rollseg WHERE status='ONLINE'"), QStringLiteral("V$ROLLNAME")},
        {QStringLiteral("V_$ROLLSTAT"),
         {"USN NUMBER", "LATCH NUMBER", "EXTENTS NUMBER", "RSSIZE NUMBER", "WRITES NUMBER", "XACTS NUMBER",
          "GETS NUMBER", "WAITS NUMBER", "OPTSIZE NUMBER", "HWMSIZE NUMBER", "SHRINKS NUMBER", "WRAPS NUMBER",
          "EXTENDS NUMBER", "AVESHRINK NUMBER", "AVEACTIVE NUMBER", "STATUS VARCHAR2(15)", "CUREXT NUMBER",
          "CURBLK NUMBER"},
         QStringLiteral("SELECT usn,0,extents,bytes-8192,0,0,usn+1,0,NULL,bytes-8192,0,0,0,0,0,status,0,1 "
                        "FROM sys_rollseg WHERE status='ONLINE'"),
         QStringLiteral("V$ROLLSTAT")},
    };
}

// The object and error tables of SYS as compile-error listings read them (no public
// synonym). STATUS 1 is valid, 5 compiled with errors. TYPE and POSITION are the names
// that release 7 gave TYPE# and POSITION#; listings written for it read them.
std::vector<DictView> sysTables()
{
    // Each name is built from sys_obj and sys_error, not from stored SYS tables. The synonym "-"
    // keeps both views without a public synonym.
    return {
        {QStringLiteral("OBJ$"),
         {"OBJ# NUMBER", "DATAOBJ# NUMBER", "OWNER# NUMBER", "NAME VARCHAR2(30)", "NAMESPACE NUMBER",
          "SUBNAME VARCHAR2(30)", "TYPE# NUMBER", "TYPE NUMBER", "CTIME DATE", "MTIME DATE", "STIME DATE", "STATUS NUMBER",
          "REMOTEOWNER VARCHAR2(30)", "LINKNAME VARCHAR2(128)", "FLAGS NUMBER", "OID$ RAW(16)", "SPARE1 NUMBER",
          "SPARE2 NUMBER", "SPARE3 NUMBER", "SPARE4 VARCHAR2(1000)", "SPARE5 VARCHAR2(1000)", "SPARE6 DATE"},
         QStringLiteral("SELECT obj_id,CASE WHEN kind IN ('TABLE','INDEX') THEN obj_id END,owner_id,name,"
                        "CASE WHEN kind='INDEX' THEN 4 WHEN kind IN ('PACKAGE BODY','TYPE BODY') THEN 2 "
                        "WHEN kind='TRIGGER' THEN 3 ELSE 1 END,NULL,type_num,type_num,created,last_ddl,spec_time,"
                        "CASE WHEN status='VALID' THEN 1 ELSE 5 END,NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL "
                        "FROM sys_obj"),
         QStringLiteral("-")},
        {QStringLiteral("ERROR$"),
         {"OBJ# NUMBER", "SEQUENCE# NUMBER", "LINE NUMBER", "POSITION# NUMBER", "POSITION NUMBER", "TEXTLENGTH NUMBER",
          "TEXT VARCHAR2(4000)", "PROPERTY NUMBER", "ERROR# NUMBER"},
         QStringLiteral("SELECT obj_id,sequence,line,position,position,length(text),text,"
                        "CASE WHEN attribute='WARNING' THEN 1 ELSE 0 END,message_number FROM sys_error"),
         QStringLiteral("-")},
    };
}

// The V$ views of the live state (per-connection tables that refreshDynamicViews fills).
std::vector<DictView> liveViews()
{
    // V$SESSION and GV$SESSION share this column list and the select below. GV$SESSION puts
    // INST_ID first in both, so columns and values stay aligned.
    const QStringList session = {
        "SADDR RAW(8)", "SID NUMBER", "SERIAL# NUMBER", "AUDSID NUMBER", "PADDR RAW(8)", "USER# NUMBER",
        "USERNAME VARCHAR2(30)", "COMMAND NUMBER", "OWNERID NUMBER", "TADDR VARCHAR2(16)", "LOCKWAIT VARCHAR2(16)",
        "STATUS VARCHAR2(8)", "SERVER VARCHAR2(9)", "SCHEMA# NUMBER", "SCHEMANAME VARCHAR2(30)", "OSUSER VARCHAR2(30)",
        "PROCESS VARCHAR2(12)", "MACHINE VARCHAR2(64)", "TERMINAL VARCHAR2(30)", "PROGRAM VARCHAR2(48)",
        "TYPE VARCHAR2(10)", "MODULE VARCHAR2(48)", "ACTION VARCHAR2(32)", "CLIENT_INFO VARCHAR2(64)",
        "LOGON_TIME DATE", "LAST_CALL_ET NUMBER"};
    // The select omits its leading "$SELECT " so that each view can prepend its own start. AUDSID
    // repeats the SID, SCHEMA# and SCHEMANAME repeat the user, and MODULE repeats the program. The
    // rows come from the per-connection table "$v$session".
    const QString sessionSelect = QStringLiteral(
        "NULL,sid,serial,sid,NULL,user_id,username,0,2147483644,NULL,NULL,status,'DEDICATED',user_id,username,osuser,"
        "'1234',machine,terminal,program,type,program,NULL,NULL,logon_time,last_call_et FROM \"$v$session\"");
    // Every query here starts with "$". This marks it as a per-connection view over a "$v$" table,
    // which refreshDynamicViews fills before a statement reads it. ISSES_MODIFIABLE is TRUE only
    // for parameters whose name starts with nls, and HASH repeats NUM.
    return {
        {QStringLiteral("V_$PARAMETER"),
         {"NUM NUMBER", "NAME VARCHAR2(80)", "TYPE NUMBER", "VALUE VARCHAR2(512)", "DISPLAY_VALUE VARCHAR2(512)",
          "ISDEFAULT VARCHAR2(9)", "ISSES_MODIFIABLE VARCHAR2(5)", "ISSYS_MODIFIABLE VARCHAR2(9)",
          "ISINSTANCE_MODIFIABLE VARCHAR2(5)", "ISMODIFIED VARCHAR2(10)", "ISADJUSTED VARCHAR2(5)",
          "ISDEPRECATED VARCHAR2(5)", "DESCRIPTION VARCHAR2(255)", "UPDATE_COMMENT VARCHAR2(255)", "HASH NUMBER"},
         QStringLiteral("$SELECT num,name,type,value,value,'FALSE',CASE WHEN name LIKE 'nls%' THEN 'TRUE' ELSE 'FALSE' "
                        "END,'IMMEDIATE','TRUE','FALSE','FALSE','FALSE',NULL,NULL,num FROM \"$v$parameter\""),
         QStringLiteral("V$PARAMETER")},
        {QStringLiteral("V_$VERSION"), {"BANNER VARCHAR2(64)"}, QStringLiteral("$SELECT banner FROM \"$v$version\""),
         QStringLiteral("V$VERSION")},
        {QStringLiteral("V_$SESSION"), session, QStringLiteral("$SELECT ") + sessionSelect, QStringLiteral("V$SESSION")},
        {QStringLiteral("GV_$SESSION"), QStringList{"INST_ID NUMBER"} + session,
         QStringLiteral("$SELECT 1,") + sessionSelect, QStringLiteral("GV$SESSION")},
        {QStringLiteral("V_$SESS_IO"),
         {"SID NUMBER", "BLOCK_GETS NUMBER", "CONSISTENT_GETS NUMBER", "PHYSICAL_READS NUMBER", "BLOCK_CHANGES NUMBER",
          "CONSISTENT_CHANGES NUMBER"},
         QStringLiteral("$SELECT sid,calls*4,calls*12+3,calls/4,calls*2,0 FROM \"$v$session\""),
         QStringLiteral("V$SESS_IO")},
    };
}

// Copies the given views onto the end of the list, keeping their order.
void append(std::vector<DictView>& to, const std::vector<DictView>& views)
{
    to.insert(to.end(), views.begin(), views.end());
}

}  // namespace

// The list is built once, on the first call, and the same vector is returned afterwards. Families
// are expanded through viewFamily first. The hand-built lists follow, ending with the
// per-connection V$ views.
const std::vector<DictView>& dictionaryViews()
{
    // A function-local static initialized by a lambda, so C++ guarantees the build runs only once
    // even if threads call at the same time.
    static const std::vector<DictView> all = [] {
        std::vector<DictView> v;
        for (const DictFamily& f : {tables(), tabColumns(), colComments(), tabComments(), objects(), constraints(),
                                    consColumns(), indexes(), views(), mviews(), sequences()})
            append(v, viewFamily(f));
        for (const auto& list : {indColumnsViews(), synonyms(), dbLinks(), users(), privileges(), storage(),
                                 sysTables(), liveViews()})
            append(v, list);
        return v;
    }();
    return all;
}

// Fills a new database with its tablespaces, data files, rollback segments and DUAL. All are
// written in one script, and every %1 stands for the creation time, quoted by sqlString.
void installDictionaryStorage(SqliteDb& db, const QString& now)
{
    // Each data file row gives file id, path, tablespace, size in bytes and used bytes, which the
    // storage views read as f.bytes and f.used. LARGERB is OFFLINE, so V$ROLLNAME and V$ROLLSTAT
    // leave it out. DUAL is a SQLite table named "SYS.DUAL" with its single row 'X'. Its catalog
    // rows are object 1, the SYS table, and object 2, its PUBLIC synonym. Its sys_tab storage is
    // INTERNAL_TABLE so that the TABLES views list it. Its one column is DUMMY VARCHAR2(1),
    // nullable.
    db.exec(QStringLiteral(
                "INSERT INTO sys_ts(name,contents) VALUES ('SYSTEM','PERMANENT'),('RBS','PERMANENT'),"
                "('USERS','PERMANENT'),('TEMP','TEMPORARY'),('VLMR_PR','PERMANENT'),('TOOLS','PERMANENT'),"
                "('VLMR_IX','PERMANENT');"
                // VLMR_IX is full: its file is used up, so it has no free space at all. The
                // files lie on drive D: of the server's machine (its folder ORADATA\DEMO).
                "INSERT INTO sys_datafile VALUES (1,'D:\\ORADATA\\DEMO\\SYSTEM01.DBF','SYSTEM',524288000,412090368),"
                "(2,'D:\\ORADATA\\DEMO\\RBS01.DBF','RBS',209715200,41943040),"
                "(3,'D:\\ORADATA\\DEMO\\USERS01.DBF','USERS',104857600,1048576),"
                "(4,'D:\\ORADATA\\DEMO\\VLMR_PR01.DBF','VLMR_PR',209715200,2097152),"
                "(5,'D:\\ORADATA\\DEMO\\TOOLS01.DBF','TOOLS',52428800,1048576),"
                "(6,'D:\\ORADATA\\DEMO\\VLMR_IX01.DBF','VLMR_IX',10485760,10485760);"
                "INSERT INTO sys_rollseg(usn,name,status,tablespace,owner,file_id,extents,bytes) VALUES "
                "(0,'SYSTEM','ONLINE','SYSTEM','SYS',1,6,401408),(1,'RBS01','ONLINE','RBS','PUBLIC',2,8,4194304),"
                "(2,'RBS02','ONLINE','RBS','PUBLIC',2,8,4194304),(3,'RBS03','ONLINE','RBS','PUBLIC',2,8,4194304),"
                "(4,'LARGERB','OFFLINE','RBS','PUBLIC',2,40,104857600);"
                "CREATE TABLE \"SYS.DUAL\"(DUMMY); INSERT INTO \"SYS.DUAL\" VALUES ('X');"
                "INSERT INTO sys_obj(obj_id,owner_id,owner,name,kind,type_num,status,created,last_ddl,spec_time) "
                "VALUES (1,0,'SYS','DUAL','TABLE',2,'VALID',%1,%1,%1),(2,1,'PUBLIC','DUAL','SYNONYM',5,'VALID',%1,%1,%1);"
                "INSERT INTO sys_tab(obj_id,storage,storage_name,tablespace) VALUES (1,'INTERNAL_TABLE','SYS.DUAL','SYSTEM');"
                "INSERT INTO sys_col(obj_id,column_id,name,type,length,precision,scale,scale_given,is_float,nullable) "
                "VALUES (1,1,'DUMMY','VARCHAR2',1,0,0,0,0,1);"
                "INSERT INTO sys_syn VALUES ('PUBLIC','DUAL','SYS','DUAL',NULL);")
                .arg(sqlString(now)));
}

}  // namespace sim
