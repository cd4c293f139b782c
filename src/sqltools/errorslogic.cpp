#include "sqltools/errorslogic.h"

#include "shell/textops.h"

namespace invalidobjects {

using shell::sqlName;

QString dropStatement(const QString& listedType, const QString& owner, const QString& name)
{
    return QStringLiteral("DROP ") + listedType.trimmed() + u' ' + sqlName(owner) + u'.' + sqlName(name);
}

QString orderLine(Order order)
{
    switch (order) {
    case Order::Invalid:
        return QStringLiteral("order by Poz,object_type,object_name");
    case Order::Type:
        return QStringLiteral("order by object_type,object_name");
    case Order::Name:
        return QStringLiteral("order by object_name");
    case Order::LastModification:
        break;
    }
    return QStringLiteral("order by timestamp desc");
}

}  // namespace invalidobjects
