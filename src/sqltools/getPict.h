#pragma once
// The BLOB viewer ("Show/Load Blob"): a small modal window that the worksheet opens by a
// double-click on a cell of its result grid (through the window registry, as a
// getpict::FieldViewer). It shows one large-object field of the
// grid's current record, a BLOB as a picture (DBImage) and a CLOB or LONG as text
// (DBMemo), and, when the result is editable (its dataset keeps cached updates and
// writes by ROWID), replaces the value by the contents of a file: Load Image / Load text
// asks for the file, and the value goes into the record as a pending change that the
// worksheet's Commit stores and its Rollback drops. A cancelled dialog, a file that holds
// no picture and a result that is not editable leave the record as it was.
#include "shell/toolwindow.h"
#include "sqltools/getpictlogic.h"

#include <memory>

class OracleDataSet;

namespace shell {
class DbFieldLink;
}

namespace Ui {
class TfmGetPict;
}

class TfmGetPict : public shell::ToolWindow, public getpict::FieldViewer {
    Q_OBJECT
public:
    explicit TfmGetPict(MainContext& context, QWidget* parent = nullptr);
    ~TfmGetPict() override;

    bool pImage = false;        // the field is shown as a picture
    bool popravljanje = false;  // the result takes loaded values
    QString nizErr;             // the refusal when it does not

    // Shows the field of the dataset's current record: as a picture (pImage) or as text.
    void showField(OracleDataSet* dataSet, const QString& fieldName, bool picture);
    // getpict::FieldViewer: the field shown, and popravljanje set.
    void viewField(OracleDataSet* dataSet, const QString& fieldName, bool picture, bool editable) override;

    void LoadButtonClick();
    void btExitClick();

private:
    std::unique_ptr<Ui::TfmGetPict> ui;
    OracleDataSet* dataSet_ = nullptr;
    QString fieldName_;
    shell::DbFieldLink* link_ = nullptr;
};
