// The activity log viewer apart from its widgets: entries of a log text, the reading of
// the pieces, the kinds of log, the duration field and the saved list.
#include "admin/zaqiloglogic.h"

#include <gtest/gtest.h>

namespace {

using zaqilog::LogEntry;
using zaqilog::ReadEnd;

// "date|user|action|description" of each entry, the description's CR LF shown as "/".
QStringList rowsOf(const std::vector<LogEntry>& entries)
{
    QStringList rows;
    // Replacing CR LF with "/" makes line ends visible: "line one\r\nline two\r\n" reads "line
    // one/line two/".
    for (const LogEntry& e : entries)
        rows << e.date + u'|' + e.user + u'|' + e.action + u'|' + QString(e.description).replace(QLatin1String("\r\n"), QLatin1String("/"));
    return rows;
}

struct ParseCase {
    const char* name;
    const char* text;
    QStringList rows;
};

TEST(ZaqiLogLogic, EntriesOfALogText)
{
    // Each text is parsed for March 2015: day and time come from the entry line, as "##05 10:15"
    // to " 05.03.2015  10:15". Rows come out in reverse of their order in the text, a description
    // line without a line end still gets CR LF, and a bare LF also separates lines.
    const ParseCase cases[] = {
        {"one entry with two description lines", "##05 10:15/USER1/LOGIN/\r\nline one\r\nline two\r\n",
         {" 05.03.2015  10:15|  USER1|  LOGIN|line one/line two/"}},
        {"the last line counts without a line end", "##05 10:15/USER1/LOGIN/\r\nline one\r\nline two",
         {" 05.03.2015  10:15|  USER1|  LOGIN|line one/line two/"}},
        {"an entry as the very last line", "##05 10:15/U1/A1/\n##06 11:00/U2/A2/",
         {" 06.03.2015  11:00|  U2|  A2|", " 05.03.2015  10:15|  U1|  A1|"}},
        {"the later entry is row 1", "##05 10:15/U1/A1/\r\nd1\r\n##28 23:59/U2/A2/\r\nd2\r\n",
         {" 28.03.2015  23:59|  U2|  A2|d2/", " 05.03.2015  10:15|  U1|  A1|d1/"}},
        {"lines above the first entry are dropped", "header\r\nmore\r\n##05 10:15/U1/A1/\r\nd1\r\n",
         {" 05.03.2015  10:15|  U1|  A1|d1/"}},
        {"empty lines inside a description stay", "##05 10:15/U1/A1/\r\n\r\nd1\r\n\r\n",
         {" 05.03.2015  10:15|  U1|  A1|/d1//"}},
        {"an empty month", "", {}},
        {"short entry lines give empty parts", "##\r\n##0\r\n##05 10:15/U1\r\n",
         {" 05.03.2015  10:15|  |  |", " 0.03.2015  |  |  |", " .03.2015  |  |  |"}},
    };
    // Short entry lines still make entries: "##" gives " .03.2015  " and "##0" gives " 0.03.2015
    // ". Without a slash after U1 the user stays empty, and empty parts still carry their two
    // leading blanks.
    for (const ParseCase& c : cases)
        EXPECT_EQ(rowsOf(zaqilog::parseLog(QString::fromUtf8(c.text), "03", "2015")), c.rows) << c.name;

    // Parts are looked for in the next 200 characters; a longer action has none.
    const QString longAction = QString(250, u'a');
    // The user U1 is found, but the slash that closes the 250-character action lies beyond the 200
    // characters searched, so the action is only its two blanks.
    const auto e = zaqilog::parseLog("##05 10:15/U1/" + longAction + "/\r\n", "03", "2015");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].user, "  U1");
    EXPECT_EQ(e[0].action, "  ");
}

struct ReadCase {
    const char* name;
    QStringList answers;  // "<null>" for a NULL piece
    int maxCalls;
    ReadEnd end;
    QString text;
    int calls;
};

TEST(ZaqiLogLogic, ReadsPiecesUntilTheEnd)
{
    const ReadCase cases[] = {
        {"pieces up to END", {"##05 10:15/U", "1/A1/\r\n", "END", "never"}, 100, ReadEnd::Done, "##05 10:15/U1/A1/\r\n", 3},
        {"NOK", {"a", "NOK"}, 100, ReadEnd::NotReadable, "a", 2},
        {"an empty piece ends it", {"a", "", "b", "END"}, 100, ReadEnd::Done, "a", 2},
        {"a NULL piece ends it", {"a", "<null>", "b", "END"}, 100, ReadEnd::Done, "a", 2},
        {"only END", {"END"}, 100, ReadEnd::Done, "", 1},
        {"the calls are capped", {"x", "x", "x", "x", "x", "x", "x"}, 5, ReadEnd::Capped, "xxxxx", 5},
    };
    for (const ReadCase& c : cases) {
        int next = 0;
        // Pieces are asked for until one of four ends: END gives Done and END is not kept; NOK
        // gives NotReadable and keeps the text so far; an empty or null piece gives Done; maxCalls
        // calls give Capped, so seven x answers with a cap of 5 give xxxxx after 5 calls.
        const zaqilog::ReadResult r = zaqilog::collectPieces(
            [&] {
                // Past the list each piece is x, so a read that never ends runs into the cap.
                const QString a = next < c.answers.size() ? c.answers[next] : QStringLiteral("x");
                ++next;
                // QString() is the null piece, while "" in the list stays empty but not null; both
                // end the read.
                return a == QLatin1String("<null>") ? QString() : a;
            },
            c.maxCalls);
        EXPECT_EQ(r.end, c.end) << c.name;
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.calls, c.calls) << c.name;
        // next equal to calls shows nothing is asked for after the read stops, so "never" and "b"
        // are never fetched.
        EXPECT_EQ(next, c.calls) << c.name;
    }
}

TEST(ZaqiLogLogic, KindsAndDuration)
{
    // Kinds are trimmed and empty items dropped; an empty setting gives no kinds.
    EXPECT_EQ(zaqilog::logKinds(" LONG, SHORT,,X "), (QStringList{"LONG", "SHORT", "X"}));
    EXPECT_EQ(zaqilog::logKinds(""), QStringList());
    const std::pair<const char*, const char*> durations[] = {
        {"15", "15"}, {"", "0"}, {"abc", "0"}, {"1.5", "0"}, {"-3", "-3"}, {" 7 ", "7"}, {"99999999999", "0"}};
    for (const auto& [typed, kept] : durations)
        EXPECT_EQ(zaqilog::durationText(typed), kept) << typed;
}

TEST(ZaqiLogLogic, SavedList)
{
    const QStringList headings{"Date", "User", "Action"};
    const std::vector<LogEntry> two{{" 06.03.2015  11:00", "  U2", "  A2", "second\r\n"},
                                    {" 05.03.2015  10:15", "  U1", "  A1", "\r\nfirst\r\n\r\n"}};
    // Headings come first, then for each entry its tab-joined row and one tab-led line per
    // non-empty description line; the empty lines around first are left out.
    EXPECT_EQ(zaqilog::savedLines(headings, two),
              (QStringList{"Date\tUser\tAction", " 06.03.2015  11:00\t  U2\t  A2", "\tsecond",
                           " 05.03.2015  10:15\t  U1\t  A1", "\tfirst"}));
    // Without entries one empty row follows the headings, matching the single blank row the grid
    // shows.
    EXPECT_EQ(zaqilog::savedLines(headings, {}), (QStringList{"Date\tUser\tAction", "\t\t"}));
}

}  // namespace
