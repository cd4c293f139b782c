#include "sqltools/plstrulogic.h"

#include "shell/textops.h"

namespace plstru {

QString textFilter(const QString& filter)
{
    if (filter.isEmpty() || filter == QLatin1String("%"))
        return QStringLiteral("ALL");
    return filter.toUpper() + u'%';
}

namespace {

// A place in the lines.
struct At {
    int line = 0;
    qsizetype column = 0;
};

// Skips blanks (spaces, tabs, line ends) from the place; false at the end of the text.
bool skipBlanks(const QStringList& lines, At& at)
{
    while (at.line < lines.size()) {
        const QString& text = lines[at.line];
        while (at.column < text.size() && text[at.column].isSpace())
            ++at.column;
        if (at.column < text.size())
            return true;
        ++at.line;
        at.column = 0;
    }
    return false;
}

// The word at the place (up to the next blank or line end).
QString wordAt(const QStringList& lines, const At& at)
{
    const QString& text = lines[at.line];
    qsizetype end = at.column;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return text.mid(at.column, end - at.column);
}

}  // namespace

QStringList editableSource(const QStringList& lines, const QString& owner)
{
    if (lines.isEmpty())
        return lines;
    QStringList out = lines;
    const QString first = shell::upperOutsideQuotes(lines[0]);
    if (first.startsWith(QLatin1String("CREATE"))) {
        out[0] = first;
        return out;
    }
    out[0] = first;
    // The first word is the kind of the object; BODY may follow it.
    At at;
    if (skipBlanks(out, at)) {
        at.column += wordAt(out, at).size();
        if (skipBlanks(out, at) && wordAt(out, at).toUpper() == QLatin1String("BODY")) {
            at.column += 4;
            skipBlanks(out, at);
        }
        // A name that already names its owner keeps it.
        if (at.line < out.size() && !wordAt(out, at).section(u'(', 0, 0).contains(u'.'))
            out[at.line].insert(at.column, shell::sqlName(owner) + u'.');
    }
    out[0] = QStringLiteral("CREATE OR REPLACE  ") + out[0];
    return out;
}

}  // namespace plstru
