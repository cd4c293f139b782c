#include "admin/zaqiloglogic.h"

#include "platform/textfile.h"

namespace zaqilog {

QStringList logKinds(const QString& setting)
{
    QStringList kinds;
    for (const QString& item : setting.split(QLatin1Char(','))) {
        const QString kind = item.trimmed();
        if (!kind.isEmpty())
            kinds << kind;
    }
    return kinds;
}

QString durationText(const QString& text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok ? text.trimmed() : QStringLiteral("0");
}

namespace {

// The part of `rest` up to the next "/" among its next 200 characters; `rest` goes on
// after the "/". Without one the part is empty and nothing is left.
QString takePart(QString& rest)
{
    const int slash = rest.left(200).indexOf(QLatin1Char('/'));
    if (slash < 0) {
        rest.clear();
        return {};
    }
    const QString part = rest.left(slash);
    rest = rest.mid(slash + 1);
    return part;
}

LogEntry entryOf(const QString& line, const QString& month, const QString& year, const QStringList& description)
{
    LogEntry e;
    QString rest = line.mid(5);
    const QString time = takePart(rest);
    const QString user = takePart(rest);
    const QString action = takePart(rest);
    e.date = u' ' + line.mid(2, 2) + u'.' + month + u'.' + year + QStringLiteral("  ") + time;
    e.user = QStringLiteral("  ") + user;
    e.action = QStringLiteral("  ") + action;
    for (const QString& d : description)
        e.description += d + QStringLiteral("\r\n");
    return e;
}

}  // namespace

std::vector<LogEntry> parseLog(const QString& text, const QString& month, const QString& year)
{
    const QStringList lines = platform::splitLines(text);
    std::vector<LogEntry> entries;
    QStringList description;  // the lines below the entry line, bottom-up
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString& line = lines[i];
        if (!line.startsWith(QLatin1String("##"))) {
            description.prepend(line);
            continue;
        }
        entries.push_back(entryOf(line, month, year, description));
        description.clear();
    }
    return entries;
}

ReadResult collectPieces(const std::function<QString()>& nextPiece, int maxCalls)
{
    ReadResult r;
    while (true) {
        if (r.calls >= maxCalls) {
            r.end = ReadEnd::Capped;
            return r;
        }
        const QString piece = nextPiece();
        ++r.calls;
        if (piece.isEmpty() || piece == QLatin1String("END")) {
            r.end = ReadEnd::Done;
            return r;
        }
        if (piece == QLatin1String("NOK")) {
            r.end = ReadEnd::NotReadable;
            return r;
        }
        r.text += piece;
    }
}

QStringList savedLines(const QStringList& headings, const std::vector<LogEntry>& entries)
{
    QStringList out{headings.join(QLatin1Char('\t'))};
    if (entries.empty())
        out << QStringLiteral("\t\t");
    for (const LogEntry& e : entries) {
        out << e.date + u'\t' + e.user + u'\t' + e.action;
        for (const QString& line : platform::splitLines(e.description))
            if (!line.isEmpty())
                out << u'\t' + line;
    }
    return out;
}

}  // namespace zaqilog
