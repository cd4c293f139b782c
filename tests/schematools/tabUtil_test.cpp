// The table-utilities window against the simulated server, in both languages.
#include "oracle/common/datetime.h"
#include "oracle/sim/server.h"
#include "platform/messages.h"
#include "schematools/tabUtil.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// Each of the four APP tables is made under a clock one day later, March 1 to 4 at 10:00, so their
// last-update times differ in a known order; the clock is then released.
class tableUtil : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create user APP identified by APP");
        int day = 1;
        // The row counts 0, 1, 3 and 2 test the threshold on both sides; X_TWO is there to be left
        // out by a prefix of T.
        for (const auto& [table, rows] : {std::pair{"T_EMPTY", 0}, std::pair{"T_ONE", 1}, std::pair{"T_THREE", 3},
                                          std::pair{"X_TWO", 2}}) {
            server->setClock(ora::DateTime::fromParts(2024, 3, day++, 10, 0, 0));
            sql(QString("create table APP.%1 (a number)").arg(table));
            for (int i = 0; i < rows; ++i)
                sql(QString("insert into APP.%1 values (%2)").arg(table).arg(i));
        }
        server->setClock(std::nullopt);
        sql("commit");
        // Given in lower case; the owner box is expected to show APP.
        main->currOwner = "app";
    }
    // A line of the counts: the name filled to the longest of the list (7 here).
    static QString countLine(const QString& table, int n)
    {
        // Three tabs follow the padded name, and the count is right-aligned in 10 places, e.g.
        // "T_ONE  \t\t\t" followed by nine spaces and 1.
        return table.leftJustified(7) + "\t\t\t" + QString::number(n).rightJustified(10);
    }
};

TEST_F(tableUtil, RecordCountsFromTheThreshold)
{
    auto* w = open<TfmtableUtil>();
    EXPECT_EQ(part<QLineEdit>(w, "edOwner")->text(), "APP");
    EXPECT_EQ(part<QLineEdit>(w, "edRecc")->text(), "0");
    auto* refresh = part<QPushButton>(w, "btRefresh");
    auto* memo = part<QPlainTextEdit>(w, "meReccounts");
    refresh->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(memoLines(memo), (QStringList{countLine("T_EMPTY", 0), countLine("T_ONE", 1), countLine("T_THREE", 3),
                                            countLine("X_TWO", 2)}))
        << "a threshold of 0 lists every table, the empty ones too";
    part<QLineEdit>(w, "edRecc")->setText("2");
    part<QLineEdit>(w, "edTable")->setText("T");
    QTest::keyClick(part<QLineEdit>(w, "edTable"), Qt::Key_Return);  // Refresh is the default button
    ASSERT_TRUE(stepsEnded(w));
    // Threshold 2 with prefix T leaves T_THREE alone: T_EMPTY and T_ONE hold too few rows, and
    // X_TWO lacks the prefix.
    EXPECT_EQ(memoLines(memo), QStringList{countLine("T_THREE", 3)});
}

TEST_F(tableUtil, ACountThatFailsShowsItsMessage)
{
    // The fault hits only T_ONE's count; code 1578 appears in that line as ORA-01578.
    server->hooks().faults.push_back({QRegularExpression("T_ONE"), 1, 1578, {}});
    auto* w = open<TfmtableUtil>();
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    const QStringList lines = memoLines(part<QPlainTextEdit>(w, "meReccounts"));
    ASSERT_EQ(lines.size(), 4);
    // The failed table keeps its padded name, and its message stands where the count would be.
    EXPECT_TRUE(lines[1].startsWith("T_ONE  \t\t\tORA-01578")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], countLine("T_THREE", 3)) << "the count goes on";
}

TEST_F(tableUtil, AThresholdThatIsNoNumber)
{
    auto* w = open<TfmtableUtil>();
    w->show();
    part<QPlainTextEdit>(w, "meReccounts")->setPlainText("before");
    part<QLineEdit>(w, "edRecc")->setText("1x");
    ScriptedMessages answers{platform::mr::OK};
    statements();
    part<QPushButton>(w, "btRefresh")->click();
    // The threshold is checked before any run starts, so the message comes at once without waiting
    // for steps.
    EXPECT_EQ(answers.texts(), QStringList{"Number is incorrect"});
    EXPECT_EQ(part<QPlainTextEdit>(w, "meReccounts")->toPlainText(), "before");
    EXPECT_TRUE(statements().isEmpty());
}

// The owner and the prefix are values, not parts of the statement.
TEST_F(tableUtil, FieldTextNeverBecomesSql)
{
    auto* w = open<TfmtableUtil>();
    part<QLineEdit>(w, "edOwner")->setText("APP' OR 'A'='A");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    // The whole owner text is taken as one owner name, which matches no owner, so nothing is
    // listed.
    EXPECT_TRUE(memoLines(part<QPlainTextEdit>(w, "meReccounts")).isEmpty());
    part<QTabWidget>(w, "pcUtil")->setCurrentIndex(1);
    part<QLineEdit>(w, "edOwner")->setText("APP");
    part<QLineEdit>(w, "edTable")->setText("T_%' OR 'A'='A");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(memoLines(part<QPlainTextEdit>(w, "meLastUpdates")).isEmpty());
}

TEST_F(tableUtil, LastUpdatesLatestFirst)
{
    auto* w = open<TfmtableUtil>();
    part<QTabWidget>(w, "pcUtil")->setCurrentIndex(1);
    // The prefix is given in lower case yet still matches the T_ tables.
    part<QLineEdit>(w, "edTable")->setText("t_");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(stepsEnded(w));
    // The three T_ tables are listed newest first by the clock each was made under; X_TWO lacks
    // the prefix.
    EXPECT_EQ(memoLines(part<QPlainTextEdit>(w, "meLastUpdates")),
              (QStringList{"T_THREE\t\t\t2024-03-03:10:00:00", "T_ONE  \t\t\t2024-03-02:10:00:00",
                           "T_EMPTY\t\t\t2024-03-01:10:00:00"}));
}

// With tab stops of 8 a name shorter than 8 put its count in another column than a
// longer one: the names are filled to the longest, so each list's second column lines up.
TEST_F(tableUtil, TheSecondColumnLinesUpWhateverTheNamesLength)
{
    // A name of 20 characters, far past 8, makes the padding matter; the table is empty and is
    // still listed at threshold 0.
    sql("create table APP.T_A_MUCH_LONGER_NAME (a number)");
    auto* w = open<TfmtableUtil>();
    auto column = [](const QString& line) {
        QString shown;  // the line as a memo with tab stops of 8 shows it
        for (const QChar c : line)
            shown += c == u'\t' ? QString(8 - shown.size() % 8, u' ') : QString(c);
        // The search starts at the first tab's place in the raw line, which is never beyond the
        // padding in the expanded one.
        qsizetype at = shown.indexOf(u' ', line.indexOf(u'\t'));
        while (at < shown.size() && shown[at] == u' ')
            ++at;
        return at;
    };
    for (const char* page : {"meReccounts", "meLastUpdates"}) {
        part<QTabWidget>(w, "pcUtil")->setCurrentIndex(QString(page) == "meReccounts" ? 0 : 1);
        part<QPushButton>(w, "btRefresh")->click();
        ASSERT_TRUE(stepsEnded(w));
        const QStringList lines = memoLines(part<QPlainTextEdit>(w, page));
        ASSERT_EQ(lines.size(), 5) << page;
        QList<qsizetype> columns;
        for (const QString& line : lines)
            columns << column(QString(line).replace(QRegularExpression(" +[0-9]+$"), " 0"));
        EXPECT_EQ(QSet<qsizetype>(columns.begin(), columns.end()).size(), 1) << page << ": " << lines.join(" | ").toStdString();
    }
}

TEST_F(tableUtil, RowsOfTheApplicationSchemas)
{
    int tables = 0;
    qint64 rows = 0;
    // The expected totals come from counting each table of the two schemas directly.
    const QString tablesOfBoth = "select owner||'.'||table_name from dba_tables where owner in ('VLMR','KORNAB')";
    for (const QStringList& t : rowsOf(tablesOfBoth)) {
        ++tables;
        rows += rowsOf("select count(*) from " + t[0]).value(0).value(0).toLongLong();
    }
    ASSERT_GT(tables, 0);
    auto* w = open<TfmtableUtil>();
    auto* memo = part<QPlainTextEdit>(w, "meReccounts");
    memo->setPlainText("kept");
    part<QPushButton>(w, "btVseh")->click();
    ASSERT_TRUE(stepsEnded(w));
    // The totals are added below what the memo already held, with the table count first and the
    // row total second.
    EXPECT_EQ(memoLines(memo), (QStringList{"kept", "Tabel   : " + QString::number(tables),
                                            "Zapisov : " + QString::number(rows)}));
}

// The counts come from the worker, each line as its table is counted: while the server
// holds a count the window answers, the buttons that start another run wait, and Escape
// breaks the count under way and counts no further table.
TEST_F(tableUtil, EscapeStopsTheCountsWhileTheWindowAnswers)
{
    auto* w = open<TfmtableUtil>();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* memo = part<QPlainTextEdit>(w, "meReccounts");
    auto* refresh = part<QPushButton>(w, "btRefresh");
    auto* all = part<QPushButton>(w, "btVseh");
    // The count of T_THREE is held by the server, so only the two tables before it have been
    // counted when the wait ends.
    blockStatements("stevec from .*T_THREE");
    statements();
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("stevec from .*T_THREE"); }, 10000));
    EXPECT_EQ(memoLines(memo), (QStringList{countLine("T_EMPTY", 0), countLine("T_ONE", 1)}));
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(all->isEnabled());
    QTest::keyClicks(part<QLineEdit>(w, "edTable"), "X");
    EXPECT_EQ(part<QLineEdit>(w, "edTable")->text(), "X");
    // Return would run the default Refresh with the prefix X and count X_TWO; no X_TWO statement
    // afterwards shows no second run began.
    QTest::keyClick(part<QLineEdit>(w, "edTable"), Qt::Key_Return);  // no second run meanwhile

    QTest::keyClick(memo, Qt::Key_Escape);
    ASSERT_TRUE(stepsEnded(w));
    const QStringList lines = memoLines(memo);
    ASSERT_EQ(lines.size(), 3);
    // The count under way ends with ORA-01013 in its own line.
    EXPECT_TRUE(lines[2].startsWith("T_THREE\t\t\tORA-01013")) << lines[2].toStdString();
    EXPECT_TRUE(statements().filter("X_TWO").isEmpty()) << "no table is counted after Escape";
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(all->isEnabled());
}

// Closing the window (which hides it) breaks the totals block under way: nothing of it
// lands, and the main session is free for the next run at once.
TEST_F(tableUtil, ClosingBreaksTheTotalsUnderWay)
{
    auto* w = open<TfmtableUtil>();
    w->show();
    auto* memo = part<QPlainTextEdit>(w, "meReccounts");
    memo->setPlainText("kept");
    // The totals block uses dbms_sql, so holding that statement leaves the block running when Exit
    // is pressed.
    blockStatements("dbms_sql");
    QTest::mouseClick(part<QPushButton>(w, "btVseh"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("dbms_sql"); }, 10000));
    // No answers are scripted; any message shown would appear in shown().
    ScriptedMessages none;
    QTest::mouseClick(part<QPushButton>(w, "btExit"), Qt::LeftButton);
    ASSERT_TRUE(stepsEnded(w, 5000));
    EXPECT_TRUE(w->isHidden());
    EXPECT_TRUE(none.shown().empty()) << "a run the user left reports nothing";
    EXPECT_EQ(memoLines(memo), QStringList{"kept"});

    // A pattern that matches nothing frees the next run from the earlier hold.
    blockStatements("no statement holds this");
    w->show();
    QTest::mouseClick(part<QPushButton>(w, "btVseh"), Qt::LeftButton);
    ASSERT_TRUE(stepsEnded(w));
    // The kept line plus the two totals lines show the new run went through at once.
    ASSERT_EQ(memoLines(memo).size(), 3);
    EXPECT_TRUE(memoLines(memo)[1].startsWith("Tabel   : "));
}

TEST_F(tableUtil, ClosingHidesAndTheStoreNeedsNoWindow)
{
    main->connServer = "db1";
    main->connUser = "vlmr";
    main->currLastVer = "#DB1/VLMR/v7#";
    // The v7 stored for server db1 and user vlmr is read back as V7.
    EXPECT_EQ(TfmtableUtil::GetLastVer(*main), "V7");
    // The new version is written into the same entry of the stored text, with no window open.
    EXPECT_TRUE(TfmtableUtil::ShraniLastVer(*main, "V8"));
    EXPECT_EQ(main->currLastVer, "#DB1/VLMR/V8#");

    QPointer<TfmtableUtil> w = open<TfmtableUtil>();
    w->show();
    part<QPushButton>(w, "btExit")->click();
    QCoreApplication::processEvents();
    // After events are processed the QPointer still holds the window, so Exit hid it rather than
    // deleting it.
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isHidden());
}

TEST_F(tableUtil, Slovenian)
{
    main->currLanguage = "SLO";
    // The shared texts are reloaded so the new language takes effect for the window and its
    // messages.
    main->setSharedTexts();
    auto* w = open<TfmtableUtil>();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Tabele- pomožni programi"));
    auto* pages = part<QTabWidget>(w, "pcUtil");
    EXPECT_EQ(pages->tabText(0), QString::fromUtf8("Št.Zapisov"));
    EXPECT_EQ(pages->tabText(1), QString::fromUtf8("Zadnja ažuriranja"));
    EXPECT_EQ(part<QPushButton>(w, "btExit")->text(), "Konec");
    EXPECT_EQ(part<QPushButton>(w, "btVseh")->text(), "Vseh vrstic");
    part<QLineEdit>(w, "edRecc")->setText("x");
    ScriptedMessages answers{platform::mr::OK};
    part<QPushButton>(w, "btRefresh")->click();
    // The invalid-threshold message also appears in Slovenian.
    EXPECT_EQ(answers.texts(), QStringList{QString::fromUtf8("Številka je napačna")});
}

}  // namespace
