// The analyze job window driven through its buttons against the simulated server.
#include "admin/ZAQI_ANALYZE.h"
#include "admin/jobpanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "jobfixture.h"
#include "support/scriptedmessages.h"

namespace {

using testsupport::ScriptedMessages;
// Drives the analyze job window through its buttons against the simulated server, in both
// languages. The fixture's open shows the window and waits until the worker's steps end, so each
// test starts from a settled window. ScriptedMessages answers message boxes in order with the
// scripted values, such as Yes or OK, and records the texts it was shown, which the tests then
// compare.
constexpr int Yes = 6, OK = 1;

class Aly : public jobtest::JobFixture {
protected:
    TfmAly& open()
    {
        window = WindowTest::open<TfmAly>();
        window->show();
        EXPECT_TRUE(stepsEnded(window));  // the job's row, read on the worker
        return *window;
    }
    QString text(const char* name) const
    {
        if (auto* label = window->findChild<QLabel*>(QLatin1String(name)))
            return label->text();
        // A name that is not found as a label is looked up as a push button, so the text table can
        // mix labels and buttons.
        return window->findChild<QPushButton*>(QLatin1String(name))->text();
    }
    QString field(const char* column) const { return window->paJob()->edit(QLatin1String(column))->text(); }
    TfmAly* window = nullptr;
};

TEST_F(Aly, TextsInBothLanguages)
{
    const struct {
        const char* name;
        const char* english;
        const char* slovenian;
    } texts[] = {
        {"laJob", "JOB : ", "OPRAVILO:"},
        {"laUser", "User : ", "Uporabnik :"},
        {"laBroken", "Broken :", "Ukinjen :"},
        {"laLastDate", "Start Date: ", "Start Date: "},
        {"laNextDate", "Next Date: ", "Next Date: "},
        {"laTotalTime", "Total time: ", "Total time: "},
        {"btStart", "&Start ZAQI_ANALYZE", "Start ZAQI_ANALYZE"},
        {"btJobRefresh", "Refresh", "Osveži"},
        {"btStopJob", "Stop job", "Nasilno ustavi"},
    };
    for (const char* language : {"ANG", "SLO"}) {
        SCOPED_TRACE(language);
        // Picks the Slovenian column of the table for the second pass; the English column is used
        // otherwise.
        const bool sl = QLatin1String(language) == QLatin1String("SLO");
        connect(QStringLiteral("SYSTEM"), QLatin1String(language));
        // The main window shows a window at its designed size: the panel must fit in it.
        window = WindowTest::open<TfmAly>();
        // The sizes are checked before show, while the window still has the size it was opened
        // with.
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
        window->show();
        TfmAly& w = *window;
        EXPECT_EQ(w.windowTitle(), "Analyze");
        for (const auto& t : texts)
            EXPECT_EQ(text(t.name), QString::fromUtf8(sl ? t.slovenian : t.english)) << t.name;
        // This window's panel keeps the Stop button and the FAILURES edit hidden, in both
        // languages.
        EXPECT_FALSE(w.paJob()->btStop()->isVisible());
        EXPECT_FALSE(w.paJob()->edit(QStringLiteral("FAILURES"))->isVisible());
        window->close();
    }
}

TEST_F(Aly, OpensWithoutReadingItsJob)
{
    submitAs(QStringLiteral("SYSTEM"), QStringLiteral("begin ZAQI_UTIL.ZAQI_ANALYZE; end;"));
    connect(QStringLiteral("SYSTEM"));
    TfmAly& w = open();
    // Opening sends no statement of the session and leaves JOB empty; only Refresh reads the job's
    // row.
    EXPECT_TRUE(sessionStatements().isEmpty());
    EXPECT_EQ(field("JOB"), "");
    w.paJob()->btJobRefresh()->click();
    ASSERT_TRUE(stepsEnded(&w));
    EXPECT_EQ(field("WHAT"), "begin ZAQI_UTIL.ZAQI_ANALYZE; end;");
    EXPECT_EQ(field("LOG_USER"), "SYSTEM");
}

// Refresh reads the job's row on the worker: while the server holds the read, the window
// goes on answering with its panel waiting, and a window closed meanwhile hears nothing
// more of the read.
TEST_F(Aly, TheWindowAnswersWhileTheServerHoldsTheReadOfItsJob)
{
    submitAs(QStringLiteral("SYSTEM"), QStringLiteral("begin ZAQI_UTIL.ZAQI_ANALYZE; end;"));
    connect(QStringLiteral("SYSTEM"));
    QPointer<TfmAly> w = &open();
    const QString read = QStringLiteral("where upper\\(what\\) like '%ZAQI_ANALYZE%'");
    // The pattern is a regular expression, so the parentheses around what are escaped.
    blockStatements(read);
    ScriptedMessages answers;
    QTest::mouseClick(w->paJob()->btJobRefresh(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(read); }, 10000));
    bool answered = false;
    // A zero-delay timer fires only when the event loop runs, so its firing shows the window still
    // answers while the read is held.
    QTimer::singleShot(0, w, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
    // While the read is pending, Refresh and Start stay disabled and the panel stays empty.
    EXPECT_FALSE(w->paJob()->btJobRefresh()->isEnabled());
    EXPECT_FALSE(w->paJob()->btStart()->isEnabled());
    EXPECT_EQ(field("WHAT"), "");
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
    // Once the window is gone, no message box appears within 300 ms, so the held read reports
    // nothing.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !answers.texts().isEmpty(); }, 300));
}

// Started once (the button then waits for the job to go), broken and removed.
TEST_F(Aly, StartAndKill)
{
    connect(QStringLiteral("SYSTEM"));
    TfmAly& w = open();
    {
        // Yes confirms the start prompt, which is recorded as the only message.
        ScriptedMessages answers{Yes};
        w.paJob()->btStart()->click();
        ASSERT_TRUE(stepsEnded(&w));
        EXPECT_EQ(answers.texts(), QStringList{"POTRDI ZAGON ZAQI_ANALYZE !"});
    }
    ASSERT_EQ(jobs().size(), 1);
    // The JOB field shows the first '|'-separated column of the single job row.
    EXPECT_EQ(field("JOB"), jobs()[0].section('|', 0, 0));
    EXPECT_EQ(field("NEXT_DATE"), "10.05.2010 10:50:00");
    EXPECT_EQ(field("BROKEN"), "N");
    // Start stays disabled while the job exists and is enabled again once the job is removed.
    EXPECT_FALSE(w.paJob()->btStart()->isEnabled());
    {
        // Yes confirms stopping the job, and OK dismisses the notice that it stopped.
        ScriptedMessages answers{Yes, OK};
        w.paJob()->btStopJob()->click();
        ASSERT_TRUE(stepsEnded(&w));
        EXPECT_EQ(answers.texts(), (QStringList{"STOP THE JOB? ", "JOB STOPPED !"}));
    }
    EXPECT_TRUE(jobs().isEmpty());
    EXPECT_EQ(field("JOB"), "");
    EXPECT_TRUE(w.paJob()->btStart()->isEnabled());
}

TEST_F(Aly, AUserWithoutTheRightIsRefused)
{
    // Each language is paired with the refusal text expected for a user without the privilege.
    for (const auto& [language, refusal] :
         {std::pair{"ANG", "User NOPRIV need EXECUTE ANY PROCEDURE privilegee"},
          std::pair{"SLO", "Uporabnik NOPRIV potrebuje EXECUTE ANY PROCEDURE pravico"}}) {
        connect(QStringLiteral("NOPRIV"), QLatin1String(language));
        TfmAly& w = open();
        ScriptedMessages answers{OK};
        w.paJob()->btStart()->click();
        ASSERT_TRUE(stepsEnded(&w));
        EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8(refusal)});
        EXPECT_TRUE(jobs().isEmpty());
        // The window is closed so that the next language's pass opens a fresh one.
        window->close();
    }
}

}  // namespace
