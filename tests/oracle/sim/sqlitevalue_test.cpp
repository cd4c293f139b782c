// The bridge between SQLite's values and Oracle's: arguments under both rules for the
// text of a date, and results.
#include "oracle/sim/storage/sqlitevalue.h"

#include "oracle/common/number.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using sim::IsoDateText;

namespace {

// A connection of its own with the function probe(x): it keeps what the bridge made of
// its argument and answers the value it is given.
class Probe {
public:
    Probe()
    {
        sqlite3_open(":memory:", &db_);
        sqlite3_create_function_v2(db_, "probe", 1, SQLITE_UTF8, this, call, nullptr, nullptr, nullptr);
    }
    ~Probe() { sqlite3_close(db_); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // What the bridge makes of an SQL expression as an argument.
    ora::Value argument(const char* sql, IsoDateText dates)
    {
        dates_ = dates;
        run(QByteArray("SELECT probe(") + sql + ")");
        return seen_;
    }

    // The result a value becomes: its SQLite type and its text.
    std::pair<int, QString> result(const ora::Value& v)
    {
        answer_ = v;
        return run("SELECT probe(0)");
    }

private:
    static void call(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<Probe*>(sqlite3_user_data(ctx));
        self->seen_ = sim::sqliteArgument(argv[0], self->dates_);
        sim::setSqliteResult(ctx, self->answer_);
    }

    std::pair<int, QString> run(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int type = sqlite3_column_type(st, 0);
        QString text;
        if (type == SQLITE_BLOB)
            text = QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                                  sqlite3_column_bytes(st, 0)).toHex());
        else if (type != SQLITE_NULL)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return {type, text};
    }

    sqlite3* db_ = nullptr;
    IsoDateText dates_ = IsoDateText::Text;
    ora::Value seen_;
    ora::Value answer_;
};

// A value as kind:text, so that a case shows both.
QString shown(const ora::Value& v)
{
    switch (v.kind()) {
    case ora::Value::Kind::Null: return QStringLiteral("null");
    case ora::Value::Kind::Integer: return QStringLiteral("integer:%1").arg(v.asInteger());
    case ora::Value::Kind::Real: return QStringLiteral("real:%1").arg(v.asReal());
    case ora::Value::Kind::Text: return QStringLiteral("text:") + v.asText();
    case ora::Value::Kind::Date: return QStringLiteral("date:") + v.asDate().isoText();
    case ora::Value::Kind::Bytes: return QStringLiteral("bytes:") + QString::fromLatin1(v.asBytes().toHex());
    default: return QStringLiteral("other");
    }
}

TEST(SqliteValueBridge, ArgumentsUnderEitherRuleForTheTextOfADate)
{
    struct Case {
        const char* sql;
        const char* asText;  // IsoDateText::Text: the built-in functions
        const char* asDate;  // IsoDateText::Date: a DATE parameter
    };
    const Case cases[] = {
        {"42", "integer:42", "integer:42"},
        {"2.5", "real:2.5", "real:2.5"},
        {"'abc'", "text:abc", "text:abc"},
        {"x'0aff'", "bytes:0aff", "bytes:0aff"},
        {"NULL", "null", "null"},
        // The form the server stores dates in: a DATE only where one is wanted.
        {"'2024-01-31 10:20:30'", "text:2024-01-31 10:20:30", "date:2024-01-31 10:20:30"},
        // Anything else stays the text it is.
        {"'2024-01-31'", "text:2024-01-31", "text:2024-01-31"},
        {"'2024-01-31 10:20:30 '", "text:2024-01-31 10:20:30 ", "text:2024-01-31 10:20:30 "},
        {"'2024-13-31 10:20:30'", "text:2024-13-31 10:20:30", "text:2024-13-31 10:20:30"},
        {"'31-JAN-24'", "text:31-JAN-24", "text:31-JAN-24"},
    };
    Probe probe;
    for (const Case& c : cases) {
        EXPECT_EQ(shown(probe.argument(c.sql, IsoDateText::Text)), QString::fromUtf8(c.asText)) << c.sql;
        EXPECT_EQ(shown(probe.argument(c.sql, IsoDateText::Date)), QString::fromUtf8(c.asDate)) << c.sql;
    }
}

TEST(SqliteValueBridge, Results)
{
    struct Case {
        ora::Value value;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {ora::Value::integer(-7), SQLITE_INTEGER, "-7"},
        {ora::Value::real(1.5), SQLITE_FLOAT, "1.5"},
        {ora::parseNumber(QStringLiteral("0.12345678901234567890123")), SQLITE_TEXT, ".12345678901234567890123"},
        {ora::Value::text(QStringLiteral("čaj")), SQLITE_TEXT, "čaj"},
        // Oracle's empty string is NULL.
        {ora::Value::text(QString()), SQLITE_NULL, ""},
        {ora::Value::date(ora::DateTime::fromParts(2024, 2, 29, 23, 59, 58)), SQLITE_TEXT, "2024-02-29 23:59:58"},
        {ora::Value::bytes(QByteArray("\x01\x00\xfe", 3)), SQLITE_BLOB, "0100fe"},
        {ora::Value(), SQLITE_NULL, ""},
    };
    Probe probe;
    for (const Case& c : cases) {
        const auto [type, text] = probe.result(c.value);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

}  // namespace
