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
#include <cstdio>

namespace {

void run(OracleSession& session, const QString& sql)
{
    OracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

using bench::peakMegabytes;

using bench::figure;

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

// Opens and reads to the end a result of ten columns (four numbers, three texts, three
// dates) with the grid's reads of 500 rows; returns the processor seconds of the process.
double readTenColumns(OracleSession& session, qint64& rows)
{
    OracleDataSet ds(&session);
    ds.setReadBuffer(500);
    ds.setSql(QStringLiteral("select a.id * 10000 + b.id * 100 + c.id n, a.id, b.id, c.id, a.name, b.name, c.name, "
                             "a.day, b.day, c.day from bench_t a, bench_t b, bench_t c"));
    OracleDataSetModel model(&ds);
    const double cpu = bench::processSeconds();
    ds.open();
    while (model.canFetchMore({}))
        model.fetchMore({});
    rows = model.rowCount();
    return bench::processSeconds() - cpu;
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
    // against the simulated server reached directly, in turns, in processor time of the
    // process.
    if (qEnvironmentVariableIsEmpty("PLSQLED_OCI_LIBRARY"))
        qputenv("PLSQLED_OCI_LIBRARY", PLSQLED_OCI_STANDIN);
    OracleSession direct, viaOci;
    prepare(direct, QStringLiteral("sim:memory:fetchbench10"), side);
    prepare(viaOci, QStringLiteral("FETCHBENCH10"), side);
    bench::Samples viaSim, viaClient, ratio;
    qint64 simRows = 0, clientRows = 0;
    for (int round = 0; round < 7; ++round) {
        const double d = readTenColumns(direct, simRows);
        const double c = readTenColumns(viaOci, clientRows);
        viaSim.add(d);
        viaClient.add(c);
        ratio.add(c / d);
    }
    std::printf("%-58s %10.1f ms processor time (%lld rows)\n", "10 columns read to the end, simulated server directly",
                viaSim.median() * 1e3, static_cast<long long>(simRows));
    std::printf("%-58s %10.1f ms processor time (%lld rows)\n",
                "10 columns read to the end, OCI back end over the stand-in", viaClient.median() * 1e3,
                static_cast<long long>(clientRows));
    figure("OCI over the stand-in / direct, processor time (median)", ratio.median(), "x", 2);
    bench::row("OCI back end over the stand-in", bench::lowIsGood(ratio, "x direct"),
               bench::format("direct path %.2f s", viaSim.median()), "<= 1.3 x (keep)", ratio.median() <= 1.3,
               ratio.loads());
    return 0;
}
