/*
 * Turns dictionary rows into the texts of the table-content tree: the captions of the six roots,
 * one line for each constraint, index and trigger, and comma-joined column lists kept per
 * constraint or index name.
 */
#include "sqltools/tabcontelogic.h"

namespace tabconte {

const std::array<QString, RootCount>& rootTexts()
{
    static const std::array<QString, RootCount> texts = {
        QStringLiteral("primary key "),     QStringLiteral("indices"),          QStringLiteral("referential constraint"),
        QStringLiteral("unique constraints"), QStringLiteral("check constraint"), QStringLiteral("triggers"),
    };
    return texts;
}

std::optional<std::pair<Root, QString>> constraintNode(const Constraint& c, const QString& columns)
{
    // Every constraint node starts with OWNER.NAME; the type picks the root and the rest. For
    // example, type P with columns "ID" gives "OWNER.PK_X    (ID)" under PrimaryKey.
    const QString name = c.owner + u'.' + c.name;
    if (c.type == QLatin1String("C"))
        return std::pair{Check, name + QStringLiteral("        ") + c.searchCondition};
    if (c.type == QLatin1String("P"))
        return std::pair{PrimaryKey, name + QStringLiteral("    (") + columns + u')'};
    if (c.type == QLatin1String("R"))
        return std::pair{Referential, name + QStringLiteral("      (") + columns + QStringLiteral(")   ") +
                                          c.rConstraintName + QStringLiteral("  (") + c.deleteRule + u')'};
    if (c.type == QLatin1String("U"))
        return std::pair{Unique, name + QStringLiteral("  (") + columns + u')'};
    return std::nullopt;
}

QString indexNode(const QString& owner, const QString& name, const QString& uniqueness, const QString& columns)
{
    return owner + u'.' + name + QStringLiteral("  (") + columns + QStringLiteral(")  ") + uniqueness;
}

QString triggerNode(const QString& owner, const QString& name) { return owner + u'.' + name; }

void ColumnLists::add(const QString& name, const QString& column)
{
    // operator[] creates an empty list for a new name, so the first column goes in without a
    // leading comma. Adding A and then B gives "A,B".
    QString& list = lists_[name];
    if (!list.isEmpty())
        list += u',';
    list += column;
}

}  // namespace tabconte
