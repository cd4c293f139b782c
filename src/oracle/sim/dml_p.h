#pragma once
// Shared pieces of the DML runners: column conversion, constraint checks, row triggers
// and ROWID texts.
#include "oracle/common/value.h"
#include "oracle/sim/catalog.h"
#include "oracle/sim/compiler.h"

#include <memory>
#include <optional>
#include <vector>

namespace sim {

class Session;

// The value as the column stores it: converted to the column's type (ORA-01722,
// ORA-01861, ORA-00932), fitted to NUMBER(p,s) (ORA-01438), checked against the
// column's length (ORA-12899), CHAR padded.
ora::Value columnValue(Session& s, const RelationMeta& rel, const ColumnMeta& col, const ora::Value& v);

// Oracle's 18-character ROWID text of a row of a table, and back.
QString encodeRowid(qint64 object, qint64 row);
std::optional<std::pair<qint64, qint64>> decodeRowid(const QString& text);

enum class TriggerEvent { Insert, Update, Delete };

// Runs the table's enabled row triggers of the event and timing. A BEFORE trigger may
// change *newRow. updatedColumns: the columns an UPDATE sets (for UPDATE OF). Does
// nothing until a trigger runner is installed on the server.
void fireRowTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                     const std::vector<ora::Value>* oldRow, std::vector<ora::Value>* newRow,
                     const std::vector<int>* updatedColumns = nullptr);
// The table's enabled statement triggers of the event and timing.
void fireStatementTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                           const std::vector<int>* updatedColumns = nullptr);

// The constraints of one table, checked for the rows a statement wrote.
class RowChecks {
public:
    struct Touched {
        qint64 rid = 0;
        std::vector<ora::Value> values;
        std::vector<ora::Value> old;  // empty for inserted rows
        bool changed(const std::vector<int>& columns) const;
    };

    RowChecks(Session& s, const RelationMeta& rel);
    // NOT NULL (ORA-01400 / ORA-01407) and CHECK constraints (ORA-02290) of one row.
    void checkRow(const std::vector<ora::Value>& row, bool update);
    // Primary and unique keys and unique indexes (ORA-00001), after the statement's writes.
    void checkKeys(const std::vector<Touched>& rows, bool keysOnlyIfChanged);
    // Foreign keys of the rows (ORA-02291).
    void checkParents(const std::vector<Touched>& rows, bool keysOnlyIfChanged);
    // Rows of other tables that reference changed or deleted keys: ORA-02292, or the
    // constraint's ON DELETE CASCADE / SET NULL.
    void checkChildren(const std::vector<Touched>& rows, bool deleted);

private:
    Session& s_;
    const RelationMeta& rel_;
    std::shared_ptr<const Catalog> cat_;
    std::vector<const ConstraintMeta*> checks_;
    std::vector<CompiledQuery> checkSql_;
    // Primary and unique keys, and unique indexes of their own: the name an ORA-00001
    // gives and the columns.
    struct Key {
        QString owner;
        QString name;
        QStringList columns;
    };
    std::vector<Key> keys_;
    std::vector<const ConstraintMeta*> foreign_;
    std::vector<const ConstraintMeta*> referencing_;
};

}  // namespace sim
