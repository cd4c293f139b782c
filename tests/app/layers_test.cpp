// The layers of src/ as its includes show them: a unit includes only headers of its own
// layer and of the layers below it (see docs/architecture.md).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

#include "support/testenv.h"

namespace {

// One line of src/layers.txt: a library, its folders below src/ (its folder and the
// subfolders it also compiles, written "folder+sub+sub"), the units of the folder it
// takes ("*": those no other line of the folder names) and what it may use.
struct Layer {
    QString name;
    QStringList folders;
    QStringList units;
    QStringList uses;
};

// The folders of a line's folder field: "oracle/sim+plsql" is oracle/sim and oracle/sim/plsql.
QStringList foldersOf(const QString& field)
{
    QStringList parts = field.split(u'+');
    const QString folder = parts.takeFirst();
    QStringList folders{folder};
    for (const QString& sub : parts)
        folders << folder + u'/' + sub;
    return folders;
}

// The layers as the table states them, read the way the configure reads them.
class LayerTable {
public:
    explicit LayerTable(const QString& tablePath)
    {
        QFile f(tablePath);
        if (!f.open(QIODevice::ReadOnly))
            return;
        for (const QString& raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
            if (fields.size() < 3)
                continue;
            Layer layer{fields.takeFirst(), foldersOf(fields.takeFirst()), fields.takeFirst().split(u','), fields};
            layers_.insert(layer.name, layer);
        }
    }

    bool isEmpty() const { return layers_.isEmpty(); }

    // The layer of a file or header by its path below src/; empty when no line of the
    // table names its folder (a header of Qt or of the system, or a folder the build
    // does not compile).
    QString layerOf(const QString& path) const
    {
        const QString dir = path.section(u'/', 0, -2);
        const QString unit = path.section(u'/', -1).section(u'.', 0, 0);
        QString rest;
        for (const Layer& layer : layers_) {
            if (!layer.folders.contains(dir))
                continue;
            if (layer.units.contains(unit))
                return layer.name;
            if (layer.units.contains(QStringLiteral("*")))
                rest = layer.name;
        }
        return rest;
    }

    // What a layer may include besides itself: what it names and, through them, theirs.
    QSet<QString> allowed(const QString& name) const
    {
        QSet<QString> seen;
        QStringList todo = layers_.value(name).uses;
        while (!todo.isEmpty()) {
            const QString use = todo.takeFirst();
            if (seen.contains(use))
                continue;
            seen.insert(use);
            todo += layers_.value(use).uses;
        }
        return seen;
    }

private:
    QHash<QString, Layer> layers_;
};

// Every include of a folder's header by a file of src/, as "file: header" where it
// crosses the layers the wrong way.
QStringList wrongIncludes(const QString& srcDir)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*["<]([^">]+)[">])re"),
                                            QRegularExpression::MultilineOption);
    const LayerTable table(testsupport::sourceDir() + "/src/layers.txt");
    if (table.isEmpty())
        return {QStringLiteral("src/layers.txt: no layers")};
    QStringList wrong;
    QDirIterator files(srcDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString path = file.mid(srcDir.size() + 1);
        const QString layer = table.layerOf(path);
        if (layer.isEmpty()) {
            wrong << path + ": a folder of no known layer";
            continue;
        }
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        auto it = include.globalMatch(QString::fromUtf8(f.readAll()));
        while (it.hasNext()) {
            const QString header = it.next().captured(1);
            if (!header.contains(u'/'))
                continue;  // beside the file, or generated for it
            const QString target = table.layerOf(header);
            if (!target.isEmpty() && target != layer && !table.allowed(layer).contains(target))
                wrong << path + ": " + header;
        }
    }
    wrong.sort();
    return wrong;
}

// The tool windows (the layers above the shell) that include the main window's class
// instead of reaching its fields and switches through their context.
QStringList windowsIncludingTheMainWindow(const QString& srcDir)
{
    static const QRegularExpression mainWindow(QStringLiteral(R"re(^\s*#\s*include\s*["<]shell/main\.h[">])re"),
                                               QRegularExpression::MultilineOption);
    QStringList found;
    for (const char* layer : {"sqltools", "schematools", "admin"}) {
        QDirIterator files(srcDir + u'/' + QLatin1String(layer), {"*.h", "*.cpp"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile f(file);
            if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(mainWindow))
                found << file.mid(srcDir.size() + 1);
        }
    }
    found.sort();
    return found;
}

TEST(Layers, NoToolWindowIncludesTheMainWindow)
{
    EXPECT_EQ(windowsIncludingTheMainWindow(testsupport::sourceDir() + "/src"), QStringList());
    // The test's own eyes.
    QTemporaryDir dir;
    for (const auto& [path, text] : {std::pair{"sqltools/a.cpp", "#include \"shell/main.h\"\n"},
                                     std::pair{"admin/b.h", "  #  include <shell/main.h>\n"},
                                     std::pair{"schematools/c.cpp", "#include \"shell/maincontext.h\"\n"},
                                     std::pair{"shell/d.cpp", "#include \"shell/main.h\"\n"}}) {
        QDir().mkpath(QFileInfo(dir.path() + "/" + path).path());
        QFile f(dir.path() + "/" + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    EXPECT_EQ(windowsIncludingTheMainWindow(dir.path()), (QStringList{"admin/b.h", "sqltools/a.cpp"}));
}

TEST(Layers, IncludesGoOnlyDownward)
{
    const QString src = testsupport::sourceDir() + "/src";
    EXPECT_EQ(wrongIncludes(src), QStringList());
}

TEST(Layers, AnUpwardIncludeIsFound)
{
    // The test's own eyes: a tree with one include of each kind.
    QTemporaryDir dir;
    const QString src = dir.path() + "/src";
    const auto write = [&](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(src + "/" + path).path());
        QFile f(src + "/" + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("oracle/oraclesession.cpp", "#include \"oracle/sim/server.h\"\n#include \"platform/paths.h\"\n");
    write("oracle/backends.cpp", "#include \"platform/messages.h\"\n#include \"ui_x.h\"\n");
    write("admin/lock.cpp", "#include \"shell/main.h\"\n#include \"sqltools/workshet.h\"\n");
    write("shell/main.cpp", "#include \"oracle/oraclesession.h\"\n  #  include \"admin/lock.h\"\n");
    write("shell/toolwindow.cpp", "#include <QWidget>\n#include <Qsci/qsciscintilla.h>\n#include <oracle/common/value.h>\n"
                                  "#include <sqltools/workshet.h>\n");
    write("oracle/oci/ocibackend.cpp", "#include \"oracle/common/sqlscan.h\"\n#include \"oracle/oraclesession.h\"\n");
    write("platform/editor.cpp", "#include \"platform/paths.h\"\n");
    write("app/main.cpp", "#include \"oracle/sim/simbackend.h\"\n");
    write("app/windows.cpp", "#include \"oracle/sim/simbackend.h\"\n");
    write("platform/paths.cpp", "#include \"platform/textfile.h\"\n");
    // The simulated server's parts are its own folders: down to its parser is allowed,
    // up to the access layer is not; a folder no line names belongs to no layer.
    write("oracle/sim/compiler/compiler.cpp", "#include \"oracle/sim/plsql/plsql.h\"\n#include \"oracle/sim/sql/ast.h\"\n"
                                              "#include \"oracle/sim/server.h\"\n#include \"oracle/oraclesession.h\"\n");
    write("oracle/sim/server.cpp", "#include \"oracle/sim/storage/sqlitedb.h\"\n");
    write("oracle/sim/sql/parser.cpp", "#include \"oracle/sim/compiler/compiler.h\"\n");
    write("oracle/sim/other/x.cpp", "#include \"oracle/sim/server.h\"\n");
    EXPECT_EQ(wrongIncludes(src), (QStringList{"admin/lock.cpp: sqltools/workshet.h",
                                               "app/windows.cpp: oracle/sim/simbackend.h",
                                               "oracle/backends.cpp: platform/messages.h",
                                               "oracle/oci/ocibackend.cpp: oracle/oraclesession.h",
                                               "oracle/oraclesession.cpp: oracle/sim/server.h",
                                               "oracle/sim/compiler/compiler.cpp: oracle/oraclesession.h",
                                               "oracle/sim/other/x.cpp: a folder of no known layer",
                                               "oracle/sim/sql/parser.cpp: oracle/sim/compiler/compiler.h",
                                               "shell/main.cpp: admin/lock.h",
                                               "shell/toolwindow.cpp: sqltools/workshet.h"}));
}

}  // namespace
