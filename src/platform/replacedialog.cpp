#include "platform/replacedialog.h"

#include "platform/finddialog.h"
#include "platform/messages.h"
#include "ui_replacedialog.h"

namespace platform {

ReplaceDialog::ReplaceDialog(Editor* editor) : QDialog(editor, Qt::Dialog), ui(new Ui::ReplaceDialog), editor_(editor)
{
    ui->setupUi(this);
    setModal(false);
    connect(ui->btFindNext, &QPushButton::clicked, this, &ReplaceDialog::findNextClick);
    connect(ui->btReplace, &QPushButton::clicked, this, &ReplaceDialog::replaceClick);
    connect(ui->btReplaceAll, &QPushButton::clicked, this, &ReplaceDialog::replaceAllClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->edFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (QPushButton* button : {ui->btFindNext, ui->btReplace, ui->btReplaceAll})
            button->setEnabled(!text.isEmpty());
        ui->laResult->clear();
    });
    for (QPushButton* button : {ui->btFindNext, ui->btReplace, ui->btReplaceAll})
        button->setEnabled(false);
}

ReplaceDialog::~ReplaceDialog() { delete ui; }

SearchOptions ReplaceDialog::options() const
{
    return {ui->edFind->text(), ui->cbMatchCase->isChecked(), ui->cbWholeWord->isChecked(), true};
}

void ReplaceDialog::findNextClick()
{
    ui->laResult->clear();
    if (editor_)
        searchdialog::findNext(editor_, options());
}

void ReplaceDialog::replaceClick()
{
    ui->laResult->clear();
    if (!editor_ || options().text.isEmpty())
        return;
    if (!editor_->replace(options(), ui->edReplace->text()).found)
        messageBox(notFoundText(options().text), DialogType::Notice, Btn::OK);
}

void ReplaceDialog::replaceAllClick()
{
    ui->laResult->clear();
    if (!editor_ || options().text.isEmpty())
        return;
    const int count = editor_->replaceAll(options(), ui->edReplace->text());
    if (count == 0)
        messageBox(notFoundText(options().text), DialogType::Notice, Btn::OK);
    else
        ui->laResult->setText(QStringLiteral("%1 replaced.").arg(count));
}

ReplaceDialog* showReplaceDialog(Editor* editor)
{
    auto* dialog = editor->findChild<ReplaceDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new ReplaceDialog(editor);
    searchdialog::show(dialog, dialog->ui->edFind, editor);
    return dialog;
}

}  // namespace platform
