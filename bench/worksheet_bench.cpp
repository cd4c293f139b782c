// A worksheet running a SELECT of a million rows from the simulated server: how soon
// the grid shows its first rows, and scrolling the grid to the last row, which fetches
// one read buffer (100 rows) at a time, with the longest time the window did not
// answer. One line per figure. The rows come from joining the demo database's 100
// articles (VLMR.ARTIKLI) three times.
#include "benchwindow.h"
#include "oracle/datasetmodel.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/simbackend.h"
#include "platform/editor.h"
#include "shell/main.h"
#include "sqltools/workshet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QToolButton>
#include <cstdio>

namespace {

using bench::figure;

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    const qint64 rows = 1000000;

    TfmMain main;
    OracleSession& session = bench::logOnSystem(main, QStringLiteral("sim:memory:worksheetbench"));

    auto* sheet = new TfmWorkSheet(main);
    sheet->resize(900, 700);
    sheet->show();
    auto* grid = sheet->findChild<QTableView*>(QStringLiteral("dbgSelect"));
    sheet->findChild<platform::Editor*>(QStringLiteral("meWork"))
        ->setText(QStringLiteral("select a.artikel_id * 10000 + b.artikel_id * 100 + c.artikel_id n, b.naziv, c.cena\n"
                                 "from vlmr.artikli a, vlmr.artikli b, vlmr.artikli c"));

    QElapsedTimer t;
    t.start();
    sheet->findChild<QToolButton*>(QStringLiteral("spExe"))->click();
    while (sheet->isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();  // the grid paints its first rows
    figure("Execute to the first rows in the grid (ms)", double(t.nsecsElapsed()) / 1e6, "ms");
    std::printf("%-58s %10d rows\n", "rows in the grid then", sheet->dsWork->rowCount());

    // Scrolling to the end: every turn of the message loop reaches the last row read, and
    // the grid fetches the next read buffer.
    t.restart();
    qint64 longest = 0;
    int turns = 0;
    QElapsedTimer turn;
    while (sheet->dsWork->canFetchMore({})) {
        turn.start();
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        longest = qMax(longest, turn.nsecsElapsed());
        ++turns;
    }
    const double scrollMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-58s %10.1f ms (%lld rows, %d in the grid, %d turns)\n", "scrolling the grid to the last row",
                scrollMs, static_cast<long long>(rows), sheet->dsWork->rowCount(), turns);
    figure("longest turn of the message loop while scrolling (ms)", double(longest) / 1e6, "ms");
    figure("average turn of the message loop while scrolling (ms)", turns ? scrollMs / turns : 0, "ms");

    delete sheet;
    session.logOff();
    return 0;
}
