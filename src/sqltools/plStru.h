#pragma once
// The PL/SQL source browser: the procedures, functions, packages, package bodies and
// triggers of one owner in a tree under five roots, optionally only those whose source
// holds a text; the source of the object clicked, saved to a file or opened in a new
// PL/SQL editor as a statement that creates it again for that owner (plstrulogic.h).
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class OracleDataSet;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class Editor;
}

namespace Ui {
class TfmplSQLStru;
}

class TfmplSQLStru : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmplSQLStru(MainContext& context, QWidget* parent = nullptr);
    ~TfmplSQLStru() override;

    // --- Components --------------------------------------------------------------------
    QTreeWidgetItem* tnProc = nullptr;
    QTreeWidgetItem* tnFunc = nullptr;
    QTreeWidgetItem* tnpack = nullptr;
    QTreeWidgetItem* tnPackB = nullptr;
    QTreeWidgetItem* tnTrigger = nullptr;
    OracleDataSet* quUsers = nullptr;
    OracleDataSet* quObjekti = nullptr;  // :upor, :objekt, :filter
    OracleDataSet* quSource = nullptr;   // :upor, :objekt, :tip
    OracleDataSet* quTrigger = nullptr;  // :upor, :objekt

    // --- Operations --------------------------------------------------------------------
    // Lists the owner's objects again under the five roots. The window's reads (the
    // owners, the tree, a source) run one after another on its worker; a tree or a
    // source asked for again before it came is not shown.
    void btRefreshClick();
    // Shows the source of a node (a root empties the view).
    void showSource(QTreeWidgetItem* node);
    // Save: the view's lines to a file chosen in the save dialog.
    void spButtonClick();
    // Edit,Compile: a new PL/SQL editor with the source as a statement for the owner;
    // the editor (nullptr when none could be made).
    QWidget* SpeedButton1Click();

private:
    void applyLanguage();
    void findText();
    void read(shell::StepRun::Next next);
    void showReading();

    std::unique_ptr<Ui::TfmplSQLStru> ui;
    QStringList zacLista;  // the source being assembled
    shell::StepRun* steps_ = nullptr;
    int objectsAsked_ = 0;  // Refresh presses
    int sourceAsked_ = 0;   // nodes chosen
};
