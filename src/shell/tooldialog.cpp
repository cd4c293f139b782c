/*
 * Parents the dialog on the given widget, else on the context when it is a widget, and frees it
 * when closed.
 */
#include "shell/tooldialog.h"

#include "shell/maincontext.h"

namespace shell {

ToolDialog::ToolDialog(MainContext& context, QWidget* parent)
    : QDialog(parent ? parent : dynamic_cast<QWidget*>(&context)), main(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ToolDialog::~ToolDialog() = default;

}  // namespace shell
