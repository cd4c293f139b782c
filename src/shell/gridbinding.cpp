#include "shell/gridbinding.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "oracle/valuetext.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "shell/navigator.h"
#include "shell/toolwindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace shell {

GridBinding::GridBinding(OracleDataSet* dataSet, QTableView* grid, const QString& modelName, QObject* owner)
    : QObject(owner), dataSet_(dataSet), model_(new OracleDataSetModel(dataSet, owner))
{
    model_->setObjectName(modelName);
    grid->setModel(model_);
    // One line per cell: a long value is cut with an ellipsis, never broken after its
    // decimal point or a blank.
    grid->setWordWrap(false);
    // Rows as high as a line of the grid's font with the style's frame around it, not
    // the header's default for a section (which shows few rows of a result).
    compactRows(grid);
    // A column is never narrower than its title: a field name longer than the default
    // width is not cut on both sides.
    connect(model_, &QAbstractItemModel::modelReset, grid, [grid] {
        QHeaderView* columns = grid->horizontalHeader();
        for (int i = 0; i < columns->count(); ++i)
            if (const int title = columns->sectionSizeHint(i); columns->sectionSize(i) < title)
                columns->resizeSection(i, title);
    });
    // Copy takes the whole selection as text.
    grid_ = grid;
    grid->installEventFilter(this);
    model_->bindSelectionModel(grid->selectionModel());
    // A changed row the user leaves is posted on a worker of the grid's own (the
    // window's other runs do not drop it; it is broken when the window goes).
    runner_ = new OracleRunner(model_);
    model_->setWriteRunner(runner_);
    // Further rows are read on the window's runner: the network holds up no more than the
    // read, which the window's Break reaches.
    if (const auto* window = qobject_cast<const ToolWindow*>(owner))
        dataSet->setFetchRunner(window->runner());
    connect(model_, &OracleDataSetModel::errorOccurred, this, [](const QString& message) { platform::showMessage(message); });
    // Dates shown with their time get room for it.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitDateColumns(); });
    // Typing into the grid of an editable result opens the way to Commit and Rollback.
    connect(dataSet_, &OracleDataSet::recordChanged, this, [this] {
        const OracleDataSet::State s = dataSet_->state();
        if ((s == OracleDataSet::State::Edit || s == OracleDataSet::State::Insert) && !transactionButtons())
            setTransactionButtons(true);
    });
}

GridBinding::~GridBinding() = default;

void GridBinding::fitDateColumns()
{
    // The model's own reference: gone when the model resets because the dataset goes.
    const OracleDataSet* dataSet = model_->dataSet();
    if (!grid_ || !dataSet || !dataSet->datesWithTime() || !dataSet->isActive())
        return;
    const QString widest = oracle::valueText(ora::Value::date(ora::DateTime::fromParts(2000, 12, 28, 23, 58, 58)),
                                             ora::Type::Date, dataSet->dateFormat());
    const int width = grid_->fontMetrics().horizontalAdvance(widest + QStringLiteral("  ")) +
                      2 * grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_);
    for (int c = 0; c < dataSet->fieldCount(); ++c)
        if (dataSet->field(c).dataType() == ora::Type::Date && grid_->columnWidth(c) < width)
            grid_->setColumnWidth(c, width);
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
    connect(commit, &QAbstractButton::clicked, this, [this] { commitOnWorker(); });
    connect(rollback, &QAbstractButton::clicked, this, [this] { rollbackOnWorker(); });
}

void GridBinding::commitOnWorker()
{
    if (busy_)
        return;
    busy_ = std::make_unique<BusyCursor>();
    setTransactionButtons(false);
    // The changes with a commit, and the session's commit after them, as commit() sends them.
    const bool started = ToolWindow::guarded([this] {
        runner_->applyUpdates(dataSet_, 2, [this](const RunOutcome& outcome) {
            busy_.reset();
            if (!outcome.ok) {
                platform::showMessage(outcome.errorMessage);
                setTransactionButtons(true);
            }
        });
    });
    if (!started) {
        busy_.reset();
        setTransactionButtons(true);
    }
}

void GridBinding::rollbackOnWorker()
{
    if (busy_)
        return;
    try {
        dataSet_->cancelUpdates();
    } catch (...) {
    }
    setTransactionButtons(false);
    OracleSession* session = dataSet_->session();
    if (!session)
        return;
    busy_ = std::make_unique<BusyCursor>();
    runner_->run(
        session,
        [session] {
            try {
                session->rollback();
            } catch (...) {
            }
        },
        [this](const RunOutcome&) { busy_.reset(); });
}

void GridBinding::setTransactionButtons(bool on)
{
    if (commit_)
        commit_->setEnabled(on);
    if (rollback_)
        rollback_->setEnabled(on);
}

void GridBinding::compactRows(QTableView* grid)
{
    const QStyle* style = grid->style();
    const int frame = style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, grid);
    const int height = grid->fontMetrics().height() + 2 * frame + 2;  // and the grid line
    QHeaderView* rows = grid->verticalHeader();
    rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
}

QString GridBinding::selectionText(const QTableView* grid)
{
    const QModelIndexList selected = grid->selectionModel() ? grid->selectionModel()->selectedIndexes()
                                                            : QModelIndexList();
    if (selected.isEmpty())
        return grid->currentIndex().isValid() ? cellText(grid->currentIndex()) : QString();
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    QSet<std::pair<int, int>> cells;
    for (const QModelIndex& i : selected) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
        cells.insert({i.row(), i.column()});
    }
    // The rectangle around the selection, row by row, the cells apart by tabs; a cell
    // outside the selection stays empty, a hidden column is left out.
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList line;
        for (int c = left; c <= right; ++c) {
            if (grid->isColumnHidden(c))
                continue;
            line << (cells.contains({r, c}) ? cellText(grid->model()->index(r, c)) : QString());
        }
        lines << line.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString GridBinding::cellText(const QModelIndex& index)
{
    // A value holding a tab, a line break or a quote goes in quotes (the quotes in it
    // doubled), as spreadsheets read it.
    QString text = index.data(Qt::DisplayRole).toString();
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QLatin1Char('"'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

bool GridBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(selectionText(grid_));
            return true;
        }
        // Ctrl+End goes to the last row of the result, not of the rows read so far: the
        // rest is read first, as the navigator's Last does.
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier) && dataSet_->isActive() &&
            model_->canFetchMore({}))
            ToolWindow::guarded([this] { dataSet_->last(); });
    }
    return QObject::eventFilter(watched, event);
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

bool GridBinding::askToCommit(const QString& question)
{
    OracleSession* session = dataSet_->session();
    if (!session || !session->isConnected() || !(session->inTransaction() || transactionButtons()))
        return false;
    if (messageDialogYes(question, platform::DialogType::Notice)) {
        // The grid's cached changes go with the commit, as Commit sends them.
        session->applyUpdates({dataSet_}, true);
        return false;
    }
    dataSet_->cancelUpdates();
    session->rollback();
    return true;
}

}  // namespace shell
