#pragma once
// The worksheet: the user types one SQL statement or PL/SQL block, presses Execute and
// sees the rows in a grid fetched on demand, an output page with the rows processed and
// the server output, or an error page with the statement echoed and a marker under the
// place of the error. The statement runs on the window's runner (TSelectThread for a
// SELECT or a describe, TSQLThread for anything else) so that the window stays
// responsive; Execute pressed again breaks it.
//
// The window runs everything on currDataBase, the main session until the worksheet
// logs on by itself (then its own tmpDataBase). What a run and the window's start ask
// of the session goes on runners, never on the interface thread: the main session may
// be busy with another window's statement; so do the reads of its pages (the call
// builder's and the SELECT builder's lists, the plan, the history list), one after
// another on its steps. It is a tool window of the main
// window's MDI area; the main window names it "WorkSheet_" + its number and sets
// WorkStevec. Closing it asks to save the changed text of a file it opened or saved,
// or text typed that is in no file (Save, Discard or Cancel), breaks a running statement and waits for it, asks whether
// to commit an open transaction, logs an own session off and frees the window.
//
// One run at a time: while a statement runs, a run key (pTipkaF9 set) is ignored and
// the Execute button only breaks (again, when pressed again); the outcome of a run that
// the window no longer waits for (it closed) is dropped.
//
// Keys (the window sees them before its controls): Ctrl+Enter and F9 (with any other
// modifier) run Execute, Ctrl+P and Ctrl+N step through the command ring, each only
// while its button is enabled; in the editor Ctrl+D empties it as Clear does (the file
// is forgotten), Ctrl+T writes the SET TRANSACTION line of the large rollback
// segment, the shortcut macro keys insert their macros on a long press
// (shell::MacroKeys) and the pop-up menu holds the pop-up macros. A script file keeps
// the form in which it was read or saved as (UTF-8 or, for the output page in Unicode
// mode, UTF-16LE), so that Save writes it in that form again.
#include "oracle/common/error.h"
#include "oracle/common/value.h"
#include "shell/macrokeys.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/workshethistorylogic.h"
#include "sqltools/workshetlogic.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;
class OracleRunner;
class OracleSession;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QTreeWidgetItem;
struct RunOutcome;

namespace shell {
class DbFieldLink;
class GridBinding;
}

namespace Ui {
class TfmWorkSheet;
}

class TfmWorkSheet;

// The two runs of the worksheet on its runner; each reports to the window when it ends.
// Opens the grid dataset quDynWork.
class TSelectThread {
public:
    static void Create(TfmWorkSheet* AForm);
};
// Executes the query quDynQuery (its rows processed come with the outcome).
class TSQLThread {
public:
    static void Create(TfmWorkSheet* AForm);
};

class TfmWorkSheet : public shell::ToolWindow, public shell::TransactionWindow {
    Q_OBJECT
    Q_PROPERTY(int WorkStevec MEMBER WorkStevec)
public:
    explicit TfmWorkSheet(MainContext& context, QWidget* parent = nullptr);
    ~TfmWorkSheet() override;

    // True when this worksheet holds an open transaction (Commit is enabled) on the
    // database whose logon alias is `ime` (compared without regard to case).
    bool jeVTransakciji(const QString& ime) override;
    // Commit or Rollback, as the buttons do.
    void endTransaction(bool commit) override;

    // The large RB mark copied from the main window, the focus in the editor.
    void FormActivate() override;

    // A statement of this worksheet is running, or its grid reads further rows.
    bool isRunning() const;
    // What the window reads from the session when it opens (the saved commands, the
    // session number) has not come yet.
    bool isStarting() const;

    // --- Components --------------------------------------------------------------------
    OracleSession* currDataBase = nullptr;  // everything of the window runs here
    OracleSession* tmpDataBase = nullptr;   // the window's own session ("ORA_TMP" + n)
    OracleDataSet* quDynWork = nullptr;     // the grid's rows
    OracleQuery* quDynQuery = nullptr;      // every other statement
    OracleDataSet* quGetTime = nullptr;     // the server's time
    OracleDataSet* quError = nullptr;       // compile errors
    OracleDataSet* quSid = nullptr;         // the session number
    OracleDataSet* quTmp = nullptr;         // scratch
    OracleDataSetModel* dsWork = nullptr;   // the grid's data source
    OracleDataSet* quExplain = nullptr;     // the plan in ZAQI_PLAN_TABLE as a tree
    OracleDataSet* quSesStat = nullptr;     // the session's counters (:sid)
    OracleDataSet* quHistory = nullptr;     // the saved commands of a user (:lastnik)
    OracleQuery* quUpdateHist = nullptr;    // overwrites a saved command (:ukaz, :zapst)
    OracleQuery* quPutInHistory = nullptr;  // saves a command (:niz)
    OracleQuery* quDeleteHistory = nullptr; // deletes a saved command (:zapUkaz)
    OracleDataSetModel* dsHistory = nullptr;  // the history list's data source
    QTimer* tiCas = nullptr;                // elapsed time while running
    // The call builder's lists: procedures and functions (:upor, :objekt), package
    // members (the same) and the arguments of one routine (:upor, :objekt, :pack,
    // :overload); the SELECT builder's tables (:upor, :tabela) and columns (the same).
    OracleDataSet* quObjekti = nullptr;
    OracleDataSet* quPackages = nullptr;
    OracleDataSet* quInOut = nullptr;
    OracleDataSet* quTables = nullptr;
    OracleDataSet* quTabCol = nullptr;
    // The call builder tree's three roots: PROCEDURE, FUNCTION and PACKAGE.
    QTreeWidgetItem* tnProc = nullptr;
    QTreeWidgetItem* tnFunc = nullptr;
    QTreeWidgetItem* tnPck = nullptr;

    // --- State -------------------------------------------------------------------------
    int WorkStevec = 0;        // the number the main window gave the worksheet
    int ORACLESid = -1;        // session number (-1 when it could not be read)
    QString ORACLEVersion;     // major version of an own logon's database
    bool pTipkaF9 = false;     // a run key asks for Execute
    worksheet::CommandRing SQLUkazi;  // the statements run (aSQLUkazi, iSQLUkazi, iSkokSQLUkazi)
    QString currentFile;       // the file opened or saved last, "" when none
    QMenu* pmMacros = nullptr; // the editor's pop-up menu: the pop-up macros
    bool firstTimeFunc = true; // the call builder's page has not been shown yet

    // Execute (the button toggles before this runs: down asks for a run, up for a break).
    // The run keys set pTipkaF9 and call it too.
    void spExeClick();

    // The command history: Previous and Next through the ring; the server history saved,
    // listed (also Refresh History), overwritten and thinned.
    void spBackClick();
    void spNextClick();
    void spSaveHistClick();
    void mmHistoryClick();
    void spUpdateHistClick();
    void spDeleteHistClick();

    // Menus and buttons.
    void Open2Click();
    void Save2Click();
    void SaveAs1Click();
    void spClearClick();
    void spConvertToAsciiClick();  // the grid's rows as text on the output page
    void mmPascalStringClick();    // a Pascal string constant into SQL lines
    void MakeQueryLive1Click();
    void LargeRBONLINEClick();
    void mmQueryAllRecordsClick();
    void mmQueryByExampleClick();
    void Help1Click();
    // A double-click on a cell of the grid's column: the BLOB viewer for a BLOB, CLOB or
    // LONG field of the current record (modal); false, and nothing, for any other field.
    bool dbgSelectDblClick(int column);

    // The call builder page: Utilities, Func/Proc/Package parameters (the first time
    // the User field becomes the main window's owner and the lists are read); Refresh
    // (also when the User field is left) fills the tree; choosing a node shows the
    // arguments of its routine; Prepare Statement writes the call block into the editor.
    void ExecuteFunction1Click();
    void btRefreshClick();
    void tvSQLClick();  // the tree's current node
    void btInsertClick();
    // The SELECT builder page: Utilities, Prepare Select Statement shows it; entering
    // the table list fills it; choosing a table lists its columns (filters emptied);
    // clicking a Show cell marks or unmarks the column; Statement writes the SELECT.
    void PrepareSelectStatement1Click();
    void cbTabelaEnter();
    void cbTabelaChange();
    void sgColumnsClick(int row, int column);
    void btStavekClick();

    // Explain plan, statistics, own logon.
    void spExplainClick();
    void mmStatisticsClick();  // Statistics Screen ON
    void mmConnectClick();
    void mmDisconnectClick();
    // Runs one statement through the dataset; on failure shows nizErrOn and the statement.
    bool execDyn(const QString& statement, OracleDataSet* dataset);
    // The five counters of the worksheet's session (zeros when they cannot be read: then
    // "Error on statistic!" once and statistics off for the window).
    void readSessionStats(qint64& blockGets, qint64& consistentGets, qint64& physicalReads, qint64& blockChanges,
                          qint64& consistentChanges);
    // A macro text typed into the editor at the caret (the insertion template applied;
    // with `newline` a line break before and after it).
    void insertMacroText(bool newline, const QString& text);

    // Closing the program: the changed text of a file or text in no file (Save, Discard
    // or Cancel), then the open transaction of the worksheet's own session (Commit,
    // Rollback or Cancel).
    bool queryProgramClose() override;

protected:
    // Closing the window: the changed text of a file or text in no file, Save, Discard
    // or Cancel.
    bool FormCloseQuery() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TSelectThread;
    friend class TSQLThread;

    void applyLanguage();
    void buildErrorQuery(const QString& version);
    void mmDBMS_OutputClick();
    void setTransactionButtons(bool on);

    // A run: the statement, and around it what else the run asks of the session, all on
    // the runner, so that a session busy with another window's statement holds up only
    // this run and never the interface.
    void breakRun();
    void startRun();
    void selectDone(const RunOutcome& outcome);
    void sqlDone(const RunOutcome& outcome);
    // Work on the session beside the statement, on the runner, in this order: the output
    // buffer enabled, a dataset opened with all its rows (the server's time, the compile
    // errors), the lines of the output buffer read.
    struct SessionWork {
        bool enableOutput = false;
        OracleDataSet* dataSet = nullptr;
        bool readOutput = false;
    };
    struct SessionWorkResult {
        std::optional<ora::OracleError> failure;         // the session could not be used
        std::optional<ora::OracleError> dataSetFailure;  // the dataset could not be opened
        QStringList output;
    };
    void runOnSession(const SessionWork& work, std::function<void(const SessionWorkResult&)> then);
    void runFailed(const ora::OracleError& error);
    void sqlFinished(const RunOutcome& outcome, const SessionWorkResult& after);
    void showExecError(int line, int position, const QString& message);
    void afterRun();
    void showRunning(bool running);
    void showElapsed(bool final);
    void showPage(QWidget* page);
    static void addLine(QPlainTextEdit* memo, const QString& line);
    static bool memoEmpty(const QPlainTextEdit* memo);

    // Services of the worksheet's other pages and commands, at their places in creation
    // and in a run; each does nothing until its page or command is built.
    void initBuilders();                          // call builder and SELECT builder
    void clearTreeChildren();                     // the call builder tree's roots emptied
    void showArguments(int asked);                // quInOut's rows into the arguments grid
    void initMacros();                            // macro menu and keys, file dialogs
    void initHistory();                           // history owner, empty command ring
    void loadHistory();                           // the saved commands from the server
    void readStartStatistics();                   // session counters before a run
    void showRunStatistics();                     // their differences after a clean run
    void rememberStatement(const QString& text);  // the in-memory command ring
    void historyRowChanged();                     // the list's current row into the editor
    bool windowKey(QKeyEvent* key);               // run and history keys; true when used
    bool editorKey(QKeyEvent* key);               // macro keys, Ctrl+D, Ctrl+T; true when used
    void settleMacroKeyRelease();                 // a macro key's release takes effect
    void toggleGridMemo(int column);
    bool saveText(const QString& file, bool output, worksheet::TextMode mode);
    // Save As of the editor or (output) the output page; false when the file dialog is
    // cancelled or the file cannot be written.
    bool saveAs(bool output);
    void showFileCaption();
    // The editor holds the text of currentFile (opened or saved from the editor) and the
    // user has changed it since.
    bool fileTextChanged() const;
    // The editor holds text in no file: not empty and not what the sheet was made with,
    // cleared to or saved last.
    bool typedTextUnsaved() const;
    // Save, Discard or Cancel for the changed text of the file, or for text in no file
    // (Save is then Save As); false for Cancel, a cancelled Save As or a save that failed.
    bool askToSaveFile();
    void showInEditor(const QString& text);
    // The editor's lines joined by line feeds: the text the history keeps.
    QString editorText() const;

    std::unique_ptr<Ui::TfmWorkSheet> ui;
    shell::GridBinding* grid_ = nullptr;
    std::optional<shell::BusyCursor> sqlWait_;  // while a statement runs

    ora::DateTime dtOra;  // server time before a non-SELECT statement
    QDateTime currdt;     // local time at the start of the run
    bool lError = false;
    bool lSelect = false;
    bool lUpdate = false;
    bool lDelete = false;
    bool lInsert = false;
    QString zadnjiEkran;  // "GRID" or "MEMO": the page of the last run
    QString sUserCaption;

    QString nizSpExeHint;
    QString nizSpExeHintBreak;
    QString nizComCur;
    QString nizCloseForm;
    QString nizErrHist;
    QString nizErrExp;
    QString nizErrStr;
    QString nizErrOn;
    QString nizErrStat;
    QString nizErrHistLong;
    QString nizSaveFile;
    QString nizSaveText;

    worksheet::StrippedText sent_;  // what the run sent
    QStringList sentLines_;         // the editor's lines when the run started
    shell::GridBinding* historyGrid_ = nullptr;
    QString listedText_;            // what the history list put into the editor last
    shell::MacroKeys macroKeys_;
    QElapsedTimer keyClock_;        // the macro keys' monotonic clock
    QTimer* keyReleaseTimer_ = nullptr;  // settles a macro key's release
    worksheet::TextMode currentFileMode_ = worksheet::TextMode::Plain;  // of currentFile
    bool editorInFile_ = false;  // currentFile holds the editor's text (not the output page's)
    QString savedText_;          // the editor's text when made, cleared, opened or saved last
    bool outputFocused_ = false;    // the output page had the focus last (not the editor)
    shell::DbFieldLink* memoLink_ = nullptr;  // the memo under the grid, when shown
    // Session counters at the start (i...) and at the end (s...) of a run.
    qint64 iBlock = 0, iCGts = 0, iPhRd = 0, iBlChg = 0, iCChg = 0;
    qint64 sBlock = 0, sCGts = 0, sPhRd = 0, sBlChg = 0, sCChg = 0;
    void readSid();
    // The session number from quSid, opened by `open` (-1 when that fails).
    void takeSid(const std::function<void()>& open);
    // The start's reading of the session, on startRunner_.
    void startOnSession();
    OracleRunner* startRunner_ = nullptr;
    bool statsRead_ = false;  // the counters were read at the start of the run

    // The reads of the pages (the call builder's and SELECT builder's lists, the plan, the
    // history list) run one after another on the window's steps; one asked while a
    // statement runs waits until it has ended. Execute waits for the reads: no statement
    // and no read drop each other's outcome.
    bool statementRuns() const;  // from Execute until its outcome is shown
    void read(shell::StepRun::Next next, shell::StepRun::Finished finished = {});
    void startDeferredReads();
    void showRunButtons();
    shell::StepRun* steps_ = nullptr;
    std::vector<std::pair<shell::StepRun::Next, shell::StepRun::Finished>> deferred_;
    // Each list counts what was asked of it: a read asked before the newest one neither
    // starts nor fills the list.
    int routinesAsked_ = 0;
    int argumentsAsked_ = 0;
    int tablesAsked_ = 0;
    int columnsAsked_ = 0;
    int historyAsked_ = 0;
};
