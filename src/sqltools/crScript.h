#pragma once
// The install-script builder of the projects window: the files of the active project
// joined into one script, each followed by a line holding only "/". With the projects
// window's type box set it takes that type's files; otherwise five passes, PACKAGE,
// FUNCTION, PROCEDURE, TRIGGER and ALL (whose filter takes every row once more). The
// script may be edited before Generate saves it as <directory>\<NAME>.SQL.
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/projectslogic.h"

#include <QPointer>
#include <memory>

class OracleDataSet;
class QLineEdit;
class QPlainTextEdit;

// What the builder reads of the project list it builds from (the projects window).
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The type the list is filtered by ("" for every pass).
    virtual QString scriptType() const = 0;
    // The list made ready to be read with the rows of a type (closed, its variables
    // set); the builder reads it on its worker.
    virtual OracleDataSet* prepareListOf(const QString& type) = 0;
    // The aliases its rows' directories are stored as.
    virtual const projects::DirectoryAliases& directoryAliases() const = 0;
};

namespace Ui {
class TfmCreateScript;
}

class TfmCreateScript : public shell::ToolWindow {
    Q_OBJECT
public:
    // Fills the script from the project window's list (which shows the last pass after),
    // each pass read on the window's worker (shell::StepRun); the project window waits
    // meanwhile (the builder is modal over it).
    TfmCreateScript(MainContext& context, ScriptSource& project, QWidget* parent = nullptr);
    ~TfmCreateScript() override;

    QString nizDef, nizPrep;

    // Generate: saves the script; the file written ("" when nothing was).
    QString btCreateClick();

private:
    void applyLanguage();
    void fill(ScriptSource& project);
    struct Fill;
    // The rows of a pass read: their files' text; false when a file cannot be read.
    bool takePass(ScriptSource& project, OracleDataSet* list, Fill& fill);

    std::unique_ptr<Ui::TfmCreateScript> ui;
    shell::StepRun* steps_ = nullptr;
};
