#pragma once
// The table-structure browser: the user picks an owner and a table pattern, lists the
// matching tables (or searches columns) and looks at one current table on a row of
// pages: its data (editable), columns with comments and marks, indexes, constraints,
// triggers, the tree of tables it references and the tables that reference it, the
// scripts that take the foreign keys referencing it out of the way and back, and the
// views of the owner. Over a database link the dictionary views are read behind the
// link and the pages that need local objects are hidden. A panel at the left keeps
// favourite tables (MONITOR.INI, section [SELECTED]).
//
// Everything runs on the main window's shared session. What reads or changes the
// database (the owners and links at opening, the table list, the pages, the data grid's
// query, the pop-up actions, the foreign-key scripts) runs on the window's worker
// (shell::StepRun) a statement a step, in the order the user asked for it: the window
// stays responsive meanwhile, and closing it breaks the statement under way and drops
// what was still to come. Saving an edited row of the data page checks and commits on
// the interface thread, inside the grid's post. A page loads only when it is shown and
// its table changed since its last load (the page memory, keyed by owner, table and
// link; a load takes the owner, table and link of the moment it was asked for); the
// Columns page follows every change of the current table. The current table's owner is the owner of the row chosen in the table
// list (the list shows every owner the owner box's pattern matches), or the owner of a
// chosen favourite.
#include "schematools/tabstrulogic.h"
#include "shell/reftree.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

class MainContext;
class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;
class QTreeWidget;
class QTreeWidgetItem;
class QTableWidget;
class QAbstractItemModel;
class QPlainTextEdit;
class QPushButton;

namespace shell {
class StepRun;
}

namespace Ui {
class TfmTableStru;
}

class TfmTableStru : public shell::ToolWindow {
    Q_OBJECT
public:
    // Binds the window to the context's shared session.
    explicit TfmTableStru(MainContext& context, QWidget* parent = nullptr);
    ~TfmTableStru() override;

    // Runs one statement on the shared session (on the worker, after the work asked for
    // before it); shows the server's message with the statement under it when it fails,
    // else calls succeeded (nothing is committed or rolled back).
    void execDyn(const QString& niz, std::function<void()> succeeded = {});
    // Forgets for which tables the pages were loaded.
    void clearTabMemory();

    // --- Components ------------------------------------------------------------------------
    OracleDataSet* quUsers = nullptr;
    OracleDataSet* quTables = nullptr;
    OracleDataSet* quColumns = nullptr;
    OracleDataSet* quTabCol = nullptr;
    OracleDataSet* quIdx = nullptr;
    OracleDataSet* quIdxCol = nullptr;
    OracleDataSet* quConstraint = nullptr;
    OracleDataSet* quTrigg = nullptr;
    OracleDataSet* quViews = nullptr;
    OracleDataSet* quMViews = nullptr;
    OracleDataSet* quDBLinks = nullptr;
    OracleDataSet* quData = nullptr;
    OracleDataSet* quAllFK = nullptr;
    OracleQuery* quDyn = nullptr;

    // --- State -----------------------------------------------------------------------------
    QString currOwner;      // owner of the current table
    QString currTableName;  // the current table; empty until one is chosen
    // Page memory: for which owner, table and link each page was last loaded.
    QString ctTabCol, ctData, ctIndexes, ctConstraints, ctTriggers, ctReferences, ctDependencies, ctViews;
    bool p_viewAll = false;       // the views can be filtered by the server's function
    QStringList bDbaLinks_user;   // the user of each link, by its place in the link box
    QString statTastGrCol;        // last key state of the Columns grid
    int svHeightCelMemo = 89;     // normal height of the cell memo
    QString nizSucc, nizUnSucc, nizDrop, nizCreate, nizDisable, nizEnable, nizBack;

    // --- Operations (the handlers of the controls) ----------------------------------------------
    void btStruClick();                  // Execute
    void btRefreshClick();
    void pcTableChange();                // the page change routine
    void takeCurrentTable();
    void dbgTablesCellClick();           // a click on a cell of the table list
    void cbDBLinkChange();
    // Loads the Columns grid sorted by one of the sort box's entries (always; the callers
    // apply the page memory).
    void loadColumns(const QString& sortColumn);
    void loadIndexes();
    void loadConstraints();
    void loadTriggers();
    void loadViews();
    void loadReferences();
    void loadDependencies();
    void loadData();
    void btWhereClick();                 // runs the data query with the filter
    void dbgDataTitleClick(int column);
    void toggleColumnMark(int row);
    void storeFavouriteColumns();        // leaving the Columns grid
    void storeFavouriteFilter();
    // Favourites.
    void readFavourites();
    void saveFavourites();
    void addFavourite(const QString& text, const QString& filter, const QString& columns);
    void chooseFavourite();              // a click on the favourites' tree
    void spInsertClick();
    void spDeleteClick();
    void SpeedButton1Click();
    // Foreign-key scripts.
    void btPrepareClick();
    void btDisableClick();
    void btEnableClick();
    // Pop-up actions.
    void constraintMenuPopup();          // captions of the menu for the selected row
    void constraintDrop();
    void constraintEnableDisable();
    void indexDrop();
    void triggerEnable(bool enable);
    // "alter table OWNER.TABLE " for the current table, the names as a statement writes
    // them.
    QString currentTableDdl() const;

    // The favourites of the panel, in the order of its tree.
    const std::vector<tabstru::Favourite>& favourites() const { return favourites_; }
    // The link in the link box ("" without one).
    QString linkName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void fillOwners();
    void readLinks();
    void probeViewFilter();
    void applySearchColumns();
    void tableRowChanged();
    void columnRowChanged();
    void ownerBoxLeft();
    void makeCurrent(const QString& owner, const QString& table);
    // The page memory rule: true when the page must load (its memory is then set).
    bool pageNeedsLoad(QString& memory);
    QString currentKey() const;
    // The query text in its link form when a link is chosen (throws for a link name
    // that cannot stand in a statement).
    QString dictSql(const QString& text) const;
    // The work on the worker, in the order it was asked for: each entry gives its next
    // step when its turn comes (asked again after that step's report), nothing when it is
    // done. queue() starts the run when none is under way.
    void queue(shell::StepRun::Next job);
    void runQueue();
    // Queues the opening of a dataset: closed, then prepare sets its text and variables
    // when its turn comes; read takes what it opened, or the server's message is shown.
    void queueOpen(OracleDataSet* dataSet, std::function<void()> prepare, std::function<void()> read);
    // The same for the current table: the text (when given) and the owner and table in the
    // variables named, as they are when asked for.
    void queueTableOpen(OracleDataSet* dataSet, const QString& sql, const char* ownerVariable,
                        const char* tableVariable, std::function<void()> read);
    // A tree of the references page or of the dependencies page, built on the worker;
    // a failing query leaves the nodes read until then on show.
    void queueTree(QTreeWidget* view, void (shell::ReferenceTree::*build)(const QString&, const QString&));
    // The data query with the filter; after an ORA-22992 over a link (a LOB column read
    // through it), when it read LOB columns, the page is loaded once more without them.
    shell::StepRun::Step dataStep(const QString& filter, bool lobRetry);
    void loadData(bool lobRetry);
    void fillGrid(QTableWidget* grid, const QList<QStringList>& rows);
    QStringList markedColumns() const;
    bool dataPostAllowed(OracleDataSet& ds);
    void rebuildFavouriteTree(int select);
    int selectedFavourite() const;
    void showViewsGrid();
    void setScriptButtons();
    // Runs the memo's statements on the worker, the button off meanwhile; then shows the
    // failures and the button's caption with "SUCCESFULL" when all succeeded,
    // "UNSUCCESFULL" when any failed, nothing when there was none to run, and calls after.
    void runScript(QPlainTextEdit* memo, QPushButton* button, std::function<void()> after);
    // The scripts of the keys read for the table: shown, and the back script saved (a
    // different one already saved only after a question).
    void writeForeignKeyScripts(const std::vector<tabstru::ForeignKeyColumn>& rows, const QString& owner,
                                const QString& table);
    int currentFavourite() const;  // the selected favourite when it is the current table
    void showCelMemo();

    std::unique_ptr<Ui::TfmTableStru> ui;
    shell::StepRun* steps_ = nullptr;
    std::deque<shell::StepRun::Next> jobs_;
    OracleDataSetModel* dsViews = nullptr;  // the views or the materialized views
    std::vector<tabstru::Favourite> favourites_;
    OracleDataSet* quRowNow_ = nullptr;  // the edited row as the server holds it now
    QString dataSelect_;                 // the select line of the data query
    int celMemoField_ = -1;              // the field the cell memo shows
    QString nizConflict, nizOpenTransaction, nizNotSaved, nizOverwrite;
};
