/*
 * Implements the modeless find dialog and the helpers it shares with the replace dialog.
 * searchdialog::show() seeds the find text from a one-line selection, places the dialog only when
 * it opens, and gives it focus; searchdialog::findNext() runs the editor's search and reports a
 * miss through messageBox(). FindDialog turns its widgets into SearchOptions, and showFindDialog()
 * reuses the editor's existing child dialog before creating one.
 */
#include "platform/finddialog.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/messages.h"
#include "ui_finddialog.h"

namespace platform {

QString notFoundText(const QString& text) { return QStringLiteral("Cannot find \"%1\".").arg(text); }

namespace searchdialog {

QString initialText(const Editor* editor)
{
    const QString selected = editor->selectedText();
    // A selection that spans lines gives "", and show() then keeps the previous find text.
    return selected.contains(u'\n') || selected.contains(u'\r') ? QString() : selected;
}

void place(QDialog* dialog, const Editor* editor)
{
    // The size is read only after adjustSize(), so it matches the laid-out contents.
    dialog->adjustSize();
    const QSize size = dialog->size();
    // 24 pixels in from the editor's right and top edges, mapped to screen coordinates.
    QPoint at = editor->mapToGlobal(QPoint(editor->width() - size.width() - 24, 24));
    const QScreen* screen = editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // qMax keeps the upper bound at least the lower one, so a dialog larger than the area is
        // pinned to its left or top edge.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - size.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - size.height())));
    }
    dialog->move(at);
}

void show(QDialog* dialog, QLineEdit* edFind, const Editor* editor)
{
    // Read before show(); a dialog that is already visible is not moved back.
    const bool opening = !dialog->isVisible();
    const QString text = initialText(editor);
    if (!text.isEmpty())
        edFind->setText(text);
    // Selecting all lets typing replace the old text.
    edFind->selectAll();
    if (opening)
        place(dialog, editor);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    edFind->setFocus();
}

bool findNext(Editor* editor, const SearchOptions& options)
{
    // An empty find text searches nothing and shows no notice.
    if (options.text.isEmpty())
        return false;
    if (editor->findNext(options))
        return true;
    messageBox(notFoundText(options.text), DialogType::Notice, Btn::OK);
    return false;
}

}  // namespace searchdialog

FindDialog::FindDialog(Editor* editor) : QDialog(editor, Qt::Dialog), ui(new Ui::FindDialog), editor_(editor)
{
    ui->setupUi(this);
    setModal(false);
    connect(ui->btFindNext, &QPushButton::clicked, this, &FindDialog::findNextClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->edFind, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->btFindNext->setEnabled(!text.isEmpty()); });
    ui->btFindNext->setEnabled(false);
}

FindDialog::~FindDialog() { delete ui; }

SearchOptions FindDialog::options() const
{
    // Fields in order: text, match case, whole word, and forward unless Up is chosen.
    return {ui->edFind->text(), ui->cbMatchCase->isChecked(), ui->cbWholeWord->isChecked(), !ui->rbUp->isChecked()};
}

void FindDialog::findNextClick()
{
    // editor_ is a QPointer and is null once the editor has been destroyed.
    if (editor_)
        searchdialog::findNext(editor_, options());
}

FindDialog* showFindDialog(Editor* editor)
{
    // The dialog is created as the editor's direct child, so finding it here keeps one dialog per
    // editor.
    auto* dialog = editor->findChild<FindDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new FindDialog(editor);
    searchdialog::show(dialog, dialog->ui->edFind, editor);
    return dialog;
}

}  // namespace platform
