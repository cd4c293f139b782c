#include "shell/settings.h"

#include "platform/inifile.h"
#include "platform/messages.h"
#include "platform/paths.h"

#include <optional>

namespace shell {

namespace {

const QString kPlSql = QString::fromLatin1(kSectionPlSql);

// A key's value, or nothing when the key is missing (a value never holds a line break,
// so a line break as the default tells the two apart).
std::optional<QString> readIfPresent(const platform::IniFile& ini, const QString& section, const QString& key)
{
    const QString missing = QStringLiteral("\n");
    const QString value = ini.readString(section, key, missing);
    if (value == missing)
        return std::nullopt;
    return value;
}

// The folder kept beside the program, in the form the settings keep folders.
QString folderBesideProgram() { return platform::besideProgram(QString()); }

}  // namespace

void readMonitorIni(MainState& s, const ScreenMetrics& screen)
{
    // Every key from one look at the file.
    const platform::IniFile ini = platform::IniFile(QString::fromLatin1(kMonitorIni)).snapshot();
    auto str = [&](const char* key, const QString& def = QString()) {
        return ini.readString(kPlSql, QString::fromLatin1(key), def);
    };

    s.CurrentEditInitDir = str("CURR_DIR");
    s.TmpCurrentEditInitDir = s.CurrentEditInitDir;
    s.currentDateFormat = str("CURR_DATE_FORMAT", QStringLiteral("DD.MM.YYYY"));
    s.CurrentPartFile = str("CURR_PART_FILE");
    s.CurrentPartInitDir = str("CURR_PART_DIR");
    s.CurrentMDQInitDir = str("CURR_MDQ_DIR");
    s.CurrentMDQLast = str("CURR_MDQ_LAST");
    s.CurrentCheckInitDir = str("CURR_CHECK_DIR");
    s.CurrentActiveProject = str("CURR_PROJECT");
    s.CurrentActiveType = str("CURR_TYPE");
    s.currentScript = str("CURR_SCRIPT");
    s.currentScriptDir = str("CURR_SCRIPT_DIR");
    s.currentRefreshDir = str("CURR_REFRESH_DIR");
    s.CurrStructureSelected = str("CURR_STRU_SELECTED", QStringLiteral("D"));
    s.CurrentUserIpl = str("CURR_USERIPL");
    s.connUser = str("CURR_USER").toUpper();
    s.connServer = str("CURR_SERVER");
    s.currVerOwner = str("VER_OWNER", s.connUser);
    s.currLastVer = str("VER_LAST");
    s.currVerFile = str("VER_FILE");
    const QString types = QString::fromLatin1(kDefaultVerTypes);
    if (const auto own = readIfPresent(ini, kPlSql, QStringLiteral("VER_TYPE")))
        s.currVerType = *own;
    else
        s.currVerType = readIfPresent(ini, kPlSql, QStringLiteral("VER_OTYPE")).value_or(types);
    s.currForceOCI = str("CURR_FORCE_OCI", QStringLiteral("No"));
    s.currLargeRBName = str("CURR_LARGERB", QStringLiteral("LARGERB")).toUpper();
    s.currShrani = ini.readString(QString::fromLatin1(kSectionMonitor), QStringLiteral("CURR_SHRANI"),
                                  QStringLiteral("N"));
    s.currDescriptor = str("CURR_DESCRIPTOR", QStringLiteral(","));
    s.currMacroFile = str("CURR_MACRO_FILE", QStringLiteral("ZAQI_SQL.MCR"));
    s.currEditPLFont = str("CURR_EDITPL_FONT", QStringLiteral("Ms Sans Serif"));
    s.currMinimizedMain = str("CURR_MINIMIZED", QStringLiteral("N"));

    s.currMinTop = ini.readInteger(kPlSql, QStringLiteral("CURR_MIN_TOP"), 0);
    const int topLimit = screen.screenHeight - 110;
    if (s.currMinTop == 0 || s.currMinTop > topLimit)
        s.currMinTop = topLimit;

    s.currCommentsFile = str("CURR_COMMENT_DIR");
    if (s.currCommentsFile.isEmpty())
        s.currCommentsFile = folderBesideProgram();
    s.currShowLogType = str("CURR_SHOWLOGTYPE", QStringLiteral("LONG"));
    s.currOwner = str("CURR_OWNER");
    s.currOwnerFile = s.currOwner;
    s.currLoader = str("CURR_LOADER", QStringLiteral("IMP80"));
    s.currLanguage = str("CURR_LANGUAGE", QStringLiteral("ANG"));

    s.currMinLeft = ini.readInteger(kPlSql, QStringLiteral("CURR_MIN_LEFT"), 0);
    const int leftLimit = screen.screenWidth - screen.mainWidth - 35;
    if (s.currMinLeft == 0 || s.currMinLeft > leftLimit)
        s.currMinLeft = leftLimit;

    s.currEditWidth = ini.readInteger(kPlSql, QStringLiteral("CURR_EDIT_WIDTH"), 0);
    s.currEditHeight = ini.readInteger(kPlSql, QStringLiteral("CURR_EDIT_HEIGHT"), 0);

    s.currVELMORADir = ini.readString(QString::fromLatin1(kSectionAlias), QStringLiteral("CURR_VELMORA_DIR"),
                                      QString());
    if (s.currVELMORADir.isEmpty())
        s.currVELMORADir = folderBesideProgram();

    s.currUnicode = str("CURR_UNICODE", QStringLiteral("N")) != QLatin1String("N");
    s.currCharset = str("CURR_CHARSET", QStringLiteral("EASTEUROPE_CHARSET"));
    s.currCubeCompany = str("CURR_CUBECOMPANY");
}

bool writeMonitorIni(const MainState& s)
{
    platform::IniFile ini(QString::fromLatin1(kMonitorIni));
    bool ok = true;
    auto put = [&](const char* key, const QString& value, const char* section = kSectionPlSql) {
        ok = ini.writeString(QString::fromLatin1(section), QString::fromLatin1(key), value) && ok;
    };
    const QString hidden = QStringLiteral("xxxxx");
    put("CURR_DIR", s.TmpCurrentEditInitDir);
    put("CURR_PART_DIR", s.CurrentPartInitDir);
    put("CURR_MDQ_DIR", s.CurrentMDQInitDir);
    put("CURR_MDQ_LAST", s.CurrentMDQLast);
    put("CURR_PART_FILE", s.CurrentPartFile);
    put("CURR_CHECK_DIR", s.CurrentCheckInitDir);
    put("CURR_PROJECT", s.CurrentActiveProject);
    put("CURR_TYPE", s.CurrentActiveType);
    put("CURR_SCRIPT", s.currentScript);
    put("CURR_SCRIPT_DIR", s.currentScriptDir);
    put("CURR_REFRESH_DIR", s.currentRefreshDir);
    put("VER_OWNER", s.currVerOwner);
    put("VER_LAST", s.currLastVer);
    put("VER_FILE", s.currVerFile);
    put("VER_TYPE", s.currVerType);
    put("CURR_MACRO_FILE", s.currMacroFile);
    put("CURR_EDITPL_FONT", s.currEditPLFont);
    put("CURR_FORCE_OCI", s.currForceOCI);
    put("CURR_DATE_FORMAT", s.currentDateFormat);
    put("CURR_USERIPL", s.CurrentUserIpl);
    put("CURR_USER", s.connUser);
    put("CURR_SERVER", s.connServer);
    put("CURR_MIN_TOP", QString::number(s.currMinTop));
    put("CURR_MIN_LEFT", QString::number(s.currMinLeft));
    put("CURR_LANGUAGE", s.currLanguage);
    put("CURR_COMMENT_DIR", s.currCommentsFile);
    put("CURR_LARGERB", s.currLargeRBName);
    put("CURR_SHOWLOGTYPE", s.currShowLogType);
    put("CURR_DESCRIPTOR", s.currDescriptor);
    put("CURR_STRU_SELECTED", s.CurrStructureSelected);
    put("CURR_LOADER", s.currLoader);
    put("CURR_OWNER", s.currOwner);
    put("CURR_VELMORA_DIR", s.currVELMORADir, kSectionAlias);
    put("CURR_CUBECOMPANY", s.currCubeCompany);
    put("CURR_EDIT_WIDTH", QString::number(s.currEditWidth));
    put("CURR_EDIT_HEIGHT", QString::number(s.currEditHeight));
    put("CURR_PASSWORD", hidden);
    put("CURR_PASSWORDUTIL", hidden);
    put("CURR_MINIMIZED", s.currMinimizedMain);
    put("CURR_SHRANI", s.currShrani, kSectionMonitor);
    put("CURR_CHARSET", s.currCharset);
    put("CURR_UNICODE", s.currUnicode ? QStringLiteral("Y") : QStringLiteral("N"));
    return ok;
}

bool writeLogonKeys(const QString& user, const QString& alias)
{
    platform::IniFile ini(QString::fromLatin1(kMonitorIni));
    const bool userWritten = ini.writeString(kPlSql, QStringLiteral("CURR_USER"), user.toUpper());
    return ini.writeString(kPlSql, QStringLiteral("CURR_SERVER"), alias) && userWritten;
}

bool writeLastVer(const QString& value)
{
    return platform::IniFile(QString::fromLatin1(kMonitorIni)).writeString(kPlSql, QStringLiteral("VER_LAST"), value);
}

void reportSettingsNotWritten()
{
    platform::showMessage(QStringLiteral("Unable to write to ") +
                          platform::IniFile(QString::fromLatin1(kMonitorIni)).path());
}

}  // namespace shell
