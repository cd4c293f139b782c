/*
 * Implements the parts of the repair window that need no window: a bisection over row counts kept
 * as two bounds, parsing of the row-number and index-column fields, and the PL/SQL texts built
 * from them. RowSearch narrows good_ and bad_ until they are adjacent. firstUnreadableRow drives
 * that search with a callback, while a caller that must wait for the server between reads can call
 * probe and answer itself. indexColumns supplies the select list and match condition that
 * addRecordsBlock uses, with indexHint placed in front of the select list.
 */
#include "schematools/repairlogic.h"

#include "shell/textops.h"

#include <QRegularExpression>
#include <algorithm>

namespace repair {

// bad_ is initialised from rows_, which works because rows_ is declared first; a negative count
// becomes 0, so bad_ starts at 1 and the search has nothing to probe.
RowSearch::RowSearch(int rows) : rows_(std::max(rows, 0)), bad_(rows_ + 1) {}

std::optional<int> RowSearch::probe() const
{
    // The search ends when the bounds touch. With rows 10 it probes 5. A good read up to 5 makes
    // it probe 8. A failure at 8 makes it probe 6. A good read up to 6 makes it probe 7. A failure
    // at 7 leaves good 6 and bad 7.
    if (bad_ - good_ <= 1)
        return std::nullopt;
    return int(good_ + (bad_ - good_) / 2);
}

void RowSearch::answer(bool readsUpToProbe)
{
    const std::optional<int> mid = probe();
    // An answer after the search has ended is ignored, so an extra reply cannot move the bounds.
    if (!mid)
        return;
    if (readsUpToProbe)
        good_ = *mid;
    else
        bad_ = *mid;
}

std::optional<int> RowSearch::result() const
{
    // bad_ still above rows_ means no read failed, so every row read; in the example above the
    // result is 7.
    if (probe() || bad_ > rows_)
        return std::nullopt;
    return int(bad_);
}

std::optional<int> firstUnreadableRow(int rows, const std::function<bool(int)>& readsUpTo)
{
    RowSearch search(rows);
    while (const std::optional<int> n = search.probe())
        search.answer(readsUpTo(*n));
    return search.result();
}

std::optional<int> rowNumber(const QString& text)
{
    // At most nine digits, so the value always fits in an int; a sign or any other character fails
    // the match.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int n = t.toInt();
    // Zero passes the pattern but is not a row number.
    if (n <= 0)
        return std::nullopt;
    return n;
}

IndexColumns indexColumns(const QString& field)
{
    QString rest = field.trimmed();
    QStringList names;
    while (!rest.isEmpty()) {
        const qsizetype blank = rest.indexOf(u' ');
        if (blank < 0) {
            names << rest;
            break;
        }
        names << rest.left(blank);
        // Trimming the rest collapses runs of blanks, so "A  B" gives two names and no empty one;
        // an empty field gives an empty list and condition.
        rest = rest.mid(blank + 1, 100).trimmed();
    }
    IndexColumns c;
    QStringList terms;
    QStringList written;
    for (const QString& name : names) {
        written << shell::sqlName(name);
        // For names A and B this builds list A,B and condition A=row.A and B=row.B, each name in
        // the form sqlName gives it.
        terms << written.last() + QStringLiteral("=row.") + written.last();
    }
    c.list = written.join(u',');
    c.condition = terms.join(QStringLiteral(" and "));
    return c;
}

QString indexHint(const QString& table, const QString& index)
{
    if (table.contains(QLatin1String("*/")) || index.contains(QLatin1String("*/")))
        return {};
    return QStringLiteral("/*+INDEX(") + shell::sqlName(table) + u',' + shell::sqlName(index) + QStringLiteral(")*/ ");
}

QStringList addRecordsBlock(const QString& table, const QString& hintTable, const QString& index,
                            const QString& newTable, const IndexColumns& columns)
{
    // Each row gets its own inner block, so a row whose insert or delete raises is passed over by
    // WHEN OTHERS and the loop goes on; an insert that raises also skips that row's delete, so the
    // row stays in the damaged table.
    return {QStringLiteral("BEGIN"),
            QStringLiteral("   FOR row IN (select ") + indexHint(hintTable, index) + columns.list +
                QStringLiteral(" from ") + table + QStringLiteral(" ) LOOP "),
            QStringLiteral("     BEGIN"),
            QStringLiteral("        INSERT INTO ") + newTable + QStringLiteral(" select * from ") + table +
                QStringLiteral(" where ") + columns.condition + u';',
            QStringLiteral("        DELETE ") + table + QStringLiteral(" WHERE ") + columns.condition + u';',
            QStringLiteral("     EXCEPTION"),
            QStringLiteral("        WHEN OTHERS THEN NULL;"),
            QStringLiteral("     END;"),
            QStringLiteral("   END loop;"),
            QStringLiteral("END;")};
}

QStringList fixCorruptBlocksBlock(const QString& result)
{
    // The text uses the bind variables :upor and :tabela and the out variable named by result, all
    // of which the running query must declare.
    return {QStringLiteral("declare"),
            QStringLiteral("  v_num_corrupt int;"),
            QStringLiteral("  v_num_fix int;"),
            QStringLiteral("begin"),
            QStringLiteral("  v_num_corrupt := 0;"),
            QStringLiteral("  v_num_fix := 0;"),
            QStringLiteral("  Dbms_Repair.Check_Object(schema_name => :upor, object_name => :tabela,"),
            QStringLiteral("    object_type => Dbms_Repair.Table_Object, repair_table_name => 'REPAIR_TABLE',"),
            QStringLiteral("    corrupt_count => v_num_corrupt);"),
            QStringLiteral("  Dbms_Repair.Fix_Corrupt_Blocks(schema_name => :upor, object_name => :tabela,"),
            QStringLiteral("    object_type => Dbms_Repair.Table_Object, repair_table_name => 'REPAIR_TABLE',"),
            QStringLiteral("    fix_count => v_num_fix);"),
            QStringLiteral("  :") + result + QStringLiteral(" := v_num_fix;"),
            QStringLiteral("end;")};
}

}  // namespace repair
