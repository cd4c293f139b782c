#pragma once
// Text files. The files the program reads and writes (scripts, lists, snapshots,
// reports) come from Windows: lines end with CR LF and the text is often in the
// Windows-1250 code page. Reading therefore accepts CR LF, LF and CR line ends
// (mixed in one file, too) and decodes by the byte-order mark (UTF-8, UTF-16 LE or
// BE, as "Unicode" editors save), else UTF-8, falling back to Windows-1250 when the
// bytes are not valid UTF-8. Writing produces UTF-8 without a byte-order mark; lines
// end with CR LF unless the caller asks for LF, so the files stay readable by the
// Windows tools they are exchanged with.
//
// A file that is edited and saved again keeps its form instead (readFileText and
// writeFileText): its encoding, byte-order mark, line end and whether the last line
// has one, so that an unchanged text goes back byte for byte.
//
// Paths may be Windows or local paths: they pass through localPath() (and
// localPathForWrite(), which creates missing folders, when writing). Writes replace
// the file atomically.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

enum class LineEnd { CrLf, Lf, Cr };

// Bytes to text: by the byte-order mark (dropped) UTF-8 or UTF-16 LE or BE; without one
// UTF-8 when valid, else Windows-1250. A byte that Windows-1250 leaves undefined becomes
// the character of the same code.
QString decodeText(const QByteArray& bytes);

// How a text file stores its text.
struct TextForm {
    enum class Encoding : quint8 { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1250 };
    Encoding encoding = Encoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;  // the file's first line end (CR LF when it has none)
    bool operator==(const TextForm&) const = default;
};

// A text file read whole, with its form.
struct FileText {
    bool read = false;   // the file could be opened and read
    bool whole = false;  // its bytes are text: no zero character, no broken UTF-8 after a
                         // UTF-8 byte-order mark, no broken UTF-16 sequence
    QString text;        // line ends as they are
    TextForm form;
};
FileText decodeFileText(const QByteArray& bytes);
FileText readFileText(const QString& path);

// Writes the text in the form, every line end (CR LF, LF or CR) as the form's. A
// Windows-1250 text with a character that the code page lacks is written in UTF-8
// (form.encoding says so afterwards), so that nothing is lost. False when the file
// cannot be written.
bool writeFileText(const QString& path, const QString& text, TextForm& form);

// Windows-1250 bytes to text.
QString decodeWindows1250(const QByteArray& bytes);
// Text to Windows-1250 bytes; nullopt when the code page has no byte for a character.
std::optional<QByteArray> encodeWindows1250(const QString& text);

// Splits text at CR LF, LF or CR. A line end after the last line does not start
// another line: "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}; "" gives {}.
QStringList splitLines(const QString& text);

// The whole text of a file, line ends as they are; nullopt when it cannot be read.
std::optional<QString> readText(const QString& path);

// The lines of a file (splitLines of readText); nullopt when it cannot be read.
std::optional<QStringList> readTextLines(const QString& path);

// The same, each line decoded by itself (UTF-8 when the line is valid UTF-8, else
// Windows-1250): for a file whose lines were written by different hands, where one
// stray byte must not change the letters of every other line.
std::optional<QStringList> readTextLinesEachDecoded(const QString& path);

// Writes the text as it is, in UTF-8. False when the file cannot be written.
bool writeText(const QString& path, const QString& text);

// Writes each line followed by the line end. False when the file cannot be written.
bool writeTextLines(const QString& path, const QStringList& lines, LineEnd lineEnd = LineEnd::CrLf);

// Joins lines, each followed by the line end (the form writeTextLines writes).
QString joinLines(const QStringList& lines, LineEnd lineEnd = LineEnd::CrLf);

}  // namespace platform
