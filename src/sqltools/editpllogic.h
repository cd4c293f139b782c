#pragma once
// The PL/SQL editor's compile without widgets: the text cut into blocks, the object each
// block creates, where a compile error of a block stands in the editor, and the error
// list the user steps through.
//
// Blocks. A line whose first character is "/" (not "/*") ends a block and is not sent;
// an indented "/" is text. Blank lines (nothing but blanks and control characters) are
// not sent. The server numbers the lines of the statement it got, so a block keeps the
// editor line of every line it sends: the server's line n of a block is editor line
// lines[n - 1]. Errors of a trigger are numbered from the trigger's body (its DECLARE or
// BEGIN), hence the trigger offset: the lines sent before the body.
//
// The object. The errors a compile left are read for the owner, name and type that the
// block's CREATE header names (the owner defaults to the connected user), so that every
// block is judged by its own object only. A block that creates no stored unit (a table,
// a grant, an anonymous block) has no compile errors to read; a CREATE of a unit whose
// name cannot be read is checked by the errors its owner's objects got since the block
// was sent.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace editpl {

struct Block {
    int start = 0;          // editor line of the block's first line
    QList<int> lines;       // editor line of each line sent
    QString text;           // the statement: the lines sent, each ended by CR LF, without a final ";" to drop
    int triggerOffset = 0;  // lines sent before a trigger's body
};

// The blocks of the editor's lines that send anything (empty blocks are left out).
std::vector<Block> splitBlocks(const QStringList& lines);

// A line of nothing but blanks and control characters.
bool isBlankLine(const QString& line);

// What a block's header says.
struct UnitHeader {
    enum class Kind {
        NoUnit,      // the block creates no stored unit
        Unit,        // CREATE of a unit with owner, name and type
        Unreadable,  // CREATE of a unit whose name could not be read
    };
    Kind kind = Kind::NoUnit;
    QString owner;  // the header's owner, or the default owner
    QString name;   // upper case unless quoted
    QString type;   // as the dictionary names it: "PACKAGE BODY", "TRIGGER", ...
};
UnitHeader unitHeader(const QString& text, const QString& defaultOwner);

// One compile error as the error list keeps it.
struct TNapake {
    QString objekt;  // the object that has the error
    int vrsta = 0;   // editor line, from 1
    int kolona = 0;  // column as the server reports it, from 1
    QString napaka;  // the server's text
};

// The editor line (from 0) of an error the server reported on `serverLine` of a block,
// with the trigger offset the block's object takes; a line outside the block stands on
// the block's nearest line.
int editorLineOf(const Block& block, int serverLine, int triggerOffset);

// An error row of the dictionary.
struct ErrorRow {
    QString name;
    int line = 0;
    int position = 0;
    QString text;
    QString ddlTime;  // last DDL time of the object, as text (compared only)
};
// Of rows ordered by last DDL time, newest first: the leading rows of the object
// compiled last (same name and same time as the first row).
QList<ErrorRow> rowsOfNewestObject(const QList<ErrorRow>& rows);

// The errors of the last compile, at most 100, and the one shown.
class ErrorList {
public:
    static constexpr int kMax = 100;

    void clear();
    // False (nothing added) when the list is full.
    bool add(const TNapake& error);
    bool full() const { return errors_.size() >= kMax; }
    int stNapak() const { return int(errors_.size()); }
    const TNapake& at(int number) const { return errors_[number - 1]; }  // from 1

    int trenutnaNapaka = 1;  // the error shown, from 1
    // Steps by -1, 0 or +1 (kept within the list) and returns the error then shown.
    const TNapake& step(int by);
    bool canGoBack() const { return trenutnaNapaka > 1; }
    bool canGoNext() const { return trenutnaNapaka < stNapak(); }

    // The panel's text of an error: line "/" column, three blanks, the server's text.
    static QString describe(const TNapake& error);

private:
    QList<TNapake> errors_;
};

}  // namespace editpl
