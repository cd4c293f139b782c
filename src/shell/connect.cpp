#include "shell/connect.h"

#include "oracle/backends.h"
#include "oracle/oraclelogon.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/handlers.h"
#include "shell/ikript.h"
#include "shell/language.h"
#include "shell/locallists.h"
#include "shell/maincontext.h"
#include "shell/settings.h"
#include "shell/toolwindow.h"
#include "ui_connect.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace shell {

QString ownerAfterLogon(const QString& currOwner, const QString& user)
{
    if (currOwner.isEmpty() || QStringLiteral("VLMR,KORNAB,ZAQI_UTIL,").contains(user + u','))
        return user;
    return currOwner;
}

}  // namespace shell

TfmConnect::TfmConnect(MainContext& context, QWidget* parent)
    : ToolDialog(context, parent), ui(std::make_unique<Ui::TfmConnect>())
{
    ui->setupUi(this);
    cbConnect = ui->cbConnect;

    tiAuto = new QTimer(this);
    tiAuto->setObjectName(QStringLiteral("tiAuto"));
    tiAuto->setInterval(1000);
    connect(tiAuto, &QTimer::timeout, this, [this] {
        tiAuto->stop();
        btConnectClick();
    });

    // The user name is typed in capitals.
    shell::typedInCapitals(ui->edUser);
    shell::onClick(this, {{ui->btConnect, &TfmConnect::btConnectClick}, {ui->btExit, &TfmConnect::btExitClick},
                          {ui->btCancel, &TfmConnect::btCancelClick}});
    logon_ = new OracleLogon(this);

    applyLanguage();
}

TfmConnect::~TfmConnect() = default;

int TfmConnect::execLogon(bool pressConnect)
{
    if (pressConnect || platform::unattended())
        tiAuto->start();
    return shell::execModal(this, connForm);
}

void TfmConnect::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"laUser", "Uporabnik:"}, {"laPassword", "Geslo:"},  {"laDatabase", "Baza:"}, {"btConnect", "Prijava"},
        {"btExit", "Izhod"},      {"cbConnect", "Shrani:"}, {"cbSysdba", "Sysdba"},
        {"btCancel", "Prekliči"},
    };
    static const shell::MessageText<TfmConnect> messages[] = {
        {&TfmConnect::napakaConn, "ACCESS DENIED ", "NEDOVOLJEN DOSTOP "},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

bool TfmConnect::mainSession() const { return doaOracle == main.osOracle; }

void TfmConnect::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    FormActivate();
}

void TfmConnect::changeEvent(QEvent* event)
{
    ToolDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Back from another window of the program (a message box): the fields show the
    // main window's identity again. Switching to another program does not count.
    if (!isActiveWindow())
        deactivated_ = QApplication::activeWindow() != nullptr;
    else if (deactivated_) {
        deactivated_ = false;
        FormActivate();
    }
}

void TfmConnect::FormActivate()
{
    const QString user = main.connUser;
    ui->edUser->setText(user);
    // The main user's password only for the main session: a window's own logon starts
    // with an empty one, so that it never goes to another account unasked.
    if (mainSession())
        ui->edPassword->setText(user.toUpper() == QLatin1String("ZAQI_UTIL") ? main.connPasswordUtil
                                                                              : main.connPassword);
    else
        ui->edPassword->clear();
    ui->cbDatabases->clear();
    for (const QString& name : oracle::netServiceNames())
        ui->cbDatabases->addItem(name.toUpper());
    ui->cbDatabases->setCurrentIndex(ui->cbDatabases->count() > 0 ? 0 : -1);
    if (!offeredAlias.isEmpty() && ui->cbDatabases->findText(offeredAlias, Qt::MatchFixedString) < 0)
        ui->cbDatabases->addItem(offeredAlias);
    const QString server = main.connServer;
    if (!server.isEmpty())
        ui->cbDatabases->setCurrentIndex(ui->cbDatabases->findText(server, Qt::MatchFixedString));
    if (!ui->edUser->text().isEmpty())
        ui->edPassword->setFocus();
}

void TfmConnect::btConnectClick()
{
    const QString alias = ui->cbDatabases->currentText();
    const QString database =
        alias.isEmpty() ? QString() : shell::aliasConnectString(main.currVELMORADir, alias);
    const QString user = ui->edUser->text();
    const QString password = ui->edPassword->text();
    doaOracle->setLogonUsername(user);
    doaOracle->setLogonPassword(password);
    doaOracle->setLogonDatabase(database);
    doaOracle->setConnectMode(ui->cbSysdba->isChecked() ? ora::ConnectMode::SysDba : ora::ConnectMode::Normal);
    bool connected = false;
    setConnecting(true);
    try {
        connected = logon_->logOn(doaOracle);
    } catch (const ora::OracleError& e) {
        setConnecting(false);
        platform::showMessage(napakaConn + QStringLiteral("\n\n") + e.message());
        // Unattended, nobody can correct the logon: the dialog gives up as Exit does.
        if (platform::unattended())
            btExitClick();
        return;
    }
    setConnecting(false);
    // Given up: the dialog stays for another try (or has been left by Exit).
    if (!connected)
        return;

    main.currOwner = shell::ownerAfterLogon(main.currOwner, user);
    if (ui->cbConnect->isChecked()) {
        const bool keys = shell::writeLogonKeys(user, alias);
        const bool saved = TKript::shraniGeslo(alias, user, main.connUser, password);
        if (!keys || !saved)
            shell::reportSettingsNotWritten();
    }
    if (mainSession()) {
        main.showMainConnection(user, alias);
        main.connUser = user.toUpper();
        if (main.connUser == QLatin1String("ZAQI_UTIL"))
            main.connPasswordUtil = password;
        else
            main.connPassword = password;
        main.connServer = alias;
    } else if (auto* window = qobject_cast<shell::ToolWindow*>(connForm.data())) {
        window->showConnection(user, alias);
    } else if (connForm) {
        connForm->setWindowTitle(connForm->windowTitle() + shell::connectionSuffix(user, alias));
    }
    accept();
}

void TfmConnect::setConnecting(bool connecting)
{
    // "Save" keeps what the caller made of it (off in an automatic logon).
    if (connecting)
        saveEnabled_ = ui->cbConnect->isEnabled();
    ui->cbConnect->setEnabled(!connecting && saveEnabled_);
    for (QWidget* w : {static_cast<QWidget*>(ui->edUser), static_cast<QWidget*>(ui->edPassword),
                       static_cast<QWidget*>(ui->cbDatabases), static_cast<QWidget*>(ui->cbSysdba),
                       static_cast<QWidget*>(ui->btConnect)})
        w->setEnabled(!connecting);
    ui->pbConnecting->setVisible(connecting);
    ui->btCancel->setVisible(connecting);
    if (connecting)
        ui->btCancel->setFocus();
    else
        ui->edPassword->setFocus();
}

void TfmConnect::btCancelClick() { logon_->cancel(); }

void TfmConnect::reject()
{
    // Esc and the window's close button give up a logon under way, the dialog stays.
    if (logon_->isRunning()) {
        logon_->cancel();
        return;
    }
    ToolDialog::reject();
}

void TfmConnect::btExitClick()
{
    const bool endProgram = mainSession();
    logon_->cancel();
    ToolDialog::reject();
    if (endProgram)
        main.closeWithoutQuestion();
}
