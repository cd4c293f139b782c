// Start-up: batch command lines, password codes, and what the main window takes from
// its arguments when it is created.
#include "platform/idialogs.h"
#include "shell/batch.h"
#include "shell/ikript.h"
#include "shell/main.h"
#include "shell/startup.h"
#include "platform/textfile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/testenv.h"

namespace {

TEST(CommandLine, SplitsKeywordAndParameters)
{
    const QString longText = QString(120, u'x');
    const struct {
        QString line;
        QStringList expected;  // keyword, p1, p2, p3
    } cases[] = {
        {"CONNECT VLMR 1 QPN", {"CONNECT", "VLMR", "1", "QPN"}},
        {"connect vlmr", {"CONNECT", "VLMR", "", ""}},
        {"A B C D E", {"A", "B", "C", "D"}},
        {"IMPORT \"file=a.dmp log=b.log\"", {"IMPORT", "FILE=A.DMP LOG=B.LOG", "", ""}},
        {"IMPORT \"  a b \" c", {"IMPORT", "A B", "C", ""}},
        {"OWNER  ", {"OWNER", "", "", ""}},  // a keyword and two blanks: empty p1
        {"CONNECT  VLMR", {"CONNECT", "", "VLMR", ""}},
        {" CONNECT VLMR", {"", "CONNECT", "VLMR", ""}},  // leading blank: no keyword
        {"IMPORT \"abc def", {"IMPORT", "", "", ""}},    // unclosed quote
        {"", {"", "", "", ""}},
        // Long texts stay whole.
        {"SCRIPT \"" + longText + "\" d:\\dir", {"SCRIPT", longText.toUpper(), "D:\\DIR", ""}},
    };
    for (const auto& c : cases) {
        const shell::CommandLine got = shell::splitCommand(c.line);
        EXPECT_EQ((QStringList{got.keyword, got.p1, got.p2, got.p3}), c.expected) << c.line.toStdString();
    }
}

TEST(CommandLine, TakesOneParameter)
{
    QString rest = "vlmr \"a b\" c";
    QString p;
    EXPECT_TRUE(shell::vzemiEnParameter(rest, p));
    EXPECT_EQ(p, "VLMR");
    EXPECT_EQ(rest, "\"a b\" c");
    EXPECT_TRUE(shell::vzemiEnParameter(rest, p));
    EXPECT_EQ(p, "A B");
    EXPECT_EQ(rest, "c");
    // The last word without a blank after it: nothing is taken.
    EXPECT_TRUE(shell::vzemiEnParameter(rest, p));
    EXPECT_EQ(p, "");
    EXPECT_EQ(rest, "c");
}

using StartUp = testsupport::TempFolders;

TEST_F(StartUp, PasswordCodes)
{
    const struct {
        const char* value;
        const char* saved;  // saved for QPN / VLMR
        const char* password;
        const char* passwordUtil;
        bool audit;
    } cases[] = {
        {"1", "", "BRANK47", "BRANK47", false},
        {"2", "", "PLOVE81", "PLOVE81", false},
        {"5", "", "PERONVAST52", "PERONVAST52", false},
        {"1", "stored", "STORED", "UTIL", false},    // the saved password comes first
        {"45", "", "", "UTIL", false},               // a code without a preset password
        {"X", "", "", "UTIL", false},
        {"Y", "", "UTIL", "UTIL", false},            // the password of ZAQI_UTIL
        {"GU", "", "GU", "GU", false},               // not a part of the code text: a password
        {"6", "", "6", "6", false},
        {"secret", "stored", "secret", "secret", false},
        {"A1", "", "BRANK47", "BRANK47", true},
        {"A", "stored", "OLD", "UTIL", true},        // audit mode alone
        {"AB", "", "B", "B", true},
        {"", "", "OLD", "UTIL", false},
    };
    for (const auto& c : cases) {
        writeConfigFile("MONITOR.INI", "");
        if (*c.saved)
            TKript::shraniGeslo("QPN", "VLMR", QString(), c.saved);
        MainState s;
        s.connServer = "QPN";
        s.connUser = "VLMR";
        s.connPassword = "OLD";
        s.connPasswordUtil = "UTIL";
        s.p_ScriptAudit = true;
        shell::takePasswordCode(s, c.value, true);
        EXPECT_EQ(s.connPassword, c.password) << c.value;
        EXPECT_EQ(s.connPasswordUtil, c.passwordUtil) << c.value;
        EXPECT_EQ(s.p_ScriptAudit, c.audit) << c.value;
    }

    // Later CONNECT lines keep the password when the value is no code.
    MainState s;
    s.connPassword = "OLD";
    shell::takePasswordCode(s, "secret", false);
    EXPECT_EQ(s.connPassword, "OLD");
}

TEST_F(StartUp, ArgumentForms)
{
    const QString file = configDir() + "/a_command_file_with_a_name_that_is_longer_than_fifty_characters.txt";
    const struct {
        QStringList arguments;  // "@F" stands for the command file
        QByteArray fileText;
        const char* saved;      // password saved for QPN / VLMR
        QStringList lines;      // "@F": the file's lines
        const char* user;
        const char* server;
        const char* password;
        bool autoLogon;
        bool audit;
        const char* language;
    } cases[] = {
        {{}, "", "", {}, "KORNAB", "OLD", "", false, false, "ANG"},
        {{"VLMR", "1", "QPN"}, "", "", {"CONNECT VLMR 1 QPN "}, "VLMR", "QPN", "BRANK47", true, false, "ANG"},
        {{"vlmr", "1", "QPN", "4th", "5th"}, "", "", {"CONNECT vlmr 1 QPN 4th"}, "VLMR", "QPN", "BRANK47", true, false,
         "ANG"},
        {{"VLMR", "1", "QPN"}, "", "saved", {"CONNECT VLMR 1 QPN "}, "VLMR", "QPN", "SAVED", true, false, "ANG"},
        // A literal password: one line that names no command, no automatic logon.
        {{"VLMR", "secret", "QPN"}, "", "", {"VLMR secret QPN "}, "KORNAB", "OLD", "", false, false, "ANG"},
        {{"@F", "VLMR", "5", "QPN"}, "CONNECT\r\n", "", {"@F"}, "VLMR", "QPN", "PERONVAST52", true, false, "ANG"},
        {{"@F", "VLMR", "2", "QPN"}, "CONNECT\r\n", "", {"@F"}, "VLMR", "QPN", "PLOVE81", true, false, "ANG"},
        {{"@F", "VLMR", "VLMR", "QPN"}, "CONNECT\r\n", "", {"@F"}, "VLMR", "QPN", "VLMR", true, false, "ANG"},
        // A password without an alias keeps the alias of the settings.
        {{"@F"}, "CONNECT vlmr geslo\r\n", "", {"@F"}, "VLMR", "OLD", "GESLO", true, false, "ANG"},
        // The file's own parameters win over the arguments.
        {{"@F", "X", "Y", "Z"}, "CONNECT VLMR A1 QPN\r\n", "", {"@F"}, "VLMR", "QPN", "BRANK47", true, true, "ANG"},
        // Audit mode alone leaves the password as it was read at start.
        {{"@F"}, "CONNECT VLMR A QPN\r\n", "stored", {"@F"}, "VLMR", "QPN", "", true, true, "ANG"},
        // Only the first CONNECT counts; the last LANGUAGE wins.
        {{"@F"}, "LANGUAGE SLO\r\nCONNECT kornab 1\r\nLANGUAGE ENG\r\nCONNECT VLMR 5 QPN\r\n", "", {"@F"}, "KORNAB",
         "OLD", "BRANK47", true, false, "ENG"},
        {{"@F", "VLMR"}, "OWNER VLMR\n", "", {"@F"}, "KORNAB", "OLD", "", false, false, "ANG"},
    };
    for (const auto& c : cases) {
        const std::string label = (c.arguments.join(' ') + " / " + c.fileText).toStdString();
        writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=kornab\r\nCURR_SERVER=OLD\r\n");
        if (*c.saved)
            TKript::shraniGeslo("QPN", "VLMR", QString(), c.saved);
        QFile::remove(file);
        QStringList arguments = c.arguments;
        if (arguments.value(0) == "@F") {
            arguments[0] = "@" + file;
            writeConfigFile(QFileInfo(file).fileName(), c.fileText);
        }
        TfmMain main(arguments);
        const QStringList lines =
            c.lines == QStringList{"@F"} ? platform::splitLines(QString::fromUtf8(c.fileText)) : c.lines;
        EXPECT_EQ(main.meVhodParam, lines) << label;
        EXPECT_EQ(main.declRunParam, !c.arguments.isEmpty()) << label;
        EXPECT_EQ(main.runParamType, arguments.value(0)) << label;
        EXPECT_EQ(main.connUser, c.user) << label;
        EXPECT_EQ(main.connServer, c.server) << label;
        EXPECT_EQ(main.connPassword, c.password) << label;
        EXPECT_EQ(main.pAutoG, c.autoLogon) << label;
        EXPECT_EQ(main.p_ScriptAudit, c.audit) << label;
        EXPECT_EQ(main.currLanguage, c.language) << label;
        EXPECT_FALSE(main.currMoreInstall) << label;
    }
    setMessageLanguage("ANG");
}

// The argument that holds a password, which the program takes out of its argument
// memory at start: the second parameter of the CONNECT line the arguments make or fill.
TEST_F(StartUp, ThePasswordArgument)
{
    const struct {
        QStringList arguments;
        int password;
    } cases[] = {
        {{"VLMR", "secret", "QPN"}, 1},
        {{"VLMR", "1"}, 1},
        {{"connect", "VLMR", "secret", "QPN"}, 2},
        {{"@cmd.txt", "VLMR", "secret", "QPN"}, 2},
        {{"@cmd.txt", "VLMR"}, -1},
        {{"VLMR"}, -1},
        {{}, -1},
        {{"LANGUAGE", "SLO"}, -1},
        {{"owner", "VLMR"}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::passwordArgument(c.arguments), c.password) << c.arguments.join(' ').toStdString();
}

TEST_F(StartUp, HostedRunNeedsTheListOfInstances)
{
    const QString oldFolder = QDir::currentPath();
    QDir::setCurrent(configDir());
    writeConfigFile("mu_run.txt", "CONNECT VLMR 1 QPN\r\n");
    writeConfigFile("run.txt", "CONNECT VLMR 1 QPN\r\n");
    {
        TfmMain main({"@mu_run.txt"});
        EXPECT_FALSE(main.currMoreInstall) << "no vecInstalacij";
        EXPECT_EQ(main.meVhodParam, QStringList{"CONNECT VLMR 1 QPN"}) << "an ordinary command file";
    }
    writeConfigFile("vecInstalacij", "QPN TRUE\r\n");
    EXPECT_TRUE(TfmMain({"@mu_run.txt"}).currMoreInstall);
    EXPECT_FALSE(TfmMain({"@run.txt"}).currMoreInstall);
    QDir::setCurrent(oldFolder);
}

TEST_F(StartUp, UnreadableCommandFileIsReported)
{
    testsupport::ScriptedMessages answers{platform::mr::OK};
    TfmMain main({"@/no/such/folder/commands.txt", "VLMR", "1", "QPN"});
    ASSERT_EQ(answers.texts(), QStringList{"Cannot read the command file /no/such/folder/commands.txt"});
    EXPECT_TRUE(main.meVhodParam.isEmpty());
    EXPECT_FALSE(main.pAutoG);
    EXPECT_TRUE(main.declRunParam);
}

TEST_F(StartUp, LanguageAndToolbarOnlyStart)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LANGUAGE=SLO\r\nCURR_MINIMIZED=D\r\nCURR_MIN_TOP=40\r\n"
                                   "CURR_MIN_LEFT=30\r\n");
    TfmMain main;
    EXPECT_EQ(main.nizMain, "PL/SQL urejevalnik");
    EXPECT_FALSE(main.findChild<QAction*>("mmRefreshTables")->isVisible());
    EXPECT_TRUE(main.mdiArea()->isHidden());
    EXPECT_EQ(main.height(), main.visinaCela - main.visinaSlika + 1);
    // The left edge stays where it was stored unless the strip would run off the screen.
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(main.pos(), QPoint(std::min(30, screenWidth - main.width() - 35), 40));
    setMessageLanguage("ANG");
}

}  // namespace
