#pragma once
// Test environment: every test program runs with its own configuration and data
// folders, so nothing a test writes reaches the user's real settings.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include "support/qtprint.h"
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh temporary folders for the
// whole test program (called by the test main before the application exists).
void isolateUserFolders();

// A fixture with empty configuration and data folders of its own for each test.
class TempFolders : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString configDir() const;   // $XDG_CONFIG_HOME/plsqled
    QString dataDir() const;     // $XDG_DATA_HOME/plsqled
    // Writes a file below the configuration folder and returns its full path.
    QString writeConfigFile(const QString& name, const QByteArray& content) const;

private:
    std::unique_ptr<QTemporaryDir> root_;
    QByteArray oldConfig_, oldData_;
};

// The folder of the source tree (for fixtures kept in the repository).
QString sourceDir();

// The arguments of a running process as every user of the machine reads them
// (/proc/PID/cmdline), once they no longer hold `text` (at most after five seconds, or
// as they were when the process ended).
QByteArray argumentsOnceWithout(QProcess& process, const QByteArray& text);

}  // namespace testsupport
