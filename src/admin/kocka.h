#pragma once
// The cube load console: the job panel of the daily cube load (FILL_ETL_MDW for one
// company), the state of the newest load process and a request that it stop, the load's
// step history with filters, and an automatic refresh that also reads the load's progress
// messages from the pipe ZAQI_KOCKA_MESS. The process log and history live on another
// database, reached over the link histlink.
#include "shell/toolwindow.h"

#include <functional>
#include <memory>

class JobPanel;
class OracleDataSet;
class OracleQuery;
class QTimer;

namespace shell {
class GridBinding;
class StepRun;
}
struct RunOutcome;

namespace Ui {
class TfmKocka;
}

namespace admin::kocka {

// What the newest process log row says.
struct ProcessState {
    QString text;          // the status text shown
    bool running = false;  // status I: follow it
    bool ended = false;    // status O, N, U or P: stop following it
};
ProcessState processState(const QString& status, const QString& partial);

// Whether opening the window or a kill records the newest process as interrupted: only a
// process that the log still shows running ("I") while no cube job runs any more.
bool marksInterrupted(const QString& newestStatus, qint64 runningCubeJobs);

// The company as it goes into the job's text between quotes.
QString quotedCompany(const QString& company);

}  // namespace admin::kocka

class TfmKocka : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmKocka(MainContext& context, QWidget* parent = nullptr);
    ~TfmKocka() override;

    JobPanel* paJob() const;
    QTimer* tiOsvezi = nullptr;
    QTimer* tiPipe = nullptr;
    QString nJobZadnji;  // PROCES_ID of the newest process log row; empty without one

    void btRefreshZgodClick();  // the history
    void btRZadnjiClick();      // the last process
    void btUstaviProcesClick();  // the stop request
    void tiPipeTimer();
    void setProcessStatus();  // marks the last process as interrupted

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The window's reads and writes run one after another on the job panel's steps
    // (shell::StepRun), never on the interface thread.
    shell::StepRun& steps() const;
    // The newest process log row read and shown (showLast), then `then`.
    void readLast(bool fromTimer, std::function<void()> then = {});
    void showLast();
    // The statement and a commit of the main session, on the worker, then `then`.
    void writeAndCommit(OracleQuery* write, std::function<void()> then = {});
    void markWhenInterrupted();
    void setAutoRefresh(bool on);
    // A failed run's message, shown; false when the run went through. A timer's failure
    // first turns the automatic refresh (both timers) off, so the error shows once.
    bool failed(const RunOutcome& outcome, bool fromTimer);

    std::unique_ptr<Ui::TfmKocka> ui;
    QString lastStatus_;  // STATUS of the newest process log row
    OracleDataSet* quZgodovina = nullptr;
    OracleDataSet* quZadnji = nullptr;
    OracleDataSet* quLog = nullptr;
    OracleDataSet* quDatum = nullptr;
    OracleDataSet* quRunning = nullptr;
    OracleQuery* quUstavi = nullptr;
    OracleQuery* quMark = nullptr;
    OracleQuery* quPipe = nullptr;
    shell::GridBinding* grid = nullptr;
};
