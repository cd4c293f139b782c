// The master-detail browser against the simulated server's demo tables: three levels
// linked by primary keys (one of two columns), variables, editing, the definition file.
#include "oracle/datasetmodel.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "oracle/sim/server.h"
#include "platform/editor.h"
#include "platform/messages.h"
#include "platform/textfile.h"
#include "sqltools/mastDeta.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "support/qtprint.h"
#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using platform::mr::No;
using platform::mr::Yes;
using testsupport::ScriptedMessages;

class MasterDetail : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Changes of the order items, keyed like the items (order, item).
        sql("insert into VLMR.AUD_POSTAVKE (AUD_AKCIJA, NAROCILO_ID, POSTAVKA) values ('I', 1, 1)");
        sql("insert into VLMR.AUD_POSTAVKE (AUD_AKCIJA, NAROCILO_ID, POSTAVKA) values ('U', 1, 2)");
        sql("insert into VLMR.AUD_POSTAVKE (AUD_AKCIJA, NAROCILO_ID, POSTAVKA) values ('D', 2, 1)");
        sql("commit");
    }

    // A new browser once it has read what it reads when it opens.
    TfmMasterDetail* browser()
    {
        auto* w = open<TfmMasterDetail>();
        EXPECT_TRUE(stepsEnded(w));
        return w;
    }

    static platform::Editor* memo(TfmMasterDetail* w) { return part<platform::Editor>(w, "meMastQuery"); }

    // The master's query typed on its page and executed.
    static bool executeMaster(TfmMasterDetail* w, const QString& query)
    {
        w->tbD1Click();
        if (!stepsEnded(w))
            return false;
        memo(w)->setText(query);
        w->btMastExecuteClick();
        return stepsEnded(w);
    }

    // Edits level n on the query page: owner VLMR, the master (levels 2 and 3), the table
    // and the query the "." button builds, with `extra` lines added; then Execute.
    static bool define(TfmMasterDetail* w, int n, const QString& table, const QString& master = {},
                       const QStringList& extra = {})
    {
        if (n == 1)
            w->tbD1Click();
        else if (n == 2)
            w->tbD2Click();
        else
            w->tbD3Click();
        if (!stepsEnded(w))
            return false;
        if (w->currAction != n)
            return false;
        part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
        if (!master.isEmpty()) {
            auto* cb = part<QComboBox>(w, "cbMaster");
            cb->setCurrentIndex(cb->findText(master));
            w->cbMasterExit();
            if (!stepsEnded(w))
                return false;
        }
        part<QComboBox>(w, "cbTabela")->setCurrentText(table);
        w->BtKoloneClick();
        if (!stepsEnded(w))
            return false;
        for (const QString& line : extra)
            memo(w)->addLine(line);
        w->btMastExecuteClick();
        if (!stepsEnded(w))
            return false;
        return w->level(n)->isActive();
    }

    // The three levels over the orders, their items and the items' changes.
    static void defineThree(TfmMasterDetail* w)
    {
        ASSERT_TRUE(define(w, 1, "NAROCILA", {}, {"WHERE NAROCILO_ID <= 3 ORDER BY NAROCILO_ID"}));
        ASSERT_TRUE(define(w, 2, "POSTAVKE", "NAROCILA"));
        ASSERT_TRUE(define(w, 3, "AUD_POSTAVKE", "POSTAVKE"));
    }

    static QStringList values(OracleDataSet* ds, const char* column)
    {
        QStringList out;
        const int at = ds->recNo();
        ds->disableControls();
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(column).asString();
        ds->moveTo(qMax(0, at - 1));
        ds->enableControls();
        return out;
    }

    static bool shown(TfmMasterDetail* w, const char* name) { return !part<QWidget>(w, name)->isHidden(); }
    static QWidget* page(TfmMasterDetail* w) { return part<QStackedWidget>(w, "pcMain")->currentWidget(); }

    // Sets a cell of a level's grid as the user types it.
    static void type(OracleDataSetModel* model, int row, const char* column, const QString& text)
    {
        const int c = model->dataSet()->fieldByName(column).index();
        ASSERT_TRUE(model->setData(model->index(row, c), text));
    }

    // With a transaction open on the shared session (another window's), Rollback pressed
    // while the server holds the statements matching pattern: true once a read is held.
    bool rollbackHeld(TfmMasterDetail* w, const QString& pattern, const std::function<void()>& press)
    {
        sql("update VLMR.ARTIKLI set CENA = 0 where ARTIKEL_ID = 1");
        blockStatements(pattern);
        statements();
        press();
        return QTest::qWaitFor([&] { return received(pattern); }, 10000) && w->isReading();
    }

    QString tempPath(const QString& name) const { return dataDir() + "/" + name; }

    // The order each read of the order items the server received was bound to.
    QStringList itemReads()
    {
        const QRegularExpression items("FROM VLMR\\.POSTAVKE", QRegularExpression::CaseInsensitiveOption);
        std::lock_guard<std::mutex> g(server->hooks().m);
        QStringList orders;
        for (const auto& e : server->hooks().log)
            if (items.match(e.sql).hasMatch())
                for (const ora::Bind& b : e.binds)
                    if (b.name.compare("NAROCILO_ID", Qt::CaseInsensitive) == 0)
                        orders << (b.value.asText().isEmpty() ? b.value.decimalText() : b.value.asText());
        return orders;
    }
};

TEST_F(MasterDetail, ThreeLevelsFollowTheirMastersThroughTheirPrimaryKeys)
{
    auto* w = browser();
    EXPECT_EQ(w->windowTitle(), "Browse (Master-Detail)");
    EXPECT_EQ(page(w), part<QWidget>(w, "tsEmpty"));
    EXPECT_FALSE(shown(w, "paBott"));

    ASSERT_TRUE(define(w, 1, "NAROCILA", {}, {"WHERE NAROCILO_ID <= 3 ORDER BY NAROCILO_ID"}));
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
    EXPECT_FALSE(shown(w, "paD1Ost"));

    // Detail I.: the master's key becomes the link; leaving the Master box offers the
    // tables that have the key's first column.
    w->tbD2Click();
    ASSERT_TRUE(stepsEnded(w));
    part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
    auto* master = part<QComboBox>(w, "cbMaster");
    EXPECT_EQ(master->count(), 1);
    master->setCurrentIndex(0);
    w->cbMasterExit();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->currWherePogoj, "WHERE NAROCILO_ID=:NAROCILO_ID");
    auto* tables = part<QComboBox>(w, "cbTabela");
    EXPECT_GE(tables->findText("POSTAVKE"), 0);
    EXPECT_LT(tables->findText("PARTNERJI"), 0);
    tables->setCurrentText("POSTAVKE");
    w->BtKoloneClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(memo(w)->lines(), (QStringList{"SELECT", "*", "FROM VLMR.POSTAVKE", "WHERE NAROCILO_ID=:NAROCILO_ID"}));
    w->btMastExecuteClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(w->quD2->isActive());
    EXPECT_EQ(w->quD2->master(), w->quD1);
    EXPECT_TRUE(shown(w, "paD1Ost"));
    EXPECT_TRUE(shown(w, "dbgD2"));
    EXPECT_FALSE(shown(w, "paD2Ost"));

    // Detail II on Detail I.: a key of two columns.
    ASSERT_TRUE(define(w, 3, "AUD_POSTAVKE", "POSTAVKE"));
    EXPECT_EQ(w->quD3->master(), w->quD2);
    EXPECT_EQ(w->quD3->masterFields(), "NAROCILO_ID;POSTAVKA");
    EXPECT_EQ(memo(w)->line(3), "WHERE NAROCILO_ID=:NAROCILO_ID and POSTAVKA=:POSTAVKA");
    EXPECT_TRUE(shown(w, "paD2Ost"));

    EXPECT_EQ(values(w->quD2, "POSTAVKA"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), (QStringList{"I"}));
    w->quD2->next();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), (QStringList{"U"}));
    // The master moves: both details follow.
    w->quD1->next();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), (QStringList{"D"}));
    w->quD1->next();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(values(w->quD3, "AUD_AKCIJA").isEmpty());
}

TEST_F(MasterDetail, ADetailIsEditedOnlyWhileItsMasterIsOpen)
{
    auto* w = browser();
    EXPECT_FALSE(part<QToolButton>(w, "tbD2")->isEnabled());
    w->tbD2Click();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->currAction, 1);
    EXPECT_FALSE(define(w, 3, "AUD_POSTAVKE", "POSTAVKE"));
    ASSERT_TRUE(define(w, 1, "NAROCILA"));
    EXPECT_TRUE(part<QToolButton>(w, "tbD2")->isEnabled());
    EXPECT_FALSE(part<QToolButton>(w, "tbD3")->isEnabled());
    ASSERT_TRUE(define(w, 2, "POSTAVKE", "NAROCILA"));
    EXPECT_TRUE(part<QToolButton>(w, "tbD3")->isEnabled());
    // Closing a level empties its definition and hides its grid.
    w->tbD2Click();
    ASSERT_TRUE(stepsEnded(w));
    w->tbCloseQueryClick();
    EXPECT_FALSE(w->quD2->isActive());
    EXPECT_TRUE(w->aQuerry[1].query.isEmpty());
    EXPECT_FALSE(shown(w, "paD1Ost"));
}

TEST_F(MasterDetail, TheColumnGridTogglesWholeColumnNames)
{
    sql("create table VLMR.T_COLS (ID number, EMP_ID number, NAME varchar2(10))");
    auto* w = browser();
    w->tbD1Click();
    ASSERT_TRUE(stepsEnded(w));
    part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
    part<QComboBox>(w, "cbTabela")->setCurrentText("T_COLS");
    EXPECT_TRUE(part<QToolButton>(w, "BtKolone")->isEnabled());
    w->BtKoloneClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(part<QToolButton>(w, "BtKolone")->isEnabled());
    auto* grid = part<QTableWidget>(w, "sgMastCol");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), "EMP_ID");
    EXPECT_EQ(grid->item(1, 1)->text(), "NUMBER");
    w->sgMastColClick(1);
    EXPECT_EQ(memo(w)->line(1), "EMP_ID");
    w->sgMastColClick(0);
    EXPECT_EQ(memo(w)->line(1), "EMP_ID,ID");
    w->sgMastColClick(0);
    EXPECT_EQ(memo(w)->line(1), "EMP_ID");
    w->sgMastColClick(1);
    EXPECT_EQ(memo(w)->line(1), "*");
}

TEST_F(MasterDetail, VariablesOfTheMasterQueryHaveFieldsAndRefreshRereadsWithThem)
{
    ScriptedMessages answers;
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "PARTNERJI", {},
                       {"WHERE NAZIV LIKE :SNAME AND PARTNER_ID > :IOD and to_char(datum_vnosa,'HH24:MI') = '00:00'",
                        "ORDER BY PARTNER_ID"}));
    EXPECT_TRUE(shown(w, "paBott"));
    EXPECT_EQ(part<QLabel>(w, "laGet1")->text(), "NAME:");
    EXPECT_EQ(part<QLineEdit>(w, "edGet1")->text(), "%");
    EXPECT_EQ(part<QLabel>(w, "laGet2")->text(), "OD:");
    EXPECT_EQ(part<QLineEdit>(w, "edGet2")->text(), "0");
    EXPECT_FALSE(shown(w, "edGet3"));
    w->quD1->fetchAll();
    EXPECT_EQ(w->quD1->recordCount(), 200);

    part<QLineEdit>(w, "edGet1")->setText("Partner 0%");
    part<QLineEdit>(w, "edGet2")->setText("50");
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    w->quD1->fetchAll();
    EXPECT_EQ(w->quD1->recordCount(), 49);

    // A field of an integer variable that holds no whole number is refused with a message.
    answers.add(platform::mr::OK);
    part<QLineEdit>(w, "edGet2")->setText("fifty");
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"VARIABLE IOD MUST BE AN INTEGER!"});
    EXPECT_EQ(w->quD1->recordCount(), 49);
}

TEST_F(MasterDetail, AVariableMustBeginWithIOrSAndAQueryWithoutOneHidesTheBar)
{
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK};
    auto* w = browser();
    ASSERT_FALSE(define(w, 1, "PARTNERJI", {}, {"WHERE NAZIV LIKE :XNAME"}));
    EXPECT_TRUE(w->aQuerry[0].query.isEmpty());  // neither opened nor stored
    ASSERT_FALSE(define(w, 1, "PARTNERJI", {}, {"WHERE PARTNER_ID in (:IA,:IB,:IC) OR NAZIV = :SD"}));
    EXPECT_EQ(answers.texts(),
              (QStringList{"VARIABLE MUST BEGIN WITH I(integer),S(string)!", "AT MOST THREE VARIABLES!"}));

    ASSERT_TRUE(define(w, 1, "PARTNERJI", {}, {"WHERE PARTNER_ID in (:IA,:IB)"}));
    EXPECT_TRUE(shown(w, "paBott"));
    ASSERT_TRUE(define(w, 1, "PARTNERJI"));
    EXPECT_FALSE(shown(w, "paBott"));
}

TEST_F(MasterDetail, ARowidQueryIsEditedInMemoryUntilCommit)
{
    sql("create table VLMR.T_RID (ROWID_NO number, NAME varchar2(10))");
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "PARTNERJI", {}, {"WHERE PARTNER_ID <= 2 ORDER BY PARTNER_ID"}));
    EXPECT_FALSE(w->quD1->cachedUpdates());
    EXPECT_EQ(part<QTableView>(w, "dbgD1")->editTriggers(), QAbstractItemView::NoEditTriggers);
    // A column whose name holds ROWID does not make the result editable.
    ASSERT_TRUE(define(w, 1, "T_RID"));
    EXPECT_FALSE(w->quD1->cachedUpdates());

    w->tbD1Click();
    ASSERT_TRUE(stepsEnded(w));
    memo(w)->setText("SELECT ROWID, P.* FROM VLMR.PARTNERJI P\nWHERE PARTNER_ID <= 2 ORDER BY PARTNER_ID");
    w->btMastExecuteClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(w->quD1->isActive());
    EXPECT_TRUE(w->quD1->cachedUpdates());
    EXPECT_NE(part<QTableView>(w, "dbgD1")->editTriggers(), QAbstractItemView::NoEditTriggers);
    auto* commit = part<QToolButton>(w, "spCommit");
    EXPECT_FALSE(commit->isEnabled());
    type(w->dsD1, 0, "NAZIV", "Changed");
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_TRUE(part<QToolButton>(w, "spRollback")->isEnabled());
    w->spCommitClick();
    EXPECT_EQ(rowsOf("select naziv from vlmr.partnerji where partner_id = 1"), QList<QStringList>{{"Changed"}});
    EXPECT_FALSE(main->osOracle->inTransaction());
    EXPECT_FALSE(commit->isEnabled());

    // Rollback restores the rows and rolls the whole shared session back, with what
    // another window left open on it.
    sql("update VLMR.ARTIKLI set CENA = 0 where ARTIKEL_ID = 1");
    type(w->dsD1, 1, "NAZIV", "Again");
    w->spRollbackClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD1, "NAZIV"), (QStringList{"Changed", "Partner 002"}));
    EXPECT_FALSE(main->osOracle->inTransaction());
    OracleDataSet price(main->osOracle);
    price.setSql("select cena from vlmr.artikli where artikel_id = 1");
    price.open();
    EXPECT_NE(price.field(0).asString(), "0");
}

// Commit pressed while a read of the window waits for the server comes after that read,
// without holding the window meanwhile.
TEST_F(MasterDetail, CommitPressedDuringAReadFollowsIt)
{
    auto* w = browser();
    ASSERT_TRUE(executeMaster(w, "SELECT ROWID, P.* FROM VLMR.PARTNERJI P\nWHERE PARTNER_ID <= 2 ORDER BY PARTNER_ID"));
    type(w->dsD1, 0, "NAZIV", "Later");
    blockStatements("from all_tables");
    w->cbTabelaEnter();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from all_tables"); }, 10000));
    part<QToolButton>(w, "spCommit")->click();
    EXPECT_TRUE(w->isReading());
    EXPECT_EQ(rowsOf("select naziv from vlmr.partnerji where partner_id = 1"), QList<QStringList>{{"Partner 001"}});
    ScriptedMessages answers{platform::mr::OK};  // the broken read's message
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(rowsOf("select naziv from vlmr.partnerji where partner_id = 1"), QList<QStringList>{{"Later"}});
    EXPECT_FALSE(part<QToolButton>(w, "spCommit")->isEnabled());
}

// Rollback reads the open levels again on the worker: a slow server holds neither the
// window nor the record the user was on.
TEST_F(MasterDetail, RollbackReadsTheLevelsAgainWithoutHoldingTheWindow)
{
    const QString query = "SELECT ROWID, P.* FROM VLMR.PARTNERJI P\nWHERE PARTNER_ID <= 3 ORDER BY PARTNER_ID";
    auto* w = browser();
    auto* rollback = part<QToolButton>(w, "spRollback");
    ASSERT_TRUE(executeMaster(w, query));
    w->tbGridClick();
    ASSERT_TRUE(w->quD1->moveTo(2));
    ASSERT_TRUE(stepsEnded(w));
    type(w->dsD1, 2, "NAZIV", "Dropped");

    // The read again waits for the server: the window answers, what changes the levels
    // waits, and the server's message comes when the read is broken.
    ASSERT_TRUE(rollbackHeld(w, "PARTNER_ID <= 3", [rollback] { rollback->click(); }));
    w->tbClearClick();
    EXPECT_FALSE(w->aQuerry[0].query.isEmpty());
    w->tbHelpClick();
    EXPECT_EQ(page(w), part<QWidget>(w, "tsHelp"));
    ScriptedMessages answers{platform::mr::OK};
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013")) << answers.texts().front().toStdString();
    EXPECT_FALSE(w->quD1->isActive());
    EXPECT_FALSE(main->osOracle->inTransaction());

    // Pressed while another read waits: it follows that read, and the rows come back with
    // the record the user was on, also past the first read of rows.
    blockStatements("no statement holds this");
    ASSERT_TRUE(executeMaster(w, query));
    w->tbGridClick();
    w->quD1->setReadBuffer(1);
    ASSERT_TRUE(w->quD1->moveTo(2));
    ASSERT_TRUE(stepsEnded(w));
    type(w->dsD1, 2, "NAZIV", "Dropped");
    sql("update VLMR.ARTIKLI set CENA = 0 where ARTIKEL_ID = 1");
    blockStatements("from all_tables");
    w->cbTabelaEnter();
    ASSERT_TRUE(QTest::qWaitFor([this] { return received("from all_tables"); }, 10000));
    rollback->click();
    EXPECT_TRUE(w->isReading());
    ScriptedMessages broken{platform::mr::OK};  // the broken list's message
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(broken.shown().size(), 1u);
    ASSERT_TRUE(w->quD1->isActive());
    EXPECT_EQ(w->quD1->currentRow(), 2);
    EXPECT_EQ(values(w->quD1, "NAZIV"), (QStringList{"Partner 001", "Partner 002", "Partner 003"}));
    EXPECT_FALSE(rollback->isEnabled());
}

// After Rollback the details are read on the worker too, each for its master's record.
TEST_F(MasterDetail, RollbackReadsTheDetailsOnTheWorkerForTheMastersRecord)
{
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "NAROCILA", {}, {"WHERE NAROCILO_ID <= 3 ORDER BY NAROCILO_ID"}));
    ASSERT_TRUE(define(w, 2, "POSTAVKE", "NAROCILA"));
    w->tbGridClick();
    ASSERT_TRUE(w->quD1->moveTo(1));
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));

    // The detail's read waits for the server: the master is back at its record, the
    // window answers, and the server's message comes when the read is broken.
    ASSERT_TRUE(rollbackHeld(w, "POSTAVKE", [w] { w->spRollbackClick(); }));
    EXPECT_EQ(w->quD1->currentRow(), 1);
    w->tbClearClick();
    EXPECT_FALSE(w->aQuerry[1].query.isEmpty());
    ScriptedMessages answers{platform::mr::OK};
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013"));
    EXPECT_FALSE(w->quD2->isActive());
    EXPECT_EQ(w->quD2->master(), w->quD1);

    blockStatements("no statement holds this");
    sql("update VLMR.ARTIKLI set CENA = 0 where ARTIKEL_ID = 1");
    w->spRollbackClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->quD1->currentRow(), 1);
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));
    // Linked as before: it follows its master again.
    ASSERT_TRUE(w->quD1->moveTo(0));
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID").value(0), "1");

    // Three levels: the third is read for the second's record once the second is there.
    ASSERT_TRUE(define(w, 3, "AUD_POSTAVKE", "POSTAVKE"));
    ASSERT_TRUE(w->quD3->isActive());
    const QStringList third = values(w->quD3, "AUD_AKCIJA");
    ASSERT_FALSE(third.isEmpty());
    sql("update VLMR.ARTIKLI set CENA = 0 where ARTIKEL_ID = 1");
    w->spRollbackClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(w->quD3->master(), w->quD2);
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), third);
}

// The details follow the master's record on the worker, level by level: a slow read
// holds neither the window nor the master's grid, the record the user stops on is the one
// read, and the rows land as they did.
TEST_F(MasterDetail, DetailsFollowTheMastersRecordWithoutHoldingTheWindow)
{
    ScriptedMessages answers;  // a message the test does not expect fails it
    auto* w = browser();
    defineThree(w);
    w->tbGridClick();
    w->show();
    auto* master = part<QTableView>(w, "dbgD1");
    master->setFocus();
    master->setCurrentIndex(master->model()->index(0, 0));
    ASSERT_TRUE(stepsEnded(w));
    const QString items = "FROM VLMR\\.POSTAVKE";
    blockStatements(items);
    statements();

    // The items of order 2 wait for the server: the window answers, the master's grid
    // moves on, the changes of the items wait for their master's read.
    QTest::keyClick(master, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(items); }, 10000));
    EXPECT_EQ(w->quD1->currentRow(), 1);
    EXPECT_TRUE(w->isReading());
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the busy cursor shows";
    EXPECT_FALSE(w->quD2->isActive());
    EXPECT_FALSE(w->quD3->isActive());
    w->tbHelpClick();
    EXPECT_EQ(page(w), part<QWidget>(w, "tsHelp"));
    w->tbGridClick();

    // Moving on while it waits: the read goes, the record the user stops on is read once,
    // and the broken read says nothing.
    QTest::keyClick(master, Qt::Key_Down);
    QTest::keyClick(master, Qt::Key_Up);
    QTest::keyClick(master, Qt::Key_Down);
    EXPECT_EQ(w->quD1->currentRow(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemReads().size() == 2; }, 10000));
    EXPECT_EQ(itemReads(), (QStringList{"2", "3"}));
    EXPECT_FALSE(received("AUD_POSTAVKE"));

    // A break of the session's call stops the read with the server's message; the details
    // stay empty until the master moves again.
    answers.add(platform::mr::OK);
    main->osOracle->breakExecution();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().front().startsWith("ORA-01013")) << answers.texts().front().toStdString();
    EXPECT_FALSE(w->quD2->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // With the server answering, the rows land level by level as before.
    blockStatements("^$");
    QTest::keyClick(master, Qt::Key_Up);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), (QStringList{"D"}));
    EXPECT_EQ(w->quD3->master(), w->quD2);
    EXPECT_EQ(itemReads(), (QStringList{"2", "3", "2"}));

    // Closing the window breaks a read under way without a word.
    blockStatements(items);
    QTest::keyClick(master, Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemReads().size() == 4; }, 10000));
    QPointer<TfmMasterDetail> alive(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(answers.texts().size(), 1);
}

// The master moves while the last level waits for the server: that read goes without a
// word, and both details follow the master's new record.
TEST_F(MasterDetail, TheMasterMovingBreaksTheReadOfALowerLevel)
{
    ScriptedMessages none;  // any message fails the test
    auto* w = browser();
    defineThree(w);
    w->tbGridClick();
    auto* master = part<QTableView>(w, "dbgD1");
    master->setCurrentIndex(master->model()->index(0, 0));
    auto* items = part<QTableView>(w, "dbgD2");
    items->setCurrentIndex(items->model()->index(0, 0));
    ASSERT_TRUE(stepsEnded(w));
    blockStatements("FROM VLMR\\.AUD_POSTAVKE");
    statements();
    QTest::keyClick(items, Qt::Key_Down);
    ASSERT_EQ(w->quD2->currentRow(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("AUD_POSTAVKE"); }, 10000));
    blockStatements("^$");
    QTest::keyClick(master, Qt::Key_Down);
    EXPECT_FALSE(w->quD2->isActive());
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(values(w->quD3, "AUD_AKCIJA"), (QStringList{"D"}));
}

TEST_F(MasterDetail, ADetailsChangesGoIntoTheTransactionWhenTheMasterMoves)
{
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "NAROCILA", {}, {"WHERE NAROCILO_ID <= 2 ORDER BY NAROCILO_ID"}));
    ASSERT_TRUE(define(w, 2, "POSTAVKE", "NAROCILA"));
    memo(w)->setText("SELECT ROWID, X.* FROM VLMR.POSTAVKE X\nWHERE NAROCILO_ID=:NAROCILO_ID ORDER BY POSTAVKA");
    w->btMastExecuteClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(w->quD2->cachedUpdates());
    type(w->dsD2, 0, "KOLICINA", "77");
    w->quD1->next();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(values(w->quD2, "NAROCILO_ID"), (QStringList{"2", "2", "2"}));
    // Sent, not committed.
    EXPECT_NE(rowsOf("select kolicina from vlmr.postavke where narocilo_id = 1 and postavka = 1"),
              QList<QStringList>{{"77"}});
    EXPECT_TRUE(part<QToolButton>(w, "spCommit")->isEnabled());
    w->spCommitClick();
    EXPECT_EQ(rowsOf("select kolicina from vlmr.postavke where narocilo_id = 1 and postavka = 1"),
              QList<QStringList>{{"77"}});
}

TEST_F(MasterDetail, ChangesAreNotDroppedWithoutAQuestion)
{
    const QString partner1 = "select naziv from vlmr.partnerji where partner_id = 1";
    ScriptedMessages answers;
    auto* w = browser();
    ASSERT_TRUE(executeMaster(w, "SELECT ROWID, P.* FROM VLMR.PARTNERJI P WHERE PARTNER_ID <= :IDO ORDER BY PARTNER_ID"));
    part<QLineEdit>(w, "edGet1")->setText("2");
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_EQ(w->quD1->recordCount(), 2);

    // Refresh with a pending change: No discards it.
    type(w->dsD1, 0, "NAZIV", "Dropped");
    answers.add(No);
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.texts(), QStringList{"Commit current transaction?"});
    EXPECT_EQ(rowsOf(partner1), QList<QStringList>{{"Partner 001"}});

    // Closing with a pending change: Yes applies it and commits.
    type(w->dsD1, 0, "NAZIV", "Kept");
    answers.add(Yes);
    QPointer<TfmMasterDetail> alive(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(rowsOf(partner1), QList<QStringList>{{"Kept"}});

    // Closing without changes asks nothing.
    auto* quiet = browser();
    ASSERT_TRUE(define(quiet, 1, "PARTNERJI"));
    quiet->close();
    EXPECT_EQ(answers.shown().size(), 2u);
}

TEST_F(MasterDetail, DefinitionsAreSavedAndEveryNewBrowserReplaysThem)
{
    auto* w = browser();
    defineThree(w);
    const QString path = tempPath("orders.mdq");
    ASSERT_TRUE(w->saveMdqFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "VLMR\r\n\r\nNAROCILA\r\nSELECT\r\n*\r\nFROM VLMR.NAROCILA\r\nWHERE NAROCILO_ID <= 3 ORDER BY "
              "NAROCILO_ID\r\n#\r\n"
              "VLMR\r\nNAROCILA\r\nPOSTAVKE\r\nSELECT\r\n*\r\nFROM VLMR.POSTAVKE\r\nWHERE "
              "NAROCILO_ID=:NAROCILO_ID\r\n#\r\n"
              "VLMR\r\nPOSTAVKE\r\nAUD_POSTAVKE\r\nSELECT\r\n*\r\nFROM VLMR.AUD_POSTAVKE\r\nWHERE "
              "NAROCILO_ID=:NAROCILO_ID and POSTAVKA=:POSTAVKA\r\n#\r\n");
    EXPECT_EQ(main->CurrentMDQLast, "orders.mdq");
    EXPECT_EQ(main->CurrentMDQInitDir, dataDir() + "/");

    auto* again = browser();
    ASSERT_TRUE(stepsEnded(again));
    ASSERT_TRUE(again->quD1->isActive());
    ASSERT_TRUE(again->quD2->isActive());
    ASSERT_TRUE(again->quD3->isActive());
    EXPECT_EQ(again->quD2->master(), again->quD1);
    EXPECT_EQ(again->quD3->master(), again->quD2);
    EXPECT_EQ(again->aQuerry, w->aQuerry);
    again->quD1->next();
    ASSERT_TRUE(stepsEnded(again));
    EXPECT_EQ(values(again->quD3, "AUD_AKCIJA"), (QStringList{"D"}));
    EXPECT_TRUE(shown(again, "paD2Ost"));
}

TEST_F(MasterDetail, LoadingAsksForAFileAndAlwaysStartsFromClearLevels)
{
    ScriptedMessages answers;
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "PARTNERJI"));
    const QString path = tempPath("one.mdq");
    ASSERT_TRUE(w->saveMdqFile(path));
    defineThree(w);

    // The file defines level 1 only: the details the browser had open are gone.
    answers.add(path);
    w->tbLoadClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_EQ(answers.shown()[0].filter, "Master/Detail FILES |*.mdq;*.MDQ");
    EXPECT_EQ(answers.shown()[0].initialDir, dataDir() + "/");
    EXPECT_TRUE(w->quD1->isActive());
    EXPECT_FALSE(w->quD2->isActive());
    EXPECT_FALSE(w->quD3->isActive());
    EXPECT_EQ(w->quD1->sql(), "SELECT\n*\nFROM VLMR.PARTNERJI");
    EXPECT_TRUE(w->aQuerry[1].owner.isEmpty());
    EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
}

TEST_F(MasterDetail, AFaultyFileChangesNothing)
{
    ScriptedMessages answers{platform::mr::OK, platform::mr::OK, platform::mr::OK};
    auto* w = browser();
    defineThree(w);
    const QString path = tempPath("short.mdq");
    QStringList lines = masterdetail::mdqLines(w->aQuerry);
    lines.removeLast();
    ASSERT_TRUE(platform::writeTextLines(path, lines));
    const masterdetail::Definitions before = w->aQuerry;
    w->loadMdqFile(path);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->mdqLoaded());
    EXPECT_EQ(answers.texts(), QStringList{path + " is not a master-detail file"});
    EXPECT_EQ(w->aQuerry, before);
    EXPECT_TRUE(w->quD3->isActive());

    // Save warns about a query line "#" alone, and saves.
    w->tbD1Click();
    ASSERT_TRUE(stepsEnded(w));
    memo(w)->setText("SELECT *\n#\nFROM VLMR.NAROCILA");
    w->btMastExecuteClick();
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_TRUE(w->saveMdqFile(tempPath("hash.mdq")));
    ASSERT_EQ(answers.shown().size(), 3u);  // the execute error, then the warning
    EXPECT_EQ(answers.texts().last(),
              "A query holds a line \"#\" alone: the file keeps the query only up to that line.");
}

TEST_F(MasterDetail, AFileWhoseQueriesFailKeepsTheOpenLevelsAndIsNotRemembered)
{
    ScriptedMessages answers;
    auto* w = browser();
    defineThree(w);
    const QString good = tempPath("good.mdq");
    ASSERT_TRUE(w->saveMdqFile(good));
    w->quD1->next();
    ASSERT_TRUE(stepsEnded(w));
    const masterdetail::Definitions before = w->aQuerry;

    // A file that reads well but names a table that is not there: its master fails, its
    // detail could not be linked.
    masterdetail::Definitions bad = before;
    bad[0].table = "NO_SUCH_TABLE";
    bad[0].query = "SELECT\n*\nFROM VLMR.NO_SUCH_TABLE";
    bad[1].master = "NO_SUCH_TABLE";
    const QString path = tempPath("bad.mdq");
    ASSERT_TRUE(platform::writeTextLines(path, masterdetail::mdqLines(bad)));
    answers.add(platform::mr::OK);
    w->loadMdqFile(path);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->mdqLoaded());
    EXPECT_EQ(answers.texts(), QStringList{path + ": the level Master cannot be opened:\n"
                                                  "ORA-00942: table or view does not exist"});
    // The levels open before stay, linked as they were; the good file stays remembered.
    EXPECT_EQ(w->aQuerry, before);
    EXPECT_TRUE(w->quD1->isActive());
    EXPECT_TRUE(w->quD2->isActive());
    EXPECT_TRUE(w->quD3->isActive());
    EXPECT_EQ(w->quD3->master(), w->quD2);
    EXPECT_EQ(main->CurrentMDQLast, "good.mdq");
    EXPECT_EQ(answers.texts().size(), 1);

    // A new browser opens the good file; the bad one, remembered all the same, is shown
    // once, named with its level, and then forgotten.
    auto* next = browser();
    ASSERT_TRUE(stepsEnded(next));
    EXPECT_TRUE(next->quD3->isActive());
    bad = before;
    bad[1].query = "SELECT\n*\nFROM VLMR.POSTAVKE\nWHERE NO_COLUMN=:NAROCILO_ID";
    ASSERT_TRUE(platform::writeTextLines(path, masterdetail::mdqLines(bad)));
    main->CurrentMDQLast = "bad.mdq";
    answers.add(platform::mr::OK);
    auto* third = browser();
    ASSERT_TRUE(stepsEnded(third));
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[1].startsWith(path + ": the level Detail I. cannot be opened:\nORA-00904"))
        << answers.texts()[1].toStdString();
    EXPECT_FALSE(third->quD1->isActive());
    EXPECT_EQ(main->CurrentMDQLast, "");
    ASSERT_TRUE(stepsEnded(open<TfmMasterDetail>()));
    EXPECT_EQ(answers.texts().size(), 2);
}

TEST_F(MasterDetail, AFailedLoadKeepsTheValuesTypedForTheVariables)
{
    ScriptedMessages answers{platform::mr::OK};
    auto* w = browser();
    ASSERT_TRUE(define(w, 1, "PARTNERJI", {}, {"WHERE NAZIV LIKE :SNAZIV"}));
    part<QLineEdit>(w, "edGet1")->setText("A%");
    w->btRefreshClick();
    ASSERT_TRUE(stepsEnded(w));
    const QStringList typed = values(w->quD1, "NAZIV");
    masterdetail::Definitions bad = w->aQuerry;
    bad[0].query = "SELECT * FROM VLMR.NO_SUCH_TABLE";
    const QString path = tempPath("bad.mdq");
    ASSERT_TRUE(platform::writeTextLines(path, masterdetail::mdqLines(bad)));
    w->loadMdqFile(path);
    ASSERT_TRUE(stepsEnded(w));
    EXPECT_FALSE(w->mdqLoaded());
    EXPECT_EQ(part<QLineEdit>(w, "edGet1")->text(), "A%");
    EXPECT_EQ(values(w->quD1, "NAZIV"), typed);
}

// Closing the browser while it opens the levels of its definition file breaks the read
// under way: no message, the later levels are never read, the window goes.
TEST_F(MasterDetail, ClosingWhileADefinitionFileIsReplayedEndsQuietly)
{
    auto* w = browser();
    defineThree(w);
    ASSERT_TRUE(w->saveMdqFile(tempPath("orders.mdq")));
    const QString detail = "FROM VLMR\\.POSTAVKE";
    blockStatements(detail);
    ScriptedMessages none;  // any message fails the test
    statements();
    QPointer<TfmMasterDetail> again = open<TfmMasterDetail>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(detail); }, 10000));
    EXPECT_TRUE(again->isReplaying()) << "the window answers while a level opens";
    EXPECT_TRUE(again->quD1->isActive());
    EXPECT_FALSE(again->quD2->isActive());
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
    EXPECT_FALSE(received("AUD_POSTAVKE"));
}

// Each read of the query page (and the owners read when the window opens) runs on the
// window's worker: while the server holds it the window answers (it shows another page),
// the commands that change the levels wait, and closing the window ends the read without
// a word.
TEST_F(MasterDetail, ClosingWhileAQueryPageReadWaitsEndsQuietly)
{
    const struct {
        const char* read;
        const char* held;  // the statement the server holds
        void (*start)(TfmMasterDetail*);
    } cases[] = {
        {"the Table box's list on entry", "from all_tables", [](TfmMasterDetail* w) { w->cbTabelaEnter(); }},
        {"the master's key when the Master box is left", "from all_cons_columns",
         [](TfmMasterDetail* w) {
             w->tbD2Click();
             part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
             part<QComboBox>(w, "cbMaster")->setCurrentIndex(0);
             w->cbMasterExit();
         }},
        {"the columns of the \".\" button", "from +all_tab_columns",
         [](TfmMasterDetail* w) {
             part<QComboBox>(w, "cbTabela")->setCurrentText("PARTNERJI");
             w->BtKoloneClick();
         }},
        {"Execute", "from vlmr\\.narocila", [](TfmMasterDetail* w) { w->btMastExecuteClick(); }},
        {"Refresh", "from vlmr\\.narocila", [](TfmMasterDetail* w) { w->btRefreshClick(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        QPointer<TfmMasterDetail> w = browser();
        ASSERT_TRUE(define(w, 1, "NAROCILA"));
        w->tbD1Click();
        ASSERT_TRUE(stepsEnded(w));
        blockStatements(c.held);
        statements();
        ScriptedMessages none;  // any message fails the test
        c.start(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return received(c.held); }, 10000));
        EXPECT_TRUE(w->isReading());
        w->tbClearClick();
        EXPECT_EQ(w->aQuerry[0].table, "NAROCILA") << "the levels stay while a read runs";
        w->tbGridClick();
        EXPECT_EQ(page(w), part<QWidget>(w, "tsGrid"));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        blockStatements("^$");
    }
    // The owners the window reads when it opens.
    blockStatements("from all_users");
    ScriptedMessages none;
    QPointer<TfmMasterDetail> w = open<TfmMasterDetail>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received("from all_users"); }, 10000));
    EXPECT_TRUE(w->isReading());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The Table box's list is read when the box is entered; the press that entered it and
// asked for the list finds it empty, and the list opens once it has been read.
TEST_F(MasterDetail, TheTableBoxsListOpensAtTheFirstPressThatAsksForIt)
{
    const auto arrow = [](QComboBox* box) {
        QStyleOptionComboBox o;
        o.initFrom(box);
        o.editable = box->isEditable();
        o.subControls = QStyle::SC_All;
        return box->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxArrow, box).center();
    };
    const struct {
        const char* press;
        std::function<void(QComboBox*)> enter;
        bool opens;
    } cases[] = {
        {"a click on the arrow", [&](QComboBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, arrow(box)); }, true},
        {"F4 after Tab",
         [](QComboBox* box) {
             box->setFocus(Qt::TabFocusReason);
             QTest::keyClick(box, Qt::Key_F4);
         },
         true},
        {"Alt+Down after Tab",
         [](QComboBox* box) {
             box->setFocus(Qt::TabFocusReason);
             QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
         },
         true},
        {"a click into the text", [](QComboBox* box) { QTest::mouseClick(box->lineEdit(), Qt::LeftButton); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        auto* w = open<TfmMasterDetail>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(part<QToolButton>(w, "tbD1"), Qt::LeftButton);
        ASSERT_TRUE(stepsEnded(w));
        part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
        auto* tables = part<QComboBox>(w, "cbTabela");
        ASSERT_EQ(tables->count(), 0);
        c.enter(tables);
        EXPECT_TRUE(tables->hasFocus());
        ASSERT_TRUE(stepsEnded(w));
        EXPECT_GE(tables->findText("NAROCILA"), 0);
        EXPECT_EQ(tables->view()->isVisible(), c.opens);
        tables->hidePopup();
        w->close();
    }
}

TEST_F(MasterDetail, TheLiveButtonMakesTheQueryEditable)
{
    auto* w = browser();
    w->tbD1Click();
    ASSERT_TRUE(stepsEnded(w));
    part<QComboBox>(w, "cbUser")->setCurrentText("VLMR");
    part<QComboBox>(w, "cbTabela")->setCurrentText("PARTNERJI");
    w->BtKoloneClick();
    ASSERT_TRUE(stepsEnded(w));
    part<QToolButton>(w, "spLive")->click();
    EXPECT_EQ(memo(w)->lines(), (QStringList{"SELECT", "xxx.*,rowid", "FROM VLMR.PARTNERJI xxx"}));
    w->btMastExecuteClick();
    ASSERT_TRUE(stepsEnded(w));
    ASSERT_TRUE(w->quD1->isActive());
    EXPECT_TRUE(w->quD1->cachedUpdates());
    EXPECT_TRUE(w->dsD1->flags(w->dsD1->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(MasterDetail, AMissingRememberedFileIsSkippedQuietly)
{
    main->CurrentMDQInitDir = "X:\\NOWHERE\\";
    main->CurrentMDQLast = "gone.mdq";
    ScriptedMessages none;  // any message fails the test
    auto* w = browser();
    EXPECT_FALSE(w->quD1->isActive());
    EXPECT_EQ(page(w), part<QWidget>(w, "tsEmpty"));
}

TEST_F(MasterDetail, SlovenianTexts)
{
    main->currLanguage = "SLO";
    ScriptedMessages answers{platform::mr::OK};
    auto* w = browser();
    EXPECT_EQ(w->windowTitle(), "Pregledovanje (\"master-detail\")");
    EXPECT_EQ(part<QLabel>(w, "laUser")->text(), "Upor.:");
    EXPECT_EQ(part<QLabel>(w, "laMaster")->text(), "Oče:");
    EXPECT_EQ(part<QToolButton>(w, "tbD2")->toolTip(), "Poizvedba 1");
    EXPECT_EQ(part<QToolButton>(w, "BtKolone")->toolTip(), "Izvedi");
    EXPECT_FALSE(define(w, 1, "PARTNERJI", {}, {"WHERE NAZIV = :XA"}));
    EXPECT_EQ(answers.texts(), QStringList{"Prva črka spremenljivke je I(število),S(niz)!"});
}

}  // namespace
