// The program entry: the application, the main window (the only window created at
// start) with the program's arguments, and the message loop until the main window
// closes.
#include "oracle/backends.h"
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/simbackend.h"
#include "schematools/tabstru.h"
#include "shell/main.h"
#include "shell/sistemskiparametri.h"
#include "shell/toolwindows.h"
#include "sqltools/workshet.h"

#include <QApplication>

namespace {

// The tool windows the menu and toolbar of the main window open, by class name, each
// with the function that creates one and sets its fields from the main window's
// request. A class not registered here is not opened.
void registerToolWindows()
{
    shell::registerWindowClass(QStringLiteral("TfmWorkSheet"), [](const shell::WindowRequest& request) {
        auto* w = new TfmWorkSheet;
        w->WorkStevec = request.workStevec;
        return w;
    });
    shell::registerWindowClass(QStringLiteral("TfmSistemskiParametri"), [](const shell::WindowRequest&) {
        return new TfmSistemskiParametri(*fmMain, fmMain);
    });
    shell::registerWindowClass(QStringLiteral("TfmTableStru"),
                               [](const shell::WindowRequest&) { return new TfmTableStru(*fmMain); });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    oracle::registerDefaultBackend(oci::backend());
    registerToolWindows();
    TfmMain main(QApplication::arguments().mid(1));
    main.show();
    return app.exec();
}
