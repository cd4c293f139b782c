// Stored PL/SQL: CREATE, ALTER ... COMPILE and DROP of units, their source, errors,
// dependencies and arguments in the catalog, loading and recompiling units, package
// state, triggers, and the PL/SQL functions that SQL calls.
#include "oracle/common/errors.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/compiler/ddl_p.h"
#include "oracle/sim/compiler/dml_p.h"
#include "oracle/sim/plsql/plsql.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/sql/plsql_parser.h"
#include "oracle/sim/builtins/sqlfunctions.h"
#include "oracle/sim/sql/syntaxerror.h"
#include "oracle/sim/storage/sqlitevalue.h"

#include <sqlite3.h>

#include <QSet>

namespace sim {

using namespace sql;
using namespace pl;

namespace pl {

// ---------------------------------------------------------------------------------------
// State

namespace {

// Guards the map that states() returns; serverState holds it while it looks up or replaces a
// server's entry.
std::mutex statesLock;
// Maps each Server, by address, to its PL/SQL state. It is a function-local static, so it is built
// on first use. Because the key is a raw address, serverState checks each entry's weak pointer
// before it trusts the entry.
std::map<const Server*, std::shared_ptr<ServerState>>& states()
{
    static std::map<const Server*, std::shared_ptr<ServerState>> m;
    return m;
}

// Declared ahead so that serverState can install them as the server's trigger hooks before their
// definitions further down.
void runTriggers(Session& s, const RelationMeta& rel, int event, bool before, const std::vector<ora::Value>* oldRow,
                 std::vector<ora::Value>* newRow, const std::vector<int>* updatedColumns);
bool hasTriggers(Session& s, const RelationMeta& rel, bool anyLevel);

}  // namespace

// Returns the PL/SQL state of a server and makes it on the first call. An entry is replaced when
// its weak pointer has expired or points at another Server, which happens when a new Server takes
// the address of a destroyed one. Each replacement also registers runTriggers and hasTriggers with
// the server, so DML reaches triggers only once this has run for that server. The returned
// reference is into the object owned by the map's shared_ptr.
ServerState& serverState(Server& server)
{
    std::lock_guard<std::mutex> g(statesLock);
    auto& st = states()[&server];
    if (!st || st->server.expired() || st->server.lock().get() != &server) {
        st = std::make_shared<ServerState>();
        st->server = server.weak_from_this();
        server.setTriggerRunner(runTriggers);
        server.setTriggerProbe(hasTriggers);
    }
    return *st;
}

// Keys session state by session id inside the server state and makes it empty on first use. The
// server state's own mutex guards the sessions map, not statesLock.
SessionState& sessionState(Session& s)
{
    ServerState& st = serverState(s.server());
    std::lock_guard<std::mutex> g(st.m);
    auto& p = st.sessions[s.sid()];
    if (!p)
        p = std::make_shared<SessionState>();
    return *p;
}

// Runs f on a connection that can write. Inside a statement, where the session has an active
// connection, f joins that transaction, so its writes commit or roll back with the statement.
// Otherwise it borrows a pooled connection and runs f in its own BEGIN IMMEDIATE transaction,
// which takes the write lock at once rather than at the first write.
void writeAtOnce(Server& server, Session* s, const std::function<void(Connection&)>& f)
{
    if (Connection* c = s ? s->activeConnection() : nullptr) {
        f(*c);
        return;
    }
    ConnectionLease lease = server.borrow(s);
    lease->db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        f(*lease);
        lease->db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            lease->db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Runs f with a connection that may write the catalog (writeAtOnce); the catalog is
// reloaded after.
void withCatalogWrite(Session& s, const std::function<void(Connection&)>& f)
{
    // The DDL mutex is recursive, so a thread that already holds it can enter again without
    // deadlock.
    std::lock_guard<std::recursive_mutex> g(s.server().ddlMutex());
    // Records which connection f ran on; that connection decides where the catalog is reloaded
    // below.
    Connection* used = nullptr;
    writeAtOnce(s.server(), &s, [&](Connection& c) {
        f(c);
        used = &c;
    });
    // The statement's own connection is still in its transaction; a connection of our
    // own has committed and gone back to the pool, so read the catalog on a fresh one.
    if (used && used == s.activeConnection()) {
        s.server().reloadCatalog(used->db);
    } else {
        ConnectionLease c = s.server().borrow(&s);
        s.server().reloadCatalog(c->db);
    }
}

// Executes one statement through c's cached prepared form. Placeholder ?1 is index 0. Each value
// binds by its QVariant type: null binds NULL, Int and LongLong bind as integers, and anything
// else binds as text, so a QString "5" stays text.
void run(Connection& c, const QString& sql, const QVariantList& values = {})
{
    SqliteStmt& st = c.prepared(sql);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            st.bindNull(i);
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            st.bindInt(i, v.toLongLong());
        else
            st.bindText(i, v.toString());
    }
    st.run();
}

// A read-only query on a session read connection. It prepares a fresh statement on every call and
// hands each row to the callback as it steps. Values bind the same way as in run, apart from the
// null case.
template <class F>
void query(Session& s, const QString& sql, const QVariantList& values, F&& row)
{
    const Session::ReadConnection c(s);
    SqliteStmt st = c->db.prepare(sql);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            st.bindInt(i, v.toLongLong());
        else
            st.bindText(i, v.toString());
    }
    while (st.step())
        row(st);
}

// Rebuilds a unit's source from its sys_source lines in line order. writeSource keeps each line's
// trailing newline, so plain concatenation restores the text. The result is empty when there are
// no rows.
QString sourceOf(Session& s, qint64 objId)
{
    QString text;
    query(s, QStringLiteral("SELECT text FROM sys_source WHERE obj_id=?1 ORDER BY line"), {objId},
          [&](const SqliteStmt& st) { text += st.columnText(0); });
    return text;
}

// triggerRow always overwrites the OLD/NEW defaults with the stored ref_old and ref_new.
struct TriggerRow {
    QString tableOwner, tableName, body, whenText, refOld = QStringLiteral("OLD"), refNew = QStringLiteral("NEW");
    int bodyLine = 1;
};

// Gives an empty optional when sys_trigger has no row for objId. If several rows matched, the last
// one stepped would win.
std::optional<TriggerRow> triggerRow(Session& s, qint64 objId)
{
    std::optional<TriggerRow> r;
    query(s, QStringLiteral("SELECT table_owner, table_name, body, when_clause, ref_old, ref_new, body_line FROM "
                            "sys_trigger WHERE obj_id=?1"),
          {objId}, [&](const SqliteStmt& st) {
              TriggerRow t;
              t.tableOwner = st.columnText(0);
              t.tableName = st.columnText(1);
              t.body = st.columnText(2);
              t.whenText = st.columnText(3);
              t.refOld = st.columnText(4);
              t.refNew = st.columnText(5);
              t.bodyLine = int(st.columnInt(6));
              r = t;
          });
    return r;
}

// Any kind other than the four stored-code kinds maps to Trigger.
Unit::Kind unitKind(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Procedure: return Unit::Kind::Procedure;
    case ObjectKind::Function: return Unit::Kind::Function;
    case ObjectKind::Package: return Unit::Kind::Package;
    case ObjectKind::PackageBody: return Unit::Kind::PackageBody;
    default: return Unit::Kind::Trigger;
    }
}

// Holds, per thread, the ids of the units being compiled right now. loadUnit returns null for such
// an id instead of compiling it again. This stops a unit whose compile loads itself, directly or
// through other units, from recursing without end.
thread_local QSet<qint64> compiling;

// Parses and compiles a stored unit from its source.
UnitRef compileSource(Session& s, const ObjectMeta& obj, const QString& source, const std::optional<TriggerRow>& trig)
{
    // Stored code is compiled in its owner's schema, with its owner's rights.
    Session::DefinerScope definer(s, obj.owner);
    // The unit is filled with the catalog identity first, so even a unit that stops at a parse
    // error carries its owner, name, id and text.
    auto u = std::make_shared<Unit>();
    u->kind = unitKind(obj.kind);
    u->owner = obj.owner;
    u->name = obj.name;
    u->objectId = obj.id;
    u->text = source;
    CompileOptions opt;
    opt.schema = obj.owner;
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    // Done's destructor removes the id on every exit path: an early return, an exception or the
    // normal end.
    compiling.insert(obj.id);
    struct Done {
        qint64 id;
        ~Done() { compiling.remove(id); }
    } done{obj.id};
    try {
        switch (u->kind) {
        case Unit::Kind::Procedure:
        case Unit::Kind::Function:
            // A parse failure throws an OracleError, which is caught below and stored as the
            // unit's only error, at the parser's line and position.
            u->subprogram = plsql::parseSubprogramUnit(source);
            break;
        case Unit::Kind::Package:
            u->spec = plsql::parsePackageSpec(source);
            break;
        case Unit::Kind::PackageBody: {
            u->body = plsql::parsePackageBody(source);
            // A body compiles against its spec. If the spec is missing from the catalog, or fails
            // to load cleanly, the body gets two fixed errors and is not analysed further.
            const ObjectMeta* spec = cat->object(obj.owner, obj.name, ObjectKind::Package);
            if (!spec) {
                u->errors.push_back({1, 1, QStringLiteral("PLS-00201: identifier '%1.%2' must be declared").arg(obj.owner, obj.name)});
                u->errors.push_back({1, 1, QStringLiteral("PL/SQL: Compilation unit analysis terminated")});
                return u;
            }
            // Loading the spec may compile it, and may write the catalog if its status changes. It
            // returns null when the spec is already being compiled on this thread, which counts as
            // invalid here.
            u->specUnit = loadUnit(s, *spec);
            if (!u->specUnit || !u->specUnit->errors.empty()) {
                u->errors.push_back({1, 14, QStringLiteral("PLS-00905: object %1.%2 is invalid").arg(obj.owner, obj.name)});
                u->errors.push_back({1, 14, QStringLiteral("PL/SQL: Compilation unit analysis terminated")});
                return u;
            }
            // Dependency keys are owner, name and type joined by the 0x1f character; storeCompile
            // splits them on the same character.
            u->dependencies.insert(obj.owner + QChar(0x1f) + obj.name + QChar(0x1f) + QStringLiteral("PACKAGE"));
            break;
        }
        case Unit::Kind::Trigger: {
            // A trigger object without a sys_trigger row cannot be compiled.
            if (!trig) {
                u->errors.push_back({1, 1, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(obj.name)});
                return u;
            }
            // For a trigger, the unit text is only the stored body, not the whole CREATE
            // statement; loadUnit does not read sys_source for triggers.
            u->text = trig->body;
            u->block = plsql::parseTriggerBody(trig->body);
            // rel is null when the table is no longer in the catalog; the trigger then records no
            // table dependency.
            const RelationMeta* rel = cat->relation(trig->tableOwner, trig->tableName);
            opt.trigger = true;
            opt.triggerTable = rel;
            opt.refOld = trig->refOld;
            opt.refNew = trig->refNew;
            u->trigger = true;
            if (rel)
                u->dependencies.insert(rel->obj.owner + QChar(0x1f) + rel->obj.name + QChar(0x1f) + QStringLiteral("TABLE"));
            break;
        }
        default:
            break;
        }
    } catch (const ora::OracleError& e) {
        u->errors.push_back({e.line(), e.position(), e.message()});
        return u;
    }
    compileUnit(s, *u, opt);
    return u;
}

// Produces the data_type text for sys_argument. An integer-flagged numeric type keeps its own name
// unless that name is NUMBER, and other numerics give "NUMBER". Boolean, record and table types
// get a "PL/SQL ..." label. Every other type gives its name, and a null type gives an empty
// string.
QString argumentType(const TypeRef& t)
{
    if (!t)
        return QString();
    switch (t->kind) {
    case Type::Kind::Number: return t->integer && t->name != QLatin1String("NUMBER") ? t->name : QStringLiteral("NUMBER");
    case Type::Kind::Boolean: return QStringLiteral("PL/SQL BOOLEAN");
    case Type::Kind::Record: return QStringLiteral("PL/SQL RECORD");
    case Type::Kind::Table: return QStringLiteral("PL/SQL TABLE");
    default: return t->name;
    }
}

// Any mode other than In or Out is written as IN/OUT.
QString modeText(ast::Parameter::Mode m)
{
    return m == ast::Parameter::Mode::In ? QStringLiteral("IN") : m == ast::Parameter::Mode::Out ? QStringLiteral("OUT")
                                                                                              : QStringLiteral("IN/OUT");
}

// Writes what a compile found: errors, status, dependencies and arguments.
void storeCompile(Connection& c, qint64 objId, const Unit& u, const ObjectMeta* kindHint = nullptr)
{
    (void)kindHint;
    // Each compile replaces the object's previous error, dependency and argument rows in full.
    run(c, QStringLiteral("DELETE FROM sys_error WHERE obj_id=?1"), {objId});
    std::vector<CompileError> errors = u.errors;
    // Errors are ordered by line, then by column. The sort is stable, so errors at the same
    // position keep their compile order; sequence numbers follow this order.
    std::stable_sort(errors.begin(), errors.end(), [](const CompileError& a, const CompileError& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    int seq = 0;
    for (const CompileError& e : errors) {
        bool pls = e.text.startsWith(QLatin1String("PLS-"));
        // Takes the message number from the text. "PLS-00201: ..." gives mid(4,5) = "00201", which
        // is 201. "PL/SQL: ORA-00942 ..." gives mid(12,5), which is 942. Any other text gives 0.
        const int number = pls ? e.text.mid(4, 5).toInt() : (e.text.startsWith(QLatin1String("PL/SQL: ORA-")) ? e.text.mid(12, 5).toInt() : 0);
        // Each error row clamps the line to at least 1 and the position to at least 0.
        run(c, QStringLiteral("INSERT INTO sys_error(obj_id,sequence,line,position,text,attribute,message_number) "
                              "VALUES (?1,?2,?3,?4,?5,'ERROR',?6)"),
            {objId, ++seq, std::max(1, e.line), std::max(0, e.column), e.text, number});
    }
    // The status follows only from whether any errors were found.
    run(c, QStringLiteral("UPDATE sys_obj SET status=?1 WHERE obj_id=?2"),
        {errors.empty() ? QStringLiteral("VALID") : QStringLiteral("INVALID"), objId});
    run(c, QStringLiteral("DELETE FROM sys_dependency WHERE obj_id=?1"), {objId});
    // Each stored dependency key is split back into owner, name and type for its row.
    for (const QString& d : u.dependencies) {
        const QStringList p = d.split(QChar(0x1f));
        run(c, QStringLiteral("INSERT INTO sys_dependency(obj_id,ref_owner,ref_name,ref_type) VALUES (?1,?2,?3,?4)"),
            {objId, p.value(0), p.value(1), p.value(2)});
    }
    // Arguments of the routines (procedures, functions, package specs).
    run(c, QStringLiteral("DELETE FROM sys_argument WHERE obj_id=?1"), {objId});
    // Only procedures, functions and package specs get argument rows. Bodies and triggers stop
    // here, after their dependencies are written.
    if (u.kind != Unit::Kind::Procedure && u.kind != Unit::Kind::Function && u.kind != Unit::Kind::Package)
        return;
    // Writes the argument rows of one routine, numbering their sequence from 1. The overload
    // column gets its number as text only when it is nonzero, and NULL otherwise.
    auto write = [&](const Routine& r, const QString& package, int overload) {
        int seqNo = 0;
        auto arg = [&](const QString& name, int position, const TypeRef& t, const QString& mode, const QString& def) {
            run(c, QStringLiteral("INSERT INTO sys_argument(obj_id,package_name,object_name,overload,position,sequence,"
                                  "data_level,argument_name,data_type,default_value,in_out,data_length,data_precision,"
                                  "data_scale,pls_type) VALUES (?1,?2,?3,?4,?5,?6,0,?7,?8,?9,?10,?11,?12,?13,?14)"),
                {objId, package.isEmpty() ? QVariant() : QVariant(package), r.name,
                 overload ? QVariant(QString::number(overload)) : QVariant(), position, ++seqNo,
                 name.isEmpty() ? QVariant() : QVariant(name), t ? QVariant(argumentType(t)) : QVariant(),
                 def.isEmpty() ? QVariant() : QVariant(def), mode,
                 t && t->length ? QVariant(t->length) : QVariant(), t && t->precision ? QVariant(t->precision) : QVariant(),
                 t && t->scaleGiven ? QVariant(t->scale) : QVariant(), t ? QVariant(t->name) : QVariant()});
        };
        // A function's return value is recorded as an unnamed OUT argument at position 0.
        if (r.isFunction)
            arg(QString(), 0, r.returnType, QStringLiteral("OUT"), QString());
        // A procedure without parameters still gets one placeholder row: position 1, mode IN, no
        // name and no type.
        if (r.params.empty() && !r.isFunction)
            arg(QString(), 1, nullptr, QStringLiteral("IN"), QString());
        // Parameters take positions 1..n in declaration order, with their mode and default text.
        for (size_t i = 0; i < r.params.size(); ++i)
            arg(r.params[i].name, int(i) + 1, r.params[i].type, modeText(r.params[i].mode), r.params[i].defaultText);
    };
    // In a package, only public routines are written. A name that occurs more than once among them
    // numbers its overloads 1, 2, ... in routine order; a unique name gets overload 0, written as
    // NULL. For example, two public F and one public G give F the overloads 1 and 2, and G NULL.
    if (u.kind == Unit::Kind::Package) {
        QHash<QString, int> count;
        for (const auto& r : u.routines)
            if (r->isPublic)
                ++count[r->name];
        QHash<QString, int> seen;
        for (const auto& r : u.routines)
            if (r->isPublic)
                write(*r, u.name, count.value(r->name) > 1 ? ++seen[r->name] : 0);
    } else if (!u.routines.empty()) {
        // A standalone procedure or function describes its first routine.
        write(*u.routines.front(), QString(), 0);
    }
}

// Marks INVALID the units that depend on owner.name, and theirs in turn.
void invalidate(Connection& c, const QString& owner, const QString& name, qint64 except = 0)
{
    // Walks dependents breadth-first: each object found is marked INVALID and queued, so that its
    // own dependents are marked in turn. The seen set of "owner.name" keys ends cycles and
    // repeats. Matches use only ref_owner and ref_name, whatever the ref_type.
    QList<QPair<QString, QString>> todo{{owner, name}};
    QSet<QString> seen;
    while (!todo.isEmpty()) {
        const auto [o, n] = todo.takeFirst();
        if (seen.contains(o + QLatin1Char('.') + n))
            continue;
        seen.insert(o + QLatin1Char('.') + n);
        SqliteStmt st = c.db.prepare(QStringLiteral(
            "SELECT DISTINCT o.obj_id, o.owner, o.name FROM sys_dependency d JOIN sys_obj o ON o.obj_id=d.obj_id "
            "WHERE d.ref_owner=?1 AND d.ref_name=?2"));
        st.bindText(0, o);
        st.bindText(1, n);
        // All hits are read before any UPDATE runs on the same connection.
        std::vector<std::tuple<qint64, QString, QString>> hit;
        while (st.step())
            hit.emplace_back(st.columnInt(0), st.columnText(1), st.columnText(2));
        for (const auto& [id, ho, hn] : hit) {
            // The excluded id is neither marked nor queued, so the walk does not go on through it.
            if (id == except)
                continue;
            run(c, QStringLiteral("UPDATE sys_obj SET status='INVALID' WHERE obj_id=?1"), {id});
            todo.push_back({ho, hn});
        }
    }
}

}  // namespace

// Drops the compiled form of a unit that changed.
void forgetUnit(Server& server, qint64 id)
{
    // Removes the cached compiled form. The next loadUnit of this id compiles from the catalog
    // again.
    ServerState& st = serverState(server);
    std::lock_guard<std::mutex> g(st.m);
    st.units.erase(id);
}

// Returns the compiled unit for a catalog object, either from the cache or by compiling it. Only
// VALID objects are served from the cache, and only when the cached stamp still matches. An
// INVALID object therefore compiles on every load until it becomes VALID. The result is null when
// this thread is already compiling the object.
UnitRef loadUnit(Session& s, const ObjectMeta& obj)
{
    ServerState& st = serverState(s.server());
    // The stamp is the status followed by the last DDL time, e.g. "VALID" plus the iso text. A
    // change of status or of last_ddl misses the cache.
    const QString stamp = obj.status + obj.lastDdl.isoText();
    if (obj.status == QLatin1String("VALID")) {
        std::lock_guard<std::mutex> g(st.m);
        const auto it = st.units.find(obj.id);
        if (it != st.units.end() && it->second.first == stamp)
            return it->second.second;
    }
    // Returns null rather than compile again when the object is already being compiled on this
    // thread.
    if (compiling.contains(obj.id))
        return nullptr;
    // Triggers take their body from sys_trigger, so their sys_source text is not read.
    const QString source = obj.kind == ObjectKind::Trigger ? QString() : sourceOf(s, obj.id);
    std::optional<TriggerRow> trig;
    if (obj.kind == ObjectKind::Trigger)
        trig = triggerRow(s, obj.id);
    UnitRef u = compileSource(s, obj, source, trig);
    if (trig)
        u->lineOffset = 0;
    const bool valid = u->errors.empty();
    // The catalog is written only when the outcome differs from the stored status. For example, an
    // INVALID dependent that now compiles cleanly becomes VALID, and its errors, dependencies and
    // arguments are rewritten. When the status already matches, nothing is written.
    if (valid != (obj.status == QLatin1String("VALID"))) {
        // Recompiled on use: the catalog learns the outcome.
        withCatalogWrite(s, [&](Connection& c) { storeCompile(c, obj.id, *u); });
    }
    {
        std::lock_guard<std::mutex> g(st.m);
        // Cached under the outcome's status plus the same last_ddl. storeCompile does not change
        // last_ddl, so once the catalog shows the new status, the next load's stamp matches.
        st.units[obj.id] = {(valid ? QStringLiteral("VALID") : QStringLiteral("INVALID")) + obj.lastDdl.isoText(), u};
    }
    return u;
}

// Returns this session's instance of a package and creates and initialises it on first use, keyed
// "OWNER.NAME". The spec and body are loaded fresh on each call. If an initialised instance was
// built from other compiled units, because one was recompiled since, it is discarded. A stateless
// instance is silently rebuilt; one holding package variables raises ORA-04068 with ORA-04061 and
// ORA-04065 lines appended.
PackageInstance& packageInstance(Interpreter& in, Unit& spec)
{
    Session& s = in.session;
    SessionState& ss = sessionState(s);
    const QString key = spec.owner + QLatin1Char('.') + spec.name;
    std::shared_ptr<PackageInstance>& slot = ss.packages[key];
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    const ObjectMeta* specObj = cat->object(spec.owner, spec.name, ObjectKind::Package);
    const ObjectMeta* bodyObj = cat->object(spec.owner, spec.name, ObjectKind::PackageBody);
    // The instance belongs to the compiled units it was made from.
    UnitRef specNow = specObj ? loadUnit(s, *specObj) : nullptr;
    UnitRef bodyNow = bodyObj ? loadUnit(s, *bodyObj) : nullptr;
    // Compares the UnitRef pointers, so any recompile, which yields a new Unit, counts as a
    // change.
    if (slot && slot->initialised && (slot->spec != specNow || slot->body != bodyNow)) {
        const bool hadState = !slot->frame.cells.empty();
        slot.reset();
        if (hadState) {
            ss.packages.erase(key);
            PlsqlException x = PlsqlException::error(4068, {QString(), QString(), QString()});
            x.message += QLatin1Char('\n') + ora::errorMessage(4061, {QStringLiteral("package \"%1\"").arg(key)});
            x.message += QLatin1Char('\n') + ora::errorMessage(4065, {QStringLiteral("package \"%1\"").arg(key)});
            throw x;
        }
    }
    // The slot is looked up again because the erase above may have removed the element that slot
    // referred to.
    std::shared_ptr<PackageInstance>& p = ss.packages[key];
    // The instance is stored before its initialisation runs. A call into the package from its own
    // initialisation therefore gets this instance back instead of starting another.
    if (p && p->initialised)
        return *p;
    auto inst = std::make_shared<PackageInstance>();
    inst->spec = specNow;
    // A missing or invalid spec raises ORA-04063. The body is checked only when a body object
    // exists, so a package that is only a spec is allowed.
    if (!inst->spec || !inst->spec->errors.empty())
        throw PlsqlException::error(4063, {QStringLiteral("package \"%1\"").arg(key)});
    if (bodyObj) {
        inst->body = bodyNow;
        if (!inst->body || !inst->body->errors.empty())
            throw PlsqlException::error(4063, {QStringLiteral("package body \"%1\"").arg(key)});
    }
    // Package variables live in one frame sized by the body's packageSlots when there is a body,
    // and by the spec's otherwise. Slots with no listed type are initialised from a null type.
    const Unit& layout = inst->body ? *inst->body : *inst->spec;
    inst->frame.depth = 0;
    for (int i = 0; i < layout.packageSlots; ++i)
        inst->frame.cells.push_back(initialValue(size_t(i) < layout.packageSlotTypes.size() ? layout.packageSlotTypes[size_t(i)] : nullptr));
    inst->initialised = true;
    p = inst;
    // Initialise: the package spec's declarations, the body's, then its BEGIN part.
    Unit* savedUnit = in.unit;
    Frame* savedFrame = in.frame;
    try {
        in.unit = inst->spec.get();
        // Order: the spec's declarations, then the body's, then the body's BEGIN part, which runs
        // with the package frame as the current frame.
        in.initDeclarations(inst->spec->packageInits, inst->frame, layout.packageSlotTypes);
        if (inst->body) {
            in.unit = inst->body.get();
            in.initDeclarations(inst->body->packageInits, inst->frame, layout.packageSlotTypes);
            if (inst->body->body && inst->body->body->initialisation) {
                in.frame = &inst->frame;
                in.execBlock(*inst->body->body->initialisation, 1);
            }
        }
    } catch (...) {
        in.unit = savedUnit;
        in.frame = savedFrame;
        // A failed initialisation removes the half-built instance, so the next use tries again
        // from scratch.
        ss.packages.erase(key);
        throw;
    }
    in.unit = savedUnit;
    in.frame = savedFrame;
    return *inst;
}

namespace {

// ---------------------------------------------------------------------------------------
// Triggers

void loadTriggers(Session& s, ServerState& st)
{
    // The trigger list is cached per server and is reloaded from sys_trigger only when the catalog
    // version has changed since the last load. The query runs without holding st.m, so two threads
    // may both reload; both then store the same version's rows.
    const qint64 version = s.server().catalog()->version();
    {
        std::lock_guard<std::mutex> g(st.m);
        if (st.triggerVersion == version)
            return;
    }
    std::vector<ServerState::TriggerInfo> list;
    query(s, QStringLiteral("SELECT t.obj_id, t.owner, t.name, t.table_owner, t.table_name, t.timing, t.for_each_row, "
                            "t.events, t.column_list, t.when_clause, t.ref_old, t.ref_new, t.enabled FROM sys_trigger t "
                            "ORDER BY t.obj_id"),
          {}, [&](const SqliteStmt& q) {
              ServerState::TriggerInfo t;
              t.objectId = q.columnInt(0);
              t.owner = q.columnText(1);
              t.name = q.columnText(2);
              t.tableOwner = q.columnText(3);
              t.tableName = q.columnText(4);
              // timing is 0 for BEFORE and 1 otherwise, as createUnit stores it. events is the
              // bitmask from eventBits: 1 insert, 2 update, 4 delete.
              t.timing = int(q.columnInt(5));
              t.row = q.columnInt(6) != 0;
              t.events = int(q.columnInt(7));
              const QString cols = q.columnText(8);
              // column_list is comma-separated; an empty list leaves updateColumns empty, which
              // means any column.
              if (!cols.isEmpty())
                  t.updateColumns = cols.split(QLatin1Char(','));
              t.whenText = q.columnText(9);
              t.refOld = q.columnText(10);
              t.refNew = q.columnText(11);
              t.enabled = q.columnInt(12) != 0;
              list.push_back(t);
          });
    std::lock_guard<std::mutex> g(st.m);
    st.triggers = std::move(list);
    st.triggerVersion = version;
}

// Evaluates a row trigger's WHEN condition by compiling it into a SQL expression that SQLite runs.
// A two-part name, under the trigger's referencing name for NEW or OLD and with a column of the
// table, binds to a parameter slot. New values take slots 0..n-1 and old values n..2n-1. For
// example, with 3 columns, OLD.C2 is slot 3+1 = 4. A row that is not given leaves its slots
// default-constructed.
bool whenHolds(Session& s, const RelationMeta& rel, const ServerState::TriggerInfo& t,
               const std::vector<ora::Value>* oldRow, const std::vector<ora::Value>* newRow)
{
    ExprPtr cond = parseExpression(t.whenText);
    Compiler c(s, s.server().catalog(), t.whenText);
    const int n = rel.columns.size();
    c.setExternalResolver([&](const Name& name) -> std::optional<ExternalName> {
        if (name.parts.size() != 2)
            return std::nullopt;
        const QString q = name.parts[0].text;
        const int col = rel.columnIndex(name.parts[1].text);
        // Names that are not qualifier.column of this table are left for the compiler to resolve
        // as usual.
        if (col < 0 || (q != t.refNew && q != t.refOld))
            return std::nullopt;
        ExternalName x;
        x.slot = q == t.refNew ? col : n + col;
        x.type = SqlType::of(rel.columns[col]);
        return x;
    });
    CompiledQuery q = c.compileRowExpressions({}, QString(), {cond.get()});
    std::vector<ora::Value> values(size_t(2 * n));
    for (int i = 0; i < n; ++i) {
        if (newRow)
            values[size_t(i)] = (*newRow)[size_t(i)];
        if (oldRow)
            values[size_t(n + i)] = (*oldRow)[size_t(i)];
    }
    const Session::ReadConnection conn(s);
    SqliteStmt& st = conn->prepared(q.sql);
    bindParams(st, q.params, {}, values);
    // Holds only for a non-null, nonzero result, so a NULL condition does not fire the trigger.
    const bool holds = st.step() && !st.isNull(0) && st.columnInt(0) != 0;
    // Reset so that the connection's cached prepared statement can be reused.
    st.reset();
    return holds;
}

// Reports whether the table has an enabled trigger. With anyLevel false only row triggers count;
// with true, statement triggers count as well. Disabled triggers never count.
bool hasTriggers(Session& s, const RelationMeta& rel, bool anyLevel)
{
    ServerState& st = serverState(s.server());
    loadTriggers(s, st);
    std::lock_guard<std::mutex> g(st.m);
    for (const ServerState::TriggerInfo& t : st.triggers)
        if (t.enabled && (t.row || anyLevel) && t.tableOwner == rel.obj.owner && t.tableName == rel.obj.name)
            return true;
    return false;
}

// Fires the triggers of one event at one timing. The level comes from the rows: statement-level
// calls pass both as null. event is a bit index, 0 insert, 1 update and 2 delete, matching
// eventBits' 1, 2 and 4. The matching triggers are copied out under the lock, so no lock is held
// while their bodies run.
void runTriggers(Session& s, const RelationMeta& rel, int event, bool before, const std::vector<ora::Value>* oldRow,
                 std::vector<ora::Value>* newRow, const std::vector<int>* updatedColumns)
{
    ServerState& st = serverState(s.server());
    loadTriggers(s, st);
    const bool rowLevel = oldRow || newRow;
    std::vector<ServerState::TriggerInfo> fire;
    {
        std::lock_guard<std::mutex> g(st.m);
        for (const ServerState::TriggerInfo& t : st.triggers) {
            if (!t.enabled || t.tableOwner != rel.obj.owner || t.tableName != rel.obj.name)
                continue;
            // Only timing 0 (BEFORE) matches before=true; AFTER and INSTEAD OF triggers, stored as
            // 1, match before=false.
            if (t.row != rowLevel || (t.timing == 0) != before || !(t.events & (1 << event)))
                continue;
            // An UPDATE OF trigger fires only if an updated column index names one of its listed
            // columns. For example, UPDATE OF SAL with updatedColumns {0}, where column 0 is
            // ENAME, is skipped. With no updatedColumns given, the column filter does not apply.
            if (event == 1 && !t.updateColumns.isEmpty() && updatedColumns) {
                bool hit = false;
                for (int c : *updatedColumns)
                    hit = hit || t.updateColumns.contains(rel.columns[c].name);
                if (!hit)
                    continue;
            }
            fire.push_back(t);
        }
    }
    if (fire.empty())
        return;
    // Installs an empty external resolver for as long as the triggers run.
    ExternalScope none{ExternalResolver()};
    std::shared_ptr<const Catalog> cat = s.server().catalog();
    for (const ServerState::TriggerInfo& t : fire) {
        // WHEN is evaluated only for row-level firing, and a false or NULL result skips that
        // trigger.
        if (rowLevel && !t.whenText.isEmpty() && !whenHolds(s, rel, t, oldRow, newRow))
            continue;
        const ObjectMeta* obj = cat->object(t.owner, t.name, ObjectKind::Trigger);
        // A trigger that is no longer in the catalog is skipped.
        if (!obj)
            continue;
        UnitRef unit = loadUnit(s, *obj);
        // A trigger that does not compile cleanly raises ORA-04098 with its owner and name.
        if (!unit || !unit->errors.empty())
            ora::raiseError(4098, {t.owner, t.name});
        // A row trigger's table mutates under it; a BEFORE INSERT row trigger of one row
        // of VALUES sees it whole.
        const bool mutating = rowLevel && !(before && event == 0 && s.singleRowInsert());
        // Marks the table as mutating for a row trigger's body, except for a BEFORE INSERT row
        // trigger when the session reports a single-row insert.
        Session::TriggerScope scope(s, mutating ? &rel : nullptr);
        Interpreter in(s);
        in.trigger.table = &rel;
        in.trigger.oldRow = oldRow;
        in.trigger.newRow = newRow;
        in.trigger.event = event;
        in.trigger.before = before;
        in.trigger.updatedColumns = updatedColumns;
        // PL/SQL exceptions leave as OracleErrors, so the DML that fired the trigger fails with an
        // Oracle error.
        try {
            in.runUnit(*unit);
        } catch (const PlsqlException& e) {
            throw e.toOracle();
        }
    }
}

}  // namespace
}  // namespace pl

// ---------------------------------------------------------------------------------------
// DDL

namespace {

// Object types not listed map to Procedure.
ObjectKind objectKindOf(ObjectType t)
{
    switch (t) {
    case ObjectType::Procedure: return ObjectKind::Procedure;
    case ObjectType::Function: return ObjectKind::Function;
    case ObjectType::Package: return ObjectKind::Package;
    case ObjectType::PackageBody: return ObjectKind::PackageBody;
    case ObjectType::Trigger: return ObjectKind::Trigger;
    case ObjectType::Type: return ObjectKind::Type;
    case ObjectType::TypeBody: return ObjectKind::TypeBody;
    case ObjectType::View: return ObjectKind::View;
    default: return ObjectKind::Procedure;
    }
}

// A DDL result. Compile errors do not fail the statement; they add a warning with error 24344.
ora::ExecResult ddlResult(bool errors)
{
    ora::ExecResult r;
    r.kind = ora::ExecResult::Kind::Ddl;
    if (errors)
        r.warning = ora::makeError(24344);
    return r;
}

// Stores the source as lines numbered from 1, each keeping its '\n'; a last line without a newline
// is stored as it is. For example, "a\nb" gives (1,"a\n") and (2,"b"). An empty source stores no
// rows.
void writeSource(DdlContext& c, qint64 id, const QString& source)
{
    c.exec(QStringLiteral("DELETE FROM sys_source WHERE obj_id=?1"), {id});
    int line = 0;
    qsizetype from = 0;
    while (from < source.size()) {
        qsizetype nl = source.indexOf(QLatin1Char('\n'), from);
        const qsizetype end = nl < 0 ? source.size() : nl + 1;
        c.exec(QStringLiteral("INSERT INTO sys_source(obj_id,line,text) VALUES (?1,?2,?3)"),
               {id, ++line, source.mid(from, end - from)});
        from = end;
    }
}

// Deletes every catalog row of the object, with sys_obj last.
void dropObjectRows(DdlContext& c, qint64 id)
{
    for (const char* t : {"sys_source", "sys_error", "sys_argument", "sys_dependency", "sys_trigger", "sys_obj"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE obj_id=?1").arg(QLatin1String(t)), {id});
}

// Compiles a stored object again from its source and records the outcome.
bool recompile(DdlContext& c, const ObjectMeta& obj)
{
    // Triggers recompile from their sys_trigger body; all other kinds from their stored source
    // lines.
    const QString source = obj.kind == ObjectKind::Trigger ? QString() : sourceOf(c.session, obj.id);
    std::optional<TriggerRow> trig;
    if (obj.kind == ObjectKind::Trigger)
        trig = triggerRow(c.session, obj.id);
    UnitRef u = compileSource(c.session, obj, source, trig);
    // The cached form is dropped, and the last_ddl update below also changes the stamp that
    // loadUnit compares.
    forgetUnit(c.session.server(), obj.id);
    storeCompile(c.conn, obj.id, *u);
    c.exec(QStringLiteral("UPDATE sys_obj SET last_ddl=?1 WHERE obj_id=?2"), {c.now, obj.id});
    return u->errors.empty();
}

// Maps trigger events to bits: INSERT 1, UPDATE 2, DELETE 4. Bit k corresponds to the event index
// k that runTriggers tests with 1 << event.
int eventBits(const CreatePlsqlStatement& st)
{
    int bits = 0;
    for (const auto& e : st.events) {
        if (e.type == CreatePlsqlStatement::TriggerEvent::Type::Insert)
            bits |= 1;
        else if (e.type == CreatePlsqlStatement::TriggerEvent::Type::Update)
            bits |= 2;
        else if (e.type == CreatePlsqlStatement::TriggerEvent::Type::Delete)
            bits |= 4;
    }
    return bits;
}

}  // namespace

// CREATE [OR REPLACE] of a procedure, function, package, package body or trigger. Order:
// privileges, name clashes, trigger table checks, the sys_obj row, the source lines, the trigger
// row, then a catalog reload and the compile, its stored results, and the dependents marked
// invalid. Compile errors do not fail the statement; they are stored and returned as a warning.
ora::ExecResult createUnit(DdlContext& c, const CreatePlsqlStatement& st, const QString& text)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    const ObjectKind kind = objectKindOf(st.objectType);
    // TYPE and TYPE BODY are rejected with ORA-00900.
    if (kind == ObjectKind::Type || kind == ObjectKind::TypeBody)
        ora::raiseError(900);
    if (kind == ObjectKind::Trigger)
        c.requireSchemaPrivilege(owner, QStringLiteral("CREATE TRIGGER"), QStringLiteral("CREATE ANY TRIGGER"));
    else
        c.requireSchemaPrivilege(owner, QStringLiteral("CREATE PROCEDURE"), QStringLiteral("CREATE ANY PROCEDURE"));
    const ObjectMeta* existing = c.cat->object(owner, name, kind);
    // Replacing an existing unit of the same kind needs OR REPLACE; otherwise a trigger raises
    // 4081 and any other kind raises 955.
    if (existing && !st.orReplace)
        failAt(kind == ObjectKind::Trigger ? 4081 : 955, st.name.pos, {name});
    // A new unit may not take a name already used by another object in the main namespace.
    if (!existing && inMainNamespace(kind) && c.cat->mainObject(owner, name))
        failAt(955, st.name.pos);

    // Triggers: the table, and what the trigger is.
    const RelationMeta* table = nullptr;
    QString body;
    if (kind == ObjectKind::Trigger) {
        // A trigger without a table raises ORA-00900.
        if (!st.table)
            ora::raiseError(900);
        Compiler comp(c.session, c.cat, text);
        const auto r = comp.resolveRelation(*st.table);
        table = r.relation;
        // Triggers are allowed only on user tables; any other storage raises ORA-25001.
        if (table->storage != RelationMeta::Storage::UserTable)
            failAt(25001, st.table->pos);
        // A trigger sees and changes every row written to its table: on a table of
        // another schema only with the ANY right, whatever the rights on the table.
        if (table->obj.owner != c.session.rightsUser())
            c.requirePrivilege(QStringLiteral("CREATE ANY TRIGGER"));
        // Each UPDATE OF column must exist in the table; otherwise ORA-00904 is raised with the
        // name in double quotes.
        for (const auto& e : st.events)
            for (const Ident& col : e.columns)
                if (table->columnIndex(col.text) < 0)
                    failAt(904, col.pos, {QLatin1Char('"') + col.text + QLatin1Char('"')});
        // Statement-level triggers may not have REFERENCING or WHEN; that raises ORA-04077.
        if (!st.forEachRow && (st.referencingNew || st.referencingOld || !st.whenText.isEmpty()))
            ora::raiseError(4077);
        // The trigger body is the statement text from bodyOffset up to the statement's end.
        body = text.mid(st.bodyOffset, st.end - st.bodyOffset);
    }

    qint64 id;
    if (existing) {
        id = existing->id;
        // A replaced unit keeps its id, and its last_ddl and spec_time are set to now. A new unit
        // starts INVALID until it is compiled below.
        c.exec(QStringLiteral("UPDATE sys_obj SET last_ddl=?1, spec_time=?1 WHERE obj_id=?2"), {c.now, id});
    } else {
        id = c.insertObject(owner, name, kind, QStringLiteral("INVALID"));
    }
    writeSource(c, id, st.source);
    if (kind == ObjectKind::Trigger) {
        QStringList events;
        QStringList cols;
        for (const auto& e : st.events) {
            events << (e.type == CreatePlsqlStatement::TriggerEvent::Type::Insert   ? QStringLiteral("INSERT")
                       : e.type == CreatePlsqlStatement::TriggerEvent::Type::Update ? QStringLiteral("UPDATE")
                                                                                     : QStringLiteral("DELETE"));
            for (const Ident& col : e.columns)
                cols << col.text;
        }
        const QString timing = st.timing == CreatePlsqlStatement::Timing::Before  ? QStringLiteral("BEFORE")
                               : st.timing == CreatePlsqlStatement::Timing::After ? QStringLiteral("AFTER")
                                                                                  : QStringLiteral("INSTEAD OF");
        // e.g. "BEFORE EACH ROW" or "AFTER STATEMENT".
        const QString type = timing + (st.forEachRow ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
        const QString refOld = st.referencingOld ? st.referencingOld->text : QStringLiteral("OLD");
        const QString refNew = st.referencingNew ? st.referencingNew->text : QStringLiteral("NEW");
        // DESCRIPTION: the header as written, from the name to before the WHEN / body.
        const int descFrom = st.name.pos.offset;
        int descTo = st.bodyOffset;
        // Searches backward from the body for the last whole word WHEN, in any case.
        const int when = text.lastIndexOf(QRegularExpression(QStringLiteral("\\bWHEN\\b"), QRegularExpression::CaseInsensitiveOption), st.bodyOffset);
        if (!st.whenText.isEmpty() && when > descFrom)
            descTo = when;
        QString description = text.mid(descFrom, descTo - descFrom).trimmed();
        // A schema-qualified name as written, of length st.name.length(), is replaced by the owner
        // and name in double quotes.
        if (st.name.parts.size() > 1)
            description = description.mid(st.name.length()).prepend(QStringLiteral("\"%1\".\"%2\"").arg(owner, name));
        description += QLatin1Char('\n');
        c.exec(QStringLiteral("DELETE FROM sys_trigger WHERE obj_id=?1"), {id});
        // timing is stored as 0 for BEFORE and 1 for AFTER and INSTEAD OF. body_line is the body's
        // line in the statement; column_list and when_clause are NULL when empty.
        c.exec(QStringLiteral("INSERT INTO sys_trigger(obj_id,owner,name,table_owner,table_name,enabled,trigger_type,"
                              "triggering_event,column_list,referencing,when_clause,description,body,timing,for_each_row,"
                              "events,ref_old,ref_new,body_line) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
                              "?15,?16,?17,?18,?19)"),
               {id, owner, name, table->obj.owner, table->obj.name, st.enabled.value_or(true) ? 1 : 0, type,
                events.join(QStringLiteral(" OR ")), cols.isEmpty() ? QVariant() : QVariant(cols.join(QLatin1Char(','))),
                QStringLiteral("REFERENCING NEW AS %1 OLD AS %2").arg(refNew, refOld),
                st.whenText.isEmpty() ? QVariant() : QVariant(st.whenText), description, body,
                st.timing == CreatePlsqlStatement::Timing::Before ? 0 : 1, st.forEachRow ? 1 : 0, eventBits(st),
                refOld, refNew, st.bodyPos.line});
    }
    // Compile now, against the catalog as this statement leaves it.
    c.session.server().reloadCatalog(c.conn.db);
    // c.cat is refreshed so that the lookups below and the compile see the rows this statement
    // wrote.
    c.cat = c.session.server().catalog();
    const ObjectMeta* obj = c.cat->object(owner, name, kind);
    ObjectMeta meta = *obj;
    std::optional<TriggerRow> trig;
    if (kind == ObjectKind::Trigger)
        trig = triggerRow(c.session, id);
    // Compiles from the statement's source rather than from the stored lines.
    UnitRef unit = compileSource(c.session, meta, st.source, trig);
    forgetUnit(c.session.server(), id);
    storeCompile(c.conn, id, *unit);
    // What depended on the old unit compiles again at its next use.
    if (existing)
        invalidate(c.conn, owner, name, id);
    // Replacing a package spec marks its body INVALID, so the body compiles against the new spec
    // at its next use.
    if (kind == ObjectKind::Package && existing)
        if (const ObjectMeta* b = c.cat->object(owner, name, ObjectKind::PackageBody))
            c.exec(QStringLiteral("UPDATE sys_obj SET status='INVALID' WHERE obj_id=?1"), {b->id});
    return ddlResult(!unit->errors.empty());
}

// The unit a statement names, or ORA-04080 (a trigger) / ORA-04043.
static const ObjectMeta* existingUnit(DdlContext& c, const QString& owner, const Name& n, ObjectKind kind)
{
    // Returns the named unit or fails: ORA-04080 for a trigger, ORA-04043 for anything else, at
    // the name's position.
    const ObjectMeta* obj = c.cat->object(owner, n.last().text, kind);
    if (!obj)
        failAt(kind == ObjectKind::Trigger ? 4080 : 4043, n.pos, {n.last().text});
    return obj;
}

// ALTER ... ENABLE, DISABLE or COMPILE. An ANY privilege is needed only when the owner differs
// from the session user. ENABLE and DISABLE only flip the trigger flag; other kinds raise 922.
// Views go to compileView. For a package, COMPILE alone recompiles the spec and then the body,
// SPEC only the spec, and BODY only the body, raising 4043 when there is no body.
ora::ExecResult alterUnit(DdlContext& c, const AlterObjectStatement& st)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    const ObjectKind kind = objectKindOf(st.objectType);
    const ObjectMeta* obj = existingUnit(c, owner, st.name, kind);
    if (owner != c.session.userName())
        c.requirePrivilege(kind == ObjectKind::Trigger ? QStringLiteral("ALTER ANY TRIGGER")
                           : kind == ObjectKind::View  ? QStringLiteral("ALTER ANY TABLE")
                                                       : QStringLiteral("ALTER ANY PROCEDURE"));
    if (st.action == AlterObjectStatement::Action::Enable || st.action == AlterObjectStatement::Action::Disable) {
        if (kind != ObjectKind::Trigger)
            ora::raiseError(922);
        c.exec(QStringLiteral("UPDATE sys_trigger SET enabled=?1 WHERE obj_id=?2"),
               {st.action == AlterObjectStatement::Action::Enable ? 1 : 0, obj->id});
        return ddlResult(false);
    }
    if (kind == ObjectKind::View) {
        const RelationMeta* view = c.cat->relation(owner, name);
        if (!view || !view->isView())
            failAt(4043, st.name.pos, {name});
        return compileView(c, *view);
    }
    bool ok = true;
    if (kind == ObjectKind::Package) {
        if (st.compileUnit != AlterObjectStatement::CompileUnit::Body)
            ok = recompile(c, *obj);
        if (st.compileUnit != AlterObjectStatement::CompileUnit::Spec) {
            // The catalog is reloaded after the spec recompile, so the body lookup and compile see
            // the spec's new status.
            c.session.server().reloadCatalog(c.conn.db);
            c.cat = c.session.server().catalog();
            if (const ObjectMeta* body = c.cat->object(owner, name, ObjectKind::PackageBody))
                ok = recompile(c, *body) && ok;
            else if (st.compileUnit == AlterObjectStatement::CompileUnit::Body)
                failAt(4043, st.name.pos, {name});
        }
    } else {
        ok = recompile(c, *obj);
    }
    return ddlResult(!ok);
}

// DROP of a stored unit: deletes all of its catalog rows and its cached form. Dropping a package
// also drops its body. Units that depended on it are marked INVALID, except when a trigger is
// dropped.
ora::ExecResult dropUnit(DdlContext& c, const DropStatement& st)
{
    const QString owner = c.ownerOf(st.name);
    const QString name = st.name.last().text;
    const ObjectKind kind = objectKindOf(st.objectType);
    const ObjectMeta* obj = existingUnit(c, owner, st.name, kind);
    if (owner != c.session.userName())
        c.requirePrivilege(kind == ObjectKind::Trigger ? QStringLiteral("DROP ANY TRIGGER") : QStringLiteral("DROP ANY PROCEDURE"));
    dropObjectRows(c, obj->id);
    forgetUnit(c.session.server(), obj->id);
    if (kind == ObjectKind::Package)
        if (const ObjectMeta* body = c.cat->object(owner, name, ObjectKind::PackageBody)) {
            dropObjectRows(c, body->id);
            forgetUnit(c.session.server(), body->id);
        }
    if (kind != ObjectKind::Trigger)
        invalidate(c.conn, owner, name);
    return ddlResult(false);
}

// After DDL on other objects (ALTER TABLE, CREATE VIEW, CREATE SYNONYM, DROP of a table, view,
// sequence or synonym, and RENAME) marks the stored units that depend on the named object INVALID.
// It then deletes trigger objects that have no sys_trigger row left.
void invalidateDependents(DdlContext& c, const Statement& st)
{
    const Name* name = nullptr;
    switch (st.kind) {
    case StatementKind::AlterTable: name = &static_cast<const AlterTableStatement&>(st).name; break;
    case StatementKind::CreateView: name = &static_cast<const CreateViewStatement&>(st).name; break;
    case StatementKind::CreateSynonym: name = &static_cast<const CreateSynonymStatement&>(st).name; break;
    case StatementKind::Drop: {
        const auto& d = static_cast<const DropStatement&>(st);
        switch (d.objectType) {
        case ObjectType::Table:
        case ObjectType::View:
        case ObjectType::Sequence:
        case ObjectType::Synonym:
            name = &d.name;
            break;
        default:
            break;
        }
        // Dropping a public synonym invalidates what depends on PUBLIC.name, instead of the owner
        // derived below.
        if (d.objectType == ObjectType::Synonym && d.isPublic) {
            invalidate(c.conn, QStringLiteral("PUBLIC"), d.name.last().text);
            name = nullptr;
        }
        break;
    }
    case StatementKind::Rename: {
        const auto& r = static_cast<const RenameStatement&>(st);
        // RENAME acts in the session's current schema and invalidates dependents of the old name.
        invalidate(c.conn, c.session.schema(), r.from.text);
        break;
    }
    default:
        break;
    }
    if (name) {
        // The owner is the name part before the last one, or the session schema for an unqualified
        // name.
        const QString owner = name->parts.size() > 1 ? name->parts[name->parts.size() - 2].text : c.session.schema();
        invalidate(c.conn, owner, name->last().text);
    }
    // Triggers whose table went away go with it.
    SqliteStmt orphans = c.conn.db.prepare(QStringLiteral(
        "SELECT obj_id FROM sys_obj WHERE kind='TRIGGER' AND obj_id NOT IN (SELECT obj_id FROM sys_trigger)"));
    // Ids are collected before any rows are deleted on the same connection.
    std::vector<qint64> ids;
    while (orphans.step())
        ids.push_back(orphans.columnInt(0));
    for (qint64 id : ids)
        dropObjectRows(c, id);
}

// ---------------------------------------------------------------------------------------
// Stored functions in SQL

namespace {

// Resolves owner.object[.member] to a function that SQL may call. The owner's main object is tried
// first, then a PUBLIC one of that name when an owner is given, and synonyms are followed for at
// most 10 hops. A routine fits when it is a function, has only IN parameters, has at least
// argCount of them with defaults on the rest, and returns a scalar other than BOOLEAN. For
// example, F(a NUMBER, b NUMBER DEFAULT 1) fits 1 or 2 arguments, but not 0 or 3.
std::optional<std::pair<UnitRef, Routine*>> sqlFunctionRoutine(Session& s, const Catalog& cat, const QString& owner,
                                                               const QString& object, const QString& member, int argCount)
{
    const ObjectMeta* o = cat.mainObject(owner, object);
    if (!o && !owner.isEmpty())
        o = cat.mainObject(QStringLiteral("PUBLIC"), object);
    for (int guard = 0; o && o->kind == ObjectKind::Synonym && guard < 10; ++guard) {
        const SynonymMeta* syn = cat.synonym(o->owner, o->name);
        o = syn ? cat.mainObject(syn->targetOwner, syn->targetName) : nullptr;
    }
    if (!o)
        return std::nullopt;
    const bool pkg = o->kind == ObjectKind::Package;
    // A package needs a member, and anything else must have none and be a function; otherwise
    // nothing matches.
    if (pkg == member.isEmpty() || (!pkg && o->kind != ObjectKind::Function))
        return std::nullopt;
    UnitRef spec = loadUnit(s, *o);
    if (!spec || !spec->errors.empty())
        return std::nullopt;
    auto fits = [&](const Routine& r) {
        if (!r.isFunction || int(r.params.size()) < argCount)
            return false;
        for (size_t i = 0; i < r.params.size(); ++i) {
            if (r.params[i].mode != ast::Parameter::Mode::In)
                return false;
            if (int(i) >= argCount && !r.params[i].defaultValue)
                return false;
        }
        return r.returnType && r.returnType->isScalar() && r.returnType->kind != Type::Kind::Boolean;
    };
    if (!pkg)
        return fits(*spec->routines.front()) ? std::optional(std::make_pair(spec, spec->routines.front().get())) : std::nullopt;
    // In a package the member is looked up in the spec's items, and the first fitting overload in
    // its list is used.
    const auto it = spec->items.constFind(member);
    if (it == spec->items.constEnd() || it->kind != Unit::Item::Kind::Routine)
        return std::nullopt;
    for (const auto& r : it->routines)
        if (fits(*r))
            return std::make_pair(spec, r.get());
    return std::nullopt;
}

}  // namespace

// Finds a stored function for a SQL call. One part means a function in the session schema. Two
// parts try pkg.f in the session schema first, then schema.function. Three parts mean
// schema.pkg.f. The first try whose owner is a user and that resolves wins. The key holds owner,
// unit, routine and overload number joined by 0x1f, which plsqlCall splits again.
std::optional<SqlCallable> findSqlFunction(Session& s, const Catalog& cat, const Name& name, int argCount)
{
    // Database links, names of more than 3 parts, and parts starting with % or : never name a
    // stored function.
    if (!name.dbLink.isEmpty() || name.parts.empty() || name.parts.size() > 3)
        return std::nullopt;
    for (const Ident& p : name.parts)
        if (p.text.startsWith(QLatin1Char('%')) || p.text.startsWith(QLatin1Char(':')))
            return std::nullopt;
    const QString schema = s.schema();
    std::vector<std::tuple<QString, QString, QString>> tries;
    const auto& p = name.parts;
    if (p.size() == 1)
        tries.emplace_back(schema, p[0].text, QString());
    if (p.size() == 2) {
        tries.emplace_back(schema, p[0].text, p[1].text);
        tries.emplace_back(p[0].text, p[1].text, QString());
    }
    if (p.size() == 3)
        tries.emplace_back(p[0].text, p[1].text, p[2].text);
    for (const auto& [owner, object, member] : tries) {
        if (!cat.user(owner))
            continue;
        auto f = sqlFunctionRoutine(s, cat, owner, object, member, argCount);
        if (!f)
            continue;
        Routine* r = f->second;
        SqlCallable c;
        c.key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4").arg(f->first->owner, f->first->name, r->name, QString::number(r->overload));
        // The routine's return type and parameter types are given as SQL types in the returned
        // SqlCallable.
        c.result = r->returnType->sqlType();
        for (const Param& prm : r->params)
            c.params.push_back(prm.type->sqlType());
        return c;
    }
    return std::nullopt;
}

namespace {

// ora_plsql_call(key, args...): a stored function called from SQL.
void plsqlCall(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* conn = static_cast<Connection*>(sqlite3_user_data(ctx));
    try {
        Session* s = conn->session;
        if (!s || argc < 1)
            ora::raiseError(6508);
        const QStringList key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).split(QChar(0x1f));
        std::shared_ptr<const Catalog> cat = s->server().catalog();
        // The object is found again by owner and name alone; if it no longer exists, ORA-06508 is
        // raised.
        const ObjectMeta* o = cat->mainObject(key.value(0), key.value(1));
        if (!o)
            ora::raiseError(6508, {key.value(0) + QLatin1Char('.') + key.value(1)});
        ExternalScope none{ExternalResolver()};
        Interpreter in(*s);
        UnitRef unit = loadUnit(*s, *o);
        if (!unit || !unit->errors.empty())
            ora::raiseError(6575, {key.value(0) + QLatin1Char('.') + key.value(1)});
        Routine* r = nullptr;
        UnitRef keep = unit;
        // For a package, the session's instance is made or reused first, which may run its
        // initialisation. The routine is taken from the body as the public one with the key's name
        // and overload number.
        if (o->kind == ObjectKind::Package) {
            PackageInstance& p = packageInstance(in, *unit);
            if (!p.body)
                ora::raiseError(6508, {key.value(0) + QLatin1Char('.') + key.value(1)});
            // keep holds the body unit alive while its routine runs.
            keep = p.body;
            for (const auto& br : p.body->routines)
                if (br->isPublic && br->name == key.value(2) && br->overload == key.value(3).toInt())
                    r = br.get();
        } else {
            r = unit->routines.front().get();
        }
        if (!r)
            ora::raiseError(6508, {key.value(0) + QLatin1Char('.') + key.value(1)});
        std::vector<Datum> args;
        for (size_t i = 0; i < r->params.size(); ++i) {
            Datum d;
            // Arguments start at argv[1], after the key. A parameter past the given arguments
            // takes its default, evaluated with the routine's unit as current; with neither, an
            // empty Datum is used.
            if (int(i) + 1 < argc) {
                // The compiler converted the argument to the parameter's type: for a
                // DATE its storage text, which comes back a date; any other text (also
                // one that reads like a date, for a VARCHAR2) stays the text it is.
                const bool date = r->params[i].type->sqlType().kind == SqlType::Kind::Date;
                d = Datum::scalar(sqliteArgument(argv[i + 1], date ? IsoDateText::Date : IsoDateText::Text));
            } else if (r->params[i].defaultValue) {
                Unit* saved = in.unit;
                in.unit = r->unit;
                d = in.eval(*r->params[i].defaultValue);
                in.unit = saved;
            }
            // Each argument is assigned into a fresh value of the parameter's type, so it is
            // converted exactly as a PL/SQL assignment would.
            Datum converted = initialValue(r->params[i].type);
            in.assignTo(converted, r->params[i].type, d);
            args.push_back(converted);
        }
        Datum result = in.callRoutine(*r, args);
        setSqliteResult(ctx, result.v);
    } catch (const PlsqlException& e) {
        const ora::OracleError err = e.toOracle();
        setFunctionError(err);
        sqlite3_result_error(ctx, err.what(), -1);
    } catch (const ora::OracleError& e) {
        setFunctionError(e);
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

namespace {

// The live state of the built-in packages as JSON rows, for V$DB_PIPES and DBA_JOBS_RUNNING.
template <QByteArray (*Rows)(Server&)>
void liveRows(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* conn = static_cast<Connection*>(sqlite3_user_data(ctx));
    const QByteArray json = Rows(conn->server);
    sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

}  // namespace

// Registers the SQL functions on one connection, with the connection as user data, so the
// connection must outlive its handle. ora_plsql_call takes any number of arguments (-1); the two
// live-state functions take none.
void preparePlsqlConnection(Connection& conn)
{
    sqlite3_create_function_v2(conn.db.handle(), "ora_plsql_call", -1, SQLITE_UTF8, &conn, plsqlCall, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(conn.db.handle(), "ora_db_pipes", 0, SQLITE_UTF8, &conn, liveRows<builtin::pipesJson>,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(conn.db.handle(), "ora_jobs_running", 0, SQLITE_UTF8, &conn,
                               liveRows<builtin::runningJobsJson>, nullptr, nullptr, nullptr);
}

// Making the server state here installs the trigger hooks before any DML runs. Then the job queue
// and the file area start.
void startPlsql(Server& server)
{
    serverState(server);
    builtin::startJobQueue(server);
    builtin::startFileArea(server);
}

}  // namespace sim
