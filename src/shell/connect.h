#pragma once
// The login dialog: every logon of the program goes through it, that of the main
// session osOracle and that of a worksheet's own session.
//
// The caller creates the dialog with the application context, sets doaOracle (the
// session to log on) and connForm (the window whose caption shows the new connection),
// and shows it modally with execLogon(); afterwards it reads only doaOracle's state. The
// dialog frees itself when it closes. execLogon() starts tiAuto (the dialog then presses
// Connect by itself one second later) when the caller asks for it (the main window's
// pAutoG, which also disables cbConnect, "Save") and in every unattended run
// (platform::unattended()), where a failed logon makes the dialog give up as Exit does:
// no logon waits for a person who is not there. A logon to an alias of instance.txt
// offers that alias as it is written (offeredAlias) also when the client does not list
// it.
//
// The dialog always shows the main window's identity (the context's connUser, password
// and connServer). Connect logs doaOracle on with the typed user and password, the logon
// database that the alias map TNSNAMES.INI gives for the chosen alias, and SYSDBA when
// that box is ticked. A failure shows "ACCESS DENIED " (Slovenian "NEDOVOLJEN DOSTOP "),
// two line breaks and the server's message, and the dialog stays open. On success:
// currOwner follows the logon user; with "Save" ticked the user and alias go to
// MONITOR.INI and the password to the password store; for the main session the
// connection identity of the main window changes, for another session the caption of
// connForm (a tool window's base caption sCaption, else its caption, then
// "  (USER@ALIAS)"). A failed write of MONITOR.INI is reported. Exit ends the program
// when the dialog serves the main session and only closes the dialog otherwise.
//
// The logon runs off the interface thread (OracleLogon): meanwhile the fields and
// Connect are disabled, a progress bar runs and Cancel (also Esc or closing the dialog)
// gives the logon up, the session stays logged off and the dialog stays open for
// another try; Exit gives it up and then exits as above.
#include "shell/tooldialog.h"

#include <QPointer>
#include <memory>

class OracleLogon;
class OracleSession;
class QCheckBox;
class QTimer;

namespace Ui {
class TfmConnect;
}

class TfmConnect : public shell::ToolDialog {
    Q_OBJECT
public:
    explicit TfmConnect(MainContext& context, QWidget* parent = nullptr);
    ~TfmConnect() override;

    OracleSession* doaOracle = nullptr;
    QPointer<QWidget> connForm;
    QString napakaConn;  // prefix of the logon error

    QTimer* tiAuto = nullptr;      // 1000 ms, off: presses Connect once
    QCheckBox* cbConnect = nullptr;  // "Save"
    QString offeredAlias;  // listed and chosen when the client's names lack it

    // Shows the dialog modally (shell::execModal) and returns its modal result; Connect
    // is pressed by itself when `pressConnect` or when nobody is there to press it.
    int execLogon(bool pressConnect);

    void btConnectClick();
    void btExitClick();
    void btCancelClick();

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormActivate();
    void applyLanguage();
    bool mainSession() const;
    void setConnecting(bool connecting);

    std::unique_ptr<Ui::TfmConnect> ui;
    OracleLogon* logon_ = nullptr;
    bool saveEnabled_ = true;
    bool deactivated_ = false;
};

namespace shell {
// Whether a logon user becomes the tools' default owner: always when the owner is still
// empty, and when the user followed by a comma occurs in "VLMR,KORNAB,ZAQI_UTIL,".
QString ownerAfterLogon(const QString& currOwner, const QString& user);
}  // namespace shell
