/*
 * Builds a window that lists one owner's PL/SQL units in a tree with five roots and shows the
 * source of the node chosen. The constructor queues the owner list and the first tree read on a
 * shell::StepRun. Refresh and each node change queue one more read, and each read checks a counter
 * (objectsAsked_, sourceAsked_) so that only the latest request fills the tree or the view. Save
 * writes the view's lines to a file. Edit,Compile passes them through plstru::editableSource into
 * a PL/SQL editor. While anything is queued, showReading disables the three buttons that would act
 * on text that is about to change.
 */
#include "sqltools/plStru.h"

#include "oracle/oracledataset.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "sqltools/plstrulogic.h"
#include "ui_plStru.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// makeStatements binds these statements to the dataset members by name. quObjekti keeps an object
// when :filter is 'ALL', or when the object is not a trigger and some line of its source, in
// capitals, matches :filter as a LIKE pattern. AND binds tighter than OR here, so any filter other
// than 'ALL' drops every trigger.
const shell::Statements statements = {
    {"quUsers", {"SELECT USERNAME FROM ALL_USERS", "order by USERNAME"}},
    {"quObjekti",
     {"select object_type,object_name,timestamp from all_objects",
      "where owner =:upor  and object_name like :objekt and",
      "object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER')", "and ( :filter='ALL' or",
      "object_type<>'TRIGGER' and   0<> (  select count(*) from  all_source",
      "where owner=:upor and name=all_objects.object_name and",
      "type=all_objects.object_type and upper(text) like :filter) )", "order by object_type,object_name"},
     {{"upor", VariableType::String}, {"objekt", VariableType::String}, {"filter", VariableType::String}}},
    {"quSource",
     {"select text from all_source", "where owner=:upor and name=:objekt and type=:tip", "order by line"},
     {{"upor", VariableType::String}, {"objekt", VariableType::String}, {"tip", VariableType::String}}},
    // A trigger by its own owner (the tree lists the triggers the owner owns, on any table).
    {"quTrigger",
     {"select * from all_triggers", "where owner=:upor and trigger_name=:objekt"},
     {{"upor", VariableType::String}, {"objekt", VariableType::String}}},
};

// The window title (the empty name) and the label texts, handed to shell::applyLanguage together
// with main.slovenian().
const shell::SlovenianText slovenianTexts[] = {
    {"", "PL/SQL bloki"},
    {"laUpor", "Upor.:"},
    {"laObjekt", "Ime:"},
    {"btRefresh", shell::shared::refresh},
    {"btExit", shell::shared::exit},
};

}  // namespace

TfmplSQLStru::TfmplSQLStru(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmplSQLStru>())
{
    ui->setupUi(this);
    // The name the main window's chooser looks for.
    setObjectName(QStringLiteral("fmplSQLStru"));
    ui->meSource->setReadOnly(true);
    shell::typedInCapitals(ui->edObjekt);
    ui->spSource->setStretchFactor(1, 3);
    ui->spSource->setSizes({220, 600});
    ActiveControl = ui->tvSQL;
    steps_ = new shell::StepRun(this);
    // When the queue has run out, the buttons are enabled again; read() disables them each time it
    // queues a step.
    connect(steps_, &shell::StepRun::ended, this, [this] { showReading(); });

    // The order and the texts matter. The tn* pointers below are taken by index, btRefreshClick
    // files each row under the root whose text equals OBJECT_TYPE, and showSource binds the root's
    // text as :tip.
    for (const char* root : {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TRIGGER"})
        new QTreeWidgetItem(ui->tvSQL, {QString::fromLatin1(root)});
    tnProc = ui->tvSQL->topLevelItem(0);
    tnFunc = ui->tvSQL->topLevelItem(1);
    tnpack = ui->tvSQL->topLevelItem(2);
    tnPackB = ui->tvSQL->topLevelItem(3);
    tnTrigger = ui->tvSQL->topLevelItem(4);

    // After this call, each of the four pointers holds the dataset for the statement of the same
    // name.
    makeStatements(statements, main.osOracle, {
        {&quUsers, "quUsers"}, {&quObjekti, "quObjekti"}, {&quSource, "quSource"}, {&quTrigger, "quTrigger"}});
    // Read whole on the worker.
    for (OracleDataSet* list : {quUsers, quObjekti, quSource, quTrigger})
        list->setQueryAllRecords(true);

    shell::onClickGuarded(this, {{ui->btRefresh, &TfmplSQLStru::btRefreshClick}});
    shell::onClick(this, {{ui->btExit, &QWidget::close}});
    connect(ui->tvSQL, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { showSource(node); });
    shell::onClick(this, {{ui->spButton, &TfmplSQLStru::spButtonClick},
                          {ui->SpeedButton1, &TfmplSQLStru::SpeedButton1Click}});
    connect(ui->spCopy, &QToolButton::clicked, ui->meSource, &platform::Editor::copy);
    connect(ui->spSelectAll, &QToolButton::clicked, this, [this] { ui->meSource->selectAll(true); });
    shell::onClick(this, {{ui->spFind, &TfmplSQLStru::findText}, {ui->edFind, &TfmplSQLStru::findText}});
    // The font size as a zoom of the view's own size (10 points).
    connect(ui->seFontSize, &QSpinBox::valueChanged, this, [this](int size) { ui->meSource->zoomTo(size - 10); });

    applyLanguage();
    ui->meSource->clear();
    // The owners, then the tree of the main window's owner.
    read(shell::StepRun::once([this]() -> std::optional<shell::StepRun::Step> {
        return shell::StepRun::open(quUsers, [this](const RunOutcome& outcome) {
            if (!outcome.ok)
                platform::showMessage(outcome.errorMessage);
            // outcome.ok is part of the loop condition, so a failed open adds no owner.
            for (quUsers->first(); outcome.ok && !quUsers->eof() && !quUsers->isEmpty(); quUsers->next())
                ui->cbUpor->addItem(quUsers->fieldByName(QStringLiteral("USERNAME")).asString());
            quUsers->close();
            ui->cbUpor->setCurrentText(main.currOwner.toUpper());
            return outcome.ok;
        });
    }));
    // This is queued behind the owners step, so its body runs later and reads cbUpor after
    // setCurrentText has set it.
    btRefreshClick();
}

TfmplSQLStru::~TfmplSQLStru() = default;

void TfmplSQLStru::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts);
}

void TfmplSQLStru::read(shell::StepRun::Next next)
{
    steps_->enqueue(std::move(next));
    showReading();
}

void TfmplSQLStru::showReading()
{
    // Refresh waits for the reads under way; Save and Edit,Compile take the view's
    // source, which a read under way is about to replace.
    const bool reading = steps_->isBusy();
    for (QWidget* button : std::initializer_list<QWidget*>{ui->btRefresh, ui->spButton, ui->SpeedButton1})
        button->setEnabled(!reading);
}

void TfmplSQLStru::btRefreshClick()
{
    // takeChildren detaches the children and qDeleteAll frees them. The five roots themselves
    // stay, so the tn* pointers remain valid. The tree empties at once, before the new read
    // starts.
    for (QTreeWidgetItem* root : {tnProc, tnFunc, tnpack, tnPackB, tnTrigger})
        qDeleteAll(root->takeChildren());
    // Two quick presses queue steps that carry asked 1 and 2. When step 1's turn comes,
    // objectsAsked_ is already 2, so it returns nullopt and only step 2 reads.
    const int asked = ++objectsAsked_;
    // The owner and the filters as they are when the read's turn comes (at the start,
    // after the owners have been listed).
    read(shell::StepRun::once([this, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != objectsAsked_)
            return std::nullopt;
        quObjekti->close();
        quObjekti->setVariable(QStringLiteral("upor"), ui->cbUpor->currentText());
        // The name box text becomes a prefix pattern: "EMP" matches every name that begins with
        // EMP, and an empty box matches every name.
        quObjekti->setVariable(QStringLiteral("objekt"), ui->edObjekt->text() + u'%');
        // textFilter turns an empty box or "%" into "ALL" and, for example, "loop" into "LOOP%",
        // which the query compares with each source line in capitals.
        quObjekti->setVariable(QStringLiteral("filter"), plstru::textFilter(ui->edFilter->text()));
        return shell::StepRun::read(quObjekti, [this, asked] {
            for (quObjekti->first(); asked == objectsAsked_ && !quObjekti->eof() && !quObjekti->isEmpty();
                 quObjekti->next()) {
                const QString type = quObjekti->fieldByName(QStringLiteral("OBJECT_TYPE")).asString();
                for (QTreeWidgetItem* root : {tnProc, tnFunc, tnpack, tnPackB, tnTrigger}) {
                    if (root->text(0) == type) {
                        new QTreeWidgetItem(root, {quObjekti->fieldByName(QStringLiteral("OBJECT_NAME")).asString()});
                        break;
                    }
                }
            }
            quObjekti->close();
        });
    }));
}

void TfmplSQLStru::showSource(QTreeWidgetItem* node)
{
    // The counter goes up even for a root or for no node, so any source read still pending for an
    // earlier node is dropped.
    const int asked = ++sourceAsked_;
    if (!node || !node->parent()) {
        ui->meSource->clear();
        return;
    }
    // The owner and the name are taken now, not at the step's turn, so the source shown belongs to
    // the node and the owner as they were when the node was chosen.
    const QString type = node->parent()->text(0).toUpper();
    const QString owner = ui->cbUpor->currentText();
    const QString name = node->text(0);
    // A trigger is read from all_triggers through quTrigger. That statement has no :tip, so :tip
    // is bound only for quSource.
    const bool trigger = type == QLatin1String("TRIGGER");
    read(shell::StepRun::once([this, asked, type, owner, name, trigger]() -> std::optional<shell::StepRun::Step> {
        if (asked != sourceAsked_)
            return std::nullopt;
        OracleDataSet* source = trigger ? quTrigger : quSource;
        source->close();
        source->setVariable(QStringLiteral("upor"), owner);
        source->setVariable(QStringLiteral("objekt"), name);
        if (!trigger)
            source->setVariable(QStringLiteral("tip"), type);
        return shell::StepRun::read(source, [this, asked, source, trigger] {
            // zacLista is rebuilt by every read that runs, but only the read for the latest node
            // reaches the view.
            zacLista.clear();
            if (trigger && !quTrigger->isEmpty()) {
                // A trigger's text is assembled as "CREATE OR REPLACE TRIGGER ", then DESCRIPTION,
                // CRLF and TRIGGER_BODY, and then split into lines. No row leaves zacLista empty
                // and the view blank.
                zacLista << platform::splitLines(QStringLiteral("CREATE OR REPLACE TRIGGER ") +
                                                 quTrigger->fieldByName(QStringLiteral("DESCRIPTION")).asString() +
                                                 QStringLiteral("\r\n") +
                                                 quTrigger->fieldByName(QStringLiteral("TRIGGER_BODY")).asString());
            }
            // For a trigger the condition fails at once, so only quSource's rows are ever added
            // here.
            for (quSource->first(); !trigger && !quSource->eof() && !quSource->isEmpty(); quSource->next()) {
                // A stored line keeps its line end; the view's lines do not.
                QString line = quSource->fieldByName(QStringLiteral("TEXT")).asString();
                // For example, "BEGIN\r\n" becomes "BEGIN".
                while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                    line.chop(1);
                zacLista << line;
            }
            source->close();
            if (asked == sourceAsked_)
                ui->meSource->setLines(zacLista);
        });
    }));
}

void TfmplSQLStru::spButtonClick()
{
    platform::FileDialog dialog;
    dialog.filter = QStringLiteral("SQL Files|*.sql");
    dialog.defaultExt = QStringLiteral("sql");
    dialog.initialDir = main.CurrentEditInitDir;
    const QString file = platform::saveFileName(dialog);
    // An empty name from the dialog writes nothing.
    if (file.isEmpty())
        return;
    // The message names the file through displayPath, the same form the program shows paths in.
    if (!platform::writeTextLines(file, ui->meSource->lines()))
        platform::showMessage(QStringLiteral("Cannot create file \"%1\".").arg(platform::displayPath(file)));
}

QWidget* TfmplSQLStru::SpeedButton1Click()
{
    QWidget* editor = main.showToolWindow(QStringLiteral("TfmEditPL"));
    // If no editor window came back, the source goes nowhere.
    if (!editor)
        return nullptr;
    // The lines are rewritten for the owner in the box, not the owner the main window holds. If
    // the window has no child named mePLSQL, it is returned without text.
    if (auto* text = editor->findChild<platform::Editor*>(QStringLiteral("mePLSQL")))
        text->setLines(plstru::editableSource(ui->meSource->lines(), ui->cbUpor->currentText()));
    return editor;
}

void TfmplSQLStru::findText()
{
    const QString text = ui->edFind->text();
    // An empty search text starts no search.
    if (!text.isEmpty())
        ui->meSource->findFirst(text, false, false, false, true);
}
