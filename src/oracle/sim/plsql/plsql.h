#pragma once
// The PL/SQL side of the simulated server: anonymous blocks, stored units (procedures,
// functions, packages, triggers) with their compile errors, CALL, and the built-in
// packages. The statement runners of the engine hand these statements here.
#include "oracle/common/backend.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/sql/ast.h"

class QString;

namespace sim {

class Session;
class DdlContext;
class SqliteDb;
struct Connection;
class Server;
class Catalog;

// The PL/SQL parts of a new database's dictionary and catalog tables; of each new
// connection; and what a server does when it opens (job queue, trigger runner).
void installPlsqlDictionary(SqliteDb& db, const QString& now);
void preparePlsqlConnection(Connection& conn);
void startPlsql(Server& server);

// An anonymous block with its bind variables (in, out and in/out).
ora::ExecResult runBlock(Session& s, const sql::BlockStatement& st, const QString& text, std::vector<ora::Bind>& binds);
// CALL name(args) [INTO :bind].
ora::ExecResult runCall(Session& s, const sql::CallStatement& st, const QString& text, std::vector<ora::Bind>& binds);
// CREATE [OR REPLACE] PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER | TYPE: the unit is
// stored even when it does not compile (it is then INVALID, its errors recorded, and
// the result carries the ORA-24344 warning).
ora::ExecResult createUnit(DdlContext& c, const sql::CreatePlsqlStatement& st, const QString& text);
// ALTER PROCEDURE | FUNCTION | PACKAGE | TRIGGER | TYPE | VIEW ... COMPILE, ALTER TRIGGER
// ENABLE | DISABLE.
ora::ExecResult alterUnit(DdlContext& c, const sql::AlterObjectStatement& st);
// DROP PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER | TYPE.
ora::ExecResult dropUnit(DdlContext& c, const sql::DropStatement& st);

// After other DDL (tables, views, synonyms, sequences): the PL/SQL units that depend on
// the objects the statement changed or dropped become INVALID.
void invalidateDependents(DdlContext& c, const sql::Statement& st);

// A stored function that SQL may call by this name with argCount arguments: the key the
// SQL function ora_plsql_call takes, and the types of its result and parameters.
struct SqlCallable {
    QString key;
    SqlType result;
    std::vector<SqlType> params;
};
std::optional<SqlCallable> findSqlFunction(Session& s, const Catalog& cat, const sql::Name& name, int argCount);

}  // namespace sim
