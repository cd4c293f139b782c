#include "schematools/napTrigg.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/dbcontrols.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/textops.h"
#include "ui_napTrigg.h"

namespace {

const shell::Statements statements = {
    {"quTrigg",
     {"select table_owner,table_name ,trigger_name,trigger_body", " from dba_triggers",
      "where owner=:upor and  status=:status"},
     {{"upor"}, {"status"}}},
    {"quDyn"},
};

const shell::SlovenianText slovenianTexts[] = {
    {"", "Triggerji"},
    {"btEnable", "&Vklopi"},
    {"btDisable", "&Izklopi"},
    {"btRefresh", "&Osveži"},
    {"btEnd", "&Zapri"},
    {"rbEnabled", "Vklopljeni"},
    {"rbDisabled", "Izklopljeni"},
    {"cbShowMemo", "Prikaži trigger"},
    {"laOwner", "Lastnik:"},
};

const shell::MessageText<TfmDisTrigg> messageTexts[] = {
    {&TfmDisTrigg::nizAllQuestion, "%1 every listed trigger?", "%1 za vse prikazane triggerje?"},
};

}  // namespace

TfmDisTrigg::TfmDisTrigg(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmDisTrigg>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it
    ActiveControl = ui->dbgTrigg;
    shell::typedInCapitals(ui->edOwner);

    makeStatements(statements, main.osOracle, {{&quTrigg, "quTrigg"}, {&quDyn, "quDyn"}});
    new shell::GridBinding(quTrigg, ui->dbgTrigg, QStringLiteral("dsTrigg"), this);
    (new shell::DbFieldLink(ui->DBMemo, quTrigg, QStringLiteral("TRIGGER_BODY"), this))->setReadOnly(true);

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmDisTrigg::btRefreshClick}});
    connect(ui->edOwner, &QLineEdit::returnPressed, ui->btRefresh, &QPushButton::click);
    for (QRadioButton* rb : {ui->rbDisabled, ui->rbEnabled})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                guarded([this] { btRefreshClick(); });
        });
    shell::onClick(this, {{ui->btEnable, &TfmDisTrigg::btEnableClick}, {ui->btDisable, &TfmDisTrigg::btDisableClick},
                          {ui->btEnd, &QWidget::close}});
    connect(ui->cbShowMemo, &QCheckBox::toggled, ui->DBMemo, &QWidget::setVisible);

    ui->edOwner->setText(main.currOwner);
    ui->cbShowMemo->setChecked(false);
    ui->DBMemo->hide();
    applyLanguage();
}

TfmDisTrigg::~TfmDisTrigg() = default;

void TfmDisTrigg::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmDisTrigg::FormActivate()
{
    if (isVisible())
        guarded([this] { btRefreshClick(); });
}

void TfmDisTrigg::btRefreshClick()
{
    quTrigg->close();
    quTrigg->setVariable(QStringLiteral("upor"), ui->edOwner->text());
    quTrigg->setVariable(QStringLiteral("status"), ui->rbDisabled->isChecked() ? QStringLiteral("DISABLED")
                                                                          : QStringLiteral("ENABLED"));
    quTrigg->open();
}

void TfmDisTrigg::switchTrigger(const QString& trigger, const QString& action)
{
    quDyn->setSql(QStringLiteral("alter trigger ") + shell::sqlName(ui->edOwner->text()) + u'.' + shell::sqlName(trigger) +
                  u' ' + action);
    quDyn->execute();
}

void TfmDisTrigg::switchTriggers(const QString& action)
{
    if (!quTrigg->isActive() || quTrigg->isEmpty())
        return;
    if (ui->cbAll->isChecked()) {
        if (main.sporocilo(nizAllQuestion.arg(action)))
            switchAllTriggers(action);
        return;
    }
    shell::BusyCursor busy;
    guarded([&] { switchTrigger(quTrigg->fieldByName(QStringLiteral("TRIGGER_NAME")).asString(), action); });
}

void TfmDisTrigg::switchAllTriggers(const QString& action)
{
    QStringList failures;
    {
        shell::BusyCursor busy;
        QStringList names;
        for (quTrigg->first(); !quTrigg->eof(); quTrigg->next())
            names << quTrigg->fieldByName(QStringLiteral("TRIGGER_NAME")).asString();
        for (const QString& name : names) {
            try {
                switchTrigger(name, action);
            } catch (const ora::OracleError& e) {
                failures << name + QStringLiteral(": ") + e.message();
            }
        }
    }
    guarded([this] { btRefreshClick(); });
    if (!failures.isEmpty())
        platform::showMessage(failures.join(u'\n'));
}
