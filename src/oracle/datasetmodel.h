#pragma once
// A Qt table model over an OracleDataSet for grids: one column per field (headed by
// the field name, or the title the window gives it), one row per record read so far,
// the display text in each cell.
// Views read further rows through canFetchMore()/fetchMore(), one read buffer at a
// time (none while the dataset reads on its fetch runner). Edits go through the dataset (setData starts editing the record and sets the
// field); moving to another row posts the record being edited. In query-by-example
// state the model shows one row of criteria.
//
// Errors of the dataset (a failed post or fetch, a value that does not convert) cannot
// pass through the view: the model reports them with errorOccurred().
#include "oracle/oracledataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

class QItemSelectionModel;

class OracleDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OracleDataSetModel(QObject* parent = nullptr);
    explicit OracleDataSetModel(OracleDataSet* dataSet, QObject* parent = nullptr);

    void setDataSet(OracleDataSet* dataSet);
    OracleDataSet* dataSet() const { return dataSet_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The heading of the field of that name (in any case) in place of its name.
    void setTitle(const QString& field, const QString& title);

    // The dataset's current record, and moving it (posting the record being edited).
    int currentRow() const;
    bool setCurrentRow(int row);
    // Keeps the current index of a view's selection model and the dataset's current
    // record in step, both ways.
    void bindSelectionModel(QItemSelectionModel* selection);
    // With a runner, a changed record that the view leaves is posted on its worker
    // (OracleRunner::post): the view stays on the record meanwhile and moves on to the
    // row it was taken to once the record is written; a post that fails (its message
    // reported) or that a handler refuses keeps it on the record. Without one the post
    // is sent on this thread.
    void setWriteRunner(OracleRunner* runner) { writeRunner_ = runner; }

signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString& message);

private:
    void reset();
    bool guarded(const std::function<void()>& action);
    // The view back on the dataset's current record, in the given column.
    void backToCurrent(int column);
    void postThenMove(int row, int column);

    QPointer<OracleDataSet> dataSet_;
    QPointer<QItemSelectionModel> selection_;
    QPointer<OracleRunner> writeRunner_;
    QHash<QString, QString> titles_;  // by field name in capitals
    int rows_ = 0;
    int columns_ = 0;
    bool syncing_ = false;
    bool changing_ = false;  // between the begin and the end of a change
};
