/*
 * Holds the text logic of the PL/SQL editor: cutting the text into blocks, reading each block's
 * CREATE header, mapping server error lines back to editor lines, the error list, the file history
 * and the twin search. splitBlocks keeps, per block, the editor line of each kept line and a
 * trigger offset, which editorLineOf later uses to place a server error; unitHeader gives the
 * type, owner and name whose errors are read. FileHistory keeps its entries sorted newest first by
 * their time text and rewrites the whole ini section after every touch or remove.
 */
#include "sqltools/editpllogic.h"

#include "platform/inifile.h"
#include "shell/textops.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace editpl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isSeparatorLine(const QString& line)
{
    return line.startsWith(QLatin1Char('/')) && !line.startsWith(QLatin1String("/*"));
}

// Accepts `word` only as a whole name: the characters next to it must not be letters, digits, "_",
// "$" or "#". So BEGIN counts in "  BEGIN" but not in "X_BEGIN"; each hit is tried, searching
// again one character past the last.
bool holdsWord(const QString& upper, QLatin1String word)
{
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; };
    for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isNamePart(upper.at(at - 1))) && (end >= upper.size() || !isNamePart(upper.at(end))))
            return true;
    }
    return false;
}

// Reads the words of a statement's beginning, skipping blanks and comments.
class HeaderReader {
public:
    // Keeps a reference to the text, so the text must outlive the reader.
    explicit HeaderReader(const QString& text) : text_(text) {}

    // The next word (an unquoted name, upper-cased), or nothing.
    std::optional<QString> word()
    {
        // A word starts with a letter, so a quote, digit or symbol yields nothing, with the
        // position left after the skipped blanks and comments.
        skip();
        const qsizetype from = pos_;
        while (pos_ < text_.size() && isNameChar(text_.at(pos_), pos_ == from))
            ++pos_;
        if (pos_ == from)
            return std::nullopt;
        return text_.mid(from, pos_ - from).toUpper();
    }
    // The next word when it is `w` (consumed), else false (nothing consumed).
    bool take(QLatin1String w)
    {
        // The position is restored, so a probe that fails consumes nothing, not even the blanks
        // skipped.
        const qsizetype saved = pos_;
        if (const auto next = word(); next && *next == w)
            return true;
        pos_ = saved;
        return false;
    }
    // A name: an unquoted one upper-cased, a quoted one as written.
    std::optional<QString> name()
    {
        skip();
        if (pos_ < text_.size() && text_.at(pos_) == u'"') {
            const qsizetype close = text_.indexOf(u'"', pos_ + 1);
            // Covers both an unclosed quote (indexOf gives -1) and an empty "" name.
            if (close <= pos_ + 1)
                return std::nullopt;
            const QString quoted = text_.mid(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            return quoted;
        }
        return word();
    }
    bool point()
    {
        skip();
        if (pos_ < text_.size() && text_.at(pos_) == u'.') {
            ++pos_;
            return true;
        }
        return false;
    }

private:
    static bool isNameChar(QChar c, bool first)
    {
        if (first)
            return c.isLetter();
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
    }
    void skip()
    {
        while (pos_ < text_.size()) {
            if (text_.at(pos_).isSpace()) {
                ++pos_;
            } else if (text_.mid(pos_, 2) == QLatin1String("--")) {
                const qsizetype end = text_.indexOf(u'\n', pos_);
                pos_ = end < 0 ? text_.size() : end + 1;
            } else if (text_.mid(pos_, 2) == QLatin1String("/*")) {
                const qsizetype end = text_.indexOf(QLatin1String("*/"), pos_ + 2);
                pos_ = end < 0 ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

}  // namespace

bool isBlankLine(const QString& line)
{
    // Every character up to the space code counts as blank, control characters included; an empty
    // line is blank.
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= ' '; });
}

std::vector<Block> splitBlocks(const QStringList& lines)
{
    std::vector<Block> blocks;
    const int n = int(lines.size());
    int a = 0;
    while (a < n) {
        Block b;
        b.start = a;
        QString text;
        bool armed = false;
        bool bodyFound = false;
        int i = a;
        for (; i < n; ++i) {
            const QString& line = lines[i];
            if (isSeparatorLine(line))
                break;
            const QString upper = line.toUpper();
            if (upper.contains(QLatin1String("TRIGGER")))
                armed = true;
            if (isBlankLine(line))
                continue;
            if (armed && !bodyFound &&
                (holdsWord(upper, QLatin1String("BEGIN")) || holdsWord(upper, QLatin1String("DECLARE")))) {
                b.triggerOffset = int(b.lines.size());
                bodyFound = true;
            }
            b.lines << i;
            text += line + kCrLf;
        }
        if (!b.lines.isEmpty()) {
            b.text = shell::f_venPodpicje(text);
            blocks.push_back(std::move(b));
        }
        // Steps over the separator line that ended the run.
        a = i + 1;
    }
    return blocks;
}

// Gives the header unchanged from its defaults when the text does not begin with CREATE or names
// no package, type, procedure, function or trigger. "create or replace package body hr.pay is"
// gives type "PACKAGE BODY", owner "HR", name "PAY"; "create function f" with default owner
// "SCOTT" gives SCOTT and F.
UnitHeader unitHeader(const QString& text, const QString& defaultOwner)
{
    UnitHeader h;
    HeaderReader r(text);
    if (!r.take(QLatin1String("CREATE")))
        return h;
    // The words that may stand between CREATE and the kind of object.
    static const QStringList options = {"OR", "REPLACE", "EDITIONABLE", "NONEDITIONABLE", "NO", "FORCE"};
    std::optional<QString> kind = r.word();
    while (kind && options.contains(*kind))
        kind = r.word();
    if (!kind)
        return h;
    if (*kind == QLatin1String("PACKAGE") || *kind == QLatin1String("TYPE"))
        h.type = r.take(QLatin1String("BODY")) ? *kind + QStringLiteral(" BODY") : *kind;
    else if (*kind == QLatin1String("PROCEDURE") || *kind == QLatin1String("FUNCTION") ||
             *kind == QLatin1String("TRIGGER"))
        h.type = *kind;
    else
        return h;

    // Set before the name is read, so every return below reports a known type whose name could not
    // be read; a dotted name missing its second part also has its name cleared.
    h.kind = UnitHeader::Kind::Unreadable;
    const std::optional<QString> first = r.name();
    if (!first || first->isEmpty())
        return h;
    h.owner = defaultOwner;
    h.name = *first;
    if (r.point()) {
        const std::optional<QString> second = r.name();
        if (!second || second->isEmpty()) {
            h.name.clear();
            return h;
        }
        h.owner = *first;
        h.name = *second;
    }
    h.kind = UnitHeader::Kind::Unit;
    return h;
}

int editorLineOf(const Block& block, int serverLine, int triggerOffset)
{
    if (block.lines.isEmpty())
        return block.start;
    const int k = std::clamp(serverLine + triggerOffset, 1, int(block.lines.size()));
    return block.lines[k - 1];
}

// Keeps the leading rows that share the first row's name and DDL time, stopping at the first row
// that differs, so the caller's row order decides which object is kept; empty input gives an empty
// list.
QList<ErrorRow> rowsOfNewestObject(const QList<ErrorRow>& rows)
{
    QList<ErrorRow> out;
    for (const ErrorRow& row : rows) {
        if (row.name != rows.front().name || row.ddlTime != rows.front().ddlTime)
            break;
        out << row;
    }
    return out;
}

void ErrorList::clear()
{
    errors_.clear();
    // The current error index counts from 1.
    trenutnaNapaka = 1;
}

bool ErrorList::add(const TNapake& error)
{
    // Once full() holds, further errors are dropped and false is returned.
    if (full())
        return false;
    errors_ << error;
    return true;
}

const TNapake& ErrorList::step(int by)
{
    // The 1-based index moves by `by` within 1 and the count; with three errors, stepping forward
    // from the third stays there, and with none the bound is 1.
    trenutnaNapaka = std::clamp(trenutnaNapaka + by, 1, std::max(1, stNapak()));
    return at(trenutnaNapaka);
}

QString ErrorList::describe(const TNapake& error)
{
    // Gives line "/" column, three blanks, then the message, e.g. "12/5   " followed by the text.
    return QString::number(error.vrsta) + u'/' + QString::number(error.kolona) + QStringLiteral("   ") + error.napaka;
}

// ---------------------------------------------------------------------------------------
// File history

const QString FileHistory::kSection = QStringLiteral("EDITPL");

// An entry splits at its first and last "/", so the middle part, the directory, may hold "/"
// itself: "a.sql/C:/src/T" gives "a.sql", "C:/src", "T". Fewer than two slashes give nothing.
std::optional<Tdatoteke> FileHistory::parse(const QString& value)
{
    const qsizetype first = value.indexOf(u'/');
    const qsizetype last = value.lastIndexOf(u'/');
    if (first < 0 || last == first)
        return std::nullopt;
    return Tdatoteke{value.left(first), value.mid(first + 1, last - first - 1), value.mid(last + 1)};
}

QString FileHistory::format(const Tdatoteke& entry)
{
    return entry.ime + u'/' + entry.dir + u'/' + entry.datumUra;
}

QString FileHistory::timeText(const QDateTime& time)
{
    // A fixed-width, most significant first form, so comparing the texts orders by time in sort
    // and touch.
    return time.toLocalTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

void FileHistory::read()
{
    aDatoteke.clear();
    const platform::IniFile ini(iniFile_);
    // Keys HFILE1 upward are read in order; the first missing one (default "X") ends the reading,
    // and a value that cannot be parsed is skipped.
    for (int n = 1; n <= kMax; ++n) {
        const QString value = ini.readString(kSection, QStringLiteral("HFILE") + QString::number(n), QStringLiteral("X"));
        if (value == QLatin1String("X"))
            break;
        if (const auto entry = parse(value))
            aDatoteke << *entry;
    }
    sort();
}

bool FileHistory::write()
{
    platform::IniFile ini(iniFile_);
    // The section is erased and rewritten from HFILE1 in sorted order, so the keys have no gaps; a
    // failed erase counts only when the ini file exists.
    if (!ini.eraseSection(kSection) && QFile::exists(ini.path()))
        return false;
    sort();
    for (int n = 0; n < iADatoteke(); ++n)
        if (!ini.writeString(kSection, QStringLiteral("HFILE") + QString::number(n + 1), format(aDatoteke[n])))
            return false;
    return true;
}

void FileHistory::sort()
{
    // Newest first; entries with equal times keep their order.
    std::stable_sort(aDatoteke.begin(), aDatoteke.end(),
                     [](const Tdatoteke& a, const Tdatoteke& b) { return a.datumUra > b.datumUra; });
}

// An entry with the same name and directory gets the new time; otherwise a new one is added while
// there is room, else the oldest is replaced. Returns whether the history could be written.
bool FileHistory::touch(const QString& ime, const QString& dir, const QDateTime& time)
{
    const QString now = timeText(time);
    auto same = std::find_if(aDatoteke.begin(), aDatoteke.end(),
                             [&](const Tdatoteke& e) { return e.ime == ime && e.dir == dir; });
    if (same != aDatoteke.end()) {
        same->datumUra = now;
    } else if (iADatoteke() < kMax) {
        aDatoteke << Tdatoteke{ime, dir, now};
    } else {
        auto oldest = std::min_element(aDatoteke.begin(), aDatoteke.end(), [](const Tdatoteke& a, const Tdatoteke& b) {
            return a.datumUra < b.datumUra;
        });
        *oldest = Tdatoteke{ime, dir, now};
    }
    return write();
}

bool FileHistory::remove(int index)
{
    // The index is into the sorted list as listed; out of range changes and writes nothing.
    if (index < 0 || index >= iADatoteke())
        return false;
    aDatoteke.removeAt(index);
    return write();
}

QStringList FileHistory::listLines() const
{
    QStringList out;
    for (const Tdatoteke& e : aDatoteke)
        out << e.ime.toUpper().chopped(std::min<qsizetype>(4, e.ime.size())) + QString(9, u' ') + e.dir;
    return out;
}

// ---------------------------------------------------------------------------------------
// Twin search

namespace {

struct TwinPair {
    QString open;
    QString close;
    QString prefix;  // also allowed before the opening token
    // With word rules an opening token counts only when nothing but the prefix stands before it
    // from the search start, and a closing token only when ";" follows, or for OPEN a name and
    // ";".
    bool wordRules = true;
    bool closeMayName = false;  // CLOSE c1;
};

std::optional<TwinPair> pairOf(const QString& selection)
{
    const QString s = selection.trimmed();
    // The selection is compared as written, so only upper-case keywords have a twin. For BEGIN,
    // "END IF;" does not close, since ";" must follow END directly.
    if (s == QLatin1String("IF"))
        return TwinPair{QStringLiteral("IF "), QStringLiteral("END IF"), QStringLiteral("ELSE"), true, false};
    if (s == QLatin1String("OPEN"))
        return TwinPair{QStringLiteral("OPEN"), QStringLiteral("CLOSE"), {}, true, true};
    if (s == QLatin1String("LOOP"))
        return TwinPair{QStringLiteral("LOOP"), QStringLiteral("END LOOP"), {}, true, false};
    if (s == QLatin1String("FOR"))
        return TwinPair{QStringLiteral("FOR"), QStringLiteral("END LOOP"), {}, true, false};
    if (s == QLatin1String("BEGIN"))
        return TwinPair{QStringLiteral("BEGIN"), QStringLiteral("END"), {}, true, false};
    if (s == QLatin1String("("))
        return TwinPair{QStringLiteral("("), QStringLiteral(")"), {}, false, false};
    return std::nullopt;
}

// The first non-blank character from `from`, or QChar() at the end.
QChar nextNonBlank(const QString& text, qsizetype from)
{
    while (from < text.size() && text.at(from).isSpace())
        ++from;
    return from < text.size() ? text.at(from) : QChar();
}

// Blanks may stand between the closing token and ";". With closeMayName, "CLOSE c1;" counts too: a
// blank, then name characters including dots and quotes, then ";".
bool closeCounts(const TwinPair& pair, const QString& rest, qsizetype at)
{
    qsizetype after = at + pair.close.size();
    if (nextNonBlank(rest, after) == u';')
        return true;
    if (!pair.closeMayName)
        return false;
    // A cursor's name (a dotted name too) after a blank, then ";".
    if (after >= rest.size() || !rest.at(after).isSpace())
        return false;
    while (after < rest.size() && rest.at(after).isSpace())
        ++after;
    const qsizetype nameStart = after;
    while (after < rest.size() &&
           (rest.at(after).isLetterOrNumber() || QStringView(u"_$#.\"").contains(rest.at(after))))
        ++after;
    return after > nameStart && nextNonBlank(rest, after) == u';';
}

}  // namespace

std::optional<TwinPlace> findTwin(const QStringList& lines, int line, int column, const QString& selection)
{
    const std::optional<TwinPair> pair = pairOf(selection);
    if (!pair || line < 0)
        return std::nullopt;
    int depth = 1;
    for (int l = line; l < lines.size(); ++l) {
        const QString upper = lines[l].toUpper();
        // The caret column is clamped to the line's length.
        qsizetype from = l == line ? std::min<qsizetype>(column, upper.size()) : 0;
        for (;;) {
            const QString rest = upper.mid(from);
            qsizetype open = rest.indexOf(pair->open);
            if (open >= 0 && pair->wordRules) {
                // Only the text from the search start counts as before the token, not what
                // precedes it on the line.
                const QString before = rest.left(open).trimmed();
                if (!before.isEmpty() && before != pair->prefix)
                    open = -1;
            }
            qsizetype close = rest.indexOf(pair->close);
            if (close >= 0 && pair->wordRules && !closeCounts(*pair, rest, close))
                close = -1;
            if (open < 0 && close < 0)
                break;
            if (close < 0 || (open >= 0 && open < close)) {
                ++depth;
                from += open + pair->open.size();
                continue;
            }
            if (--depth == 0)
                return TwinPlace{l, int(from + close), int(pair->close.size())};
            from += close + pair->close.size();
        }
    }
    return std::nullopt;
}

// Prefixes each column and joins them with ", ": prefix "t." and A, B give "t.A, t.B"; no columns
// give an empty text.
QString importColumns(const QString& prefix, const QStringList& columns)
{
    QStringList items;
    for (const QString& c : columns)
        items << prefix + c;
    return items.join(QLatin1String(", "));
}

}  // namespace editpl
