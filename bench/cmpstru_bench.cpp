// The structure comparison on two snapshots of 10,000 tables (about 200,000 lines each)
// that differ in 1 % of their lines, side by side with `diff` on the same two files: the
// files read and compared, against diff's run, in processor time (diff's as its process
// reports it), the two in turns. One line per figure, then the row of the table `make
// bench` prints; the optional argument sets the number of tables (10,000 by default).
#include "benchutil.h"
#include "platform/textfile.h"
#include "schematools/cmpstrulogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

using bench::figure;

// Processor seconds of the children this process has waited for.
double childrenSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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

    bench::Samples compare, alone, diffed, ratio;
    size_t entries = 0;
    for (int round = 0; round < 7; ++round) {
        const double start = bench::processSeconds();
        const QString refText = *platform::readText(ref);
        const QString curText = *platform::readText(cur);
        const double read = bench::processSeconds();
        const cmpstru::Comparison result = cmpstru::compareSnapshots(refText, curText, {}, 1 << 30);
        const double end = bench::processSeconds();
        entries = result.entries.size();

        QProcess diff;
        const double before = childrenSeconds();
        diff.start(QStringLiteral("diff"), {ref, cur});
        diff.waitForFinished(-1);
        diff.readAllStandardOutput();
        const double diffSeconds = childrenSeconds() - before;

        compare.add(end - start);
        alone.add(end - read);
        diffed.add(diffSeconds);
        ratio.add((end - start) / diffSeconds);
    }
    figure("snapshot lines (each file)", tables * 20 + 1, "lines", 0);
    figure("differences found (tables)", double(entries), "entries", 0);
    figure("compare: both files read and compared (median, processor)", compare.median() * 1e3, "ms");
    figure("  of which the comparison alone", alone.median() * 1e3, "ms");
    figure("diff on the same two files (median, processor)", diffed.median() * 1e3, "ms");
    figure("compare / diff", ratio.median(), "x", 2);
    bench::row(bench::format("structure compare, %d tables", tables), bench::lowIsGood(ratio, "x diff"),
               bench::format("`diff` %.0f ms", diffed.median() * 1e3), "<= 1.3 x", ratio.median() <= 1.3,
               ratio.loads());
    return 0;
}
