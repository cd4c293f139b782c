#pragma once
// The run parameters: the program's arguments turned into command lines, and the logon
// and language those lines ask for, taken when the main window is created.
//
// Argument forms (at most four arguments count):
//   (none)                    interactive use
//   USER CODE ALIAS           CODE a password code (below): one line "CONNECT USER CODE ALIAS"
//   KEYWORD [P1 [P2 [P3]]]    one batch command line
//   @FILE [USER [PW [ALIAS]]] the lines of a command file; the arguments fill the
//                             parameters its first CONNECT line leaves empty
//   @MU_FILE ...              the same file, run for every hosted installation when the
//                             list of instances hosting several installations can be read
//
// Password codes: the second parameter of a CONNECT line. One or two characters
// beginning with "A" ask for audit mode, and what follows the "A" is the code. A code
// is a non-empty part of "12345XY": the password saved for the alias and user is taken;
// when none is saved, "1" to "5" take a preset password (for both the user and
// ZAQI_UTIL), "Y" the password of ZAQI_UTIL, any other code none. Any other value is
// the password itself.
#include "shell/mainstate.h"

#include <QStringList>
#include <optional>

namespace shell {

// The code text: the codes "1" to "5", "X" and "Y" and the runs of them ("45").
inline constexpr const char* kPasswordCodes = "12345XY";

// A non-empty part of the code text (compared as written).
bool isPasswordCode(const QString& value);
// The preset password of a code "1" to "5"; "" for any other code.
QString presetPassword(const QString& code);

// Takes the arguments (without the program's name) into declRunParam and the four run
// parameter fields.
void takeRunParameters(MainState& state, const QStringList& arguments);

// The argument (from 0, without the program's name) that holds the password of the
// CONNECT line the arguments make or fill, or -1: the second of "USER PW ALIAS", the
// third of "CONNECT USER PW ALIAS" and of "@FILE USER PW ALIAS". The arguments of any
// other batch command (registered, or carried out by the main window) hold none.
int passwordArgument(const QStringList& arguments);

// The file name after "@" in the first argument, or "" when it does not begin with "@".
QString commandFileName(const MainState& state);

// The command lines of the run parameters: the lines of the command file for "@FILE",
// else the one line of the four arguments joined by blanks, with "CONNECT " in front
// when `connectForm` is set and the second argument is a password code. Nothing when
// the command file cannot be read; no lines without arguments.
std::optional<QStringList> commandLines(const MainState& state, bool connectForm);

// Handles the second parameter of a CONNECT line: audit mode (p_ScriptAudit, cleared
// first), a password code, or, on the first CONNECT line only, a literal password
// (into connPassword and connPasswordUtil). connUser and connServer must already be
// those of the line.
void takePasswordCode(MainState& state, const QString& value, bool firstConnect);

// Takes what start-up takes from the command lines: every LANGUAGE line sets
// currLanguage (the last wins); the first CONNECT line sets connUser, connServer, the
// password and pAutoG, its empty parameters filled from the arguments when the lines
// come from a command file. pAutoG is cleared first.
void takeStartupLines(MainState& state, const QStringList& lines);

// The first argument begins with "@MU_" (in any case).
bool asksForHostedRun(const MainState& state);

}  // namespace shell
