// The table-refresh window against the simulated server: a run on its second session
// with progress from the pipe, Commit and Rollback, a failing block, parameter files.
#include "oracle/common/errors.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "schematools/refresh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// Each test starts with user APP and the tables APP.SRC and APP.DST, made from 250 source rows and
// committed.
class Refresh : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create user APP identified by APP");
        makeTables("SRC", "DST", 250);
        // Committed so that the refresh's own session sees the tables and their rows.
        sql("commit");
    }
    // Source rows 1..n; the destination lacks every tenth, holds another value in every
    // seventh and has rows the source lacks.
    void makeTables(const QString& src, const QString& dst, int n)
    {
        // Both tables get the same three columns; ID is the primary key that Start requires on the
        // destination.
        for (const QString& t : {src, dst})
            sql(QString("create table APP.%1 (id number primary key, val varchar2(20), note varchar2(20))").arg(t));
        // connect by level yields one row per number from 1 to n, so the source holds ids 1 to n,
        // each with val 'v' followed by the id.
        sql(QString("insert into APP.%1 select level, 'v' || level, 'n' from dual connect by level <= %2").arg(src).arg(n));
        // Worked for n = 250: 225 rows are copied, since every tenth id is left out. Of these, 32
        // get an 'old' value: the 35 multiples of 7, less 70, 140 and 210. The other 193 equal the
        // source.
        sql(QString("insert into APP.%1 select id, case when mod(id, 7) = 0 then 'old' || id else val end, note from APP.%2 "
                    "where mod(id, 10) <> 0")
                .arg(dst, src));
        // Id n + 1000 is never in the source; with delete ticked, it is the one row removed.
        sql(QString("insert into APP.%1 values (%2, 'gone', null)").arg(dst).arg(n + 1000));
    }
    TfmRefresh* openWith(const QString& src, const QString& dst)
    {
        // Columns are loaded explicitly after the combos are set, filling the mark grid and key
        // list the run is built from. The window is shown so that clicks and close act as on
        // screen.
        auto* w = open<TfmRefresh>();
        part<QComboBox>(w, "cbUserSource")->setCurrentText("APP");
        part<QComboBox>(w, "cbTableSource")->setCurrentText(src);
        part<QComboBox>(w, "cbUserDest")->setCurrentText("APP");
        part<QComboBox>(w, "cbTableDest")->setCurrentText(dst);
        w->loadSourceColumns();
        w->show();
        return w;
    }
    static bool waitForEnd(TfmRefresh* w)
    {
        // Polls busy() for up to thirty seconds; used after Start, Commit and Rollback alike.
        return QTest::qWaitFor([w] { return !w->busy(); }, 30000);
    }
    static QString label(TfmRefresh* w, const char* name) { return part<QLabel>(w, name)->text(); }
    // Rows of the destination that differ from the source, as another session sees them.
    int differences(const QString& src, const QString& dst)
    {
        // Counts in both directions on id and val only, so note never counts and 0 means the
        // tables match. For the fixture's tables, 57 source rows are missing or changed in the
        // destination, and 33 destination rows (32 changed plus id 1250) are not in the source,
        // giving 90.
        return rowsOf(QString("select count(*) from (select id, val from APP.%1 minus select id, val from APP.%2) x")
                          .arg(src, dst))[0][0]
                   .toInt() +
               rowsOf(QString("select count(*) from (select id, val from APP.%2 minus select id, val from APP.%1) x")
                          .arg(src, dst))[0][0]
                   .toInt();
    }
};

TEST_F(Refresh, ColumnsAndKeyOfTheSourceTable)
{
    auto* w = openWith("SRC", "DST");
    auto* grid = part<QTableWidget>(w, "sgSelCol");
    // One row per source column: ID, VAL and NOTE.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 1)->text(), "VAL");
    // An unmarked column shows a single space in the mark column.
    EXPECT_EQ(grid->item(1, 0)->text(), " ");
    EXPECT_EQ(part<QListWidget>(w, "lbUnique")->item(0)->text(), "ID NUMBER");
    EXPECT_EQ(part<QListWidget>(w, "lbUnique")->count(), 1);
    // Clicks the centre of VAL's mark cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    EXPECT_EQ(grid->item(1, 0)->text(), " + ") << "a click in the mark column toggles the mark";
    // The mark reaches the request the run is built from.
    EXPECT_EQ(w->request().columns[1].marked, true);
}

// The window's own texts are English in both languages; the shared captions follow the
// program's language.
TEST_F(Refresh, OnlyTheSharedCaptionsFollowTheLanguage)
{
    struct Case {
        const char* language;
        QStringList captions;  // Commit, Rollback, Exit
    };
    for (const Case& c : {Case{"ENG", {"&Commit", "&Rollback", "&Exit"}}, Case{"SLO", {"POTRDI", "NAZAJ", "&Izhod"}}}) {
        SCOPED_TRACE(c.language);
        // The language changes before setSharedTexts, and a fresh window opens on each pass, so
        // the captions come from the shared texts set for this language.
        main->currLanguage = c.language;
        main->setSharedTexts();
        auto* w = open<TfmRefresh>();
        QStringList shown;
        for (const char* button : {"btCommit", "btRollback", "Button1"})
            shown << part<QPushButton>(w, button)->text();
        EXPECT_EQ(shown, c.captions);
        // The window's own caption is the same in both languages.
        EXPECT_EQ(part<QPushButton>(w, "btRefresh")->text(), "&Start refreshing");
    }
}

TEST_F(Refresh, RunShowsProgressAndWaitsForCommit)
{
    auto* w = openWith("SRC", "DST");
    part<QCheckBox>(w, "cbDelete")->setChecked(true);
    // The click returns with the run started, so running() is already true and the status reads
    // RUNNING.
    part<QPushButton>(w, "btRefresh")->click();
    EXPECT_TRUE(w->running());
    EXPECT_EQ(label(w, "laStatus"), "RUNNING");
    for (const char* b : {"btRefresh", "btSkript", "btRunSkript", "btCommit", "btRollback"})
        EXPECT_FALSE(part<QPushButton>(w, b)->isEnabled()) << b << " during the run";
    // Stop is the one button left enabled during the run.
    EXPECT_TRUE(part<QPushButton>(w, "btStop")->isEnabled());
    {
        ScriptedMessages answers{platform::Answer(platform::mr::No)};
        // Close is answered No, so it returns false and the run keeps going.
        EXPECT_FALSE(w->close()) << "the window stays while the block runs";
        EXPECT_EQ(answers.texts(), QStringList{"The refresh is running. Stop it?"});
    }
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ENDED");
    // 250 source rows, then 251 destination rows (the inserted ones too) read; 225 found (all updated without marks), 25 inserted, 1 deleted.
    EXPECT_EQ(label(w, "laCounter"), "501");
    EXPECT_EQ(label(w, "laUpdated"), "225");
    EXPECT_EQ(label(w, "laInserted"), "25");
    EXPECT_EQ(label(w, "laDeleted"), "1");
    EXPECT_TRUE(part<QPushButton>(w, "btCommit")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(w, "btRollback")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(w, "btRefresh")->isEnabled());
    // The block shown opens with a cursor over the source table.
    EXPECT_TRUE(part<QPlainTextEdit>(w, "meBlock")->toPlainText().startsWith("DECLARE\n  CURSOR cPrava is select * from APP.SRC;"));
    // Before Commit, the server's own queries still see the old destination.
    EXPECT_GT(differences("SRC", "DST"), 0) << "others do not see the refresh before Commit";
    part<QPushButton>(w, "btCommit")->click();
    ASSERT_TRUE(waitForEnd(w));
    // After Commit the destination matches the source.
    EXPECT_EQ(differences("SRC", "DST"), 0);
    EXPECT_FALSE(part<QPushButton>(w, "btCommit")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(w, "btRollback")->isEnabled());
    EXPECT_EQ(label(w, "laCounter"), "") << "the counters are blanked after Commit";
    EXPECT_EQ(label(w, "laStatus"), "");
}

TEST_F(Refresh, RollbackLeavesTheDestination)
{
    auto* w = openWith("SRC", "DST");
    const int before = differences("SRC", "DST");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    part<QPushButton>(w, "btRollback")->click();
    ASSERT_TRUE(waitForEnd(w));
    // Rollback leaves the refresh's session with no open transaction.
    EXPECT_FALSE(w->osOracleThread->inTransaction());
    // The difference count is the fixture's 90 again.
    EXPECT_EQ(differences("SRC", "DST"), before);
}

TEST_F(Refresh, RowErrorsArriveThroughThePipe)
{
    // A unique index on val makes the write of a second row with an existing value fail.
    sql("create unique index APP.DST_VAL on APP.DST (val)");
    sql("update APP.SRC set val = 'gone' where id = 10");  // its insert collides with row 1250
    sql("commit");
    auto* w = openWith("SRC", "DST");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ENDED") << "a row error does not fail the run";
    // 24 rather than 25: id 10 is one of the rows the destination lacks, and its insert fails.
    EXPECT_EQ(label(w, "laInserted"), "24");
    const QStringList errors = memoLines(part<QPlainTextEdit>(w, "meErr"));
    ASSERT_EQ(errors.size(), 2) << errors.join("\n").toStdString();
    // The failing row's id is reported first, with its server error on the next line.
    EXPECT_EQ(errors[0], "ERROR ON INSERTING:   10");
    EXPECT_TRUE(errors[1].startsWith("    ORA-00001")) << errors[1].toStdString();
    // The error tab comes to the front.
    EXPECT_EQ(part<QTabWidget>(w, "pcRefresh")->currentWidget()->objectName(), "tsErrors");
}

// Every message the block sends reaches the window, in order: the row errors, each
// progress message of both loops and the end message, however the end of the call and
// the reads of the pipe fall together.
TEST_F(Refresh, EveryPipeMessageReachesTheWindow)
{
    sql("create unique index APP.DST_VAL on APP.DST (val)");
    sql("update APP.SRC set val = 'gone' where id in (10, 20)");  // both collide with row 1250
    sql("commit");
    auto* w = openWith("SRC", "DST");
    // Delete is ticked, so the delete loop runs and sends its own progress messages.
    part<QCheckBox>(w, "cbDelete")->setChecked(true);
    QStringList read;
    // Collects each message the window reads, in the order read.
    QObject::connect(w, &TfmRefresh::pipeMessageRead, w, [&read](const QString& m) {
        // Keeps the ORA code and drops the server's text up to the final '?', so the expected list
        // does not depend on wording: "    ORA-00001: some text?" becomes "    ORA-00001?".
        read << QString(m).replace(QRegularExpression("(ORA-\\d+).*\\?$"), "\\1?");
    });
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    // Main loop: progress after the 101st and then every 100th source row; delete loop:
    // after its 100th and 200th of the 249 destination rows (row 1250, read early, is gone).
    const QStringList expected{
        " ?+10\r\n    ORA-00001?",
        " ?+20\r\n    ORA-00001?",
        " ?S101?U91?I8?",
        " ?S201?U181?I18?",
        " ?S350?D1?",
        " ?S450?D1?",
        "/?S499?U225?I23?D1?",
    };
    EXPECT_EQ(read, expected) << read.join(" | ").toStdString();
    EXPECT_EQ(label(w, "laStatus"), "ENDED");
}

// The reading of an earlier run that ended without reading its pipe (its window
// closed) leaves messages behind: the next run does not read them as its own.
TEST_F(Refresh, WhatAnEarlierRunLeftInThePipeIsNotRead)
{
    // Leaves a message in the REFRESH pipe before the window opens, as an earlier run could have
    // done; its counts must not show.
    sql("declare r integer; begin dbms_pipe.pack_message('#/?S7?U7?I7?D7?'); "
        "r := dbms_pipe.send_message('REFRESH'); end;");
    auto* w = openWith("SRC", "DST");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    // The counter reads 250 because delete is not ticked, so only the source rows are counted;
    // with the destination read too, it reaches 501.
    EXPECT_EQ(label(w, "laCounter"), "250");
    EXPECT_EQ(label(w, "laUpdated"), "225");
    EXPECT_EQ(label(w, "laInserted"), "25");
}

// The refresh waits in a row trigger of the table written, in the middle of its run.
class RefreshHeld : public Refresh {
protected:
    void SetUp() override
    {
        Refresh::SetUp();
        // The trigger sleeps for sixty seconds when id 150 is written. Id 150 is one of the rows
        // the destination lacks, so the run hangs on inserting it.
        sql("create or replace trigger APP.DST_HOLD before insert or update on APP.DST for each row "
            "begin if :new.id = 150 then dbms_lock.sleep(60); end if; end;");
        // Taken after the trigger exists but before any refresh; the held tests compare against
        // it.
        before_ = differences("SRC", "DST");
    }
    TfmRefresh* startHeld()
    {
        auto* w = openWith("SRC", "DST");
        part<QPushButton>(w, "btRefresh")->click();
        // 101 is the counter's first progress value, sent after the 101st source row and before id
        // 150 is reached, so the run is known to be under way and held.
        EXPECT_TRUE(QTest::qWaitFor([w] { return label(w, "laCounter") == "101"; }, 30000));
        EXPECT_TRUE(w->running());
        return w;
    }
    int before_ = 0;
};

TEST_F(RefreshHeld, StopLeavesTheDestinationAsItWas)
{
    auto* w = startHeld();
    part<QPushButton>(w, "btStop")->click();
    // Stop disables itself at once, before the run has ended.
    EXPECT_FALSE(part<QPushButton>(w, "btStop")->isEnabled());
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ERROR");
    // The broken call's error is listed among the errors.
    EXPECT_TRUE(memoLines(part<QPlainTextEdit>(w, "meErr")).contains(ora::errorMessage(1013)));
    EXPECT_FALSE(w->osOracleThread->inTransaction()) << "nothing was pending before the run";
    EXPECT_FALSE(part<QPushButton>(w, "btCommit")->isEnabled());
    EXPECT_EQ(differences("SRC", "DST"), before_);
    // Rows below 150 that the run had already updated would read 'v' followed by the id; none
    // does, so that work was undone.
    EXPECT_EQ(rowsOf("select count(*) from APP.DST where val like 'v%' and id between 1 and 149 and mod(id, 7) = 0")[0][0], "0");
}

TEST_F(RefreshHeld, ClosingDuringTheRunAsksToStopItFirst)
{
    auto* w = startHeld();
    // The QPointer becomes null once the window is deleted.
    QPointer<TfmRefresh> alive(w);
    {
        ScriptedMessages answers{platform::Answer(platform::mr::Yes)};
        // Answered Yes, so the run is stopped and close succeeds.
        EXPECT_TRUE(w->close());
        EXPECT_EQ(answers.texts(), QStringList{"The refresh is running. Stop it?"});
    }
    // Lets queued events run, the window's deletion among them.
    QTest::qWait(0);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(differences("SRC", "DST"), before_);
}

// The pipe is one for the program: while one window's refresh runs, another window's
// Start is refused and runs nothing.
TEST_F(RefreshHeld, ASecondRunWaitsForTheFirst)
{
    makeTables("S2", "D2", 30);
    sql("commit");
    // With n = 30 the second pair starts 12 apart: 7 source rows are missing or changed (ids 10,
    // 20, 30 and 7, 14, 21, 28), and 5 destination rows are not in the source (the four changed
    // plus id 1030).
    const int before = differences("S2", "D2");
    auto* second = openWith("S2", "D2");
    // The second window opens first; the first window's run is then held in the trigger when the
    // second's Start is clicked.
    auto* first = startHeld();
    {
        ScriptedMessages answers{platform::Answer(platform::mr::OK)};
        part<QPushButton>(second, "btRefresh")->click();
        EXPECT_EQ(answers.texts(), QStringList{"Another table refresh is running: start this one when it has ended."});
    }
    EXPECT_FALSE(second->running());
    // The refused Start changed nothing.
    EXPECT_EQ(differences("S2", "D2"), before);
    part<QPushButton>(first, "btStop")->click();
    ASSERT_TRUE(waitForEnd(first));
    // With the first run stopped, the same Start now runs to its end.
    part<QPushButton>(second, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(second));
    EXPECT_EQ(label(second, "laStatus"), "ENDED");
}

// Closing the window, and closing the program, with the refresh's work uncommitted.
TEST_F(Refresh, ClosingWithTheWorkUncommittedAsks)
{
    struct Case {
        int answer;
        // agreed means the close went ahead; committed means the refresh's work reached the
        // server.
        bool program;  // the program closes (else the window's Exit)
        bool agreed;
        bool committed;
    };
    // Yes commits, No goes on without keeping the work, and Cancel stops the close; the same three
    // answers are tried for Exit and for the program's close.
    const Case cases[] = {
        {platform::mr::Yes, false, true, true},   {platform::mr::No, false, true, false},
        {platform::mr::Cancel, false, false, false}, {platform::mr::Yes, true, true, true},
        {platform::mr::No, true, true, false},    {platform::mr::Cancel, true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << (c.program ? ", the program closes" : ", Exit"));
        // A new pair of tables on each pass, S0/D0 and so on, so no pass sees another pass's work.
        const QString src = QString("S%1").arg(n), dst = QString("D%1").arg(n++);
        makeTables(src, dst, 30);
        sql("commit");
        const int before = differences(src, dst);
        QPointer<TfmRefresh> w = openWith(src, dst);
        part<QCheckBox>(w, "cbDelete")->setChecked(true);
        part<QPushButton>(w, "btRefresh")->click();
        ASSERT_TRUE(waitForEnd(w));
        {
            ScriptedMessages answers{platform::Answer(c.answer)};
            if (c.program) {
                // queryProgramClose reports whether the program may close, while the window itself
                // stays.
                EXPECT_EQ(w->queryProgramClose(), c.agreed);
            } else {
                part<QPushButton>(w, "Button1")->click();
            }
            // Every case asks the same question once.
            EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
        }
        // Lets a deletion queued by Exit happen before w is checked.
        QTest::qWait(0);
        if (!c.program) {
            EXPECT_EQ(w.isNull(), c.agreed) << "Exit closes the window unless the question was cancelled";
        }
        // When the work is not kept, the count is the same 12 as before the run.
        EXPECT_EQ(differences(src, dst), c.committed ? 0 : before);
        if (w) {
            // Cancel leaves the work pending, and the main window's transaction check finds it.
            EXPECT_EQ(w->jeVTransakciji("sim:memory"), !c.agreed) << "the main window's question sees the refresh's work";
            if (!c.agreed)
                w->endTransaction(false);
            // No answers are scripted, and close must still succeed.
            ScriptedMessages none;
            EXPECT_TRUE(w->close()) << "nothing left to ask";
        }
    }
}

TEST_F(Refresh, FailingBlockShowsItsErrorAndEnds)
{
    auto* w = openWith("SRC", "DST");
    // The destination does not exist, so the block the window builds fails on the server.
    part<QComboBox>(w, "cbTableDest")->setCurrentText("NO_SUCH");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ERROR");
    const QStringList errors = memoLines(part<QPlainTextEdit>(w, "meErr"));
    ASSERT_GE(errors.size(), 3);
    EXPECT_EQ(errors[0], "ERROR ON REFRESHING TABLE NO_SUCH");
    // The heading is followed by a line of 37 dashes.
    EXPECT_EQ(errors[1], QString(37, '-'));
    EXPECT_TRUE(errors[2].startsWith("ORA-06550")) << errors[2].toStdString();
    EXPECT_EQ(part<QTabWidget>(w, "pcRefresh")->currentWidget()->objectName(), "tsErrors");
    // After the failure, a new run can be started.
    EXPECT_TRUE(part<QPushButton>(w, "btRefresh")->isEnabled());
}

TEST_F(Refresh, ProcedureRunEndsWithoutAnEndMessage)
{
    auto* w = openWith("SRC", "DST");
    // The run goes through a procedure by this name.
    part<QCheckBox>(w, "cbProc")->setChecked(true);
    part<QLineEdit>(w, "edProcedure")->setText("APP.P_REFRESH");
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ENDED");
    // The procedure exists on the server afterwards.
    EXPECT_EQ(rowsOf("select count(*) from all_objects where owner='APP' and object_name='P_REFRESH'")[0][0], "1");
}

TEST_F(Refresh, IncompleteRequestIsRefusedAndCreatePlSqlShowsTheBlock)
{
    auto* w = open<TfmRefresh>();
    {
        ScriptedMessages answers{platform::Answer(platform::mr::OK), platform::Answer(platform::mr::OK)};
        // With nothing chosen, Start shows two refusals in a row and runs nothing.
        part<QPushButton>(w, "btRefresh")->click();
        // Both names are "." then, the same.
        EXPECT_EQ(answers.texts(), (QStringList{"Primary key on destination table is missing", "Same tables!"}));
    }
    EXPECT_FALSE(w->running());
    part<QComboBox>(w, "cbUserSource")->setCurrentText("APP");
    part<QComboBox>(w, "cbTableSource")->setCurrentText("SRC");
    w->loadSourceColumns();
    {
        ScriptedMessages answers{platform::Answer(platform::mr::OK)};
        part<QPushButton>(w, "btRefresh")->click();
        // With the source chosen but not the destination, Start gives a single refusal.
        EXPECT_EQ(answers.texts(), QStringList{"Data is Missing !"});
    }
    part<QComboBox>(w, "cbUserDest")->setCurrentText("APP");
    part<QComboBox>(w, "cbTableDest")->setCurrentText("DST");
    // Create PL/SQL builds and shows the block without running it.
    part<QPushButton>(w, "btSkript")->click();
    EXPECT_FALSE(w->running());
    EXPECT_EQ(part<QTabWidget>(w, "pcRefresh")->currentWidget()->objectName(), "tsSQLBlock");
    const QString block = part<QPlainTextEdit>(w, "meBlock")->toPlainText();
    EXPECT_TRUE(block.contains("f_error")) << "Create PL/SQL follows Pipe ON, unticked";
    EXPECT_FALSE(block.contains("sendtoPipe"));
}

TEST_F(Refresh, ParameterFileRunsEachClosedSection)
{
    // With n = 120 this pair differs in 16 values: the 17 multiples of 7 up to 120, less 70, which
    // the destination lacks.
    makeTables("SRC2", "DST2", 120);
    sql("commit");
    // Sections end with a line holding '#'. The file opens with a '#' line carrying text, and its
    // first key is lower case. The first section sets DELETE and COMMIT; the second sets only
    // FIELDS=VAL.
    const QString file = writeConfigFile("two.rfs", "#two tables\r\nowners=app\r\nTABLES=DST\r\nOWNERD=APP\r\nTABLED=SRC\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\nOWNERS=APP\r\nTABLES=DST2\r\nOWNERD=APP\r\nTABLED=SRC2\r\nFIELDS=VAL\r\n#\r\n");
    auto* w = open<TfmRefresh>();
    w->readRfsFile(file);
    // readRfsFile returns with the work started, not finished.
    EXPECT_TRUE(w->busy());
    ASSERT_TRUE(waitForEnd(w));
    // differences is symmetric, so it shows the tables equal whichever way the section copies.
    EXPECT_EQ(differences("SRC", "DST"), 0);
    EXPECT_EQ(differences("SRC2", "DST2"), 0) << "the second section ran, committed as COMMIT=TRUE carries over";
    EXPECT_EQ(label(w, "laStatus"), "ENDED");
    EXPECT_EQ(label(w, "laUpdated"), "16") << "with VAL marked only the changed rows are updated";
    EXPECT_FALSE(w->osOracleThread->inTransaction());
}

TEST_F(Refresh, SectionWithoutItsHashNeverRuns)
{
    makeTables("SRC2", "DST2", 120);
    sql("commit");
    // The second section has no closing '#' line.
    const QString file = writeConfigFile("open.rfs", "OWNERS=APP\r\nTABLES=DST\r\nOWNERD=APP\r\nTABLED=SRC\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\nOWNERS=APP\r\nTABLES=DST2\r\nOWNERD=APP\r\nTABLED=SRC2\r\n");
    auto* w = open<TfmRefresh>();
    w->readRfsFile(file);
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(differences("SRC", "DST"), 0);
    // So the second pair still differs.
    EXPECT_GT(differences("SRC2", "DST2"), 0);
}

TEST_F(Refresh, FailedSectionIsListedAndRolledBackAndTheNextRuns)
{
    const QString file = writeConfigFile("fail.rfs", "OWNERS=APP\r\nTABLES=NO_SUCH\r\nOWNERD=APP\r\nTABLED=SRC\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\nOWNERS=APP\r\nTABLES=DST\r\nOWNERD=APP\r\nTABLED=SRC\r\n#\r\n");
    auto* w = open<TfmRefresh>();
    // A cancelled answer: the file dialog that btRunSkript opens returns no file.
    ScriptedMessages answers{platform::Answer::cancelled()};
    part<QPushButton>(w, "btRunSkript")->click();  // the dialog gets no file
    EXPECT_EQ(answers.shown().size(), 1u);
    // runScript is set by hand, and the file is then read directly; its first section names the
    // table NO_SUCH.
    w->runScript = true;
    w->readRfsFile(file);
    ASSERT_TRUE(waitForEnd(w));
    // The failed section is listed once by its table; the next section still runs and leaves the
    // pair equal.
    EXPECT_EQ(memoLines(part<QPlainTextEdit>(w, "meScriptErr")), QStringList{"ERROR ON REFRESHING TABLE : NO_SUCH"});
    EXPECT_EQ(part<QTabWidget>(w, "pcRefresh")->currentWidget()->objectName(), "tsScriptErrors");
    EXPECT_EQ(differences("SRC", "DST"), 0);
}

// Two database files whose tables of one name hold their columns in another order: the
// refresh reads the other file's table over a link and copies every value to its own
// column, deleting what the other table lacks.
TEST_F(Refresh, OverALinkEveryValueGoesToItsOwnColumn)
{
    // A second database file for the simulated server.
    const QString other = "sim:" + dataDir() + "/other.db";
    {
        // A session of its own fills the other file and is logged off before the window opens.
        OracleSession far;
        far.setLogonUsername("SYSTEM");
        far.setLogonPassword("MANAGER");
        far.setLogonDatabase(other);
        far.logOn();
        for (const QString& text :
             {QString("create user APP identified by APP"),
              QString("create table APP.SWAP_T (id number primary key, b varchar2(10), a varchar2(10))"),
              QString("insert into APP.SWAP_T select level, 'b' || level, 'a' || level from dual connect by level <= 300"),
              QString("commit")}) {
            OracleQuery q(&far);
            q.setSql(text);
            q.execute();
        }
        far.logOff();
    }
    sql("create table APP.SWAP_T (id number primary key, a varchar2(10), b varchar2(10))");
    // The local table holds the even ids 2 to 400.
    sql("insert into APP.SWAP_T select level * 2, 'old', 'old' from dual connect by level <= 200");
    // The link points at the other file.
    sql("create database link OTHERDB connect to SYSTEM identified by MANAGER using '" + other + "'");
    sql("commit");
    auto* w = open<TfmRefresh>();
    part<QComboBox>(w, "cbDBLDest")->setCurrentText("OTHERDB");
    part<QComboBox>(w, "cbUserSource")->setCurrentText("APP");
    part<QComboBox>(w, "cbTableSource")->setCurrentText("SWAP_T");
    part<QComboBox>(w, "cbUserDest")->setCurrentText("APP");
    part<QComboBox>(w, "cbTableDest")->setCurrentText("SWAP_T");
    w->loadSourceColumns();
    part<QCheckBox>(w, "cbDelete")->setChecked(true);
    w->show();
    part<QPushButton>(w, "btRefresh")->click();
    ASSERT_TRUE(waitForEnd(w));
    EXPECT_EQ(label(w, "laStatus"), "ENDED") << memoLines(part<QPlainTextEdit>(w, "meErr")).join("\n").toStdString();
    // Worked: the other table holds ids 1 to 300 and the local one the even ids 2 to 400. The 150
    // even ids up to 300 are updated, the 150 odd ones are inserted, and the 50 even ids from 302
    // to 400 are deleted.
    EXPECT_EQ(label(w, "laUpdated"), "150");
    EXPECT_EQ(label(w, "laInserted"), "150");
    EXPECT_EQ(label(w, "laDeleted"), "50");
    part<QPushButton>(w, "btCommit")->click();
    ASSERT_TRUE(waitForEnd(w));
    // All 300 local rows end with a = 'a'||id and b = 'b'||id, so no value landed in the other
    // column.
    EXPECT_EQ(rowsOf("select count(*), sum(case when a = 'a' || id and b = 'b' || id then 1 else 0 end) from APP.SWAP_T")[0],
              (QStringList{"300", "300"}));
}

// A parameter file whose value carries code: the section does not run, the next does.
TEST_F(Refresh, ParameterFileValueCarryingCodeIsRefused)
{
    // A SEQUENCE value with more text after the column and number.
    const QString payload = "SEQUENCE=ID,1 FROM DUAL;G INT:=U3.F;CURSOR C IS SELECT U3.S";
    const QString text = "OWNERS=APP\r\nTABLES=DST\r\nOWNERD=APP\r\nTABLED=SRC\r\nDELETE=TRUE\r\n" + payload +
                         "\r\n#\r\nOWNERS=APP\r\nTABLES=DST\r\nOWNERD=APP\r\nTABLED=SRC\r\nSEQUENCE=VAL,X\r\n#\r\n";
    const QString file = writeConfigFile("bad.rfs", text.toUtf8());
    // Drops earlier statements so the check below covers only this run.
    statements();
    auto* w = open<TfmRefresh>();
    ScriptedMessages answers{platform::Answer(platform::mr::OK)};
    w->runScript = true;
    w->readRfsFile(file);
    ASSERT_TRUE(waitForEnd(w));
    // The refusal quotes the whole line.
    EXPECT_EQ(answers.texts(), QStringList{"Not a valid value in the parameter file: " + payload});
    EXPECT_EQ(memoLines(part<QPlainTextEdit>(w, "meScriptErr")),
              (QStringList{"Not a valid value in the parameter file: " + payload, "ERROR ON REFRESHING TABLE : DST"}));
    for (const QString& s : statements())
        EXPECT_FALSE(s.contains("U3.F")) << s.toStdString();
    EXPECT_EQ(label(w, "laStatus"), "ERROR") << "the second section ran (and failed on its sequence X)";
}

TEST_F(Refresh, LinksAreListedByTheirFirstNameAndTheSourceIsReadOverThem)
{
    // One link name with a domain part and one without.
    sql("create database link LNK.EXAMPLE connect to SYSTEM identified by MANAGER using 'sim:memory'");
    sql("create database link FAR connect to SYSTEM identified by MANAGER using 'sim:memory'");
    auto* w = open<TfmRefresh>();
    auto* links = part<QComboBox>(w, "cbDBLDest");
    EXPECT_GE(links->findText("LNK"), 0) << "listed without its domain";
    const int far = links->findText("FAR");
    ASSERT_GE(far, 0);
    auto* users = part<QComboBox>(w, "cbUserSource");
    // Cleared so that only what the activation reads can fill it.
    users->clear();
    links->setCurrentIndex(far);
    // Emitted by hand, since setCurrentIndex alone does not emit activated.
    emit links->activated(far);
    EXPECT_GE(users->findText("APP"), 0) << "the source's users are read over the link";
    EXPECT_GE(part<QComboBox>(w, "cbUserDest")->findText("APP"), 0) << "the destination's stay the local ones";
    users->setCurrentText("APP");
    part<QComboBox>(w, "cbTableSource")->setCurrentText("SRC");
    w->loadSourceColumns();
    EXPECT_EQ(part<QTableWidget>(w, "sgSelCol")->rowCount(), 3) << "the source's columns over the link";
    EXPECT_EQ(part<QListWidget>(w, "lbUnique")->count(), 1);
}

}  // namespace
