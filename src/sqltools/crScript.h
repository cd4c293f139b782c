#pragma once
// The install-script builder of the projects window: the files of the active project
// joined into one script, each followed by a line holding only "/". With the projects
// window's type box set it takes that type's files; otherwise five passes, PACKAGE,
// FUNCTION, PROCEDURE, TRIGGER and ALL (whose filter takes every row once more). The
// script may be edited before Generate saves it as <directory>\<NAME>.SQL.
#include "shell/toolwindow.h"

#include <QPointer>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class TfmProject;

namespace Ui {
class TfmCreateScript;
}

class TfmCreateScript : public shell::ToolWindow {
    Q_OBJECT
public:
    // Fills the script from the project window's list (which shows the last pass after).
    TfmCreateScript(MainContext& context, TfmProject& project, QWidget* parent = nullptr);
    ~TfmCreateScript() override;

    QLineEdit* edName = nullptr;
    QLineEdit* dlScript = nullptr;  // the target directory
    QPlainTextEdit* meCreate = nullptr;

    QString nizDef, nizPrep;

    // Generate: saves the script; the file written ("" when nothing was).
    QString btCreateClick();

private:
    void applyLanguage();
    void fill(TfmProject& project);

    std::unique_ptr<Ui::TfmCreateScript> ui;
};
