/*
 * Builds the data dictionary in SQLite. installDictionary runs once per database: it adds the
 * storage, the static dictionary views with their catalog rows and public synonyms, and the PL/SQL
 * parts. prepareConnection gives each connection temp tables for the V$ families, temp views for
 * the live views, and the SQL functions these views call. A view whose SQL starts with '$' is
 * live: refreshDynamicViews refills its temp table when a statement names it. The refresh writes
 * into tables that prepareConnection creates, so a connection must be prepared first.
 */
#include "oracle/sim/storage/dictionary.h"

#include "oracle/sim/storage/damage.h"
#include "oracle/sim/storage/dictionary_p.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/builtins/sqlfunctions.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace sim {

namespace {

// The first word of a column declaration, so " NAME VARCHAR2(30)" gives NAME.
QString columnName(const QString& declaration) { return declaration.trimmed().section(QLatin1Char(' '), 0, 0); }

// The column names of a view, quoted for SQLite.
QString columnNames(const QStringList& columns)
{
    QStringList names;
    for (const QString& col : columns)
        names << sqlIdent(columnName(col));
    return names.join(QLatin1Char(','));
}

struct TypeSpec {
    QString type;
    int length = 0;
};

// Splits "VARCHAR2(30)" into VARCHAR2 and 30, and a type without parentheses has length 0. NUMBER
// always gets 22 and DATE 7, whatever the parentheses hold.
TypeSpec parseType(const QString& t)
{
    TypeSpec s;
    const int open = t.indexOf(QLatin1Char('('));
    s.type = open < 0 ? t : t.left(open);
    if (open >= 0)
        s.length = t.mid(open + 1, t.indexOf(QLatin1Char(')')) - open - 1).toInt();
    if (s.type == QLatin1String("NUMBER"))
        s.length = 22;
    else if (s.type == QLatin1String("DATE"))
        s.length = 7;
    return s;
}

// A live view's SQL after the '$' becomes a temp view on each connection, instead of one view
// stored in the database.
bool isLive(const DictView& v) { return v.sql.startsWith(QLatin1Char('$')); }

// Both kinds of view are stored under "SYS." plus the view's name, and sys_tab records that
// storage name.
QString storageName(const DictView& v) { return QStringLiteral("SYS.") + v.name; }

// The live state behind the V$ views: one temporary table per view family, filled by
// refreshDynamicViews when a statement names one of the views.
struct LiveTable {
    const char* table;
    const char* columns;
};

// Each table's columns must match, in order, the values refreshDynamicViews inserts into it: four,
// one and thirteen.
const LiveTable kLiveTables[] = {
    {"$v$parameter", "num, name, value, type"},
    {"$v$version", "banner"},
    {"$v$session", "sid, serial, user_id, username, status, osuser, machine, terminal, program, logon_time, "
                   "last_call_et, calls, type"},
};

// V$PARAMETER.TYPE: 1 Boolean, 2 string, 3 integer.
int parameterType(const QString& value)
{
    // TRUE or FALSE in any case is Boolean, and anything toLongLong accepts is an integer. So
    // "300" gives 3 and "1.5" gives 2.
    if (value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
        || value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return 1;
    bool number = false;
    value.toLongLong(&number);
    return number ? 3 : 2;
}

// The SQL functions the dictionary views call.
void registerDictionaryFunctions(Connection& conn)
{
    // Oracle shows a password's hash, never the password.
    addSqlFunction(conn, "ora_password_hash", 2, [](Connection&, const std::vector<ora::Value>& a) {
        // SHA-1 of the first argument followed by the second, shown as its first 16 hex digits (8
        // bytes) in upper case.
        const QByteArray h = QCryptographicHash::hash((a[0].asText() + a[1].asText()).toUtf8(),
                                                      QCryptographicHash::Sha1);
        return ora::Value::text(QString::fromLatin1(h.toHex().left(16).toUpper()));
    });
    // A role enabled for the session's user (directly or through roles, also PUBLIC's).
    addSqlFunction(
        conn, "ora_enabled_role", 1,
        [](Connection& c, const std::vector<ora::Value>& a) {
            // Without a session, no role counts as enabled.
            if (!c.session)
                return ora::Value::integer(0);
            const QStringList roles = c.server.catalog()->enabledRoles(c.session->userName());
            // The comparison is case-sensitive, so the name must match the spelling enabledRoles
            // returns.
            return ora::Value::integer(roles.contains(a[0].asText()) ? 1 : 0);
        },
        true, false);
}

}  // namespace

std::vector<DictView> viewFamily(const DictFamily& f)
{
    // f.from follows the select list. ALL_ and USER_ append AND conditions to it, so f.from must
    // end in a WHERE clause that an AND can extend.
    const QString query = QStringLiteral("SELECT %1 ") + f.from;
    std::vector<DictView> views;
    views.push_back({QStringLiteral("DBA_") + f.suffix, f.columns, query.arg(f.select.join(QLatin1Char(','))), {}});
    views.push_back({QStringLiteral("ALL_") + f.suffix, f.columns,
                     query.arg(f.select.join(QLatin1Char(',')))
                         + QStringLiteral(" AND ora_visible(%1,%2)").arg(f.owner, f.object),
                     {}});
    // USER_ drops the first column and the first select item (mid(1)) and keeps only the rows
    // whose f.owner expression equals ora_user().
    views.push_back({QStringLiteral("USER_") + f.suffix, f.columns.mid(1),
                     query.arg(f.select.mid(1).join(QLatin1Char(','))) + QStringLiteral(" AND %1=ora_user()").arg(f.owner),
                     {}});
    return views;
}

void installDictionaryViews(SqliteDb& db, const QString& now, const std::vector<DictView>& views)
{
    // Object ids continue after the highest id already in sys_obj; an empty sys_obj starts them at
    // 1.
    qint64 id = 0;
    {
        SqliteStmt st = db.prepare(QStringLiteral("SELECT coalesce(max(obj_id),0)+1 FROM sys_obj"));
        if (st.step())
            id = st.columnInt(0);
    }
    // created, last_ddl and spec_time all take the value now (?7).
    SqliteStmt object = db.prepare(QStringLiteral(
        "INSERT INTO sys_obj(obj_id,owner_id,owner,name,kind,type_num,status,created,last_ddl,spec_time) "
        "VALUES (?1,?2,?3,?4,?5,?6,'VALID',?7,?7,?7)"));
    SqliteStmt tab = db.prepare(
        QStringLiteral("INSERT INTO sys_tab(obj_id,storage,storage_name) VALUES (?1,'INTERNAL_VIEW',?2)"));
    SqliteStmt column = db.prepare(QStringLiteral(
        "INSERT INTO sys_col(obj_id,column_id,name,type,length,precision,scale,scale_given,is_float,nullable) "
        "VALUES (?1,?2,?3,?4,?5,0,0,0,0,1)"));
    SqliteStmt synonym = db.prepare(QStringLiteral("INSERT INTO sys_syn VALUES ('PUBLIC',?1,'SYS',?2,NULL)"));
    // Each call inserts one sys_obj row with the current id, returns that id and advances the
    // counter.
    auto addObject = [&](int ownerId, const QString& owner, const QString& name, const char* kind, int type) {
        object.reset();
        object.bindInt(0, id);
        object.bindInt(1, ownerId);
        object.bindText(2, owner);
        object.bindText(3, name);
        object.bindText(4, QString::fromLatin1(kind));
        object.bindInt(5, type);
        object.bindText(6, now);
        object.run();
        return id++;
    };
    for (const DictView& v : views) {
        // Live views get no CREATE VIEW here, since prepareLiveViews makes them per connection.
        // Both kinds still get their catalog rows below.
        if (!isLive(v))
            db.exec(QStringLiteral("CREATE VIEW %1(%2) AS %3").arg(sqlIdent(storageName(v)), columnNames(v.columns), v.sql));
        // Dictionary views are owned by SYS, with owner id 0 and type number 4.
        const qint64 obj = addObject(0, QStringLiteral("SYS"), v.name, "VIEW", 4);
        tab.reset();
        tab.bindInt(0, obj);
        tab.bindText(1, storageName(v));
        tab.run();
        int colId = 0;
        // Column ids count from 1 in declaration order. Each declaration is a name, a blank, then
        // the type.
        for (const QString& col : v.columns) {
            const QString c = col.trimmed();
            const int blank = c.indexOf(QLatin1Char(' '));
            const TypeSpec t = parseType(c.mid(blank + 1));
            column.reset();
            column.bindInt(0, obj);
            column.bindInt(1, ++colId);
            column.bindText(2, c.left(blank));
            column.bindText(3, t.type);
            column.bindInt(4, t.length);
            column.run();
        }
        // A synonym of "-" means no public synonym, and an empty one means a synonym named after
        // the view itself.
        if (v.synonym == QLatin1String("-"))
            continue;
        const QString syn = v.synonym.isEmpty() ? v.name : v.synonym;
        synonym.reset();
        synonym.bindText(0, syn);
        synonym.bindText(1, v.name);
        synonym.run();
        // The synonym's object is owned by PUBLIC, with owner id 1, and takes the id right after
        // its view's.
        addObject(1, QStringLiteral("PUBLIC"), syn, "SYNONYM", 5);
    }
}

void prepareLiveViews(Connection& conn, const std::vector<DictView>& views)
{
    // The leading '$' is stripped from the SQL before the view is created.
    for (const DictView& v : views)
        if (isLive(v))
            conn.db.exec(QStringLiteral("CREATE TEMP VIEW %1(%2) AS %3")
                             .arg(sqlIdent(storageName(v)), columnNames(v.columns), v.sql.mid(1)));
}

void installDictionary(SqliteDb& db, const QString& now)
{
    installDictionaryStorage(db, now);
    installDictionaryViews(db, now, dictionaryViews());
    installPlsqlDictionary(db, now);
}

void prepareConnection(Connection& conn)
{
    QString sql;
    // All temp tables are created in one exec call, before the live views that read from them.
    for (const LiveTable& t : kLiveTables)
        sql += QStringLiteral("CREATE TEMP TABLE %1(%2);").arg(sqlIdent(QLatin1String(t.table)), QLatin1String(t.columns));
    conn.db.exec(sql);
    prepareLiveViews(conn, dictionaryViews());
    registerDictionaryFunctions(conn);
    // This lets full scans of damaged tables call ora_table_scan on this connection.
    registerDamageFunctions(conn);
    preparePlsqlConnection(conn);
}

bool readsDynamicViews(const QString& sql)
{
    // Most statements name no dynamic view: their names all hold "V_$", and a statement
    // holds few "$" (its aliases), which a look for one character finds fast.
    for (qsizetype i = sql.indexOf(QLatin1Char('$')); i >= 0; i = sql.indexOf(QLatin1Char('$'), i + 1))
        if (i >= 2 && sql[i - 1] == QLatin1Char('_') && sql[i - 2] == QLatin1Char('V'))
            return true;
    return false;
}

void refreshDynamicViews(Connection& conn, const QString& sql)
{
    if (!readsDynamicViews(sql))
        return;
    Server& server = conn.server;
    // Each family's table is emptied before it is refilled, so rows from earlier refreshes never
    // pile up.
    auto clear = [&](const char* table) {
        conn.db.exec(QStringLiteral("DELETE FROM temp.%1").arg(sqlIdent(QLatin1String(table))));
    };
    // The checks are independent substring tests, so a statement naming several views refills each
    // of their tables.
    if (sql.contains(QLatin1String("V_$PARAMETER"))) {
        clear("$v$parameter");
        SqliteStmt st = conn.db.prepare(QStringLiteral("INSERT INTO temp.\"$v$parameter\" VALUES (?1,?2,?3,?4)"));
        int n = 0;
        // NUM counts from 1 in the order server.parameters() yields the parameters.
        for (const auto& [name, value] : server.parameters()) {
            st.reset();
            st.bindInt(0, ++n);
            st.bindText(1, name);
            st.bindText(2, value);
            st.bindInt(3, parameterType(value));
            st.run();
        }
    }
    if (sql.contains(QLatin1String("V_$VERSION"))) {
        clear("$v$version");
        SqliteStmt st = conn.db.prepare(QStringLiteral("INSERT INTO temp.\"$v$version\" VALUES (?1)"));
        for (const char* banner : {"Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Prod",
                                   "PL/SQL Release 10.2.0.4.0 - Production", "CORE\t10.2.0.4.0\tProduction",
                                   "TNS for Linux: Version 10.2.0.4.0 - Production",
                                   "NLSRTL Version 10.2.0.4.0 - Production"}) {
            st.reset();
            st.bindText(0, QString::fromLatin1(banner));
            st.run();
        }
    }
    // V$SESSION, GV$SESSION and V$SESS_IO read the sessions.
    if (sql.contains(QLatin1String("V_$SESS"))) {
        clear("$v$session");
        SqliteStmt st = conn.db.prepare(
            QStringLiteral("INSERT INTO temp.\"$v$session\" VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)"));
        const ora::DateTime now = server.now();
        std::vector<Server::SessionInfo> sessions = server.sessions();
        // The instance's background processes: sessions of no user, up since before the
        // first logon.
        ora::DateTime started = now;
        // started is the earliest valid logon time, or now when no session has one.
        for (const Server::SessionInfo& s : sessions)
            if (s.logonTime.isValid() && s.logonTime.seconds() < started.seconds())
                started = s.logonTime;
        const QString host = QSysInfo::machineHostName();
        int backgroundSid = 0;
        // Nine background rows take sids 1 to 9 and are appended after the real sessions.
        for (const char* process : {"PMON", "PSP0", "MMAN", "DBW0", "LGWR", "CKPT", "SMON", "RECO", "CJQ0"}) {
            Server::SessionInfo b;
            b.sid = ++backgroundSid;
            b.serial = 1;
            b.active = true;
            b.osUser = QStringLiteral("oracle");
            b.machine = host;
            b.terminal = QStringLiteral("UNKNOWN");
            b.program = QStringLiteral("oracle@%1 (%2)").arg(host, QLatin1String(process));
            b.logonTime = started;
            b.lastCall = started;
            b.background = true;
            sessions.push_back(b);
        }
        for (const Server::SessionInfo& s : sessions) {
            st.reset();
            st.bindInt(0, s.sid);
            st.bindInt(1, s.serial);
            st.bindInt(2, s.userId);
            auto bindText = [&](int i, const QString& text) {
                if (text.isEmpty())  // Oracle's empty text is NULL
                    st.bindNull(i);
                else
                    st.bindText(i, text);
            };
            bindText(3, s.user);
            bindText(4, s.active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"));
            bindText(5, s.osUser);
            bindText(6, s.machine);
            bindText(7, s.terminal);
            bindText(8, s.program);
            // LAST_CALL_ET is the number of seconds since the last call, for example 60 for a call
            // one minute ago, and 0 when there is no last call.
            st.bindText(9, s.logonTime.isoText());
            st.bindInt(10, s.lastCall.isValid() ? (now.seconds() - s.lastCall.seconds()) : 0);
            st.bindInt(11, s.calls);
            st.bindText(12, s.background ? QStringLiteral("BACKGROUND") : QStringLiteral("USER"));
            st.run();
        }
    }
}

}  // namespace sim
