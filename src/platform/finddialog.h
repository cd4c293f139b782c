#pragma once
// The find dialog of an editor (and what the replace dialog shares with it).
//
// Both dialogs are modeless: they stay open beside the editor's window, which
// keeps working, and act on the editor each time a button is pressed. There is one
// find dialog per editor: showFindDialog() opens it or brings the open one back,
// filled with the selected text when that is a part of one line. The dialog
// belongs to the editor and goes with it. It opens at the editor's top right
// corner, inside the screen.
//
// The search rules are textsearch.h's; a search that finds nothing says so in a
// notice through the message seam (notFoundText()).
#include <QDialog>
#include <QPointer>

class QLineEdit;

#include "platform/editor.h"

namespace Ui {
class FindDialog;
}

namespace platform {

// "Cannot find "<text>"."
QString notFoundText(const QString& text);

// Helpers of the find and the replace dialog.
namespace searchdialog {
// The selected text when it is a part of one line, else "".
QString initialText(const Editor* editor);
// Puts the dialog at the editor's top right corner, inside the available screen.
void place(QDialog* dialog, const Editor* editor);
// Shows the dialog, placed when it was not shown; the find text becomes the
// editor's selected text when that is a part of one line.
void show(QDialog* dialog, QLineEdit* edFind, const Editor* editor);
// Finds the next match; a notice when there is none. False when none.
bool findNext(Editor* editor, const SearchOptions& options);
}  // namespace searchdialog

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(Editor* editor);
    ~FindDialog() override;

    Editor* editor() const { return editor_; }
    SearchOptions options() const;

    void findNextClick();

private:
    friend FindDialog* showFindDialog(Editor* editor);
    Ui::FindDialog* ui;
    QPointer<Editor> editor_;
};

// Opens the editor's find dialog (or brings it back) and returns it.
FindDialog* showFindDialog(Editor* editor);

}  // namespace platform
