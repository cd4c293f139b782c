/*
 * Tests the conversion of values between text and typed form: display text, parsing typed input,
 * converting one type into another, and the hex helpers, each checked against exact text or the
 * exact ORA code and message. Each ValueConvert carries a session date format and a pinned clock,
 * so date parts missing from the input come out the same on every run.
 */
#include "oracle/common/convert.h"

#include "support_common.h"

#include <gtest/gtest.h>

using namespace ora;
using ora::test::I;
using ora::test::R;
using ora::test::T;

namespace {

// Time parts default to midnight, so a date built from three arguments lies at 00:00:00.
Value D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Value::date(DateTime::fromParts(y, mo, d, h, mi, s));
}

ValueConvert session(const char* dateFormat)
{
    ValueConvert c;
    c.dateFormat = dateFormat;
    // The clock is pinned to 10 February 2024, which is why "1.2" and "15" below take their
    // missing year and month from it.
    c.now = DateTime::fromParts(2024, 2, 10, 9, 0, 0);
    return c;
}

}  // namespace

TEST(ValueConvert, DisplayText)
{
    const ValueConvert dmy = session("DD.MM.YYYY");
    struct Case {
        Value v;
        const char* text;
    };
    // Number text drops the leading zero (0.5 gives ".5") and a third shows 15 digits; under
    // DD.MM.YYYY a date loses its time; text keeps its trailing blank; bytes show as uppercase
    // hex.
    const Case cases[] = {
        {Value(), ""},
        {I(42), "42"},
        {R(0.5), ".5"},
        {R(-1.0 / 3), "-.333333333333333"},
        {D(2024, 2, 1, 13, 5), "01.02.2024"},
        {T("text "), "text "},
        {Value::bytes(QByteArray::fromHex("00ff1a")), "00FF1A"},
        {Value::text("AAAR3sAAEAAAACXAAA"), "AAAR3sAAEAAAACXAAA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dmy.displayText(c.v), c.text) << c.text;
    // A converter built without a format and one given an empty format both fall back to
    // DD-MON-RR.
    EXPECT_EQ(ValueConvert().displayText(D(2024, 2, 1)), "01-FEB-24");
    EXPECT_EQ(session("").displayText(D(2024, 2, 1)), "01-FEB-24");
    EXPECT_EQ(session("YYYY-MM-DD HH24:MI").displayText(D(2024, 2, 1, 13, 5)), "2024-02-01 13:05");
}

TEST(ValueConvert, FromText)
{
    const ValueConvert dmy = session("DD.MM.YYYY");
    EXPECT_EQ(dmy.fromText("12.50", Type::Number), R(12.5));
    EXPECT_EQ(dmy.fromText("01.02.2024", Type::Date), D(2024, 2, 1));
    // One-digit day and month still read under DD.MM.YYYY, and the missing year comes from the
    // clock.
    EXPECT_EQ(dmy.fromText("1.2", Type::Date), D(2024, 2, 1));
    EXPECT_EQ(dmy.fromText("15", Type::Date), D(2024, 2, 15));  // month and year from the clock
    EXPECT_EQ(dmy.fromText("abc", Type::Varchar2), T("abc"));
    EXPECT_EQ(dmy.fromText("0aFF", Type::Raw), Value::bytes(QByteArray::fromHex("0aff")));
    // An odd count of hex digits is padded with a leading zero, so "ABC" reads as the bytes 0A BC.
    EXPECT_EQ(dmy.fromText("ABC", Type::Raw), Value::bytes(QByteArray::fromHex("0abc")));
    EXPECT_TRUE(dmy.fromText("", Type::Number).isNull());
    EXPECT_TRUE(dmy.fromText("", Type::Date).isNull());
    // A comma is not taken as the decimal separator, so "12,5" fails as an invalid number.
    ORA_EXPECT_ERROR(dmy.fromText("12,5", Type::Number), 1722, "ORA-01722: invalid number");
    // The old default date text under a session format that cannot read it.
    ORA_EXPECT_ERROR(session("YYYY-MM-DD").fromText("1.1.2000", Type::Date), 1830,
                     "ORA-01830: date format picture ends before converting entire input string");
    ORA_EXPECT_ERROR(dmy.fromText("XYZ", Type::Raw), 1465, "ORA-01465: invalid hex number");
}

TEST(ValueConvert, Convert)
{
    const ValueConvert dmy = session("DD.MM.YYYY");
    EXPECT_EQ(dmy.convert(I(5), Type::Varchar2), T("5"));
    EXPECT_EQ(dmy.convert(R(0.25), Type::Char), T(".25"));
    EXPECT_EQ(dmy.convert(D(2000, 1, 1), Type::Varchar2), T("01.01.2000"));
    EXPECT_EQ(dmy.convert(T("1.1.2000"), Type::Date), D(2000, 1, 1));
    // Blanks around the text are trimmed, and an integral number comes back as an integer value,
    // I(7).
    EXPECT_EQ(dmy.convert(T(" 7 "), Type::Number), I(7));
    EXPECT_EQ(dmy.convert(Value::bytes("\x01\x02"), Type::Varchar2), T("0102"));
    EXPECT_EQ(dmy.convert(I(5), Type::Number), I(5));
    EXPECT_TRUE(dmy.convert(Value(), Type::Number).isNull());
    // Dates and numbers do not convert into each other, and a raw target or source is named BINARY
    // in the message.
    ORA_EXPECT_ERROR(dmy.convert(D(2000, 1, 1), Type::Number), 932,
                     "ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
    ORA_EXPECT_ERROR(dmy.convert(I(1), Type::Date), 932,
                     "ORA-00932: inconsistent datatypes: expected DATE got NUMBER");
    ORA_EXPECT_ERROR(dmy.convert(I(1), Type::Raw), 932,
                     "ORA-00932: inconsistent datatypes: expected BINARY got NUMBER");
    ORA_EXPECT_ERROR(dmy.convert(Value::bytes("x"), Type::Date), 932,
                     "ORA-00932: inconsistent datatypes: expected DATE got BINARY");
}

TEST(ValueConvert, Hex)
{
    EXPECT_EQ(rawToHex(QByteArray::fromHex("deadbeef")), "DEADBEEF");
    EXPECT_EQ(hexToRaw("DeadBeef"), QByteArray::fromHex("deadbeef"));
    EXPECT_EQ(hexToRaw("F"), QByteArray::fromHex("0f"));
    ORA_EXPECT_ERROR(hexToRaw("12 3"), 1465, "ORA-01465: invalid hex number");
}
