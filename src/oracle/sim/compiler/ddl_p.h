#pragma once
// Inside the DDL runners: the write context and the helpers that change the catalog.
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/ast.h"

#include <QVariant>

namespace sim {

class DdlContext {
public:
    DdlContext(Session& s, Connection& conn);

    Session& session;
    Connection& conn;
    std::shared_ptr<const Catalog> cat;
    QString now;  // the statement's time as stored

    // Runs SQL on the catalog connection with positional values (?1, ?2, ...).
    void exec(const QString& sql, const QVariantList& values = {});
    qint64 scalar(const QString& sql, const QVariantList& values = {});

    // The schema a name's owner part names (the session's schema without one);
    // ORA-01918 when no such user.
    QString ownerOf(const sql::Name& name) const;
    // Fails with ORA-01031 unless the user may do `privilege` in schema `owner`
    // (own schema: `own` or the ANY form; other schemas: the ANY form).
    void requireSchemaPrivilege(const QString& owner, const QString& own, const QString& any) const;
    void requirePrivilege(const QString& privilege) const;
    bool hasPrivilege(const QString& privilege) const;
    // ORA-00955 when the name is taken in the schema's main namespace.
    void requireFreeName(const QString& owner, const QString& name) const;
    // ORA-00959 when there is no such tablespace.
    void requireTablespace(const QString& name);
    // ORA-00054 when another session holds locks or uncommitted rows on the table.
    void requireNoOtherLocks(const RelationMeta& rel) const;

    qint64 newObjectId();
    QString newConstraintName();
    qint64 insertObject(const QString& owner, const QString& name, ObjectKind kind, const QString& status = "VALID",
                        bool generated = false);
    void touchObject(qint64 id);
    void insertColumns(qint64 objId, const QVector<ColumnMeta>& cols);
    // Writes a constraint (and for keys its index, named after the constraint).
    // A key's index: the one its USING INDEX clause names or makes (`index`, the
    // constraint's clause), else the index of the key's name, made when there is none.
    void insertConstraint(const ConstraintMeta& c, const RelationMeta& table, const sql::Constraint* clause = nullptr);
    void dropConstraint(const ConstraintMeta& c);
    void createIndex(const QString& owner, const QString& name, const RelationMeta& table, const QStringList& columns,
                     bool unique, bool generated);
    void dropIndex(const IndexMeta& idx);
    // Removes an object's rows of sys_obj and what hangs on them.
    void dropTableObjects(const RelationMeta& rel);
    // Checks existing rows against a constraint that is being added or enabled.
    void validateConstraint(const ConstraintMeta& c, const RelationMeta& table);
};

// The Oracle column of a column definition (types, lengths, NOT NULL of the definition).
ColumnMeta columnFromDefinition(const sql::ColumnDef& def, int columnId);

// ALTER VIEW ... COMPILE: the view's query compiled again; VALID when it compiles, else
// INVALID with the warning ORA-24344.
ora::ExecResult compileView(DdlContext& c, const RelationMeta& view);

// Users, roles, privileges, links, rollback segments, ANALYZE and the PL/SQL units.
ora::ExecResult runSecurityDdl(DdlContext& c, const sql::Statement& st, const QString& text);
ora::ExecResult dropSecurityOrCode(DdlContext& c, const sql::DropStatement& st);
// Statements without an implicit commit: ALTER SYSTEM, EXPLAIN PLAN, blocks, CALL.
ora::ExecResult runOther(Session& s, const sql::Statement& st, const QString& text, std::vector<ora::Bind>& binds);

}  // namespace sim
