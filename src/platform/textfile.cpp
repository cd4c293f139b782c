#include "platform/textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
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

namespace {

// The line end of the text's first line end (CR LF when it has none).
LineEnd firstLineEnd(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return LineEnd::Lf;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

QString decodeStrict(QStringDecoder::Encoding encoding, const QByteArray& bytes, bool& whole)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    whole = !decoder.hasError();
    return text;
}

// The text of the bytes and how they hold it; `whole` false when the bytes after a
// byte-order mark do not decode (the text is then the best reading).
QString decodeBytes(const QByteArray& bytes, TextForm::Encoding& encoding, bool& whole)
{
    using Encoding = TextForm::Encoding;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = uchar(bytes[0]) == 0xFF;
        encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        QString text = decodeStrict(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, bytes.mid(2), whole);
        whole = whole && bytes.size() % 2 == 0;  // a cut last character
        return text;
    }
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = marked ? bytes.mid(3) : bytes;
    encoding = marked ? Encoding::Utf8Bom : Encoding::Utf8;
    QString text = decodeStrict(QStringDecoder::Utf8, body, whole);
    if (whole)
        return text;
    if (!marked) {
        encoding = Encoding::Windows1250;
        whole = true;
    }
    return decodeWindows1250(body);
}

}  // namespace

QString decodeText(const QByteArray& bytes)
{
    TextForm::Encoding encoding;
    bool whole;
    return decodeBytes(bytes, encoding, whole);
}

FileText decodeFileText(const QByteArray& bytes)
{
    FileText result;
    result.read = true;
    result.text = decodeBytes(bytes, result.form.encoding, result.whole);
    result.whole = result.whole && !result.text.contains(QChar(0));
    result.form.lineEnd = firstLineEnd(result.text);
    return result;
}

FileText readFileText(const QString& path)
{
    QFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeFileText(file.readAll());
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

std::optional<QStringList> readTextLinesEachDecoded(const QString& path)
{
    QFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // UTF-16 says so by its mark, and its line ends are not single bytes.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return splitLines(decodeText(bytes));
    // Latin-1 keeps one character per byte, so the line ends split the bytes.
    QStringList lines = splitLines(QString::fromLatin1(bytes));
    for (QString& line : lines)
        line = decodeText(line.toLatin1());
    return lines;
}

std::optional<QStringList> readTextLines(const QString& path)
{
    const std::optional<QString> text = readText(path);
    if (!text)
        return std::nullopt;
    return splitLines(*text);
}

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(localPathForWrite(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QByteArray encodeText(const QString& text, TextForm::Encoding& encoding)
{
    using Encoding = TextForm::Encoding;
    switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool little = encoding == Encoding::Utf16Le;
        QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        return (little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + QByteArray(encoder.encode(text));
    }
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Windows1250:
        if (std::optional<QByteArray> bytes = encodeWindows1250(text))
            return *bytes;
        encoding = Encoding::Utf8;
        break;
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

}  // namespace

bool writeText(const QString& path, const QString& text) { return writeBytes(path, text.toUtf8()); }

bool writeFileText(const QString& path, const QString& text, TextForm& form)
{
    QStringList lines = splitLines(text);
    QString withEnds = joinLines(lines, form.lineEnd);
    if (!text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n'))
        withEnds.chop(form.lineEnd == LineEnd::CrLf ? 2 : 1);
    TextForm::Encoding encoding = form.encoding;
    if (!writeBytes(path, encodeText(withEnds, encoding)))
        return false;
    form.encoding = encoding;
    return true;
}

QString joinLines(const QStringList& lines, LineEnd lineEnd)
{
    const QString end = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n")
                        : lineEnd == LineEnd::Lf ? QStringLiteral("\n")
                                                 : QStringLiteral("\r");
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
