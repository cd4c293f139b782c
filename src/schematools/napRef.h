#pragma once
// The disabled-foreign-keys window: the disabled foreign keys of an owner (of every owner
// when the owner field is empty), the key columns of the selected one, the query of its
// child rows that have no parent (the rows that keep the key from being enabled), which
// the window runs into a grid or copies to the clipboard, and Enable. Each key is
// handled in its own owner's schema; its parent table and columns are those of the
// constraint it references (R_OWNER, R_CONSTRAINT_NAME). Closing hides the window.
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class OracleDataSet;
class OracleQuery;
class QLabel;
class QLineEdit;
class QTableView;

namespace shell {
class GridBinding;
class StepRun;
}

namespace Ui {
class TfmDisRef;
}

namespace disabledkeys {

// The child rows of owner.table whose key columns are all filled and have no parent row
// in parentOwner.parentTable; the key's columns and the parent's match by position.
QString orphanQuery(const QString& owner, const QString& table, const QStringList& columns,
                    const QString& parentOwner, const QString& parentTable, const QStringList& parentColumns);

}  // namespace disabledkeys

class TfmDisRef : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmDisRef(MainContext& context, QWidget* parent = nullptr);
    ~TfmDisRef() override;

    // --- Components ----------------------------------------------------------------------
    OracleDataSet* quConsNap = nullptr;  // the disabled foreign keys
    OracleDataSet* quCol = nullptr;      // the selected key's columns
    OracleDataSet* quColName = nullptr;  // the referenced key's table and columns
    OracleDataSet* quNapake = nullptr;   // the orphan rows
    OracleQuery* quEnable = nullptr;     // enables the chosen key
    shell::StepRun* steps_ = nullptr;    // the lists, the orphan query and the enabling, on the runner

    QString nizWorking, nizEnabling;

    // --- Operations ------------------------------------------------------------------------
    void btRefrNapClick();
    void buildOrphanQuery();  // for the list's current row
    void btNapakeClick();     // runs the orphan query
    void spCaptureClick();    // the query to the clipboard
    void btEnableClick();
    QString orphanQueryText() const;

private:
    void applyLanguage();
    std::unique_ptr<Ui::TfmDisRef> ui;
    shell::GridBinding* disabledGrid_ = nullptr;
    int rowAsked_ = 0;  // rows whose query was asked for
};
