// The PL/SQL compiler: resolves every name of a unit (declarations, parameters,
// packages, stored routines, built-in packages, the SQL the unit holds) and records
// what it means for the interpreter, with the errors Oracle's compiler reports.
#include "oracle/common/errors.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/parser.h"
#include "oracle/sim/stackguard.h"

namespace sim::pl {

using namespace sql;

namespace {

// A compile error at a place: stops the statement being compiled.
struct CompileFail {
    // Where the error is reported. The code that catches it records this place first, then may add
    // a second message at the start of the statement or declaration.
    Pos at;
    QString text;
    bool sql = false;  // an SQL error: "PL/SQL: SQL Statement ignored" follows
};

// Throws to the nearest catcher: statements(), declare(), handlers(), storedOrBuiltin() in SQL
// mode, sqlName() or compileUnit(). Each of these records the error, or drops it, and goes on with
// the next item.
[[noreturn]] void failAt(const Pos& at, const QString& text, bool isSql = false)
{
    throw CompileFail{at, text, isSql};
}

// Pads the number to five digits: pls(201, "x") gives "PLS-00201: x".
QString pls(int number, const QString& text)
{
    return QStringLiteral("PLS-%1: %2").arg(number, 5, 10, QLatin1Char('0')).arg(text);
}

// PLS-00201 for a name that resolves to nothing. `name` is the dotted text as written, for example
// "PKG.V".
[[noreturn]] void undeclared(const Pos& at, const QString& name)
{
    failAt(at, pls(201, QStringLiteral("identifier '%1' must be declared").arg(name)));
}

// Joins the first `count` parts with dots, and all parts when count is 0. For example, parts A, B,
// C with count 2 give "A.B".
QString dotted(const Name& n, size_t count = 0)
{
    QStringList parts;
    for (size_t i = 0; i < n.parts.size() && (count == 0 || i < count); ++i)
        parts << n.parts[i].text;
    return parts.join(QLatin1Char('.'));
}

// A predefined exception: a name a handler or RAISE may use without declaring it, and the positive
// code it carries.
struct PredefinedException {
    const char* name;
    int code;
};

// Searched by exceptionNamed after the scope, both for a bare name and for STANDARD.name. The
// first entry whose name matches wins.
const PredefinedException kPredefined[] = {
    {"NO_DATA_FOUND", 1403},       {"TOO_MANY_ROWS", 1422},         {"DUP_VAL_ON_INDEX", 1},
    {"ZERO_DIVIDE", 1476},         {"VALUE_ERROR", 6502},           {"INVALID_NUMBER", 1722},
    {"INVALID_CURSOR", 1001},      {"CURSOR_ALREADY_OPEN", 6511},   {"PROGRAM_ERROR", 6501},
    {"STORAGE_ERROR", 6500},       {"LOGIN_DENIED", 1017},          {"NOT_LOGGED_ON", 1012},
    {"TIMEOUT_ON_RESOURCE", 51},   {"ROWTYPE_MISMATCH", 6504},      {"CASE_NOT_FOUND", 6592},
    {"COLLECTION_IS_NULL", 6531},  {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532},
    {"ACCESS_INTO_NULL", 6530},    {"SYS_INVALID_ROWID", 1410},     {"SELF_IS_NULL", 30625},
};

// Table names a query or statement reads or writes.
void tableNames(const Query& q, std::vector<const Name*>& out);

// Collects the names of plain tables. It recurses into subqueries in FROM and into both sides of a
// join, and any other kind of table reference adds nothing.
void tableNamesOf(const TableRef& t, std::vector<const Name*>& out)
{
    if (const auto* n = t.as<TableName>())
        out.push_back(&n->name);
    else if (const auto* s = t.as<SubqueryTable>())
        tableNames(*s->query, out);
    else if (const auto* j = t.as<JoinTable>()) {
        tableNamesOf(*j->left, out);
        tableNamesOf(*j->right, out);
    }
}

// WITH queries are walked first, then both arms of a compound query. Any other query is taken as a
// SelectQuery and its FROM list is walked. The pointers point into `q` and stay valid only while
// `q` lives.
void tableNames(const Query& q, std::vector<const Name*>& out)
{
    for (const WithItem& w : q.with)
        tableNames(*w.query, out);
    if (const auto* c = q.as<CompoundQuery>()) {
        tableNames(*c->left, out);
        tableNames(*c->right, out);
        return;
    }
    for (const TableRefPtr& t : static_cast<const SelectQuery&>(q).from)
        tableNamesOf(*t, out);
}

// ---------------------------------------------------------------------------------------

struct Sym {
    // Which of the fields below carry meaning depends on the kind: ref for variables and for a
    // cursor's slot, cursor, exception, routines, or type.
    enum class Kind { Variable, Cursor, Exception, Routine, Type, Label };
    Kind kind = Kind::Variable;
    Ref ref;
    std::shared_ptr<CursorDecl> cursor;
    ExceptionId exception;
    // The overloads of a routine name, in declaration order. bindCall tries them in this order,
    // and the first one whose parameters fit wins.
    std::vector<std::shared_ptr<Routine>> routines;
    TypeRef type;
};

// One lexical scope. Scopes chain through parent, and lookup walks from the innermost outward.
// Each Scope is a local of the function that pushed it, so scope_ must be reset before that
// function returns.
struct Scope {
    Scope* parent = nullptr;
    // The frame depth written into each Ref allocated here. A block adds one to its parent's
    // depth. Loop index, FOR-record and cursor-parameter scopes reuse the parent's depth and
    // BlockInfo, so their slots land in the enclosing frame.
    int depth = 0;
    BlockInfo* block = nullptr;  // slot allocation (null: the package frame)
    // Within one scope a later insert of the same name replaces the earlier entry, as
    // QHash::insert does.
    QHash<QString, Sym> names;
    // A block or loop label. resolveName lets label.name reach names declared directly in this
    // scope.
    QString label;
};

// Compiles one Unit. run() dispatches on the unit's kind. The compiler writes its results into u_:
// blocks, statements, expressions, routines, package items, dependencies and errors. The
// interpreter later reads them by AST address.
class UnitCompiler {
public:
    UnitCompiler(Session& s, Unit& u, const CompileOptions& o)
        : s_(s), u_(u), opt_(o), cat_(s.server().catalog())
    {
        // The unit records the version of the catalog snapshot it was compiled against. cat_ keeps
        // that snapshot for every lookup in this compile.
        u_.catalogVersion = cat_->version();
    }

    void run();

private:
    Session& s_;
    Unit& u_;
    CompileOptions opt_;
    std::shared_ptr<const Catalog> cat_;
    // The innermost scope, or null before and after run().
    Scope* scope_ = nullptr;
    // The next free slot of the package frame. For a package body it starts at the spec's slot
    // count, so the body's variables follow the spec's.
    int packageSlots_ = 0;
    // Set only for packages, where the root scope has no BlockInfo. allocate() appends package
    // slot types here.
    std::vector<TypeRef>* packageTypes_ = nullptr;
    // The slot and declaration of each package-level variable, whose initial value is given when
    // the package starts.
    std::vector<std::pair<int, const ast::Declaration*>>* packageInits_ = nullptr;
    Unit* packageUnit_ = nullptr;  // the package whose frame depth 0 is
    std::shared_ptr<Routine> routine_;  // the routine being compiled (RETURN checks)
    // The number of loops enclosing the current statement within the current routine. Zero makes
    // EXIT and CONTINUE illegal (PLS-00376). compileRoutineBody resets it, so a loop outside a
    // local subprogram does not count inside its body.
    int loopDepth_ = 0;

    // Appends an error at the given line and column. Compilation continues, so one unit can
    // collect many errors.
    void record(const Pos& at, const QString& text) { u_.errors.push_back({at.line, at.column, text}); }
    void recordFail(const CompileFail& f, const Pos& statementStart);

    // Declarations.
    void declare(const std::vector<ast::Declaration>& decls, bool spec);
    void declareOne(const ast::Declaration& d, bool spec);
    // Its kinds of declarations (declareOne dispatches).
    void declareVariable(const ast::Declaration& d, bool spec);
    void declareException(const ast::Declaration& d, bool spec);
    void declareCursor(const ast::Declaration& d, bool spec);
    TypeRef declaredType(const ast::Declaration& d);
    void declareRoutine(const ast::Declaration& d, bool spec);
    void publish(const QString& name, const Unit::Item& item, bool spec);
    Ref allocate(const TypeRef& t, bool constant);
    TypeRef typeOf(const ast::TypeSpec& t);
    TypeRef dataType(const DataType& d);
    std::shared_ptr<Routine> routineOf(const ast::Subprogram& sp);
    void compileRoutineBody(const std::shared_ptr<Routine>& r);
    std::vector<Param> params(const std::vector<ast::Parameter>& list);

    // Blocks and statements.
    void block(const ast::Block& b, const std::vector<Param>* routineParams = nullptr);
    void statements(const ast::StatementList& list);
    void statement(const ast::Statement& st);
    // Each kind of statement (statement calls the one of its kind).
    void compile(const ast::NullStatement& s, StmtRes& res);
    void compile(const ast::AssignStatement& s, StmtRes& res);
    void compile(const ast::CallStatement& s, StmtRes& res);
    void compile(const ast::IfStatement& s, StmtRes& res);
    void compile(const ast::CaseStatement& s, StmtRes& res);
    void compile(const ast::LoopStatement& s, StmtRes& res);
    void compile(const ast::WhileStatement& s, StmtRes& res);
    void compile(const ast::ForRangeStatement& s, StmtRes& res);
    void compile(const ast::ForCursorStatement& s, StmtRes& res);
    void compile(const ast::ForAllStatement& s, StmtRes& res);
    void compile(const ast::ExitStatement& s, StmtRes& res);
    void compile(const ast::ContinueStatement& s, StmtRes& res);
    void compile(const ast::ReturnStatement& s, StmtRes& res);
    void compile(const ast::RaiseStatement& s, StmtRes& res);
    void compile(const ast::OpenStatement& s, StmtRes& res);
    void compile(const ast::OpenForStatement& s, StmtRes& res);
    void compile(const ast::FetchStatement& s, StmtRes& res);
    void compile(const ast::CloseStatement& s, StmtRes& res);
    void compile(const ast::ExecuteImmediateStatement& s, StmtRes& res);
    void compile(const ast::SqlStatement& s, StmtRes& res);
    void compile(const ast::SelectIntoStatement& s, StmtRes& res);
    void compile(const ast::BlockStatement& s, StmtRes& res);
    void compile(const ast::GotoStatement& s, StmtRes& res);
    void loopBody(const ast::StatementList& body);
    void leaveLoop(const ast::Statement& st, const ExprPtr& when);
    ExprRes isOpenOf(const Name& cursor, const Pos& at);
    void handlers(const std::vector<ast::Handler>& hs, BlockInfo& info);
    ExceptionId exceptionNamed(const Name& n);

    // Names and expressions.
    const Sym* lookup(const QString& name) const;
    ExprRes resolveName(const Name& n, const Pos& at, bool forSql);
    // Its kinds of names (resolveName dispatches).
    ExprRes bindName(const Name& n, const Pos& at);
    std::optional<ExprRes> sqlAttribute(const Name& n, bool attr);
    ExprRes symbolName(const Sym* sym, size_t start, const Name& n, const Pos& at, bool forSql);
    std::optional<ExprRes> reservedName(const QString& first);
    ExprRes storedOrBuiltin(const Name& n, const Pos& at, bool attr, bool forSql);
    std::optional<ExprRes> storedName(const Name& n, size_t from, const QString& owner, const QString& object,
                                      const Pos& at, const std::vector<CallArg>* args, bool forSql);
    ExprRes resolveCall(const CallExpr& c, bool procedure);
    ExprRes tableMethod(const Ref& table, const Ident& method, size_t args, bool procedure, const Pos& at);
    bool bindArguments(CallTarget& t, const std::vector<Param>& params, const std::function<bool(size_t)>& hasDefault,
                       const std::vector<CallArg>& args);
    std::shared_ptr<CallTarget> bindCall(const std::vector<std::shared_ptr<Routine>>& candidates,
                                         const std::vector<CallArg>& args, const Pos& at, const QString& name);
    std::shared_ptr<CallTarget> bindNative(const std::vector<NativeRoutine>& candidates, const std::vector<CallArg>& args,
                                           const Pos& at, const QString& name);
    void expr(const Expr& e);
    Ref target(const Expr& e);
    void elementFields(const CallExpr& c, ExprRes& r);
    size_t bulkTargets(const std::vector<Ref>& into, const std::vector<ExprPtr>& written);
    static TypeRef indexType();
    Ref inIndexScope(const Ident& index, const std::optional<Ident>& label, const std::function<void()>& body);
    void checkBoolean(const Expr& e);

    // SQL.
    std::shared_ptr<SqlInfo> prepare(const sql::Statement& st, const Pos& at,
                                     const QHash<int, const sql::CallExpr*>* elements = nullptr);
    void elementsToBinds(SqlInfo& info, sql::Statement& st);
    std::vector<ExprPtr> fieldsOf(const Expr& record);
    void recordFields(Compiler& c, sql::Statement& st);
    // A counter that gives each synthetic field expression made by fieldsOf a distinct offset
    // beyond the unit's text.
    int syntheticNames_ = 0;
    void elementsToBinds(SqlInfo& info, Query& q);
    void elementsToBinds(SqlInfo& info, ExprPtr& e);
    std::shared_ptr<SqlInfo> prepareQuery(const Query& q, const Pos& at, bool addRowid = false);
    std::optional<ExternalName> sqlName(SqlInfo& info, const Name& n);
    void dependOn(const QString& owner, const QString& name, const QString& type);
    TypeRef recordOf(const std::vector<ResultColumn>& cols);
    std::shared_ptr<CursorDecl> cursorDecl(const ast::Declaration& d);

    // Units of the schema.
    const ObjectMeta* schemaObject(const QString& owner, const QString& name, bool followSynonyms = true);
    UnitRef unitOf(const ObjectMeta& o);
};

// Two messages per failed statement: the cause at its own place, then "Statement ignored" at the
// statement's start. For SQL errors the second message reads "SQL Statement ignored" instead.
void UnitCompiler::recordFail(const CompileFail& f, const Pos& statementStart)
{
    record(f.at, f.text);
    record(statementStart, f.sql ? QStringLiteral("PL/SQL: SQL Statement ignored") : QStringLiteral("PL/SQL: Statement ignored"));
}

// ---------------------------------------------------------------------------------------
// Types

TypeRef UnitCompiler::dataType(const DataType& d)
{
    // A user-written type name. The order is: a TYPE or SUBTYPE of the scope, then the built-in
    // PL/SQL names below, then a type of a package (the own package through the scope, stored
    // package specs, built-in packages). Anything else is PLS-00201.
    if (d.userType) {
        const Name& n = *d.userType;
        const QString last = n.last().text;
        if (n.parts.size() == 1) {
            // A scope type is tried before the built-in names, so a local type named STRING hides
            // the built-in one.
            if (const Sym* sym = lookup(last); sym && sym->kind == Sym::Kind::Type)
                return sym->type;
            auto t = std::make_shared<Type>();
            if (last == QLatin1String("BOOLEAN"))
                return Type::boolean();
            // These integer subtypes share one layout: a NUMBER with integer set, with plsRange on
            // for all but SIMPLE_INTEGER. Only PLS_INTEGER gets its own display name. NATURAL,
            // POSITIVE and the rest display as BINARY_INTEGER.
            if (last == QLatin1String("PLS_INTEGER") || last == QLatin1String("BINARY_INTEGER")
                || last == QLatin1String("NATURAL") || last == QLatin1String("POSITIVE")
                || last == QLatin1String("NATURALN") || last == QLatin1String("POSITIVEN")
                || last == QLatin1String("SIMPLE_INTEGER") || last == QLatin1String("SIGNTYPE")) {
                *t = *Type::number();
                t->integer = true;
                // SIMPLE_INTEGER wraps round instead of overflowing.
                t->plsRange = last != QLatin1String("SIMPLE_INTEGER");
                t->name = last == QLatin1String("PLS_INTEGER") ? QStringLiteral("PL/SQL PLS INTEGER")
                                                               : QStringLiteral("BINARY_INTEGER");
                return t;
            }
            if (last == QLatin1String("SYS_REFCURSOR"))
                return Type::of(Type::Kind::RefCursor);
            if (last == QLatin1String("STRING")) {
                *t = *Type::varchar2();
                // No written length gives 0, the same as an unbounded VARCHAR2 declared without
                // one.
                t->length = d.length.value_or(0);
                return t;
            }
        }
        // A type of a package: pkg.t / owner.pkg.t
        if (n.parts.size() >= 2) {
            // Three parts name owner.package.type. Two parts use the compile schema. For example,
            // HR.PKG.T looks in HR's PKG, and PKG.T looks in opt_.schema's PKG.
            const QString owner = n.parts.size() == 3 ? n.parts[0].text : opt_.schema;
            const QString pkg = n.parts[n.parts.size() - 2].text;
            // Inside the package itself its types are found through the scope, because unitOf
            // refuses to load the unit's own object.
            if (n.parts.size() == 2 && packageUnit_ && pkg == packageUnit_->name) {
                if (const Sym* sym = lookup(last); sym && sym->kind == Sym::Kind::Type)
                    return sym->type;
            }
            // Only a Type item of the package spec counts. A variable of the same name falls
            // through to the built-in packages and then to PLS-00201.
            if (const ObjectMeta* o = schemaObject(owner, pkg); o && o->kind == ObjectKind::Package) {
                if (UnitRef spec = unitOf(*o)) {
                    const auto it = spec->items.constFind(last);
                    if (it != spec->items.constEnd() && it->kind == Unit::Item::Kind::Type)
                        return it->type;
                }
            }
            if (TypeRef t = builtin::packageType(pkg, last))
                return t;
        }
        // The error quotes the whole dotted name, for example 'PKG.T'.
        failAt(d.pos, pls(201, QStringLiteral("identifier '%1' must be declared").arg(dotted(n))));
    }
    // A built-in SQL type by name. DATE and every name starting with TIMESTAMP share the date
    // type, and any name not matched below becomes VARCHAR2.
    auto t = std::make_shared<Type>();
    const QString& nm = d.name;
    if (nm == QLatin1String("VARCHAR2") || nm == QLatin1String("VARCHAR") || nm == QLatin1String("NVARCHAR2")) {
        *t = *Type::varchar2();
        t->length = d.length.value_or(0);
    } else if (nm == QLatin1String("CHAR") || nm == QLatin1String("NCHAR")) {
        *t = *Type::of(Type::Kind::Char);
        // CHAR defaults to length 1, while VARCHAR2 and RAW default to 0.
        t->length = d.length.value_or(1);
    } else if (nm == QLatin1String("NUMBER") || nm == QLatin1String("DECIMAL") || nm == QLatin1String("FLOAT")
               || nm == QLatin1String("REAL") || nm == QLatin1String("DOUBLE PRECISION")
               || nm == QLatin1String("BINARY_FLOAT") || nm == QLatin1String("BINARY_DOUBLE")) {
        *t = *Type::number();
        // Only NUMBER and DECIMAL carry precision and scale; FLOAT, REAL and the binary types stay
        // plain numbers. scaleGiven is set when either value is written. For example, NUMBER(5)
        // gives precision 5, scale 0 and scaleGiven true, while a bare NUMBER leaves scaleGiven
        // false.
        if (nm == QLatin1String("NUMBER") || nm == QLatin1String("DECIMAL")) {
            t->precision = d.length.value_or(0);
            t->scale = d.scale.value_or(0);
            t->scaleGiven = d.scale.has_value() || d.length.has_value();
        }
    } else if (nm == QLatin1String("INTEGER") || nm == QLatin1String("INT") || nm == QLatin1String("SMALLINT")) {
        *t = *Type::number();
        // INTEGER, INT and SMALLINT are whole NUMBERs without plsRange, shown as NUMBER.
        t->integer = true;
        t->name = QStringLiteral("NUMBER");
    } else if (nm == QLatin1String("DATE") || nm.startsWith(QLatin1String("TIMESTAMP"))) {
        *t = *Type::date();
    } else if (nm == QLatin1String("LONG")) {
        *t = *Type::of(Type::Kind::Long);
    } else if (nm == QLatin1String("CLOB") || nm == QLatin1String("NCLOB")) {
        *t = *Type::of(Type::Kind::Clob);
    } else if (nm == QLatin1String("BLOB") || nm == QLatin1String("LONG RAW") || nm == QLatin1String("BFILE")) {
        *t = *Type::of(Type::Kind::Blob);
    } else if (nm == QLatin1String("RAW")) {
        *t = *Type::of(Type::Kind::Raw);
        t->length = d.length.value_or(0);
    } else if (nm == QLatin1String("ROWID") || nm == QLatin1String("UROWID")) {
        *t = *Type::of(Type::Kind::Rowid);
    } else {
        *t = *Type::varchar2();
    }
    return t;
}

TypeRef UnitCompiler::typeOf(const ast::TypeSpec& spec)
{
    // A written data type. Otherwise the spec is a reference with %TYPE or %ROWTYPE, and any
    // attribute other than ROWTYPE is treated as %TYPE.
    if (spec.type)
        return dataType(*spec.type);
    const Name& n = *spec.ref;
    const bool rowtype = spec.attribute == QLatin1String("ROWTYPE");
    // A variable, field or cursor of the scope.
    if (const Sym* sym = lookup(n.parts[0].text)) {
        if (sym->kind == Sym::Kind::Cursor && rowtype && n.parts.size() == 1)
            return sym->cursor->rowType;
        if (sym->kind == Sym::Kind::Variable && !rowtype) {
            TypeRef t = sym->ref.type;
            // For example, v.a.b%TYPE takes v's record type, then field a's type, then a's field
            // b. An unknown field is PLS-00302 at that part.
            for (size_t i = 1; i < n.parts.size() && t; ++i) {
                const int f = t->fieldIndex(n.parts[i].text);
                if (f < 0)
                    failAt(n.parts[i].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(n.parts[i].text)));
                t = t->fields[size_t(f)].type;
            }
            // A copy without NOT NULL, so v%TYPE does not make the new variable NOT NULL and the
            // shared type is left unchanged.
            auto copy = std::make_shared<Type>(*t);
            copy->notNull = false;
            return copy;
        }
    }
    // A table or view (ROWTYPE), or a table's column (TYPE).
    Name table = n;
    // Not in scope, so it is a relation. %ROWTYPE uses the whole name as the table. %TYPE drops
    // the last part as the column, for example EMP.SAL gives table EMP and column SAL. A one-part
    // %TYPE name has no table part and is PLS-00201.
    if (!rowtype) {
        if (n.parts.size() < 2)
            undeclared(n.pos, dotted(n));
        table.parts.pop_back();
    }
    // Over a link, the remote table's columns in their order, as its database describes them.
    Compiler c(s_, cat_, u_.text);
    Compiler::Resolved r;
    try {
        // Any Oracle error while resolving the relation becomes PLS-00201 for the whole reference.
        r = c.resolveRelation(table);
    } catch (const ora::OracleError&) {
        undeclared(n.pos, dotted(n));
    }
    // Only a local relation becomes a dependency of the unit; one reached over a database link
    // does not.
    if (table.dbLink.isEmpty())
        dependOn(r.relation->obj.owner, r.relation->obj.name, objectKindName(r.relation->obj.kind));
    if (rowtype) {
        // One record field per column, in the relation's column order, named as the columns are.
        auto t = std::make_shared<Type>(*Type::of(Type::Kind::Record));
        for (const ColumnMeta& col : r.relation->columns)
            t->fields.push_back({col.name, Type::fromColumn(col)});
        return t;
    }
    // The column of %TYPE. An unknown column is PLS-00302 at the last part of the name.
    const int i = r.relation->columnIndex(n.last().text);
    if (i < 0)
        failAt(n.last().pos, pls(302, QStringLiteral("component '%1' must be declared").arg(n.last().text)));
    return Type::fromColumn(r.relation->columns[i]);
}

TypeRef UnitCompiler::recordOf(const std::vector<ResultColumn>& cols)
{
    // One field per result column, named and typed from the compiled query. It serves as the row
    // type of cursors, FOR loop records and query-backed declarations.
    auto t = std::make_shared<Type>(*Type::of(Type::Kind::Record));
    for (const ResultColumn& c : cols)
        t->fields.push_back({c.info.name, Type::fromSql(c.type)});
    return t;
}

// ---------------------------------------------------------------------------------------
// Declarations

Ref UnitCompiler::allocate(const TypeRef& t, bool constant)
{
    // A local Ref at the current depth. In a block it takes the block's next cell and appends the
    // type, so slot k's type is slotTypes[k]. For example, with cells at 2 the Ref gets slot 2 and
    // cells becomes 3.
    Ref r;
    r.kind = Ref::Kind::Local;
    r.type = t;
    r.constant = constant;
    r.depth = scope_->depth;
    if (scope_->block) {
        r.slot = scope_->block->cells++;
        scope_->block->slotTypes.push_back(t);
    } else {
        // The package frame.
        r.slot = packageSlots_++;
        packageTypes_->push_back(t);
        if (packageUnit_) {
            r.kind = Ref::Kind::Package;
            r.package = packageUnit_;
        }
    }
    return r;
}

std::vector<Param> UnitCompiler::params(const std::vector<ast::Parameter>& list)
{
    std::vector<Param> out;
    for (const ast::Parameter& p : list) {
        Param x;
        x.name = p.name.text;
        x.mode = p.mode;
        // The type is resolved in the declaring scope, since the routine's block does not exist
        // yet.
        x.type = typeOf(p.type);
        // Parameters take their length from the argument.
        if (x.type->length && p.type.type && !p.type.type->length) {
            auto t = std::make_shared<Type>(*x.type);
            t->length = 0;
            x.type = t;
        }
        // The default stays a pointer into the AST. It is compiled here in the declaring scope, so
        // it cannot refer to the other parameters.
        x.defaultValue = p.defaultValue.get();
        x.defaultText = p.defaultText;
        if (p.defaultValue)
            expr(*p.defaultValue);
        out.push_back(x);
    }
    return out;
}

std::shared_ptr<Routine> UnitCompiler::routineOf(const ast::Subprogram& sp)
{
    // The Routine points into the AST (ast, body), which must outlive it. A body of null marks a
    // heading still waiting for its body.
    auto r = std::make_shared<Routine>();
    r->name = sp.name.text;
    r->isFunction = sp.isFunction;
    r->ast = &sp;
    r->body = sp.body.get();
    r->unit = &u_;
    r->params = params(sp.params);
    if (sp.returnType)
        r->returnType = typeOf(*sp.returnType);
    return r;
}

std::shared_ptr<CursorDecl> UnitCompiler::cursorDecl(const ast::Declaration& d)
{
    // A cursor's parameters become constant slots of the declaring frame. They are entered only in
    // `inner`, so only this cursor's query sees them and later declarations do not.
    auto c = std::make_shared<CursorDecl>();
    c->name = d.name.text;
    c->params = params(d.params);
    // The parameters live in the declaring frame, visible to the query only.
    Scope inner;
    inner.parent = scope_;
    inner.depth = scope_->depth;
    inner.block = scope_->block;
    Scope* saved = scope_;
    scope_ = &inner;
    for (const Param& p : c->params) {
        Sym sym;
        sym.kind = Sym::Kind::Variable;
        scope_ = saved;
        // The slot is allocated with the declaring scope current. `inner` shares that scope's
        // depth and BlockInfo, so the slot lands in the same frame either way.
        sym.ref = allocate(p.type, true);
        scope_ = &inner;
        c->paramRefs.push_back(sym.ref);
        inner.names.insert(p.name, sym);
    }
    // `inner` is a local object, so scope_ must be restored before any exception leaves this
    // function.
    try {
        if (d.query)
            c->sql = prepareQuery(*d.query, d.query->pos, d.query->forUpdate.has_value());
    } catch (...) {
        scope_ = saved;
        throw;
    }
    scope_ = saved;
    // The row type comes from the query's columns. A cursor written with a RETURN type and no
    // query takes that type, and with neither the row type stays null.
    if (c->sql)
        c->rowType = recordOf(c->sql->columns);
    else if (!d.type.text.isEmpty())
        c->rowType = typeOf(d.type);
    return c;
}

void UnitCompiler::declare(const std::vector<ast::Declaration>& decls, bool spec)
{
    // Each declaration is compiled on its own. A failure records the cause plus "PL/SQL: Item
    // ignored" at the declaration, and the later declarations still compile.
    for (const ast::Declaration& d : decls) {
        try {
            declareOne(d, spec);
        } catch (const CompileFail& f) {
            record(f.at, f.text);
            record(d.pos, QStringLiteral("PL/SQL: Item ignored"));
        }
    }
}

void UnitCompiler::declareOne(const ast::Declaration& d, bool spec)
{
    using K = ast::Declaration::Kind;
    const QString name = d.name.text;
    if (d.kind != K::Subprogram && d.kind != K::ExceptionInit && d.kind != K::Pragma && scope_->names.contains(name)
        && scope_->names.value(name).kind != Sym::Kind::Routine)
        failAt(d.name.pos, pls(371, QStringLiteral("at most one declaration for '%1' is permitted").arg(name)));
    switch (d.kind) {
    case K::Variable:
        declareVariable(d, spec);
        return;
    case K::Exception:
    case K::ExceptionInit:
        declareException(d, spec);
        return;
    case K::Pragma:
        return;
    case K::Cursor:
        declareCursor(d, spec);
        return;
    case K::RecordType:
    case K::TableType:
    case K::RefCursorType:
    case K::Subtype:
        break;
    case K::Subprogram:
        declareRoutine(d, spec);
        return;
    }
    // Record, table, REF CURSOR and subtype declarations fall out of the switch to here. Each
    // becomes a Type symbol and, at package spec level, a published item.
    Sym sym;
    sym.kind = Sym::Kind::Type;
    sym.type = declaredType(d);
    scope_->names.insert(name, sym);
    Unit::Item it;
    it.kind = Unit::Item::Kind::Type;
    it.type = sym.type;
    publish(name, it, spec);
}

// What the public part of a package declares is an item that others reach as pkg.name.
void UnitCompiler::publish(const QString& name, const Unit::Item& item, bool spec)
{
    // Only declarations of a package's spec at its top level (no block) become items that others
    // reach as pkg.name. Body declarations stay private.
    if (packageUnit_ && !scope_->block && spec)
        u_.items.insert(name, item);
}

// A variable or constant: NOT NULL and CONSTANT need a value (PLS-00218, PLS-00322); its
// initial value is given when the block (or package) starts.
void UnitCompiler::declareVariable(const ast::Declaration& d, bool spec)
{
    const QString name = d.name.text;
    TypeRef t = typeOf(d.type);
    if (d.notNull) {
        // A copy of the type with NOT NULL set, so a type shared with other declarations is not
        // altered.
        auto c = std::make_shared<Type>(*t);
        c->notNull = true;
        t = c;
        if (!d.init)
            failAt(d.pos, pls(218, QStringLiteral("a variable declared NOT NULL must have an initialization assignment")));
    }
    if (d.constant && !d.init)
        failAt(d.pos, pls(322, QStringLiteral("declaration of a constant '%1' must contain an initialization assignment").arg(name)));
    // The initial value is compiled before the name is entered. `x NUMBER := x + 1` therefore
    // finds an outer x or fails with PLS-00201.
    if (d.init)
        expr(*d.init);
    Sym sym;
    sym.kind = Sym::Kind::Variable;
    sym.ref = allocate(t, d.constant);
    scope_->names.insert(name, sym);
    // Every variable is listed, with or without an initial value, in declaration order. Slots with
    // no package frame, such as a block's, go to the block's own list.
    if (scope_->block)
        scope_->block->inits.push_back({sym.ref.slot, &d});
    else
        packageInits_->push_back({sym.ref.slot, &d});
    Unit::Item it;
    it.kind = d.constant ? Unit::Item::Kind::Constant : Unit::Item::Kind::Variable;
    it.slot = sym.ref.slot;
    it.type = t;
    publish(name, it, spec);
}

// An exception, or PRAGMA EXCEPTION_INIT giving a declared one its code.
void UnitCompiler::declareException(const ast::Declaration& d, bool spec)
{
    const QString name = d.name.text;
    if (d.kind == ast::Declaration::Kind::ExceptionInit) {
        // EXCEPTION_INIT looks only in the current scope. An exception declared in an outer block,
        // or a name that is not an exception, gives PLS-00201.
        auto it = scope_->names.find(name);
        if (it == scope_->names.end() || it->kind != Sym::Kind::Exception)
            undeclared(d.name.pos, name);
        // The written code is negated and stored positive, like the codes in kPredefined. For
        // example, -20001 is stored as 20001, and 100 is stored as 1403, the code NO_DATA_FOUND
        // carries.
        it->exception.code = -d.errorCode;
        if (d.errorCode == 100)
            it->exception.code = 1403;
        // publish() stored a copy of the ExceptionId, so the package item is updated too. Without
        // this, other units would see the exception without its code.
        if (packageUnit_ && u_.items.contains(name))
            u_.items[name].exception = it->exception;
        return;
    }
    Sym sym;
    sym.kind = Sym::Kind::Exception;
    // Each declared exception gets a fresh heap byte whose address identifies it. The unit owns
    // the byte, so the identity stays valid as long as the unit.
    u_.exceptionIds.push_back(std::make_unique<char>());
    sym.exception.user = u_.exceptionIds.back().get();
    sym.exception.name = name;
    scope_->names.insert(name, sym);
    // The interpreter finds a declared exception by its declaration's address.
    u_.exceptions.insert(&d, sym.exception);
    Unit::Item it;
    it.kind = Unit::Item::Kind::Exception;
    it.exception = sym.exception;
    publish(name, it, spec);
}

// A cursor; the public part of a package may declare one without its query.
void UnitCompiler::declareCursor(const ast::Declaration& d, bool spec)
{
    const QString name = d.name.text;
    Sym sym;
    sym.kind = Sym::Kind::Cursor;
    // A package spec may declare a cursor without its query. It gets an empty declaration with no
    // row type and no parameters.
    if (spec && !d.query) {
        sym.cursor = std::make_shared<CursorDecl>();
        sym.cursor->name = name;
    } else {
        sym.cursor = cursorDecl(d);
    }
    // The open cursor's state lives in a slot of the declaring frame.
    sym.ref = allocate(Type::of(Type::Kind::RefCursor), false);
    sym.ref.type = sym.cursor->rowType;
    u_.cursors.insert(&d, sym.cursor);
    scope_->names.insert(name, sym);
    // At package level a spec cursor is always published. A non-spec one is published only when
    // u_.items has no entry of that name yet.
    if (packageUnit_ && !scope_->block) {
        Unit::Item it;
        it.kind = Unit::Item::Kind::Cursor;
        it.slot = sym.ref.slot;
        it.cursor = sym.cursor;
        it.type = sym.cursor->rowType;
        if (spec || !u_.items.contains(name))
            u_.items.insert(name, it);
    }
}

// The type a TYPE or SUBTYPE declaration names: a record, a collection (index-by table,
// nested table, VARRAY(n) with n a whole number), REF CURSOR or a subtype.
TypeRef UnitCompiler::declaredType(const ast::Declaration& d)
{
    switch (d.kind) {
    case ast::Declaration::Kind::RecordType: {
        // Each field takes its resolved type. A NOT NULL field gets its own copy of the type with
        // the flag set.
        auto t = std::make_shared<Type>(*Type::of(Type::Kind::Record));
        t->name = QStringLiteral("PL/SQL RECORD");
        for (const ast::RecordField& f : d.fields) {
            TypeRef ft = typeOf(f.type);
            if (f.notNull) {
                auto c = std::make_shared<Type>(*ft);
                c->notNull = true;
                ft = c;
            }
            t->fields.push_back({f.name.text, ft});
        }
        return t;
    }
    case ast::Declaration::Kind::TableType: {
        auto t = std::make_shared<Type>(*Type::of(Type::Kind::Table));
        t->element = typeOf(d.type);
        // An INDEX BY key whose type name starts with VARCHAR makes the table text-indexed. Any
        // other key type is treated as an integer index.
        if (d.indexBy && d.indexBy->type && d.indexBy->type->name.startsWith(QLatin1String("VARCHAR")))
            t->indexByText = true;
        // The collection kind is set only without INDEX BY. An index-by table keeps whatever
        // Type::of(Table) gives.
        if (!d.indexBy)
            t->collection = d.varray ? Type::Collection::Varray : Type::Collection::Nested;
        if (d.varray) {
            // The limit is a whole number written as it is.
            const auto* lit = d.varrayLimit ? d.varrayLimit->as<LiteralExpr>() : nullptr;
            bool whole = false;
            const qint64 n = lit && lit->type == LiteralExpr::Type::Number ? lit->value.toLongLong(&whole) : 0;
            if (!whole || n < 1 || n > 2147483647)
                failAt(d.varrayLimit ? d.varrayLimit->pos : d.pos, pls(325, QStringLiteral("non-integral numeric literal %1 is inappropriate in this context")
                                                                            .arg(d.varrayLimit ? d.varrayLimit->sourceIn(u_.text) : QString())));
            t->limit = n;
        }
        return t;
    }
    case ast::Declaration::Kind::RefCursorType:
        return Type::of(Type::Kind::RefCursor);
    // SUBTYPE and any other kind take the type written in the declaration.
    default:
        return typeOf(d.type);
    }
}

// A procedure or function; a body completes an earlier declaration of the same heading,
// others overload the name.
void UnitCompiler::declareRoutine(const ast::Declaration& d, bool spec)
{
    const QString name = d.name.text;
    // The heading's types and defaults are compiled before the symbol is touched.
    auto r = routineOf(*d.subprogram);
    // Creates an empty symbol if the name is new. A non-routine symbol of the same name in this
    // scope is replaced, because declareOne's duplicate check does not cover subprograms.
    Sym& sym = scope_->names[name];
    if (sym.kind != Sym::Kind::Routine)
        sym = Sym{};
    sym.kind = Sym::Kind::Routine;
    // A body completes an earlier declaration of the same heading.
    bool completed = false;
    // A body completes the first earlier heading that has no body and has the same parameter count
    // and names; types and modes are not compared. For example, heading p(a, b) followed by body
    // p(a, b) completes it, while body p(a) becomes a new overload.
    for (auto& existing : sym.routines) {
        if (existing->params.size() == r->params.size() && !existing->body) {
            bool same = true;
            for (size_t i = 0; i < r->params.size(); ++i)
                same = same && existing->params[i].name == r->params[i].name;
            if (same) {
                existing->ast = r->ast;
                existing->body = r->body;
                // The existing object is kept, so calls already bound to the heading see the body.
                r = existing;
                completed = true;
                break;
            }
        }
    }
    if (!completed) {
        // The overload number is the routine's position among this name's routines in this scope.
        r->overload = int(sym.routines.size());
        sym.routines.push_back(r);
        u_.routines.push_back(r);
    }
    // The body's block is one level deeper than the scope that declares it, matching the depth
    // block() gives it.
    r->depth = scope_->depth + 1;
    // At package level every routine makes the name an item. Spec headings are marked public. A
    // body completing a public heading keeps that mark, while a private body routine is not added
    // to the item's list.
    if (packageUnit_ && !scope_->block) {
        Unit::Item& it = u_.items[name];
        it.kind = Unit::Item::Kind::Routine;
        if (spec)
            r->isPublic = true;
        if (std::find(it.routines.begin(), it.routines.end(), r) == it.routines.end() && (spec || r->isPublic))
            it.routines.push_back(r);
    }
}

// ---------------------------------------------------------------------------------------
// Blocks

void UnitCompiler::block(const ast::Block& b, const std::vector<Param>* routineParams)
{
    // The BlockInfo is keyed by the block's AST address and created on first use.
    BlockInfo& info = u_.blocks[&b];
    Scope sc;
    sc.parent = scope_;
    // Under a root scope of depth 0 a unit's top block is at depth 1. Each nested block adds one.
    sc.depth = scope_ ? scope_->depth + 1 : 1;
    sc.block = &info;
    if (b.label)
        sc.label = b.label->text;
    info.depth = sc.depth;
    scope_ = &sc;
    // Routine parameters take the block's first slots, in order. IN parameters are constants, so
    // target() refuses them.
    if (routineParams) {
        for (const Param& p : *routineParams) {
            Sym sym;
            sym.kind = Sym::Kind::Variable;
            sym.ref = allocate(p.type, p.mode == ast::Parameter::Mode::In);
            sc.names.insert(p.name, sym);
        }
    }
    // All declarations come before any local subprogram body. A body can therefore call a routine
    // declared after it.
    declare(b.declarations, false);
    // Bodies of local subprograms, after all declarations (forward references).
    for (const ast::Declaration& d : b.declarations)
        if (d.kind == ast::Declaration::Kind::Subprogram && d.subprogram->body) {
            const Sym& sym = sc.names[d.name.text];
            for (const auto& r : sym.routines)
                if (r->ast == d.subprogram.get())
                    compileRoutineBody(r);
        }
    // Handlers are compiled in the block's own scope after its statements.
    statements(b.body);
    handlers(b.handlers, info);
    scope_ = sc.parent;
}

void UnitCompiler::compileRoutineBody(const std::shared_ptr<Routine>& r)
{
    // A heading without a body compiles nothing.
    if (!r->body)
        return;
    // RETURN checks use routine_. It and loopDepth_ are saved and restored so the enclosing
    // routine and loop resume unchanged.
    auto saved = routine_;
    routine_ = r;
    const int savedLoop = loopDepth_;
    loopDepth_ = 0;
    block(*r->body, &r->params);
    loopDepth_ = savedLoop;
    routine_ = saved;
}

ExceptionId UnitCompiler::exceptionNamed(const Name& n)
{
    // A bare name is tried as an exception of the scope, then as a predefined one. A scope name of
    // another kind does not stop the search.
    if (n.parts.size() == 1) {
        if (const Sym* sym = lookup(n.last().text)) {
            if (sym->kind == Sym::Kind::Exception)
                return sym->exception;
        }
        for (const auto& p : kPredefined)
            if (n.last().text == QLatin1String(p.name))
                return ExceptionId{nullptr, p.code, n.last().text};
    }
    // Qualified names are tried as STANDARD.name from kPredefined, then the own package through
    // the scope, then a stored package spec's Exception item. For example, STANDARD.ZERO_DIVIDE
    // gives the code listed for ZERO_DIVIDE.
    if (n.parts.size() >= 2) {
        const QString owner = n.parts.size() == 3 ? n.parts[0].text : opt_.schema;
        const QString pkg = n.parts[n.parts.size() - 2].text;
        if (n.parts.size() == 2 && pkg == QLatin1String("STANDARD"))
            for (const auto& p : kPredefined)
                if (n.last().text == QLatin1String(p.name))
                    return ExceptionId{nullptr, p.code, n.last().text};
        if (packageUnit_ && n.parts.size() == 2 && pkg == packageUnit_->name)
            if (const Sym* sym = lookup(n.last().text); sym && sym->kind == Sym::Kind::Exception)
                return sym->exception;
        if (const ObjectMeta* o = schemaObject(owner, pkg); o && o->kind == ObjectKind::Package)
            if (UnitRef spec = unitOf(*o)) {
                const auto it = spec->items.constFind(n.last().text);
                if (it != spec->items.constEnd() && it->kind == Unit::Item::Kind::Exception)
                    return it->exception;
            }
    }
    // Nothing matched, so the error is PLS-00201 for the dotted name.
    undeclared(n.pos, dotted(n));
}

void UnitCompiler::handlers(const std::vector<ast::Handler>& hs, BlockInfo& info)
{
    // Handlers are listed in source order, each with the exceptions it names. OTHERS is kept as a
    // flag.
    for (const ast::Handler& h : hs) {
        BlockInfo::HandlerInfo hi;
        hi.others = h.others;
        for (const Name& n : h.exceptions) {
            try {
                hi.exceptions.push_back(exceptionNamed(n));
            } catch (const CompileFail& f) {
                // An unknown exception name records only the cause, with no "Statement ignored".
                // That name is left out and the handler's other names and body still compile.
                record(f.at, f.text);
            }
        }
        info.handlers.push_back(hi);
        statements(h.body);
    }
}

void UnitCompiler::statements(const ast::StatementList& list)
{
    // A failed statement is recorded and skipped, and the following statements still compile.
    for (const auto& st : list) {
        try {
            statement(*st);
        } catch (const CompileFail& f) {
            recordFail(f, st->pos);
        }
    }
}

// Compiles `body` in a scope of its own that holds a loop's index (FOR, FORALL); where
// the index lives.
Ref UnitCompiler::inIndexScope(const Ident& index, const std::optional<Ident>& label, const std::function<void()>& body)
{
    // The index scope shares the enclosing frame. Its label lets label.i reach the index. The
    // index is a PLS_INTEGER constant, so assigning to it is PLS-00363.
    Scope sc;
    sc.parent = scope_;
    sc.depth = scope_->depth;
    sc.block = scope_->block;
    if (label)
        sc.label = label->text;
    scope_ = &sc;
    Sym sym;
    sym.kind = Sym::Kind::Variable;
    sym.ref = allocate(indexType(), true);
    sc.names.insert(index.text, sym);
    // sc is a local, so scope_ is restored before the exception goes on.
    try {
        body();
    } catch (...) {
        scope_ = sc.parent;
        throw;
    }
    scope_ = sc.parent;
    // The index's Ref goes into the loop's StmtRes, so the interpreter knows which slot to step.
    return sym.ref;
}

// The type of a loop's index: PLS_INTEGER.
TypeRef UnitCompiler::indexType()
{
    // Built once and shared by every loop index of every unit.
    static const TypeRef t = [] {
        auto x = std::make_shared<Type>(*Type::number());
        x->integer = true;
        x->plsRange = true;
        x->name = QStringLiteral("BINARY_INTEGER");
        return x;
    }();
    return t;
}

// The targets of BULK COLLECT INTO: one collection of records, or collections of scalars
// (one a column); how many columns they take.
size_t UnitCompiler::bulkTargets(const std::vector<Ref>& into, const std::vector<ExprPtr>& written)
{
    // Every target must be a collection, else PLS-00497. Several targets must not be collections
    // of records, else PLS-00494. `written` runs parallel to `into`, and `into` must not be empty.
    for (size_t i = 0; i < into.size(); ++i) {
        const TypeRef& t = into[i].type;
        if (!t || t->kind != Type::Kind::Table)
            failAt(written[i]->pos, pls(497, QStringLiteral("cannot mix between single row and multi-row (BULK) in INTO list")));
        if (into.size() > 1 && t->element && t->element->kind == Type::Kind::Record)
            failAt(written[i]->pos, pls(494, QStringLiteral("coercion into multiple record targets not supported")));
    }
    const TypeRef& element = into.front().type->element;
    // For example, INTO emps, where each element is a 3-field record, takes 3 columns. INTO ids,
    // names takes 2.
    return into.size() == 1 && element && element->kind == Type::Kind::Record ? element->fields.size() : into.size();
}

// t(i).a.b: the fields' places in the element's (or the result's) record type.
void UnitCompiler::elementFields(const CallExpr& c, ExprRes& r)
{
    // SQL%BULK_EXCEPTIONS(j).field was already checked by resolveCall, so it is skipped.
    if (c.fields.empty() || r.kind == ExprRes::Kind::SqlAttr)
        return;
    // Only a collection element or a call result may be followed by fields.
    if (r.kind != ExprRes::Kind::TableElement && r.kind != ExprRes::Kind::Call)
        failAt(c.fields.front().pos, pls(302, QStringLiteral("component '%1' must be declared").arg(c.fields.front().text)));
    TypeRef t = r.type;
    for (const Ident& f : c.fields) {
        // Each field name becomes its index in the current record type. For example, t(i).a.b,
        // with elements {x, a:{b}}, gives fieldPath [1, 0] and the type of b.
        const int i = t && t->kind == Type::Kind::Record ? t->fieldIndex(f.text) : -1;
        if (i < 0)
            failAt(f.pos, pls(302, QStringLiteral("component '%1' must be declared").arg(f.text)));
        r.fieldPath.push_back(i);
        t = t->fields[size_t(i)].type;
    }
    r.type = t;
}

Ref UnitCompiler::target(const Expr& e)
{
    // A name or bind must resolve to a Value that is not constant: IN parameters, loop indexes and
    // CONSTANTs are refused. A trigger's :OLD row may not be written.
    if (e.kind == ExprKind::Name || e.kind == ExprKind::Bind) {
        ExprRes r;
        if (const auto* ne = e.as<NameExpr>())
            r = resolveName(ne->name, e.pos, false);
        else {
            // A bind is rebuilt as the name ":B.f..." that resolveName treats as a bind, the same
            // way expr() does.
            const auto* b = e.as<BindExpr>();
            Name n;
            Ident first = b->name;
            first.text = QLatin1Char(':') + first.text;
            n.parts.push_back(first);
            for (const Ident& f : b->fields)
                n.parts.push_back(f);
            n.pos = b->pos;
            r = resolveName(n, e.pos, false);
        }
        if (r.kind != ExprRes::Kind::Value)
            failAt(e.pos, pls(363, QStringLiteral("expression '%1' cannot be used as an assignment target")
                                       .arg(e.sourceIn(u_.text))));
        if (r.ref.constant)
            failAt(e.pos, pls(363, QStringLiteral("expression '%1' cannot be used as an assignment target")
                                       .arg(e.sourceIn(u_.text))));
        if (r.ref.kind == Ref::Kind::TriggerRow && !r.ref.isNew)
            failAt(e.pos, QStringLiteral("ORA-04085: cannot change the value of an OLD reference variable"));
        // The resolution is recorded under the target expression, so the interpreter does not
        // resolve it again.
        u_.exprs.insert(&e, r);
        return r.ref;
    }
    if (const auto* c = e.as<CallExpr>()) {
        // t(i) := ...
        if (c->name.parts.size() == 1 && c->args.size() == 1) {
            if (const Sym* sym = lookup(c->name.last().text); sym && sym->kind == Sym::Kind::Variable
                && sym->ref.type && sym->ref.type->kind == Type::Kind::Table) {
                expr(*c->args[0].value);
                ExprRes r;
                r.kind = ExprRes::Kind::TableElement;
                r.ref = sym->ref;
                r.type = sym->ref.type->element;
                elementFields(*c, r);
                u_.exprs.insert(&e, r);
                // The collection's own Ref is returned. Which element and which fields come from
                // the entry recorded in u_.exprs.
                Ref t = sym->ref;
                return t;
            }
        }
    }
    failAt(e.pos, pls(363, QStringLiteral("expression '%1' cannot be used as an assignment target").arg(e.sourceIn(u_.text))));
}

void UnitCompiler::checkBoolean(const Expr& e)
{
    expr(e);
}

void UnitCompiler::statement(const ast::Statement& st)
{
    // Deep nesting stops with PLS-00123 instead of overflowing the stack.
    if (stackIsLow())
        failAt(st.pos, pls(123, QStringLiteral("program too large (nesting)")));
    // The statement's StmtRes is created keyed by its address before it compiles, so even a failed
    // statement has an entry.
    StmtRes& res = u_.stmts[&st];
    ast::visit(st, [&](const auto& s) { compile(s, res); });
}

void UnitCompiler::compile(const ast::NullStatement&, StmtRes&)
{
}

void UnitCompiler::compile(const ast::GotoStatement& g, StmtRes&)
{
    // Labels are for blocks and loops only here: no statement is a GOTO target.
    failAt(g.pos, pls(375, QStringLiteral("illegal GOTO statement; this GOTO cannot branch to label '%1'").arg(g.target.text)));
}

void UnitCompiler::compile(const ast::AssignStatement& a, StmtRes& res)
{
    // The value is compiled first, so its errors are reported before the target's. The target's
    // Ref is what the interpreter assigns.
    expr(*a.value);
    res.ref = target(*a.target);
}

// cursor%ISOPEN resolved: CursorAttr (with the cursor's place) where `cursor` names one.
ExprRes UnitCompiler::isOpenOf(const Name& cursor, const Pos& at)
{
    // Appending %ISOPEN lets resolveName decide. A declared cursor, a cursor variable or a package
    // cursor gives CursorAttr with the cursor's slot.
    Name attr = cursor;
    attr.parts.push_back(Ident());
    attr.parts.back().text = QStringLiteral("%ISOPEN");
    return resolveName(attr, at, false);
}

// A procedure call (or t.DELETE); a function there is PLS-00221.
void UnitCompiler::compile(const ast::CallStatement& c, StmtRes& res)
{
    ExprRes r;
    // A bare name such as `p;` becomes a call with no arguments.
    if (const auto* call = c.call->as<CallExpr>())
        r = resolveCall(*call, true);
    else {
        const auto* n = c.call->as<NameExpr>();
        CallExpr synthetic;
        synthetic.name = n->name;
        synthetic.pos = n->pos;
        synthetic.end = n->end;
        r = resolveCall(synthetic, true);
    }
    // A collection method that is a procedure, such as t.DELETE, is a valid call statement and
    // needs no CallTarget.
    if (r.kind == ExprRes::Kind::TableMethod) {  // t.DELETE
        u_.exprs.insert(c.call.get(), r);
        return;
    }
    if (r.kind != ExprRes::Kind::Call)
        failAt(c.call->pos, pls(221, QStringLiteral("'%1' is not a procedure or is undefined").arg(c.call->sourceIn(u_.text))));
    // A function used as a statement is PLS-00221, named by the last part of the call, for example
    // 'F' for PKG.F(1).
    if (r.call && ((r.call->routine && r.call->routine->isFunction) || (r.call->native && r.call->native->isFunction)))
        failAt(c.call->pos, pls(221, QStringLiteral("'%1' is not a procedure or is undefined")
                                         .arg(c.call->as<CallExpr>() ? c.call->as<CallExpr>()->name.last().text
                                                                     : c.call->as<NameExpr>()->name.last().text)));
    res.call = r.call;
}

void UnitCompiler::compile(const ast::IfStatement& i, StmtRes&)
{
    // Conditions and bodies compile in order. A failing branch statement is recorded by
    // statements(), and the other branches still compile.
    for (const auto& br : i.branches) {
        checkBoolean(*br.condition);
        statements(br.body);
    }
    if (i.hasElse)
        statements(i.elseBody);
}

void UnitCompiler::compile(const ast::CaseStatement& c, StmtRes&)
{
    if (c.selector)
        expr(*c.selector);
    for (const auto& w : c.whens) {
        expr(*w.condition);
        statements(w.body);
    }
    if (c.hasElse)
        statements(c.elseBody);
}

void UnitCompiler::loopBody(const ast::StatementList& body)
{
    // statements() catches compile failures, so the decrement is always reached for them.
    ++loopDepth_;
    statements(body);
    --loopDepth_;
}

void UnitCompiler::compile(const ast::LoopStatement& l, StmtRes&)
{
    loopBody(l.body);
}

void UnitCompiler::compile(const ast::WhileStatement& w, StmtRes&)
{
    checkBoolean(*w.condition);
    loopBody(w.body);
}

// FOR i IN lo..hi: the index in a scope of its own.
void UnitCompiler::compile(const ast::ForRangeStatement& f, StmtRes& res)
{
    // The bounds are compiled in the enclosing scope, before the index exists, so they cannot
    // refer to it.
    expr(*f.low);
    expr(*f.high);
    res.ref = inIndexScope(f.index, f.label, [&] { loopBody(f.body); });
}

// FORALL: the bounds or the collection (PLS-00382 if not one), the statement with the index.
void UnitCompiler::compile(const ast::ForAllStatement& f, StmtRes& res)
{
    // Bounds, INDICES OF and VALUES OF are compiled first. Their recorded resolutions are then
    // checked to be whole collections. A scalar, or an element such as t(1), is PLS-00382.
    for (const ExprPtr* e : {&f.low, &f.high, &f.indicesOf, &f.valuesOf})
        if (*e)
            expr(**e);
    for (const ExprPtr* e : {&f.indicesOf, &f.valuesOf})
        if (*e) {
            const ExprRes& c = u_.exprs[e->get()];
            if (c.kind != ExprRes::Kind::Value || !c.ref.type || c.ref.type->kind != Type::Kind::Table)
                failAt((*e)->pos, pls(382, QStringLiteral("expression is of wrong type")));
        }
    // The single statement is compiled without statements(). A failure in it therefore unwinds to
    // the FORALL and is reported at the FORALL's start. FORALL does not count as a loop for EXIT.
    res.ref = inIndexScope(f.index, std::nullopt, [&] { statement(*f.statement); });
}

// FOR r IN cursor [(args)] | (query): r is a record of the cursor's row in the loop's scope.
void UnitCompiler::compile(const ast::ForCursorStatement& f, StmtRes& res)
{
    TypeRef rowType;
    // An inline query is prepared here, and its columns give the record's type.
    if (f.query) {
        res.sql = prepareQuery(*f.query, f.query->pos);
        rowType = recordOf(res.sql->columns);
    } else {
        const Sym* sym = lookup(f.cursor->parts[0].text);
        // A one-part name must be a cursor of the scope. Its declaration and slot are used.
        if (sym && sym->kind == Sym::Kind::Cursor && f.cursor->parts.size() == 1) {
            res.cursor = sym->cursor;
            res.ref = sym->ref;
        } else if (f.cursor->parts.size() == 2) {
            // pkg.cursor
            const ExprRes r = isOpenOf(*f.cursor, f.cursor->pos);
            if (r.kind != ExprRes::Kind::CursorAttr)
                undeclared(f.cursor->pos, dotted(*f.cursor));
            res.ref = r.ref;
            const Unit::Item* item = nullptr;
            if (r.ref.package)
                if (auto it = r.ref.package->items.constFind(f.cursor->last().text); it != r.ref.package->items.constEnd())
                    item = &*it;
            if (!item)
                undeclared(f.cursor->pos, dotted(*f.cursor));
            res.cursor = item->cursor;
        } else {
            undeclared(f.cursor->pos, dotted(*f.cursor));
        }
        for (const CallArg& a : f.args)
            expr(*a.value);
        // Only too many arguments are refused. Fewer are accepted here, whether or not the missing
        // parameters have defaults.
        if (f.args.size() > res.cursor->params.size())
            failAt(f.cursor->pos, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(f.cursor->last().text)));
        rowType = res.cursor->rowType;
    }
    Scope sc;
    sc.parent = scope_;
    sc.depth = scope_->depth;
    sc.block = scope_->block;
    if (f.label)
        sc.label = f.label->text;
    scope_ = &sc;
    Sym rec;
    rec.kind = Sym::Kind::Variable;
    // The loop record lives in the loop's scope but in the enclosing frame, and it is the fetch
    // target.
    rec.ref = allocate(rowType, false);
    sc.names.insert(f.record.text, rec);
    // The loop's own cursor state.
    res.into = {rec.ref};
    // A cursor-state slot is reserved in both forms. Only the inline query uses it as its cursor;
    // a named cursor keeps its declared slot.
    Ref cur = allocate(Type::of(Type::Kind::RefCursor), false);
    if (f.query)
        res.ref = cur;
    ++loopDepth_;
    try {
        statements(f.body);
    } catch (...) {
        scope_ = sc.parent;
        throw;
    }
    --loopDepth_;
    scope_ = sc.parent;
}

// EXIT and CONTINUE [WHEN condition]: inside a loop only.
void UnitCompiler::leaveLoop(const ast::Statement& st, const ExprPtr& when)
{
    // PLS-00376 outside any loop of the current routine, for example in a local procedure body
    // called from inside a loop.
    if (loopDepth_ == 0)
        failAt(st.pos, pls(376, QStringLiteral("illegal EXIT/CONTINUE statement; it must appear inside a loop")));
    if (when)
        checkBoolean(*when);
}

void UnitCompiler::compile(const ast::ExitStatement& x, StmtRes&)
{
    leaveLoop(x, x.when);
}

void UnitCompiler::compile(const ast::ContinueStatement& c, StmtRes&)
{
    leaveLoop(c, c.when);
}

// RETURN: a value in a function only, and there always.
void UnitCompiler::compile(const ast::ReturnStatement& r, StmtRes&)
{
    if (r.value) {
        // A value is refused outside a function, including in an anonymous block (PLS-00372). A
        // function requires one (PLS-00503). A bare RETURN is accepted in a block or procedure.
        if (!routine_ || !routine_->isFunction)
            failAt(r.pos, pls(372, QStringLiteral("In a procedure, RETURN statement cannot contain an expression")));
        expr(*r.value);
    } else if (routine_ && routine_->isFunction) {
        failAt(r.pos, pls(503, QStringLiteral("RETURN <value> statement required for this return from function")));
    }
}

void UnitCompiler::compile(const ast::RaiseStatement& r, StmtRes& res)
{
    // A bare RAISE in a handler leaves the list empty.
    if (r.exception)
        res.raise.push_back(exceptionNamed(*r.exception));
}

// OPEN cursor [(args)]: a declared cursor (PLS-00382 otherwise), at most its parameters.
void UnitCompiler::compile(const ast::OpenStatement& o, StmtRes& res)
{
    // The cursor must resolve to a cursor attribute. A package cursor's declaration comes from the
    // package's items, and a local one from the scope. A cursor variable has no declaration, so
    // OPEN without FOR on it is PLS-00382.
    const ExprRes r = isOpenOf(o.cursor, o.cursor.pos);
    if (r.kind != ExprRes::Kind::CursorAttr)
        undeclared(o.cursor.pos, dotted(o.cursor));
    res.ref = r.ref;
    if (r.ref.package) {
        const auto it = r.ref.package->items.constFind(o.cursor.last().text);
        if (it != r.ref.package->items.constEnd())
            res.cursor = it->cursor;
    } else if (const Sym* sym = lookup(o.cursor.parts[0].text)) {
        res.cursor = sym->cursor;
    }
    if (!res.cursor)
        failAt(o.cursor.pos, pls(382, QStringLiteral("expression is of wrong type")));
    for (const CallArg& a : o.args)
        expr(*a.value);
    // As with FOR, only too many arguments are refused.
    if (o.args.size() > res.cursor->params.size())
        failAt(o.cursor.pos, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(o.cursor.last().text)));
}

void UnitCompiler::compile(const ast::OpenForStatement& o, StmtRes& res)
{
    // The cursor variable must be assignable. Either a static query is prepared, or the dynamic
    // text and the USING values are compiled.
    res.ref = target(*o.cursor);
    if (o.query)
        res.sql = prepareQuery(*o.query, o.query->pos);
    if (o.dynamicText)
        expr(*o.dynamicText);
    for (const ExprPtr& a : o.usingArgs)
        expr(*a);
}

// FETCH ... INTO (also BULK COLLECT ... LIMIT).
void UnitCompiler::compile(const ast::FetchStatement& f, StmtRes& res)
{
    const Expr& c = *f.cursor;
    // A declared or package cursor uses its slot. Any other name, or an expression, must be an
    // assignable cursor variable.
    if (const auto* n = c.as<NameExpr>()) {
        const ExprRes r = isOpenOf(n->name, c.pos);
        if (r.kind == ExprRes::Kind::CursorAttr)
            res.ref = r.ref;
        else
            res.ref = target(c);
    } else {
        res.ref = target(c);
    }
    for (const ExprPtr& t : f.into)
        res.into.push_back(target(*t));
    // BULK COLLECT targets are checked for kind only. The column count is not compared here as it
    // is for SELECT INTO.
    if (f.bulkCollect)
        bulkTargets(res.into, f.into);
    if (f.limit)
        expr(*f.limit);
}

void UnitCompiler::compile(const ast::CloseStatement& c, StmtRes& res)
{
    // A cursor's slot when the name is a cursor, else an assignable cursor variable.
    if (const auto* n = c.cursor->as<NameExpr>()) {
        const ExprRes r = isOpenOf(n->name, c.cursor->pos);
        if (r.kind == ExprRes::Kind::CursorAttr) {
            res.ref = r.ref;
            return;
        }
    }
    res.ref = target(*c.cursor);
}

// EXECUTE IMMEDIATE: the text, INTO targets, USING values (OUT / IN OUT ones as targets).
void UnitCompiler::compile(const ast::ExecuteImmediateStatement& x, StmtRes& res)
{
    expr(*x.text);
    for (const ExprPtr& t : x.into)
        res.into.push_back(target(*t));
    // Entries run parallel to the USING list. OUT and IN OUT values must be assignable and carry
    // their Ref. IN values are only compiled and leave an empty entry.
    for (const ast::UsingArg& a : x.usingArgs) {
        ExprRes r;
        if (a.mode != ast::Parameter::Mode::In) {
            r.kind = ExprRes::Kind::Value;
            r.ref = target(*a.value);
        } else {
            expr(*a.value);
        }
        res.usingArgs.push_back(r);
    }
}

// A SQL statement of the block, with its RETURNING ... INTO targets.
void UnitCompiler::compile(const ast::SqlStatement& q, StmtRes& res)
{
    // The statement is prepared from a clone, with its names resolved for SQL.
    res.sql = prepare(*q.statement, q.pos);
    // RETURNING ... INTO targets.
    const std::optional<Returning>* ret = nullptr;
    // Only INSERT, UPDATE and DELETE carry RETURNING INTO. Each target must be assignable.
    if (const auto* i = q.statement->as<InsertStatement>())
        ret = &i->returning;
    else if (const auto* u = q.statement->as<UpdateStatement>())
        ret = &u->returning;
    else if (const auto* d = q.statement->as<DeleteStatement>())
        ret = &d->returning;
    if (ret && *ret)
        for (const ExprPtr& t : (*ret)->into)
            res.into.push_back(target(*t));
}

// SELECT ... [BULK COLLECT] INTO: as many targets as columns (or one record).
void UnitCompiler::compile(const ast::SelectIntoStatement& q, StmtRes& res)
{
    res.sql = prepareQuery(*q.query, q.pos);
    for (const ExprPtr& t : q.into)
        res.into.push_back(target(*t));
    // With BULK COLLECT the count comes from bulkTargets and must equal the query's columns.
    if (q.bulkCollect) {
        const size_t wanted = bulkTargets(res.into, q.into);
        if (wanted > res.sql->columns.size())
            failAt(q.into.back()->pos, QStringLiteral("PL/SQL: ORA-00947: not enough values"), true);
        if (wanted < res.sql->columns.size())
            failAt(q.into.front()->pos, QStringLiteral("PL/SQL: ORA-00913: too many values"), true);
    } else if (res.into.size() == 1 && res.into[0].type && res.into[0].type->kind == Type::Kind::Record) {
        // SELECT ... INTO record
    } else if (res.into.size() < res.sql->columns.size()) {
        failAt(q.into.back()->pos, QStringLiteral("PL/SQL: ORA-00947: not enough values"), true);
    } else if (res.into.size() > res.sql->columns.size()) {
        failAt(q.into.front()->pos, QStringLiteral("PL/SQL: ORA-00913: too many values"), true);
    }
}

void UnitCompiler::compile(const ast::BlockStatement& b, StmtRes&)
{
    // A nested block opens a scope one level deeper.
    block(*b.block);
}

// ---------------------------------------------------------------------------------------
// Names

const Sym* UnitCompiler::lookup(const QString& name) const
{
    // The innermost scope's match wins. The pointer refers into that scope's hash and is valid
    // only while that scope lives unchanged.
    for (const Scope* sc = scope_; sc; sc = sc->parent) {
        const auto it = sc->names.constFind(name);
        if (it != sc->names.constEnd())
            return &*it;
    }
    return nullptr;
}

const ObjectMeta* UnitCompiler::schemaObject(const QString& owner, const QString& name, bool followSynonyms)
{
    // A missing name under the compile schema is tried as a PUBLIC object. Neither that fallback
    // nor synonym following happens when followSynonyms is false.
    const ObjectMeta* o = cat_->mainObject(owner, name);
    if (!o && followSynonyms && owner == opt_.schema)
        o = cat_->mainObject(QStringLiteral("PUBLIC"), name);
    int guard = 0;
    // At most 10 synonym hops are followed, and each synonym passed becomes a dependency. A
    // synonym without metadata gives null. After 10 hops the last synonym itself is returned.
    while (o && o->kind == ObjectKind::Synonym && followSynonyms && guard++ < 10) {
        const SynonymMeta* syn = cat_->synonym(o->owner, o->name);
        if (!syn)
            return nullptr;
        dependOn(o->owner, o->name, QStringLiteral("SYNONYM"));
        o = cat_->mainObject(syn->targetOwner, syn->targetName);
    }
    return o;
}

UnitRef UnitCompiler::unitOf(const ObjectMeta& o)
{
    // Only procedures, functions and packages have a unit.
    if (o.kind != ObjectKind::Procedure && o.kind != ObjectKind::Function && o.kind != ObjectKind::Package)
        return nullptr;
    // The object being compiled is never loaded as its own unit. Self-references go through the
    // scope instead.
    if (u_.objectId && o.id == u_.objectId)
        return nullptr;
    // The dependency is recorded before loading, so it stays even if the load yields nothing.
    dependOn(o.owner, o.name, objectKindName(o.kind));
    UnitRef unit = loadUnit(s_, o);
    // Loaded units are kept in usedUnits.
    if (unit)
        u_.usedUnits.push_back(unit);
    return unit;
}

void UnitCompiler::dependOn(const QString& owner, const QString& name, const QString& type)
{
    // One string key per dependency: owner, name and type joined by the 0x1f control character.
    u_.dependencies.insert(owner + QChar(0x1f) + name + QChar(0x1f) + type);
}

// Places the call's arguments on the parameters (by position, then by name) and compiles
// them; false when they do not fit: too many, an unknown name, or a parameter without a
// default left out.
bool UnitCompiler::bindArguments(CallTarget& t, const std::vector<Param>& params, const std::function<bool(size_t)>& hasDefault,
                                 const std::vector<CallArg>& args)
{
    // Both vectors are sized to the parameters first, so they have the right size even when the
    // fit fails.
    t.args.assign(params.size(), nullptr);
    t.outRefs.resize(params.size());
    if (args.size() > params.size())
        return false;
    size_t pos = 0;
    for (const CallArg& a : args) {
        // Positional arguments fill parameters from the left, and only they advance `pos`. A named
        // argument goes to the parameter of that name. For example, params (a, b, c DEFAULT) with
        // args (1, c => 3) put 1 on a and 3 on c. b is then left with no default, so the result is
        // false.
        size_t i = pos;
        if (a.name) {
            i = params.size();
            for (size_t k = 0; k < params.size(); ++k)
                if (params[k].name == a.name->text)
                    i = k;
            if (i == params.size())
                return false;
        } else {
            ++pos;
        }
        t.args[i] = a.value.get();
    }
    for (size_t i = 0; i < params.size(); ++i)
        if (!t.args[i] && !hasDefault(i))
            return false;
    // Arguments are compiled only after the fit is known. OUT and IN OUT ones must be assignable.
    // A failure in target() propagates, so no later overload is tried.
    for (size_t i = 0; i < params.size(); ++i) {
        if (!t.args[i])
            continue;
        if (params[i].mode != ast::Parameter::Mode::In)
            t.outRefs[i] = target(*t.args[i]);
        else
            expr(*t.args[i]);
    }
    return true;
}

std::shared_ptr<CallTarget> UnitCompiler::bindCall(const std::vector<std::shared_ptr<Routine>>& candidates,
                                                   const std::vector<CallArg>& args, const Pos& at, const QString& name)
{
    // Overloads are tried in declaration order. Only the count and names of arguments decide, not
    // their types. When none fits the error is PLS-00306 naming `name`.
    for (const auto& r : candidates) {
        auto t = std::make_shared<CallTarget>();
        t->routine = r;
        if (bindArguments(*t, r->params, [&r](size_t i) { return r->params[i].defaultValue != nullptr; }, args))
            return t;
    }
    failAt(at, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(name)));
}

std::shared_ptr<CallTarget> UnitCompiler::bindNative(const std::vector<NativeRoutine>& candidates,
                                                     const std::vector<CallArg>& args, const Pos& at, const QString& name)
{
    for (const NativeRoutine& r : candidates) {
        auto t = std::make_shared<CallTarget>();
        t->native = &r;
        // A built-in routine's defaults come from its own table.
        if (bindArguments(*t, r.params, [&r](size_t i) { return r.defaults[i].has_value(); }, args))
            return t;
    }
    failAt(at, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(name)));
}

// Members of a stored unit: owner.object[.member] from part `from` of the name.
std::optional<ExprRes> UnitCompiler::storedName(const Name& n, size_t from, const QString& owner,
                                                const QString& object, const Pos& at,
                                                const std::vector<CallArg>* args, bool forSql)
{
    // A missing object gives nullopt, so the caller tries other readings of the name.
    const ObjectMeta* o = schemaObject(owner, object);
    if (!o)
        return std::nullopt;
    // An empty argument list for references written without parentheses.
    static const std::vector<CallArg> none;
    const std::vector<CallArg>& actual = args ? *args : none;
    if (o->kind == ObjectKind::Procedure || o->kind == ObjectKind::Function) {
        // A standalone procedure or function matches only when the name ends at the object. A unit
        // with errors, or without routines, is PLS-00905. Its first routine is the unit's own
        // routine, and it alone is bound.
        if (from != n.parts.size())
            return std::nullopt;
        UnitRef unit = unitOf(*o);
        if (!unit)
            return std::nullopt;
        if (!unit->errors.empty() || unit->routines.empty())
            failAt(at, pls(905, QStringLiteral("object %1.%2 is invalid").arg(o->owner, o->name)));
        ExprRes r;
        r.kind = ExprRes::Kind::Call;
        r.call = bindCall({unit->routines.front()}, actual, at, o->name);
        r.call->unitOwner = o->owner;
        r.call->unitName = o->name;
        r.call->member = o->name;
        r.type = unit->routines.front()->returnType;
        return r;
    }
    // A package needs a member part at `from`. An unknown member is PLS-00302 at that part.
    if (o->kind != ObjectKind::Package || from >= n.parts.size())
        return std::nullopt;
    UnitRef spec = unitOf(*o);
    if (!spec)
        return std::nullopt;
    if (!spec->errors.empty())
        failAt(at, pls(905, QStringLiteral("object %1.%2 is invalid").arg(o->owner, o->name)));
    const QString member = n.parts[from].text;
    const auto it = spec->items.constFind(member);
    if (it == spec->items.constEnd())
        failAt(n.parts[from].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(member)));
    ExprRes r;
    switch (it->kind) {
    case Unit::Item::Kind::Routine: {
        r.kind = ExprRes::Kind::Call;
        r.call = bindCall(it->routines, actual, at, member);
        r.call->unitOwner = o->owner;
        r.call->unitName = o->name;
        r.call->member = member;
        // The member's overload number is kept for the interpreter.
        r.call->overload = r.call->routine->overload;
        r.type = r.call->routine->returnType;
        return r;
    }
    case Unit::Item::Kind::Variable:
    case Unit::Item::Kind::Constant: {
        // A package variable written with arguments is not handled here.
        if (args)
            return std::nullopt;
        r.kind = ExprRes::Kind::Value;
        r.ref.kind = Ref::Kind::Package;
        r.ref.package = spec.get();
        r.ref.slot = it->slot;
        r.ref.type = it->type;
        r.ref.constant = it->kind == Unit::Item::Kind::Constant;
        TypeRef t = it->type;
        // Parts after the member walk record fields. For example, HR.PKG.V.F, with from 2, gives
        // member V and a path holding F's index.
        for (size_t i = from + 1; i < n.parts.size(); ++i) {
            if (!t || t->kind != Type::Kind::Record)
                return std::nullopt;
            const int f = t->fieldIndex(n.parts[i].text);
            if (f < 0)
                failAt(n.parts[i].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(n.parts[i].text)));
            r.ref.path.push_back(f);
            t = t->fields[size_t(f)].type;
        }
        r.ref.type = t;
        r.type = t;
        return r;
    }
    case Unit::Item::Kind::Cursor: {
        // A package cursor is valid here only as pkg.cursor%attr, with exactly one attribute part.
        if (from + 2 != n.parts.size() || !n.parts[from + 1].text.startsWith(QLatin1Char('%')))
            return std::nullopt;
        r.kind = ExprRes::Kind::CursorAttr;
        r.ref.kind = Ref::Kind::Package;
        r.ref.package = spec.get();
        r.ref.slot = it->slot;
        r.attr = n.parts[from + 1].text.mid(1);
        return r;
    }
    default:
        break;
    }
    (void)forSql;
    return std::nullopt;
}

ExprRes UnitCompiler::resolveName(const Name& n, const Pos& at, bool forSql)
{
    // The order is: binds, SQL attributes (unless a scope name SQL exists), the scope, label.name,
    // pkg.item inside the own package, reserved words, then stored units and built-in packages.
    const QString first = n.parts[0].text;
    // Bind variables: :NEW.col / :OLD.col in triggers, host binds in blocks.
    if (first.startsWith(QLatin1Char(':')))
        return bindName(n, at);
    const bool attr = n.parts.size() >= 2 && n.last().text.startsWith(QLatin1Char('%'));
    if (first == QLatin1String("SQL") && n.parts.size() >= 2 && !lookup(first))
        if (std::optional<ExprRes> r = sqlAttribute(n, attr))
            return *r;
    // Names of the scope; a label qualifies a name of its block.
    size_t start = 0;
    const Sym* sym = lookup(first);
    if (!sym && n.parts.size() >= 2) {
        // The innermost scope bearing the label is searched, and the search stops there even if
        // the name is missing. For example, <<outer>> ... outer.x resolves x with start 1.
        for (const Scope* sc = scope_; sc; sc = sc->parent)
            if (sc->label == first) {
                const auto it = sc->names.constFind(n.parts[1].text);
                if (it != sc->names.constEnd()) {
                    sym = &*it;
                    start = 1;
                }
                break;
            }
    }
    // pkg.item inside the package itself.
    if (!sym && packageUnit_ && n.parts.size() >= 2 && first == packageUnit_->name) {
        if (const Sym* inner = lookup(n.parts[1].text)) {
            sym = inner;
            start = 1;
        }
    }
    if (sym)
        return symbolName(sym, start, n, at, forSql);
    if (n.parts.size() == 1)
        if (std::optional<ExprRes> r = reservedName(first))
            return *r;
    return storedOrBuiltin(n, at, attr, forSql);
}

// :NEW.col and :OLD.col of a trigger (PLS-00049 for another), a host bind of a block.
ExprRes UnitCompiler::bindName(const Name& n, const Pos& at)
{
    const QString b = n.parts[0].text.mid(1);
    ExprRes r;
    // In a trigger, :NEW.col and :OLD.col use the REFERENCING names from the options. An unknown
    // column is PLS-00049, and so is any other bind in a trigger.
    if (opt_.trigger && (b == opt_.refNew || b == opt_.refOld) && n.parts.size() == 2) {
        const int col = opt_.triggerTable ? opt_.triggerTable->columnIndex(n.parts[1].text) : -1;
        if (col < 0)
            failAt(n.parts[1].pos, pls(49, QStringLiteral("bad bind variable '%1.%2'").arg(b, n.parts[1].text)));
        r.kind = ExprRes::Kind::Value;
        r.ref.kind = Ref::Kind::TriggerRow;
        r.ref.isNew = b == opt_.refNew;
        r.ref.path = {col};
        r.ref.type = Type::fromColumn(opt_.triggerTable->columns[col]);
        r.type = r.ref.type;
        return r;
    }
    if (opt_.trigger)
        failAt(at, pls(49, QStringLiteral("bad bind variable '%1'").arg(dotted(n).mid(1))));
    // A block's host bind has one part only. Its type is that of the last host bind whose name
    // matches case-insensitively, with or without a leading colon, and VARCHAR2 when none matches.
    if (n.parts.size() > 1)
        failAt(at, pls(49, QStringLiteral("bad bind variable '%1'").arg(dotted(n).mid(1))));
    r.kind = ExprRes::Kind::Value;
    r.ref.kind = Ref::Kind::HostBind;
    r.ref.bind = b;
    ora::Type bt = ora::Type::Varchar2;
    if (opt_.hostBinds)
        for (const ora::Bind& hb : *opt_.hostBinds)
            if (hb.name.compare(b, Qt::CaseInsensitive) == 0
                || (hb.name.startsWith(QLatin1Char(':')) && hb.name.mid(1).compare(b, Qt::CaseInsensitive) == 0))
                bt = hb.type;
    r.ref.type = Type::fromOra(bt);
    r.type = r.ref.type;
    return r;
}

// SQL%ROWCOUNT ... and SQL%BULK_EXCEPTIONS.COUNT (FIRST, LAST) (n: SQL and more parts).
std::optional<ExprRes> UnitCompiler::sqlAttribute(const Name& n, bool attr)
{
    ExprRes r;
    // SQL%BULK_EXCEPTIONS.COUNT (FIRST, LAST)
    if (n.parts.size() == 3 && n.parts[1].text == QLatin1String("%BULK_EXCEPTIONS")) {
        static const QStringList methods{QStringLiteral("COUNT"), QStringLiteral("FIRST"), QStringLiteral("LAST")};
        if (!methods.contains(n.parts[2].text))
            failAt(n.parts[2].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(n.parts[2].text)));
        r.kind = ExprRes::Kind::SqlAttr;
        r.attr = QStringLiteral("BULK_EXCEPTIONS.") + n.parts[2].text;
        r.type = Type::number();
        return r;
    }
    // SQL%ROWCOUNT ...
    if (attr && n.parts.size() == 2) {
        r.kind = ExprRes::Kind::SqlAttr;
        r.attr = n.last().text.mid(1);
        return r;
    }
    return std::nullopt;
}

// A name of the scope (sym, its first part at `start`): a variable and its fields, a
// cursor's attribute, a routine without arguments.
ExprRes UnitCompiler::symbolName(const Sym* sym, size_t start, const Name& n, const Pos& at, bool forSql)
{
    ExprRes r;
    switch (sym->kind) {
    case Sym::Kind::Variable: {
        r.kind = ExprRes::Kind::Value;
        r.ref = sym->ref;
        TypeRef t = sym->ref.type;
        // The walk goes from part start+1 onward. A cursor variable takes a %attr part. A
        // collection's own last part is a method, for example t.COUNT. Otherwise each part must be
        // a field of the current record, else PLS-00302. The path collects the field indexes.
        for (size_t i = start + 1; i < n.parts.size(); ++i) {
            const QString part = n.parts[i].text;
            if (part.startsWith(QLatin1Char('%')) && t && t->kind == Type::Kind::RefCursor) {
                r.kind = ExprRes::Kind::CursorAttr;
                r.attr = part.mid(1);
                return r;
            }
            if (t && t->kind == Type::Kind::Table && i + 1 == n.parts.size() && r.ref.path.empty())
                return tableMethod(r.ref, n.parts[i], 0, false, at);
            if (!t || t->kind != Type::Kind::Record)
                failAt(n.parts[i].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(part)));
            const int f = t->fieldIndex(part);
            if (f < 0)
                failAt(n.parts[i].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(part)));
            r.ref.path.push_back(f);
            t = t->fields[size_t(f)].type;
        }
        r.ref.type = t;
        r.type = t;
        return r;
    }
    case Sym::Kind::Cursor:
        // A declared cursor appears only as cursor%attr. Any other use is PLS-00321.
        if (start + 2 == n.parts.size() && n.last().text.startsWith(QLatin1Char('%'))) {
            r.kind = ExprRes::Kind::CursorAttr;
            r.ref = sym->ref;
            r.attr = n.last().text.mid(1);
            return r;
        }
        failAt(at, pls(321, QStringLiteral("expression '%1' is inappropriate as the left hand side of an assignment statement").arg(dotted(n))));
    case Sym::Kind::Routine: {
        // A local routine written as a bare name is a call with no arguments. In SQL it is
        // PLS-00231, since SQL cannot call local routines.
        if (start + 1 != n.parts.size())
            break;
        r.kind = ExprRes::Kind::Call;
        r.call = bindCall(sym->routines, {}, at, n.last().text);
        r.type = r.call->routine->returnType;
        if (forSql)
            failAt(at, pls(231, QStringLiteral("function '%1' may not be used in SQL").arg(n.last().text)));
        return r;
    }
    case Sym::Kind::Exception:
    case Sym::Kind::Type:
    case Sym::Kind::Label:
        break;
    }
    // Exceptions, types, labels and routine names followed by more parts are PLS-00201.
    undeclared(at, dotted(n));
}

// TRUE, FALSE, SQLCODE, SQLERRM, INSERTING ... of a trigger, SYSDATE, USER ...
std::optional<ExprRes> UnitCompiler::reservedName(const QString& first)
{
    ExprRes r;
    // Reached only when no scope name matches, so a local variable named USER hides the built-in
    // one.
    if (first == QLatin1String("TRUE") || first == QLatin1String("FALSE")) {
        r.kind = ExprRes::Kind::Bool;
        r.boolValue = first == QLatin1String("TRUE");
        r.type = Type::boolean();
        return r;
    }
    if (first == QLatin1String("SQLCODE")) {
        r.kind = ExprRes::Kind::Sqlcode;
        r.type = Type::number();
        return r;
    }
    if (first == QLatin1String("SQLERRM")) {
        r.kind = ExprRes::Kind::Sqlerrm;
        r.type = Type::varchar2();
        return r;
    }
    // INSERTING, UPDATING and DELETING exist only in triggers.
    if (opt_.trigger && (first == QLatin1String("INSERTING") || first == QLatin1String("UPDATING")
                         || first == QLatin1String("DELETING"))) {
        r.kind = ExprRes::Kind::TriggerPredicate;
        r.attr = first;
        r.type = Type::boolean();
        return r;
    }
    if (first == QLatin1String("SYSDATE") || first == QLatin1String("USER") || first == QLatin1String("UID")
        || first == QLatin1String("SYSTIMESTAMP") || first == QLatin1String("CURRENT_DATE")) {
        r.kind = ExprRes::Kind::SqlFunction;
        // USER is text and UID a number. SYSDATE, SYSTIMESTAMP and CURRENT_DATE all take the date
        // type.
        r.type = first == QLatin1String("USER") ? Type::varchar2() : first == QLatin1String("UID") ? Type::number() : Type::date();
        return r;
    }
    return std::nullopt;
}

// A name outside the scope: of a stored unit (name, pkg.member, owner.name,
// owner.pkg.member) or a built-in package; in SQL only package variables.
ExprRes UnitCompiler::storedOrBuiltin(const Name& n, const Pos& at, bool attr, bool forSql)
{
    const QString first = n.parts[0].text;
    ExprRes r;
    // In SQL this never fails. Only package variables, as pkg.v or owner.pkg.v, are taken, and
    // every compile failure is dropped. An empty result leaves the name to the SQL compiler, as a
    // column, function or other object.
    if (forSql) {
        // Package variables; stored functions are the SQL compiler's own business.
        if (attr || n.parts.size() < 2)
            return r;
        try {
            if (auto s = storedName(n, 1, opt_.schema, first, at, nullptr, forSql); s && s->kind == ExprRes::Kind::Value)
                return *s;
            // The owner form needs three parts in SQL, because owner.pkg alone is not a variable.
            if (n.parts.size() >= 3 && cat_->user(first))
                if (auto s = storedName(n, 2, first, n.parts[1].text, at, nullptr, forSql); s && s->kind == ExprRes::Kind::Value)
                    return *s;
        } catch (const CompileFail&) {
        }
        return ExprRes();
    }
    // Stored units: name, pkg.member, owner.name, owner.pkg.member.
    if (attr)
        undeclared(at, dotted(n));
    // The first part is tried as an object of the compile schema, then as a user owning the object
    // named by the second part.
    if (auto s = storedName(n, 1, opt_.schema, first, at, nullptr, forSql))
        return *s;
    if (n.parts.size() >= 2 && cat_->user(first))
        if (auto s = storedName(n, 2, first, n.parts[1].text, at, nullptr, forSql))
            return *s;
    // Built-in packages: a function without arguments (DBMS_PIPE.UNIQUE_SESSION_NAME ...).
    if (n.parts.size() == 2)
        if (const auto* pkg = nativePackage(first)) {
            // A built-in package member written without parentheses binds as a call with no
            // arguments.
            const auto it = pkg->constFind(n.parts[1].text);
            if (it != pkg->constEnd()) {
                r.kind = ExprRes::Kind::Call;
                r.call = bindNative(*it, {}, at, n.parts[1].text);
                r.type = r.call->native->returnType;
                return r;
            }
        }
    undeclared(at, dotted(n));
}

// The methods of a collection: COUNT, FIRST, LAST, LIMIT and NEXT, PRIOR, EXISTS (of one
// key) are functions; DELETE (all, one key, or a range of keys) is a procedure, and so are
// EXTEND [(n [, i])] and TRIM [(n)] of nested tables and varrays. A varray's elements are
// deleted all at once only.
ExprRes UnitCompiler::tableMethod(const Ref& table, const Ident& method, size_t args, bool procedure, const Pos& at)
{
    static const QStringList noKey{QStringLiteral("COUNT"), QStringLiteral("FIRST"), QStringLiteral("LAST"),
                                   QStringLiteral("LIMIT")};
    static const QStringList oneKey{QStringLiteral("NEXT"), QStringLiteral("PRIOR"), QStringLiteral("EXISTS")};
    static const QStringList procedures{QStringLiteral("DELETE"), QStringLiteral("EXTEND"), QStringLiteral("TRIM")};
    const QString m = method.text;
    const bool isProcedure = procedures.contains(m);
    // Checks run in this order: an unknown method is PLS-00302, a function used as a procedure is
    // PLS-00221, the reverse is PLS-00222, then argument counts.
    if (!isProcedure && !noKey.contains(m) && !oneKey.contains(m))
        failAt(method.pos, pls(302, QStringLiteral("component '%1' must be declared").arg(m)));
    if (procedure && !isProcedure)
        failAt(at, pls(221, QStringLiteral("'%1' is not a procedure or is undefined").arg(m)));
    if (!procedure && isProcedure)
        failAt(at, pls(222, QStringLiteral("no function with name '%1' exists in this scope").arg(m)));
    const bool dense = table.type && table.type->isDense();
    const bool varray = dense && table.type->collection == Type::Collection::Varray;
    // The most arguments allowed: TRIM takes 1, DELETE and EXTEND take 2, NEXT/PRIOR/EXISTS take
    // exactly 1, the rest take 0. EXTEND and TRIM also need a dense collection, and a varray
    // allows only DELETE with no key. For example, t.TRIM(1, 2) or EXTEND on an index-by table is
    // PLS-00306.
    const size_t most = m == QLatin1String("TRIM") ? 1 : isProcedure ? 2 : oneKey.contains(m) ? 1 : 0;
    const bool wrong = noKey.contains(m) ? args != 0
                       : oneKey.contains(m) ? args != 1
                       : args > most || (!dense && m != QLatin1String("DELETE")) || (varray && m == QLatin1String("DELETE") && args > 0);
    if (wrong)
        failAt(at, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(m)));
    ExprRes r;
    r.kind = ExprRes::Kind::TableMethod;
    r.ref = table;
    r.attr = m;
    const bool key = m == QLatin1String("FIRST") || m == QLatin1String("LAST") || m == QLatin1String("NEXT")
                     || m == QLatin1String("PRIOR");
    // EXISTS is boolean. FIRST, LAST, NEXT and PRIOR give text keys for a text-indexed table.
    // Everything else is a number.
    r.type = m == QLatin1String("EXISTS")                       ? Type::boolean()
             : key && table.type && table.type->indexByText ? Type::varchar2()
                                                            : Type::number();
    return r;
}

ExprRes UnitCompiler::resolveCall(const CallExpr& c, bool procedure)
{
    const Name& n = c.name;
    const QString first = n.parts[0].text;
    ExprRes r;
    const Sym* sym = lookup(first);
    size_t start = 0;
    // pkg.routine inside its own package resolves through the scope. Only the two-part form is
    // handled here.
    if (!sym && packageUnit_ && n.parts.size() == 2 && first == packageUnit_->name) {
        sym = lookup(n.parts[1].text);
        start = 1;
    }
    // A bare local name with arguments can be a routine call, t(i) on a collection, or the
    // constructor of a nested table or varray type. Anything else, such as a scalar variable with
    // arguments, is PLS-00222.
    if (sym && start + 1 == n.parts.size()) {
        if (sym->kind == Sym::Kind::Routine) {
            r.kind = ExprRes::Kind::Call;
            r.call = bindCall(sym->routines, c.args, c.pos, n.last().text);
            r.type = r.call->routine->returnType;
            return r;
        }
        if (sym->kind == Sym::Kind::Variable && sym->ref.type && sym->ref.type->kind == Type::Kind::Table && c.args.size() == 1) {
            expr(*c.args[0].value);
            r.kind = ExprRes::Kind::TableElement;
            r.ref = sym->ref;
            r.type = sym->ref.type->element;
            return r;
        }
        if (sym->kind == Sym::Kind::Type && sym->type && sym->type->isDense() && c.fields.empty()) {
            // The constructor of a nested table or varray type: its elements in order.
            for (const CallArg& a : c.args) {
                if (a.name)
                    failAt(a.value->pos, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(first)));
                expr(*a.value);
            }
            r.kind = ExprRes::Kind::Constructor;
            r.type = sym->type;
            return r;
        }
        failAt(c.pos, pls(222, QStringLiteral("no function with name '%1' exists in this scope").arg(first)));
    }
    // t.METHOD(args): the arguments are compiled, then tableMethod checks the method and its
    // count.
    if (sym && sym->kind == Sym::Kind::Variable && n.parts.size() == 2 && sym->ref.type
        && sym->ref.type->kind == Type::Kind::Table) {
        // t.EXISTS(i), t.DELETE(i) ...
        for (const CallArg& a : c.args)
            expr(*a.value);
        return tableMethod(sym->ref, n.parts[1], c.args.size(), procedure, c.pos);
    }
    if (n.parts.size() == 2 && first == QLatin1String("SQL") && !sym && !procedure
        && (n.parts[1].text == QLatin1String("%BULK_ROWCOUNT") || n.parts[1].text == QLatin1String("%BULK_EXCEPTIONS"))) {
        // SQL%BULK_ROWCOUNT(i); SQL%BULK_EXCEPTIONS(j).ERROR_INDEX / .ERROR_CODE.
        const bool exceptions = n.parts[1].text == QLatin1String("%BULK_EXCEPTIONS");
        // SQL%BULK_ROWCOUNT(i) takes one argument and no fields. SQL%BULK_EXCEPTIONS(j) takes one
        // argument and exactly one field, either ERROR_INDEX or ERROR_CODE. The attribute becomes,
        // for example, "BULK_EXCEPTIONS.ERROR_CODE".
        if (c.args.size() != 1 || (exceptions ? c.fields.size() != 1 : !c.fields.empty()))
            failAt(c.pos, pls(306, QStringLiteral("wrong number or types of arguments in call to '%1'").arg(n.parts[1].text.mid(1))));
        if (exceptions && c.fields[0].text != QLatin1String("ERROR_INDEX") && c.fields[0].text != QLatin1String("ERROR_CODE"))
            failAt(c.fields[0].pos, pls(302, QStringLiteral("component '%1' must be declared").arg(c.fields[0].text)));
        expr(*c.args[0].value);
        r.kind = ExprRes::Kind::SqlAttr;
        r.attr = n.parts[1].text.mid(1) + (exceptions ? QLatin1Char('.') + c.fields[0].text : QString());
        r.type = Type::number();
        return r;
    }
    if (n.parts.size() == 1) {
        // RAISE_APPLICATION_ERROR is valid only as a procedure, with 2 or 3 arguments. Its
        // CallTarget names only the member.
        if (first == QLatin1String("RAISE_APPLICATION_ERROR") && procedure) {
            for (const CallArg& a : c.args)
                expr(*a.value);
            if (c.args.size() < 2 || c.args.size() > 3)
                failAt(c.pos, pls(306, QStringLiteral("wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'")));
            r.kind = ExprRes::Kind::Call;
            r.call = std::make_shared<CallTarget>();
            r.call->member = first;
            return r;
        }
        // SQLERRM(code) and SQLCODE compile their arguments like the bare forms.
        if (first == QLatin1String("SQLERRM") || first == QLatin1String("SQLCODE")) {
            for (const CallArg& a : c.args)
                expr(*a.value);
            r.kind = first == QLatin1String("SQLERRM") ? ExprRes::Kind::Sqlerrm : ExprRes::Kind::Sqlcode;
            r.type = first == QLatin1String("SQLERRM") ? Type::varchar2() : Type::number();
            return r;
        }
    }
    // Stored units are tried before built-in packages, so a schema package named like a built-in
    // one wins.
    if (auto s = storedName(n, 1, opt_.schema, first, c.pos, &c.args, false))
        return *s;
    if (n.parts.size() >= 2 && cat_->user(first))
        if (auto s = storedName(n, 2, first, n.parts[1].text, c.pos, &c.args, false))
            return *s;
    // pkg.fn, or SYS.pkg.fn, of a built-in package. Once the package is known, an unknown member
    // is PLS-00302 rather than a fallback.
    if (n.parts.size() == 2 || (n.parts.size() == 3 && first == QLatin1String("SYS")))
        if (const auto* pkg = nativePackage(n.parts[n.parts.size() - 2].text)) {
            const auto it = pkg->constFind(n.last().text);
            if (it == pkg->constEnd())
                failAt(n.last().pos, pls(302, QStringLiteral("component '%1' must be declared").arg(n.last().text)));
            r.kind = ExprRes::Kind::Call;
            r.call = bindNative(*it, c.args, c.pos, n.last().text);
            r.type = r.call->native->returnType;
            return r;
        }
    // SQL built-in functions can be used only as functions, with one-part names.
    if (n.parts.size() == 1 && !procedure && isSqlFunctionName(first)) {
        // A SQL built-in function, evaluated by the SQL engine.
        for (const CallArg& a : c.args)
            expr(*a.value);
        r.kind = ExprRes::Kind::SqlFunction;
        return r;
    }
    undeclared(c.pos, dotted(n));
}

void UnitCompiler::expr(const Expr& e)
{
    // Deep expressions stop with PLS-00123 instead of overflowing the stack.
    if (stackIsLow())
        failAt(e.pos, pls(123, QStringLiteral("program too large (nesting)")));
    switch (e.kind) {
    case ExprKind::Name: {
        const auto& n = static_cast<const NameExpr&>(e);
        u_.exprs.insert(&e, resolveName(n.name, e.pos, false));
        return;
    }
    case ExprKind::Bind: {
        const auto& b = static_cast<const BindExpr&>(e);
        Name n;
        Ident first = b.name;
        first.text = QLatin1Char(':') + first.text;
        n.parts.push_back(first);
        for (const Ident& f : b.fields)
            n.parts.push_back(f);
        n.pos = b.pos;
        u_.exprs.insert(&e, resolveName(n, e.pos, false));
        return;
    }
    case ExprKind::Call: {
        const auto& c = static_cast<const CallExpr&>(e);
        // The arguments are compiled inside resolveCall, so this case returns without walking
        // children. A procedure in an expression is PLS-00222.
        ExprRes r = resolveCall(c, false);
        if (r.kind == ExprRes::Kind::Call && r.call && r.call->routine && !r.call->routine->isFunction)
            failAt(e.pos, pls(222, QStringLiteral("no function with name '%1' exists in this scope").arg(c.name.last().text)));
        elementFields(c, r);
        u_.exprs.insert(&e, r);
        return;
    }
    // Subqueries, EXISTS, IN with a subquery and a bare * are refused in PL/SQL expressions.
    case ExprKind::Subquery:
    case ExprKind::Exists:
        failAt(e.pos, pls(405, QStringLiteral("subquery not allowed in this context")));
    case ExprKind::In:
        if (static_cast<const InExpr&>(e).subquery)
            failAt(e.pos, pls(405, QStringLiteral("subquery not allowed in this context")));
        break;
    case ExprKind::Star:
        failAt(e.pos, pls(103, QStringLiteral("Encountered the symbol \"*\"")));
    default:
        break;
    }
    // Any other kind is compiled through its child expressions.
    forEachChild(e, [&](const Expr& c) { expr(c); });
}

// ---------------------------------------------------------------------------------------
// SQL

// The fields of a record r (a variable or a collection's element) as expressions r.f
// (r(i).f), each with an offset of its own beyond the unit's text.
std::vector<ExprPtr> UnitCompiler::fieldsOf(const Expr& record)
{
    TypeRef type;
    // The record is a variable, a field of one, or a collection element t(i) with optional fields.
    // Anything else, or a record without fields, is PLS-00382.
    if (const auto* n = record.as<NameExpr>())
        type = resolveName(n->name, n->pos, false).type;
    else if (const auto* c = record.as<CallExpr>()) {
        ExprRes r = resolveCall(*c, false);
        elementFields(*c, r);
        type = r.kind == ExprRes::Kind::TableElement ? r.type : nullptr;
    }
    if (!type || type->kind != Type::Kind::Record || type->fields.empty())
        failAt(record.pos, pls(382, QStringLiteral("expression is of wrong type")));
    std::vector<ExprPtr> fields;
    for (const Type::Field& f : type->fields) {
        Ident id;
        id.text = f.name;
        id.quoted = true;
        id.pos = record.pos;
        // Each field gets a clone of the record expression with the quoted field appended. The
        // clone's offset lies past the text and is unique in the unit, so lookups keyed by offset
        // cannot collide with real names. For example, with 500 characters of text the offsets are
        // 501, 502 and so on.
        ExprPtr e(record.clone());
        e->pos.offset = u_.text.size() + 1 + syntheticNames_++;
        if (auto* n = e->as<NameExpr>()) {
            n->name.parts.push_back(id);
            n->name.pos = e->pos;
        } else {
            e->as<CallExpr>()->fields.push_back(id);
            e->as<CallExpr>()->name.pos = e->pos;
        }
        fields.push_back(std::move(e));
    }
    return fields;
}

// INSERT ... VALUES r and UPDATE ... SET ROW = r: the record's fields as the values of
// the columns, in the table's order.
void UnitCompiler::recordFields(Compiler& c, sql::Statement& st)
{
    // INSERT ... VALUES r takes the fields as its values. The count is checked against the columns
    // later, in prepare().
    if (auto* i = st.as<InsertStatement>(); i && i->record) {
        i->values = fieldsOf(*i->record);
        i->record = nullptr;
    } else if (auto* u = st.as<UpdateStatement>(); u && u->rowRecord) {
        // SET ROW = r needs a plain table. The fields pair with columns by position, and the
        // counts must be equal: too few is ORA-00947 and too many is ORA-00913. prepare() turns
        // these into PL/SQL errors.
        const auto* tn = u->target->as<TableName>();
        if (!tn)
            failAt(u->target->pos, pls(382, QStringLiteral("expression is of wrong type")));
        const auto r = c.resolveRelation(tn->name, QStringLiteral("UPDATE"));
        std::vector<ExprPtr> values = fieldsOf(*u->rowRecord);
        const size_t columns = size_t(r.relation->columns.size());
        if (values.size() < columns)
            ora::raiseError(947);
        if (values.size() > columns)
            ora::raiseError(913);
        for (size_t k = 0; k < values.size(); ++k) {
            SetClause sc;
            Ident col;
            col.text = r.relation->columns[k].name;
            col.quoted = true;
            col.pos = u->rowRecord->pos;
            sc.columns.emplace_back();
            sc.columns.back().parts.push_back(col);
            sc.columns.back().pos = col.pos;
            sc.value = std::move(values[k]);
            sc.pos = u->rowRecord->pos;
            u->set.push_back(std::move(sc));
        }
        u->rowRecord = nullptr;
    }
}

// An element of a collection in a SQL statement, t(i) or t(i).field, becomes a bind of
// its value: the call moves into the statement's elements and its name takes its place.
void UnitCompiler::elementsToBinds(SqlInfo& info, ExprPtr& e)
{
    if (!e)
        return;
    // A one-part call with one argument, on a collection variable and not analytic, is an element.
    // The element must resolve to a scalar, so a record element without fields is PLS-00382.
    if (auto* c = e->as<CallExpr>(); c && c->name.parts.size() == 1 && c->args.size() == 1 && !c->over) {
        if (const Sym* sym = lookup(c->name.parts[0].text);
            sym && sym->kind == Sym::Kind::Variable && sym->ref.type && sym->ref.type->kind == Type::Kind::Table) {
            ExprRes r = resolveCall(*c, false);
            elementFields(*c, r);
            if (!r.type || !r.type->isScalar())
                failAt(c->pos, pls(382, QStringLiteral("expression is of wrong type")));
            // A plain name at the call's offset takes its place. `elements` maps that offset to
            // the call, so sqlName later returns the element's resolution. The call is moved into
            // elementCalls, which keeps the pointers in the maps valid.
            auto ne = std::make_unique<NameExpr>();
            ne->name.parts.push_back(c->name.parts[0]);
            ne->name.pos = c->pos;
            ne->pos = c->pos;
            ne->end = c->end;
            u_.exprs.insert(c, r);
            info.elements.insert(c->pos.offset, c);
            info.elementCalls.push_back(std::move(e));
            e = std::move(ne);
            return;
        }
    }
    // Subqueries are walked as queries, then every child expression is walked.
    if (auto* sq = e->as<SubqueryExpr>())
        elementsToBinds(info, *sq->query);
    else if (auto* ex = e->as<ExistsExpr>())
        elementsToBinds(info, *ex->subquery);
    else if (auto* in = e->as<InExpr>(); in && in->subquery)
        elementsToBinds(info, *in->subquery);
    forEachChild(*e, [&](ExprPtr& child) { elementsToBinds(info, child); });
}

void UnitCompiler::elementsToBinds(SqlInfo& info, Query& q)
{
    // Both arms of a compound query are walked. In a select, the items, GROUP BY, WHERE, START
    // WITH, CONNECT BY and HAVING are walked.
    if (auto* c = q.as<CompoundQuery>()) {
        elementsToBinds(info, *c->left);
        elementsToBinds(info, *c->right);
        return;
    }
    auto* s = q.as<SelectQuery>();
    if (!s)
        return;
    for (SelectItem& item : s->items)
        elementsToBinds(info, item.expr);
    for (ExprPtr& g : s->groupBy)
        elementsToBinds(info, g);
    for (ExprPtr* e : {&s->where, &s->startWith, &s->connectBy, &s->having})
        elementsToBinds(info, *e);
}

void UnitCompiler::elementsToBinds(SqlInfo& info, sql::Statement& st)
{
    // The expressions of each statement kind are walked. For MERGE that includes a subquery
    // source, SET values, INSERT values and its conditions.
    if (auto* sel = st.as<SelectStatement>()) {
        elementsToBinds(info, *sel->query);
    } else if (auto* i = st.as<InsertStatement>()) {
        for (ExprPtr& v : i->values)
            elementsToBinds(info, v);
        if (i->query)
            elementsToBinds(info, *i->query);
    } else if (auto* u = st.as<UpdateStatement>()) {
        for (SetClause& sc : u->set)
            elementsToBinds(info, sc.value);
        elementsToBinds(info, u->where);
    } else if (auto* d = st.as<DeleteStatement>()) {
        elementsToBinds(info, d->where);
    } else if (auto* m = st.as<MergeStatement>()) {
        if (auto* sq = m->source->as<SubqueryTable>())
            elementsToBinds(info, *sq->query);
        for (SetClause& sc : m->set)
            elementsToBinds(info, sc.value);
        for (ExprPtr& v : m->insertValues)
            elementsToBinds(info, v);
        for (ExprPtr* e : {&m->on, &m->updateWhere, &m->insertWhere})
            elementsToBinds(info, *e);
    }
}

std::optional<ExternalName> UnitCompiler::sqlName(SqlInfo& info, const Name& n)
{
    ExprRes r;
    try {
        // A one-part name at a recorded element offset is that element, already resolved. Any
        // other name is resolved in SQL mode, where a failure means the name is left to SQL.
        if (const CallExpr* element = info.elements.value(n.pos.offset); element && n.parts.size() == 1)
            r = u_.exprs.value(element);
        else
            r = resolveName(n, n.pos, true);
    } catch (const CompileFail&) {
        return std::nullopt;
    }
    // These are left to the SQL compiler: nothing found, SQL functions, a block's own host binds,
    // stored functions, and non-scalar values such as whole records or collections.
    if (r.kind == ExprRes::Kind::None)
        return std::nullopt;
    if (r.kind == ExprRes::Kind::SqlFunction)
        return std::nullopt;
    if (r.kind == ExprRes::Kind::Value && r.ref.kind == Ref::Kind::HostBind && !opt_.trigger)
        return std::nullopt;  // the block's own bind: the statement binds it by name
    if (r.kind == ExprRes::Kind::Call && r.call && r.call->routine && !r.call->unitName.isEmpty())
        return std::nullopt;  // a stored function: the SQL compiler calls it itself
    if (r.kind == ExprRes::Kind::Value && r.ref.type && !r.ref.type->isScalar())
        return std::nullopt;
    // The resolution is kept by offset, and the name becomes the bind "$offset", for example
    // "$120". SQL attributes and SQLCODE bind as numbers and TRUE/FALSE as booleans. Without a
    // type the bind is text.
    info.names.insert(n.pos.offset, r);
    ExternalName x;
    x.type = r.type ? r.type->sqlType() : (r.ref.type ? r.ref.type->sqlType() : SqlType::text());
    if (r.kind == ExprRes::Kind::SqlAttr || r.kind == ExprRes::Kind::Sqlcode)
        x.type = SqlType::number();
    if (r.kind == ExprRes::Kind::Bool)
        x.type.kind = SqlType::Kind::Bool;
    x.bind = QStringLiteral("$%1").arg(n.pos.offset);
    info.bindNames.insert(n.pos.offset, x.bind);
    return x;
}

std::shared_ptr<SqlInfo> UnitCompiler::prepare(const sql::Statement& original, const Pos& at,
                                               const QHash<int, const sql::CallExpr*>* elements)
{
    auto info = std::make_shared<SqlInfo>();
    if (elements)
        info->elements = *elements;
    // The statement is compiled from a clone, so rewriting it leaves the unit's AST unchanged.
    info->statement = sql::StatementPtr(original.clone());
    QHash<QString, ora::Type> bindTypes;
    // Host bind types are keyed in upper case without a colon, for the SQL compiler's own binds.
    if (opt_.hostBinds)
        for (const ora::Bind& b : *opt_.hostBinds)
            bindTypes.insert(b.name.startsWith(QLatin1Char(':')) ? b.name.mid(1).toUpper() : b.name.toUpper(), b.type);
    Compiler c(s_, cat_, u_.text, bindTypes);
    c.setExternalResolver([&](const Name& n) { return sqlName(*info, n); });
    // An Oracle error becomes a PL/SQL error: the first line of its message, prefixed "PL/SQL: ",
    // at the error's own place when it has a line, else at `at`, and marked as SQL.
    auto sqlFail = [&](const ora::OracleError& e) {
        QString text = e.message().section(QLatin1Char('\n'), 0, 0);
        Pos p = at;
        if (e.line() > 0) {
            p.line = e.line();
            p.column = e.position();
        }
        failAt(p, QStringLiteral("PL/SQL: ") + text, true);
    };
    try {
        // Record fields are expanded first, so the r(i).f values they produce are themselves
        // turned into binds by elementsToBinds.
        recordFields(c, *info->statement);
    } catch (const ora::OracleError& e) {
        sqlFail(e);
    }
    elementsToBinds(*info, *info->statement);
    const sql::Statement& st = *info->statement;
    try {
        switch (st.kind) {
        case sql::StatementKind::Select: {
            // Every table the query names becomes a dependency. Tables that do not resolve are
            // skipped, since the compiled query has already passed.
            CompiledQuery q = c.compileQuery(*static_cast<const SelectStatement&>(st).query);
            info->columns = q.columns;
            std::vector<const Name*> tables;
            tableNames(*static_cast<const SelectStatement&>(st).query, tables);
            for (const Name* t : tables)
                try {
                    const auto r = c.resolveRelation(*t);
                    dependOn(r.relation->obj.owner, r.relation->obj.name, objectKindName(r.relation->obj.kind));
                } catch (const ora::OracleError&) {
                }
            break;
        }
        case sql::StatementKind::Insert: {
            const auto& i = static_cast<const InsertStatement&>(st);
            // Only a plain table target is checked. An unknown column is ORA-00904 at that column.
            // The values must match the listed columns, or all columns when none are listed; for
            // example, VALUES (1, 2) into a 3-column table is ORA-00947.
            const auto* tn = i.target->as<TableName>();
            if (!tn)
                break;
            const auto r = c.resolveRelation(tn->name, QStringLiteral("INSERT"));
            dependOn(r.relation->obj.owner, r.relation->obj.name, objectKindName(r.relation->obj.kind));
            for (const Ident& col : i.columns)
                if (r.relation->columnIndex(col.text) < 0) {
                    ora::OracleError e = ora::makeError(904, {QLatin1Char('"') + col.text + QLatin1Char('"')});
                    e.setPlace(col.pos.line, col.pos.column);
                    throw e;
                }
            if (i.query) {
                c.compileQuery(*i.query);
            } else {
                std::vector<const Expr*> exprs;
                for (const ExprPtr& v : i.values)
                    exprs.push_back(v.get());
                c.compileRowExpressions({}, QString(), exprs);
                const size_t want = i.columns.empty() ? size_t(r.relation->columns.size()) : i.columns.size();
                if (exprs.size() < want)
                    ora::raiseError(947);
                if (exprs.size() > want)
                    ora::raiseError(913);
            }
            break;
        }
        case sql::StatementKind::Update:
        case sql::StatementKind::Delete: {
            const bool upd = st.kind == sql::StatementKind::Update;
            const TableRef& target = upd ? *static_cast<const UpdateStatement&>(st).target
                                         : *static_cast<const DeleteStatement&>(st).target;
            const auto* tn = target.as<TableName>();
            if (!tn)
                break;
            const auto r = c.resolveRelation(tn->name, upd ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"));
            dependOn(r.relation->obj.owner, r.relation->obj.name, objectKindName(r.relation->obj.kind));
            std::vector<const Expr*> extra;
            const Expr* where = nullptr;
            const std::optional<Ident>* currentOf = nullptr;
            if (upd) {
                const auto& u = static_cast<const UpdateStatement&>(st);
                // Each SET column must exist (ORA-00904). Row-form SET values are left out of the
                // extra expressions compiled with the target rows.
                for (const SetClause& sc : u.set) {
                    for (const Name& col : sc.columns)
                        if (r.relation->columnIndex(col.last().text) < 0) {
                            ora::OracleError e = ora::makeError(904, {QLatin1Char('"') + col.last().text + QLatin1Char('"')});
                            e.setPlace(col.pos.line, col.pos.column);
                            throw e;
                        }
                    if (!sc.rowForm)
                        extra.push_back(sc.value.get());
                }
                where = u.where.get();
                currentOf = &u.currentOf;
            } else {
                const auto& d = static_cast<const DeleteStatement&>(st);
                where = d.where.get();
                currentOf = &d.currentOf;
            }
            c.compileTargetRows({r.relation, tn->alias ? tn->alias->text : QString()}, extra, where);
            // CURRENT OF must name a cursor of the scope, else PLS-00404. Its slot is kept for the
            // run.
            if (*currentOf) {
                const Sym* sym = lookup((*currentOf)->text);
                if (!sym || sym->kind != Sym::Kind::Cursor)
                    failAt((*currentOf)->pos, pls(404, QStringLiteral("cursor '%1' must be declared with FOR UPDATE to use with CURRENT OF").arg((*currentOf)->text)));
                info->currentOf = (*currentOf)->text;
                info->currentOfCursor = sym->ref;
            }
            break;
        }
        case sql::StatementKind::Merge: {
            // The names of its UPDATE and INSERT, which the run compiles.
            MergeParts parts = mergeParts(static_cast<const MergeStatement&>(st));
            for (const sql::StatementPtr* part : {&parts.update, &parts.insert})
                if (*part) {
                    const auto sub = prepare(**part, at, &info->elements);
                    info->names.insert(sub->names);
                    info->bindNames.insert(sub->bindNames);
                }
            break;
        }
        // Only dependencies are recorded for LOCK TABLE.
        case sql::StatementKind::LockTable: {
            for (const Name& t : static_cast<const LockTableStatement&>(st).tables) {
                const auto r = c.resolveRelation(t);
                dependOn(r.relation->obj.owner, r.relation->obj.name, objectKindName(r.relation->obj.kind));
            }
            break;
        }
        default:
            break;
        }
    } catch (const ora::OracleError& e) {
        sqlFail(e);
    }
    // Every name or bind the statement holds, resolved now, also those the compilation
    // above did not reach (the run compiles again and asks for them by offset).
    return info;
}

std::shared_ptr<SqlInfo> UnitCompiler::prepareQuery(const Query& q, const Pos& at, bool addRowid)
{
    // The query runs as a SELECT statement over a clone.
    auto sel = std::make_unique<SelectStatement>();
    sel->query = QueryPtr(q.clone());
    sel->pos = q.pos;
    sel->end = q.end;
    bool rowid = false;
    if (addRowid && q.kind == QueryKind::Select) {
        auto* s = static_cast<SelectQuery*>(sel->query.get());
        // A row read over a database link has no local ROWID: such a cursor locks its rows
        // but cannot serve WHERE CURRENT OF.
        if (s->from.size() == 1 && s->from[0]->kind == TableRefKind::Table
            && s->from[0]->as<TableName>()->name.dbLink.isEmpty()) {
            // The row's ROWID as a last, hidden column (WHERE CURRENT OF).
            const auto* tn = s->from[0]->as<TableName>();
            // The ROWID column is named by the alias, or by [owner.]table. Its offset of -1
            // matches no written name.
            SelectItem item;
            auto ne = std::make_unique<NameExpr>();
            if (tn->alias) {
                ne->name.parts.push_back(*tn->alias);
            } else {
                ne->name.parts.push_back(tn->name.last());
                if (tn->name.parts.size() > 1)
                    ne->name.parts.insert(ne->name.parts.begin(), tn->name.parts[0]);
            }
            Ident rid;
            rid.text = QStringLiteral("ROWID");
            ne->name.parts.push_back(rid);
            ne->pos = q.pos;
            ne->pos.offset = -1;
            item.expr = std::move(ne);
            item.alias = Ident();
            item.alias->text = QStringLiteral("$ROWID");
            // A lone "*" cannot stand with other items: qualify it.
            if (s->items.size() == 1 && s->items[0].expr->kind == ExprKind::Star
                && !static_cast<const StarExpr&>(*s->items[0].expr).qualifier) {
                auto star = std::make_unique<StarExpr>();
                Name qn;
                qn.parts = static_cast<const NameExpr&>(*item.expr).name.parts;
                qn.parts.pop_back();
                star->qualifier = qn;
                star->pos = s->items[0].expr->pos;
                star->end = s->items[0].expr->end;
                s->items[0].expr = std::move(star);
            }
            s->items.push_back(std::move(item));
            rowid = true;
        }
    }
    auto info = prepare(*sel, at);
    // The hidden column is dropped from the columns, so row types and INTO counts see only the
    // written ones.
    if (rowid && !info->columns.empty()) {
        info->columns.pop_back();
        info->hiddenRowid = true;
    }
    return info;
}

// ---------------------------------------------------------------------------------------

void UnitCompiler::run()
{
    // A block or trigger runs under a root scope of depth 0 whose BlockInfo is not kept in
    // u_.blocks.
    switch (u_.kind) {
    case Unit::Kind::Block:
    case Unit::Kind::Trigger: {
        Scope root;
        root.depth = 0;
        BlockInfo rootInfo;
        root.block = &rootInfo;
        scope_ = &root;
        block(*u_.block);
        scope_ = nullptr;
        break;
    }
    case Unit::Kind::Procedure:
    case Unit::Kind::Function: {
        Scope root;
        BlockInfo rootInfo;
        root.block = &rootInfo;
        scope_ = &root;
        // The unit's routine goes first in u_.routines, where storedName takes routines.front().
        // It is also a name of the root scope, so it can call itself.
        auto r = routineOf(*u_.subprogram);
        r->depth = 1;
        u_.routines.insert(u_.routines.begin(), r);
        // The routine may call itself.
        Sym self;
        self.kind = Sym::Kind::Routine;
        self.routines = {r};
        root.names.insert(r->name, self);
        compileRoutineBody(r);
        scope_ = nullptr;
        break;
    }
    case Unit::Kind::Package: {
        Scope root;
        // A package spec's declarations fill the package frame. The slot count is kept for the
        // body.
        packageUnit_ = &u_;
        packageTypes_ = &u_.packageSlotTypes;
        packageInits_ = &u_.packageInits;
        scope_ = &root;
        declare(u_.spec->declarations, true);
        u_.packageSlots = packageSlots_;
        scope_ = nullptr;
        break;
    }
    case Unit::Kind::PackageBody: {
        Unit& spec = *u_.specUnit;
        // The body continues the package spec's scope and frame.
        Scope root;
        packageUnit_ = &spec;
        // The body's frame continues the spec's. For example, a spec with 3 slots gives the first
        // body variable slot 3, starting from a copy of the spec's slot types.
        packageSlots_ = spec.packageSlots;
        u_.packageSlotTypes = spec.packageSlotTypes;
        packageTypes_ = &u_.packageSlotTypes;
        packageInits_ = &u_.packageInits;
        scope_ = &root;
        // The package spec's items by name.
        for (auto it = spec.items.constBegin(); it != spec.items.constEnd(); ++it) {
            Sym sym;
            switch (it->kind) {
            case Unit::Item::Kind::Variable:
            case Unit::Item::Kind::Constant:
                sym.kind = Sym::Kind::Variable;
                sym.ref.kind = Ref::Kind::Package;
                sym.ref.package = &spec;
                sym.ref.slot = it->slot;
                sym.ref.type = it->type;
                sym.ref.constant = it->kind == Unit::Item::Kind::Constant;
                break;
            case Unit::Item::Kind::Cursor:
                sym.kind = Sym::Kind::Cursor;
                sym.cursor = it->cursor;
                sym.ref.kind = Ref::Kind::Package;
                sym.ref.package = &spec;
                sym.ref.slot = it->slot;
                break;
            case Unit::Item::Kind::Exception:
                sym.kind = Sym::Kind::Exception;
                sym.exception = it->exception;
                break;
            case Unit::Item::Kind::Type:
                sym.kind = Sym::Kind::Type;
                sym.type = it->type;
                break;
            case Unit::Item::Kind::Routine:
                sym.kind = Sym::Kind::Routine;
                for (const auto& r : it->routines) {
                    // The body's own copy of the public heading, completed below.
                    auto copy = std::make_shared<Routine>(*r);
                    copy->body = nullptr;
                    copy->unit = &u_;
                    copy->isPublic = true;
                    sym.routines.push_back(copy);
                    u_.routines.push_back(copy);
                }
                break;
            }
            root.names.insert(it.key(), sym);
        }
        // Body declarations: variables in the package frame after those of the package spec.
        packageUnit_ = &spec;
        declare(u_.body->declarations, false);
        u_.packageSlots = packageSlots_;
        // Local bodies are compiled after all body declarations, so they can use anything declared
        // in the body.
        for (const ast::Declaration& d : u_.body->declarations)
            if (d.kind == ast::Declaration::Kind::Subprogram && d.subprogram->body) {
                const Sym& sym = root.names[d.name.text];
                for (const auto& r : sym.routines)
                    if (r->ast == d.subprogram.get() || (r->body == d.subprogram->body.get()))
                        compileRoutineBody(r);
            }
        // Public routines without a body.
        for (const auto& r : u_.routines)
            if (r->isPublic && !r->body) {
                record(u_.body->pos, pls(323, QStringLiteral("subprogram or cursor '%1' is declared in a package spec and must be defined in the package body").arg(r->name)));
            }
        // The initialisation block runs in the body's root scope.
        if (u_.body->initialisation)
            block(*u_.body->initialisation);
        scope_ = nullptr;
        break;
    }
    }
}

}  // namespace

void compileUnit(Session& s, Unit& unit, const CompileOptions& options)
{
    // The session schema is switched to options.schema for the compile and restored on every exit.
    const QString savedSchema = s.schema();
    s.setSchema(options.schema);
    try {
        UnitCompiler(s, unit, options).run();
    } catch (const CompileFail& f) {
        // A failure outside any statement or declaration, such as in the unit's own heading,
        // becomes one error of the unit. Other exceptions propagate.
        unit.errors.push_back({f.at.line, f.at.column, f.text});
    } catch (...) {
        s.setSchema(savedSchema);
        throw;
    }
    s.setSchema(savedSchema);
}

}  // namespace sim::pl
