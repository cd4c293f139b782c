#pragma once
// The plain logic of the monitor window (fmZaqiMon): the first run of the monitor job on
// the next five-minute mark, and the filters of its warning and long-query pages.
#include <QString>
#include <QStringList>

namespace admin::monitor {

// The first run of the monitor job: the next multiple of five minutes strictly after the
// server's time, given as its date 'DD.MM.YYYY', hour and minute (as the server writes
// them). The result is 'DD.MM.YYYY HH24:MI'; 23:57 gives 00:00 of the next day. An
// unreadable date or time gives an empty text.
QString startTime(const QString& date, const QString& hour, const QString& minute);

// The where-line of the warnings: up to three parts (kind, not deleted, written since),
// the first prefixed "where ", further ones joined by " and "; the values are the binds
// :kind, :datum and :datumFormat (the date's format). Empty when nothing filters.
struct WarningFilter {
    QString kind = QStringLiteral("*");
    bool alsoDeleted = false;
    QString since;  // a date text; empty: any date
};
QString warningCondition(const WarningFilter& filter);

// Adds a condition to a where-line being built.
void appendCondition(QString& where, const QString& condition);

// The sort keys of the long queries, by radio button (QU, executions, rowsperexec,
// buffergets, rowsprocessed).
QString longQuerySort(int button);

}  // namespace admin::monitor
