/*
 * Helpers of the monitor window with no widgets: the job's first run time, the warnings'
 * where-line and the long queries' order.
 */
#include "admin/fmzaqimonlogic.h"

#include <QDate>

namespace admin::monitor {

QString startTime(const QString& date, const QString& hour, const QString& minute)
{
    QDate day = QDate::fromString(date.trimmed(), QStringLiteral("dd.MM.yyyy"));
    bool hourOk = false, minuteOk = false;
    int h = hour.trimmed().toInt(&hourOk);
    const int min = minute.trimmed().toInt(&minuteOk);
    if (!day.isValid() || !hourOk || !minuteOk || h < 0 || h > 23 || min < 0 || min > 59)
        return {};
    // Rounds down to a multiple of five and adds five: 14:37 and 14:35 both give 14:40. At 23:57
    // the result is 60, which carries into the hour and then the day.
    int m = min - min % 5 + 5;
    if (m >= 60) {
        m = 0;
        if (++h >= 24) {
            h = 0;
            day = day.addDays(1);
        }
    }
    return QStringLiteral("%1 %2:%3")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'));
}

void appendCondition(QString& where, const QString& condition)
{
    where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) + condition;
}

// Kind "E", deleted hidden and a date give "where messType=:kind and deleted='N' and
// writeDate>=to_date(:datum,:datumFormat)".
QString warningCondition(const WarningFilter& filter)
{
    QString where;
    if (filter.kind != QLatin1String("*"))
        appendCondition(where, QStringLiteral("messType=:kind"));
    if (!filter.alsoDeleted)
        appendCondition(where, QStringLiteral("deleted='N'"));
    if (!filter.since.trimmed().isEmpty())
        appendCondition(where, QStringLiteral("writeDate>=to_date(:datum,:datumFormat)"));
    return where;
}

QString longQuerySort(int button)
{
    static const char* const keys[] = {"QU", "executions desc", "rowsPerExec desc", "BufferGets desc",
                                       "RowsProcessed desc"};
    // An index outside 0 to 4 falls back to QU.
    return QString::fromLatin1(keys[button >= 0 && button < 5 ? button : 0]);
}

}  // namespace admin::monitor
