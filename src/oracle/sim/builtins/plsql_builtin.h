#pragma once
// Inside the built-in packages: how a package's table of C++ routines is written, the
// helpers that read their arguments, and the tables of the packages. The package names
// are looked up in nativePackage() (plsql_native.cpp).
#include "oracle/sim/plsql/plsql_p.h"

#include <condition_variable>

namespace sim::pl::builtin {

using Mode = ast::Parameter::Mode;
using Members = QHash<QString, std::vector<NativeRoutine>>;
using Body = std::function<Datum(Interpreter&, std::vector<Datum>&)>;

struct ParamSpec {
    const char* name;
    Mode mode;
    TypeRef type;
    std::optional<ora::Value> defaultValue = std::nullopt;
    bool hasDefault = false;
};

inline ParamSpec in(const char* name, TypeRef t) { return {name, Mode::In, std::move(t)}; }
inline ParamSpec inDefault(const char* name, TypeRef t, ora::Value v)
{
    return {name, Mode::In, std::move(t), std::move(v), true};
}
inline ParamSpec out(const char* name, TypeRef t) { return {name, Mode::Out, std::move(t)}; }
inline ParamSpec inOut(const char* name, TypeRef t) { return {name, Mode::InOut, std::move(t)}; }

TypeRef integerType();
TypeRef lineArray();

// Adds a member (a procedure when `returns` is null) to the package's table.
void add(Members& m, const char* package, const char* name, std::vector<ParamSpec> params, TypeRef returns, Body run);
// A package constant: a function without parameters that returns `v`.
void constant(Members& m, const char* package, const char* name, ora::Value v);

// Arguments as the routine reads them (converted as PL/SQL converts a value for an IN
// parameter of that type; ORA-06502 when it does not convert).
QString textArg(Interpreter& in, const Datum& d);
std::optional<double> numberArg(Interpreter& in, const Datum& d);
std::optional<qint64> integerArg(Interpreter& in, const Datum& d);
std::optional<ora::DateTime> dateArg(Interpreter& in, const Datum& d);
inline Datum number(qint64 n) { return Datum::scalar(ora::Value::integer(n)); }
inline Datum text(const QString& s) { return Datum::scalar(s.isEmpty() ? ora::Value() : ora::Value::text(s)); }

// Waits on `cv` (whose mutex `lock` holds) until `ready` is true, `seconds` have passed
// (false) or the session's call is cancelled (ORA-01013). The session's other calls and
// other sessions go on meanwhile.
bool waitFor(Session& s, std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double seconds,
             const std::function<bool()>& ready);

// The part of the session's state that a package keeps (made at first use).
template <class T>
T& sessionPart(Session& s, std::shared_ptr<T> SessionState::*part)
{
    std::shared_ptr<T>& p = sessionState(s).*part;
    if (!p)
        p = std::make_shared<T>();
    return *p;
}

// The package tables.
Members dbmsOutput();
Members dbmsPipe();
Members dbmsJob();
Members dbmsLock();
Members dbmsSql();
Members dbmsTransaction();
Members dbmsRepair();
Members dbmsLob();
Members utlFile();

// A type that a built-in package declares (DBMS_OUTPUT.CHARARR, UTL_FILE.FILE_TYPE), or null.
TypeRef packageType(const QString& package, const QString& name);

// Starts the server's job queue (it stops when the server closes).
void startJobQueue(Server& server);
// The folder of the server's files (UTL_FILE); a temporary server's goes when it closes.
QString fileArea(Server& server);
void startFileArea(Server& server);

// The pipes of a server as JSON rows for V$DB_PIPES; the jobs running for
// DBA_JOBS_RUNNING.
QByteArray pipesJson(Server& server);
QByteArray runningJobsJson(Server& server);

}  // namespace sim::pl::builtin
