#pragma once
// The report of the table-length window (fmDT): how the row counts of tables grew over
// the snapshots of a period, per table in sum or snapshot by snapshot. No widgets.
#include <QString>
#include <QStringList>
#include <vector>

namespace admin::tablegrowth {

// One count of the snapshots, in the order the report reads them: by table, then by
// snapshot; the first row of a table is its baseline.
struct Count {
    QString table;
    qint64 records = 0;
    QString text;  // the count as the server formats it
};

// A row of the report grid: "Tabela", "Vseh zapisov", "Vseh tednov", "Novih zapisov",
// "Povprečno na teden"; an empty row separates a table's details from its total.
using Row = QStringList;

// Summary: one row per table (latest count, snapshots including the baseline, growth
// since the baseline, growth per snapshot), left out when it grew less than `minimum`.
// Detail: per table one row per snapshot after the baseline (growth since the previous
// snapshot), an empty row, then the table's total row as in the summary.
std::vector<Row> report(const std::vector<Count>& counts, bool summary, qint64 minimum);

// The names of a table list ("PARTNERJI, NAROCILA;X") as the report's query matches
// them: whole names in capitals, joined by commas.
QString nameList(const QString& text);

}  // namespace admin::tablegrowth
