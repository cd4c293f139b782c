#pragma once
// What the script window does apart from its widgets and its session: splitting a script
// file into statements, the load-time directives, the statements a row of the registry
// stands for, the tolerance test, the retries of the two transient errors, the outcome a
// run writes back to a row, and the statistics table.
//
// A script is a text file of statements, each ended by a line whose first character
// that is not a blank or a control character is "/". Directives (each the start of a
// statement block):
//   #DECLARE VAR_X "value"     a variable of this load (at most 20); the block is not stored
//   :VAR_X:                    replaced by the value in blocks that contain ":VAR_"
//   #IF[n] condition #ENDIF    the condition runs at load time; the statement after
//   #IFNOT[n] ...              #ENDIF and the n-1 blocks that follow are stored only
//                              when it holds (IFNOT: when it does not)
//   #PL/SQL#file               a row that runs the file's text
//   #ENABLE#owner.table        a row that enables (disables) the foreign keys that
//   #DISABLE#owner.table       reference the table's primary key
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace script {

// --- Splitting ---------------------------------------------------------------------------

// True for a line that ends a statement block (its first character that is not a blank
// or a control character is "/"; also "/*").
bool endsBlock(const QString& line);

// The statement blocks of a script's lines: the lines before each ending line, without
// the lines that begin with "--" in their first column. Lines after the last ending line
// form no block.
std::vector<QStringList> splitBlocks(const QStringList& lines);

// --- Directives --------------------------------------------------------------------------

// Blanks and control characters removed at both ends.
QString trimBlanks(const QString& text);

// A load that cannot go on: a declaration beyond the 20 a load keeps.
class TooManyDeclarations : public std::runtime_error {
public:
    TooManyDeclarations() : std::runtime_error("too many declarations") {}
};

// What running a condition came to.
struct ConditionOutcome {
    bool ran = false;              // it ran without an error
    std::optional<qint64> first;   // the first column of its first row, when it has one
};

// The directives of one load: the declarations, the condition that governs the blocks
// that follow, the counter of stored statements.
class ScriptLoad {
public:
    static constexpr int kMaxDeclarations = 20;

    struct Hooks {
        // Schema retargeting of a block (multi-installation mode); empty: none.
        std::function<QString(const QString&)> retarget;
        // Runs a condition. wantsRow: the condition names REZULTAT, so its first value counts.
        std::function<ConditionOutcome(const QString& condition, bool wantsRow)> condition;
        // Called with the file a "#PL/SQL#" block names (audit storage); empty: none.
        std::function<void(const QString& file)> plsqlFile;
    };

    explicit ScriptLoad(Hooks hooks) : hooks_(std::move(hooks)) {}

    // Processes one block (its lines as split); the statement to store, if any, with its
    // counter (counter()). Throws TooManyDeclarations for a declaration beyond the 20th.
    std::optional<QString> process(const QStringList& lines);

    int counter() const { return counter_; }
    int declarations() const { return int(names_.size()); }

private:
    void declare(const QString& block);
    QString substitute(const QString& block) const;
    QString condition(const QString& block);

    Hooks hooks_;
    QStringList names_;   // upper case
    QStringList values_;
    int counter_ = 0;
    int governed_ = 0;
    bool store_ = false;
};

// The name of a script file: the file's name without its extension, in capitals.
QString scriptNameOfFile(const QString& path);

// The file a "#PL/SQL#" statement names (the rest of its first line, trimmed); empty
// for any other statement.
QString plsqlFileOf(const QString& statement);

// --- Running a row -----------------------------------------------------------------------

// The owner and table of an enable or disable request: the reference split at its
// first "."; without one the owner is `user`. Both trimmed and in capitals.
struct TableRef {
    QString owner;
    QString table;
};
TableRef tableRefOf(const QString& reference, const QString& user);

// What a stored statement stands for when it runs.
struct PreparedStatement {
    enum class Kind {
        Run,            // run `text`
        EnableDisable,  // switch the foreign keys that reference `reference`
        MissingFile,    // the "#PL/SQL#" file cannot be read; `error` says so
        Empty,          // nothing to run
    };
    Kind kind = Kind::Run;
    QString text;       // Run: the statement
    QString fileName;   // a "#PL/SQL#" reference
    QString reference;  // EnableDisable: the table reference
    QString mode;       // EnableDisable: "ENABLE" or "DISABLE"
    QString error;      // MissingFile
};

struct PrepareTexts {
    QString missingFile;  // after the file name and a blank: " DOESN'T  EXISTS !"
};

// One step for both ways of running (interface thread and worker): the enable and
// disable requests, the file of a "#PL/SQL#" row read and cleaned (f_pocistiNiz) and
// retargeted (when `retarget` is given), an empty text.
PreparedStatement prepareStatement(const QString& stored, const std::function<QString(const QString&)>& retarget,
                                   const PrepareTexts& texts);

// f_pocistiNiz: a PL/SQL file's text cut after its last ";" when the eleven characters
// before that ";" hold "END" (any case); otherwise unchanged.
QString f_pocistiNiz(const QString& niz);

// DopustnaNapaka: whether a failure of the statement is tolerated: a DROP TABLE of a
// TMP_ table; otherwise a DROP CONSTRAINT or DROP INDEX.
bool DopustnaNapaka(const QString& napaka);

// The retries of one statement: ORA-04068 once, ORA-01555 up to four times.
class RetryPolicy {
public:
    static constexpr int kSnapshotRetries = 4;
    // True when the statement that failed with the message is to be attempted again.
    bool retry(const QString& errorMessage);

private:
    bool retried04068_ = false;
    int retries01555_ = 0;
};

// Runs the attempt until it succeeds or the policy gives up; the last error, or nothing
// on success. `attempt` returns the server's message of a failure, nothing on success.
std::optional<QString> runWithRetries(const std::function<std::optional<QString>()>& attempt);

// What a run writes to its row.
struct Outcome {
    QString stat;      // "X" or "E"
    QString err;       // SCRIPT_ERR (at most kMaxErrorLength characters)
    bool success = false;
};
constexpr int kMaxErrorLength = 2000;

// The outcome of a prepared statement: `error` is the server's message of the failed
// run (Run), the joined messages of the failed ALTER statements (EnableDisable), nothing
// after success. Both ways of running record the same.
Outcome outcomeOf(const PreparedStatement& prepared, const std::optional<QString>& error,
                  const QString& emptyText);

// --- A run of rows ----------------------------------------------------------------------------

// Whether a statement leaves the transaction as it found it apart from its own changes,
// so that the outcomes written before it may stay uncommitted while it runs: plain DML
// (INSERT, UPDATE, DELETE, MERGE) and queries. Anything else (DDL, PL/SQL, COMMIT,
// ROLLBACK, SAVEPOINT, ...) may end the transaction or undo what it holds.
bool keepsTheTransaction(const QString& statement);

// A registry row a run takes.
struct RunRow {
    QString rowid;
    QString stored;  // the statement as listed; from longStatement characters on it is read whole by its row
};

// The outcomes of a run are written to their rows at once and committed in batches:
// at most kCommitIntervalMs after the oldest uncommitted one, before and after every
// statement that does not keep the transaction, after a failure, when the run ends
// (also by a stop, a failure of the database or the window going). Until then an
// outcome shares the transaction with its statement's own changes, so that a crash
// loses both together and the row stays "N", to be run again.
constexpr int kCommitIntervalMs = 200;

class RowRun {
public:
    // The database work, on the thread the run runs on. Errors are ora::OracleError.
    struct Database {
        std::function<QString(const QString& rowid)> longText;           // the stored text whole
        std::function<std::optional<QString>(const QString& text)> run;  // one attempt: the message of a failure
        // Switches the foreign keys that reference a table: the messages of the switches that failed.
        std::function<std::optional<QString>(const QString& reference, const QString& mode)> enableDisable;
        std::function<void(const QString& rowid, const Outcome& outcome)> write;
        std::function<void()> commit;
        std::function<qint64()> clock;  // milliseconds, for the commit interval
    };
    struct Options {
        bool stopOnError = true;
        int longStatement = 1900;
        std::function<QString(const QString&)> retarget;  // multi-installation mode; empty: none
        PrepareTexts texts;
        QString emptyText;
    };
    struct Result {
        std::vector<Outcome> outcomes;  // of the rows run, in order from the first
        bool failedAndStopped = false;  // a failure ended it (stopOnError); the last outcome is that failure
        std::optional<QString> error;   // the database failed (the run ended there; nothing was committed after it)
        QString lastText;               // the statement of the last row run
    };

    RowRun(Database database, Options options) : db_(std::move(database)), options_(std::move(options)) {}

    // Runs the rows in order until the last, a stop request (seen between rows), or a
    // failure with stopOnError. started(index, text) comes before each row runs.
    Result run(const std::vector<RunRow>& rows, const std::atomic<bool>& stop,
               const std::function<void(int index, const QString& text)>& started = {});

private:
    void commitPending();

    Database db_;
    Options options_;
    bool pending_ = false;
    qint64 oldestPending_ = 0;
};

// --- Statistics ----------------------------------------------------------------------------

// One row of the statistics query.
struct StatRow {
    QString owner;  // owner mode; else empty
    QString name;
    QString date;
    QString stat;   // X, N, E or D
    qint64 count = 0;
};

enum StatColumn { StatScript, StatUser, StatDate, StatOK, StatNotExecuted, StatErrors, StatDeleted, StatColumns };

// The statistics table: one row per script (and owner), the counts of its statuses
// added up, the date of its first row (the newest, as the query orders); with any of the
// three boxes ticked only the scripts with a count in a ticked column.
std::vector<QStringList> statisticsTable(const std::vector<StatRow>& rows, bool notExecuted, bool errors,
                                         bool deleted);

}  // namespace script
