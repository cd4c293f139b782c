#pragma once
// The validation window: the tables of an owner whose names begin with a prefix are
// listed; the selected one or all of them are checked with ANALYZE TABLE ... VALIDATE
// STRUCTURE [CASCADE], which lists the rows of damaged blocks in the table INVALID_ROWS
// of the connected user (created, or emptied, when the window is created). A table whose
// check fails goes to the error memo with the server's errors, and the run goes on; the
// memo keeps the failures of every table of one run. After a run the grid shows the rows
// of INVALID_ROWS, when there are any (Refresh brings the table list back).
//
// INVALID_ROWS is prepared, the table list is read and each table's check runs as a step
// on the window's worker
// (shell::StepRun): the window stays responsive (its buttons off while a run lasts), shows
// the table in work, and Cancel lets that table finish before the rows of INVALID_ROWS
// are read; closing the window breaks the run.
//
// Automatic mode (the batch command CHECK_TABLES, batchCheckTables): the window is shown
// without waiting; half a second later it lists the tables and checks them all. It closes
// by itself when no table failed and no invalid row was found; otherwise it stays open
// with what it found, and keeps the program open until it is closed (busy()). A window
// closed before its run has ended fails the command.
#include "shell/batchcommands.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <QString>
#include <functional>
#include <memory>

class OracleDataSet;
class OracleQuery;
class QTimer;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmValiStru;
}

// The statement texts and the failure lines, without a window.
namespace validation {

// "ANALYZE TABLE O.T VALIDATE STRUCTURE " with " CASCADE" when asked; the names as a
// statement writes them (shell::sqlName: in double quotes unless ordinary upper-case).
QString analyzeStatement(const QString& owner, const QString& table, bool cascade);
// The memo's lines for a table whose check failed: its name, then each of the server's
// errors as its number, a blank and its text, then a line of 50 "-".
QString failureText(const QString& table, const ora::OracleError& error);
// A batch parameter fills a field unless it is empty or "NULL" (in any case).
bool isGiven(const QString& parameter);

}  // namespace validation

class TfmValiStru : public shell::ToolWindow, public shell::BusyWindow {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    explicit TfmValiStru(MainContext& context, QWidget* parent = nullptr);
    ~TfmValiStru() override;

    // --- Components ----------------------------------------------------------------------
    QTimer* tiStart = nullptr;
    OracleDataSet* quTables = nullptr;  // the owner's tables by prefix
    OracleDataSet* quNapake = nullptr;  // the rows of INVALID_ROWS
    OracleQuery* quDyn = nullptr;       // statement runner

    // --- Fields ----------------------------------------------------------------------------
    bool pKonec = false;  // the all-tables run is asked to end
    bool pAuto = false;   // automatic mode, set by the batch command
    QString nizKonec;

    // --- Operations ------------------------------------------------------------------------
    void btRefreshClick();
    // The checks run on the worker; a failed check goes to the memo.
    void btAnalClick();     // the grid's current table
    void btAnalAllClick();  // every listed table, until Cancel
    void btCancelClick() { pKonec = true; }
    void btRepairClick();
    bool isRunning() const;
    // Tables whose check failed in the last run.
    int failedTables() const { return failed_; }
    // The grid shows the invalid rows (not the table list).
    bool showsInvalidRows() const;

    // CHECK_TABLES p1 p2 p3 (registered by the program).
    static void batchCheckTables(shell::BatchCall& call);
    bool busy() const override;

signals:
    // An automatic run has ended (ok: no table failed, no invalid row found).
    void autoRunEnded(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void applyLanguage();
    void prepareInvalidRows();
    void tiStartTimer();
    // Lists the owner's tables by the prefix on the worker; then, when given, hears
    // whether they were listed. False when the owner is empty (nothing is read).
    bool listTables(std::function<void(bool listed)> then);
    // Checks the grid's current table or every listed one, then reads INVALID_ROWS; ended,
    // when given, hears whether the run came to its end (not when the window closed
    // meanwhile). False when there was nothing to check.
    bool analyse(bool all, std::function<void(bool completed)> ended);
    // The end of a run: the buttons on again, then then(completed).
    shell::StepRun::Finished runEnd(std::function<void(bool)> then);
    // The rows of INVALID_ROWS, just read, in the grid; true when there are any.
    bool showInvalidRows();
    // While a run lasts, the buttons that start one (and Refresh, which changes the list
    // it walks) are off; Cancel stays.
    void setRunning(bool running);
    void showInGrid(shell::GridBinding* binding);

    std::unique_ptr<Ui::TfmValiStru> ui;
    shell::GridBinding* tablesGrid_ = nullptr;
    shell::GridBinding* invalidGrid_ = nullptr;
    shell::StepRun* steps_ = nullptr;
    int failed_ = 0;
    bool autoStarted_ = false;
    bool windowClosed_ = false;
};
