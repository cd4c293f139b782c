/*
 * Exercises the number format models of TO_CHAR and TO_NUMBER. Each case pairs a value with a
 * model and compares the exact output string, padding included, or parses text with a model and
 * checks both the value and its kind. Malformed models must raise 1481 from toCharNumber, and text
 * that does not match its model must raise 1722 from toNumber.
 */
#include "oracle/common/numformat.h"

#include "support_common.h"

#include <gtest/gtest.h>

using namespace ora;
using ora::test::I;
using ora::test::R;

// Without FM the output is padded on the left to a fixed width, one position more than the digits
// for the sign: "999" always gives four characters, so 5 and -5 line up. A 0 forces digits that a
// 9 would blank, so 0 under 999.99 gives .00 but under 990.99 gives 0.00. -0.001 under 9.99 rounds
// to zero and loses its minus sign.
TEST(NumberFormat, ToChar)
{
    struct Case {
        Value n;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {I(5), "999", "   5"},
        {I(-5), "999", "  -5"},
        {I(0), "999", "   0"},
        {I(0), "999.99", "    .00"},
        {I(0), "990.99", "   0.00"},
        {R(0.5), "999.99", "    .50"},
        {R(0.5), "990.99", "   0.50"},
        {R(-0.001), "9.99", "  .00"},
        {R(-0.2), "99.99", "  -.20"},
        {R(-1234.5), "9,999.99", "-1,234.50"},
        {R(1234.5), "9G999D99", " 1,234.50"},
        {I(5), "9,999", "     5"},
        {I(12), "999,999.99", "      12.00"},
        {I(1234567), "999,999,999", "   1,234,567"},
        {R(1.5), "9", " 2"},
        // Too large for the format: '#' over the whole width.
        {I(1000), "999", "####"},
        {R(999.995), "999.99", "#######"},
        {I(-1000), "FM999", "####"},
        // Zeros.
        {I(5), "0999", " 0005"},
        {I(-5), "0999", "-0005"},
        {I(5), "9099", "  005"},
        // Dollar and signs.
        {I(123), "$9,999", "   $123"},
        {I(-123), "$9,999", "  -$123"},
        {I(5), "S999", "  +5"},
        {I(-5), "S999", "  -5"},
        {I(5), "999S", "  5+"},
        {I(-5), "999S", "  5-"},
        {I(-5), "999MI", "  5-"},
        {I(5), "999MI", "  5 "},
        {I(-5), "999PR", "  <5>"},
        {I(5), "999PR", "   5 "},
        // Fill mode.
        {R(1.5), "FM9.99", "1.5"},
        {I(1), "FM9.99", "1."},
        {I(1), "FM9.00", "1.00"},
        {R(0.5), "FM999.99", ".5"},
        {I(0), "FM999.99", "0."},
        {R(-1234.5), "FM9,999.99", "-1,234.5"},
        {I(-5), "FM999MI", "5-"},
        {I(5), "fm999pr", "5"},
        // Blank for a zero integer part.
        {I(0), "B999", "    "},
        {R(0.5), "B9.99", "  .50"},
        {R(0.5), "B0.99", "  .50"},
        {I(7), "B999", "   7"},
        // Scientific.
        {I(1234), "9.99EEEE", " 1.23E+03"},
        {R(-0.000123), "9.9EEEE", "-1.2E-04"},
        {I(0), "9.99EEEE", " 0.00E+00"},
        {R(9.999), "9.99EEEE", " 1.00E+01"},
        {R(1e100), "9.9EEEE", " 1.0E+100"},
        {I(1234), "FM9.99EEEE", "1.23E+03"},
        // Hexadecimal.
        {I(255), "XX", " FF"},
        {I(255), "xx", " ff"},
        {I(255), "0XXX", "00FF"},
        {I(255), "FMXXXX", "FF"},
        {R(254.6), "XX", " FF"},
        {I(256), "XX", "###"},
        {I(-1), "XX", "###"},
        // V shifts the point.
        {R(12.3), "99V9", " 123"},
        {R(12.34), "99V9", " 123"},
        {R(0.5), "9V99", "  50"},
    };
    // The model and the expected text are streamed so a failing case shows both.
    for (const Case& c : cases)
        EXPECT_EQ(toCharNumber(c.n, c.format), c.text) << c.format << " " << c.text;
}

// Rejected models include repeated or misplaced points and separators, sign elements in the middle
// or twice, EEEE not at the end, X mixed with 9 or a point, duplicated $ or B, and a bare FM.
TEST(NumberFormat, InvalidFormats)
{
    for (const char* f : {"9.9.9", "9.9,9", ",999", "99S9", "MI999", "999MIS", "ABC", "9EEEE9", "XX9",
                          "X.X", "$$99", "FM", "9V9.9", "S99S", "BB9", "9,99EEEE", "C999"})
        ORA_EXPECT_ERROR(toCharNumber(I(1), f), 1481, "ORA-01481: invalid number format model") << f;
}

// Group separators in the text are optional when the model has them but not accepted when it has
// none. Whole results come back as integers, even from 1.23E+03.
TEST(NumberFormat, ToNumber)
{
    struct Case {
        const char* text;
        const char* format;
        Value n;
    };
    const Case cases[] = {
        {"1,234.50", "9,999.99", R(1234.5)},
        {"1234.50", "9,999.99", R(1234.5)},
        {"$1,234.50", "$9,999.99", R(1234.5)},
        {"-12", "99", I(-12)},
        {" 12 ", "999", I(12)},
        {"12-", "99MI", I(-12)},
        {"12", "99MI", I(12)},
        {"<12>", "99PR", I(-12)},
        {"+12", "S99", I(12)},
        {"12-", "99S", I(-12)},
        {"FF", "XX", I(255)},
        {"ff", "XX", I(255)},
        {"1.23E+03", "9.99EEEE", I(1230)},
        {"123", "99V9", R(12.3)},
        {".5", "9.9", R(0.5)},
    };
    for (const Case& c : cases) {
        const Value v = toNumber(c.text, c.format);
        EXPECT_EQ(v, c.n) << c.text << " " << c.format;
        // The kind is checked apart from the value, so 12 parsed as a real would still fail.
        EXPECT_EQ(v.kind(), c.n.kind()) << c.text << " " << c.format;
    }
    // A null string gives NULL instead of an error.
    EXPECT_TRUE(toNumber(QString(), "999").isNull());
    // Each pair breaks the model: too many digits, a missing sign for S, an unclosed bracket for
    // PR, no exponent for EEEE, or no digits at all.
    const char* bad[][2] = {{"123", "99"}, {"1.5", "99"}, {"1.555", "9.99"}, {"abc", "999"},
                            {"1,234", "9999"}, {"FFF", "XX"}, {"12", "S99"}, {"<12", "99PR"},
                            {"1.5", "9.9EEEE"}, {"-", "999"}};
    for (auto& b : bad)
        ORA_EXPECT_ERROR(toNumber(b[0], b[1]), 1722, "ORA-01722: invalid number") << b[0] << " " << b[1];
}
