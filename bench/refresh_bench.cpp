// The table-refresh window on the simulated server: a destination of 100,000 rows made
// to match a source that differs in 10 % of its rows (a third changed, a third missing
// from the destination, a third only in the destination), run as Start refreshing runs
// it, on a database file as the demo's. Figures: source rows per second of the whole run
// until the end message, the time until the first progress message, the longest time the
// window's counter went without one, and the process's peak memory. Each run is rolled
// back for the next; after the runs' own lines come the rows of the table `make bench`
// prints (median and best of the runs). Optional arguments: the number of rows (100,000),
// "local" or "link" (the source in a second database file, read over a link) and the
// number of runs (5).
#include "benchutil.h"
#include "benchwindow.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "schematools/refresh.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

using bench::figure;

// The processor time the process has used, its threads together.
double processorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void run(OracleSession& session, const QString& sql)
{
    OracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // "link": the source table lies in a second database file, read over a link.
    const bool overLink = argc > 2 && QByteArray(argv[2]) == "link";
    const int runs = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 5;
    MainContext ctx;
    QTemporaryDir folder;
    OracleSession& session = bench::logOnSystem(ctx, QStringLiteral("sim:") + folder.filePath(QStringLiteral("refresh.db")));
    const QString farDatabase = QStringLiteral("sim:") + folder.filePath(QStringLiteral("far.db"));
    OracleSession far;
    if (overLink) {
        far.setLogonUsername(QStringLiteral("SYSTEM"));
        far.setLogonPassword(QStringLiteral("MANAGER"));
        far.setLogonDatabase(farDatabase);
        far.logOn();
    }
    OracleSession& source = overLink ? far : session;

    for (OracleSession* s : {&session, &far})
        if (s->isConnected())
            run(*s, QStringLiteral("create user bench identified by bench"));
    for (const char* t : {"SRC", "DST"})
        run(QLatin1String(t) == QLatin1String("SRC") ? source : session,
            QStringLiteral("create table bench.%1 (id number primary key, code varchar2(10), val "
                           "varchar2(40), amount number, datumipl date)")
                .arg(QLatin1String(t)));
    run(source, QStringLiteral("insert into bench.src select level, 'C' || mod(level, 97), 'value ' || level, "
                               "level * 1.5, sysdate from dual connect by level <= %1")
                    .arg(rows));
    run(source, QStringLiteral("commit"));
    if (overLink)
        run(session, QStringLiteral("create database link far connect to system identified by manager using '%1'")
                         .arg(farDatabase));
    // Every 30th row changed, every 30th (another) missing, and as many rows only in the
    // destination: 10 % of the source differs.
    run(session, QStringLiteral("insert into bench.dst select id, code, case when mod(id, 30) = 1 then 'changed' else "
                                "val end, amount, datumipl from bench.src%1 where mod(id, 30) <> 2")
                     .arg(overLink ? QStringLiteral("@far") : QString()));
    run(session, QStringLiteral("insert into bench.dst select %1 + level, 'X', 'extra', 0, sysdate from dual connect "
                                "by level <= %2")
                     .arg(rows)
                     .arg(rows / 30));
    run(session, QStringLiteral("commit"));

    TfmRefresh w(ctx);
    if (overLink)
        w.findChild<QComboBox*>(QStringLiteral("cbDBLDest"))->setCurrentText(QStringLiteral("FAR"));
    w.findChild<QComboBox*>(QStringLiteral("cbUserSource"))->setCurrentText(QStringLiteral("BENCH"));
    w.findChild<QComboBox*>(QStringLiteral("cbTableSource"))->setCurrentText(QStringLiteral("SRC"));
    w.findChild<QComboBox*>(QStringLiteral("cbUserDest"))->setCurrentText(QStringLiteral("BENCH"));
    w.findChild<QComboBox*>(QStringLiteral("cbTableDest"))->setCurrentText(QStringLiteral("DST"));
    w.findChild<QCheckBox*>(QStringLiteral("cbDelete"))->setChecked(true);
    w.loadSourceColumns();
    w.show();

    // The counter label as the user sees it, looked at every 10 ms.
    QLabel* counter = w.findChild<QLabel*>(QStringLiteral("laCounter"));
    QElapsedTimer t;
    qint64 lastChange = 0, longestGap = 0, firstChange = -1, deleteStart = -1;
    QString shown, gapBefore, gapAfter;
    int changes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (counter->text() != shown) {
            const qint64 now = t.elapsed();
            if (now - lastChange > longestGap) {
                longestGap = now - lastChange;
                gapBefore = shown;
                gapAfter = counter->text();
            }
            shown = counter->text();
            lastChange = now;
            if (firstChange < 0)
                firstChange = now;
            if (deleteStart < 0 && shown.toLongLong() > rows)
                deleteStart = now;
            ++changes;
        }
    });
    // The interface thread sleeps between events, as the program's event loop does (the
    // watch above wakes it every 10 ms).
    const auto waitWhileBusy = [&] {
        while (w.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    bench::Samples rate, first, gap;
    for (int r = 0; r < runs; ++r) {
        lastChange = 0;
        longestGap = 0;
        firstChange = -1;
        deleteStart = -1;
        changes = 0;
        shown = counter->text();
        watch.start(10);
        const double cpuBefore = processorSeconds();
        t.start();
        w.findChild<QPushButton*>(QStringLiteral("btRefresh"))->click();
        waitWhileBusy();
        const qint64 ms = t.elapsed();
        const double cpu = processorSeconds() - cpuBefore;
        watch.stop();
        const QString status = w.findChild<QLabel*>(QStringLiteral("laStatus"))->text();
        if (status != QLatin1String("ENDED")) {
            std::fprintf(stderr, "the refresh did not end: %s\n", qPrintable(status));
            return 1;
        }
        std::printf("refresh of %d rows: status %s, updated %s, inserted %s, deleted %s, %d counter changes\n", rows,
                    qPrintable(status), qPrintable(w.findChild<QLabel*>(QStringLiteral("laUpdated"))->text()),
                    qPrintable(w.findChild<QLabel*>(QStringLiteral("laInserted"))->text()),
                    qPrintable(w.findChild<QLabel*>(QStringLiteral("laDeleted"))->text()), changes);
        rate.add(rows * 1000.0 / double(std::max<qint64>(ms, 1)));
        first.add(double(firstChange));
        gap.add(double(longestGap));
        figure("refresh: source rows per second (target >= 30000)", rows * 1000.0 / double(std::max<qint64>(ms, 1)),
               "rows/s");
        figure("refresh: source rows per processor second (all threads)", rows / std::max(cpu, 0.001), "rows/s");
        // The delete loop reads the destination as the main loop left it: every source
        // row, and the rows only the destination has.
        const double destinationRows = rows + rows / 30;
        if (deleteStart >= 0)
            figure(overLink ? "refresh: delete phase over the link, rows per second (target >= 5000)"
                            : "refresh: delete phase, rows per second",
                   destinationRows * 1000.0 / double(std::max<qint64>(ms - deleteStart, 1)), "rows/s");
        figure("refresh: first progress after (target <= 1000)", double(firstChange), "ms");
        figure("refresh: longest time without progress (target <= 1000)", double(longestGap), "ms");
        std::printf("  (the counter went from \"%s\" to \"%s\" then)\n", qPrintable(gapBefore), qPrintable(gapAfter));
        // The next run starts from the destination as it was.
        w.findChild<QPushButton*>(QStringLiteral("btRollback"))->click();
        waitWhileBusy();
    }
    const double peak = bench::peakMegabytes();
    figure("refresh: peak memory of the process (target < 300 at 1M rows)", peak, "MB");
    using bench::format;
    const std::string what = format("table refresh, %d rows%s", rows, overLink ? ", source over a link" : "");
    bench::row(what + ": source rows per second", bench::highIsGood(rate, "rows/s"), "-", ">= 30,000/s (median and min)",
               rate.median() >= 30000 && rate.min() >= 30000, rate.loads());
    bench::row("  first progress", bench::lowIsGood(first, "ms", 0), "-", "<= 1,000 ms", first.median() <= 1000,
               first.loads());
    bench::row("  longest time without progress", bench::lowIsGood(gap, "ms", 0), "-", "<= 1,000 ms",
               gap.median() <= 1000, gap.loads());
    if (rows >= 1000000)
        bench::row("  peak memory of the process", format("%.0f MB", peak), "-", "< 300 MB", peak < 300,
                   format("%.1f", bench::loadAverage()));
    return 0;
}
