#pragma once
// The SQL utilities window ("SQL-utilities", English only). Its one utility, on the page
// "DROP INDEXES": the indexes that support no constraint, listed with their owners (an
// Owner field, empty for every owner, and LIKE filters on the index and table names).
// Drop acts on the listed indexes of the owner the Owner field names, never on another
// owner's: with the field empty it refuses; the confirmation tells how many indexes of
// which owner go; the first failing drop stops the run with its name. An index counts as
// supporting a constraint when a constraint of its owner has its name or names it as its
// index (USING INDEX). Dropping is DDL, which commits the main session: with a
// transaction open there the window asks first.
// Each command of the main window makes a new window; it frees itself when it closes.
#include "shell/toolwindow.h"

#include <memory>

class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;

namespace shell {
class StepRun;
}

namespace Ui {
class TfmSQLUtl;
}

namespace shell {
class GridBinding;
}

class TfmSQLUtl : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmSQLUtl(MainContext& context, QWidget* parent = nullptr);
    ~TfmSQLUtl() override;

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quDropIndexes = nullptr;  // the index list
    OracleQuery* quDyn = nullptr;            // the drop statements
    OracleDataSetModel* dsDropIndexes = nullptr;

    QString nizVTrans;  // the question when the main session holds a transaction

    // "Drop indexes": shows the page.
    void mmDropIndexesClick();
    // The list anew with the fields' values bound.
    void btRefreshClick();
    // Drops the listed indexes of the owner in the Owner field from the first row on, one
    // a step on the worker, the list's current row on the index being dropped; Escape
    // stops the drops.
    void btDropClick();
    // The last drop ran to its end (false when it was refused, a drop failed or it was
    // stopped).
    bool dropped() const { return dropped_; }

private:

    shell::StepRun* steps_ = nullptr;
    bool dropped_ = false;
    std::unique_ptr<Ui::TfmSQLUtl> ui;
    shell::GridBinding* grid_ = nullptr;
};
