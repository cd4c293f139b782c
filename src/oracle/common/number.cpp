#include "oracle/common/number.h"

#include "oracle/common/decimal_p.h"
#include "oracle/common/errors.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace ora {

using detail::Decimal;

namespace {

constexpr double kExactLimit = 9007199254740992.0;  // 2^53
// TO_CHAR(n) without a format writes fixed notation up to 64 characters.
constexpr int kTextLimit = 64;

// Lays out a decimal the TO_CHAR(n) way into buf; returns the length.
int layoutDecimal(const Decimal& d, char* buf)
{
    char* p = buf;
    if (d.isZero()) {
        *p++ = '0';
        return 1;
    }
    if (d.negative)
        *p++ = '-';
    if (d.point <= 0) {
        *p++ = '.';
        for (int i = 0; i < -d.point; ++i)
            *p++ = '0';
        for (int i = 0; i < d.count; ++i)
            *p++ = d.digits[i];
    } else if (d.point >= d.count) {
        for (int i = 0; i < d.count; ++i)
            *p++ = d.digits[i];
        for (int i = d.count; i < d.point; ++i)
            *p++ = '0';
    } else {
        for (int i = 0; i < d.count; ++i) {
            if (i == d.point)
                *p++ = '.';
            *p++ = d.digits[i];
        }
    }
    return int(p - buf);
}

}  // namespace

QString detail::Decimal::text(int plainLimit) const
{
    const Decimal& d = *this;
    // Fixed notation needs at most sign + point + 130 zeros + 40 digits.
    char buf[200];
    const int plainLength = d.isZero() ? 1
                            : int(d.negative) + (d.point <= 0 ? 1 - d.point + d.count
                                                               : std::max(d.point, d.count) + (d.point < d.count));
    if (plainLength <= plainLimit)
        return QString::fromLatin1(buf, layoutDecimal(d, buf));
    char* p = buf;
    if (d.negative)
        *p++ = '-';
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        for (int i = 1; i < d.count; ++i)
            *p++ = d.digits[i];
    }
    const int exp = d.point - 1;
    p += std::snprintf(p, 16, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return QString::fromLatin1(buf, int(p - buf));
}

namespace {

// A real taken at 15 significant digits.
double snapped(double x)
{
    return Decimal::fromDouble(x).toDouble();
}

[[noreturn]] void outOfRange(const Value& arg)
{
    raiseError(1428, {numberText(arg)});
}

// An integer a double carries exactly.
bool withinDouble(qint64 v)
{
    return v > -(qint64(1) << 53) && v < (qint64(1) << 53);
}

bool bothIntegers(const Value& a, const Value& b)
{
    return a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer;
}

// Both decimals as integers over a common power of ten, when they fit 64 bits.
bool commonScale(const Decimal& a, const Decimal& b, qint64& ia, qint64& ib)
{
    const int scale = std::max({0, a.count - a.point, b.count - b.point});
    auto scaled = [scale](Decimal d, qint64& out) {
        if (d.isZero()) {
            out = 0;
            return true;
        }
        d.point += scale;
        return d.toInteger(out) && std::llabs(out) < 100000000000000000LL;
    };
    return scaled(a, ia) && scaled(b, ib);
}

}  // namespace

QString numberText(qint64 n)
{
    return QString::number(n);
}

QString numberText(double n)
{
    if (std::fabs(n) < kExactLimit && n == std::floor(n))
        return QString::number(qint64(n));
    return Decimal::fromDouble(n).text(kTextLimit);
}

QString numberText(const Value& n)
{
    if (n.kind() == Value::Kind::Integer)
        return numberText(n.asInteger());
    if (n.kind() == Value::Kind::Decimal) {
        // The value's own text is fixed up to 40 characters, so only its scientific
        // form can read differently.
        const QString own = n.decimalText();
        return own.contains(QLatin1Char('E')) ? Decimal::fromValue(n).text(kTextLimit) : own;
    }
    return numberText(n.asReal());
}

Value numberValue(double n)
{
    const double a = std::fabs(n);
    if (!(a < 1e126))
        raiseError(1426);
    if (a < kExactLimit && a == std::floor(a))
        return Value::integer(qint64(n));
    if (a < 1e-130)
        return Value::integer(0);
    return Value::real(n);
}

int numberDigits(const Value& n, char* digits, int& exp10, bool& negative)
{
    static_assert(kNumberDigits == Decimal::kMaxDigits);
    const Decimal d = Decimal::fromValue(n);
    std::copy(d.digits, d.digits + d.count, digits);
    exp10 = d.point - 1;
    negative = d.negative;
    return d.count;
}

Value parseNumber(const QString& text)
{
    if (text.isEmpty())
        return Value();
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end && *p == u' ')
        ++p;
    while (end > p && end[-1] == u' ')
        --end;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    QVarLengthArray<char, 64> digits;
    int pointAfter = -1;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9')
            digits.append(char(c));
        else if (c == u'.' && pointAfter < 0)
            pointAfter = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty())
        raiseError(1722);
    if (pointAfter < 0)
        pointAfter = int(digits.size());
    long exp = 0;
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == u'+' || *p == u'-'))
            expNegative = *p++ == u'-';
        const QChar* expStart = p;
        for (; p < end && p->unicode() >= u'0' && p->unicode() <= u'9'; ++p)
            if (exp < 100000)
                exp = exp * 10 + (p->unicode() - u'0');
        if (p == expStart)
            raiseError(1722);
        if (expNegative)
            exp = -exp;
    }
    if (p != end)
        raiseError(1722);
    const Decimal d = Decimal::fromDigits(digits.constData(), int(digits.size()), int(pointAfter + exp), negative);
    if (!d.isZero() && d.point > 126)
        raiseError(1426);
    return d.toValue();
}

Value addNumbers(const Value& a, const Value& b)
{
    qint64 r;
    if (bothIntegers(a, b) && !__builtin_add_overflow(a.asInteger(), b.asInteger(), &r))
        return Value::integer(r);
    return Decimal::add(Decimal::fromValue(a), Decimal::fromValue(b)).toValue();
}

Value subtractNumbers(const Value& a, const Value& b)
{
    qint64 r;
    if (bothIntegers(a, b) && !__builtin_sub_overflow(a.asInteger(), b.asInteger(), &r))
        return Value::integer(r);
    Decimal y = Decimal::fromValue(b);
    y.negative = !y.negative && !y.isZero();
    return Decimal::add(Decimal::fromValue(a), y).toValue();
}

Value multiplyNumbers(const Value& a, const Value& b)
{
    qint64 r;
    if (bothIntegers(a, b) && !__builtin_mul_overflow(a.asInteger(), b.asInteger(), &r))
        return Value::integer(r);
    return Decimal::multiply(Decimal::fromValue(a), Decimal::fromValue(b)).toValue();
}

Value divideNumbers(const Value& a, const Value& b)
{
    if (bothIntegers(a, b)) {
        if (b.asInteger() == 0)
            raiseError(1476);
        if (b.asInteger() == -1)
            return negateNumber(a);
        if (a.asInteger() % b.asInteger() == 0)
            return Value::integer(a.asInteger() / b.asInteger());
    }
    const Decimal y = Decimal::fromValue(b);
    if (y.isZero())
        raiseError(1476);
    return Decimal::divide(Decimal::fromValue(a), y).toValue();
}

Value negateNumber(const Value& a)
{
    if (a.kind() == Value::Kind::Integer && a.asInteger() != std::numeric_limits<qint64>::min())
        return Value::integer(-a.asInteger());
    if (a.kind() == Value::Kind::Real)
        return numberValue(-a.asReal());
    Decimal d = Decimal::fromValue(a);
    d.negative = !d.negative && !d.isZero();
    return d.toValue();
}

int compareNumbers(const Value& a, const Value& b)
{
    if (bothIntegers(a, b))
        return a.asInteger() < b.asInteger() ? -1 : a.asInteger() > b.asInteger() ? 1 : 0;
    if (a.kind() != Value::Kind::Decimal && b.kind() != Value::Kind::Decimal
        && (a.kind() == Value::Kind::Real || withinDouble(a.asInteger()))
        && (b.kind() == Value::Kind::Real || withinDouble(b.asInteger()))) {
        const double x = a.asReal(), y = b.asReal();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return Decimal::compare(Decimal::fromValue(a), Decimal::fromValue(b));
}

QByteArray numberSortKey(const Value& n)
{
    const Decimal d = Decimal::fromValue(n);
    QByteArray key;
    key.reserve(d.count + 4);
    if (d.isZero()) {
        key.append(char(1));
        return key;
    }
    // The point's place biased to stay positive (|point| is below 200).
    const int place = (d.negative ? -d.point : d.point) + 1000;
    key.append(char(d.negative ? 0 : 2));
    key.append(char(place >> 8));
    key.append(char(place & 0xff));
    for (int i = 0; i < d.count; ++i)
        key.append(d.negative ? char('9' - d.digits[i] + '0') : d.digits[i]);
    if (d.negative)
        key.append(char(0xff));
    return key;
}

Value roundNumber(const Value& n, int places)
{
    if (n.kind() == Value::Kind::Integer && places >= 0)
        return n;
    Decimal d = Decimal::fromValue(n);
    d.roundTo(std::clamp(places, -200, 200));
    return d.toValue();
}

Value truncNumber(const Value& n, int places)
{
    if (n.kind() == Value::Kind::Integer && places >= 0)
        return n;
    Decimal d = Decimal::fromValue(n);
    d.truncTo(std::clamp(places, -200, 200));
    return d.toValue();
}

Value modNumber(const Value& a, const Value& b)
{
    if (b.asReal() == 0)
        return a;
    if (bothIntegers(a, b))
        return Value::integer(b.asInteger() == -1 ? 0 : a.asInteger() % b.asInteger());
    if (a.kind() == Value::Kind::Decimal || b.kind() == Value::Kind::Decimal) {
        const Decimal x = Decimal::fromValue(a), y = Decimal::fromValue(b);
        Decimal q = Decimal::divide(x, y);
        q.truncTo(0);
        Decimal p = Decimal::multiply(y, q);
        p.negative = !p.negative && !p.isZero();
        return Decimal::add(x, p).toValue();
    }
    qint64 ia, ib;
    const Decimal da = Decimal::fromValue(a), db = Decimal::fromValue(b);
    if (commonScale(da, db, ia, ib)) {
        // Exact decimal remainder over the common scale.
        Decimal r = Decimal::fromInteger(ia % ib);
        r.point -= std::max({0, da.count - da.point, db.count - db.point});
        return r.toValue();
    }
    const double x = a.asReal(), y = b.asReal();
    return numberValue(snapped(x - y * std::trunc(snapped(x / y))));
}

Value signNumber(const Value& n)
{
    if (n.kind() == Value::Kind::Decimal)
        return Value::integer(n.decimalText().startsWith(QLatin1Char('-')) ? -1 : 1);
    const double v = n.asReal();
    return Value::integer(v > 0 ? 1 : v < 0 ? -1 : 0);
}

Value absNumber(const Value& n)
{
    if (n.kind() == Value::Kind::Integer && n.asInteger() != std::numeric_limits<qint64>::min())
        return Value::integer(std::llabs(n.asInteger()));
    if (n.kind() != Value::Kind::Real) {
        Decimal d = Decimal::fromValue(n);
        d.negative = false;
        return d.toValue();
    }
    return numberValue(std::fabs(n.asReal()));
}

namespace {

// CEIL (up) or FLOOR of an exact decimal.
Value wholeNumber(const Value& n, bool up)
{
    const Decimal d = Decimal::fromValue(n);
    Decimal w = d;
    w.truncTo(0);
    if (Decimal::compare(w, d) != 0 && d.negative != up)
        w = Decimal::add(w, Decimal::fromInteger(up ? 1 : -1));
    return w.toValue();
}

}  // namespace

Value ceilNumber(const Value& n)
{
    if (n.kind() == Value::Kind::Integer)
        return n;
    if (n.kind() == Value::Kind::Decimal)
        return wholeNumber(n, true);
    return numberValue(std::ceil(snapped(n.asReal())));
}

Value floorNumber(const Value& n)
{
    if (n.kind() == Value::Kind::Integer)
        return n;
    if (n.kind() == Value::Kind::Decimal)
        return wholeNumber(n, false);
    return numberValue(std::floor(snapped(n.asReal())));
}

namespace {

// Fixed-point numbers with 63 decimal places for EXP, LN, LOG and fractional POWER:
// enough beyond NUMBER's 40 digits that the result rounds as Oracle's does. The value
// is mag / 10^63, mag in base 10^9 limbs, least significant first.
struct Wide {
    static constexpr int kFractionLimbs = 7;  // 63 places
    static constexpr quint32 kBase = 1000000000;
    bool negative = false;
    std::vector<quint32> mag;

    void trim()
    {
        while (!mag.empty() && mag.back() == 0)
            mag.pop_back();
        if (mag.empty())
            negative = false;
    }
    bool isZero() const { return mag.empty(); }

    static Wide fromDigitText(const char* digits, int n, bool negative)
    {
        Wide w;
        w.negative = negative;
        for (int end = n; end > 0; end -= 9) {
            const int begin = std::max(0, end - 9);
            quint32 limb = 0;
            for (int i = begin; i < end; ++i)
                limb = limb * 10 + quint32(digits[i] - '0');
            w.mag.push_back(limb);
        }
        w.trim();
        return w;
    }
    static Wide fromDecimal(const Decimal& d)
    {
        // The integer d * 10^63: the first (point + 63) digit places of d.
        const int places = d.point + kFractionLimbs * 9;
        if (d.isZero() || places <= 0)
            return Wide();
        QVarLengthArray<char, 256> text(places);
        for (int i = 0; i < places; ++i)
            text[i] = i < d.count ? d.digits[i] : '0';
        return fromDigitText(text.constData(), places, d.negative);
    }
    static Wide fromInteger(qint64 v) { return fromDecimal(Decimal::fromInteger(v)); }
    static Wide fromDouble(double v) { return fromDecimal(Decimal::fromDouble(v)); }

    // Rounded to NUMBER's digits, the point moved by shift places.
    Decimal toDecimal(int shift = 0) const
    {
        if (isZero())
            return Decimal();
        QVarLengthArray<char, 256> text;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%u", mag.back());
        for (const char* c = buf; *c; ++c)
            text.append(*c);
        for (int i = int(mag.size()) - 2; i >= 0; --i) {
            std::snprintf(buf, sizeof buf, "%09u", mag[size_t(i)]);
            for (const char* c = buf; *c; ++c)
                text.append(*c);
        }
        const int n = int(text.size());
        return Decimal::fromDigits(text.constData(), n, n - kFractionLimbs * 9 + shift, negative);
    }
    double toDouble() const { return toDecimal().toDouble(); }

    static int compareMagnitude(const Wide& a, const Wide& b)
    {
        if (a.mag.size() != b.mag.size())
            return a.mag.size() < b.mag.size() ? -1 : 1;
        for (size_t i = a.mag.size(); i-- > 0;)
            if (a.mag[i] != b.mag[i])
                return a.mag[i] < b.mag[i] ? -1 : 1;
        return 0;
    }
    static Wide add(const Wide& a, const Wide& b)
    {
        Wide r;
        if (a.negative == b.negative) {
            r.negative = a.negative;
            quint64 carry = 0;
            for (size_t i = 0; i < std::max(a.mag.size(), b.mag.size()) || carry; ++i) {
                const quint64 s = carry + (i < a.mag.size() ? a.mag[i] : 0) + (i < b.mag.size() ? b.mag[i] : 0);
                r.mag.push_back(quint32(s % kBase));
                carry = s / kBase;
            }
        } else {
            const bool aBigger = compareMagnitude(a, b) >= 0;
            const Wide& big = aBigger ? a : b;
            const Wide& small = aBigger ? b : a;
            r.negative = big.negative;
            qint64 borrow = 0;
            for (size_t i = 0; i < big.mag.size(); ++i) {
                qint64 d = qint64(big.mag[i]) - borrow - (i < small.mag.size() ? small.mag[i] : 0);
                borrow = d < 0;
                r.mag.push_back(quint32(d + (borrow ? kBase : 0)));
            }
        }
        r.trim();
        return r;
    }
    Wide negated() const
    {
        Wide r = *this;
        r.negative = !negative && !isZero();
        return r;
    }
    static Wide multiply(const Wide& a, const Wide& b)
    {
        if (a.isZero() || b.isZero())
            return Wide();
        std::vector<quint64> full(a.mag.size() + b.mag.size() + 1, 0);
        for (size_t i = 0; i < a.mag.size(); ++i) {
            quint64 carry = 0;
            for (size_t j = 0; j < b.mag.size(); ++j) {
                const quint64 t = full[i + j] + quint64(a.mag[i]) * b.mag[j] + carry;
                full[i + j] = t % kBase;
                carry = t / kBase;
            }
            for (size_t k = i + b.mag.size(); carry; ++k) {
                const quint64 t = full[k] + carry;
                full[k] = t % kBase;
                carry = t / kBase;
            }
        }
        Wide r;
        r.negative = a.negative != b.negative;
        // Drop the extra 63 places, rounding by the first one dropped.
        const bool up = full[kFractionLimbs - 1] >= kBase / 2;
        for (size_t i = kFractionLimbs; i < full.size(); ++i)
            r.mag.push_back(quint32(full[i]));
        r.trim();
        if (up)
            r = add(r, Wide{r.negative, {1}});
        return r;
    }
    Wide dividedBy(quint32 k) const
    {
        Wide r = *this;
        quint64 rem = 0;
        for (size_t i = r.mag.size(); i-- > 0;) {
            const quint64 cur = rem * kBase + r.mag[i];
            r.mag[i] = quint32(cur / k);
            rem = cur % k;
        }
        r.trim();
        return r;
    }
};

const Wide& one()
{
    static const Wide w = Wide::fromInteger(1);
    return w;
}

const Wide& ln10()
{
    // ln 10 to 63 places (the digits of ln 10 * 10^63).
    static const Wide w = [] {
        const char digits[] = "2302585092994045684017991454684364207601101488628772976033327901";
        return Wide::fromDigitText(digits, int(sizeof digits - 1), false);
    }();
    return w;
}

// e^x for |x| up to about 3: x halved below 1/1000, the series, then squared back.
Wide expSmall(Wide x)
{
    int halvings = 0;
    while (std::fabs(x.toDouble()) > 1e-3) {
        x = x.dividedBy(2);
        ++halvings;
    }
    Wide sum = one(), term = one();
    for (quint32 k = 1; k < 60; ++k) {
        term = Wide::multiply(term, x).dividedBy(k);
        if (term.isZero())
            break;
        sum = Wide::add(sum, term);
    }
    for (int i = 0; i < halvings; ++i)
        sum = Wide::multiply(sum, sum);
    return sum;
}

// e^x as a NUMBER: x = q ln 10 + f with f in [0, ln 10), e^x = e^f * 10^q.
Value expWide(const Wide& x)
{
    const double approx = x.toDouble();
    if (approx > 291)
        raiseError(1426);
    if (approx < -300)
        return Value::integer(0);
    const int q = int(std::floor(approx / 2.302585092994046));
    const Wide f = Wide::add(x, Wide::multiply(ln10(), Wide::fromInteger(q)).negated());
    return expSmall(f).toDecimal(q).toValue();
}

// ln x for x > 0: x = m * 10^e with m in [1, 10); Newton's steps y -= 1 - m e^-y from
// the double's logarithm of m.
Wide lnWide(const Value& n)
{
    Decimal m = Decimal::fromValue(n);
    const int e = m.point - 1;
    m.point = 1;
    const Wide mw = Wide::fromDecimal(m);
    Wide y = Wide::fromDouble(std::log(m.toDouble()));
    for (int i = 0; i < 4; ++i)
        y = Wide::add(Wide::add(y, one().negated()), Wide::multiply(mw, expSmall(y.negated())));
    return Wide::add(y, Wide::multiply(ln10(), Wide::fromInteger(e)));
}

// a / b by Newton's steps toward 1 / b.
Wide quotient(const Wide& a, const Wide& b)
{
    Wide r = Wide::fromDouble(1 / b.toDouble());
    const Wide two = Wide::fromInteger(2);
    for (int i = 0; i < 5; ++i)
        r = Wide::multiply(r, Wide::add(two, Wide::multiply(b, r).negated()));
    return Wide::multiply(a, r);
}

}  // namespace

Value powerNumber(const Value& a, const Value& b)
{
    const double x = a.asReal(), y = b.asReal();
    const bool integralExponent = y == std::floor(y);
    if ((x < 0 && !integralExponent) || (x == 0 && y < 0))
        outOfRange(a);
    if (integralExponent && std::fabs(y) <= 4096) {
        // Decimal by repeated squaring: exact while the digits fit, rounded as NUMBER
        // rounds beyond that.
        if (a.kind() == Value::Kind::Integer && y >= 0 && y < 64) {
            qint64 r = 1, base = a.asInteger();
            bool overflow = false;
            for (int i = 0; i < int(y) && !overflow; ++i)
                overflow = __builtin_mul_overflow(r, base, &r);
            if (!overflow)
                return Value::integer(r);
        }
        if (std::fabs(x) != 0 && std::fabs(std::log10(std::fabs(x)) * y) > 130)
            return numberValue(std::pow(x, y));  // overflow (ORA-01426) or underflow (0)
        Decimal result = Decimal::fromInteger(1), base = Decimal::fromValue(a);
        for (long e = long(std::fabs(y)); e > 0; e >>= 1) {
            if (e & 1)
                result = Decimal::multiply(result, base);
            if (e > 1)
                base = Decimal::multiply(base, base);
        }
        if (y < 0)
            result = Decimal::divide(Decimal::fromInteger(1), result);
        return result.toValue();
    }
    if (!integralExponent && x == 0)
        return Value::integer(0);
    if (!integralExponent)
        return expWide(Wide::multiply(Wide::fromDecimal(Decimal::fromValue(b)), lnWide(a)));
    return numberValue(std::pow(x, y));
}

Value sqrtNumber(const Value& n)
{
    if (n.asReal() < 0)
        outOfRange(n);
    const Decimal d = Decimal::fromValue(n);
    if (d.isZero())
        return Value::integer(0);
    // Newton's steps from the double's 15 digits: each doubles the correct digits.
    Decimal r = Decimal::fromDouble(std::sqrt(n.asReal()));
    const Decimal half = Decimal::fromDigits("5", 1, 0, false);
    for (int i = 0; i < 4; ++i) {
        const Decimal next = Decimal::multiply(Decimal::add(r, Decimal::divide(d, r)), half);
        if (Decimal::compare(next, r) == 0)
            break;
        r = next;
    }
    return r.toValue();
}

Value expNumber(const Value& n)
{
    return expWide(Wide::fromDecimal(Decimal::fromValue(n)));
}

Value lnNumber(const Value& n)
{
    if (n.asReal() <= 0)
        outOfRange(n);
    return lnWide(n).toDecimal().toValue();
}

Value logNumber(const Value& base, const Value& n)
{
    if (base.asReal() <= 0 || compareNumbers(base, Value::integer(1)) == 0)
        outOfRange(base);
    if (n.asReal() <= 0)
        outOfRange(n);
    return quotient(lnWide(n), lnWide(base)).toDecimal().toValue();
}

Value fitNumber(const Value& n, int precision, int scale)
{
    if (precision <= 0)
        precision = 38;
    Decimal d = Decimal::fromValue(n);
    d.roundTo(scale);
    if (!d.isZero() && d.point > precision - scale)
        raiseError(1438);
    return d.toValue();
}

Value fitNumber(const Value& n, const ColumnInfo& column)
{
    if (column.type != Type::Number || (column.precision == 0 && !column.scaleGiven))
        return n;
    return fitNumber(n, column.precision, column.scaleGiven ? column.scale : 0);
}

}  // namespace ora
