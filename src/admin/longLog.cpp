#include "admin/longLog.h"

#include "oracle/common/datetime.h"
#include "oracle/common/errors.h"
#include "oracle/oracledataset.h"
#include "platform/messages.h"
#include "shell/gridbinding.h"
#include "shell/handlers.h"
#include "shell/language.h"
#include "shell/maincontext.h"
#include "shell/steprun.h"
#include "ui_longLog.h"

#include <QPushButton>

namespace {

const shell::Statements statements = {
    {"quLongLogins",
     {"select substr(username,1,15) username,logon_time ,", "  sid, status,osUser,program ", "  from v$session",
      "where username is not null and osUser is NOT NULL and",
      "    logon_time<to_date(:datum,'DD.MM.YYYY HH24:MI')"},
     {{"datum"}}},
};

const QString kMomentFormat = QStringLiteral("DD.MM.YYYY HH24:MI");

// The server's errors of a text it cannot read as a date in the given format
// (ORA-01800 to ORA-01899: not a valid month, day of month out of range, ...).
bool isDateError(int code) { return code >= 1800 && code <= 1899; }

// Whether the text is a moment in the query's format, read by the server's rules. The
// query alone would not tell: with no session to compare, nothing converts the text.
bool isMoment(const QString& text)
{
    try {
        // The format names every part of the moment, so the clock adds nothing.
        ora::toDate(text, kMomentFormat, ora::DateTime::fromParts(2000, 1, 1));
        return true;
    } catch (const ora::OracleError& e) {
        if (isDateError(e.code()))
            return false;
        throw;
    }
}

}  // namespace

TfmLongLogins::TfmLongLogins(MainContext& context, QWidget* parent)
    : shell::ToolWindow(context, parent), ui(std::make_unique<Ui::TfmLongLogins>())
{
    ui->setupUi(this);
    quLongLogins = makeStatement<OracleDataSet>(statements, "quLongLogins", main.osOracle);
    new shell::GridBinding(quLongLogins, ui->dbLogini, QStringLiteral("dsLongLogins"), this);
    shell::onClick(this, {{ui->btRefresh, &TfmLongLogins::btRefreshClick}});
    for (QLineEdit* edit : {ui->edDatum, ui->edUra, ui->edMin})
        shell::onClick(this, {{edit, &TfmLongLogins::btRefreshClick}});
    // The list is read on the worker; Escape and closing the window break the read, and
    // Refresh waits for it.
    steps_ = new shell::StepRun(this);
    steps_->breakOnStop(main.osOracle);
    steps_->disableWhileRunning({ui->btRefresh});
    applyLanguage();
    ActiveControl = ui->edDatum;
}

TfmLongLogins::~TfmLongLogins() = default;

void TfmLongLogins::applyLanguage()
{
    static const shell::SlovenianText slovenian[] = {
        {"", "Prijave daljše kot..."},
        {"laDatum", "Prijave manjše od:"},
        {"laDatumHint", "DD.MM.LLLL"},
    };
    static const shell::MessageText<TfmLongLogins> messages[] = {
        {&TfmLongLogins::nizNepraviDatum, "Incorrect date (DD.MM.YYYY  HH:MI)!", "Napačen datum (DD.MM.LLLL  UU:MI)!"},
    };
    shell::applyLanguage(this, main.slovenian(), slovenian, messages);
}

void TfmLongLogins::btRefreshClick()
{
    if (steps_->isRunning())
        return;
    const QString moment = ui->edDatum->text() + u' ' + ui->edUra->text() + u':' + ui->edMin->text();
    quLongLogins->close();
    if (!isMoment(moment)) {
        platform::showMessage(nizNepraviDatum);
        return;
    }
    quLongLogins->setVariable(QStringLiteral("datum"), moment);
    steps_->start(shell::StepRun::open(quLongLogins, [this](const RunOutcome& outcome) {
        if (outcome.ok) {
            ui->dbLogini->show();
            return true;
        }
        quLongLogins->close();
        if (isDateError(outcome.errorCode))
            platform::showMessage(nizNepraviDatum);
        else
            platform::showMessage(outcome.errorMessage);
        return false;
    }));
}
