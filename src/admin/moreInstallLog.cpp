// The hosted-installations window's page "Popravi napake iz LOG datoteke": the failed
// triggers of an installation's import logs repaired, and the audit objects' special
// blocks run for an installation.
#include "admin/moreInstall.h"

#include "admin/moreinstalllogic.h"
#include "admin/moreinstallloglogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/handlers.h"
#include "shell/maincontext.h"
#include "ui_moreInstall.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Logs the session off when the operation that logged it on ends, however it ends.
class LogOffAtEnd {
public:
    explicit LogOffAtEnd(OracleSession* session) : session_(session) {}
    ~LogOffAtEnd()
    {
        try {
            session_->logOff();
        } catch (const ora::OracleError&) {
        }
    }
    LogOffAtEnd(const LogOffAtEnd&) = delete;
    LogOffAtEnd& operator=(const LogOffAtEnd&) = delete;

private:
    OracleSession* session_;
};

// Runs a statement on the session; false when the server refused it or created the
// object with compilation errors.
bool runs(OracleSession* session, const QString& statement)
{
    try {
        OracleQuery query(session);
        query.setSql(statement);
        query.execute();
        return !query.warning().has_value();
    } catch (const ora::OracleError&) {
        return false;
    }
}

}  // namespace

void TfmMoreUsers::initLogPage()
{
    ui->laLogUser->clear();
    connect(this, &TfmMoreUsers::installationChosen, this, [this] { logInstallationChosen(); });
    shell::onClick(this, {{ui->btPreberi, &TfmMoreUsers::preberiLog}});
    shell::onClickGuarded(this, {{ui->btPopravi, &TfmMoreUsers::popraviNapakeIzLoga},
                                 {ui->btPosebnosti, &TfmMoreUsers::prevediPosebnosti},
                                 {ui->btPrepisiExs, &TfmMoreUsers::prepisiZaqiExs}});
}

void TfmMoreUsers::logInstallationChosen()
{
    const Installation inst = installationOf(quInst);
    if (!inst.valid)
        return;
    trenutniLastnik = inst.userVlmr;
    main.currUserAsVlmr = inst.userVlmr;
    main.currPassAsVlmr = inst.passVlmr;
    main.currUserAsKornab = inst.userKornab;
    main.currPassAsKornab = inst.passKornab;
    ui->laLogUser->setText(inst.userVlmr);
}

void TfmMoreUsers::preberiLog()
{
    const moreinstall::ImportLogs logs = moreinstall::importLogs(ui->edLogDir->text(), main.currUserAsVlmr);
    if (const std::optional<QString> log = platform::readText(logs.vlmr))
        ui->meLog->setPlainText(*log);
}

void TfmMoreUsers::popraviNapakeIzLoga()
{
    logInstallationChosen();
    const QString instance = installationOf(quInst).instance;
    const moreinstall::ImportLogs logs = moreinstall::importLogs(ui->edLogDir->text(), main.currUserAsVlmr);
    const std::pair<QString, QString> passes[] = {{QStringLiteral("VLMR"), logs.vlmr},
                                                  {QStringLiteral("KORNAB"), logs.kornab}};
    // The failures of both passes stay listed.
    ui->meLogNapake->clear();
    for (const auto& [kind, file] : passes) {
        const std::optional<QString> log = platform::readText(file);
        if (!log)
            continue;
        ui->meLog->setPlainText(*log);
        {
            // The schema user must be able to log on; the statements run on the main session.
            LogOffAtEnd logOff(osOracleTMP);
            if (!connectInstallation(kind, instance))
                continue;
        }
        for (const moreinstall::LogStatement& trigger : moreinstall::failedTriggers(platform::splitLines(*log))) {
            if (!trigger.complete ||
                !runs(main.osOracle, main.zamenjave(trigger.text, QStringLiteral("SKRIPTA"))))
                ui->meLogNapake->appendPlainText(QStringLiteral("NOK:  ") + trigger.firstLine);
        }
    }
    platform::showMessage(QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"));
}

void TfmMoreUsers::prevediPosebnosti()
{
    const Installation inst = installationOf(quInst);
    if (!inst.valid || steps_->isRunning())
        return;
    logInstallationChosen();
    const QString folder = platform::besideProgram(QString()) + QStringLiteral("MU_proc/");
    const QString user = main.currUserAsVlmr;
    if (!connectInstallation(QStringLiteral("VLMR"), inst.instance)) {
        LogOffAtEnd logOff(osOracleTMP);
        return;
    }
    const bool named = moreinstall::isIdentifier(user);  // a name that can stand in a statement
    if (named)
        execDyn(QStringLiteral("DROP TRIGGER ") + user + QStringLiteral(".BTPR107PAR"), false);
    // The blocks in their order, one a step as the schema user; a file that cannot be read
    // ends the run.
    struct Run {
        qsizetype next = 0;
        int errors = 0;
        bool broken = false;
    };
    auto run = std::make_shared<Run>();
    steps_->start(
        [this, run, folder, user, named]() -> std::optional<shell::StepRun::Step> {
            const QStringList& files = moreinstall::specialBlockFiles();
            if (run->next >= files.size())
                return std::nullopt;
            if (run->next == 1 && named)
                execDyn(QStringLiteral("drop package ") + user + QStringLiteral(".PCKAUDITSERVER"), false);
            const QString path = folder + files[run->next++];
            const std::optional<QString> file = platform::readText(path);
            if (!file) {
                platform::showMessage(
                    QStringLiteral("Cannot open file \"%1\".").arg(platform::displayPath(platform::localPath(path))));
                run->broken = true;
                return std::nullopt;
            }
            quDynTmp->setSql(main.zamenjave(moreinstall::specialBlockStatement(*file), QStringLiteral("SKRIPTA")));
            // Refused, or created with compilation errors: counted.
            return shell::StepRun::execute(quDynTmp, [run](const RunOutcome& outcome) {
                if (!outcome.ok || outcome.warning)
                    ++run->errors;
                return true;
            });
        },
        [this, run](bool completed) {
            LogOffAtEnd logOff(osOracleTMP);
            if (!completed || run->broken)
                return;
            guarded([this] { loadInstallations(); });
            QString notice = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
            if (run->errors > 0)
                notice += QStringLiteral(" z ") + QString::number(run->errors) + QStringLiteral(" napak");
            platform::showMessage(notice);
        });
}
