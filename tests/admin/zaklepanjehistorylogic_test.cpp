// The history page of the lock console: the message tokens, the print, the replay of the
// open locks and the per-minute statistic without a window, then the page against the
// simulated server (filters, print to PDF, delete).
#include "admin/zaklepanjehistorylogic.h"
#include "admin/zaklepanje.h"
#include "shell/main.h"
#include "shell/toolwindows.h"
#include "oracle/oracledataset.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

namespace lh = admin::lockhistory;
using testsupport::ScriptedMessages;
// ScriptedMessages takes these answers one per message, in the order the window shows them. In
// Delete, a wrong date uses two of them: one for the question and one for the notice that follows.
constexpr int Yes = 6, OK = 1;

// The value is the last field that a '#' ends, and the kind is the field before it. Text after the
// last '#' is dropped, and a missing field comes back empty. "TABLE#4711#tail" gives TABLE/4711,
// and "ONLY#" gives ""/ONLY.
TEST(LockHistoryText, SplitKindValue)
{
    const struct {
        const char* message;
        const char* kind;
        const char* value;
    } cases[] = {
        {"Z#LOCK12#USER1#x#TABLE#4711#", "TABLE", "4711"},
        {"no hash at all", "", ""},
        {"#4711#", "", "4711"},
        {"K#LOCK1#", "K", "LOCK1"},
        {"TABLE#4711#tail", "TABLE", "4711"},
        {"ONLY#", "", "ONLY"},
    };
    for (const auto& c : cases) {
        const auto kv = lh::splitKindValue(QLatin1String(c.message));
        EXPECT_EQ(kv.kind, c.kind) << c.message;
        EXPECT_EQ(kv.value, c.value) << c.message;
    }
    // A value longer than 200 characters is cut to its first 200: the 300 'v's come back as 200.
    EXPECT_EQ(lh::splitKindValue("Z#LOCK1#U#x#T#" + QString(300, 'v') + "#").value.size(), 200);
}

// The code in the first field chooses the label: Z prints "Lock", O prints "Unlock" and AB prints
// "Notify Delete". The LOCK or ALARM prefix is cut from the connection, so LOCK12 prints as 12.
TEST(LockHistoryText, PrintLines)
{
    EXPECT_EQ(lh::printLine("10.05.2010 09:00:00", "Z#LOCK12#USER1#x#TABLE#4711#", "OK"),
              "10.05.2010 09:00:00\t\tLock  \t12 \tUSER1 \tTABLE \t4711 \t \t\tOK");
    EXPECT_EQ(lh::printLine("d", "AB#ALARM7#ANA#x#NAROCILO#250#", "OK"), "d\t\tNotify Delete \t7 \tANA \tNAROCILO \t250 \t \t\tOK");
    // An unknown code, such as AA or Q, still prints its line, with an empty label where the word
    // would be.
    for (const char* message : {"AA#ALARM7#ANA#x#N#1#", "Q#LOCK1#U#x#T#1#"})
        EXPECT_TRUE(lh::printLine("d", QLatin1String(message), "OK").startsWith("d\t\t \t")) << message;
    EXPECT_EQ(lh::printHeading()[1], QString(220, '-'));
    // Each code is followed by '#', and an empty list gives "*".
    EXPECT_EQ(lh::codes({"Z", "O", "D"}), "Z#O#D#");
    EXPECT_EQ(lh::codes({}), "*");
    EXPECT_EQ(lh::twoDigits("9"), "09");
    EXPECT_EQ(lh::twoDigits("30"), "30");
}

// Each Z adds one line. A second Z on a value already locked also goes into the holder's line as
// its waiter, with the time it started to wait. The waiter's own line shows "()" while nobody
// waits on it.
TEST(LockHistoryText, ReplayListsOpenLocksAndTheirWaiters)
{
    lh::OpenLocks locks;
    locks.replay("d1", "Z#LOCK12#USER1#x#T#V#");
    locks.replay("d2", "Z#LOCK13#LONGUSERNAME1#x#T#V#");
    ASSERT_EQ(locks.lines(), (QStringList{"d1 \tUSER1(12)  \tV  \tLONGUSERNAME1(13)  d2", "d2 \tLONGUSERNAME1(13)  \tV  \t()  "}));
    // The holder's release does not free a lock somebody waits for.
    locks.replay("d3", "O#LOCK12#USER1#x#T#V#");
    EXPECT_EQ(locks.lines().size(), 2);
    // A value never locked: nothing changes; D releases as O does.
    locks.replay("d4", "O#LOCK12#USER1#x#T#W#");
    EXPECT_EQ(locks.lines().size(), 2);
    // D by connection 13 removes only its own line. The holder's line still names 13 as its waiter
    // from d2.
    locks.replay("d5", "D#LOCK13#LONGUSERNAME1#x#T#V#");
    EXPECT_EQ(locks.lines(), QStringList{"d1 \tUSER1(12)  \tV  \tLONGUSERNAME1(13)  d2"});
    // Other codes change nothing.
    locks.replay("d6", "S#LOCK14#X#x#T#Q#");
    locks.replay("d7", "AI#ALARM14#X#x#T#Q#");
    EXPECT_EQ(locks.lines().size(), 1);
}

// At most Slots locks are kept. Each lock past that is only counted, in a final "... N more locks"
// line: here one lock over the limit gives "... 1 more locks".
TEST(LockHistoryText, ReplayWithEveryPlaceTaken)
{
    lh::OpenLocks locks;
    for (int i = 0; i < lh::OpenLocks::Slots + 1; ++i)
        locks.replay("d", QStringLiteral("Z#LOCK1#U#x#T#%1#").arg(i));
    const QStringList lines = locks.lines();
    ASSERT_EQ(lines.size(), lh::OpenLocks::Slots + 1);
    EXPECT_TRUE(lines.last().startsWith("... 1 more locks"));
}

// A blank line follows every ten minute lines, at indexes 10 and 21. Three closing lines follow
// the minutes: a blank line, a 42-character rule and the total. So 25 minutes give 25 + 2 + 3 = 30
// lines, and the total is 25 × 2 = 50.
TEST(LockHistoryText, StatisticLines)
{
    QList<std::pair<QString, qint64>> minutes;
    for (int i = 0; i < 25; ++i)
        minutes.append({QStringLiteral("10.05.2010 14:%1").arg(30 + i), 2});
    const QStringList lines = lh::statisticLines(minutes);
    ASSERT_EQ(lines.size(), 25 + 2 + 3);
    EXPECT_EQ(lines[0], "10.05.2010 14:30\t\t\t2");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[27], "");
    EXPECT_EQ(lines[28], QString(42, '_'));
    EXPECT_EQ(lines[29], "  SKUPAJ : 50");
}

// The history table is filled before the window opens. Six rows fall on 10.05.2010 and one on the
// day before, so the date filter drops that one. The window starts on the history page with that
// day typed in.
class LockHistory : public jobtest::JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        const struct {
            const char* at;
            const char* message;
            int seconds;
        } rows[] = {
            {"10.05.2010 09:00:00", "Z#LOCK12#USER1#x#TABLE#4711#", 0},
            {"10.05.2010 09:00:10", "Z#LOCK123#USER2#x#TABLE#4711#", 5},
            {"10.05.2010 09:00:20", "O#LOCK12#USER1#x#TABLE#4711#", 0},
            {"10.05.2010 09:01:00", "AB#ALARM7#ANA#x#NAROCILO#250#", 0},
            {"10.05.2010 09:01:30", "AI#ALARM7#ANA#x#NAROCILO#251#", 0},
            {"10.05.2010 09:02:00", "F#LOCK12#USER1#x#ALL#0#", 0},
            {"09.05.2010 09:00:00", "Z#LOCK99#OLD#x#TABLE#1#", 0},
        };
        // The response time is lockdate plus seconds/86400, a fraction of a day. Only the LOCK123
        // row answers 5 seconds late, which the duration filter relies on.
        for (const auto& r : rows)
            asSystem(QStringLiteral("insert into zaqi_util.zaqi_lock (lockdate, lockmess, lockresp, lockrespdate) values "
                                    "(to_date('%1','DD.MM.YYYY HH24:MI:SS'), '%2', 'OK', "
                                    "to_date('%1','DD.MM.YYYY HH24:MI:SS') + %3/86400)")
                         .arg(QLatin1String(r.at), QLatin1String(r.message))
                         .arg(r.seconds));
        window = WindowTest::open<TfmLock>();
        window->show();
        c<QTabWidget>("pcList")->setCurrentWidget(c<QWidget>("tsHistory"));
        c<QLineEdit>("edLDate")->setText(QStringLiteral("10.05.2010"));
    }
    template <class T>
    T* c(const char* name) const
    {
        return part<T>(window, name);
    }
    // This returns only the first two '#' fields of the message column, e.g. "Z#LOCK12", so cases
    // compare code and connection. The Refresh click comes first because the grid holds nothing
    // until it is pressed.
    QStringList messages()
    {
        c<QPushButton>("btLRefresh")->click();
        auto* model = c<QTableView>("dbgLog")->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 1).data().toString().section('#', 0, 1);
        return out;
    }
    QStringList results() const { return memoLines(c<QPlainTextEdit>("meResults")); }
    TfmLock* window = nullptr;
};

TEST_F(LockHistory, Filters)
{
    EXPECT_FALSE(c<QTableView>("dbgLog")->isVisibleTo(window));
    // The boxes ticked at the start keep Z and O on the day. The F row and the alarm rows drop
    // out, and so does the 09.05 row.
    EXPECT_EQ(messages(), (QStringList{"Z#LOCK12", "Z#LOCK123", "O#LOCK12"}));
    EXPECT_TRUE(c<QTableView>("dbgLog")->isVisible());
    // A connection token matches whole: LOCK12 is not LOCK123.
    c<QLineEdit>("edLConn")->setText(QStringLiteral("LOCK12"));
    EXPECT_EQ(messages(), (QStringList{"Z#LOCK12", "O#LOCK12"}));
    c<QLineEdit>("edLConn")->clear();
    // Answers that took at least 5 seconds.
    c<QLineEdit>("edLDuration")->setText(QStringLiteral("5"));
    EXPECT_EQ(messages(), QStringList{"Z#LOCK123"});
    c<QLineEdit>("edLDuration")->setText(QStringLiteral("0"));
    // No code ticked: both sets.
    for (const char* box : {"cbZ", "cbO", "cbD"})
        c<QCheckBox>(box)->setChecked(false);
    // With every semaphore box unticked, the code filter no longer applies, and all six rows of
    // the day come back.
    EXPECT_EQ(messages().size(), 6);
    c<QRadioButton>("rbLAlarm")->setChecked(true);
    EXPECT_TRUE(c<QWidget>("gbLAlarm")->isVisible());
    EXPECT_FALSE(c<QWidget>("gbLSemaphor")->isVisible());
    EXPECT_EQ(messages(), QStringList{"AB#ALARM7"});
    // The value taken from a row by a double click.
    c<QTableView>("dbgLog")->selectRow(0);
    emit c<QTableView>("dbgLog")->doubleClicked(c<QTableView>("dbgLog")->model()->index(0, 0));
    EXPECT_EQ(c<QLineEdit>("edLValue")->text(), "250");
    c<QLineEdit>("edLValue")->clear();

    // "Date >=": a message of the day's first second belongs to the day.
    asSystem(QStringLiteral("insert into zaqi_util.zaqi_lock (lockdate, lockmess, lockresp, lockrespdate) values "
                            "(to_date('11.05.2010','DD.MM.YYYY'), 'Z#LOCK5#USER5#x#TABLE#9#', 'OK', "
                            "to_date('11.05.2010','DD.MM.YYYY'))"));
    c<QRadioButton>("rbLSemaphor")->setChecked(true);
    c<QCheckBox>("cbZ")->setChecked(true);
    c<QLineEdit>("edLDate")->setText(QStringLiteral("11.05.2010"));
    // The filter compares with >= from the day's start. A row at exactly 00:00:00 therefore
    // belongs to 11.05.2010, and no row from 10.05 shows.
    EXPECT_EQ(messages(), QStringList{"Z#LOCK5"});
    EXPECT_EQ(c<QTableView>("dbgLog")->model()->index(0, 0).data().toString(), "11.05.2010 00:00:00");
    // The column shows the whole moment.
    EXPECT_GT(c<QTableView>("dbgLog")->columnWidth(0),
              c<QTableView>("dbgLog")->fontMetrics().horizontalAdvance(QStringLiteral("11.05.2010 00:00:00")));
}

// Print refuses to run before Refresh has filled the grid.
TEST_F(LockHistory, PrintReplayAndStatistic)
{
    {
        ScriptedMessages answers{Yes};
        c<QPushButton>("spPrint")->click();
        EXPECT_EQ(answers.texts(), QStringList{"First, prepare data with Refresh button !"});
    }
    messages();
    c<QTableView>("dbgLog")->selectRow(1);
    // Printing starts at the selected row and runs to the end of the grid. With row 1 selected,
    // the LOCK123 and O lines follow the heading, and the first Z row is left out.
    c<QPushButton>("spPrint")->click();
    EXPECT_EQ(results(), (QStringList{lh::printHeading()[0], lh::printHeading()[1],
                                      "10.05.2010 09:00:10\t\tLock  \t123 \tUSER2 \tTABLE \t4711 \t \t\tOK",
                                      "10.05.2010 09:00:20\t\tUnlock  \t12 \tUSER1 \tTABLE \t4711 \t \t\tOK"}));
    // Printed to a file.
    const QString pdf = dataDir() + "/history.pdf";
    QDir().mkpath(dataDir());
    {
        ScriptedMessages answers{pdf};  // the print dialog's printer: a PDF file
        c<QPushButton>("btPrint")->click();
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 500);

    c<QPushButton>("btNazaj")->click();
    EXPECT_EQ(c<QTabWidget>("pcList")->currentWidget()->objectName(), "tsCurrent");
    c<QTabWidget>("pcList")->setCurrentWidget(c<QWidget>("tsHistory"));
    // The replay covers the whole day, in order. USER1 still holds 4711 after its O because USER2
    // has waited since 09:00:10.
    c<QPushButton>("btListOpen")->click();
    EXPECT_EQ(results(), (QStringList{"10.05.2010 09:00:00 \tUSER1(12)  \t4711  \tUSER2(123)  10.05.2010 09:00:10",
                                      "10.05.2010 09:00:10 \tUSER2(123)  \t4711  \t()  "}));

    c<QLineEdit>("edStatDate")->setText(QStringLiteral("10.05.2010"));
    c<QLineEdit>("edFromH")->setText(QStringLiteral("9"));
    c<QLineEdit>("edFromM")->setText(QStringLiteral("0"));
    c<QLineEdit>("edToH")->setText(QStringLiteral("9"));
    c<QLineEdit>("edToM")->setText(QStringLiteral("1"));
    // From 09:00 to 09:01, the 09:00 minute has three rows (Z, Z, O) and 09:01 has two (AB, AI),
    // for a total of 5.
    c<QPushButton>("btDetStat")->click();
    EXPECT_EQ(results(), (QStringList{"10.05.2010 09:00\t\t\t3", "10.05.2010 09:01\t\t\t2", "", QString(42, '_'),
                                      "  SKUPAJ : 5"}));
    c<QCheckBox>("cbStatAlarm")->setChecked(false);
    c<QPushButton>("btDetStat")->click();
    // Unticking the alarm box removes AB and AI, which leaves 3.
    EXPECT_EQ(results().last(), "  SKUPAJ : 3");
    // Back from the results page returns to the page that filled it, here the history page rather
    // than the current one.
    c<QPushButton>("btNazaj")->click();
    EXPECT_EQ(c<QTabWidget>("pcList")->currentWidget()->objectName(), "tsHistory");
}

// The code boxes show their whole captions, also the longer Slovenian ones, in the
// window's designed size inside the main window.
TEST_F(LockHistory, CodeBoxesShowTheirWholeCaptions)
{
    // The main frame is built anew for each language, with its designed size of 1100×760. This way
    // each check measures the tool window inside a real main window, with that language's texts
    // set.
    shell::registerWindowClass<TfmLock>();
    for (const char* language : {"ANG", "SLO"}) {
        SCOPED_TRACE(language);
        TfmMain frame;
        logOn(*frame.osOracle);
        frame.connUser = QStringLiteral("SYSTEM");
        frame.currLanguage = QLatin1String(language);
        frame.setSharedTexts();
        frame.resize(1100, 760);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QWidget* w = frame.showToolWindow(QStringLiteral("TfmLock"));
        ASSERT_NE(w, nullptr);
        part<QTabWidget>(w, "pcList")->setCurrentWidget(part<QWidget>(w, "tsHistory"));
        for (const auto& [set, group] : {std::pair{"rbLSemaphor", "gbLSemaphor"}, std::pair{"rbLAlarm", "gbLAlarm"}}) {
            part<QRadioButton>(w, set)->setChecked(true);
            QCoreApplication::processEvents();
            // Each box must be at least as wide as its size hint, so its caption is not cut. It
            // must also lie wholly inside the tool window.
            for (QCheckBox* box : part<QWidget>(w, group)->findChildren<QCheckBox*>()) {
                EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
                EXPECT_TRUE(w->rect().contains(QRect(box->mapTo(w, QPoint(0, 0)), box->size())))
                    << box->text().toStdString();
            }
        }
    }
    // Registering the class with an empty factory undoes the registration at the top of the test.
    shell::registerWindowClass(QStringLiteral("TfmLock"), {});
}

TEST_F(LockHistory, Delete)
{
    messages();
    c<QLineEdit>("edLogDelete")->setText(QStringLiteral("not a date"));
    {
        // A bad date still asks for confirmation first. It is then refused with a notice, and all
        // 7 rows stay.
        ScriptedMessages answers{Yes, Yes};
        c<QPushButton>("btLogDelete")->click();
        EXPECT_EQ(answers.texts(), (QStringList{"POTRDI BRISANJE DATOTEKE LOGOV !", "Wrong DATE !"}));
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zaqi_util.zaqi_lock")), QStringList{"7"});
    // A day in the session's date format: what came before it goes.
    c<QLineEdit>("edLogDelete")->setText(QStringLiteral("10.05.2010"));
    {
        ScriptedMessages answers{Yes};
        c<QPushButton>("btLogDelete")->click();
    }
    // Only rows before the given day go: the single 09.05.2010 row, which leaves 6.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zaqi_util.zaqi_lock")), QStringList{"6"});
    {
        ScriptedMessages answers{Yes};
        c<QPushButton>("btTruncateTable")->click();
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zaqi_util.zaqi_lock")), QStringList{"0"});
    // Truncate also clears the grid that was already shown.
    EXPECT_EQ(c<QTableView>("dbgLog")->model()->rowCount(), 0);
}

}  // namespace
