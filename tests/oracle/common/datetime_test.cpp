/*
 * Tests date formatting and parsing in the TO_CHAR and TO_DATE manner, format checking, and the
 * date functions for days, months, next weekday, trunc and round, each against exact text or the
 * exact ORA code and message. Parsing takes an explicit clock, kNow, which supplies the parts the
 * input leaves out. Results are mostly compared as isoText strings, so a failure prints a readable
 * date.
 */
#include "oracle/common/datetime.h"

#include "oracle/common/number.h"
#include "support_common.h"

#include <gtest/gtest.h>

using namespace ora;

namespace {

// Time parts default to midnight.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::fromParts(y, mo, d, h, mi, s);
}

// The clock of the TO_DATE cases: 15 July 2021.
const DateTime kNow = at(2021, 7, 15, 10, 0, 0);

}  // namespace

TEST(DateFormat, ToChar)
{
    // 5 March 2020 is a Thursday, day 065 of the year, and 14:07:09 is 14*3600 + 7*60 + 9 = 50829
    // seconds after midnight, the SSSSS value below.
    const DateTime thursday = at(2020, 3, 5, 14, 7, 9);
    struct Case {
        DateTime date;
        const char* format;
        const char* text;
    };
    // Without fm, names pad to the longest name ("March" to nine characters); fm drops padding and
    // leading zeros, and a second fm turns that back off, as "5 x 03" shows. Quoted text is copied
    // as is, SYYYY leaves a blank for a plus sign, and ISO year and week can differ from the
    // calendar year at its edges. The th suffix follows the element's case and the teen rule
    // (11th, 12th, 13th). The era text follows the date, while the format chooses only dots and
    // case.
    const Case cases[] = {
        {thursday, "DD-MON-RR", "05-MAR-20"},
        {thursday, "DD.MM.YYYY HH24:MI:SS", "05.03.2020 14:07:09"},
        {thursday, "fmDD. Month YYYY", "5. March 2020"},
        {thursday, "DD. Month YYYY", "05. March     2020"},
        {thursday, "Day, DD Mon YYYY", "Thursday , 05 Mar 2020"},
        {thursday, "fmDay", "Thursday"},
        {thursday, "DY dy Dy", "THU thu Thu"},
        {thursday, "MONTH/month", "MARCH    /march    "},
        {thursday, "RM/fmrm", "III /iii"},
        {thursday, "YYYY YYY YY Y", "2020 020 20 0"},
        {thursday, "Y,YYY", "2,020"},
        {thursday, "SYYYY", " 2020"},
        {thursday, "CC SCC", "21  21"},
        {thursday, "Q WW IW W", "1 10 10 1"},
        {thursday, "DDD D J", "065 5 2458914"},
        {thursday, "HH HH12 HH24 MI SS SSSSS", "02 02 14 07 09 50829"},
        {thursday, "HH:MI AM", "02:07 PM"},
        {thursday, "hh:mi a.m.", "02:07 p.m."},
        {at(2020, 3, 5, 0, 30), "HH12:MI PM", "12:30 AM"},
        {thursday, "DDTH", "05TH"},
        {thursday, "fmDDth", "5th"},
        {thursday, "\"Day\" DD", "Day 05"},
        {thursday, "AD B.C.", "AD A.D."},
        {thursday, "fmDD \"x\" fmMM", "5 x 03"},
        {at(2021, 1, 1), "IYYY-IW IY", "2020-53 20"},
        {at(2019, 12, 30), "IYYY-IW", "2020-01"},
        {at(5, 1, 1), "YYYY-MM-DD", "0005-01-01"},
        {at(5, 1, 1), "fmYYYY", "5"},
        {at(2000, 6, 1), "CC", "20"},
        {at(2020, 3, 1), "fmDDth", "1st"},
        {at(2020, 3, 2), "fmDDth", "2nd"},
        {at(2020, 3, 3), "fmDDth", "3rd"},
        {at(2020, 3, 11), "fmDDth", "11th"},
        {at(2020, 3, 12), "fmDDth", "12th"},
        {at(2020, 3, 13), "fmDDth", "13th"},
        {at(2020, 3, 22), "fmDDth", "22nd"},
        {at(2020, 12, 31), "DDD WW", "366 53"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCharDate(c.date, c.format), c.text) << c.format;
    // An invalid DateTime formats to null text, not to an error.
    EXPECT_TRUE(toCharDate(DateTime(), "DD").isNull());
}

TEST(DateFormat, UnknownElements)
{
    // Each of these formats fails the same way in toCharDate and in checkDateFormat; DDSP and YEAR
    // count as unknown here, although truncDate accepts YEAR below.
    for (const char* f : {"DD-XX-YYYY", "ABC", "\"open", "DD#MM", "DDSP", "YEAR"}) {
        ORA_EXPECT_ERROR(toCharDate(at(2020, 1, 1), f), 1821, "ORA-01821: date format not recognized") << f;
        ORA_EXPECT_ERROR(checkDateFormat(f), 1821, "ORA-01821: date format not recognized") << f;
    }
    // Valid formats must pass without throwing; there is no result to check.
    checkDateFormat("DD.MM.YYYY");
    checkDateFormat("YYYY-MM-DD HH24:MI:SS");
    checkDateFormat(defaultDateFormat());
    EXPECT_EQ(defaultDateFormat(), "DD-MON-RR");
}

TEST(DateFormat, ToDate)
{
    struct Case {
        const char* text;
        const char* format;
        const char* iso;
    };
    // Without FX, parsing is lenient: the text's separators need not match the format's, blanks
    // around them are allowed, digits may run together, and month numbers, abbreviations and names
    // may stand in for each other under MM, MON and MONTH. Two-digit years split by rule: "99"
    // gives 1999 under RR but 2099 under YY, and "49" under RR gives 2049. A missing day is 1, a
    // missing month or year comes from kNow, so "2020" gives 1 July 2020. RM reads Roman months in
    // either case, and SSSSS 50829 sets 14:07:09.
    const Case cases[] = {
        {"05.03.2020", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"5.3.2020", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"05/03-2020", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"05 . 03 . 2020", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"05032020", "DDMMYYYY", "2020-03-05 00:00:00"},
        {"05032020", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {" 05.03.2020 ", "DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"05-MAR-20", "DD-MON-RR", "2020-03-05 00:00:00"},
        {"05-mar-99", "DD-MON-RR", "1999-03-05 00:00:00"},
        {"05-Mar-49", "DD-MON-RR", "2049-03-05 00:00:00"},
        {"05-MAR-2020", "DD-MON-RR", "2020-03-05 00:00:00"},
        {"05-MAR-99", "DD-MON-YY", "2099-03-05 00:00:00"},
        {"05-MAR-1999", "DD-MON-YY", "1999-03-05 00:00:00"},
        {"05-MARCH-2020", "DD-MON-YYYY", "2020-03-05 00:00:00"},
        {"05-MAR-2020", "DD-MONTH-YYYY", "2020-03-05 00:00:00"},
        {"05-MAR-2020", "DD-MM-YYYY", "2020-03-05 00:00:00"},
        {"05 June 2020", "DD MONTH YYYY", "2020-06-05 00:00:00"},
        {"2020", "YYYY", "2020-07-01 00:00:00"},
        {"05.03", "DD.MM.YYYY", "2021-03-05 00:00:00"},
        {"05.03.2020 14:07", "DD.MM.YYYY HH24:MI:SS", "2020-03-05 14:07:00"},
        {"05.03.2020 02:07 PM", "DD.MM.YYYY HH:MI AM", "2020-03-05 14:07:00"},
        {"05.03.2020 12:07 a.m.", "DD.MM.YYYY HH12:MI PM", "2020-03-05 00:07:00"},
        {"05.03.2020 12:07 PM", "DD.MM.YYYY HH:MI AM", "2020-03-05 12:07:00"},
        {"2458914", "J", "2020-03-05 00:00:00"},
        {"065 2020", "DDD YYYY", "2020-03-05 00:00:00"},
        {"2020-03-05T14:07", "YYYY-MM-DD\"T\"HH24:MI", "2020-03-05 14:07:00"},
        {"Thursday 05.03.2020", "Day DD.MM.YYYY", "2020-03-05 00:00:00"},
        {"III.2020", "RM.YYYY", "2020-03-01 00:00:00"},
        {"viii.2020", "RM.YYYY", "2020-08-01 00:00:00"},
        {"50829 05.03.2020", "SSSSS DD.MM.YYYY", "2020-03-05 14:07:09"},
        {"2,020", "Y,YYY", "2020-07-01 00:00:00"},
        {"05.03.2020", "FXDD.MM.YYYY", "2020-03-05 00:00:00"},
        {"5.3.2020", "FXfmDD.MM.YYYY", "2020-03-05 00:00:00"},
        {"29.02.2020", "DD.MM.YYYY", "2020-02-29 00:00:00"},
        {"31.12.9999 23:59:59", "DD.MM.YYYY HH24:MI:SS", "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toDate(c.text, c.format, kNow).isoText(), c.iso) << c.text << " / " << c.format;
    // Null text parses to an invalid date rather than raising an error.
    EXPECT_FALSE(toDate(QString(), "DD.MM.YYYY", kNow).isValid());
    // A parsed date formats back with its day and month names intact.
    EXPECT_EQ(toCharDate(toDate("05.03.2020", "DD.MM.YYYY", kNow), "fmDD. Month YYYY"), "5. March 2020");
}

TEST(DateFormat, ToDateErrors)
{
    struct Case {
        const char* text;
        const char* format;
        int code;
        const char* message;
    };
    // Day 31 in February gives 1839 (wrong for that month), while 32 and 00 give 1847 (out of any
    // month's range). With no date before the time, the time digits are read against DD and MM.
    // Under FX, lengths and literals must match exactly and the input must cover the whole format.
    // Q, WW, CC and a th suffix are output-only (1820). A Julian 0 fails its own range check
    // (1854), while 1000000 gets past it only to land beyond year 9999 (1841). 2021 has no day
    // 366.
    const Case cases[] = {
        {"31.02.2020", "DD.MM.YYYY", 1839, "ORA-01839: date not valid for month specified"},
        {"29.02.2021", "DD.MM.YYYY", 1839, "ORA-01839: date not valid for month specified"},
        {"32.01.2020", "DD.MM.YYYY", 1847, "ORA-01847: day of month must be between 1 and last day of month"},
        {"00.01.2020", "DD.MM.YYYY", 1847, "ORA-01847: day of month must be between 1 and last day of month"},
        {"05.13.2020", "DD.MM.YYYY", 1843, "ORA-01843: not a valid month"},
        {"05-XYZ-2020", "DD-MON-YYYY", 1843, "ORA-01843: not a valid month"},
        {" 23:59", "DD.MM.YYYY HH24:MI", 1843, "ORA-01843: not a valid month"},
        {"ab.03.2020", "DD.MM.YYYY", 1858, "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"05.03.2020 24:00", "DD.MM.YYYY HH24:MI", 1850, "ORA-01850: hour must be between 0 and 23"},
        {"05.03.2020 13:00", "DD.MM.YYYY HH:MI", 1849, "ORA-01849: hour must be between 1 and 12"},
        {"05.03.2020 10:60", "DD.MM.YYYY HH24:MI", 1851, "ORA-01851: minutes must be between 0 and 59"},
        {"05.03.2020 10:10:60", "DD.MM.YYYY HH24:MI:SS", 1852, "ORA-01852: seconds must be between 0 and 59"},
        {"86400", "SSSSS", 1853, "ORA-01853: seconds in day must be between 0 and 86399"},
        {"05.03.2020 extra", "DD.MM.YYYY", 1830,
         "ORA-01830: date format picture ends before converting entire input string"},
        {"05.03.0000", "DD.MM.YYYY", 1841, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"2020x03", "YYYY\"-\"MM", 1861, "ORA-01861: literal does not match format string"},
        {"2020-03-05 14:07", "YYYY-MM-DD\"T\"HH24:MI", 1861, "ORA-01861: literal does not match format string"},
        {"05.03.2020 10 XM", "DD.MM.YYYY HH AM", 1855, "ORA-01855: AM/A.M. or PM/P.M. required"},
        {"XYZ 05.03.2020", "DY DD.MM.YYYY", 1846, "ORA-01846: not a valid day of the week"},
        {"366 2021", "DDD YYYY", 1848, "ORA-01848: day of year must be between 1 and 365 (366 for leap year)"},
        {"0", "J", 1854, "ORA-01854: julian date must be between 1 and 5373484"},
        {"1000000", "J", 1841, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"05.03.2020.05", "DD.MM.YYYY.DD", 1810, "ORA-01810: format code appears twice"},
        {"2020 2020", "YYYY RRRR", 1812, "ORA-01812: year may only be specified once"},
        {"03 MAR", "MM MON", 1816, "ORA-01816: month may only be specified once"},
        {"10 11", "HH24 HH", 1813, "ORA-01813: hour may only be specified once"},
        {"THU 5", "DY D", 1817, "ORA-01817: day of week may only be specified once"},
        {"10 PM", "HH24 AM", 1818, "ORA-01818: 'HH24' precludes use of meridian indicator"},
        {"1", "Q", 1820, "ORA-01820: format code cannot appear in date input format"},
        {"10", "WW", 1820, "ORA-01820: format code cannot appear in date input format"},
        {"21", "CC", 1820, "ORA-01820: format code cannot appear in date input format"},
        {"5TH", "DDTH", 1820, "ORA-01820: format code cannot appear in date input format"},
        {"5.3.2020", "FXDD.MM.YYYY", 1862, "ORA-01862: the numeric value does not match the length of the format item"},
        {"05-03-2020", "FXDD.MM.YYYY", 1861, "ORA-01861: literal does not match format string"},
        {"05.03", "FXDD.MM.YYYY", 1840, "ORA-01840: input value not long enough for date format"},
    };
    for (const Case& c : cases)
        ORA_EXPECT_ERROR(toDate(c.text, c.format, kNow), c.code, c.message) << c.text << " / " << c.format;
}

TEST(DateFunctions, Arithmetic)
{
    // Days may be fractional: 1.5 adds 36 hours and 1/24 adds one hour; going back five days from
    // 5 March 2020 crosses the leap day to 29 February.
    EXPECT_EQ(addDays(at(2020, 3, 5), 1.5), at(2020, 3, 6, 12));
    EXPECT_EQ(addDays(at(2020, 3, 5), 1.0 / 24), at(2020, 3, 5, 1));
    EXPECT_EQ(addDays(at(2020, 3, 5), -5), at(2020, 2, 29));
    EXPECT_EQ(numberText(subtractDates(at(2020, 3, 6, 12), at(2020, 3, 5))), "1.5");
    // Eight hours is 8/24 = 1/3 day, shown with 40 significant digits; a negative hour gives
    // -1/24.
    EXPECT_EQ(numberText(subtractDates(at(2020, 3, 5, 8), at(2020, 3, 5))), ".3333333333333333333333333333333333333333");
    EXPECT_EQ(numberText(subtractDates(at(2020, 3, 5), at(2020, 3, 5, 1))), "-.0416666666666666666666666666666666666667");
    // A whole-day difference comes back as an integer: 5 March 2020 to 5 March 2021 spans 365
    // days, as the leap day lies before the start.
    EXPECT_EQ(subtractDates(at(2021, 3, 5), at(2020, 3, 5)), Value::integer(365));
    // Stepping past either end of the year range raises 1841.
    ORA_EXPECT_ERROR(addDays(at(9999, 12, 31), 1), 1841,
                     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    ORA_EXPECT_ERROR(addDays(at(1, 1, 1), -1), 1841,
                     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
}

TEST(DateFunctions, Months)
{
    // The day is clamped to the end of the target month, and a date that is the last day of its
    // month lands on the last day of the result month; the time of day is kept.
    EXPECT_EQ(addMonths(at(2020, 1, 31), 1), at(2020, 2, 29));
    EXPECT_EQ(addMonths(at(2020, 2, 29), 1), at(2020, 3, 31));  // last day stays last day
    EXPECT_EQ(addMonths(at(2020, 1, 30), 1), at(2020, 2, 29));
    EXPECT_EQ(addMonths(at(2020, 3, 31), -1), at(2020, 2, 29));
    EXPECT_EQ(addMonths(at(2019, 1, 31), 13), at(2020, 2, 29));
    EXPECT_EQ(addMonths(at(2020, 1, 15, 10, 30), 1), at(2020, 2, 15, 10, 30));
    EXPECT_EQ(addMonths(at(2020, 5, 15), -17), at(2018, 12, 15));
    ORA_EXPECT_ERROR(addMonths(at(9999, 12, 1), 1), 1841,
                     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    EXPECT_EQ(lastDay(at(2020, 2, 10, 8)), at(2020, 2, 29, 8));
    EXPECT_EQ(lastDay(at(2021, 12, 1)), at(2021, 12, 31));

    // The fraction counts days over a 31-day month: from 1 January to 2 February 1995 is one month
    // plus 1/31, giving 1.0322580645...
    EXPECT_EQ(numberText(monthsBetween(at(1995, 2, 2), at(1995, 1, 1))), "1.03225806451612903225806451612903225806");
    // When both dates are last days of their months, or share the day of month, the result is a
    // whole number and the time of day does not count.
    EXPECT_EQ(monthsBetween(at(2020, 3, 31), at(2020, 2, 29)), Value::integer(1));  // both last days
    EXPECT_EQ(monthsBetween(at(2020, 1, 15), at(2020, 3, 15)), Value::integer(-2));
    EXPECT_EQ(monthsBetween(at(2020, 1, 15, 23), at(2020, 3, 15)), Value::integer(-2));  // same day: time ignored
    // One day and twelve hours is 1.5 days, and 1.5/31 gives .0483870967...
    EXPECT_EQ(numberText(monthsBetween(at(2020, 3, 5, 12), at(2020, 3, 4))), ".0483870967741935483870967741935483870968");
}

TEST(DateFunctions, NextDay)
{
    const DateTime thursday = at(2020, 3, 5, 9, 30);
    // The result is always after the given date, so asking for the same weekday, Thursday, gives
    // the one a week later; the time of day is kept.
    EXPECT_EQ(nextDay(thursday, "MONDAY"), at(2020, 3, 9, 9, 30));
    EXPECT_EQ(nextDay(thursday, "thu"), at(2020, 3, 12, 9, 30));
    EXPECT_EQ(nextDay(thursday, "Fri"), at(2020, 3, 6, 9, 30));
    // Names match in any case and by three-letter abbreviation; extra letters after a matching
    // abbreviation are tolerated, as MONXYZ shows, while two letters or a wrong abbreviation fail.
    EXPECT_EQ(nextDay(thursday, "MONXYZ"), at(2020, 3, 9, 9, 30));
    for (const char* bad : {"XX", "MO", "FUNDAY"})
        ORA_EXPECT_ERROR(nextDay(thursday, bad), 1846, "ORA-01846: not a valid day of the week") << bad;
}

TEST(DateFunctions, TruncAndRound)
{
    const DateTime wednesday = at(2020, 5, 20, 14, 40, 40);
    struct Case {
        DateTime date;
        const char* format;
        DateTime trunc, round;
    };
    // Round goes up from the middle of each unit: noon for DD, 1 July for YYYY, 16 February for
    // the first quarter, year 51 for CC, whose centuries start at a year ending in 01. W weeks
    // start on the weekday of the month's first day, here Friday 1 May 2020, so the week of 20 May
    // runs from 15 to 21 May. WW weeks start on the weekday of 1 January; 23 May at noon is three
    // and a half days into the week from 20 May and rounds up to 27 May.
    const Case cases[] = {
        {wednesday, "DD", at(2020, 5, 20), at(2020, 5, 21)},
        {wednesday, "J", at(2020, 5, 20), at(2020, 5, 21)},
        {wednesday, "mm", at(2020, 5, 1), at(2020, 6, 1)},
        {wednesday, "MONTH", at(2020, 5, 1), at(2020, 6, 1)},
        {wednesday, "YYYY", at(2020, 1, 1), at(2020, 1, 1)},
        {wednesday, "YEAR", at(2020, 1, 1), at(2020, 1, 1)},
        {wednesday, "Q", at(2020, 4, 1), at(2020, 7, 1)},
        {wednesday, "HH24", at(2020, 5, 20, 14), at(2020, 5, 20, 15)},
        {wednesday, "MI", at(2020, 5, 20, 14, 40), at(2020, 5, 20, 14, 41)},
        {wednesday, "D", at(2020, 5, 17), at(2020, 5, 24)},     // weeks start on Sunday
        {wednesday, "IW", at(2020, 5, 18), at(2020, 5, 18)},    // ISO weeks on Monday
        {wednesday, "WW", at(2020, 5, 20), at(2020, 5, 20)},    // 2020 began on a Wednesday
        {wednesday, "W", at(2020, 5, 15), at(2020, 5, 22)},
        {wednesday, "CC", at(2001, 1, 1), at(2001, 1, 1)},
        {at(2020, 7, 1), "YYYY", at(2020, 1, 1), at(2021, 1, 1)},
        {at(2020, 5, 15), "MM", at(2020, 5, 1), at(2020, 5, 1)},
        {at(2020, 5, 20, 11, 59, 59), "DD", at(2020, 5, 20), at(2020, 5, 20)},
        {at(2020, 5, 20, 12), "DD", at(2020, 5, 20), at(2020, 5, 21)},
        {at(2020, 2, 15), "Q", at(2020, 1, 1), at(2020, 1, 1)},
        {at(2020, 2, 16), "Q", at(2020, 1, 1), at(2020, 4, 1)},
        {at(2050, 6, 1), "CC", at(2001, 1, 1), at(2001, 1, 1)},
        {at(2051, 1, 1), "CC", at(2001, 1, 1), at(2101, 1, 1)},
        {at(2020, 5, 23, 12), "WW", at(2020, 5, 20), at(2020, 5, 27)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(truncDate(c.date, c.format).isoText(), c.trunc.isoText()) << c.format;
        EXPECT_EQ(roundDate(c.date, c.format).isoText(), c.round.isoText()) << c.format;
    }
    // Without a format, both truncate or round to the day.
    EXPECT_EQ(truncDate(wednesday), at(2020, 5, 20));
    EXPECT_EQ(roundDate(wednesday), at(2020, 5, 21));
    ORA_EXPECT_ERROR(truncDate(wednesday, "XX"), 1821, "ORA-01821: date format not recognized");
    // Rounding 31 December 9999 past noon steps into year 10000 and raises 1841.
    ORA_EXPECT_ERROR(roundDate(at(9999, 12, 31, 13), "DD"), 1841,
                     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
}
