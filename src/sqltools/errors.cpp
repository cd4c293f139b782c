/*
 * Drives the invalid-objects window: four statements bound to its datasets, one step runner that
 * queues every list read, compile and drop, and the ERRORS batch command that compiles an owner's
 * invalid objects in rounds. List reads go through readList, which numbers each request so that
 * only the newest one opens its list and reports back. A compile run alternates a compile
 * statement with a check of whether the object stayed invalid, and Compile All walks quInvalid's
 * rows with next(). The owner field feeds every query's owner variable, so setOwner must come
 * before the lists are asked for. The batch command waits on the runner between steps and reads
 * the result from quInvalid and compileFailed_.
 */
#include "sqltools/errors.h"

#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "sqltools/errorslogic.h"
#include "ui_errors.h"

#include <QHeaderView>

// Assigned in each constructor, so a later window replaces an earlier one here.
QPointer<TfmErrors> fmErrors;

namespace {

// The window's datasets and queries. Line 11 of quInvalid (index 10) is its order line.
const shell::Statements statements = {
    {"quInvalid",
     {"select substr(object_name,1,40) object_name,object_type||'     ' object_type,status,",
      "          substr(timestamp,9,2)||'.'||substr(timestamp,6,2)||'.'||substr(timestamp,1,4)||'  '||substr(timestamp,12,5)||",
      "           '                ' last_modification ,timestamp,",
      "          decode(object_Name,'GETSEQUENCE','@',",
      "          decode(object_type,'PACKAGE','A',",
      "          decode(object_type,'PACKAGE BODY','B','C'))) poz",
      "from dba_objects",
      "where  owner=:lastnik and ",
      "   (:stat like 'ALL' or status='INVALID' )  and (:ime is null  or object_name like :ime) and ",
      "    object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')",
      "order by Poz,object_type,object_name"},
     {{"lastnik"}, {"stat"}, {"ime"}}},
    {"quErrors", {"select * from dba_errors where owner=:lastnik", " order by name,sequence"}, {{"lastnik"}}},
    {"quCompile"},
    {"quStillInvalid",
     {"select object_name from dba_objects", "where owner=:upor and (:ime is null or object_name=:ime)",
      "  and object_type=:tip and status='INVALID'"},
     {{"upor"}, {"ime"}, {"tip"}}},
};
// The index setSqlLine replaces with the order a view asks for; it must follow the statement if
// lines are added or removed above the "order by" line.
constexpr int kOrderLine = 10;

// The columns of the error list; TEXT shows below it.
const char* const errorColumns[] = {"NAME", "TYPE", "LINE", "POSITION"};

// The toolbar shows icons; a button's text is its hint.
const shell::SlovenianText slovenianTexts[] = {
    {"tbInvalid", "Objekti z napakami", "Objekti z napakami"},
    {"tbSP", "Status objektov", "Status objektov"},
    {"tbErrors", "Napake", "Napake"},
    {"tbCompile", "Prevedi trenuten objekt", "Prevedi trenuten objekt"},
    {"tbCompileAll", "Prevedi vse objekte", "Prevedi vse objekte"},
    {"tbExit", "Izhod", "Izhod"},
    {"laOwner", "Lastnik:"},
    {"gbOrder", "Vrstni red"},
    {"rbType", "Tip"},
    {"rbName", "Ime"},
    {"rbLastModification", "Zadnji popravek"},
    {"cbInvalid", "z napakami"},
    {"laSearch", "Išči:"},
    {"btDropObject", "Briši objekt"},
    {"cbPrekini", "Prekini"},
    {"btRefresh", shell::shared::refresh},
};

// Each entry names a QString member with its English and its Slovenian text; applyLanguage fills
// the member with the one the main window's language selects.
const shell::MessageText<TfmErrors> messageTexts[] = {
    {&TfmErrors::nizInvalid, "INVALID OBJECTS", "OBJEKTI Z NAPAKAMI"},
    {&TfmErrors::nizState, "OBJECTS STATE", "OBJEKTI-STANJE,ZADNJI POPRAVKI"},
    {&TfmErrors::nizErrors, "ERRORS", "NAPAKE"},
    {&TfmErrors::nizErrDrop, "ERROR ON DROPPING", "NAPAKA PRI BRISANJE OBJEKTA"},
    {&TfmErrors::nizDroped, "DROPED", "BRISAN"},
};

}  // namespace

// The runner and the datasets must exist before the closing tbInvalidClick, which queues the first
// list read on them, so that call stays last.
TfmErrors::TfmErrors(MainContext& context, QWidget* parent)
    : ToolWindow(context, parent), ui(std::make_unique<Ui::TfmErrors>())
{
    ui->setupUi(this);
    // The name the main window's chooser looks for.
    setObjectName(QStringLiteral("fmErrors"));
    fmErrors = this;
    ActiveControl = ui->dbgInvalid;
    const QStyle* s = style();
    ui->tbInvalid->setIcon(s->standardIcon(QStyle::SP_MessageBoxWarning));
    ui->tbSP->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->tbErrors->setIcon(s->standardIcon(QStyle::SP_MessageBoxCritical));
    ui->tbCompile->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    ui->tbCompileAll->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    ui->tbExit->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    shell::typedInCapitals(ui->edOwner);
    shell::typedInCapitals(ui->edSearch);

    // Creates the datasets on the main Oracle session and stores each in the member paired with
    // its name; the grid bindings below need quInvalid and quErrors, so this comes first.
    makeStatements(statements, main.osOracle, {
        {&quInvalid, "quInvalid"}, {&quErrors, "quErrors"}, {&quCompile, "quCompile"},
        {&quStillInvalid, "quStillInvalid"}});
    steps_ = new shell::StepRun(this);
    invalidGrid_ = new shell::GridBinding(quInvalid, ui->dbgInvalid, QStringLiteral("dsInvalid"), this);
    dsInvalid = invalidGrid_->model();
    errorsGrid_ = new shell::GridBinding(quErrors, ui->dbgErrors, QStringLiteral("dsErrors"), this);
    dsErrors = errorsGrid_->model();
    // Shows the current error's TEXT below the grid, or clears it when the list has no rows.
    connect(dsErrors, &OracleDataSetModel::currentRowChanged, this, [this] {
        ui->meText->setPlainText(quErrors->isEmpty() ? QString()
                                                     : quErrors->fieldByName(QStringLiteral("TEXT")).asString());
    });
    // Each list's columns as wide as what they show (the padded type and time widen theirs).
    connect(dsInvalid, &QAbstractItemModel::modelReset, ui->dbgInvalid, &QTableView::resizeColumnsToContents);
    // Runs on every reset because quErrors selects all columns of dba_errors, so the column set is
    // only known after a read; headers are matched exactly against errorColumns.
    connect(dsErrors, &QAbstractItemModel::modelReset, this, [this] {
        // Only the four columns; the text shows below the grid.
        for (int c = 0; c < dsErrors->columnCount(); ++c) {
            const QString name = dsErrors->headerData(c, Qt::Horizontal).toString();
            ui->dbgErrors->setColumnHidden(c, std::find(std::begin(errorColumns), std::end(errorColumns), name) ==
                                                  std::end(errorColumns));
        }
        ui->dbgErrors->resizeColumnsToContents();
    });

    shell::onClickGuarded(this, {{ui->tbInvalid, &TfmErrors::tbInvalidClick}, {ui->tbSP, &TfmErrors::tbSPClick},
                                 {ui->tbErrors, &TfmErrors::tbErrorsClick}, {ui->tbCompile, &TfmErrors::tbCompileClick},
                                 {ui->tbCompileAll, &TfmErrors::tbCompileAllClick}});
    shell::onClick(this, {{ui->tbExit, &QWidget::close}});
    // A double click compiles only while tbCompile is enabled, which showView allows in the
    // invalid view alone.
    connect(ui->dbgInvalid, &QAbstractItemView::doubleClicked, this, [this] {
        if (ui->tbCompile->isEnabled())
            guarded([this] { tbCompileClick(); });
    });
    shell::onClickGuarded(this, {{ui->btDropObject, &TfmErrors::btDropObjectClick},
                                 {ui->btRefresh, &TfmErrors::btRefreshClick}});
    for (QRadioButton* rb : {ui->rbType, ui->rbName, ui->rbLastModification})
        connect(rb, &QRadioButton::clicked, this, &TfmErrors::reorder);

    // Creation.
    applyLanguage();
    // Compile stays off until a list shows in the invalid view; Cancel shows only during a Compile
    // All that met an object still invalid.
    ui->tbCompile->setEnabled(false);
    ui->cbPrekini->hide();
    // Keeps an owner the field already holds; otherwise the current owner of the main context.
    if (owner().isEmpty())
        setOwner(main.currOwner);
    // Queued on the runner; caption and view switch only if the read succeeds.
    guarded([this] { tbInvalidClick(); });
}

TfmErrors::~TfmErrors()
{
    // The datasets go after this part of the window: their last signals find no one.
    disconnect(dsErrors, nullptr, this, nullptr);
}

void TfmErrors::applyLanguage()
{
    shell::applyLanguage(this, main.slovenian(), slovenianTexts, messageTexts);
}

QString TfmErrors::owner() const { return ui->edOwner->text(); }

void TfmErrors::setOwner(const QString& owner) { ui->edOwner->setText(owner.toUpper()); }

// --- Views ---------------------------------------------------------------------------------------

void TfmErrors::showView(View view)
{
    // The caption names the list on display.
    setWindowTitle(view == View::Invalid ? nizInvalid : view == View::State ? nizState : nizErrors);
    ui->tbCompile->setEnabled(view == View::Invalid);
    // The errors view only hides paDesno and switches page; the object views share one page and
    // differ in the search, ordering and drop controls.
    if (view == View::Errors) {
        ui->paDesno->hide();
        ui->pcErrors->setCurrentWidget(ui->tsErrors);
        return;
    }
    // In the invalid view paDesno keeps the visibility it had; only the state view shows it.
    if (view == View::State)
        ui->paDesno->show();
    const bool state = view == View::State;
    // btRefreshClick tells the state view from the others by gbOrder's visibility, so these
    // widgets must stay tied to the state view.
    for (QWidget* w : {static_cast<QWidget*>(ui->gbOrder), static_cast<QWidget*>(ui->btDropObject),
                       static_cast<QWidget*>(ui->laSearch), static_cast<QWidget*>(ui->edSearch)})
        w->setVisible(state);
    ui->pcErrors->setCurrentWidget(ui->tsObjects);
}

QString TfmErrors::radioOrder() const
{
    using invalidobjects::Order;
    // Falls back to last modification when neither Type nor Name is checked.
    return invalidobjects::orderLine(ui->rbType->isChecked()   ? Order::Type
                                     : ui->rbName->isChecked() ? Order::Name
                                                               : Order::LastModification);
}

void TfmErrors::readList(OracleDataSet* list, const std::function<void()>& prepare,
                         std::function<void(bool)> shown)
{
    // Each request bumps listAsked_; a queued step whose number is no longer the newest does
    // nothing. Example: three requests queued before the runner reaches them get numbers 1, 2 and
    // 3; steps 1 and 2 return nothing and only 3 reads its list.
    const int asked = ++listAsked_;
    steps_->enqueue(shell::StepRun::once([this, list, prepare, shown, asked]() -> std::optional<shell::StepRun::Step> {
        if (asked != listAsked_)
            return std::nullopt;
        // The list is closed before prepare changes its SQL line and variables, and opened only
        // afterwards.
        list->close();
        prepare();
        return shell::StepRun::open(list, [this, shown, asked](const RunOutcome& outcome) {
            // A failed read always shows its message, even for a superseded request, but shown
            // runs only for the newest; the step's result is the read's success.
            if (!outcome.ok)
                platform::showMessage(outcome.errorMessage);
            if (asked == listAsked_ && shown)
                shown(outcome.ok);
            return outcome.ok;
        });
    }));
}

void TfmErrors::listObjects(const QString& stat, std::function<void(bool)> shown)
{
    readList(
        quInvalid,
        [this, stat] {
            // The invalid list always takes the order for invalid objects; the state list takes
            // the order of the radio buttons.
            quInvalid->setSqlLine(kOrderLine, stat == QLatin1String("INVALID")
                                                  ? invalidobjects::orderLine(invalidobjects::Order::Invalid)
                                                  : radioOrder());
            // With "ALL" the statement lists objects of every status, with anything else only
            // INVALID ones; "%" as :ime matches every name.
            quInvalid->setVariable(QStringLiteral("stat"), stat);
            quInvalid->setVariable(QStringLiteral("ime"), QStringLiteral("%"));
            quInvalid->setVariable(QStringLiteral("lastnik"), owner());
        },
        std::move(shown));
}

void TfmErrors::tbInvalidClick()
{
    listObjects(QStringLiteral("INVALID"), [this](bool ok) {
        if (ok)
            showView(View::Invalid);
    });
}

void TfmErrors::tbSPClick()
{
    listObjects(QStringLiteral("ALL"), [this](bool ok) {
        if (ok)
            showView(View::State);
    });
}

void TfmErrors::tbErrorsClick()
{
    readList(
        quErrors, [this] { quErrors->setVariable(QStringLiteral("lastnik"), owner()); },
        [this](bool ok) {
            if (ok)
                showView(View::Errors);
        });
}

void TfmErrors::reorder()
{
    // The list shown, in the order chosen (a list on its way takes the order when its
    // read starts).
    if (!quInvalid->isActive() || steps_->isBusy())
        return;
    // Only the order line changes; owner, status and search keep the values of the last read.
    readList(quInvalid, [this] { quInvalid->setSqlLine(kOrderLine, radioOrder()); });
}

void TfmErrors::btRefreshClick()
{
    // With the order box hidden, Refresh lists the invalid objects anew instead of searching.
    if (ui->gbOrder->isHidden()) {
        tbInvalidClick();
        return;
    }
    readList(quInvalid, [this] {
        quInvalid->setSqlLine(kOrderLine, radioOrder());
        // The search text is wrapped in "%" so it matches anywhere in the name; an empty field
        // gives "%%", which matches every name.
        quInvalid->setVariable(QStringLiteral("ime"), u'%' + ui->edSearch->text() + u'%');
        quInvalid->setVariable(QStringLiteral("lastnik"), owner());
        quInvalid->setVariable(QStringLiteral("stat"),
                               ui->cbInvalid->isChecked() ? QStringLiteral("INVALID") : QStringLiteral("ALL"));
    });
}

// --- Compile and drop ----------------------------------------------------------------------------

// One compile at a time: a press while one runs, or while a list is read, starts nothing.
void TfmErrors::tbCompileClick()
{
    if (!steps_->isBusy())
        compile(false);
}

void TfmErrors::tbCompileAllClick()
{
    if (steps_->isBusy())
        return;
    // Compile All starts at the list's first row; compile(true) then moves through it row by row.
    quInvalid->first();
    compile(true);
}

void TfmErrors::compile(bool all)
{
    // Reset before each run so the batch command reads the outcome of this run only.
    compileFailed_ = false;
    lNapaka = false;
    // Two steps an object: its compile statement, then whether it stayed invalid. A
    // statement that fails shows its message and is no failure of the object; a check
    // that fails ends the run. Compile All moves on to the next listed object while
    // "Cancel" is not ticked (it shows after the first object that stays invalid).
    enum class Next { Compile, Check, Done };
    // Shared so the step function and the completion callbacks, which outlive this call, see one
    // state.
    auto next = std::make_shared<Next>(Next::Compile);
    steps_->start(
        [this, all, next]() -> std::optional<shell::StepRun::Step> {
            // After a successful compile the check runs; for a single compile it is the last step.
            if (*next == Next::Check) {
                *next = all ? Next::Compile : Next::Done;
                return shell::StepRun::open(quStillInvalid, [this, all](const RunOutcome& outcome) {
                    if (!outcome.ok) {
                        platform::showMessage(outcome.errorMessage);
                        return false;
                    }
                    // Any row means the object is still invalid; closing lets the next object's
                    // variables be set.
                    lNapaka = !quStillInvalid->isEmpty();
                    quStillInvalid->close();
                    if (all) {
                        // Cancel appears, unticked, at the first object that stays invalid;
                        // ticking it ends the run before the next compile.
                        if (lNapaka && ui->cbPrekini->isHidden()) {
                            ui->cbPrekini->setChecked(false);
                            ui->cbPrekini->show();
                        }
                        // The row advances only after the check, whose variables were set for this
                        // row before its compile.
                        quInvalid->next();
                    }
                    return true;
                });
            }
            // Returning no step ends the run: a single compile done, the list empty or past its
            // last row, or Cancel ticked.
            if (*next == Next::Done || quInvalid->isEmpty() || quInvalid->eof() || ui->cbPrekini->isChecked())
                return std::nullopt;
            const QString type = quInvalid->fieldByName(QStringLiteral("OBJECT_TYPE")).asString();
            const QString name = quInvalid->fieldByName(QStringLiteral("OBJECT_NAME")).asString();
            lNapaka = false;
            quCompile->setSql(invalidobjects::compileStatement(type, owner(), name));
            quStillInvalid->close();
            quStillInvalid->setVariable(QStringLiteral("upor"), owner());
            quStillInvalid->setVariable(QStringLiteral("ime"), name);
            // Trimmed because the list pads the type with blanks for display, while the check
            // compares it exactly.
            quStillInvalid->setVariable(QStringLiteral("tip"), type.trimmed());
            return shell::StepRun::execute(quCompile, [this, all, next](const RunOutcome& outcome) {
                if (outcome.ok) {
                    *next = Next::Check;
                    return true;
                }
                // A failed compile statement is reported but the run goes on: Compile All with the
                // next row, a single compile to its end; returning true keeps the run complete.
                platform::showMessage(outcome.errorMessage);
                if (all)
                    quInvalid->next();
                else
                    *next = Next::Done;
                return true;
            });
        },
        [this, all](bool completed) {
            // A single compile, or a run that did not complete, leaves the list as it was.
            compileFailed_ = !completed;
            if (!all || !completed)
                return;
            // The list again, without what compiled.
            listObjects(QStringLiteral("INVALID"), [this](bool ok) {
                if (!ok) {
                    compileFailed_ = true;
                    return;
                }
                showView(View::Invalid);
                // Cancel hides again only once the new list shows; a failed read leaves it and
                // marks the run failed.
                ui->cbPrekini->hide();
                ui->cbPrekini->setChecked(false);
            });
        });
}

void TfmErrors::btDropObjectClick()
{
    // No drop without a current row, and none while another step runs.
    if (steps_->isBusy() || !quInvalid->isActive() || quInvalid->isEmpty() || quInvalid->eof())
        return;
    const QString type = quInvalid->fieldByName(QStringLiteral("OBJECT_TYPE")).asString().trimmed();
    const QString name = quInvalid->fieldByName(QStringLiteral("OBJECT_NAME")).asString();
    const QString object = owner() + u'.' + name;
    quCompile->setSql(invalidobjects::dropStatement(type, owner(), name));
    // The message names owner, object and type either way; the list is not read again after a
    // drop.
    steps_->start(shell::StepRun::execute(quCompile, [this, object, type](const RunOutcome& outcome) {
        if (!outcome.ok)
            platform::showMessage(nizErrDrop + u' ' + object + u' ' + type);
        else
            platform::showMessage(object + u' ' + type + QStringLiteral("  ") + nizDroped);
        return outcome.ok;
    }));
}

// --- The batch command ERRORS ------------------------------------------------------------------

void TfmErrors::batchErrors(shell::BatchCall& call)
{
    // Opens the window through the host's Errors button; fmErrors then names it, or is null if no
    // window came.
    call.host.tbErrorsClick();
    QPointer<TfmErrors> w = fmErrors;
    if (!w)
        return;
    const MainContext& m = call.context;
    QString owner = call.line.p1;
    // An empty owner or AUDIT means the connected user.
    if (owner.isEmpty() || owner == QLatin1String("AUDIT"))
        owner = m.connUser;
    if (call.hosted) {
        // The installation's schemas stand for the application's.
        if (owner == QLatin1String("VLMR"))
            owner = m.currUserAsVlmr;
        else if (owner == QLatin1String("KORNAB"))
            owner = m.currUserAsKornab;
    }
    w->setOwner(owner);
    // Each read and compile ends before the next is asked for (the window's own reads too).
    const auto waitForSteps = [&w] {
        // Lets the runner work until idle, stopping early if the window closes or is destroyed;
        // false tells the caller the window is gone.
        while (w && !w->isClosed() && w->steps_->isBusy())
            w->steps_->wait();
        return w && !w->isClosed();
    };
    // A list that cannot be read is no list without invalid objects.
    bool listed = false;
    // The callback sets listed by reference once the read ends, which waitForSteps waits for.
    w->listObjects(QStringLiteral("INVALID"), [&w, &listed](bool ok) {
        listed = ok;
        if (ok)
            w->showView(View::Invalid);
    });
    if (!waitForSteps())
        return;
    // A list that could not be read keeps the program open rather than counting the owner as
    // clean.
    if (!listed) {
        call.keepProgramOpen();
        return;
    }
    // Each round compiles every listed object and lists the invalid ones again; a round with an
    // empty list does nothing, and a run that ended early stops the rounds.
    for (int round = 0; round < 3; ++round) {
        if (w->quInvalid->isEmpty())
            continue;
        w->tbCompileAllClick();
        if (!waitForSteps())
            return;
        if (w->compileFailed_)
            break;
    }
    // Nothing invalid is left: the window closes and the batch goes on.
    if (w->quInvalid->isEmpty()) {
        w->close();
        return;
    }
    // The objects left invalid: the window shows them, the batch's operator reads them.
    QStringList left;
    // The walk moves the current row, so it is set back to the first afterwards.
    guarded([&] {
        for (w->quInvalid->first(); !w->quInvalid->eof(); w->quInvalid->next())
            left << w->quInvalid->fieldByName(QStringLiteral("OBJECT_TYPE")).asString().trimmed() + u' ' +
                        w->quInvalid->fieldByName(QStringLiteral("OBJECT_NAME")).asString().trimmed();
        w->quInvalid->first();
    });
    // Example: two objects left give "2 invalid object(s) of OWNER left: PACKAGE A, VIEW B".
    platform::writeStandardError(QString::number(left.size()) + QStringLiteral(" invalid object(s) of ") + owner +
                                 QStringLiteral(" left: ") + left.join(QStringLiteral(", ")));
    // A hosted batch fails and the window closes; otherwise the window stays open and keeps the
    // program open.
    if (call.hosted) {
        call.fail();
        w->close();
    } else {
        call.keepProgramOpen();
    }
}
