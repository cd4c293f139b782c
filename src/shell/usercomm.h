#pragma once
// The user's comments: a notepad on the file sqlComm.txt in the comment folder
// (usercommlogic.h). Creation loads the file (an empty memo when it cannot be read);
// "Save" writes the memo back; "Exit" closes, first asking whether to save text that
// was changed since it was loaded or saved. Modal; Slovenian texts when the language
// is "SLO".
#include "shell/tooldialog.h"

#include <memory>

namespace Ui {
class TfmComments;
}

class TfmComments : public shell::ToolDialog {
    Q_OBJECT
public:
    explicit TfmComments(MainContext& context, QWidget* parent = nullptr);
    ~TfmComments() override;

    QString nizSaveChanges;  // the question before text that was changed is dropped
    QString nizCannotWrite;  // the file cannot be written (%1: its path)

    // The path of the comments file (its folder from the settings).
    QString commentsFile() const { return file_; }
    // Writes the memo to the file; false (and a message) when it cannot be written.
    bool btSaveClick();

protected:
    void done(int result) override;

private:
    void applyLanguage();

    std::unique_ptr<Ui::TfmComments> ui;
    QString file_;
    QString saved_;  // the text as it was loaded or saved last
};
