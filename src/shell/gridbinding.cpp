#include "shell/gridbinding.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "shell/navigator.h"
#include "shell/toolwindow.h"

#include <QAbstractButton>
#include <QTableView>

namespace shell {

GridBinding::GridBinding(OracleDataSet* dataSet, QTableView* grid, const QString& modelName, QObject* owner)
    : QObject(owner), dataSet_(dataSet), model_(new OracleDataSetModel(dataSet, owner))
{
    model_->setObjectName(modelName);
    grid->setModel(model_);
    // One line per cell: a long value is cut with an ellipsis, never broken after its
    // decimal point or a blank.
    grid->setWordWrap(false);
    model_->bindSelectionModel(grid->selectionModel());
    connect(model_, &OracleDataSetModel::errorOccurred, this, [](const QString& message) { platform::showMessage(message); });
    // Typing into the grid of an editable result opens the way to Commit and Rollback.
    connect(dataSet_, &OracleDataSet::recordChanged, this, [this] {
        const OracleDataSet::State s = dataSet_->state();
        if ((s == OracleDataSet::State::Edit || s == OracleDataSet::State::Insert) && !transactionButtons())
            setTransactionButtons(true);
    });
}

void GridBinding::setNavigator(DataNavigator* navigator)
{
    navigator->setDataSet(dataSet_);
    connect(navigator, &DataNavigator::clicked, this, [this](DataNavigator::Button button) {
        const bool changes = button == DataNavigator::nbInsert || button == DataNavigator::nbDelete ||
                             button == DataNavigator::nbEdit;
        OracleSession* session = dataSet_->session();
        setTransactionButtons(changes || (session && session->inTransaction()));
    });
}

void GridBinding::setTransactionButtons(QAbstractButton* commit, QAbstractButton* rollback)
{
    commit_ = commit;
    rollback_ = rollback;
    connect(commit, &QAbstractButton::clicked, this, [this] { ToolWindow::guarded([this] { this->commit(); }); });
    connect(rollback, &QAbstractButton::clicked, this, [this] { this->rollback(); });
}

void GridBinding::setTransactionButtons(bool on)
{
    if (commit_)
        commit_->setEnabled(on);
    if (rollback_)
        rollback_->setEnabled(on);
}

bool GridBinding::transactionButtons() const { return commit_ && commit_->isEnabled(); }

void GridBinding::commit()
{
    OracleSession* session = dataSet_->session();
    session->applyUpdates({dataSet_}, true);
    setTransactionButtons(false);
    session->commit();
}

void GridBinding::rollback()
{
    try {
        dataSet_->cancelUpdates();
    } catch (...) {
    }
    try {
        if (OracleSession* session = dataSet_->session())
            session->rollback();
    } catch (...) {
    }
    setTransactionButtons(false);
}

void GridBinding::askToCommit(const QString& question)
{
    OracleSession* session = dataSet_->session();
    if (!session || !session->isConnected() || !(session->inTransaction() || transactionButtons()))
        return;
    if (messageDialog(question, platform::DialogType::Notice, platform::Btn::Yes | platform::Btn::No, 0) ==
        platform::mr::Yes) {
        // The grid's cached changes go with the commit, as Commit sends them.
        session->applyUpdates({dataSet_}, true);
    } else {
        dataSet_->cancelUpdates();
        session->rollback();
    }
}

}  // namespace shell
