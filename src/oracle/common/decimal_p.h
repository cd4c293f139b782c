#pragma once
// A decimal number as Oracle's NUMBER sees it: sign, significant digits and the place
// of the decimal point. Doubles enter rounded to 15 significant digits (what a double
// can carry), so 0.1 + 0.2 is the decimal .3 and ROUND(2.675, 2) is 2.68, as with
// Oracle's decimal arithmetic. Internal to the library.
#include "oracle/common/value.h"

#include <QtGlobal>

namespace ora::detail {

struct Decimal {
    static constexpr int kMaxDigits = 40;

    bool negative = false;
    int count = 0;       // significant digits; 0 for zero
    int point = 0;       // digits before the decimal point (may be <= 0 or > count)
    char digits[kMaxDigits] = {};  // '0'..'9', no leading or trailing zeros

    bool isZero() const { return count == 0; }
    // The digit at a place: place 1 is the first digit left of the point (units), 0 the
    // first right of it (tenths), -1 hundredths, 2 tens ...
    int digitAt(int place) const
    {
        const int i = point - place;
        return i >= 0 && i < count ? digits[i] - '0' : 0;
    }
    // Digits left of the point (0 for a pure fraction).
    int integerDigits() const { return count == 0 || point <= 0 ? 0 : point; }

    static Decimal fromInteger(qint64 v);
    // Integral doubles below 2^53 exactly; others rounded to 15 significant digits.
    static Decimal fromDouble(double v);
    // From plain digits: digits of text (no sign, no point) with the point after
    // pointAfter of them. Extra digits beyond kMaxDigits are rounded.
    static Decimal fromDigits(const char* text, int len, int pointAfter, bool negative);
    // A number Value (integer, real or exact decimal).
    static Decimal fromValue(const Value& v);

    // The Value of this number: an integer when integral and within 64 bits, a real when
    // 15 significant digits carry it, an exact decimal otherwise. At or above 1E+126 in
    // size throws ORA-01426; below 1E-130 gives 0.
    Value toValue() const;

    // Exact arithmetic; results keep kMaxDigits significant digits (rounded).
    static Decimal add(const Decimal& a, const Decimal& b);
    static Decimal multiply(const Decimal& a, const Decimal& b);
    // b must not be zero.
    static Decimal divide(const Decimal& a, const Decimal& b);
    // -1, 0 or 1 as a is below, equal to or above b.
    static int compare(const Decimal& a, const Decimal& b);

    double toDouble() const;
    // Exact integer when the value is integral and fits; false otherwise.
    bool toInteger(qint64& out) const;
    bool isIntegral() const { return count <= point; }

    // Rounds half away from zero / cuts toward zero to `scale` places after the point
    // (scale < 0 rounds left of the point).
    void roundTo(int scale);
    void truncTo(int scale);

    // The text TO_CHAR(n) gives (see numberText): fixed notation up to plainLimit
    // characters, scientific beyond. The value's own text (Value::decimalText, what
    // database files hold) keeps the limit of 40 it has always had.
    QString text(int plainLimit = 40) const;

    // Removes trailing zeros and leading zeros; zero loses its sign.
    void normalize();
};

}  // namespace ora::detail
