#include "shell/navigator.h"

#include "oracle/oracledataset.h"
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

}  // namespace

DataNavigator::DataNavigator(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QMetaEnum names = QMetaEnum::fromType<Button>();
    for (int i = 0; i < kButtons; ++i) {
        auto* b = new QToolButton(this);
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
    setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateButtons();
}

void DataNavigator::setVisibleButtons(std::initializer_list<Button> visible)
{
    for (QToolButton* b : buttons_)
        b->setVisible(false);
    for (Button which : visible)
        buttons_[which]->setVisible(true);
}

void DataNavigator::setDataSet(OracleDataSet* dataSet)
{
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
    const bool atLast = !active || (ds->allFetched() && ds->currentRow() >= ds->recordCount() - 1);
    const bool enabled[kButtons] = {
        !atFirst,  !atFirst, !atLast,  !atLast,  editable,
        editable && !empty,  editable && browsing && !empty,
        editing,   editing,  active,
        active && ds->queryByExample() && browsing,
        state == OracleDataSet::State::Query,
    };
    for (int i = 0; i < kButtons; ++i)
        buttons_[i]->setEnabled(enabled[i]);
}

void DataNavigator::act(Button which)
{
    if (!dataSet_)
        return;
    if (beforeAction_ && !beforeAction_(which))
        return;
    OracleDataSet* ds = dataSet_;
    const bool done = ToolWindow::guarded([&] {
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
    });
    updateButtons();
    if (done)
        emit clicked(which);
}

}  // namespace shell
