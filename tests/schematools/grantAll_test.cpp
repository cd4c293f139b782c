// The grants window against the simulated server: grants and revokes of every type to a
// role and a user, the failure list and its cut, the server's message, the batch command.
#include "schematools/grantAll.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

class GrantAll : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create role GR_TEST");
        sql("create user GU_TEST identified by GU_TEST");
        sql("create table SYSTEM.GA_T (a number)");
        sql("create view SYSTEM.GA_V as select a from SYSTEM.GA_T");
        sql("create procedure SYSTEM.GA_P is begin null; end;");
        sql("create function SYSTEM.GA_F return number is begin return 1; end;");
        sql("create package SYSTEM.GA_K is procedure x; end;");
        sql("create package body SYSTEM.GA_K is procedure x is begin null; end; end;");
        main->currOwner = "system";
    }

    // The objects of `owner` the grantee has a right on, as NAME:PRIVILEGE.
    QStringList rightsOf(const QString& grantee, const QString& owner = "SYSTEM")
    {
        QStringList out;
        for (const QStringList& r : rowsOf("select table_name, privilege from dba_tab_privs where grantee = '" +
                                           grantee + "' and owner = '" + owner + "' order by table_name, privilege"))
            out << r[0] + ":" + r[1];
        return out;
    }
    static QStringList namesOf(const QStringList& rights)
    {
        QStringList names;
        for (const QString& r : rights)
            if (!names.contains(r.section(':', 0, 0)))
                names << r.section(':', 0, 0);
        return names;
    }

    // Start pressed as a user presses it; true when the run came to "OK".
    static bool start(TfmGrantAll* w)
    {
        part<QPushButton>(w, "btGrantee")->click();
        EXPECT_TRUE(stepsEnded(w));
        return w->lastRunOk();
    }

    TfmGrantAll* grants(const QString& filter, const QString& grantee)
    {
        auto* w = open<TfmGrantAll>();
        part<QLineEdit>(w, "edFilter")->setText(filter);
        part<QLineEdit>(w, "edUporabnik")->setText(grantee);
        return w;
    }
};

TEST_F(GrantAll, StartsWithTheDefaults)
{
    auto* w = open<TfmGrantAll>();
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "SYSTEM") << "the tools' owner, in capitals";
    EXPECT_FALSE(part<QLineEdit>(w, "edOwner")->isEnabled());
    EXPECT_EQ(part<QLineEdit>(w, "edFilter")->text(), "%");
    EXPECT_EQ(part<QLineEdit>(w, "edTip")->text(), "TABLE,PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY");
    EXPECT_EQ(part<QLineEdit>(w, "edPravice")->text(), "ALL");
    EXPECT_EQ(part<QLineEdit>(w, "edUporabnik")->text(), "QPN");
    EXPECT_TRUE(part<QRadioButton>(w, "rbGrant")->isChecked());
    EXPECT_TRUE(part<QPlainTextEdit>(w, "meError")->isHidden());
    EXPECT_FALSE(w->pAuto);
}

// The connected user's objects: every type of the list to a role and to a user, then back.
TEST_F(GrantAll, GrantsAndRevokesEveryTypeOfTheList)
{
    for (const QString grantee : {"GR_TEST", "GU_TEST"}) {
        auto* w = grants("GA_%", grantee);
        EXPECT_TRUE(start(w)) << w->lastResult().toStdString();
        EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "OK");
        EXPECT_TRUE(part<QPlainTextEdit>(w, "meError")->isHidden());
        const QStringList rights = rightsOf(grantee);
        EXPECT_EQ(namesOf(rights), (QStringList{"GA_F", "GA_K", "GA_P", "GA_T"})) << "no view: it is not in the list";
        EXPECT_TRUE(rights.contains("GA_T:SELECT")) << "ALL on the table";
        for (const char* code : {"GA_F:EXECUTE", "GA_K:EXECUTE", "GA_P:EXECUTE"})
            EXPECT_TRUE(rights.contains(code)) << code;

        part<QRadioButton>(w, "rbRevoke")->setChecked(true);
        EXPECT_TRUE(start(w)) << w->lastResult().toStdString();
        EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "OK");
        EXPECT_TRUE(rightsOf(grantee).isEmpty());
    }
}

TEST_F(GrantAll, TheTypeListMatchesPartsOfItsText)
{
    auto* w = grants("GA_%", "GR_TEST");
    part<QLineEdit>(w, "edTip")->setText("TABLE,PACKAGE BODY");
    part<QLineEdit>(w, "edPravice")->setText("SELECT");
    ASSERT_TRUE(start(w)) << w->lastResult().toStdString();
    EXPECT_EQ(rightsOf("GR_TEST"), (QStringList{"GA_K:EXECUTE", "GA_T:SELECT"}))
        << "PACKAGE is part of PACKAGE BODY";
}

TEST_F(GrantAll, NoMatchingObjectIsOk)
{
    auto* w = grants("NO_SUCH_%", "GR_TEST");
    EXPECT_TRUE(start(w));
    EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "OK");
}

// Another owner: each statement goes to the owner's own procedure; the owner typed in
// small letters is still that owner.
TEST_F(GrantAll, AnotherOwnersObjectsThroughItsProcedure)
{
    auto* w = grants("EMP", "GU_TEST");
    part<QLineEdit>(w, "edOwner")->setText("vlmr");
    part<QLineEdit>(w, "edTip")->setText("TABLE");
    ASSERT_TRUE(start(w)) << w->lastResult().toStdString();
    EXPECT_TRUE(rightsOf("GU_TEST", "VLMR").contains("EMP:SELECT"));
    part<QRadioButton>(w, "rbRevoke")->setChecked(true);
    ASSERT_TRUE(start(w)) << w->lastResult().toStdString();
    EXPECT_TRUE(rightsOf("GU_TEST", "VLMR").isEmpty());
}

TEST_F(GrantAll, FailedObjectsAreListed)
{
    auto* w = grants("GA_%", "NOBODY_AT_ALL");
    w->show();
    EXPECT_FALSE(start(w));
    EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "ERRORS");
    EXPECT_FALSE(part<QPlainTextEdit>(w, "meError")->isHidden());
    EXPECT_EQ(memoLines(part<QPlainTextEdit>(w, "meError")), (QStringList{"GA_F", "GA_K", "GA_P", "GA_T"}));
    EXPECT_EQ(w->height(), 520);

    part<QLineEdit>(w, "edUporabnik")->setText("GR_TEST");
    EXPECT_TRUE(start(w));
    EXPECT_TRUE(part<QPlainTextEdit>(w, "meError")->isHidden()) << "a new run empties and hides the list";
    EXPECT_LT(w->height(), 520);
}

// The failure list takes the room below the fields and grows with the window.
TEST_F(GrantAll, TheFailureListStretchesWithTheWindow)
{
    auto* w = grants("GA_%", "NOBODY_AT_ALL");
    w->show();
    EXPECT_FALSE(start(w));
    QCoreApplication::processEvents();
    const int shown = part<QPlainTextEdit>(w, "meError")->height();
    EXPECT_GT(shown, 150) << "the list fills the window";
    w->resize(w->width(), 800);
    QCoreApplication::processEvents();
    EXPECT_GE(part<QPlainTextEdit>(w, "meError")->height(), shown + 250);
    EXPECT_GE(part<QPlainTextEdit>(w, "meError")->geometry().bottom(), w->findChild<QWidget*>("btExit")->geometry().top() - 40);
}

// Names of the longest length do not overflow the list: after 51 failures it ends with
// its marker.
TEST_F(GrantAll, TheFailureListIsCutAfterFiftyOne)
{
    for (int i = 0; i < 55; ++i)
        sql(QString("create table SYSTEM.GL_%1%2 (a number)").arg(i, 2, 10, QChar('0')).arg(QString(25, 'X')));
    auto* w = grants("GL_%", "NOBODY_AT_ALL");
    EXPECT_FALSE(start(w));
    const QStringList lines = memoLines(part<QPlainTextEdit>(w, "meError"));
    ASSERT_EQ(lines.size(), 52) << w->lastResult().left(300).toStdString();
    EXPECT_TRUE(lines[0].startsWith("GL_00X"));
    EXPECT_TRUE(lines[50].startsWith("GL_50X"));
    EXPECT_EQ(lines[51], " VEČ KOT 50 NAPAK");
}

TEST_F(GrantAll, TheServersMessageWhenTheBlockFails)
{
    sql("drop procedure KORNAB.DODELIPRAVICE");
    auto* w = grants("%", "GR_TEST");
    part<QLineEdit>(w, "edOwner")->setText("KORNAB");
    EXPECT_FALSE(start(w));
    EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "ERRORS");
    const QString shown = part<QPlainTextEdit>(w, "meError")->toPlainText();
    EXPECT_TRUE(shown.contains("ORA-")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("DODELIPRAVICE", Qt::CaseInsensitive)) << shown.toStdString();
}

TEST_F(GrantAll, AnOwnerThatReadsAsSqlIsOnlyAName)
{
    auto* w = grants("%", "GR_TEST");
    part<QLineEdit>(w, "edOwner")->setText("KORNAB.x; drop table VLMR.EMP; --");
    EXPECT_FALSE(start(w));
    EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "ERRORS");
    EXPECT_EQ(rowsOf("select count(*) from dba_tables where owner = 'VLMR' and table_name = 'EMP'")[0][0], "1");
    // An empty owner does not reach the server.
    part<QLineEdit>(w, "edOwner")->clear();
    statements();
    EXPECT_FALSE(start(w));
    EXPECT_TRUE(statements().isEmpty());
}

// Each object of the owner gets exactly its own statement, whatever its name holds: a
// name that reads as SQL grants nothing to anyone else. Through the connected user's
// block and through another owner's procedure.
TEST_F(GrantAll, EveryObjectIsGrantedByItsOwnName)
{
    for (const char* owner : {"SYSTEM", "KORNAB"}) {
        for (const QString& name : testsupport::awkwardObjects())
            sql(QString("create table %1.%2 (a number)").arg(owner, shell::sqlName(name)));
        auto* w = grants("%", "GR_TEST");
        part<QLineEdit>(w, "edOwner")->setText(owner);
        EXPECT_TRUE(start(w)) << owner << ": " << w->lastResult().toStdString();
        const QStringList granted = namesOf(rightsOf("GR_TEST", owner));
        for (const QString& name : testsupport::awkwardObjects())
            EXPECT_TRUE(granted.contains(name)) << owner << "." << name.toStdString();
        EXPECT_TRUE(rowsOf(QString("select table_name, privilege from dba_tab_privs where grantee = 'PUBLIC' and "
                                   "owner = '%1'").arg(owner))
                        .isEmpty())
            << owner;
        w->close();
    }
}

// The grantee as the server reads a name typed into a statement: in capitals, or as
// written between double quotes.
TEST_F(GrantAll, TheGranteeIsReadAsATypedName)
{
    sql("create role \"Mixed Role\"");
    for (const char* grantee : {"gr_test", "\"Mixed Role\""}) {
        auto* w = grants("GA_T", grantee);
        EXPECT_TRUE(start(w)) << grantee << ": " << w->lastResult().toStdString();
        w->close();
    }
    EXPECT_TRUE(rightsOf("GR_TEST").contains("GA_T:SELECT"));
    EXPECT_TRUE(rightsOf("Mixed Role").contains("GA_T:SELECT"));
    // A grantee that reads as SQL is one name that no user or role has.
    auto* w = grants("GA_T", "GR_TEST, PUBLIC");
    EXPECT_FALSE(start(w));
    EXPECT_EQ(part<QPlainTextEdit>(w, "meError")->toPlainText(), "GA_T");
    EXPECT_TRUE(rightsOf("PUBLIC").isEmpty());
}

// The block runs on the worker: the window takes keys while it lasts, Start waits for its
// end, and closing the window breaks it.
TEST_F(GrantAll, TheWindowAnswersWhileTheBlockRunsAndClosingBreaksIt)
{
    QPointer<TfmGrantAll> w = grants("GA_%", "GR_TEST");
    w->show();
    blockStatements("akcija varchar2");
    part<QPushButton>(w, "btGrantee")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("akcija varchar2"); }, 10000));
    EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "WORKING");
    EXPECT_TRUE(w->isRunning());
    EXPECT_FALSE(part<QPushButton>(w, "btGrantee")->isEnabled()) << "one run at a time";
    QTest::keyClicks(part<QLineEdit>(w, "edFilter"), "X");
    EXPECT_EQ(part<QLineEdit>(w, "edFilter")->text(), "GA_%X") << "the window takes keys while the block runs";
    part<QPushButton>(w, "btExit")->click();
    EXPECT_FALSE(w->isRunning()) << "closing ends the run";
    QTest::qWait(50);
    if (w) {
        EXPECT_EQ(part<QLabel>(w, "laAction")->text(), "WORKING") << "a closed window hears nothing of its run";
    }
    EXPECT_TRUE(rightsOf("GR_TEST").isEmpty());
}

TEST(GrantBlock, TheOwnersNameAsAStatementWritesIt)
{
    EXPECT_EQ(grants::blockForOwner({"a XXXXX", "b XXXXX"}, "KORNAB"), (QStringList{"a KORNAB", "b XXXXX"}));
    EXPECT_EQ(grants::blockForOwner({"a XXXXX.p;"}, "Mixed; x"), QStringList{"a \"Mixed; x\".p;"});
}

// The batch command: the window runs by itself and closes after a good run; a failed run
// stays in view and keeps the program open.
class GrantHost : public shell::BatchHost {
public:
    explicit GrantHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        EXPECT_EQ(how, shell::Shown::Modal);
        shown = qobject_cast<TfmGrantAll*>(window);
        closed = false;
        QEventLoop wait;
        QObject::connect(shown, &shell::ToolWindow::closed, &wait, [this, &wait] {
            closed = true;
            wait.quit();
        });
        QObject::connect(shown, &TfmGrantAll::autoRunEnded, &wait, [&wait](bool ok, const QString&) {
            if (!ok)
                QTimer::singleShot(200, &wait, &QEventLoop::quit);  // it stays: look, then go on
        });
        QTimer::singleShot(15000, &wait, &QEventLoop::quit);
        window->show();
        wait.exec();
    }
    void tbErrorsClick() override {}
    QPointer<TfmGrantAll> shown;
    bool closed = false;

private:
    MainContext& context_;
};

TEST_F(GrantAll, BatchGrantOfAnotherOwner)
{
    shell::registerWindowClass<TfmGrantAll>();
    GrantHost host(*main);
    shell::BatchCall call(host, shell::splitCommand("GRANT VLMR GU_TEST"), 1);
    TfmGrantAll::batchGrant(call);
    ASSERT_TRUE(host.shown);
    EXPECT_TRUE(host.closed) << host.shown->lastResult().toStdString();
    EXPECT_FALSE(call.keepsProgramOpen());
    EXPECT_TRUE(rightsOf("GU_TEST", "VLMR").contains("EMP:SELECT"));
    shell::registerWindowClass("TfmGrantAll", nullptr);
}

TEST_F(GrantAll, BatchGrantThatFailsIsReported)
{
    shell::registerWindowClass<TfmGrantAll>();
    GrantHost host(*main);
    shell::BatchCall call(host, shell::splitCommand("GRANT VLMR NOBODY_AT_ALL"), 1);
    TfmGrantAll::batchGrant(call);
    ASSERT_TRUE(host.shown);
    EXPECT_FALSE(host.closed) << "the failures stay in view";
    EXPECT_EQ(part<QLabel>(host.shown.data(), "laAction")->text(), "ERRORS");
    EXPECT_TRUE(call.keepsProgramOpen());
    delete host.shown.data();

    shell::BatchCall hosted(host, shell::splitCommand("GRANT VLMR NOBODY_AT_ALL"), 1, true);
    main->pExecuteScriptNapaka = false;
    TfmGrantAll::batchGrant(hosted);
    EXPECT_TRUE(host.closed) << "a hosted run goes on";
    EXPECT_TRUE(main->pExecuteScriptNapaka) << "the installation is marked failed";
    shell::registerWindowClass("TfmGrantAll", nullptr);
}

// A window closed before its run has ended did not do the command's work.
TEST_F(GrantAll, BatchGrantWhoseWindowClosesBeforeItsEndFails)
{
    shell::registerWindowClass<TfmGrantAll>();
    GrantHost host(*main);
    blockStatements("akcija varchar2");
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (host.shown && received("akcija varchar2")) {
            closer.stop();
            host.shown->close();
        }
    });
    closer.start();
    testing::internal::CaptureStderr();
    shell::BatchCall call(host, shell::splitCommand("GRANT VLMR GU_TEST"), 1);
    TfmGrantAll::batchGrant(call);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(call.failed());
    EXPECT_NE(err.find("GRANT VLMR GU_TEST: not finished"), std::string::npos) << err;
    EXPECT_TRUE(rightsOf("GU_TEST", "VLMR").isEmpty());
    shell::registerWindowClass("TfmGrantAll", nullptr);
}

}  // namespace
