#pragma once
// The triggers window: an owner's disabled (or enabled) triggers with their bodies;
// Enable and Disable switch the current trigger, or every listed one when "All" is
// ticked (after a question). A trigger that cannot be switched does not stop the others;
// their messages are shown together and the list is read again. Every activation of the
// window reads the list anew. Escape switches nothing; it stops the switches under way. Closing hides the window.
#include "shell/toolwindow.h"

#include <QPointer>
#include <QString>
#include <memory>

class OracleDataSet;
class OracleQuery;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableView;

namespace shell {
class StepRun;
}

namespace Ui {
class TfmDisTrigg;
}

class TfmDisTrigg : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmDisTrigg(MainContext& context, QWidget* parent = nullptr);
    ~TfmDisTrigg() override;

    // --- Components ----------------------------------------------------------------------
    OracleDataSet* quTrigg = nullptr;
    OracleQuery* quDyn = nullptr;

    QString nizAllQuestion;  // the question before every listed trigger is switched

    // --- Operations ------------------------------------------------------------------------
    void btRefreshClick();
    void btEnableClick() { switchTriggers(QStringLiteral("ENABLE")); }
    void btDisableClick() { switchTriggers(QStringLiteral("DISABLE")); }
    // Every listed trigger, one a step on the worker (Escape stops them); the messages of
    // those that failed are shown together.
    void switchAllTriggers(const QString& action);
    // Every activation reads the list anew.
    void FormActivate() override;

private:
    void applyLanguage();
    void switchTriggers(const QString& action);
    void bindList();
    // One trigger's statement on quDyn: "alter trigger OWNER.NAME " + action.
    void setSwitchStatement(const QString& trigger, const QString& action);
    shell::StepRun* steps_ = nullptr;
    std::unique_ptr<Ui::TfmDisTrigg> ui;
};
