/*
 * Converts SQLite result cells into Oracle values, binds Oracle values and named or slot
 * parameters into SQLite statements, and serves rows to callers through cursors. cellValue maps a
 * cell by the column's declared SqlType first and by SQLite's storage class second. SqliteCursor
 * steps its statement in batches through stepRows, which all three fetch variants share. The
 * cursor closes itself at the end of the rows, on a SQLite error or on any exception, handing the
 * statement back through its lease with its SQL text. readRow writes cells straight into a packer
 * or visitor and uses cellValue for the cases it does not decode itself; MemoryCursor hands out
 * rows already held in memory.
 */
#include "oracle/sim/storage/cursor.h"

#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/session.h"

#include <sqlite3.h>

namespace sim {

namespace {

QString valueText(sqlite3_value* v)
{
    // The text call comes before sqlite3_value_bytes so that the length counts the UTF-8 bytes of
    // that text; a null pointer gives an empty QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

QByteArray valueBytes(sqlite3_value* v)
{
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p ? QByteArray(p, sqlite3_value_bytes(v)) : QByteArray();
}

}  // namespace

// A Number column stored as text, such as "1.5", goes through parseNumber. A Date column whose
// text is not ISO stays text rather than failing. Under other declared kinds, an integer or real
// becomes its number text, unless the kind is Null (untyped), where it stays numeric.
ora::Value cellValue(const SqliteStmt& st, int i, const SqlType& type)
{
    // The column's value is taken once and read through the value calls (each column call
    // checks the statement's state anew).
    sqlite3_value* v = sqlite3_column_value(st.handle(), i);
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL)
        return ora::Value();
    switch (type.kind) {
    case SqlType::Kind::Number:
        if (t == SQLITE_INTEGER)
            return ora::Value::integer(sqlite3_value_int64(v));
        if (t == SQLITE_FLOAT)
            return ora::numberValue(sqlite3_value_double(v));
        return ora::parseNumber(valueText(v));
    case SqlType::Kind::Date: {
        const QString text = valueText(v);
        const ora::DateTime d = ora::DateTime::fromIsoText(text);
        return d.isValid() ? ora::Value::date(d) : ora::Value::text(text);
    }
    case SqlType::Kind::Blob:
    case SqlType::Kind::Raw:
        return ora::Value::bytes(valueBytes(v));
    default:
        break;
    }
    switch (t) {
    case SQLITE_INTEGER:
        if (type.kind == SqlType::Kind::Null)
            return ora::Value::integer(sqlite3_value_int64(v));
        return ora::Value::text(ora::numberText(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        if (type.kind == SqlType::Kind::Null)
            return ora::numberValue(sqlite3_value_double(v));
        return ora::Value::text(ora::numberText(sqlite3_value_double(v)));
    case SQLITE_BLOB:
        return ora::Value::bytes(valueBytes(v));
    default:
        return ora::Value::text(valueText(v));
    }
}

// Keys are upper-cased and lose a leading colon, so ":id" and "ID" share one key, and the later
// bind replaces the earlier one.
QHash<QString, ora::Type> bindTypesOf(const std::vector<ora::Bind>& binds)
{
    QHash<QString, ora::Type> t;
    for (const ora::Bind& b : binds) {
        QString n = b.name.toUpper();
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        t.insert(n, b.type);
    }
    return t;
}

// Decimal goes in as text so that no digits are lost to a double. Date goes in as ISO text, which
// cellValue and readRow read back.
void bindValue(SqliteStmt& st, int index, const ora::Value& v)
{
    switch (v.kind()) {
    case ora::Value::Kind::Null: st.bindNull(index); break;
    case ora::Value::Kind::Integer: st.bindInt(index, v.asInteger()); break;
    case ora::Value::Kind::Real: st.bindReal(index, v.asReal()); break;
    case ora::Value::Kind::Decimal: st.bindText(index, v.decimalText()); break;
    case ora::Value::Kind::Text:
        // An empty string binds as NULL, as Oracle treats an empty string as null.
        if (v.asText().isEmpty())
            st.bindNull(index);
        else
            st.bindText(index, v.asText());
        break;
    case ora::Value::Kind::Date: st.bindText(index, v.asDate().isoText()); break;
    case ora::Value::Kind::Bytes: st.bindBlob(index, v.asBytes()); break;
    case ora::Value::Kind::Cursor: st.bindNull(index); break;
    }
}

// Parameter i is bound at index i. A slot number past the end of slotValues binds NULL. A named
// parameter takes the first bind that matches; if none matches, error 1008 is raised.
void bindParams(SqliteStmt& st, const std::vector<ParamSource>& params, const std::vector<ora::Bind>& binds,
                const std::vector<ora::Value>& slotValues)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamSource& p = params[i];
        if (p.kind == ParamSource::Kind::Slot) {
            bindValue(st, int(i), p.slot < int(slotValues.size()) ? slotValues[p.slot] : ora::Value());
            continue;
        }
        // Names in any case, with or without the colon (names of another length are never
        // the same: the comparison folds the case character by character).
        const ora::Bind* found = nullptr;
        for (const ora::Bind& b : binds) {
            const bool colon = b.name.startsWith(QLatin1Char(':'));
            // The third case lets bind ":Id" match parameter "ID": the sizes differ by the colon,
            // and the rest compares without case.
            if (b.name == p.name
                || (b.name.size() == p.name.size() && b.name.compare(p.name, Qt::CaseInsensitive) == 0)
                || (colon && b.name.size() == p.name.size() + 1
                    && QStringView(b.name).mid(1).compare(p.name, Qt::CaseInsensitive) == 0)) {
                found = &b;
                break;
            }
        }
        if (!found)
            ora::raiseError(1008);
        bindValue(st, int(i), found->value);
    }
}

SqliteCursor::SqliteCursor(Session& session, Connection* conn, ConnectionLease lease, SqliteStmt stmt,
                           std::vector<ResultColumn> columns, QString sql)
    : session_(session), conn_(conn), lease_(std::move(lease)), stmt_(std::move(stmt)), sql_(std::move(sql)),
      columns_(std::move(columns))
{
    // infos_ keeps each column's info in the same order as columns_.
    for (const ResultColumn& c : columns_)
        infos_.push_back(c.info);
}

SqliteCursor::~SqliteCursor() { close(); }

// Returns true only when maxRows rows were read without reaching the end. It returns false once
// the end is reached or when the cursor was already done. A maxRows of zero or less returns true
// without stepping.
template <class OnRow>
bool SqliteCursor::stepRows(int maxRows, OnRow onRow)
{
    if (done_)
        return false;
    Session::CallScope call(session_);
    // The connection is pointed at this session before any step runs.
    conn_->session = &session_;
    try {
        for (int n = 0; n < maxRows; ++n) {
            if (!stmt_.step()) {
                close();
                return false;
            }
            onRow();
        }
    } catch (const SqliteError& e) {
        close();
        raiseSqlite(e);
    } catch (...) {
        close();
        throw;
    }
    return true;
}

// Rows are appended to `rows`, not replacing it; true means more rows may follow.
bool SqliteCursor::fetch(int maxRows, std::vector<ora::Row>& rows)
{
    return stepRows(maxRows, [&] {
        ora::Row row;
        row.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row.push_back(cellValue(stmt_, int(i), columns_[i].type));
        rows.push_back(std::move(row));
    });
}

template <class Out>
void SqliteCursor::readRow(Out& out, const std::vector<bool>& trim)
{
    // Straight from SQLite's values: text stays UTF-8 all the way. Each column's value is
    // taken once and read through the value calls (each column call checks the
    // statement's state anew).
    sqlite3_stmt* st = stmt_.handle();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const int c = int(i);
        sqlite3_value* v = sqlite3_column_value(st, c);
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_NULL) {
            out.null();
            continue;
        }
        switch (columns_[i].type.kind) {
        case SqlType::Kind::Number:
        // An untyped column with integer or real cells emits them as numbers; its text falls
        // through to the text path below, while a Number column's text is parsed by cellValue.
        case SqlType::Kind::Null:
            if (t == SQLITE_INTEGER) {
                out.integer(sqlite3_value_int64(v));
                continue;
            }
            if (t == SQLITE_FLOAT) {
                ora::putValue(out, ora::numberValue(sqlite3_value_double(v)));
                continue;
            }
            if (columns_[i].type.kind == SqlType::Kind::Number) {
                ora::putValue(out, cellValue(stmt_, c, columns_[i].type));
                continue;
            }
            break;
        case SqlType::Kind::Date:
            // Digits are read at fixed offsets: year 0 to 3, month 5 to 6, day 8 to 9, hour 11 to
            // 12, minute 14 to 15, second 17 to 18. A text of another length, or one that gives an
            // invalid date, goes through cellValue instead.
            if (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 19) {
                // "YYYY-MM-DD HH24:MI:SS", read without making a QString.
                const auto* d = sqlite3_value_text(v);
                auto num = [d](int from, int n) {
                    int x = 0;
                    for (int k = from; k < from + n; ++k)
                        x = x * 10 + (d[k] - '0');
                    return x;
                };
                const ora::DateTime dt = ora::DateTime::fromParts(num(0, 4), num(5, 2), num(8, 2), num(11, 2),
                                                                  num(14, 2), num(17, 2));
                if (dt.isValid()) {
                    out.date(dt);
                    continue;
                }
            }
            ora::putValue(out, cellValue(stmt_, c, columns_[i].type));
            continue;
        case SqlType::Kind::Blob:
        case SqlType::Kind::Raw:
            ora::putValue(out, cellValue(stmt_, c, columns_[i].type));
            continue;
        default:
            break;
        }
        if (t == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            qsizetype n = sqlite3_value_bytes(v);
            // With trim set, trailing spaces are dropped, so "AB  " becomes "AB" and "   " becomes
            // null, since text of zero length is emitted as null.
            if (i < trim.size() && trim[i])
                while (n > 0 && p[n - 1] == ' ')
                    --n;
            if (n > 0)
                out.text(p, n);
            else
                out.null();
        } else if (t == SQLITE_BLOB) {
            const char* p = static_cast<const char*>(sqlite3_value_blob(v));
            out.bytes(p, sqlite3_value_bytes(v));
        } else {
            ora::putValue(out, cellValue(stmt_, c, columns_[i].type));
        }
    }
}

bool SqliteCursor::fetchPacked(int maxRows, ora::PackedRows& store, std::vector<ora::PackedRows::Handle>& handles,
                               const std::vector<bool>& trim)
{
    ora::RowPacker packer;
    // One packer is reused for every row: begin resets it, and each packed row's handle is
    // appended in fetch order.
    return stepRows(maxRows, [&] {
        packer.begin(int(columns_.size()));
        readRow(packer, trim);
        handles.push_back(store.add(packer));
    });
}

bool SqliteCursor::fetchCells(int maxRows, ora::RowVisitor& visitor)
{
    // An empty trim list means that no column is trimmed.
    static const std::vector<bool> noTrim;
    return stepRows(maxRows, [&] {
        visitor.beginRow();
        readRow(visitor, noTrim);
    });
}

void SqliteCursor::close()
{
    // done_ makes a second close, such as the one in the destructor, do nothing.
    if (done_)
        return;
    done_ = true;
    // The statement is handed back only when there is a lease and SQL text to file it under. The
    // fields are then reset, so later fetches return false without touching SQLite.
    if (lease_ && !sql_.isEmpty())
        lease_->checkIn(sql_, std::move(stmt_));
    stmt_ = SqliteStmt();
    lease_ = ConnectionLease();
    conn_ = nullptr;
}

// Takes up to maxRows rows from the front. The result is whether rows remain, so a batch that
// empties the store returns false, unlike SqliteCursor, which returns true for a full batch even
// when it ends exactly on the last row.
bool MemoryCursor::fetch(int maxRows, std::vector<ora::Row>& rows)
{
    for (int n = 0; n < maxRows && !rows_.empty(); ++n) {
        rows.push_back(std::move(rows_.front()));
        rows_.pop_front();
    }
    return !rows_.empty();
}

}  // namespace sim
