// The PL/SQL editor's compile driven headless against the simulated server (sim:memory).
#include "sqltools/editpl.h"
#include "sqltools/tabConte.h"
#include "sqltools/tableRef.h"

#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "platform/finddialog.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/replacedialog.h"
#include "platform/textfile.h"
#include "shell/main.h"
#include "shell/toolwindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// A window that holds an open transaction on the main session's database, as a worksheet
// with its Commit button enabled does.
class OpenTransactionWindow : public shell::ToolWindow, public shell::TransactionWindow {
public:
    explicit OpenTransactionWindow(MainContext& context) : ToolWindow(context) {}
    // Answers true whatever database name it is asked about, so while this window is open the
    // editor's check before a compile always finds an open transaction and refuses.
    bool jeVTransakciji(const QString&) override { return true; }
    // Does nothing: this window holds no session work that could be committed or rolled back.
    void endTransaction(bool) override {}
};

// A package spec and its body, the body with two undeclared names after blank lines.
const QStringList packageText = {
    "create or replace package pck_t is",       // 0
    "  procedure a;",                           // 1
    "end;",                                     // 2
    "/",                                        // 3
    "",                                         // 4
    "create or replace package body pck_t is",  // 5
    "",                                         // 6
    "  procedure a is",                         // 7
    "  begin",                                  // 8
    "    x := 1;",                              // 9
    "",                                         // 10
    "      y := 2;",                            // 11
    "  end;",                                   // 12
    "end;",                                     // 13
    "/",                                        // 14
};

// Each test drives one TfmEditPL headless. Widgets are found by object name through part, and a
// compile is run to its end before its results are read. The statements() drain after opening lets
// a test see only the statements its own steps sent.
class EditPL : public testsupport::WindowTest {
protected:
    // The base fixture opens the window. The statements() call then empties the record of what the
    // opening sent, so the next statements() holds only what the test caused.
    TfmEditPL* open()
    {
        auto* w = WindowTest::open<TfmEditPL>();
        statements();
        return w;
    }
    // The window in an MDI area of a usable size, active as a user meets it (null when the
    // area does not become active).
    TfmEditPL* openActive(QMdiArea& area)
    {
        // The area gets its size before the sub-window is added and shown, so the sub-window is
        // placed in an area of its final size.
        area.resize(900, 700);
        TfmEditPL* w = open();
        area.addSubWindow(w)->show();
        area.show();
        area.activateWindow();
        // Waits for the area to become the active window, up to QTest's default timeout. Callers
        // ASSERT_NE on the null that comes back when it never does.
        return QTest::qWaitForWindowActive(&area) ? w : nullptr;
    }
    // These three helpers look the widget up by its object name on every call rather than keeping
    // a pointer.
    static platform::Editor* editor(TfmEditPL* w) { return part<platform::Editor>(w, "mePLSQL"); }
    static QString status(TfmEditPL* w) { return part<QLineEdit>(w, "edStatus")->text(); }
    static bool panelShown(TfmEditPL* w)
    {
        auto* panel = part<QFrame>(w, "paPLSQLError");
        // The panel counts as shown only when it is not hidden and its maximum height is exactly
        // 100. A panel closed by btCloseErrorScreen reads as not shown.
        return !panel->isHidden() && panel->maximumHeight() == 100;
    }
    // Compiles the text and waits for the end of the compile.
    static void compile(TfmEditPL* w, const QStringList& text)
    {
        // The whole text is replaced before the compile, so nothing typed or compiled earlier in
        // the same window is sent again.
        editor(w)->setLines(text);
        // spCompileClick starts the compile and returns. The errors, status and panel can only be
        // read after waitForCompile.
        w->spCompileClick();
        waitForCompile(w);
    }
    // (The window may close itself when the compile ends.)
    static void waitForCompile(TfmEditPL* w)
    {
        // A QPointer is used because, with AutoCompile, the window may delete itself when the
        // compile ends. The pointer then reads null instead of dangling.
        const QPointer<TfmEditPL> window(w);
        // Ends when the window is gone or is no longer compiling. The 20-second limit turns a
        // compile that never ends into a failed assertion instead of a hung test. An ASSERT in a
        // void helper only leaves the helper.
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window || !window->isCompiling(); }, 20000));
    }
    // The list's errors as "line/column text".
    static QStringList errorList(TfmEditPL* w)
    {
        QStringList out;
        // ListaNapak is read from index 1 up to stNapak() inclusive, so stNapak() is the count.
        // Four errors give out[0] from at(1) through out[3] from at(4).
        for (int i = 1; i <= w->ListaNapak.stNapak(); ++i)
            out << w->ListaNapak.at(i).objekt + u' ' + editpl::ErrorList::describe(w->ListaNapak.at(i));
        return out;
    }
    // Breaks the statement the server holds for the compile under way: the compile ends
    // "NOK" with the server's message alone.
    void breakHeldCompile(TfmEditPL* w)
    {
        // One OK answer is queued for the single message the broken compile must show.
        ScriptedMessages answers{platform::mr::OK};
        // Cancels the statement the server is holding. The worker's call then fails with ORA-01013
        // instead of waiting for ever, and the compile ends.
        main->osOracle->breakExecution();
        waitForCompile(w);
        // The window's remaining steps must have ended before the status and the message are
        // checked.
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(status(w), "NOK");
        ASSERT_EQ(answers.shown().size(), 1u);
        // Only the start of the message is checked: the server's own wording follows the ORA code.
        EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013"));
    }
    // Opens the tools panel on the window shown and lists the user's tables, as the user
    // chooses them.
    static void listTablesOf(TfmEditPL* w, const QString& user)
    {
        // The window is shown before toggleTools, and the user list that opening the panel reads
        // must end before a user can be chosen.
        w->show();
        w->toggleTools();
        ASSERT_TRUE(stepsEnded(w));
        auto* users = part<QComboBox>(w, "lcbUsers");
        ASSERT_GE(users->findText(user), 0);
        // The index is set first and the handler is then called directly, as a user's choice in
        // the combo runs it.
        users->setCurrentIndex(users->findText(user));
        w->lcbUsersChosen();
        ASSERT_TRUE(stepsEnded(w));
    }
    // Both values are zero-based. An error reported at "10/5" leaves the caret at (9, 4).
    static std::pair<int, int> caret(TfmEditPL* w) { return {editor(w)->caretLine(), editor(w)->caretColumn()}; }
};

TEST_F(EditPL, PackageBodyErrorsStandOnTheirLinesAndTheButtonsStepThroughThem)
{
    // Shown so that the error panel's visibility and the buttons' enabled states mean what the
    // user would see.
    TfmEditPL* w = open();
    w->show();
    compile(w, packageText);

    // "NOK" is the status of a compile that ended with errors.
    EXPECT_EQ(status(w), "NOK");
    EXPECT_EQ(errorList(w), (QStringList{"PCK_T 10/5   PLS-00201: identifier 'X' must be declared",
                                         "PCK_T 10/5   PL/SQL: Statement ignored",
                                         "PCK_T 12/7   PLS-00201: identifier 'Y' must be declared",
                                         "PCK_T 12/7   PL/SQL: Statement ignored"}));
    // The panel opens by itself after a compile with errors, and laAllErr shows the count, 4.
    EXPECT_TRUE(panelShown(w));
    EXPECT_EQ(part<QLabel>(w, "laAllErr")->text(), "4");
    EXPECT_EQ(part<QLabel>(w, "laError")->text(), "PCK_T");
    // meError holds the current error, the first one, without its object name, which laError shows
    // apart.
    EXPECT_EQ(part<QPlainTextEdit>(w, "meError")->toPlainText(), "10/5   PLS-00201: identifier 'X' must be declared");
    // The caret is on the first error: "10/5" gives the zero-based (9, 4).
    EXPECT_EQ(caret(w), std::make_pair(9, 4));
    // btErrCodeNr shows the current error's 1-based number. At the first error spbNazaj is
    // disabled and spbNaprej enabled.
    EXPECT_EQ(part<QPushButton>(w, "btErrCodeNr")->text(), "1");
    EXPECT_FALSE(part<QToolButton>(w, "spbNazaj")->isEnabled());
    EXPECT_TRUE(part<QToolButton>(w, "spbNaprej")->isEnabled());

    // Two steps forward reach the third error, Y's "12/7", so the caret goes to (11, 6).
    part<QToolButton>(w, "spbNaprej")->click();
    part<QToolButton>(w, "spbNaprej")->click();
    EXPECT_EQ(caret(w), std::make_pair(11, 6));
    EXPECT_EQ(part<QPushButton>(w, "btErrCodeNr")->text(), "3");
    // A third step reaches the fourth and last error, where spbNaprej is disabled.
    part<QToolButton>(w, "spbNaprej")->click();
    EXPECT_FALSE(part<QToolButton>(w, "spbNaprej")->isEnabled());
    // One step back from the fourth error shows 3 and enables spbNazaj again.
    part<QToolButton>(w, "spbNazaj")->click();
    EXPECT_EQ(part<QPushButton>(w, "btErrCodeNr")->text(), "3");
    EXPECT_TRUE(part<QToolButton>(w, "spbNazaj")->isEnabled());

    // The caret moved away comes back with a click on the error's number.
    editor(w)->setCaret(0, 0);
    // The click places the caret at the current error, the third, not at the first.
    part<QPushButton>(w, "btErrCodeNr")->click();
    EXPECT_EQ(caret(w), std::make_pair(11, 6));

    // Closing the panel leaves the error list as it is; only the panel is hidden.
    part<QPushButton>(w, "btCloseErrorScreen")->click();
    EXPECT_FALSE(panelShown(w));

    // The statements the server got: the two blocks without separators or blank lines.
    const QStringList sent = statements();
    // Each line is sent ending in "\n", the last one too, and the "/" separator lines are not
    // sent.
    EXPECT_TRUE(sent.contains("create or replace package pck_t is\n  procedure a;\nend;\n"));
    // The blank lines of the body, after its header and between x and y, were left out.
    EXPECT_TRUE(sent.contains("create or replace package body pck_t is\n  procedure a is\n  begin\n"
                              "    x := 1;\n      y := 2;\n  end;\nend;\n"));
}

TEST_F(EditPL, CleanTextReportsOkAndTheNextCompileStartsAfresh)
{
    TfmEditPL* w = open();
    compile(w, packageText);
    // The first compile leaves four errors, so the second compile must clear them.
    ASSERT_EQ(w->ListaNapak.stNapak(), 4);

    // Replacing the two assignments with null leaves both blocks without errors.
    QStringList fixed = packageText;
    fixed[9] = "    null;";
    fixed[11] = "    null;";
    compile(w, fixed);
    EXPECT_EQ(status(w), "OK");
    // A clean compile empties ListaNapak and hides the panel.
    EXPECT_EQ(w->ListaNapak.stNapak(), 0);
    EXPECT_FALSE(panelShown(w));
    // After the compile the button is enabled and the editor writable again, so the next compile
    // can start.
    EXPECT_TRUE(part<QToolButton>(w, "spCompile")->isEnabled());
    EXPECT_FALSE(editor(w)->isReadOnly());
    // Ordered by object_type, the two rows are the package and its body, both VALID on the server.
    EXPECT_EQ(rowsOf("select status from all_objects where object_name = 'PCK_T' order by object_type"),
              (QList<QStringList>{{"VALID"}, {"VALID"}}));
}

TEST_F(EditPL, EachBlockIsJudgedByItsOwnObject)
{
    // Spec and body of one name compiled in the same second, the spec with an error (the
    // body then reports the spec invalid); then a clean procedure; then an object of
    // another owner whose first line holds a "." in a comment.
    TfmEditPL* w = open();
    compile(w, {"create or replace package pck_two is", "  procedure a(p undefined_type);", "end;", "/",
                "create or replace package body pck_two is", "  procedure b is", "  begin", "    z := 1;",
                "  end;", "end;", "/", "create or replace procedure p_clean is", "begin", "  null;", "end;", "/",
                "create or replace procedure -- v1.2", "  kornab.p_other is", "begin", "  q := 1;", "end;"});
    EXPECT_EQ(status(w), "NOK");
    const QStringList errors = errorList(w);
    // Six errors: two for the spec, two for the body and two for the last procedure.
    ASSERT_EQ(errors.size(), 6) << errors.join('\n').toStdString();
    for (int i : {0, 1})
        EXPECT_TRUE(errors[i].startsWith("PCK_TWO 2/")) << errors[i].toStdString();
    for (int i : {2, 3})
        EXPECT_TRUE(errors[i].startsWith("PCK_TWO 5/") && errors[i].contains("PCK_TWO is invalid") == (i == 2))
            << errors[i].toStdString();
    for (int i : {4, 5})
        EXPECT_TRUE(errors[i].startsWith("P_OTHER 20/3")) << errors[i].toStdString();
    // lastnik holds the owner from the last block's header, in capitals.
    EXPECT_EQ(w->lastnik, "KORNAB");
}

TEST_F(EditPL, AnOwnerKeptInSmallLettersStillFindsTheErrors)
{
    // A logon name as typed (a batch CONNECT keeps it so) names the owner of a header
    // without one.
    main->connUser = QStringLiteral("system");
    TfmEditPL* w = open();
    compile(w, {"create or replace procedure p_low is", "begin", "  z := 1;", "end;"});
    EXPECT_EQ(status(w), "NOK");
    ASSERT_GE(w->ListaNapak.stNapak(), 1);
    EXPECT_TRUE(errorList(w)[0].startsWith("P_LOW 3/3")) << errorList(w)[0].toStdString();
}

TEST_F(EditPL, TriggerErrorsArePlacedFromTheTriggerBody)
{
    // The triggers need this table to compile against.
    sql("create table trg_t (a number)");
    TfmEditPL* w = open();
    compile(w, {"CREATE OR REPLACE TRIGGER trg_x", "BEFORE INSERT ON trg_t", "FOR EACH ROW", "BEGIN", "  X := 1;",
                "END;", "/", "create or replace trigger trg_y before insert on trg_t for each row", "declare",
                "  v number;", "begin", "  y := v;", "end;"});
    const QStringList errors = errorList(w);
    // Two errors for each trigger: the undeclared name and the ignored statement.
    ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("TRG_X 5/3")) << errors[0].toStdString();
    EXPECT_TRUE(errors[2].startsWith("TRG_Y 12/3")) << errors[2].toStdString();
}

TEST_F(EditPL, FailingBlockIsShownAndTheOthersStillCompile)
{
    TfmEditPL* w = open();
    // One OK answer for the message the failing create table shows.
    ScriptedMessages answers{platform::mr::OK};
    // The table's column type does not exist, so that block fails on the server. The procedure
    // after the "/" is still sent.
    compile(w, {"create table edit_t (a nosuchtype)", "/", "create or replace procedure p_after is", "begin",
                "  null;", "end;"});
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-")) << answers.texts()[0].toStdString();
    EXPECT_EQ(status(w), "NOK");
    // A block that fails outright is reported as a message, not as a ListaNapak entry. stNapak
    // stays 0 while the status is "NOK".
    EXPECT_EQ(w->ListaNapak.stNapak(), 0);
    // The block after the failing one was still compiled, and it is valid.
    EXPECT_EQ(rowsOf("select status from all_objects where object_name = 'P_AFTER'"), (QList<QStringList>{{"VALID"}}));
}

TEST_F(EditPL, AutoCompileClosesOnlyAfterACleanCompile)
{
    struct Case {
        const char* name;
        QStringList text;
        int messages;
        bool closes;
    };
    // messages is how many server messages each case must acknowledge with OK; closes is whether
    // the window must close after the compile.
    const Case cases[] = {
        {"clean", {"create or replace procedure p_auto is", "begin", "  null;", "end;"}, 0, true},
        {"compile errors", {"create or replace procedure p_auto is", "begin", "  x := 1;", "end;"}, 0, false},
        {"a failing block", {"drop table no_such_table", "/", "create or replace procedure p_auto2 is", "begin",
                             "  null;", "end;"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answers are queued in the order they are asked for: the OKs for the messages, then
        // the No for the save question.
        ScriptedMessages answers;
        for (int i = 0; i < c.messages; ++i)
            answers.add(platform::mr::OK);
        answers.add(platform::mr::No);  // "Save Changes" of the typed text, on closing
        TfmEditPL* w = open();
        // Counts the closed signal, which must come exactly once for the clean case and never
        // otherwise.
        QSignalSpy closed(w, &shell::ToolWindow::closed);
        const QPointer<TfmEditPL> window(w);
        w->show();
        // AutoCompile must be set before the compile starts.
        w->AutoCompile = true;
        compile(w, c.text);
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        if (c.closes) {
            // The window deletes itself later, so the QPointer is waited on. The continue skips
            // the close at the loop's end, which would touch a deleted window.
            EXPECT_TRUE(QTest::qWaitFor([window] { return window.isNull(); }));
            continue;
        }
        EXPECT_EQ(status(w), "NOK");
        EXPECT_TRUE(w->isVisible());
        // Uses the queued No, so closing the window left open does not write the typed text
        // anywhere.
        w->close();
    }
}

TEST_F(EditPL, OpenTransactionRefusesTheCompile)
{
    TfmEditPL* w = open();
    // A first compile leaves four errors, so the check can see that the refused compile keeps
    // them.
    compile(w, packageText);
    ASSERT_EQ(w->ListaNapak.stNapak(), 4);
    statements();

    // A refused compile must start nothing and send nothing. It shows the refusal, sets "NOK" and
    // keeps the earlier errors and panel.
    auto check = [&](const char* why) {
        SCOPED_TRACE(why);
        statements();
        ScriptedMessages answers{platform::mr::OK};
        // Returns at once: the compile never starts, so no wait is needed.
        w->spCompileClick();
        EXPECT_FALSE(w->isCompiling());
        EXPECT_EQ(answers.texts(), QStringList{"Open transaction. Compiling is not available!"});
        EXPECT_EQ(status(w), "NOK");
        EXPECT_TRUE(panelShown(w));
        EXPECT_EQ(w->ListaNapak.stNapak(), 4);
        EXPECT_TRUE(statements().isEmpty());
    };
    {
        // A worksheet on the same database with an open transaction.
        auto* holder = WindowTest::open<OpenTransactionWindow>();
        check("worksheet");
        // Closed before the next check so that only the main session's transaction is left to
        // refuse it.
        holder->close();
    }
    // Uncommitted work of the main session, which the DDL would commit.
    sql("create table edit_tx (a number)");
    sql("insert into edit_tx values (1)");
    check("main session");
    // Rolls back the insert left open for the second check.
    main->osOracle->rollback();
}

TEST_F(EditPL, KeysCompile)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool compiles;
    };
    // Ctrl with Return, or with the keypad's Enter, and F9 alone or with Shift and Alt, compile.
    // Ctrl+Shift+Return and a plain Return do not.
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_F9, Qt::NoModifier, true},
        {Qt::Key_F9, Qt::ShiftModifier | Qt::AltModifier, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::NoModifier, false},
    };
    const QStringList text = {"create or replace procedure p_key is", "begin", "  null;", "end;"};
    TfmEditPL* w = open();
    w->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers.toInt());
        editor(w)->setLines(text);
        // The caret is at the start of "end;". A key that does not compile types a line break
        // there, so the text is compared only for the keys that compile.
        editor(w)->setCaret(3, 0);
        // Cleared so that an empty status shows that no compile ran.
        part<QLineEdit>(w, "edStatus")->clear();
        QTest::keyClick(editor(w), c.key, c.modifiers);
        // Returns at once when the key started no compile.
        waitForCompile(w);
        EXPECT_EQ(status(w), c.compiles ? "OK" : "");
        // The key that compiles types nothing.
        if (c.compiles) {
            EXPECT_EQ(editor(w)->lines(), text);
        }
    }
}

TEST_F(EditPL, DebugShowsTheStatementOnceAndPopsUp)
{
    TfmEditPL* w = open();
    auto* debug = part<QToolButton>(w, "spDebug");
    // With spDebug checked, the statement to be sent is shown in a message before it is sent.
    debug->setChecked(true);
    // One OK answer, since only the first block's statement must be shown.
    ScriptedMessages answers{platform::mr::OK};
    compile(w, {"create or replace procedure p_dbg is", "begin", "  null;", "end;", "/", "create or replace "
                "procedure p_dbg2 is", "begin", "  null;", "end;"});
    // The message shows the statement with "\r\n" line ends, where the sent statements in the
    // package test end in "\n".
    EXPECT_EQ(answers.texts(), QStringList{"create or replace procedure p_dbg is\r\nbegin\r\n  null;\r\nend;\r\n"});
    // The button unchecks itself after the first block, so the second block is compiled without a
    // message.
    EXPECT_FALSE(debug->isChecked());
    EXPECT_EQ(status(w), "OK");
}

TEST_F(EditPL, TranslatedTextIsCompiledAndKeptWithItsErrors)
{
    // These settings make the translation on by default, as cbTranslate shows; the English window
    // in SlovenianTexts, without them, has it unchecked.
    main->currMoreInstall = true;
    main->currUserAsVlmr = "KORNAB";
    main->currUserAsKornab = "KORNAB";
    TfmEditPL* w = open();
    EXPECT_TRUE(part<QCheckBox>(w, "cbTranslate")->isChecked());
    // The owner in the header is the one the settings translate from.
    compile(w, {"create or replace procedure VLMR.p_menja is", "begin", "  x := 1;", "end;"});
    // The translation is written back into the editor's own text, not only into what is sent.
    EXPECT_EQ(editor(w)->line(0), "create or replace procedure KORNAB.p_menja is");
    ASSERT_EQ(w->ListaNapak.stNapak(), 2);
    // The errors still belong to P_MENJA after the owner was changed.
    EXPECT_EQ(w->ListaNapak.at(1).objekt, "P_MENJA");
    // The translated text is also written to a file named MENJA in the data folder, with the same
    // lines as the editor.
    EXPECT_EQ(platform::readTextLines(platform::dataDir() + "/MENJA"), editor(w)->lines());
}

TEST_F(EditPL, SlovenianTexts)
{
    main->currLanguage = "SLO";
    TfmEditPL* w = open();
    // No caption of a button or label stays English, and a label's mnemonic marks a field.
    TfmEditPL* english = nullptr;
    {
        // The language is switched to English only while the second window opens, then back to
        // Slovene for the rest of the test.
        main->currLanguage = "ANG";
        english = open();
        main->currLanguage = "SLO";
    }
    // The three texts listed may stay the same in both languages. Any other caption found
    // unchanged between the two windows comes back in the list.
    EXPECT_EQ(captionsLeftEnglish(english, w, {"Reference", "Menja", "0"}), QStringList());
    EXPECT_EQ(part<QToolButton>(w, "spLoad")->text(), "Naloži");
    EXPECT_EQ(part<QLabel>(w, "laTemplate")->text(), "&Predloga");
    // The label's mnemonic must move the focus to edTemplate.
    EXPECT_EQ(part<QLabel>(w, "laTemplate")->buddy(), part<QLineEdit>(w, "edTemplate"));
    EXPECT_EQ(w->windowTitle(), "PL/SQL Urejevalnik  (SYSTEM@sim:memory)");
    EXPECT_EQ(part<QToolButton>(w, "spCompile")->toolTip(), "Prevedi");
    EXPECT_EQ(part<QLabel>(w, "laStErr")->text(), "Napake");
    EXPECT_EQ(part<QPushButton>(w, "btCloseErrorScreen")->text(), "Zapri napake");
    // nizVTrans holds the refusal message in Slovene; the English one is shown in
    // OpenTransactionRefusesTheCompile.
    EXPECT_EQ(w->nizVTrans, "Odprta transakcija. Prevajanje ni možno!");

    EXPECT_EQ(english->windowTitle(), "Edit PL/SQL  (SYSTEM@sim:memory)");
    EXPECT_FALSE(part<QCheckBox>(english, "cbTranslate")->isChecked());
}

// ---------------------------------------------------------------------------------------
// Files and history

// Writes a source file in the test's data folder and returns its path.
QString writeSource(const QString& name, const QStringList& lines)
{
    // Files go in dataDir, the same folder whose history entries and MENJA file the tests read.
    const QString path = platform::dataDir() + u'/' + name;
    // EXPECT rather than ASSERT, since gtest's fatal assertions can only stand in a function
    // returning void.
    EXPECT_TRUE(platform::writeTextLines(path, lines));
    return path;
}

// A window's caption is the file name, two spaces and the connection in brackets.
QString caption(const QString& name) { return name + "  (SYSTEM@sim:memory)"; }

TEST_F(EditPL, LoadSaveAndTheHistoryRoundTrip)
{
    const QString a = writeSource("a.sql", {"-- a", "select 1 from dual"});
    const QString b = writeSource("b.sql", {"-- b"});
    const QString c = writeSource("c.sql", {"-- c"});
    QMdiArea area;
    TfmEditPL* w = openActive(area);
    ASSERT_NE(w, nullptr);
    auto* load = part<QToolButton>(w, "spLoad");
    auto* list = part<QListWidget>(w, "lbHistFile");
    {
        // An empty history goes straight to the dialog.
        ScriptedMessages answers{a};
        // With no history entries, the first press of Load opens the file dialog at once.
        QTest::mouseClick(load, Qt::LeftButton);
        // The open dialog's filter is "SQL FILES |*.sql", unlike the Save As dialog's "SQL
        // Files|*.sql".
        EXPECT_EQ(answers.shown().at(0).kind, platform::MessageKind::OpenFile);
        EXPECT_EQ(answers.shown().at(0).filter, "SQL FILES |*.sql");
    }
    EXPECT_EQ(editor(w)->lines(), (QStringList{"-- a", "select 1 from dual"}));
    EXPECT_EQ(w->CurrentFile, a);
    EXPECT_EQ(w->windowTitle(), caption("a.sql"));
    // TmpCurrentEditInitDir keeps the folder of the file last loaded, with a trailing slash.
    EXPECT_EQ(main->TmpCurrentEditInitDir, platform::dataDir() + u'/');
    {
        // With entries the list comes first, with the focus; Load pressed again while it
        // shows opens the dialog.
        ScriptedMessages answers{b};
        QTest::mouseClick(load, Qt::LeftButton);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->hasFocus());
        ASSERT_EQ(list->count(), 1);
        // The entry shows the name in capitals without its extension, padded to ten characters:
        // "A" and nine spaces, then the folder.
        EXPECT_EQ(list->item(0)->text(), "A         " + platform::dataDir() + u'/');
        EXPECT_TRUE(answers.shown().empty());
        // Load is pressed again while the list is shown, which hides the list and opens the
        // dialog.
        QTest::mousePress(load, Qt::LeftButton);
        QTest::mouseRelease(load, Qt::LeftButton);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(answers.shown().size(), 1u);
    }
    EXPECT_EQ(w->windowTitle(), caption("b.sql"));
    {
        // By the keyboard: Tab from the list reaches Load with the list still shown, and
        // Space there opens the dialog.
        ScriptedMessages answers{c};
        QTest::mouseClick(load, Qt::LeftButton);
        ASSERT_TRUE(list->hasFocus());
        // Tab takes the focus from the list to Load, and the list stays shown.
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_TRUE(load->hasFocus());
        EXPECT_TRUE(list->isVisible());
        // Space on the focused Load does what a click does while the list is shown: it hides the
        // list and opens the dialog.
        QTest::keyClick(load, Qt::Key_Space);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(answers.shown().size(), 1u);
    }
    EXPECT_EQ(w->windowTitle(), caption("c.sql"));
    // A separate FileHistory reads what was stored: the three loads made three entries.
    editpl::FileHistory history;
    history.read();
    ASSERT_EQ(history.iADatoteke(), 3);

    // Open a from the list.
    w->history.read();
    int entryA = 0;
    // The entry is found by its name because the order of the three entries is not asserted here.
    while (w->history.aDatoteke[entryA].ime != "a.sql")
        ++entryA;
    {
        ScriptedMessages none;
        // No answers are queued, so loading from the list must show no message.
        w->lbHistFileDblClick(entryA);
    }
    EXPECT_EQ(w->CurrentFile, a);
    EXPECT_EQ(w->windowTitle(), caption("a.sql"));

    // A changed text is saved on the question's Yes; a text changed back asks nothing.
    editor(w)->setLine(0, "-- a2");
    {
        // Yes to "Save Changes" writes the text to the current file before New clears it.
        ScriptedMessages answers{platform::mr::Yes};
        w->spNewClick();
        EXPECT_EQ(answers.texts(), QStringList{"Save Changes"});
    }
    EXPECT_EQ(platform::readTextLines(a), (QStringList{"-- a2", "select 1 from dual"}));
    EXPECT_TRUE(editor(w)->lines().isEmpty());
    EXPECT_TRUE(w->CurrentFile.isEmpty());
    // With no file loaded, the caption shows the window's name in place of a file name.
    EXPECT_EQ(w->windowTitle(), caption("Edit PL/SQL"));

    // Typing a line and then typing it back leaves the text equal to what was loaded, so
    // textChanged is false.
    ASSERT_TRUE(w->naloziFile(b));
    editor(w)->setLine(0, "-- x");
    editor(w)->setLine(0, "-- b");
    EXPECT_FALSE(w->textChanged());
    // No answers are queued, so New must ask nothing.
    ScriptedMessages none;
    w->spNewClick();
}

TEST_F(EditPL, TheHistoryPopUpDeletesAnEntryAndLoadsAgain)
{
    const QString dir = platform::dataDir() + u'/';
    editpl::FileHistory history;
    // Two entries, the old one a minute older. The list shows the newer first, so row 1 is
    // old.sql.
    history.touch("old.sql", dir, QDateTime::currentDateTime().addSecs(-60));
    history.touch("new.sql", dir, QDateTime::currentDateTime());
    QMdiArea area;
    TfmEditPL* w = openActive(area);
    ASSERT_NE(w, nullptr);
    auto* list = part<QListWidget>(w, "lbHistFile");
    // Right-click on an entry, then "Delete" in the pop-up, as a user does.
    const auto deleteEntry = [&](int row) {
        // The item is clicked first so that the row under the point is the current one when the
        // pop-up opens.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // A context-menu event at the item's centre, in viewport and global coordinates, as a
        // right-click gives it.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &menuEvent);
        QMenu* menu = nullptr;
        // Waits up to five seconds for the pop-up to become the active popup widget.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                                    5000));
        // value(0) gives null when the menu has no actions, so the ASSERT stops an empty menu
        // before it is used.
        QAction* item = menu->actions().value(0);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), "Delete");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    };
    QTest::mouseClick(part<QToolButton>(w, "spLoad"), Qt::LeftButton);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 2);
    {
        ScriptedMessages none;
        // Deleting row 1, the older entry, runs Load again, which lists what is left.
        deleteEntry(1);
    }
    // Load ran again: the list of what is left.
    history.read();
    // Only new.sql is left in the stored history.
    ASSERT_EQ(history.iADatoteke(), 1);
    EXPECT_EQ(history.aDatoteke[0].ime, "new.sql");
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 1);
    {
        // The last one: Load then goes to the dialog.
        ScriptedMessages answers{platform::Answer::cancelled()};
        deleteEntry(0);
        EXPECT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown().at(0).kind, platform::MessageKind::OpenFile);
    }
    history.read();
    EXPECT_EQ(history.iADatoteke(), 0);
    // With no entries the list is hidden.
    EXPECT_FALSE(list->isVisible());
}

TEST_F(EditPL, AVanishedFileLeavesTheTextAndTheCurrentFileAsTheyWere)
{
    const QString a = writeSource("a.sql", {"-- a"});
    const QString gone = writeSource("gone.sql", {"-- gone"});
    TfmEditPL* w = open();
    editpl::FileHistory history;
    // The history holds only gone.sql. Loading a.sql with naloziFile adds no entry, as the count
    // of 1 later shows.
    history.touch("gone.sql", platform::dataDir() + u'/', QDateTime::currentDateTime().addSecs(-60));
    ASSERT_TRUE(w->naloziFile(a));
    // The file is removed after the entry was made, so the entry points at nothing.
    QFile::remove(gone);
    w->history.read();
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::No};
        // Entry 0 is the only one, gone.sql. OK acknowledges that it is missing, and No keeps the
        // entry.
        w->lbHistFileDblClick(0);
        EXPECT_EQ(answers.texts(), (QStringList{"File does not exists", "Remove the file from the list?"}));
    }
    EXPECT_EQ(w->CurrentFile, a);
    EXPECT_EQ(editor(w)->lines(), QStringList{"-- a"});
    EXPECT_FALSE(w->windowTitle().startsWith("gone"));
    // Save still writes the text to its own file.
    editor(w)->setLine(0, "-- a saved");
    // Save writes the text back to a.sql, the file still current, and does not create gone.sql
    // again.
    w->spSaveClick();
    EXPECT_EQ(platform::readTextLines(a), QStringList{"-- a saved"});
    EXPECT_FALSE(QFile::exists(gone));
    history.read();
    // The entry for gone.sql was kept by the No.
    EXPECT_EQ(history.iADatoteke(), 1);

    // The dead entry may go.
    w->history.read();
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::Yes};
        // This time Yes removes the dead entry, leaving the history empty.
        w->lbHistFileDblClick(0);
    }
    history.read();
    EXPECT_EQ(history.iADatoteke(), 0);
}

TEST_F(EditPL, AUtf16FileIsEditedAndSavedInItsEncoding)
{
    // Builds UTF-16LE bytes: the FF FE mark, then each code unit low byte first. It handles only
    // characters that fit in one code unit.
    const auto utf16le = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        for (QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return bytes;
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The text holds a non-ASCII letter and CRLF line ends, which the saved file must keep.
    const QString source = QString::fromUtf8("create or replace procedure p_š is\r\nbegin\r\n  null;\r\nend;\r\n/\r\n");
    const QString path = platform::dataDir() + "/unicode.sql";
    write(path, utf16le(source));
    TfmEditPL* w = open();
    w->show();
    {
        // The open dialog answers with the file's path.
        ScriptedMessages answers{path};
        QTest::mouseClick(part<QToolButton>(w, "spLoad"), Qt::LeftButton);
    }
    EXPECT_EQ(editor(w)->lines().at(0), QString::fromUtf8("create or replace procedure p_š is"));
    // " -- x" is typed at the end of the first line.
    QTest::keyClick(editor(w), Qt::Key_End);
    QTest::keyClicks(editor(w), " -- x");
    QTest::mouseClick(part<QToolButton>(w, "spSave"), Qt::LeftButton);
    QString changed = source;
    // The expected bytes are the source with " -- x" put before the first CRLF. The mark, the
    // other lines and their CRLFs stay as they were.
    changed.insert(source.indexOf("\r\n"), " -- x");
    EXPECT_EQ(bytesOf(path), utf16le(changed));

    // A file that cannot be read whole (UTF-16 without its mark) is refused: the text and
    // the file stay, and a Save cannot cut the file short.
    const QString unmarked = platform::dataDir() + "/unmarked.sql";
    // mid(2) drops the two-byte mark, leaving UTF-16 bytes with no mark.
    write(unmarked, utf16le(source).mid(2));
    {
        ScriptedMessages answers{platform::mr::OK};
        // The load is refused with a message naming the file.
        EXPECT_FALSE(w->naloziFile(unmarked));
        EXPECT_EQ(answers.texts(), QStringList{"The file cannot be read whole: " + unmarked});
    }
    // The current file and the edited text are still those of unicode.sql.
    EXPECT_EQ(w->CurrentFile, path);
    EXPECT_EQ(editor(w)->lines().at(0), QString::fromUtf8("create or replace procedure p_š is -- x"));
    // The unmarked file is left byte for byte as it was written.
    EXPECT_EQ(bytesOf(unmarked), utf16le(source).mid(2));
}

TEST_F(EditPL, SaveWithoutAFileAndSaveAs)
{
    TfmEditPL* w = open();
    editor(w)->setLines({"begin null; end;"});
    {
        ScriptedMessages answers{platform::mr::OK};
        // Save with no current file only shows this message and writes nothing.
        w->spSaveClick();
        EXPECT_EQ(answers.texts(), QStringList{"NO ACTIVE FILE!  USE \"SAVE AS\" OPTION"});
    }
    const QString path = platform::dataDir() + "/new.sql";
    {
        ScriptedMessages answers{path};
        w->spSaveAsClick();
        // Save As uses the save dialog, with the filter "SQL Files|*.sql".
        EXPECT_EQ(answers.shown().at(0).kind, platform::MessageKind::SaveFile);
        EXPECT_EQ(answers.shown().at(0).filter, "SQL Files|*.sql");
    }
    EXPECT_EQ(platform::readTextLines(path), QStringList{"begin null; end;"});
    EXPECT_EQ(w->CurrentFile, path);
    EXPECT_EQ(w->windowTitle(), caption("new.sql"));
    // After Save As the new file is current and the text counts as unchanged.
    EXPECT_FALSE(w->textChanged());
    // Save As leaves the history alone.
    editpl::FileHistory history;
    history.read();
    // Save As adds no history entry.
    EXPECT_EQ(history.iADatoteke(), 0);
}

TEST_F(EditPL, ClosingWithUnsavedTextCanBeCancelledAndRemembersTheSize)
{
    TfmEditPL* w = open();
    const QPointer<TfmEditPL> window(w);
    w->show();
    editor(w)->setLines({"begin null; end;"});
    {
        // Yes, then the Save As dialog cancelled: the window stays with its text.
        ScriptedMessages answers{platform::mr::Yes, platform::Answer::cancelled()};
        w->close();
        EXPECT_EQ(answers.texts().at(0), "Save Changes");
    }
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(editor(w)->lines(), QStringList{"begin null; end;"});
    // The size is taken while the window is still open, for the check after it closes.
    const int width = w->width(), height = w->height();
    {
        ScriptedMessages answers{platform::mr::No};
        w->close();
    }
    EXPECT_TRUE(QTest::qWaitFor([window] { return window.isNull(); }));
    // The stored width is 140 less than the window's width: a 900-wide window stores 760.
    EXPECT_EQ(main->currEditWidth, width - 140);
    // The height is stored unchanged.
    EXPECT_EQ(main->currEditHeight, height);
}

TEST_F(EditPL, ExitingTheProgramAsksAboutUnsavedTextAndKeepsItUnlessSaved)
{
    using namespace platform;
    // Registered so that showToolWindow can create the editor by its class name. It is
    // unregistered with an empty entry at the end.
    shell::registerWindowClass<TfmEditPL>();
    const QString path = writeSource("exit.sql", {"-- exit"});
    // A real main frame, logged on, so that Exit goes through its own close of every tool window.
    TfmMain frame;
    logOn(*frame.osOracle);
    frame.resize(1400, 1000);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Two editors are opened; only the first gets a file and typed text.
    auto* asked = qobject_cast<TfmEditPL*>(frame.showToolWindow("TfmEditPL"));
    auto* other = qobject_cast<TfmEditPL*>(frame.showToolWindow("TfmEditPL"));
    ASSERT_TRUE(asked && other);
    ASSERT_TRUE(asked->naloziFile(path));
    // One typed "x" makes the first editor's text differ from its file.
    QTest::keyClicks(editor(asked), "x");
    const QStringList typed = editor(asked)->lines();
    ASSERT_NE(typed, QStringList{"-- exit"});
    QAction* exit = part<QAction>(&frame, "tbExit");
    auto* area = frame.mdiArea();

    // Cancel keeps the program and the text; the window asked comes to the front.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    {
        ScriptedMessages answers{mr::Cancel};
        exit->trigger();
        ASSERT_EQ(answers.texts(), QStringList{"Save Changes"});
        // The question on exit offers Yes, No and Cancel.
        EXPECT_EQ(answers.shown()[0].buttons, Btn::Yes | Btn::No | Btn::Cancel);
        EXPECT_EQ(area->activeSubWindow(), asked->parentWidget());
    }
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(editor(asked)->lines(), typed);

    // A Save that fails keeps them too (the file's place is taken by a folder).
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    {
        ScriptedMessages answers{mr::Yes, mr::OK};
        exit->trigger();
        // The failed save shows its own message after the question, and the program does not
        // close.
        EXPECT_EQ(answers.texts(), (QStringList{"Save Changes", "The file cannot be written: " + path}));
    }
    EXPECT_TRUE(frame.isVisible());
    // Both editors are still open after the failed save.
    EXPECT_EQ(frame.toolWindows().size(), 2);
    EXPECT_EQ(editor(asked)->lines(), typed);

    // Yes saves, and the program closes.
    ASSERT_TRUE(QDir(path).removeRecursively());
    {
        ScriptedMessages answers{mr::Yes};
        exit->trigger();
        EXPECT_EQ(answers.texts(), QStringList{"Save Changes"});
    }
    // After a save that worked, the frame closes.
    EXPECT_FALSE(frame.isVisible());
    // The file now holds the text typed in the editor.
    EXPECT_EQ(readTextLines(path), typed);
    shell::registerWindowClass("TfmEditPL", {});
}

// ---------------------------------------------------------------------------------------
// Tools

TEST_F(EditPL, TwinSearchSelectsTheClosingKeyword)
{
    TfmEditPL* w = open();
    // Inner BEGIN/END and IF/END IF pairs stand between the outer BEGIN and its END.
    const QStringList text = {"BEGIN", "  BEGIN null; END;", "  IF x THEN null; END IF;", "END;"};
    editor(w)->setLines(text);
    // Selects the first "BEGIN", taking the start and the length.
    editor(w)->selectRange(0, 5);
    w->spFindEQClick();
    // The outer END starts at 5 + 18 + 25 + 3 = 51: the lengths of the first three lines plus one
    // for each line break. The inner END and END IF are skipped.
    EXPECT_EQ(editor(w)->selectionStart(), text[0].size() + text[1].size() + text[2].size() + 3);
    EXPECT_EQ(editor(w)->selectedText(), "END");
}

TEST_F(EditPL, FindAndReplaceButtonsOpenTheirDialogsOnTheEditor)
{
    TfmEditPL* w = open();
    w->show();
    editor(w)->setLines({"BEGIN", "  v := v + 1;", "END;"});
    // Offset 8 is the first "v" on the second line, which starts at offset 6.
    editor(w)->selectRange(8, 1);
    QTest::mouseClick(part<QToolButton>(w, "spFind"), Qt::LeftButton);
    auto* find = editor(w)->findChild<platform::FindDialog*>();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // The find dialog is not modal, so the editor stays usable while it is open.
    EXPECT_FALSE(find->isModal());
    // The selected text is taken as the text to find.
    EXPECT_EQ(find->options().text, "v");
    find->findNextClick();
    // The next "v" stands at 6 + 7 = 13, the one after ":=".
    EXPECT_EQ(editor(w)->selectionStart(), 13);

    QTest::mouseClick(part<QToolButton>(w, "spReplace"), Qt::LeftButton);
    // Both dialogs are children of the editor, so findChild on the editor finds them.
    auto* replace = editor(w)->findChild<platform::ReplaceDialog*>();
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->isVisible());
    EXPECT_EQ(replace->editor(), editor(w));
    EXPECT_EQ(replace->options().text, "v");
}

TEST_F(EditPL, MacroKeysAndPopUpMacros)
{
    // "q" becomes a macro key with mcMacro[0] as its macro. stMacro[0] is the pop-up macro used
    // further down.
    main->mcKeys = "q";
    main->mcMacro[0] = "NVL(:?, 0)";
    main->stMacro[0] = "BEGIN\r\nNULL;\r\nEND;";
    // With "a" on the clipboard, the ":?" in the macro comes out as "A".
    QGuiApplication::clipboard()->setText("a");
    TfmEditPL* w = open();
    w->show();
    const auto textBecomes = [w](const QString& text) {
        return QTest::qWaitFor([&] { return editor(w)->textLf() == text; }, 2000);
    };
    // A short press types the key's character on its release.
    QTest::keyClick(editor(w), 'q');
    EXPECT_TRUE(textBecomes("q")) << editor(w)->textLf().toStdString();
    // Held until the keyboard repeats it: the macro, once. The keyboard marks the first
    // repeat, then sends plain releases, each with the next press at once, as X does.
    QTest::keyPress(editor(w), 'q');
    QTest::qWait(300);
    const auto send = [w](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Q, Qt::NoModifier, "q", repeat);
        QCoreApplication::sendEvent(editor(w), &e);
    };
    // The first repeat is marked as an auto-repeat; the five after it are not, as the comment says
    // X sends them.
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(30);
        send(QEvent::KeyRelease, false);
        send(QEvent::KeyPress, false);
    }
    QTest::keyRelease(editor(w), 'q');
    // Six repeats give a single macro after the first "q", not six.
    EXPECT_TRUE(textBecomes("qNVL(A, 0)")) << editor(w)->textLf().toStdString();
    // Waiting twice the repeat gap shows that no late macro or "q" comes in.
    QTest::qWait(2 * shell::MacroKeys::kRepeatGapMs);
    EXPECT_EQ(editor(w)->textLf(), "qNVL(A, 0)");
    // A pop-up macro goes in on lines of its own.
    w->macroClick(0);
    EXPECT_EQ(editor(w)->lines(), (QStringList{"qNVL(A, 0)", "BEGIN", "NULL;", "END;"}));
    // The status bar follows the caret.
    QTest::keyClick(editor(w), Qt::Key_Up);
    // The status bar shows the 1-based line of the caret.
    EXPECT_EQ(part<QLabel>(w, "laSbLine")->text(), "Line:" + QString::number(editor(w)->caretLine() + 1));
}

TEST_F(EditPL, StructurePageListsTablesAndImportsColumns)
{
    sql("create table edit_cols (col1 number, col2 varchar2(10), col3 date)");
    QGuiApplication::clipboard()->setText("abc");
    TfmEditPL* w = open();
    w->show();
    // The width is taken before the panel opens, to check that opening adds 480 and closing gives
    // it back.
    const int narrow = w->width();
    w->toggleTools();
    EXPECT_TRUE(w->toolsShown());
    // Opening the panel widens the window by 480.
    EXPECT_EQ(w->width(), narrow + 480);
    ASSERT_TRUE(stepsEnded(w));
    auto* users = part<QComboBox>(w, "lcbUsers");
    ASSERT_GE(users->findText("SYSTEM"), 0);
    users->setCurrentIndex(users->findText("SYSTEM"));
    w->lcbUsersChosen();
    ASSERT_TRUE(stepsEnded(w));
    auto* tables = part<QComboBox>(w, "lcbTables");
    ASSERT_GE(tables->findText("EDIT_COLS"), 0);
    tables->setCurrentIndex(tables->findText("EDIT_COLS"));
    w->lcbTablesChosen();
    ASSERT_TRUE(stepsEnded(w));
    auto* grid = part<QTableWidget>(w, "sgColumns");
    ASSERT_EQ(grid->rowCount(), 3);
    // Row 1 is COL2, with its type and its length of 10 in the next two columns.
    EXPECT_EQ(grid->item(1, 0)->text(), "COL2");
    EXPECT_EQ(grid->item(1, 1)->text(), "VARCHAR2");
    EXPECT_EQ(grid->item(1, 2)->text(), "10");

    // Rows 2 and 0 are selected, in that order.
    grid->selectRow(2);
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->spInsertClick();
    // Insert writes the selected columns in row order, each after the clipboard's "abc", joined by
    // ", ".
    EXPECT_EQ(editor(w)->textLf(), "abcCOL1, abcCOL3");
    editor(w)->clear();
    // A double-click inserts its one column with a trailing comma.
    w->sgColumnsDblClick(1);
    EXPECT_EQ(editor(w)->textLf(), "abcCOL2,");

    // Closing the panel keeps a width the user gave it.
    part<QSplitter>(w, "spltMain")->setSizes({narrow, 300});
    const int panel = part<QFrame>(w, "paPLUtil")->width();
    w->toggleTools();
    EXPECT_FALSE(w->toolsShown());
    EXPECT_EQ(w->width(), narrow);
    // SirinaLeft keeps the panel's width as it was just before the close.
    EXPECT_EQ(w->SirinaLeft, panel);
}

// The panel's lists are read on the worker after the window's other work: a slow server
// holds neither the window nor a list, and a list comes only for what is still chosen.
TEST_F(EditPL, ThePanelsListsWaitForTheServerWithoutHoldingTheWindow)
{
    sql("create table edit_cols (col1 number, col2 varchar2(10), col3 date)");
    TfmEditPL* w = open();
    listTablesOf(w, "SYSTEM");
    auto* users = part<QComboBox>(w, "lcbUsers");
    auto* tables = part<QComboBox>(w, "lcbTables");
    auto* grid = part<QTableWidget>(w, "sgColumns");
    ASSERT_GE(tables->findText("EDIT_COLS"), 0);

    // A compile waits for the server; the user picks a table, then leaves for another user.
    blockStatements("EDIT_HELD");
    editor(w)->setLines({"create or replace procedure edit_held is begin null; end;"});
    w->spCompileClick();
    // The table and user are chosen only once the server holds the compile's statement.
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("EDIT_HELD"); }, 10000));
    tables->setCurrentIndex(tables->findText("EDIT_COLS"));
    w->lcbTablesChosen();
    users->setCurrentIndex(users->findText("VLMR"));
    w->lcbUsersChosen();
    // The table list is cleared at once on a change of user, while the compile still holds the
    // worker.
    EXPECT_EQ(tables->count(), 0);
    // The panel is closed and opened again while the compile is held, and the compile goes on.
    w->toggleTools();
    w->toggleTools();
    EXPECT_TRUE(w->isCompiling());
    // "COMP" is the status while a compile is under way.
    EXPECT_EQ(status(w), "COMP");

    breakHeldCompile(w);
    // The columns of the table left behind do not come; the other user's tables do.
    EXPECT_EQ(grid->rowCount(), 0);
    // The tables of the user chosen last are listed once the worker is free.
    EXPECT_GE(tables->findText("ARTIKLI"), 0);
    EXPECT_LT(tables->findText("EDIT_COLS"), 0);
    EXPECT_EQ(users->currentText(), "");  // the panel opened again lists the users anew
    EXPECT_GE(users->findText("VLMR"), 0);
}

// The errors of a block are read on the worker too: while the server holds that read the
// window answers, and a read that fails leaves the compile "NOK" with the server's message.
TEST_F(EditPL, TheErrorsOfABlockAreReadWithoutHoldingTheWindow)
{
    TfmEditPL* w = open();
    w->show();
    // Holds the read of the block's errors, which happens after the block was sent.
    blockStatements("from all_errors");
    editor(w)->setLines({"create or replace procedure edit_errs is begin x := 1; end;"});
    w->spCompileClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from all_errors"); }, 10000));
    EXPECT_TRUE(w->isCompiling());
    // The panel opens while that read is held, so the window answers meanwhile.
    w->toggleTools();
    EXPECT_TRUE(w->toolsShown());
    breakHeldCompile(w);
    EXPECT_GE(part<QComboBox>(w, "lcbUsers")->findText("SYSTEM"), 0) << "the panel's list followed";

    // A header whose name cannot be read: the server's time is read before the block is
    // sent, and a refused block fails alone.
    blockStatements("no statement holds this");
    statements();
    ScriptedMessages refused{platform::mr::OK};
    // "9x" is not a name the window can read from the header; the block is still sent and the
    // server refuses it.
    compile(w, {"create or replace function 9x return number is begin return 1; end;"});
    EXPECT_EQ(status(w), "NOK");
    EXPECT_EQ(refused.shown().size(), 1u);
    const QStringList sent = statements();
    ASSERT_GE(sent.size(), 2);
    // The first statement reads sysdate, and the block follows it.
    EXPECT_TRUE(sent[0].contains("sysdate")) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].contains("9x")) << sent[1].toStdString();
}

TEST_F(EditPL, TheToolsPanelKeepsTheWindowInsideTheMdiArea)
{
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    TfmEditPL* w = open();
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->show();
    // The sub-window is placed to the right, so that the widening from the panel would cross the
    // viewport's edge.
    sub->move(300, 0);
    w->toggleTools();
    EXPECT_TRUE(w->toolsShown());
    EXPECT_GE(sub->x(), 0);
    // After opening the panel the sub-window lies wholly inside the viewport and is wider than
    // 620.
    EXPECT_LE(sub->x() + sub->width(), area.viewport()->width());
    EXPECT_GT(sub->width(), 620);
    w->toggleTools();
    EXPECT_FALSE(w->toolsShown());
}

TEST_F(EditPL, TemplatesAreSavedFoundAndInserted)
{
    TfmEditPL* w = open();
    w->show();
    w->toggleTools();
    // The templates page is opened; New disables Find and enables Save.
    part<QToolButton>(w, "spUtilTemplate")->click();
    w->btNewTplClick();
    EXPECT_FALSE(part<QToolButton>(w, "btFindTpl")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(w, "btSave")->isEnabled());
    part<QLineEdit>(w, "edTemplate")->setText("CUR");
    part<QLineEdit>(w, "edDesc")->setText("Cursor loop");
    part<QPlainTextEdit>(w, "meTemplate")->setPlainText("FOR r IN c LOOP\nEND LOOP;");
    w->btSaveTplClick();
    // Save is disabled again after the template is saved.
    EXPECT_FALSE(part<QPushButton>(w, "btSave")->isEnabled());
    // Committed at once: another session sees it.
    EXPECT_EQ(rowsOf("select tpl_desc from zaqi_util.zaqi_pl_tpl where tpl_sifra='CUR'"),
              QList<QStringList>{{"Cursor loop"}});

    // With other work open on the session the user is asked first; No writes nothing.
    sql("create table edit_tpl_tx (a number)");
    sql("insert into edit_tpl_tx values (1)");
    // Update mode for the template already saved as CUR.
    w->btUpdateTplClick();
    part<QLineEdit>(w, "edTemplate")->setText("CUR");
    part<QLineEdit>(w, "edDesc")->setText("changed");
    {
        ScriptedMessages answers{platform::mr::No};
        // No writes nothing, and the session's transaction stays open.
        w->btSaveTplClick();
        EXPECT_EQ(answers.texts(),
                  QStringList{"Other work is open on the session. Commit it before the template is saved?"});
    }
    EXPECT_TRUE(main->osOracle->inTransaction());
    {
        ScriptedMessages answers{platform::mr::Yes};
        // Yes commits the other work and saves the template.
        w->btSaveTplClick();
    }
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(rowsOf("select tpl_desc from zaqi_util.zaqi_pl_tpl where tpl_sifra='CUR'"),
              QList<QStringList>{{"changed"}});
    // The committed row of the other work is still there, so it was committed, not rolled back.
    EXPECT_EQ(rowsOf("select count(*) from edit_tpl_tx"), QList<QStringList>{{"1"}});
    // The edit is cancelled before the search.
    w->btCancelTplClick();

    // Find by the code's beginning, then Copy.
    part<QLineEdit>(w, "edTemplate")->setText("CU");
    w->btFindTplClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(part<QWidget>(w, "dbgTemplate")->isVisible());
    EXPECT_EQ(part<QPlainTextEdit>(w, "meTemplate")->toPlainText(), "FOR r IN c LOOP\nEND LOOP;");
    EXPECT_EQ(part<QLineEdit>(w, "edDesc")->text(), "changed");
    w->btCopyTplClick();
    // Copy puts the template into the editor with a line break before and after it.
    EXPECT_EQ(editor(w)->textLf(), "\nFOR r IN c LOOP\nEND LOOP;\n");
}

TEST_F(EditPL, SideEditorOpensAFile)
{
    const QString path = writeSource("side.sql", {"-- side"});
    TfmEditPL* w = open();
    // meCompare is the side editor, apart from mePLSQL.
    auto* side = part<platform::Editor>(w, "meCompare");
    {
        ScriptedMessages answers{path};
        EXPECT_TRUE(w->OpenFile());
    }
    EXPECT_EQ(side->lines(), QStringList{"-- side"});
    // The side editor's status shows its own line, 1 after the load.
    EXPECT_EQ(part<QLabel>(w, "laSbCompareLine")->text(), "Line:1");
    {
        ScriptedMessages answers{platform::Answer::cancelled()};
        // A cancelled dialog makes OpenFile return false and leaves the side editor empty.
        EXPECT_FALSE(w->OpenFile());
    }
    EXPECT_TRUE(side->lines().isEmpty());
}

TEST_F(EditPL, TableButtonsOpenTheTableWindowsOnTheChosenTable)
{
    // Both table windows are registered for this test and unregistered with empty entries at its
    // end.
    shell::registerWindowClass<TfmTableContent>();
    shell::registerWindowClass<TfmRef>();
    sql("create table edit_tab (a number primary key)");
    TfmEditPL* w = open();
    listTablesOf(w, "SYSTEM");
    auto* tables = part<QComboBox>(w, "lcbTables");
    tables->setCurrentIndex(tables->findText("EDIT_TAB"));

    QStringList seen;
    // Each handler records what the modal window shows and then closes it, so the button's call
    // can return.
    testsupport::whenModalShown([&](QWidget* modal) {
        if (auto* content = qobject_cast<TfmTableContent*>(modal)) {
            seen << "content" << content->cUpor << content->cTabela;
        }
        modal->close();
    });
    // Opens the table content window on the user and table chosen in the panel.
    w->btConstraintsClick();
    testsupport::whenModalShown([&](QWidget* modal) {
        if (auto* ref = qobject_cast<TfmRef*>(modal)) {
            // The window fills its fields when it is activated, which may come after it shows.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !part<QLineEdit>(ref, "edTabela")->text().isEmpty(); }, 5000));
            seen << "ref" << part<QLineEdit>(ref, "edUser")->text() << part<QLineEdit>(ref, "edTabela")->text();
        }
        modal->close();
    });
    w->btRefClick();
    // Both windows opened on the chosen user and table.
    EXPECT_EQ(seen, (QStringList{"content", "SYSTEM", "EDIT_TAB", "ref", "SYSTEM", "EDIT_TAB"}));
    shell::registerWindowClass("TfmTableContent", {});
    shell::registerWindowClass("TfmRef", {});
}

}  // namespace
