// Reading a large result through the access layer from the simulated server: one line
// per figure. The result is a million rows made by joining a table of 100 rows three
// times; the optional argument sets the size of that table (the rows are its cube).
// Last, a result of ten columns read through the OCI back end over the stand-in client
// library and straight from the simulated server, and the ratio of the two times.
#include "benchutil.h"
#include "oracle/backends.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

void run(OracleSession& session, const QString& sql)
{
    OracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

using bench::peakMegabytes;

void figure(const char* name, double value, const char* unit)
{
    std::printf("%-58s %10.1f %s\n", name, value, unit);
}

// A session on a database with the table of `side` rows the results are made of.
void prepare(OracleSession& session, const QString& database, int side)
{
    session.setLogonUsername(QStringLiteral("SYSTEM"));
    session.setLogonPassword(QStringLiteral("MANAGER"));
    session.setLogonDatabase(database);
    session.logOn();
    run(session, QStringLiteral("create table bench_t (id number(6), name varchar2(30), day date)"));
    for (int i = 0; i < side; ++i)
        run(session, QStringLiteral("insert into bench_t values (%1, 'name %1', sysdate + %1)").arg(i));
    session.commit();
}

// Milliseconds to open and read to the end a result of ten columns (four numbers, three
// texts, three dates) with the grid's reads of 500 rows.
double readTenColumns(OracleSession& session, qint64& rows)
{
    OracleDataSet ds(&session);
    ds.setReadBuffer(500);
    ds.setSql(QStringLiteral("select a.id * 10000 + b.id * 100 + c.id n, a.id, b.id, c.id, a.name, b.name, c.name, "
                             "a.day, b.day, c.day from bench_t a, bench_t b, bench_t c"));
    OracleDataSetModel model(&ds);
    QElapsedTimer t;
    t.start();
    ds.open();
    while (model.canFetchMore({}))
        model.fetchMore({});
    rows = model.rowCount();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    oracle::registerDefaultBackend(oci::backend());
    const int side = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const qint64 rows = qint64(side) * side * side;

    OracleSession session;
    prepare(session, QStringLiteral("sim:memory:fetchbench"), side);

    OracleDataSet ds(&session);
    ds.setReadBuffer(100);
    ds.setSql(QStringLiteral("select a.id * 10000 + b.id * 100 + c.id n, b.name, c.day "
                             "from bench_t a, bench_t b, bench_t c"));
    OracleDataSetModel model(&ds);

    QElapsedTimer t;
    t.start();
    ds.open();
    figure("open, first read buffer of 100 rows on show (ms)", double(t.nsecsElapsed()) / 1e6, "ms");

    t.restart();
    while (model.canFetchMore({}))
        model.fetchMore({});
    const double fetchMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-58s %10.1f ms (%lld rows, %lld read)\n", "grid model fetchMore to the last row, 100 per fetch",
                fetchMs, static_cast<long long>(rows), static_cast<long long>(model.rowCount()));
    figure("rows per second while fetching", fetchMs > 0 ? double(rows) / fetchMs * 1000.0 : 0, "rows/s");

    t.restart();
    qint64 characters = 0;
    for (int r = 0; r < ds.recordCount(); ++r)
        for (int c = 0; c < ds.fieldCount(); ++c)
            characters += ds.displayText(r, c).size();
    figure("display text of every cell (ms)", double(t.nsecsElapsed()) / 1e6, "ms");

    t.restart();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
    }
    ds.enableControls();
    figure("first/next/eof walk over every row, controls off (ms)", double(t.nsecsElapsed()) / 1e6, "ms");

    figure("peak resident memory with every row read (MB)", peakMegabytes(), "MB");
    std::printf("%-58s %10lld characters\n", "(display text checked)", static_cast<long long>(characters));
    ds.close();
    session.logOff();

    // The same kind of result through the OCI back end over the stand-in client library,
    // against the simulated server reached directly, in turns; the better of two runs.
    if (qEnvironmentVariableIsEmpty("PLSQLED_OCI_LIBRARY"))
        qputenv("PLSQLED_OCI_LIBRARY", PLSQLED_OCI_STANDIN);
    OracleSession direct, viaOci;
    prepare(direct, QStringLiteral("sim:memory:fetchbench10"), side);
    prepare(viaOci, QStringLiteral("FETCHBENCH10"), side);
    double directMs = 1e300, ociMs = 1e300;
    qint64 directRows = 0, ociRows = 0;
    for (int round = 0; round < 2; ++round) {
        directMs = std::min(directMs, readTenColumns(direct, directRows));
        ociMs = std::min(ociMs, readTenColumns(viaOci, ociRows));
    }
    std::printf("%-58s %10.1f ms (%lld rows)\n", "10 columns read to the end, simulated server directly", directMs,
                static_cast<long long>(directRows));
    std::printf("%-58s %10.1f ms (%lld rows)\n", "10 columns read to the end, OCI back end over the stand-in", ociMs,
                static_cast<long long>(ociRows));
    figure("OCI over the stand-in / direct (target at most 1.3)", directMs > 0 ? ociMs / directMs : 0, "x");
    return 0;
}
