// The script window on the simulated server with a script of 10,000 short statements:
// registering it (one row per statement in ZAQI_UTIL.ZAQI_EXS) and running it with
// Execute All, once on the interface thread and once with "Thread" ticked (a worker
// runs each statement), with the longest time the window did not answer. One line per
// figure.
#include "benchwindow.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/main.h"
#include "sqltools/execScr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    AnswerOk ok;
    platform::setMessageAnswerer(&ok);
    // The number of statements per script: the first argument, 10,000 by default.
    const int statements = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;

    TfmMain main;
    OracleSession& session = bench::logOnSystem(main, QStringLiteral("sim:memory:scriptbench"));
    main.setSharedTexts();

    // Two scripts: each creates its table and fills it, one statement per row.
    for (const char* name : {"BENCH1", "BENCH2"}) {
        QString text = QStringLiteral("create table SYSTEM.%1 (a number)\r\n/\r\n").arg(QLatin1String(name));
        for (int i = 1; i < statements; ++i)
            text += QStringLiteral("insert into SYSTEM.%1 values (%2)\r\n/\r\n").arg(QLatin1String(name)).arg(i);
        const QString folder = platform::dataDir() + QStringLiteral("/drives/c/bench");
        QDir().mkpath(folder);
        if (!platform::writeText(folder + QLatin1Char('/') + QString::fromLatin1(name).toLower() + QStringLiteral(".sql"),
                                 text)) {
            std::fprintf(stderr, "cannot write the script %s\n", name);
            return 1;
        }
    }

    auto* w = new TfmScript(main);
    w->resize(1000, 700);
    w->show();
    QCoreApplication::processEvents();
    auto* thread = w->findChild<QCheckBox*>(QStringLiteral("cbThread"));
    auto* execAll = w->findChild<QToolButton*>(QStringLiteral("spExecAllScript"));
    w->findChild<QCheckBox*>(QStringLiteral("cbStopOnError"))->setChecked(true);
    TurnWatch watch;

    for (const char* name : {"BENCH1", "BENCH2"}) {
        const bool onWorker = QLatin1String(name) == QLatin1String("BENCH2");
        main.currentScript.clear();
        w->edDir->setText(QStringLiteral("C:\\BENCH"));
        w->edSkripta->setText(QString::fromLatin1(name));
        if (!w->btOpenFileClick()) {
            std::fprintf(stderr, "the script %s was not loaded\n", name);
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (!w->btScriptPutClick()) {
            std::fprintf(stderr, "the script %s was not registered\n", name);
            return 1;
        }
        const double putMs = double(t.nsecsElapsed()) / 1e6;

        thread->setChecked(onWorker);
        watch.start();
        t.restart();
        execAll->click();
        const double runMs = double(t.nsecsElapsed()) / 1e6;
        const qint64 longest = watch.stop();
        if (main.pExecuteScriptNapaka || w->p_napaka) {
            std::fprintf(stderr, "the script %s did not run cleanly\n", name);
            return 1;
        }
        std::printf("%s (%d statements, %s)\n", name, statements,
                    onWorker ? "Execute All with Thread" : "Execute All on the interface thread");
        figure("  registration (statements per second)", statements / (putMs / 1000.0), "/s");
        figure("  execution (statements per second)", statements / (runMs / 1000.0), "/s");
        figure("  longest turn of the message loop while running (ms)", double(longest), "ms");
    }

    delete w;
    session.logOff();
    platform::setMessageAnswerer(nullptr);
    return 0;
}
