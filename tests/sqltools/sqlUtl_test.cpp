// The SQL utilities window against the simulated server: the list of the indexes that
// support no constraint, and their drop.
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "sqltools/sqlUtl.h"
#include "sqltools/sqlutllogic.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/textops.h"
#include "support/scriptedmessages.h"
#include "support/window/awkwardnames.h"
#include "support/window/windowfixture.h"

namespace {

using platform::mr::No;
using platform::mr::OK;
using platform::mr::Yes;
using testsupport::ScriptedMessages;

class SQLUtl : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Each user's password is its own name; APP gets the objects the list and the drops work
        // on, OTHER only the one index that no drop of APP may reach.
        for (const char* user : {"APP", "OTHER"})
            sql(QString("create user %1 identified by %1").arg(user));
        // Keys with their own indexes, a foreign key with an index of its name, and plain
        // indexes (one with a name that needs quotes).
        sql("create table APP.M (id number constraint M_PK primary key, code varchar2(5) constraint M_UK unique)");
        // D_M_FK references M's primary key and has no index of its own; the index made next for
        // it takes the constraint's name.
        sql("create table APP.D (id number, m_id number constraint D_M_FK references APP.M, note varchar2(9))");
        sql("create index APP.D_M_FK on APP.D (m_id)");
        // D_ID, "d note" and M_CODE_ID are the three plain indexes of APP, so the list of APP
        // holds three rows and the drop question counts three.
        sql("create index APP.D_ID on APP.D (id)");
        sql("create index APP.\"d note\" on APP.D (note)");
        // M_CODE_ID covers M's columns, key columns among them, yet supports no constraint and is
        // listed.
        sql("create index APP.M_CODE_ID on APP.M (code, id)");
        sql("create table OTHER.X (a number)");
        // X_A is OTHER's only index, listed for OTHER and left by every drop of APP.
        sql("create index OTHER.X_A on OTHER.X (a)");
        // A key enforced by an index of another name: the index is the key's.
        sql("create table APP.U (a number)");
        // U_IX exists before U_KEY and is handed to it, so the key's index has a name unlike the
        // key's; the list must still leave it out, and the drops keep it.
        sql("create unique index APP.U_IX on APP.U (a)");
        sql("alter table APP.U add constraint U_KEY unique (a) using index APP.U_IX");
    }

    // The rows of the list as "OWNER.TABLE.INDEX", the current row kept.
    static QStringList listed(TfmSQLUtl* w)
    {
        QStringList rows;
        // The walk moves the dataset's cursor through every row and ends past the last.
        for (w->quDropIndexes->first(); !w->quDropIndexes->eof(); w->quDropIndexes->next())
            rows << QStringList{w->quDropIndexes->fieldByName("OWNER").asString(),
                                w->quDropIndexes->fieldByName("TABLE_NAME").asString(),
                                w->quDropIndexes->fieldByName("INDEX_NAME").asString()}
                        .join('.');
        // Back to the first row, since the walk left the dataset at its end.
        w->quDropIndexes->first();
        return rows;
    }
    // The indexes the dictionary holds for the owner.
    QStringList indexesOf(const QString& owner)
    {
        QStringList names;
        // Ordered by index name, so the upper-case names come before "d note", as in {"D_M_FK",
        // "M_CODE_ID", "M_PK", "M_UK", "U_IX", "d note"}.
        for (const QStringList& row :
             rowsOf("select index_name from all_indexes where owner='" + owner + "' order by index_name"))
            names << row[0];
        return names;
    }
    // Fills the three fields, clicks Refresh and waits for the window's steps to end; an empty
    // filter leaves its field blank.
    TfmSQLUtl* openList(const QString& owner, const QString& indexFilter = {}, const QString& tableFilter = {})
    {
        auto* w = open<TfmSQLUtl>();
        part<QLineEdit>(w, "edOwner")->setText(owner);
        part<QLineEdit>(w, "edIdxFilter")->setText(indexFilter);
        part<QLineEdit>(w, "edTabFilter")->setText(tableFilter);
        part<QPushButton>(w, "btRefresh")->click();
        // A check that does not stop the test, so the window is returned even when the steps did
        // not end.
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }
};

TEST_F(SQLUtl, OpensOnAnEmptyPageAndTheMenuShowsTheDropPage)
{
    auto* w = open<TfmSQLUtl>();
    EXPECT_EQ(w->windowTitle(), "SQL-utilities");
    auto* pages = part<QStackedWidget>(w, "pcUtil");
    // The window opens on its empty page; the drop page comes only from the menu.
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabNull");
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "SYSTEM") << "the logged-on user";
    auto* drop = w->findChild<QAction*>("mmDropIndexes");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->text(), "Drop indexes");
    EXPECT_EQ(drop->toolTip(), "Drop indexes(not PK or FK)");
    drop->trigger();
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabDropIndexes");
    // After the switch, Refresh is the page's default button.
    EXPECT_TRUE(part<QPushButton>(w, "btRefresh")->isDefault());
}

TEST_F(SQLUtl, ListsTheIndexesThatSupportNoConstraint)
{
    struct Case {
        const char* owner;
        const char* indexFilter;
        const char* tableFilter;
        QStringList rows;
    };
    // Each case lists the rows in the order the list gives them; with "D_", D_ID is the only row,
    // because D_M_FK is the foreign key's index and "d note" is lower case.
    const Case cases[] = {
        // The keys' indexes (U_IX under another name) and the index named as the foreign
        // key are left out.
        {"APP", "", "", {"APP.D.D_ID", "APP.D.d note", "APP.M.M_CODE_ID"}},
        {"APP", "D_", "", {"APP.D.D_ID"}},
        {"APP", "", "M", {"APP.M.M_CODE_ID"}},
        {"APP", "NONE", "", {}},
        {"OTHER", "", "", {"OTHER.X.X_A"}},
    };
    for (const Case& c : cases) {
        auto* w = openList(c.owner, c.indexFilter, c.tableFilter);
        EXPECT_EQ(listed(w), c.rows) << c.owner << " " << c.indexFilter << " " << c.tableFilter;
        // Each case closes its window before the next one opens its own.
        w->close();
    }
    // An empty Owner field lists every owner's indexes.
    const QStringList all = listed(openList(""));
    for (const char* row : {"APP.D.D_ID", "APP.M.M_CODE_ID", "OTHER.X.X_A"})
        EXPECT_TRUE(all.contains(row)) << row;
    // The primary key's index stays out of the list even with no owner given.
    EXPECT_FALSE(all.contains("APP.M.M_PK"));
}

TEST_F(SQLUtl, DropsTheListedIndexesOfTheOwnerByName)
{
    auto* w = openList("APP", "", "");
    const int before = w->quDropIndexes->recordCount();
    ScriptedMessages answers{Yes};
    // Read once before the drop so that the check below finds the drop's statements.
    statements();
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(w->dropped());
    // One question for the whole run, with the count of rows listed.
    EXPECT_EQ(answers.texts(), QStringList{"Are you sure\n\n3 indexes of APP will be dropped."});
    // The lower-case name goes out quoted and qualified by its owner.
    EXPECT_TRUE(statements().contains("drop index APP.\"d note\""));
    // Of APP's seven indexes the three listed went; the keys' indexes and the one named like the
    // foreign key stay.
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_PK", "M_UK", "U_IX"}));
    EXPECT_EQ(indexesOf("OTHER"), QStringList{"X_A"});
    // The drop leaves the list as it was and does not read it again.
    EXPECT_EQ(w->quDropIndexes->recordCount(), before) << "the list is not read again";
}

TEST_F(SQLUtl, EachDropReachesTheListedIndexAndNoOther)
{
    // An index for each name that needs quotes on AWK.T; on AWK.KEEP the indexes that the
    // names would reach written without quotes.
    sql("create user AWK identified by AWK");
    const std::vector<testsupport::AwkwardName>& names = testsupport::awkwardNames();
    QStringList columns;
    // One column per awkward name, so each index has a column of its own.
    for (size_t i = 0; i < names.size(); ++i)
        columns << QString("c%1 number").arg(i);
    sql("create table AWK.T (" + columns.join(", ") + ")");
    sql("create table AWK.KEEP (" + columns.join(", ") + ")");
    QStringList kept = testsupport::awkwardObjects();
    for (size_t i = 0; i < names.size(); ++i) {
        sql(QString("create index AWK.%1 on AWK.T (c%2)").arg(shell::sqlName(names[i].name)).arg(i));
        // KEEP gets no index whose name is already taken on T, so the two sets do not clash.
        kept.removeOne(names[i].name);
    }
    // Each remaining object name gets an index on KEEP, written with the same quoting as T's.
    for (qsizetype i = 0; i < kept.size(); ++i)
        sql(QString("create index AWK.%1 on AWK.KEEP (c%2)").arg(shell::sqlName(kept[i])).arg(i));
    // Sorted to match the ordered list that indexesOf returns.
    kept.sort();
    // The table filter "T" does not match KEEP, so only T's indexes are listed.
    auto* w = openList("AWK", "", "T");
    // One row per awkward name: no name was lost or merged by the quoting.
    ASSERT_EQ(w->quDropIndexes->recordCount(), int(names.size()));
    ScriptedMessages answers{Yes};
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(w->dropped());
    EXPECT_EQ(answers.texts(), QStringList{QString("Are you sure\n\n%1 indexes of AWK will be dropped.")
                                               .arg(names.size())});
    EXPECT_EQ(indexesOf("AWK"), kept) << "every index of T went, the ones of KEEP stay";
}

TEST_F(SQLUtl, NoOwnerNoDrop)
{
    // The list of every owner: the drop refuses without a question.
    auto* w = openList("");
    {
        // A single OK answers the refusal; a question would need a second answer.
        ScriptedMessages answers{OK};
        statements();
        w->btDropClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_FALSE(w->dropped());
        EXPECT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("Owner is empty")) << answers.texts()[0].toStdString();
        // The refusal comes before any statement reaches the server.
        EXPECT_TRUE(statements().isEmpty());
    }
    // A list of APP with OTHER typed since: OTHER's indexes are not listed, APP's are
    // not the field's.
    w = openList("APP");
    // The owner is changed after the list was read, so the listed rows are not the field's
    // owner's.
    part<QLineEdit>(w, "edOwner")->setText("OTHER");
    ScriptedMessages answers{OK};
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->dropped());
    EXPECT_EQ(answers.texts(), QStringList{"No index of OTHER is listed: refresh the list."});
    // All seven indexes of APP are still there.
    EXPECT_EQ(indexesOf("APP").size(), 7);
    EXPECT_EQ(indexesOf("OTHER"), QStringList{"X_A"});
}

TEST_F(SQLUtl, AFailingDropStopsTheRunWithItsName)
{
    auto* w = openList("APP");
    // The server fails the statement that names "d note"; the other drops go through.
    server->hooks().faults.push_back({QRegularExpression("\"d note\""), 1, 1418, {}});
    // Yes answers the question and OK answers the error that stops the run.
    ScriptedMessages answers{Yes, OK};
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->dropped());
    EXPECT_EQ(answers.texts(), (QStringList{"Are you sure\n\n3 indexes of APP will be dropped.",
                                            "ERROR ON DELETING INDEX :d note"}));
    // D_ID went before it; M_CODE_ID after it is left.
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_CODE_ID", "M_PK", "M_UK", "U_IX", "d note"}));
}

// The drops run on the worker: while the server holds one the window answers, its
// current row is the index being dropped and Refresh and Drop wait; Escape breaks the
// drop under way and drops no further index.
TEST_F(SQLUtl, EscapeStopsTheDropsWhileTheWindowAnswers)
{
    auto* w = openList("APP");
    w->show();
    // The window must be active for the clicks and keys below to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* grid = part<QTableView>(w, "dbgDropIndexes");
    // The server holds this drop until the block is lifted, so the run stays on the second index.
    blockStatements("drop index APP.\"d note\"");
    ScriptedMessages answers{Yes, OK};
    QTest::mouseClick(part<QPushButton>(w, "btDrop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("drop index APP.\"d note\""); }, 10000));
    EXPECT_EQ(w->quDropIndexes->fieldByName("INDEX_NAME").asString(), "d note");
    // Row 1 is the second row, "d note", after D_ID.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_FALSE(part<QPushButton>(w, "btDrop")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(w, "btRefresh")->isEnabled());
    // Typing while the server holds the drop shows the window still answers.
    QTest::mouseClick(part<QLineEdit>(w, "edIdxFilter"), Qt::LeftButton);
    QTest::keyClicks(part<QLineEdit>(w, "edIdxFilter"), "M");
    EXPECT_EQ(part<QLineEdit>(w, "edIdxFilter")->text(), "M");

    QTest::keyClick(part<QLineEdit>(w, "edIdxFilter"), Qt::Key_Escape);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->dropped());
    // The broken drop is reported like a failed one, as the run's second message.
    EXPECT_EQ(answers.texts().value(1), "ERROR ON DELETING INDEX :d note");
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_CODE_ID", "M_PK", "M_UK", "U_IX", "d note"}));
    // Once the run ends, Drop is enabled again.
    EXPECT_TRUE(part<QPushButton>(w, "btDrop")->isEnabled());
}

// Closing the window mid-drop breaks the drop under way: the session is free at once and
// no later index goes.
TEST_F(SQLUtl, ClosingBreaksTheDropUnderWay)
{
    // QPointer turns null when the window is deleted, which the wait below relies on.
    QPointer<TfmSQLUtl> w = openList("APP");
    blockStatements("drop index APP.\"d note\"");
    ScriptedMessages answers{Yes};
    w->btDropClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("drop index APP.\"d note\""); }, 10000));
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isNull(); }, 5000));
    // Only the question was shown: a run broken by closing shows no error.
    EXPECT_EQ(answers.texts().size(), 1) << "a run the user left reports nothing";
    // The block now names a statement that is never sent, so the session's statements run again.
    blockStatements("no statement holds this");
    // This statement goes through at once, so the session was freed when the window closed.
    sql("create table APP.AFTER_CLOSE (a number)");
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_CODE_ID", "M_PK", "M_UK", "U_IX", "d note"}));
}

TEST_F(SQLUtl, NothingIsDroppedWithoutYes)
{
    auto* w = openList("APP");
    ScriptedMessages answers{No};
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->dropped());
    EXPECT_EQ(indexesOf("APP").size(), 7);
}

TEST_F(SQLUtl, AnOpenTransactionOfTheSessionIsAskedAbout)
{
    sql("create table APP.T (a number)");
    // With the filter "D_" only D_ID is listed.
    auto* w = openList("APP", "D_");
    // The insert leaves the session with an open transaction before the drop.
    sql("insert into APP.T values (1)");
    ASSERT_TRUE(main->osOracle->inTransaction());
    {
        // Yes to the drop question, No to the question about the open transaction.
        ScriptedMessages answers{Yes, No};
        w->btDropClick();
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_FALSE(w->dropped());
        EXPECT_EQ(answers.texts()[1], w->nizVTrans);
        EXPECT_TRUE(main->osOracle->inTransaction()) << "refused: the transaction stays open";
        EXPECT_TRUE(indexesOf("APP").contains("D_ID"));
    }
    // Yes to both questions: the drop goes on.
    ScriptedMessages answers{Yes, Yes};
    w->btDropClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(w->dropped());
    EXPECT_FALSE(indexesOf("APP").contains("D_ID"));
    // The inserted row is still there after the drop.
    EXPECT_EQ(rowsOf("select count(*) from APP.T"), QList<QStringList>{{"1"}}) << "the drop committed the row";
}

TEST(SQLUtlLogic, DropStatementQuotesOwnerAndName)
{
    // A plain name goes out as written; a name with a blank or a quote is quoted, and its inner
    // quote doubled.
    EXPECT_EQ(sqlutl::dropIndexStatement("APP", "IX"), "drop index APP.IX");
    EXPECT_EQ(sqlutl::dropIndexStatement("a b", "x\"y"), "drop index \"a b\".\"x\"\"y\"");
    // One index gives the singular "index"; the other tests' counts of three give "indexes".
    EXPECT_EQ(sqlutl::dropQuestion(1, "APP"), "Are you sure\n\n1 index of APP will be dropped.");
}

}  // namespace
