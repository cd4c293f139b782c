// The worksheet's command ring and the mapping of the server history into it, without a
// window.
#include "sqltools/workshethistorylogic.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

using namespace worksheet;

namespace {

TEST(CommandRing, TheHundredAndFirstStatementOverwritesTheFirst)
{
    // The ring holds slots 1 to 100; after 100 writes the 101st goes back to slot 1, and slots 2
    // to 100 keep their statements.
    CommandRing ring;
    for (int i = 1; i <= 101; ++i)
        ring.remember(QStringLiteral("select %1 from dual").arg(i));
    EXPECT_EQ(ring.slot(1), "select 101 from dual");
    EXPECT_EQ(ring.slot(2), "select 2 from dual");
    EXPECT_EQ(ring.slot(100), "select 100 from dual");
    // iSQLUkazi is the slot last written, and iSkokSQLUkazi is moved to that same slot by the
    // write.
    EXPECT_EQ(ring.iSQLUkazi, 1);
    EXPECT_EQ(ring.iSkokSQLUkazi, 1);
}

TEST(CommandRing, TheSameTextTwiceInARowIsStoredOnce)
{
    CommandRing ring;
    ring.remember("select 1 from dual");
    ring.remember("select 1 from dual");
    // Only a repeat of the slot last written is skipped, so the position stays at 1.
    EXPECT_EQ(ring.iSQLUkazi, 1);
    ring.remember("select 2 from dual");
    ring.remember("select 1 from dual");  // not the last one: stored again
    EXPECT_EQ(ring.iSQLUkazi, 3);
}

TEST(CommandRing, PreviousAndNextWrapAndStopAtEmptySlots)
{
    CommandRing ring;
    // From position 0, Previous looks at slot 100; an empty slot returns nothing and leaves the
    // position where it was.
    EXPECT_EQ(ring.previous(), std::nullopt);  // from 0 to 100: empty, nothing moves
    EXPECT_EQ(ring.iSkokSQLUkazi, 0);
    for (const char* t : {"a1", "a2", "a3"})
        ring.remember(QString::fromLatin1(t));
    // After three writes the position is 3, so Previous steps back to slot 2 and then to slot 1.
    EXPECT_EQ(ring.previous(), "a2");
    EXPECT_EQ(ring.previous(), "a1");
    EXPECT_EQ(ring.previous(), std::nullopt);  // slot 100 is empty
    EXPECT_EQ(ring.iSkokSQLUkazi, 1);
    // Once slot 100 holds text, Previous can wrap from 1 to 100.
    ring.setSlot(100, "loaded");
    EXPECT_EQ(ring.previous(), "loaded");
    EXPECT_EQ(ring.iSkokSQLUkazi, 100);
    EXPECT_EQ(ring.next(), "a1");  // after 100 comes 1
    EXPECT_EQ(ring.next(), "a2");
    EXPECT_EQ(ring.next(), "a3");
    // Slot 4 is empty, so Next stops and the position stays at 3.
    EXPECT_EQ(ring.next(), std::nullopt);
    EXPECT_EQ(ring.iSkokSQLUkazi, 3);

    // From the starting position 0 Previous shows slot 100, where the statement saved
    // last is loaded; then the older ones.
    CommandRing loaded;
    loaded.setSlot(100, "newest");
    EXPECT_EQ(loaded.previous(), "newest");
    // Slot 99 is filled after the position has reached 100, and the next Previous finds it there.
    loaded.setSlot(99, "older");
    EXPECT_EQ(loaded.previous(), "older");
    EXPECT_EQ(loaded.iSkokSQLUkazi, 99);
}

TEST(HistoryHeader, ReadsTheFirstThreeCharacters)
{
    // The number is read from the first three characters: "12345" gives 123, empty text gives 0
    // and trailing blanks are allowed, but any other character gives no value.
    const struct {
        const char* text;
        std::optional<int> header;
    } cases[] = {{"", 0}, {"0", 0}, {"7", 7}, {"100", 100}, {"7  ", 7}, {"12345", 123}, {"x7", std::nullopt},
                 {"7x", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(historyHeader(QString::fromLatin1(c.text)), c.header) << c.text;
}

TEST(PlaceHistory, TheStatementSavedLastLandsInSlot100)
{
    QList<HistoryRow> rows;
    // Row numbers run from 1 to 100, but only rows 1 to 8 have text.
    for (int z = 1; z <= 100; ++z)
        rows << HistoryRow{z, z <= 8 ? QStringLiteral("s%1").arg(z) : QString()};
    rows[50].text = QStringLiteral("after the first empty");  // slot 51: not read
    CommandRing ring;
    // With header 7, row z lands in slot 93 + z: row 7 goes to 100, row 1 to 94, and row 8 gives
    // 101, which wraps to slot 1. Reading stops at row 9, the first empty one, so row 51 (slot 44)
    // is never placed.
    placeHistory(ring, 7, rows);
    EXPECT_EQ(ring.slot(100), "s7");
    EXPECT_EQ(ring.slot(94), "s1");
    EXPECT_EQ(ring.slot(1), "s8");
    EXPECT_EQ(ring.slot(2), "");
    EXPECT_EQ(ring.slot(51 - 7), "");
    EXPECT_EQ(ring.iSQLUkazi, 0);  // loading moves no position
    EXPECT_EQ(ring.iSkokSQLUkazi, 0);

    // Slots that would land outside the ring are not stored.
    CommandRing other;
    // With header 7, row -200 would land at -107 and row 150 at 243; both lie past the single wrap
    // that sent row 8 to slot 1.
    placeHistory(other, 7, {{-200, "below"}, {150, "far"}});
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(other.slot(i), "") << i;
}

TEST(RepairedHeader, IsTheSlotBeforeTheFirstEmptyOne)
{
    // The header is the slot number, as text, of the row before the first row with empty text; if
    // the first row is already empty, or there are no rows, the header is empty.
    const struct {
        QList<HistoryRow> rows;
        const char* header;
    } cases[] = {
        {{{1, "a"}, {2, "b"}, {3, ""}, {4, "d"}}, "2"},
        {{{1, ""}, {2, "b"}}, ""},
        {{{1, "a"}, {2, "b"}}, "2"},  // none is empty: the last slot
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repairedHeader(c.rows), c.header) << c.header;
}

}  // namespace

TEST(HistoryColumn, TheMaximumComesFromTheValueTooLargeError)
{
    // Only code 12899 with a "maximum: N)" part in its message yields N; the same code without it,
    // or another code with the same words, yields no value.
    const struct {
        int code;
        const char* message;
        std::optional<int> maximum;
    } cases[] = {
        {12899,
         "ORA-12899: value too large for column \"ZAQI_UTIL\".\"ZAQI_HIST\".\"HIST_UKAZ\" (actual: 5029, maximum: 4000)\n"
         "ORA-06512: at line 30",
         4000},
        {12899, "ORA-12899: value too large for column", std::nullopt},
        {6502, "ORA-06502: PL/SQL: numeric or value error (maximum: 4000)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(columnMaximum(ora::OracleError(c.code, QString::fromLatin1(c.message))), c.maximum) << c.message;
}
