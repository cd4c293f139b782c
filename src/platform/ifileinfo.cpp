#include "platform/ifileinfo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSysInfo>

#include <cstring>
#include <elf.h>

#include "platform/paths.h"

namespace {

// The block's marker, put together here so that this code does not carry the
// marker's bytes in one piece (a scan of this program must find the block only).
QByteArray blockMarker()
{
    QByteArray marker(1, '\x7F');
    marker += QByteArrayLiteral("PLSQLED-");
    marker += QByteArrayLiteral("VERSIONINFO");
    marker += '\x01';
    return marker;
}

// The name/value pairs of the first version block in the bytes; empty when none.
QHash<QString, QString> readBlock(QByteArrayView bytes)
{
    QHash<QString, QString> values;
    const QByteArray marker = blockMarker();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return values;
    qsizetype pos = at + marker.size();
    const auto next = [&](QString* out) {
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0)
            return false;
        *out = QString::fromUtf8(bytes.sliced(pos, end - pos));
        pos = end + 1;
        return true;
    };
    QString name, value;
    while (next(&name) && !name.isEmpty() && next(&value))
        values.insert(name, value);
    values.insert(QString(), QString());  // found, even when empty
    return values;
}

// The section that holds the version block in the programs built here (versionblock.cpp).
constexpr char blockSection[] = ".plsqled_version";

// The bytes of the named section of an ELF file (of the class of Ehdr and Shdr, in this
// machine's byte order); empty when the headers do not describe one inside the bytes.
template <typename Ehdr, typename Shdr>
QByteArrayView elfSection(QByteArrayView file, QByteArrayView name)
{
    const auto fits = [&](quint64 offset, quint64 size) {
        return offset <= quint64(file.size()) && size <= quint64(file.size()) - offset;
    };
    Ehdr eh;
    if (!fits(0, sizeof eh))
        return {};
    std::memcpy(&eh, file.data(), sizeof eh);
    // Extended numbering (e_shnum 0, e_shstrndx SHN_XINDEX) finds nothing here.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shstrndx >= eh.e_shnum ||
        !fits(eh.e_shoff, quint64(eh.e_shnum) * sizeof(Shdr)))
        return {};
    const auto header = [&](quint64 index) {
        Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + index * sizeof(Shdr), sizeof sh);
        return sh;
    };
    const auto contents = [&](const Shdr& sh) {
        return sh.sh_type == SHT_NOBITS || !fits(sh.sh_offset, sh.sh_size)
                   ? QByteArrayView()
                   : file.sliced(qsizetype(sh.sh_offset), qsizetype(sh.sh_size));
    };
    const QByteArrayView names = contents(header(eh.e_shstrndx));
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = header(i);
        if (sh.sh_name >= quint64(names.size()))
            continue;
        const QByteArrayView rest = names.sliced(qsizetype(sh.sh_name));
        if (rest.indexOf('\0') == name.size() && rest.startsWith(name))
            return contents(sh);
    }
    return {};
}

// The version block section of an ELF program file; empty for other files.
QByteArrayView blockSectionOf(QByteArrayView file)
{
    if (file.size() <= EI_DATA || !file.startsWith(QByteArrayView(ELFMAG, SELFMAG)) ||
        file[EI_DATA] != (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB))
        return {};
    if (file[EI_CLASS] == ELFCLASS64)
        return elfSection<Elf64_Ehdr, Elf64_Shdr>(file, blockSection);
    if (file[EI_CLASS] == ELFCLASS32)
        return elfSection<Elf32_Ehdr, Elf32_Shdr>(file, blockSection);
    return {};
}

// The version block of the file's bytes: a program file built here names the section
// that holds it, so that only its headers and that section are read (the program's
// title shows the version at every start); any other file is scanned for the marker.
QHash<QString, QString> findBlock(QByteArrayView bytes)
{
    QHash<QString, QString> values = readBlock(blockSectionOf(bytes));
    return values.isEmpty() ? readBlock(bytes) : values;
}

QString part(const QString& fileVersion, const QString& productVersion, int index)
{
    if (productVersion == TIFileInfo::noFileInfo)
        return TIFileInfo::noFileInfo;
    return fileVersion.isEmpty() ? QString() : fileVersion.split(u'.').value(index);
}

}  // namespace

TIFileInfo::TIFileInfo(const QString& AFileName) : FsFileName(AFileName)
{
    QHash<QString, QString> values;
    QFile file(platform::localPath(AFileName));
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        if (uchar* mapped = file.map(0, file.size())) {
            values = findBlock(QByteArrayView(reinterpret_cast<const char*>(mapped), file.size()));
            file.unmap(mapped);
        } else {
            values = findBlock(file.readAll());
        }
    }
    QString* fields[] = {&FsCompanyName,      &FsFileDescription, &FsFileVersion,   &FsInternalName,
                         &FsLegalCopyright,   &FsLegalTrademarks, &FsOriginalFilename, &FsProductName,
                         &FsProductVersion,   &FsComments};
    const char* names[] = {"CompanyName",      "FileDescription", "FileVersion", "InternalName",
                           "LegalCopyright",   "LegalTrademarks", "OriginalFilename", "ProductName",
                           "ProductVersion",   "Comments"};
    for (int i = 0; i < 10; ++i)
        *fields[i] = values.isEmpty() ? noFileInfo : values.value(QString::fromLatin1(names[i]));
}

QString TIFileInfo::versionOf(const QString& fileVersion, const QString& productVersion)
{
    const QString major = part(fileVersion, productVersion, 0);
    QString minor = part(fileVersion, productVersion, 1);
    if (major.isEmpty() || minor.isEmpty())
        return QString();
    if (minor.size() < 2)
        minor.prepend(QString(2 - minor.size(), u'0'));
    return major + "." + minor;
}

QString TIFileInfo::releaseOf(const QString& fileVersion, const QString& productVersion)
{
    return part(fileVersion, productVersion, 2);
}

QString TIFileInfo::buildOf(const QString& fileVersion, const QString& productVersion)
{
    return part(fileVersion, productVersion, 3);
}

QDateTime TIFileInfo::aiFileDate() const
{
    const QFileInfo info(platform::localPath(FsFileName));
    return info.exists() ? info.lastModified().toLocalTime() : QDateTime();
}

QString TIFileInfo::aiFileDateString() const
{
    const QDateTime d = aiFileDate();
    return d.isValid() ? QLocale().toString(d.date(), QLocale::ShortFormat) : QString();
}

QString TIFileInfo::aiFileTimeString() const
{
    const QDateTime d = aiFileDate();
    return d.isValid() ? QLocale().toString(d.time(), QLocale::ShortFormat) : QString();
}
