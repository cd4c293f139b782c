// The program run headless on a command file: it logs on by itself, runs the lines and
// ends with exit code 0.
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QProcess>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

class BatchProgram : public testsupport::TempFolders {
protected:
    // Runs the program on a command file of the lines, logged on as VLMR to DEMO; its
    // exit code, or -1 when it did not end within a minute.
    int runProgram(const QByteArray& lines)
    {
        const QString file = writeConfigFile("cmd.txt", lines);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(PLSQLED_PATH, {"@" + file, "VLMR", "VLMR", "DEMO"});
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
};

TEST_F(BatchProgram, AFailedLastVersionCheckWritesItsFileAndEnds)
{
    EXPECT_EQ(runProgram("CONNECT\r\nLASTVERSIONCHECK \"NO_SUCH\"\r\nIMPORT X\r\n"), 0);
    EXPECT_EQ(platform::readTextLines(dataDir() + "/drives/c/prenos/zaqi_sql.err"), QStringList{"NO_SUCH"});
}

}  // namespace
