// Database files and processes: a file database is held by one process at a time, under
// every name of the file (the line client sqlsim is the other process); the temporary
// files live in a folder of the user's own, and those of sim:memory databases whose
// process ended are removed without following a link.
#include "fullstorage.h"
#include "simtest.h"

#include "oracle/sim/storage/databaselock.h"
#include "oracle/sim/server.h"
#include "oracle/sim/storage/tempfiles.h"
#include "oracle/sim/storage/sqlitedb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace simtest;

namespace {

// The line client on a database, with a script on its standard input.
struct OtherProcess {
    QProcess p;
    QByteArray seen;  // its output so far
    void start(const QString& db, const QByteArray& script, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SQLSIM_PATH), {QStringLiteral("SYSTEM/MANAGER@") + db});
        p.waitForStarted();
        p.write(script);
        p.waitForBytesWritten();
        p.closeWriteChannel();
    }
    // Waits until the output holds `text`.
    void waitFor(const QByteArray& text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!seen.contains(text) && waited.elapsed() < 60000) {
            p.waitForReadyRead(100);
            seen += p.readAllStandardOutput();
        }
    }
    QString finish()
    {
        p.waitForFinished(120000);
        return QString::fromUtf8(seen + p.readAllStandardOutput());
    }
};

// The environment of a process whose temporary files go below `temp`.
QProcessEnvironment tempIn(const QString& temp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// The folder of this user's temporary files below `temp`.
QString ownFolderIn(const QString& temp)
{
    return temp + QStringLiteral("/plsqled-sim-") + QString::number(::geteuid());
}

// The id of a process that has ended.
qint64 endedProcess()
{
    static const qint64 ended = [] {
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
    }();
    return ended;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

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
    holder.waitFor("1 rows processed.");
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
    const QString written = dir.filePath(QStringLiteral("shared.db-files/out/written.txt"));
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

// The files of sim:memory databases (and half-built templates) in the user's own folder
// whose process ended go when the next process opens a database; those of running
// processes, and those another user owns, stay.
struct LeftOverCase {
    const char* name;
    const char* file;  // "%1" stands for a process id
    bool livePid;      // the id of this process, else of an ended one
    bool held;         // this process holds the database's lock
    bool removed;
};

void PrintTo(const LeftOverCase& c, std::ostream* os) { *os << c.name; }

class LeftOvers : public ::testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOvers, GoWhenTheirProcessEnded)
{
    const LeftOverCase& c = GetParam();
    QTemporaryDir temp;
    const QString folder = ownFolderIn(temp.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = QString::fromUtf8(c.file).arg(c.livePid ? QCoreApplication::applicationPid() : endedProcess());
    const QString path = folder + QLatin1Char('/') + file;
    for (const QString& f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        writeFile(f, "x");
    const QString area = path + QStringLiteral("-files");
    ASSERT_TRUE(QDir().mkpath(area + QStringLiteral("/c")));
    std::unique_ptr<sim::DatabaseLock> lock;
    if (c.held) {
        qint64 holder = 0;
        lock = sim::DatabaseLock::take(path, holder);
        ASSERT_TRUE(lock);
    }

    // The process finds the seeded database the processes of its program share, so that
    // it does not seed one of its own.
    static const QString shared = [] {
        OtherProcess seeder;
        seeder.start(QStringLiteral("sim:memory"), "select 1 from dual;\n");
        seeder.finish();
        return QDir(sim::temporaryFolder()).filePath(sim::Server::sharedTemplateName(QStringLiteral(SQLSIM_PATH)));
    }();
    ASSERT_TRUE(QFile::copy(shared, folder + QLatin1Char('/') + QFileInfo(shared).fileName()));

    OtherProcess o;
    o.start(QStringLiteral("sim:memory"), "select 1 from dual;\n", tempIn(temp.path()));
    EXPECT_EQ(o.finish(), QStringLiteral("1\n1\n(1 rows)\n"));

    EXPECT_EQ(QFile::exists(path), !c.removed);
    EXPECT_EQ(QFile::exists(path + QStringLiteral("-wal")), !c.removed);
    EXPECT_EQ(QFile::exists(path + QStringLiteral("-shm")), !c.removed);
    EXPECT_EQ(QFileInfo::exists(area), !c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Temporary, LeftOvers,
    ::testing::Values(
        LeftOverCase{"EndedWithAFreeLock", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", false, false, true},
        LeftOverCase{"EndedButHeld", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", false, true, false},
        LeftOverCase{"Running", "plsqled-sim-%1-0123456789abcdef0123456789abcdef.db", true, false, false},
        LeftOverCase{"HalfBuiltTemplate", "plsqled-sim-template-%1-0123456789ab.db", false, false, true},
        LeftOverCase{"SharedTemplate", "plsqled-sim-template-0123456789abcdef.db", false, false, false}),
    [](const ::testing::TestParamInfo<LeftOverCase>& i) { return std::string(i.param.name); });

// What another user names in the shared temp folder, and a link in the user's own
// folder, never lead the clean-up out of the user's folder: the files a planted name
// points to stay, a link goes as a link.
TEST(TemporaryFiles, TheCleanUpFollowsNoLink)
{
    QTemporaryDir temp, victim;
    writeFile(victim.filePath(QStringLiteral("docs.txt")), "precious");
    const QString ended = QString::number(endedProcess());
    // Named in the shared folder, as any user can.
    const QString planted = temp.filePath(QStringLiteral("plsqled-sim-%1-abc").arg(ended));
    writeFile(planted + QStringLiteral(".db"), "");
    ASSERT_TRUE(QFile::link(victim.path(), planted + QStringLiteral("-files")));
    // Inside the user's folder: a database of an ended process whose file area is a link,
    // and a database file that is a link itself.
    const QString folder = ownFolderIn(temp.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString inside = folder + QStringLiteral("/plsqled-sim-%1-0123456789abcdef").arg(ended);
    writeFile(inside + QStringLiteral(".db"), "");
    ASSERT_TRUE(QFile::link(victim.path(), inside + QStringLiteral("-files")));
    const QString linkedDb = folder + QStringLiteral("/plsqled-sim-%1-fedcba9876543210.db").arg(ended);
    ASSERT_TRUE(QFile::link(victim.filePath(QStringLiteral("docs.txt")), linkedDb));

    OtherProcess o;
    o.start(QStringLiteral("sim:memory"), "select 1 from dual;\n", tempIn(temp.path()));
    EXPECT_EQ(o.finish(), QStringLiteral("1\n1\n(1 rows)\n"));

    EXPECT_EQ(readFile(victim.filePath(QStringLiteral("docs.txt"))), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(planted + QStringLiteral("-files")).isSymLink());
    EXPECT_FALSE(QFileInfo(inside + QStringLiteral("-files")).isSymLink());
    EXPECT_FALSE(QFile::exists(inside + QStringLiteral(".db")));
}

// The user's folder is used only while it is a folder of the user's own that nobody else
// may enter: a link of that name, or a folder another user made, is passed over for a
// folder of the process, which goes when the process ends.
TEST(TemporaryFiles, AFolderThatIsNotTheUsersOwnIsPassedOver)
{
    struct Case {
        const char* name;
        bool asLink;
    };
    for (const Case& c : {Case{"link", true}, Case{"another user's folder", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp, elsewhere;
        const QString folder = ownFolderIn(temp.path());
        if (c.asLink) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            if (::geteuid() != 0 || ::chown(QFile::encodeName(folder).constData(), 4242, 4242) != 0)
                continue;  // only the superuser can hand a folder to another user
            ::chmod(QFile::encodeName(folder).constData(), 0777);
        }
        OtherProcess o;
        o.start(QStringLiteral("sim:memory"), "select 1 from dual;\n", tempIn(temp.path()));
        EXPECT_EQ(o.finish(), QStringLiteral("1\n1\n(1 rows)\n"));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        // Nothing of the process is left beside it either.
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QFileInfo(folder).fileName()});
    }
}

// The seeded template that new databases copy is used only when it is a plain file of
// the user's own: one that another user put in its place (with a SYSTEM password of
// theirs) is not the next database.
TEST(TemporaryFiles, ATemplateAnotherUserOwnsIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can hand a file to another user";
    QTemporaryDir temp;
    OtherProcess first;
    first.start(QStringLiteral("sim:memory"), "select 1 from dual;\n", tempIn(temp.path()));
    EXPECT_EQ(first.finish(), QStringLiteral("1\n1\n(1 rows)\n"));
    const QDir folder(ownFolderIn(temp.path()));
    const QStringList templates = folder.entryList({QStringLiteral("plsqled-sim-template-*.db")}, QDir::Files);
    ASSERT_EQ(templates.size(), 1);
    const QString tmpl = folder.filePath(templates[0]);
    // Another user's database in the template's place: its SYSTEM password is not MANAGER.
    {
        QTemporaryDir other;
        const QString db = other.filePath(QStringLiteral("other.db"));
        EXPECT_EQ(runOther(QStringLiteral("sim:") + db, "alter user system identified by planted;\n"), QStringLiteral("OK\n"));
        ASSERT_TRUE(QFile::remove(tmpl));
        ASSERT_TRUE(QFile::copy(db, tmpl));
    }
    ASSERT_EQ(::chown(QFile::encodeName(tmpl).constData(), 4242, 4242), 0);

    OtherProcess second;
    second.start(QStringLiteral("sim:memory"), "select user from dual;\n", tempIn(temp.path()));
    EXPECT_EQ(second.finish(), QStringLiteral("USER\nSYSTEM\n(1 rows)\n"));
}

// The one-process lock is the file's, not the name's: through a symbolic or a hard link
// another process is turned away as through the file's own name, and within this
// process a link reaches the same server.
TEST_F(DatabaseFile, EveryNameOfTheFileMeetsTheLock)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    ASSERT_EQ(run(*s, QStringLiteral("create table t (n number)")), QStringLiteral("OK"));
    ASSERT_EQ(run(*s, QStringLiteral("insert into t values (1)")), QStringLiteral("1 rows"));
    const QString symbolic = dir.filePath(QStringLiteral("symbolic.db"));
    const QString hard = dir.filePath(QStringLiteral("hard.db"));
    ASSERT_TRUE(QFile::link(path(), symbolic));
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(hard).constData()), 0);
    const QByteArray before = digest(path());

    for (const QString& name : {symbolic, hard})
        EXPECT_EQ(runOther(QStringLiteral("sim:") + name, "insert into t values (2);\ncommit;\n"),
                  heldBy(QCoreApplication::applicationPid()) + QLatin1Char('\n'))
            << name.toStdString();
    EXPECT_EQ(digest(path()), before);

    auto linked = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("sim:") + symbolic);
    EXPECT_EQ(sim::Server::find(QStringLiteral("sim:") + symbolic), sim::Server::find(db()));
    EXPECT_EQ(run(*linked, QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    EXPECT_EQ(run(*s, QStringLiteral("commit")), QStringLiteral("OK"));
    EXPECT_EQ(run(*linked, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

// Two processes that start on one database together: the one turned away names the
// holder's process id, never 0.
TEST_F(DatabaseFile, TheOneTurnedAwayNamesTheHolder)
{
    EXPECT_EQ(runOther(db(), "create table t (n number);\n"), QStringLiteral("OK\n"));
    for (int round = 0; round < 5; ++round) {
        OtherProcess a, b;
        const QByteArray script = "begin dbms_lock.sleep(100); end;\n/\n";
        a.start(db(), script);
        b.start(db(), script);
        // The one turned away ends at once; the holder is stopped then.
        QElapsedTimer waited;
        waited.start();
        while (!a.p.waitForFinished(10) && !b.p.waitForFinished(10) && waited.elapsed() < 60000) {
        }
        const bool aHeld = a.p.state() == QProcess::Running;
        OtherProcess& holder = aHeld ? a : b;
        OtherProcess& turnedAway = aHeld ? b : a;
        const QString refused = turnedAway.finish();
        const qint64 holderId = holder.p.processId();
        holder.p.kill();
        holder.p.waitForFinished();
        EXPECT_EQ(refused, heldBy(holderId) + QLatin1Char('\n'));
    }
}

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

// A database link's password, which the server needs again to log on through the link,
// is kept sealed in the file, never as readable text; a file of an earlier build that
// kept it in clear text gets it sealed when it opens.
TEST_F(DatabaseFile, KeepsLinkPasswordsSealed)
{
    const auto stored = [this] {
        sim::SqliteDb raw(path());
        sim::SqliteStmt st = raw.prepare(QStringLiteral("SELECT password FROM sys_link WHERE name='FAR'"));
        return st.step() ? st.columnText(0) : QString();
    };
    const auto throughTheLink = [this] {
        auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
        return run(*s, QStringLiteral("select user from dual@far"));
    };
    {
        auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
        ASSERT_EQ(run(*s, QStringLiteral("create database link far connect to kornab identified by kornab "
                                         "using 'sim:memory:FAR'")),
                  QStringLiteral("OK"));
    }
    EXPECT_EQ(throughTheLink(), QStringLiteral("KORNAB"));
    const QString sealed = stored();
    EXPECT_TRUE(sealed.startsWith(QStringLiteral("X:"))) << sealed.toStdString();
    EXPECT_FALSE(sealed.contains(QStringLiteral("KORNAB"), Qt::CaseInsensitive));

    {
        sim::SqliteDb raw(path());
        raw.exec(QStringLiteral("UPDATE sys_link SET password='KORNAB' WHERE name='FAR'"));
    }
    EXPECT_EQ(throughTheLink(), QStringLiteral("KORNAB"));
    EXPECT_TRUE(stored().startsWith(QStringLiteral("X:")));
    EXPECT_NE(stored(), sealed) << "each sealing has a nonce of its own";
}

// A full disk ends no process: COMMIT fails with the storage's error, logoff and a later
// logon report theirs as Oracle errors (never an exception of the storage), and once
// there is room again the database holds what was committed before, and nothing else.
TEST_F(DatabaseFile, AFullDiskIsReportedAndNeverFatal)
{
    // An Oracle error's message, or "" when the call went through.
    const auto oracleError = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const ora::OracleError& e) {
            return e.message();
        }
        return QString();
    };
    FullStorage storage;
    {
        auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
        ASSERT_EQ(run(*s, QStringLiteral("create table t (n number)")), QStringLiteral("OK"));
        ASSERT_EQ(run(*s, QStringLiteral("insert into t values (1)")), QStringLiteral("1 rows"));
        ASSERT_EQ(run(*s, QStringLiteral("commit")), QStringLiteral("OK"));
        ASSERT_EQ(run(*s, QStringLiteral("insert into t values (2)")), QStringLiteral("1 rows"));
        storage.fill(true);
        EXPECT_TRUE(oracleError([&] { s->commit(); }).startsWith(QStringLiteral("ORA-00600"))) ;
        EXPECT_TRUE(run(*s, QStringLiteral("commit")).startsWith(QStringLiteral("ORA-00600")));
        const QString atLogoff = oracleError([&] { s->logoff(); });
        EXPECT_TRUE(atLogoff.isEmpty() || atLogoff.startsWith(QStringLiteral("ORA-00600"))) << atLogoff.toStdString();
    }
    EXPECT_TRUE(oracleError([&] { logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db()); })
                    .startsWith(QStringLiteral("ORA-")));
    storage.fill(false);
    auto again = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    EXPECT_EQ(run(*again, QStringLiteral("select n from t")), QStringLiteral("1"));
}

namespace {

// The activity log of the month a database was made, in its server's file area, as the
// log reader of the application's server code hands it out.
QString monthOfLog(int monthsBack)
{
    return QDate::currentDate().addMonths(-monthsBack).toString(QStringLiteral("yyyyMM"));
}

}  // namespace

// The server's files lie in "<database file>-files"; a new database's server holds the
// activity log of this month and the last in its log directory, which its server code
// reads.
TEST_F(DatabaseFile, ANewDatabaseHoldsItsActivityLogsBesideItsFile)
{
    auto s = logon(QStringLiteral("VLMR"), QStringLiteral("VLMR"), db());
    const QString logs = path() + QStringLiteral("-files/var/log/vlmr/");
    for (int back : {0, 1}) {
        QFile f(logs + QStringLiteral("LONG_") + monthOfLog(back) + QStringLiteral(".log"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^##\\d\\d \\d\\d:\\d\\d:\\d\\d/[A-Z]+/[A-Z]+/"))).size(), 8)
            << f.fileName().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("shared-files"))));
    const QString month = monthOfLog(0);
    const QString first = run(*s, QStringLiteral("select vlmr.pckOsnUtil.ZAQI_showLog('%1','%2','LONG',null,0) from dual")
                                      .arg(month.left(4), month.mid(4)));
    EXPECT_TRUE(first.contains(QLatin1String("/ANA/LOGIN/"))) << first.toStdString();
}

// Files an earlier build kept in "<base name>-files" move to the file area, and a
// database of an earlier build names its data files on drive D: as a new one does.
TEST_F(DatabaseFile, AnEarlierBuildsFilesAndDataFileNamesAreTakenOver)
{
    logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    ASSERT_TRUE(QDir(path() + QStringLiteral("-files")).removeRecursively());
    const QString earlier = dir.filePath(QStringLiteral("shared-files/c/log"));
    ASSERT_TRUE(QDir().mkpath(earlier));
    {
        QFile f(earlier + QStringLiteral("/note.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
    }
    {
        sim::SqliteDb raw(path());
        raw.exec(QStringLiteral("UPDATE sys_datafile SET name='/u01/oradata/DEMO/system01.dbf' WHERE name LIKE '%SYSTEM01.DBF'"));
    }
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), db());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("shared-files"))));
    QFile moved(path() + QStringLiteral("-files/c/log/note.txt"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("kept\n"));
    EXPECT_EQ(run(*s, QStringLiteral("select count(*) from dba_data_files where file_name = 'D:\\ORADATA\\DEMO\\SYSTEM01.DBF'")),
              QStringLiteral("1"));
}
