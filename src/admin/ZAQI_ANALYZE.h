#pragma once
// The analyze job window: the job panel alone, for the job that computes the statistics
// of the application's tables (ZAQI_UTIL.ZAQI_ANALYZE). The window sets the panel's texts
// at creation but does not read the job: its fields stay empty until Refresh.
#include "shell/toolwindow.h"

#include <memory>

class JobPanel;

namespace Ui {
class TfmAly;
}

class TfmAly : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmAly(MainContext& context, QWidget* parent = nullptr);
    ~TfmAly() override;

    JobPanel* paJob() const;

private:
    std::unique_ptr<Ui::TfmAly> ui;
};
