// The names of our own files and test suites (see docs/architecture.md, "Our own files"):
// a test file is <unit>_test.cpp, a benchmark <name>_bench.cpp, a window's logic without
// widgets is <unit>logic, and a gtest suite belongs to one test program.
#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QRegularExpression& testCase()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(?:TYPED_)?TEST(?:_F|_P)?\s*\(\s*(\w+)\s*,)"),
                                       QRegularExpression::MultilineOption);
    return re;
}

// The files below tests/ that hold test cases but are not named <name>_test.cpp, and
// those named in the other style (test_<name>.cpp).
QStringList misnamedTestFiles(const QString& testsDir)
{
    QStringList wrong;
    QDirIterator files(testsDir, {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString name = QFileInfo(file).fileName();
        const bool holdsTests = testCase().match(readText(file)).hasMatch();
        if ((holdsTests && !name.endsWith(QStringLiteral("_test.cpp"))) || name.startsWith(QStringLiteral("test_")))
            wrong << file.mid(testsDir.size() + 1);
    }
    wrong.sort();
    return wrong;
}

// The benchmarks of bench/ named in the other style (bench_<name>.cpp, not
// <name>_bench.cpp).
QStringList misnamedBenchmarks(const QString& benchDir)
{
    QStringList wrong = QDir(benchDir).entryList({"bench_*.cpp"}, QDir::Files);
    wrong.sort();
    return wrong;
}

// The logic units of the window folders (<name>logic.h) whose name does not start with
// the name of a window unit of the same folder (a unit with a .ui file) in small letters.
QStringList logicOfNoWindow(const QString& srcDir)
{
    QStringList wrong;
    for (const char* folder : {"shell", "sqltools", "schematools", "admin"}) {
        const QDir dir(srcDir + u'/' + QLatin1String(folder));
        QStringList units;
        for (const QString& ui : dir.entryList({"*.ui"}, QDir::Files))
            units << QFileInfo(ui).completeBaseName().toLower();
        for (const QString& header : dir.entryList({"*logic.h"}, QDir::Files)) {
            const QString name = QFileInfo(header).completeBaseName();
            const bool ofAWindow = std::any_of(units.cbegin(), units.cend(), [&](const QString& unit) {
                return name.startsWith(unit) && name == name.toLower();
            });
            if (!ofAWindow)
                wrong << QLatin1String(folder) + u'/' + header;
        }
    }
    wrong.sort();
    return wrong;
}

// Suites whose cases stand in more than one test program (one program per folder of
// tests/ that holds test files), as "suite: folder, folder".
QStringList suitesInTwoPrograms(const QString& testsDir)
{
    QHash<QString, QSet<QString>> programs;  // suite -> folders
    QDirIterator files(testsDir, {"*_test.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString folder = QFileInfo(file).path().mid(testsDir.size() + 1);
        auto it = testCase().globalMatch(readText(file));
        while (it.hasNext())
            programs[it.next().captured(1)].insert(folder);
    }
    QStringList twice;
    for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        QStringList folders(it.value().cbegin(), it.value().cend());
        folders.sort();
        twice << it.key() + ": " + folders.join(QStringLiteral(", "));
    }
    twice.sort();
    return twice;
}

TEST(SourceNames, TestFilesAreNamedAfterTheirUnit)
{
    EXPECT_EQ(misnamedTestFiles(testsupport::sourceDir() + "/tests"), QStringList());
}

TEST(SourceNames, BenchmarksAreNamedAfterWhatTheyMeasure)
{
    EXPECT_EQ(misnamedBenchmarks(testsupport::sourceDir() + "/bench"), QStringList());
}

TEST(SourceNames, LogicIsNamedAfterItsWindow)
{
    EXPECT_EQ(logicOfNoWindow(testsupport::sourceDir() + "/src"), QStringList());
}

TEST(SourceNames, EverySuiteBelongsToOneTestProgram)
{
    EXPECT_EQ(suitesInTwoPrograms(testsupport::sourceDir() + "/tests"), QStringList());
}

TEST(SourceNames, TheChecksSeeWhatIsWrong)
{
    // A small tree with one file of each kind, right and wrong.
    QTemporaryDir dir;
    const auto write = [&](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(dir.path() + "/" + path).path());
        QFile f(dir.path() + "/" + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("tests/a/pipes_test.cpp", "TEST(Pipes, One) {}\nTEST_F(Shared, Two) {}\n");
    write("tests/a/fixture.cpp", "// no cases\n");
    write("tests/a/test_paths.cpp", "// the other style\n");
    write("tests/b/helpers.cpp", "  TEST_P(Helpers, Three) {}\n");
    write("tests/b/other_test.cpp", "TEST(Shared, Four) {}\n");
    write("src/admin/pipes.ui", "");
    write("src/admin/fmDT.ui", "");
    write("src/admin/pipeslogic.h", "");
    write("src/admin/fmdthistorylogic.h", "");
    write("src/admin/fmDTlogic.h", "");
    write("src/admin/monitorlogic.h", "");
    write("src/sqltools/serverjob.h", "");
    write("bench/sim_bench.cpp", "");
    write("bench/bench_seed.cpp", "");
    EXPECT_EQ(misnamedTestFiles(dir.path() + "/tests"), QStringList({"a/test_paths.cpp", "b/helpers.cpp"}));
    EXPECT_EQ(logicOfNoWindow(dir.path() + "/src"), QStringList({"admin/fmDTlogic.h", "admin/monitorlogic.h"}));
    EXPECT_EQ(suitesInTwoPrograms(dir.path() + "/tests"), QStringList({"Shared: a, b"}));
    EXPECT_EQ(misnamedBenchmarks(dir.path() + "/bench"), QStringList({"bench_seed.cpp"}));
}

}  // namespace
