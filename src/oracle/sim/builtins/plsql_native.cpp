// Built-in packages implemented in C++: each member is a NativeRoutine with its
// parameters (names, modes, types, defaults) and a function over the argument values.
// A package is one table of members; new packages add a table to nativePackages().
#include "oracle/common/errors.h"
#include "oracle/sim/plsql/plsql_p.h"
#include "oracle/sim/session.h"

// Built-in packages implemented in C++: each member is a NativeRoutine with its
// parameters (names, modes, types, defaults) and a function over the argument values.
// A package is one table of members (plsql_builtin.h); nativePackages() lists them.
// This file holds the helpers and the small packages DBMS_OUTPUT, DBMS_LOCK and
// DBMS_TRANSACTION.
#include "oracle/common/errors.h"
#include "oracle/common/number.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/session.h"

#include <chrono>

namespace sim::pl {

namespace builtin {

// Built once on first call, as a function-local static, and then shared by every caller: a copy of
// NUMBER marked as integer and named BINARY_INTEGER, so changing the copy leaves NUMBER itself
// untouched.
TypeRef integerType()
{
    static TypeRef t = [] {
        auto x = std::make_shared<Type>(*Type::number());
        x->integer = true;
        x->name = QStringLiteral("BINARY_INTEGER");
        return x;
    }();
    return t;
}

// A table of VARCHAR2, built once. GET_LINES uses this same type both to create its LINES value
// and to key the entries it stores, so the two must stay the same object.
TypeRef lineArray()
{
    static TypeRef t = [] {
        auto x = std::make_shared<Type>(*Type::of(Type::Kind::Table));
        x->element = Type::varchar2();
        return x;
    }();
    return t;
}

// Appends to the overloads listed under the routine's name, so two calls with one name give two
// overloads. The routine counts as a function exactly when returns is non-null.
void add(Members& m, const char* package, const char* name, std::vector<ParamSpec> params, TypeRef returns, Body run)
{
    NativeRoutine r;
    r.package = QString::fromLatin1(package);
    r.name = QString::fromLatin1(name);
    r.isFunction = returns != nullptr;
    r.returnType = std::move(returns);
    for (ParamSpec& p : params) {
        Param x;
        x.name = QString::fromLatin1(p.name);
        x.mode = p.mode;
        x.type = p.type;
        r.params.push_back(x);
        // The defaults run parallel to params. nullopt means the parameter has no default. A
        // default declared without a value becomes a NULL value, which is a different thing from
        // nullopt.
        r.defaults.push_back(p.hasDefault ? std::optional<ora::Value>(p.defaultValue.value_or(ora::Value()))
                                          : std::nullopt);
    }
    r.run = std::move(run);
    m[r.name].push_back(std::move(r));
}

// A constant is a function with no parameters that returns v, captured by value. A number is typed
// BINARY_INTEGER and any other value VARCHAR2.
void constant(Members& m, const char* package, const char* name, ora::Value v)
{
    const TypeRef t = v.isNumber() ? integerType() : Type::varchar2();
    add(m, package, name, {}, t, [v](Interpreter&, std::vector<Datum>&) { return Datum::scalar(v); });
}

// A BOOLEAN raises the value error. Anything else is turned into text, and dates use the session's
// date format.
QString textArg(Interpreter& in, const Datum& d)
{
    if (d.k == Datum::K::Bool)
        valueError();
    return textOf(d.v, in.session.dateFormat());
}

std::optional<double> numberArg(Interpreter& in, const Datum& d)
{
    const Datum n = convertScalar(in.session, d, Type::number());
    if (n.v.isNull())
        return std::nullopt;
    return n.v.asReal();
}

// Like numberArg and dateArg, this converts through convertScalar, which raises its own errors on
// bad input. Only a NULL result becomes nullopt.
std::optional<qint64> integerArg(Interpreter& in, const Datum& d)
{
    const Datum n = convertScalar(in.session, d, integerType());
    if (n.v.isNull())
        return std::nullopt;
    return n.v.asInteger();
}

std::optional<ora::DateTime> dateArg(Interpreter& in, const Datum& d)
{
    const Datum n = convertScalar(in.session, d, Type::date());
    if (n.v.isNull())
        return std::nullopt;
    return n.v.asDate();
}

// The caller must hold lock on entry. Returns true as soon as ready() holds, or false once seconds
// have passed; ready() is checked before the deadline, so a zero wait still tests it once. The
// lock is dropped while checkCancel runs, so the session's cancel is handled without holding the
// caller's mutex.
bool waitFor(Session& s, std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double seconds,
             const std::function<bool()>& ready)
{
    using Clock = std::chrono::steady_clock;
    // A negative wait counts as zero. For example, 1.5 seconds gives a deadline 1500 ms away, and
    // -3 gives a deadline that has already passed.
    const auto end = Clock::now() + std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000.0));
    for (;;) {
        if (ready())
            return true;
        if (s.cancelFlag().load()) {
            lock.unlock();
            s.checkCancel();
            lock.lock();
        }
        const auto now = Clock::now();
        if (now >= end)
            return false;
        // A break sets the session's flag without a signal: look at it now and then.
        cv.wait_for(lock, std::min<Clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
}

namespace {

// The BOOLEAN error always names PUT_LINE, even when PUT is the caller.
QString outputText(Interpreter& in, const Datum& d)
{
    if (d.k == Datum::K::Bool)
        ora::raiseError(6550, {QStringLiteral("1"), QStringLiteral("1"),
                               QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'PUT_LINE'")});
    return textOf(d.v, in.session.dateFormat());
}

}  // namespace

Members dbmsOutput()
{
    Members m;
    const char* P = "DBMS_OUTPUT";
    add(m, P, "ENABLE", {inDefault("BUFFER_SIZE", integerType(), ora::Value::integer(20000))}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            const ora::Value& v = a[0].v;
            // A NULL buffer size reaches the session as 0.
            in.session.enableOutput(v.isNull() ? 0 : int(v.asInteger()));
            return Datum();
        });
    add(m, P, "DISABLE", {}, nullptr, [](Interpreter& in, std::vector<Datum>&) {
        in.session.disableOutput();
        return Datum();
    });
    add(m, P, "PUT", {in("A", Type::varchar2())}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        in.session.put(outputText(in, a[0]));
        return Datum();
    });
    add(m, P, "PUT_LINE", {in("A", Type::varchar2())}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        in.session.putLine(outputText(in, a[0]));
        return Datum();
    });
    add(m, P, "NEW_LINE", {}, nullptr, [](Interpreter& in, std::vector<Datum>&) {
        in.session.putLine(QString());
        return Datum();
    });
    add(m, P, "GET_LINE", {out("LINE", Type::varchar2()), out("STATUS", integerType())}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            if (auto line = in.session.outputLine()) {
                // An empty line comes back as NULL with STATUS 0. When no line is left, LINE is
                // NULL and STATUS is 1.
                a[0] = Datum::scalar(line->isEmpty() ? ora::Value() : ora::Value::text(*line));
                a[1] = Datum::scalar(ora::Value::integer(0));
            } else {
                a[0] = Datum();
                a[1] = Datum::scalar(ora::Value::integer(1));
            }
            return Datum();
        });
    add(m, P, "GET_LINES", {out("LINES", lineArray()), inOut("NUMLINES", integerType())}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            // Reads at most NUMLINES lines, keyed 1..n, and returns in NUMLINES how many were
            // read. A NULL, zero or negative count reads nothing. For example, asking for 3 with
            // two lines waiting gives keys 1 and 2 and NUMLINES 2.
            const qint64 wanted = a[1].v.isNull() ? 0 : a[1].v.asInteger();
            Datum lines = initialValue(lineArray());
            qint64 n = 0;
            while (n < wanted) {
                auto line = in.session.outputLine();
                if (!line)
                    break;
                ++n;
                (*lines.tab)[in.tableKey(Datum::scalar(ora::Value::integer(n)), lineArray())] =
                    Datum::scalar(line->isEmpty() ? ora::Value() : ora::Value::text(*line));
            }
            a[0] = lines;
            a[1] = Datum::scalar(ora::Value::integer(n));
            return Datum();
        });
    return m;
}

// DBMS_LOCK.SLEEP: the session waits, and a break ends the wait.
Members dbmsLock()
{
    Members m;
    // Uses a mutex and condition variable that nothing else can signal, and ready is always false.
    // The wait therefore ends only at the timeout or through checkCancel after a break. NULL
    // seconds sleep for 0.
    add(m, "DBMS_LOCK", "SLEEP", {in("SECONDS", Type::number())}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        std::mutex mx;
        std::condition_variable cv;
        std::unique_lock<std::mutex> lock(mx);
        waitFor(in.session, cv, lock, numberArg(in, a[0]).value_or(0), [] { return false; });
        return Datum();
    });
    return m;
}

// DBMS_TRANSACTION.LOCAL_TRANSACTION_ID: the session's transaction as "undo.slot.sequence",
// NULL outside a transaction (one is begun when asked to create it).
Members dbmsTransaction()
{
    Members m;
    add(m, "DBMS_TRANSACTION", "LOCAL_TRANSACTION_ID",
        {inDefault("CREATE_TRANSACTION", Type::boolean(), ora::Value::integer(0))}, Type::varchar2(),
        [](Interpreter& in, std::vector<Datum>& a) {
            Session& s = in.session;
            // Outside a transaction the result is NULL unless CREATE_TRANSACTION is true, in which
            // case a transaction is marked first.
            if (!s.inTransaction()) {
                if (!a[0].truth().value_or(false))
                    return Datum();
                s.markTransaction();
            }
            SessionState& st = sessionState(s);
            // Taken once from the server-wide counter while transactionNumber stays 0. fetch_add
            // returns the old value, so with the counter at 0 this session gets 1, and later calls
            // return the same id.
            if (st.transactionNumber == 0)
                st.transactionNumber = serverState(s.server()).nextTransaction.fetch_add(1) + 1;
            // Undo number is sid modulo 10 plus 1. For example, sid 23 gives "4.23.<transaction
            // number>".
            return text(QStringLiteral("%1.%2.%3").arg(s.sid() % 10 + 1).arg(s.sid()).arg(st.transactionNumber));
        });
    return m;
}

// DBMS_LOB's functions: characters of a CLOB, bytes of a BLOB (as SQL has them).
Members dbmsLob()
{
    Members m;
    const char* P = "DBMS_LOB";
    const TypeRef lob = Type::of(Type::Kind::Clob);
    // A BLOB (Bytes) gives its byte count. Any other value gives the length of its text as QString
    // counts it.
    add(m, P, "GETLENGTH", {in("LOB_LOC", lob)}, integerType(), [](Interpreter& in, std::vector<Datum>& a) {
        if (a[0].v.isNull())
            return Datum();
        if (a[0].v.kind() == ora::Value::Kind::Bytes)
            return number(a[0].v.asBytes().size());
        return number(textArg(in, a[0]).size());
    });
    add(m, P, "SUBSTR",
        {in("LOB_LOC", lob), inDefault("AMOUNT", integerType(), ora::Value::integer(32767)),
         inDefault("OFFSET", integerType(), ora::Value::integer(1))},
        Type::varchar2(), [](Interpreter& in, std::vector<Datum>& a) {
            const std::optional<qint64> amount = integerArg(in, a[1]);
            const std::optional<qint64> offset = integerArg(in, a[2]);
            // An amount outside 1..32767, an offset below 1, or any NULL argument gives NULL
            // rather than an error.
            if (a[0].v.isNull() || !amount || !offset || *amount < 1 || *amount > 32767 || *offset < 1)
                return Datum();
            if (a[0].v.kind() == ora::Value::Kind::Bytes) {
                // The offset is 1-based. For example, offset 3 and amount 2 take bytes at indexes
                // 2 and 3. A slice that starts past the end is empty and comes back as NULL.
                const QByteArray b = a[0].v.asBytes().mid(*offset - 1, *amount);
                return b.isEmpty() ? Datum() : Datum::scalar(ora::Value::bytes(b));
            }
            return text(textArg(in, a[0]).mid(*offset - 1, *amount));
        });
    add(m, P, "INSTR",
        {in("LOB_LOC", lob), in("PATTERN", Type::varchar2()), inDefault("OFFSET", integerType(), ora::Value::integer(1)),
         inDefault("NTH", integerType(), ora::Value::integer(1))},
        integerType(), [](Interpreter& in, std::vector<Datum>& a) {
            const std::optional<qint64> offset = integerArg(in, a[2]);
            const std::optional<qint64> nth = integerArg(in, a[3]);
            if (a[0].v.isNull() || a[1].v.isNull() || !offset || !nth || *offset < 1 || *nth < 1)
                return Datum();
            const QString t = textArg(in, a[0]);
            const QString pattern = textArg(in, a[1]);
            // at starts at offset-2, so the first search begins at the 0-based index offset-1.
            // Each later search starts one past the previous match, so matches may overlap. For
            // example, "aaa" with pattern "aa" and nth 2 finds 0 and then 1, and returns 2.
            qsizetype at = *offset - 2;
            for (qint64 i = 0; i < *nth; ++i) {
                at = t.indexOf(pattern, at + 1);
                if (at < 0)
                    return number(0);
            }
            return number(at + 1);
        });
    return m;
}

// Types declared inside packages, each built once. Any other package or name gives nullptr.
TypeRef packageType(const QString& package, const QString& name)
{
    if (package == QLatin1String("DBMS_OUTPUT") && name == QLatin1String("CHARARR")) {
        static TypeRef t = [] {
            auto x = std::make_shared<Type>(*Type::of(Type::Kind::Table));
            auto el = std::make_shared<Type>(*Type::varchar2());
            // Elements of CHARARR allow 32767 characters, unlike the plain VARCHAR2 of lineArray.
            el->length = 32767;
            x->element = el;
            return x;
        }();
        return t;
    }
    if (package == QLatin1String("UTL_FILE") && name == QLatin1String("FILE_TYPE")) {
        static TypeRef t = [] {
            auto x = std::make_shared<Type>(*Type::of(Type::Kind::Record));
            x->name = QStringLiteral("UTL_FILE.FILE_TYPE");
            x->fields.push_back({QStringLiteral("ID"), integerType()});
            x->fields.push_back({QStringLiteral("DATATYPE"), integerType()});
            return x;
        }();
        return t;
    }
    return nullptr;
}

namespace {

// Built on first use by calling each package's builder once. Lookups match these upper-case keys
// exactly.
const QHash<QString, Members>& nativePackages()
{
    static const QHash<QString, Members> packages = {
        {QStringLiteral("DBMS_OUTPUT"), dbmsOutput()},     {QStringLiteral("DBMS_PIPE"), dbmsPipe()},
        {QStringLiteral("DBMS_JOB"), dbmsJob()},           {QStringLiteral("DBMS_LOCK"), dbmsLock()},
        {QStringLiteral("DBMS_SQL"), dbmsSql()},           {QStringLiteral("DBMS_TRANSACTION"), dbmsTransaction()},
        {QStringLiteral("DBMS_REPAIR"), dbmsRepair()},     {QStringLiteral("UTL_FILE"), utlFile()},
        {QStringLiteral("DBMS_LOB"), dbmsLob()},
    };
    return packages;
}

}  // namespace

}  // namespace builtin

// Returns a pointer into the static table, which stays valid for the rest of the program. An
// unknown name gives nullptr, and no case folding happens here.
const QHash<QString, std::vector<NativeRoutine>>* nativePackage(const QString& name)
{
    const auto& all = builtin::nativePackages();
    const auto it = all.constFind(name);
    return it == all.constEnd() ? nullptr : &*it;
}

}  // namespace sim::pl
