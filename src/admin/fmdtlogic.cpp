/*
 * Turns counts sorted by table and snapshot into grid rows in one pass. A new table name closes
 * the previous table with its total row and makes the new table's first count its baseline; "*"
 * stands for no table yet.
 */
#include "admin/fmdtlogic.h"

#include <QRegularExpression>

namespace admin::tablegrowth {

namespace {

// Summary rows below `minimum` are dropped. The average is growth divided by the week count in
// integers, 0 when there are no weeks.
void addStatisticsRow(std::vector<Row>& rows, const QString& name, qint64 weeks, const QString& text,
                      bool summary, qint64 minimum, qint64 growth)
{
    if (name == QLatin1String("*"))
        return;
    if (summary && minimum > growth)
        return;
    Row r = {name, text, QString::number(weeks), QString::number(growth), QString()};
    if (summary)
        r[4] = QString::number(weeks > 0 ? growth / weeks : 0);
    rows.push_back(r);
}

}  // namespace

// Table A with counts 100, 110, 130 gives the detail rows (A, 1, 10) and ("", 2, 20), then an
// empty row, then the total (A, 3, 30, average 10).
std::vector<Row> report(const std::vector<Count>& counts, bool summary, qint64 minimum)
{
    std::vector<Row> rows;
    QString t = QStringLiteral("*");
    qint64 i = 0, f = 0, p = 0, g = 0;
    QString c;
    auto total = [&] {
        if (t == QLatin1String("*"))
            return;
        // Every table's total row alike: in detail after an empty row, with its average
        // and the minimum.
        if (!summary && (minimum <= g))
            rows.push_back(Row(5));
        addStatisticsRow(rows, t, i, c, true, minimum, g);
    };
    for (const Count& n : counts) {
        if (n.table != t) {
            total();
            t = n.table;
            i = 0;
            g = 0;
            f = p = n.records;
            c = n.text;
        } else {
            g = n.records - f;
            c = n.text;
            if (!summary)
                addStatisticsRow(rows, i == 1 ? t : QString(), i, c, false, minimum, n.records - p);
            p = n.records;
        }
        ++i;
    }
    total();
    return rows;
}

// "a b;c" gives "A,B,C".
QString nameList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    return text.toUpper().split(separators, Qt::SkipEmptyParts).join(u',');
}

}  // namespace admin::tablegrowth
