// The table-length window: the growth report, as a pure computation and against the
// snapshots of the simulated server, and its job started at the hour of its parameters.
#include "admin/fmDT.h"
#include "admin/jobpanel.h"
#include "admin/fmdtlogic.h"
#include "shell/main.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

using admin::tablegrowth::Count;
using admin::tablegrowth::report;
using Rows = std::vector<QStringList>;
using testsupport::ScriptedMessages;

Count count(const char* table, qint64 n)
{
    return {QLatin1String(table), n, QLocale(QLocale::English).toString(n)};
}

class DolTabel : public jobtest::JobFixture {
protected:
    TFmDolTabel& open()
    {
        window = WindowTest::open<TFmDolTabel>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));  // the job's row, read on the worker
        return *window;
    }
    Rows run(const char* from, const char* to, const char* tables, const char* minimum = "")
    {
        part<QLineEdit>(window, "edOd")->setText(QLatin1String(from));
        part<QLineEdit>(window, "edDo")->setText(QLatin1String(to));
        part<QLineEdit>(window, "edTabela")->setText(QLatin1String(tables));
        part<QLineEdit>(window, "edVecjeOd")->setText(QLatin1String(minimum));
        part<QPushButton>(window, "btOsvezi")->click();
        auto* grid = part<QTableWidget>(window, "sgRez");
        Rows out;
        for (int r = 0; r < window->iTrenutnaVrsta; ++r) {
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            out.push_back(row);
        }
        return out;
    }
    TFmDolTabel* window = nullptr;
};

TEST_F(DolTabel, ReportInSumAndInDetail)
{
    const std::vector<Count> counts = {count("A", 1000), count("A", 1100), count("A", 1300),
                                       count("B", 50),   count("B", 149),  count("C", 7)};
    EXPECT_EQ(report(counts, true, 0), (Rows{{"A", "1,300", "3", "300", "100"},
                                             {"B", "149", "2", "99", "49"},
                                             {"C", "7", "1", "0", "0"}}));
    // The minimum: 99 of growth is left out at 100, 300 is listed.
    EXPECT_EQ(report(counts, true, 100), (Rows{{"A", "1,300", "3", "300", "100"}}));
    EXPECT_EQ(report(counts, true, 99).size(), 2u);
    // Detail: every table's total alike, after an empty row, with its average.
    EXPECT_EQ(report(counts, false, 0), (Rows{{"A", "1,100", "1", "100", ""},
                                              {"", "1,300", "2", "200", ""},
                                              {"", "", "", "", ""},
                                              {"A", "1,300", "3", "300", "100"},
                                              {"B", "149", "1", "99", ""},
                                              {"", "", "", "", ""},
                                              {"B", "149", "2", "99", "49"},
                                              {"", "", "", "", ""},
                                              {"C", "7", "1", "0", "0"}}));
    EXPECT_TRUE(report({}, true, 0).empty());
    EXPECT_EQ(admin::tablegrowth::nameList(QStringLiteral(" partnerji, NAROCILA;x \n Postavke")),
              "PARTNERJI,NAROCILA,X,POSTAVKE");
}

// The seed's snapshots: weekly from 25.04.2010 (numbers 1 to 6), PARTNERJI growing by 10,
// NAROCILA by 80 and POSTAVKE by 240 a week.
TEST_F(DolTabel, GrowthBetweenTwoDatesOnTheServer)
{
    connect(QStringLiteral("SYSTEM"));
    open();
    // 1.5 to 9.5: snapshots 2 (2.5.) and 3 (9.5.), baseline 1 (25.4.).
    EXPECT_EQ(run("1.5.2010", "9.5.2010", "X"), (Rows{{"NAROCILA", "840", "3", "160", "53"},
                                                       {"PARTNERJI", "180", "3", "20", "6"},
                                                       {"POSTAVKE", "2,520", "3", "480", "160"}}));
    EXPECT_EQ(run("1.5.2010", "9.5.2010", "*", "100"), (Rows{{"NAROCILA", "840", "3", "160", "53"},
                                                              {"POSTAVKE", "2,520", "3", "480", "160"}}));
    // No snapshot before the period: every one up to its end counts.
    EXPECT_EQ(run("1.1.2010", "2.5.2010", "PARTNERJI"), (Rows{{"PARTNERJI", "170", "1", "10", ""},
                                                               {"", "", "", "", ""},
                                                               {"PARTNERJI", "170", "2", "10", "5"}}));
    // Whole names: NAROCILA does not select a table whose name only contains a part of it.
    asSystem(QStringLiteral("insert into zaqi_util.zaqi_dt_col values (2, 'NAROC', 5)"));
    EXPECT_EQ(run("1.5.2010", "2.5.2010", "NAROCILA").back(), (QStringList{"NAROCILA", "760", "2", "80", "40"}));
    EXPECT_EQ(run("1.5.2010", "2.5.2010", "NAROC").back(), (QStringList{"NAROC", "5", "1", "0", "0"}));
    // Every heading and value is shown whole.
    auto* grid = part<QTableWidget>(window, "sgRez");
    for (int c = 0; c < 5; ++c) {
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, c)) {
                EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text())) << c;
            }
        }
    }
}

// Start: the first run today at the hour DT_TIMEFROM (22 in the seed), every day.
TEST_F(DolTabel, StartsTheDailyJobAtTheParameterHour)
{
    connect(QStringLiteral("SYSTEM"));
    TFmDolTabel& w = open();
    EXPECT_EQ(part<QLineEdit>(window, "edTimeFrom")->text(), "22");
    {
        ScriptedMessages answers{6};
        w.paJob()->btStart()->click();
        ASSERT_TRUE(stepsEnded(&w));
        EXPECT_EQ(answers.texts(), QStringList{"Starting Job?"});
    }
    EXPECT_EQ(w.paJob()->edit(QStringLiteral("NEXT_DATE"))->text(), "10.05.2010 22:00:00");
    EXPECT_FALSE(w.paJob()->btStart()->isEnabled());
    EXPECT_TRUE(w.paJob()->btStopJob()->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Calculate Tables size");
}

// Opened from the main window at its first size, the window lies inside the MDI area,
// also when the area places it beside or below the windows already open.
TEST_F(DolTabel, OpensInsideTheMainWindowsArea)
{
    shell::registerWindowClass<TFmDolTabel>();
    TfmMain frame;
    logOn(*frame.osOracle);
    frame.resize(1100, 760);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect area = frame.mdiArea()->viewport()->rect();
    for (int i = 0; i < 3; ++i) {
        QWidget* w = frame.showToolWindow(QStringLiteral("TFmDolTabel"));
        ASSERT_NE(w, nullptr);
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        const QRect at = sub->geometry();
        EXPECT_TRUE(area.contains(at)) << i << ": " << at.x() << "," << at.y() << " " << at.width() << "x"
                                       << at.height() << " in " << area.width() << "x" << area.height();
        EXPECT_EQ(w->size(), QSize(900, 560)) << i;
    }
    shell::registerWindowClass(QStringLiteral("TFmDolTabel"), {});
}

// A parameter typed into the form and not posted yet is saved when the window closes or
// the whole program does, as leaving the record saves it; a post that fails keeps the
// window (and the program) open with the text still there.
TEST_F(DolTabel, ATypedParameterIsSavedWhenTheWindowOrTheProgramCloses)
{
    shell::registerWindowClass<TFmDolTabel>();
    const struct {
        bool program;  // the whole program closes, not only the window
        bool failing;  // the post fails on the server
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.program << ", failing " << c.failing);
        asSystem(QStringLiteral("update zaqi_util.zmon_param set dt_owners='VLMR'"));
        TfmMain frame;
        logOn(*frame.osOracle);
        frame.show();
        auto* w = qobject_cast<TFmDolTabel*>(frame.showToolWindow(QStringLiteral("TFmDolTabel")));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(stepsEnded(w));
        auto* owners = part<QLineEdit>(w, "edOwners");
        ASSERT_EQ(owners->text(), "VLMR");
        owners->setFocus();
        owners->selectAll();
        QTest::keyClicks(owners, QStringLiteral("VLMR,KORNAB"));
        if (c.failing)
            failNext(QStringLiteral("(?i)^\\s*update .*zmon_param"), 1);
        QPointer<TFmDolTabel> alive(w);
        {
            ScriptedMessages answers;
            if (c.failing)
                answers.add(platform::mr::OK);  // the server's message
            if (c.program)
                EXPECT_EQ(frame.close(), !c.failing);
            else
                EXPECT_EQ(w->close(), !c.failing);
            EXPECT_EQ(answers.texts().size(), c.failing ? 1 : 0) << answers.texts().join(u'|').toStdString();
        }
        EXPECT_EQ(rows(QStringLiteral("select dt_owners from zaqi_util.zmon_param")),
                  QStringList{c.failing ? QStringLiteral("VLMR") : QStringLiteral("VLMR,KORNAB")});
        if (c.failing) {
            ASSERT_TRUE(alive);
            EXPECT_FALSE(alive->isClosed());
            EXPECT_EQ(owners->text(), "VLMR,KORNAB");
            EXPECT_TRUE(frame.isVisible());
        }
    }
    shell::registerWindowClass(QStringLiteral("TFmDolTabel"), {});
}

}  // namespace
