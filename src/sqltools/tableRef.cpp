/*
 * Drives the references window. FormActivate copies the editor's owner and table into the fields
 * in capitals. Each button loads either the reference tree or the dependency tree into tree_ and
 * then shows its nodes in tvRef.
 */
#include "sqltools/tableRef.h"

#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "ui_tableRef.h"


TfmRef::TfmRef(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmRef>()), tree_(main.osOracle, QStringLiteral("oper"))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmRef"));
    ActiveControl = ui->btPrikazi;
    shell::typedInCapitals(ui->edUser);
    shell::typedInCapitals(ui->edTabela);
    ui->btPrikazi->setDefault(true);
    shell::onClick(this, {{ui->btPrikazi, &TfmRef::btPrikaziClick}, {ui->btDep, &TfmRef::btDepClick},
                          {ui->btExit, &TfmRef::close}});
}

TfmRef::~TfmRef() = default;

void TfmRef::FormActivate()
{
    ui->edUser->setText(currUser.toUpper());
    ui->edTabela->setText(currTable.toUpper());
}

void TfmRef::btPrikaziClick() { build(&shell::ReferenceTree::loadReferences); }

void TfmRef::btDepClick() { build(&shell::ReferenceTree::loadDependencies); }

// Both buttons share this path, and the member pointer picks the load. The nodes are shown in the
// catch as well, so what was read before a failure still appears. The rethrow lets guarded report
// the error.
void TfmRef::build(void (shell::ReferenceTree::*load)(const QString&, const QString&))
{
    shell::BusyCursor busy;
    // A failing query leaves the nodes read until then on show.
    guarded([&] {
        try {
            (tree_.*load)(ui->edUser->text(), ui->edTabela->text());
        } catch (...) {
            shell::showReferenceNodes(ui->tvRef, tree_.nodes());
            throw;
        }
    });
    shell::showReferenceNodes(ui->tvRef, tree_.nodes());
}
