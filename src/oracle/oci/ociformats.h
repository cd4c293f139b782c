#pragma once
// Oracle's external forms of numbers and dates (SQLT_VNU, SQLT_NUM, SQLT_DAT) to and from
// the program's values.
//
// NUMBER: an exponent byte, then up to 20 base-100 digits. A positive number has the
// exponent byte 193 + e and the digits d + 1 (value = sum of d[i] * 100^(e - i)); a
// negative one has 62 - e and 101 - d, followed by the byte 102 when fewer than 20
// digits are used. Zero is the single byte 128. SQLT_VNU puts the length first.
// DATE: century + 100, year of the century + 100, month, day, hour + 1, minute + 1,
// second + 1.
#include "oracle/common/value.h"
#include "oracle/oci/ocidefs.h"

namespace oci {

// Writes the internal form of a number (an integer, real or exact decimal Value) to out,
// which holds OCI_NUMBER_SIZE bytes, and returns its length (without a length byte).
// Reals are written as the 15 significant digits they stand for (0.1 + 0.2 as .3),
// exact decimals with every digit.
int encodeNumber(const ora::Value& number, ub1* out);
int encodeNumber(qint64 number, ub1* out);
int encodeNumber(double number, ub1* out);
// The same with the length byte first (SQLT_VNU).
void encodeVarNumber(const ora::Value& number, ub1* out);

// The value of an internal form: an integer when the number is whole and fits 64 bits
// (below 2^53 when it came from a real), a real when 15 significant digits carry it, an
// exact decimal otherwise; NULL for a malformed form.
ora::Value decodeNumber(const ub1* bytes, int length);
ora::Value decodeVarNumber(const ub1* vnu);
// The common case on its own: a whole number below 10^18 in size; false otherwise.
// (Inline: it reads every number of a fetched result.)
inline bool decodeVarInteger(const ub1* vnu, qint64& value)
{
    const int length = vnu[0];
    const ub1* b = vnu + 1;
    if (length == 1 && b[0] == 128) {
        value = 0;
        return true;
    }
    if (length < 2 || length > 21)
        return false;
    const bool positive = b[0] & 0x80;
    const int exponent = positive ? int(b[0]) - 193 : 62 - int(b[0]);
    const int n = length - 1 - (positive || b[length - 1] != 102 ? 0 : 1);
    if (exponent < n - 1 || exponent >= 9)
        return false;
    quint64 u = 0;
    for (int i = 0; i <= exponent; ++i) {
        const int d = i < n ? (positive ? int(b[1 + i]) - 1 : 101 - int(b[1 + i])) : 0;
        if (d < 0 || d > 99)
            return false;
        u = u * 100 + quint64(d);
    }
    value = positive ? qint64(u) : -qint64(u);
    return true;
}

void encodeDate(const ora::DateTime& date, ub1* out);  // 7 bytes
ora::DateTime decodeDate(const ub1* bytes);          // invalid for a year outside 1..9999

}  // namespace oci
