/*
 * Decides how the BLOB viewer shows a large-object field and whether the current record may take a
 * new value. It reads a chosen file into an ora::Value, as picture bytes or as decoded text, and
 * writes that value into the current record as a posted cached change. readPicture and readText
 * both go through readBytes, which turns a file that cannot be opened into a Loaded that carries
 * the error. store needs the dataset on a record and cancels the change when setting or posting
 * throws.
 */
#include "sqltools/getpictlogic.h"

#include "oracle/oracledataset.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>
#include <QImage>

namespace getpict {

Shown shownAs(const OracleField& field)
{
    switch (field.dataType()) {
    case ora::Type::Blob:
    case ora::Type::LongRaw: return Shown::Picture;
    case ora::Type::Clob:
    case ora::Type::Long: return Shown::Text;
    default: return Shown::None;
    }
}

bool canLoad(const OracleDataSet& dataSet, const OracleField& field)
{
    const OracleDataSet::State s = dataSet.state();
    const bool records = s == OracleDataSet::State::Browse || s == OracleDataSet::State::Edit ||
                         s == OracleDataSet::State::Insert;
    // Browse, Edit or Insert counts as having records; any other state refuses. An empty result
    // also refuses, through currentRow() below 0.
    return records && dataSet.cachedUpdates() && dataSet.canModify() && dataSet.currentRow() >= 0 &&
           !field.readOnly();
}

namespace {

// The bytes of a file, or the reason they cannot be read.
Loaded readBytes(const QString& path, QByteArray& bytes)
{
    QFile file(platform::localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())};
    bytes = file.readAll();
    return {};
}

}  // namespace

Loaded readPicture(const QString& path)
{
    QByteArray bytes;
    Loaded read = readBytes(path, bytes);
    if (!read.ok())
        return read;
    // The bytes are kept only if QImage can decode them. An empty file gives a null image and is
    // refused like any other file that is not a picture.
    if (QImage::fromData(bytes).isNull())
        return {{}, QStringLiteral("The file %1 holds no picture that can be shown.").arg(path)};
    return {ora::Value::bytes(bytes), {}};
}

Loaded readText(const QString& path)
{
    QByteArray bytes;
    Loaded read = readBytes(path, bytes);
    if (!read.ok())
        return read;
    return {ora::Value::text(platform::decodeText(bytes)), {}};
}

void store(OracleDataSet& dataSet, const QString& fieldName, const ora::Value& value)
{
    OracleField& field = dataSet.fieldByName(fieldName);
    // A browsed record must be put into Edit first; in Edit or Insert it is already open for the
    // new value.
    if (dataSet.state() == OracleDataSet::State::Browse)
        dataSet.edit();
    try {
        field.setValue(value);
        dataSet.post();
    } catch (...) {
        // The record keeps its value.
        dataSet.cancel();
        throw;
    }
}

}  // namespace getpict
