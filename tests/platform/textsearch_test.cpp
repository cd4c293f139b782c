#include "platform/textsearch.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(TextSearch, FindNextFromTheSelection)
{
    const QString text = "Begin x := begin_2; BEGIN null; end;";
    //                    0         1         2         3
    //                    0123456789012345678901234567890123456
    const struct {
        int selStart, selLength;
        SearchOptions options;
        int start;
        bool wrapped;
    } cases[] = {
        {0, 0, {"begin"}, 0, false},                    // at the caret itself
        {0, 5, {"begin"}, 11, false},                   // a selected match is passed over
        {0, 5, {"begin", false, true}, 20, false},      // whole word skips begin_2
        {0, 5, {"begin", true}, 11, false},             // match case
        {12, 0, {"begin", true}, 11, true},             // ... wraps round to the only one
        {21, 0, {"begin"}, 0, true},                    // past the last: wraps to the first
        {36, 0, {"begin", false, false, false}, 20, false},  // backward from the end
        {20, 5, {"begin", false, false, false}, 11, false},  // backward passes the selection
        {3, 0, {"begin", false, false, false}, 20, true},    // backward wraps to the last
        {5, 0, {"egin", false, true}, -1, false},       // no whole word
        {0, 0, {""}, -1, false},                        // empty text finds nothing
        {0, 0, {"not there"}, -1, false},
        {0, 0, {"x := begin_2; BEGIN null; end; and more"}, -1, false},  // longer than what is left
    };
    for (const auto& c : cases) {
        const SearchMatch m = findNextMatch(text, c.selStart, c.selLength, c.options);
        EXPECT_EQ(m.start, c.start) << c.options.text.toStdString() << " from " << c.selStart;
        EXPECT_EQ(m.wrapped, c.wrapped) << c.options.text.toStdString() << " from " << c.selStart;
        if (m.found()) {
            EXPECT_EQ(m.length, c.options.text.size());
        }
    }
}

TEST(TextSearch, IdentifierCharactersBoundWholeWords)
{
    const SearchOptions word{"x", false, true};
    EXPECT_EQ(allMatches("x x_1 x$ #x x, (x) \xC4\x8Dx", word), QList<int>({0, 12, 16}));
    EXPECT_TRUE(isMatchAt("a x b", 2, 1, word));
    EXPECT_FALSE(isMatchAt("a xb", 2, 1, word));
    EXPECT_FALSE(isMatchAt("a X b", 2, 1, {"x", true, true}));
    EXPECT_TRUE(isMatchAt(QString::fromUtf8("ŠKOLA"), 0, 5, {QString::fromUtf8("škola")}));
    EXPECT_FALSE(isMatchAt("abc", 0, 2, {"abc"}));  // a selection shorter than the text
}

TEST(TextSearch, ReplaceAllReplacesEachMatchOnce)
{
    const struct {
        const char* text;
        SearchOptions options;
        const char* replacement;
        const char* result;
        int count;
    } cases[] = {
        {"aaaa", {"aa"}, "a", "aa", 2},                  // matches do not overlap
        {"ab ab", {"ab"}, "xab", "xab xab", 2},          // the replacement is not searched again
        {"v_id id ID", {"id", false, true}, "ident", "v_id ident ident", 2},
        {"v_id id ID", {"id", true}, "", "v_  ID", 2},
        {"nothing", {"x"}, "y", "nothing", 0},
        {"abc", {""}, "y", "abc", 0},
    };
    for (const auto& c : cases) {
        const ReplaceAllResult r = replaceAllMatches(c.text, c.options, c.replacement);
        EXPECT_EQ(r.text, c.result) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
    }
}

}  // namespace
