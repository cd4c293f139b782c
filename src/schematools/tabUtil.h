#pragma once
// The table-utilities window: the record counts of an owner's tables (from a threshold
// on), the owner's tables by their last structure change, and the rows of the two
// application schemas in total. Closing hides it.
//
// The class also offers the last-version store (shell/lastversion.h) to the windows that
// record and show the last version script run: ShraniLastVer and GetLastVer need no
// window.
#include "shell/toolwindow.h"

#include <QPointer>
#include <memory>

struct MainState;
class OracleDataSet;
class OracleQuery;

namespace shell {
class StepRun;
}

namespace Ui {
class TfmtableUtil;
}

class TfmtableUtil : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmtableUtil(MainContext& context, QWidget* parent = nullptr);
    ~TfmtableUtil() override;

    // The last version of the state's alias and user (shell/lastversion.h).
    static bool ShraniLastVer(MainState& state, const QString& ver);
    static QString GetLastVer(const MainState& state);

    // --- Components --------------------------------------------------------------------
    OracleDataSet* quTmp = nullptr;   // the tables of the owner
    OracleDataSet* quTmp1 = nullptr;  // one table's count
    shell::StepRun* steps_ = nullptr; // the counts (one table a step), the last updates, the totals
    OracleQuery* quVseh = nullptr;    // the totals block (:retTabel, :retVseh)

    QString errNumber;

    // Refresh of the page on display.
    void btRefreshClick();
    // The "Reccounts" page: one line per table with at least the threshold's rows.
    void countRecords();
    // The "Last Updates" page: the tables, the latest change first.
    void listLastUpdates();
    // "Vseh vrstic": the tables of VLMR and KORNAB and their rows in total.
    void btVsehClick();

private:
    void applyLanguage();
    std::unique_ptr<Ui::TfmtableUtil> ui;
};
