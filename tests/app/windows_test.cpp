// The window classes of the program: every class the menu and toolbar open that the
// source declares is registered, so the menu opens it; the map of the windows
// (docs/windows.md) names what the registry holds.
#include "app/windows.h"
#include "shell/batchcommands.h"
#include "shell/main.h"
#include "shell/toolwindows.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// The classes declared in the headers of src/.
QStringList declaredClasses()
{
    // The pattern matches only a class keyword at the very start of a line, followed by a name, an
    // optional final and then a colon or brace, so forward declarations ending in a semicolon and
    // indented nested classes are not collected.
    static const QRegularExpression declaration(QStringLiteral(R"(^class\s+(\w+)\s*(final\s*)?[:{])"),
                                                QRegularExpression::MultilineOption);
    QStringList classes;
    QDirIterator files(testsupport::sourceDir() + "/src", {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        // A header that cannot be opened is skipped without notice; the test below guards against
        // an empty result by requiring TfmWorkSheet to be among the names found.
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
    // Registration runs before anything asks hasWindowClass, so the registry already holds the
    // tool windows when the loop checks them.
    app::registerToolWindows();
    TfmMain main;
    const QStringList menu = main.menuWindowClasses();
    // These two assertions keep the loop from passing with nothing checked, as it would if the
    // menu list were empty or no header had been read.
    ASSERT_TRUE(menu.contains("TfmWorkSheet"));
    const QStringList declared = declaredClasses();
    ASSERT_TRUE(declared.contains("TfmWorkSheet")) << "the source is read";
    for (const QString& name : menu) {
        // The prefix rule holds for every menu class, whether or not the source declares it.
        EXPECT_TRUE(name.startsWith("Tfm") || name.startsWith("TFm")) << name.toStdString();
        // A menu class with no declaration under src/ is let through; only declared classes must
        // also be registered.
        if (declared.contains(name)) {
            EXPECT_TRUE(shell::hasWindowClass(name)) << name.toStdString() << " is built but not registered";
        }
    }
    EXPECT_TRUE(shell::hasWindowClass("TfmWorkSheet"));
}

// The rows of the map's table, each as its cells without the backticks.
QList<QStringList> mapRows(const QString& text)
{
    QList<QStringList> rows;
    bool inTable = false;
    for (const QString& line : text.split(u'\n')) {
        // The header row switches the table on but is not itself kept as a row.
        if (line.startsWith(QLatin1String("| Class |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("| ---")))
            continue;
        // The first line after the header that does not start with a pipe ends the table, so
        // anything later in the file is ignored.
        if (!line.startsWith(u'|'))
            break;
        // Cutting the first and last character drops the outer pipes: "| a | b |" splits into " a
        // " and " b ", which trim to "a" and "b".
        QStringList cells = line.mid(1, line.size() - 2).split(u'|');
        for (QString& cell : cells)
            cell = cell.trimmed().remove(u'`');
        rows << cells;
    }
    return rows;
}

// An unreadable file gives an empty string, so a missing map or header makes the contains checks
// fail instead of stopping the test.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(WindowRegistry, TheMapNamesEveryRegisteredWindow)
{
    app::registerToolWindows();
    TfmMain main;
    const QString root = testsupport::sourceDir();
    const QList<QStringList> rows = mapRows(readText(root + "/docs/windows.md"));
    ASSERT_FALSE(rows.isEmpty()) << "docs/windows.md has its table";

    QSet<QString> actionTexts;
    // Mnemonic ampersands are removed so that an action shown as "&Open" compares equal to a map
    // entry "Open".
    for (const QAction* action : main.findChildren<QAction*>())
        actionTexts.insert(action->text().remove(u'&').trimmed());
    const QStringList menu = main.menuWindowClasses();
    // The em dash marks an empty cell of the map.
    const QString none = QStringLiteral("—");

    QStringList classes;
    QStringList commands;
    for (const QStringList& row : rows) {
        // The eight cells are class, unit path under src/, subsystem, menu entries, logic units,
        // test file under tests/, suite, and batch commands.
        ASSERT_EQ(row.size(), 8) << row.join(u'|').toStdString();
        const QString& name = row[0];
        const std::string where = name.toStdString();
        classes << name;
        // The unit declares the class, in the subsystem the row names.
        const QString header = readText(root + "/src/" + row[1] + ".h");
        EXPECT_TRUE(header.contains(QRegularExpression("^class\\s+" + name + "\\b", QRegularExpression::MultilineOption)))
            << where << ": " << row[1].toStdString();
        // The subsystem cell must equal the first segment of the unit path: "shell/main" gives
        // "shell".
        EXPECT_EQ(row[1].section(u'/', 0, 0), row[2]) << where;
        // A menu entry for the windows the menu opens, and it is an entry of the menu.
        EXPECT_EQ(row[3] != none, menu.contains(name)) << where << ": " << row[3].toStdString();
        if (row[3] != none) {
            // Entries are separated by semicolons and may be written as paths with "›"; only the
            // part after the last "›" is compared with the action texts.
            for (const QString& entry : row[3].split(u';'))
                EXPECT_TRUE(actionTexts.contains(entry.section(QStringLiteral("›"), -1).trimmed()))
                    << where << ": " << entry.toStdString();
        }
        if (row[4] != none) {
            for (const QString& logic : row[4].split(u','))
                EXPECT_TRUE(QFileInfo::exists(root + "/src/" + logic.trimmed() + ".h")) << where << ": " << logic.toStdString();
        }
        // The window tests are a suite named after the class.
        const QString tests = readText(root + "/tests/" + row[5]);
        // The suite must begin a line as TEST, TEST_F or TEST_P with no blank before the
        // parenthesis.
        EXPECT_TRUE(tests.contains(QRegularExpression("^TEST(_F|_P)?\\(" + row[6] + ",", QRegularExpression::MultilineOption)))
            << where << ": " << row[5].toStdString() << " " << row[6].toStdString();
        QString suite = name;
        // The suite is the class name without a leading Tfm or TFm, so "TfmWorkSheet" gives
        // "WorkSheet"; remove works on the copy, not on name.
        EXPECT_EQ(row[6], suite.remove(QRegularExpression("^T[fF]m"))) << where;
        if (row[7] != none) {
            for (const QString& command : row[7].split(u','))
                commands << command.trimmed();
        }
    }
    // Both lists are sorted before comparing, so the registry and the batch command list must come
    // back in sorted order, and a duplicate row in the map shows up as a mismatch.
    classes.sort();
    commands.sort();
    EXPECT_EQ(classes, shell::windowClasses());
    EXPECT_EQ(commands, shell::batchCommands());
}

}  // namespace
