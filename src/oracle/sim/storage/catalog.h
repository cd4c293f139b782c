#pragma once
// The catalog of the simulated server: users, roles, privileges and schema objects
// with their Oracle types. The SQLite tables sys_* hold it (so a file-backed server
// keeps it, and the dictionary views read it); a Catalog is an immutable snapshot of
// those tables in memory. A change of the catalog writes the sys_* tables and then
// loads a fresh snapshot, which the server publishes for later statements.
#include "oracle/common/value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace sim {

class SqliteDb;

enum class ObjectKind {
    Table,
    View,
    Index,
    Sequence,
    Synonym,
    Procedure,
    Function,
    Package,
    PackageBody,
    Trigger,
    Type,
    TypeBody,
    DatabaseLink,
};

// "TABLE", "PACKAGE BODY", ... as DBA_OBJECTS.OBJECT_TYPE shows it.
QString objectKindName(ObjectKind k);
std::optional<ObjectKind> objectKindFromName(const QString& name);
// OBJ$.TYPE# of the kind.
int objectTypeNumber(ObjectKind k);

struct ColumnMeta {
    QString name;
    ora::Type type = ora::Type::Varchar2;
    int length = 0;         // characters (VARCHAR2, CHAR, RAW bytes); 22 NUMBER; 7 DATE
    int precision = 0;      // NUMBER(p,s); 0 = not given
    int scale = 0;
    bool scaleGiven = false;
    bool isFloat = false;   // FLOAT(p): binary precision
    bool nullable = true;
    QString defaultText;    // as written; empty when none
    int columnId = 0;       // from 1

    ora::ColumnInfo info() const;
    // The Oracle type as DBA_TAB_COLUMNS.DATA_TYPE shows it ("VARCHAR2", "NUMBER", ...).
    QString dataTypeName() const;
    // The declaration as written in DDL ("VARCHAR2(30)", "NUMBER(10,2)", "DATE").
    QString declaration() const;
};

struct ObjectMeta {
    qint64 id = 0;
    int ownerId = 0;
    QString owner;
    QString name;
    ObjectKind kind = ObjectKind::Table;
    QString status = QStringLiteral("VALID");
    ora::DateTime created;
    ora::DateTime lastDdl;
    ora::DateTime specTime;  // TIMESTAMP column of DBA_OBJECTS
    bool generated = false;
    bool temporary = false;
};

// A table or view that queries can name.
struct RelationMeta {
    enum class Storage {
        UserTable,     // a user's table: SQLite table with transaction bookkeeping columns
        InternalTable, // a table of the server itself (DUAL, plan tables of SYS): plain
        InternalView,  // a dictionary view: a SQLite view over the sys_* tables
        UserView,      // a user's view: its Oracle text, expanded where it is used
    };
    ObjectMeta obj;
    Storage storage = Storage::UserTable;
    QVector<ColumnMeta> columns;
    QString storageName;   // SQLite table or view
    QString viewText;      // UserView: the query as written
    QString tablespace;
    bool temporary = false;        // GLOBAL TEMPORARY
    bool onCommitPreserve = false;

    bool isView() const { return storage == Storage::InternalView || storage == Storage::UserView; }
    int columnIndex(const QString& name) const;  // -1 when absent
};

// A table's columns as statements over its storage write them: those `only` holds (all
// without it), in the table's order, quoted. Each list is joined with commas; `lead`
// puts a comma before it when it is not empty, to follow other items.
class ColumnList {
public:
    explicit ColumnList(const RelationMeta& rel, const QSet<int>* only = nullptr);
    bool isEmpty() const { return names_.isEmpty(); }
    // "A,B"
    QString names(bool lead = false) const;
    // "?3,?4" for first = 3: a parameter a column, numbered from `first`.
    QString params(int first, bool lead = false) const;
    // "A=?3,B=?4" for first = 3.
    QString sets(int first, bool lead = false) const;
    // "A=v.A,B=v.B" for alias = "v".
    QString setsFrom(const QString& alias) const;

private:
    QStringList names_;
};

struct ConstraintMeta {
    QString owner;
    QString name;
    char type = 'C';  // P, U, R, C (NOT NULL is C with generated SYS_C name)
    QString tableName;
    QStringList columns;
    QString searchCondition;
    QString rOwner;
    QString rConstraint;
    QString deleteRule;  // "NO ACTION", "CASCADE", "SET NULL" for R
    bool enabled = true;
    bool validated = true;
    bool generatedName = false;
    bool notNull = false;  // a NOT NULL check of one column
    ora::DateTime lastChange;
    QString indexName;
};

struct IndexMeta {
    qint64 id = 0;
    QString owner;
    QString name;
    QString tableOwner;
    QString tableName;
    bool unique = false;
    QStringList columns;  // column names (or expression texts)
    QVector<bool> descending;
    QString storageName;
    bool generated = false;  // made for a key constraint
};

struct SequenceMeta {
    ObjectMeta obj;
    double minValue = 1;
    double maxValue = 1e27;
    double increment = 1;
    bool cycle = false;
    bool order = false;
    int cache = 20;
    double lastNumber = 1;  // the next number not yet handed out, as persisted
};

struct SynonymMeta {
    QString owner;  // "PUBLIC" for a public synonym
    QString name;
    QString targetOwner;
    QString targetName;
    QString dbLink;
};

struct UserMeta {
    int id = 0;
    QString name;
    QString password;  // upper-cased
    QString defaultTablespace;
    QString temporaryTablespace;
    ora::DateTime created;
    bool locked = false;
};

struct DbLinkMeta {
    QString owner;  // "PUBLIC" for a public link
    QString name;
    QString user;
    QString password;
    QString host;
    ora::DateTime created;
};

struct ObjectGrant {
    QString grantee;
    QString owner;
    QString object;
    QString grantor;
    QString privilege;
    bool grantable = false;
};

// Types of objects that live in a schema's main namespace (one name per schema).
bool inMainNamespace(ObjectKind k);

class Catalog {
public:
    // Creates the sys_* tables of a new database.
    static void createSchema(SqliteDb& db);
    // Loads a snapshot from the sys_* tables.
    static std::shared_ptr<const Catalog> load(SqliteDb& db, qint64 version);

    qint64 version() const { return version_; }

    // Users and roles.
    const UserMeta* user(const QString& name) const;
    const UserMeta* userById(int id) const;
    bool isRole(const QString& name) const { return roles_.contains(name); }
    QStringList userNames() const;
    QStringList roleNames() const { return roles_.keys(); }

    // Privileges. hasSystemPrivilege follows roles (also PUBLIC's) transitively;
    // "DBA" gives every system privilege.
    bool hasSystemPrivilege(const QString& grantee, const QString& privilege) const;
    // Roles enabled for a user: granted directly or through other roles.
    QStringList enabledRoles(const QString& user) const;
    // An object privilege of the grantee, directly, through PUBLIC or a role.
    bool hasObjectPrivilege(const QString& grantee, const QString& owner, const QString& object,
                            const QString& privilege) const;
    const QVector<ObjectGrant>& objectGrants() const { return grants_; }
    const QHash<QString, QHash<QString, bool>>& systemPrivileges() const { return sysPrivs_; }
    const QHash<QString, QHash<QString, bool>>& roleGrants() const { return roleGrants_; }

    // Objects.
    const ObjectMeta* object(const QString& owner, const QString& name, ObjectKind kind) const;
    // The object of the main namespace (table, view, sequence, synonym, PL/SQL unit).
    const ObjectMeta* mainObject(const QString& owner, const QString& name) const;
    const RelationMeta* relation(const QString& owner, const QString& name) const;
    const RelationMeta* relationById(qint64 id) const;
    const SequenceMeta* sequence(const QString& owner, const QString& name) const;
    const SequenceMeta* sequenceById(qint64 id) const;
    const SynonymMeta* synonym(const QString& owner, const QString& name) const;
    const IndexMeta* index(const QString& owner, const QString& name) const;
    const ConstraintMeta* constraint(const QString& owner, const QString& name) const;
    const DbLinkMeta* dbLink(const QString& owner, const QString& name) const;
    QVector<const ConstraintMeta*> constraintsOf(const QString& owner, const QString& table) const;
    // Foreign keys of any table that reference a key of owner.table.
    QVector<const ConstraintMeta*> referencingConstraints(const QString& owner, const QString& table) const;
    QVector<const IndexMeta*> indexesOf(const QString& owner, const QString& table) const;
    QVector<const ObjectMeta*> objectsOf(const QString& owner) const;
    const QHash<QString, RelationMeta>& relations() const { return relations_; }

    static QString key(const QString& owner, const QString& name) { return owner + QChar(0x1f) + name; }

private:
    // The parts of `load`, in its order.
    void readUsers(SqliteDb& db);
    void readGrants(SqliteDb& db);
    void readObjects(SqliteDb& db);
    void readRelations(SqliteDb& db, const QHash<qint64, ObjectMeta>& byId);
    void readColumns(SqliteDb& db);
    void readConstraints(SqliteDb& db);
    void readIndexes(SqliteDb& db);
    void readSequences(SqliteDb& db, const QHash<qint64, ObjectMeta>& byId);
    void readSynonymsAndLinks(SqliteDb& db);

    qint64 version_ = 0;
    QHash<QString, UserMeta> users_;
    QHash<int, QString> userIds_;
    QHash<QString, bool> roles_;
    QHash<QString, QHash<QString, bool>> sysPrivs_;    // grantee -> privilege -> admin
    QHash<QString, QHash<QString, bool>> roleGrants_;  // grantee -> role -> admin
    QVector<ObjectGrant> grants_;
    QMultiHash<QString, int> grantsByObject_;          // key(owner, object) -> grants_ index
    QHash<QString, ObjectMeta> objects_;               // key(owner, name) + kind suffix
    QHash<QString, RelationMeta> relations_;
    QHash<qint64, QString> relationIds_;
    QHash<QString, SequenceMeta> sequences_;
    QHash<qint64, QString> sequenceIds_;
    QHash<QString, SynonymMeta> synonyms_;
    QHash<QString, IndexMeta> indexes_;
    QHash<QString, ConstraintMeta> constraints_;
    QHash<QString, DbLinkMeta> dbLinks_;
    QMultiHash<QString, QString> constraintsByTable_;  // key(owner, table) -> key(owner, name)
    QMultiHash<QString, QString> indexesByTable_;
    QMultiHash<QString, QString> referencing_;         // key(r_owner, table of key) -> fk key
};

// Storage names: the SQLite table or index of OWNER.NAME, one for each pair of names
// (names that differ only in case included); upper-case names read as OWNER.NAME.
QString tableStorageName(const QString& owner, const QString& name);
QString indexStorageName(const QString& owner, const QString& name);

}  // namespace sim
