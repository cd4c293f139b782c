// The structure comparison without a window: blocks, table lines, line ends, the limit,
// the grid and difference-file texts.
#include "schematools/cmpstrulogic.h"

#include <gtest/gtest.h>

using cmpstru::tipError;

namespace {

// A snapshot of blocks, lines joined by the line end.
QString snapshot(const QStringList& lines, const QString& lineEnd = "\r\n") { return lines.join(lineEnd) + lineEnd; }

// One comparison case: its name, the reference and current snapshot lines, and the entries that
// must result.
struct CompareCase {
    const char* name;
    QStringList reference;
    QStringList current;
    std::vector<tipError> expected;
};

// A table block: column lines, then constraint lines after "#CON" and index lines after "#IND".
// The primary key line ends in UNIQUE and the SYS_ constraint line is one that never counts.
const QStringList table1 = {"###TABLE#T1#", "ID NUMBER(10) NOT NULL", "NAME VARCHAR2(30)", "#CON",
                            "PK_T1 PRIMARY KEY(ID) UNIQUE", "SYS_C0001 CHECK(ID)", "#IND", "T1_NAME (NAME)"};

// Takes the list by value, so the constant lists stay unchanged and each call returns a new joined
// list.
QStringList with(QStringList lines, const QStringList& more) { return lines << more; }

TEST(CmpStruLogic, ComparesBlocksAndTableLines)
{
    const QStringList end = {"###END##"};
    // Entries follow the reference. Columns and constraints that are missing are named by their
    // first word only. Changed lines show "old  -->  new", and all lines of one table's entry are
    // joined by CR LF. For example, "begin null;" + CR LF + "end;" + CR LF is 11+2+4+2 = 19
    // characters; the current body is 17+2+4+2 = 25, hence "NOT EQUAL 19  25".
    const CompareCase cases[] = {
        {"equal snapshots give nothing", with(table1, end), with(table1, end), {}},
        {"a table missing from the current snapshot",
         with(table1, end),
         end,
         {{"TABLE", "T1", "DOES NOT EXISTS"}}},
        {"a table only in the current snapshot gives nothing", end, with(table1, end), {}},
        {"bodies differ only in leading blanks and line breaks",
         {"###PROCEDURE#P#", "procedure P is begin null; end;", "###END##"},
         {"###PROCEDURE#P#", "", "   ", "   procedure P is begin null; end;", "###END##"},
         {}},
        {"a changed column and a missing one",
         with(table1, end),
         {"###TABLE#T1#", "ID NUMBER(12) NOT NULL", "#CON", "PK_T1 PRIMARY KEY(ID) UNIQUE", "#IND", "T1_NAME (NAME)",
          "###END##"},
         {{"TABLE", "T1", "ID NUMBER(10) NOT NULL  -->  ID NUMBER(12) NOT NULL\r\nNAME  DOES NOT EXISTS"}}},
        {"constraint and index lines carry their prefixes",
         with(table1, end),
         {"###TABLE#T1#", "ID NUMBER(10) NOT NULL", "NAME VARCHAR2(30)", "#CON", "#IND", "T1_NAME (ID,NAME)", "###END##"},
         {{"TABLE", "T1", "CNS:PK_T1  DOES NOT EXISTS\r\nIDX:T1_NAME (NAME)  -->  T1_NAME (ID,NAME)"}}},
        {"PK_ ... UNIQUE matches the line without UNIQUE; SYS_ lines never count",
         with(table1, end),
         {"###TABLE#T1#", "ID NUMBER(10) NOT NULL", "NAME VARCHAR2(30)", "#CON", "PK_T1 PRIMARY KEY(ID)",
          "SYS_C0777 CHECK(NAME)", "#IND", "T1_NAME (NAME)", "###END##"},
         {}},
        {"a column that is gone is not found inside a longer name",
         {"###TABLE#T#", "ID NUMBER(10)", "PARENT_ID NUMBER(10)", "###END##"},
         {"###TABLE#T#", "PARENT_ID NUMBER(10)", "###END##"},
         {{"TABLE", "T", "ID  DOES NOT EXISTS"}}},
        {"each current line matches one reference line",
         {"###TABLE#T#", "A NUMBER", "A NUMBER", "###END##"},
         {"###TABLE#T#", "A NUMBER", "###END##"},
         {{"TABLE", "T", "A  DOES NOT EXISTS"}}},
        {"a differing procedure gives the two lengths (as the file holds them)",
         {"###PROCEDURE#P#", "begin null;", "end;", "###END##"},
         {"###PROCEDURE#P#", "begin null; null;", "end;", "###END##"},
         {{"PROCEDURE", "P", "NOT EQUAL 19  25"}}},
        {"a differing index block shows both bodies",
         {"###INDEX#I1#", "T1 (A)", "###END##"},
         {"###INDEX#I1#", "T1 (A,B)", "###END##"},
         {{"INDEX", "I1", "T1 (A)\r\n  -->  T1 (A,B)\r\n"}}},
        {"nothing after the end line is compared",
         {"###END##", "###TABLE#T9#", "A NUMBER"},
         {"###END##"},
         {}},
        {"a header is found only as a whole line of the current text",
         {"###TABLE#T#", "A NUMBER", "###END##"},
         {"###PROCEDURE#P#", "-- ###TABLE#T#", "###END##"},
         {{"TABLE", "T", "DOES NOT EXISTS"}}},
    };
    for (const CompareCase& c : cases) {
        // Both sides are joined with CR LF and end in one CR LF, so the lengths in the procedure
        // case count two characters per line end.
        const cmpstru::Comparison got = cmpstru::compareSnapshots(snapshot(c.reference), snapshot(c.current));
        EXPECT_EQ(got.entries, c.expected) << c.name;
        // No case here comes near the 500-entry limit.
        EXPECT_FALSE(got.limitReached) << c.name;
    }
}

// The same pair with CR LF, CR alone and LF alone, in any mix, gives the same entries.
TEST(CmpStruLogic, LineEndsDoNotMatter)
{
    const QStringList reference = with(table1, {"###PACKAGE#K#", "package K is", "  x number;", "end;", "###END##"});
    const QStringList current = {"###TABLE#T1#", "ID NUMBER(10)", "#CON", "PK_T1 PRIMARY KEY(ID)", "#IND",
                                 "###PACKAGE#K#", "package K is", "  x number;", "end;", "###END##"};
    const std::vector<tipError> expected = {
        {"TABLE", "T1",
         "ID NUMBER(10) NOT NULL  -->  ID NUMBER(10)\r\nNAME  DOES NOT EXISTS\r\nIDX:T1_NAME  DOES NOT EXISTS"}};
    // All nine pairs of reference and current line ends must give the same single entry. The
    // package body, equal on both sides, must not report a difference.
    for (const char* refEnd : {"\r\n", "\r", "\n"})
        for (const char* curEnd : {"\r\n", "\r", "\n"}) {
            const auto got = cmpstru::compareSnapshots(snapshot(reference, refEnd), snapshot(current, curEnd));
            EXPECT_EQ(got.entries, expected) << QByteArray(refEnd).toHex().constData() << " / "
                                             << QByteArray(curEnd).toHex().constData();
        }
}

TEST(CmpStruLogic, ALastHeaderWithoutLineBreakEndsTheComparisonAfterItsBlock)
{
    // The reference's last header has no line break after it. It still counts as a table missing
    // from the current text, and nothing more is compared after it.
    const auto got = cmpstru::compareSnapshots("###TABLE#T1#\r\nA NUMBER\r\n###TABLE#T2#", "###TABLE#T1#\r\nA NUMBER");
    EXPECT_EQ(got.entries, (std::vector<tipError>{{"TABLE", "T2", "DOES NOT EXISTS"}}));
    // A lone header with no body on both sides gives no entry.
    EXPECT_TRUE(cmpstru::compareSnapshots("###TABLE#T1#", "###TABLE#T1#").entries.empty());
}

TEST(CmpStruLogic, FewerThanThreeHashesAreTextOfTheBlock)
{
    // "##", "#" and "X#" are not headers, so they are compared as body lines; "#CON" with one hash
    // still starts the constraint lines.
    const QString reference = snapshot({"###TABLE#T1#", "A ## B", "#CON", "X#", "###TABLE#T2#", "C", "##"});
    EXPECT_TRUE(cmpstru::compareSnapshots(reference, reference).entries.empty());
    // "A ## B" and "A # B" share the first word A, so they show as a change. "##" and "#" share no
    // first word, so "##" is missing and the extra "#" in the current text is ignored.
    const QString current = snapshot({"###TABLE#T1#", "A # B", "#CON", "X#", "###TABLE#T2#", "C", "#"});
    EXPECT_EQ(cmpstru::compareSnapshots(reference, current).entries,
              (std::vector<tipError>{{"TABLE", "T1", "A ## B  -->  A # B"}, {"TABLE", "T2", "##  DOES NOT EXISTS"}}));
}

TEST(CmpStruLogic, ALargeBlockIsReadToItsEnd)
{
    QStringList body = {"###PACKAGE BODY#BIG#"};
    // 20000 long lines make a block of more than 200000 characters, which must be read to its end
    // so that equal texts give no entry.
    for (int i = 0; i < 20000; ++i)
        body << QString("  x%1 := x%1 + 1; -- some text to make the line long").arg(i);
    const QString text = snapshot(body + QStringList{"###END##"});
    ASSERT_GT(text.size(), 200000);
    EXPECT_TRUE(cmpstru::compareSnapshots(text, text).entries.empty());
}

TEST(CmpStruLogic, StopsAfterTheLimit)
{
    QStringList reference;
    // 501 tables, none of them in the current text, give 501 candidate entries.
    for (int i = 1; i <= 501; ++i)
        reference << QString("###TABLE#T%1#").arg(i) << "A NUMBER";
    const auto got = cmpstru::compareSnapshots(snapshot(reference), "###END##\r\n");
    EXPECT_TRUE(got.limitReached);
    ASSERT_EQ(got.entries.size(), 500u);
    EXPECT_EQ(got.entries.back().ime, "T500");

    // The first 1000 lines are 500 tables, so exactly 500 entries are found and the limit counts
    // as not reached.
    const auto exactly = cmpstru::compareSnapshots(snapshot(reference.mid(0, 1000)), "###END##\r\n");
    EXPECT_FALSE(exactly.limitReached) << "500 differences fit";
    EXPECT_EQ(exactly.entries.size(), 500u);
}

TEST(CmpStruLogic, SlovenianTexts)
{
    // forLanguage(true) gives the Slovenian message texts. Here "x" + CR LF is 3 characters and
    // "yy" + CR LF is 4, hence the pair 3 and 4. Entries keep the reference's order.
    const auto texts = cmpstru::CompareTexts::forLanguage(true);
    const auto got = cmpstru::compareSnapshots(snapshot({"###TABLE#T#", "A NUMBER", "###FUNCTION#F#", "x", "###END##"}),
                                               snapshot({"###FUNCTION#F#", "yy", "###END##"}), texts);
    EXPECT_EQ(got.entries, (std::vector<tipError>{{"TABLE", "T", "NE OBSTAJA"}, {"FUNCTION", "F", "NI ENAKO 3  4"}}));
}

TEST(CmpStruLogic, GridAndMemoTexts)
{
    const tipError three{"TABLE", "T", "A  -->  B\r\nC  DOES NOT EXISTS\r\nIDX:I  DOES NOT EXISTS"};
    // The grid text is the first line plus " ....." when more follow; the memo text has its CR LF
    // breaks turned into LF.
    EXPECT_EQ(cmpstru::gridText(three), "A  -->  B .....");
    EXPECT_EQ(cmpstru::memoText(three), "A  -->  B\nC  DOES NOT EXISTS\nIDX:I  DOES NOT EXISTS");
    const tipError one{"TABLE", "T", "DOES NOT EXISTS"};
    EXPECT_EQ(cmpstru::gridText(one), "DOES NOT EXISTS");
}

TEST(CmpStruLogic, DifferenceFile)
{
    const std::vector<tipError> entries = {{"TABLE", "T1", "DOES NOT EXISTS"},
                                           {"TABLE", "T2", "A NUMBER  -->  A NUMBER(5)\r\nB  DOES NOT EXISTS"}};
    // Difference-file lines: the heading lines, then for each entry "TYPE NAME  " followed by each
    // of its lines indented by six blanks.
    EXPECT_EQ(cmpstru::differenceFileLines({"ACME d.o.o.", "Ljubljana"}, entries),
              (QStringList{"ACME d.o.o.", "Ljubljana", "TABLE T1  ", "      DOES NOT EXISTS", "TABLE T2  ",
                           "      A NUMBER  -->  A NUMBER(5)", "      B  DOES NOT EXISTS"}));
}

TEST(CmpStruLogic, HeaderParts)
{
    const struct {
        const char* header;
        const char* tip;
        const char* ime;
    } cases[] = {{"###TABLE#T1#", "TABLE", "T1"},
                 {"###PACKAGE BODY#PCK#", "PACKAGE BODY", "PCK"},
                 {"###TABLE#NOEND", "TABLE", "NOEND"},
                 {"###ODD", "ODD", ""}};
    for (const auto& c : cases) {
        // A header splits at its hashes into type and name. With no closing hash the name runs to
        // the end, and with no second hash the name is empty.
        const tipError e = cmpstru::headerParts(QString(c.header));
        EXPECT_EQ(e.tip, c.tip) << c.header;
        EXPECT_EQ(e.ime, c.ime) << c.header;
    }
}

}  // namespace
