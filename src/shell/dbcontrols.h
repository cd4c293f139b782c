#pragma once
// Controls that show and edit one field of a dataset's current record: a line edit, a
// memo (QPlainTextEdit), a combo box or a label is linked to the field by name.
//
// The control shows the field's display text whenever the current record, its values,
// the dataset's state or its rows change, and is empty while the dataset is closed or
// has no record. What the user types goes into the field at once (starting editing when
// the dataset browses and edits by itself); a text that does not convert to the
// field's type yet (a date half typed) stays in the control and is written by
// updateRecord(), which the window calls before a post and which then throws the
// conversion error. A control is read-only while the field cannot be written, the
// dataset has no record, or the dataset browses and does not edit by itself (then only
// the navigator's Edit or Insert start editing).
//
// A combo box whose items begin with the stored value and a blank ("C - znakovno")
// stores that first word; other combo boxes store their text. A label linked to a
// BLOB or LONG RAW field shows the picture the bytes hold (PNG, JPEG, BMP and
// the other formats of Qt's image plugins), and nothing when they hold none.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class OracleDataSet;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace shell {

class DbFieldLink : public QObject {
    Q_OBJECT
public:
    // The control and the links live as long as the window that holds them.
    DbFieldLink(QWidget* control, OracleDataSet* dataSet, const QString& fieldName, QObject* parent = nullptr);

    QWidget* control() const { return control_; }
    QString fieldName() const { return fieldName_; }
    // Keeps the control read-only whatever the dataset allows.
    void setReadOnly(bool on);
    // Writes a text typed but not yet written to the field (throws ora::OracleError when
    // it does not convert).
    void updateRecord();
    // Shows the field's value again (drops what was typed but not written).
    void showField();

private:
    QString controlText() const;
    void setControlText(const QString& text);
    void userEdited();
    void updateReadOnly();
    bool editable() const;
    void showPicture(const QByteArray& bytes);

    QPointer<QWidget> control_;
    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<OracleDataSet> dataSet_;
    QString fieldName_;
    bool readOnly_ = false;
    bool showing_ = false;  // the control's text is being set from the field
    bool pending_ = false;  // the control holds a text the field does not have yet
    bool showsPicture_ = false;  // a label shows the picture of picture_
    QByteArray picture_;
};

// The links of a window's controls to one dataset.
class DbFieldLinks {
public:
    DbFieldLink* add(QWidget* control, OracleDataSet* dataSet, const QString& fieldName);
    // updateRecord() of every link, in the order they were added.
    void updateRecord();
    // The same for a before-post handler: a text that does not convert is shown, false.
    bool writePending();
    void showFields();

private:
    std::vector<DbFieldLink*> links_;
};

// Leaves the edit or insert state the way moving to another record does: posts a changed
// record (its before-post checks may refuse) and cancels an unchanged one; a failed post
// shows the server's message. False when the record stays in editing; a post of the record
// still under way on a worker is broken then (its failure shows when it comes).
bool leaveEditing(OracleDataSet& dataSet);

}  // namespace shell
