#pragma once
// The worksheet's command history without its widgets.
//
// The ring: the statements a worksheet ran, in 100 slots numbered 1 to 100 (an empty
// text is an empty slot), which Previous and Next step through.
//
// The server history: up to 100 saved statements per user in ZAQI_UTIL.ZAQI_HIST, one
// block of 101 rows per user: slot 0 is the header, whose text is the number of the
// slot written last (0 when none), slots 1 to 100 hold the statements. Saving writes the
// slot after the header's (after 100 comes 1) and moves the header on; loading puts the
// statement saved last into ring slot 100 and the older ones below it.
#include "oracle/common/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class OracleDataSet;
class OracleSession;

namespace worksheet {

class CommandRing {
public:
    static constexpr int kSlots = 100;

    // Slot i (1 to 100); "" outside.
    QString slot(int i) const;
    void setSlot(int i, const QString& text);  // ignored outside 1 to 100

    // Every slot empty, both positions 0.
    void clear();
    // A statement that ran: stored in the slot after the one written last, unless it is
    // the text of that slot (running the same text twice stores it once).
    void remember(const QString& text);
    // The slot before (after) the one shown last: its text, when it holds one, and it
    // becomes the slot shown; an empty slot moves nothing. Before 1 comes 100, after 100
    // comes 1; from the starting position 0 Previous goes to 100, the statement saved
    // last.
    std::optional<QString> previous();
    std::optional<QString> next();

    int iSQLUkazi = 0;      // the slot written last by a run, 0 before the first
    int iSkokSQLUkazi = 0;  // the slot shown last by Previous or Next (or written last)

private:
    std::optional<QString> stepTo(int slot);
    std::array<QString, kSlots + 1> aSQLUkazi;  // [0] unused
};

// A row of the server history: its slot and statement.
struct HistoryRow {
    int slot = 0;
    QString text;
};

// The slot number a header text names: 0 for an empty text, else the number its first
// three characters write; nothing when they write none.
std::optional<int> historyHeader(const QString& text);

// The rows after a header A put into the ring: slot Z (Z <= A) goes to 100 - A + Z, a
// later one to Z - A, and reading stops after the first later row that is empty; a row
// that would land outside 1 to 100 is not stored.
void placeHistory(CommandRing& ring, int header, const QList<HistoryRow>& rows);

// The header that a header which is no number is repaired to, from the rows after it:
// the slot of the row before the first empty one ("" when the first row is empty); when
// no row is empty the slot of the last row (the ring is full; its last slot counts as
// written last), "" without rows.
QString repairedHeader(const QList<HistoryRow>& rows);

// The size of the history column that a save exceeded: the maximum that the server's
// "ORA-12899: value too large for column ... (actual: A, maximum: M)" names; nothing for
// any other error.
std::optional<int> columnMaximum(const ora::OracleError& error);

// The two halves of reading the server history of `owner` into the ring, for a reading
// that opens the dataset elsewhere (on a runner): the scratch dataset's text and
// variables set; then the rows of the open dataset placed, and the dataset closed. A
// header that is no number is, with `repair`, repaired on the dataset's session, which
// is then committed, and nothing is placed: false, the history is to be read again.
void prepareHistoryLoad(OracleDataSet& quTmp, const QString& owner);
bool placeLoadedHistory(OracleDataSet& quTmp, CommandRing& ring, bool repair);

// Reads the server history of `owner` into the ring through the scratch dataset (its
// text and variables replaced). A header that is no number is repaired once on the
// dataset's session, which is then committed, and the history read again; when it is
// still no number the rows are read as after a header of 0. Throws ora::OracleError when
// the history cannot be read (no table, no rights).
void loadServerHistory(OracleDataSet& quTmp, CommandRing& ring, const QString& owner);

}  // namespace worksheet
