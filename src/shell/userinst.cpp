#include "shell/userinst.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"
#include "shell/sharedsession.h"
#include "shell/userinstlogic.h"
#include "ui_userinst.h"

namespace {

const shell::Statements statements = {
    {"quInstUsers",
     {"select xxx.*,xxx.rowid from zaqi_util.zaqi_inst xxx", "where inst_desc like :uporabnik"},
     {{"uporabnik", VariableType::String, "%"}}},
};

}  // namespace

TfmInstUsers::TfmInstUsers(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmInstUsers>())
{
    ui->setupUi(this);
    applyLanguage();

    quInstUsers = makeStatement<OracleDataSet>(statements, "quInstUsers", main.osOracle);
    quInstUsers->setRefreshAfterInsert(true);
    quInstUsers->setRefreshAfterUpdate(true);
    quInstUsers->setReadBuffer(1000);
    quInstUsers->setAutoEdit(false);
    quInstUsers->setCommitOnPost(true);
    quInstUsers->setBeforePost([this](OracleDataSet& ds) {
        return links_.writePending() && (!ds.isModified() || shell::commitOpenWorkFirst(*main.osOracle, nizComCur));
    });
    quInstUsers->setBeforeDelete([this](OracleDataSet&) { return shell::commitOpenWorkFirst(*main.osOracle, nizComCur); });
    ui->dbnInst->setDataSet(quInstUsers);

    for (QLineEdit* edit : {ui->edDesc, ui->edInstance, ui->edFilter})
        shell::typedInCapitals(edit);
    const std::pair<QWidget*, const char*> fields[] = {
        {ui->edDesc, "INST_DESC"},       {ui->edInstance, "INST_INSTANCE"}, {ui->edVersion, "INST_VERSION"},
        {ui->edCurrent, "INST_CURRENT"}, {ui->edLast, "INST_LAST"},         {ui->meFiles, "INST_FILES"},
        {ui->meInit, "INST_INIT"},       {ui->meOS, "INST_OS"},             {ui->meSave, "INST_SAVE"},
        {ui->meHints, "INST_HINTS"},
    };
    for (const auto& [control, field] : fields)
        links_.add(control, quInstUsers, QLatin1String(field));

    // The operating-system form goes into a row being edited when its page is shown.
    connect(ui->pcInst, &QTabWidget::currentChanged, this, [this] { fillOsTemplate(); });
    connect(quInstUsers, &OracleDataSet::stateChanged, this, [this] { fillOsTemplate(); });
    shell::onClick(this, {{ui->btRefresh, &TfmInstUsers::btRefreshClick}});

    guarded([this] { quInstUsers->open(); });
    ui->pcInst->setCurrentWidget(ui->tsParameters);
    ActiveControl = ui->edFilter;
}

TfmInstUsers::~TfmInstUsers() = default;

void TfmInstUsers::applyLanguage()
{
    const shell::SlovenianText slovenian[] = {
        {"laDesc", "Instalacija:"},
        {"laInstance", "Instanca:"},
        {"laVersion", "Verzija:"},
        {"laCurrent", "Zadnja verzija:"},
        {"laLast", "Zadnja instalacija:"},
        {"tsParameters", "Parametri"},
        {"tsInit", "Init.ora datoteka"},
        {"tsOS", "Operacijski sistem"},
        {"tsSave", "Arhiviranje"},
        {"tsHints", "Instalacijski dodatki"},
        {"btRefresh", "&Osveži"},
    };
    const shell::MessageText<TfmInstUsers> messages[] = {
        {&TfmInstUsers::nizFinish, "Finish Transaction!", "Finish Transaction!"},
        {&TfmInstUsers::nizComCur, "Commit current transaction?", "Shrani trenutno transakcijo?"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

void TfmInstUsers::btRefreshClick()
{
    ui->pcInst->setCurrentWidget(ui->tsParameters);
    if (main.osOracle->inTransaction()) {
        platform::showMessage(nizFinish);
        return;
    }
    if (!shell::leaveEditing(*quInstUsers))
        return;
    guarded([this] {
        quInstUsers->close();
        quInstUsers->setVariable(QStringLiteral("uporabnik"), userinst::filterPattern(ui->edFilter->text()));
        quInstUsers->open();
    });
}

void TfmInstUsers::fillOsTemplate()
{
    const OracleDataSet::State state = quInstUsers->state();
    if (ui->pcInst->currentWidget() != ui->tsOS ||
        (state != OracleDataSet::State::Edit && state != OracleDataSet::State::Insert))
        return;
    OracleField& os = quInstUsers->fieldByName(QStringLiteral("INST_OS"));
    if (os.isNull())
        os.setAsString(userinst::osTemplate());
}

bool TfmInstUsers::FormCloseQuery() { return shell::leaveEditing(*quInstUsers); }
