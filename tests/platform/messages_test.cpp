#include "platform/messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <optional>

#include "platform/paths.h"
#include "support/scriptedmessages.h"
#include "support/testenv.h"

using namespace platform;
using testsupport::RealDialogs;
using testsupport::ScriptedMessages;
using testsupport::whenModalShown;

namespace {

TEST(MessageBoxSeam, ScriptedAnswersAndRecord)
{
    ScriptedMessages answers{mr::Yes, mr::No, mr::OK};
    EXPECT_EQ(messageBox("Are you sure", DialogType::Confirmation, Btn::Yes | Btn::No), mr::Yes);
    EXPECT_EQ(messageBox("Restricted", DialogType::Warning, Btn::Yes | Btn::No), mr::No);
    showMessage("NAPAČEN LOAD UKAZ: IMP80 x");
    ASSERT_EQ(answers.shown().size(), 3u);
    const ShownMessage& confirm = answers.shown()[0];
    EXPECT_EQ(confirm.kind, MessageKind::MessageBox);
    EXPECT_EQ(confirm.type, DialogType::Confirmation);
    EXPECT_EQ(confirm.buttons, Btn::Yes | Btn::No);
    EXPECT_EQ(confirm.buttonCaptions, QStringList({"&Yes", "&No"}));
    EXPECT_EQ(confirm.caption, applicationTitle());
    const ShownMessage& plain = answers.shown()[2];
    EXPECT_EQ(plain.type, DialogType::Custom);
    EXPECT_EQ(plain.buttons, Buttons(Btn::OK));
    EXPECT_EQ(plain.text, QString::fromUtf8("NAPAČEN LOAD UKAZ: IMP80 x"));
}

TEST(MessageBoxSeam, TheRealBoxAnswersTheModalResultOfItsButton)
{
    RealDialogs real;
    const struct { Buttons buttons; QMessageBox::StandardButton press; int result; } cases[] = {
        {Btn::Yes | Btn::No, QMessageBox::Yes, mr::Yes},
        {Btn::Yes | Btn::No, QMessageBox::No, mr::No},
        {Btn::Yes | Btn::No | Btn::Cancel, QMessageBox::Cancel, mr::Cancel},
        {Btn::OK, QMessageBox::Ok, mr::OK},
        {Btn::Abort | Btn::Retry | Btn::Ignore, QMessageBox::Ignore, mr::Ignore},
    };
    for (const auto& c : cases) {
        whenModalShown([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), "Sure?");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            box->button(c.press)->click();
        });
        EXPECT_EQ(messageBox("Sure?", DialogType::Confirmation, c.buttons), c.result);
    }
    whenModalShown([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        QPushButton* edit = nullptr;
        for (auto* b : box->findChildren<QPushButton*>())
            if (b->text() == "&Edit")
                edit = b;
        ASSERT_TRUE(edit);
        edit->click();
    });
    EXPECT_EQ(messageBox("Fix?", DialogType::Error, Btn::Popravi | Btn::Cancel), mr::Retry);
}

TEST(FileDialogSeam, ScriptedPathsAndCancel)
{
    ScriptedMessages answers{QString("/tmp/a.sql"), Answer::cancelled(), QStringList({"/x/1.sql", "/x/2.sql"}),
                             "/tmp/out.mdq", "/tmp/dir", mr::Cancel};
    FileDialog open{"", "D:\\PLSQL\\", "SQL FILES |*.sql", "sql", ""};
    EXPECT_EQ(openFileName(open), "/tmp/a.sql");
    EXPECT_EQ(openFileName(open), "");
    EXPECT_EQ(openFileNames({"", "", "*.sql", "", ""}), QStringList({"/x/1.sql", "/x/2.sql"}));
    EXPECT_EQ(saveFileName({"", "", "Master/Detail Files|*.mdq", "MDQ", ""}), "/tmp/out.mdq");
    EXPECT_EQ(chooseFolder("Folder", "C:\\"), "/tmp/dir");
    EXPECT_EQ(saveFileName({"", "", "", "", "x.txt"}), "");
    ASSERT_EQ(answers.shown().size(), 6u);
    EXPECT_EQ(answers.shown()[0].kind, MessageKind::OpenFile);
    EXPECT_EQ(answers.shown()[0].initialDir, "D:\\PLSQL\\");
    EXPECT_EQ(answers.shown()[0].filter, "SQL FILES |*.sql");
    EXPECT_EQ(answers.shown()[0].defaultExt, "sql");
    EXPECT_EQ(answers.shown()[2].kind, MessageKind::OpenFiles);
    EXPECT_EQ(answers.shown()[3].kind, MessageKind::SaveFile);
    EXPECT_EQ(answers.shown()[4].kind, MessageKind::ChooseFolder);
    EXPECT_EQ(answers.shown()[5].fileName, "x.txt");
}

TEST(FileDialogSeam, AnOkWithoutAPathIsAScriptingFault)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages answers{mr::OK};
            EXPECT_EQ(openFileName({}), "");
        },
        "answered OK without a path");
}

using RealFileDialog = testsupport::TempFolders;

TEST_F(RealFileDialog, SaveAddsTheDefaultExtensionAndStartsInTheMappedFolder)
{
    RealDialogs real;
    QDir().mkpath(platform::dataDir() + "/drives/d/plsql");
    whenModalShown([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->directory().absolutePath(), platform::dataDir() + "/drives/d/plsql");
        EXPECT_EQ(dialog->nameFilters(), QStringList({"SQL Files (*.sql)"}));
        dialog->selectFile("result");
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(saveFileName({"", "D:\\PLSQL\\", "SQL Files|*.sql", "sql", ""}),
              platform::dataDir() + "/drives/d/plsql/result.sql");
}

TEST(FileFilters, TheProgramsFilterFormBecomesQtNameFilters)
{
    const struct { const char* filter; QStringList qt; } cases[] = {
        {"SQL FILES |*.sql", {"SQL FILES (*.sql)"}},
        {"Bitmaps (*.bmp,*.jpg)|*.jpg;*.bmp", {"Bitmaps (*.bmp,*.jpg) (*.jpg *.bmp)"}},
        {"teksti|*.txt|all|*.*", {"teksti (*.txt)", "all (*.*)"}},
        {"*.SQL", {"*.SQL"}},
        {"REFRESH SCRIPTS |*.RFS", {"REFRESH SCRIPTS (*.RFS)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilters(c.filter), c.qt) << c.filter;
}

// Nobody can answer: nothing is shown and nothing waits; each message is one line on
// standard error behind its source, and a question takes the answer that keeps data safe.
TEST(UnattendedSeam, AnswersByItselfAndWritesOneLinePerMessage)
{
    const struct {
        Buttons buttons;
        int safe;  // the SafeAnswer scope's answer, 0 for none
        int answer;
        const char* line;
    } cases[] = {
        {Btn::OK, 0, mr::OK, "LINE 1: first / second"},
        {Btn::Yes, 0, mr::Yes, "LINE 1: first / second"},
        {Btn::Yes | Btn::No, 0, mr::No, "LINE 1: first / second -> No"},
        {Btn::Yes | Btn::No, mr::No, mr::No, "LINE 1: first / second -> No: rolled back"},
        {Btn::Yes | Btn::No, mr::Yes, mr::Yes, "LINE 1: first / second -> Yes: rolled back"},
        {Btn::Yes | Btn::No | Btn::Cancel, 0, mr::Cancel, "LINE 1: first / second -> Cancel"},
        {Btn::Abort | Btn::Retry | Btn::Ignore, 0, mr::Abort, "LINE 1: first / second -> Abort"},
        {Btn::Retry | Btn::Cancel, mr::Retry, mr::Cancel, "LINE 1: first / second -> Cancel"},
        {Btn::OK | Btn::Cancel, mr::Ignore, mr::Cancel, "LINE 1: first / second -> Cancel"},
    };
    testsupport::NobodyThere nobody;
    ASSERT_TRUE(unattended());
    const MessageSource source("  LINE 1 ");
    for (const auto& c : cases) {
        std::optional<SafeAnswer> safe;
        if (c.safe)
            safe.emplace(c.safe, "rolled back");
        testing::internal::CaptureStderr();
        EXPECT_EQ(messageBox("first\r\n\r\n  second\n", DialogType::Warning, c.buttons), c.answer) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.line) + "\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(openFileName({"Open script", "C:\\INST", "*.sql", "sql", ""}), QString());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LINE 1: Open script: no file chosen\n");
}

TEST(UnattendedSeam, TheOffscreenPlatformWithoutAnAnswererIsUnattended)
{
    EXPECT_FALSE(unattended()) << "every test program installs an answerer";
    MessageAnswerer* installed = setMessageAnswerer(nullptr);
    EXPECT_TRUE(unattended()) << "nobody answers on the offscreen platform";
    setMessageAnswerer(installed);
    RealDialogs real;
    EXPECT_FALSE(unattended()) << "the test drives the real dialogs";
}

}  // namespace
