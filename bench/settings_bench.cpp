// Start-up with a large MONITOR.INI: the settings the main window reads at start
// (readMonitorIni) from a file of 300,000 lines (passwords of many instances and a long
// favourites list below the program's own sections), first with the file as start-up
// finds it, then once more with the file unchanged.
#include "benchutil.h"
#include "shell/mainstate.h"
#include "shell/settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication app(argc, argv);
    QDir().mkpath(config.path() + QStringLiteral("/plsqled"));
    {
        QFile ini(config.path() + QStringLiteral("/plsqled/MONITOR.INI"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[PL/SQL]\r\nCURR_USER=VLMR\r\nCURR_SERVER=DEMO\r\nCURR_DATE_FORMAT=DD.MM.YYYY\r\n"
                  "[MONITOR]\r\nCURR_SHRANI=ECM1\r\n[ALIAS]\r\nCURR_VELMORA_DIR=C:\\VELMORA\\\r\n");
        for (int i = 0; i < 1000; ++i) {
            ini.write(QByteArray("[INSTANCE") + QByteArray::number(i) + "]\r\n");
            for (int j = 0; j < 149; ++j)
                ini.write(QByteArray("USER") + QByteArray::number(j) + "=ABCDEFGHIJKLMNO\r\n");
        }
        ini.write("[SELECTED]\r\n");
        for (int i = 0; i < 149000; ++i)
            ini.write(QByteArray("S") + QByteArray::number(i) + "=VLMR.TABLE" + QByteArray::number(i) + "\r\n");
    }
    // An hour old, as a settings file is when the program starts.
    QFile(config.path() + QStringLiteral("/plsqled/MONITOR.INI"))
        .setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    for (const char* name : {"settings read at start from a MONITOR.INI of 300,000 lines",
                             "the same again, the file unchanged"}) {
        MainState state;
        QElapsedTimer t;
        t.start();
        shell::readMonitorIni(state, shell::ScreenMetrics{});
        bench::figure(name, t.nsecsElapsed() / 1e9, "s", 3, 64);
    }
    return 0;
}
