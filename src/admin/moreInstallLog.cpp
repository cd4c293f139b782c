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
#include "shell/maincontext.h"
#include "ui_moreInstall.h"

#include <QCoreApplication>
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
    connect(ui->btPreberi, &QPushButton::clicked, this, [this] { preberiLog(); });
    connect(ui->btPopravi, &QPushButton::clicked, this, [this] { guarded([this] { popraviNapakeIzLoga(); }); });
    connect(ui->btPosebnosti, &QPushButton::clicked, this, [this] { guarded([this] { prevediPosebnosti(); }); });
    connect(ui->btPrepisiExs, &QPushButton::clicked, this, [this] { guarded([this] { prepisiZaqiExs(); }); });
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

bool TfmMoreUsers::runScriptFile(const QString& path, int& errors)
{
    const std::optional<QString> file = platform::readText(path);
    if (!file) {
        platform::showMessage(QStringLiteral("Cannot open file \"%1\".").arg(platform::displayPath(platform::localPath(path))));
        return false;
    }
    const QString statement =
        main.zamenjave(moreinstall::specialBlockStatement(*file), QStringLiteral("SKRIPTA"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!runs(osOracleTMP, statement))
        ++errors;
    return true;
}

void TfmMoreUsers::prevediPosebnosti()
{
    const Installation inst = installationOf(quInst);
    if (!inst.valid)
        return;
    logInstallationChosen();
    const QString folder = platform::besideProgram(QString()) + QStringLiteral("MU_proc/");
    const QString user = main.currUserAsVlmr;
    LogOffAtEnd logOff(osOracleTMP);
    if (!connectInstallation(QStringLiteral("VLMR"), inst.instance))
        return;
    const QStringList& files = moreinstall::specialBlockFiles();
    const bool named = moreinstall::isIdentifier(user);  // a name that can stand in a statement
    int errors = 0;
    if (named)
        execDyn(QStringLiteral("DROP TRIGGER ") + user + QStringLiteral(".BTPR107PAR"), false);
    if (!runScriptFile(folder + files.first(), errors))
        return;
    if (named)
        execDyn(QStringLiteral("drop package ") + user + QStringLiteral(".PCKAUDITSERVER"), false);
    for (qsizetype i = 1; i < files.size(); ++i)
        if (!runScriptFile(folder + files[i], errors))
            return;
    loadInstallations();
    osOracleTMP->logOff();
    QString notice = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
    if (errors > 0)
        notice += QStringLiteral(" z ") + QString::number(errors) + QStringLiteral(" napak");
    platform::showMessage(notice);
}
