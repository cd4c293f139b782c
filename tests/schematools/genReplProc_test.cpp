// The key-value replacement generator against the simulated dictionary: the key found,
// the columns that hold it (foreign keys and same-name columns of listed owners only),
// exclusions and inclusions through the .rpl file, similar columns, the written block.
#include "schematools/genReplProc.h"

#include "platform/paths.h"
#include "platform/textfile.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

using platform::mr::OK;

namespace {

// Builds a schema around the primary key KID of RK_OWN.KEYT: two foreign keys to it (one under
// another column name), same-name columns of a matching, a longer and a different type, a
// similarly named column, copies in two other owners, and a table with no key, so each test can
// see which of these the generator takes.
class GenReplProc : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Each user's password is its own name; OWN is chosen because RK_OWN ends with it, which
        // the first test uses to show that owners are matched as whole names.
        for (const char* user : {"RK_OWN", "OTHER_O", "OWN"})
            sql(QString("create user %1 identified by %1").arg(user));
        sql("create table RK_OWN.KEYT (KID varchar2(10) primary key, NAME varchar2(30))");
        sql("create table RK_OWN.REF1 (ID number primary key, KID varchar2(10) references RK_OWN.KEYT)");
        sql("create table RK_OWN.REF2 (ID number primary key, KEY_REF varchar2(10) references RK_OWN.KEYT)");
        // CHAR(10) against the VARCHAR2(10) key: the first test expects this column in the grid.
        sql("create table RK_OWN.SAME_C (KID char(10))");
        // Same name but a length of 12 instead of 10, so it is left out of the grid.
        sql("create table RK_OWN.LONGER (KID varchar2(12))");
        // Neither column is named KID, so only the similar-columns search can reach them; KID_X is
        // also a NUMBER.
        sql("create table RK_OWN.SIMILAR (KID_OLD varchar2(10), KID_X number)");
        sql("create table OTHER_O.T2 (KID varchar2(10))");
        sql("create table OWN.T3 (KID varchar2(10))");
        // No primary key, for the placeholder test.
        sql("create table RK_OWN.NOKEY (A date)");
        // Set in small letters; the first test expects edLastnik to show RK_OWN, so the window
        // works in capitals.
        main->currOwner = "rk_own";
    }

    // Types the table and calls edTabelaExit as leaving the field would; that fills the owner,
    // key, column, type and length fields, which btRefreshClick then searches with.
    TfmGenReplProc* generator(const QString& table = "KEYT")
    {
        auto* w = open<TfmGenReplProc>();
        part<QLineEdit>(w, "edTabela")->setText(table);
        w->edTabelaExit();
        return w;
    }
    // Joins the first three cells of each row as OWNER.TABLE.COLUMN so a whole grid compares as
    // one list.
    static QStringList gridRows(const QTableWidget* grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text() + "." + grid->item(r, 1)->text() + "." + grid->item(r, 2)->text();
        return rows;
    }
};

TEST_F(GenReplProc, FindsTheKeyAndTheColumnsThatHoldIt)
{
    auto* w = generator();
    EXPECT_EQ(w->windowTitle(), "fmGenReplProc");
    EXPECT_EQ(part<QLineEdit>(w, "edLastnik")->text(), "RK_OWN");
    EXPECT_EQ(part<QLineEdit>(w, "edPolje")->text(), "KID");
    EXPECT_EQ(part<QLineEdit>(w, "edType")->text(), "VARCHAR2");
    EXPECT_EQ(part<QLineEdit>(w, "edLength")->text(), "10");
    EXPECT_FALSE(part<QLineEdit>(w, "edPK")->text().isEmpty());
    // Listing OTHER_O adds its same-name column T2.KID; OWN.T3 stays out because OWN is not
    // listed.
    part<QLineEdit>(w, "edLastniki")->setText("OTHER_O");
    w->btRefreshClick();
    // OWN is the end of RK_OWN but not listed; LONGER is VARCHAR2(12); KEYT is the table itself.
    EXPECT_EQ(gridRows(part<QTableWidget>(w, "sgTab")),
              (QStringList{"OTHER_O.T2.KID", "RK_OWN.REF1.KID", "RK_OWN.REF2.KEY_REF", "RK_OWN.SAME_C.KID"}));
}

// With no primary key the fields get placeholders instead of a column, so the refresh matches
// nothing and the grid stays empty.
TEST_F(GenReplProc, ATableWithoutKeyGetsThePlaceholder)
{
    auto* w = generator("NOKEY");
    EXPECT_EQ(part<QLineEdit>(w, "edPK")->text(), "******");
    EXPECT_EQ(part<QLineEdit>(w, "edPolje")->text(), "*****");
    EXPECT_EQ(part<QLineEdit>(w, "edType")->text(), "NUMBER");
    EXPECT_EQ(part<QLineEdit>(w, "edLength")->text(), "6");
    w->btRefreshClick();
    EXPECT_EQ(part<QTableWidget>(w, "sgTab")->rowCount(), 0);
}

// Without OTHER_O listed the grid holds REF1, REF2 and SAME_C, so row 2 is SAME_C; the second
// window reads the same .rpl file back.
TEST_F(GenReplProc, ExclusionsAndInclusionsOutliveTheWindow)
{
    {
        auto* w = generator();
        w->btRefreshClick();
        ASSERT_EQ(part<QTableWidget>(w, "sgTab")->rowCount(), 3);
        part<QTableWidget>(w, "sgTab")->setCurrentCell(2, 0);  // RK_OWN.SAME_C.KID
        w->spDeleteClick();
        // Insert appends an editable row and is disabled until Save Insert takes the row; the
        // lowercase text is shown back in capitals.
        w->spInsertClick();
        EXPECT_FALSE(part<QPushButton>(w, "spInsert")->isEnabled());
        EXPECT_TRUE(part<QPushButton>(w, "spSaveInsert")->isEnabled());
        const int row = part<QTableWidget>(w, "sgTab")->rowCount() - 1;
        part<QTableWidget>(w, "sgTab")->item(row, 0)->setText("ghost");
        part<QTableWidget>(w, "sgTab")->item(row, 1)->setText("gone");
        part<QTableWidget>(w, "sgTab")->item(row, 2)->setText("kid");
        w->spSaveInsertClick();
        EXPECT_TRUE(part<QPushButton>(w, "spInsert")->isEnabled());
        EXPECT_EQ(gridRows(part<QTableWidget>(w, "sgTab")), (QStringList{"RK_OWN.REF1.KID", "RK_OWN.REF2.KEY_REF", "GHOST.GONE.KID"}));
        // An empty inserted row is dropped.
        w->spInsertClick();
        w->spSaveInsertClick();
        EXPECT_EQ(part<QTableWidget>(w, "sgTab")->rowCount(), 3);
        ASSERT_TRUE(w->spSaveClick());
        // The file holds one line per change: "-" for the removed SAME_C, "+" for the added
        // column, parts joined by single blanks.
        EXPECT_EQ(platform::readTextLines(w->rplPath()),
                  (QStringList{"-RK_OWN SAME_C KID", "+GHOST GONE KID"}));
    }
    // A later search keeps the exclusion out and lists the inclusion, which the
    // dictionary never returns.
    auto* w = generator();
    w->btRefreshClick();
    EXPECT_EQ(gridRows(part<QTableWidget>(w, "sgTab")), (QStringList{"RK_OWN.REF1.KID", "RK_OWN.REF2.KEY_REF", "GHOST.GONE.KID"}));
    // Deleting the inclusion saves it only as an exclusion.
    part<QTableWidget>(w, "sgTab")->setCurrentCell(2, 0);
    w->spDeleteClick();
    ASSERT_TRUE(w->spSaveClick());
    // The removed inclusion is written with "-", so a later search neither adds it nor shows it.
    EXPECT_EQ(platform::readTextLines(w->rplPath()), (QStringList{"-RK_OWN SAME_C KID", "-GHOST GONE KID"}));
}

TEST_F(GenReplProc, SimilarColumnsAreTransferred)
{
    auto* w = generator();
    w->btRefreshClick();
    // The filter is a LIKE pattern; btDodatClick shows the checklist and the transfer button only
    // when something matches.
    part<QLineEdit>(w, "edFilter")->setText("KID%");
    w->btDodatClick();
    EXPECT_FALSE(part<QListWidget>(w, "cbDodatno")->isHidden());
    EXPECT_FALSE(part<QPushButton>(w, "spPrenos")->isHidden());
    // KID_X is a NUMBER; the listed KID columns are not offered again.
    ASSERT_EQ(part<QListWidget>(w, "cbDodatno")->count(), 1);
    EXPECT_EQ(part<QListWidget>(w, "cbDodatno")->item(0)->text(), "RK_OWN SIMILAR KID_OLD");
    part<QListWidget>(w, "cbDodatno")->item(0)->setCheckState(Qt::Checked);
    // Transfer moves the checked entries to the end of the grid, hides the checklist and resets
    // the filter to %.
    w->spPrenosClick();
    EXPECT_TRUE(part<QListWidget>(w, "cbDodatno")->isHidden());
    EXPECT_EQ(part<QLineEdit>(w, "edFilter")->text(), "%");
    EXPECT_EQ(gridRows(part<QTableWidget>(w, "sgTab")).last(), "RK_OWN.SIMILAR.KID_OLD");

    // A pattern with no match hides both the checklist and the transfer button.
    part<QLineEdit>(w, "edFilter")->setText("NOTHING%");
    w->btDodatClick();
    EXPECT_TRUE(part<QListWidget>(w, "cbDodatno")->isHidden());
    EXPECT_TRUE(part<QPushButton>(w, "spPrenos")->isHidden());
}

TEST_F(GenReplProc, WritesTheBlockWithoutDeletedEntries)
{
    auto* w = generator();
    w->btRefreshClick();
    part<QTableWidget>(w, "sgTab")->setCurrentCell(1, 0);  // RK_OWN.REF2.KEY_REF
    w->spDeleteClick();
    part<QLineEdit>(w, "edOldNiz")->setText("'1'");
    part<QLineEdit>(w, "edNewNiz")->setText("'2'");
    // Answers the window's confirmation message with OK; texts() keeps what it said.
    testsupport::ScriptedMessages answers{OK};
    ASSERT_TRUE(w->btPripraviProcClick());
    EXPECT_EQ(answers.texts(), QStringList{"PROCEDURE RK_OWN_KEYT.sql  IS CREATED !"});
    // The block goes beside the program as OWNER_TABLE.sql; the old and new values are written as
    // typed, the variables take the key's type and length, and the removed REF2 gets no update.
    EXPECT_EQ(platform::readTextLines(platform::besideProgram("RK_OWN_KEYT.sql")),
              (QStringList{"DECLARE", "  stariNiz VARCHAR2(10):='1';", "  noviNiz  VARCHAR2(10):='2';", "BEGIN",
                           "    update RK_OWN.REF1 set KID=NoviNiz where KID=stariNiz;",
                           "    update RK_OWN.SAME_C set KID=NoviNiz where KID=stariNiz;", "END;"}));
}

TEST_F(GenReplProc, SlovenianTexts)
{
    // Set before the window opens, so captions, grid headers and the final message all come in
    // Slovenian.
    main->currLanguage = "SLO";
    auto* w = generator();
    EXPECT_EQ(part<QPushButton>(w, "btPripraviProc")->text(), "&Pripravi proceduro");
    EXPECT_EQ(part<QTableWidget>(w, "sgTab")->horizontalHeaderItem(0)->text(), "Lastnik");
    testsupport::ScriptedMessages answers{OK};
    w->btPripraviProcClick();
    EXPECT_EQ(answers.texts(), QStringList{"PROCEDURA RK_OWN_KEYT.sql  JE KREIRANA !"});
}

}  // namespace
