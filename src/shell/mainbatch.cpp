// The main window: the batch run of the command lines, the commands it carries out
// itself, the windows the other commands open, and the close after the run.
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/iexec.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batch.h"
#include "shell/locallists.h"
#include "shell/main.h"
#include "shell/startup.h"

#include <QFile>
#include <QTimer>

namespace {

// The instances of instance.txt a run goes through, at most.
constexpr int kMaxInstances = 20;

// The file a failed check of the last executed version writes.
const char* const kVersionErrorFile = "c:\\prenos\\zaqi_sql.err";

}  // namespace

bool TfmMain::vzemiEnParameter(QString& vrsta, QString& parameter) const
{
    return shell::vzemiEnParameter(vrsta, parameter);
}

void TfmMain::IzvediCeloSkripto(QObject* /*Sender*/)
{
    QStringList instances;
    if (!runParamType.isEmpty())
        instances = shell::readInstanceList().value_or(QStringList()).mid(0, kMaxInstances);

    const FlagScope running(batchRunning_);
    struct ForgetAlias {
        QString& alias;
        ~ForgetAlias() { alias.clear(); }
    } forget{instanceAlias_};
    BatchFlags flags;
    const qsizetype rounds = instances.isEmpty() ? 1 : instances.size();
    for (qsizetype round = 0; round < rounds; ++round) {
        if (!instances.isEmpty()) {
            connServer = instances[round];
            instanceAlias_ = connServer;
            osOracle->logOff();
        }
        flags = BatchFlags();
        if (currMinimizedMain == QLatin1String("D"))
            toggleMinimized(true);
        if (!osOracle->isConnected()) {
            tbConnectClick();
            if (closing_)
                return;
        }
        meVhodParam.clear();
        pExecuteScriptNapaka = false;
        if (osOracle->isConnected() && declRunParam) {
            if (runParamType.isEmpty())
                return;
            meVhodParam = shell::commandLines(*this, false).value_or(QStringList());
            flags.close = !meVhodParam.isEmpty();
            const QStringList lines = meVhodParam;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // What the line shows goes to standard error behind it when nobody is there.
                const platform::MessageSource source(lines[i].trimmed());
                const bool goOn = runCommandLine(shell::splitCommand(lines[i]), int(i + 1), flags);
                if (closing_)
                    return;
                if (!goOn)
                    break;
            }
        } else if (!osOracle->isConnected()) {
            // An instance the run could not log on to ran none of its lines.
            batchCommandFailed();
        }
        if (!takeLargeRBOffline())
            batchCommandFailed();
    }
    // Unattended, nobody would ever close a program left open for a person.
    if ((flags.close && !flags.importFailed) || platform::unattended())
        tiCloseForm->start();
}

bool TfmMain::runCommandLine(const shell::CommandLine& line, int lineNumber, BatchFlags& flags)
{
    const QString& k = line.keyword;
    if (k == QLatin1String("LARGERB")) {
        if (!batchLargeRB(line))
            batchCommandFailed();
    } else if (k == QLatin1String("RESTRICTEDLOGIN")) {
        flags.stop = batchRestrictedLogin(line);
    } else if (k == QLatin1String("CONNECT")) {
        if (lineNumber >= 3 && !batchConnect(line))
            batchCommandFailed();
    } else if (k == QLatin1String("OWNER")) {
        currOwner = line.p1;
    } else if (k == QLatin1String("LASTVERSIONCHECK")) {
        if (!lastVersionExecuted(line.p1)) {
            platform::writeStandardError(QStringLiteral("none of these versions has been executed on this database; "
                                                        "the remaining lines are skipped"));
            batchCommandFailed();
            flags.close = writeVersionError(line.p1);
            flags.importFailed = false;
            return false;
        }
    } else if (k == QLatin1String("IMPORT")) {
        flags.importFailed = !batchImport(line);
        if (flags.importFailed)
            batchCommandFailed();
    } else if (k == QLatin1String("VERSION")) {
        if (shell::hasBatchCommand(k)) {
            VersionOK = false;
            shell::BatchCall call(*this, line, lineNumber);
            shell::runBatchCommand(call);
            if (VersionOK) {
                renameCheckedVersionFile(line.p1 + QStringLiteral(".VER"));
            } else {
                flags.close = false;
                batchCommandFailed();
            }
            if (call.keepsProgramOpen())
                flags.close = false;
        }
    } else if (!shell::isBatchKeyword(k)) {
        // Ignored, as before; the operator learns of the misspelt line.
        if (!k.isEmpty())
            platform::writeStandardError(QStringLiteral("warning: unknown command, the line is ignored"));
    } else {
        shell::BatchCall call(*this, line, lineNumber);
        if (shell::runBatchCommand(call) && call.keepsProgramOpen())
            flags.close = false;
    }
    // A script that recorded failed statements keeps the program open, also when its
    // window closed by itself.
    if (pExecuteScriptNapaka) {
        flags.close = false;
        batchCommandFailed();
    }
    return !flags.stop;
}

bool TfmMain::batchLargeRB(const shell::CommandLine& line)
{
    if (!line.p2.isEmpty())
        currLargeRBName = line.p2;
    const bool off = line.p1 == QLatin1String("OFF");
    mmActivateLargeRB->setChecked(off);
    currLargeRB = off ? QStringLiteral("N") : QStringLiteral("D");
    return mmActivateLargeRBClick(this);
}

bool TfmMain::batchRestrictedLogin(const shell::CommandLine& line)
{
    // Only ENABLE and DISABLE reach the statement; anything else is refused with its
    // message by the switch.
    if (!setRestrictedSession(line.p1))
        batchCommandFailed();
    if (line.p1 != QLatin1String("ENABLE") || line.p2 != QLatin1String("STOP"))
        return false;
    // Nobody there to wait for: the sessions stay, so the run gives up at once (No
    // would only ask again).
    const platform::SafeAnswer giveUp(platform::mr::Yes,
                                      QStringLiteral("restricted session disabled, the remaining lines are not run"));
    for (;;) {
        QString list;
        listUnrestrictedSessions(QStringLiteral("K"), list);
        if (list.isEmpty())
            return false;
        if (platform::askYesNo(nizRestricted + QStringLiteral("\r\n\r\n") + list, platform::DialogType::Warning)) {
            setRestrictedSession(QStringLiteral("DISABLE"));
            // The lines after this one did not run.
            batchCommandFailed();
            return true;
        }
    }
}

bool TfmMain::batchConnect(const shell::CommandLine& line)
{
    if (!line.p1.isEmpty())
        connUser = line.p1;
    // The logon goes to the current alias; a value that is no password code leaves the
    // password as it is.
    shell::takePasswordCode(*this, line.p2, false);
    pAutoG = true;
    tbConnectClick();
    return osOracle->isConnected();
}

bool TfmMain::lastVersionExecuted(const QString& allowed)
{
    // A check that cannot read the registry has not found the version.
    try {
        quLastVersionCheckDatabase->close();
        // "X, DEMO_INSTALL" names DEMO_INSTALL: the blanks around a name are not part of it.
        QStringList names = allowed.split(u',');
        for (QString& name : names)
            name = name.trimmed();
        quLastVersionCheckDatabase->setVariable(QStringLiteral("dovoljeno"), names.join(u',') + u',');
        quLastVersionCheckDatabase->open();
        const bool found = quLastVersionCheckDatabase->fieldByName(QStringLiteral("NASEL")).asInteger() > 0;
        quLastVersionCheckDatabase->close();
        return found;
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        return false;
    }
}

bool TfmMain::writeVersionError(const QString& allowed)
{
    // The list of allowed versions tells the operator what was missing.
    if (platform::writeTextLines(QString::fromLatin1(kVersionErrorFile), {allowed}))
        return true;
    platform::showMessage(QStringLiteral("Unable to write to ") +
                          platform::localPath(QString::fromLatin1(kVersionErrorFile)));
    return false;
}

bool TfmMain::batchImport(const shell::CommandLine& line)
{
    const QString command = currLoader + u' ' + line.p1;
    try {
        if (runAndWait(command) == 0)
            return true;
    } catch (const platform::PlatformError& e) {
        platform::showMessage(e.message());
    }
    platform::showMessage(QString::fromUtf8("NAPAČEN LOAD UKAZ: ") + command);
    return false;
}

void TfmMain::renameCheckedVersionFile(const QString& versionFile)
{
    // The new name keeps the case of the file on disk ("C:\VER\APP.VER" may be app.VER).
    const QString from = platform::localPath(versionFile);
    const QString to = from.left(from.size() - 3) + QStringLiteral("COP");
    const QString existing = platform::localPath(versionFile.left(versionFile.size() - 3) + QStringLiteral("COP"));
    for (const QString& old : {existing, to})
        if (QFile::exists(old))
            QFile::remove(old);
    QFile::rename(from, to);
}

// --- Windows of batch commands -----------------------------------------------------------------

void TfmMain::showBatchWindow(QWidget* window, shell::Shown how)
{
    if (!window)
        return;
    batchWindows_.append(window);
    if (how == shell::Shown::Modal)
        execWindow(window);
    else
        showInArea(window);
}

bool TfmMain::batchWindowsBusy() const
{
    for (const QPointer<QWidget>& w : batchWindows_) {
        if (const auto* busy = dynamic_cast<const shell::BusyWindow*>(w.data()); busy && busy->busy())
            return true;
    }
    return false;
}
