#pragma once
// The script window: installation scripts registered in ZAQI_UTIL.ZAQI_EXS (one row per
// statement, status N not executed, X executed, E failed, D set aside) and run from
// there, so that a script runs once and its failures stay on record.
//
//   - The file page loads a script file (<edDir>\<edSkripta>.sql, or one chosen in the
//     open dialog) and "Put into Table" registers it under its name: the splitter and the
//     load-time directives of execscrlogic.h, one insert per statement, all or nothing
//     (a failed insert leaves no row of the load). A registered name is never loaded again.
//   - The execution page lists the statements of the script in the header's box, shows
//     the current one (editable), runs all not-executed ones ("Execute All", with
//     Stop) or the current one and writes each outcome back to its row. The loop of
//     statements is one run on the window's worker (script::RowRun), with or without
//     "Thread" ticked, while the window shows its progress and refuses to close; it
//     retries the two transient errors and commits the outcomes in batches (see
//     script::kCommitIntervalMs).
//   - The search, statistics and delete pages, status changes and deletions.
//   - Owner mode (p_owner: the database hosts several installations): every list,
//     status change, deletion and run concerns only the connected user's rows.
//
// The batch command SCRIPT (batchScript) opens the window modally in automatic mode: it
// registers the script when it is new, runs it and closes one second later, unless the
// registration failed or the run stopped at a failed statement; a run with failed
// statements sets the main window's pExecuteScriptNapaka. A statement that failed in the
// window keeps that flag set until it has run again successfully or the user has reset
// it (status N or D, or deleted it): a later "Execute All", which runs only the N rows,
// does not make a half-failed script look complete. Every opening makes a new window;
// closing frees it.
#include "shell/batchcommands.h"
#include "shell/scriptchoice.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/execscrlogic.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;
class QTimer;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmScript;
}

class TfmScript : public shell::ToolWindow, public shell::ScriptChoice {
    Q_OBJECT
    Q_PROPERTY(bool p_auto MEMBER p_auto)
public:
    explicit TfmScript(MainContext& context, QWidget* parent = nullptr);
    ~TfmScript() override;

    // --- Fields other windows and the batch command set ------------------------------------
    // (also the form's cbAllScripts, the active script, edSkripta, the script's name on the
    // file page, and edDir, its folder, by name)
    bool p_auto = false;                // automatic (batch) mode

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quSkripte = nullptr;       // the statements of the script
    OracleDataSet* quScripts = nullptr;       // the script names
    OracleDataSet* quFltScripts = nullptr;    // script names by the header's filters
    OracleDataSet* quFind = nullptr;          // the search over all scripts
    OracleDataSet* quStat = nullptr;          // statistics
    OracleDataSet* quCount = nullptr;         // statements of a script (:skripta[, :upor])
    OracleDataSet* quToExecute = nullptr;     // statements Execute All will run
    OracleDataSet* quGetLong = nullptr;       // a statement's full text by its row
    OracleDataSet* quScriptDateOwner = nullptr;
    OracleDataSet* quLargeRB = nullptr;
    OracleDataSet* quCondition = nullptr;     // a directive's condition
    OracleQuery* quInsert = nullptr;          // registers a statement
    OracleQuery* quChange = nullptr;          // reset, delete, ALTER of a foreign key
    OracleDataSetModel* dsSkripte = nullptr;
    OracleDataSetModel* dsFind = nullptr;
    QTimer* tiClose = nullptr;                // 1000 ms: closes the window after a batch run

    // --- State -------------------------------------------------------------------------
    bool p_owner = false;            // owner mode
    bool p_scriptDateOwner = false;  // SCRIPT_OWNER and SCRIPT_DATE exist
    bool p_napaka = false;           // the last run stopped on an error, or the registration failed
    bool konec = false;              // stop request of Execute All
    bool threadNadaljuj = true;      // no statements run on the worker
    bool brezVprasanja = false;      // delete without asking
    QString currFile;                // the loaded file
    QString zadnjaSkripta;           // key of the statement shown (name + counter)
    QString tekocaScr;               // the statement view's text when it was entered
    QString p_zadVnosFilterSkripta;  // the text last typed into the script box

    // --- Texts -------------------------------------------------------------------------
    QString nizErrAdd, nizEnterScript, nizNotEmpty, nizRecords, nizDelete, nizExecOk, nizExecNok, nizExecOneOk,
        nizExecOneNok, nizChangeStatus, nizNoChosen, nizDeleteChosen, nizAll, nizNoFile, nizMissing,
        nizTooManyDecl, nizEmpty, nizNotLoaded;

    // --- Operations --------------------------------------------------------------------
    // The box's script (upper case) becomes the current one; its statements are listed.
    void cbAllScriptsClick();
    void chooseScript(const QString& name) override;
    // The queries of the mode and the script names into the box.
    void postaviSkripte(QObject* Sender = nullptr);
    // Shows the current statement when its row changed.
    void napolniSkriptoIzTabele();
    // Loads the script file (the open dialog when it cannot be read); true when loaded.
    bool btOpenFileClick();
    // Registers the loaded text under the name field, on the worker; done hears whether
    // the script is now registered by this load.
    void btScriptPutClick(std::function<void(bool)> done = {});
    void btSaveScriptClick();
    // Splits the memo's text and inserts its statements, on the worker: all of them, or
    // none (done hears false).
    void shraniVTabelo(std::function<void(bool)> done);
    // Lists the current script's statements with the header's filters, on the worker; then
    // runs once they are shown.
    void listStatements(std::function<void()> then = {});
    // Execute All: every not-executed statement of the script, in order. The run goes on
    // after the click returns.
    void spExecAllScriptClick();
    // Execute Current Script: the current row, then its message and commit.
    void spExecOneClick();
    bool DopustnaNapaka(const QString& napaka) const { return script::DopustnaNapaka(napaka); }
    QString f_pocistiNiz(const QString& niz) const { return script::f_pocistiNiz(niz); }
    void enDisButtons(bool kind);
    // A read under way: the controls that start another read wait for it.
    void setReading(bool reading);
    void showMessagePoSQL(const QString& niz);
    // Status changes and deletions.
    void spDeleteClick();       // toggles D and N of the current row
    void sbNeizvedenoClick();   // every row of the script back to N (asks)
    void spDeleteAllClick();    // deletes the listed rows, or the whole script
    void btDeleteChosenClick(); // the delete page
    void spFltScriptClick();    // filters the script names
    void btFindClick();         // the search
    void findDoubleClick();     // the found statement in its script
    void btStatRefreshClick();  // the statistics
    void showStatistics();      // the statistics read into their table
    void btShowScriptClick();   // the statistics' script in the execution page
    // Pages.
    void tbOpenFClick();
    void tbRunClick();
    void tbSearchClick();
    void tbStatClick();
    void tbDeleteMoreClick();
    void tbLargeRBClick();

    // The batch command SCRIPT (registered by the program).
    static void batchScript(shell::BatchCall& call);

protected:
    bool FormCloseQuery() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void FormActivate() override;
    void automaticRun();
    QString connectedUser() const;
    QString currentStatusLetter() const;
    bool currentRowOk() const;
    // Writes a field of the current row on the worker as the list's own editing does: the
    // row locked without waiting, the field written, the session committed, the row read
    // again into the list; then runs once it is written.
    struct RowWrite;
    void writeCurrentRow(const QString& field, const QString& value, std::function<void()> then = {});
    // A run of rows on the worker (script::RowRun) and what it came to.
    struct RowsRun;
    script::RunRow listedRow(RowsRun& run);
    void startRows(const std::shared_ptr<RowsRun>& run, std::vector<script::RunRow> rows);
    void showProgress();
    void rowsEnded(RowsRun& run, const std::optional<QString>& failure);
    // Execute All ended by a failure of the database (its message; none when it was shown).
    void runFailed(const QString& error);
    void restoreAfterRun();
    void automaticRunEnded();
    void showPage(QWidget* page, bool header);
    // Runs the steps after the window's work under way, with the read controls waiting;
    // done runs when all steps succeeded, failed when they did not.
    void runSteps(shell::StepRun::Next next, std::function<void()> done = {}, std::function<void()> failed = {});
    // A step's report: take runs when the step succeeded; a failure shows the server's
    // message and ends the run.
    static shell::StepRun::Report onSuccess(std::function<void()> take);
    // Opens a list on the worker, after the window's work under way: prepare (run when the
    // read starts) sets its variables, take shows its rows, unless a newer read of the
    // same list (the dataset, or the control shownIn that shows it) was asked for
    // meanwhile. A failure shows the server's message.
    void readList(OracleDataSet* list, std::function<void()> prepare, std::function<void()> take,
                  const void* shownIn = nullptr);
    void showRunViews(bool running);
    // What readList/listScripts run as quScripts' read starts: the list of script names
    // as the connected user (taken now) sees them.
    std::function<void()> scriptNamesAsked();
    void fillScriptBox(const QString& select, std::function<void()> then = {});
    // The script names the list reads (its first column, on the worker; prepare sets its
    // variables) into the script box: the current one `select`, else the first with
    // `first`, else none; then runs with the names listed.
    void listScripts(OracleDataSet* names, std::function<void()> prepare, const QString& select, bool first,
                     std::function<void(const QStringList&)> then = {});
    // The rows registered under the name, read on the worker (failed: the read failed).
    void registeredRows(const QString& name, std::function<void(qint64)> then, std::function<void()> failed);
    struct Registration;
    void setStatusEntries();
    void showLargeRB();
    // Deletes the scripts on the worker, each committed; then runs when all are gone.
    void deleteScripts(const QStringList& names, bool ownerCondition, std::function<void()> then);
    // Deletes the listed rows, or the whole script; then runs once the box shows the rest.
    void deleteListed(std::function<void()> then);
    void statementLeft();
    // The statements that failed here and were neither run again successfully nor reset
    // (script name and counter); the batch learns of them through pExecuteScriptNapaka.
    QString currentStatementKey() const;
    void forgetFailures(const QString& script);
    QSet<QString> failuresOf(const QString& script) const;
    void reportFailures();

    std::unique_ptr<Ui::TfmScript> ui;
    shell::GridBinding* grid_ = nullptr;
    shell::GridBinding* findGrid_ = nullptr;
    QString loadedFile_;      // the exact file the memo was read from
    bool autoStarted_ = false;
    bool running_ = false;    // Execute All runs
    bool autoRunning_ = false;  // the automatic run's Execute All runs
    shell::StepRun* steps_ = nullptr;
    QTimer* progress_ = nullptr;
    std::shared_ptr<RowsRun> rowsRun_;  // the run under way
    bool findRun_ = false;
    QHash<const void*, quint64> listReads_;  // the newest read asked for of each list
    QSet<QString> failedStatements_;
    QSet<QString> pendingResets_;  // failures a reset to N forgot, until it is committed
};
