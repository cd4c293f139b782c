// The activity log viewer against the simulated server: a month's log with multi-line
// entries read in pieces, an empty piece that ends the reading, a log that cannot be
// read, a server error, the saved list and the batch command SHOWLOG.
#include "admin/zaqiLog.h"

#include <QComboBox>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/textfile.h"
#include "shell/toolwindows.h"
#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// A package body of the log function that hands out fixed pieces, one per call.
QString piecesBody(const QStringList& pieces)
{
    QString cases;
    // Each piece is a PL/SQL expression inserted as it stands; numbering starts at 1 because n is
    // raised before the CASE is evaluated.
    for (int i = 0; i < pieces.size(); ++i)
        cases += QStringLiteral(" WHEN %1 THEN %2").arg(i + 1).arg(pieces[i]);
    // The package variable n counts calls within the session, so with pieces {"'a'", "'b'"} the
    // CASE becomes WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'END'. The first call returns a, the
    // second b, and every later one END. The function ignores its parameters, so any kind and
    // month get the same pieces.
    return QStringLiteral(
               "CREATE OR REPLACE PACKAGE BODY vlmr.pckOsnUtil IS\n  n INTEGER := 0;\n"
               "  FUNCTION getPot RETURN VARCHAR2 IS BEGIN RETURN '/var/log/vlmr'; END;\n"
               "  FUNCTION ZAQI_showLog(p_leto VARCHAR2, p_mesec VARCHAR2, p_tip VARCHAR2, p_flt VARCHAR2, p_cas NUMBER) "
               "RETURN VARCHAR2 IS\n  BEGIN\n    n := n + 1;\n    RETURN CASE n%1 ELSE 'END' END;\n  END;\nEND;")
        .arg(cases);
}

class ZaqiLog : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Set before any window opens: the blanks around kinds and the empty item between the
        // commas are dropped. That leaves LONG, APP and SHORT, which the first test checks as
        // three kinds with APP second.
        main->currShowLogType = QStringLiteral(" LONG, APP,,SHORT ");
    }
    // Writes the log file of a kind and month into the server's log directory; each line
    // is a PL/SQL expression.
    void writeLog(const QString& name, const QStringList& lines)
    {
        // The file is named kind_yyyymm.log, as APP_201503.log, and opened for writing with a line
        // size of 32767, so a 2500-character line fits; literal text needs its own quotes, as in
        // "'first line'".
        QString block = QStringLiteral("declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', '%1', 'W', 32767);")
                            .arg(name);
        for (const QString& l : lines)
            block += QStringLiteral(" utl_file.put_line(f, %1);").arg(l);
        sql(block + QStringLiteral(" utl_file.fclose(f); end;"));
    }
    TfmZaqiLog& open()
    {
        // Every helper below works on the window field, so a test calls open before readMonth,
        // refresh, grid or description.
        window = WindowTest::open<TfmZaqiLog>();
        window->show();
        return *window;
    }
    void readMonth(const char* kind, const char* year, const char* month)
    {
        part<QComboBox>(window, "cbKind")->setCurrentText(QLatin1String(kind));
        part<QLineEdit>(window, "edYear")->setText(QLatin1String(year));
        part<QLineEdit>(window, "edMonth")->setText(QLatin1String(month));
        refresh();
    }
    void refresh()
    {
        part<QPushButton>(window, "btRefresh")->click();
        // The read ends some time after the click; this waits, up to 20 seconds, until the window
        // no longer reports reading, so the checks that follow see the finished grid.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isReading(); }, 20000));
    }
    // "date|user|action" of each grid row.
    QStringList grid() const
    {
        QStringList rows;
        const auto* g = part<QTableWidget>(window, "sgPrikaz");
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            // Only the first three columns are read; a cell without an item reads as empty, so a
            // blank row gives "||".
            for (int c = 0; c < 3; ++c)
                cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
            rows << cells.join(u'|');
        }
        return rows;
    }
    QString description() const { return part<QPlainTextEdit>(window, "meOpis")->toPlainText(); }
    // Each test calls statements() just before the action whose server calls it counts.
    int calls() { return int(statements().filter(QStringLiteral("ZAQI_showLog")).size()); }

    TfmZaqiLog* window = nullptr;
};

TEST_F(ZaqiLog, ReadsAMonthWithMultiLineEntriesInPieces)
{
    // A description line of 2500 characters: the server hands out pieces of 2000, so
    // the entries go on from one piece into the next.
    writeLog("APP_201503.log", {"'log of March'", "'##05 10:15/USER1/LOGIN/'", "'first line'", "'second line'",
                                "'##06 08:00/USER2/IMPORT/'", "rpad('d', 2500, 'd')", "'after the long line'",
                                "'##28 23:59/USER3/LOGOUT/'", "'last line'"});
    TfmZaqiLog& w = open();
    EXPECT_EQ(w.windowTitle(), "Show VELMORA Log File     pot: /VAR/LOG/VLMR");
    EXPECT_EQ(part<QComboBox>(&w, "cbKind")->count(), 3);
    EXPECT_EQ(part<QComboBox>(&w, "cbKind")->itemText(1), "APP");
    statements();
    readMonth("APP", "2015", "03");
    // The file comes to about 2650 characters, more than one piece of 2000 and less than two, so
    // the read takes two pieces and one call that answers END.
    EXPECT_EQ(calls(), 3) << "two pieces and END";
    // Rows come newest first. The date joins the day and time of the entry line with the month and
    // year typed in the fields, as " dd.mm.yyyy  hh:mm", and user and action each get two leading
    // blanks.
    EXPECT_EQ(grid(), (QStringList{" 28.03.2015  23:59|  USER3|  LOGOUT", " 06.03.2015  08:00|  USER2|  IMPORT",
                                   " 05.03.2015  10:15|  USER1|  LOGIN"}));
    // The newest entry is chosen, with its last line.
    EXPECT_EQ(description(), "last line\n");
    // Choosing a row shows its description with every line ended by a line break; the
    // 2500-character line comes back whole.
    part<QTableWidget>(window, "sgPrikaz")->selectRow(1);
    EXPECT_EQ(description(), QString(2500, u'd') + "\nafter the long line\n");
    part<QTableWidget>(window, "sgPrikaz")->selectRow(2);
    EXPECT_EQ(description(), "first line\nsecond line\n");

    // A filter the server applies; the duration field keeps integers only.
    part<QLineEdit>(window, "edFilter")->setText(QStringLiteral("USER2"));
    part<QLineEdit>(window, "edTraja")->setText(QStringLiteral("5 min"));
    refresh();
    // Text that is not an integer is replaced by 0 when the read starts.
    EXPECT_EQ(part<QLineEdit>(window, "edTraja")->text(), "0");
    EXPECT_EQ(grid(), QStringList{" 06.03.2015  08:00|  USER2|  IMPORT"});

    // A month without a log: the message; the list stays.
    {
        // One scripted answer closes the message the unreadable month brings, so the read does not
        // wait on a person.
        ScriptedMessages answers{1};
        readMonth("APP", "2015", "04");
        EXPECT_EQ(answers.texts(),
                  QStringList{"Check existence of file ! (PR107PAR-LogDirPath  or in INITxxx.ORA : UTL_FILE_DIR=xxxxx "});
    }
    EXPECT_EQ(grid(), QStringList{" 06.03.2015  08:00|  USER2|  IMPORT"});
}

TEST_F(ZaqiLog, AnEmptyPieceEndsTheReading)
{
    // An entry split between two pieces, a last line without a line end, then an empty
    // piece (NULL): what follows it is never asked for.
    sql(piecesBody({"'log' || chr(13) || chr(10) || '##05 10:15/USER1/LO'", "'GIN/' || chr(13) || chr(10) || 'only line'",
                    "''", "'##06 11:00/USER2/LOGOUT/'"}));
    open();
    statements();
    readMonth("LONG", "2015", "03");
    // Two pieces and the empty third; the fourth is never asked for, so the USER2 entry in it
    // never appears.
    EXPECT_EQ(calls(), 3);
    // The entry line split as USER1/LO and GIN/ across two pieces is joined before it is cut into
    // parts, and 'only line' counts although no line break follows it.
    EXPECT_EQ(grid(), QStringList{" 05.03.2015  10:15|  USER1|  LOGIN"});
    EXPECT_EQ(description(), "only line\n");
}

TEST_F(ZaqiLog, AnEmptyMonthShowsOneBlankRow)
{
    writeLog("LONG_201502.log", {"'no entries here'"});
    open();
    readMonth("LONG", "2015", "02");
    // A text without any entry line still leaves one row with all three cells empty, and no
    // description.
    EXPECT_EQ(grid(), QStringList{"||"});
    EXPECT_EQ(description(), "");
}

TEST_F(ZaqiLog, AServerErrorIsShownWithItsMessage)
{
    sql(QStringLiteral(
        "CREATE OR REPLACE PACKAGE BODY vlmr.pckOsnUtil IS\n"
        "  FUNCTION getPot RETURN VARCHAR2 IS BEGIN RETURN '/var/log/vlmr'; END;\n"
        "  FUNCTION ZAQI_showLog(p_leto VARCHAR2, p_mesec VARCHAR2, p_tip VARCHAR2, p_flt VARCHAR2, p_cas NUMBER) "
        "RETURN VARCHAR2 IS\n  BEGIN\n    raise_application_error(-20001, 'log broken');\n  END;\nEND;"));
    open();
    ScriptedMessages answers{1};
    refresh();
    ASSERT_EQ(answers.texts().size(), 1);
    // The message starts with the server's own error text; more may follow it.
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-20001: log broken")) << answers.texts()[0].toStdString();
    // After the failure the window is no longer reading and the refresh button works again, so
    // another read can start.
    EXPECT_FALSE(window->isReading());
    EXPECT_TRUE(part<QPushButton>(window, "btRefresh")->isEnabled());
}

TEST_F(ZaqiLog, SavesTheListAsTabSeparatedText)
{
    // The '' line writes an empty line into the USER1 description after first.
    writeLog("APP_201503.log",
             {"'##05 10:15/USER1/LOGIN/'", "'first'", "''", "'##06 11:00/USER2/LOGOUT/'", "'second'"});
    open();
    readMonth("APP", "2015", "03");
    const QString path = dataDir() + QStringLiteral("/log.txt");
    {
        // The scripted answer gives the save dialog this path as the chosen file.
        ScriptedMessages answers{path};
        part<QPushButton>(window, "btSave")->click();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::SaveFile);
        EXPECT_EQ(answers.shown()[0].defaultExt, "txt");
    }
    // Headings, then each row tab-separated with its description lines below it, each behind a
    // tab; the empty line after first is not written.
    EXPECT_EQ(platform::readTextLines(path).value_or(QStringList{"unreadable"}),
              (QStringList{"Date\tUser\tAction", " 06.03.2015  11:00\t  USER2\t  LOGOUT", "\tsecond",
                           " 05.03.2015  10:15\t  USER1\t  LOGIN", "\tfirst"}));
    // Removed first so that its absence after the cancelled dialog shows nothing was written.
    QFile::remove(path);
    {
        ScriptedMessages answers{platform::Answer::cancelled()};
        part<QPushButton>(window, "btSave")->click();
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ZaqiLog, SlovenianTexts)
{
    // Language and shared texts are set before the window opens, and the opened window then shows
    // the Slovenian title, column heading and message text.
    main->currLanguage = QStringLiteral("SLO");
    main->setSharedTexts();
    TfmZaqiLog& w = open();
    EXPECT_EQ(w.windowTitle(), "Prikaži ZAQILOG datoteko     pot: /VAR/LOG/VLMR");
    EXPECT_EQ(part<QTableWidget>(window, "sgPrikaz")->horizontalHeaderItem(2)->text(), "Akcija");
    EXPECT_EQ(part<QPushButton>(window, "btExit")->text(), main->nizExit);
    EXPECT_TRUE(w.nizDecrease.startsWith("Preveri obstoj datoteke"));
}

// SHOWLOG: the window on the kind, reading once by itself; it stays open.
class ShowLogHost : public shell::BatchHost {
public:
    explicit ShowLogHost(MainContext& context) : context_(context) {}
    MainContext& batchContext() override { return context_; }
    void showBatchWindow(QWidget* window, shell::Shown how) override
    {
        // SHOWLOG has to show its window modally.
        EXPECT_EQ(how, shell::Shown::Modal);
        shown = qobject_cast<TfmZaqiLog*>(window);
        QEventLoop wait;
        // The loop ends 200 ms after the window signals that its read ended; the wait object as
        // context ties the connection to the loop's life.
        QObject::connect(shown, &TfmZaqiLog::readingEnded, &wait, [&wait] { QTimer::singleShot(200, &wait, &QEventLoop::quit); });
        // A cap of 15 seconds, so a read that never ends cannot hang the test.
        QTimer::singleShot(15000, &wait, &QEventLoop::quit);
        window->show();
        wait.exec();
    }
    void tbErrorsClick() override {}
    // The QPointer turns null if the window is destroyed; the test asserts it is set before using
    // it.
    QPointer<TfmZaqiLog> shown;

private:
    MainContext& context_;
};

TEST_F(ZaqiLog, BatchShowLog)
{
    const QDate today = QDate::currentDate();
    // SHOWLOG reads the current month, so the file is named after today with the month padded to
    // two digits, as SHORT_201503.log in March 2015.
    writeLog(QStringLiteral("SHORT_%1%2.log").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0')),
             {"'##01 00:05/BATCH/RUN/'", "'by the batch'"});
    // Registered so the batch command can create the window by its class; the registration is
    // removed at the end so later tests do not find it.
    shell::registerWindowClass<TfmZaqiLog>();
    ShowLogHost host(*main);
    shell::BatchCall call(host, shell::splitCommand("SHOWLOG SHORT"), 1);
    TfmZaqiLog::batchShowLog(call);
    ASSERT_TRUE(host.shown);
    window = host.shown;
    EXPECT_TRUE(window->isVisible()) << "it stays open";
    // The automatic read ran once inside the batch call; with autoStart cleared, activating the
    // window again starts none, which the zero count below confirms.
    EXPECT_FALSE(window->autoStart);
    EXPECT_EQ(part<QComboBox>(window, "cbKind")->currentText(), "SHORT");
    EXPECT_EQ(grid(), QStringList{QStringLiteral(" 01.%1.%2  00:05|  BATCH|  RUN")
                                      .arg(today.month(), 2, 10, QLatin1Char('0'))
                                      .arg(today.year())});
    // A later activation reads nothing by itself.
    statements();
    window->activateWindow();
    QTest::qWait(50);
    EXPECT_EQ(calls(), 0);
    delete window;
    shell::registerWindowClass("TfmZaqiLog", nullptr);
}

}  // namespace
