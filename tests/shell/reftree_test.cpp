// The reference and dependency trees over the simulated server's dictionary.
#include "shell/reftree.h"

#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

using shell::RefTreeNode;

// The tree as indented lines: two blanks per level.
QStringList lines(const std::vector<RefTreeNode>& nodes, int depth = 0)
{
    QStringList out;
    for (const RefTreeNode& n : nodes) {
        out << QString(depth * 2, QLatin1Char(' ')) + n.text;
        out << lines(n.children, depth + 1);
    }
    return out;
}

class RefTree : public testsupport::TempFolders {
protected:
    void SetUp() override
    {
        TempFolders::SetUp();
        session.setLogonUsername("SYSTEM");
        session.setLogonPassword("MANAGER");
        session.setLogonDatabase("sim:memory");
        session.logOn();
        for (const char* user : {"RA", "RB"}) {
            run(QStringLiteral("create user %1 identified by x").arg(QLatin1String(user)));
            run(QStringLiteral("grant create session, create table to %1").arg(QLatin1String(user)));
        }
    }

public:
    void run(const QString& sql)
    {
        OracleQuery q(&session);
        q.setSql(sql);
        q.execute();
    }
    // Statements run by the owner of the objects they make.
    void runAs(const QString& user, const QStringList& sqls)
    {
        OracleSession own;
        own.setLogonUsername(user);
        own.setLogonPassword("x");
        own.setLogonDatabase("sim:memory");
        own.logOn();
        for (const QString& sql : sqls) {
            OracleQuery q(&own);
            q.setSql(sql);
            q.execute();
        }
    }

protected:
    OracleSession session;
};

// A -> B (A_B), A -> C (A_C), B -> C (B_C), C -> A (C_A), D -> D (D_D).
void makeGoldenSchema(RefTree& t)
{
    t.runAs("RA", {
        "create table a (id number constraint a_pk primary key, b_id number, c_id number)",
        "create table b (id number constraint b_pk primary key, c_id number)",
        "create table c (id number constraint c_pk primary key, a_id number)",
        "create table d (id number constraint d_pk primary key, parent number)",
        "alter table a add constraint a_b foreign key (b_id) references b",
        "alter table a add constraint a_c foreign key (c_id) references c",
        "alter table b add constraint b_c foreign key (c_id) references c",
        "alter table c add constraint c_a foreign key (a_id) references a",
        "alter table d add constraint d_d foreign key (parent) references d",
    });
}

TEST_F(RefTree, ReferencesExpandEachTableOnceDepthFirst)
{
    makeGoldenSchema(*this);
    shell::ReferenceTree tree(&session);
    tree.loadReferences("RA", "A");
    // Nodes name the referenced key. The marks of a level are decided before its children
    // are read: C is expanded at the root level and is a leaf under B; A (the root) is a
    // leaf under C.
    EXPECT_EQ(lines(tree.nodes()), (QStringList{
                                       "  B_PK   B (RA)  ID",
                                       "  * C_PK   C (RA)  ID",
                                       "  C_PK   C (RA)  ID",
                                       "  * A_PK   A (RA)  ID",
                                   }));
    EXPECT_EQ(tree.tabTabela, (QStringList{"RA.A", "RA.B", "RA.C"}));
}

TEST_F(RefTree, SelfReferenceIsALeafOfTheRoot)
{
    makeGoldenSchema(*this);
    shell::ReferenceTree tree(&session);
    tree.loadReferences("RA", "D");
    EXPECT_EQ(lines(tree.nodes()), QStringList{"* D_PK   D (RA)  ID"});
}

TEST_F(RefTree, TwoKeysToOneParentExpandTheFirstOnly)
{
    runAs("RA", {
        "create table p (k1 number, k2 number, nxt number, constraint p_pk primary key (k1, k2))",
        "create table q (id number constraint q_pk primary key)",
        "alter table p add constraint p_q foreign key (nxt) references q",
        "create table ch (a number, b number, x number, y number, "
        "constraint ch_p1 foreign key (a, b) references p, constraint ch_p2 foreign key (x, y) references p)",
    });
    shell::ReferenceTree tree(&session);
    tree.loadReferences("RA", "CH");
    EXPECT_EQ(lines(tree.nodes()), (QStringList{
                                       "  P_PK   P (RA)  K1,K2",
                                       "    Q_PK   Q (RA)  ID",
                                       "* P_PK   P (RA)  K1,K2",
                                   }));
}

TEST_F(RefTree, EqualNamesInTwoSchemasAreTwoTables)
{
    runAs("RB", {
        "create table t (id number constraint rb_t_pk primary key)",
        "create table u (id number constraint rb_u_pk primary key)",
        "grant references on t to ra",
    });
    runAs("RA", {
        "create table t (id number constraint ra_t_pk primary key, u_id number)",
        "create table u (id number constraint ra_u_pk primary key, t_id number)",
        "alter table u add constraint ra_u_t foreign key (t_id) references rb.t",
        "alter table t add constraint ra_t_u foreign key (u_id) references u",
    });
    shell::ReferenceTree tree(&session);
    tree.loadReferences("RA", "T");
    // RB.T is not the root RA.T: it is expanded (it has no keys of its own).
    EXPECT_EQ(lines(tree.nodes()), (QStringList{
                                       "  RA_U_PK   U (RA)  ID",
                                       "    RB_T_PK   T (RB)  ID",
                                   }));
}

TEST_F(RefTree, DependenciesListEachReferencingKey)
{
    runAs("RA", {
        "create table p (id number constraint p_pk primary key)",
        "grant references on p to rb",
        "create table x (p1 number constraint x_p references p)",
        "create table y (p1 number, p2 number, constraint y_p1 foreign key (p1) references p, "
        "constraint y_p2 foreign key (p2) references p)",
        "create table nokey (id number)",
    });
    runAs("RB", {
        "create table z (p1 number)",
        "alter table z add constraint z_p foreign key (p1) references ra.p",
    });
    shell::ReferenceTree tree(&session);
    tree.loadDependencies("RA", "P");
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.nodes()[0].text, "P_PK (RA)   ID");
    QStringList children;
    for (const RefTreeNode& n : tree.nodes()[0].children)
        children << n.text;
    children.sort();
    EXPECT_EQ(children, (QStringList{"X", "Y", "Y", "Z"}));

    tree.loadDependencies("RA", "NOKEY");
    EXPECT_TRUE(tree.nodes().empty());
    tree.loadReferences("RA", "NOKEY");
    EXPECT_TRUE(tree.nodes().empty());
}

TEST_F(RefTree, TheOwnerVariableTakesTheCallersName)
{
    makeGoldenSchema(*this);
    auto server = sim::Server::find("sim:memory");
    ASSERT_TRUE(server);
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().logging = true;
    }
    shell::ReferenceTree tree(&session, "oper");
    tree.loadReferences("RA", "B");
    EXPECT_EQ(lines(tree.nodes()), (QStringList{"  C_PK   C (RA)  ID", "    A_PK   A (RA)  ID", "    * B_PK   B (RA)  ID",
                                                "    * C_PK   C (RA)  ID"}));
    std::lock_guard<std::mutex> g(server->hooks().m);
    int withOper = 0;
    for (const auto& e : server->hooks().log) {
        EXPECT_FALSE(e.sql.contains(":upor")) << e.sql.toStdString();
        withOper += e.sql.contains(":oper") ? 1 : 0;
    }
    EXPECT_GT(withOper, 0);
}

TEST_F(RefTree, AFailingQueryKeepsTheNodesAddedSoFar)
{
    makeGoldenSchema(*this);
    auto server = sim::Server::find("sim:memory");
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        // The read of the tables that reference the key fails.
        server->hooks().faults.push_back({QRegularExpression("r_constraint_name"), 1, 1013, {}});
    }
    shell::ReferenceTree tree(&session);
    EXPECT_THROW(tree.loadDependencies("RA", "A"), ora::OracleError);
    EXPECT_EQ(lines(tree.nodes()), QStringList{"A_PK (RA)   ID"});
}

}  // namespace
