// Reading and writing MONITOR.INI, and the local lists beside it.
#include "platform/inifile.h"
#include "platform/paths.h"
#include "shell/locallists.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "support/testenv.h"

namespace {

using Getter = std::function<QString(const MainState&)>;

QString yesNo(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Every field the settings feed, by name, as text.
const std::map<std::string, Getter>& settingFields()
{
    static const std::map<std::string, Getter> fields = {
        {"CurrentEditInitDir", [](const MainState& s) { return s.CurrentEditInitDir; }},
        {"TmpCurrentEditInitDir", [](const MainState& s) { return s.TmpCurrentEditInitDir; }},
        {"currentDateFormat", [](const MainState& s) { return s.currentDateFormat; }},
        {"CurrentPartFile", [](const MainState& s) { return s.CurrentPartFile; }},
        {"CurrentPartInitDir", [](const MainState& s) { return s.CurrentPartInitDir; }},
        {"CurrentMDQInitDir", [](const MainState& s) { return s.CurrentMDQInitDir; }},
        {"CurrentMDQLast", [](const MainState& s) { return s.CurrentMDQLast; }},
        {"CurrentCheckInitDir", [](const MainState& s) { return s.CurrentCheckInitDir; }},
        {"CurrentActiveProject", [](const MainState& s) { return s.CurrentActiveProject; }},
        {"CurrentActiveType", [](const MainState& s) { return s.CurrentActiveType; }},
        {"currentScript", [](const MainState& s) { return s.currentScript; }},
        {"currentScriptDir", [](const MainState& s) { return s.currentScriptDir; }},
        {"currentRefreshDir", [](const MainState& s) { return s.currentRefreshDir; }},
        {"CurrStructureSelected", [](const MainState& s) { return s.CurrStructureSelected; }},
        {"CurrentUserIpl", [](const MainState& s) { return s.CurrentUserIpl; }},
        {"connUser", [](const MainState& s) { return s.connUser; }},
        {"connServer", [](const MainState& s) { return s.connServer; }},
        {"currVerOwner", [](const MainState& s) { return s.currVerOwner; }},
        {"currLastVer", [](const MainState& s) { return s.currLastVer; }},
        {"currVerFile", [](const MainState& s) { return s.currVerFile; }},
        {"currVerType", [](const MainState& s) { return s.currVerType; }},
        {"currForceOCI", [](const MainState& s) { return s.currForceOCI; }},
        {"currLargeRBName", [](const MainState& s) { return s.currLargeRBName; }},
        {"currShrani", [](const MainState& s) { return s.currShrani; }},
        {"currDescriptor", [](const MainState& s) { return s.currDescriptor; }},
        {"currMacroFile", [](const MainState& s) { return s.currMacroFile; }},
        {"currEditPLFont", [](const MainState& s) { return s.currEditPLFont; }},
        {"currMinimizedMain", [](const MainState& s) { return s.currMinimizedMain; }},
        {"currMinTop", [](const MainState& s) { return QString::number(s.currMinTop); }},
        {"currCommentsFile", [](const MainState& s) { return s.currCommentsFile; }},
        {"currShowLogType", [](const MainState& s) { return s.currShowLogType; }},
        {"currOwner", [](const MainState& s) { return s.currOwner; }},
        {"currOwnerFile", [](const MainState& s) { return s.currOwnerFile; }},
        {"currLoader", [](const MainState& s) { return s.currLoader; }},
        {"currLanguage", [](const MainState& s) { return s.currLanguage; }},
        {"currMinLeft", [](const MainState& s) { return QString::number(s.currMinLeft); }},
        {"currEditWidth", [](const MainState& s) { return QString::number(s.currEditWidth); }},
        {"currEditHeight", [](const MainState& s) { return QString::number(s.currEditHeight); }},
        {"currVELMORADir", [](const MainState& s) { return s.currVELMORADir; }},
        {"currUnicode", [](const MainState& s) { return yesNo(s.currUnicode); }},
        {"currCharset", [](const MainState& s) { return s.currCharset; }},
        {"currCubeCompany", [](const MainState& s) { return s.currCubeCompany; }},
    };
    return fields;
}

// On a screen of 1280 by 1024 with a main window 714 wide: top limit 914, left limit 531.
const shell::ScreenMetrics screen{1280, 1024, 714};

class Settings : public testsupport::TempFolders {
protected:
    MainState read(const QByteArray& ini)
    {
        if (!ini.isNull())
            writeConfigFile("MONITOR.INI", ini);
        MainState s;
        shell::readMonitorIni(s, screen);
        return s;
    }
    QByteArray fileBytes(const QString& name) const
    {
        QFile f(configDir() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Settings, MissingFileGivesEveryDefault)
{
    const MainState s = read(QByteArray());
    const QString beside = configDir() + "/";
    const std::map<std::string, QString> expected = {
        {"CurrentEditInitDir", ""}, {"TmpCurrentEditInitDir", ""}, {"currentDateFormat", "DD.MM.YYYY"},
        {"CurrentPartFile", ""}, {"CurrentPartInitDir", ""}, {"CurrentMDQInitDir", ""}, {"CurrentMDQLast", ""},
        {"CurrentCheckInitDir", ""}, {"CurrentActiveProject", ""}, {"CurrentActiveType", ""},
        {"currentScript", ""}, {"currentScriptDir", ""}, {"currentRefreshDir", ""},
        {"CurrStructureSelected", "D"}, {"CurrentUserIpl", ""}, {"connUser", ""}, {"connServer", ""},
        {"currVerOwner", ""}, {"currLastVer", ""}, {"currVerFile", ""},
        {"currVerType", "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER"}, {"currForceOCI", "No"},
        {"currLargeRBName", "LARGERB"}, {"currShrani", "N"}, {"currDescriptor", ","},
        {"currMacroFile", "ZAQI_SQL.MCR"}, {"currEditPLFont", "Ms Sans Serif"}, {"currMinimizedMain", "N"},
        {"currMinTop", "914"}, {"currCommentsFile", beside}, {"currShowLogType", "LONG"}, {"currOwner", ""},
        {"currOwnerFile", ""}, {"currLoader", "IMP80"}, {"currLanguage", "ANG"}, {"currMinLeft", "531"},
        {"currEditWidth", "0"}, {"currEditHeight", "0"}, {"currVELMORADir", beside}, {"currUnicode", "false"},
        {"currCharset", "EASTEUROPE_CHARSET"}, {"currCubeCompany", ""},
    };
    ASSERT_EQ(expected.size(), settingFields().size());
    for (const auto& [name, getter] : settingFields())
        EXPECT_EQ(getter(s), expected.at(name)) << name;
}

struct ReadCase {
    const char* what;
    QByteArray ini;
    std::map<std::string, QString> expected;
};

TEST_F(Settings, ReadsValuesWithTheirConversions)
{
    const ReadCase cases[] = {
        {"lower-case section and keys, user and segment upper-cased, owner from the user",
         "[pl/sql]\r\ncurr_user=vlmr\r\ncurr_largerb=rbbig\r\ncurr_server=qpn\r\n",
         {{"connUser", "VLMR"}, {"currVerOwner", "VLMR"}, {"currLargeRBName", "RBBIG"}, {"connServer", "qpn"}}},
        {"an own version owner wins", "[PL/SQL]\nCURR_USER=vlmr\nVER_OWNER=kornab\n",
         {{"connUser", "VLMR"}, {"currVerOwner", "kornab"}}},
        {"top 0 takes the limit", "[PL/SQL]\nCURR_MIN_TOP=0\n", {{"currMinTop", "914"}}},
        {"top beyond the screen takes the limit", "[PL/SQL]\nCURR_MIN_TOP=2000\n", {{"currMinTop", "914"}}},
        {"top on the screen stays", "[PL/SQL]\nCURR_MIN_TOP=300\n", {{"currMinTop", "300"}}},
        {"top at the limit stays", "[PL/SQL]\nCURR_MIN_TOP=914\n", {{"currMinTop", "914"}}},
        {"left 0 takes the limit", "[PL/SQL]\nCURR_MIN_LEFT=0\n", {{"currMinLeft", "531"}}},
        {"left beyond the screen takes the limit", "[PL/SQL]\nCURR_MIN_LEFT=532\n", {{"currMinLeft", "531"}}},
        {"left on the screen stays", "[PL/SQL]\nCURR_MIN_LEFT=200\n", {{"currMinLeft", "200"}}},
        {"numbers by the ini rule", "[PL/SQL]\nCURR_EDIT_WIDTH=640px\nCURR_EDIT_HEIGHT=abc\nCURR_MIN_TOP=x\n",
         {{"currEditWidth", "640"}, {"currEditHeight", "0"}, {"currMinTop", "914"}}},
        {"unicode off only for exactly N", "[PL/SQL]\nCURR_UNICODE=N\n", {{"currUnicode", "false"}}},
        {"unicode n is on", "[PL/SQL]\nCURR_UNICODE=n\n", {{"currUnicode", "true"}}},
        {"unicode Y is on", "[PL/SQL]\nCURR_UNICODE=Y\n", {{"currUnicode", "true"}}},
        {"object types from VER_TYPE", "[PL/SQL]\nVER_TYPE=PACKAGE\n", {{"currVerType", "PACKAGE"}}},
        {"object types from VER_OTYPE when only that exists", "[PL/SQL]\nVER_OTYPE=TRIGGER,VIEW\n",
         {{"currVerType", "TRIGGER,VIEW"}}},
        {"VER_TYPE wins over VER_OTYPE", "[PL/SQL]\nVER_OTYPE=TRIGGER\nVER_TYPE=PACKAGE BODY\n",
         {{"currVerType", "PACKAGE BODY"}}},
        {"an empty VER_TYPE is a value", "[PL/SQL]\nVER_TYPE=\nVER_OTYPE=TRIGGER\n", {{"currVerType", ""}}},
        {"commas stay in values", "[PL/SQL]\nCURR_DESCRIPTOR=,\nVER_TYPE=A,B,C\n",
         {{"currDescriptor", ","}, {"currVerType", "A,B,C"}}},
        {"the editor folder twice, the owner twice", "[PL/SQL]\nCURR_DIR=D:\\PLSQL\\\nCURR_OWNER=KORNAB\n",
         {{"CurrentEditInitDir", "D:\\PLSQL\\"}, {"TmpCurrentEditInitDir", "D:\\PLSQL\\"},
          {"currOwner", "KORNAB"}, {"currOwnerFile", "KORNAB"}}},
        {"other sections", "[MONITOR]\nCURR_SHRANI=ECM1\n[ALIAS]\nCURR_VELMORA_DIR=C:\\VELMORA\\\n",
         {{"currShrani", "ECM1"}, {"currVELMORADir", "C:\\VELMORA\\"}}},
        {"keys in the wrong section are not read", "[MONITOR]\nCURR_USER=VLMR\n[PL/SQL]\nCURR_SHRANI=ECM1\n",
         {{"connUser", ""}, {"currShrani", "N"}}},
        {"folders kept as written", "[PL/SQL]\nCURR_COMMENT_DIR=D:\\KOM\\\n",
         {{"currCommentsFile", "D:\\KOM\\"}}},
    };
    for (const ReadCase& c : cases) {
        const MainState s = read(c.ini);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(settingFields().at(name)(s), value) << c.what << ": " << name;
    }
}

TEST_F(Settings, SaveWritesEveryKeyAndReadsBackTheSame)
{
    writeConfigFile("MONITOR.INI",
                    "[BAZA_QPN]\r\nVLMR=abc\r\n[PL/SQL]\r\nVER_OTYPE=OLD\r\nMY_OWN=kept\r\n"
                    "[SELECTED]\r\nS_STEVILO=1\r\nS_TAB1=EMP\r\n");
    MainState s;
    s.TmpCurrentEditInitDir = "D:\\PL\\";
    s.CurrentEditInitDir = "D:\\NOT WRITTEN\\";
    s.currentDateFormat = "YYYY-MM-DD";
    s.CurrentPartFile = "a.sql";
    s.CurrentPartInitDir = "D:\\PART\\";
    s.CurrentMDQInitDir = "D:\\MDQ\\";
    s.CurrentMDQLast = "last.mdq";
    s.CurrentCheckInitDir = "D:\\CHECK\\";
    s.CurrentActiveProject = "PROJ";
    s.CurrentActiveType = "PACKAGE";
    s.currentScript = "s.sql";
    s.currentScriptDir = "D:\\S\\";
    s.currentRefreshDir = "D:\\R\\";
    s.CurrStructureSelected = "N";
    s.CurrentUserIpl = "IPL";
    s.connUser = "KORNAB";
    s.connServer = "QPN";
    s.currVerOwner = "VLMR";
    s.currLastVer = "QPN:VLMR=5.1";
    s.currVerFile = "x.ver";
    s.currVerType = "PACKAGE,TRIGGER";
    s.currForceOCI = "Yes";
    s.currLargeRBName = "RBBIG";
    s.currShrani = "ECM1";
    s.currDescriptor = "#9";
    s.currMacroFile = "M.MCR";
    s.currEditPLFont = "Courier New";
    s.currMinimizedMain = "D";
    s.currMinTop = 100;
    s.currMinLeft = 200;
    s.currEditWidth = 640;
    s.currEditHeight = 480;
    s.currCommentsFile = "D:\\KOM\\";
    s.currShowLogType = "SHORT";
    s.currOwner = "ZAQI_UTIL";
    s.currOwnerFile = "ZAQI_UTIL";
    s.currLoader = "IMP";
    s.currLanguage = "SLO";
    s.currUnicode = true;
    s.currCharset = "OEM_CHARSET";
    s.currCubeCompany = "ACME";
    s.currVELMORADir = "C:\\VEL\\";
    ASSERT_TRUE(shell::writeMonitorIni(s));

    MainState back;
    shell::readMonitorIni(back, screen);
    for (const auto& [name, getter] : settingFields()) {
        if (name == "CurrentEditInitDir")
            EXPECT_EQ(getter(back), "D:\\PL\\") << "CURR_DIR is written from TmpCurrentEditInitDir";
        else
            EXPECT_EQ(getter(back), getter(s)) << name;
    }

    const platform::IniFile ini("MONITOR.INI");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_UNICODE", ""), "Y");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORDUTIL", ""), "xxxxx");
    EXPECT_EQ(ini.readString("PL/SQL", "VER_TYPE", ""), "PACKAGE,TRIGGER");
    EXPECT_EQ(ini.readString("PL/SQL", "MY_OWN", ""), "kept");
    EXPECT_EQ(ini.readString("BAZA_QPN", "VLMR", ""), "abc");
    EXPECT_EQ(ini.readString("SELECTED", "S_TAB1", ""), "EMP");
    EXPECT_EQ(ini.readString("MONITOR", "CURR_SHRANI", ""), "ECM1");
    EXPECT_EQ(ini.readString("ALIAS", "CURR_VELMORA_DIR", ""), "C:\\VEL\\");
    EXPECT_TRUE(ini.readString("PL/SQL", "CURR_SHRANI", "none") == "none");
}

TEST_F(Settings, SingleKeyWriters)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=OLD\r\nCURR_DATE_FORMAT=DD.MM.RR\r\n");
    ASSERT_TRUE(shell::writeLogonKeys("zaqi_util", "demo"));
    ASSERT_TRUE(shell::writeLastVer("DEMO:VLMR=7"));
    EXPECT_EQ(fileBytes("MONITOR.INI"),
              "[PL/SQL]\r\nCURR_USER=ZAQI_UTIL\r\nCURR_DATE_FORMAT=DD.MM.RR\r\nCURR_SERVER=demo\r\n"
              "VER_LAST=DEMO:VLMR=7\r\n");
}

// --- Local lists ---------------------------------------------------------------------

using LocalLists = testsupport::TempFolders;

TEST_F(LocalLists, AliasMapGivesTheConnectStringOrTheAlias)
{
    const QString beside = platform::besideProgram(QString());
    EXPECT_EQ(shell::aliasConnectString(beside, "QPN"), "QPN") << "no file";
    writeConfigFile("tnsnames.ini", "[Alias]\r\nqpn=sim:memory\r\nOTHER = DEMO \r\n");
    EXPECT_EQ(shell::aliasConnectString(beside, "QPN"), "sim:memory");
    EXPECT_EQ(shell::aliasConnectString(beside, "other"), "DEMO");
    EXPECT_EQ(shell::aliasConnectString(beside, "MISSING"), "MISSING");
    EXPECT_EQ(shell::aliasConnectString(beside, ""), "");
    // A Windows folder from the settings, and one written without its backslash.
    const QString drive = dataDir() + "/drives/c/VELMORA/";
    QDir().mkpath(drive);
    QFile f(drive + "TNSNAMES.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ALIAS]\r\nQPN=sim:memory:velmora\r\n");
    f.close();
    EXPECT_EQ(shell::aliasConnectString("C:\\VELMORA\\", "QPN"), "sim:memory:velmora");
    EXPECT_EQ(shell::aliasConnectString("C:\\VELMORA", "QPN"), "QPN");
}

TEST_F(LocalLists, SeveralInstallationsByTheFirstLineOfTheInstance)
{
    EXPECT_FALSE(shell::readVecInstalacij()) << "no file";
    writeConfigFile("vecInstalacij", "qpn2 true\r\nQPN false\r\nDEMO TRUE\r\nTEST\r\nTEST TRUE\r\n");
    const auto lines = shell::readVecInstalacij();
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 5);
    EXPECT_EQ(lines->at(0), "qpn2 true") << "line ends are not part of a line";
    const struct {
        const char* instance;
        bool expected;
    } cases[] = {
        {"DEMO", true},
        {"demo", true},
        {"QPN2", true},
        {"QPN", true},  // a prefix of QPN2, whose line comes first
        {"TEST", false},  // its first line decides, though a later one says TRUE
        {"NONE", false},
        {"DEMO1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::hostsSeveralInstallations(*lines, c.instance), c.expected) << c.instance;
}

TEST_F(LocalLists, InstanceListKeepsEveryLineAsItStands)
{
    EXPECT_FALSE(shell::readInstanceList()) << "no file";
    QByteArray text;
    QStringList expected;
    for (int i = 1; i <= 22; ++i) {
        text += "DB" + QByteArray::number(i) + "\r\n";
        expected << QString("DB%1").arg(i);
    }
    text += " QPN \r\n";
    expected << " QPN ";
    writeConfigFile("instance.txt", text);
    const auto names = shell::readInstanceList();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, expected);
}

}  // namespace
