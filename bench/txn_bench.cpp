// Transactions at scale on the simulated server, side by side with plain SQLite doing
// the same work in the same run (one line per figure, then the rows of the table `make
// bench` prints):
//   - a mix: INSERT ... SELECT of 200,000 rows, an UPDATE of every row, 40,000
//     single-row UPDATEs by key in a PL/SQL loop (SQLite: a prepared statement in a
//     loop) and a DELETE of half the rows, each committed; in processor time of the
//     process, the server's and SQLite's runs in turns, the whole mix and each phase
//     against SQLite's;
//   - the peak resident memory of the same mix on 1,000,000 rows, each run a process
//     of its own (this program with "--peak ROWS");
//   - COMMIT after UPDATEs of 20,000 and of 100,000 committed rows of a table of 100,000
//     (linear: the ratio of the two times near 5);
//   - 5,000 key lookups on that table with nothing pending, with an uncommitted change
//     of the session, and with one of another session (the same cost).
// Optional arguments: the row count (default 200000) and the number of runs (default 5).
#include "benchutil.h"
#include "oracle/sim/simbackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

namespace {

std::unique_ptr<ora::BackendSession> logon(const QString& db)
{
    ora::LogonInfo l;
    l.user = QStringLiteral("SYSTEM");
    l.password = QStringLiteral("MANAGER");
    l.database = db;
    return sim::backend().connect(l);
}

using bench::exec;
using bench::peakMegabytes;

// The mix is timed in processor time of the process (user and system, every thread): on
// a busy machine wall time measures the neighbours as much as the work.
class CpuTimer {
public:
    void start() { start_ = bench::processSeconds(); }
    double elapsed() const { return bench::processSeconds() - start_; }

private:
    double start_ = 0;
};

double seconds(CpuTimer& t)
{
    const double s = t.elapsed();
    t.start();
    return s;
}

const char* kCreate = "create table t (id number primary key, n number, s varchar2(40), d date)";

struct Mix {
    double load = 0, update = 0, keyed = 0, del = 0;
    double total() const { return load + update + keyed + del; }
};

Mix simMix(ora::BackendSession& s, int rows)
{
    Mix m;
    exec(s, QString::fromLatin1(kCreate));
    CpuTimer t;
    t.start();
    exec(s, QStringLiteral("insert into t select level, mod(level, 1000), 'row ' || level, sysdate - mod(level, 3650) "
                           "from dual connect by level <= %1")
                .arg(rows));
    exec(s, QStringLiteral("commit"));
    m.load = seconds(t);
    exec(s, QStringLiteral("update t set n = n + 1, s = s || 'x'"));
    exec(s, QStringLiteral("commit"));
    m.update = seconds(t);
    exec(s, QStringLiteral("begin for i in 1 .. %1 loop update t set n = n * 2 where id = i * 5; end loop; commit; end;")
                .arg(rows / 5));
    m.keyed = seconds(t);
    exec(s, QStringLiteral("delete from t where mod(id, 2) = 0"));
    exec(s, QStringLiteral("commit"));
    m.del = seconds(t);
    exec(s, QStringLiteral("drop table t"));
    return m;
}

void sqliteExec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::printf("sqlite: %s\n", err);
        sqlite3_free(err);
    }
}

Mix sqliteMix(const QString& path, int rows)
{
    Mix m;
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqliteExec(db, "pragma journal_mode=wal; pragma synchronous=normal");
    // The table as the server declares it: the key is an index of its own, as in Oracle.
    sqliteExec(db, kCreate);
    CpuTimer t;
    t.start();
    const QByteArray load = QStringLiteral("begin; with recursive c(x) as (select 1 union all select x + 1 from c "
                                           "where x < %1) insert into t select x, x % 1000, 'row ' || x, "
                                           "datetime('now', '-' || (x % 3650) || ' days') from c; commit")
                                .arg(rows)
                                .toLatin1();
    sqliteExec(db, load.constData());
    m.load = seconds(t);
    sqliteExec(db, "begin; update t set n = n + 1, s = s || 'x'; commit");
    m.update = seconds(t);
    sqliteExec(db, "begin");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "update t set n = n * 2 where id = ?1", -1, &st, nullptr);
    for (int i = 1; i <= rows / 5; ++i) {
        sqlite3_bind_int(st, 1, i * 5);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqliteExec(db, "commit");
    m.keyed = seconds(t);
    sqliteExec(db, "begin; delete from t where id % 2 = 0; commit");
    m.del = seconds(t);
    sqlite3_close(db);
    return m;
}

// Seconds for `n` lookups of one row by key.
double lookups(ora::BackendSession& s, int n, int rows)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        std::vector<ora::Bind> b(1);
        b[0].name = QStringLiteral("K");
        b[0].type = ora::Type::Number;
        b[0].value = ora::Value::integer(1 + (i * 7919) % rows);
        exec(s, QStringLiteral("select s from t where id = :K"), b);
    }
    return t.nsecsElapsed() / 1e9;
}

// "--peak ROWS": the mix once on ROWS rows; prints the peak resident memory in MB.
int peakRun(int rows)
{
    auto s = logon(QStringLiteral("sim:memory:TXNPEAK"));
    simMix(*s, rows);
    std::printf("%.1f\n", peakMegabytes());
    s->logoff();
    return 0;
}

// The peak memory of the mix on `rows` rows, each run a process of its own.
bench::Samples peakRuns(const QString& program, int rows, int runs)
{
    bench::Samples peak;
    for (int run = 0; run < runs; ++run) {
        QProcess p;
        p.start(program, {QStringLiteral("--peak"), QString::number(rows)});
        p.waitForFinished(-1);
        bool ok = false;
        const double mb = p.readAllStandardOutput().trimmed().toDouble(&ok);
        if (p.exitCode() != 0 || !ok) {
            std::printf("the run on %d rows failed\n", rows);
            break;
        }
        peak.add(mb);
    }
    return peak;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--peak")
        return peakRun(QByteArray(argv[2]).toInt());
    const int rows = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 200000;
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QTemporaryDir dir;
    const QString db = QStringLiteral("sim:memory:TXN");

    auto s = logon(db);
    bench::Samples total, load, update, keyed, del, rawTotal;
    Mix sim, raw;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(dir.filePath(QStringLiteral("raw.db")));
        QFile::remove(dir.filePath(QStringLiteral("raw.db-wal")));
        QFile::remove(dir.filePath(QStringLiteral("raw.db-shm")));
        sim = simMix(*s, rows);
        raw = sqliteMix(dir.filePath(QStringLiteral("raw.db")), rows);
        rawTotal.add(raw.total());
        total.add(sim.total() / raw.total());
        load.add(sim.load / raw.load);
        update.add(sim.update / raw.update);
        keyed.add(sim.keyed / raw.keyed);
        del.add(sim.del / raw.del);
        std::printf("mix of %d rows, simulated server / SQLite (processor s): load %.2f / %.2f, update all %.2f / "
                    "%.2f, %d keyed updates in PL/SQL %.2f / %.2f, delete half %.2f / %.2f; total %.2f / %.2f "
                    "(%.1f x)\n",
                    rows, sim.load, raw.load, sim.update, raw.update, rows / 5, sim.keyed, raw.keyed, sim.del, raw.del,
                    sim.total(), raw.total(), sim.total() / raw.total());
    }
    using bench::format;
    using bench::lowIsGood;
    const std::string k = rows % 1000 == 0 ? format("%dk", rows / 1000) : format("%d", rows);
    const std::string kk = (rows / 5) % 1000 == 0 ? format("%dk", rows / 5000) : format("%d", rows / 5);
    bench::row(format("DML mix (%s insert, update all, %s keyed PL/SQL updates, delete half, committed), by CPU",
                      k.c_str(), kk.c_str()),
               lowIsGood(total, "x", 1), format("sqlite3 %.2f s", rawTotal.median()), "<= 5 x", total.median() <= 5,
               total.loads());
    const std::pair<const char*, const bench::Samples*> phases[] = {
        {"  insert ... select", &load}, {"  update all", &update}, {"  keyed updates in PL/SQL", &keyed},
        {"  delete half", &del}};
    for (const auto& [name, samples] : phases)
        bench::row(name, lowIsGood(*samples, "x", 1), "sqlite3", "<= 6 x", samples->median() <= 6, samples->loads());

    // COMMIT after updating committed rows: linear in the rows changed.
    exec(*s, QString::fromLatin1(kCreate));
    const int tableRows = rows / 2;
    exec(*s, QStringLiteral("insert into t select level, level, 'row ' || level, sysdate from dual "
                            "connect by level <= %1")
                 .arg(tableRows));
    exec(*s, QStringLiteral("commit"));
    double commit[2];
    const int changed[2] = {tableRows / 5, tableRows};
    for (int k = 0; k < 2; ++k) {
        exec(*s, QStringLiteral("update t set n = n + 1 where id <= %1").arg(changed[k]));
        QElapsedTimer t;
        t.start();
        exec(*s, QStringLiteral("commit"));
        commit[k] = t.nsecsElapsed() / 1e9;
    }
    std::printf("commit after updating %d rows: %.3f s; %d rows: %.3f s; ratio %.1f (linear: about %.0f)\n", changed[0],
                commit[0], changed[1], commit[1], commit[1] / commit[0], double(changed[1]) / changed[0]);

    // COUNT(*) of the whole table, against SQLite's count of the mix's table.
    {
        const int counts = 20;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < counts; ++i)
            exec(*s, QStringLiteral("select count(*) from t"));
        const double sim = t.nsecsElapsed() / 1e9 / counts;
        sqlite3* raw = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("raw.db")).toUtf8().constData(), &raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "select count(*) from t", -1, &st, nullptr);
        t.restart();
        for (int i = 0; i < counts; ++i) {
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        const double rawCount = t.nsecsElapsed() / 1e9 / counts;
        sqlite3_finalize(st);
        sqlite3_close(raw);
        std::printf("count(*) of a table of %d rows: %.2f ms; SQLite (%d rows): %.2f ms\n", tableRows, sim * 1e3,
                    rows / 2, rawCount * 1e3);
    }

    // Key lookups with and without uncommitted changes in the table.
    const int n = 5000;
    const double clean = lookups(*s, n, tableRows);
    exec(*s, QStringLiteral("update t set n = 0 where id = 17"));
    const double own = lookups(*s, n, tableRows);
    exec(*s, QStringLiteral("rollback"));
    auto other = logon(db);
    exec(*other, QStringLiteral("update t set n = 0 where id = 17"));
    const double others = lookups(*s, n, tableRows);
    exec(*other, QStringLiteral("rollback"));
    other->logoff();
    std::printf("%d key lookups: nothing pending %.3f s; with an own uncommitted change %.3f s; with another "
                "session's %.3f s\n",
                n, clean, own, others);

    // The peak memory of the mix on 1,000,000 rows (its own processes).
    if (argc <= 1) {
        const bench::Samples peak = peakRuns(QCoreApplication::applicationFilePath(), 1000000, runs);
        std::printf("peak resident memory of the mix on 1,000,000 rows: %.0f MB (least %.0f MB)\n", peak.median(),
                    peak.min());
        bench::row("same mix at 1M rows, peak memory", lowIsGood(peak, "MB", 0), "-", "< 300 MB",
                   !peak.empty() && peak.median() < 300, peak.loads());
    }
    s->logoff();
    return 0;
}
