// The window classes of the program: every class the menu and toolbar open that the
// source declares is registered, so the menu opens it.
#include "app/windows.h"
#include "shell/main.h"
#include "shell/toolwindows.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// The classes declared in the headers of src/.
QStringList declaredClasses()
{
    static const QRegularExpression declaration(QStringLiteral(R"(^class\s+(\w+)\s*(final\s*)?[:{])"),
                                                QRegularExpression::MultilineOption);
    QStringList classes;
    QDirIterator files(testsupport::sourceDir() + "/src", {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        auto it = declaration.globalMatch(QString::fromUtf8(f.readAll()));
        while (it.hasNext())
            classes << it.next().captured(1);
    }
    return classes;
}

using WindowRegistry = testsupport::TempFolders;

TEST_F(WindowRegistry, EveryMenuWindowThatExistsIsRegistered)
{
    app::registerToolWindows();
    TfmMain main;
    const QStringList menu = main.menuWindowClasses();
    ASSERT_TRUE(menu.contains("TfmWorkSheet"));
    const QStringList declared = declaredClasses();
    ASSERT_TRUE(declared.contains("TfmWorkSheet")) << "the source is read";
    for (const QString& name : menu) {
        EXPECT_TRUE(name.startsWith("Tfm") || name.startsWith("TFm")) << name.toStdString();
        if (declared.contains(name)) {
            EXPECT_TRUE(shell::hasWindowClass(name)) << name.toStdString() << " is built but not registered";
        }
    }
    EXPECT_TRUE(shell::hasWindowClass("TfmWorkSheet"));
}

}  // namespace
