// DBMS_JOB and the job queue of a server. Jobs live in the catalog table sys_job (DBA_JOBS,
// USER_JOBS); DBMS_JOB changes them at once, outside the caller's transaction. A job's
// WHAT runs inside a block that declares JOB, NEXT_DATE and BROKEN for it, as Oracle's
// job queue runs it.
//
// With job_queue_processes above 0 the server's job queue (a thread started with the
// server) runs each due job on a session of its own, logged on as the job's user, and
// commits its work; at most job_queue_processes jobs run at once, DBA_JOBS_RUNNING lists
// them. Due means NEXT_DATE reached on the server's clock (SYSDATE, which tests set). A
// job that succeeds gets its next date from INTERVAL (evaluated when it starts) and
// goes away when INTERVAL gives NULL; one that fails counts a failure and is tried again
// after 1, 2, 4 ... minutes, and the 16th failure in a row breaks it. The queue stops when
// the server closes; a job still running then is cancelled (a job that waits for ever
// keeps no server open: when only the queue still holds the server, it lets go).
#include "oracle/common/errors.h"
#include "oracle/sim/builtins/plsql_builtin.h"
#include "oracle/sim/server.h"
#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"
#include "oracle/sim/sql/parser.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>

namespace sim::pl::builtin {

namespace {

constexpr int kFailuresToBreak = 16;
const ora::DateTime kNever = ora::DateTime::fromParts(4000, 1, 1);
// The default NEXT_DATE of SUBMIT and BROKEN: SYSDATE of the call.
const ora::DateTime kSysdate = ora::DateTime::fromSeconds(0);

struct JobRow {
    qint64 job = 0;
    QString logUser, privUser, schemaUser, what, interval;
    std::optional<ora::DateTime> nextDate;
    int failures = 0;
    bool broken = false;
    double totalTime = 0;
};

struct Running {
    qint64 job = 0;
    int sid = 0;
    ora::DateTime start;
    Session* session = nullptr;  // background jobs: cancelled when the server closes
    std::thread thread;
    bool finished = false;
};

}  // namespace

struct JobQueue {
    std::mutex m;
    std::condition_variable cv;
    std::weak_ptr<Server> server;
    bool stop = false;
    bool stopping = false;  // the server is going away: running jobs end without a record
    bool dirty = true;      // sys_job changed: read the earliest next date again
    std::optional<ora::DateTime> earliest;
    std::map<qint64, std::shared_ptr<Running>> running;
    std::thread coordinator;
};

namespace {

JobQueue& queue(Server& server)
{
    ServerState& st = serverState(server);
    std::lock_guard<std::mutex> g(st.m);
    if (!st.jobs) {
        st.jobs = std::make_shared<JobQueue>();
        st.jobs->server = server.weak_from_this();
    }
    return *st.jobs;
}

void changed(Server& server)
{
    JobQueue& q = queue(server);
    std::lock_guard<std::mutex> g(q.m);
    q.dirty = true;
    q.cv.notify_all();
}

QString dateText(const std::optional<ora::DateTime>& d) { return d ? d->isoText() : QString(); }

void bind(SqliteStmt& st, int i, const QString& text)
{
    if (text.isEmpty())
        st.bindNull(i);
    else
        st.bindText(i, text);
}

void writeJobs(Server& server, Session* s, const std::function<void(SqliteDb&)>& f)
{
    writeAtOnce(server, s, [&](Connection& c) { f(c.db); });
}

const char* kJobColumns =
    "job,log_user,priv_user,schema_user,what,interval,next_date,failures,broken,total_time";

JobRow jobOf(SqliteStmt& st)
{
    JobRow r;
    r.job = st.columnInt(0);
    r.logUser = st.columnText(1);
    r.privUser = st.columnText(2);
    r.schemaUser = st.columnText(3);
    r.what = st.columnText(4);
    r.interval = st.columnText(5);
    if (!st.isNull(6))
        r.nextDate = ora::DateTime::fromIsoText(st.columnText(6));
    r.failures = int(st.columnInt(7));
    r.broken = st.columnInt(8) != 0;
    r.totalTime = st.columnReal(9);
    return r;
}

std::optional<JobRow> readJob(SqliteDb& db, qint64 job)
{
    SqliteStmt st = db.prepare(QStringLiteral("SELECT %1 FROM sys_job WHERE job=?1").arg(QLatin1String(kJobColumns)));
    st.bindInt(0, job);
    if (!st.step())
        return std::nullopt;
    return jobOf(st);
}

// The job of the session's user (ORA-23421 for any other).
JobRow ownJob(Interpreter& in, const Datum& number)
{
    const qint64 job = integerArg(in, number).value_or(0);
    ConnectionLease c = in.session.server().borrow(&in.session);
    std::optional<JobRow> r = readJob(c->db, job);
    if (!r || r->logUser != in.session.userName())
        ora::raiseError(23421, {QString::number(job)});
    return *r;
}

void update(Interpreter& in, qint64 job, const QString& assignments, const QStringList& values)
{
    writeJobs(in.session.server(), &in.session, [&](SqliteDb& db) {
        SqliteStmt st = db.prepare(QStringLiteral("UPDATE sys_job SET %1 WHERE job=?1").arg(assignments));
        st.bindInt(0, job);
        for (int i = 0; i < values.size(); ++i)
            bind(st, i + 1, values[i]);
        st.run();
    });
    changed(in.session.server());
}

// The date INTERVAL gives on the session now; NULL when the text is NULL.
std::optional<ora::DateTime> evaluateInterval(Session& s, const QString& interval)
{
    if (interval.trimmed().isEmpty())
        return std::nullopt;
    const std::vector<ora::Row> rows = s.queryAll(QStringLiteral("SELECT %1 FROM DUAL").arg(interval));
    if (rows.empty() || rows[0].empty() || rows[0][0].isNull())
        return std::nullopt;
    if (rows[0][0].kind() != ora::Value::Kind::Date)
        ora::raiseError(23420);
    return rows[0][0].asDate();
}

// An interval that SUBMIT, CHANGE or INTERVAL accept: NULL or a date after now.
void checkInterval(Session& s, const QString& interval)
{
    const std::optional<ora::DateTime> next = evaluateInterval(s, interval);
    if (next && !(s.server().now() < *next))
        ora::raiseError(23420);
}

QString jobBlock(const QString& what)
{
    return QStringLiteral("DECLARE job BINARY_INTEGER := :job; next_date DATE := :mydate; broken BOOLEAN := FALSE; "
                          "BEGIN %1\n:mydate := next_date; IF broken THEN :b := 1; ELSE :b := 0; END IF; END;")
        .arg(what);
}

// WHAT must compile as the body of the job's block.
void checkWhat(Session& s, const QString& what)
{
    ExternalScope none{ExternalResolver()};
    std::vector<ora::Bind> binds = {{QStringLiteral("JOB"), ora::Type::Number, ora::BindDirection::In, {}},
                                    {QStringLiteral("MYDATE"), ora::Type::Date, ora::BindDirection::InOut, {}},
                                    {QStringLiteral("B"), ora::Type::Number, ora::BindDirection::Out, {}}};
    Unit unit;
    compileBlock(s, unit, jobBlock(what), binds);
}

struct Outcome {
    bool ok = false;
    std::optional<ora::DateTime> next;
    bool broken = false;
    QString error;
};

// Runs the job on the session: the next date comes from INTERVAL at the start, or from
// the job's own NEXT_DATE when it changed it.
Outcome runJob(Session& s, const JobRow& job, bool topLevel)
{
    Outcome o;
    try {
        const std::optional<ora::DateTime> planned = evaluateInterval(s, job.interval);
        std::vector<ora::Bind> binds = {
            {QStringLiteral("JOB"), ora::Type::Number, ora::BindDirection::In, ora::Value::integer(job.job)},
            {QStringLiteral("MYDATE"), ora::Type::Date, ora::BindDirection::InOut,
             planned ? ora::Value::date(*planned) : ora::Value()},
            {QStringLiteral("B"), ora::Type::Number, ora::BindDirection::Out, {}}};
        const QString text = jobBlock(job.what);
        if (topLevel) {
            s.execute(text, binds);
        } else {
            ExternalScope none{ExternalResolver()};
            sql::StatementPtr st = sql::parseStatement(text);
            s.run(*st, text, binds);
        }
        o.ok = true;
        if (!binds[1].value.isNull())
            o.next = binds[1].value.asDate();
        o.broken = binds[2].value.asInteger() != 0;
    } catch (const ora::OracleError& e) {
        o.error = e.message();
    }
    return o;
}

// Records a run that started at `start`.
void recordRun(Server& server, Session* s, const JobRow& job, const ora::DateTime& start, double seconds,
               const Outcome& o)
{
    writeJobs(server, s, [&](SqliteDb& db) {
        std::optional<JobRow> now = readJob(db, job.job);
        if (!now)
            return;  // removed while it ran
        if (o.ok && !o.next && !o.broken) {
            SqliteStmt del = db.prepare(QStringLiteral("DELETE FROM sys_job WHERE job=?1"));
            del.bindInt(0, job.job);
            del.run();
            return;
        }
        int failures = 0;
        bool broken = o.broken;
        std::optional<ora::DateTime> next = o.next;
        if (!o.ok) {
            failures = now->failures + 1;
            broken = failures >= kFailuresToBreak;
            // Tried again after 1, 2, 4 ... minutes.
            const qint64 wait = 60LL << std::min(failures - 1, 20);
            next = ora::DateTime::fromSeconds(server.now().seconds() + wait);
        }
        if (broken)
            next = kNever;
        SqliteStmt st = db.prepare(QStringLiteral(
            "UPDATE sys_job SET last_date=CASE WHEN ?2 THEN ?3 ELSE last_date END,this_date=NULL,next_date=?4,"
            "failures=?5,broken=?6,total_time=coalesce(total_time,0)+?7 WHERE job=?1"));
        st.bindInt(0, job.job);
        st.bindInt(1, o.ok ? 1 : 0);
        st.bindText(2, start.isoText());
        bind(st, 3, dateText(next));
        st.bindInt(4, failures);
        st.bindInt(5, broken ? 1 : 0);
        st.bindReal(6, seconds);
        st.run();
    });
    changed(server);
}

void markStarted(Server& server, qint64 job, const ora::DateTime& start)
{
    writeJobs(server, nullptr, [&](SqliteDb& db) {
        SqliteStmt st = db.prepare(QStringLiteral("UPDATE sys_job SET this_date=?2 WHERE job=?1"));
        st.bindInt(0, job);
        st.bindText(1, start.isoText());
        st.run();
    });
}

// ---------------------------------------------------------------------------------------
// The background queue

int queueProcesses(Server& server)
{
    return server.parameter(QStringLiteral("job_queue_processes")).toInt();
}

// The job's thread holds the server only through the job's session, so that the queue
// can tell when nothing else holds it.
void runInBackground(const std::shared_ptr<JobQueue>& q, JobRow job, std::shared_ptr<Running> slot)
{
    const ora::DateTime start = slot->start;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Session> s;
    Outcome o;
    try {
        {
            std::shared_ptr<Server> server = q->server.lock();
            if (!server)
                ora::raiseError(1012);
            std::shared_ptr<const Catalog> cat = server->catalog();
            const UserMeta* u = cat->user(job.logUser);
            if (!u)
                ora::raiseError(1017);
            s = server->logonWithoutPassword(u->name);
            if (cat->user(job.schemaUser))
                s->setSchema(job.schemaUser);
        }
        // From here the thread holds the server through the session alone.
        s->server().holdInBackground(1);
        {
            std::lock_guard<std::mutex> g(q->m);
            slot->sid = s->sid();
            slot->session = s.get();
            if (q->stopping)
                s->cancel();
        }
        o = runJob(*s, job, true);
        if (o.ok)
            s->commit();
        else
            s->rollback();
    } catch (const ora::OracleError& e) {
        o.ok = false;
        o.error = e.message();
    } catch (const std::exception& e) {  // the storage failed (a full disk)
        o.ok = false;
        o.error = QString::fromUtf8(e.what());
    }
    bool stopping = false;
    {
        std::lock_guard<std::mutex> g(q->m);
        slot->session = nullptr;
        stopping = q->stopping;
    }
    if (s && !stopping) {
        try {
            recordRun(s->server(), nullptr, job, start, double(timer.elapsed()) / 1000.0, o);
        } catch (const std::exception&) {
        }
    }
    if (s) {
        try {
            s->logoff();
        } catch (const ora::OracleError&) {
        }
        s->server().holdInBackground(-1);
        s.reset();
    }
    std::lock_guard<std::mutex> g(q->m);
    slot->finished = true;
    q->cv.notify_all();
}

// Starts the due jobs that free processes can take.
void startDueJobs(const std::shared_ptr<JobQueue>& q, Server& server)
{
    const ora::DateTime now = server.now();
    std::vector<JobRow> due;
    std::optional<ora::DateTime> earliest;
    {
        ConnectionLease c = server.borrow(nullptr);
        SqliteStmt st = c->db.prepare(
            QStringLiteral("SELECT %1 FROM sys_job WHERE broken=0 ORDER BY next_date,job").arg(QLatin1String(kJobColumns)));
        while (st.step()) {
            JobRow r = jobOf(st);
            if (!r.nextDate)
                continue;
            std::lock_guard<std::mutex> g(q->m);
            if (q->running.count(r.job))
                continue;
            if (*r.nextDate < now || *r.nextDate == now)
                due.push_back(r);
            else if (!earliest || *r.nextDate < *earliest)
                earliest = r.nextDate;
        }
    }
    // Read after the jobs: a change of the parameter made before a job was submitted is
    // seen here.
    const int processes = queueProcesses(server);
    std::unique_lock<std::mutex> g(q->m);
    q->earliest = earliest;
    for (const JobRow& job : due) {
        if (int(q->running.size()) >= processes) {
            // Not started now: looked at again when a process is free.
            q->earliest = now;
            break;
        }
        auto slot = std::make_shared<Running>();
        slot->job = job.job;
        slot->start = now;
        q->running[job.job] = slot;
        g.unlock();
        markStarted(server, job.job, now);
        g.lock();
        slot->thread = std::thread(runInBackground, q, job, slot);
    }
}

// Forgets the jobs that ended (their next dates are read again).
void joinFinished(JobQueue& q, std::unique_lock<std::mutex>& g)
{
    for (auto it = q.running.begin(); it != q.running.end();) {
        if (it->second->finished)
            q.dirty = true;
        if (it->second->finished && it->second->thread.joinable()) {
            std::thread t = std::move(it->second->thread);
            it = q.running.erase(it);
            g.unlock();
            t.join();
            g.lock();
        } else if (it->second->finished) {
            it = q.running.erase(it);
        } else {
            ++it;
        }
    }
}

// The queue's thread. It reaches the server by a plain pointer, never owning it: the
// server's close waits for this thread to end before the server goes.
void coordinate(std::shared_ptr<JobQueue> q, Server* server)
{
    std::unique_lock<std::mutex> g(q->m);
    while (!q->stop) {
        q->cv.wait_for(g, std::chrono::milliseconds(50));
        joinFinished(*q, g);
        if (q->stop)
            break;
        // Only the sessions of background jobs hold the server: nobody else uses it, so
        // the jobs are cancelled and the server can close. (A job's thread holds the
        // server only through its session, and holds it a moment longer than it shows
        // the session here, never shorter.)
        long background = 0;
        for (const auto& [job, r] : q->running)
            background += r->session && r->thread.joinable() ? 1 : 0;
        if (background && q->server.use_count() <= background) {
            q->stopping = true;
            for (auto& [job, r] : q->running)
                if (r->session)
                    r->session->cancel();
            continue;
        }
        if (q->stopping || queueProcesses(*server) <= 0)
            continue;
        const bool look = q->dirty || (q->earliest && !(server->now() < *q->earliest));
        q->dirty = false;
        if (!look)
            continue;
        g.unlock();
        try {
            startDueJobs(q, *server);
        } catch (const std::exception&) {
        }
        g.lock();
    }
    // The server closes: a job thread still there is the one ending it (the server closes
    // when its session goes), and it ends by itself.
    q->stopping = true;
    for (auto& [job, r] : q->running)
        if (r->thread.joinable())
            r->thread.detach();
    q->running.clear();
}

// SUBMIT and ISUBMIT (given: the job's number): a new job of the caller, its number.
qint64 submitJob(Interpreter& in, std::vector<Datum>& a, std::optional<qint64> given)
{
    Session& s = in.session;
    const QString what = textArg(in, a[1]);
    std::optional<ora::DateTime> next = dateArg(in, a[2]);
    if (!next || *next == kSysdate)
        next = s.server().now();
    const QString interval = a[3].v.isNull() ? QStringLiteral("null") : textArg(in, a[3]);
    checkInterval(s, interval);
    if (!a[4].truth().value_or(false))
        checkWhat(s, what);
    qint64 job = 0;
    writeJobs(s.server(), &s, [&](SqliteDb& db) {
        if (given) {
            job = *given;
            if (readJob(db, job))
                ora::raiseError(1, {QStringLiteral("SYS"), QStringLiteral("I_JOB_JOB")});
        } else {
            SqliteStmt n = db.prepare(QStringLiteral(
                "SELECT max(coalesce((SELECT value FROM sys_meta WHERE key='next_job'),1),"
                "coalesce((SELECT max(job)+1 FROM sys_job),1))"));
            n.step();
            job = n.columnInt(0);
        }
        SqliteStmt up = db.prepare(QStringLiteral("INSERT OR REPLACE INTO sys_meta(key,value) VALUES "
                                                  "('next_job',max(?1,coalesce((SELECT value FROM sys_meta WHERE "
                                                  "key='next_job'),1)))"));
        up.bindInt(0, job + 1);
        up.run();
        SqliteStmt st = db.prepare(QStringLiteral(
            "INSERT INTO sys_job(job,log_user,priv_user,schema_user,what,interval,next_date,failures,broken,"
            "total_time,nls_env) VALUES (?1,?2,?2,?3,?4,?5,?6,0,0,0,?7)"));
        st.bindInt(0, job);
        st.bindText(1, s.userName());
        st.bindText(2, s.schema());
        st.bindText(3, what);
        st.bindText(4, interval);
        st.bindText(5, next->isoText());
        st.bindText(6, QStringLiteral("NLS_LANGUAGE='AMERICAN' NLS_TERRITORY='AMERICA' NLS_DATE_FORMAT='%1'")
                           .arg(s.dateFormat()));
        st.run();
    });
    changed(s.server());
    return job;
}

// SUBMIT: a job numbered from the sequence of jobs.
Datum submit(Interpreter& in, std::vector<Datum>& a)
{
    a[0] = number(submitJob(in, a, std::nullopt));
    return Datum();
}

// ISUBMIT: a job of the number given (ORA-00001 if it is taken).
Datum isubmit(Interpreter& in, std::vector<Datum>& a)
{
    submitJob(in, a, integerArg(in, a[0]).value_or(0));
    return Datum();
}

// REMOVE: the caller's job goes.
Datum removeJob(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    writeJobs(in.session.server(), &in.session, [&](SqliteDb& db) {
        SqliteStmt st = db.prepare(QStringLiteral("DELETE FROM sys_job WHERE job=?1"));
        st.bindInt(0, job.job);
        st.run();
    });
    changed(in.session.server());
    return Datum();
}

// BROKEN: a broken job runs no more; mended, it runs next at NEXT_DATE with no failures counted.
Datum broken(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    if (a[1].truth().value_or(false)) {
        update(in, job.job, QStringLiteral("broken=1,next_date=?2"), {kNever.isoText()});
    } else {
        std::optional<ora::DateTime> next = dateArg(in, a[2]);
        if (!next || *next == kSysdate)
            next = in.session.server().now();
        update(in, job.job, QStringLiteral("broken=0,failures=0,next_date=?2"), {next->isoText()});
    }
    return Datum();
}

// CHANGE: what, next date and interval; NULL keeps the one there is.
Datum change(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    const QString what = textArg(in, a[1]);
    const std::optional<ora::DateTime> next = dateArg(in, a[2]);
    const QString interval = textArg(in, a[3]);
    if (!interval.isEmpty())
        checkInterval(in.session, interval);
    if (!what.isEmpty())
        checkWhat(in.session, what);
    update(in, job.job,
           QStringLiteral("what=coalesce(?2,what),next_date=coalesce(?3,next_date),interval=coalesce(?4,interval)"),
           {what, dateText(next), interval});
    return Datum();
}

// WHAT, NEXT_DATE and INTERVAL: one property of the caller's job.
Datum setWhat(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    const QString what = textArg(in, a[1]);
    checkWhat(in.session, what);
    update(in, job.job, QStringLiteral("what=?2"), {what});
    return Datum();
}

Datum setNextDate(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    update(in, job.job, QStringLiteral("next_date=?2"), {dateText(dateArg(in, a[1]))});
    return Datum();
}

Datum setInterval(Interpreter& in, std::vector<Datum>& a)
{
    const JobRow job = ownJob(in, a[0]);
    const QString interval = a[1].v.isNull() ? QStringLiteral("null") : textArg(in, a[1]);
    checkInterval(in.session, interval);
    update(in, job.job, QStringLiteral("interval=?2"), {interval});
    return Datum();
}

// RUN: the job now in the caller's session, broken or not; a success mends a broken
// job, a failure counts and comes back as ORA-12011.
Datum runNow(Interpreter& in, std::vector<Datum>& a)
{
    JobRow job = ownJob(in, a[0]);
    Server& server = in.session.server();
    JobQueue& q = queue(server);
    const ora::DateTime start = server.now();
    {
        std::lock_guard<std::mutex> g(q.m);
        if (q.running.count(job.job))
            ora::raiseError(23421, {QString::number(job.job)});
        auto slot = std::make_shared<Running>();
        slot->job = job.job;
        slot->sid = in.session.sid();
        slot->start = start;
        slot->finished = false;
        q.running[job.job] = slot;
    }
    QElapsedTimer timer;
    timer.start();
    Outcome o = runJob(in.session, job, false);
    {
        std::lock_guard<std::mutex> g(q.m);
        if (auto it = q.running.find(job.job); it != q.running.end())
            it->second->finished = true;
        q.cv.notify_all();
    }
    recordRun(server, &in.session, job, start, double(timer.elapsed()) / 1000.0, o);
    if (!o.ok)
        throw PlsqlException::fromOracle(
            ora::OracleError(12011, ora::errorMessage(12011, {QStringLiteral("1")}) + QLatin1Char('\n') + o.error));
    return Datum();
}

}  // namespace

void startJobQueue(Server& server)
{
    ServerState& st = serverState(server);
    queue(server);
    std::shared_ptr<JobQueue> q;
    {
        std::lock_guard<std::mutex> g(st.m);
        q = st.jobs;
    }
    std::lock_guard<std::mutex> g(q->m);
    if (q->coordinator.joinable())
        return;
    q->coordinator = std::thread(coordinate, q, &server);
    server.atClose([q] {
        std::thread t;
        {
            std::lock_guard<std::mutex> g(q->m);
            q->stop = true;
            q->cv.notify_all();
            t = std::move(q->coordinator);
        }
        if (!t.joinable())
            return;
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    });
}

Members dbmsJob()
{
    Members m;
    const char* P = "DBMS_JOB";
    const TypeRef I = integerType();
    const TypeRef V = Type::varchar2();
    const TypeRef D = Type::date();
    constant(m, P, "ANY_INSTANCE", ora::Value::integer(0));
    add(m, P, "SUBMIT",
        {out("JOB", I), in("WHAT", V), inDefault("NEXT_DATE", D, ora::Value::date(kSysdate)),
         inDefault("INTERVAL", V, ora::Value::text(QStringLiteral("null"))),
         inDefault("NO_PARSE", Type::boolean(), ora::Value::integer(0)), inDefault("INSTANCE", I, ora::Value::integer(0)),
         inDefault("FORCE", Type::boolean(), ora::Value::integer(0))},
        nullptr, submit);
    add(m, P, "ISUBMIT",
        {in("JOB", I), in("WHAT", V), in("NEXT_DATE", D), inDefault("INTERVAL", V, ora::Value::text(QStringLiteral("null"))),
         inDefault("NO_PARSE", Type::boolean(), ora::Value::integer(0))},
        nullptr, isubmit);
    add(m, P, "REMOVE", {in("JOB", I)}, nullptr, removeJob);
    add(m, P, "BROKEN",
        {in("JOB", I), in("BROKEN", Type::boolean()), inDefault("NEXT_DATE", D, ora::Value::date(kSysdate))}, nullptr,
        broken);
    add(m, P, "CHANGE",
        {in("JOB", I), in("WHAT", V), in("NEXT_DATE", D), in("INTERVAL", V), inDefault("INSTANCE", I, ora::Value()),
         inDefault("FORCE", Type::boolean(), ora::Value::integer(0))},
        nullptr, change);
    add(m, P, "WHAT", {in("JOB", I), in("WHAT", V)}, nullptr, setWhat);
    add(m, P, "NEXT_DATE", {in("JOB", I), in("NEXT_DATE", D)}, nullptr, setNextDate);
    add(m, P, "INTERVAL", {in("JOB", I), in("INTERVAL", V)}, nullptr, setInterval);
    add(m, P, "RUN", {in("JOB", I), inDefault("FORCE", Type::boolean(), ora::Value::integer(0))}, nullptr, runNow);
    return m;
}

QByteArray runningJobsJson(Server& server)
{
    JobQueue& q = queue(server);
    QJsonArray rows;
    std::lock_guard<std::mutex> g(q.m);
    for (const auto& [job, r] : q.running) {
        if (r->finished || !r->sid)
            continue;  // not yet on its session, or done
        QJsonObject o;
        o.insert(QStringLiteral("sid"), r->sid);
        o.insert(QStringLiteral("job"), double(job));
        o.insert(QStringLiteral("start"), r->start.isoText());
        rows.append(o);
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

}  // namespace sim::pl::builtin
