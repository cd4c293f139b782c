#pragma once
// The session log window: the application's log of logins and logouts, which the
// package vlmr.pckZaqiLog keeps and returns as a cursor, listed row by row or summed
// per application user or per station (showloglogic.h); a click on a logged-in row
// tells when its session is gone, and "Preveri prijavljene" marks the logged-in rows
// whose sessions are gone as forcibly logged out ("K"), all marks committed together.
// A session counts as alive while V$SESSION holds its number with the logon time the
// log recorded (the log holds no database user to compare).
#include "admin/showloglogic.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <functional>
#include <vector>

#include <memory>

class OracleDataSet;
class OracleQuery;

namespace Ui {
class TfmShowLog;
}

class TfmShowLog : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmShowLog(MainContext& context, QWidget* parent = nullptr);
    ~TfmShowLog() override;

    void btShowClick();
    void btCheckClick();
    // A logged-in row: tells when its session is gone (read on the worker).
    void sgTerminateClick(int row);

    OracleDataSet* quTerminate = nullptr;
    OracleDataSet* quSession = nullptr;
    OracleQuery* quLogOut = nullptr;
    QString nNoConnection, nizCommitQuestion;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    QString cell(int row, int column) const;
    // The cursor's arguments bound from the filters; the grid's mode.
    admin::showlog::Mode bindList();
    void fillGrid(admin::showlog::Mode mode);
    shell::StepRun::Step readList(admin::showlog::Mode mode);
    // Whether the session of a number and logon time still exists.
    shell::StepRun::Step readSession(const QString& conn, const QString& loginFrom, std::function<void(bool alive)> take);
    // Marks the rows as forcibly logged out, all committed together.
    void markGone(const std::vector<int>& gone);

    shell::StepRun* steps_ = nullptr;

    std::unique_ptr<Ui::TfmShowLog> ui;
};
