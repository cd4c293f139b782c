#pragma once
// The replace dialog of an editor: Find Next, Replace (replaces the selection
// when it is a match, then finds the next one), Replace All (the whole text, one
// undo step; the number replaced is shown in the dialog, none gives the "not
// found" notice). Modeless and one per editor like the find dialog (finddialog.h).
#include <QDialog>
#include <QPointer>

#include "platform/editor.h"

namespace Ui {
class ReplaceDialog;
}

namespace platform {

class ReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReplaceDialog(Editor* editor);
    ~ReplaceDialog() override;

    Editor* editor() const { return editor_; }
    SearchOptions options() const;  // always forward

    void findNextClick();
    void replaceClick();
    void replaceAllClick();

private:
    friend ReplaceDialog* showReplaceDialog(Editor* editor);
    Ui::ReplaceDialog* ui;
    QPointer<Editor> editor_;
};

// Opens the editor's replace dialog (or brings it back) and returns it.
ReplaceDialog* showReplaceDialog(Editor* editor);

}  // namespace platform
