// DDL: users, roles, privileges, database links, rollback segments; ALTER SYSTEM and the
// statements that are not DDL.
#include "oracle/common/errors.h"
#include "oracle/sim/compiler/analyze.h"
#include "oracle/sim/compiler/ddl_p.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/password.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/sql/syntaxerror.h"

#include <QSet>

namespace sim {

using namespace sql;

namespace {

// Every DDL handler here returns this; it carries only the Ddl kind and no row count.
ora::ExecResult ddlResult()
{
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Ddl;
    return r;
}

// Built once on first call and shared after that. Grant and revoke accept a non-role privilege
// name only if it is in this set, and GRANT ALL PRIVILEGES expands to every entry in it.
const QSet<QString>& systemPrivileges()
{
    static const QSet<QString> p = {
        "CREATE SESSION", "ALTER SESSION", "RESTRICTED SESSION", "CREATE TABLE", "CREATE ANY TABLE",
        "ALTER ANY TABLE", "DROP ANY TABLE", "SELECT ANY TABLE", "INSERT ANY TABLE", "UPDATE ANY TABLE",
        "DELETE ANY TABLE", "LOCK ANY TABLE", "COMMENT ANY TABLE", "BACKUP ANY TABLE", "CREATE VIEW",
        "CREATE ANY VIEW", "DROP ANY VIEW", "CREATE SEQUENCE", "CREATE ANY SEQUENCE", "ALTER ANY SEQUENCE",
        "DROP ANY SEQUENCE", "SELECT ANY SEQUENCE", "CREATE SYNONYM", "CREATE ANY SYNONYM", "DROP ANY SYNONYM",
        "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM", "CREATE PROCEDURE", "CREATE ANY PROCEDURE",
        "ALTER ANY PROCEDURE", "DROP ANY PROCEDURE", "EXECUTE ANY PROCEDURE", "CREATE TRIGGER",
        "CREATE ANY TRIGGER", "ALTER ANY TRIGGER", "DROP ANY TRIGGER", "ADMINISTER DATABASE TRIGGER",
        "CREATE TYPE", "CREATE ANY TYPE", "ALTER ANY TYPE", "DROP ANY TYPE", "EXECUTE ANY TYPE", "CREATE USER",
        "ALTER USER", "DROP USER", "BECOME USER", "CREATE ROLE", "ALTER ANY ROLE", "DROP ANY ROLE",
        "GRANT ANY ROLE", "GRANT ANY PRIVILEGE", "GRANT ANY OBJECT PRIVILEGE", "CREATE ANY INDEX",
        "ALTER ANY INDEX", "DROP ANY INDEX", "CREATE DATABASE LINK", "CREATE PUBLIC DATABASE LINK",
        "DROP PUBLIC DATABASE LINK", "ALTER SYSTEM", "ALTER DATABASE", "AUDIT ANY", "AUDIT SYSTEM",
        "ANALYZE ANY", "ANALYZE ANY DICTIONARY", "SELECT ANY DICTIONARY", "UNLIMITED TABLESPACE",
        "CREATE TABLESPACE", "ALTER TABLESPACE", "DROP TABLESPACE", "MANAGE TABLESPACE",
        "CREATE ROLLBACK SEGMENT", "ALTER ROLLBACK SEGMENT", "DROP ROLLBACK SEGMENT",
        "CREATE MATERIALIZED VIEW", "CREATE ANY MATERIALIZED VIEW", "ALTER ANY MATERIALIZED VIEW",
        "DROP ANY MATERIALIZED VIEW", "CREATE ANY DIRECTORY", "DROP ANY DIRECTORY", "CREATE JOB",
        "CREATE ANY JOB", "MANAGE SCHEDULER", "DEBUG CONNECT SESSION", "DEBUG ANY PROCEDURE", "SYSDBA",
        "SYSOPER", "FORCE TRANSACTION", "FORCE ANY TRANSACTION", "CREATE PROFILE", "ALTER PROFILE",
        "DROP PROFILE", "ALTER RESOURCE COST", "QUERY REWRITE", "GLOBAL QUERY REWRITE", "ON COMMIT REFRESH",
        "CREATE CLUSTER", "CREATE ANY CLUSTER", "ALTER ANY CLUSTER", "DROP ANY CLUSTER", "CREATE LIBRARY",
        "CREATE ANY LIBRARY", "DROP ANY LIBRARY", "EXECUTE ANY LIBRARY", "CREATE DIMENSION",
        "CREATE ANY DIMENSION", "CREATE INDEXTYPE", "CREATE ANY INDEXTYPE", "CREATE OPERATOR",
        "CREATE ANY OPERATOR", "SELECT ANY TRANSACTION", "FLASHBACK ANY TABLE", "EXEMPT ACCESS POLICY",
        "CREATE ANY CONTEXT", "DROP ANY CONTEXT", "CREATE ANY OUTLINE", "ALTER ANY OUTLINE",
        "DROP ANY OUTLINE", "RESUMABLE", "UNDER ANY TYPE", "UNDER ANY VIEW", "UNDER ANY TABLE",
        "MANAGE ANY QUEUE", "ENQUEUE ANY QUEUE", "DEQUEUE ANY QUEUE", "ADMINISTER ANY SQL TUNING SET",
        "ADVISOR", "CREATE EXTERNAL JOB", "EXPORT FULL DATABASE", "IMPORT FULL DATABASE",
    };
    return p;
}

// Lists the privilege names that GRANT accepts for an object of kind k. Grant expands ALL or ALL
// PRIVILEGES to this whole list, so a table gets eleven sys_objauth rows per grantee and a
// sequence gets two.
QStringList objectPrivilegesOf(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Table:
        return {"ALTER", "DEBUG", "DELETE", "FLASHBACK", "INDEX", "INSERT", "ON COMMIT REFRESH", "QUERY REWRITE",
                "REFERENCES", "SELECT", "UPDATE"};
    case ObjectKind::View:
        return {"DELETE", "INSERT", "SELECT", "UPDATE"};
    case ObjectKind::Sequence:
        return {"ALTER", "SELECT"};
    case ObjectKind::Procedure:
    case ObjectKind::Function:
    case ObjectKind::Package:
    case ObjectKind::Type:
        return {"EXECUTE", "DEBUG"};
    default:
        return {};
    }
}

void requireGrantee(DdlContext& c, const Ident& g)
{
    // PUBLIC is accepted without a catalog lookup, so it need not exist as a user or role.
    if (g.text == QLatin1String("PUBLIC"))
        return;
    // A grantee must be an existing user or role; the error carries the grantee's own position, so
    // it marks that name in the statement text.
    if (!c.cat->user(g.text) && !c.cat->isRole(g.text))
        failAt(1917, g.pos, {g.text});
}

// The object an object privilege names: a table, view, sequence or PL/SQL unit (after
// private and public synonyms).
const ObjectMeta* grantObject(DdlContext& c, const Name& name)
{
    // An unqualified name is looked up in the session's current schema, and a qualified one in its
    // first part.
    QString owner = name.parts.size() > 1 ? name.parts[0].text : c.session.schema();
    QString object = name.last().text;
    // Each pass tries every object kind in turn, then follows one synonym. The loop ends when no
    // synonym matches or after ten hops, and then raises 942. Example: in schema SCOTT, name EMP
    // has no object and no private synonym SCOTT.EMP; a public synonym EMP pointing at
    // HR.EMPLOYEES is taken, and the next pass finds that table.
    for (int hops = 0; hops < 10; ++hops) {
        for (ObjectKind k : {ObjectKind::Table, ObjectKind::View, ObjectKind::Sequence, ObjectKind::Procedure,
                             ObjectKind::Function, ObjectKind::Package, ObjectKind::Type})
            if (const ObjectMeta* o = c.cat->object(owner, object, k))
                return o;
        const SynonymMeta* syn = c.cat->synonym(owner, object);
        // Public synonyms are consulted only for an unqualified name and only on the first hop;
        // later hops follow private synonyms alone.
        if (!syn && name.parts.size() == 1 && hops == 0)
            syn = c.cat->synonym(QStringLiteral("PUBLIC"), object);
        if (!syn)
            break;
        owner = syn->targetOwner;
        object = syn->targetName;
    }
    failAt(942, name.pos);
}

// A right on a view reaches the tables and views of other schemas that the view reads:
// its owner passes it on only where it holds that right with GRANT OPTION (ORA-01720).
void requireGrantOptionUnder(DdlContext& c, const ObjectMeta& view, const QString& privilege)
{
    // Only SELECT, INSERT, UPDATE and DELETE are checked through the view; any other name returns
    // at once.
    if (privilege != QLatin1String("SELECT") && privilege != QLatin1String("INSERT")
        && privilege != QLatin1String("UPDATE") && privilege != QLatin1String("DELETE"))
        return;
    // Each sys_dependency row of the view names an object it reads. Objects in the view owner's
    // own schema are skipped.
    SqliteStmt uses = c.conn.db.prepare(QStringLiteral("SELECT ref_owner, ref_name FROM sys_dependency WHERE obj_id=?1"));
    uses.bindInt(0, view.id);
    while (uses.step()) {
        const QString owner = uses.columnText(0);
        const QString name = uses.columnText(1);
        if (owner == view.owner)
            continue;
        // The right counts as held if any grant to the view's owner or to PUBLIC, on that object,
        // of this privilege or of ALL, has the grant option. Example: SCOTT's view V reads HR.EMP,
        // so granting SELECT on V needs a grantable row (SCOTT or PUBLIC, HR, EMP, SELECT or ALL).
        bool held = false;
        for (const ObjectGrant& g : c.cat->objectGrants())
            if ((g.grantee == view.owner || g.grantee == QLatin1String("PUBLIC")) && g.owner == owner
                && g.object == name && (g.privilege == privilege || g.privilege == QLatin1String("ALL")) && g.grantable)
                held = true;
        if (!held)
            ora::raiseError(1720, {owner + QLatin1Char('.') + name});
    }
}

ora::ExecResult grant(DdlContext& c, const GrantStatement& st)
{
    // All grantees are validated before anything is written, so a bad name anywhere in the list
    // leaves the grant tables unchanged.
    for (const Ident& g : st.grantees)
        requireGrantee(c, g);
    const QString me = c.session.userName();
    // Without an ON clause, every name must be a role or a system privilege.
    if (!st.object) {
        for (const Privilege& p : st.privileges) {
            const QString name = p.name.toUpper();
            // A role is matched both upper-cased and as written, so a role whose quoted name is
            // mixed-case is still found.
            const bool role = c.cat->isRole(name) || c.cat->isRole(p.name);
            const bool privilege = systemPrivileges().contains(name) || name == QLatin1String("ALL PRIVILEGES");
            if (!role && !privilege)
                failAt(p.quoted ? 1919 : 990, p.pos, {p.name});
            if (role) {
                // roleGrants maps each grantee to its roles and their admin flags. The granter
                // needs this role with the admin flag, or GRANT ANY ROLE.
                const bool admin = c.cat->roleGrants().value(me).value(name, false);
                if (!admin && !c.hasPrivilege(QStringLiteral("GRANT ANY ROLE")))
                    ora::raiseError(1031);
                for (const Ident& g : st.grantees) {
                    // A role cannot be granted to itself.
                    if (g.text == name)
                        failAt(1934, g.pos);
                    // Deleting before inserting makes a repeated grant replace the row, so the
                    // admin flag ends as this statement states and no duplicate row appears.
                    c.exec(QStringLiteral("DELETE FROM sys_rolegrant WHERE grantee=?1 AND role=?2"), {g.text, name});
                    c.exec(QStringLiteral("INSERT INTO sys_rolegrant VALUES (?1,?2,?3)"),
                           {g.text, name, st.withAdminOption ? 1 : 0});
                }
                continue;
            }
            // For a system privilege, the granter needs it with the admin flag, or GRANT ANY
            // PRIVILEGE.
            const bool admin = c.cat->systemPrivileges().value(me).value(name, false);
            if (!admin && !c.hasPrivilege(QStringLiteral("GRANT ANY PRIVILEGE")))
                ora::raiseError(1031);
            // ALL PRIVILEGES becomes one sys_sysauth row per entry of systemPrivileges for each
            // grantee.
            const QStringList names = name == QLatin1String("ALL PRIVILEGES") ? QStringList(systemPrivileges().values())
                                                                               : QStringList{name};
            for (const Ident& g : st.grantees)
                for (const QString& n : names) {
                    c.exec(QStringLiteral("DELETE FROM sys_sysauth WHERE grantee=?1 AND privilege=?2"), {g.text, n});
                    c.exec(QStringLiteral("INSERT INTO sys_sysauth VALUES (?1,?2,?3)"),
                           {g.text, n, st.withAdminOption ? 1 : 0});
                }
        }
        return ddlResult();
    }
    // Object grants first resolve the object through synonyms; its kind then fixes which privilege
    // names are valid.
    const ObjectMeta* o = grantObject(c, *st.object);
    const QStringList possible = objectPrivilegesOf(o->kind);
    for (const Privilege& p : st.privileges) {
        const QString name = p.name.toUpper();
        QStringList names;
        // ALL and ALL PRIVILEGES take the kind's whole list. Any other name must be in that list,
        // or 2224 is raised at the name.
        if (name == QLatin1String("ALL") || name == QLatin1String("ALL PRIVILEGES"))
            names = possible;
        else if (possible.contains(name))
            names = {name};
        else
            failAt(2224, p.pos);
        for (const QString& n : names) {
            // The owner, a SYSDBA session, or a holder of GRANT ANY OBJECT PRIVILEGE may grant.
            // Anyone else must hold exactly this privilege on the object with the grant option; an
            // ALL row never equals a listed name, so it does not count here.
            const bool mayGrant = o->owner == me || c.session.isSysdba()
                                  || c.hasPrivilege(QStringLiteral("GRANT ANY OBJECT PRIVILEGE"));
            bool grantable = false;
            for (const ObjectGrant& g : c.cat->objectGrants())
                if (g.grantee == me && g.owner == o->owner && g.object == o->name && g.privilege == n && g.grantable)
                    grantable = true;
            if (!mayGrant && !grantable)
                ora::raiseError(1031);
            // Only views are checked against the objects they read, once per expanded privilege.
            if (o->kind == ObjectKind::View)
                requireGrantOptionUnder(c, *o, n);
            for (const Ident& g : st.grantees) {
                // A grant to the object's own owner is skipped without error.
                if (g.text == o->owner)
                    continue;
                // Deleting before inserting keeps one row per grantee, object and privilege, with
                // the grant option as this statement gives it.
                c.exec(QStringLiteral("DELETE FROM sys_objauth WHERE grantee=?1 AND owner=?2 AND object=?3 AND privilege=?4"),
                       {g.text, o->owner, o->name, n});
                c.exec(QStringLiteral("INSERT INTO sys_objauth VALUES (?1,?2,?3,?4,?5,?6)"),
                       {g.text, o->owner, o->name, o->owner == me ? me : o->owner, n, st.withGrantOption ? 1 : 0});
            }
        }
    }
    return ddlResult();
}

ora::ExecResult revoke(DdlContext& c, const RevokeStatement& st)
{
    // As in grant, every grantee is validated before any row is removed.
    for (const Ident& g : st.grantees)
        requireGrantee(c, g);
    if (!st.object) {
        for (const Privilege& p : st.privileges) {
            const QString name = p.name.toUpper();
            for (const Ident& g : st.grantees) {
                // A role name is revoked as a role; the grantee must hold it, or 1951 is raised
                // naming both the role and the grantee.
                if (c.cat->isRole(name)) {
                    if (!c.cat->roleGrants().value(g.text).contains(name))
                        failAt(1951, p.pos, {name, g.text});
                    c.exec(QStringLiteral("DELETE FROM sys_rolegrant WHERE grantee=?1 AND role=?2"), {g.text, name});
                } else {
                    // A name that is neither a role nor in systemPrivileges raises 990. A known
                    // privilege that the grantee does not hold raises 1952.
                    if (!systemPrivileges().contains(name))
                        failAt(990, p.pos);
                    if (!c.cat->systemPrivileges().value(g.text).contains(name))
                        failAt(1952, p.pos, {g.text});
                    c.exec(QStringLiteral("DELETE FROM sys_sysauth WHERE grantee=?1 AND privilege=?2"), {g.text, name});
                }
            }
        }
        return ddlResult();
    }
    const ObjectMeta* o = grantObject(c, *st.object);
    for (const Privilege& p : st.privileges) {
        const QString name = p.name.toUpper();
        for (const Ident& g : st.grantees) {
            bool found = false;
            // For a name starting with ALL, any privilege row of the grantee on the object counts
            // as found. Otherwise the named privilege must be there, or 1927 is raised.
            for (const ObjectGrant& og : c.cat->objectGrants())
                if (og.grantee == g.text && og.owner == o->owner && og.object == o->name
                    && (og.privilege == name || name.startsWith(QLatin1String("ALL"))))
                    found = true;
            if (!found)
                failAt(1927, p.pos);
            // The ALL forms remove every privilege row the grantee has on the object; a single
            // name removes only its own row.
            if (name.startsWith(QLatin1String("ALL")))
                c.exec(QStringLiteral("DELETE FROM sys_objauth WHERE grantee=?1 AND owner=?2 AND object=?3"),
                       {g.text, o->owner, o->name});
            else
                c.exec(QStringLiteral("DELETE FROM sys_objauth WHERE grantee=?1 AND owner=?2 AND object=?3 AND privilege=?4"),
                       {g.text, o->owner, o->name, name});
        }
    }
    return ddlResult();
}

ora::ExecResult createUser(DdlContext& c, const CreateUserStatement& st)
{
    c.requirePrivilege(QStringLiteral("CREATE USER"));
    // Users, roles and PUBLIC share one namespace, so a name already used by any of them is
    // rejected.
    if (c.cat->user(st.name.text) || c.cat->isRole(st.name.text) || st.name.text == QLatin1String("PUBLIC"))
        failAt(1920, st.name.pos, {st.name.text});
    // A user must be created with a password or as identified externally; a statement with neither
    // raises 922.
    if (!st.options.password && !st.options.identifiedExternally)
        ora::raiseError(922);
    // Each named tablespace must exist; omitted ones are stored as USERS and TEMP below.
    for (const auto& ts : {st.options.defaultTablespace, st.options.temporaryTablespace})
        if (ts)
            c.requireTablespace(ts->text);
    // User ids follow the highest id in sys_user, roles included. An empty table gives 21; with a
    // maximum of 35 the new user gets 36.
    const qint64 id = c.scalar(QStringLiteral("SELECT coalesce(max(user_id),20)+1 FROM sys_user"));
    // Only a hash of the password is stored, and an externally identified user gets an empty
    // string. Without a lock clause the account is stored unlocked.
    c.exec(QStringLiteral("INSERT INTO sys_user(user_id,name,password,default_ts,temp_ts,created,locked) VALUES "
                          "(?1,?2,?3,?4,?5,?6,?7)"),
           {id, st.name.text, st.options.password ? passwordHash(st.options.password->text) : QString(),
            st.options.defaultTablespace ? st.options.defaultTablespace->text : QStringLiteral("USERS"),
            st.options.temporaryTablespace ? st.options.temporaryTablespace->text : QStringLiteral("TEMP"), c.now,
            st.options.accountLock.value_or(false) ? 1 : 0});
    return ddlResult();
}

ora::ExecResult alterUser(DdlContext& c, const AlterUserStatement& st)
{
    const UserMeta* u = c.cat->user(st.name.text);
    if (!u)
        failAt(1918, st.name.pos, {st.name.text});
    // A user changing only their own password needs no ALTER USER privilege. Any other option, or
    // any change to another user, requires it.
    const bool ownPasswordOnly = u->name == c.session.userName() && st.options.password
                                 && !st.options.defaultTablespace && !st.options.temporaryTablespace
                                 && !st.options.accountLock;
    if (!ownPasswordOnly)
        c.requirePrivilege(QStringLiteral("ALTER USER"));
    if (st.options.password)
        c.exec(QStringLiteral("UPDATE sys_user SET password=?1 WHERE name=?2"),
               {passwordHash(st.options.password->text), u->name});
    // Each named tablespace must exist before its name is stored in sys_user.
    for (const auto& ts : {st.options.defaultTablespace, st.options.temporaryTablespace})
        if (ts)
            c.requireTablespace(ts->text);
    if (st.options.defaultTablespace)
        c.exec(QStringLiteral("UPDATE sys_user SET default_ts=?1 WHERE name=?2"), {st.options.defaultTablespace->text, u->name});
    if (st.options.temporaryTablespace)
        c.exec(QStringLiteral("UPDATE sys_user SET temp_ts=?1 WHERE name=?2"), {st.options.temporaryTablespace->text, u->name});
    // accountLock is optional: when absent the flag is left as it is, and true or false stores 1
    // or 0.
    if (st.options.accountLock)
        c.exec(QStringLiteral("UPDATE sys_user SET locked=?1 WHERE name=?2"), {*st.options.accountLock ? 1 : 0, u->name});
    return ddlResult();
}

ora::ExecResult createRole(DdlContext& c, const CreateRoleStatement& st)
{
    c.requirePrivilege(QStringLiteral("CREATE ROLE"));
    // A role name may not match an existing user or role.
    if (c.cat->user(st.name.text) || c.cat->isRole(st.name.text))
        failAt(1921, st.name.pos, {st.name.text});
    // Roles draw ids from the same max-plus-one rule as users, so the two never share an id.
    const qint64 id = c.scalar(QStringLiteral("SELECT coalesce(max(user_id),20)+1 FROM sys_user"));
    // The role row is marked is_role=1 and has no password or tablespaces.
    c.exec(QStringLiteral("INSERT INTO sys_user(user_id,name,created,is_role) VALUES (?1,?2,?3,1)"), {id, st.name.text, c.now});
    // The creator holds the role with the admin option.
    if (!c.session.isSysdba())
        c.exec(QStringLiteral("INSERT INTO sys_rolegrant VALUES (?1,?2,1)"), {c.session.userName(), st.name.text});
    return ddlResult();
}

ora::ExecResult createLink(DdlContext& c, const CreateDatabaseLinkStatement& st)
{
    // A PUBLIC link is stored under owner PUBLIC and needs CREATE PUBLIC DATABASE LINK; a private
    // link belongs to the session user.
    const QString owner = st.isPublic ? QStringLiteral("PUBLIC") : c.session.userName();
    c.requirePrivilege(st.isPublic ? QStringLiteral("CREATE PUBLIC DATABASE LINK") : QStringLiteral("CREATE DATABASE LINK"));
    // The name is upper-cased, so link names that differ only in case collide in the duplicate
    // check that follows.
    const QString name = st.name.toString().toUpper();
    if (c.cat->dbLink(owner, name))
        ora::raiseError(2011);
    // User and password are stored as NULL when not given. The password is upper-cased before
    // sealLinkPassword processes it.
    c.exec(QStringLiteral("INSERT INTO sys_link VALUES (?1,?2,?3,?4,?5,?6)"),
           {owner, name, st.user ? QVariant(st.user->text) : QVariant(),
            st.password ? QVariant(sealLinkPassword(c.conn.db, st.password->text.toUpper())) : QVariant(), st.usingText,
            c.now});
    // The link is also registered as an object of kind DatabaseLink, under the same owner and
    // name.
    c.insertObject(owner, name, ObjectKind::DatabaseLink);
    return ddlResult();
}

ora::ExecResult rollbackSegment(DdlContext& c, const AlterRollbackSegmentStatement& st)
{
    c.requirePrivilege(QStringLiteral("ALTER ROLLBACK SEGMENT"));
    // The count is zero when no segment of that name exists in sys_rollseg.
    if (!c.scalar(QStringLiteral("SELECT count(*) FROM sys_rollseg WHERE name=?1"), {st.name.text}))
        failAt(1534, st.name.pos, {st.name.text});
    // online is optional: without ONLINE or OFFLINE, the statement only checks that the segment
    // exists and changes nothing.
    if (st.online)
        c.exec(QStringLiteral("UPDATE sys_rollseg SET status=?1 WHERE name=?2"),
               {*st.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"), st.name.text});
    return ddlResult();
}

}  // namespace

ora::ExecResult runSecurityDdl(DdlContext& c, const Statement& st, const QString& text)
{
    (void)text;
    // Routes each security or code statement kind to its handler; any kind not listed raises 900.
    switch (st.kind) {
    case StatementKind::Grant: return grant(c, static_cast<const GrantStatement&>(st));
    case StatementKind::Revoke: return revoke(c, static_cast<const RevokeStatement&>(st));
    case StatementKind::CreateUser: return createUser(c, static_cast<const CreateUserStatement&>(st));
    case StatementKind::AlterUser: return alterUser(c, static_cast<const AlterUserStatement&>(st));
    case StatementKind::CreateRole: return createRole(c, static_cast<const CreateRoleStatement&>(st));
    case StatementKind::CreateDatabaseLink: return createLink(c, static_cast<const CreateDatabaseLinkStatement&>(st));
    case StatementKind::AlterRollbackSegment:
        return rollbackSegment(c, static_cast<const AlterRollbackSegmentStatement&>(st));
    case StatementKind::AlterObject: {
        const auto& a = static_cast<const AlterObjectStatement&>(st);
        // ALTER INDEX only checks that the index exists in the owner's schema and changes nothing;
        // other object types go to alterUnit.
        if (a.objectType == ObjectType::Index) {
            const QString owner = c.ownerOf(a.name);
            if (!c.cat->index(owner, a.name.last().text))
                failAt(1418, a.name.pos);
            return ddlResult();
        }
        return alterUnit(c, a);
    }
    case StatementKind::Analyze:
        return runAnalyze(c, static_cast<const AnalyzeStatement&>(st));
    case StatementKind::CreatePlsql:
        // CREATE of a PL/SQL unit is the only branch here that passes the statement text on.
        return createUnit(c, static_cast<const CreatePlsqlStatement&>(st), text);
    default:
        break;
    }
    ora::raiseError(900);
}

ora::ExecResult dropSecurityOrCode(DdlContext& c, const DropStatement& st)
{
    const QString name = st.name.last().text;
    switch (st.objectType) {
    case ObjectType::User: {
        // DROP USER is required before the user is even looked up.
        c.requirePrivilege(QStringLiteral("DROP USER"));
        const UserMeta* u = c.cat->user(name);
        if (!u)
            failAt(1918, st.name.pos, {name});
        // A user with any open session on the server cannot be dropped.
        for (const auto& s : c.session.server().sessions())
            if (s.user == name)
                ora::raiseError(1940);
        // A user who owns objects is dropped only with CASCADE.
        const auto objects = c.cat->objectsOf(name);
        if (!objects.isEmpty() && !st.cascade)
            ora::raiseError(1922, {name});
        // Each relation owned by the user first has its dependent objects dropped; only user
        // tables also have their storage table dropped.
        for (const RelationMeta& r : c.cat->relations())
            if (r.obj.owner == name) {
                c.dropTableObjects(r);
                if (r.storage == RelationMeta::Storage::UserTable)
                    c.conn.db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(sqlIdent(r.storageName)));
            }
        // The sys_obj rows go first. The sys_seq cleanup that follows removes sequence rows whose
        // sys_obj row is gone, so it must run after this loop.
        for (const ObjectMeta* o : objects)
            c.exec(QStringLiteral("DELETE FROM sys_obj WHERE obj_id=?1"), {o->id});
        // Only entries containing ?1 get the user's name bound; the sys_seq entry runs with no
        // binds. Object grants on the user's objects are removed along with grants to the user,
        // and the sys_user row goes last.
        for (const char* t : {"sys_seq WHERE obj_id NOT IN (SELECT obj_id FROM sys_obj)", "sys_syn WHERE owner=?1",
                              "sys_link WHERE owner=?1", "sys_sysauth WHERE grantee=?1", "sys_rolegrant WHERE grantee=?1",
                              "sys_objauth WHERE grantee=?1 OR owner=?1", "sys_user WHERE name=?1"})
            c.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t),
                   QString::fromLatin1(t).contains(QLatin1String("?1")) ? QVariantList{name} : QVariantList{});
        return ddlResult();
    }
    case ObjectType::Procedure:
    case ObjectType::Function:
    case ObjectType::Package:
    case ObjectType::PackageBody:
    case ObjectType::Trigger:
    case ObjectType::Type:
    case ObjectType::TypeBody:
        return dropUnit(c, st);
    case ObjectType::Role: {
        // A name that is not a role raises 1919 at its position.
        if (!c.cat->isRole(name))
            failAt(1919, st.name.pos, {name});
        // The dropper needs the role with the admin flag, or DROP ANY ROLE.
        if (!c.cat->roleGrants().value(c.session.userName()).value(name, false))
            c.requirePrivilege(QStringLiteral("DROP ANY ROLE"));
        // This removes grants of the role to others and of other roles to it. The following
        // deletes remove its privileges and then the row itself; is_role=1 limits that last delete
        // to role rows.
        c.exec(QStringLiteral("DELETE FROM sys_rolegrant WHERE grantee=?1 OR role=?1"), {name});
        c.exec(QStringLiteral("DELETE FROM sys_sysauth WHERE grantee=?1"), {name});
        c.exec(QStringLiteral("DELETE FROM sys_objauth WHERE grantee=?1"), {name});
        c.exec(QStringLiteral("DELETE FROM sys_user WHERE name=?1 AND is_role=1"), {name});
        return ddlResult();
    }
    default:
        break;
    }
    // Any other object type raises 900.
    ora::raiseError(900);
}

ora::ExecResult runOther(Session& s, const Statement& st, const QString& text, std::vector<ora::Bind>& binds)
{
    if (st.kind == StatementKind::AlterSystem) {
        const auto& a = static_cast<const AlterSystemStatement&>(st);
        auto cat = s.server().catalog();
        // The session must be SYSDBA, or its rights user must hold ALTER SYSTEM.
        if (!s.isSysdba() && !cat->hasSystemPrivilege(s.rightsUser(), QStringLiteral("ALTER SYSTEM")))
            ora::raiseError(1031);
        switch (a.action) {
        case AlterSystemStatement::Action::Set:
            for (const Parameter& p : a.parameters) {
                // Parameter names are lower-cased. A name for which the server returns a null
                // value raises 2065 at its position, and parameters earlier in the list stay set.
                const QString name = p.name.text.toLower();
                if (s.server().parameter(name).isNull())
                    failAt(2065, p.name.pos);
                s.server().setParameter(name, p.value);
            }
            break;
        case AlterSystemStatement::Action::EnableRestrictedSession:
            s.server().setRestrictedSession(true);
            break;
        case AlterSystemStatement::Action::DisableRestrictedSession:
            s.server().setRestrictedSession(false);
            break;
        case AlterSystemStatement::Action::KillSession:
            // The trimmed text before the first comma is the session id, so '12, 345' kills
            // session 12. Text that is not a number gives 0 through toInt.
            s.server().killSession(a.session.section(QLatin1Char(','), 0, 0).trimmed().toInt());
            break;
        default:
            break;
        }
        // ALTER SYSTEM returns kind Other, not Ddl.
        ora::ExecResult r;
        r.kind = ora::ExecResult::Kind::Other;
        return r;
    }
    // PL/SQL blocks, CALL and EXPLAIN PLAN go to their own runners along with the binds; any other
    // kind raises 900.
    if (st.kind == StatementKind::Block)
        return runBlock(s, static_cast<const BlockStatement&>(st), text, binds);
    if (st.kind == StatementKind::Call)
        return runCall(s, static_cast<const CallStatement&>(st), text, binds);
    if (st.kind == StatementKind::ExplainPlan)
        return runExplain(s, static_cast<const ExplainPlanStatement&>(st), text, binds);
    ora::raiseError(900);
}

}  // namespace sim
