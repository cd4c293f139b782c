/*
 * Keeps the shared Oracle session osOracle and a fixed set of named queries and datasets, each
 * built at construction from the statement definitions below and owned by the context. The methods
 * use these to read the settings and saved passwords, find the hosted installation of the logon
 * user, set the session's date format, find the server version, read system parameters, switch the
 * large rollback segment and load the macros. Many methods only pass on to shell helpers, several
 * of them with a field of the context. The tool windows in toolWindows_ are deleted before the
 * session, and the program's short date format is kept in a file-level value that shortDateFormat
 * reads.
 */
#include "shell/maincontext.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/messages.h"
#include "shell/ikript.h"
#include "shell/locallists.h"
#include "shell/macros.h"
#include "shell/retarget.h"
#include "shell/statements.h"
#include "shell/textops.h"
#include "shell/toolwindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

namespace shell {

namespace {
// The program-wide short date format; changeDateFormat replaces it only after the server has
// accepted the new format.
QString programDateFormat = QStringLiteral("DD.MM.YYYY");
}

QString shortDateFormat() { return programDateFormat; }
void setShortDateFormat(const QString& format) { programDateFormat = format; }

// The major part is the text before a dot found at the second or third character, otherwise the
// first character. dod is always the third character. "8.1.7" gives major "8", dod "1" and all
// "8.1.7"; a text with no dot, such as "9", gives major "9" and an empty dod.
OracleVersionText versionOfText(const QString& text)
{
    qsizetype c = text.indexOf(u'.') + 1;
    if (c == 0 || c > 3)
        c = 2;
    return {text.left(c - 1), text.mid(2, 1), text};
}

// Expects an upper-case banner. The version is the word after "RELEASE " (leading blanks skipped,
// at most 100 characters read). For "... RELEASE 8.1.7.0.0 - PRODUCTION" the word is "8.1.7.0.0",
// so major "8" and dod "1". A banner without "RELEASE " gives nothing.
std::optional<OracleVersionText> versionOfBanner(const QString& banner)
{
    const QLatin1String release("RELEASE ");
    const qsizetype at = banner.indexOf(release);
    if (at < 0)
        return std::nullopt;
    QString rest = banner.mid(at + release.size(), 100);
    qsizetype b = 0;
    while (b < rest.size() && rest[b] == u' ')
        ++b;
    rest = rest.mid(b);
    const qsizetype blank = rest.indexOf(u' ');
    return versionOfText(blank < 0 ? rest : rest.left(blank));
}

}  // namespace shell

namespace {

// The shared datasets and queries (all on osOracle).
const shell::Statements statements = {
    {"quTemporary"},
    {"quDyn"},
    {"quDateFormat"},
    {"quSelAnyDict", {"select * from dba_tables"}},
    {"quVersion", {"select value from v$parameter where name='compatible'"}},
    {"quOracle", {"select value from v$parameter where name='compatible'"}},
    {"quVersionRelease", {"select * from V$VERSION where upper(banner) like 'ORACLE%'"}},
    {"quRestricted",
     {"select userName,osUser,terminal,program from v$session ", "where username not in (",
      "     select grantee from dba_role_privs", "    where granted_role=:grupa and",
      "        exists (select grantee from dba_sys_privs where grantee=dba_role_privs.grantee and",
      "                          privilege like '%RESTRICTED%')", "  )"},
     {{"grupa", VariableType::String, "QPN"}}},
    {"quLastVersionCheckDatabase",
     {"select count(*) nasel from",
      " (select script_name  from zaqi_util.zaqi_exs where script_stat='X' group by script_name) aa",
      "where instr(','||:dovoljeno,','||script_name||',')>0"},
     {{"dovoljeno"}}},
    {"quUpdateStatusMU",
     {"update zaqi_util.zaqi_instalations",
      "   set  lastScriptStatus=:status, lastScriptDate=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')",
      "where userIndex=:upor"},
     {{"status"}, {"datum"}, {"upor", VariableType::Integer}}},
    {"quMoreInstall",
     {"select instance,userIndex,user_VLMR,USER_KORNAB,pass_vlmr,pass_kornab",
      "  from  ZAQI_UTIL.ZAQI_INSTALATIONS ", "  where userIndex in",
      "       (select userindex from ZAQI_UTIL.ZAQI_INST_USERS  where username=:upor )", "", "union", "",
      "select instance,userIndex,user_VLMR,USER_KORNAB,pass_vlmr,pass_kornab", "  from  ZAQI_UTIL.ZAQI_INSTALATIONS",
      "        where (user_vlmr=:upor or user_kornab=:upor)"},
     {{"upor"}}},
    {"quCount",
     {"select count(*)  stevilo ", "  from zaqi_util.zaqi_exs ", "where script_name=:skripta and script_owner=:upor"},
     {{"skripta"}, {"upor"}}},
    {"quTableExists", {"select count(*) stevilo from dba_tables", "where owner=:lastnik and table_name=:tabela"},
     {{"lastnik"}, {"tabela"}}},
    {"quDynSistem"},
    {"quDynSistem1"},
    {"quDynDS"},
    {"quDsDyn"},
};

}  // namespace

// Builds the named definition as a statement on osOracle, so osOracle must already be set.
// statements_ keeps ownership, and the returned pointer stays valid as long as the context does.
template <class T>
T* MainContext::make(const char* name)
{
    std::unique_ptr<T> statement = shell::newStatement<T>(shell::statementDef(statements, name), osOracle);
    T* raw = statement.get();
    statements_.push_back(std::move(statement));
    return raw;
}

MainContext::MainContext()
{
    // The session comes first because every make call below binds its statement to osOracle.
    session_ = std::make_unique<OracleSession>();
    osOracle = session_.get();
    osOracle->setObjectName(QStringLiteral("osOracle"));
    osOracle->setThreadSafe(true);

    quTemporary = make<OracleQuery>("quTemporary");
    quDyn = make<OracleQuery>("quDyn");
    quDateFormat = make<OracleQuery>("quDateFormat");
    quSelAnyDict = make<OracleDataSet>("quSelAnyDict");
    quVersion = make<OracleDataSet>("quVersion");
    quOracle = make<OracleDataSet>("quOracle");
    quVersionRelease = make<OracleDataSet>("quVersionRelease");
    quRestricted = make<OracleDataSet>("quRestricted");
    quLastVersionCheckDatabase = make<OracleDataSet>("quLastVersionCheckDatabase");
    quUpdateStatusMU = make<OracleQuery>("quUpdateStatusMU");
    quMoreInstall = make<OracleDataSet>("quMoreInstall");
    quCount = make<OracleDataSet>("quCount");
    quTableExists = make<OracleDataSet>("quTableExists");
    quDynSistem = make<OracleDataSet>("quDynSistem");
    quDynSistem1 = make<OracleDataSet>("quDynSistem1");
    quDynDS = make<OracleDataSet>("quDynDS");
    quDsDyn = make<OracleDataSet>("quDsDyn");
}

MainContext::~MainContext()
{
    // The windows work on this context's session: none outlives it.
    while (!toolWindows_.isEmpty())
        delete toolWindows_.last();
}

// Reads MONITOR.INI first. When password saving is on, the passwords are then looked up for the
// server and user just read, the second one for the ZAQI_UTIL account on the same server.
void MainContext::readSettings(const shell::ScreenMetrics& screen)
{
    shell::readMonitorIni(*this, screen);
    if (shell::passwordSavingOn(*this)) {
        connPassword = TKript::vzemiGeslo(connServer, connUser);
        connPasswordUtil = TKript::vzemiGeslo(connServer, QStringLiteral("ZAQI_UTIL"));
    }
}

void MainContext::FileDirName(const QString& niz, QString& fileName, QString& FileDir) const
{
    shell::FileDirName(niz, fileName, FileDir);
}

QString MainContext::brezNL(const QString& niz) const { return shell::brezNL(niz); }

QString MainContext::f_venPodpicje(const QString& niz) const { return shell::f_venPodpicje(niz); }

QString MainContext::pretvoriDescriptor() const { return shell::pretvoriDescriptor(currDescriptor); }

QString MainContext::postaviLiveQuery(QObject* /*Sender*/, const QString& tekst) const
{
    return shell::postaviLiveQuery(tekst);
}

QString MainContext::zamenjave(const QString& niz, const QString& tip) const
{
    return shell::SchemaRetarget(currUserAsVlmr, currUserAsKornab).zamenjave(niz, tip);
}

QString MainContext::zamenjaj(const QString& nizUkaz, const QString& nizOld, const QString& nizNew) const
{
    return shell::zamenjaj(nizUkaz, nizOld, nizNew);
}

// meMU receives the lines even when the answer is false. A file that cannot be read leaves meMU
// empty and gives false.
bool MainContext::aliJeVecInstacijNaTrenutniInstanci(const QString& instanca)
{
    const auto lines = shell::readVecInstalacij();
    meMU = lines.value_or(QStringList());
    return lines && shell::hostsSeveralInstallations(meMU, instanca);
}

// Does nothing unless multi-installation mode is on. The query joins the installations the user is
// listed for with those where the user is the VLMR or KORNAB user, and only the first row is
// taken. An empty result leaves the installation fields as they were.
void MainContext::najdiglavnegaUserja()
{
    if (!currMoreInstall)
        return;
    try {
        quMoreInstall->close();
        quMoreInstall->setVariable(QStringLiteral("upor"), connUser);
        quMoreInstall->open();
        if (!quMoreInstall->isEmpty()) {
            currInstanceAs = firstValue(quMoreInstall, QStringLiteral("INSTANCE"));
            currUserIndex = int(quMoreInstall->fieldByName(QStringLiteral("USERINDEX")).asInteger());
            currUserAsVlmr = firstValue(quMoreInstall, QStringLiteral("USER_VLMR"));
            currPassAsVlmr = firstValue(quMoreInstall, QStringLiteral("PASS_VLMR"));
            currUserAsKornab = firstValue(quMoreInstall, QStringLiteral("USER_KORNAB"));
            currPassAsKornab = firstValue(quMoreInstall, QStringLiteral("PASS_KORNAB"));
        }
        quMoreInstall->close();
        // A failed lookup is shown once. The next failure stays silent until a lookup succeeds and
        // clears the mark.
        lookupFailureShown_ = false;
    } catch (const ora::OracleError& e) {
        if (!lookupFailureShown_) {
            lookupFailureShown_ = true;
            platform::showMessage(e.message());
        }
    }
}

// Sets the format on the given session and, when the server accepts it, as the program's format.
// It returns false, showing "Wrong DATE FORMAT", when the format is refused before or by the
// server.
bool MainContext::changeDateFormat(OracleSession* ds, const QString& dateFormat)
{
    const bool wasInTransaction = osOracle->inTransaction();
    bool ok = true;
    // The format stands between double quotes in the statement: one that holds a quote
    // or a control character cannot be written there.
    for (QChar c : dateFormat)
        ok = ok && c != u'"' && c.unicode() >= u' ';
    if (ok) {
        quDateFormat->setSession(ds);
        quDateFormat->setSql(QStringLiteral("alter session set nls_date_format=\"") + dateFormat + u'"');
        try {
            quDateFormat->execute();
            shell::setShortDateFormat(dateFormat);
        } catch (const ora::OracleError&) {
            ok = false;
        }
    }
    if (!ok)
        platform::showMessage(QStringLiteral("Wrong DATE FORMAT"));
    // The rollback is only done when osOracle was not in a transaction before the call and is in
    // one now, so a transaction the user already had open is kept.
    if (!wasInTransaction && osOracle->inTransaction())
        osOracle->rollback();
    return ok;
}

// Sources are tried in order: the OracleVersion system parameter, the V$VERSION banner, then the
// compatible parameter. If all of them give nothing, the result is "8" with all "8.xxx" and dod
// "0". Oracle errors of the two queries are passed over so that the next source is tried.
QString MainContext::getOracleVersion(OracleSession* oracleSession, QString& ORACLEVersionDod)
{
    auto take = [&](const shell::OracleVersionText& v) {
        ORACLEVersionAll = v.all;
        ORACLEVersionDod = v.dod;
        return v.major;
    };
    QString own, description;
    BeriParameter(QStringLiteral("OracleVersion"), own, description);
    if (!own.isEmpty())
        return take(shell::versionOfText(own));

    ORACLEVersionAll = QStringLiteral("8.xxx");
    ORACLEVersionDod = QStringLiteral("0");
    try {
        quVersionRelease->close();
        quVersionRelease->setSession(oracleSession);
        quVersionRelease->open();
        const QString banner = firstValue(quVersionRelease, QStringLiteral("BANNER")).toUpper();
        quVersionRelease->close();
        if (const auto v = shell::versionOfBanner(banner))
            return take(*v);
    } catch (const ora::OracleError&) {
    }
    try {
        quVersion->close();
        quVersion->setSession(oracleSession);
        quVersion->open();
        const bool found = !quVersion->isEmpty();
        const QString value = firstValue(quVersion, QStringLiteral("VALUE"));
        quVersion->close();
        if (found)
            return take(shell::versionOfText(value));
    } catch (const ora::OracleError&) {
    }
    return QStringLiteral("8");
}

// Counts the matching dba_tables rows and gives true for one or more. Oracle errors are not caught
// here and reach the caller.
bool MainContext::tableExists(const QString& owner, const QString& table)
{
    quTableExists->close();
    quTableExists->setVariable(QStringLiteral("lastnik"), owner);
    quTableExists->setVariable(QStringLiteral("tabela"), table);
    quTableExists->open();
    const bool exists = !quTableExists->isEmpty() && quTableExists->fieldByName(QStringLiteral("STEVILO")).asInteger() > 0;
    quTableExists->close();
    return exists;
}

// Removes every variable the dataset had before, including those of its definition, and declares
// each given bind as a string. This is why the same dataset can serve differing statements.
void MainContext::openWith(OracleDataSet* ds, const QStringList& lines, const StringBinds& strings)
{
    ds->close();
    ds->deleteVariables();
    ds->setSqlLines(lines);
    for (const auto& [name, value] : strings) {
        ds->declareVariable(name, VariableType::String);
        ds->setVariable(name, value);
    }
    ds->open();
}

// Reads the first column of the first row. An empty result and any Oracle error both give 0.
qint64 MainContext::countOf(OracleDataSet* ds, const QString& sql, const StringBinds& strings)
{
    try {
        openWith(ds, {sql}, strings);
        const qint64 n = ds->isEmpty() ? 0 : ds->field(0).asInteger();
        ds->close();
        return n;
    } catch (const ora::OracleError&) {
        return 0;
    }
}

// Reads the current row, which is the first one right after open; an empty result gives an empty
// string.
QString MainContext::firstValue(OracleDataSet* ds, const QString& column)
{
    return ds->isEmpty() ? QString() : ds->fieldByName(column).asString();
}

// Both outputs are empty when the VELMORASYS table is missing, when there is no row for the name,
// or when the query fails.
void MainContext::BeriParameter(const QString& sprem, QString& vrednost, QString& opis)
{
    vrednost.clear();
    opis.clear();
    if (!tableExists(QStringLiteral("ZAQI_UTIL"), QStringLiteral("VELMORASYS")))
        return;
    try {
        openWith(quOracle, {" select sysVred,sysOpis from zaqi_util.velmoraSys ", "   where sysSprem=:sprem"},
                 {{QStringLiteral("sprem"), sprem}});
        vrednost = firstValue(quOracle, QStringLiteral("SYSVRED"));
        opis = firstValue(quOracle, QStringLiteral("SYSOPIS"));
        quOracle->close();
    } catch (const ora::OracleError&) {
        vrednost.clear();
        opis.clear();
    }
}

// Gives an empty string for a missing attribute and for any Oracle error.
QString MainContext::GetParam107(const QString& ime)
{
    try {
        openWith(quDynSistem, {"select val1_107 value from vlmr.pr107par where attr_007=:ime"},
                 {{QStringLiteral("ime"), ime}});
        const QString value = firstValue(quDynSistem, QStringLiteral("VALUE"));
        quDynSistem->close();
        return value;
    } catch (const ora::OracleError&) {
        return QString();
    }
}

// Builds eight lines: a line of 48 stars, the organization in upper case, address and city joined
// by a comma, the phone, a line of stars again, then three empty lines. With no address and no
// city the third line is a lone ",".
void MainContext::userVhodniParametri()
{
    const QString stars(48, u'*');
    meVhod = QStringList{stars,
                         GetParam107(QStringLiteral("aiOrganization")).toUpper(),
                         GetParam107(QStringLiteral("aiAddress")) + u',' + GetParam107(QStringLiteral("aiCity")),
                         GetParam107(QStringLiteral("aiPhone")),
                         stars,
                         QString(),
                         QString(),
                         QString()};
}

void MainContext::preberiMacroTipke(QWidget* editForma, QMenu* pmMacros, const std::function<void(int)>& funcMacros)
{
    // The macro text is parsed only while no shortcut keys and no pop-up macros are stored, so a
    // text that yields none is parsed again on each call.
    if (mcKeys.isEmpty() && nrMacros == 0) {
        const shell::ParsedMacros parsed = shell::parseMacros(currMacros);
        shell::storeMacros(*this, parsed);
        if (parsed.ignored > 0)
            platform::showMessage(
                slovenian()
                    ? QStringLiteral("Datoteka makrojev ima več makrojev, kot jih je mogoče uporabiti (največ %1 "
                                     "okrajšav in %2 makrojev); %3 jih ni upoštevanih.")
                          .arg(shell::kMaxShortcutMacros)
                          .arg(shell::kMaxPopupMacros)
                          .arg(parsed.ignored)
                    : QStringLiteral("The macro file holds more macros than can be used (at most %1 shortcuts and %2 "
                                     "pop-up macros); %3 of them are ignored.")
                          .arg(shell::kMaxShortcutMacros)
                          .arg(shell::kMaxPopupMacros)
                          .arg(parsed.ignored));
    }
    if (!pmMacros)
        return;
    // The actions get editForma as their parent and leave with it. Each call adds a new set of
    // items to pmMacros.
    for (int j = 1; j <= nrMacros; ++j) {
        auto* item = new QAction(mcMacroHeader[j - 1], editForma);
        item->setObjectName(QStringLiteral("Macro") + QString::number(j));
        // The index handed on is zero-based: the item "Macro3" calls funcMacros(2). The callable
        // is captured by value, and an empty one does nothing.
        QObject::connect(item, &QAction::triggered, item, [funcMacros, index = j - 1] {
            if (funcMacros)
                funcMacros(index);
        });
        pmMacros->addAction(item);
    }
}

QString MainContext::prepareInsertTemplate(bool newline, const QString& niz) const
{
    return shell::prepareInsertTemplate(newline, niz, getClipboard(), p_newLine);
}

QString MainContext::getClipboard() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? shell::clipboardForMacros(clipboard->text()) : QString();
}

// Runs the statement on quDyn. On an Oracle error it shows the message and gives false.
bool MainContext::execDyn(const QString& niz)
{
    try {
        quDyn->setSql(niz);
        quDyn->execute();
        return true;
    } catch (const ora::OracleError& e) {
        platform::showMessage(e.message());
        return false;
    }
}

// The check mark means the segment is online, so a checked mark asks for OFFLINE. batchLargeRB
// sets the mark first: LARGERB OFF checks it and so takes the segment offline.
bool MainContext::mmActivateLargeRBClick(QObject* /*Sender*/)
{
    const bool batchRun = declRunParam;
    const bool online = largeRBMarked();
    const QString action = online ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    QString allowed = QStringLiteral("D");
    try {
        openWith(quDynSistem, {" select VLMR.PCKLogParam.CanUseLargeRB largeRB from dual"});
        allowed = firstValue(quDynSistem, QStringLiteral("LARGERB"));
        quDynSistem->close();
    } catch (const ora::OracleError&) {
        allowed = QStringLiteral("D");
    }
    // Any answer other than "D" (in any case) skips the switch and still reports success. A failed
    // permission query counts as "D".
    if (allowed.toUpper() != QLatin1String("D"))
        return true;
    try {
        quTemporary->deleteVariables();
        quTemporary->setSqlLines(
            {"begin", QStringLiteral("zaqi_util.activateLARGERB(:segment,'") + action + QStringLiteral("');"), "end;"});
        quTemporary->declareVariable(QStringLiteral("segment"), VariableType::String);
        quTemporary->setVariable(QStringLiteral("segment"), currLargeRBName);
        quTemporary->execute();
    } catch (const ora::OracleError&) {
        platform::showMessage(nizErrorRB + u' ' + currLargeRBName + u' ' + action);
        return false;
    }
    // The mark changes only after the server call has succeeded. The notice is shown only outside
    // a batch run.
    setLargeRBMarked(!online);
    if (!batchRun)
        platform::showMessage(currLargeRBName + QStringLiteral(" :") + action);
    return true;
}

bool MainContext::sporocilo(const QString& niz) const
{
    return platform::askYesNo(niz);
}

// These three are empty here; the main window overrides them.
void MainContext::showMainConnection(const QString&, const QString&) {}

void MainContext::closeWithoutQuestion() {}

std::optional<QPoint> MainContext::toolbarOnlyPosition() const { return std::nullopt; }

// Only asks the windows that keep their own transactions, passing the logon database of the main
// session. osOracle's own transaction is not looked at here.
bool MainContext::SessionInTransaction() const
{
    const QString database = osOracle->logonDatabase();
    for (shell::ToolWindow* w : toolWindows_)
        if (auto* holder = dynamic_cast<shell::TransactionWindow*>(w); holder && holder->jeVTransakciji(database))
            return true;
    return false;
}

// Here the window is shown on its own; the main window overrides this to place it in the MDI area.
// A class that is not registered gives nullptr and shows nothing.
QWidget* MainContext::showToolWindow(const QString& className, const shell::WindowRequest& request)
{
    QWidget* w = shell::createWindow(className, *this, request);
    if (w)
        w->show();
    return w;
}
