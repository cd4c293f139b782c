/*
 * Installs the Oracle-style SQL functions on a connection's SQLite database as scalar, aggregate
 * and window functions. Most go through add: each function is stored in a Registered record that
 * SQLite holds as user data, and call converts the arguments to ora::Value, runs the function and
 * turns its result back into an SQLite value. Hot operators are registered raw, working on
 * sqlite3_value directly with 64-bit integer fast paths and falling back to number.h when the
 * values are not integers or would overflow. An OracleError raised inside any function is reported
 * to SQLite as error text and kept in a thread-local slot, which takeFunctionError moves out after
 * the statement. registerSqlFunctions also installs a progress handler so that a session's cancel
 * flag interrupts running statements.
 */
#include "oracle/sim/builtins/sqlfunctions.h"

#include "oracle/common/convert.h"
#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/common/numformat.h"
#include "oracle/common/strings.h"
#include "oracle/sim/storage/catalog.h"
#include "oracle/sim/compiler/dml_p.h"
#include "oracle/sim/builtins/sqlregexp.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitevalue.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace sim {

namespace {

// The last OracleError a function raised on this thread. sqlite3_result_error carries only text,
// so this keeps the error number and arguments for takeFunctionError. A later error overwrites an
// earlier one.
thread_local std::optional<ora::OracleError> functionError;

using Args = std::vector<ora::Value>;
using Fn = std::function<ora::Value(Connection&, const Args&)>;

// A function's way round the conversion to ora::Value for the common kinds of its
// arguments: sets the result and returns true, or returns false for the full path.
using Quick = bool (*)(sqlite3_context*, int, sqlite3_value**);

// Per-registration data handed to SQLite as user data. It is deleted by the destructor lambda in
// add, which SQLite calls when the function is replaced or the database closes.
struct Registered {
    Connection* conn;
    Fn fn;
    // Only for functions registered with nullIn false do NULL arguments reach fn, e.g. ora_concat
    // and ora_replace.
    bool nullIn;  // a NULL argument gives NULL without calling fn
    // Optional fast path tried before any conversion; nullptr means none.
    Quick quick;
};

// Trampoline SQLite calls for every function registered through add.
void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* r = static_cast<Registered*>(sqlite3_user_data(ctx));
    // A quick path that returns true has already set the result, so nothing else may be set after
    // it.
    if (r->quick && r->quick(ctx, argc, argv))
        return;
    Args args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        // Arguments are converted one by one, so with nullIn the first NULL ends the call before
        // the later arguments are converted.
        args.push_back(sqliteArgument(argv[i]));
        if (r->nullIn && args.back().isNull()) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // Exceptions must not unwind into SQLite's C code, so each one is turned into an SQLite error
    // here.
    try {
        setSqliteResult(ctx, r->fn(*r->conn, args));
    } catch (const ora::OracleError& e) {
        functionError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::exception& e) {
        // Errors that are not OracleErrors keep only their text; functionError is left untouched
        // for them.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Registers fn under name and argc. SQLite tells functions apart by both, so ora_substr with 2 and
// with 3 arguments are separate registrations. Deterministic is the default and lets SQLite
// evaluate a call with constant arguments once rather than per row.
void add(Connection& c, const char* name, int argc, Fn fn, bool nullIn = true, bool deterministic = true,
         Quick quick = nullptr)
{
    auto* r = new Registered{&c, std::move(fn), nullIn, quick};
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(c.db.handle(), name, argc, flags, r, call, nullptr, nullptr,
                               [](void* p) { delete static_cast<Registered*>(p); });
}

// Arguments.
QString text(const ora::Value& v)
{
    // The text Oracle would see for an argument: numbers through numberText, bytes as upper-case
    // hex (bytes 0x0A 0xFF give "0AFF"), anything else its own text.
    switch (v.kind()) {
    case ora::Value::Kind::Integer:
    case ora::Value::Kind::Real:
    case ora::Value::Kind::Decimal: return ora::numberText(v);
    case ora::Value::Kind::Bytes: return QString::fromLatin1(v.asBytes().toHex().toUpper());
    default: return v.asText();
    }
}

// Numbers and NULL pass unchanged; any other kind is parsed from its text, which is how exact
// decimals stored as text become numbers.
ora::Value number(const ora::Value& v)
{
    if (v.isNumber() || v.isNull())
        return v;
    return ora::parseNumber(v.asText());
}

// Non-integer numbers are truncated toward zero: 3.9 gives 3 and -3.9 gives -3. Decimals go
// through asReal for this.
qint64 integer(const ora::Value& v)
{
    const ora::Value n = number(v);
    return n.kind() == ora::Value::Kind::Integer ? n.asInteger() : qint64(std::trunc(n.asReal()));
}

// Dates reach functions as ISO text; text that does not parse raises ORA-01861.
ora::DateTime date(const ora::Value& v)
{
    ora::DateTime d = ora::DateTime::fromIsoText(v.asText());
    if (!d.isValid())
        ora::raiseError(1861);
    return d;
}

// An invalid result date becomes NULL rather than an error.
ora::Value dateValue(const ora::DateTime& d) { return d.isValid() ? ora::Value::date(d) : ora::Value(); }

Session* sessionOf(Connection& c) { return c.session; }

// Without a session, as for internal connections, the library's default date format applies.
QString dateFormat(Connection& c) { return c.session ? c.session->dateFormat() : ora::defaultDateFormat(); }

// Sample variance from running sums: for 1, 2, 3 the sums are n 3, sum 6, sumsq 14, so (14 - 36/3)
// / 2 = 1 and the deviation is 1. Fewer than two values give 0, not NULL. The clamp keeps a
// slightly negative variance from rounding out of sqrt.
double stddevFinal(double n, double sum, double sumsq, bool variance)
{
    if (n < 2)
        return 0;
    const double var = (sumsq - sum * sum / n) / (n - 1);
    return variance ? var : std::sqrt(std::max(0.0, var));
}

// Running sums of one stddev or variance group. SQLite zero-fills the block on first allocation,
// so it starts at all zeros.
struct Moments {
    double n = 0;
    double sum = 0;
    double sumsq = 0;
};

// A value into the sums (sign 1), or out of them again when it leaves a window (-1).
void momentAdd(sqlite3_context* ctx, sqlite3_value* value, double sign)
{
    // NULLs neither count nor add, both on entry and on leaving a window.
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return;
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
    // SQLite returns null here when it cannot allocate the block; the row is then skipped.
    if (!m)
        return;
    const double x = sqlite3_value_double(value);
    m->n += sign;
    m->sum += sign * x;
    m->sumsq += sign * x * x;
}

void momentStep(sqlite3_context* ctx, int, sqlite3_value** argv) { momentAdd(ctx, argv[0], 1); }
void momentInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { momentAdd(ctx, argv[0], -1); }

void momentFinal(sqlite3_context* ctx, bool variance)
{
    // Size 0 asks for the existing block without allocating one, so a group that never saw a
    // non-NULL row gets null.
    auto* m = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
    // n is 0 both with no rows and once the inverse step has removed every value of a window; both
    // give NULL.
    if (!m || m->n == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, stddevFinal(m->n, m->sum, m->sumsq, variance));
}

// SUM and AVG: over 64-bit integers while the total fits, then in exact decimals
// (SQLite's own sum() fails with an overflow instead, and its avg() is binary).
struct Total {
    bool any;
    qint64 whole;
    qint64 count;
    // Heap-owned. Once set, every later row is added here and whole is no longer used.
    ora::Value* exact;  // the total once it left the integers (freed by the final step)
};

// Integers are read directly and reals through numberValue. Text, which is how exact decimals are
// stored, is parsed by number.
ora::Value sqliteNumber(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return ora::Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return ora::numberValue(sqlite3_value_double(v));
    default: return number(sqliteArgument(v));
    }
}

// Arithmetic on every row of a query: 64-bit integers straight from SQLite's values,
// anything else (reals, exact decimals held as text, overflow) through number.h.
void numberResult(sqlite3_context* ctx, const std::function<ora::Value()>& compute)
{
    // Only OracleErrors are caught. They are kept in functionError like those from call.
    try {
        setSqliteResult(ctx, compute());
    } catch (const ora::OracleError& e) {
        functionError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// ora_addn(a, b, ...): the sum of the terms of a chain of + and - (subtracted terms
// come negated).
void addTerms(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Any NULL term makes the whole chain NULL, e.g. 1 + NULL - 2.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 total = 0;
    int i = 0;
    // Integer terms are summed while they fit. At the first non-integer term or the first
    // overflow, the loop stops with i on that term and total holding the sum of the terms before
    // it. For 2^62 + 2^62 it stops at i 1 with total 2^62, and the exact path below adds the rest
    // from there.
    for (qint64 next = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) != SQLITE_INTEGER
            || __builtin_add_overflow(total, sqlite3_value_int64(argv[i]), &next))
            break;
        total = next;
    }
    // Every term was an integer and no step overflowed.
    if (i == argc) {
        sqlite3_result_int64(ctx, total);
        return;
    }
    numberResult(ctx, [&] {
        ora::Value sum = ora::Value::integer(total);
        for (; i < argc; ++i)
            sum = ora::addNumbers(sum, sqliteNumber(argv[i]));
        return sum;
    });
}

void multiply(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 r = 0;
    // Both operands must be integers and the product must fit in 64 bits. For example, 2^32 * 2^32
    // overflows and is multiplied exactly instead.
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER
        && !__builtin_mul_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r)) {
        sqlite3_result_int64(ctx, r);
        return;
    }
    numberResult(ctx, [&] { return ora::multiplyNumbers(sqliteNumber(argv[0]), sqliteNumber(argv[1])); });
}

void negate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The smallest 64-bit integer has no positive counterpart, so its negation goes to the exact
    // path.
    if (t == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != std::numeric_limits<qint64>::min()) {
        sqlite3_result_int64(ctx, -sqlite3_value_int64(argv[0]));
        return;
    }
    numberResult(ctx, [&] { return ora::negateNumber(sqliteNumber(argv[0])); });
}

// ora_cmp(a, b): -1, 0 or 1, numbers of every kind compared by size; values that are no
// numbers after all compare as SQLite orders text.
void compareValues(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (anyNull(2, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // When either side fails to convert to a number, both sides are compared as their text
    // instead, e.g. '10' against 'abc'.
    int c = 0;
    try {
        c = ora::compareNumbers(sqliteNumber(argv[0]), sqliteNumber(argv[1]));
    } catch (const ora::OracleError&) {
        c = QString::compare(text(sqliteArgument(argv[0])), text(sqliteArgument(argv[1])));
    }
    // QString::compare may return any magnitude, so the result is reduced to its sign.
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

void totalStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL rows are skipped entirely and do not count toward AVG.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return;
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, sizeof(Total)));
    if (!t)
        return;
    t->any = true;
    // The count grows for every non-NULL row, on either path, since AVG divides by it.
    ++t->count;
    qint64 sum = 0;
    // The integer path is only taken while no exact total exists. For example, when whole is
    // 2^63-1 and the next row is 1, the add overflows: exact is seeded with 2^63-1 and the row is
    // added in decimals.
    if (!t->exact && type == SQLITE_INTEGER && !__builtin_add_overflow(t->whole, sqlite3_value_int64(argv[0]), &sum)) {
        t->whole = sum;
        return;
    }
    try {
        if (!t->exact)
            t->exact = new ora::Value(ora::Value::integer(t->whole));
        *t->exact = ora::addNumbers(*t->exact, sqliteNumber(argv[0]));
    } catch (const ora::OracleError& e) {
        functionError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Shared by ora_sum and ora_avg. AVG divides the total by the row count through number.h, so AVG
// of 1 and 2 is the exact 1.5.
void totalFinal(sqlite3_context* ctx, bool average)
{
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, 0));
    if (!t || !t->any) {
        sqlite3_result_null(ctx);
        // Here any is false, so no row ever reached the step that creates exact. The delete is
        // therefore of a null pointer.
        if (t)
            delete t->exact;
        return;
    }
    // The total is copied before exact is freed. exact is set to nullptr so that the block SQLite
    // frees afterwards holds no dangling pointer.
    const ora::Value total = t->exact ? *t->exact : ora::Value::integer(t->whole);
    delete t->exact;
    t->exact = nullptr;
    try {
        setSqliteResult(ctx, average ? ora::divideNumbers(total, ora::Value::integer(t->count)) : total);
    } catch (const ora::OracleError& e) {
        functionError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// MIN and MAX over numbers, compared exactly (stored exact decimals are text to SQLite).
struct Extreme {
    // The best number so far, heap-owned and freed in extremeFinal. Comparing through number.h
    // orders a decimal stored as text, such as '0.5', by value against integers. SQLite's own
    // ordering would put every text after every number.
    ora::Value* best;
};

void extremeStep(sqlite3_context* ctx, sqlite3_value* v, bool max)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    auto* m = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, sizeof(Extreme)));
    if (!m)
        return;
    try {
        const ora::Value x = sqliteNumber(v);
        if (!m->best)
            m->best = new ora::Value(x);
        else if (const int c = ora::compareNumbers(x, *m->best); max ? c > 0 : c < 0)
            *m->best = x;
    } catch (const ora::OracleError& e) {
        functionError = e;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void extremeFinal(sqlite3_context* ctx)
{
    auto* m = static_cast<Extreme*>(sqlite3_aggregate_context(ctx, 0));
    if (!m || !m->best) {
        sqlite3_result_null(ctx);
        return;
    }
    setSqliteResult(ctx, *m->best);
    delete m->best;
    m->best = nullptr;
}

// Texts of the values SQLite holds as integers or texts, as UTF-8 bytes (NUMBER text of
// an integer is its digits); false for any other kind.
bool quickText(sqlite3_value* v, const char*& p, int& n, char (&digits)[24])
{
    // Fills p and n with a value's UTF-8 text for the concat fast path. NULL maps to empty text,
    // as Oracle treats NULL as '' in concatenation. Integers are printed into the caller's buffer;
    // 24 bytes hold the longest 64-bit integer, its sign and the terminator. Reals and blobs
    // return false and take the full path.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        p = "";
        n = 0;
        return true;
    case SQLITE_TEXT:
        // The pointer belongs to SQLite and stays valid only while the value is not converted
        // again.
        p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        n = sqlite3_value_bytes(v);
        return true;
    case SQLITE_INTEGER:
        n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(sqlite3_value_int64(v)));
        p = digits;
        return true;
    default:
        return false;
    }
}

// ora_text(a) of an integer: its digits.
bool quickTextOf(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Only integers take this path; other kinds need number's parsing and numberText.
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER)
        return false;
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(sqlite3_value_int64(argv[0])));
    sqlite3_result_text(ctx, digits, n, SQLITE_TRANSIENT);
    return true;
}

// ora_rowid(table, row) of two integers: the ROWID's characters.
bool quickRowid(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_type(argv[1]) != SQLITE_INTEGER)
        return false;
    // The length is passed explicitly, so the buffer needs no terminator.
    char text[kRowidLength];
    encodeRowid(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), text);
    sqlite3_result_text(ctx, text, kRowidLength, SQLITE_TRANSIENT);
    return true;
}

// ora_concat(a, b): integers, texts and NULLs ('' is NULL).
bool quickConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char *a = nullptr, *b = nullptr;
    int na = 0, nb = 0;
    char da[24], db[24];
    if (!quickText(argv[0], a, na, da))
        return false;
    // The first text must stay valid while the second is read (the values differ).
    if (!quickText(argv[1], b, nb, db))
        return false;
    // Both parts empty or NULL give NULL, e.g. NULL || '' is NULL, while 'a' || NULL is 'a'.
    if (na + nb == 0) {
        sqlite3_result_null(ctx);
        return true;
    }
    char* out = static_cast<char*>(sqlite3_malloc(na + nb));
    // A failed allocation is not an error here; the full path retries the concatenation.
    if (!out)
        return false;
    std::memcpy(out, a, size_t(na));
    std::memcpy(out + na, b, size_t(nb));
    // sqlite3_free hands the buffer's ownership to SQLite, which frees it when done with the
    // result.
    sqlite3_result_text(ctx, out, na + nb, sqlite3_free);
    return true;
}

// ora_mod(a, b) of two integers (MOD(a, 0) is a).
bool quickMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_type(argv[1]) != SQLITE_INTEGER)
        return false;
    const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    // A divisor of 0 returns a as Oracle's MOD does. A divisor of -1 gives 0 directly because the
    // smallest 64-bit integer % -1 overflows in C++. Otherwise C++ % keeps the dividend's sign: -7
    // % 3 is -1.
    sqlite3_result_int64(ctx, b == 0 ? a : b == -1 ? 0 : a % b);
    return true;
}

// Called by SQLite during statement execution. A non-zero return interrupts the running statement,
// which happens when the session's cancel flag is set and the connection is not marked
// uninterruptible.
int progress(void* p)
{
    auto* c = static_cast<Connection*>(p);
    return c->session && !c->uninterruptible && c->session->cancelFlag().load() ? 1 : 0;
}

}  // namespace

// Lets functions registered elsewhere report an OracleError the same way call does.
void setFunctionError(const ora::OracleError& e)
{
    functionError = e;
}

// Public registration for other modules; such functions get no quick path.
void addSqlFunction(Connection& conn, const char* name, int argc, SqlFunction fn, bool nullIn, bool deterministic)
{
    add(conn, name, argc, std::move(fn), nullIn, deterministic);
}

// Moving out of an optional leaves it engaged, so the reset is needed for the next statement to
// start without an error.
std::optional<ora::OracleError> takeFunctionError()
{
    std::optional<ora::OracleError> e = std::move(functionError);
    functionError.reset();
    return e;
}

namespace {

// Conversions.
void addConversions(Connection& c)
{
    add(c, "ora_num", 1, [](Connection&, const Args& a) { return number(a[0]); });
    // A number's text; exact numbers come from SQLite as their own text and are read first.
    add(c, "ora_text", 1, [](Connection&, const Args& a) { return ora::Value::text(text(number(a[0]))); }, true, true,
        quickTextOf);
    // The one-argument form formats with the session's date format and the two-argument form with
    // its own; likewise for ora_todate.
    add(c, "ora_datetext", 1, [](Connection& cn, const Args& a) {
        return ora::Value::text(ora::toCharDate(date(a[0]), dateFormat(cn)));
    });
    add(c, "ora_datetext", 2, [](Connection&, const Args& a) {
        return ora::Value::text(ora::toCharDate(date(a[0]), a[1].asText()));
    });
    add(c, "ora_todate", 1, [](Connection& cn, const Args& a) {
        return dateValue(ora::toDate(text(a[0]), dateFormat(cn), cn.server.now()));
    });
    add(c, "ora_todate", 2, [](Connection& cn, const Args& a) {
        return dateValue(ora::toDate(text(a[0]), a[1].asText(), cn.server.now()));
    });
    add(c, "ora_to_char_num", 2, [](Connection&, const Args& a) {
        return ora::Value::text(ora::toCharNumber(number(a[0]), a[1].asText()));
    });
    add(c, "ora_to_number", 2, [](Connection&, const Args& a) { return ora::toNumber(text(a[0]), a[1].asText()); });
    // Precision and scale are truncated to integers before fitting.
    add(c, "ora_fit", 3, [](Connection&, const Args& a) {
        return ora::fitNumber(number(a[0]), int(integer(a[1])), int(integer(a[2])));
    });
    add(c, "ora_hextoraw", 1, [](Connection&, const Args& a) { return ora::Value::bytes(ora::hexToRaw(a[0].asText())); });
}

// Operators.
void addOperators(Connection& c)
{
    // nullIn false lets NULL operands through, so a NULL side counts as empty text, as quickConcat
    // also does.
    add(c, "ora_concat", 2,
        [](Connection&, const Args& a) { return ora::Value::text(text(a[0]) + text(a[1])); }, false, true,
        quickConcat);
    add(c, "ora_div", 2, [](Connection&, const Args& a) { return ora::divideNumbers(number(a[0]), number(a[1])); });
    // A level of a hierarchy that the rows of its table allow: deeper, a row is on its
    // own path.
    add(c, "ora_connect_level", 2, [](Connection&, const Args& a) {
        if (integer(a[0]) > integer(a[1]))
            ora::raiseError(1436);
        // Within the bound, the level is returned unchanged.
        return a[0];
    });
    // Raw registrations have no user data and no Registered record, and are always deterministic.
    // Their functions do their own NULL handling.
    const auto raw = [&c](const char* name, int argc, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
        sqlite3_create_function_v2(c.db.handle(), name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn, nullptr,
                                   nullptr, nullptr);
    };
    // An argc of -1 lets SQLite call the function with any number of arguments, one per term of
    // the chain.
    raw("ora_addn", -1, addTerms);
    raw("ora_mul", 2, multiply);
    raw("ora_neg", 1, negate);
    raw("ora_cmp", 2, compareValues);
    // A key that orders numbers of every kind by size: a BLOB of the sign class, the
    // place of the point and the digits (for negative numbers both complemented, and
    // the digits closed by 0xFF so that a longer one sorts first).
    add(c, "ora_numkey", 1, [](Connection&, const Args& a) {
        ora::Value n;
        try {
            n = number(a[0]);
        } catch (const ora::OracleError&) {
            // Values that are not numbers are returned unchanged and so sort by SQLite's own
            // rules.
            return a[0];
        }
        return ora::Value::bytes(ora::numberSortKey(n));
    });
    add(c, "ora_power", 2, [](Connection&, const Args& a) { return ora::powerNumber(number(a[0]), number(a[1])); });
    add(c, "ora_date_add", 2, [](Connection&, const Args& a) {
        return dateValue(ora::addDays(date(a[0]), number(a[1]).asReal()));
    });
    add(c, "ora_date_diff", 2, [](Connection&, const Args& a) {
        return ora::subtractDates(date(a[0]), date(a[1]));
    });
    add(c, "ora_like", 2, [](Connection&, const Args& a) {
        return ora::Value::integer(ora::like(text(a[0]), text(a[1])) ? 1 : 0);
    });
    add(c, "ora_like", 3, [](Connection&, const Args& a) {
        return ora::Value::integer(ora::like(text(a[0]), text(a[1]), text(a[2])) ? 1 : 0);
    });
    // Raises the error whose number is its argument. It is registered as not deterministic so that
    // SQLite does not treat a call with a constant number as a value to compute once.
    add(c, "ora_error", 1, [](Connection&, const Args& a) -> ora::Value { ora::raiseError(int(integer(a[0]))); },
        false, false);
}

// Text.
void addTextFunctions(Connection& c)
{
    add(c, "ora_substr", 2, [](Connection&, const Args& a) { return ora::Value::text(ora::substr(text(a[0]), integer(a[1]))); });
    add(c, "ora_substr", 3, [](Connection&, const Args& a) {
        return ora::Value::text(ora::substr(text(a[0]), integer(a[1]), integer(a[2])));
    });
    add(c, "ora_instr", 2, [](Connection&, const Args& a) { return ora::Value::integer(ora::instr(text(a[0]), text(a[1]))); });
    add(c, "ora_instr", 3, [](Connection&, const Args& a) {
        return ora::Value::integer(ora::instr(text(a[0]), text(a[1]), integer(a[2])));
    });
    add(c, "ora_instr", 4, [](Connection&, const Args& a) {
        return ora::Value::integer(ora::instr(text(a[0]), text(a[1]), integer(a[2]), integer(a[3])));
    });
    add(c, "ora_length", 1, [](Connection&, const Args& a) { return ora::Value::integer(ora::textLength(text(a[0]))); });
    add(c, "ora_upper", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::upper(text(a[0]))); });
    add(c, "ora_lower", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::lower(text(a[0]))); });
    add(c, "ora_initcap", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::initcap(text(a[0]))); });
    add(c, "ora_lpad", 2, [](Connection&, const Args& a) { return ora::Value::text(ora::lpad(text(a[0]), integer(a[1]))); });
    add(c, "ora_lpad", 3, [](Connection&, const Args& a) {
        return ora::Value::text(ora::lpad(text(a[0]), integer(a[1]), text(a[2])));
    });
    add(c, "ora_rpad", 2, [](Connection&, const Args& a) { return ora::Value::text(ora::rpad(text(a[0]), integer(a[1]))); });
    add(c, "ora_rpad", 3, [](Connection&, const Args& a) {
        return ora::Value::text(ora::rpad(text(a[0]), integer(a[1]), text(a[2])));
    });
    add(c, "ora_ltrim", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::ltrim(text(a[0]))); });
    add(c, "ora_ltrim", 2, [](Connection&, const Args& a) { return ora::Value::text(ora::ltrim(text(a[0]), text(a[1]))); });
    add(c, "ora_rtrim", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::rtrim(text(a[0]))); });
    add(c, "ora_rtrim", 2, [](Connection&, const Args& a) { return ora::Value::text(ora::rtrim(text(a[0]), text(a[1]))); });
    add(c, "ora_trim", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::trim(text(a[0]))); });
    add(c, "ora_replace", 2, [](Connection&, const Args& a) {
        // nullIn is false so that a NULL search or replacement text does not end the call; only a
        // NULL source gives NULL.
        return a[0].isNull() ? ora::Value() : ora::Value::text(ora::replace(text(a[0]), text(a[1])));
    }, false);
    add(c, "ora_replace", 3, [](Connection&, const Args& a) {
        return a[0].isNull() ? ora::Value() : ora::Value::text(ora::replace(text(a[0]), text(a[1]), text(a[2])));
    }, false);
    add(c, "ora_translate", 3, [](Connection&, const Args& a) {
        return ora::Value::text(ora::translate(text(a[0]), text(a[1]), text(a[2])));
    });
    add(c, "ora_chr", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::chr(integer(a[0]))); });
    add(c, "ora_ascii", 1, [](Connection&, const Args& a) { return ora::Value::integer(ora::ascii(text(a[0]))); });
    add(c, "ora_soundex", 1, [](Connection&, const Args& a) { return ora::Value::text(ora::soundex(text(a[0]))); });
    add(c, "ora_vsize", 1, [](Connection&, const Args& a) {
        // Any number counts as 22 bytes; text counts its UTF-8 bytes, so 'é' is 2.
        return ora::Value::integer(a[0].isNumber() ? 22 : text(a[0]).toUtf8().size());
    });
    add(c, "ora_dump", 1, [](Connection&, const Args& a) {
        const QByteArray b = text(a[0]).toUtf8();
        QStringList bytes;
        for (char ch : b)
            bytes << QString::number(uchar(ch));
        // The UTF-8 bytes of the argument's text, in decimal: 'AB' gives "Typ=1 Len=2: 65,66". The
        // type shown is 1 for every kind of argument.
        return ora::Value::text(QStringLiteral("Typ=1 Len=%1: %2").arg(b.size()).arg(bytes.join(QLatin1Char(','))));
    });
}

// Numbers.
void addNumberFunctions(Connection& c)
{
    add(c, "ora_abs", 1, [](Connection&, const Args& a) { return ora::absNumber(number(a[0])); });
    add(c, "ora_sign", 1, [](Connection&, const Args& a) { return ora::signNumber(number(a[0])); });
    add(c, "ora_ceil", 1, [](Connection&, const Args& a) { return ora::ceilNumber(number(a[0])); });
    add(c, "ora_floor", 1, [](Connection&, const Args& a) { return ora::floorNumber(number(a[0])); });
    add(c, "ora_sqrt", 1, [](Connection&, const Args& a) { return ora::sqrtNumber(number(a[0])); });
    add(c, "ora_exp", 1, [](Connection&, const Args& a) { return ora::expNumber(number(a[0])); });
    add(c, "ora_ln", 1, [](Connection&, const Args& a) { return ora::lnNumber(number(a[0])); });
    add(c, "ora_log", 2, [](Connection&, const Args& a) { return ora::logNumber(number(a[0]), number(a[1])); });
    add(c, "ora_mod", 2, [](Connection&, const Args& a) { return ora::modNumber(number(a[0]), number(a[1])); }, true,
        true, quickMod);
    add(c, "ora_remainder", 2, [](Connection&, const Args& a) {
        const double x = number(a[0]).asReal();
        const double y = number(a[1]).asReal();
        if (y == 0)
            ora::raiseError(1476);
        // x minus y times the nearest integer to x/y: REMAINDER(11, 4) takes 2.75 to 3 and gives
        // 11 - 12 = -1. The computation is done in doubles, not through number.h.
        return ora::numberValue(x - y * std::nearbyint(x / y));
    });
    // Both operands are truncated to 64-bit integers first.
    add(c, "ora_bitand", 2, [](Connection&, const Args& a) { return ora::Value::integer(integer(a[0]) & integer(a[1])); });
    add(c, "ora_round", 1, [](Connection&, const Args& a) { return ora::roundNumber(number(a[0])); });
    add(c, "ora_round", 2, [](Connection&, const Args& a) { return ora::roundNumber(number(a[0]), int(integer(a[1]))); });
    add(c, "ora_trunc", 1, [](Connection&, const Args& a) { return ora::truncNumber(number(a[0])); });
    add(c, "ora_trunc", 2, [](Connection&, const Args& a) { return ora::truncNumber(number(a[0]), int(integer(a[1]))); });
}

// Dates.
void addDateFunctions(Connection& c)
{
    add(c, "ora_round_date", 1, [](Connection&, const Args& a) { return dateValue(ora::roundDate(date(a[0]))); });
    add(c, "ora_round_date", 2, [](Connection&, const Args& a) { return dateValue(ora::roundDate(date(a[0]), a[1].asText())); });
    add(c, "ora_trunc_date", 1, [](Connection&, const Args& a) { return dateValue(ora::truncDate(date(a[0]))); });
    add(c, "ora_trunc_date", 2, [](Connection&, const Args& a) { return dateValue(ora::truncDate(date(a[0]), a[1].asText())); });
    add(c, "ora_add_months", 2, [](Connection&, const Args& a) {
        return dateValue(ora::addMonths(date(a[0]), int(integer(a[1]))));
    });
    add(c, "ora_last_day", 1, [](Connection&, const Args& a) { return dateValue(ora::lastDay(date(a[0]))); });
    add(c, "ora_months_between", 2, [](Connection&, const Args& a) {
        return ora::monthsBetween(date(a[0]), date(a[1]));
    });
    add(c, "ora_next_day", 2, [](Connection&, const Args& a) { return dateValue(ora::nextDay(date(a[0]), text(a[1]))); });
}

// USERENV(what) and SYS_CONTEXT('USERENV', what).
ora::Value userenv(Connection& cn, const QString& what)
{
    // Keys are matched case-insensitively. Without a session the user defaults to SYS and ids to
    // 0; an unknown key gives NULL.
    Session* s = sessionOf(cn);
    const QString w = what.toUpper();
    if (w == QLatin1String("SCHEMAID") || w == QLatin1String("CURRENT_SCHEMAID")) {
        // The schema id comes from the catalog's user of the current schema, and is 0 when there
        // is none.
        const UserMeta* u = s ? cn.server.catalog()->user(s->schema()) : nullptr;
        return ora::Value::integer(u ? u->id : 0);
    }
    if (w == QLatin1String("SESSIONID") || w == QLatin1String("SID"))
        return ora::Value::integer(s ? s->sid() : 0);
    if (w == QLatin1String("SESSION_USER") || w == QLatin1String("CURRENT_USER"))
        return ora::Value::text(s ? s->userName() : QStringLiteral("SYS"));
    if (w == QLatin1String("CURRENT_SCHEMA"))
        return ora::Value::text(s ? s->schema() : QStringLiteral("SYS"));
    if (w == QLatin1String("SESSION_USERID") || w == QLatin1String("CURRENT_USERID"))
        return ora::Value::integer(s ? s->userId() : 0);
    if (w == QLatin1String("ISDBA"))
        return ora::Value::text(s && s->isSysdba() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (w == QLatin1String("LANGUAGE"))
        return ora::Value::text(QStringLiteral("AMERICAN_AMERICA.EE8MSWIN1250"));
    if (w == QLatin1String("LANG"))
        return ora::Value::text(QStringLiteral("US"));
    if (w == QLatin1String("TERMINAL"))
        return ora::Value::text(Server::clientProcess().terminal);
    if (w == QLatin1String("HOST"))
        return ora::Value::text(Server::clientProcess().machine);
    if (w == QLatin1String("SERVER_HOST"))
        return ora::Value::text(QStringLiteral("localhost"));
    if (w == QLatin1String("OS_USER"))
        return ora::Value::text(Server::clientProcess().osUser);
    if (w == QLatin1String("INSTANCE"))
        return ora::Value::integer(1);
    if (w == QLatin1String("DB_NAME") || w == QLatin1String("INSTANCE_NAME"))
        return ora::Value::text(cn.server.parameter(QStringLiteral("db_name")));
    if (w == QLatin1String("NLS_DATE_FORMAT"))
        return ora::Value::text(dateFormat(cn));
    if (w == QLatin1String("IP_ADDRESS"))
        return ora::Value::text(QStringLiteral("127.0.0.1"));
    return ora::Value();
}

// The session and the server.
void addSessionFunctions(Connection& c)
{
    // SYSDATE is one value per statement, as in Oracle: deterministic, so SQLite reads the
    // clock once per run of a statement rather than once per row.
    add(c, "ora_sysdate", 0, [](Connection& cn, const Args&) { return ora::Value::date(cn.server.now()); }, false, true);
    // Registered as not deterministic, unlike ora_sysdate, so the session's user is read on every
    // call.
    add(c, "ora_user", 0, [](Connection& cn, const Args&) {
        return ora::Value::text(sessionOf(cn) ? sessionOf(cn)->userName() : QStringLiteral("SYS"));
    }, false);
    add(c, "ora_uid", 0, [](Connection& cn, const Args&) {
        return ora::Value::integer(sessionOf(cn) ? sessionOf(cn)->userId() : 0);
    }, false);
    add(c, "ora_userenv", 1, [](Connection& cn, const Args& a) { return userenv(cn, text(a[0])); }, true, false);
    add(c, "ora_sys_context", 2, [](Connection& cn, const Args& a) -> ora::Value {
        if (text(a[0]).toUpper() != QLatin1String("USERENV"))
            return ora::Value();
        return userenv(cn, text(a[1]));
    }, true, false);
    add(c, "ora_nextval", 1, [](Connection& cn, const Args& a) -> ora::Value {
        // The argument is a sequence id. Without a session the server hands out the next value.
        const SequenceMeta* seq = cn.server.catalog()->sequenceById(integer(a[0]));
        if (!seq)
            ora::raiseError(2289);
        const double v = cn.session ? cn.session->nextValue(*seq) : cn.server.nextValue(*seq);
        return ora::numberValue(v);
    }, true, false);
    add(c, "ora_currval", 1, [](Connection& cn, const Args& a) -> ora::Value {
        const SequenceMeta* seq = cn.server.catalog()->sequenceById(integer(a[0]));
        // CURRVAL needs a session, since the current value is kept per session; without one the
        // call raises ORA-02289 like an unknown sequence.
        if (!seq || !cn.session)
            ora::raiseError(2289);
        return ora::numberValue(cn.session->currentValue(*seq));
    }, true, false);
    // ALL_ views: what the session's user may see.
    add(c, "ora_visible", 2, [](Connection& cn, const Args& a) -> ora::Value {
        Session* s = sessionOf(cn);
        // A call without a session, or from SYSDBA, sees everything.
        if (!s || s->isSysdba())
            return ora::Value::integer(1);
        const QString owner = a[0].asText();
        const QString object = a[1].asText();
        if (owner == s->rightsUser() || owner == QLatin1String("PUBLIC"))
            return ora::Value::integer(1);
        const std::shared_ptr<const Catalog> cat = cn.server.catalog();
        // The ANY privileges first: they decide for most users at once. SELECT ANY
        // DICTIONARY shows the dictionary's objects only.
        for (const char* p : {"SELECT ANY TABLE", "EXECUTE ANY PROCEDURE"})
            if (cat->hasSystemPrivilege(s->rightsUser(), QLatin1String(p)))
                return ora::Value::integer(1);
        if (owner == QLatin1String("SYS") && cat->hasSystemPrivilege(s->rightsUser(), QStringLiteral("SELECT ANY DICTIONARY")))
            return ora::Value::integer(1);
        // Any one of these object privileges on the object is enough.
        for (const char* p : {"SELECT", "INSERT", "UPDATE", "DELETE", "EXECUTE", "REFERENCES", "ALTER", "INDEX"})
            if (cat->hasObjectPrivilege(s->rightsUser(), owner, object, QLatin1String(p)))
                return ora::Value::integer(1);
        return ora::Value::integer(0);
    }, false, false);
    add(c, "ora_rowid", 2, [](Connection&, const Args& a) {
        return ora::Value::text(encodeRowid(integer(a[0]), integer(a[1])));
    }, true, true, quickRowid);
    add(c, "ora_rowid_num", 2, [](Connection&, const Args& a) -> ora::Value {
        // A ROWID that does not decode raises ORA-01410. One that belongs to a table other than
        // a[1] gives -1; otherwise the result is its row number.
        const auto r = decodeRowid(text(a[0]));
        if (!r)
            ora::raiseError(1410);
        if (r->first != integer(a[1]))
            return ora::Value::integer(-1);
        return ora::Value::integer(r->second);
    });
}

// NVL: unlike coalesce, both arguments are evaluated (a conversion error of the
// second shows even where the first is not NULL).
void addNvl(Connection& c)
{
    sqlite3_create_function_v2(c.db.handle(), "ora_nvl", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                                   // sqlite3_result_value copies the chosen argument, keeping its
                                   // SQLite type.
                                   sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
                               },
                               nullptr, nullptr, nullptr);
}

// Aggregates Oracle has and SQLite lacks.
void addAggregates(Connection& c)
{
    // No inverse step is given for ora_sum, ora_avg, ora_nummin and ora_nummax, so they serve as
    // plain aggregates only. The state lives in SQLite's aggregate context, and a final step
    // always runs for a group.
    sqlite3_create_function_v2(c.db.handle(), "ora_sum", 1, SQLITE_UTF8, nullptr, nullptr, totalStep,
                               [](sqlite3_context* ctx) { totalFinal(ctx, false); }, nullptr);
    sqlite3_create_function_v2(c.db.handle(), "ora_avg", 1, SQLITE_UTF8, nullptr, nullptr, totalStep,
                               [](sqlite3_context* ctx) { totalFinal(ctx, true); }, nullptr);
    sqlite3_create_function_v2(
        c.db.handle(), "ora_nummin", 1, SQLITE_UTF8, nullptr, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) { extremeStep(ctx, argv[0], false); }, extremeFinal, nullptr);
    sqlite3_create_function_v2(
        c.db.handle(), "ora_nummax", 1, SQLITE_UTF8, nullptr, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) { extremeStep(ctx, argv[0], true); }, extremeFinal, nullptr);
    // Also window functions: a row leaving the window is taken out of the sums again.
    sqlite3_create_window_function(c.db.handle(), "ora_stddev", 1, SQLITE_UTF8, nullptr, momentStep,
                                   [](sqlite3_context* ctx) { momentFinal(ctx, false); },
                                   [](sqlite3_context* ctx) { momentFinal(ctx, false); }, momentInverse, nullptr);
    // The value and final callbacks are the same function: reading the current window's result
    // allocates and frees nothing. momentInverse subtracts a leaving row, so a window over 1, 2, 3
    // that drops the 1 keeps n 2, sum 5 and sumsq 13.
    sqlite3_create_window_function(c.db.handle(), "ora_variance", 1, SQLITE_UTF8, nullptr, momentStep,
                                   [](sqlite3_context* ctx) { momentFinal(ctx, true); },
                                   [](sqlite3_context* ctx) { momentFinal(ctx, true); }, momentInverse, nullptr);
}

}  // namespace

void registerSqlFunctions(Connection& c)
{
    // The handler runs about every 2000 SQLite virtual-machine instructions, so a cancel takes
    // effect during long statements rather than only between them.
    sqlite3_progress_handler(c.db.handle(), 2000, progress, &c);
    registerRegexpFunctions(c);
    addConversions(c);
    addOperators(c);
    addTextFunctions(c);
    addNumberFunctions(c);
    addDateFunctions(c);
    addSessionFunctions(c);
    addNvl(c);
    addAggregates(c);
}

}  // namespace sim
