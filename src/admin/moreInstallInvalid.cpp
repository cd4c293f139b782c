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
#include "shell/maincontext.h"
#include "shell/objectddl.h"
#include "shell/textops.h"
#include "ui_moreInstall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>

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

}  // namespace

void TfmMoreUsers::setupInvalidPages()
{
    quErrorUpor = makeStatement<OracleDataSet>(statements, "quErrorUpor", main.osOracle);
    quErrors = makeStatement<OracleDataSet>(statements, "quErrors", main.osOracle);
    quErrorsVrstice = makeStatement<OracleDataSet>(statements, "quErrorsVrstice", main.osOracle);
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", main.osOracle);
    quDynTmp = makeStatement<OracleQuery>(statements, "quDynTmp", osOracleTMP);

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

    connect(ui->btOsveziNapake, &QPushButton::clicked, this, [this] { guarded([this] { osveziNapake(); }); });
    connect(ui->btPrevediNapake, &QPushButton::clicked, this, [this] { guarded([this] { prevediNapake(); }); });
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

std::optional<QString> TfmMoreUsers::runWaiting(OracleQuery* query, bool* alive)
{
    QPointer<TfmMoreUsers> self = this;
    std::optional<RunOutcome> outcome;
    QEventLoop wait;
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    runner()->execute(query, [&outcome, &wait](const RunOutcome& o) {
        outcome = o;
        wait.quit();
    });
    if (!outcome)
        wait.exec();
    *alive = !self.isNull() && outcome.has_value();
    if (!*alive || outcome->ok)
        return std::nullopt;
    return outcome->errorMessage;
}

void TfmMoreUsers::compileObject()
{
    const QString owner = current(quErrorUpor, "OWNER");
    const QString name = current(quErrors, "OBJECT_NAME");
    if (owner.isEmpty() || name.isEmpty())
        return;
    quDyn->setSql(shell::compileStatement(fieldText(quErrors, "OBJECT_TYPE"), owner, name));
    bool alive = true;
    runWaiting(quDyn, &alive);  // what stays invalid the list shows
}

void TfmMoreUsers::prevediNapake()
{
    if (invalidBusy_ || current(quErrorUpor, "OWNER").isEmpty())
        return;
    QPointer<TfmMoreUsers> self = this;
    quErrors->fetchAll();
    const int count = quErrors->recordCount();
    {
        const QScopedValueRollback<bool> busy(invalidBusy_, true);
        QWidget* const controls[] = {ui->dbgErrorUpor, ui->dbgErrors, ui->btOsveziNapake, ui->btPrevediNapake};
        for (QWidget* c : controls)
            c->setEnabled(false);
        ui->pbNapake->setRange(0, count);
        ui->pbNapake->setValue(0);
        ui->pbNapake->show();
        int done = 0;
        for (quErrors->first(); self && !quErrors->eof() && !quErrors->isEmpty(); quErrors->next()) {
            compileObject();
            if (!self)
                return;
            ui->pbNapake->setValue(++done);
        }
        ui->pbNapake->hide();
        for (QWidget* c : controls)
            c->setEnabled(true);
    }
    showOwnerErrors();
    showErrorLines();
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
