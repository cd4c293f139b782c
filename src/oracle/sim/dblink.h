#pragma once
// Database links of the simulated server.
#include "oracle/common/backend.h"
#include "oracle/sim/sql/ast.h"

#include <optional>

namespace sim {

class Session;
struct Connection;

// A remote table or view that a query reads into a temporary table first.
struct RemoteSource {
    QString tempName;
    QString link;
    QString remoteSql;
    std::vector<ora::ColumnInfo> columns;
};

// Runs the statement on the link's database when all its tables lie behind one link.
std::optional<ora::ExecResult> forwardToLink(Session& s, const sql::Statement& st, const QString& text,
                                             std::vector<ora::Bind>& binds);
// Whether a statement (parsed from text) names a table or view behind a database link.
bool namesLink(const sql::Statement& st, const QString& text);
// CLOB and BLOB: a query's result may not carry them from a remote table (ORA-22992).
bool isLob(ora::Type t);
// Fills the temporary tables of a query's remote sources on the connection that runs it.
void fillRemoteTables(Session& s, Connection& conn, const std::vector<RemoteSource>& sources);

}  // namespace sim
