// The main window: the logon flow, the server-side initialisation after a logon, and the
// server switches (large rollback segment, restricted session).
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/connect.h"
#include "shell/main.h"
#include "shell/startup.h"
#include "shell/textops.h"
#include "ui_main.h"

#include <QCheckBox>
#include <QTimer>

// --- Logon -------------------------------------------------------------------------------------

bool TfmMain::openConnectDialog()
{
    // The dialog logs on through osOracle. While pAutoG is set, its Connect box is disabled
    // because execLogon presses Connect by itself. Accepted gives true.
    auto* dialog = new TfmConnect(*this);
    dialog->doaOracle = osOracle;
    dialog->connForm = this;
    dialog->offeredAlias = instanceAlias_;
    dialog->cbConnect->setEnabled(!pAutoG);
    return dialog->execLogon(pAutoG) == QDialog::Accepted;
}

void TfmMain::tbConnectClick()
{
    const FlagScope logon(loggingOn_);
    // Kept from before the dialog: the audit logon below reuses it when the audit user is the
    // same.
    const QString rememberedPassword = connPassword;
    ui->tbConnect->setChecked(true);
    openConnectDialog();
    // pAutoG is used once, so the next logon waits for the user.
    pAutoG = false;
    // With declRunParam, std::max keeps the higher status: a failure during a run (1) does not
    // lower an earlier 2.
    if (closing_) {
        // A batch run that cannot log on: before the run its arguments were unusable,
        // during it a command failed.
        if (declRunParam)
            exitStatus_ = std::max(exitStatus_, batchRunning_ ? 1 : 2);
        return;
    }

    try {
        // The rights test: any exception, not only a server error, closes the program as lacking
        // rights.
        quSelAnyDict->close();
        quSelAnyDict->open();
        quSelAnyDict->close();
    } catch (const std::exception&) {
        platform::showMessage(nizMissingRights);
        closeWithoutQuestion();
        return;
    }

    if (osOracle->isConnected())
        p_hostAudit = checkAuditHost();
    if (p_ScriptAudit) {
        if (p_hostAudit == QLatin1String("N")) {
            closeWithoutQuestion();
            return;
        }
        // Class "Z" moves the second logon to the audit link's user and host. It uses the
        // remembered password for that same user, else presetPassword("5"). Class "L" logs on
        // again with the same fields.
        if (p_hostAudit == QLatin1String("Z")) {
            connPassword = !rememberedPassword.isEmpty() && connUser == p_hostAuditUpor
                               ? rememberedPassword
                               : shell::presetPassword(QStringLiteral("5"));
            connUser = p_hostAuditUpor;
            connServer = p_hostAuditHost;
        }
        ui->tbConnect->setChecked(true);
        pAutoG = true;
        openConnectDialog();
        // Consumed by this dialog too, so that a later logon does not press Connect by
        // itself.
        pAutoG = false;
        if (closing_)
            return;
    }

    const bool connected = osOracle->isConnected();
    // After a working logon: the server version, the date format and the application's
    // initialisation, then the menu captions.
    enableConnectedTools(connected);
    if (!connected)
        return;
    ui->tbConnect->setChecked(false);
    ORACLEVersion = getOracleVersion(osOracle, ORACLEVersionDod);
    NastaviUserIPL();
    // For a server text "19.0.0.0.0" this shows "Version : 19.0.0.0.0(.)", since the third
    // character is ".".
    miVersion->setText(QStringLiteral("Version : ") + ORACLEVersionAll + u'(' + ORACLEVersionDod + u')');
    miServer->setText(QStringLiteral("Server  : ") + connServer.toUpper());
    miUser->setText(QStringLiteral("User    : ") + connUser.toUpper());
    bool parameters = false;
    try {
        // A failing table test counts as no table, and the menu item is hidden.
        parameters = tableExists(QStringLiteral("ZAQI_UTIL"), QStringLiteral("SISTEMSKI_PARAMETRI"));
    } catch (const ora::OracleError&) {
    }
    ui->mmSistemskiParametri->setVisible(parameters);
}

QString TfmMain::checkAuditHost()
{
    // Cleared first, so they stay empty without the link.
    p_hostAuditUpor.clear();
    p_hostAuditHost.clear();
    // Classes: "Z" when the link's user owns more than 5 AUD_ tables there. Otherwise VLMR's local
    // AUD_ tables decide: 5 give "N", 6 give "L".
    const bool wasInTransaction = osOracle->inTransaction();
    QString auditClass;
    bool link = false;
    try {
        openWith(quDynSistem1,
                 {"select username,host from dba_db_links where owner='VLMR' and db_link='DQZHLQAO'"});
        if (!quDynSistem1->isEmpty()) {
            link = true;
            p_hostAuditUpor = quDynSistem1->fieldByName(QStringLiteral("USERNAME")).asString();
            p_hostAuditHost = quDynSistem1->fieldByName(QStringLiteral("HOST")).asString();
        }
        quDynSistem1->close();
    } catch (const ora::OracleError&) {
        // No link to read: the local tables decide.
    }
    // The link goes into the text (a link cannot be bound), the owner as a bind.
    if (link && shell::isLinkName(p_hostAuditHost) &&
        countOf(quDynSistem1,
                QStringLiteral("select count(*) vseh from dba_tables") + u'@' + p_hostAuditHost +
                    QStringLiteral(" where owner=:upor and  table_name like 'AUD_%'"),
                {{QStringLiteral("upor"), p_hostAuditUpor}}) > 5) {
        auditClass = QStringLiteral("Z");
    } else {
        const qint64 local = countOf(
            quDynSistem1,
            QStringLiteral("select count(*) vseh from dba_tables where owner='VLMR' and  table_name like 'AUD_%'"));
        auditClass = local < 6 ? QStringLiteral("N") : QStringLiteral("L");
    }
    // A query over a database link can open a transaction. It is rolled back only when none was
    // open before, so the caller's work survives.
    if (!wasInTransaction && osOracle->inTransaction())
        osOracle->rollback();
    return auditClass;
}

void TfmMain::NastaviUserIPL()
{
    if (!osOracle->isConnected())
        return;
    // The date format is always applied. The package call below needs CurrentUserIpl, and every
    // PCKLOGPARAM object found must be VALID.
    changeDateFormat(osOracle, currentDateFormat);
    if (CurrentUserIpl.isEmpty())
        return;
    bool usable = true;
    try {
        // When no object is found, usable stays true and the call is tried, with its failure
        // ignored. With several installations, the package is the connected user's and is called
        // unqualified.
        openWith(quDynSistem1,
                 {"select status from dba_objects where object_name='PCKLOGPARAM'",
                  currMoreInstall ? "       and owner=:upor" : "       and owner='VLMR'"},
                 currMoreInstall ? StringBinds{{QStringLiteral("upor"), connUser}} : StringBinds{});
        for (quDynSistem1->first(); !quDynSistem1->eof(); quDynSistem1->next())
            usable = usable && quDynSistem1->field(0).asString() == QLatin1String("VALID");
        quDynSistem1->close();
    } catch (const ora::OracleError&) {
        usable = false;
    }
    if (!usable)
        return;
    try {
        quTemporary->deleteVariables();
        quTemporary->setSqlLines({"begin",
                                  currMoreInstall ? "  pckLogParam.InitParam(:userIpl);"
                                                  : "  vlmr.pckLogParam.InitParam(:userIpl);",
                                  "end;"});
        quTemporary->declareVariable(QStringLiteral("userIpl"), VariableType::String);
        quTemporary->setVariable(QStringLiteral("userIpl"), CurrentUserIpl);
        quTemporary->execute();
    } catch (const ora::OracleError&) {
        // The application's initialisation is a courtesy; the logon stands without it.
    }
}

void TfmMain::mmConnectClick()
{
    // Cleared so that the dialog does not offer the previous password. The hosting fields are
    // looked up after the logon.
    connPassword.clear();
    tbConnectClick();
    if (!closing_)
        najdiglavnegaUserja();
}

void TfmMain::mmDisconnectClick()
{
    osOracle->logOff();
    enableConnectedTools(false);
}

// --- Server switches ---------------------------------------------------------------------------

bool TfmMain::largeRBMarked() const { return mmActivateLargeRB->isChecked(); }

// In the main window, the mark is the menu item's check state, not the context's own field.
void TfmMain::setLargeRBMarked(bool on) { mmActivateLargeRB->setChecked(on); }

// The mode is checked against the two words because it goes into the statement text.
bool TfmMain::setRestrictedSession(const QString& mode)
{
    // Only the two words of the statement reach the server.
    if (mode != QLatin1String("ENABLE") && mode != QLatin1String("DISABLE")) {
        platform::showMessage(napakaRestricted);
        return false;
    }
    try {
        quTemporary->deleteVariables();
        quTemporary->setSql(QStringLiteral("ALTER SYSTEM ") + mode + QStringLiteral(" RESTRICTED SESSION"));
        quTemporary->execute();
        return true;
    } catch (const ora::OracleError&) {
        platform::showMessage(napakaRestricted);
        return false;
    }
}

void TfmMain::listUnrestrictedSessions(const QString& mode, QString& list)
{
    // Each session adds one line: "USERNAME PROGRAM TERMINAL OSUSER" and CR LF. Mode "K" builds
    // the list without showing it.
    list.clear();
    try {
        quRestricted->close();
        quRestricted->open();
        for (quRestricted->first(); !quRestricted->eof(); quRestricted->next()) {
            auto field = [this](const char* name) { return quRestricted->fieldByName(QLatin1String(name)).asString(); };
            list += field("USERNAME") + u' ' + field("PROGRAM") + u' ' + field("TERMINAL") + u' ' + field("OSUSER") +
                    QStringLiteral("\r\n");
        }
        quRestricted->close();
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        return;
    }
    if (mode != QLatin1String("K"))
        platform::showMessage(list);
}
