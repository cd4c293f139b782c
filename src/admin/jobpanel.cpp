/*
 * Builds the job strip from its .ui form and drives it from the ServerJob handed over by setJob.
 * The job's callbacks repaint the row, the button states and the kill's wait bar. Each column's
 * edit and label are found by object name through kColumns. Button clicks run the job's work
 * through shell::ToolWindow::guarded, and do nothing until a job has been set.
 */
#include "admin/jobpanel.h"

#include "shell/toolwindow.h"
#include "ui_jobpanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The columns a panel can show, with their label and edit.
struct ColumnControls {
    const char* column;
    const char* label;  // none for WHAT
    const char* edit;
};

// Edits and labels are looked up by these object names, so each name must match an object of the
// .ui form.
constexpr ColumnControls kColumns[] = {
    {"JOB", "laJob", "edJob"},
    {"LOG_USER", "laUser", "edLogUser"},
    {"LAST_DATE", "laLastDate", "edLastDate"},
    {"NEXT_DATE", "laNextDate", "edNextDate"},
    {"BROKEN", "laBroken", "edBroken"},
    {"WHAT", nullptr, "edWhat"},
    {"FAILURES", "laFailures", "edFailures"},
    {"TOTAL_TIME", "laTotalTime", "edTotalTime"},
};

}  // namespace

JobPanel::JobPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::JobPanel>())
{
    ui->setupUi(this);
    for (const ColumnControls& c : kColumns) {
        QLineEdit* e = findChild<QLineEdit*>(QLatin1String(c.edit));
        // Base takes the window colour, so the edits look grey like read-only fields.
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    }
    connect(ui->btJobRefresh, &QPushButton::clicked, this, [this] { refresh(); });
    connect(ui->btStart, &QPushButton::clicked, this, [this] { guarded(&admin::ServerJob::btStartClick); });
    connect(ui->btStopJob, &QPushButton::clicked, this, [this] { guarded(&admin::ServerJob::btStopJobClick); });
    connect(ui->btStop, &QPushButton::clicked, this, [this] { guarded(&admin::ServerJob::btStopClick); });
    // Stops the wait for the server and disables itself; showWait enables it again when a new wait
    // starts at 0.
    connect(ui->btStopWait, &QPushButton::clicked, this, [this] {
        if (job_)
            job_->stopWaiting();
        ui->btStopWait->setEnabled(false);
    });
    // -1 hides the wait bar and its Stop until a kill waits.
    showWait(-1);
}

JobPanel::~JobPanel() = default;

void JobPanel::setJob(std::unique_ptr<admin::ServerJob> job)
{
    job_ = std::move(job);
    // The callbacks capture `this`. The panel owns the job, so the job is destroyed together with
    // the panel.
    job_->afterRefresh = [this] {
        showJob();
        emit jobRefreshed();
    };
    job_->busyChanged = [this](bool) { showJob(); };
    job_->waiting = [this](int waited) { showWait(waited); };
    const admin::ServerJobConfig& c = job_->config();
    for (const ColumnControls& col : kColumns) {
        // A column missing from shownColumns hides its edit and, except for WHAT, its label.
        const bool shown = c.shownColumns.contains(QLatin1String(col.column));
        findChild<QLineEdit*>(QLatin1String(col.edit))->setVisible(shown);
        if (col.label)
            findChild<QLabel*>(QLatin1String(col.label))->setVisible(shown);
    }
    if (c.failuresInRed) {
        QPalette p = ui->edFailures->palette();
        p.setColor(QPalette::Text, Qt::red);
        ui->edFailures->setPalette(p);
    }
    ui->laJobFailure->setVisible(c.failureLabel);
    ui->laJobFailure->clear();
    // Stop server is shown only for a job configured with stop lines.
    ui->btStop->setVisible(!c.stopLines.isEmpty());
    applyLanguage();
    showJob();
}

void JobPanel::applyLanguage()
{
    const admin::ServerJobConfig& c = job_->config();
    const bool sl = job_->slovenian();
    // An empty text keeps the caption from the .ui form.
    auto set = [sl](auto* control, const admin::Bilingual& text) {
        if (!text.isEmpty())
            control->setText(text.in(sl));
    };
    set(ui->laJob, c.jobLabel);
    set(ui->laUser, c.userLabel);
    set(ui->laBroken, c.brokenLabel);
    set(ui->laLastDate, c.lastDateLabel);
    set(ui->laNextDate, c.nextDateLabel);
    set(ui->laFailures, c.failuresLabel);
    set(ui->laTotalTime, c.totalTimeLabel);
    set(ui->btStart, c.startCaption);
    set(ui->btStop, c.stopCaption);
    set(ui->btJobRefresh, c.refreshCaption);
    set(ui->btStopJob, c.killCaption);
    ui->btStopWait->setText(job_->nizStopWait);
}

void JobPanel::showJob()
{
    for (const ColumnControls& c : kColumns)
        findChild<QLineEdit*>(QLatin1String(c.edit))->setText(job_->value(QLatin1String(c.column)));
    // Shows the start of the long WHAT text instead of its end.
    ui->edWhat->setCursorPosition(0);
    const bool known = job_->refreshed();
    const bool idle = !job_->busy();
    // Before the first refresh (known is false) Start and Kill are both enabled; after it, the
    // running flag enables exactly one of them.
    ui->btStart->setEnabled(idle && (!known || !job_->p_jobIsRunning));
    ui->btStopJob->setEnabled(idle && (!known || job_->p_jobIsRunning));
    // Stop server only with a job whose server reads the message.
    ui->btStop->setEnabled(idle && job_->jobFound());
    ui->btJobRefresh->setEnabled(idle);
}

void JobPanel::showWait(int waited)
{
    const bool on = waited >= 0;
    ui->pbServerEnd->setVisible(on);
    ui->btStopWait->setVisible(on);
    if (!on)
        return;
    // Each wait starts at 0, which enables Stop again after its earlier click.
    if (waited == 0)
        ui->btStopWait->setEnabled(true);
    // The bar runs from 0 to the job's serverEndWait.
    ui->pbServerEnd->setRange(0, job_->serverEndWait);
    ui->pbServerEnd->setValue(waited);
}

void JobPanel::refresh(std::function<void()> then)
{
    // Nothing happens before setJob; `then` goes to refreshJob to run after the row is read.
    if (job_)
        shell::ToolWindow::guarded([&] { job_->refreshJob(std::move(then)); });
}

void JobPanel::guarded(void (admin::ServerJob::*work)())
{
    if (job_)
        shell::ToolWindow::guarded([&] { ((*job_).*work)(); });
}

QPushButton* JobPanel::btStart() const { return ui->btStart; }
QPushButton* JobPanel::btStop() const { return ui->btStop; }
QPushButton* JobPanel::btJobRefresh() const { return ui->btJobRefresh; }
QPushButton* JobPanel::btStopJob() const { return ui->btStopJob; }
QPushButton* JobPanel::btStopWait() const { return ui->btStopWait; }
QLabel* JobPanel::laJobFailure() const { return ui->laJobFailure; }

QLineEdit* JobPanel::edit(const QString& column) const
{
    for (const ColumnControls& c : kColumns)
        if (column == QLatin1String(c.column))
            return findChild<QLineEdit*>(QLatin1String(c.edit));
    return nullptr;
}
