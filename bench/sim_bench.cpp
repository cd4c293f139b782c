// Speed of the simulated server against SQLite itself, in processor time of the process,
// the two side by side in alternating runs:
//   - "select 1 from dual" executions per processor second, against a prepared SQLite
//     statement;
//   - fetching 1,000,000 rows of 10 columns through a server cursor and through the
//     access layer's dataset into the grid model, against a raw sqlite3_step loop over
//     the same SQLite table in the same process, and the model's memory against the
//     raw data;
//   - CONNECT BY down a chain of 10,000 and of 40,000 rows through an index, against
//     each other: a linear walk takes about 4 times as long for the fourfold chain.
// One line per figure, then the rows of the table `make bench` prints. The optional
// argument sets the number of runs (7 by default).
#include "benchutil.h"
#include "oracle/backends.h"
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "oracle/sim/simbackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <malloc.h>

namespace {

std::unique_ptr<ora::BackendSession> logon()
{
    ora::LogonInfo l;
    l.user = QStringLiteral("SYSTEM");
    l.password = QStringLiteral("MANAGER");
    l.database = QStringLiteral("sim:memory:BENCH");
    return sim::backend().connect(l);
}

using bench::exec;
using bench::format;
using bench::processSeconds;
using bench::Samples;

// Heap bytes in use, in MB (freed memory that the allocator keeps does not count).
double heapMegabytes()
{
    return double(mallinfo2().uordblks + mallinfo2().hblkhd) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    // The access layer's sessions below reach the simulated server as the program does.
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    auto s = logon();

    // select 1 from dual, against a prepared SQLite statement: rates per processor second.
    {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select 1", -1, &st, nullptr);
        const int n = 20000;
        for (int i = 0; i < 1000; ++i)
            exec(*s, QStringLiteral("select 1 from dual"));
        Samples sim, raw;
        for (int run = 0; run < runs; ++run) {
            double t = processSeconds();
            for (int i = 0; i < n; ++i)
                exec(*s, QStringLiteral("select 1 from dual"));
            sim.add(n / (processSeconds() - t));
            t = processSeconds();
            for (int i = 0; i < n * 20; ++i) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                }
                sqlite3_reset(st);
            }
            raw.add(n * 20 / (processSeconds() - t));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::printf("select 1 from dual: %.0f/s per processor second (best %.0f/s); prepared SQLite %.0f/s; "
                    "SQLite / simulated server %.1f\n",
                    sim.median(), sim.max(), raw.median(), raw.median() / sim.median());
        bench::row("`select 1 from dual` per CPU-second", bench::highIsGood(sim, "/s"),
                   format("%.1fM/s prepared SQLite (%.0f x)", raw.median() / 1e6, raw.median() / sim.median()),
                   ">= 250,000/s", sim.median() >= 250000, sim.loads());
    }

    // 1,000,000 rows of 10 columns.
    {
        exec(*s, QStringLiteral("create table big (id number primary key, n1 number, n2 number(10,2), s1 varchar2(20), "
                                "s2 varchar2(30), d1 date, n3 number, s3 varchar2(10), n4 number, s4 varchar2(40))"));
        double t = processSeconds();
        exec(*s, QStringLiteral("insert into big select level, mod(level, 97), level / 7, 'name ' || level, "
                                "'some longer text ' || mod(level, 1000), sysdate - mod(level, 3650), level * 3, "
                                "'k' || mod(level, 50), null, rpad('x', mod(level, 40), 'y') from dual "
                                "connect by level <= 1000000"));
        exec(*s, QStringLiteral("commit"));
        std::printf("load of 1,000,000 rows: %.2f processor s\n", processSeconds() - t);

        std::shared_ptr<sim::Server> server = sim::Server::find(QStringLiteral("sim:memory:BENCH"));
        sqlite3* db = nullptr;
        sqlite3_open(server->path().toUtf8().constData(), &db);
        qint64 bytes = 0;
        // A raw sqlite3_step loop over the table, reading every column as its type.
        const auto rawRead = [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "select id, n1, n2, s1, s2, d1, n3, s3, n4, s4 from \"SYSTEM.BIG\"", -1, &st,
                               nullptr);
            bytes = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < 10; ++i) {
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: bytes += 8; (void)sqlite3_column_int64(st, i); break;
                    case SQLITE_FLOAT: bytes += 8; (void)sqlite3_column_double(st, i); break;
                    case SQLITE_TEXT: (void)sqlite3_column_text(st, i); bytes += sqlite3_column_bytes(st, i); break;
                    default: break;
                    }
                }
            }
            sqlite3_finalize(st);
        };

        // Through a server cursor.
        const auto cursorRead = [&] {
            std::vector<ora::Bind> b;
            ora::ExecResult r = s->execute(QStringLiteral("select * from big"), b);
            std::vector<ora::Row> rows;
            qint64 count = 0;
            bool more = true;
            while (more) {
                rows.clear();
                more = r.cursor->fetch(1000, rows);
                count += qint64(rows.size());
            }
            if (count != 1000000)
                std::printf("unexpected row count %lld\n", static_cast<long long>(count));
        };

        // Through the access layer's dataset into the grid model.
        OracleSession session;
        session.setLogonUsername(QStringLiteral("SYSTEM"));
        session.setLogonPassword(QStringLiteral("MANAGER"));
        session.setLogonDatabase(QStringLiteral("sim:memory:BENCH"));
        session.logOn();
        Samples memory;
        const auto modelRead = [&] {
            const double before = heapMegabytes();
            OracleDataSet ds(&session);
            ds.setReadBuffer(1000);
            ds.setSql(QStringLiteral("select * from big"));
            ds.open();
            OracleDataSetModel model(&ds);
            while (model.canFetchMore(QModelIndex()))
                model.fetchMore(QModelIndex());
            if (model.rowCount() != 1000000)
                std::printf("unexpected row count %d\n", model.rowCount());
            memory.add((heapMegabytes() - before) / (double(bytes) / 1e6));
        };

        Samples raw, cursor, model, cursorRatio, modelRatio;
        const auto timed = [](const auto& read) {
            const double t = processSeconds();
            read();
            return processSeconds() - t;
        };
        for (int run = 0; run < runs; ++run) {
            const double r = timed(rawRead);
            const double c = timed(cursorRead);
            const double m = timed(modelRead);
            raw.add(r);
            cursor.add(c);
            model.add(m);
            cursorRatio.add(c / r);
            modelRatio.add(m / r);
        }
        sqlite3_close(db);
        session.logOff();
        std::printf("fetch of 1,000,000 rows x 10 columns (processor s, median): raw sqlite3_step %.2f, server cursor "
                    "%.2f (%.2f x), grid model %.2f (%.2f x); model memory %.2f x the %.0f MB of raw data\n",
                    raw.median(), cursor.median(), cursorRatio.median(), model.median(), modelRatio.median(),
                    memory.median(), double(bytes) / 1e6);
        bench::row("fetch 1M rows x 10 columns into the grid model", bench::lowIsGood(modelRatio, "x raw"),
                   format("raw `sqlite3_step` %.2f s", raw.median()), "<= 1.0 x (keep)", modelRatio.median() <= 1.0,
                   modelRatio.loads());
        bench::row("  its memory against the raw data", bench::lowIsGood(memory, "x data"),
                   format("%.0f MB of data", double(bytes) / 1e6), "<= 1.1 x (keep)", memory.median() <= 1.1,
                   memory.loads());
    }

    // CONNECT BY down a chain: the fourfold chain against the shorter one.
    {
        const int lengths[2] = {10000, 40000};
        for (int i = 0; i < 2; ++i) {
            exec(*s, QStringLiteral("create table chain%1 (id number primary key, parent number)").arg(i));
            exec(*s, QStringLiteral("create index chain%1_parent on chain%1 (parent)").arg(i));
            exec(*s, QStringLiteral("insert into chain%1 select level, level - 1 from dual connect by level <= %2")
                         .arg(i)
                         .arg(lengths[i]));
            exec(*s, QStringLiteral("commit"));
        }
        const auto walk = [&](int i) {
            const double t = processSeconds();
            exec(*s, QStringLiteral("select id, level from chain%1 start with id = 1 connect by prior id = parent").arg(i));
            return processSeconds() - t;
        };
        Samples shortChain, ratio;
        for (int run = 0; run < runs; ++run) {
            const double a = walk(0);
            const double b = walk(1);
            shortChain.add(a);
            ratio.add(b / a);
        }
        std::printf("CONNECT BY down a chain of 10,000 rows: %.3f processor s (median); 40,000 rows take %.1f x as "
                    "long (linear: about 4)\n",
                    shortChain.median(), ratio.median());
        bench::row("CONNECT BY down a chain of 40,000 rows", bench::lowIsGood(ratio, "x 10,000 rows", 1),
                   format("10,000 rows %.3f s", shortChain.median()), "<= 5 x (linear)", ratio.median() <= 5,
                   ratio.loads());
    }
    s->logoff();
    return 0;
}
