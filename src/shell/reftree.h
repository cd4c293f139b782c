#pragma once
// The two trees that show how a table is tied to others by foreign keys, built from the
// dictionary on one session. The structure browser shows them on two pages, the
// references window of the SQL tools in one tree; both use this class.
//
// References tree: from the root table along its foreign keys to the tables they
// reference, then their foreign keys, and so on, depth first. A level reads all the
// foreign keys of its table (closing the query) before any deeper level is read; each
// key is one node
//     mark + " " + R_CONSTRAINT_NAME + "   " + table + " (" + owner + ")  " + key columns
// where the columns are those of the referenced (parent) key, joined by ",". The mark is
// " " when the referenced table is met for the first time (its keys are then expanded
// below the node) and "*" when it was met before: every table is expanded once in the
// whole tree, and the root table, when referenced again, is a "*" leaf. Tables are told
// apart by owner and name, so equal names in two schemas are two tables. A referenced
// constraint the user cannot see gives an empty table and owner.
//
// Dependencies tree: one node per primary key of the root table,
//     CONSTRAINT_NAME + " (" + OWNER + ")   " + key columns
// with one child per foreign key that references it, holding the referencing table's
// name (a table that references the key twice is listed twice). One level only.
//
// A failing query throws ora::OracleError; the nodes added until then stay in nodes().
// Nothing is limited in size: levels, keys and visited tables grow as needed.
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class OracleSession;
class OracleDataSet;
class QTreeWidget;

namespace shell {

struct RefTreeNode {
    QString text;
    std::vector<RefTreeNode> children;
};

// Shows the nodes in a tree view (emptied first), all expanded.
void showReferenceNodes(QTreeWidget* view, const std::vector<RefTreeNode>& nodes);

class ReferenceTree {
public:
    // The owner's bind variable is named `ownerVariable` in every query (the browser
    // uses "upor", the references window "oper").
    explicit ReferenceTree(OracleSession* session, const QString& ownerVariable = QStringLiteral("upor"));
    ~ReferenceTree();
    ReferenceTree(const ReferenceTree&) = delete;
    ReferenceTree& operator=(const ReferenceTree&) = delete;

    // Build the tree anew for the root table (throw on a failing query).
    void loadReferences(const QString& owner, const QString& table);
    void loadDependencies(const QString& owner, const QString& table);
    const std::vector<RefTreeNode>& nodes() const { return nodes_; }

    // The steps, usable one by one.
    // Adds the foreign keys of one table under `parent` (the top level when null) and
    // descends into the tables met for the first time.
    void addReferenceLevel(const QString& owner, const QString& table, RefTreeNode* parent);
    // Owner and table of a constraint; both empty when no row is found.
    std::pair<QString, QString> findReferencedTable(const QString& owner, const QString& constraint);
    // The constraint's columns in position order joined by "," (no blanks).
    QString constraintColumns(const QString& owner, const QString& constraint);
    // False when the table is already in the visited list, else it is added.
    bool addVisitedTable(const QString& owner, const QString& table);
    void clearVisited() { tabTabela.clear(); }
    // One child per table whose foreign key references the key.
    void addDependentTables(const QString& owner, const QString& key, RefTreeNode& parent);

    // The visited tables ("OWNER.TABLE"), in the order they were met.
    QStringList tabTabela;
    int stevTabela() const { return int(tabTabela.size()); }

private:
    QString sqlOf(const char* text) const;  // with the owner's variable named
    // Opens the query of a slot (made at first use) with the binds, in their order.
    OracleDataSet& query(std::unique_ptr<OracleDataSet>& slot, const char* text,
                         const std::vector<std::pair<QString, QString>>& binds);

    OracleSession* session_;
    QString ownerVariable_;
    std::unique_ptr<OracleDataSet> quRef_, quDeepRef_, quColRef_, quPK_, quDepen_;
    std::vector<RefTreeNode> nodes_;
};

}  // namespace shell
