/*
 * Builds an install script in a window. The constructor runs one list read per pass on the StepRun
 * worker, gathers the lines of every listed file, and when the run completes puts the joined
 * script into the editor. Generate then writes the editor's text, edits included, to a .SQL file.
 * The Fill record is shared through a shared_ptr by the step lambda, each read callback and the
 * completion lambda, so it lives as long as the run. The project is captured by reference and must
 * outlive the run.
 */
#include "sqltools/crScript.h"

#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "ui_crScript.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

const shell::SlovenianText slovenianTexts[] = {
    {"", "KREIRANJE SKRIPTE"},
    {"laName", "Ime skripte:"},
    {"laDir", "Direktorij:"},
    {"btCreate", "Generiraj skripto"},
    {"btClose", "Zapri"},
};

// applyLanguage fills each listed member with its English or its Slovenian text.
const shell::MessageText<TfmCreateScript> messageTexts[] = {
    {&TfmCreateScript::nizDef, "DEFINE SCRIPT NAME!", "Definiraj ime skripte!"},
    {&TfmCreateScript::nizPrep, "SCRIPT IS PREPARED", "Skripta je pripravljena"},
};

}  // namespace

TfmCreateScript::TfmCreateScript(MainContext& context, ScriptSource& project, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmCreateScript>())
{
    ui->setupUi(this);
    shell::typedInCapitals(ui->edName);
    // The output directory starts as the main window's current edit directory.
    ui->dlScript->setText(main.CurrentEditInitDir);
    ActiveControl = ui->edName;
    applyLanguage();

    shell::onClick(this, {{ui->btCreate, &TfmCreateScript::btCreateClick}, {ui->btClose, &QWidget::close}});
    connect(ui->spDir, &QToolButton::clicked, this, [this] {
        const QString dir = platform::chooseFolder(ui->laDir->text(), ui->dlScript->text());
        // An empty result means the folder dialog was cancelled, and the directory shown then
        // stays as it was.
        if (!dir.isEmpty())
            ui->dlScript->setText(platform::displayPath(dir));
    });

    // steps_ must exist before fill, which starts the run on it.
    steps_ = new shell::StepRun(this);
    fill(project);
}

TfmCreateScript::~TfmCreateScript() = default;

void TfmCreateScript::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

struct TfmCreateScript::Fill {
    QStringList passes;  // the types, in order
    int pass = 0;        // the next
    std::vector<QStringList> files;
    QString unreadable;  // the file that ended the run
};

void TfmCreateScript::fill(ScriptSource& project)
{
    ui->meCreate->clear();
    auto run = std::make_shared<Fill>();
    run->passes = projects::scriptPasses(project.scriptType());
    steps_->start(
        [this, &project, run]() -> std::optional<shell::StepRun::Step> {
            // When every pass has been read, nullopt ends the run and the completion lambda is
            // called.
            if (run->pass >= run->passes.size())
                return std::nullopt;
            // pass is advanced before the read, so the next call of this lambda prepares the next
            // type.
            OracleDataSet* list = project.prepareListOf(run->passes[run->pass++]);
            return shell::StepRun::open(list, [this, &project, list, run](const RunOutcome& outcome) {
                // A failed open shows the server's message, and the callback returns false.
                if (!outcome.ok) {
                    platform::showMessage(outcome.errorMessage);
                    return false;
                }
                bool read = false;
                // The pass counts as read only when guarded ran takePass without an exception and
                // takePass found every file readable.
                return guarded([&] { read = takePass(project, list, *run); }) && read;
            });
        },
        [this, run](bool completed) {
            // The unreadable file is reported before completed is looked at. The run stops at that
            // file, and its message still shows.
            if (!run->unreadable.isEmpty()) {
                platform::showMessage(QStringLiteral("Cannot open file \"%1\".").arg(run->unreadable));
                return;
            }
            if (!completed)
                return;
            ui->meCreate->hide();
            ui->meCreate->setPlainText(projects::scriptText(run->files).join(u'\n'));
            ui->meCreate->show();
        });
}

bool TfmCreateScript::takePass(ScriptSource& project, OracleDataSet* list, Fill& fill)
{
    for (list->first(); !list->eof() && !list->isEmpty(); list->next()) {
        // Rows whose POSITION projects::takenPosition rejects contribute no file.
        if (!projects::takenPosition(int(list->fieldByName(QStringLiteral("POSITION")).asInteger())))
            continue;
        // The path is built from the row's stored directory alias and its NAME through the
        // project's alias table.
        const QString file = projects::rowFile(project.directoryAliases(),
                                               list->fieldByName(QStringLiteral("FILE_DIR")).asString(),
                                               list->fieldByName(QStringLiteral("NAME")).asString());
        const std::optional<QStringList> lines = platform::readTextLines(file);
        if (!lines) {
            // The first unreadable file ends the pass. The files read before it stay in
            // fill.files, but the completion returns before showing anything.
            fill.unreadable = file;
            return false;
        }
        fill.files.push_back(*lines);
    }
    return true;
}

QString TfmCreateScript::btCreateClick()
{
    // The name is upper-cased, so the file is always written as <NAME>.SQL. An empty name shows
    // nizDef and returns "".
    const QString name = ui->edName->text().toUpper();
    if (name.isEmpty()) {
        platform::showMessage(nizDef);
        return {};
    }
    QString dir = ui->dlScript->text();
    // A separator is added only when one is missing. An empty directory leaves a bare "NAME.SQL".
    if (!dir.isEmpty() && !dir.endsWith(u'\\') && !dir.endsWith(u'/'))
        dir += u'\\';
    const QString file = dir + name + QStringLiteral(".SQL");
    // The editor's current text is split into lines and written. On failure the message names the
    // file, and "" is returned.
    if (!platform::writeTextLines(file, platform::splitLines(ui->meCreate->toPlainText()))) {
        platform::showMessage(QStringLiteral("Cannot create file \"%1\".").arg(file));
        return {};
    }
    platform::showMessage(nizPrep);
    return file;
}
