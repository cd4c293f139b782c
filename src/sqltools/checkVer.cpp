#include "sqltools/checkVer.h"

#include "oracle/oracledataset.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "ui_checkVer.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kEndDelayMs = 100;
const QString kAllTypes = QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");

const std::vector<shell::StatementVariable> ownerVariable = {{"upor", VariableType::String}};

const shell::Statements statements = {
    {"quObjekti",
     {"select object_type,object_name,timestamp  from all_objects", "where owner=:upor and",
      "object_type in ('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY')",
      "order by object_type,object_name"},
     ownerVariable},
    {"quVerObjekti",
     {"select name,type,text from dba_source", "where owner=:upor", "and instr(text,'ZAQI_VERSION')<>0",
      "order by type,name"},
     ownerVariable},
    {"quVerTrigger",
     {"select trigger_name,trigger_body from dba_triggers", "where owner=:upor", "order by trigger_name"},
     ownerVariable},
};

const shell::SlovenianText slovenianTexts[] = {
    {"", "PREVERJANJE VERZIJ PL/SQL OBJEKTOV"},
    {"tsCheckVersion", "Testiranje verzije"},
    {"laOwner", "Lastnik:"},
    {"laVerFile", "Datoteka:"},
    {"laType", "Tip:"},
    {"btStart", "&Primerjaj"},
    {"brShowVersion", "&Verzije"},
    {"btCrVerFile", "&Kreiraj dat."},
    {"cbTimestamp", "Časovna primerjava"},
    {"btExit", "&Izhod"},
};

const shell::MessageText<TfmCheckVersion> messageTexts[] = {
    {&TfmCheckVersion::nizPreparing, "PREPARING", "PRIPRAVLJAM"},
    {&TfmCheckVersion::nizCreating, "CREATING", "KREIRAM"},
    {&TfmCheckVersion::nizNeObstaja, "not EXIST", "ne OBSTAJA"},
    {&TfmCheckVersion::nizPrep, "File is Prepared", "Datoteka je pripravljena"},
    {&TfmCheckVersion::MessCre, "Creating New Version File. Are You Sure?",
     "Kreiranje nove verzije. Ali si prepričan?"},
    {&TfmCheckVersion::nizEnaka, "Object Versions are Equal", "Verzije objektov so enake!"},
    {&TfmCheckVersion::nizNoFile, "Define the version file!", "Določi datoteko verzij!"},
};

}  // namespace

TfmCheckVersion::TfmCheckVersion(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmCheckVersion>())
{
    ui->setupUi(this);
    ActiveControl = ui->edOwner;
    shell::typedInCapitals(ui->edOwner);
    shell::typedInCapitals(ui->edType);
    ui->sgRes->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->sgRes->setColumnWidth(0, 120);
    ui->sgRes->setColumnWidth(1, 220);
    ui->sgRes->setColumnWidth(2, 130);
    ui->sgRes->verticalHeader()->setDefaultSectionSize(ui->sgRes->fontMetrics().height() + 6);

    makeStatements(statements, main.osOracle, {
        {&quObjekti, "quObjekti"}, {&quVerObjekti, "quVerObjekti"}, {&quVerTrigger, "quVerTrigger"}});

    steps_ = new shell::StepRun(this);
    tiEnd = new QTimer(this);
    tiEnd->setObjectName(QStringLiteral("tiEnd"));
    tiEnd->setInterval(kEndDelayMs);
    tiEnd->setSingleShot(true);
    connect(tiEnd, &QTimer::timeout, this, &QWidget::close);

    shell::onClick(this, {{ui->btStart, &TfmCheckVersion::btStartClick},
                          {ui->brShowVersion, &TfmCheckVersion::brShowVersionClick},
                          {ui->btCrVerFile, &TfmCheckVersion::btCrVerFileClick}, {ui->btExit, &QWidget::close}});
    // Leaving a field keeps its text for the next window (the settings dialog stores it).
    // (Leaving a field also happens while the window is being destroyed: the handlers
    // reach only the field and the context.)
    auto keep = [this](QLineEdit* edit, QString MainContext::*setting) {
        MainContext* context = &main;
        connect(edit, &QLineEdit::editingFinished, edit, [context, edit, setting] { context->*setting = edit->text(); });
    };
    keep(ui->edOwner, &MainContext::currVerOwner);
    keep(ui->edVerFile, &MainContext::currVerFile);
    keep(ui->edType, &MainContext::currVerType);

    applyLanguage();
    pUser = main.currVerOwner.toUpper();
    pFile = main.currVerFile;
    pObjects = main.currVerType;
    if (!main.currVerType.isEmpty())
        ui->edType->setText(main.currVerType);
    resetGrid();
}

TfmCheckVersion::~TfmCheckVersion() = default;

void TfmCheckVersion::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
    if (main.slovenian())
        ui->sgRes->setHorizontalHeaderLabels({QStringLiteral("Tip objekta"), QStringLiteral("Ime Objekta"),
                                          QString::fromUtf8("Pričakovana verzija"), QStringLiteral("Verzija")});
}

// --- Activation --------------------------------------------------------------------------------

void TfmCheckVersion::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    if (!firstTime)
        return;
    firstTime = false;
    // The work starts once the window is on the screen.
    QTimer::singleShot(0, this, [this] { firstActivation(); });
}

void TfmCheckVersion::firstActivation()
{
    ui->laStat->clear();
    ui->edOwner->setText(pUser);
    ui->edVerFile->setText(pFile);
    if (!pObjects.isEmpty() && pObjects != QLatin1String("ALL"))
        ui->edType->setText(pObjects);
    else
        pObjects = kAllTypes;
    resetGrid();
    if (pAuto) {
        vseOK = false;
        compare([this] {
            // A failed check stays open for a person; unattended nobody is there.
            if (vseOK || platform::unattended())
                tiEnd->start();
        });
    }
}

void TfmCheckVersion::FormClose() { tiEnd->stop(); }

// --- Reading the database ----------------------------------------------------------------------

void TfmCheckVersion::readDatabase(std::function<void(bool read)> then)
{
    const QString owner = ui->edOwner->text();
    const QString types = ui->edType->text();
    aVerzije.clear();
    // The owner's objects, the marker lines of their sources, the trigger bodies: one
    // dataset a step, each taken in as it comes.
    using Take = std::function<void()>;
    struct Read {
        OracleDataSet* dataSet;
        Take take;
    };
    auto reads = std::make_shared<std::vector<Read>>(std::vector<Read>{
        {quObjekti,
         [this, types] {
             for (quObjekti->first(); !quObjekti->eof() && !quObjekti->isEmpty(); quObjekti->next()) {
                 const QString type = quObjekti->fieldByName(QStringLiteral("OBJECT_TYPE")).asString();
                 if (!checkver::typeChosen(type, types))
                     continue;
                 checkver::VerRecord r;
                 r.type = type;
                 r.name = quObjekti->fieldByName(QStringLiteral("OBJECT_NAME")).asString();
                 r.timestamp = quObjekti->fieldByName(QStringLiteral("TIMESTAMP")).asString();
                 aVerzije.push_back(r);
             }
         }},
        {quVerObjekti,
         [this] {
             for (quVerObjekti->first(); !quVerObjekti->eof() && !quVerObjekti->isEmpty(); quVerObjekti->next())
                 checkver::setVersion(
                     aVerzije, quVerObjekti->fieldByName(QStringLiteral("TYPE")).asString(),
                     quVerObjekti->fieldByName(QStringLiteral("NAME")).asString(),
                     checkver::markerVersion(quVerObjekti->fieldByName(QStringLiteral("TEXT")).asString()));
         }},
        {quVerTrigger,
         [this] {
             for (quVerTrigger->first(); !quVerTrigger->eof() && !quVerTrigger->isEmpty(); quVerTrigger->next()) {
                 const QString version =
                     checkver::triggerVersion(quVerTrigger->fieldByName(QStringLiteral("TRIGGER_BODY")).asString());
                 if (!version.isEmpty())
                     checkver::setVersion(aVerzije, QStringLiteral("TRIGGER"),
                                          quVerTrigger->fieldByName(QStringLiteral("TRIGGER_NAME")).asString(),
                                          version);
             }
         }},
    });
    auto next = std::make_shared<size_t>(0);
    steps_->start(
        [this, reads, next, owner]() -> std::optional<shell::StepRun::Step> {
            if (*next >= reads->size())
                return std::nullopt;
            const Read& read = (*reads)[(*next)++];
            read.dataSet->close();
            read.dataSet->setVariable(QStringLiteral("upor"), owner);
            return shell::StepRun::open(read.dataSet, [read](const RunOutcome& outcome) {
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                read.take();
                read.dataSet->close();
                return true;
            });
        },
        [this, then = std::move(then)](bool completed) {
            ui->laStat->clear();
            then(completed);
        });
}

// --- The grid ----------------------------------------------------------------------------------

void TfmCheckVersion::resetGrid()
{
    ui->sgRes->setRowCount(0);
    ui->sgRes->hide();
}

void TfmCheckVersion::showRows(const std::vector<checkver::ResultRow>& rows)
{
    ui->sgRes->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const checkver::ResultRow& r = rows[size_t(i)];
        const QString cells[] = {r.type, r.name, r.expected, r.actual};
        for (int c = 0; c < 4; ++c)
            ui->sgRes->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    ui->sgRes->show();
}

std::vector<checkver::ResultRow> TfmCheckVersion::shownRows() const
{
    std::vector<checkver::ResultRow> rows;
    if (ui->sgRes->isHidden())
        return rows;
    auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = ui->sgRes->item(row, column);
        return item ? item->text() : QString();
    };
    for (int i = 0; i < ui->sgRes->rowCount(); ++i)
        rows.push_back({cell(i, 0), cell(i, 1), cell(i, 2), cell(i, 3)});
    return rows;
}

// --- The operations ----------------------------------------------------------------------------

// One read at a time: a press while the database is read starts nothing.
void TfmCheckVersion::btStartClick()
{
    if (!steps_->isRunning())
        compare({});
}

void TfmCheckVersion::compare(std::function<void()> done)
{
    resetGrid();
    const QString file = ui->edVerFile->text().trimmed();
    if (file.isEmpty()) {
        platform::showMessage(nizNoFile);
        if (done)
            done();
        return;
    }
    ui->laStat->setText(nizPreparing);
    // A read that failed has said why.
    readDatabase([this, file, done](bool read) {
        if (read)
            compareWithFile(file);
        if (done)
            done();
    });
}

void TfmCheckVersion::compareWithFile(const QString& file)
{
    const std::optional<QStringList> lines = platform::readTextLines(file);
    if (!lines) {
        platform::showMessage(QStringLiteral("Cannot open file \"%1\".").arg(file));
        return;
    }
    const std::vector<checkver::ResultRow> rows =
        checkver::compare(aVerzije, *lines, ui->edType->text(), ui->cbTimestamp->isChecked(), nizNeObstaja);
    if (!rows.empty()) {
        showRows(rows);
        // The batch's operator learns which objects differ (the window shows them).
        if (pAuto) {
            QStringList differing;
            for (const checkver::ResultRow& r : rows)
                differing << r.type + u' ' + r.name + QStringLiteral(" (expected ") + r.expected +
                                 QStringLiteral(", found ") + r.actual + u')';
            platform::writeStandardError(QString::number(rows.size()) +
                                         QStringLiteral(" object(s) differ from the version file: ") +
                                         differing.join(QStringLiteral(", ")));
        }
        return;
    }
    if (pAuto) {
        main.VersionOK = true;
        vseOK = true;
    } else {
        platform::showMessage(nizEnaka);
    }
}

void TfmCheckVersion::brShowVersionClick()
{
    if (steps_->isRunning())
        return;
    resetGrid();
    ui->laStat->setText(nizPreparing);
    readDatabase([this](bool read) {
        if (read)
            showRows(checkver::versionRows(aVerzije, ui->edType->text()));
    });
}

void TfmCheckVersion::btCrVerFileClick()
{
    if (steps_->isRunning())
        return;
    const QString file = ui->edVerFile->text().trimmed();
    if (file.isEmpty()) {
        platform::showMessage(nizNoFile);
        return;
    }
    if (!messageDialogYes(MessCre, platform::DialogType::Notice))
        return;
    ui->laStat->setText(nizCreating);
    readDatabase([this, file](bool read) {
        if (!read)
            return;
        if (!platform::writeTextLines(file, checkver::verFileLines(aVerzije, ui->edType->text()))) {
            platform::showMessage(QStringLiteral("Cannot create file \"%1\".").arg(file));
            return;
        }
        platform::showMessage(nizPrep);
    });
}

// --- The batch command -------------------------------------------------------------------------

void TfmCheckVersion::batchVersion(shell::BatchCall& call)
{
    auto* w = call.create<TfmCheckVersion>(QStringLiteral("TfmCheckVersion"));
    if (!w)
        return;
    w->pFile = call.line.p1 + QStringLiteral(".VER");
    w->pUser = call.line.p2;
    w->pObjects = call.line.p3.isEmpty() ? QStringLiteral("ALL") : call.line.p3;
    w->pAuto = true;
    call.show(w, shell::Shown::Modal);
}
