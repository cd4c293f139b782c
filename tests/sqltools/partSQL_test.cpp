// The script sheet against the simulated server: running the statement at the caret or
// the selection, moving between statements, running all of them, automatic mode.
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batchcommands.h"
#include "shell/toolwindows.h"
#include "sqltools/partSQL.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "support/qtprint.h"
#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using platform::mr::No;
using platform::mr::OK;
using platform::mr::Yes;
using testsupport::ScriptedMessages;

const QString kThree = "select 1 a from dual\n/\nselect 2 a from dual\n/\nselect 3 a from dual";

class SQLPart : public testsupport::WindowTest {
protected:
    static platform::Editor* text(TfmSQLPart* w) { return part<platform::Editor>(w, "mePart"); }
    static QStringList result(TfmSQLPart* w) { return memoLines(part<QPlainTextEdit>(w, "MeResult")); }
    static QWidget* page(TfmSQLPart* w) { return part<QStackedWidget>(w, "pcResult")->currentWidget(); }
    static QString firstValue(TfmSQLPart* w) { return w->quDyn->isEmpty() ? QString() : w->quDyn->field(0).asString(); }

    // A sheet holding the text, out of edit mode, with the caret at an offset.
    TfmSQLPart* sheet(const QString& statements, int caret = 0)
    {
        auto* w = open<TfmSQLPart>();
        text(w)->setText(statements);
        w->setEditMode(false);
        text(w)->setCaretOffset(caret);
        return w;
    }
    // How many statements of the log hold the pattern.
    static int count(const QStringList& log, const QString& pattern)
    {
        int n = 0;
        for (const QString& s : log)
            n += s.contains(pattern, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
};

TEST_F(SQLPart, CtrlEnterRunsTheStatementAtTheCaretAndTheArrowsMove)
{
    auto* w = sheet(kThree, int(kThree.indexOf("select 2")) + 4);
    EXPECT_EQ(w->windowTitle(), "WorkSheet-SCRIPT  (SYSTEM@sim:memory)");
    QTest::keyClick(text(w), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(text(w)->selectedText(), "\nselect 2 a from dual\n");
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
    EXPECT_EQ(firstValue(w), "2");
    QTest::keyClick(text(w), Qt::Key_Up);
    EXPECT_EQ(text(w)->selectedText(), "select 1 a from dual\n");
    QTest::keyClick(text(w), Qt::Key_F9);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(firstValue(w), "1");
    QTest::keyClick(text(w), Qt::Key_Down);
    QTest::keyClick(text(w), Qt::Key_Down);
    EXPECT_EQ(text(w)->selectedText(), "\nselect 3 a from dual");
    // The buttons leave edit mode.
    w->setEditMode(true);
    w->spBackClick();
    EXPECT_EQ(text(w)->selectedText(), "\nselect 2 a from dual\n");
    EXPECT_FALSE(w->editMode());
}

TEST_F(SQLPart, InEditModeTheKeysRunNothingAndMoveTheCaret)
{
    auto* w = sheet(kThree);
    w->setEditMode(true);
    QTest::keyClick(text(w), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(stepsEnded(w));
    QTest::keyClick(text(w), Qt::Key_F9);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(count(statements(), "from dual"), 0);
    text(w)->setCaret(0, 0);
    QTest::keyClick(text(w), Qt::Key_Down);
    EXPECT_EQ(text(w)->caretLine(), 1);
    EXPECT_TRUE(part<QToolButton>(w, "spClearMemo")->isVisibleTo(w));
}

TEST_F(SQLPart, AnyNonBlankSelectionRunsAsSelected)
{
    sql("create table T_S (a number)");
    auto* w = sheet("-- drop table t_s\nselect count(*) n from t_s");
    text(w)->selectRange(3, 14);  // "drop table t_s"
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(result(w), QStringList{"Done"});
    EXPECT_TRUE(rowsOf("select table_name from all_tables where table_name = 'T_S'").isEmpty());
    // A blank selection is no selection: the statement at the caret runs.
    sql("create table T_S (a number)");
    text(w)->setText("select count(*) n from t_s\n   \n");
    text(w)->selectRange(27, 3);
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
    EXPECT_EQ(firstValue(w), "0");
}

TEST_F(SQLPart, AResultWithColumnsShowsTheGridWhateverItsFirstWord)
{
    auto* w = sheet("with q as (select 5 v from dual) select v from q\n/\n-- a comment\nselect 6 v from dual");
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
    EXPECT_EQ(firstValue(w), "5");
    w->spNextClick();
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
    EXPECT_EQ(firstValue(w), "6");
}

TEST_F(SQLPart, ServerOutputDoneAndTheErrorBlock)
{
    auto* w = sheet("begin dbms_output.put_line('one'); dbms_output.put_line('two'); end;\n/\n"
                    "update vlmr.artikli set cena = cena where artikel_id = 1\n/\nselect * from no_such_table");
    auto* commit = part<QPushButton>(w, "btCommit");
    EXPECT_FALSE(commit->isEnabled());
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(page(w), part<QWidget>(w, "tsMemo"));
    EXPECT_EQ(result(w), (QStringList{"one", "two"}));
    w->spNextClick();
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(result(w), QStringList{"Done"});
    EXPECT_TRUE(commit->isEnabled());
    w->spNextClick();
    w->spExeClick();
    ASSERT_TRUE(stepsEnded(w));
    const QString dashes(53, '-');
    EXPECT_EQ(result(w), (QStringList{"ERROR:", dashes, "ORA-00942: table or view does not exist", "", "STATEMENT:",
                                      dashes, "select * from no_such_table"}));
}

TEST_F(SQLPart, RunningAllGoesOnAfterAFailureAndSkipsABlankTail)
{
    ScriptedMessages answers{OK};
    const QString statements_ = "select 1 a from dual\n/\nselect * from no_such_table\n/\n"
                                "update vlmr.artikli set cena = cena where artikel_id = 2\n/\n\n";
    auto* w = sheet(statements_, int(statements_.indexOf("select *")));
    statements();
    w->spAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"END"});
    // From the statement at the caret on: the failure did not stop the run.
    const QStringList log = statements();
    EXPECT_EQ(count(log, "select 1 a from dual"), 0);
    EXPECT_EQ(count(log, "no_such_table"), 1);
    EXPECT_EQ(count(log, "update vlmr.artikli"), 1);
    EXPECT_EQ(result(w), QStringList{"Done"});
    EXPECT_FALSE(w->lIzvediVse);
    EXPECT_TRUE(part<QPushButton>(w, "btCommit")->isEnabled());
}

// Closing the sheet while it runs all statements breaks the one under way; the sheet
// closes when it has ended and the rest never runs.
TEST_F(SQLPart, ClosingDuringARunBreaksTheStatementAndClosesWhenItHasEnded)
{
    blockStatements("HOLD_ME");
    auto* w = sheet("select 1 a from dual\n/\nselect 'HOLD_ME' b from dual\n/\nselect 3 c from dual");
    QPointer<TfmSQLPart> alive = w;
    statements();
    w->spAllClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("HOLD_ME"); }, 10000));
    EXPECT_TRUE(w->busy()) << "the interface answers while the statement runs";
    ScriptedMessages answers{No};  // when the run has ended, the text goes
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || alive->isClosed(); }, 10000));
    EXPECT_EQ(count(statements(), "select 3 c"), 0);
    EXPECT_EQ(answers.texts(), QStringList{"Save the text of this sheet?"});
}

TEST_F(SQLPart, AutomaticModeWritesEveryResultIntoTheResultFileOnce)
{
    main->currDescriptor = "#9";
    const QString input = "select artikel_id, sifra from vlmr.artikli where artikel_id <= 2 order by 1\n/\n"
                          "select * from no_such_table\n/\n"
                          "begin dbms_output.put_line('hello'); end;\n/\n\n";
    ASSERT_TRUE(platform::writeText(platform::localPathForWrite("C:\\SQL\\Q1.SQL"), input));
    auto* w = open<TfmSQLPart>();
    w->pAuto = true;
    w->pFile = "C:\\SQL\\Q1.SQL";
    w->pShraniFile = "C:\\SQL\\QUDEMO.txt";
    QPointer<TfmSQLPart> alive(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 20000));

    const QString stars(48, '*'), hashes(80, '#'), unders(80, '_'), rule(80, '-'), dashes(53, '-');
    const QStringList expected = {
        stars, "DEMO D.O.O.", "Glavna cesta 1,1000 Ljubljana", "+386 1 123 45 67", stars, "", "", "",
        hashes, "select artikel_id, sifra from vlmr.artikli where artikel_id <= 2 order by 1", unders,
        "ARTIKEL_ID   SIFRA   ", rule, "1\tA00001", "2\tA00002", "", "",
        hashes, "select * from no_such_table", unders,
        "ERROR:", dashes, "ORA-00942: table or view does not exist", "", "STATEMENT:", dashes,
        "select * from no_such_table", "", "",
        hashes, "begin dbms_output.put_line('hello'); end;", unders, "hello", "", rule, "", ""};
    EXPECT_EQ(platform::readTextLines("C:\\SQL\\QUDEMO.txt"), expected);
    const std::optional<QString> raw = platform::readText("C:\\SQL\\QUDEMO.txt");
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->startsWith(stars + "\r\n"));
}

TEST_F(SQLPart, TheAutomaticRunStartsOnceWhateverTheWindowGoesThrough)
{
    ASSERT_TRUE(platform::writeText(platform::localPathForWrite("C:\\SQL\\Q2.SQL"),
                                    "select 1 first_marker from dual\n/\nselect 2 second_marker from dual\n"));
    blockStatements("first_marker");
    auto* w = open<TfmSQLPart>();
    w->pAuto = true;
    w->pFile = "C:\\SQL\\Q2.SQL";
    w->pShraniFile = "C:\\SQL\\QU2.txt";
    QPointer<TfmSQLPart> alive(w);
    // The run waits for its statements inside the start timer's tick, so the test's steps
    // come from a timer as well: once the first statement has arrived the window is hidden
    // and shown again, and it stays so longer than the start delay before the statement
    // is broken.
    int phase = 0;
    QElapsedTimer since;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (phase == 0 && alive && received("first_marker")) {
            alive->hide();
            alive->show();
            since.start();
            phase = 1;
        } else if (phase == 1 && since.elapsed() > 1500) {
            main->osOracle->breakExecution();
            phase = 2;
        }
    });
    steps.start(20);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000));
    steps.stop();
    EXPECT_EQ(phase, 2);
    const QStringList log = statements();
    EXPECT_EQ(count(log, "first_marker"), 1);
    EXPECT_EQ(count(log, "second_marker"), 1);
    const std::optional<QStringList> written = platform::readTextLines("C:\\SQL\\QU2.txt");
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->contains("ORA-01013: user requested cancel of current operation"));
}

TEST_F(SQLPart, TheBatchCommandFillsTheSheetAndShowsItModally)
{
    testsupport::RecordingBatchHost host(*main);
    shell::registerWindowClass<TfmSQLPart>();
    shell::BatchCall call(host, shell::splitCommand("IZVEDISQL c:\\sql\\q1.sql"), 2);
    TfmSQLPart::batchIzvediSql(call);
    auto* w = qobject_cast<TfmSQLPart*>(host.shown.data());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(host.modal);
    EXPECT_TRUE(w->pAuto);
    EXPECT_EQ(w->pFile, "C:\\SQL\\Q1.SQL");
    EXPECT_EQ(w->pShraniFile, "C:\\SQL\\QUDEMO.txt");
    delete w;
}

TEST_F(SQLPart, ClosingWithAnOpenTransactionAsks)
{
    const QString price = "select cena from vlmr.artikli where artikel_id = 3";
    const QList<QStringList> before = rowsOf(price);
    // The statement's text goes (No) before each question to commit.
    ScriptedMessages answers{No, No, No, Yes};
    for (const bool commit : {false, true}) {
        auto* w = sheet("update vlmr.artikli set cena = 4321 where artikel_id = 3");
        w->spExeClick();
        ASSERT_TRUE(stepsEnded(w));
        w->close();
        EXPECT_FALSE(main->osOracle->inTransaction());
        EXPECT_EQ(rowsOf(price), commit ? QList<QStringList>{{"4321"}} : before);
    }
    EXPECT_EQ(answers.texts(), (QStringList{"Save the text of this sheet?", "Commit current transaction?",
                                            "Save the text of this sheet?", "Commit current transaction?"}));
}

TEST_F(SQLPart, ClearTextAndNewAskBeforeTypedTextGoes)
{
    ScriptedMessages answers{No, Yes, No};
    auto* w = open<TfmSQLPart>();
    EXPECT_TRUE(w->editMode());
    text(w)->setText("select 1 from dual");
    w->spClearMemoClick();
    EXPECT_EQ(text(w)->textLf(), "select 1 from dual");
    w->spClearMemoClick();
    EXPECT_EQ(text(w)->textLf(), "");
    text(w)->insertAtCaret("typed");
    w->mmNewClick();
    EXPECT_EQ(text(w)->textLf(), "typed");
    EXPECT_EQ(answers.texts(), (QStringList{"Clear text buffer?", "Clear text buffer?", "Clear text buffer?"}));
}

TEST_F(SQLPart, FilesRememberTheirFolderAndName)
{
    const QString file = platform::localPathForWrite("D:\\PART\\a.sql");
    ASSERT_TRUE(platform::writeText(file, "select 9 n from dual"));
    ScriptedMessages answers{file, QString(dataDir() + "/b.sql")};
    auto* w = open<TfmSQLPart>();
    w->mmLoadClick();
    EXPECT_EQ(answers.shown()[0].filter, "*.SQL *.sql");
    EXPECT_EQ(text(w)->textLf(), "select 9 n from dual");
    EXPECT_EQ(main->CurrentPartInitDir, "D:\\PART\\");
    EXPECT_EQ(main->CurrentPartFile, "a.sql");
    w->mmSaveAsClick();
    EXPECT_EQ(platform::readTextLines(dataDir() + "/b.sql"), QStringList{"select 9 n from dual"});
    EXPECT_EQ(main->CurrentPartFile, "b.sql");
    // A new sheet opens the file last loaded or saved.
    auto* again = open<TfmSQLPart>();
    EXPECT_EQ(text(again)->textLf(), "select 9 n from dual");
}

TEST_F(SQLPart, ClosingWithTheChangedTextOfAFileAsksToSaveIt)
{
    const QString file = dataDir() + "/close.sql";
    ASSERT_TRUE(platform::writeText(file, "select 1 n from dual"));
    const QString question = "Save the changes to " + platform::displayPath(file) + "?";
    const auto load = [&](TfmSQLPart* w) {
        ScriptedMessages answers{file};
        w->mmLoadClick();
    };
    // Unchanged: no question.
    auto* w = open<TfmSQLPart>();
    load(w);
    EXPECT_TRUE(w->close());

    // Changed: Cancel keeps the sheet, the program's close asks too, Yes saves.
    w = open<TfmSQLPart>();
    load(w);
    text(w)->setText("select 2 n from dual");
    {
        ScriptedMessages answers{platform::mr::Cancel, platform::mr::Cancel, Yes};
        EXPECT_FALSE(w->close());
        EXPECT_FALSE(w->queryProgramClose());
        EXPECT_TRUE(w->close());
        EXPECT_EQ(answers.texts(), (QStringList{question, question, question}));
    }
    EXPECT_EQ(platform::readTextLines(file), QStringList{"select 2 n from dual"});

    // No discards the change.
    w = open<TfmSQLPart>();
    load(w);
    text(w)->setText("select 3 n from dual");
    {
        ScriptedMessages answers{No};
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(platform::readTextLines(file), QStringList{"select 2 n from dual"});
}

TEST_F(SQLPart, ClosingWithTypedTextOfNoFileAsksToSaveIt)
{
    const QString question = "Save the text of this sheet?";
    const QString file = dataDir() + "/typed.sql";
    // A new sheet closes without a question, also after text typed and taken back.
    auto* w = open<TfmSQLPart>();
    EXPECT_TRUE(w->close());
    w = open<TfmSQLPart>();
    QTest::keyClicks(text(w), "x");
    QTest::keyClick(text(w), Qt::Key_Backspace);
    EXPECT_TRUE(w->close());

    // Typed: Cancel, and Yes with the file dialog cancelled, keep the sheet (the program's
    // close asks too); No lets the text go; Yes with a file chosen writes it and closes.
    const struct {
        std::vector<platform::Answer> answers;
        bool closes;
        std::optional<QStringList> written;
    } cases[] = {
        {{platform::mr::Cancel}, false, std::nullopt},
        {{Yes, platform::Answer::cancelled()}, false, std::nullopt},
        {{No}, true, std::nullopt},
        {{Yes, file}, true, QStringList{"select 7 n from dual"}},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        w = open<TfmSQLPart>();
        QTest::keyClicks(text(w), "select 7 n from dual");
        ScriptedMessages answers;
        for (const platform::Answer& a : c.answers)
            answers.add(a);
        EXPECT_EQ(w->close(), c.closes) << c.answers.size();
        EXPECT_EQ(answers.texts().value(0), question);
        EXPECT_EQ(platform::readTextLines(file), c.written);
        if (c.closes)
            continue;
        answers.add(No);
        EXPECT_TRUE(w->queryProgramClose());
        EXPECT_EQ(answers.texts().last(), question);
        answers.add(No);
        EXPECT_TRUE(w->close());
    }
    QFile::remove(file);
}

TEST_F(SQLPart, TheStatementsAndResultsTakeTheWidthBesideTheButtons)
{
    auto* w = open<TfmSQLPart>();
    w->resize(1000, 600);
    w->layout()->activate();
    EXPECT_LT(part<QWidget>(w, "paLeft")->width(), 100);
    EXPECT_GT(part<QWidget>(w, "Splitter1")->width(), 850);
}

TEST_F(SQLPart, SlovenianTexts)
{
    main->currLanguage = "SLO";
    main->setSharedTexts();
    ScriptedMessages answers{OK};
    auto* w = sheet("select 1 from dual");
    EXPECT_EQ(part<QMenu>(w, "mmFile")->title(), "&Datoteka");
    EXPECT_EQ(part<QAction>(w, "mmExit")->text(), main->nizExit);
    EXPECT_EQ(part<QPushButton>(w, "btCommit")->text(), main->nizCommit);
    EXPECT_EQ(part<QToolButton>(w, "spAll")->toolTip(), "Izvajanje vseh ukazov");
    w->spAllClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"KONEC"});
}

}  // namespace
