// The BLOB viewer with a picture of 5 MB on the simulated server, each way against the
// same bytes as a file (one line per figure, the best of several rounds):
//   - read: the worksheet's result (SELECT ROWID, ... of the row) opened, against reading
//     the file; and the result opened and the picture shown in the viewer, against the
//     picture read from the file and shown (decoding is the same work either way);
//   - write: the picture put into the record, sent by ROWID and committed, against
//     writing the file.
// Target: each way under 5 times the file's time.
#include "benchwindow.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "shell/main.h"
#include "sqltools/getPict.h"
#include "sqltools/getpictlogic.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void figure(const char* name, double value, const char* unit) { bench::figure(name, value, unit, 2, 62); }

// The best time of the rounds, in ms.
double best(int rounds, const std::function<void()>& work)
{
    double out = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        out = std::min(out, double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::FreshUser user;
    QApplication app(argc, argv);
    const int rounds = 7;

    TfmMain main;
    OracleSession& session = bench::logOnSystem(main, QStringLiteral("sim:memory:getpictbench"));

    // A BMP of noise of about 5 MB.
    QImage image(1024, 1707, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        QRandomGenerator::global()->fillRange(line, image.bytesPerLine() / 4);
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    const QString written = dir.filePath(QStringLiteral("written.bmp"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    std::printf("%-62s %10.2f MB\n", "picture (BMP)", double(bytes.size()) / (1024.0 * 1024.0));

    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select rowid, t.* from pict_t t"));
    ds.setCachedUpdates(true);
    OracleQuery q(&session);
    for (const char* sql : {"create table pict_t (id number primary key, pic blob)",
                            "insert into pict_t (id) values (1)", "commit"}) {
        q.setSql(QLatin1String(sql));
        q.execute();
    }

    // Write: into the record, sent by ROWID, committed.
    ds.open();
    const double writeDb = best(rounds, [&] {
        getpict::store(ds, QStringLiteral("PIC"), ora::Value::bytes(bytes));
        session.applyUpdates({&ds}, true);
    });
    const double writeFile = best(rounds, [&] {
        QFile f(written);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
    });
    ds.close();

    // Read: the result opened (as the worksheet opens it), then the viewer made and the
    // picture shown in it (as the double-click does).
    const double openDb = best(rounds, [&] {
        ds.close();
        ds.open();
    });
    bool shown = false;
    const double showDb = best(rounds, [&] {
        TfmGetPict viewer(main);
        viewer.showField(&ds, QStringLiteral("PIC"), true);
        shown = viewer.findChild<QLabel*>(QStringLiteral("DBImage"))->pixmap().size() == image.size();
    });
    const double readDb = openDb + showDb;
    QLabel label;
    const double readFile = best(rounds, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray read = f.readAll();
        if (read.size() != bytes.size())
            std::printf("short read\n");
    });
    const double showFile = best(rounds, [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        label.setPixmap(QPixmap::fromImage(QImage::fromData(f.readAll())));
    });

    figure("read: result opened and the picture shown (ms)", readDb, "ms");
    figure("read: of which the result opened (ms)", openDb, "ms");
    figure("read: of which the picture shown (ms)", showDb, "ms");
    figure("read: the file read (ms)", readFile, "ms");
    figure("read: the picture read from the file and shown (ms)", showFile, "ms");
    figure("read: result opened, ratio to reading the file (target < 5)", openDb / readFile, "x");
    figure("read and shown: ratio to the picture from the file (target < 5)", readDb / showFile, "x");
    figure("write: put into the record, sent and committed (ms)", writeDb, "ms");
    figure("write: the file written (ms)", writeFile, "ms");
    figure("write: ratio (target < 5)", writeDb / writeFile, "x");
    std::printf("%-62s %10s\n", "picture shown at its size", shown ? "yes" : "NO");
    session.logOff();
    return 0;
}
