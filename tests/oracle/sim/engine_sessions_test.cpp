// Sessions, transactions, locks and break, with two sessions on two threads.
#include "simtest.h"

#include "oracle/sim/session.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>
#include <tuple>

using namespace simtest;

namespace {

class TwoSessions : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        ASSERT_EQ(q(QStringLiteral("create table acc (id number primary key, bal number)")), QStringLiteral("OK"));
        q(QStringLiteral("insert into acc values (1, 100)"));
        q(QStringLiteral("insert into acc values (2, 200)"));
        q(QStringLiteral("commit"));
        other = logon();
    }
    void TearDown() override
    {
        if (other)
            other->logoff();
        SimTest::TearDown();
    }
    QString o(const QString& sql, std::vector<ora::Bind> binds = {}) { return run(*other, sql, std::move(binds)); }
    std::unique_ptr<ora::BackendSession> other;
};

// Waits until the other thread's call is blocked (its future not ready after a while).
template <class T>
bool stillRunning(std::future<T>& f, int ms = 150)
{
    return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::timeout;
}

TEST_F(TwoSessions, UncommittedChangesAreTheirSessionsOwn)
{
    q(QStringLiteral("insert into acc values (3, 300)"));
    q(QStringLiteral("update acc set bal = 150 where id = 1"));
    q(QStringLiteral("delete from acc where id = 2"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|150\n3|300"));
    EXPECT_EQ(o(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|200"));
    EXPECT_TRUE(s->inTransaction());
    EXPECT_FALSE(other->inTransaction());
    s->commit();
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(o(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|150\n3|300"));
}

TEST_F(TwoSessions, CommitMakesEveryMixOfChangesVisibleToOthers)
{
    const struct {
        std::vector<const char*> statements;
        const char* seen;
    } cases[] = {
        {{"update acc set bal = 1 where id = 1", "delete from acc where id = 1"}, "2|200"},
        {{"delete from acc where id = 2"}, "1|100"},
        {{"insert into acc values (3, 300)", "delete from acc where id = 3", "update acc set bal = 7 where id = 2"},
         "1|100\n2|7"},
        {{"update acc set bal = bal"}, "1|100\n2|200"},
        {{"savepoint a", "delete from acc where id = 1", "rollback to a", "update acc set bal = 5 where id = 1"},
         "1|5\n2|200"},
        {{"delete from acc where id = 1", "insert into acc values (1, 9)", "update acc set bal = bal + 1"},
         "1|10\n2|201"},
    };
    for (const auto& c : cases) {
        q(QStringLiteral("delete from acc"));
        q(QStringLiteral("insert into acc values (1, 100)"));
        q(QStringLiteral("insert into acc values (2, 200)"));
        s->commit();
        for (const char* st : c.statements)
            q(QString::fromLatin1(st));
        s->commit();
        EXPECT_EQ(o(QStringLiteral("select id, bal from acc order by id")), QString::fromLatin1(c.seen))
            << c.statements.back();
        EXPECT_EQ(o(QStringLiteral("select count(*) from acc where id = 1")),
                  QString::fromLatin1(c.seen).startsWith(QLatin1String("1|")) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

TEST_F(TwoSessions, RollbackUndoesEverythingSinceCommit)
{
    q(QStringLiteral("insert into acc values (3, 300)"));
    q(QStringLiteral("update acc set bal = 0"));
    q(QStringLiteral("update acc set bal = 1 where id = 3"));
    q(QStringLiteral("delete from acc where id = 3"));
    s->rollback();
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|200"));
    EXPECT_FALSE(s->inTransaction());
}

TEST_F(TwoSessions, DdlCommitsTheOpenTransaction)
{
    q(QStringLiteral("update acc set bal = 5 where id = 1"));
    q(QStringLiteral("create table other_t (x number)"));
    EXPECT_FALSE(s->inTransaction());
    s->rollback();
    EXPECT_EQ(o(QStringLiteral("select bal from acc where id = 1")), QStringLiteral("5"));
}

TEST_F(TwoSessions, AFailingStatementUndoesOnlyItsOwnWork)
{
    q(QStringLiteral("update acc set bal = 7 where id = 1"));
    // The second row breaks the key: the statement's first row is undone with it.
    EXPECT_EQ(run(*s, QStringLiteral("insert into acc select id + 10, bal from acc union all select 1, 0 from dual")),
              QStringLiteral("ORA-00001: unique constraint (SYSTEM.SYS_C001000) violated"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|7\n2|200"));
}

TEST_F(TwoSessions, ASessionEndingWithoutCommitRollsBack)
{
    o(QStringLiteral("insert into acc values (9, 900)"));
    other->logoff();
    other.reset();
    EXPECT_EQ(q(QStringLiteral("select count(*) from acc")), QStringLiteral("2"));
}

TEST_F(TwoSessions, WritersOfDifferentRowsDoNotWaitForEachOther)
{
    q(QStringLiteral("update acc set bal = 1 where id = 1"));
    auto f = std::async(std::launch::async, [&] { return o(QStringLiteral("update acc set bal = 2 where id = 2")); });
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("1 rows"));
}

TEST_F(TwoSessions, AWriterWaitsForTheRowLockUntilCommit)
{
    q(QStringLiteral("update acc set bal = bal + 1 where id = 1"));
    auto f = std::async(std::launch::async, [&] {
        const QString r = o(QStringLiteral("update acc set bal = bal + 10 where id = 1"));
        other->commit();
        return r;
    });
    EXPECT_TRUE(stillRunning(f));
    s->commit();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("1 rows"));
    // The waiting update saw the committed value: no update is lost.
    EXPECT_EQ(q(QStringLiteral("select bal from acc where id = 1")), QStringLiteral("111"));
}

TEST_F(TwoSessions, NowaitFailsAtOnceOnALockedRow)
{
    q(QStringLiteral("select * from acc where id = 2 for update"));
    EXPECT_TRUE(s->inTransaction());
    EXPECT_EQ(failure(*other, QStringLiteral("select * from acc where id = 2 for update nowait")).message(),
              QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    EXPECT_EQ(o(QStringLiteral("select bal from acc where id = 1 for update nowait")), QStringLiteral("100"));
    q(QStringLiteral("lock table acc in exclusive mode nowait"));
    EXPECT_EQ(failure(*other, QStringLiteral("lock table acc in exclusive mode nowait")).code(), 54);
}

TEST_F(TwoSessions, WaitGivesUpAfterItsSeconds)
{
    q(QStringLiteral("select * from acc where id = 2 for update"));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(failure(*other, QStringLiteral("select * from acc where id = 2 for update wait 1")).message(),
              QStringLiteral("ORA-30006: resource busy; acquire with WAIT timeout expired"));
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_EQ(failure(*other, QStringLiteral("lock table acc in exclusive mode wait 1")).code(), 30006);
    // Released in time, the wait ends with the row.
    auto f = std::async(std::launch::async, [&] { return o(QStringLiteral("select bal from acc where id = 2 for update wait 60")); });
    EXPECT_TRUE(stillRunning(f));
    s->commit();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("200"));
}

TEST_F(TwoSessions, DdlOnATableAnotherSessionWritesIsBusy)
{
    o(QStringLiteral("update acc set bal = 0 where id = 1"));
    EXPECT_EQ(failure(*s, QStringLiteral("drop table acc")).code(), 54);
    other->rollback();
    EXPECT_EQ(q(QStringLiteral("truncate table acc")), QStringLiteral("OK"));
}

TEST_F(TwoSessions, ADeadlockFailsOneOfTheWaiters)
{
    q(QStringLiteral("update acc set bal = 1 where id = 1"));
    o(QStringLiteral("update acc set bal = 2 where id = 2"));
    auto f = std::async(std::launch::async, [&] { return run(*s, QStringLiteral("update acc set bal = 3 where id = 2")); });
    ASSERT_TRUE(stillRunning(f));
    const QString second = o(QStringLiteral("update acc set bal = 4 where id = 1"));
    EXPECT_EQ(second, QStringLiteral("ORA-00060: deadlock detected while waiting for resource"));
    other->rollback();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("1 rows"));
}

TEST_F(TwoSessions, BreakEndsALockWaitAndTheSessionStaysUsable)
{
    q(QStringLiteral("update acc set bal = 1 where id = 1"));
    auto f = std::async(std::launch::async, [&] { return o(QStringLiteral("update acc set bal = 2 where id = 1")); });
    ASSERT_TRUE(stillRunning(f));
    other->cancel();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_EQ(o(QStringLiteral("select count(*) from acc")), QStringLiteral("2"));
    EXPECT_FALSE(other->inTransaction());
}

TEST_F(SimTest, BreakInterruptsALongQuery)
{
    auto f = std::async(std::launch::async, [&] {
        return q(QStringLiteral("select count(*) from (select level from dual connect by level <= 100000000)"));
    });
    ASSERT_TRUE(stillRunning(f, 200));
    s->cancel();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_EQ(q(QStringLiteral("select 1 from dual")), QStringLiteral("1"));
}

TEST_F(SimTest, ACallThatRunsUntilCancelled)
{
    server()->hooks().blockUntilCancelled = QRegularExpression(QStringLiteral("(?i)^begin wait; end;$"));
    auto f = std::async(std::launch::async, [&] { return q(QStringLiteral("begin wait; end;")); });
    ASSERT_TRUE(stillRunning(f));
    s->cancel();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // A break with no call running does nothing to the next call.
    s->cancel();
    EXPECT_EQ(q(QStringLiteral("select 2 from dual")), QStringLiteral("2"));
}

TEST_F(SimTest, ServerOutputIsReadLineByLine)
{
    s->enableOutput(1000);
    auto* session = dynamic_cast<sim::Session*>(s.get());
    ASSERT_NE(session, nullptr);
    session->putLine(QStringLiteral("first"));
    session->put(QStringLiteral("sec"));
    session->putLine(QStringLiteral("ond"));
    EXPECT_EQ(s->outputLine().value_or(QString()), QStringLiteral("first"));
    EXPECT_EQ(s->outputLine().value_or(QString()), QStringLiteral("second"));
    EXPECT_FALSE(s->outputLine().has_value());
    s->disableOutput();
    session->putLine(QStringLiteral("lost"));
    EXPECT_FALSE(s->outputLine().has_value());
}

TEST_F(SimTest, SessionsAppearInVSessionAndGoWhenTheyEnd)
{
    auto second = logon();
    EXPECT_EQ(q(QStringLiteral("select count(*) from v$session where username = 'SYSTEM'")), QStringLiteral("2"));
    second->logoff();
    EXPECT_EQ(q(QStringLiteral("select count(*) from v$session where username = 'SYSTEM'")), QStringLiteral("1"));
    EXPECT_EQ(q(QStringLiteral("select status from v$session where sid = userenv('SID')")), QStringLiteral("ACTIVE"));
}

TEST_F(SimTest, AFileBackedServerKeepsItsDataAcrossRestarts)
{
    QTemporaryDir dir;
    const QString db = QStringLiteral("sim:") + dir.filePath(QStringLiteral("keep.db"));
    {
        auto a = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db);
        run(*a, QStringLiteral("create table kept (x number)"));
        run(*a, QStringLiteral("insert into kept values (1)"));
        run(*a, QStringLiteral("commit"));
        run(*a, QStringLiteral("insert into kept values (2)"));  // never committed
        a->logoff();
    }
    auto b = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db);
    EXPECT_EQ(run(*b, QStringLiteral("select x from kept")), QStringLiteral("1"));
    b->logoff();
}

}  // namespace

namespace {

TEST_F(SimTest, DatabaseLinksReachAnotherDatabase)
{
    auto far = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:FAR"));
    run(*far, QStringLiteral("create table rt (id number, v varchar2(10))"));
    run(*far, QStringLiteral("insert into rt values (1, 'far')"));
    run(*far, QStringLiteral("insert into rt values (2, 'away')"));
    run(*far, QStringLiteral("commit"));

    q(QStringLiteral("create table loc (id number, name varchar2(10))"));
    q(QStringLiteral("insert into loc values (1, 'local')"));
    q(QStringLiteral("create database link far connect to system identified by manager using 'sim:memory:FAR'"));
    EXPECT_EQ(q(QStringLiteral("select v from rt@far order by id")), QStringLiteral("far\naway"));
    EXPECT_EQ(q(QStringLiteral("select l.name, r.v from loc l, rt@far r where l.id = r.id")), QStringLiteral("local|far"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from all_tables@far where table_name = 'RT'")), QStringLiteral("1"));
    // Writes through the link belong to the local transaction.
    EXPECT_EQ(q(QStringLiteral("update rt@far set v = 'near' where id = 2")), QStringLiteral("1 rows"));
    EXPECT_TRUE(s->inTransaction());
    EXPECT_EQ(run(*far, QStringLiteral("select v from rt where id = 2")), QStringLiteral("away"));
    s->commit();
    EXPECT_EQ(run(*far, QStringLiteral("select v from rt where id = 2")), QStringLiteral("near"));

    EXPECT_EQ(failure(*s, QStringLiteral("select * from dual@nolink")).code(), 2019);
    q(QStringLiteral("create database link bad connect to system identified by manager using 'nowhere'"));
    EXPECT_EQ(failure(*s, QStringLiteral("select * from dual@bad")).code(), 12154);
    EXPECT_EQ(failure(*s, QStringLiteral("create table t2@far (x number)")).code(), 2021);
    far->logoff();
}

// A link back to the same database is another session: a write through it that meets the
// local session's own lock waits at most the distributed lock timeout (ORA-02049), and
// a break reaches the waiting remote session at once.
TEST_F(SimTest, ALoopbackLinkWaitsForTheLocalLockOnlySoLong)
{
    q(QStringLiteral("create table lt (n number)"));
    q(QStringLiteral("insert into lt values (1)"));
    q(QStringLiteral("commit"));
    q(QStringLiteral("create database link back connect to system identified by manager using 'sim:memory'"));
    EXPECT_EQ(server()->parameter(QStringLiteral("distributed_lock_timeout")), QStringLiteral("60"));
    server()->setParameter(QStringLiteral("distributed_lock_timeout"), QStringLiteral("1"));
    EXPECT_EQ(q(QStringLiteral("update lt set n = 2")), QStringLiteral("1 rows"));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(q(QStringLiteral("update lt@back set n = 3")),
              QStringLiteral("ORA-02049: timeout: distributed transaction waiting for lock"));
    EXPECT_GE(waited.elapsed(), 900);

    server()->setParameter(QStringLiteral("distributed_lock_timeout"), QStringLiteral("60"));
    waited.restart();
    std::thread breaker([&] {
        QThread::msleep(300);
        s->cancel();
    });
    const QString answer = q(QStringLiteral("update lt@back set n = 4"));
    breaker.join();
    EXPECT_EQ(answer, QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_LT(waited.elapsed(), 10000);
    // The local change stands.
    EXPECT_EQ(q(QStringLiteral("select n from lt")), QStringLiteral("2"));
    q(QStringLiteral("rollback"));
}

}  // namespace

namespace {

TEST_F(TwoSessions, AFailedBlockUndoesAllItDidAndNothingBefore)
{
    q(QStringLiteral("insert into acc values (3, 300)"));
    q(QStringLiteral("update acc set bal = 301 where id = 3"));
    EXPECT_EQ(run(*s, QStringLiteral("begin update acc set bal = 0 where id = 3; update acc set bal = 0 where id = 1; "
                                     "delete from acc where id = 3; insert into acc values (4, 400); "
                                     "raise_application_error(-20001, 'boom'); end;")),
              QStringLiteral("ORA-20001: boom\nORA-06512: at line 1"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|200\n3|301"));
    // Row locks the block took are given back with its work.
    EXPECT_EQ(o(QStringLiteral("update acc set bal = 1 where id = 1")), QStringLiteral("1 rows"));
    other->rollback();
    // A block that handles its error keeps what it did.
    EXPECT_EQ(q(QStringLiteral("begin insert into acc values (5, 500); raise no_data_found; "
                               "exception when others then null; end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from acc where id = 5")), QStringLiteral("1"));
}

// A call of many thousand writes (its storage transaction committed on the way): the
// other session sees none of them before commit, a failure at the end undoes every one,
// and a rollback after a call that ended well undoes them all too.
TEST_F(TwoSessions, ALongCallsWritesStayUncommittedAndUndoable)
{
    const QString loop = QStringLiteral("begin for i in 1 .. 5000 loop insert into acc values (10 + i, i); "
                                        "update acc set bal = bal + 1 where id = 10 + i; end loop;%1 end;");
    EXPECT_EQ(q(loop.arg(QStringLiteral(" raise_application_error(-20001, 'late');"))).left(9),
              QStringLiteral("ORA-20001"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from acc")), QStringLiteral("2"));
    EXPECT_EQ(q(loop.arg(QString())), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(bal) from acc")), QStringLiteral("5002|12507800"));
    EXPECT_EQ(o(QStringLiteral("select count(*) from acc")), QStringLiteral("2"));
    s->rollback();
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(bal) from acc")), QStringLiteral("2|300"));
    EXPECT_EQ(o(QStringLiteral("select count(*) from acc")), QStringLiteral("2"));
}

// The statements of a PL/SQL call share one storage transaction: the call reads what it
// wrote, a failing statement inside it undoes only itself, other sessions see none of it
// before commit, and they write and commit meanwhile without waiting for the call.
TEST_F(TwoSessions, APlsqlCallsWritesStayItsOwnWhileOthersWriteAndCommit)
{
    auto call = std::async(std::launch::async, [&] {
        return q(QStringLiteral(
            "declare n integer; r integer;\nbegin\n"
            "  for i in 3 .. 5 loop insert into acc values (i, i * 100); end loop;\n"
            "  update acc set bal = 101 where id = 1;\n"
            "  select count(*) into n from acc where bal > 100;\n"
            "  dbms_pipe.pack_message(n); r := dbms_pipe.send_message('SEEN');\n"
            "  r := dbms_pipe.receive_message('GO', 60);\n"
            "  insert into acc values (6, 600);\n"
            "  begin insert into acc values (7, 700); insert into acc values (1, 0);\n"
            "  exception when dup_val_on_index then null; end;\n"
            "  for c in (select id from acc where id = 6 for update) loop\n"
            "    update acc set bal = bal + 1 where id = c.id;\n  end loop;\nend;"));
    });
    EXPECT_EQ(o(QStringLiteral("declare n integer;\nbegin\n  if dbms_pipe.receive_message('SEEN', 60) = 0 then\n"
                               "    dbms_pipe.unpack_message(n);\n"
                               "    if n <> 5 then raise_application_error(-20000, 'saw ' || n); end if;\n"
                               "  end if;\nend;")),
              QStringLiteral("OK"));
    EXPECT_EQ(o(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|200"));
    EXPECT_EQ(o(QStringLiteral("insert into acc values (10, 1000)")), QStringLiteral("1 rows"));
    EXPECT_EQ(o(QStringLiteral("update acc set bal = 201 where id = 2")), QStringLiteral("1 rows"));
    EXPECT_EQ(o(QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(o(QStringLiteral("begin dbms_pipe.pack_message(1); if dbms_pipe.send_message('GO') <> 0 then null; end if; "
                               "end;")),
              QStringLiteral("OK"));
    ASSERT_EQ(call.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(call.get(), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")),
              QStringLiteral("1|101\n2|201\n3|300\n4|400\n5|500\n6|601\n7|700\n10|1000"));
    EXPECT_EQ(o(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|201\n10|1000"));
    s->commit();
    EXPECT_EQ(o(QStringLiteral("select count(*), sum(bal) from acc")), QStringLiteral("8|3803"));
}

// A statement of a call that fails undoes what it wrote and nothing the call wrote
// before it, whether its check fails before or after its write, on a committed row or
// on one the call changed, with one row or several; a savepoint of the call undoes the
// statements after it.
void checkFailingStatementsOfACall(ora::BackendSession& s)
{
    for (const char* ddl : {"create table kv (id number primary key, bal number)",
                            "insert into kv values (1, 100)", "insert into kv values (2, 200)",
                            "create table par (id number primary key)",
                            "create table kid (id number primary key, p number references par)",
                            "create table chk (id number primary key, v number check (v < 10), s varchar2(3))",
                            "insert into par values (1)", "insert into kid values (1, 1)",
                            "insert into chk values (1, 1, 'a')", "insert into chk values (2, 5, 'b')", "commit"})
        ASSERT_FALSE(run(s, QString::fromLatin1(ddl)).startsWith(QLatin1String("ORA-"))) << ddl;
    // The failing statement, and a query with the rows it must leave.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // ORA-00001 after the write, on the row the call changed and on a committed one.
        {"update kv set id = 2 where id = 1", "select id, bal from kv order by id", "1|101\n2|200"},
        {"update kv set id = 1 where id = 2", "select id, bal from kv order by id", "1|101\n2|200"},
        // A parent's row deleted (ORA-02292) and a child pointed elsewhere (ORA-02291).
        {"delete from par where id = 1", "select count(*) from par", "1"},
        {"update kid set p = 9 where id = 1", "select p from kid", "1"},
        // The second row fails its check after the first was written.
        {"update chk set v = v + 6", "select id, v from chk order by id", "1|1\n2|5"},
        {"update chk set s = s || 'bcd' where id = 1", "select s from chk where id = 1", "a"},
        // Rows the call wrote, changed again after a savepoint that a later failure keeps.
        {"savepoint s1; update kv set bal = 7 where id = 1; update kv set id = 2 where id = 1",
         "select id, bal from kv order by id", "1|7\n2|200"},
        {"savepoint s1; update kv set bal = 7 where id = 1; rollback to s1; update kv set id = 2 where id = 1",
         "select id, bal from kv order by id", "1|101\n2|200"},
    };
    for (const auto& [failing, query, rows] : cases) {
        const QString statement = QString::fromLatin1(failing);
        // Unhandled, the failure undoes the whole call.
        EXPECT_TRUE(run(s, QStringLiteral("begin update kv set bal = bal + 1 where id = 1; %1; end;").arg(statement))
                        .startsWith(QLatin1String("ORA-")))
            << failing;
        EXPECT_EQ(run(s, QStringLiteral("select bal from kv where id = 1")), QStringLiteral("100")) << failing;
        // Handled, the call goes on with what it wrote before.
        EXPECT_EQ(run(s, QStringLiteral("begin update kv set bal = bal + 1 where id = 1; begin %1; exception when "
                                        "others then null; end; end;")
                             .arg(statement)),
                  QStringLiteral("OK"))
            << failing;
        EXPECT_EQ(run(s, QString::fromLatin1(query)), QString::fromLatin1(rows)) << failing;
        s.rollback();
    }
    EXPECT_EQ(run(s, QStringLiteral("select id, bal from kv order by id")), QStringLiteral("1|100\n2|200"));
}

// Its statements write row versions while another session is there.
TEST_F(TwoSessions, AFailingStatementOfACallUndoesOnlyItself)
{
    checkFailingStatementsOfACall(*s);
}

// Two sessions' PL/SQL loops writing at the same time take turns at the storage.
TEST_F(TwoSessions, TwoPlsqlLoopsWriteAtTheSameTime)
{
    const QString loop = QStringLiteral("begin for i in 1 .. 200 loop insert into acc values (%1 + i, i); "
                                        "update acc set bal = bal + 1 where id = %1 + i; end loop; end;");
    auto first = std::async(std::launch::async, [&] { return q(loop.arg(1000)); });
    auto second = std::async(std::launch::async, [&] { return o(loop.arg(2000)); });
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(first.get(), QStringLiteral("OK"));
    EXPECT_EQ(second.get(), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(bal) from acc where id > 1000")), QStringLiteral("200|20300"));
    s->commit();
    other->commit();
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(bal) from acc where id > 1000")), QStringLiteral("400|40600"));
}

TEST_F(TwoSessions, SavepointsUndoWhatCameAfterThem)
{
    q(QStringLiteral("savepoint a"));
    q(QStringLiteral("update acc set bal = 1 where id = 1"));
    q(QStringLiteral("insert into acc values (3, 300)"));
    q(QStringLiteral("savepoint b"));
    q(QStringLiteral("update acc set bal = 333 where id = 3"));
    q(QStringLiteral("delete from acc where id = 2"));
    q(QStringLiteral("rollback to savepoint b"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|1\n2|200\n3|300"));
    // The lock of the undone delete is given back.
    EXPECT_EQ(o(QStringLiteral("select bal from acc where id = 2 for update nowait")), QStringLiteral("200"));
    other->rollback();
    q(QStringLiteral("rollback to a"));
    EXPECT_EQ(q(QStringLiteral("select id, bal from acc order by id")), QStringLiteral("1|100\n2|200"));
    EXPECT_EQ(failure(*s, QStringLiteral("rollback to b")).code(), 1086);
    s->commit();
    EXPECT_EQ(failure(*s, QStringLiteral("rollback to a")).code(), 1086);
}

// Statements over thousands of committed rows read and change them a part at a time.
// Each row is changed once; a lock met late makes the statement undo what it did and
// wait; a failure late undoes the whole statement and nothing before it; rollback to a
// savepoint and other sessions see the rows as they were.
class ManyRows : public TwoSessions {
protected:
    void SetUp() override
    {
        TwoSessions::SetUp();
        q(QStringLiteral("insert into acc select 10 + level, level from dual connect by level <= 3000"));
        q(QStringLiteral("commit"));
    }
    // Row count, sum of balances and the balance of row 2910, as each session sees them.
    QString totals() { return q(QStringLiteral("select count(*), sum(bal), max(decode(id, 2910, bal)) from acc")); }
    QString othersTotals()
    {
        return o(QStringLiteral("select count(*), sum(bal), max(decode(id, 2910, bal)) from acc"));
    }
};

TEST_F(ManyRows, AnUpdateMeetingALockLateWaitsAndChangesEveryRowOnce)
{
    o(QStringLiteral("update acc set bal = bal + 1000 where id = 2910"));
    auto f = std::async(std::launch::async, [&] { return q(QStringLiteral("update acc set bal = bal + 1")); });
    ASSERT_TRUE(stillRunning(f));
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4502800|3900"));
    other->commit();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("3002 rows"));
    EXPECT_EQ(totals(), QStringLiteral("3002|4505802|3901"));
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4502800|3900"));
    s->commit();
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4505802|3901"));
}

TEST_F(ManyRows, ADeleteMeetingALockLateWaitsAndDeletesEveryRowOnce)
{
    o(QStringLiteral("update acc set bal = 0 where id = 2910"));
    auto f = std::async(std::launch::async, [&] { return q(QStringLiteral("delete from acc where mod(id, 2) = 0")); });
    ASSERT_TRUE(stillRunning(f));
    other->rollback();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(f.get(), QStringLiteral("1501 rows"));
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(mod(id, 2)) from acc")), QStringLiteral("1501|1501"));
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4501800|2900"));
    s->rollback();
    EXPECT_EQ(totals(), QStringLiteral("3002|4501800|2900"));
}

TEST_F(ManyRows, AFailureLateUndoesTheWholeStatementAndNothingBefore)
{
    q(QStringLiteral("update acc set bal = 7 where id = 1"));
    q(QStringLiteral("savepoint a"));
    EXPECT_EQ(q(QStringLiteral("update acc set bal = bal / (id - 2910)")).left(9), QStringLiteral("ORA-01476"));
    EXPECT_EQ(q(QStringLiteral("delete from acc where id > 2 and 1 / (id - 2910) > 0")).left(9),
              QStringLiteral("ORA-01476"));
    EXPECT_EQ(totals(), QStringLiteral("3002|4501707|2900"));
    EXPECT_EQ(q(QStringLiteral("update acc set bal = -bal where id > 2")), QStringLiteral("3000 rows"));
    EXPECT_EQ(q(QStringLiteral("delete from acc where id > 1500")), QStringLiteral("1510 rows"));
    q(QStringLiteral("rollback to a"));
    EXPECT_EQ(totals(), QStringLiteral("3002|4501707|2900"));
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4501800|2900"));
    s->commit();
    EXPECT_EQ(othersTotals(), QStringLiteral("3002|4501707|2900"));
}

// A client that sends the same text again (a dataset re-reading and writing its rows)
// gets the statement the server kept compiled for it only while that still answers
// alike: each step changes what the statements read, and each answer follows it.
TEST_F(TwoSessions, TheSameTextSentAgainFollowsWhatChanged)
{
    const QString all = QStringLiteral("select * from acc order by id");
    const QString byRowid = QStringLiteral("select bal from acc where rowid = :r");
    const QString lockByRowid = QStringLiteral("select bal from acc where rowid = :r for update nowait");
    const QString raise = QStringLiteral("update acc set bal = bal + 1 where rowid = :r");
    const QString rowid = q(QStringLiteral("select rowid from acc where id = 1"));
    const std::vector<ora::Bind> r{in(QStringLiteral("r"), ora::Value::text(rowid), ora::Type::Rowid)};
    struct Step {
        const char* change;  // run first (on the other session when it starts with "other:")
        const char* all;
        const char* row;
    };
    const Step steps[] = {
        {nullptr, "1|100\n2|200", "100"},
        {"other:insert into acc values (3, 300)", "1|100\n2|200", "100"},
        {"other:commit", "1|100\n2|200\n3|300", "100"},
        {"insert into acc values (4, 400)", "1|100\n2|200\n3|300\n4|400", "100"},
        {"update acc set bal = 111 where id = 1", "1|111\n2|200\n3|300\n4|400", "111"},
        {"rollback", "1|100\n2|200\n3|300", "100"},
        {"alter table acc add (note varchar2(5) default 'n')", "1|100|n\n2|200|n\n3|300|n", "100"},
        {"create table vlmr.acc (id number, bal number)", "1|100|n\n2|200|n\n3|300|n", "100"},
        {"alter session set current_schema = vlmr", "", ""},
        {"alter session set current_schema = system", "1|100|n\n2|200|n\n3|300|n", "100"},
    };
    for (const Step& step : steps) {
        if (step.change) {
            const QString change = QString::fromUtf8(step.change);
            if (change.startsWith(QStringLiteral("other:")))
                ASSERT_NE(o(change.mid(6)).left(4), QStringLiteral("ORA-")) << step.change;
            else
                ASSERT_NE(q(change).left(4), QStringLiteral("ORA-")) << step.change;
        }
        EXPECT_EQ(q(all), QString::fromUtf8(step.all)) << (step.change ? step.change : "first");
        EXPECT_EQ(q(byRowid, r), QString::fromUtf8(step.row)) << (step.change ? step.change : "first");
    }
    // Locked, raised and re-read with the same texts time after time, as a dataset's
    // edits of one row are, each committed.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(q(lockByRowid, r), QString::number(99 + i));
        EXPECT_EQ(o(lockByRowid, r).left(9), QStringLiteral("ORA-00054"));
        EXPECT_EQ(q(raise, r), QStringLiteral("1 rows"));
        EXPECT_EQ(q(byRowid, r), QString::number(100 + i));
        s->commit();
        EXPECT_EQ(o(byRowid, r), QString::number(100 + i));
    }
}

// A session alone on its server: what it changes stays its own however the server keeps
// it, also when others come while its transaction is open, and nothing of it outlives a
// crash.
class LoneSession : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        prepare({"create table acc (id number primary key, bal number)",
                 "insert into acc select level, level from dual connect by level <= 3000", "commit"});
    }
    // Row count, sum of ids and of balances, as a session sees them.
    static QString totals(ora::BackendSession& on)
    {
        return run(on, QStringLiteral("select count(*), sum(id), sum(bal) from acc"));
    }
    // Changes every row, deletes and inserts some, across thousands of rows.
    void changeMuch()
    {
        ASSERT_EQ(q(QStringLiteral("update acc set bal = bal + 1")), QStringLiteral("3000 rows"));
        ASSERT_EQ(q(QStringLiteral("delete from acc where mod(id, 3) = 0")), QStringLiteral("1000 rows"));
        ASSERT_EQ(q(QStringLiteral("insert into acc select 5000 + level, 0 from dual connect by level <= 1500")),
                  QStringLiteral("1500 rows"));
    }
    static constexpr const char* kCommitted = "3000|4501500|4501500";
    static constexpr const char* kChanged = "3500|11625750|3002000";
};

TEST_F(LoneSession, ASessionComingMidTransactionSeesOnlyCommittedRowsUntilTheEnd)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        changeMuch();
        auto other = logon();
        EXPECT_EQ(totals(*other), QString::fromLatin1(kCommitted));
        EXPECT_EQ(totals(*s), QString::fromLatin1(kChanged));
        // The rows the transaction changed stay locked for the newcomer.
        EXPECT_EQ(run(*other, QStringLiteral("select bal from acc where id = 2 for update nowait")).left(9),
                  QStringLiteral("ORA-00054"));
        if (commit)
            s->commit();
        else
            s->rollback();
        EXPECT_EQ(totals(*other), QString::fromLatin1(commit ? kChanged : kCommitted));
        EXPECT_EQ(totals(*s), QString::fromLatin1(commit ? kChanged : kCommitted));
        other->logoff();
    }
}

// Its statements write over the committed rows while the session is alone.
TEST_F(LoneSession, AFailingStatementOfACallUndoesOnlyItself)
{
    checkFailingStatementsOfACall(*s);
}

TEST_F(LoneSession, RollbackToASavepointRestoresTheRowsAsTheyWereThen)
{
    ASSERT_EQ(q(QStringLiteral("update acc set bal = -bal where id <= 10")), QStringLiteral("10 rows"));
    q(QStringLiteral("savepoint a"));
    changeMuch();
    q(QStringLiteral("savepoint b"));
    ASSERT_EQ(q(QStringLiteral("update acc set bal = 7")), QStringLiteral("3500 rows"));
    ASSERT_EQ(q(QStringLiteral("delete from acc where id > 4000")), QStringLiteral("1500 rows"));
    q(QStringLiteral("rollback to b"));
    EXPECT_EQ(totals(*s), QStringLiteral("3500|11625750|3001926"));
    // A session that comes between the savepoint and going back to it changes nothing.
    auto other = logon();
    ASSERT_EQ(q(QStringLiteral("update acc set bal = 7")), QStringLiteral("3500 rows"));
    q(QStringLiteral("rollback to a"));
    EXPECT_EQ(totals(*s), QStringLiteral("3000|4501500|4501390"));
    EXPECT_EQ(totals(*other), QString::fromLatin1(kCommitted));
    s->commit();
    EXPECT_EQ(totals(*other), QStringLiteral("3000|4501500|4501390"));
    other->logoff();
}

// A session that logs on while the lone session's statement runs starts when that call
// has ended, and meets that transaction as any other: committed rows, locked rows.
TEST_F(LoneSession, ASessionLoggingOnDuringAStatementWaitsForItsEnd)
{
    prepare({"insert into acc select 3000 + level, 0 from dual connect by level <= 100000", "commit"});
    const QString committed = totals(*s);
    auto running = std::async(std::launch::async, [&] { return q(QStringLiteral("update acc set bal = bal + 1")); });
    QThread::msleep(20);
    auto other = logon();
    EXPECT_EQ(running.get(), QStringLiteral("103000 rows"));
    EXPECT_EQ(totals(*other), committed);
    const QString changed = totals(*s);
    EXPECT_NE(changed, committed);
    EXPECT_EQ(run(*other, QStringLiteral("select bal from acc where id = 50000 for update nowait")).left(9),
              QStringLiteral("ORA-00054"));
    s->commit();
    EXPECT_EQ(totals(*other), changed);
    other->logoff();
}

// A statement that fails leaves nothing of itself, also not the locks of the rows it had
// reached when the transaction's rows are settled for a newcomer.
TEST_F(LoneSession, AFailedStatementLeavesNoRowsOrLocks)
{
    ASSERT_EQ(q(QStringLiteral("update acc set bal = bal + 1 where id > 2990")), QStringLiteral("10 rows"));
    // It fails in its third batch of rows, after writing two.
    EXPECT_EQ(q(QStringLiteral("update acc set bal = 1 / (id - 2500)")).left(9), QStringLiteral("ORA-01476"));
    auto other = logon();
    EXPECT_EQ(run(*other, QStringLiteral("select bal from acc where id = 15 for update nowait")), QStringLiteral("15"));
    EXPECT_EQ(run(*other, QStringLiteral("select bal from acc where id = 2995 for update nowait")).left(9),
              QStringLiteral("ORA-00054"));
    EXPECT_EQ(totals(*s), QStringLiteral("3000|4501500|4501510"));
    other->rollback();
    s->commit();
    EXPECT_EQ(totals(*other), QStringLiteral("3000|4501500|4501510"));
    other->logoff();
}

// The last rows of a table deleted, and others changed: settled for a newcomer, each row
// comes back for others as it was committed, and the transaction's rows stay its own.
TEST_F(LoneSession, RowsDeletedAtTheEndOfTheTableComeBackForOthers)
{
    ASSERT_EQ(q(QStringLiteral("update acc set bal = 0 where id = 1")), QStringLiteral("1 rows"));
    ASSERT_EQ(q(QStringLiteral("delete from acc where id >= 2999")), QStringLiteral("2 rows"));
    EXPECT_TRUE(s->inTransaction());
    auto other = logon();
    EXPECT_EQ(totals(*other), QString::fromLatin1(kCommitted));
    EXPECT_EQ(totals(*s), QStringLiteral("2998|4495501|4495500"));
    EXPECT_TRUE(s->inTransaction());
    s->commit();
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(totals(*other), QStringLiteral("2998|4495501|4495500"));
    other->logoff();
}

// A PL/SQL block is one call: when it fails, what it wrote goes, in place or settled on
// the way (a statement that cannot write in place), and nothing before it; a COMMIT inside
// it keeps what came before the COMMIT.
TEST_F(LoneSession, AFailingBlockUndoesOnlyItsOwnWrites)
{
    const struct {
        const char* before;  // a statement of its own before the block, or null
        const char* block;
        const char* error;   // the block's error, or null
        const char* after;   // totals after the block
    } cases[] = {
        {nullptr, "begin for i in 1 .. 100 loop update acc set bal = 0 where id = i; end loop; "
                  "insert into acc values (1, 1); end;",
         "ORA-00001", kCommitted},
        {"update acc set bal = bal + 1 where id <= 10",
         "begin for i in 1 .. 100 loop update acc set bal = 0 where id = i; end loop; insert into acc values (1, 1); end;",
         "ORA-00001", "3000|4501500|4501510"},
        // The second statement changes a key: the rows are settled in the middle of the block.
        {nullptr, "begin update acc set bal = 0 where id = 1; update acc set id = id + 10000 where id = 2; "
                  "insert into acc values (3, 0); end;",
         "ORA-00001", kCommitted},
        {nullptr, "begin update acc set bal = 0 where id = 1; update acc set id = id + 10000 where id = 2; end;",
         nullptr, "3000|4511500|4501499"},
        {nullptr, "begin update acc set bal = 0 where id = 1; commit; update acc set bal = 0 where id = 2; "
                  "insert into acc values (3, 0); end;",
         "ORA-00001", "3000|4501500|4501499"},
        {nullptr, "begin for i in 1 .. 100 loop update acc set bal = 0 where id = i; end loop; end;", nullptr,
         "3000|4501500|4496450"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        if (c.before) {
            ASSERT_NE(q(QString::fromLatin1(c.before)).left(4), QStringLiteral("ORA-"));
        }
        const QString outcome = q(QString::fromLatin1(c.block));
        if (c.error)
            EXPECT_EQ(outcome.left(9), QString::fromLatin1(c.error));
        else
            EXPECT_EQ(outcome, QStringLiteral("OK"));
        EXPECT_EQ(totals(*s), QString::fromLatin1(c.after));
        auto other = logon();
        EXPECT_EQ(totals(*s), QString::fromLatin1(c.after));
        s->commit();
        EXPECT_EQ(totals(*other), QString::fromLatin1(c.after));
        other->logoff();
        prepare({"delete from acc", "insert into acc select level, level from dual connect by level <= 3000", "commit"});
    }
}

// While the lone session writes, commits and rolls back without pause (in place, settled
// by the newcomers, in PL/SQL blocks), sessions that log on, read and write meanwhile
// always meet a committed state: every transaction moves amounts between rows.
TEST_F(LoneSession, NewcomersMeetOnlyCommittedStatesWhileItWrites)
{
    std::atomic<bool> stop{false};
    auto writer = std::async(std::launch::async, [&] {
        for (int i = 0; !stop.load(); ++i) {
            const int k = 1 + (i * 37) % 2900;
            for (const QString& sql :
                 {QStringLiteral("update acc set bal = bal + 1 where id = %1").arg(k),
                  QStringLiteral("update acc set bal = bal - 1 where id = %1").arg(k + 1),
                  QStringLiteral("begin for j in 1 .. 20 loop update acc set bal = bal + 1 where id = %1 + j; "
                                 "update acc set bal = bal - 1 where id = %1 + j + 50; end loop; end;")
                      .arg(k),
                  QStringLiteral("delete from acc where id > 2980 and mod(id + %1, 7) = 0").arg(i)})
                EXPECT_NE(q(sql).left(4), QStringLiteral("ORA-")) << sql.toStdString();
            if (i % 3 == 0)
                s->rollback();
            else {
                // What was deleted comes back before the commit (the transfers stay below
                // those rows): the table stays whole.
                EXPECT_NE(q(QStringLiteral("insert into acc select level, level from dual "
                                           "where level not in (select id from acc) connect by level <= 3000"))
                              .left(4),
                          QStringLiteral("ORA-"));
                s->commit();
            }
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
        auto other = logon();
        EXPECT_EQ(totals(*other).section(QLatin1Char('|'), 0, 0), QStringLiteral("3000"));
        EXPECT_EQ(run(*other, QStringLiteral("select sum(bal) from acc")), QStringLiteral("4501500"));
        if (n % 3 == 0) {
            EXPECT_EQ(run(*other, QStringLiteral("update acc set bal = bal where id = 2999")), QStringLiteral("1 rows"));
            other->commit();
        }
        other->logoff();
    }
    stop = true;
    writer.get();
    EXPECT_EQ(totals(*s), QString::fromLatin1(kCommitted));
}

// A row deleted by the open transaction keeps its ROWID to itself: rows inserted after it
// get others, so a ROWID read before the delete finds nothing until the end.
TEST_F(LoneSession, ADeletedRowsRowidGoesToNoOtherRowBeforeTheEnd)
{
    const QString last = q(QStringLiteral("select rowid from acc where id = 3000"));
    ASSERT_EQ(q(QStringLiteral("delete from acc where id > 2990")), QStringLiteral("10 rows"));
    ASSERT_EQ(q(QStringLiteral("insert into acc select 9000 + level, 1 from dual connect by level <= 20")),
              QStringLiteral("20 rows"));
    const ora::Bind byRowid{QStringLiteral("R"), ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text(last)};
    EXPECT_EQ(q(QStringLiteral("update acc set bal = -1 where rowid = chartorowid(:r)"), {byRowid}),
              QStringLiteral("0 rows"));
    s->commit();
    EXPECT_EQ(totals(*s), QStringLiteral("3010|4651755|4471565"));
}

// A statement reads its table as it was when the statement began, however many rows it
// changes and whichever of their keys.
TEST_F(LoneSession, AStatementReadsItsTableAsItWasWhenItBegan)
{
    EXPECT_EQ(q(QStringLiteral("update acc set bal = bal + (select max(bal) from acc)")), QStringLiteral("3000 rows"));
    EXPECT_EQ(totals(*s), QStringLiteral("3000|4501500|13501500"));
    EXPECT_EQ(q(QStringLiteral("update acc set id = id + 1000 where id > 10")), QStringLiteral("2990 rows"));
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(id), min(id) from acc where id > 10")),
              QStringLiteral("2990|7491445|1011"));
    EXPECT_EQ(q(QStringLiteral("delete from acc where bal > (select avg(bal) from acc)")), QStringLiteral("1500 rows"));
    EXPECT_EQ(q(QStringLiteral("select count(*), max(bal) from acc")), QStringLiteral("1500|4500"));
    s->rollback();
    EXPECT_EQ(totals(*s), QString::fromLatin1(kCommitted));
}

// A link back to the same database is another session: it reads committed rows only.
TEST_F(LoneSession, ALoopbackLinkReadsOnlyCommittedRows)
{
    q(QStringLiteral("create database link back connect to system identified by manager using 'sim:memory'"));
    changeMuch();
    EXPECT_EQ(q(QStringLiteral("select count(*), sum(id), sum(bal) from acc@back")), QString::fromLatin1(kCommitted));
    EXPECT_EQ(totals(*s), QString::fromLatin1(kChanged));
    s->rollback();
    EXPECT_EQ(totals(*s), QString::fromLatin1(kCommitted));
}

// The files as a crash leaves them while a transaction is open hold only committed rows.
TEST_F(LoneSession, ACrashWithAnOpenTransactionLeavesTheCommittedRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.db"));
    auto a = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:") + path);
    for (const char* sql : {"create table acc (id number primary key, bal number)",
                            "insert into acc select level, level from dual connect by level <= 3000", "commit",
                            "update acc set bal = bal + 1", "delete from acc where mod(id, 3) = 0",
                            "insert into acc select 5000 + level, 0 from dual connect by level <= 1500"})
        ASSERT_NE(run(*a, QString::fromLatin1(sql)).left(4), QStringLiteral("ORA-")) << sql;
    ASSERT_EQ(totals(*a), QString::fromLatin1(kChanged));
    // The database and its log as they lie on the disk now, in a folder of their own.
    const QString copy = dir.filePath(QStringLiteral("after/crash.db"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("after"))));
    for (const QString& ending : {QString(), QStringLiteral("-wal")}) {
        if (!QFile::exists(path + ending))
            continue;
        ASSERT_TRUE(QFile::copy(path + ending, copy + ending));
    }
    auto b = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:") + copy);
    EXPECT_EQ(totals(*b), QString::fromLatin1(kCommitted));
    EXPECT_EQ(run(*b, QStringLiteral("update acc set bal = 0 where id = 2")), QStringLiteral("1 rows"));
    b->logoff();
    a->rollback();
    a->logoff();
}

// The row versions of ACC in the storage as another connection sees them: rows written in
// place are not there (the storage transaction holding them is open).
int versionsInStorage(sim::Server& server)
{
    sim::ConnectionLease c = server.borrow(nullptr);
    sim::SqliteStmt count =
        c->db.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE _x<>0").arg(sim::sqlIdent(QStringLiteral("SYSTEM.ACC"))));
    return count.step() ? int(count.columnInt(0)) : -1;
}

// The same text sent again (a client's, a PL/SQL loop's) writes as its table allows now,
// not as when it first ran: a trigger, an index of the column it changes or a foreign key
// pointing at the table has come or gone since, or the PL/SQL engine that fires triggers
// was loaded after it. Another session sees its work, and what the triggers did, only
// once it is committed.
TEST_F(LoneSession, TheSameTextSentAgainWritesAsTheTableNowAllows)
{
    prepare({"create table acc_log (id number, bal number)"});
    const QString raise = QStringLiteral("update acc set bal = bal + 1 where id = :i");
    const QString remove = QStringLiteral("delete from acc where id = :i");
    const char* audit = "create trigger acc_audit after update or delete on acc for each row "
                        "begin insert into acc_log values (:old.id, :new.bal); end;";
    const struct {
        const char* name;
        bool deletes;                     // the text: `remove`, else `raise`
        std::vector<const char*> before;  // the table as the text first meets it
        const char* change;               // after the first run; null: the engine comes then
        bool firstInPlace;
        bool againInPlace;
        const char* firstLog;  // ACC_LOG after the first run
        const char* log;       // and after both
    } cases[] = {
        {"a trigger created", false, {}, audit, true, false, "", "2|3"},
        {"its trigger disabled", false, {audit}, "alter trigger acc_audit disable", false, true, "1|2", "1|2"},
        {"an index of the changed column created", false, {}, "create index acc_bal on acc (bal)", true, false, "", ""},
        {"that index dropped", false, {"create index acc_bal on acc (bal)"}, "drop index acc_bal", false, true, "", ""},
        {"a foreign key added", false, {"create table acc_child (id number)"},
         "alter table acc_child add constraint acc_child_fk foreign key (id) references acc", true, false, "", ""},
        {"that foreign key dropped", false,
         {"create table acc_child (id number constraint acc_child_fk references acc)"},
         "alter table acc_child drop constraint acc_child_fk", false, true, "", ""},
        {"the PL/SQL engine loaded", false, {audit}, nullptr, true, false, "", "2|3"},
        {"a foreign key added, DELETE", true, {"create table acc_child (id number)"},
         "alter table acc_child add constraint acc_child_fk foreign key (id) references acc on delete cascade", true,
         false, "", ""},
        {"the PL/SQL engine loaded, DELETE", true, {audit}, nullptr, true, false, "", "2|"},
    };
    sim::Server& server = *this->server();
    const QString rows = QStringLiteral("select id, bal from acc where id <= 2 order by id");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString& text = c.deletes ? remove : raise;
        for (const char* sql : c.before)
            ASSERT_NE(q(QString::fromLatin1(sql)).left(4), QStringLiteral("ORA-")) << sql;
        // A server whose PL/SQL engine is not loaded yet has no trigger hooks: no trigger
        // of its tables can fire.
        const sim::Server::TriggerRunner runner = server.triggerRunner();
        const sim::Server::TriggerProbe probe = server.triggerProbe();
        if (!c.change) {
            server.setTriggerRunner({});
            server.setTriggerProbe({});
        }
        EXPECT_EQ(q(text, {in(QStringLiteral("i"), ora::Value::integer(1), ora::Type::Number)}), QStringLiteral("1 rows"));
        EXPECT_EQ(versionsInStorage(server), c.firstInPlace ? 0 : 1);
        s->commit();
        if (c.change) {
            ASSERT_NE(q(QString::fromLatin1(c.change)).left(4), QStringLiteral("ORA-")) << c.change;
        } else {
            server.setTriggerRunner(runner);
            server.setTriggerProbe(probe);
        }
        EXPECT_EQ(q(text, {in(QStringLiteral("i"), ora::Value::integer(2), ora::Type::Number)}), QStringLiteral("1 rows"));
        EXPECT_EQ(versionsInStorage(server), c.againInPlace ? 0 : 1);
        auto other = logon();
        EXPECT_EQ(run(*other, rows), c.deletes ? QStringLiteral("2|2") : QStringLiteral("1|2\n2|2"));
        EXPECT_EQ(run(*other, QStringLiteral("select * from acc_log")), QString::fromLatin1(c.firstLog));
        s->commit();
        EXPECT_EQ(run(*other, rows), c.deletes ? QString() : QStringLiteral("1|2\n2|3"));
        EXPECT_EQ(run(*other, QStringLiteral("select * from acc_log")), QString::fromLatin1(c.log));
        other->logoff();
        for (const char* sql : {"drop trigger acc_audit", "drop index acc_bal", "drop table acc_child"})
            q(QString::fromLatin1(sql));
        prepare({"delete from acc where id <= 2", "insert into acc values (1, 1)", "insert into acc values (2, 2)",
                 "delete from acc_log", "commit"});
    }
}

}  // namespace

namespace {

TEST_F(SimTest, ADatabaseOfAnotherFormatIsSetAsideAndANewOneMade)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.db"));
    {
        auto a = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:") + file);
        run(*a, QStringLiteral("create table mine (x number)"));
        a->logoff();
    }
    {
        sim::SqliteDb raw(file);
        raw.exec(QStringLiteral("UPDATE sys_meta SET value = 0 WHERE key = 'format'"));
    }
    auto b = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:") + file);
    EXPECT_EQ(failure(*b, QStringLiteral("select * from mine")).code(), 942);
    b->logoff();
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("old.db.old-*")});
    EXPECT_EQ(aside.size(), 1);
}

}  // namespace

namespace {

// PL/SQL over a link to another database whose table has its columns in another order
// than the local one of the same name: the record's type, a column's type and the rows
// are the remote table's, so every value lands in its own column.
TEST_F(SimTest, PlsqlReadsARemoteTableByItsOwnColumns)
{
    auto far = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:SWAPDB"));
    for (const char* sql : {"create user korn identified by korn",
                            "create table korn.swap_t (id number primary key, b varchar2(10), a number(4))",
                            "insert into korn.swap_t values (1, 'bee', 7)", "commit"})
        ASSERT_EQ(run(*far, QString::fromUtf8(sql)).left(4) == QStringLiteral("ORA-"), false) << sql;
    prepare({"create user korn identified by korn",
             "create table korn.swap_t (id number primary key, a number(4), b varchar2(10))",
             "create database link swapdb connect to system identified by manager using 'sim:memory:SWAPDB'"});
    EXPECT_EQ(q(QStringLiteral("declare\n"
                               "  cursor c is select * from korn.swap_t@swapdb;\n"
                               "  r korn.swap_t@swapdb%rowtype;\n"
                               "  b korn.swap_t.b@swapdb%type;\n"
                               "  a number;\n"
                               "begin\n"
                               "  open c; fetch c into r; close c;\n"
                               "  select a, b into a, b from korn.swap_t@swapdb where id = r.id;\n"
                               "  insert into korn.swap_t (id, a, b) values (r.id, r.a, r.b);\n"
                               "  insert into korn.swap_t (id, a, b) values (2, a, b);\n"
                               "end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select id, a, b from korn.swap_t order by id")), QStringLiteral("1|7|bee\n2|7|bee"));
    EXPECT_EQ(q(QStringLiteral("declare b korn.swap_t.b@swapdb%type; begin b := 'longer than ten'; end;")).left(9),
              QStringLiteral("ORA-06502")) << "the remote column's length holds";
    q(QStringLiteral("rollback"));
    far->logoff();
}

// A cursor of a PL/SQL call that reads a remote table FOR UPDATE locks its rows in the
// remote database until the local transaction ends.
TEST_F(SimTest, ARemoteForUpdateCursorLocksTheRemoteRows)
{
    auto far = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:memory:LOCKDB"));
    for (const char* sql : {"create table rt (id number primary key, v varchar2(10))", "insert into rt values (1, 'one')",
                            "insert into rt values (2, 'two')", "commit"})
        ASSERT_EQ(run(*far, QString::fromUtf8(sql)).left(4) == QStringLiteral("ORA-"), false) << sql;
    prepare({"create database link lockdb connect to system identified by manager using 'sim:memory:LOCKDB'"});
    EXPECT_EQ(q(QStringLiteral("declare cursor c(p number) is select * from rt@lockdb where id = p for update; "
                               "r rt@lockdb%rowtype; begin open c(2); fetch c into r; close c; end;")),
              QStringLiteral("OK"));
    EXPECT_EQ(run(*far, QStringLiteral("select v from rt where id = 2 for update nowait")),
              QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"));
    EXPECT_EQ(run(*far, QStringLiteral("select v from rt where id = 1 for update nowait")), QStringLiteral("one"));
    far->rollback();
    q(QStringLiteral("rollback"));
    EXPECT_EQ(run(*far, QStringLiteral("select v from rt where id = 2 for update nowait")), QStringLiteral("two"));
    far->rollback();
    far->logoff();
}

// A FOR UPDATE cursor of many rows: every row is locked when it opens (a loopback link,
// another session, cannot lock the last one while the first is being read), each row
// comes once although the loop changes the rows it reads, and with the table held
// exclusively the same holds.
TEST_F(SimTest, AForUpdateCursorOfManyRowsLocksThemAtOpenAndReadsThemOnce)
{
    prepare({"create table big (id number primary key, n number)",
             "insert into big select level, 0 from dual connect by level <= 2000", "commit",
             "create database link back connect to system identified by manager using 'sim:memory'"});
    for (const char* lock : {"", "lock table big in exclusive mode;"}) {
        SCOPED_TRACE(lock);
        const QString block = QStringLiteral(
                                  "declare cursor c is select * from big for update; r big%rowtype; k integer := 0; "
                                  "m varchar2(200);\nbegin %1\n  open c;\n  loop\n    fetch c into r;\n"
                                  "    exit when c%notfound;\n    k := k + 1;\n"
                                  "    update big set n = n + 1 where current of c;\n"
                                  "    if k = 1 then\n      begin\n"
                                  "        select to_char(n) into m from big@back where id = 2000 for update nowait;\n"
                                  "      exception when others then m := sqlerrm; end;\n    end if;\n"
                                  "  end loop;\n  close c;\n  dbms_output.put_line(k || ' ' || m);\nend;")
                                  .arg(QLatin1String(lock));
        server()->setParameter(QStringLiteral("distributed_lock_timeout"), QStringLiteral("1"));
        s->enableOutput(100000);
        EXPECT_EQ(q(block), QStringLiteral("OK"));
        const std::optional<QString> line = s->outputLine();
        ASSERT_TRUE(line.has_value());
        EXPECT_TRUE(line->startsWith(QStringLiteral("2000 ORA-"))) << line->toStdString();
        EXPECT_EQ(q(QStringLiteral("select min(n), max(n), count(*) from big")), QStringLiteral("1|1|2000"));
        q(QStringLiteral("rollback"));
    }
}

}  // namespace
