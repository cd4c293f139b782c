#pragma once
// The system-parameter editor: ZAQI_UTIL.SISTEMSKI_PARAMETRI, named parameters per
// partner (sistemskiparametrilogic.h). The page "Definicija" maintains the templates of
// the partner "SETUP"; the page "Vnos" (shown first) a partner's values, each value
// field checked against its template's type and allowed values before the row is
// posted, and copies the templates to the partner. Both pages' grids show the one
// dataset quSisPar, so a refresh on one page changes what the other shows. Modal, all
// texts Slovenian, everything on the main session.
//
// Writes. A posted row, a deleted row and the copy of the templates are committed at
// once. When the main session already holds other windows' uncommitted work, the
// window first asks whether to commit it (No: nothing is written and the row stays in
// editing). A value that fails its check keeps the row in editing with that value; the
// session is not rolled back.
//
// What the user typed is not dropped silently: a refresh, a copy, a change of page and
// closing first post the row being edited (with its checks) and stay when it is not
// posted.
#include "shell/dbcontrols.h"
#include "shell/sistemskiparametrilogic.h"
#include "shell/tooldialog.h"

#include <memory>

class MainContext;
class OracleDataSet;
class OracleDataSetModel;
class OracleQuery;

namespace Ui {
class TfmSistemskiParametri;
}

class TfmSistemskiParametri : public shell::ToolDialog {
    Q_OBJECT
public:
    // The window works on the context's shared session osOracle.
    explicit TfmSistemskiParametri(MainContext& context, QWidget* parent = nullptr);
    ~TfmSistemskiParametri() override;

    OracleDataSet* quSisPar = nullptr;       // both grids
    OracleDataSetModel* dsSisPar = nullptr;  // their data source
    OracleDataSet* quPreveri = nullptr;      // the copy of the templates
    OracleQuery* quInsert = nullptr;
    OracleQuery* quUpdate = nullptr;

    // "&Osvezi" of each page: the templates (filter of "Definicija") or the partner's
    // parameters (filter and partner of "Vnos").
    void btOsveziClick();
    void btVnosOsveziClick();
    // "&Osveži parametre za partnerja": the templates copied to the partner.
    void btOsveziPartnerClick();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void openOn(const QString& partner, const QString& filter);
    void showInputs();
    bool beforePost();
    bool leaveEditing();
    void pageChanged(int index);

    std::unique_ptr<Ui::TfmSistemskiParametri> ui;
    std::unique_ptr<sispar::TemplateCopy> copy_;
    shell::DbFieldLinks links_;
    int page_ = -1;  // the page the user works on (its checks apply to a post)
};
