// sqlsim USER/PASSWORD@CONNECT [FILE]: a line client. "sim:" connect strings reach the
// simulated server directly; any other goes through the OCI back end to a real server
// (or to whatever client library PLSQLED_OCI_LIBRARY names). Without "/PASSWORD" the
// password is the first line of standard input (the script follows it there when no FILE
// is given). A password given in the arguments is taken out of the process's argument
// memory at start, which every user of the machine can read (ps).
//
// As in SQL*Plus, "VARIABLE name type" declares a bind variable (NUMBER, CHAR(n),
// VARCHAR2(n), CLOB, DATE, REFCURSOR), "EXECUTE call" runs BEGIN call; END;, and "PRINT
// [name ...]" shows variables (a REFCURSOR's rows); statements that name :name take the
// variable in and out. An error with a place in the statement is followed by it.
#include "oracle/backends.h"
#include "oracle/common/convert.h"
#include "oracle/common/datetime.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/script.h"
#include "oracle/sim/simbackend.h"
#include "oracle/sim/sql/lexer.h"
#include "platform/arguments.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <memory>

namespace {

QTextStream out(stdout);

ora::Backend& backendFor(const QString& connectString)
{
    return sim::servesConnectString(connectString) ? sim::backend() : oci::backend();
}

bool parseLogon(const QString& text, const QString& currentDb, ora::LogonInfo& logon)
{
    QString rest = text;
    QString db = currentDb;
    const int at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        db = rest.mid(at + 1);
        rest = rest.left(at);
    }
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0 || db.isEmpty())
        return false;
    logon.user = rest.left(slash);
    logon.password = rest.mid(slash + 1);
    logon.database = oracle::resolveConnectString(db);
    logon.mode = ora::ConnectMode::Normal;
    if (logon.password.endsWith(QLatin1String(" as sysdba"), Qt::CaseInsensitive)) {
        logon.password.chop(10);
        logon.mode = ora::ConnectMode::SysDba;
    }
    return true;
}

void printOutput(ora::BackendSession& s)
{
    while (auto line = s.outputLine())
        out << *line << '\n';
}

// The bind variables VARIABLE declared, by upper-case name.
struct Variable {
    ora::Type type = ora::Type::Varchar2;
    QString declaration;  // as VARIABLE lists it
    ora::Value value;
};
std::map<QString, Variable> variables;

void printRows(ora::BackendCursor& cursor, const QString& dateFormat)
{
    ora::ValueConvert conv;
    conv.dateFormat = dateFormat;
    QStringList names;
    for (const ora::ColumnInfo& c : cursor.columns())
        names << c.name;
    out << names.join(QLatin1Char('\t')) << '\n';
    qint64 n = 0;
    std::vector<ora::Row> rows;
    bool more = true;
    while (more) {
        rows.clear();
        more = cursor.fetch(500, rows);
        for (const ora::Row& row : rows) {
            QStringList cells;
            for (const ora::Value& v : row)
                cells << conv.displayText(v);
            out << cells.join(QLatin1Char('\t')) << '\n';
            ++n;
        }
    }
    out << '(' << n << " rows)\n";
}

void printError(const ora::OracleError& e)
{
    out << e.message() << '\n';
    // The statement's first character is no place (a client library reports offset 0
    // for errors of no place as for that one).
    if (e.line() > 1 || (e.line() == 1 && e.position() > 1))
        out << "at line " << e.line() << ", column " << e.position() << '\n';
}

void run(std::unique_ptr<ora::BackendSession>& session, const QString& sql)
{
    // The declared variables the statement names go with it, in and out (not into DDL:
    // a trigger's :NEW and :OLD are its own).
    std::vector<ora::Bind> binds;
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    std::vector<sim::sql::Token> tokens;
    if (!ddl.match(sql).hasMatch()) {
        try {
            tokens = sim::sql::tokenize(sql);
        } catch (const ora::OracleError&) {
            // The server reports the text's error.
        }
    }
    for (const sim::sql::Token& t : tokens) {
        if (!t.is(sim::sql::TokenType::Bind))
            continue;
        const QString name = t.text.toUpper();
        bool seen = false;
        for (const ora::Bind& b : binds)
            seen = seen || b.name.compare(t.text, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        const auto v = variables.find(name);
        if (v == variables.end()) {
            out << "SP2-0552: Bind variable \"" << name << "\" not declared.\n";
            out.flush();
            return;
        }
        ora::Bind b;
        b.name = t.text;
        b.type = v->second.type;
        b.direction = ora::BindDirection::InOut;
        if (b.type != ora::Type::Cursor)
            b.value = v->second.value;
        binds.push_back(b);
    }
    try {
        ora::ExecResult r = session->execute(sql, binds);
        for (const ora::Bind& b : binds)
            variables[b.name.toUpper()].value = b.value;
        if (r.cursor)
            printRows(*r.cursor, session->dateFormat());
        else if (r.kind == ora::ExecResult::Kind::Dml)
            out << r.rowsProcessed << " rows processed.\n";
        else if (r.warning)
            out << r.warning->message() << '\n';
        else
            out << "OK\n";
    } catch (const ora::OracleError& e) {
        printError(e);
    }
    printOutput(*session);
    out.flush();
}

// VARIABLE [name [type]], EXECUTE call, PRINT [name ...].
void command(std::unique_ptr<ora::BackendSession>& session, const QString& text)
{
    const QString word = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
    const QString rest = text.mid(text.indexOf(word, 0, Qt::CaseInsensitive) + word.size()).trimmed();
    if (word.startsWith(QLatin1String("EXEC"))) {
        run(session, QStringLiteral("BEGIN ") + rest + QStringLiteral("; END;"));
        return;
    }
    if (word == QLatin1String("PRINT")) {
        QStringList names = rest.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        if (names.isEmpty())
            for (const auto& [name, v] : variables)
                names << name;
        for (QString name : names) {
            if (name.startsWith(QLatin1Char(':')))
                name.remove(0, 1);
            const auto v = variables.find(name.toUpper());
            if (v == variables.end()) {
                out << "SP2-0552: Bind variable \"" << name.toUpper() << "\" not declared.\n";
                continue;
            }
            if (v->second.type == ora::Type::Cursor) {
                std::shared_ptr<ora::BackendCursor> c =
                    v->second.value.kind() == ora::Value::Kind::Cursor ? v->second.value.asCursor() : nullptr;
                if (!c) {
                    out << "SP2-0625: Error printing variable \"" << v->first << "\"\n";
                    continue;
                }
                printRows(*c, session->dateFormat());
                v->second.value = ora::Value();  // a cursor's rows are read once
                continue;
            }
            ora::ValueConvert conv;
            conv.dateFormat = session->dateFormat();
            out << v->first << '\n' << conv.displayText(v->second.value) << '\n';
        }
        out.flush();
        return;
    }
    // VARIABLE: without a name the list, without a type the one variable.
    static const QRegularExpression declRe(
        QStringLiteral("^(\\w+)(\\s+(NUMBER|DATE|CLOB|REFCURSOR|(N?VARCHAR2|N?CHAR)(\\s*\\(\\s*\\d+\\s*\\))?))?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (rest.isEmpty()) {
        for (const auto& [name, v] : variables)
            out << "variable " << name << '\n' << "datatype " << v.declaration << '\n';
        out.flush();
        return;
    }
    const auto m = declRe.match(rest);
    if (!m.hasMatch()) {
        out << "Usage: VAR[IABLE] [ <variable> [ NUMBER | CHAR | CHAR (n) | VARCHAR2 (n) | CLOB | REFCURSOR ] ]\n";
        out.flush();
        return;
    }
    const QString name = m.captured(1).toUpper();
    if (m.captured(3).isEmpty()) {
        const auto v = variables.find(name);
        if (v == variables.end())
            out << "SP2-0553: Illegal variable name \"" << name << "\".\n";
        else
            out << "variable " << name << '\n' << "datatype " << v->second.declaration << '\n';
        out.flush();
        return;
    }
    const QString type = m.captured(3).toUpper().remove(QLatin1Char(' '));
    Variable v;
    v.declaration = type;
    v.type = type == QLatin1String("NUMBER")      ? ora::Type::Number
             : type == QLatin1String("DATE")      ? ora::Type::Date
             : type == QLatin1String("CLOB")      ? ora::Type::Clob
             : type == QLatin1String("REFCURSOR") ? ora::Type::Cursor
             : type.startsWith(QLatin1String("CHAR")) || type.startsWith(QLatin1String("NCHAR"))
                 ? ora::Type::Char
                 : ora::Type::Varchar2;
    variables[name] = v;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sqlsim USER[/PASSWORD]@CONNECT [FILE]\n");
        return 2;
    }
    QString logonText = args[1];
    {
        const QByteArray raw(argv[1]);
        const qsizetype at = raw.lastIndexOf('@');
        const qsizetype end = at >= 0 ? at : raw.size();
        if (const qsizetype slash = raw.left(end).indexOf('/'); slash >= 0)
            platform::hideArgumentText(argv[1], size_t(slash + 1), size_t(end - slash - 1));
    }
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    const int at = logonText.lastIndexOf(QLatin1Char('@'));
    if (at > 0 && !logonText.left(at).contains(QLatin1Char('/'))) {
        QByteArray password = in.readLine();
        while (password.endsWith('\n') || password.endsWith('\r'))
            password.chop(1);
        logonText.insert(at, QLatin1Char('/') + QString::fromUtf8(password));
    }
    ora::LogonInfo logon;
    if (!parseLogon(logonText, QString(), logon)) {
        std::fprintf(stderr, "sqlsim: the logon is USER[/PASSWORD]@CONNECT\n");
        return 2;
    }
    QString script;
    if (args.size() > 2) {
        QFile f(args[2]);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "sqlsim: cannot read %s\n", qPrintable(args[2]));
            return 2;
        }
        script = QString::fromUtf8(f.readAll());
    } else {
        script = QString::fromUtf8(in.readAll());
    }
    std::unique_ptr<ora::BackendSession> session;
    try {
        session = backendFor(logon.database).connect(logon);
    } catch (const ora::OracleError& e) {
        out << e.message() << '\n';
        return 1;
    }
    session->enableOutput(1000000);
    for (const sim::ScriptItem& item : sim::splitScript(script)) {
        if (item.kind == sim::ScriptItem::Kind::Connect) {
            ora::LogonInfo next;
            if (!parseLogon(item.text, logon.database, next)) {
                out << "ORA-12154: TNS:could not resolve the connect identifier specified\n";
                continue;
            }
            try {
                auto s = backendFor(next.database).connect(next);
                try {
                    session->logoff();
                } catch (const ora::OracleError& e) {
                    out << e.message() << '\n';
                }
                session = std::move(s);
                session->enableOutput(1000000);
                logon = next;
                out << "Connected.\n";
            } catch (const ora::OracleError& e) {
                out << e.message() << '\n';
            }
            out.flush();
            continue;
        }
        if (item.kind == sim::ScriptItem::Kind::Command)
            command(session, item.text);
        else
            run(session, item.text);
    }
    // A storage that fails at the end (a full disk) is reported, not a crash.
    try {
        session->logoff();
    } catch (const ora::OracleError& e) {
        out << e.message() << '\n';
        return 1;
    }
    return 0;
}
