// The run of the command lines once per hosted installation: the walk over
// ZAQI_UTIL.ZAQI_INSTALATIONS, the logon as each installation's users, the retargeted
// lines, the variant interpreter and the stored status. Against the simulated server,
// with stand-in commands for the tool windows.
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "shell/batchcommands.h"
#include "shell/locallists.h"
#include "shell/main.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "shellfixture.h"
#include "support/scriptedmessages.h"

namespace {

class MultiInstall : public shelltest::LogonFixture {
protected:
    void SetUp() override
    {
        LogonFixture::SetUp();
        for (const char* user : {"VTEP7", "KTEP7", "VTEP8", "KTEP8"}) {
            createUser(user, QString(user) + "PW");
            run(QString("grant dba to ") + user);
        }
        run("delete from ZAQI_UTIL.ZAQI_INSTALATIONS");
        // Out of order: the walk goes by USERINDEX.
        run("insert into ZAQI_UTIL.ZAQI_INSTALATIONS (userindex, username, instance, user_vlmr, pass_vlmr, "
            "user_kornab, pass_kornab, lastscriptstatus) values (8, 'VTEP8', 'QPN', 'VTEP8', 'VTEP8PW', 'KTEP8', "
            "'KTEP8PW', 'Q')");
        run("insert into ZAQI_UTIL.ZAQI_INSTALATIONS (userindex, username, instance, user_vlmr, pass_vlmr, "
            "user_kornab, pass_kornab, lastscriptstatus) values (7, 'VTEP7', 'QPN', 'VTEP7', 'VTEP7PW', 'KTEP7', "
            "'KTEP7PW', 'Q')");
        // DONE is registered for the first installation only.
        run("insert into ZAQI_UTIL.ZAQI_EXS values ('DONE', 1, 'X', 'x', null, 'VTEP7', sysdate)");
        run("commit");
        writeConfigFile("vecInstalacij", "QPN TRUE\r\n");
        // Stand-ins: what each command saw; S1 fails for the second installation.
        for (const char* keyword : {"SCRIPT", "GRANT", "COMPARE", "ERRORS"}) {
            shell::registerBatchCommand(keyword, [this](shell::BatchCall& call) {
                log << call.line.keyword + u' ' + call.line.p1 + u' ' + call.line.p2 + u' ' +
                           call.context.osOracle->user() + (call.hosted ? " hosted" : "");
                if (call.line.keyword == "SCRIPT" && call.line.p1 == "S1" && call.context.connUser == "VTEP8")
                    call.context.pExecuteScriptNapaka = true;
            });
        }
    }
    void TearDown() override
    {
        for (const char* keyword : {"SCRIPT", "GRANT", "COMPARE", "ERRORS"})
            shell::registerBatchCommand(keyword, nullptr);
        if (!oldCurrent_.isEmpty())
            QDir::setCurrent(oldCurrent_);
        LogonFixture::TearDown();
    }
    // The command file's name begins with MU_: the run starts in the folder that holds it.
    QStringList hostedFile(const QString& lines)
    {
        writeConfigFile("MU_cmd.txt", ("CONNECT\r\n" + lines).toUtf8());
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(configDir());
        return {"@MU_cmd.txt", "VLMR", "VLMR", "QPN"};
    }
    QStringList column(const QString& query)
    {
        OracleDataSet ds(&admin);
        ds.setSql(query);
        ds.open();
        QStringList out;
        for (; !ds.eof(); ds.next())
            out << ds.field(0).asString();
        return out;
    }
    QStringList log;
    QString oldCurrent_;
};

TEST_F(MultiInstall, EveryInstallationRunsTheLinesAsItsUsers)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    TfmMain main(hostedFile("SCRIPT S1 C:\\X\r\nGRANT VLMR QPN\r\nCOMPARE A B\r\nSCRIPT DONE C:\\X\r\nERRORS VLMR\r\n"));
    ASSERT_TRUE(main.currMoreInstall);
    main.currentDateFormat = "YYYY-MM-DD";
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_EQ(log, (QStringList{
                       "SCRIPT S1 C:\\X VTEP7 hosted",
                       "GRANT VTEP7 GTEP7 VTEP7 hosted",  // the line retargeted, the grantee from it
                       "ERRORS VLMR  VTEP7 hosted",
                       "SCRIPT S1 C:\\X VTEP8 hosted",
                       "GRANT VTEP8 GTEP8 VTEP8 hosted",
                       "SCRIPT DONE C:\\X VTEP8 hosted",  // registered for VTEP7 only
                       "ERRORS VLMR  VTEP8 hosted",
                   }));
    EXPECT_EQ(column("select userindex||lastscriptstatus from ZAQI_UTIL.ZAQI_INSTALATIONS order by userindex"),
              (QStringList{"7X", "8E"}));
    // The date of now, whatever the program's date format.
    EXPECT_EQ(column("select count(*) from ZAQI_UTIL.ZAQI_INSTALATIONS "
                     "where abs(sysdate - lastscriptdate) * 86400 < 120"),
              QStringList{"2"});
    EXPECT_FALSE(main.tiCloseForm->isActive()) << "the main window stays open";
    EXPECT_EQ(main.exitStatus(), 1) << "a script failed for the second installation";
    EXPECT_FALSE(main.pAutoG);
    // The identity names the session as it stays logged on.
    EXPECT_EQ(main.connUser, "VTEP8");
    EXPECT_EQ(main.osOracle->user(), "VTEP8");
    EXPECT_EQ(main.connServer, "QPN");
    EXPECT_EQ(main.currUserAsVlmr, "VTEP8");
}

// A later CONNECT maps the application's users to the installation's: "CONNECT KORNAB"
// (not retargeted, no blank after the name) logs on as the installation's KORNAB user
// with its password; "CONNECT KORNAB X" is retargeted first, so the installation's user
// comes with the password in use. The user confirms each such logon.
TEST_F(MultiInstall, ALaterConnectLogsOnAsTheInstallationsUser)
{
    const struct {
        const char* line;
        QStringList shown;  // user/password of the logons, walk and CONNECT in turn
    } cases[] = {
        {"CONNECT KORNAB", {"VTEP7/VTEP7PW", "KTEP7/KTEP7PW", "VTEP8/VTEP8PW", "KTEP8/KTEP8PW"}},
        {"CONNECT KORNAB X", {"VTEP7/VTEP7PW", "KTEP7/VTEP7PW", "VTEP8/VTEP8PW", "KTEP8/VTEP8PW"}},
    };
    for (const auto& c : cases) {
        log.clear();
        TfmMain main(hostedFile(QString("OWNER X\r\n%1\r\nCOMPARE A B\r\nGRANT VLMR QPN\r\n").arg(c.line)));
        logOn(main, "VLMR", "VLMR");
        QStringList shown;
        std::function<void(QWidget*)> confirm = [&](QWidget* dialog) {
            auto* user = dialog->findChild<QLineEdit*>("edUser");
            auto* password = dialog->findChild<QLineEdit*>("edPassword");
            shown << user->text() + "/" + password->text();
            password->setText(user->text() + "PW");
            dialog->findChild<QPushButton*>("btConnect")->click();
            if (shown.size() < 4)
                testsupport::whenModalShown(confirm);
        };
        testsupport::whenModalShown(confirm);
        main.FormActivate();
        EXPECT_EQ(shown, c.shown) << c.line;
        EXPECT_EQ(log, (QStringList{"GRANT VTEP7 GTEP7 KTEP7 hosted", "GRANT VTEP8 GTEP8 KTEP8 hosted"})) << c.line;
        EXPECT_EQ(main.exitStatus(), 0) << c.line;
    }
}

TEST_F(MultiInstall, AFailedLastVersionCheckSkipsTheInstallationsRemainingLines)
{
    shelltest::QuickTimers quick({"tiAuto", "tiCloseForm"});
    TfmMain main(hostedFile("LASTVERSIONCHECK \"NO_SUCH\"\r\nSCRIPT S2 C:\\X\r\n"));
    logOn(main, "VLMR", "VLMR");
    main.FormActivate();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(column("select lastscriptstatus from ZAQI_UTIL.ZAQI_INSTALATIONS order by userindex"),
              (QStringList{"X", "X"})) << "an installation whose lines held no SCRIPT";
}

TEST_F(MultiInstall, TheListOfHostingInstancesComesFromTheWorkingFolder)
{
    QTemporaryDir working;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // None in the working folder: the one beside the program.
    EXPECT_EQ(shell::readVecInstalacij(), QStringList{"QPN TRUE"});
    // The working folder's file wins.
    QFile here(working.filePath("vecInstalacij"));
    ASSERT_TRUE(here.open(QIODevice::WriteOnly));
    here.write("QPN FALSE\r\n");
    here.close();
    EXPECT_EQ(shell::readVecInstalacij(), QStringList{"QPN FALSE"});
    // A run started from the folder of its command file finds the list there only.
    QFile::remove(configDir() + "/vecInstalacij");
    QFile file(working.filePath("MU_cmd.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CONNECT\r\n");
    file.close();
    const TfmMain main(QStringList{"@MU_cmd.txt", "VLMR", "VLMR", "QPN"});
    EXPECT_TRUE(main.currMoreInstall);
    QDir::setCurrent(old);
}

}  // namespace
