#include "admin/pipes.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_pipes.h"

#include <QPushButton>

namespace {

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
    makeStatements(statements, main.osOracle, {{&quPipes, "quPipes"}, {&quDelete, "quDelete"}});
    new shell::GridBinding(quPipes, ui->dbgPipes, QStringLiteral("dsPipes"), this);
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmPipes::btRefreshClick}, {ui->btDelete, &TfmPipes::btDeleteClick}});
    shell::onClick(this, {{ui->btClose, &QWidget::close}});
    applyLanguage();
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

void TfmPipes::btRefreshClick()
{
    shell::BusyCursor busy;
    const QString sort = ui->rbUser->isChecked()   ? QStringLiteral("us.username,pi.name")
                         : ui->rbSize->isChecked() ? QStringLiteral("pi.pipe_size desc")
                                                   : QStringLiteral("pi.name");
    quPipes->close();
    quPipes->setSqlLine(quPipes->sqlLineCount() - 1, QStringLiteral("order by ") + sort);
    quPipes->setVariable(QStringLiteral("allPipes"),
                         ui->cbHanging->isChecked() ? QStringLiteral("N") : QStringLiteral("*"));
    // User names are kept in capitals.
    const QString user = ui->edUsername->text().trimmed().toUpper();
    const QString pipe = ui->edPipe->text().trimmed();
    quPipes->setVariable(QStringLiteral("upor"), user.isEmpty() ? QStringLiteral("*") : user + u'%');
    quPipes->setVariable(QStringLiteral("pipa"), pipe.isEmpty() ? QStringLiteral("*") : pipe + u'%');
    quPipes->open();
}

void TfmPipes::btDeleteClick()
{
    if (quPipes->isEmpty())
        return;
    if (!messageDialogYes(nizDeletePipe, platform::DialogType::Confirmation))
        return;
    quDelete->setVariable(QStringLiteral("pipa"), quPipes->fieldByName(QStringLiteral("NAME")).asString());
    try {
        quDelete->execute();
    } catch (const ora::OracleError& e) {
        // The rights hint with the server's own word.
        platform::showMessage(nizNoRights + u'\n' + e.message());
    }
    btRefreshClick();
}
