#pragma once
// The import logs of a hosted installation and its special blocks, apart from the
// window: which files they are, and the CREATE TRIGGER statements that failed in an
// import, cut out of its log.
//
// The import tool writes a failed statement into its log one statement line per log
// line, in double quotes, and wraps a line longer than the log's width onto the next
// log line. failedTriggers() reads such a log:
//   - with no statement open, a line that holds "CREATE TRIGGER" (exact case) opens one:
//     the line without double quotes is its text and its first line;
//   - each further line: a line holding "BEGIN" (any case) opens a block; the double
//     quotes are removed; a line holding "END;" (any case) closes a block, and closing
//     the outermost block completes the statement;
//   - a line that follows a line longer than 76 characters, and holds no "END;",
//     continues that line: its characters from the second on (at most 100), without
//     leading blanks, are appended with no line break; any other line is appended after
//     CR LF;
//   - a CR at a line's end (a log written on Windows) is not part of the line.
// A statement still open when the next "CREATE TRIGGER" line or the end of the log
// comes (a trigger without BEGIN, a BEGIN it counted that opens no block) is given back
// unfinished, and the next statement is read on its own.
#include <QString>
#include <QStringList>

#include <vector>

namespace moreinstall {

// The text without double quotes.
QString removeQuotes(const QString& text);
// The text from its first character that is not a blank, at most 100 characters; a
// text that does not begin with a blank stays as it is.
QString trimLeadingBlanks(const QString& text);

struct LogStatement {
    QString text;       // the statement, its lines joined by CR LF
    QString firstLine;  // its first line (the CREATE TRIGGER line)
    bool complete = true;  // false: the log ended it before its outermost END;
};
std::vector<LogStatement> failedTriggers(const QStringList& logLines);

// The import logs of an installation whose VLMR-role schema user is `userVlmr`, in the
// log folder `dir` (ends with a separator): the VLMR-role user's "<user>.log", and the
// KORNAB-role user's name, which is the same with its first letter "K" ("VTEP1" ->
// "KTEP1"), in lower case + ".log".
struct ImportLogs {
    QString vlmr;
    QString kornab;
};
ImportLogs importLogs(const QString& dir, const QString& userVlmr);

// The special blocks of the audit functions, in the order they run; the first one,
// "bt107par.sql", runs after its trigger is dropped, the others after the audit server
// package is dropped.
const QStringList& specialBlockFiles();

// A special block's text as it runs as one statement: a last line that holds only "/"
// (the terminator of a SQL*Plus script) and the blank lines and trailing blanks around
// it are left out.
QString specialBlockStatement(const QString& fileText);

}  // namespace moreinstall
