#include "shell/sistemskiparametri.h"

#include "oracle/common/error.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "ui_sistemskiparametri.h"

#include <QTableView>

namespace {

const QString nizComCur = QStringLiteral("Shrani trenutno transakcijo?");

}  // namespace

TfmSistemskiParametri::TfmSistemskiParametri(MainContext& context, QWidget* parent)
    : QDialog(parent), context_(context), ui(std::make_unique<Ui::TfmSistemskiParametri>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    quSisPar = new OracleDataSet(context_.osOracle, this);
    quSisPar->setObjectName(QStringLiteral("quSisPar"));
    quSisPar->setSqlLines(sispar::sql::sisPar);
    quSisPar->declareVariable(QStringLiteral("partner"), VariableType::String);
    quSisPar->declareVariable(QStringLiteral("vred"), VariableType::String);
    quSisPar->setCommitOnPost(true);
    quSisPar->setBeforePost([this](OracleDataSet&) { return beforePost(); });
    quSisPar->setBeforeDelete(
        [this](OracleDataSet&) { return shell::commitOpenWorkFirst(*context_.osOracle, nizComCur); });
    connect(quSisPar, &OracleDataSet::newRecord, this, [this] {
        quSisPar->fieldByName(QStringLiteral("PARAM_PARTNER")).setAsString(sispar::kTemplatePartner);
        quSisPar->fieldByName(QStringLiteral("DATUMIPL")).setValue(ora::Value::date(ora::DateTime::fromParts(2011, 1, 1)));
        quSisPar->fieldByName(QStringLiteral("USER_IPL")).setAsString(QStringLiteral("VEL"));
    });
    copy_ = std::make_unique<sispar::TemplateCopy>(context_.osOracle);
    quPreveri = copy_->quPreveri;
    quInsert = copy_->quInsert;
    quUpdate = copy_->quUpdate;

    // Both grids on one data source and one current row.
    dsSisPar = new OracleDataSetModel(quSisPar, this);
    dsSisPar->setObjectName(QStringLiteral("dsSisPar"));
    ui->dbgDefinicija->setModel(dsSisPar);
    ui->dbgVnos->setModel(dsSisPar);
    ui->dbgVnos->setSelectionModel(ui->dbgDefinicija->selectionModel());
    dsSisPar->bindSelectionModel(ui->dbgDefinicija->selectionModel());
    connect(dsSisPar, &OracleDataSetModel::errorOccurred, this, [](const QString& message) {
        platform::showMessage(message);
    });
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

    // The value inputs and the navigators follow the current row and the state.
    for (auto signal : {&OracleDataSet::afterOpen, &OracleDataSet::afterClose, &OracleDataSet::recordsReset,
                        &OracleDataSet::afterScroll, &OracleDataSet::afterPost, &OracleDataSet::afterDelete})
        connect(quSisPar, signal, this, [this] {
            showInputs();
            updateNavigator();
        });
    connect(quSisPar, &OracleDataSet::currentRowChanged, this, [this] { showInputs(); });
    connect(quSisPar, &OracleDataSet::recordChanged, this, [this] { showInputs(); });
    connect(quSisPar, &OracleDataSet::stateChanged, this, [this] { updateNavigator(); });

    connect(ui->nbNext, &QToolButton::clicked, this, [this] { navigate([this] { quSisPar->next(); }); });
    connect(ui->nbInsert, &QToolButton::clicked, this, [this] { navigate([this] { quSisPar->insert(); }); });
    connect(ui->nbDelete, &QToolButton::clicked, this, [this] { navigate([this] { quSisPar->deleteRecord(); }); });
    connect(ui->nbEdit, &QToolButton::clicked, this, [this] { navigate([this] { quSisPar->edit(); }); });
    for (QToolButton* post : {ui->nbPost, ui->nbVnosPost})
        connect(post, &QToolButton::clicked, this, [this] { navigate([this] { quSisPar->post(); }); });
    for (QToolButton* cancel : {ui->nbCancel, ui->nbVnosCancel})
        connect(cancel, &QToolButton::clicked, this, [this] {
            navigate([this] {
                quSisPar->cancel();
                links_.showFields();
            });
        });

    connect(ui->btOsvezi, &QPushButton::clicked, this, [this] { btOsveziClick(); });
    connect(ui->btVnosOsvezi, &QPushButton::clicked, this, [this] { btVnosOsveziClick(); });
    connect(ui->btOsveziPartner, &QPushButton::clicked, this, [this] { btOsveziPartnerClick(); });
    connect(ui->btKonec, &QPushButton::clicked, this, [this] { reject(); });
    connect(ui->btVnosKonec, &QPushButton::clicked, this, [this] { reject(); });
    connect(ui->pcParametri, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });

    // The values page first, with the template list.
    ui->pcParametri->setCurrentWidget(ui->tsVnos);
    page_ = ui->pcParametri->currentIndex();
    btOsveziClick();
    showInputs();
    updateNavigator();
    ui->edPartnerVnos->setFocus();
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
    try {
        openOn(sispar::kTemplatePartner, ui->edParam->text());
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
    }
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    if (!leaveEditing())
        return;
    try {
        openOn(ui->edPartnerVnos->text(), ui->edVnosParam->text());
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
    }
}

void TfmSistemskiParametri::btOsveziPartnerClick()
{
    if (!leaveEditing() || !shell::commitOpenWorkFirst(*context_.osOracle, nizComCur))
        return;
    try {
        openOn(sispar::kTemplatePartner, QString());
        copy_->copy(ui->edPartnerVnos->text(), *quSisPar);
        context_.osOracle->commit();
    } catch (const ora::OracleError& e) {
        // The session held nothing else: only the copy's own rows go.
        if (context_.osOracle->inTransaction())
            context_.osOracle->rollback();
        platform::showMessage(e.message());
    }
    btVnosOsveziClick();
}

// --- Posting ---------------------------------------------------------------------------------

bool TfmSistemskiParametri::beforePost()
{
    try {
        links_.updateRecord();
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        return false;
    }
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
    return !quSisPar->isModified() || shell::commitOpenWorkFirst(*context_.osOracle, nizComCur);
}

void TfmSistemskiParametri::navigate(const std::function<void()>& action)
{
    const bool wasInTransaction = context_.osOracle->inTransaction();
    try {
        action();
    } catch (const ora::OracleError& e) {
        // A write that failed leaves no transaction of its own behind.
        if (!wasInTransaction && context_.osOracle->inTransaction())
            context_.osOracle->rollback();
        platform::showMessage(e.message());
    }
    updateNavigator();
}

bool TfmSistemskiParametri::leaveEditing()
{
    const OracleDataSet::State state = quSisPar->state();
    if (state != OracleDataSet::State::Edit && state != OracleDataSet::State::Insert)
        return true;
    bool left = false;
    navigate([&] { left = quSisPar->checkBrowseMode(); });
    return left;
}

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

void TfmSistemskiParametri::done(int result)
{
    if (!leaveEditing())
        return;
    QDialog::done(result);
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

void TfmSistemskiParametri::updateNavigator()
{
    const OracleDataSet::State state = quSisPar->state();
    const bool browsing = state == OracleDataSet::State::Browse;
    const bool editing = state == OracleDataSet::State::Edit || state == OracleDataSet::State::Insert;
    const bool row = browsing && !quSisPar->isEmpty();
    const bool modifiable = quSisPar->isActive() && quSisPar->canModify();
    ui->nbNext->setEnabled(row && (quSisPar->currentRow() < quSisPar->recordCount() - 1 || !quSisPar->allFetched()));
    ui->nbInsert->setEnabled(browsing && modifiable);
    ui->nbDelete->setEnabled(row && modifiable);
    ui->nbEdit->setEnabled(row && modifiable);
    for (QToolButton* b : {ui->nbPost, ui->nbCancel, ui->nbVnosPost, ui->nbVnosCancel})
        b->setEnabled(editing);
}
