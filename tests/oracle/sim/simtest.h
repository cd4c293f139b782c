#pragma once
// A session on a fresh simulated server, and results as text, for the engine tests.
#include "oracle/common/backend.h"
#include "oracle/sim/server.h"
#include "support/qtprint.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <ostream>

namespace simtest {

// Logs on to sim:memory (fresh: no other session keeps it open).
std::unique_ptr<ora::BackendSession> logon(const QString& user = QStringLiteral("SYSTEM"),
                                           const QString& password = QStringLiteral("MANAGER"),
                                           const QString& db = QStringLiteral("sim:memory"));

// Runs a statement: rows as "a|b" lines joined with "\n" (NULL as "", dates in the
// session's format), "N rows" for DML, "OK" otherwise; an error as its message.
QString run(ora::BackendSession& s, const QString& sql, std::vector<ora::Bind> binds = {});

// Runs a statement that must fail; returns the error.
ora::OracleError failure(ora::BackendSession& s, const QString& sql, std::vector<ora::Bind> binds = {});

ora::Bind in(const QString& name, const ora::Value& v, ora::Type t = ora::Type::Varchar2);

// One row of a table of queries: the statement and the result Oracle gives.
struct QueryCase {
    const char* sql;
    const char* expected;
};
inline void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.sql; }

class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString q(const QString& sql, std::vector<ora::Bind> binds = {}) { return run(*s, sql, std::move(binds)); }
    // Runs each statement of a fixture; one that fails stops the test.
    void prepare(std::initializer_list<const char*> statements)
    {
        for (const char* sql : statements)
            ASSERT_NE(q(QString::fromUtf8(sql)).left(4), QStringLiteral("ORA-")) << sql;
    }
    std::shared_ptr<sim::Server> server() const;
    std::unique_ptr<ora::BackendSession> s;
};

}  // namespace simtest
