#pragma once
// The job panel: the strip at the top of a job window that shows the job's row of
// DBA_JOBS in read-only (grey) edits and offers Start, Refresh, Kill and, where the
// window has one, Stop server. The logic is ServerJob (serverjob.h); a window gives the
// panel its ServerJob and reaches it through job():
//
//   panel->setJob(std::make_unique<admin::ServerJob>(context, admin::ServerJobConfig::monitor()));
//   panel->job().prepareStart = [this](OracleQuery& q) { q.setVariable("startnaUra", ...); };
//   connect(panel, &JobPanel::jobRefreshed, this, [this] { /* read the window's own data */ });
//
// The panel sets its captions for the context's language when it gets its job, shows only
// the columns of its window, shows the row after every refresh and then enables Start
// exactly when no job is found and Kill exactly when one is (before the first refresh
// both are enabled); Stop server is enabled only while a job is found. While a button's
// work or a Refresh runs (on the window's runner) the four buttons are disabled; while a
// kill waits for its server to end, a progress bar shows the wait and Stop (btStopWait)
// cuts it short. A server error of a button's work or a Refresh is shown in a message box
// and the window stays as it was.
#include "admin/serverjob.h"

#include <QWidget>
#include <memory>

namespace Ui {
class JobPanel;
}

class QLabel;
class QLineEdit;
class QPushButton;

class JobPanel : public QWidget {
    Q_OBJECT
public:
    explicit JobPanel(QWidget* parent = nullptr);
    ~JobPanel() override;

    void setJob(std::unique_ptr<admin::ServerJob> job);
    admin::ServerJob& job() const { return *job_; }

    // The controls, as the window's own code needs them.
    QPushButton* btStart() const;
    QPushButton* btStop() const;        // Stop server
    QPushButton* btJobRefresh() const;
    QPushButton* btStopJob() const;     // Kill
    QPushButton* btStopWait() const;    // ends the kill's wait for the server
    QLabel* laJobFailure() const;       // the lock window's failure text
    // The edit of a DBA_JOBS column (JOB, LOG_USER, ...); null for another column.
    QLineEdit* edit(const QString& column) const;

    // Refresh as the Refresh button does it (on the runner; a server error is shown);
    // `then` runs once the row has been read (see ServerJob::refreshJob).
    void refresh(std::function<void()> then = {});

signals:
    // After every refresh of the job row, whatever started it.
    void jobRefreshed();

private:
    void applyLanguage();
    void showJob();
    void showWait(int waited);
    // Runs a button's work; a server error is shown in a message box.
    void guarded(void (admin::ServerJob::*work)());

    std::unique_ptr<Ui::JobPanel> ui;
    std::unique_ptr<admin::ServerJob> job_;
};
