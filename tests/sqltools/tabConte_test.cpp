// The table-content and references windows against the simulated server (sim:memory).
#include "sqltools/tabConte.h"
#include "sqltools/tableRef.h"
#include "sqltools/tabcontelogic.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/sessionholder.h"
#include "support/window/windowfixture.h"

namespace {

using tabconte::Root;

// The schema under test. TC_CHILD has no primary key, two foreign keys to TC_PARENT's primary key
// (the second with ON DELETE CASCADE), a two-column unique constraint, a non-unique index and two
// row triggers. Its NOT NULL on ID becomes a check constraint whose name the server generates, so
// that entry can only be matched by its start and end.
const char* const schema[] = {
    "create table tc_parent (id number constraint tc_parent_pk primary key, code varchar2(10) "
    "constraint tc_parent_uk unique)",
    "create table tc_child (id number not null, p1 number, p2 number, "
    "constraint tc_child_fk1 foreign key (p1) references tc_parent (id), "
    "constraint tc_child_fk2 foreign key (p2) references tc_parent (id) on delete cascade, "
    "constraint tc_child_uk unique (p1, p2))",
    "create index tc_child_ix on tc_child (p2, id)",
    "create trigger tc_child_bi before insert on tc_child for each row begin null; end;",
    "create trigger tc_child_bu before update on tc_child for each row begin null; end;",
};

// Each test starts from a fresh window fixture and runs every schema statement through sql()
// before the test body.
class TableContent : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (const char* s : schema)
            sql(s);
    }
    // Sets the owner and table before any activation, since FormActivate reads them. It then calls
    // statements() to discard what has been recorded so far, so a later statements() holds only
    // the window's own reads.
    TfmTableContent* openOn(const QString& owner, const QString& table)
    {
        auto* w = open<TfmTableContent>();
        w->cUpor = owner;
        w->cTabela = table;
        statements();
        return w;
    }
};

TEST_F(TableContent, ConstraintsIndexesAndTriggersOfATableWithoutPrimaryKey)
{
    TfmTableContent* w = openOn("SYSTEM", "TC_CHILD");
    // Activation starts the reads. stepsEnded waits until the window's queued steps have finished
    // before the tree is inspected.
    w->FormActivate();
    ASSERT_TRUE(stepsEnded(w));
    auto* tree = part<QTreeWidget>(w, "TvTable");
    // Six roots in a fixed order. The primary key root's text keeps its trailing space.
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    QStringList roots;
    for (int i = 0; i < 6; ++i)
        roots << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(roots, (QStringList{"primary key ", "indices", "referential constraint", "unique constraints",
                                  "check constraint", "triggers"}));

    // TC_CHILD has no primary key, so its root stays without children.
    EXPECT_TRUE(w->children(Root::PrimaryKey).isEmpty());
    // Each foreign key shows owner.name, its column in parentheses, the referenced constraint and
    // the delete rule. The first key was declared without a rule and reads NO ACTION; the second
    // reads CASCADE.
    EXPECT_EQ(w->children(Root::Referential),
              (QStringList{"SYSTEM.TC_CHILD_FK1      (P1)   TC_PARENT_PK  (NO ACTION)",
                           "SYSTEM.TC_CHILD_FK2      (P2)   TC_PARENT_PK  (CASCADE)"}));
    EXPECT_EQ(w->children(Root::Unique), QStringList{"SYSTEM.TC_CHILD_UK  (P1,P2)"});
    const QStringList checks = w->children(Root::Check);
    ASSERT_EQ(checks.size(), 1);
    // The generated name is unknown, so only the owner prefix and the condition at the end are
    // checked.
    EXPECT_TRUE(checks[0].startsWith("SYSTEM.SYS_C")) << checks[0].toStdString();
    EXPECT_TRUE(checks[0].endsWith("        \"ID\" IS NOT NULL")) << checks[0].toStdString();
    // Only this entry is required, whatever else the index list holds. The whole list is printed
    // if it fails.
    EXPECT_TRUE(w->children(Root::Indices).contains("SYSTEM.TC_CHILD_IX  (P2,ID)  NONUNIQUE"))
        << w->children(Root::Indices).join(" | ").toStdString();
    QStringList triggers = w->children(Root::Triggers);
    // Sorted first, so the check does not depend on the order in which the server lists the
    // triggers.
    triggers.sort();
    EXPECT_EQ(triggers, (QStringList{"SYSTEM.TC_CHILD_BI", "SYSTEM.TC_CHILD_BU"}));
    // The names reach the server as bind variables.
    for (const QString& s : statements())
        EXPECT_FALSE(s.contains("'TC_CHILD'")) << s.toStdString();
}

// Two activations in a row must not append the nodes twice: each root still holds exactly one
// entry per object.
TEST_F(TableContent, EveryActivationShowsEachNodeOnce)
{
    TfmTableContent* w = openOn("SYSTEM", "TC_PARENT");
    w->FormActivate();
    w->FormActivate();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->children(Root::PrimaryKey), QStringList{"SYSTEM.TC_PARENT_PK    (ID)"});
    EXPECT_EQ(w->children(Root::Unique), QStringList{"SYSTEM.TC_PARENT_UK  (CODE)"});
    QStringList indexes = w->children(Root::Indices);
    indexes.sort();
    // Both indices of TC_PARENT are unique: one backs the primary key and one the unique
    // constraint on CODE.
    EXPECT_EQ(indexes, (QStringList{"SYSTEM.TC_PARENT_PK  (ID)  UNIQUE", "SYSTEM.TC_PARENT_UK  (CODE)  UNIQUE"}));
    EXPECT_TRUE(w->children(Root::Triggers).isEmpty());
}

TEST_F(TableContent, ANameWithAQuoteIsShown)
{
    // A quoted identifier containing a single quote. The table and constraint names reach the
    // server as binds, so the quote is just a character of the name.
    sql("create table \"TC'Q\" (a number constraint \"TC'Q_PK\" primary key)");
    TfmTableContent* w = openOn("SYSTEM", "TC'Q");
    w->FormActivate();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->children(Root::PrimaryKey), QStringList{"SYSTEM.TC'Q_PK    (A)"});
}

// The five reads wait for the server on the window's worker: the window answers meanwhile,
// the tree fills when the server is free, and closing the window breaks a read it holds up.
TEST_F(TableContent, ReadsWaitForTheServerWithoutHoldingTheWindow)
{
    // The first half holds the shared session on another thread: activation must return within
    // 2000 ms and leave the tree empty until the session is released.
    TfmTableContent* w = openOn("SYSTEM", "TC_PARENT");
    {
        // Holds the main session on another thread until release(), so every read the window
        // queues must wait.
        testsupport::SessionHolder other(*main->osOracle);
        QElapsedTimer clock;
        clock.start();
        w->FormActivate();
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_TRUE(w->children(Root::PrimaryKey).isEmpty());
        // Once released, the queued reads run and the tree fills. stepsEnded below waits for that.
        EXPECT_TRUE(other.release());
    }
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->children(Root::PrimaryKey), QStringList{"SYSTEM.TC_PARENT_PK    (ID)"});

    // The second half stalls the index read at the server and clears the record. A new activation
    // then waits until that read has reached the server.
    blockStatements("from all_indexes");
    statements();
    w->FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from all_indexes"); }, 10000));
    // The primary key entry from the first activation is still shown while the index read is held
    // up.
    EXPECT_EQ(w->children(Root::PrimaryKey), QStringList{"SYSTEM.TC_PARENT_PK    (ID)"});  // read before
    // Closing the window must break the read it holds up, instead of waiting for the server.
    EXPECT_TRUE(closesBreakingItsRun(w));
}

// The Exit button closes the window and emits closed exactly once.
TEST_F(TableContent, ExitCloses)
{
    TfmTableContent* w = openOn("SYSTEM", "TC_PARENT");
    QSignalSpy closed(w, &shell::ToolWindow::closed);
    w->show();
    part<QPushButton>(w, "btShowExit")->click();
    EXPECT_EQ(closed.count(), 1);
}

// ---------------------------------------------------------------------------------------
// The references window

using Ref = TableContent;

// Flattens the tree depth first into one string per node, indented two spaces per level. The
// lambda is held in a std::function so that it can call itself.
QStringList treeLines(QTreeWidget* tree)
{
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QString(depth * 2, u' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

TEST_F(Ref, ReferencesThenDependencesInTheOneTree)
{
    // A self-reference on TC_PARENT gives the references tree a nested level below the child's
    // keys.
    sql("alter table tc_parent add (up number constraint tc_parent_up references tc_parent (id))");
    // The references window takes lower-case user and table names and shows them upper-cased in
    // its fields on activation.
    auto* w = open<TfmRef>();
    w->currUser = "system";
    w->currTable = "tc_child";
    w->show();
    w->FormActivate();
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "SYSTEM");
    EXPECT_EQ(part<QLineEdit>(w, "edTabela")->text(), "TC_CHILD");
    // Clears the record so the check for the :oper bind sees only the statements of this show.
    statements();
    part<QPushButton>(w, "btPrikazi")->click();
    auto* tree = part<QTreeWidget>(w, "tvRef");
    // The exact shape of the tree after Show, one string per node with two spaces per level. The
    // whole tree is printed if it differs.
    EXPECT_EQ(treeLines(tree), (QStringList{"  TC_PARENT_PK   TC_PARENT (SYSTEM)  ID",
                                            "  * TC_PARENT_PK   TC_PARENT (SYSTEM)  ID",
                                            "* TC_PARENT_PK   TC_PARENT (SYSTEM)  ID"}))
        << treeLines(tree).join("\n").toStdString();
    // At least one statement of the show carries the bind :oper.
    bool oper = false;
    for (const QString& s : statements())
        oper = oper || s.contains(":oper");
    EXPECT_TRUE(oper);

    // The dependences of TC_PARENT: its primary key, then one TC_CHILD entry for each of the two
    // foreign keys and a TC_PARENT entry for the self-reference.
    part<QLineEdit>(w, "edTabela")->setText("TC_PARENT");
    part<QPushButton>(w, "btDep")->click();
    EXPECT_EQ(treeLines(tree), (QStringList{"TC_PARENT_PK (SYSTEM)   ID", "  TC_CHILD", "  TC_CHILD", "  TC_PARENT"}))
        << treeLines(tree).join("\n").toStdString();
}

}  // namespace
