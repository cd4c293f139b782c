/*
 * Converts between Oracle's NUMBER and DATE byte forms and the program's values. Integers are
 * split straight into base-100 digits. Reals pass through 15-digit scientific text, and exact
 * decimals through ora::numberDigits. Both of those reach encodeDigits, which pairs decimal digits
 * into base-100 digits. writeForm then drops trailing zero digits, keeps at most 20 and emits the
 * exponent and digit bytes, or the infinity or zero forms when the exponent is out of range.
 * decodeNumber reverses the form and picks an integer, a real or an exact decimal by size and
 * digit count.
 */
#include "oracle/oci/ociformats.h"

#include "oracle/common/number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace oci {

namespace {

// Base-100 digits (most significant first) and the exponent of the first one.
struct Digits {
    // Only the first count entries are used; writeForm cuts count to 20.
    ub1 d[40] = {};
    int count = 0;
    // Power of 100 that d[0] multiplies, so d[i] stands for d[i] * 100^(exponent - i).
    int exponent = 0;
};

// Returns the number of bytes written to out. It may shorten g.count, because trailing zero digits
// carry no value: 100 is the digit 1 at exponent 1 and becomes 194, 2.
int writeForm(bool negative, Digits& g, ub1* out)
{
    while (g.count > 0 && g.d[g.count - 1] == 0)
        --g.count;
    if (g.count == 0) {
        out[0] = 128;
        return 1;
    }
    // Digits past the 20th are dropped, not rounded.
    if (g.count > 20)
        g.count = 20;  // NUMBER keeps at most 20
    // These are the same byte patterns decodeNumber turns back into plus or minus infinity.
    if (g.exponent > 62) {
        // Beyond Oracle's range: the form of infinity.
        if (negative) {
            out[0] = 0;
            return 1;
        }
        out[0] = 255;
        out[1] = 101;
        return 2;
    }
    // Too small to hold: written as zero.
    if (g.exponent < -65) {
        out[0] = 128;
        return 1;
    }
    int n = 0;
    if (!negative) {
        // Example: 5 is exponent 0 with digit 5, giving 193, 6.
        out[n++] = ub1(193 + g.exponent);
        for (int i = 0; i < g.count; ++i)
            out[n++] = ub1(g.d[i] + 1);
    } else {
        // Example: -5 gives 62, 96 and then the closing 102 below.
        out[n++] = ub1(62 - g.exponent);
        for (int i = 0; i < g.count; ++i)
            out[n++] = ub1(101 - g.d[i]);
        if (g.count < 20)
            out[n++] = 102;
    }
    return n;
}

// Decimal digits (the first not zero) whose first digit is at the decimal place exp10
// (10^exp10), as base-100 digits.
int encodeDigits(bool negative, const char* digits, int nd, int exp10, ub1* out)
{
    char decimals[48];
    int n = 0;
    // A base-100 digit covers the places 2k + 1 and 2k, so an even place starts its
    // pair with a zero.
    const bool evenPlace = ((exp10 % 2) + 2) % 2 == 0;
    if (evenPlace)
        decimals[n++] = '0';
    // At most 40 decimals are taken, i.e. 20 base-100 digits; further digits are dropped.
    for (int i = 0; i < nd && n < 40; ++i)
        decimals[n++] = digits[i];
    if (n % 2)
        decimals[n++] = '0';
    Digits g;
    g.count = n / 2;
    // Floor of exp10 / 2. 3 gives 1, -1 gives -1, -2 gives -1 (10^-1 and 10^-2 share 100^-1), and
    // -3 gives -2. Trace for 12.5: "125" at place 1 is odd, so no leading zero; it is padded to
    // "1250", giving the digits 12 and 50 at exponent 0 and the bytes 193, 13, 51.
    g.exponent = exp10 >= 0 ? exp10 / 2 : -((-exp10 + 1) / 2);
    for (int i = 0; i < g.count; ++i)
        g.d[i] = ub1((decimals[2 * i] - '0') * 10 + (decimals[2 * i + 1] - '0'));
    return writeForm(negative, g, out);
}

}  // namespace

int encodeNumber(qint64 v, ub1* out)
{
    if (v == 0) {
        out[0] = 128;
        return 1;
    }
    const bool negative = v < 0;
    // Unsigned negation also covers the smallest qint64, whose magnitude does not fit qint64.
    quint64 u = negative ? quint64(0) - quint64(v) : quint64(v);
    ub1 low[10];  // base-100 digits, least significant first
    int n = 0;
    while (u > 0) {
        low[n++] = ub1(u % 100);
        u /= 100;
    }
    int last = 0;
    // Ends because the most significant digit of a nonzero value is nonzero.
    while (low[last] == 0)
        ++last;  // trailing zero digits are not written
    const int exponent = n - 1;
    int k = 0;
    if (negative) {
        out[k++] = ub1(62 - exponent);
        for (int i = n - 1; i >= last; --i)
            out[k++] = ub1(101 - low[i]);
        out[k++] = 102;  // at most 10 digits: always fewer than 20
    } else {
        out[k++] = ub1(193 + exponent);
        for (int i = n - 1; i >= last; --i)
            out[k++] = ub1(low[i] + 1);
    }
    return k;
}

int encodeNumber(double v, ub1* out)
{
    // NaN is written as zero.
    if (std::isnan(v)) {
        out[0] = 128;
        return 1;
    }
    if (std::isinf(v)) {
        Digits g;
        g.count = 1;
        g.d[0] = 1;
        // An exponent of 100 is above writeForm's limit, so it writes the infinity form.
        g.exponent = 100;
        return writeForm(v < 0, g, out);
    }
    if (v == 0)
        return encodeNumber(qint64(0), out);
    // The number a real stands for: its 15 significant digits, "d.ddde[+-]x".
    char buf[64];
    // Precision 14 gives one digit before the point and 14 after. 0.1 + 0.2 prints as
    // 3.00000000000000e-01: the digits start with 3, exp10 is -1, and the zeros are trimmed by
    // writeForm.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(r.ptr - buf)));
    int exp10 = 0;
    // The exponent's '+' is skipped before from_chars reads it.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exp10);
    char digits[24];
    int nd = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.')
            digits[nd++] = *p;
    return encodeDigits(v < 0, digits, nd, exp10, out);
}

int encodeNumber(const ora::Value& number, ub1* out)
{
    if (number.kind() == ora::Value::Kind::Integer)
        return encodeNumber(number.asInteger(), out);
    if (number.kind() == ora::Value::Kind::Decimal) {
        // Every digit kept (at most 20 base-100 digits by NUMBER's rounding).
        char digits[ora::kNumberDigits];
        int exp10 = 0;
        bool negative = false;
        // A count of 0 means the decimal is zero.
        const int nd = ora::numberDigits(number, digits, exp10, negative);
        if (nd == 0)
            return encodeNumber(qint64(0), out);
        return encodeDigits(negative, digits, nd, exp10, out);
    }
    return encodeNumber(number.asReal(), out);
}

void encodeVarNumber(const ora::Value& number, ub1* out) { out[0] = ub1(encodeNumber(number, out + 1)); }

ora::Value decodeNumber(const ub1* b, int length)
{
    // 21 bytes are one exponent byte plus 20 digits; any other length gives a NULL Value.
    if (length <= 0 || length > 21)
        return ora::Value();
    if (length == 1 && b[0] == 128)
        return ora::Value::integer(0);
    // The top bit of the exponent byte is the sign.
    const bool positive = b[0] & 0x80;
    if (positive && b[0] == 255 && length == 2 && b[1] == 101)
        return ora::Value::real(std::numeric_limits<double>::infinity());
    if (!positive && b[0] == 0)
        return ora::Value::real(-std::numeric_limits<double>::infinity());
    const int exponent = positive ? int(b[0]) - 193 : 62 - int(b[0]);
    int digits[20];
    int n = 0;
    for (int i = 1; i < length; ++i) {
        // 102 ends the digits of a negative number.
        if (!positive && b[i] == 102)
            break;
        const int d = positive ? int(b[i]) - 1 : 101 - int(b[i]);
        if (d < 0 || d > 99)
            return ora::Value();
        digits[n++] = d;
    }
    if (n == 0)
        return ora::Value();
    // Whole numbers that fit 64 bits stay exact.
    if (exponent >= n - 1 && exponent < 9) {
        quint64 u = 0;
        for (int i = 0; i <= exponent; ++i)
            u = u * 100 + quint64(i < n ? digits[i] : 0);
        return ora::Value::integer(positive ? qint64(u) : -qint64(u));
    }
    // Ten digits can reach 10^20 - 1, so they are summed in 128 bits and kept only up to qint64's
    // range, one more for a negative number; larger values fall through to the text path.
    if (exponent >= n - 1 && exponent < 10) {
        using Wide = unsigned __int128;
        Wide u = 0;
        for (int i = 0; i <= exponent; ++i)
            u = u * 100 + unsigned(i < n ? digits[i] : 0);
        const Wide limit = Wide(std::numeric_limits<qint64>::max()) + (positive ? 0 : 1);
        if (u <= limit)
            return ora::Value::integer(positive ? qint64(u) : qint64(0 - quint64(u)));
    }
    // Otherwise from its decimal text "-0.<digits>e<places>": a double when 15 digits
    // carry it, an exact decimal beyond.
    char text[64];
    int t = 0;
    if (!positive)
        text[t++] = '-';
    text[t++] = '0';
    text[t++] = '.';
    for (int i = 0; i < n; ++i) {
        text[t++] = char('0' + digits[i] / 10);
        text[t++] = char('0' + digits[i] % 10);
    }
    text[t++] = 'e';
    // The value is 0.d0d1... * 100^(exponent + 1), which is 10^(2 * (exponent + 1)). Example: 12
    // and 50 at exponent 0 give "0.1250e2", which is 12.5.
    const auto r = std::to_chars(text + t, text + sizeof text, 2 * (exponent + 1));
    // A leading zero of the first digit and a trailing zero of the last are not significant: 12
    // and 50 give 4 - 0 - 1 = 3.
    const int significant = 2 * n - (digits[0] < 10) - (digits[n - 1] % 10 == 0);
    if (significant > 15)
        return ora::parseNumber(QString::fromLatin1(text, int(r.ptr - text)));
    double v = 0;
    std::from_chars(text, r.ptr, v);
    // Whole reals below 2^53 come back as integers.
    if (std::trunc(v) == v && std::fabs(v) < 9007199254740992.0)
        return ora::Value::integer(qint64(v));
    return ora::Value::real(v);
}

ora::Value decodeVarNumber(const ub1* vnu) { return decodeNumber(vnu + 1, vnu[0]); }

void encodeDate(const ora::DateTime& d, ub1* out)
{
    int year, month, day;
    d.date(year, month, day);
    // Century and year of century are each offset by 100; hour, minute and second by 1.
    out[0] = ub1(year / 100 + 100);
    out[1] = ub1(year % 100 + 100);
    out[2] = ub1(month);
    out[3] = ub1(day);
    out[4] = ub1(d.hour() + 1);
    out[5] = ub1(d.minute() + 1);
    out[6] = ub1(d.second() + 1);
}

ora::DateTime decodeDate(const ub1* b)
{
    const int year = (int(b[0]) - 100) * 100 + (int(b[1]) - 100);
    return ora::DateTime::fromParts(year, b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1);
}

}  // namespace oci
