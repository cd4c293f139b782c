#pragma once
// The table-content window that the PL/SQL editor's structure page opens for a table
// (modal): one read-only tree with six roots, "primary key ", "indices", "referential
// constraint", "unique constraints", "check constraint" and "triggers", holding the
// table's constraints (with their columns), indexes and triggers. The editor sets cUpor
// and cTabela; every activation empties all six roots and fills them again from the
// dictionary on the window's worker, the owner and table reaching the server as bind
// variables.
#include "shell/toolwindow.h"
#include "sqltools/tabcontelogic.h"

#include <memory>

class OracleDataSet;
namespace shell {
class StepRun;
}
class QTreeWidgetItem;

namespace Ui {
class TfmTableContent;
}

class TfmTableContent : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(QString cUpor MEMBER cUpor)
    Q_PROPERTY(QString cTabela MEMBER cTabela)
public:
    explicit TfmTableContent(MainContext& context, QWidget* parent = nullptr);
    ~TfmTableContent() override;

    QString cUpor;    // owner
    QString cTabela;  // table

    // Fills the tree anew.
    void FormActivate() override;
    // The texts of a root's children.
    QStringList children(int root) const;

    OracleDataSet* quShowDelete = nullptr;

private:
    // The rows of the read-th of the five reads (triggers, constraint columns,
    // constraints, index columns, indexes) into the tree.
    void take(int read, tabconte::ColumnLists& columns);

    std::unique_ptr<Ui::TfmTableContent> ui;
    QList<QTreeWidgetItem*> roots_;
    shell::StepRun* steps_ = nullptr;
};
