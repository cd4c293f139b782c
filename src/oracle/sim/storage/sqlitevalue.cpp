/*
 * Converts values in both directions for the server's functions that SQL calls: sqliteArgument
 * turns an argument into an ora::Value by the type SQLite holds it as, and setSqliteResult sets a
 * function's result from an ora::Value. Date text is parsed only when the caller passes
 * IsoDateText::Date.
 */
#include "oracle/sim/storage/sqlitevalue.h"

#include <sqlite3.h>

namespace sim {

ora::Value sqliteArgument(sqlite3_value* v, IsoDateText dates)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return ora::Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return ora::Value::real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const QString text = QString::fromUtf8(p, sqlite3_value_bytes(v));
        // Text that fromIsoText rejects stays text, even when a DATE was asked for.
        if (dates == IsoDateText::Date)
            if (const ora::DateTime d = ora::DateTime::fromIsoText(text); d.isValid())
                return ora::Value::date(d);
        return ora::Value::text(text);
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return ora::Value::bytes(QByteArray(p, sqlite3_value_bytes(v)));
    }
    // SQLITE_NULL lands here and gives a default-constructed Value.
    default: return ora::Value();
    }
}

namespace {

void setText(sqlite3_context* ctx, const QByteArray& b)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary array each caller passes may
    // go once the call returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

}  // namespace

void setSqliteResult(sqlite3_context* ctx, const ora::Value& v)
{
    switch (v.kind()) {
    case ora::Value::Kind::Integer: sqlite3_result_int64(ctx, v.asInteger()); return;
    case ora::Value::Kind::Real: sqlite3_result_double(ctx, v.asReal()); return;
    case ora::Value::Kind::Decimal: setText(ctx, v.decimalText().toLatin1()); return;
    case ora::Value::Kind::Text:
        if (v.asText().isEmpty())
            sqlite3_result_null(ctx);
        else
            setText(ctx, v.asText().toUtf8());
        return;
    case ora::Value::Kind::Date: setText(ctx, v.asDate().isoText().toUtf8()); return;
    case ora::Value::Kind::Bytes: {
        const QByteArray b = v.asBytes();
        // The blob is copied by SQLite for the same reason, since b dies at the end of this case.
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: sqlite3_result_null(ctx); return;
    }
}

}  // namespace sim
