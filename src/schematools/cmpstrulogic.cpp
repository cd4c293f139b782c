/*
 * Compares two structure snapshots, texts of blocks each opened by a "###" header line, builds the
 * difference entries and their grid, memo and file texts, and takes snapshots from the server.
 * compareSnapshots turns both texts to LF line ends, indexes the current snapshot's blocks with
 * CurrentBlocks, then walks the reference blocks in order until "###END##", recording a tipError
 * for each header that is missing or whose body differs, up to the limit. compareBodies explains a
 * differing body: line by line for tables, both texts for indexes, lengths otherwise. Difference
 * texts join lines with CR LF, which gridText, memoText and differenceFileLines split on.
 */
#include "schematools/cmpstrulogic.h"

#include "oracle/common/error.h"
#include "oracle/oraclequery.h"

#include <QHash>
#include <algorithm>

namespace cmpstru {

namespace {

const QString crlf = QStringLiteral("\r\n");

// The text with every line end (CR LF, CR, LF) as LF.
QString toLf(const QString& text)
{
    // A text without CR is returned as it is, with no copy.
    if (!text.contains(u'\r'))
        return text;
    // One pass: CR LF and CR alone become LF; the runs between them are copied whole.
    QString out(text.size(), Qt::Uninitialized);
    const QStringView in(text);
    QChar* to = out.data();
    qsizetype from = 0;
    for (qsizetype cr = in.indexOf(u'\r'); cr >= 0; cr = in.indexOf(u'\r', from)) {
        std::copy(in.data() + from, in.data() + cr, to);
        to += cr - from;
        *to++ = u'\n';
        // CR followed by LF consumes both, a lone CR only itself. The output never grows, so a
        // buffer of the input's size suffices before truncating: "a\r\nb\rc" goes from 6
        // characters to 5 as "a\nb\nc".
        from = cr + 1 < in.size() && in[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
    std::copy(in.data() + from, in.data() + in.size(), to);
    to += in.size() - from;
    out.truncate(to - out.constData());
    return out;
}

// The next "###" at or after `from`, or -1 (a search for one character is the fast one).
qsizetype indexOfMark(QStringView text, qsizetype from)
{
    // A '#' among the last two characters cannot start a mark and ends the search; in "####" the
    // mark is found at the first '#'.
    for (qsizetype at = text.indexOf(u'#', from); at >= 0 && at + 2 < text.size(); at = text.indexOf(u'#', at + 1))
        if (text[at + 1] == u'#' && text[at + 2] == u'#')
            return at;
    return -1;
}

QString toCrLf(QStringView text)
{
    QString out = text.toString();
    out.replace(u'\n', crlf);
    return out;
}

// The length of the text as a snapshot file holds it (lines ended by CR LF).
qsizetype fileLength(QStringView lfText) { return lfText.size() + lfText.count(u'\n'); }

// Only spaces are removed; tabs stay.
QStringView withoutLeadingBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

// Spaces, LF and tab; CR is already gone after toLf.
QStringView withoutLeadingSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\n' || text[i] == u'\t'))
        ++i;
    return text.mid(i);
}

// A primary-key line is the same with or without " UNIQUE" at its end.
QStringView matchForm(QStringView line)
{
    // Chopping seven characters removes " UNIQUE": "PK_X UNIQUE" becomes "PK_X".
    if (line.startsWith(u"PK_") && line.endsWith(u"UNIQUE") && line.size() >= 7)
        return line.chopped(7);
    return line;
}

// A final LF gives no empty last line; empty lines in the middle are kept, so "a\n\nb" gives "a",
// "" and "b".
QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        lines << text.mid(start, end - start);
        start = end + 1;
    }
    return lines;
}

// The bodies of a snapshot's blocks by their header lines (the first block of a header
// counts); a body runs from the line after its header to the next "###" or the end.
class CurrentBlocks {
public:
    // Only marks at a line start are headers; after a mark inside a line the search resumes three
    // characters on. The map stores where each body starts, the character after its header line,
    // and body() finds the end when asked.
    explicit CurrentBlocks(QStringView text) : text_(text)
    {
        qsizetype at = indexOfMark(text, 0);
        while (at >= 0) {
            qsizetype eol = text.indexOf(u'\n', at);
            const bool lineStart = at == 0 || text[at - 1] == u'\n';
            if (lineStart) {
                const QStringView header = eol < 0 ? text.mid(at) : text.mid(at, eol - at);
                // A repeated header keeps its first block.
                if (!bodies_.contains(header))
                    bodies_.insert(header, eol < 0 ? text.size() : eol + 1);
            }
            at = indexOfMark(text, eol < 0 ? text.size() : (lineStart ? eol + 1 : at + 3));
        }
    }
    // False when the header is not in the text.
    bool body(QStringView header, QStringView& out) const
    {
        const auto it = bodies_.constFind(header);
        if (it == bodies_.cend())
            return false;
        const qsizetype start = *it;
        qsizetype end = indexOfMark(text_, start);
        if (end < 0)
            end = text_.size();
        out = text_.mid(start, end - start);
        return true;
    }

private:
    QStringView text_;
    QHash<QStringView, qsizetype> bodies_;
};

}  // namespace

CompareTexts CompareTexts::forLanguage(bool slovenian)
{
    // The English texts are CompareTexts' defaults.
    if (!slovenian)
        return {};
    return {QStringLiteral("NE OBSTAJA"), QStringLiteral("NI ENAKO")};
}

// "###TABLE#EMP" gives tip "TABLE" and ime "EMP"; anything after a further '#' is dropped, and
// without any '#' the whole rest is the type.
tipError headerParts(QStringView header)
{
    tipError e;
    QStringView rest = header.startsWith(u"###") ? header.mid(3) : header;
    const qsizetype typeEnd = rest.indexOf(u'#');
    if (typeEnd < 0) {
        e.tip = rest.toString();
        return e;
    }
    e.tip = rest.left(typeEnd).toString();
    rest = rest.mid(typeEnd + 1);
    const qsizetype nameEnd = rest.indexOf(u'#');
    e.ime = (nameEnd < 0 ? rest : rest.left(nameEnd)).toString();
    return e;
}

QString compareBodies(const QString& type, const QString& reference, const QString& current, const CompareTexts& texts)
{
    const QString r = toLf(reference);
    const QString c = toLf(current);
    // Texts equal after line-end normalization are no difference.
    if (r == c)
        return {};
    if (type != QLatin1String("TABLE")) {
        // Index types show both texts whole; other non-table types show the not-equal text with
        // both lengths as a file would hold them.
        if (type.startsWith(QLatin1String("INDEX")))
            return toCrLf(r) + QStringLiteral("  -->  ") + toCrLf(c);
        return texts.notEqual + u' ' + QString::number(fileLength(r)) + QStringLiteral("  ") +
               QString::number(fileLength(c));
    }

    // The current lines, each matched at most once.
    struct CurrentLine {
        QStringView text;  // without leading blanks
        QStringView key;   // the form a reference line is matched against
        bool matched = false;
    };
    // Current lines without leading blanks; an exact match marks a line so it serves only one
    // reference line.
    std::vector<CurrentLine> currentLines;
    for (QStringView line : linesOf(c)) {
        const QStringView text = withoutLeadingBlanks(line);
        currentLines.push_back({text, matchForm(text)});
    }

    QString difference;
    QString prefix;
    auto add = [&difference](const QString& text) {
        if (!difference.isEmpty())
            difference += crlf;
        difference += text;
    };
    // Each reference line is looked up exactly first, then by its first word; the prefix set by a
    // "#CON" or "#IND" line stays for the lines that follow it.
    for (QStringView line : linesOf(r)) {
        QStringView l = withoutLeadingBlanks(line);
        if (l.isEmpty())
            continue;
        l = matchForm(l);
        if (l.startsWith(u"#CON"))
            prefix = QStringLiteral("CNS:");
        else if (l.startsWith(u"#IND"))
            prefix = QStringLiteral("IDX:");
        // SYS_ lines are skipped after the prefix is updated, so they never produce a difference.
        if (l.startsWith(u"SYS_"))
            continue;
        auto same = std::find_if(currentLines.begin(), currentLines.end(),
                                 [l](const CurrentLine& cl) { return !cl.matched && cl.key == l; });
        if (same != currentLines.end()) {
            same->matched = true;
            continue;
        }
        const qsizetype blank = l.indexOf(u' ');
        const QStringView word = blank < 0 ? l : l.left(blank);
        // A named match is a current line with the same first word followed by a blank or its end;
        // it is not marked, so several reference lines may report the same one.
        auto named = std::find_if(currentLines.begin(), currentLines.end(), [word](const CurrentLine& cl) {
            return !cl.matched && cl.text.startsWith(word) && (cl.text.size() == word.size() || cl.text[word.size()] == u' ');
        });
        if (named == currentLines.end())
            add(prefix + word.toString() + QStringLiteral("  ") + texts.notExists);
        else
            add(prefix + l.toString() + QStringLiteral("  -->  ") + named->text.left(100).toString());
    }
    return difference;
}

Comparison compareSnapshots(const QString& reference, const QString& current, const CompareTexts& texts, int limit)
{
    Comparison result;
    const QString ref = toLf(reference);
    const QString cur = toLf(current);
    const CurrentBlocks blocks(cur);

    auto record = [&result, limit](tipError entry) {
        // The limit is checked before adding, so exactly limit entries are kept; the next
        // difference sets limitReached and stops the walk.
        if (int(result.entries.size()) >= limit) {
            result.limitReached = true;
            return false;
        }
        result.entries.push_back(std::move(entry));
        return true;
    };

    qsizetype at = indexOfMark(ref, 0);
    while (at >= 0 && at < ref.size()) {
        const qsizetype eol = ref.indexOf(u'\n', at);
        const QStringView header = eol < 0 ? QStringView(ref).mid(at) : QStringView(ref).mid(at, eol - at);
        // "###END##" ends the reference; blocks after it are not compared.
        if (header.startsWith(u"###END##"))
            break;
        const qsizetype bodyStart = eol < 0 ? ref.size() : eol + 1;
        const qsizetype next = indexOfMark(ref, bodyStart);
        const QStringView refBody = QStringView(ref).mid(bodyStart, (next < 0 ? ref.size() : next) - bodyStart);

        tipError entry = headerParts(header);
        QStringView curBody;
        // A header absent from the current snapshot gets notExists; blocks that only the current
        // snapshot has are never reported.
        if (!blocks.body(header, curBody)) {
            entry.napaka = texts.notExists;
        } else if (const QStringView r = withoutLeadingSpace(refBody), c = withoutLeadingSpace(curBody); r != c) {
            // Both texts have LF line ends already: bodies the same as they stand are the same.
            entry.napaka = compareBodies(entry.tip, r.toString(), c.toString(), texts);
        }
        if (!entry.napaka.isEmpty() && !record(std::move(entry)))
            break;
        at = next;
    }
    return result;
}

QString gridText(const tipError& entry)
{
    // Only the first line, followed by " ....." when more lines follow.
    const qsizetype end = entry.napaka.indexOf(crlf);
    if (end < 0)
        return entry.napaka;
    return entry.napaka.left(end) + QStringLiteral(" .....");
}

QString memoText(const tipError& entry)
{
    QString text = entry.napaka;
    text.replace(crlf, QStringLiteral("\n"));
    return text;
}

QStringList differenceFileLines(const QStringList& header, const std::vector<tipError>& entries)
{
    QStringList lines = header;
    for (const tipError& e : entries) {
        // One line with type, name and two trailing spaces, then each difference line indented by
        // six spaces.
        lines << e.tip + u' ' + e.ime + QStringLiteral("  ");
        for (const QString& line : e.napaka.split(crlf))
            lines << QStringLiteral("      ") + line;
    }
    return lines;
}

QStringList takeSnapshot(OracleSession* session, const SnapshotRequest& request, const std::function<void(int)>& progress,
                         const std::atomic<bool>* cancel, int maxLines)
{
    OracleQuery prepare(session);
    prepare.setSql(QStringLiteral("begin ZAQI_UTIL.PCKSTRUKTURE.GETALLSTRUCTURE(:vUser, :vName, :vType); end;"));
    prepare.declareVariable(QStringLiteral("vUser"), VariableType::String);
    prepare.declareVariable(QStringLiteral("vName"), VariableType::String);
    prepare.declareVariable(QStringLiteral("vType"), VariableType::String);
    prepare.setVariable(QStringLiteral("vUser"), request.user);
    prepare.setVariable(QStringLiteral("vName"), request.name);
    // "ALL" sends an empty type.
    prepare.setVariable(QStringLiteral("vType"),
                        request.type == QLatin1String("ALL") ? QString() : request.type);
    // The first call prepares the structure on the server; each execution of the second returns
    // one line until it returns the text "NULL".
    prepare.execute();
    if (progress)
        progress(0);

    OracleQuery next(session);
    next.setSql(QStringLiteral("begin :vLine := ZAQI_UTIL.PCKSTRUKTURE.GETFROMTABLE; end;"));
    next.declareVariable(QStringLiteral("vLine"), VariableType::String, ora::BindDirection::Out);
    QStringList lines;
    for (;;) {
        // Cancelling ends the loop and returns the lines read so far, with no error.
        if (cancel && cancel->load())
            break;
        next.execute();
        const QString line = next.variableText(QStringLiteral("vLine"));
        if (line == QLatin1String("NULL"))
            break;
        // The check comes before appending, so exactly maxLines lines are accepted and one more
        // throws.
        if (lines.size() >= maxLines)
            throw ora::OracleError(20000, QStringLiteral("ORA-20000: the snapshot has more than %1 lines").arg(maxLines));
        lines << line;
        // Progress is reported as 0 after preparation, then after every 500 lines.
        if (progress && lines.size() % 500 == 0)
            progress(int(lines.size()));
    }
    return lines;
}

}  // namespace cmpstru
