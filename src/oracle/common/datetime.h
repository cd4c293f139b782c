#pragma once
// Oracle DATE rules: date format models (TO_CHAR(date, fmt), TO_DATE(text, fmt), the
// session's NLS_DATE_FORMAT), date arithmetic and the date functions of SQL.
//
// Names are English (NLS_DATE_LANGUAGE AMERICAN) and weeks start on Sunday
// (NLS_TERRITORY AMERICA: D of a Sunday is 1). The calendar is the Gregorian one for
// every year from 1 to 9999; dates outside that range throw ORA-01841.
//
// Format elements: punctuation - / , . ; : and blank, "quoted text", YYYY YYY YY Y
// Y,YYY SYYYY RRRR RR IYYY IYY IY I CC SCC Q MM MON MONTH RM WW IW W DDD DD D DY DAY
// J HH HH12 HH24 MI SS SSSSS AM PM A.M. P.M. AD BC A.D. B.C., the modifiers FM (no
// padding; toggles) and FX (exact input matching; toggles) and the suffix TH on
// numbers ("DDTH" = "05TH"). Spelled names follow the case of the element: MONTH gives
// MARCH, Month gives March, month gives march. Without FM, MONTH and DAY are padded to
// 9 characters, RM to 4 and numbers with zeros to their width.
//
// TO_DATE reads text the lenient Oracle way: any run of punctuation or blanks in the
// text matches punctuation in the format, and may be left out when the numbers are
// written with all their digits; a number may have fewer digits than its element when
// punctuation follows; MM also reads month names and MON also reads full names; YY and
// RR also read four-digit years. Elements the text does not reach take defaults: the
// current year and month (from the caller's clock), day 1, time 00:00:00. Its errors:
// ORA-01861 literal does not match, ORA-01858 non-numeric character, ORA-01843 month,
// ORA-01847 day out of 1..31, ORA-01839 day past the end of the month, ORA-01848 day of
// year, ORA-01849/01850 hour, ORA-01851 minutes, ORA-01852 seconds, ORA-01853 seconds
// in day, ORA-01841 year, ORA-01846 day of week, ORA-01855 AM/PM, ORA-01854 Julian
// day, ORA-01830 text left over, ORA-01820 an element that cannot be read (CC, Q, WW,
// IW, W, I...), ORA-01810/01812/01813/01816/01817 an element given twice, ORA-01818
// HH24 with AM/PM; with FX also ORA-01862 (digit count) and ORA-01840 (text too short).
#include "oracle/common/value.h"

#include <QString>
#include <vector>

namespace ora {

// NLS_DATE_FORMAT of a new session.
QString defaultDateFormat();  // "DD-MON-RR"

class DateFormat {
public:
    // Throws ORA-01821 "date format not recognized" for an unknown element.
    explicit DateFormat(const QString& format);

    // TO_CHAR(date, format).
    QString format(const DateTime& date) const;
    // TO_DATE(text, format); now supplies the default year and month (and the century
    // of RR). Empty text gives an invalid DateTime (NULL).
    DateTime parse(const QString& text, const DateTime& now) const;

    enum class Element : unsigned char;
    enum class Case : unsigned char { Upper, Capital, Lower };
    struct Item {
        Element element;
        Case letterCase = Case::Upper;
        bool fillMode = false;   // FM in force
        bool exact = false;      // FX in force
        bool ordinal = false;    // TH suffix
        Case ordinalCase = Case::Upper;
        QString text;            // literal text and punctuation
    };

private:
    std::vector<Item> items_;
};

// One-call forms (the compiled format of the last call on the thread is reused).
QString toCharDate(const DateTime& date, const QString& format);
DateTime toDate(const QString& text, const QString& format, const DateTime& now);

// The check of ALTER SESSION SET NLS_DATE_FORMAT: throws ORA-01821 for a format that
// TO_CHAR would refuse.
void checkDateFormat(const QString& format);

// The date functions below take valid dates: the caller handles NULL first.

// date + days; fractions are times of day (rounded to the second).
DateTime addDays(const DateTime& date, double days);
// a - b in days, a NUMBER (fractions for the time: 8 hours is 1/3 of a day to NUMBER's
// 40 digits).
Value subtractDates(const DateTime& a, const DateTime& b);
// ADD_MONTHS: the same day n months on; the last day of a month, or a day the target
// month lacks, gives the target month's last day. The time is kept.
DateTime addMonths(const DateTime& date, int months);
DateTime lastDay(const DateTime& date);
// MONTHS_BETWEEN(a, b): whole months when the days of month are equal or both are
// last days, otherwise the fraction on a 31-day month, times of day included.
Value monthsBetween(const DateTime& a, const DateTime& b);
// NEXT_DAY: the first later date that is the named day of the week (full English name
// or its three-letter abbreviation, any case; letters after the abbreviation are
// ignored); ORA-01846 "not a valid day of the week" otherwise. The time is kept.
DateTime nextDay(const DateTime& date, const QString& dayName);
// TRUNC(date, fmt) and ROUND(date, fmt); fmt (any case): CC SCC, SYYYY YYYY YEAR SYEAR
// YYY YY Y, Q, MONTH MON MM RM, WW, IW, W, DDD DD J, DAY DY D, HH HH12 HH24, MI.
// ROUND goes up from noon (days), the 16th (months), the 16th of the quarter's second
// month, July 1 (years), the year 51 (centuries), half a week, 30 minutes, 30 seconds.
// ORA-01821 for another fmt.
DateTime truncDate(const DateTime& date, const QString& format = QStringLiteral("DD"));
DateTime roundDate(const DateTime& date, const QString& format = QStringLiteral("DD"));

}  // namespace ora
