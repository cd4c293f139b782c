/*
 * Checks runAndWait. It should return the child's exit code and keep the Qt event loop running
 * while it waits. It splits the command line itself rather than handing it to a shell. It should
 * raise PlatformError with a start message for a command that cannot start, and with an access
 * message for a process that ends without an exit code.
 */
#include "platform/iexec.h"

#include <QTimer>
#include <gtest/gtest.h>

#include "support/qtprint.h"

namespace {

TEST(RunAndWait, ReturnsTheExitCode)
{
    // Only double quotes group words, so in the single-quoted case sh gets "'exit" as its script,
    // meets an unterminated quote and exits with 2.
    const struct { const char* command; int code; } cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 3\"", 3},
        {"sh -c \"exit 255\"", 255},
        {"sh -c 'exit 5'", 2},  // single quotes do not group: sh gets "'exit" and "5'"
        {"sh -c \"read x; exit 7\"", 7},           // standard input is empty, nothing waits
    };
    for (const auto& c : cases)
        EXPECT_EQ(runAndWait(c.command), c.code) << c.command;
}

TEST(RunAndWait, AProgramThatCannotStartRaisesTheStartError)
{
    // The unknown program, the empty command and the blank command must all fail the same way: the
    // fixed text, two CR LF pairs, then the command exactly as given.
    for (const QString command : {"no_such_loader_imp80 user/pass@db file=x.dmp", "", "   "}) {
        try {
            runAndWait(command);
            ADD_FAILURE() << "no error for " << command.toStdString();
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Ne morem štartati procesa. \r\n\r\n") + command);
            EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        }
    }
}

TEST(RunAndWait, AProcessWithoutAnExitCodeRaisesTheAccessError)
{
    try {
        // The shell kills itself with SIGKILL, so the process ends by signal and there is no exit
        // code to return.
        runAndWait("sh -c \"kill -9 $$\"");
        ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Dostop do procesa onemogočen."));
    }
}

TEST(RunAndWait, TheEventLoopRunsDuringTheWait)
{
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(10);
    // A 10 ms timer over a 300 ms wait could fire about 30 times; at least 5 firings show that the
    // wait delivers events instead of blocking.
    EXPECT_EQ(runAndWait("sleep 0.3"), 0);
    EXPECT_GE(fired, 5);
}

TEST(RunAndWait, NoShellInterpretsTheCommandLine)
{
    // A shell would run the second command; split without one, ";" is an argument.
    EXPECT_EQ(runAndWait("true ; exit 4"), 0);
    // With no shell, false runs with the arguments "|" and "true", so its own exit code 1 comes
    // back.
    EXPECT_EQ(runAndWait("false | true"), 1);
}

}  // namespace
