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
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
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
        for (const char* user : {"APP", "OTHER"})
            sql(QString("create user %1 identified by %1").arg(user));
        // Keys with their own indexes, a foreign key with an index of its name, and plain
        // indexes (one with a name that needs quotes).
        sql("create table APP.M (id number constraint M_PK primary key, code varchar2(5) constraint M_UK unique)");
        sql("create table APP.D (id number, m_id number constraint D_M_FK references APP.M, note varchar2(9))");
        sql("create index APP.D_M_FK on APP.D (m_id)");
        sql("create index APP.D_ID on APP.D (id)");
        sql("create index APP.\"d note\" on APP.D (note)");
        sql("create index APP.M_CODE_ID on APP.M (code, id)");
        sql("create table OTHER.X (a number)");
        sql("create index OTHER.X_A on OTHER.X (a)");
    }

    // The rows of the list as "OWNER.TABLE.INDEX", the current row kept.
    static QStringList listed(TfmSQLUtl* w)
    {
        QStringList rows;
        for (w->quDropIndexes->first(); !w->quDropIndexes->eof(); w->quDropIndexes->next())
            rows << QStringList{w->quDropIndexes->fieldByName("OWNER").asString(),
                                w->quDropIndexes->fieldByName("TABLE_NAME").asString(),
                                w->quDropIndexes->fieldByName("INDEX_NAME").asString()}
                        .join('.');
        w->quDropIndexes->first();
        return rows;
    }
    // The indexes the dictionary holds for the owner.
    QStringList indexesOf(const QString& owner)
    {
        QStringList names;
        for (const QStringList& row :
             rowsOf("select index_name from all_indexes where owner='" + owner + "' order by index_name"))
            names << row[0];
        return names;
    }
    TfmSQLUtl* openList(const QString& owner, const QString& indexFilter = {}, const QString& tableFilter = {})
    {
        auto* w = open<TfmSQLUtl>();
        part<QLineEdit>(w, "edOwner")->setText(owner);
        part<QLineEdit>(w, "edIdxFilter")->setText(indexFilter);
        part<QLineEdit>(w, "edTabFilter")->setText(tableFilter);
        part<QPushButton>(w, "btRefresh")->click();
        return w;
    }
};

TEST_F(SQLUtl, OpensOnAnEmptyPageAndTheMenuShowsTheDropPage)
{
    auto* w = open<TfmSQLUtl>();
    EXPECT_EQ(w->windowTitle(), "SQL-utilities");
    auto* pages = part<QStackedWidget>(w, "pcUtil");
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabNull");
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "SYSTEM") << "the logged-on user";
    auto* drop = w->findChild<QAction*>("mmDropIndexes");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->text(), "Drop indexes");
    EXPECT_EQ(drop->toolTip(), "Drop indexes(not PK or FK)");
    drop->trigger();
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabDropIndexes");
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
    const Case cases[] = {
        // The keys' indexes and the index named as the foreign key are left out.
        {"APP", "", "", {"APP.D.D_ID", "APP.D.d note", "APP.M.M_CODE_ID"}},
        {"APP", "D_", "", {"APP.D.D_ID"}},
        {"APP", "", "M", {"APP.M.M_CODE_ID"}},
        {"APP", "NONE", "", {}},
        {"OTHER", "", "", {"OTHER.X.X_A"}},
    };
    for (const Case& c : cases) {
        auto* w = openList(c.owner, c.indexFilter, c.tableFilter);
        EXPECT_EQ(listed(w), c.rows) << c.owner << " " << c.indexFilter << " " << c.tableFilter;
        w->close();
    }
    // An empty Owner field lists every owner's indexes.
    const QStringList all = listed(openList(""));
    for (const char* row : {"APP.D.D_ID", "APP.M.M_CODE_ID", "OTHER.X.X_A"})
        EXPECT_TRUE(all.contains(row)) << row;
    EXPECT_FALSE(all.contains("APP.M.M_PK"));
}

TEST_F(SQLUtl, DropsEachIndexOfTheListByItsOwnerAndName)
{
    // The owner comes from each row: an empty field drops every owner's listed indexes,
    // names that need quotes included.
    auto* w = openList("", "", "");
    const int before = w->quDropIndexes->recordCount();
    ScriptedMessages answers{Yes};
    statements();
    EXPECT_TRUE(w->btDropClick());
    EXPECT_EQ(answers.texts(), QStringList{"Are you sure"});
    EXPECT_TRUE(statements().contains("drop index \"APP\".\"d note\""));
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_PK", "M_UK"}));
    EXPECT_EQ(indexesOf("OTHER"), QStringList{});
    EXPECT_EQ(w->quDropIndexes->recordCount(), before) << "the list is not read again";
}

TEST_F(SQLUtl, AFailingDropStopsTheRunWithItsName)
{
    auto* w = openList("APP");
    server->hooks().faults.push_back({QRegularExpression("\"d note\""), 1, 1418, {}});
    ScriptedMessages answers{Yes, OK};
    EXPECT_FALSE(w->btDropClick());
    EXPECT_EQ(answers.texts(), (QStringList{"Are you sure", "ERROR ON DELETING INDEX :d note"}));
    // D_ID went before it; M_CODE_ID after it is left.
    EXPECT_EQ(indexesOf("APP"), (QStringList{"D_M_FK", "M_CODE_ID", "M_PK", "M_UK", "d note"}));
}

TEST_F(SQLUtl, NothingIsDroppedWithoutYes)
{
    auto* w = openList("APP");
    ScriptedMessages answers{No};
    EXPECT_FALSE(w->btDropClick());
    EXPECT_EQ(indexesOf("APP").size(), 6);
}

TEST_F(SQLUtl, AnOpenTransactionOfTheSessionIsAskedAbout)
{
    sql("create table APP.T (a number)");
    auto* w = openList("APP", "D_");
    sql("insert into APP.T values (1)");
    ASSERT_TRUE(main->osOracle->inTransaction());
    {
        ScriptedMessages answers{Yes, No};
        EXPECT_FALSE(w->btDropClick());
        EXPECT_EQ(answers.texts()[1], w->nizVTrans);
        EXPECT_TRUE(main->osOracle->inTransaction()) << "refused: the transaction stays open";
        EXPECT_TRUE(indexesOf("APP").contains("D_ID"));
    }
    ScriptedMessages answers{Yes, Yes};
    EXPECT_TRUE(w->btDropClick());
    EXPECT_FALSE(indexesOf("APP").contains("D_ID"));
    EXPECT_EQ(rowsOf("select count(*) from APP.T"), QList<QStringList>{{"1"}}) << "the drop committed the row";
}

TEST(SQLUtlLogic, DropStatementQuotesOwnerAndName)
{
    EXPECT_EQ(sqlutl::dropIndexStatement("APP", "IX"), "drop index \"APP\".\"IX\"");
    EXPECT_EQ(sqlutl::dropIndexStatement("a b", "x\"y"), "drop index \"a b\".\"x\"\"y\"");
}

}  // namespace
