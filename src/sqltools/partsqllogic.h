#pragma once
// What the script sheet computes without widgets: where its statements lie in the text,
// how the caret moves between them, and the text blocks it writes to its result memo
// (and, in automatic mode, to the result file).
//
// The text's statements are separated by lines that begin with "/" (a "/" that is the
// first character of a line other than the first; an indented "/" is no separator, and
// the rest of a separator line belongs to the next statement). Offsets count characters
// from 0, a line break (LF) counting as one. The caret belongs to the statement that
// ends at the next separator: a caret at the start of a separator line still belongs
// to the statement before it, one just after the "/" to the statement after it.
#include <QString>
#include <QStringList>

namespace scriptsheet {

struct Range {
    int start = 0;
    int length = 0;
    bool operator==(const Range&) const = default;
};

// The statement at the caret: from just after the separator before it (or the start
// of the text) up to the next separator's "/" (or the end of the text).
Range statementAt(const QString& text, int caret);
// The caret on the statement before (on the first statement: the start of the text)
// and on the one after (after the last statement: the end of the text).
int previousCaret(const QString& text, int caret);
int nextCaret(const QString& text, int caret);

// The text to run: leading blanks and line breaks removed; empty for a blank text.
QString runnableText(const QString& text);

// What is appended to the result memo.
constexpr int kRuleWidth = 80;
constexpr int kErrorRuleWidth = 53;
// Automatic mode, before each statement: a line of "#", the statement, a line of "_".
QStringList entryLines(const QString& statement);
// A failure: "ERROR:", dashes, the message, an empty line, "STATEMENT:", dashes and the
// statement's lines.
QStringList errorBlock(const QString& message, const QString& statement);
// A result as text: a heading of every column's title followed by three blanks and a
// line of "-" (resultHeading), then per row the texts of its columns joined by the
// separator (rowLine).
QStringList resultHeading(const QStringList& titles);
QString rowLine(const QStringList& cells, const QString& separator);

}  // namespace scriptsheet
