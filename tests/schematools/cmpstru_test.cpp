// The structure comparison window against the simulated server: a snapshot of the demo
// schema through a file and back, a changed column found, the empty-text messages, the
// grid and its memo, the printed list, the batch command.
#include "schematools/cmpstru.h"

#include "platform/editor.h"
#include "platform/finddialog.h"
#include "platform/replacedialog.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "schematools/Report.h"
#include "shell/batch.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

using platform::mr::OK;

namespace {

// Fixture for the structure comparison window. It adds helpers that fill the create page, take a
// snapshot and read saved files.
class CmpStru : public testsupport::WindowTest {
protected:
    // Takes the snapshot of the create page's fields; false on a failure or a timeout.
    static bool takeSnapshot(TfmCmpStru* w)
    {
        // The result arrives through the snapshotTaken signal. The connection is made before the
        // click, so a result sent during btCreateClick still sets ok.
        bool ok = false;
        QEventLoop wait;
        QObject::connect(w, &TfmCmpStru::snapshotTaken, &wait, [&](bool result) {
            ok = result;
            wait.quit();
        });
        // Bounds the wait at 30 seconds; on a timeout ok stays false.
        QTimer::singleShot(30000, &wait, &QEventLoop::quit);
        w->btCreateClick();
        wait.exec();
        return ok;
    }
    // Opens a fresh window, fills owner, name pattern and object type, and takes the snapshot. A
    // failed snapshot is recorded but the window is still returned.
    TfmCmpStru* snapshotOf(const QString& user, const QString& name, const QString& type = "TABLE")
    {
        auto* w = open<TfmCmpStru>();
        part<QLineEdit>(w, "edUser")->setText(user);
        part<QLineEdit>(w, "edName")->setText(name);
        part<QComboBox>(w, "cbType")->setCurrentText(type);
        EXPECT_TRUE(takeSnapshot(w));
        return w;
    }
    // Returns empty bytes when the file cannot be opened.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(CmpStru, StartsWithThePagesHidden)
{
    auto* w = open<TfmCmpStru>();
    EXPECT_EQ(w->windowTitle(), "Compare structure  (SYSTEM@sim:memory)");
    // The page stack starts hidden, and neither save button is enabled before there is something
    // to save.
    EXPECT_TRUE(part<QStackedWidget>(w, "pcPages")->isHidden());
    EXPECT_EQ(part<QLineEdit>(w, "edUser")->text(), "SYSTEM");
    EXPECT_EQ(part<QComboBox>(w, "cbType")->currentText(), "TABLE");
    EXPECT_EQ(part<QComboBox>(w, "cbType")->count(), 9);
    EXPECT_FALSE(part<QPushButton>(w, "btSaveDiff")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(w, "spSave")->isEnabled());
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->horizontalHeaderItem(2)->text(), "SOURCE   -->  ORIGINAL");
    // Showing a page makes the stack visible and sets the kind label to that page's title.
    w->showPage(TfmCmpStru::ComparePage);
    EXPECT_FALSE(part<QStackedWidget>(w, "pcPages")->isHidden());
    EXPECT_EQ(part<QLabel>(w, "laKind")->text(), "COMPARE STRUCTURE");
}

// With the pages hidden the toolbar stays under the menu, not in the middle.
TEST_F(CmpStru, TheToolbarStaysAtTheTopWithThePagesHidden)
{
    auto* w = open<TfmCmpStru>();
    w->resize(760, 560);
    w->show();
    // Events are processed so the layout is applied before the toolbar button's position is
    // measured.
    QCoreApplication::processEvents();
    auto* first = w->findChild<QWidget*>("tbOpenOriginal");
    ASSERT_NE(first, nullptr);
    const int top = first->mapTo(w, QPoint(0, 0)).y();
    EXPECT_LT(top, 80) << top;
    w->showPage(TfmCmpStru::ComparePage);
    QCoreApplication::processEvents();
    // The button's y position in window coordinates must not move when the pages appear, and the
    // pages take the room below it.
    EXPECT_EQ(first->mapTo(w, QPoint(0, 0)).y(), top);
    EXPECT_GT(part<QStackedWidget>(w, "pcPages")->height(), 300) << "the pages take the room";
}

TEST_F(CmpStru, EachEditorsFindAndReplaceButtonsOpenTheEditorsDialogs)
{
    auto* w = open<TfmCmpStru>();
    w->showPage(TfmCmpStru::ComparePage);
    // The suffixes S and D name the buttons of the source editor and the destination editor. Each
    // editor's find dialog must appear as that editor's child.
    for (const auto& [suffix, editor] : {std::pair{QString("S"), part<platform::Editor>(w, "meSource")}, std::pair{QString("D"), part<platform::Editor>(w, "meDest")}}) {
        w->findChild<QToolButton*>("tbFind" + suffix)->click();
        auto* find = editor->findChild<platform::FindDialog*>();
        ASSERT_NE(find, nullptr) << suffix.toStdString();
        EXPECT_TRUE(find->isVisible());
        w->findChild<QToolButton*>("tbReplace" + suffix)->click();
        auto* replace = editor->findChild<platform::ReplaceDialog*>();
        ASSERT_NE(replace, nullptr) << suffix.toStdString();
        // The replace dialog must be bound to the same editor whose button was clicked.
        EXPECT_EQ(replace->editor(), editor);
    }
}

TEST_F(CmpStru, SlovenianTexts)
{
    // The language is set before the window opens, so the window's texts come out in the Slovenian
    // set shown.
    main->currLanguage = "SLO";
    auto* w = open<TfmCmpStru>();
    EXPECT_TRUE(w->windowTitle().startsWith("Primerjanje struktur"));
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->horizontalHeaderItem(2)->text(), "NEPRAVILNO   -->  PRAVILNO");
    EXPECT_EQ(part<QPushButton>(w, "btSaveDiff")->text(), "Shrani razlike");
    w->showPage(TfmCmpStru::CreatePage);
    EXPECT_EQ(part<QLabel>(w, "laKind")->text(), "KREIRAJ PRIMERJALNO SHEMO");
}

// The demo schema's tables: a snapshot saved with CR LF, loaded as reference and as
// current, equal; after a column changed, exactly that column differs.
TEST_F(CmpStru, ASnapshotRoundTripsThroughAFileAndFindsAChangedColumn)
{
    // Snapshot of all VLMR tables; the "%" name matches every name.
    auto* w = snapshotOf("VLMR", "%");
    const QStringList lines = testsupport::WindowTest::memoLines(part<QPlainTextEdit>(w, "meTemp"));
    ASSERT_GT(lines.size(), 20);
    // A block header has the form ###TYPE#NAME#, and the snapshot ends with the ###END## line.
    EXPECT_TRUE(lines.contains("###TABLE#PR107PAR#"));
    EXPECT_EQ(lines.last(), "###END##");
    EXPECT_TRUE(part<QPushButton>(w, "spSave")->isEnabled());

    const QString ref = dataDir() + "/cmp/ref.sfg";
    {
        // The scripted answer gives ref as the path chosen in the save dialog, and shown() records
        // the filter that dialog offered.
        testsupport::ScriptedMessages answers{ref};
        w->showPage(TfmCmpStru::CreatePage);
        ASSERT_TRUE(w->spSaveClick());
        EXPECT_EQ(answers.shown()[0].filter, "SFG|*.sfg");
    }
    // After saving, the pages are hidden again and spSave is disabled until the next snapshot.
    EXPECT_TRUE(part<QStackedWidget>(w, "pcPages")->isHidden());
    EXPECT_FALSE(part<QPushButton>(w, "spSave")->isEnabled());
    // The file holds the memo lines joined by CR LF, with one CR LF after the last line, encoded
    // as UTF-8.
    EXPECT_EQ(bytesOf(ref), (lines.join("\r\n") + "\r\n").toUtf8());
    // The folder of the saved file is remembered as the start folder for the next dialog.
    EXPECT_EQ(main->CurrentCheckInitDir, dataDir() + "/cmp");

    {
        // Answers are used in order: ref for the source dialog, ref for the destination dialog,
        // then OK for the message box.
        testsupport::ScriptedMessages answers{ref, ref, OK};
        ASSERT_TRUE(w->loadSource());
        ASSERT_TRUE(w->loadDest());
        // The file field shows only the file name, not its folder.
        EXPECT_EQ(part<QLineEdit>(w, "edFileSource")->text(), "ref.sfg");
        w->btCompareClick();
        EXPECT_EQ(answers.texts().last(), "SHEMAS ARE EQUAL");
    }
    // Equal snapshots leave the difference count at zero and the difference flag false.
    EXPECT_EQ(w->stNapak, 0);
    EXPECT_FALSE(w->pNapake);

    // The table changes on the server, so a new snapshot taken with type ALL differs from the
    // reference in exactly that column.
    sql("alter table VLMR.PR107PAR modify (VAL1_107 varchar2(300))");
    part<QComboBox>(w, "cbType")->setCurrentText("ALL");
    ASSERT_TRUE(takeSnapshot(w));
    const QString cur = dataDir() + "/cmp/cur.sfg";
    {
        // Only the destination is reloaded; the source stays the reference file.
        testsupport::ScriptedMessages answers{cur, cur};
        ASSERT_TRUE(w->spSaveClick());
        ASSERT_TRUE(w->loadDest());
    }
    w->btCompareClick();
    ASSERT_EQ(w->stNapak, 1);
    // The entry holds the type, the name, and the reference line then the current line, joined by
    // "  -->  ".
    EXPECT_EQ(w->bError[0], (cmpstru::tipError{"TABLE", "PR107PAR", "VAL1_107 VARCHAR2(200)  -->  VAL1_107 VARCHAR2(300)"}));
    EXPECT_TRUE(w->pNapake);
    EXPECT_TRUE(part<QPushButton>(w, "btSaveDiff")->isEnabled());
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->item(0, 1)->text(), "PR107PAR");

    // These heading lines come first in the saved difference file.
    main->meVhod = {"ACME", "Ljubljana"};
    const QString dfr = dataDir() + "/cmp/x.dfr";
    {
        testsupport::ScriptedMessages answers{dfr};
        ASSERT_TRUE(w->btSaveDiffClick());
        EXPECT_EQ(answers.shown()[0].filter, "DFR|*.dfr");
    }
    // Difference file: the heading lines, then "TYPE NAME  " and each difference line indented by
    // six blanks, every line ending in CR LF.
    EXPECT_EQ(bytesOf(dfr), "ACME\r\nLjubljana\r\nTABLE PR107PAR  \r\n      VAL1_107 VARCHAR2(200)  -->  VAL1_107 VARCHAR2(300)\r\n");
    // Saving the differences disables their save button again.
    EXPECT_FALSE(part<QPushButton>(w, "btSaveDiff")->isEnabled());
}

TEST_F(CmpStru, EmptyTextsAreNotCompared)
{
    auto* w = open<TfmCmpStru>();
    testsupport::ScriptedMessages answers{OK, OK};
    w->btCompareClick();
    part<platform::Editor>(w, "meDest")->setText("###TABLE#T#\nA NUMBER\n###END##\n");
    w->btCompareClick();
    // With both texts empty the destination is reported first. Once the destination has text, the
    // empty source is reported, and nothing is compared either time.
    EXPECT_EQ(answers.texts(), (QStringList{"DESTINATION IS EMPTY", "SOURCE IS EMPTY"}));
    EXPECT_EQ(w->stNapak, 0);
}

// The editors' texts are compared, edits included; the grid shows the first line of a
// difference and the memo all of it.
TEST_F(CmpStru, TheGridShowsTheFirstLineAndTheMemoTheWhole)
{
    auto* w = open<TfmCmpStru>();
    // The source has CR LF and the destination LF. Table T has a changed column A and two columns
    // B and C that the destination lacks; table U has one changed column.
    part<platform::Editor>(w, "meSource")->setText("###TABLE#T#\r\nA NUMBER\r\nB NUMBER\r\nC DATE\r\n###TABLE#U#\r\nX NUMBER\r\n###END##\r\n");
    part<platform::Editor>(w, "meDest")->setText("###TABLE#T#\nA NUMBER(5)\n###TABLE#U#\nX NUMBER(3)\n###END##\n");
    w->btCompareClick();
    ASSERT_EQ(w->stNapak, 2);
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->rowCount(), 2);
    // The grid shows the first line of an entry, with " ....." added when the entry has more
    // lines.
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->item(0, 2)->text(), "A NUMBER  -->  A NUMBER(5) .....");
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->item(1, 2)->text(), "X NUMBER  -->  X NUMBER(3)");
    part<QTableWidget>(w, "sgError")->setCurrentCell(0, 1);
    // Selecting a grid row fills the memo with that entry's whole text, its lines broken by LF.
    EXPECT_EQ(part<QPlainTextEdit>(w, "meError")->toPlainText(), "A NUMBER  -->  A NUMBER(5)\nB  DOES NOT EXISTS\nC  DOES NOT EXISTS");
    part<QTableWidget>(w, "sgError")->setCurrentCell(1, 1);
    EXPECT_EQ(part<QPlainTextEdit>(w, "meError")->toPlainText(), "X NUMBER  -->  X NUMBER(3)");

    main->meVhod = {"ACME"};
    testsupport::ScriptedMessages answers{OK};
    w->btPrintClick();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::Preview);
    EXPECT_EQ(answers.shown()[0].caption, "DIFFRENCES");
    // The printed list is shown as a preview with the heading lines first, then each entry laid
    // out as in the difference file. Its lines are joined by LF with none after the last.
    EXPECT_EQ(answers.shown()[0].text, "ACME\nTABLE T  \n      A NUMBER  -->  A NUMBER(5)\n      B  DOES NOT EXISTS\n"
                                       "      C  DOES NOT EXISTS\nTABLE U  \n      X NUMBER  -->  X NUMBER(3)");
}

TEST_F(CmpStru, TheReportRunsOverPages)
{
    TfmReport report;
    for (int i = 0; i < 300; ++i)
        report.qrText << QString("TABLE T%1  ").arg(i) << "      DOES NOT EXISTS";
    // 600 text lines of 300 missing tables; qrRazlike builds a report with the page header and the
    // two column headers checked next.
    const platform::Report r = report.qrRazlike();
    EXPECT_EQ(r.pageHeader, "Razlike ");
    EXPECT_EQ(r.columnHeaders, (QStringList{"Source", "Destination"}));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dataDir() + "/diff.pdf");
    const int pages = platform::printReport(r, printer);
    EXPECT_GE(pages, 5);
    // printReport returns the page count. The PDF must hold that many "/Type /Page" page objects,
    // and the newline in the search keeps "/Type /Pages" from counting.
    EXPECT_EQ(bytesOf(dataDir() + "/diff.pdf").count("/Type /Page\n"), pages);
}

TEST_F(CmpStru, MoreThan500DifferencesStopTheComparison)
{
    auto* w = open<TfmCmpStru>();
    QString reference;
    // 600 tables, none of them in the destination, give one difference each.
    for (int i = 1; i <= 600; ++i)
        reference += QString("###TABLE#T%1#\nA NUMBER\n").arg(i);
    part<platform::Editor>(w, "meSource")->setText(reference);
    part<platform::Editor>(w, "meDest")->setText("###END##\n");
    testsupport::ScriptedMessages answers{OK};
    w->btCompareClick();
    // The comparison stops at 500 differences and shows one message. The grid holds the 500 found,
    // and they can still be saved.
    EXPECT_EQ(answers.texts(), QStringList{"MORE THAN 500 ERRORS"});
    EXPECT_EQ(w->stNapak, 500);
    EXPECT_EQ(part<QTableWidget>(w, "sgError")->rowCount(), 500);
    EXPECT_TRUE(part<QPushButton>(w, "btSaveDiff")->isEnabled());
}

// Batch host for the batch test. It gives the window the test's main context and shows it modally,
// waiting until the window is destroyed or 30 seconds pass.
class CompareHost : public shell::BatchHost {
public:
    explicit CompareHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        EXPECT_EQ(how, shell::Shown::Modal);
        // QPointer becomes null when the window is deleted, so closed tells a closed window apart
        // from a timeout.
        QPointer<QWidget> shown = window;
        QEventLoop wait;
        // Connected before show, so a window that closes as soon as it is shown still ends the
        // wait.
        QObject::connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
        QTimer::singleShot(30000, &wait, &QEventLoop::quit);
        window->show();
        wait.exec();
        closed = shown.isNull();
    }
    void tbErrorsClick() override {}
    bool closed = false;

private:
    MainContext& context_;
};

// The batch command: the current snapshot of VLMR's tables is written to p2, the
// differences from the reference p1 to the DF file beside p3; the window closes.
TEST_F(CmpStru, BatchCompareWritesTheSnapshotAndTheDifferences)
{
    // Registers the window class so the batch command can create it; the last line of the test
    // removes it again with a null entry.
    shell::registerWindowClass<TfmCmpStru>();
    // Reference: PR107PAR with one column of another size and one extra column, plus a table
    // NO_SUCH that the server lacks.
    ASSERT_TRUE(platform::writeTextLines(platform::localPathForWrite("C:\\CMP\\REF.SFG"),
                                         {"###TABLE#PR107PAR#", "ATTR_007 VARCHAR2(40) NOT NULL", "VAL1_107 VARCHAR2(100)",
                                          "GONE_107 NUMBER", "###TABLE#NO_SUCH#", "A NUMBER", "###END##"}));
    CompareHost host(*main);
    // The command's arguments are the reference file, the file for the current snapshot and the
    // file beside which the differences are written.
    shell::BatchCall call(host, shell::splitCommand("COMPARE C:\\CMP\\REF.SFG C:\\CMP\\CUR.SFG C:\\CMP\\X.TXT"), 1);
    TfmCmpStru::batchCompare(call);
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(call.keepsProgramOpen());
    const auto current = platform::readTextLines(dataDir() + "/drives/c/cmp/CUR.SFG");
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->contains("###TABLE#PR107PAR#"));
    // The difference file's name carries the value read from this row, between "DF" and "!.txt".
    const QString number = rowsOf("select val1_107 from vlmr.pr107par where attr_007 = 'aiOrganizationBPI'").value(0).value(0);
    const auto differences = platform::readTextLines(dataDir() + "/drives/c/cmp/DF" + number + "!.txt");
    ASSERT_TRUE(differences) << number.toStdString();
    // Past the heading lines come the entries: the changed size, the extra column and the missing
    // table.
    EXPECT_EQ(differences->mid(main->meVhod.size()),
              (QStringList{"TABLE PR107PAR  ", "      VAL1_107 VARCHAR2(100)  -->  VAL1_107 VARCHAR2(200)",
                           "      GONE_107  DOES NOT EXISTS", "TABLE NO_SUCH  ", "      DOES NOT EXISTS"}));

    // A reference that cannot be read: the window closes, the program stays open.
    shell::BatchCall missing(host, shell::splitCommand("COMPARE C:\\CMP\\NONE.SFG C:\\CMP\\CUR2.SFG"), 1);
    // A reference that cannot be read still closes the window, but the program is asked to stay
    // open.
    TfmCmpStru::batchCompare(missing);
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(missing.keepsProgramOpen());
    shell::registerWindowClass("TfmCmpStru", nullptr);
}

}  // namespace
