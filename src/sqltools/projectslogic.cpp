/*
 * Implements the window-free rules of projects: directory aliases read from the DIRECTORY
 * pseudo-project, a row's file path, a row made from a chosen path, and the positions, passes and
 * text of the install script. DirectoryAliases::read fills dirBuf_, which pretvoriDirektorij and
 * aliasFor then search in read order, the first match winning.
 */
#include "sqltools/projectslogic.h"

#include <cstdlib>

namespace projects {

namespace {

const QString kDrive = QStringLiteral("#DRIVE");

}  // namespace

void DirectoryAliases::read(const std::vector<std::pair<QString, QString>>& rows)
{
    dirBuf_.clear();
    QString drive;
    for (const auto& [name, dir] : rows) {
        const QString alias = name.toUpper();
        if (alias == kDrive)
            drive = dir.toUpper();
        else
            dirBuf_.emplace_back(alias, dir.toUpper());
    }
    // The drive is substituted only after every row is read, so the #DRIVE row may come anywhere;
    // with drive "D:", "#DRIVE\SRC" becomes "D:\SRC".
    for (auto& entry : dirBuf_)
        if (entry.second.startsWith(kDrive))
            entry.second = drive + entry.second.mid(kDrive.size(), 100);
}

QString DirectoryAliases::pretvoriDirektorij(const QString& dirName) const
{
    const QString dir = dirName.toUpper();
    // Only texts starting with "#" are looked up; an unknown alias comes back as given, in
    // capitals.
    if (!dir.startsWith(u'#'))
        return dir;
    for (const auto& [alias, path] : dirBuf_)
        if (alias == dir)
            return path;
    return dir;
}

QString DirectoryAliases::aliasFor(const QString& dir) const
{
    const QString upper = dir.toUpper();
    for (const auto& [alias, path] : dirBuf_)
        if (path == upper)
            return alias;
    return upper;
}

int desnaPozicija(const QString& niz)
{
    const qsizetype at = niz.lastIndexOf(u'\\');
    // For "C:\A\B.SQL" the last backslash is at index 4, so 5 is returned.
    return at < 0 ? -1 : int(at + 1);
}

QString rowFile(const DirectoryAliases& aliases, const QString& fileDir, const QString& name)
{
    return aliases.pretvoriDirektorij(fileDir) + u'\\' + name + QStringLiteral(".SQL");
}

FileRow fileRow(const QString& path)
{
    // For "D:\SRC\PKG.SQL", at is 6, giving dir "D:\SRC" and name "PKG"; without a separator the
    // whole path is the name, its extension kept.
    const qsizetype at = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (at < 0)
        return {QString(), path};
    const QString name = path.mid(at + 1, 100);
    return {path.left(at), name.left(std::max<qsizetype>(0, name.size() - 4))};
}

// The alias position -1000 is never taken; 99 is, and -100 is not.
bool takenPosition(int position) { return std::abs(position) < kSkippedPosition; }

QString aliasName(const QString& name) { return name.startsWith(u'#') ? name : u'#' + name; }

QStringList scriptPasses(const QString& type)
{
    if (!type.isEmpty())
        return {type};
    return {QStringLiteral("PACKAGE"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
            QStringLiteral("TRIGGER"), QStringLiteral("ALL")};
}

QStringList scriptText(const std::vector<QStringList>& files)
{
    QStringList lines;
    for (const QStringList& file : files)
        lines << file << QStringLiteral("/");
    return lines;
}

}  // namespace projects
