/*
 * Checks the platform text-file helpers. splitLines breaks text at CR LF, LF or a lone CR.
 * decodeText reads bytes as UTF-8 with or without its mark, as UTF-16 by its mark, or else as
 * Windows-1250. decodeFileText and readFileText also report whether the bytes were read, whether
 * they decoded whole, and their encoding and line end. writeFileText takes that form back, so an
 * unchanged file comes out byte for byte. The fixture's temporary folders hold the written files,
 * and Windows drive paths map under the data folder.
 */
#include "platform/textfile.h"

#include <QFile>
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/testenv.h"

using namespace platform;

namespace {

using TextFile = testsupport::TempFolders;

// Reads a whole file for comparing bytes. A file that cannot be opened gives the text "<missing>",
// so it never equals the expected bytes, not even an empty expectation.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(TextLines, AllLineEndsAreAccepted)
{
    // Each text with the lines splitLines must return. A line end closes a line and does not open
    // a new one, so a trailing end adds no empty line, "\r\n" is one empty line and empty text has
    // no lines. Tabs and trailing blanks are kept.
    struct Case { const char* text; QStringList lines; } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", {"last line without end"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n\r", {"", ""}},        // LF then a lone CR: two empty lines
        {"\r\n", {""}},
        {"", {}},
        {"tab\tand  blanks  \r\n", {"tab\tand  blanks  "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(TextDecoding, Utf8WithAndWithoutMarkAndWindows1250Fallback)
{
    // Each byte sequence with the text decodeText must return. Valid UTF-8 is taken as it is and a
    // leading UTF-8 mark is dropped. Bytes that are not valid UTF-8 are read as Windows-1250, and
    // empty bytes give an empty string.
    struct Case { QByteArray bytes; QString text; } cases[] = {
        {QByteArray("\xC5\xA1\xC5\xBE\xC4\x8D"), QString::fromUtf8("šžč")},
        {QByteArray("\xEF\xBB\xBF\xC5\xA1x"), QString::fromUtf8("šx")},
        {QByteArray("\x9A\x9E\xE8"), QString::fromUtf8("šžč")},
        {QByteArray("\x8A\x8E\xC8 \xB9?"), QString::fromUtf8("ŠŽČ ą?")},
        {QByteArray("plain ascii"), QString("plain ascii")},
        // 0x81 is undefined in Windows-1250: kept as the character of that code.
        {QByteArray("\x81\xE8"), QString(QChar(0x81)) + QString::fromUtf8("č")},
        {QByteArray(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

// Builds a UTF-16 file image: the byte order mark, then each UTF-16 code unit as two bytes, low
// byte first when little is true. For "a" in little-endian order this gives FF FE 61 00.
QByteArray utf16(const QString& text, bool little)
{
    QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(little ? lo : hi).append(little ? hi : lo);
    }
    return bytes;
}

TEST(TextDecoding, ByteOrderMarksOfUtf16)
{
    const QString text = QString::fromUtf8("-- šž\r\nend;");
    EXPECT_EQ(decodeText(utf16(text, true)), text);
    EXPECT_EQ(decodeText(utf16(text, false)), text);
}

TEST(TextDecoding, AFileKnowsItsFormAndWhetherItIsText)
{
    using E = TextForm::Encoding;
    const struct {
        QByteArray bytes;
        E encoding;
        LineEnd lineEnd;
        bool whole;
    } cases[] = {
        {utf16("a\r\nb\r\n", true), E::Utf16Le, LineEnd::CrLf, true},
        {utf16("a\nb", false), E::Utf16Be, LineEnd::Lf, true},
        {QByteArray("\xEF\xBB\xBF" "a\rb"), E::Utf8Bom, LineEnd::Cr, true},
        {QByteArray("\xC5\xA1\n"), E::Utf8, LineEnd::Lf, true},
        {QByteArray("\x9A\r\n"), E::Windows1250, LineEnd::CrLf, true},
        {QByteArray("one line"), E::Utf8, LineEnd::CrLf, true},
        // UTF-16 without its mark: zero bytes, which no editor line can hold.
        {utf16("ab", true).mid(2), E::Utf8, LineEnd::CrLf, false},
        // A cut UTF-16 file, and broken UTF-8 after the UTF-8 mark.
        {utf16("ab", true).chopped(1), E::Utf16Le, LineEnd::CrLf, false},
        {QByteArray("\xEF\xBB\xBF\x9A"), E::Utf8Bom, LineEnd::CrLf, false},
    };
    // For each image decodeFileText must say it was read and whether it decoded whole. Text with
    // no line end at all ("one line") reports CrLf.
    for (const auto& c : cases) {
        const FileText file = decodeFileText(c.bytes);
        const std::string at = c.bytes.toHex().toStdString();
        EXPECT_TRUE(file.read) << at;
        EXPECT_EQ(file.whole, c.whole) << at;
        // A file that did not decode whole has no form to check, so only whole files compare
        // encoding and line end.
        if (c.whole) {
            EXPECT_EQ(file.form.encoding, c.encoding) << at;
            EXPECT_EQ(file.form.lineEnd, c.lineEnd) << at;
        }
    }
}

TEST(TextDecoding, LongWindows1250TextIsDecodedWhole)
{
    QByteArray bytes;
    // 3000 copies of one Windows-1250 byte plus CR LF make 9000 bytes. These give 9000 characters,
    // because each byte is one character and the CR LF pairs stay in the text.
    for (int i = 0; i < 3000; ++i)
        bytes += "\x9A\x0D\x0A";
    const QString text = decodeText(bytes);
    EXPECT_EQ(text.size(), 9000);
    EXPECT_EQ(splitLines(text), QStringList(3000, QString::fromUtf8("š")));
}

TEST_F(TextFile, WritesUtf8WithTheChosenLineEnds)
{
    const QString crlf = configDir() + "/crlf.txt";
    // writeTextLines writes UTF-8 and by default puts CR LF after every line, the last one
    // included, so {"šž", "", "x"} ends in "\r\n\r\nx\r\n".
    ASSERT_TRUE(writeTextLines(crlf, {"šž", "", "x"}));
    EXPECT_EQ(fileBytes(crlf), QByteArray("\xC5\xA1\xC5\xBE\r\n\r\nx\r\n"));
    const QString lf = configDir() + "/lf.txt";
    ASSERT_TRUE(writeTextLines(lf, {"a", "b"}, LineEnd::Lf));
    EXPECT_EQ(fileBytes(lf), QByteArray("a\nb\n"));
    // Reading back drops the line ends, and the final CR LF adds no empty line.
    EXPECT_EQ(readTextLines(crlf), QStringList({QString::fromUtf8("šž"), "", "x"}));
}

TEST_F(TextFile, AFileWrittenInItsFormComesBackByteForByte)
{
    const QByteArray files[] = {
        utf16(QString::fromUtf8("create or replace procedure p is\r\nbegin\r\n  null; -- šž\r\nend;\r\n/\r\n\r\n"),
              true),
        utf16("a\nb", false),
        QByteArray("\xEF\xBB\xBF-- \xC5\xA1\r\nx"),
        QByteArray("-- \x9A\x9E\r\n"),
        QByteArray("a\rb\r"),
    };
    const QString path = configDir() + "/form.sql";
    // Each image is written raw, read with readFileText, turned into LF-only text as the editor
    // returns it, then written in the form that was read. The bytes must match exactly, including
    // the mark, the UTF-16 byte order, a missing final line end and a trailing empty line.
    for (const QByteArray& bytes : files) {
        const std::string at = bytes.toHex().toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        FileText file = readFileText(path);
        ASSERT_TRUE(file.whole) << at;
        // As the editor hands it back: line ends LF.
        QString edited = file.text;
        // CR LF is replaced before a lone CR, so each CR LF pair becomes one LF and not two.
        edited.replace("\r\n", "\n").replace('\r', '\n');
        ASSERT_TRUE(writeFileText(path, edited, file.form)) << at;
        EXPECT_EQ(fileBytes(path), bytes) << at;
    }

    // Windows-1250 without a character of the text: UTF-8, nothing lost.
    TextForm form{TextForm::Encoding::Windows1250, LineEnd::CrLf};
    // The form is passed by reference and updated. Windows-1250 cannot hold every character of
    // this text, so the file is written as UTF-8 and form.encoding says so. The LF still goes out
    // as CR LF.
    ASSERT_TRUE(writeFileText(path, QString::fromUtf8("š€✓\n"), form));
    EXPECT_EQ(form.encoding, TextForm::Encoding::Utf8);
    EXPECT_EQ(readText(path), QString::fromUtf8("š€✓\r\n"));
    // readFileText of a file that does not exist reports read as false.
    EXPECT_FALSE(readFileText(configDir() + "/none.sql").read);
}

TEST_F(TextFile, ReadsAndWritesThroughWindowsPaths)
{
    // writeText maps a Windows drive path under dataDir()/drives, with the drive letter in lower
    // case.
    ASSERT_TRUE(writeText("C:\\Work\\Out\\r.txt", "x\r\ny"));
    EXPECT_EQ(fileBytes(platform::dataDir() + "/drives/c/Work/Out/r.txt"), QByteArray("x\r\ny"));
    // A path in other letter case reaches the same file.
    EXPECT_EQ(readText("c:\\work\\out\\R.TXT"), QString("x\r\ny"));
}

// One line in Windows-1250 among UTF-8 lines: the whole file is no UTF-8, yet each
// UTF-8 line keeps its letters.
TEST_F(TextFile, EachLineDecodedByItself)
{
    const QString path = configDir() + "/mixed.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBFOWNER \"\xC4\x8CRKE\"\r\nOWNER \x8A\xE8\nLAST \xC5\xA1\r\n\r\nend");
    file.close();
    // readTextLinesEachDecoded decodes each line on its own: as UTF-8 where the line is valid,
    // otherwise as Windows-1250. The mark is dropped, and LF or CR LF both end a line.
    EXPECT_EQ(readTextLinesEachDecoded(path),
              QStringList({QString::fromUtf8("OWNER \"ČRKE\""), QString::fromUtf8("OWNER Šč"), QString::fromUtf8("LAST š"),
                           "", "end"}));
    // The whole file is not valid UTF-8 because of its Windows-1250 line, so readTextLines decodes
    // all of it as Windows-1250, and a two-byte UTF-8 letter becomes two letters.
    EXPECT_EQ(readTextLines(path)->value(0), QString::fromUtf8("OWNER \"ÄŚRKE\"")) << "the whole file as one";
    // A file in UTF-16 is read by its mark.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A little-endian UTF-16 mark, then six code units ("A", blank, the letter, CR, LF, "B")
    // copied from the char16_t literal, two bytes each. Per-line decoding follows the mark instead
    // of judging each line.
    file.write(QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(u"A \u010C\r\nB"), 2 * 6));
    file.close();
    EXPECT_EQ(readTextLinesEachDecoded(path), QStringList({QString::fromUtf8("A Č"), "B"}));
}

TEST_F(TextFile, AMissingFileIsNotRead)
{
    // All three readers return a value that tests false when the file is missing.
    EXPECT_FALSE(readText(configDir() + "/none.txt"));
    EXPECT_FALSE(readTextLines(configDir() + "/none.txt"));
    EXPECT_FALSE(readTextLinesEachDecoded(configDir() + "/none.txt"));
    // A path whose folders cannot be created makes writeText fail.
    EXPECT_FALSE(writeText("/proc/no/such/folder/x.txt", "x"));
}

}  // namespace
