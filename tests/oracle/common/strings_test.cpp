/*
 * Covers the string functions with their SQL rules: SUBSTR and INSTR positions, case mapping
 * beyond ASCII, padding and trimming, REPLACE and TRANSLATE, CHR and ASCII by code point,
 * concatenation, LIKE with escapes, SOUNDEX and the VARCHAR2 and CHAR comparisons. Throughout, an
 * empty result stands for NULL, so several checks use isNull or isEmpty instead of comparing text.
 * Positions count from 1, and negative positions count back from the end.
 */
#include "oracle/common/strings.h"

#include "support_common.h"

#include <gtest/gtest.h>

using namespace ora;

// Position 0 acts as 1. A negative position before the start, a start past the end or a length
// below 1 gives NULL. The 64-bit extremes must not overflow.
TEST(Strings, Substr)
{
    struct Case {
        const char* s;
        qint64 position, length;  // length -1: omitted
        const char* result;       // "" is NULL
    };
    const Case cases[] = {
        {"abc", 0, 2, "ab"},  {"abc", 1, 2, "ab"},  {"abc", 2, -1, "bc"}, {"abc", -2, -1, "bc"},
        {"abc", -3, 1, "a"},  {"abc", -4, 2, ""},   {"abc", 4, -1, ""},   {"abc", 3, 5, "c"},
        {"abc", 1, 0, ""},    {"abc", 1, -5, ""},   {"abcdef", -3, 2, "de"},
        {"abc", std::numeric_limits<qint64>::min(), 2, ""}, {"abc", 2, std::numeric_limits<qint64>::max(), "bc"},
    };
    for (const Case& c : cases) {
        const QString r = c.length == -1 ? substr(c.s, c.position) : substr(c.s, c.position, c.length);
        EXPECT_EQ(r, c.result) << c.s << " " << c.position << " " << c.length;
        // The result must be empty exactly when the expected text is empty, that is NULL.
        EXPECT_EQ(r.isEmpty(), *c.result == 0);
    }
}

// A negative position searches backwards from that offset from the end. On "abcabc", -3 starts at
// 4 and finds the b at 2. Matches may overlap, so the second "aa" in "aaa" is at 2, and position 0
// finds nothing.
TEST(Strings, Instr)
{
    struct Case {
        const char* s;
        const char* sub;
        qint64 position, occurrence, result;
    };
    const Case cases[] = {
        {"abcabc", "b", 1, 1, 2},  {"abcabc", "b", -1, 1, 5}, {"abcabc", "b", 1, 2, 5},
        {"abcabc", "b", 3, 1, 5},  {"abcabc", "b", 1, 3, 0},  {"abcabc", "b", -1, 2, 2},
        {"abcabc", "b", -2, 1, 5}, {"abcabc", "b", -3, 1, 2}, {"abcabc", "b", 0, 1, 0},
        {"abcabc", "x", 1, 1, 0},  {"aaa", "aa", 1, 2, 2},    {"abcabc", "bc", -1, 1, 5},
        {"abcabc", "abc", 7, 1, 0}, {"abc", "c", -1, 1, 3},   {"abc", "abcd", 1, 1, 0},
        {"abc", "a", -4, 1, 0},    {"abc", "a", std::numeric_limits<qint64>::min(), 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instr(c.s, c.sub, c.position, c.occurrence), c.result)
            << c.s << " " << c.sub << " " << c.position << " " << c.occurrence;
    // An occurrence of 0 is an error, not a miss.
    ORA_EXPECT_ERROR(instr("abc", "b", 1, 0), 1428, "ORA-01428: argument '0' is out of range");
    // The history list: the first line of a statement.
    const QString stmt = "select *\nfrom dual";
    // INSTR of a newline minus one gives the length of the first line, and SUBSTR cuts it out.
    EXPECT_EQ(substr(stmt, 1, instr(stmt, chr(10)) - 1), "select *");
}

// Case mapping follows Unicode, not just ASCII. INITCAP starts a word after blanks, hyphens and
// underscores, lowers the rest, and treats digits as part of a word, so 1st stays.
TEST(Strings, CaseBeyondAscii)
{
    EXPECT_EQ(upper("čšž abc"), "ČŠŽ ABC");
    EXPECT_EQ(lower("ČŠŽ ABC"), "čšž abc");
    EXPECT_EQ(initcap("čEŠNJA žaba-ŠOLA 1st x_y"), "Češnja Žaba-Šola 1st X_Y");
    EXPECT_EQ(textLength("čšž"), 3);
}

// Padding cuts the string when the target length is shorter and repeats the pad text as needed;
// "xy" fills five places as xyxyx.
TEST(Strings, PadAndTrim)
{
    EXPECT_EQ(lpad("abc", 2), "ab");
    EXPECT_EQ(lpad("abc", 5), "  abc");
    EXPECT_EQ(lpad("abc", 8, "xy"), "xyxyxabc");
    EXPECT_EQ(rpad("abc", 6, "xy"), "abcxyx");
    EXPECT_EQ(rpad("abc", 1), "a");
    // A length of zero or below, or a NULL pad, gives NULL.
    EXPECT_TRUE(lpad("abc", 0).isNull());
    EXPECT_TRUE(rpad("abc", -1).isNull());
    EXPECT_TRUE(lpad("abc", 5, QString()).isNull());
    // Padding a blank string returns blanks, not NULL, even though it starts all blank.
    EXPECT_EQ(lpad("  ", 12), QString(12, u' '));
    EXPECT_EQ(rpad("x", std::numeric_limits<qint64>::max()).size(), 32767);  // six blanks per level in the plan listing

    EXPECT_EQ(ltrim("  abc  "), "abc  ");
    EXPECT_EQ(rtrim("  abc  "), "  abc");
    EXPECT_EQ(ltrim("xyxzabc", "xy"), "zabc");
    EXPECT_EQ(rtrim("abcxxyx", "xy"), "abc");
    // Trimming everything leaves an empty string, which is NULL.
    EXPECT_TRUE(rtrim("   ").isNull());
    EXPECT_EQ(trim("  abc  "), "abc");
    EXPECT_EQ(trim("xxabcxx", TrimSide::Leading, "x"), "abcxx");
    EXPECT_EQ(trim("xxabcxx", TrimSide::Trailing, "x"), "xxabc");
    EXPECT_TRUE(trim("xxx", TrimSide::Both, "x").isNull());
    // TRIM accepts a single-character set only, unlike LTRIM and RTRIM.
    ORA_EXPECT_ERROR(trim("abc", TrimSide::Both, "xy"), 30001,
                     "ORA-30001: trim set should have only one character");
}

TEST(Strings, ReplaceTranslate)
{
    EXPECT_EQ(replace("vlmr.tab vlmr.x", "vlmr.", "zaqi."), "zaqi.tab zaqi.x");
    EXPECT_EQ(replace("abcabc", "b"), "acac");
    // A NULL search string leaves the text unchanged. An omitted replacement deletes matches, and
    // deleting everything gives NULL.
    EXPECT_EQ(replace("abc", QString(), "x"), "abc");
    EXPECT_TRUE(replace("bbb", "b").isNull());
    EXPECT_EQ(translate("a-b-c", "-abc", "_ABC"), "A_B_C");
    // Every digit maps to 9 and every letter to X, giving the shape of the text.
    EXPECT_EQ(translate("2KRW229", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", "9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX"),
              "9XXX999");
    EXPECT_EQ(translate("a1b2", "12", ""), "ab");  // no counterpart: deleted
    EXPECT_EQ(translate("abc", "aa", "xy"), "xbc"); // the first mapping of a character holds
    EXPECT_TRUE(translate("12", "12", "").isNull());
}

// CHR and ASCII work on Unicode code points, so č is 269. A character beyond U+FFFF counts as one
// code point, not two UTF-16 units.
TEST(Strings, ChrAsciiConcat)
{
    EXPECT_EQ(chr(10), "\n");
    EXPECT_EQ(chr(65), "A");
    EXPECT_EQ(chr(269), "č");
    EXPECT_EQ(ascii("ABC"), 65);
    EXPECT_EQ(ascii("č"), 269);
    EXPECT_EQ(ascii(QString::fromUcs4(U"\U0001F600")), 0x1F600);
    ORA_EXPECT_ERROR(chr(-1), 1428, "ORA-01428: argument '-1' is out of range");
    // Concatenation skips a NULL side and is NULL only when both are.
    EXPECT_EQ(concat("a", QString()), "a");
    EXPECT_EQ(concat(QString(), "b"), "b");
    EXPECT_TRUE(concat(QString(), QString()).isNull());
}

// Matching is case-sensitive. _ takes exactly one character, even a non-ASCII one, and % takes any
// run, including none. After the escape character only %, _ or the escape itself may follow.
TEST(Strings, Like)
{
    struct Case {
        const char* s;
        const char* pattern;
        const char* escape;
        bool match;
    };
    const Case cases[] = {
        {"SCOTT", "SC%", nullptr, true},     {"SCOTT", "sc%", nullptr, false},
        {"SCOTT", "%OT%", nullptr, true},    {"SCOTT", "S_OTT", nullptr, true},
        {"SCOTT", "S_TT", nullptr, false},   {"SCOTT", "%", nullptr, true},
        {"SCOTT", "%T", nullptr, true},      {"SCOTT", "%X%", nullptr, false},
        {"A_B", "A\\_B", "\\", true},        {"AXB", "A\\_B", "\\", false},
        {"50%", "50\\%", "\\", true},        {"505", "50\\%", "\\", false},
        {"A\\B", "A\\\\B", "\\", true},      {"abcbc", "a%bc", nullptr, true},
        {"ab", "a%%b", nullptr, true},       {"ZAQI_UTIL", "ZAQI%UTIL", nullptr, true},
        {"čšž", "_š_", nullptr, true},       {"mississippi", "%iss%ppi", nullptr, true},
        {"a", "a_", nullptr, false},         {"", "%", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(like(c.s, c.pattern, c.escape ? QString(c.escape) : QString()), c.match)
            << c.s << " LIKE " << c.pattern;
    ORA_EXPECT_ERROR(like("a", "a\\x", "\\"), 1424,
                     "ORA-01424: missing or illegal character following the escape character");
    ORA_EXPECT_ERROR(like("a", "a\\", "\\"), 1424,
                     "ORA-01424: missing or illegal character following the escape character");
    // The escape must be exactly one character; two backslashes are rejected.
    ORA_EXPECT_ERROR(like("a", "a", "\\\\"), 1425,
                     "ORA-01425: escape character must be character string of length 1");
}

// The first letter is kept even when it shares a code with the next (Pfister P236). H and W do not
// split equal codes (Ashcraft A261), and short results are padded with zeros.
TEST(Strings, Soundex)
{
    const char* cases[][2] = {{"Robert", "R163"}, {"Rupert", "R163"},   {"Ashcraft", "A261"},
                              {"Tymczak", "T522"}, {"Pfister", "P236"}, {"Lee", "L000"},
                              {"smith", "S530"},   {"Smyth", "S530"}};
    for (auto& c : cases)
        EXPECT_EQ(soundex(c[0]), c[1]) << c[0];
    // With no letters there is no code, so the result is NULL.
    EXPECT_TRUE(soundex("123").isNull());
}

// VARCHAR2 compares by code point with no blank padding, so a shorter prefix sorts first. CHAR
// pads the shorter side with blanks, so trailing blanks do not count.
TEST(Strings, Comparison)
{
    EXPECT_LT(compareVarchar2("a", "b"), 0);
    EXPECT_LT(compareVarchar2("B", "a"), 0);  // binary: upper case first
    EXPECT_LT(compareVarchar2("ab", "ab "), 0);
    EXPECT_EQ(compareVarchar2("ab", "ab"), 0);
    EXPECT_LT(compareVarchar2("z", "č"), 0);
    // Characters beyond U+FFFF sort after U+FFFD in code point order.
    EXPECT_LT(compareVarchar2(QString(QChar(0xFFFD)), QString::fromUcs4(U"\U00010000")), 0);

    EXPECT_EQ(compareChar("ab", "ab  "), 0);
    EXPECT_LT(compareChar("ab", "ab a"), 0);
    EXPECT_GT(compareChar("ab a", "ab"), 0);
    EXPECT_GT(compareChar("ab", "ab\t"), 0);  // a tab sorts below the padding blank
    // After padding, "a" becomes "a " and still sorts before "b ".
    EXPECT_LT(compareChar("a", "b "), 0);
}
