#include "platform/inifile.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <limits>
#include <memory>

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/textfile.h"

namespace platform {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The section name of a "[name]" line; nullopt for any other line.
std::optional<QString> sectionOf(const QString& line)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || sectionOf(line))
        return std::nullopt;
    return KeyLine{trimBlanks(line.left(eq)), trimBlanks(line.mid(eq + 1))};
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// How the lines of a file are stored as bytes.
enum class Encoding { Utf8, Windows1250, Utf16Le, Utf16Be };

// The lines of an ini file, the line end it uses and the bytes it came from.
struct Lines {
    QStringList lines;
    QString lineEnd = QStringLiteral("\r\n");
    bool readable = true;  // false when the file exists but cannot be read
    Encoding encoding = Encoding::Utf8;
    QByteArray byteOrderMark;
    // The bytes of each line as read (with its own line end), by its text: a line that
    // a write does not change goes back byte for byte.
    QHash<QString, QList<QByteArray>> original;

    // Index of the header of the first section of that name, or -1.
    qsizetype section(const QString& untrimmed) const
    {
        const QString name = trimBlanks(untrimmed);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto s = sectionOf(lines[i]);
            if (s && sameName(*s, name))
                return i;
        }
        return -1;
    }
    // One past the last line of the section whose header is at `header`.
    qsizetype sectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        while (i < lines.size() && !sectionOf(lines[i]))
            ++i;
        return i;
    }
    // Index of the first line of the key in the section at `header`, or -1.
    qsizetype key(qsizetype header, const QString& untrimmed) const
    {
        const QString name = trimBlanks(untrimmed);
        if (name.isEmpty())
            return -1;
        const qsizetype end = sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            const auto k = keyOf(lines[i]);
            if (k && sameName(k->key, name))
                return i;
        }
        return -1;
    }
};

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// A UTF-16 file (known by its byte-order mark): decoded whole.
void loadUtf16(Lines& result, const QByteArray& bytes)
{
    result.encoding = uchar(bytes[0]) == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
    result.byteOrderMark = bytes.left(2);
    QStringDecoder decoder(result.encoding == Encoding::Utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes.mid(2));
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0) {
        if (text[end] == u'\n')
            result.lineEnd = QStringLiteral("\n");
        else if (end + 1 >= text.size() || text[end + 1] != u'\n')
            result.lineEnd = QStringLiteral("\r");
    }
    result.lines = splitLines(text);
}

// Each line is read on its own: UTF-8 when its bytes are, else Windows-1250, so that
// one stray byte does not change how the rest of the file reads. The file is a
// Windows-1250 file when it has such lines and no line of UTF-8 beyond ASCII.
void loadBytes(Lines& result, const QByteArray& bytes, bool keepBytes)
{
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.byteOrderMark = bytes.left(3);
        start = 3;
    }
    bool firstEnd = true, legacy = false, utf8 = false;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        qsizetype next = i;
        if (i < n)
            next = bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n' ? i + 2 : i + 1;
        const QByteArray line = bytes.mid(start, i - start);
        if (firstEnd && next > i) {
            result.lineEnd = QString::fromLatin1(bytes.mid(i, next - i));
            firstEnd = false;
        }
        QString text;
        if (isAscii(line)) {
            text = QString::fromLatin1(line);
        } else if (isValidUtf8(line)) {
            text = QString::fromUtf8(line);
            utf8 = true;
        } else {
            text = decodeWindows1250(line);
            legacy = true;
        }
        if (keepBytes)
            result.original[text] << bytes.mid(start, next - start);
        result.lines << text;
        start = next;
    }
    result.encoding = legacy && !utf8 ? Encoding::Windows1250 : Encoding::Utf8;
}

// The lines of a file; `keepBytes` (for a write) keeps the bytes of each line as well.
Lines load(const QString& path, bool keepBytes = true)
{
    Lines result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.readable = false;
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        loadUtf16(result, bytes);
    else
        loadBytes(result, bytes, keepBytes);
    return result;
}

// A changed or new line in the file's encoding (UTF-8 where Windows-1250 has no
// character for the text: such a line reads back as UTF-8).
QByteArray encodeLine(const Lines& content, const QString& line)
{
    switch (content.encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        QStringEncoder encoder(content.encoding == Encoding::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        return encoder.encode(line);
    }
    case Encoding::Windows1250:
        if (std::optional<QByteArray> bytes = encodeWindows1250(line))
            return *bytes;
        return line.toUtf8();
    case Encoding::Utf8:
        break;
    }
    return line.toUtf8();
}

// The values of a file for reading: the first section of each name, in it the first key
// of each name (names trimmed and case-folded).
using Values = QHash<QString, QHash<QString, QString>>;

Values valuesOf(const Lines& content)
{
    Values values;
    QString current;  // the section being read; none before the first, or in a repeated one
    bool reading = false;
    for (const QString& line : content.lines) {
        if (const auto s = sectionOf(line)) {
            current = s->toCaseFolded();
            reading = !values.contains(current);
            if (reading)
                values.insert(current, {});
            continue;
        }
        if (!reading)
            continue;
        if (const auto k = keyOf(line); k && !k->key.isEmpty()) {
            QHash<QString, QString>& keys = values[current];
            const QString name = k->key.toCaseFolded();
            if (!keys.contains(name))
                keys.insert(name, k->value);
        }
    }
    return values;
}

// What tells a file's content has changed: a write replaces the file (a new inode),
// an edit in place changes its time or size.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Every read of a file parsed once while it stays as it was: a large MONITOR.INI is read
// key by key at start.
struct Parsed {
    Stamp stamp;
    std::shared_ptr<const Values> values;
};
QMutex parsedLock;
QHash<QString, Parsed>& parsedFiles()
{
    static QHash<QString, Parsed> files;
    return files;
}

std::shared_ptr<const Values> valuesOfFile(const QString& path)
{
    const std::optional<Stamp> stamp = stampOf(path);
    QMutexLocker lock(&parsedLock);
    if (!stamp) {
        parsedFiles().remove(path);
        return nullptr;
    }
    const auto known = parsedFiles().constFind(path);
    if (known != parsedFiles().constEnd() && known->stamp == *stamp)
        return known->values;
    lock.unlock();
    auto values = std::make_shared<const Values>(valuesOf(load(path, false)));
    // Kept only when the file did not change while it was read, and when its time is old
    // enough to tell a later change: the clock of file times moves in ticks, so a change
    // within the tick of the last one could keep the same time (and size).
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    if (stampOf(path) == stamp && now - stamp->modified > 1000000000) {
        lock.relock();
        parsedFiles().insert(path, Parsed{*stamp, values});
    }
    return values;
}

// Files in the configuration folder are the user's alone: MONITOR.INI holds the saved
// passwords.
bool save(const QString& path, Lines content, bool ownerOnly)
{
    QByteArray bytes = content.byteOrderMark;
    const QByteArray lineEnd = encodeLine(content, content.lineEnd);
    for (const QString& line : std::as_const(content.lines)) {
        QList<QByteArray>* same = content.original.contains(line) ? &content.original[line] : nullptr;
        if (same && !same->isEmpty()) {
            QByteArray raw = same->takeFirst();
            if (!raw.endsWith('\n') && !raw.endsWith('\r'))
                raw += lineEnd;
            bytes += raw;
        } else {
            bytes += encodeLine(content, line) + lineEnd;
        }
    }
    QSaveFile file(localPathForWrite(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (ownerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    const bool written = file.commit();
    QMutexLocker lock(&parsedLock);
    parsedFiles().remove(path);
    return written;
}

bool hasLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0)); }

bool validNames(const QString& section, const QString& key)
{
    const QString k = trimBlanks(key);
    return !trimBlanks(section).isEmpty() && !section.contains(u']') && !hasLineBreak(section) &&
           !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') && !hasLineBreak(k);
}

bool needsEscape(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.startsWith(QLatin1String(IniFile::escapePrefix)) || isBlank(value.front()) ||
        isBlank(value.back()))
        return true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= value.size() || !value[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

struct IniFile::Held {
    std::shared_ptr<const Values> values;  // nullptr: the file was missing
};

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

IniFile IniFile::snapshot() const
{
    IniFile copy(fileName_);
    copy.held_ = std::make_shared<const Held>(Held{held_ ? held_->values : valuesOfFile(path())});
    return copy;
}

bool IniFile::ownerOnly() const
{
    return isBareFileName(fileName_);
}

QString IniFile::path() const
{
    return isBareFileName(fileName_) ? besideProgram(fileName_) : localPath(fileName_);
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const
{
    const std::shared_ptr<const Values> values = held_ ? held_->values : valuesOfFile(path());
    if (!values)
        return std::nullopt;
    const auto s = values->constFind(trimBlanks(section).toCaseFolded());
    if (s == values->constEnd())
        return std::nullopt;
    const auto k = s->constFind(trimBlanks(key).toCaseFolded());
    if (k == s->constEnd())
        return std::nullopt;
    return *k;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return find(section, key).value_or(defaultValue);
}

int IniFile::parseInteger(const QString& text, int defaultValue)
{
    const QString t = trimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    if (i >= t.size() || !(t[i] >= u'0' && t[i] <= u'9'))
        return defaultValue;
    qint64 n = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        n = n * 10 + (t[i].unicode() - u'0');
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            n = qint64(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        return int(-n);
    return int(qMin(n, qint64(std::numeric_limits<int>::max())));
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> value = find(section, key);
    return value ? parseInteger(*value, defaultValue) : defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (!validNames(section, key) || hasLineBreak(value))
        return false;
    const QString file = path();
    Lines content = load(file);
    if (!content.readable)
        return false;
    const qsizetype header = content.section(section);
    if (header < 0) {
        content.lines << "[" + trimBlanks(section) + "]" << trimBlanks(key) + "=" + value;
        return save(file, std::move(content), ownerOnly());
    }
    const qsizetype line = content.key(header, key);
    if (line >= 0) {
        content.lines[line] = keyOf(content.lines[line])->key + "=" + value;
        return save(file, std::move(content), ownerOnly());
    }
    qsizetype at = content.sectionEnd(header);
    while (at > header + 1 && trimBlanks(content.lines[at - 1]).isEmpty())
        --at;
    content.lines.insert(at, trimBlanks(key) + "=" + value);
    return save(file, std::move(content), ownerOnly());
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    const QString file = path();
    Lines content = load(file);
    if (!content.readable)
        return false;
    const qsizetype header = content.section(section);
    if (header < 0)
        return true;
    qsizetype line = content.key(header, key);
    if (line < 0)
        return true;
    while (line >= 0) {
        content.lines.removeAt(line);
        line = content.key(header, key);
    }
    return save(file, std::move(content), ownerOnly());
}

bool IniFile::eraseSection(const QString& section)
{
    const QString file = path();
    Lines content = load(file);
    if (!content.readable)
        return false;
    qsizetype header = content.section(section);
    if (header < 0)
        return true;
    while (header >= 0) {
        content.lines.remove(header, content.sectionEnd(header) - header);
        header = content.section(section);
    }
    return save(file, std::move(content), ownerOnly());
}

QString IniFile::escapeValue(const QString& value)
{
    if (!needsEscape(value))
        return value;
    QString out = QLatin1String(escapePrefix);
    const auto hex = [&out](QChar c) { out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')); };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (i == value.size() - 1 && c == u' '))
            hex(c);
        else if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
        } else if (c.isSurrogate())
            hex(c);
        else
            out += c;
    }
    return out;
}

QString IniFile::unescapeValue(const QString& stored)
{
    const QLatin1String prefix(escapePrefix);
    if (!stored.startsWith(prefix))
        return stored;
    QString out;
    for (qsizetype i = prefix.size(); i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c != u'\\' || i + 1 >= stored.size()) {
            out += c;
            continue;
        }
        const QChar e = stored[i + 1];
        if (e == u'\\' || e == u'r' || e == u'n' || e == u't') {
            out += e == u'\\' ? u'\\' : e == u'r' ? u'\r' : e == u'n' ? u'\n' : u'\t';
            ++i;
            continue;
        }
        bool ok = false;
        const ushort code = e == u'u' ? stored.mid(i + 2, 4).toUShort(&ok, 16) : 0;
        if (ok && stored.mid(i + 2, 4).size() == 4) {
            out += QChar(code);
            i += 5;
        } else {
            out += c;
        }
    }
    return out;
}

QString IniFile::readRawString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::optional<QString> value = find(section, key);
    return value ? unescapeValue(*value) : defaultValue;
}

bool IniFile::writeRawString(const QString& section, const QString& key, const QString& value)
{
    return writeString(section, key, escapeValue(value));
}

}  // namespace platform
