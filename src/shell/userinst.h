#pragma once
// The installation descriptions of ZAQI_UTIL.ZAQI_INST (userinstlogic.h), browsed and
// edited on five pages: the description with the instance, versions and last
// installation and the parameters and files; the Oracle init file; the operating
// system; archiving; installation hints. Editing starts only from the navigator's
// Edit or Insert; a posted or deleted row is committed at once (asking first when the
// main session holds other work). Refresh lists the descriptions that begin with the
// filter, and refuses with "Finish Transaction!" while the main session has an open
// transaction. Showing the operating-system page of a row being edited whose
// description of it is empty puts a form to fill into it. Closing first posts a row
// being edited, and stays open when it is not posted.
//
// A tool window of the main window's MDI area, not modal; Slovenian texts when the
// language is "SLO".
#include "shell/dbcontrols.h"
#include "shell/toolwindow.h"

#include <memory>

class OracleDataSet;

namespace Ui {
class TfmInstUsers;
}

class TfmInstUsers : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmInstUsers(MainContext& context, QWidget* parent = nullptr);
    ~TfmInstUsers() override;

    OracleDataSet* quInstUsers = nullptr;

    QString nizFinish;  // the refresh's refusal
    QString nizComCur;  // the question before a write when other work is open

    void btRefreshClick();

protected:
    bool FormCloseQuery() override;

private:
    void applyLanguage();
    void fillOsTemplate();

    std::unique_ptr<Ui::TfmInstUsers> ui;
    shell::DbFieldLinks links_;
};
