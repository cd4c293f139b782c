#pragma once
// Inside the PL/SQL engine: types and values of the interpreter, compiled units with
// their resolved names, the per-server and per-session state, and the interpreter.
#include "oracle/common/backend.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/compiler/compiler.h"
#include "oracle/sim/sql/plsql_ast.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sim {

class Session;
class Server;
struct Connection;

namespace pl {

namespace ast = sql::plsql;

// ---------------------------------------------------------------------------------------
// Types

struct Type;
using TypeRef = std::shared_ptr<const Type>;

struct Type {
    enum class Kind { Number, Varchar2, Char, Long, Clob, Date, Boolean, Rowid, Raw, Blob, Record, Table, RefCursor };
    Kind kind = Kind::Varchar2;
    int length = 0;  // character types: the maximum (0 = none); NUMBER(p,s): precision
    int precision = 0;
    int scale = 0;
    bool scaleGiven = false;
    bool integer = false;  // PLS_INTEGER, BINARY_INTEGER, INTEGER, NATURAL ...
    bool plsRange = false;  // PLS_INTEGER and its subtypes: 32 bits, ORA-01426 outside
    bool notNull = false;
    QString name;           // the type's name as ARGUMENTS shows it
    struct Field {
        QString name;
        TypeRef type;
    };
    std::vector<Field> fields;  // Record
    TypeRef element;            // Table
    bool indexByText = false;   // Table INDEX BY VARCHAR2
    // Table: an index-by table (associative array), a nested table or a varray. Nested
    // tables and varrays are NULL until a constructor (or BULK COLLECT) gives them
    // elements, numbered from 1; a varray holds at most `limit` of them.
    enum class Collection { IndexBy, Nested, Varray };
    Collection collection = Collection::IndexBy;
    qint64 limit = 0;  // Varray
    bool isDense() const { return kind == Kind::Table && collection != Collection::IndexBy; }

    bool isText() const { return kind == Kind::Varchar2 || kind == Kind::Char || kind == Kind::Long || kind == Kind::Clob || kind == Kind::Rowid; }
    bool isScalar() const { return kind != Kind::Record && kind != Kind::Table && kind != Kind::RefCursor; }
    int fieldIndex(const QString& name) const;
    SqlType sqlType() const;
    ora::Type oraType() const;

    static TypeRef of(Kind k);
    static TypeRef number() { return of(Kind::Number); }
    static TypeRef varchar2() { return of(Kind::Varchar2); }
    static TypeRef boolean() { return of(Kind::Boolean); }
    static TypeRef date() { return of(Kind::Date); }
    static TypeRef fromSql(const SqlType& t);
    static TypeRef fromColumn(const ColumnMeta& c);
    static TypeRef fromOra(ora::Type t);
};

// ---------------------------------------------------------------------------------------
// Values

struct CursorState;
struct Datum;
using Record = std::vector<Datum>;
using Table = std::map<QString, Datum>;  // index-by tables: keys as sortable text

// One value of PL/SQL: a scalar (booleans as integers 0/1), a record, an index-by table
// or a cursor.
struct Datum {
    enum class K { Scalar, Bool, Record, Table, Cursor };
    K k = K::Scalar;
    ora::Value v;
    std::shared_ptr<Record> rec;
    std::shared_ptr<Table> tab;  // Table; null for a nested table or varray that is NULL
    // Nested tables and varrays: the number of places, deleted elements' included (EXTEND
    // and TRIM count them; 1..extent are the subscripts that may be written).
    qint64 extent = 0;
    std::shared_ptr<CursorState> cursor;

    static Datum scalar(ora::Value v)
    {
        Datum d;
        d.v = std::move(v);
        return d;
    }
    static Datum boolean(std::optional<bool> b)
    {
        Datum d;
        d.k = K::Bool;
        if (b)
            d.v = ora::Value::integer(*b ? 1 : 0);
        return d;
    }
    bool isNull() const { return ((k == K::Scalar || k == K::Bool) && v.isNull()) || (k == K::Table && !tab); }
    std::optional<bool> truth() const
    {
        if (v.isNull())
            return std::nullopt;
        return v.asInteger() != 0;
    }
};

// The initial (NULL) value of a type: records get their fields, index-by tables an empty
// map; nested tables and varrays are NULL.
Datum initialValue(const TypeRef& t);
// An empty collection of a table type (what a constructor without arguments makes).
Datum emptyCollection();
// A deep copy (records and tables are values in PL/SQL).
Datum copyValue(const Datum& d);

// An open cursor: explicit cursors, cursor FOR loops and cursor variables. It is a
// back-end cursor too, so a REF CURSOR goes to the client as it is.
struct CursorState : ora::BackendCursor {
    std::unique_ptr<ora::BackendCursor> source;
    std::vector<ora::ColumnInfo> infos;  // visible columns
    bool hiddenRowid = false;            // the last column of source is the row's ROWID
    bool open = false;
    bool fetched = false;                // FOUND / NOTFOUND are known
    bool found = false;
    qint64 rowcount = 0;
    QString currentRowid;
    std::deque<ora::Row> buffer;
    bool exhausted = false;
    bool shared = false;  // handed to the client (a REF CURSOR bind): stays open

    // The next row into `row` (visible columns); false at the end.
    bool next(ora::Row& row);
    void closeCursor();

    const std::vector<ora::ColumnInfo>& columns() const override { return infos; }
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override;
    void close() override { closeCursor(); }
};

// ---------------------------------------------------------------------------------------
// Errors

// An exception of PL/SQL on its way out: an Oracle error, or a user-defined exception.
struct PlsqlException {
    int code = 0;        // Oracle error code; 1 for a user-defined exception without a code
    QString message;     // "ORA-01403: no data found" (as SQLERRM gives it)
    const void* user = nullptr;  // identity of a user-defined exception
    QStringList stack;   // ORA-06512 ... lines added on the way out
    bool located = false;
    int line = 0;

    static PlsqlException fromOracle(const ora::OracleError& e);
    static PlsqlException error(int code, const QStringList& args = {});
    // The error a client gets.
    ora::OracleError toOracle() const;
    int sqlcode() const;
};

// The PL/SQL numeric or value error with its detail (": character string buffer too small").
[[noreturn]] void valueError(const QString& detail = QString());
// A whole number of PLS_INTEGER's range (-2147483648 .. 2147483647): the value rounded,
// ORA-01426 numeric overflow outside (loop bounds, keys of index-by tables).
qint64 plsInteger(const ora::Value& n);

// ---------------------------------------------------------------------------------------
// Compiled units

struct Unit;
struct Routine;
using UnitRef = std::shared_ptr<Unit>;

// A place that holds a value.
struct Ref {
    enum class Kind { None, Local, Package, HostBind, TriggerRow };
    Kind kind = Kind::None;
    int depth = 0;  // Local: the frame's static depth
    int slot = 0;   // Local, Package
    Unit* package = nullptr;  // Package (kept alive by the referring unit's dependencies)
    QString bind;   // HostBind
    bool isNew = false;  // TriggerRow: :NEW or :OLD
    std::vector<int> path;  // record fields (trigger rows: the column as the first element)
    TypeRef type;
    bool constant = false;
};

struct ExceptionId {
    const void* user = nullptr;
    int code = 0;  // an Oracle code (predefined, or PRAGMA EXCEPTION_INIT), 0 = none
    QString name;
};

// A native routine of a built-in package (DBMS_OUTPUT ...).
struct NativeRoutine;

// Argument binding of a call, resolved.
struct CallTarget {
    std::shared_ptr<Routine> routine;          // a PL/SQL routine (local or loaded)
    QString unitOwner, unitName, member;       // a stored routine, loaded at the call
    int overload = 0;
    const NativeRoutine* native = nullptr;
    // For each formal parameter: the actual argument expression (null: the default).
    std::vector<const sql::Expr*> args;
    std::vector<Ref> outRefs;  // OUT / IN OUT targets, by parameter
};

struct Param {
    QString name;
    ast::Parameter::Mode mode = ast::Parameter::Mode::In;
    TypeRef type;
    const sql::Expr* defaultValue = nullptr;
    QString defaultText;
};

struct Routine {
    QString name;
    bool isFunction = false;
    std::vector<Param> params;
    TypeRef returnType;
    const ast::Subprogram* ast = nullptr;
    const ast::Block* body = nullptr;
    int depth = 0;  // static depth of the body's frame
    Unit* unit = nullptr;
    int overload = 0;
    bool isPublic = false;
};

// What a name or call in an expression means.
struct ExprRes {
    enum class Kind {
        None,
        Value,        // a variable, constant, parameter, bind, trigger row field, package variable
        Call,         // a function call (PL/SQL or native)
        SqlFunction,  // a SQL built-in, evaluated by the SQL engine
        CursorAttr,   // c%FOUND ...
        SqlAttr,      // SQL%ROWCOUNT ...
        Bool,         // TRUE / FALSE
        Sqlcode,
        Sqlerrm,      // SQLERRM [(code)]
        TriggerPredicate,  // INSERTING / UPDATING [('col')] / DELETING
        TableMethod,  // t.COUNT, t.FIRST, t.EXISTS(i) ...
        TableElement, // t(i)
        Constructor,  // t(a, b, ...) of a nested table or varray type
    };
    Kind kind = Kind::None;
    Ref ref;
    std::shared_ptr<CallTarget> call;
    QString attr;
    bool boolValue = false;
    TypeRef type;
    std::vector<int> fieldPath;  // TableElement, Call: fields of the element or result, t(i).a
};

// A SQL statement of a unit, with the names its compilation sees as PL/SQL values.
struct SqlInfo {
    sql::StatementPtr statement;  // as run (queries wrapped in a SELECT statement)
    QHash<int, ExprRes> names;    // by the offset of the name or bind in the unit's text
    QHash<int, QString> bindNames;  // the bind variable each of them becomes, by the same offset
    // Elements of collections in the statement, t(i) [.field]: the calls, kept here, by
    // the offset of the name that stands in their place.
    QHash<int, const sql::CallExpr*> elements;
    std::vector<sql::ExprPtr> elementCalls;
    std::vector<ResultColumn> columns;  // queries: the result columns (visible)
    bool hiddenRowid = false;     // a ROWID column was added for WHERE CURRENT OF
    QString currentOf;            // WHERE CURRENT OF cursor: its name
    Ref currentOfCursor;
};

struct CursorDecl {
    QString name;
    std::vector<Param> params;
    std::vector<Ref> paramRefs;  // where the parameters live (the declaring frame)
    std::shared_ptr<SqlInfo> sql;
    TypeRef rowType;
};

struct StmtRes {
    Ref ref;                // FOR index / record, OPEN target cursor, FETCH cursor, CLOSE
    std::vector<Ref> into;  // FETCH / SELECT INTO / EXECUTE IMMEDIATE INTO
    std::shared_ptr<CursorDecl> cursor;  // OPEN / cursor FOR
    std::shared_ptr<SqlInfo> sql;
    std::shared_ptr<CallTarget> call;
    std::vector<ExceptionId> raise;  // RAISE name
    std::vector<ExprRes> usingArgs;  // EXECUTE IMMEDIATE ... USING OUT targets
};

struct BlockInfo {
    int depth = 0;
    int cells = 0;
    // Declarations to initialise on entry, in order: (slot, declaration).
    std::vector<std::pair<int, const ast::Declaration*>> inits;
    std::vector<TypeRef> slotTypes;
    struct HandlerInfo {
        std::vector<ExceptionId> exceptions;
        bool others = false;
    };
    std::vector<HandlerInfo> handlers;
};

struct CompileError {
    int line = 0;
    int column = 0;
    QString text;
};

// A compiled unit: an anonymous block, a stored procedure, function, package
// package spec or body, or a trigger body.
struct Unit {
    enum class Kind { Block, Procedure, Function, Package, PackageBody, Trigger };
    Kind kind = Kind::Block;
    QString owner;
    QString name;
    qint64 objectId = 0;
    QString text;  // the text positions count in
    int lineOffset = 0;  // added to lines for ORA-06512 (0: lines of `text`)

    std::shared_ptr<ast::Block> block;          // Block, Trigger
    std::shared_ptr<ast::Subprogram> subprogram;  // Procedure, Function
    std::shared_ptr<ast::PackageSpec> spec;
    std::shared_ptr<ast::PackageBody> body;

    // Package: the package spec's unit, and the body's once loaded.
    UnitRef specUnit;  // for a body: its package spec
    int packageSlots = 0;  // spec + body globals (the body extends the frame of its package spec)
    std::vector<std::pair<int, const ast::Declaration*>> packageInits;
    std::vector<TypeRef> packageSlotTypes;
    // Public items of a package spec by name.
    struct Item {
        enum class Kind { Variable, Constant, Cursor, Exception, Type, Routine } kind;
        int slot = 0;
        TypeRef type;
        ExceptionId exception;
        std::shared_ptr<CursorDecl> cursor;
        std::vector<std::shared_ptr<Routine>> routines;
    };
    QHash<QString, Item> items;

    std::vector<std::shared_ptr<Routine>> routines;  // all routines (top-level routine first for procedures)
    QHash<const ast::Block*, BlockInfo> blocks;
    QHash<const sql::Expr*, ExprRes> exprs;
    QHash<const ast::Statement*, StmtRes> stmts;
    QHash<const ast::Declaration*, std::shared_ptr<CursorDecl>> cursors;
    QHash<const ast::Declaration*, ExceptionId> exceptions;
    std::vector<std::unique_ptr<char>> exceptionIds;  // identities of user exceptions

    std::vector<CompileError> errors;
    // Objects the unit refers to: (owner, name, type), for dependencies.
    QSet<QString> dependencies;  // "OWNER\x1fNAME\x1fTYPE"
    std::vector<UnitRef> usedUnits;  // units referenced (kept loaded)
    qint64 catalogVersion = 0;
    bool trigger = false;
    QString triggerTable;
};

// ---------------------------------------------------------------------------------------
// Built-in packages implemented in C++

struct Interpreter;

struct NativeRoutine {
    QString package;
    QString name;
    bool isFunction = false;
    std::vector<Param> params;
    std::vector<std::optional<ora::Value>> defaults;  // by parameter
    TypeRef returnType;
    std::function<Datum(Interpreter&, std::vector<Datum>& args)> run;
};

// The routines of a built-in package by member name (overloads in a vector); null when
// no such package.
const QHash<QString, std::vector<NativeRoutine>>* nativePackage(const QString& name);

// ---------------------------------------------------------------------------------------
// State

// The state of the built-in packages (plsql_builtin.h): per server the pipes and the job
// queue, per session the pipe buffers, DBMS_SQL cursors and open files.
namespace builtin {
struct PipeRegistry;
struct PipeBuffers;
struct JobQueue;
struct SqlCursors;
struct OpenFiles;
}  // namespace builtin

struct Frame {
    Frame* parent = nullptr;  // static link
    int depth = 0;
    std::vector<Datum> cells;
};

// A package's state in one session.
struct PackageInstance {
    UnitRef spec;
    UnitRef body;
    Frame frame;
    bool initialised = false;
};

struct SessionState {
    std::map<QString, std::shared_ptr<PackageInstance>> packages;  // by OWNER.NAME
    // SQL%... of the last SQL statement.
    qint64 sqlRowcount = 0;
    bool sqlFound = false;
    bool sqlKnown = false;
    // Of the last FORALL: the rows of each index (SQL%BULK_ROWCOUNT), and the iterations
    // that failed under SAVE EXCEPTIONS with their error codes (SQL%BULK_EXCEPTIONS).
    std::map<qint64, qint64> bulkRowcount;
    std::vector<std::pair<qint64, int>> bulkExceptions;
    // Built-in packages.
    qint64 transactionNumber = 0;
    std::shared_ptr<builtin::PipeBuffers> pipeBuffers;
    std::shared_ptr<builtin::SqlCursors> sqlCursors;
    std::shared_ptr<builtin::OpenFiles> files;
};

// The loaded units and trigger lists of one server.
struct ServerState {
    std::weak_ptr<Server> server;
    std::mutex m;
    std::map<qint64, std::pair<QString, UnitRef>> units;  // obj_id -> (stamp, unit)
    std::map<int, std::shared_ptr<SessionState>> sessions;
    qint64 triggerVersion = -1;
    struct TriggerInfo {
        qint64 objectId = 0;
        QString owner, name, tableOwner, tableName;
        int timing = 0;  // 0 before, 1 after
        bool row = false;
        int events = 0;  // bits: 1 insert, 2 update, 4 delete
        QStringList updateColumns;
        QString whenText;
        QString refOld = QStringLiteral("OLD"), refNew = QStringLiteral("NEW");
        bool enabled = true;
        bool valid = true;
    };
    std::vector<TriggerInfo> triggers;
    // Built-in packages.
    std::shared_ptr<builtin::PipeRegistry> pipes;
    std::shared_ptr<builtin::JobQueue> jobs;
    std::atomic<qint64> nextTransaction{0};
};

ServerState& serverState(Server& s);

// Runs f with a connection whose writes take effect at once: the statement's own when
// the session is writing one (f's writes then share its fate), else a connection of its
// own in a transaction that commits when f returns.
void writeAtOnce(Server& server, Session* s, const std::function<void(Connection&)>& f);
SessionState& sessionState(Session& s);

// Loads (compiling when needed) the stored unit; null when there is none. A unit
// that does not compile is returned with its errors.
UnitRef loadUnit(Session& s, const ObjectMeta& obj);
void forgetUnit(Server& server, qint64 objectId);
// The package instance of the session, initialised on first use (ORA-04063/ORA-06508
// when the package does not compile or has no body).
PackageInstance& packageInstance(Interpreter& in, Unit& spec);

// ---------------------------------------------------------------------------------------
// The compiler

struct CompileOptions {
    QString schema;        // the schema names resolve in
    bool trigger = false;  // :NEW / :OLD and INSERTING ... are known
    const RelationMeta* triggerTable = nullptr;
    QString refOld = QStringLiteral("OLD"), refNew = QStringLiteral("NEW");
    std::vector<ora::Bind>* hostBinds = nullptr;  // an anonymous block's bind variables
};

// Compiles a parsed unit; errors go to unit.errors (the unit is unusable when any).
void compileUnit(Session& s, Unit& unit, const CompileOptions& options);

// The type a declaration's type spec names.
TypeRef resolveTypeName(Session& s, const QString& schema, const QString& name);

// ---------------------------------------------------------------------------------------
// The interpreter

struct TriggerRows {
    const RelationMeta* table = nullptr;
    const std::vector<ora::Value>* oldRow = nullptr;
    std::vector<ora::Value>* newRow = nullptr;
    int event = 0;  // 0 insert, 1 update, 2 delete
    bool before = false;
    const std::vector<int>* updatedColumns = nullptr;
};

struct Interpreter {
    Interpreter(Session& s, std::vector<ora::Bind>* hostBinds = nullptr);

    Session& session;
    std::vector<ora::Bind>* hostBinds = nullptr;
    TriggerRows trigger;
    std::optional<PlsqlException> handling;  // the exception a handler is handling (SQLCODE)

    // Runs an anonymous block or trigger unit.
    void runUnit(Unit& unit);
    // Calls a routine with argument values (IN values in, OUT values out); the result of a function.
    Datum callRoutine(Routine& r, std::vector<Datum>& args);

    // Expressions.
    Datum eval(const sql::Expr& e);
    // The expressions, by kind (eval dispatches).
    Datum unary(const sql::UnaryExpr& u);
    Datum andOr(const sql::BinaryExpr& b);
    Datum binary(const sql::BinaryExpr& b);
    Datum arithmetic(sql::BinaryOp op, const Datum& l, const Datum& r);
    Datum predicate(const sql::Expr& e);
    Datum caseValue(const sql::CaseExpr& c);
    Datum callValue(const sql::CallExpr& e);
    Datum cast(const sql::CastExpr& c);
    std::optional<bool> condition(const sql::Expr& e);
    Datum read(const Ref& r);
    void write(const Ref& r, Datum value);
    void assignTo(Datum& target, const TypeRef& type, Datum value);

    Unit* unit = nullptr;  // the unit of the code running
    Frame* frame = nullptr;

    // Helpers for SQL statements.
    ora::ExecResult runSql(const SqlInfo& info, std::vector<ora::Bind> extraBinds = {});
    std::shared_ptr<CursorState> openCursor(const SqlInfo& info, std::vector<ora::Bind> extraBinds = {});
    ora::ExecResult runDynamic(QString text, const std::vector<Datum>& args, std::vector<ora::Bind>* out);

    // Internal.
    void execBlock(const ast::Block& b, int depth);
    void execList(const ast::StatementList& list);
    void exec(const ast::Statement& st);
    void execStatement(const ast::Statement& st);
    // Each kind of statement (execStatement calls the one of its kind).
    void run(const ast::NullStatement& s, const StmtRes& res);
    void run(const ast::AssignStatement& s, const StmtRes& res);
    void run(const ast::CallStatement& s, const StmtRes& res);
    void run(const ast::IfStatement& s, const StmtRes& res);
    void run(const ast::CaseStatement& s, const StmtRes& res);
    void run(const ast::LoopStatement& s, const StmtRes& res);
    void run(const ast::WhileStatement& s, const StmtRes& res);
    void run(const ast::ForRangeStatement& s, const StmtRes& res);
    void run(const ast::ForCursorStatement& s, const StmtRes& res);
    void run(const ast::ForAllStatement& s, const StmtRes& res);
    void run(const ast::ExitStatement& s, const StmtRes& res);
    void run(const ast::ContinueStatement& s, const StmtRes& res);
    void run(const ast::ReturnStatement& s, const StmtRes& res);
    void run(const ast::RaiseStatement& s, const StmtRes& res);
    void run(const ast::OpenStatement& s, const StmtRes& res);
    void run(const ast::OpenForStatement& s, const StmtRes& res);
    void run(const ast::FetchStatement& s, const StmtRes& res);
    void run(const ast::CloseStatement& s, const StmtRes& res);
    void run(const ast::ExecuteImmediateStatement& s, const StmtRes& res);
    void run(const ast::SqlStatement& s, const StmtRes& res);
    void run(const ast::SelectIntoStatement& s, const StmtRes& res);
    void run(const ast::BlockStatement& s, const StmtRes& res);
    void run(const ast::GotoStatement& s, const StmtRes& res);
    void leaveLoop(const std::optional<sql::Ident>& target, const sql::ExprPtr& when, bool isContinue);
    void loopBody(const ast::StatementList& body, const ast::Statement& st, bool& stop);
    Datum evalCall(const ExprRes& r, const sql::Expr& e);
    Datum invoke(const CallTarget& call, const sql::Expr* site);
    Datum sqlFunction(const sql::CallExpr& e);
    Datum sqlValue(const ExprRes& r);
    Frame* frameAt(int depth);
    Datum* place(const Ref& r);
    QString unitLabel() const;
    const ExprRes& resolution(const sql::Expr& e) const;
    Datum attribute(const ExprRes& r);
    bool matches(const BlockInfo::HandlerInfo& h, const PlsqlException& ex) const;
    void initDeclarations(const std::vector<std::pair<int, const ast::Declaration*>>& inits, Frame& f,
                          const std::vector<TypeRef>& types);
    void closeLocalCursors(Frame& f);
    void fetchInto(CursorState& c, const std::vector<Ref>& into, const ast::Statement& st);
    void assignRow(const ora::Row& row, const std::vector<Ref>& into);
    void setSqlResult(qint64 rows, bool found);
    QString tableKey(const Datum& key, const TypeRef& tableType);
    // The key of the whole number n in a table indexed by numbers.
    static QString indexKey(qint64 n);
    // The key of element `index` of collection t: for a nested table or varray, t must not
    // be NULL (ORA-06531), the subscript lies between 1 and the limit (ORA-06532) and
    // within the places (ORA-06533).
    QString elementKey(const Datum& t, const TypeRef& tableType, const Datum& index);
    // A nested table or varray of the constructor's arguments.
    Datum construct(const TypeRef& type, const sql::CallExpr& call);
    // The value of t(i) [.field] (r: its resolution).
    Datum element(const ExprRes& r, const sql::CallExpr& call);
    // SQL%BULK_ROWCOUNT(i), SQL%BULK_EXCEPTIONS(j).ERROR_INDEX / .ERROR_CODE, .COUNT ...
    Datum bulkAttribute(const ExprRes& r, const sql::CallExpr* call);
    // EXTEND (extend) or TRIM of a nested table or varray.
    Datum resize(Datum& t, const TypeRef& type, bool extend, const sql::CallExpr* call);
    void bulkInto(const std::vector<ora::Row>& rows, const std::vector<Ref>& into);
    // A key of an index-by table as the value it stands for.
    static Datum keyValue(const QString& key, const TypeRef& tableType);
    // t.COUNT, t.FIRST, t.NEXT(i), t.EXISTS(i), t.DELETE(i, j) ... (call: the arguments).
    Datum tableMethod(const ExprRes& r, const sql::CallExpr* call);
    Datum cursorDatum(const ora::Value& v);
    Datum rowDatum(const ora::Row& row, const TypeRef& t);
    std::shared_ptr<CursorState> openDeclared(const CursorDecl& decl, const std::vector<sql::CallArg>& args);
    int callDepth = 0;
    std::vector<Datum>* pendingArgs_ = nullptr;
    std::vector<Datum>* argsOut_ = nullptr;
    std::vector<ora::Bind> lastBinds_;
};

// A back-end cursor shared with its owner (a REF CURSOR bind read back by PL/SQL).
struct SharedCursor : ora::BackendCursor {
    explicit SharedCursor(std::shared_ptr<ora::BackendCursor> c) : c_(std::move(c)) {}
    const std::vector<ora::ColumnInfo>& columns() const override { return c_->columns(); }
    bool fetch(int maxRows, std::vector<ora::Row>& rows) override { return c_->fetch(maxRows, rows); }
    void close() override { c_->close(); }

private:
    std::shared_ptr<ora::BackendCursor> c_;
};

// Control flow inside the interpreter.
struct ExitSignal {
    QString label;  // empty: the innermost loop
    bool isContinue = false;
};
struct ReturnSignal {
    Datum value;
    bool hasValue = false;
};

// Values.
std::optional<int> compareData(const Datum& a, const Datum& b, const QString& dateFormat);
QString textOf(const ora::Value& v, const QString& dateFormat);
Datum convertScalar(Session& s, const Datum& v, const TypeRef& t);

}  // namespace pl

// Parses and compiles an anonymous block into `unit`; compile errors come as ORA-06550.
void compileBlock(Session& s, pl::Unit& unit, const QString& text, std::vector<ora::Bind>& binds);
// Runs an anonymous block unit with the client's binds.
ora::ExecResult runUnitBlock(Session& s, pl::Unit& unit, std::vector<ora::Bind>& binds);

}  // namespace sim
