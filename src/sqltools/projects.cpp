/*
 * Keeps the rows of the project table ZAQI_UTIL.ZAQI_PL in a grid, each row naming a PL/SQL file
 * by a directory or alias and a name. The user can add and delete rows, preview a file, open or
 * compile it in a PL/SQL editor, compile all rows, search the files for a text and open the script
 * window. Every database read and write goes through one StepRun queue in order. listsAsked_ lets
 * a later list request supersede an earlier one, listsPending_ counts queued list reads and
 * writes, and writes_ keeps the grid disabled while a row is being sent. The rows of the DIRECTORY
 * project hold the aliases, which are read into aliases and used to map stored directories to
 * files and back. Compile-all walks a copy of the rows one step at a time, checks the state of
 * each unit created and commits after each file.
 */
#include "sqltools/projects.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/navigator.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "shell/steprun.h"
#include "sqltools/editpllogic.h"
#include "ui_projects.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Compile-all stops after this many failed files.
constexpr int kMaxFailures = 6;

// In quZAQI_PL, :tip equal to 'ALL' lets every type through, and a row with no name passes any
// name pattern. quDir reads the DIRECTORY project's rows at position -1000, which are the aliases.
// quDyn has no text of its own; nextCompileStep gives it one block at a time.
const shell::Statements statements = {
    {"quALLProjects", {"select project from zaqi_util.zaqi_pl", "group by project", "order by project"}},
    {"quZAQI_PL",
     {"select proj.*,proj.rowid", "from ZAQI_UTIL.ZAQI_PL  PROJ",
      "where PROJECT=:PROJECT and (:tip ='ALL'  or TYPE=:TIP) and", "(name is null   or name like :name)",
      "order by position,name"},
     {{"PROJECT", VariableType::String}, {"TIP", VariableType::String}, {"NAME", VariableType::String}}},
    {"quDir", {"select * from zaqi_util.zaqi_pl", "where position=-1000 and project='DIRECTORY'"}},
    {"quDyn", {}},
    // The state of the unit a file created: a unit with compile errors is not VALID.
    {"quUnitStatus",
     {"select status from all_objects", "where owner=:upor and object_name=:ime and object_type=:tip"},
     {{"upor", VariableType::String}, {"ime", VariableType::String}, {"tip", VariableType::String}}},
};

// Control texts and tooltips handed to shell::applyLanguage; the empty name is the window title.
const shell::SlovenianText slovenianTexts[] = {
    {"", "PROJEKTI"},
    {"tbInsert", "Dodaj", "Dodaj v projekt"},
    {"tbDelete", "Briši", "Briši iz projekta"},
    {"btCompile", "Prevedi", "Prevedi izbrani PL/SQL blok"},
    {"btCompileAll", "Prevedi vse", "Prevedi vse"},
    {"tbEditPL", "Ažuriranje", "Ažuriranje"},
    {"tbNotCompiled", "Napake", "Napake"},
    {"tbCreateScript", "Skripta", "Kreiranje skripte"},
    {"tbGrants", "Pravice", "Pravice"},
    {"tbVersion", "Verzije", "Testiranje verzij PL/SQL blokov"},
    {"tbExit", "Izhod", "Izhod"},
    {"BitBtn1", "Išči"},
    {"laActiveProject", "PROJEKT"},
    {"laType", "Tip:"},
    {"laName", "Ime:"},
    {"laSearch", "Išči:"},
};

// applyLanguage sets each member to one of the two texts, by the language main.slovenian()
// reports.
const shell::MessageText<TfmProject> messageTexts[] = {
    {&TfmProject::nizActP, "ACTIVE PROJECT  ", "AKTIVNI PROJEKT  "},
    {&TfmProject::nizActT, "ACTIVE TYPE ", "AKTIVNI TIP  "},
    {&TfmProject::nizDef, "DEFINE ", "DEFINIRAJ "},
    {&TfmProject::nizIzberi, "Choose Type", "Izberi tip"},
    {&TfmProject::nizEdit, "EDIT : ", "AŽURIRAJ : "},
    {&TfmProject::nizVTrans, "Open transaction. Compiling is not available!",
     "Odprta transakcija. Prevajanje ni možno!"},
    {&TfmProject::nizComCur, "Commit current transaction?", "Potrdi transakcijo?"},
};

QString cannotOpen(const QString& file)
{
    return QStringLiteral("Cannot open file \"%1\".").arg(file);
}

// The box shows the text in capitals (without a signal of its own); the text so.
QString showUpper(QComboBox* box, const QString& text)
{
    const QString upper = text.toUpper();
    // For example, "proj" makes the box show "PROJ" and the function return "PROJ". The blocker
    // keeps currentTextChanged from calling cbActiveProjectChange or cbTypeChange again.
    if (box->currentText() != upper) {
        const QSignalBlocker quiet(box);
        box->setCurrentText(upper);
    }
    return upper;
}

}  // namespace

TfmProject::TfmProject(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmProject>())
{
    ui->setupUi(this);
    shell::typedInCapitals(ui->edSearch);
    ui->spProject->setSizes({330, 170});
    ActiveControl = ui->dbgProject;

    makeStatements(statements, main.osOracle, {
        {&quALLProjects, "quALLProjects"}, {&quZAQI_PL, "quZAQI_PL"}, {&quDir, "quDir"}, {&quDyn, "quDyn"},
        {&quUnitStatus, "quUnitStatus"}});
    steps_ = new shell::StepRun(this);

    // Every write is committed at once (after the question when other work is open), on
    // the worker: a post of the grid sends the record there (beforePost).
    quZAQI_PL->setCommitOnPost(true);
    // For a post the user makes, beforePost always returns false, so the grid's own post never
    // writes. The record is sent later by writeRecord while sending_ is set.
    quZAQI_PL->setBeforePost([this](OracleDataSet&) { return beforePost(); });
    // A new row takes the project and the type from the boxes. In the DIRECTORY project it also
    // gets the alias position.
    connect(quZAQI_PL, &OracleDataSet::newRecord, this, [this] {
        quZAQI_PL->fieldByName(QStringLiteral("PROJECT")).setAsString(ui->cbActiveProject->currentText());
        quZAQI_PL->fieldByName(QStringLiteral("TYPE")).setAsString(ui->cbType->currentText());
        if (ui->cbActiveProject->currentText() == projects::kDirectoryProject)
            quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QString::number(projects::kAliasPosition));
    });
    // The preview belongs to the row it was read for, so moving to another row clears it.
    connect(quZAQI_PL, &OracleDataSet::afterScroll, ui->meFileCont, &QPlainTextEdit::clear);

    grid_ = new shell::GridBinding(quZAQI_PL, ui->dbgProject, QStringLiteral("dsZaqi_pl"), this);
    // Rows are added in the grid: the navigator's Insert or the Insert key, the cells
    // typed, then Post (or a move to another row); Cancel drops the new row.
    ui->dbnProject->setVisibleButtons(
        {shell::DataNavigator::nbInsert, shell::DataNavigator::nbPost, shell::DataNavigator::nbCancel});
    grid_->setNavigator(ui->dbnProject);
    ui->dbgProject->installEventFilter(this);
    // After each open, only the five listed columns stay visible; the rowid and the other fields
    // are hidden.
    connect(quZAQI_PL, &OracleDataSet::afterOpen, this, [this] {
        const QStringList names = quZAQI_PL->fieldNames();
        for (int i = 0; i < names.size(); ++i) {
            static const QStringList shown = {"POSITION", "NAME", "DESCRIPTION", "FILE_DIR", "TYPE"};
            ui->dbgProject->setColumnHidden(i, !shown.contains(names[i]));
        }
    });
    links_.add(ui->dbmOpis, quZAQI_PL, QStringLiteral("COMMENT_LONG"));

    shell::onClickGuarded(this, {{ui->tbInsert, &TfmProject::tbInsertClick}, {ui->tbDelete, &TfmProject::tbDeleteClick}});
    shell::onClick(this, {{ui->btCompile, &TfmProject::btCompileClick},
                          {ui->btCompileAll, &TfmProject::btCompileAllClick},
                          {ui->tbEditPL, &TfmProject::tbEditPLClick}});
    connect(ui->tbNotCompiled, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmErrors")); });
    connect(ui->tbGrants, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmGrantAll")); });
    connect(ui->tbVersion, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmCheckVersion")); });
    shell::onClick(this, {{ui->tbCreateScript, &TfmProject::tbCreateScriptClick}, {ui->tbExit, &QWidget::close},
                          {ui->BitBtn1, &TfmProject::BitBtn1Click}});

    connect(ui->dbgProject, &QTableView::clicked, this, [this] {
        // A click while a row is being inserted or edited leaves the preview as it is.
        if (quZAQI_PL->state() == OracleDataSet::State::Browse) {
            currentRowFile();
            showFileContents();
        }
    });
    connect(ui->dbgProject, &QTableView::doubleClicked, this, [this] {
        // DIRECTORY rows are aliases, not files, so a double-click and the context menu do nothing
        // there.
        if (main.CurrentActiveProject != projects::kDirectoryProject)
            tbEditPLClick();
    });
    ui->meFileCont->viewport()->installEventFilter(this);
    connect(ui->dbgProject, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (main.CurrentActiveProject == projects::kDirectoryProject)
            return;
        QMenu menu;
        menu.addAction(QStringLiteral("Find path"), this, [this] { guarded([this] { FindPathClick(); }); });
        menu.exec(ui->dbgProject->viewport()->mapToGlobal(at));
    });

    applyLanguage();
    showConnection(main.connUser, main.connServer);
    // The projects, the list and the aliases are read on the worker, one after another.
    steps_->enqueue(shell::StepRun::once([this] {
        return std::optional(shell::StepRun::read(quALLProjects, [this] {
            QStringList projects;
            for (quALLProjects->first(); !quALLProjects->eof() && !quALLProjects->isEmpty(); quALLProjects->next())
                projects << quALLProjects->fieldByName(QStringLiteral("PROJECT")).asString();
            quALLProjects->close();
            // What the box shows stays.
            const QSignalBlocker quiet(ui->cbActiveProject);
            const QString shown = ui->cbActiveProject->currentText();
            ui->cbActiveProject->addItems(projects);
            ui->cbActiveProject->setCurrentText(shown);
        }));
    }));
    activeFile.clear();
    // The boxes are set from the project and type kept in main before the change signals are
    // connected below, so these setters start no read. The list read is asked for directly, and
    // only when a project is kept.
    ui->cbActiveProject->setCurrentText(main.CurrentActiveProject);
    ui->cbType->setCurrentText(main.CurrentActiveType);
    if (!main.CurrentActiveProject.isEmpty())
        cbActiveProjectChange(main.CurrentActiveProject);
    // Queued after the projects and the list, so the aliases are read last.
    steps_->enqueue(shell::StepRun::once([this] {
        quDir->close();
        return std::optional(shell::StepRun::read(quDir, [this] { readAliases(); }));
    }));

    connect(ui->cbActiveProject, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        guarded([this, text] { cbActiveProjectChange(text); });
    });
    connect(ui->cbType, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { guarded([this, text] { cbTypeChange(text); }); });
    connect(ui->edName, &QLineEdit::textChanged, this, [this] { guarded([this] { reopenList(); }); });
}

TfmProject::~TfmProject() = default;

void TfmProject::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

bool TfmProject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->dbgProject && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // (A cell being edited has the keys itself.)
        if (key->key() == Qt::Key_Insert && !(key->modifiers() & ~Qt::KeypadModifier)) {
            ui->dbnProject->button(shell::DataNavigator::nbInsert)->click();
            return true;
        }
    }
    if (watched == ui->meFileCont->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click in the preview opens the current row's file in an editor.
        tbEditPLClick();
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void TfmProject::FormClose()
{
    // The search and the script code check closing_ so that they stop once the window has closed.
    closing_ = true;
    // A search waiting on an editor ends with the window.
    nadaljuj = true;
}

// --- Aliases and the list ----------------------------------------------------------------------

void TfmProject::readAliases()
{
    // Each alias row gives a (NAME, FILE_DIR) pair to aliases.read.
    std::vector<std::pair<QString, QString>> rows;
    for (quDir->first(); !quDir->eof() && !quDir->isEmpty(); quDir->next())
        rows.emplace_back(quDir->fieldByName(QStringLiteral("NAME")).asString(),
                          quDir->fieldByName(QStringLiteral("FILE_DIR")).asString());
    quDir->close();
    aliases.read(rows);
}

void TfmProject::cbActiveProjectChange(const QString& project)
{
    const QString upper = showUpper(ui->cbActiveProject, project);
    // The project is kept in main in capitals, where the constructor reads it back.
    main.CurrentActiveProject = upper;
    reopenList();
    // DIRECTORY forces the type ALL, which costs one more list read. For example, with type PROC
    // and a switch to DIRECTORY, reopenList asks for list 5 and cbTypeChange for list 6; step 5
    // sees 6 and reads nothing.
    if (upper == projects::kDirectoryProject && ui->cbType->currentText() != QLatin1String("ALL")) {
        {
            const QSignalBlocker quiet(ui->cbType);
            ui->cbType->setCurrentText(QStringLiteral("ALL"));
        }
        cbTypeChange(QStringLiteral("ALL"));
    }
}

void TfmProject::cbTypeChange(const QString& type)
{
    main.CurrentActiveType = showUpper(ui->cbType, type);
    reopenList();
}

void TfmProject::reopenList() { readList(); }

void TfmProject::readList(std::function<void(bool read)> then)
{
    const int asked = ++listsAsked_;
    // listsPending_ goes down in the end callback whether or not the step read anything.
    ++listsPending_;
    steps_->enqueue(
        shell::StepRun::once([this, asked]() -> std::optional<shell::StepRun::Step> {
            // The boxes changed again since: the list that follows is read instead.
            if (asked != listsAsked_)
                return std::nullopt;
            // The type is read from main when the step's turn comes, so the latest box value is
            // used.
            prepareList(main.CurrentActiveType);
            return shell::StepRun::read(quZAQI_PL, [] {});
        }),
        [this, asked, then = std::move(then)](bool completed) {
            --listsPending_;
            if (then)
                then(completed && asked == listsAsked_);
        });
}

void TfmProject::prepareList(const QString& type)
{
    // The dataset is closed before its variables change.
    quZAQI_PL->close();
    quZAQI_PL->setVariable(QStringLiteral("PROJECT"), main.CurrentActiveProject);
    quZAQI_PL->setVariable(QStringLiteral("TIP"), type);
    // The name may stand anywhere: "EMP" becomes "%EMP%", and an empty box becomes "%%", which
    // matches every name.
    quZAQI_PL->setVariable(QStringLiteral("NAME"), u'%' + ui->edName->text() + u'%');
}



QString TfmProject::scriptType() const { return ui->cbType->currentText(); }

// The dataset comes back closed, with its variables set for the type given; the caller opens it.
OracleDataSet* TfmProject::prepareListOf(const QString& type)
{
    prepareList(type);
    return quZAQI_PL;
}

// --- Editing ----------------------------------------------------------------------------------

void TfmProject::asStored()
{
    OracleField& dir = quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR"));
    // In an ordinary project, a directory is replaced by its alias through aliasFor. A DIRECTORY
    // row gets the alias position, its directory in capitals and its name turned into an alias
    // name.
    if (main.CurrentActiveProject != projects::kDirectoryProject) {
        if (!dir.isNull())
            dir.setAsString(aliases.aliasFor(dir.asString()));
        return;
    }
    quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QString::number(projects::kAliasPosition));
    dir.setAsString(dir.asString().toUpper());
    OracleField& name = quZAQI_PL->fieldByName(QStringLiteral("NAME"));
    name.setAsString(projects::aliasName(name.asString()));
}

bool TfmProject::beforePost()
{
    // The record sent on the worker goes as it stands.
    if (sending_)
        return true;
    // Nothing is sent while another write is under way, or when links_ reports nothing to write.
    if (!links_.writePending() || writes_ > 0)
        return false;
    asStored();
    // Refused stops the post. CommitFirst makes writeRecord commit the other open work before
    // sending.
    const shell::OpenWork open = shell::askAboutOpenWork(*main.osOracle, nizComCur);
    if (open == shell::OpenWork::Refused)
        return false;
    // The post itself sends nothing: the record is sent on the worker and stays being
    // edited until the server holds it (or, when it failed, after).
    writeRecord(open == shell::OpenWork::CommitFirst, false);
    // Returning false keeps the record in its edit state until the queued write has run.
    return false;
}

void TfmProject::writeRecord(bool commitFirst, bool remove, std::function<bool()> prepare, std::function<void()> failed)
{
    ++listsPending_;
    ++writes_;
    showWriting();
    // phase lives in a shared pointer because StepRun calls the step function again and again.
    // With commitFirst the calls give a commit, then the post or delete, then nullopt; without it,
    // the post or delete, then nullopt.
    auto phase = std::make_shared<int>(commitFirst ? 0 : 1);
    steps_->enqueue(
        [this, phase, remove, prepare = std::move(prepare),
         failed = std::move(failed)]() -> std::optional<shell::StepRun::Step> {
            // On failure, report shows the error and runs failed (for an insert, dropping the new
            // row) through guarded. It returns whether the step succeeded.
            const auto report = [failed](const RunOutcome& outcome) {
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    if (failed)
                        guarded(failed);
                }
                return outcome.ok;
            };
            switch ((*phase)++) {
            case 0:
                // The work other windows left open, which the user agreed to commit.
                return shell::StepRun::work(main.osOracle, [session = main.osOracle] { session->commit(); }, report);
            case 1: {
                // With no prepare, made stays true. A prepare that throws or returns false sends
                // nothing and ends the run.
                bool made = !prepare;
                if (prepare && (!guarded([&] { made = prepare(); }) || !made))
                    return std::nullopt;
                shell::StepRun::Step step =
                    remove ? shell::StepRun::deleteRecord(quZAQI_PL, report) : shell::StepRun::post(quZAQI_PL, report);
                // Its before-post handler lets the record go as it stands.
                step.start = [this, start = std::move(step.start)](OracleRunner& runner,
                                                                  OracleRunner::Completion done) {
                    // sending_ is set only while the step starts, which is when the post happens.
                    // The scope guard clears it even if start throws.
                    sending_ = true;
                    const auto sent = qScopeGuard([this] { sending_ = false; });
                    return start(runner, std::move(done));
                };
                return step;
            }
            default:
                return std::nullopt;
            }
        },
        [this](bool) {
            // The end callback undoes the counters and enables the grid again once no write
            // remains.
            --listsPending_;
            --writes_;
            showWriting();
        });
}

void TfmProject::showWriting()
{
    // Nothing is typed into the rows while one is written.
    ui->dbgProject->setEnabled(writes_ == 0);
    ui->dbmOpis->setEnabled(writes_ == 0);
}

void TfmProject::tbDeleteClick()
{
    // Nothing is deleted while isListRead() holds, or while the list is closed or empty.
    if (isListRead() || !quZAQI_PL->isActive() || quZAQI_PL->isEmpty())
        return;
    // A new record is only dropped.
    if (quZAQI_PL->state() == OracleDataSet::State::Insert) {
        quZAQI_PL->cancel();
        return;
    }
    // A delete asks about open work as a post does, and is sent through the same queue.
    const shell::OpenWork open = shell::askAboutOpenWork(*main.osOracle, nizComCur);
    if (open != shell::OpenWork::Refused)
        writeRecord(open == shell::OpenWork::CommitFirst, true);
}

void TfmProject::tbInsertClick()
{
    if (isListRead())
        return;
    QString missing;
    // If both boxes are empty, the message is nizDef followed by nizActP and nizActT.
    if (ui->cbActiveProject->currentText().isEmpty())
        missing = nizActP;
    if (ui->cbType->currentText().isEmpty())
        missing += nizActT;
    if (!missing.isEmpty()) {
        platform::showMessage(nizDef + missing);
        return;
    }
    // A row still being edited must be posted or left before files are added; if it cannot be,
    // nothing is added.
    if (!shell::leaveEditing(*quZAQI_PL))
        return;
    platform::FileDialog dialog;
    dialog.fileName = QStringLiteral("*.sql");
    dialog.filter = QStringLiteral("*.sql");
    dialog.initialDir = main.CurrentEditInitDir;
    const QStringList files = platform::openFileNames(dialog);
    if (files.isEmpty())
        return;
    const shell::OpenWork open = shell::askAboutOpenWork(*main.osOracle, nizComCur);
    if (open == shell::OpenWork::Refused)
        return;
    // Each file a row, added and sent on the worker in turn; a row the server refuses is
    // dropped, and the next is still added.
    const QString project = ui->cbActiveProject->currentText();
    const QString type = ui->cbType->currentText();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The directory as the program shows it (a drive's folder as X:\...).
        const projects::FileRow row = projects::fileRow(platform::displayPath(files[i]));
        writeRecord(
            i == 0 && open == shell::OpenWork::CommitFirst, false,
            [this, row, project, type] {
                // prepare runs at the step's turn. If the list has been closed by then, or a
                // pending edit cannot be left, that file is skipped.
                if (!quZAQI_PL->isActive() || !shell::leaveEditing(*quZAQI_PL))
                    return false;
                quZAQI_PL->append();
                quZAQI_PL->fieldByName(QStringLiteral("PROJECT")).setAsString(project);
                quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).setAsString(aliases.aliasFor(row.dir));
                quZAQI_PL->fieldByName(QStringLiteral("NAME")).setAsString(row.name);
                quZAQI_PL->fieldByName(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("desc"));
                quZAQI_PL->fieldByName(QStringLiteral("TYPE")).setAsString(type);
                quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QStringLiteral("1"));
                quZAQI_PL->fieldByName(QStringLiteral("COMMENT_LONG")).clear();
                asStored();
                return true;
            },
            [this] {
                if (quZAQI_PL->state() == OracleDataSet::State::Insert)
                    quZAQI_PL->cancel();
            });
    }
}

void TfmProject::FindPathClick()
{
    // Nothing is done while isListRead() holds, or while the list is closed or empty.
    if (isListRead() || !quZAQI_PL->isActive() || quZAQI_PL->isEmpty())
        return;
    const QString alias = aliases.aliasFor(quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).asString());
    // A directory with no alias leaves the row unchanged.
    if (alias.isEmpty())
        return;
    quZAQI_PL->edit();
    quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).setAsString(alias);
    quZAQI_PL->post();  // sent on the worker (beforePost)
    // writes_ is nonzero only when beforePost has queued the write; otherwise the changed field is
    // dropped here.
    if (writes_ == 0)
        quZAQI_PL->cancel();  // the question was answered No: nothing is written
}

// --- Files --------------------------------------------------------------------------------------

QString TfmProject::currentRowFile()
{
    // With no row, activeFile is emptied. Otherwise rowFile builds the path from the stored
    // directory or alias and the name.
    if (!quZAQI_PL->isActive() || quZAQI_PL->isEmpty())
        return activeFile = QString();
    activeFile = projects::rowFile(aliases, quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).asString(),
                                   quZAQI_PL->fieldByName(QStringLiteral("NAME")).asString());
    return activeFile;
}

void TfmProject::showFileContents()
{
    ui->meFileCont->clear();
    // A file that is missing or cannot be read leaves the preview empty.
    if (activeFile.isEmpty() || !QFileInfo::exists(platform::localPath(activeFile)))
        return;
    if (const std::optional<QString> text = platform::readText(activeFile))
        ui->meFileCont->setPlainText(*text);
}

QWidget* TfmProject::openInEditor(const QString& file, bool compile, bool* loaded)
{
    // loaded stays false unless openFile succeeds.
    if (loaded)
        *loaded = false;
    QWidget* window = main.showToolWindow(QStringLiteral("TfmEditPL"));
    // A window that is not a FileEditor gives nullptr, even though showToolWindow has shown it.
    auto* editor = dynamic_cast<editpl::FileEditor*>(window);
    if (!editor)
        return nullptr;
    // A file that cannot be read leaves the editor empty ("File does not exists") and is
    // never compiled: an empty text would compile "OK".
    const bool read = editor->openFile(file);
    if (loaded)
        *loaded = read;
    if (read && compile)
        editor->compileAndClose();
    return window;
}

QWidget* TfmProject::tbEditPLClick()
{
    const QString file = currentRowFile();
    return file.isEmpty() ? nullptr : openInEditor(file, false);
}

QWidget* TfmProject::btCompileClick()
{
    const QString file = currentRowFile();
    return file.isEmpty() ? nullptr : openInEditor(file, true);
}

// --- Compile all --------------------------------------------------------------------------------

void TfmProject::btCompileAllClick()
{
    // One at a time: a press while one lasts or waits for the list starts nothing.
    if (compileAllAsked_)
        return;
    if (main.CurrentActiveType.isEmpty()) {
        platform::showMessage(nizIzberi);
        return;
    }
    // Each file's DDL would commit the open transaction of the main session.
    if (main.SessionInTransaction() || main.osOracle->inTransaction()) {
        platform::showMessage(nizVTrans);
        return;
    }
    // After a read of the list under way: the rows from the current one on, as they
    // stand when its turn comes.
    compileAllAsked_ = true;
    auto run = std::make_shared<CompileAll>();
    // listed makes only the first call copy the rows; every later call goes straight to
    // nextCompileStep.
    auto listed = std::make_shared<bool>(false);
    steps_->enqueue(
        [this, run, listed]() -> std::optional<shell::StepRun::Step> {
            if (!std::exchange(*listed, true)) {
                if (!quZAQI_PL->isActive() || quZAQI_PL->isEmpty() || !shell::leaveEditing(*quZAQI_PL))
                    return std::nullopt;
                // The copy runs from the current row until moveTo fails past the last row.
                // Controls are disabled while the rows are walked, and the row is put back
                // afterwards.
                const int start = quZAQI_PL->currentRow();
                quZAQI_PL->disableControls();
                for (int i = start; quZAQI_PL->moveTo(i); ++i)
                    run->rows.push_back(
                        {int(quZAQI_PL->fieldByName(QStringLiteral("POSITION")).asInteger()), currentRowFile()});
                quZAQI_PL->moveTo(start);
                quZAQI_PL->enableControls();
                // The earlier failures are cleared only once a new run has its rows.
                compileFailures_.clear();
                run->listed = true;
            }
            return nextCompileStep(run);
        },
        [this, run](bool completed) {
            compileAllAsked_ = false;
            // If the run never listed its rows (an empty list, or an edit that could not be left),
            // compileFailures_ stays as it was. Otherwise the failed files are shown in one
            // message, separated by '\r'.
            if (!completed || !run->listed)
                return;
            compileFailures_ = run->failures;
            if (!run->failures.isEmpty())
                platform::showMessage(run->failures);
        });
}

std::optional<shell::StepRun::Step> TfmProject::nextCompileStep(const std::shared_ptr<CompileAll>& shared)
{
    CompileAll& run = *shared;
    // Each pass first looks for a pending unit state check, then a pending commit, then the
    // current row's next block. After that it finishes the row, or it stops, skips a row or loads
    // the next one. For example, a package file of two blocks runs: block 1, state check, block 2,
    // state check, row done, commit.
    for (;;) {
        if (run.unit) {
            // The server creates a unit with compile errors without raising: its state tells.
            const editpl::UnitHeader header = *std::exchange(run.unit, std::nullopt);
            quUnitStatus->close();
            quUnitStatus->setVariable(QStringLiteral("upor"), header.owner);
            quUnitStatus->setVariable(QStringLiteral("ime"), header.name);
            quUnitStatus->setVariable(QStringLiteral("tip"), header.type);
            return shell::StepRun::open(quUnitStatus, [this, shared](const RunOutcome& outcome) {
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                // No row for the unit gives an empty state, which counts as a failure just as
                // INVALID does.
                const QString status = quUnitStatus->isEmpty()
                                           ? QString()
                                           : quUnitStatus->fieldByName(QStringLiteral("STATUS")).asString();
                quUnitStatus->close();
                if (status != QLatin1String("VALID"))
                    shared->rowFailed = true;
                return true;
            });
        }
        if (run.commit) {
            run.commit = false;
            return shell::StepRun::work(
                main.osOracle, [session = main.osOracle] { session->commit(); },
                [](const RunOutcome& outcome) {
                    if (!outcome.ok)
                        platform::showMessage(outcome.errorMessage);
                    return true;
                });
        }
        if (run.inRow) {
            // Block by block, as the editor compiles it: a package file holds the package
            // and its body apart by a "/" line, which no single statement may hold.
            if (!run.rowFailed && run.block < run.blocks.size()) {
                const QString text = run.blocks[run.block++];
                quDyn->setSql(text);
                return shell::StepRun::execute(quDyn, [this, shared, text](const RunOutcome& outcome) {
                    if (!outcome.ok) {
                        // A block the server refuses fails the row. The row's later blocks are
                        // skipped, and the run continues with the next row.
                        shared->rowFailed = true;
                        return true;
                    }
                    // Only a block whose header is Kind::Unit is followed by a state check, made
                    // with the owner, name and type parsed from its text.
                    const editpl::UnitHeader header = editpl::unitHeader(text, main.connUser.toUpper());
                    if (header.kind == editpl::UnitHeader::Kind::Unit)
                        shared->unit = header;
                    return true;
                });
            }
            // The row is done: a failed file opens in an editor that compiles it and
            // shows the errors; the row's work is committed.
            const CompileAll::Row& row = run.rows[run.row++];
            run.inRow = false;
            if (run.rowFailed) {
                // Only a file that could be read is opened in an editor; an unreadable one is only
                // listed.
                if (run.read)
                    openInEditor(row.file, true);
                run.failures += row.file + u'\r';
                ++run.failed;
            }
            run.commit = true;
            continue;
        }
        // The run stops after kMaxFailures (6) failed files or at the end of the rows.
        if (run.failed >= kMaxFailures || run.row >= run.rows.size())
            return std::nullopt;
        const CompileAll::Row& row = run.rows[run.row];
        // A row for which takenPosition is false is skipped without reading its file.
        if (!projects::takenPosition(row.position)) {
            ++run.row;
            continue;
        }
        // An unreadable file has no blocks and counts as failed at once.
        const std::optional<QString> text = platform::readText(row.file);
        run.inRow = true;
        run.read = text.has_value();
        run.rowFailed = !run.read;
        run.blocks.clear();
        run.block = 0;
        if (text)
            for (const editpl::Block& block : editpl::splitBlocks(platform::splitLines(*text)))
                run.blocks.push_back(block.text);
    }
}

// --- Search -------------------------------------------------------------------------------------

void TfmProject::BitBtn1Click()
{
    // A press while a search runs or waits on an editor starts nothing.
    if (searching_)
        return;
    // The list read again, then searched (not when it could not be read, nor when the
    // boxes changed meanwhile).
    searching_ = true;
    const QString text = ui->edSearch->text().toUpper();
    readList([this, text](bool read) {
        if (!read) {
            searching_ = false;
            return;
        }
        auto search = std::make_shared<Search>();
        // The names and files are copied from the list just read; the list then goes back to its
        // first row.
        for (quZAQI_PL->first(); !quZAQI_PL->eof() && !quZAQI_PL->isEmpty(); quZAQI_PL->next())
            search->rows.push_back({quZAQI_PL->fieldByName(QStringLiteral("NAME")).asString(), currentRowFile()});
        quZAQI_PL->first();
        search->text = text;
        // From the event loop, once the read's run has ended.
        QTimer::singleShot(0, this, [this, search] {
            if (!closing_)
                searchOn(search);
            else
                searching_ = false;
        });
    });
}

void TfmProject::searchOn(const std::shared_ptr<Search>& search)
{
    // search->next lives in the shared Search, so a search that resumes continues after the last
    // file it offered.
    while (search->next < search->rows.size()) {
        const Search::Row& row = search->rows[search->next++];
        const std::optional<QString> text = platform::readText(row.file);
        if (!text) {
            // A file that cannot be read ends the whole search.
            platform::showMessage(cannotOpen(row.file));
            break;
        }
        // Both the file and the text are in capitals, so the match ignores case.
        if (!text->toUpper().contains(search->text))
            continue;
        // Yes opens the file, No goes on to the next match, and Cancel, a closed dialog or a
        // closing window ends the search.
        const int answer = messageDialog(nizEdit + row.name, platform::DialogType::Notice,
                                         platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel, 0);
        if (closing_ || answer == platform::mr::Cancel || answer == platform::mr::None)
            break;
        if (answer != platform::mr::Yes)
            continue;
        nadaljuj = false;
        QWidget* editor = openInEditor(row.file, false);
        if (closing_)
            break;
        // If no editor could be made, the search goes on at once.
        if (!editor) {
            nadaljuj = true;
            continue;
        }
        // The user works in the editor; the search goes on when it has closed (this
        // window's closing ends it).
        auto resumed = std::make_shared<bool>(false);
        auto resume = [this, search, resumed] {
            if (std::exchange(*resumed, true) || closing_)
                return;
            nadaljuj = true;
            // From the event loop: the editor is still closing.
            QTimer::singleShot(0, this, [this, search] { searchOn(search); });
        };
        connect(editor, &QObject::destroyed, this, resume);
        if (auto* tool = qobject_cast<shell::ToolWindow*>(editor))
            connect(tool, &shell::ToolWindow::closed, this, resume);
        // The editor may be closed or destroyed while searchWaits is handled. If it still exists
        // but is already hidden afterwards, the search resumes at once; otherwise it waits for the
        // editor.
        QPointer<QWidget> alive = editor;
        emit searchWaits(editor);
        if (alive && !closing_ && !alive->isVisible())
            resume();
        return;
    }
    // The end of the rows also ends the search.
    searching_ = false;
}

// --- The install script -------------------------------------------------------------------------

void TfmProject::tbCreateScriptClick()
{
    // Nothing opens while isListRead() holds, or while a row being edited cannot be left.
    if (isListRead() || !shell::leaveEditing(*quZAQI_PL))
        return;
    shell::execModal(new TfmCreateScript(main, *this));
    // Closed while it read a pass: the list is read again.
    if (!closing_ && !quZAQI_PL->isActive())
        reopenList();
}
