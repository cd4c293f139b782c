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
#include "shell/steprun.h"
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
    connect(ui->btEnableTrigg, &QPushButton::clicked, this, [this] { setAuditTriggers(QStringLiteral("ENABLE")); });
    connect(ui->btDisableTrigg, &QPushButton::clicked, this, [this] { setAuditTriggers(QStringLiteral("DISABLE")); });
    shell::onClickGuarded(this, {{ui->btChangeAudit, &TfmAudit::btChangeAuditClick}});

    // The opening reads, each on the worker after the one before; the job's row is read
    // after the list (the panel's own run), the counts after it. A failure shows the
    // server's message and ends the opening there.
    auto opening = std::make_shared<int>(0);
    steps().enqueue(
        [this, opening]() -> std::optional<shell::StepRun::Step> {
            switch ((*opening)++) {
            case 0:
                if (main.currMoreInstall) {
                    quSetUser->setVariable(QStringLiteral("upor"), main.connUser);
                    return shell::StepRun::execute(quSetUser, shown);
                }
                [[fallthrough]];
            case 1:
                *opening = 2;
                quParam->close();
                return shell::StepRun::read(quParam, [this] {
                    ui->cbAuditParam->setCurrentIndex(
                        quParam->isEmpty() ? -1 : ui->cbAuditParam->findText(quParam->field(0).asString()));
                    quParam->close();
                });
            default:
                return std::nullopt;
            }
        },
        [this](bool completed) {
            if (completed)
                listTables([this] {
                    ui->paJob->refresh();
                    countAuditTriggers();
                });
        });
    ActiveControl = ui->btRefresh;
}

TfmAudit::~TfmAudit() = default;

JobPanel* TfmAudit::paJob() const { return ui->paJob; }

void TfmAudit::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

shell::StepRun& TfmAudit::steps() const { return ui->paJob->job().steps(); }

bool TfmAudit::shown(const RunOutcome& outcome)
{
    if (!outcome.ok)
        platform::showMessage(outcome.errorMessage);
    return outcome.ok;
}

void TfmAudit::btRefreshClick() { listTables({}); }

void TfmAudit::listTables(std::function<void()> then)
{
    // The tables first, then the trigger of each, a read a step; the memo shows the
    // lines when the last has come.
    struct Listing {
        QList<std::pair<QString, QString>> tables;  // owner, table
        qsizetype next = -1;                        // -1: the tables are still to be read
        QStringList lines;
    };
    auto listing = std::make_shared<Listing>();
    ui->meAudit->clear();
    steps().enqueue(
        [this, listing]() -> std::optional<shell::StepRun::Step> {
            if (listing->next < 0) {
                listing->next = 0;
                quTables->close();
                return shell::StepRun::read(quTables, [this, listing] {
                    for (quTables->first(); !quTables->eof(); quTables->next())
                        listing->tables.append({quTables->fieldByName(QStringLiteral("OWNER")).asString(),
                                                quTables->fieldByName(QStringLiteral("TABLE_NAME")).asString()});
                    quTables->close();
                });
            }
            if (listing->next >= listing->tables.size())
                return std::nullopt;
            const auto [owner, table] = listing->tables[listing->next++];
            const QString source = admin::audit::sourceTable(table);
            quTrigger->close();
            quTrigger->setVariable(QStringLiteral("tabela"), source);
            return shell::StepRun::read(quTrigger, [this, listing, owner, table, source] {
                const QString trigger =
                    quTrigger->isEmpty() ? QString() : quTrigger->fieldByName(QStringLiteral("TRIGGER_NAME")).asString();
                if (!trigger.isEmpty())
                    listing->lines << owner + "." + table + "\t\t" + source + "\t\ttrigger:" + trigger + " (" +
                                          quTrigger->fieldByName(QStringLiteral("STATUS")).asString() + ")";
                else
                    listing->lines << owner + "." + table;
                quTrigger->close();
            });
        },
        [this, listing, then = std::move(then)](bool completed) {
            if (!completed)
                return;
            ui->meAudit->setPlainText(listing->lines.join(QLatin1Char('\n')));
            if (then)
                then();
        });
}

void TfmAudit::countAuditTriggers()
{
    steps().enqueue(shell::StepRun::once([this] {
        ui->laEnabledCount->clear();
        ui->laDisabledCount->clear();
        quCount->close();
        return std::optional(shell::StepRun::read(quCount, [this] {
            for (quCount->first(); !quCount->eof(); quCount->next()) {
                const QString status = quCount->fieldByName(QStringLiteral("STATUS")).asString();
                const QString n = quCount->fieldByName(QStringLiteral("STEVILO")).asString();
                if (status == QLatin1String("ENABLED"))
                    ui->laEnabledCount->setText(n);
                else if (status == QLatin1String("DISABLED"))
                    ui->laDisabledCount->setText(n);
            }
            quCount->close();
        }));
    }));
}

void TfmAudit::setAuditTriggers(const QString& word)
{
    // The triggers to switch, then one ALTER TRIGGER a step; one that fails is reported
    // and the others go on. The counts are read again at the end.
    struct Switching {
        QList<std::pair<QString, QString>> triggers;  // owner, name
        qsizetype next = -1;
    };
    auto switching = std::make_shared<Switching>();
    steps().enqueue(
        [this, switching, word]() -> std::optional<shell::StepRun::Step> {
            if (switching->next < 0) {
                switching->next = 0;
                quSwitch->close();
                quSwitch->setVariable(QStringLiteral("triggStatus"), word + QLatin1Char('D'));
                return shell::StepRun::read(quSwitch, [this, switching] {
                    for (quSwitch->first(); !quSwitch->eof(); quSwitch->next())
                        switching->triggers.append({quSwitch->field(0).asString(), quSwitch->field(1).asString()});
                    quSwitch->close();
                });
            }
            if (switching->next >= switching->triggers.size())
                return std::nullopt;
            const auto [owner, name] = switching->triggers[switching->next++];
            quDyn->setSqlLines({"ALTER TRIGGER " + shell::sqlName(owner) + "." + shell::sqlName(name) + " " + word});
            return shell::StepRun::execute(quDyn, [this, owner, name](const RunOutcome& outcome) {
                if (!outcome.ok)
                    platform::showMessage(nizTriggerFailed.arg(owner + "." + name, outcome.errorMessage));
                return true;
            });
        },
        [this](bool completed) {
            if (completed)
                countAuditTriggers();
        });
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
    steps().enqueue(shell::StepRun::once([this] { return std::optional(shell::StepRun::executeAndCommit(quUpdParam, shown)); }));
}
