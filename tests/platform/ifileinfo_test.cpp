#include "platform/ifileinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

using FileInfo = testsupport::TempFolders;

const QString noInfo = "No file info.";

TEST(VersionParts, FormattingRules)
{
    const struct { const char* fileVersion; const char* productVersion; QString version, release, build; } cases[] = {
        {"6.1.0.12", "6.1.0.12", "6.01", "0", "12"},
        {"6", "6", "", "", ""},
        {"6.10.3", "x", "6.10", "3", ""},
        {"6.123.1.2", "x", "6.123", "1", "2"},
        {"0.1.0.1", "0.1.0.1", "0.01", "0", "1"},
        {"6..0.12", "x", "", "0", "12"},
        {"", "", "", "", ""},
        {"6.1.0.12", "No file info.", noInfo + "." + noInfo, noInfo, noInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        EXPECT_EQ(TIFileInfo::versionOf(c.fileVersion, c.productVersion), c.version);
        EXPECT_EQ(TIFileInfo::releaseOf(c.fileVersion, c.productVersion), c.release);
        EXPECT_EQ(TIFileInfo::buildOf(c.fileVersion, c.productVersion), c.build);
    }
}

TEST(VersionBlock, ReadBackFromTheProgramThatEmbedsIt)
{
    TIFileInfo info(QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.FsFileName, QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.aiFileVersion(), "0.1.0.1");
    EXPECT_EQ(info.aiProductVersion(), "0.1.0.1");
    EXPECT_EQ(info.aiProductName(), "plsqled");
    EXPECT_EQ(info.aiInternalName(), "plsqled");
    EXPECT_EQ(info.aiOriginalFilename(), "plsqled");
    EXPECT_FALSE(info.aiCompanyName().isEmpty());
    EXPECT_FALSE(info.aiFileDescription().isEmpty());
    EXPECT_FALSE(info.aiLegalCopyright().isEmpty());
    EXPECT_FALSE(info.aiComments().isEmpty());
    EXPECT_EQ(info.aiLegalTrademarks(), "");
    EXPECT_EQ(info.aiVersion(), "0.01");
    EXPECT_EQ(info.aiRelease(), "0");
    EXPECT_EQ(info.aiBuild(), "1");
    EXPECT_TRUE(info.aiFileDate().isValid());
    EXPECT_FALSE(info.aiFileDateString().isEmpty());
    EXPECT_FALSE(info.aiFileTimeString().isEmpty());
}

TEST_F(FileInfo, AFileWithoutABlockHasNoFileInfo)
{
    const QString path = writeConfigFile("plain.bin", QByteArray("no block here\x7FPLSQLED-", 22));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2015, 3, 2), QTime(14, 5, 9)), QFileDevice::FileModificationTime));
    }
    for (const QString& name : {path, configDir() + "/missing.exe"}) {
        TIFileInfo info(name);
        for (const QString& field : {info.aiCompanyName(), info.aiFileDescription(), info.aiFileVersion(),
                                     info.aiInternalName(), info.aiLegalCopyright(), info.aiLegalTrademarks(),
                                     info.aiOriginalFilename(), info.aiProductName(), info.aiProductVersion(),
                                     info.aiComments(), info.aiRelease(), info.aiBuild()})
            EXPECT_EQ(field, noInfo) << name.toStdString();
        EXPECT_EQ(info.aiVersion(), noInfo + "." + noInfo);
    }
    EXPECT_EQ(TIFileInfo(path).aiFileDate(), QDateTime(QDate(2015, 3, 2), QTime(14, 5, 9)));
    EXPECT_FALSE(TIFileInfo(configDir() + "/missing.exe").aiFileDate().isValid());
}

TEST_F(FileInfo, ABlockAnywhereInAFileIsFound)
{
    QByteArray bytes(5000, 'x');
    bytes += '\x7F';
    bytes += "PLSQLED-";
    bytes += "VERSIONINFO";
    bytes += '\x01';
    static const char pairs[] = "FileVersion\0" "6.1.0.12\0" "ProductVersion\0" "6.1\0" "Comments\0" "š\0";
    bytes += QByteArray(pairs, sizeof pairs);  // the array's own NUL is the empty name
    bytes += QByteArray(100, '\0');
    const QString path = writeConfigFile("other.exe", bytes);
    TIFileInfo info(path);
    EXPECT_EQ(info.aiFileVersion(), "6.1.0.12");
    EXPECT_EQ(info.aiVersion(), "6.01");
    EXPECT_EQ(info.aiBuild(), "12");
    EXPECT_EQ(info.aiComments(), QString::fromUtf8("š"));
    EXPECT_EQ(info.aiCompanyName(), "");  // a name the block lacks
}

}  // namespace
