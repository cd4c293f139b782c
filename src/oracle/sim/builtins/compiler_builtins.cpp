// Built-in SQL functions compiled from a table: each name has its arity and a compiler
// that turns the arguments' values into the SQL that computes the function.
#include "oracle/sim/compiler/compiler_p.h"

namespace sim {

using namespace sql;
using K = SqlType::Kind;

struct Compiler::Impl::Builtin {
    int min;
    int max;
    void (*compile)(BuiltinCall& call);
};

// One call being compiled: the arguments' values and the result taking shape.
struct Compiler::Impl::BuiltinCall {
    Impl& impl;
    const CallExpr& e;
    const std::vector<CExpr>& a;
    CExpr& r;

    CExpr num(size_t i) const { return impl.toNumber(a[i], e.args[i].value->pos); }
    CExpr txt(size_t i) const { return impl.toText(a[i]); }
    // fn(args...) of SQLite's (the ora_* functions of sqlfunctions.h and sqlregexp.h).
    void sql(const QString& fn, SqlType type, const std::vector<CExpr>& xs) const
    {
        QStringList s;
        for (const CExpr& x : xs)
            s << x.sql;
        r.sql = QStringLiteral("%1(%2)").arg(fn, s.join(QLatin1Char(',')));
        r.type = type;
    }
    // The texts of the arguments, the numbers from `firstNumber` on up to `lastNumber`.
    std::vector<CExpr> args(size_t firstNumber, size_t lastNumber) const
    {
        std::vector<CExpr> xs;
        for (size_t i = 0; i < a.size(); ++i)
            xs.push_back(i >= firstNumber && i <= lastNumber ? num(i) : txt(i));
        return xs;
    }
};

namespace {

using Call = Compiler::Impl::BuiltinCall;

// REGEXP_LIKE(source, pattern [, match]): a condition.
void regexpLike(Call& c)
{
    c.sql(QStringLiteral("ora_regexp_like"), SqlType{}, c.args(99, 99));
    c.r.type.kind = K::Bool;
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match]]])
void regexpSubstr(Call& c)
{
    c.sql(QStringLiteral("ora_regexp_substr"), SqlType::text(std::max(1, c.txt(0).type.length)), c.args(2, 3));
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return option [, match]]]])
void regexpInstr(Call& c) { c.sql(QStringLiteral("ora_regexp_instr"), SqlType::number(), c.args(2, 4)); }

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match]]]])
void regexpReplace(Call& c) { c.sql(QStringLiteral("ora_regexp_replace"), SqlType::text(4000), c.args(3, 4)); }

// EXTRACT(field FROM date): the parser hands the field over as a text literal. The
// server's dates carry no time zone (a TIMESTAMP is held as a DATE), so the fields of the
// time of day are read from any date and the time zone fields are refused.
void extract(Call& c)
{
    static const QHash<QString, QString> formats = {
        {QStringLiteral("YEAR"), QStringLiteral("'YYYY'")}, {QStringLiteral("MONTH"), QStringLiteral("'MM'")},
        {QStringLiteral("DAY"), QStringLiteral("'DD'")},     {QStringLiteral("HOUR"), QStringLiteral("'HH24'")},
        {QStringLiteral("MINUTE"), QStringLiteral("'MI'")},  {QStringLiteral("SECOND"), QStringLiteral("'SS'")},
    };
    const auto* field = c.e.args[0].value->as<LiteralExpr>();
    const QString format = field ? formats.value(field->value) : QString();
    if (format.isEmpty())
        c.impl.fail(30076, c.e.args[0].value->pos);
    const CExpr date = c.impl.toDate(c.a[1], c.e.args[1].value->pos);
    c.r.sql = QStringLiteral("ora_num(ora_datetext(%1,%2))").arg(date.sql, format);
    c.r.type = SqlType::number();
}

const QHash<QString, Compiler::Impl::Builtin>& builtins()
{
    static const QHash<QString, Compiler::Impl::Builtin> table = {
        {QStringLiteral("REGEXP_LIKE"), {2, 3, regexpLike}},
        {QStringLiteral("REGEXP_SUBSTR"), {2, 5, regexpSubstr}},
        {QStringLiteral("REGEXP_INSTR"), {2, 6, regexpInstr}},
        {QStringLiteral("REGEXP_REPLACE"), {2, 6, regexpReplace}},
        {QStringLiteral("EXTRACT"), {2, 2, extract}},
    };
    return table;
}

}  // namespace

const Compiler::Impl::Builtin* Compiler::Impl::builtin(const QString& name)
{
    const auto& table = builtins();
    const auto it = table.constFind(name);
    return it == table.constEnd() ? nullptr : &*it;
}

CExpr Compiler::Impl::builtinCall(const Builtin& b, const CallExpr& e, Level& lv)
{
    if (int(e.args.size()) < b.min || int(e.args.size()) > b.max || e.star)
        fail(909, e.pos);
    CExpr r;
    r.constant = true;
    const std::vector<CExpr> a = argumentValues(e, lv, r);
    BuiltinCall call{*this, e, a, r};
    b.compile(call);
    finishComposite(r, lv);
    return r;
}

}  // namespace sim
