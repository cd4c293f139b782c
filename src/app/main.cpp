// The program entry: the back ends and the tool windows the program has, the main
// window (the only window created at start) with the program's arguments, and the
// message loop until the main window closes; the exit status is the batch run's.
#include "app/windows.h"
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"
#include "shell/main.h"

#include <QApplication>

namespace {

QtMessageHandler qtMessages = nullptr;

// The offscreen platform warns once for every window that it cannot pass size hints
// on: noise among the lines that a headless run writes to standard error for its
// operator.
void withoutOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    qtMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv)
{
    qtMessages = qInstallMessageHandler(withoutOffscreenNoise);
    QApplication app(argc, argv);
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    oracle::registerDefaultBackend(oci::backend());
    app::registerToolWindows();
    TfmMain main(QApplication::arguments().mid(1));
    main.show();
    const int status = app.exec();
    // A batch run's status: 0 when every line did its work, 1 when a command failed, 2
    // when the command file or the arguments were unusable.
    return status != 0 ? status : main.exitStatus();
}
