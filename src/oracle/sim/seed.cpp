#include "oracle/sim/seed.h"

#include "oracle/common/errors.h"
#include "oracle/sim/script.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The seed scripts are resources of this library (seed.qrc), which a static library must
// register itself.
static void registerSeedScripts()
{
    Q_INIT_RESOURCE(seed);
}

namespace sim {

namespace {

std::unique_ptr<Session> logonSys(Server& server)
{
    return server.logon(QStringLiteral("SYS"), QStringLiteral("CHANGE_ON_INSTALL"), ora::ConnectMode::SysDba);
}

void runAsSys(Server& server, const QStringList& statements)
{
    std::unique_ptr<Session> sys = logonSys(server);
    for (const QString& sql : statements) {
        std::vector<ora::Bind> binds;
        sys->execute(sql, binds);
    }
    sys->commit();
    sys->logoff();
}

// Runs one seed script: as SYS until a "connect USER/PASSWORD" line switches the user;
// each session commits its work. A failing statement stops the seed with an error that
// names the script and the line.
void runSeedScript(Server& server, const QString& name, const QString& text)
{
    std::unique_ptr<Session> session = logonSys(server);
    auto finish = [&] {
        session->commit();
        session->logoff();
    };
    for (const ScriptItem& item : splitScript(text)) {
        try {
            if (item.kind == ScriptItem::Kind::Connect) {
                const QString logon = item.text.section(QLatin1Char('@'), 0, 0);
                std::unique_ptr<Session> next = server.logon(logon.section(QLatin1Char('/'), 0, 0),
                                                             logon.section(QLatin1Char('/'), 1), ora::ConnectMode::Normal);
                finish();
                session = std::move(next);
                continue;
            }
            std::vector<ora::Bind> binds;
            session->execute(item.text, binds);
        } catch (const ora::OracleError& e) {
            throw ora::OracleError(e.code(), QStringLiteral("%1 (seed script %2, line %3)").arg(e.message(), name, QString::number(item.line)));
        }
    }
    finish();
}

}  // namespace

void bootstrapUsers(Server& server)
{
    runAsSys(server, {
        QStringLiteral("CREATE ROLE \"CONNECT\""),
        QStringLiteral("GRANT CREATE SESSION, ALTER SESSION TO \"CONNECT\""),
        QStringLiteral("CREATE ROLE \"RESOURCE\""),
        QStringLiteral("GRANT CREATE TABLE, CREATE SEQUENCE, CREATE PROCEDURE, CREATE TRIGGER, CREATE TYPE, "
                       "CREATE CLUSTER TO \"RESOURCE\""),
        QStringLiteral("CREATE ROLE DBA"),
        QStringLiteral("CREATE ROLE SELECT_CATALOG_ROLE"),
        QStringLiteral("GRANT SELECT ANY DICTIONARY TO SELECT_CATALOG_ROLE"),
        QStringLiteral("CREATE USER SYSTEM IDENTIFIED BY MANAGER DEFAULT TABLESPACE SYSTEM TEMPORARY TABLESPACE TEMP"),
        QStringLiteral("GRANT DBA TO SYSTEM WITH ADMIN OPTION"),
        QStringLiteral("GRANT CONNECT, RESOURCE TO SYSTEM"),
    });
}

QStringList seedScriptNames()
{
    registerSeedScripts();
    QStringList names;
    for (const QString& f : QDir(QStringLiteral(":/sim/seed")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        names << QStringLiteral(":/sim/seed/") + f;
    return names;
}

void seedDemoDatabase(Server& server)
{
    // The demo objects' system-generated constraint names are numbered apart, so that
    // the names of later statements start where they start in an empty database.
    qint64 next = 0;
    auto constraintNumbers = [&](const QString& sql) {
        ConnectionLease c = server.borrow(nullptr);
        SqliteStmt st = c->db.prepare(QStringLiteral("SELECT value FROM sys_meta WHERE key='next_constraint'"));
        if (!next && st.step())
            next = st.columnInt(0);
        st = SqliteStmt();
        c->db.exec(sql);
    };
    constraintNumbers(QStringLiteral("UPDATE sys_meta SET value=value+900000 WHERE key='next_constraint'"));
    for (const QString& path : seedScriptNames()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            ora::raiseError(600, {QStringLiteral("seed"), path});
        runSeedScript(server, QFileInfo(path).fileName(), QString::fromUtf8(f.readAll()));
    }
    constraintNumbers(QStringLiteral("UPDATE sys_meta SET value=%1 WHERE key='next_constraint'").arg(next));
}

void seedFileArea(Server& server)
{
    registerSeedScripts();
    QFile f(QStringLiteral(":/sim/seedfiles/logs.sql"));
    if (!f.open(QIODevice::ReadOnly))
        ora::raiseError(600, {QStringLiteral("seed"), f.fileName()});
    try {
        runSeedScript(server, QStringLiteral("seedfiles/logs.sql"), QString::fromUtf8(f.readAll()));
    } catch (const ora::OracleError&) {
        // The database serves without its sample files (a folder it may not write).
    }
}

}  // namespace sim
