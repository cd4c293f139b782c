#pragma once
// The plain state of the main window, which every tool window reads and writes: the
// connection identity, the run parameters and batch results, the identity of the
// hosted installation being served, every setting of MONITOR.INI, the macro tables,
// the hidden line buffers, the window counters and the texts several windows share.
// TfmMain carries it (by way of MainContext); a tool window reaches the fields through
// its context (main.connUser, shell::ToolWindow); tests use it without a window.
#include <QString>
#include <QStringList>

// A table and its row count (the system check lists them).
struct TTableInfo {
    QString Name;
    qint64 Count = 0;
};

struct MainState {
    // --- Connection identity --------------------------------------------------------
    QString connUser;          // user of the main session, upper case
    QString connPassword;      // password of connUser
    QString connPasswordUtil;  // password of the user ZAQI_UTIL
    QString connServer;        // database alias of the main session
    QString ORACLEVersion;     // major server version
    QString ORACLEVersionDod;  // third character of the version text
    QString ORACLEVersionAll;  // version text shown in captions
    QString currOwner;         // default schema owner of the tools
    QString currOwnerFile;     // CURR_OWNER as read at start (the settings dialog edits it)
    bool pAutoG = false;       // the next login dialog presses Connect by itself
    bool p_ScriptAudit = false;  // audit mode asked for by a password code "A..."
    QString p_hostAudit;       // audit storage class: "Z", "L" or "N"
    QString p_hostAuditUpor;   // user of the audit database link
    QString p_hostAuditHost;   // connect string of the audit database link

    // --- Run parameters and run state -----------------------------------------------
    bool declRunParam = false;
    QString runParamType;
    QString runParamValue1;
    QString runParamValue2;
    QString runParamValue3;
    bool prvicNaFormi = true;           // until the end of the first activation
    bool VersionOK = false;             // result of a batch version check
    bool pExecuteScriptNapaka = false;  // a statement of a batch script failed
    QString currLargeRB = QStringLiteral("0");  // "0", "D" (brought online by a batch), "N"

    // --- Window counters ---------------------------------------------------------------
    int workSheetStevec = 0;  // number of the last worksheet opened
    int datasetStevec = 0;    // counter for the names of the worksheets' own sessions

    // --- Hosted installation being served -------------------------------------------
    bool currMoreInstall = false;
    int currUserIndex = 0;
    QString currInstanceAs;
    QString currUserAsVlmr;
    QString currPassAsVlmr;
    QString currUserAsKornab;
    QString currPassAsKornab;

    // --- Settings (MONITOR.INI; read and written by settings.h) ---------------------
    QString CurrentEditInitDir;     // CURR_DIR
    QString TmpCurrentEditInitDir;  // written as CURR_DIR
    QString currentDateFormat;      // CURR_DATE_FORMAT
    QString CurrentPartFile;        // CURR_PART_FILE
    QString CurrentPartInitDir;     // CURR_PART_DIR
    QString CurrentMDQInitDir;      // CURR_MDQ_DIR
    QString CurrentMDQLast;         // CURR_MDQ_LAST
    QString CurrentCheckInitDir;    // CURR_CHECK_DIR
    QString CurrentActiveProject;   // CURR_PROJECT
    QString CurrentActiveType;      // CURR_TYPE
    QString currentScript;          // CURR_SCRIPT
    QString currentScriptDir;       // CURR_SCRIPT_DIR
    QString currentRefreshDir;      // CURR_REFRESH_DIR
    QString CurrStructureSelected;  // CURR_STRU_SELECTED, "D" or "N"
    QString CurrentUserIpl;         // CURR_USERIPL
    QString currVerOwner;           // VER_OWNER
    QString currVerFile;            // VER_FILE
    QString currVerType;            // VER_TYPE
    QString currLastVer;            // VER_LAST
    QString currForceOCI;           // CURR_FORCE_OCI, "Yes" or "No"
    QString currLargeRBName;        // CURR_LARGERB, upper case
    QString currShrani;             // [MONITOR] CURR_SHRANI, "ECM1" saves passwords
    QString currDescriptor;         // CURR_DESCRIPTOR, "#n" = the character with code n
    QString currMacroFile;          // CURR_MACRO_FILE
    QString currEditPLFont;         // CURR_EDITPL_FONT
    QString currMinimizedMain;      // CURR_MINIMIZED, "D" = toolbar only
    int currMinTop = 0;             // CURR_MIN_TOP
    int currMinLeft = 0;            // CURR_MIN_LEFT
    int currEditWidth = 0;          // CURR_EDIT_WIDTH
    int currEditHeight = 0;         // CURR_EDIT_HEIGHT
    QString currCommentsFile;       // CURR_COMMENT_DIR, with a trailing separator
    QString currShowLogType;        // CURR_SHOWLOGTYPE
    QString currLoader;             // CURR_LOADER
    QString currLanguage;           // CURR_LANGUAGE, "SLO" = Slovenian
    bool currUnicode = false;       // CURR_UNICODE
    QString currCharset;            // CURR_CHARSET
    QString currCubeCompany;        // CURR_CUBECOMPANY
    QString currVELMORADir;         // [ALIAS] CURR_VELMORA_DIR, folder of TNSNAMES.INI

    // --- Macros (parsed from the macro file) -----------------------------------------
    QStringList currMacros;       // the macro file's lines, loaded at every activation
    QString mcKeys;               // character n names shortcut macro n
    QStringList mcMacro = QStringList(50);        // shortcut macro bodies, from 0
    QStringList mcMacroHeader = QStringList(50);  // pop-up macro captions, from 0
    QStringList stMacro = QStringList(25);        // pop-up macro bodies, from 0
    int nrMacros = 0;             // pop-up macros read
    int mcUkaz = 0;               // shortcut macros read
    QString p_newLine = QStringLiteral("\r");  // the line break around inserted macros

    // --- Hidden line buffers ----------------------------------------------------------
    QStringList meVhod;       // organisation header; also loads instance.txt and vecInstalacij
    QStringList meVhodParam;  // command lines of the current batch run
    QStringList meMU;         // lines of vecInstalacij while they are searched

    // --- Shared texts (setSharedTexts) -----------------------------------------------
    QString nizMain;
    QString nizSave;
    QString nizExit;
    QString nizCommit;
    QString nizRollback;
    QString nizStart;
    QString nizStop;
    QString nizRefresh;
    QString nizError;
    QString nizDone;
    QString nizErrorRB;
    QString napakaRestricted;
    QString nizRestricted;
    QString nizMissingRights;
    QString p_verzijaPLSQL;  // end of the main window's caption

    // Sets the shared texts (not p_verzijaPLSQL) for currLanguage: Slovenian when it is
    // "SLO", English otherwise.
    void setSharedTexts();
    bool slovenian() const { return currLanguage == QLatin1String("SLO"); }
};
