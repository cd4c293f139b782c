// The page "Uporabniki" of the hosted installations window: the application users of the
// installation chosen in the shared list.
#include "admin/moreInstall.h"

#include "admin/moreinstalllogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "ui_moreInstall.h"

#include <QProgressBar>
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
    if (steps_->isRunning())
        return;
    const Installation inst = installationOf(quInst);
    if (!inst.valid || !commitOpenWorkFirst())
        return;
    main.currUserAsVlmr = inst.userVlmr;
    main.currPassAsVlmr = inst.passVlmr;
    // However the take-over ends: the second session goes, the users are shown, and so are
    // the names that were not taken over.
    const auto ending = [this](const QStringList& notTaken) {
        osOracleTMP->logOff();
        guarded([this] { showInstUsers(); });
        if (!notTaken.isEmpty())
            platform::showMessage(QStringLiteral("Niso prepisani uporabniki: ") + notTaken.join(QStringLiteral(", ")));
    };
    if (!moreinstall::isIdentifier(inst.userVlmr) || !connectInstallation(QStringLiteral("VLMR"), inst.instance)) {
        ending({});
        return;
    }
    // A step at a time on the worker, in the order the take-over sends them: the names of
    // VSEC_USERS not yet registered, then for each the Oracle user (CREATE USER and GRANT on
    // the main session, committed when both went, else rolled back) and, for a user made,
    // its registry row and its new name in VSEC_USERS on the second session, committed.
    struct Copy {
        std::unique_ptr<OracleDataSet> names;
        std::unique_ptr<OracleQuery> vpisi, preimenuj;
        QStringList users;
        qsizetype next = -1;            // the next name; -1: the names are still to read
        QString made, from;             // a user just made and the name it was taken over from
        bool created = false;           // what the step making a user came to
        OracleSession* under = nullptr; // the session of the step under way
        bool stopped = false;
        QStringList notTaken;
    };
    auto c = std::make_shared<Copy>();
    c->names = statement<OracleDataSet>("quVsecUsers", osOracleTMP);
    c->names->setVariable(QStringLiteral("upor"), inst.userName);
    c->names->setQueryAllRecords(true);
    c->vpisi = statement<OracleQuery>("quVpisiUporabnika", osOracleTMP);
    c->preimenuj = statement<OracleQuery>("quPreimenuj", osOracleTMP);
    const auto failed = [c](const RunOutcome& outcome) {
        c->under = nullptr;
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        return outcome.ok;
    };
    startWrite(
        [c] {
            c->stopped = true;
            if (c->under)
                c->under->breakExecution();
        },
        [this](bool) {
            setCopyRunning(false);
            // Closed mid-run: nothing of the user under way stays on the second session.
            if (osOracleTMP->isConnected()) {
                guarded([this] { osOracleTMP->rollback(); });
                osOracleTMP->logOff();
            }
        });
    setCopyRunning(true);
    steps_->start(
        [this, c, inst, failed]() -> std::optional<shell::StepRun::Step> {
            if (c->next < 0) {
                c->next = 0;
                c->under = osOracleTMP;
                return shell::StepRun::open(c->names.get(), [this, c, failed](const RunOutcome& outcome) {
                    if (!failed(outcome))
                        return false;
                    for (; !c->names->eof(); c->names->next())
                        c->users << c->names->fieldByName(QStringLiteral("UPORABNIK")).asString();
                    c->names->close();
                    ui->pbPrepisi->setRange(0, int(c->users.size()));
                    ui->pbPrepisi->setValue(0);
                    return true;
                });
            }
            if (!c->made.isEmpty()) {
                c->vpisi->setVariable(QStringLiteral("IDX"), ora::Value::integer(inst.userIndex));
                c->vpisi->setVariable(QStringLiteral("UPOR"), c->made);
                c->preimenuj->setVariable(QStringLiteral("uporNew"), std::exchange(c->made, {}));
                c->preimenuj->setVariable(QStringLiteral("uporOld"), c->from);
                c->under = osOracleTMP;
                return shell::StepRun::work(
                    osOracleTMP,
                    [c, session = osOracleTMP] {
                        c->vpisi->execute();
                        c->preimenuj->execute();
                        session->commit();
                    },
                    failed);
            }
            if (c->next >= c->users.size() || c->stopped)
                return std::nullopt;
            const QString u = c->users[c->next++];
            ui->pbPrepisi->setValue(int(c->next - 1));
            // The Oracle user first: the registry and the application name only a user
            // that exists.
            const QString m = moreinstall::takenOverName(inst.userIndex, u);
            c->under = main.osOracle;
            return shell::StepRun::work(
                main.osOracle,
                [c, m, session = main.osOracle] {
                    c->created = !m.isEmpty() && createApplicationUser(session, m);
                    if (c->created)
                        session->commit();
                    else
                        session->rollback();
                },
                [this, c, u, m, failed](const RunOutcome& outcome) {
                    if (!failed(outcome))
                        return false;
                    ui->pbPrepisi->setValue(int(c->next));
                    if (c->created) {
                        c->made = m;
                        c->from = u;
                    } else {
                        c->notTaken << u;
                    }
                    return true;
                });
        },
        [this, c, ending](bool completed) {
            // Nothing of a failed take-over may be committed later (by a logoff, say).
            if (!completed && osOracleTMP->isConnected())
                guarded([this] { osOracleTMP->rollback(); });
            ending(c->notTaken);
        });
}

void TfmMoreUsers::setCopyRunning(bool running)
{
    ui->pbPrepisi->setVisible(running);
    for (QWidget* control : {static_cast<QWidget*>(ui->btPrepisi), static_cast<QWidget*>(ui->btPravice),
                             static_cast<QWidget*>(ui->btOsveziUpor), static_cast<QWidget*>(ui->dbnInstUpor),
                             static_cast<QWidget*>(ui->dbgInstUpor), static_cast<QWidget*>(ui->dbgInstUsers)})
        control->setEnabled(!running);
}
