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
    // The block creates a stored procedure instead of running.
    bool createsProcedure() const { return procedure && !procName.isEmpty(); }
};

// The most key columns a block can name (its cursor parameters sUnique1..sUnique9).
constexpr int maxKeyColumns = 9;

// The messages that refuse a request, in the order they are shown; empty when a block
// can be built from it. Besides the missing parts it refuses a link that is not a dotted
// name and key entries that are not a column and a data type, since those go into the
// block as they are; every other name goes in through shell::sqlName.
QStringList refusals(const RefreshRequest& request);

// A database link as the block names it: names joined by dots.
bool isLinkForm(const QString& link);
// A dotted name (owner.name) with each part written by shell::sqlName.
QString dottedSqlName(const QString& name);
// A name as a user typed it: a plain name in any case means the name in capitals, as the
// server reads a name without quotes; any other text is the name exactly.
QString typedName(const QString& text);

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

// The reading of the pipe during one run, on the window's side: a read returns one
// message's text, or an empty text (the block's first message is empty, and so is a
// read that waited in vain). The reading ends on the end message or when the block's
// call failed; and, so that a run never waits for good, when the call has returned and
// the pipe holds nothing more: all the block sent is in the pipe once its call has
// returned, and only one empty message is among it, so two empty reads begun after the
// return have emptied the pipe. A block that sends no end message (one that creates a
// procedure) ends with its call.
class PipeReading {
public:
    explicit PipeReading(bool endMessageExpected = true) : endExpected_(endMessageExpected) {}
    // Before each read.
    void readStarting() { readAfterReturn_ = returned_; }
    // What the read returned.
    void readReturned(const QString& text);
    // The block's call has returned (failed: with an error).
    void blockReturned(bool failed);
    // No more reads are needed.
    bool finished() const;
    // The call returned without an error and the end message never came.
    bool endMissing() const { return returned_ && !failed_ && endExpected_ && !endSeen_ && finished(); }
    bool endSeen() const { return endSeen_; }

private:
    bool endExpected_;
    bool endSeen_ = false;
    bool returned_ = false;
    bool failed_ = false;
    bool readAfterReturn_ = false;
    int emptyAfterReturn_ = 0;
};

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

// What is wrong with a section's values, one message each: owners, tables and fields must
// be names, the link a dotted name, the key entries a column and a data type, the
// sequence a field and a (owner.)sequence name. A section with a problem does not run.
QStringList rfsProblems(const RfsSection& section);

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
