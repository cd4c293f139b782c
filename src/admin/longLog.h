#pragma once
// Long logins: the sessions of the database that logged on before a given day and time,
// so that sessions left open for long can be found (user cut to 15 characters, logon
// time, sid, status, operating-system user and program; sessions without a user or an
// operating-system user are never listed). The query runs on the main session.
//
// A moment the server cannot read as 'DD.MM.YYYY HH24:MI' (an empty or impossible date)
// shows the wrong-date message, checked before the query (which converts the moment only
// when it has a session to compare); any other failure (no right on V$SESSION, a lost
// connection) shows the server's own message. Either way the grid stays shown or hidden
// as it was, without rows.
#include "shell/toolwindow.h"

#include <memory>

class OracleDataSet;

namespace Ui {
class TfmLongLogins;
}
namespace shell {
class StepRun;
}

class TfmLongLogins : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmLongLogins(MainContext& context, QWidget* parent = nullptr);
    ~TfmLongLogins() override;

    // Lists the sessions logged on before the date, hour and minute of the edits (read on
    // the worker; Escape breaks the read).
    void btRefreshClick();

    OracleDataSet* quLongLogins = nullptr;
    QString nizNepraviDatum;

private:
    void applyLanguage();

    shell::StepRun* steps_ = nullptr;
    std::unique_ptr<Ui::TfmLongLogins> ui;
};
