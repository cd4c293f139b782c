#pragma once
// The PL/SQL editor: one text, usually the source of stored PL/SQL objects, compiled
// block by block on the main session. The compile (the button, Ctrl+Enter, F9, or the
// projects tool with AutoCompile) cuts the text into blocks at separator lines, sends
// each block on the window's worker, so that the window stays responsive, and reads
// there after each block the compile errors of the object the block's header names. The
// errors of all blocks form one list that the error panel below the text steps through;
// each step puts the caret on the error's line and column.
//
// The compile is refused while a worksheet on the same database holds an open
// transaction (the DDL would commit it). A block that the server refuses shows the
// server's message; the other blocks are still compiled and the status stays "NOK".
// With AutoCompile the window closes itself after a compile with status "OK".
//
// Files: Load (the history of the last 25 files first, then the open dialog), New, Save
// and Save As (in the encoding, byte-order mark and line end the file was read in:
// UTF-8, UTF-16 LE or BE, Windows-1250; a file that cannot be read whole is refused with
// a message); before text that differs from the last loaded or saved one is dropped
// (Load, New, closing the window or the program) the window asks "Save Changes"; on
// closing the question has Cancel, and Cancel, a Save As cancelled or a Save that failed
// keep the text and the window (and the program). The history lives in PL_SQL.INI (editpllogic.h, FileHistory);
// the current file and the caption change only after a file has been read.
// Macros: the pop-up menu of the editor and the long-press macro keys (macrokeys.h).
// The tools panel beside the editor: the structure page (users, tables, columns to
// insert, and the table-content and references windows), templates of
// ZAQI_UTIL.ZAQI_PL_TPL, and a side editor for a second file. The panel's lists (users,
// tables, columns, templates) are read on the window's worker, one after another and
// after a compile asked for before them (a compile asked for meanwhile follows them); a
// list that comes after the user chose something else is not shown. The twin search
// finds the keyword that closes the one selected.
#include "oracle/common/value.h"
#include "platform/textfile.h"
#include "shell/macrokeys.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/editpllogic.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OracleDataSet;
class OracleQuery;
class QKeyEvent;
class QListWidget;
class QMenu;
class QTimer;
struct RunOutcome;

namespace platform {
class Editor;
struct FileDialog;
}

namespace Ui {
class TfmEditPL;
}

class TfmEditPL : public shell::ToolWindow, public editpl::FileEditor {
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

    // --- Files ---------------------------------------------------------------------------
    // Loads a file into the editor (the current file becomes it); "File does not exists"
    // and false, with nothing changed, when it cannot be read. Caption and history stay.
    bool naloziFile(const QString& imeF);
    // editpl::FileEditor: naloziFile with the file's name as caption; AutoCompile and
    // spCompileClick.
    bool openFile(const QString& file) override;
    void compileAndClose() override;
    // Opens a file into the side editor (true), or empties it when the dialog is
    // cancelled (false).
    bool OpenFile();
    void spLoadClick();
    void spNewClick();
    void spSaveClick();
    void spSaveAsClick();
    // The history list: open entry `index` (from 0), or drop it.
    void lbHistFileDblClick(int index);
    void DeleteHistClick(int index);
    // Whether the text differs from the one last loaded or saved.
    bool textChanged() const;

    // --- Tools -------------------------------------------------------------------------
    void spFindEQClick();            // the twin search
    void toggleTools();              // spDataBase and spUtilBack
    bool toolsShown() const;
    void lcbUsersChosen();           // the user's tables
    void lcbTablesChosen();          // the table's columns into the grid
    void spInsertClick();
    void sgColumnsDblClick(int row);
    void btConstraintsClick();       // the table-content window, modal
    void btRefClick();               // the references window, modal
    void btFindTplClick();
    void btNewTplClick();
    void btUpdateTplClick();
    void btCancelTplClick();
    void btSaveTplClick();
    void btCopyTplClick();
    void macroClick(int index);      // a pop-up macro

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quGetTime = nullptr;     // the server's time
    OracleQuery* quDyn = nullptr;           // a block
    OracleDataSet* quError = nullptr;       // errors of one object
    OracleDataSet* quErrorSince = nullptr;  // errors of an owner's objects compiled since a time

    // --- Compile state -----------------------------------------------------------------
    editpl::ErrorList ListaNapak;  // the errors of the last compile (stNapak, trenutnaNapaka)
    QString lastnik;               // the owner whose errors were read last

    QString CurrentFile;  // the file being edited; empty for a new text
    QString currFName;    // its name without directory
    QStringList currCont; // the text as last loaded or saved
    editpl::FileHistory history;

    OracleDataSet* quUsers = nullptr;
    OracleDataSet* quTables = nullptr;
    OracleDataSet* quColumns = nullptr;
    OracleDataSet* quTemplate = nullptr;
    OracleQuery* quTplWrite = nullptr;

    int SirinaLeft = 480;  // width of the tools panel when open
    int SirinaAll = 620;   // width of the window without it
    int pozicijaLeft = 0;  // left edge when made

    QString nizVTrans;
    QString nizNoActive;
    QString nizLine;
    QString nizFile;
    QString neObstaja;
    QString nizSaveChanges;
    QString nizNoWrite;
    QString nizNoRead;
    QString nizDropEntry;
    QString nizTplCommitFirst;

    void FormActivate() override;  // the editor takes the focus

    // The program closes: the same question as closing the window.
    bool queryProgramClose() override;

protected:
    bool FormCloseQuery() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void initFilesAndTools();  // files, history, macros and tools panel
    // The open and save dialogs of the editor's files: in the folder last used here,
    // else the program's editing folder.
    platform::FileDialog sqlFileDialog(const QString& filter) const;

    // The compile's next read or block made ready (nothing when no block is left): per
    // block the server's time (a header whose name cannot be read), the block, then its
    // errors, each a step on the worker.
    std::optional<shell::StepRun::Step> compileNext();
    // The block that failed (NOK, the server's message); the compile goes on with the next.
    bool blockFailed(const QString& message);
    // The errors' query of the block just sent, its variables set; null when none is read.
    OracleDataSet* prepareErrors();
    void takeErrors(const editpl::Block& block, OracleDataSet* errors);
    void addError(const editpl::Block& block, int triggerOffset, const editpl::ErrorRow& row);
    void compileEnded();
    void showErrorPanel(bool shown);
    void showError(int step);
    void saveTranslatedText() const;  // a compile with errors of a translated text

    // Files and history.
    // "Save Changes" when the text changed: Yes saves (Save, or Save As without a file),
    // No drops the changes. Closing (the window or the program) offers Cancel too, and
    // brings the window before the user first. False when the text must stay: Cancel,
    // the Save As dialog cancelled, or a Save that failed.
    bool askToSave(bool closing);
    // Writes the text in the form of the file it came from (a new text: UTF-8, CR LF).
    bool saveTo(const QString& path);
    // A source file read whole, or nullopt after the message: "File does not exists", or
    // that it cannot be read whole (a zero character, broken UTF-16), so that no part of
    // it is shown and saved back as if it were all.
    std::optional<platform::FileText> readSource(const QString& path) const;
    void showCaption();
    void showHistoryList();
    void hideHistoryList();
    void updateStatusBars();
    void insertMacroText(bool newline, const QString& text);
    bool macroKeyPress(QKeyEvent* key);
    void macroKeyRelease(QKeyEvent* key);
    // Tools panel.
    void setFrameWidth(int width);
    void showTools(bool shown);
    void setTemplateMode(bool editing);
    void showTemplateRow();
    // A list of the panel read on the worker after the window's reads asked for before
    // (the compile's too): made ready, opened, then taken (the server's message when it
    // fails).
    void readList(std::function<void()> prepare, OracleDataSet* list, std::function<void()> take);
    bool templateEdited() const;  // New or Update pressed, the template not yet saved
    QString currentTableOwner() const;
    QString currentTableName() const;
    // A window of the table chosen (its owner and table fields set), modal.
    void openTableWindow(const char* className, const char* ownerField, const char* tableField);

    std::unique_ptr<Ui::TfmEditPL> ui;
    QListWidget* lbHistFile = nullptr;
    QMenu* pmMacros = nullptr;
    QMenu* pmHistory = nullptr;
    shell::MacroKeys macroKeys_;
    QElapsedTimer keyClock_;  // the macro keys' time, which no clock change moves
    QTimer* keyReleaseTimer_ = nullptr;  // settles a macro key's release
    QString baseCaption_;  // the caption without a file
    platform::TextForm fileForm_;  // how CurrentFile stores its text (encoding, line end)

    shell::StepRun* steps_ = nullptr;  // the compile and the tool panel's reads, one after another
    bool compiling_ = false;
    bool blockFailed_ = false;
    std::vector<editpl::Block> blocks_;
    size_t nextBlock_ = 0;
    enum class Stage { Header, Send, Errors };
    Stage stage_ = Stage::Header;  // of the block nextBlock_
    editpl::UnitHeader header_;  // of the block being compiled
    ora::DateTime startTime_;    // server time when it was sent (headers that cannot be read)
};
