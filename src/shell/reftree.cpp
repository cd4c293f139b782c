#include "shell/reftree.h"

#include "oracle/oracledataset.h"

#include <QTreeWidget>
#include <functional>

namespace shell {

namespace {

// The queries; ":upor" names the owner's variable.
const char* const kRef =
    "select * from all_constraints\n"
    "  where owner= :upor and table_name= :tabela and constraint_type='R'";
const char* const kDeepRef =
    "select owner,table_name from all_constraints\n"
    "    where owner= :upor and constraint_name= :cons";
const char* const kColRef =
    "select column_name from all_cons_columns\n"
    "    where owner= :upor and constraint_name= :cons\n"
    "order by position";
const char* const kPK =
    "select owner,constraint_name  from all_constraints\n"
    "  where owner= :upor and table_name= :tabela and constraint_type='P'";
const char* const kDepen =
    "select owner,table_name from all_constraints\n"
    "   where r_owner= :upor and r_constraint_name= :pk";

// One foreign key of a level, read before any deeper level.
struct LevelEntry {
    QString rOwner;
    QString rConstraint;
    QString owner;
    QString table;
    QString columns;
    QString mark;
};

QString text(OracleDataSet& ds, const char* field) { return ds.fieldByName(QLatin1String(field)).asString(); }

}  // namespace

void showReferenceNodes(QTreeWidget* view, const std::vector<RefTreeNode>& nodes)
{
    view->clear();
    std::function<void(QTreeWidgetItem*, const std::vector<RefTreeNode>&)> add =
        [&](QTreeWidgetItem* parent, const std::vector<RefTreeNode>& list) {
            for (const RefTreeNode& n : list) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view);
                item->setText(0, n.text);
                add(item, n.children);
            }
        };
    add(nullptr, nodes);
    view->expandAll();
}

ReferenceTree::ReferenceTree(OracleSession* session, const QString& ownerVariable)
    : session_(session), ownerVariable_(ownerVariable)
{
}

ReferenceTree::~ReferenceTree() = default;

QString ReferenceTree::sqlOf(const char* text) const
{
    QString sql = QString::fromLatin1(text);
    sql.replace(QLatin1String(":upor"), QLatin1Char(':') + ownerVariable_);
    return sql;
}

OracleDataSet& ReferenceTree::query(std::unique_ptr<OracleDataSet>& slot, const char* text,
                                    const std::vector<std::pair<QString, QString>>& binds)
{
    if (!slot) {
        slot = std::make_unique<OracleDataSet>(session_);
        slot->setSql(sqlOf(text));
        slot->setReadBuffer(100);
        for (const auto& bind : binds)
            slot->declareVariable(bind.first, VariableType::String);
    }
    OracleDataSet& ds = *slot;
    ds.close();
    for (const auto& [name, value] : binds)
        ds.setVariable(name, value);
    ds.open();
    return ds;
}

void ReferenceTree::loadReferences(const QString& owner, const QString& table)
{
    nodes_.clear();
    clearVisited();
    addVisitedTable(owner, table);
    addReferenceLevel(owner, table, nullptr);
}

void ReferenceTree::addReferenceLevel(const QString& owner, const QString& table, RefTreeNode* parent)
{
    std::vector<LevelEntry> level;
    {
        OracleDataSet& ds = query(quRef_, kRef, {{ownerVariable_, owner}, {QStringLiteral("tabela"), table}});
        std::vector<std::pair<QString, QString>> keys;
        for (ds.first(); !ds.eof(); ds.next())
            keys.emplace_back(text(ds, "R_OWNER"), text(ds, "R_CONSTRAINT_NAME"));
        ds.close();
        // The marks are decided for the whole level before any child is read.
        for (const auto& [rOwner, rConstraint] : keys) {
            LevelEntry e;
            e.rOwner = rOwner;
            e.rConstraint = rConstraint;
            std::tie(e.owner, e.table) = findReferencedTable(rOwner, rConstraint);
            e.columns = constraintColumns(rOwner, rConstraint);
            e.mark = addVisitedTable(e.owner, e.table) ? QStringLiteral(" ") : QStringLiteral("*");
            level.push_back(std::move(e));
        }
    }
    std::vector<RefTreeNode>& siblings = parent ? parent->children : nodes_;
    for (const LevelEntry& e : level) {
        siblings.push_back({e.mark + QLatin1Char(' ') + e.rConstraint + QLatin1String("   ") + e.table + QLatin1String(" (") +
                                e.owner + QLatin1String(")  ") + e.columns,
                            {}});
        // Only the newest sibling is descended into, so the reference stays valid while
        // its own children grow.
        if (e.mark == QLatin1String(" "))
            addReferenceLevel(e.owner, e.table, &siblings.back());
    }
}

std::pair<QString, QString> ReferenceTree::findReferencedTable(const QString& owner, const QString& constraint)
{
    OracleDataSet& ds = query(quDeepRef_, kDeepRef, {{ownerVariable_, owner}, {QStringLiteral("cons"), constraint}});
    std::pair<QString, QString> found;
    if (!ds.isEmpty())
        found = {text(ds, "OWNER"), text(ds, "TABLE_NAME")};
    ds.close();
    return found;
}

QString ReferenceTree::constraintColumns(const QString& owner, const QString& constraint)
{
    OracleDataSet& ds = query(quColRef_, kColRef, {{ownerVariable_, owner}, {QStringLiteral("cons"), constraint}});
    QStringList columns;
    for (ds.first(); !ds.eof(); ds.next())
        columns << text(ds, "COLUMN_NAME");
    ds.close();
    return columns.join(QLatin1Char(','));
}

bool ReferenceTree::addVisitedTable(const QString& owner, const QString& table)
{
    const QString key = owner + QLatin1Char('.') + table;
    if (tabTabela.contains(key))
        return false;
    tabTabela << key;
    return true;
}

void ReferenceTree::loadDependencies(const QString& owner, const QString& table)
{
    nodes_.clear();
    std::vector<std::pair<QString, QString>> keys;
    {
        OracleDataSet& ds = query(quPK_, kPK, {{ownerVariable_, owner}, {QStringLiteral("tabela"), table}});
        for (ds.first(); !ds.eof(); ds.next())
            keys.emplace_back(text(ds, "OWNER"), text(ds, "CONSTRAINT_NAME"));
        ds.close();
    }
    for (const auto& [keyOwner, keyName] : keys) {
        nodes_.push_back({keyName + QLatin1String(" (") + keyOwner + QLatin1String(")   ") +
                              constraintColumns(keyOwner, keyName),
                          {}});
        addDependentTables(keyOwner, keyName, nodes_.back());
    }
}

void ReferenceTree::addDependentTables(const QString& owner, const QString& key, RefTreeNode& parent)
{
    OracleDataSet& ds = query(quDepen_, kDepen, {{ownerVariable_, owner}, {QStringLiteral("pk"), key}});
    for (ds.first(); !ds.eof(); ds.next())
        parent.children.push_back({text(ds, "TABLE_NAME"), {}});
    ds.close();
}

}  // namespace shell
