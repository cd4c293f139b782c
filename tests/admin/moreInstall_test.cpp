// The hosted installations window against the simulated server (sim:memory): the
// registry's new rows, the schema users created and changed after a post, and the
// rights of an installation.
#include "admin/moreInstall.h"
#include "admin/moreinstalllogic.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "shell/maincontext.h"
#include "shell/navigator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <vector>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using shell::DataNavigator;
using testsupport::ScriptedMessages;

// isIdentifier takes a letter followed by letters, digits, _, $ or #, up to 30 characters. A
// comma, a quote, a space, a leading digit or an empty name is refused. Passwords may hold spaces
// and single quotes but not a double quote or a newline, and may not be empty; the statements put
// them between double quotes.
TEST(MoreUsersLogic, NamesAndPasswordsThatCouldWidenAStatementAreRefused)
{
    const struct {
        const char* name;
        bool identifier;
    } names[] = {
        {"VTEP1", true},         {"vtep_1$#", true},     {"A, PUBLIC", false}, {"x\"y", false},
        {"", false},             {"1ABC", false},        {"A B", false},       {"VTEP1 IDENTIFIED", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", true},  // 30 characters
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", false},  // 31
    };
    for (const auto& c : names)
        EXPECT_EQ(moreinstall::isIdentifier(QString::fromUtf8(c.name)), c.identifier) << c.name;

    const struct {
        const char* password;
        bool ok;
    } passwords[] = {{"geslo", true}, {"ge slo'1", true}, {"x\"y", false}, {"", false}, {"a\nb", false}};
    for (const auto& c : passwords)
        EXPECT_EQ(moreinstall::isPassword(QString::fromUtf8(c.password)), c.ok) << c.password;

    // A refused name gives no statement at all, an empty list, so no part of the create can run.
    EXPECT_TRUE(moreinstall::createUserStatements(QStringLiteral("VTEP9, PUBLIC"), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(moreinstall::applicationUserStatements(QStringLiteral("V2X, PUBLIC")).isEmpty());
    // An application user is created with its own name as its password, in tablespace vlmr_pr, and
    // gets only connect.
    EXPECT_EQ(moreinstall::applicationUserStatements(QStringLiteral("V2ANA")),
              QStringList({QStringLiteral("create user V2ANA identified by V2ANA default tablespace vlmr_pr  temporary "
                                          "tablespace temp"),
                           QStringLiteral("grant connect to V2ANA")}));
    // A refused password makes alterUserStatement return an empty string. A valid one is put
    // between double quotes, and the name is upper-cased, so "vtep9" becomes VTEP9.
    EXPECT_TRUE(moreinstall::alterUserStatement(QStringLiteral("VTEP9"), QStringLiteral("a\" account unlock")).isEmpty());
    EXPECT_EQ(moreinstall::alterUserStatement(QStringLiteral("vtep9"), QStringLiteral("a b")),
              QStringLiteral("ALTER USER VTEP9 IDENTIFIED BY \"a b\""));
}

// With no installation, the first row gets index 1, the names VTEP1 and KTEP1, and an empty
// instance. Otherwise the index is the greatest plus one, so 3 gives 4 and KTEP4, and the instance
// passed is kept.
TEST(MoreUsersLogic, ANewRowFollowsTheGreatestIndexAndInstance)
{
    const moreinstall::NewInstallation first = moreinstall::newInstallation(std::nullopt, QString());
    EXPECT_EQ(first.userIndex, 1);
    EXPECT_EQ(first.instance, QString());
    EXPECT_EQ(first.userName, QStringLiteral("VTEP1"));
    EXPECT_EQ(first.userVlmr, QStringLiteral("VTEP1"));
    EXPECT_EQ(first.userKornab, QStringLiteral("KTEP1"));

    const moreinstall::NewInstallation next = moreinstall::newInstallation(3, QStringLiteral("B"));
    EXPECT_EQ(next.userIndex, 4);
    EXPECT_EQ(next.instance, QStringLiteral("B"));
    EXPECT_EQ(next.userKornab, QStringLiteral("KTEP4"));
}

class MoreUsers : public testsupport::WindowTest {
protected:
    // Only installation 1 is kept. The users and the role that the tests create are dropped so
    // they can be created again. Every instance becomes sim:memory, so the window's logons as
    // schema users reach the test's server.
    void SetUp() override
    {
        WindowTest::SetUp();
        // The demo's own installation alone, on the test's server.
        sql("delete zaqi_util.zaqi_inst_users where userIndex <> 1");
        sql("delete zaqi_util.zaqi_instalations where userIndex <> 1");
        for (const char* user : {"V2JANEZ", "V2ANA", "VTEP2", "KTEP2"})
            sql(QStringLiteral("drop user %1 cascade").arg(QLatin1String(user)));
        sql("drop role GTEP2");
        sql("update zaqi_util.zaqi_instalations set instance = 'sim:memory'");
        // The commit leaves no work open on the main session; open work there would make the
        // window's writes ask first.
        main->osOracle->commit();
    }
    TfmMoreUsers& open()
    {
        window = WindowTest::open<TfmMoreUsers>();
        window->show();
        return *window;
    }
    // Clicks a navigator button of the registry and waits until the window's steps have ended, so
    // a post's user statements and rights are done before the checks.
    void click(DataNavigator::Button button)
    {
        part<DataNavigator>(window, "dbnInstal")->button(button)->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    // Replaces a field's text through key events, so the field changes the way it would for a
    // user.
    void type(const char* field, const QString& text)
    {
        QLineEdit* edit = part<QLineEdit>(window, field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    QString field(const char* name) { return part<QLineEdit>(window, name)->text(); }
    bool exists(const QString& query) { return !rowsOf(query).isEmpty(); }
    bool userExists(const QString& user)
    {
        return exists(QStringLiteral("select 1 from dba_users where username = '%1'").arg(user));
    }
    bool hasRole(const QString& user, const QString& role)
    {
        return exists(QStringLiteral("select 1 from dba_role_privs where grantee = '%1' and granted_role = '%2'")
                          .arg(user, role));
    }
    // Keeps the window's user statements from the log. The match is case-sensitive, so lowercase
    // statements, such as the application users' "create user", are not counted.
    QStringList userStatements()
    {
        QStringList out;
        for (const QString& s : statements())
            if (s.startsWith(QLatin1String("CREATE USER")) || s.startsWith(QLatin1String("GRANT ")) ||
                s.startsWith(QLatin1String("ALTER USER")))
                out << s;
        return out;
    }
    // A new installation with the passwords typed, posted.
    void postNew(const QString& passVlmr, const QString& passKornab)
    {
        click(DataNavigator::nbInsert);
        // An empty password is not typed, which leaves the field as the insert filled it.
        if (!passVlmr.isEmpty())
            type("edPassVlmr", passVlmr);
        if (!passKornab.isEmpty())
            type("edPassKornab", passKornab);
        click(DataNavigator::nbPost);
    }

    // An installation with its two schema users (passwords v<n> and k<n>).
    void addInstallation(int index, const QString& name)
    {
        // For index 2 this registers INST2 with VTEP2/v2 and KTEP2/k2. It creates both users with
        // those passwords, since user.left(1).toLower() gives the v or k before the number, and
        // grants both connect and dba.
        const QString n = QString::number(index);
        sql(QStringLiteral("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, user_vlmr, "
                           "pass_vlmr, user_kornab, pass_kornab) values (%1, '%2', 'sim:memory', 'VTEP%1', 'v%1', "
                           "'KTEP%1', 'k%1')")
                .arg(n, name));
        for (const QString& user : {QStringLiteral("VTEP"), QStringLiteral("KTEP")}) {
            sql(QStringLiteral("create user %1%2 identified by %3%2").arg(user, n, user.left(1).toLower()));
            sql(QStringLiteral("grant connect, dba to %1%2").arg(user, n));
        }
    }
    // An application user of the installation, registered and (unless `oracle` is
    // false) an Oracle user.
    void addUser(int index, const QString& user, bool oracle = true)
    {
        // The application user's password is its name.
        sql(QStringLiteral("insert into zaqi_util.zaqi_inst_users values (%1, '%2')").arg(index).arg(user));
        if (oracle)
            sql(QStringLiteral("create user %1 identified by %1").arg(user));
    }
    // The application users registered for the installation, by name.
    QList<QStringList> registered(int index)
    {
        return rowsOf(QStringLiteral("select userName from zaqi_util.zaqi_inst_users where userIndex = %1 "
                                     "order by userName")
                          .arg(index));
    }
    // Makes the installation the current row of the shared list.
    // Installation 2 lists ANA, JANEZ and MIHA in its VSEC_USERS; the users page takes
    // them over while the server holds the creation of JANEZ's Oracle user: true once the
    // held statement has come.
    bool takingUsersOverHeldAtJanez()
    {
        // The worker is held at V2JANEZ's creation, after V2ANA is done and before V2MIHA, so the
        // run can be broken in the middle. The result is false if the held statement does not
        // arrive within ten seconds.
        addInstallation(2, "INST2");
        sql("create table VTEP2.VSEC_USERS (username varchar2(30))");
        for (const char* name : {"ana", "janez", "miha"})
            sql(QStringLiteral("insert into VTEP2.VSEC_USERS values ('%1')").arg(QLatin1String(name)));
        main->osOracle->commit();
        open();
        part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsUporabniki"));
        choose(2);
        blockStatements("create user V2JANEZ");
        statements();
        part<QPushButton>(window, "btPrepisi")->click();
        return QTest::qWaitFor([this] { return received("create user V2JANEZ"); }, 10000);
    }
    // Walks the shared installation list to the row of the index, leaving that row current. If no
    // row matches, the test fails with a note.
    void choose(int index)
    {
        for (window->quInst->first(); !window->quInst->eof(); window->quInst->next())
            if (window->quInst->fieldByName("USERINDEX").asInteger() == index)
                return;
        FAIL() << "no installation " << index;
    }
    // The same walk on the registry dataset of the setup page.
    void toRegistryRow(int index)
    {
        for (window->quInstal->first(); !window->quInstal->eof(); window->quInstal->next())
            if (window->quInstal->fieldByName("USERINDEX").asInteger() == index)
                return;
        FAIL() << "no installation " << index;
    }
    // Makes the named user the current row of the users page; returns false if there is no such
    // user.
    bool toUser(const QString& name)
    {
        for (window->quInstUpor->first(); !window->quInstUpor->eof(); window->quInstUpor->next())
            if (window->quInstUpor->fieldByName("USERNAME").asString() == name)
                return true;
        return false;
    }
    void clickUsers(DataNavigator::Button button)
    {
        part<DataNavigator>(window, "dbnInstUpor")->button(button)->click();
        EXPECT_TRUE(stepsEnded(window));
    }

    QPointer<TfmMoreUsers> window;
};

// A taken-over user is V, then the installation's index, then the name in capitals. A name that
// would not make an identifier gives an empty string, and so does a result longer than 30
// characters: at index 5 a 28-character name makes exactly 30 and passes, while a 29-character
// name makes 31 and does not.
TEST(MoreUsersLogic, ATakenOverUserIsNamedAfterItsInstallation)
{
    const struct {
        qint64 index;
        const char* name;
        const char* taken;
    } cases[] = {
        {5, "Janez", "V5JANEZ"}, {12, "ana_1", "V12ANA_1"}, {5, "a b", ""},
        {5, "x'y", ""},
        {5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01", "V5ABCDEFGHIJKLMNOPQRSTUVWXYZ01"},  // 30 characters
        {5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", ""},                             // 31
    };
    for (const auto& c : cases)
        EXPECT_EQ(moreinstall::takenOverName(c.index, QString::fromUtf8(c.name)), QString::fromUtf8(c.taken)) << c.name;
}

// The window opens on the first of its seven pages, with user state NONE and index 0, and its
// registry holds only the demo installation.
TEST_F(MoreUsers, TheWindowOpensOnItsFirstPageWithItsSevenPages)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Več uporabnikov-hosting"));
    auto* pages = part<QTabWidget>(window, "pcMoreUsers");
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Izvedene skripte", "Napake", "Nastavitev instalacij",
                                   "Popravi napake iz LOG datoteke", "Invalidni objekti", "Uporabniki",
                                   "Brisi skripte"}));
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsIzvedeneSkripte"));
    EXPECT_EQ(window->trenStateUser, QStringLiteral("NONE"));
    EXPECT_EQ(window->trenUserIndex, 0);
    EXPECT_EQ(window->quInstal->recordCount(), 1);
    EXPECT_EQ(field("edUserVlmr"), QStringLiteral("VLMR"));

    // Closing only hides the window.
    part<QPushButton>(window, "btKonec1")->click();
    // btKonec1 only hides the window; the QPointer is still set.
    EXPECT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
}

// The next index follows the greatest index, 3, giving 4. The instance is the greatest instance,
// B, though B belongs to index 2. The refresh brings the two rows added on the server into the
// registry.
TEST_F(MoreUsers, ANewInstallationGetsTheNextIndexItsNamesAndTheGreatestInstance)
{
    // An empty registry gives index 1, the VTEP1/KTEP1 names and no instance.
    sql("delete zaqi_util.zaqi_instalations");
    main->osOracle->commit();
    open();
    click(DataNavigator::nbInsert);
    EXPECT_EQ(field("edUserIndex"), QStringLiteral("1"));
    EXPECT_EQ(field("edUserName"), QStringLiteral("VTEP1"));
    EXPECT_EQ(field("edUserVlmr"), QStringLiteral("VTEP1"));
    EXPECT_EQ(field("edUserKornab"), QStringLiteral("KTEP1"));
    EXPECT_EQ(field("edInstance"), QString());
    click(DataNavigator::nbCancel);

    sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance) values (3, 'X3', 'A')");
    sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance) values (2, 'X2', 'B')");
    main->osOracle->commit();
    click(DataNavigator::nbRefresh);
    click(DataNavigator::nbInsert);
    EXPECT_EQ(field("edUserIndex"), QStringLiteral("4"));
    EXPECT_EQ(field("edInstance"), QStringLiteral("B"));
    EXPECT_EQ(field("edUserKornab"), QStringLiteral("KTEP4"));
}

// Only the VLMR-role password is typed, so KTEP2 is not created, and the one message says the
// logon as KTEP2 failed. The row is still stored with its password, and the first three user
// statements create VTEP2 and grant it its rights.
TEST_F(MoreUsers, PostingANewInstallationCreatesTheUsersWithPasswordsAndGivesThemTheirGroup)
{
    open();
    statements();
    {
        // The KORNAB-role user has no password: it is not created, and the rights
        // cannot log on as it.
        ScriptedMessages answers{platform::mr::OK};
        postNew(QStringLiteral("vgeslo"), QString());
        EXPECT_EQ(answers.texts(), QStringList{"Neuspešna prijava na instanco:sim:memory  uporabnik:KTEP2"});
    }

    EXPECT_EQ(rowsOf("select userName, user_vlmr, pass_vlmr, instance from zaqi_util.zaqi_instalations "
                     "where userIndex = 2"),
              (QList<QStringList>{{"VTEP2", "VTEP2", "vgeslo", "sim:memory"}}));
    const QStringList ddl = userStatements();
    ASSERT_GE(ddl.size(), 3);
    EXPECT_EQ(ddl.mid(0, 3),
              (QStringList{"CREATE USER VTEP2 IDENTIFIED BY \"vgeslo\" default tablespace vlmr_pr  temporary tablespace temp",
                           "GRANT CONNECT,QPN,DBA TO VTEP2",
                           "GRANT EXECUTE ANY PROCEDURE,SELECT ANY DICTIONARY,SELECT ANY TABLE,UNLIMITED TABLESPACE,"
                           "UPDATE ANY TABLE,DELETE ANY TABLE, INSERT ANY TABLE, CREATE SEQUENCE, DROP ANY SEQUENCE TO VTEP2"}));
    EXPECT_TRUE(userExists("VTEP2"));
    EXPECT_FALSE(userExists("KTEP2"));
    // The rights block ran as the new schema user: its group role instead of QPN.
    EXPECT_TRUE(exists("select 1 from dba_roles where role = 'GTEP2'"));
    // After the post the new schema user holds its group GTEP2 and VGRUPA but not QPN, though the
    // grant statement named QPN. VTEP2 becomes the main window's VLMR-role user, and the second
    // session is logged off again.
    EXPECT_TRUE(hasRole("VTEP2", "GTEP2"));
    EXPECT_TRUE(hasRole("VTEP2", "VGRUPA"));
    EXPECT_FALSE(hasRole("VTEP2", "QPN"));
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP2"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    EXPECT_EQ(window->trenStateUser, QStringLiteral("NONE"));
}

// setRights("GRUPE") gives GTEP2 select on the tables and execute on the procedures of both
// schemas: VTEP2's T1 and P1 and KTEP2's K1. PCKSEMAPHORSERVER gets no grant.
TEST_F(MoreUsers, TheRightsGiveTheGroupTheSchemasObjectsButNotTheSemaphoreServer)
{
    open();
    postNew(QStringLiteral("v1"), QStringLiteral("k1"));
    ASSERT_TRUE(userExists("KTEP2"));
    EXPECT_TRUE(hasRole("KTEP2", "GTEP2"));
    sql("create table VTEP2.T1 (a number)");
    sql("create procedure VTEP2.P1 is begin null; end;");
    sql("create procedure VTEP2.PCKSEMAPHORSERVER is begin null; end;");
    sql("create table KTEP2.K1 (a number)");
    window->setRights(QStringLiteral("GRUPE"));
    EXPECT_EQ(rowsOf("select table_name, privilege from dba_tab_privs where grantee = 'GTEP2' "
                     "and privilege in ('SELECT', 'EXECUTE') order by table_name"),
              (QList<QStringList>{{"K1", "SELECT"}, {"P1", "EXECUTE"}, {"T1", "SELECT"}}));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

// Changing only edFullName sends no user statement. Changing one password sends one ALTER USER,
// for that user only, and the new password then logs on.
TEST_F(MoreUsers, AnEditChangesOnlyThePasswordsThatChanged)
{
    open();
    postNew(QStringLiteral("v1"), QStringLiteral("k1"));
    // Reading the log here leaves only the statements of the edits for userStatements.
    statements();

    type("edFullName", QStringLiteral("Druga"));
    click(DataNavigator::nbPost);
    EXPECT_EQ(userStatements(), QStringList());

    type("edPassKornab", QStringLiteral("k2"));
    click(DataNavigator::nbPost);
    EXPECT_EQ(userStatements(), QStringList{"ALTER USER KTEP2 IDENTIFIED BY \"k2\""});
    OracleSession session;
    EXPECT_NO_THROW(logOn(session, QStringLiteral("KTEP2"), QStringLiteral("k2")));
}

// The name with a comma and the password with a double quote are each refused, with a message
// naming the user concerned. No statement names PUBLIC or KTEP2, so PUBLIC gets no DBA and KTEP2
// is not created.
TEST_F(MoreUsers, ATypedNameOrPasswordNeverWidensTheStatements)
{
    open();
    click(DataNavigator::nbInsert);
    type("edUserVlmr", QStringLiteral("VTEP9, PUBLIC"));
    type("edPassVlmr", QStringLiteral("x"));
    type("edPassKornab", QStringLiteral("k\"y"));
    statements();
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        click(DataNavigator::nbPost);
        EXPECT_EQ(answers.texts(), (QStringList{"Neveljavno ime uporabnika ali geslo: VTEP9, PUBLIC",
                                                "Neveljavno ime uporabnika ali geslo: KTEP2"}));
    }
    for (const QString& s : userStatements())
        EXPECT_FALSE(s.contains(QLatin1String("PUBLIC")) || s.contains(QLatin1String("KTEP2"))) << s.toStdString();
    EXPECT_FALSE(hasRole("PUBLIC", "DBA"));
    EXPECT_FALSE(userExists("KTEP2"));
}

// ZAQI_AUDIT already exists, so the create fails. The first message starts with NAPAKA and the
// statement, and no GRANT CONNECT follows, so the existing user gets no DBA.
TEST_F(MoreUsers, AFailedCreateUserIsShownAndItsGrantsAreNotRun)
{
    open();
    click(DataNavigator::nbInsert);
    type("edUserVlmr", QStringLiteral("ZAQI_AUDIT"));  // already a user
    type("edPassVlmr", QStringLiteral("x"));
    statements();
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        click(DataNavigator::nbPost);
        ASSERT_FALSE(answers.texts().isEmpty());
        EXPECT_TRUE(answers.texts()[0].startsWith(QLatin1String("NAPAKA: CREATE USER ZAQI_AUDIT ")));
    }
    for (const QString& s : userStatements())
        EXPECT_FALSE(s.startsWith(QLatin1String("GRANT CONNECT"))) << s.toStdString();
    EXPECT_FALSE(hasRole("ZAQI_AUDIT", "DBA"));
}

// Two more installations are added, and XTEP3 gets a procedure that does not compile. The name
// field opens at "%", and one list of the three installations backs the grids of three pages, none
// of them editable.
TEST_F(MoreUsers, TheInstallationListIsOneForItsThreePagesAndFollowsItsFilter)
{
    for (const char* row : {"(2, 'VTEP2', 'sim:memory', 'VTEP2', 'v2', 'KTEP2', 'k2')",
                            "(3, 'XTEP3', 'sim:memory', 'XTEP3', 'v3', 'KTEP3', 'k3')"})
        sql(QStringLiteral("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, user_vlmr, "
                           "pass_vlmr, user_kornab, pass_kornab) values ") + QLatin1String(row));
    sql("create user XTEP3 identified by v3");
    sql("create or replace procedure XTEP3.P_BAD is begin x := 1; end;");
    main->osOracle->commit();
    open();
    EXPECT_EQ(part<QLineEdit>(window, "edInstalacija")->text(), QStringLiteral("%"));
    EXPECT_EQ(window->quInst->recordCount(), 3);
    auto* invalidGrid = part<QTableView>(window, "dbgInstInvalid");
    auto* usersGrid = part<QTableView>(window, "dbgInstUsers");
    auto* logGrid = part<QTableView>(window, "dbgInstLog");
    for (QTableView* grid : {invalidGrid, usersGrid, logGrid}) {
        EXPECT_EQ(grid->model()->rowCount(), 3);
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
    }

    // A row chosen in one list is the current row of all three, and the pages hear of it,
    // by a click or by a key that moves.
    QSignalSpy chosen(window.data(), &TfmMoreUsers::installationChosen);
    // installationChosen counts how often the pages are told of a new row.
    auto* pages = part<QTabWidget>(window, "pcMoreUsers");
    pages->setCurrentWidget(part<QWidget>(window, "tsUporabniki"));
    // Clicking the second row of the users grid chooses VTEP2. The signal comes once, and the
    // other two grids move to row 1 as well.
    QTest::mouseClick(usersGrid->viewport(), Qt::LeftButton, {},
                      usersGrid->visualRect(usersGrid->model()->index(1, 1)).center());
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(window->quInst->fieldByName("USERNAME").asString(), QStringLiteral("VTEP2"));
    EXPECT_EQ(logGrid->currentIndex().row(), 1);
    EXPECT_EQ(invalidGrid->currentIndex().row(), 1);
    pages->setCurrentWidget(part<QWidget>(window, "tsLog"));
    logGrid->setFocus();
    // Key down on the log grid moves to XTEP3, and the users grid follows. Home moves within the
    // row only, so no further signal comes.
    QTest::keyClick(logGrid, Qt::Key_Down);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(window->quInst->fieldByName("USERNAME").asString(), QStringLiteral("XTEP3"));
    EXPECT_EQ(usersGrid->currentIndex().row(), 2);
    QTest::keyClick(logGrid, Qt::Key_Home);
    EXPECT_EQ(chosen.count(), 2);

    // The field filters by the installation's name; the box lists only the installations
    // whose schema holds invalid code.
    part<QLineEdit>(window, "edInstalacija")->setText(QStringLiteral("VTEP%"));
    // "VTEP%" leaves VTEP2 alone. With samoInvalidni checked, the list holds only XTEP3, the one
    // schema with invalid code, though the field still reads VTEP%.
    window->loadInstallations();
    EXPECT_EQ(window->quInst->recordCount(), 1);
    EXPECT_EQ(window->quInst->fieldByName("USERNAME").asString(), QStringLiteral("VTEP2"));
    part<QCheckBox>(window, "samoInvalidni")->setChecked(true);
    window->loadInstallations();
    EXPECT_EQ(window->quInst->recordCount(), 1);
    EXPECT_EQ(window->quInst->fieldByName("USERNAME").asString(), QStringLiteral("XTEP3"));
}

// Installation 2 has users U2A and U2B, and installation 1 has U1A. S1 is registered once under
// INST2, the installation's name, and once under VTEP2, its schema user's name.
TEST_F(MoreUsers, DeletingAnInstallationDropsItsUsersAndItsScriptsButKeepsItsSchemaUsers)
{
    addInstallation(2, "INST2");
    addUser(2, "U2A");
    addUser(2, "U2B");
    addUser(1, "U1A");
    // Its scripts are registered under its name; those of "VTEP2" are another owner's.
    sql("insert into zaqi_util.zaqi_exs values ('S1', 1, 'X', 'x', null, 'INST2', sysdate)");
    sql("insert into zaqi_util.zaqi_exs values ('S1', 1, 'X', 'x', null, 'VTEP2', sysdate)");
    main->osOracle->commit();
    open();
    toRegistryRow(2);
    {
        ScriptedMessages answers{platform::mr::No};
        // With No the question is shown and nothing changes.
        part<QPushButton>(window, "btBrisanje")->click();
        EXPECT_EQ(answers.shown().at(0).text, QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!"));
    }
    EXPECT_TRUE(userExists("U2A"));
    EXPECT_EQ(window->quInstal->recordCount(), 2);

    {
        // Yes drops only installation 2's registered users and keeps both its schema users and
        // installation 1's user. It removes the installation's registry rows, its own row and the
        // script registered under INST2, and leaves the one under VTEP2. Both lists reload without
        // the installation.
        ScriptedMessages answers{platform::mr::Yes};
        part<QPushButton>(window, "btBrisanje")->click();
        ASSERT_TRUE(stepsEnded(window));
    }
    EXPECT_FALSE(userExists("U2A"));
    EXPECT_FALSE(userExists("U2B"));
    EXPECT_TRUE(userExists("U1A"));
    EXPECT_TRUE(userExists("VTEP2"));
    EXPECT_TRUE(userExists("KTEP2"));
    // What another session sees: it was committed.
    EXPECT_EQ(registered(2), QList<QStringList>());
    EXPECT_EQ(registered(1), (QList<QStringList>{{"U1A"}}));
    EXPECT_EQ(rowsOf("select script_owner from zaqi_util.zaqi_exs where script_name = 'S1'"),
              (QList<QStringList>{{"VTEP2"}}));
    EXPECT_EQ(rowsOf("select userIndex from zaqi_util.zaqi_instalations"), (QList<QStringList>{{"1"}}));
    EXPECT_EQ(window->quInstal->recordCount(), 1);
    EXPECT_EQ(window->quInst->recordCount(), 1);
}

// NOSUCH is registered but has no Oracle user, so its drop fails. U2A is still dropped and
// unregistered, while NOSUCH stays registered and the installation keeps its row and its script.
// The messages after the question name the failed drop and the user that kept the installation.
TEST_F(MoreUsers, AUserThatCannotBeDroppedKeepsItsInstallation)
{
    addInstallation(2, "INST2");
    addUser(2, "U2A");
    addUser(2, "NOSUCH", false);
    sql("insert into zaqi_util.zaqi_exs values ('S1', 1, 'X', 'x', null, 'INST2', sysdate)");
    main->osOracle->commit();
    open();
    toRegistryRow(2);
    {
        ScriptedMessages answers{platform::mr::Yes, platform::mr::OK, platform::mr::OK};
        part<QPushButton>(window, "btBrisanje")->click();
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts().mid(1), (QStringList{"NAPAKA: DROP USER NOSUCH",
                                                       "Instalacija ostane, ker ni bilo mogoče brisati uporabnikov: NOSUCH"}));
    }
    EXPECT_FALSE(userExists("U2A"));
    EXPECT_EQ(registered(2), (QList<QStringList>{{"NOSUCH"}}));
    EXPECT_EQ(rowsOf("select count(*) from zaqi_util.zaqi_exs where script_owner = 'INST2'"),
              (QList<QStringList>{{"1"}}));
    EXPECT_EQ(window->quInstal->recordCount(), 2);
}

// An installation with three users whose deletion the server holds at DROP USER U2B.
class MoreUsersDeletion : public MoreUsers {
protected:
    // Starts deleting installation 2 with users U2A, U2B and U2C, held at U2B's drop after U2A's
    // has gone through. Waits up to ten seconds for the held drop to arrive.
    void startHeld()
    {
        addInstallation(2, "INST2");
        for (const char* user : {"U2A", "U2B", "U2C"})
            addUser(2, QString::fromLatin1(user));
        main->osOracle->commit();
        open();
        part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsNastavitev"));
        toRegistryRow(2);
        blockStatements("DROP USER U2B");
        statements();
        {
            ScriptedMessages answers{platform::mr::Yes};
            part<QPushButton>(window, "btBrisanje")->click();
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return received("DROP USER U2B"); }, 10000));
    }
    // The DROP USER statements in the log.
    QStringList dropsSent() { return statements().filter(QStringLiteral("DROP USER")); }
    // Whether the deletion ended by itself; one that did not is broken, so that the test
    // never hangs on the held statement.
    bool ended()
    {
        if (stepsEnded(window, 10000))
            return true;
        main->osOracle->breakExecution();
        stepsEnded(window);
        return false;
    }
};

// The deletion waits for the server on the worker: the window answers meanwhile and
// counts the users on its bar, the buttons that would start another run wait, and Escape
// stops it: the held DROP USER is broken and reported, no further user is dropped, the
// users dropped before are gone from the registry, and the installation stays.
TEST_F(MoreUsersDeletion, EscapeStopsTheDeletionWhileTheWindowAnswers)
{
    // The bar counts the three users and stands at one, for U2A, while U2B's drop is held. The
    // delete button and the registry navigator are disabled, yet the filter field still takes
    // keys.
    startHeld();
    auto* bar = part<QProgressBar>(window, "pbBrisanje");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(part<QPushButton>(window, "btBrisanje")->isEnabled());
    EXPECT_FALSE(part<DataNavigator>(window, "dbnInstal")->isEnabled());
    // The window answers the keyboard meanwhile.
    auto* filter = part<QLineEdit>(window, "edInstalacija");
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("VTEP%"));
    EXPECT_EQ(filter->text(), QStringLiteral("VTEP%"));
    auto* pages = part<QTabWidget>(window, "pcMoreUsers");
    {
        ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
        blockStatements("no statement holds this");
        window->activateWindow();
        pages->setFocus();
        // Escape breaks U2B's drop. Two messages follow, and U2C's drop is never sent.
        QTest::keyClick(pages, Qt::Key_Escape);
        ASSERT_TRUE(ended());
        EXPECT_EQ(answers.texts(), (QStringList{"NAPAKA: DROP USER U2B",
                                               "Instalacija ostane, ker ni bilo mogoče brisati uporabnikov: U2B"}));
    }
    // U2A is gone. U2B and U2C remain, registered with the installation, and no transaction is
    // left open on the main session.
    EXPECT_EQ(dropsSent(), (QStringList{"DROP USER U2A", "DROP USER U2B"}));
    EXPECT_FALSE(userExists("U2A"));
    EXPECT_TRUE(userExists("U2B"));
    EXPECT_TRUE(userExists("U2C"));
    EXPECT_EQ(registered(2), (QList<QStringList>{{"U2B"}, {"U2C"}}));
    EXPECT_EQ(rowsOf("select count(*) from zaqi_util.zaqi_instalations where userIndex = 2"),
              (QList<QStringList>{{"1"}}));
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(part<QPushButton>(window, "btBrisanje")->isEnabled());
    EXPECT_EQ(window->quInstal->recordCount(), 2);
}

// Closing the window breaks the held DROP USER and the deletion: nothing further is
// sent or shown, and the window's buttons are free when it is shown again.
TEST_F(MoreUsersDeletion, ClosingTheWindowBreaksTheDeletion)
{
    // Closing the window breaks the held drop. No answers are scripted, and the short wait inside
    // the scope gives any late message time to appear there.
    startHeld();
    blockStatements("no statement holds this");
    {
        ScriptedMessages none;
        window->close();
        ASSERT_TRUE(ended());
        QTest::qWait(100);
    }
    EXPECT_EQ(dropsSent(), (QStringList{"DROP USER U2A", "DROP USER U2B"}));
    EXPECT_FALSE(userExists("U2A"));
    EXPECT_TRUE(userExists("U2B"));
    EXPECT_TRUE(userExists("U2C"));
    // The registry row of the user dropped last waits in the main session's open
    // transaction, which the program's close question covers.
    EXPECT_TRUE(main->osOracle->inTransaction());
    // Shown again, the window has its delete button enabled and its bar hidden.
    window->show();
    EXPECT_TRUE(part<QPushButton>(window, "btBrisanje")->isEnabled());
    EXPECT_FALSE(part<QProgressBar>(window, "pbBrisanje")->isVisible());
}

TEST_F(MoreUsers, TheUsersPageAddsAndDropsTheInstallationsUsers)
{
    addInstallation(2, "INST2");
    addUser(1, "JOZE");
    addUser(2, "U2A");
    // MARTA is an Oracle user with her own password, registered for no installation.
    sql("create user MARTA identified by stara");
    sql("grant connect to MARTA");
    main->osOracle->commit();
    open();
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsUporabniki"));
    choose(2);
    ASSERT_EQ(window->quInstUpor->recordCount(), 1);
    EXPECT_EQ(window->quInstUpor->fieldByName("USERNAME").asString(), QStringLiteral("U2A"));

    // A new user: an Oracle user whose password is its name, registered in capitals.
    clickUsers(DataNavigator::nbInsert);
    // "ana" is stored as ANA, created with ANA as her password, and given connect.
    window->quInstUpor->fieldByName("USERNAME").setAsString("ana");
    statements();
    clickUsers(DataNavigator::nbPost);
    EXPECT_EQ(registered(2), (QList<QStringList>{{"ANA"}, {"U2A"}}));
    EXPECT_TRUE(hasRole("ANA", "CONNECT"));
    OracleSession ana;
    EXPECT_NO_THROW(logOn(ana, QStringLiteral("ANA"), QStringLiteral("ANA")));
    ana.logOff();

    // An Oracle user that exists is only registered.
    clickUsers(DataNavigator::nbInsert);
    // MARTA already exists, so no create user is sent. She is only registered, and her password
    // stays "stara".
    window->quInstUpor->fieldByName("USERNAME").setAsString("MARTA");
    statements();
    clickUsers(DataNavigator::nbPost);
    for (const QString& st : statements())
        EXPECT_FALSE(st.contains(QLatin1String("create user"), Qt::CaseInsensitive)) << st.toStdString();
    EXPECT_EQ(registered(2), (QList<QStringList>{{"ANA"}, {"MARTA"}, {"U2A"}}));
    OracleSession marta;
    EXPECT_NO_THROW(logOn(marta, QStringLiteral("MARTA"), QStringLiteral("stara")));
    marta.logOff();

    // A user of another installation is refused with this installation's index; the row
    // stays in editing without its name, and nothing is stored.
    clickUsers(DataNavigator::nbInsert);
    // joze is registered for installation 1, yet the message gives index 2, the installation
    // chosen. The row stays in insert with its name cleared.
    window->quInstUpor->fieldByName("USERNAME").setAsString("joze");
    {
        ScriptedMessages answers{platform::mr::OK};
        clickUsers(DataNavigator::nbPost);
        EXPECT_EQ(answers.texts(), QStringList{"Izbrani uporabnik že obstaja ! Index: 2  joze"});
    }
    EXPECT_EQ(window->quInstUpor->state(), OracleDataSet::State::Insert);
    EXPECT_TRUE(window->quInstUpor->fieldByName("USERNAME").isNull());
    // A name that is no user name goes into no statement.
    window->quInstUpor->fieldByName("USERNAME").setAsString("x, PUBLIC");
    // "x, PUBLIC" is no identifier: one message is shown, and the log holds no statement at all.
    statements();
    {
        ScriptedMessages answers{platform::mr::OK};
        clickUsers(DataNavigator::nbPost);
        EXPECT_EQ(answers.texts(), QStringList{"Neveljavno ime uporabnika: x, PUBLIC"});
    }
    EXPECT_EQ(statements(), QStringList());
    // Cancelling the insert leaves the three registered users.
    window->quInstUpor->cancel();
    EXPECT_EQ(registered(2).size(), 3);

    // Deleting drops the user; a user that cannot be dropped stays.
    ASSERT_TRUE(toUser("ANA"));
    // Deleting ANA drops her Oracle user and her registry row.
    clickUsers(DataNavigator::nbDelete);
    EXPECT_FALSE(userExists("ANA"));
    EXPECT_EQ(registered(2), (QList<QStringList>{{"MARTA"}, {"U2A"}}));
    // U2A is dropped outside the window, so its delete there fails with one message and its
    // registry row stays.
    sql("drop user U2A");
    main->osOracle->commit();
    ASSERT_TRUE(toUser("U2A"));
    {
        ScriptedMessages answers{platform::mr::OK};
        clickUsers(DataNavigator::nbDelete);
        EXPECT_EQ(answers.texts().size(), 1u);
    }
    EXPECT_EQ(registered(2), (QList<QStringList>{{"MARTA"}, {"U2A"}}));
}

// Installation 5's VSEC_USERS lists janez, VLMR, Ana and Miha. V5MIHA already exists, so MIHA's
// creation fails and MIHA alone is named in the message.
TEST_F(MoreUsers, UsersAreTakenOverFromTheInstallationsOwnUserTableOnce)
{
    addInstallation(5, "INST5");
    sql("create table VTEP5.VSEC_USERS (username varchar2(30))");
    for (const char* name : {"janez", "VLMR", "Ana", "Miha"})
        sql(QStringLiteral("insert into VTEP5.VSEC_USERS values ('%1')").arg(QLatin1String(name)));
    // MIHA's Oracle user cannot be made: it is not taken over.
    sql("create user V5MIHA identified by x");
    main->osOracle->commit();
    open();
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsUporabniki"));
    choose(5);
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPrepisi")->click();
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), QStringList{"Niso prepisani uporabniki: MIHA"});
    }
    // janez and Ana become V5JANEZ and V5ANA: registered, renamed in VSEC_USERS and given connect.
    // VLMR and Miha keep their rows unchanged. The users page shows the two, and the second
    // session is logged off.
    EXPECT_EQ(registered(5), (QList<QStringList>{{"V5ANA"}, {"V5JANEZ"}}));
    EXPECT_EQ(rowsOf("select username from VTEP5.VSEC_USERS order by username"),
              (QList<QStringList>{{"Miha"}, {"V5ANA"}, {"V5JANEZ"}, {"VLMR"}}));
    EXPECT_TRUE(hasRole("V5JANEZ", "CONNECT"));
    EXPECT_TRUE(hasRole("V5ANA", "CONNECT"));
    EXPECT_EQ(window->quInstUpor->recordCount(), 2);
    EXPECT_FALSE(window->osOracleTMP->isConnected());

    // Again: nobody new (MIHA is refused again).
    {
        // A second run adds nobody; the registry still holds the same two users.
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPrepisi")->click();
        ASSERT_TRUE(stepsEnded(window));
    }
    EXPECT_EQ(registered(5), (QList<QStringList>{{"V5ANA"}, {"V5JANEZ"}}));
}

// Every write the window commits at once on the main session asks first while another
// window's work is open there: No leaves that work open (neither committed nor rolled
// back) and writes nothing; Yes commits it with the write.
TEST_F(MoreUsers, WritesCommittedAtOnceAskFirstWhileOtherWorkIsOpen)
{
    // The installation, its user, its VSEC_USERS row and its script are committed. The next insert
    // then stands for another window's work, left open on the main session.
    addInstallation(2, "INST2");
    addUser(2, "U2A");
    sql("create table VTEP2.VSEC_USERS (username varchar2(30))");
    sql("insert into VTEP2.VSEC_USERS values ('janez')");
    sql("insert into zaqi_util.zaqi_exs values ('S1', 1, 'X', 'x', null, 'INST2', sysdate)");
    main->osOracle->commit();
    open();
    // Another window's row, not committed.
    sql("insert into zaqi_util.zaqi_exs values ('DRUGO', 1, 'X', 'x', null, 'DRUGI', sysdate)");
    // True when rowsOf finds the other window's row. Every case expects false until a Yes commits
    // it.
    const auto otherWorkCommitted = [this] {
        return exists(QStringLiteral("select 1 from zaqi_util.zaqi_exs where script_name = 'DRUGO'"));
    };
    auto* pages = part<QTabWidget>(window, "pcMoreUsers");
    const auto toPage = [&](const char* page) { pages->setCurrentWidget(part<QWidget>(window, page)); };

    // One write: its name for the trace, the answers to the questions that come before the commit
    // question, how to start it, and what must still hold once No is answered.
    const struct {
        const char* write;
        std::vector<platform::Answer> before;  // the answers to what comes before the question
        std::function<void()> start;
        std::function<void()> checkNothingWritten;
    } cases[] = {
        {"a new installation posted",
         {},
         [&] {
             toPage("tsNastavitev");
             click(DataNavigator::nbInsert);
             type("edPassVlmr", QStringLiteral("v3"));
             click(DataNavigator::nbPost);
         },
         [&] {
             // After No the registry row is still being inserted and VTEP3 is not created.
             // Cancelling leaves the two committed installations.
             EXPECT_EQ(window->quInstal->state(), OracleDataSet::State::Insert);
             EXPECT_FALSE(userExists("VTEP3"));
             click(DataNavigator::nbCancel);
             EXPECT_EQ(rowsOf("select count(*) from zaqi_util.zaqi_instalations"), (QList<QStringList>{{"2"}}));
         }},
        {"an installation deleted",
         {platform::mr::Yes},
         [&] {
             toPage("tsNastavitev");
             toRegistryRow(2);
             // Yes answers the delete question, then the commit question gets No, so no user is
             // dropped.
             part<QPushButton>(window, "btBrisanje")->click();
         },
         [&] {
             EXPECT_TRUE(userExists("U2A"));
             EXPECT_EQ(registered(2), (QList<QStringList>{{"U2A"}}));
         }},
        {"users taken over",
         {},
         [&] {
             toPage("tsUporabniki");
             choose(2);
             part<QPushButton>(window, "btPrepisi")->click();
         },
         [&] {
             // No registration, no rename in VSEC_USERS and no V2JANEZ, and the second session is
             // logged off again.
             EXPECT_EQ(registered(2), (QList<QStringList>{{"U2A"}}));
             EXPECT_EQ(rowsOf("select username from VTEP2.VSEC_USERS"), (QList<QStringList>{{"janez"}}));
             EXPECT_FALSE(userExists("V2JANEZ"));
             EXPECT_FALSE(window->osOracleTMP->isConnected());
         }},
        {"a user added",
         {},
         [&] {
             toPage("tsUporabniki");
             choose(2);
             clickUsers(DataNavigator::nbInsert);
             window->quInstUpor->fieldByName("USERNAME").setAsString("ana");
             clickUsers(DataNavigator::nbPost);
         },
         [&] {
             // The users page row stays in insert, and ANA is neither created nor registered until
             // the insert is cancelled.
             EXPECT_EQ(window->quInstUpor->state(), OracleDataSet::State::Insert);
             EXPECT_FALSE(userExists("ANA"));
             window->quInstUpor->cancel();
             EXPECT_EQ(registered(2), (QList<QStringList>{{"U2A"}}));
         }},
        {"a user deleted",
         {},
         [&] {
             toPage("tsUporabniki");
             choose(2);
             ASSERT_TRUE(toUser("U2A"));
             clickUsers(DataNavigator::nbDelete);
         },
         [&] {
             // U2A is not dropped and stays registered.
             EXPECT_TRUE(userExists("U2A"));
             EXPECT_EQ(registered(2), (QList<QStringList>{{"U2A"}}));
         }},
        {"scripts deleted",
         {platform::mr::Yes},
         [&] {
             toPage("tsBrisiSkripte");
             // S1 in edEnaka; Yes answers the delete question, and S1's row stays.
             part<QLineEdit>(window, "edEnaka")->setText(QStringLiteral("S1"));
             part<QPushButton>(window, "btBrisiSkripte")->click();
         },
         [&] {
             EXPECT_TRUE(exists(QStringLiteral("select 1 from zaqi_util.zaqi_exs where script_name = 'S1'")));
         }},
    };
    // For each write the scripted answers end with No. The commit question comes right after the
    // `before` answers, at that index of the texts. Afterwards nothing is written, and the other
    // window's work is still open and not committed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        {
            ScriptedMessages answers;
            for (const platform::Answer& a : c.before)
                answers.add(a);
            answers.add(platform::mr::No);
            c.start();
            EXPECT_EQ(answers.texts().value(int(c.before.size())), QStringLiteral("Potrdi transakcijo?"));
        }
        c.checkNothingWritten();
        EXPECT_TRUE(main->osOracle->inTransaction());
        EXPECT_FALSE(otherWorkCommitted());
    }

    // Nobody there to answer: the work stays open and nothing is written.
    {
        // With nobody present, no one answers the question, and the outcome is the same as No.
        testsupport::PresenceScope nobody(platform::Presence::Unattended);
        cases[3].start();
    }
    cases[3].checkNothingWritten();
    EXPECT_TRUE(main->osOracle->inTransaction());
    EXPECT_FALSE(otherWorkCommitted());

    // Yes: the other window's work is committed, then the write.
    {
        // Yes commits the other window's row first, then the added user ANA, and no transaction
        // remains.
        ScriptedMessages answers{platform::mr::Yes};
        cases[3].start();
    }
    EXPECT_TRUE(otherWorkCommitted());
    EXPECT_TRUE(userExists("ANA"));
    EXPECT_EQ(registered(2), (QList<QStringList>{{"ANA"}, {"U2A"}}));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

// Users are taken over on the worker: while the server holds the Oracle user of JANEZ
// the window answers and counts the names on its bar, the page's buttons wait, and Escape
// breaks that user (not taken over, and said so) and takes no further one; ANA, taken
// over before, is registered and renamed, and the second session is logged off.
TEST_F(MoreUsers, EscapeStopsTakingUsersOverWhileTheWindowAnswers)
{
    // The bar counts the three names and stands at one, for ANA, while JANEZ's creation is held.
    // The take-over and rights buttons are disabled, yet the filter still takes keys.
    ASSERT_TRUE(takingUsersOverHeldAtJanez());
    auto* bar = part<QProgressBar>(window, "pbPrepisi");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(part<QPushButton>(window, "btPrepisi")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(window, "btPravice")->isEnabled());
    auto* filter = part<QLineEdit>(window, "edInstalacija");
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("%"));
    EXPECT_EQ(filter->text(), QStringLiteral("%"));
    {
        ScriptedMessages answers{platform::mr::OK};
        blockStatements("no statement holds this");
        window->activateWindow();
        filter->setFocus();
        // Escape breaks JANEZ's creation, and the one message names JANEZ.
        QTest::keyClick(filter, Qt::Key_Escape);
        ASSERT_TRUE(stepsEndAfterStop(window, main->osOracle));
        EXPECT_EQ(answers.texts(), QStringList{"Niso prepisani uporabniki: JANEZ"});
    }
    // V2MIHA is never sent. Only V2ANA is registered and renamed in VSEC_USERS, while janez and
    // miha keep their rows. The second session is logged off, and the page shows one user.
    EXPECT_TRUE(statements().filter(QStringLiteral("V2MIHA")).isEmpty());
    EXPECT_EQ(registered(2), (QList<QStringList>{{"V2ANA"}}));
    EXPECT_EQ(rowsOf("select username from VTEP2.VSEC_USERS order by username"),
              (QList<QStringList>{{"V2ANA"}, {"janez"}, {"miha"}}));
    EXPECT_TRUE(userExists("V2ANA"));
    EXPECT_FALSE(userExists("V2JANEZ"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(part<QPushButton>(window, "btPrepisi")->isEnabled());
    EXPECT_EQ(window->quInstUpor->recordCount(), 1);
}

// Closing the window while the server holds a user's Oracle user breaks the take-over:
// nothing further is sent or shown, the second session is logged off.
TEST_F(MoreUsers, ClosingTheWindowBreaksTakingUsersOver)
{
    // Closing shows no message and stops before MIHA. Shown again, the window has its take-over
    // button enabled.
    ASSERT_TRUE(takingUsersOverHeldAtJanez());
    blockStatements("no statement holds this");
    {
        ScriptedMessages none;
        window->close();
        ASSERT_TRUE(stepsEndAfterStop(window, main->osOracle));
        QTest::qWait(100);
    }
    EXPECT_TRUE(statements().filter(QStringLiteral("V2MIHA")).isEmpty());
    EXPECT_EQ(registered(2), (QList<QStringList>{{"V2ANA"}}));
    EXPECT_FALSE(userExists("V2JANEZ"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    window->show();
    EXPECT_TRUE(part<QPushButton>(window, "btPrepisi")->isEnabled());
}

// btPravice sets the rights of installation 2. It gives GTEP2 to both schema users and to U2A,
// gives VGRUPA to U2A, and grants GTEP2 access to T1. The main window's KORNAB-role user becomes
// KTEP2.
TEST_F(MoreUsers, TheRightsOfTheChosenInstallationReachItsUsers)
{
    // Its users are found by its schema user, whatever its name.
    addInstallation(2, "INST2");
    addUser(2, "U2A");
    sql("create table VTEP2.T1 (a number)");
    main->osOracle->commit();
    open();
    choose(2);
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPravice")->click();
        EXPECT_EQ(answers.texts(), QStringList{"PRAVICE nastavljene"});
    }
    EXPECT_TRUE(hasRole("VTEP2", "GTEP2"));
    EXPECT_TRUE(hasRole("KTEP2", "GTEP2"));
    EXPECT_TRUE(hasRole("U2A", "GTEP2"));
    EXPECT_TRUE(hasRole("U2A", "VGRUPA"));
    EXPECT_TRUE(exists("select 1 from dba_tab_privs where grantee = 'GTEP2' and table_name = 'T1'"));
    EXPECT_EQ(main->currUserAsKornab, QStringLiteral("KTEP2"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
}

// --- Invalid objects of the installations ---------------------------------------------------------

class MoreUsersInvalid : public MoreUsers {
protected:
    // Installation 5 with schema users VTEP5 and KTEP5, both with password geslo5 and dba, so the
    // window can log on as them.
    void SetUp() override
    {
        MoreUsers::SetUp();
        // One installation besides the demo's: its schema users with their passwords.
        for (const char* user : {"VTEP5", "KTEP5"})
            sql(QStringLiteral("create user %1 identified by geslo5").arg(QLatin1String(user)));
        for (const char* user : {"VTEP5", "KTEP5"})
            sql(QStringLiteral("grant connect, dba to %1")
                    .arg(QLatin1String(user)));
        sql("insert into zaqi_util.zaqi_instalations (userIndex, userName, instance, user_vlmr, pass_vlmr, "
            "user_kornab, pass_kornab) values (5, 'VTEP5', 'sim:memory', 'VTEP5', 'geslo5', 'KTEP5', 'geslo5')");
        main->osOracle->commit();
    }
    // The values of a column of a dataset, from its first row (which stays the current).
    static QStringList column(OracleDataSet* ds, const char* name)
    {
        // Walks the dataset with first/next and trims each value, since values in the lists may be
        // padded. It ends on the first row, so the first row is current afterwards.
        QStringList out;
        if (!ds->isActive())
            return out;
        for (ds->first(); !ds->eof() && !ds->isEmpty(); ds->next())
            out << ds->fieldByName(QLatin1String(name)).asString().trimmed();
        ds->first();
        return out;
    }
    // Leaves the dataset on the first row whose trimmed field equals the value; returns false if
    // there is none.
    static bool toRow(OracleDataSet* ds, const char* field, const QString& value)
    {
        for (ds->first(); !ds->eof() && !ds->isEmpty(); ds->next())
            if (ds->fieldByName(QLatin1String(field)).asString().trimmed() == value)
                return true;
        return false;
    }
    // The status of one object from dba_objects, or an empty string if the object does not exist.
    QString status(const QString& owner, const QString& name, const QString& type)
    {
        const auto rows = rowsOf(QStringLiteral("select status from dba_objects where owner = '%1' and object_name = '%2' "
                                                "and object_type = '%3'")
                                     .arg(owner, name, type));
        return rows.isEmpty() ? QString() : rows[0][0];
    }
    void showNapake()
    {
        part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsNapake"));
    }
};

// Invalid procedures go into VTEP5, VLMR, ZAQI_UTIL and SYSTEM. The owners list holds the first
// three but not SYSTEM, which belongs to no installation. It also leaves out KTEP5, whose
// procedure compiles. VTEP5's count is 1, because its table is not counted.
TEST_F(MoreUsersInvalid, TheOwnersAreTheInstallationSchemasVlmrAndZaqiUtilThatHaveInvalidObjects)
{
    sql("create or replace procedure VTEP5.P_BAD is begin x := 1; end;");
    sql("create or replace procedure VLMR.ZZ_BAD is begin x := 1; end;");
    sql("create or replace procedure ZAQI_UTIL.ZZ_BAD is begin x := 1; end;");
    sql("create or replace procedure SYSTEM.ZZ_BAD is begin x := 1; end;");   // no installation's
    sql("create or replace procedure KTEP5.P_OK is begin null; end;");         // nothing invalid
    sql("create table VTEP5.T_X (a number)");                                     // no code type
    open();
    showNapake();
    const QStringList owners = column(window->quErrorUpor, "OWNER");
    for (const char* owner : {"VTEP5", "VLMR", "ZAQI_UTIL"})
        EXPECT_TRUE(owners.contains(QLatin1String(owner))) << owner;
    for (const char* owner : {"SYSTEM", "KTEP5"})
        EXPECT_FALSE(owners.contains(QLatin1String(owner))) << owner;
    ASSERT_TRUE(toRow(window->quErrorUpor, "OWNER", "VTEP5"));
    EXPECT_EQ(window->quErrorUpor->fieldByName("COUNT(*)").asString(), QStringLiteral("1"));
}

TEST_F(MoreUsersInvalid, CompilingAnOwnersObjectsCompilesPackagesAndBodiesAndShowsWhatStaysInvalid)
{
    sql("create table VTEP5.T1 (a number)");
    sql("create or replace package VTEP5.PCK is v VTEP5.T1.a%type; function f return number; end;");
    sql("create or replace package body VTEP5.PCK is function f return number is begin return 1; end; end;");
    sql("create or replace view VTEP5.V1 as select a from VTEP5.T1");
    sql("create or replace procedure VTEP5.P_OK is n number; begin select count(*) into n from VTEP5.T1; end;");
    sql("create or replace procedure VTEP5.P_BAD is begin x := 1; end;");
    // Changing T1's column type invalidates what depends on it: the package, which uses T1.a%type,
    // its body, the view and P_OK. P_BAD was invalid from the start.
    sql("alter table VTEP5.T1 modify (a varchar2(10))");
    open();
    showNapake();
    ASSERT_TRUE(toRow(window->quErrorUpor, "OWNER", "VTEP5"));
    // showOwnerErrors loads the objects of the current owner row, and showErrorLines loads the
    // error lines of the current object.
    window->showOwnerErrors();
    // The list's order: packages, bodies, the rest; the type as listed, padded.
    EXPECT_EQ(column(window->quErrors, "OBJECT_NAME"), (QStringList{"PCK", "PCK", "P_BAD", "P_OK", "V1"}));
    ASSERT_TRUE(toRow(window->quErrors, "OBJECT_NAME", "P_BAD"));
    window->showErrorLines();
    EXPECT_FALSE(window->quErrorsVrstice->isEmpty());

    statements();
    // Compiling sends one ALTER per listed object, in list order. A package gets COMPILE PACKAGE
    // and COMPILE BODY; other types get a trailing space after COMPILE.
    part<QPushButton>(window, "btPrevediNapake")->click();
    ASSERT_TRUE(stepsEnded(window));
    const QStringList sent = statements();
    QStringList alters;
    for (const QString& s : sent)
        if (s.startsWith(QLatin1String("ALTER ")))
            alters << s;
    EXPECT_EQ(alters, (QStringList{"ALTER PACKAGE VTEP5.PCK COMPILE PACKAGE", "ALTER PACKAGE VTEP5.PCK COMPILE BODY",
                                   "ALTER PROCEDURE VTEP5.P_BAD COMPILE ", "ALTER PROCEDURE VTEP5.P_OK COMPILE ",
                                   "ALTER VIEW VTEP5.V1 COMPILE "}));
    // The failed compile is no failure of the run: the list shows what stayed invalid.
    EXPECT_EQ(column(window->quErrors, "OBJECT_NAME"), QStringList{"P_BAD"});
    // P_BAD's failed compile does not stop the rest. The list reloads with P_BAD alone and its
    // error lines shown, the package body is valid again, and the bar hides.
    EXPECT_EQ(status("VTEP5", "PCK", "PACKAGE BODY"), QStringLiteral("VALID"));
    EXPECT_EQ(window->quErrorsVrstice->fieldByName("TEXT").asString().isEmpty(), false);
    EXPECT_FALSE(part<QProgressBar>(window, "pbNapake")->isVisible());
    EXPECT_TRUE(part<QPushButton>(window, "btPrevediNapake")->isEnabled());
}

TEST_F(MoreUsersInvalid, TheCreationTextOfAnObjectComesFromTheDictionary)
{
    // Objects to read back: a procedure with line breaks, a view with a column list, a trigger
    // with a WHEN clause and a trigger without one.
    sql("create table VTEP5.T1 (a number, b number)");
    sql("create or replace procedure VTEP5.P1 is\nbegin\n  null;\nend;");
    sql("create or replace view VTEP5.V1 (x, y) as select a, b from VTEP5.T1");
    sql("create or replace trigger VTEP5.TRG before insert on VTEP5.T1 for each row when (new.a > 0) "
        "begin :new.b := 1; end;");
    sql("create or replace trigger VTEP5.TRG2 before insert on VTEP5.T1 for each row begin :new.b := 2; end;");
    open();
    OracleDataSet list(main->osOracle);
    list.setSql("select object_name, object_type from dba_objects where owner = 'VTEP5' and object_type <> 'TABLE' "
                "order by object_name");
    list.open();
    QMap<QString, QString> ddl;
    // getObjectDDL reads the current row of the dataset it is given, so it is called at each row
    // of the list.
    for (list.first(); !list.eof(); list.next())
        ddl[list.fieldByName("OBJECT_NAME").asString()] = window->getObjectDDL("VTEP5", &list);
    // A procedure's text keeps its own source after "CREATE OR REPLACE" and ends its lines with
    // \r\n. A view's text carries its column list in capitals. A trigger's WHEN clause gets a line
    // of its own, and a trigger without one has none.
    EXPECT_TRUE(ddl["P1"].startsWith(QLatin1String("CREATE OR REPLACE procedure"))) << ddl["P1"].toStdString();
    EXPECT_TRUE(ddl["P1"].endsWith(QLatin1String("end;\r\n")));
    EXPECT_EQ(ddl["V1"], QStringLiteral("CREATE OR REPLACE VIEW V1 (X, Y) AS select a, b from VTEP5.T1"));
    EXPECT_TRUE(ddl["TRG"].startsWith(QLatin1String("CREATE OR REPLACE TRIGGER "))) << ddl["TRG"].toStdString();
    EXPECT_TRUE(ddl["TRG"].contains(QLatin1String("\r\nWHEN (new.a > 0)\r\nbegin :new.b := 1; end;")))
        << ddl["TRG"].toStdString();
    EXPECT_FALSE(ddl["TRG2"].contains(QLatin1String("WHEN"))) << ddl["TRG2"].toStdString();
    EXPECT_TRUE(ddl["TRG2"].endsWith(QLatin1String("\r\nbegin :new.b := 2; end;"))) << ddl["TRG2"].toStdString();

    // Each text creates its object again as it was.
    sql("drop trigger VTEP5.TRG");
    // The trigger is dropped and created again from its text as VTEP5, and the view is replaced.
    // This checks that each text is accepted and gives back the same WHEN clause and columns.
    OracleSession vtep;
    logOn(vtep, QStringLiteral("VTEP5"), QStringLiteral("geslo5"));
    OracleQuery run(&vtep);
    run.setSql(ddl["TRG"]);
    run.execute();
    EXPECT_EQ(rowsOf("select when_clause from all_triggers where owner = 'VTEP5' and trigger_name = 'TRG'"),
              (QList<QStringList>{{"new.a > 0"}}));
    run.setSql(ddl["V1"]);
    run.execute();
    EXPECT_EQ(rowsOf("select column_name from dba_tab_columns where owner = 'VTEP5' and table_name = 'V1' "
                     "order by column_id"),
              (QList<QStringList>{{"X"}, {"Y"}}));

    // An object the dictionary does not hold has no text.
    for (const char* type : {"TRIGGER", "VIEW", "PROCEDURE"}) {
        // A row naming an object that does not exist gives an empty text for each of the three
        // types.
        OracleDataSet missing(main->osOracle);
        missing.setSql(QStringLiteral("select 'NOPE' object_name, '%1' object_type from dual").arg(QLatin1String(type)));
        missing.open();
        EXPECT_EQ(window->getObjectDDL("VTEP5", &missing), QString()) << type;
    }
}

class MoreUsersInvalidPage : public MoreUsersInvalid {
protected:
    // The page shown and the installation of index 5 chosen in its list.
    void chooseInstallation5()
    {
        // choose moves the shared list from code, and quInstRowChosen is then called to handle the
        // chosen row.
        part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsInvalidni"));
        choose(5);
        window->quInstRowChosen();
    }
    // The schema the invalid page currently shows, as its label reads.
    QString owner() { return part<QLabel>(window, "laLastnik")->text(); }
};

// The page opens on VLMR. Choosing installation 5 shows VTEP5 and its invalid P_V. spInvalidKornab
// switches to KTEP5, unchecks spInvalidVlmr, and sets the main window's users and passwords to
// installation 5's.
TEST_F(MoreUsersInvalidPage, ChoosingKornabShowsTheInstallationsKornabSchemaAndMakesItTheMainWindows)
{
    sql("create or replace procedure VTEP5.P_V is begin x := 1; end;");
    sql("create or replace procedure KTEP5.P_K is begin x := 1; end;");
    open();
    // At opening: the first installation's VLMR-role schema.
    EXPECT_EQ(owner(), QStringLiteral("VLMR"));
    chooseInstallation5();
    EXPECT_EQ(owner(), QStringLiteral("VTEP5"));
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList{"P_V"});

    part<QToolButton>(window, "spInvalidKornab")->click();
    EXPECT_TRUE(part<QToolButton>(window, "spInvalidKornab")->isChecked());
    EXPECT_FALSE(part<QToolButton>(window, "spInvalidVlmr")->isChecked());
    EXPECT_EQ(owner(), QStringLiteral("KTEP5"));
    EXPECT_EQ(window->trenutniLastnik, QStringLiteral("KTEP5"));
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList{"P_K"});
    EXPECT_EQ((QStringList{main->currUserAsVlmr, main->currPassAsVlmr, main->currUserAsKornab, main->currPassAsKornab}),
              (QStringList{"VTEP5", "geslo5", "KTEP5", "geslo5"}));

    // Choosing an object shows its creation text; choosing another installation empties it.
    auto* grid = part<QTableView>(window, "dbgInvalid");
    // Clicking the first object fills the memo with its creation text. Choosing installation 1
    // clears the memo and shows KORNAB.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    auto* memo = part<QPlainTextEdit>(window, "meInvalidSource");
    EXPECT_TRUE(memo->toPlainText().startsWith(QLatin1String("CREATE OR REPLACE procedure"))) << memo->toPlainText().toStdString();
    EXPECT_TRUE(memo->toPlainText().contains(QLatin1String("P_K")));
    choose(1);
    window->quInstRowChosen();
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_EQ(owner(), QStringLiteral("KORNAB"));
}

// P_X reads VLMR.T_ONLY5, which does not exist, so it is invalid. With pAutoG set, the pass sends
// a text in which VLMR. has become VTEP5. P_X then compiles under VTEP5 alone, the list empties,
// pAutoG is false again and the main window keeps VTEP5.
TEST_F(MoreUsersInvalidPage, ARecreatePassRetargetsTheTextsAndRunsThemAsTheSchemaUser)
{
    // Written for the application's schema: it names VLMR's table, which this
    // installation holds in its own schema.
    sql("create table VTEP5.T_ONLY5 (a number)");
    sql("create or replace procedure VTEP5.P_X is n number; begin select count(*) into n from VLMR.T_ONLY5; end;");
    ASSERT_EQ(status("VTEP5", "P_X", "PROCEDURE"), QStringLiteral("INVALID"));
    open();
    chooseInstallation5();
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList{"P_X"});
    main->pAutoG = true;
    statements();
    part<QPushButton>(window, "btPrevediVse")->click();
    ASSERT_TRUE(stepsEnded(window));
    bool retargeted = false;
    // The last CREATE procedure statement sent decides: it must read VTEP5.T_ONLY5 and name no
    // VLMR.
    for (const QString& st : statements())
        if (st.startsWith(QLatin1String("CREATE OR REPLACE procedure")))
            retargeted = st.contains(QLatin1String("from VTEP5.T_ONLY5")) && !st.contains(QLatin1String("VLMR."));
    EXPECT_TRUE(retargeted);
    EXPECT_EQ(status("VTEP5", "P_X", "PROCEDURE"), QStringLiteral("VALID"));
    EXPECT_EQ(rowsOf("select owner from dba_objects where object_name = 'P_X'"), (QList<QStringList>{{"VTEP5"}}));
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList());
    EXPECT_EQ(part<QTableView>(window, "dbgInvalid")->model()->rowCount(), 0);
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    EXPECT_FALSE(main->pAutoG);
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP5"));
    EXPECT_TRUE(part<QPushButton>(window, "btPrevediVse")->isEnabled());
}

// Posting a new installation makes it the main window's; the page still shows the schema
// it showed, and the pass recreates that schema's objects as its own user, then says what
// stayed invalid.
TEST_F(MoreUsersInvalidPage, ThePassWorksOnTheSchemaThePageShowsAndSaysWhatStayedInvalid)
{
    // V_LATER is forced over a missing table, so it is invalid. Posting VTEP6 moves the main
    // window to that installation, while the page keeps showing VLMR.
    sql("create force view VLMR.V_LATER as select * from VLMR.T_LATER");
    open();
    part<QTabWidget>(window, "pcMoreUsers")->setCurrentWidget(part<QWidget>(window, "tsInvalidni"));
    ASSERT_EQ(owner(), QStringLiteral("VLMR"));
    ASSERT_TRUE(column(window->quInvalid, "OBJECT_NAME").contains(QStringLiteral("V_LATER")));
    postNew(QStringLiteral("v6"), QStringLiteral("k6"));
    ASSERT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP6"));
    EXPECT_EQ(owner(), QStringLiteral("VLMR"));

    // Once T_LATER exists, the pass creates V_LATER again, sent once and as user VLMR. Afterwards
    // the main window is back on VTEP6 with v6.
    sql("create table VLMR.T_LATER (a number)");
    statements();
    {
        ScriptedMessages answers;
        part<QPushButton>(window, "btPrevediVse")->click();
        ASSERT_TRUE(stepsEnded(window));
    }
    EXPECT_EQ(status("VLMR", "V_LATER", "VIEW"), QStringLiteral("VALID"));
    {
        // The server's hook log is read under its mutex.
        std::lock_guard<std::mutex> g(server->hooks().m);
        int created = 0;
        for (const auto& e : server->hooks().log)
            if (e.sql.startsWith(QLatin1String("CREATE OR REPLACE VIEW V_LATER"))) {
                ++created;
                EXPECT_EQ(e.user, QStringLiteral("VLMR"));
            }
        EXPECT_EQ(created, 1);
    }
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP6"));
    EXPECT_EQ(main->currPassAsVlmr, QStringLiteral("v6"));

    // An object the pass cannot create again (a trigger of VLMR on another schema's table
    // has no text for it) stays invalid, and the pass says so.
    sql("create or replace trigger VLMR.TRG_ELSEWHERE before insert on KORNAB.KONTI for each row begin x := 1; end;");
    // A trigger of VLMR on KORNAB.KONTI has no text, so it stays invalid, and the pass names it
    // together with the count.
    ASSERT_EQ(status("VLMR", "TRG_ELSEWHERE", "TRIGGER"), QStringLiteral("INVALID"));
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPrevediVse")->click();
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), QStringList{"Še vedno invalidni objekti (1): TRG_ELSEWHERE"});
    }
}

// The pass runs on the worker: the window answers meanwhile, and a window closed during
// the pass leaves the main window's installation as it was and hears nothing more.
TEST_F(MoreUsersInvalidPage, AWindowClosedDuringThePassLeavesTheMainWindowAsItWas)
{
    // Setting the main window to VTEP6 stands for another window that chose another installation.
    sql("create table VTEP5.T_ONLY5 (a number)");
    sql("create or replace procedure VTEP5.P_X is n number; begin select count(*) into n from VLMR.T_ONLY5; end;");
    open();
    chooseInstallation5();
    // Another window made another installation the main window's meanwhile.
    main->currUserAsVlmr = QStringLiteral("VTEP6");
    main->currPassAsVlmr = QStringLiteral("v6");
    // The pass's own statement, retargeted to the installation's schema: the set-up's
    // statement above reads VLMR's table and is in the server's log already.
    const QString passStatement = QStringLiteral("^CREATE OR REPLACE procedure VTEP5\\.P_X .*from VTEP5\\.T_ONLY5");
    // The pattern is anchored and names VTEP5.T_ONLY5, so it matches only the pass's retargeted
    // text and not the set-up's statement already in the log.
    blockStatements(passStatement);
    ScriptedMessages answers;
    part<QPushButton>(window, "btPrevediVse")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(passStatement); }, 10000));
    // During the pass the schema user's installation is the main window's.
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP5"));
    // During the pass the main window's user is VTEP5, the button is disabled and the bar is
    // shown. Closing restores VTEP6 and v6 and logs off the second session.
    EXPECT_FALSE(part<QPushButton>(window, "btPrevediVse")->isEnabled());
    EXPECT_TRUE(part<QProgressBar>(window, "pbInvalid")->isVisible());
    window->close();
    ASSERT_TRUE(window->isClosed());
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP6"));
    EXPECT_EQ(main->currPassAsVlmr, QStringLiteral("v6"));
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    // Shown again, it is usable; the broken statement's outcome is heard by nobody.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !answers.texts().isEmpty(); }, 500));
    // No message arrives within half a second. Shown again, the window has the button enabled and
    // the bar hidden.
    EXPECT_TRUE(part<QPushButton>(window, "btPrevediVse")->isEnabled());
    EXPECT_FALSE(part<QProgressBar>(window, "pbInvalid")->isVisible());
}

// V_BAD reads a table that exists in no schema, so its text fails even after retargeting. P_X is
// created first and stays valid. The failure shows one ORA- message and ends the pass with V_BAD
// still listed.
TEST_F(MoreUsersInvalidPage, AFailedStatementEndsThePassAndLeavesTheMainWindowAsItWas)
{
    sql("create table VTEP5.T_ONLY5 (a number)");
    sql("create or replace procedure VTEP5.P_X is n number; begin select count(*) into n from VLMR.T_ONLY5; end;");
    sql("create force view VTEP5.V_BAD as select * from VLMR.NO_SUCH_TABLE");
    open();
    chooseInstallation5();
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), (QStringList{"P_X", "V_BAD"}));
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPrevediVse")->click();
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].contains(QLatin1String("ORA-"))) << answers.texts()[0].toStdString();
    }
    EXPECT_EQ(status("VTEP5", "P_X", "PROCEDURE"), QStringLiteral("VALID"));
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList{"V_BAD"});
    EXPECT_EQ(part<QTableView>(window, "dbgInvalid")->model()->rowCount(), 1);
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    // After the failed pass, the main window's users are installation 5's.
    EXPECT_EQ(main->currUserAsVlmr, QStringLiteral("VTEP5"));
    EXPECT_EQ(main->currUserAsKornab, QStringLiteral("KTEP5"));
    EXPECT_TRUE(part<QPushButton>(window, "btPrevediVse")->isEnabled());
    EXPECT_FALSE(part<QProgressBar>(window, "pbInvalid")->isVisible());

    // A schema user that cannot log on: the pass ends at once.
    sql("update zaqi_util.zaqi_instalations set pass_vlmr = 'napacno' where userIndex = 5");
    // The wrong password is committed, then the list is refreshed and the row chosen again so the
    // page reads it. The logon fails at once with one message, and the list keeps V_BAD.
    main->osOracle->commit();
    part<QPushButton>(window, "btOsveziInvalid")->click();
    choose(5);
    window->quInstRowChosen();
    {
        ScriptedMessages answers{platform::mr::OK};
        part<QPushButton>(window, "btPrevediVse")->click();
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), QStringList{"Neuspešna prijava na instanco:sim:memory  uporabnik:VTEP5"});
    }
    EXPECT_FALSE(window->osOracleTMP->isConnected());
    EXPECT_EQ(column(window->quInvalid, "OBJECT_NAME"), QStringList{"V_BAD"});
}

}  // namespace
