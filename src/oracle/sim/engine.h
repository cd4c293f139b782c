#pragma once
// The statement runners of the simulated server, by kind of statement.
#include "oracle/common/backend.h"
#include "oracle/sim/sql/ast.h"

namespace sim {

class Session;

ora::ExecResult runQuery(Session& s, const sql::Query& q, const QString& text, std::vector<ora::Bind>& binds);
ora::ExecResult runInsert(Session& s, const sql::InsertStatement& st, const QString& text, std::vector<ora::Bind>& binds);
ora::ExecResult runUpdate(Session& s, const sql::UpdateStatement& st, const QString& text, std::vector<ora::Bind>& binds);
ora::ExecResult runDelete(Session& s, const sql::DeleteStatement& st, const QString& text, std::vector<ora::Bind>& binds);
// MERGE as its UPDATE (of the target rows a source row matches) and its INSERT (of the
// source rows no target row matches); ORA-30926 for a target row of several source rows.
struct MergeParts {
    sql::StatementPtr update;
    sql::StatementPtr insert;
};
MergeParts mergeParts(const sql::MergeStatement& m);
ora::ExecResult runMerge(Session& s, const sql::MergeStatement& st, const QString& text, std::vector<ora::Bind>& binds);
// CREATE, ALTER, DROP, GRANT and the other statements that change the catalog.
ora::ExecResult runDdl(Session& s, const sql::Statement& st, const QString& text, std::vector<ora::Bind>& binds);
ora::ExecResult runLockTable(Session& s, const sql::LockTableStatement& st);
ora::ExecResult runExplain(Session& s, const sql::ExplainPlanStatement& st, const QString& text,
                           std::vector<ora::Bind>& binds);

// SQLite failures as Oracle errors.
[[noreturn]] void raiseSqlite(const std::exception& e);

}  // namespace sim
