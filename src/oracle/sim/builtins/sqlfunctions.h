#pragma once
// The ora_* SQL functions that give translated queries Oracle's semantics (NULL for '',
// number and date texts, date arithmetic, Oracle's string functions, sequences, ROWID
// texts, USER and SYSDATE of the session), registered on every connection.
#include "oracle/common/error.h"
#include "oracle/common/value.h"

#include <functional>
#include <optional>
#include <vector>

namespace sim {

struct Connection;

void registerSqlFunctions(Connection& conn);

// Registers one more SQL function on a connection. An ora::OracleError it throws reaches
// the statement's caller. With nullIn a NULL argument gives NULL without a call.
using SqlFunction = std::function<ora::Value(Connection&, const std::vector<ora::Value>&)>;
void addSqlFunction(Connection& conn, const char* name, int argc, SqlFunction fn, bool nullIn = true,
                    bool deterministic = true);

// An Oracle error raised inside a SQL function during the last step on this thread;
// SQLite only reports that the function failed.
std::optional<ora::OracleError> takeFunctionError();
// Records the error of a SQL function registered elsewhere (PL/SQL functions called from SQL).
void setFunctionError(const ora::OracleError& e);

}  // namespace sim
