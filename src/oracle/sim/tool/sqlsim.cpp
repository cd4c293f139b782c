// sqlsim USER/PASSWORD@CONNECT [FILE]: a line client. "sim:" connect strings reach the
// simulated server directly; any other goes through the OCI back end to a real server
// (or to whatever client library PLSQLED_OCI_LIBRARY names).
#include "oracle/backends.h"
#include "oracle/common/convert.h"
#include "oracle/common/datetime.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/script.h"
#include "oracle/sim/simbackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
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

void run(std::unique_ptr<ora::BackendSession>& session, const QString& sql)
{
    try {
        std::vector<ora::Bind> binds;
        ora::ExecResult r = session->execute(sql, binds);
        if (r.cursor) {
            ora::ValueConvert conv;
            conv.dateFormat = session->dateFormat();
            QStringList names;
            for (const ora::ColumnInfo& c : r.cursor->columns())
                names << c.name;
            out << names.join(QLatin1Char('\t')) << '\n';
            qint64 n = 0;
            std::vector<ora::Row> rows;
            bool more = true;
            while (more) {
                rows.clear();
                more = r.cursor->fetch(500, rows);
                for (const ora::Row& row : rows) {
                    QStringList cells;
                    for (const ora::Value& v : row)
                        cells << conv.displayText(v);
                    out << cells.join(QLatin1Char('\t')) << '\n';
                    ++n;
                }
            }
            out << '(' << n << " rows)\n";
        } else if (r.kind == ora::ExecResult::Kind::Dml) {
            out << r.rowsProcessed << " rows processed.\n";
        } else {
            if (r.warning)
                out << r.warning->message() << '\n';
            else
                out << "OK\n";
        }
    } catch (const ora::OracleError& e) {
        out << e.message() << '\n';
    }
    printOutput(*session);
    out.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sqlsim USER/PASSWORD@CONNECT [FILE]\n");
        return 2;
    }
    ora::LogonInfo logon;
    if (!parseLogon(args[1], QString(), logon)) {
        std::fprintf(stderr, "sqlsim: the logon is USER/PASSWORD@CONNECT\n");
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
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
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
                session->logoff();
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
        run(session, item.text);
    }
    session->logoff();
    return 0;
}
