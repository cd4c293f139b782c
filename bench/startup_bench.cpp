// Start-up against a minimal Qt program, each run a process of its own (this program
// again, with a mode), the program's and the minimal one's runs in turns:
//   - until the main window is first shown on the screen, against a minimal main window;
//   - until the login dialog is first shown, against a minimal main window that opens a
//     dialog when it first becomes active.
// Each run reports the processor time of its process from its start (loading of its
// libraries included) and the wall time from the moment it was started. The program's
// run is the program's own start (the same back ends, windows and main window) in a new
// user's folders. The platform is the environment's (offscreen when none is set: under a
// window manager the wall times include its share). One line per figure, then the rows of
// the table `make bench` prints. The optional argument sets the number of runs (7).
#include "app/windows.h"
#include "benchutil.h"
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"
#include "shell/main.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process at the first exposure of a top-level window of the kind asked for,
// with its processor seconds and the wall seconds since `started` on standard output.
class FirstShown : public QObject {
public:
    FirstShown(bool dialog, double started) : dialog_(dialog), started_(started) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() != window)
                continue;
            if (dialog_ ? qobject_cast<QDialog*>(w) != nullptr : qobject_cast<QMainWindow*>(w) != nullptr) {
                std::printf("%.6f %.6f\n", bench::processSeconds(), bench::wallSeconds() - started_);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }

private:
    bool dialog_;
    double started_;
};

// A main window with nothing in it that opens a dialog when it first becomes active.
class MinimalMain : public QMainWindow {
public:
    explicit MinimalMain(bool withDialog) : withDialog_(withDialog) {}

protected:
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (!withDialog_ || event->type() != QEvent::ActivationChange || !isActiveWindow())
            return;
        withDialog_ = false;
        QTimer::singleShot(0, this, [this] {
            QDialog dialog(this);
            dialog.exec();
        });
    }

private:
    bool withDialog_;
};

// One run: "--run program|minimal window|dialog STARTED".
int run(int argc, char** argv)
{
    const bool program = QByteArray(argv[2]) == "program";
    const bool dialog = QByteArray(argv[3]) == "dialog";
    FirstShown watch(dialog, QByteArray(argv[4]).toDouble());
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.installEventFilter(&watch);
    if (program) {
        oracle::registerBackend(sim::servesConnectString, sim::backend());
        oracle::registerDefaultBackend(oci::backend());
        app::registerToolWindows();
        auto* main = new TfmMain(QStringList());
        main->show();
    } else {
        auto* main = new MinimalMain(dialog);
        main->show();
    }
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "nothing was shown within 30 s\n");
        std::_Exit(1);
    });
    (void)argc;
    return app.exec();
}

struct Times {
    bench::Samples cpu, wall, cpuRatio, wallRatio;
};

// A run of `kind` in a process of its own: its processor and wall seconds.
bool once(const QString& kind, const QString& shown, double& cpu, double& wall)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--run"), kind, shown, QString::number(bench::wallSeconds(), 'f', 6)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    bool cpuOk = false, wallOk = false;
    cpu = parts.value(0).toDouble(&cpuOk);
    wall = parts.value(1).toDouble(&wallOk);
    return cpuOk && wallOk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 4 && QByteArray(argv[1]) == "--run")
        return run(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every run starts as a new user: nothing of the real settings, files or lists.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    const struct {
        const char* shown;
        const char* figure;
        const char* floor;
    } cases[] = {{"window", "main window visible", "minimal Qt window"},
                 {"dialog", "login dialog visible", "minimal window opening a dialog on activation"}};
    for (const auto& c : cases) {
        Times program, minimal;
        // Once each before measuring: the libraries in the page cache.
        double cpu = 0, wall = 0;
        once(QStringLiteral("program"), QLatin1String(c.shown), cpu, wall);
        once(QStringLiteral("minimal"), QLatin1String(c.shown), cpu, wall);
        for (int i = 0; i < runs; ++i) {
            double pCpu = 0, pWall = 0, mCpu = 0, mWall = 0;
            if (!once(QStringLiteral("program"), QLatin1String(c.shown), pCpu, pWall) ||
                !once(QStringLiteral("minimal"), QLatin1String(c.shown), mCpu, mWall)) {
                std::printf("a run until the %s was shown failed\n", c.shown);
                return 1;
            }
            program.cpu.add(pCpu);
            program.wall.add(pWall);
            minimal.cpu.add(mCpu);
            minimal.wall.add(mWall);
            program.cpuRatio.add(pCpu / mCpu);
            program.wallRatio.add(pWall / mWall);
        }
        std::printf("%s (median, processor / wall): the program %.0f / %.0f ms, %s %.0f / %.0f ms; %.2f / %.2f x\n",
                    c.figure, program.cpu.median() * 1e3, program.wall.median() * 1e3, c.floor,
                    minimal.cpu.median() * 1e3, minimal.wall.median() * 1e3, program.cpuRatio.median(),
                    program.wallRatio.median());
        bench::row(c.figure,
                   bench::lowIsGood(program.cpuRatio, "x") +
                       bench::format(" by CPU, %.2f x wall", program.wallRatio.median()),
                   bench::format("%s %.0f ms CPU", c.floor, minimal.cpu.median() * 1e3), "<= 1.5 x",
                   program.cpuRatio.median() <= 1.5, program.cpuRatio.loads());
    }
    return 0;
}
