#pragma once
// The pipes window: the database pipes of the application's servers (LOCK%, ALARM%,
// AUDIT, SEMAPHOR, VTEP%) with owner, type and size, never SYS's; filtered by user and
// name, optionally only the hanging ones (whose owner is no longer a user), sorted by
// user, name or size; the chosen pipe removed after a question.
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

    std::unique_ptr<Ui::TfmPipes> ui;
};
