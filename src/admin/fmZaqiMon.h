#pragma once
// The monitor window: the job that runs ZAQI_UTIL.ZAQI_MONITOR every five minutes (its
// first run on the next five-minute mark of the server's clock), the monitor's
// thresholds in the one parameter row, and what the monitor found: warnings, open
// transactions and long queries. Every activation reloads the three lists. The texts are
// fixed (mostly Slovenian). The filters reach the server as binds. The reads run on the
// worker; Escape breaks the one under way.
#include "shell/dbcontrols.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <memory>

class JobPanel;
class OracleDataSet;
class OracleQuery;

namespace Ui {
class TfmZaqiMonitor;
}

class TfmZaqiMonitor : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmZaqiMonitor(MainContext& context, QWidget* parent = nullptr);
    ~TfmZaqiMonitor() override;

    JobPanel* paJob() const;

    void btRFWarningsClick();
    void btRefreshTransClick();
    void btOsveziDQClick();
    // What every activation does: the transactions, the long queries, the warnings.
    void FormActivate() override;
    // The first run the job gets when started now (the server's clock).
    QString startnaUra();

    OracleDataSet* quWarnings = nullptr;
    OracleDataSet* quTrans = nullptr;
    OracleDataSet* quLongQU = nullptr;
    OracleDataSet* quParam = nullptr;
    OracleDataSet* quGetTime = nullptr;

private:
    // The window's steps: the job's, so that the window's reads and the job's runs take
    // turns on the worker.
    shell::StepRun& steps() const;
    void refreshParam();
    // Each list read with its filters and order bound.
    shell::StepRun::Step readWarnings();
    shell::StepRun::Step readTrans();
    shell::StepRun::Step readLongQueries();
    int sortButton() const;

    std::unique_ptr<Ui::TfmZaqiMonitor> ui;
    shell::DbFieldLinks links_;
    bool listsQueued_ = false;  // an activation's reading waits for its turn
};
