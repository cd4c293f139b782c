// The master-detail browser's computations without a window.
#include "sqltools/mastdetalogic.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

using namespace masterdetail;

TEST(ToggleColumn, AddsAndRemovesWholeNames)
{
    struct Case {
        const char* list;
        const char* column;
        const char* expected;
    };
    const Case cases[] = {
        {"*", "ID", "ID"},                           // the first column replaces "*"
        {"ID", "NAME", "ID,NAME"},                   // appended
        {"ID,NAME,CITY", "ID", "NAME,CITY"},         // first
        {"ID,NAME,CITY", "NAME", "ID,CITY"},         // middle
        {"ID,NAME,CITY", "CITY", "ID,NAME"},         // last
        {"ID", "ID", "*"},                           // the only one
        {"EMP_ID", "ID", "EMP_ID,ID"},               // a name inside another is no match
        {"EMP_ID,ID", "ID", "EMP_ID"},
        {"ID,EMP_ID", "EMP_ID", "ID"},
        {"id, NAME", "ID", "NAME"},                  // any case, blanks dropped
        {"ID", "Ref Id", "ID,\"Ref Id\""},           // a name that needs quotes, quoted
        {"ID,\"Ref Id\"", "Ref Id", "ID"},
        {"\"REF ID\"", "Ref Id", "\"REF ID\",\"Ref Id\""},  // quoted names differ by case
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggleColumn(c.list, c.column), QString(c.expected)) << c.list << " / " << c.column;
}

TEST(ScanVariables, FindsIntegerAndStringVariablesOnce)
{
    struct Case {
        const char* sql;
        QStringList names;
        QStringList labels;
    };
    const Case cases[] = {
        {"select * from emp where name like :SNAME", {"SNAME"}, {"NAME:"}},
        {"select * from emp where id=:Iid)", {"IID"}, {"ID:"}},
        {"select * from t where a=:SX or b=:sx", {"SX"}, {"X:"}},
        {"select * from t where a in (:sa,:sb)", {"SA", "SB"}, {"A:", "B:"}},
        {"select * from t where a=:SA$X", {"SA"}, {"A:"}},
        {"select to_char(d,'HH24:MI') from t where n like :SN", {"SN"}, {"N:"}},
        {"select 1 from t -- :X in a comment\n where a = /* :Y */ :IA", {"IA"}, {"A:"}},
        {"select * from t", {}, {}},
        {"select * from t where a=:SLAST", {"SLAST"}, {"LAST:"}},
    };
    for (const Case& c : cases) {
        const VariableScan scan = scanVariables(c.sql);
        EXPECT_EQ(scan.error, VariableScan::Error::None) << c.sql;
        QStringList names, labels;
        for (const QueryVariable& v : scan.variables) {
            names << v.name;
            labels << v.label();
        }
        EXPECT_EQ(names, c.names) << c.sql;
        EXPECT_EQ(labels, c.labels) << c.sql;
    }
    const VariableScan typed = scanVariables("select * from t where a=:IA and b like :SB");
    ASSERT_EQ(typed.variables.size(), 2u);
    EXPECT_TRUE(typed.variables[0].integer);
    EXPECT_EQ(typed.variables[0].initial(), "0");
    EXPECT_FALSE(typed.variables[1].integer);
    EXPECT_EQ(typed.variables[1].initial(), "%");
}

TEST(ScanVariables, RefusesOtherFirstLettersAndAFourthVariable)
{
    EXPECT_EQ(scanVariables("select * from t where a=:X").error, VariableScan::Error::NotIorS);
    EXPECT_EQ(scanVariables("select * from t where a=:1").error, VariableScan::Error::NotIorS);
    const VariableScan four = scanVariables("select * from t where a=:IA and b=:IB and c=:SC and d=:SD");
    EXPECT_EQ(four.error, VariableScan::Error::TooMany);
    EXPECT_EQ(four.offending, "SD");
    EXPECT_EQ(scanVariables("select * from t where a=:IA and b=:IB and c=:SC and a<:IA").error,
              VariableScan::Error::None);
}

TEST(IsIntegerText, AcceptsWholeNumbersAndEmpty)
{
    for (const char* good : {"0", "42", "-7", "+3", " 12 ", ""})
        EXPECT_TRUE(isIntegerText(good)) << good;
    for (const char* bad : {"%", "1.5", "abc", "-", "1 2"})
        EXPECT_FALSE(isIntegerText(bad)) << bad;
}

TEST(SelectsRowid, LooksForThePseudoColumnInTheSelectList)
{
    EXPECT_TRUE(selectsRowid("SELECT ROWID, t.* FROM VLMR.EMP t"));
    EXPECT_TRUE(selectsRowid("select e.*, e.rowid from vlmr.emp e where id=:id"));
    EXPECT_FALSE(selectsRowid("SELECT ROWID_NO, NAME FROM T"));
    EXPECT_FALSE(selectsRowid("SELECT NAME FROM T WHERE ROWID = :R"));
    EXPECT_FALSE(selectsRowid("SELECT 'ROWID' X FROM T"));
    EXPECT_FALSE(selectsRowid("SELECT *\nFROM VLMR.EMP"));
}

TEST(LinkFor, BuildsTheMasterFieldsAndTheWhereClause)
{
    const MasterLink two = linkFor({{"ID", "NUMBER"}, {"NR", "NUMBER"}});
    EXPECT_EQ(two.masterFields, "ID;NR");
    EXPECT_EQ(two.where, "WHERE ID=:ID and NR=:NR");
    const MasterLink none = linkFor({});
    EXPECT_EQ(none.masterFields, "");
    EXPECT_EQ(none.where, "");
    EXPECT_TRUE((KeyColumn{"ID", "INTEGER"}).integer());
    EXPECT_FALSE((KeyColumn{"ID", "NUMBER"}).integer());
}

TEST(BaseQuery, SelectsAllColumnsWithTheLink)
{
    EXPECT_EQ(baseQuery("VLMR", "EMP", ""), (QStringList{"SELECT", "*", "FROM VLMR.EMP"}));
    EXPECT_EQ(baseQuery("VLMR", "EMP_ADR", "WHERE ID=:ID"),
              (QStringList{"SELECT", "*", "FROM VLMR.EMP_ADR", "WHERE ID=:ID"}));
    EXPECT_EQ(baseQuery("QT", "Mixed Tab", ""), (QStringList{"SELECT", "*", "FROM QT.\"Mixed Tab\""}));
    EXPECT_EQ(whereOf("SELECT\n*\nFROM T\nwhere a=1"), "where a=1");
    EXPECT_EQ(whereOf("SELECT * FROM T"), "");
}

namespace {

Definitions empAndAddresses()
{
    Definitions d;
    d[0] = {"VLMR", "", "EMP", "SELECT\n*\nFROM VLMR.EMP"};
    d[1] = {"VLMR", "EMP", "EMP_ADR", "SELECT\n*\nFROM VLMR.EMP_ADR\nWHERE ID=:ID"};
    return d;
}

}  // namespace

TEST(MdqFile, WritesThreeBlocksEndedByHashLines)
{
    const QStringList expected = {"VLMR", "",  "EMP", "SELECT", "*", "FROM VLMR.EMP", "#",
                                  "VLMR", "EMP", "EMP_ADR", "SELECT", "*", "FROM VLMR.EMP_ADR", "WHERE ID=:ID", "#",
                                  "",     "",    "",    "",       "#"};
    EXPECT_EQ(mdqLines(empAndAddresses()), expected);
    EXPECT_EQ(parseMdq(expected), empAndAddresses());
}

TEST(MdqFile, AFileThatEndsEarlyIsNone)
{
    QStringList lines = mdqLines(empAndAddresses());
    EXPECT_TRUE(parseMdq(lines).has_value());
    lines.removeLast();  // the third "#"
    EXPECT_FALSE(parseMdq(lines).has_value());
    EXPECT_FALSE(parseMdq({"VLMR", "", "EMP"}).has_value());
    EXPECT_FALSE(parseMdq({}).has_value());
}

TEST(MdqFile, AHashLineInAQueryEndsItThere)
{
    Definitions d = empAndAddresses();
    d[0].query = "SELECT\n#\n*";
    EXPECT_TRUE(hasHashLine(d[0].query));
    EXPECT_FALSE(hasHashLine("SELECT '#' FROM DUAL\n# not alone"));
    // The query ends at the line; its rest is read as the next level's header.
    const std::optional<Definitions> back = parseMdq(mdqLines(d));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)[0].query, "SELECT");
    EXPECT_EQ((*back)[1].owner, "*");
}
