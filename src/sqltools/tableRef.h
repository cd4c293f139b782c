#pragma once
// The references window that the PL/SQL editor's structure page opens for a table
// (modal): the table's foreign-key tree ("&References": the tables its foreign keys
// reference, and theirs, each table expanded once) or its dependencies ("&Dependences":
// its primary key and the tables whose foreign keys reference it), both in the one tree
// tvRef, each button replacing what the other showed. The trees are the reference trees
// of shell/reftree.h with the owner's bind variable named "oper". The editor sets
// currUser and currTable; activating the window puts them into the owner and table
// fields, which the user may change before pressing a button.
#include "shell/reftree.h"
#include "shell/toolwindow.h"

#include <memory>

namespace Ui {
class TfmRef;
}

class TfmRef : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(QString currUser MEMBER currUser)
    Q_PROPERTY(QString currTable MEMBER currTable)
public:
    explicit TfmRef(MainContext& context, QWidget* parent = nullptr);
    ~TfmRef() override;

    QString currUser;
    QString currTable;

    void FormActivate() override;  // the owner and table into their fields
    void btPrikaziClick(); // the references tree
    void btDepClick();     // the dependencies tree

    shell::ReferenceTree& tree() { return tree_; }

private:
    void build(void (shell::ReferenceTree::*load)(const QString&, const QString&));

    std::unique_ptr<Ui::TfmRef> ui;
    shell::ReferenceTree tree_;
};
