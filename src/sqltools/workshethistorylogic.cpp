/*
 * Keeps a 100-slot ring of the statements a worksheet ran and fills it from the user's saved
 * history on the server. `remember` writes forward from `iSQLUkazi`, and `previous`/`next` walk
 * from `iSkokSQLUkazi`; both wrap between 1 and 100 and share the slot array. Loading runs
 * `prepareHistoryLoad`, opens the dataset, then calls `placeLoadedHistory`. That reads the header
 * row, collects the later rows and hands them to `placeHistory`, which shifts slot numbers so the
 * slot written last lands in ring slot 100. A header that is no number is rewritten from
 * `repairedHeader` and committed, and `loadServerHistory` then reads once more with repair turned
 * off.
 */
#include "sqltools/workshethistorylogic.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"

#include <QRegularExpression>

namespace worksheet {

namespace {

// Rows come ordered by `hist_zpst`, so the lowest slot (the header) is the first row and the
// statements follow in slot order.
const QStringList loadSql = {
    QStringLiteral("select * from zaqi_util.zaqi_hist"),
    QStringLiteral("where hist_user=:lastnik order by hist_zpst"),
};
// Only the connected user's row is touched, and only the one whose slot is bound to `:zapst` (the
// header's slot).
const QStringList repairSql = {
    QStringLiteral("update zaqi_util.zaqi_hist set hist_ukaz=:glava"),
    QStringLiteral("where hist_user=user and hist_zpst=:zapst"),
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The ring

QString CommandRing::slot(int i) const { return i >= 1 && i <= kSlots ? aSQLUkazi[size_t(i)] : QString(); }

void CommandRing::setSlot(int i, const QString& text)
{
    if (i >= 1 && i <= kSlots)
        aSQLUkazi[size_t(i)] = text;
}

void CommandRing::clear()
{
    aSQLUkazi.fill(QString());
    iSQLUkazi = 0;
    iSkokSQLUkazi = 0;
}

void CommandRing::remember(const QString& text)
{
    // With nothing written yet there is no comparison, so the first text is always stored.
    if (iSQLUkazi != 0 && slot(iSQLUkazi) == text)
        return;
    // Wraps the write position: 0 → 1, 57 → 58, 100 → 1.
    iSQLUkazi = iSQLUkazi >= kSlots ? 1 : iSQLUkazi + 1;
    aSQLUkazi[size_t(iSQLUkazi)] = text;
    // After a run, Previous starts from the statement just run and yields the one before it.
    iSkokSQLUkazi = iSQLUkazi;
}

std::optional<QString> CommandRing::stepTo(int target)
{
    // An empty target leaves the shown position where it was, so the caller gets nothing and the
    // ring does not move.
    if (slot(target).isEmpty())
        return std::nullopt;
    iSkokSQLUkazi = target;
    return slot(target);
}

std::optional<QString> CommandRing::previous()
{
    // Before 1 comes 100; from the starting position too, where the statement saved last
    // was loaded.
    int target = iSkokSQLUkazi - 1;
    // From shown slot 1, or from 0 before any step, this gives 100.
    if (target <= 0)
        target = kSlots;
    return stepTo(target);
}

std::optional<QString> CommandRing::next()
{
    int target = iSkokSQLUkazi + 1;
    if (target > kSlots)
        target = 1;
    return stepTo(target);
}

// ---------------------------------------------------------------------------------------
// The server history

std::optional<int> columnMaximum(const ora::OracleError& error)
{
    // Only ORA-12899 carries a column maximum. A message ending "(actual: 4100, maximum: 4000)"
    // yields 4000.
    if (error.code() != 12899)
        return std::nullopt;
    static const QRegularExpression maximum(QStringLiteral("maximum: (\\d+)\\)"));
    const QRegularExpressionMatch m = maximum.match(error.message());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

std::optional<int> historyHeader(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Only the first three characters count: " 57" gives 57, "1234" gives 123, and "abc" gives
    // nothing.
    const int n = text.left(3).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

void placeHistory(CommandRing& ring, int header, const QList<HistoryRow>& rows)
{
    for (const HistoryRow& row : rows) {
        // With header 57, slot 57 goes to 100, slot 1 to 44, slot 58 to 1 and slot 100 to 43. Rows
        // at or before the header never stop the loop, even when empty.
        if (row.slot <= header) {
            ring.setSlot(CommandRing::kSlots - header + row.slot, row.text);
        } else {
            ring.setSlot(row.slot - header, row.text);
            // The empty row is stored first, which clears that ring slot, and only then does
            // reading stop.
            if (row.text.isEmpty())
                break;
        }
    }
}

QString repairedHeader(const QList<HistoryRow>& rows)
{
    // Rows with slots 1 to 5 where slot 4 is the first empty one give "3".
    QString before;
    for (const HistoryRow& row : rows) {
        if (row.text.isEmpty())
            return before;
        before = QString::number(row.slot);
    }
    return before;
}

void prepareHistoryLoad(OracleDataSet& quTmp, const QString& owner)
{
    // The dataset is closed before its text and variables are replaced; the owner is matched in
    // upper case.
    quTmp.close();
    quTmp.deleteVariables();
    quTmp.setSqlLines(loadSql);
    quTmp.declareVariable(QStringLiteral("lastnik"), VariableType::String);
    quTmp.setVariable(QStringLiteral("lastnik"), owner.toUpper());
}

bool placeLoadedHistory(OracleDataSet& quTmp, CommandRing& ring, bool repair)
{
    // No rows at all: the ring is left untouched and no second read is needed.
    if (quTmp.isEmpty()) {
        quTmp.close();
        return true;
    }
    quTmp.first();
    // The header's own slot number is kept for `:zapst` in the repair update.
    const int headerSlot = int(quTmp.fieldByName(QStringLiteral("hist_zpst")).asInteger());
    std::optional<int> header = historyHeader(quTmp.fieldByName(QStringLiteral("hist_ukaz")).asString());
    QList<HistoryRow> rows;
    while (quTmp.next())
        rows << HistoryRow{int(quTmp.fieldByName(QStringLiteral("hist_zpst")).asInteger()),
                           quTmp.fieldByName(QStringLiteral("hist_ukaz")).asString()};
    quTmp.close();
    // After the update and commit, false tells the caller to read again, since the ring has not
    // been filled.
    if (!header && repair) {
        // The header names no slot: it becomes the slot before the first empty one (to
        // be read again).
        quTmp.deleteVariables();
        quTmp.setSqlLines(repairSql);
        quTmp.declareVariable(QStringLiteral("glava"), VariableType::String);
        quTmp.declareVariable(QStringLiteral("zapst"), VariableType::Integer);
        quTmp.setVariable(QStringLiteral("glava"), repairedHeader(rows));
        quTmp.setVariable(QStringLiteral("zapst"), ora::Value::integer(headerSlot));
        quTmp.open();
        quTmp.close();
        quTmp.session()->commit();
        return false;
    }
    // Without repair, a header that is no number is treated as 0, so slot numbers map straight to
    // ring slots.
    placeHistory(ring, header.value_or(0), rows);
    return true;
}

void loadServerHistory(OracleDataSet& quTmp, CommandRing& ring, const QString& owner)
{
    // Runs at most twice: the second pass passes repair as false, and `placeLoadedHistory` then
    // always returns true.
    for (bool repaired = false;; repaired = true) {
        prepareHistoryLoad(quTmp, owner);
        quTmp.open();
        if (placeLoadedHistory(quTmp, ring, !repaired))
            return;
    }
}

}  // namespace worksheet
