// The page "Uporabniki" of the hosted installations window: the application users of the
// installation chosen in the shared list.
#include "admin/moreInstall.h"

#include "admin/moreinstalllogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "ui_moreInstall.h"

#include <QPushButton>

namespace {

const shell::Statements usersStatements = {
    {"quInstUpor", {"select rowid,xxx.* from zaqi_util.zaqi_inst_users xxx", "where xxx.userIndex=:userIndex"},
     {{"userIndex", VariableType::Integer}}},
    {"quObstaja", {"select * from zaqi_util.zaqi_inst_users ", "where userName=:upor"}, {{"upor", VariableType::String}}},
    {"quDbaUser", {"select * from dba_users where userName=:upor"}, {{"upor", VariableType::String}}},
    {"quVsecUsers",
     {"select upper(username) uporabnik", "from vsec_users", "where username not in ('VLMR') ", "", "minus", "",
      "select upper(username) uporabnik ", " from zaqi_util.zaqi_inst_users ", " where userindex in",
      "  ( select userIndex from zaqi_util.zaqi_instalations where userName=:upor)"},
     {{"upor", VariableType::String}}},
    {"quVpisiUporabnika", {"insert into zaqi_util.zaqi_inst_users", " (userIndex,userName)", "values", "(:IDX,:UPOR)"},
     {{"IDX", VariableType::Integer}, {"UPOR", VariableType::String}}},
    // The old name as the list gives it, in capitals, whatever the row's case.
    {"quPreimenuj", {"update vsec_users", "set userName=:uporNew", "where upper(username)=:uporOld"},
     {{"uporNew", VariableType::String}, {"uporOld", VariableType::String}}},
};

template <class T>
std::unique_ptr<T> statement(const char* name, OracleSession* session)
{
    return shell::newStatement<T>(shell::statementDef(usersStatements, name), session);
}

// Whether the query finds a row for :upor.
bool found(const char* name, OracleSession* session, const QString& upor)
{
    std::unique_ptr<OracleDataSet> q = statement<OracleDataSet>(name, session);
    q->setVariable(QStringLiteral("upor"), upor);
    q->open();
    return !q->isEmpty();
}

// Creates an application user: CREATE USER, and only when that succeeded the GRANT;
// false when either failed (or the name is not a user name).
bool createApplicationUser(OracleSession* session, const QString& user)
{
    const QStringList statements = moreinstall::applicationUserStatements(user);
    if (statements.isEmpty())
        return false;
    try {
        OracleQuery ddl(session);
        for (const QString& statement : statements) {
            ddl.setSql(statement);
            ddl.execute();
        }
        return true;
    } catch (const ora::OracleError&) {
        return false;
    }
}

}  // namespace

void TfmMoreUsers::setupUsersPage()
{
    quInstUpor = makeStatement<OracleDataSet>(usersStatements, "quInstUpor", main.osOracle);
    quInstUpor->setCommitOnPost(true);
    quInstUpor->setMaster(quInst);
    quInstUpor->setMasterFields(QStringLiteral("USERINDEX"));
    auto* grid = new shell::GridBinding(quInstUpor, ui->dbgInstUpor, QStringLiteral("dsInstUpor"), this);
    ui->dbnInstUpor->setVisibleButtons(
        {shell::DataNavigator::nbInsert, shell::DataNavigator::nbDelete, shell::DataNavigator::nbPost});
    grid->setNavigator(ui->dbnInstUpor);

    connect(quInstUpor, &OracleDataSet::afterInsert, this, [this] {
        if (quInst->isActive() && !quInst->isEmpty())
            quInstUpor->fieldByName(QStringLiteral("USERINDEX")).setValue(quInst->fieldByName(QStringLiteral("USERINDEX")).value());
    });
    connect(quInstUpor, &OracleDataSet::beforeEdit, this,
            [this] { userBeforeEdit_ = quInstUpor->fieldByName(QStringLiteral("USERNAME")).asString(); });
    quInstUpor->setBeforePost([this](OracleDataSet&) { return beforeUserPost(); });
    quInstUpor->setBeforeDelete([this](OracleDataSet&) { return beforeUserDelete(); });

    connect(this, &TfmMoreUsers::pageEntered, this, [this](QWidget* page) {
        if (page == ui->tsUporabniki)
            guarded([this] { showInstUsers(); });
    });
    connect(ui->btOsveziUpor, &QPushButton::clicked, this, [this] {
        guarded([this] {
            loadInstallations();
            showInstUsers();
        });
    });
    shell::onClick(this, {{ui->btPravice, &TfmMoreUsers::nastaviPravice},
                          {ui->btPrepisi, &TfmMoreUsers::prepisiIzVsecUsers}});
}

void TfmMoreUsers::showInstUsers()
{
    if (!quInst->isActive()) {
        quInstUpor->close();
        return;
    }
    quInstUpor->setVariable(QStringLiteral("userIndex"), quInst->fieldByName(QStringLiteral("USERINDEX")).value());
    quInstUpor->close();
    quInstUpor->open();
}

bool TfmMoreUsers::beforeUserPost()
{
    if (!quInst->isActive() || quInst->isEmpty())
        return false;
    const ora::Value index = quInst->fieldByName(QStringLiteral("USERINDEX")).value();
    quInstUpor->fieldByName(QStringLiteral("USERINDEX")).setValue(index);
    OracleField userName = quInstUpor->fieldByName(QStringLiteral("USERNAME"));
    const QString typed = userName.asString();
    const QString n = typed.trimmed().toUpper();
    // A row whose name stays as it was is no new user.
    if (quInstUpor->state() == OracleDataSet::State::Edit && n == userBeforeEdit_.toUpper())
        return commitOpenWorkFirst();
    if (!moreinstall::isIdentifier(n)) {
        platform::showMessage(QStringLiteral("Neveljavno ime uporabnika: ") + typed);
        return false;
    }
    if (found("quObstaja", main.osOracle, n)) {
        // The row stays in editing, without the name.
        platform::showMessage(QStringLiteral("Izbrani uporabnik že obstaja ! Index: ") +
                              QString::number(index.asInteger()) + QStringLiteral("  ") + typed);
        userName.setValue(ora::Value());
        return false;
    }
    if (!commitOpenWorkFirst())
        return false;
    userName.setAsString(n);
    // An Oracle user that exists already is only registered.
    if (!found("quDbaUser", main.osOracle, n))
        createApplicationUser(main.osOracle, n);
    return true;
}

bool TfmMoreUsers::beforeUserDelete()
{
    const QString user = quInstUpor->fieldByName(QStringLiteral("USERNAME")).asString();
    if (!moreinstall::isIdentifier(user)) {
        platform::showMessage(QStringLiteral("Neveljavno ime uporabnika: ") + user);
        return false;
    }
    if (!commitOpenWorkFirst())
        return false;
    return guarded([&] {
        OracleQuery drop(main.osOracle);
        drop.setSql(QStringLiteral("drop user ") + user);
        drop.execute();
    });
}

void TfmMoreUsers::nastaviPravice()
{
    setRights(QStringLiteral("GRUPE"));
    setRights(QStringLiteral("USERJI"));
    platform::showMessage(QStringLiteral("PRAVICE nastavljene"));
}

void TfmMoreUsers::prepisiIzVsecUsers()
{
    const Installation inst = installationOf(quInst);
    if (!inst.valid || !commitOpenWorkFirst())
        return;
    main.currUserAsVlmr = inst.userVlmr;
    main.currPassAsVlmr = inst.passVlmr;
    QStringList notTaken;
    if (moreinstall::isIdentifier(inst.userVlmr) && connectInstallation(QStringLiteral("VLMR"), inst.instance)) {
        const bool done = guarded([&] {
            std::unique_ptr<OracleDataSet> names = statement<OracleDataSet>("quVsecUsers", osOracleTMP);
            names->setVariable(QStringLiteral("upor"), inst.userName);
            names->setQueryAllRecords(true);
            names->open();
            QStringList users;
            for (; !names->eof(); names->next())
                users << names->fieldByName(QStringLiteral("UPORABNIK")).asString();
            names->close();

            std::unique_ptr<OracleQuery> vpisi = statement<OracleQuery>("quVpisiUporabnika", osOracleTMP);
            std::unique_ptr<OracleQuery> preimenuj = statement<OracleQuery>("quPreimenuj", osOracleTMP);
            for (const QString& u : users) {
                // The Oracle user first: the registry and the application name only a
                // user that exists.
                const QString m = moreinstall::takenOverName(inst.userIndex, u);
                if (m.isEmpty() || !createApplicationUser(main.osOracle, m)) {
                    main.osOracle->rollback();
                    notTaken << u;
                    continue;
                }
                main.osOracle->commit();
                vpisi->setVariable(QStringLiteral("IDX"), ora::Value::integer(inst.userIndex));
                vpisi->setVariable(QStringLiteral("UPOR"), m);
                vpisi->execute();
                preimenuj->setVariable(QStringLiteral("uporNew"), m);
                preimenuj->setVariable(QStringLiteral("uporOld"), u);
                preimenuj->execute();
                osOracleTMP->commit();
            }
        });
        if (!done && osOracleTMP->isConnected())
            guarded([this] { osOracleTMP->rollback(); });
    }
    osOracleTMP->logOff();
    guarded([this] { showInstUsers(); });
    if (!notTaken.isEmpty())
        platform::showMessage(QStringLiteral("Niso prepisani uporabniki: ") + notTaken.join(QStringLiteral(", ")));
}
