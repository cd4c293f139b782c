/*
 * Checks IniFile. It resolves a name against the configuration folder, or against a folder mapped
 * from a Windows drive, and reads values from the first section and key that match after trimming,
 * without case. Reads reuse a parse yet notice every change of the file, while a snapshot keeps
 * the contents it saw. Writes and deletes rewrite the file while keeping the bytes, line ends and
 * encoding of the lines they leave alone. They refuse what cannot stay on one line, and raw
 * strings go through an escaped form so any text round-trips. Files of the configuration folder
 * end up readable by their owner only.
 */
#include "platform/inifile.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/testenv.h"

using platform::IniFile;

namespace {

class Ini : public testsupport::TempFolders {
protected:
    // A missing file gives a marker that no expected content equals, so the comparison fails
    // instead of matching empty bytes.
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// Mixes CR LF lines, a ';' comment, a '#' line, blank lines and blanks around '=' so the round
// trip can show that each one survives.
const QByteArray monitorIni =
    "; settings\r\n"
    "[PL/SQL]\r\n"
    "CURR_DIR=D:\\PLSQL\\\r\n"
    "CURR_DATE_FORMAT = DD.MM.YYYY \r\n"
    "\r\n"
    "[MONITOR]\r\n"
    "CURR_SHRANI=N\r\n"
    "# not a comment to the profile rules, just a line\r\n"
    "\r\n"
    "[ALIAS]\r\n"
    "CURR_VELMORA_DIR=C:\\VELMORA\\\r\n";

TEST_F(Ini, PlSqlSectionRoundTripKeepsEverythingElse)
{
    const QString path = writeConfigFile("MONITOR.INI", monitorIni);
    IniFile ini("MONITOR.INI");
    EXPECT_EQ(ini.path(), path);
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_DIR", "x"), "D:\\PLSQL\\");
    // An existing key is rewritten on its own line.
    ASSERT_TRUE(ini.writeString("PL/SQL", "CURR_DIR", "E:\\NEW\\"));
    // A new key in an existing section goes after that section's last non-blank line, ahead of the
    // blank separator.
    ASSERT_TRUE(ini.writeString("PL/SQL", "CURR_USER", "VLMR"));
    ASSERT_TRUE(ini.writeString("MONITOR", "CURR_SHRANI", "ECM1"));
    // A missing section is appended at the end with the file's CR LF line ends.
    ASSERT_TRUE(ini.writeString("SELECTED", "S_STEVILO", "0"));
    EXPECT_EQ(bytes(path),
              "; settings\r\n"
              "[PL/SQL]\r\n"
              "CURR_DIR=E:\\NEW\\\r\n"
              "CURR_DATE_FORMAT = DD.MM.YYYY \r\n"
              "CURR_USER=VLMR\r\n"
              "\r\n"
              "[MONITOR]\r\n"
              "CURR_SHRANI=ECM1\r\n"
              "# not a comment to the profile rules, just a line\r\n"
              "\r\n"
              "[ALIAS]\r\n"
              "CURR_VELMORA_DIR=C:\\VELMORA\\\r\n"
              "[SELECTED]\r\n"
              "S_STEVILO=0\r\n");
}

TEST_F(Ini, NamesMatchWithoutCaseAndTheFirstMatchWins)
{
    writeConfigFile("monitor.ini",
                    "[pl/sql]\nCurr_User=first\ncurr_user=second\n[PL/SQL]\nCURR_USER=third\nOTHER=x\n");
    IniFile ini("MONITOR.INI");
    // The file is found under its lowercase name although it was asked for in uppercase.
    EXPECT_EQ(ini.path(), configDir() + "/monitor.ini");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "d"), "first");
    EXPECT_EQ(ini.readString(" Pl/Sql ", " CURR_USER", "d"), "first");  // names are trimmed
    // OTHER is only in the second [PL/SQL]; because the first matching section is the only one
    // searched, the default comes back.
    EXPECT_EQ(ini.readString("PL/SQL", "OTHER", "d"), "d");       // only the first section counts
    ASSERT_TRUE(ini.writeString("Pl/Sql", "CURR_USER", "new"));
    // Only the first key's value changes, and its name keeps the file's spelling Curr_User.
    EXPECT_EQ(bytes(ini.path()),
              "[pl/sql]\nCurr_User=new\ncurr_user=second\n[PL/SQL]\nCURR_USER=third\nOTHER=x\n");
}

// The file is parsed once for the reads that follow, yet every change reaches the next
// read: a write of this program, another program's write in place (also of the same
// size), the file removed and made again, a file of another name.
TEST_F(Ini, ReadsFollowEveryChangeOfTheFile)
{
    const QString path = writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=AAAA\r\n");
    const IniFile ini("MONITOR.INI");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "AAAA");

    // A second IniFile writes, changing the file behind the first object's parse.
    ASSERT_TRUE(IniFile("MONITOR.INI").writeString("PL/SQL", "CURR_USER", "BBBB"));
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "BBBB");
    {
        // The rewrite keeps the file's length, so the change must be noticed even though the size
        // is the same.
        QFile inPlace(path);
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        const QByteArray before = inPlace.readAll();
        inPlace.seek(0);
        inPlace.write(QByteArray(before).replace("BBBB", "CCCC"));
    }
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "CCCC") << "same size, written in place";
    ASSERT_TRUE(QFile::remove(path));
    // Once the file is removed, every key reads as its default.
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "-");
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=DDDD\r\n[ALIAS]\r\nCURR_VELMORA_DIR=X\r\n");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "DDDD");
    EXPECT_EQ(ini.readString(" alias ", "curr_velmora_dir", "-"), "X");
    writeConfigFile("PL_SQL.INI", "[PL/SQL]\r\nCURR_USER=EEEE\r\n");
    EXPECT_EQ(IniFile("PL_SQL.INI").readString("PL/SQL", "CURR_USER", "-"), "EEEE");
    // Reading another file in between leaves this object's answers about MONITOR.INI unchanged.
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_USER", "-"), "DDDD");
}

// A snapshot answers every read from the file as it was when taken; its writes still
// reach the file.
TEST_F(Ini, ASnapshotReadsTheFileAsItWasTaken)
{
    const QString path = writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=AAAA\r\nCURR_MIN_TOP= 12x\r\n");
    // The snapshot is taken through a lowercase name and keeps the contents parsed at this moment.
    const IniFile taken = IniFile("monitor.ini").snapshot();
    ASSERT_TRUE(IniFile("MONITOR.INI").writeString("PL/SQL", "CURR_USER", "BBBB"));
    EXPECT_EQ(taken.readString(" pl/sql ", "curr_user", "-"), "AAAA");
    // " 12x" reads as 12: leading blanks are dropped and digits are read up to the first
    // non-digit.
    EXPECT_EQ(taken.readInteger("PL/SQL", "CURR_MIN_TOP", 0), 12);
    EXPECT_EQ(taken.readString("PL/SQL", "CURR_DIR", "-"), "-");
    // A snapshot of a snapshot keeps the contents it was taken from, not the current file.
    EXPECT_EQ(taken.snapshot().readString("PL/SQL", "CURR_USER", "-"), "AAAA");
    // A copy of the snapshot writes to the file, and the other object's BBBB stays there, so the
    // write goes to the current file and not to the kept contents.
    IniFile writer = taken;
    ASSERT_TRUE(writer.writeString("PL/SQL", "CURR_DIR", "D"));
    EXPECT_EQ(IniFile("MONITOR.INI").readString("PL/SQL", "CURR_DIR", "-"), "D");
    EXPECT_EQ(IniFile("MONITOR.INI").readString("PL/SQL", "CURR_USER", "-"), "BBBB");

    // Of a missing file: every default, also once the file is there.
    ASSERT_TRUE(QFile::remove(path));
    // This snapshot is taken while the file is missing, so it keeps answering defaults after the
    // file appears.
    const IniFile none = IniFile("MONITOR.INI").snapshot();
    writeConfigFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=CCCC\r\n");
    EXPECT_EQ(none.readString("PL/SQL", "CURR_USER", "-"), "-");
    EXPECT_EQ(IniFile("MONITOR.INI").readString("PL/SQL", "CURR_USER", "-"), "CCCC");
}

TEST_F(Ini, ValuesAreTakenVerbatimButForSurroundingBlanks)
{
    // Nothing inside a value is special: there are no inline comments, quotes stay and only the
    // first '=' splits. Spaces and tabs around the key and the value are trimmed.
    writeConfigFile("T.INI",
                    "[S]\n"
                    "LIST=PROCEDURE,FUNCTION,PACKAGE BODY\n"
                    "HASH=#not a comment ; nor this\n"
                    "QUOTED=\"quoted\" 'too'\n"
                    "EQ=a=b==c\n"
                    "PATH=PCK_A.SQL/D:\\PLSQL\\/2015.03.02 14:05:09\n"
                    "  SPACED  =  two words  \n"
                    "TABS\t=\tx\t\n"
                    "EMPTY=\n"
                    "NOEQUALS\n"
                    "=nokey\n"
                    "UTF=šžč\n");
    IniFile ini("t.ini");
    // "spaced" finds "  SPACED  " by trimming and ignoring case; a line without '=' and a line
    // with an empty key both give the default.
    struct Case { const char* key; QString value; } cases[] = {
        {"LIST", "PROCEDURE,FUNCTION,PACKAGE BODY"},
        {"HASH", "#not a comment ; nor this"},
        {"QUOTED", "\"quoted\" 'too'"},
        {"EQ", "a=b==c"},
        {"PATH", "PCK_A.SQL/D:\\PLSQL\\/2015.03.02 14:05:09"},
        {"spaced", "two words"},
        {"TABS", "x"},
        {"EMPTY", ""},
        {"NOEQUALS", "default"},
        {"", "default"},
        {"UTF", QString::fromUtf8("šžč")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString("S", c.key, "default"), c.value) << c.key;
}

TEST_F(Ini, MissingFileSectionOrKeyGiveTheDefault)
{
    IniFile missing("NONE.INI");
    EXPECT_EQ(missing.readString("PL/SQL", "CURR_DIR", "def"), "def");
    EXPECT_EQ(missing.readInteger("PL/SQL", "CURR_MIN_TOP", 7), 7);
    // KEY sits before any section header, so no section, not even the empty name, reaches it.
    writeConfigFile("A.INI", "KEY=before any section\n[A]\nK=1\n");
    IniFile ini("A.INI");
    EXPECT_EQ(ini.readString("B", "K", "def"), "def");
    EXPECT_EQ(ini.readString("A", "X", "def"), "def");
    EXPECT_EQ(ini.readString("", "KEY", "def"), "def");
}

TEST_F(Ini, IntegersReadTheLeadingDigits)
{
    // Blanks are skipped, then one sign and digits are read up to the first non-digit, so 12abc
    // gives 12 and 0x1F gives 0. Without any digit the default comes back, and values out of range
    // stop at the int limits.
    struct Case { const char* text; int value; } cases[] = {
        {"300", 300}, {"  42  ", 42}, {"-15", -15}, {"+8", 8}, {"12abc", 12}, {"0x1F", 0},
        {"abc", -1}, {"", -1}, {"-", -1}, {"- 5", -1}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}, {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::parseInteger(c.text, -1), c.value) << c.text;
    writeConfigFile("N.INI", "[PL/SQL]\nCURR_MIN_TOP=2000\nBAD=x\n");
    IniFile ini("N.INI");
    EXPECT_EQ(ini.readInteger("PL/SQL", "curr_min_top", 0), 2000);
    // "x" has no digits, so readInteger gives its default 5.
    EXPECT_EQ(ini.readInteger("PL/SQL", "BAD", 5), 5);
    ASSERT_TRUE(ini.writeInteger("PL/SQL", "CURR_EDIT_WIDTH", -3));
    EXPECT_EQ(ini.readInteger("PL/SQL", "CURR_EDIT_WIDTH", 0), -3);
}

TEST_F(Ini, ANewFileGetsItsFolderAndCrLfLineEnds)
{
    // With the configuration folder removed, the write must create both the folder and a file
    // using CR LF line ends.
    QDir(configDir()).removeRecursively();
    IniFile ini("PL_SQL.INI");
    ASSERT_TRUE(ini.writeString("EDITPL", "HFILE1", "A.SQL/D:\\X\\/2015.03.02 14:05:09"));
    EXPECT_EQ(bytes(configDir() + "/PL_SQL.INI"), "[EDITPL]\r\nHFILE1=A.SQL/D:\\X\\/2015.03.02 14:05:09\r\n");
}

TEST_F(Ini, FullPathsAndWindowsPathsAreUsedAsGiven)
{
    // A drive path maps to drives/<lowercase letter> under the data folder, with the rest of the
    // path kept.
    IniFile ini("C:\\VELMORA\\TNSNAMES.INI");
    EXPECT_EQ(ini.path(), dataDir() + "/drives/c/VELMORA/TNSNAMES.INI");
    ASSERT_TRUE(ini.writeString("ALIAS", "PROD", "sim:memory"));
    // A lowercase path with forward slashes reaches the same file, so the path parts also match
    // without case.
    EXPECT_EQ(IniFile("c:/velmora/tnsnames.ini").readString("alias", "prod", ""), "sim:memory");
}

TEST_F(Ini, KeysAreAddedAfterTheLastLineOfTheirSectionAndLineEndsKept)
{
    // The last line of A is "; note", so Z goes there with the blank lines below it. The file's
    // final line has no line end, so one is added before W, using "\n" as the file does.
    const QString path = writeConfigFile("L.INI", "[A]\nX=1\n; note\n\n\n[B]\nY=2");
    IniFile ini("L.INI");
    ASSERT_TRUE(ini.writeString("A", "Z", "3"));
    ASSERT_TRUE(ini.writeString("B", "W", "4"));
    EXPECT_EQ(bytes(path), "[A]\nX=1\n; note\nZ=3\n\n\n[B]\nY=2\nW=4\n");
}

TEST_F(Ini, DeletingKeysAndSections)
{
    const QString path = writeConfigFile("D.INI",
                                         "[BAZA_PROD]\r\nVLMR=x\r\nvlmr=y\r\nOTHER=z\r\n\r\n[KEEP]\r\nVLMR=k\r\n"
                                         "[baza_prod]\r\nLATE=1\r\n");
    IniFile ini("D.INI");
    // A read afterwards finds neither VLMR nor vlmr, so every key of that name goes, while KEEP's
    // VLMR stays.
    ASSERT_TRUE(ini.deleteKey("baza_prod", "VLMR"));
    EXPECT_EQ(ini.readString("BAZA_PROD", "VLMR", "gone"), "gone");
    EXPECT_EQ(ini.readString("KEEP", "VLMR", ""), "k");
    // A missing section is not an error.
    ASSERT_TRUE(ini.deleteKey("NOSECTION", "VLMR"));
    // Both sections of that name go, together with the blank line that ended the first of them.
    ASSERT_TRUE(ini.eraseSection("Baza_Prod"));
    EXPECT_EQ(bytes(path), "[KEEP]\r\nVLMR=k\r\n");
    // Deleting from a missing file succeeds and does not create the file.
    ASSERT_TRUE(IniFile("NOFILE.INI").deleteKey("A", "B"));
    EXPECT_FALSE(QFile::exists(configDir() + "/NOFILE.INI"));
}

TEST_F(Ini, WritesThatCannotStandOnOneLineAreRefused)
{
    const QString path = writeConfigFile("R.INI", "[A]\nK=1\n");
    IniFile ini("R.INI");
    // These cases put a line break or NUL in a value, a ']' or a line break in a section, '=' or a
    // leading '[' in a key, or an empty or blank name; each must be refused and the file left as
    // it was.
    struct Case { const char* section; const char* key; QString value; } cases[] = {
        {"A", "K", "two\nlines"}, {"A", "K", "cr\rhere"}, {"A", "K", QString("nul") + QChar(0)},
        {"A]", "K", "v"}, {"A", "K=", "v"}, {"A", "[K", "v"}, {"", "K", "v"}, {"A", " ", "v"},
        {"A\nB", "K", "v"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(bytes(path), "[A]\nK=1\n");
}

TEST_F(Ini, EscapedValuesRoundTripThroughTheFile)
{
    // Covers line breaks, surrounding blanks, NUL and control characters, backslashes, lone
    // surrogates, text beyond the BMP, text that starts like the escape prefix, and the empty
    // string.
    const QString values[] = {
        "plain value",
        "line1\r\nline2",
        "  leading and trailing  ",
        QString("nul") + QChar(0) + "x",
        QString("ctl") + QChar(1) + QChar(0x1F) + QChar(0x7F),
        "back\\slash\\n not an escape",
        "\t",
        " ",
        QString(QChar(0xD800)) + "lone" + QChar(0xDC00),
        QString::fromUtf8("pair 😀 šž"),
        "~esc~looks escaped",
        "trailing tab\t",
        "",
    };
    IniFile ini("BAZA.INI");
    int i = 0;
    for (const QString& v : values)
        ASSERT_TRUE(ini.writeRawString("BAZA_PROD", QString("USER%1").arg(i++), v));
    i = 0;
    // A second object opened by full path reads what the first wrote, so the values really come
    // back from the file.
    IniFile again(configDir() + "/BAZA.INI");
    for (const QString& v : values) {
        const QString key = QString("USER%1").arg(i++);
        EXPECT_EQ(again.readRawString("BAZA_PROD", key, "missing"), v) << key.toStdString();
    }
    EXPECT_EQ(again.readRawString("BAZA_PROD", "NONE", "missing"), "missing");
    // Plain values are stored byte for byte as writeString stores them.
    EXPECT_EQ(again.readString("BAZA_PROD", "USER0", ""), "plain value");
    // A value that needs escaping is stored as ~esc~ followed by backslash escapes, which
    // readString returns unchanged.
    EXPECT_EQ(again.readString("BAZA_PROD", "USER1", ""), "~esc~line1\\r\\nline2");
    EXPECT_EQ(again.readString("BAZA_PROD", "USER2", ""), "~esc~  leading and trailing \\u0020");
}

// A file keeps the bytes of the lines a write leaves alone, and a changed line is stored
// in the encoding the file was read in; each line reads in its own encoding.
struct EncodingCase {
    const char* name;
    QByteArray before;
    // A key other than K is read before and after the write, to show that its line still decodes
    // the same way.
    const char* readKey;
    QString readValue;
    QString written;  // the new value of K
    QByteArray after;
};

// Makes gtest print the case name instead of the raw bytes of the parameter.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class IniEncoding : public testsupport::TempFolders, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(IniEncoding, UnchangedLinesKeepTheirBytes)
{
    const EncodingCase& c = GetParam();
    const QString path = writeConfigFile("MONITOR.INI", c.before);
    IniFile ini("MONITOR.INI");
    EXPECT_EQ(ini.readString("A", c.readKey, "missing"), c.readValue);
    // Only K's line is rewritten; every other line must come out byte for byte.
    ASSERT_TRUE(ini.writeString("A", "K", c.written));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.after);
    EXPECT_EQ(ini.readString("A", "K", "missing"), c.written);
    EXPECT_EQ(ini.readString("A", c.readKey, "missing"), c.readValue);
}

QByteArray utf16le(const char* text)
{
    const QString s = QString::fromUtf8(text);
    // Gives the FF FE byte-order mark followed by the two bytes of each UTF-16 unit as the machine
    // holds them.
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// In MixedLineEnds the rewritten K line ends in "\n" instead of its old "\r\n", as the expected
// bytes show, while the other lines keep their own ends.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniEncoding,
    ::testing::Values(
        // One Windows-1250 byte in a comment leaves the UTF-8 values UTF-8.
        EncodingCase{"StrayByteInAComment",
                     "; star\x9A komentar\r\n[A]\r\nF=\xC4\x8D\xC5\xA1\xC5\xBE.sql\r\nK=1\r\n",
                     "F", QString::fromUtf8("čšž.sql"), QString::fromUtf8("đ.sql"),
                     "; star\x9A komentar\r\n[A]\r\nF=\xC4\x8D\xC5\xA1\xC5\xBE.sql\r\nK=\xC4\x91.sql\r\n"},
        // A Windows-1250 file gets its changed value in Windows-1250.
        EncodingCase{"Windows1250File", "[A]\r\nF=\x9Aola.sql\r\nK=1\r\n", "F", QString::fromUtf8("šola.sql"),
                     QString::fromUtf8("čaj"), "[A]\r\nF=\x9Aola.sql\r\nK=\xE8" "aj\r\n"},
        // ... unless the code page has no byte for a character of it.
        EncodingCase{"Windows1250FileAndAValueBeyondIt", "[A]\r\nF=\x9Aola.sql\r\nK=1\r\n", "F",
                     QString::fromUtf8("šola.sql"), QString::fromUtf8("日本"),
                     "[A]\r\nF=\x9Aola.sql\r\nK=\xE6\x97\xA5\xE6\x9C\xAC\r\n"},
        // Mixed line ends and blanks of the lines left alone stay as they were.
        EncodingCase{"MixedLineEnds", "[A]\nF = x \r\nK=1\r\n;end\r", "F", "x", "2",
                     "[A]\nF = x \r\nK=2\n;end\r"},
        // A UTF-8 byte-order mark stays.
        EncodingCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[A]\r\nF=1\r\nK=1\r\n", "F", "1", QString::fromUtf8("ž"),
                     "\xEF\xBB\xBF[A]\r\nF=1\r\nK=\xC5\xBE\r\n"},
        // A UTF-16 file is read and written as UTF-16.
        EncodingCase{"Utf16File", utf16le("[A]\r\nF=čšž.sql\r\nK=1\r\n"), "F", QString::fromUtf8("čšž.sql"),
                     QString::fromUtf8("ž"), utf16le("[A]\r\nF=čšž.sql\r\nK=ž\r\n")}));

// MONITOR.INI holds the saved passwords: only its owner can read it; a file elsewhere
// gets the usual mode.
TEST_F(Ini, FilesOfTheConfigurationFolderAreTheOwnersAlone)
{
    const QString path = writeConfigFile("MONITOR.INI", "[MONITOR]\r\nCURR_SHRANI=N\r\n");
    // The file starts out readable by the group and by others, so the write has to narrow its
    // mode.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(IniFile("MONITOR.INI").writeString("MONITOR", "CURR_SHRANI", "ECM1"));
    // ReadUser and WriteUser are masked out because Qt may report them alongside the owner bits
    // for the current user.
    EXPECT_EQ(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    IniFile fresh("NEW.INI");
    ASSERT_TRUE(fresh.writeString("A", "K", "1"));
    EXPECT_EQ(QFile(fresh.path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // A drive path lies outside the configuration folder, so its file must get the same mode as a
    // file freshly created with QFile.
    IniFile shared("C:\\VELMORA\\TNSNAMES.INI");
    ASSERT_TRUE(shared.writeString("ALIAS", "PROD", "sim:memory"));
    QFile usual(dataDir() + "/usual");
    ASSERT_TRUE(usual.open(QIODevice::WriteOnly));
    EXPECT_EQ(QFile(shared.path()).permissions(), usual.permissions());
}

}  // namespace
