#include "sqltools/projects.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclerunner.h"
#include "oracle/oraclesession.h"
#include "platform/idialogs.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/gridbinding.h"
#include "shell/language.h"
#include "shell/navigator.h"
#include "shell/maincontext.h"
#include "shell/sharedsession.h"
#include "sqltools/crScript.h"
#include "sqltools/editpl.h"
#include "sqltools/editpllogic.h"
#include "ui_projects.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

QPointer<TfmProject> fmProject;

namespace {

// Compile-all stops after this many failed files.
constexpr int kMaxFailures = 6;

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

}  // namespace

TfmProject::TfmProject(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmProject>())
{
    ui->setupUi(this);
    fmProject = this;
    cbActiveProject = ui->cbActiveProject;
    cbType = ui->cbType;
    edName = ui->edName;
    edSearch = ui->edSearch;
    dbgProject = ui->dbgProject;
    dbmOpis = ui->dbmOpis;
    meFileCont = ui->meFileCont;
    shell::typedInCapitals(edSearch);
    ui->spProject->setSizes({330, 170});
    ActiveControl = dbgProject;

    quALLProjects = makeStatement<OracleDataSet>(statements, "quALLProjects", main.osOracle);
    quZAQI_PL = makeStatement<OracleDataSet>(statements, "quZAQI_PL", main.osOracle);
    quDir = makeStatement<OracleDataSet>(statements, "quDir", main.osOracle);
    quDyn = makeStatement<OracleQuery>(statements, "quDyn", main.osOracle);
    quUnitStatus = makeStatement<OracleDataSet>(statements, "quUnitStatus", main.osOracle);

    // Every write is committed at once (after the question when other work is open).
    quZAQI_PL->setCommitOnPost(true);
    quZAQI_PL->setBeforePost([this](OracleDataSet&) { return beforePost(); });
    quZAQI_PL->setBeforeDelete(
        [this](OracleDataSet&) { return shell::commitOpenWorkFirst(*main.osOracle, nizComCur); });
    connect(quZAQI_PL, &OracleDataSet::newRecord, this, [this] {
        quZAQI_PL->fieldByName(QStringLiteral("PROJECT")).setAsString(cbActiveProject->currentText());
        quZAQI_PL->fieldByName(QStringLiteral("TYPE")).setAsString(cbType->currentText());
        if (cbActiveProject->currentText() == projects::kDirectoryProject)
            quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QString::number(projects::kAliasPosition));
    });
    connect(quZAQI_PL, &OracleDataSet::afterScroll, meFileCont, &QPlainTextEdit::clear);

    grid_ = new shell::GridBinding(quZAQI_PL, dbgProject, QStringLiteral("dsZaqi_pl"), this);
    // Rows are added in the grid: the navigator's Insert or the Insert key, the cells
    // typed, then Post (or a move to another row); Cancel drops the new row.
    ui->dbnProject->setVisibleButtons(
        {shell::DataNavigator::nbInsert, shell::DataNavigator::nbPost, shell::DataNavigator::nbCancel});
    grid_->setNavigator(ui->dbnProject);
    dbgProject->installEventFilter(this);
    connect(quZAQI_PL, &OracleDataSet::afterOpen, this, [this] {
        const QStringList names = quZAQI_PL->fieldNames();
        for (int i = 0; i < names.size(); ++i) {
            static const QStringList shown = {"POSITION", "NAME", "DESCRIPTION", "FILE_DIR", "TYPE"};
            dbgProject->setColumnHidden(i, !shown.contains(names[i]));
        }
    });
    links_.add(dbmOpis, quZAQI_PL, QStringLiteral("COMMENT_LONG"));

    connect(ui->tbInsert, &QToolButton::clicked, this, [this] { guarded([this] { tbInsertClick(); }); });
    connect(ui->tbDelete, &QToolButton::clicked, this, [this] { guarded([this] { tbDeleteClick(); }); });
    connect(ui->btCompile, &QToolButton::clicked, this, [this] { btCompileClick(); });
    connect(ui->btCompileAll, &QToolButton::clicked, this, [this] { btCompileAllClick(); });
    connect(ui->tbEditPL, &QToolButton::clicked, this, [this] { tbEditPLClick(); });
    connect(ui->tbNotCompiled, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmErrors")); });
    connect(ui->tbGrants, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmGrantAll")); });
    connect(ui->tbVersion, &QToolButton::clicked, this,
            [this] { main.showToolWindow(QStringLiteral("TfmCheckVersion")); });
    connect(ui->tbCreateScript, &QToolButton::clicked, this, [this] { tbCreateScriptClick(); });
    connect(ui->tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    connect(dbgProject, &QTableView::clicked, this, [this] {
        if (quZAQI_PL->state() == OracleDataSet::State::Browse) {
            currentRowFile();
            showFileContents();
        }
    });
    connect(dbgProject, &QTableView::doubleClicked, this, [this] {
        if (main.CurrentActiveProject != projects::kDirectoryProject)
            tbEditPLClick();
    });
    meFileCont->viewport()->installEventFilter(this);
    connect(dbgProject, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (main.CurrentActiveProject == projects::kDirectoryProject)
            return;
        QMenu menu;
        menu.addAction(QStringLiteral("Find path"), this, [this] { guarded([this] { FindPathClick(); }); });
        menu.exec(dbgProject->viewport()->mapToGlobal(at));
    });

    applyLanguage();
    showConnection(main.connUser, main.connServer);
    guarded([this] {
        quALLProjects->open();
        for (quALLProjects->first(); !quALLProjects->eof() && !quALLProjects->isEmpty(); quALLProjects->next())
            cbActiveProject->addItem(quALLProjects->fieldByName(QStringLiteral("PROJECT")).asString());
        quALLProjects->close();
    });
    activeFile.clear();
    cbActiveProject->setCurrentText(main.CurrentActiveProject);
    cbType->setCurrentText(main.CurrentActiveType);
    if (!main.CurrentActiveProject.isEmpty())
        cbActiveProjectChange(main.CurrentActiveProject);
    guarded([this] { readAliases(); });

    connect(cbActiveProject, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        guarded([this, text] { cbActiveProjectChange(text); });
    });
    connect(cbType, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { guarded([this, text] { cbTypeChange(text); }); });
    connect(edName, &QLineEdit::textChanged, this, [this] { guarded([this] { reopenList(); }); });
}

TfmProject::~TfmProject() = default;

void TfmProject::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

bool TfmProject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgProject && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // (A cell being edited has the keys itself.)
        if (key->key() == Qt::Key_Insert && !(key->modifiers() & ~Qt::KeypadModifier)) {
            ui->dbnProject->button(shell::DataNavigator::nbInsert)->click();
            return true;
        }
    }
    if (watched == meFileCont->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        tbEditPLClick();
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

void TfmProject::FormClose()
{
    closing_ = true;
    // A search waiting on an editor ends with the window.
    nadaljuj = true;
}

// --- Aliases and the list ----------------------------------------------------------------------

void TfmProject::readAliases()
{
    std::vector<std::pair<QString, QString>> rows;
    quDir->close();
    quDir->open();
    for (quDir->first(); !quDir->eof() && !quDir->isEmpty(); quDir->next())
        rows.emplace_back(quDir->fieldByName(QStringLiteral("NAME")).asString(),
                          quDir->fieldByName(QStringLiteral("FILE_DIR")).asString());
    quDir->close();
    aliases.read(rows);
}

void TfmProject::cbActiveProjectChange(const QString& project)
{
    const QString upper = project.toUpper();
    if (cbActiveProject->currentText() != upper) {
        const QSignalBlocker quiet(cbActiveProject);
        cbActiveProject->setCurrentText(upper);
    }
    main.CurrentActiveProject = upper;
    reopenList();
    if (upper == projects::kDirectoryProject && cbType->currentText() != QLatin1String("ALL")) {
        {
            const QSignalBlocker quiet(cbType);
            cbType->setCurrentText(QStringLiteral("ALL"));
        }
        cbTypeChange(QStringLiteral("ALL"));
    }
}

void TfmProject::cbTypeChange(const QString& type)
{
    const QString upper = type.toUpper();
    if (cbType->currentText() != upper) {
        const QSignalBlocker quiet(cbType);
        cbType->setCurrentText(upper);
    }
    main.CurrentActiveType = upper;
    reopenList();
}

void TfmProject::reopenList() { openList(main.CurrentActiveType); }

void TfmProject::openList(const QString& type)
{
    quZAQI_PL->close();
    quZAQI_PL->setVariable(QStringLiteral("PROJECT"), main.CurrentActiveProject);
    quZAQI_PL->setVariable(QStringLiteral("TIP"), type);
    quZAQI_PL->setVariable(QStringLiteral("NAME"), u'%' + edName->text() + u'%');
    quZAQI_PL->open();
}

// --- Editing ----------------------------------------------------------------------------------

bool TfmProject::beforePost()
{
    if (!links_.writePending())
        return false;
    OracleField& dir = quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR"));
    if (main.CurrentActiveProject != projects::kDirectoryProject) {
        if (!dir.isNull())
            dir.setAsString(aliases.aliasFor(dir.asString()));
    } else {
        quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QString::number(projects::kAliasPosition));
        dir.setAsString(dir.asString().toUpper());
        OracleField& name = quZAQI_PL->fieldByName(QStringLiteral("NAME"));
        name.setAsString(projects::aliasName(name.asString()));
    }
    return shell::commitOpenWorkFirst(*main.osOracle, nizComCur);
}

void TfmProject::tbDeleteClick()
{
    if (quZAQI_PL->isActive() && !quZAQI_PL->isEmpty())
        quZAQI_PL->deleteRecord();
}

void TfmProject::tbInsertClick()
{
    QString missing;
    if (cbActiveProject->currentText().isEmpty())
        missing = nizActP;
    if (cbType->currentText().isEmpty())
        missing += nizActT;
    if (!missing.isEmpty()) {
        platform::showMessage(nizDef + missing);
        return;
    }
    platform::FileDialog dialog;
    dialog.fileName = QStringLiteral("*.sql");
    dialog.filter = QStringLiteral("*.sql");
    dialog.initialDir = main.CurrentEditInitDir;
    const QStringList files = platform::openFileNames(dialog);
    for (const QString& file : files) {
        // The directory as the program shows it (a drive's folder as X:\...).
        const projects::FileRow row = projects::fileRow(platform::displayPath(file));
        quZAQI_PL->append();
        quZAQI_PL->fieldByName(QStringLiteral("PROJECT")).setAsString(cbActiveProject->currentText());
        quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).setAsString(aliases.aliasFor(row.dir));
        quZAQI_PL->fieldByName(QStringLiteral("NAME")).setAsString(row.name);
        quZAQI_PL->fieldByName(QStringLiteral("DESCRIPTION")).setAsString(QStringLiteral("desc"));
        quZAQI_PL->fieldByName(QStringLiteral("TYPE")).setAsString(cbType->currentText());
        quZAQI_PL->fieldByName(QStringLiteral("POSITION")).setAsString(QStringLiteral("1"));
        quZAQI_PL->fieldByName(QStringLiteral("COMMENT_LONG")).clear();
        try {
            quZAQI_PL->post();
        } catch (const ora::OracleError& e) {
            // The row is dropped; the next file is still added.
            quZAQI_PL->cancel();
            reportError(e);
            continue;
        }
        if (quZAQI_PL->state() != OracleDataSet::State::Browse) {
            // The question was answered No: nothing is written.
            quZAQI_PL->cancel();
            return;
        }
    }
}

void TfmProject::FindPathClick()
{
    if (!quZAQI_PL->isActive() || quZAQI_PL->isEmpty())
        return;
    const QString alias = aliases.aliasFor(quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).asString());
    if (alias.isEmpty())
        return;
    quZAQI_PL->edit();
    quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).setAsString(alias);
    quZAQI_PL->post();
    if (quZAQI_PL->state() != OracleDataSet::State::Browse)
        quZAQI_PL->cancel();
}

// --- Files --------------------------------------------------------------------------------------

QString TfmProject::currentRowFile()
{
    if (!quZAQI_PL->isActive() || quZAQI_PL->isEmpty())
        return activeFile = QString();
    activeFile = projects::rowFile(aliases, quZAQI_PL->fieldByName(QStringLiteral("FILE_DIR")).asString(),
                                   quZAQI_PL->fieldByName(QStringLiteral("NAME")).asString());
    return activeFile;
}

void TfmProject::showFileContents()
{
    meFileCont->clear();
    if (activeFile.isEmpty() || !QFileInfo::exists(platform::localPath(activeFile)))
        return;
    if (const std::optional<QString> text = platform::readText(activeFile))
        meFileCont->setPlainText(*text);
}

TfmEditPL* TfmProject::openInEditor(const QString& file, bool compile, bool* loaded)
{
    if (loaded)
        *loaded = false;
    auto* editor = qobject_cast<TfmEditPL*>(main.showToolWindow(QStringLiteral("TfmEditPL")));
    if (!editor)
        return nullptr;
    // A file that cannot be read leaves the editor empty ("File does not exists") and is
    // never compiled: an empty text would compile "OK".
    const bool read = editor->naloziFile(file);
    if (loaded)
        *loaded = read;
    editor->setWindowTitle(file);
    QPointer<TfmEditPL> alive = editor;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!alive)
        return nullptr;
    if (read && compile) {
        editor->AutoCompile = true;
        editor->spCompileClick();
    }
    return alive;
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

std::optional<QString> TfmProject::compileFile(const QString& text)
{
    // Block by block, as the editor compiles it: a package file holds the package
    // and its body apart by a "/" line, which no single statement may hold.
    QPointer<TfmProject> self = this;
    for (const editpl::Block& block : editpl::splitBlocks(platform::splitLines(text))) {
        if (std::optional<QString> failure = compileBlock(block.text))
            return failure;
        if (!self)
            return QStringLiteral("closed");
    }
    return std::nullopt;
}

std::optional<QString> TfmProject::compileBlock(const QString& text)
{
    QPointer<TfmProject> self = this;
    quDyn->setSql(text);
    std::optional<RunOutcome> outcome;
    QEventLoop wait;
    connect(this, &shell::ToolWindow::closed, &wait, &QEventLoop::quit);
    runner()->execute(quDyn, [&outcome, &wait](const RunOutcome& o) {
        outcome = o;
        wait.quit();
    });
    if (!outcome)
        wait.exec();
    if (!self || !outcome)
        return QStringLiteral("closed");
    if (!outcome->ok)
        return outcome->errorMessage;
    // The server creates a unit with compile errors without raising: its state tells.
    const editpl::UnitHeader header = editpl::unitHeader(text, main.connUser.toUpper());
    if (header.kind != editpl::UnitHeader::Kind::Unit)
        return std::nullopt;
    quUnitStatus->close();
    quUnitStatus->setVariable(QStringLiteral("upor"), header.owner);
    quUnitStatus->setVariable(QStringLiteral("ime"), header.name);
    quUnitStatus->setVariable(QStringLiteral("tip"), header.type);
    quUnitStatus->open();
    const QString status =
        quUnitStatus->isEmpty() ? QString() : quUnitStatus->fieldByName(QStringLiteral("STATUS")).asString();
    quUnitStatus->close();
    if (status == QLatin1String("VALID"))
        return std::nullopt;
    return QStringLiteral("compile errors");
}

QString TfmProject::btCompileAllClick()
{
    if (main.CurrentActiveType.isEmpty()) {
        platform::showMessage(nizIzberi);
        return {};
    }
    // Each file's DDL would commit the open transaction of the main session.
    if (main.SessionInTransaction() || main.osOracle->inTransaction()) {
        platform::showMessage(nizVTrans);
        return {};
    }
    if (!quZAQI_PL->isActive() || quZAQI_PL->isEmpty() || !shell::leaveEditing(*quZAQI_PL))
        return {};

    // The rows from the current one on, as they stand now.
    struct Row {
        int position;
        QString file;
    };
    std::vector<Row> rows;
    const int start = quZAQI_PL->currentRow();
    quZAQI_PL->disableControls();
    for (int i = start; quZAQI_PL->moveTo(i); ++i)
        rows.push_back({int(quZAQI_PL->fieldByName(QStringLiteral("POSITION")).asInteger()), currentRowFile()});
    quZAQI_PL->moveTo(start);
    quZAQI_PL->enableControls();

    QPointer<TfmProject> self = this;
    QString failures;
    int failed = 0;
    for (const Row& row : rows) {
        if (failed >= kMaxFailures)
            break;
        if (!projects::takenPosition(row.position))
            continue;
        QCoreApplication::processEvents();
        if (!self || closing_)
            return {};
        const std::optional<QString> text = platform::readText(row.file);
        bool rowFailed = !text.has_value();
        if (text) {
            rowFailed = compileFile(*text).has_value();
            if (!self || closing_)
                return {};
            if (rowFailed)
                openInEditor(row.file, true);
            if (!self)
                return {};
        }
        if (rowFailed) {
            failures += row.file + u'\r';
            ++failed;
        }
        guarded([this] { main.osOracle->commit(); });
    }
    if (!failures.isEmpty())
        platform::showMessage(failures);
    return failures;
}

// --- Search -------------------------------------------------------------------------------------

void TfmProject::BitBtn1Click()
{
    if (!guarded([this] { reopenList(); }))
        return;
    struct Row {
        QString name;
        QString file;
    };
    std::vector<Row> rows;
    for (quZAQI_PL->first(); !quZAQI_PL->eof() && !quZAQI_PL->isEmpty(); quZAQI_PL->next())
        rows.push_back({quZAQI_PL->fieldByName(QStringLiteral("NAME")).asString(), currentRowFile()});
    quZAQI_PL->first();

    const QString search = edSearch->text().toUpper();
    QPointer<TfmProject> self = this;
    for (const Row& row : rows) {
        const std::optional<QString> text = platform::readText(row.file);
        if (!text) {
            platform::showMessage(cannotOpen(row.file));
            return;
        }
        if (!text->toUpper().contains(search))
            continue;
        const int answer = messageDialog(nizEdit + row.name, platform::DialogType::Notice,
                                         platform::Btn::Yes | platform::Btn::No | platform::Btn::Cancel, 0);
        if (!self || closing_)
            return;
        if (answer == platform::mr::Cancel || answer == platform::mr::None)
            return;
        if (answer != platform::mr::Yes)
            continue;
        nadaljuj = false;
        QWidget* editor = openInEditor(row.file, false);
        if (!self || closing_)
            return;
        if (!editor) {
            nadaljuj = true;
            continue;
        }
        // The user works in the editor; the search goes on when it has closed (or this
        // window closes).
        QEventLoop wait;
        connect(editor, &QObject::destroyed, &wait, &QEventLoop::quit);
        if (auto* tool = qobject_cast<shell::ToolWindow*>(editor))
            connect(tool, &shell::ToolWindow::closed, &wait, &QEventLoop::quit);
        connect(this, &shell::ToolWindow::closed, &wait, &QEventLoop::quit);
        emit searchWaits(editor);
        if (self && !closing_ && editor->isVisible())
            wait.exec();
        if (!self || closing_)
            return;
        nadaljuj = true;
    }
}

// --- The install script -------------------------------------------------------------------------

void TfmProject::tbCreateScriptClick()
{
    if (!shell::leaveEditing(*quZAQI_PL))
        return;
    shell::execModal(new TfmCreateScript(main, *this));
}
