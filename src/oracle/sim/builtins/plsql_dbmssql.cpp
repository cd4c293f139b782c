// DBMS_SQL: dynamic SQL through numbered cursors of the session. PARSE reads the
// statement and runs DDL (GRANT, CREATE ...) at once, as Oracle does; queries, DML and
// blocks run at EXECUTE with the values BIND_VARIABLE gave; FETCH_ROWS takes the next
// row of a query and COLUMN_VALUE reads its columns.
#include "oracle/common/errors.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/session.h"
#include "oracle/sim/sql/lexer.h"
#include "oracle/sim/sql/parser.h"

#include <QRegularExpression>

namespace sim::pl::builtin {

namespace {

// Holds the state of one DBMS_SQL cursor. PARSE replaces the whole struct, so a new statement
// starts with no binds, no result rows and a zero row count.
struct SqlCursor {
    QString text;
    bool parsed = false;
    bool query = false;
    bool deferred = false;  // runs at EXECUTE (queries, DML, blocks)
    std::map<QString, ora::Value> binds;  // by name, upper case, without the colon
    // The result of the last run of a query. It is null until the statement has run, and
    // FETCH_ROWS then raises ORA-01002.
    std::unique_ptr<ora::BackendCursor> rows;
    // The batch of rows FETCH_ROWS hands out one at a time; `next` indexes the row it returns
    // next, and `exhausted` is set once the backend gives no more rows.
    std::vector<ora::Row> buffer;
    size_t next = 0;
    bool exhausted = false;
    // The row the last FETCH_ROWS returned, read by COLUMN_VALUE. It is emptied when no row is
    // left, so COLUMN_VALUE then raises ORA-01007.
    ora::Row current;
    qint64 processed = 0;
};

}  // namespace

// The session's DBMS_SQL cursors by id. `nextId` only grows, so a closed id is never handed out
// again and later refers to no cursor.
struct SqlCursors {
    int nextId = 1;
    std::map<int, SqlCursor> open;
};

namespace {

// The cursors are created at the session's first DBMS_SQL call.
SqlCursors& cursors(Session& s)
{
    return sessionPart(s, &SessionState::sqlCursors);
}

// A null id becomes -1, which no cursor has because ids start at 1, so it raises ORA-01001 like an
// unknown or closed id.
SqlCursor& cursorArg(Interpreter& in, const Datum& d)
{
    SqlCursors& all = cursors(in.session);
    const auto it = all.open.find(int(integerArg(in, d).value_or(-1)));
    if (it == all.open.end())
        ora::raiseError(1001);
    return it->second;
}

// Gives the key BIND_VARIABLE stores under and execute looks up, so ":empno", "EMPNO" and "empno"
// all become "EMPNO".
QString bindName(const QString& n)
{
    return (n.startsWith(QLatin1Char(':')) ? n.mid(1) : n).toUpper();
}

// Runs the cursor's statement with its bind values.
void execute(Interpreter& in, SqlCursor& c)
{
    // Collects one bind for each placeholder in the text, in order of first appearance. A
    // placeholder with no bound value raises ORA-01008 before anything runs.
    std::vector<ora::Bind> binds;
    QStringList names;
    for (const sql::Token& t : sql::tokenize(c.text)) {
        // A name is taken once, compared without case, so ":a + :A" makes a single bind.
        if (!t.is(sql::TokenType::Bind) || names.contains(t.text, Qt::CaseInsensitive))
            continue;
        names << t.text;
        const auto v = c.binds.find(bindName(t.text));
        if (v == c.binds.end())
            ora::raiseError(1008);
        ora::Bind b;
        b.name = t.text;
        b.direction = ora::BindDirection::InOut;
        b.value = v->second;
        // The bind's type follows the stored value: a number binds as NUMBER, a date as DATE, and
        // anything else (null included) as VARCHAR2.
        b.type = v->second.isNumber() ? ora::Type::Number
                 : v->second.kind() == ora::Value::Kind::Date ? ora::Type::Date
                                                               : ora::Type::Varchar2;
        binds.push_back(b);
    }
    ExternalScope none{ExternalResolver()};
    sql::StatementPtr st = sql::parseStatement(c.text);
    ora::ExecResult r = in.session.run(*st, c.text, binds);
    // A new run replaces any earlier result and resets the fetch state, so a second EXECUTE
    // fetches from the first row again.
    c.rows = std::move(r.cursor);
    c.buffer.clear();
    c.next = 0;
    c.exhausted = false;
    c.current.clear();
    c.processed = r.rowsProcessed;
}

}  // namespace

Members dbmsSql()
{
    Members m;
    const char* P = "DBMS_SQL";
    const TypeRef I = integerType();
    constant(m, P, "V6", ora::Value::integer(0));
    constant(m, P, "NATIVE", ora::Value::integer(1));
    constant(m, P, "V7", ora::Value::integer(2));

    // Registers an empty cursor under the next id; the session's first call returns 1.
    add(m, P, "OPEN_CURSOR", {}, I, [](Interpreter& in, std::vector<Datum>&) {
        SqlCursors& all = cursors(in.session);
        const int id = all.nextId++;
        all.open[id];
        return number(id);
    });
    // A null cursor id gives FALSE here rather than an error.
    add(m, P, "IS_OPEN", {in("C", I)}, Type::boolean(), [](Interpreter& in, std::vector<Datum>& a) {
        const std::optional<qint64> id = integerArg(in, a[0]);
        return Datum::boolean(id && cursors(in.session).open.count(int(*id)));
    });
    add(m, P, "CLOSE_CURSOR", {inOut("C", I)}, nullptr, [](Interpreter& in, std::vector<Datum>& a) {
        // Looked up first so that an unknown id raises ORA-01001. The IN OUT argument is then set
        // to null.
        cursorArg(in, a[0]);
        cursors(in.session).open.erase(int(*integerArg(in, a[0])));
        a[0] = Datum();
        return Datum();
    });
    add(m, P, "PARSE", {in("C", I), in("STATEMENT", Type::varchar2()), in("LANGUAGE_FLAG", I)}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            SqlCursor& c = cursorArg(in, a[0]);
            c = SqlCursor();
            c.text = textArg(in, a[1]);
            // The result is discarded; execute parses the text again when it runs.
            sql::parseStatement(c.text);  // syntax errors now
            // Takes the first word up to whitespace or "(": "begin null; end;" gives "BEGIN",
            // "insert into t(a) values (1)" gives "INSERT".
            const QString first = c.text.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toUpper();
            c.query = first == QLatin1String("SELECT") || first == QLatin1String("WITH");
            c.deferred = c.query || first == QLatin1String("INSERT") || first == QLatin1String("UPDATE")
                         || first == QLatin1String("DELETE") || first == QLatin1String("MERGE")
                         || first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE")
                         || first == QLatin1String("LOCK");
            c.parsed = true;
            // Other statements (CREATE, GRANT ...) run here. A later EXECUTE does not run them
            // again and only returns their row count.
            if (!c.deferred)
                execute(in, c);
            return Datum();
        });
    add(m, P, "BIND_VARIABLE", {in("C", I), in("NAME", Type::varchar2()), in("VALUE", Type::varchar2())}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            SqlCursor& c = cursorArg(in, a[0]);
            // A BOOLEAN value raises valueError. Other values are stored as they came, so numbers
            // and dates keep the kind execute types them by; binding a name again replaces its
            // value.
            if (a[2].k == Datum::K::Bool)
                valueError();
            c.binds[bindName(textArg(in, a[1]))] = a[2].v;
            return Datum();
        });
    add(m, P, "DEFINE_COLUMN",
        {in("C", I), in("POSITION", I), in("COLUMN", Type::varchar2()), inDefault("COLUMN_SIZE", I, ora::Value())},
        nullptr, [](Interpreter& in, std::vector<Datum>& a) {
            // Only checks that the cursor holds a query; nothing about the column is kept.
            SqlCursor& c = cursorArg(in, a[0]);
            if (!c.query)
                ora::raiseError(1007);
            return Datum();
        });
    // The rows a DML statement processed; 0 for queries.
    add(m, P, "EXECUTE", {in("C", I)}, I, [](Interpreter& in, std::vector<Datum>& a) {
        SqlCursor& c = cursorArg(in, a[0]);
        // ORA-01003 when PARSE never succeeded on this cursor.
        if (!c.parsed)
            ora::raiseError(1003);
        if (c.deferred)
            execute(in, c);
        return number(c.query ? 0 : c.processed);
    });
    add(m, P, "FETCH_ROWS", {in("C", I)}, I, [](Interpreter& in, std::vector<Datum>& a) {
        SqlCursor& c = cursorArg(in, a[0]);
        if (!c.rows)
            ora::raiseError(1002);
        // Takes a new batch of up to 100 rows once the current one is used up. The cursor counts
        // as exhausted only when fetch reports the end and also delivered no rows.
        if (c.next >= c.buffer.size() && !c.exhausted) {
            c.buffer.clear();
            c.next = 0;
            c.exhausted = !c.rows->fetch(100, c.buffer) && c.buffer.empty();
        }
        // Returns 0 and clears the current row when nothing is left.
        if (c.next >= c.buffer.size()) {
            c.exhausted = true;
            c.current.clear();
            return number(0);
        }
        c.current = c.buffer[c.next++];
        return number(1);
    });
    add(m, P, "COLUMN_VALUE", {in("C", I), in("POSITION", I), out("VALUE", Type::varchar2())}, nullptr,
        [](Interpreter& in, std::vector<Datum>& a) {
            SqlCursor& c = cursorArg(in, a[0]);
            // Positions count from 1, so position 1 reads current[0]. A null position becomes 0
            // and raises ORA-01007, as does any position after the last row has been fetched.
            const qint64 pos = integerArg(in, a[1]).value_or(0);
            if (pos < 1 || pos > qint64(c.current.size()))
                ora::raiseError(1007);
            a[2] = Datum::scalar(c.current[size_t(pos - 1)]);
            return Datum();
        });
    return m;
}

}  // namespace sim::pl::builtin
