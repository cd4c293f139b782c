// The floor of bench/startup_bench: a minimal Qt program whose main window holds nothing
// and, asked for a dialog, opens one when the window first becomes active. Asked for
// "menu" or "menudialog", the window holds one menu in its menu bar and the dialog one
// label: the least a window that shows any text costs (the fonts are found and read), for
// comparison. Started by the benchmark as
// "startup_floor window|dialog|menu|menudialog STARTED".
#include "startupwatch.h"

#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

class MinimalMain : public QMainWindow {
public:
    MinimalMain(bool withDialog, bool withText) : withDialog_(withDialog), withText_(withText)
    {
        if (withText_)
            menuBar()->addMenu(QStringLiteral("&File"));
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (!withDialog_ || event->type() != QEvent::ActivationChange || !isActiveWindow())
            return;
        withDialog_ = false;
        QTimer::singleShot(0, this, [this] {
            QDialog dialog(this);
            if (withText_)
                (new QVBoxLayout(&dialog))->addWidget(new QLabel(QStringLiteral("User:")));
            dialog.exec();
        });
    }

private:
    bool withDialog_;
    bool withText_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_floor window|dialog|menu|menudialog STARTED\n");
        return 2;
    }
    const QByteArray shown(argv[1]);
    return startup::run(argv, [&] { (new MinimalMain(shown.endsWith("dialog"), shown.startsWith("menu")))->show(); });
}
