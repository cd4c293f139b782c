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
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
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

// ---------------------------------------------------------------------------------------
// The file history: the last 25 files the editor opened, kept in the ini file PL_SQL.INI,
// section EDITPL, keys HFILE1 ... HFILE25 (no gaps; reading ends at the first key that
// is missing or holds "X"), newest first. A value is name "/" directory "/" time, the
// directory ending with its separator and the time in the form yyyy.mm.dd hh:mm:ss, so
// that text order is time order. The name ends at the first "/" and the time starts
// after the last one, so a directory may hold "/" itself.

struct Tdatoteke {
    QString ime;       // file name
    QString dir;       // its directory, ending with its separator
    QString datumUra;  // time of last use, yyyy.mm.dd hh:mm:ss
    bool operator==(const Tdatoteke&) const = default;
};

class FileHistory {
public:
    static constexpr int kMax = 25;
    static const QString kSection;  // "EDITPL"

    explicit FileHistory(const QString& iniFile = QStringLiteral("PL_SQL.INI")) : iniFile_(iniFile) {}

    QList<Tdatoteke> aDatoteke;  // the entries, newest first after sort()
    int iADatoteke() const { return int(aDatoteke.size()); }

    // Reads the entries anew (and sorts them).
    void read();
    // Erases the section and writes the entries, sorted. False when the file cannot be
    // written.
    bool write();
    // Newest first; equal times keep their order.
    void sort();
    // The file was used at `time`: an entry with exactly this name and directory gets the
    // time; otherwise a new entry is added, or with 25 entries the oldest (the first of
    // equally old ones) is replaced. Then written.
    bool touch(const QString& ime, const QString& dir, const QDateTime& time = QDateTime::currentDateTime());
    // Drops entry `index` (from 0) and writes the rest.
    bool remove(int index);
    // The history list's lines: the name upper-cased without its last four characters
    // (its extension), nine blanks, the directory.
    QStringList listLines() const;

    static std::optional<Tdatoteke> parse(const QString& value);
    static QString format(const Tdatoteke& entry);
    static QString timeText(const QDateTime& time);

private:
    QString iniFile_;
};

// ---------------------------------------------------------------------------------------
// The twin search: the keyword that closes the one selected. The selection (trimmed,
// compared exactly, so keywords in capitals) chooses the pair:
//   "IF"    "IF " ... "END IF"  ("ELSE" may stand before the opening one)
//   "OPEN"  "OPEN" ... "CLOSE"  (the CLOSE may name the cursor: CLOSE c1;)
//   "LOOP"  "LOOP" ... "END LOOP"
//   "FOR"   "FOR" ... "END LOOP"
//   "BEGIN" "BEGIN" ... "END"
//   "("     "(" ... ")"         (no word rules)
// From right after the selection, line by line in capitals, the depth starting at 1: an
// opening token counts when only blanks (or the allowed word) stand before it in the rest
// of the line, a closing token when ";" is the next non-blank character after it; an
// occurrence that does not count is not looked for again in that rest. The earlier of the
// two that count is taken (opening +1, closing -1) and the search goes on after it; the
// closing token that brings the depth to 0 is the twin.

struct TwinPlace {
    int line = 0;    // from 0
    int column = 0;  // from 0
    int length = 0;  // of the closing token
    bool operator==(const TwinPlace&) const = default;
};

// The twin of `selection`, whose text ends on `line` before `column`; nothing when the
// selection names no pair or the text ends first.
std::optional<TwinPlace> findTwin(const QStringList& lines, int line, int column, const QString& selection);

// ---------------------------------------------------------------------------------------
// The structure page's Import: for each column, the prefix (the clipboard's text) and the
// column's name, joined by ", ".
QString importColumns(const QString& prefix, const QStringList& columns);

// The editor as a window that opens it knows it (the projects window creates "TfmEditPL"
// through the window registry): a file loaded into it, and compiled as Compile does with
// AutoCompile, which closes the editor after a clean compile.
class FileEditor {
public:
    virtual ~FileEditor() = default;
    // Loads the file (the window's caption becomes its name); false, with the editor left
    // as it was, when it cannot be read.
    virtual bool openFile(const QString& file) = 0;
    virtual void compileAndClose() = 0;
};

}  // namespace editpl
