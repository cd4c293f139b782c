#pragma once
// Macros: snippets of SQL and PL/SQL text that the editors (the worksheet and the PL/SQL
// editor) insert. A shortcut macro belongs to one key character, a pop-up macro is an
// item of the editor's macro menu. They all live in the macro file (CURR_MACRO_FILE):
//
//   #k            a shortcut macro for the key k (the rest of the line is ignored)
//   /Caption      a pop-up macro with the caption (characters 2 to 51 of the line)
//   any other     a body line of the macro started last (an empty line too); a body is
//                 its lines joined by CR LF, with no line break after the last
//   \#  \/  \\     a body line that begins with "#" or "/", or with "\\" followed by one
//                 of the three, written behind a backslash, which reading drops; any
//                 other line reads as it stands, so files written before keep their
//                 meaning
//
// A body may hold the placeholder ":?", which the clipboard's text replaces when the
// macro is inserted.
//
// The main window parses the file once per run into the macro tables of the main state
// (mcKeys, mcMacro, mcMacroHeader, stMacro, mcUkaz, nrMacros); the editors look a key up
// with shortcutMacro() and take a pop-up item's body from stMacro, and expand what they
// insert with prepareInsertTemplate(). The settings dialog edits the file with
// MacroPages. Rules of our own where the file could say more than the tables hold:
//   - lines before the first header belong to no macro and are ignored;
//   - a "#" line without a key starts a macro that is dropped with its body, so that
//     key n of mcKeys always names mcMacro[n - 1];
//   - macros beyond the 50 shortcut and 25 pop-up macros are ignored (and counted, so
//     that the caller can say so once).
#include "shell/mainstate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

inline constexpr int kMaxShortcutMacros = 50;
inline constexpr int kMaxPopupMacros = 25;
inline constexpr int kMacroCaptionLength = 50;

// The path of the macro file setting: a bare name lives beside the program.
QString macroFilePath(const QString& file);

// The tables of a parsed macro file.
struct ParsedMacros {
    QString keys;            // character n names shortcut n
    QStringList shortcuts;   // shortcut bodies, in file order
    QStringList captions;    // pop-up captions, in file order
    QStringList popups;      // pop-up bodies
    int ignored = 0;         // macros beyond the limits, not taken
};
ParsedMacros parseMacros(const QStringList& lines);

// Puts parsed macros into the main state's tables (the fixed-size lists keep their size).
void storeMacros(MainState& state, const ParsedMacros& macros);

// The body of the shortcut macro of a key (its first occurrence in mcKeys, letter case
// counting); nothing when the key names none.
std::optional<QString> shortcutMacro(const MainState& state, QChar key);

// The placeholder ":?" replaced in one pass from left to right: by the clipboard text c
// after a blank, by c with its first letter (a to z) upper-cased everywhere else (also
// at the start of the body). An empty c, or one of more than 10 characters, is "?".
// Text that a replacement brings in is never searched again.
QString expandPlaceholders(const QString& body, const QString& clipboard);

// The text an editor inserts for a macro body: the placeholders expanded and, when
// `newline` is true, `lineBreak` before and after it.
QString prepareInsertTemplate(bool newline, const QString& body, const QString& clipboard,
                              const QString& lineBreak);

// The clipboard text as the macros take it: "" when it is longer than 10 characters.
QString clipboardForMacros(const QString& clipboardText);

// The macro page of the settings dialog: the rows of its two grids, a pop-up row
// carrying its body (the dialog's slot of that row). Each grid has at least one row.
struct ShortcutRow {
    QString key;
    QString body;
    bool operator==(const ShortcutRow&) const = default;
};
struct PopupRow {
    QString caption;
    QString body;
    bool operator==(const PopupRow&) const = default;
};

class MacroPages {
public:
    enum class Grid { Shortcuts, Popups };

    QList<ShortcutRow> shortcuts{ShortcutRow()};
    QList<PopupRow> popups{PopupRow()};

    // Reads a file's lines into the grids. Rows are overwritten from the first, and a
    // grid whose headers the file holds ends up with exactly that many rows; a grid of
    // which the file holds no header keeps its rows. A "#" line without a key keeps its
    // row (empty key), so that the dialog loses nothing it shows; lines before the first
    // header are ignored.
    void read(const QStringList& lines);
    // The file's lines: every shortcut row ("#" + key, then its body's lines), then every
    // pop-up row ("/" + caption, then its body's lines); an empty body is one empty line.
    QStringList fileLines() const;

    // A new empty row at the end; its index.
    int addRow(Grid grid);
    // Removes a row when the grid has more than one; false otherwise.
    bool removeRow(Grid grid, int row);
    // Moves a row to another place (bodies follow their rows).
    void moveRow(Grid grid, int from, int to);
    int rowCount(Grid grid) const;
};

}  // namespace shell
