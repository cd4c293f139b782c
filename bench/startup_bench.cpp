// Start-up against a minimal Qt program (bench/startup_floor, linked with Qt only), each
// run a process of its own (the program's: this program again), the two in turns:
//   - until the main window is first shown on the screen, against a minimal main window
//     (and, for comparison, the same window with one menu: the cost of showing any text);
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
#include "startupwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Times {
    bench::Samples cpu, wall, cpuRatio, wallRatio;
};

// A run in a process of its own, of the program or of the floor: its processor and wall
// seconds until the window was shown.
bool once(const QString& kind, const QString& shown, double& cpu, double& wall)
{
    QProcess p;
    const QString started = QString::number(bench::wallSeconds(), 'f', 6);
    if (kind == QLatin1String("program"))
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), shown, started});
    else
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_floor"), {shown, started});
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
    if (argc > 3 && QByteArray(argv[1]) == "--run") {
        argv[1] = argv[0];  // the run's own arguments follow its name
        return startup::run(argv + 1, [] {
            // As the program starts.
            oracle::registerBackend(sim::servesConnectString, sim::backend());
            oracle::registerDefaultBackend(oci::backend());
            app::registerToolWindows();
            (new TfmMain(QStringList()))->show();
        });
    }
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
        const char* textShown;  // the floor's program showing text, for comparison
        const char* textFloor;
    } cases[] = {{"window", "main window visible", "minimal Qt window", "menu",
                  "the minimal window with one menu (\"File\") in its menu bar"},
                 {"dialog", "login dialog visible", "minimal window opening a dialog on activation", "menudialog",
                  "the same with one menu, its dialog with one label"}};
    for (const auto& c : cases) {
        // Beside the program's and the floor's runs, the floor's program showing text.
        Times program, minimal, text;
        bench::Samples programAgainstText;
        // Once each before measuring: the libraries in the page cache.
        double cpu = 0, wall = 0;
        once(QStringLiteral("program"), QLatin1String(c.shown), cpu, wall);
        once(QStringLiteral("minimal"), QLatin1String(c.shown), cpu, wall);
        for (int i = 0; i < runs; ++i) {
            double pCpu = 0, pWall = 0, mCpu = 0, mWall = 0, tCpu = 0, tWall = 0;
            if (!once(QStringLiteral("program"), QLatin1String(c.shown), pCpu, pWall) ||
                !once(QStringLiteral("minimal"), QLatin1String(c.shown), mCpu, mWall) ||
                !once(QStringLiteral("minimal"), QLatin1String(c.textShown), tCpu, tWall)) {
                std::printf("a run until the %s was shown failed\n", c.shown);
                return 1;
            }
            program.cpu.add(pCpu);
            program.wall.add(pWall);
            minimal.cpu.add(mCpu);
            minimal.wall.add(mWall);
            program.cpuRatio.add(pCpu / mCpu);
            program.wallRatio.add(pWall / mWall);
            text.cpu.add(tCpu);
            text.cpuRatio.add(tCpu / mCpu);
            programAgainstText.add(pCpu / tCpu);
        }
        std::printf("for comparison, %s: %.0f ms, %.2f x the floor; the program %.2f x it (processor time, "
                    "median)\n",
                    c.textFloor, text.cpu.median() * 1e3, text.cpuRatio.median(), programAgainstText.median());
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
