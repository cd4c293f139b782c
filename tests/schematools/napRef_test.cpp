// The disabled-foreign-keys window against the simulated server: the list of one owner
// and of every owner, the orphan query of a two-column, a one-column and a cross-schema
// key, the query run and copied, Enable with and without orphans.
#include "schematools/napRef.h"

#include "oracle/oracledataset.h"
#include "support/scriptedmessages.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>
#include <optional>

#include "shell/textops.h"
#include "support/window/awkwardnames.h"
#include "support/window/sessionholder.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// Sets up three disabled foreign keys: the two-column DR_C_FK in SYSTEM, DR_X_FK from SYSTEM to a
// parent in DR_OTHER, and DR_Y_FK owned by DR_OTHER; each key is disabled before its rows go in,
// so orphans can be stored.
class DisRef : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The tests expect edUser to show SYSTEM, not this owner.
        main->currOwner = "VLMR";  // any owner: the window starts with the connected user
        // Parent rows (1,1) and (2,2).
        sql("create table SYSTEM.DR_P (a number, b number, constraint DR_P_PK primary key (a, b))");
        sql("insert into SYSTEM.DR_P values (1, 1)");
        sql("insert into SYSTEM.DR_P values (2, 2)");
        sql("create table SYSTEM.DR_C (x number, pa number, pb number, constraint DR_C_FK foreign key (pa, pb) "
            "references SYSTEM.DR_P (a, b))");
        // Disabled first, so the orphan row below can be inserted.
        sql("alter table SYSTEM.DR_C disable constraint DR_C_FK");
        // Rows as x, pa, pb: only x=2 with (3,3) has no parent; x=3 and x=4 each hold a NULL in a
        // key column and x=1 and x=5 have parents, so the orphan query should return the single
        // row x=2.
        for (const char* values : {"1, 1, 1", "2, 3, 3", "3, null, 5", "4, 4, null", "5, 2, 2"})
            sql(QString("insert into SYSTEM.DR_C values (%1)").arg(values));
        // A key whose parent lives in another schema.
        sql("create user DR_OTHER identified by DR_OTHER");
        sql("create table DR_OTHER.DR_Q (id number constraint DR_Q_KEY primary key)");
        sql("insert into DR_OTHER.DR_Q values (10)");
        // Without this right SYSTEM could not create a foreign key to DR_OTHER's table.
        sql("grant references on DR_OTHER.DR_Q to SYSTEM");
        sql("create table SYSTEM.DR_X (qid number constraint DR_X_FK references DR_OTHER.DR_Q (id))");
        sql("alter table SYSTEM.DR_X disable constraint DR_X_FK");
        // 10 has a parent and 11 does not, so DR_X_FK has one orphan.
        sql("insert into SYSTEM.DR_X values (10)");
        sql("insert into SYSTEM.DR_X values (11)");
        // A disabled key of another owner.
        sql("create table DR_OTHER.DR_Y (qid number constraint DR_Y_FK references DR_OTHER.DR_Q (id))");
        sql("alter table DR_OTHER.DR_Y disable constraint DR_Y_FK");
        // Commits so the rows and keys are seen by any other session the window reads through.
        sql("commit");
    }
    // Puts the list on the key's row; false when it is not listed.
    static bool select(TfmDisRef* w, const QString& constraint)
    {
        // Walks the window's list of disabled keys; on the match buildOrphanQuery works on the
        // current row and stepsEnded waits for the worker's reads.
        for (w->quConsNap->first(); !w->quConsNap->eof(); w->quConsNap->next())
            if (w->quConsNap->fieldByName("CONSTRAINT_NAME").asString() == constraint) {
                w->buildOrphanQuery();
                return stepsEnded(w);
            }
        return false;
    }
    // Reads every listed key name, leaving the list's cursor past its end.
    static QStringList listed(TfmDisRef* w)
    {
        QStringList names;
        for (w->quConsNap->first(); !w->quConsNap->eof(); w->quConsNap->next())
            names << w->quConsNap->fieldByName("CONSTRAINT_NAME").asString();
        return names;
    }
};

TEST_F(DisRef, ATwoColumnKeyFindsOnlyTheRowsWithoutParent)
{
    auto* w = open<TfmDisRef>();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "SYSTEM");
    EXPECT_TRUE(listed(w).contains("DR_C_FK"));
    EXPECT_FALSE(listed(w).contains("DR_Y_FK")) << "another owner's key";
    ASSERT_TRUE(select(w, "DR_C_FK"));
    EXPECT_EQ(part<QLabel>(w, "laTabela")->text(), "SYSTEM.DR_C");
    // The child's key columns, each followed by a blank and the list led by one.
    EXPECT_EQ(part<QLabel>(w, "laKolone")->text(), " PA PB ");
    // Each child column must be non-NULL and the subquery pairs parent and child columns by
    // position.
    EXPECT_EQ(w->orphanQueryText(), "select * from SYSTEM.DR_C tbl  where PA is not null and PB is not null and not "
                                    "exists   (select * from SYSTEM.DR_P where  A=tbl.PA and B=tbl.PB)");
    EXPECT_TRUE(part<QTableView>(w, "dbgNapake")->isHidden());
    w->btNapakeClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(part<QTableView>(w, "dbgNapake")->isHidden());
    // Only x=2 has no parent; the rows holding a NULL are left out.
    ASSERT_EQ(part<QTableView>(w, "dbgNapake")->model()->rowCount(), 1) << "a NULL in any key column is no orphan";
    EXPECT_EQ(part<QTableView>(w, "dbgNapake")->model()->index(0, 0).data().toString(), "2");
    // Capture puts the same query text on the clipboard.
    w->spCaptureClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w->orphanQueryText());
}

// Keys, tables and columns of any name: the orphan query reads the key's own tables and
// Enable switches on exactly the key of its row.
TEST_F(DisRef, KeysOfAnyNameAreQueriedAndEnabledByTheirNames)
{
    // For each awkward name x: a parent table x with primary key "x PK", and a child "x C" whose
    // foreign key is named x, holding one row with a parent and one orphan numbered 100 plus the
    // name's place in the list.
    sql("create user QT identified by QT");
    const QStringList all = testsupport::awkwardObjects();
    for (const QString& x : all) {
        const QString parent = "QT." + shell::sqlName(x);
        const QString child = "QT." + shell::sqlName(x + " C");
        sql(QString("create table %1 (\"Id\" number constraint %2 primary key)").arg(parent, shell::sqlName(x + " PK")));
        sql(QString("insert into %1 values (1)").arg(parent));
        sql(QString("create table %1 (\"Ref Id\" number constraint %2 references %3)").arg(child, shell::sqlName(x), parent));
        sql(QString("alter table %1 disable constraint %2").arg(child, shell::sqlName(x)));
        sql(QString("insert into %1 values (1)").arg(child));
        sql(QString("insert into %1 values (%2)").arg(child).arg(100 + all.indexOf(x)));
    }
    sql("commit");
    // Names of QT's disabled constraints, read from the dictionary independently of the window.
    auto disabled = [this] {
        QStringList names;
        for (const QStringList& r :
             rowsOf("select constraint_name from dba_constraints where owner = 'QT' and status = 'DISABLED' order by 1"))
            names << r[0];
        return names;
    };
    auto* w = open<TfmDisRef>();
    ASSERT_TRUE(stepsEnded(w));
    // Typing the owner and refreshing reads that owner's keys instead of the connected user's.
    part<QLineEdit>(w, "edUser")->setText("QT");
    w->btRefrNapClick();
    ASSERT_TRUE(stepsEnded(w));
    QStringList left = disabled();
    for (const testsupport::AwkwardName& n : testsupport::awkwardNames()) {
        SCOPED_TRACE(n.label);
        ASSERT_TRUE(select(w, n.name));
        EXPECT_EQ(part<QLabel>(w, "laTabela")->text(), "QT." + n.name + " C");
        w->btNapakeClick();
        ASSERT_TRUE(stepsEnded(w));
        // Exactly the orphan of this key, found through its own quoted names.
        ASSERT_EQ(part<QTableView>(w, "dbgNapake")->model()->rowCount(), 1) << w->orphanQueryText().toStdString();
        EXPECT_EQ(part<QTableView>(w, "dbgNapake")->model()->index(0, 0).data().toString(), QString::number(100 + all.indexOf(n.name)));
        // Deleting the orphan lets Enable succeed.
        sql(QString("delete QT.%1 where \"Ref Id\" > 1").arg(shell::sqlName(n.name + " C")));
        sql("commit");
        // The row is chosen again before Enable, which acts on the row the list is on.
        ASSERT_TRUE(select(w, n.name));
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        left.removeOne(n.name);
        // Only this key leaves the disabled ones; keys of other names are untouched.
        EXPECT_EQ(disabled(), left);
    }
}

TEST_F(DisRef, ACrossSchemaKeyReadsItsParentInTheParentsSchema)
{
    auto* w = open<TfmDisRef>();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(select(w, "DR_X_FK"));
    // The parent is read in DR_OTHER, the key's parent schema, not in the child's SYSTEM.
    EXPECT_EQ(w->orphanQueryText(), "select * from SYSTEM.DR_X tbl  where QID is not null and not exists   (select * "
                                    "from DR_OTHER.DR_Q where  ID=tbl.QID)");
    w->btNapakeClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(part<QTableView>(w, "dbgNapake")->model()->rowCount(), 1);
    // Only 11 has no parent.
    EXPECT_EQ(part<QTableView>(w, "dbgNapake")->model()->index(0, 0).data().toString(), "11");
}

TEST_F(DisRef, AnEmptyOwnerListsEveryOwnersKeysEachInItsOwnSchema)
{
    // With no current owner the field stays empty and every owner's disabled keys are listed.
    main->currOwner.clear();
    auto* w = open<TfmDisRef>();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(part<QLineEdit>(w, "edUser")->text().isEmpty());
    const QStringList names = listed(w);
    EXPECT_TRUE(names.contains("DR_C_FK"));
    EXPECT_TRUE(names.contains("DR_Y_FK"));
    ASSERT_TRUE(select(w, "DR_Y_FK"));
    // The key's table is shown with its own owner, DR_OTHER.
    EXPECT_EQ(part<QLabel>(w, "laTabela")->text(), "DR_OTHER.DR_Y");
    ScriptedMessages answers;
    w->btNapakeClick();
    ASSERT_TRUE(stepsEnded(w));
    // DR_Y holds no rows, so there are no orphans.
    EXPECT_EQ(part<QTableView>(w, "dbgNapake")->model()->rowCount(), 0);
}

TEST_F(DisRef, EnableFailsWhileOrphansRemain)
{
    auto* w = open<TfmDisRef>();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(select(w, "DR_C_FK"));
    {
        // Answers the one error message the failed Enable shows.
        ScriptedMessages answers{1};
        w->btEnableClick();
        ASSERT_TRUE(stepsEnded(w));
        ASSERT_EQ(answers.shown().size(), 1u);
        // The server refuses the key while the orphan x=2 remains.
        EXPECT_TRUE(answers.shown()[0].text.startsWith("ORA-02298")) << answers.shown()[0].text.toStdString();
    }
    EXPECT_TRUE(listed(w).contains("DR_C_FK")) << "the list is read again and still holds it";
    // With x=2 deleted and committed, the same Enable succeeds and the key leaves the list.
    sql("delete SYSTEM.DR_C where x = 2");
    sql("commit");
    ASSERT_TRUE(select(w, "DR_C_FK"));
    w->btEnableClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(listed(w).contains("DR_C_FK"));
    // The dictionary confirms the key is enabled.
    EXPECT_EQ(rowsOf("select status from dba_constraints where constraint_name = 'DR_C_FK'"),
              (QList<QStringList>{{"ENABLED"}}));
}

// The list and a row's key columns wait for the server on the window's worker: the window
// answers meanwhile, and a row left before its columns came shows the row chosen last.
TEST_F(DisRef, ReadsWaitForTheServerWithoutHoldingTheWindow)
{
    // Holds the window's session so each server read waits; the window must still open in under
    // two seconds.
    std::optional<testsupport::SessionHolder> other(std::in_place, *main->osOracle);
    QElapsedTimer clock;
    clock.start();
    auto* w = open<TfmDisRef>();
    EXPECT_LT(clock.elapsed(), 2000);
    // Releasing lets the waiting list read finish.
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(listed(w).contains("DR_C_FK"));

    // Holds the session again while two rows are chosen one after the other; the loop relies on
    // each key being listed.
    other.emplace(*main->osOracle);
    for (const char* key : {"DR_C_FK", "DR_X_FK"}) {
        for (w->quConsNap->first(); w->quConsNap->fieldByName("CONSTRAINT_NAME").asString() != key;)
            w->quConsNap->next();
        w->buildOrphanQuery();
    }
    // While the column reads wait, the table label and the query stay empty.
    EXPECT_TRUE(part<QLabel>(w, "laTabela")->text().isEmpty());
    EXPECT_TRUE(w->orphanQueryText().isEmpty());
    EXPECT_TRUE(other->release());
    ASSERT_TRUE(stepsEnded(w));
    // After the release the row chosen last, DR_X_FK, is shown, not DR_C_FK.
    EXPECT_EQ(part<QLabel>(w, "laTabela")->text(), "SYSTEM.DR_X");
    EXPECT_EQ(w->orphanQueryText(), "select * from SYSTEM.DR_X tbl  where QID is not null and not exists   (select * "
                                    "from DR_OTHER.DR_Q where  ID=tbl.QID)");
}

// The query is built from the child's owner, table and columns and the parent's owner, table and
// columns, paired by position.
TEST(DisRefQuery, OneColumnHasOneConditionAfterOneBlank)
{
    EXPECT_EQ(disabledkeys::orphanQuery("O", "T", {"A"}, "P", "PT", {"PA"}),
              "select * from O.T tbl  where A is not null and not exists   (select * from P.PT where  PA=tbl.A)");
    // Five columns give five conditions joined by "and" and a NULL test on each child column.
    const QString many = disabledkeys::orphanQuery("O", "T", {"A", "B", "C", "D", "E"}, "O", "P",
                                                   {"K1", "K2", "K3", "K4", "K5"});
    EXPECT_TRUE(many.endsWith(" K1=tbl.A and K2=tbl.B and K3=tbl.C and K4=tbl.D and K5=tbl.E)")) << "any number";
    EXPECT_TRUE(many.contains("E is not null"));
    // Small-letter and mixed names are quoted, while O, P and K stay bare.
    EXPECT_EQ(disabledkeys::orphanQuery("o", "My T", {"a"}, "O", "P", {"K"}),
              "select * from \"o\".\"My T\" tbl  where \"a\" is not null and not exists   (select * from O.P where  "
              "K=tbl.\"a\")");
}

}  // namespace
