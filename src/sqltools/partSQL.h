#pragma once
// The script sheet: a text of several statements separated by lines that begin with "/"
// (partsqllogic.h), run one at a time or all in a row on the main session: the statement
// at the caret (or the selected text), the previous or next statement, or every statement
// from the caret to the end. A result with columns shows in a grid fetched 50 rows at a
// time; any other statement shows the server output or "Done"; a failure shows an error
// block with the statement in the result memo.
//
// Each statement runs on the window's runner, a step of a shell::StepRun; meanwhile the
// sheet takes no other command (closing it breaks the statement and stops a run of all
// statements, then closes).
//
// Automatic mode (the batch command IZVEDISQL, batchIzvediSql): the first showing starts
// the start timer once; at its tick the sheet loads pFile, writes the organisation header,
// runs every statement with its result as text into the result memo, saves the memo to
// pShraniFile and closes. A file that cannot be read or written, and a transaction that
// an unattended run rolls back on closing (nobody answers the question), fail the
// command (autoRunFailed); unattended, the sheet closes also when its file was missing.
#include "shell/batchcommands.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OracleDataSet;
class OracleDataSetModel;
class QTimer;
struct RunOutcome;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmSQLPart;
}

class TfmSQLPart : public shell::ToolWindow, public shell::TransactionWindow {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
    Q_PROPERTY(QString pFile MEMBER pFile)
    Q_PROPERTY(QString pShraniFile MEMBER pShraniFile)
public:
    explicit TfmSQLPart(MainContext& context, QWidget* parent = nullptr);
    ~TfmSQLPart() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quDyn = nullptr;  // every statement runs by opening it
    OracleDataSetModel* dsDyn = nullptr;
    QTimer* tiStart = nullptr;  // automatic mode

    // --- State -------------------------------------------------------------------------
    bool lIzvediVse = false;  // a run of all statements is under way
    int lLastPoz = -1;        // the caret after the last move of that run
    bool pAuto = false;       // automatic mode
    QString pFile;            // its statement file
    QString pShraniFile;      // its result file

    // --- Texts -------------------------------------------------------------------------
    QString nizClear, nizCommit, nizEnd, nizSaveFile, nizSaveText;

    // --- Operations --------------------------------------------------------------------
    // "Execute Current Statement": runs it, sets Commit and Rollback by the session's
    // transaction, leaves edit mode; in automatic mode adds the result as text.
    void spExeClick();
    // The menu's Execute, Ctrl+Enter, F9, a double click: runs the statement alone.
    void mmExecuteClick();
    void spBackClick();
    void spNextClick();
    // "Execute all scripts": from the statement at the caret to the end.
    void spAllClick();
    void spEditClick();
    void spClearMemoClick();
    void spGridTextClick();  // the grid as text into the result memo
    void mmLoadClick();
    void mmSaveAsClick();
    void mmNewClick();
    // Loads a statement file into the memo and remembers its folder and name (false,
    // with a message, when it cannot be read).
    bool loadFile(const QString& path);
    // Automatic mode's work (the start timer's tick).
    void tiStartTimer();

    bool editMode() const;
    void setEditMode(bool on);
    // A statement or a run of all statements is under way.
    bool busy() const { return busy_ > 0; }

    // shell::TransactionWindow.
    bool jeVTransakciji(const QString& ime) override;
    void endTransaction(bool commit) override;

    // The batch command IZVEDISQL (registered by the program).
    static void batchIzvediSql(shell::BatchCall& call);

    // Closing the program: the changed text of a file or text typed that is in no file,
    // Save, Discard or Cancel.
    bool queryProgramClose() override;

signals:
    // The automatic run did not do all its work.
    void autoRunFailed();

protected:
    // Closing the window: a statement under way is broken first (the window closes when
    // it has ended); the changed text of a file or text typed that is in no file, Save,
    // Discard or Cancel.
    bool FormCloseQuery() override;
    void FormClose() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    // The statement at the caret (or the selection) as a step on the runner; none when
    // there is nothing to run (lastRan_ says so).
    std::optional<shell::StepRun::Step> statementStep();
    // Shows what a statement came to; false when it failed.
    bool statementRan(const QString& text, const RunOutcome& outcome);
    // After each statement of a run: Commit and Rollback by the session's transaction,
    // edit mode off; in automatic mode the result as text.
    void afterStatement();
    // The statement at the caret, or (all) every one from it to the end, a step each;
    // then done.
    void runStatements(bool all, std::function<void()> done = {});
    void beginBusy();
    void endBusy();
    bool mayDropText();       // the text typed since the last load or save may go
    void highlightStatement();
    int moveStatement(bool forward);  // the new caret
    void appendResult(const QStringList& lines);
    void appendGridAsText();
    void showPage(QWidget* page);
    void setTransactionButtons(bool on);
    bool settleGridChanges();  // before the grid's rows go
    int caret() const;
    void rememberFile(const QString& path);
    // Save, Discard or Cancel for the text of the file it came from, changed since it
    // was loaded or saved, or for text typed that is in no file (Save is then Save As);
    // false for Cancel, a cancelled Save As or a save that failed.
    bool askToSaveFile();
    bool saveFile(const QString& path);  // false, with a message, when it cannot be written
    bool saveAs();  // the file dialog, then the save; false when cancelled or not written
    // After loading or saving: the file becomes the sheet's, unmodified; or the failure's
    // message (its %1 the file) and false.
    bool tookFile(bool done, const char* failure, const QString& path);

    std::unique_ptr<Ui::TfmSQLPart> ui;
    shell::GridBinding* grid_ = nullptr;
    shell::StepRun* steps_ = nullptr;
    int busy_ = 0;
    bool autoStarted_ = false;
    bool stopRun_ = false;    // a run of all statements ends after the current one
    bool closeAfter_ = false; // the window closes when the run has ended
    int lastRan_ = 0;         // how the last statement went (ran, failed, skipped)
    QString partFile_;        // the file the text was loaded from or saved to last
};
