#include "shell/objectddl.h"

#include "shell/textops.h"

namespace shell {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString withoutLineEnd(QString line)
{
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

}  // namespace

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

QString unitCreation(const QStringList& sourceLines)
{
    if (sourceLines.isEmpty())
        return {};
    QString text = QStringLiteral("CREATE OR REPLACE ");
    for (const QString& line : sourceLines)
        text += withoutLineEnd(line) + crlf;
    return text;
}

QString triggerCreation(const QString& description, const QString& whenClause, const QString& body)
{
    QString text = QStringLiteral("CREATE OR REPLACE TRIGGER ") + description;
    if (!whenClause.trimmed().isEmpty()) {
        text = withoutLineEnd(text);
        text += crlf + QStringLiteral("WHEN (") + whenClause.trimmed() + u')';
    }
    return text + crlf + body;
}

QString viewCreation(const QString& viewName, const QStringList& columns, const QString& text)
{
    QString out = QStringLiteral("CREATE OR REPLACE VIEW ") + viewName;
    if (!columns.isEmpty()) {
        QStringList names;
        for (const QString& c : columns)
            names << sqlName(c);
        out += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
    }
    return out + QStringLiteral(" AS ") + text;
}

}  // namespace shell
