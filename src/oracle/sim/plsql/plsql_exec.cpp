// The PL/SQL interpreter: runs compiled units statement by statement; the SQL they
// hold goes through the session like a client's, with the unit's names as binds.
#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/common/strings.h"
#include "oracle/sim/storage/cursor.h"
#include "oracle/sim/engine.h"
#include "oracle/sim/compiler/dml_p.h"
#include "oracle/sim/plsql/plsql_p.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/stackguard.h"
#include "oracle/sim/sql/lexer.h"
#include "oracle/sim/sql/parser.h"

#include <limits>

namespace sim::pl {

using namespace sql;

namespace {

// A per-thread frame with no cells, used as the static parent of routines that have no declaring
// frame and no package frame; every such call on the thread shares it.
Frame& emptyRoot()
{
    static thread_local Frame root;
    return root;
}

// Bind names match without regard to case or a leading colon: ":X" and "x" are the same bind.
bool sameBind(const QString& a, const QString& b)
{
    auto strip = [](const QString& n) { return n.startsWith(QLatin1Char(':')) ? n.mid(1) : n; };
    return strip(a).compare(strip(b), Qt::CaseInsensitive) == 0;
}

// A declared scalar type other than BOOLEAN decides the bind type; otherwise the value's kind
// does, and NULL, text and any other kind bind as VARCHAR2.
ora::Type bindTypeOf(const Datum& d, const TypeRef& t)
{
    if (t && t->isScalar() && t->kind != Type::Kind::Boolean)
        return t->oraType();
    switch (d.v.kind()) {
    case ora::Value::Kind::Integer:
    case ora::Value::Kind::Real:
    case ora::Value::Kind::Decimal: return ora::Type::Number;
    case ora::Value::Kind::Date: return ora::Type::Date;
    case ora::Value::Kind::Bytes: return ora::Type::Raw;
    default: return ora::Type::Varchar2;
    }
}

// Maps a runtime value to a SQL column type for a compiled row expression: numbers to NUMBER, NULL
// to a default SqlType, and text and anything else to text of length 32767.
SqlType sqlTypeOfValue(const ora::Value& v)
{
    switch (v.kind()) {
    case ora::Value::Kind::Integer:
    case ora::Value::Kind::Real:
    case ora::Value::Kind::Decimal: return SqlType::number();
    case ora::Value::Kind::Date: return SqlType::date();
    case ora::Value::Kind::Bytes: { SqlType t; t.kind = SqlType::Kind::Raw; return t; }
    case ora::Value::Kind::Null: return SqlType();
    default: return SqlType::text(32767);
    }
}

// ora::Value of a literal.
ora::Value literalValue(const LiteralExpr& l)
{
    switch (l.type) {
    case LiteralExpr::Type::String:
    case LiteralExpr::Type::NString:
        // An empty string literal '' is NULL, as in Oracle.
        return l.value.isEmpty() ? ora::Value() : ora::Value::text(l.value);
    case LiteralExpr::Type::Number: {
        QString v = l.value;
        // A trailing d or f suffix is dropped before parsing, so 1.5d parses as 1.5.
        if (v.endsWith(QLatin1Char('d'), Qt::CaseInsensitive) || v.endsWith(QLatin1Char('f'), Qt::CaseInsensitive))
            v.chop(1);
        return ora::parseNumber(v);
    }
    case LiteralExpr::Type::Date:
    case LiteralExpr::Type::Timestamp: {
        const QString v = l.value.trimmed();
        // Uses the first 19 characters, date and time, when the text is that long; otherwise it
        // uses the first 10 with midnight appended. Any fraction of a second in a timestamp
        // literal is therefore lost, and a text that does not parse raises ORA-01861.
        ora::DateTime d = ora::DateTime::fromIsoText(v.size() >= 19 ? v.left(19) : v.left(10) + QStringLiteral(" 00:00:00"));
        if (!d.isValid())
            ora::raiseError(1861);
        return ora::Value::date(d);
    }
    case LiteralExpr::Type::Null:
        break;
    }
    return ora::Value();
}

Datum number(const ora::Value& v) { return Datum::scalar(v); }

// Numbers and NULL pass through unchanged and text is parsed as a number. A parse failure, and any
// other kind such as a date, raises a value error.
ora::Value toNumberValue(const Datum& d, const QString& fmt)
{
    if (d.v.isNumber() || d.v.isNull())
        return d.v;
    if (d.v.kind() == ora::Value::Kind::Text) {
        try {
            return ora::parseNumber(d.v.asText());
        } catch (const ora::OracleError&) {
            valueError(QStringLiteral(": character to number conversion error"));
        }
    }
    (void)fmt;
    valueError();
}

}  // namespace

// ---------------------------------------------------------------------------------------

Interpreter::Interpreter(Session& s, std::vector<ora::Bind>* hb) : session(s), hostBinds(hb) {}

// Walks the static chain up from the current frame to the first frame whose depth is at most
// `depth`; returns nullptr when the chain ends first.
Frame* Interpreter::frameAt(int depth)
{
    Frame* f = frame;
    while (f && f->depth > depth)
        f = f->parent;
    return f;
}

QString Interpreter::unitLabel() const
{
    // Gives "OWNER.NAME" of the running unit, or an empty string outside any unit.
    return unit ? unit->owner + QLatin1Char('.') + unit->name : QString();
}

// Looks up the compiler's resolution of an expression node by its address in the running unit; a
// node with no entry gets a default ExprRes. `unit` must be set.
const ExprRes& Interpreter::resolution(const Expr& e) const
{
    static const ExprRes none;
    const auto it = unit->exprs.constFind(&e);
    return it == unit->exprs.constEnd() ? none : *it;
}

// Runs initializers in declaration order with `frame` pointed at `f`, so each initializer can read
// the cells set before it. Declarations of other kinds, and variables without an initializer, keep
// the initial values execBlock gave them. If an initializer throws, `frame` stays at `f` here, and
// the Guard in execBlock then puts it back.
void Interpreter::initDeclarations(const std::vector<std::pair<int, const ast::Declaration*>>& inits, Frame& f,
                                   const std::vector<TypeRef>& types)
{
    Frame* saved = frame;
    frame = &f;
    for (const auto& [slot, d] : inits) {
        if (d->kind != ast::Declaration::Kind::Variable || !d->init)
            continue;
        const TypeRef t = size_t(slot) < types.size() ? types[size_t(slot)] : nullptr;
        assignTo(f.cells[size_t(slot)], t, eval(*d->init));
    }
    frame = saved;
}

// Entry point for a whole unit: a root frame at depth 0 holds the unit's outermost block, which
// runs at depth 1. Both `unit` and `frame` are restored on every exit, so the interpreter can
// re-enter for nested units.
void Interpreter::runUnit(Unit& u)
{
    // Stored code runs with its owner's schema and rights (triggers); blocks with the caller's.
    Session::DefinerScope definer(session, u.kind == Unit::Kind::Block ? QString() : u.owner);
    Unit* savedUnit = unit;
    Frame* savedFrame = frame;
    unit = &u;
    Frame root;
    root.depth = 0;
    frame = &root;
    try {
        execBlock(*u.block, 1);
    } catch (PlsqlException& e) {
        const int line = e.line + u.lineOffset;
        if (u.kind == Unit::Kind::Trigger) {
            // Triggers get the owner-qualified ORA-06512 line plus ORA-04088 naming the trigger;
            // blocks get only the line number.
            e.stack << ora::errorMessage(6512, {u.owner, u.name, QString::number(line)});
            e.stack << ora::errorMessage(4088, {u.owner, u.name});
        } else {
            e.stack << ora::errorMessage(6512, {QString::number(line)});
        }
        // Clearing `located` lets the statement that started this unit, in the enclosing code,
        // record its own line when the exception passes through its exec.
        e.located = false;
        unit = savedUnit;
        frame = savedFrame;
        throw;
    } catch (...) {
        unit = savedUnit;
        frame = savedFrame;
        throw;
    }
    unit = savedUnit;
    frame = savedFrame;
}

// Builds the block's frame from its BlockInfo (no cells when the block has none), hands the
// caller's arguments to the first cells, runs declarations and body, and on failure runs the first
// matching handler. The frame exists only while the block runs.
void Interpreter::execBlock(const ast::Block& b, int depth)
{
    static const BlockInfo none;
    const auto bi = unit->blocks.constFind(&b);
    const BlockInfo& info = bi == unit->blocks.constEnd() ? none : *bi;
    Frame f;
    f.depth = depth;
    // The parent is found before `frame` moves to the new frame, so it is the enclosing frame one
    // level up the static chain.
    f.parent = frameAt(depth - 1);
    f.cells.reserve(size_t(info.cells));
    for (int i = 0; i < info.cells; ++i)
        f.cells.push_back(initialValue(info.slotTypes[size_t(i)]));
    // A routine's arguments arrive in the first cells and go back from there.
    std::vector<Datum>* args = std::exchange(pendingArgs_, nullptr);
    if (args)
        for (size_t i = 0; i < args->size() && i < f.cells.size(); ++i)
            f.cells[i] = (*args)[i];
    // Runs on every exit, including ReturnSignal, ExitSignal and exceptions: it copies the
    // parameter cells back into the caller's vector so OUT and IN OUT values return, closes
    // cursors only this frame holds, and restores `frame`.
    struct Guard {
        Interpreter& in;
        Frame& f;
        Frame* saved;
        std::vector<Datum>* args;
        ~Guard()
        {
            if (args)
                for (size_t i = 0; i < args->size() && i < f.cells.size(); ++i)
                    (*args)[i] = f.cells[i];
            in.closeLocalCursors(f);
            in.frame = saved;
        }
    } guard{*this, f, frame, args};
    initDeclarations(info.inits, f, info.slotTypes);
    frame = &f;
    try {
        execList(b.body);
    } catch (PlsqlException& ex) {
        // Only PlsqlException reaches this point; exec converts ora::OracleError into it, and
        // RETURN and EXIT signals pass straight through. While the handler runs, `handling` holds
        // the exception with its stack cleared, which feeds SQLCODE, SQLERRM and a bare RAISE. The
        // previous value comes back afterwards, so nested handlers work. When a handler completes,
        // the block ends normally.
        for (size_t h = 0; h < info.handlers.size() && h < b.handlers.size(); ++h) {
            if (!matches(info.handlers[h], ex))
                continue;
            std::optional<PlsqlException> savedHandling = handling;
            handling = ex;
            handling->stack.clear();
            try {
                execList(b.handlers[h].body);
            } catch (...) {
                handling = savedHandling;
                throw;
            }
            handling = savedHandling;
            return;
        }
        throw;
    }
}

// use_count() == 1 means this cell is the only holder; a cursor marked shared, which write sets
// for cursors handed to host binds, never closes here.
void Interpreter::closeLocalCursors(Frame& f)
{
    // A cursor that only this block holds closes with it; one that went out through a
    // parameter, a result or another variable stays open for its holder.
    for (Datum& d : f.cells)
        if (d.k == Datum::K::Cursor && d.cursor && d.cursor->open && !d.cursor->shared && d.cursor.use_count() == 1)
            d.cursor->closeCursor();
}

// OTHERS catches everything. A user-declared exception matches by identity or by its code. A
// predefined name matches by code, except that code 1, the code a user exception without one
// carries, never catches a user exception.
bool Interpreter::matches(const BlockInfo::HandlerInfo& h, const PlsqlException& ex) const
{
    if (h.others)
        return true;
    for (const ExceptionId& id : h.exceptions) {
        if (id.user) {
            if (ex.user == id.user || (id.code && ex.code == id.code))
                return true;
        } else if (id.code && id.code == ex.code && (!ex.user || id.code != 1)) {
            return true;
        }
    }
    return false;
}

void Interpreter::execList(const ast::StatementList& list)
{
    for (const auto& st : list)
        exec(*st);
}

// ---------------------------------------------------------------------------------------
// Places

static Datum* fieldOf(Datum* d, const std::vector<int>& path)
{
    // Follows the field indexes through nested records; an empty path returns `d` itself, and a
    // level that is no record or too short raises ORA-06530.
    for (int i : path) {
        if (!d->rec || size_t(i) >= d->rec->size())
            ora::raiseError(6530);
        d = &(*d->rec)[size_t(i)];
    }
    return d;
}

// Returns the storage of a local or package variable, following any field path; other kinds have
// no storage and give nullptr. A frame or slot that is not there raises ORA-06501.
Datum* Interpreter::place(const Ref& r)
{
    switch (r.kind) {
    case Ref::Kind::Local: {
        Frame* f = frameAt(r.depth);
        if (!f || size_t(r.slot) >= f->cells.size())
            ora::raiseError(6501);
        return fieldOf(&f->cells[size_t(r.slot)], r.path);
    }
    case Ref::Kind::Package: {
        PackageInstance& p = packageInstance(*this, *r.package);
        if (size_t(r.slot) >= p.frame.cells.size())
            ora::raiseError(6501);
        return fieldOf(&p.frame.cells[size_t(r.slot)], r.path);
    }
    default:
        return nullptr;
    }
}

Datum Interpreter::read(const Ref& r)
{
    switch (r.kind) {
    case Ref::Kind::HostBind: {
        // A host bind is looked up by name on every read; a cursor bind reads as a cursor datum
        // with no cursor state, and a name with no bind raises ORA-01008.
        if (hostBinds)
            for (const ora::Bind& b : *hostBinds)
                if (sameBind(b.name, r.bind)) {
                    if (b.type == ora::Type::Cursor) {
                        Datum d;
                        d.k = Datum::K::Cursor;
                        return d;
                    }
                    return Datum::scalar(b.value);
                }
        ora::raiseError(1008);
    }
    case Ref::Kind::TriggerRow: {
        const std::vector<ora::Value>* row = r.isNew ? trigger.newRow : trigger.oldRow;
        // A missing row, for example :OLD when the trigger has none, or a column index outside it
        // reads as NULL.
        if (!row || r.path.empty() || size_t(r.path[0]) >= row->size())
            return Datum::scalar(ora::Value());
        return Datum::scalar((*row)[size_t(r.path[0])]);
    }
    case Ref::Kind::None:
        return Datum();
    default:
        // Locals and package variables give a copy of their stored value.
        return *place(r);
    }
}

void Interpreter::write(const Ref& r, Datum value)
{
    switch (r.kind) {
    case Ref::Kind::HostBind: {
        if (hostBinds)
            for (ora::Bind& b : *hostBinds)
                if (sameBind(b.name, r.bind)) {
                    // A cursor sent out through a host bind is marked shared, so closeLocalCursors
                    // leaves it open for the client; a BOOLEAN cannot be bound and raises a value
                    // error.
                    if (b.type == ora::Type::Cursor || value.k == Datum::K::Cursor) {
                        if (value.cursor)
                            value.cursor->shared = true;
                        b.value = value.cursor ? ora::Value::cursor(value.cursor) : ora::Value();
                    } else if (value.k == Datum::K::Bool) {
                        valueError();
                    } else {
                        b.value = value.v;
                    }
                    return;
                }
        ora::raiseError(1008);
    }
    case Ref::Kind::TriggerRow: {
        // Only :NEW can be written (ORA-04085), and only in a BEFORE trigger (ORA-04084). The
        // value is converted to the table column's type before it is stored in the row.
        if (!r.isNew || !trigger.newRow || r.path.empty())
            ora::raiseError(4085);
        if (!trigger.before)
            ora::raiseError(4084);
        const ColumnMeta& col = trigger.table->columns[r.path[0]];
        (*trigger.newRow)[size_t(r.path[0])] = columnValue(session, *trigger.table, col, value.v);
        return;
    }
    case Ref::Kind::None:
        return;
    default:
        assignTo(*place(r), r.type, std::move(value));
    }
}

// Assignment with conversion to the target's declared type. A record is rebuilt field by field
// from a fresh initial value, so surplus source fields are ignored and missing ones stay initial;
// a record, collection or cursor assigned to a scalar raises ORA-06504.
void Interpreter::assignTo(Datum& target, const TypeRef& type, Datum value)
{
    if (type && type->kind == Type::Kind::Record) {
        if (value.k != Datum::K::Record || !value.rec)
            ora::raiseError(6504);
        Datum copy = initialValue(type);
        for (size_t i = 0; i < type->fields.size() && i < value.rec->size(); ++i)
            assignTo((*copy.rec)[i], type->fields[i].type, (*value.rec)[i]);
        target = std::move(copy);
        return;
    }
    if (type && type->kind == Type::Kind::Table) {
        // NULL makes a nested table or varray NULL again (an index-by table empty).
        target = value.k == Datum::K::Table ? copyValue(value) : Datum();
        target.k = Datum::K::Table;
        // After a NULL, an index-by table (not dense) gets a new empty map, while a nested table
        // or varray keeps a null map, which later raises ORA-06531.
        if (!target.tab && !type->isDense())
            target.tab = std::make_shared<Table>();
        return;
    }
    if (type && type->kind == Type::Kind::RefCursor) {
        target.k = Datum::K::Cursor;
        // A REF CURSOR assignment shares the CursorState: both variables then see the same open
        // state and position.
        target.cursor = value.cursor;
        return;
    }
    if (value.k == Datum::K::Record || value.k == Datum::K::Table || value.k == Datum::K::Cursor)
        ora::raiseError(6504);
    target = convertScalar(session, value, type);
}

// ---------------------------------------------------------------------------------------
// Expressions

std::optional<bool> Interpreter::condition(const Expr& e)
{
    // A condition must be BOOLEAN or NULL; any other value raises a value error, and NULL counts
    // as unknown.
    Datum d = eval(e);
    if (d.k != Datum::K::Bool && !d.v.isNull())
        valueError();
    return d.truth();
}

Datum Interpreter::eval(const Expr& e)
{
    // Checked on every evaluation, so deep recursion through expressions or calls ends with
    // ORA-06500 instead of overflowing the stack.
    if (stackIsLow())
        throw PlsqlException::error(6500);
    switch (e.kind) {
    case ExprKind::Literal:
        return Datum::scalar(literalValue(static_cast<const LiteralExpr&>(e)));
    case ExprKind::Name:
    case ExprKind::Bind: {
        const ExprRes& r = resolution(e);
        // A bare name can resolve to a variable or bind, a BOOLEAN constant, a call without
        // parentheses (a function with no arguments) or an attribute such as SQL%ROWCOUNT.
        switch (r.kind) {
        case ExprRes::Kind::Value:
            return read(r.ref);
        case ExprRes::Kind::Bool:
            return Datum::boolean(r.boolValue);
        case ExprRes::Kind::Call:
            return evalCall(r, e);
        default:
            return attribute(r);
        }
    }
    case ExprKind::Unary:
        return unary(static_cast<const UnaryExpr&>(e));
    case ExprKind::Binary:
        return binary(static_cast<const BinaryExpr&>(e));
    case ExprKind::IsNull:
    case ExprKind::Like:
    case ExprKind::Between:
    case ExprKind::In:
        return predicate(e);
    case ExprKind::Case:
        return caseValue(static_cast<const CaseExpr&>(e));
    case ExprKind::Call:
        return callValue(static_cast<const CallExpr&>(e));
    case ExprKind::Cast:
        return cast(static_cast<const CastExpr&>(e));
    default:
        break;
    }
    // Expression kinds the interpreter does not handle fail at their source position with
    // PLS-00103 inside ORA-06550.
    ora::raiseError(6550, {QString::number(e.pos.line), QString::number(e.pos.column),
                           QStringLiteral("PLS-00103: unsupported expression")});
}

// NOT (three-valued), unary minus and plus.
Datum Interpreter::unary(const UnaryExpr& u)
{
    if (u.op == UnaryExpr::Op::Not) {
        const auto b = condition(*u.operand);
        return Datum::boolean(b ? std::optional<bool>(!*b) : std::nullopt);
    }
    Datum a = eval(*u.operand);
    // A NULL operand gives NULL; a text operand is converted first, so -'5' gives -5.
    if (a.isNull())
        return Datum();
    const ora::Value n = toNumberValue(a, session.dateFormat());
    return number(u.op == UnaryExpr::Op::Minus ? ora::negateNumber(n) : n);
}

// AND and OR of three-valued conditions; the right side only when the left does not decide.
Datum Interpreter::andOr(const BinaryExpr& b)
{
    // The right side is evaluated only when the left does not decide. For example, FALSE AND x and
    // TRUE OR x skip x, NULL AND FALSE is FALSE, NULL AND TRUE is NULL, and FALSE OR NULL is NULL.
    const auto l = condition(*b.left);
    if (b.op == BinaryOp::And && l == false)
        return Datum::boolean(false);
    if (b.op == BinaryOp::Or && l == true)
        return Datum::boolean(true);
    const auto r = condition(*b.right);
    if (b.op == BinaryOp::And) {
        if (r == false)
            return Datum::boolean(false);
        // Reached only when neither side is FALSE, so two known values here are both TRUE.
        if (l && r)
            return Datum::boolean(true);
        return Datum::boolean(std::nullopt);
    }
    if (r == true)
        return Datum::boolean(true);
    // Reached only when neither side is TRUE, so two known values here are both FALSE.
    if (l && r)
        return Datum::boolean(false);
    return Datum::boolean(std::nullopt);
}

// Comparisons, || and arithmetic.
Datum Interpreter::binary(const BinaryExpr& b)
{
    if (b.op == BinaryOp::And || b.op == BinaryOp::Or)
        return andOr(b);
    const QString& fmt = session.dateFormat();
    // Both operands are evaluated, left first, before the operator is looked at.
    Datum l = eval(*b.left);
    Datum r = eval(*b.right);
    if (isComparison(b.op)) {
        const auto c = compareData(l, r, fmt);
        // compareData gives no result when a side is NULL, which makes every comparison NULL,
        // including NULL = NULL.
        if (!c)
            return Datum::boolean(std::nullopt);
        switch (b.op) {
        case BinaryOp::Eq: return Datum::boolean(*c == 0);
        case BinaryOp::Ne: return Datum::boolean(*c != 0);
        case BinaryOp::Lt: return Datum::boolean(*c < 0);
        case BinaryOp::Gt: return Datum::boolean(*c > 0);
        case BinaryOp::Le: return Datum::boolean(*c <= 0);
        default: return Datum::boolean(*c >= 0);
        }
    }
    if (b.op == BinaryOp::Concat) {
        if (l.k == Datum::K::Bool || r.k == Datum::K::Bool)
            valueError();
        const QString t = textOf(l.v, fmt) + textOf(r.v, fmt);
        // An empty concatenation is NULL, so two NULL operands give NULL.
        return Datum::scalar(t.isEmpty() ? ora::Value() : ora::Value::text(t));
    }
    return arithmetic(b.op, l, r);
}

// + - * / ** of numbers, and of dates: date - date, date +/- days.
Datum Interpreter::arithmetic(BinaryOp op, const Datum& l, const Datum& r)
{
    const QString& fmt = session.dateFormat();
    // Any NULL operand makes the result NULL before types are looked at.
    if (l.isNull() || r.isNull())
        return Datum();
    // Date arithmetic.
    const bool ld = l.v.kind() == ora::Value::Kind::Date;
    const bool rd = r.v.kind() == ora::Value::Kind::Date;
    if (ld || rd) {
        if (op == BinaryOp::Sub && ld && rd)
            return number(ora::subtractDates(l.v.asDate(), r.v.asDate()));
        if (op == BinaryOp::Add && ld != rd) {
            const ora::Value n = toNumberValue(ld ? r : l, fmt);
            // date + n and n + date add n days, fractions included, so adding 1.5 moves the date
            // by a day and twelve hours.
            return Datum::scalar(ora::Value::date(ora::DateTime::fromDays((ld ? l : r).v.asDate().days() + n.asReal())));
        }
        if (op == BinaryOp::Sub && ld)
            return Datum::scalar(ora::Value::date(ora::DateTime::fromDays(l.v.asDate().days() - toNumberValue(r, fmt).asReal())));
        // Every other mix with a date, such as number - date or date * n, raises ORA-00932.
        ora::raiseError(932, {QStringLiteral("NUMBER"), QStringLiteral("DATE")});
    }
    // Text operands are converted to numbers here, so '2' + 3 gives 5.
    const ora::Value x = toNumberValue(l, fmt);
    const ora::Value y = toNumberValue(r, fmt);
    switch (op) {
    case BinaryOp::Add: return number(ora::addNumbers(x, y));
    case BinaryOp::Sub: return number(ora::subtractNumbers(x, y));
    case BinaryOp::Mul: return number(ora::multiplyNumbers(x, y));
    case BinaryOp::Div: return number(ora::divideNumbers(x, y));
    case BinaryOp::Power: return number(ora::powerNumber(x, y));
    default: break;
    }
    return Datum();
}

// IS [NOT] NULL, [NOT] LIKE, [NOT] BETWEEN and [NOT] IN (a list): three-valued.
Datum Interpreter::predicate(const Expr& e)
{
    const QString& fmt = session.dateFormat();
    switch (e.kind) {
    case ExprKind::IsNull: {
        const auto& n = static_cast<const IsNullExpr&>(e);
        Datum d = eval(*n.operand);
        // A cursor variable IS NULL when it holds no cursor state; whether that cursor is open
        // does not matter.
        const bool isNull = d.k == Datum::K::Cursor ? !d.cursor : d.isNull();
        return Datum::boolean(n.negated ? !isNull : isNull);
    }
    case ExprKind::Like: {
        const auto& l = static_cast<const LikeExpr&>(e);
        Datum v = eval(*l.left);
        Datum p = eval(*l.pattern);
        // LIKE with a NULL value or pattern is NULL; an escape expression is evaluated only when
        // one is written.
        if (v.isNull() || p.isNull())
            return Datum::boolean(std::nullopt);
        QString esc;
        if (l.escape) {
            Datum x = eval(*l.escape);
            esc = textOf(x.v, fmt);
        }
        const bool m = ora::like(textOf(v.v, fmt), textOf(p.v, fmt), esc);
        return Datum::boolean(l.negated ? !m : m);
    }
    case ExprKind::Between: {
        const auto& b = static_cast<const BetweenExpr&>(e);
        Datum v = eval(*b.operand);
        // Both bounds are always compared. When one is unknown, the result is FALSE only if the
        // known side already fails: 5 BETWEEN NULL AND 3 is FALSE, while 5 BETWEEN NULL AND 9 is
        // NULL. NOT inverts only a known result.
        const auto lo = compareData(v, eval(*b.low), fmt);
        const auto hi = compareData(v, eval(*b.high), fmt);
        std::optional<bool> r;
        if (lo && hi)
            r = *lo >= 0 && *hi <= 0;
        else if ((lo && *lo < 0) || (hi && *hi > 0))
            r = false;
        if (r && b.negated)
            r = !*r;
        return Datum::boolean(r);
    }
    default: {
        const auto& in = static_cast<const InExpr&>(e);
        Datum v = eval(*in.left);
        bool unknown = false;
        // The first equal element decides; otherwise any NULL comparison makes the result NULL.
        // Thus 1 IN (2, NULL) and 1 NOT IN (2, NULL) are both NULL, and 1 NOT IN (2, 3) is TRUE.
        for (const ExprPtr& x : in.list) {
            const auto c = compareData(v, eval(*x), fmt);
            if (!c)
                unknown = true;
            else if (*c == 0)
                return Datum::boolean(!in.negated);
        }
        if (unknown)
            return Datum::boolean(std::nullopt);
        return Datum::boolean(in.negated);
    }
    }
}

// CASE [operand] WHEN ... THEN ... [ELSE ...] END: NULL without a match and ELSE.
Datum Interpreter::caseValue(const CaseExpr& c)
{
    const QString& fmt = session.dateFormat();
    if (c.operand) {
        // The operand is evaluated once and the WHEN values one at a time until one matches;
        // because compareData is used, a NULL operand never matches a NULL WHEN.
        Datum v = eval(*c.operand);
        for (const CaseWhen& w : c.whens) {
            const auto m = compareData(v, eval(*w.when), fmt);
            if (m && *m == 0)
                return eval(*w.then);
        }
    } else {
        for (const CaseWhen& w : c.whens)
            if (condition(*w.when) == true)
                return eval(*w.then);
    }
    if (c.elseExpr)
        return eval(*c.elseExpr);
    return Datum();
}

// A call: a function, SQL function, element t(i), collection method or constructor,
// SQLERRM(code), SQL%BULK_ROWCOUNT(i) ...
Datum Interpreter::callValue(const CallExpr& e)
{
    const ExprRes& r = resolution(e);
    if (r.kind == ExprRes::Kind::SqlFunction)
        return sqlFunction(e);
    if (r.kind == ExprRes::Kind::Call) {
        if (r.fieldPath.empty())
            return evalCall(r, e);
        // A function result followed by a field path, as in f(x).fld, is evaluated first and the
        // field taken from it.
        Datum result = evalCall(r, e);
        return *fieldOf(&result, r.fieldPath);
    }
    if (r.kind == ExprRes::Kind::TableElement)
        return element(r, e);
    if (r.kind == ExprRes::Kind::SqlAttr)
        return bulkAttribute(r, &e);
    if (r.kind == ExprRes::Kind::Sqlerrm && e.args.size() == 1) {
        // SQLERRM(code): the message of that code.
        const Datum code = eval(*e.args[0].value);
        // SQLERRM(0) and SQLERRM(NULL) give the normal-completion text and SQLERRM(1) the
        // user-defined text. A positive code other than 100, such as 5, gives "-5: non-ORACLE
        // exception ", and 100 gives the ORA-01403 message. A negative code, such as -20001, gives
        // the message of 20001.
        const qint64 n = code.isNull() ? 0 : toNumberValue(code, session.dateFormat()).asInteger();
        if (n == 0)
            return Datum::scalar(ora::Value::text(QStringLiteral("ORA-0000: normal, successful completion")));
        if (n == 1)
            return Datum::scalar(ora::Value::text(QStringLiteral("User-Defined Exception")));
        if (n > 0 && n != 100)
            return Datum::scalar(ora::Value::text(QStringLiteral("-%1: non-ORACLE exception ").arg(n)));
        return Datum::scalar(ora::Value::text(ora::errorMessage(n == 100 ? 1403 : int(-n))));
    }
    if (r.kind == ExprRes::Kind::TableMethod)
        return tableMethod(r, &e);
    if (r.kind == ExprRes::Kind::Constructor)
        return construct(r.type, e);
    return attribute(r);
}

// CAST(x AS NUMBER | INTEGER | DATE | anything else as VARCHAR2).
Datum Interpreter::cast(const CastExpr& c)
{
    Datum v = eval(*c.operand);
    // A fresh Type is filled from a copy, so the shared built-in type objects are not changed;
    // INTEGER converts exactly like NUMBER here.
    auto t = std::make_shared<Type>();
    const QString n = c.type.name;
    if (n == QLatin1String("NUMBER") || n == QLatin1String("INTEGER"))
        *t = *Type::number();
    else if (n == QLatin1String("DATE"))
        *t = *Type::date();
    else
        *t = *Type::varchar2();
    return convertScalar(session, v, t);
}

namespace {

// Numeric keys sort as numbers: the key with its sign bit flipped (negative keys below
// the others), as digits of a fixed width.
constexpr quint64 kSignBit = quint64(1) << 63;

}  // namespace

// Worked values: 0 becomes 9223372036854775808 and -1 becomes 9223372036854775807, padded to 20
// digits (the width of the largest quint64). Thus "09223372036854775807" for -1 sorts before
// "09223372036854775808" for 0, and text order equals numeric order.
QString Interpreter::indexKey(qint64 n)
{
    return QString::number(quint64(n) ^ kSignBit).rightJustified(20, QLatin1Char('0'));
}

// A NULL key raises a value error; a VARCHAR2-indexed table keys by the text itself, and any other
// table by the PLS_INTEGER value encoded with indexKey.
QString Interpreter::tableKey(const Datum& k, const TypeRef& tableType)
{
    if (k.v.isNull())
        valueError(QStringLiteral(": NULL index table key value"));
    if (tableType && tableType->indexByText)
        return textOf(k.v, session.dateFormat());
    return indexKey(plsInteger(toNumberValue(k, session.dateFormat())));
}

// Nested tables and varrays check the index against their bounds. A null collection raises
// ORA-06531. An index below 1 or past a varray's limit raises ORA-06532, and one past the current
// extent raises ORA-06533; with limit 3 and extent 2, t(3) gives 06533 while t(0) and t(4) give
// 06532.
QString Interpreter::elementKey(const Datum& t, const TypeRef& tableType, const Datum& index)
{
    if (!tableType || !tableType->isDense())
        return tableKey(index, tableType);
    if (!t.tab)
        ora::raiseError(6531);
    if (index.isNull())
        valueError(QStringLiteral(": NULL index table key value"));
    const qint64 n = plsInteger(toNumberValue(index, session.dateFormat()));
    if (n < 1 || (tableType->collection == Type::Collection::Varray && n > tableType->limit))
        ora::raiseError(6532);
    if (n > t.extent)
        ora::raiseError(6533);
    return indexKey(n);
}

Datum Interpreter::element(const ExprRes& r, const CallExpr& call)
{
    Datum t = read(r.ref);
    const QString key = elementKey(t, r.ref.type, eval(*call.args[0].value));
    if (!t.tab)
        ora::raiseError(6531);
    const auto it = t.tab->find(key);
    // A key with no element raises ORA-01403; this covers a deleted place of a nested table and an
    // absent key of an index-by table.
    if (it == t.tab->end())
        ora::raiseError(1403);
    return r.fieldPath.empty() ? it->second : *fieldOf(&it->second, r.fieldPath);
}

// BULK_EXCEPTIONS.COUNT, FIRST (1) and LAST (the count) need no index; FIRST and LAST are NULL
// with no errors. BULK_ROWCOUNT(i) is looked up by the FORALL index value, while
// BULK_EXCEPTIONS(i) takes the i-th saved error (1-based), giving ERROR_INDEX as its iteration or
// otherwise its code; out-of-range i gives NULL.
Datum Interpreter::bulkAttribute(const ExprRes& r, const CallExpr* call)
{
    const SessionState& st = sessionState(session);
    const qint64 errors = qint64(st.bulkExceptions.size());
    if (r.attr == QLatin1String("BULK_EXCEPTIONS.COUNT"))
        return number(ora::Value::integer(errors));
    if (r.attr == QLatin1String("BULK_EXCEPTIONS.FIRST") || r.attr == QLatin1String("BULK_EXCEPTIONS.LAST"))
        return errors == 0 ? Datum() : number(ora::Value::integer(r.attr.endsWith(QLatin1String("FIRST")) ? 1 : errors));
    if (!call)
        return Datum();
    const Datum index = eval(*call->args[0].value);
    if (index.isNull())
        return Datum();
    const qint64 i = plsInteger(toNumberValue(index, session.dateFormat()));
    if (r.attr == QLatin1String("BULK_ROWCOUNT")) {
        const auto it = st.bulkRowcount.find(i);
        return it == st.bulkRowcount.end() ? Datum() : number(ora::Value::integer(it->second));
    }
    if (i < 1 || i > errors)
        return Datum();
    const auto& [iteration, code] = st.bulkExceptions[size_t(i - 1)];
    return number(ora::Value::integer(r.attr.endsWith(QLatin1String("ERROR_INDEX")) ? iteration : code));
}

Datum Interpreter::construct(const TypeRef& type, const CallExpr& call)
{
    // A varray constructor with more arguments than the limit fails before any argument is
    // evaluated.
    if (type->collection == Type::Collection::Varray && qint64(call.args.size()) > type->limit)
        ora::raiseError(6532);
    Datum d = emptyCollection();
    for (const CallArg& a : call.args) {
        Datum element = initialValue(type->element);
        assignTo(element, type->element, eval(*a.value));
        // Elements get keys 1..n in argument order, each converted to the element type; since keys
        // only grow, the hint at end() is always right.
        d.tab->emplace_hint(d.tab->end(), indexKey(++d.extent), std::move(element));
    }
    return d;
}

// Inverse of indexKey for numeric tables: "09223372036854775807" gives -1; a VARCHAR2-indexed
// table returns the key text.
Datum Interpreter::keyValue(const QString& key, const TypeRef& tableType)
{
    if (tableType && tableType->indexByText)
        return Datum::scalar(ora::Value::text(key));
    return number(ora::Value::integer(qint64(key.toULongLong() ^ kSignBit)));
}

Datum Interpreter::tableMethod(const ExprRes& r, const CallExpr* call)
{
    Datum* t = place(r.ref);
    const QString& m = r.attr;
    // A null collection answers EXISTS with FALSE; every other method on it raises ORA-06531.
    if (!t->tab) {
        if (m == QLatin1String("EXISTS"))
            return Datum::boolean(false);
        ora::raiseError(6531);
    }
    Table& tab = *t->tab;
    const size_t args = call ? call->args.size() : 0;
    if (m == QLatin1String("EXTEND") || m == QLatin1String("TRIM"))
        return resize(*t, r.ref.type, m == QLatin1String("EXTEND"), call);
    // The key argument i; none when it is NULL.
    auto key = [&](size_t i) -> std::optional<QString> {
        const Datum k = eval(*call->args[i].value);
        if (k.isNull())
            return std::nullopt;
        return tableKey(k, r.ref.type);
    };
    if (m == QLatin1String("COUNT"))
        return number(ora::Value::integer(qint64(tab.size())));
    if (m == QLatin1String("LIMIT"))  // only a varray has one
        return r.ref.type && r.ref.type->collection == Type::Collection::Varray ? number(ora::Value::integer(r.ref.type->limit))
                                                                                : Datum();
    if (m == QLatin1String("EXISTS")) {
        const auto k = key(0);
        return Datum::boolean(k && tab.count(*k) > 0);
    }
    if (m == QLatin1String("FIRST") || m == QLatin1String("LAST")) {
        if (tab.empty())
            return Datum();
        // Keys compare as strings, so FIRST and LAST follow numeric order for integer keys
        // (through indexKey) and text order for VARCHAR2 keys.
        return keyValue(m == QLatin1String("FIRST") ? tab.begin()->first : tab.rbegin()->first, r.ref.type);
    }
    if (m == QLatin1String("NEXT")) {
        const auto k = key(0);
        // NEXT(k) is the first key after k and PRIOR(k) the last key before it; k itself need not
        // exist, so with keys 1 and 5, NEXT(3) is 5 and PRIOR(3) is 1.
        const auto it = k ? tab.upper_bound(*k) : tab.end();
        return it == tab.end() ? Datum() : keyValue(it->first, r.ref.type);
    }
    if (m == QLatin1String("PRIOR")) {
        const auto k = key(0);
        auto it = k ? tab.lower_bound(*k) : tab.begin();
        return it == tab.begin() ? Datum() : keyValue((--it)->first, r.ref.type);
    }
    // DELETE: all, one key, or the keys from the first to the second. The places of a
    // nested table's deleted elements stay (EXTEND and TRIM count them); deleting all
    // removes them too.
    if (args == 0) {
        // Deleting all also resets the extent, so a later EXTEND starts again at place 1.
        tab.clear();
        t->extent = 0;
    } else {
        const auto from = key(0);
        const auto to = args > 1 ? key(1) : from;
        // A range whose end is before its start, or with a NULL bound, deletes nothing; the extent
        // never changes here.
        if (from && to && !(*to < *from))
            tab.erase(tab.lower_bound(*from), tab.upper_bound(*to));
    }
    return Datum();
}

// EXTEND [(n [, i])]: n places (one) at the end, NULL or copies of element i; TRIM [(n)]:
// the last n places (one) removed, deleted elements' places included.
Datum Interpreter::resize(Datum& t, const TypeRef& type, bool extend, const CallExpr* call)
{
    // The count defaults to 1, and a NULL count makes the call a no-op. Only tableMethod calls
    // this, after checking that the map exists.
    qint64 n = 1;
    if (call && !call->args.empty()) {
        const Datum count = eval(*call->args[0].value);
        if (count.isNull())
            return Datum();
        n = plsInteger(toNumberValue(count, session.dateFormat()));
    }
    if (!extend) {
        if (n < 0 || n > t.extent)
            ora::raiseError(6533);
        t.tab->erase(t.tab->lower_bound(indexKey(t.extent - n + 1)), t.tab->end());
        t.extent -= n;
        return Datum();
    }
    if (n < 0)
        valueError();
    std::optional<Datum> copied;
    // EXTEND(n, i) copies element i, which must lie within the extent and still exist (ORA-01403);
    // it is read before any place is added.
    if (call && call->args.size() > 1) {
        const auto it = t.tab->find(elementKey(t, type, eval(*call->args[1].value)));
        if (it == t.tab->end())
            ora::raiseError(1403);
        copied = it->second;
    }
    // The limit is checked before adding anything: a varray with limit 3 and extent 2 fails
    // EXTEND(2) and keeps its two elements.
    if (type->collection == Type::Collection::Varray && t.extent + n > type->limit)
        ora::raiseError(6532);
    for (qint64 i = 0; i < n; ++i)
        t.tab->emplace_hint(t.tab->end(), indexKey(++t.extent), copied ? copyValue(*copied) : initialValue(type->element));
    return Datum();
}

Datum Interpreter::attribute(const ExprRes& r)
{
    switch (r.kind) {
    case ExprRes::Kind::SqlAttr: {
        if (r.attr.startsWith(QLatin1String("BULK_")))
            return bulkAttribute(r, nullptr);
        SessionState& st = sessionState(session);
        // SQL%ROWCOUNT, FOUND and NOTFOUND are NULL until a statement has set the session's SQL
        // result; SQL%ISOPEN is always FALSE.
        if (r.attr == QLatin1String("ROWCOUNT"))
            return st.sqlKnown ? number(ora::Value::integer(st.sqlRowcount)) : Datum();
        if (r.attr == QLatin1String("FOUND"))
            return st.sqlKnown ? Datum::boolean(st.sqlFound) : Datum::boolean(std::nullopt);
        if (r.attr == QLatin1String("NOTFOUND"))
            return st.sqlKnown ? Datum::boolean(!st.sqlFound) : Datum::boolean(std::nullopt);
        if (r.attr == QLatin1String("ISOPEN"))
            return Datum::boolean(false);
        return Datum();
    }
    case ExprRes::Kind::CursorAttr: {
        Datum d = read(r.ref);
        std::shared_ptr<CursorState> c = d.cursor;
        const bool open = c && c->open;
        if (r.attr == QLatin1String("ISOPEN"))
            return Datum::boolean(open);
        // %ISOPEN works on a closed cursor; every other attribute raises ORA-01001. FOUND and
        // NOTFOUND stay NULL until the first fetch.
        if (!open)
            ora::raiseError(1001);
        if (r.attr == QLatin1String("ROWCOUNT"))
            return number(ora::Value::integer(c->rowcount));
        if (!c->fetched)
            return Datum::boolean(std::nullopt);
        if (r.attr == QLatin1String("FOUND"))
            return Datum::boolean(c->found);
        if (r.attr == QLatin1String("NOTFOUND"))
            return Datum::boolean(!c->found);
        return Datum();
    }
    case ExprRes::Kind::Sqlcode:
        // SQLCODE is 0 outside a handler and SQLERRM the normal-completion text; both read
        // `handling`, which execBlock sets while a handler runs.
        return number(ora::Value::integer(handling ? handling->sqlcode() : 0));
    case ExprRes::Kind::Sqlerrm:
        if (!handling)
            return Datum::scalar(ora::Value::text(QStringLiteral("ORA-0000: normal, successful completion")));
        if (handling->user && handling->code == 1)
            return Datum::scalar(ora::Value::text(QStringLiteral("User-Defined Exception")));
        return Datum::scalar(ora::Value::text(handling->message));
    case ExprRes::Kind::TriggerPredicate:
        // Event 0 is INSERTING and 1 UPDATING; any other event counts as DELETING.
        if (r.attr == QLatin1String("INSERTING"))
            return Datum::boolean(trigger.event == 0);
        if (r.attr == QLatin1String("UPDATING"))
            return Datum::boolean(trigger.event == 1);
        return Datum::boolean(trigger.event == 2);
    case ExprRes::Kind::SqlFunction:
        return sqlValue(r);
    case ExprRes::Kind::TableMethod:
        return tableMethod(r, nullptr);
    default:
        break;
    }
    return Datum();
}

// SYSDATE, USER, UID without the SQL engine.
Datum Interpreter::sqlValue(const ExprRes& r)
{
    // Chooses by the resolved type: DATE gives the server's current time, NUMBER the user id, and
    // anything else the user name.
    if (r.type && r.type->kind == Type::Kind::Date)
        return Datum::scalar(ora::Value::date(session.server().now()));
    if (r.type && r.type->kind == Type::Kind::Number)
        return number(ora::Value::integer(session.userId()));
    return Datum::scalar(ora::Value::text(session.userName()));
}

// A SQL built-in: compiled as SELECT f(?1, ...) over the argument values and run.
Datum Interpreter::sqlFunction(const CallExpr& e)
{
    // Each non-literal argument is replaced by a quoted name "$A" plus its argument position,
    // bound as a row column, and its name is dropped. For example, SUBSTR('abc', x, 2) becomes
    // SUBSTR('abc', "$A1", 2), with x's value at value index 0.
    std::vector<ora::Value> values;
    std::vector<RowColumn> row;
    auto call = std::make_unique<CallExpr>(e);
    for (size_t i = 0; i < call->args.size(); ++i) {
        // A literal stays as written (EXTRACT's field is one).
        if (e.args[i].value->as<LiteralExpr>())
            continue;
        Datum v = eval(*e.args[i].value);
        // A BOOLEAN cannot be passed into SQL and raises a value error.
        if (v.k == Datum::K::Bool)
            valueError();
        const QString name = QStringLiteral("$A%1").arg(i);
        auto ne = std::make_unique<NameExpr>();
        Ident id;
        id.text = name;
        id.quoted = true;
        ne->name.parts.push_back(id);
        ne->pos = e.args[i].value->pos;
        call->args[i].value = std::move(ne);
        call->args[i].name.reset();
        row.push_back({name, sqlTypeOfValue(v.v), int(values.size())});
        values.push_back(v.v);
    }
    Compiler c(session, session.server().catalog(), unit ? unit->text : QString());
    // The empty resolver means only the $A row columns resolve, not the block's variables; error
    // 904 from compiling then becomes ORA-06550.
    c.setExternalResolver([](const Name&) { return std::optional<ExternalName>(); });
    CompiledQuery q;
    try {
        q = c.compileRowExpressions(row, QString(), {call.get()});
    } catch (const ora::OracleError& err) {
        if (err.code() == 904)
            throw PlsqlException::fromOracle(ora::OracleError(6550, err.message()));
        throw;
    }
    const Session::ReadConnection conn(session);
    try {
        SqliteStmt& st = conn->prepared(q.sql);
        bindParams(st, q.params, {}, values);
        // No row gives NULL; the statement is reset after the first row so its prepared form can
        // be reused.
        if (!st.step())
            return Datum();
        // A condition (REGEXP_LIKE) is a BOOLEAN of PL/SQL's.
        Datum d = q.columns[0].type.kind != SqlType::Kind::Bool ? Datum::scalar(cellValue(st, 0, q.columns[0].type))
                  : st.isNull(0)                                 ? Datum::boolean(std::nullopt)
                                                                 : Datum::boolean(st.columnInt(0) != 0);
        st.reset();
        return d;
    } catch (const SqliteError& err) {
        raiseSqlite(err);
    }
}

Datum Interpreter::evalCall(const ExprRes& r, const Expr& e)
{
    return invoke(*r.call, &e);
}

// ---------------------------------------------------------------------------------------
// Calls

Datum Interpreter::invoke(const CallTarget& call, const Expr* site)
{
    (void)site;
    // The CodeScope lasts for the whole call, native or PL/SQL.
    const Session::CodeScope code(session);
    if (call.native) {
        const NativeRoutine& n = *call.native;
        std::vector<Datum> args(n.params.size());
        for (size_t i = 0; i < n.params.size(); ++i) {
            const Param& p = n.params[i];
            // An OUT argument starts at the parameter type's initial value, an IN OUT reads its
            // target, and an IN is evaluated; an omitted argument takes the native default or
            // stays NULL. Every non-IN argument that was given is written back after the call.
            if (call.args[i]) {
                if (p.mode == ast::Parameter::Mode::Out)
                    args[i] = initialValue(p.type);
                else if (p.mode == ast::Parameter::Mode::InOut)
                    args[i] = read(call.outRefs[i]);
                else
                    args[i] = eval(*call.args[i]);
            } else if (n.defaults[i]) {
                args[i] = Datum::scalar(*n.defaults[i]);
            }
        }
        Datum result = n.run(*this, args);
        for (size_t i = 0; i < n.params.size(); ++i)
            if (n.params[i].mode != ast::Parameter::Mode::In && call.args[i])
                write(call.outRefs[i], args[i]);
        return result;
    }
    // RAISE_APPLICATION_ERROR is handled without a routine. Its code must lie in -20999..-20000,
    // otherwise ORA-21000 is raised. The exception's code is the positive number, so -20001 gives
    // code 20001 with the message text filled in. Only the first two arguments are evaluated.
    if (!call.routine && call.member == QLatin1String("RAISE_APPLICATION_ERROR")) {
        const auto* c = site ? site->as<CallExpr>() : nullptr;
        if (!c)
            ora::raiseError(6550);
        const Datum num = eval(*c->args[0].value);
        const Datum msg = eval(*c->args[1].value);
        const qint64 code = toNumberValue(num, session.dateFormat()).asInteger();
        if (code > -20000 || code < -20999)
            ora::raiseError(21000, {QString::number(code), QString()});
        PlsqlException x;
        x.code = int(-code);
        x.message = ora::errorMessage(x.code, {textOf(msg.v, session.dateFormat())});
        throw x;
    }
    // The routine: local, or of a stored unit loaded now.
    Routine* r = call.routine.get();
    // Holds the loaded unit, or the package body, for the length of the call, since `r` points
    // into it.
    UnitRef keep;
    if (!call.unitName.isEmpty()) {
        std::shared_ptr<const Catalog> cat = session.server().catalog();
        const ObjectMeta* o = cat->mainObject(call.unitOwner, call.unitName);
        if (!o)
            throw PlsqlException::error(6508, {QStringLiteral("%1.%2").arg(call.unitOwner, call.unitName)});
        // For a package, a unit with errors raises ORA-04063, and a missing body or no public
        // routine with this name and overload raises ORA-06508. A standalone unit that is invalid
        // or has no routine raises PLS-00905 inside ORA-06550; otherwise its first routine runs.
        if (o->kind == ObjectKind::Package) {
            keep = loadUnit(session, *o);
            if (!keep || !keep->errors.empty())
                throw PlsqlException::error(4063, {QStringLiteral("package \"%1.%2\"").arg(o->owner, o->name)});
            PackageInstance& p = packageInstance(*this, *keep);
            if (!p.body)
                throw PlsqlException::error(6508, {QStringLiteral("%1.%2").arg(o->owner, o->name)});
            r = nullptr;
            for (const auto& br : p.body->routines)
                if (br->isPublic && br->name == call.member && br->overload == call.overload)
                    r = br.get();
            if (!r)
                throw PlsqlException::error(6508, {QStringLiteral("%1.%2").arg(o->owner, o->name)});
            keep = p.body;
        } else {
            keep = loadUnit(session, *o);
            if (!keep || !keep->errors.empty() || keep->routines.empty())
                throw PlsqlException::error(6550, {QStringLiteral("1"), QStringLiteral("7"),
                                                   QStringLiteral("PLS-00905: object %1.%2 is invalid").arg(o->owner, o->name)});
            r = keep->routines.front().get();
        }
    }
    if (!r)
        ora::raiseError(6508);
    std::vector<Datum> args(r->params.size());
    const CallTarget* target = &call;
    for (size_t i = 0; i < r->params.size(); ++i) {
        const Param& p = r->params[i];
        // Arguments past the end of the call's list count as omitted.
        const sql::Expr* a = i < target->args.size() ? target->args[i] : nullptr;
        if (a) {
            if (p.mode == ast::Parameter::Mode::Out)
                args[i] = initialValue(p.type);
            else if (p.mode == ast::Parameter::Mode::InOut)
                args[i] = read(target->outRefs[i]);
            else
                args[i] = eval(*a);
        } else if (p.defaultValue) {
            // Defaults belong to the called unit.
            Unit* savedUnit = unit;
            // A default is evaluated with the called unit's resolutions, since its expression
            // nodes belong to that unit; `frame` is not changed for it.
            unit = r->unit;
            try {
                args[i] = eval(*p.defaultValue);
            } catch (...) {
                unit = savedUnit;
                throw;
            }
            unit = savedUnit;
        }
        // IN and IN OUT values are converted to the parameter type before the call, so '12' passed
        // to a NUMBER parameter arrives as 12; OUT values stay at their initial value.
        if (p.mode != ast::Parameter::Mode::Out) {
            Datum converted = initialValue(p.type);
            assignTo(converted, p.type, args[i]);
            args[i] = converted;
        }
    }
    // OUT and IN OUT results return through callRoutine's vector, which execBlock's Guard fills
    // from the frame, and are written to their targets in parameter order.
    Datum result = callRoutine(*r, args);
    for (size_t i = 0; i < r->params.size(); ++i)
        if (r->params[i].mode != ast::Parameter::Mode::In && i < target->args.size() && target->args[i])
            write(target->outRefs[i], args[i]);
    return result;
}

Datum Interpreter::callRoutine(Routine& r, std::vector<Datum>& args)
{
    // More than 200 nested calls, or a low stack, raises ORA-06500 with the counter restored.
    if (++callDepth > 200 || stackIsLow()) {
        --callDepth;
        throw PlsqlException::error(6500);
    }
    Session::DefinerScope definer(session, r.unit->kind == Unit::Kind::Block ? QString() : r.unit->owner);
    Unit* savedUnit = unit;
    Frame* savedFrame = frame;
    // The static parent: the declaring frame (same unit), the package's frame, or none.
    Frame* parent = nullptr;
    // A routine of the running unit nests under its declaring frame, found by depth. A
    // package-body routine called from elsewhere nests under the package spec's instance frame, so
    // it sees package variables. Any other routine gets the empty per-thread root.
    if (r.unit == savedUnit && frame) {
        parent = frameAt(r.depth - 1);
    } else if (r.unit->kind == Unit::Kind::PackageBody && r.unit->specUnit) {
        parent = &packageInstance(*this, *r.unit->specUnit).frame;
    } else {
        parent = &emptyRoot();
    }
    unit = r.unit;
    Frame callFrame;
    callFrame.depth = r.depth - 1;
    callFrame.parent = parent;
    // callFrame is used only when no parent frame was found; it gives frameAt a frame at the
    // routine's depth minus one.
    frame = parent ? parent : &callFrame;
    Datum result;
    bool returned = false;
    // execBlock takes this vector for the body's first cells and writes the cells back into it on
    // exit.
    pendingArgs_ = &args;
    try {
        execBlock(*r.body, r.depth);
    } catch (ReturnSignal& ret) {
        // RETURN arrives as a ReturnSignal; hasValue tells RETURN x from a bare RETURN.
        result = ret.value;
        returned = ret.hasValue;
    } catch (PlsqlException& e) {
        // `unit` is still the called routine's unit here, so the line is offset and labelled for
        // the callee before `unit` is restored.
        const int line = e.line + unit->lineOffset;
        if (unit->kind == Unit::Kind::Block)
            e.stack << ora::errorMessage(6512, {QString::number(line)});
        else
            e.stack << ora::errorMessage(6512, {unit->owner, unit->name, QString::number(line)});
        e.located = false;
        unit = savedUnit;
        frame = savedFrame;
        --callDepth;
        throw;
    } catch (...) {
        unit = savedUnit;
        frame = savedFrame;
        --callDepth;
        throw;
    }
    unit = savedUnit;
    frame = savedFrame;
    --callDepth;
    if (r.isFunction) {
        // A function that ends without RETURN x raises ORA-06503; its result is converted to the
        // declared return type.
        if (!returned)
            throw PlsqlException::error(6503);
        Datum converted = initialValue(r.returnType);
        assignTo(converted, r.returnType, result);
        return converted;
    }
    return Datum();
}

// ---------------------------------------------------------------------------------------
// SQL

ora::ExecResult Interpreter::runSql(const SqlInfo& info, std::vector<ora::Bind> extra)
{
    // The statement's binds are the host binds, then the extra ones, then, for CURRENT OF, one
    // carrying the cursor's current rowid.
    std::vector<ora::Bind> binds;
    if (hostBinds)
        binds = *hostBinds;
    for (ora::Bind& b : extra)
        binds.push_back(std::move(b));
    if (!info.currentOf.isEmpty()) {
        Datum c = read(info.currentOfCursor);
        if (!c.cursor || !c.cursor->open)
            ora::raiseError(1001);
        // The bind "$CURRENT_OF_" plus the cursor name carries the rowid of the row last fetched,
        // or NULL when there is none; the cursor must be open (ORA-01001).
        binds.push_back({QStringLiteral("$CURRENT_OF_") + info.currentOf, ora::Type::Varchar2, ora::BindDirection::In,
                         c.cursor->currentRowid.isEmpty() ? ora::Value() : ora::Value::text(c.cursor->currentRowid)});
    }
    // The resolver maps each PL/SQL name in the statement, by source offset, to a bind of the name
    // the compiler chose, and reads the variable's current value. It adds each bind name once to
    // the same vector handed to session.run.
    ExternalScope scope([&](const Name& n) -> std::optional<ExternalName> {
        const auto it = info.names.constFind(n.pos.offset);
        // A name whose offset is not recorded is no PL/SQL name and is left to SQL resolution.
        if (it == info.names.constEnd() || n.pos.offset < 0)
            return std::nullopt;
        const QString name = info.bindNames.value(n.pos.offset);
        ExternalName x;
        x.bind = name;
        Datum v;
        switch (it->kind) {
        case ExprRes::Kind::Value: v = read(it->ref); break;
        case ExprRes::Kind::Bool: v = Datum::boolean(it->boolValue); break;
        case ExprRes::Kind::TableElement: v = element(*it, *info.elements.value(n.pos.offset)); break;
        default: v = attribute(*it); break;
        }
        const TypeRef t = it->type ? it->type : it->ref.type;
        // A resolved type gives the SQL type, otherwise the value does; BOOLEAN values are marked
        // as Bool.
        x.type = t ? t->sqlType() : sqlTypeOfValue(v.v);
        if (v.k == Datum::K::Bool)
            x.type.kind = SqlType::Kind::Bool;
        bool present = false;
        for (const ora::Bind& b : binds)
            present = present || b.name == name;
        if (!present)
            binds.push_back({name, bindTypeOf(v, t), ora::BindDirection::In, v.v});
        return x;
    });
    // Host binds take back the values the statement left in binds of the same name, as after
    // RETURNING INTO :b. The full list stays in lastBinds_ for the caller.
    ora::ExecResult r = session.run(*info.statement, unit->text, binds);
    // Binds of the block the statement set (RETURNING INTO :b).
    if (hostBinds)
        for (ora::Bind& hb : *hostBinds)
            for (const ora::Bind& b : binds)
                if (b.name == hb.name)
                    hb.value = b.value;
    lastBinds_ = std::move(binds);
    return r;
}

std::shared_ptr<CursorState> Interpreter::openCursor(const SqlInfo& info, std::vector<ora::Bind> extra)
{
    ora::ExecResult r = runSql(info, std::move(extra));
    auto c = std::make_shared<CursorState>();
    c->hiddenRowid = info.hiddenRowid;
    // With a hidden rowid the query's last column is the rowid, so it is left out of the visible
    // columns; a statement with no result set still gives an open cursor with no source.
    if (r.cursor) {
        c->infos = r.cursor->columns();
        if (c->hiddenRowid && !c->infos.empty())
            c->infos.pop_back();
        c->source = std::move(r.cursor);
    }
    c->open = true;
    return c;
}

void Interpreter::fetchInto(CursorState& c, const std::vector<Ref>& into, const ast::Statement& st)
{
    (void)st;
    ora::Row row;
    // A fetch past the last row leaves the INTO targets as they were.
    if (!c.next(row))
        return;
    assignRow(row, into);
}

void Interpreter::assignRow(const ora::Row& row, const std::vector<Ref>& into)
{
    // A single record target takes the whole row, which must be exactly as wide as the record
    // (ORA-06504). A target with storage gets the record directly; others go through write.
    if (into.size() == 1 && into[0].type && into[0].type->kind == Type::Kind::Record) {
        const TypeRef& t = into[0].type;
        if (t->fields.size() != row.size())
            ora::raiseError(6504);
        // Each value converted once, to its field's type; the record then takes the place
        // of the target's as it is (the row of a loop's FETCH, so no second conversion).
        Datum rec;
        rec.k = Datum::K::Record;
        rec.rec = std::make_shared<Record>();
        rec.rec->reserve(row.size());
        for (size_t i = 0; i < row.size(); ++i) {
            const TypeRef& field = t->fields[i].type;
            if (field && (field->kind == Type::Kind::Record || field->kind == Type::Kind::Table ||
                          field->kind == Type::Kind::RefCursor)) {
                rec.rec->push_back(initialValue(field));
                assignTo(rec.rec->back(), field, Datum::scalar(row[i]));
            } else {
                rec.rec->push_back(convertScalar(session, Datum::scalar(row[i]), field));
            }
        }
        if (Datum* target = place(into[0]))
            *target = std::move(rec);
        else
            write(into[0], std::move(rec));
        return;
    }
    // Otherwise there is one target per column, counts equal, and each value is converted by
    // write.
    if (into.size() != row.size())
        ora::raiseError(6504);
    for (size_t i = 0; i < row.size(); ++i)
        write(into[i], Datum::scalar(row[i]));
}

// Records the result read by SQL%ROWCOUNT, %FOUND and %NOTFOUND.
void Interpreter::setSqlResult(qint64 rows, bool found)
{
    SessionState& st = sessionState(session);
    st.sqlKnown = true;
    st.sqlRowcount = rows;
    st.sqlFound = found;
}

// ---------------------------------------------------------------------------------------
// Statements

void Interpreter::exec(const ast::Statement& st)
{
    // A cancel request is checked before every statement.
    session.checkCancel();
    try {
        if (stackIsLow())
            throw PlsqlException::error(6500);
        execStatement(st);
    } catch (PlsqlException& e) {
        // The innermost statement an exception passes through sets its line, because `located`
        // then stays true on the way out.
        if (!e.located) {
            e.located = true;
            e.line = st.pos.line;
        }
        throw;
    } catch (const ora::OracleError& e) {
        // Errors of the engine become PlsqlException here, so block handlers only need to catch
        // that type.
        PlsqlException x = PlsqlException::fromOracle(e);
        x.located = true;
        x.line = st.pos.line;
        throw x;
    }
}

void Interpreter::loopBody(const ast::StatementList& body, const ast::Statement& st, bool& stop)
{
    try {
        execList(body);
    } catch (ExitSignal& x) {
        // An unlabelled EXIT ends the innermost loop; a labelled one ends the loop with that label
        // and passes through the inner ones. CONTINUE only ends the current pass.
        if (!x.label.isEmpty() && (!st.label || st.label->text != x.label))
            throw;
        if (!x.isContinue)
            stop = true;
    }
}

void Interpreter::execStatement(const ast::Statement& st)
{
    static const StmtRes noRes;
    const auto found = unit->stmts.constFind(&st);
    const StmtRes& res = found == unit->stmts.constEnd() ? noRes : *found;
    ast::visit(st, [&](const auto& s) { run(s, res); });
}

void Interpreter::run(const ast::NullStatement&, const StmtRes&)
{
}

// target := value: a variable, field or element (t(i) or t(i).field).
void Interpreter::run(const ast::AssignStatement& a, const StmtRes& res)
{
    // The value is evaluated before the element index, so in t(i) := f(), f runs first.
    Datum v = eval(*a.value);
    const ExprRes& tr = resolution(*a.target);
    if (tr.kind == ExprRes::Kind::TableElement) {
        const auto* c = a.target->as<CallExpr>();
        Datum* t = place(tr.ref);
        const QString key = elementKey(*t, tr.ref.type, eval(*c->args[0].value));
        // For a nested table or varray, elementKey has already raised ORA-06531 on a null map, so
        // only an index-by table gets a new map here.
        if (!t->tab)
            t->tab = std::make_shared<Table>();
        if (tr.fieldPath.empty()) {
            assignTo((*t->tab)[key], tr.ref.type->element, v);
            return;
        }
        // t(i).field := ...: a new element starts with all its fields NULL.
        auto it = t->tab->find(key);
        // Assigning one field of a missing element first creates that element with its initial
        // value.
        if (it == t->tab->end())
            it = t->tab->emplace(key, initialValue(tr.ref.type->element)).first;
        assignTo(*fieldOf(&it->second, tr.fieldPath), tr.type, v);
        return;
    }
    write(res.ref, v);
}

// A procedure call, or t.DELETE.
void Interpreter::run(const ast::CallStatement& c, const StmtRes& res)
{
    // A call statement with no call target is a collection method, such as t.DELETE(2).
    if (!res.call) {
        tableMethod(resolution(*c.call), c.call->as<CallExpr>());  // t.DELETE
        return;
    }
    invoke(*res.call, c.call.get());
}

// IF: the first branch whose condition is TRUE, else ELSE.
void Interpreter::run(const ast::IfStatement& i, const StmtRes&)
{
    // Only TRUE picks a branch; NULL counts as FALSE.
    for (const auto& br : i.branches)
        if (condition(*br.condition) == true) {
            execList(br.body);
            return;
        }
    if (i.hasElse)
        execList(i.elseBody);
}

// CASE: the first WHEN equal to the selector (or TRUE without one); no ELSE: ORA-06592.
void Interpreter::run(const ast::CaseStatement& c, const StmtRes&)
{
    Datum sel;
    // The selector is evaluated once, and a NULL selector matches no WHEN.
    if (c.selector)
        sel = eval(*c.selector);
    for (const auto& w : c.whens) {
        bool hit;
        if (c.selector) {
            const auto m = compareData(sel, eval(*w.condition), session.dateFormat());
            hit = m && *m == 0;
        } else {
            hit = condition(*w.condition) == true;
        }
        if (hit) {
            execList(w.body);
            return;
        }
    }
    // No match and no ELSE raises ORA-06592.
    if (!c.hasElse)
        ora::raiseError(6592);
    execList(c.elseBody);
}

// LOOP: the body until EXIT.
void Interpreter::run(const ast::LoopStatement& l, const StmtRes&)
{
    bool stop = false;
    while (!stop) {
        session.checkCancel();
        loopBody(l.body, l, stop);
    }
}

// WHILE: the body while the condition is TRUE.
void Interpreter::run(const ast::WhileStatement& w, const StmtRes&)
{
    bool stop = false;
    // The condition is evaluated again before every pass; NULL or FALSE ends the loop.
    while (!stop && condition(*w.condition) == true) {
        session.checkCancel();
        loopBody(w.body, w, stop);
    }
}

// FOR i IN [REVERSE] lo..hi.
void Interpreter::run(const ast::ForRangeStatement& f, const StmtRes& res)
{
    bool stop = false;
    const Datum lo = eval(*f.low);
    const Datum hi = eval(*f.high);
    // The bounds are evaluated once before the first pass; NULL bounds raise a value error.
    if (lo.isNull() || hi.isNull())
        valueError();
    // The index and its bounds are PLS_INTEGER.
    const qint64 a = plsInteger(toNumberValue(lo, session.dateFormat()));
    const qint64 b = plsInteger(toNumberValue(hi, session.dateFormat()));
    // 5..1 runs no pass, and REVERSE 1..5 counts 5 down to 1; the index is written into its cell
    // at the start of each pass.
    for (qint64 i = f.reverse ? b : a; !stop && (f.reverse ? i >= a : i <= b); f.reverse ? --i : ++i) {
        session.checkCancel();
        *place(res.ref) = Datum::scalar(ora::Value::integer(i));
        loopBody(f.body, f, stop);
    }
}

// FOR r IN cursor | (query): the body once for each row; the cursor is closed however it ends.
void Interpreter::run(const ast::ForCursorStatement& f, const StmtRes& res)
{
    std::shared_ptr<CursorState> c;
    if (f.query) {
        c = openCursor(*res.sql);
    } else {
        // An explicit cursor that is already open raises ORA-06511.
        Datum cur = read(res.ref);
        if (cur.cursor && cur.cursor->open)
            ora::raiseError(6511);
        c = openDeclared(*res.cursor, f.args);
    }
    // The loop's cursor variable holds the cursor, so attributes of it work inside the body.
    Datum* holder = place(res.ref);
    holder->k = Datum::K::Cursor;
    holder->cursor = c;
    try {
        bool stop = false;
        ora::Row row;
        while (!stop) {
            session.checkCancel();
            if (!c->next(row))
                break;
            assignRow(row, res.into);
            loopBody(f.body, f, stop);
        }
    } catch (...) {
        // Closing on any exit, including EXIT and RETURN signals and errors, keeps the loop from
        // leaving its cursor open.
        c->closeCursor();
        throw;
    }
    c->closeCursor();
}

// EXIT and CONTINUE [label] [WHEN condition].
void Interpreter::leaveLoop(const std::optional<sql::Ident>& target, const ExprPtr& when, bool isContinue)
{
    // A WHEN that is NULL or FALSE leaves the loop running.
    if (when && condition(*when) != true)
        return;
    throw ExitSignal{target ? target->text : QString(), isContinue};
}

void Interpreter::run(const ast::ExitStatement& x, const StmtRes&)
{
    leaveLoop(x.target, x.when, false);
}

void Interpreter::run(const ast::ContinueStatement& c, const StmtRes&)
{
    leaveLoop(c.target, c.when, true);
}

// RETURN [value].
void Interpreter::run(const ast::ReturnStatement& r, const StmtRes&)
{
    // The signal is caught by callRoutine, and every block on the way closes through its Guard.
    ReturnSignal sig;
    if (r.value) {
        sig.value = eval(*r.value);
        sig.hasValue = true;
    }
    throw sig;
}

// RAISE exception; RAISE alone again raises the exception being handled.
void Interpreter::run(const ast::RaiseStatement&, const StmtRes& res)
{
    if (res.raise.empty()) {
        // A bare RAISE outside a handler raises ORA-06510. Inside one, it throws a copy of the
        // exception being handled, with a new stack and unlocated, so it is located at the RAISE.
        if (!handling)
            throw PlsqlException::error(6510);
        PlsqlException again = *handling;
        again.stack.clear();
        again.located = false;
        throw again;
    }
    const ExceptionId& id = res.raise.front();
    PlsqlException x;
    x.user = id.user;
    if (id.code) {
        x.code = id.code;
        // Codes 20000..20999 get their message with empty text, other codes their standard
        // message. An exception without a code gets code 1 and is then caught only by its own name
        // or OTHERS.
        x.message = id.code >= 20000 && id.code <= 20999 ? ora::oraMessage(id.code, QString())
                                                         : ora::errorMessage(id.code);
    } else {
        x.code = 1;
        x.message = QStringLiteral("User-Defined Exception");
    }
    throw x;
}

// OPEN cursor [(args)]: ORA-06511 if it is open.
void Interpreter::run(const ast::OpenStatement& o, const StmtRes& res)
{
    Datum cur = read(res.ref);
    // Opening an already open cursor raises ORA-06511; the new state is stored straight into the
    // variable.
    if (cur.cursor && cur.cursor->open)
        ora::raiseError(6511);
    std::shared_ptr<CursorState> c = openDeclared(*res.cursor, o.args);
    Datum* holder = place(res.ref);
    holder->k = Datum::K::Cursor;
    holder->cursor = c;
}

// OPEN cursor FOR query | text [USING ...].
void Interpreter::run(const ast::OpenForStatement& o, const StmtRes& res)
{
    std::shared_ptr<CursorState> c;
    if (o.query) {
        c = openCursor(*res.sql);
    } else {
        // Dynamic text is trimmed and its USING values are all IN.
        const QString text = textOf(eval(*o.dynamicText).v, session.dateFormat()).trimmed();
        std::vector<Datum> args;
        for (const ExprPtr& a : o.usingArgs)
            args.push_back(eval(*a));
        ora::ExecResult r = runDynamic(text, args, nullptr);
        c = std::make_shared<CursorState>();
        if (r.cursor) {
            c->infos = r.cursor->columns();
            c->source = std::move(r.cursor);
        }
        c->open = true;
    }
    Datum d;
    d.k = Datum::K::Cursor;
    d.cursor = c;
    // Stored through write, so a cursor variable that is a host bind hands the cursor to the
    // client and marks it shared. A cursor the variable held before is replaced, not closed here.
    write(res.ref, d);
}

// FETCH cursor INTO ... (also BULK COLLECT INTO ... LIMIT n).
void Interpreter::run(const ast::FetchStatement& f, const StmtRes& res)
{
    Datum cur = read(res.ref);
    if (!cur.cursor || !cur.cursor->open)
        ora::raiseError(1001);
    if (f.bulkCollect) {
        // FETCH ... BULK COLLECT INTO ... [LIMIT n]: the next n rows (all that are left).
        qint64 limit = -1;
        if (f.limit) {
            const Datum l = eval(*f.limit);
            // A LIMIT that is NULL or below 1 raises a value error. With 10 rows left and LIMIT 4,
            // fetches return 4, 4, 2 and then empty collections.
            if (l.isNull())
                valueError();
            limit = plsInteger(toNumberValue(l, session.dateFormat()));
            if (limit < 1)
                valueError();
        }
        std::vector<ora::Row> rows;
        ora::Row row;
        while ((limit < 0 || qint64(rows.size()) < limit) && cur.cursor->next(row))
            rows.push_back(std::move(row));
        bulkInto(rows, res.into);
        return;
    }
    fetchInto(*cur.cursor, res.into, f);
}

// CLOSE cursor: ORA-01001 if it is not open.
void Interpreter::run(const ast::CloseStatement&, const StmtRes& res)
{
    Datum cur = read(res.ref);
    // Closing a cursor that is not open raises ORA-01001.
    if (!cur.cursor || !cur.cursor->open)
        ora::raiseError(1001);
    cur.cursor->closeCursor();
}

// EXECUTE IMMEDIATE text [INTO ...] [USING ...]: OUT and IN OUT binds are written back.
void Interpreter::run(const ast::ExecuteImmediateStatement& x, const StmtRes& res)
{
    QString text = textOf(eval(*x.text).v, session.dateFormat()).trimmed();
    std::vector<Datum> args;
    for (size_t i = 0; i < x.usingArgs.size(); ++i) {
        // OUT arguments start as NULL and IN OUT ones with their target's value; after the run,
        // every non-IN argument is written back from the returned binds by position.
        if (x.usingArgs[i].mode == ast::Parameter::Mode::Out)
            args.push_back(Datum());
        else if (x.usingArgs[i].mode == ast::Parameter::Mode::InOut)
            args.push_back(read(res.usingArgs[i].ref));
        else
            args.push_back(eval(*x.usingArgs[i].value));
    }
    std::vector<ora::Bind> out;
    ora::ExecResult r = runDynamic(text, args, &out);
    for (size_t i = 0; i < x.usingArgs.size() && i < out.size(); ++i)
        if (x.usingArgs[i].mode != ast::Parameter::Mode::In)
            write(res.usingArgs[i].ref, out[i].type == ora::Type::Cursor ? cursorDatum(out[i].value)
                                                                           : Datum::scalar(out[i].value));
    if (!res.into.empty()) {
        // INTO needs a query (ORA-01007); two rows are fetched at most, just enough to tell one
        // row from too many.
        if (!r.cursor)
            ora::raiseError(1007);
        std::vector<ora::Row> rows;
        r.cursor->fetch(2, rows);
        if (rows.empty()) {
            setSqlResult(0, false);
            ora::raiseError(1403);
        }
        if (rows.size() > 1)
            ora::raiseError(1422);
        setSqlResult(1, true);
        assignRow(rows[0], res.into);
    } else if (r.kind == ora::ExecResult::Kind::Dml) {
        setSqlResult(r.rowsProcessed, r.rowsProcessed > 0);
    }
}

// INSERT, UPDATE, DELETE, MERGE (RETURNING ... INTO), COMMIT, ROLLBACK ... of a block.
void Interpreter::run(const ast::SqlStatement& q, const StmtRes& res)
{
    const sql::StatementKind kind = q.statement->kind;
    // Inside a trigger, COMMIT and ROLLBACK raise ORA-04092.
    if (trigger.table && (kind == sql::StatementKind::Commit || kind == sql::StatementKind::Rollback))
        ora::raiseError(4092, {kind == sql::StatementKind::Commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")});
    std::vector<ora::Bind> extra;
    // Each RETURNING INTO target gets an OUT bind named "$R" plus its position; after the run, the
    // values are read back from lastBinds_.
    for (size_t i = 0; i < res.into.size(); ++i)
        extra.push_back({QStringLiteral("$R%1").arg(i), res.into[i].type ? res.into[i].type->oraType() : ora::Type::Varchar2,
                         ora::BindDirection::Out, ora::Value()});
    ora::ExecResult r = runSql(*res.sql, std::move(extra));
    if (kind == sql::StatementKind::Insert || kind == sql::StatementKind::Update || kind == sql::StatementKind::Delete
        || kind == sql::StatementKind::Merge) {
        setSqlResult(r.rowsProcessed, r.rowsProcessed > 0);
        for (size_t i = 0; i < res.into.size(); ++i)
            for (const ora::Bind& b : lastBinds_)
                if (b.name == QStringLiteral("$R%1").arg(i))
                    write(res.into[i], Datum::scalar(b.value));
    }
}

// SELECT ... INTO: exactly one row (ORA-01403, ORA-01422); BULK COLLECT INTO: every row.
void Interpreter::run(const ast::SelectIntoStatement& s, const StmtRes& res)
{
    // BULK COLLECT reads in batches of 500, checking for cancel between them; a plain INTO fetches
    // at most two rows, enough to detect too many.
    ora::ExecResult r = runSql(*res.sql);
    const bool bulk = s.bulkCollect;
    std::vector<ora::Row> rows;
    if (r.cursor) {
        if (bulk)
            while (r.cursor->fetch(500, rows))
                session.checkCancel();
        else
            r.cursor->fetch(2, rows);
        r.cursor->close();
    }
    if (bulk) {
        // SELECT ... BULK COLLECT INTO: every row; none leaves the collections empty
        // (no NO_DATA_FOUND).
        if (res.sql->hiddenRowid)
            for (ora::Row& row : rows)
                if (!row.empty())
                    row.pop_back();
        bulkInto(rows, res.into);
        setSqlResult(qint64(rows.size()), !rows.empty());
        return;
    }
    if (rows.empty()) {
        setSqlResult(0, false);
        ora::raiseError(1403);
    }
    if (rows.size() > 1) {
        // SQL%ROWCOUNT shows 2 when more than one row was found.
        setSqlResult(2, true);
        ora::raiseError(1422);
    }
    setSqlResult(1, true);
    ora::Row row = rows[0];
    // The hidden rowid is the row's last column and is not assigned to any target.
    if (res.sql->hiddenRowid && !row.empty())
        row.pop_back();
    assignRow(row, res.into);
}

void Interpreter::run(const ast::BlockStatement& b, const StmtRes&)
{
    execBlock(*b.block, unit->blocks.value(b.block.get()).depth);
}

void Interpreter::run(const ast::GotoStatement& g, const StmtRes&)
{
    // GOTO always fails, at its own position, with PLS-00375 inside ORA-06550.
    ora::raiseError(6550, {QString::number(g.pos.line), QString::number(g.pos.column),
                           QStringLiteral("PLS-00375: illegal GOTO statement")});
}

// FORALL: the statement once for each index, in order; SQL%ROWCOUNT the rows of all,
// SQL%BULK_ROWCOUNT(i) those of index i. An error ends it (what the earlier indexes did
// stays), or under SAVE EXCEPTIONS is kept in SQL%BULK_EXCEPTIONS with its iteration and
// the others run; then ORA-24381.
void Interpreter::run(const ast::ForAllStatement& f, const StmtRes& res)
{
    // Bounds and VALUES OF elements must be non-NULL integers, converted to PLS_INTEGER.
    auto whole = [&](const Datum& d) {
        if (d.isNull())
            valueError();
        return plsInteger(toNumberValue(d, session.dateFormat()));
    };
    std::vector<qint64> indexes;
    // INDICES OF takes the collection's keys and VALUES OF its element values, both in key order,
    // filtered by the optional bounds, which default to the whole qint64 range. Otherwise lo..hi
    // gives every integer between them, none when hi < lo. The list is complete before the first
    // run.
    if (f.indicesOf || f.valuesOf) {
        const ExprRes& cr = resolution(f.indicesOf ? *f.indicesOf : *f.valuesOf);
        const Datum c = read(cr.ref);
        if (!c.tab)
            ora::raiseError(6531);
        const qint64 lo = f.low ? whole(eval(*f.low)) : std::numeric_limits<qint64>::min();
        const qint64 hi = f.high ? whole(eval(*f.high)) : std::numeric_limits<qint64>::max();
        for (const auto& [key, value] : *c.tab) {
            const qint64 i = f.indicesOf ? keyValue(key, cr.ref.type).v.asInteger() : whole(value);
            if (i >= lo && i <= hi)
                indexes.push_back(i);
        }
    } else {
        const qint64 lo = whole(eval(*f.low));
        const qint64 hi = whole(eval(*f.high));
        for (qint64 i = lo; i <= hi; ++i)
            indexes.push_back(i);
    }
    SessionState& state = sessionState(session);
    // Each FORALL starts with empty bulk results, so the attributes show only this statement.
    state.bulkRowcount.clear();
    state.bulkExceptions.clear();
    qint64 total = 0;
    for (size_t n = 0; n < indexes.size(); ++n) {
        session.checkCancel();
        *place(res.ref) = Datum::scalar(ora::Value::integer(indexes[n]));
        state.sqlRowcount = 0;  // a dynamic statement that is no DML counts no rows
        int code = 0;
        try {
            execStatement(*f.statement);
        } catch (const ora::OracleError& e) {
            // Without SAVE EXCEPTIONS the first error ends the FORALL; cancellation (1013) and
            // user-defined exceptions always end it.
            if (!f.saveExceptions || e.code() == 1013)
                throw;
            code = e.code();
        } catch (const PlsqlException& e) {
            if (!f.saveExceptions || e.user)
                throw;
            code = e.code;
        }
        if (code) {
            state.bulkRowcount[indexes[n]] = 0;
            // The saved iteration is the position in the index list, not the index: with indexes
            // 5, 7, 9 and an error at 7, the entry is (2, code), and BULK_ROWCOUNT(7) is 0.
            state.bulkExceptions.emplace_back(qint64(n + 1), code);
            continue;
        }
        // Counts add up, so an index that VALUES OF lists twice sums both runs.
        state.bulkRowcount[indexes[n]] += state.sqlRowcount;
        total += state.sqlRowcount;
    }
    setSqlResult(total, total > 0);
    // The other runs have all finished before ORA-24381 reports the saved errors.
    if (!state.bulkExceptions.empty())
        ora::raiseError(24381);
}

Datum Interpreter::cursorDatum(const ora::Value& v)
{
    Datum d;
    d.k = Datum::K::Cursor;
    // A cursor of the interpreter keeps its state, shared with the value. An engine cursor gets a
    // new open wrapper it can be fetched through. A value without a cursor gives a cursor datum
    // with no state.
    if (auto c = std::dynamic_pointer_cast<CursorState>(v.asCursor())) {
        d.cursor = c;
    } else if (auto bc = v.asCursor()) {
        // A cursor of the engine: wrapped so PL/SQL can fetch from it.
        auto w = std::make_shared<CursorState>();
        w->infos = bc->columns();
        w->source = std::make_unique<SharedCursor>(bc);
        w->open = true;
        d.cursor = w;
    }
    return d;
}

// BULK COLLECT: rows into collections numbered from 1 (what they held before is gone):
// one collection of records or of one column, or a collection per column.
void Interpreter::bulkInto(const std::vector<ora::Row>& rows, const std::vector<Ref>& into)
{
    // Records mode applies when the only target is a collection of records: each row then becomes
    // one element. Otherwise column j fills target j.
    const bool records = into.size() == 1 && into[0].type && into[0].type->element
                         && into[0].type->element->kind == Type::Kind::Record;
    const size_t wanted = records ? into[0].type->element->fields.size() : into.size();
    // Only the first row's width is checked against the targets (ORA-06504).
    if (!rows.empty() && rows[0].size() != wanted)
        ora::raiseError(6504);
    for (size_t j = 0; j < into.size(); ++j) {
        const TypeRef& type = into[j].type;
        // More rows than a varray's limit raise ORA-06532. Each target is replaced by a new
        // collection with keys 1..n and extent n; no rows give empty collections.
        if (type && type->collection == Type::Collection::Varray && qint64(rows.size()) > type->limit)
            ora::raiseError(6532);
        const TypeRef element = type ? type->element : nullptr;
        Datum t = emptyCollection();
        for (const ora::Row& row : rows) {
            Datum el = records ? rowDatum(row, element) : rowDatum(ora::Row{row[j]}, element);
            t.tab->emplace_hint(t.tab->end(), indexKey(++t.extent), std::move(el));
        }
        write(into[j], std::move(t));
    }
}

Datum Interpreter::rowDatum(const ora::Row& row, const TypeRef& t)
{
    // Record fields are converted one by one, extra values ignored; a scalar element takes the
    // first value, or NULL for an empty row.
    if (t && t->kind == Type::Kind::Record) {
        Datum rec = initialValue(t);
        for (size_t i = 0; i < row.size() && i < t->fields.size(); ++i)
            assignTo((*rec.rec)[i], t->fields[i].type, Datum::scalar(row[i]));
        return rec;
    }
    Datum d;
    assignTo(d, t, Datum::scalar(row.empty() ? ora::Value() : row[0]));
    return d;
}

std::shared_ptr<CursorState> Interpreter::openDeclared(const CursorDecl& decl, const std::vector<CallArg>& args)
{
    // A cursor declaration without a query raises ORA-06508.
    if (!decl.sql)
        ora::raiseError(6508);
    // Parameters: positional or named, defaults.
    for (size_t i = 0; i < decl.params.size(); ++i) {
        const sql::Expr* a = nullptr;
        size_t pos = 0;
        for (const CallArg& x : args) {
            // A named argument matches by parameter name, an unnamed one by its position among
            // unnamed arguments, so in c(1, p3 => 5), 1 goes to the first parameter. The loop does
            // not stop, so a later match wins.
            if (x.name ? x.name->text == decl.params[i].name : pos == i)
                a = x.value.get();
            if (!x.name)
                ++pos;
        }
        Datum v;
        if (a)
            v = eval(*a);
        else if (decl.params[i].defaultValue)
            v = eval(*decl.params[i].defaultValue);
        // A parameter with neither an argument nor a default is written as NULL. The values are
        // written before the query opens, so its binds read them.
        write(decl.paramRefs[i], v);
    }
    return openCursor(*decl.sql);
}

// EXECUTE IMMEDIATE and OPEN FOR a text: the text's placeholders take the USING values
// in order; a PL/SQL block gives its OUT values back in `out`.
ora::ExecResult Interpreter::runDynamic(QString text, const std::vector<Datum>& args, std::vector<ora::Bind>* out)
{
    // A SQL statement may not end with ";" (ORA-00911); a block or a PL/SQL unit ends
    // with its own. The text of a unit has no placeholders (a trigger's :NEW is its own).
    StatementPtr parsed = parseStatement(text);
    std::vector<ora::Bind> binds;
    QStringList names;
    // Placeholders are counted in order of first appearance, repeats ignoring case, so ":a + :b +
    // :A" needs two USING values; surplus values are ignored and too few raise ORA-01008.
    if (parsed->kind != StatementKind::CreatePlsql)
        for (const Token& t : tokenize(text))
            if (t.is(TokenType::Bind) && !names.contains(t.text, Qt::CaseInsensitive))
                names << t.text;
    if (args.size() < size_t(names.size()))
        ora::raiseError(1008);
    for (int i = 0; i < names.size(); ++i) {
        const Datum& v = args[size_t(i)];
        ora::Bind b;
        b.name = names[i];
        // Every placeholder is bound IN OUT, so a PL/SQL block can return values; a cursor
        // argument binds with the cursor type and no value.
        b.direction = ora::BindDirection::InOut;
        if (v.k == Datum::K::Cursor) {
            b.type = ora::Type::Cursor;
        } else {
            b.type = bindTypeOf(v, nullptr);
            b.value = v.v;
        }
        binds.push_back(b);
    }
    // The empty resolver keeps the dynamic text from resolving names as the enclosing block's
    // variables while it runs.
    ExternalScope none{ExternalResolver()};
    ora::ExecResult r = session.run(*parsed, text, binds);
    if (out)
        *out = binds;
    return r;
}

}  // namespace sim::pl
