#pragma once
// The last-version store: per database alias and user, the name of the last version
// script that was run. The list is the main state's currLastVer (MONITOR.INI [PL/SQL]
// VER_LAST): entries written back to back, each "#" alias "/" user "/" version "#".
// The key of an entry is "#" alias "/" user "/" in upper case; entries are looked up
// in the upper-cased list. The table utilities window offers the two operations as
// TfmtableUtil::ShraniLastVer and GetLastVer; they need no window.
#include "shell/mainstate.h"

#include <QString>
#include <optional>

namespace shell {

// The list with `ver` as the last version of the alias and user: the pair's old entry
// removed, the entries that followed it kept (whole entries, up to 200 characters of
// them), the new entry at the end; the kept part is upper-cased, `ver` stays as given.
// A pair without an entry gets one appended to the list as it stands. Nothing when the
// very same entry (same case) is stored already.
std::optional<QString> withLastVer(const QString& list, const QString& alias, const QString& user, const QString& ver);

// The version stored for the alias and user, upper-cased; empty when there is none.
QString lastVerOf(const QString& list, const QString& alias, const QString& user);

// Stores `ver` for connServer and connUser in currLastVer and writes VER_LAST at once;
// nothing is written when the entry is stored already. A failed write is reported
// (reportSettingsNotWritten) and gives false.
bool ShraniLastVer(MainState& state, const QString& ver);
// The version stored for connServer and connUser.
QString GetLastVer(const MainState& state);

}  // namespace shell
