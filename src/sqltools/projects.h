#pragma once
// The projects window: a project is a named list of script files, one per stored PL/SQL
// object, kept in ZAQI_UTIL.ZAQI_PL. The window shows the rows of the active project
// filtered by type and name, a file's text, opens files in the PL/SQL editor, compiles
// one file or all from the current row on, searches the project's files for a text and
// builds an install script of them (TfmCreateScript, crScript.h). Directories are stored
// through aliases of the pseudo-project "DIRECTORY" (projectslogic.h). The project box,
// the aliases and the list are read on the window's worker (shell::StepRun), one read
// after another; a change of project, type or name asks for the list again, and only
// the newest of the reads still waiting is made. Compile-all and the search follow a
// read of the list; Insert, Delete, Find path and the install script start nothing while
// the list is read.
//
// Rows are added in the grid with the navigator's Insert or the Insert key, and
// written by its Post or by moving to another row. Writes to the list (a posted record,
// the rows of Insert, Delete, Find path) are sent on the window's worker through the
// runner's post and delete, one after another, and committed at once; when the shared
// session already holds an open transaction the window asks first
// (shell::askAboutOpenWork), and Yes commits it on the worker before the write. A record
// being written stays being edited, and keeps the window open, until the server holds it;
// one the server refused stays being edited. Compile-all is
// refused while the session holds a transaction, as the editor's compile is. A file
// that cannot be read is a failed row; a file is compiled block by block as the editor
// compiles it, and one that creates a unit with compile errors counts as failed too, and
// opens in an editor that compiles it and shows the errors.
#include "shell/dbcontrols.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"
#include "sqltools/crScript.h"
#include "sqltools/editpllogic.h"
#include "sqltools/projectslogic.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OracleDataSet;
class OracleQuery;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace shell {
class GridBinding;
}

namespace Ui {
class TfmProject;
}

class TfmProject : public shell::ToolWindow, public ScriptSource {
    Q_OBJECT
public:
    explicit TfmProject(MainContext& context, QWidget* parent = nullptr);
    ~TfmProject() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quALLProjects = nullptr;
    OracleDataSet* quZAQI_PL = nullptr;  // :PROJECT, :TIP, :NAME
    OracleDataSet* quDir = nullptr;
    OracleQuery* quDyn = nullptr;
    OracleDataSet* quUnitStatus = nullptr;  // the state of a unit compile-all created

    // --- State -------------------------------------------------------------------------
    projects::DirectoryAliases aliases;  // dirBuf, read at creation
    QString activeFile;                  // the file of the current row
    bool nadaljuj = true;                // the editor a search waits on has closed

    // --- Texts -------------------------------------------------------------------------
    QString nizActP, nizActT, nizDef, nizIzberi, nizEdit, nizVTrans, nizComCur;

    // --- Operations --------------------------------------------------------------------
    // An alias's path (any other text in capitals).
    QString pretvoriDirektorij(const QString& dirName) const { return aliases.pretvoriDirektorij(dirName); }
    // The 1-based position of the last backslash, -1 when none (needs no window).
    static int desnaPozicija(const QString& niz) { return projects::desnaPozicija(niz); }

    // The project box's text (capitals) becomes the active project; the list is reopened.
    void cbActiveProjectChange(const QString& project);
    void cbTypeChange(const QString& type);
    // Reads the list again on the worker, after the window's reads asked for before: the
    // active project and type, the name filter as they stand when its turn comes.
    void reopenList();
    // A read of the window runs or waits for its turn (the projects, the aliases, the
    // list, compile-all).
    bool isReading() const { return steps_->isBusy(); }
    // The list is being read again: the commands that work on its rows (Insert, Delete,
    // Find path, the install script) start nothing meanwhile; compile-all and the search
    // follow the read.
    bool isListRead() const { return listsPending_ > 0; }

    // ScriptSource: what the install-script builder reads.
    QString scriptType() const override;
    OracleDataSet* prepareListOf(const QString& type) override;
    const projects::DirectoryAliases& directoryAliases() const override { return aliases; }

    void tbInsertClick();
    void tbDeleteClick();
    // Opens the current row's file in a new editor (compiling it with btCompile).
    QWidget* tbEditPLClick();
    QWidget* btCompileClick();
    // Compile all from the current row on, a statement a step on the window's runner;
    // at the end the failed files are shown (compileFailures()).
    void btCompileAllClick();
    // The failure text of the last compile-all that ended ("" when none failed).
    const QString& compileFailures() const { return compileFailures_; }
    void BitBtn1Click();  // the search
    // A search is under way (also while it waits on an editor it opened).
    bool searching() const { return searching_; }
    void FindPathClick();
    void tbCreateScriptClick();

    // The file of the current row ("" without a row), also set as activeFile.
    QString currentRowFile();
    // Shows activeFile's text in meFileCont.
    void showFileContents();

    // A new editor with the file loaded (compiling it when asked); nullptr when none
    // could be made. *loaded tells whether the file was read.
    QWidget* openInEditor(const QString& file, bool compile, bool* loaded = nullptr);

signals:
    // The search opened an editor on this row and waits until it closes.
    void searchWaits(QWidget* editor);

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void readAliases();  // from quDir, open
    // The list read on the worker; then tells whether it was read for the boxes as they
    // stand (false: it failed, or the boxes changed and another read follows).
    void readList(std::function<void(bool read)> then = {});
    void prepareList(const QString& type);
    // The record's POSITION, NAME and FILE_DIR as the list stores them: a project's
    // directory as its alias; a DIRECTORY row at the alias position, its name an alias and
    // its directory in capitals.
    void asStored();
    // Before the list's post: the question when other work is open, then the record is
    // sent on the worker (writeRecord) and the post itself sends nothing (false).
    bool beforePost();
    // Sends the current record's post (remove: its delete) on the worker after the
    // window's reads and writes asked for before, each committed; commitFirst: the open
    // work of the session is committed before it. prepare (when its turn comes) makes the
    // record, or returns false for nothing to send; a write the server refuses shows its
    // message and runs failed, the record still being edited. The rows wait meanwhile.
    void writeRecord(bool commitFirst, bool remove, std::function<bool()> prepare = {},
                     std::function<void()> failed = {});
    void showWriting();
    // Where a compile-all stands: each file is compiled block by block as the PL/SQL
    // editor cuts it (editpllogic.h); it fails at the first block the server refuses or
    // that creates a unit with compile errors.
    struct CompileAll {
        struct Row {
            int position;
            QString file;
        };
        std::vector<Row> rows;
        size_t row = 0;       // the next row
        bool inRow = false;   // its blocks are being compiled
        bool read = false;    // its file was read
        bool rowFailed = false;
        std::vector<QString> blocks;
        size_t block = 0;
        std::optional<editpl::UnitHeader> unit;  // a unit whose state is to be read
        bool commit = false;                     // the row's work is to be committed
        QString failures;
        int failed = 0;
        bool listed = false;  // the rows were taken from the list
    };
    std::optional<shell::StepRun::Step> nextCompileStep(const std::shared_ptr<CompileAll>& run);
    // Where a search stands.
    struct Search {
        struct Row {
            QString name;
            QString file;
        };
        std::vector<Row> rows;
        size_t next = 0;
        QString text;  // in capitals
    };
    // Goes on with the search: asks for each next file that holds the text; after Yes it
    // opens the file and goes on when that editor has closed.
    void searchOn(const std::shared_ptr<Search>& search);

    std::unique_ptr<Ui::TfmProject> ui;
    shell::GridBinding* grid_ = nullptr;
    shell::DbFieldLinks links_;
    bool closing_ = false;
    shell::StepRun* steps_ = nullptr;
    QString compileFailures_;
    bool searching_ = false;
    int listsAsked_ = 0;
    int listsPending_ = 0;  // reads of the list under way or waiting
    int writes_ = 0;        // writes of records under way or waiting
    bool sending_ = false;  // the record is being handed to the worker
    bool compileAllAsked_ = false;  // reads of the list asked for: only the newest is read
};
