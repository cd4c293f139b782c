/*
 * Converts between Decimal and integers, doubles and Value, and does Decimal arithmetic and
 * rounding. Numbers come in from a 64-bit integer, a double (rounded to 15 significant digits) or
 * the text of an exact Value. Addition, multiplication and division work on plain int digit
 * arrays: least significant first for add and multiply, most significant first in division. Each
 * of the three builds its result through fromDigits, which rounds to the 39 or 40 digits Oracle
 * keeps, and normalize, which strips zeros. toValue picks the narrowest Value that holds the
 * result.
 */
#include "oracle/common/decimal_p.h"

#include "oracle/common/errors.h"
#include "oracle/common/number.h"

#include <QVarLengthArray>
#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>

namespace ora::detail {

Decimal Decimal::fromInteger(qint64 v)
{
    Decimal d;
    if (v == 0)
        return d;
    d.negative = v < 0;
    // Negating through quint64 keeps INT64_MIN exact, since its magnitude has no positive qint64.
    quint64 m = d.negative ? quint64(0) - quint64(v) : quint64(v);
    char tmp[24];
    int n = 0;
    while (m) {
        tmp[n++] = char('0' + m % 10);
        m /= 10;
    }
    for (int i = 0; i < n; ++i)
        d.digits[i] = tmp[n - 1 - i];
    d.count = n;
    d.point = n;
    // Trailing zeros go here: 1200 ends as digits "12" with point 4.
    d.normalize();
    return d;
}

Decimal Decimal::fromDouble(double v)
{
    if (v == 0 || !std::isfinite(v))
        return Decimal();
    const double a = std::fabs(v);
    // Below 2^53 every integral double is exact, so it takes the integer path with no rounding.
    if (a < 9007199254740992.0 && a == std::floor(a))
        return fromInteger(qint64(v));
    Decimal d;
    char buf[40];
    // Precision 14 after the point gives 15 significant digits, so 0.1 enters as the single digit
    // 1 with point 0, not as its binary expansion.
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    // "d.ddddddddddddddde+XX"
    const char* p = buf;
    d.digits[d.count++] = *p++;
    if (*p == '.')
        ++p;
    while (p < r.ptr && *p != 'e')
        d.digits[d.count++] = *p++;
    int exp = 0;
    if (p < r.ptr && *p == 'e') {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, r.ptr, exp);
    }
    // The exponent places the first digit: 1.5e-03 has exp -3, so point is -2, i.e. .0015.
    d.point = exp + 1;
    d.negative = v < 0;
    d.normalize();
    return d;
}

Decimal Decimal::fromDigits(const char* text, int len, int pointAfter, bool negative)
{
    Decimal d;
    d.negative = negative;
    d.point = pointAfter;
    int i = 0;
    // Leading zeros only move the point: "0012" with pointAfter 4 becomes "12" with point 2.
    while (i < len && text[i] == '0') {
        ++i;
        --d.point;
    }
    // Oracle keeps 20 base-100 digits, paired from the decimal point: 40 decimal digits
    // when the first one opens its pair (an even number of places before the point), 39
    // when it is the second of its pair (10/3 keeps 39, 1/3 keeps 40).
    const int keep = d.point % 2 == 0 ? kMaxDigits : kMaxDigits - 1;
    bool roundUp = false;
    for (; i < len; ++i) {
        if (d.count == keep) {
            roundUp = text[i] >= '5';
            break;
        }
        d.digits[d.count++] = text[i];
    }
    if (roundUp) {
        // Round the cut-off tail into the last kept digit.
        int j = d.count - 1;
        // Carries through trailing nines; if every kept digit was 9, the number becomes a single 1
        // one place higher, as 9.99...9 rounds to 10.
        while (j >= 0 && d.digits[j] == '9')
            d.digits[j--] = '0';
        if (j >= 0)
            ++d.digits[j];
        else {
            d.digits[0] = '1';
            d.count = 1;
            ++d.point;
        }
    }
    d.normalize();
    return d;
}

Decimal Decimal::fromValue(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Integer: return fromInteger(v.asInteger());
    case Value::Kind::Decimal: {
        const QString t = v.decimalText();
        char buf[kMaxDigits + 8];
        int n = 0;
        int pointAfter = -1;
        int exp = 0;
        bool negative = false;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char c = char(t[i].unicode());
            if (c == '-')
                negative = true;
            else if (c == '.')
                pointAfter = n;
            else if (c == 'E') {
                // The exponent shifts where the point lands below, so "1.5E-3" reads as digits
                // "15" with pointAfter 1 - 3 = -2.
                exp = t.mid(i + 1).toInt();
                break;
            } else if (n < kMaxDigits + 8)
                buf[n++] = c;
        }
        return fromDigits(buf, n, (pointAfter < 0 ? n : pointAfter) + exp, negative);
    }
    default: return fromDouble(v.asReal());
    }
}

Value Decimal::toValue() const
{
    qint64 i;
    // Integers come first so that integral results stay exact even with more than 15 digits.
    if (toInteger(i))
        return Value::integer(i);
    if (count <= 15)
        return numberValue(toDouble());
    // point 127 means at least 10^126.
    if (point > 126)
        raiseError(1426);
    // point -130 and below is a value under 10^-130.
    if (point < -129)
        return Value::integer(0);
    return Value::decimal(text());
}

namespace {

// A decimal as a whole number of digits scaled by a power of ten: value = digits * 10^exp.
int lowExponent(const Decimal& d) { return d.point - d.count; }

// Digits of magnitude |a| + |b| or |a| - |b| (|a| >= |b|), least significant first,
// both over the exponent `low`.
void place(const Decimal& d, int low, int* out, int n)
{
    // shift is the place of d's last digit in out; digit i of d sits count - 1 - i places above
    // it.
    const int shift = lowExponent(d) - low;
    for (int i = 0; i < d.count; ++i) {
        const int at = shift + (d.count - 1 - i);
        if (at < n)
            out[at] = d.digits[i] - '0';
    }
}

int magnitudeCompare(const Decimal& a, const Decimal& b)
{
    if (a.isZero() || b.isZero())
        return a.isZero() == b.isZero() ? 0 : a.isZero() ? -1 : 1;
    // Both numbers are normalized (first digit non-zero), so the one with more digits before the
    // point is larger.
    if (a.point != b.point)
        return a.point < b.point ? -1 : 1;
    for (int i = 0; i < std::max(a.count, b.count); ++i) {
        const char x = i < a.count ? a.digits[i] : '0';
        const char y = i < b.count ? b.digits[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Digits most significant first (as text) with the value digits * 10^exp.
Decimal fromReversed(const int* rev, int n, int exp, bool negative)
{
    QVarLengthArray<char, 128> text;
    int top = n - 1;
    // Zero places at the top are skipped, but index 0 always stays, so an all-zero array gives the
    // text "0", which fromDigits turns into an unsigned zero.
    while (top > 0 && rev[top] == 0)
        --top;
    for (int i = top; i >= 0; --i)
        text.append(char('0' + rev[i]));
    return Decimal::fromDigits(text.constData(), int(text.size()), int(text.size()) + exp, negative);
}

}  // namespace

int Decimal::compare(const Decimal& a, const Decimal& b)
{
    const int sa = a.isZero() ? 0 : a.negative ? -1 : 1;
    const int sb = b.isZero() ? 0 : b.negative ? -1 : 1;
    if (sa != sb)
        return sa < sb ? -1 : 1;
    const int m = magnitudeCompare(a, b);
    return sa < 0 ? -m : m;
}

Decimal Decimal::add(const Decimal& a, const Decimal& b)
{
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    // Digits far below the larger number's last kept digit only round: keep a margin
    // of them instead of every place down to the smaller exponent.
    const int high = std::max(a.point, b.point) + 1;
    // high keeps spare places above the larger first digit for the final carry. low stops 44
    // places below high: adding 1E+50 and 1E-10 works on 45 places, not 61.
    const int low = std::max(std::min(lowExponent(a), lowExponent(b)), high - kMaxDigits - 4);
    const int n = high - low + 1;
    QVarLengthArray<int, 128> x(n), y(n);
    std::fill(x.begin(), x.end(), 0);
    std::fill(y.begin(), y.end(), 0);
    auto placeCut = [&](const Decimal& d, int* out) {
        // Digits below `low` fold into one sticky digit so rounding still sees them.
        Decimal k = d;
        bool sticky = false;
        if (lowExponent(k) < low) {
            // Leaves only the digits of k at places from low up; keep may be zero or negative when
            // the whole number lies below low.
            const int keep = k.point - low;
            sticky = keep < k.count;
            k.count = std::max(0, keep);
        }
        place(k, low, out, n);
        if (sticky && k.count >= 0)
            out[0] = std::max(out[0], 1);
    };
    placeCut(a, x.data());
    placeCut(b, y.data());
    if (a.negative == b.negative) {
        int carry = 0;
        for (int i = 0; i < n; ++i) {
            const int s = x[i] + y[i] + carry;
            x[i] = s % 10;
            carry = s / 10;
        }
        return fromReversed(x.data(), n, low, a.negative);
    }
    // Equal magnitudes of opposite sign subtract to all zeros, and the result is zero without a
    // sign.
    const bool aBigger = magnitudeCompare(a, b) >= 0;
    int* big = aBigger ? x.data() : y.data();
    const int* small = aBigger ? y.data() : x.data();
    int borrow = 0;
    for (int i = 0; i < n; ++i) {
        int s = big[i] - small[i] - borrow;
        borrow = s < 0;
        big[i] = s + (borrow ? 10 : 0);
    }
    return fromReversed(big, n, low, aBigger ? a.negative : b.negative);
}

Decimal Decimal::multiply(const Decimal& a, const Decimal& b)
{
    if (a.isZero() || b.isZero())
        return Decimal();
    // Column sums reach at most 40 * 81 before carrying, well inside int; the extra place takes
    // the final carry.
    const int n = a.count + b.count + 1;
    QVarLengthArray<int, 96> r(n);
    std::fill(r.begin(), r.end(), 0);
    for (int i = 0; i < a.count; ++i)
        for (int j = 0; j < b.count; ++j)
            r[(a.count - 1 - i) + (b.count - 1 - j)] += (a.digits[i] - '0') * (b.digits[j] - '0');
    for (int i = 0; i + 1 < n; ++i) {
        r[i + 1] += r[i] / 10;
        r[i] %= 10;
    }
    // Scales add: 1.5 * 1.5 is 15 * 15 = 225 over exponent -1 + -1, i.e. 2.25.
    return fromReversed(r.data(), n, lowExponent(a) + lowExponent(b), a.negative != b.negative);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b)
{
    if (a.isZero())
        return Decimal();
    // Long division of the digits: the remainder starts as a's digits and takes a zero
    // for each further quotient digit, until kMaxDigits + 1 digits (the last rounds).
    const int width = b.count + 1;
    QVarLengthArray<int, 64> rem(width), div(width);
    std::fill(rem.begin(), rem.end(), 0);
    std::fill(div.begin(), div.end(), 0);
    for (int i = 0; i < b.count; ++i)
        div[width - b.count + i] = b.digits[i] - '0';  // most significant first
    auto remLess = [&] {
        for (int i = 0; i < width; ++i)
            if (rem[i] != div[i])
                return rem[i] < div[i];
        return false;
    };
    char q[kMaxDigits + 2 + 64];
    int qn = 0;
    int taken = 0;  // digits of a brought down
    int quotientPoint = 0;
    bool started = false;
    bool remainderLeft = false;
    // Takes up to 42 significant quotient digits, leading zeros not counted, so fromDigits can
    // round the tail.
    while (qn < kMaxDigits + 2) {
        // Bring down the next digit of a (or a zero).
        for (int i = 0; i + 1 < width; ++i)
            rem[i] = rem[i + 1];
        rem[width - 1] = taken < a.count ? a.digits[taken] - '0' : 0;
        ++taken;
        int digit = 0;
        while (!remLess()) {
            int borrow = 0;
            for (int i = width - 1; i >= 0; --i) {
                int s = rem[i] - div[i] - borrow;
                borrow = s < 0;
                rem[i] = s + (borrow ? 10 : 0);
            }
            ++digit;
        }
        // Leading zero digits are dropped; quotientPoint records how many digits of a were brought
        // down when the first non-zero digit appeared.
        if (digit || started) {
            if (!started)
                quotientPoint = taken;
            started = true;
            q[qn++] = char('0' + digit);
        }
        remainderLeft = std::any_of(rem.begin(), rem.end(), [](int v) { return v != 0; });
        // An exact quotient ends once all of a is used and nothing remains: 6 / 2 stops after one
        // digit.
        if (started && taken >= a.count && !remainderLeft)
            break;
        // A hard bound on the loop, beyond the 42-digit limit.
        if (taken > a.count + 200)
            break;
    }
    // a's digits read as a whole number A (point after a.count digits); after `taken`
    // digits the quotient's first digit sits at 10^(a.count - quotientPoint) of A / B.
    const int intPoint = a.point - a.count;  // A * 10^intPoint = |a|
    const int divPoint = b.point - b.count;  // B * 10^divPoint = |b|
    // 1 / 3: the first digit 3 appears at taken 2, so firstExp is (1 - 2) + 0 = -1 and the result
    // is .333...
    const int firstExp = (a.count - quotientPoint) + (intPoint - divPoint);
    // fromDigits: point after `pointAfter` digits; the first digit is 10^firstExp.
    return fromDigits(q, qn, firstExp + 1, a.negative != b.negative);
}

double Decimal::toDouble() const
{
    if (count == 0)
        return 0;
    char buf[kMaxDigits + 16];
    std::memcpy(buf, digits, size_t(count));
    char* p = buf + count;
    *p++ = 'e';
    // Builds text such as "125e-1" for 12.5, and from_chars rounds it to the nearest double.
    const auto r = std::to_chars(p, buf + sizeof buf, point - count);
    double v = 0;
    std::from_chars(buf, r.ptr, v);
    return negative ? -v : v;
}

bool Decimal::toInteger(qint64& out) const
{
    if (count == 0) {
        out = 0;
        return true;
    }
    // More than 19 digits before the point is at least 10^19, beyond any qint64.
    if (!isIntegral() || point > 19)
        return false;
    quint64 m = 0;
    for (int i = 0; i < point; ++i) {
        // Places past count are trailing zeros that normalize removed, restored here.
        const quint64 dg = quint64(i < count ? digits[i] - '0' : 0);
        if (m > (~quint64(0) - dg) / 10)
            return false;
        m = m * 10 + dg;
    }
    // A negative number may reach 2^63, so INT64_MIN converts.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (m > limit)
        return false;
    out = negative ? qint64(quint64(0) - m) : qint64(m);
    return true;
}

void Decimal::roundTo(int scale)
{
    // keep is how many leading digits survive: 2.675 to 2 places keeps 3.
    const int keep = point + scale;
    if (keep >= count)
        return;
    // keep == 0 is still rounded: 0.5 to 0 places looks at its first digit and becomes 1, while
    // 0.4 becomes 0.
    if (keep < 0) {
        *this = Decimal();
        return;
    }
    const bool up = digits[keep] >= '5';
    count = keep;
    if (up) {
        int j = keep - 1;
        while (j >= 0 && digits[j] == '9')
            --j;
        if (j >= 0) {
            // Nines after j are dropped by cutting count to j + 1, not set to zero.
            ++digits[j];
            count = j + 1;
        } else {
            digits[0] = '1';
            count = 1;
            ++point;
        }
    }
    normalize();
}

void Decimal::truncTo(int scale)
{
    const int keep = point + scale;
    if (keep >= count)
        return;
    // With no digits left to keep, the number is cut to zero: 0.7 to 0 places gives 0.
    if (keep <= 0) {
        *this = Decimal();
        return;
    }
    count = keep;
    normalize();
}

void Decimal::normalize()
{
    int lead = 0;
    while (lead < count && digits[lead] == '0')
        ++lead;
    if (lead) {
        std::memmove(digits, digits + lead, size_t(count - lead));
        count -= lead;
        point -= lead;
    }
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0) {
        // Zero always has point 0 and no sign, so compare and magnitudeCompare can test zero by
        // count alone.
        negative = false;
        point = 0;
    }
}

}  // namespace ora::detail
