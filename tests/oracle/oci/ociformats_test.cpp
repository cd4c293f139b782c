// Oracle's external forms of numbers and dates.
#include "oracle/oci/ociformats.h"
#include "oracle/common/number.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Encodes into a buffer of the full OCI number size and keeps only the bytes encodeNumber reports
// as used, as ints so a mismatch prints numbers rather than characters.
std::vector<int> formOf(const ora::Value& v)
{
    oci::ub1 buf[oci::OCI_NUMBER_SIZE];
    const int n = oci::encodeNumber(v, buf);
    return std::vector<int>(buf, buf + n);
}

}  // namespace

TEST(OciFormats, NumbersHaveOraclesInternalForm)
{
    // The forms Oracle documents for its NUMBER type.
    const struct {
        ora::Value value;
        std::vector<int> form;
    } cases[] = {
        {ora::Value::integer(0), {0x80}},
        {ora::Value::integer(1), {0xC1, 0x02}},
        {ora::Value::integer(100), {0xC2, 0x02}},
        {ora::Value::integer(-1), {0x3E, 0x64, 0x66}},
        {ora::Value::integer(-100), {0x3D, 0x64, 0x66}},
        {ora::Value::real(123.45), {0xC2, 0x02, 0x18, 0x2E}},
        {ora::Value::real(-123.45), {0x3D, 0x64, 0x4E, 0x38, 0x66}},
        {ora::Value::real(0.5), {0xC0, 0x33}},
        {ora::Value::real(0.05), {0xC0, 0x06}},
        {ora::Value::real(0.005), {0xBF, 0x33}},
        {ora::Value::real(1e-130), {0x80, 0x02}},  // the smallest positive number
    };
    // Each failure message shows the value as a real, since the byte forms alone do not say which
    // case failed.
    for (const auto& c : cases)
        EXPECT_EQ(formOf(c.value), c.form) << c.value.asReal();
}

TEST(OciFormats, NumbersReadBackAsTheSameValue)
{
    const ora::Value values[] = {
        ora::Value::integer(7),
        ora::Value::integer(-42),
        ora::Value::integer(1234567890123456789LL),
        ora::Value::integer(std::numeric_limits<qint64>::max()),
        ora::Value::integer(std::numeric_limits<qint64>::min()),
        ora::Value::real(0.1),
        ora::Value::real(0.1 + 0.2),
        ora::Value::real(-2.5),
        ora::Value::real(1.0 / 3.0),
        ora::Value::real(6.02214076e23),
        ora::Value::real(-1.602176634e-19),
        ora::Value::real(9.99e125),
    };
    for (const ora::Value& v : values) {
        oci::ub1 vnu[oci::OCI_NUMBER_SIZE];
        oci::encodeVarNumber(v, vnu);
        const ora::Value back = oci::decodeVarNumber(vnu);
        // The kind must survive as well as the digits: integers, including both ends of qint64,
        // come back as integers and reals as reals.
        EXPECT_EQ(back.kind(), v.kind()) << v.asReal();
        // A real stands for its 15 significant digits, the number the program shows.
        EXPECT_EQ(ora::numberText(back), ora::numberText(v)) << v.asReal();
    }
}

// Each text parses to an exact decimal, longer or finer than a real can hold, and must come back
// equal as a whole value, not only to 15 digits.
TEST(OciFormats, ExactNumbersKeepEveryDigit)
{
    const char* texts[] = {
        "12345678901234567890123",
        "-12345678901234567890123",
        "-1234567890.1234567891",
        ".3333333333333333333333333333333333333333",
        "-.6666666666666666666666666666666666666667",
        "3.33333333333333333333333333333333333333",
        ".0333333333333333333333333333333333333333",
        "9999999999999999999999999999999999999999",
        "1.234567890123456789E-100",
        "-9.87654321098765432109876543210987654321E+120",
        "1234567890123456.5",
    };
    for (const char* t : texts) {
        const ora::Value v = ora::parseNumber(QString::fromLatin1(t));
        ASSERT_EQ(v.kind(), ora::Value::Kind::Decimal) << t;
        oci::ub1 vnu[oci::OCI_NUMBER_SIZE];
        oci::encodeVarNumber(v, vnu);
        // The first byte of a varnum holds the length of the form after it, so this keeps every
        // exact value within the buffer.
        ASSERT_LE(vnu[0], 21) << t;
        EXPECT_EQ(oci::decodeVarNumber(vnu), v) << t;
    }
}

// 3.0 is whole and below 2^53, so it comes back as integer 3; 1e20 is whole but above 2^53 and
// stays a real with the same value.
TEST(OciFormats, WholeRealsBelowTwoToThe53ReadBackAsIntegers)
{
    oci::ub1 vnu[oci::OCI_NUMBER_SIZE];
    oci::encodeVarNumber(ora::Value::real(3.0), vnu);
    EXPECT_EQ(oci::decodeVarNumber(vnu), ora::Value::integer(3));
    oci::encodeVarNumber(ora::Value::real(1e20), vnu);
    const ora::Value big = oci::decodeVarNumber(vnu);
    EXPECT_EQ(big.kind(), ora::Value::Kind::Real);
    EXPECT_EQ(big.asReal(), 1e20);
}

TEST(OciFormats, WholeNumbersReadWithoutTheGeneralPath)
{
    for (qint64 v : {0LL, 1LL, -1LL, 100LL, -100LL, 1234567LL, -99999999999LL, 999999999999999999LL}) {
        oci::ub1 vnu[oci::OCI_NUMBER_SIZE];
        oci::encodeVarNumber(ora::Value::integer(v), vnu);
        // 42 is none of the values tried, so the comparison below also proves that
        // decodeVarInteger wrote the result.
        qint64 back = 42;
        ASSERT_TRUE(oci::decodeVarInteger(vnu, back)) << v;
        EXPECT_EQ(back, v);
    }
    // Fractions and 10^18, one above the largest value the fast path accepted above, make it
    // return false; decodeVarNumber still reads each of them back equal.
    for (const ora::Value& v : {ora::Value::real(0.5), ora::Value::real(-12.25), ora::Value::integer(1000000000000000000LL)}) {
        oci::ub1 vnu[oci::OCI_NUMBER_SIZE];
        oci::encodeVarNumber(v, vnu);
        qint64 back = 0;
        EXPECT_FALSE(oci::decodeVarInteger(vnu, back)) << v.asReal();
        EXPECT_EQ(oci::decodeVarNumber(vnu), v);
    }
}

TEST(OciFormats, MalformedNumbersReadAsNull)
{
    // A form with a byte named as a bad digit, and a length of zero, both give null rather than a
    // number.
    const oci::ub1 badDigit[] = {0xC1, 0x70};
    EXPECT_TRUE(oci::decodeNumber(badDigit, 2).isNull());
    EXPECT_TRUE(oci::decodeNumber(badDigit, 0).isNull());
}

TEST(OciFormats, DatesHaveSevenBytes)
{
    // A leap day at the last seconds of the day checks that the seven bytes carry every part and
    // read back equal.
    const ora::DateTime d = ora::DateTime::fromParts(2024, 2, 29, 23, 59, 58);
    oci::ub1 b[7];
    oci::encodeDate(d, b);
    EXPECT_EQ(std::vector<int>(b, b + 7), (std::vector<int>{120, 124, 2, 29, 24, 60, 59}));
    EXPECT_EQ(oci::decodeDate(b), d);
    const oci::ub1 bc[7] = {99, 100, 1, 1, 1, 1, 1};  // a year before Christ
    // decodeDate gives an invalid DateTime for that form instead of a date.
    EXPECT_FALSE(oci::decodeDate(bc).isValid());
}
