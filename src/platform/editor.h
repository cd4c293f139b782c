#pragma once
// The editor in which SQL and PL/SQL are edited (QScintilla with the SQL lexer).
//
// Numbers: lines and columns count from 0 (line 0 is the first line); a column
// and a character offset count characters (UTF-16 units of QString), and a line
// break counts as one character, whatever line ends the text was given with.
// Inside the editor lines are separated by LF.
//
// Lines: the text's lines as a list, the way a line list sees them: a line break
// after the last line does not make another line, so "a\nb\n" has the lines
// {"a", "b"} (lineCount() 2) and an empty editor has none. The caret may still
// stand on the empty place after a final line break (caretLine() == lineCount()).
//
// Text: textLf() is the text as it stands, lines separated by LF; textCrLf() is
// the line list with every line ended by CR LF (an empty editor gives ""), the
// form in which the statement runners take the text. setText() accepts CR LF, LF
// and CR.
//
// Files: loadFile() reads a text file (see textfile.h: any line ends, UTF-8 or
// Windows-1250; Windows paths); saveFile() writes the line list as UTF-8, each
// line ended by CR LF unless LF is asked for.
#include <Qsci/qsciscintilla.h>
#include <QString>
#include <QStringList>

#include "platform/textfile.h"
#include "platform/textsearch.h"

class QsciLexerSQL;

namespace platform {

class Editor : public QsciScintilla {
    Q_OBJECT
public:
    explicit Editor(QWidget* parent = nullptr);

    // Lines.
    int lineCount() const;
    QString line(int i) const;                 // "" outside the lines
    void setLine(int i, const QString& text);  // ignored outside the lines
    void addLine(const QString& text);         // a new last line
    QStringList lines() const;
    void setLines(const QStringList& lines);

    // Whole text.
    void setText(const QString& text) override;
    QString textLf() const;
    QString textCrLf() const;

    // Caret.
    int caretLine() const;
    int caretColumn() const;
    void setCaret(int line, int column);
    int caretOffset() const;
    void setCaretOffset(int offset);
    QChar charAtCaret() const;  // the character after the caret; QChar() at the end
    // Types the text at the caret: it replaces the selection, if any, and the
    // caret ends after it.
    void insertAtCaret(const QString& text);

    // Selection (character offsets; with no selection the start is the caret).
    int selectionStart() const;
    int selectionLength() const;
    // Selects `length` characters from `start`; the caret ends after them.
    void selectRange(int start, int length);
    // selectedText() and replaceSelectedText() are QScintilla's.

    // Files.
    bool loadFile(const QString& path);
    bool saveFile(const QString& path, LineEnd lineEnd = LineEnd::CrLf) const;

    // Find and replace (the rules are textsearch.h's). findNext() selects the next
    // match from the selection and shows it; false when there is none (nothing
    // changes). replace() replaces the selection with `replacement` when the
    // selection is a match, then finds the next match forward. replaceAll()
    // replaces every match of the text as one undo step and returns their number.
    bool findNext(const SearchOptions& options);
    struct ReplaceOutcome {
        bool replaced = false;
        bool found = false;  // a next match is selected
    };
    ReplaceOutcome replace(const SearchOptions& options, const QString& replacement);
    int replaceAll(const SearchOptions& options, const QString& replacement);

    // The font of the text.
    QString fontName() const;
    void setFontName(const QString& family);

    QsciLexerSQL* sqlLexer() const { return lexer_; }

private:
    long bytePosition(int offset) const;  // offset in characters -> document position
    int characterOffset(long position) const;
    QString rawLine(int i) const;         // line i of the document without its line end
    int documentLines() const;

    QsciLexerSQL* lexer_;
};

}  // namespace platform
