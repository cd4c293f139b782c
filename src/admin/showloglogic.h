#pragma once
// The session log window (ShowLog) without widgets: the arguments of the log's cursor
// from the filters of the window's bottom strip, and the grid rows made of the cursor's
// rows, one per log row or summed per application user or per station.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace admin::showlog {

// One row of the log's cursor (vlmr.pckZaqiLog.getTerminate), its fields as text.
struct LogRow {
    QString terminate;  // X logged out by the system, K by force, O normally, P logged in
    QString iplUser, osUser, station;
    QString dateFrom, dateTo;
    QString time;       // the duration, a whole number
    QString loginFrom;  // the session's logon time, DD.MM.YYYY HH24:MI:SS
    QString conn;       // the session number
    QString counter;    // the log row's number
    QString module, version;
    std::array<QString, 5> io;  // block gets and changes, consistent gets and changes, physical reads
};

// One grid row per log row, or the log rows summed per application user or per station.
enum class Mode { Rows, PerUser, PerStation };

// What the bottom strip of the window holds.
struct Filter {
    QString status = QStringLiteral("A");  // X, K, O, P or A (all)
    QString dateFrom;                      // "Datum od: "
    QString inactiveSince;                 // "Neprijav.OD:"
    QString user, station, module;
    QString sort = QStringLiteral("UPORABNIK");
    bool notEqual = false;  // "#"
    bool sumPerUser = false, sumPerStation = false;
};

// The arguments of getTerminate and the grid's mode.
struct Call {
    Mode mode = Mode::Rows;
    QString terminate, dateFrom, userIpl, postaja, modul, notEQ, ord;
};
Call callOf(const Filter& filter);

// The grid's columns.
enum Column {
    cCount = 0,
    cUser = 1,
    cOsUser = 2,
    cStation = 3,
    cDateFrom = 4,
    cDateTo = 5,
    cStatus = 6,
    cModule = 7,
    cTime = 8,
    cLoginFrom = 9,
    cFirstIo = 10,
    cConn = 15,
    cCounter = 16,
    columnCount = 17
};
QStringList headings(bool slovenian);
const std::array<int, columnCount>& columnWidths();

// The grid's rows built from the cursor's rows as they come.
class GridBuilder {
public:
    explicit GridBuilder(Mode mode) : mode_(mode) {}
    // Adds the next row of the cursor. When a value to sum into the grid row is not a
    // whole number, the rest of that row's sums is skipped and the grid row's number
    // (from 1) is returned for the message.
    std::optional<int> add(const LogRow& row);
    const std::vector<QStringList>& rows() const { return rows_; }

private:
    Mode mode_;
    QString lastUser_ = QStringLiteral("********");
    QString lastStation_ = QStringLiteral("********");
    std::vector<QStringList> rows_;
};

}  // namespace admin::showlog
