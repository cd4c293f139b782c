#include "oracle/common/value.h"

#include <cmath>
#include <limits>

namespace ora {

QString typeName(Type t)
{
    switch (t) {
    case Type::Varchar2: return QStringLiteral("VARCHAR2");
    case Type::Char: return QStringLiteral("CHAR");
    case Type::Number: return QStringLiteral("NUMBER");
    case Type::Date: return QStringLiteral("DATE");
    case Type::Long: return QStringLiteral("LONG");
    case Type::Clob: return QStringLiteral("CLOB");
    case Type::Blob: return QStringLiteral("BLOB");
    case Type::Raw: return QStringLiteral("RAW");
    case Type::LongRaw: return QStringLiteral("LONG RAW");
    case Type::Rowid: return QStringLiteral("ROWID");
    case Type::Cursor: return QStringLiteral("REF CURSOR");
    }
    return QString();
}

namespace {

// Days from 0001-01-01 to y-m-d in the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is 0000-03-01 .. 1970-01-01; 719162 is 0001-01-01 .. 1970-01-01.
    return era * 146097 + qint64(doe) - 719468 + 719162;
}

void civilFromDays(qint64 z, int& y, int& m, int& d)
{
    z += 719468 - 719162;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 yy = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

int daysInMonth(int y, int m)
{
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return len[m - 1];
}

}  // namespace

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return DateTime();
    return fromSeconds(daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600
                       + minute * 60 + second);
}

int DateTime::year() const { int y, m, d; civilFromDays(secs_ / 86400, y, m, d); return y; }
int DateTime::month() const { int y, m, d; civilFromDays(secs_ / 86400, y, m, d); return m; }
int DateTime::day() const { int y, m, d; civilFromDays(secs_ / 86400, y, m, d); return d; }
void DateTime::date(int& year, int& month, int& day) const { civilFromDays(secs_ / 86400, year, month, day); }
int DateTime::hour() const { return int(secs_ % 86400 / 3600); }
int DateTime::minute() const { return int(secs_ % 3600 / 60); }
int DateTime::second() const { return int(secs_ % 60); }

int DateTime::dayOfWeek() const
{
    // 0001-01-01 was a Monday.
    return int(secs_ / 86400 % 7) + 1;
}

int DateTime::dayOfYear() const
{
    return int(secs_ / 86400 - daysFromCivil(year(), 1, 1)) + 1;
}

DateTime DateTime::fromDays(double days)
{
    const double s = std::floor(days * 86400.0 + 0.5);
    if (!(s >= 0) || s > 315537897599.0)  // 9999-12-31 23:59:59
        return DateTime();
    return fromSeconds(qint64(s));
}

QString DateTime::isoText() const
{
    if (!isValid())
        return QString();
    int y, m, d;
    civilFromDays(secs_ / 86400, y, m, d);
    // Written digit by digit: the server formats every DATE it stores.
    char16_t out[19];
    auto put = [&out](int at, int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            out[at + i] = char16_t(u'0' + v % 10);
    };
    put(0, y, 4);
    out[4] = u'-';
    put(5, m, 2);
    out[7] = u'-';
    put(8, d, 2);
    out[10] = u' ';
    put(11, hour(), 2);
    out[13] = u':';
    put(14, minute(), 2);
    out[16] = u':';
    put(17, second(), 2);
    return QString(reinterpret_cast<const QChar*>(out), 19);
}

DateTime DateTime::fromIsoText(const QString& t)
{
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return DateTime();
    const QChar* c = t.constData();
    bool ok = true;
    auto field = [&](int at, int width) {
        int v = 0;
        for (int i = at; i < at + width; ++i) {
            const char16_t u = c[i].unicode();
            ok = ok && u >= u'0' && u <= u'9';
            v = v * 10 + int(u - u'0');
        }
        return v;
    };
    const int y = field(0, 4);
    const int mo = field(5, 2);
    const int d = field(8, 2);
    const int h = field(11, 2);
    const int mi = field(14, 2);
    const int s = field(17, 2);
    return ok ? fromParts(y, mo, d, h, mi, s) : DateTime();
}

bool Value::isNull() const
{
    switch (kind()) {
    case Kind::Null: return true;
    case Kind::Text: return std::get<QString>(v_).isEmpty();
    case Kind::Cursor: return !std::get<std::shared_ptr<BackendCursor>>(v_);
    default: return false;
    }
}

qint64 Value::asInteger() const
{
    if (kind() == Kind::Integer)
        return std::get<qint64>(v_);
    if (kind() == Kind::Real)
        return qint64(std::get<double>(v_));
    if (kind() == Kind::Decimal) {
        const double d = std::trunc(asReal());
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return 0;
}

double Value::asReal() const
{
    if (kind() == Kind::Integer)
        return double(std::get<qint64>(v_));
    if (kind() == Kind::Real)
        return std::get<double>(v_);
    if (kind() == Kind::Decimal)
        return std::get<ExactNumber>(v_).text.toDouble();
    return 0;
}

QString Value::decimalText() const
{
    return kind() == Kind::Decimal ? std::get<ExactNumber>(v_).text : QString();
}

QString Value::asText() const { return kind() == Kind::Text ? std::get<QString>(v_) : QString(); }
DateTime Value::asDate() const { return kind() == Kind::Date ? std::get<DateTime>(v_) : DateTime(); }
QByteArray Value::asBytes() const { return kind() == Kind::Bytes ? std::get<QByteArray>(v_) : QByteArray(); }

std::shared_ptr<BackendCursor> Value::asCursor() const
{
    return kind() == Kind::Cursor ? std::get<std::shared_ptr<BackendCursor>>(v_) : nullptr;
}

bool Value::operator==(const Value& o) const
{
    if (isNull() || o.isNull())
        return isNull() && o.isNull();
    if (isNumber() && o.isNumber()) {
        if (kind() == Kind::Integer && o.kind() == Kind::Integer)
            return asInteger() == o.asInteger();
        if (kind() == Kind::Decimal || o.kind() == Kind::Decimal)
            return kind() == o.kind() && decimalText() == o.decimalText();
        return asReal() == o.asReal();
    }
    return v_ == o.v_;
}

}  // namespace ora
