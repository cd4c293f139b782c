#pragma once
// The grants window: rights on all objects of one owner whose names match a pattern and
// whose types occur in a type list are granted to or revoked from a user or a role, in
// one PL/SQL block on the main session. Tables get the rights of the rights field, every
// other object EXECUTE. A statement that fails for one object does not stop the run; the
// block returns "OK" or the names of the objects that failed (at most 51, then a
// "more than 50" line). When the owner is the connected user the block runs each
// statement itself; for any other owner it hands each one to the owner's DODELIPRAVICE.
//
// The block runs on the window's worker (shell::StepRun): the window stays responsive and
// shows "WORKING" while it lasts, Start is off until it has ended, and closing the window
// breaks it.
//
// Automatic mode (the batch command GRANT, batchGrant): the first showing starts the start
// timer; at its tick the window runs once and closes when the run succeeded. A failed run
// keeps the window open with its failures (a run over hosted installations closes it and
// marks the installation failed) and the program open after the batch. A window closed
// before its run has ended fails the command.
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class OracleQuery;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;

namespace shell {
class StepRun;
}

namespace Ui {
class TfmGrantAll;
}

// The block's text and the checks around it, without a window.
namespace grants {

// The block for another owner with the owner's name, as a statement writes it
// (shell::sqlName), in place of its placeholder.
QStringList blockForOwner(const QStringList& block, const QString& owner);
// The block's result as the failure memo shows it: one object per line.
QString resultLines(const QString& result);

}  // namespace grants

class TfmGrantAll : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool pAuto MEMBER pAuto)
public:
    explicit TfmGrantAll(MainContext& context, QWidget* parent = nullptr);
    ~TfmGrantAll() override;

    // --- Components --------------------------------------------------------------------
    QTimer* tiAuto = nullptr;
    OracleQuery* quPravice = nullptr;               // the block for the connected user's objects
    OracleQuery* quPraviceRazlicenUser = nullptr;   // the block for another owner's objects

    // --- State -------------------------------------------------------------------------
    bool pAuto = false;       // automatic mode, set by the batch command
    bool pCloseAlways = false;  // automatic mode closes also after a failed run (hosted run)

    // "Start": one run with the fields as they stand, on the worker.
    void btGranteeClick();
    bool isRunning() const;
    // The last run's result ("OK", the failure list or the server's message).
    QString lastResult() const { return lastResult_; }
    bool lastRunOk() const;

    // The batch command GRANT (registered by the program).
    static void batchGrant(shell::BatchCall& call);

signals:
    // An automatic run has ended (ok: the result was "OK").
    void autoRunEnded(bool ok, const QString& result);

protected:
    void showEvent(QShowEvent* event) override;
    void FormClose() override;

private:
    void applyLanguage();
    void tiAutoTimer();
    // A run with the fields as they stand; ended, when given, hears of its end (not when
    // the window closed meanwhile).
    void startRun(std::function<void()> ended);
    void showResult(const QString& result);
    void showFailures(bool on);

    std::unique_ptr<Ui::TfmGrantAll> ui;
    shell::StepRun* steps_ = nullptr;
    QString lastResult_;
};
