#include "oracle/common/datetime.h"

#include "oracle/common/errors.h"
#include "oracle/common/formatcache_p.h"
#include "oracle/common/number.h"

#include <array>
#include <cmath>

namespace ora {

enum class DateFormat::Element : unsigned char {
    Literal, Punct,
    SYYYY, YYYY, YCommaYYY, YYY, YY, Y, RRRR, RR, IYYY, IYY, IY, I, SCC, CC,
    Q, MM, MON, MONTH, RM, WW, IW, W, DDD, DD, D, DY, DAY, J,
    HH, HH12, HH24, MI, SS, SSSSS, AM, AMDots, AD, ADDots,
};

namespace {

using El = DateFormat::Element;
using Case = DateFormat::Case;

constexpr qint64 kJulianOfDayZero = 1721426;  // Julian day of 0001-01-01
constexpr qint64 kLastDay = 3652058;          // 9999-12-31, in days since 0001-01-01

const char* const kMonths[12] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                 "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Sunday first: the day numbers of the AMERICA territory.
const char* const kDays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
const char* const kRoman[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

struct Token {
    const char* text;
    El element;
};

// Longer elements before their prefixes.
constexpr Token kTokens[] = {
    {"SYYYY", El::SYYYY}, {"Y,YYY", El::YCommaYYY}, {"YYYY", El::YYYY}, {"YYY", El::YYY}, {"YY", El::YY},
    {"Y", El::Y}, {"RRRR", El::RRRR}, {"RR", El::RR}, {"RM", El::RM}, {"IYYY", El::IYYY}, {"IYY", El::IYY},
    {"IW", El::IW}, {"IY", El::IY}, {"I", El::I}, {"SCC", El::SCC}, {"CC", El::CC}, {"Q", El::Q},
    {"MONTH", El::MONTH}, {"MON", El::MON}, {"MM", El::MM}, {"MI", El::MI}, {"WW", El::WW}, {"W", El::W},
    {"DDD", El::DDD}, {"DD", El::DD}, {"DAY", El::DAY}, {"DY", El::DY}, {"D", El::D}, {"J", El::J},
    {"HH24", El::HH24}, {"HH12", El::HH12}, {"HH", El::HH}, {"SSSSS", El::SSSSS}, {"SS", El::SS},
    {"A.M.", El::AMDots}, {"P.M.", El::AMDots}, {"AM", El::AM}, {"PM", El::AM},
    {"A.D.", El::ADDots}, {"B.C.", El::ADDots}, {"AD", El::AD}, {"BC", El::AD},
};

bool isNumeric(El e)
{
    switch (e) {
    case El::Literal: case El::Punct: case El::MON: case El::MONTH: case El::RM: case El::DY:
    case El::DAY: case El::AM: case El::AMDots: case El::AD: case El::ADDots:
        return false;
    default:
        return true;
    }
}

bool isFormatPunct(QChar c)
{
    switch (c.unicode()) {
    case u'-': case u'/': case u',': case u'.': case u';': case u':': case u' ':
        return true;
    default:
        return false;
    }
}

bool matchesAt(const QString& s, qsizetype at, const char* word)
{
    for (qsizetype i = 0; word[i]; ++i)
        if (at + i >= s.size() || s[at + i].toUpper() != QLatin1Char(word[i]))
            return false;
    return true;
}

Case caseOf(QChar first, QChar second)
{
    if (first.isLower())
        return Case::Lower;
    if (second.isLetter() && second.isLower())
        return Case::Capital;
    return Case::Upper;
}

QString applyCase(const char* upper, Case c)
{
    QString s = QString::fromLatin1(upper);
    if (c == Case::Lower)
        return s.toLower();
    if (c == Case::Capital)
        return s.left(1) + s.mid(1).toLower();
    return s;
}

int daysInMonth(int y, int m)
{
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return len[m - 1];
}

qint64 dayNumber(const DateTime& d) { return d.seconds() / 86400; }
int secondOfDay(const DateTime& d) { return int(d.seconds() % 86400); }

// Day number of y-m-d (fields valid).
qint64 dayNumber(int y, int m, int d) { return dayNumber(DateTime::fromParts(y, m, d)); }

DateTime fromDayNumber(qint64 day, qint64 second = 0)
{
    if (day < 0 || day > kLastDay)
        raiseError(1841);
    return DateTime::fromSeconds(day * 86400 + second);
}

// 1 = Sunday ... 7 = Saturday.
int weekdaySunday(const DateTime& d) { return d.dayOfWeek() % 7 + 1; }

int isoWeeksInYear(int y)
{
    auto p = [](int x) { return (x + x / 4 - x / 100 + x / 400) % 7; };
    return p(y) == 4 || p(y - 1) == 3 ? 53 : 52;
}

void isoWeek(const DateTime& d, int& week, int& year)
{
    year = d.year();
    week = (d.dayOfYear() - d.dayOfWeek() + 10) / 7;
    if (week < 1) {
        --year;
        week = isoWeeksInYear(year);
    } else if (week > isoWeeksInYear(year)) {
        ++year;
        week = 1;
    }
}

void appendNumber(QString& out, qint64 value, int width, bool fillMode)
{
    char16_t buf[24];
    int n = 0;
    quint64 v = quint64(value < 0 ? -value : value);
    do {
        buf[sizeof buf / sizeof *buf - 1 - n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (!fillMode)
        while (n < width)
            buf[sizeof buf / sizeof *buf - 1 - n++] = u'0';
    if (value < 0)
        out += u'-';
    out.append(reinterpret_cast<const QChar*>(buf + sizeof buf / sizeof *buf - n), n);
}

void appendName(QString& out, const char* name, Case c, int padTo, bool fillMode)
{
    const QString s = applyCase(name, c);
    out += s;
    if (!fillMode && s.size() < padTo)
        out += QString(padTo - s.size(), u' ');
}

const char* ordinalSuffix(qint64 n)
{
    const qint64 last2 = n % 100;
    if (last2 >= 11 && last2 <= 13)
        return "TH";
    switch (n % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
    }
}

}  // namespace

QString defaultDateFormat()
{
    return QStringLiteral("DD-MON-RR");
}

DateFormat::DateFormat(const QString& f)
{
    bool fm = false, fx = false;
    qsizetype i = 0;
    const qsizetype n = f.size();
    while (i < n) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            if (close < 0)
                raiseError(1821);
            items_.push_back({El::Literal, Case::Upper, fm, fx, false, Case::Upper, f.mid(i + 1, close - i - 1)});
            i = close + 1;
            continue;
        }
        if (isFormatPunct(c)) {
            qsizetype j = i;
            while (j < n && isFormatPunct(f[j]))
                ++j;
            items_.push_back({El::Punct, Case::Upper, fm, fx, false, Case::Upper, f.mid(i, j - i)});
            i = j;
            continue;
        }
        if (matchesAt(f, i, "FM")) {
            fm = !fm;
            i += 2;
            continue;
        }
        if (matchesAt(f, i, "FX")) {
            fx = !fx;
            i += 2;
            continue;
        }
        const Token* token = nullptr;
        for (const Token& t : kTokens)
            if (matchesAt(f, i, t.text)) {
                token = &t;
                break;
            }
        if (!token)
            raiseError(1821);
        Item item{token->element, caseOf(c, i + 1 < n ? f[i + 1] : QChar()), fm, fx, false, Case::Upper, {}};
        i += qsizetype(qstrlen(token->text));
        if (isNumeric(item.element) && matchesAt(f, i, "TH")) {
            item.ordinal = true;
            item.ordinalCase = caseOf(f[i], f[i + 1]);
            i += 2;
        }
        items_.push_back(std::move(item));
    }
}

QString DateFormat::format(const DateTime& date) const
{
    if (!date.isValid())
        return QString();
    const int y = date.year(), m = date.month(), d = date.day();
    const int h = date.hour(), mi = date.minute(), s = date.second();
    QString out;
    out.reserve(32);
    for (const Item& it : items_) {
        const bool fm = it.fillMode;
        qint64 number = -1;
        auto num = [&](qint64 v, int width) {
            number = v;
            appendNumber(out, v, width, fm);
        };
        switch (it.element) {
        case El::Literal:
        case El::Punct: out += it.text; break;
        case El::SYYYY:
            if (!fm)
                out += u' ';
            num(y, 4);
            break;
        case El::YYYY:
        case El::RRRR: num(y, 4); break;
        case El::YCommaYYY:
            number = y;
            out += QString::number(y / 1000) + u',';
            appendNumber(out, y % 1000, 3, false);
            break;
        case El::YYY: num(y % 1000, 3); break;
        case El::YY:
        case El::RR: num(y % 100, 2); break;
        case El::Y: num(y % 10, 1); break;
        case El::IYYY:
        case El::IYY:
        case El::IY:
        case El::I: {
            int week, year;
            isoWeek(date, week, year);
            const int width = it.element == El::IYYY ? 4 : it.element == El::IYY ? 3 : it.element == El::IY ? 2 : 1;
            num(width == 4 ? year : year % (width == 3 ? 1000 : width == 2 ? 100 : 10), width);
            break;
        }
        case El::SCC:
            if (!fm)
                out += u' ';
            num((y + 99) / 100, 2);
            break;
        case El::CC: num((y + 99) / 100, 2); break;
        case El::Q: num((m - 1) / 3 + 1, 1); break;
        case El::MM: num(m, 2); break;
        case El::MON: out += applyCase(kMonths[m - 1], it.letterCase).left(3); break;
        case El::MONTH: appendName(out, kMonths[m - 1], it.letterCase, 9, fm); break;
        case El::RM: appendName(out, kRoman[m - 1], it.letterCase, 4, fm); break;
        case El::WW: num((date.dayOfYear() - 1) / 7 + 1, 2); break;
        case El::IW: {
            int week, year;
            isoWeek(date, week, year);
            num(week, 2);
            break;
        }
        case El::W: num((d - 1) / 7 + 1, 1); break;
        case El::DDD: num(date.dayOfYear(), 3); break;
        case El::DD: num(d, 2); break;
        case El::D: num(weekdaySunday(date), 1); break;
        case El::DY: out += applyCase(kDays[weekdaySunday(date) - 1], it.letterCase).left(3); break;
        case El::DAY: appendName(out, kDays[weekdaySunday(date) - 1], it.letterCase, 9, fm); break;
        case El::J: num(dayNumber(date) + kJulianOfDayZero, 7); break;
        case El::HH:
        case El::HH12: num(h % 12 == 0 ? 12 : h % 12, 2); break;
        case El::HH24: num(h, 2); break;
        case El::MI: num(mi, 2); break;
        case El::SS: num(s, 2); break;
        case El::SSSSS: num(secondOfDay(date), 5); break;
        case El::AM: out += applyCase(h < 12 ? "AM" : "PM", it.letterCase); break;
        case El::AMDots: out += applyCase(h < 12 ? "A.M." : "P.M.", it.letterCase); break;
        case El::AD: out += applyCase("AD", it.letterCase); break;
        case El::ADDots: out += applyCase("A.D.", it.letterCase); break;
        }
        if (it.ordinal && number >= 0)
            out += applyCase(ordinalSuffix(number), it.ordinalCase);
    }
    return out;
}

namespace {

// Which fields an input format sets, to refuse repeated and conflicting elements.
void checkInputFormat(const std::vector<DateFormat::Item>& items)
{
    enum Group { Year, Month, Day, DayOfYear, Weekday, Hour, Minute, Second, SecondOfDay, Meridian, Era, Julian, Groups };
    std::array<bool, Groups> seen{};
    bool hour24 = false;
    for (const DateFormat::Item& it : items) {
        if (it.ordinal)
            raiseError(1820);
        int group = -1, repeated = 1810;
        switch (it.element) {
        case El::Literal: case El::Punct: break;
        case El::IYYY: case El::IYY: case El::IY: case El::I: case El::SCC: case El::CC: case El::Q:
        case El::WW: case El::IW: case El::W:
            raiseError(1820);
        case El::SYYYY: case El::YYYY: case El::YCommaYYY: case El::YYY: case El::YY: case El::Y:
        case El::RRRR: case El::RR:
            group = Year, repeated = 1812;
            break;
        case El::MM: case El::MON: case El::MONTH: case El::RM: group = Month, repeated = 1816; break;
        case El::DD: group = Day; break;
        case El::DDD: group = DayOfYear; break;
        case El::D: case El::DY: case El::DAY: group = Weekday, repeated = 1817; break;
        case El::HH24: hour24 = true; [[fallthrough]];
        case El::HH: case El::HH12: group = Hour, repeated = 1813; break;
        case El::MI: group = Minute; break;
        case El::SS: group = Second; break;
        case El::SSSSS: group = SecondOfDay; break;
        case El::AM: case El::AMDots: group = Meridian; break;
        case El::AD: case El::ADDots: group = Era; break;
        case El::J: group = Julian; break;
        }
        if (group < 0)
            continue;
        if (seen[size_t(group)])
            raiseError(repeated);
        seen[size_t(group)] = true;
    }
    if (hour24 && seen[Meridian])
        raiseError(1818);
}

// Reads one name of names (longest first) at p, case-insensitively; its index or -1.
int readName(const QChar*& p, const QChar* end, const char* const* names, int count, int length = 0)
{
    int best = -1, bestLength = 0;
    for (int k = 0; k < count; ++k) {
        const int len = length ? length : int(qstrlen(names[k]));
        if (len <= bestLength || end - p < len)
            continue;
        bool match = true;
        for (int i = 0; i < len && match; ++i)
            match = p[i].toUpper() == QLatin1Char(names[k][i]);
        if (match)
            best = k, bestLength = len;
    }
    p += bestLength;
    return best;
}

int readMonthName(const QChar*& p, const QChar* end)
{
    const int full = readName(p, end, kMonths, 12);
    return full >= 0 ? full : readName(p, end, kMonths, 12, 3);
}

}  // namespace

DateTime DateFormat::parse(const QString& text, const DateTime& now) const
{
    if (text.isEmpty())
        return DateTime();
    checkInputFormat(items_);

    int year = -1, month = -1, day = -1, dayOfYear = -1, hour24 = -1, hour12 = -1, minute = -1, second = -1;
    int secondsOfDay = -1, pm = -1;
    int julian = -1;
    bool bc = false;

    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    auto skipBlanks = [&] {
        while (p < end && *p == u' ')
            ++p;
    };
    for (const Item& it : items_) {
        if (!it.exact && it.element != El::Punct)
            skipBlanks();
        if (p == end) {
            if (it.exact)
                raiseError(1840);
            break;
        }
        // Reads up to maxDigits digits; the count read goes to digitsRead.
        int digitsRead = 0;
        auto readNumber = [&](int maxDigits, bool allowSign = false) -> qint64 {
            bool negative = false;
            if (allowSign && p < end && (*p == u'-' || *p == u'+'))
                negative = *p++ == u'-';
            qint64 v = 0;
            while (digitsRead < maxDigits && p < end && p->unicode() >= u'0' && p->unicode() <= u'9') {
                v = v * 10 + (p->unicode() - u'0');
                ++p;
                ++digitsRead;
            }
            if (digitsRead == 0)
                raiseError(1858);
            if (it.exact && !it.fillMode && digitsRead != maxDigits)
                raiseError(1862);
            return negative ? -v : v;
        };
        auto readInRange = [&](int maxDigits, int low, int high, int error) {
            const qint64 v = readNumber(maxDigits);
            if (v < low || v > high)
                raiseError(error);
            return int(v);
        };
        auto centuryOf = [&](int yy) { return now.year() / 100 * 100 + yy; };
        auto roundCentury = [&](int yy) {
            const int current = now.year() % 100, century = now.year() / 100;
            if (yy < 50)
                return (current < 50 ? century : century + 1) * 100 + yy;
            return (current < 50 ? century - 1 : century) * 100 + yy;
        };
        switch (it.element) {
        case El::Punct:
            if (it.exact) {
                for (QChar c : it.text) {
                    if (p == end || *p != c)
                        raiseError(1861);
                    ++p;
                }
            } else {
                while (p < end && !p->isLetterOrNumber())
                    ++p;
            }
            break;
        case El::Literal:
            for (QChar c : it.text) {
                // Punctuation in quoted text matches any punctuation, letters match
                // without regard to case (both exactly under FX).
                const bool match = p < end
                                   && (it.exact ? *p == c
                                       : c.isLetterOrNumber() ? p->toUpper() == c.toUpper()
                                                              : !p->isLetterOrNumber());
                if (!match)
                    raiseError(1861);
                ++p;
            }
            break;
        case El::SYYYY: year = int(readNumber(4, true)); break;
        case El::YYYY: year = int(readNumber(4)); break;
        case El::YCommaYYY: {
            const qint64 thousands = readNumber(1);
            if (p < end && *p == u',')
                ++p;
            int rest = 0, restDigits = 0;
            while (restDigits < 3 && p < end && p->unicode() >= u'0' && p->unicode() <= u'9')
                rest = rest * 10 + (p++->unicode() - u'0'), ++restDigits;
            year = restDigits ? int(thousands * 1000 + rest) : int(thousands);
            break;
        }
        case El::YYY: year = now.year() / 1000 * 1000 + int(readNumber(3)); break;
        case El::YY: {
            const int v = int(readNumber(4));
            year = digitsRead > 2 ? v : centuryOf(v);
            break;
        }
        case El::Y: year = now.year() / 10 * 10 + int(readNumber(1)); break;
        case El::RR:
        case El::RRRR: {
            const int v = int(readNumber(4));
            year = digitsRead > 2 ? v : roundCentury(v);
            break;
        }
        case El::MM:
            if (p->isLetter()) {
                month = readMonthName(p, end) + 1;
                if (month == 0)
                    raiseError(1843);
                break;
            }
            month = readInRange(2, 1, 12, 1843);
            break;
        case El::MON:
        case El::MONTH:
            month = readMonthName(p, end) + 1;
            if (month == 0)
                raiseError(1843);
            break;
        case El::RM:
            month = readName(p, end, kRoman, 12) + 1;
            if (month == 0)
                raiseError(1843);
            break;
        case El::DD: day = readInRange(2, 1, 31, 1847); break;
        case El::DDD: dayOfYear = readInRange(3, 1, 366, 1848); break;
        case El::D: readInRange(1, 1, 7, 1846); break;
        case El::DY:
        case El::DAY: {
            int k = readName(p, end, kDays, 7);
            if (k < 0)
                k = readName(p, end, kDays, 7, 3);
            if (k < 0)
                raiseError(1846);
            break;
        }
        case El::J: julian = readInRange(7, 1, 5373484, 1854); break;
        case El::HH:
        case El::HH12: hour12 = readInRange(2, 1, 12, 1849); break;
        case El::HH24: hour24 = readInRange(2, 0, 23, 1850); break;
        case El::MI: minute = readInRange(2, 0, 59, 1851); break;
        case El::SS: second = readInRange(2, 0, 59, 1852); break;
        case El::SSSSS: secondsOfDay = readInRange(5, 0, 86399, 1853); break;
        case El::AM:
        case El::AMDots: {
            static const char* const meridians[] = {"A.M.", "P.M.", "AM", "PM"};
            const int k = readName(p, end, meridians, 4);
            if (k < 0)
                raiseError(1855);
            pm = k % 2;
            break;
        }
        case El::AD:
        case El::ADDots: {
            static const char* const eras[] = {"A.D.", "B.C.", "AD", "BC"};
            const int k = readName(p, end, eras, 4);
            if (k < 0)
                raiseError(1856);
            bc = k % 2 == 1;
            break;
        }
        default:
            raiseError(1820);
        }
    }
    skipBlanks();
    if (p != end)
        raiseError(1830);

    // Time of day.
    int h = 0;
    if (hour24 >= 0)
        h = hour24;
    else if (hour12 >= 0)
        h = hour12 % 12 + (pm == 1 ? 12 : 0);
    qint64 secs = qint64(h) * 3600 + qint64(std::max(minute, 0)) * 60 + std::max(second, 0);
    if (secondsOfDay >= 0)
        secs = secondsOfDay;

    if (julian >= 0)
        return fromDayNumber(julian - kJulianOfDayZero, secs);
    const int y = year >= 0 || bc ? year : now.year();
    if (bc || y < 1 || y > 9999)
        raiseError(1841);
    if (dayOfYear > 0) {
        const int length = DateTime::fromParts(y, 12, 31).dayOfYear();
        if (dayOfYear > length)
            raiseError(1848);
        return fromDayNumber(dayNumber(y, 1, 1) + dayOfYear - 1, secs);
    }
    const int m = month > 0 ? month : now.month();
    const int d = day > 0 ? day : 1;
    if (d > daysInMonth(y, m))
        raiseError(1839);
    return fromDayNumber(dayNumber(y, m, d), secs);
}

QString toCharDate(const DateTime& date, const QString& format)
{
    return detail::cachedFormat<DateFormat>(format).format(date);
}

DateTime toDate(const QString& text, const QString& format, const DateTime& now)
{
    return detail::cachedFormat<DateFormat>(format).parse(text, now);
}

void checkDateFormat(const QString& format)
{
    DateFormat{format};
}

DateTime addDays(const DateTime& date, double days)
{
    const double secs = double(date.seconds()) + std::round(days * 86400.0);
    if (!(secs >= 0) || secs > double(kLastDay * 86400 + 86399))
        raiseError(1841);
    return DateTime::fromSeconds(qint64(secs));
}

Value subtractDates(const DateTime& a, const DateTime& b)
{
    return divideNumbers(Value::integer(a.seconds() - b.seconds()), Value::integer(86400));
}

DateTime addMonths(const DateTime& date, int months)
{
    const int y = date.year(), m = date.month(), d = date.day();
    const qint64 total = qint64(y) * 12 + (m - 1) + months;
    const qint64 ny = total >= 0 ? total / 12 : -1;
    if (ny < 1 || ny > 9999)
        raiseError(1841);
    const int nm = int(total % 12) + 1;
    const int last = daysInMonth(int(ny), nm);
    const int nd = d == daysInMonth(y, m) || d > last ? last : d;
    return fromDayNumber(dayNumber(int(ny), nm, nd), secondOfDay(date));
}

DateTime lastDay(const DateTime& date)
{
    const int y = date.year(), m = date.month();
    return fromDayNumber(dayNumber(y, m, daysInMonth(y, m)), secondOfDay(date));
}

Value monthsBetween(const DateTime& a, const DateTime& b)
{
    const int ya = a.year(), ma = a.month(), da = a.day();
    const int yb = b.year(), mb = b.month(), db = b.day();
    const Value months = Value::integer(qint64(ya - yb) * 12 + (ma - mb));
    if (da == db || (da == daysInMonth(ya, ma) && db == daysInMonth(yb, mb)))
        return months;
    // The days and the times of day as a fraction of a 31-day month.
    const qint64 seconds = qint64(da - db) * 86400 + (secondOfDay(a) - secondOfDay(b));
    return addNumbers(months, divideNumbers(Value::integer(seconds), Value::integer(31 * 86400)));
}

DateTime nextDay(const DateTime& date, const QString& dayName)
{
    const QString name = dayName.trimmed().toUpper();
    int target = -1;
    for (int k = 0; k < 7 && target < 0; ++k)
        if (name.size() >= 3 && name.startsWith(QLatin1String(kDays[k], 3)))
            target = k + 1;
    if (target < 0)
        raiseError(1846);
    const int ahead = (target - weekdaySunday(date) + 6) % 7 + 1;
    return fromDayNumber(dayNumber(date) + ahead, secondOfDay(date));
}

namespace {

enum class Unit { Century, Year, Quarter, Month, WeekOfYear, IsoWeek, WeekOfMonth, Day, Weekday, Hour, Minute };

Unit unitOf(const QString& format)
{
    static const struct {
        const char* name;
        Unit unit;
    } units[] = {
        {"CC", Unit::Century}, {"SCC", Unit::Century}, {"SYYYY", Unit::Year}, {"YYYY", Unit::Year},
        {"YEAR", Unit::Year}, {"SYEAR", Unit::Year}, {"YYY", Unit::Year}, {"YY", Unit::Year}, {"Y", Unit::Year},
        {"Q", Unit::Quarter}, {"MONTH", Unit::Month}, {"MON", Unit::Month}, {"MM", Unit::Month},
        {"RM", Unit::Month}, {"WW", Unit::WeekOfYear}, {"IW", Unit::IsoWeek}, {"W", Unit::WeekOfMonth},
        {"DDD", Unit::Day}, {"DD", Unit::Day}, {"J", Unit::Day}, {"DAY", Unit::Weekday}, {"DY", Unit::Weekday},
        {"D", Unit::Weekday}, {"HH", Unit::Hour}, {"HH12", Unit::Hour}, {"HH24", Unit::Hour}, {"MI", Unit::Minute},
    };
    const QString f = format.trimmed().toUpper();
    for (const auto& u : units)
        if (f == QLatin1String(u.name))
            return u.unit;
    raiseError(1821);
}

// The start of the unit that holds date.
DateTime unitStart(const DateTime& date, Unit unit)
{
    const int y = date.year(), m = date.month();
    const qint64 day = dayNumber(date);
    switch (unit) {
    case Unit::Century: return fromDayNumber(dayNumber((y - 1) / 100 * 100 + 1, 1, 1));
    case Unit::Year: return fromDayNumber(dayNumber(y, 1, 1));
    case Unit::Quarter: return fromDayNumber(dayNumber(y, (m - 1) / 3 * 3 + 1, 1));
    case Unit::Month: return fromDayNumber(dayNumber(y, m, 1));
    case Unit::WeekOfYear: return fromDayNumber(day - (date.dayOfYear() - 1) % 7);
    case Unit::IsoWeek: return fromDayNumber(day - (date.dayOfWeek() - 1));
    case Unit::WeekOfMonth: return fromDayNumber(day - (date.day() - 1) % 7);
    case Unit::Day: return fromDayNumber(day);
    case Unit::Weekday: return fromDayNumber(day - (weekdaySunday(date) - 1));
    case Unit::Hour: return DateTime::fromSeconds(date.seconds() / 3600 * 3600);
    case Unit::Minute: return DateTime::fromSeconds(date.seconds() / 60 * 60);
    }
    return date;
}

}  // namespace

DateTime truncDate(const DateTime& date, const QString& format)
{
    return unitStart(date, unitOf(format));
}

DateTime roundDate(const DateTime& date, const QString& format)
{
    const Unit unit = unitOf(format);
    const DateTime start = unitStart(date, unit);
    const int y = start.year(), m = start.month();
    switch (unit) {
    case Unit::Century:
        return (date.year() - 1) % 100 >= 50 ? addMonths(start, 1200) : start;
    case Unit::Year:
        return date.month() >= 7 ? addMonths(start, 12) : start;
    case Unit::Quarter: {
        const int into = date.month() - m;
        return into == 2 || (into == 1 && date.day() >= 16) ? addMonths(start, 3) : start;
    }
    case Unit::Month:
        return date.day() >= 16 ? addMonths(start, 1) : start;
    case Unit::WeekOfYear:
    case Unit::WeekOfMonth:
    case Unit::IsoWeek:
    case Unit::Weekday: {
        // Half a week rounds up, to the next week's start (for WW and W at the latest
        // the next year's or month's first day).
        if (date.seconds() - start.seconds() < 7 * 86400 / 2)
            return start;
        qint64 next = dayNumber(start) + 7;
        if (unit == Unit::WeekOfYear)
            next = std::min(next, y < 9999 ? dayNumber(y + 1, 1, 1) : kLastDay + 1);
        else if (unit == Unit::WeekOfMonth)
            next = std::min(next, dayNumber(start) - (start.day() - 1) + daysInMonth(y, m));
        return fromDayNumber(next);
    }
    case Unit::Day: return unitStart(addDays(date, 0.5), Unit::Day);
    case Unit::Hour: return unitStart(addDays(date, 1800.0 / 86400.0), Unit::Hour);
    case Unit::Minute: return unitStart(addDays(date, 30.0 / 86400.0), Unit::Minute);
    }
    return start;
}

}  // namespace ora
