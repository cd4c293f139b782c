#pragma once
// Shorthands for the value tables of these tests.
#include "oracle/common/error.h"
#include "oracle/common/value.h"

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ora {

inline void PrintTo(const Value& v, std::ostream* os)
{
    switch (v.kind()) {
    case Value::Kind::Null: *os << "NULL"; break;
    case Value::Kind::Integer: *os << "integer " << v.asInteger(); break;
    case Value::Kind::Real: *os << "real " << v.asReal(); break;
    case Value::Kind::Text: *os << "text \"" << v.asText().toStdString() << '"'; break;
    case Value::Kind::Date: *os << "date " << v.asDate().isoText().toStdString(); break;
    case Value::Kind::Bytes: *os << "bytes " << v.asBytes().toHex().toStdString(); break;
    case Value::Kind::Cursor: *os << "cursor"; break;
    case Value::Kind::Decimal: *os << "decimal " << v.decimalText().toStdString(); break;
    }
}

}  // namespace ora

namespace ora::test {

inline Value I(qint64 v) { return Value::integer(v); }
inline Value R(double v) { return Value::real(v); }
inline Value T(const char* v) { return Value::text(QString::fromUtf8(v)); }

// Success when run throws an OracleError with this code and full message.
template <class F>
::testing::AssertionResult throwsOra(F run, int code, const char* message)
{
    try {
        run();
    } catch (const OracleError& e) {
        if (e.code() == code && e.message() == QString::fromUtf8(message))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << e.message().toStdString();
    }
    return ::testing::AssertionFailure() << "no error";
}

}  // namespace ora::test

#define ORA_EXPECT_ERROR(expr, code, message) \
    EXPECT_TRUE(::ora::test::throwsOra([&] { (void)(expr); }, code, message))
