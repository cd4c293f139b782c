// The login dialog against the simulated server, driven as a user would drive it.
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/inifile.h"
#include "shell/connect.h"
#include "shell/ikript.h"
#include "shell/main.h"
#include "shell/toolwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "shellfixture.h"
#include "support/scriptedmessages.h"

namespace {

using testsupport::ScriptedMessages;
using testsupport::whenModalShown;

class LoginDialog : public shelltest::LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        createUser("VLMR", "VLMR");
    }

    template <class T>
    static T* child(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void type(QWidget* dialog, const QString& user, const QString& password)
    {
        child<QLineEdit>(dialog, "edUser")->setText(user);
        child<QLineEdit>(dialog, "edPassword")->setText(password);
    }
    static void choose(QWidget* dialog, const QString& alias)
    {
        auto* databases = child<QComboBox>(dialog, "cbDatabases");
        databases->setCurrentIndex(databases->findText(alias));
    }
    static void connectPressed(QWidget* dialog) { child<QPushButton>(dialog, "btConnect")->click(); }
};

TEST_F(LoginDialog, ShowsTheIdentityOfTheMainWindowAndLogsOn)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=kornab\r\nCURR_SERVER=qpn\r\n");
    TfmMain main;
    main.connPassword = "kornabpw";
    whenModalShown([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Connect");
        EXPECT_EQ(child<QLineEdit>(dialog, "edUser")->text(), "KORNAB");
        EXPECT_EQ(child<QLineEdit>(dialog, "edPassword")->text(), "kornabpw");
        EXPECT_EQ(child<QLineEdit>(dialog, "edPassword")->echoMode(), QLineEdit::Password);
        auto* databases = child<QComboBox>(dialog, "cbDatabases");
        EXPECT_FALSE(databases->isEditable());
        QStringList offered;
        for (int i = 0; i < databases->count(); ++i)
            offered << databases->itemText(i);
        EXPECT_EQ(offered, (QStringList{"DEMO", "OTHER", "QPN"}));
        EXPECT_EQ(databases->currentText(), "QPN") << "the alias of the settings, found without regard to case";
        EXPECT_TRUE(child<QCheckBox>(dialog, "cbConnect")->isEnabled());
        EXPECT_FALSE(qobject_cast<TfmConnect*>(dialog)->tiAuto->isActive());

        auto* user = child<QLineEdit>(dialog, "edUser");
        user->clear();
        QTest::keyClicks(user, "vlmr");
        EXPECT_EQ(user->text(), "VLMR") << "typed in capitals";
        child<QLineEdit>(dialog, "edPassword")->setText("VLMR");
        connectPressed(dialog);
    });
    main.tbConnectClick();

    ASSERT_TRUE(main.osOracle->isConnected());
    EXPECT_EQ(main.osOracle->user(), "VLMR");
    EXPECT_EQ(main.osOracle->logonDatabase(), "sim:memory") << "the alias map's connect string";
    EXPECT_EQ(main.connUser, "VLMR");
    EXPECT_EQ(main.connPassword, "VLMR");
    EXPECT_EQ(main.connServer, "QPN");
    EXPECT_EQ(main.currOwner, "VLMR");
    EXPECT_EQ(main.windowTitle(), main.mainString + "  (VLMR@QPN)");
}

TEST_F(LoginDialog, WrongPasswordAndUnknownDatabasesKeepItOpen)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=NOPE\r\n");
    TfmMain main;
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK, platform::mr::OK};
    whenModalShown([&](QWidget* dialog) {
        // An alias the client does not offer: no database is chosen, and the logon goes
        // to an empty database.
        EXPECT_EQ(child<QComboBox>(dialog, "cbDatabases")->currentIndex(), -1);
        type(dialog, "VLMR", "VLMR");
        connectPressed(dialog);
        EXPECT_EQ(main.osOracle->logonDatabase(), "");
        // An alias that TNSNAMES.INI does not map is the database itself.
        choose(dialog, "OTHER");
        connectPressed(dialog);
        EXPECT_EQ(main.osOracle->logonDatabase(), "OTHER");
        choose(dialog, "QPN");
        type(dialog, "VLMR", "wrong");
        connectPressed(dialog);
        EXPECT_TRUE(dialog->isVisible());
        type(dialog, "VLMR", "VLMR");
        connectPressed(dialog);
    });
    main.tbConnectClick();

    ASSERT_EQ(answers.texts().size(), 3);
    for (const QString& text : answers.texts())
        EXPECT_TRUE(text.startsWith("ACCESS DENIED \n\nORA-")) << text.toStdString();
    EXPECT_TRUE(answers.texts()[0].startsWith("ACCESS DENIED \n\nORA-12154"));
    EXPECT_TRUE(answers.texts()[1].startsWith("ACCESS DENIED \n\nORA-12154"));
    EXPECT_TRUE(answers.texts()[2].startsWith("ACCESS DENIED \n\nORA-01017"));
    EXPECT_TRUE(main.osOracle->isConnected());
    EXPECT_EQ(main.connServer, "QPN");
}

TEST_F(LoginDialog, AutomaticLogonTriesOnceAndAnAbandonedFirstLogonEndsTheProgram)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=QPN\r\n");
    shelltest::QuickTimers quick({"tiAuto"});
    TfmMain main;
    shelltest::CloseWatch watch(&main);
    main.pAutoG = true;
    main.connPassword = "wrong";
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    whenModalShown([&](QWidget* dialog) {
        auto* connect = qobject_cast<TfmConnect*>(dialog);
        ASSERT_TRUE(connect);
        EXPECT_TRUE(connect->tiAuto->isActive());
        EXPECT_FALSE(connect->cbConnect->isEnabled()) << "no Save in an automatic logon";
        // Given up by the user once the failed logon has been reported and the timer has
        // had the time to press again.
        auto* giveUp = new QTimer(dialog);
        giveUp->setInterval(shelltest::kQuick);
        QObject::connect(giveUp, &QTimer::timeout, dialog, [&answers, dialog, looks = 0]() mutable {
            if (!answers.texts().isEmpty() && ++looks > 10)
                qobject_cast<QDialog*>(dialog)->reject();
        });
        giveUp->start();
    }, 5000);
    main.tbConnectClick();

    EXPECT_FALSE(main.pAutoG);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[0].startsWith("ACCESS DENIED \n\nORA-01017")) << "pressed once, by the timer";
    EXPECT_EQ(answers.texts()[1], main.nizMissingRights);
    EXPECT_TRUE(watch.closed);
}

TEST_F(LoginDialog, SaveAsZaqiUtil)
{
    createUser("ZAQI_UTIL", "UTILPW");
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=OTHER\r\nCURR_OWNER=KORNAB\r\n");
    TfmMain main;
    main.connPassword = "vlmrpw";
    whenModalShown([&](QWidget* dialog) {
        type(dialog, "ZAQI_UTIL", "UTILPW");
        choose(dialog, "QPN");
        child<QCheckBox>(dialog, "cbConnect")->setChecked(true);
        connectPressed(dialog);
    });
    main.tbConnectClick();

    ASSERT_TRUE(main.osOracle->isConnected());
    const platform::IniFile ini("MONITOR.INI");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", ""), "ZAQI_UTIL");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_SERVER", ""), "QPN");
    EXPECT_EQ(TKript::vzemiGeslo("QPN", "ZAQI_UTIL"), "UTILPW");
    EXPECT_EQ(main.connPassword, "vlmrpw") << "the password of ZAQI_UTIL has a field of its own";
    EXPECT_EQ(main.connPasswordUtil, "UTILPW");
    EXPECT_EQ(main.currOwner, "ZAQI_UTIL");
}

TEST_F(LoginDialog, ASaveThatCannotBeWrittenIsReported)
{
    // A folder where MONITOR.INI would be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(configDir() + "/MONITOR.INI"));
    TfmMain main;
    whenModalShown([&](QWidget* dialog) {
        type(dialog, "VLMR", "VLMR");
        choose(dialog, "QPN");
        child<QCheckBox>(dialog, "cbConnect")->setChecked(true);
        connectPressed(dialog);
    });
    ScriptedMessages answers{platform::mr::OK};
    main.tbConnectClick();
    EXPECT_TRUE(main.osOracle->isConnected()) << "the logon stands";
    EXPECT_EQ(answers.texts(), QStringList{"Unable to write to " + configDir() + "/MONITOR.INI"});
}

TEST_F(LoginDialog, Sysdba)
{
    TfmMain main;
    whenModalShown([&](QWidget* dialog) {
        type(dialog, "SYS", "CHANGE_ON_INSTALL");
        choose(dialog, "QPN");
        child<QCheckBox>(dialog, "cbSysdba")->setChecked(true);
        connectPressed(dialog);
    });
    main.tbConnectClick();
    ASSERT_TRUE(main.osOracle->isConnected());
    EXPECT_EQ(main.osOracle->connectMode(), ora::ConnectMode::SysDba);
    EXPECT_EQ(main.osOracle->user(), "SYS");
}

TEST_F(LoginDialog, ExitEndsTheProgram)
{
    TfmMain main;
    shelltest::CloseWatch watch(&main);
    whenModalShown([&](QWidget* dialog) { child<QPushButton>(dialog, "btExit")->click(); });
    main.tbConnectClick();  // no message: the program ends at once
    EXPECT_TRUE(watch.closed);
    EXPECT_FALSE(main.osOracle->isConnected());
}

TEST_F(LoginDialog, OwnSessionOfAnotherWindow)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=KORNAB\r\nCURR_SERVER=QPN\r\n");
    TfmMain main;
    main.connPassword = "kornabpw";
    main.connPasswordUtil = "utilpw";
    shelltest::CloseWatch watch(&main);
    OracleSession own;
    // A tool window that shows its connection already: the new one replaces it.
    shell::ToolWindow form(main);
    form.setWindowTitle("WorkSheet");
    form.showConnection("KORNAB", "QPN");

    auto* dialog = new TfmConnect(main);
    dialog->doaOracle = &own;
    dialog->connForm = &form;
    whenModalShown([&](QWidget* shown) {
        EXPECT_EQ(child<QLineEdit>(shown, "edUser")->text(), "KORNAB") << "the main window's identity";
        // but not its password: changing only the user must not send it to another account
        EXPECT_EQ(child<QLineEdit>(shown, "edPassword")->text(), "");
        type(shown, "VLMR", "VLMR");
        connectPressed(shown);
    });
    dialog->exec();
    EXPECT_TRUE(own.isConnected());
    EXPECT_EQ(form.windowTitle(), "WorkSheet  (VLMR@QPN)");
    EXPECT_EQ(main.connUser, "KORNAB");
    EXPECT_EQ(main.connPassword, "kornabpw");
    EXPECT_FALSE(main.osOracle->isConnected());

    dialog = new TfmConnect(main);
    dialog->doaOracle = &own;
    dialog->connForm = &form;
    whenModalShown([&](QWidget* shown) { child<QPushButton>(shown, "btExit")->click(); });
    dialog->exec();
    EXPECT_FALSE(watch.closed) << "Exit closes only the dialog of another session";
}

TEST_F(LoginDialog, Texts)
{
    const struct {
        const char* language;
        QStringList texts;  // laUser, laPassword, laDatabase, btConnect, btExit, cbConnect, cbSysdba, napakaConn
    } cases[] = {
        {"ANG", {"User:", "Password:", "Database:", "&Connect", "&Exit", "Save ", "Sysdba", "ACCESS DENIED "}},
        {"SLO", {"Uporabnik:", "Geslo:", "Baza:", "Prijava", "Izhod", "Shrani:", "Sysdba", "NEDOVOLJEN DOSTOP "}},
    };
    for (const auto& c : cases) {
        writeConfigFile("MONITOR.INI", QByteArray("[PL/SQL]\r\nCURR_LANGUAGE=") + c.language + "\r\n");
        TfmMain main;
        TfmConnect dialog(main);
        const QStringList got{child<QLabel>(&dialog, "laUser")->text(),
                              child<QLabel>(&dialog, "laPassword")->text(),
                              child<QLabel>(&dialog, "laDatabase")->text(),
                              child<QPushButton>(&dialog, "btConnect")->text(),
                              child<QPushButton>(&dialog, "btExit")->text(),
                              child<QCheckBox>(&dialog, "cbConnect")->text(),
                              child<QCheckBox>(&dialog, "cbSysdba")->text(),
                              dialog.napakaConn};
        EXPECT_EQ(got, c.texts) << c.language;
    }
}

TEST(LogonOwner, FollowsTheLogonUser)
{
    const struct {
        const char* owner;
        const char* user;
        const char* expected;
    } cases[] = {
        {"", "SCOTT", "SCOTT"},   {"X", "SCOTT", "X"},          {"X", "VLMR", "VLMR"},
        {"X", "KORNAB", "KORNAB"}, {"X", "ZAQI_UTIL", "ZAQI_UTIL"},
        // A name that ends one of the three fixed names followed by its comma counts too.
        {"X", "LMR", "LMR"},       {"X", "UTIL", "UTIL"},         {"X", "VLM", "X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::ownerAfterLogon(c.owner, c.user), c.expected) << c.owner << " " << c.user;
}

}  // namespace
