#include "oracle/common/convert.h"

#include "oracle/common/errors.h"
#include "oracle/common/number.h"

namespace ora {

namespace {

bool isTextType(Type t)
{
    switch (t) {
    case Type::Varchar2:
    case Type::Char:
    case Type::Long:
    case Type::Clob:
    case Type::Rowid:
        return true;
    default:
        return false;
    }
}

bool isBinaryType(Type t)
{
    return t == Type::Raw || t == Type::LongRaw || t == Type::Blob;
}

// The type names of ORA-00932.
QString expectedName(Type t)
{
    if (t == Type::Number || t == Type::Date)
        return typeName(t);
    return isBinaryType(t) ? QStringLiteral("BINARY") : QStringLiteral("CHAR");
}

QString gotName(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Real:
    case Value::Kind::Decimal: return QStringLiteral("NUMBER");
    case Value::Kind::Date: return QStringLiteral("DATE");
    case Value::Kind::Bytes: return QStringLiteral("BINARY");
    case Value::Kind::Cursor: return QStringLiteral("CURSER");  // sic: Oracle's spelling
    default: return QStringLiteral("CHAR");
    }
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

}  // namespace

QString rawToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray hexToRaw(const QString& hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2 + 1);
    qsizetype i = 0;
    int pending = hex.size() % 2 ? 0 : -1;  // an odd count starts with an implied 0
    for (; i < hex.size(); ++i) {
        const int d = hexDigit(hex[i]);
        if (d < 0)
            raiseError(1465);
        if (pending < 0) {
            pending = d;
        } else {
            out.append(char(pending * 16 + d));
            pending = -1;
        }
    }
    return out;
}

QString ValueConvert::displayText(const Value& v) const
{
    switch (v.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Real:
    case Value::Kind::Decimal: return numberText(v);
    case Value::Kind::Date: return toCharDate(v.asDate(), dateFormat.isEmpty() ? defaultDateFormat() : dateFormat);
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Bytes: return rawToHex(v.asBytes());
    default: return QString();
    }
}

Value ValueConvert::fromText(const QString& text, Type type) const
{
    if (text.isEmpty())
        return Value();
    if (type == Type::Number)
        return parseNumber(text);
    if (type == Type::Date)
        return Value::date(toDate(text, dateFormat.isEmpty() ? defaultDateFormat() : dateFormat, now));
    if (isBinaryType(type))
        return Value::bytes(hexToRaw(text));
    return Value::text(text);
}

Value ValueConvert::convert(const Value& v, Type type) const
{
    if (v.isNull() || type == Type::Cursor)
        return v;
    const Value::Kind kind = v.kind();
    if (kind == Value::Kind::Text)
        return fromText(v.asText(), type);
    if (isTextType(type)) {
        if (kind == Value::Kind::Cursor)
            raiseError(932, {expectedName(type), gotName(v)});
        return Value::text(displayText(v));
    }
    const bool same = (type == Type::Number && v.isNumber()) || (type == Type::Date && kind == Value::Kind::Date)
                      || (isBinaryType(type) && kind == Value::Kind::Bytes);
    if (!same)
        raiseError(932, {expectedName(type), gotName(v)});
    return v;
}

}  // namespace ora
