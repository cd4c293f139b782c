#pragma once
// The base of the program's dialogs (the login dialog, the settings, the system
// parameters, the comments): what they share with the tool windows (toolwindow.h).
//
//   - The application context. A dialog is made with the MainContext it works in and
//     reaches the main window's fields and shared operations through `main`, never
//     through a global. The operations that belong to the main window itself (its
//     caption, its closing) are the context's too; a bare context (a test) has no window
//     and they do nothing there.
//   - The parent: the window the dialog opens over; by default the context's own window
//     (the main window), none for a bare context.
//   - The dialog frees itself when it closes.
//   - Texts in both languages: shell::applyLanguage(this, main.slovenian(), ...)
//     (language.h); its SQL as data: makeStatement (statements.h); server errors:
//     ToolWindow::guarded; questions and notices through the message seam
//     (platform/messages.h, shell::askYesNo).
#include "shell/statements.h"

#include <QDialog>

class MainContext;
class OracleSession;

namespace shell {

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolDialog(MainContext& context, QWidget* parent = nullptr);
    ~ToolDialog() override;

    MainContext& context() const { return main; }

protected:
    // A dataset or query of the dialog's statement table, a child of the dialog, on the
    // session.
    template <class T>
    T* makeStatement(const Statements& table, const char* name, OracleSession* session)
    {
        return newChildStatement<T>(this, table, name, session);
    }
    // The statements of the table into their members, children of the dialog on the session:
    //   makeStatements(statements, main.osOracle, {{&quPipes, "quPipes"}, {&quDelete, "quDelete"}});
    void makeStatements(const Statements& table, OracleSession* session, std::initializer_list<StatementSlot> members)
    {
        newChildStatements(this, table, session, members);
    }

    MainContext& main;  // the application context
};

}  // namespace shell
