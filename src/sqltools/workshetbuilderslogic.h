#pragma once
// The texts of the worksheet's two statement builders, without widgets.
//
// The call builder lists the stored procedures, functions and package members of the
// dictionary in a tree (PROCEDURE, FUNCTION, PACKAGE), shows the arguments of the chosen
// one and writes an anonymous block that calls it with the values the user typed. The
// SELECT builder writes a SELECT of the marked columns of a table with a WHERE clause
// made of the typed filters, optionally with the row identifier (a "live" query).
//
// The typed values of the call builder go into the block as they were typed; the SELECT
// builder doubles the quotes of a filter value it encloses in quotes itself.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace worksheet {

// ---------------------------------------------------------------------------------------
// Call builder

// The text of a procedure's or function's node: the owner in lower case, ".", the name.
QString routineNodeText(const QString& owner, const QString& object);

// A package and its members as the tree shows them under PACKAGE.
struct PackageMember {
    QString name;      // the member's name (the child's text)
    QString overload;  // which of several members of that name ("" when it is the only one)
};
struct PackageNode {
    QString text;  // owner in lower case, ".", package name in upper case
    QList<PackageMember> members;
};
// One row of the package list: owner, package name, member name, overload.
struct PackageRow {
    QString owner;
    QString package;
    QString object;
    QString overload;
};
// One node per run of consecutive rows of the same owner and package.
QList<PackageNode> packageNodes(const QList<PackageRow>& rows);

// The routine a chosen tree node names.
struct CallTarget {
    bool valid = false;  // false: the node names no routine (its text has no full stop)
    QString owner;       // upper case
    QString package;     // "" for a standalone routine
    QString object;      // upper case
};
// `nodeText` is the chosen node's text; `parentText` the text of its parent when the node
// is a member of a package (two levels below a root), otherwise "". A member's node that
// already carries the package in front (after Prepare Statement) names the same member.
CallTarget callTarget(const QString& nodeText, const QString& parentText);

// The name the block calls: a member's node text with its package's text in front
// (unless it has it already), any other node's text as it is.
QString callName(const QString& nodeText, const QString& parentText);

// One row of the argument grid.
struct CallArgument {
    QString name;      // "" for a function's return value
    QString dataType;  // lower case
    QString inOut;     // IN, OUT or IN/OUT
    QString value;     // what the user typed
};
// The grid row of a row of the argument list; none for the single row that describes a
// procedure without arguments (no name, IN).
std::optional<CallArgument> argumentRow(const QString& argumentName, const QString& dataType, const QString& inOut);

// The block's lines: a comment with the name, the declarations of the OUT arguments, and
// the call of `name` with the arguments of the grid (`gridShown`: the grid holds the
// routine's arguments; false: the routine has none). A function's result is written
// with dbms_output.put_line, through to_char unless it is a character type.
QStringList callBlock(const QString& name, const QList<CallArgument>& arguments, bool gridShown);

// ---------------------------------------------------------------------------------------
// SELECT builder

// One row of the column grid.
struct SelectColumn {
    QString show;    // "+" when the column is marked
    QString name;    // the column's name
    QString type;    // its data type
    QString filter;  // what the user typed into Filter
};

// The condition of a column's filter (see selectStatement); "" for an empty filter.
QString filterCondition(const QString& column, const QString& type, const QString& filter);

// The statement's lines: "select ", the marked columns in lines of at most 90 characters
// (as many lines as they need), " from " + owner.table with the alias, and the WHERE
// clause of the filters when there is one. `live` selects the row identifier too, with
// the table's alias xxx in front of each column. Names are written as a statement writes
// them (shell::sqlName), a plain column in small letters.
QStringList selectStatement(const QString& owner, const QString& table, const QList<SelectColumn>& columns,
                            bool live);

}  // namespace worksheet
