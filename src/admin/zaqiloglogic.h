#pragma once
// The activity log viewer apart from its widgets: the kinds of log offered, the
// duration field, collecting the pieces the server hands out, the entries of a month's
// log text and the saved list.
//
// The log text is made of lines; a line beginning "##" starts an entry and the lines
// after it, up to the next "##" line, are its description. An entry line holds, after
// "##", the day (its 3rd and 4th characters), one separating character, then the time,
// the user and the action, each ended by "/".
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zaqilog {

// The kinds of log of the setting CURR_SHOWLOGTYPE: its comma-separated items trimmed of
// blanks, empty items dropped.
QStringList logKinds(const QString& setting);

// The duration field's text once it is left: an integer stays, anything else is "0".
QString durationText(const QString& text);

// One row of the list.
struct LogEntry {
    QString date;         // " " day "." month "." year "  " time
    QString user;         // "  " user
    QString action;       // "  " action
    QString description;  // the entry's lines, each followed by CR LF
};

// The entries of a month's log text, the last one of the text first. Every line counts
// (only an empty line at the very end is skipped); lines above the first entry line
// belong to no entry. An entry line too short for its parts gives empty parts.
std::vector<LogEntry> parseLog(const QString& text, const QString& month, const QString& year);

// How the reading of the pieces ended.
enum class ReadEnd {
    Done,         // "END", or a NULL or empty piece
    NotReadable,  // "NOK": the server cannot read the log
    Capped,       // the server went on past the most calls allowed
};

struct ReadResult {
    ReadEnd end = ReadEnd::Done;
    QString text;   // the pieces, joined
    int calls = 0;  // calls made
};

// The most calls of the server function in one reading.
constexpr int maxPieceCalls = 20000;

// Calls nextPiece until it answers "END", "NOK", NULL or an empty text, or until
// maxCalls calls have brought pieces.
ReadResult collectPieces(const std::function<QString()>& nextPiece, int maxCalls = maxPieceCalls);

// The list as it is saved, line by line: the headings and then each row, the cells
// joined by TAB; after each entry each non-empty line of its description preceded by a
// TAB. An empty list saves one row of empty cells, as the grid shows it.
QStringList savedLines(const QStringList& headings, const std::vector<LogEntry>& entries);

}  // namespace zaqilog
