/*
 * Binds single controls to a named field of a dataset's current record and keeps the two in step
 * both ways. Each DbFieldLink finds which of four control kinds it wraps, listens to that
 * control's edit signals (userEdited) and to the dataset's open, close, row, state and record
 * signals (showField). The flags showing_ and pending_ link the two directions: showing_ stops the
 * echo while one side writes the other, and pending_ marks typed text the field has not taken yet.
 * DbFieldLinks keeps a window's links so updateRecord() can write them all before a post, and
 * leaveEditing() posts or cancels the record.
 */
#include "shell/dbcontrols.h"

#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"

#include "shell/toolwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

namespace shell {

namespace {

// A memo shows line breaks as the text control has them and gives them back as the
// stored texts have them (CR LF).
QString memoText(const QString& stored)
{
    QString text = stored;
    // CR LF is replaced first so the pair becomes one line break, not two; a lone CR then becomes
    // a break too, e.g. "a\r\nb\rc" gives "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString storedText(const QString& memo)
{
    QString text = memo;
    return text.replace(u'\n', QLatin1String("\r\n"));
}

// The item of a combo box whose first word is the value; -1 when none.
int itemOfValue(const QComboBox* combo, const QString& value)
{
    // An empty value matches no item, so setControlText() clears the selection with index -1.
    if (value.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        // The blank is required: the value "C" matches "C" and "C - znakovno" but not "CX - ...".
        if (item == value || item.startsWith(value + u' '))
            return i;
    }
    return -1;
}

}  // namespace

DbFieldLink::DbFieldLink(QWidget* control, OracleDataSet* dataSet, const QString& fieldName, QObject* parent)
    : QObject(parent), control_(control), dataSet_(dataSet), fieldName_(fieldName)
{
    edit_ = qobject_cast<QLineEdit*>(control);
    memo_ = qobject_cast<QPlainTextEdit*>(control);
    combo_ = qobject_cast<QComboBox*>(control);
    label_ = qobject_cast<QLabel*>(control);
    // Any other kind of control would never be shown or written.
    Q_ASSERT(edit_ || memo_ || combo_ || label_);

    if (edit_)
        connect(edit_, &QLineEdit::textEdited, this, [this] { userEdited(); });
    if (memo_)
        connect(memo_, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });
    if (combo_) {
        // activated fires only on a user's choice, not on setCurrentIndex(), so showing the field
        // does not write it back.
        connect(combo_, &QComboBox::activated, this, [this] { userEdited(); });
        if (combo_->isEditable())
            connect(combo_, &QComboBox::editTextChanged, this, [this] { userEdited(); });
    }

    auto show = [this] { showField(); };
    connect(dataSet, &OracleDataSet::afterOpen, this, show);
    connect(dataSet, &OracleDataSet::afterClose, this, show);
    connect(dataSet, &OracleDataSet::recordsReset, this, show);
    connect(dataSet, &OracleDataSet::currentRowChanged, this, show);
    connect(dataSet, &OracleDataSet::stateChanged, this, [this](OracleDataSet::State state) {
        // Editing the record changes no value; a text typed but not written yet stays.
        if (state == OracleDataSet::State::Edit)
            updateReadOnly();
        else
            showField();
    });
    connect(dataSet, &OracleDataSet::recordChanged, this, [this](int row) {
        // A refresh is skipped while pending_, as it would overwrite text the field could not take
        // yet.
        if (dataSet_ && row == dataSet_->currentRow() && !pending_)
            showField();
    });
    showField();
}

void DbFieldLink::setReadOnly(bool on)
{
    readOnly_ = on;
    updateReadOnly();
}

bool DbFieldLink::editable() const
{
    // A label only shows its field and is never editable.
    if (readOnly_ || label_ || !dataSet_)
        return false;
    const OracleDataSet::State state = dataSet_->state();
    if (state == OracleDataSet::State::Inactive || state == OracleDataSet::State::Query || dataSet_->isEmpty())
        return false;
    // userEdited() starts editing from Browse itself, which is allowed only when the dataset edits
    // by itself.
    if (state == OracleDataSet::State::Browse && !dataSet_->autoEdit())
        return false;
    const OracleField* field = dataSet_->findField(fieldName_);
    return field && !field->readOnly();
}

void DbFieldLink::updateReadOnly()
{
    const bool ro = !editable();
    if (edit_)
        edit_->setReadOnly(ro);
    else if (memo_)
        memo_->setReadOnly(ro);
    else if (combo_)
        combo_->setEnabled(!ro);
}

QString DbFieldLink::controlText() const
{
    if (edit_)
        return edit_->text();
    if (memo_)
        return storedText(memo_->toPlainText());
    if (combo_) {
        const QString text = combo_->currentText();
        const int item = combo_->currentIndex();
        // The first word is stored only when the text is the current item's: "C - znakovno" stores
        // "C", while text typed into an editable combo is stored whole.
        if (item >= 0 && combo_->itemText(item) == text) {
            const int blank = text.indexOf(u' ');
            return blank > 0 ? text.left(blank) : text;
        }
        return text;
    }
    return label_ ? label_->text() : QString();
}

void DbFieldLink::setControlText(const QString& text)
{
    showing_ = true;
    if (edit_) {
        edit_->setText(text);
        edit_->setCursorPosition(0);
    } else if (memo_) {
        const QString shown = memoText(text);
        // A refresh with the same text leaves the caret and scroll position untouched.
        if (memo_->toPlainText() != shown)
            memo_->setPlainText(shown);
    } else if (combo_) {
        const int item = itemOfValue(combo_, text);
        combo_->setCurrentIndex(item);
        // An editable combo shows an unmatched value as its edit text; a fixed one shows nothing.
        if (combo_->isEditable() && item < 0)
            combo_->setEditText(text);
    } else if (label_) {
        label_->setText(text);
    }
    showing_ = false;
}

void DbFieldLink::showField()
{
    // showing_ stops the re-entry caused by the signals that setting the text triggers.
    if (!control_ || showing_)
        return;
    QString text;
    if (dataSet_ && dataSet_->isActive() && dataSet_->state() != OracleDataSet::State::Query &&
        !dataSet_->isEmpty()) {
        const OracleField* field = dataSet_->findField(fieldName_);
        // Binary fields become pictures only in labels; other controls show their display text.
        if (field && label_ && (field->dataType() == ora::Type::Blob || field->dataType() == ora::Type::LongRaw)) {
            pending_ = false;
            showPicture(field->value().asBytes());
            return;
        }
        if (field)
            text = field->asString();
    }
    // Clearing the picture state means a later picture is decoded again, even if its bytes are the
    // same.
    pending_ = false;
    showsPicture_ = false;
    picture_.clear();
    setControlText(text);
    updateReadOnly();
}

void DbFieldLink::showPicture(const QByteArray& bytes)
{
    // The dataset announces one change in several ways: a picture is decoded once.
    if (showsPicture_ && bytes == picture_)
        return;
    picture_ = bytes;
    showsPicture_ = true;
    QPixmap picture;
    // Empty or undecodable bytes leave a null pixmap, which clears the label.
    if (!bytes.isEmpty())
        picture.loadFromData(bytes);
    label_->setPixmap(picture);
}

void DbFieldLink::userEdited()
{
    if (showing_ || !dataSet_ || !editable())
        return;
    OracleField* field = dataSet_->findField(fieldName_);
    if (!field)
        return;
    const QString text = controlText();
    // pending_ is cleared only after setAsString() succeeds, so a text that does not convert stays
    // pending for updateRecord().
    pending_ = true;
    // Writing the field announces the record as changed; the control keeps what the
    // user is typing meanwhile.
    showing_ = true;
    try {
        // edit() is called only from Browse; in Edit or Insert the field is written directly.
        if (dataSet_->state() == OracleDataSet::State::Browse)
            dataSet_->edit();
        field->setAsString(text);
        pending_ = false;
    } catch (const ora::OracleError&) {
        // Not a value of the field's type yet: written (or refused) by updateRecord().
    }
    showing_ = false;
    // The dataset may now be in Edit, which changes whether the control is editable.
    updateReadOnly();
}

void DbFieldLink::updateRecord()
{
    // With nothing pending there is no write and nothing that can throw.
    if (!pending_ || !dataSet_)
        return;
    OracleField* field = dataSet_->findField(fieldName_);
    if (!field)
        return;
    showing_ = true;
    try {
        field->setAsString(controlText());
    } catch (...) {
        // showing_ is reset before rethrowing so the control keeps reacting; pending_ stays true,
        // so the next call tries again.
        showing_ = false;
        throw;
    }
    showing_ = false;
    pending_ = false;
}

DbFieldLink* DbFieldLinks::add(QWidget* control, OracleDataSet* dataSet, const QString& fieldName)
{
    // The control is the parent, so the link is destroyed with it.
    auto* link = new DbFieldLink(control, dataSet, fieldName, control);
    links_.push_back(link);
    return link;
}

void DbFieldLinks::updateRecord()
{
    for (DbFieldLink* link : links_)
        link->updateRecord();
}

bool DbFieldLinks::writePending()
{
    // An exception from one link ends the loop, so the links after it keep their pending text.
    return ToolWindow::guarded([this] { updateRecord(); });
}

void DbFieldLinks::showFields()
{
    for (DbFieldLink* link : links_)
        link->showField();
}

bool leaveEditing(OracleDataSet& dataSet)
{
    const OracleDataSet::State state = dataSet.state();
    // Browse or inactive: there is no editing to leave.
    if (state != OracleDataSet::State::Edit && state != OracleDataSet::State::Insert)
        return true;
    if (dataSet.writing()) {
        // The post still waits for the server (a row another session holds): the break
        // ends it, the record stays being edited and the window open.
        if (OracleSession* session = dataSet.session())
            session->breakExecution();
        return false;
    }
    bool left = false;
    // left stays false when checkBrowseMode() does not return normally, so an error counts as
    // staying in editing.
    ToolWindow::guarded([&] { left = dataSet.checkBrowseMode(); });
    return left;
}

}  // namespace shell
