#pragma once
// The table-refresh window: a request (the table read, the table written, the key, the
// columns to test and the options) becomes a PL/SQL block (refreshblock.h) that the
// window runs on a second session of its own on a worker thread, while it reads the
// block's progress and row errors from the pipe REFRESH on the main session. The second
// session keeps its transaction (and the block's lock of the table written) until Commit
// or Rollback. Parameter files (.RFS) hold any number of requests, run one after the
// other; the batch command REFRESH hands one to a new window.
//
// While a run lasts, Start, Create PL/SQL, Run skript, Commit, Rollback and Exit are
// disabled and the window does not close; a run ends when the block's call has returned
// and the pipe has given its end message (or nothing more), so a commit or the next
// section never overlaps the block.
#include "schematools/refreshblock.h"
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

class TfmRefresh : public shell::ToolWindow, public shell::BusyWindow {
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

    // --- Components ----------------------------------------------------------------------
    OracleSession* osOracleThread = nullptr;  // the second session, logged on at creation
    OracleDataSet* quUser = nullptr;
    OracleDataSet* quTabele = nullptr;
    OracleDataSet* quCol = nullptr;
    OracleDataSet* quPKeyColumn = nullptr;
    OracleDataSet* quLinks = nullptr;
    OracleDataSet* quSequence = nullptr;
    OracleQuery* spReadPipe = nullptr;  // on the main session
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
    void startRun();
    void startRefreshThread();
    void pollRefreshPipe();
    void parsePipeMessage(const QString& message);
    void finishRun();
    void showRefreshError();
    void runNextSection();
    void updateButtons();
    void setTransactionButtons(bool clearWhenNone);

    std::unique_ptr<Ui::TfmRefresh> ui;
    OracleRunner* pipeRunner_ = nullptr;  // the polls of the pipe, on the main session
    bool running_ = false;
    bool workerDone_ = true;
    bool polling_ = false;
    bool endSeen_ = false;
    bool started_ = false;
    QList<refresh::RfsSection> sections_;  // sections of the file still to run
    bool readingFile_ = false;
    // REFRESH: its line stands in front of what the run shows while nobody is there, and
    // a section that did not refresh its table fails the command.
    QString batchLine_;
    std::function<void()> batchFailed_;
    void sectionFailed(const QString& why = {});
};
