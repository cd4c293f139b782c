// The demo database: how long a new database takes to create and seed (once per
// process), how long a fresh sim:memory server takes once the seeded template exists,
// and a few dictionary reads over the seeded catalog. One line per figure.
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

qint64 rowsOf(ora::BackendSession& s, const QString& sql)
{
    std::vector<ora::Bind> binds;
    ora::ExecResult r = s.execute(sql, binds);
    qint64 n = 0;
    std::vector<ora::Row> rows;
    while (r.cursor && r.cursor->fetch(500, rows)) {
        n += qint64(rows.size());
        rows.clear();
    }
    return n + qint64(rows.size());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A folder of its own for temporary files, so that no seeded database of an earlier
    // run is found and the seed really runs.
    QTemporaryDir temp;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QElapsedTimer t;
    t.start();
    std::shared_ptr<sim::Server> first = sim::Server::open(QStringLiteral("sim:memory:BENCH1"));
    std::printf("%-48s %8.1f ms\n", "create and seed the demo database", ms(t));

    t.restart();
    std::shared_ptr<sim::Server> second = sim::Server::open(QStringLiteral("sim:memory:BENCH2"));
    std::printf("%-48s %8.1f ms\n", "open a fresh sim:memory server", ms(t));

    std::unique_ptr<sim::Session> s = second->logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"),
                                                    ora::ConnectMode::Normal);
    for (const char* sql : {"SELECT * FROM ALL_TAB_COLUMNS", "SELECT * FROM DBA_COL_COMMENTS",
                            "SELECT * FROM ALL_OBJECTS", "SELECT * FROM ALL_CONSTRAINTS"}) {
        t.restart();
        const qint64 n = rowsOf(*s, QString::fromLatin1(sql));
        std::printf("%-48s %8.1f ms (%lld rows)\n", sql, ms(t), static_cast<long long>(n));
    }
    s->logoff();
    return 0;
}
