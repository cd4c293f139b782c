// The semaphore and lock console against the simulated server: the server model, the
// lists of current semaphores and alarms with their filters, the counts per connection,
// erasing a connection, the parameters and the number of job queue processes.
#include "admin/jobpanel.h"
#include "admin/zaklepanjelogic.h"
#include "admin/zaklepanje.h"
#include "oracle/oracledataset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

using testsupport::ScriptedMessages;
constexpr int Yes = 6, No = 7, OK = 1;

TEST(LockServer, ConnectionFilter)
{
    const struct {
        const char* typed;
        const char* semaphore;
        const char* alarm;
    } cases[] = {{"", "0", "ALARM0"}, {"abc", "0", "ALARM0"}, {" 12 ", "12", "ALARM12"}, {"1x", "0", "ALARM0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(admin::lockserver::connectionBind(QLatin1String(c.typed), false), c.semaphore) << c.typed;
        EXPECT_EQ(admin::lockserver::connectionBind(QLatin1String(c.typed), true), c.alarm) << c.typed;
    }
}

TEST(LockServer, CountSettlesOrGivesUpAfterTheBound)
{
    int pauses = 0;
    const auto pause = [&] { ++pauses; };
    // Filling: 0, 2, 5, 5 -> settles at 5 (a first reading of 0 does not end the wait).
    QList<qint64> readings{0, 2, 5, 5, 9};
    auto c = admin::lockserver::settledCount([&] { return readings.takeFirst(); }, 20, pause);
    EXPECT_TRUE(c.settled);
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(pauses, 3);
    // Never settles: stops after the bound with the last reading.
    qint64 n = 0;
    pauses = 0;
    c = admin::lockserver::settledCount([&] { return ++n; }, 5, pause);
    EXPECT_FALSE(c.settled);
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(pauses, 4);
}

TEST(LockServer, JobQueueProcessesAcceptsOnlyAWholeNumber)
{
    EXPECT_EQ(admin::lockserver::jobQueueProcesses(QStringLiteral("4")), 4);
    EXPECT_EQ(admin::lockserver::jobQueueProcesses(QStringLiteral(" 0 ")), 0);
    for (const char* bad : {"", "abc", "4; drop table x", "-1", "1.5", "100000"})
        EXPECT_EQ(admin::lockserver::jobQueueProcesses(QLatin1String(bad)), -1) << bad;
}

class Lock : public jobtest::JobFixture {
protected:
    TfmLock& open()
    {
        window = WindowTest::open<TfmLock>();
        window->pollPause = 1;
        window->show();
        EXPECT_TRUE(stepsEnded(window));
        return *window;
    }
    template <class T>
    T* c(const char* name) const
    {
        return part<T>(window, name);
    }
    // The grid's rows, columns joined by "|".
    QStringList grid() const
    {
        const auto* model = c<QTableView>("grSemAlm")->model();
        while (model->canFetchMore({}))
            const_cast<QAbstractItemModel*>(model)->fetchMore({});
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int col = 0; col < model->columnCount(); ++col)
                row << model->index(r, col).data().toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    void filter(const char* conn, const char* type = "")
    {
        c<QLineEdit>("edConn")->setText(QLatin1String(conn));
        c<QLineEdit>("edType")->setText(QLatin1String(type));
    }
    // A server of the old model: no alarm table, the client package without it.
    void oldModel()
    {
        asSystem(QStringLiteral("drop table vlmr.zaqi_alm"));
        asSystem(QStringLiteral(
            "create or replace package body vlmr.pckSemaphor is\n"
            "  procedure showAllSemaphor is begin delete from vlmr.zaqiSemaphor; insert into vlmr.zaqiSemaphor "
            "select * from vlmr.zaqi_sem; commit; end;\n"
            "  procedure notifyShow is begin delete from vlmr.zaqiSemaphor; commit; end;\n"
            "  procedure CLOSEALLCONN(p_conn number, p_ret out varchar2) is begin delete from vlmr.zaqiSemaphor "
            "where conn_sem = p_conn; commit; p_ret := 'OK'; end;\n"
            "  procedure ShutdownSemaphor is begin null; end;\n"
            "end;"));
    }
    // The old model's server, started from the window as VLMR with the queue running: its
    // client's shutdown sends nothing, so the server keeps its run until the test ends it.
    void startDeafServer()
    {
        oldModel();
        startQueue();
        connect(QStringLiteral("VLMR"));
        open();
        deafServer = true;
        panel = window->paJob();
        {
            ScriptedMessages answers{Yes};
            QTest::mouseClick(panel->btStart(), Qt::LeftButton);
            ASSERT_TRUE(stepsEnded(window));
        }
        ASSERT_TRUE(waitFor(running, QStringLiteral("1")));
        QTest::mouseClick(panel->btJobRefresh(), Qt::LeftButton);
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_TRUE(panel->btStopJob()->isEnabled());
        bar = c<QProgressBar>("pbServerEnd");
        EXPECT_FALSE(bar->isVisible());
    }
    void killADeafServer(ScriptedMessages& answers);
    void TearDown() override
    {
        if (deafServer) {
            asSystem(QStringLiteral("declare r integer; begin dbms_pipe.pack_message('SHUTDOWN'); "
                                    "r := dbms_pipe.send_message('SEMAPHOR', 10); end;"));
            EXPECT_TRUE(waitFor(running, QStringLiteral("0")));
        }
        JobFixture::TearDown();
    }
    TfmLock* window = nullptr;
    const QString running = QStringLiteral("select count(*) from dba_jobs_running");
    bool deafServer = false;
    JobPanel* panel = nullptr;
    QProgressBar* bar = nullptr;
};

// The new model is found before anything is read: the old table is never asked for.
TEST_F(Lock, NewModelListsSemaphoresAndAlarms)
{
    TfmLock& w = open();
    EXPECT_TRUE(w.p_semaphorNew);
    EXPECT_TRUE(sessionStatements().filter(QStringLiteral("zaqiSemaphor"), Qt::CaseInsensitive).isEmpty());
    EXPECT_FALSE(c<QPushButton>("btRefresh")->isVisible());
    EXPECT_EQ(grid(), (QStringList{"101|ANA|PARTNERJI|10.05.2010 09:12:00|17", "101|ANA|NAROCILA|10.05.2010 09:13:00|250",
                                   "102|BOJAN|ARTIKLI|10.05.2010 09:20:00|33"}));
    EXPECT_TRUE(c<QLineEdit>("edUser")->isVisible());

    c<QRadioButton>("rbAlarm")->setChecked(true);
    EXPECT_FALSE(c<QLineEdit>("edUser")->isVisible());
    EXPECT_FALSE(c<QLabel>("laUpor")->isVisible());
    c<QPushButton>("btList")->click();
    EXPECT_EQ(grid(), QStringList{"101|NAROCILO|250"});
    EXPECT_EQ(c<QLabel>("laCount")->text(), "1");
    EXPECT_EQ(memoLines(c<QPlainTextEdit>("meResults")), QStringList{"conn:101 : 1"});
}

TEST_F(Lock, Filters)
{
    TfmLock& w = open();
    const struct {
        bool alarm;
        const char* conn;
        const char* type;
        int rows;
    } cases[] = {
        {false, "", "", 3},     {false, "abc", "", 3},     {false, "102", "", 1}, {false, "101", "NAR", 1},
        {false, "103", "", 0},  {true, "", "", 1},         {true, "101", "", 1},  {true, "102", "", 0},
        {true, "x", "NAR", 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.conn) + "/" + t.type + (t.alarm ? " alarm" : " semaphor"));
        (t.alarm ? c<QRadioButton>("rbAlarm") : c<QRadioButton>("rbSemaphor"))->setChecked(true);
        filter(t.conn, t.type);
        w.RefreshSemAlm();
        EXPECT_EQ(grid().size(), t.rows);
        // Erase is offered only for a row of the list shown.
        EXPECT_EQ(c<QPushButton>("btCloseConn")->isEnabled(), t.rows > 0);
    }
    c<QLineEdit>("edUser")->setText(QStringLiteral("BO"));
    c<QRadioButton>("rbSemaphor")->setChecked(true);
    filter("");
    w.RefreshSemAlm();
    EXPECT_EQ(grid(), QStringList{"102|BOJAN|ARTIKLI|10.05.2010 09:20:00|33"});
}

TEST_F(Lock, ListCountsPerConnectionLargestFirst)
{
    open();
    c<QPushButton>("btList")->click();
    EXPECT_EQ(memoLines(c<QPlainTextEdit>("meResults")), (QStringList{"conn:101 : 2", "conn:102 : 1"}));
    EXPECT_EQ(c<QLabel>("laCount")->text(), "3");
    c<QPushButton>("btCheckResults")->click();
    EXPECT_EQ(c<QTabWidget>("pcList")->currentWidget()->objectName(), "tsResults");
    c<QPushButton>("btNazaj")->click();
    EXPECT_EQ(c<QTabWidget>("pcList")->currentWidget()->objectName(), "tsCurrent");
}

// The connection of the row chosen in the list shown is erased, after the question.
TEST_F(Lock, EraseTheCurrentConnection)
{
    TfmLock& w = open();
    c<QTableView>("grSemAlm")->selectRow(2);
    {
        ScriptedMessages answers{No};
        c<QPushButton>("btCloseConn")->click();
        EXPECT_EQ(answers.texts(), QStringList{"POTRDI BRISANJE POVEZAVE 102 !"});
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from vlmr.zaqi_sem")), QStringList{"3"});
    {
        ScriptedMessages answers{Yes};
        c<QPushButton>("btCloseConn")->click();
        ASSERT_TRUE(stepsEnded(&w));  // the list again, after the job's row
    }
    EXPECT_EQ(rows(QStringLiteral("select distinct conn_sem from vlmr.zaqi_sem")), QStringList{"101"});
    EXPECT_EQ(grid().size(), 2);
    // In the alarm list the row's connection is the alarm's.
    c<QRadioButton>("rbAlarm")->setChecked(true);
    w.RefreshSemAlm();
    {
        ScriptedMessages answers{Yes};
        c<QPushButton>("btCloseConn")->click();
        ASSERT_TRUE(stepsEnded(&w));
        EXPECT_EQ(answers.texts(), QStringList{"POTRDI BRISANJE POVEZAVE 101 !"});
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from vlmr.zaqi_alm")), QStringList{"0"});
    EXPECT_FALSE(c<QPushButton>("btCloseConn")->isEnabled());
}

// Without the alarm table: Prepare asks the running server to fill the old table and
// waits for its count.
TEST_F(Lock, OldModelPreparesTheSemaphoreTable)
{
    oldModel();
    submitAs(QStringLiteral("VLMR"), QStringLiteral("begin vlmr.pckSemaphorServer.server; end;"));
    TfmLock& w = open();
    EXPECT_FALSE(w.p_semaphorNew);
    EXPECT_TRUE(c<QPushButton>("btRefresh")->isVisible());
    EXPECT_EQ(c<QLabel>("laCount")->text(), "3");
    EXPECT_EQ(grid().size(), 3);
    // List keeps the count of the last Prepare.
    asSystem(QStringLiteral("insert into vlmr.zaqisemaphor values (105, 'X', 'Y', sysdate, 'Z')"));
    c<QPushButton>("btList")->click();
    EXPECT_EQ(c<QLabel>("laCount")->text(), "3");
    EXPECT_EQ(memoLines(c<QPlainTextEdit>("meResults")), (QStringList{"conn:101 : 2", "conn:102 : 1", "conn:105 : 1"}));
}

TEST_F(Lock, OldModelWithoutAJobOnlyLists)
{
    oldModel();
    open();
    EXPECT_TRUE(sessionStatements().filter(QStringLiteral("showAllSemaphor"), Qt::CaseInsensitive).isEmpty());
    EXPECT_EQ(c<QLabel>("laCount")->text(), "");
}

// Kill, answered Yes, of a server that does not hear its shutdown: the click comes back
// while the server still runs, and the wait shows.
void Lock::killADeafServer(ScriptedMessages& answers)
{
    QTest::mouseClick(panel->btStopJob(), Qt::LeftButton);
    EXPECT_EQ(answers.texts(), QStringList{"STOP THE JOB? "});
    EXPECT_FALSE(panel->btStart()->isEnabled());
    EXPECT_FALSE(panel->btStopJob()->isEnabled());
    EXPECT_FALSE(panel->btJobRefresh()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->value() >= 400; }, 8000));
    EXPECT_TRUE(panel->btStopWait()->isVisible());
    EXPECT_TRUE(panel->btStopWait()->isEnabled());
}

// The kill waits for the server on the worker while the window paints; Stop ends the
// wait and the window says that the server goes on.
TEST_F(Lock, KillOfADeafServerWaitsWhileTheWindowPaintsAndStopSaysItGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startDeafServer());
    ScriptedMessages answers{Yes, OK};
    ASSERT_NO_FATAL_FAILURE(killADeafServer(answers));
    // The window paints meanwhile.
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    window->installEventFilter(&counter);
    window->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 5000));
    window->removeEventFilter(&counter);
    EXPECT_TRUE(panel->btStopJob()->isVisible());

    QTest::mouseClick(panel->btStopWait(), Qt::LeftButton);
    ASSERT_TRUE(stepsEnded(window));
    EXPECT_EQ(answers.texts(),
              (QStringList{"STOP THE JOB? ", "The job is removed, but its server goes on until it is shut down !"}));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(rows(running), QStringList{"1"});
    EXPECT_EQ(panel->edit(QStringLiteral("JOB"))->text(), "");
    EXPECT_TRUE(panel->btStart()->isEnabled());
    EXPECT_FALSE(panel->btStopJob()->isEnabled());
}

TEST_F(Lock, AWindowClosedDuringTheKillsWaitHearsNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(startDeafServer());
    ScriptedMessages answers{Yes};
    ASSERT_NO_FATAL_FAILURE(killADeafServer(answers));
    QPointer<TfmLock> w = window;
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(answers.texts(), QStringList{"STOP THE JOB? "});
    // The shutdown went; the job stays as the server left it.
    EXPECT_EQ(jobs().size(), 1);
}

TEST_F(Lock, ParametersAreSavedTogether)
{
    open();
    c<QTabWidget>("pcList")->setCurrentWidget(c<QWidget>("tsParam"));
    EXPECT_EQ(c<QComboBox>("cbLockingMode")->currentText(), "LockingModeNew");
    EXPECT_EQ(c<QComboBox>("cbLockEnabled")->currentText(), "TRUE");
    EXPECT_EQ(c<QLineEdit>("edJobQueue")->text(), "0");

    c<QComboBox>("cbLockEnabled")->setCurrentText(QStringLiteral("FALSE"));
    c<QComboBox>("cbAlarmEnabled")->setCurrentText(QStringLiteral("FALSE"));
    c<QPushButton>("btSaveParam")->click();
    // Committed: another session sees them.
    EXPECT_EQ(rows(QStringLiteral("select attr_007, val1_107 from vlmr.pr107par where attr_007 in "
                                  "('aiLockingMode','LockEnabled','AlarmEnabled') order by attr_007")),
              (QStringList{"AlarmEnabled|FALSE", "LockEnabled|FALSE", "aiLockingMode|LockingModeNew"}));
    // The application user, empty here, is given to the server as XXX (a bind).
    OracleDataSet who(main->osOracle);
    who.setSql(QStringLiteral("select vlmr.pckLogParam.CurrentUser u from dual"));
    who.open();
    EXPECT_EQ(who.field(0).asString(), "XXX");
    who.close();

    // A failing update leaves none of them changed.
    asSystem(QStringLiteral("create or replace trigger vlmr.pr107par_guard before update on vlmr.pr107par for each row "
                            "begin if :new.attr_007 = 'AlarmEnabled' then raise_application_error(-20001, 'refused'); "
                            "end if; end;"));
    c<QComboBox>("cbLockEnabled")->setCurrentText(QStringLiteral("TRUE"));
    c<QComboBox>("cbAlarmEnabled")->setCurrentText(QStringLiteral("TRUE"));
    {
        ScriptedMessages answers{OK};
        c<QPushButton>("btSaveParam")->click();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].contains(QStringLiteral("refused")));
    }
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_EQ(rows(QStringLiteral("select val1_107 from vlmr.pr107par where attr_007='LockEnabled'")),
              QStringList{"FALSE"});
}

TEST_F(Lock, JobQueueProcesses)
{
    open();
    c<QTabWidget>("pcList")->setCurrentWidget(c<QWidget>("tsParam"));
    c<QLineEdit>("edJobQueue")->setText(QStringLiteral("0 scope=memory"));
    {
        ScriptedMessages answers{OK};
        c<QPushButton>("btChangeJob")->click();
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_TRUE(sessionStatements().filter(QStringLiteral("alter system"), Qt::CaseInsensitive).isEmpty());
    c<QLineEdit>("edJobQueue")->setText(QStringLiteral("4"));
    c<QPushButton>("btChangeJob")->click();
    EXPECT_EQ(c<QLineEdit>("edJobQueue")->text(), "4");
    asSystem(QStringLiteral("alter system set job_queue_processes=0"));
}

TEST_F(Lock, TextsInBothLanguages)
{
    for (const char* language : {"ANG", "SLO"}) {
        const bool sl = QLatin1String(language) == QLatin1String("SLO");
        connect(QStringLiteral("SYSTEM"), QLatin1String(language));
        TfmLock& w = open();
        EXPECT_EQ(w.windowTitle(), sl ? "ZAKLEPANJE" : "LOCKING");
        // Shown at its designed size, the window fits in the main window and shows all it has.
        EXPECT_LE(w.width(), 1090);
        EXPECT_GE(w.width(), w.minimumSizeHint().width());
        EXPECT_GE(w.height(), w.minimumSizeHint().height());
        auto* pages = c<QTabWidget>("pcList");
        EXPECT_EQ(pages->tabText(0), sl ? "Trenutne akcije" : "Browse current actions");
        EXPECT_EQ(c<QPushButton>("btCloseConn")->text(),
                  QString::fromUtf8(sl ? "Briši semaforje tren.povezave" : "&Erase current connection"));
        if (sl) {
            c<QTableView>("grSemAlm")->selectRow(0);
            ScriptedMessages answers{No};
            c<QPushButton>("btCloseConn")->click();
            EXPECT_EQ(answers.texts(), QStringList{"POTRDI BRISANJE POVEZAVE 101 !"});
        }
        window->close();
    }
}

// Print goes through the message seam: the print dialog is shown with the Results
// page's text, Cancel prints nothing, and with nobody there the program waits for no one.
TEST_F(Lock, PrintShowsThePrintDialogThroughTheSeam)
{
    TfmLock& w = open();
    c<QPushButton>("btList")->click();
    c<QPushButton>("btCheckResults")->click();
    {
        ScriptedMessages answers{platform::mr::Cancel};
        QTest::mouseClick(c<QPushButton>("btPrint"), Qt::LeftButton);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::Print);
        EXPECT_EQ(answers.shown()[0].caption, w.windowTitle());
        EXPECT_EQ(answers.shown()[0].text, "conn:101 : 2\nconn:102 : 1");
    }
    testsupport::NobodyThere nobody;
    QTest::mouseClick(c<QPushButton>("btPrint"), Qt::LeftButton);
    EXPECT_FALSE(w.isClosed());
}

}  // namespace
