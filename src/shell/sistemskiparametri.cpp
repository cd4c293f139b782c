#include "shell/sistemskiparametri.h"

#include "oracle/common/error.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "shell/toolwindow.h"
#include "ui_sistemskiparametri.h"

#include <QShowEvent>
#include <QTableView>

namespace {

const QString nizComCur = QStringLiteral("Shrani trenutno transakcijo?");

}  // namespace

TfmSistemskiParametri::TfmSistemskiParametri(MainContext& context, QWidget* parent)
    : ToolDialog(context, parent), ui(std::make_unique<Ui::TfmSistemskiParametri>())
{
    ui->setupUi(this);

    quSisPar = makeStatement<OracleDataSet>(sispar::statements, "quSisPar", main.osOracle);
    quSisPar->setCommitOnPost(true);
    quSisPar->setBeforePost([this](OracleDataSet&) { return beforePost(); });
    quSisPar->setBeforeDelete(
        [this](OracleDataSet&) { return shell::commitOpenWorkFirst(*main.osOracle, nizComCur); });
    connect(quSisPar, &OracleDataSet::newRecord, this, [this] {
        quSisPar->fieldByName(QStringLiteral("PARAM_PARTNER")).setAsString(sispar::kTemplatePartner);
        quSisPar->fieldByName(QStringLiteral("DATUMIPL")).setValue(ora::Value::date(ora::DateTime::fromParts(2011, 1, 1)));
        quSisPar->fieldByName(QStringLiteral("USER_IPL")).setAsString(QStringLiteral("VEL"));
    });
    copy_ = std::make_unique<sispar::TemplateCopy>(main.osOracle);
    quPreveri = copy_->quPreveri;
    quInsert = copy_->quInsert;
    quUpdate = copy_->quUpdate;

    // Both grids on one data source and one current row.
    dsSisPar = (new shell::GridBinding(quSisPar, ui->dbgDefinicija, QStringLiteral("dsSisPar"), this))->model();
    ui->dbgVnos->setModel(dsSisPar);
    ui->dbgVnos->setSelectionModel(ui->dbgDefinicija->selectionModel());
    connect(quSisPar, &OracleDataSet::afterOpen, this, [this] {
        const int rowid = quSisPar->fieldNames().indexOf(QStringLiteral("ROWID"));
        for (QTableView* grid : {ui->dbgDefinicija, ui->dbgVnos})
            if (rowid >= 0)
                grid->setColumnHidden(rowid, true);
    });

    // The fields of the current row.
    auto link = [this](QWidget* control, const char* field) {
        return links_.add(control, quSisPar, QLatin1String(field));
    };
    link(ui->edIme, "PARAM_IME");
    link(ui->cbTip, "PARAM_TIP");
    link(ui->edNabor, "PARAM_NABOR");
    link(ui->edVnosVrednosti, "PARAM_VNOS_VREDNOSTI");
    link(ui->edDefPartner, "PARAM_PARTNER")->setReadOnly(true);
    link(ui->edDatum, "DATUMIPL");
    link(ui->edUser, "USER_IPL");
    link(ui->edVnosIme, "PARAM_IME")->setReadOnly(true);
    link(ui->edVnosTip, "PARAM_TIP")->setReadOnly(true);
    link(ui->edVnosNabor, "PARAM_NABOR")->setReadOnly(true);
    link(ui->edVred1, "PARAM_VRED1");
    link(ui->edVred2, "PARAM_VRED2");
    link(ui->edVred3, "PARAM_VRED3");
    link(ui->meMemo, "PARAM_MEMO");
    link(ui->edVnosDatum, "DATUMIPL");
    link(ui->edVnosUser, "USER_IPL");

    // The value inputs follow the current row's input definition.
    for (auto signal : {&OracleDataSet::afterOpen, &OracleDataSet::afterClose, &OracleDataSet::recordsReset,
                        &OracleDataSet::afterScroll, &OracleDataSet::afterPost, &OracleDataSet::afterDelete})
        connect(quSisPar, signal, this, [this] { showInputs(); });
    connect(quSisPar, &OracleDataSet::currentRowChanged, this, [this] { showInputs(); });
    connect(quSisPar, &OracleDataSet::recordChanged, this, [this] { showInputs(); });

    // The navigators: Next, Insert, Delete, Edit, Post and Cancel of the templates, Post
    // and Cancel of the values.
    using shell::DataNavigator;
    ui->dbnDefinicija->setDataSet(quSisPar);
    ui->dbnDefinicija->setVisibleButtons({DataNavigator::nbNext, DataNavigator::nbInsert, DataNavigator::nbDelete,
                                          DataNavigator::nbEdit, DataNavigator::nbPost, DataNavigator::nbCancel});
    ui->dbnVnos->setDataSet(quSisPar);
    ui->dbnVnos->setVisibleButtons({DataNavigator::nbPost, DataNavigator::nbCancel});

    shell::onClick(this, {{ui->btOsvezi, &TfmSistemskiParametri::btOsveziClick},
                          {ui->btVnosOsvezi, &TfmSistemskiParametri::btVnosOsveziClick},
                          {ui->btOsveziPartner, &TfmSistemskiParametri::btOsveziPartnerClick},
                          {ui->btKonec, &QDialog::reject}, {ui->btVnosKonec, &QDialog::reject}});
    connect(ui->pcParametri, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });

    // The values page first, with the template list.
    ui->pcParametri->setCurrentWidget(ui->tsVnos);
    page_ = ui->pcParametri->currentIndex();
    btOsveziClick();
    showInputs();
}

TfmSistemskiParametri::~TfmSistemskiParametri() = default;

// --- Refresh and copy ------------------------------------------------------------------------

void TfmSistemskiParametri::openOn(const QString& partner, const QString& filter)
{
    quSisPar->close();
    quSisPar->setVariable(QStringLiteral("partner"), partner);
    quSisPar->setVariable(QStringLiteral("vred"), filter + u'%');
    quSisPar->open();
}

void TfmSistemskiParametri::btOsveziClick()
{
    if (!leaveEditing())
        return;
    shell::ToolWindow::guarded([this] { openOn(sispar::kTemplatePartner, ui->edParam->text()); });
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    if (!leaveEditing())
        return;
    shell::ToolWindow::guarded([this] { openOn(ui->edPartnerVnos->text(), ui->edVnosParam->text()); });
}

void TfmSistemskiParametri::btOsveziPartnerClick()
{
    if (!leaveEditing() || !shell::commitOpenWorkFirst(*main.osOracle, nizComCur))
        return;
    try {
        openOn(sispar::kTemplatePartner, QString());
        copy_->copy(ui->edPartnerVnos->text(), *quSisPar);
        main.osOracle->commit();
    } catch (const ora::OracleError& e) {
        // The session held nothing else: only the copy's own rows go.
        if (main.osOracle->inTransaction())
            main.osOracle->rollback();
        shell::ToolWindow::reportError(e);
    }
    btVnosOsveziClick();
}

// --- Posting ---------------------------------------------------------------------------------

bool TfmSistemskiParametri::beforePost()
{
    if (!links_.writePending())
        return false;
    if (page_ == ui->pcParametri->indexOf(ui->tsVnos)) {
        auto text = [this](const char* field) { return quSisPar->fieldByName(QLatin1String(field)).asString(); };
        const QString values[3] = {text("PARAM_VRED1"), text("PARAM_VRED2"), text("PARAM_VRED3")};
        const QStringList messages = sispar::rowCheck(text("PARAM_VNOS_VREDNOSTI"), text("PARAM_TIP"),
                                                      text("PARAM_NABOR"), values, shell::shortDateFormat());
        for (const QString& message : messages)
            platform::showMessage(message);
        if (!messages.isEmpty())
            return false;
    }
    return !quSisPar->isModified() || shell::commitOpenWorkFirst(*main.osOracle, nizComCur);
}

bool TfmSistemskiParametri::leaveEditing() { return shell::leaveEditing(*quSisPar); }

void TfmSistemskiParametri::pageChanged(int index)
{
    if (index == page_)
        return;
    // The row being edited is posted on the terms of the page it was edited on.
    if (!leaveEditing()) {
        const QSignalBlocker block(ui->pcParametri);
        ui->pcParametri->setCurrentIndex(page_);
        return;
    }
    page_ = index;
}

void TfmSistemskiParametri::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // The user types the partner first.
    if (!event->spontaneous())
        ui->edPartnerVnos->setFocus();
}

void TfmSistemskiParametri::done(int result)
{
    if (!leaveEditing())
        return;
    ToolDialog::done(result);
}

// --- What the window shows ---------------------------------------------------------------------

void TfmSistemskiParametri::showInputs()
{
    sispar::Inputs in;
    if (quSisPar->isActive() && !quSisPar->isEmpty())
        in = sispar::inputsOf(quSisPar->fieldByName(QStringLiteral("PARAM_VNOS_VREDNOSTI")).asString());
    ui->laVred1->setVisible(in.value[0]);
    ui->edVred1->setVisible(in.value[0]);
    ui->laVred2->setVisible(in.value[1]);
    ui->edVred2->setVisible(in.value[1]);
    ui->laVred3->setVisible(in.value[2]);
    ui->edVred3->setVisible(in.value[2]);
    ui->laMemo->setVisible(in.memo);
    ui->meMemo->setVisible(in.memo);
}
