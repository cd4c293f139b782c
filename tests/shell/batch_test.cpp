// The batch run: output file names, the commands the main window carries out itself,
// the dispatch of the commands that drive tool windows (with stand-in windows), the
// flags that decide whether the program closes, and the close that waits for busy
// windows. Against the simulated server.
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batch.h"
#include "shell/batchcommands.h"
#include "shell/main.h"
#include "shell/toolwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "shellfixture.h"
#include "support/scriptedmessages.h"

namespace {

using shelltest::ServerCode;
using testsupport::ScriptedMessages;

TEST(BatchFileName, FolderPrefixAndRegistrationNumber)
{
    const struct {
        const char* path;
        const char* prefix;
        const char* expected;
    } cases[] = {
        {"a:\\razlike.txt", "DF", "a:\\DF4711!.txt"},
        {"C:\\OUT\\CMP\\X.TXT", "DF", "C:\\OUT\\CMP\\DF4711!.txt"},
        {"RAZLIKE.TXT", "DF", "a:\\DF4711!.txt"},  // no folder
        {"C:\\DESIGN\\SISTEM.TXT", "SI", "C:\\DESIGN\\SI4711"},
        // The backup history: the prefix of the name only, the folder stays whole.
        {"C:\\DESIGN\\SISTEM.TXT", "SH", "C:\\DESIGN\\SH4711"},
        {"C:\\QUERIES\\STMTS.SQL", "QU", "C:\\QUERIES\\QU4711"},
        {"/tmp/out/stmts.sql", "QU", "/tmp/out/QU4711"},
        {"C:\\A/B\\c.sql", "QU", "C:\\A/B\\QU4711"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::buildBatchFileName(c.path, c.prefix, "4711"), c.expected) << c.path << " " << c.prefix;
}

// A tool window a batch command fills and shows.
class StandInWindow : public shell::ToolWindow, public shell::BusyWindow {
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;
    QString edOwner, edUporabnik;
    bool pAuto = false;
    bool working = false;
    bool busy() const override { return working; }
};

class BatchRun : public shelltest::LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        createUser("VLMR", "VLMR");
        createUser("KORNAB", "BRANK47");
        createUser("ZAQI_UTIL", "ZAQI_UTIL");
        run("create table ZAQI_UTIL.ZAQI_EXS (script_name varchar2(30), script_stat char(1))");
        run("insert into ZAQI_UTIL.ZAQI_EXS values ('2.10', 'X')");
        run("insert into ZAQI_UTIL.ZAQI_EXS values ('V3.0', 'X')");
        run("insert into ZAQI_UTIL.ZAQI_EXS values ('V3.1', 'E')");
        run("commit");
        run("grant select on ZAQI_UTIL.ZAQI_EXS to VLMR");
        run("create table VLMR.PR107PAR (attr_007 varchar2(30), val1_107 varchar2(30))");
        run("insert into VLMR.PR107PAR values ('aiOrganizationBPI', '0815')");
        run("commit");
        shell::registerWindowClass("TfmStandIn", [this](MainContext& context, const shell::WindowRequest&) {
            auto* w = new StandInWindow(context);
            opened.append(w);
            return w;
        });
    }
    void TearDown() override
    {
        for (const char* keyword : {"GRANT", "VERSION", "ERRORS", "SCRIPT", "CHECK_TABLES"})
            shell::registerBatchCommand(keyword, nullptr);
        shell::registerWindowClass("TfmStandIn", nullptr);
        LogonFixture::TearDown();
    }

    // A command that opens a stand-in window, fills it, shows it and lets `work` run
    // once the window is shown (as a window in automatic mode starts from its
    // activation or a start timer).
    void standIn(const QString& keyword, shell::Shown how,
                 std::function<void(StandInWindow*, shell::BatchCall&)> work = {})
    {
        shell::registerBatchCommand(keyword, [this, how, work](shell::BatchCall& call) {
            auto* w = call.create<StandInWindow>("TfmStandIn");
            ASSERT_TRUE(w);
            w->edOwner = call.line.p1;
            w->edUporabnik = call.line.p2;
            w->pAuto = true;
            log << call.line.keyword + u' ' + call.line.p1;
            if (how == shell::Shown::Modeless) {
                // The command returns at once: the window works on by itself.
                if (work)
                    work(w, call);
                call.show(w, how);
                return;
            }
            QTimer::singleShot(0, w, [w, work, &call] {
                if (work)
                    work(w, call);
                w->close();
            });
            call.show(w, how);
        });
    }

    // Runs the lines of a command file (its first line a CONNECT) in a main window
    // logged on as VLMR; true when the window is about to close.
    bool runLines(TfmMain& main)
    {
        logOn(main, "VLMR", "VLMR");
        main.FormActivate();
        return main.tiCloseForm->isActive();
    }
    QStringList commandFile(const QString& lines)
    {
        return {"@" + writeConfigFile("commands.txt", ("CONNECT\r\n" + lines).toUtf8()), "VLMR", "VLMR", "QPN"};
    }

    QList<QPointer<QWidget>> opened;
    QStringList log;
};

TEST_F(BatchRun, TheDispatchFillsTheWindowAndTheRunWaitsForAModalOne)
{
    standIn("GRANT", shell::Shown::Modal, [this](StandInWindow* w, shell::BatchCall& call) {
        EXPECT_FALSE(w->isHidden());
        EXPECT_EQ(call.context.currOwner, "KORNAB") << "the line before has run";
        log << "window works";
        QObject::connect(w, &shell::ToolWindow::closed, [this] { log << "closed"; });
    });
    TfmMain main(commandFile("OWNER KORNAB\r\nGRANT vlmr \"qpn role\"\r\nNOSUCH X\r\nGRANT second\r\nOWNER ZAQI\r\n"));
    const bool closes = runLines(main);
    EXPECT_EQ(log, (QStringList{"GRANT VLMR", "window works", "closed", "GRANT SECOND", "window works", "closed"}));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(main.currOwner, "ZAQI") << "the unknown keyword did nothing";
    EXPECT_TRUE(closes);
}

TEST_F(BatchRun, ACommandWithoutAWindowDoesNothing)
{
    TfmMain main(commandFile("GRANT VLMR QPN\r\nVERSION C:\\X VLMR\r\nOWNER KORNAB\r\n"));
    EXPECT_TRUE(runLines(main));
    EXPECT_EQ(main.currOwner, "KORNAB");
}

TEST_F(BatchRun, FieldsOfTheWindowAndTheOutputName)
{
    QString name;
    standIn("GRANT", shell::Shown::Modal, [&](StandInWindow* w, shell::BatchCall& call) {
        EXPECT_EQ(w->edOwner, "VLMR");
        EXPECT_EQ(w->edUporabnik, "QPN ROLE");
        EXPECT_TRUE(w->pAuto);
        EXPECT_EQ(call.lineNumber, 2);
        name = call.batchFileName("C:\\OUT\\X.TXT", "DF");
    });
    TfmMain main(commandFile("GRANT vlmr \"qpn role\"\r\n"));
    runLines(main);
    EXPECT_EQ(name, "C:\\OUT\\DF0815!.txt");
}

// Whether the program closes after the run: the flags of the run.
TEST_F(BatchRun, WhatKeepsTheProgramOpen)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    standIn("VERSION", shell::Shown::Modal, [](StandInWindow* w, shell::BatchCall& call) {
        call.context.VersionOK = w->edOwner == "GOOD";
    });
    standIn("ERRORS", shell::Shown::Modeless, [](StandInWindow* w, shell::BatchCall& call) {
        if (w->edOwner == "LEFT")
            call.keepProgramOpen();
    });
    standIn("SCRIPT", shell::Shown::Modal, [](StandInWindow* w, shell::BatchCall& call) {
        call.context.pExecuteScriptNapaka = w->edOwner == "FAILS";
    });
    // On a desktop the program stays open after a failure, as it always did; the exit
    // status tells every failure, also one after which it closes.
    const struct {
        const char* lines;
        bool closes;
        int status;
    } cases[] = {
        {"OWNER X\r\n", true, 0},
        {"VERSION GOOD\r\n", true, 0},
        {"VERSION BAD\r\nVERSION GOOD\r\n", false, 1},
        {"ERRORS NONE\r\n", true, 0},
        {"ERRORS LEFT\r\n", false, 1},
        {"SCRIPT FAILS\r\n", false, 1},  // also when its window closed by itself
        {"SCRIPT RUNS\r\n", true, 0},
        // The last IMPORT decides whether the program stays open.
        {"IMPORT\r\nIMPORT X\r\n", true, 1},
        {"IMPORT X\r\nIMPORT\r\n", false, 1},
        // A failed check of the last version closes after writing its file.
        {"ERRORS LEFT\r\nLASTVERSIONCHECK NO_SUCH\r\n", true, 1},
        {"IMPORT\r\nLASTVERSIONCHECK NO_SUCH\r\n", true, 1},
        // An unknown keyword is ignored, with a warning only.
        {"SCIRPT X\r\n", true, 0},
    };
    for (const auto& c : cases) {
        ScriptedMessages answers;
        if (QString(c.lines).contains("IMPORT\r\n"))
            answers.add(platform::mr::OK);
        TfmMain main(commandFile(c.lines));
        main.currLoader = "test";  // "test X" succeeds, "test" alone fails
        EXPECT_EQ(runLines(main), c.closes) << c.lines;
        EXPECT_EQ(main.exitStatus(), c.status) << c.lines;
    }
}

TEST_F(BatchRun, ImportRunsTheLoaderWithTheQuotedText)
{
    QDir().mkpath(dataDir());
    const QString current = QDir::currentPath();
    QDir::setCurrent(dataDir());
    ScriptedMessages answers{platform::mr::OK};
    TfmMain main(commandFile("IMPORT \"file=a.dmp log=b.log\"\r\nIMPORT \"/no/such/dir/x\"\r\n"));
    main.currLoader = "touch";
    EXPECT_FALSE(runLines(main)) << "the last IMPORT failed";
    QDir::setCurrent(current);
    // The quoted text reaches the loader whole, upper-cased.
    EXPECT_TRUE(QFile::exists(dataDir() + "/FILE=A.DMP"));
    EXPECT_TRUE(QFile::exists(dataDir() + "/LOG=B.LOG"));
    EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8("NAPAČEN LOAD UKAZ: touch /NO/SUCH/DIR/X")});
}

TEST_F(BatchRun, LastVersionCheck)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    const QString errorFile = platform::localPath("c:\\prenos\\zaqi_sql.err");
    const struct {
        const char* allowed;
        bool passes;
    } cases[] = {
        {"2.10", true},
        {"V1,2.10", true},
        {"V2.10", false},    // a whole name of the list, not the end of one
        {"2.1", false},
        {"V3.1", false},     // registered, but not executed
        {"V3.0,X", true},
        {"X, 2.10", true},   // the blanks around a name are not part of it
        {" V3.0 ", true},
        {"X, V2.10", false},
    };
    for (const auto& c : cases) {
        QFile::remove(errorFile);
        TfmMain main(commandFile(QString("LASTVERSIONCHECK \"%1\"\r\nOWNER AFTER\r\n").arg(c.allowed)));
        EXPECT_TRUE(runLines(main)) << c.allowed;
        EXPECT_EQ(main.currOwner == "AFTER", c.passes) << c.allowed << ": the rest is skipped on a failure";
        EXPECT_EQ(QFile::exists(errorFile), !c.passes) << c.allowed;
        if (!c.passes) {
            EXPECT_EQ(platform::readTextLines(errorFile), QStringList{c.allowed});
        }
    }
}

TEST_F(BatchRun, AnErrorFileThatCannotBeWrittenKeepsTheProgramOpen)
{
    // A file where the folder should be.
    QDir().mkpath(dataDir() + "/drives/c");
    QFile blocker(dataDir() + "/drives/c/prenos");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedMessages answers{platform::mr::OK};
    TfmMain main(commandFile("LASTVERSIONCHECK NO_SUCH\r\nOWNER AFTER\r\n"));
    EXPECT_FALSE(runLines(main));
    EXPECT_NE(main.currOwner, "AFTER");
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("Unable to write to ")) << answers.texts()[0].toStdString();
}

TEST_F(BatchRun, AVersionThatPassedRenamesItsFile)
{
    const QString folder = dataDir() + "/drives/c/ver";
    QDir().mkpath(folder);
    platform::writeText(folder + "/APP.VER", "checked");
    platform::writeText(folder + "/APP.COP", "older");
    QString pFile;
    standIn("VERSION", shell::Shown::Modal, [&](StandInWindow*, shell::BatchCall& call) {
        EXPECT_FALSE(call.context.VersionOK) << "cleared before the window";
        pFile = call.line.p1 + ".VER";
        call.context.VersionOK = true;
    });
    TfmMain main(commandFile("VERSION c:\\ver\\app VLMR\r\n"));
    EXPECT_TRUE(runLines(main));
    EXPECT_EQ(pFile, "C:\\VER\\APP.VER");
    EXPECT_FALSE(QFile::exists(folder + "/APP.VER"));
    EXPECT_EQ(platform::readText(folder + "/APP.COP"), "checked");
}

// With instance.txt the lines run once per instance, each after its own logon; only
// the last instance's flags count.
TEST_F(BatchRun, OneRunPerInstance)
{
    writeConfigFile("instance.txt", "QPN\r\nQPN\r\n");
    for (bool failFirst : {true, false}) {
        int round = 0;
        standIn("VERSION", shell::Shown::Modal, [&](StandInWindow*, shell::BatchCall& call) {
            ++round;
            call.context.VersionOK = (round == 1) != failFirst;
        });
        TfmMain main(commandFile("VERSION X VLMR\r\n"));
        logOn(main, "VLMR", "VLMR");
        int logons = 0;
        std::function<void(QWidget*)> confirm = [&](QWidget* dialog) {
            ++logons;
            EXPECT_EQ(dialog->findChild<QComboBox*>("cbDatabases")->currentText(), "QPN");
            dialog->findChild<QLineEdit*>("edPassword")->setText("VLMR");
            dialog->findChild<QPushButton*>("btConnect")->click();
            if (logons == 1)
                testsupport::whenModalShown(confirm);
        };
        testsupport::whenModalShown(confirm);
        main.FormActivate();
        EXPECT_EQ(logons, 2) << "each instance logs on anew, confirmed by the user";
        EXPECT_EQ(round, 2);
        EXPECT_EQ(main.tiCloseForm->isActive(), failFirst) << failFirst;
    }
}

// An alias of instance.txt that the client does not list is offered as it is written,
// not left out (which would log on to no database); each instance's run starts with its
// own import flag, so a failed IMPORT of the first instance does not keep the program
// open after the second, though the run's status tells it.
TEST_F(BatchRun, EachInstanceLogsOnToItsAliasWithFlagsOfItsOwn)
{
    writeConfigFile("instance.txt", "sim:memory\r\nQPN\r\n");
    QDir().mkpath(dataDir());
    const QString current = QDir::currentPath();
    QDir::setCurrent(dataDir());
    ScriptedMessages answers{platform::mr::OK};
    TfmMain main(commandFile("IMPORT FLAG\r\n"));
    main.currLoader = "ls";  // succeeds once the file FLAG exists
    logOn(main, "VLMR", "VLMR");
    QStringList chosen;
    std::function<void(QWidget*)> confirm = [&](QWidget* dialog) {
        chosen << dialog->findChild<QComboBox*>("cbDatabases")->currentText();
        dialog->findChild<QLineEdit*>("edPassword")->setText("VLMR");
        dialog->findChild<QPushButton*>("btConnect")->click();
        if (chosen.size() == 1) {
            testsupport::whenModalShown(confirm);
        } else {
            QFile flag(dataDir() + "/FLAG");
            EXPECT_TRUE(flag.open(QIODevice::WriteOnly));
        }
    };
    testsupport::whenModalShown(confirm);
    main.FormActivate();
    QDir::setCurrent(current);
    EXPECT_EQ(chosen, (QStringList{"sim:memory", "QPN"}));
    EXPECT_TRUE(main.osOracle->isConnected());
    EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8("NAPAČEN LOAD UKAZ: ls FLAG")});
    EXPECT_TRUE(main.tiCloseForm->isActive()) << "the last instance's IMPORT succeeded";
    EXPECT_EQ(main.exitStatus(), 1) << "the first one's failed";
}

TEST_F(BatchRun, TheCloseWaitsForABusyWindow)
{
    QPointer<StandInWindow> checking;
    standIn("CHECK_TABLES", shell::Shown::Modeless, [&](StandInWindow* w, shell::BatchCall&) {
        w->working = true;
        checking = w;
    });
    shelltest::QuickTimers quick({"tiCloseForm"});
    TfmMain main(commandFile("CHECK_TABLES NULL NULL CASCADE\r\nOWNER AFTER\r\n"));
    shelltest::CloseWatch watch(&main);
    int looks = 0;
    QObject::connect(main.tiCloseForm, &QTimer::timeout, &main, [&] { ++looks; });
    main.show();
    ASSERT_TRUE(runLines(main));
    EXPECT_EQ(main.currOwner, "AFTER") << "the run goes on after a window that is not modal";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checking.isNull(); }, 2000));
    // The close timer looks again and again while the window works.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looks >= 3 || watch.closed; }, 5000));
    EXPECT_FALSE(watch.closed) << "the window still works";
    checking->working = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.closed; }, 3000));
}

TEST_F(BatchRun, RestrictedLogin)
{
    const struct {
        const char* lines;
        QList<QStringList> sessions;  // the unrestricted sessions the server lists
        std::vector<int> answers;     // to the question
        QStringList statements;       // ALTER SYSTEM statements sent
        bool after;                   // the next line ran
    } cases[] = {
        {"RESTRICTEDLOGIN ENABLE STOP\r\n", {}, {}, {"ALTER SYSTEM ENABLE RESTRICTED SESSION []"}, true},
        {"RESTRICTEDLOGIN ENABLE STOP\r\n",
         {{"SCOTT", "sqlplus", "T1", "scott"}},
         {platform::mr::No, platform::mr::Yes},
         {"ALTER SYSTEM ENABLE RESTRICTED SESSION []", "ALTER SYSTEM DISABLE RESTRICTED SESSION []"},
         false},
        {"RESTRICTEDLOGIN ENABLE\r\n",
         {{"SCOTT", "sqlplus", "T1", "scott"}},
         {},
         {"ALTER SYSTEM ENABLE RESTRICTED SESSION []"},
         true},
        {"RESTRICTEDLOGIN DISABLE\r\n", {}, {}, {"ALTER SYSTEM DISABLE RESTRICTED SESSION []"}, true},
        // No text of the file reaches the statement but the two words.
        {"RESTRICTEDLOGIN \"ENABLE RESTRICTED SESSION; DROP\"\r\n", {}, {}, {}, true},
    };
    for (const auto& c : cases) {
        ServerCode code;
        code.answer("ALTER SYSTEM", ServerCode::success());
        code.answer("from v\\$session", ServerCode::rows({"USERNAME", "PROGRAM", "TERMINAL", "OSUSER"}, c.sessions));
        ScriptedMessages answers;
        for (int a : c.answers)
            answers.add(a);
        if (c.statements.isEmpty())
            answers.add(platform::mr::OK);  // the switch refuses the mode
        TfmMain main(commandFile(QString(c.lines) + "OWNER AFTER\r\n"));
        main.osOracle->setBackend(&code);
        logOn(main, "VLMR", "VLMR");
        main.FormActivate();
        EXPECT_EQ(code.callsOf("ALTER SYSTEM"), c.statements) << c.lines;
        EXPECT_EQ(main.currOwner == "AFTER", c.after) << c.lines;
        if (!c.answers.empty()) {
            EXPECT_EQ(answers.texts()[0], main.nizRestricted + "\r\n\r\nSCOTT sqlplus T1 scott\r\n");
        }
    }
}

TEST_F(BatchRun, LargeRollbackSegment)
{
    ServerCode code;
    code.answer("CanUseLargeRB", ServerCode::value("LARGERB", "D"));
    code.answer("activateLARGERB", ServerCode::success());
    TfmMain main(commandFile("LARGERB ON RBS_BIG\r\nOWNER AFTER\r\n"));
    main.osOracle->setBackend(&code);
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_EQ(main.currLargeRBName, "RBS_BIG");
    // Online for the lines, offline again at the end of the run; no message in a run.
    EXPECT_EQ(code.callsOf("activateLARGERB"),
              (QStringList{"begin\nzaqi_util.activateLARGERB(:segment,'ONLINE');\nend; [SEGMENT=RBS_BIG]",
                           "begin\nzaqi_util.activateLARGERB(:segment,'OFFLINE');\nend; [SEGMENT=RBS_BIG]"}));
    EXPECT_EQ(main.currLargeRB, "N");
}

TEST_F(BatchRun, ConnectFromTheThirdLine)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    TfmMain main(commandFile("OWNER X\r\nCONNECT kornab 1 IGNORED\r\n"));
    main.connPassword.clear();
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_EQ(main.osOracle->user(), "KORNAB") << "the preset password of code 1, on the current alias";
    EXPECT_EQ(main.connServer, "QPN");
    EXPECT_TRUE(main.tiCloseForm->isActive());
    EXPECT_EQ(main.exitStatus(), 0);
}

// A second CONNECT on the second line does nothing, at start-up or during the run.
TEST_F(BatchRun, ConnectOnTheSecondLineDoesNothing)
{
    TfmMain main(commandFile("CONNECT kornab 1 IGNORED\r\nOWNER X\r\n"));
    EXPECT_EQ(main.connUser, "VLMR") << "the first CONNECT's user";
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_EQ(main.osOracle->user(), "VLMR");
    EXPECT_EQ(main.currOwner, "X");
    EXPECT_TRUE(main.tiCloseForm->isActive());
    EXPECT_EQ(main.exitStatus(), 0);
}

}  // namespace

#include "batch_test.moc"
