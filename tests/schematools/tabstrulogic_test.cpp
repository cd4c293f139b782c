// The browser's computations without a window.
#include "schematools/tabstrulogic.h"

#include "oracle/common/error.h"
#include "platform/inifile.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/testenv.h"

using namespace tabstru;

namespace {

// The expected list shows the fixed owners in their own order, including VLMR, which is not in the
// input. Input names match them regardless of case ("kornab" becomes KORNAB) and are not repeated,
// and the remaining owners ABC and SCOTT follow after TLX.
TEST(TableStruLogic, OwnerListPutsTheFixedOwnersFirstOnce)
{
    EXPECT_EQ(ownerList({"ABC", "kornab", "SCOTT", "TLX", "Zaqi_Util"}),
              (QStringList{"VLMR", "KORNAB", "VELMORA_PRENOS", "ZAQI_SERVIS", "ZAQI_UTIL", "ZAQI_AUDIT", "TLX", "ABC",
                           "SCOTT"}));
}

TEST(TableStruLogic, LinkFormNamesTheLinkAfterEveryDictionaryView)
{
    // Each dictionary view in the FROM lists, ALL_CONSTRAINTS and all_cons_columns, gets
    // "@HIST.WORLD" straight after its name. Its case, the spacing around it and the bind
    // variables are left unchanged.
    const QString constraints =
        "SELECT con.constraint_name,col.column_name FROM  ALL_CONSTRAINTS con,    (select constraint_name,column_name "
        "from all_cons_columns        where  owner=:UPOR and table_name=:TABELA ) col  WHERE con.OWNER=:UPOR";
    EXPECT_EQ(linkForm(constraints, "HIST.WORLD"),
              "SELECT con.constraint_name,col.column_name FROM  ALL_CONSTRAINTS@HIST.WORLD con,    (select "
              "constraint_name,column_name from all_cons_columns@HIST.WORLD        where  owner=:UPOR and "
              "table_name=:TABELA ) col  WHERE con.OWNER=:UPOR");
    // A view name that qualifies a column, a name already with its link and a function
    // call stay as they are.
    EXPECT_EQ(linkForm("select * from dba_views where f(dba_views.view_name)>0 and x in (select 1 from USER_USERS@L)",
                       "L2"),
              "select * from dba_views@L2 where f(dba_views.view_name)>0 and x in (select 1 from USER_USERS@L)");
    // An empty link returns the text unchanged.
    EXPECT_EQ(linkForm("SELECT * from all_indexes", ""), "SELECT * from all_indexes");
    // A view name followed by a newline still gets the link, and the newline stays after it.
    EXPECT_EQ(linkForm("select a from ALL_TAB_COLUMNS\nwhere 1=1", "L"), "select a from ALL_TAB_COLUMNS@L\nwhere 1=1");
}

TEST(TableStruLogic, PageKeyTellsOwnersAndLinksApart)
{
    // Keys differ for owners that share a prefix (VLMR and VLMR2), and with or without a link.
    EXPECT_NE(pageKey("VLMR", "T", ""), pageKey("VLMR2", "T", ""));
    EXPECT_NE(pageKey("VLMR", "T", ""), pageKey("VLMR", "T", "L"));
    // With no table the key is empty.
    EXPECT_EQ(pageKey("VLMR", "", ""), "");
}

TEST(TableStruLogic, ColumnRowsAndWholeNameMarks)
{
    // DATA_LENGTH is 22 but the row shows precision 10, because the size column takes
    // DATA_PRECISION when it is set. The text row below has no precision, so it falls back to its
    // length of 30.
    QMap<QString, QString> number = {{"COLUMN_NAME", "ID"},   {"DATA_TYPE", "NUMBER"}, {"DATA_LENGTH", "22"},
                                     {"DATA_PRECISION", "10"}, {"DATA_SCALE", "2"},     {"NULLABLE", "N"},
                                     {"COMMENTS", "key"},      {"COLUMN_ID", "1"},      {"DATA_DEFAULT", ""}};
    // The returned lookup holds m by reference, so each map must outlive its use in columnRow.
    // Both maps here are locals of the test.
    auto field = [&](const QMap<QString, QString>& m) {
        return [&m](const char* f) { return m.value(QLatin1String(f)); };
    };
    // "ID, NAME" splits into two marks, and the space after the comma is not part of either.
    const QStringList marks = markList("ID, NAME");
    // The first cell is "+" for a marked column and " " for an unmarked one.
    EXPECT_EQ(columnRow(field(number), marks), (QStringList{"+", "ID", "NUMBER", "10", "2", "N", "key", "1", ""}));
    QMap<QString, QString> text = number;
    text["COLUMN_NAME"] = "NAM";
    text["DATA_TYPE"] = "VARCHAR2";
    text["DATA_LENGTH"] = "30";
    text["DATA_PRECISION"] = "";
    text["DATA_DEFAULT"] = "'x'";
    EXPECT_EQ(columnRow(field(text), marks), (QStringList{" ", "NAM", "VARCHAR2", "30", "", "N", "key", "1", "'x'"}));
    // Marks match whole names only: a prefix, a suffix, a longer name or a single letter of a mark
    // does not count.
    for (const char* unmarked : {"NAM", "AME", "ID_X", "I"})
        EXPECT_FALSE(isMarked(unmarked, marks)) << unmarked;
    EXPECT_TRUE(isMarked("NAME", marks));
}

TEST(TableStruLogic, ConstraintRowsJoinThePrimaryKey)
{
    // PK rows arrive out of order with positions 2, 3 and 1. Rows without a last value leave their
    // position defaulted.
    const std::vector<ConstraintInput> in = {
        {"T_PK", "P", "", "", "ENABLED", "B", 2},
        {"T_CK", "C", "", "\"A\" IS NOT NULL", "ENABLED", "A"},
        {"T_PK", "P", "", "", "ENABLED", "C", 3},
        {"T_FK", "R", "P_PK", "", "DISABLED", "PID", 1},
        {"T_PK", "P", "", "", "ENABLED", "A", 1},
        {"T_UQ", "U", "", "", "ENABLED", "X"},
    };
    // The three T_PK rows merge into one row at the place of the first, with columns ordered by
    // position: A,B,C. A check shows its condition, a reference shows "P_PK  -  PID", and a unique
    // key with no referenced name shows "  -  X".
    EXPECT_EQ(constraintRows(in), (QList<QStringList>{
                                      {"T_PK", "A,B,C", "PK", "ENABLED"},
                                      {"T_CK", "\"A\" IS NOT NULL", "Cons.", "ENABLED"},
                                      {"T_FK", "P_PK  -  PID", "Ref.", "DISABLED"},
                                      {"T_UQ", "  -  X", "U", "ENABLED"},
                                  }));
}

// --- Data page ---------------------------------------------------------------------------

TEST(DataPageText, SelectLines)
{
    // Each case pairs the marked columns, owner, table and link with the expected SELECT.
    struct Case {
        QStringList marks;
        const char* owner;
        const char* table;
        const char* link;
        const char* line;
    } cases[] = {
        {{"ID", "NAME"}, "O", "T", "", "SELECT XX.ID ,XX.NAME ,ROWID FROM O.T XX"},
        {{}, "O", "T", "", "SELECT XX.*,ROWID FROM O.T XX"},
        {{}, "O", "T", "link", "SELECT * FROM O.T@LINK"},
        {{"ID", "NAME"}, "O", "T", "L", "SELECT ID,NAME FROM O.T@L"},
        {{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"},
         "O",
         "T",
         "",
         "SELECT XX.C1 ,XX.C2 ,XX.C3 ,XX.C4 ,XX.C5 ,XX.C6 ,XX.C7 \r\n,XX.C8 ,ROWID FROM O.T XX"},
        // The dictionary's names keep their case: written in double quotes.
        {{}, "QT", "Mixed Tab", "", "SELECT XX.*,ROWID FROM QT.\"Mixed Tab\" XX"},
        {{"id", "O'Name"}, "qt", "lower_t", "", "SELECT XX.\"id\" ,XX.\"O'Name\" ,ROWID FROM \"qt\".\"lower_t\" XX"},
        {{"id"}, "QT", "PLAIN_T TO PUBLIC --", "l", "SELECT \"id\" FROM QT.\"PLAIN_T TO PUBLIC --\"@L"},
    };
    // With no link, each column gets the XX alias and is followed by " ,", and ROWID is added.
    // With a link there is no alias and no ROWID, and the link is upper-cased. After seven columns
    // the list breaks with "\r\n". Names that are not plain upper case are double-quoted, and the
    // whole odd table name stays one quoted name.
    for (const Case& c : cases)
        EXPECT_EQ(selectLine(c.marks, c.owner, c.table, c.link), c.line);
}

TEST(DataPageText, TitleClickExtendsTheFilterOrShowsTheValue)
{
    struct Case {
        const char* filter;
        const char* field;
        // nullopt is expected only where the click is not turned into filter text.
        std::optional<QString> result;  // nothing: the value is shown
    } cases[] = {
        {"WHERE  ID=100", "NAME", QString("WHERE  ID=100  AND NAME=")},
        {"WHERE  ID=5", "NAME", QString("WHERE  ID=5 NAME=")},
        {"ORDER BY NAME, CODE", "ID", QString("ORDER BY NAME, CODE ,ID")},
        {"ORDER BY NAME", "ID", QString("ORDER BY NAME ID")},
        {"ORDER BY NAME", "NAME", std::nullopt},
        {"", "NAME", std::nullopt},
        {"WHERE  ID=100", "Mixed Col", QString("WHERE  ID=100  AND \"Mixed Col\"=")},
    };
    // A WHERE filter gains the clicked field followed by "=", and an ORDER BY filter gains the
    // field. The exact joining text differs per case as listed. A field already in the ORDER BY,
    // or an empty filter, gives nullopt.
    for (const Case& c : cases)
        EXPECT_EQ(titleClickFilter(c.filter, c.field), c.result) << c.filter << " / " << c.field;
}

TEST(DataPageText, LobTypes)
{
    // Only the exact type names count: "LOB" and "LONG" are not LOB types.
    for (const char* lob : {"CLOB", "NCLOB", "BLOB", "BFILE"})
        EXPECT_TRUE(isLobType(lob)) << lob;
    for (const char* other : {"VARCHAR2", "LONG", "NUMBER", "LOB"})
        EXPECT_FALSE(isLobType(other)) << other;
}

// --- Favourites --------------------------------------------------------------------------

using FavouritesFile = testsupport::TempFolders;

TEST_F(FavouritesFile, SplitHasNoOwnerWithoutAPoint)
{
    // The text splits at the point into table before it and owner after it.
    EXPECT_EQ(splitFavourite("CUSTOMER.VLMR").table, "CUSTOMER");
    EXPECT_EQ(splitFavourite("CUSTOMER.VLMR").owner, QString("VLMR"));
    EXPECT_EQ(splitFavourite("CUSTOMER").table, "CUSTOMER");
    // Without a point the owner is an empty optional, not an empty string.
    EXPECT_FALSE(splitFavourite("CUSTOMER").owner);
    // An owner of 40 characters is cut to 30.
    EXPECT_EQ(splitFavourite("T." + QString(40, 'O')).owner->size(), 30);
}

TEST_F(FavouritesFile, SaveAndReadRoundTrip)
{
    std::vector<Favourite> list = {
        {"PARTNERJI.VLMR", "PARTNER_ID,NAZIV", "WHERE NAZIV LIKE 'A%' AND X IN ('a,b')"},
        {"KONTI.KORNAB", "", ""},
        {"ZGODOVINA.KORNAB", "STATUS", "ORDER BY DATUM"},
    };
    // Commas and quotes inside the filter must survive the round trip unchanged.
    ASSERT_TRUE(saveFavourites(list));
    EXPECT_EQ(readFavourites().size(), 3u);

    list.erase(list.begin() + 1);
    // Saving the shorter list rewrites the count to 2.
    ASSERT_TRUE(saveFavourites(list));
    const std::vector<Favourite> back = readFavourites();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "PARTNERJI.VLMR");
    EXPECT_EQ(back[0].columns, "PARTNER_ID,NAZIV");
    EXPECT_EQ(back[0].filter, "WHERE NAZIV LIKE 'A%' AND X IN ('a,b')");
    EXPECT_EQ(back[1].text, "ZGODOVINA.KORNAB");
    EXPECT_EQ(back[1].filter, "ORDER BY DATUM");
    // The third key of the earlier save stays in the file, unread.
    platform::IniFile ini("MONITOR.INI");
    // Reading stops at the stored count, so the stale S_TAB3 left in the file is never returned.
    EXPECT_EQ(ini.readInteger("SELECTED", "S_STEVILO", -1), 2);
    EXPECT_EQ(ini.readString("SELECTED", "S_TAB3", ""), "ZGODOVINA.KORNAB");
}

TEST_F(FavouritesFile, MissingKeysReadAsDefaults)
{
    // The count says 2, but only S_TAB1 exists.
    writeConfigFile("MONITOR.INI", "[SELECTED]\r\nS_STEVILO=2\r\nS_TAB1=T.O\r\n");
    const std::vector<Favourite> list = readFavourites();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "T.O");
    // The missing second entry still yields a Favourite, with empty fields.
    EXPECT_EQ(list[1].text, "");
    EXPECT_EQ(list[1].filter, "");
}

// --- Foreign-key scripts -------------------------------------------------------------------

TEST(FkScripts, OneStatementPerKeyWithItsColumnsInOrder)
{
    // Both ORD_P rows belong to one key and list its columns in row order: A, then B.
    const std::vector<ForeignKeyColumn> rows = {
        {"KORNAB", "KNJ", "KNJ_P", "PID", "NO ACTION", "NOT DEFERRABLE", "IMMEDIATE"},
        {"VLMR", "ORD", "ORD_P", "A", "CASCADE", "NOT DEFERRABLE", "IMMEDIATE"},
        {"VLMR", "ORD", "ORD_P", "B", "CASCADE", "NOT DEFERRABLE", "IMMEDIATE"},
        {"VLMR", "X", "X_P", "P", "SET NULL", "DEFERRABLE", "DEFERRED"},
    };
    // Every statement is followed by a "/" line. The forward script disables each key, and the
    // back script enables it again in the same order.
    const ForeignKeyScripts disable = foreignKeyScripts(rows, "VLMR", "P", false);
    EXPECT_EQ(disable.forward, (QStringList{
                                   "alter table KORNAB.KNJ disable constraint \"KNJ_P\" ", "/",
                                   "alter table VLMR.ORD disable constraint \"ORD_P\" ", "/",
                                   "alter table VLMR.X disable constraint \"X_P\" ", "/",
                               }));
    EXPECT_EQ(disable.back, (QStringList{
                                "alter table KORNAB.KNJ enable constraint \"KNJ_P\" ", "/",
                                "alter table VLMR.ORD enable constraint \"ORD_P\" ", "/",
                                "alter table VLMR.X enable constraint \"X_P\" ", "/",
                            }));
    // Dropping builds the back script from the full key definition. NO ACTION adds no delete
    // clause, CASCADE and SET NULL add "on delete …", and DEFERRABLE with DEFERRED adds
    // "deferrable initially deferred". Drop lines have no trailing space, while disable lines do.
    const ForeignKeyScripts drop = foreignKeyScripts(rows, "VLMR", "P", true);
    EXPECT_EQ(drop.forward, (QStringList{
                                "alter table KORNAB.KNJ drop constraint \"KNJ_P\"", "/",
                                "alter table VLMR.ORD drop constraint \"ORD_P\"", "/",
                                "alter table VLMR.X drop constraint \"X_P\"", "/",
                            }));
    EXPECT_EQ(drop.back,
              (QStringList{
                  "alter table KORNAB.KNJ add constraint \"KNJ_P\" foreign key(PID) references VLMR.P ", "/",
                  "alter table VLMR.ORD add constraint \"ORD_P\" foreign key(A,B) references VLMR.P on delete cascade ",
                  "/",
                  "alter table VLMR.X add constraint \"X_P\" foreign key(P) references VLMR.P on delete set null "
                  "deferrable initially deferred ",
                  "/",
              }));
    // No rows give an empty back script.
    EXPECT_TRUE(foreignKeyScripts({}, "VLMR", "P", true).back.isEmpty());
}

TEST(FkScripts, BackFilesAreNamedByOwnerAndTable)
{
    // The file is the folder plus OWNER.TABLE.SQL.
    EXPECT_EQ(backScriptFile("C:\\KOM\\", "VLMR", "PARTNERJI_A"), "C:\\KOM\\VLMR.PARTNERJI_A.SQL");
    EXPECT_NE(backScriptFile("/d/", "VLMR", "PARTNERJI_A"), backScriptFile("/d/", "VLMR", "PARTNERJI_B"));
    EXPECT_NE(backScriptFile("/d/", "VLMR", "T"), backScriptFile("/d/", "KORNAB", "T"));
    // A folder without a trailing separator gets "/", and a "/" in the table name becomes "_".
    EXPECT_EQ(backScriptFile("/d", "O", "A/B"), "/d/O.A_B.SQL");
}

TEST(FkScripts, ARunFailsWhenAnyStatementFailed)
{
    QStringList sent;
    // The fake executor records each statement and throws an Oracle error for any text containing
    // "bad".
    auto exec = [&sent](const QString& sql) {
        sent << sql;
        if (sql.contains("bad"))
            throw ora::OracleError(942, "ORA-00942: table or view does not exist");
    };
    // "/" lines and blank or space-only lines are not sent, and the failure of "alter bad" does
    // not stop "alter 3".
    const ScriptRun run = runScriptLines({"alter 1", "/", "", "   ", "alter bad", "/", "alter 3", "/"}, exec);
    EXPECT_EQ(sent, (QStringList{"alter 1", "alter bad", "alter 3"}));
    // executed counts every statement sent, including the failed one.
    EXPECT_EQ(run.executed, 3);
    EXPECT_EQ(run.failed, 1);
    // Each failure appends its statement, "\r\n", and the error text with the endings shown.
    EXPECT_EQ(run.errors, "alter bad\r\nORA-00942: table or view does not exist\n\r\n\r");
    // A script of only separators and blanks runs nothing.
    EXPECT_EQ(runScriptLines({"/", ""}, exec).executed, 0);
}

}  // namespace
