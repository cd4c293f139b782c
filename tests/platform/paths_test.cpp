#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/testenv.h"

using namespace platform;

namespace {

class Paths : public testsupport::TempFolders {
protected:
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

// The fixture's own configDir()/dataDir() name the folders it made; the tests
// below call the platform's functions, which must agree with them.
TEST_F(Paths, FoldersFollowTheEnvironmentAtEachCall)
{
    EXPECT_EQ(platform::configDir(), configDir());
    EXPECT_EQ(platform::dataDir(), dataDir());
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/elsewhere");
    EXPECT_EQ(platform::configDir(), "/elsewhere/plsqled");
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(platform::configDir(), QDir::homePath() + "/.config/plsqled");
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform::configDir(), QDir::homePath() + "/.config/plsqled");
    qputenv("XDG_CONFIG_HOME", old);
}

TEST_F(Paths, FilesBesideTheProgramLiveInTheConfigurationFolder)
{
    EXPECT_EQ(besideProgram("instance.txt"), platform::configDir() + "/instance.txt");
    EXPECT_EQ(besideProgram(""), platform::configDir() + "/");
    touch(platform::configDir() + "/vecinstalacij");
    EXPECT_EQ(besideProgram("vecInstalacij"), platform::configDir() + "/vecinstalacij");
}

TEST_F(Paths, BareNames)
{
    struct Case { const char* name; bool bare; } cases[] = {
        {"MONITOR.INI", true}, {"a b.txt", true}, {"", false}, {"C:x.ini", false},
        {"dir/x.ini", false}, {"dir\\x.ini", false}, {"/x.ini", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isBareFileName(c.name), c.bare) << c.name;
}

TEST_F(Paths, WindowsPathsMapBelowTheDataFolder)
{
    const QString drives = platform::dataDir() + "/drives";
    struct Case { const char* windows; QString local; } cases[] = {
        {"C:\\PLSQL\\a.sql", drives + "/c/PLSQL/a.sql"},
        {"d:/x/y.txt", drives + "/d/x/y.txt"},
        {"E:\\mixed/sep\\arated", drives + "/e/mixed/sep/arated"},
        {"F:\\dir\\", drives + "/f/dir/"},
        {"G:\\\\double\\\\sep", drives + "/g/double/sep"},
        {"H:", drives + "/h"},
        {"H:\\", drives + "/h/"},
        {"I:rel.sql", drives + "/i/rel.sql"},
        {"/tmp/linux/path.sql", "/tmp/linux/path.sql"},
        {"\\tmp\\back", "/tmp/back"},
        {"rel\\dir/file.sql", "rel/dir/file.sql"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localPath(c.windows), c.local) << c.windows;
}

TEST_F(Paths, AnExistingNameDifferingOnlyInCaseIsFound)
{
    const QString drives = platform::dataDir() + "/drives";
    touch(drives + "/c/PlSql/Work/Pck_A.sql");
    EXPECT_EQ(localPath("C:\\PLSQL\\WORK\\PCK_A.SQL"), drives + "/c/PlSql/Work/Pck_A.sql");
    // A missing file in an existing folder keeps its name; the folders are matched.
    EXPECT_EQ(localPath("c:\\plsql\\work\\new.sql"), drives + "/c/PlSql/Work/new.sql");
    // Below a missing folder nothing is matched.
    EXPECT_EQ(localPath("C:\\none\\work\\PCK_A.SQL"), drives + "/c/none/work/PCK_A.SQL");
    // The exact name wins over a case variant.
    touch(drives + "/c/PlSql/Work/PCK_A.SQL");
    EXPECT_EQ(localPath("C:\\plsql\\work\\PCK_A.SQL"), drives + "/c/PlSql/Work/PCK_A.SQL");
}

TEST_F(Paths, RelativePathsStayRelativeToTheCurrentFolder)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(platform::dataDir()));
    touch(platform::dataDir() + "/Scripts/One.SQL");
    EXPECT_EQ(localPath("scripts\\one.sql"), "Scripts/One.SQL");
    EXPECT_TRUE(QFileInfo::exists(localPath("SCRIPTS/ONE.sql")));
    QDir::setCurrent(old);
}

TEST_F(Paths, WritingCreatesTheMissingFolders)
{
    const QString path = localPathForWrite("X:\\new\\deep\\f.txt");
    EXPECT_EQ(path, platform::dataDir() + "/drives/x/new/deep/f.txt");
    EXPECT_TRUE(QFileInfo(platform::dataDir() + "/drives/x/new/deep").isDir());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Paths, WindowsLookingPathsRoundTripForDisplay)
{
    for (const char* p : {"C:\\PLSQL\\a.sql", "D:\\dir\\", "E:\\x"})
        EXPECT_EQ(displayPath(localPath(p)), p);
    EXPECT_EQ(displayPath("/home/u/a.sql"), "/home/u/a.sql");
    EXPECT_EQ(displayPath(platform::dataDir() + "/drives/ab/x"), platform::dataDir() + "/drives/ab/x");
    EXPECT_EQ(displayPath(platform::dataDir() + "/other"), platform::dataDir() + "/other");
}

}  // namespace
