// Speed of the simulated server against SQLite itself:
//   - "select 1 from dual" executions per second, against a prepared SQLite statement;
//   - fetching 1,000,000 rows of 10 columns through a server cursor, against a raw
//     sqlite3_step loop over the same SQLite table in the same process.
// One line per figure, with its ratio.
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

// Heap bytes in use, in MB (freed memory that the allocator keeps does not count).
double heapMegabytes()
{
    return double(mallinfo2().uordblks + mallinfo2().hblkhd) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The access layer's sessions below reach the simulated server as the program does.
    oracle::registerBackend(sim::servesConnectString, sim::backend());
    auto s = logon();

    // select 1 from dual
    {
        const int n = 20000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            exec(*s, QStringLiteral("select 1 from dual"));
        const double simRate = n / (t.nsecsElapsed() / 1e9);

        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select 1", -1, &st, nullptr);
        t.restart();
        for (int i = 0; i < n * 10; ++i) {
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
        }
        const double rawRate = n * 10 / (t.nsecsElapsed() / 1e9);
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::printf("select 1 from dual: %.0f/s (target >= 20000/s); raw prepared SQLite: %.0f/s; ratio %.1f\n",
                    simRate, rawRate, rawRate / simRate);
    }

    // 1,000,000 rows of 10 columns.
    {
        exec(*s, QStringLiteral("create table big (id number primary key, n1 number, n2 number(10,2), s1 varchar2(20), "
                                "s2 varchar2(30), d1 date, n3 number, s3 varchar2(10), n4 number, s4 varchar2(40))"));
        QElapsedTimer t;
        t.start();
        exec(*s, QStringLiteral("insert into big select level, mod(level, 97), level / 7, 'name ' || level, "
                                "'some longer text ' || mod(level, 1000), sysdate - mod(level, 3650), level * 3, "
                                "'k' || mod(level, 50), null, rpad('x', mod(level, 40), 'y') from dual "
                                "connect by level <= 1000000"));
        exec(*s, QStringLiteral("commit"));
        std::printf("load of 1,000,000 rows: %.2f s\n", t.nsecsElapsed() / 1e9);

        t.restart();
        {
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
        }
        const double simSecs = t.nsecsElapsed() / 1e9;

        std::shared_ptr<sim::Server> server = sim::Server::find(QStringLiteral("sim:memory:BENCH"));
        sqlite3* db = nullptr;
        sqlite3_open(server->path().toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select id, n1, n2, s1, s2, d1, n3, s3, n4, s4 from \"SYSTEM.BIG\"", -1, &st, nullptr);
        t.restart();
        qint64 rawCount = 0;
        qint64 bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < 10; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: bytes += 8; (void)sqlite3_column_int64(st, i); break;
                case SQLITE_FLOAT: bytes += 8; (void)sqlite3_column_double(st, i); break;
                case SQLITE_TEXT: (void)sqlite3_column_text(st, i); bytes += sqlite3_column_bytes(st, i); break;
                default: break;
                }
            }
            ++rawCount;
        }
        const double rawSecs = t.nsecsElapsed() / 1e9;
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::printf("fetch of 1,000,000 rows x 10 columns through a server cursor: %.2f s; raw sqlite3_step: %.2f s; "
                    "ratio %.2f (target <= 2); raw data %.0f MB\n",
                    simSecs, rawSecs, simSecs / rawSecs, bytes / 1e6);

        // The same rows through the access layer's dataset into the grid model.
        OracleSession session;
        session.setLogonUsername(QStringLiteral("SYSTEM"));
        session.setLogonPassword(QStringLiteral("MANAGER"));
        session.setLogonDatabase(QStringLiteral("sim:memory:BENCH"));
        session.logOn();
        const double before = heapMegabytes();
        t.restart();
        {
            OracleDataSet ds(&session);
            ds.setReadBuffer(1000);
            ds.setSql(QStringLiteral("select * from big"));
            ds.open();
            OracleDataSetModel model(&ds);
            while (model.canFetchMore(QModelIndex()))
                model.fetchMore(QModelIndex());
            const double modelSecs = t.nsecsElapsed() / 1e9;
            const double grown = heapMegabytes() - before;
            std::printf("fetch of 1,000,000 rows x 10 columns through OracleDataSet into the grid model: %.2f s (%d rows); "
                        "ratio to raw sqlite3_step %.2f (target <= 2); memory %.0f MB for %.0f MB of raw data, ratio %.2f "
                        "(target <= 2)\n",
                        modelSecs, model.rowCount(), modelSecs / rawSecs, grown, bytes / 1e6, grown / (bytes / 1e6));
        }
        session.logOff();
    }
    s->logoff();
    return 0;
}
