#pragma once
// The master-detail browser: up to three linked queries on the main session, shown as
// stacked grids. Level 1 is the master; level 2 (Detail I.) follows the master's current
// row, level 3 (Detail II) follows level 1 or level 2. A detail is linked through the
// primary key of its master's table: the key columns become variables of the detail
// query, and the access layer binds them from the master's current row and has the
// detail queried again whenever that row changes: on the window's worker, level by level
// (a detail of a detail after its master's read), for the record the master is on when
// the read's turn comes, while a read for a record the user has left is broken and its
// rows never shown. The master query may name up to three user
// variables (":Ixxx" integer, ":Sxxx" string) that are typed into fields under the grids.
// A query that selects ROWID is editable; its changes are held in memory (cached
// updates) until Commit.
//
// The definitions of the three levels (owner, master table, table, query) are saved to
// and loaded from a .mdq file (mastdetalogic.h); every new browser reloads the file last
// saved or loaded (CurrentMDQInitDir + CurrentMDQLast) and replays it. The replay opens
// the levels on the window's worker a read at a time (shell::StepRun), so the window
// answers meanwhile; closing it ends the replay without a word. The query page reads on
// the worker too (the Owner box's list when the window opens, the Table box's list, the
// Master box's key and tables, the "." button's columns, Execute, Refresh, the master read
// again after Rollback) as do the details that follow, one read after another in the
// order asked. While a read runs, the commands that change the levels (Master, Detail
// I./II, Close, Clear all, Load) start nothing; while the replay runs, neither do the
// page's reads. A read of the window ends when the window closes; a break of the
// session's call (another window's Break on the shared session) ends it with the
// server's message.
//
// Changes are never dropped silently: a level that is queried again, cleared or closed
// while changes are pending, and the window closing with uncommitted changes of its own,
// ask whether to commit (Yes applies the changes and commits, No discards them and rolls
// the session back). A detail that follows its master sends its pending changes first;
// they stay in the session's open transaction until Commit or Rollback.
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/mastdetalogic.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

class OracleDataSet;
class OracleDataSetModel;
class QLabel;
class QLineEdit;
class QTableView;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmMasterDetail;
}

class TfmMasterDetail : public shell::ToolWindow, public shell::TransactionWindow {
    Q_OBJECT
public:
    explicit TfmMasterDetail(MainContext& context, QWidget* parent = nullptr);
    ~TfmMasterDetail() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quD1 = nullptr;  // the levels' datasets, on the main session
    OracleDataSet* quD2 = nullptr;
    OracleDataSet* quD3 = nullptr;
    OracleDataSetModel* dsD1 = nullptr;
    OracleDataSetModel* dsD2 = nullptr;
    OracleDataSetModel* dsD3 = nullptr;
    OracleDataSet* quUsers = nullptr;     // the owners
    OracleDataSet* quTables = nullptr;    // the owner's tables (:upor)
    OracleDataSet* quTabCol = nullptr;    // a table's columns (:upor, :tabela)
    OracleDataSet* quPKFields = nullptr;  // a table's primary-key columns (:upor, :tabela)
    OracleDataSet* quPK = nullptr;        // the tables that have a column (:upor, :kolona)

    // --- State -------------------------------------------------------------------------
    masterdetail::Definitions aQuerry;  // levels 1 to 3
    QStringList aQVariables;            // names of the master query's variables
    int iQVariables = 0;
    OracleDataSet* currQuery = nullptr;  // the level being edited
    QTableView* currGrid = nullptr;
    int currAction = 1;
    QString currMastCol = QStringLiteral("*");
    QString currWherePogoj;

    // --- Texts -------------------------------------------------------------------------
    QString nizErrVar;
    QString nizErrVarCount;  // a fourth variable
    QString nizErrInteger;   // a field of an integer variable that holds no whole number
    QString nizNoMdq;        // a file that is no definition file
    QString nizLoadFailed;   // a level of a definition file that cannot be opened
    QString nizHashLine;     // a query with a line "#" alone cannot be saved whole
    QString nizCommit;       // closing with changes
    QString nizNoWrite;      // a definition file that cannot be written

    // --- Operations --------------------------------------------------------------------
    // Toolbar Master, Detail I., Detail II: edit level 1, 2 (while level 1 is open) or 3
    // (while level 2 is open).
    void tbD1Click();
    void tbD2Click();
    void tbD3Click();
    // The query page.
    void cbTabelaEnter();
    void BtKoloneClick();
    void sgMastColClick(int row);
    void linkToMaster();     // the detail follows its master through the master's key
    void cbMasterExit();
    void btMastExecuteClick();
    void tbCloseQueryClick();
    void spLiveClick();
    // The bottom bar.
    void btRefreshClick();
    void spCommitClick();
    void spRollbackClick();
    // The toolbar.
    void tbClearClick();
    void tbGridClick();
    void tbHelpClick();
    void tbSaveClick();
    void tbLoadClick();

    // Saving a definition file (the dialog's work; false when the file could not be
    // written).
    bool saveMdqFile(const QString& path);
    // Loading one (the dialog's work): the file is read whole, then its levels are opened
    // on the worker. mdqLoaded() tells once they are: false when the file is no
    // definition file or one of its levels cannot be opened; then the levels open before
    // are opened again, and the file is not remembered.
    void loadMdqFile(const QString& path);
    bool mdqLoaded() const { return mdqLoaded_; }
    // A level that could not be opened, and the server's (or the variables') message.
    struct LevelFailure {
        int level = 0;
        QString message;
    };
    using Replayed = std::function<void(const std::optional<LevelFailure>& failure)>;
    // Opens the levels of aQuerry again with their master links, a read at a time on the
    // worker, up to the first that fails; then tells how it went (not when the window
    // closed meanwhile). The master's variables take `values` (as typed in their fields)
    // when it has as many.
    void replayLevels(Replayed then, const QStringList& values = {});
    bool isReplaying() const { return replaying_; }
    // A read of the window runs or waits for its turn (the replay, or the query page's).
    bool isReading() const { return steps_->isBusy(); }

    // The level's dataset and grid (1 to 3).
    OracleDataSet* level(int n) const;
    QTableView* grid(int n) const;

    // shell::TransactionWindow: the window's Commit is enabled.
    bool jeVTransakciji(const QString& ime) override;
    void endTransaction(bool commit) override;

protected:
    bool FormCloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void editLevel(int n);
    // The current level opened from the query page, in two halves: the level made ready
    // to open (the variables' message when it cannot be), and what follows its opening
    // (with the server's message).
    std::optional<QString> prepareLevel();
    void levelOpened(const std::optional<QString>& error);
    // The field of the first variable whose text is no value for it, or -1.
    int invalidVariable() const;
    void setVariablesFromFields();
    struct Replay;
    std::optional<shell::StepRun::Step> replayStep(const std::shared_ptr<Replay>& replay);
    void startLevel(Replay& replay);
    // The master query's variables into fields; the message when the query names bad ones.
    std::optional<QString> parseVariables();
    // The message of a level of a definition file that cannot be opened, naming both.
    void reportLevelFailure(const QString& path, const LevelFailure& failure);
    // The runs of the window's worker, one after another (queued on steps_): the replay
    // and the page's reads. A part of a page's run makes its read ready when its turn comes (nothing:
    // the part needs none, or the run ends there); a read that fails shows the server's
    // message and ends its run.
    using ReadPart = std::function<std::optional<shell::StepRun::Step>()>;
    void queueReads(std::vector<ReadPart> parts, shell::StepRun::Finished finished = {});
    std::optional<shell::StepRun::Step> tablesRead(OracleDataSet* list,
                                                   const std::vector<std::pair<QString, QString>>& binds);
    std::optional<shell::StepRun::Step> keyRead();  // the master's key into keyColumn_
    // Commit and Rollback as pressed: after the reads under way (the session serves one
    // call at a time, so they would wait for them on the interface thread).
    void commitPressed();
    void rollbackPressed();
    void afterReads(std::function<void()> work);
    // A detail to be queried again for its master's record (its follower): read on the
    // worker when its turn comes, once however often its master moved meanwhile; a read
    // under way for a record the master has left is broken.
    void followMaster(OracleDataSet& detail);
    void fillColumns();
    // The halves of the reads above and of linking to the master: the read made ready,
    // and its rows taken from the open dataset (which is then closed).
    void prepareColumns();
    void takeColumns();
    static void prepareList(OracleDataSet* list, const std::vector<std::pair<QString, QString>>& binds);
    void takeTables(OracleDataSet* list);
    void takeUsers();  // the owners into the Owner box
    void prepareKey();
    QString takeKey();  // the first key column, or ""
    void closeLevel(int n);
    void showDetails();
    void showBottomBar();
    void setEditable(int n, bool editable);
    void setTransactionButtons(bool on);
    void updateLevelButtons();
    // Before a level is queried again, cleared or closed: pending changes are committed
    // or discarded as the user answers. False when committing failed.
    bool settlePendingChanges();
    bool anyPending() const;
    void commitChanges();   // the cached updates of all levels, then commit (throws)
    bool discardChanges();  // cancelled, and the session rolled back; true when it was in a transaction
    void clearAll();
    void rememberFile(const QString& path);  // CurrentMDQInitDir, CurrentMDQLast
    // The definitions of a file; nothing (with a message) when it is none.
    std::optional<masterdetail::Definitions> readDefinitions(const QString& path);
    // A press on the Table box's arrow, F4 or Alt+Down: what opens its list.
    bool asksForTheList(QEvent* event) const;

    std::unique_ptr<Ui::TfmMasterDetail> ui;
    std::array<shell::GridBinding*, 3> grids_{};
    std::array<QLabel*, 3> laGet_{};
    std::array<QLineEdit*, 3> edGet_{};
    bool tableChanged_ = false;  // the Table box changed since the query was built
    bool filling_ = false;       // the boxes are being filled by the window
    bool tablesAskedFor_ = false;  // the Table box's list was asked for before it was read
    shell::StepRun* steps_ = nullptr;  // the replay of a definition file, the page's reads
    bool replaying_ = false;
    QString keyColumn_;  // the first column of the master's key, as the last read found it
    std::array<bool, 3> followQueued_{};  // per level: a detail's read waits for its turn
    OracleDataSet* followed_ = nullptr;  // the detail whose read runs
    bool followBroken_ = false;          // and it was broken
    bool mdqLoaded_ = false;
};
