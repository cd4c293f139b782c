// The structure comparison on two snapshots of 10,000 tables (about 200,000 lines each)
// that differ in 1 % of their lines, side by side with `diff` on the same two files: the
// files read and compared, against diff's run. One line per figure; the optional argument
// sets the number of tables (10,000 by default).
#include "benchutil.h"
#include "platform/textfile.h"
#include "schematools/cmpstrulogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using bench::figure;

// A snapshot: per table 14 columns, "#CON", 2 constraints, "#IND", 2 indexes (20 lines).
// `changed` changes every 100th line of the tables' bodies.
QStringList snapshot(int tables, bool changed)
{
    QStringList lines;
    lines.reserve(tables * 20 + 1);
    int n = 0;
    for (int t = 0; t < tables; ++t) {
        const QString name = QStringLiteral("TABLE_%1").arg(t, 5, 10, QLatin1Char('0'));
        lines << QStringLiteral("###TABLE#%1#").arg(name);
        QStringList body;
        for (int c = 0; c < 14; ++c)
            body << QStringLiteral("COLUMN_%1 VARCHAR2(%2) NOT NULL").arg(c).arg(10 + c);
        body << QStringLiteral("#CON") << QStringLiteral("PK_%1 PRIMARY KEY(COLUMN_0) UNIQUE").arg(name)
             << QStringLiteral("FK_%1 FOREIGN KEY(COLUMN_1) REFERENCES PK_T").arg(name) << QStringLiteral("#IND")
             << QStringLiteral("IX_%1_1 (COLUMN_2)").arg(name) << QStringLiteral("IX_%1_2 (COLUMN_3,COLUMN_4)").arg(name);
        for (QString& line : body) {
            if (changed && ++n % 100 == 0)
                line += QStringLiteral(" CHANGED");
            lines << line;
        }
    }
    lines << QStringLiteral("###END##");
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tables = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.sfg");
    const QString cur = dir.filePath("cur.sfg");
    platform::writeTextLines(ref, snapshot(tables, false));
    platform::writeTextLines(cur, snapshot(tables, true));

    double best = 1e30, bestCompare = 1e30, bestDiff = 1e30;
    size_t entries = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString refText = *platform::readText(ref);
        const QString curText = *platform::readText(cur);
        const qint64 read = timer.nsecsElapsed();
        const cmpstru::Comparison result = cmpstru::compareSnapshots(refText, curText, {}, 1 << 30);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        bestCompare = std::min(bestCompare, double(timer.nsecsElapsed() - read) / 1e6);
        entries = result.entries.size();

        QProcess diff;
        timer.restart();
        diff.start(QStringLiteral("diff"), {ref, cur});
        diff.waitForFinished(-1);
        diff.readAllStandardOutput();
        bestDiff = std::min(bestDiff, double(timer.nsecsElapsed()) / 1e6);
    }
    figure("snapshot lines (each file)", tables * 20 + 1, "lines");
    figure("differences found (tables)", double(entries), "entries");
    figure("compare: both files read and compared (best of 5)", best, "ms");
    figure("  of which the comparison alone (best of 5)", bestCompare, "ms");
    figure("diff on the same two files (best of 5)", bestDiff, "ms");
    figure("compare / diff", best / bestDiff, "x");
    return 0;
}
