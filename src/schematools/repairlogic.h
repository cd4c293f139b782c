#pragma once
// What the table-repair window computes without a window: the search for a damaged
// table's first unreadable row, the checks of its fields and the texts of its statements.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace repair {

// The first unreadable row of a table of `rows` rows, by bisection over "the rows up to
// n read" (readsUpTo(n), which holds for n = 0 and, once it fails, for no larger n): the
// smallest n in 1..rows for which readsUpTo(n) fails, or nothing when every row reads
// (also when rows is 0 or less). It asks at most ceil(log2(rows + 1)) times.
std::optional<int> firstUnreadableRow(int rows, const std::function<bool(int)>& readsUpTo);

// The same search a step at a time, for a caller that asks the server between steps:
// probe() is the next n to read up to (nothing once the search has ended), answer()
// takes whether the rows up to it read, result() is the first unreadable row.
class RowSearch {
public:
    explicit RowSearch(int rows);
    std::optional<int> probe() const;
    void answer(bool readsUpToProbe);
    std::optional<int> result() const;

private:
    qint64 rows_;
    qint64 good_ = 0;  // rows up to good_ read
    qint64 bad_;       // a read up to bad_ fails (rows + 1 stands for "none seen")
};

// The ROWNUM field as a row number: a positive integer (blanks around it allowed), or
// nothing.
std::optional<int> rowNumber(const QString& text);

// The index-column field split at blanks: the names joined by "," for the select list,
// and each name + "=row." + name joined by " and " for the match condition, each name as
// a statement writes it (shell::sqlName). After each name only the next 100 characters of
// the rest are kept.
struct IndexColumns {
    QString list;
    QString condition;
};
IndexColumns indexColumns(const QString& field);

// The hint that reads `table` (unqualified, as a hint names it) through `index`:
// "/*+INDEX(table,index)*/ " with the names as a statement writes them; empty when a name
// holds "*/", which would end the comment.
QString indexHint(const QString& table, const QString& index);
// The block that moves the rows of `table` (qualified, as checked) that the index still
// reaches into `newTable` (qualified) one by one, skipping the rows it cannot move. The
// hint names the table unqualified (`hintTable`), as a hint must.
QStringList addRecordsBlock(const QString& table, const QString& hintTable, const QString& index,
                            const QString& newTable, const IndexColumns& columns);

// The DBMS_REPAIR block of Find and FIX_CORRUPT_BLOCKS: the table checked (its damaged
// blocks recorded in REPAIR_TABLE), then the recorded blocks marked; the count of marked
// blocks in the out variable `result`.
QStringList fixCorruptBlocksBlock(const QString& result);

}  // namespace repair
