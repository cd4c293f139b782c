#pragma once
// The hosted installations of the instance (ZAQI_UTIL.ZAQI_INSTALATIONS), administered
// on one window of seven pages. The page "Nastavitev instalacij" edits the registry in a
// grid with its fields: a new row gets the next index, the greatest instance and the
// names "VTEP"/"KTEP" followed by the index (moreinstalllogic.h); each post is committed.
// Posting a new row creates its two schema users (each only when its user and password
// are filled) with their rights, and then gives the installation its group role and
// grants through the rights block, run as the schema users on the second session
// osOracleTMP. Posting an edited row changes the passwords that differ from those the
// edit began with. A user name or password that is not acceptable in a statement is
// refused with a notice and nothing is run for that user; a failed CREATE USER skips its
// GRANTs. "&Brisanje Instance" deletes an installation with its application users and
// registered scripts, keeping its schema users.
//
// The pages "Invalidni objekti", "Uporabniki" and "Popravi napake iz LOG datoteke" show
// at their top the one installation list quInst (one current row for the three grids),
// filtered by the field "Instalacija: " or, with the box "samoInvalidni" ticked, showing
// only the installations that own invalid code or views. Choosing a row in any of the
// three (a click, Page Up, Page Down, Up, Down) runs quInstRowChosen(), whose steps the
// pages add.
//
// "Napake" counts the invalid objects of every installation's schema users, VLMR and
// ZAQI_UTIL, lists an owner's with their compile errors and compiles them all (ALTER ...
// COMPILE, off the interface thread). "Invalidni objekti" lists those of the chosen
// installation's VLMR-role or KORNAB-role schema (making the installation the main
// window's) with each one's creation text from the dictionary, and creates them all again
// as the schema's user on osOracleTMP, retargeted to the installation.
//
// Every write the window commits at once on the main session (a posted or deleted row,
// a deleted installation, users taken over, deleted scripts) first asks whether to commit
// what other windows left open there; No (and nobody there to answer) writes nothing.
//
// A tool window of the main window's MDI area, not modal, Slovenian only; closing hides it.
#include "shell/dbcontrols.h"
#include "shell/steprun.h"
#include "shell/toolwindow.h"

#include "oracle/common/value.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <optional>

class OracleDataSet;
class OracleQuery;
class OracleSession;
class QShortcut;

namespace shell {
class GridBinding;
}
namespace Ui {
class TfmMoreUsers;
}

class TfmMoreUsers : public shell::ToolWindow {
    Q_OBJECT
public:
    explicit TfmMoreUsers(MainContext& context, QWidget* parent = nullptr);
    ~TfmMoreUsers() override;

    OracleSession* osOracleTMP = nullptr;  // logged on as an installation's schema user
    OracleDataSet* quInstal = nullptr;     // the registry
    OracleQuery* quPravice = nullptr;      // the rights block, on osOracleTMP

    QString trenStateUser = QStringLiteral("NONE");  // what the grid did last: NONE, INSERT, EDIT
    QString trenStaroGesloVlmr;
    QString trenStaroGesloKornab;

    // Runs a statement on the main session; an error shows "NAPAKA: " + the statement
    // when `showError`, and gives false (true when the error is not shown).
    bool execDyn(const QString& statement, bool showError);
    // Logs osOracleTMP on as the installation's "VLMR" or "KORNAB" role user (from the
    // main window's currUserAs... fields) on `instance`; a failure is shown and gives
    // false. After a VLMR logon the application's log parameters are set up.
    bool connectInstallation(const QString& kind, const QString& instance);
    void initLogParam();
    // The rights of the installation of the registry's current row: "GRUPE" (the group
    // role and the grants on both schemas' objects) or "USERJI" (the role to the
    // installation's application users). osOracleTMP is logged off at the end.
    void setRights(const QString& mode);
    // "&Brisanje Instance": after the warning, drops the application users of the
    // registry's current installation and deletes it with its registered scripts; its
    // two schema users stay. A user whose drop fails stays registered, and so does the
    // installation (reported). The statements run one a step on the worker, with the
    // users counted on a bar; Escape stops after the user under way (the users left stay
    // registered, and with them the installation), closing the window breaks the run.
    void brisanjeInstance();

    // --- Invalid objects: the pages "Napake" and "Invalidni objekti" (moreInstallInvalid.cpp)
    OracleDataSet* quErrorUpor = nullptr;      // the schemas with invalid objects, with their counts
    OracleDataSet* quErrors = nullptr;         // the invalid objects of the chosen schema
    OracleDataSet* quErrorsVrstice = nullptr;  // the compile errors of the chosen object
    // "Napake": the owners again, then the current owner's objects and their errors.
    void osveziNapake();
    void showOwnerErrors();
    void showErrorLines();
    // The step that compiles the current object of quErrors (ALTER ... COMPILE on the main
    // session; a failure is left to the list, which shows what stayed invalid); none
    // without an object.
    std::optional<shell::StepRun::Step> compileStep();
    // Compiles every object of the current owner, one after another off the interface
    // thread with their count shown, then lists the owner's objects again.
    void prevediNapake();
    // The statement that creates the object of the list's current row again, as the
    // dictionary of the main session keeps it for `owner`; empty when nothing is found.
    QString getObjectDDL(const QString& owner, OracleDataSet* list);
    // "Invalidni objekti".
    OracleDataSet* quInvalid = nullptr;     // the invalid objects of trenutniLastnik
    OracleDataSet* quInvalidTmp = nullptr;  // those of the schema user, on osOracleTMP in a pass
    // The installation of the list's current row becomes the main window's (its four
    // user and password fields), its VLMR-role or KORNAB-role schema (by the toggle
    // buttons) the owner whose invalid objects are listed.
    void selectOwner();
    // The owner label and quInvalid for trenutniLastnik.
    void listInvalid();
    // The creation text of quInvalid's current object in the source memo.
    void showInvalidSource();
    // Creates every invalid object of the owner the page shows again, as that schema's
    // user of the installation it was chosen from, on the second session, from its text
    // retargeted to that installation; then says which objects stayed invalid. Whatever
    // ends the pass, the main window's installation fields are as before and the second
    // session is logged off.
    void recompileInvalid();
    // --- Scripts of the installations (pages "Izvedene skripte", "Brisi skripte") ------
    // moreInstallScripts.cpp
    OracleDataSet* quSCR_OD = nullptr;        // the day of the last script an installation ran
    OracleDataSet* quSkripte = nullptr;       // names of the scripts run since the date
    OracleDataSet* quSCR_Pregled1 = nullptr;  // installations that ran scripts of the statuses
    OracleDataSet* quScr_Pregled2 = nullptr;  // installations that lack a script
    OracleDataSet* quNapake1 = nullptr;       // the scripts an installation ran
    OracleDataSet* quNapake2 = nullptr;       // the scripts it lacks
    OracleDataSet* quBrisiSkripte = nullptr;  // names of the scripts the delete filter chooses

    // Entering "Izvedene skripte": the date of the last script run, then refresh.
    void izvedeneSkripteEnter();
    // "&Osveži": the names, the installations and the details of the current one.
    void btOsveziClick();
    // The details of the overview's current installation.
    void showScriptDetails();
    // "manjkajoče skripte": the memos are shown and bound only outside that mode.
    void rbManjkajoceClick();
    // The script of the details' current row in a new script window.
    void openScriptWindow();
    // "&Prikaži skripte" (also on entering "Brisi skripte").
    void prikaziSkripte();
    // "Brisanje skript": after the question, the registered scripts of the filter go, the
    // delete and its commit on the worker (Escape or closing the window breaks the delete).
    void brisiSkripte();
    // "&Prepiši ZAQI_EXS(instalacije)" (on the log page): the current installation's own,
    // older script table, kept by its VLMR-role user, into the registry under the
    // installation's name; the own table is dropped. All or nothing: a failure rolls the
    // second session back. The check and the copy run on the worker; Escape or closing the
    // window breaks the copy, which then leaves nothing.
    void prepisiZaqiExs();

    // --- Import logs and special blocks (page "Popravi napake iz LOG datoteke") ----------
    // moreInstallLog.cpp
    // "Preberi": the VLMR-role user's import log into the left memo.
    void preberiLog();
    // "&Popravi napake iz LOGa": the failed CREATE TRIGGER statements of both import logs
    // of the installation, retargeted to it and run again; those that fail again (and
    // those the log left unfinished) are listed in the right memo.
    void popraviNapakeIzLoga();
    // "Prevedi posebnosti": the audit objects' SQL files of the MU_proc folder, run as the
    // installation's VLMR-role user.
    void prevediPosebnosti();

    // ---- The installation list shared by the pages "Invalidni objekti", "Uporabniki" and
    // "Popravi napake iz LOG datoteke".
    OracleDataSet* quInst = nullptr;  // read-only
    QString trenutniLastnik;          // the schema user whose objects the window shows
    int trenUserIndex = 0;
    // (Re)opens quInst: the installations owning invalid objects when "samoInvalidni" is
    // ticked, otherwise those whose name is like the field "Instalacija: ".
    void loadInstallations();
    // The user chose a row of the list: emits installationChosen(), to which the pages
    // connect their steps (in the order they connected).
    void quInstRowChosen();

    // ---- Page "Uporabniki": the application users of the installation chosen in the list
    // (ZAQI_UTIL.ZAQI_INST_USERS), each also an Oracle user (password equal to its name)
    // created when it is added and dropped when it is deleted; users taken over from the
    // installation's own VSEC_USERS; the rights of the installation and its users.
    OracleDataSet* quInstUpor = nullptr;
    void showInstUsers();
    void nastaviPravice();      // "Nastavi pravice"
    // "&Prepiši iz VSEC_USERS": a step at a time on the worker, the names counted on a bar;
    // Escape stops after the user under way (a statement the server holds is broken),
    // closing the window breaks the run.
    void prepisiIzVsecUsers();

signals:
    void installationChosen();
    // A page became the current one (at opening, "Izvedene skripte"): its entry action.
    void pageEntered(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The values of an installation's row (of quInstal or quInst).
    struct Installation {
        bool valid = false;
        qint64 userIndex = 0;
        QString userName, instance, userVlmr, passVlmr, userKornab, passKornab;
    };
    static Installation installationOf(OracleDataSet* dataSet);
    // Before a write the window commits on the main session (a posted row, a deleted
    // installation, users taken over, deleted scripts): asks whether to commit the work
    // other windows left open there first; false when it stays open (the write must not
    // happen).
    bool commitOpenWorkFirst();
    bool locateInstallation(qint64 userIndex);  // makes it quInst's current row
    void setRights(const QString& mode, const Installation& row);
    // A statement of the window's table on the main session, with these values.
    void runStatement(const char* name, const std::vector<std::pair<const char*, ora::Value>>& values);
    void setupInstallationList();
    // Page "Uporabniki".
    void setupUsersPage();
    bool beforeUserPost();
    bool beforeUserDelete();
    QString userBeforeEdit_;
    void fillNewRow();
    // A write run on steps_ (deleting an installation, taking users over): stop is what
    // Escape (and an early end: the window closed) does to it, end what its end does
    // however it ends, after the run's own finish.
    void startWrite(std::function<void()> stop, std::function<void(bool completed)> end);
    QShortcut* stopKey_ = nullptr;
    std::function<void()> stopWrite_;
    std::function<void(bool completed)> endWrite_;
    // While an installation is deleted: its bar shows, the registry and the buttons that
    // would start another run wait.
    void setDeletionRunning(bool running);
    // While users are taken over: the same on the users page.
    void setCopyRunning(bool running);
    // While registered scripts are deleted: the buttons of their page wait.
    void setScriptDeletionRunning(bool running);
    void afterPost();
    void createSchemaUser(const QString& user, const QString& password);
    void runRightsBlock(const QString& user, const QString& letters);

    // --- Invalid objects (moreInstallInvalid.cpp)
    void setupInvalidPages();
    // The compile and recreate passes, a statement a step on the runner.
    shell::StepRun* steps_ = nullptr;
    void setErrorControlsEnabled(bool on);
    OracleQuery* quDyn = nullptr;     // compile statements, on the main session
    OracleQuery* quDynTmp = nullptr;  // creation statements, on osOracleTMP
    bool invalidBusy_ = false;        // a compile or recreate pass runs
    bool listing_ = false;            // the window moves through its lists itself
    // The installation whose schema the page "Invalidni objekti" shows, and whether that
    // is its VLMR-role schema: what the owner label names, whatever the main window's
    // installation fields have become since (a posted installation sets them).
    Installation invalidOwner_;
    bool invalidOwnerVlmr_ = true;
    void setInvalidControlsEnabled(bool on);
    shell::GridBinding* invalidGrid_ = nullptr;

    std::unique_ptr<Ui::TfmMoreUsers> ui;
    shell::GridBinding* grid_ = nullptr;
    shell::DbFieldLinks links_;

    // --- Scripts of the installations (moreInstallScripts.cpp) ---------------------------
    void initScriptPages();
    void bindScriptMemos(bool on);
    QString skripteVzorec() const;  // the name pattern followed by "%"
    std::vector<shell::DbFieldLink*> scriptMemoLinks_;

    // --- Import logs and special blocks (moreInstallLog.cpp) ------------------------------
    void initLogPage();
    void logInstallationChosen();  // the current list row becomes the installation served
};
