#pragma once
// The data navigator of a dataset: a row of small buttons, each named after its kind
// (nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
// nbRefresh, and for query by example nbEnterQBE, nbExecuteQBE). The window shows the
// ones it wants (setVisibleButtons; the ten first ones by default). Each button acts on
// the dataset and is enabled by the dataset's state; a failed action shows the server's
// message, and a done one is announced by clicked(). In a .ui file the navigator is a
// QFrame promoted to shell::DataNavigator (header shell/navigator.h).
#include <QFrame>
#include <functional>
#include <initializer_list>

class OracleDataSet;
class QToolButton;

namespace shell {

class DataNavigator : public QFrame {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh,
                  nbEnterQBE, nbExecuteQBE };
    Q_ENUM(Button)

    explicit DataNavigator(QWidget* parent = nullptr);

    void setDataSet(OracleDataSet* dataSet);
    OracleDataSet* dataSet() const { return dataSet_; }

    void setVisibleButtons(std::initializer_list<Button> buttons);
    QToolButton* button(Button which) const { return buttons_[which]; }

    // Runs before a button's action; false leaves the action undone.
    void setBeforeAction(std::function<bool(Button)> handler) { beforeAction_ = std::move(handler); }

    // Enables the buttons by the dataset's state (the navigator follows the dataset's
    // signals by itself).
    void updateButtons();

signals:
    void clicked(shell::DataNavigator::Button button);

private:
    void act(Button which);

    static constexpr int kButtons = nbExecuteQBE + 1;
    QToolButton* buttons_[kButtons] = {};
    OracleDataSet* dataSet_ = nullptr;
    std::function<bool(Button)> beforeAction_;
};

}  // namespace shell
