/*
 * Lists the application's database pipes from V$DB_PIPES, outer-joined to DBA_USERS for the
 * owner's name, and removes the chosen pipe with DBMS_PIPE.REMOVE_PIPE. The constructor builds
 * both statements from the table below, binds the list to the grid and reads it once. readList
 * rewrites the statement's last line with the chosen order and binds the filters. btDeleteClick
 * runs the removal and then the list as two steps of one StepRun.
 */
#include "admin/pipes.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "ui_pipes.h"

#include <QPushButton>

namespace {

// A filter variable bound to '*' switches its condition off, so one text serves both filtered and
// unfiltered lists. The outer join keeps pipes whose owner id is no user, and nvl gives them 'XXX'
// so the SYS test does not drop them. The last line is only a place for the order, which readList
// replaces.
const shell::Statements statements = {
    {"quPipes",
     {"select pi.ownerid,us.username,pi.type,pi.pipe_size,pi.name  ", "from V$DB_PIPES pi, DBA_USERS us",
      "where (name like 'LOCK%' or name like 'ALARM%'  or name='AUDIT'    or ",
      "name='SEMAPHOR' or name like 'VTEP%') and", "us.user_id(+)=pi.ownerid and",
      "(:upor='*' or us.username like :upor) and", "(:pipa='*' or pi.name like :pipa) and",
      "nvl(us.username,'XXX')<>'SYS'   and",
      "(:allPipes='*' or pi.ownerid not in  (select user_id  from dba_users))", "order by pi.name"},
     {{"upor"}, {"pipa"}, {"allPipes"}}},
    {"quDelete",
     {"DECLARE", "BEGIN", "    :ret :=DBMS_PIPE.REMOVE_PIPE(:pipa);", "END;"},
     {{"ret", VariableType::Integer, nullptr, ora::BindDirection::Out}, {"pipa"}}},
};

}  // namespace

TfmPipes::TfmPipes(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmPipes>())
{
    ui->setupUi(this);
    // Both statements run on the shared session main.osOracle, the same session the step run
    // breaks on Escape.
    makeStatements(statements, main.osOracle, {{&quPipes, "quPipes"}, {&quDelete, "quDelete"}});
    new shell::GridBinding(quPipes, ui->dbgPipes, QStringLiteral("dsPipes"), this);
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmPipes::btRefreshClick}, {ui->btDelete, &TfmPipes::btDeleteClick}});
    shell::onClick(this, {{ui->btClose, &QWidget::close}});
    // The list and the removal run on the worker; Escape and closing the window break a
    // statement under way, and Refresh and Delete wait for the run.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btRefresh, ui->btDelete});
    applyLanguage();
    // The list is read as the window opens.
    guarded([this] { btRefreshClick(); });
    ActiveControl = ui->edUsername;
}

TfmPipes::~TfmPipes() = default;

void TfmPipes::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "Ažuriranje pipe sistema"},
        {"laUsername", "Uporabnik:"},
        {"btRefresh", "&Osveži"},
        {"btClose", "&Konec"},
    };
    static const shell::MessageText<TfmPipes> messages[] = {
        {&TfmPipes::nizDeletePipe, "Delete pipe ?", "Brisanje ?"},
        {&TfmPipes::nizNoRights, "Rights problem! Connect as SYS user!",
         "Nimate pravic za brisanje! Prijavite se kot SYS uporabnik!"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

shell::StepRun::Step TfmPipes::readList()
{
    // User sorts by owner, then name; Size sorts by size, largest first; otherwise the list is
    // sorted by pipe name.
    const QString sort = ui->rbUser->isChecked()   ? QStringLiteral("us.username,pi.name")
                         : ui->rbSize->isChecked() ? QStringLiteral("pi.pipe_size desc")
                                                   : QStringLiteral("pi.name");
    // The data set is closed before its text and variables change, so the next read runs the new
    // text.
    quPipes->close();
    // The order line is always the statement's last one, so changing the statement's lines above
    // it does not disturb the order.
    quPipes->setSqlLine(quPipes->sqlLineCount() - 1, QStringLiteral("order by ") + sort);
    // Any value but '*' turns on the "not in dba_users" test, so a checked box leaves only pipes
    // whose owner id is no longer a user.
    quPipes->setVariable(QStringLiteral("allPipes"),
                         ui->cbHanging->isChecked() ? QStringLiteral("N") : QStringLiteral("*"));
    // User names are kept in capitals.
    const QString user = ui->edUsername->text().trimmed().toUpper();
    const QString pipe = ui->edPipe->text().trimmed();
    // Example: "vtep " becomes "VTEP%", matching users whose names begin with VTEP; an empty field
    // binds "*", which lets every user through.
    quPipes->setVariable(QStringLiteral("upor"), user.isEmpty() ? QStringLiteral("*") : user + u'%');
    quPipes->setVariable(QStringLiteral("pipa"), pipe.isEmpty() ? QStringLiteral("*") : pipe + u'%');
    // The callback is empty because the grid binding shows the rows.
    return shell::StepRun::read(quPipes, [] {});
}

void TfmPipes::btRefreshClick()
{
    steps_->start(shell::StepRun::once([this] { return readList(); }));
}

void TfmPipes::btDeleteClick()
{
    // The pipe's name comes from the grid's current row, so an empty list leaves nothing to
    // remove.
    if (steps_->isRunning() || quPipes->isEmpty())
        return;
    if (!messageDialogYes(nizDeletePipe, platform::DialogType::Confirmation))
        return;
    quDelete->setVariable(QStringLiteral("pipa"), quPipes->fieldByName(QStringLiteral("NAME")).asString());
    // The removal, then the list anew (also after a failed removal).
    auto step = std::make_shared<int>(0);
    steps_->start([this, step]() -> std::optional<shell::StepRun::Step> {
        const int n = (*step)++;
        if (n > 1)
            return std::nullopt;
        if (n == 1)
            return readList();
        return shell::StepRun::execute(quDelete, [this](const RunOutcome& outcome) {
            // The rights hint with the server's own word.
            if (!outcome.ok)
                platform::showMessage(nizNoRights + u'\n' + outcome.errorMessage);
            // Returning true after a failed removal still lets the run go on to read the list
            // again, so it shows the pipes as they are.
            return true;
        });
    });
}
