#pragma once
// The table-length window: the daily job ZAQI_DT_COUNT that records the row counts of
// tables as numbered snapshots (first run today at the hour DT_TIMEFROM of the
// parameter row), the job's parameters, and the report of how the tables grew between
// two dates, per table in sum or snapshot by snapshot (fmdtlogic.h).
#include "shell/dbcontrols.h"
#include "shell/toolwindow.h"

#include <memory>

class JobPanel;
class OracleDataSet;

namespace Ui {
class TFmDolTabel;
}

class TFmDolTabel : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TFmDolTabel(MainContext& context, QWidget* parent = nullptr);
    ~TFmDolTabel() override;

    JobPanel* paJob() const;
    void btOsveziClick();

    OracleDataSet* quParam = nullptr;
    OracleDataSet* quRange = nullptr;
    OracleDataSet* quCounts = nullptr;
    int iTrenutnaVrsta = 0;  // the last report row written

private:
    void applyLanguage();
    void refreshParam();

    std::unique_ptr<Ui::TFmDolTabel> ui;
    shell::DbFieldLinks links_;
};
