#pragma once
// The data navigator of a dataset: a row of small buttons, each named after its kind
// (nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
// nbRefresh, and for query by example nbEnterQBE, nbExecuteQBE). The window shows the
// ones it wants (setVisibleButtons; the ten first ones by default). Each button acts on
// the dataset and is enabled by the dataset's state; a failed action shows the server's
// message, and a done one is announced by clicked(). What waits for the server (Post, and
// the post of a record that First, Prior, Next, Last, Insert, Refresh or Enter query leave;
// Delete; Refresh; Execute query) runs, in a tool window, on a worker of the navigator's
// own (OracleRunner, which the window's other runs do not drop): the window stays
// responsive, the buttons are disabled and the busy cursor shows meanwhile, and the
// action is announced when the server has answered. A break of the session (the window's
// Break) ends a write that waits for a row another session holds; a window that closes
// breaks it too. In a .ui file the navigator is a QFrame promoted to shell::DataNavigator
// (header shell/navigator.h).
#include <QFrame>
#include <functional>
#include <initializer_list>
#include <memory>

class OracleDataSet;
class OracleRunner;
class QToolButton;

namespace shell {

class BusyCursor;
class ToolWindow;

class DataNavigator : public QFrame {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
                  nbEnterQBE, nbExecuteQBE };
    Q_ENUM(Button)

    explicit DataNavigator(QWidget* parent = nullptr);
    ~DataNavigator() override;

    void setDataSet(OracleDataSet* dataSet);
    OracleDataSet* dataSet() const { return dataSet_; }

    void setVisibleButtons(std::initializer_list<Button> buttons);
    QToolButton* button(Button which) const { return buttons_[which]; }

    // Runs before a button's action; false leaves the action undone.
    void setBeforeAction(std::function<bool(Button)> handler) { beforeAction_ = std::move(handler); }

    // Enables the buttons by the dataset's state (the navigator follows the dataset's
    // signals by itself); all are disabled while an action waits for the server.
    void updateButtons();
    bool isBusy() const { return busy_ != nullptr; }

signals:
    void clicked(shell::DataNavigator::Button button);

private:
    void act(Button which);
    // The action done on this thread (after what the worker did first).
    void perform(Button which);
    ToolWindow* toolWindow() const;
    void runSteps(Button which, int steps);
    void ended(Button which, bool done);

    static constexpr int kButtons = nbExecuteQBE + 1;
    QToolButton* buttons_[kButtons] = {};
    OracleDataSet* dataSet_ = nullptr;
    std::function<bool(Button)> beforeAction_;
    OracleRunner* runner_ = nullptr;      // made with the first action on the worker
    std::unique_ptr<BusyCursor> busy_;  // an action waits for the server
};

}  // namespace shell
