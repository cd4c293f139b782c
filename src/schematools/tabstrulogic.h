#pragma once
// What the table-structure browser (tabstru.h) computes without widgets: the owner list,
// the database-link form of its dictionary queries, the page memory's key, the rows of
// the Columns and Constraints grids, the select line and filter of the data page, the
// favourites of the selection panel (MONITOR.INI, section [SELECTED]) and the foreign-key
// scripts of the Enable/Disable page.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tabstru {

// --- Owners -------------------------------------------------------------------------------

// The owners always offered first, in this order.
const QStringList& fixedOwners();
// The fixed owners, then every user that is not one of them (compared without regard to
// case), in the order given.
QStringList ownerList(const QStringList& users);

// --- Database links ---------------------------------------------------------------------------

// The statement with "@" + link written directly after every dictionary view it names
// (ALL_..., DBA_..., USER_...; a view name used as a column qualifier is left alone). The
// text is returned unchanged for an empty link.
QString linkForm(const QString& sql, const QString& link);

// The page memory remembers for which table a page was loaded: owner, table and link
// together, so that a table of the same name under another owner or behind another link
// loads again. Empty without a table.
QString pageKey(const QString& owner, const QString& table, const QString& link);

// --- Columns page ---------------------------------------------------------------------------

// Column marks: the names of a comma list, trimmed; a column is marked when its whole
// name is one of them.
QStringList markList(const QString& text);
bool isMarked(const QString& column, const QStringList& marks);

// One row of the Columns grid (9 cells: mark, name, type, length, precision, nullable,
// comment, id, default) from the values of a column by dictionary name.
using FieldText = std::function<QString(const char* field)>;
QStringList columnRow(const FieldText& field, const QStringList& marks);

// --- Constraints page -------------------------------------------------------------------------

// One row of the constraint query (one per constraint and column).
struct ConstraintInput {
    QString name;
    QString type;
    QString rConstraint;
    QString searchCondition;
    QString status;
    QString column;
    int position = 0;  // the column's place in its key
};
// The grid rows (name, value, type, status): a primary key's columns are joined by ","
// in one row, in the order of their places in the key; every other input row is a row
// of its own.
QList<QStringList> constraintRows(const std::vector<ConstraintInput>& input);

// --- Data page ----------------------------------------------------------------------------------

// The types a link cannot carry in a query (ORA-22992).
bool isLobType(const QString& type);
// The select line of the data page. Without a link each marked column is "XX." + name +
// " ", joined by ",", a line break (CR LF) after every seventh, then ",ROWID" (all
// columns: "XX.*,ROWID"), the alias " XX"; with a link the names joined by "," (or "*"),
// "@" + link, no alias, no ROWID. The words and the link in upper case; owner, table and
// columns are the dictionary's names, as a statement writes them (shell::sqlName).
QString selectLine(const QStringList& markedColumns, const QString& owner, const QString& table, const QString& link);
// A click on a column title of the data grid: the filter extended with the field as a
// statement writes it (the user then types the value), or nothing when the field's value is to be shown instead
// (the field is already in the filter, or the filter is empty).
std::optional<QString> titleClickFilter(const QString& filter, const QString& field);

// --- Favourites ---------------------------------------------------------------------------------

// A favourite: "TABLE.OWNER", its marked columns and its data filter.
struct Favourite {
    QString text;
    QString columns;
    QString filter;
};
// A favourite's text split at the first "." (the owner part is cut to 30 characters);
// without a point the whole text is the table and there is no owner.
struct FavouriteName {
    QString table;
    std::optional<QString> owner;
};
FavouriteName splitFavourite(const QString& text);

// The favourites of the settings file.
std::vector<Favourite> readFavourites(const QString& iniFile = QStringLiteral("MONITOR.INI"));
// Writes S_STEVILO and S_TAB/S_COL/S_FILT 1..n for the favourites with a text (keys of
// higher numbers left from earlier saves stay). False when the file cannot be written.
bool saveFavourites(const std::vector<Favourite>& favourites, const QString& iniFile = QStringLiteral("MONITOR.INI"));

// --- Foreign-key scripts ----------------------------------------------------------------------

// One column of a foreign key that references the table (the rows come grouped by key
// and ordered by position).
struct ForeignKeyColumn {
    QString owner;
    QString table;
    QString name;
    QString column;
    QString deleteRule;  // NO ACTION, CASCADE, SET NULL
    QString deferrable;  // DEFERRABLE, NOT DEFERRABLE
    QString deferred;    // IMMEDIATE, DEFERRED
};
struct ForeignKeyScripts {
    QStringList forward;  // disable or drop, each statement followed by "/"
    QStringList back;     // enable or add again
};
ForeignKeyScripts foreignKeyScripts(const std::vector<ForeignKeyColumn>& rows, const QString& parentOwner,
                                    const QString& parentTable, bool drop);
// The file of the back script: in the folder `dir`, named by owner and table.
QString backScriptFile(const QString& dir, const QString& owner, const QString& table);

// The statements of a script: its lines less those that are blank or start with "/".
QStringList scriptStatements(const QStringList& lines);
// What a run of a script's statements came to.
struct ScriptRun {
    int executed = 0;
    int failed = 0;
    QString errors;  // per failure: the line, CR LF, the message, LF CR LF CR
    void fail(const QString& line, const QString& message);
};
// Runs the statements of a script; `exec` runs one statement and throws ora::OracleError
// on failure.
ScriptRun runScriptLines(const QStringList& lines, const std::function<void(const QString&)>& exec);

}  // namespace tabstru
