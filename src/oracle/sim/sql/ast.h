#pragma once
// The syntax tree of Oracle SQL as the parser builds it.
//
// Nodes are plain structs. Every node records where it stands in the statement text:
// `pos` is the line, column (both from 1) and offset of its first token, `end` the offset
// just past its last token, so `text.mid(n.pos.offset, n.end - n.pos.offset)` is the
// node's source text exactly as written. Offsets are QString indexes into the text given
// to the parser. A parenthesised expression's span includes its parentheses
// (`Expr::parens` counts them).
//
// Owned children are held by `Own<T>`, a unique_ptr that copies deeply, so every node
// is copied with its subtree by the ordinary copy constructor (`Query copy = *query;`)
// and `Own<T>` members are set with `own(...)` or `std::make_unique`. Polymorphic
// families (Expr, TableRef, Query, Statement) carry a kind enum: walk them with a
// switch and `static_cast` (or `as<T>()`), or with `forEachChild` for expressions.
//
// Names are never resolved here: ROWID, ROWNUM, LEVEL, SYSDATE, USER, UID,
// seq.NEXTVAL and package.function without arguments all arrive as `NameExpr`.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sim::sql {

// ---------------------------------------------------------------------------------------
// Ownership and positions

// A unique_ptr whose copy is a deep copy (through T::clone() for polymorphic T, the
// copy constructor otherwise).
template <class T>
class Own {
public:
    Own() = default;
    Own(std::nullptr_t) {}
    explicit Own(T* p) : p_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Own(std::unique_ptr<U> p) : p_(std::move(p)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Own(Own<U>&& o) : p_(o.release()) {}
    Own(Own&&) noexcept = default;
    Own& operator=(Own&&) noexcept = default;
    Own(const Own& o) : p_(copyOf(o.p_.get())) {}
    Own& operator=(const Own& o)
    {
        if (this != &o)
            p_.reset(copyOf(o.p_.get()));
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Own& operator=(std::unique_ptr<U> p)
    {
        p_ = std::move(p);
        return *this;
    }

    T* get() const { return p_.get(); }
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return bool(p_); }
    T* release() { return p_.release(); }
    void reset(T* p = nullptr) { p_.reset(p); }

private:
    static T* copyOf(const T* p)
    {
        if (!p)
            return nullptr;
        if constexpr (std::is_polymorphic_v<T>)
            return static_cast<T*>(p->clone().release());
        else
            return new T(*p);
    }
    std::unique_ptr<T> p_;
};

template <class T>
Own<T> own(T&& value)
{
    return Own<T>(new T(std::forward<T>(value)));
}

// Line and column (both from 1; a TAB is one column) and offset (from 0) of a token.
struct Pos {
    int line = 0;
    int column = 0;
    int offset = 0;
};

// What every node carries: its first token's position and the offset past its last.
struct Node {
    Pos pos;
    int end = 0;
    int length() const { return end - pos.offset; }
    // The node's source text within the statement it was parsed from.
    QString sourceIn(const QString& statement) const { return statement.mid(pos.offset, length()); }
};

// The base of a polymorphic family (Expr, TableRef, Query, Statement): a kind to switch
// on, as<T>() to downcast by kind, and clone() for deep copies.
template <class Base, class KindT>
struct NodeFamily : Node {
    KindT kind;

    explicit NodeFamily(KindT k) : kind(k) {}
    virtual ~NodeFamily() = default;
    virtual std::unique_ptr<Base> clone() const = 0;

    template <class T>
    T* as() { return kind == T::Kind ? static_cast<T*>(this) : nullptr; }
    template <class T>
    const T* as() const { return kind == T::Kind ? static_cast<const T*>(this) : nullptr; }

protected:
    NodeFamily(const NodeFamily&) = default;
    NodeFamily& operator=(const NodeFamily&) = default;
};

// A concrete member of a family: its kind and its clone().
template <class Derived, class Base, auto K>
struct NodeOf : Base {
    static constexpr decltype(K) Kind = K;
    NodeOf() : Base(K) {}
    std::unique_ptr<Base> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// ---------------------------------------------------------------------------------------
// Names

// One identifier. `text` is the name as Oracle knows it: upper-cased when unquoted,
// exactly as written inside the quotes when quoted. `original` is the spelling in the
// statement (without the quotes).
struct Ident : Node {
    QString text;
    QString original;
    bool quoted = false;
    bool isEmpty() const { return text.isEmpty(); }
};

// A dotted name of one or more parts (schema.object.column, package.function,
// schema.package.function) with an optional database link: `dbLink` holds the link's
// name as written after "@" (dotted links joined with "."; upper-cased unless quoted),
// empty when none.
struct Name : Node {
    std::vector<Ident> parts;
    QString dbLink;
    Pos dbLinkPos;
    // The last part (the object or column name); the one before it (schema, table or
    // package), empty when there is none.
    const Ident& last() const { return parts.back(); }
    QString qualifier() const { return parts.size() > 1 ? parts[parts.size() - 2].text : QString(); }
    // Parts joined with "." (no quotes), plus "@link" when there is one.
    QString toString() const;
};

// ---------------------------------------------------------------------------------------
// Data types

// A data type as written in a column definition or CAST. `name` is the upper-cased
// canonical name of a built-in type: VARCHAR2, VARCHAR, NVARCHAR2, CHAR, NCHAR, NUMBER,
// INTEGER, INT, SMALLINT, DECIMAL, FLOAT, REAL, DATE, TIMESTAMP, "TIMESTAMP WITH TIME
// ZONE", "TIMESTAMP WITH LOCAL TIME ZONE", LONG, "LONG RAW", RAW, CLOB, NCLOB, BLOB,
// ROWID, UROWID, BINARY_FLOAT, BINARY_DOUBLE, "DOUBLE PRECISION". Any other type (a
// user or PL/SQL type) has an empty `name` and its dotted name in `userType`.
struct DataType : Node {
    enum class Semantics { Default, Byte, Char };
    QString name;
    std::optional<Name> userType;
    // VARCHAR2(n), CHAR(n), RAW(n), NUMBER(p), FLOAT(p), TIMESTAMP(p): the first number;
    // NUMBER(p,s): both. NUMBER(*,s) has no length and a scale.
    std::optional<int> length;
    std::optional<int> scale;
    Semantics semantics = Semantics::Default;
    // The type as written (source text).
    QString text;
};

// ---------------------------------------------------------------------------------------
// Expressions

struct Query;

enum class ExprKind {
    Literal,     // 'str', N'str', q'[str]', 123, NULL, DATE '...', TIMESTAMP '...'
    Name,        // column or pseudo-column reference, dotted; with the (+) mark
    Star,        // * or t.* (select lists only)
    Bind,        // :name, :1, :new.col
    Unary,       // - + NOT PRIOR
    Binary,      // + - * / || ** = <> != ^= < > <= >= AND OR
    Quantified,  // expr op ANY|SOME|ALL (list | subquery)
    Like,        // [NOT] LIKE [ESCAPE]
    Between,     // [NOT] BETWEEN
    In,          // [NOT] IN (list | subquery)
    Exists,      // [NOT] EXISTS (subquery)
    IsNull,      // IS [NOT] NULL
    Call,        // function call
    Case,        // CASE ... END
    Cast,        // CAST(expr AS type)
    Subquery,    // (select ...) as a value
    Row,         // (a, b)
};

struct Expr : NodeFamily<Expr, ExprKind> {
    // How many pairs of parentheses enclose the expression (the span includes them).
    int parens = 0;

    explicit Expr(ExprKind k) : NodeFamily(k) {}

protected:
    Expr(const Expr&) = default;
    Expr& operator=(const Expr&) = default;
};
using ExprPtr = Own<Expr>;

struct LiteralExpr : NodeOf<LiteralExpr, Expr, ExprKind::Literal> {
    enum class Type {
        String,     // '...', q'[...]' (value without quotes, '' undoubled)
        NString,    // N'...'
        Number,     // value = the number's text as written (e.g. "1.5E-3", "10d")
        Null,       // NULL
        Date,       // DATE 'yyyy-mm-dd'; value = the string
        Timestamp,  // TIMESTAMP '...'; value = the string
    };
    Type type = Type::Null;
    QString value;
};

// A reference by name: columns, pseudo-columns (ROWID, ROWNUM, LEVEL, SYSDATE, USER,
// UID), seq.NEXTVAL, PL/SQL variables and functions called without arguments.
struct NameExpr : NodeOf<NameExpr, Expr, ExprKind::Name> {
    Name name;
    bool outerJoin = false;  // followed by (+)
};

// `*` or `qualifier.*` in a select list, or the argument of COUNT(*).
struct StarExpr : NodeOf<StarExpr, Expr, ExprKind::Star> {
    std::optional<Name> qualifier;
};

// A bind variable. `name` is the name after the colon (upper-cased unless quoted; for
// :1 the digits); `fields` are the ".col" parts that follow in trigger bodies
// (:new.col, :old.col).
struct BindExpr : NodeOf<BindExpr, Expr, ExprKind::Bind> {
    Ident name;
    std::vector<Ident> fields;
};

struct UnaryExpr : NodeOf<UnaryExpr, Expr, ExprKind::Unary> {
    enum class Op { Minus, Plus, Not, Prior };
    Op op = Op::Minus;
    ExprPtr operand;
};

enum class BinaryOp {
    Add, Sub, Mul, Div, Concat, Power,  // Power: PL/SQL **
    Eq, Ne, Lt, Gt, Le, Ge,
    And, Or,
};
bool isComparison(BinaryOp op);

struct BinaryExpr : NodeOf<BinaryExpr, Expr, ExprKind::Binary> {
    BinaryOp op = BinaryOp::Add;
    QString opText;  // the operator as written ("<>", "!=", "^=", "~=", "AND", ...)
    ExprPtr left;
    ExprPtr right;
};

// expr op ANY|SOME|ALL (e1, e2, ...) or expr op ANY|SOME|ALL (subquery).
struct QuantifiedExpr : NodeOf<QuantifiedExpr, Expr, ExprKind::Quantified> {
    enum class Quantifier { Any, Some, All };
    BinaryOp op = BinaryOp::Eq;  // a comparison
    Quantifier quantifier = Quantifier::Any;
    ExprPtr left;
    std::vector<ExprPtr> list;  // when no subquery
    Own<Query> subquery;
};

struct LikeExpr : NodeOf<LikeExpr, Expr, ExprKind::Like> {
    bool negated = false;
    ExprPtr left;
    ExprPtr pattern;
    ExprPtr escape;  // null when no ESCAPE
};

struct BetweenExpr : NodeOf<BetweenExpr, Expr, ExprKind::Between> {
    bool negated = false;
    ExprPtr operand;
    ExprPtr low;
    ExprPtr high;
};

// left [NOT] IN (list) or left [NOT] IN (subquery); left may be a RowExpr.
struct InExpr : NodeOf<InExpr, Expr, ExprKind::In> {
    bool negated = false;
    ExprPtr left;
    std::vector<ExprPtr> list;  // when no subquery
    Own<Query> subquery;
};

struct ExistsExpr : NodeOf<ExistsExpr, Expr, ExprKind::Exists> {
    bool negated = false;  // NOT EXISTS
    Own<Query> subquery;
};

struct IsNullExpr : NodeOf<IsNullExpr, Expr, ExprKind::IsNull> {
    bool negated = false;  // IS NOT NULL
    ExprPtr operand;
};

struct OrderItem : Node {
    enum class Nulls { Default, First, Last };
    ExprPtr expr;  // a number literal is a select-list position (in ORDER BY of a query)
    bool descending = false;
    bool explicitAsc = false;
    Nulls nulls = Nulls::Default;
};

// One end of a window frame.
struct FrameBound : Node {
    enum class Kind { UnboundedPreceding, Preceding, CurrentRow, Following, UnboundedFollowing };
    Kind kind = Kind::CurrentRow;
    ExprPtr offset;  // Preceding and Following
};

// ROWS or RANGE from a start to an end ("ROWS 2 PRECEDING" ends at the current row).
struct WindowFrame : Node {
    bool range = false;
    FrameBound from;
    FrameBound to;
};

// OVER (PARTITION BY ... ORDER BY ... [window frame]) of an analytic function.
struct OverClause : Node {
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    std::optional<WindowFrame> frame;
};

struct CallArg : Node {
    std::optional<Ident> name;  // name => value (PL/SQL named notation)
    ExprPtr value;
};

// A function or procedure call with parentheses: name(args). COUNT(*) has `star`.
struct CallExpr : NodeOf<CallExpr, Expr, ExprKind::Call> {
    enum class Quantifier { None, Distinct, All };
    Name name;
    std::vector<Ident> fields;  // PL/SQL: fields of the element, t(i).a.b
    Quantifier quantifier = Quantifier::None;
    bool star = false;
    std::vector<CallArg> args;
    std::optional<OverClause> over;
};

struct CaseWhen : Node {
    ExprPtr when;  // condition (searched) or value (simple)
    ExprPtr then;
};

// CASE [operand] WHEN .. THEN .. [ELSE ..] END; operand null for a searched CASE.
struct CaseExpr : NodeOf<CaseExpr, Expr, ExprKind::Case> {
    ExprPtr operand;
    std::vector<CaseWhen> whens;
    ExprPtr elseExpr;
};

struct CastExpr : NodeOf<CastExpr, Expr, ExprKind::Cast> {
    ExprPtr operand;
    DataType type;
};

struct SubqueryExpr : NodeOf<SubqueryExpr, Expr, ExprKind::Subquery> {
    Own<Query> query;
};

struct RowExpr : NodeOf<RowExpr, Expr, ExprKind::Row> {
    std::vector<ExprPtr> items;
};

// Calls f for every direct child expression (not those inside subqueries).
void forEachChild(const Expr& e, const std::function<void(const Expr&)>& f);
void forEachChild(Expr& e, const std::function<void(ExprPtr&)>& f);

// ---------------------------------------------------------------------------------------
// Queries

enum class TableRefKind { Table, Subquery, Join };

struct TableRef : NodeFamily<TableRef, TableRefKind> {
    explicit TableRef(TableRefKind k) : NodeFamily(k) {}

protected:
    TableRef(const TableRef&) = default;
    TableRef& operator=(const TableRef&) = default;
};
using TableRefPtr = Own<TableRef>;

// [schema.]table[@link] [alias]
struct TableName : NodeOf<TableName, TableRef, TableRefKind::Table> {
    Name name;
    std::optional<Ident> alias;
};

// (subquery) [alias]
struct SubqueryTable : NodeOf<SubqueryTable, TableRef, TableRefKind::Subquery> {
    Own<Query> query;
    std::optional<Ident> alias;
};

// left [NATURAL] INNER|LEFT|RIGHT|FULL [OUTER]|CROSS JOIN right [ON cond | USING (cols)]
struct JoinTable : NodeOf<JoinTable, TableRef, TableRefKind::Join> {
    enum class Type { Inner, Left, Right, Full, Cross };
    Type type = Type::Inner;
    bool natural = false;
    TableRefPtr left;
    TableRefPtr right;
    ExprPtr on;
    std::vector<Ident> usingColumns;
};

// One item of a select list: an expression (a StarExpr for * and t.*) and its alias.
// Without an alias Oracle names the column after the item's source text, upper-cased
// with blanks removed (the span of the node gives the text).
struct SelectItem : Node {
    ExprPtr expr;
    std::optional<Ident> alias;
};

// name [(columns)] AS (subquery) of a WITH clause.
struct WithItem : Node {
    Ident name;
    std::vector<Ident> columns;
    Own<Query> query;
};

struct ForUpdate : Node {
    std::vector<Name> columns;  // OF ...
    bool nowait = false;
    std::optional<int> wait;  // WAIT n
};

enum class QueryKind { Select, Compound };

// A query: a select block or a compound of two queries. WITH, ORDER BY and FOR UPDATE
// belong to the query they were written on (a parenthesised operand keeps its own).
struct Query : NodeFamily<Query, QueryKind> {
    std::vector<WithItem> with;
    std::vector<OrderItem> orderBy;
    bool orderSiblings = false;  // ORDER SIBLINGS BY
    std::optional<ForUpdate> forUpdate;
    // How many pairs of parentheses enclose the query (the span includes them).
    int parens = 0;

    explicit Query(QueryKind k) : NodeFamily(k) {}

protected:
    Query(const Query&) = default;
    Query& operator=(const Query&) = default;
};
using QueryPtr = Own<Query>;

struct SelectQuery : NodeOf<SelectQuery, Query, QueryKind::Select> {
    enum class Quantifier { None, Distinct, Unique, All };

    QString hint;  // text inside /*+ ... */ after SELECT, empty when none
    Quantifier quantifier = Quantifier::None;
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;  // comma list; joins are JoinTable items
    ExprPtr where;
    ExprPtr startWith;
    ExprPtr connectBy;
    bool noCycle = false;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct CompoundQuery : NodeOf<CompoundQuery, Query, QueryKind::Compound> {
    enum class Op { Union, UnionAll, Intersect, Minus };

    Op op = Op::Union;
    QueryPtr left;
    QueryPtr right;
};

// ---------------------------------------------------------------------------------------
// Statements

enum class StatementKind {
    // queries and DML
    Select, Insert, Update, Delete, Merge,
    // tables and other schema objects
    CreateTable, AlterTable, Drop, CreateIndex, CreateView, CreateSequence, AlterSequence,
    CreateSynonym, Truncate, Comment, Rename, AlterObject,
    // users, roles, privileges, links
    CreateUser, AlterUser, CreateRole, Grant, Revoke, CreateDatabaseLink,
    // session, system, transactions
    AlterSession, AlterSystem, AlterRollbackSegment, LockTable, ExplainPlan, Commit,
    Rollback, Savepoint, SetTransaction, Analyze, Call,
    // PL/SQL
    CreatePlsql, Block,
};

struct Statement : NodeFamily<Statement, StatementKind> {
    explicit Statement(StatementKind k) : NodeFamily(k) {}

protected:
    Statement(const Statement&) = default;
    Statement& operator=(const Statement&) = default;
};
using StatementPtr = Own<Statement>;

// ---- queries and DML

struct SelectStatement : NodeOf<SelectStatement, Statement, StatementKind::Select> {
    QueryPtr query;
};

// RETURNING exprs [BULK COLLECT] INTO targets (PL/SQL).
struct Returning : Node {
    std::vector<ExprPtr> exprs;
    std::vector<ExprPtr> into;
};

// INSERT INTO target [(columns)] VALUES (...) | subquery [RETURNING ...]
struct InsertStatement : NodeOf<InsertStatement, Statement, StatementKind::Insert> {
    QString hint;
    TableRefPtr target;  // a TableName (with alias) or a SubqueryTable
    std::vector<Ident> columns;
    std::vector<ExprPtr> values;  // when no query
    QueryPtr query;
    ExprPtr record;  // PL/SQL: VALUES r, a record (its fields are the values)
    std::optional<Returning> returning;
};

// One SET item: column = expr, or (c1, c2) = (subquery).
struct SetClause : Node {
    std::vector<Name> columns;  // one for the plain form
    bool rowForm = false;       // (c1, ...) = (subquery)
    ExprPtr value;              // a SubqueryExpr for the row form
};

struct UpdateStatement : NodeOf<UpdateStatement, Statement, StatementKind::Update> {
    QString hint;
    TableRefPtr target;
    std::vector<SetClause> set;
    ExprPtr rowRecord;  // PL/SQL: SET ROW = r, a record (its fields are the columns' values)
    ExprPtr where;
    std::optional<Ident> currentOf;  // WHERE CURRENT OF cursor
    std::optional<Returning> returning;
};

// MERGE INTO target USING source ON (condition)
//   [WHEN MATCHED THEN UPDATE SET ... [WHERE ...]]
//   [WHEN NOT MATCHED THEN INSERT [(columns)] VALUES (...) [WHERE ...]]
struct MergeStatement : NodeOf<MergeStatement, Statement, StatementKind::Merge> {
    QString hint;
    TableRefPtr target;  // a TableName with its alias
    TableRefPtr source;  // a table or a subquery, with its alias
    ExprPtr on;
    bool matched = false;  // WHEN MATCHED THEN UPDATE
    std::vector<SetClause> set;
    ExprPtr updateWhere;
    bool notMatched = false;  // WHEN NOT MATCHED THEN INSERT
    std::vector<Ident> insertColumns;
    std::vector<ExprPtr> insertValues;
    ExprPtr insertWhere;
};

struct DeleteStatement : NodeOf<DeleteStatement, Statement, StatementKind::Delete> {
    QString hint;
    bool fromKeyword = false;
    TableRefPtr target;
    ExprPtr where;
    std::optional<Ident> currentOf;
    std::optional<Returning> returning;
};

// ---- tables

// Constraint state: ENABLE/DISABLE, VALIDATE/NOVALIDATE, NOT DEFERRABLE, INITIALLY
// IMMEDIATE, RELY/NORELY, USING INDEX ... (DEFERRABLE, INITIALLY DEFERRED and EXCEPTIONS
// INTO are refused).
struct ConstraintState {
    std::optional<bool> enable;
    std::optional<bool> validate;
    // USING INDEX name: the existing index that is to enforce the key; USING INDEX
    // (CREATE INDEX ...): the index made for it (a CreateIndexStatement).
    std::optional<Name> usingIndex;
    StatementPtr usingIndexCreate;
    QStringList options;  // further clauses kept as written (USING INDEX ..., RELY)
};

struct Constraint : Node {
    enum class Type { NotNull, Null, PrimaryKey, Unique, Check, ForeignKey };
    enum class OnDelete { NoAction, Cascade, SetNull };
    std::optional<Ident> name;  // CONSTRAINT name
    Type type = Type::Check;
    std::vector<Ident> columns;  // table constraints: the key / referencing columns
    ExprPtr check;               // CHECK condition
    QString checkText;           // its source text, without the parentheses
    std::optional<Name> refTable;
    std::vector<Ident> refColumns;
    OnDelete onDelete = OnDelete::NoAction;
    ConstraintState state;
};

struct ColumnDef : Node {
    Ident name;
    std::optional<DataType> type;  // absent in MODIFY col DEFAULT/NOT NULL and CTAS lists
    ExprPtr defaultExpr;
    QString defaultText;  // DEFAULT expression's source text as written
    // Inline constraints in order, NOT NULL and NULL included.
    std::vector<Constraint> constraints;
    // The nullability the column definition states: NOT NULL, NULL, or none.
    std::optional<bool> notNull() const;
};

struct CreateTableStatement : NodeOf<CreateTableStatement, Statement, StatementKind::CreateTable> {
    enum class OnCommit { None, DeleteRows, PreserveRows };
    Name name;
    bool globalTemporary = false;
    OnCommit onCommit = OnCommit::None;
    std::vector<ColumnDef> columns;  // for AS subquery: the optional name list
    std::vector<Constraint> constraints;
    QueryPtr asQuery;
    QStringList options;  // physical attributes as written (TABLESPACE x, STORAGE (...))
};

// One action of ALTER TABLE.
struct AlterTableAction : Node {
    enum class Type {
        AddColumns,         // ADD col ... | ADD (col, ...)
        AddConstraint,      // ADD [CONSTRAINT n] ...
        ModifyColumns,      // MODIFY col ... | MODIFY (col ...)
        ModifyConstraint,   // MODIFY CONSTRAINT n state
        DropColumns,        // DROP COLUMN c | DROP (c, ...)
        DropConstraint,     // DROP CONSTRAINT n [CASCADE]
        DropPrimaryKey,     // DROP PRIMARY KEY [CASCADE]
        DropUnique,         // DROP UNIQUE (cols) [CASCADE]
        EnableConstraint,   // ENABLE|DISABLE [VALIDATE|NOVALIDATE] CONSTRAINT n |
        DisableConstraint,  //   PRIMARY KEY | UNIQUE (cols)  [CASCADE]
        EnableAllTriggers,
        DisableAllTriggers,
        RenameTo,           // RENAME TO new
        RenameColumn,       // RENAME COLUMN a TO b
        RenameConstraint,   // RENAME CONSTRAINT a TO b
        Options,            // physical attributes and other clauses, kept as written
    };
    Type type = Type::Options;
    std::vector<ColumnDef> columns;
    std::optional<Constraint> constraint;
    // Enable/Disable/Drop constraint targets: `constraintName` when named, else
    // `keyType` PrimaryKey or Unique with `keyColumns`.
    std::optional<Ident> constraintName;
    std::optional<Constraint::Type> keyType;
    std::vector<Ident> keyColumns;
    std::optional<bool> validate;
    bool cascade = false;
    std::vector<Ident> dropColumns;
    Ident oldName;  // RENAME COLUMN/CONSTRAINT
    Ident newName;  // RENAME TO / COLUMN / CONSTRAINT
    QString text;   // Options: the clause as written
};

struct AlterTableStatement : NodeOf<AlterTableStatement, Statement, StatementKind::AlterTable> {
    Name name;
    std::vector<AlterTableAction> actions;
};

enum class ObjectType {
    Table, View, Index, Sequence, Synonym, User, Role, Procedure, Function, Package,
    PackageBody, Trigger, DatabaseLink, Type, TypeBody, Cluster, MaterializedView,
};
QString objectTypeName(ObjectType t);  // "TABLE", "PACKAGE BODY", "DATABASE LINK", ...

struct DropStatement : NodeOf<DropStatement, Statement, StatementKind::Drop> {
    ObjectType objectType = ObjectType::Table;
    bool isPublic = false;  // PUBLIC SYNONYM / PUBLIC DATABASE LINK
    Name name;              // a database link's dotted name is one part "A.B"
    bool cascade = false;   // TABLE: CASCADE CONSTRAINTS; USER: CASCADE
    bool purge = false;
    bool force = false;
};

struct IndexColumn : Node {
    ExprPtr expr;  // a NameExpr for a plain column
    bool descending = false;
};

struct CreateIndexStatement : NodeOf<CreateIndexStatement, Statement, StatementKind::CreateIndex> {
    bool unique = false;
    bool bitmap = false;
    Name name;
    Name table;
    std::optional<Ident> tableAlias;
    std::vector<IndexColumn> columns;
    QStringList options;
};

struct CreateViewStatement : NodeOf<CreateViewStatement, Statement, StatementKind::CreateView> {
    bool orReplace = false;
    std::optional<bool> force;  // FORCE / NOFORCE
    Name name;
    std::vector<Ident> columns;
    QueryPtr query;
    QString queryText;  // the subquery's source text as written
    bool readOnly = false;     // WITH READ ONLY
    bool checkOption = false;  // WITH CHECK OPTION
    std::optional<Ident> checkConstraint;
};

// Options of CREATE / ALTER SEQUENCE; numbers are kept as written (with their sign)
// because they may exceed 64 bits.
struct SequenceOptions {
    std::optional<QString> startWith;
    std::optional<QString> incrementBy;
    std::optional<QString> minValue;  // set, or
    bool noMinValue = false;
    std::optional<QString> maxValue;
    bool noMaxValue = false;
    std::optional<bool> cycle;
    std::optional<QString> cache;
    bool noCache = false;
    std::optional<bool> order;
};

struct CreateSequenceStatement : NodeOf<CreateSequenceStatement, Statement, StatementKind::CreateSequence> {
    Name name;
    SequenceOptions options;
};

struct AlterSequenceStatement : NodeOf<AlterSequenceStatement, Statement, StatementKind::AlterSequence> {
    Name name;
    SequenceOptions options;
};

struct CreateSynonymStatement : NodeOf<CreateSynonymStatement, Statement, StatementKind::CreateSynonym> {
    bool orReplace = false;
    bool isPublic = false;
    Name name;
    Name target;  // [schema.]object[@link]
};

struct TruncateStatement : NodeOf<TruncateStatement, Statement, StatementKind::Truncate> {
    bool cluster = false;  // TRUNCATE CLUSTER
    Name name;
    bool reuseStorage = false;  // REUSE STORAGE (DROP STORAGE is the default)
};

struct CommentStatement : NodeOf<CommentStatement, Statement, StatementKind::Comment> {
    bool onColumn = false;  // COLUMN t.c (name's last part is the column) / TABLE t
    Name name;
    QString text;
};

// RENAME old TO new
struct RenameStatement : NodeOf<RenameStatement, Statement, StatementKind::Rename> {
    Ident from;
    Ident to;
};

// ALTER PROCEDURE|FUNCTION|TRIGGER|VIEW|PACKAGE|TYPE n COMPILE [PACKAGE|BODY|
// SPECIFICATION] [DEBUG]; ALTER TRIGGER n ENABLE|DISABLE; ALTER INDEX n REBUILD ...
struct AlterObjectStatement : NodeOf<AlterObjectStatement, Statement, StatementKind::AlterObject> {
    enum class Action { Compile, Enable, Disable, Rebuild, Other };
    enum class CompileUnit { Default, Package, Body, Spec };
    ObjectType objectType = ObjectType::Procedure;
    Name name;
    Action action = Action::Compile;
    CompileUnit compileUnit = CompileUnit::Default;
    bool debug = false;
    QStringList options;  // the rest as written (REBUILD ..., COMPILE parameters)
};

// ---- users, roles, privileges, links

struct Quota : Node {
    QString size;  // "UNLIMITED", "10M", "1000"
    Ident tablespace;
};

struct UserOptions {
    std::optional<Ident> password;  // IDENTIFIED BY pw
    bool identifiedExternally = false;
    std::optional<Ident> defaultTablespace;
    std::optional<Ident> temporaryTablespace;
    std::vector<Quota> quotas;
    std::optional<Ident> profile;
    std::optional<bool> accountLock;  // ACCOUNT LOCK / UNLOCK
    QStringList options;  // DEFAULT ROLE ... and the like, as written
};

struct CreateUserStatement : NodeOf<CreateUserStatement, Statement, StatementKind::CreateUser> {
    Ident name;
    UserOptions options;
};

struct AlterUserStatement : NodeOf<AlterUserStatement, Statement, StatementKind::AlterUser> {
    Ident name;
    UserOptions options;
};

struct CreateRoleStatement : NodeOf<CreateRoleStatement, Statement, StatementKind::CreateRole> {
    Ident name;
    bool notIdentified = false;
    std::optional<Ident> password;
};

// A privilege (system privilege words joined by one blank, e.g. "SELECT ANY TABLE";
// an object privilege "SELECT", "UPDATE", "ALL", ...) or a role name, with the
// columns of UPDATE (c1, c2) / REFERENCES (c).
struct Privilege : Node {
    QString name;
    bool quoted = false;  // a quoted role name
    std::vector<Ident> columns;
};

// GRANT privileges [ON object] TO grantees [WITH ADMIN|GRANT OPTION]
// REVOKE privileges [ON object] FROM grantees [CASCADE CONSTRAINTS] [FORCE]
// Without ON the privileges are system privileges and roles. ALL [PRIVILEGES] is one
// privilege named "ALL" (object grant) or "ALL PRIVILEGES" (system grant).
struct GrantStatement : NodeOf<GrantStatement, Statement, StatementKind::Grant> {
    std::vector<Privilege> privileges;
    std::optional<Name> object;
    std::vector<Ident> grantees;  // PUBLIC is the identifier PUBLIC
    bool withAdminOption = false;
    bool withGrantOption = false;
};

struct RevokeStatement : NodeOf<RevokeStatement, Statement, StatementKind::Revoke> {
    std::vector<Privilege> privileges;
    std::optional<Name> object;
    std::vector<Ident> grantees;
    bool force = false;
};

struct CreateDatabaseLinkStatement
    : NodeOf<CreateDatabaseLinkStatement, Statement, StatementKind::CreateDatabaseLink> {
    bool isPublic = false;
    Name name;  // a dotted link name is one part "A.B"
    std::optional<Ident> user;  // CONNECT TO user IDENTIFIED BY password
    std::optional<Ident> password;
    QString usingText;          // USING 'connect string'
};

// ---- session, system, transactions

// name = value in ALTER SESSION / ALTER SYSTEM SET.
struct Parameter : Node {
    enum class ValueType { Word, Number, String, QuotedIdent };
    Ident name;
    ValueType valueType = ValueType::Word;
    QString value;  // a word upper-cased; a string / "string" without quotes; a number as written
    QStringList values;  // further comma-separated values, as written
};

struct AlterSessionStatement : NodeOf<AlterSessionStatement, Statement, StatementKind::AlterSession> {
    enum class Action { Set, Enable, Disable, Other };
    Action action = Action::Set;
    std::vector<Parameter> parameters;  // Set
    QStringList words;  // Enable/Disable/Other: the words after SESSION, upper-cased
};

struct AlterSystemStatement : NodeOf<AlterSystemStatement, Statement, StatementKind::AlterSystem> {
    enum class Action { Set, EnableRestrictedSession, DisableRestrictedSession, KillSession,
                        Flush, Other };
    Action action = Action::Set;
    std::vector<Parameter> parameters;  // Set
    QString scope;                      // SCOPE = MEMORY|SPFILE|BOTH, upper-cased
    QString session;                    // KILL SESSION 'sid,serial#'
    bool immediate = false;
    QStringList words;  // Flush/Other: the words after SYSTEM, upper-cased
};

struct AlterRollbackSegmentStatement
    : NodeOf<AlterRollbackSegmentStatement, Statement, StatementKind::AlterRollbackSegment> {
    Ident name;
    std::optional<bool> online;  // ONLINE / OFFLINE; absent for other clauses
    QStringList words;
};

struct LockTableStatement : NodeOf<LockTableStatement, Statement, StatementKind::LockTable> {
    enum class Mode { RowShare, RowExclusive, Share, ShareUpdate, ShareRowExclusive, Exclusive };
    std::vector<Name> tables;
    Mode mode = Mode::Exclusive;
    bool nowait = false;
    std::optional<int> wait;
};

struct ExplainPlanStatement : NodeOf<ExplainPlanStatement, Statement, StatementKind::ExplainPlan> {
    std::optional<QString> statementId;
    std::optional<Name> into;
    StatementPtr statement;
    QString statementText;  // the explained statement's source text
};

struct CommitStatement : NodeOf<CommitStatement, Statement, StatementKind::Commit> {
    bool work = false;
    std::optional<QString> comment;
};

struct RollbackStatement : NodeOf<RollbackStatement, Statement, StatementKind::Rollback> {
    bool work = false;
    std::optional<Ident> savepoint;  // TO [SAVEPOINT] name
};

struct SavepointStatement : NodeOf<SavepointStatement, Statement, StatementKind::Savepoint> {
    Ident name;
};

struct SetTransactionStatement : NodeOf<SetTransactionStatement, Statement, StatementKind::SetTransaction> {
    enum class Mode { ReadOnly, ReadWrite, UseRollbackSegment, Serializable, ReadCommitted };
    Mode mode = Mode::ReadWrite;
    std::optional<Ident> rollbackSegment;
    std::optional<QString> name;  // NAME 'text'
};

struct AnalyzeStatement : NodeOf<AnalyzeStatement, Statement, StatementKind::Analyze> {
    enum class Action { ValidateStructure, ComputeStatistics, EstimateStatistics,
                        DeleteStatistics, ListChainedRows, Other };
    ObjectType objectType = ObjectType::Table;  // Table, Index or Cluster
    Name name;
    Action action = Action::ComputeStatistics;
    bool cascade = false;         // VALIDATE STRUCTURE CASCADE
    std::optional<Name> into;     // INTO table
    QStringList options;          // further words as written (SAMPLE n ROWS, FOR ...)
};

// CALL name(args) [INTO :bind]
struct CallStatement : NodeOf<CallStatement, Statement, StatementKind::Call> {
    Own<CallExpr> call;
    ExprPtr into;
};

// ---- PL/SQL units and blocks

// CREATE [OR REPLACE] PROCEDURE|FUNCTION|PACKAGE [BODY]|TRIGGER|TYPE [BODY] ...
// The PL/SQL itself is not parsed here.
struct CreatePlsqlStatement : NodeOf<CreatePlsqlStatement, Statement, StatementKind::CreatePlsql> {
    enum class Timing { Before, After };
    struct TriggerEvent : Node {
        enum class Type { Insert, Update, Delete };
        Type type = Type::Insert;
        std::vector<Ident> columns;  // UPDATE OF c1, c2
    };

    bool orReplace = false;
    ObjectType objectType = ObjectType::Procedure;  // Procedure, Function, Package,
                                                    // PackageBody, Trigger, Type, TypeBody
    Name name;
    // The source as stored in USER_SOURCE: from the unit keyword ("PROCEDURE",
    // "PACKAGE", ...) to the end of the statement, line breaks as written.
    QString source;
    int sourceOffset = 0;  // offset of `source` in the statement text
    Pos sourcePos;         // its line and column

    // Triggers only.
    Timing timing = Timing::Before;
    std::vector<TriggerEvent> events;
    std::optional<Name> table;  // ON table
    std::optional<Ident> referencingOld;  // REFERENCING OLD AS o NEW AS n
    std::optional<Ident> referencingNew;
    bool forEachRow = false;
    std::optional<bool> enabled;  // ENABLE / DISABLE
    QString whenText;             // WHEN (condition): the condition without parentheses
    ExprPtr when;
    int bodyOffset = 0;  // offset of the body (DECLARE / BEGIN / CALL) in the statement
    Pos bodyPos;
};

// An anonymous block: [<<label>>] [DECLARE ...] BEGIN ... END;
struct BlockStatement : NodeOf<BlockStatement, Statement, StatementKind::Block> {
    QString text;  // the block's source text
};

}  // namespace sim::sql
