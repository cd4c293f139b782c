// The hosted-installations window's pages on the script registry ZAQI_UTIL.ZAQI_EXS:
// "Izvedene skripte" (which installations ran which scripts since a date, with what
// result, and which scripts an installation lacks) and "Brisi skripte" (deleting
// registered scripts by name and date).
#include "admin/moreInstall.h"

#include "admin/moreinstallscriptslogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/scriptchoice.h"
#include "shell/toolwindows.h"
#include "ui_moreInstall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>

namespace {

// Counted from 1 in the statement's own lines below, empty strings included: "order by userIndex"
// is the fifth line of quSCR_Pregled1, and withOrderLine gets this number with the chosen column,
// so adding or removing a line above that clause means changing the number.
constexpr int pregled1OrderLine = 5;   // the order clause of quSCR_Pregled1, from 1
// The same count for quScr_Pregled2, whose fifteenth line is its order clause; the empty lines
// around "minus" count too.
constexpr int pregled2OrderLine = 15;  // and of quScr_Pregled2

using V = VariableType;

// Named statements with their lines and typed bind variables: makeStatements builds most of them
// on the main session, and prepisiZaqiExs builds quObstaja and quPrepisi through statementDef.
// instr(:status,script_stat)>0 keeps rows whose status letter appears in the status string. In
// quScr_Pregled2 and quNapake2, "minus" takes the scripts any owner ran since the date and removes
// those the owner ran, leaving the ones it lacks. quPrepisi raises -20001 when the user has no
// ZAQI_EXS table, copies its rows with owner :upor and sysdate, commits, then drops the table; any
// error rolls back and is raised again.
const shell::Statements statements = {
    {"quSCR_OD", {"select trunc(max(script_date))  datum from zaqi_util.zaqi_exs", "where script_owner is not null"}},
    {"quSkripte",
     {"select script_name from zaqi_util.zaqi_exs where Script_Date>=:datum ",
      "   and script_owner is not null and script_name like :skripte", "group by script_name"},
     {{"datum", V::Date}, {"skripte", V::String}}},
    {"quSCR_Pregled1",
     {"select * from  zaqi_util.zaqi_instalations inst", "where exists ",
      "    ( select * from zaqi_util.zaqi_exs where Script_Date>=:datum  and ",
      "        script_owner=inst.userName  and instr(:status,script_stat )>0   and script_name like :skripte)",
      "order by userIndex"},
     {{"datum", V::Date}, {"status", V::String}, {"skripte", V::String}}},
    {"quScr_Pregled2",
     {"select userindex,userName from zaqi_util.zaqi_instalations inst ", " where exists", "(",
      "select script_name from zaqi_util.zaqi_exs where Script_Date>=:datum ",
      "   and script_owner is not null and script_name like :skripte", "group by script_name", "", "minus", "",
      "select script_name from zaqi_util.zaqi_exs where Script_Date>=:datum  ",
      "  and script_owner=inst.userName and script_name like :skripte", "group by script_name", "", ")",
      "order by userIndex"},
     {{"datum", V::Date}, {"skripte", V::String}}},
    {"quNapake1",
     {"select * from zaqi_util.zaqi_exs where ", "        Script_Date>=:datum  and ", "        script_owner=:upor  and ",
      "         instr(:status,script_stat )>0  and", "        script_name like :skripte"},
     {{"datum", V::Date}, {"upor", V::String}, {"status", V::String}, {"skripte", V::String}}},
    {"quNapake2",
     {"select script_name from zaqi_util.zaqi_exs where Script_Date>=:datum ",
      "   and script_owner is not null and script_name like :skripte", "group by script_name", "", "minus", "",
      "select script_name from zaqi_util.zaqi_exs where Script_Date>=:datum  ",
      "  and script_owner=:upor and script_name like :skripte", "group by script_name"},
     {{"datum", V::Date}, {"upor", V::String}, {"skripte", V::String}}},
    // The filter is set at run time (moreinstall::buildScriptFilter).
    {"quBrisiSkripte", {}},
    // The move of an installation's own script table, on the second session as its
    // VLMR-role user.
    {"quObstaja", {"select * from zaqi_util.zaqi_exs where script_owner=:upor"}, {{"upor", V::String}}},
    {"quPrepisi",
     {"declare",
      "  n integer;",
      "begin",
      "  select count(*) into n from user_tables where table_name = 'ZAQI_EXS';",
      "  if n = 0 then",
      "    raise_application_error(-20001, 'ZAQI_EXS: tabela ne obstaja');",
      "  end if;",
      "  for r in (select script_name, script_counter, script_stat, script_cont, script_err from zaqi_exs) loop",
      "    insert into zaqi_util.zaqi_exs",
      "      (script_name, script_counter, script_stat, script_cont, script_err, script_owner, script_date)",
      "    values",
      "      (r.script_name, r.script_counter, r.script_stat, r.script_cont, r.script_err, :upor, sysdate);",
      "  end loop;",
      "  commit;",
      "  execute immediate 'DROP TABLE ZAQI_EXS';",
      "  commit;",
      "exception",
      "  when others then",
      "    rollback;",
      "    raise;",
      "end;"},
     {{"upor", V::String}}},
};

// The details follow the overview's current row also while the keys move it.
class OverviewKeys : public QObject {
public:
    // The parent owns the filter, so it is deleted with the window; moved is the details refresh.
    OverviewKeys(QObject* parent, std::function<void()> moved) : QObject(parent), moved_(std::move(moved)) {}
    // Reacts on key release, after the view has handled the press and moved its current row, so
    // the refresh reads the new row.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Up:
            case Qt::Key_Down:
                moved_();
                break;
            default:
                break;
            }
        }
        // Returning false lets every key event still reach the view, so navigation works as usual.
        return false;
    }

private:
    std::function<void()> moved_;
};

}  // namespace

// The grids and memo links are made once here; quObstaja and quPrepisi are left out because each
// copy run builds them on the second session.
void TfmMoreUsers::initScriptPages()
{
    makeStatements(statements, main.osOracle, {{&quSCR_OD, "quSCR_OD"}, {&quSkripte, "quSkripte"},
                                               {&quSCR_Pregled1, "quSCR_Pregled1"}, {&quScr_Pregled2, "quScr_Pregled2"},
                                               {&quNapake1, "quNapake1"}, {&quNapake2, "quNapake2"},
                                               {&quBrisiSkripte, "quBrisiSkripte"}});

    // Each binding is parented to the window and lives as long as it does.
    new shell::GridBinding(quSkripte, ui->dbgSkripte, QStringLiteral("dsSkripte"), this);
    new shell::GridBinding(quSCR_Pregled1, ui->dbgPregled1, QStringLiteral("dsPregled1"), this);
    new shell::GridBinding(quScr_Pregled2, ui->dbgPregled2, QStringLiteral("dsPregled2"), this);
    new shell::GridBinding(quNapake1, ui->dbgNapake1, QStringLiteral("dsNapake1"), this);
    new shell::GridBinding(quNapake2, ui->dbgNapake2, QStringLiteral("dsNapake2"), this);
    new shell::GridBinding(quBrisiSkripte, ui->dbgBrisi, QStringLiteral("dsBrisiSkripte"), this);
    // The memos start linked to quNapake1, whose rows carry SCRIPT_ERR and SCRIPT_CONT.
    bindScriptMemos(true);

    // One refresh shared by both overviews, run through guarded.
    auto details = [this] { guarded([this] { showScriptDetails(); }); };
    // Clicks and the arrow and page keys of either overview refresh the details, which follow the
    // overview's current row.
    for (QTableView* overview : {ui->dbgPregled1, ui->dbgPregled2}) {
        connect(overview, &QTableView::clicked, this, details);
        overview->installEventFilter(new OverviewKeys(this, details));
    }
    // A double click on a details row opens that script in the script window.
    for (QTableView* detailsGrid : {ui->dbgNapake1, ui->dbgNapake2})
        connect(detailsGrid, &QTableView::doubleClicked, this, [this] { openScriptWindow(); });
    shell::onClickGuarded(this, {{ui->btOsvezi, &TfmMoreUsers::btOsveziClick}});
    // toggled fires for both checking and unchecking; rbManjkajoceClick reads the current state,
    // so either signal gives the right binding.
    connect(ui->rbManjkajoce, &QRadioButton::toggled, this, [this] { rbManjkajoceClick(); });

    shell::onClickGuarded(this, {{ui->btPrikazi, &TfmMoreUsers::prikaziSkripte},
                                 {ui->btBrisiSkripte, &TfmMoreUsers::brisiSkripte}});
    // edEnaka is derived from edManjse each time editing of edManjse ends, overwriting what
    // edEnaka held.
    connect(ui->edManjse, &QLineEdit::editingFinished, this,
            [this] { ui->edEnaka->setText(moreinstall::equalFromLessThan(ui->edManjse->text())); });
    // Copies the chosen row's script name into edEnaka; an empty list is skipped, so there is no
    // current row to read.
    connect(ui->dbgBrisi, &QTableView::doubleClicked, this, [this] {
        if (!quBrisiSkripte->isEmpty())
            ui->edEnaka->setText(quBrisiSkripte->fieldByName(QStringLiteral("SCRIPT_NAME")).asString());
    });

    // Entering "Izvedene skripte" reloads the start date and every grid; entering "Brisi skripte"
    // reloads the list of registered scripts.
    connect(this, &TfmMoreUsers::pageEntered, this, [this](QWidget* page) {
        if (page == ui->tsIzvedeneSkripte)
            guarded([this] { izvedeneSkripteEnter(); });
        else if (page == ui->tsBrisiSkripte)
            guarded([this] { prikaziSkripte(); });
    });
}

// A prefix pattern for LIKE: "UPD" gives "UPD%", and an empty field gives "%", which matches every
// non-null name.
QString TfmMoreUsers::skripteVzorec() const { return ui->edSkripte->text() + u'%'; }

// The start date defaults to the latest script date, cut to the day by trunc; an empty result
// clears the field. The close before open makes it query again, and the close after leaves the
// statement unused until the next entry.
void TfmMoreUsers::izvedeneSkripteEnter()
{
    quSCR_OD->close();
    quSCR_OD->open();
    ui->edIzvedenoOd->setText(quSCR_OD->isEmpty() ? QString()
                                                  : quSCR_OD->fieldByName(QStringLiteral("DATUM")).asString());
    quSCR_OD->close();
    btOsveziClick();
}

// Reloads in order: the list of scripts, the overview chosen by the radio button, then the details
// of the overview's current row.
void TfmMoreUsers::btOsveziClick()
{
    const QString datum = ui->edIzvedenoOd->text();
    const QString skripte = skripteVzorec();
    quSkripte->close();
    quSkripte->setVariable(QStringLiteral("datum"), datum);
    quSkripte->setVariable(QStringLiteral("skripte"), skripte);
    quSkripte->open();
    ui->dbgSkripte->show();

    // The order column comes from the combo box and the status letters from the three check boxes.
    const QString column = moreinstall::orderColumn(ui->cbZaporedje->currentText());
    const QString status = moreinstall::statusLetters(ui->cbIzvedeno->isChecked(), ui->cbZNapakami->isChecked(),
                                                      ui->cbNeizvedeno->isChecked());
    const bool manjkajoce = ui->rbManjkajoce->isChecked();
    // quSCR_Pregled1 lists installations with matching runs; quScr_Pregled2 lists installations
    // lacking a script, and declares no status variable, so status is set only for the first.
    OracleDataSet* pregled = manjkajoce ? quScr_Pregled2 : quSCR_Pregled1;
    pregled->close();
    // The order line is rewritten on the closed statement before it opens, at the line number that
    // belongs to the chosen statement.
    pregled->setSqlLines(moreinstall::withOrderLine(pregled->sqlLines(),
                                                    manjkajoce ? pregled2OrderLine : pregled1OrderLine, column));
    pregled->setVariable(QStringLiteral("datum"), datum);
    pregled->setVariable(QStringLiteral("skripte"), skripte);
    if (!manjkajoce)
        pregled->setVariable(QStringLiteral("status"), status);
    pregled->open();
    ui->swPregled->setCurrentWidget(manjkajoce ? ui->dbgPregled2 : ui->dbgPregled1);
    // Called after the overview opens, so the details follow its new current row.
    showScriptDetails();
}

// The details use the same date and script pattern as the overview, plus the owner from the
// overview's USERNAME; a closed or empty overview gives an empty name.
void TfmMoreUsers::showScriptDetails()
{
    const bool manjkajoce = ui->rbManjkajoce->isChecked();
    OracleDataSet* pregled = manjkajoce ? quScr_Pregled2 : quSCR_Pregled1;
    OracleDataSet* napake = manjkajoce ? quNapake2 : quNapake1;
    napake->close();
    napake->setVariable(QStringLiteral("datum"), ui->edIzvedenoOd->text());
    napake->setVariable(QStringLiteral("skripte"), skripteVzorec());
    napake->setVariable(QStringLiteral("upor"), pregled->isActive() && !pregled->isEmpty()
                                                    ? pregled->fieldByName(QStringLiteral("USERNAME")).asString()
                                                    : QString());
    // Only quNapake1 filters by status; quNapake2 lists missing scripts, which have none.
    if (!manjkajoce)
        napake->setVariable(
            QStringLiteral("status"),
            moreinstall::statusLetters(ui->cbIzvedeno->isChecked(), ui->cbZNapakami->isChecked(),
                                       ui->cbNeizvedeno->isChecked()));
    napake->open();
    ui->swNapake->setCurrentWidget(manjkajoce ? ui->dbgNapake2 : ui->dbgNapake1);
}

// Existing links are deleted first, so repeated calls never stack links on the same memo; with on
// false the memos stay cleared, unlinked and hidden.
void TfmMoreUsers::bindScriptMemos(bool on)
{
    for (shell::DbFieldLink* link : scriptMemoLinks_)
        delete link;
    scriptMemoLinks_.clear();
    ui->meScriptErr->clear();
    ui->meScriptCont->clear();
    if (on) {
        // Linked to quNapake1 only, since quNapake2 selects nothing but script_name.
        scriptMemoLinks_.push_back(new shell::DbFieldLink(ui->meScriptErr, quNapake1, QStringLiteral("SCRIPT_ERR"), this));
        scriptMemoLinks_.push_back(
            new shell::DbFieldLink(ui->meScriptCont, quNapake1, QStringLiteral("SCRIPT_CONT"), this));
        for (shell::DbFieldLink* link : scriptMemoLinks_)
            link->setReadOnly(true);
    }
    ui->meScriptErr->setVisible(on);
    ui->meScriptCont->setVisible(on);
}

// The memos show only in the view of executed scripts.
void TfmMoreUsers::rbManjkajoceClick() { bindScriptMemos(!ui->rbManjkajoce->isChecked()); }

// Opens the script of the current details row; a closed or empty details set does nothing.
void TfmMoreUsers::openScriptWindow()
{
    OracleDataSet* napake = ui->rbManjkajoce->isChecked() ? quNapake2 : quNapake1;
    if (!napake->isActive() || napake->isEmpty())
        return;
    const QString script = napake->fieldByName(QStringLiteral("SCRIPT_NAME")).asString();
    // The tool window gets p_auto false and the script name; when it is a ScriptChoice, the script
    // is also chosen in it directly.
    QWidget* w = main.showToolWindow(
        QStringLiteral("TfmScript"),
        {{{QStringLiteral("p_auto"), false}, {QStringLiteral("cbAllScripts"), script}}});
    if (auto* choice = dynamic_cast<shell::ScriptChoice*>(w))
        choice->chooseScript(script);
}

// Lists the distinct script names that the filter built from the three fields matches.
// deleteVariables first clears the binds of the previous filter, which may have had other names or
// types.
void TfmMoreUsers::prikaziSkripte()
{
    const moreinstall::ScriptFilter filter = moreinstall::buildScriptFilter(
        ui->edManjse->text(), ui->edEnaka->text(), ui->edDoDatuma->text());
    quBrisiSkripte->close();
    quBrisiSkripte->deleteVariables();
    quBrisiSkripte->setSqlLines({QStringLiteral(" select script_name from zaqi_util.zaqi_exs ") + filter.where,
                                 QStringLiteral(" group by script_name")});
    for (const auto& bind : filter.binds) {
        quBrisiSkripte->declareVariable(bind.name, bind.date ? V::Date : V::String);
        quBrisiSkripte->setVariable(bind.name, bind.value);
    }
    quBrisiSkripte->open();
}

// Deletes the registered rows matching the filter built from the current field texts, the same way
// prikaziSkripte lists them. It runs only when no step run is active, the filter is not empty, the
// user confirms and open work was committed first.
void TfmMoreUsers::brisiSkripte()
{
    if (steps_->isRunning())
        return;
    const moreinstall::ScriptFilter filter = moreinstall::buildScriptFilter(
        ui->edManjse->text(), ui->edEnaka->text(), ui->edDoDatuma->text());
    if (filter.isEmpty())
        return;
    if (!platform::askYesNo(QStringLiteral("ALI ZARES HOČETE BRISATI IZBRANE SKRIPTE?  PAZLJIVO !!!"),
                            platform::DialogType::Warning))
        return;
    if (!commitOpenWorkFirst())
        return;
    // The delete and its commit on the worker: rows another session holds keep the window
    // answering; Escape (or closing the window) breaks the delete, and nothing is deleted.
    auto quBrisanje = std::make_shared<OracleQuery>(main.osOracle);
    quBrisanje->setSql(QStringLiteral(" delete zaqi_util.zaqi_exs ") + filter.where);
    for (const auto& bind : filter.binds) {
        quBrisanje->declareVariable(bind.name, bind.date ? V::Date : V::String);
        quBrisanje->setVariable(bind.name, bind.value);
    }
    // Shows the error of a failed step and returns outcome.ok as that step's result.
    const auto failed = [](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        return outcome.ok;
    };
    // Stays true until the delete's outcome arrives, so the break action acts only while the
    // delete runs; a break during the commit does nothing.
    auto deleting = std::make_shared<bool>(true);
    // The first action breaks the running statement; the second re-enables the buttons however the
    // run ends.
    startWrite(
        [this, deleting] {
            if (*deleting)
                main.osOracle->breakExecution();
        },
        [this](bool) { setScriptDeletionRunning(false); });
    setScriptDeletionRunning(true);
    // std::exchange returns the old value and sets true: the second call issues the commit, the
    // third ends the run.
    auto committed = std::make_shared<bool>(false);
    steps_->start(
        [this, quBrisanje, failed, deleting, committed]() -> std::optional<shell::StepRun::Step> {
            // First call: the delete, whose outcome ends the deleting phase.
            if (*deleting)
                return shell::StepRun::execute(quBrisanje.get(), [deleting, failed](const RunOutcome& outcome) {
                    *deleting = false;
                    return failed(outcome);
                });
            if (std::exchange(*committed, true))
                return std::nullopt;
            // The commit runs as work on the main session, with the same failure handling.
            return shell::StepRun::work(main.osOracle, [session = main.osOracle] { session->commit(); }, failed);
        },
        [this](bool completed) {
            // Only a completed run resets the three fields to "%" and reloads the list, now
            // showing every remaining script.
            if (!completed)
                return;
            platform::showMessage(QStringLiteral("Skripte so brisane"));
            for (QLineEdit* field : {ui->edManjse, ui->edEnaka, ui->edDoDatuma})
                field->setText(QStringLiteral("%"));
            guarded([this] { prikaziSkripte(); });
        });
}

void TfmMoreUsers::setScriptDeletionRunning(bool running)
{
    // Both buttons are disabled together, so neither a second delete nor a list reload can start
    // mid-run.
    for (QWidget* control : {static_cast<QWidget*>(ui->btBrisiSkripte), static_cast<QWidget*>(ui->btPrikazi)})
        control->setEnabled(!running);
}

// Moves the chosen installation's own ZAQI_EXS rows into ZAQI_UTIL.ZAQI_EXS under its user name,
// after first connecting the second session with the installation's VLMR credentials.
void TfmMoreUsers::prepisiZaqiExs()
{
    if (steps_->isRunning())
        return;
    const Installation inst = installationOf(quInst);
    if (!inst.valid)
        return;
    const QString upor = inst.userName;
    main.currUserAsVlmr = inst.userVlmr;
    main.currPassAsVlmr = inst.passVlmr;
    if (!connectInstallation(QStringLiteral("VLMR"), inst.instance))
        return;
    // The check and the copy on the worker, on the second session, which stays connected.
    struct Move {
        // Finds rows already registered for this owner; any row stops the move before the copy.
        std::unique_ptr<OracleDataSet> quObstaja;
        std::unique_ptr<OracleQuery> quPrepisi;
        // Advanced by each call of the step function.
        int next = 0;         // 0: the check, 1: the copy, 2: done
        bool moved = false;
    };
    auto m = std::make_shared<Move>();
    m->quObstaja = shell::newStatement<OracleDataSet>(shell::statementDef(statements, "quObstaja"), osOracleTMP);
    m->quObstaja->setVariable(QStringLiteral("upor"), upor);
    m->quPrepisi = shell::newStatement<OracleQuery>(shell::statementDef(statements, "quPrepisi"), osOracleTMP);
    m->quPrepisi->setVariable(QStringLiteral("upor"), upor);
    // Nothing of a failed or broken copy may be committed later (by a logoff, say).
    const auto rollBack = [this] {
        if (osOracleTMP->isConnected())
            guarded([this] { osOracleTMP->rollback(); });
    };
    // A break stops the statement on the second session; an incomplete run rolls back and the
    // button is enabled again in every case.
    startWrite([this] { osOracleTMP->breakExecution(); },
               [this, rollBack](bool completed) {
                   ui->btPrepisiExs->setEnabled(true);
                   if (!completed)
                       rollBack();
               });
    ui->btPrepisiExs->setEnabled(false);
    steps_->start(
        [this, m, rollBack]() -> std::optional<shell::StepRun::Step> {
            // The post-increment picks the step: call 0 opens the check, call 1 runs the copy,
            // call 2 ends the run.
            switch (m->next++) {
            case 0:
                return shell::StepRun::open(m->quObstaja.get(), [m](const RunOutcome& outcome) {
                    if (!outcome.ok) {
                        platform::showMessage(outcome.errorMessage);
                        return false;
                    }
                    // Rows already present stop the run, so an owner is never copied twice.
                    if (!m->quObstaja->isEmpty()) {
                        platform::showMessage(QStringLiteral("Podatki že obstajajo v ZAQI_UTIL.ZAQI_EXS !!!"));
                        return false;
                    }
                    return true;
                });
            case 1:
                // A failed copy rolls back at once, before its message shows.
                return shell::StepRun::execute(m->quPrepisi.get(), [m, rollBack](const RunOutcome& outcome) {
                    if (!outcome.ok) {
                        rollBack();
                        platform::showMessage(outcome.errorMessage);
                        return false;
                    }
                    // Set only after a successful copy; the final message depends on it alone.
                    m->moved = true;
                    return true;
                });
            default:
                return std::nullopt;
            }
        },
        [m](bool) {
            // A run that stopped at the check or failed in the copy ends without this message.
            if (m->moved)
                platform::showMessage(QStringLiteral("Tabela ZAQI_EXS prepisana"));
        });
}
