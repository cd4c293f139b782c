#pragma once
// The audit console: the job panel of the audit server, the application parameter
// "Auditing", the audit tables of ZAQI_AUDIT with the VLMR trigger that feeds each of
// them, the counts of enabled and disabled audit triggers and switching all of them.
#include "shell/toolwindow.h"

#include <functional>
#include <memory>

class JobPanel;
class OracleDataSet;
class OracleQuery;

namespace Ui {
class TfmAudit;
}
namespace shell {
class StepRun;
}
struct RunOutcome;

namespace admin::audit {
// The name of the VLMR table an audit table records: the audit table's name without its
// four-character prefix.
QString sourceTable(const QString& auditTable);
}  // namespace admin::audit

class TfmAudit : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmAudit(MainContext& context, QWidget* parent = nullptr);
    ~TfmAudit() override;

    JobPanel* paJob() const;

    QString nizTriggerFailed, nizCommitQuestion;

    void btRefreshClick();  // list the audit tables
    void countAuditTriggers();
    void setAuditTriggers(const QString& word);  // ENABLE or DISABLE
    void btChangeAuditClick();

private:
    void applyLanguage();
    // The window's reads and writes run one after another on the job panel's steps
    // (shell::StepRun), never on the interface thread.
    shell::StepRun& steps() const;
    // The audit tables listed in the memo, then `then`.
    void listTables(std::function<void()> then);
    // A run's failure shown (the server's message); whether it went through.
    static bool shown(const RunOutcome& outcome);

    std::unique_ptr<Ui::TfmAudit> ui;
    OracleQuery* quSetUser = nullptr;
    OracleDataSet* quParam = nullptr;
    OracleQuery* quUpdParam = nullptr;
    OracleDataSet* quTables = nullptr;
    OracleDataSet* quTrigger = nullptr;
    OracleDataSet* quCount = nullptr;
    OracleDataSet* quSwitch = nullptr;
    OracleQuery* quDyn = nullptr;
};
