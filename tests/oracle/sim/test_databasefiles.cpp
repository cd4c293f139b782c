// Database files and processes: a file database is held by one process at a time (the
// line client sqlsim is the other process), and the files of sim:memory databases whose
// process ended are removed.
#include "simtest.h"

#include "oracle/sim/databaselock.h"
#include "oracle/sim/sqlitedb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <map>

using namespace simtest;

namespace {

// The line client on a database, with a script on its standard input.
struct OtherProcess {
    QProcess p;
    void start(const QString& db, const QByteArray& script, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SQLSIM_PATH), {QStringLiteral("SYSTEM/MANAGER@") + db});
        p.waitForStarted();
        p.write(script);
        p.waitForBytesWritten();
        p.closeWriteChannel();
    }
    QString finish()
    {
        p.waitForFinished(120000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

QString runOther(const QString& db, const QByteArray& script)
{
    OtherProcess o;
    o.start(db, script);
    return o.finish();
}

// The bytes of a database's files.
QByteArray digest(const QString& path)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString& f : {path, path + QStringLiteral("-wal")}) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
    }
    return h.result();
}

QString heldBy(qint64 pid)
{
    return QStringLiteral("ORA-01102: cannot mount database in EXCLUSIVE mode\nORA-09968: unable to lock file\n"
                          "Linux-x86_64 Error: 11: Resource temporarily unavailable\nAdditional information: %1")
        .arg(pid);
}

class DatabaseFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("shared.db")); }
    QString db() const { return QStringLiteral("sim:") + path(); }
    // Waits until the other process holds the database (its id stands in the lock file).
    void waitUntilHeldBy(OtherProcess& holder) const
    {
        QElapsedTimer waited;
        waited.start();
        auto lockText = [&] {
            QFile f(sim::DatabaseLock::fileOf(path()));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
        };
        while (lockText() != QString::number(holder.p.processId()) && waited.elapsed() < 60000)
            QThread::msleep(20);
    }
};

// Another process on a database this one holds is turned away, and nothing changes.
TEST_F(DatabaseFile, ASecondProcessIsTurnedAwayAndChangesNothing)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    for (const char* sql : {"create table t (n number)", "insert into t values (1)", "create sequence sq",
                            "select sq.nextval from dual", "insert into t values (2)"})
        ASSERT_FALSE(run(*s, QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    const QByteArray before = digest(path());

    EXPECT_EQ(runOther(db(), "select count(*) from t;\ninsert into t values (3);\ncommit;\nselect sq.nextval from dual;\n"),
              heldBy(QCoreApplication::applicationPid()) + QLatin1Char('\n'));

    EXPECT_EQ(digest(path()), before);
    // The pending row, the transaction and the sequence are this process's still.
    EXPECT_EQ(run(*s, QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    EXPECT_EQ(run(*s, QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(run(*s, QStringLiteral("select sq.nextval from dual")), QStringLiteral("2"));
    s->logoff();
    s.reset();

    // Closed here, the database is the other process's to open.
    EXPECT_EQ(runOther(db(), "select count(*) from t;\nselect sq.nextval from dual;\n"),
              QStringLiteral("COUNT(*)\n2\n(1 rows)\nNEXTVAL\n3\n(1 rows)\n"));
}

// This process is turned away while another holds the database; when the other is
// killed, the database opens without the other's uncommitted work.
TEST_F(DatabaseFile, OpensWhenTheHolderIsKilled)
{
    EXPECT_EQ(runOther(db(), "create table t (n number);\ninsert into t values (1);\ncommit;\n"),
              QStringLiteral("OK\n1 rows processed.\nOK\n"));
    OtherProcess holder;
    holder.start(db(), "insert into t values (2);\nbegin dbms_lock.sleep(100); end;\n/\n");
    waitUntilHeldBy(holder);
    QThread::msleep(200);
    ora::OracleError refused;
    try {
        logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    } catch (const ora::OracleError& e) {
        refused = e;
    }
    EXPECT_EQ(refused.code(), 1102);
    EXPECT_EQ(refused.message(), heldBy(holder.p.processId()));

    holder.p.kill();
    holder.p.waitForFinished();
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    EXPECT_EQ(run(*s, QStringLiteral("select n from t")), QStringLiteral("1"));
}

// A process killed inside a PL/SQL call leaves what the call committed, and nothing the
// call wrote after its commit.
TEST_F(DatabaseFile, AKilledCallKeepsWhatItCommittedAndNothingAfter)
{
    EXPECT_EQ(runOther(db(), "create table t (n number);\ninsert into t values (1);\ncommit;\n"),
              QStringLiteral("OK\n1 rows processed.\nOK\n"));
    OtherProcess holder;
    // The call tells it has written by a file of the server, then waits.
    holder.start(db(), "declare f utl_file.file_type;\nbegin\n  insert into t values (2);\n  commit;\n"
                       "  insert into t values (3);\n  update t set n = 0 where n = 1;\n"
                       "  f := utl_file.fopen('/out', 'written.txt', 'w'); utl_file.fclose(f);\n"
                       "  dbms_lock.sleep(100);\nend;\n/\n");
    const QString written = dir.filePath(QStringLiteral("shared-files/out/written.txt"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(written) && waited.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(written));
    holder.p.kill();
    holder.p.waitForFinished();
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    EXPECT_EQ(run(*s, QStringLiteral("select n from t order by n")), QStringLiteral("1\n2"));
}

// The files of sim:memory databases (and half-built templates) whose process ended go
// when the next process opens a database; those of running processes stay.
struct LeftOverCase {
    const char* name;
    const char* file;  // "%1" stands for a process id
    bool livePid;      // the id of this process, else of an ended one
    bool lockFile;
    bool held;         // the lock file is held by this process
    bool removed;
};

void PrintTo(const LeftOverCase& c, std::ostream* os) { *os << c.name; }

class LeftOvers : public ::testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOvers, GoWhenTheirProcessEnded)
{
    const LeftOverCase& c = GetParam();
    static const qint64 ended = [] {
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
    }();
    QTemporaryDir temp;
    const QString file = QString::fromUtf8(c.file).arg(c.livePid ? QCoreApplication::applicationPid() : ended);
    const QString path = temp.filePath(file);
    for (const QString& f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    const QString area = temp.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-files"));
    ASSERT_TRUE(QDir().mkpath(area + QStringLiteral("/c")));
    std::unique_ptr<sim::DatabaseLock> lock;
    if (c.lockFile) {
        qint64 holder = 0;
        lock = sim::DatabaseLock::take(path, holder);
        ASSERT_TRUE(lock);
        if (!c.held)
            lock.reset();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    OtherProcess o;
    o.start(QStringLiteral("sim:memory"), "select 1 from dual;\n", env);
    EXPECT_EQ(o.finish(), QStringLiteral("1\n1\n(1 rows)\n"));

    EXPECT_EQ(QFile::exists(path), !c.removed);
    EXPECT_EQ(QFile::exists(path + QStringLiteral("-wal")), !c.removed);
    EXPECT_EQ(QFile::exists(path + QStringLiteral("-shm")), !c.removed);
    EXPECT_EQ(QFileInfo::exists(area), !c.removed);
    if (c.lockFile) {
        EXPECT_EQ(QFile::exists(sim::DatabaseLock::fileOf(path)), !c.removed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Temporary, LeftOvers,
    ::testing::Values(
        LeftOverCase{"EndedWithAFreeLock", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", false, true, false, true},
        LeftOverCase{"EndedWithoutALockFile", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", false, false, false, true},
        LeftOverCase{"HeldLock", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", false, true, true, false},
        LeftOverCase{"RunningWithoutALockFile", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", true, false, false,
                     false},
        LeftOverCase{"HalfBuiltTemplate", "plsqled-sim-template-%1-0123456789ab.db", false, false, false, true},
        LeftOverCase{"SharedTemplate", "plsqled-sim-template-0123456789abcdef.db", false, false, false, false}),
    [](const ::testing::TestParamInfo<LeftOverCase>& i) { return std::string(i.param.name); });

}  // namespace

// A database file is written so that a power loss leaves it whole (write-ahead log, a sync
// at each checkpoint); a sim:memory database, which ends with its process, is not synced.
TEST_F(DatabaseFile, IsSyncedAsAPowerLossNeedsIt)
{
    for (const auto& [connect, wanted] : {std::pair{db(), 1}, std::pair{QStringLiteral("sim:memory:synced"), 0}}) {
        auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), connect);
        std::shared_ptr<sim::Server> server = sim::Server::find(connect);
        ASSERT_TRUE(server);
        sim::ConnectionLease c = server->borrow(nullptr);
        sim::SqliteStmt mode = c->db.prepare(QStringLiteral("PRAGMA journal_mode"));
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.columnText(0), QStringLiteral("wal")) << connect.toStdString();
        sim::SqliteStmt sync = c->db.prepare(QStringLiteral("PRAGMA synchronous"));
        ASSERT_TRUE(sync.step());
        EXPECT_EQ(sync.columnInt(0), wanted) << connect.toStdString();
    }
}

// The passwords stored in a database file: each user's as a salted hash, never in
// clear text; a file of an earlier build that kept them in clear text gets them hashed
// when it opens.
TEST_F(DatabaseFile, KeepsPasswordsAsSaltedHashes)
{
    const auto stored = [this] {
        std::map<QString, QString> byUser;
        sim::SqliteDb raw(path());
        sim::SqliteStmt st = raw.prepare(QStringLiteral("SELECT name, password FROM sys_user WHERE password IS NOT NULL"));
        while (st.step())
            byUser[st.columnText(0)] = st.columnText(1);
        return byUser;
    };
    {
        auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
        for (const char* sql : {"create user twin1 identified by Secret", "create user twin2 identified by secret",
                                "grant create session to twin1, twin2", "alter user vlmr identified by Changed"})
            ASSERT_EQ(run(*s, QString::fromUtf8(sql)), QStringLiteral("OK")) << sql;
        EXPECT_NO_THROW(logon(QStringLiteral("twin1"), QStringLiteral("SECRET"), db()));
        EXPECT_NO_THROW(logon(QStringLiteral("VLMR"), QStringLiteral("changed"), db()));
        for (const auto& [user, password] : {std::pair{"TWIN2", "secrets"}, std::pair{"VLMR", "VLMR"}}) {
            ora::OracleError refused;
            try {
                logon(QString::fromUtf8(user), QString::fromUtf8(password), db());
            } catch (const ora::OracleError& e) {
                refused = e;
            }
            EXPECT_EQ(refused.code(), 1017) << user;
        }
    }
    std::map<QString, QString> passwords = stored();
    ASSERT_GE(passwords.size(), 6u);
    for (const auto& [user, password] : passwords) {
        EXPECT_TRUE(password.startsWith(QStringLiteral("S:")) && password.size() == 98) << user.toStdString();
        for (const char* clear : {"MANAGER", "CHANGED", "SECRET", "KORNAB", "CHANGE_ON_INSTALL"})
            EXPECT_FALSE(password.contains(QString::fromUtf8(clear), Qt::CaseInsensitive)) << user.toStdString();
    }
    // One password, two salts.
    EXPECT_NE(passwords[QStringLiteral("TWIN1")], passwords[QStringLiteral("TWIN2")]);

    const QString vlmr = passwords[QStringLiteral("VLMR")];
    {
        sim::SqliteDb raw(path());
        raw.exec(QStringLiteral("UPDATE sys_user SET password='KORNAB' WHERE name='KORNAB'"));
    }
    EXPECT_NO_THROW(logon(QStringLiteral("KORNAB"), QStringLiteral("kornab"), db()));
    passwords = stored();
    EXPECT_TRUE(passwords[QStringLiteral("KORNAB")].startsWith(QStringLiteral("S:")));
    EXPECT_EQ(passwords[QStringLiteral("VLMR")], vlmr);
}
