#include "admin/zaqiLog.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_zaqiLog.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

const shell::Statements statements = {
    {"quBeri",
     {"begin", "   :retNiz:=vlmr.pckOsnUtil.ZAQI_showLog(:leto,:mesec,:tip,:flt,:cas);", "end;"},
     {{"retNiz", VariableType::String, nullptr, ora::BindDirection::Out},
      {"leto"},
      {"mesec"},
      {"tip"},
      {"flt"},
      {"cas", VariableType::Integer}}},
    {"quLogDirPath", {"select val1_107  from vlmr.pr107par  where attr_007='LogDirPath'"}},
};

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

TfmZaqiLog::TfmZaqiLog(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmZaqiLog>())
{
    ui->setupUi(this);
    makeStatements(statements, main.osOracle, {{&quBeri, "quBeri"}, {&quLogDirPath, "quLogDirPath"}});

    // The columns' widths, wider where the font needs it for a date and a user name.
    const QFontMetrics metrics(ui->sgPrikaz->font());
    ui->sgPrikaz->setColumnWidth(0, std::max(118, metrics.horizontalAdvance(QStringLiteral(" 00.00.0000  00:00")) + 12));
    ui->sgPrikaz->setColumnWidth(1, std::max(64, metrics.horizontalAdvance(QStringLiteral("  KORNAB_00")) + 12));
    ui->sgPrikaz->setColumnWidth(2, 466);
    ui->sgPrikaz->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    ui->sgPrikaz->setRowCount(1);
    shell::typedInCapitals(ui->edFilter);
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmZaqiLog::btRefreshClick}});
    shell::onClick(this, {{ui->btSave, &TfmZaqiLog::btSaveClick}, {ui->btExit, &QWidget::close}});
    connect(ui->edTraja, &QLineEdit::editingFinished, this, &TfmZaqiLog::edTrajaExit);
    connect(ui->sgPrikaz, &QTableWidget::itemSelectionChanged, this, &TfmZaqiLog::sgPrikazClick);
    applyLanguage();

    // Month and year of today.
    const QDate today = QDate::currentDate();
    ui->edYear->setText(QString::number(today.year()));
    ui->edMonth->setText(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    autoStart = false;
    ui->cbKind->addItems(zaqilog::logKinds(main.currShowLogType));
    guarded([this] {
        quLogDirPath->open();
        const QString dir = quLogDirPath->isEmpty() ? QString() : quLogDirPath->field(0).asString();
        quLogDirPath->close();
        setWindowTitle(windowTitle() + QStringLiteral("     pot: ") + dir.toUpper());
    });
    ActiveControl = ui->cbKind;
}

TfmZaqiLog::~TfmZaqiLog() = default;

void TfmZaqiLog::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "Prikaži ZAQILOG datoteko"},
        {"laKind", "Tip:"},
        {"laYear", "Leto:"},
        {"laMonth", "Mesec:"},
        {"btRefresh", "Osveži"},
        {"btSave", "Shrani"},
        {"btExit", shell::shared::exit},
    };
    static const shell::MessageText<TfmZaqiLog> messages[] = {
        {&TfmZaqiLog::nizDecrease,
         "Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : UTL_FILE_DIR=xxxxx ",
         "Preveri obstoj datoteke ! (PR107PAR-LogDirPath  ali v INITxxx.ORA : UTL_FILE_DIR=xxxxx "},
        {&TfmZaqiLog::nizNotSaved, "The file %1 could not be written.", "Datoteke %1 ni mogoče zapisati."},
        {&TfmZaqiLog::nizCapped, "The log is too long: only its first %1 pieces are shown.",
         "Dnevnik je predolg: prikazanih je le prvih %1 kosov."},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
    if (main.slovenian()) {
        ui->sgPrikaz->setHorizontalHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Uporabnik"),
                                                 QStringLiteral("Akcija")});
    }
}

bool TfmZaqiLog::event(QEvent* event)
{
    const bool result = ToolWindow::event(event);
    // The automatic reading starts when the window shows, even where it is not activated.
    if (event->type() == QEvent::Show && autoStart)
        scheduleActivate();
    return result;
}

void TfmZaqiLog::FormActivate()
{
    if (!autoStart)
        return;
    autoStart = false;
    guarded([this] { btRefreshClick(); });
    ui->sgPrikaz->setFocus();
    // The log stays open for a person to read; unattended nobody is there.
    if (platform::unattended())
        close();
}

void TfmZaqiLog::edTrajaExit()
{
    ui->edTraja->setText(zaqilog::durationText(ui->edTraja->text()));
}

void TfmZaqiLog::btRefreshClick()
{
    if (reading_)
        return;
    edTrajaExit();
    quBeri->setVariable(QStringLiteral("leto"), ui->edYear->text());
    quBeri->setVariable(QStringLiteral("mesec"), ui->edMonth->text());
    quBeri->setVariable(QStringLiteral("tip"), ui->cbKind->currentText());
    quBeri->setVariable(QStringLiteral("flt"), ui->edFilter->text());
    quBeri->setVariable(QStringLiteral("cas"), ora::Value::integer(ui->edTraja->text().toInt()));
    OracleStatement::Prepared prepared = quBeri->prepare();
    auto result = std::make_shared<zaqilog::ReadResult>();
    reading_ = true;
    busy_.emplace();
    ui->btRefresh->setEnabled(false);
    const auto finish = [this, result](const RunOutcome& outcome) {
        reading_ = false;
        busy_.reset();
        ui->btRefresh->setEnabled(true);
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
        } else if (result->end == zaqilog::ReadEnd::NotReadable) {
            platform::showMessage(nizDecrease);
        } else {
            aOpisi = zaqilog::parseLog(result->text, ui->edMonth->text(), ui->edYear->text());
            showEntries();
            if (result->end == zaqilog::ReadEnd::Capped)
                platform::showMessage(nizCapped.arg(result->calls));
        }
        emit readingEnded();
    };
    try {
        runner()->run(
            main.osOracle,
            [prepared = std::move(prepared), result] {
                *result = zaqilog::collectPieces([&prepared] {
                    OracleStatement::Outcome outcome = OracleStatement::run(prepared);
                    if (outcome.error)
                        throw *outcome.error;
                    for (const ora::Bind& b : outcome.binds)
                        if (b.name.compare(QLatin1String("retNiz"), Qt::CaseInsensitive) == 0)
                            return b.value.isNull() ? QString() : b.value.asText();
                    return QString();
                });
            },
            finish);
    } catch (...) {
        reading_ = false;
        busy_.reset();
        ui->btRefresh->setEnabled(true);
        throw;
    }
}

void TfmZaqiLog::showEntries()
{
    QTableWidget* grid = ui->sgPrikaz;
    const QSignalBlocker quiet(grid);
    grid->clearContents();
    grid->setRowCount(std::max<int>(1, int(aOpisi.size())));
    for (int r = 0; r < int(aOpisi.size()); ++r) {
        grid->setItem(r, 0, cell(aOpisi[r].date));
        grid->setItem(r, 1, cell(aOpisi[r].user));
        grid->setItem(r, 2, cell(aOpisi[r].action));
    }
    grid->setCurrentCell(0, 0);
    sgPrikazClick();
}

void TfmZaqiLog::sgPrikazClick()
{
    const int row = ui->sgPrikaz->currentRow();
    const QString text = row >= 0 && row < int(aOpisi.size()) ? aOpisi[row].description : QString();
    ui->meOpis->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TfmZaqiLog::btSaveClick()
{
    QStringList headings;
    for (int c = 0; c < ui->sgPrikaz->columnCount(); ++c)
        headings << ui->sgPrikaz->horizontalHeaderItem(c)->text();
    const QStringList lines = zaqilog::savedLines(headings, aOpisi);
    const QString path = platform::saveFileName({QString(), QString(), QStringLiteral("*.txt"), QStringLiteral("txt"), QString()});
    if (path.isEmpty())
        return;
    if (!platform::writeTextLines(path, lines))
        platform::showMessage(nizNotSaved.arg(path));
}

// --- The batch command SHOWLOG -----------------------------------------------------------------

void TfmZaqiLog::batchShowLog(shell::BatchCall& call)
{
    auto* w = call.create<TfmZaqiLog>(QStringLiteral("TfmZaqiLog"));
    if (!w)
        return;
    w->ui->cbKind->setCurrentText(call.line.p1);
    w->autoStart = true;
    call.show(w, shell::Shown::Modal);
}
