/*
 * A window that runs the system and database check. SystemCheck hands out one data set read at a
 * time, and each read runs as a step on the window's StepRun. The window receives state updates as
 * the StateSink and shows them on its labels, then puts the report in meVhod when the work ends.
 * The batch command opens the window modally with pAuto set; the first show then starts the check
 * through a 100 ms single-shot timer, and when unattended the window closes on checkEnded.
 * setEnvironment swaps the environment the check is given.
 */
#include "admin/sysCheck.h"

#include "platform/messages.h"
#include "shell/batch.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "ui_sysCheck.h"

#include <QPushButton>
#include <QTimer>

using admin::syscheck::StateColour;

namespace {

// The pause between the window's first show and the automatic start.
constexpr int kStartDelayMs = 100;
// The batch command's report file when it names none; also the window's first names.
const QString kDefaultReport = QStringLiteral("a:\\sistem.txt");

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// The names of the state labels' outcome labels and the closing label, blank at start.
const char* const kOutcomeLabels[] = {"laDatotekaShrOpoz",         "laOracleOpoz", "laZasedenostOpoz",
                                      "laUkinjeniKonstraintiOpoz", "laZapisiOpoz", "laKonec"};

}  // namespace

TfmSysCheck::TfmSysCheck(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent),
      ui(std::make_unique<Ui::TfmSysCheck>()),
      environment_(std::make_unique<admin::syscheck::Environment>())
{
    ui->setupUi(this);
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setInterval(kStartDelayMs);
    tiStart->setSingleShot(true);
    connect(tiStart, &QTimer::timeout, this, [this] { tiStartTimer(); });
    steps_ = new shell::StepRun(this);
    shell::onClick(this, {{ui->btStart, &TfmSysCheck::btStartClick}, {ui->btExit, &QWidget::close}});
    for (const char* name : kOutcomeLabels)
        label(name)->clear();
    pAuto = false;
    // The organization number goes into both report names, one marked "SI" and one "SH".
    const QString number = main.GetParam107(QStringLiteral("aiOrganizationBPI"));
    ui->edShrani->setText(shell::buildBatchFileName(kDefaultReport, QStringLiteral("SI"), number));
    ui->edShraniSHR->setText(shell::buildBatchFileName(kDefaultReport, QStringLiteral("SH"), number));
    applyLanguage();
    ActiveControl = ui->btStart;
}

TfmSysCheck::~TfmSysCheck() = default;

void TfmSysCheck::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "ORACLE - pregled"},
        {"laNaslov", "PREGLED SISTEMA,ORACLE BAZE"},
        {"laDatotekaShr", "Datoteka za iskanje (SHRANI.SHR)"},
        {"laZasedenost", "Zasedenost diskov"},
        {"laUkinjeniKonstrainti", "Ukinjeni konstrainti"},
        {"laZapisi", "Število zapisov v tabelah"},
        {"laShrani", "Shrani v:"},
        {"laShraniSHR", "SHRANI.SHR kopiraj v:"},
        {"btStart", "&Začni"},
        {"btExit", "&Konec"},
    };
    shell::applyLanguage<TfmSysCheck>(this, main.slovenian(), slovenian);
}

QString TfmSysCheck::edShrani() const { return ui->edShrani->text(); }
void TfmSysCheck::setEdShrani(const QString& name) { ui->edShrani->setText(name); }
QString TfmSysCheck::edShraniSHR() const { return ui->edShraniSHR->text(); }
void TfmSysCheck::setEdShraniSHR(const QString& name) { ui->edShraniSHR->setText(name); }

void TfmSysCheck::setEnvironment(std::unique_ptr<admin::syscheck::Environment> environment)
{
    environment_ = std::move(environment);
}

QLabel* TfmSysCheck::label(const char* name) const
{
    auto* l = findChild<QLabel*>(QLatin1String(name));
    Q_ASSERT(l);
    return l;
}

// With no text the label keeps its current text; the colour is red, green, or the window's own
// text colour.
void TfmSysCheck::showCheckState(const char* name, StateColour colour, const std::optional<QString>& text)
{
    QLabel* l = label(name);
    if (text)
        l->setText(*text);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour == StateColour::Red     ? kRed
                                           : colour == StateColour::Green ? kGreen
                                                                          : this->palette().color(QPalette::WindowText));
    l->setPalette(palette);
}

void TfmSysCheck::markProblem(const char* name)
{
    QLabel* l = label(name);
    QPalette palette = l->palette();
    palette.setColor(QPalette::Window, kRed);
    l->setPalette(palette);
    // The red Window colour only paints with auto-fill on; btStartClick turns it off again.
    l->setAutoFillBackground(true);
}

void TfmSysCheck::btStartClick()
{
    // A click while a check is under way does nothing.
    if (steps_->isRunning())
        return;
    ui->btStart->setEnabled(false);
    for (const char* name : kOutcomeLabels) {
        label(name)->clear();
        label(name)->setAutoFillBackground(false);
    }
    ui->meVhod->clear();
    // The check's reads one a step on the runner; the labels repaint between them.
    admin::syscheck::StateSink& sink = *this;
    // Shared so the step callbacks keep the check alive until the finishing callback has run.
    auto check = std::make_shared<admin::syscheck::SystemCheck>(main, *environment_, sink);
    check->begin(edShrani(), edShraniSHR());
    steps_->start(
        [check]() -> std::optional<shell::StepRun::Step> {
            // When the check has no more reads, the work ends.
            std::optional<admin::syscheck::SystemCheck::Read> read = check->next();
            if (!read)
                return std::nullopt;
            return shell::StepRun::open(read->dataSet, [read = *read](const RunOutcome& outcome) {
                // A read without a failure handler shows the server's message; a read with one
                // hands the failure to that handler instead.
                if (!outcome.ok && !read.failed) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                return ToolWindow::guarded([&] { outcome.ok ? read.rows() : read.failed(); });
            });
        },
        [this, check](bool) {
            // Runs when the work ends: it fills the report, enables Start again and emits
            // checkEnded, which the unattended close waits for.
            ui->meVhod->setPlainText(check->report.join(u'\n'));
            ui->btStart->setEnabled(true);
            emit checkEnded();
        });
}

void TfmSysCheck::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Once: the window may be shown again while it works.
    if (pAuto && !autoStarted_) {
        autoStarted_ = true;
        tiStart->start();
    }
}

void TfmSysCheck::tiStartTimer()
{
    tiStart->stop();
    // The report stays open for a person to read; unattended nobody is there.
    if (platform::unattended())
        connect(this, &TfmSysCheck::checkEnded, this, &QWidget::close, Qt::SingleShotConnection);
    btStartClick();
}

void TfmSysCheck::batchSistem(shell::BatchCall& call)
{
    auto* w = call.create<TfmSysCheck>(QStringLiteral("TfmSysCheck"));
    // When no window is created, the batch line does nothing.
    if (!w)
        return;
    // When the batch line names no file, the default report name is used, marked "SI" and "SH" as
    // in the constructor.
    const QString file = call.line.p1.isEmpty() ? kDefaultReport : call.line.p1;
    w->pAuto = true;
    w->setEdShrani(call.batchFileName(file, QStringLiteral("SI")));
    w->setEdShraniSHR(call.batchFileName(file, QStringLiteral("SH")));
    call.show(w, shell::Shown::Modal);
}
