// The floor of bench/startup_bench: a minimal Qt program whose main window holds nothing
// and, asked for a dialog, opens one when the window first becomes active. Asked for
// "menu", the window holds one menu in its menu bar: the least a window that shows any
// text costs (the fonts are found and read), for comparison. Started by the benchmark as
// "startup_floor window|dialog|menu STARTED".
#include "startupwatch.h"

#include <QMenuBar>

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_floor window|dialog|menu STARTED\n");
        return 2;
    }
    return startup::run(argv, [&] {
        auto* window = new MinimalMain(QByteArray(argv[1]) == "dialog");
        if (QByteArray(argv[1]) == "menu")
            window->menuBar()->addMenu(QStringLiteral("&File"));
        window->show();
    });
}
