// The main window's logon flow, its activation and its start from arguments, against the
// simulated server.
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "shell/connect.h"
#include "shell/main.h"
#include "shell/toolwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <link.h>

#include "shellfixture.h"
#include "support/scriptedmessages.h"

namespace {

using shelltest::ServerCode;
using testsupport::ScriptedMessages;
using testsupport::whenModalShown;

// Counts the login dialogs shown.
class DialogCounter : public QObject {
public:
    DialogCounter() { qApp->installEventFilter(this); }
    ~DialogCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfmConnect*>(watched))
            ++shown;
        return false;
    }
};

// A tool window that would lose something: on the program's close it asks its question
// (Yes, No or Cancel; Cancel keeps the program).
class LosingWindow : public shell::ToolWindow {
public:
    LosingWindow(MainContext& context, const QString& question) : ToolWindow(context), question(question) {}
    bool queryProgramClose() override
    {
        if (whileAsked)
            whileAsked();
        return platform::messageBox(question, platform::DialogType::Confirmation,
                                    platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel) !=
               platform::mr::Cancel;
    }
    QString question;
    std::function<void()> whileAsked;
};

class LogonFlow : public shelltest::LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        createUser("VLMR", "VLMR");
    }
    // Keeps exactly n tables VLMR.AUD_1 ... AUD_n.
    void auditTables(int n)
    {
        for (int i = 1; i <= 8; ++i) {
            try {
                run(QString("drop table VLMR.AUD_%1").arg(i));
            } catch (const ora::OracleError&) {
            }
            if (i <= n)
                run(QString("create table VLMR.AUD_%1 (x number)").arg(i));
        }
    }
};

TEST_F(LogonFlow, AfterTheLogon)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_DATE_FORMAT=YYYY-MM-DD\r\n");
    for (bool parameters : {true, false}) {
        if (parameters) {
            createUser("ZAQI_UTIL", "ZAQI_UTIL");
            run("create table ZAQI_UTIL.SISTEMSKI_PARAMETRI (naziv varchar2(30))");
        } else {
            run("drop table ZAQI_UTIL.SISTEMSKI_PARAMETRI");
        }
        TfmMain main;
        logOn(main, "VLMR", "VLMR");
        ASSERT_TRUE(main.osOracle->isConnected());
        EXPECT_FALSE(main.findChild<QAction*>("tbConnect")->isChecked()) << "released after the logon";
        EXPECT_EQ(main.ORACLEVersion, "10");
        EXPECT_EQ(main.miVersion->text(), "Version : 10.2.0.4.0(.)");
        EXPECT_EQ(main.miServer->text(), "Server  : QPN");
        EXPECT_EQ(main.miUser->text(), "User    : VLMR");
        EXPECT_EQ(main.p_hostAudit, "N");
        EXPECT_EQ(main.osOracle->dateFormat(), "YYYY-MM-DD");
        EXPECT_EQ(main.findChild<QAction*>("mmSistemskiParametri")->isVisible(), parameters);
    }
}

TEST_F(LogonFlow, MissingRightsEndTheProgram)
{
    createUser("PLAIN", "PLAIN", false);
    TfmMain main;
    shelltest::CloseWatch watch(&main);
    ScriptedMessages answers{platform::mr::OK};
    logOn(main, "PLAIN", "PLAIN");
    EXPECT_EQ(answers.texts(), QStringList{main.nizMissingRights});
    EXPECT_TRUE(watch.closed);
}

TEST_F(LogonFlow, AuditStorageClasses)
{
    const struct {
        bool link;          // the audit link DQZHLQAO of VLMR exists
        int remote;         // AUD_ tables behind it; -1: the count fails
        int local;          // AUD_ tables of VLMR here
        const char* auditClass;
    } cases[] = {
        {false, 0, 5, "N"},  {false, 0, 6, "L"}, {true, 6, 0, "Z"},
        {true, 5, 6, "L"},   // exactly five behind the link: the local count decides
        {true, -1, 2, "N"},  // the count over the link fails
    };
    for (const auto& c : cases) {
        auditTables(c.local);
        ServerCode code;
        if (c.link)
            code.answer("from dba_db_links",
                        ServerCode::rows({"USERNAME", "HOST"}, {{"AUDITOR", "AUDITDB"}}));
        if (c.remote >= 0)
            code.answer("dba_tables@AUDITDB where owner=:upor and  table_name like 'AUD_%'",
                        ServerCode::value("VSEH", QString::number(c.remote)));
        TfmMain main;
        main.osOracle->setBackend(&code);
        logOn(main, "VLMR", "VLMR");
        EXPECT_EQ(main.p_hostAudit, c.auditClass) << c.link << " " << c.remote << " " << c.local;
        EXPECT_EQ(main.p_hostAuditUpor, c.link ? "AUDITOR" : "");
        EXPECT_EQ(main.p_hostAuditHost, c.link ? "AUDITDB" : "");
        if (c.link && c.remote >= 0) {
            // The link's owner goes to the server as a bind.
            const QStringList counted = code.callsOf("dba_tables@AUDITDB");
            ASSERT_EQ(counted.size(), 1);
            EXPECT_TRUE(counted[0].endsWith("[UPOR=AUDITOR]")) << counted[0].toStdString();
        }
    }
}

TEST_F(LogonFlow, AuditModeLogsOnASecondTime)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    createUser("AUDITOR", "PERONVAST52");
    const struct {
        int local;
        bool link;
        const char* user;  // logged on in the end; "" when the program ends
    } cases[] = {
        {6, false, "VLMR"},     // "L": the same identity again
        {0, true, "AUDITOR"},   // "Z": the link's user on its host, with the preset password
        {0, false, ""},         // "N": the program ends
    };
    for (const auto& c : cases) {
        auditTables(c.local);
        ServerCode code;
        if (c.link) {
            code.answer("from dba_db_links", ServerCode::rows({"USERNAME", "HOST"}, {{"AUDITOR", "QPN"}}));
            code.answer("dba_tables@QPN", ServerCode::value("VSEH", "9"));
        }
        TfmMain main;
        main.osOracle->setBackend(&code);
        shelltest::CloseWatch watch(&main);
        DialogCounter dialogs;
        main.p_ScriptAudit = true;
        logOn(main, "VLMR", "VLMR");
        if (!*c.user) {
            EXPECT_TRUE(watch.closed);
            EXPECT_EQ(dialogs.shown, 1);
            continue;
        }
        EXPECT_EQ(dialogs.shown, 2) << c.user;
        EXPECT_EQ(main.osOracle->user(), c.user);
        EXPECT_EQ(main.connUser, c.user);
        EXPECT_EQ(main.connServer, "QPN");
        EXPECT_FALSE(main.pAutoG);
        EXPECT_FALSE(watch.closed);
    }
}

TEST_F(LogonFlow, ApplicationUserInitialisation)
{
    const struct {
        const char* userIpl;
        bool hosted;
        QStringList status;  // rows of the package's status
        QStringList expected;
    } cases[] = {
        {"O'Brien", false, {}, {"begin\n  vlmr.pckLogParam.InitParam(:userIpl);\nend; [USERIPL=O'Brien]"}},
        {"ana", false, {"VALID", "VALID"}, {"begin\n  vlmr.pckLogParam.InitParam(:userIpl);\nend; [USERIPL=ana]"}},
        {"ana", false, {"VALID", "INVALID"}, {}},
        {"ana", true, {"VALID"}, {"begin\n  pckLogParam.InitParam(:userIpl);\nend; [USERIPL=ana]"}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        ServerCode code;
        QList<QStringList> rows;
        for (const QString& s : c.status)
            rows << QStringList{s};
        code.answer("select status from dba_objects", ServerCode::rows({"STATUS"}, rows));
        code.answer("InitParam", ServerCode::success());
        TfmMain main;
        main.osOracle->setBackend(&code);
        main.osOracle->setLogonUsername("VLMR");
        main.osOracle->setLogonPassword("VLMR");
        main.osOracle->setLogonDatabase("sim:memory");
        main.osOracle->logOn();
        main.connUser = "VLMR";
        main.CurrentUserIpl = c.userIpl;
        main.currMoreInstall = c.hosted;
        main.currentDateFormat = "DD.MM.YYYY HH24:MI";
        main.NastaviUserIPL();
        EXPECT_EQ(main.osOracle->dateFormat(), "DD.MM.YYYY HH24:MI");
        for (const auto& call : code.calls()) {
            if (c.hosted && !call.sql.contains("InitParam")) {
                EXPECT_EQ(call.binds, QStringList{"UPOR=VLMR"}) << "the owner is the connected user";
            }
        }
        EXPECT_EQ(code.callsOf("InitParam"), c.expected) << c.userIpl << " " << c.status.join(",").toStdString();
        EXPECT_EQ(code.calls().empty(), !*c.userIpl) << "no dictionary read without an application user";
    }
}

TEST_F(LogonFlow, ActivationShowsHostingAndReloadsMacros)
{
    writeConfigFile("vecInstalacij", "QPN TRUE\r\n");
    writeConfigFile("ZAQI_SQL.MCR", "[MACRO]\r\nA=select\r\n");
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_CUBECOMPANY=ACME\r\n");
    createUser("ZAQI_UTIL", "ZAQI_UTIL");
    for (bool readable : {true, false}) {
        if (readable) {
            run("create table ZAQI_UTIL.ZAQI_INSTALATIONS (userindex number)");
            run("grant select on ZAQI_UTIL.ZAQI_INSTALATIONS to VLMR");
        } else {
            run("drop table ZAQI_UTIL.ZAQI_INSTALATIONS");
        }
        TfmMain main;
        logOn(main, "VLMR", "VLMR");
        main.FormActivate();
        EXPECT_EQ(main.windowTitle(), "PL/SQL Editor  VLMR@QPN  Oracle:10.2.0.4.0" +
                                          QString(readable ? "  (MULTIUSER)" : "") + main.p_verzijaPLSQL);
        auto* item = main.findChild<QAction*>("mmInstalationsformoreusers");
        EXPECT_EQ(item->isVisible(), readable);
        const QList<QAction*> utilities = main.findChild<QMenu*>("mmCompare")->actions();
        QAction* separator = utilities[utilities.indexOf(item) - 1];
        EXPECT_TRUE(separator->isSeparator());
        EXPECT_EQ(separator->isVisible(), readable);
        EXPECT_EQ(main.currMacros, (QStringList{"[MACRO]", "A=select"}));
        EXPECT_TRUE(main.findChild<QAction*>("mmKocka")->isVisible());
        EXPECT_FALSE(main.prvicNaFormi);
        EXPECT_FALSE(main.tiCloseForm->isActive()) << "no arguments, no run";
    }
}

// Starting from arguments: the logon happens by itself (or through the dialog), the
// lines run, and the window closes itself about a second later.
TEST_F(LogonFlow, StartsFromArgumentsAndClosesByItself)
{
    createUser("KORNAB", "BRANK47");
    const QString file = writeConfigFile("commands.txt", "CONNECT\r\n");
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=QPN\r\n");
    const struct {
        QStringList arguments;
        const char* typedPassword;  // "" for a logon by itself
        const char* user;
        QStringList runLines;
    } cases[] = {
        {{"@" + file, "VLMR", "VLMR", "QPN"}, "", "VLMR", {"CONNECT"}},
        {{"KORNAB", "1", "QPN"}, "", "KORNAB", {"KORNAB 1 QPN "}},
        // A literal password is no logon: the dialog waits for the user.
        {{"VLMR", "secret", "QPN"}, "VLMR", "VLMR", {"VLMR secret QPN "}},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.join(' ').toStdString();
        shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
        TfmMain main(c.arguments);
        shelltest::CloseWatch watch(&main);
        if (*c.typedPassword) {
            whenModalShown([&](QWidget* dialog) {
                EXPECT_EQ(dialog->findChild<QLineEdit*>("edUser")->text(), "VLMR");
                EXPECT_EQ(dialog->findChild<QComboBox*>("cbDatabases")->currentText(), "QPN");
                dialog->findChild<QLineEdit*>("edPassword")->setText(c.typedPassword);
                dialog->findChild<QPushButton*>("btConnect")->click();
            });
        }
        main.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.tiCloseForm->isActive() || watch.closed; }, 5000)) << label;
        EXPECT_TRUE(main.osOracle->isConnected()) << label;
        EXPECT_EQ(main.osOracle->user(), c.user) << label;
        EXPECT_EQ(main.meVhodParam, c.runLines) << label;
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.closed; }, 3000)) << label;
        EXPECT_FALSE(main.isVisible()) << label;
    }
}

TEST_F(LogonFlow, UnreadableCommandFileRunsNothing)
{
    ScriptedMessages answers{platform::mr::OK};
    TfmMain main({"@/no/such/commands.txt", "VLMR", "VLMR", "QPN"});
    shelltest::CloseWatch watch(&main);
    EXPECT_EQ(answers.texts(), QStringList{"Cannot read the command file /no/such/commands.txt"});
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_FALSE(main.prvicNaFormi);
    EXPECT_TRUE(main.meVhodParam.isEmpty());
    EXPECT_FALSE(main.tiCloseForm->isActive());
    QTest::qWait(50);
    EXPECT_FALSE(watch.closed);
}

// Activation comes again when a window that the run shows closes: the run must not
// start a second time.
TEST_F(LogonFlow, TheRunHappensOnce)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    class Reentering : public platform::MessageAnswerer {
    public:
        explicit Reentering(TfmMain& main) : main_(main), previous_(platform::setMessageAnswerer(this)) {}
        ~Reentering() override { platform::setMessageAnswerer(previous_); }
        platform::Answer answer(const platform::ShownMessage& shown) override
        {
            texts << shown.text;
            if (texts.size() == 1) {
                // A second run would take the segment offline once more.
                main_.currLargeRB = "D";
                main_.FormActivate();  // the main window becomes active again
            }
            return platform::mr::OK;
        }
        QStringList texts;

    private:
        TfmMain& main_;
        platform::MessageAnswerer* previous_;
    };

    const QString file = writeConfigFile("commands.txt", "CONNECT\r\nOWNER VLMR\r\n");
    ServerCode code;
    code.answer("activateLARGERB", ServerCode::failure(942));
    TfmMain main({"@" + file, "VLMR", "VLMR", "QPN"});
    main.osOracle->setBackend(&code);
    main.currLargeRB = "D";  // as after a LARGERB command: the end of the run takes it offline
    Reentering answers(main);
    main.FormActivate();
    EXPECT_EQ(answers.texts, QStringList{"ERROR ON PUTING LARGERB OFFLINE"});
    EXPECT_EQ(code.callsOf("activateLARGERB").size(), 1) << code.callsOf("activateLARGERB").join("\n").toStdString();
    EXPECT_TRUE(main.tiCloseForm->isActive());
}

TEST_F(LogonFlow, ClosingTakesTheLargeRBOffline)
{
    for (const char* state : {"D", "0"}) {
        ServerCode code;
        code.answer("CanUseLargeRB", ServerCode::value("LARGERB", "D"));
        code.answer("activateLARGERB", ServerCode::success());
        TfmMain main;
        main.osOracle->setBackend(&code);
        logOn(main, "VLMR", "VLMR");
        main.currLargeRB = state;
        const bool expected = QString(state) == "D";
        ScriptedMessages answers;
        if (expected)
            answers.add(platform::mr::OK);
        main.close();
        const QStringList calls = code.callsOf("activateLARGERB");
        if (!expected) {
            EXPECT_TRUE(calls.isEmpty());
            continue;
        }
        EXPECT_EQ(calls, QStringList{"begin\nzaqi_util.activateLARGERB(:segment,'OFFLINE');\nend; [SEGMENT=LARGERB]"});
        EXPECT_EQ(main.currLargeRB, "N");
        EXPECT_FALSE(main.mmActivateLargeRB->isChecked()) << "offline";
        EXPECT_EQ(answers.texts(), QStringList{"LARGERB :OFFLINE"});
    }
}

TEST_F(LogonFlow, ClosingWithAnOpenTransactionAsksWhetherToCommit)
{
    run("create table VLMR.CLOSE_T (id number)");
    const struct {
        int answer;
        bool closed;
        int committedRows;
    } cases[] = {
        {platform::mr::Cancel, false, 0},
        {platform::mr::No, true, 0},
        {platform::mr::Yes, true, 1},
    };
    for (const auto& c : cases) {
        TfmMain main;
        logOn(main, "VLMR", "VLMR");
        OracleQuery insert(main.osOracle);
        insert.setSql("insert into close_t values (1)");
        insert.execute();
        ScriptedMessages answers{c.answer};
        const bool closed = main.close();
        ASSERT_EQ(answers.shown().size(), 1u) << c.answer;
        EXPECT_EQ(answers.shown()[0].text, "Commit current transaction");
        EXPECT_EQ(answers.shown()[0].buttons, platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel);
        EXPECT_EQ(closed, c.closed) << c.answer;
        EXPECT_EQ(main.osOracle->inTransaction(), !c.closed) << c.answer;
        OracleDataSet count(&admin);
        count.setSql("select count(*) from VLMR.CLOSE_T");
        count.open();
        EXPECT_EQ(count.field(0).asInteger(), c.committedRows) << c.answer;
        run("delete from VLMR.CLOSE_T");
        admin.commit();
    }

    // The program's own close (the batch's close timer) does not ask.
    TfmMain main;
    shelltest::CloseWatch watch(&main);
    logOn(main, "VLMR", "VLMR");
    OracleQuery insert(main.osOracle);
    insert.setSql("insert into close_t values (2)");
    insert.execute();
    main.tiCloseForm->setInterval(0);
    main.tiCloseForm->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.closed; }, 5000));
}

// Whether the toolbar button shows a picture (not an empty one).
bool pictureDrawn(const QToolBar* toolbar, const QAction* button)
{
    const QImage picture = button->icon().pixmap(toolbar->iconSize()).toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0)
                return true;
    return false;
}

// The toolbar's pictures come once the window has been painted; until then each button
// holds an empty picture of their size, so that no button moves when they come.
TEST_F(LogonFlow, TheToolbarShowsItsPicturesOnceTheWindowIsPainted)
{
    TfmMain main;
    logOn(main, "VLMR", "VLMR");
    auto* toolbar = main.findChild<QToolBar*>("ToolBar1");
    ASSERT_NE(toolbar, nullptr);
    QList<QAction*> buttons = toolbar->actions();
    buttons.removeIf([](const QAction* a) { return a->isSeparator(); });
    ASSERT_EQ(buttons.size(), 14);
    QList<QSize> sizes;
    for (QAction* button : buttons)
        sizes.append(toolbar->widgetForAction(button)->sizeHint());
    main.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(buttons.begin(), buttons.end(), [&](QAction* b) { return pictureDrawn(toolbar, b); }); },
        5000));
    for (qsizetype i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(toolbar->widgetForAction(buttons[i])->sizeHint(), sizes[i]) << buttons[i]->objectName().toStdString();
}

// Shows the main window as at start, with `watch` filtering the application's events
// meanwhile, and logs on as VLMR in the login dialog it opens (after `whileOpen`).
bool showAndLogOnAtStart(TfmMain& main, QObject* watch, const std::function<void()>& whileOpen = {})
{
    qApp->installEventFilter(watch);
    whenModalShown([&](QWidget* dialog) {
        if (whileOpen)
            whileOpen();
        dialog->findChild<QLineEdit*>("edPassword")->setText("VLMR");
        dialog->findChild<QPushButton*>("btConnect")->click();
    });
    main.show();
    const bool connected = QTest::qWaitFor([&] { return main.osOracle->isConnected(); }, 5000);
    qApp->removeEventFilter(watch);
    return connected;
}

// At start the login dialog is painted before the toolbar's pictures are made; they
// come while it is open.
TEST_F(LogonFlow, TheLoginAtStartIsShownBeforeTheToolbarsPictures)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=QPN\r\n");
    TfmMain main;
    auto* toolbar = main.findChild<QToolBar*>("ToolBar1");
    QAction* connect = main.findChild<QAction*>("tbConnect");
    ASSERT_TRUE(toolbar && connect);
    // The state of the pictures when the dialog is first painted.
    struct FirstLoginPaint : QObject {
        std::function<bool()> drawn;
        std::optional<bool> drawnThen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<TfmConnect*>(watched) && !drawnThen)
                drawnThen = drawn();
            return false;
        }
    } firstPaint;
    firstPaint.drawn = [&] { return pictureDrawn(toolbar, connect); };
    bool drawnWhileOpen = false;
    ASSERT_TRUE(showAndLogOnAtStart(main, &firstPaint, [&] {
        drawnWhileOpen = QTest::qWaitFor([&] { return pictureDrawn(toolbar, connect); }, 5000);
    }));
    ASSERT_TRUE(firstPaint.drawnThen.has_value());
    EXPECT_FALSE(*firstPaint.drawnThen);
    EXPECT_TRUE(drawnWhileOpen);
}

// The image format plugins the process has loaded.
QStringList loadedImageFormatPlugins()
{
    QStringList loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name);
            if (name.contains("/imageformats/"))
                static_cast<QStringList*>(found)->append(name);
            return 0;
        },
        &loaded);
    return loaded;
}

// When the main window is first shown at start, no image has been read: the first image
// read loads every image format plugin to ask it about the format. Run in a process of
// its own (this test program, asked for this test only), where nothing read an image
// before.
TEST_F(LogonFlow, NoImageFormatPluginIsLoadedWhenTheMainWindowIsFirstShown)
{
    if (!qEnvironmentVariableIsSet("PLSQLED_TEST_ALONE")) {
        QProcess alone;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PLSQLED_TEST_ALONE", "1");
        alone.setProcessEnvironment(environment);
        alone.setProcessChannelMode(QProcess::MergedChannels);
        alone.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=LogonFlow.NoImageFormatPluginIsLoadedWhenTheMainWindowIsFirstShown"});
        ASSERT_TRUE(alone.waitForFinished(60000));
        const QByteArray output = alone.readAll();
        EXPECT_EQ(alone.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=QPN\r\n");
    TfmMain main;
    // The plugins loaded at the window's first exposure.
    struct FirstExposure : QObject {
        QWidget* window = nullptr;
        std::optional<QStringList> loaded;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && !loaded && window->windowHandle() == watched)
                loaded = loadedImageFormatPlugins();
            return false;
        }
    } firstExposure;
    firstExposure.window = &main;
    ASSERT_TRUE(showAndLogOnAtStart(main, &firstExposure));
    ASSERT_TRUE(firstExposure.loaded.has_value());
    EXPECT_EQ(*firstExposure.loaded, QStringList());
    // The toolbar's pictures, made once the window was painted, did read images: where
    // the plugins are installed, the check sees them now.
    auto* toolbar = main.findChild<QToolBar*>("ToolBar1");
    QAction* connect = main.findChild<QAction*>("tbConnect");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureDrawn(toolbar, connect); }, 5000));
    bool pluginsInstalled = false;
    for (const QString& folder : QCoreApplication::libraryPaths())
        pluginsInstalled = pluginsInstalled || !QDir(folder + "/imageformats").entryList(QDir::Files).isEmpty();
    if (pluginsInstalled) {
        EXPECT_FALSE(loadedImageFormatPlugins().isEmpty());
    }
}

// The menu bar's extension button, shown when the window is too narrow for the menus,
// has the style's picture.
TEST_F(LogonFlow, TheMenuBarsExtensionButtonShowsTheStylesPicture)
{
    TfmMain main;
    logOn(main, "VLMR", "VLMR");
    main.resize(160, main.height());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* extension = main.menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
    ASSERT_NE(extension, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return extension->isVisible(); }, 5000));
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon expected =
        style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, main.menuBar());
    const QImage shown = extension->icon().pixmap(extension->iconSize()).toImage();
    EXPECT_EQ(shown, expected.pixmap(extension->iconSize()).toImage());
    EXPECT_TRUE(std::any_of(shown.bits(), shown.bits() + shown.sizeInBytes(), [](uchar b) { return b != 0; }));
    // The button looks as it does with the base style's picture.
    const QImage drawn = extension->grab().toImage();
    const QIcon deferred = extension->icon();
    extension->setIcon(expected);
    EXPECT_EQ(drawn, extension->grab().toImage());
    extension->setIcon(deferred);
}

TEST_F(LogonFlow, ClosingAsksEveryToolWindowInTurnAndAnyOfThemKeepsTheProgram)
{
    using namespace platform;
    run("create table VLMR.CLOSE_W (id number)");
    TfmMain main;
    logOn(main, "VLMR", "VLMR");
    main.show();
    OracleQuery insert(main.osOracle);
    insert.setSql("insert into close_w values (1)");
    insert.execute();
    auto* first = new LosingWindow(main, "First");
    auto* second = new LosingWindow(main, "Second");
    for (LosingWindow* w : {first, second})
        main.mdiArea()->addSubWindow(w)->show();
    const QString commit = "Commit current transaction";
    const struct {
        bool byItself;  // the program's own close (closeWithoutQuestion)
        std::vector<int> answers;
        QStringList asked;
    } keptOpen[] = {
        {false, {mr::Cancel}, {"First"}},
        {false, {mr::Yes, mr::Cancel}, {"First", "Second"}},
        {false, {mr::No, mr::Yes, mr::Cancel}, {"First", "Second", commit}},
        {true, {mr::Yes, mr::Cancel}, {"First", "Second"}},
    };
    for (const auto& c : keptOpen) {
        ScriptedMessages answers;
        for (int a : c.answers)
            answers.add(a);
        if (c.byItself)
            main.closeWithoutQuestion();
        else
            EXPECT_FALSE(main.close());
        EXPECT_EQ(answers.texts(), c.asked);
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(main.osOracle->inTransaction());
        EXPECT_EQ(main.toolWindows().size(), 2);
    }

    // A window that goes while another asks is not asked; the user's next close asks
    // about the transaction again (the program's own close before did not).
    first->whileAsked = [second] { second->close(); };
    {
        ScriptedMessages answers{mr::No, mr::No};
        EXPECT_TRUE(main.close());
        EXPECT_EQ(answers.texts(), (QStringList{"First", commit}));
    }
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.osOracle->inTransaction());
}

}  // namespace
