#pragma once
// Oracle NUMBER rules over the program's numbers (a Value holding a 64-bit integer, a
// double or an exact decimal of up to 40 significant digits): the text Oracle shows for
// a number without a format, reading number text, the arithmetic and numeric functions
// of SQL, and NUMBER(p,s) columns.
//
// A double carries about 15 significant digits, so reals are taken at 15 significant
// digits wherever Oracle's decimal arithmetic would differ from binary: in the text
// (0.1 + 0.2 shows ".3"), in ROUND/TRUNC/CEIL/FLOOR/MOD (ROUND(2.675, 2) = 2.68) and in
// NUMBER(p,s) rounding. Integral doubles below 2^53 count as exact integers. Numbers
// with more digits than that are exact decimals (Value::Kind::Decimal): reading their
// text, addition, subtraction, multiplication, division, MOD, ROUND, TRUNC, CEIL, FLOOR,
// ABS, SIGN, POWER, SQRT, EXP, LN, LOG and NUMBER(p,s) work in decimal (the last four
// with 63 places inside, rounded to NUMBER's digits at the end).
//
// The functions take numbers (Value::isNumber()); the caller handles NULL first (every
// one of them gives NULL for a NULL argument in SQL). Errors are thrown as OracleError.
#include "oracle/common/value.h"

namespace ora {

// The text of a number as TO_CHAR(n) gives it: integers as digits, fractions without a
// leading zero (".5", "-.5"), no trailing zeros, no exponent. When that text would be
// longer than 64 characters the scientific form is used instead: the significant
// digits and a signed exponent of at least two digits ("1E+70", "-1.5E-70").
QString numberText(const Value& n);
QString numberText(double n);
QString numberText(qint64 n);

// A number as a Value: an integer when the double is integral and below 2^53 in size,
// a real otherwise. Values at or above 1E+126 in size (and infinities, NaN) throw
// ORA-01426 "numeric overflow"; values below 1E-130 in size become 0.
Value numberValue(double n);

// A number's significant digits ('1'..'9' first, no trailing zeros; a real's 15 at
// most) into digits, which holds kNumberDigits, with the power of ten of the first digit
// and the sign; returns how many (0 for zero).
inline constexpr int kNumberDigits = 40;
int numberDigits(const Value& n, char* digits, int& exp10, bool& negative);

// Reads number text as implicit conversion and TO_NUMBER without a format do: blanks
// around, an optional sign, digits with an optional decimal point (".5", "5." and
// "5" are numbers, "." is not), an optional exponent ("1e3", "1.5E-2"). Anything else
// throws ORA-01722 "invalid number". Empty text (NULL) gives NULL. The result is an
// integer Value when the number is integral and fits 64 bits, a real otherwise.
Value parseNumber(const QString& text);

// Arithmetic. Integers stay integers while the result fits 64 bits; otherwise it is
// decimal, rounded as Oracle's NUMBER keeps it (40 significant digits, 39 when the first
// digit is the second of its base-100 pair): 1/3 is .3333333333333333333333333333333333333333.
Value addNumbers(const Value& a, const Value& b);
Value subtractNumbers(const Value& a, const Value& b);
Value multiplyNumbers(const Value& a, const Value& b);
// ORA-01476 "divisor is equal to zero" when b is 0.
Value divideNumbers(const Value& a, const Value& b);
Value negateNumber(const Value& a);
// -1, 0 or 1 as a is below, equal to or above b (exact for every kind of number).
int compareNumbers(const Value& a, const Value& b);
// Bytes that compare (as unsigned bytes, shorter first) as the numbers compare.
QByteArray numberSortKey(const Value& n);

// ROUND(n, d) and TRUNC(n, d): d places after the point; d < 0 rounds left of it.
// ROUND rounds half away from zero (ROUND(-2.5) = -3).
Value roundNumber(const Value& n, int places = 0);
Value truncNumber(const Value& n, int places = 0);
// MOD(a, b): a - b * TRUNC(a / b), the sign of a; MOD(a, 0) = a.
Value modNumber(const Value& a, const Value& b);
Value signNumber(const Value& n);  // -1, 0 or 1
Value absNumber(const Value& n);
Value ceilNumber(const Value& n);
Value floorNumber(const Value& n);
// POWER(a, b): a negative a with a non-integral b, or 0 with a negative b, throws
// ORA-01428 "argument '<a>' is out of range". Results at or above 1E+126 throw ORA-01426.
Value powerNumber(const Value& a, const Value& b);
Value sqrtNumber(const Value& n);        // n < 0: ORA-01428
Value expNumber(const Value& n);
Value lnNumber(const Value& n);          // n <= 0: ORA-01428
Value logNumber(const Value& base, const Value& n);  // base <= 0 or 1, n <= 0: ORA-01428

// NUMBER(precision, scale) columns: rounds to scale places (scale < 0 rounds left of
// the point) and throws ORA-01438 "value larger than specified precision allowed for
// this column" when the result needs more than precision - scale digits left of the
// point. precision 0 means 38 (NUMBER(*, s)).
Value fitNumber(const Value& n, int precision, int scale);
// The same for a column: NUMBER without precision and scale keeps the value as it is;
// NUMBER(p) has scale 0. Non-NUMBER columns keep the value.
Value fitNumber(const Value& n, const ColumnInfo& column);

}  // namespace ora
