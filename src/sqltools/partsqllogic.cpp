/*
 * Finds statement boundaries by scanning for "/" right after a line break, then places a caret
 * among them; statementAt and both caret moves start from place, and the remaining functions build
 * the memo's text blocks.
 */
#include "sqltools/partsqllogic.h"

#include "platform/textfile.h"

#include <vector>

namespace scriptsheet {

namespace {

// Offsets of the separators' "/".
std::vector<int> separators(const QString& text)
{
    std::vector<int> out;
    // The scan starts at 1, so a "/" at offset 0 is never a separator; in "a\n/b" the separators
    // are {2}.
    for (int k = 1; k < int(text.size()); ++k)
        if (text[k] == u'/' && text[k - 1] == u'\n')
            out.push_back(k);
    return out;
}

// The statement the caret belongs to: its number and the separators around it.
struct Place {
    int index = 0;  // 0 for the first statement
    std::vector<int> seps;
};

Place place(const QString& text, int caret)
{
    Place p;
    p.seps = separators(text);
    const int c = qBound(0, caret, int(text.size()));
    // The caret is clamped into the text; index counts the separators strictly before it, so with
    // {2} a caret at 2 gives 0 and one at 3 gives 1.
    while (p.index < int(p.seps.size()) && c > p.seps[size_t(p.index)])
        ++p.index;
    return p;
}

}  // namespace

Range statementAt(const QString& text, int caret)
{
    const Place p = place(text, caret);
    const size_t i = size_t(p.index);
    // Example: in "a\n/b" a caret at 3 gives {3, 1}, and a caret at 0 gives {0, 2}, the line break
    // included.
    const int start = i == 0 ? 0 : p.seps[i - 1] + 1;
    const int end = i < p.seps.size() ? p.seps[i] : int(text.size());
    return {start, end - start};
}

int previousCaret(const QString& text, int caret)
{
    const Place p = place(text, caret);
    return p.index == 0 ? 0 : p.seps[size_t(p.index - 1)];
}

int nextCaret(const QString& text, int caret)
{
    const Place p = place(text, caret);
    // After the last separator, the result is the text's length.
    return size_t(p.index) < p.seps.size() ? p.seps[size_t(p.index)] + 1 : int(text.size());
}

QString runnableText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // Only leading whitespace is removed; trailing whitespace is kept.
    return i == text.size() ? QString() : text.mid(i);
}

QStringList entryLines(const QString& statement)
{
    return QStringList{QString(kRuleWidth, u'#')} + platform::splitLines(statement)
           + QStringList{QString(kRuleWidth, u'_')};
}

QStringList errorBlock(const QString& message, const QString& statement)
{
    const QString dashes(kErrorRuleWidth, u'-');
    return QStringList{QStringLiteral("ERROR:"), dashes} + platform::splitLines(message)
           + QStringList{QString(), QStringLiteral("STATEMENT:"), dashes} + platform::splitLines(statement);
}

QStringList resultHeading(const QStringList& titles)
{
    QString heading;
    for (const QString& t : titles)
        heading += t + QStringLiteral("   ");
    return {heading, QString(kRuleWidth, u'-')};
}

QString rowLine(const QStringList& cells, const QString& separator) { return cells.join(separator); }

}  // namespace scriptsheet
