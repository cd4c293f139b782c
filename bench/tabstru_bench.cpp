// The table-structure browser on an owner with 5,000 tables of the simulated server:
// how soon the table list appears after Execute (with the first table's Columns page),
// then moving through 200 tables of the list while a page is shown (each move loads the
// Columns page and the page shown) and switching the pages of one table. One line per
// figure; the optional argument sets the number of tables (5,000 by default).
#include "benchwindow.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/simbackend.h"
#include "schematools/tabstru.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::figure;

void run(OracleSession& session, const QString& sql)
{
    OracleQuery q(&session);
    q.setSql(sql);
    q.execute();
}

// Until the window's reads on its worker have ended and what they brought is painted.
void settle(QWidget* window)
{
    auto* steps = window->findChild<shell::StepRun*>();
    while (steps->isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

struct Times {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    double average() const
    {
        double sum = 0;
        for (double m : ms)
            sum += m;
        return ms.empty() ? 0 : sum / double(ms.size());
    }
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    const int tables = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    // A database file kept in the temporary folder: making the tables takes long (every
    // DDL reloads the server's catalog), so a later run with the same count reuses them.
    const QString database =
        QStringLiteral("sim:") + QDir::temp().filePath(QStringLiteral("plsqled-tabstru-bench-%1.db").arg(tables));

    MainContext ctx;
    OracleSession& session = bench::logOnSystem(ctx, database);
    ctx.currOwner = QStringLiteral("BENCH");
    ctx.CurrStructureSelected = QStringLiteral("N");

    // The owner's tables: each with a key, four columns, a unique key and a foreign key to
    // the table of a tenth of its number (a tree a few levels deep).
    QElapsedTimer t;
    t.start();
    OracleDataSet count(&session);
    count.setSql(QStringLiteral("select count(*) from all_tables where owner = 'BENCH'"));
    count.open();
    const bool made = count.field(0).asInteger() == tables;
    count.close();
    if (!made) {
        try {
            run(session, QStringLiteral("drop user bench cascade"));
        } catch (const ora::OracleError&) {
        }
        run(session, QStringLiteral("create user bench identified by bench"));
        run(session, QStringLiteral("grant create session, create table to bench"));
        OracleSession owner;
        owner.setLogonUsername(QStringLiteral("BENCH"));
        owner.setLogonPassword(QStringLiteral("BENCH"));
        owner.setLogonDatabase(database);
        owner.logOn();
        for (int i = 0; i < tables; ++i) {
            const QString name = QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0'));
            run(owner, QStringLiteral("create table %1 (id number(10) constraint %1_pk primary key, naziv "
                                      "varchar2(40) not null constraint %1_uk unique, znesek number(12,2), datum "
                                      "date, prej number(10)%2)")
                           .arg(name, i == 0 ? QString()
                                             : QStringLiteral(", constraint %1_fk foreign key (prej) references T%2")
                                                   .arg(name)
                                                   .arg(i / 10, 5, 10, QLatin1Char('0'))));
        }
    }
    figure(made ? "reusing the owner's tables (s)" : "making the owner's tables (s)", double(t.nsecsElapsed()) / 1e9,
           "s");

    auto* w = new TfmTableStru(ctx);
    w->resize(1100, 700);
    w->show();
    settle(w);
    auto* pages = w->findChild<QTabWidget*>(QStringLiteral("pcTable"));
    w->findChild<QComboBox*>(QStringLiteral("cbUser"))->setCurrentText(QStringLiteral("BENCH"));
    w->findChild<QLineEdit*>(QStringLiteral("edTabela"))->clear();

    t.restart();
    w->btStruClick();
    settle(w);  // the grid paints its first rows
    figure("Execute to the table list with the first table (ms)", double(t.nsecsElapsed()) / 1e6, "ms");

    // Moving through 200 tables with a page shown.
    const char* pageNames[] = {"TabColumns", "tabIndexs", "tabConstr", "tabRef"};
    for (const char* pageName : pageNames) {
        pages->setCurrentWidget(w->findChild<QWidget*>(QLatin1String(pageName)));
        settle(w);
        Times moves;
        const int start = w->quTables->currentRow();
        for (int i = 1; i <= 200; ++i) {
            QElapsedTimer one;
            one.start();
            w->quTables->moveTo((start + i) % tables);
            settle(w);
            moves.add(one.nsecsElapsed());
        }
        std::printf("%-58s %10.1f ms (longest %.1f ms)\n",
                    qPrintable(QStringLiteral("next table with page %1 shown, average").arg(QLatin1String(pageName))),
                    moves.average(), moves.longest());
    }

    // Switching the pages of one table: each loads once.
    const char* cycle[] = {"tabIndexs", "tabConstr", "tabTrigg", "tabRef", "tabDep", "tabData", "TabColumns"};
    constexpr int cyclePages = int(sizeof cycle / sizeof cycle[0]);
    Times switches;
    Times perPage[cyclePages];
    for (int i = 0; i < 50; ++i) {
        w->quTables->moveTo(1000 + i);
        settle(w);
        for (int p = 0; p < cyclePages; ++p) {
            QElapsedTimer one;
            one.start();
            pages->setCurrentWidget(w->findChild<QWidget*>(QLatin1String(cycle[p])));
            settle(w);
            switches.add(one.nsecsElapsed());
            perPage[p].add(one.nsecsElapsed());
        }
    }
    std::printf("%-58s %10.1f ms (longest %.1f ms)\n", "page switch of a table, average", switches.average(),
                switches.longest());
    for (int p = 0; p < cyclePages; ++p)
        std::printf("%-58s %10.1f ms (longest %.1f ms)\n",
                    qPrintable(QStringLiteral("  switch to %1, average").arg(QLatin1String(cycle[p]))),
                    perPage[p].average(), perPage[p].longest());

    delete w;
    session.logOff();
    return 0;
}
