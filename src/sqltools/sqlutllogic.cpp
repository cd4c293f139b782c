#include "sqltools/sqlutllogic.h"

#include "shell/textops.h"

namespace sqlutl {

QString dropIndexStatement(const QString& owner, const QString& index)
{
    return QStringLiteral("drop index ") + shell::quotedName(owner) + u'.' + shell::quotedName(index);
}

}  // namespace sqlutl
