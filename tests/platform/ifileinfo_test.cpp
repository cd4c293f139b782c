/*
 * Checks TIFileInfo, which finds a version block (a marker followed by NUL-terminated name/value
 * pairs) in a file and derives version, release and build strings from its file version. When the
 * ELF section headers validly name the version section, the block is read from that section.
 * Otherwise a scan of the file's bytes takes the first block found. A missing file, or one without
 * a block, reports the no-info text in every field, while the file date comes from the
 * modification time. The Elf helper builds small 64-bit ELF images in memory so that each header
 * check can be broken on its own.
 */
#include "platform/ifileinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <cstring>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

using FileInfo = testsupport::TempFolders;

// This is the text of every field when no block is found; aiVersion of such a file joins two
// copies with a dot, as the cases below expect.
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
    // A block that is present gives an empty string for an empty or absent name, unlike the
    // no-info text of a file without any block.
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
    // The bytes end with only the first part of the marker, which must not count as a block; 22 is
    // the text's length without its terminating NUL.
    const QString path = writeConfigFile("plain.bin", QByteArray("no block here\x7FPLSQLED-", 22));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A fixed modification time lets the date be compared exactly further down.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2015, 3, 2), QTime(14, 5, 9)), QFileDevice::FileModificationTime));
    }
    // The missing file and the blockless file must look the same in every text field.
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
    // A missing file has no modification time, so its date is invalid.
    EXPECT_FALSE(TIFileInfo(configDir() + "/missing.exe").aiFileDate().isValid());
}

TEST_F(FileInfo, ABlockAnywhereInAFileIsFound)
{
    // The 5000 filler bytes put the marker far from offset zero, so only a scan of the whole file
    // finds it.
    QByteArray bytes(5000, 'x');
    bytes += '\x7F';
    bytes += "PLSQLED-";
    bytes += "VERSIONINFO";
    bytes += '\x01';
    // Names and values alternate, each ending in NUL; the Comments value is UTF-8 and must come
    // back as one character.
    static const char pairs[] = "FileVersion\0" "6.1.0.12\0" "ProductVersion\0" "6.1\0" "Comments\0" "š\0";
    bytes += QByteArray(pairs, sizeof pairs);  // the array's own NUL is the empty name
    bytes += QByteArray(100, '\0');
    const QString path = writeConfigFile("other.exe", bytes);
    TIFileInfo info(path);
    EXPECT_EQ(info.aiFileVersion(), "6.1.0.12");
    // ProductVersion 6.1 differs from the file version, yet the derived parts still follow
    // FileVersion 6.1.0.12.
    EXPECT_EQ(info.aiVersion(), "6.01");
    EXPECT_EQ(info.aiBuild(), "12");
    EXPECT_EQ(info.aiComments(), QString::fromUtf8("š"));
    EXPECT_EQ(info.aiCompanyName(), "");  // a name the block lacks
}

// A version block holding the file version.
QByteArray block(const char* fileVersion)
{
    // The name is taken with 12 bytes and the value with strlen + 1 so that both keep their NUL;
    // the NUL appended last is the empty name that ends the list.
    QByteArray bytes("\x7FPLSQLED-VERSIONINFO\x01");
    bytes += QByteArray("FileVersion", 12) + QByteArray(fileVersion, qsizetype(std::strlen(fileVersion)) + 1);
    return bytes + '\0';
}

// A small ELF file of this machine as the linker writes one: the header, some bytes,
// the sections (name, bytes), their name table and the section headers.
struct Elf {
    // This is written to the file as raw bytes, so its fields are in host byte order, matching the
    // EI_DATA chosen in the constructor.
    Elf64_Ehdr header{};
    // These bytes sit between the ELF header and the first section, where the scan can find a
    // block of their own.
    QByteArray before;
    // The name table is appended as the last entry; its bytes stay empty because names holds its
    // contents.
    QList<std::pair<QByteArray, QByteArray>> sections;
    // Index 0 is the null header, so section i is described by headers[i + 1]; for example
    // headers[2] is the second named section.
    QList<Elf64_Shdr> headers;
    QByteArray names;

    // The layout is the ELF header, the leading bytes, each section's contents in order, the name
    // table as the last section, and then the section headers at e_shoff.
    Elf(const QByteArray& leading, const QList<std::pair<QByteArray, QByteArray>>& named) : before(leading)
    {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_shentsize = sizeof(Elf64_Shdr);
        sections = named;
        sections.append({QByteArray(".shstrtab"), QByteArray()});
        names = QByteArray(1, '\0');
        headers.append(Elf64_Shdr{});  // the null section
        // Contents start right after the 64-byte header and the leading bytes: with L leading
        // bytes, the first section sits at 64 + L and a following 500-byte one at 64 + L + 500.
        quint64 at = sizeof header + before.size();
        for (const auto& [name, bytes] : sections) {
            Elf64_Shdr sh{};
            // sh_name is the offset of the name in the table, which starts with the empty name at
            // 0, so the first section's name is at 1.
            sh.sh_name = quint32(names.size());
            sh.sh_type = SHT_PROGBITS;
            sh.sh_offset = at;
            names += name + '\0';
            headers.append(sh);
        }
        // The name table's size is only known once the first loop has added every name, so offsets
        // and sizes are set in this second pass.
        for (qsizetype i = 0; i < sections.size(); ++i) {
            headers[i + 1].sh_offset = at;
            // The last entry is the name table itself, whose size comes from names rather than
            // from its empty contents.
            const qsizetype size = i + 1 < sections.size() ? sections[i].second.size() : names.size();
            headers[i + 1].sh_size = quint64(size);
            at += quint64(size);
        }
        // The section headers follow everything else, so e_shoff is the running offset after the
        // name table.
        header.e_shoff = at;
        header.e_shnum = quint16(headers.size());
        // The name table is the last header, after the null header and every named section.
        header.e_shstrndx = quint16(headers.size() - 1);
    }

    QByteArray bytes() const
    {
        QByteArray file(reinterpret_cast<const char*>(&header), sizeof header);
        file += before;
        // The loop stops before the last entry, because the name table's bytes are appended next
        // from names.
        for (qsizetype i = 0; i + 1 < sections.size(); ++i)
            file += sections[i].second;
        file += names;
        for (const Elf64_Shdr& sh : headers)
            file += QByteArray(reinterpret_cast<const char*>(&sh), sizeof sh);
        return file;
    }
};

// A program file names the section of its block: that block is read, even when the
// file's bytes hold another before it. Headers that do not describe such a section
// inside the file leave the scan of the bytes, which finds the first block.
TEST_F(FileInfo, AProgramsVersionSectionHoldsItsBlock)
{
    // headers[2] and sections[1] are the version section. Each change breaks one condition on the
    // way to that section and must fall back to the scan, which finds the leading block's
    // 6.1.0.12. Only the intact image yields the section's 7.2.0.3.
    const struct {
        const char* name;
        std::function<void(Elf&)> change;
        const char* version;
    } cases[] = {
        {"as linked", [](Elf&) {}, "7.2.0.3"},
        {"section of another name", [](Elf& e) { e.names.replace(".plsqled_version", ".plsqled_versiom"); }, "6.1.0.12"},
        {"section headers past the end", [](Elf& e) { e.header.e_shoff += 1u << 20; }, "6.1.0.12"},
        {"section headers of another size", [](Elf& e) { e.header.e_shentsize = sizeof(Elf32_Shdr); }, "6.1.0.12"},
        {"name table out of range", [](Elf& e) { e.header.e_shstrndx = e.header.e_shnum; }, "6.1.0.12"},
        {"name past the name table", [](Elf& e) { e.headers[2].sh_name = 1u << 30; }, "6.1.0.12"},
        {"section past the end", [](Elf& e) { e.headers[2].sh_offset = ~quint64(0) - 4; }, "6.1.0.12"},
        {"section longer than the file", [](Elf& e) { e.headers[2].sh_size = 1u << 30; }, "6.1.0.12"},
        {"section without file bytes", [](Elf& e) { e.headers[2].sh_type = SHT_NOBITS; }, "6.1.0.12"},
        {"section without a block", [](Elf& e) { e.sections[1].second = QByteArray(64, 'x'); }, "6.1.0.12"},
        {"32-bit class", [](Elf& e) { e.header.e_ident[EI_CLASS] = ELFCLASS32; }, "6.1.0.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading block lies before every section, so a scan always finds it first and only
        // the section path can return 7.2.0.3.
        Elf elf(QByteArray(300, 'c') + block("6.1.0.12"), {{".text", QByteArray(500, '\x90')},
                                                          {".plsqled_version", block("7.2.0.3")},
                                                          {".data", QByteArray(40, 'd')}});
        c.change(elf);
        const QByteArray bytes = elf.bytes();
        EXPECT_EQ(TIFileInfo(writeConfigFile("program", bytes)).aiFileVersion(), c.version);
        // Cut short: not even the header, or without the section headers.
        EXPECT_EQ(TIFileInfo(writeConfigFile("program", bytes.first(40))).aiFileVersion(), noInfo);
        // There are five section headers (the null one, three sections and the name table), so
        // this cuts all of them plus the last byte of the name table, leaving only the scan.
        EXPECT_EQ(TIFileInfo(writeConfigFile("program", bytes.chopped(sizeof(Elf64_Shdr) * 5 + 1))).aiFileVersion(),
                  "6.1.0.12");
    }
}

}  // namespace
