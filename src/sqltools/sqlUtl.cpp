#include "sqltools/sqlUtl.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/steprun.h"
#include "shell/maincontext.h"
#include "sqltools/sqlutllogic.h"
#include "ui_sqlUtl.h"

#include <QHeaderView>

namespace {

// The window's dataset and query, on the main session. The list carries each index's
// owner, from which its drop statement is made.
const shell::Statements statements = {
    {"quDropIndexes",
     {"select owner,table_name,index_name from all_indexes",
      "   where (:oper is null or owner= :oper )and ",
      "              (:indexName is null or index_name like :indexName )and",
      "             (:tableName is null or table_name like :TableName )",
      "",
      "and NOT EXISTS (select constraint_name from all_constraints",
      "    where owner=all_indexes.owner and",
      "               constraint_name=all_indexes.index_name)",
      "and NOT EXISTS (select constraint_name from all_constraints",
      "    where index_owner=all_indexes.owner and",
      "               index_name=all_indexes.index_name)",
      "order by table_name,index_name"},
     {{"oper"}, {"indexName"}, {"TableName"}}},
    {"quDyn"},
};

const QString nizErrDrop = QStringLiteral("ERROR ON DELETING INDEX :");
const QString nizNoOwner =
    QStringLiteral("Owner is empty: fill in the owner whose indexes are to be dropped and refresh the list.");
const QString nizNoneOfOwner = QStringLiteral("No index of %1 is listed: refresh the list.");

}  // namespace

TfmSQLUtl::TfmSQLUtl(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmSQLUtl>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmSQLUtl"));
    nizVTrans = QStringLiteral("The session holds an open transaction: dropping an index commits it. Drop the indexes?");
    shell::typedInCapitals(ui->edOwner);
    ui->edOwner->setText(main.connUser.toUpper());
    ui->pcUtil->setCurrentWidget(ui->tabNull);
    ActiveControl = ui->pcUtil;

    makeStatements(statements, main.osOracle, {{&quDropIndexes, "quDropIndexes"}, {&quDyn, "quDyn"}});
    grid_ = new shell::GridBinding(quDropIndexes, ui->dbgDropIndexes, QStringLiteral("dsDropIndexes"), this);
    dsDropIndexes = grid_->model();
    connect(dsDropIndexes, &QAbstractItemModel::modelReset, ui->dbgDropIndexes, &QTableView::resizeColumnsToContents);

    shell::onClick(this, {{ui->mmDropIndexes, &TfmSQLUtl::mmDropIndexesClick}, {ui->mmExit, &QWidget::close}});
    shell::onClickGuarded(this, {{ui->btRefresh, &TfmSQLUtl::btRefreshClick}});
    // Refresh is the default button: Enter in a field presses it.
    for (QLineEdit* field : {ui->edOwner, ui->edIdxFilter, ui->edTabFilter})
        connect(field, &QLineEdit::returnPressed, ui->btRefresh, &QPushButton::click);
    shell::onClick(this, {{ui->btDrop, &TfmSQLUtl::btDropClick}});

    // The list and the drops run on the worker, one drop a step; Escape stops the drops
    // and breaks the statement under way, and Refresh and Drop wait for the run.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btRefresh, ui->btDrop});
}

TfmSQLUtl::~TfmSQLUtl() = default;

void TfmSQLUtl::mmDropIndexesClick()
{
    ui->pcUtil->setCurrentWidget(ui->tabDropIndexes);
    ActiveControl = ui->edOwner;
    ui->edOwner->setFocus();
}

void TfmSQLUtl::btRefreshClick()
{
    quDropIndexes->close();
    // An empty field binds the empty text, which the server takes as NULL.
    quDropIndexes->setVariable(QStringLiteral("oper"), ui->edOwner->text());
    quDropIndexes->setVariable(QStringLiteral("indexName"), ui->edIdxFilter->text() + u'%');
    quDropIndexes->setVariable(QStringLiteral("TableName"), ui->edTabFilter->text() + u'%');
    steps_->start(shell::StepRun::once([this] { return shell::StepRun::read(quDropIndexes, [] {}); }));
}

void TfmSQLUtl::btDropClick()
{
    dropped_ = false;
    if (!quDropIndexes->isActive() || quDropIndexes->isEmpty())
        return;
    // Only the owner the field names: an empty field lists every owner's indexes, and one
    // answer must not drop them all.
    const QString owner = ui->edOwner->text();
    if (owner.isEmpty()) {
        platform::showMessage(nizNoOwner);
        return;
    }
    struct Drop {
        int row;  // the index's row of the list, current while it is dropped
        QString index;
    };
    auto drops = std::make_shared<std::vector<Drop>>();
    for (quDropIndexes->first(); !quDropIndexes->eof(); quDropIndexes->next())
        if (quDropIndexes->fieldByName(QStringLiteral("OWNER")).asString() == owner)
            drops->push_back({quDropIndexes->recNo(), quDropIndexes->fieldByName(QStringLiteral("INDEX_NAME")).asString()});
    quDropIndexes->first();
    if (drops->empty()) {
        platform::showMessage(nizNoneOfOwner.arg(owner));
        return;
    }
    if (!platform::askYesNo(sqlutl::dropQuestion(int(drops->size()), owner)))
        return;
    // Dropping an index commits the main session's open transaction (other windows' work).
    if ((main.SessionInTransaction() || main.osOracle->inTransaction()) &&
        !platform::askYesNo(nizVTrans))
        return;
    auto next = std::make_shared<size_t>(0);
    steps_->start(
        [this, drops, next, owner]() -> std::optional<shell::StepRun::Step> {
            if (*next >= drops->size())
                return std::nullopt;
            const Drop& drop = (*drops)[(*next)++];
            quDropIndexes->moveBy(drop.row - quDropIndexes->recNo());
            quDyn->setSql(sqlutl::dropIndexStatement(owner, drop.index));
            return shell::StepRun::execute(quDyn, [index = drop.index](const RunOutcome& outcome) {
                if (outcome.ok)
                    return true;
                // The indexes dropped so far stay dropped; the list stays as it was.
                platform::showMessage(nizErrDrop + index);
                return false;
            });
        },
        [this](bool completed) { dropped_ = completed; });
}
