// Oracle's built-in scalar SQL functions compiled from a table: each name has its arity
// and a compiler that turns the arguments' values into the SQL that computes the
// function (mostly a call of one of the ora_* functions of sqlfunctions.h and sqlregexp.h).
#include "oracle/sim/compiler/compiler_p.h"

namespace sim {

using namespace sql;
using K = SqlType::Kind;

struct Compiler::Impl::Builtin {
    int min;
    int max;
    void (*compile)(BuiltinCall& call);
    // For `plain`: the SQLite function, its result's type and how each argument goes in
    // (see BuiltinCall::args).
    const char* function = nullptr;
    SqlType type = SqlType();
    const char* kinds = "";
};

// One call being compiled: the arguments' values and the result taking shape.
struct Compiler::Impl::BuiltinCall {
    const Builtin& b;
    Impl& impl;
    const CallExpr& e;
    const std::vector<CExpr>& a;
    CExpr& r;

    const Pos& pos(size_t i) const { return e.args[i].value->pos; }
    CExpr num(size_t i) const { return impl.toNumber(a[i], pos(i)); }
    CExpr txt(size_t i) const { return impl.toText(a[i]); }
    // The function's name in small letters after "ora_": its SQLite function.
    QString oraName() const { return QStringLiteral("ora_") + e.name.last().text.toLower(); }
    // The arguments there are, converted as `kinds` says of each place: t text,
    // n number, d date (at the call's place), v as it is; those past `kinds` are left out.
    std::vector<CExpr> args(const char* kinds) const
    {
        std::vector<CExpr> xs;
        for (size_t i = 0; i < a.size() && kinds[i]; ++i)
            switch (kinds[i]) {
            case 't': xs.push_back(txt(i)); break;
            case 'n': xs.push_back(num(i)); break;
            case 'd': xs.push_back(impl.toDate(a[i], e.pos)); break;
            default: xs.push_back(a[i]); break;
            }
        return xs;
    }
    // fn(xs...) of SQLite's, of the given type.
    void sql(const QString& fn, SqlType type, const std::vector<CExpr>& xs) const
    {
        QStringList s;
        for (const CExpr& x : xs)
            s << x.sql;
        r.sql = QStringLiteral("%1(%2)").arg(fn, s.join(QLatin1Char(',')));
        r.type = type;
    }
    // The value of an expression as it is, of the given type.
    void same(const CExpr& x, SqlType type) const
    {
        r.sql = x.sql;
        r.type = type;
    }
};

namespace {

using Call = Compiler::Impl::BuiltinCall;

// NVL, COALESCE and NULLIF: the arguments in the type of the first one not NULL.
void firstNotNull(Call& c)
{
    SqlType t;
    for (const CExpr& x : c.a)
        if (t.kind == K::Null)
            t = x.type;
    std::vector<CExpr> xs;
    for (size_t i = 0; i < c.a.size(); ++i)
        xs.push_back(c.impl.convertTo(c.a[i], t, c.pos(i)));
    c.sql(QLatin1String(c.b.function), t, xs);
    if (t.kind == K::Text)
        c.r.type.isChar = false;
}

void nvl2(Call& c)
{
    const SqlType t = c.a[1].type.kind != K::Null ? c.a[1].type : c.a[2].type;
    c.r.sql = QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)")
                  .arg(c.a[0].sql, c.impl.convertTo(c.a[1], t, c.e.pos).sql, c.impl.convertTo(c.a[2], t, c.e.pos).sql);
    c.r.type = t;
}

// DECODE(x, search, result, ..., [default]): each search compared with x in x's kind.
void decode(Call& c)
{
    const CExpr& x = c.a[0];
    SqlType t = c.a[2].type;
    if (t.kind == K::Null)
        t = SqlType::text();
    QString sql = QStringLiteral("(CASE");
    size_t i = 1;
    for (; i + 1 < c.a.size(); i += 2) {
        CExpr s = c.a[i];
        if (x.type.kind == K::Number && s.type.isTextual())
            s = c.impl.toNumber(s, c.pos(i));
        else if (x.type.kind == K::Date && s.type.isTextual())
            s = c.impl.toDate(s, c.pos(i));
        else if (x.type.isTextual() && (s.type.kind == K::Number || s.type.kind == K::Date))
            s = c.impl.toText(s);
        CExpr xv = x;
        if (x.type.isTextual() && s.type.kind == K::Number)
            xv = c.impl.toNumber(x, c.pos(0));
        sql += QStringLiteral(" WHEN %1 IS %2 THEN %3").arg(xv.sql, s.sql, c.impl.convertTo(c.a[i + 1], t, c.pos(i + 1)).sql);
    }
    if (i < c.a.size())
        sql += QStringLiteral(" ELSE ") + c.impl.convertTo(c.a[i], t, c.pos(i)).sql;
    c.r.sql = sql + QStringLiteral(" END)");
    c.r.type = t;
    c.r.type.isChar = false;
}

// GREATEST and LEAST: the arguments in the type of the first.
void extreme(Call& c)
{
    const SqlType t = c.a[0].type;
    if (c.a.size() == 1) {
        c.same(c.a[0], t);
        return;
    }
    std::vector<CExpr> xs;
    for (size_t i = 0; i < c.a.size(); ++i)
        xs.push_back(c.impl.convertTo(c.a[i], t, c.pos(i)));
    c.sql(QLatin1String(c.b.function), t, xs);
}

// ABS, MOD, POWER, ...: ora_<name> of the arguments as numbers.
void numeric(Call& c) { c.sql(c.oraName(), SqlType::number(), c.args("nn")); }

// ROUND and TRUNC of a date (to a format's unit) or of a number (to a number of places).
void roundOrTrunc(Call& c)
{
    if (c.a[0].type.kind == K::Date)
        c.sql(c.oraName() + QStringLiteral("_date"), SqlType::date(), c.args("vt"));
    else
        c.sql(c.oraName(), SqlType::number(), c.args("nn"));
}

void toNumber(Call& c)
{
    if (c.a[0].type.kind == K::Number && c.a.size() == 1)
        c.r.sql = c.a[0].sql;
    else if (c.a.size() == 1)
        c.r.sql = QStringLiteral("ora_num(%1)").arg(c.txt(0).sql);
    else
        c.r.sql = QStringLiteral("ora_to_number(%1,%2)").arg(c.txt(0).sql, c.txt(1).sql);
    c.r.type = SqlType::number();
}

// TO_CHAR and TO_NCHAR of a number or a date (in a format), or of a text.
void toChar(Call& c)
{
    if (c.a[0].type.kind == K::Number) {
        c.sql(c.a.size() > 1 ? QStringLiteral("ora_to_char_num") : QStringLiteral("ora_text"), SqlType::text(64), c.args("vt"));
    } else if (c.a[0].type.kind == K::Date) {
        c.sql(QStringLiteral("ora_datetext"), SqlType::text(75), c.args("vt"));
    } else {
        c.same(c.txt(0), c.txt(0).type);
        c.r.type.isChar = false;
    }
}

// UPPER, LOWER, INITCAP and their NLS_ forms (whose language argument changes nothing).
void letterCase(Call& c)
{
    SqlType t = c.txt(0).type;
    if (t.kind == K::Null)
        t = SqlType::text();
    c.sql(QLatin1String(c.b.function), t, c.args("t"));
}

// LTRIM, RTRIM and TRIM: the text's type, of varying length.
void trim(Call& c)
{
    SqlType t = c.txt(0).type;
    t.isChar = false;
    c.sql(c.oraName(), t, c.args("tt"));
}

// The SQLite function of the table's entry over the arguments converted as it says.
void plain(Call& c) { c.sql(QLatin1String(c.b.function), c.b.type, c.args(c.b.kinds)); }

// SUBSTR, SUBSTRB and REGEXP_SUBSTR: a text no longer than the source.
void substr(Call& c) { c.sql(QLatin1String(c.b.function), SqlType::text(std::max(1, c.txt(0).type.length)), c.args(c.b.kinds)); }

// TRANSLATE: the source's type.
void translate(Call& c) { c.sql(QStringLiteral("ora_translate"), c.txt(0).type, c.args("ttt")); }

// VSIZE: the bytes of a number as it is, of anything else as text.
void vsize(Call& c) { c.sql(QStringLiteral("ora_vsize"), SqlType::number(), c.args(c.a[0].type.kind == K::Number ? "v" : "t")); }

// The first argument as text, of the entry's type (else of the text's).
void sameText(Call& c) { c.same(c.txt(0), c.b.type.kind != K::Null ? c.b.type : c.txt(0).type); }

void emptyBlob(Call& c)
{
    c.r.sql = QStringLiteral("X''");
    c.r.type = SqlType::of(ora::Type::Blob);
}

void emptyClob(Call& c)
{
    c.r.sql = QStringLiteral("NULL");
    c.r.type = SqlType::of(ora::Type::Clob);
}

void sysGuid(Call& c)
{
    c.r.sql = QStringLiteral("randomblob(16)");
    c.r.type = SqlType::of(ora::Type::Raw);
    c.r.constant = false;
}

void chartorowid(Call& c)
{
    c.r.sql = c.txt(0).sql;
    c.r.type.kind = K::Rowid;
    c.r.type.length = 18;
}

// REGEXP_LIKE(source, pattern [, match]): a condition.
void regexpLike(Call& c)
{
    c.sql(QStringLiteral("ora_regexp_like"), SqlType{}, c.args("ttt"));
    c.r.type.kind = K::Bool;
}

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
        c.impl.fail(30076, c.pos(0));
    const CExpr date = c.impl.toDate(c.a[1], c.pos(1));
    c.r.sql = QStringLiteral("ora_num(ora_datetext(%1,%2))").arg(date.sql, format);
    c.r.type = SqlType::number();
}


const QHash<QString, Compiler::Impl::Builtin>& builtins()
{
    using T = SqlType;
    static const QHash<QString, Compiler::Impl::Builtin> table = {
        // NULL handling and choice.
        {QStringLiteral("NVL"), {2, 2, firstNotNull, "ora_nvl"}},
        {QStringLiteral("COALESCE"), {2, 99, firstNotNull, "coalesce"}},
        {QStringLiteral("NULLIF"), {2, 2, firstNotNull, "nullif"}},
        {QStringLiteral("NVL2"), {3, 3, nvl2}},
        {QStringLiteral("DECODE"), {3, 255, decode}},
        {QStringLiteral("GREATEST"), {1, 99, extreme, "max"}},
        {QStringLiteral("LEAST"), {1, 99, extreme, "min"}},
        // Numbers.
        {QStringLiteral("ABS"), {1, 1, numeric}},
        {QStringLiteral("SIGN"), {1, 1, numeric}},
        {QStringLiteral("CEIL"), {1, 1, numeric}},
        {QStringLiteral("FLOOR"), {1, 1, numeric}},
        {QStringLiteral("SQRT"), {1, 1, numeric}},
        {QStringLiteral("EXP"), {1, 1, numeric}},
        {QStringLiteral("LN"), {1, 1, numeric}},
        {QStringLiteral("LOG"), {2, 2, numeric}},
        {QStringLiteral("MOD"), {2, 2, numeric}},
        {QStringLiteral("REMAINDER"), {2, 2, numeric}},
        {QStringLiteral("POWER"), {2, 2, numeric}},
        {QStringLiteral("BITAND"), {2, 2, numeric}},
        {QStringLiteral("ROUND"), {1, 2, roundOrTrunc}},
        {QStringLiteral("TRUNC"), {1, 2, roundOrTrunc}},
        {QStringLiteral("NANVL"), {2, 2, [](Call& c) { c.same(c.num(0), SqlType::number()); }}},
        // Conversions.
        {QStringLiteral("TO_NUMBER"), {1, 3, toNumber}},
        {QStringLiteral("TO_CHAR"), {1, 3, toChar}},
        {QStringLiteral("TO_NCHAR"), {1, 3, toChar}},
        {QStringLiteral("TO_DATE"), {1, 3, plain, "ora_todate", T::date(), "tt"}},
        {QStringLiteral("TO_CLOB"), {1, 1, sameText, nullptr, T::of(ora::Type::Clob)}},
        {QStringLiteral("TO_SINGLE_BYTE"), {1, 1, sameText}},
        {QStringLiteral("TO_MULTI_BYTE"), {1, 1, sameText}},
        {QStringLiteral("ROWIDTOCHAR"), {1, 1, sameText, nullptr, T::text(18)}},
        {QStringLiteral("CHARTOROWID"), {1, 1, chartorowid}},
        {QStringLiteral("RAWTOHEX"), {1, 1, plain, "hex", T::text(4000), "v"}},
        {QStringLiteral("HEXTORAW"), {1, 1, plain, "ora_hextoraw", T::of(ora::Type::Raw), "t"}},
        // Characters.
        {QStringLiteral("LENGTH"), {1, 1, plain, "ora_length", T::number(), "t"}},
        {QStringLiteral("LENGTHB"), {1, 1, plain, "ora_length", T::number(), "t"}},
        {QStringLiteral("SUBSTR"), {2, 3, substr, "ora_substr", T(), "tnn"}},
        {QStringLiteral("SUBSTRB"), {2, 3, substr, "ora_substr", T(), "tnn"}},
        {QStringLiteral("INSTR"), {2, 4, plain, "ora_instr", T::number(), "ttnn"}},
        {QStringLiteral("INSTRB"), {2, 4, plain, "ora_instr", T::number(), "ttnn"}},
        {QStringLiteral("UPPER"), {1, 1, letterCase, "ora_upper"}},
        {QStringLiteral("LOWER"), {1, 1, letterCase, "ora_lower"}},
        {QStringLiteral("INITCAP"), {1, 1, letterCase, "ora_initcap"}},
        {QStringLiteral("NLS_UPPER"), {1, 2, letterCase, "ora_upper"}},
        {QStringLiteral("NLS_LOWER"), {1, 2, letterCase, "ora_lower"}},
        {QStringLiteral("LPAD"), {2, 3, plain, "ora_lpad", T::text(4000), "tnt"}},
        {QStringLiteral("RPAD"), {2, 3, plain, "ora_rpad", T::text(4000), "tnt"}},
        {QStringLiteral("LTRIM"), {1, 2, trim}},
        {QStringLiteral("RTRIM"), {1, 2, trim}},
        {QStringLiteral("TRIM"), {1, 1, trim}},
        {QStringLiteral("REPLACE"), {2, 3, plain, "ora_replace", T::text(4000), "ttt"}},
        {QStringLiteral("TRANSLATE"), {3, 3, translate}},
        {QStringLiteral("CHR"), {1, 1, plain, "ora_chr", T::text(1), "n"}},
        {QStringLiteral("ASCII"), {1, 1, plain, "ora_ascii", T::number(), "t"}},
        {QStringLiteral("CONCAT"), {2, 2, plain, "ora_concat", T::text(4000), "tt"}},
        {QStringLiteral("SOUNDEX"), {1, 1, plain, "ora_soundex", T::text(4), "t"}},
        {QStringLiteral("VSIZE"), {1, 1, vsize}},
        {QStringLiteral("DUMP"), {1, 2, plain, "ora_dump", T::text(4000), "v"}},
        {QStringLiteral("REGEXP_LIKE"), {2, 3, regexpLike}},
        {QStringLiteral("REGEXP_SUBSTR"), {2, 5, substr, "ora_regexp_substr", T(), "ttnnt"}},
        {QStringLiteral("REGEXP_INSTR"), {2, 6, plain, "ora_regexp_instr", T::number(), "ttnnnt"}},
        {QStringLiteral("REGEXP_REPLACE"), {2, 6, plain, "ora_regexp_replace", T::text(4000), "tttnnt"}},
        // Dates.
        {QStringLiteral("ADD_MONTHS"), {2, 2, plain, "ora_add_months", T::date(), "dn"}},
        {QStringLiteral("LAST_DAY"), {1, 1, plain, "ora_last_day", T::date(), "d"}},
        {QStringLiteral("MONTHS_BETWEEN"), {2, 2, plain, "ora_months_between", T::number(), "dd"}},
        {QStringLiteral("NEXT_DAY"), {2, 2, plain, "ora_next_day", T::date(), "dt"}},
        {QStringLiteral("EXTRACT"), {2, 2, extract}},
        // The session and the server.
        {QStringLiteral("USERENV"), {1, 1, plain, "ora_userenv", T::text(64), "t"}},
        {QStringLiteral("SYS_CONTEXT"), {2, 3, plain, "ora_sys_context", T::text(256), "tt"}},
        {QStringLiteral("EMPTY_BLOB"), {0, 0, emptyBlob}},
        {QStringLiteral("EMPTY_CLOB"), {0, 0, emptyClob}},
        {QStringLiteral("SYS_GUID"), {0, 0, sysGuid}},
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
    BuiltinCall call{b, *this, e, a, r};
    b.compile(call);
    finishComposite(r, lv);
    return r;
}

}  // namespace sim
