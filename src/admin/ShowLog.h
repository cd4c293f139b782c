#pragma once
// The session log window: the application's log of logins and logouts, which the
// package vlmr.pckZaqiLog keeps and returns as a cursor, listed row by row or summed
// per application user or per station (showloglogic.h); a click on a logged-in row
// tells when its session is gone, and "Preveri prijavljene" marks the logged-in rows
// whose sessions are gone as forcibly logged out ("K"), all marks committed together.
// A session counts as alive while V$SESSION holds its number with the logon time the
// log recorded (the log holds no database user to compare).
#include "shell/toolwindow.h"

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
    void sgTerminateClick(int row);
    // Whether the session of the grid's data row (from 0) still exists.
    bool isSessionAlive(int row);

    OracleDataSet* quTerminate = nullptr;
    OracleDataSet* quSession = nullptr;
    OracleQuery* quLogOut = nullptr;
    QString nNoConnection, nizCommitQuestion;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    QString cell(int row, int column) const;

    std::unique_ptr<Ui::TfmShowLog> ui;
};
