#pragma once
// What the table-refresh window (refresh.h) computes without widgets:
//   - the PL/SQL block that makes a destination table match a source table by key
//     (update, insert, optional delete, a sequence column, errors reported through the
//     pipe REFRESH, to ZAQI_UTIL.ZAQI_ERR or to the output buffer);
//   - the messages the block sends on the pipe REFRESH as the window reads them;
//   - the refresh parameter files (.RFS), section by section.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace refresh {

// One row of the column list: the source table's columns in column order.
struct RefreshColumn {
    QString name;
    bool marked = false;
};

// A refresh request, as the window's controls hold it.
struct RefreshRequest {
    QString sourceUser, sourceTable;
    QString link;  // applies to the source (the table read)
    QString destUser, destTable;
    QStringList keys;  // "COLUMN TYPE", in order
    QList<RefreshColumn> columns;
    bool update = true;
    bool deleteRows = false;
    bool sequence = false;
    QString seqField, seqName;
    bool procedure = false;
    QString procName;
    bool saveErrors = true;

    // user.table@link of the table read; user.table of the table written.
    QString sourceName() const;
    QString destName() const;
};

// The most key columns a block can name (its cursor parameters sUnique1..sUnique9).
constexpr int maxKeyColumns = 9;

// The messages that refuse a request, in the order they are shown; empty when a block
// can be built from it.
QStringList refusals(const RefreshRequest& request);

// The block's lines (a piece may hold CR LF and continue on further lines). The request
// must have passed refusals(). pipeOn: report through the pipe REFRESH.
QStringList refreshBlock(const RefreshRequest& request, bool pipeOn);
// The lines as one statement text, lines ended by CR LF.
QString blockText(const QStringList& lines);

// --- The pipe REFRESH -------------------------------------------------------------------------

// What one message read from the pipe sets: the counters it carries (decimal texts as
// sent) and the lines its row errors add to the Errors page.
struct PipeItems {
    QString counter, updated, inserted, deleted;
    bool hasCounter = false, hasUpdated = false, hasInserted = false, hasDeleted = false;
    QStringList errors;  // lines for the Errors page
};

// The end of a run: the message readPipe returned begins with "/".
bool isEndMessage(const QString& message);
// The items of a message as readPipe returns it (the first two characters are not items;
// the rest is read up to 100 characters). The value of a row error ("+" or "-") reaches
// to the message's last "?", so a key value that holds "?" stays whole.
PipeItems parsePipeMessage(const QString& message);

// --- Parameter files (.RFS) -------------------------------------------------------------------

struct RfsSetting {
    QString key, value;
};

// A section of a parameter file: its settings in file order, upper-cased and trimmed;
// closed when a "#" line ended it (only closed sections run).
struct RfsSection {
    QList<RfsSetting> settings;
    bool closed = false;
};

QList<RfsSection> parseRfs(const QStringList& lines);

// Applies a closed section to the request as the window does before it builds the
// section's block: blanks the users, tables and link, sets what the section names (the
// rest keeps its value), then, when the source user, table or link has changed, the
// column list is empty or the section names TABLES, calls loadColumns to refill the
// column list and the key list from the server, then marks FIELDS and sets UNIQUE.
// commitStat follows COMMIT when the section names it.
using ColumnLoader = std::function<void(RefreshRequest&)>;
void applyRfsSection(const RfsSection& section, RefreshRequest& request, bool& commitStat, const ColumnLoader& loadColumns);

// The help page "RFS structure", one line each.
const QStringList& rfsHelpLines();

}  // namespace refresh
