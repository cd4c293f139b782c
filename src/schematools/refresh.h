#pragma once
// The table-refresh window: a request (the table read, the table written, the key, the
// columns to test and the options) becomes a PL/SQL block (refreshlogic.h) that the
// window runs on a second session of its own on a worker thread, while it reads the
// block's progress and row errors from the pipe REFRESH on the main session. The second
// session keeps its transaction (and the block's lock of the table written) until Commit
// or Rollback. Parameter files (.RFS) hold any number of requests, run one after the
// other; the batch command REFRESH hands one to a new window.
//
// While a run lasts, Start, Create PL/SQL, Run skript, Commit and Rollback are disabled
// and Stop breaks the block's call (the call's changes go with it). The pipe belongs to
// one run: the window empties it before the block starts and reads it until the end
// message, the block's failure or, once the call has returned, until it is empty; the
// run ends only when both the call and the reading have ended, so a commit or the next
// section never overlaps the block. Only one refresh of the program runs at a time (the
// pipe REFRESH is one). Closing the window or the program during a run asks to stop it
// first; with the refresh's work uncommitted it asks Commit, Rollback or Cancel.
#include "schematools/refreshlogic.h"
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <QStringList>
#include <functional>
#include <memory>

class OracleDataSet;
class OracleQuery;
class OracleRunner;
class OracleSession;
class QComboBox;
class QTimer;

namespace Ui {
class TfmRefresh;
}

class TfmRefresh : public shell::ToolWindow, public shell::BusyWindow, public shell::TransactionWindow {
    Q_OBJECT
    Q_PROPERTY(QString runSkripta MEMBER runSkripta)
public:
    explicit TfmRefresh(MainContext& context, QWidget* parent = nullptr);
    ~TfmRefresh() override;

    // REFRESH p1: a new window reads the parameter file p1 when it starts and runs its
    // sections; the program stays until the last one has ended and been committed. A
    // file that cannot be read and a section that does not refresh its table (refused,
    // or its block failed) fail the command.
    static void batchRefresh(shell::BatchCall& call);

    bool busy() const override;
    bool running() const { return running_; }

    // shell::TransactionWindow: the second session holds the refresh's uncommitted work.
    bool jeVTransakciji(const QString& ime) override;
    void endTransaction(bool commit) override;
    // The close question of the whole program: stop a run, then Commit, Rollback or Cancel.
    bool queryProgramClose() override;

    // --- Components ----------------------------------------------------------------------
    OracleSession* osOracleThread = nullptr;  // the second session, logged on at creation
    OracleDataSet* quUser = nullptr;
    OracleDataSet* quTabele = nullptr;
    OracleDataSet* quCol = nullptr;
    OracleDataSet* quPKeyColumn = nullptr;
    OracleDataSet* quLinks = nullptr;
    OracleDataSet* quSequence = nullptr;
    OracleQuery* spReadPipe = nullptr;  // on the main session
    OracleQuery* spPurgePipe = nullptr;  // on the main session
    OracleQuery* quDyn = nullptr;       // the block, on osOracleThread
    QTimer* tmColumns = nullptr;

    // --- Fields --------------------------------------------------------------------------
    QStringList Skripte;      // the lines of the parameter file being read
    bool SQLNapaka = false;   // the block failed
    QString SQLErr;           // its error text
    QString runSkripta;       // a parameter file to read at start
    bool commitStat = false;  // commit after success, roll back after failure
    bool runScript = false;   // the run belongs to Run skript

    // --- Operations ------------------------------------------------------------------------
    // The request as the controls hold it, and back.
    refresh::RefreshRequest request() const;
    void setRequest(const refresh::RefreshRequest& request);

    // Checks the request (its messages when refused) and builds the block into quDyn;
    // unless generateOnly, runs it.
    bool buildRefreshPieces(bool generateOnly, bool pipeOn);
    void loadSourceColumns();
    void readRfsFile(const QString& fileName);
    void setTransactionButtons();
    void clearCounters();

    void btRefreshClick();
    void btSkriptClick();
    void btRunSkriptClick();
    void btCommitClick();
    void btRollbackClick();
    void btStopClick();

signals:
    // Each message read from the pipe, as readPipe returned it.
    void pipeMessageRead(const QString& message);

protected:
    bool FormCloseQuery() override;
    void FormClose() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void logOnThreadSession();
    void fillUsers(QComboBox* box, const QString& link);
    void fillTables(QComboBox* box, const QString& user, const QString& link);
    void sequenceClick();
    void startOwnRequest();
    bool anotherRunGoesOn() const;
    void startRun();
    void startRefreshThread();
    void pollRefreshPipe();
    void readingEnded();
    void parsePipeMessage(const QString& message);
    void finishRun();
    void completeRun();
    void showRefreshError();
    void runNextSection();
    void updateButtons();
    void setTransactionButtons(bool clearWhenNone);
    // Commit or rollback of the second session on the worker; then() follows on the
    // interface thread.
    void endTransactionThen(bool commit, std::function<void()> then);
    // The questions of closing: stop a run, then Commit, Rollback or Cancel.
    bool askToClose();
    // Breaks the run, drops the sections still to run and waits until the run has ended.
    bool stopAndWait();

    std::unique_ptr<Ui::TfmRefresh> ui;
    OracleRunner* pipeRunner_ = nullptr;  // the polls of the pipe, on the main session
    refresh::PipeReading reading_;
    bool running_ = false;
    bool workerDone_ = true;
    bool polling_ = false;
    bool stopRequested_ = false;
    bool hadTransaction_ = false;  // the second session's work was pending before the run
    bool ending_ = false;  // a commit or rollback on the worker
    bool started_ = false;
    QList<refresh::RfsSection> sections_;  // sections of the file still to run
    bool readingFile_ = false;
    // REFRESH: its line stands in front of what the run shows while nobody is there, and
    // a section that did not refresh its table fails the command.
    QString batchLine_;
    std::function<void()> batchFailed_;
    void sectionFailed(const QString& why = {});
};
