/*
 * Turns the hosted-installations window's choices into pieces of SQL for the script registry: the
 * column to order the overview by and its "order by" line, the status letters, and a where clause
 * whose typed values travel only as bind variables. The functions share no state, and each returns
 * a new value.
 */
#include "admin/moreinstallscriptslogic.h"

namespace moreinstall {

QString orderColumn(const QString& choice)
{
    if (choice == QLatin1String("UPORABNIK"))
        return QStringLiteral("userName");
    if (choice == QLatin1String("ZADNJA SKRIPTA"))
        return QStringLiteral("LastScriptDate");
    if (choice == QLatin1String("INSTANCA"))
        return QStringLiteral("Instance");
    return QStringLiteral("UserIndex");
}

// The line number counts from 1, so it must be at least 1. Example: three lines and orderLine 5
// get two empty lines appended, then the fifth line becomes "order by Instance".
QStringList withOrderLine(QStringList lines, int orderLine, const QString& column)
{
    while (lines.size() < orderLine)
        lines << QString();
    lines[orderLine - 1] = QStringLiteral("order by ") + column;
    return lines;
}

QString statusLetters(bool executed, bool failed, bool notExecuted)
{
    QString letters;
    if (executed)
        letters += u'X';
    if (failed)
        letters += u'E';
    if (notExecuted)
        letters += u'N';
    return letters;
}

namespace {

// "%" counts as no choice, like an empty field, so the match-all wildcard adds no condition.
bool chosen(const QString& value) { return !value.isEmpty() && value != QLatin1String("%"); }

}  // namespace

ScriptFilter buildScriptFilter(const QString& lessThan, const QString& equal, const QString& upToDate)
{
    ScriptFilter filter;
    QStringList conditions;
    if (chosen(lessThan)) {
        conditions << QStringLiteral("script_name <=:manjse");
        filter.binds.push_back({QStringLiteral("manjse"), lessThan});
    }
    if (chosen(equal)) {
        conditions << QStringLiteral(" script_name like :enaka");
        // The appended "%" makes the like match names that begin with the value: "12" binds "12%".
        filter.binds.push_back({QStringLiteral("enaka"), equal + u'%'});
    }
    if (chosen(upToDate)) {
        conditions << QStringLiteral(" script_date <= :datum");
        // The third member marks this bind as a date.
        filter.binds.push_back({QStringLiteral("datum"), upToDate, true});
    }
    if (!conditions.isEmpty())
        filter.where = QStringLiteral(" where ") + conditions.join(QLatin1String(" and "));
    return filter;
}

// Example: "0305" gives "0%"; an empty value gives "%", which buildScriptFilter treats as no
// choice.
QString equalFromLessThan(const QString& lessThan) { return lessThan.left(1) + u'%'; }

}  // namespace moreinstall
