// The one main of every test program: a QApplication exists for the whole run, so
// widget tests, timers and queued signals work; the platform is offscreen. A
// dialog that a test did not script fails the test instead of waiting for a person.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/testenv.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    testsupport::isolateUserFolders();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::UnexpectedDialogs unexpected;
    platform::setMessageAnswerer(&unexpected);
    return RUN_ALL_TESTS();
}
