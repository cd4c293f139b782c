#pragma once
// What the master-detail browser computes without widgets: the column list of a level's
// query, the user variables of the master query, whether a query is editable, the link
// of a detail to its master's primary key, and the definition file (.mdq) of the three
// levels.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace masterdetail {

// --- The column list (the second line of a level's query) ---------------------------------

// Clicking a column of the column grid: "*" becomes the column; a list that holds the
// column (a whole item, compared without regard to case unless it is a quoted name)
// loses it, any other list gets it appended after a comma; a list left empty becomes
// "*". The column is written as a statement writes a name (shell::sqlName).
QString toggleColumn(const QString& list, const QString& column);

// The query the "." button builds: "SELECT", "*", "FROM owner.table" (the names as a
// statement writes them) and, when given, the clause that links the level to its master.
QStringList baseQuery(const QString& owner, const QString& table, const QString& where);

// --- Variables of the master query -----------------------------------------------------------

// A variable ":Ixxx" (integer, starting at "0") or ":Sxxx" (string, starting at "%").
struct QueryVariable {
    QString name;  // upper case, with its first letter
    bool integer = false;

    QString label() const;    // the name without its first letter, then ":"
    QString initial() const;  // "0" or "%"
};

constexpr int kMaxVariables = 3;  // there are three fields

struct VariableScan {
    enum class Error { None, NotIorS, TooMany };
    std::vector<QueryVariable> variables;  // each once, in order of first use
    Error error = Error::None;
    QString offending;  // the name that caused the error
};

// The variables a query names. Names inside string literals, quoted names and comments
// are no variables; ":=" is none either; a name ends at the first character that is
// not a letter, a digit or "_". A variable whose name does not begin with I or S, or a
// fourth distinct variable, is an error.
VariableScan scanVariables(const QString& sql);

// True when the text may be given to an integer variable: empty (NULL) or a whole number.
bool isIntegerText(const QString& text);

// --- Editing -----------------------------------------------------------------------------------

// True when the select list of the query holds the ROWID pseudo-column (plain or
// qualified); a column whose name merely contains ROWID does not count.
bool selectsRowid(const QString& sql);

// --- Linking a detail to its master -----------------------------------------------------------

struct KeyColumn {
    QString name;
    QString dataType;
    bool integer() const { return dataType == QLatin1String("INTEGER"); }
};

struct MasterLink {
    QString masterFields;  // "ID;NR"
    QString where;         // "WHERE ID=:ID and NR=:NR"; empty without key columns
};
MasterLink linkFor(const std::vector<KeyColumn>& key);

// The query from its WHERE on (at most 5000 characters); empty without one.
QString whereOf(const QString& query);

// --- The definition file ------------------------------------------------------------------------

struct LevelDef {
    QString owner;
    QString master;  // empty for level 1
    QString table;
    QString query;   // lines separated by LF

    bool operator==(const LevelDef&) const = default;
};
using Definitions = std::array<LevelDef, 3>;

// The lines of the file: per level the owner, the master table, the table, the lines
// of the query (one empty line when it is empty) and "#".
QStringList mdqLines(const Definitions& levels);
// The definitions of a file's lines; nothing when the lines end before the third "#".
std::optional<Definitions> parseMdq(const QStringList& lines);
// True when a line of the query is "#" alone (the file would end the query there).
bool hasHashLine(const QString& query);

}  // namespace masterdetail
