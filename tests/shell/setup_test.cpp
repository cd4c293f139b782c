// The settings dialog against the simulated server (sim:memory): its controls, Change
// and Save with MONITOR.INI, the password store, the own parameter and the macro page.
#include "shell/macros.h"
#include "shell/setup.h"

#include "oracle/oraclesession.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "shell/ikript.h"
#include "shell/lastversion.h"
#include "shell/maincontext.h"
#include "shell/settings.h"

#include <QApplication>
#include <QAbstractButton>
#include <QTextCursor>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// A screen on which no stored position is moved.
const shell::ScreenMetrics bigScreen{4000, 4000, 700};

// Fixture for the settings dialog. Every test starts with the date format DD.MM.YYYY and the macro
// file ZAQI_SQL.MCR, so tests that write ZAQI_SQL.MCR into the config folder see it in the
// dialog's grids.
class Setup : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Gives edDateFormat a known starting value. The refused-format test expects this value to
        // survive.
        main->currentDateFormat = "DD.MM.YYYY";
        main->currMacroFile = "ZAQI_SQL.MCR";
    }
    TFmSetup* open()
    {
        // statements() is called right after opening and its result is dropped, so statements
        // logged while the dialog loaded don't leak into later checks.
        auto* w = WindowTest::open<TFmSetup>();
        statements();
        return w;
    }
    // Tries a QLineEdit with that object name first and only then a combo box. For a combo box,
    // setCurrentText sets the edit text of an editable box or selects the matching item of a fixed
    // list. If part yields null, nothing is typed.
    static void type(TFmSetup* w, const char* control, const QString& text)
    {
        if (auto* edit = w->findChild<QLineEdit*>(QLatin1String(control))) {
            edit->setText(text);
            return;
        }
        auto* box = part<QComboBox>(w, control);
        if (box)
            box->setCurrentText(text);
    }
    // Same lookup order as type(). Gives an empty string when neither a line edit nor a combo box
    // is found.
    static QString text(TFmSetup* w, const char* control)
    {
        if (auto* edit = w->findChild<QLineEdit*>(QLatin1String(control)))
            return edit->text();
        auto* box = part<QComboBox>(w, control);
        return box ? box->currentText() : QString();
    }
    // Presses a button and tells whether the dialog closed.
    static bool closes(TFmSetup* w, const char* button)
    {
        // The QPointer becomes null if the dialog deletes itself, so the check below counts both
        // hiding and deletion as closing.
        const QPointer<TFmSetup> window(w);
        // The dialog must be shown first: a dialog that was never visible would otherwise count as
        // closed.
        w->show();
        part<QPushButton>(w, button)->click();
        return !window || !window->isVisible();
    }
    QStringList iniLines() const
    {
        // A missing or unreadable MONITOR.INI reads as no lines.
        return platform::readTextLines(configDir() + "/MONITOR.INI").value_or(QStringList());
    }
    // The macro page.
    QString macroFile() const { return configDir() + "/ZAQI_SQL.MCR"; }
    // Grid of shortcuts: column 0 holds the key, column 1 the body.
    static QTableWidget* shortcuts(TFmSetup* w) { return part<QTableWidget>(w, "sgMacro"); }
    // Grid of pop-up macros: column 0 holds the caption. The body of the selected row is edited in
    // the meMacro memo.
    static QTableWidget* popups(TFmSetup* w) { return part<QTableWidget>(w, "sgMC"); }
    // Cells without an item become empty strings, so the list always has rowCount entries.
    static QStringList column(QTableWidget* grid, int c)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return out;
    }
    // The keys of a section of MONITOR.INI in file order.
    QStringList keysOf(const QString& section) const
    {
        QStringList keys;
        // The flag is reset at each section header. For "[PL/SQL]" followed by "CURR_DIR=x", the
        // key "CURR_DIR" is collected, because the text is cut at the first '='.
        bool in = false;
        for (const QString& line : iniLines()) {
            if (line.startsWith(u'['))
                in = line == u'[' + section + u']';
            else if (in && line.contains(u'='))
                keys << line.section(u'=', 0, 0);
        }
        return keys;
    }
};

// Round trip for every parameter control. The test types a value into each control, saves, and
// reads MONITOR.INI back into a fresh MainState the way a new start does. Some values come back
// changed: the user and LARGERB name are upper-cased, and the comment folder gains a trailing
// separator.
TEST_F(Setup, ControlsShowTheFieldsAndSaveWritesThemBack)
{
    // Settings of an earlier run, with a section and a key the program does not know.
    writeConfigFile("MONITOR.INI", "[OTHER]\r\nX=1\r\n[PL/SQL]\r\nMY_KEY=keep\r\nCURR_USER=OLD\r\n");
    // These fields are set before open() so the dialog shows them. The checks below confirm this.
    main->currLoader = "IMP99";
    main->currOwnerFile = "VLMR";
    main->currMinTop = 300;
    TFmSetup* w = open();
    EXPECT_EQ(text(w, "edLoader"), "IMP99");
    EXPECT_EQ(text(w, "edLastnik"), "VLMR");
    EXPECT_EQ(text(w, "edUser"), "SYSTEM");
    EXPECT_EQ(text(w, "edTop"), "300");
    EXPECT_EQ(text(w, "edDateFormat"), "DD.MM.YYYY");

    // Every control gets a value of its own.
    struct Control {
        const char* name;
        QString typed;
        // Pulls the field that corresponds to this control out of a MainState.
        std::function<QString(const MainState&)> readBack;  // after a fresh start
        QString expected;
    };
    // cbEditPLFont and edPLFont both feed currEditPLFont. Both expect "Monospace", the value typed
    // into edPLFont after the combo box. edLastVer is read back through shell::GetLastVer and
    // expected upper-cased.
    const std::vector<Control> controls = {
        {"edUser", "vlmr", [](const MainState& s) { return s.connUser; }, "VLMR"},
        {"edServer", "QPN", [](const MainState& s) { return s.connServer; }, "QPN"},
        {"edLanguage", "SLO", [](const MainState& s) { return s.currLanguage; }, "SLO"},
        {"edDateFormat", "YYYY-MM-DD", [](const MainState& s) { return s.currentDateFormat; }, "YYYY-MM-DD"},
        {"edVelmoraUser", "IPL", [](const MainState& s) { return s.CurrentUserIpl; }, "IPL"},
        {"edLastnik", "KORNAB", [](const MainState& s) { return s.currOwner; }, "KORNAB"},
        {"cbForceOCI", "Yes", [](const MainState& s) { return s.currForceOCI; }, "Yes"},
        {"edDesc", "#9", [](const MainState& s) { return s.currDescriptor; }, "#9"},
        {"edMDQDir", "C:\\MDQ\\", [](const MainState& s) { return s.CurrentMDQInitDir; }, "C:\\MDQ\\"},
        {"edMDQFile", "a.mdq", [](const MainState& s) { return s.CurrentMDQLast; }, "a.mdq"},
        {"edPartDir", "C:\\PART\\", [](const MainState& s) { return s.CurrentPartInitDir; }, "C:\\PART\\"},
        {"edPartFile", "p.sql", [](const MainState& s) { return s.CurrentPartFile; }, "p.sql"},
        {"edPLDir", "C:\\PL\\", [](const MainState& s) { return s.CurrentEditInitDir; }, "C:\\PL\\"},
        {"cbEditPLFont", "Courier New", [](const MainState& s) { return s.currEditPLFont; }, "Monospace"},
        {"edPLFont", "Monospace", [](const MainState& s) { return s.currEditPLFont; }, "Monospace"},
        {"edVerUser", "VLMR", [](const MainState& s) { return s.currVerOwner; }, "VLMR"},
        {"edLastVer", "v7.1", [](const MainState& s) { return shell::GetLastVer(s); }, "V7.1"},
        {"edVerFile", "x.ver", [](const MainState& s) { return s.currVerFile; }, "x.ver"},
        {"edVerType", "PACKAGE", [](const MainState& s) { return s.currVerType; }, "PACKAGE"},
        {"edPrProject", "PRJ", [](const MainState& s) { return s.CurrentActiveProject; }, "PRJ"},
        {"edPrType", "T", [](const MainState& s) { return s.CurrentActiveType; }, "T"},
        {"edScriptFile", "s.sql", [](const MainState& s) { return s.currentScript; }, "s.sql"},
        {"edScriptDir", "C:\\S\\", [](const MainState& s) { return s.currentScriptDir; }, "C:\\S\\"},
        {"edMacroFile", "M.MCR", [](const MainState& s) { return s.currMacroFile; }, "M.MCR"},
        {"edRefreshDir", "C:\\R\\", [](const MainState& s) { return s.currentRefreshDir; }, "C:\\R\\"},
        {"edCompareDir", "C:\\C\\", [](const MainState& s) { return s.CurrentCheckInitDir; }, "C:\\C\\"},
        {"edTop", "120", [](const MainState& s) { return QString::number(s.currMinTop); }, "120"},
        {"edLeft", "140", [](const MainState& s) { return QString::number(s.currMinLeft); }, "140"},
        {"edComment", "C:\\COMM", [](const MainState& s) { return s.currCommentsFile; }, "C:\\COMM\\"},
        {"edLargeRB", "rbbig", [](const MainState& s) { return s.currLargeRBName; }, "RBBIG"},
        {"edShowLog", "SHORT", [](const MainState& s) { return s.currShowLogType; }, "SHORT"},
        {"edLoader", "IMP10", [](const MainState& s) { return s.currLoader; }, "IMP10"},
        {"edVelmoraDir", "/etc/tns/", [](const MainState& s) { return s.currVELMORADir; }, "/etc/tns/"},
        {"cbCharSet", "RUSSIAN", [](const MainState& s) { return s.currCharset; }, "RUSSIAN"},
        {"edCubeCompany", "K1", [](const MainState& s) { return s.currCubeCompany; }, "K1"},
    };
    // Controls are typed in vector order, so a later control sharing a field with an earlier one
    // is typed last.
    for (const Control& c : controls)
        type(w, c.name, c.typed);
    // Clicking toggles cbSmall from its starting state. The expected currMinimizedMain "D" depends
    // on that starting state.
    part<QCheckBox>(w, "cbSmall")->click();
    part<QCheckBox>(w, "cbUnicode")->setChecked(true);
    type(w, "edPassword", "secret");
    // Save must write the settings and close the dialog.
    EXPECT_TRUE(closes(w, "btSave"));

    // In memory: the fields, and the position that is only written.
    EXPECT_EQ(main->currOwnerFile, "KORNAB");
    EXPECT_EQ(main->currEditPLFont, "Monospace");
    // edTop was typed as 120, yet memory keeps 300. Only the file receives the new position, as
    // the fresh read below shows.
    EXPECT_EQ(main->currMinTop, 300);
    EXPECT_EQ(main->currMinimizedMain, "D");
    EXPECT_EQ(main->connPassword, "secret");

    // On disk, as the next start reads it.
    MainState fresh;
    // bigScreen is large enough that readMonitorIni moves no stored position, so edTop and edLeft
    // come back exactly as typed.
    shell::readMonitorIni(fresh, bigScreen);
    for (const Control& c : controls)
        EXPECT_EQ(c.readBack(fresh), c.expected) << c.name;
    EXPECT_EQ(fresh.currMinimizedMain, "D");
    EXPECT_TRUE(fresh.currUnicode);
    EXPECT_EQ(fresh.currShrani, "N");
    const platform::IniFile ini(QStringLiteral("MONITOR.INI"));
    // The file holds a placeholder, not the typed password "secret".
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(ini.readString("PL/SQL", "VER_TYPE", ""), "PACKAGE");
    // The unknown section and the unknown PL/SQL key were in the file before the dialog opened.
    // They must survive the rewrite.
    EXPECT_EQ(ini.readString("OTHER", "X", ""), "1");
    EXPECT_EQ(ini.readString("PL/SQL", "MY_KEY", ""), "keep");
    // Saving off leaves the stored passwords alone.
    EXPECT_EQ(TKript::vzemiGeslo("QPN", "VLMR"), "");
}

// Save writes the PL/SQL keys in one fixed order, 40 in all. The ALIAS and MONITOR sections each
// get a single key.
TEST_F(Setup, SaveWritesTheKeysInTheirOrder)
{
    // Non-default edit sizes, so the CURR_EDIT_WIDTH check below sees a value that came from
    // memory.
    main->currEditWidth = 480;
    main->currEditHeight = 520;
    TFmSetup* w = open();
    EXPECT_TRUE(closes(w, "btSave"));
    EXPECT_EQ(keysOf("PL/SQL"),
              (QStringList{"CURR_DIR",         "CURR_PART_DIR",      "CURR_MDQ_DIR",     "CURR_MDQ_LAST",
                           "CURR_PART_FILE",   "CURR_CHECK_DIR",     "CURR_PROJECT",     "CURR_TYPE",
                           "CURR_SCRIPT",      "CURR_SCRIPT_DIR",    "CURR_REFRESH_DIR", "VER_OWNER",
                           "VER_LAST",         "VER_FILE",           "VER_TYPE",         "CURR_MACRO_FILE",
                           "CURR_EDITPL_FONT", "CURR_FORCE_OCI",     "CURR_DATE_FORMAT", "CURR_USERIPL",
                           "CURR_USER",        "CURR_SERVER",        "CURR_MIN_TOP",     "CURR_MIN_LEFT",
                           "CURR_LANGUAGE",    "CURR_COMMENT_DIR",   "CURR_LARGERB",     "CURR_SHOWLOGTYPE",
                           "CURR_DESCRIPTOR",  "CURR_STRU_SELECTED", "CURR_LOADER",      "CURR_OWNER",
                           "CURR_CUBECOMPANY", "CURR_EDIT_WIDTH",    "CURR_EDIT_HEIGHT", "CURR_PASSWORD",
                           "CURR_PASSWORDUTIL", "CURR_MINIMIZED",    "CURR_CHARSET",     "CURR_UNICODE"}));
    EXPECT_EQ(keysOf("ALIAS"), QStringList{"CURR_VELMORA_DIR"});
    EXPECT_EQ(keysOf("MONITOR"), QStringList{"CURR_SHRANI"});
    const platform::IniFile ini(QStringLiteral("MONITOR.INI"));
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_EDIT_WIDTH", ""), "480");
}

TEST_F(Setup, CommentFolderGetsItsSeparatorAndAnEmptyOneStaysEmpty)
{
    // An empty folder is the folder beside the program in memory, as at the next start.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"C:\\COMM", "C:\\COMM\\"}, {"C:\\COMM\\", "C:\\COMM\\"}, {"/home/u/comm", "/home/u/comm/"}};
    for (const auto& [typed, kept] : cases) {
        // Labels failures with the typed text of the round.
        SCOPED_TRACE(typed);
        // A new dialog per round, because Save closes the previous one.
        TFmSetup* w = open();
        type(w, "edComment", typed);
        EXPECT_TRUE(closes(w, "btSave"));
        // An empty entry stays empty in the file, but memory gets the config folder with a
        // trailing "/".
        EXPECT_EQ(main->currCommentsFile, *kept ? QString(kept) : configDir() + "/");
        // The default "x" makes a missing key fail the check for the empty case instead of
        // matching "".
        EXPECT_EQ(platform::IniFile(QStringLiteral("MONITOR.INI")).readString("PL/SQL", "CURR_COMMENT_DIR", "x"),
                  kept);
    }
}

TEST_F(Setup, RefusedDateFormatKeepsTheOldOne)
{
    TFmSetup* w = open();
    // The embedded double quote makes the format one the dialog refuses.
    type(w, "edDateFormat", "DD\"MM");
    // Two OK answers are queued, one for the refusal message of Change and one for that of Save.
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    // Change with a refused format copies the rest and stays open.
    type(w, "edLoader", "IMP11");
    // Change stays open on a refused format, but the loader typed just before is still copied into
    // memory.
    EXPECT_FALSE(closes(w, "btChange"));
    EXPECT_EQ(main->currLoader, "IMP11");
    EXPECT_EQ(main->currentDateFormat, "DD.MM.YYYY");
    // Save goes on and writes the old format.
    EXPECT_TRUE(closes(w, "btSave"));
    // Each button shows the refusal once.
    EXPECT_EQ(answers.texts(), (QStringList{"Wrong DATE FORMAT", "Wrong DATE FORMAT"}));
    EXPECT_EQ(platform::IniFile(QStringLiteral("MONITOR.INI")).readString("PL/SQL", "CURR_DATE_FORMAT", ""),
              "DD.MM.YYYY");

    // An accepted format is set on the session, and Change closes the dialog.
    TFmSetup* again = open();
    type(again, "edDateFormat", "YYYY-MM-DD");
    EXPECT_TRUE(closes(again, "btChange"));
    EXPECT_EQ(main->currentDateFormat, "YYYY-MM-DD");
    // A query still runs on the session after its date format was changed.
    EXPECT_EQ(rowsOf("select 1 from dual"), (QList<QStringList>{{"1"}}));
}

// After "#" a number must follow. "#9" and ";" are accepted, while "#x" and a lone "#" are refused
// and restore the previous ",". Refusals don't advance the stored value, so "," is expected after
// each refused case.
TEST_F(Setup, DescriptorMustNameACharacter)
{
    main->currDescriptor = ",";
    const std::pair<const char*, bool> cases[] = {{"#9", true}, {"#x", false}, {"#", false}, {";", true}};
    TFmSetup* w = open();
    w->show();
    auto* edit = part<QLineEdit>(w, "edDesc");
    for (const auto& [typed, accepted] : cases) {
        SCOPED_TRACE(typed);
        // A fresh message script each round; OK is queued only when a refusal message is expected.
        ScriptedMessages answers;
        if (!accepted)
            answers.add(platform::mr::OK);
        edit->setText(typed);
        // Emitting editingFinished directly runs the check without moving focus.
        emit edit->editingFinished();
        EXPECT_EQ(edit->text(), accepted ? QString(typed) : QString(","));
        if (!accepted) {
            EXPECT_EQ(answers.texts(), QStringList{"After # there must be a valid number"});
        }
    }
}

TEST_F(Setup, PasswordIsStoredWhenSavingIsOnAndNeverCleared)
{
    main->connServer = "QPN";
    main->connUser = "VLMR";
    // Seeds the password store with OLDPASS for server QPN and user VLMR.
    TKript::shraniGeslo("QPN", "VLMR", "VLMR", "OLDPASS");
    {
        // After a logon that did not keep the password the stored one stays.
        main->connPassword.clear();
        TFmSetup* w = open();
        part<QCheckBox>(w, "cbSavePassword")->setChecked(true);
        EXPECT_TRUE(closes(w, "btSave"));
        EXPECT_EQ(TKript::vzemiGeslo("QPN", "VLMR"), "OLDPASS");
        EXPECT_EQ(platform::IniFile(QStringLiteral("MONITOR.INI")).readString("MONITOR", "CURR_SHRANI", ""), "ECM1");
    }
    {
        // cbSavePassword is not ticked again here, yet the newly typed password is stored.
        TFmSetup* w = open();
        type(w, "edPassword", "newpass");
        EXPECT_TRUE(closes(w, "btSave"));
        // The password was typed in lower case and comes back upper-cased from the store.
        EXPECT_EQ(TKript::vzemiGeslo("QPN", "VLMR"), "NEWPASS");
    }
}

TEST_F(Setup, AutosaveWritesTheFieldsAndCloses)
{
    main->currLoader = "IMP77";
    TFmSetup* w = open();
    const QPointer<TFmSetup> window(w);
    // The property is set before show(), so the dialog finds it when it appears, then saves and
    // closes by itself.
    w->setProperty("autoSave", true);
    w->show();
    // Waits up to 5000 ms for the dialog to close or delete itself.
    EXPECT_TRUE(QTest::qWaitFor([window] { return !window || !window->isVisible(); }, 5000));
    EXPECT_EQ(platform::IniFile(QStringLiteral("MONITOR.INI")).readString("PL/SQL", "CURR_LOADER", ""), "IMP77");
}

TEST_F(Setup, ExitWritesNothingAndAsksAboutChangedSettings)
{
    using namespace platform;
    {
        // Nothing changed: Escape closes without a question.
        TFmSetup* w = open();
        const QPointer<TFmSetup> window(w);
        w->show();
        // Escape with nothing edited must close without a question; no answers are queued.
        QTest::keyClick(part<QLineEdit>(w, "edLoader"), Qt::Key_Escape);
        EXPECT_TRUE(!window || !window->isVisible());
    }
    // Each case presses Escape or the Exit button after editing the loader, and gives one answer
    // to the question. Cancel keeps the dialog open; No closes it without writing; Yes writes and
    // closes.
    const struct {
        Qt::Key key;         // Escape, or none: the Exit button
        int answer;
        bool closed;
        bool written;
    } cases[] = {
        {Qt::Key_Escape, mr::Cancel, false, false},
        {Qt::Key_Escape, mr::No, true, false},
        {Qt::Key_unknown, mr::No, true, false},
        {Qt::Key_unknown, mr::Yes, true, true},
    };
    for (const auto& c : cases) {
        // Removing the file makes the written check see only what this round saved.
        QFile::remove(configDir() + "/MONITOR.INI");
        main->currLoader = "IMP80";
        TFmSetup* w = open();
        const QPointer<TFmSetup> window(w);
        w->show();
        auto* loader = part<QLineEdit>(w, "edLoader");
        // Selecting all and then typing replaces IMP80 with IMP12 through key events, as a user
        // would.
        loader->selectAll();
        QTest::keyClicks(loader, "IMP12");
        ScriptedMessages answers{c.answer};
        if (c.key == Qt::Key_Escape)
            QTest::keyClick(loader, c.key);
        else
            QTest::mouseClick(part<QPushButton>(w, "btExit"), Qt::LeftButton);
        EXPECT_EQ(answers.texts(), QStringList{"Save the changed settings?"}) << c.answer;
        EXPECT_EQ(!window || !window->isVisible(), c.closed) << c.answer;
        // Memory takes the new loader only when the answer is Yes.
        EXPECT_EQ(main->currLoader, c.written ? "IMP12" : "IMP80") << c.answer;
        EXPECT_EQ(iniLines().contains("CURR_LOADER=IMP12"), c.written) << c.answer;
        // Deletes the dialog left open by Cancel so the next round starts from a new one. Deleting
        // a null pointer is a no-op.
        delete window.data();
    }
}

TEST_F(Setup, EnterSavesThePageShownAndNeverOnlyChanges)
{
    main->currLoader = "IMP80";
    TFmSetup* w = open();
    const QPointer<TFmSetup> window(w);
    w->show();
    // On the macro page Enter in the file field presses nothing.
    w->findChild<QAction*>("mmShortCuts")->trigger();
    QTest::keyClick(part<QLineEdit>(w, "edShortFile"), Qt::Key_Return);
    // ASSERT stops the test here, because the later steps need the dialog still open.
    ASSERT_TRUE(window && window->isVisible());
    // On the parameters page it writes the settings and closes.
    w->findChild<QAction*>("mmParams")->trigger();
    auto* loader = part<QLineEdit>(w, "edLoader");
    loader->selectAll();
    QTest::keyClicks(loader, "IMP12");
    QTest::keyClick(loader, Qt::Key_Return);
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_EQ(main->currLoader, "IMP12");
    EXPECT_TRUE(iniLines().contains("CURR_LOADER=IMP12"));
}

TEST_F(Setup, ChangedMacrosAreAskedAboutOnExit)
{
    writeConfigFile("ZAQI_SQL.MCR", "/One\r\n1\r\n");
    TFmSetup* w = open();
    const QPointer<TFmSetup> window(w);
    w->show();
    // The memo holds the body of pop-up "One". The key click types "2" at the start, giving "21".
    QTest::keyClicks(part<QPlainTextEdit>(w, "meMacro"), "2");
    {
        // Cancel on the macro question keeps the dialog open.
        ScriptedMessages answers{platform::mr::Cancel};
        QTest::mouseClick(part<QPushButton>(w, "btExit"), Qt::LeftButton);
        EXPECT_EQ(answers.texts(), QStringList{"Save the changed macros?"});
    }
    ASSERT_TRUE(window && window->isVisible());
    {
        // Yes saves the macros; OK dismisses the success message that follows.
        ScriptedMessages answers{platform::mr::Yes, platform::mr::OK};
        QTest::mouseClick(part<QPushButton>(w, "btExit"), Qt::LeftButton);
        EXPECT_EQ(answers.texts(), (QStringList{"Save the changed macros?", "ShortCuts/Macros successfuly saved"}));
    }
    EXPECT_TRUE(!window || !window->isVisible());
    // The saved file starts with "#" and an empty line, an empty shortcut row, followed by the
    // pop-up with its edited body.
    EXPECT_EQ(platform::readText(macroFile()), "#\r\n\r\n/One\r\n21\r\n");
}

// --- The special page ---------------------------------------------------------------------------

TEST_F(Setup, OracleVersionIsStoredAndCommitted)
{
    TFmSetup* w = open();
    w->show();
    // The Special menu entry shows the tabZaqiSys page.
    w->findChild<QAction*>("mmSpecial")->trigger();
    EXPECT_EQ(part<QStackedWidget>(w, "pcSetup")->currentWidget()->objectName(), "tabZaqiSys");
    // Empty while the parameter table has no OracleVersion row.
    EXPECT_EQ(text(w, "edOracleVersion"), "");

    // A new parameter, with a quote in its value.
    type(w, "edOracleVersion", "10.2'x");
    EXPECT_TRUE(closes(w, "btSaveSpecial"));
    // The new row stores the value in sysvred with an empty description in sysopis.
    EXPECT_EQ(rowsOf("select sysvred, sysopis from zaqi_util.velmorasys where syssprem = 'OracleVersion'"),
              (QList<QStringList>{{"10.2'x", ""}}));
    // Nothing is left uncommitted after the save.
    EXPECT_FALSE(main->osOracle->inTransaction());

    // The parameter that is there now.
    TFmSetup* again = open();
    again->findChild<QAction*>("mmSpecial")->trigger();
    EXPECT_EQ(text(again, "edOracleVersion"), "10.2'x");
    type(again, "edOracleVersion", "11.2");
    EXPECT_TRUE(closes(again, "btSaveSpecial"));
    EXPECT_EQ(rowsOf("select sysvred from zaqi_util.velmorasys where syssprem = 'OracleVersion'"),
              (QList<QStringList>{{"11.2"}}));
}

TEST_F(Setup, OracleVersionIsRefusedBesideOpenWorkAndWithoutTheTable)
{
    TFmSetup* w = open();
    type(w, "edOracleVersion", "12.1");
    // The uncommitted insert leaves a transaction open on main's session, as the inTransaction
    // check below confirms.
    sql("insert into zaqi_util.velmorasys values ('OTHER', 'x', null)");
    {
        ScriptedMessages answers{platform::mr::OK};
        // Saving is refused and the dialog stays open; the open transaction is not touched.
        EXPECT_FALSE(closes(w, "btSaveSpecial"));
        EXPECT_EQ(answers.texts(), QStringList{"Open transaction. The parameter is not saved!"});
        EXPECT_TRUE(main->osOracle->inTransaction());
    }
    // Rolling back first keeps the second refusal down to the missing table alone.
    main->osOracle->rollback();
    sql("drop table zaqi_util.velmorasys");
    {
        ScriptedMessages answers{platform::mr::OK};
        EXPECT_FALSE(closes(w, "btSaveSpecial"));
        EXPECT_EQ(answers.texts(), QStringList{"Parameter table ZAQI_UTIL.VELMORASYS doesn't exists"});
    }
}

// --- The macro page -----------------------------------------------------------------------------

TEST_F(Setup, MacroFileIsReadIntoTheGridsAndSavedBack)
{
    // File layout: "#s" starts shortcut "s" and "/Loop" starts a pop-up. Each body runs to the
    // next such line, blank lines included. So shortcut s gets "select *", "", "from :?".
    const QByteArray file = "#s\r\nselect *\r\n\r\nfrom :?\r\n/Loop\r\nfor r in c loop\r\nend loop;\r\n/Two\r\n2\r\n";
    writeConfigFile("ZAQI_SQL.MCR", file);
    TFmSetup* w = open();
    w->show();
    EXPECT_EQ(column(shortcuts(w), 0), QStringList{"s"});
    // The grid joins the body lines with "\n".
    EXPECT_EQ(column(shortcuts(w), 1), QStringList{"select *\n\nfrom :?"});
    EXPECT_EQ(column(popups(w), 0), (QStringList{"Loop", "Two"}));
    // The first pop-up is selected on load, so the memo shows its body.
    EXPECT_EQ(part<QPlainTextEdit>(w, "meMacro")->toPlainText(), "for r in c loop\nend loop;");

    // The memo edits the body of the selected pop-up.
    popups(w)->setCurrentCell(1, 0);
    EXPECT_EQ(part<QPlainTextEdit>(w, "meMacro")->toPlainText(), "2");
    part<QPlainTextEdit>(w, "meMacro")->setPlainText("two\nlines");
    // Renames the shortcut key from s to q. The save below writes "#q".
    shortcuts(w)->item(0, 0)->setText("q");

    ScriptedMessages answers{platform::mr::OK};
    part<QPushButton>(w, "btSaveMacro")->click();
    EXPECT_EQ(answers.texts(), QStringList{"ShortCuts/Macros successfuly saved"});
    // The file is written back with "\r\n" endings, in grid order: shortcuts first, then pop-ups.
    EXPECT_EQ(platform::readText(macroFile()),
              "#q\r\nselect *\r\n\r\nfrom :?\r\n/Loop\r\nfor r in c loop\r\nend loop;\r\n/Two\r\ntwo\r\nlines\r\n");
}

// A pop-up body whose lines start with "/" or "#" must not be split into new entries when saved
// and read again.
TEST_F(Setup, AMacroWithTerminatorAndHashLinesSurvivesSaveAndTheNextStart)
{
    writeConfigFile("ZAQI_SQL.MCR", "/Block\r\nx\r\n");
    TFmSetup* w = open();
    w->show();
    auto* memo = part<QPlainTextEdit>(w, "meMacro");
    // Replaces the body "x" by typed lines joined with Return, including a lone "/" and a line
    // "#done".
    memo->selectAll();
    QTest::keyClicks(memo, "begin");
    for (const char* line : {"/* step */", "null;", "end;", "/", "#done"}) {
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, line);
    }
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(w, "btSaveMacro")->click();
    }
    // The next start parses the file: one pop-up, whole.
    const shell::ParsedMacros parsed = shell::parseMacros(*platform::readTextLines(macroFile()));
    EXPECT_EQ(parsed.captions, QStringList{"Block"});
    // The whole body comes back as one pop-up, with lines joined by "\r\n".
    EXPECT_EQ(parsed.popups, QStringList{"begin\r\n/* step */\r\nnull;\r\nend;\r\n/\r\n#done"});
    EXPECT_TRUE(parsed.keys.isEmpty());
    // And the dialog reads it back as typed.
    TFmSetup* again = open();
    again->show();
    EXPECT_EQ(part<QPlainTextEdit>(again, "meMacro")->toPlainText(), "begin\n/* step */\nnull;\nend;\n/\n#done");
}

TEST_F(Setup, TabInAShortcutBodyMovesOnInsteadOfTypingATab)
{
    writeConfigFile("ZAQI_SQL.MCR", "#s\r\nselect\r\n#t\r\nx\r\n");
    TFmSetup* w = open();
    w->show();
    w->activateWindow();
    // The window must be active for focus and the F2 key to reach the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->findChild<QAction*>("mmShortCuts")->trigger();
    QTableWidget* grid = shortcuts(w);
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    // F2 opens the cell editor on the body cell. The editor then holds the focus.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The cursor is moved to the end so the new line is appended after "select".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "from dual");
    // Tab commits the edit and moves to the key column of the next row instead of inserting a tab.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->item(0, 1)->text(), "select\nfrom dual");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->item(1, 0)->text(), "t");
}

TEST_F(Setup, MissingMacroFileKeepsTheGridsAndTheFileName)
{
    writeConfigFile("ZAQI_SQL.MCR", "/One\r\n1\r\n");
    TFmSetup* w = open();
    w->show();
    part<QLineEdit>(w, "edShortFile")->setText("NOSUCH.MCR");
    // Reading a file that does not exist leaves the grids and currMacroFile as they were.
    part<QToolButton>(w, "btReadMacro")->click();
    EXPECT_EQ(column(popups(w), 0), QStringList{"One"});
    EXPECT_EQ(main->currMacroFile, "ZAQI_SQL.MCR");

    // Saving under another name makes it the macro file.
    part<QLineEdit>(w, "edShortFile")->setText("OTHER.MCR");
    ScriptedMessages answers{platform::mr::OK};
    part<QPushButton>(w, "btSaveMacro")->click();
    EXPECT_EQ(main->currMacroFile, "OTHER.MCR");
    // With no shortcuts, the file begins with an empty "#" row.
    EXPECT_EQ(platform::readText(configDir() + "/OTHER.MCR"), "#\r\n\r\n/One\r\n1\r\n");
}

TEST_F(Setup, MacroRowsAreAddedDeletedAndDraggedWithTheirBodies)
{
    writeConfigFile("ZAQI_SQL.MCR", "/One\r\n1\r\n/Two\r\n2\r\n/Three\r\n3\r\n");
    TFmSetup* w = open();
    w->show();
    // Shows the pop-up grid; laStat names the grid the buttons act on.
    w->findChild<QAction*>("mmMacrosPopUp")->trigger();
    EXPECT_EQ(part<QLabel>(w, "laStat")->text(), "Macro");

    // Row 3 dragged to the top: its body follows.
    popups(w)->verticalHeader()->moveSection(2, 0);
    EXPECT_EQ(column(popups(w), 0), (QStringList{"Three", "One", "Two"}));
    popups(w)->setCurrentCell(0, 0);
    EXPECT_EQ(part<QPlainTextEdit>(w, "meMacro")->toPlainText(), "3");

    // New adds to the grid shown, with an empty body.
    part<QPushButton>(w, "btNewMacro")->click();
    EXPECT_EQ(popups(w)->rowCount(), 4);
    EXPECT_EQ(part<QPlainTextEdit>(w, "meMacro")->toPlainText(), "");
    EXPECT_EQ(shortcuts(w)->rowCount(), 1);

    // Delete removes the selected row; the last row stays.
    popups(w)->setCurrentCell(1, 0);
    part<QPushButton>(w, "btDeleteMacro")->click();
    EXPECT_EQ(column(popups(w), 0), (QStringList{"Three", "Two", ""}));
    w->findChild<QAction*>("mmShortCuts")->trigger();
    EXPECT_EQ(part<QLabel>(w, "laStat")->text(), "Shortcuts");
    // Delete on a grid with a single row keeps that row.
    part<QPushButton>(w, "btDeleteMacro")->click();
    EXPECT_EQ(shortcuts(w)->rowCount(), 1);
}

// --- Languages ------------------------------------------------------------------------------------

TEST_F(Setup, SlovenianTexts)
{
    // The language is set and the shared texts refreshed before open(), so the dialog is built in
    // Slovenian.
    main->currLanguage = "SLO";
    main->setSharedTexts();
    TFmSetup* w = open();
    EXPECT_EQ(part<QMenu>(w, "mmFile")->title(), "&Datoteka");
    EXPECT_EQ(w->findChild<QAction*>("mmShortCuts")->text(), "Okrajšave");
    EXPECT_EQ(part<QLabel>(w, "laUser")->text(), "Uporabnik:");
    EXPECT_EQ(part<QLabel>(w, "laMDQDir")->text(), "Tren.direktorij:");
    EXPECT_EQ(part<QLabel>(w, "laScriptFile")->text(), "Tren.datoteka:");
    EXPECT_EQ(part<QPushButton>(w, "btChange")->text(), "S&premeni");
    EXPECT_EQ(part<QPushButton>(w, "btSave")->text(), "&Shrani");
    EXPECT_EQ(part<QLineEdit>(w, "edDesc")->toolTip(), "Tabulator izberete z nizom #9 ");
    EXPECT_EQ(w->nizMcrOK, "Okrajšave/Makroji uspešno shranjeni");
    EXPECT_EQ(part<QLabel>(w, "laLoader")->text(), "Upor.:");
    // Every Slovenian text of the dialog stands on a control.
    QStringList shown;
    for (const QLabel* label : w->findChildren<QLabel*>())
        shown << label->text();
    for (const QAbstractButton* button : w->findChildren<QAbstractButton*>())
        shown << button->text() << button->toolTip();
    for (const QGroupBox* box : w->findChildren<QGroupBox*>())
        shown << box->title();
    for (const QAction* action : w->findChildren<QAction*>())
        shown << action->text();
    for (const QMenu* menu : w->findChildren<QMenu*>())
        shown << menu->title();
    // Non-ASCII literals, so each is converted with fromUtf8 before the lookup.
    for (const char* text :
         {"&Datoteka", "&Shrani", "&Specialne nastavitve", "&Parametri", "&Okrajšave/makroji", "Okrajšave", "Makroji",
          "Uporabnik:", "Jezik:", "Shrani", "Geslo:", "Strežnik:", "Zad.ver.:", "Format dat:", "Velmora upor:",
          "Poizvedbe", "Font", "OCI", "Delni SQL", "Makro dat.:", "Osveževalni dir.:", "Primerjalni dir.:", "Upor.:",
          "LOG parametri:", "Test verzije", "Upor:", "Tip:", "Datoteka:", "Skripte", "Ažuriranje PL/SQL blokov",
          "Font:", "Projekt", "Trenutni projekt:", "Trenutni tip:", "Minimiziran ekran", "Vrh:", "Levo:",
          "Dir.za komentarje:", "Ime za LARGERB:", "S&premeni", "Nov makro", "Briši makro", "Lastnik:",
          "Verzija Oracla", "Tren.direktorij:", "Tren.datoteka:"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;

    // Switching back to ANG gives English texts for a newly opened dialog. The tooltip must match
    // exactly, spaces included.
    main->currLanguage = "ANG";
    main->setSharedTexts();
    TFmSetup* english = open();
    EXPECT_EQ(part<QLabel>(english, "laMDQDir")->text(), "Curr.dir:");
    EXPECT_EQ(part<QLineEdit>(english, "edDesc")->toolTip(), "You can type Tabulator as   #9");
}

}  // namespace
