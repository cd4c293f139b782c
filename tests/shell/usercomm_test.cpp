// The user's comments window and its file.
#include "shell/usercomm.h"

#include "shell/maincontext.h"
#include "shell/usercommlogic.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/testenv.h"

namespace {

using testsupport::ScriptedMessages;

// Each test gets the temporary folders from TempFolders, a MainContext whose comment folder is
// configDir()/comm/, and at most one window at a time, tracked by a QPointer.
class Comments : public testsupport::TempFolders {
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        // The folder path ends in a slash; fileBytes and writeFile use the fixed file name
        // sqlComm.txt inside this folder.
        state.currCommentsFile = configDir() + QStringLiteral("/comm/");
        // Called again by SlovenianTexts after currLanguage changes, so the captions follow
        // whatever language is set when this runs.
        state.setSharedTexts();
    }
    void TearDown() override
    {
        // When Exit has already deleted the window, the QPointer is null, and deleting a null
        // pointer does nothing.
        delete window.data();
        TempFolders::TearDown();
    }

    TfmComments& open()
    {
        // The window is built on the fixture's MainContext, so it sees any comment folder or
        // language a test set beforehand.
        window = new TfmComments(state);
        window->show();
        return *window;
    }
    // Widgets are found by object name, so these helpers depend on the window naming them
    // meComments, btSave and btExit.
    QPlainTextEdit* memo() { return window->findChild<QPlainTextEdit*>(QStringLiteral("meComments")); }
    void click(const char* name) { window->findChild<QPushButton*>(QLatin1String(name))->click(); }
    QByteArray fileBytes()
    {
        QFile f(configDir() + QStringLiteral("/comm/sqlComm.txt"));
        // A file that cannot be opened reads as "<missing>", so a failed comparison tells absence
        // apart from an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QByteArray& bytes) { writeConfigFile(QStringLiteral("comm/sqlComm.txt"), bytes); }

    MainContext state;
    QPointer<TfmComments> window;
};

// Typing two lines and saving must create the file with CR LF after every line, including the
// last.
TEST_F(Comments, WithoutAFileTheMemoIsEmptyAndSaveCreatesIt)
{
    open();
    // Without a file the memo starts empty and does not wrap lines.
    EXPECT_EQ(memo()->toPlainText(), QString());
    EXPECT_EQ(memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    memo()->insertPlainText(QStringLiteral("čaj"));
    QTest::keyClick(memo(), Qt::Key_Return);
    QTest::keyClicks(memo(), QStringLiteral("second"));
    click("btSave");
    // The memo holds no newline after "second", yet the saved file still ends with CR LF.
    EXPECT_EQ(fileBytes(), QByteArray("\xc4\x8d" "aj\r\nsecond\r\n"));

    // Saved: Exit asks nothing; a new window reads the same text back.
    click("btExit");
    // Exit deletes the window later through a deferred delete, so those events are flushed before
    // the QPointer is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    open();
    // Reading the file back drops the final line end, giving "čaj\nsecond" with no trailing
    // newline.
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("čaj\nsecond"));
}

TEST_F(Comments, AFileIsReadWithAnyLineEndsAndEncoding)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Traced: "\r\n\r\nx\r\n" keeps its two leading empty lines and loses only the final CR LF,
    // giving "\n\nx".
    const Case cases[] = {
        {"a\r\nb\r\n", QStringLiteral("a\nb")},
        {"a\nb", QStringLiteral("a\nb")},
        {"\xe8" "rka\r\n", QStringLiteral("črka")},  // Windows-1250
        {"\r\n\r\nx\r\n", QStringLiteral("\n\nx")},
    };
    for (const Case& c : cases) {
        writeFile(c.bytes);
        open();
        EXPECT_EQ(memo()->toPlainText(), c.text) << c.bytes.toStdString();
        // Each window is deleted before the next open, so only one window ever reads the shared
        // file.
        delete window.data();
    }
}

TEST_F(Comments, ExitAsksBeforeDroppingChangedText)
{
    writeFile("kept\r\n");
    open();
    memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo(), QStringLiteral(" more"));
    {
        // The answer No to "Save Changes" closes without saving, so the file keeps only
        // "kept\r\n".
        ScriptedMessages answers{platform::mr::No};
        click("btExit");
        EXPECT_EQ(answers.texts(), QStringList{"Save Changes"});
    }
    EXPECT_EQ(fileBytes(), QByteArray("kept\r\n"));

    // The reopened memo reads "kept". Typing at the cursor's start position gives "new kept",
    // which Yes saves before the window closes.
    open();
    QTest::keyClicks(memo(), QStringLiteral("new "));
    {
        ScriptedMessages answers{platform::mr::Yes};
        click("btExit");
    }
    EXPECT_EQ(fileBytes(), QByteArray("new kept\r\n"));
}

TEST_F(Comments, AFileThatCannotBeWrittenIsReportedAndTheTextStays)
{
    // The comment folder is a file: nothing can be written below it.
    writeConfigFile(QStringLiteral("blocked"), "x");
    // configDir()/blocked is a plain file, so no comments file can be created under it.
    state.currCommentsFile = configDir() + QStringLiteral("/blocked/");
    open();
    QTest::keyClicks(memo(), QStringLiteral("text"));
    {
        ScriptedMessages answers{platform::mr::OK};
        click("btSave");
        // Exactly one message is expected, and its text starts with the quoted path of the file
        // that could not be created.
        ASSERT_EQ(answers.texts().size(), 1u);
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("Cannot create file \""))) << answers.texts()[0].toStdString();
    }
    {
        // Still unsaved: Exit asks, and a failed save keeps the window open.
        ScriptedMessages answers{platform::mr::Yes, platform::mr::OK};
        // Two answers are queued: Yes to the save question, then OK to the repeated error message.
        click("btExit");
    }
    EXPECT_TRUE(window->isVisible());
    // The typed text survives both failures.
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("text"));
}

TEST_F(Comments, SlovenianTexts)
{
    state.currLanguage = QStringLiteral("SLO");
    state.setSharedTexts();
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Uporabniške pripombe"));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("btSave"))->text(), QStringLiteral("&Shrani"));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("btExit"))->text(), QStringLiteral("&Izhod"));
}

TEST_F(Comments, TheFileLiesInTheCommentFolder)
{
    // A folder without a trailing separator gets a backslash added before sqlComm.txt; a folder
    // that already ends in one, backslash or slash, is joined as it stands.
    EXPECT_EQ(usercomm::commentsFile(QStringLiteral("D:\\COMM\\")), QStringLiteral("D:\\COMM\\sqlComm.txt"));
    EXPECT_EQ(usercomm::commentsFile(QStringLiteral("D:\\COMM")), QStringLiteral("D:\\COMM\\sqlComm.txt"));
    EXPECT_EQ(usercomm::commentsFile(QStringLiteral("/home/u/")), QStringLiteral("/home/u/sqlComm.txt"));
}

}  // namespace
