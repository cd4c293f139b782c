#pragma once
// A window's handlers wired to its controls, each pair stated once in a table:
//
//   shell::onClickGuarded(this, {
//       {ui->btRefresh, &TfmPipes::btRefreshClick},
//       {ui->btDelete, &TfmPipes::btDeleteClick},
//   });
//   shell::onClick(this, {{ui->btClose, &QWidget::close}, {ui->mmExit, &QWidget::close}});
//
// A control is pressed when a button is clicked, a menu entry or tool action is
// triggered, or Enter is pressed in a line edit. The handler is a member of the window
// or of one of its bases (close, reject) that takes nothing; what it returns is
// dropped. onClickGuarded runs it through ToolWindow::guarded: a server error it throws
// shows the server's message. The connections go with the window.
#include "shell/toolwindow.h"

#include <functional>
#include <initializer_list>
#include <type_traits>

class QAbstractButton;
class QAction;
class QLineEdit;

namespace shell {

// A control a user presses (see above).
class Pressable {
public:
    Pressable(QAbstractButton* button);
    Pressable(QAction* action);
    Pressable(QLineEdit* edit);
    // Runs `slot` each time the control is pressed, while `context` lives.
    void onPress(QObject* context, std::function<void()> slot) const;

private:
    enum class Kind { Button, Action, Edit };
    QObject* control_;
    Kind kind_;
};

// A control and the member of window W its press runs.
template <class W>
struct Click {
    template <class R, class B>
        requires std::is_base_of_v<B, W>
    Click(Pressable control, R (B::*handler)()) : control(control), run([handler](W& w) { (w.*handler)(); })
    {
    }
    Pressable control;
    std::function<void(W&)> run;
};

// Each control runs its handler when pressed.
template <class W>
void onClick(W* window, std::initializer_list<Click<W>> clicks)
{
    for (const Click<W>& click : clicks)
        click.control.onPress(window, [window, run = click.run] { run(*window); });
}

// Each control runs its handler when pressed; a server error is shown (ToolWindow::guarded).
template <class W>
void onClickGuarded(W* window, std::initializer_list<Click<W>> clicks)
{
    for (const Click<W>& click : clicks)
        click.control.onPress(window, [window, run = click.run] { ToolWindow::guarded([&] { run(*window); }); });
}

}  // namespace shell
