// The key-value replacement generator without a window: the column tests, the owner
// list, the lists and their .rpl file, the generated block.
#include "schematools/genreplproclogic.h"

#include <gtest/gtest.h>

using genrepl::Candidate;
using genrepl::ColumnRef;
using genrepl::KeyInfo;

namespace {

// The key's own column: a candidate at exactly this owner, table and column is refused, while the
// same table name under another owner is not.
const ColumnRef base{"VLMR", "PARTNERJI", "PARTNER_ID"};

// Each case pairs a candidate (column, data type, length) with a key; CHAR is taken for a VARCHAR2
// key, the length must not exceed the key's, and an empty type or column is never taken.
TEST(GenReplProcLogic, WhichColumnsQualify)
{
    const KeyInfo varcharKey{"PK", "KID", "VARCHAR2", "10"};
    const KeyInfo numberKey{"PK", "ID", "NUMBER", "10"};
    const struct {
        const char* name;
        Candidate c;
        KeyInfo key;
        bool qualifies;
    } cases[] = {
        {"VARCHAR2 of the same length", {{"A", "T", "KID"}, "VARCHAR2", "10"}, varcharKey, true},
        {"CHAR for a VARCHAR2 key", {{"A", "T", "KID"}, "CHAR", "10"}, varcharKey, true},
        {"a longer VARCHAR2", {{"A", "T", "KID"}, "VARCHAR2", "12"}, varcharKey, false},
        {"a NUMBER for a VARCHAR2 key", {{"A", "T", "KID"}, "NUMBER", "10"}, varcharKey, false},
        {"NUMBER of the same precision", {{"A", "T", "ID"}, "NUMBER", "10"}, numberKey, true},
        {"a VARCHAR2 for a NUMBER key", {{"A", "T", "ID"}, "VARCHAR2", "10"}, numberKey, false},
        {"the base table itself", {base, "NUMBER", "10"}, numberKey, false},
        {"the base table's name under another owner", {{"KORNAB", "PARTNERJI", "PARTNER_ID"}, "NUMBER", "10"}, numberKey, true},
        {"no data type", {{"A", "T", "ID"}, "", "10"}, numberKey, false},
        {"an empty column", {{"A", "T", ""}, "NUMBER", "10"}, numberKey, false},
    };
    // The case name is printed on a failure, so a broken row is named.
    for (const auto& c : cases)
        EXPECT_EQ(genrepl::qualifies(c.c, base, c.key), c.qualifies) << c.name;
    // The types a key of the given type accepts, as a comma list: CHAR gives CHAR,VARCHAR2, while
    // DATE accepts only itself.
    EXPECT_EQ(genrepl::acceptedTypes("CHAR"), "CHAR,VARCHAR2");
    EXPECT_EQ(genrepl::acceptedTypes("DATE"), "DATE");
}

// The value starts with the base owner, trims the blanks around each listed owner, drops empty
// entries and wraps everything in commas, so a contains(",NAME,") test matches whole names only.
TEST(GenReplProcLogic, OwnerListHoldsWholeNames)
{
    EXPECT_EQ(genrepl::ownerListValue("VLMR", ""), ",VLMR,");
    EXPECT_EQ(genrepl::ownerListValue("VLMR", "KORNAB, ZAQI_UTIL ,,"), ",VLMR,KORNAB,ZAQI_UTIL,");
    // An owner that is the end of a listed one is not in the list.
    EXPECT_FALSE(genrepl::ownerListValue("VLMR", "A").contains(",LMR,"));
    EXPECT_TRUE(genrepl::ownerListValue("VLMR", "A").contains(",VLMR,"));
}

TEST(GenReplProcLogic, SearchExcludesIncludesAndDeletes)
{
    // The found columns hold one that qualifies, the key's own column, one excluded through the
    // file and one whose length of 12 is over the key's 10.
    const KeyInfo key{"PARTNERJI_PK", "PARTNER_ID", "NUMBER", "10"};
    const std::vector<Candidate> found = {
        {{"VLMR", "NAROCILA", "PARTNER_ID"}, "NUMBER", "10"},
        {{"VLMR", "PARTNERJI", "PARTNER_ID"}, "NUMBER", "10"},
        {{"VLMR", "AUD_PARTNERJI", "PARTNER_ID"}, "NUMBER", "10"},
        {{"KORNAB", "KUPCI", "PARTNER_ID"}, "NUMBER", "12"},
    };
    genrepl::Lists lists;
    // Entries start with "-" or "+" and may carry extra blanks; the bare "+" and the line starting
    // with "*" add nothing.
    lists.readRpl({"-VLMR   AUD_PARTNERJI   PARTNER_ID  ", "+KORNAB STARO PARTNER_ID", "+", "*VLMR X"});
    EXPECT_EQ(lists.minus, (std::vector<ColumnRef>{{"VLMR", "AUD_PARTNERJI", "PARTNER_ID"}}));
    EXPECT_EQ(lists.plus, (std::vector<ColumnRef>{{"KORNAB", "STARO", "PARTNER_ID"}})) << "incomplete lines are ignored";

    // Qualifying found columns minus the exclusions, then the inclusions appended: NAROCILA first,
    // STARO last.
    lists.search(found, base, key);
    EXPECT_EQ(lists.all, (std::vector<ColumnRef>{{"VLMR", "NAROCILA", "PARTNER_ID"}, {"KORNAB", "STARO", "PARTNER_ID"}}));

    // Deleting the inclusion leaves it only as an exclusion.
    lists.remove(1);
    // After remove(1) the entry stays in all, which keeps its size of two, but shown() leaves it
    // out.
    EXPECT_EQ(lists.shown(), (std::vector<ColumnRef>{{"VLMR", "NAROCILA", "PARTNER_ID"}}));
    EXPECT_EQ(lists.all.size(), 2u) << "the deleted entry keeps its place";
    // Exclusions come first, then the removed inclusion as a new exclusion; the extra blanks read
    // in are not written back.
    EXPECT_EQ(lists.rplLines(), (QStringList{"-VLMR AUD_PARTNERJI PARTNER_ID", "-KORNAB STARO PARTNER_ID"}));

    // A part left empty refuses the entry; an accepted one is written with "+" after the
    // exclusions.
    EXPECT_FALSE(lists.include({"VLMR", "", "X"})) << "an empty cell";
    EXPECT_TRUE(lists.include({"VLMR", "NOVA", "PARTNER_ID"}));
    EXPECT_EQ(lists.rplLines(), (QStringList{"-VLMR AUD_PARTNERJI PARTNER_ID", "-KORNAB STARO PARTNER_ID",
                                             "+VLMR NOVA PARTNER_ID"}));

    // Read back: the same lists.
    genrepl::Lists again;
    // Writing what was read gives the same lines back, so a save after a load loses nothing.
    again.readRpl(lists.rplLines());
    EXPECT_EQ(again.rplLines(), lists.rplLines());

    // Similar columns leave out what is excluded, included or listed.
    const std::vector<Candidate> similar = {{{"VLMR", "NAROCILA", "PARTNER_ID"}, "NUMBER", "10"},
                                            {{"VLMR", "NOVA", "PARTNER_ID"}, "NUMBER", "10"},
                                            {{"VLMR", "AUD_PARTNERJI", "PARTNER_ID"}, "NUMBER", "10"},
                                            {{"VLMR", "RACUNI", "PARTNER_ID_2"}, "NUMBER", "10"}};
    // NAROCILA is in the list, NOVA included and AUD_PARTNERJI excluded, so only RACUNI is
    // offered, as "OWNER TABLE COLUMN".
    EXPECT_EQ(lists.similar(similar, base, key), QStringList{"VLMR RACUNI PARTNER_ID_2"});
}

// Parts are split on runs of blanks, trailing blanks dropped, and missing parts are empty.
TEST(GenReplProcLogic, RplEntries)
{
    const struct {
        const char* text;
        ColumnRef entry;
    } cases[] = {{"VLMR T C", {"VLMR", "T", "C"}},
                 {"VLMR    T    C   ", {"VLMR", "T", "C"}},
                 {"VLMR T", {"VLMR", "T", ""}},
                 {"VLMR", {"VLMR", "", ""}}};
    for (const auto& c : cases)
        EXPECT_EQ(genrepl::parseEntry(c.text), c.entry) << c.text;
    // The file name is OWNER_TABLE.rpl.
    EXPECT_EQ(genrepl::rplFileName("VLMR", "PARTNERJI"), "VLMR_PARTNERJI.rpl");
}

TEST(GenReplProcLogic, TheBlock)
{
    // The entry with an empty owner stands for a removed one and gets no update line.
    const std::vector<ColumnRef> entries = {{"VLMR", "NAROCILA", "PARTNER_ID"}, {"", "DELETED", "PARTNER_ID"},
                                            {"KORNAB", "KUPCI", "PARTNER"}};
    // The values go into the declarations exactly as given; NUMBER takes the key's length as its
    // precision.
    EXPECT_EQ(genrepl::procedureLines({"PK", "PARTNER_ID", "NUMBER", "10"}, "1", "2", entries),
              (QStringList{"DECLARE", "  stariNiz NUMBER(10):=1;", "  noviNiz  NUMBER(10):=2;", "BEGIN",
                           "    update VLMR.NAROCILA set PARTNER_ID=NoviNiz where PARTNER_ID=stariNiz;",
                           "    update KORNAB.KUPCI set PARTNER=NoviNiz where PARTNER=stariNiz;", "END;"}));
    // Index 4 is the first update: a table or column that is not a plain capital name is written
    // between double quotes, while QT stays bare.
    EXPECT_EQ(genrepl::procedureLines({"PK", "ID", "NUMBER", "10"}, "1", "2", {{"QT", "Mixed Tab", "Ref Id"}})[4],
              "    update QT.\"Mixed Tab\" set \"Ref Id\"=NoviNiz where \"Ref Id\"=stariNiz;");
    // DATE is declared without a length, so the 7 is not written.
    const QStringList dated = genrepl::procedureLines({"PK", "D", "DATE", "7"}, "sysdate", "sysdate-1", {});
    EXPECT_EQ(dated.mid(1, 2), (QStringList{"  stariNiz DATE:=sysdate;", "  noviNiz  DATE:=sysdate-1;"}));
    // VARCHAR2 carries its length and a quoted value stays quoted.
    EXPECT_EQ(genrepl::procedureLines({"PK", "K", "VARCHAR2", "10"}, "'A'", "'B'", {})[1], "  stariNiz VARCHAR2(10):='A';");
}

}  // namespace
