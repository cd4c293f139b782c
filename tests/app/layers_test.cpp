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

#include "support/testenv.h"

namespace {

// The layer of a file, by its path below src/.
QString layerOf(const QString& path)
{
    static const QStringList guiUnits = QString::fromLatin1(PLATFORM_GUI_UNITS).split(u',');
    const QStringList parts = path.split(u'/');
    if (parts[0] == QLatin1String("platform")) {
        const QString unit = parts.last().section(u'.', 0, 0);
        return parts.size() == 2 && guiUnits.contains(unit) ? QStringLiteral("platformgui")
                                                             : QStringLiteral("platform");
    }
    if (parts[0] == QLatin1String("oracle") && parts.size() > 2) {
        if (parts[1] == QLatin1String("common"))
            return QStringLiteral("oracommon");
        if (parts[1] == QLatin1String("oci"))
            return QStringLiteral("oci");
        if (parts[1] == QLatin1String("sim") && parts.size() > 3 && parts[2] == QLatin1String("sql"))
            return QStringLiteral("simsql");
        if (parts[1] == QLatin1String("sim") && parts.size() > 3 && parts[2] == QLatin1String("tool"))
            return QStringLiteral("simtool");
        if (parts[1] == QLatin1String("sim"))
            return QStringLiteral("sim");
    }
    return parts[0];
}

// What each layer may include besides itself.
const QHash<QString, QSet<QString>>& below()
{
    static const QSet<QString> shell{"platform", "platformgui", "oracommon", "oracle", "shell"};
    static const QHash<QString, QSet<QString>> layers{
        {"platform", {}},
        {"platformgui", {"platform"}},
        {"oracommon", {}},
        {"simsql", {"oracommon"}},
        {"sim", {"oracommon", "simsql"}},
        {"oracle", {"oracommon", "platform"}},
        {"oci", {"oracommon", "platform", "oracle"}},
        {"simtool", {"oracommon", "simsql", "sim", "platform", "oracle", "oci"}},
        {"shell", shell},
        {"sqltools", shell},
        {"schematools", shell},
        {"admin", shell},
        {"app", shell + QSet<QString>{"sim", "oci", "sqltools", "schematools", "admin"}},
    };
    return layers;
}

// Every include of a folder's header by a file of src/, as "file: header" where it
// crosses the layers the wrong way.
QStringList wrongIncludes(const QString& srcDir)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList wrong;
    QDirIterator files(srcDir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString path = file.mid(srcDir.size() + 1);
        const QString layer = layerOf(path);
        if (!below().contains(layer)) {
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
            const QString target = layerOf(header);
            if (target != layer && !below()[layer].contains(target))
                wrong << path + ": " + header;
        }
    }
    wrong.sort();
    return wrong;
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
    write("platform/paths.cpp", "#include \"platform/textfile.h\"\n");
    EXPECT_EQ(wrongIncludes(src), (QStringList{"admin/lock.cpp: sqltools/workshet.h",
                                               "oracle/backends.cpp: platform/messages.h",
                                               "oracle/oraclesession.cpp: oracle/sim/server.h",
                                               "shell/main.cpp: admin/lock.h"}));
}

}  // namespace
