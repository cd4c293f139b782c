#include "oracle/sim/storage/catalog.h"

#include "oracle/sim/password.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QSet>

namespace sim {

namespace {

struct KindInfo {
    ObjectKind kind;
    const char* name;
    int number;
};

const KindInfo kKinds[] = {
    {ObjectKind::Index, "INDEX", 1},          {ObjectKind::Table, "TABLE", 2},
    {ObjectKind::View, "VIEW", 4},            {ObjectKind::Synonym, "SYNONYM", 5},
    {ObjectKind::Sequence, "SEQUENCE", 6},    {ObjectKind::Procedure, "PROCEDURE", 7},
    {ObjectKind::Function, "FUNCTION", 8},    {ObjectKind::Package, "PACKAGE", 9},
    {ObjectKind::PackageBody, "PACKAGE BODY", 11}, {ObjectKind::Trigger, "TRIGGER", 12},
    {ObjectKind::Type, "TYPE", 13},           {ObjectKind::TypeBody, "TYPE BODY", 14},
    {ObjectKind::DatabaseLink, "DATABASE LINK", 0},
};

ora::Type typeFromName(const QString& n)
{
    // Read for every column at every catalog load: a short list, the common types first.
    static const std::pair<QLatin1String, ora::Type> types[] = {
        {QLatin1String("VARCHAR2"), ora::Type::Varchar2}, {QLatin1String("NUMBER"), ora::Type::Number},
        {QLatin1String("DATE"), ora::Type::Date},         {QLatin1String("CHAR"), ora::Type::Char},
        {QLatin1String("LONG"), ora::Type::Long},         {QLatin1String("CLOB"), ora::Type::Clob},
        {QLatin1String("BLOB"), ora::Type::Blob},         {QLatin1String("RAW"), ora::Type::Raw},
        {QLatin1String("LONG RAW"), ora::Type::LongRaw},  {QLatin1String("ROWID"), ora::Type::Rowid},
    };
    for (const auto& [name, type] : types)
        if (n == name)
            return type;
    return ora::Type::Varchar2;
}

QString kindKey(const QString& owner, const QString& name, ObjectKind k)
{
    return Catalog::key(owner, name) + QChar(0x1e) + QString::number(int(k));
}

}  // namespace

QString objectKindName(ObjectKind k)
{
    for (const auto& i : kKinds)
        if (i.kind == k)
            return QString::fromLatin1(i.name);
    return QString();
}

std::optional<ObjectKind> objectKindFromName(const QString& name)
{
    for (const auto& i : kKinds)
        if (name == QLatin1String(i.name))
            return i.kind;
    return std::nullopt;
}

int objectTypeNumber(ObjectKind k)
{
    for (const auto& i : kKinds)
        if (i.kind == k)
            return i.number;
    return 0;
}

bool inMainNamespace(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Table:
    case ObjectKind::View:
    case ObjectKind::Sequence:
    case ObjectKind::Synonym:
    case ObjectKind::Procedure:
    case ObjectKind::Function:
    case ObjectKind::Package:
    case ObjectKind::Type:
        return true;
    default:
        return false;
    }
}

ora::ColumnInfo ColumnMeta::info() const
{
    ora::ColumnInfo c;
    c.name = name;
    c.type = type;
    c.size = length;
    c.precision = precision;
    c.scale = scale;
    c.scaleGiven = scaleGiven;
    c.nullable = nullable;
    return c;
}

QString ColumnMeta::dataTypeName() const
{
    if (isFloat)
        return QStringLiteral("FLOAT");
    return ora::typeName(type);
}

QString ColumnMeta::declaration() const
{
    switch (type) {
    case ora::Type::Varchar2:
    case ora::Type::Char:
    case ora::Type::Raw:
        return QStringLiteral("%1(%2)").arg(ora::typeName(type)).arg(length);
    case ora::Type::Number:
        if (isFloat)
            return precision ? QStringLiteral("FLOAT(%1)").arg(precision) : QStringLiteral("FLOAT");
        if (!precision && !scaleGiven)
            return QStringLiteral("NUMBER");
        if (!precision)
            return QStringLiteral("NUMBER(*,%1)").arg(scale);
        if (scaleGiven && scale != 0)
            return QStringLiteral("NUMBER(%1,%2)").arg(precision).arg(scale);
        return QStringLiteral("NUMBER(%1)").arg(precision);
    default:
        return ora::typeName(type);
    }
}

int RelationMeta::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return i;
    return -1;
}

ColumnList::ColumnList(const RelationMeta& rel, const QSet<int>* only)
{
    for (int i = 0; i < rel.columns.size(); ++i)
        if (!only || only->contains(i))
            names_ << sqlIdent(rel.columns[i].name);
}

namespace {

// The items joined with commas; with `lead`, a comma before them too.
QString joinList(const QStringList& items, bool lead)
{
    const QString text = items.join(QLatin1Char(','));
    return lead && !text.isEmpty() ? QLatin1Char(',') + text : text;
}

}  // namespace

QString ColumnList::names(bool lead) const { return joinList(names_, lead); }

QString ColumnList::params(int first, bool lead) const
{
    QStringList items;
    for (int i = 0; i < names_.size(); ++i)
        items << QLatin1Char('?') + QString::number(first + i);
    return joinList(items, lead);
}

QString ColumnList::sets(int first, bool lead) const
{
    QStringList items;
    for (int i = 0; i < names_.size(); ++i)
        items << names_[i] + QStringLiteral("=?") + QString::number(first + i);
    return joinList(items, lead);
}

QString ColumnList::setsFrom(const QString& alias) const
{
    QStringList items;
    for (const QString& name : names_)
        items << name + QLatin1Char('=') + alias + QLatin1Char('.') + name;
    return joinList(items, false);
}

namespace {

// A name as part of a storage name. SQLite takes the names of its tables and indexes
// without regard to ASCII case, the server's names differ by it ("ix" and IX are two
// indexes): a small letter is written after a "~", and a "~" or "." of the name is
// written after a "~" too, so that two names give two storage names and the point
// between owner and name stays the only bare one. Upper-case names stay as they are.
QString storagePart(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if ((c >= u'a' && c <= u'z') || c == u'~' || c == u'.')
            out += u'~';
        out += c;
    }
    return out;
}

}  // namespace

QString tableStorageName(const QString& owner, const QString& name)
{
    return storagePart(owner) + QLatin1Char('.') + storagePart(name);
}

QString indexStorageName(const QString& owner, const QString& name)
{
    return QStringLiteral("i:") + storagePart(owner) + QLatin1Char('.') + storagePart(name);
}

void Catalog::createSchema(SqliteDb& db)
{
    db.exec(QStringLiteral(R"(
CREATE TABLE sys_meta(key TEXT PRIMARY KEY, value);
CREATE TABLE sys_user(user_id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, password TEXT,
  default_ts TEXT, temp_ts TEXT, created TEXT, locked INTEGER DEFAULT 0, is_role INTEGER DEFAULT 0);
CREATE TABLE sys_sysauth(grantee TEXT, privilege TEXT, admin INTEGER DEFAULT 0);
CREATE TABLE sys_rolegrant(grantee TEXT, role TEXT, admin INTEGER DEFAULT 0);
CREATE TABLE sys_objauth(grantee TEXT, owner TEXT, object TEXT, grantor TEXT, privilege TEXT,
  grantable INTEGER DEFAULT 0);
CREATE TABLE sys_obj(obj_id INTEGER PRIMARY KEY, owner_id INTEGER, owner TEXT, name TEXT, kind TEXT,
  type_num INTEGER, status TEXT, created TEXT, last_ddl TEXT, spec_time TEXT,
  generated INTEGER DEFAULT 0, temporary INTEGER DEFAULT 0);
CREATE INDEX sys_obj_name ON sys_obj(owner, name);
CREATE TABLE sys_tab(obj_id INTEGER PRIMARY KEY, storage TEXT, storage_name TEXT, tablespace TEXT,
  temporary INTEGER DEFAULT 0, preserve INTEGER DEFAULT 0, view_text TEXT);
CREATE TABLE sys_col(obj_id INTEGER, column_id INTEGER, name TEXT, type TEXT, length INTEGER,
  precision INTEGER, scale INTEGER, scale_given INTEGER, is_float INTEGER, nullable INTEGER,
  default_text TEXT, PRIMARY KEY(obj_id, column_id));
CREATE TABLE sys_cons(owner TEXT, name TEXT, type TEXT, table_name TEXT, search_condition TEXT,
  r_owner TEXT, r_constraint TEXT, delete_rule TEXT, enabled INTEGER, validated INTEGER,
  generated INTEGER, not_null INTEGER, last_change TEXT, index_name TEXT,
  PRIMARY KEY(owner, name));
CREATE INDEX sys_cons_table ON sys_cons(owner, table_name);
CREATE INDEX sys_cons_ref ON sys_cons(r_owner, r_constraint);
CREATE TABLE sys_conscol(owner TEXT, constraint_name TEXT, table_name TEXT, column_name TEXT,
  position INTEGER);
CREATE INDEX sys_conscol_name ON sys_conscol(owner, constraint_name);
CREATE INDEX sys_conscol_table ON sys_conscol(owner, table_name);
CREATE TABLE sys_ind(obj_id INTEGER PRIMARY KEY, owner TEXT, name TEXT, table_owner TEXT,
  table_name TEXT, uniq INTEGER, storage_name TEXT, generated INTEGER DEFAULT 0);
CREATE INDEX sys_ind_table ON sys_ind(table_owner, table_name);
CREATE TABLE sys_indcol(index_owner TEXT, index_name TEXT, table_owner TEXT, table_name TEXT,
  column_name TEXT, position INTEGER, descend INTEGER DEFAULT 0);
CREATE INDEX sys_indcol_name ON sys_indcol(index_owner, index_name);
CREATE TABLE sys_seq(obj_id INTEGER PRIMARY KEY, min REAL, max REAL, inc REAL, cycle INTEGER,
  ord INTEGER, cache INTEGER, last_number REAL);
CREATE TABLE sys_syn(owner TEXT, name TEXT, target_owner TEXT, target_name TEXT, db_link TEXT,
  PRIMARY KEY(owner, name));
CREATE TABLE sys_com(owner TEXT, table_name TEXT, column_name TEXT, comments TEXT);
CREATE INDEX sys_com_table ON sys_com(owner, table_name);
CREATE TABLE sys_link(owner TEXT, name TEXT, username TEXT, password TEXT, host TEXT, created TEXT,
  PRIMARY KEY(owner, name));
CREATE TABLE sys_undo(sid INTEGER, seq INTEGER, table_id INTEGER, prow INTEGER, o INTEGER, d INTEGER, s INTEGER,
  image BLOB);
CREATE TABLE sys_rollseg(usn INTEGER PRIMARY KEY, name TEXT, status TEXT, tablespace TEXT,
  owner TEXT DEFAULT 'PUBLIC', file_id INTEGER, extents INTEGER DEFAULT 8, bytes INTEGER DEFAULT 1048576);
-- Tablespaces and their data files; used counts the bytes taken besides the segments.
CREATE TABLE sys_ts(name TEXT PRIMARY KEY, contents TEXT DEFAULT 'PERMANENT', status TEXT DEFAULT 'ONLINE',
  block_size INTEGER DEFAULT 8192);
CREATE TABLE sys_datafile(file_id INTEGER PRIMARY KEY, name TEXT, tablespace TEXT, bytes INTEGER,
  used INTEGER DEFAULT 0);
-- Statistics of tables and indexes gathered by ANALYZE.
CREATE TABLE sys_stats(obj_id INTEGER PRIMARY KEY, num_rows INTEGER, blocks INTEGER, avg_row_len INTEGER,
  sample_size INTEGER, distinct_keys INTEGER, leaf_blocks INTEGER, last_analyzed TEXT);
-- Compile errors of stored units (SYS.ERROR$ and the ERRORS views), in Oracle's order.
CREATE TABLE sys_error(obj_id INTEGER, sequence INTEGER, line INTEGER, position INTEGER, text TEXT,
  attribute TEXT DEFAULT 'ERROR', message_number INTEGER DEFAULT 0, PRIMARY KEY(obj_id, sequence));
CREATE TABLE sys_trigger(obj_id INTEGER PRIMARY KEY, owner TEXT, name TEXT, table_owner TEXT, table_name TEXT,
  enabled INTEGER DEFAULT 1);
)"));
}

namespace {

ora::DateTime dateAt(const SqliteStmt& st, int i) { return ora::DateTime::fromIsoText(st.columnText(i)); }

}  // namespace

std::shared_ptr<const Catalog> Catalog::load(SqliteDb& db, qint64 version)
{
    auto cat = std::make_shared<Catalog>();
    cat->version_ = version;
    cat->readUsers(db);
    cat->readGrants(db);
    cat->readObjects(db);
    QHash<qint64, ObjectMeta> byId;
    for (const ObjectMeta& o : std::as_const(cat->objects_))
        byId.insert(o.id, o);
    cat->readRelations(db, byId);
    cat->readColumns(db);
    cat->readConstraints(db);
    cat->readIndexes(db);
    cat->readSequences(db, byId);
    cat->readSynonymsAndLinks(db);
    return cat;
}

// Users and roles.
void Catalog::readUsers(SqliteDb& db)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT user_id, name, password, default_ts, temp_ts, created, locked, is_role FROM sys_user"));
    while (st.step()) {
        if (st.columnInt(7)) {
            roles_.insert(st.columnText(1), true);
            continue;
        }
        UserMeta u;
        u.id = int(st.columnInt(0));
        u.name = st.columnText(1);
        u.password = st.columnText(2);
        u.defaultTablespace = st.columnText(3);
        u.temporaryTablespace = st.columnText(4);
        u.created = dateAt(st, 5);
        u.locked = st.columnInt(6) != 0;
        userIds_.insert(u.id, u.name);
        users_.insert(u.name, u);
    }
}

// System privileges, roles granted and object grants.
void Catalog::readGrants(SqliteDb& db)
{
    {
        SqliteStmt st = db.prepare(QStringLiteral("SELECT grantee, privilege, admin FROM sys_sysauth"));
        while (st.step())
            sysPrivs_[st.columnText(0)].insert(st.columnText(1), st.columnInt(2) != 0);
    }
    {
        SqliteStmt st = db.prepare(QStringLiteral("SELECT grantee, role, admin FROM sys_rolegrant"));
        while (st.step())
            roleGrants_[st.columnText(0)].insert(st.columnText(1), st.columnInt(2) != 0);
    }
    {
        SqliteStmt st = db.prepare(QStringLiteral(
            "SELECT grantee, owner, object, grantor, privilege, grantable FROM sys_objauth"));
        while (st.step()) {
            ObjectGrant g{st.columnText(0), st.columnText(1), st.columnText(2),
                          st.columnText(3), st.columnText(4), st.columnInt(5) != 0};
            grantsByObject_.insert(key(g.owner, g.object), int(grants_.size()));
            grants_.push_back(g);
        }
    }
}

// Every object by owner, name and kind.
void Catalog::readObjects(SqliteDb& db)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT obj_id, owner_id, owner, name, kind, status, created, last_ddl, spec_time, generated, "
        "temporary FROM sys_obj"));
    while (st.step()) {
        ObjectMeta o;
        o.id = st.columnInt(0);
        o.ownerId = int(st.columnInt(1));
        o.owner = st.columnText(2);
        o.name = st.columnText(3);
        o.kind = objectKindFromName(st.columnText(4)).value_or(ObjectKind::Table);
        o.status = st.columnText(5);
        o.created = dateAt(st, 6);
        o.lastDdl = dateAt(st, 7);
        o.specTime = dateAt(st, 8);
        o.generated = st.columnInt(9) != 0;
        o.temporary = st.columnInt(10) != 0;
        objects_.insert(kindKey(o.owner, o.name, o.kind), o);
    }
}

// Tables and views (of the objects read).
void Catalog::readRelations(SqliteDb& db, const QHash<qint64, ObjectMeta>& byId)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT obj_id, storage, storage_name, tablespace, temporary, preserve, view_text FROM sys_tab"));
    while (st.step()) {
        const auto it = byId.constFind(st.columnInt(0));
        if (it == byId.constEnd())
            continue;
        RelationMeta r;
        r.obj = *it;
        const QString storage = st.columnText(1);
        r.storage = storage == QLatin1String("INTERNAL_TABLE") ? RelationMeta::Storage::InternalTable
                    : storage == QLatin1String("INTERNAL_VIEW") ? RelationMeta::Storage::InternalView
                    : storage == QLatin1String("USER_VIEW")     ? RelationMeta::Storage::UserView
                                                                : RelationMeta::Storage::UserTable;
        r.storageName = st.columnText(2);
        r.tablespace = st.columnText(3);
        r.temporary = st.columnInt(4) != 0;
        r.onCommitPreserve = st.columnInt(5) != 0;
        r.viewText = st.columnText(6);
        const QString k = key(r.obj.owner, r.obj.name);
        relationIds_.insert(r.obj.id, k);
        relations_.insert(k, r);
    }
}

// The columns of the tables and views, in their order.
void Catalog::readColumns(SqliteDb& db)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT obj_id, column_id, name, type, length, precision, scale, scale_given, is_float, nullable, "
        "default_text FROM sys_col ORDER BY obj_id, column_id"));
    while (st.step()) {
        const auto k = relationIds_.constFind(st.columnInt(0));
        if (k == relationIds_.constEnd())
            continue;
        ColumnMeta c;
        c.columnId = int(st.columnInt(1));
        c.name = st.columnText(2);
        c.type = typeFromName(st.columnText(3));
        c.length = int(st.columnInt(4));
        c.precision = int(st.columnInt(5));
        c.scale = int(st.columnInt(6));
        c.scaleGiven = st.columnInt(7) != 0;
        c.isFloat = st.columnInt(8) != 0;
        c.nullable = st.columnInt(9) != 0;
        c.defaultText = st.columnText(10);
        relations_[*k].columns.push_back(c);
    }
}

// Constraints with their columns, and which foreign keys refer to which table.
void Catalog::readConstraints(SqliteDb& db)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT owner, name, type, table_name, search_condition, r_owner, r_constraint, delete_rule, "
        "enabled, validated, generated, not_null, last_change, index_name FROM sys_cons"));
    while (st.step()) {
        ConstraintMeta c;
        c.owner = st.columnText(0);
        c.name = st.columnText(1);
        c.type = st.columnText(2).isEmpty() ? 'C' : st.columnText(2).at(0).toLatin1();
        c.tableName = st.columnText(3);
        c.searchCondition = st.columnText(4);
        c.rOwner = st.columnText(5);
        c.rConstraint = st.columnText(6);
        c.deleteRule = st.columnText(7);
        c.enabled = st.columnInt(8) != 0;
        c.validated = st.columnInt(9) != 0;
        c.generatedName = st.columnInt(10) != 0;
        c.notNull = st.columnInt(11) != 0;
        c.lastChange = dateAt(st, 12);
        c.indexName = st.columnText(13);
        const QString k = key(c.owner, c.name);
        constraintsByTable_.insert(key(c.owner, c.tableName), k);
        constraints_.insert(k, c);
    }
    SqliteStmt cols = db.prepare(QStringLiteral(
        "SELECT owner, constraint_name, column_name FROM sys_conscol ORDER BY owner, constraint_name, position"));
    while (cols.step()) {
        auto it = constraints_.find(key(cols.columnText(0), cols.columnText(1)));
        if (it != constraints_.end())
            it->columns.push_back(cols.columnText(2));
    }
    for (const ConstraintMeta& c : std::as_const(constraints_)) {
        if (c.type != 'R')
            continue;
        const auto target = constraints_.constFind(key(c.rOwner, c.rConstraint));
        if (target != constraints_.constEnd())
            referencing_.insert(key(target->owner, target->tableName), key(c.owner, c.name));
    }
}

// Indexes with their columns.
void Catalog::readIndexes(SqliteDb& db)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT obj_id, owner, name, table_owner, table_name, uniq, storage_name, generated FROM sys_ind"));
    while (st.step()) {
        IndexMeta i;
        i.id = st.columnInt(0);
        i.owner = st.columnText(1);
        i.name = st.columnText(2);
        i.tableOwner = st.columnText(3);
        i.tableName = st.columnText(4);
        i.unique = st.columnInt(5) != 0;
        i.storageName = st.columnText(6);
        i.generated = st.columnInt(7) != 0;
        const QString k = key(i.owner, i.name);
        indexesByTable_.insert(key(i.tableOwner, i.tableName), k);
        indexes_.insert(k, i);
    }
    SqliteStmt cols = db.prepare(QStringLiteral(
        "SELECT index_owner, index_name, column_name, descend FROM sys_indcol ORDER BY index_owner, "
        "index_name, position"));
    while (cols.step()) {
        auto it = indexes_.find(key(cols.columnText(0), cols.columnText(1)));
        if (it != indexes_.end()) {
            it->columns.push_back(cols.columnText(2));
            it->descending.push_back(cols.columnInt(3) != 0);
        }
    }
}

// Sequences (of the objects read).
void Catalog::readSequences(SqliteDb& db, const QHash<qint64, ObjectMeta>& byId)
{
    SqliteStmt st = db.prepare(QStringLiteral(
        "SELECT obj_id, min, max, inc, cycle, ord, cache, last_number FROM sys_seq"));
    while (st.step()) {
        const auto it = byId.constFind(st.columnInt(0));
        if (it == byId.constEnd())
            continue;
        SequenceMeta s;
        s.obj = *it;
        s.minValue = st.columnReal(1);
        s.maxValue = st.columnReal(2);
        s.increment = st.columnReal(3);
        s.cycle = st.columnInt(4) != 0;
        s.order = st.columnInt(5) != 0;
        s.cache = int(st.columnInt(6));
        s.lastNumber = st.columnReal(7);
        sequenceIds_.insert(s.obj.id, key(s.obj.owner, s.obj.name));
        sequences_.insert(key(s.obj.owner, s.obj.name), s);
    }
}

// Synonyms and database links.
void Catalog::readSynonymsAndLinks(SqliteDb& db)
{
    {
        SqliteStmt st = db.prepare(QStringLiteral(
            "SELECT owner, name, target_owner, target_name, db_link FROM sys_syn"));
        while (st.step()) {
            SynonymMeta s{st.columnText(0), st.columnText(1), st.columnText(2), st.columnText(3),
                          st.columnText(4)};
            synonyms_.insert(key(s.owner, s.name), s);
        }
    }
    {
        SqliteStmt st = db.prepare(QStringLiteral(
            "SELECT owner, name, username, password, host, created FROM sys_link"));
        while (st.step()) {
            DbLinkMeta l{st.columnText(0), st.columnText(1), st.columnText(2), openLinkPassword(db, st.columnText(3)),
                         st.columnText(4), dateAt(st, 5)};
            dbLinks_.insert(key(l.owner, l.name), l);
        }
    }
}

const UserMeta* Catalog::user(const QString& name) const
{
    const auto it = users_.constFind(name);
    return it == users_.constEnd() ? nullptr : &*it;
}

const UserMeta* Catalog::userById(int id) const
{
    const auto it = userIds_.constFind(id);
    return it == userIds_.constEnd() ? nullptr : user(*it);
}

QStringList Catalog::userNames() const { return users_.keys(); }

QStringList Catalog::enabledRoles(const QString& user) const
{
    QStringList result;
    QSet<QString> seen;
    QStringList todo{user, QStringLiteral("PUBLIC")};
    while (!todo.isEmpty()) {
        const QString g = todo.takeLast();
        const auto it = roleGrants_.constFind(g);
        if (it == roleGrants_.constEnd())
            continue;
        for (auto r = it->constBegin(); r != it->constEnd(); ++r) {
            if (seen.contains(r.key()))
                continue;
            seen.insert(r.key());
            result.push_back(r.key());
            todo.push_back(r.key());
        }
    }
    return result;
}

bool Catalog::hasSystemPrivilege(const QString& grantee, const QString& privilege) const
{
    if (grantee == QLatin1String("SYS"))
        return true;
    QStringList holders = enabledRoles(grantee);
    holders.push_back(grantee);
    holders.push_back(QStringLiteral("PUBLIC"));
    for (const QString& h : holders) {
        if (h == QLatin1String("DBA"))
            return true;
        const auto it = sysPrivs_.constFind(h);
        if (it != sysPrivs_.constEnd() && it->contains(privilege))
            return true;
    }
    return false;
}

bool Catalog::hasObjectPrivilege(const QString& grantee, const QString& owner, const QString& object,
                                 const QString& privilege) const
{
    if (grantee == owner)
        return true;
    QStringList holders = enabledRoles(grantee);
    holders.push_back(grantee);
    holders.push_back(QStringLiteral("PUBLIC"));
    for (auto it = grantsByObject_.constFind(key(owner, object)); it != grantsByObject_.constEnd()
         && it.key() == key(owner, object); ++it) {
        const ObjectGrant& g = grants_[*it];
        if ((g.privilege == privilege || g.privilege == QLatin1String("ALL")) && holders.contains(g.grantee))
            return true;
    }
    return false;
}

const ObjectMeta* Catalog::object(const QString& owner, const QString& name, ObjectKind kind) const
{
    const auto it = objects_.constFind(kindKey(owner, name, kind));
    return it == objects_.constEnd() ? nullptr : &*it;
}

const ObjectMeta* Catalog::mainObject(const QString& owner, const QString& name) const
{
    for (ObjectKind k : {ObjectKind::Table, ObjectKind::View, ObjectKind::Synonym, ObjectKind::Sequence,
                         ObjectKind::Procedure, ObjectKind::Function, ObjectKind::Package, ObjectKind::Type})
        if (const ObjectMeta* o = object(owner, name, k))
            return o;
    return nullptr;
}

const RelationMeta* Catalog::relation(const QString& owner, const QString& name) const
{
    const auto it = relations_.constFind(key(owner, name));
    return it == relations_.constEnd() ? nullptr : &*it;
}

const RelationMeta* Catalog::relationById(qint64 id) const
{
    const auto it = relationIds_.constFind(id);
    return it == relationIds_.constEnd() ? nullptr : relation(it->section(QChar(0x1f), 0, 0),
                                                              it->section(QChar(0x1f), 1));
}

const SequenceMeta* Catalog::sequence(const QString& owner, const QString& name) const
{
    const auto it = sequences_.constFind(key(owner, name));
    return it == sequences_.constEnd() ? nullptr : &*it;
}

const SequenceMeta* Catalog::sequenceById(qint64 id) const
{
    const auto it = sequenceIds_.constFind(id);
    if (it == sequenceIds_.constEnd())
        return nullptr;
    const auto s = sequences_.constFind(*it);
    return s == sequences_.constEnd() ? nullptr : &*s;
}

const SynonymMeta* Catalog::synonym(const QString& owner, const QString& name) const
{
    const auto it = synonyms_.constFind(key(owner, name));
    return it == synonyms_.constEnd() ? nullptr : &*it;
}

const IndexMeta* Catalog::index(const QString& owner, const QString& name) const
{
    const auto it = indexes_.constFind(key(owner, name));
    return it == indexes_.constEnd() ? nullptr : &*it;
}

const ConstraintMeta* Catalog::constraint(const QString& owner, const QString& name) const
{
    const auto it = constraints_.constFind(key(owner, name));
    return it == constraints_.constEnd() ? nullptr : &*it;
}

const DbLinkMeta* Catalog::dbLink(const QString& owner, const QString& name) const
{
    const auto it = dbLinks_.constFind(key(owner, name));
    return it == dbLinks_.constEnd() ? nullptr : &*it;
}

QVector<const ConstraintMeta*> Catalog::constraintsOf(const QString& owner, const QString& table) const
{
    QVector<const ConstraintMeta*> r;
    const QString k = key(owner, table);
    for (auto it = constraintsByTable_.constFind(k); it != constraintsByTable_.constEnd() && it.key() == k; ++it)
        if (const ConstraintMeta* c = constraint(it->section(QChar(0x1f), 0, 0), it->section(QChar(0x1f), 1)))
            r.push_back(c);
    std::sort(r.begin(), r.end(), [](auto a, auto b) { return a->name < b->name; });
    return r;
}

QVector<const ConstraintMeta*> Catalog::referencingConstraints(const QString& owner, const QString& table) const
{
    QVector<const ConstraintMeta*> r;
    const QString k = key(owner, table);
    for (auto it = referencing_.constFind(k); it != referencing_.constEnd() && it.key() == k; ++it) {
        const auto c = constraints_.constFind(*it);
        if (c != constraints_.constEnd())
            r.push_back(&*c);
    }
    std::sort(r.begin(), r.end(), [](auto a, auto b) { return a->name < b->name; });
    return r;
}

QVector<const IndexMeta*> Catalog::indexesOf(const QString& owner, const QString& table) const
{
    QVector<const IndexMeta*> r;
    const QString k = key(owner, table);
    for (auto it = indexesByTable_.constFind(k); it != indexesByTable_.constEnd() && it.key() == k; ++it) {
        const auto i = indexes_.constFind(*it);
        if (i != indexes_.constEnd())
            r.push_back(&*i);
    }
    std::sort(r.begin(), r.end(), [](auto a, auto b) { return a->name < b->name; });
    return r;
}

QVector<const ObjectMeta*> Catalog::objectsOf(const QString& owner) const
{
    QVector<const ObjectMeta*> r;
    for (const ObjectMeta& o : objects_)
        if (o.owner == owner)
            r.push_back(&o);
    std::sort(r.begin(), r.end(), [](auto a, auto b) { return a->id < b->id; });
    return r;
}

}  // namespace sim
