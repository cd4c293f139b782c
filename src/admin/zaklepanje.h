#pragma once
// The semaphore and lock console: the job panel of the semaphore server, the current
// semaphores or alarms with filters and counts per connection, erasing the semaphores of
// one connection, the server's parameters and the number of job queue processes, and a
// results page.
//
// The server keeps its state in one of two models, detected once when the window is
// made: the new one has the alarm table vlmr.zaqi_alm and lists vlmr.zaqi_sem directly;
// the old one lists vlmr.zaqiSemaphor, which the server fills on request (Prepare) while
// the window waits for its count to settle.
#include "shell/toolwindow.h"

#include <memory>

class JobPanel;
class OracleDataSet;
class OracleQuery;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmLock;
}

class TfmLock : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmLock(MainContext& context, QWidget* parent = nullptr);
    ~TfmLock() override;

    JobPanel* paJob() const;
    bool p_semaphorNew = false;
    QWidget* p_lastTab = nullptr;

    QString nizJobFailure, nizEraseConn, nizJobQueue, nizCountUnsettled, nizCommitQuestion, nizPrepare, nizWrongDate,
        nizDeleteLog;

    // The pause between two readings of the old model's count (ms).
    int pollPause = 100;
    int pollReadings = 20;

    void btRefreshClick();      // Prepare
    void btListClick();
    void btCloseConnClick();    // Erase current connection
    void btSaveParamClick();
    void btChangeJobClick();
    void RefreshSemAlm();       // fill the list
    void readParameters();

    // The history page.
    void btLRefreshClick();
    void dbgLogDblClick();     // the row's value into the Value filter
    void spPrintClick();       // the history as text from the current row, to print
    void btListOpenClick();    // the locks still open
    void btDetStatClick();     // messages per minute
    void btLogDeleteClick();   // delete the history before a date
    void btTruncateTableClick();
    void printResults() const;  // the Results page's text, after the print dialog

private:
    void applyLanguage();
    void detectModel();
    void prepareList();  // Prepare, once the job's row has been read
    bool alarmShown() const;
    bool ask(const QString& question) const;
    void updateErase();
    void noticeDlg(const QString& text) const;
    bool historyShown() const;

    std::unique_ptr<Ui::TfmLock> ui;
    OracleDataSet* quSemAlm = nullptr;
    OracleDataSet* quCount = nullptr;
    OracleDataSet* quPerConn = nullptr;
    OracleDataSet* quParam = nullptr;
    OracleDataSet* quJobQueue = nullptr;
    OracleQuery* quShow = nullptr;
    OracleQuery* quCloseConn = nullptr;
    OracleQuery* quUpdParam = nullptr;
    OracleQuery* quInitParam = nullptr;
    OracleQuery* quAlterJobQueue = nullptr;
    OracleDataSet* quLog = nullptr;
    OracleDataSet* quStat = nullptr;
    OracleQuery* quLogDelete = nullptr;
    OracleQuery* quTruncate = nullptr;
    shell::GridBinding* grid = nullptr;
    shell::GridBinding* logGrid = nullptr;
};
