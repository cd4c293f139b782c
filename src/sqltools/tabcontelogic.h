#pragma once
// The texts of the table-content window's tree (TfmTableContent) without widgets: its six
// roots and the node of each constraint, index and trigger of a table.
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tabconte {

enum Root { PrimaryKey, Indices, Referential, Unique, Check, Triggers, RootCount };
// "primary key " (with its blank), "indices", "referential constraint", "unique
// constraints", "check constraint", "triggers".
const std::array<QString, RootCount>& rootTexts();

// A row of ALL_CONSTRAINTS as the tree needs it.
struct Constraint {
    QString owner, name, type, searchCondition, rConstraintName, deleteRule;
};
// The root and node of a constraint (columns joined by ","); nothing for types other than
// P, R, U and C.
std::optional<std::pair<Root, QString>> constraintNode(const Constraint& c, const QString& columns);

// The node of an index: OWNER.INDEX_NAME  (columns)  UNIQUENESS.
QString indexNode(const QString& owner, const QString& name, const QString& uniqueness, const QString& columns);

// The node of a trigger: OWNER.TRIGGER_NAME.
QString triggerNode(const QString& owner, const QString& name);

// Columns of constraints or indexes: rows (name, column) in position order, joined per
// name with ",". No limit on their number.
class ColumnLists {
public:
    void add(const QString& name, const QString& column);
    QString of(const QString& name) const { return lists_.value(name); }
    void clear() { lists_.clear(); }

private:
    QMap<QString, QString> lists_;
};

}  // namespace tabconte
