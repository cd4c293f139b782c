/*
 * Lists one owner's triggers of one status from dba_triggers, with a read-only memo of the current
 * trigger's body, and switches triggers with "alter trigger" statements on quDyn. Every database
 * step goes through the StepRun worker. btRefreshClick queues a rebind and read of quTrigg.
 * switchTriggers starts one statement for the current row, and switchAllTriggers walks a snapshot
 * of the rows one step at a time, then reads the list again. bindList must come before each read,
 * since the owner and status are taken from the edit box and the radio buttons at that moment.
 */
#include "schematools/napTrigg.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/dbcontrols.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "shell/textops.h"
#include "ui_napTrigg.h"

namespace {

// quTrigg binds the owner (upor) and the status text. quDyn starts with no text;
// setSwitchStatement gives it one before each switch.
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

// %1 takes the action word (ENABLE or DISABLE) through arg() in switchTriggers.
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

    // Both statements run on main.osOracle, which is the session the runner breaks on Escape.
    makeStatements(statements, main.osOracle, {{&quTrigg, "quTrigg"}, {&quDyn, "quDyn"}});
    new shell::GridBinding(quTrigg, ui->dbgTrigg, QStringLiteral("dsTrigg"), this);
    (new shell::DbFieldLink(ui->DBMemo, quTrigg, QStringLiteral("TRIGGER_BODY"), this))->setReadOnly(true);

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmDisTrigg::btRefreshClick}});
    connect(ui->edOwner, &QLineEdit::returnPressed, ui->btRefresh, &QPushButton::click);
    // Switching status fires toggled on both buttons: false on the one going off, true on the one
    // coming on.
    for (QRadioButton* rb : {ui->rbDisabled, ui->rbEnabled})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // Only the button turning on reloads; without this check each change of status would
            // read the list twice.
            if (on)
                guarded([this] { btRefreshClick(); });
        });
    shell::onClick(this, {{ui->btEnable, &TfmDisTrigg::btEnableClick}, {ui->btDisable, &TfmDisTrigg::btDisableClick},
                          {ui->btEnd, &QWidget::close}});
    // The memo follows the check box; the constructor starts with it unchecked and the memo
    // hidden.
    connect(ui->cbShowMemo, &QCheckBox::toggled, ui->DBMemo, &QWidget::setVisible);

    // The list and the switches run on the worker, one trigger a step; Escape stops the
    // switches and breaks the statement under way, and so does closing the window. A
    // read asked for meanwhile follows the run; Enable and Disable wait for it.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btEnable, ui->btDisable});

    ui->edOwner->setText(main.currOwner);
    ui->cbShowMemo->setChecked(false);
    ui->DBMemo->hide();
    applyLanguage();
}

TfmDisTrigg::~TfmDisTrigg() = default;

void TfmDisTrigg::applyLanguage() { shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts); }

void TfmDisTrigg::FormActivate()
{
    // A switch under way reads the list itself when it ends.
    if (isVisible() && !steps_->isBusy())
        guarded([this] { btRefreshClick(); });
}

void TfmDisTrigg::bindList()
{
    // Closed first so that the next open uses the new owner and status.
    quTrigg->close();
    quTrigg->setVariable(QStringLiteral("upor"), ui->edOwner->text());
    quTrigg->setVariable(QStringLiteral("status"), ui->rbDisabled->isChecked() ? QStringLiteral("DISABLED")
                                                                          : QStringLiteral("ENABLED"));
}

void TfmDisTrigg::btRefreshClick()
{
    // enqueue, not start: a read asked for while a switch runs follows that run. The read's
    // callback does nothing; the grid shows the rows through its binding.
    steps_->enqueue(shell::StepRun::once([this] {
        bindList();
        return shell::StepRun::read(quTrigg, [] {});
    }));
}

void TfmDisTrigg::setSwitchStatement(const QString& trigger, const QString& action)
{
    // The owner comes from the edit box at call time, not from the row's TABLE_OWNER column.
    quDyn->setSql(QStringLiteral("alter trigger ") + shell::sqlName(ui->edOwner->text()) + u'.' + shell::sqlName(trigger) +
                  u' ' + action);
}

void TfmDisTrigg::switchTriggers(const QString& action)
{
    // A busy runner, or a list that is closed or empty, gives no statement.
    if (steps_->isBusy() || !quTrigg->isActive() || quTrigg->isEmpty())
        return;
    // With All ticked, the question decides; answering no switches nothing.
    if (ui->cbAll->isChecked()) {
        if (main.sporocilo(nizAllQuestion.arg(action)))
            switchAllTriggers(action);
        return;
    }
    // A single switch does not read the list again, so the trigger stays listed until the next
    // refresh or activation.
    setSwitchStatement(quTrigg->fieldByName(QStringLiteral("TRIGGER_NAME")).asString(), action);
    steps_->start(shell::StepRun::once([this] {
        return shell::StepRun::execute(quDyn, [](const RunOutcome& outcome) {
            if (!outcome.ok)
                platform::showMessage(outcome.errorMessage);
            return outcome.ok;
        });
    }));
}

void TfmDisTrigg::switchAllTriggers(const QString& action)
{
    // One trigger a step from the first row to the last, its row the current one; then
    // the list anew, and the messages of the triggers that failed together.
    struct Switching {
        // Rows and names are taken before any step runs, so the walk does not depend on where the
        // cursor is later.
        std::vector<std::pair<int, QString>> triggers;  // row, name
        size_t next = 0;
        bool listRead = false;
        QStringList failures;
    };
    auto run = std::make_shared<Switching>();
    // The snapshot loop leaves the cursor at eof; the next line goes back to the first row.
    for (quTrigg->first(); !quTrigg->eof(); quTrigg->next())
        run->triggers.emplace_back(quTrigg->recNo(), quTrigg->fieldByName(QStringLiteral("TRIGGER_NAME")).asString());
    quTrigg->first();
    steps_->start(
        [this, run, action]() -> std::optional<shell::StepRun::Step> {
            // Each call returns the next step. With three triggers, calls one to three switch,
            // call four reads the list, and call five returns nullopt, which ends the run.
            if (run->next < run->triggers.size()) {
                const auto& [row, name] = run->triggers[run->next++];
                // Moving by the difference makes the recorded row current. For example, at row 1
                // with the target at row 3, it moves by 2.
                quTrigg->moveBy(row - quTrigg->recNo());
                setSwitchStatement(name, action);
                return shell::StepRun::execute(quDyn, [run, name](const RunOutcome& outcome) {
                    if (!outcome.ok)
                        run->failures << name + QStringLiteral(": ") + outcome.errorMessage;
                    // true even on failure keeps the run going; the failure only goes into the
                    // list of messages.
                    return true;
                });
            }
            // exchange returns the old flag and sets it, so the list is read exactly once at the
            // end.
            if (std::exchange(run->listRead, true))
                return std::nullopt;
            bindList();
            return shell::StepRun::read(quTrigg, [] {});
        },
        [this, run](bool) {
            // Stopped before the list was read: it is read now, so that it matches the server.
            if (!run->listRead)
                guarded([this] { btRefreshClick(); });
            if (!run->failures.isEmpty())
                platform::showMessage(run->failures.join(u'\n'));
        });
}
