#pragma once
// Shared pieces of the DML runners: column conversion, constraint checks, row triggers
// and ROWID texts.
#include "oracle/common/value.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/compiler/compiler.h"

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
// The same characters into out (kRowidLength of them, no terminating zero).
constexpr int kRowidLength = 18;
void encodeRowid(qint64 object, qint64 row, char* out);
std::optional<std::pair<qint64, qint64>> decodeRowid(const QString& text);

enum class TriggerEvent { Insert, Update, Delete };

// Runs the table's enabled row triggers of the event and timing. A BEFORE trigger may
// change *newRow. updatedColumns: the columns an UPDATE sets (for UPDATE OF). Does
// nothing until a trigger runner is installed on the server.
void fireRowTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                     const std::vector<ora::Value>* oldRow, std::vector<ora::Value>* newRow,
                     const std::vector<int>* updatedColumns = nullptr);
// Whether the table has enabled row triggers (anyLevel: enabled triggers of any kind).
bool hasTriggers(Session& s, const RelationMeta& rel, bool anyLevel);
// The table's enabled statement triggers of the event and timing.
void fireStatementTriggers(Session& s, const RelationMeta& rel, TriggerEvent event, bool before,
                           const std::vector<int>* updatedColumns = nullptr);

// The constraints of one table, checked for the rows a statement writes. The statement
// notes each row it writes; what the checks after its writes need is kept, not the rows
// themselves (an INSERT ... SELECT of a million rows holds only what its keys need).
class RowChecks {
public:
    enum class Kind { Insert, Update, Delete };

    RowChecks(Session& s, const RelationMeta& rel, Kind kind);
    // NOT NULL (ORA-01400 / ORA-01407) and CHECK constraints (ORA-02290) of one row.
    void checkRow(const std::vector<ora::Value>& row);
    // A row the statement wrote: its values and (update, delete) those it had before.
    void note(qint64 rid, const std::vector<ora::Value>& values, const std::vector<ora::Value>* old = nullptr);
    qint64 rows() const { return rows_; }
    // The first row noted (RETURNING of a one-row statement).
    qint64 firstRid() const { return firstRid_; }
    const std::vector<ora::Value>& firstValues() const { return first_; }

    // After the statement's writes:
    // primary and unique keys and unique indexes (ORA-00001);
    void checkKeys();
    // foreign keys of the rows (ORA-02291);
    void checkParents();
    // rows of other tables that reference changed or deleted keys: ORA-02292, or the
    // constraint's ON DELETE CASCADE / SET NULL.
    void checkChildren();
    // Whether the rows noted so far leave those three nothing to look at.
    bool idle() const;

private:
    // Above this many rows whose key changed, one look at the whole table checks the key.
    static constexpr size_t kRowsLookedUp = 500;

    // Primary and unique keys, and unique indexes of their own: the name an ORA-00001
    // gives, the columns, and the rows whose key the statement set (rid, key values)
    // while they are few.
    struct Key {
        QString owner;
        QString name;
        QStringList columns;
        std::vector<int> index;
        std::vector<std::pair<qint64, ora::Row>> rows;
        bool many = false;
    };
    // A foreign key of the table, or one referencing it: the key values to look up.
    struct Reference {
        const ConstraintMeta* constraint = nullptr;
        std::vector<int> index;  // this table's columns
        std::vector<ora::Row> values;
    };

    Session& s_;
    const RelationMeta& rel_;
    Kind kind_;
    std::shared_ptr<const Catalog> cat_;
    std::vector<const ConstraintMeta*> checks_;
    std::vector<CompiledQuery> checkSql_;
    std::vector<Key> keys_;
    std::vector<Reference> foreign_;
    std::vector<Reference> referencing_;
    qint64 rows_ = 0;
    qint64 firstRid_ = 0;
    std::vector<ora::Value> first_;
};

}  // namespace sim
