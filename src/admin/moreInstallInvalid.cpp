// The hosted installations window: the invalid objects of the installations' schemas.
// "Napake" counts them per schema (every installation's two schema users, VLMR and
// ZAQI_UTIL), lists them with their compile errors and compiles an owner's objects with
// ALTER ... COMPILE on the main session. "Invalidni objekti" shows those of one
// installation's schema with their creation text, and creates them all again as the
// schema's user on the second session, retargeted to the installation.
#include "admin/moreInstall.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/objectddl.h"
#include "shell/textops.h"
#include "ui_moreInstall.h"

#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolButton>

#include <functional>

namespace {

// The six types that can be invalid, in the order of the lists: GETSEQUENCE first,
// then packages, their bodies and the rest.
const shell::Statements statements = {
    {"quErrorUpor",
     {"select owner,count(*)", "from dba_objects", "where  owner in",
      "       (select user_vlmr uporabnik   from zaqi_util.zaqi_instalations", "      union",
      "      select user_kornab uporabnik   from zaqi_util.zaqi_instalations", "      union",
      "      select 'VLMR' uporabnik from dual", "      union", "      select 'ZAQI_UTIL' uporabnik from dual) and",
      "    status='INVALID'  and", "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
      "group by owner"}},
    {"quErrors",
     {"select substr(object_name,1,40) object_name,object_type||'     ' object_type,",
      "          substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||substr(timestamp,12,5)||",
      "           '                ' last_modification ,",
      "          decode(object_Name,'GETSEQUENCE','@',", "          decode(object_type,'PACKAGE','A',",
      "          decode(object_type,'PACKAGE BODY','B','C'))) poz", "from dba_objects",
      "where  owner=:lastnik and  status='INVALID'   and  ",
      "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
      "order by Poz,object_type,object_name"},
     {{"lastnik"}}},
    {"quErrorsVrstice",
     {"select line,position,text,message_number  from dba_errors ", " where owner=:lastnik and name=:imeProcedure",
      " order by sequence"},
     {{"lastnik"}, {"imeProcedure"}}},
    {"quInvalid",
     {"select object_name,object_type,status,", "          decode(object_Name,'GETSEQUENCE','@',",
      "          decode(object_type,'PACKAGE','A',", "          decode(object_type,'PACKAGE BODY','B','C'))) poz",
      "from dba_objects", "where  owner=:lastnik and  status='INVALID'   and  ",
      "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
      "order by Poz,object_type,object_name"},
     {{"lastnik"}}},
    {"quDyn"},
    {"quDynTmp"},
    // The creation text of an object: its source lines, a trigger (looked up by its own
    // owner, with its WHEN condition), a view with its columns.
    {"quSource",
     {"select text from all_source", "  where owner=:upor and name=:objekt and type=:tip", "order by line"},
     {{"upor"}, {"objekt"}, {"tip"}}},
    {"quTrigger", {"select * from all_triggers", "where owner=:upor and trigger_name=:objekt"}, {{"upor"}, {"objekt"}}},
    {"quView", {"select * from dba_views", "where owner=:upor and view_name=:objekt"}, {{"upor"}, {"objekt"}}},
    {"quViewColumns",
     {"select column_name from dba_tab_columns", "where owner=:upor and table_name=:objekt", "order by column_id"},
     {{"upor"}, {"objekt"}}},
};

QString fieldText(OracleDataSet* ds, const char* field)
{
    return ds->fieldByName(QLatin1String(field)).asString();
}

// The current row's value of the field, or "" when the dataset is closed or empty.
QString current(OracleDataSet* ds, const char* field)
{
    if (!ds->isActive() || ds->isEmpty() || ds->eof())
        return {};
    return fieldText(ds, field);
}

// A statement of the table opened for its variables and read to the end.
class Reader {
public:
    Reader(const char* name, OracleSession* session)
        : ds_(shell::newStatement<OracleDataSet>(shell::statementDef(statements, name), session))
    {
    }
    OracleDataSet& open(std::initializer_list<std::pair<const char*, QString>> values)
    {
        for (const auto& [name, value] : values)
            ds_->setVariable(QLatin1String(name), value);
        ds_->open();
        ds_->fetchAll();
        ds_->first();
        return *ds_;
    }

private:
    std::unique_ptr<OracleDataSet> ds_;
};

// Calls back when the watched widget receives the focus; it goes with the widget.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QWidget* watched, std::function<void()> entered) : QObject(watched), entered_(std::move(entered))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            entered_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> entered_;
};

}  // namespace

void TfmMoreUsers::setupInvalidPages()
{
    makeStatements(statements, main.osOracle, {{&quErrorUpor, "quErrorUpor"}, {&quErrors, "quErrors"},
                                               {&quErrorsVrstice, "quErrorsVrstice"}, {&quDyn, "quDyn"}});
    quDynTmp = makeStatement<OracleQuery>(statements, "quDynTmp", osOracleTMP);
    steps_ = new shell::StepRun(this);

    auto* owners = new shell::GridBinding(quErrorUpor, ui->dbgErrorUpor, QStringLiteral("dsErrorUpor"), this);
    auto* objects = new shell::GridBinding(quErrors, ui->dbgErrors, QStringLiteral("dsErrors"), this);
    auto* lines = new shell::GridBinding(quErrorsVrstice, ui->dbgErrorsVrstice, QStringLiteral("dsErrorsVrstice"), this);
    connect(owners->model(), &QAbstractItemModel::modelReset, ui->dbgErrorUpor, &QTableView::resizeColumnsToContents);
    connect(objects->model(), &QAbstractItemModel::modelReset, ui->dbgErrors, &QTableView::resizeColumnsToContents);
    connect(lines->model(), &QAbstractItemModel::modelReset, ui->dbgErrorsVrstice, &QTableView::resizeColumnsToContents);
    // Choosing an owner shows its objects and the first one's errors; choosing an object
    // its errors. Not while the window itself moves through the lists.
    connect(owners->model(), &OracleDataSetModel::currentRowChanged, this, [this] {
        if (!listing_ && !invalidBusy_)
            guarded([this] {
                showOwnerErrors();
                showErrorLines();
            });
    });
    connect(objects->model(), &OracleDataSetModel::currentRowChanged, this, [this] {
        if (!listing_ && !invalidBusy_)
            guarded([this] { showErrorLines(); });
    });

    // "Invalidni objekti".
    quInvalid = makeStatement<OracleDataSet>(statements, "quInvalid", main.osOracle);
    quInvalidTmp = makeStatement<OracleDataSet>(statements, "quInvalid", osOracleTMP);
    quInvalidTmp->setObjectName(QStringLiteral("quInvalidTmp"));
    invalidGrid_ = new shell::GridBinding(quInvalid, ui->dbgInvalid, QStringLiteral("dsInvalid"), this);
    connect(invalidGrid_->model(), &QAbstractItemModel::modelReset, ui->dbgInvalid,
            &QTableView::resizeColumnsToContents);
    // The source of an object: a click in the list, a key that moves in it, entering it.
    connect(ui->dbgInvalid, &QTableView::clicked, this, [this] { guarded([this] { showInvalidSource(); }); });
    connect(invalidGrid_->model(), &OracleDataSetModel::currentRowChanged, this, [this] {
        if (ui->dbgInvalid->hasFocus())
            guarded([this] { showInvalidSource(); });
    });
    new FocusWatcher(ui->dbgInvalid, [this] { guarded([this] { showInvalidSource(); }); });
    connect(this, &TfmMoreUsers::installationChosen, this, [this] {
        if (invalidBusy_)
            return;
        ui->meInvalidSource->clear();
        guarded([this] { selectOwner(); });
    });
    for (QToolButton* toggle : {ui->spInvalidVlmr, ui->spInvalidKornab})
        shell::onClickGuarded(this, {{toggle, &TfmMoreUsers::selectOwner}});
    // The list of installations, once loaded, shows the owner's objects.
    connect(quInst, &OracleDataSet::afterOpen, this, [this] {
        if (!invalidBusy_)
            guarded([this] { listInvalid(); });
    });
    shell::onClickGuarded(this, {{ui->btOsveziInvalid, &TfmMoreUsers::loadInstallations},
                                 {ui->btPrevediVse, &TfmMoreUsers::recompileInvalid}});

    shell::onClickGuarded(this, {{ui->btOsveziNapake, &TfmMoreUsers::osveziNapake},
                                 {ui->btPrevediNapake, &TfmMoreUsers::prevediNapake}});
    connect(this, &TfmMoreUsers::pageEntered, this, [this](QWidget* page) {
        if (page == ui->tsNapake)
            guarded([this] { osveziNapake(); });
    });
}

// --- Napake ------------------------------------------------------------------------------------

void TfmMoreUsers::osveziNapake()
{
    if (invalidBusy_)
        return;
    {
        const QScopedValueRollback<bool> listing(listing_, true);
        quErrorUpor->close();
        quErrorUpor->open();
    }
    showOwnerErrors();
    showErrorLines();
}

void TfmMoreUsers::showOwnerErrors()
{
    const QScopedValueRollback<bool> listing(listing_, true);
    quErrors->close();
    quErrors->setVariable(QStringLiteral("lastnik"), current(quErrorUpor, "OWNER"));
    quErrors->open();
}

void TfmMoreUsers::showErrorLines()
{
    quErrorsVrstice->close();
    quErrorsVrstice->setVariable(QStringLiteral("lastnik"), current(quErrorUpor, "OWNER"));
    quErrorsVrstice->setVariable(QStringLiteral("imeProcedure"), current(quErrors, "OBJECT_NAME"));
    quErrorsVrstice->open();
}

std::optional<shell::StepRun::Step> TfmMoreUsers::compileStep()
{
    const QString owner = current(quErrorUpor, "OWNER");
    const QString name = current(quErrors, "OBJECT_NAME");
    if (owner.isEmpty() || name.isEmpty())
        return std::nullopt;
    quDyn->setSql(shell::compileStatement(fieldText(quErrors, "OBJECT_TYPE"), owner, name));
    // What stays invalid the list shows.
    return shell::StepRun::execute(quDyn, [](const RunOutcome&) { return true; });
}

void TfmMoreUsers::prevediNapake()
{
    if (invalidBusy_ || steps_->isRunning() || current(quErrorUpor, "OWNER").isEmpty())
        return;
    quErrors->fetchAll();
    const int count = quErrors->recordCount();
    invalidBusy_ = true;
    setErrorControlsEnabled(false);
    ui->pbNapake->setRange(0, count);
    ui->pbNapake->setValue(0);
    ui->pbNapake->show();
    // One object a step, from the first; the bar counts those done.
    auto done = std::make_shared<int>(-1);  // -1: not started
    steps_->start(
        [this, done]() -> std::optional<shell::StepRun::Step> {
            if (*done < 0) {
                *done = 0;
                quErrors->first();
            } else {
                ui->pbNapake->setValue(++*done);
                quErrors->next();
            }
            for (; !quErrors->eof() && !quErrors->isEmpty(); quErrors->next()) {
                if (std::optional<shell::StepRun::Step> step = compileStep())
                    return step;
                ui->pbNapake->setValue(++*done);
            }
            return std::nullopt;
        },
        [this](bool) {
            ui->pbNapake->hide();
            setErrorControlsEnabled(true);
            invalidBusy_ = false;
            guarded([this] {
                showOwnerErrors();
                showErrorLines();
            });
        });
}

void TfmMoreUsers::setErrorControlsEnabled(bool on)
{
    QWidget* const controls[] = {ui->dbgErrorUpor, ui->dbgErrors, ui->btOsveziNapake, ui->btPrevediNapake};
    for (QWidget* c : controls)
        c->setEnabled(on);
}

// --- Creation text of an object ----------------------------------------------------------------

QString TfmMoreUsers::getObjectDDL(const QString& owner, OracleDataSet* list)
{
    if (!list->isActive() || list->isEmpty() || list->eof())
        return {};
    const QString type = fieldText(list, "OBJECT_TYPE").trimmed();
    const QString name = fieldText(list, "OBJECT_NAME");
    if (type == QLatin1String("TRIGGER")) {
        Reader reader("quTrigger", main.osOracle);
        OracleDataSet& t = reader.open({{"upor", owner}, {"objekt", name}});
        if (t.isEmpty())
            return {};
        return shell::triggerCreation(fieldText(&t, "DESCRIPTION"), fieldText(&t, "WHEN_CLAUSE"),
                                      fieldText(&t, "TRIGGER_BODY"));
    }
    if (type == QLatin1String("VIEW")) {
        Reader reader("quView", main.osOracle);
        OracleDataSet& v = reader.open({{"upor", owner}, {"objekt", name}});
        if (v.isEmpty())
            return {};
        Reader columnsReader("quViewColumns", main.osOracle);
        OracleDataSet& c = columnsReader.open({{"upor", owner}, {"objekt", name}});
        QStringList columns;
        for (; !c.eof() && !c.isEmpty(); c.next())
            columns << fieldText(&c, "COLUMN_NAME");
        return shell::viewCreation(shell::sqlName(name), columns, fieldText(&v, "TEXT"));
    }
    Reader reader("quSource", main.osOracle);
    OracleDataSet& s = reader.open({{"upor", owner}, {"objekt", name}, {"tip", type}});
    QStringList source;
    for (; !s.eof() && !s.isEmpty(); s.next())
        source << fieldText(&s, "TEXT");
    return shell::unitCreation(source);
}

// --- Invalidni objekti -------------------------------------------------------------------------

void TfmMoreUsers::selectOwner()
{
    if (quInst->isActive() && !quInst->isEmpty() && !quInst->eof()) {
        main.currUserAsVlmr = fieldText(quInst, "USER_VLMR");
        main.currPassAsVlmr = fieldText(quInst, "PASS_VLMR");
        main.currUserAsKornab = fieldText(quInst, "USER_KORNAB");
        main.currPassAsKornab = fieldText(quInst, "PASS_KORNAB");
        trenutniLastnik = ui->spInvalidVlmr->isChecked() ? main.currUserAsVlmr : main.currUserAsKornab;
        invalidOwner_ = installationOf(quInst);
        invalidOwnerVlmr_ = ui->spInvalidVlmr->isChecked();
    }
    listInvalid();
}

void TfmMoreUsers::listInvalid()
{
    ui->laLastnik->setText(trenutniLastnik);
    quInvalid->close();
    quInvalid->setVariable(QStringLiteral("lastnik"), trenutniLastnik);
    quInvalid->open();
}

void TfmMoreUsers::showInvalidSource()
{
    if (invalidBusy_)
        return;
    ui->meInvalidSource->clear();
    ui->meInvalidSource->setPlainText(getObjectDDL(ui->laLastnik->text(), quInvalid));
}

void TfmMoreUsers::setInvalidControlsEnabled(bool on)
{
    QWidget* const controls[] = {ui->dbgInstInvalid, ui->dbgInvalid,   ui->spInvalidVlmr, ui->spInvalidKornab,
                                 ui->btPrevediVse,   ui->btOsveziInvalid, ui->samoInvalidni};
    for (QWidget* c : controls)
        c->setEnabled(on);
}

void TfmMoreUsers::recompileInvalid()
{
    if (invalidBusy_ || steps_->isRunning() || trenutniLastnik.isEmpty() || !invalidOwner_.valid)
        return;
    // The owner the label shows, of the installation it was chosen from.
    const Installation shown = invalidOwner_;
    const QString kind = invalidOwnerVlmr_ ? QStringLiteral("VLMR") : QStringLiteral("KORNAB");
    // Whatever ends the pass (an error, the window closing), the main window keeps the
    // installation it had, the second session is logged off and the list shows the owner's
    // objects again. The pass's steps hold it; it ends when they are done or dropped (the
    // window closed).
    struct Pass {
        MainContext& main;
        QPointer<TfmMoreUsers> window;
        QString user;  // the schema user of the pass
        QString userAsVlmr = main.currUserAsVlmr;
        QString passAsVlmr = main.currPassAsVlmr;
        QString userAsKornab = main.currUserAsKornab;
        QString passAsKornab = main.currPassAsKornab;
        bool started = false;  // the list of objects was read
        int done = 0;
        bool ended = false;
        void end()
        {
            if (std::exchange(ended, true))
                return;
            main.currUserAsVlmr = userAsVlmr;
            main.currPassAsVlmr = passAsVlmr;
            main.currUserAsKornab = userAsKornab;
            main.currPassAsKornab = passAsKornab;
            if (!window)
                return;
            // A window closed mid-pass (it only hides) leaves its statement under way.
            if (window->isClosed())
                window->osOracleTMP->breakExecution();
            window->osOracleTMP->logOff();
            window->quInvalidTmp->close();
            window->invalidGrid_->model()->setDataSet(window->quInvalid);
            window->ui->pbInvalid->hide();
            window->setInvalidControlsEnabled(true);
            window->invalidBusy_ = false;
            guarded([w = window.data()] { w->listInvalid(); });
        }
        ~Pass() { end(); }
    };
    auto pass = std::shared_ptr<Pass>(new Pass{main, this, {}});
    invalidBusy_ = true;
    setInvalidControlsEnabled(false);
    // Logon and retargeting take the installation from the main window's fields.
    main.currUserAsVlmr = shown.userVlmr;
    main.currPassAsVlmr = shown.passVlmr;
    main.currUserAsKornab = shown.userKornab;
    main.currPassAsKornab = shown.passKornab;
    pass->user = kind == QLatin1String("VLMR") ? main.currUserAsVlmr : main.currUserAsKornab;
    const auto finish = [this](std::optional<QStringList> stillInvalid) {
        main.pAutoG = false;
        quInstal->close();
        quInstal->open();
        ui->meInvalidSource->clear();
        if (stillInvalid && !stillInvalid->isEmpty())
            platform::showMessage(QStringLiteral("Še vedno invalidni objekti (%1): %2")
                                      .arg(stillInvalid->size())
                                      .arg(stillInvalid->join(QStringLiteral(", "))));
    };
    if (!connectInstallation(kind, shown.instance)) {
        pass->end();
        guarded([&] { finish(std::nullopt); });
        return;
    }
    // One object a step: its creation text, retargeted, run as the schema user.
    steps_->start(
        [this, pass]() -> std::optional<shell::StepRun::Step> {
            if (!pass->started) {
                pass->started = true;
                quInvalidTmp->close();
                quInvalidTmp->setVariable(QStringLiteral("lastnik"), pass->user);
                quInvalidTmp->open();
                quInvalidTmp->fetchAll();
                invalidGrid_->model()->setDataSet(quInvalidTmp);
                ui->pbInvalid->setRange(0, quInvalidTmp->recordCount());
                ui->pbInvalid->setValue(0);
                ui->pbInvalid->show();
                quInvalidTmp->first();
            } else {
                ui->pbInvalid->setValue(++pass->done);
                quInvalidTmp->next();
            }
            for (; !quInvalidTmp->eof() && !quInvalidTmp->isEmpty(); quInvalidTmp->next()) {
                const QString ddl = getObjectDDL(pass->user, quInvalidTmp);
                if (!ddl.isEmpty()) {
                    quDynTmp->setSql(main.zamenjave(ddl, QStringLiteral("SKRIPTA")));
                    return shell::StepRun::execute(quDynTmp, [](const RunOutcome& outcome) {
                        // The statement that failed ends the pass.
                        if (!outcome.ok)
                            platform::showMessage(outcome.errorMessage);
                        return outcome.ok;
                    });
                }
                ui->pbInvalid->setValue(++pass->done);
            }
            return std::nullopt;
        },
        [this, pass, finish](bool completed) {
            std::optional<QStringList> stillInvalid;
            guarded([&] {
                if (!completed)
                    return;
                // What is still invalid.
                quInvalidTmp->close();
                quInvalidTmp->open();
                QStringList names;
                for (quInvalidTmp->first(); !quInvalidTmp->eof() && !quInvalidTmp->isEmpty(); quInvalidTmp->next())
                    names << fieldText(quInvalidTmp, "OBJECT_NAME");
                stillInvalid = names;
            });
            pass->end();
            guarded([&] { finish(stillInvalid); });
        });
}
