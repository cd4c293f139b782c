#include "shell/locallists.h"

#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace shell {

QString aliasConnectString(const QString& velmoraDir, const QString& alias)
{
    if (alias.isEmpty())
        return QString();
    const platform::IniFile map(velmoraDir + QString::fromLatin1(kTnsNamesIni));
    return map.readString(QStringLiteral("ALIAS"), alias, alias);
}

std::optional<QStringList> readVecInstalacij()
{
    // The working folder is where the operator starts a run from.
    if (std::optional<QStringList> lines = platform::readTextLines(QString::fromLatin1(kVecInstalacij)))
        return lines;
    return platform::readTextLines(platform::besideProgram(QString::fromLatin1(kVecInstalacij)));
}

bool hostsSeveralInstallations(const QStringList& lines, const QString& instance)
{
    const QString name = instance.toUpper();
    for (const QString& line : lines) {
        const QString upper = line.toUpper();
        if (upper.left(name.size()) == name)
            return upper.contains(QLatin1String("TRUE"));
    }
    return false;
}

std::optional<QStringList> readInstanceList()
{
    return platform::readTextLines(platform::besideProgram(QString::fromLatin1(kInstanceTxt)));
}

}  // namespace shell
