#pragma once
// Translation of Oracle queries and expressions into SQLite SQL.
//
// The compiler resolves names against the catalog (as the session's user), knows the
// Oracle type of every expression, inserts Oracle's implicit conversions, and writes
// SQLite SQL that reads each table through the session's view of it (committed rows,
// with the session's own uncommitted versions in their place). Oracle functions become
// calls of the ora_* SQL functions registered on every connection (sqlfunctions.h).
#include "oracle/common/value.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/dblink.h"
#include "oracle/sim/sql/ast.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

class Session;

// The Oracle type of an expression, as far as the translation needs it.
struct SqlType {
    enum class Kind { Null, Number, Text, Date, Rowid, Long, Clob, Blob, Raw, Bool, Cursor };
    Kind kind = Kind::Null;
    bool isChar = false;  // CHAR semantics (blank-padded comparison): CHAR columns, literals
    int length = 0;
    int precision = 0;
    int scale = 0;
    bool scaleGiven = false;

    static SqlType number() { return SqlType{Kind::Number}; }
    static SqlType text(int length = 4000) { SqlType t{Kind::Text}; t.length = length; return t; }
    static SqlType date() { return SqlType{Kind::Date}; }
    static SqlType of(const ColumnMeta& c);
    static SqlType of(ora::Type t);
    bool isTextual() const { return kind == Kind::Text || kind == Kind::Long || kind == Kind::Clob; }
    ora::Type oraType() const;
    QString oraName() const;  // "NUMBER", "CHAR", "DATE", ... for error texts
};

// Where the value of one SQLite parameter (?N, from 1) comes from.
struct ParamSource {
    enum class Kind { Bind, Slot };
    Kind kind = Kind::Bind;
    QString name;  // Bind: the bind variable's name, upper case
    int slot = 0;  // Slot: an index into values the caller supplies (row values, PL/SQL)
};

// How a result column's SQLite value becomes an Oracle value.
struct ResultColumn {
    ora::ColumnInfo info;
    SqlType type;
};

struct CompiledQuery {
    QString sql;
    std::vector<ParamSource> params;
    std::vector<ResultColumn> columns;
    // FOR UPDATE: for each locked table, its id and the index of the hidden result column
    // holding the row's logical ROWID (hidden columns follow the visible ones).
    struct Lock {
        qint64 table = 0;
        int column = 0;
    };
    std::vector<Lock> locks;
    bool forUpdate = false;
    bool nowait = false;
    int waitSeconds = 0;  // FOR UPDATE WAIT n: how long a locked row is waited for (0: no limit)
    int visibleColumns = 0;
    // Tables behind database links, read into temporary tables before the query runs.
    std::vector<RemoteSource> remotes;
    // The user tables the statement reads.
    QSet<qint64> tablesRead;
    // The relations the statement names itself (not those inside the views it reads).
    QSet<qint64> relationsNamed;
};

// A compiled expression.
struct CExpr {
    QString sql;
    SqlType type;
    bool aggregate = false;  // contains an aggregate call of this query level
    bool constant = false;   // literals, binds and functions of them only
    bool grouped = true;     // valid in a grouped query (group expression, aggregate, constant)
    sql::Pos ungroupedAt;    // the first column that is not grouped
    QString rowidSql;        // a plain ROWID reference: the SQL of the integer rowid
    qint64 rowidTable = 0;
    int sumTerms = 0;        // a chain of + and -: the terms of its ora_addn call
    int wholeDigits = 0;     // integer arithmetic in SQLite's own operators: at most so many digits
};

// The names a compilation may see besides tables: PL/SQL variables and the row values
// of a trigger, a CHECK constraint or a column default. Returns nothing when the name
// is not one of them.
// `bind` set: the value is the bind variable of that name (the resolver adds it to the
// statement's binds) instead of a slot.
struct ExternalName {
    int slot = 0;
    SqlType type;
    QString bind;
};
using ExternalResolver = std::function<std::optional<ExternalName>(const sql::Name& name)>;

// The resolver that compilations on this thread use unless they set their own, for the
// life of the scope (the PL/SQL engine sets one while a statement of a block runs).
class ExternalScope {
public:
    explicit ExternalScope(ExternalResolver r);
    ~ExternalScope();
    ExternalScope(const ExternalScope&) = delete;
    ExternalScope& operator=(const ExternalScope&) = delete;
    static const ExternalResolver* current();

private:
    const ExternalResolver* saved_;
    ExternalResolver resolver_;
};

// One column of a row whose values the caller supplies as slots (DML row checks).
struct RowColumn {
    QString name;
    SqlType type;
    int slot = 0;
};

class Compiler {
public:
    // binds: the declared type of each bind variable by upper-case name.
    Compiler(Session& session, std::shared_ptr<const Catalog> catalog, const QString& statementText,
             QHash<QString, ora::Type> bindTypes = {});
    ~Compiler();

    void setExternalResolver(ExternalResolver r);

    // A whole query.
    CompiledQuery compileQuery(const sql::Query& query);

    // DML target rows: "SELECT <logical rowid>, <physical rowid>, <owner session>,
    // <statement that wrote the version>, <the table's columns>, <extra expressions> FROM <the session's view of table>
    // <alias> WHERE <where>". The extra expressions see the table's columns; `columns`
    // describes the table's columns and the extra expressions.
    struct TargetTable {
        const RelationMeta* relation = nullptr;
        QString alias;
    };
    CompiledQuery compileTargetRows(const TargetTable& target, const std::vector<const sql::Expr*>& extra,
                                    const sql::Expr* where);

    // Expressions over a row the caller supplies (as slots): "SELECT e1, e2, ...".
    CompiledQuery compileRowExpressions(const std::vector<RowColumn>& row, const QString& rowAlias,
                                        const std::vector<const sql::Expr*>& exprs);

    // The relation a table name means for this session (after synonyms); throws
    // ORA-00942 when it does not exist or may not be read.
    struct Resolved {
        const RelationMeta* relation = nullptr;
        QString owner;
        QString name;
    };
    Resolved resolveRelation(const sql::Name& name, const QString& privilege = QStringLiteral("SELECT"));

    const std::vector<ParamSource>& params() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The visible rows of a user table for a session, as a SQLite subquery text with the
// columns _rid (logical ROWID), _prow (physical row), _px (owner session), _ps (the
// statement that wrote the version) and the table's columns.
QString visibleRowsSql(const RelationMeta& table, int sessionId, bool ownPending);

// True for the names of the built-in scalar SQL functions (upper case), which PL/SQL
// expressions may call as well.
bool isSqlFunctionName(const QString& name);

}  // namespace sim
