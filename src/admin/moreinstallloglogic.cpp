/*
 * Gathers the CREATE TRIGGER statements an import log shows, joining back lines the log wrapped,
 * and derives log file names and the statement text of special block scripts. failedTriggers reads
 * the lines once with three pieces of state: whether a trigger is being gathered, its BEGIN/END;
 * depth, and whether the last line was long enough to have been wrapped.
 */
#include "admin/moreinstallloglogic.h"

namespace moreinstall {

namespace {

constexpr int wrapWidth = 76;    // a longer log line goes on in the next one
constexpr int continuation = 100;  // characters a continuation line adds at most

// Matches anywhere in the line and in any case, so "end;" counts too.
bool hasEnd(const QString& line) { return line.toUpper().contains(QLatin1String("END;")); }

}  // namespace

QString removeQuotes(const QString& text)
{
    QString out = text;
    out.remove(u'"');
    return out;
}

QString trimLeadingBlanks(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == u' ')
        ++first;
    if (first == 0)
        return text;
    // Only a line that had leading blanks is cut to 100 characters; "  ab" gives "ab".
    return text.mid(first, continuation);
}

std::vector<LogStatement> failedTriggers(const QStringList& logLines)
{
    std::vector<LogStatement> found;
    bool open = false;
    LogStatement current;
    int depth = 0;
    bool previousLong = false;

    for (QString line : logLines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.contains(QLatin1String("CREATE TRIGGER"))) {
            // A new header while a trigger is still open closes that one as incomplete.
            if (open) {
                current.complete = false;
                found.push_back(current);
            }
            open = true;
            current = LogStatement{removeQuotes(line), removeQuotes(line), false};
            depth = 0;
            previousLong = false;
            continue;
        }
        if (!open)
            continue;
        if (line.toUpper().contains(QLatin1String("BEGIN")))
            ++depth;
        line = removeQuotes(line);
        const bool end = hasEnd(line);
        bool complete = false;
        if (end) {
            // Each END; closes one BEGIN, and the statement is complete when the count is back at
            // zero: BEGIN then END; gives 1, then 0.
            --depth;
            complete = depth == 0;
        }
        // A line after one longer than 76 characters continues it unless it holds END;: its first
        // character is dropped and it is appended without a line break.
        if (previousLong && !end)
            current.text += trimLeadingBlanks(line.mid(1, continuation));
        else
            current.text += QStringLiteral("\r\n") + line;
        previousLong = line.size() > wrapWidth;
        if (complete) {
            current.complete = true;
            found.push_back(current);
            open = false;
        }
    }
    // A log that ends inside a trigger still yields that trigger, marked incomplete.
    if (open) {
        current.complete = false;
        found.push_back(current);
    }
    return found;
}

ImportLogs importLogs(const QString& dir, const QString& userVlmr)
{
    QString kornab = userVlmr;
    // userVlmr "VTEP42" and dir "/log/" give "/log/VTEP42.log" and "/log/ktep42.log", so dir must
    // end with its separator.
    if (!kornab.isEmpty())
        kornab[0] = u'K';
    return {dir + userVlmr + QStringLiteral(".log"), dir + kornab.toLower() + QStringLiteral(".log")};
}

const QStringList& specialBlockFiles()
{
    static const QStringList files = {
        QStringLiteral("bt107par.sql"), QStringLiteral("PckaudclMU.sql"), QStringLiteral("PcbaudclMU.sql"),
        QStringLiteral("au101up0.sql"), QStringLiteral("AU210REQ.sql"),   QStringLiteral("au231con.sql"),
        QStringLiteral("au232po0.sql"), QStringLiteral("au260ak0.sql"),   QStringLiteral("AU262ST0.SQL"),
        QStringLiteral("AU267PS0.SQL"), QStringLiteral("au500DG0.sql"),   QStringLiteral("au500HC0.SQL"),
        QStringLiteral("au500lab.sql"), QStringLiteral("au513pb0.sql"),
    };
    return files;
}

QString specialBlockStatement(const QString& fileText)
{
    QStringList lines = fileText.split(u'\n');
    auto blank = [](const QString& l) { return l.trimmed().isEmpty(); };
    while (!lines.isEmpty() && blank(lines.last()))
        lines.removeLast();
    // Only one closing "/" line is removed, along with the blank lines around it; "end;\n/\n"
    // gives "end;".
    if (!lines.isEmpty() && lines.last().trimmed() == QLatin1String("/")) {
        lines.removeLast();
        while (!lines.isEmpty() && blank(lines.last()))
            lines.removeLast();
    }
    QString text = lines.join(u'\n');
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

}  // namespace moreinstall
