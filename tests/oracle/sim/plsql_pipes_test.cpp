// DBMS_PIPE: messages between sessions, waits with timeouts and breaks, sizes, rights,
// V$DB_PIPES.
#include "plsqltest.h"

#include "oracle/sim/simbackend.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace plsqltest;

namespace {

// One table-driven pipe scenario: a PL/SQL block run on a single session and the text it must
// produce.
struct PipeCase {
    const char* name;
    const char* block;
    const char* expected;  // the server output, or the error message
};

class PlsqlPipes : public PlsqlTest, public ::testing::WithParamInterface<PipeCase> {};

// A block that answers OK is judged by its server output; any other answer is taken as the error
// text and compared as it stands, so one case can expect either kind.
TEST_P(PlsqlPipes, OneSession)
{
    const PipeCase& c = GetParam();
    const QString r = q(QString::fromUtf8(c.block));
    EXPECT_EQ(r == QLatin1String("OK") ? output() : r, QString::fromUtf8(c.expected)) << c.name;
}

// Every case writes and reads its pipes within one block, and each ORA-06512 names the block's
// line of the failing call. In the first case the number printed before each value is the
// next_item_type of the item unpacked next, and the trailing 0 is read once all three items are
// gone. In the size case the first 60-character message fits the 100-byte pipe but a second does
// not, so the zero-timeout send returns 1; after purge a send succeeds again, the two receives
// print 0 then 1, and the last send, given no size, fits beside the first.
const PipeCase kPipes[] = {
    {"items come back in order with their types",
     "declare n number; s varchar2(20); d date; t integer;\nbegin\n"
     "  dbms_pipe.pack_message('abc'); dbms_pipe.pack_message(42); dbms_pipe.pack_message(to_date('2010-05-03','YYYY-MM-DD'));\n"
     "  dbms_output.put_line(dbms_pipe.send_message('P1'));\n"
     "  dbms_output.put_line(dbms_pipe.receive_message('P1', 0));\n"
     "  t := dbms_pipe.next_item_type; dbms_pipe.unpack_message(s);\n"
     "  dbms_output.put_line(t || ' ' || s);\n"
     "  t := dbms_pipe.next_item_type; dbms_pipe.unpack_message(n);\n"
     "  dbms_output.put_line(t || ' ' || (n + 1));\n"
     "  t := dbms_pipe.next_item_type; dbms_pipe.unpack_message(d);\n"
     "  dbms_output.put_line(t || ' ' || to_char(d, 'DD.MM.YYYY') || ' ' || dbms_pipe.next_item_type);\nend;",
     "0\n0\n9 abc\n6 43\n12 03.05.2010 0"},
    {"messages queue first in, first out",
     "declare s varchar2(20);\nbegin\n  for i in 1..3 loop dbms_pipe.pack_message('m' || i); "
     "dbms_output.put_line(dbms_pipe.send_message('Q')); end loop;\n"
     "  while dbms_pipe.receive_message('Q', 0) = 0 loop dbms_pipe.unpack_message(s); dbms_output.put_line(s); end loop;\nend;",
     "0\n0\n0\nm1\nm2\nm3"},
    {"an empty message and an empty pipe",
     "begin\n  dbms_output.put_line(dbms_pipe.receive_message('NONE', 0));\n"
     "  dbms_output.put_line(dbms_pipe.send_message('E'));\n  dbms_output.put_line(dbms_pipe.receive_message('E', 0));\n"
     "  dbms_output.put_line(dbms_pipe.next_item_type);\nend;",
     "1\n0\n0\n0"},
    {"unpacking past the last item",
     "declare s varchar2(10);\nbegin\n  dbms_pipe.pack_message('x'); if dbms_pipe.send_message('U') = 0 then null; end if;\n"
     "  if dbms_pipe.receive_message('U') = 0 then dbms_pipe.unpack_message(s); dbms_pipe.unpack_message(s); end if;\nend;",
     "ORA-06556: the pipe is empty, cannot fulfill the unpack_message request\nORA-06512: at line 4"},
    {"the send buffer holds 4096 bytes",
     "begin\n  for i in 1..10 loop dbms_pipe.pack_message(rpad('x', 1000, 'x')); end loop;\nend;",
     "ORA-06558: buffer in dbms_pipe package is full. No more items allowed\nORA-06512: at line 2"},
    {"a full pipe times out the send; purge empties it; a larger size grows it",
     "begin\n  dbms_output.put_line(dbms_pipe.create_pipe('SMALL', 100));\n"
     "  dbms_pipe.pack_message(rpad('a', 60, 'a')); dbms_output.put_line(dbms_pipe.send_message('SMALL', 0, 100));\n"
     "  dbms_pipe.pack_message(rpad('b', 60, 'b')); dbms_output.put_line(dbms_pipe.send_message('SMALL', 0, 100));\n"
     "  dbms_pipe.purge('SMALL'); dbms_output.put_line(dbms_pipe.send_message('SMALL', 0, 100));\n"
     "  dbms_output.put_line(dbms_pipe.receive_message('SMALL', 0) || dbms_pipe.receive_message('SMALL', 0));\n"
     "  dbms_pipe.pack_message(rpad('a', 60, 'a')); dbms_output.put_line(dbms_pipe.send_message('SMALL', 0, 100));\n"
     "  dbms_pipe.pack_message(rpad('b', 60, 'b')); dbms_output.put_line(dbms_pipe.send_message('SMALL', 0));\nend;",
     "0\n0\n1\n0\n01\n0\n0"},
    {"reset_buffer drops packed items",
     "begin\n  dbms_pipe.pack_message('gone'); dbms_pipe.reset_buffer;\n  if dbms_pipe.send_message('R') = 0 and "
     "dbms_pipe.receive_message('R', 0) = 0 then dbms_output.put_line(dbms_pipe.next_item_type); end if;\nend;",
     "0"},
    {"a pipe needs a name", "begin dbms_output.put_line(dbms_pipe.create_pipe(null)); end;",
     "ORA-23321: Pipename may not be null\nORA-06512: at line 1"},
};

// Each kPipes entry becomes one instance of OneSession; failures are identified by the name
// streamed with the expectation.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlPipes, ::testing::ValuesIn(kPipes));

class PipeTest : public PlsqlTest {};

TEST_F(PipeTest, ListedInVDbPipesUntilRemoved)
{
    // Three kinds of pipe: LOCK12 explicit and private without a flag, ALARM3 explicit and public
    // through the false argument, VTEP1 created only by a send.
    ok({"declare r integer; begin r := dbms_pipe.create_pipe('LOCK12', 20000); "
        "r := dbms_pipe.create_pipe('ALARM3', 500, false); dbms_pipe.pack_message('x'); r := dbms_pipe.send_message('VTEP1'); end;"});
    // The outer join keeps public pipes, whose ownerid is null, so their first two columns come
    // out empty, as in '||PUBLIC'.
    const QString list = QStringLiteral(
        "select pi.ownerid, us.username, pi.type, pi.pipe_size, pi.name from v$db_pipes pi, dba_users us "
        "where us.user_id(+) = pi.ownerid order by pi.name");
    // SYSTEM's user_id is read back rather than written in, so only LOCK12's owner column depends
    // on it; VTEP1 lists 8192 though no size was given.
    EXPECT_EQ(q(list), QStringLiteral("||PUBLIC|500|ALARM3\n%1|SYSTEM|PRIVATE|20000|LOCK12\n||PUBLIC|8192|VTEP1")
                           .arg(q(QStringLiteral("select user_id from dba_users where username = 'SYSTEM'"))));
    // The implicit pipe goes when its last message is read; explicit ones stay until removed.
    ok({"declare r integer; begin r := dbms_pipe.receive_message('VTEP1', 0); r := dbms_pipe.receive_message('ALARM3', 0); end;"});
    // ALARM3 held no message, so the zero-timeout receive returns at once and leaves the explicit
    // pipe in place.
    EXPECT_EQ(q(QStringLiteral("select name from v$db_pipes order by name")), QStringLiteral("ALARM3\nLOCK12"));
    // REMOVE_PIPE is called as a client would call it, with a number out bind for the result and
    // the name as an in bind; 0 comes back on success.
    std::vector<ora::Bind> binds{bind("ret", ora::Type::Number, ora::BindDirection::Out),
                                 bind("pipa", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("LOCK12"))};
    EXPECT_EQ(q(QStringLiteral("DECLARE\nBEGIN\n    :ret :=DBMS_PIPE.REMOVE_PIPE(:pipa);\nEND;"), binds), QStringLiteral("OK"));
    EXPECT_EQ(binds[0].value, ora::Value::integer(0));
    EXPECT_EQ(q(QStringLiteral("select name from v$db_pipes")), QStringLiteral("ALARM3"));
}

TEST_F(PipeTest, PrivatePipesBelongToTheirOwner)
{
    // MINE is private to the session that creates it here, OURS is public through the false
    // argument; both exist before PIPEUSER logs on.
    ok({"create user pipeuser identified by p", "grant create session to pipeuser",
        "declare r integer; begin r := dbms_pipe.create_pipe('MINE', 1000); r := dbms_pipe.create_pipe('OURS', 1000, false); end;"});
    auto other = logon(QStringLiteral("PIPEUSER"), QStringLiteral("P"));
    // Removing, receiving, sending and purging on MINE each give this same ORA-23322 stack.
    const QString denied = QStringLiteral("ORA-23322: Privilege error accessing pipe\nORA-06512: at line 1");
    EXPECT_EQ(run(*other, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('MINE'); end;")), denied);
    EXPECT_EQ(run(*other, QStringLiteral("declare r integer; begin r := dbms_pipe.receive_message('MINE', 0); end;")), denied);
    EXPECT_EQ(run(*other, QStringLiteral("declare r integer; begin dbms_pipe.pack_message(1); r := dbms_pipe.send_message('MINE'); end;")),
              denied);
    EXPECT_EQ(run(*other, QStringLiteral("begin dbms_pipe.purge('MINE'); end;")), denied);
    // PIPEUSER did not create OURS, yet removing the public pipe succeeds.
    EXPECT_EQ(run(*other, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('OURS'); end;")), QStringLiteral("OK"));
    // SYSDBA may.
    auto sys = sim::backend().connect({QStringLiteral("SYS"), QStringLiteral("CHANGE_ON_INSTALL"), QStringLiteral("sim:memory"),
                                      ora::ConnectMode::SysDba});
    // As SYSDBA, SYS removes MINE without owning it; with OURS already gone, no pipe is left.
    EXPECT_EQ(run(*sys, QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe('MINE'); end;")), QStringLiteral("OK"));
    EXPECT_EQ(q(QStringLiteral("select count(*) from v$db_pipes")), QStringLiteral("0"));
}

// A receive on one session waits while another session sends; the waiting session holds
// up no one.
TEST_F(PipeTest, ReceiveWaitsForAnotherSessionsSend)
{
    // The wait happens on a second session so that the main session stays free to check and to
    // send.
    auto receiver = logon();
    std::vector<ora::Bind> binds{bind("r", ora::Type::Number, ora::BindDirection::Out),
                                 bind("msg", ora::Type::Varchar2, ora::BindDirection::Out)};
    QString result;
    std::atomic<bool> done{false};
    // result and binds are written on the thread and read only after join, which orders those
    // writes before the reads; done is atomic because it is read while the thread runs.
    std::thread t([&] {
        result = run(*receiver,
                     QStringLiteral("begin :r := dbms_pipe.receive_message('TALK', 30); "
                                    "if :r = 0 then dbms_pipe.unpack_message(:msg); end if; end;"),
                     &binds);
        done = true;
    });
    // Two active user sessions means the receiver is inside its wait while the session running
    // this query is counted as the other.
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from v$session where status = 'ACTIVE' and type = 'USER'")) == QLatin1String("2"); }));
    // Not done yet: the receive is still blocked, not ended by its 30-second timeout.
    EXPECT_FALSE(done.load());
    // The main session still answers while the other one waits.
    EXPECT_EQ(q(QStringLiteral("select count(*) from dual")), QStringLiteral("1"));
    // The sent message wakes the receiver, which unpacks 'hello' into its out bind and sets the
    // result to 0.
    EXPECT_EQ(q(QStringLiteral("begin dbms_pipe.pack_message('hello'); dbms_output.put_line(dbms_pipe.send_message('TALK')); end;")),
              QStringLiteral("OK"));
    t.join();
    EXPECT_EQ(result, QStringLiteral("OK"));
    EXPECT_EQ(binds[0].value, ora::Value::integer(0));
    EXPECT_EQ(binds[1].value, ora::Value::text("hello"));
}

TEST_F(PipeTest, ReceiveTimesOut)
{
    std::vector<ora::Bind> binds{bind("r", ora::Type::Number, ora::BindDirection::Out)};
    // With nobody sending on QUIET, a 1-second timeout must return 1 and take about a second; the
    // bound allows 100 ms less.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(q(QStringLiteral("begin :r := dbms_pipe.receive_message('QUIET', 1); end;"), binds), QStringLiteral("OK"));
    EXPECT_EQ(binds[0].value, ora::Value::integer(1));
    EXPECT_GE(timer.elapsed(), 900);
}

TEST_F(PipeTest, BreakEndsTheWait)
{
    auto receiver = logon();
    QString result;
    std::thread t([&] {
        result = run(*receiver, QStringLiteral("declare r integer; begin r := dbms_pipe.receive_message('NEVER', 600); end;"));
    });
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from v$session where status = 'ACTIVE' and type = 'USER'")) == QLatin1String("2"); }));
    // The cancel comes from the main thread while the receiver is blocked; without it the
    // 600-second wait would hold join for ten minutes.
    receiver->cancel();
    t.join();
    // Only the start is checked, so any lines after ORA-01013 do not matter.
    EXPECT_TRUE(result.startsWith(QStringLiteral("ORA-01013: user requested cancel of current operation"))) << result.toStdString();
}

// DBMS_LOCK.SLEEP waits, and a break ends it too.
TEST_F(PipeTest, SleepAndItsBreak)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(q(QStringLiteral("begin dbms_lock.sleep(0.3); end;")), QStringLiteral("OK"));
    // The 0.3-second sleep is checked against 250 ms, a margin below the requested time.
    EXPECT_GE(timer.elapsed(), 250);
    auto sleeper = logon();
    QString result;
    std::thread t([&] { result = run(*sleeper, QStringLiteral("begin dbms_lock.sleep(600); end;")); });
    ASSERT_TRUE(eventually([&] { return q(QStringLiteral("select count(*) from v$session where status = 'ACTIVE' and type = 'USER'")) == QLatin1String("2"); }));
    // The 600-second sleep ends only through this cancel; the join below relies on it.
    sleeper->cancel();
    t.join();
    EXPECT_TRUE(result.startsWith(QStringLiteral("ORA-01013"))) << result.toStdString();
}

}  // namespace
