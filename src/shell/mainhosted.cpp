// The main window: the run of the command lines once for every hosted installation of
// the database, logged on as the installation's users, with each line retargeted to
// its schemas, and each installation's result recorded.
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/batch.h"
#include "shell/main.h"
#include "shell/startup.h"

#include <QDateTime>
#include <QTimer>

namespace {

// The installations a walk goes through, at most.
constexpr size_t kMaxInstallations = 500;

// One row of ZAQI_UTIL.ZAQI_INSTALATIONS, copied out so that quDsDyn is closed before the walk
// starts. The walk's logons and command lines then run on the same session.
struct Installation {
    int userIndex = 0;
    QString instance;
    QString userVlmr, passVlmr, userKornab, passKornab;
};

}  // namespace

void TfmMain::runHostedInstallations()
{
    // batchRunning_ is held for the whole walk. tbConnectClick reads it and gives a failed logon
    // exit status 1, not 2.
    const FlagScope running(batchRunning_);
    std::vector<Installation> installations;
    try {
        openWith(quDsDyn, {"select * from ZAQI_UTIL.ZAQI_INSTALATIONS order by userIndex"});
        // Rows come in userIndex order. Reading stops at kMaxInstallations, so a 501st row and any
        // later rows are never run.
        for (quDsDyn->first(); !quDsDyn->eof() && installations.size() < kMaxInstallations; quDsDyn->next()) {
            Installation i;
            i.userIndex = int(quDsDyn->fieldByName(QStringLiteral("USERINDEX")).asInteger());
            i.instance = quDsDyn->fieldByName(QStringLiteral("INSTANCE")).asString();
            i.userVlmr = quDsDyn->fieldByName(QStringLiteral("USER_VLMR")).asString();
            i.passVlmr = quDsDyn->fieldByName(QStringLiteral("PASS_VLMR")).asString();
            i.userKornab = quDsDyn->fieldByName(QStringLiteral("USER_KORNAB")).asString();
            i.passKornab = quDsDyn->fieldByName(QStringLiteral("PASS_KORNAB")).asString();
            installations.push_back(i);
        }
        quDsDyn->close();
    } catch (const ora::OracleError& e) {
        // A failed read runs no installation: the run is marked failed, and an unattended program
        // closes through tiCloseForm.
        quDsDyn->close();
        platform::showMessage(e.message());
        batchCommandFailed();
        if (platform::unattended())
            tiCloseForm->start();
        return;
    }

    QString liveServer;
    for (const Installation& i : installations) {
        // The current* fields name this installation for zamenjave and for the CONNECT lines of
        // runHostedCommandLine.
        currUserIndex = i.userIndex;
        currInstanceAs = i.instance;
        currUserAsVlmr = i.userVlmr;
        currPassAsVlmr = i.passVlmr;
        currUserAsKornab = i.userKornab;
        currPassAsKornab = i.passKornab;
        // The command line's user, server and pAutoG are saved here and restored at the end of
        // each pass. This lets every installation's test see the original user: with connUser
        // "VLMR", each pass logs on as that installation's userVlmr.
        const QString user = connUser;
        const QString server = connServer;
        const bool autoG = pAutoG;
        connServer = i.instance;
        if (connUser == QLatin1String("VLMR")) {
            connUser = i.userVlmr;
            connPassword = i.passVlmr;
        }
        if (connUser == QLatin1String("KORNAB")) {
            connUser = i.userKornab;
            connPassword = i.passKornab;
        }
        // pAutoG makes the connect dialog press Connect by itself. tbConnectClick clears it again.
        pAutoG = true;
        tbConnectClick();
        // When the program is closing, the walk ends at once and the saved fields are not
        // restored.
        if (closing_)
            return;
        if (osOracle->isConnected()) {
            // liveServer keeps the instance of the last installation whose logon worked.
            liveServer = connServer;
            // Cleared so that an error during this installation's lines records "E"; a clean run
            // records "X".
            pExecuteScriptNapaka = false;
            IzvediCeloSkriptoVecUserjev(this);
            if (closing_)
                return;
            shraniMUStatus(currUserIndex,
                           pExecuteScriptNapaka ? QStringLiteral("E") : QStringLiteral("X"));
            if (pExecuteScriptNapaka)
                batchCommandFailed();
        } else {
            // A failed logon records no status; only the run is marked failed.
            batchCommandFailed();
        }
        connUser = user;
        connServer = server;
        pAutoG = autoG;
    }
    // The session stays logged on as the last installation's user: the identity says so.
    if (osOracle->isConnected() && !liveServer.isEmpty()) {
        // Unlike connServer, the user is read back from the session, upper-cased.
        connUser = osOracle->user().toUpper();
        connServer = liveServer;
    }
    // A person reads the results in the open program; nobody would close it unattended.
    if (platform::unattended())
        tiCloseForm->start();
}

// Runs every command line once for the current installation and always answers "S"; Sender is not
// used. If there is no session, it logs on first.
QString TfmMain::IzvediCeloSkriptoVecUserjev(QObject* /*Sender*/)
{
    if (currMinimizedMain == QLatin1String("D"))
        toggleMinimized(true);
    if (!osOracle->isConnected()) {
        tbConnectClick();
        if (closing_)
            return QStringLiteral("S");
    }
    // The command lines are read again on each call and kept in meVhodParam. When there are none,
    // the list is empty and no line runs.
    meVhodParam = shell::commandLines(*this, false).value_or(QStringList());
    const QStringList lines = meVhodParam;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Each line is retargeted with zamenjave before it is split, so its schema names are this
        // installation's. Line numbers passed on start at 1.
        const QString text = zamenjave(lines[n], QStringLiteral("UKAZ"));
        const platform::MessageSource source(text.trimmed());
        const bool goOn = runHostedCommandLine(shell::splitCommand(text), int(n + 1));
        if (closing_)
            return QStringLiteral("S");
        // A false answer skips this installation's remaining lines.
        if (!goOn)
            break;
    }
    // Taking the large rollback segment offline only marks the run failed. pExecuteScriptNapaka
    // stays as it is, so the installation's status does not change.
    if (!takeLargeRBOffline())
        batchCommandFailed();
    return QStringLiteral("S");
}

bool TfmMain::runHostedCommandLine(shell::CommandLine line, int lineNumber)
{
    const QString& k = line.keyword;
    // Hands the line, flagged as hosted, to the general batch runner; used for commands with no
    // handling of their own here.
    auto dispatch = [&] {
        shell::BatchCall call(*this, line, lineNumber, true);
        shell::runBatchCommand(call);
    };
    if (k == QLatin1String("LARGERB")) {
        if (!batchLargeRB(line))
            batchCommandFailed();
    } else if (k == QLatin1String("RESTRICTEDLOGIN")) {
        // RESTRICTEDLOGIN stops the remaining lines when batchRestrictedLogin answers true.
        return !batchRestrictedLogin(line);
    } else if (k == QLatin1String("CONNECT")) {
        if (lineNumber < 3)
            return true;
        // The installation's users stand for the application's; the user confirms the logon.
        if (!line.p1.isEmpty())
            connUser = line.p1.toUpper();
        if (connUser == QLatin1String("VLMR")) {
            connUser = currUserAsVlmr;
            connPassword = currPassAsVlmr;
        } else if (connUser == QLatin1String("KORNAB")) {
            connUser = currUserAsKornab;
            connPassword = currPassAsKornab;
        }
        tbConnectClick();
        // A failed logon marks the run failed, but the following lines still run.
        if (!osOracle->isConnected())
            batchCommandFailed();
    } else if (k == QLatin1String("OWNER")) {
        currOwner = line.p1;
    } else if (k == QLatin1String("SCRIPT")) {
        // Only a script not yet registered for the connected user.
        qint64 registered = 1;
        // registered starts at 1, so a failing count never runs the script. The error instead sets
        // pExecuteScriptNapaka, and the installation is recorded as "E".
        try {
            quCount->close();
            quCount->setVariable(QStringLiteral("skripta"), line.p1);
            quCount->setVariable(QStringLiteral("upor"), connUser);
            quCount->open();
            registered = quCount->field(0).asInteger();
            quCount->close();
        } catch (const ora::OracleError& e) {
            quCount->close();
            platform::showMessage(e.message());
            pExecuteScriptNapaka = true;
        }
        if (registered == 0)
            dispatch();
    } else if (k == QLatin1String("GRANT")) {
        if (line.p2 == QLatin1String("QPN"))
            line.p2 = u'G' + line.p1.mid(1, 10);
        dispatch();
    } else if (k == QLatin1String("SISTEM") || k == QLatin1String("IZVEDISQL") || k == QLatin1String("REFRESH") ||
               k == QLatin1String("ERRORS")) {
        dispatch();
    } else if (k == QLatin1String("LASTVERSIONCHECK")) {
        // Writes the version error and returns false, so no later line of this installation runs.
        if (!lastVersionExecuted(line.p1)) {
            platform::writeStandardError(QStringLiteral("none of these versions has been executed on this database; "
                                                        "the remaining lines are skipped"));
            batchCommandFailed();
            writeVersionError(line.p1);
            return false;
        }
    } else if (k == QLatin1String("IMPORT")) {
        if (!batchImport(line))
            batchCommandFailed();
    } else if (k == QLatin1String("VERSION")) {
        // Runs only when a batch handler for VERSION exists. VersionOK is cleared first, so only
        // that handler's success renames p1 + ".VER" (p1 "V12" gives "V12.VER").
        if (shell::hasBatchCommand(k)) {
            VersionOK = false;
            dispatch();
            if (VersionOK)
                renameCheckedVersionFile(line.p1 + QStringLiteral(".VER"));
            else
                batchCommandFailed();
        }
    } else if (!shell::isBatchKeyword(k) && !k.isEmpty()) {
        // Batch keywords with no handling here, and empty keywords, pass without a word.
        platform::writeStandardError(QStringLiteral("warning: unknown command, the line is ignored"));
    }
    // COMPARE, CHECK_TABLES and SHOWLOG do nothing here.
    return true;
}

// Records an installation's status and commits it at once. The commit ends any other open work on
// osOracle too. A failure only shows its message.
void TfmMain::shraniMUStatus(int userIndex, const QString& stat)
{
    // The date travels in the statement's own mask, whatever the program's date format.
    try {
        // :upor is bound as an integer; :datum is bound as text.
        quUpdateStatusMU->setVariable(QStringLiteral("upor"), ora::Value::integer(userIndex));
        quUpdateStatusMU->setVariable(QStringLiteral("status"), stat);
        quUpdateStatusMU->setVariable(QStringLiteral("datum"),
                                      QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        quUpdateStatusMU->execute();
        osOracle->commit();
    } catch (const ora::OracleError& e) {
        // The walk goes on with the next installation.
        platform::showMessage(e.message());
    }
}
