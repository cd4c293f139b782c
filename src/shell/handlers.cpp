#include "shell/handlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>

namespace shell {

Pressable::Pressable(QAbstractButton* button) : control_(button), kind_(Kind::Button) {}
Pressable::Pressable(QAction* action) : control_(action), kind_(Kind::Action) {}
Pressable::Pressable(QLineEdit* edit) : control_(edit), kind_(Kind::Edit) {}

void Pressable::onPress(QObject* context, std::function<void()> slot) const
{
    switch (kind_) {
    case Kind::Button:
        QObject::connect(static_cast<QAbstractButton*>(control_), &QAbstractButton::clicked, context, std::move(slot));
        break;
    case Kind::Action:
        QObject::connect(static_cast<QAction*>(control_), &QAction::triggered, context, std::move(slot));
        break;
    case Kind::Edit:
        QObject::connect(static_cast<QLineEdit*>(control_), &QLineEdit::returnPressed, context, std::move(slot));
        break;
    }
}

}  // namespace shell
