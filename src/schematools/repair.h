#pragma once
// The table-repair window: a damaged table is checked (does its first row read, does it
// count, plainly or through its primary-key index named PK_... or ..._PK), then rescued
// by one of two methods:
//   - COPY: the first unreadable row is found by bisection over ROWNUM; "Create New
//     Table" copies the rows before it into a new table and deletes them from the damaged
//     one; "Add  Records" moves the remaining rows one by one through the index, skipping
//     those it cannot read;
//   - DBMS_REPAIR (for SYS, who has the administration tables): the damaged blocks are
//     checked and marked, and full scans then pass over them.
// Both COPY steps commit the shared session; when it already holds open work they ask
// first. Closing hides the window.
//
// Each button's work, and for SYS the making of the administration tables when the window
// opens, runs a statement a step on the window's worker (shell::StepRun): the window stays
// responsive and shows what it does; a button pressed while a run lasts starts nothing;
// closing the window breaks the run.
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class OracleDataSet;
class OracleQuery;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace Ui {
class TfmRepairTable;
}

class TfmRepairTable : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmRepairTable(MainContext& context, QWidget* parent = nullptr);
    ~TfmRepairTable() override;

    // --- Components ----------------------------------------------------------------------
    OracleDataSet* quPK = nullptr;
    OracleDataSet* quPKKljuc = nullptr;
    OracleQuery* quFindErrorRepair = nullptr;
    OracleQuery* quFixCorrupted = nullptr;
    OracleQuery* quIndexError = nullptr;
    OracleQuery* quFreelists = nullptr;
    OracleQuery* quSkipCorruptBlocks = nullptr;
    OracleQuery* quDyn = nullptr;
    OracleDataSet* quDSDyn = nullptr;

    // --- Fields ----------------------------------------------------------------------------
    QString p_trenTabela;   // the checked table, owner.table as a statement writes them;
                            // empty after a failed check
    QString P_nizPK;        // its primary-key index
    QString p_nizPKKljuc;   // the index's columns, each after a blank
    int p_zapisov = 0;      // rows of the last count
    int p_napaka = 0;       // the first unreadable row found (0: none)
    bool p_tabelaOK = true;
    bool p_pkOK = true;
    QString nizNotExists, nizCount, nizDel, nizNiNi, nizCopy, nizCopyEnd, nizCrEnd, nizPoprIndex;
    QString nizNoError;      // the search found every row readable
    QString nizCommitFirst;  // the question before a commit of the shared session
    QString nizNotDeleted;   // the copy was made but its rows stay in the damaged table

    // --- Operations ------------------------------------------------------------------------
    void btOsveziClick();       // the check
    void btFindErrorClick();    // COPY: the first unreadable row
    void btCreateNewClick();    // COPY: the rows before it into the new table
    void btAddRecClick();       // COPY: the rest through the index
    void btFIndErrorRepairClick();
    void btFixClick();
    // Whether the method pages can be chosen (after the first good check).
    bool methodsShown() const;
    bool isRunning() const;

private:
    void applyLanguage();
    void showStatus(const QString& text);
    shell::StepRun::Step readStep(const QString& sql, std::function<bool(int failure)> then);
    shell::StepRun::Step countStep(const QString& sql, std::function<void(bool counted)> then);
    shell::StepRun::Step endTransactionStep(bool commit, shell::StepRun::Report report);
    // The table of p_trenTabela, as the field named it at the check.
    QString checkedTableName() const { return checkedTable_; }

    std::unique_ptr<Ui::TfmRepairTable> ui;
    shell::StepRun* steps_ = nullptr;
    QString checkedTable_;
};
