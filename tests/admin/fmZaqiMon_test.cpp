// The monitor window: its first run on the five-minute mark, its filters (as binds) and
// its pages against the simulated server.
#include "admin/fmZaqiMon.h"
#include "admin/jobpanel.h"
#include "admin/fmzaqimonlogic.h"
#include "oracle/oracledataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "shell/navigator.h"
#include "support/scriptedmessages.h"

namespace {

using admin::monitor::startTime;
using testsupport::ScriptedMessages;

// Adds to the job fixture what the monitor tests share: open() must run first, because control()
// and press() find parts inside the stored window pointer, and column() reads a dataset field by
// field.
class ZaqiMonitor : public jobtest::JobFixture {
protected:
    TfmZaqiMonitor& open()
    {
        // The pointer is kept in the fixture so later helpers and lambdas reach the same window
        // without it being passed around.
        window = WindowTest::open<TfmZaqiMonitor>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));  // the job's and the parameters' rows, read on the worker
        return *window;
    }
    // A button or radio button pressed, and its read ended.
    template <class T>
    void press(const char* name)
    {
        // The wait after the click matters: without it the next assertion would read the dataset
        // before the worker has refreshed it.
        control<T>(name)->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    template <class T>
    T* control(const char* name) const
    {
        return part<T>(window, name);
    }
    QStringList column(OracleDataSet* ds, const char* field)
    {
        // The column is read by moving the dataset's own cursor, so on return it stands at eof; a
        // test that needs the current record must call first() again.
        QStringList values;
        ds->first();
        while (!ds->eof()) {
            values << ds->fieldByName(QLatin1String(field)).asString();
            ds->next();
        }
        return values;
    }
    TfmZaqiMonitor* window = nullptr;
};

TEST_F(ZaqiMonitor, StartsOnTheNextFiveMinuteMark)
{
    // The start time is the next five-minute mark strictly after the given minute, so an exact
    // mark moves on: 10:55 gives 11:00, not 10:55. The rollover cases cross a day, a year, the
    // leap day of 2024 and the plain 28th of February 2023. An unreadable date gives an empty
    // string.
    const struct {
        const char *date, *hour, *minute, *expected;
    } cases[] = {
        {"10.05.2010", "10", "50", "10.05.2010 10:55"},
        {"10.05.2010", "10", "57", "10.05.2010 11:00"},
        {"10.05.2010", "10", "55", "10.05.2010 11:00"},
        {"10.05.2010", "09", "03", "10.05.2010 09:05"},
        {"10.05.2010", "23", "57", "11.05.2010 00:00"},
        {"31.12.2023", "23", "58", "01.01.2024 00:00"},
        {"28.02.2024", "23", "56", "29.02.2024 00:00"},
        {"28.02.2023", "23", "55", "01.03.2023 00:00"},
        {"garbage", "10", "50", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startTime(QLatin1String(c.date), QLatin1String(c.hour), QLatin1String(c.minute)),
                  QLatin1String(c.expected))
            << c.date << ' ' << c.hour << ':' << c.minute;
}

TEST_F(ZaqiMonitor, WarningConditionAndLongQuerySort)
{
    using admin::monitor::warningCondition;
    // The condition takes a kind ("*" for any), whether deleted rows are shown, and a date (empty
    // for none). Kind and date reach the SQL only as the binds :kind, :datum and :datumFormat.
    // With everything open the condition is the empty string.
    EXPECT_EQ(warningCondition({QStringLiteral("*"), false, {}}), "where deleted='N'");
    EXPECT_EQ(warningCondition({QStringLiteral("*"), true, {}}), "");
    EXPECT_EQ(warningCondition({QStringLiteral("TS_FREESPACE"), false, QStringLiteral("1.5.2010")}),
              "where messType=:kind and deleted='N' and writeDate>=to_date(:datum,:datumFormat)");
    EXPECT_EQ(warningCondition({QStringLiteral("*"), true, QStringLiteral("1.5.2010")}),
              "where writeDate>=to_date(:datum,:datumFormat)");
    // Each radio index 0 to 4 maps to an order-by clause; index 0 sorts by the query text itself.
    const char* sorts[] = {"QU", "executions desc", "rowsPerExec desc", "BufferGets desc", "RowsProcessed desc"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(admin::monitor::longQuerySort(i), QLatin1String(sorts[i]));
}

TEST_F(ZaqiMonitor, OpensOnTheSettingsWithItsJobAndParameters)
{
    connect(QStringLiteral("SYSTEM"));
    TfmZaqiMonitor& w = open();
    EXPECT_EQ(w.windowTitle(), "ZaqiMon");
    // The window opens on the settings page, with the parameter fields filled from the seeded
    // zmon_param row.
    EXPECT_EQ(control<QTabWidget>("pcMain")->currentWidget()->objectName(), "tsNastavitve");
    EXPECT_TRUE(w.paJob()->job().refreshed());
    EXPECT_EQ(control<QLineEdit>("edTableSpaces")->text(), "VLMR_PR; USERS; TOOLS");
    EXPECT_EQ(control<QLineEdit>("edMalaMeja")->text(), "20");
}

// Started at 10:50 of the server's clock: the first run at 10:55, every five minutes;
// a second Start submits nothing.
TEST_F(ZaqiMonitor, StartSubmitsOneJobOnTheNextMark)
{
    connect(QStringLiteral("SYSTEM"));
    TfmZaqiMonitor& w = open();
    // The start hour is derived from the fixture's clock, 10:50, so the next mark is 10:55.
    EXPECT_EQ(w.startnaUra(), "10.05.2010 10:55");
    w.paJob()->btStart()->click();
    ASSERT_TRUE(stepsEnded(&w));
    ASSERT_EQ(jobs().size(), 1);
    EXPECT_EQ(w.paJob()->edit(QStringLiteral("NEXT_DATE"))->text(), "10.05.2010 10:55:00");
    // The interval 1/(24*12) of a day is 1/288 of 1440 minutes, which is five minutes.
    EXPECT_EQ(rows(QStringLiteral("select interval from dba_jobs")), QStringList{"sysdate+1/(24*12)"});
    {
        // The first Start disables the button, so it is enabled by hand here. The single scripted
        // answer covers the one message the second Start shows instead of submitting.
        ScriptedMessages answers{1};
        w.paJob()->btStart()->setEnabled(true);
        w.paJob()->btStart()->click();
        ASSERT_TRUE(stepsEnded(&w));
    }
    EXPECT_EQ(jobs().size(), 1);
    // Moving the server's clock to 23:57 changes the result to the next day's midnight, which
    // shows startnaUra reads the server's clock each time it is asked.
    setClock(ora::DateTime::fromParts(2010, 5, 10, 23, 57, 0));
    EXPECT_EQ(w.startnaUra(), "11.05.2010 00:00");
}

TEST_F(ZaqiMonitor, PagesListWarningsTransactionsAndLongQueries)
{
    // The deleted TRANSAKCIJE warning from 01.05 is seeded so the deleted, kind and date filters
    // each have a row to include or drop.
    asSystem(QStringLiteral("insert into zaqi_util.zmon_warning values ('TRANSAKCIJE', "
                            "to_date('01.05.2010','DD.MM.YYYY'), null, 2, 'Y', 'old, deleted')"));
    asSystem(QStringLiteral("insert into zaqi_util.zmon_trans values (42, 'VLMR', 'ana', 'plsqled', "
                            "to_date('10.05.2010 10:00','DD.MM.YYYY HH24:MI'), 'VLMR.NAROCILA, VLMR.POSTAVKE')"));
    asSystem(QStringLiteral("insert into zaqi_util.zmon_longqu (qu, executions, rowsperexec, buffergets, rowsprocessed) "
                            "values ('select * from narocila', 5, 100, 9000, 500)"));
    asSystem(QStringLiteral("insert into zaqi_util.zmon_longqu (qu, executions, rowsperexec, buffergets, rowsprocessed) "
                            "values ('update postavke set x=1', 50, 1, 300, 50)"));
    connect(QStringLiteral("SYSTEM"));
    TfmZaqiMonitor& w = open();
    // Activation starts the reading of all three pages on the worker; the wait makes their
    // datasets complete.
    w.FormActivate();
    ASSERT_TRUE(stepsEnded(&w));
    // Only TS_FREESPACE is listed here because deleted warnings stay hidden by default.
    EXPECT_EQ(column(w.quWarnings, "MESSTYPE"), QStringList{"TS_FREESPACE"});
    EXPECT_EQ(column(w.quTrans, "SID"), QStringList{"42"});
    // column() left the cursor at eof, so it is moved back to the first transaction for the memo
    // to show its tables.
    w.quTrans->first();
    EXPECT_EQ(control<QPlainTextEdit>("meTables")->toPlainText(), "VLMR.NAROCILA, VLMR.POSTAVKE");
    EXPECT_EQ(column(w.quLongQU, "EXECUTIONS"), (QStringList{"5", "50"}));
    // When a warning was written and a transaction began, to the second, whatever the
    // session's date format leaves out.
    for (const auto& [grid, date] : {std::pair{"dbgWarnings", "10.05.2010 22:05:00"}, std::pair{"dbgTrans", "10.05.2010 10:00:00"}}) {
        // Only row 0 of each grid is scanned. The check passes if any cell holds the full
        // timestamp, even though the session's DD.MM.YYYY format carries no time.
        const QAbstractItemModel* model = control<QTableView>(grid)->model();
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(0, c).data().toString();
        EXPECT_TRUE(cells.contains(QLatin1String(date))) << grid << ": " << cells.join('|').toStdString();
    }

    // Warnings: also deleted, by kind, since a date; a quote in a filter is only a value.
    control<QCheckBox>("cbTudiBrisani")->setChecked(true);
    press<QPushButton>("btRFWarnings");
    // With deleted warnings shown, the old TRANSAKCIJE row joins the list.
    EXPECT_EQ(column(w.quWarnings, "MESSTYPE"), (QStringList{"TS_FREESPACE", "TRANSAKCIJE"}));
    control<QComboBox>("cbTip")->setCurrentText(QStringLiteral("TRANSAKCIJE"));
    press<QPushButton>("btRFWarnings");
    EXPECT_EQ(column(w.quWarnings, "MESSTXT"), QStringList{"old, deleted"});
    control<QComboBox>("cbTip")->setCurrentText(QStringLiteral("*"));
    control<QLineEdit>("edOdDatuma")->setText(QStringLiteral("5.5.2010"));
    // A date of 5.5.2010 leaves out the row written on 01.05.
    press<QPushButton>("btRFWarnings");
    EXPECT_EQ(column(w.quWarnings, "MESSTYPE"), QStringList{"TS_FREESPACE"});

    // Long queries: sorted by the radio button, filtered in capitals.
    press<QRadioButton>("rbBufferGets");
    // The radio buttons sort in descending order: buffer gets 9000 before 300, then executions 50
    // before 5.
    EXPECT_EQ(column(w.quLongQU, "BUFFERGETS"), (QStringList{"9000", "300"}));
    press<QRadioButton>("rbExecutions");
    EXPECT_EQ(column(w.quLongQU, "EXECUTIONS"), (QStringList{"50", "5"}));
    control<QLineEdit>("edPogoj")->setText(QStringLiteral("%select%"));
    press<QPushButton>("btOsveziDQ");
    EXPECT_EQ(column(w.quLongQU, "QU"), QStringList{"select * from narocila"});
    // A lone quote goes in only as a bind value, so no error message is shown and no row matches.
    control<QLineEdit>("edPogoj")->setText(QStringLiteral("%'%"));
    {
        ScriptedMessages none;
        press<QPushButton>("btOsveziDQ");
        EXPECT_TRUE(none.texts().isEmpty());
    }
    EXPECT_TRUE(w.quLongQU->isEmpty());
}

// The lists are read on the worker: while the server holds one the window answers and
// the lists' buttons wait; Escape breaks the read, and so does closing the window.
TEST_F(ZaqiMonitor, EscapeOrClosingBreaksAHeldRead)
{
    connect(QStringLiteral("SYSTEM"));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(stepsEnded(window));  // the activation's reading
    // The server now holds every matching statement until it is broken, and statements() empties
    // the log so received() only sees the new read.
    blockStatements("from zaqi_util\\.zMon_longQU");
    statements();  // what came before is no sign of the held read
    auto* pattern = control<QLineEdit>("edPogoj");
    QTest::mouseClick(control<QPushButton>("btOsveziDQ"), Qt::LeftButton);
    // The test waits until the server has the statement, so the read is truly held before the
    // controls are checked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from zaqi_util\\.zMon_longQU"); }, 10000));
    for (const char* name : {"btOsveziDQ", "btRFWarnings", "btRefreshTrans"})
        EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(control<QRadioButton>("rbBufferGets")->isEnabled());
    control<QTabWidget>("pcMain")->setCurrentWidget(control<QWidget>("tsDolgePoizvedbe"));
    // While the read is held, the window still takes clicks and typing; the text is checked to
    // prove it.
    QTest::mouseClick(pattern, Qt::LeftButton);
    QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pattern, "%sel");
    EXPECT_EQ(pattern->text(), "%sel");
    {
        ScriptedMessages answers{1};  // OK
        // Escape breaks the held read, and the server's ORA-01013 error is shown once and answered
        // OK. After that the list controls are enabled again.
        QTest::keyClick(pattern, Qt::Key_Escape);
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    }
    EXPECT_TRUE(control<QPushButton>("btOsveziDQ")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("rbBufferGets")->isEnabled());

    // Activated again meanwhile: closing breaks the held read and drops what waits.
    control<QPushButton>("btOsveziDQ")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from zaqi_util\\.zMon_longQU"); }, 10000));
    // Two activations queue more reads behind the held one; closesBreakingItsRun checks that
    // closing breaks the held read and drops the queued ones.
    window->FormActivate();
    window->FormActivate();
    QPointer<TfmZaqiMonitor> w = window;
    EXPECT_TRUE(closesBreakingItsRun(w));
    // A pattern that matches nothing lifts the hold, and the commit shows the main session is free
    // again.
    blockStatements("no statement holds this");
    sql(QStringLiteral("commit"));  // the session is free
}

TEST_F(ZaqiMonitor, PostSavesTheParameters)
{
    connect(QStringLiteral("SYSTEM"));
    open();
    auto* edit = control<QLineEdit>("edVelikaMeja");
    edit->setText(QStringLiteral("250"));
    // The typed key appends to the set text, giving 2500, and the keystroke marks the record as
    // edited so Post has something to save.
    QTest::keyClick(edit, Qt::Key_0);
    auto* nav = control<shell::DataNavigator>("dbnParam");
    nav->button(shell::DataNavigator::nbPost)->click();
    EXPECT_TRUE(stepsEnded(window));
    EXPECT_EQ(rows(QStringLiteral("select ts_velikameja from zaqi_util.zmon_param")), QStringList{"2500"});
    edit->setText(QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_7);
    // Cancel drops the unposted 77 and shows the posted value again; the table still holds 2500.
    nav->button(shell::DataNavigator::nbCancel)->click();
    EXPECT_EQ(edit->text(), "2500");
    EXPECT_EQ(rows(QStringLiteral("select ts_velikameja from zaqi_util.zmon_param")), QStringList{"2500"});
}

}  // namespace
