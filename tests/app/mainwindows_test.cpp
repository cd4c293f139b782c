// The main window with the program's real tool windows, on a simulated database.
#include "app/windows.h"
#include "oracle/oraclesession.h"
#include "shell/main.h"
#include "shell/toolwindow.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "support/scriptedmessages.h"
#include "support/testenv.h"

namespace {

class RealWindows : public testsupport::TempFolders {
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        app::registerToolWindows();
        main = std::make_unique<TfmMain>();
        main->osOracle->setLogonUsername("SYSTEM");
        main->osOracle->setLogonPassword("MANAGER");
        main->osOracle->setLogonDatabase("sim:memory");
        main->osOracle->logOn();
        main->connUser = "SYSTEM";
        main->connServer = "sim:memory";
    }
    void TearDown() override
    {
        main.reset();
        TempFolders::TearDown();
    }
    QStringList offered() const
    {
        QStringList texts;
        for (const QAction* a : main->pmOkna->actions())
            texts << a->objectName();
        return texts;
    }
    std::unique_ptr<TfmMain> main;
};

// The buttons that offer the open windows of their kind find the real windows.
TEST_F(RealWindows, TheChoosersOfferTheOpenWindowsOfTheirKind)
{
    const struct {
        const char* className;
        const char* name;
        std::function<void(TfmMain&)> press;
    } cases[] = {
        {"TfmErrors", "fmErrors", [](TfmMain& m) { m.tbErrorsClick(); }},
        {"TfmplSQLStru", "fmplSQLStru", [](TfmMain& m) { m.findChild<QAction*>("tbPLBlocks")->trigger(); }},
        {"TfmGrantAll", "fmGrantAll", [](TfmMain& m) { m.findChild<QAction*>("mmGrantRevokerights")->trigger(); }},
    };
    for (const auto& c : cases) {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            delete sub;
        ASSERT_TRUE(main->showToolWindow(c.className)) << c.className;
        ASSERT_TRUE(main->showToolWindow(c.className)) << c.className;
        c.press(*main);
        EXPECT_EQ(offered(), (QStringList{c.name, c.name, "New"})) << c.className;
        main->pmOkna->hide();
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2) << c.className << ": nothing opened before a choice";
    }
}

// A tool window that has just closed, its deletion still waiting for the event loop, is
// not offered by its chooser.
TEST_F(RealWindows, TheChooserLeavesOutAWindowThatHasJustClosed)
{
    QWidget* first = main->showToolWindow("TfmErrors");
    ASSERT_TRUE(first);
    ASSERT_TRUE(main->showToolWindow("TfmErrors"));
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_TRUE(frame);
    first->close();
    ASSERT_TRUE(frame) << "the frame waits for the event loop to be deleted";
    main->tbErrorsClick();
    EXPECT_EQ(offered(), (QStringList{"fmErrors", "New"}));
    main->pmOkna->hide();
}

// The script window's "Large RB" button is pressed while the segment is online, as the
// main window's menu item is checked.
TEST_F(RealWindows, TheScriptWindowsLargeSegmentButtonShowsTheSegmentsState)
{
    auto* w = qobject_cast<shell::ToolWindow*>(main->showToolWindow("TfmScript"));
    ASSERT_TRUE(w);
    auto* button = w->findChild<QToolButton*>("tbLargeRB");
    ASSERT_TRUE(button);
    for (bool online : {false, true}) {
        main->mmActivateLargeRB->setChecked(online);
        w->FormActivate();
        EXPECT_EQ(button->isChecked(), online);
    }
    // Pressed: the segment goes offline, and the button follows.
    main->currLargeRBName = "RBS01";
    testsupport::ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    button->click();
    EXPECT_FALSE(main->mmActivateLargeRB->isChecked());
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_TRUE(main->mmActivateLargeRB->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(answers.texts(), (QStringList{"RBS01 :OFFLINE", "RBS01 :ONLINE"}));
}

}  // namespace
