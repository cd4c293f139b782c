#include "shell/userinstlogic.h"

namespace userinst {

QString filterPattern(const QString& filter) { return filter + u'%'; }

QString osTemplate()
{
    return QStringLiteral("OS") + QString(19, u' ') + u':' + QString(3, u' ') + QStringLiteral("\r\n") +
           QStringLiteral("HARD DISK") + QString(4, u' ') + u':' + QString(3, u' ') + QStringLiteral("\r\n") +
           QStringLiteral("MEMORY") + QString(8, u' ') + u':' + QString(2, u' ') + QStringLiteral("\r\n");
}

}  // namespace userinst
