#pragma once
// Projects of script files without a window: directory aliases, the file of a project
// row, a row made from a chosen file, and the rows the install script and compile-all
// take.
//
// The pseudo-project "DIRECTORY" defines aliases: a row's NAME is "#" and the alias,
// its FILE_DIR the path; the row "#DRIVE" names a drive (for example "D:") that takes the
// place of "#DRIVE" at the start of the other paths. A project row stores its directory
// as an alias when one matches, so that the rows survive a move of the source tree.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace projects {

inline const QString kDirectoryProject = QStringLiteral("DIRECTORY");
constexpr int kAliasPosition = -1000;
// Rows whose POSITION has an absolute value of this or more are left out of compile-all
// and of the install script.
constexpr int kSkippedPosition = 100;

class DirectoryAliases {
public:
    // The alias rows (NAME, FILE_DIR) of the pseudo-project, in the order read.
    void read(const std::vector<std::pair<QString, QString>>& rows);
    // The path of an alias ("#SRC"; any case); any other text in capitals.
    QString pretvoriDirektorij(const QString& dirName) const;
    // The alias of a directory (compared in capitals), else the directory in capitals.
    QString aliasFor(const QString& dir) const;
    int dirStevec() const { return int(dirBuf_.size()); }

private:
    std::vector<std::pair<QString, QString>> dirBuf_;  // alias (capitals, with "#"), path (capitals)
};

// The 1-based position of the last backslash in the text, or -1 when it has none.
int desnaPozicija(const QString& niz);

// The file of a project row: the directory (its alias resolved), "\", the name, ".SQL".
QString rowFile(const DirectoryAliases& aliases, const QString& fileDir, const QString& name);

// A row made from a chosen file: the directory before the last separator ("\" or "/"),
// and the name after it without its last four characters (at most 100 before that).
struct FileRow {
    QString dir;
    QString name;
};
FileRow fileRow(const QString& path);

// Whether compile-all and the install script take a row of this position.
bool takenPosition(int position);

// A DIRECTORY row as it is stored: NAME with its leading "#", FILE_DIR in capitals.
QString aliasName(const QString& name);

// The types of the install script's passes: the type box's type, or all five in order.
QStringList scriptPasses(const QString& type);

// The install script: each file's lines followed by a line holding only "/".
QStringList scriptText(const std::vector<QStringList>& files);

}  // namespace projects
