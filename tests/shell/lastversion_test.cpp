// The last-version store: entries per alias and user in VER_LAST.
#include "platform/inifile.h"
#include "shell/lastversion.h"
#include "shell/settings.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

TEST(LastVersionStore, Entries)
{
    const QString tail220 = [] {
        QString t;
        for (int i = 0; i < 11; ++i)
            t += QString("#DB%1/U/VERSIONS_%1#").arg(i, 2, 10, QChar(u'0'));  // 20 characters each
        return t;
    }();
    const struct {
        QString list;
        const char* alias;
        const char* user;
        const char* ver;
        std::optional<QString> expected;  // nothing: unchanged and not written
    } cases[] = {
        // A pair without an entry: appended, the list kept as it stands.
        {"", "qpn", "vlmr", "V1", "#QPN/VLMR/V1#"},
        {"#other/x/v#", "QPN", "VLMR", "V1", "#other/x/v##QPN/VLMR/V1#"},
        // A new version for the pair: the old entry goes, the new one ends the list.
        {"#QPN/VLMR/V1##DB2/KORNAB/V7#", "QPN", "VLMR", "V2", "#DB2/KORNAB/V7##QPN/VLMR/V2#"},
        {"#a/b/c##QPN/VLMR/V1##d/e/f#", "QPN", "VLMR", "V2", "#A/B/C##D/E/F##QPN/VLMR/V2#"},
        {"#QPN/VLMR/V1#", "QPN", "VLMR", "V2", "#QPN/VLMR/V2#"},
        // The same entry: nothing changes. A version in small letters is never found in
        // the upper-cased list, so it is stored again.
        {"#QPN/VLMR/V2##X/Y/Z#", "QPN", "VLMR", "V2", std::nullopt},
        {"#QPN/VLMR/v2##X/Y/Z#", "QPN", "VLMR", "v2", "#X/Y/Z##QPN/VLMR/v2#"},
        // Of the entries after a replaced one, whole entries up to 200 characters stay.
        {"#QPN/VLMR/V1#" + tail220, "QPN", "VLMR", "V2", tail220.left(200) + "#QPN/VLMR/V2#"},
        // A cut at 200 characters would split the tenth entry: it goes whole.
        {"#QPN/VLMR/V1##AB/U/V#" + tail220, "QPN", "VLMR", "V2", "#AB/U/V#" + tail220.left(180) + "#QPN/VLMR/V2#"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::withLastVer(c.list, c.alias, c.user, c.ver), c.expected) << c.list.toStdString();
    }
}

TEST(LastVersionStore, Lookup)
{
    const QString list = "#db1/vlmr/v1.2##DB2/VLMR/V9##DB1/KORNAB/K3";
    EXPECT_EQ(shell::lastVerOf(list, "DB1", "VLMR"), "V1.2");
    EXPECT_EQ(shell::lastVerOf(list, "db2", "vlmr"), "V9");
    EXPECT_EQ(shell::lastVerOf(list, "DB1", "KORNAB"), "K3") << "to the end without a closing #";
    EXPECT_EQ(shell::lastVerOf(list, "DB3", "VLMR"), "");
    EXPECT_EQ(shell::lastVerOf(list, "DB", "VLMR"), "") << "the whole alias";
}

using LastVersionFile = testsupport::TempFolders;

TEST_F(LastVersionFile, StoredAtOnceAndOnlyWhenItChanges)
{
    MainState state;
    state.connServer = "db1";
    state.connUser = "VLMR";
    EXPECT_TRUE(shell::ShraniLastVer(state, "V1"));
    EXPECT_EQ(state.currLastVer, "#DB1/VLMR/V1#");
    platform::IniFile ini(shell::kMonitorIni);
    EXPECT_EQ(ini.readString(shell::kSectionPlSql, "VER_LAST", "?"), "#DB1/VLMR/V1#");
    EXPECT_EQ(shell::GetLastVer(state), "V1");

    // The same entry writes nothing: a value changed behind the store's back stays.
    ini.writeString(shell::kSectionPlSql, "VER_LAST", "changed");
    EXPECT_TRUE(shell::ShraniLastVer(state, "V1"));
    EXPECT_EQ(ini.readString(shell::kSectionPlSql, "VER_LAST", "?"), "changed");
}

}  // namespace
