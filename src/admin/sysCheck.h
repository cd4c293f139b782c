#pragma once
// The system check window: checks the database server machine and the application
// schemas and writes two plain-text reports (syschecklogic.h): the newest backup history
// and the system report. While it runs, the state labels of the five checks turn red
// while their check runs, and their outcome labels show the result in green (fine) or
// red (a problem); a problem puts "!" into the report file's name. Only the window's
// labels follow the language setting; the reports are Slovenian.
//
// The check reads the database a step at a time on the window's runner
// (shell::StepRun), the labels showing its progress between the steps.
//
// The batch command SISTEM (batchSistem) fills the two names, sets the automatic flag
// and shows the window modally; its first showing starts the check through the start
// timer, and the window stays open until the user closes it (unattended, it closes when
// the check has ended, and so ends the batch command's wait).
#include "admin/syschecklogic.h"
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <memory>

class QLabel;
class QTimer;
namespace shell {
class StepRun;
}

namespace Ui {
class TfmSysCheck;
}

class TfmSysCheck : public shell::ToolWindow, private admin::syscheck::StateSink {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    explicit TfmSysCheck(MainContext& context, QWidget* parent = nullptr);
    ~TfmSysCheck() override;

    // Start: the whole check with the names of the two edits, step by step; checkEnded()
    // when it has ended.
    void btStartClick();
    void tiStartTimer();

    // The report names without their endings ("Save to:", "save SHRANI.SHR to:").
    QString edShrani() const;
    void setEdShrani(const QString& name);
    QString edShraniSHR() const;
    void setEdShraniSHR(const QString& name);

    // What the check reads of the machine (the program's stand-ins by default).
    void setEnvironment(std::unique_ptr<admin::syscheck::Environment> environment);

    // The batch command SISTEM: p1 the report file (default "a:\sistem.txt"), from whose
    // folder the report is named "SI" and the backup history "SH" with the organisation's
    // registration number.
    static void batchSistem(shell::BatchCall& call);

    QTimer* tiStart = nullptr;  // automatic mode: presses Start once
    bool pAuto = false;         // automatic mode

signals:
    void checkEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    QLabel* label(const char* name) const;
    void showCheckState(const char* label, admin::syscheck::StateColour colour,
                        const std::optional<QString>& text = {}) override;
    void markProblem(const char* label) override;

    std::unique_ptr<Ui::TfmSysCheck> ui;
    std::unique_ptr<admin::syscheck::Environment> environment_;
    bool autoStarted_ = false;
    shell::StepRun* steps_ = nullptr;
};
