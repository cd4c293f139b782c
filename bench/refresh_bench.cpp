// The table-refresh window on the simulated server: a destination of 100,000 rows made
// to match a source that differs in 10 % of its rows (a third changed, a third missing
// from the destination, a third only in the destination), run as Start refreshing runs
// it. Figures: source rows per second of the whole run until the end message, and the
// longest time the window's counter went without a progress message. The optional
// argument sets the number of rows.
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
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

using bench::figure;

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
    MainContext ctx;
    OracleSession& session = bench::logOnSystem(ctx, QStringLiteral("sim:memory:refreshbench"));

    run(session, QStringLiteral("create user bench identified by bench"));
    for (const char* t : {"SRC", "DST"})
        run(session, QStringLiteral("create table bench.%1 (id number primary key, code varchar2(10), val "
                                    "varchar2(40), amount number, datumipl date)")
                         .arg(QLatin1String(t)));
    run(session, QStringLiteral("insert into bench.src select level, 'C' || mod(level, 97), 'value ' || level, "
                                "level * 1.5, sysdate from dual connect by level <= %1")
                     .arg(rows));
    // Every 30th row changed, every 30th (another) missing, and as many rows only in the
    // destination: 10 % of the source differs.
    run(session, QStringLiteral("insert into bench.dst select id, code, case when mod(id, 30) = 1 then 'changed' else "
                                "val end, amount, datumipl from bench.src where mod(id, 30) <> 2"));
    run(session, QStringLiteral("insert into bench.dst select %1 + level, 'X', 'extra', 0, sysdate from dual connect "
                                "by level <= %2")
                     .arg(rows)
                     .arg(rows / 30));
    run(session, QStringLiteral("commit"));

    TfmRefresh w(ctx);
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
    qint64 lastChange = 0, longestGap = 0;
    QString shown;
    int changes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (counter->text() != shown) {
            shown = counter->text();
            const qint64 now = t.elapsed();
            longestGap = std::max(longestGap, now - lastChange);
            lastChange = now;
            ++changes;
        }
    });
    watch.start(10);
    t.start();
    w.findChild<QPushButton*>(QStringLiteral("btRefresh"))->click();
    // The interface thread sleeps between events, as the program's event loop does (the
    // watch above wakes it every 10 ms).
    while (w.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 ms = t.elapsed();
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
    figure("refresh: source rows per second (target >= 20000)", rows * 1000.0 / double(std::max<qint64>(ms, 1)),
           "rows/s");
    figure("refresh: longest time without progress (target <= 1000)", double(longestGap), "ms");
    w.findChild<QPushButton*>(QStringLiteral("btRollback"))->click();
    return 0;
}
