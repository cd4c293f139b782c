// The main window's menu and toolbar: texts in both languages, the tools that need a
// connection, the window chooser and list, the toolbar-only size, the items that need
// tables of the utility schema, and the server switches.
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "shell/main.h"
#include "shell/toolwindows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "shellfixture.h"
#include "support/scriptedmessages.h"

namespace {

using shelltest::ServerCode;
using testsupport::ScriptedMessages;

// Looks up a submenu first and returns its menuAction(), so submenus and plain actions are checked
// through the same QAction interface. If neither is found, a non-fatal failure naming the object
// is recorded and the result of the QAction lookup is returned.
QAction* item(const TfmMain& main, const char* name)
{
    if (auto* menu = main.findChild<QMenu*>(name))
        return menu->menuAction();
    QAction* action = main.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

// Adds a VLMR user on top of the logon fixture. Every window class the test registers is undone in
// TearDown, so one test's factories do not reach the next.
class MainMenu : public shelltest::LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        createUser("VLMR", "VLMR");
    }
    void TearDown() override
    {
        // Re-registering each class name with an empty factory replaces the test's factory.
        for (const QString& name : registered_)
            shell::registerWindowClass(name, {});
        LogonFixture::TearDown();
    }
    // Registers a window class whose windows carry the name and a caption with their
    // running number.
    void windowClass(const QString& className, const QString& name)
    {
        registered_ << className;
        shell::registerWindowClass(className, [this, name](MainContext&, const shell::WindowRequest& request) {
            auto* w = new QWidget;
            w->setObjectName(name);
            w->setWindowTitle(name + " " + QString::number(++created[name]) + "/" +
                              QString::number(request.fields.value("WorkStevec").toInt()));
            return w;
        });
    }
    // The texts of the chooser's items.
    static QStringList offered(const TfmMain& main)
    {
        QStringList texts;
        for (QAction* a : main.pmOkna->actions())
            texts << a->text();
        return texts;
    }
    // Returns the first item with exactly this text. A missing item records a non-fatal failure
    // and yields nullptr.
    static QAction* offeredItem(const TfmMain& main, const QString& text)
    {
        for (QAction* a : main.pmOkna->actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // Windows built so far per window name, raised by each factory. Tests read it to see whether a
    // window was really created or only offered.
    QHash<QString, int> created;

private:
    // Class names passed to windowClass, unregistered in TearDown.
    QStringList registered_;
};

TEST_F(MainMenu, TextsInBothLanguages)
{
    // Menu captions by object name. A nullptr Slovenian text means the English caption is expected
    // in both passes.
    const struct {
        const char* name;
        const char* english;
        const char* slovenian;  // nullptr: the English text stays
    } captions[] = {
        {"mmConnDisc", "&Connect/Setup", "&Prijava/Odjava"},
        {"mmConnect", "&Connect", "Prijava"},
        {"mmDisconnect", "&Disconnect", "Odjava"},
        {"mmSetup", "Setup", "Nastavitve"},
        {"mmUserComments", "User Comments", "Komentarji"},
        {"mmWorkSheet", "&WorkSheet", "P&oizvedbe"},
        {"mmNormal", "&Normal", "Klasične"},
        {"mmMasterDetail", "Master-Detail", "Oče/otrok"},
        {"mmScript", "&Script", "Skripta"},
        {"mmProject", "&Version", "&Verzije"},
        {"Project1", "Project", "Projekt"},
        {"mmVersionCheck", "Version Check", "Verzije"},
        {"mmInstalations", "Instalations", "Instalacije"},
        {"mmEditPL", "Edit P&L ", "&Urejevalnik"},
        {"mmExecScript", "execute &Script", "&Skripte"},
        {"mmStructures", "Stru&ctures", "S&trukture"},
        {"mmTabStru", "&Tables", "Tabele"},
        {"mmPLSQLStru", "PL/SQL blocks", "PL/SQL bloki"},
        {"mmGrantRevokerights", "Grant/Revoke rigjts", "Pravice"},
        {"mmStatus", "&Errors", "&Napake"},
        {"mmCompare", "&Utilities", "Ra&zno"},
        {"mmActivateLargeRB", "Large RB Online", "Velik RB Online"},
        {"mmVelmoraLOGactivities", "Velmora LOG activities", "Prijava/Odjava"},
        {"mmShowVELMORAlog", "Show VELMORA log", "Prikaži VELMORA log"},
        {"mmShowOraclesfile", "Show Oracle's file", "Prikaži Oracle datoteko"},
        {"mmPipe", "Pipes", "Pipe"},
        {"mmSistemskiParametri", "System Params", "Sistemski parametri"},
        {"mmRestrictedEnable", "Restricted Session ON", "Omejitev prijav na Oracle"},
        {"mmRestrictedDisable", "Restricted Session OFF", "Sprostitev prijav na Oracle"},
        {"mmShowSession", "Show Unrestricted sessions", "Prikaz nedovoljenih prijav"},
        {"mmLongLogin", "Show logins under...", "Predolge prijave"},
        {"mmRefreshTables", "Refresh &Tables", "Osveževanje tabel"},
        {"mmCompare2", "C&ompare", "Primerjava struktur"},
        {"mmChecktables", "C&heck tables", "Preveri tabele"},
        {"mmRepairtables", "&Repair table", "Popravi Tabelo"},
        {"mmConstraints", "Search for disabled constraints", "Iskanje ukinjenih konstraintov"},
        {"mmSearchfordisabledtriggers", "Search for disabled triggers", "Iskanje ukinjenih triggerjev"},
        {"mmSQLUtil", "&SQLUtil", "Razni programi"},
        {"mmTablesreccount", "Tables-reccount", "Tabele-pomožni progami"},
        {"mmSistem", "Oracle-view ", "Oracle-pregled"},
        {"mmGenerateProc", "Generate Replace procedure", "generiraj Replace proceduro"},
        {"mmInstalationsformoreusers", "Instalations for more users", "Več uporabnikov-hosting"},
        {"mmLockAudit", "System Jobs", "Sistemska opravila"},
        {"mmLock", "Lock", "Zaklepanje"},
        {"mmAudit", "Auditing", "Auditing"},
        {"mmKocka", "Cube", "Kocka"},
        {"mmMonitor", "Monitor", nullptr},
        {"mmTableLength", "Table's length", "Dolžine tabel"},
        {"mmAnalyzeTable", "Analyze table", nullptr},
        {"mmAbout", "About", "Pomoč"},
        {"mmExit", "E&xit", "&Konec"},
    };
    // Tooltips by object name. Every entry has a Slovenian text. The last two are menu items whose
    // tooltip is the same in both languages.
    const struct {
        const char* name;
        const char* english;
        const char* slovenian;
    } hints[] = {
        {"tbConnect", "Connect to Database", "Prijava"},
        {"tbWorkSheet", "Work Sheet", "Poizvedbe"},
        {"tbMasterDetail", "Master/Detail Form", "Poizvedbe-Oče/otrok"},
        {"tbWSPart", "WorkSheet-SCRIPT", "Poizvedbe-skripta"},
        {"tbEditPL", "Edit PL/SQL Script", "Urejevalnik PL/SQL skript"},
        {"tbOpenProject", "Version", "Verzije"},
        {"tbExecScript", "Execute Script", "Izvajanje Skript"},
        {"tbErrors", "Errors", "Pregled napak"},
        {"tbStructures", "Table Structures", "Strukture tabel,podatki,odvisnosti,indeksi"},
        {"tbPLBlocks", "PL/SQL structures", "Strukture PL/SQL blokov"},
        {"tbMin", "Minimize/Maximize Main Form", "Zmanjševanje glavne forme"},
        {"tbOkna", "Select Window", "Prikaz odprtih oken"},
        {"ToolButton4", "", ""},
        {"tbExit", "Exit", "Izhod iz programa"},
        {"mmActivateLargeRB", "Large RB ONLINE, other public RB OFFLINE", "Large RB ONLINE, other public RB OFFLINE"},
        {"mmStructures", "Table Structures", "Table Structures"},
    };
    // Each pass writes MONITOR.INI first and then builds a fresh window. An empty file gives
    // English, and CURR_LANGUAGE=SLO under [PL/SQL] gives Slovenian.
    for (const bool slovenian : {false, true}) {
        writeConfigFile("MONITOR.INI", slovenian ? "[PL/SQL]\r\nCURR_LANGUAGE=SLO\r\n" : "");
        TfmMain main;
        for (const auto& c : captions) {
            const char* expected = slovenian && c.slovenian ? c.slovenian : c.english;
            // fromUtf8 is needed because the Slovenian texts contain letters such as č and ž.
            EXPECT_EQ(item(main, c.name)->text(), QString::fromUtf8(expected)) << c.name;
        }
        for (const auto& h : hints)
            EXPECT_EQ(item(main, h.name)->toolTip(), QString::fromUtf8(slovenian ? h.slovenian : h.english)) << h.name;
        // Refresh Tables is shown only in the English menu.
        EXPECT_EQ(item(main, "mmRefreshTables")->isVisible(), !slovenian);
        EXPECT_TRUE(item(main, "tbConnect")->isCheckable());
        EXPECT_TRUE(item(main, "mmActivateLargeRB")->isCheckable());
        // Items whose windows the menu does not offer, or only under conditions.
        for (const char* hidden : {"Project1", "mmInstalations", "mmSQLUtil", "mmAnalyzeTable",
                                   "mmSistemskiParametri", "mmInstalationsformoreusers", "mmKocka"})
            EXPECT_FALSE(item(main, hidden)->isVisible()) << hidden;
        // SQLUtil is both hidden and disabled in either language.
        EXPECT_FALSE(item(main, "mmSQLUtil")->isEnabled());
    }
}

TEST_F(MainMenu, ToolsThatNeedAConnection)
{
    // Items that follow the connection state. At start only tbPLBlocks is enabled; after logon all
    // are enabled, and after Disconnect all are disabled again.
    const char* const connected[] = {"tbWorkSheet", "tbWSPart",     "tbOpenProject", "tbEditPL",     "tbExecScript",
                                     "tbErrors",    "tbStructures", "tbPLBlocks",    "mmWorkSheet",  "mmProject",
                                     "mmEditPL",    "mmExecScript", "mmCompare",     "mmStructures", "mmStatus"};
    // Items that stay enabled while disconnected.
    const char* const always[] = {"tbConnect", "tbMasterDetail", "tbMin",       "tbOkna", "ToolButton4",
                                  "tbExit",    "mmConnDisc",     "mmLockAudit", "mmAbout", "mmExit"};
    TfmMain main;
    for (const char* name : connected)
        EXPECT_EQ(item(main, name)->isEnabled(), QString(name) == "tbPLBlocks") << "at start: " << name;
    logOn(main, "VLMR", "VLMR");
    for (const char* name : connected)
        EXPECT_TRUE(item(main, name)->isEnabled()) << "connected: " << name;
    item(main, "mmDisconnect")->trigger();
    EXPECT_FALSE(main.osOracle->isConnected());
    for (const char* name : connected)
        EXPECT_FALSE(item(main, name)->isEnabled()) << "disconnected: " << name;
    for (const char* name : always)
        EXPECT_TRUE(item(main, name)->isEnabled()) << name;

    // Connect from the menu asks for the password again.
    main.connPassword = "VLMR";
    // Runs when the logon dialog becomes modal. Calling FormActivate while it is open must not
    // start a second logon: the same dialog must stay the active modal widget.
    testsupport::whenModalShown([&](QWidget* dialog) {
        // The window becomes active again (a box over the dialog closed): no second logon.
        main.FormActivate();
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        EXPECT_EQ(dialog->findChild<QLineEdit*>("edPassword")->text(), "");
        dialog->findChild<QLineEdit*>("edPassword")->setText("VLMR");
        dialog->findChild<QPushButton*>("btConnect")->click();
    });
    // The trigger blocks in the modal logon dialog until the callback above clicks Connect.
    item(main, "mmConnect")->trigger();
    EXPECT_TRUE(main.osOracle->isConnected());
    EXPECT_TRUE(item(main, "mmWorkSheet")->isEnabled());
}

TEST_F(MainMenu, WindowChooserAndList)
{
    // Registers factories for the worksheet and errors classes. Their window names, WorkSheet and
    // fmErrors, appear in the titles the chooser offers.
    windowClass("TfmWorkSheet", "WorkSheet");
    windowClass("TfmErrors", "fmErrors");
    TfmMain main;
    logOn(main, "VLMR", "VLMR");

    // With only the main window open, the chooser gets no items and is not shown.
    item(main, "tbOkna")->trigger();
    EXPECT_TRUE(main.pmOkna->actions().isEmpty()) << "only the main window is open";
    EXPECT_FALSE(main.pmOkna->isVisible());

    // No worksheet open: the button opens one at once.
    item(main, "tbWorkSheet")->trigger();
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
    QWidget* first = main.mdiArea()->subWindowList()[0]->widget();
    EXPECT_EQ(first->objectName(), "WorkSheet_1");
    EXPECT_EQ(first->windowTitle(), "WorkSheet 1/1");
    EXPECT_EQ(main.workSheetStevec, 1);
    EXPECT_FALSE(main.pmOkna->isVisible());

    // One open: it is offered, with "New".
    item(main, "tbWorkSheet")->trigger();
    EXPECT_EQ(offered(main), (QStringList{"WorkSheet 1/1", "New"}));
    EXPECT_TRUE(main.pmOkna->isVisible());
    offeredItem(main, "New")->trigger();
    // Triggering an item from the test does not close the popup, so it is hidden by hand before
    // the next step.
    main.pmOkna->hide();
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(main.mdiArea()->subWindowList()[1]->widget()->objectName(), "WorkSheet_2");

    item(main, "tbWorkSheet")->trigger();
    EXPECT_EQ(offered(main), (QStringList{"WorkSheet 1/1", "WorkSheet 2/2", "New"}));
    // Choosing a minimized window must both activate it and restore it.
    main.mdiArea()->subWindowList()[0]->showMinimized();
    offeredItem(main, "WorkSheet 1/1")->trigger();
    main.pmOkna->hide();
    EXPECT_EQ(main.mdiArea()->activeSubWindow(), main.mdiArea()->subWindowList()[0]);
    EXPECT_FALSE(main.mdiArea()->subWindowList()[0]->isMinimized()) << "restored";

    // The Errors menu item always opens a new window; the button offers the open ones.
    item(main, "mmStatus")->trigger();
    item(main, "mmStatus")->trigger();
    EXPECT_EQ(created["fmErrors"], 2);
    main.tbErrorsClick();
    EXPECT_EQ(offered(main), (QStringList{"fmErrors 1/0", "fmErrors 2/0", "New"}));
    main.pmOkna->hide();
    EXPECT_EQ(created["fmErrors"], 2);

    // The worksheet button lists only worksheets, even though errors windows are open.
    item(main, "tbWorkSheet")->trigger();
    EXPECT_EQ(offered(main), (QStringList{"WorkSheet 1/1", "WorkSheet 2/2", "New"})) << "only worksheets";
    main.pmOkna->hide();

    // The general chooser lists every open child window in the MDI area's order and has no "New"
    // item.
    item(main, "tbOkna")->trigger();
    EXPECT_EQ(offered(main), (QStringList{"WorkSheet 1/1", "WorkSheet 2/2", "fmErrors 1/0", "fmErrors 2/0"}));
    main.pmOkna->hide();

    // A window closed just now, before the event loop has turned, is no longer offered.
    main.mdiArea()->subWindowList()[1]->close();
    item(main, "tbWorkSheet")->trigger();
    EXPECT_EQ(offered(main), (QStringList{"WorkSheet 1/1", "New"}));
    main.pmOkna->hide();

    // A class the program has no window for opens nothing.
    item(main, "tbStructures")->trigger();
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 4);
}

TEST_F(MainMenu, ToolbarOnlySize)
{
    TfmMain main;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places the window 200 pixels above the bottom of the screen, so that both size switches have
    // to reposition it.
    main.move(0, screen.height() - 200);
    // The first trigger hides the MDI area and leaves the height at visinaCela - visinaSlika + 1.
    // The window moves to currMinLeft/currMinTop, with the top 110 pixels above the screen's
    // bottom.
    item(main, "tbMin")->trigger();
    EXPECT_TRUE(main.mdiArea()->isHidden());
    EXPECT_EQ(main.height(), main.visinaCela - main.visinaSlika + 1);
    EXPECT_EQ(main.pos(), QPoint(main.currMinLeft, main.currMinTop));
    EXPECT_EQ(main.currMinTop, screen.height() - 110);
    // The second trigger restores the full height and pulls the window up until its bottom is 30
    // pixels above the screen edge. For example, on a 1080-pixel screen a 400-pixel window ends at
    // y = 650.
    item(main, "tbMin")->trigger();
    EXPECT_FALSE(main.mdiArea()->isHidden());
    EXPECT_EQ(main.height(), main.visinaCela);
    EXPECT_EQ(main.y(), screen.height() - main.height() - 30) << "moved up to stay on the screen";
}

TEST_F(MainMenu, MonitorAndTableLengthNeedTheirTables)
{
    windowClass("TfmZaqiMonitor", "fmZaqiMonitor");
    windowClass("TFmDolTabel", "FmDolTabel");
    // The tables counted by the two menu items are created in this schema.
    createUser("ZAQI_UTIL", "ZAQI_UTIL");
    TfmMain main;
    logOn(main, "VLMR", "VLMR");
    // The monitor opens with two ZMON_ tables and shows a notice with fewer. Table length opens
    // with exactly three ZAQI_DT_ tables and shows a notice at two and at four.
    const struct {
        const char* item;
        const char* prefix;
        int tables;
        const char* notice;  // nullptr: the window opens
    } cases[] = {
        {"mmMonitor", "ZMON_", 0, "Potrebna je nastavitev"}, {"mmMonitor", "ZMON_", 1, "Potrebna je nastavitev"},
        {"mmMonitor", "ZMON_", 2, nullptr},                  {"mmTableLength", "ZAQI_DT_", 2, "INIT NEEDED"},
        {"mmTableLength", "ZAQI_DT_", 3, nullptr},           {"mmTableLength", "ZAQI_DT_", 4, "INIT NEEDED"},
    };
    // Table counts per prefix carry over between cases. Tables are only added, never dropped, so
    // the cases for each prefix are in rising order. The names run ZMON_1, ZMON_2, and so on.
    int tables[2] = {0, 0};
    for (const auto& c : cases) {
        int& have = tables[QString(c.prefix) == "ZMON_" ? 0 : 1];
        while (have < c.tables)
            run(QString("create table ZAQI_UTIL.%1%2 (x number)").arg(c.prefix).arg(++have));
        const int before = main.mdiArea()->subWindowList().size();
        // An OK answer is queued only when a notice is expected. texts() records every box that
        // was shown, so an unexpected box makes the comparison fail.
        ScriptedMessages answers;
        if (c.notice)
            answers.add(platform::mr::OK);
        item(main, c.item)->trigger();
        EXPECT_EQ(answers.texts(), c.notice ? QStringList{c.notice} : QStringList()) << c.item << " " << c.tables;
        // A window is added only when no notice appeared.
        EXPECT_EQ(main.mdiArea()->subWindowList().size(), before + (c.notice ? 0 : 1)) << c.item << " " << c.tables;
    }
}

TEST_F(MainMenu, LargeRollbackSegmentSwitch)
{
    // Each case sets what the two server calls return and the mark before the trigger. It then
    // expects the statement sent, the mark afterwards and the box shown.
    const struct {
        const char* allowed;  // the application's answer; nullptr: the question fails
        bool switched;        // the server procedure succeeds
        bool markBefore;
        const char* action;   // sent; nullptr: nothing is sent
        bool markAfter;
        const char* message;  // nullptr: none
    } cases[] = {
        {"D", true, false, "ONLINE", true, "BIG'RB :ONLINE"},
        {"d", true, true, "OFFLINE", false, "BIG'RB :OFFLINE"},
        {nullptr, true, false, "ONLINE", true, "BIG'RB :ONLINE"},  // a failing question counts as yes
        {"N", true, false, nullptr, false, nullptr},
        {"D", false, false, "ONLINE", false, "ERROR ON PUTING BIG'RB ONLINE"},
    };
    for (const auto& c : cases) {
        ServerCode code;
        // CanUseLargeRB either returns LARGERB or fails with 904. activateLARGERB either succeeds
        // or fails with 1534.
        code.answer("CanUseLargeRB", c.allowed ? ServerCode::value("LARGERB", c.allowed) : ServerCode::failure(904));
        code.answer("activateLARGERB", c.switched ? ServerCode::success() : ServerCode::failure(1534));
        TfmMain main;
        // The backend is set before logon, so the calls made through this session reach the
        // scripted code.
        main.osOracle->setBackend(&code);
        logOn(main, "VLMR", "VLMR");
        // The segment name contains a quote. The expected call carries it only in the SEGMENT
        // binding, while ONLINE or OFFLINE is written into the text.
        main.currLargeRBName = "BIG'RB";
        main.mmActivateLargeRB->setChecked(c.markBefore);
        ScriptedMessages answers;
        if (c.message)
            answers.add(platform::mr::OK);
        item(main, "mmActivateLargeRB")->trigger();
        // Each recorded call holds the statement text followed by its bindings in brackets.
        const QStringList sent = code.callsOf("activateLARGERB");
        const QStringList expected =
            c.action ? QStringList{QString("begin\nzaqi_util.activateLARGERB(:segment,'%1');\nend; [SEGMENT=BIG'RB]")
                                       .arg(c.action)}
                     : QStringList();
        EXPECT_EQ(sent, expected) << (c.allowed ? c.allowed : "fails");
        // An unmarked item goes ONLINE and ends marked, while a marked one goes OFFLINE and ends
        // unmarked. A "N" answer or a failed switch leaves the item unmarked.
        EXPECT_EQ(main.mmActivateLargeRB->isChecked(), c.markAfter) << (c.allowed ? c.allowed : "fails");
        EXPECT_EQ(answers.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
}

TEST_F(MainMenu, RestrictedSession)
{
    TfmMain main;
    logOn(main, "VLMR", "VLMR");
    {
        // The block scope ends the scripted answers before the next steps. VLMR lacks ALTER
        // SYSTEM, so the statement fails and one error box is shown.
        ScriptedMessages answers{platform::mr::OK};
        item(main, "mmRestrictedEnable")->trigger();
        EXPECT_EQ(answers.texts(), QStringList{"ERROR ON RESTRICTED SESSION"}) << "VLMR may not alter the system";
    }
    EXPECT_FALSE(server->restrictedSession());

    run("grant alter system to VLMR");
    // Drains the statements recorded so far, so the check below sees only the two statements from
    // the menu items.
    statements();
    item(main, "mmRestrictedEnable")->trigger();
    EXPECT_TRUE(server->restrictedSession());
    item(main, "mmRestrictedDisable")->trigger();
    EXPECT_FALSE(server->restrictedSession());
    EXPECT_EQ(statements(), (QStringList{"ALTER SYSTEM ENABLE RESTRICTED SESSION",
                                         "ALTER SYSTEM DISABLE RESTRICTED SESSION"}));
}

TEST_F(MainMenu, UnrestrictedSessions)
{
    // KEEPER has the QPN role and may log on while the database is restricted. OUTSIDER has
    // neither, so its separate session is what the list should report.
    createUser("KEEPER", "KEEPER");  // the demo database has the role QPN
    run("grant QPN to KEEPER");
    run("grant restricted session to KEEPER");
    createUser("OUTSIDER", "OUTSIDER");
    OracleSession outsider;
    outsider.setLogonUsername("OUTSIDER");
    outsider.setLogonPassword("OUTSIDER");
    outsider.setLogonDatabase("sim:memory");
    outsider.logOn();

    TfmMain main;
    logOn(main, "KEEPER", "KEEPER");
    // Two answers are queued, one for each Show Session box in this test.
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    item(main, "mmShowSession")->trigger();
    ASSERT_EQ(answers.texts().size(), 1);
    QStringList users;
    // Each line of the box starts with a user name. The names are sorted before comparing, so the
    // check does not depend on the order of the lines. SYSTEM is expected besides OUTSIDER.
    for (const QString& line : answers.texts()[0].split("\r\n", Qt::SkipEmptyParts))
        users << line.section(' ', 0, 0);
    users.sort();
    EXPECT_EQ(users, (QStringList{"OUTSIDER", "SYSTEM"})) << answers.texts()[0].toStdString();
    // Each line, the last one included, ends with CRLF.
    EXPECT_TRUE(answers.texts()[0].endsWith("\r\n"));

    // With only sessions of users who may log on to a restricted database, the box is
    // empty.
    outsider.logOff();
    // After the outsider and admin sessions end, no session of a user without restricted-session
    // rights is left, so the second box is empty.
    admin.logOff();
    item(main, "mmShowSession")->trigger();
    EXPECT_EQ(answers.texts().value(1), "");
}

}  // namespace
