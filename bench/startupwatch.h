#pragma once
// What a start-up run of bench/startup_bench and of its floor, the minimal program
// bench/startup_floor, share: the watch that ends the process when its first window is
// shown, and the run itself. Only Qt: the floor links nothing else.
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace startup {

inline double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Ends the process at the first exposure of a top-level window of the kind asked for
// (a main window or a dialog), with the processor seconds of the process and the wall
// seconds since `started` (monotonic clock) on standard output.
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
                std::printf("%.6f %.6f\n", clockSeconds(CLOCK_PROCESS_CPUTIME_ID),
                            clockSeconds(CLOCK_MONOTONIC) - started_);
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

// One run, as "PROGRAM window|dialog STARTED" (any first argument ending in "dialog" waits
// for a dialog): `show` shows the main window once the application exists.
inline int run(char** argv, const std::function<void()>& show)
{
    FirstShown watch(QByteArray(argv[1]).endsWith("dialog"), QByteArray(argv[2]).toDouble());
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.installEventFilter(&watch);
    show();
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "nothing was shown within 30 s\n");
        std::_Exit(1);
    });
    return app.exec();
}

}  // namespace startup
