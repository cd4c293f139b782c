// Types, values, conversions and errors of the PL/SQL interpreter.
#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/common/strings.h"
#include "oracle/sim/plsql/plsql_p.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"

#include <limits>

namespace sim::pl {

// ---------------------------------------------------------------------------------------
// Types

int Type::fieldIndex(const QString& n) const
{
    // Linear scan by exact name; the first matching field wins and -1 means no field has that
    // name.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == n)
            return int(i);
    return -1;
}

SqlType Type::sqlType() const
{
    SqlType t;
    switch (kind) {
    case Kind::Number: t.kind = SqlType::Kind::Number; t.precision = precision; t.scale = scale; t.scaleGiven = scaleGiven; break;
    // A zero length means no length was declared: VARCHAR2 then maps to a 32767-wide text type and
    // CHAR to width 1.
    case Kind::Varchar2: t = SqlType::text(length ? length : 32767); break;
    case Kind::Char: t = SqlType::text(length ? length : 1); t.isChar = true; break;
    case Kind::Long: t.kind = SqlType::Kind::Long; break;
    case Kind::Clob: t.kind = SqlType::Kind::Clob; break;
    case Kind::Date: t.kind = SqlType::Kind::Date; break;
    case Kind::Boolean: t.kind = SqlType::Kind::Bool; break;
    case Kind::Rowid: t.kind = SqlType::Kind::Rowid; break;
    case Kind::Raw: t.kind = SqlType::Kind::Raw; break;
    case Kind::Blob: t.kind = SqlType::Kind::Blob; break;
    case Kind::RefCursor: t.kind = SqlType::Kind::Cursor; break;
    // Record, Table and any other kind without an SQL scalar form map to the Null SQL kind.
    default: t.kind = SqlType::Kind::Null; break;
    }
    return t;
}

ora::Type Type::oraType() const
{
    switch (kind) {
    case Kind::Number: return ora::Type::Number;
    case Kind::Char: return ora::Type::Char;
    case Kind::Long: return ora::Type::Long;
    case Kind::Clob: return ora::Type::Clob;
    case Kind::Date: return ora::Type::Date;
    case Kind::Rowid: return ora::Type::Rowid;
    case Kind::Raw: return ora::Type::Raw;
    case Kind::Blob: return ora::Type::Blob;
    case Kind::RefCursor: return ora::Type::Cursor;
    // Everything not listed, including VARCHAR2, BOOLEAN, records and tables, reports as VARCHAR2.
    default: return ora::Type::Varchar2;
    }
}

// Builds a new Type on every call with only kind and display name set, so callers may modify the
// result freely.
TypeRef Type::of(Kind k)
{
    auto t = std::make_shared<Type>();
    t->kind = k;
    switch (k) {
    case Kind::Number: t->name = QStringLiteral("NUMBER"); break;
    case Kind::Varchar2: t->name = QStringLiteral("VARCHAR2"); break;
    case Kind::Char: t->name = QStringLiteral("CHAR"); break;
    case Kind::Long: t->name = QStringLiteral("LONG"); break;
    case Kind::Clob: t->name = QStringLiteral("CLOB"); break;
    case Kind::Date: t->name = QStringLiteral("DATE"); break;
    case Kind::Boolean: t->name = QStringLiteral("PL/SQL BOOLEAN"); break;
    case Kind::Rowid: t->name = QStringLiteral("ROWID"); break;
    case Kind::Raw: t->name = QStringLiteral("RAW"); break;
    case Kind::Blob: t->name = QStringLiteral("BLOB"); break;
    case Kind::Record: t->name = QStringLiteral("PL/SQL RECORD"); break;
    case Kind::Table: t->name = QStringLiteral("PL/SQL TABLE"); break;
    case Kind::RefCursor: t->name = QStringLiteral("REF CURSOR"); break;
    }
    return t;
}

TypeRef Type::fromSql(const SqlType& s)
{
    switch (s.kind) {
    case SqlType::Kind::Number: {
        // Starts from a NUMBER type and carries over precision, scale and whether a scale was
        // written, so a later fit in convertScalar applies the same limits.
        auto t = std::make_shared<Type>(*of(Kind::Number));
        t->precision = s.precision;
        t->scale = s.scale;
        t->scaleGiven = s.scaleGiven;
        return t;
    }
    case SqlType::Kind::Text: {
        auto t = std::make_shared<Type>(*of(s.isChar ? Kind::Char : Kind::Varchar2));
        t->length = s.length;
        return t;
    }
    case SqlType::Kind::Date: return of(Kind::Date);
    case SqlType::Kind::Rowid: return of(Kind::Rowid);
    case SqlType::Kind::Long: return of(Kind::Long);
    case SqlType::Kind::Clob: return of(Kind::Clob);
    case SqlType::Kind::Blob: return of(Kind::Blob);
    case SqlType::Kind::Raw: return of(Kind::Raw);
    case SqlType::Kind::Bool: return of(Kind::Boolean);
    case SqlType::Kind::Cursor: return of(Kind::RefCursor);
    // An untyped SQL value, and any kind not handled above, defaults to VARCHAR2.
    case SqlType::Kind::Null: return of(Kind::Varchar2);
    }
    return of(Kind::Varchar2);
}

TypeRef Type::fromColumn(const ColumnMeta& c)
{
    return fromSql(SqlType::of(c));
}

TypeRef Type::fromOra(ora::Type t)
{
    return fromSql(SqlType::of(t));
}

// ---------------------------------------------------------------------------------------
// Values

Datum initialValue(const TypeRef& t)
{
    // Scalar kinds keep the default Datum. Boolean, record, table and cursor types only set the
    // datum kind, apart from the containers built below.
    Datum d;
    if (!t)
        return d;
    switch (t->kind) {
    case Type::Kind::Boolean:
        d.k = Datum::K::Bool;
        break;
    case Type::Kind::Record:
        d.k = Datum::K::Record;
        // One initial value per declared field, in field order and built recursively, so a nested
        // record gets its own nested Record.
        d.rec = std::make_shared<Record>();
        for (const Type::Field& f : t->fields)
            d.rec->push_back(initialValue(f.type));
        break;
    case Type::Kind::Table:
        d.k = Datum::K::Table;
        // Dense table types leave the table pointer empty. Other table types start with an empty
        // Table.
        if (!t->isDense())
            d.tab = std::make_shared<Table>();
        break;
    case Type::Kind::RefCursor:
        d.k = Datum::K::Cursor;
        break;
    default:
        break;
    }
    return d;
}

Datum emptyCollection()
{
    Datum d;
    d.k = Datum::K::Table;
    d.tab = std::make_shared<Table>();
    return d;
}

Datum copyValue(const Datum& d)
{
    // Copying a Datum shares its rec and tab pointers. Both are then replaced with fresh
    // containers of recursively copied elements, so changing the copy never alters the source.
    Datum c = d;
    if (d.rec) {
        c.rec = std::make_shared<Record>();
        for (const Datum& f : *d.rec)
            c.rec->push_back(copyValue(f));
    }
    if (d.tab) {
        c.tab = std::make_shared<Table>();
        for (const auto& [k, v] : *d.tab)
            c.tab->emplace(k, copyValue(v));
    }
    return c;
}

QString textOf(const ora::Value& v, const QString& dateFormat)
{
    switch (v.kind()) {
    case ora::Value::Kind::Integer:
    case ora::Value::Kind::Real:
    case ora::Value::Kind::Decimal:
        return ora::numberText(v);
    case ora::Value::Kind::Date:
        return ora::toCharDate(v.asDate(), dateFormat);
    case ora::Value::Kind::Bytes:
        // Bytes render as uppercase hex, e.g. bytes 0x0A and 0xFF give "0AFF".
        return QString::fromLatin1(v.asBytes().toHex().toUpper());
    default:
        return v.asText();
    }
}

void valueError(const QString& detail)
{
    // Every conversion failure in this file goes through here as error 6502, with the detail text
    // as its message argument.
    ora::raiseError(6502, {detail});
}

qint64 plsInteger(const ora::Value& n)
{
    // Rounds before the 32-bit range check. Example: 2147483647.4 rounds to 2147483647 and passes,
    // while 2147483647.6 rounds to 2147483648 and raises 1426.
    const ora::Value whole = ora::roundNumber(n);
    if (ora::compareNumbers(whole, ora::Value::integer(std::numeric_limits<qint32>::min())) < 0
        || ora::compareNumbers(whole, ora::Value::integer(std::numeric_limits<qint32>::max())) > 0)
        ora::raiseError(1426);
    return whole.asInteger();
}

Datum convertScalar(Session& s, const Datum& v, const TypeRef& t)
{
    // A null type means no conversion target, so the value passes through unchanged, whatever its
    // kind.
    if (!t)
        return v;
    // A BOOLEAN target accepts only a Bool datum or a null scalar, and the result is retagged as
    // Bool.
    if (t->kind == Type::Kind::Boolean) {
        if (v.k != Datum::K::Bool && !v.v.isNull())
            valueError();
        Datum b = v;
        b.k = Datum::K::Bool;
        return b;
    }
    // A Bool value is rejected for every non-boolean target.
    if (v.k == Datum::K::Bool)
        valueError();
    const ora::Value& x = v.v;
    // Null is handled before the kind switch. A NOT NULL target raises, and otherwise a plain null
    // scalar is returned, whatever kind the input had.
    if (x.isNull()) {
        if (t->notNull)
            valueError();
        return Datum::scalar(ora::Value());
    }
    switch (t->kind) {
    case Type::Kind::Number: {
        ora::Value n = x;
        // Text is parsed as a number, and a parse error becomes 6502 with the conversion detail.
        // Other non-numeric kinds such as dates raise plainly.
        if (x.kind() == ora::Value::Kind::Text) {
            try {
                n = ora::parseNumber(x.asText());
            } catch (const ora::OracleError&) {
                valueError(QStringLiteral(": character to number conversion error"));
            }
        } else if (!x.isNumber()) {
            valueError();
        }
        // A PLS_INTEGER range check takes precedence over plain integer rounding.
        if (t->plsRange)
            n = ora::Value::integer(plsInteger(n));
        else if (t->integer)
            n = ora::roundNumber(n);
        // Precision and scale are enforced only when declared, and any fit failure is reported as
        // 6502.
        if (t->precision || t->scaleGiven) {
            try {
                n = ora::fitNumber(n, t->precision, t->scale);
            } catch (const ora::OracleError&) {
                valueError(QStringLiteral(": number precision too large"));
            }
        }
        return Datum::scalar(n);
    }
    case Type::Kind::Varchar2:
    case Type::Kind::Char:
    case Type::Kind::Long:
    case Type::Kind::Clob:
    case Type::Kind::Rowid: {
        // All character-like targets go through textOf, so dates are formatted with the session's
        // date format. The length check counts QString characters, e.g. 'abcd' into length 3
        // raises.
        QString text = textOf(x, s.dateFormat());
        if (t->length > 0 && text.size() > t->length)
            valueError(QStringLiteral(": character string buffer too small"));
        // CHAR pads on the right to its full length, e.g. 'ab' into CHAR(5) becomes 'ab   '.
        if (t->kind == Type::Kind::Char && t->length > 0 && text.size() < t->length)
            text = text.leftJustified(t->length, QLatin1Char(' '));
        // An empty string is stored as null, not as empty text.
        return Datum::scalar(text.isEmpty() ? ora::Value() : ora::Value::text(text));
    }
    case Type::Kind::Date: {
        if (x.kind() == ora::Value::Kind::Date)
            return v;
        if (x.kind() == ora::Value::Kind::Text) {
            // Text is parsed with the session date format, using the server's current time for
            // parts the format leaves out. Text that does not parse yields null, not an error.
            const ora::DateTime d = ora::toDate(x.asText(), s.dateFormat(), s.server().now());
            return Datum::scalar(d.isValid() ? ora::Value::date(d) : ora::Value());
        }
        valueError();
    }
    case Type::Kind::Raw:
    case Type::Kind::Blob:
        if (x.kind() == ora::Value::Kind::Bytes)
            return v;
        if (x.kind() == ora::Value::Kind::Text)
            return Datum::scalar(ora::Value::bytes(QByteArray::fromHex(x.asText().toLatin1())));
        valueError();
    default:
        // Record, table, cursor and other kinds are returned unchanged.
        return v;
    }
}

std::optional<int> compareData(const Datum& a, const Datum& b, const QString& dateFormat)
{
    // Any comparison with a null operand has no result, so callers must treat nullopt as unknown.
    if (a.v.isNull() || b.v.isNull())
        return std::nullopt;
    const ora::Value& x = a.v;
    const ora::Value& y = b.v;
    auto cmpNum = [](const ora::Value& p, const ora::Value& q) { return ora::compareNumbers(p, q); };
    if (x.isNumber() && y.isNumber())
        return cmpNum(x, y);
    // In a mixed number/non-number pair, the other side is rendered to text and parsed as a
    // number. An unparseable side raises 6502 rather than comparing as text.
    if (x.isNumber() || y.isNumber()) {
        try {
            const ora::Value p = x.isNumber() ? x : ora::parseNumber(textOf(x, dateFormat));
            const ora::Value q = y.isNumber() ? y : ora::parseNumber(textOf(y, dateFormat));
            return cmpNum(p, q);
        } catch (const ora::OracleError&) {
            valueError(QStringLiteral(": character to number conversion error"));
        }
    }
    if (x.kind() == ora::Value::Kind::Date || y.kind() == ora::Value::Kind::Date) {
        // The non-date side is read as text with the given format and no reference time.
        ora::DateTime p = x.kind() == ora::Value::Kind::Date ? x.asDate() : ora::toDate(x.asText(), dateFormat, {});
        ora::DateTime q = y.kind() == ora::Value::Kind::Date ? y.asDate() : ora::toDate(y.asText(), dateFormat, {});
        return p < q ? -1 : q < p ? 1 : 0;
    }
    // Booleans compare through their integer form.
    if (a.k == Datum::K::Bool || b.k == Datum::K::Bool) {
        const qint64 p = x.asInteger(), q = y.asInteger();
        return p < q ? -1 : p > q ? 1 : 0;
    }
    // The fallback is a VARCHAR2 text comparison, normalized to -1, 0 or 1.
    const int c = ora::compareVarchar2(textOf(x, dateFormat), textOf(y, dateFormat));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Cursors

bool CursorState::next(ora::Row& row)
{
    // Reading a closed cursor raises 1001.
    if (!open)
        ora::raiseError(1001);
    // The buffer is refilled in batches of up to 100 rows, only when it is empty. Once the source
    // reports no more rows, it is never asked again.
    if (buffer.empty() && !exhausted && source) {
        std::vector<ora::Row> rows;
        const bool more = source->fetch(100, rows);
        for (ora::Row& r : rows)
            buffer.push_back(std::move(r));
        if (!more)
            exhausted = true;
    }
    // fetched is set even when no row comes back, so an empty result still counts as having
    // fetched.
    fetched = true;
    if (buffer.empty()) {
        found = false;
        return false;
    }
    row = std::move(buffer.front());
    buffer.pop_front();
    // With a hidden rowid, the last column is kept as currentRowid and removed from the row handed
    // to the caller.
    if (hiddenRowid) {
        currentRowid = row.empty() ? QString() : row.back().asText();
        if (!row.empty())
            row.pop_back();
    }
    found = true;
    ++rowcount;
    return true;
}

void CursorState::closeCursor()
{
    // found, fetched, rowcount and exhausted are left as they were after closing. Only the source
    // and buffered rows are dropped.
    if (source)
        source->close();
    source.reset();
    buffer.clear();
    open = false;
}

bool CursorState::fetch(int maxRows, std::vector<ora::Row>& rows)
{
    // Returns false both when closed and when rows run out, and rows gathered before running out
    // stay appended. True means exactly maxRows rows were added, and a maxRows of zero or less
    // returns true with none.
    if (!open)
        return false;
    for (int i = 0; i < maxRows; ++i) {
        ora::Row r;
        if (!next(r))
            return false;
        rows.push_back(std::move(r));
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Errors

PlsqlException PlsqlException::fromOracle(const ora::OracleError& e)
{
    PlsqlException x;
    x.code = e.code();
    x.message = e.message();
    return x;
}

PlsqlException PlsqlException::error(int code, const QStringList& args)
{
    // Builds the error through the same path as raised errors, so code and message text match.
    return fromOracle(ora::makeError(code, args));
}

ora::OracleError PlsqlException::toOracle() const
{
    QString text = message;
    int c = code;
    // A user-defined exception with code 1 surfaces as error 6510 with that error's standard
    // message. Each saved stack line is then appended on its own line.
    if (user && code == 1) {
        c = 6510;
        text = ora::errorMessage(6510);
    }
    for (const QString& l : stack)
        text += QLatin1Char('\n') + l;
    return ora::OracleError(c, text);
}

int PlsqlException::sqlcode() const
{
    // A user exception reports SQLCODE 1, code 1403 reports 100, and every other code is negated,
    // e.g. 6502 gives -6502.
    if (user && code == 1)
        return 1;
    if (code == 1403)
        return 100;
    return -code;
}

}  // namespace sim::pl
