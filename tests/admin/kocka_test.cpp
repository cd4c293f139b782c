// The cube load console against the simulated server: the newest load process over the
// link, the interrupted mark, the stop request, the progress pipe, the history filters
// and the timers.
#include "admin/jobpanel.h"
#include "admin/kocka.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <mutex>

#include "jobfixture.h"
#include "oracle/sim/server.h"
#include "platform/messages.h"
#include "support/scriptedmessages.h"

namespace {

using testsupport::ScriptedMessages;
constexpr int Yes = 6, No = 7, OK = 1;

TEST(KockaState, StatusTexts)
{
    const struct {
        const char* status;
        const char* partial;
        const char* text;
        bool running, ended;
    } cases[] = {
        {"I", "", "V IZVAJANJU", true, false},
        {"O", "", "IZVEDENO", false, true},
        {"O", "P", "DELNO IZVEDENO", false, true},
        {"N", "U", "DELNO IZVEDENO Z NAPAKAMI", false, true},
        {"N", "", "IZVEDENO Z NAPAKAMI", false, true},
        {"U", "", "", false, true},
        {"P", "P", "", false, true},
        {"", "", "", false, false},
    };
    for (const auto& c : cases) {
        const auto s = admin::kocka::processState(QLatin1String(c.status), QLatin1String(c.partial));
        EXPECT_EQ(s.text, c.text) << c.status << c.partial;
        EXPECT_EQ(s.running, c.running) << c.status;
        EXPECT_EQ(s.ended, c.ended) << c.status;
    }
}

TEST(KockaState, OnlyARunningProcessWithoutItsJobIsMarked)
{
    EXPECT_TRUE(admin::kocka::marksInterrupted(QStringLiteral("I"), 0));
    EXPECT_FALSE(admin::kocka::marksInterrupted(QStringLiteral("I"), 1));
    for (const char* ended : {"O", "N", "U", "P", ""})
        EXPECT_FALSE(admin::kocka::marksInterrupted(QLatin1String(ended), 0)) << ended;
    EXPECT_EQ(admin::kocka::quotedCompany(QStringLiteral("O'Brien d.o.o.")), "O''Brien d.o.o.");
}

class Kocka : public jobtest::JobFixture {
protected:
    TfmKocka& open()
    {
        window = WindowTest::open<TfmKocka>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));  // the job's row, read on the worker
        return *window;
    }
    template <class T>
    T* c(const char* name) const
    {
        return part<T>(window, name);
    }
    QString text(const char* edit) const { return c<QLineEdit>(edit)->text(); }
    void press(const char* button)
    {
        c<QPushButton>(button)->click();
        ASSERT_TRUE(idle(window)) << button;
    }
    QStringList log() { return rows(QStringLiteral("select proces_id, status, delnoizvedeno, ustaviproces from zgodovina_log@histlink order by proces_id")); }
    void addProcess(int id, const char* status)
    {
        asSystem(QStringLiteral("insert into zgodovina_log@histlink (proces_id, status, trenutnostanjeprocesa, ustaviproces) "
                                "values (%1, '%2', 'KORAK 2', 'N')")
                     .arg(id)
                     .arg(QLatin1String(status)));
    }
    int gridRows() const
    {
        auto* model = c<QTableView>("grZgodovina")->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }
    TfmKocka* window = nullptr;
};

// The newest process ended: opening leaves its history as it is.
TEST_F(Kocka, OpeningShowsTheLastProcessAndKeepsAFinishedOne)
{
    main->currCubeCompany = QStringLiteral("DEMO");
    TfmKocka& w = open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Kocka strežnik"));
    // Shown at its designed size, the window fits in the main window and shows all it has.
    EXPECT_LE(w.width(), 1090);
    EXPECT_GE(w.width(), w.minimumSizeHint().width());
    EXPECT_GE(w.height(), w.minimumSizeHint().height());
    EXPECT_EQ(text("edPodjetje"), "DEMO");
    EXPECT_EQ(text("edDatum"), "10.05.2010 23:55");
    EXPECT_EQ(text("edZadnji"), "2");
    EXPECT_EQ(text("edStatus"), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_FALSE(c<QPushButton>("btUstaviProces")->isVisible());
    EXPECT_FALSE(c<QLineEdit>("edNapredek")->isVisible());
    EXPECT_FALSE(w.tiOsvezi->isActive());
    EXPECT_EQ(log(), (QStringList{"1|O||N", "2|N|P|N"}));
}

// The log still says running but no cube job runs: the load was interrupted.
TEST_F(Kocka, OpeningMarksARunningProcessWithoutItsJob)
{
    addProcess(3, "I");
    TfmKocka& w = open();
    EXPECT_EQ(log().last(), "3|N|P|N");
    EXPECT_EQ(rows(QStringLiteral("select count(*) from zgodovina_log@histlink where proces_id=3 and datumdo is not null")),
              QStringList{"1"});
    EXPECT_EQ(text("edStatus"), "DELNO IZVEDENO Z NAPAKAMI");
    EXPECT_FALSE(w.tiPipe->isActive());
}

TEST_F(Kocka, FollowsARunningLoadAndAsksItToStop)
{
    TfmKocka& w = open();
    addProcess(3, "I");
    press("btRZadnji");
    EXPECT_EQ(text("edStatus"), "V IZVAJANJU");
    EXPECT_EQ(text("edTrenutno"), "KORAK 2");
    EXPECT_TRUE(c<QCheckBox>("cbAutoOsvezi")->isChecked());
    EXPECT_TRUE(w.tiOsvezi->isActive());
    EXPECT_TRUE(w.tiPipe->isActive());
    EXPECT_TRUE(c<QPushButton>("btUstaviProces")->isVisible());

    press("btUstaviProces");
    EXPECT_EQ(log().last(), "3|I||D");
    press("btRZadnji");
    EXPECT_FALSE(c<QPushButton>("btUstaviProces")->isVisible());

    // The load ends: the window stops following it.
    asSystem(QStringLiteral("update zgodovina_log@histlink set status='O', delnoizvedeno='P' where proces_id=3"));
    press("btRZadnji");
    EXPECT_EQ(text("edStatus"), "DELNO IZVEDENO");
    EXPECT_FALSE(w.tiOsvezi->isActive());
    EXPECT_FALSE(w.tiPipe->isActive());
}

TEST_F(Kocka, ProgressFromThePipe)
{
    TfmKocka& w = open();
    const auto send = [&](const char* message) {
        asSystem(QStringLiteral("declare r integer; begin dbms_pipe.pack_message('%1'); "
                                "r := dbms_pipe.send_message('ZAQI_KOCKA_MESS', 0); end;")
                     .arg(QLatin1String(message)));
    };
    send("korak 3");
    w.tiPipeTimer();
    ASSERT_TRUE(idle(window));
    EXPECT_EQ(text("edNapredek"), "korak 3");
    send("*");
    w.tiPipeTimer();
    ASSERT_TRUE(idle(window));
    EXPECT_EQ(text("edNapredek"), "korak 3");
    QElapsedTimer t;
    t.start();
    w.tiPipeTimer();  // nothing there
    ASSERT_TRUE(idle(window));
    EXPECT_EQ(text("edNapredek"), "korak 3");
    EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(Kocka, HistoryFilters)
{
    asSystem(QStringLiteral("insert into zgodovina@histlink (zgodovina_id, proces_id, proces, datum, cas, aktivnost, status) "
                            "values (11, 2, 'KORAK9', sysdate, 100, null, 'OK')"));
    TfmKocka& w = open();
    // Steps of at least 60 seconds, LOGIN and LOGOUT left out, a step without activity shown.
    const int all = gridRows();
    EXPECT_EQ(all, rowsOf(QStringLiteral("select 1 from zgodovina@histlink where proces not in ('LOGOUT','LOGIN') and cas>=60")).size());
    EXPECT_GE(all, 2);
    c<QCheckBox>("cbSamoNapake")->setChecked(true);
    press("btRefreshZgod");
    EXPECT_EQ(gridRows(), 1);
    c<QCheckBox>("cbSamoNapake")->setChecked(false);
    c<QCheckBox>("cbZadnjiProces")->setChecked(true);
    press("btRefreshZgod");
    EXPECT_EQ(gridRows(),
              rowsOf(QStringLiteral("select 1 from zgodovina@histlink where proces not in ('LOGOUT','LOGIN') and cas>=60 and proces_id=2")).size());
    c<QCheckBox>("cbZadnjiProces")->setChecked(false);
    c<QLineEdit>("edAktivnost")->clear();
    QTest::keyClicks(c<QLineEdit>("edAktivnost"), QStringLiteral("nalaganje dela 2"));
    EXPECT_EQ(text("edAktivnost"), "NALAGANJE DELA 2");
    press("btRefreshZgod");
    EXPECT_EQ(gridRows(),
              rowsOf(QStringLiteral("select 1 from zgodovina@histlink where aktivnost='Nalaganje dela 2' and cas>=60")).size());
    (void)w;
}

// Kill records the running load as interrupted only after a confirmed kill.
TEST_F(Kocka, KillMarksOnlyAfterItWentThrough)
{
    submitAs(QStringLiteral("SYSTEM"), QStringLiteral("begin vlmr.FILL_ETL_MDW('DEMO', 'TRUE'); end;"));
    TfmKocka& w = open();
    addProcess(3, "I");
    {
        ScriptedMessages answers{No};
        w.paJob()->btStopJob()->click();
        ASSERT_TRUE(stepsEnded(&w));
    }
    EXPECT_EQ(log().last(), "3|I||N");
    {
        ScriptedMessages answers{Yes, OK};
        w.paJob()->btStopJob()->click();
        ASSERT_TRUE(stepsEnded(&w));
    }
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(log().last(), "3|N|P|N");
}

// A quote in the company cannot break the job's text.
TEST_F(Kocka, StartWithAQuoteInTheCompany)
{
    TfmKocka& w = open();
    c<QLineEdit>("edPodjetje")->setText(QStringLiteral("O'Brien"));
    {
        ScriptedMessages answers{Yes};
        w.paJob()->btStart()->click();
        ASSERT_TRUE(stepsEnded(&w));
    }
    ASSERT_EQ(jobs().size(), 1);
    EXPECT_TRUE(jobs()[0].endsWith(QStringLiteral("|begin vlmr.FILL_ETL_MDW('O''Brien', 'TRUE'); end;"))) << jobs()[0].toStdString();
    EXPECT_EQ(rows(QStringLiteral("select to_char(next_date,'DD.MM.YYYY HH24:MI'), interval from dba_jobs")),
              QStringList{"10.05.2010 23:55|TRUNC(SYSDATE+1)"});
}

TEST_F(Kocka, TimersStopWhenHiddenAndAfterAnError)
{
    TfmKocka& w = open();
    c<QCheckBox>("cbAutoOsvezi")->setChecked(true);
    EXPECT_TRUE(w.tiPipe->isActive());
    w.hide();
    EXPECT_FALSE(w.tiPipe->isActive());
    EXPECT_FALSE(w.tiOsvezi->isActive());

    w.show();
    w.tiPipe->setInterval(10);
    failNext(QStringLiteral("ZAQI_KOCKA_MESS"), 1012);
    ScriptedMessages answers{OK};
    c<QCheckBox>("cbAutoOsvezi")->setChecked(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c<QCheckBox>("cbAutoOsvezi")->isChecked(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_FALSE(w.tiPipe->isActive());
}

// Answers a message as a modal box does: the event loop turns while it is shown.
class ModalMessages : public platform::MessageAnswerer {
public:
    ModalMessages() : previous_(platform::setMessageAnswerer(this)) {}
    ~ModalMessages() override { platform::setMessageAnswerer(previous_); }
    platform::Answer answer(const platform::ShownMessage& shown) override
    {
        texts << shown.text;
        QTest::qWait(300);
        return platform::Answer(OK);
    }
    QStringList texts;

private:
    platform::MessageAnswerer* previous_;
};

// The session is gone while the window follows a load: one message, and both timers
// stop before it shows, so that none fails again while the user reads it.
TEST_F(Kocka, ADroppedSessionIsReportedOnceAndStopsBothTimers)
{
    TfmKocka& w = open();
    w.tiPipe->setInterval(10);
    w.tiOsvezi->setInterval(15);
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.push_back({QRegularExpression(QStringLiteral(".")), 1000, 1012, {}});
    }
    ModalMessages messages;
    c<QCheckBox>("cbAutoOsvezi")->setChecked(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000));
    QTest::qWait(400);
    EXPECT_EQ(messages.texts, QStringList{"ORA-01012: not logged on"});
    EXPECT_FALSE(c<QCheckBox>("cbAutoOsvezi")->isChecked());
    EXPECT_FALSE(w.tiPipe->isActive());
    EXPECT_FALSE(w.tiOsvezi->isActive());
    {
        std::lock_guard<std::mutex> g(server->hooks().m);
        server->hooks().faults.clear();
    }
}

// The demo's load as a job of the queue: the window finds it running, shows its step
// and its progress, and stops following it when it has ended.
TEST_F(Kocka, FollowsTheDemosLoadWithItsProgress)
{
    asSystem(QStringLiteral("update vlmr.pr107par set val1_107 = '1' where attr_007 = 'KockaKorak'"));
    TfmKocka& w = open();
    w.tiPipe->setInterval(50);
    w.tiOsvezi->setInterval(200);
    submitAs(QStringLiteral("VLMR"), QStringLiteral("begin vlmr.FILL_ETL_MDW('DEMO', 'TRUE'); end;"), QStringLiteral("sysdate"));
    startQueue();
    ASSERT_TRUE(waitFor(QStringLiteral("select status from zgodovina_log@histlink where proces_id = 3"), QStringLiteral("I")));
    c<QPushButton>("btRZadnji")->click();
    ASSERT_TRUE(stepsEnded(&w));
    EXPECT_EQ(text("edZadnji"), "3");
    EXPECT_EQ(text("edStatus"), "V IZVAJANJU");
    EXPECT_TRUE(c<QCheckBox>("cbAutoOsvezi")->isChecked());
    EXPECT_TRUE(c<QLineEdit>("edTrenutno")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return text("edNapredek").startsWith(QLatin1String("LOAD ")); }, 10000))
        << text("edNapredek").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c<QCheckBox>("cbAutoOsvezi")->isChecked(); }, 15000));
    EXPECT_EQ(text("edStatus"), "IZVEDENO");
    EXPECT_FALSE(w.tiPipe->isActive());
}

// Every read and write of the window waits for the server on the worker: while the server
// holds one, the click or tick has returned and the window answers; a break ends it with
// the server's message, once.
TEST_F(Kocka, TheWindowAnswersWhileTheServerHoldsItsStatements)
{
    TfmKocka& w = open();
    addProcess(3, "I");
    press("btRZadnji");
    ASSERT_TRUE(c<QPushButton>("btUstaviProces")->isVisible());
    c<QCheckBox>("cbAutoOsvezi")->setChecked(false);  // no tick of its own meanwhile
    const struct {
        const char* what;
        const char* pattern;
        std::function<void()> act;
    } cases[] = {
        {"the pipe's progress", "ZAQI_KOCKA_MESS", [&] { w.tiPipeTimer(); }},
        {"the last process", "max\\(proces_id\\)", [&] { c<QPushButton>("btRZadnji")->click(); }},
        {"the history", "from zgodovina@histlink", [&] { c<QPushButton>("btRefreshZgod")->click(); }},
        {"the stop request", "set ustaviProces", [&] { c<QPushButton>("btUstaviProces")->click(); }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        whileTheServerHolds(&w, QLatin1String(t.pattern), t.act);
    }
    EXPECT_EQ(log().last(), "3|I||N");  // the broken stop request left nothing behind
}

}  // namespace
