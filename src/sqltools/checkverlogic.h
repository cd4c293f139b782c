#pragma once
// The version check without a window: the objects of one owner with their version
// markers, the version file (.VER) and the compare of the two.
//
// Stored PL/SQL marks its version with a line holding "ZAQI_VERSION" and a quoted
// version such as 'V01.02'. A version file holds one line per object,
// TYPE#NAME#VERSION#TIMESTAMP# (VERSION six characters, six blanks when the object has
// no marker; TIMESTAMP as ALL_OBJECTS gives it, YYYY-MM-DD:HH24:MI:SS).
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace checkver {

// Six blanks: the version of an object without a marker.
inline const QString kNoVersion = QStringLiteral("      ");

// One object of the owner (the window's aVerzije).
struct VerRecord {
    QString type;       // as ALL_OBJECTS gives it: "PROCEDURE", "PACKAGE BODY", ...
    QString name;
    QString version = kNoVersion;
    bool inFile = false;  // a file line has matched it during a compare (state "B", else "O")
    QString timestamp;
};

// A type is chosen when its name followed by "," occurs in the list followed by ",".
bool typeChosen(const QString& type, const QString& typeList);

// The version in a marker line of a source: six characters from the first "'V" (its
// "V" and five more), or the line's first six characters when it has no "'V".
QString markerVersion(const QString& line);
// The version in a trigger body holding "ZAQI_VERSION": the same rule over the 50
// characters that start at the marker; empty when the body holds no marker.
QString triggerVersion(const QString& body);

// Stores a version in the first record of the type and name (the last one stored wins).
void setVersion(std::vector<VerRecord>& records, const QString& type, const QString& name,
                const QString& version);

// A line of a version file.
struct VerLine {
    QString type, name, version, timestamp;
};
// The line split at its first four "#" (at most 100 characters a field); nullopt for
// a line with fewer than four "#" (a blank line among them), which the check skips.
std::optional<VerLine> parseVerLine(const QString& line);
// The file's line of a record: an empty version is written as six blanks.
QString verLine(const VerRecord& record);
// The lines of a new version file: every record of a chosen type.
QStringList verFileLines(const std::vector<VerRecord>& records, const QString& typeList);

// A difference: type, name, expected and actual value.
struct ResultRow {
    QString type, name, expected, actual;
    bool operator==(const ResultRow&) const = default;
};

// Compares a version file with the records (which it marks as found in the file):
// file lines first, in their order, then the records of the database that the file
// does not list. `notExisting` is the expected value of those ("not EXIST").
std::vector<ResultRow> compare(std::vector<VerRecord>& records, const QStringList& fileLines,
                               const QString& typeList, bool compareTimestamp, const QString& notExisting);

// The rows of "Show Version": each record of a chosen type with its version in the
// fourth column; the type only on the first row of a run of equal types.
std::vector<ResultRow> versionRows(const std::vector<VerRecord>& records, const QString& typeList);

}  // namespace checkver
