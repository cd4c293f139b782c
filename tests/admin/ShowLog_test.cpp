// The session log window: the grid rows made of the log's rows (one per row, summed per
// user or per station), the cursor's arguments from the filters, and against the
// simulated server the listing and the check of the sessions still logged in, with a
// live and a vanished session.
#include "admin/ShowLog.h"
#include "admin/showloglogic.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using namespace admin::showlog;
using testsupport::ScriptedMessages;
constexpr int Yes = 6, No = 7, OK = 1;

// A log row: status, user, station, login, logout, duration, the five figures all `io`.
LogRow logRow(const char* status, const char* user, const char* station, const char* from, const char* to,
              const char* time, const char* io = "1")
{
    LogRow r;
    r.terminate = QLatin1String(status);
    r.iplUser = QLatin1String(user);
    r.osUser = r.iplUser.toLower();
    r.station = QLatin1String(station);
    r.dateFrom = QLatin1String(from);
    r.dateTo = QLatin1String(to);
    r.time = QLatin1String(time);
    r.loginFrom = r.dateFrom;
    r.conn = QStringLiteral("7");
    r.counter = QStringLiteral("1");
    r.module = QStringLiteral("NAROCILA");
    r.version = QStringLiteral("1.0");
    r.io.fill(QLatin1String(io));
    return r;
}

// The columns Cnt, User, OSuser, Station, DateFrom, DateTO, Stat, Module(Ver), Time and
// the first figure of each grid row, joined by "|".
QStringList shown(const std::vector<QStringList>& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << (r.mid(0, 9) + QStringList{r[cFirstIo]}).join(u'|');
    return out;
}

class ShowLog : public testsupport::WindowTest {
protected:
    TfmShowLog& open()
    {
        window = WindowTest::open<TfmShowLog>();
        window->show();
        return *window;
    }
    QTableWidget* grid() { return part<QTableWidget>(window, "sgTerminate"); }
    // The grid's rows, the columns named joined by "|".
    QStringList gridRows(std::initializer_list<int> columns = {cCount, cUser, cStation, cStatus, cCounter})
    {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList row;
            for (int c : columns)
                row << (grid()->item(r, c) ? grid()->item(r, c)->text() : QString());
            out << row.join(u'|');
        }
        return out;
    }
    void show(const char* from = "01.01.2000")
    {
        part<QLineEdit>(window, "edDatumOd")->setText(QLatin1String(from));
        part<QPushButton>(window, "btShow")->click();
        EXPECT_TRUE(stepsEnded(window));
    }
    // A row of the log (committed): a session's number and logon time as text.
    void addLogRow(int counter, const char* status, const char* user, const QString& sid, const QString& logon)
    {
        sql(QStringLiteral("insert into vlmr.zaqi_log values (%1, '%2', '%3', lower('%3'), 'PC09', "
                           "to_date('%5','DD.MM.YYYY HH24:MI:SS'), null, %4, 'ARTIKLI', '2.0', 1, 1, 1, 1, 1)")
                .arg(counter)
                .arg(QLatin1String(status), QLatin1String(user), sid, logon));
        sql(QStringLiteral("commit"));
    }
    QStringList statuses()
    {
        QStringList out;
        for (const QStringList& r : rowsOf(QStringLiteral("select log_counter, log_terminate from vlmr.zaqi_log "
                                                          "order by log_counter")))
            out << r.join(u'=');
        return out;
    }
    // The main session's number and logon time.
    void ownSession(QString& sid, QString& logon)
    {
        OracleDataSet q(main->osOracle);
        q.setSql(QStringLiteral("select sid, to_char(logon_time,'DD.MM.YYYY HH24:MI:SS') logon from v$session "
                                "where sid = sys_context('USERENV','SID')"));
        q.open();
        ASSERT_FALSE(q.isEmpty());
        sid = q.fieldByName(QStringLiteral("SID")).asString();
        logon = q.fieldByName(QStringLiteral("LOGON")).asString();
    }
    TfmShowLog* window = nullptr;
};

TEST_F(ShowLog, RowsMergeOnlyWhileTheyFollowEachOther)
{
    const std::vector<LogRow> log = {
        logRow("O", "ANA", "PC01", "d1", "e1", "10", "5"),  logRow("P", "ANA", "PC01", "d2", "", "3", "0"),
        logRow("X", "ANA", "PC02", "d3", "e3", "20", "7"),  logRow("K", "BOJAN", "PC02", "d4", "e4", "30", "2"),
        logRow("O", "ANA", "PC02", "d5", "e5", "40", "1"),
    };
    const struct {
        Mode mode;
        QStringList rows;
    } cases[] = {
        {Mode::Rows,
         {"1|ANA|ana|PC01|d1|e1|O|NAROCILA  1.0|10|5", "1|ANA|ana|PC01|d2||P|NAROCILA  1.0|3|",
          "1|ANA|ana|PC02|d3|e3|X|NAROCILA  1.0|20|7", "1|BOJAN|bojan|PC02|d4|e4|K|NAROCILA  1.0|30|2",
          "1|ANA|ana|PC02|d5|e5|O|NAROCILA  1.0|40|1"}},
        // The logged-in row is left out; ANA after BOJAN starts a row of her own; a merged
        // row has the first login, the last logout, the sums and the number of rows.
        {Mode::PerUser, {"2|ANA|ana||d1|e3|||30|12", "1|BOJAN|bojan||d4|e4|||30|2", "1|ANA|ana||d5|e5|||40|1"}},
        {Mode::PerStation, {"1|||PC01|d1|e1|||10|5", "3|||PC02|d3|e5|||90|10"}},
    };
    for (const auto& c : cases) {
        GridBuilder b(c.mode);
        for (const LogRow& r : log)
            EXPECT_FALSE(b.add(r));
        EXPECT_EQ(shown(b.rows()), c.rows) << int(c.mode);
    }
}

TEST_F(ShowLog, AValueThatIsNoWholeNumberStopsThatRowsSums)
{
    GridBuilder b(Mode::PerUser);
    EXPECT_FALSE(b.add(logRow("O", "ANA", "PC01", "d1", "e1", "10", "5")));
    EXPECT_FALSE(b.add(logRow("O", "BOJAN", "PC01", "d2", "e2", "10", "5")));
    // The second grid row: the duration is summed, the figures are not.
    LogRow odd = logRow("O", "BOJAN", "PC01", "d3", "e3", "4", "5");
    odd.io[0] = QStringLiteral("1.5");
    EXPECT_EQ(b.add(odd), 2);
    EXPECT_EQ(shown(b.rows()).last(), "2|BOJAN|bojan||d2|e3|||14|5");
    EXPECT_EQ(b.rows().back()[cFirstIo + 1], "5");
    // An empty duration stops before any figure.
    EXPECT_EQ(b.add(logRow("O", "BOJAN", "PC01", "d4", "e4", "", "5")), 2);
    EXPECT_EQ(shown(b.rows()).last(), "3|BOJAN|bojan||d2|e4|||14|5");
}

TEST_F(ShowLog, TheCursorsArguments)
{
    Filter f;
    f.dateFrom = QStringLiteral("13.12.2026");
    Call c = callOf(f);
    EXPECT_EQ((QStringList{c.terminate, c.dateFrom, c.userIpl, c.postaja, c.modul, c.notEQ, c.ord}),
              (QStringList{"A", "13.12.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK"}));
    EXPECT_EQ(c.mode, Mode::Rows);

    f.status = QStringLiteral("K");
    f.user = QStringLiteral("ANA");
    f.station = QStringLiteral(" PC ");
    f.module = QStringLiteral("NAR");
    f.notEqual = true;
    f.sumPerStation = true;
    f.sort = QStringLiteral("MODUL");
    c = callOf(f);
    EXPECT_EQ((QStringList{c.terminate, c.dateFrom, c.userIpl, c.postaja, c.modul, c.notEQ, c.ord}),
              (QStringList{"K", "13.12.2026", "ANA%", "PC%", "NAR%", "D", "MODUL"}));
    EXPECT_EQ(c.mode, Mode::PerStation);

    // The inactive users: status "?" and the sum per user whatever else is chosen.
    f.inactiveSince = QStringLiteral("01.01.2026");
    c = callOf(f);
    EXPECT_EQ(c.terminate, "?");
    EXPECT_EQ(c.dateFrom, "01.01.2026");
    EXPECT_EQ(c.mode, Mode::PerUser);
}

TEST_F(ShowLog, ListsTheLogRowByRowAndInSums)
{
    TfmShowLog& w = open();
    EXPECT_EQ(w.windowTitle(), "Prijava/Odjava");
    // At its designed size it fits the main window's area and shows all it has.
    EXPECT_LE(w.width(), 1090);
    EXPECT_GE(w.width(), w.minimumSizeHint().width());
    EXPECT_GE(w.height(), w.minimumSizeHint().height());
    EXPECT_EQ(grid()->horizontalHeaderItem(cCount)->text(), "Cnt");
    EXPECT_EQ(grid()->columnWidth(cModule), 107);
    EXPECT_EQ(part<QLineEdit>(window, "edDatumOd")->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_EQ(part<QPushButton>(window, "btCheck")->text(), "Check connections");

    show();
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|PC01|O|1", "1|ANA|PC01|P|3", "1|BOJAN|PC02|X|2"}));
    EXPECT_EQ(gridRows({cDateFrom, cDateTo, cTime, cModule, cFirstIo, cConn})[0],
              "10.05.2010 08:00:00|10.05.2010 12:00:00|240|NAROCILA  1.0|100|101");
    // The filters reach the server: the user's beginning, the status.
    part<QLineEdit>(window, "edUporabnik")->setText(QStringLiteral("BO"));
    show();
    EXPECT_EQ(gridRows(), QStringList{"1|BOJAN|PC02|X|2"});
    part<QLineEdit>(window, "edUporabnik")->clear();
    part<QRadioButton>(window, "rbPrijavljeni")->click();
    show();
    EXPECT_EQ(gridRows(), QStringList{"1|ANA|PC01|P|3"});
    part<QRadioButton>(window, "rbVsi")->click();

    // Sums per station, sorted by station; ticking the other sum unticks this one.
    part<QCheckBox>(window, "cbSumPostaja")->setChecked(true);
    part<QComboBox>(window, "cbSortiranje")->setCurrentText(QStringLiteral("POSTAJA"));
    show();
    EXPECT_EQ(gridRows(), (QStringList{"1||PC01||1", "1||PC02||2"}));
    part<QCheckBox>(window, "cbSumUporabnik")->setChecked(true);
    EXPECT_FALSE(part<QCheckBox>(window, "cbSumPostaja")->isChecked());

    // Nothing since the date: one empty row.
    show("01.01.2030");
    EXPECT_EQ(gridRows(), QStringList{"||||"});
}

TEST_F(ShowLog, InactiveSinceFillsAYearAgoAndListsTheInactiveUsers)
{
    open();
    auto* inactive = part<QLineEdit>(window, "edNeprijavOd");
    QTest::mouseClick(inactive, Qt::LeftButton);
    EXPECT_EQ(inactive->text(), QDate::currentDate().addDays(-365).toString("dd.MM.yyyy"));
    // The users with no login since the date, summed per user (their logged-in rows left
    // out) whatever the status and sums show.
    part<QRadioButton>(window, "rbNormalno")->click();
    part<QCheckBox>(window, "cbSumPostaja")->setChecked(true);
    inactive->setText(QStringLiteral("11.05.2010"));
    QTest::mouseClick(inactive, Qt::LeftButton);
    EXPECT_EQ(inactive->text(), "11.05.2010");
    show();
    EXPECT_EQ(gridRows(), QStringList{"1|BOJAN|||2"});
    inactive->setText(QStringLiteral("03.03.2011"));
    show();
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|||1", "1|BOJAN|||2"}));
}

// A session logged in and alive, one logged in with the same number at another time, and
// the demo's logged-in row whose session is long gone: the check marks the two vanished
// ones "K", committed, and leaves the live one logged in.
TEST_F(ShowLog, CheckMarksOnlyTheVanishedSessions)
{
    QString sid, logon;
    ownSession(sid, logon);
    ASSERT_FALSE(sid.isEmpty());
    addLogRow(10, "P", "LIVE", sid, logon);
    addLogRow(11, "P", "REUSED", sid, QStringLiteral("01.01.2001 00:00:00"));
    open();
    show();
    // A click on a logged-in row tells when its session is gone; other rows say nothing.
    {
        ScriptedMessages answers{OK, OK};
        const QStringList rows = gridRows();
        ASSERT_EQ(rows.size(), 5);
        for (int r = 0; r < rows.size(); ++r)
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                              grid()->visualRect(grid()->model()->index(r, cUser)).center());
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), (QStringList{"CONNECTION CHANGED", "CONNECTION CHANGED"}));
    }
    part<QCheckBox>(window, "cbSumPostaja")->setChecked(true);
    show();
    part<QPushButton>(window, "btCheck")->click();
    ASSERT_TRUE(stepsEnded(window));
    EXPECT_TRUE(part<QRadioButton>(window, "rbPrijavljeni")->isChecked());
    EXPECT_FALSE(part<QCheckBox>(window, "cbSumPostaja")->isChecked());
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|PC01|K|3", "1|LIVE|PC09|P|10", "1|REUSED|PC09|K|11"}));
    EXPECT_EQ(statuses(), (QStringList{"1=O", "2=X", "3=K", "10=P", "11=K"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(ShowLog, CheckMarksAllOrNone)
{
    addLogRow(12, "P", "ZORAN", QStringLiteral("999"), QStringLiteral("01.01.2001 00:00:00"));
    sql(QStringLiteral("create or replace trigger vlmr.zaqi_log_guard before update on vlmr.zaqi_log for each row "
                       "begin if :old.log_counter = 12 then raise_application_error(-20001, 'row is kept'); end if; end;"));
    open();
    show();
    // Work of another window is open on the session: the question; No marks nothing.
    sql(QStringLiteral("update vlmr.pr107par set val1_107 = val1_107 where attr_007 = 'CanUseLargeRB'"));
    {
        ScriptedMessages answers{No};
        part<QPushButton>(window, "btCheck")->click();
        ASSERT_TRUE(stepsEnded(window));
        EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
    }
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|PC01|P|3", "1|ZORAN|PC09|P|12"}));
    EXPECT_TRUE(main->osOracle->inTransaction());
    // Yes commits that work first; the second mark fails, so the first is undone too.
    {
        ScriptedMessages answers{Yes, OK};
        part<QPushButton>(window, "btCheck")->click();
        ASSERT_TRUE(stepsEnded(window));
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_TRUE(answers.texts()[1].contains("ORA-20001: row is kept")) << answers.texts()[1].toStdString();
    }
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|PC01|P|3", "1|ZORAN|PC09|P|12"}));
    EXPECT_EQ(statuses(), (QStringList{"1=O", "2=X", "3=P", "12=P"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

// The check reads one session a step on the worker: while the server holds a read the
// window answers and Show and Check wait; Escape breaks the read, and no row is marked.
TEST_F(ShowLog, EscapeStopsTheCheckBeforeAnyMark)
{
    addLogRow(12, "P", "ZORAN", QStringLiteral("999"), QStringLiteral("01.01.2001 00:00:00"));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    show();
    blockStatements("from v\\$session");
    statements();  // what came before is no sign of the held read
    ScriptedMessages answers{OK};
    QTest::mouseClick(part<QPushButton>(window, "btCheck"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from v\\$session"); }, 10000));
    EXPECT_EQ(gridRows(), (QStringList{"1|ANA|PC01|P|3", "1|ZORAN|PC09|P|12"})) << "listed anew first";
    EXPECT_FALSE(part<QPushButton>(window, "btShow")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(window, "btCheck")->isEnabled());
    auto* user = part<QLineEdit>(window, "edUporabnik");
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::keyClicks(user, "ZO");
    EXPECT_EQ(user->text(), "ZO");

    QTest::keyClick(user, Qt::Key_Escape);
    ASSERT_TRUE(stepsEnded(window));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("ORA-01013")) << answers.texts()[0].toStdString();
    EXPECT_EQ(statuses(), (QStringList{"1=O", "2=X", "3=P", "12=P"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_TRUE(part<QPushButton>(window, "btCheck")->isEnabled());
}

// Closing the window mid-check breaks the read under way; nothing is marked.
TEST_F(ShowLog, ClosingBreaksTheCheck)
{
    open();
    show();
    blockStatements("from v\\$session");
    statements();  // what came before is no sign of the held read
    QPointer<TfmShowLog> w = window;
    part<QPushButton>(window, "btCheck")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from v\\$session"); }, 10000));
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isNull(); }, 5000));
    blockStatements("no statement holds this");
    EXPECT_EQ(statuses(), (QStringList{"1=O", "2=X", "3=P"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
}

TEST_F(ShowLog, CheckDoesNothingBeforeAnyListing)
{
    open();
    part<QPushButton>(window, "btCheck")->click();
    ASSERT_TRUE(stepsEnded(window));
    EXPECT_TRUE(part<QRadioButton>(window, "rbVsi")->isChecked());
    EXPECT_EQ(statuses(), (QStringList{"1=O", "2=X", "3=P"}));
}

TEST_F(ShowLog, SlovenianTexts)
{
    main->currLanguage = QStringLiteral("SLO");
    open();
    EXPECT_EQ(window->windowTitle(), "Prijava/Odjava");
    EXPECT_EQ(part<QPushButton>(window, "btCheck")->text(), "&Preveri prijavljene");
    EXPECT_EQ(grid()->horizontalHeaderItem(cCount)->text(), QString::fromUtf8("Štev"));
    EXPECT_EQ(grid()->horizontalHeaderItem(cConn)->text(), "Povezava");
    EXPECT_EQ(window->nNoConnection, "POVEZAVA NI AKTIVNA");
}

}  // namespace
