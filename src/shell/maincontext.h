#pragma once
// The application context without its window: the main state (mainstate.h), the shared
// session osOracle with the work queries and datasets every window may use, and the
// shared operations on text and on the database. TfmMain is this context with a window;
// tests create it alone.
//
// Database operations run on the interface thread. Values reach the server as bind
// variables; where a statement cannot take one (ALTER SESSION) the value is checked.
#include "shell/mainstate.h"
#include "shell/settings.h"
#include "shell/toolwindows.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QObject;
class QWidget;
class OracleSession;
class OracleStatement;
class OracleQuery;
class OracleDataSet;

namespace shell {

class ToolWindow;

// The program's own date format (an Oracle format model), in which the program shows
// and reads dates of its own; changeDateFormat sets it together with the session's.
// "DD.MM.YYYY" until a date format is set.
QString shortDateFormat();
void setShortDateFormat(const QString& format);

// The server version as the program keeps it: the major version (the digits before the
// first "."; the first character when the "." is missing or comes after the third
// place), the third character of the text (minor version, or "." for two-digit major
// versions) and the text itself.
struct OracleVersionText {
    QString major;
    QString dod;
    QString all;
};
OracleVersionText versionOfText(const QString& text);
// From a banner of V$VERSION (upper-cased): the word after "RELEASE "; nothing when the
// banner has no "RELEASE ".
std::optional<OracleVersionText> versionOfBanner(const QString& banner);

}  // namespace shell

class MainContext : public MainState {
public:
    MainContext();
    virtual ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // --- Shared components (all on osOracle unless rebound) -------------------------
    OracleSession* osOracle = nullptr;         // thread-safe
    OracleQuery* quTemporary = nullptr;        // short PL/SQL blocks
    OracleQuery* quDyn = nullptr;              // execDyn
    OracleQuery* quDateFormat = nullptr;       // changeDateFormat, on any session
    OracleDataSet* quSelAnyDict = nullptr;     // the rights test
    OracleDataSet* quVersion = nullptr;        // compatible parameter
    OracleDataSet* quOracle = nullptr;         // compatible parameter; BeriParameter
    OracleDataSet* quVersionRelease = nullptr; // V$VERSION
    OracleDataSet* quRestricted = nullptr;     // unrestricted sessions (:grupa "QPN")
    OracleDataSet* quLastVersionCheckDatabase = nullptr;  // :dovoljeno
    OracleQuery* quUpdateStatusMU = nullptr;   // :status, :upor (integer), :datum
    OracleDataSet* quMoreInstall = nullptr;    // installation of a user (:upor)
    OracleDataSet* quCount = nullptr;          // a script in the registry (:skripta, :upor)
    OracleDataSet* quTableExists = nullptr;    // :lastnik, :tabela
    OracleDataSet* quDynSistem = nullptr;      // scratch datasets
    OracleDataSet* quDynSistem1 = nullptr;
    OracleDataSet* quDynDS = nullptr;
    OracleDataSet* quDsDyn = nullptr;

    // --- Settings ----------------------------------------------------------------------
    // Reads MONITOR.INI into the state and, when password saving is on, the saved
    // passwords of connUser and ZAQI_UTIL on connServer.
    void readSettings(const shell::ScreenMetrics& screen);

    // --- Text operations (textops.h, retarget.h) ---------------------------------------
    void FileDirName(const QString& niz, QString& fileName, QString& FileDir) const;
    QString brezNL(const QString& niz) const;
    QString f_venPodpicje(const QString& niz) const;
    QString pretvoriDescriptor() const;  // from currDescriptor
    QString postaviLiveQuery(QObject* Sender, const QString& tekst) const;
    // Retargeting for the installation named by currUserAsVlmr and currUserAsKornab.
    QString zamenjave(const QString& niz, const QString& tip) const;
    QString zamenjaj(const QString& nizUkaz, const QString& nizOld, const QString& nizNew) const;

    // --- Macros (macros.h) ------------------------------------------------------------
    // Called by every editor window when it is made. Parses the macro text currMacros
    // into the macro tables when none has been parsed yet (a file with more macros than
    // the tables hold says so once), then appends to the editor's macro menu one item
    // per pop-up macro, named "Macro" + its number, owned by the editor, whose click
    // calls funcMacros with the item's index (the index of its body in stMacro).
    void preberiMacroTipke(QWidget* editForma, QMenu* pmMacros, const std::function<void(int)>& funcMacros);
    // A macro body as the editors insert it: ":?" replaced with the clipboard's text
    // (getClipboard) and, when newline is true, p_newLine before and after it.
    QString prepareInsertTemplate(bool newline, const QString& niz) const;
    // The clipboard's text; "" when it is longer than 10 characters or cannot be read.
    QString getClipboard() const;

    // --- Hosted installations ----------------------------------------------------------
    // Whether the instance hosts several installations (vecInstalacij, kept in meMU).
    bool aliJeVecInstacijNaTrenutniInstanci(const QString& instanca);
    // In multi-installation mode: the installation of connUser into the hosting fields
    // (nothing changes without one). A failing lookup shows the server's message once;
    // it is shown again only after a lookup has succeeded.
    void najdiglavnegaUserja();

    // --- Database operations -------------------------------------------------------------
    // Sets the date format of a session ("Wrong DATE FORMAT" and false when the session
    // refuses it, or when it holds a double quote or a control character) and, on
    // success, the program's own date format. A transaction that this opened on osOracle
    // is rolled back.
    bool changeDateFormat(OracleSession* ds, const QString& dateFormat);
    // The major server version; ORACLEVersionDod and ORACLEVersionAll are set too. From
    // the own parameter "OracleVersion" when it is set (the server's views are then not
    // read), else from the banner of V$VERSION, else from the compatible parameter, else
    // "8" ("8.xxx", "0").
    QString getOracleVersion(OracleSession* oracleSession, QString& ORACLEVersionDod);
    // A parameter of ZAQI_UTIL.VELMORASYS (both empty when the table is missing or the
    // read fails; a failing test for the table throws ora::OracleError).
    void BeriParameter(const QString& sprem, QString& vrednost, QString& opis);
    // An application parameter of VLMR.PR107PAR, as stored; empty when there is none or
    // the read fails.
    QString GetParam107(const QString& ime);
    // The organisation header into meVhod.
    void userVhodniParametri();
    // Runs one statement on osOracle; on failure shows the server's message, false.
    bool execDyn(const QString& niz);
    // A Yes/No question; true for Yes.
    bool sporocilo(const QString& niz) const;
    // The large rollback segment (the main window's item "Large RB Online"): the switch
    // takes it ONLINE when it has no mark, OFFLINE when it has one, if the application
    // allows it; the mark follows a success. False when the switch failed (its message
    // was shown). Windows show the mark beside their own switch of it.
    bool mmActivateLargeRBClick(QObject* Sender = nullptr);
    // The mark: set while the segment is online. The main window keeps it in its menu
    // item; a context without the main window keeps it itself.
    virtual bool largeRBMarked() const { return largeRBMarked_; }
    virtual void setLargeRBMarked(bool on) { largeRBMarked_ = on; }
    // True when an open window that keeps a transaction of its own state (a
    // shell::TransactionWindow: the worksheets) reports an open transaction on the
    // main session's logon database.
    bool SessionInTransaction() const;

    // --- Tool windows --------------------------------------------------------------------
    // The open tool windows (shell::ToolWindow) of this context, oldest first. A tool
    // window joins the list when it is created and leaves it when it is destroyed; the
    // ones still open when the context ends are destroyed with it.
    const QList<shell::ToolWindow*>& toolWindows() const { return toolWindows_; }
    // A new tool window of a registered class (toolwindows.h) for a window that opens
    // another, shown: the main window shows it in its MDI area; the context alone shows
    // it as a window of its own. nullptr when the class has none.
    virtual QWidget* showToolWindow(const QString& className, const shell::WindowRequest& request = {});

    // --- The main window ------------------------------------------------------------------
    // What belongs to the main window itself; a bare context has no window: there they do
    // nothing and answer nothing.
    // The main window's caption shows the main session's connection: the caption it had
    // when it was made, then "  (USER@ALIAS)".
    virtual void showMainConnection(const QString& user, const QString& alias);
    // Closes the main window, and so the program, without the question about the main
    // session's open transaction (the tool windows are still asked what they would lose).
    virtual void closeWithoutQuestion();
    // Where the main window stands while it shows its toolbar only; nothing while it
    // shows its area.
    virtual std::optional<QPoint> toolbarOnlyPosition() const;

protected:
    // Whether a table exists (errors reach the caller).
    bool tableExists(const QString& owner, const QString& table);

    // The scratch datasets (quDynSistem, quDsDyn, ...): a new statement, its variables
    // dropped and the given string variables declared and set, opened at once (errors
    // reach the caller).
    using StringBinds = std::vector<std::pair<QString, QString>>;  // name, value
    static void openWith(OracleDataSet* ds, const QStringList& lines, const StringBinds& strings = {});
    // The first column of the first row of a count run on a scratch dataset, which is
    // closed again; 0 without a row or when the query fails.
    static qint64 countOf(OracleDataSet* ds, const QString& sql, const StringBinds& strings = {});
    // The first row's value of a column, or "" without a row.
    static QString firstValue(OracleDataSet* ds, const QString& column);

private:
    friend class shell::ToolWindow;
    template <class T>
    T* make(const char* name);

    QList<shell::ToolWindow*> toolWindows_;
    std::unique_ptr<OracleSession> session_;
    std::vector<std::unique_ptr<OracleStatement>> statements_;  // destroyed before the session
    bool lookupFailureShown_ = false;
    bool largeRBMarked_ = false;
};
