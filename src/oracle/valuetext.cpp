#include "oracle/valuetext.h"

#include "oracle/common/convert.h"
#include "oracle/common/datetime.h"
#include "oracle/common/error.h"

#include <QDateTime>

namespace oracle {

namespace {

// The conversions of a session; reading text into dates also needs the clock (TO_DATE
// takes the current year and month for elements the text leaves out).
ora::ValueConvert conversions(const QString& dateFormat, bool withClock = true)
{
    ora::ValueConvert c;
    c.dateFormat = dateFormat;
    if (withClock) {
        const QDateTime t = QDateTime::currentDateTime();
        c.now = ora::DateTime::fromParts(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                         t.time().minute(), t.time().second());
    }
    return c;
}

}  // namespace

QString valueText(const ora::Value& value, ora::Type type, const QString& dateFormat)
{
    // Large objects are not spelled out in a cell.
    if ((type == ora::Type::Blob || type == ora::Type::LongRaw) && !value.isNull())
        return QStringLiteral("(BLOB)");
    return conversions(dateFormat, false).displayText(value);
}

QString withTimeOfDay(const QString& dateFormat)
{
    // A format with hours (HH, HH12, HH24) or the seconds of the day (SSSSS) shows the time.
    const QString upper = dateFormat.toUpper();
    const QString format = dateFormat.isEmpty() ? ora::defaultDateFormat() : dateFormat;
    if (upper.contains(QLatin1String("HH")) || upper.contains(QLatin1String("SSSSS")))
        return format;
    return format + QStringLiteral(" HH24:MI:SS");
}

ora::Value textValue(const QString& text, ora::Type type, const QString& dateFormat)
{
    return conversions(dateFormat).fromText(text, type);
}

ora::Value coerceValue(const ora::Value& value, ora::Type type, const QString& dateFormat)
{
    if (value.isNull())
        return {};
    if (type == ora::Type::Cursor || value.kind() == ora::Value::Kind::Cursor)
        return value;
    try {
        return conversions(dateFormat).convert(value, type);
    } catch (const ora::OracleError&) {
        return value;  // for the server to judge
    }
}

}  // namespace oracle
