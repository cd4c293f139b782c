#pragma once
// The pipes window: the database pipes of the application's servers (LOCK%, ALARM%,
// AUDIT, SEMAPHOR, VTEP%) with owner, type and size, never SYS's; filtered by user and
// name, optionally only the hanging ones (whose owner is no longer a user), sorted by
// user, name or size; the chosen pipe removed after a question. The statements run on
// the worker; Escape breaks the one under way.
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <memory>

class OracleDataSet;
class OracleQuery;

namespace Ui {
class TfmPipes;
}

class TfmPipes : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmPipes(MainContext& context, QWidget* parent = nullptr);
    ~TfmPipes() override;

    void btRefreshClick();
    void btDeleteClick();

    OracleDataSet* quPipes = nullptr;
    OracleQuery* quDelete = nullptr;
    QString nizDeletePipe, nizNoRights;

private:
    void applyLanguage();
    // The list with the filters and order bound.
    shell::StepRun::Step readList();

    shell::StepRun* steps_ = nullptr;
    std::unique_ptr<Ui::TfmPipes> ui;
};
