/*
 * Builds the two texts of the SQL utilities window's index drop: the DROP INDEX statement for one
 * listed index and the confirmation asked before the run.
 */
#include "sqltools/sqlutllogic.h"

#include "shell/textops.h"

namespace sqlutl {

QString dropIndexStatement(const QString& owner, const QString& index)
{
    return QStringLiteral("drop index ") + shell::sqlName(owner) + u'.' + shell::sqlName(index);
}

QString dropQuestion(int count, const QString& owner)
{
    // A count of 1 reads "1 index of OWNER"; any other count, 0 included, takes "indexes".
    return QStringLiteral("Are you sure\n\n%1 %2 of %3 will be dropped.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("index") : QStringLiteral("indexes"), owner);
}

}  // namespace sqlutl
