// The version check: markers, the version file and the compare without a window; the
// window against the simulated server (write then compare, differences, show version,
// missing or unnamed files) and the batch command VERSION.
#include "sqltools/checkVer.h"

#include "platform/paths.h"
#include "platform/textfile.h"
#include "shell/batch.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace checkver {
// Rows as gtest prints them.
void PrintTo(const ResultRow& r, std::ostream* out)
{
    *out << '{' << r.type.toStdString() << '|' << r.name.toStdString() << '|' << r.expected.toStdString() << '|'
         << r.actual.toStdString() << '}';
}
}  // namespace checkver

namespace {

using checkver::ResultRow;
using checkver::VerRecord;

// The full type list. The window replaces a pObjects of "ALL" by exactly this text, as
// StartsFromTheSettingsAndTakesTheFieldsAtActivation and BatchVersionFillsTheWindow check.
const QString kAll = "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER";

// --- Without a window ------------------------------------------------------------------

TEST(CheckVerLogic, TypeListTest)
{
    // typeChosen matches whole comma-separated items: PACKAGE is not chosen by "PACKAGE BODY", nor
    // PACKAGE BODY by "PACKAGE".
    struct Case {
        const char* type;
        const char* list;
        bool chosen;
    } cases[] = {
        {"PACKAGE", "PACKAGE,TRIGGER", true},
        {"PACKAGE", "PACKAGE BODY", false},
        {"PACKAGE BODY", "PACKAGE", false},
        {"PACKAGE BODY", "PROCEDURE,PACKAGE BODY", true},
        {"TRIGGER", "PROCEDURE,FUNCTION", false},
        {"PROCEDURE", "PROCEDURE", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkver::typeChosen(c.type, c.list), c.chosen) << c.type << " in " << c.list;
}

TEST(CheckVerLogic, MarkerVersions)
{
    // The version is the six characters after the quote, whether the marker comes before or after
    // the quoted text on the line.
    EXPECT_EQ(checkver::markerVersion("  -- ZAQI_VERSION 'V01.02' 2024"), "V01.02");
    EXPECT_EQ(checkver::markerVersion("c_ver constant varchar2(10) := 'V02.10'; -- ZAQI_VERSION"), "V02.10");
    // Without a quote followed by V, the result is simply the line's first six characters.
    EXPECT_EQ(checkver::markerVersion("-- ZAQI_VERSION without quote"), "-- ZAQ") << "no \"'V\": the first six";
    EXPECT_EQ(checkver::triggerVersion("begin\n  -- ZAQI_VERSION 'V03.01'\n  null;\nend;"), "V03.01");
    EXPECT_EQ(checkver::triggerVersion("begin null; end;"), "") << "no marker, no version";
    // Traced: the quote sits 55 characters from the start of the marker, beyond the 50 searched,
    // so the result is the six characters from ZAQI_VERSION on, "ZAQI_V".
    EXPECT_EQ(checkver::triggerVersion("-- ZAQI_VERSION" + QString(40, ' ') + "'V09.09'"), "ZAQI_V")
        << "a quote beyond 50 characters of the marker is not seen";
}

TEST(CheckVerLogic, VersionFileLines)
{
    // A line has four fields, each ending in "#": type, name, version and timestamp.
    const auto line = checkver::parseVerLine("PACKAGE BODY#PCK_A#V01.02#2024-05-01:10:00:00#");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->type, "PACKAGE BODY");
    EXPECT_EQ(line->name, "PCK_A");
    EXPECT_EQ(line->version, "V01.02");
    EXPECT_EQ(line->timestamp, "2024-05-01:10:00:00");
    // Blank lines and lines with fewer than four "#" endings give no record.
    for (const char* skipped : {"", "   ", "PACKAGE#PCK_A#V01.02", "PACKAGE#PCK_A#V01.02#2024"})
        EXPECT_FALSE(checkver::parseVerLine(skipped)) << '"' << skipped << '"';
    // A type field of 150 characters is cut to 100.
    EXPECT_EQ(checkver::parseVerLine(QString(150, 'X') + "#N#V#T#")->type.size(), 100);

    VerRecord marked{"PROCEDURE", "P", "V01.00", false, "2024-01-01:00:00:00"};
    VerRecord plain{"FUNCTION", "F", "", false, "2024-01-02:00:00:00"};
    EXPECT_EQ(checkver::verLine(marked), "PROCEDURE#P#V01.00#2024-01-01:00:00:00#");
    // A record without a version writes six spaces in the version field, keeping the column as
    // wide as "V01.00".
    EXPECT_EQ(checkver::verLine(plain), "FUNCTION#F#      #2024-01-02:00:00:00#");
}

// The compare over records and file lines: one case per row of the table.
TEST(CheckVerLogic, CompareTable)
{
    // P_PLAIN carries kNoVersion: it has no marker in the database.
    const std::vector<VerRecord> db = {
        {"PACKAGE", "PCK_A", "V01.02", false, "2024-05-01:10:00:00"},
        {"PACKAGE BODY", "PCK_A", "V01.03", false, "2024-05-01:10:00:01"},
        {"PROCEDURE", "P_PLAIN", checkver::kNoVersion, false, "2024-05-01:10:00:02"},
        {"TRIGGER", "T_A", "V02.00", false, "2024-05-01:10:00:03"},
    };
    // A ResultRow reads {type, name, expected from the file, actual in the database}; the last
    // argument to compare is the text shown for database objects the file lacks.
    struct Case {
        const char* what;
        QStringList file;
        QString types;
        bool timestamps;
        std::vector<ResultRow> rows;
    } cases[] = {
        {"equal versions, every object listed",
         {"PACKAGE#PCK_A#V01.02#x#", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_A#V02.00#x#"}, kAll, false, {}},
        {"a version differs",
         {"PACKAGE#PCK_A#V01.01#x#", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_A#V02.00#x#"}, kAll, false,
         {{"PACKAGE", "PCK_A", "V01.01", "V01.02"}}},
        {"the database is one second older than the file",
         {"PACKAGE#PCK_A#V01.02#2024-05-01:10:00:01#", "PACKAGE BODY#PCK_A#V01.03#2024-05-01:10:00:01#",
          "TRIGGER#T_A#V02.00#2024-05-01:10:00:03#"},
         kAll, true, {{"PACKAGE", "PCK_A", "2024-05-01:10:00:01", "2024-05-01:10:00:00"}}},
        {"the same without the timestamp compare",
         {"PACKAGE#PCK_A#V01.02#2024-05-01:10:00:01#", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_A#V02.00#x#"},
         kAll, false, {}},
        {"file-only objects: V00.00 and blanks are no difference, V01.00 is",
         {"PACKAGE#PCK_A#V01.02#x#", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_A#V02.00#x#",
          "FUNCTION#GONE_1#V00.00#x#", "FUNCTION#GONE_2#      #x#", "FUNCTION#GONE_3#V01.00#x#"},
         kAll, false, {{"FUNCTION", "GONE_3", "V01.00", "not EXIST"}}},
        {"every marked database object missing from the file gets its row",
         {"PROCEDURE#P_PLAIN#V01.00#x#"}, kAll, false,
         {{"PACKAGE", "PCK_A", "nie", "V01.02"}, {"PACKAGE BODY", "PCK_A", "nie", "V01.03"},
          {"TRIGGER", "T_A", "nie", "V02.00"}}},
        {"types outside the list are ignored on both sides",
         {"PACKAGE#PCK_A#V09.09#x#", "FUNCTION#GONE#V01.00#x#"}, "PACKAGE BODY", false,
         {{"PACKAGE BODY", "PCK_A", "nie", "V01.03"}}},
        {"blank lines and short lines are skipped",
         {"PACKAGE#PCK_A#V01.02#x#", "", "   ", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_A#V02.00#x#", "junk#",
          ""},
         kAll, false, {}},
        {"names are compared exactly", {"PACKAGE#pck_a#V01.02#x#"}, "PACKAGE", false,
         {{"PACKAGE", "pck_a", "V01.02", "not EXIST"}, {"PACKAGE", "PCK_A", "nie", "V01.02"}}},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the records, so whatever compare changes in them does
        // not carry into the next case.
        std::vector<VerRecord> records = db;
        EXPECT_EQ(checkver::compare(records, c.file, c.types, c.timestamps, "nie"), c.rows) << c.what;
    }
}

TEST(CheckVerLogic, ShowVersionRowsNameATypeOnce)
{
    const std::vector<VerRecord> db = {
        {"FUNCTION", "F1", "V01.00", false, ""},
        {"FUNCTION", "F2", checkver::kNoVersion, false, ""},
        {"PACKAGE", "K", "V02.00", false, ""},
        {"TRIGGER", "T", "V03.00", false, ""},
    };
    // TRIGGER is left out by the list. The type is written only on the first row of a run of the
    // same type, the expected column is empty, and the unmarked F2 is listed with kNoVersion.
    EXPECT_EQ(checkver::versionRows(db, "FUNCTION,PACKAGE"),
              (std::vector<ResultRow>{{"FUNCTION", "F1", "", "V01.00"},
                                      {"", "F2", "", checkver::kNoVersion},
                                      {"PACKAGE", "K", "", "V02.00"}}));
}

// --- The window --------------------------------------------------------------------------

class CheckVersion : public testsupport::WindowTest {
protected:
    // Schema CV holds a marked package and package body, an unmarked procedure, a function with
    // two markers, and a trigger marked inside its body on table CV.T.
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create user CV identified by CV");
        sql("create table CV.T (a number)");
        sql("create or replace package CV.PCK_A is\n  -- ZAQI_VERSION 'V01.02'\n  procedure x;\nend;");
        sql("create or replace package body CV.PCK_A is\n  -- ZAQI_VERSION 'V01.03'\n"
            "  procedure x is begin null; end;\nend;");
        sql("create or replace procedure CV.P_PLAIN is\nbegin\n  null;\nend;");
        sql("create or replace function CV.F_TWICE return number is\n  -- ZAQI_VERSION 'V00.01'\n"
            "  -- ZAQI_VERSION 'V00.02'\nbegin\n  return 1;\nend;");
        sql("create or replace trigger CV.T_BI before insert on CV.T for each row\nbegin\n"
            "  -- ZAQI_VERSION 'V02.00'\n  null;\nend;");
        file = dataDir() + "/ver/CV.VER";
    }

    // The fields are set before show() and the loop is settled after it, so the window picks them
    // up when it is activated.
    TfmCheckVersion* window(const QString& types = kAll)
    {
        auto* w = open<TfmCheckVersion>();
        w->pUser = "CV";
        w->pFile = file;
        w->pObjects = types;
        w->show();
        settle();
        return w;
    }
    // Runs the event loop for 20 ms so work queued at show or activation gets done before the test
    // checks the widgets.
    static void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void writeFile(const QStringList& lines) { ASSERT_TRUE(platform::writeTextLines(file, lines)); }
    // The database's own timestamp for an object, used to build the expected file lines and grid
    // rows.
    QString timestampOf(const QString& type, const QString& name)
    {
        return rowsOf("select timestamp from dba_objects where owner='CV' and object_type='" + type +
                      "' and object_name='" + name + "'")[0][0];
    }

    QString file;
};

TEST_F(CheckVersion, StartsFromTheSettingsAndTakesTheFieldsAtActivation)
{
    main->currVerOwner = "cv";
    main->currVerFile = "C:\\VER\\A.VER";
    main->currVerType = "PACKAGE";
    auto* w = open<TfmCheckVersion>();
    // The owner "cv" from the settings becomes "CV", and the type field is filled at construction,
    // before the window is shown.
    EXPECT_EQ(w->pUser, "CV");
    EXPECT_EQ(part<QLineEdit>(w, "edType")->text(), "PACKAGE");
    w->show();
    settle();
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "CV");
    EXPECT_EQ(part<QLineEdit>(w, "edVerFile")->text(), "C:\\VER\\A.VER");
    EXPECT_EQ(part<QLineEdit>(w, "edType")->text(), "PACKAGE");
    // The result grid stays hidden until there are rows to show.
    EXPECT_TRUE(part<QTableWidget>(w, "sgRes")->isHidden());

    auto* all = open<TfmCheckVersion>();
    all->pObjects = "ALL";
    all->show();
    settle();
    // With "ALL", the type field keeps the text from the settings, while pObjects is expanded to
    // the full list.
    EXPECT_EQ(part<QLineEdit>(all, "edType")->text(), "PACKAGE") << "ALL keeps the field's text";
    EXPECT_EQ(all->pObjects, kAll);
}

TEST_F(CheckVersion, AFileWrittenAndComparedAtOnceShowsNoDifference)
{
    auto* w = window();
    // Three answers: Yes to the overwrite question, then OK to "File is Prepared", then OK to
    // "Object Versions are Equal".
    testsupport::ScriptedMessages answers{platform::mr::Yes, platform::mr::OK, platform::mr::OK};
    w->btCrVerFileClick();
    ASSERT_TRUE(stepsEnded(w));
    const auto written = platform::readText(file);
    ASSERT_TRUE(written);
    // Every line ends in CR LF; the unmarked P_PLAIN gets six spaces as its version; the lines
    // come in type order, FUNCTION through TRIGGER.
    EXPECT_EQ(*written, "FUNCTION#F_TWICE#V00.02#" + timestampOf("FUNCTION", "F_TWICE") + "#\r\n" +
                            "PACKAGE#PCK_A#V01.02#" + timestampOf("PACKAGE", "PCK_A") + "#\r\n" +
                            "PACKAGE BODY#PCK_A#V01.03#" + timestampOf("PACKAGE BODY", "PCK_A") + "#\r\n" +
                            "PROCEDURE#P_PLAIN#      #" + timestampOf("PROCEDURE", "P_PLAIN") + "#\r\n" +
                            "TRIGGER#T_BI#V02.00#" + timestampOf("TRIGGER", "T_BI") + "#\r\n")
        << "the last marker line of F_TWICE wins";
    // Even with timestamps compared, a file written just now matches the database.
    part<QCheckBox>(w, "cbTimestamp")->setChecked(true);
    w->btStartClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(part<QTableWidget>(w, "sgRes")->isHidden());
    EXPECT_EQ(answers.texts(), (QStringList{"Creating New Version File. Are You Sure?", "File is Prepared",
                                            "Object Versions are Equal"}));
    EXPECT_FALSE(main->VersionOK) << "only the automatic compare reports";
}

TEST_F(CheckVersion, NoOnTheQuestionWritesNothing)
{
    auto* w = window();
    testsupport::ScriptedMessages answers{platform::mr::No};
    w->btCrVerFileClick();
    // Answering No creates no file at all.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(CheckVersion, DifferencesAreListedInTheGrid)
{
    const QString future = "2099-01-01:00:00:00";
    // F_TWICE's file timestamp is older than the database's and yields no row; only the body's
    // future timestamp, newer than the database's, is reported. The unmarked P_PLAIN, missing from
    // the file, gives no row either.
    writeFile({"PACKAGE#PCK_A#V01.01#x#", "PACKAGE BODY#PCK_A#V01.03#" + future + "#",
               "PROCEDURE#P_GONE#V01.00#x#", "FUNCTION#F_TWICE#V00.02#2000-01-01:00:00:00#", ""});
    main->currLanguage = "SLO";
    auto* w = window();
    part<QCheckBox>(w, "cbTimestamp")->setChecked(true);
    w->btStartClick();
    // The status label is checked before the steps end, while the database is still being read; it
    // is empty again afterwards.
    EXPECT_EQ(part<QLabel>(w, "laStat")->text(), "PRIPRAVLJAM") << "the status shows while the database is read";
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(part<QTableWidget>(w, "sgRes")->isHidden());
    EXPECT_EQ(w->shownRows(), (std::vector<ResultRow>{
                                  {"PACKAGE", "PCK_A", "V01.01", "V01.02"},
                                  {"PACKAGE BODY", "PCK_A", future, timestampOf("PACKAGE BODY", "PCK_A")},
                                  {"PROCEDURE", "P_GONE", "V01.00", "not EXIST"},
                                  {"TRIGGER", "T_BI", "ne OBSTAJA", "V02.00"},
                              }));
    EXPECT_TRUE(part<QLabel>(w, "laStat")->text().isEmpty());
    EXPECT_EQ(part<QTableWidget>(w, "sgRes")->horizontalHeaderItem(2)->text(), QString::fromUtf8("Pričakovana verzija"));
}

TEST_F(CheckVersion, ShowVersionListsTheChosenTypes)
{
    auto* w = window("PACKAGE,PACKAGE BODY,TRIGGER");
    w->brShowVersionClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->shownRows(), (std::vector<ResultRow>{{"PACKAGE", "PCK_A", "", "V01.02"},
                                                      {"PACKAGE BODY", "PCK_A", "", "V01.03"},
                                                      {"TRIGGER", "T_BI", "", "V02.00"}}));
}

TEST_F(CheckVersion, MissingOrUnnamedFilesGetAMessage)
{
    auto* w = window();
    testsupport::ScriptedMessages answers{platform::mr::OK, platform::mr::OK, platform::mr::OK};
    // The file does not exist yet, so the compare reports it cannot be opened and the grid stays
    // hidden.
    w->btStartClick();  // no such file yet
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(part<QTableWidget>(w, "sgRes")->isHidden());
    part<QLineEdit>(w, "edVerFile")->clear();
    // With no file name, both buttons stop at the same message, and none of their work waits on
    // the server.
    w->btStartClick();
    w->btCrVerFileClick();
    ASSERT_EQ(answers.texts().size(), 3);
    EXPECT_TRUE(answers.texts()[0].startsWith("Cannot open file")) << answers.texts()[0].toStdString();
    EXPECT_EQ(answers.texts()[1], "Define the version file!");
    EXPECT_EQ(answers.texts()[2], "Define the version file!");
}

// Closing the window while it reads the database breaks the read: no message, no file.
TEST_F(CheckVersion, ClosingWhileReadingEndsQuietly)
{
    QPointer<TfmCheckVersion> w = window();
    // Statements reading dba_source are held, so the file-writing read is stuck until the window
    // closes.
    blockStatements("dba_source");
    testsupport::ScriptedMessages answers{platform::mr::Yes};
    w->btCrVerFileClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("dba_source"); }, 10000));
    EXPECT_EQ(part<QLabel>(w, "laStat")->text(), "CREATING");
    // Closing while the read is held ends it with no further message and without writing the file.
    w->close();
    settle();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(answers.texts(), QStringList{"Creating New Version File. Are You Sure?"});
}

// Automatic mode: an equal file reports success and closes without a message; a
// difference keeps the window open and reports nothing.
TEST_F(CheckVersion, AutomaticCompare)
{
    // This file matches every marked object. P_PLAIN is absent but unmarked, so the compare finds
    // nothing.
    writeFile({"PACKAGE#PCK_A#V01.02#x#", "PACKAGE BODY#PCK_A#V01.03#x#", "TRIGGER#T_BI#V02.00#x#",
               "FUNCTION#F_TWICE#V00.02#x#", ""});
    auto* w = open<TfmCheckVersion>();
    w->pUser = "CV";
    w->pFile = file;
    w->pObjects = "ALL";
    w->pAuto = true;
    QPointer<TfmCheckVersion> alive = w;
    QEventLoop wait;
    QObject::connect(w, &shell::ToolWindow::closed, &wait, &QEventLoop::quit);
    // The wait ends when the window emits closed, or after 5 seconds so a window that never closes
    // cannot hang the test.
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    w->show();
    wait.exec();
    EXPECT_TRUE(main->VersionOK);
    EXPECT_TRUE(w->vseOK);
    EXPECT_FALSE(alive && alive->isVisible()) << "closed after the compare";

    main->VersionOK = false;
    // Only the package is listed, and with the wrong version. That gives four rows: the version
    // difference, plus the package body, function and trigger missing from the file.
    writeFile({"PACKAGE#PCK_A#V01.00#x#"});
    auto* differs = open<TfmCheckVersion>();
    differs->pUser = "CV";
    differs->pFile = file;
    differs->pAuto = true;
    differs->show();
    settle();
    ASSERT_TRUE(stepsEnded(differs));
    QEventLoop later;
    // Waiting a further 300 ms shows the window does not close later on its own.
    QTimer::singleShot(300, &later, &QEventLoop::quit);
    later.exec();
    EXPECT_TRUE(differs->isVisible());
    EXPECT_FALSE(main->VersionOK);
    EXPECT_EQ(differs->shownRows().size(), 4u);
}

// A batch host that records the fields of the window the command shows, runs that window until it
// closes or a second passes, and then deletes it.
class VersionHost : public shell::BatchHost {
public:
    explicit VersionHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        EXPECT_EQ(how, shell::Shown::Modal);
        shown = qobject_cast<TfmCheckVersion*>(window);
        ASSERT_TRUE(shown);
        fields = {shown->pFile, shown->pUser, shown->pObjects};
        automatic = shown->pAuto;
        QEventLoop wait;
        QObject::connect(shown, &shell::ToolWindow::closed, &wait, &QEventLoop::quit);
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        window->show();
        wait.exec();
        // If the window deleted itself when it closed, the QPointer is null and the type field is
        // not read.
        if (shown)
            typesUsed = shown->findChild<QLineEdit*>("edType")->text();
        delete shown.data();
    }
    void tbErrorsClick() override {}
    QPointer<TfmCheckVersion> shown;
    QStringList fields;
    QString typesUsed;
    bool automatic = false;

private:
    MainContext& context_;
};

TEST_F(CheckVersion, BatchVersionFillsTheWindow)
{
    // The window class is registered so the batch command can create it; the test unregisters it
    // at the end.
    shell::registerWindowClass<TfmCheckVersion>();
    const QString windowsPath = "C:\\VER\\CV";
    ASSERT_TRUE(platform::writeTextLines(windowsPath + ".VER", {"PACKAGE#PCK_A#V01.02#x#", ""}));
    VersionHost host(*main);
    // The command's arguments are file, owner and types. The window receives the file name with
    // ".VER" appended and runs in automatic mode.
    shell::BatchCall call(host, shell::splitCommand("VERSION C:\\VER\\CV CV PACKAGE"), 1);
    TfmCheckVersion::batchVersion(call);
    EXPECT_EQ(host.fields, (QStringList{"C:\\VER\\CV.VER", "CV", "PACKAGE"}));
    EXPECT_TRUE(host.automatic);
    EXPECT_TRUE(main->VersionOK) << "a trailing blank line does not fail the check";

    main->VersionOK = false;  // as the main window clears it before the command
    shell::BatchCall noTypes(host, shell::splitCommand("VERSION C:\\VER\\CV CV"), 1);
    TfmCheckVersion::batchVersion(noTypes);
    // Without a types argument the window gets "ALL", and its type field then shows the full list.
    EXPECT_EQ(host.fields[2], "ALL");
    EXPECT_EQ(host.typesUsed, kAll) << "ALL: the window's type list";
    // The file lists only PCK_A's package, so every other marked object differs.
    EXPECT_FALSE(main->VersionOK) << "the other marked objects differ";
    shell::registerWindowClass("TfmCheckVersion", nullptr);
}

}  // namespace
