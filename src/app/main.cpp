// The program entry: the back ends and the tool windows the program has, the main
// window (the only window created at start) with the program's arguments, and the
// message loop until the main window closes; the exit status is the batch run's.
#include "app/windows.h"
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"
#include "platform/arguments.h"
#include "shell/main.h"
#include "shell/startup.h"

#include <QApplication>

#include <cstring>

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
    const QStringList arguments = QApplication::arguments().mid(1);
    // Read, the password leaves the argument memory that every user of the machine can
    // read (ps); argv holds the arguments the application left (without Qt's own).
    if (const int secret = shell::passwordArgument(arguments); secret >= 0 && secret + 1 < argc)
        platform::hideArgumentText(argv[secret + 1], 0, std::strlen(argv[secret + 1]));
    TfmMain main(arguments);
    main.show();
    const int status = app.exec();
    // A batch run's status: 0 when every line did its work, 1 when a command failed, 2
    // when the command file or the arguments were unusable.
    return status != 0 ? status : main.exitStatus();
}
