/*
 * Keeps the registry of installations in zaqi_util.zaqi_instalations on the main session, edited
 * through one grid and navigator. It creates or alters an installation's two schema users after a
 * post, grants rights by running a PL/SQL block on a second session logged on as those users, and
 * deletes an installation with its users one step at a time on the worker. A shared list, quInst,
 * feeds three pages' grids: choosing a row there emits installationChosen, and switching tabs
 * emits pageEntered. A worker write is armed by startWrite, which enables Escape and stores a stop
 * callback; the StepRun ended handler clears both and then calls the write's end callback.
 */
#include "admin/moreInstall.h"

#include "admin/moreinstalllogic.h"
#include "admin/serverjob.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "ui_moreInstall.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace {

// The rights of an installation, run as its schema user :vUporabnik. The group role is
// "G" followed by the user's name from its second character; the letters of
// :narediGrupe choose the steps: G the role for both schema users (in place of QPN),
// X grants on the user's objects to the role, U the role to the application users of
// the installation whose VLMR-role user it is (whatever the installation's name). Every statement's error is ignored.
const char* const rightsBlock[] = {
    "declare",
    "  vUser  varchar2(40) := upper(:vUporabnik);",
    "  vCrke  varchar2(10) := upper(:narediGrupe);",
    "  vGrupa varchar2(40) := 'G' || substr(vUser, 2);",
    "  vVlmr  varchar2(40) := 'V' || substr(vUser, 2);",
    "  vKorn  varchar2(40) := 'K' || substr(vUser, 2);",
    "  procedure izvedi(ukaz varchar2) is",
    "  begin",
    "    execute immediate ukaz;",
    "  exception",
    "    when others then null;",
    "  end;",
    "begin",
    "  if instr(vCrke, 'G') > 0 then",
    "    izvedi('CREATE ROLE ' || vGrupa);",
    "    izvedi('GRANT ' || vGrupa || ' TO ' || vVlmr);",
    "    izvedi('GRANT ' || vGrupa || ' TO ' || vKorn);",
    "    izvedi('GRANT vGrupa TO ' || vVlmr);",
    "    izvedi('GRANT vGrupa TO ' || vKorn);",
    "    izvedi('REVOKE QPN FROM ' || vVlmr);",
    "    izvedi('REVOKE QPN FROM ' || vKorn);",
    "  end if;",
    "  if instr(vCrke, 'X') > 0 then",
    "    for o in (select object_name, object_type from dba_objects",
    "              where owner = vUser",
    "                and object_type in ('TABLE','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','VIEW')",
    "                and object_name <> 'PCKSEMAPHORSERVER') loop",
    "      if o.object_type in ('TABLE', 'VIEW') then",
    "        izvedi('GRANT ALL ON ' || vUser || '.' || o.object_name || ' TO ' || vGrupa);",
    "      else",
    "        izvedi('GRANT EXECUTE ON ' || vUser || '.' || o.object_name || ' TO ' || vGrupa);",
    "      end if;",
    "    end loop;",
    "  end if;",
    "  if instr(vCrke, 'U') > 0 then",
    "    for u in (select iu.userName from zaqi_util.zaqi_inst_users iu, zaqi_util.zaqi_instalations i",
    "              where iu.userIndex = i.userIndex and upper(i.user_vlmr) = vUser) loop",
    "      izvedi('GRANT ' || vGrupa || ' TO ' || u.userName);",
    "      izvedi('GRANT vGrupa TO ' || u.userName);",
    "    end loop;",
    "  end if;",
    "end;",
};

// Makes one list entry for each C string in the range, read as Latin-1, so that the rights block
// goes into its statement line by line; an empty range gives an empty list.
QStringList lines(const char* const* first, const char* const* last)
{
    // The lines of the statement, in the order of the range.
    QStringList out;
    for (; first != last; ++first)
        out << QString::fromLatin1(*first);
    return out;
}

// The named statements with their bind variables; quInst's text and variable are swapped at run
// time by loadInstallations, and quPravice's text is built from rightsBlock.
const shell::Statements statements = {
    {"quInstal", {"select rowid,xxx.* from zaqi_util.zaqi_instalations xxx", "order by userIndex"}},
    {"quNovi", {"select max(userIndex) userIndex , max(instance) instance", "from zaqi_util.zaqi_instalations"}},
    {"quInstSamoInvalidni",
     {"select * from zaqi_util.zaqi_instalations where userName in ", "   ( select owner userName from dba_objects ",
      "     where  status='INVALID'   and",
      "            object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
      "     group by owner  )", "order by userIndex"}},
    {"quInst",
     {"select * from zaqi_util.zaqi_instalations where userName like :inst  order by userIndex"},
     {{"inst", VariableType::String}}},
    {"quInstUsers", {"select * from zaqi_util.zaqi_inst_users where userIndex=:userIndex"},
     {{"userIndex", VariableType::Integer}}},
    {"quBrisiSkripte", {"delete zaqi_util.zaqi_exs", "where script_owner=:upor"}, {{"upor", VariableType::String}}},
    {"quBrisiUporabnika", {"delete zaqi_util.zaqi_inst_users ", "where userIndex= :userIndex and userName= :upor"},
     {{"userIndex", VariableType::Integer}, {"upor", VariableType::String}}},
    {"quBrisiInstalacijo", {"delete zaqi_util.zaqi_instalations where userIndex= :userIndex"},
     {{"userIndex", VariableType::Integer}}},
    {"quLogParam", {"begin", "  pckLogParam.InitParam(:ipl);", "end;"}, {{"ipl", VariableType::String}}},
    {"quPravice",
     lines(std::begin(rightsBlock), std::end(rightsBlock)),
     {{"vUporabnik", VariableType::String}, {"narediGrupe", VariableType::String}}},
};

// The named field of the dataset's current row, read as a string.
QString text(OracleDataSet* ds, const char* field)
{
    return ds->fieldByName(QLatin1String(field)).asString();
}

}  // namespace

TfmMoreUsers::TfmMoreUsers(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmMoreUsers>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing hides it

    // A second session, apart from main.osOracle, that connectInstallation logs on as an
    // installation's own schema users so that the rights block runs as them.
    osOracleTMP = new OracleSession(this);
    osOracleTMP->setObjectName(QStringLiteral("osOracleTMP"));
    osOracleTMP->setThreadSafe(true);
    quInstal = makeStatement<OracleDataSet>(statements, "quInstal", main.osOracle);
    // Each post of a registry row is committed at once, and an inserted or updated row is read
    // back from the server.
    quInstal->setCommitOnPost(true);
    quInstal->setRefreshAfterInsert(true);
    quInstal->setRefreshAfterUpdate(true);
    quPravice = makeStatement<OracleQuery>(statements, "quPravice", osOracleTMP);

    grid_ = new shell::GridBinding(quInstal, ui->dbgInstal, QStringLiteral("dsInstal"), this);
    ui->dbnInstal->setVisibleButtons({shell::DataNavigator::nbPrior, shell::DataNavigator::nbNext,
                                      shell::DataNavigator::nbInsert, shell::DataNavigator::nbPost,
                                      shell::DataNavigator::nbCancel, shell::DataNavigator::nbRefresh});
    grid_->setNavigator(ui->dbnInstal);
    // Before a post, the linked edits' pending text is written into the row and open work on the
    // main session is committed after a question; the hook returns false when either of these
    // returns false.
    quInstal->setBeforePost([this](OracleDataSet&) { return links_.writePending() && commitOpenWorkFirst(); });

    // The edits of the installation page and the registry columns they are bound to.
    const std::pair<QLineEdit*, const char*> fields[] = {
        {ui->edUserIndex, "USERINDEX"}, {ui->edUserName, "USERNAME"},     {ui->edInstance, "INSTANCE"},
        {ui->edUserVlmr, "USER_VLMR"},  {ui->edPassVlmr, "PASS_VLMR"},    {ui->edUserKornab, "USER_KORNAB"},
        {ui->edPassKornab, "PASS_KORNAB"}, {ui->edFullName, "FULLNAME"},
    };
    for (const auto& [control, field] : fields)
        links_.add(control, quInstal, QLatin1String(field));

    // An inserted row is marked INSERT, so that afterPost creates its users, and is filled with
    // the values that follow from the registry's current maxima.
    connect(quInstal, &OracleDataSet::afterInsert, this, [this] {
        trenStateUser = QStringLiteral("INSERT");
        guarded([this] { fillNewRow(); });
    });
    // The passwords are remembered as they stand before an edit, so that afterPost alters only a
    // user whose password changed.
    connect(quInstal, &OracleDataSet::beforeEdit, this, [this] {
        trenStateUser = QStringLiteral("EDIT");
        trenStaroGesloVlmr = text(quInstal, "PASS_VLMR");
        trenStaroGesloKornab = text(quInstal, "PASS_KORNAB");
    });
    // What happens after a post depends on trenStateUser, set by the insert and edit handlers
    // above.
    connect(quInstal, &OracleDataSet::afterPost, this, [this] { afterPost(); });
    // After a delete, no insert or edit is pending.
    connect(quInstal, &OracleDataSet::afterDelete, this, [this] { trenStateUser = QStringLiteral("NONE"); });

    // Every Konec button closes the window, which here only hides it.
    for (QPushButton* konec : {ui->btKonec1, ui->btKonec2, ui->btKonec3, ui->btKonec4, ui->btKonec5, ui->btKonec6,
                               ui->btKonec7})
        shell::onClick(this, {{konec, &QWidget::close}});
    shell::onClick(this, {{ui->btBrisanje, &TfmMoreUsers::brisanjeInstance}});
    // Each tab change is passed on as pageEntered with the page just shown, so that a page runs
    // its entry action.
    connect(ui->pcMoreUsers, &QTabWidget::currentChanged, this,
            [this](int index) { emit pageEntered(ui->pcMoreUsers->widget(index)); });

    setupInstallationList();
    // The pages' own parts (each connects its entry action to pageEntered and its steps
    // on a chosen installation to installationChosen).
    setupUsersPage();
    setupInvalidPages();
    initScriptPages();
    initLogPage();
    // The writes that run on the worker (deleting an installation, taking users over):
    // Escape stops one after its step under way, closing the window breaks it.
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Escape stays off until startWrite arms it for a write on the worker.
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, [this] {
        if (stopWrite_)
            stopWrite_();
    });
    // Acts only when a write is armed (endWrite_ set); other step runs end without it.
    connect(steps_, &shell::StepRun::ended, this, [this](bool completed) {
        if (!endWrite_)
            return;
        // Ended early (the window closed): a statement the server holds is broken too.
        if (!completed)
            stopWrite_();
        // endWrite_ is taken and cleared before it is called, so an end callback that arms a new
        // write does not have that write's callbacks wiped afterwards.
        const std::function<void(bool)> end = std::exchange(endWrite_, nullptr);
        stopWrite_ = nullptr;
        // Escape goes off again together with the stop callback it would call.
        stopKey_->setEnabled(false);
        end(completed);
    });

    // Opening.
    trenStateUser = QStringLiteral("NONE");
    // The registry grid is opened first; the state before it was set to NONE, so no post handling
    // is pending.
    guarded([this] { quInstal->open(); });
    // When the scripts page is already current, setCurrentWidget would emit no currentChanged, so
    // pageEntered is emitted directly; otherwise the tab change emits it.
    if (ui->pcMoreUsers->currentWidget() == ui->tsIzvedeneSkripte)
        emit pageEntered(ui->tsIzvedeneSkripte);
    else
        ui->pcMoreUsers->setCurrentWidget(ui->tsIzvedeneSkripte);
    // trenutniLastnik starts as the VLMR user last stored in the main context.
    trenutniLastnik = main.currUserAsVlmr;
    // The shared list is read, and its first row is announced to the pages as the chosen
    // installation.
    guarded([this] { loadInstallations(); });
    quInstRowChosen();
    // No installation or old passwords are held yet.
    trenUserIndex = 0;
    trenStaroGesloVlmr.clear();
    trenStaroGesloKornab.clear();
    ActiveControl = ui->pcMoreUsers;
}

// The teardown runs while the sessions and widgets still exist.
TfmMoreUsers::~TfmMoreUsers()
{
    // A pass under way ends (and restores what it changed) while the window is whole.
    if (steps_->isRunning())
        osOracleTMP->breakExecution();
    // A write under way gets its stop callback, which for a deletion can break the DROP USER the
    // server is holding.
    if (stopWrite_)
        stopWrite_();
    // steps_ is deleted here, ahead of the members, so that its ended handler still finds the
    // window whole.
    delete steps_;
    // The focus leaves the page's boxes as the widgets go: what they report then would
    // reach a window that is no more.
    disconnect(ui->edManjse, nullptr, this, nullptr);
}

// ---- The shared installation list ---------------------------------------------------

void TfmMoreUsers::setupInstallationList()
{
    // quInst runs on the main session and is the one dataset behind all three lists below.
    quInst = makeStatement<OracleDataSet>(statements, "quInst", main.osOracle);
    const std::pair<QTableView*, const char*> grids[] = {
        {ui->dbgInstInvalid, "dsInstInvalid"}, {ui->dbgInstUsers, "dsInstUsers"}, {ui->dbgInstLog, "dsInstLog"}};
    for (const auto& [grid, model] : grids) {
        // Each grid gets its own binding, but all three show the same dataset, so choosing a row
        // in one moves the row for the others.
        new shell::GridBinding(quInst, grid, QLatin1String(model), this);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // A click on a row announces the dataset's current row as the chosen installation.
        connect(grid, &QTableView::clicked, this, [this] { quInstRowChosen(); });
        // The key filter in eventFilter follows keyboard moves in the same way.
        grid->installEventFilter(this);
    }
}

// Reacts on KeyRelease, not on KeyPress, because only after the key press has been handled has the
// grid moved the dataset to the new row. Every event is still passed on to the base filter.
bool TfmMoreUsers::eventFilter(QObject* watched, QEvent* event)
{
    // The keys that move through a list choose its new row once they have moved.
    if (event->type() == QEvent::KeyRelease &&
        (watched == ui->dbgInstInvalid || watched == ui->dbgInstUsers || watched == ui->dbgInstLog)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            quInstRowChosen();
            break;
        default:
            break;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// Rebuilds quInst on the statement the check box chooses: installations whose name matches the
// edit as a LIKE pattern, or, with the box checked, only those whose owner has invalid objects.
// For example, "AB%" lists the names starting with AB.
void TfmMoreUsers::loadInstallations()
{
    quInst->close();
    const bool samoInvalidni = ui->samoInvalidni->isChecked();
    const shell::StatementDef& def = shell::statementDef(statements, samoInvalidni ? "quInstSamoInvalidni" : "quInst");
    // The variables are dropped and only the name query declares :inst, because the invalid-only
    // query has no bind variable.
    quInst->deleteVariables();
    quInst->setSqlLines(def.sql);
    if (!samoInvalidni) {
        quInst->declareVariable(QStringLiteral("inst"), VariableType::String);
        quInst->setVariable(QStringLiteral("inst"), ui->edInstalacija->text());
    }
    quInst->open();
}

void TfmMoreUsers::quInstRowChosen() { emit installationChosen(); }

// Reads the largest userIndex and instance in the registry (a null index when it has no rows) and
// lets moreinstall::newInstallation derive the new row's values, which are then written into five
// of its fields.
void TfmMoreUsers::fillNewRow()
{
    // A dataset of its own, on the main session, that lives only for this read.
    OracleDataSet quNovi(main.osOracle);
    const shell::StatementDef& def = shell::statementDef(statements, "quNovi");
    quNovi.setSqlLines(def.sql);
    quNovi.open();
    const OracleField index = quNovi.fieldByName(QStringLiteral("USERINDEX"));
    const moreinstall::NewInstallation row = moreinstall::newInstallation(
        index.isNull() ? std::nullopt : std::optional<qint64>(index.asInteger()),
        quNovi.fieldByName(QStringLiteral("INSTANCE")).asString());
    quNovi.close();
    quInstal->fieldByName(QStringLiteral("USERINDEX")).setAsString(QString::number(row.userIndex));
    quInstal->fieldByName(QStringLiteral("INSTANCE")).setAsString(row.instance);
    quInstal->fieldByName(QStringLiteral("USERNAME")).setAsString(row.userName);
    quInstal->fieldByName(QStringLiteral("USER_VLMR")).setAsString(row.userVlmr);
    quInstal->fieldByName(QStringLiteral("USER_KORNAB")).setAsString(row.userKornab);
}

// Runs one statement on the main session and catches its Oracle error. With showError false a
// failure still returns true; with it true, the failing statement is shown after "NAPAKA: " and
// false is returned.
bool TfmMoreUsers::execDyn(const QString& statement, bool showError)
{
    try {
        OracleQuery quDyn(main.osOracle);
        quDyn.setSql(statement);
        quDyn.execute();
        return true;
    } catch (const ora::OracleError&) {
        if (!showError)
            return true;
        platform::showMessage(QStringLiteral("NAPAKA: ") + statement);
        return false;
    }
}

// An empty user name or password creates nothing. createUserStatements gives an empty list for a
// name or password it refuses; otherwise its first statement creates the user and the rest follow
// it.
void TfmMoreUsers::createSchemaUser(const QString& user, const QString& password)
{
    if (user.isEmpty() || password.isEmpty())
        return;
    const QStringList ddl = moreinstall::createUserStatements(user, password);
    if (ddl.isEmpty()) {
        platform::showMessage(QStringLiteral("Neveljavno ime uporabnika ali geslo: ") + user);
        return;
    }
    if (!execDyn(ddl[0], true))
        return;  // without the user, its grants would only go astray
    // The statements after the first are run even when some of them fail.
    for (qsizetype i = 1; i < ddl.size(); ++i)
        execDyn(ddl[i], true);
}

// Acts on the row just posted: after an insert it creates both schema users and sets the group
// rights; after an edit it alters each user whose password no longer matches the one remembered
// before the edit.
void TfmMoreUsers::afterPost()
{
    const QString userVlmr = text(quInstal, "USER_VLMR");
    const QString passVlmr = text(quInstal, "PASS_VLMR");
    const QString userKornab = text(quInstal, "USER_KORNAB");
    const QString passKornab = text(quInstal, "PASS_KORNAB");
    if (trenStateUser == QLatin1String("INSERT")) {
        createSchemaUser(userVlmr, passVlmr);
        createSchemaUser(userKornab, passKornab);
        // The rights go to the installation just posted: the list is read again and
        // stands on it when it shows it, otherwise they are set from the posted row.
        const qint64 posted = quInstal->fieldByName(QStringLiteral("USERINDEX")).asInteger();
        guarded([this] { loadInstallations(); });
        if (locateInstallation(posted))
            setRights(QStringLiteral("GRUPE"));
        else
            setRights(QStringLiteral("GRUPE"), installationOf(quInstal));
    } else if (trenStateUser == QLatin1String("EDIT")) {
        // An empty user name marks a password that did not change, and the loop below skips it.
        const std::pair<QString, QString> changed[] = {
            {passVlmr != trenStaroGesloVlmr ? userVlmr : QString(), passVlmr},
            {passKornab != trenStaroGesloKornab ? userKornab : QString(), passKornab},
        };
        for (const auto& [user, password] : changed) {
            if (user.isEmpty())
                continue;
            const QString alter = moreinstall::alterUserStatement(user, password);
            if (alter.isEmpty())
                platform::showMessage(QStringLiteral("Neveljavno ime uporabnika ali geslo: ") + user);
            else
                execDyn(alter, true);
        }
    }
    // Back to NONE, so a later post that follows no insert or edit changes no user.
    trenStateUser = QStringLiteral("NONE");
}

// Logs the second session off, then on to the instance, as the VLMR or the KORNAB user stored in
// the main context (setRights stores them first). A failed logon shows the instance and user and
// returns false; a VLMR logon also starts the log parameters.
bool TfmMoreUsers::connectInstallation(const QString& kind, const QString& instance)
{
    const bool vlmr = kind == QLatin1String("VLMR");
    const QString user = vlmr ? main.currUserAsVlmr : main.currUserAsKornab;
    try {
        osOracleTMP->logOff();
        osOracleTMP->setLogonDatabase(instance);
        osOracleTMP->setLogonUsername(user);
        osOracleTMP->setLogonPassword(vlmr ? main.currPassAsVlmr : main.currPassAsKornab);
        osOracleTMP->logOn();
    } catch (const ora::OracleError&) {
        platform::showMessage(QStringLiteral("Neuspešna prijava na instanco:") + instance + QStringLiteral("  uporabnik:") +
                              user);
        return false;
    }
    if (vlmr)
        initLogParam();
    return true;
}

// On a connected second session, calls pckLogParam.InitParam with the current user's IPL; any
// Oracle error is ignored.
void TfmMoreUsers::initLogParam()
{
    if (!osOracleTMP->isConnected())
        return;
    try {
        OracleQuery quLogParam(osOracleTMP);
        const shell::StatementDef& def = shell::statementDef(statements, "quLogParam");
        quLogParam.setSqlLines(def.sql);
        quLogParam.declareVariable(QStringLiteral("ipl"), VariableType::String);
        quLogParam.setVariable(QStringLiteral("ipl"), main.CurrentUserIpl);
        quLogParam.execute();
    } catch (const ora::OracleError&) {
    }
}

// Runs the rights block on the second session, as whoever it is logged on as, for the user and the
// step letters given (G, X, U).
void TfmMoreUsers::runRightsBlock(const QString& user, const QString& letters)
{
    guarded([&] {
        quPravice->setVariable(QStringLiteral("vUporabnik"), user);
        quPravice->setVariable(QStringLiteral("narediGrupe"), letters);
        quPravice->execute();
    });
}

// Copies the dataset's current row; the result has valid false when the dataset is closed or has
// no rows, and callers then do nothing.
TfmMoreUsers::Installation TfmMoreUsers::installationOf(OracleDataSet* dataSet)
{
    Installation row;
    if (!dataSet->isActive() || dataSet->isEmpty())
        return row;
    row.valid = true;
    row.userIndex = dataSet->fieldByName(QStringLiteral("USERINDEX")).asInteger();
    row.userName = text(dataSet, "USERNAME");
    row.instance = text(dataSet, "INSTANCE");
    row.userVlmr = text(dataSet, "USER_VLMR");
    row.passVlmr = text(dataSet, "PASS_VLMR");
    row.userKornab = text(dataSet, "USER_KORNAB");
    row.passKornab = text(dataSet, "PASS_KORNAB");
    return row;
}

// Walks quInst from its first row and stops on the matching index, leaving that row current;
// without a match it returns to the first row. With indexes 1, 3, 7, looking for 7 ends on the
// third row; looking for 9 returns false on the first.
bool TfmMoreUsers::locateInstallation(qint64 userIndex)
{
    if (!quInst->isActive())
        return false;
    for (quInst->first(); !quInst->eof(); quInst->next())
        if (quInst->fieldByName(QStringLiteral("USERINDEX")).asInteger() == userIndex)
            return true;
    quInst->first();
    return false;
}

// The rights of the installation that is current in the shared list.
void TfmMoreUsers::setRights(const QString& mode) { setRights(mode, installationOf(quInst)); }

// Stores the row's VLMR credentials (and, in GRUPE mode, its KORNAB ones) in the main context for
// connectInstallation. In GRUPE mode the VLMR user runs steps G and X, then the KORNAB user runs
// X; in any other mode the VLMR user runs only U.
void TfmMoreUsers::setRights(const QString& mode, const Installation& row)
{
    if (!row.valid)
        return;
    const QString& instance = row.instance;
    const QString& userVlmr = row.userVlmr;
    const QString& userKornab = row.userKornab;
    main.currUserAsVlmr = userVlmr;
    main.currPassAsVlmr = row.passVlmr;
    const bool grupe = mode == QLatin1String("GRUPE");
    if (grupe) {
        main.currUserAsKornab = userKornab;
        main.currPassAsKornab = row.passKornab;
    }
    // A name that is not a user name (refused when the users were created) logs nobody on.
    if (moreinstall::isIdentifier(userVlmr) && connectInstallation(QStringLiteral("VLMR"), instance)) {
        if (grupe) {
            runRightsBlock(userVlmr, QStringLiteral("GX"));
            if (moreinstall::isIdentifier(userKornab) && connectInstallation(QStringLiteral("KORNAB"), instance))
                runRightsBlock(userKornab, QStringLiteral("X"));
        } else {
            runRightsBlock(userVlmr, QStringLiteral("U"));
        }
    }
    // The second session is logged off in every case, whether or not a logon succeeded.
    osOracleTMP->logOff();
}

// Asks about and commits open work on the main session before a write of its own.
bool TfmMoreUsers::commitOpenWorkFirst()
{
    return shell::commitOpenWorkFirst(*main.osOracle, admin::commitQuestion().in(true));
}

// ---- Deleting an installation ----------------------------------------------------------

void TfmMoreUsers::runStatement(const char* name, const std::vector<std::pair<const char*, ora::Value>>& values)
{
    // Builds the named statement on the main session, binds the given values by name and executes
    // it at once, on the calling thread.
    std::unique_ptr<OracleQuery> q = shell::newStatement<OracleQuery>(shell::statementDef(statements, name), main.osOracle);
    for (const auto& [variable, value] : values)
        q->setVariable(QLatin1String(variable), value);
    q->execute();
}

// Deletes the registry's current installation after a warning question and a commit of open work.
void TfmMoreUsers::brisanjeInstance()
{
    // No second deletion while steps run, and none while the row cannot leave editing.
    if (steps_->isRunning() || !shell::leaveEditing(*quInstal))
        return;
    const Installation row = installationOf(quInstal);
    if (!row.valid)
        return;
    if (!platform::askYesNo(QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!"), platform::DialogType::Warning))
        return;
    if (!commitOpenWorkFirst())
        return;
    // One statement a step on the worker, in the order the deletion sends them: the users
    // of the installation, DROP USER and the registry row of each, then (when every user
    // went) its scripts and the installation itself, and the commit. A user that could not
    // be dropped stays registered (so that it can still be reached from here), and with it
    // the installation; so do the users Stop leaves. A failed read or delete ends the
    // deletion with the server's message.
    struct Deletion {
        std::unique_ptr<OracleDataSet> users;
        std::unique_ptr<OracleQuery> statement;  // the one under way
        QStringList names;
        qsizetype next = -1;      // the next user to drop; -1: the users are still to read
        QString deregister;       // the user just dropped, whose registry row goes next
        bool dropping = false;    // a DROP USER is under way
        bool stopped = false;     // Stop: no further user
        QStringList kept;
        int tail = 0;             // the deletes after the users, then the commit
    };
    // Shared by the step producer and every callback, so the state lives for as long as any of
    // them.
    auto d = std::make_shared<Deletion>();
    const ora::Value index = ora::Value::integer(row.userIndex);
    d->users = shell::newStatement<OracleDataSet>(shell::statementDef(statements, "quInstUsers"), main.osOracle);
    d->users->setVariable(QStringLiteral("userIndex"), index);
    // Shows the server's message of a failed step and returns whether the step went through.
    const auto failed = [](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(outcome.errorMessage);
        return outcome.ok;
    };
    // Keeps the new statement in d->statement, so it stays alive while its step runs on the
    // worker.
    const auto statement = [this, d](const char* name, const std::vector<std::pair<const char*, ora::Value>>& values) {
        d->statement = shell::newStatement<OracleQuery>(shell::statementDef(statements, name), main.osOracle);
        for (const auto& [variable, value] : values)
            d->statement->setVariable(QLatin1String(variable), value);
        return d->statement.get();
    };
    // Escape sets stopped, so no further user is dropped; the steps after the users still run, and
    // with stopped the installation remains.
    startWrite(
        [this, d] {
            d->stopped = true;
            // A DROP USER the server holds is broken (and reported as failed); a registry
            // delete under way is let finish, so that no dropped user stays registered.
            if (d->dropping)
                main.osOracle->breakExecution();
        },
        [this](bool) { setDeletionRunning(false); });
    setDeletionRunning(true);
    // The producer is called again after each step and returns the next step, or nullopt to end:
    // first the read of the users, then for each user its drop and, on success, its registry
    // delete, then the tail.
    steps_->start(
        [this, d, index, row, failed, statement]() -> std::optional<shell::StepRun::Step> {
            // First call: the users are read before any of them is dropped.
            if (d->next < 0) {
                d->next = 0;
                return shell::StepRun::open(d->users.get(), [this, d, failed](const RunOutcome& outcome) {
                    if (!failed(outcome))
                        return false;
                    for (; !d->users->eof(); d->users->next())
                        d->names << d->users->fieldByName(QStringLiteral("USERNAME")).asString();
                    d->users->close();
                    // The progress bar counts users, for example 0 to 3 for three users.
                    ui->pbBrisanje->setRange(0, int(d->names.size()));
                    ui->pbBrisanje->setValue(0);
                    return true;
                });
            }
            // A successful drop is followed by its registry delete before the next user is
            // dropped.
            if (!d->deregister.isEmpty())
                return shell::StepRun::execute(
                    statement("quBrisiUporabnika",
                              {{"userIndex", index}, {"upor", ora::Value::text(std::exchange(d->deregister, {}))}}),
                    failed);
            // A name that is not an identifier is kept without a step, and the loop moves straight
            // on to the next user.
            while (d->next < d->names.size() && !d->stopped) {
                const QString user = d->names[d->next++];
                // With three users, dropping the second shows 1 while it runs and 2 once it ends.
                ui->pbBrisanje->setValue(int(d->next - 1));
                if (!moreinstall::isIdentifier(user)) {
                    platform::showMessage(QStringLiteral("Neveljavno ime uporabnika: ") + user);
                    d->kept << user;
                    continue;
                }
                d->statement = std::make_unique<OracleQuery>(main.osOracle);
                d->statement->setSql(QStringLiteral("DROP USER ") + user);
                d->dropping = true;
                return shell::StepRun::execute(d->statement.get(), [this, d, user](const RunOutcome& outcome) {
                    d->dropping = false;
                    ui->pbBrisanje->setValue(int(d->next));
                    if (outcome.ok) {
                        d->deregister = user;
                    } else {
                        platform::showMessage(QStringLiteral("NAPAKA: DROP USER ") + user);
                        d->kept << user;
                    }
                    // Returns true even on failure, so the deletion goes on with the next user.
                    return true;
                });
            }
            // The scripts and the installation go only when every user was dropped and Stop was
            // not pressed.
            const bool whole = d->kept.isEmpty() && !d->stopped;
            // tail counts the calls after the users. When the deletion is whole: 0 deletes the
            // scripts, 1 deletes the installation, 2 commits, 3 ends. Otherwise 0 falls through to
            // the commit at 2, which sets tail to 3.
            switch (d->tail++) {
            case 0:
                if (whole)
                    return shell::StepRun::execute(statement("quBrisiSkripte", {{"upor", ora::Value::text(row.userName)}}),
                                                   failed);
                [[fallthrough]];
            case 1:
                if (whole) {
                    d->tail = 2;
                    return shell::StepRun::execute(statement("quBrisiInstalacijo", {{"userIndex", index}}), failed);
                }
                [[fallthrough]];
            case 2:
                d->tail = 3;
                // The commit runs as worker work on the main session, so the registry deletes done
                // so far are kept even when the installation stays.
                return shell::StepRun::work(main.osOracle, [session = main.osOracle] { session->commit(); }, failed);
            default:
                return std::nullopt;
            }
        },
        [this, d](bool completed) {
            if (completed && !d->kept.isEmpty())
                platform::showMessage(QStringLiteral("Instalacija ostane, ker ni bilo mogoče brisati uporabnikov: ") +
                                      d->kept.join(QStringLiteral(", ")));
            guarded([this] {
                quInstal->close();
                quInstal->open();
            });
            guarded([this] { loadInstallations(); });
        });
}

// Arms a worker write: Escape calls stop, and the ended handler calls end with whether the run
// completed.
void TfmMoreUsers::startWrite(std::function<void()> stop, std::function<void(bool completed)> end)
{
    stopWrite_ = std::move(stop);
    endWrite_ = std::move(end);
    stopKey_->setEnabled(true);
}

// While a deletion runs, the progress bar shows and the delete button, the navigator and the
// registry grid are disabled, so that the row being deleted cannot change.
void TfmMoreUsers::setDeletionRunning(bool running)
{
    ui->pbBrisanje->setVisible(running);
    for (QWidget* control : {static_cast<QWidget*>(ui->btBrisanje), static_cast<QWidget*>(ui->dbnInstal),
                             static_cast<QWidget*>(ui->dbgInstal)})
        control->setEnabled(!running);
}
