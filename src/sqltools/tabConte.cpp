/*
 * Fills the table-content window's tree from the data dictionary in five reads. They run one after
 * another as steps on a StepRun worker, all through the single dataset quShowDelete, with the
 * owner and table bound as :upor and :tabela. FormActivate empties the six roots and queues the
 * reads. Each finished read hands its rows to take, which adds trigger, constraint and index nodes
 * or collects column lists in a ColumnLists shared across the reads. The order matters: constraint
 * columns are gathered before the constraints that use them and are then cleared, and index
 * columns are gathered before the indexes.
 */
#include "sqltools/tabConte.h"

#include "oracle/oracledataset.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "sqltools/tabcontelogic.h"
#include "ui_tabConte.h"


namespace {

// The reads run in the order FormActivate's table lists them: 0 triggers, 1 constraint columns, 2
// constraints, 3 index columns, 4 indexes. take switches on the same numbers.
const char* const triggersSql =
    "select owner,trigger_name from all_triggers where table_owner=:upor and table_name=:tabela";
// Ordered by constraint and position, so ColumnLists joins each constraint's columns in key order.
const char* const consColumnsSql =
    "select constraint_name,column_name from all_cons_columns where table_name=:tabela and owner=:upor "
    "order by constraint_name,position";
const char* const constraintsSql =
    "select * from all_constraints where owner=:upor and table_name=:tabela order by constraint_type";
const char* const indColumnsSql =
    "select index_name,column_name from all_ind_columns where table_name=:tabela and table_owner=:upor "
    "order by index_name,column_position";
const char* const indexesSql =
    "select owner,index_name,uniqueness from all_indexes where table_owner=:upor and table_name=:tabela";

// The named field of the dataset's current row, as text.
QString text(OracleDataSet* ds, const char* field) { return ds->fieldByName(QLatin1String(field)).asString(); }

}  // namespace

TfmTableContent::TfmTableContent(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmTableContent>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmTableContent"));
    ActiveControl = ui->btShowExit;
    ui->btShowExit->setDefault(true);
    // One dataset serves all five reads. It gets its SQL anew before each read, so the two bind
    // variables are declared only once, here.
    quShowDelete = new OracleDataSet(main.osOracle);
    quShowDelete->setObjectName(QStringLiteral("quShowDelete"));
    quShowDelete->setParent(this);
    quShowDelete->declareVariable(QStringLiteral("upor"), VariableType::String);
    quShowDelete->declareVariable(QStringLiteral("tabela"), VariableType::String);
    // Every row is fetched, so take can walk from first to eof.
    quShowDelete->setQueryAllRecords(true);
    steps_ = new shell::StepRun(this);
    // The roots are created in Root order, so roots_[Root] in take and children finds the matching
    // item.
    for (const QString& root : tabconte::rootTexts()) {
        auto* item = new QTreeWidgetItem(ui->TvTable, {root});
        roots_ << item;
    }
    shell::onClick(this, {{ui->btShowExit, &TfmTableContent::close}});
}

TfmTableContent::~TfmTableContent() = default;

QStringList TfmTableContent::children(int root) const
{
    QStringList out;
    for (int i = 0; i < roots_[root]->childCount(); ++i)
        out << roots_[root]->child(i)->text(0);
    return out;
}

void TfmTableContent::FormActivate()
{
    // Every root is emptied before the tree is filled again; a failing query leaves the
    // nodes read until then. The five reads are steps on the worker; an activation while
    // they run starts them again.
    for (QTreeWidgetItem* root : std::as_const(roots_))
        qDeleteAll(root->takeChildren());
    // Both values are shared by the steps. Columns collected in one step reach the next, and done
    // counts the reads already started.
    auto columns = std::make_shared<tabconte::ColumnLists>();
    auto done = std::make_shared<int>(0);
    steps_->start(
        [this, columns, done]() -> std::optional<shell::StepRun::Step> {
            static const char* const reads[] = {triggersSql, consColumnsSql, constraintsSql, indColumnsSql, indexesSql};
            // Once all five reads have started, returning nothing ends the run and calls the
            // finish.
            if (*done == int(std::size(reads)))
                return std::nullopt;
            // done moves on before the read runs, so the next call of this step function starts
            // the following read.
            const int read = (*done)++;
            // Closed before setSql, because the previous read may still hold it open.
            quShowDelete->close();
            quShowDelete->setSql(QLatin1String(reads[read]));
            quShowDelete->setVariable(QStringLiteral("upor"), cUpor);
            quShowDelete->setVariable(QStringLiteral("tabela"), cTabela);
            return shell::StepRun::read(quShowDelete, [this, columns, read] { take(read, *columns); });
        },
        [this](bool) {
            // Closed at every end, also after a failure, so the cursor of the last read does not
            // stay open.
            quShowDelete->close();
            ui->TvTable->expandAll();
        });
}

void TfmTableContent::take(int read, tabconte::ColumnLists& columns)
{
    using namespace tabconte;
    auto add = [this](Root root, const QString& node) { new QTreeWidgetItem(roots_[root], {node}); };
    for (quShowDelete->first(); !quShowDelete->eof(); quShowDelete->next()) {
        switch (read) {
        case 0:
            add(Triggers, triggerNode(text(quShowDelete, "OWNER"), text(quShowDelete, "TRIGGER_NAME")));
            break;
        case 1:
            // For a key on columns A and B the two rows build the list "A,B" under the
            // constraint's name; read 2 then picks it up.
            columns.add(text(quShowDelete, "CONSTRAINT_NAME"), text(quShowDelete, "COLUMN_NAME"));
            break;
        case 2: {
            const Constraint c{text(quShowDelete, "OWNER"),           text(quShowDelete, "CONSTRAINT_NAME"),
                               text(quShowDelete, "CONSTRAINT_TYPE"), text(quShowDelete, "SEARCH_CONDITION"),
                               text(quShowDelete, "R_CONSTRAINT_NAME"), text(quShowDelete, "DELETE_RULE")};
            // Constraint types other than P, R, U and C give no node and are skipped.
            if (const auto node = constraintNode(c, columns.of(c.name)))
                add(node->first, node->second);
            break;
        }
        case 3:
            columns.add(text(quShowDelete, "INDEX_NAME"), text(quShowDelete, "COLUMN_NAME"));
            break;
        default: {
            const QString name = text(quShowDelete, "INDEX_NAME");
            // Read 4, the indexes, takes its column list from read 3, keyed by the index name.
            add(Indices, indexNode(text(quShowDelete, "OWNER"), name, text(quShowDelete, "UNIQUENESS"), columns.of(name)));
        }
        }
    }
    // The constraints' columns are not the indexes'.
    if (read == 2)
        columns.clear();
}
