#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

void isolateUserFolders()
{
    static QTemporaryDir root;  // lives until the program ends
    QDir(root.path()).mkpath("config");
    QDir(root.path()).mkpath("data");
    qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
}

void TempFolders::SetUp()
{
    root_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(root_->isValid());
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    oldData_ = qgetenv("XDG_DATA_HOME");
    QDir(root_->path()).mkpath("config/plsqled");
    QDir(root_->path()).mkpath("data/plsqled");
    qputenv("XDG_CONFIG_HOME", (root_->path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root_->path() + "/data").toUtf8());
}

void TempFolders::TearDown()
{
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    qputenv("XDG_DATA_HOME", oldData_);
    root_.reset();
}

QString TempFolders::configDir() const { return root_->path() + "/config/plsqled"; }
QString TempFolders::dataDir() const { return root_->path() + "/data/plsqled"; }

QString TempFolders::writeConfigFile(const QString& name, const QByteArray& content) const
{
    const QString path = configDir() + "/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

QString sourceDir()
{
    const QByteArray dir = qgetenv("PLSQLED_TEST_SOURCE_DIR");
    return dir.isEmpty() ? QString(PLSQLED_SOURCE_DIR) : QString::fromUtf8(dir);
}

QByteArray argumentsOnceWithout(QProcess& process, const QByteArray& text)
{
    QByteArray seen;
    // Right after the start the arguments can read empty for a moment (the new program is
    // still being loaded), and a loaded machine can take seconds to bring it to its first
    // line: an empty read is waited past, only a program that has ended stops the watch.
    for (int i = 0; i < 400 && process.state() != QProcess::NotRunning; ++i) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            break;
        const QByteArray now = f.readAll();
        if (!now.isEmpty()) {
            seen = now;
            if (!seen.contains(text))
                break;
        }
        process.waitForFinished(50);
    }
    return seen;
}

}  // namespace testsupport
