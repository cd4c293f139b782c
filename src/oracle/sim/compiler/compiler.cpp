/*
 * Compiles parsed Oracle queries into SQLite SQL for the simulated server. Compiler is a thin
 * front over Impl, which holds the state of one compilation: the numbered parameter list of binds
 * and row slots, the CTE texts that go into the WITH prefix, the alias counter, remote sources and
 * the sets of tables read and named. Each compile entry builds its SQL through Impl and then
 * prepends withPrefix(), because views and WITH clauses add CTEs while compiling. Names go through
 * resolve (synonyms, privileges, database links), and tableItem turns each relation into a FROM
 * item. A user table becomes the subquery from visibleRowsSql, which limits the rows to those the
 * session can see. A resolver installed by ExternalScope on the current thread is copied into each
 * Compiler at construction.
 */
#include "oracle/sim/compiler/compiler.h"

#include "oracle/common/errors.h"
#include "oracle/sim/compiler/compiler_p.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/storage/sqlitedb.h"
#include "oracle/sim/sql/syntaxerror.h"

namespace sim {

using namespace sql;

// ---------------------------------------------------------------------------------------
// Types

SqlType SqlType::of(const ColumnMeta& c)
{
    // The declared length, precision and scale of the column override the defaults of the base
    // type.
    SqlType t = of(c.type);
    t.length = c.length;
    t.precision = c.precision;
    t.scale = c.scale;
    t.scaleGiven = c.scaleGiven;
    return t;
}

// The defaults are length 4000 for VARCHAR2 and 2000 for CHAR, and CHAR also sets isChar. LONG RAW
// maps to the same Raw kind as RAW, so oraType reports it as RAW.
SqlType SqlType::of(ora::Type t)
{
    SqlType r;
    switch (t) {
    case ora::Type::Varchar2: r.kind = Kind::Text; r.length = 4000; break;
    case ora::Type::Char: r.kind = Kind::Text; r.isChar = true; r.length = 2000; break;
    case ora::Type::Number: r.kind = Kind::Number; break;
    case ora::Type::Date: r.kind = Kind::Date; break;
    case ora::Type::Long: r.kind = Kind::Long; break;
    case ora::Type::Clob: r.kind = Kind::Clob; break;
    case ora::Type::Blob: r.kind = Kind::Blob; break;
    case ora::Type::Raw: r.kind = Kind::Raw; break;
    case ora::Type::LongRaw: r.kind = Kind::Raw; break;
    case ora::Type::Rowid: r.kind = Kind::Rowid; break;
    case ora::Type::Cursor: r.kind = Kind::Cursor; break;
    }
    return r;
}

ora::Type SqlType::oraType() const
{
    switch (kind) {
    case Kind::Number: return ora::Type::Number;
    case Kind::Text: return isChar ? ora::Type::Char : ora::Type::Varchar2;
    case Kind::Date: return ora::Type::Date;
    case Kind::Rowid: return ora::Type::Rowid;
    case Kind::Long: return ora::Type::Long;
    case Kind::Clob: return ora::Type::Clob;
    case Kind::Blob: return ora::Type::Blob;
    case Kind::Raw: return ora::Type::Raw;
    case Kind::Cursor: return ora::Type::Cursor;
    // Null and Bool have no Oracle type of their own. They report as VARCHAR2 here, while oraName
    // names them CHAR.
    case Kind::Null:
    case Kind::Bool: return ora::Type::Varchar2;
    }
    return ora::Type::Varchar2;
}

QString SqlType::oraName() const
{
    if (kind == Kind::Null || kind == Kind::Bool)
        return QStringLiteral("CHAR");
    return ora::typeName(oraType());
}

// Builds a subquery that gives _rid (the row's identity), _prow (its physical rowid), _px, _ps and
// the user columns.
QString visibleRowsSql(const RelationMeta& table, int sessionId, bool ownPending)
{
    QString cols;
    for (const ColumnMeta& c : table.columns)
        cols += QLatin1Char(',') + sqlIdent(c.name);
    const QString t = sqlIdent(table.storageName);
    // Without pending changes only committed rows (_x=0) show, and _rid is the rowid. With pending
    // changes, the session's own versions (_x = sid) show with _rid taken from _o, so a version
    // keeps the identity of the row it replaces. For example, if session 7 has version 40 with
    // _o=12, row 40 shows as _rid 12 and committed row 12 is hidden. A version with nonzero _d
    // hides its committed row and shows nothing.
    if (!ownPending)
        return QStringLiteral("(SELECT rowid AS _rid,rowid AS _prow,_x AS _px,_s AS _ps%1 FROM %2 WHERE _x=0)").arg(cols, t);
    // A committed row shows unless the session has a version of it: one look into the
    // partial index of versions per row ("_x<>0" beside "_x=<sid>" lets SQLite use it),
    // so the cost does not grow with the number of the session's versions.
    return QStringLiteral("(SELECT coalesce(_o,rowid) AS _rid,rowid AS _prow,_x AS _px,_s AS _ps,_o AS _po%1 FROM %2 AS _vr WHERE "
                          "(_x=0 AND NOT EXISTS (SELECT 1 FROM %2 AS _vv WHERE _vv._x=%3 AND _vv._x<>0 AND "
                          "_vv._o=_vr.rowid)) OR (_x=%3 AND _x<>0 AND _d=0))")
        .arg(cols, t, QString::number(sessionId));
}

// ---------------------------------------------------------------------------------------
// Compiler

namespace {
// This is the resolver of the innermost live ExternalScope on this thread, or null when there is
// none.
thread_local const ExternalResolver* currentResolver = nullptr;
}

// The previous resolver is kept so that the destructor restores it, which lets scopes nest like a
// stack. An empty resolver clears the current one for the scope's lifetime.
ExternalScope::ExternalScope(ExternalResolver r) : saved_(currentResolver), resolver_(std::move(r))
{
    currentResolver = resolver_ ? &resolver_ : nullptr;
}

ExternalScope::~ExternalScope() { currentResolver = saved_; }

const ExternalResolver* ExternalScope::current() { return currentResolver; }

Compiler::Compiler(Session& session, std::shared_ptr<const Catalog> catalog, const QString& text,
                   QHash<QString, ora::Type> bindTypes)
    : d(std::make_unique<Impl>(session, std::move(catalog), text, std::move(bindTypes)))
{
    // The resolver is copied, so this compiler keeps it after the scope ends.
    if (const ExternalResolver* r = ExternalScope::current())
        d->external = *r;
}

Compiler::~Compiler() = default;

void Compiler::setExternalResolver(ExternalResolver r) { d->external = std::move(r); }

const std::vector<ParamSource>& Compiler::params() const { return d->params; }

CompiledQuery Compiler::compileQuery(const Query& query)
{
    // withPrefix is read only after the query is compiled, since view expansion and WITH clauses
    // append to ctes along the way.
    Impl::QueryOut out = d->query(query, nullptr, true);
    CompiledQuery r;
    r.sql = d->withPrefix() + out.sql;
    r.params = d->params;
    r.columns = out.columns;
    r.visibleColumns = int(out.columns.size());
    r.locks = out.locks;
    r.forUpdate = out.forUpdate;
    r.nowait = out.nowait;
    r.waitSeconds = out.waitSeconds;
    r.remotes = d->remotes;
    r.tablesRead = d->tablesRead;
    r.relationsNamed = d->relationsNamed;
    return r;
}

CompiledQuery Compiler::compileTargetRows(const TargetTable& target, const std::vector<const Expr*>& extra,
                                          const Expr* where)
{
    // The WHERE conjuncts are handed to indexAccess before tableItem runs, because tableItem asks
    // it whether the scan can be reached through an index.
    Impl::Level lv;
    d->indexAccess = IndexAccess(QString(), Impl::conjunctsOf(where));
    lv.items.push_back(d->tableItem(*target.relation, target.alias, target.relation->obj.name,
                                    target.relation->obj.owner));
    // The result columns come in a fixed order: the four row-identity columns, then the table's
    // columns, then the extra expressions. Only the last two groups get entries in r.columns.
    QString sql = QStringLiteral("SELECT %1._rid,%1._prow,%1._px,%1._ps").arg(lv.items[0].sqlAlias);
    CompiledQuery r;
    for (const Impl::Column& col : lv.items[0].columns) {
        sql += QLatin1Char(',') + col.sql;
        ResultColumn rc;
        rc.type = col.type;
        rc.info.name = col.name;
        rc.info.type = col.type.oraType();
        r.columns.push_back(rc);
    }
    for (const Expr* e : extra) {
        CExpr c = d->expr(*e, lv);
        sql += QLatin1Char(',') + c.sql;
        ResultColumn rc;
        rc.type = c.type;
        rc.info.type = c.type.oraType();
        r.columns.push_back(rc);
    }
    sql += QStringLiteral(" FROM ") + lv.items[0].fromSql;
    // ROWNUM limits of the WHERE clause become a LIMIT on the rows of the other conditions.
    std::optional<QString> limit;
    QStringList conditions;
    for (const Expr* c : Impl::conjunctsOf(where)) {
        // Several ROWNUM limits nest in min(), so the smallest one decides the LIMIT.
        if (const std::optional<QString> n = d->rownumLimit(*c))
            limit = limit ? QStringLiteral("min(%1,%2)").arg(*limit, *n) : *n;
        else
            conditions << QStringLiteral("(%1)").arg(d->condition(*c, lv).sql);
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (limit)
        sql += QStringLiteral(" LIMIT ") + *limit;
    r.sql = d->withPrefix() + sql;
    r.params = d->params;
    r.remotes = d->remotes;
    r.tablesRead = d->tablesRead;
    return r;
}

// Evaluates expressions over one row held in slots. Each row column becomes a slot parameter ?n
// instead of a table column, so the SQL has no FROM clause.
CompiledQuery Compiler::compileRowExpressions(const std::vector<RowColumn>& row, const QString& rowAlias,
                                              const std::vector<const Expr*>& exprs)
{
    Impl::Level lv;
    Impl::Item it;
    it.qualifier = rowAlias;
    it.tableName = rowAlias;
    for (const RowColumn& c : row) {
        Impl::Column col;
        col.name = c.name;
        col.type = c.type;
        col.sql = d->slotParam(c.slot);
        it.columns.push_back(col);
    }
    lv.items.push_back(it);
    QStringList parts;
    CompiledQuery r;
    for (const Expr* e : exprs) {
        CExpr c = d->expr(*e, lv);
        // Conditions are wrapped in parentheses so that each one reads as a single value in the
        // select list.
        parts << (c.type.kind == SqlType::Kind::Bool ? QStringLiteral("(%1)").arg(c.sql) : c.sql);
        ResultColumn rc;
        rc.type = c.type;
        rc.info.type = c.type.oraType();
        r.columns.push_back(rc);
    }
    r.sql = d->withPrefix() + QStringLiteral("SELECT ") + parts.join(QLatin1Char(','));
    r.params = d->params;
    r.remotes = d->remotes;
    r.tablesRead = d->tablesRead;
    return r;
}

Compiler::Resolved Compiler::resolveRelation(const Name& name, const QString& privilege)
{
    return d->resolve(name, privilege);
}

// ---------------------------------------------------------------------------------------
// Impl: names and tables

Compiler::Impl::Impl(Session& s, std::shared_ptr<const Catalog> c, const QString& t, QHash<QString, ora::Type> b)
    : session(s), catalog(std::move(c)), text(t), bindTypes(std::move(b))
{
}

QString Compiler::Impl::newAlias()
{
    // The counter is pre-incremented, so the first alias is "$t1".
    return QStringLiteral("\"$t%1\"").arg(++aliasCounter);
}

// Every CTE collected from views and WITH clauses goes into one prefix, which always says
// RECURSIVE.
QString Compiler::Impl::withPrefix() const
{
    if (ctes.isEmpty())
        return QString();
    return QStringLiteral("WITH RECURSIVE ") + ctes.join(QLatin1Char(',')) + QLatin1Char(' ');
}

// Bind names are uppercased and shared, so :a and :A both map to the same ?n. The number is the
// 1-based position in params, and a new name is appended and gets ?size.
QString Compiler::Impl::bindParam(const QString& name)
{
    const QString n = name.toUpper();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].kind == ParamSource::Kind::Bind && params[i].name == n)
            return QStringLiteral("?%1").arg(i + 1);
    ParamSource p;
    p.kind = ParamSource::Kind::Bind;
    p.name = n;
    params.push_back(p);
    return QStringLiteral("?%1").arg(params.size());
}

// Works like bindParam for row slots: each slot gets one parameter, however often it is used.
QString Compiler::Impl::slotParam(int slot)
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].kind == ParamSource::Kind::Slot && params[i].slot == slot)
            return QStringLiteral("?%1").arg(i + 1);
    ParamSource p;
    p.kind = ParamSource::Kind::Slot;
    p.slot = slot;
    params.push_back(p);
    return QStringLiteral("?%1").arg(params.size());
}

[[noreturn]] void Compiler::Impl::fail(int code, const Pos& at, const QStringList& args) const
{
    failAt(code, at, args);
}

// While a view is being expanded, unqualified names and rights are those of the view owner, not
// the session user.
QString Compiler::Impl::schemaName() const
{
    return viewOwner.isEmpty() ? session.schema() : viewOwner;
}

QString Compiler::Impl::rightsUser() const
{
    return viewOwner.isEmpty() ? session.rightsUser() : viewOwner;
}

bool Compiler::Impl::allRights() const
{
    // Inside a view, only a SYS-owned view gets all rights.
    return viewOwner.isEmpty() ? session.isSysdba() : viewOwner == QLatin1String("SYS");
}

bool Compiler::Impl::maySelect(const QString& owner, const QString& name, const RelationMeta* rel,
                               const QString& privilege) const
{
    const QString user = rightsUser();
    if (owner == user || allRights())
        return true;
    if (rel && rel->storage == RelationMeta::Storage::InternalView) {
        // Dictionary views: DBA_ and V$ views need the dictionary right, the rest is public.
        if (name.startsWith(QLatin1String("DBA_")) || name.startsWith(QLatin1String("V$"))
            || name.startsWith(QLatin1String("GV$")) || name.endsWith(QLatin1Char('$')))
            return catalog->hasSystemPrivilege(user, QStringLiteral("SELECT ANY DICTIONARY"))
                   || catalog->hasObjectPrivilege(user, owner, name, privilege);
        return true;
    }
    // Internal SYS tables are readable by anyone when the table is DUAL, and otherwise need SELECT
    // ANY DICTIONARY.
    if (rel && rel->storage == RelationMeta::Storage::InternalTable && owner == QLatin1String("SYS"))
        return name == QLatin1String("DUAL") || catalog->hasSystemPrivilege(user, QStringLiteral("SELECT ANY DICTIONARY"));
    if (catalog->hasObjectPrivilege(user, owner, name, privilege))
        return true;
    // Other SYS objects need the dictionary right. For anything else the ANY right is built from
    // the privilege, so SELECT checks SELECT ANY TABLE.
    if (owner == QLatin1String("SYS"))
        return catalog->hasSystemPrivilege(user, QStringLiteral("SELECT ANY DICTIONARY"));
    return catalog->hasSystemPrivilege(user, privilege + QStringLiteral(" ANY TABLE"));
}

// Probes the remote object with WHERE 1=0 to learn its columns without fetching rows. An error
// from the remote gets the position of the name.
Compiler::Resolved Compiler::Impl::resolveRemote(const Name& name)
{
    QStringList parts;
    for (const Ident& i : name.parts)
        parts << (i.quoted ? sqlIdent(i.text) : i.text);
    const QString object = parts.join(QLatin1Char('.'));
    ora::BackendSession& remote = session.remote(name.dbLink);
    std::vector<ora::Bind> none;
    ora::ExecResult r;
    try {
        r = remote.execute(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(object), none);
    } catch (ora::OracleError& e) {
        e.setPlace(name.pos.line, name.pos.column);
        throw;
    }
    RemoteSource src;
    // The "$r" prefix of the name is what tableItem tests to read the rows from the temp schema.
    src.tempName = QStringLiteral("$r%1").arg(remotes.size() + 1);
    src.link = name.dbLink;
    src.remoteSql = QStringLiteral("SELECT * FROM %1").arg(object);
    src.columns = r.cursor ? r.cursor->columns() : std::vector<ora::ColumnInfo>();
    RelationMeta rel;
    rel.storage = RelationMeta::Storage::InternalTable;
    rel.storageName = src.tempName;
    rel.obj.owner = name.parts.size() > 1 ? name.parts[0].text : QString();
    rel.obj.name = name.last().text;
    int id = 0;
    for (const ora::ColumnInfo& ci : src.columns) {
        ColumnMeta c;
        c.name = ci.name;
        c.type = ci.type;
        c.length = ci.size;
        c.precision = ci.precision;
        c.scale = ci.scale;
        c.scaleGiven = ci.scaleGiven;
        c.nullable = ci.nullable;
        c.columnId = ++id;
        rel.columns.push_back(c);
    }
    remotes.push_back(src);
    remoteRelations.push_back(rel);
    return {&remoteRelations.back(), rel.obj.owner, rel.obj.name};
}

Compiler::Resolved Compiler::Impl::resolve(const Name& name, const QString& privilege)
{
    if (!name.dbLink.isEmpty())
        return resolveRemote(name);
    // The owner is the part before the object name, or the current schema. A name with three or
    // more parts raises ORA-933.
    QString owner = name.parts.size() > 1 ? name.parts[name.parts.size() - 2].text : schemaName();
    QString object = name.last().text;
    const bool qualified = name.parts.size() > 1;
    if (name.parts.size() > 2)
        fail(933, name.parts[2].pos);
    // Synonym chains are followed for at most 10 hops before ORA-942 is raised. PUBLIC synonyms
    // are tried only on the first hop of an unqualified name, and a synonym over a database link
    // raises ORA-2019.
    for (int hops = 0; hops < 10; ++hops) {
        if (const RelationMeta* r = catalog->relation(owner, object)) {
            // A table the user holds no right on does not exist for them; one they may
            // see but not use this way is a missing privilege.
            if (!maySelect(owner, object, r, privilege)) {
                bool visible = false;
                for (const char* p : {"SELECT", "INSERT", "UPDATE", "DELETE"})
                    visible = visible || maySelect(owner, object, r, QLatin1String(p));
                // A relation the user may reach through some other privilege raises ORA-1031. One
                // they cannot see at all raises ORA-942, as if it did not exist.
                fail(visible ? 1031 : 942, name.pos);
            }
            relationsNamed.insert(r->obj.id);
            return {r, owner, object};
        }
        const SynonymMeta* syn = catalog->synonym(owner, object);
        if (!syn && !qualified && hops == 0)
            syn = catalog->synonym(QStringLiteral("PUBLIC"), object);
        if (!syn)
            break;
        if (!syn->dbLink.isEmpty())
            fail(2019, name.pos);
        owner = syn->targetOwner;
        object = syn->targetName;
    }
    fail(942, name.pos);
}

Compiler::Impl::Item Compiler::Impl::tableItem(const RelationMeta& rel, const QString& alias,
                                               const QString& tableName, const QString& schema)
{
    Item it;
    // Columns are qualified by the alias when one is given, and otherwise by the table name as
    // written.
    it.qualifier = alias.isEmpty() ? tableName : alias;
    it.hasAlias = !alias.isEmpty();
    it.tableName = tableName;
    it.schema = schema;
    it.sqlAlias = newAlias();
    it.objId = rel.obj.id;
    it.baseOwner = rel.obj.owner;
    it.baseTable = rel.obj.name;
    switch (rel.storage) {
    case RelationMeta::Storage::UserTable:
        // The visible-rows subquery is wrapped by scannedRowsSql with the index reach. When the
        // session has pending changes on the table, the _rid expression is recorded in
        // pendingRidSql.
        it.fromSql = scannedRowsSql(session.server(), rel, visibleRowsSql(rel, session.sid(), session.hasPending(rel.obj.id)),
                                    indexAccess.reaches(*catalog, rel, it.qualifier))
                     + QStringLiteral(" AS ") + it.sqlAlias;
        it.ridSql = it.sqlAlias + QStringLiteral("._rid");
        if (session.hasPending(rel.obj.id))
            pendingRidSql.insert(it.ridSql);
        it.userTable = true;
        tablesRead.insert(rel.obj.id);
        break;
    case RelationMeta::Storage::InternalTable:
    case RelationMeta::Storage::InternalView:
        if (rel.storageName.startsWith(QLatin1String("$r"))) {
            // A table behind a database link, read into a temporary table.
            it.fromSql = QStringLiteral("temp.") + sqlIdent(rel.storageName) + QStringLiteral(" AS ") + it.sqlAlias;
            break;
        }
        it.fromSql = sqlIdent(rel.storageName) + QStringLiteral(" AS ") + it.sqlAlias;
        // Internal tables expose SQLite's rowid, while internal views give no row identity.
        if (rel.storage == RelationMeta::Storage::InternalTable)
            it.ridSql = it.sqlAlias + QStringLiteral(".rowid");
        break;
    case RelationMeta::Storage::UserView: {
        // Expand the view's query where it is used, with the view owner's rights.
        QueryPtr q;
        try {
            q = parseQuery(rel.viewText);
        } catch (const ora::OracleError&) {
            ora::raiseError(4063, {QStringLiteral("view \"%1.%2\"").arg(rel.obj.owner, rel.obj.name)});
        }
        Impl inner(session, catalog, rel.viewText, {});
        // The inner compilation starts its aliases 1000 above the outer counter, and the outer
        // counter then moves past the inner one. For example, outer 3 gives an inner start of
        // $t1004; if the inner ends at 1010, the outer continues with $t1012.
        inner.aliasCounter = aliasCounter + 1000;
        inner.viewOwner = rel.obj.owner;
        QueryOut out;
        try {
            out = inner.query(*q, nullptr, false);
        } catch (const ora::OracleError&) {
            ora::raiseError(4063, {QStringLiteral("view \"%1.%2\"").arg(rel.obj.owner, rel.obj.name)});
        }
        aliasCounter = inner.aliasCounter + 1;
        // The view's CTEs are added to the outer prefix, since SQLite takes a single WITH at the
        // top of the statement.
        ctes += inner.ctes;
        tablesRead.unite(inner.tablesRead);
        // The view's own column names (CREATE VIEW v (x, y) AS ...) stand in for the
        // query's, by position.
        QStringList names;
        // A named CTE with a column list is used only when the count or some name differs from the
        // view's declared columns; otherwise the query is inlined as a subquery.
        bool renamed = int(out.columns.size()) != rel.columns.size();
        for (int i = 0; i < rel.columns.size(); ++i) {
            names << sqlIdent(rel.columns[i].name);
            renamed = renamed || out.columns[size_t(i)].info.name != rel.columns[i].name;
        }
        if (renamed) {
            const QString view = newAlias();
            ctes << QStringLiteral("%1(%2) AS (%3)").arg(view, names.join(QLatin1Char(',')), out.sql);
            it.fromSql = view + QStringLiteral(" AS ") + it.sqlAlias;
        } else {
            it.fromSql = QStringLiteral("(%1) AS %2").arg(out.sql, it.sqlAlias);
        }
        // Binds never occur in stored views; their parameters are none.
        break;
    }
    }
    // The item's columns come from the relation metadata. Only user tables record their base owner
    // and table.
    for (const ColumnMeta& c : rel.columns) {
        Column col;
        col.name = c.name;
        col.type = SqlType::of(c);
        col.sql = it.sqlAlias + QLatin1Char('.') + sqlIdent(c.name);
        col.nullable = c.nullable;
        if (rel.storage == RelationMeta::Storage::UserTable) {
            col.baseOwner = rel.obj.owner;
            col.baseTable = rel.obj.name;
        }
        it.columns.push_back(col);
    }
    return it;
}

// A WITH name takes precedence over a table, but only for a one-part name without a database link.
Compiler::Impl::Item Compiler::Impl::fromItem(const TableRef& ref, Level& /*lv*/)
{
    switch (ref.kind) {
    case TableRefKind::Table: {
        const auto& t = static_cast<const TableName&>(ref);
        const QString alias = t.alias ? t.alias->text : QString();
        // A name of the WITH clause.
        if (t.name.parts.size() == 1 && t.name.dbLink.isEmpty()) {
            {
                const auto cte = cteMap.constFind(t.name.last().text);
                if (cte != cteMap.constEnd()) {
                    Item it;
                    it.qualifier = alias.isEmpty() ? t.name.last().text : alias;
                    it.hasAlias = !alias.isEmpty();
                    it.tableName = t.name.last().text;
                    it.sqlAlias = newAlias();
                    it.fromSql = cte->sqlName + QStringLiteral(" AS ") + it.sqlAlias;
                    for (const ResultColumn& c : cte->columns) {
                        Column col;
                        col.name = c.info.name;
                        col.type = c.type;
                        col.sql = it.sqlAlias + QLatin1Char('.') + sqlIdent(c.info.name);
                        it.columns.push_back(col);
                    }
                    return it;
                }
            }
        }
        // The schema is the qualifier as written, or else the owner the name resolved to.
        const Resolved r = resolve(t.name, QStringLiteral("SELECT"));
        return tableItem(*r.relation, alias, t.name.last().text,
                         t.name.parts.size() > 1 ? t.name.parts[0].text : r.owner);
    }
    // A subquery without an alias gets an empty qualifier, so its columns can only be reached by
    // name alone.
    case TableRefKind::Subquery: {
        const auto& s = static_cast<const SubqueryTable&>(ref);
        QueryOut out = query(*s.query, nullptr, false);
        Item it;
        it.qualifier = s.alias ? s.alias->text : QString();
        it.hasAlias = bool(s.alias);
        it.sqlAlias = newAlias();
        it.fromSql = QStringLiteral("(%1) AS %2").arg(out.sql, it.sqlAlias);
        for (const ResultColumn& c : out.columns) {
            Column col;
            col.name = c.info.name;
            col.type = c.type;
            col.sql = it.sqlAlias + QLatin1Char('.') + sqlIdent(c.info.name);
            it.columns.push_back(col);
        }
        return it;
    }
    // Joins are expanded by fromEntry, so this path returns an empty item.
    case TableRefKind::Join:
        break;
    }
    return Item();
}

// Adds the items of a FROM entry (joins give several) to lv and returns its SQL.
QString Compiler::Impl::fromEntry(const TableRef& ref, Level& lv)
{
    if (ref.kind != TableRefKind::Join) {
        Item it = fromItem(ref, lv);
        lv.items.push_back(it);
        return it.fromSql;
    }
    const auto& j = static_cast<const JoinTable&>(ref);
    const QString left = fromEntry(*j.left, lv);
    // Items from rightStart onward belong to the right side of the join, and the ones before it to
    // the left.
    const int rightStart = lv.items.size();
    const QString right = fromEntry(*j.right, lv);
    QString op;
    switch (j.type) {
    case JoinTable::Type::Inner: op = QStringLiteral(" JOIN "); break;
    case JoinTable::Type::Left: op = QStringLiteral(" LEFT JOIN "); break;
    case JoinTable::Type::Right: op = QStringLiteral(" RIGHT JOIN "); break;
    case JoinTable::Type::Full: op = QStringLiteral(" FULL JOIN "); break;
    case JoinTable::Type::Cross: op = QStringLiteral(" CROSS JOIN "); break;
    }
    QString on;
    if (j.on) {
        on = QStringLiteral(" ON ") + condition(*j.on, lv).sql;
    } else if (!j.usingColumns.empty() || j.natural) {
        QStringList conds;
        QStringList names;
        for (const Ident& c : j.usingColumns)
            names << c.text;
        // NATURAL adds each column name found on both sides, once, after any USING names.
        if (j.natural) {
            for (int i = rightStart; i < lv.items.size(); ++i)
                for (const Column& rc : lv.items[i].columns)
                    for (int k = 0; k < rightStart; ++k)
                        for (const Column& lc : lv.items[k].columns)
                            if (lc.name == rc.name && !names.contains(rc.name))
                                names << rc.name;
        }
        // Each name pairs the first matching left column with the first matching right one, and
        // the right column is marked hiddenByUsing. A name missing on either side raises ORA-904.
        // For example, USING (id) gives ON "$t1".ID="$t2".ID.
        for (const QString& n : names) {
            const Column* l = nullptr;
            const Column* r = nullptr;
            for (int i = 0; i < lv.items.size(); ++i)
                for (Column& c : lv.items[i].columns)
                    if (c.name == n) {
                        if (i < rightStart && !l)
                            l = &c;
                        else if (i >= rightStart && !r) {
                            r = &c;
                            c.hiddenByUsing = true;
                        }
                    }
            if (!l || !r)
                fail(904, ref.pos, {QLatin1Char('"') + n + QLatin1Char('"')});
            conds << QStringLiteral("%1=%2").arg(l->sql, r->sql);
        }
        if (!conds.isEmpty())
            on = QStringLiteral(" ON ") + conds.join(QStringLiteral(" AND "));
    }
    return left + op + right + on;
}

}  // namespace sim
