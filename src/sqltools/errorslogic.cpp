#include "sqltools/errorslogic.h"

#include <QRegularExpression>

namespace invalidobjects {

QString sqlName(const QString& name)
{
    static const QRegularExpression ordinary(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (ordinary.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString compileStatement(const QString& listedType, const QString& owner, const QString& name)
{
    QString type = listedType.trimmed();
    QString suffix;
    if (type.startsWith(QLatin1String("PACKAGE"))) {
        suffix = type.size() <= 7 ? QStringLiteral("PACKAGE") : QStringLiteral("BODY");
        type = QStringLiteral("PACKAGE");
    }
    return QStringLiteral("ALTER ") + type + u' ' + sqlName(owner) + u'.' + sqlName(name) + QStringLiteral(" COMPILE ") +
           suffix;
}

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
