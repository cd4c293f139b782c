#pragma once
// The syntax tree of PL/SQL: blocks, declarations, statements and the heads of
// subprograms, packages and triggers. Expressions, queries and the SQL statements a
// block holds are the SQL front end's nodes (ast.h); positions count in the text the
// PL/SQL parser was given (a unit's source as stored, a trigger's body, a block).
#include "oracle/sim/sql/ast.h"

#include <memory>
#include <vector>

namespace sim::sql::plsql {

// A type as written in a declaration: a built-in or named type, or NAME%TYPE /
// NAME%ROWTYPE (`attribute` "TYPE" or "ROWTYPE" with the dotted `ref`).
struct TypeSpec : Node {
    std::optional<DataType> type;  // built-in types, and named ones in DataType::userType
    std::optional<Name> ref;       // x%TYPE, t%ROWTYPE, c%ROWTYPE
    QString attribute;             // "TYPE" / "ROWTYPE" with ref
    QString text;                  // as written
};

struct Parameter : Node {
    enum class Mode { In, Out, InOut };
    Ident name;
    Mode mode = Mode::In;
    bool nocopy = false;
    TypeSpec type;
    ExprPtr defaultValue;
    QString defaultText;
};

struct Block;
struct Statement;
using StatementList = std::vector<std::unique_ptr<Statement>>;

// PROCEDURE / FUNCTION heading, with a body unless it is a declaration only.
struct Subprogram : Node {
    bool isFunction = false;
    Ident name;
    std::vector<Parameter> params;
    std::optional<TypeSpec> returnType;
    std::shared_ptr<Block> body;  // null for a forward declaration or a package spec item
};

struct RecordField : Node {
    Ident name;
    TypeSpec type;
    bool notNull = false;
    ExprPtr defaultValue;
};

struct Declaration : Node {
    enum class Kind {
        Variable,       // name [CONSTANT] type [NOT NULL] [:= expr]
        Exception,      // name EXCEPTION
        ExceptionInit,  // PRAGMA EXCEPTION_INIT(name, code)
        Pragma,         // other pragmas (kept, no effect)
        Cursor,         // CURSOR name [(params)] [RETURN type] IS query
        RecordType,     // TYPE name IS RECORD (...)
        TableType,      // TYPE name IS TABLE OF type [INDEX BY ...]
        RefCursorType,  // TYPE name IS REF CURSOR [RETURN type]
        Subtype,        // SUBTYPE name IS type
        Subprogram,     // PROCEDURE / FUNCTION
    };
    Kind kind = Kind::Variable;
    Ident name;
    bool constant = false;
    bool notNull = false;
    TypeSpec type;          // Variable, Subtype, TableType element, cursor RETURN
    ExprPtr init;           // Variable
    int errorCode = 0;      // ExceptionInit
    std::vector<Parameter> params;  // Cursor
    QueryPtr query;                 // Cursor (without INTO)
    std::vector<RecordField> fields;  // RecordType
    std::optional<TypeSpec> indexBy;  // TableType: INDEX BY (an associative array)
    bool varray = false;              // TableType: VARRAY (n) / VARYING ARRAY (n)
    ExprPtr varrayLimit;              // TableType: n of VARRAY (n)
    std::shared_ptr<Subprogram> subprogram;
};

struct Handler : Node {
    std::vector<Name> exceptions;  // empty with `others`
    bool others = false;
    StatementList body;
};

struct Block : Node {
    std::optional<Ident> label;
    std::vector<Declaration> declarations;
    StatementList body;
    std::vector<Handler> handlers;
    bool hasExceptionSection = false;
};

enum class StatementKind {
    Null, Assign, Call, If, Loop, While, ForRange, ForCursor, Exit, Continue, Return, Raise,
    Open, OpenFor, Fetch, Close, ExecuteImmediate, Sql, SelectInto, Block, Case, Goto, ForAll,
};

struct Statement : Node {
    StatementKind kind = StatementKind::Null;
    std::optional<Ident> label;  // <<label>> before the statement
    virtual ~Statement() = default;

protected:
    explicit Statement(StatementKind k) : kind(k) {}
};

template <StatementKind K>
struct StatementOf : Statement {
    static constexpr StatementKind Kind = K;
    StatementOf() : Statement(K) {}
};

struct NullStatement : StatementOf<StatementKind::Null> {};

struct AssignStatement : StatementOf<StatementKind::Assign> {
    ExprPtr target;  // NameExpr, BindExpr, or CallExpr for t(i)
    ExprPtr value;
};

// A procedure call: name, name(args), pkg.proc(args).
struct CallStatement : StatementOf<StatementKind::Call> {
    ExprPtr call;  // NameExpr or CallExpr
};

struct IfStatement : StatementOf<StatementKind::If> {
    struct Branch {
        ExprPtr condition;
        StatementList body;
    };
    std::vector<Branch> branches;
    StatementList elseBody;
    bool hasElse = false;
};

struct CaseStatement : StatementOf<StatementKind::Case> {
    ExprPtr selector;  // null for a searched CASE
    std::vector<IfStatement::Branch> whens;
    StatementList elseBody;
    bool hasElse = false;
};

struct LoopStatement : StatementOf<StatementKind::Loop> {
    StatementList body;
};

struct WhileStatement : StatementOf<StatementKind::While> {
    ExprPtr condition;
    StatementList body;
};

struct ForRangeStatement : StatementOf<StatementKind::ForRange> {
    Ident index;
    bool reverse = false;
    ExprPtr low;
    ExprPtr high;
    StatementList body;
};

// FOR r IN cursor[(args)] LOOP / FOR r IN (query) LOOP
struct ForCursorStatement : StatementOf<StatementKind::ForCursor> {
    Ident record;
    std::optional<Name> cursor;
    std::vector<CallArg> args;
    QueryPtr query;
    StatementList body;
};

struct ExitStatement : StatementOf<StatementKind::Exit> {
    std::optional<Ident> target;
    ExprPtr when;
};

struct ContinueStatement : StatementOf<StatementKind::Continue> {
    std::optional<Ident> target;
    ExprPtr when;
};

struct ReturnStatement : StatementOf<StatementKind::Return> {
    ExprPtr value;
};

struct RaiseStatement : StatementOf<StatementKind::Raise> {
    std::optional<Name> exception;  // none: re-raise in a handler
};

struct OpenStatement : StatementOf<StatementKind::Open> {
    Name cursor;
    std::vector<CallArg> args;
};

// OPEN c FOR query | OPEN c FOR string [USING ...]
struct OpenForStatement : StatementOf<StatementKind::OpenFor> {
    ExprPtr cursor;  // a cursor variable or a bind
    QueryPtr query;
    ExprPtr dynamicText;
    std::vector<ExprPtr> usingArgs;
};

struct FetchStatement : StatementOf<StatementKind::Fetch> {
    ExprPtr cursor;
    std::vector<ExprPtr> into;
    bool bulkCollect = false;
    ExprPtr limit;
};

struct CloseStatement : StatementOf<StatementKind::Close> {
    ExprPtr cursor;
};

struct UsingArg {
    Parameter::Mode mode = Parameter::Mode::In;
    ExprPtr value;
};

struct ExecuteImmediateStatement : StatementOf<StatementKind::ExecuteImmediate> {
    ExprPtr text;
    std::vector<ExprPtr> into;
    std::vector<UsingArg> usingArgs;
};

// An SQL statement of the block: INSERT, UPDATE, DELETE, COMMIT, ROLLBACK, SAVEPOINT,
// LOCK TABLE, SET TRANSACTION.
struct SqlStatement : StatementOf<StatementKind::Sql> {
    sql::StatementPtr statement;
};

// SELECT ... INTO targets FROM ...: the query without its INTO list.
struct SelectIntoStatement : StatementOf<StatementKind::SelectInto> {
    QueryPtr query;
    std::vector<ExprPtr> into;
    bool bulkCollect = false;
};

// FORALL i IN lo..hi | INDICES OF c [BETWEEN lo AND hi] | VALUES OF c [SAVE EXCEPTIONS]
// followed by one INSERT, UPDATE, DELETE, MERGE or EXECUTE IMMEDIATE, run once for each index.
struct ForAllStatement : StatementOf<StatementKind::ForAll> {
    Ident index;
    ExprPtr low;         // lo..hi; the BETWEEN bounds of INDICES OF (null when none)
    ExprPtr high;
    ExprPtr indicesOf;   // INDICES OF: the collection whose subscripts are the indexes
    ExprPtr valuesOf;    // VALUES OF: the collection whose elements are the indexes
    bool saveExceptions = false;
    std::unique_ptr<Statement> statement;  // a SqlStatement or ExecuteImmediateStatement
};

struct BlockStatement : StatementOf<StatementKind::Block> {
    std::shared_ptr<Block> block;
};

struct GotoStatement : StatementOf<StatementKind::Goto> {
    Ident target;
};

// Calls f with st as the statement of its kind (f(const IfStatement&) ...): a pass over
// the statements writes one function for each kind, and no switch of its own.
template <class F>
decltype(auto) visit(const Statement& st, F&& f)
{
    switch (st.kind) {
    case StatementKind::Null:
        return f(static_cast<const NullStatement&>(st));
    case StatementKind::Assign:
        return f(static_cast<const AssignStatement&>(st));
    case StatementKind::Call:
        return f(static_cast<const CallStatement&>(st));
    case StatementKind::If:
        return f(static_cast<const IfStatement&>(st));
    case StatementKind::Loop:
        return f(static_cast<const LoopStatement&>(st));
    case StatementKind::While:
        return f(static_cast<const WhileStatement&>(st));
    case StatementKind::ForRange:
        return f(static_cast<const ForRangeStatement&>(st));
    case StatementKind::ForCursor:
        return f(static_cast<const ForCursorStatement&>(st));
    case StatementKind::Exit:
        return f(static_cast<const ExitStatement&>(st));
    case StatementKind::Continue:
        return f(static_cast<const ContinueStatement&>(st));
    case StatementKind::Return:
        return f(static_cast<const ReturnStatement&>(st));
    case StatementKind::Raise:
        return f(static_cast<const RaiseStatement&>(st));
    case StatementKind::Open:
        return f(static_cast<const OpenStatement&>(st));
    case StatementKind::OpenFor:
        return f(static_cast<const OpenForStatement&>(st));
    case StatementKind::Fetch:
        return f(static_cast<const FetchStatement&>(st));
    case StatementKind::Close:
        return f(static_cast<const CloseStatement&>(st));
    case StatementKind::ExecuteImmediate:
        return f(static_cast<const ExecuteImmediateStatement&>(st));
    case StatementKind::Sql:
        return f(static_cast<const SqlStatement&>(st));
    case StatementKind::SelectInto:
        return f(static_cast<const SelectIntoStatement&>(st));
    case StatementKind::Block:
        return f(static_cast<const BlockStatement&>(st));
    case StatementKind::Case:
        return f(static_cast<const CaseStatement&>(st));
    case StatementKind::Goto:
        return f(static_cast<const GotoStatement&>(st));
    case StatementKind::ForAll:
        return f(static_cast<const ForAllStatement&>(st));
    }
    return f(static_cast<const NullStatement&>(st));  // not reached: every kind is above
}

// ---------------------------------------------------------------------------------------
// Units

// CREATE PROCEDURE / FUNCTION: the subprogram.
// CREATE PACKAGE: the package spec's declarations; CREATE PACKAGE BODY: its declarations
// and initialisation block.
struct PackageSpec : Node {
    Ident name;
    std::vector<Declaration> declarations;
};

struct PackageBody : Node {
    Ident name;
    std::vector<Declaration> declarations;
    std::shared_ptr<Block> initialisation;  // BEGIN ... of the body, null when none
};

}  // namespace sim::sql::plsql
