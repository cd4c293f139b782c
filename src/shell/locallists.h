#pragma once
// The three small local files that steer the connection and the batch runs:
//   TNSNAMES.INI   the alias map: section [ALIAS], alias = connect string; the file is
//                  the settings' folder text followed directly by "TNSNAMES.INI";
//   vecInstalacij  one line per database instance; "TRUE" anywhere in the line marks an
//                  instance that hosts several installations;
//   instance.txt   the database aliases a batch run goes through, one per line.
// vecInstalacij is read from the current working folder, or, when that has none, from
// beside the program (platform::besideProgram); instance.txt is kept beside the program.
// The program never writes these files.
#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

inline constexpr const char* kTnsNamesIni = "TNSNAMES.INI";
inline constexpr const char* kVecInstalacij = "vecInstalacij";
inline constexpr const char* kInstanceTxt = "instance.txt";

// The logon database for an alias: the alias map's value for it, or the alias itself
// when the file or the key is missing; empty for an empty alias.
QString aliasConnectString(const QString& velmoraDir, const QString& alias);

// The lines of vecInstalacij (the working folder's, else the one beside the program);
// nothing when neither can be read.
std::optional<QStringList> readVecInstalacij();

// Whether the first line that belongs to the instance holds "TRUE". A line belongs to
// it when its first characters, as many as the name has, equal the name; both are
// compared upper-cased (so "QPN" also finds a line of "QPN2" that comes first).
bool hostsSeveralInstallations(const QStringList& lines, const QString& instance);

// The aliases of instance.txt in file order, each line as it stands (not trimmed);
// nothing when the file cannot be read.
std::optional<QStringList> readInstanceList();

}  // namespace shell
