/*
 * Tests that a detail OracleDataSet, linked to a master through its DEPTNO and LOC fields, is
 * queried again as the master's current record changes. The fixture answers the dept query with
 * three rows and the emp query with one row, and SetUp opens the master before the detail. Each
 * test reads the fake server's log through detailQueries to see which master keys the detail was
 * queried with. The tests cover when a move causes a new query, closing and reopening, a single
 * requery after disabled controls, keys copied into inserts, and cached changes sent before a
 * requery or kept on failure. They also cover the follower path, where the detail query runs in
 * separate prepare, run and finish steps.
 */
#include "fixture.h"
#include "oracle/oracledataset.h"
#include "support/qtprint.h"

using fake::Answer;

namespace {

const QString kDept = QStringLiteral("select deptno, loc, dname from dept");
// The detail binds :DEPTNO and :LOC, but only DEPTNO is declared at 32; the test at 60 still reads
// a LOC variable holding the master's text.
const QString kEmp = QStringLiteral("select e.*, e.rowid from emp e where deptno = :DEPTNO and loc = :LOC");

}  // namespace

class MasterDetailTest : public FakeSessionTest {
protected:
    void SetUp() override
    {
        FakeSessionTest::SetUp();
        // Rows two and three share the key 20/DALLAS, so moving between them must not query the
        // detail again.
        server.on(kDept, Answer::query({fake::column("DEPTNO", ora::Type::Number), fake::column("LOC"), fake::column("DNAME")},
                                       {{fake::num(10), fake::text("NY"), fake::text("ACCOUNTING")},
                                        {fake::num(20), fake::text("DALLAS"), fake::text("RESEARCH")},
                                        {fake::num(20), fake::text("DALLAS"), fake::text("SAME KEY")}}));
        // Owner SCOTT, table EMP and the ROWID column give the detail what it needs to build
        // "UPDATE SCOTT.EMP ... WHERE ROWID = :RID" for cached changes.
        server.on(kEmp, Answer::query({fake::tableColumn("ENAME", ora::Type::Varchar2, "SCOTT", "EMP"),
                                       fake::tableColumn("DEPTNO", ora::Type::Number, "SCOTT", "EMP"),
                                       fake::tableColumn("ROWID", ora::Type::Rowid, "SCOTT", "EMP", "ROWID")},
                                      {{fake::text("SMITH"), fake::num(10), fake::text("AAA1")}}));
        master.setSession(&session);
        master.setSql(kDept);
        detail.setSession(&session);
        detail.setSql(kEmp);
        detail.declareVariable(QStringLiteral("DEPTNO"), VariableType::Integer);
        // Key fields are listed separated by ';'. Because the master is opened first,
        // detail.open() at 36 queries for the master's first record, 10/NY.
        detail.setMaster(&master);
        detail.setMasterFields(QStringLiteral("DEPTNO;LOC"));
        master.open();
        detail.open();
    }

    // The master values the detail was queried with, in order.
    QStringList detailQueries() const
    {
        QStringList out;
        // Keeps only the emp statements and formats each one's binds as "deptno/loc", e.g.
        // "10/NY".
        for (const fake::Executed& e : server.log())
            if (e.sql == kEmp)
                out.append(QString::number(e.bind(QStringLiteral("deptno")).asInteger()) + '/'
                           + e.bind(QStringLiteral("loc")).asText());
        return out;
    }

    OracleDataSet master;
    OracleDataSet detail;
};

TEST_F(MasterDetailTest, TheDetailFollowsTheMastersCurrentRecord)
{
    master.next();
    master.next();  // the same key: no new query
    master.first();
    // The SetUp open gives 10/NY, the first next gives 20/DALLAS, the second next adds nothing,
    // and first() goes back to 10/NY.
    EXPECT_EQ(detailQueries(), (QStringList{"10/NY", "20/DALLAS", "10/NY"}));
    EXPECT_EQ(detail.getVariable(QStringLiteral("LOC")).asText(), QStringLiteral("NY"));
}

TEST_F(MasterDetailTest, TheDetailFollowsTheMasterClosingAndOpeningUntilItIsClosed)
{
    // Closing the master closes the detail, and reopening the master reopens it.
    master.close();
    EXPECT_FALSE(detail.isActive());
    master.open();
    EXPECT_TRUE(detail.isActive());
    // Once the detail is closed on its own, it stops following. Neither next nor refresh queries
    // it, so the log holds only the SetUp open and the reopen at 67.
    detail.close();
    master.next();
    master.refresh();
    EXPECT_FALSE(detail.isActive());
    EXPECT_EQ(detailQueries(), (QStringList{"10/NY", "10/NY"}));
}

TEST_F(MasterDetailTest, LongLoopsOverTheMasterRequeryTheDetailOnceAtTheEnd)
{
    // While controls are disabled, the walk over all three rows queries nothing, so the single
    // entry is the SetUp open. enableControls then runs one query, for the record reached last
    // (20/DALLAS).
    master.disableControls();
    while (master.next()) {
    }
    EXPECT_EQ(detailQueries().size(), 1);
    master.enableControls();
    EXPECT_EQ(detailQueries(), (QStringList{"10/NY", "20/DALLAS"}));
}

TEST_F(MasterDetailTest, NewDetailRecordsTakeTheMastersKey)
{
    // With DEPTNO as the only key, insert copies the master's current DEPTNO (20 after next) into
    // the new detail record.
    detail.setMasterFields(QStringLiteral("DEPTNO"));
    master.next();
    detail.insert();
    EXPECT_EQ(detail.fieldByName(QStringLiteral("DEPTNO")).asInteger(), 20);
    detail.cancel();
    // After the link is removed, first() queries nothing, so two entries remain: the SetUp open
    // and the query from next at 89.
    detail.setMaster(nullptr);
    master.first();
    EXPECT_EQ(detailQueries().size(), 2);
}

TEST_F(MasterDetailTest, CachedChangesOfTheDetailAreSentBeforeItFollowsTheMaster)
{
    const QString update = QStringLiteral("UPDATE SCOTT.EMP SET ENAME = :V1 WHERE ROWID = :RID");
    detail.setCachedUpdates(true);
    detail.fieldByName(QStringLiteral("ENAME")).setAsString(QStringLiteral("JONES"));
    // Clears the log so that sent holds only what master.next() causes.
    server.clearLog();
    master.next();
    // The change goes first, into the open transaction (no commit), then the new query.
    const QStringList sent = server.statements();
    ASSERT_EQ(sent.size(), 2) << sent.join('\n').toStdString();
    EXPECT_EQ(sent[0], update);
    EXPECT_EQ(sent[1], kEmp);
    EXPECT_TRUE(session.inTransaction());
    EXPECT_FALSE(detail.updatesPending());
}

TEST_F(MasterDetailTest, ADetailWhoseChangesCannotBeSentKeepsThemAndItsRows)
{
    // Makes the detail's pending UPDATE fail with a unique-constraint error.
    server.on(QStringLiteral("UPDATE SCOTT.EMP SET ENAME = :V1 WHERE ROWID = :RID"),
              Answer::fails(1, QStringLiteral("ORA-00001: unique constraint (SCOTT.EMP_UK) violated")));
    detail.setCachedUpdates(true);
    detail.fieldByName(QStringLiteral("ENAME")).setAsString(QStringLiteral("JONES"));
    // The error comes out of master.next(); the detail stays open and keeps both its pending
    // change and the edited value.
    EXPECT_THROW(master.next(), ora::OracleError);
    EXPECT_TRUE(detail.isActive());
    EXPECT_TRUE(detail.updatesPending());
    EXPECT_EQ(detail.fieldByName(QStringLiteral("ENAME")).asString(), QStringLiteral("JONES"));
}

// A window's follower: the detail is queried when its turn comes, for the record the
// master is on then; rows read for a record the master has left are never shown.
TEST_F(MasterDetailTest, AFollowedDetailIsReadForTheRecordTheMasterIsOnWhenItsTurnComes)
{
    int asked = 0;
    // With a follower set, each master move calls the callback instead of querying, and the detail
    // waits (awaitsMaster). asked counts the calls.
    detail.setFollower([&](OracleDataSet& d) {
        EXPECT_EQ(&d, &detail);
        ++asked;
    });
    server.clearLog();
    master.next();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(detail.isActive());
    EXPECT_TRUE(detail.awaitsMaster());
    EXPECT_TRUE(detailQueries().isEmpty()) << "nothing is queried on the spot";

    // Its turn: the query runs for DALLAS while the master goes back to NY.
    OracleDataSet::OpenResult late = OracleDataSet::runOpen(detail.prepareOpen());
    // prepareOpen took the master's record at that moment (DALLAS). onMastersRecord stays true
    // until the master moves.
    EXPECT_TRUE(detail.onMastersRecord());
    master.first();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(detail.onMastersRecord());
    // The rows were read for DALLAS, but the master is on NY now. finishOpen drops them, calls the
    // follower again (asked 3) and waits once more.
    detail.finishOpen(late);
    EXPECT_FALSE(detail.isActive()) << "the rows of a record left are dropped";
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(detail.awaitsMaster());

    // The next turn reads NY; the rows stay while the master stays.
    OracleDataSet::OpenResult now = OracleDataSet::runOpen(detail.prepareOpen());
    // This time the master has not moved since prepareOpen, so the rows are kept.
    detail.finishOpen(now);
    ASSERT_TRUE(detail.isActive());
    EXPECT_TRUE(detail.onMastersRecord());
    EXPECT_EQ(detail.fieldByName(QStringLiteral("ENAME")).asString(), QStringLiteral("SMITH"));
    EXPECT_EQ(detailQueries(), (QStringList{"20/DALLAS", "10/NY"}));

    // A master that closes takes the detail with it; nothing waits.
    master.close();
    // Closing the master clears the wait without calling the follower.
    EXPECT_FALSE(detail.isActive());
    EXPECT_FALSE(detail.awaitsMaster());
    EXPECT_EQ(asked, 3);
}
