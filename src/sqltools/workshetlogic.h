#pragma once
// What the worksheet does with the text of a statement and with the answers of the
// server, apart from its widgets: stripping leading comments, telling a describe, a
// SELECT and any other statement apart, the describe and compile-error queries, the
// text of the error page with its marker, the elapsed-time text and the listing of
// compile errors.
//
// Texts are in the form the editor hands them to the runners (oracle: every line
// ended by CR LF; see platform/editor.h textCrLf()).
#include "oracle/common/value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class OracleDataSet;

namespace worksheet {

// The text to send: leading blanks, line breaks and "--" comment lines removed.
struct StrippedText {
    QString text;
    int linesRemoved = 0;    // whole lines of the editor before the statement's first line
    int columnsRemoved = 0;  // blanks removed from the start of the statement's first line
};

// Removes leading blanks and CR LF pairs (a CR takes the character after it along; tabs
// and lone line feeds stay); when the text then begins with "--", removes that line up
// to and including its CR LF and starts again. A comment that no CR ends is the rest of
// the text, which then becomes empty.
StrippedText stripLeadingComments(const QString& text);

enum class StatementKind { Describe, Select, Other };

// What a stripped text is and how it runs.
struct Statement {
    StatementKind kind = StatementKind::Other;
    // The first six characters, upper-cased, are SELECT, UPDATE, DELETE, INSERT.
    bool lSelect = false;
    bool lUpdate = false;
    bool lDelete = false;
    bool lInsert = false;
    // The text the grid dataset (describe, SELECT) or the query (other) runs.
    QString sql;
    // A describe: the name as typed after DESC, upper-cased.
    QString describedName;
    // The result can be edited: the statement (for a describe, the name) names ROWID.
    bool editable = false;
};

// Classifies a stripped text: "DESC" (any case) at the start is a describe of the name
// that follows the blank after it, SELECT at the start a query for the grid, anything
// else (WITH, a parenthesis, DML, DDL, a block) a statement run for its effect.
Statement classifyStatement(const QString& stripped);

// The condition on ALL_TAB_COLUMNS for a described name: OWNER.TABLE, or a table of
// the connected user.
QString describeCondition(const QString& name);
// The three lines of the describe query for a condition.
QStringList describeSql(const QString& condition);

// The compile-error query over SYS.OBJ$ and SYS.ERROR$ for a server version (the
// major version as text); it takes the date variable trenCas.
QStringList compileErrorSql(const QString& oracleVersion);

// The lines of the error page for an error at `line` and `position` (from 1, in the
// text that was sent) with the server's message: when the server gave a place, the
// editor's lines with a marker line under the line of the error, and an empty line;
// then the message, line by line, its last line after an empty line.
QStringList errorPageLines(const QStringList& editorLines, const StrippedText& sent, int line, int position,
                           const QString& message);
// The marker line under `lineText` for an error at column `position` (from 1): blanks
// up to the column, then an asterisk for each character of the word there (at most 19).
QString errorMarker(const QString& lineText, int position);

// The elapsed time as the time label shows it: [hh:][mm:]ss, and with `final` also
// ":" and the milliseconds; every number with at least two digits (75.5 s is
// 01:15:500).
QString elapsedText(qint64 milliseconds, bool final);

// Compile errors of the first object (by name) of the current schema changed at or
// after the time the compile-error dataset was opened with (its variable trenCas), read
// from the open dataset, which is then closed: for every error of that object the line
// "line/position" and then the error's text.
struct CompileErrors {
    bool found = false;
    QStringList lines;
};
CompileErrors compileErrors(OracleDataSet& quError);

// --- Utilities and files -------------------------------------------------------------

// A query written as a quoted string constant of Pascal source, its pieces joined by the
// markers #$D#$A (CR LF) or #$A (LF), as plain SQL lines: each piece without the quotes
// around it. Nothing when the text holds no #$D#$A.
// 'select *'#$D#$A'from t' gives the lines "select *" and "from t".
std::optional<QStringList> convertStringConstant(const QString& text);

// The grid's rows as text lines: ">>>", the titles each followed by three blanks, 80
// hyphens, then one line per row of the display texts joined by the separator. A value
// that holds the separator, a line break or a double quote is put between double quotes
// (a double quote in it doubled), so that every row stays one line of its own values.
QStringList resultsAsText(const QStringList& titles, const QList<QStringList>& rows, const QString& separator);
QString exportValue(const QString& value, const QString& separator);

// How a script file's text is stored.
enum class TextMode { Plain, Utf16Le };
// A file's bytes as text: UTF-16LE without a byte-order mark (as the output page is saved
// in Unicode mode) when at least half of its odd bytes are zero, else as text files are
// read (platform/textfile.h).
struct FileText {
    QString text;
    TextMode mode = TextMode::Plain;
};
FileText decodeFileText(const QByteArray& bytes);
// Text as UTF-16 little-endian code units, two bytes each, no byte-order mark.
QByteArray encodeUtf16Le(const QString& text);

// The explain statement for the editor's lines: "EXPLAIN PLAN INTO
// ZAQI_UTIL.ZAQI_PLAN_TABLE FOR " and the lines, each on a line of its own, so that a
// "--" comment ends at its line.
QString explainStatement(const QStringList& editorLines);

}  // namespace worksheet
