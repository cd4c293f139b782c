#include "platform/textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

#include "platform/paths.h"

namespace platform {

QString decodeWindows1250(const QByteArray& bytes)
{
    QString result;
    iconv_t cd = iconv_open("UTF-16LE", "CP1250");
    if (cd == iconv_t(-1)) {
        // No converter: keep every byte as the character of the same code.
        result.reserve(bytes.size());
        for (char c : bytes)
            result += QChar(uchar(c));
        return result;
    }
    result.reserve(bytes.size());
    QByteArray input = bytes;
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char16_t buffer[512];
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(reinterpret_cast<const QChar*>(buffer),
                      qsizetype((sizeof buffer - outLeft) / sizeof(char16_t)));
        if (rc == size_t(-1) && errno != E2BIG) {
            // A byte the code page does not define (EILSEQ) or a cut sequence.
            result += QChar(uchar(*in));
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return result;
}

std::optional<QByteArray> encodeWindows1250(const QString& text)
{
    iconv_t cd = iconv_open("CP1250", "UTF-16LE");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray input(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    QByteArray result;
    char buffer[512];
    bool ok = true;
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(buffer, qsizetype(sizeof buffer - outLeft));
        if (rc == size_t(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return result;
}

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return decodeWindows1250(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

std::optional<QString> readText(const QString& path)
{
    QFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeText(file.readAll());
}

std::optional<QStringList> readTextLines(const QString& path)
{
    const std::optional<QString> text = readText(path);
    if (!text)
        return std::nullopt;
    return splitLines(*text);
}

bool writeText(const QString& path, const QString& text)
{
    QSaveFile file(localPathForWrite(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QString joinLines(const QStringList& lines, LineEnd lineEnd)
{
    const QString end = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString& line : lines)
        text += line + end;
    return text;
}

bool writeTextLines(const QString& path, const QStringList& lines, LineEnd lineEnd)
{
    return writeText(path, joinLines(lines, lineEnd));
}

}  // namespace platform
