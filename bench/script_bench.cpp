// The script window on the simulated server with a script of 10,000 short statements:
// registering it (one row per statement in ZAQI_UTIL.ZAQI_EXS) and running it with
// Execute All, without and with "Thread" ticked (both run the loop of statements on the
// window's worker), with the longest time the window did not answer; against SQLite running
// the same statements one by one, each committed, on a database file as the server's.
// Runs of the three in turns, timed in processor time of the process (and wall time).
// One line per run, then the rows of the table `make bench` prints. Optional arguments:
// the number of statements per script (10,000) and of runs (5).
#include "benchwindow.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/main.h"
#include "shell/steprun.h"
#include "sqltools/execScr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <sqlite3.h>

namespace {

using bench::figure;

// Every notice is answered with OK, so the run never waits for a person.
class AnswerOk : public platform::MessageAnswerer {
public:
    platform::Answer answer(const platform::ShownMessage&) override { return platform::mr::OK; }
};

// The longest gap between two ticks of a 10 ms timer while it runs.
class TurnWatch {
public:
    TurnWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = qMax(longest_, since_.restart());
        });
    }
    void start()
    {
        longest_ = 0;
        since_.start();
        timer_.start(10);
    }
    qint64 stop()
    {
        timer_.stop();
        return qMax(longest_, since_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// SQLite running the statements one by one on a new database file (WAL, synchronous
// NORMAL, as the server's files), each its own transaction; processor and wall seconds.
std::pair<double, double> sqliteRun(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "pragma journal_mode=wal; pragma synchronous=normal", nullptr, nullptr, nullptr);
    QList<QByteArray> texts;
    for (const QString& st : statements)
        texts << st.toUtf8();
    const double cpu = bench::processSeconds();
    const double wall = bench::wallSeconds();
    for (const QByteArray& text : texts)
        if (sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    const std::pair<double, double> r{bench::processSeconds() - cpu, bench::wallSeconds() - wall};
    sqlite3_close(db);
    return r;
}

// The statements of a script: its table made, then filled one row per statement.
QStringList statementsOf(const QString& table, int statements)
{
    QStringList r{QStringLiteral("create table %1 (a number)").arg(table)};
    for (int i = 1; i < statements; ++i)
        r << QStringLiteral("insert into %1 values (%2)").arg(table).arg(i);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    AnswerOk ok;
    platform::setMessageAnswerer(&ok);
    const int statements = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    const int runs = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    TfmMain main;
    OracleSession& session = bench::logOnSystem(main, QStringLiteral("sim:memory:scriptbench"));
    main.setSharedTexts();

    // The scripts: two per run (one for each path), each making its own table.
    const QString folder = platform::dataDir() + QStringLiteral("/drives/c/bench");
    QDir().mkpath(folder);
    const auto scriptName = [](int run, bool onWorker) {
        return QStringLiteral("BENCH%1%2").arg(run).arg(onWorker ? QLatin1String("T") : QLatin1String("I"));
    };
    for (int run = 0; run < runs; ++run)
        for (const bool onWorker : {false, true}) {
            const QString name = scriptName(run, onWorker);
            QString text;
            for (const QString& st : statementsOf(QStringLiteral("SYSTEM.") + name, statements))
                text += st + QStringLiteral("\r\n/\r\n");
            if (!platform::writeText(folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".sql"), text)) {
                std::fprintf(stderr, "cannot write the script %s\n", qPrintable(name));
                return 1;
            }
        }

    auto* w = new TfmScript(main);
    w->resize(1000, 700);
    w->show();
    QCoreApplication::processEvents();
    auto* thread = w->findChild<QCheckBox*>(QStringLiteral("cbThread"));
    auto* execAll = w->findChild<QToolButton*>(QStringLiteral("spExecAllScript"));
    auto* steps = w->findChild<shell::StepRun*>();
    if (!steps) {
        std::fprintf(stderr, "the script window has no step-wise run\n");
        return 1;
    }
    w->findChild<QCheckBox*>(QStringLiteral("cbStopOnError"))->setChecked(true);
    TurnWatch watch;
    QTemporaryDir raw;

    bench::Samples put, onUi, onWorker, floor, uiWall, workerWall, floorWall, longest;
    for (int run = 0; run < runs; ++run) {
        double last[2][2] = {};  // per path: per processor second, per second
        // The two paths in turns, each first every other run: a later script finds more
        // rows in the registry.
        for (const bool worker : {run % 2 == 1, run % 2 == 0}) {
            const QString name = scriptName(run, worker);
            main.currentScript.clear();
            w->findChild<QLineEdit*>(QStringLiteral("edDir"))->setText(QStringLiteral("C:\\BENCH"));
            w->findChild<QLineEdit*>(QStringLiteral("edSkripta"))->setText(name);
            if (!w->btOpenFileClick()) {
                std::fprintf(stderr, "the script %s was not loaded\n", qPrintable(name));
                return 1;
            }
            double cpu = bench::processSeconds();
            // The registration, and the lists it reads afterwards, run on the window's
            // worker: waited for until the window's steps are idle.
            bool registered = false;
            {
                QEventLoop idle;
                QObject::connect(steps, &shell::StepRun::ended, &idle, &QEventLoop::quit);
                w->btScriptPutClick([&registered](bool r) { registered = r; });
                while (steps->isBusy())
                    idle.exec();
            }
            if (!registered) {
                std::fprintf(stderr, "the script %s was not registered\n", qPrintable(name));
                return 1;
            }
            put.add(statements / (bench::processSeconds() - cpu));

            thread->setChecked(worker);
            watch.start();
            cpu = bench::processSeconds();
            const double wall = bench::wallSeconds();
            // The run goes on after the click returns, on the window's worker: first the read
            // of the script's statements, then their loop, each a run of the window's steps.
            // It has ended when the window's steps are idle and the button is free again (a
            // click while a read runs queues the run behind it). Waited for in an event loop
            // that sleeps until a run ends, so that the wait costs no processor time.
            QEventLoop ended;
            QObject::connect(steps, &shell::StepRun::ended, &ended, &QEventLoop::quit);
            execAll->click();
            while (steps->isBusy() || !execAll->isEnabled())
                ended.exec();
            QObject::disconnect(steps, nullptr, &ended, nullptr);
            const double runCpu = bench::processSeconds() - cpu;
            const double runWall = bench::wallSeconds() - wall;
            longest.add(double(watch.stop()));
            if (main.pExecuteScriptNapaka || w->p_napaka) {
                std::fprintf(stderr, "the script %s did not run cleanly\n", qPrintable(name));
                return 1;
            }
            // Every statement ran: its table holds a row for each insert.
            {
                OracleQuery check(&session);
                check.setSql(QStringLiteral("update SYSTEM.%1 set a = a").arg(name));
                check.execute();
                const qint64 rows = check.rowsProcessed();
                check.setSql(QStringLiteral("rollback"));
                check.execute();
                if (rows != statements - 1) {
                    std::fprintf(stderr, "the script %s ran %lld of its %d inserts\n", qPrintable(name),
                                 static_cast<long long>(rows), statements - 1);
                    return 1;
                }
            }
            (worker ? onWorker : onUi).add(statements / runCpu);
            (worker ? workerWall : uiWall).add(statements / runWall);
            last[worker][0] = statements / runCpu;
            last[worker][1] = statements / runWall;
        }
        const auto [cpu, wall] =
            sqliteRun(raw.filePath(QStringLiteral("run%1.db").arg(run)), statementsOf(QStringLiteral("t"), statements));
        floor.add(statements / cpu);
        floorWall.add(statements / wall);
        std::printf("run %d (%d statements, per processor second / per second): interface thread %.0f / %.0f, "
                    "Thread %.0f / %.0f, SQLite %.0f / %.0f; registration %.0f/s (slowest)\n",
                    run + 1, statements, last[0][0], last[0][1], last[1][0], last[1][1], statements / cpu,
                    statements / wall, put.min());
    }
    figure("registration (statements per processor second)", put.median(), "/s", 0);
    figure("Execute All on the interface thread (per processor second)", onUi.median(), "/s", 0);
    figure("Execute All with Thread (per processor second)", onWorker.median(), "/s", 0);
    figure("SQLite, each statement committed (per processor second)", floor.median(), "/s", 0);
    figure("Execute All on the interface thread (per second)", uiWall.median(), "/s", 0);
    figure("Execute All with Thread (per second)", workerWall.median(), "/s", 0);
    figure("SQLite, each statement committed (per second)", floorWall.median(), "/s", 0);
    figure("longest turn of the message loop while running (ms)", longest.max(), "ms", 0);
    using bench::format;
    bench::row(format("script window, %d short statements, Execute All", statements),
               bench::highIsGood(onUi, "/s") + format(", %.0f/s wall", uiWall.median()),
               format("sqlite3 %.0f/s (%.0f x)", floor.median(), floor.median() / onUi.median()), ">= 8,000/s",
               onUi.median() >= 8000, onUi.loads());
    bench::row("  the same with Thread", bench::highIsGood(onWorker, "/s") + format(", %.0f/s wall", workerWall.median()),
               format("interface thread %.0f/s", onUi.median()), ">= 8,000/s, no slower",
               onWorker.median() >= 8000 && onWorker.median() >= onUi.median() * 0.95, onWorker.loads());

    delete w;
    session.logOff();
    platform::setMessageAnswerer(nullptr);
    return 0;
}
