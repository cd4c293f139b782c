/*
 * Provides a row of tool buttons that moves through the records of an OracleDataSet and edits
 * them. The constructor makes one button for each Button value from the looks table, and
 * updateButtons recomputes which buttons are enabled whenever the data set signals a change. When
 * a click must wait for the server and the navigator lies inside a ToolWindow, act runs it through
 * an OracleRunner in steps: first the post, then the button's own action, with ended finishing the
 * click and emitting clicked. Other clicks are performed at once. While busy_ is set, every button
 * is disabled and act ignores clicks.
 */
#include "shell/navigator.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclerunner.h"
#include "platform/messages.h"
#include "shell/toolwindow.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QStyle>
#include <QToolButton>

namespace shell {

namespace {

struct ButtonLook {
    const char* text;
    const char* hint;
    QStyle::StandardPixmap icon;  // SP_CustomBase: the text only
};

// Indexed by Button value, so the order must match the enum; Refresh has an empty text and shows
// only its icon.
const ButtonLook looks[] = {
    {"|<", "First record", QStyle::SP_MediaSkipBackward},
    {"<", "Prior record", QStyle::SP_MediaSeekBackward},
    {">", "Next record", QStyle::SP_MediaSeekForward},
    {">|", "Last record", QStyle::SP_MediaSkipForward},
    {"+", "Insert record", QStyle::SP_CustomBase},
    {"-", "Delete record", QStyle::SP_CustomBase},
    {"^", "Edit record", QStyle::SP_CustomBase},
    {"\u2713", "Post edit", QStyle::SP_DialogApplyButton},
    {"x", "Cancel edit", QStyle::SP_DialogCancelButton},
    {"", "Refresh data", QStyle::SP_BrowserReload},
    {"?", "Enter query", QStyle::SP_CustomBase},
    {"!", "Execute query", QStyle::SP_CustomBase},
};

// Buttons that leave a record being edited, posting it when it was changed.
bool leavesByPosting(DataNavigator::Button b)
{
    // act consults this only while the record is being edited and has been modified.
    switch (b) {
    case DataNavigator::nbFirst:
    case DataNavigator::nbPrior:
    case DataNavigator::nbNext:
    case DataNavigator::nbLast:
    case DataNavigator::nbInsert:
    case DataNavigator::nbRefresh:
    case DataNavigator::nbEnterQBE: return true;
    default: return false;
    }
}

// Buttons whose own action waits for the server (after the post of the record left).
bool sendsItself(DataNavigator::Button b)
{
    // ended does not perform these actions locally, since the runner has already done them.
    return b == DataNavigator::nbDelete || b == DataNavigator::nbRefresh || b == DataNavigator::nbExecuteQBE;
}

bool editing(const OracleDataSet& ds)
{
    return ds.state() == OracleDataSet::State::Edit || ds.state() == OracleDataSet::State::Insert;
}

}  // namespace

DataNavigator::DataNavigator(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QMetaEnum names = QMetaEnum::fromType<Button>();
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new QToolButton(this);
        // valueToKey(i) assumes the enum values run from 0 to kButtons - 1, so each button is
        // named after its enum key.
        b->setObjectName(QLatin1String(names.valueToKey(i)));
        b->setText(QString::fromUtf8(looks[i].text));
        b->setToolTip(QString::fromUtf8(looks[i].hint));
        if (looks[i].icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(looks[i].icon));
        b->setMinimumWidth(26);
        layout->addWidget(b);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { act(Button(i)); });
    }
    // The two query buttons are hidden unless a caller shows them.
    setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateButtons();
}

DataNavigator::~DataNavigator() = default;

void DataNavigator::setVisibleButtons(std::initializer_list<Button> visible)
{
    // Every button is hidden first, so only the listed ones stay visible.
    for (QToolButton* b : buttons_)
        b->setVisible(false);
    for (Button which : visible)
        buttons_[which]->setVisible(true);
}

void DataNavigator::setDataSet(OracleDataSet* dataSet)
{
    // disconnect(this) removes every connection from the old data set to this navigator, so its
    // signals stop updating the buttons.
    if (dataSet_)
        dataSet_->disconnect(this);
    dataSet_ = dataSet;
    if (dataSet_) {
        for (auto signal : {&OracleDataSet::afterOpen, &OracleDataSet::afterClose, &OracleDataSet::recordsReset,
                            &OracleDataSet::afterPost, &OracleDataSet::afterDelete, &OracleDataSet::afterScroll})
            connect(dataSet_, signal, this, [this] { updateButtons(); });
        connect(dataSet_, &OracleDataSet::stateChanged, this, [this] { updateButtons(); });
        connect(dataSet_, &OracleDataSet::recordsInserted, this, [this] { updateButtons(); });
    }
    updateButtons();
}

void DataNavigator::updateButtons()
{
    const OracleDataSet* ds = dataSet_;
    const bool active = ds && ds->isActive();
    const OracleDataSet::State state = ds ? ds->state() : OracleDataSet::State::Inactive;
    const bool browsing = state == OracleDataSet::State::Browse;
    const bool editing = state == OracleDataSet::State::Edit || state == OracleDataSet::State::Insert ||
                         state == OracleDataSet::State::Query;
    const bool editable = active && ds->canModify();
    const bool empty = !active || ds->isEmpty();
    const bool atFirst = !active || ds->currentRow() <= 0;
    // Until every row is fetched, Next and Last stay enabled even on the last loaded row, because
    // more rows may follow.
    const bool atLast = !active || (ds->allFetched() && ds->currentRow() >= ds->recordCount() - 1);
    // The entries follow the Button order used by the looks table.
    const bool enabled[kButtons] = {
        !atFirst,  !atFirst, !atLast,  !atLast,  editable,
        editable && !empty,  editable && browsing && !empty,
        editing,   editing,  active,
        active && ds->queryByExample() && browsing,
        state == OracleDataSet::State::Query,
    };
    for (int i = 0; i < kButtons; ++i)
        buttons_[i]->setEnabled(enabled[i] && !busy_);
}

ToolWindow* DataNavigator::toolWindow() const
{
    // Walks up to the nearest ToolWindow; without one, act performs every click synchronously.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<ToolWindow*>(w))
            return window;
    return nullptr;
}

void DataNavigator::act(Button which)
{
    if (!dataSet_ || busy_)
        return;
    // beforeAction_ can cancel the click before anything is done.
    if (beforeAction_ && !beforeAction_(which))
        return;
    // Cached updates stay in memory until they are applied: their posts and deletes send nothing.
    const bool cached = dataSet_->cachedUpdates() && dataSet_->state() != OracleDataSet::State::Query;
    // Example: Next on a modified record in Edit state without cached updates gives posts true, so
    // runSteps starts at step 0; after the post, ended performs next() locally.
    const bool posts =
        !cached && (which == nbPost || (editing(*dataSet_) && dataSet_->isModified() && leavesByPosting(which)));
    const bool waits = posts || (which == nbDelete && !cached) || which == nbRefresh || which == nbExecuteQBE;
    ToolWindow* window = waits ? toolWindow() : nullptr;
    if (!window) {
        const bool done = ToolWindow::guarded([&] { perform(which); });
        updateButtons();
        // clicked is emitted only when guarded reports that perform succeeded.
        if (done)
            emit clicked(which);
        return;
    }
    // The runner is created on the first waiting click, and the closed connection is made only to
    // the window found at that time.
    if (!runner_) {
        runner_ = new OracleRunner(this);
        // A window that closes breaks what its navigator waits for.
        connect(window, &ToolWindow::closed, this, [this] {
            runner_->breakAndWait();
            busy_.reset();
            updateButtons();
        });
    }
    busy_ = std::make_unique<BusyCursor>();
    updateButtons();
    // Without a post, the steps start straight at the button's own action.
    runSteps(which, posts ? 0 : 1);
}

// Step 0 posts the record, step 1 is the button's own action on the worker.
void DataNavigator::runSteps(Button which, int step)
{
    OracleDataSet* ds = dataSet_;
    // A failure shows the message and ends the click as not done. After a successful post, Delete,
    // Refresh and Execute query go on to step 1; every other button ends as done, and ended then
    // performs its local action.
    const auto reported = [this, which, step](const RunOutcome& outcome) {
        if (!outcome.ok) {
            platform::showMessage(outcome.errorMessage);
            return ended(which, false);
        }
        if (step == 0 && dataSet_ && editing(*dataSet_))
            return ended(which, false);  // a handler kept the record
        if (step == 0 && sendsItself(which))
            return runSteps(which, 1);
        ended(which, true);
    };
    const bool started = ToolWindow::guarded([&] {
        if (step == 0) {
            runner_->post(ds, reported);
        } else if (which == nbDelete) {
            runner_->deleteRecord(ds, reported);
        } else if (which == nbExecuteQBE) {
            runner_->executeQbe(ds, reported);
        } else if (ds->checkBrowseMode()) {  // an unchanged record is left as it was
            runner_->refresh(ds, reported);
        } else {
            ended(which, false);
        }
    });
    // When the call that starts the step fails inside guarded, the click ends as not done and
    // busy_ is cleared.
    if (!started)
        ended(which, false);
}

void DataNavigator::ended(Button which, bool done)
{
    busy_.reset();
    // The runner has already done the post and the server actions; the remaining buttons are
    // performed here, once the post has succeeded.
    if (done && !sendsItself(which) && which != nbPost)
        done = ToolWindow::guarded([&] { perform(which); });
    updateButtons();
    if (done)
        emit clicked(which);
}

void DataNavigator::perform(Button which)
{
    OracleDataSet* ds = dataSet_;
    switch (which) {
    case nbFirst: ds->first(); break;
    case nbPrior: ds->prior(); break;
    case nbNext: ds->next(); break;
    case nbLast: ds->last(); break;
    case nbInsert: ds->insert(); break;
    case nbDelete: ds->deleteRecord(); break;
    case nbEdit: ds->edit(); break;
    case nbPost: ds->post(); break;
    case nbCancel: ds->cancel(); break;
    case nbRefresh: ds->refresh(); break;
    case nbEnterQBE: ds->enterQbe(); break;
    case nbExecuteQBE: ds->executeQbe(); break;
    }
}

}  // namespace shell
