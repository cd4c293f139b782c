#include "oracle/datasetmodel.h"

#include "oracle/common/error.h"
#include "oracle/oraclerunner.h"

#include <QItemSelectionModel>

OracleDataSetModel::OracleDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

OracleDataSetModel::OracleDataSetModel(OracleDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void OracleDataSetModel::setDataSet(OracleDataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet) {
        connect(dataSet, &OracleDataSet::recordsReset, this, &OracleDataSetModel::reset);
        // Listeners of a change (views, testers) may ask for more rows while it is
        // announced; rows are inserted only outside a change.
        connect(dataSet, &OracleDataSet::recordsAboutToBeInserted, this, [this](int first, int last) {
            changing_ = true;
            beginInsertRows({}, first, last);
        });
        connect(dataSet, &OracleDataSet::recordsInserted, this, [this](int first, int last) {
            rows_ += last - first + 1;
            endInsertRows();
            changing_ = false;
        });
        connect(dataSet, &OracleDataSet::recordsAboutToBeRemoved, this, [this](int first, int last) {
            changing_ = true;
            beginRemoveRows({}, first, last);
        });
        connect(dataSet, &OracleDataSet::recordsRemoved, this, [this](int first, int last) {
            rows_ -= last - first + 1;
            endRemoveRows();
            changing_ = false;
        });
        connect(dataSet, &OracleDataSet::recordChanged, this, [this](int row) {
            if (row >= 0 && row < rows_ && columns_ > 0)
                emit dataChanged(index(row, 0), index(row, columns_ - 1));
        });
        connect(dataSet, &OracleDataSet::currentRowChanged, this, [this](int row) {
            if (selection_ && !syncing_ && row >= 0 && row < rows_) {
                syncing_ = true;
                const int column = qMax(0, selection_->currentIndex().column());
                selection_->setCurrentIndex(index(row, qMin(column, qMax(0, columns_ - 1))),
                                            QItemSelectionModel::NoUpdate);
                syncing_ = false;
            }
            emit currentRowChanged(row);
        });
        connect(dataSet, &QObject::destroyed, this, [this] { reset(); });
    }
    reset();
}

void OracleDataSetModel::reset()
{
    changing_ = true;
    beginResetModel();
    if (!dataSet_ || !dataSet_->isActive()) {
        rows_ = columns_ = 0;
    } else {
        columns_ = dataSet_->fieldCount();
        rows_ = dataSet_->state() == OracleDataSet::State::Query ? 1 : dataSet_->recordCount();
    }
    endResetModel();
    changing_ = false;
}

int OracleDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int OracleDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant OracleDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!dataSet_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_
        || index.column() >= dataSet_->fieldCount())
        return {};
    const bool query = dataSet_->state() == OracleDataSet::State::Query;
    if (!query && index.row() >= dataSet_->recordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return dataSet_->displayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (!query && dataSet_->field(index.column()).dataType() == ora::Type::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant OracleDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && dataSet_ && section >= 0
        && section < dataSet_->fieldCount()) {
        const QString name = dataSet_->field(section).fieldName();
        return titles_.value(name.toUpper(), name);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void OracleDataSetModel::setTitle(const QString& field, const QString& title)
{
    titles_.insert(field.toUpper(), title);
    if (columns_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

Qt::ItemFlags OracleDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!dataSet_ || !index.isValid() || index.column() >= dataSet_->fieldCount())
        return f;
    if (dataSet_->state() == OracleDataSet::State::Query)
        return f | Qt::ItemIsEditable;
    if (!dataSet_->canModify() || dataSet_->field(index.column()).readOnly())
        return f;
    const bool editing = (dataSet_->state() == OracleDataSet::State::Edit
                          || dataSet_->state() == OracleDataSet::State::Insert)
        && index.row() == dataSet_->currentRow();
    if (dataSet_->autoEdit() || editing)
        f |= Qt::ItemIsEditable;
    return f;
}

bool OracleDataSetModel::guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const ora::OracleError& e) {
        emit errorOccurred(e.message());
        return false;
    }
}

bool OracleDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!dataSet_ || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    OracleDataSet* ds = dataSet_;
    return guarded([&] {
        if (ds->state() != OracleDataSet::State::Query && index.row() != ds->currentRow()
            && !ds->moveTo(index.row()))
            return;
        ds->field(index.column()).setAsString(value.toString());
    });
}

bool OracleDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->isActive()
        && dataSet_->state() != OracleDataSet::State::Query && !dataSet_->allFetched() && !dataSet_->fetching();
}

void OracleDataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!changing_ && canFetchMore(parent))
        guarded([this] { dataSet_->fetchMore(); });
}

int OracleDataSetModel::currentRow() const { return dataSet_ ? dataSet_->currentRow() : -1; }

bool OracleDataSetModel::setCurrentRow(int row)
{
    if (!dataSet_ || dataSet_->state() == OracleDataSet::State::Query)
        return false;
    bool moved = false;
    guarded([&] { moved = dataSet_->moveTo(row); });
    return moved;
}

void OracleDataSetModel::bindSelectionModel(QItemSelectionModel* selection)
{
    if (selection_)
        disconnect(selection_, nullptr, this, nullptr);
    selection_ = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (syncing_ || !current.isValid() || !dataSet_ || current.row() == dataSet_->currentRow())
            return;
        const OracleDataSet::State state = dataSet_->state();
        if (writeRunner_ && (state == OracleDataSet::State::Edit || state == OracleDataSet::State::Insert)
            && dataSet_->isModified() && !dataSet_->cachedUpdates() && !dataSet_->writing()) {
            backToCurrent(current.column());
            postThenMove(current.row(), current.column());
            return;
        }
        // The move was refused (a post failed, or one is under way): the view goes back
        // to the record.
        if (!setCurrentRow(current.row()) && dataSet_->currentRow() >= 0)
            backToCurrent(current.column());
    });
}

void OracleDataSetModel::backToCurrent(int column)
{
    syncing_ = true;
    selection_->setCurrentIndex(index(dataSet_->currentRow(), column), QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void OracleDataSetModel::postThenMove(int row, int column)
{
    guarded([&] {
        writeRunner_->post(dataSet_, [this, row, column](const RunOutcome& outcome) {
            if (!outcome.ok) {
                emit errorOccurred(outcome.errorMessage);
                return;
            }
            const OracleDataSet::State state = dataSet_ ? dataSet_->state() : OracleDataSet::State::Inactive;
            if (!selection_ || state != OracleDataSet::State::Browse || row >= rows_)
                return;  // a handler kept the record, or the rows went
            selection_->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect);
        });
    });
}
