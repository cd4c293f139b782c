#pragma once
// A dataset shown in a grid, the way the windows with a result grid (the worksheet, the
// script sheet, the browsers) show it: the grid model (the window's data source, named
// as the window names it), the grid's current row and the dataset's current record kept
// in step, a server error of the model shown through the message seam, the navigator
// acting on the dataset, columns at least as wide as their titles, Ctrl+End in the grid
// reading the rest of the rows first (as the
// navigator's Last does), a changed row the user leaves posted on a worker of the grid's
// own (the grid stays on the row until it is written: OracleDataSetModel::setWriteRunner),
// and the Commit and Rollback buttons, which are always enabled
// or disabled together (setTransactionButtons):
//   - on when the grid's data change while the dataset is in the edit or insert state,
//     and when the navigator's Insert, Delete or Edit is pressed;
//   - after any other navigator button by the session's transaction state;
//   - Commit applies the dataset's cached updates on its session with commit and turns
//     them off; Rollback cancels the cached updates and rolls the session back, each
//     step ignoring its own error, and turns them off. The buttons send the changes, the
//     commit and the rollback on the grid's worker (a failed Commit shows the server's
//     message and turns them on again); commit() and rollback() send them at once.
// The window calls setTransactionButtons itself after its own statements (by the
// session's transaction state). The grid's rows are as high as a line of its font needs
// (compactRows), and Copy (Ctrl+C) puts the selected cells on the clipboard as text:
// the rows of the rectangle around the selection on lines of their own, the cells apart
// by tabs (selectionText). Date columns of a dataset that shows dates with their time
// (OracleDataSet::setDatesWithTime) are as wide as such a date.
#include <QObject>
#include <QPointer>
#include <memory>

class OracleDataSet;
class OracleDataSetModel;
class OracleRunner;
class QAbstractButton;
class QModelIndex;
class QTableView;

namespace shell {

class BusyCursor;
class DataNavigator;

class GridBinding : public QObject {
    Q_OBJECT
public:
    // The binding and the model are children of `owner` (the window).
    GridBinding(OracleDataSet* dataSet, QTableView* grid, const QString& modelName, QObject* owner);
    ~GridBinding() override;

    OracleDataSet* dataSet() const { return dataSet_; }
    OracleDataSetModel* model() const { return model_; }

    void setNavigator(DataNavigator* navigator);
    // The buttons, and their clicks (Commit: commit() with a server error shown;
    // Rollback: rollback()).
    void setTransactionButtons(QAbstractButton* commit, QAbstractButton* rollback);
    void setTransactionButtons(bool on);
    bool transactionButtons() const;  // Commit is enabled

    void commit();    // throws ora::OracleError
    void rollback();
    // Commit or Rollback of the buttons waits for the server.
    bool isBusy() const { return busy_ != nullptr; }
    // The question on closing a window: when the dataset's session is connected and has
    // an open transaction or Commit is enabled, asks `question` (the own message dialog,
    // Yes and No): Yes commits with the cached updates, any other answer rolls back.
    // Errors reach the caller. True when it rolled back.
    bool askToCommit(const QString& question);

    // Rows of a line of the grid's font with the style's frame.
    static void compactRows(QTableView* grid);
    // The selected cells (the current cell when none is selected) as text: the rows of
    // the rectangle around them on lines of their own, the cells apart by tabs, a cell
    // outside the selection empty, hidden columns left out; a value holding a tab, a line
    // break or a quote in quotes, its quotes doubled.
    static QString selectionText(const QTableView* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString cellText(const QModelIndex& index);
    // The date columns of a dataset that shows dates with their time are made wide
    // enough for them (after every reset of the model).
    void fitDateColumns();

    QTableView* grid_ = nullptr;  // watched: its events come only while it lives
    OracleDataSet* dataSet_;
    OracleDataSetModel* model_;
    QPointer<QAbstractButton> commit_;
    QPointer<QAbstractButton> rollback_;
    OracleRunner* runner_;              // the grid's worker (the model's)
    std::unique_ptr<BusyCursor> busy_;  // Commit or Rollback waits for the server
    void commitOnWorker();
    void rollbackOnWorker();
};

}  // namespace shell
