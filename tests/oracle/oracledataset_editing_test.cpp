/*
 * Checks how OracleDataSet turns field changes into writes on a fake server, statement by
 * statement with their binds. The fixture opens a rowid query over two SCOTT.EMP rows on a fake
 * session and clears the server log, so sent() shows only what each test caused, while the fake
 * answers any statement text registered with server.on. Posts, deletes and inserts are traced with
 * commit on post, with cached updates applied through the session, with lock on edit, with a
 * re-read after writing, with handlers that refuse, and when sent through an OracleRunner worker
 * whose outcome arrives later.
 */
#include "fixture.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclerunner.h"
#include "support/qtprint.h"

#include <QSignalSpy>

using fake::Answer;

namespace {

// The rowid comes first and TOTAL is computed, so the result has one column that identifies the
// row and one that belongs to no table.
const QString kEmp = QStringLiteral("select rowid, e.*, sal * 12 total from scott.emp e");
// These are the exact texts the dataset must generate; answers registered under them with
// server.on apply only when the dataset sends exactly these texts.
const QString kUpdate = QStringLiteral("UPDATE SCOTT.EMP SET ENAME = :V1 WHERE ROWID = :RID");
// The new row's rowid comes back through the RID out bind; it is still null when sent, hence
// RID=NULL in the logs, and the fixture answers it with AAA9.
const QString kInsert =
    QStringLiteral("INSERT INTO SCOTT.EMP (EMPNO, ENAME) VALUES (:V1, :V2) RETURNING ROWID INTO :RID");
const QString kDelete = QStringLiteral("DELETE FROM SCOTT.EMP WHERE ROWID = :RID");
// The re-read names the table's written columns and not the computed TOTAL; with FOR UPDATE NOWAIT
// added it is also the lock sent on edit.
const QString kReread = QStringLiteral("SELECT EMPNO, ENAME FROM SCOTT.EMP WHERE ROWID = :RID");

// EMPNO and ENAME carry their schema and table, and the ROWID column also names ROWID as its
// source; TOTAL has no table, which is why it cannot be written.
std::vector<ora::ColumnInfo> empColumns()
{
    return {fake::tableColumn(QStringLiteral("ROWID"), ora::Type::Rowid, "SCOTT", "EMP", "ROWID"),
            fake::tableColumn(QStringLiteral("EMPNO"), ora::Type::Number, "SCOTT", "EMP"),
            fake::tableColumn(QStringLiteral("ENAME"), ora::Type::Varchar2, "SCOTT", "EMP"),
            fake::column(QStringLiteral("TOTAL"), ora::Type::Number)};
}

}  // namespace

class EditingTest : public FakeSessionTest {
protected:
    void SetUp() override
    {
        FakeSessionTest::SetUp();
        // Two rows, AAA1 for SMITH and AAA2 for ALLEN, which the tests address by rowid.
        server.on(kEmp, Answer::query(empColumns(), {{fake::text("AAA1"), fake::num(7369), fake::text("SMITH"), fake::num(9600)},
                                                     {fake::text("AAA2"), fake::num(7499), fake::text("ALLEN"), fake::num(19200)}}));
        Answer inserted = Answer::dml(1);
        inserted.out = {{"RID", fake::text("AAA9")}};
        server.on(kInsert, inserted);
        ds.setSession(&session);
        ds.setSql(kEmp);
        ds.open();
        // Drops the open's own select from the log.
        server.clearLog();
    }

    QString field(const char* name) { return ds.fieldByName(QString::fromLatin1(name)).asString(); }
    // Setting a field starts editing by itself, so tests that call set without edit still reach
    // Edit state.
    void set(const char* name, const char* value) { ds.fieldByName(QString::fromLatin1(name)).setAsString(QString::fromUtf8(value)); }
    // "SQL | NAME=value ..." for each statement the fake received.
    QStringList sent() const
    {
        QStringList out;
        for (const fake::Executed& e : server.log()) {
            QString line = e.sql;
            for (const ora::Bind& b : e.binds)
                line += ' ' + b.name + '=' + (b.value.isNull() ? QStringLiteral("NULL") : b.value.isNumber() ? QString::number(b.value.asInteger()) : b.value.asText());
            out.append(line);
        }
        return out;
    }

    OracleDataSet ds;
};

// With commit on post each write is committed at once; the update and delete go by the record's
// rowid, and the inserted record takes the rowid AAA9 the server returned, leaving two records
// after one delete and one insert.
TEST_F(EditingTest, PostsDeletesAndInsertsGoToTheTableByRowid)
{
    ASSERT_TRUE(ds.canModify());
    set("ename", "JONES");
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    ds.post();
    ds.next();
    ds.deleteRecord();
    ds.append();
    set("EMPNO", "8000");
    set("ENAME", "NEW");
    ds.post();
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=JONES RID=AAA1", "COMMIT", kDelete + " RID=AAA2", "COMMIT",
                                   kInsert + " V1=8000 V2=NEW RID=NULL", "COMMIT"}));
    EXPECT_EQ(field("ROWID"), QStringLiteral("AAA9"));
    EXPECT_EQ(ds.recordCount(), 2);
}

// The texts of writes and re-reads are made once per opened result and sent again as
// they are; another choice of columns, or another result, has its own.
TEST_F(EditingTest, WritesOfTheSameColumnsSendTheSameTextUntilTheResultChanges)
{
    // Each edit first locks and re-reads the row through the lock text registered below.
    ds.setLockOnEdit(true);
    const QString lock = kReread + QStringLiteral(" FOR UPDATE NOWAIT");
    server.on(lock, Answer::query({fake::column("EMPNO", ora::Type::Number), fake::column("ENAME")},
                                  {{fake::num(7369), fake::text("SMITH")}}));
    for (const char* name : {"JONES", "WARD"}) {
        ds.edit();
        set("ENAME", name);
        ds.post();
    }
    ds.edit();
    set("EMPNO", "7");
    set("ENAME", "KING");
    ds.post();
    // Changing two columns gives a new text with two value binds, while the two one-column posts
    // before it both sent kUpdate unchanged.
    const QString both = QStringLiteral("UPDATE SCOTT.EMP SET EMPNO = :V1, ENAME = :V2 WHERE ROWID = :RID");
    EXPECT_EQ(sent(), (QStringList{lock + " RID=AAA1", kUpdate + " V1=JONES RID=AAA1", "COMMIT", lock + " RID=AAA1",
                                   kUpdate + " V1=WARD RID=AAA1", "COMMIT", lock + " RID=AAA1",
                                   both + " V1=7 V2=KING RID=AAA1", "COMMIT"}));

    // Opening another result builds its texts afresh from its own table and columns.
    const QString dept = QStringLiteral("select rowid, d.* from scott.dept d");
    server.on(dept, Answer::query({fake::tableColumn(QStringLiteral("ROWID"), ora::Type::Rowid, "SCOTT", "DEPT", "ROWID"),
                                   fake::tableColumn(QStringLiteral("DNAME"), ora::Type::Varchar2, "SCOTT", "DEPT")},
                                  {{fake::text("BBB1"), fake::text("SALES")}}));
    const QString deptLock = QStringLiteral("SELECT DNAME FROM SCOTT.DEPT WHERE ROWID = :RID FOR UPDATE NOWAIT");
    server.on(deptLock, Answer::query({fake::column("DNAME")}, {{fake::text("SALES")}}));
    ds.setSql(dept);
    ds.open();
    server.clearLog();
    ds.edit();
    set("DNAME", "RESEARCH");
    ds.post();
    EXPECT_EQ(sent(), (QStringList{deptLock + " RID=BBB1",
                                   QStringLiteral("UPDATE SCOTT.DEPT SET DNAME = :V1 WHERE ROWID = :RID") +
                                       " V1=RESEARCH RID=BBB1",
                                   "COMMIT"}));
}

// ENAME set to the value it already holds counts as no change, and an edit with no change posts
// nothing at all, not even a COMMIT, yet still ends in Browse.
TEST_F(EditingTest, NothingIsSentWhenNothingChanged)
{
    ds.edit();
    set("ENAME", "SMITH");
    ds.post();
    ds.edit();
    ds.post();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);
}

TEST_F(EditingTest, OnlyColumnsOfTheRowidsTableCanBeWritten)
{
    // TOTAL belongs to no table and ROWID identifies the row, so both refuse a value with an
    // OracleError.
    EXPECT_THROW(set("TOTAL", "1"), ora::OracleError);
    EXPECT_THROW(set("ROWID", "AAA5"), ora::OracleError);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("TOTAL")).readOnly());

    server.on(QStringLiteral("select * from scott.emp"),
              Answer::query({fake::tableColumn(QStringLiteral("ENAME"), ora::Type::Varchar2, "SCOTT", "EMP")}, {{fake::text("X")}}));
    // A query without a rowid column gives no way to address a row, so the dataset cannot be
    // modified and edit throws.
    OracleDataSet plain(&session);
    plain.setSql(QStringLiteral("select * from scott.emp"));
    plain.open();
    EXPECT_FALSE(plain.canModify());
    EXPECT_THROW(plain.edit(), ora::OracleError);
}

// Without commit on post the write is left for the caller to end.
TEST_F(EditingTest, WithoutCommitOnPostTheTransactionStaysOpen)
{
    ds.setCommitOnPost(false);
    set("ENAME", "JONES");
    ds.post();
    EXPECT_EQ(sent(), QStringList{kUpdate + " V1=JONES RID=AAA1"});
    EXPECT_TRUE(session.inTransaction());
}

TEST_F(EditingTest, RowsAreReadAgainAfterInsertAndUpdateWhenAsked)
{
    ds.setRefreshAfterInsert(true);
    ds.setRefreshAfterUpdate(true);
    server.on(kReread, Answer::query({fake::column("EMPNO", ora::Type::Number), fake::column("ENAME")},
                                     {{fake::num(7369), fake::text("JONES (checked)")}}));
    set("ENAME", "JONES");
    ds.post();
    EXPECT_EQ(field("ENAME"), QStringLiteral("JONES (checked)"));
    // The re-read by rowid runs before the COMMIT and its answer replaces what the user typed.
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=JONES RID=AAA1", kReread + " RID=AAA1", "COMMIT"}));
    server.clearLog();
    ds.insert();
    set("EMPNO", "1");
    set("ENAME", "X");
    ds.post();
    // After an insert the re-read uses the rowid AAA9 that RETURNING gave.
    EXPECT_EQ(sent(), (QStringList{kInsert + " V1=1 V2=X RID=NULL", kReread + " RID=AAA9", "COMMIT"}));
}

TEST_F(EditingTest, LockOnEditLocksAndReadsTheRowFirst)
{
    ds.setLockOnEdit(true);
    const QString lock = kReread + QStringLiteral(" FOR UPDATE NOWAIT");
    // The busy answer to the lock makes edit throw and leaves the record in Browse.
    server.on(lock, Answer::fails(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")));
    EXPECT_THROW(ds.edit(), ora::OracleError);
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);

    server.on(lock, Answer::query({fake::column("EMPNO", ora::Type::Number), fake::column("ENAME")},
                                  {{fake::num(7369), fake::text("SMITH-CHANGED")}}));
    ds.edit();
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    EXPECT_EQ(field("ENAME"), QStringLiteral("SMITH-CHANGED"));
    ds.cancel();
    // Cancel keeps the values the lock read, as they replaced the stored record and not only the
    // edit buffer.
    EXPECT_EQ(field("ENAME"), QStringLiteral("SMITH-CHANGED"));
    EXPECT_EQ(sent().last(), lock + " RID=AAA1");
}

TEST_F(EditingTest, CachedUpdatesWaitAndAreAppliedInTheOrderMade)
{
    ds.setCachedUpdates(true);
    ds.next();
    set("ENAME", "WARD");
    ds.first();  // posts into the cache
    ds.deleteRecord();
    ds.append();
    set("EMPNO", "8000");
    set("ENAME", "NEW");
    ds.post();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(ds.updatesPending());

    // With true, the session sends each change in the order made, the update of AAA2, the delete
    // of AAA1, then the insert, and ends with one COMMIT.
    session.applyUpdates({&ds}, true);
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=WARD RID=AAA2", kDelete + " RID=AAA1",
                                   kInsert + " V1=8000 V2=NEW RID=NULL", "COMMIT"}));
    EXPECT_FALSE(ds.updatesPending());
    ds.cancelUpdates();  // nothing left to cancel
    // Of the two rows the first was deleted, so the list holds the ALLEN row, now WARD, and the
    // new record.
    EXPECT_EQ(ds.recordCount(), 2);
    ds.first();
    EXPECT_EQ(field("ENAME"), QStringLiteral("WARD"));
}

TEST_F(EditingTest, CancelledUpdatesRestoreTheRows)
{
    ds.setCachedUpdates(true);
    set("ENAME", "CHANGED");
    ds.post();
    ds.next();
    ds.deleteRecord();
    ds.append();
    set("ENAME", "NEW");
    ds.post();
    EXPECT_THROW(ds.refresh(), ora::OracleError);  // would lose the changes
    // Cancelling undoes all three changes, the edit, the delete and the append, without sending
    // anything.
    ds.cancelUpdates();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(ds.updatesPending());
    QStringList names;
    for (ds.first(); !ds.eof(); ds.next())
        names.append(field("ENAME"));
    EXPECT_EQ(names, (QStringList{"SMITH", "ALLEN"}));
}

TEST_F(EditingTest, UpdatesOfSeveralDatasetsAreAppliedTogetherWithOneCommit)
{
    OracleDataSet other(&session);
    other.setSql(kEmp);
    other.open();
    server.clearLog();
    ds.setCachedUpdates(true);
    other.setCachedUpdates(true);
    set("ENAME", "A");
    ds.post();
    other.next();
    // other is left in Edit without a post; applying its updates still sends this change.
    other.fieldByName(QStringLiteral("ENAME")).setAsString(QStringLiteral("B"));
    session.applyUpdates({&ds, &other}, true);
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=A RID=AAA1", kUpdate + " V1=B RID=AAA2", "COMMIT"}));
}

TEST_F(EditingTest, AFailedApplyKeepsTheCacheAndSendsNothingTwice)
{
    ds.setCachedUpdates(true);
    set("ENAME", "FIRST");
    ds.post();
    ds.next();
    ds.deleteRecord();
    server.on(kDelete, Answer::fails(2292, QStringLiteral("integrity constraint (SCOTT.FK) violated - child record found")));
    // The delete fails with a child record found: applyUpdates throws after the update went out,
    // sends neither COMMIT nor ROLLBACK, and keeps the cache pending.
    EXPECT_THROW(session.applyUpdates({&ds}, true), ora::OracleError);
    EXPECT_TRUE(ds.updatesPending());
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=FIRST RID=AAA1", kDelete + " RID=AAA2"}));

    server.clearLog();
    server.on(kDelete, Answer::dml(1));
    // The second apply sends only the delete; the update that already reached the server is not
    // sent again.
    session.applyUpdates({&ds}, true);
    EXPECT_EQ(sent(), (QStringList{kDelete + " RID=AAA2", "COMMIT"}));
    EXPECT_FALSE(ds.updatesPending());
}

TEST_F(EditingTest, AnUpdateThatFindsNoRowIsReported)
{
    server.on(kUpdate, Answer::dml(0));
    set("ENAME", "GONE");
    // An update that touches no row throws and the record stays in Edit with the typed value;
    // cancel brings back SMITH.
    EXPECT_THROW(ds.post(), ora::OracleError);
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    ds.cancel();
    EXPECT_EQ(field("ENAME"), QStringLiteral("SMITH"));
}

TEST_F(EditingTest, AFailedWriteCommittedOnPostLeavesNoTransactionOfItsOwn)
{
    server.on(kUpdate, Answer::dml(0));
    set("ENAME", "GONE");
    EXPECT_THROW(ds.post(), ora::OracleError);
    // With no transaction open before the write, the failure is rolled back so the session is left
    // without one.
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=GONE RID=AAA1", "ROLLBACK"}));
    EXPECT_FALSE(session.inTransaction());

    // Work that was open before the write is not the dataset's to roll back.
    ds.cancel();
    ds.setCommitOnPost(false);
    server.on(kUpdate, Answer::dml(1));
    set("ENAME", "OPEN");
    ds.post();
    ds.setCommitOnPost(true);
    server.on(kUpdate, Answer::dml(0));
    server.clearLog();
    set("ENAME", "GONE");
    EXPECT_THROW(ds.post(), ora::OracleError);
    // Here the transaction was already open from the uncommitted OPEN write, so the failed write
    // sends no ROLLBACK and the transaction stays open.
    EXPECT_EQ(sent(), QStringList{kUpdate + " V1=GONE RID=AAA1"});
    EXPECT_TRUE(session.inTransaction());
}

TEST_F(EditingTest, HandlersMayRefuseAPostOrADelete)
{
    // beforePost refuses an empty ENAME and beforeDelete refuses every delete; a refusal does not
    // throw.
    ds.setBeforePost([](OracleDataSet& d) { return !d.fieldByName(QStringLiteral("ENAME")).asString().isEmpty(); });
    ds.setBeforeDelete([](OracleDataSet&) { return false; });
    set("ENAME", "");
    ds.post();
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    EXPECT_FALSE(ds.next());  // the record cannot be left while it is refused
    EXPECT_EQ(ds.recNo(), 1);
    ds.cancel();
    // The refused delete keeps both records.
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(EditingTest, NewRecordsGetTheirDefaultsAndEventsComeInOrder)
{
    QStringList events;
    // The newRecord handler fills ENAME, which gives the insert below its V2=DEFAULT without the
    // record counting as touched by the user.
    QObject::connect(&ds, &OracleDataSet::newRecord, &ds, [&] {
        events.append("new");
        set("ENAME", "DEFAULT");
    });
    QObject::connect(&ds, &OracleDataSet::afterInsert, &ds, [&] { events.append("afterInsert"); });
    QObject::connect(&ds, &OracleDataSet::beforeEdit, &ds, [&] { events.append("beforeEdit"); });
    QObject::connect(&ds, &OracleDataSet::afterPost, &ds, [&] { events.append("afterPost"); });
    QObject::connect(&ds, &OracleDataSet::afterDelete, &ds, [&] { events.append("afterDelete"); });
    QObject::connect(&ds, &OracleDataSet::afterScroll, &ds, [&] { events.append("afterScroll"); });

    ds.insert();
    ds.next();  // untouched by the user: the new record is dropped
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_TRUE(sent().isEmpty());

    ds.insert();
    set("EMPNO", "5");
    ds.post();
    ds.edit();
    ds.cancel();
    ds.deleteRecord();
    // Leaving the untouched record scrolls back to the record it stood before, then on.
    EXPECT_EQ(events, (QStringList{"new", "afterInsert", "afterScroll", "afterScroll", "afterScroll", "new", "afterInsert",
                                   "afterScroll", "afterPost", "beforeEdit", "afterScroll", "afterDelete"}));
    // The first logged statement is the insert, since the dropped record sent nothing.
    EXPECT_EQ(sent().first(), kInsert + " V1=5 V2=DEFAULT RID=NULL");
}

// A post or delete sent on a runner's worker sends what the dataset sends by itself, in
// the same order, and leaves the record as it would; until the outcome is taken the
// dataset stays on the record.
TEST_F(EditingTest, WritesOnAWorkerSendWhatTheySendHereAndKeepTheRecordMeanwhile)
{
    // The runner is given a parent object; outcomes arrive through the callback, which here only
    // stores them.
    QObject window;
    OracleRunner runner(&window);
    std::vector<RunOutcome> outcomes;
    const auto record = [&](const RunOutcome& o) { outcomes.push_back(o); };
    ds.setRefreshAfterInsert(true);
    ds.setRefreshAfterUpdate(true);
    server.on(kReread, Answer::query({fake::column("EMPNO", ora::Type::Number), fake::column("ENAME")},
                                     {{fake::num(7369), fake::text("JONES (checked)")}}));
    set("ENAME", "JONES");
    runner.post(&ds, record);
    // While the write is on the worker the dataset reports writing, will not move off the record
    // and refuses field changes.
    EXPECT_TRUE(ds.writing());
    EXPECT_FALSE(ds.next());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_THROW(set("ENAME", "OTHER"), ora::OracleError);
    // wait returns after the outcome has been delivered, so the record is back in Browse with the
    // re-read value.
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].rowsProcessed, 1);
    EXPECT_FALSE(ds.writing());
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);
    EXPECT_EQ(field("ENAME"), QStringLiteral("JONES (checked)"));

    ds.next();
    runner.deleteRecord(&ds, record);
    EXPECT_EQ(ds.recordCount(), 2);  // gone only once the server has deleted it
    runner.wait();
    EXPECT_EQ(ds.recordCount(), 1);
    ds.append();
    set("EMPNO", "8000");
    set("ENAME", "NEW");
    runner.post(&ds, record);
    runner.wait();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=JONES RID=AAA1", kReread + " RID=AAA1", "COMMIT",
                                   kDelete + " RID=AAA2", "COMMIT",
                                   kInsert + " V1=8000 V2=NEW RID=NULL", kReread + " RID=AAA9", "COMMIT"}));
    // The appended record holds the rowid the insert returned.
    EXPECT_EQ(field("ROWID"), QStringLiteral("AAA9"));
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);
}

// A write the server refuses on the worker leaves the record being edited, with the
// server's message, and no transaction of its own; the user may post again.
TEST_F(EditingTest, AWriteRefusedOnAWorkerKeepsTheRecordBeingEdited)
{
    QObject window;
    OracleRunner runner(&window);
    std::vector<RunOutcome> outcomes;
    server.on(kUpdate, Answer::dml(0));
    set("ENAME", "GONE");
    runner.post(&ds, [&](const RunOutcome& o) { outcomes.push_back(o); });
    runner.wait();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].ok);
    // An update that found no row is reported with this message, and the worker rolls back the
    // write's own transaction.
    EXPECT_EQ(outcomes[0].errorMessage, QStringLiteral("The record was deleted by another user"));
    EXPECT_EQ(sent(), (QStringList{kUpdate + " V1=GONE RID=AAA1", "ROLLBACK"}));
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    // The record keeps the typed value, so posting again needs no retyping.
    EXPECT_EQ(field("ENAME"), QStringLiteral("GONE"));
    EXPECT_FALSE(ds.writing());

    server.on(kUpdate, Answer::dml(1));
    runner.post(&ds, [&](const RunOutcome& o) { outcomes.push_back(o); });
    runner.wait();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_EQ(ds.state(), OracleDataSet::State::Browse);

    // Refused by a handler: nothing is sent and the record stays being edited.
    ds.setBeforePost([](OracleDataSet&) { return false; });
    server.clearLog();
    set("ENAME", "KEPT");
    runner.post(&ds, [&](const RunOutcome& o) { outcomes.push_back(o); });
    runner.wait();
    ASSERT_EQ(outcomes.size(), 3u);
    // A handler's refusal is not a failure: the outcome is ok though nothing was sent and the
    // record is still in Edit.
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    EXPECT_TRUE(sent().isEmpty());
}
