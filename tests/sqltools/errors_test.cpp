// The invalid-objects window against the simulated server, in both languages.
#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "shell/batchcommands.h"
#include "sqltools/errors.h"
#include "sqltools/errorslogic.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

#include "support/scriptedmessages.h"
#include "support/window/sessionholder.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

class Errors : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create user APP identified by APP");
        sql("create table APP.T1 (a number)");
        // Invalid: a procedure with an error, a package body whose spec changed after it,
        // a view over a missing table; GETSEQUENCE invalid too.
        sql("create or replace function APP.GETSEQUENCE return number is begin return APP.NOSUCH; end;");
        sql("create or replace package APP.PCK is function f return number; end;");
        sql("create or replace package body APP.PCK is function f return number is begin return 1; end; end;");
        sql("create or replace procedure APP.P_OK is n number; begin select count(*) into n from APP.T1; end;");
        sql("create or replace procedure APP.P_BAD is begin x := 1; end;");
        sql("create force view APP.V_BAD as select * from APP.MISSING");
        // Changing the table makes P_OK invalid; it compiles again.
        sql("alter table APP.T1 add (b number)");
        sql("create or replace package APP.PCK is function f return number; g number; end;");
        // The same name, invalid, in another schema.
        sql("create or replace procedure SYSTEM.P_OK is begin x := 1; end;");
        main->currOwner = "APP";
    }

    static QStringList listed(TfmErrors* w, const char* column = "OBJECT_NAME")
    {
        QStringList names;
        for (w->quInvalid->first(); !w->quInvalid->eof(); w->quInvalid->next())
            names << w->quInvalid->fieldByName(column).asString();
        w->quInvalid->first();
        return names;
    }
    static bool toRow(TfmErrors* w, const QString& name)
    {
        for (w->quInvalid->first(); !w->quInvalid->eof(); w->quInvalid->next())
            if (w->quInvalid->fieldByName("OBJECT_NAME").asString() == name)
                return true;
        return false;
    }
};

TEST_F(Errors, ListsTheOwnersInvalidObjectsInTheirOrder)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "INVALID OBJECTS");
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "APP");
    // GETSEQUENCE first, then packages, package bodies, the rest by type and name.
    EXPECT_EQ(listed(w), (QStringList{"GETSEQUENCE", "PCK", "P_BAD", "P_OK", "V_BAD"}));
    EXPECT_EQ(listed(w, "OBJECT_TYPE"), (QStringList{"FUNCTION", "PACKAGE BODY", "PROCEDURE", "PROCEDURE", "VIEW"}));
    EXPECT_TRUE(part<QToolButton>(w, "tbCompile")->isEnabled());
    EXPECT_TRUE(part<QCheckBox>(w, "cbPrekini")->isHidden());
    EXPECT_TRUE(part<QWidget>(w, "gbOrder")->isHidden());
}

TEST_F(Errors, CompileOne)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    statements();
    const struct {
        const char* name;
        const char* statement;
        bool stillInvalid;
    } cases[] = {
        {"P_OK", "ALTER PROCEDURE APP.P_OK COMPILE ", false},
        {"P_BAD", "ALTER PROCEDURE APP.P_BAD COMPILE ", true},
        {"PCK", "ALTER PACKAGE APP.PCK COMPILE BODY", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(toRow(w, c.name)) << c.name;
        w->tbCompileClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_EQ(w->lNapaka, c.stillInvalid) << c.name;
        EXPECT_TRUE(statements().contains(c.statement)) << c.statement;
    }
    // SYSTEM.P_OK stays invalid: it is no failure of APP's P_OK (checked above).
    // A statement that fails shows its message and is no failure of the object.
    sql("drop procedure APP.P_BAD");
    ASSERT_TRUE(toRow(w, "P_BAD"));
    ScriptedMessages answers{platform::mr::OK};
    w->tbCompileClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->lNapaka);
    ASSERT_EQ(answers.texts().size(), 1u);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-04043")) << answers.texts()[0].toStdString();
}

TEST_F(Errors, CompileAllListsWhatStaysInvalid)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    statements();
    w->tbCompileAllClick();
    // Presses while it runs start nothing: each object is compiled once.
    w->tbCompileAllClick();
    w->tbCompileClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(statements().filter("ALTER ").size(), 5);
    EXPECT_EQ(listed(w), (QStringList{"GETSEQUENCE", "P_BAD", "V_BAD"}));
    EXPECT_EQ(w->windowTitle(), "INVALID OBJECTS");
    EXPECT_TRUE(part<QCheckBox>(w, "cbPrekini")->isHidden());
}

// Ticks a check box as soon as it shows.
class TickWhenShown : public QObject {
public:
    explicit TickWhenShown(QCheckBox* box) : box_(box) { box->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::ShowToParent)
            box_->setChecked(true);
        return false;
    }

private:
    QCheckBox* box_;
};

TEST_F(Errors, CancelStopsTheRunAfterAFailure)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    auto* cancel = part<QCheckBox>(w, "cbPrekini");
    // The first object fails; "Cancel" shows and the user ticks it at once.
    TickWhenShown ticker(cancel);
    statements();
    w->tbCompileAllClick();
    ASSERT_TRUE(stepsEnded(w));
    const QStringList sent = statements().filter("ALTER ");
    EXPECT_EQ(sent, QStringList{"ALTER FUNCTION APP.GETSEQUENCE COMPILE "}) << "stopped before the next object";
    EXPECT_EQ(listed(w).size(), 5) << "the invalid list is shown again";
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_FALSE(cancel->isChecked());
}

TEST(ErrorsText, DropWritesTheNamesAsAStatementDoes)
{
    EXPECT_EQ(invalidobjects::dropStatement("PROCEDURE ", "APP", "P_BAD"), "DROP PROCEDURE APP.P_BAD");
    EXPECT_EQ(invalidobjects::dropStatement("VIEW", "Q T", "O'Brien v"), "DROP VIEW \"Q T\".\"O'Brien v\"");
    EXPECT_EQ(invalidobjects::dropStatement("PACKAGE BODY", "APP", "pck"), "DROP PACKAGE BODY APP.\"pck\"");
}

TEST_F(Errors, StateViewSearchOrderAndDrop)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    part<QToolButton>(w, "tbSP")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "OBJECTS STATE");
    EXPECT_FALSE(part<QToolButton>(w, "tbCompile")->isEnabled());
    EXPECT_FALSE(part<QWidget>(w, "gbOrder")->isHidden());
    EXPECT_EQ(listed(w).size(), 6) << "every object of the owner, valid or not";
    // Search: every listed type whose name holds the text.
    part<QLineEdit>(w, "edSearch")->setText("BAD");
    part<QRadioButton>(w, "rbName")->click();
    ASSERT_TRUE(stepsEnded(w));
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(listed(w), (QStringList{"P_BAD", "V_BAD"}));
    part<QLineEdit>(w, "edSearch")->setText("OK");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(listed(w), QStringList{"P_OK"});
    sql("alter procedure APP.P_OK compile");
    part<QCheckBox>(w, "cbInvalid")->setChecked(true);
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(listed(w).isEmpty()) << "only the invalid ones";

    ScriptedMessages answers{platform::mr::OK};
    part<QCheckBox>(w, "cbInvalid")->setChecked(false);
    part<QLineEdit>(w, "edSearch")->clear();
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(toRow(w, "P_BAD"));
    statements();
    part<QPushButton>(w, "btDropObject")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(statements().contains("DROP PROCEDURE APP.P_BAD"));
    EXPECT_EQ(answers.texts(), (QStringList{"APP.P_BAD PROCEDURE  DROPED"}));
    EXPECT_TRUE(rowsOf("select 1 from dba_objects where owner='APP' and object_name='P_BAD'").isEmpty());
}

TEST_F(Errors, ErrorsViewShowsTheTextOfTheCurrentError)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    part<QToolButton>(w, "tbErrors")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "ERRORS");
    EXPECT_TRUE(part<QWidget>(w, "paDesno")->isHidden());
    auto* grid = part<QTableView>(w, "dbgErrors");
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, (QStringList{"NAME", "TYPE", "LINE", "POSITION"}));
    EXPECT_FALSE(part<QPlainTextEdit>(w, "meText")->toPlainText().isEmpty());
}

TEST_F(Errors, Slovenian)
{
    main->currLanguage = "SLO";
    main->setSharedTexts();
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "OBJEKTI Z NAPAKAMI");
    EXPECT_EQ(part<QToolButton>(w, "tbCompileAll")->toolTip(), "Prevedi vse objekte");
    EXPECT_EQ(part<QPushButton>(w, "btDropObject")->text(), QString::fromUtf8("Briši objekt"));
    part<QToolButton>(w, "tbSP")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "OBJEKTI-STANJE,ZADNJI POPRAVKI");
    part<QToolButton>(w, "tbErrors")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "NAPAKE");
    part<QToolButton>(w, "tbSP")->click();
    ASSERT_TRUE(stepsEnded(w));
    ScriptedMessages answers{platform::mr::OK};
    sql("drop procedure APP.P_BAD");
    ASSERT_TRUE(toRow(w, "P_BAD"));
    part<QPushButton>(w, "btDropObject")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"NAPAKA PRI BRISANJE OBJEKTA APP.P_BAD PROCEDURE"});
}

// The main window's side of the batch command: its Errors button opens a new window.
class ErrorsHost : public shell::BatchHost {
public:
    explicit ErrorsHost(MainContext& context) : context_(context) {}
    ~ErrorsHost() override
    {
        for (const QPointer<TfmErrors>& w : std::as_const(windows))
            delete w.data();
    }
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget*, shell::Shown) override {}
    void tbErrorsClick() override
    {
        auto* w = new TfmErrors(context_);
        QObject::connect(w, &shell::ToolWindow::closed, [this] { closed = true; });
        w->show();
        windows << w;
    }
    QList<QPointer<TfmErrors>> windows;
    bool closed = false;

private:
    MainContext& context_;
};

// ERRORS: the owner's invalid objects listed and compiled in up to three rounds; the
// window closes when none is left, otherwise it stays and keeps the program open.
TEST_F(Errors, BatchCommand)
{
    const struct {
        const char* line;
        bool hosted;
        bool fixable;       // only objects that compile are invalid
        bool keepsOpen;
        int compilesOfBad;  // ALTER statements for P_BAD
    } cases[] = {
        {"ERRORS APP", false, true, false, 0},
        {"ERRORS APP", false, false, true, 3},
        {"ERRORS", false, false, true, 3},        // the connected user
        {"ERRORS AUDIT", false, false, true, 3},  // the connected user too
        {"ERRORS VLMR", true, false, false, 3},   // a hosted run: the installation's schema; closes always
    };
    main->currUserAsVlmr = "APP";
    sql("drop function APP.GETSEQUENCE");
    sql("drop view APP.V_BAD");
    for (const auto& c : cases) {
        main->connUser = QString(c.line).contains("APP") || c.hosted ? "SYSTEM" : "APP";
        if (c.fixable)
            sql("create or replace procedure APP.P_BAD is begin null; end;");
        else
            sql("create or replace procedure APP.P_BAD is begin x := 1; end;");
        sql("alter table APP.T1 add (c" + QString::number(&c - cases) + " number)");  // P_OK invalid again
        ErrorsHost host(*main);
        shell::BatchCall call(host, shell::splitCommand(c.line), 1, c.hosted);
        statements();
        TfmErrors::batchErrors(call);
        ASSERT_EQ(host.windows.size(), 1) << c.line;
        EXPECT_EQ(call.keepsProgramOpen(), c.keepsOpen) << c.line;
        EXPECT_EQ(host.closed, !c.keepsOpen) << c.line;
        const QStringList sent = statements();
        EXPECT_EQ(sent.filter("ALTER PROCEDURE APP.P_BAD").size(), c.compilesOfBad) << c.line;
        EXPECT_EQ(sent.filter("ALTER PROCEDURE APP.P_OK").size(), 1) << c.line << ": compiled in the first round";
        if (TfmErrors* w = host.windows[0]) {
            EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "APP");
        }
    }
}

// The lists and Drop wait for the server on the window's worker: the window answers, a
// list asked for again before its read started is read once, the view asked for last is
// shown, and a compile pressed meanwhile starts nothing.
TEST_F(Errors, ListsWaitForTheServerWithoutHoldingTheWindow)
{
    std::optional<testsupport::SessionHolder> other(std::in_place, *main->osOracle);
    QElapsedTimer clock;
    clock.start();
    auto* w = open<TfmErrors>();
    part<QToolButton>(w, "tbSP")->click();
    part<QToolButton>(w, "tbErrors")->click();
    w->tbCompileClick();
    w->tbCompileAllClick();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(other->holding());
    statements();
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->windowTitle(), "ERRORS");
    const QStringList sent = statements();
    EXPECT_EQ(sent.filter("from dba_objects").size(), 1) << sent.join('\n').toStdString();
    EXPECT_EQ(sent.filter("from dba_errors").size(), 1);
    EXPECT_TRUE(sent.filter("ALTER ").isEmpty());

    // Drop held by the server: the window answers; the broken statement is a failed drop.
    part<QToolButton>(w, "tbSP")->click();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(toRow(w, "P_BAD"));
    blockStatements("^DROP PROCEDURE APP.P_BAD");
    ScriptedMessages answers{platform::mr::OK};
    part<QPushButton>(w, "btDropObject")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("^DROP PROCEDURE APP.P_BAD"); }, 10000));
    EXPECT_TRUE(answers.texts().isEmpty());
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"ERROR ON DROPPING APP.P_BAD PROCEDURE"});
}

TEST_F(Errors, ClosingBreaksAListTheServerHoldsUp)
{
    auto* w = open<TfmErrors>();
    ASSERT_TRUE(stepsEnded(w));
    blockStatements("from dba_errors");
    part<QToolButton>(w, "tbErrors")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from dba_errors"); }, 10000));
    EXPECT_EQ(w->windowTitle(), "INVALID OBJECTS");
    EXPECT_TRUE(closesBreakingItsRun(w));  // the broken read shows no message
}

}  // namespace
