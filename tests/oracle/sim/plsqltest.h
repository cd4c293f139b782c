#pragma once
// A session on a fresh simulated server for the PL/SQL tests, with its server output
// enabled, and results as text.
#include "oracle/common/backend.h"
#include "support/qtprint.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace plsqltest {

std::unique_ptr<ora::BackendSession> logon(const QString& user = QStringLiteral("SYSTEM"),
                                           const QString& password = QStringLiteral("MANAGER"));

// Rows as "a|b" lines joined with "\n"; "N rows" for DML; "OK" otherwise, followed by
// " WARNING <message>" when the statement succeeded with information; an error as its
// message.
QString run(ora::BackendSession& s, const QString& sql, std::vector<ora::Bind>* binds = nullptr);

// Waits (at most ten seconds) until `cond` holds; false when it never did.
bool eventually(const std::function<bool()>& cond);

ora::Bind bind(const QString& name, ora::Type type, ora::BindDirection dir, const ora::Value& v = ora::Value());

class PlsqlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString q(const QString& sql) { return run(*s, sql); }
    QString q(const QString& sql, std::vector<ora::Bind>& binds) { return run(*s, sql, &binds); }
    // Runs statements that must succeed.
    void ok(std::initializer_list<const char*> statements);
    // The error a statement fails with.
    ora::OracleError failure(const QString& sql);
    // The server output lines since the last call, joined with "\n".
    QString output();
    // What a block gives: its server output when it succeeds, its error otherwise.
    QString outcome(const QString& block)
    {
        const QString r = q(block);
        return r == QLatin1String("OK") ? output() : r;
    }
    std::unique_ptr<ora::BackendSession> s;
};

}  // namespace plsqltest
