#pragma once
// Ini files with the Windows profile rules (never QSettings, which turns the
// section [PL/SQL] into a group "PL" with keys "SQL\..." and matches keys by case).
//
// Reading:
//   - section and key names are matched without regard to case and to blanks
//     around them (in the file and in the call); the first section
//     of a name and, in it, the first key of a name win;
//   - "[PL/SQL]" is a plain section name (blanks inside the brackets are trimmed);
//   - a key line is "key=value": the key is the text before the first "=", the
//     value the whole text after it; blanks and tabs around key and value are
//     trimmed, nothing else is interpreted (quotes, commas, "#", ";", "=", "/" are
//     part of the value);
//   - a missing file, section or key gives the caller's default; a key that is
//     present with an empty value gives "";
//   - lines before the first section, and lines that are neither section nor key
//     lines (comments, blank lines), are never matched.
// Writing (writeString, writeInteger, deleteKey, eraseSection) keeps every other
// line as it was: a changed key keeps its place, a missing key is added after the
// last non-blank line of its section, a missing section is added at the end of the
// file. Lines a write does not change are written back byte for byte; changed and
// new lines are stored in the file's encoding (UTF-8 for a new file), and the file
// keeps its line ends (CR LF for a new file). The file is replaced atomically; a
// file in the configuration folder can be read by its owner only.
//
// Each line is read as UTF-8 when its bytes are valid UTF-8, else as Windows-1250; a
// file with a byte-order mark is read as UTF-16 (or UTF-8). Nothing stays open between
// calls. A file is parsed once for reading and its values kept while it stays as it was
// (the same file, size and time: a change by a write of this program or by anyone else
// is read at the next call; a file changed within the last second is read anew each
// time); a write reads, changes and replaces it.
//
// Values that one ini line cannot carry (CR, LF, NUL and other control characters,
// lone UTF-16 surrogates, blanks at either end) are written with writeRawString,
// which stores them as escapePrefix followed by the value with "\\" for a
// backslash, "\r", "\n", "\t" and "\uXXXX" (four hex digits, one UTF-16 unit) for
// the other characters that need it; readRawString undoes it. A value that needs
// none of this is written as it is, byte for byte the same as writeString writes it.
// A raw value that itself begins with escapePrefix is escaped, so it round-trips.
//
// A bare file name ("MONITOR.INI") names a file in the configuration folder
// (matched without regard to case); any other name is a Windows or local path
// (see paths.h).
#include <QString>
#include <memory>
#include <optional>

namespace platform {

class IniFile {
public:
    explicit IniFile(const QString& fileName);

    // The file this object reads and writes (resolved at each call).
    QString path() const;

    // A copy whose reads answer from the file's values as they are now, without looking
    // for the file again at each read (one look for many keys; a missing file gives every
    // default). Its writes go to the file as this object's do; its reads do not see them.
    IniFile snapshot() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The value's leading digits (after blanks and an optional sign) as a number,
    // the default when the key is missing or its value has no leading digit;
    // values beyond the int range give the nearest int.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;

    // False (and nothing written) when the file cannot be written or when the
    // names or the value cannot stand on an ini line: a section name holding "]",
    // a key holding "=" or beginning with "[", an empty name, a line break in any of
    // them. Use writeRawString for values with line breaks.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);

    // Removes every line of the key in the first section of that name.
    bool deleteKey(const QString& section, const QString& key);
    // Removes every section of that name with all its lines.
    bool eraseSection(const QString& section);

    QString readRawString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool writeRawString(const QString& section, const QString& key, const QString& value);

    static constexpr const char* escapePrefix = "~esc~";
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& stored);

    // The integer rule of readInteger over a value text.
    static int parseInteger(const QString& text, int defaultValue);

private:
    std::optional<QString> find(const QString& section, const QString& key) const;
    bool ownerOnly() const;

    QString fileName_;
    struct Held;
    std::shared_ptr<const Held> held_;  // the values a snapshot reads
};

}  // namespace platform
