/*
 * Reads and writes the macro file. parseMacros turns its lines into keys, shortcut bodies,
 * captions and pop-up bodies, storeMacros copies them into the main state's fixed-size lists, and
 * shortcutMacro, expandPlaceholders and prepareInsertTemplate serve the editors when they insert a
 * body. MacroPages holds the settings dialog's two grids: it reads the same lines and writes them
 * back with escaped body lines. Both readers fill the current body through a pointer, with a
 * separator that is empty before a macro's first line and CR LF after it.
 */
#include "shell/macros.h"

#include "platform/paths.h"

namespace shell {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Takes at most kMacroCaptionLength characters after the "/"; a "/" alone gives an empty caption.
QString captionOf(const QString& line) { return line.mid(1, kMacroCaptionLength); }

// Body lines that begin like a header ("#", "/"), and those that reading would take for
// such a line behind its backslash, are stored behind a backslash, so that every body
// line survives the file.
const QChar kEscape = QLatin1Char('\\');

bool startsAHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('/'));
}

// Only an escaped line loses its backslash: any other line (of a file written before
// bodies were escaped, too) reads as it stands.
QString bodyLine(const QString& line)
{
    const QString rest = line.mid(1);
    // "\#x" reads as "#x" and "\\#" as "\#", but "\a" stays "\a" because its backslash guards
    // nothing.
    return line.startsWith(kEscape) && (startsAHeader(rest) || rest.startsWith(kEscape)) ? rest : line;
}

QString escapedBodyLine(const QString& line)
{
    // A line that bodyLine would change gets a backslash as well: "\#x" is written "\\#x", which
    // reads back as "\#x".
    return startsAHeader(line) || bodyLine(line) != line ? kEscape + line : line;
}

}  // namespace

QString macroFilePath(const QString& file)
{
    return platform::isBareFileName(file) ? platform::besideProgram(file) : file;
}

ParsedMacros parseMacros(const QStringList& lines)
{
    ParsedMacros m;
    QString* body = nullptr;
    QString separator;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            separator.clear();
            body = nullptr;
            // The body pointer stays null, so the lines after this header are skipped, and keys
            // gets no character, which keeps keys[n] paired with shortcuts[n].
            if (line.size() < 2) {
                // A header without a key: its macro is dropped.
            } else if (m.shortcuts.size() >= kMaxShortcutMacros) {
                // The body pointer stays null here too, so the ignored macro's lines are skipped
                // with it.
                ++m.ignored;
            } else {
                m.keys += line.at(1);
                m.shortcuts << QString();
                // The pointer is taken after the append, because appending may move the list's
                // elements.
                body = &m.shortcuts.last();
            }
        } else if (line.startsWith(QLatin1Char('/'))) {
            separator.clear();
            body = nullptr;
            if (m.popups.size() >= kMaxPopupMacros) {
                ++m.ignored;
            } else {
                m.captions << captionOf(line);
                m.popups << QString();
                body = &m.popups.last();
            }
        } else if (body) {
            *body += separator + bodyLine(line);
            separator = kCrLf;
        }
    }
    return m;
}

void storeMacros(MainState& state, const ParsedMacros& macros)
{
    state.mcKeys = macros.keys;
    state.mcUkaz = int(macros.shortcuts.size());
    state.nrMacros = int(macros.popups.size());
    // Only the table's existing slots are written. Values beyond its size are dropped, and slots
    // past the values are cleared, so bodies from an earlier file do not linger.
    auto fill = [](QStringList& table, const QStringList& values) {
        for (qsizetype i = 0; i < table.size(); ++i)
            table[i] = i < values.size() ? values[i] : QString();
    };
    fill(state.mcMacro, macros.shortcuts);
    fill(state.mcMacroHeader, macros.captions);
    fill(state.stMacro, macros.popups);
}

std::optional<QString> shortcutMacro(const MainState& state, QChar key)
{
    const qsizetype p = state.mcKeys.indexOf(key);
    // A key may stand in mcKeys beyond the size of mcMacro; it then names nothing.
    if (p < 0 || p >= state.mcMacro.size())
        return std::nullopt;
    return state.mcMacro[p];
}

QString clipboardForMacros(const QString& clipboardText)
{
    // The same limit of 10 characters makes expandPlaceholders fall back to "?".
    return clipboardText.size() > 10 ? QString() : clipboardText;
}

QString expandPlaceholders(const QString& body, const QString& clipboard)
{
    QString c = clipboard;
    if (c.isEmpty() || c.size() > 10)
        c = QStringLiteral("?");
    QString capital = c;
    // Only a first letter from a to z is upper-cased; other characters stay as they are.
    if (capital.at(0) >= QLatin1Char('a') && capital.at(0) <= QLatin1Char('z'))
        capital[0] = capital.at(0).toUpper();

    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == QLatin1Char(':') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('?')) {
            // The test looks at the output, not the body: ":? and :?" with "emp" gives "Emp and
            // emp".
            const bool afterBlank = !out.isEmpty() && out.back() == QLatin1Char(' ');
            out += afterBlank ? c : capital;
            // Skips the "?" of the placeholder.
            ++i;
        } else {
            out += body.at(i);
        }
    }
    return out;
}

QString prepareInsertTemplate(bool newline, const QString& body, const QString& clipboard, const QString& lineBreak)
{
    const QString text = expandPlaceholders(body, clipboard);
    return newline ? lineBreak + text + lineBreak : text;
}

// --- The settings dialog's macro page -------------------------------------------------------

void MacroPages::read(const QStringList& lines)
{
    int a = 0;  // shortcut rows read
    int i = 0;  // pop-up rows read
    QString* body = nullptr;
    QString separator;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            ++a;
            // At the first header, resize(1) cuts a longer grid down, so the grid ends with as
            // many rows as the file has headers.
            shortcuts.resize(a);
            // mid(1, 1) keeps only the key character; a "#" alone gives an empty key.
            shortcuts[a - 1] = {line.mid(1, 1), QString()};
            body = &shortcuts[a - 1].body;
            separator.clear();
        } else if (line.startsWith(QLatin1Char('/'))) {
            ++i;
            popups.resize(i);
            popups[i - 1] = {captionOf(line), QString()};
            body = &popups[i - 1].body;
            separator.clear();
        } else if (body) {
            *body += separator + bodyLine(line);
            separator = kCrLf;
        }
    }
}

QStringList MacroPages::fileLines() const
{
    QStringList lines;
    auto addBody = [&](const QString& body) {
        // An empty body splits into one empty string, so it is written as one empty line.
        for (const QString& line : body.split(kCrLf))
            lines << escapedBodyLine(line);
    };
    for (const ShortcutRow& r : shortcuts) {
        lines << QLatin1Char('#') + r.key;
        addBody(r.body);
    }
    for (const PopupRow& r : popups) {
        lines << QLatin1Char('/') + r.caption;
        addBody(r.body);
    }
    return lines;
}

int MacroPages::rowCount(Grid grid) const
{
    return int(grid == Grid::Shortcuts ? shortcuts.size() : popups.size());
}

int MacroPages::addRow(Grid grid)
{
    if (grid == Grid::Shortcuts)
        shortcuts << ShortcutRow();
    else
        popups << PopupRow();
    return rowCount(grid) - 1;
}

bool MacroPages::removeRow(Grid grid, int row)
{
    // Refuses to remove the last row, so each grid keeps at least one row.
    if (rowCount(grid) <= 1 || row < 0 || row >= rowCount(grid))
        return false;
    if (grid == Grid::Shortcuts)
        shortcuts.removeAt(row);
    else
        popups.removeAt(row);
    return true;
}

void MacroPages::moveRow(Grid grid, int from, int to)
{
    const int n = rowCount(grid);
    // Out-of-range or equal indices change nothing, because QList::move needs valid positions.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    if (grid == Grid::Shortcuts)
        shortcuts.move(from, to);
    else
        popups.move(from, to);
}

}  // namespace shell
