// The server file reader against the simulated server: files of the server's file area
// read through its UTL_FILE block, among them lines longer than 1024 characters, a file
// too large, a missing file and a line the server cannot read.
#include "admin/beriFile.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QPointer>
#include <gtest/gtest.h>

#include "platform/editor.h"
#include "platform/textfile.h"
#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

class BeriFile : public testsupport::WindowTest {
protected:
    // Writes a file into a directory of the server; each line is a PL/SQL expression
    // (a line given as several expressions is written in parts).
    void writeFile(const QString& name, const QList<QStringList>& lines)
    {
        QString block =
            QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', '%1', 'W', 32767);")
                .arg(name);
        for (const QStringList& parts : lines) {
            for (const QString& p : parts)
                block += QStringLiteral(" utl_file.put(f, %1);").arg(p);
            block += QStringLiteral(" utl_file.new_line(f);");
        }
        sql(block + QStringLiteral(" utl_file.fclose(f); end;"));
    }
    TfmBeriFile& open()
    {
        window = WindowTest::open<TfmBeriFile>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));
        return *window;
    }
    // The editor's lines after reading the file.
    QStringList read(const QString& file)
    {
        part<QLineEdit>(window, "edFileName")->setText(file);
        part<QPushButton>(window, "btRead")->click();
        EXPECT_TRUE(stepsEnded(window));
        return editor()->lines();
    }
    platform::Editor* editor() const { return part<platform::Editor>(window, "meTekst"); }
    // How many UTL_FILE handles the main session holds open.
    int openHandles()
    {
        OracleQuery q(main->osOracle);
        q.setSql(QStringLiteral("declare f utl_file.file_type; n integer := 0;\nbegin\n  for i in 1..50 loop\n"
                                "    f.id := i; f.datatype := 1;\n    if utl_file.is_open(f) then n := n + 1; end if;\n"
                                "  end loop;\n  :n := n;\nend;"));
        q.declareVariable(QStringLiteral("n"), VariableType::Integer, ora::BindDirection::Out);
        q.execute();
        return int(q.getVariable(QStringLiteral("n")).asInteger());
    }
    TfmBeriFile* window = nullptr;
};

TEST_F(BeriFile, ReadsFilesOfTheServersFileArea)
{
    writeFile("three.txt", {{"'a'"}, {"'bb'"}, {"'ccc'"}});
    writeFile("empty.txt", {});
    writeFile("long.txt", {{"'before'"}, {"rpad('x', 1500, 'x')"}, {"rpad('y', 20000, 'y')"}, {"'after'"}});
    // 40 lines of 999: the 33rd would reach 32000 characters.
    QList<QStringList> big;
    for (int i = 0; i < 40; ++i)
        big << QStringList{QStringLiteral("rpad('%1', 999, 'z')").arg(i)};
    writeFile("big.txt", big);

    TfmBeriFile& w = open();
    EXPECT_EQ(w.windowTitle(), "Read  Oracle's file");
    EXPECT_EQ(part<QLineEdit>(window, "edPath")->text(), "/var/log/vlmr") << "the server's log directory";

    EXPECT_EQ(read("three.txt"), (QStringList{"", "a", "bb", "ccc"}));
    editor()->clear();
    QTest::keyClick(part<QLineEdit>(window, "edFileName"), Qt::Key_Return);
    ASSERT_TRUE(stepsEnded(window));
    EXPECT_EQ(editor()->lines(), (QStringList{"", "a", "bb", "ccc"})) << "Enter presses Read";
    EXPECT_EQ(read("empty.txt"), QStringList());
    EXPECT_EQ(read("long.txt"), (QStringList{"", "before", QString(1500, u'x'), QString(20000, u'y'), "after"}));
    const QStringList large = read("big.txt");
    ASSERT_EQ(large.size(), 1 + 31 + 2);
    EXPECT_TRUE(large[31].startsWith("30zz"));
    EXPECT_EQ(large.mid(32), (QStringList{"", "PREVELIKA DATOTEKA"}));
    EXPECT_EQ(read("missing.txt"), QStringList{"NE MOREM ODPRETI DATOTEKE "});
    part<QLineEdit>(window, "edPath")->setText(QStringLiteral("/no/such/dir"));
    EXPECT_EQ(read("three.txt"), QStringList{"NE MOREM ODPRETI DATOTEKE "});
    EXPECT_EQ(openHandles(), 0);
}

TEST_F(BeriFile, AnUnreadableLineClosesTheFileWithANote)
{
    // A line of 40000 bytes is beyond what UTL_FILE reads.
    writeFile("huge.txt", {{"'first'"}, {"rpad('h', 30000, 'h')", "rpad('h', 10000, 'h')"}, {"'never'"}});
    open();
    EXPECT_EQ(read("huge.txt"), (QStringList{"", "first", "", "NAPAKA PRI BRANJU: ORA-29284: file read error"}));
    EXPECT_EQ(openHandles(), 0) << "the file was closed";
}

TEST_F(BeriFile, ToolbarSavesCopiesAndFinds)
{
    writeFile("three.txt", {{"'alpha'"}, {"'beta'"}, {"'alphabet'"}});
    open();
    read("three.txt");
    platform::Editor* ed = editor();

    part<QLineEdit>(window, "edFind")->setText(QStringLiteral("ALPHA"));
    part<QToolButton>(window, "tbFind")->click();
    EXPECT_EQ(ed->selectedText(), "alpha");
    EXPECT_EQ(ed->caretLine(), 1);
    part<QToolButton>(window, "tbFind")->click();
    EXPECT_EQ(ed->caretLine(), 3) << "the next place";

    part<QToolButton>(window, "tbSelectAll")->click();
    EXPECT_EQ(ed->selectionLength(), ed->textLf().size());

    const QString path = dataDir() + QStringLiteral("/saved.txt");
    {
        ScriptedMessages answers{path};
        part<QToolButton>(window, "tbSave")->click();
    }
    EXPECT_EQ(platform::readTextLines(path).value_or(QStringList{"unreadable"}),
              (QStringList{"", "alpha", "beta", "alphabet"}));
}

// The server's directory and the file are read on the worker: a directory typed while the
// server holds its read is kept, Escape breaks a held read of the file with the server's
// message and leaves the text as it was, and closing the window breaks it too.
TEST_F(BeriFile, ReadsOnTheWorkerAndEscapeOrClosingBreaksThem)
{
    writeFile("three.txt", {{"'a'"}, {"'bb'"}, {"'ccc'"}});
    blockStatements("getPot");
    window = WindowTest::open<TfmBeriFile>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("getPot"); }, 10000));
    auto* path = part<QLineEdit>(window, "edPath");
    QTest::mouseClick(path, Qt::LeftButton);
    QTest::keyClicks(path, "/var/log/vlmr");
    {
        ScriptedMessages broken{1};  // the broken read's message
        QTest::keyClick(path, Qt::Key_Escape);
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(broken.texts().size(), 1);
    }
    blockStatements("no statement holds this");
    EXPECT_EQ(path->text(), "/var/log/vlmr");

    EXPECT_EQ(read("three.txt"), (QStringList{"", "a", "bb", "ccc"}));
    blockStatements("UTL_FILE.GET_LINE");
    statements();
    part<QLineEdit>(window, "edFileName")->setText(QStringLiteral("three.txt"));
    QTest::mouseClick(part<QPushButton>(window, "btRead"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("UTL_FILE.GET_LINE"); }, 10000));
    EXPECT_FALSE(part<QPushButton>(window, "btRead")->isEnabled());
    {
        ScriptedMessages answers{1};
        QTest::keyClick(path, Qt::Key_Escape);
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    }
    EXPECT_EQ(editor()->lines(), (QStringList{"", "a", "bb", "ccc"}));

    part<QPushButton>(window, "btRead")->click();
    QPointer<TfmBeriFile> w = window;
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isNull(); }, 5000));
    blockStatements("no statement holds this");
    sql(QStringLiteral("commit"));  // the session is free
}

TEST_F(BeriFile, AFailingDirectoryLookupIsShown)
{
    sql(QStringLiteral("CREATE OR REPLACE PACKAGE BODY vlmr.pckOsnUtil IS\n"
                       "  FUNCTION getPot RETURN VARCHAR2 IS BEGIN raise_application_error(-20002, 'no directory'); END;\n"
                       "  FUNCTION ZAQI_showLog(p_leto VARCHAR2, p_mesec VARCHAR2, p_tip VARCHAR2, p_flt VARCHAR2, p_cas "
                       "NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'END'; END;\nEND;"));
    ScriptedMessages answers{1};
    open();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-20002: no directory"));
    EXPECT_EQ(part<QLineEdit>(window, "edPath")->text(), "");
}

}  // namespace
