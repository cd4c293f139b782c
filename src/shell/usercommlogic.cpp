#include "shell/usercommlogic.h"

#include "platform/textfile.h"

namespace usercomm {

QString commentsFile(const QString& folder)
{
    const QString name = QStringLiteral("sqlComm.txt");
    if (folder.isEmpty() || folder.endsWith(u'\\') || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'\\' + name;
}

std::optional<QString> readComments(const QString& file)
{
    const std::optional<QStringList> lines = platform::readTextLines(file);
    if (!lines)
        return std::nullopt;
    return lines->join(u'\n');
}

bool writeComments(const QString& file, const QString& text)
{
    return platform::writeTextLines(file, platform::splitLines(text));
}

}  // namespace usercomm
