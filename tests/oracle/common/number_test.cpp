/*
 * Checks the number layer against NUMBER behaviour: turning values into text and back, rounding
 * and truncation, MOD and friends, powers and logarithms, exact arithmetic beyond 64-bit integers
 * and doubles, fitting to a precision and scale, and ordering. Values are built with the shared
 * test helpers or parsed from text. Results are compared either as Values, with kind() checked
 * where the representation matters, or through numberText so every printed digit counts. Error
 * cases pass the expected ORA code and full message to ORA_EXPECT_ERROR.
 */
#include "oracle/common/number.h"

#include "support_common.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ora;
using ora::test::I;
using ora::test::R;

// Reals lose their binary noise (0.1 + 0.2 prints .3, 1/3 prints fifteen 3s), while whole values
// such as 9007199254740991 keep every digit. Full text is expected up to 64 characters and E
// notation beyond that. 1e63 gives 64 digits, but -1e63 would need 65 with its sign and becomes
// -1E+63. Likewise 1.5e-62 fits as a point, 61 zeros and 15, and 1.5e-63 does not.
TEST(NumberText, AsOracleShowsIt)
{
    struct Case {
        Value n;
        const char* text;
    };
    // Leading zeros before the point are never printed, so 0.5 shows as .5 and -0.5 as -.5.
    const Case cases[] = {
        {I(0), "0"},
        {I(123), "123"},
        {I(-5), "-5"},
        {I(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {R(0.5), ".5"},
        {R(-0.5), "-.5"},
        {R(0.1 + 0.2), ".3"},
        {R(1.0 / 3), ".333333333333333"},
        {R(2.0 / 3), ".666666666666667"},
        {R(-1234.5), "-1234.5"},
        {R(100.0), "100"},
        {R(1e20), "100000000000000000000"},
        {R(1.5e-10), ".00000000015"},
        {R(123456789.123), "123456789.123"},
        {R(9007199254740991.0), "9007199254740991"},
        {R(1e15 + 0.5), "1000000000000000"},
        {R(1e39), "1000000000000000000000000000000000000000"},
        {R(-1e38), "-100000000000000000000000000000000000000"},
        {R(1e40), "10000000000000000000000000000000000000000"},
        {R(-1e39), "-1000000000000000000000000000000000000000"},
        {R(1e63), "1000000000000000000000000000000000000000000000000000000000000000"},
        {R(1e64), "1E+64"},
        {R(-1e63), "-1E+63"},
        {R(1.5e-38), ".000000000000000000000000000000000000015"},
        {R(1.5e-39), ".0000000000000000000000000000000000000015"},
        {R(1.5e-62), ".000000000000000000000000000000000000000000000000000000000000015"},
        {R(1.5e-63), "1.5E-63"},
        {R(-1.5e-70), "-1.5E-70"},
        {R(1.25e100), "1.25E+100"},
    };
    // The expected text is streamed after a failure so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.n), c.text) << c.text;
}

// The parser picks the narrowest kind. Whole results such as "5.", "1.0", "1e3" and "-0" come back
// as integers, and short fractions come back as reals. Digit strings past 64 bits, or with 20
// significant digits like "1234567890.1234567891", come back as exact decimals.
// 9223372036854775807 still stays an integer.
TEST(NumberText, ParsesNumberText)
{
    struct Case {
        const char* text;
        Value n;
    };
    const Case cases[] = {
        {"12", I(12)},
        {"  12 ", I(12)},
        {"-3.5", R(-3.5)},
        {"+.5", R(0.5)},
        {"5.", I(5)},
        {"1.0", I(1)},
        {"1e3", I(1000)},
        {"1.5E-2", R(0.015)},
        {"-0", I(0)},
        {"007", I(7)},
        {"12345678901234567890", Value::decimal("12345678901234567890")},
        {"12345678901234567890123", Value::decimal("12345678901234567890123")},
        {"1234567890.1234567891", Value::decimal("1234567890.1234567891")},
        {"-0.00001234567890123456789", Value::decimal("-.00001234567890123456789")},
        {"1.5e30", R(1.5e30)},
        {"9223372036854775807", I(9223372036854775807LL)},
    };
    for (const Case& c : cases) {
        const Value v = parseNumber(c.text);
        // Kind is checked on its own, so each case pins down which representation the parser chose
        // as well as the number.
        EXPECT_EQ(v.kind(), c.n.kind()) << c.text;
        EXPECT_EQ(v, c.n) << c.text;
    }
    // A null string parses to NULL, while a blank string below is an invalid number.
    EXPECT_TRUE(parseNumber(QString()).isNull());
    // Each of these lacks digits, has stray characters or has an incomplete exponent or sign, and
    // must raise 1722 instead of parsing a prefix.
    for (const char* bad : {".", "abc", "1 2", "1e", "--1", " ", "1,5", "0x10", "1e+", "+"})
        ORA_EXPECT_ERROR(parseNumber(bad), 1722, "ORA-01722: invalid number") << bad;
    // 1e200 is beyond range and raises 1426, although 1e100 and 1e110 parse elsewhere in this
    // file.
    ORA_EXPECT_ERROR(parseNumber("1e200"), 1426, "ORA-01426: numeric overflow");
}

TEST(NumberFunctions, RoundAndTrunc)
{
    struct Case {
        Value n;
        int places;
        Value round, trunc;
    };
    const Case cases[] = {
        {R(2.5), 0, I(3), I(2)},
        {R(-2.5), 0, I(-3), I(-2)},
        {R(-2.7), 0, I(-3), I(-2)},
        {R(2.675), 2, R(2.68), R(2.67)},
        {R(1.005), 2, R(1.01), I(1)},
        {R(1234.5678), -2, I(1200), I(1200)},
        {I(1250), -2, I(1300), I(1200)},
        {I(-1250), -2, I(-1300), I(-1200)},
        {I(49), -2, I(0), I(0)},
        {I(7), 2, I(7), I(7)},
        {R(0.29 * 100), 0, I(29), I(29)},
        {R(9.995), 2, I(10), R(9.99)},
    };
    // The message shows the number in NUMBER text plus the places, because several inputs are
    // computed reals.
    for (const Case& c : cases) {
        EXPECT_EQ(roundNumber(c.n, c.places), c.round) << numberText(c.n).toStdString() << "," << c.places;
        EXPECT_EQ(truncNumber(c.n, c.places), c.trunc) << numberText(c.n).toStdString() << "," << c.places;
    }
}

// MOD keeps the dividend's sign (-7 mod 3 is -1, 7 mod -3 is 1) and returns the dividend when the
// divisor is zero.
TEST(NumberFunctions, ModSignCeilFloorAbs)
{
    EXPECT_EQ(modNumber(I(-7), I(3)), I(-1));
    EXPECT_EQ(modNumber(I(7), I(-3)), I(1));
    EXPECT_EQ(modNumber(I(7), I(0)), I(7));
    // Binary floating point would leave almost 0.1 here; the expected 0 shows the remainder is
    // taken on decimal values.
    EXPECT_EQ(modNumber(R(1.1), R(0.1)), I(0));
    EXPECT_EQ(modNumber(R(-7.5), I(2)), R(-1.5));
    EXPECT_EQ(modNumber(R(5.5), R(0.0)), R(5.5));
    // The 64-bit minimum mod -1 must give 0 without overflowing the integer division.
    EXPECT_EQ(modNumber(I(std::numeric_limits<qint64>::min()), I(-1)), I(0));

    EXPECT_EQ(signNumber(R(-0.1)), I(-1));
    EXPECT_EQ(signNumber(I(0)), I(0));
    EXPECT_EQ(signNumber(I(9)), I(1));
    // CEIL and FLOOR return integers, moving toward positive and negative infinity respectively.
    EXPECT_EQ(ceilNumber(R(1.2)), I(2));
    EXPECT_EQ(ceilNumber(R(-1.2)), I(-1));
    EXPECT_EQ(floorNumber(R(-1.2)), I(-2));
    EXPECT_EQ(floorNumber(R(0.29 * 100)), I(29));  // 28.999999999999996 in binary
    EXPECT_EQ(absNumber(R(-2.5)), R(2.5));
    EXPECT_EQ(absNumber(I(-3)), I(3));
}

// Integer powers stay exact where they fit (2^10 is 1024, (-2)^3 is -8), and 10^20, past 64 bits,
// equals the real 1e20. Error 1428 quotes the offending argument in numberText form, hence '-.5'.
TEST(NumberFunctions, PowerRootsLogs)
{
    EXPECT_EQ(powerNumber(I(2), I(10)), I(1024));
    EXPECT_EQ(powerNumber(I(2), I(-1)), R(0.5));
    EXPECT_EQ(powerNumber(I(-2), I(3)), I(-8));
    EXPECT_EQ(powerNumber(I(4), R(0.5)), I(2));
    EXPECT_EQ(powerNumber(I(10), I(20)), R(1e20));
    // A negative base with a fractional exponent, and zero to a negative power, are both out of
    // range.
    ORA_EXPECT_ERROR(powerNumber(I(-2), R(0.5)), 1428, "ORA-01428: argument '-2' is out of range");
    ORA_EXPECT_ERROR(powerNumber(I(0), I(-1)), 1428, "ORA-01428: argument '0' is out of range");
    EXPECT_EQ(sqrtNumber(I(16)), I(4));
    ORA_EXPECT_ERROR(sqrtNumber(I(-1)), 1428, "ORA-01428: argument '-1' is out of range");
    ORA_EXPECT_ERROR(sqrtNumber(R(-0.5)), 1428, "ORA-01428: argument '-.5' is out of range");
    EXPECT_EQ(expNumber(I(0)), I(1));
    EXPECT_EQ(lnNumber(I(1)), I(0));
    // ln(10) is 2.302585092994045684017991454684364207601..., so 39 significant digits are kept.
    // The last kept digit is 0, the digit after it rounds down, and the trailing 0 is dropped,
    // leaving 38.
    EXPECT_EQ(numberText(lnNumber(I(10))), "2.3025850929940456840179914546843642076");
    ORA_EXPECT_ERROR(lnNumber(I(0)), 1428, "ORA-01428: argument '0' is out of range");
    EXPECT_EQ(logNumber(I(10), I(100)), I(2));
    EXPECT_EQ(logNumber(I(2), I(8)), I(3));
    ORA_EXPECT_ERROR(logNumber(I(1), I(8)), 1428, "ORA-01428: argument '1' is out of range");
    ORA_EXPECT_ERROR(logNumber(I(10), I(-8)), 1428, "ORA-01428: argument '-8' is out of range");
    // exp(1000) is far beyond the NUMBER range, so it overflows instead of giving infinity.
    ORA_EXPECT_ERROR(expNumber(I(1000)), 1426, "ORA-01426: numeric overflow");
}

// Overflow of 64-bit integers promotes to an exact decimal instead of wrapping. Both max + 1 and
// min / -1 give 9223372036854775808.
TEST(NumberFunctions, Arithmetic)
{
    EXPECT_EQ(addNumbers(I(2), I(3)), I(5));
    EXPECT_EQ(addNumbers(I(std::numeric_limits<qint64>::max()), I(1)), Value::decimal("9223372036854775808"));
    EXPECT_EQ(subtractNumbers(R(0.5), R(0.25)), R(0.25));
    EXPECT_EQ(multiplyNumbers(R(2.5), I(2)), I(5));
    // Division gives an integer when exact (8 / 2) and a real otherwise (7 / 2).
    EXPECT_EQ(divideNumbers(I(7), I(2)), R(3.5));
    EXPECT_EQ(divideNumbers(I(8), I(2)), I(4));
    EXPECT_EQ(divideNumbers(I(std::numeric_limits<qint64>::min()), I(-1)), Value::decimal("9223372036854775808"));
    EXPECT_EQ(negateNumber(I(4)), I(-4));
    // A zero divisor raises 1476 for integer and real operands alike, unlike MOD.
    ORA_EXPECT_ERROR(divideNumbers(I(1), I(0)), 1476, "ORA-01476: divisor is equal to zero");
    ORA_EXPECT_ERROR(divideNumbers(R(1.5), R(0.0)), 1476, "ORA-01476: divisor is equal to zero");
}

// Numbers beyond a 64-bit integer and a double stay exact to 40 significant digits.
TEST(NumberFunctions, ExactDecimalArithmetic)
{
    // Operands are parsed from text so long digit strings stay exact decimals and never pass
    // through a double.
    const auto D = [](const char* t) { return parseNumber(QString::fromLatin1(t)); };
    using Op = Value (*)(const Value&, const Value&);
    struct Case {
        Op op;
        const char* a;
        const char* b;
        const char* result;
    };
    // For 1 / 30 the leading 0 shares the first base-100 pair with the first 3, so 39 threes
    // follow the point. 0.1 / 7 is limited the same way and its last digit rounds up to 3.
    const Case cases[] = {
        {addNumbers, "12345678901234567890123", "1", "12345678901234567890124"},
        {addNumbers, "9223372036854775807", "9223372036854775807", "18446744073709551614"},
        {addNumbers, "1234567890.1234567891", "-1234567890", ".1234567891"},
        {addNumbers, "0.1", "0.2", ".3"},
        {addNumbers, "1e100", "1e-100", "1E+100"},
        {subtractNumbers, "12345678901234567890123", "12345678901234567890122", "1"},
        {subtractNumbers, "-9223372036854775807", "2", "-9223372036854775809"},
        {multiplyNumbers, "123456789012345678", "1000", "123456789012345678000"},
        {multiplyNumbers, "1234567890.1234567891", "-2", "-2469135780.2469135782"},
        {multiplyNumbers, "99999999999999999999", "99999999999999999999", "9999999999999999999800000000000000000001"},
        {divideNumbers, "12345678901234567890123", "10", "1234567890123456789012.3"},
        {divideNumbers, "1", "3.0000000000000000001", ".3333333333333333333222222222222222222226"},
        // Oracle keeps 20 base-100 digits: 40 decimal digits, 39 when the first is alone in its pair.
        {divideNumbers, "1", "3", ".3333333333333333333333333333333333333333"},
        {divideNumbers, "-2", "3", "-.6666666666666666666666666666666666666667"},
        {divideNumbers, "10", "3", "3.33333333333333333333333333333333333333"},
        {divideNumbers, "1", "30", ".0333333333333333333333333333333333333333"},
        {divideNumbers, "0.1", "7", ".0142857142857142857142857142857142857143"},
        {divideNumbers, "7", "0.5", "14"},
        {powerNumber, "2", "100", "1267650600228229401496703205376"},
        {powerNumber, "2", "-3", ".125"},
        {powerNumber, "1.5", "3", "3.375"},
        {powerNumber, "-3", "41", "-36472996377170786403"},
        {divideNumbers, "24691357802469135782", "2", "12345678901234567891"},
        {modNumber, "-9223372036854775808", "3", "-2"},
        {modNumber, "12345678901234567890123", "7", "3"},
        {modNumber, "-12345678901234567890123", "10", "-3"},
    };
    // Results are compared as text so every kept digit and the final rounding are checked.
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.op(D(c.a), D(c.b))), c.result) << c.a << " " << c.b;
    // 25 significant digits: too many for a 64-bit integer or a double.
    const Value big = D("12345678901234567890123.45");
    // .45 rounded to one place goes half up to .5 on the exact value.
    EXPECT_EQ(numberText(roundNumber(big, 1)), "12345678901234567890123.5");
    EXPECT_EQ(numberText(truncNumber(big, -3)), "12345678901234567890000");
    // CEIL of a negative moves toward zero and FLOOR away from it, on the exact decimal.
    EXPECT_EQ(numberText(ceilNumber(negateNumber(big))), "-12345678901234567890123");
    EXPECT_EQ(numberText(floorNumber(negateNumber(big))), "-12345678901234567890124");
    EXPECT_EQ(numberText(absNumber(negateNumber(big))), "12345678901234567890123.45");
    EXPECT_EQ(signNumber(negateNumber(big)), I(-1));
    // sqrt(2) keeps 39 digits because its leading 1 is alone in its base-100 pair.
    EXPECT_EQ(numberText(sqrtNumber(I(2))), "1.41421356237309504880168872420969807857");
    EXPECT_EQ(sqrtNumber(I(16)), I(4));
    EXPECT_EQ(numberText(sqrtNumber(D("2.25"))), "1.5");
    // Negating this decimal lands exactly on the 64-bit minimum and is expected back as an
    // integer.
    EXPECT_EQ(negateNumber(D("9223372036854775808")), I(std::numeric_limits<qint64>::min()));
    // NUMBER(20,10) keeps ten fractional digits, so the trailing 2 is rounded away.
    EXPECT_EQ(numberText(fitNumber(D("1234567890.12345678912"), 20, 10)), "1234567890.1234567891");
    // Eleven integer digits exceed the 20 - 10 = 10 allowed before the point.
    ORA_EXPECT_ERROR(fitNumber(D("12345678901.1234567891"), 20, 10), 1438,
                     "ORA-01438: value larger than specified precision allowed for this column");
    ORA_EXPECT_ERROR(divideNumbers(big, I(0)), 1476, "ORA-01476: divisor is equal to zero");
    // About 1.2e132 is past the range in which exp(290), near 8.8e125, still fits.
    ORA_EXPECT_ERROR(multiplyNumbers(D("1e110"), D("12345678901234567890123")), 1426, "ORA-01426: numeric overflow");
    // Comparison and the sort key agree with the numbers' order across every kind.
    const char* ordered[] = {"-12345678901234567890124", "-12345678901234567890123", "-9223372036854775808",
                             "-1.5", "-.12345678901234567891", "0", ".12345678901234567891", "1",
                             "1.00000000000000000001", "9223372036854775807", "12345678901234567890123", "1e30"};
    // Every pair is checked both ways and against itself. The list mixes integers, reals and
    // decimals, so comparisons cross kinds.
    for (size_t i = 0; i < std::size(ordered); ++i)
        for (size_t j = 0; j < std::size(ordered); ++j) {
            const int want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(compareNumbers(D(ordered[i]), D(ordered[j])), want) << ordered[i] << " " << ordered[j];
            // Keys are compared bytewise over the shorter length, the way a binary index would
            // order them.
            const int key = std::memcmp(numberSortKey(D(ordered[i])).constData(), numberSortKey(D(ordered[j])).constData(),
                                        size_t(std::min(numberSortKey(D(ordered[i])).size(), numberSortKey(D(ordered[j])).size())));
            // When one key is a prefix of the other, the shorter key sorts first.
            const int keyOrder = key ? key : int(numberSortKey(D(ordered[i])).size() - numberSortKey(D(ordered[j])).size());
            EXPECT_EQ(keyOrder < 0 ? -1 : keyOrder > 0 ? 1 : 0, want) << ordered[i] << " " << ordered[j];
        }
}

// EXP, LN, LOG and fractional POWER give NUMBER's 40 digits (39 when the first digit is
// alone in its base-100 pair), rounded as Oracle rounds them.
TEST(NumberFunctions, TranscendentalFunctionsGiveEveryDigit)
{
    // Parsing text keeps operands exact, as in the test above.
    const auto D = [](const char* t) { return parseNumber(QString::fromLatin1(t)); };
    struct Case {
        const char* what;
        Value result;
        const char* text;
    };
    // exp(-400) underflows to 0. exp(290), about 88.2e124, fills its first base-100 pair and keeps
    // 40 digits. exp(-290) starts with 1 as the second digit of a pair and keeps 39.
    const Case cases[] = {
        {"exp(1)", expNumber(D("1")), "2.71828182845904523536028747135266249776"},
        {"exp(-1)", expNumber(D("-1")), ".3678794411714423215955237701614608674458"},
        {"exp(0)", expNumber(D("0")), "1"},
        {"exp(-290)", expNumber(D("-290")), "1.1339665610377455187729027711035648394E-126"},
        {"exp(290)", expNumber(D("290")), "8.818602191274965898609482242773346935903E+125"},
        {"exp(-400)", expNumber(D("-400")), "0"},
        {"ln(2)", lnNumber(D("2")), ".6931471805599453094172321214581765680755"},
        {"ln(1)", lnNumber(D("1")), "0"},
        {"ln(0.001)", lnNumber(D("0.001")), "-6.9077552789821370520539743640530926228"},
        {"ln(big)", lnNumber(D("12345678901234567890123")), "50.86759306818465760945077671363430345028"},
        {"log(10, 100)", logNumber(D("10"), D("100")), "2"},
        {"log(2, 1024)", logNumber(D("2"), D("1024")), "10"},
        {"log(3, 2)", logNumber(D("3"), D("2")), ".6309297535714574370995271143427608542996"},
        {"power(2, 0.5)", powerNumber(D("2"), D("0.5")), "1.41421356237309504880168872420969807857"},
        {"power(10, 0.5)", powerNumber(D("10"), D("0.5")), "3.16227766016837933199889354443271853372"},
        {"power(1.5, 2.5)", powerNumber(D("1.5"), D("2.5")), "2.75567596063107536047194458404412781596"},
        {"power(0, 0.5)", powerNumber(D("0"), D("0.5")), "0"},
    };
    // Each result is compared as text so all kept digits and their rounding are checked.
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.result), c.text) << c.what;
    // exp(300) overflows while exp(290) above fits.
    ORA_EXPECT_ERROR(expNumber(D("300")), 1426, "ORA-01426: numeric overflow");
    ORA_EXPECT_ERROR(lnNumber(D("0")), 1428, "ORA-01428: argument '0' is out of range");
    ORA_EXPECT_ERROR(logNumber(D("1"), D("5")), 1428, "ORA-01428: argument '1' is out of range");
    ORA_EXPECT_ERROR(powerNumber(D("-8"), D("0.5")), 1428, "ORA-01428: argument '-8' is out of range");
}

// The value is rounded to the scale first, and only then must at most precision - scale digits
// remain left of the point. A negative scale rounds left of the point, and a scale above the
// precision requires leading fractional zeros.
TEST(NumberFunctions, PrecisionAndScale)
{
    struct Case {
        Value n;
        int precision, scale;
        Value fitted;  // null: ORA-01438
    };
    const Case cases[] = {
        {R(123.456), 5, 2, R(123.46)},
        {R(123.456), 5, 0, I(123)},
        {R(999.995), 5, 2, Value()},      // rounds to 1000.00: six digits
        {R(999.994), 5, 2, R(999.99)},
        {I(12345), 5, 0, I(12345)},
        {I(123456), 5, 0, Value()},
        {I(123456), 5, -2, I(123500)},    // NUMBER(5,-2) keeps 7 integer digits
        {I(12345678), 5, -2, Value()},
        {R(0.00123), 2, 3, R(0.001)},     // NUMBER(2,3): below .1
        {R(0.0123), 2, 3, R(0.012)},
        {R(0.123), 2, 3, Value()},
        {R(-1.5), 1, 0, I(-2)},
        {R(1.5), 0, 1, R(1.5)},           // NUMBER(*,1)
    };
    // A null expected value marks a case that must raise 1438 instead of returning.
    for (const Case& c : cases) {
        if (c.fitted.isNull())
            ORA_EXPECT_ERROR(fitNumber(c.n, c.precision, c.scale), 1438,
                             "ORA-01438: value larger than specified precision allowed for this column")
                << numberText(c.n).toStdString();
        else
            EXPECT_EQ(fitNumber(c.n, c.precision, c.scale), c.fitted) << numberText(c.n).toStdString();
    }
    // A Number column with no precision set leaves the value untouched.
    ColumnInfo plain;
    plain.type = Type::Number;
    EXPECT_EQ(fitNumber(R(1.23456), plain), R(1.23456));
    ColumnInfo p3 = plain;
    p3.precision = 3;
    // Precision 3 with no scale rounds to an integer, so 12.6 becomes 13 and 1000, with four
    // digits, is rejected.
    EXPECT_EQ(fitNumber(R(12.6), p3), I(13));
    ORA_EXPECT_ERROR(fitNumber(I(1000), p3), 1438,
                     "ORA-01438: value larger than specified precision allowed for this column");
}
