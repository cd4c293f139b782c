/*
 * Wraps a QScintilla widget with the SQL lexer so that callers work in lines, UTF-16 character
 * offsets and LF-only text, while Scintilla itself addresses the document in UTF-8 byte positions.
 * bytePosition() and characterOffset() translate between the two, and the caret, selection and
 * search methods go through them. The line methods hide the empty document line that Scintilla
 * reports after a final break. Find and replace run the textsearch functions on textLf() and then
 * apply the result as a selection or as one replacement of the document.
 */
#include "platform/editor.h"

#include <QFontDatabase>
#include <Qsci/qscilexersql.h>

namespace platform {

namespace {

// CR LF is replaced before a lone CR, so "\r\n" becomes one LF and not two.
QString toLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

Editor::Editor(QWidget* parent) : QsciScintilla(parent), lexer_(new QsciLexerSQL(this))
{
    // UTF-8 mode is what lets bytePosition() and characterOffset() treat document positions as
    // UTF-8 byte counts; Unix EOL mode keeps typed line breaks as LF.
    setUtf8(true);
    setEolMode(EolUnix);
    setLexer(lexer_);
    // Code and comments alike in the desktop's fixed-width font.
    setFontName(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

// Scintilla counts the empty line after a final break, so "a\nb\n" has 3 document lines.
int Editor::documentLines() const { return int(SendScintilla(SCI_GETLINECOUNT)); }

QString Editor::rawLine(int i) const
{
    if (i < 0 || i >= documentLines())
        return QString();
    // text(i) includes the line's end, which is stripped here.
    QString s = text(i);
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

int Editor::lineCount() const
{
    const int n = documentLines();
    const long length = SendScintilla(SCI_GETLENGTH);
    // An empty document still has one document line but has no lines.
    if (length == 0)
        return 0;
    // A last document line that is empty only follows a final break and is dropped: "a\nb\n" gives
    // 3 - 1 = 2, and "a\n\n" gives {"a", ""}.
    return rawLine(n - 1).isEmpty() ? n - 1 : n;
}

QString Editor::line(int i) const { return i < lineCount() ? rawLine(i) : QString(); }

void Editor::setLine(int i, const QString& text)
{
    if (i < 0 || i >= lineCount())
        return;
    // Replaces only up to the line end position, so the line's break stays; a text holding breaks
    // becomes several lines.
    const long start = SendScintilla(SCI_POSITIONFROMLINE, i);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, i);
    SendScintilla(SCI_SETTARGETSTART, start);
    SendScintilla(SCI_SETTARGETEND, end);
    const QByteArray bytes = toLf(text).toUtf8();
    SendScintilla(SCI_REPLACETARGET, bytes.size(), bytes.constData());
}

void Editor::addLine(const QString& text)
{
    const long length = SendScintilla(SCI_GETLENGTH);
    // A break is added only when the last document line has content; after "a\n" the text goes
    // onto the empty last line, giving "a\nb".
    const bool needsBreak = length > 0 && !rawLine(documentLines() - 1).isEmpty();
    const QByteArray bytes = ((needsBreak ? QStringLiteral("\n") : QString()) + toLf(text)).toUtf8();
    SendScintilla(SCI_APPENDTEXT, bytes.size(), bytes.constData());
}

QStringList Editor::lines() const { return splitLines(textLf()); }

// Joined without a final break, so lineCount() equals the list's size.
void Editor::setLines(const QStringList& lines) { setText(lines.join(u'\n')); }

void Editor::setText(const QString& text) { QsciScintilla::setText(toLf(text)); }

QString Editor::textLf() const { return text(); }

QString Editor::textCrLf() const { return joinLines(lines(), LineEnd::CrLf); }

long Editor::bytePosition(int offset) const
{
    const QString all = text();
    // The UTF-8 length of the first `offset` characters, clamped to the text: with "é" as one
    // character but two bytes, offset 1 gives position 2.
    return long(all.left(qBound(0, offset, int(all.size()))).toUtf8().size());
}

int Editor::characterOffset(long position) const
{
    // Decodes the first `position` bytes of Scintilla's own buffer and counts UTF-16 units;
    // `position` should lie on a character boundary.
    const char* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return int(QString::fromUtf8(bytes, position).size());
}

int Editor::caretLine() const { return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS))); }

int Editor::caretColumn() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, pos));
    return characterOffset(pos) - characterOffset(lineStart);
}

void Editor::setCaret(int line, int column)
{
    // The line may be the empty one after a final break; the column is clamped to the line's
    // length before it is turned into bytes.
    line = qBound(0, line, documentLines() - 1);
    const QString content = rawLine(line);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long pos = start + content.left(qBound(0, column, int(content.size()))).toUtf8().size();
    SendScintilla(SCI_GOTOPOS, pos);
}

int Editor::caretOffset() const { return characterOffset(SendScintilla(SCI_GETCURRENTPOS)); }

void Editor::setCaretOffset(int offset) { SendScintilla(SCI_GOTOPOS, bytePosition(offset)); }

QChar Editor::charAtCaret() const
{
    const QString all = text();
    const int offset = caretOffset();
    // The offset indexes text() directly, which holds since the document keeps only LF breaks.
    return offset < all.size() ? all[offset] : QChar();
}

void Editor::insertAtCaret(const QString& text) { replaceSelectedText(toLf(text)); }

int Editor::selectionStart() const { return characterOffset(SendScintilla(SCI_GETSELECTIONSTART)); }

int Editor::selectionLength() const
{
    return characterOffset(SendScintilla(SCI_GETSELECTIONEND)) - selectionStart();
}

void Editor::selectRange(int start, int length)
{
    // A negative length selects nothing at `start`; the anchor goes to the start and the caret to
    // the end.
    SendScintilla(SCI_SETSEL, bytePosition(start), bytePosition(start + qMax(0, length)));
}

bool Editor::loadFile(const QString& path)
{
    const std::optional<QStringList> content = readTextLines(path);
    if (!content)
        return false;
    setLines(*content);
    return true;
}

bool Editor::saveFile(const QString& path, LineEnd lineEnd) const { return writeTextLines(path, lines(), lineEnd); }

bool Editor::findNext(const SearchOptions& options)
{
    const SearchMatch match = findNextMatch(textLf(), selectionStart(), selectionLength(), options);
    if (!match.found())
        return false;
    selectRange(match.start, match.length);
    return true;
}

Editor::ReplaceOutcome Editor::replace(const SearchOptions& options, const QString& replacement)
{
    ReplaceOutcome outcome;
    // The selection is replaced only when it is itself a match, so after the caret moves the first
    // press only finds.
    if (isMatchAt(textLf(), selectionStart(), selectionLength(), options)) {
        replaceSelectedText(toLf(replacement));
        outcome.replaced = true;
    }
    SearchOptions forward = options;
    // The next search always runs forward, whatever direction the options ask for.
    forward.forward = true;
    outcome.found = findNext(forward);
    return outcome;
}

int Editor::replaceAll(const SearchOptions& options, const QString& replacement)
{
    const ReplaceAllResult result = replaceAllMatches(textLf(), options, toLf(replacement));
    if (result.count == 0)
        return 0;
    const int caret = caretOffset();
    const QByteArray bytes = result.text.toUtf8();
    // The whole document is replaced by one target replacement inside one undo action, so a single
    // undo restores it.
    beginUndoAction();
    SendScintilla(SCI_SETTARGETSTART, 0L);
    SendScintilla(SCI_SETTARGETEND, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, bytes.size(), bytes.constData());
    endUndoAction();
    // The caret returns to its old character offset, clamped to the new text's length.
    setCaretOffset(qMin(caret, int(result.text.size())));
    return result.count;
}

QString Editor::fontName() const { return lexer_->font(QsciLexerSQL::Default).family(); }

void Editor::setFontName(const QString& family)
{
    // Every style keeps its size, weight and slant; only the family changes.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
        // Style numbers without a description in the lexer are skipped.
        if (lexer_->description(style).isEmpty())
            continue;
        QFont font = lexer_->font(style);
        font.setFamily(family);
        lexer_->setFont(font, style);
    }
    // The lexer's default font and the widget's font take the family as well.
    QFont font = lexer_->QsciLexer::defaultFont();
    font.setFamily(family);
    lexer_->setDefaultFont(font);
    setFont(font);
}

}  // namespace platform
