#include "admin/audit.h"

#include "admin/jobpanel.h"
#include "admin/serverjob.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/textops.h"
#include "ui_audit.h"

namespace admin::audit {

QString sourceTable(const QString& auditTable) { return auditTable.mid(4); }

}  // namespace admin::audit

namespace {

// The audit triggers are those named AUDIT_ and more: the "_" is no wildcard here.
const shell::Statements statements = {
    {"quSetUser", {"begin", "  vlmr.pckAuditKlient.setAuditUser(:upor);", "end;"}, {{"upor"}}},
    {"quParam", {"select val1_107 from vlmr.pr107par", "where attr_007 ='Auditing' and  stat_107='1'"}},
    {"quUpdParam", {"update vlmr.pr107par  set val1_107=:val where attr_007='Auditing' and stat_107='1'"}, {{"val"}}},
    {"quTables", {"select * from dba_tables", "where  owner='ZAQI_AUDIT'"}},
    {"quTrigger",
     {"select * from dba_triggers ", "where owner='VLMR' and table_name=:tabela", "and trigger_name like 'AUDIT%'"},
     {{"tabela"}}},
    {"quCount",
     {"select  status,count(*) stevilo  from dba_triggers ", "where trigger_name like 'AUDIT\\_%' escape '\\' ",
      "group by status"}},
    {"quSwitch",
     {"select owner, trigger_name from dba_triggers where trigger_name like 'AUDIT\\_%' escape '\\'",
      "     and status <> :triggStatus"},
     {{"triggStatus"}}},
    {"quDyn", {}},
};

const shell::SlovenianText slovenianTexts[] = {
    {"laAuditParam", "Audit parameter:"},
    {"btChangeAudit", "Spremeni"},
    {"btRefresh", "&Osveži"},
    {"btExit", "&Izhod"},
};

const shell::MessageText<TfmAudit> messageTexts[] = {
    {&TfmAudit::nizTriggerFailed, "Trigger %1 was not switched:\n%2", "Prožilca %1 ni bilo mogoče preklopiti:\n%2"},
};

}  // namespace

TfmAudit::TfmAudit(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmAudit>())
{
    ui->setupUi(this);
    makeStatements(statements, main.osOracle, {{&quSetUser, "quSetUser"}, {&quParam, "quParam"},
                                               {&quUpdParam, "quUpdParam"}, {&quTables, "quTables"},
                                               {&quTrigger, "quTrigger"}, {&quCount, "quCount"},
                                               {&quSwitch, "quSwitch"}, {&quDyn, "quDyn"}});

    ui->paJob->setJob(std::make_unique<admin::ServerJob>(*this, admin::ServerJobConfig::audit()));
    applyLanguage();
    nizCommitQuestion = ui->paJob->job().nizCommitQuestion;
    ui->paJob->laJobFailure()->clear();

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmAudit::btRefreshClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}});
    connect(ui->btEnableTrigg, &QPushButton::clicked, this,
            [this] { guarded([this] { setAuditTriggers(QStringLiteral("ENABLE")); }); });
    connect(ui->btDisableTrigg, &QPushButton::clicked, this,
            [this] { guarded([this] { setAuditTriggers(QStringLiteral("DISABLE")); }); });
    shell::onClickGuarded(this, {{ui->btChangeAudit, &TfmAudit::btChangeAuditClick}});

    guarded([this] {
        if (main.currMoreInstall) {
            quSetUser->setVariable(QStringLiteral("upor"), main.connUser);
            quSetUser->execute();
        }
        quParam->close();
        quParam->open();
        ui->cbAuditParam->setCurrentIndex(
            quParam->isEmpty() ? -1 : ui->cbAuditParam->findText(quParam->field(0).asString()));
        quParam->close();
        btRefreshClick();
        ui->paJob->refresh();
        countAuditTriggers();
    });
    ActiveControl = ui->btRefresh;
}

TfmAudit::~TfmAudit() = default;

JobPanel* TfmAudit::paJob() const { return ui->paJob; }

void TfmAudit::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmAudit::btRefreshClick()
{
    ui->meAudit->clear();
    QStringList lines;
    quTables->close();
    quTables->open();
    for (quTables->first(); !quTables->eof(); quTables->next()) {
        const QString owner = quTables->fieldByName(QStringLiteral("OWNER")).asString();
        const QString table = quTables->fieldByName(QStringLiteral("TABLE_NAME")).asString();
        const QString source = admin::audit::sourceTable(table);
        quTrigger->close();
        quTrigger->setVariable(QStringLiteral("tabela"), source);
        quTrigger->open();
        const QString trigger =
            quTrigger->isEmpty() ? QString() : quTrigger->fieldByName(QStringLiteral("TRIGGER_NAME")).asString();
        if (!trigger.isEmpty())
            lines << owner + "." + table + "\t\t" + source + "\t\ttrigger:" + trigger + " (" +
                         quTrigger->fieldByName(QStringLiteral("STATUS")).asString() + ")";
        else
            lines << owner + "." + table;
        quTrigger->close();
    }
    quTables->close();
    ui->meAudit->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmAudit::countAuditTriggers()
{
    ui->laEnabledCount->clear();
    ui->laDisabledCount->clear();
    quCount->close();
    quCount->open();
    for (quCount->first(); !quCount->eof(); quCount->next()) {
        const QString status = quCount->fieldByName(QStringLiteral("STATUS")).asString();
        const QString n = quCount->fieldByName(QStringLiteral("STEVILO")).asString();
        if (status == QLatin1String("ENABLED"))
            ui->laEnabledCount->setText(n);
        else if (status == QLatin1String("DISABLED"))
            ui->laDisabledCount->setText(n);
    }
    quCount->close();
}

void TfmAudit::setAuditTriggers(const QString& word)
{
    quSwitch->close();
    quSwitch->setVariable(QStringLiteral("triggStatus"), word + QLatin1Char('D'));
    quSwitch->open();
    QList<std::pair<QString, QString>> triggers;
    for (quSwitch->first(); !quSwitch->eof(); quSwitch->next())
        triggers.append({quSwitch->field(0).asString(), quSwitch->field(1).asString()});
    quSwitch->close();
    // Each trigger by its owner; one that fails is reported and the others go on.
    for (const auto& [owner, name] : triggers) {
        quDyn->setSqlLines({"ALTER TRIGGER " + shell::sqlName(owner) + "." + shell::sqlName(name) + " " + word});
        try {
            quDyn->execute();
        } catch (const ora::OracleError& e) {
            platform::showMessage(nizTriggerFailed.arg(owner + "." + name, e.message()));
        }
    }
    countAuditTriggers();
}

void TfmAudit::btChangeAuditClick()
{
    const QString value = ui->cbAuditParam->currentText();
    if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE"))
        return;
    // The change commits the main session, and with it whatever other windows left there.
    if (!shell::commitOpenWorkFirst(*main.osOracle, nizCommitQuestion))
        return;
    quUpdParam->setVariable(QStringLiteral("val"), value);
    try {
        quUpdParam->execute();
        main.osOracle->commit();
    } catch (const ora::OracleError&) {
        main.osOracle->rollback();
        throw;
    }
}
