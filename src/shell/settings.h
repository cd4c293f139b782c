#pragma once
// The settings file MONITOR.INI: its reading at start into the main state and its
// writers. Sections: [PL/SQL] (nearly every key), [MONITOR] (CURR_SHRANI), [ALIAS]
// (CURR_VELMORA_DIR); the password sections [BAZA_...] belong to TKript (ikript.h),
// [SELECTED] to the table-structure browser. Every call opens the file, reads or
// writes its keys and leaves it closed; sections a writer does not know survive.
#include "shell/mainstate.h"

namespace shell {

inline constexpr const char* kMonitorIni = "MONITOR.INI";
inline constexpr const char* kSectionPlSql = "PL/SQL";
inline constexpr const char* kSectionMonitor = "MONITOR";
inline constexpr const char* kSectionAlias = "ALIAS";

// The default object types of the version check.
inline constexpr const char* kDefaultVerTypes = "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER";

// What the toolbar-only position is checked against: the screen and the main window's
// width when the settings are read.
struct ScreenMetrics {
    int screenWidth = 0;
    int screenHeight = 0;
    int mainWidth = 0;
};

// Reads every key into the state, with the defaults and conversions of the program:
//   - a missing file, section or key gives the default; keys match without regard to case;
//   - CURR_USER and CURR_LARGERB are upper-cased; VER_OWNER defaults to that user;
//   - the object types come from VER_TYPE, or from VER_OTYPE when only that key exists
//     (older settings dialogs wrote it there);
//   - CURR_MIN_TOP, CURR_MIN_LEFT, CURR_EDIT_WIDTH and CURR_EDIT_HEIGHT are whole
//     numbers by the ini rule (leading digits; none gives 0); a top of 0 or beyond the
//     screen height less 110 becomes that value, a left of 0 or beyond the screen
//     width less the main window's width less 35 becomes that value;
//   - CURR_UNICODE is on for every value but exactly "N";
//   - an empty CURR_COMMENT_DIR or CURR_VELMORA_DIR is the folder beside the program.
void readMonitorIni(MainState& state, const ScreenMetrics& screen);

// The settings dialog's Save: every key, in the dialog's order; CURR_DIR from
// TmpCurrentEditInitDir, CURR_UNICODE as "Y" or "N", CURR_PASSWORD and
// CURR_PASSWORDUTIL as "xxxxx", the object types under VER_TYPE. False when the file
// could not be written.
bool writeMonitorIni(const MainState& state);

// The login dialog's Save: CURR_USER (upper case) and CURR_SERVER.
bool writeLogonKeys(const QString& user, const QString& alias);

// The last-version store: VER_LAST.
bool writeLastVer(const QString& value);

// Tells the user that MONITOR.INI could not be written ("Unable to write to " and the
// file's path), so that nobody believes the settings were saved.
void reportSettingsNotWritten();

// Password saving is on ([MONITOR] CURR_SHRANI is "ECM1").
inline bool passwordSavingOn(const MainState& state) { return state.currShrani == QLatin1String("ECM1"); }

}  // namespace shell
