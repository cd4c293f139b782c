// The main window as the application context: its fields, creation and shared texts.
#include "oracle/oraclesession.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/idialogs.h"
#include "platform/inifile.h"
#include "shell/ikript.h"
#include "shell/main.h"
#include "shell/toolwindow.h"

#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/testenv.h"

// A tool window that reports a transaction the way worksheets do.
class FakeWorkSheet : public shell::ToolWindow, public shell::TransactionWindow {
public:
    using ToolWindow::ToolWindow;
    bool dirty = false;
    QString asked;
    bool jeVTransakciji(const QString& ime) override
    {
        asked = ime;
        return dirty;
    }
    void endTransaction(bool) override {}
};

namespace {

using MainWindow = testsupport::TempFolders;

TEST_F(MainWindow, EveryFieldOfTheContextExists)
{
    TfmMain main;
    EXPECT_EQ(fmMain, &main);
    // Components, with the names the windows look for.
    const QObject* components[] = {
        main.osOracle, main.quTemporary, main.quDyn, main.quDateFormat, main.quSelAnyDict, main.quVersion,
        main.quOracle, main.quVersionRelease, main.quRestricted, main.quLastVersionCheckDatabase,
        main.quUpdateStatusMU, main.quMoreInstall, main.quCount, main.quTableExists, main.quDynSistem,
        main.quDynSistem1, main.quDynDS, main.quDsDyn, main.popMain, main.miVersion, main.miServer, main.miUser,
        main.pmOkna, main.tiCloseForm};
    const char* names[] = {"osOracle", "quTemporary", "quDyn", "quDateFormat", "quSelAnyDict", "quVersion",
                           "quOracle", "quVersionRelease", "quRestricted", "quLastVersionCheckDatabase",
                           "quUpdateStatusMU", "quMoreInstall", "quCount", "quTableExists", "quDynSistem",
                           "quDynSistem1", "quDynDS", "quDsDyn", "popMain", "miVersion", "miServer", "miUser",
                           "pmOkna", "tiCloseForm"};
    for (size_t i = 0; i < std::size(components); ++i) {
        ASSERT_NE(components[i], nullptr) << names[i];
        EXPECT_EQ(components[i]->objectName(), names[i]);
    }
    EXPECT_EQ(main.objectName(), "fmMain");
    EXPECT_TRUE(main.osOracle->threadSafe());
    EXPECT_EQ(main.tiCloseForm->interval(), 1000);
    EXPECT_FALSE(main.tiCloseForm->isActive());
    EXPECT_EQ(main.quSelAnyDict->sql(), "select * from dba_tables");
    EXPECT_EQ(main.quRestricted->variableText("grupa"), "QPN");
    EXPECT_EQ(main.quUpdateStatusMU->variableType("upor"), VariableType::Integer);
    EXPECT_EQ(main.popMain->actions().first()->text(), "ORACLE:");

    // Connection identity, run state and hosting identity, with their types.
    // (Compiling these lists is the check.)
    [[maybe_unused]] QString* texts[] = {&main.connUser, &main.connPassword, &main.connPasswordUtil, &main.connServer,
                        &main.ORACLEVersion, &main.ORACLEVersionDod, &main.ORACLEVersionAll, &main.currOwner,
                        &main.currOwnerFile, &main.p_hostAudit, &main.p_hostAuditUpor, &main.p_hostAuditHost,
                        &main.runParamType, &main.runParamValue1, &main.runParamValue2, &main.runParamValue3,
                        &main.currLargeRB, &main.currInstanceAs, &main.currUserAsVlmr, &main.currPassAsVlmr,
                        &main.currUserAsKornab, &main.currPassAsKornab, &main.mainString, &main.mcKeys,
                        &main.p_newLine};
    [[maybe_unused]] bool* flags[] = {&main.pAutoG, &main.p_ScriptAudit, &main.declRunParam, &main.prvicNaFormi,
                     &main.VersionOK, &main.pExecuteScriptNapaka, &main.currMoreInstall, &main.currUnicode};
    [[maybe_unused]] int* numbers[] = {&main.currUserIndex, &main.workSheetStevec, &main.datasetStevec, &main.trenOkna,
                      &main.visinaCela, &main.visinaSlika, &main.currMinTop, &main.currMinLeft,
                      &main.currEditWidth, &main.currEditHeight, &main.nrMacros, &main.mcUkaz};
    [[maybe_unused]] QStringList* buffers[] = {&main.meVhod, &main.meVhodParam, &main.meMU, &main.currMacros};
    // The window lists start empty; a table record starts without a name and count.
    EXPECT_EQ(main.trenOkna, 0);
    EXPECT_TRUE(main.aTrenOkna.isEmpty());
    EXPECT_FALSE(main.lastPMFunction);
    EXPECT_TRUE(main.toolWindows().isEmpty());
    const TTableInfo info;
    EXPECT_TRUE(info.Name.isEmpty());
    EXPECT_EQ(info.Count, 0);

    // The starting values of creation.
    EXPECT_EQ(main.currLargeRB, "0");
    EXPECT_EQ(main.p_newLine, "\r");
    EXPECT_TRUE(main.prvicNaFormi);
    EXPECT_FALSE(main.currMoreInstall);
    EXPECT_FALSE(main.declRunParam);
    EXPECT_EQ(main.workSheetStevec, 0);
    EXPECT_EQ(main.datasetStevec, 0);
    EXPECT_EQ(main.mcKeys, "");
    EXPECT_EQ(main.mcMacro.size(), 50);
    EXPECT_EQ(main.mcMacroHeader.size(), 50);
    EXPECT_EQ(main.stMacro.size(), 25);
    EXPECT_EQ(main.visinaCela, main.height());
    EXPECT_EQ(main.mainString, main.windowTitle());
}

TEST_F(MainWindow, CreationReadsSettingsAndSavedPasswords)
{
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=vlmr\r\nCURR_SERVER=QPN\r\nCURR_LANGUAGE=SLO\r\n"
                                   "[MONITOR]\r\nCURR_SHRANI=ECM1\r\n");
    TKript::shraniGeslo("QPN", "VLMR", QString(), "vlmrpw");
    TKript::shraniGeslo("QPN", "ZAQI_UTIL", QString(), "utilpw");
    {
        TfmMain main;
        EXPECT_EQ(main.connUser, "VLMR");
        EXPECT_EQ(main.connServer, "QPN");
        EXPECT_EQ(main.connPassword, "VLMRPW");
        EXPECT_EQ(main.connPasswordUtil, "UTILPW");
        EXPECT_EQ(main.currMinTop, main.screen()->geometry().height() - 110);
        EXPECT_EQ(main.nizMain, "PL/SQL urejevalnik");
        EXPECT_TRUE(main.windowTitle().startsWith("PL/SQL urejevalnik     Ver.")) << main.windowTitle().toStdString();
        EXPECT_EQ(messageLanguage(), "SLO");
    }
    setMessageLanguage("ANG");

    platform::IniFile("MONITOR.INI").writeString("MONITOR", "CURR_SHRANI", "N");
    platform::IniFile("MONITOR.INI").writeString("PL/SQL", "CURR_LANGUAGE", "ANG");
    TfmMain main;
    EXPECT_EQ(main.connPassword, "") << "password saving off";
    EXPECT_EQ(main.connPasswordUtil, "");
    EXPECT_EQ(main.nizMain, "PL/SQL Editor");
    // The version text of the program file: a test program has no version block.
    EXPECT_TRUE(main.p_verzijaPLSQL.startsWith("     Ver.No file info. (")) << main.p_verzijaPLSQL.toStdString();
    EXPECT_TRUE(main.p_verzijaPLSQL.endsWith(") "));
}

TEST(SharedTexts, BothLanguages)
{
    const struct {
        const char* language;
        QStringList texts;
    } cases[] = {
        {"ANG",
         {"PL/SQL Editor", "&Save", "E&xit", "COMMIT", "ROLLBACK", "Start", "STOP", "&Refresh", "ERROR", "Done",
          "ERROR ON PUTING", "ERROR ON RESTRICTED SESSION",
          "There are non restricted sessions!  Terminate script execution?",
          "CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !"}},
        {"SLO",
         {"PL/SQL urejevalnik", "&Shrani", "&Izhod", "POTRDI", "NAZAJ", "Začni", "STOP", "&Osveži", "NAPAKA",
          "Narejeno.", "NAPAKA PRI POSTAVLJANJU", "NAPAKA PRI DOVOLJENJU ZA PRIJAVO!",
          "Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?",
          "Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !"}},
        {"slo", {"PL/SQL Editor"}},
        {"", {"PL/SQL Editor"}},
    };
    for (const auto& c : cases) {
        MainState s;
        s.currLanguage = c.language;
        s.setSharedTexts();
        const QStringList got{s.nizMain, s.nizSave, s.nizExit, s.nizCommit, s.nizRollback, s.nizStart,
                              s.nizStop, s.nizRefresh, s.nizError, s.nizDone, s.nizErrorRB, s.napakaRestricted,
                              s.nizRestricted, s.nizMissingRights};
        EXPECT_EQ(got.mid(0, c.texts.size()), c.texts) << c.language;
    }
}

TEST_F(MainWindow, SessionInTransactionAsksTheWorksheets)
{
    TfmMain main;
    main.osOracle->setLogonDatabase("QPN");
    EXPECT_FALSE(main.SessionInTransaction()) << "no worksheet open";

    // The windows that keep a transaction are asked, whatever their names; other tool
    // windows are not.
    FakeWorkSheet clean(main), dirty(main);
    shell::ToolWindow other(main);
    clean.setObjectName("fmFirst");
    dirty.setObjectName("WorkSheet_2");
    other.setObjectName("WorkSheet_3");
    EXPECT_FALSE(main.SessionInTransaction());
    EXPECT_EQ(clean.asked, "QPN");
    EXPECT_EQ(dirty.asked, "QPN");
    dirty.dirty = true;
    EXPECT_TRUE(main.SessionInTransaction());
}

}  // namespace

