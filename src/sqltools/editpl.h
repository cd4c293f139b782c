#pragma once
// The PL/SQL editor: one text, usually the source of stored PL/SQL objects, compiled
// block by block on the main session. The compile (the button, Ctrl+Enter, F9, or the
// projects tool with AutoCompile) cuts the text into blocks at separator lines, sends
// each block on the window's runner, so that the window stays responsive, and reads
// after each block the compile errors of the object the block's header names. The
// errors of all blocks form one list that the error panel below the text steps through;
// each step puts the caret on the error's line and column.
//
// The compile is refused while a worksheet on the same database holds an open
// transaction (the DDL would commit it). A block that the server refuses shows the
// server's message; the other blocks are still compiled and the status stays "NOK".
// With AutoCompile the window closes itself after a compile with status "OK".
//
// The editor's files, history, macros and tools panel are services of their own,
// called at their places in creation (initFilesAndTools).
#include "oracle/common/value.h"
#include "shell/toolwindow.h"
#include "sqltools/editpllogic.h"

#include <memory>
#include <vector>

class OracleDataSet;
class OracleQuery;
struct RunOutcome;

namespace platform {
class Editor;
}

namespace Ui {
class TfmEditPL;
}

class TfmEditPL : public shell::ToolWindow {
    Q_OBJECT
    Q_PROPERTY(bool AutoCompile MEMBER AutoCompile)
public:
    explicit TfmEditPL(MainContext& context, QWidget* parent = nullptr);
    ~TfmEditPL() override;

    // Compile at once (set before spCompileClick) and close after a clean compile.
    bool AutoCompile = false;

    // The compile.
    void spCompileClick();
    bool isCompiling() const { return compiling_; }
    // The previous and the next error.
    void spbNazajClick();
    void spbNaprejClick();

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quGetTime = nullptr;     // the server's time
    OracleQuery* quDyn = nullptr;           // a block
    OracleDataSet* quError = nullptr;       // errors of one object
    OracleDataSet* quErrorSince = nullptr;  // errors of an owner's objects compiled since a time

    // --- Compile state -----------------------------------------------------------------
    editpl::ErrorList ListaNapak;  // the errors of the last compile (stNapak, trenutnaNapaka)
    QString lastnik;               // the owner whose errors were read last

    QString nizVTrans;

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void initFilesAndTools();  // files, history, macros and tools panel

    void compileNext();
    void blockDone(const RunOutcome& outcome);
    void readErrors(const editpl::Block& block);
    void addError(const editpl::Block& block, int triggerOffset, const editpl::ErrorRow& row);
    void compileEnded();
    void showErrorPanel(bool shown);
    void showError(int step);
    void saveTranslatedText() const;  // a compile with errors of a translated text

    std::unique_ptr<Ui::TfmEditPL> ui;
    platform::Editor* mePLSQL = nullptr;

    bool compiling_ = false;
    bool blockFailed_ = false;
    std::vector<editpl::Block> blocks_;
    size_t nextBlock_ = 0;
    editpl::UnitHeader header_;  // of the block being compiled
    ora::DateTime startTime_;    // server time when it was sent (headers that cannot be read)
};
