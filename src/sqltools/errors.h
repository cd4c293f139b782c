#pragma once
// The invalid-objects window: the stored program units and views of one owner that the
// database marks invalid, compiled one by one or all in a row; the state of all such
// objects of the owner with search and ordering; the owner's compile errors; dropping
// an object. The caption names the list on display. Every opening makes a new window;
// fmErrors is the newest. Closing frees it.
//
// The batch command ERRORS (batchErrors) opens it through the main window's Errors
// button, sets the owner, lists the invalid objects and compiles them all in up to
// three rounds; the window closes when none is left, else it stays open and keeps the
// program open.
#include "shell/batchcommands.h"
#include "shell/toolwindow.h"

#include <QPointer>
#include <functional>
#include <memory>

class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;

namespace shell {
class GridBinding;
class StepRun;
}

namespace Ui {
class TfmErrors;
}

class TfmErrors : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmErrors(MainContext& context, QWidget* parent = nullptr);
    ~TfmErrors() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quInvalid = nullptr;       // the object list (:lastnik, :stat, :ime)
    OracleDataSet* quErrors = nullptr;        // the owner's compile errors (:lastnik)
    OracleQuery* quCompile = nullptr;         // a compile or drop statement
    OracleDataSet* quStillInvalid = nullptr;  // is a compiled object still invalid?
    OracleDataSetModel* dsInvalid = nullptr;
    OracleDataSetModel* dsErrors = nullptr;

    bool lNapaka = false;  // the last compiled object is still invalid

    // --- Texts -------------------------------------------------------------------------
    QString nizInvalid, nizState, nizErrors, nizErrDrop, nizDroped;

    // --- Operations --------------------------------------------------------------------
    // The owner field (upper case).
    QString owner() const;
    void setOwner(const QString& owner);
    // Lists the owner's invalid objects (the invalid view). The lists, the compiles and
    // Drop run on the window's worker; a list is read after the run under way.
    void tbInvalidClick();
    // Compiles every listed object in a row ("Cancel" stops after a failure), then lists
    // the invalid objects again. Both compiles run on the window's runner, a statement a
    // step; a press while one runs starts nothing.
    void tbCompileAllClick();
    // Compiles the current object; lNapaka tells whether it stayed invalid.
    void tbCompileClick();
    // All objects of the owner with their state (the state view).
    void tbSPClick();
    // The owner's compile errors (the errors view).
    void tbErrorsClick();
    void btDropObjectClick();
    void btRefreshClick();

    // The batch command ERRORS (registered by the program).
    static void batchErrors(shell::BatchCall& call);

private:
    enum class View { Invalid, State, Errors };
    void applyLanguage();
    // The window's lists are read on its steps, after what runs or was asked for before;
    // a list asked for again before its read started is read once. shown, with whether
    // the list came, runs for the list asked for last.
    void readList(OracleDataSet* list, const std::function<void()>& prepare, std::function<void(bool)> shown = {});
    void listObjects(const QString& stat, std::function<void(bool)> shown = {});
    QString radioOrder() const;
    void reorder();
    void showView(View view);
    // The current object, or (all) each listed object from the current one on.
    void compile(bool all);

    std::unique_ptr<Ui::TfmErrors> ui;
    shell::GridBinding* invalidGrid_ = nullptr;
    shell::GridBinding* errorsGrid_ = nullptr;
    shell::StepRun* steps_ = nullptr;
    int listAsked_ = 0;
    bool compileFailed_ = false;  // the last compile ended early: a check failed or could not start
};

// The newest invalid-objects window (nullptr when it has closed).
extern QPointer<TfmErrors> fmErrors;
