// Only the kit turns the event loop: a window that waits for the database runs the work
// on its runner (shell::StepRun for work of many steps) and hears of the outcome; it
// neither calls processEvents nor runs an event loop of its own, so that no handler runs
// inside another and a window that closes meanwhile is never touched again.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// The files of the window layers that turn the event loop themselves.
QStringList filesThatTurnTheLoop(const QString& srcDir)
{
    static const QRegularExpression turn(QStringLiteral(R"(processEvents\s*\(|\bQEventLoop\s+\w+\s*[;({])"));
    // The kit's waits are the loops a window or a batch command may ask for: the modal
    // window (shell::execModal) and the end of a step-wise run (shell::StepRun::wait).
    static const QStringList kit{QStringLiteral("shell/steprun.cpp"), QStringLiteral("shell/toolwindow.cpp")};
    QStringList found;
    for (const char* layer : {"shell", "sqltools", "schematools", "admin"}) {
        QDirIterator files(srcDir + u'/' + QLatin1String(layer), {"*.h", "*.cpp"}, QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString path = file.mid(srcDir.size() + 1);
            QFile f(file);
            if (!kit.contains(path) && f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(turn))
                found << path;
        }
    }
    found.sort();
    return found;
}

TEST(WindowLoops, OnlyTheKitTurnsTheEventLoop)
{
    EXPECT_EQ(filesThatTurnTheLoop(testsupport::sourceDir() + "/src"), QStringList());
}

}  // namespace
