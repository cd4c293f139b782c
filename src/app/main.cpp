// The program entry: the back ends and the tool windows the program has, the main
// window (the only window created at start) with the program's arguments, and the
// message loop until the main window closes.
#include "app/windows.h"
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"
#include "shell/main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    oracle::registerDefaultBackend(oci::backend());
    app::registerToolWindows();
    TfmMain main(QApplication::arguments().mid(1));
    main.show();
    return app.exec();
}
