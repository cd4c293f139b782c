// The texts of the worksheet's call builder and SELECT builder.
#include "sqltools/workshetbuilderslogic.h"

#include <gtest/gtest.h>

namespace {

using namespace worksheet;

// ---------------------------------------------------------------------------------------
// Call builder

TEST(WorksheetBuilderTexts, PackageRowsBecomeOneNodePerOwnerAndPackage)
{
    // Each row gives owner, package, member name and overload; the five rows hold three owner and
    // package pairs, because PCKB appears under both VLMR and KORNAB and so becomes two nodes.
    const QList<PackageNode> nodes = packageNodes({
        {"VLMR", "PCKA", "GET", ""},
        {"VLMR", "PCKA", "PUT", "1"},
        {"VLMR", "PCKA", "PUT", "2"},
        {"VLMR", "PCKB", "GET", ""},
        {"KORNAB", "PCKB", "GET", ""},
    });
    ASSERT_EQ(nodes.size(), 3);
    // The node text puts the owner in lower case before a full stop and keeps the package name as
    // the row gives it.
    EXPECT_EQ(nodes[0].text, "vlmr.PCKA");
    // PCKA gathers its three rows in row order: GET with an empty overload, then PUT with
    // overloads "1" and "2".
    ASSERT_EQ(nodes[0].members.size(), 3);
    EXPECT_EQ(nodes[0].members[1].name, "PUT");
    EXPECT_EQ(nodes[0].members[1].overload, "1");
    EXPECT_EQ(nodes[0].members[2].overload, "2");
    EXPECT_EQ(nodes[1].text, "vlmr.PCKB");
    EXPECT_EQ(nodes[2].text, "kornab.PCKB");
    // An empty row list yields no node at all.
    EXPECT_TRUE(packageNodes({}).isEmpty());
    // A standalone routine's node text follows the same lower-case owner rule as a package node.
    EXPECT_EQ(routineNodeText("VLMR", "GET_RATE"), "vlmr.GET_RATE");
}

TEST(WorksheetBuilderTexts, ChosenNodeNamesItsRoutine)
{
    // Each case gives the chosen node's text, its parent's text (empty for a top-level node), the
    // expected target fields and the expected text of the call.
    const struct {
        const char* node;
        const char* parent;
        bool valid;
        const char* owner;
        const char* package;
        const char* object;
        const char* callName;
    } cases[] = {
        {"vlmr.GET_RATE", "", true, "VLMR", "", "GET_RATE", "vlmr.GET_RATE"},
        {"vlmr.pck.x", "", true, "VLMR", "", "PCK.X", "vlmr.pck.x"},  // split at the first full stop
        {"PROCEDURE", "", false, "", "", "", "PROCEDURE"},              // a root names nothing
        {"CLOSEALLCONN", "vlmr.PCKSEMAPHOR", true, "VLMR", "PCKSEMAPHOR", "CLOSEALLCONN",
         "vlmr.PCKSEMAPHOR.CLOSEALLCONN"},
        {"closeAllConn", "vlmr.PCKSEMAPHOR", true, "VLMR", "PCKSEMAPHOR", "CLOSEALLCONN",
         "vlmr.PCKSEMAPHOR.closeAllConn"},
        // After Prepare Statement the member's node carries its package: the same member.
        {"vlmr.PCKSEMAPHOR.CLOSEALLCONN", "vlmr.PCKSEMAPHOR", true, "VLMR", "PCKSEMAPHOR", "CLOSEALLCONN",
         "vlmr.PCKSEMAPHOR.CLOSEALLCONN"},
    };
    // A node without a parent is split at its first full stop, and the rest becomes the
    // upper-cased object, so "vlmr.pck.x" gives owner VLMR and object "PCK.X". A node with no full
    // stop and no parent is no valid target, and its call name is its own text. A member under a
    // package takes owner and package from the parent. Its object is upper-cased, but the call
    // name keeps the case of the node text, as in "vlmr.PCKSEMAPHOR.closeAllConn".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const CallTarget t = callTarget(c.node, c.parent);
        EXPECT_EQ(t.valid, c.valid);
        EXPECT_EQ(t.owner, c.owner);
        EXPECT_EQ(t.package, c.package);
        EXPECT_EQ(t.object, c.object);
        // The expected call name is never doubled, even when the member's node already starts with
        // its package's text.
        EXPECT_EQ(callName(c.node, c.parent), c.callName);
    }
}

TEST(WorksheetBuilderTexts, ArgumentRowsSkipTheRowOfAProcedureWithoutArguments)
{
    // A row with no name and no data type yields no argument, whatever its direction.
    EXPECT_FALSE(argumentRow("", "", "IN"));
    // A row with an empty name but with a type is kept as an argument: this is the row the
    // function cases below pass first as their return value.
    const std::optional<CallArgument> result = argumentRow("", "NUMBER", "OUT");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name, "");
    // The data type comes back in lower case, and the value starts empty for the user to fill in.
    EXPECT_EQ(result->dataType, "number");
    EXPECT_EQ(result->inOut, "OUT");
    const std::optional<CallArgument> arg = argumentRow("P_MSG", "VARCHAR2", "IN/OUT");
    ASSERT_TRUE(arg);
    EXPECT_EQ(arg->name, "P_MSG");
    EXPECT_EQ(arg->dataType, "varchar2");
    EXPECT_EQ(arg->value, "");
}

TEST(WorksheetBuilderTexts, CallBlocks)
{
    // Each case names what it shows, then gives the call name, the arguments as name, type,
    // direction and typed value, the grid flag and the expected block of lines.
    const struct {
        const char* what;
        const char* name;
        QList<CallArgument> arguments;
        bool gridShown;
        QStringList block;
    } cases[] = {
        {"the IN NUMBER and OUT VARCHAR2 procedure",
         "vlmr.SET_RATE",
         {{"P_ID", "number", "IN", "5"}, {"P_MSG", "varchar2", "OUT", ""}},
         true,
         {"-- vlmr.SET_RATE", "DECLARE ", "  P_MSG VARCHAR2(200):='' ;", "begin ", "  vlmr.SET_RATE(",
          "        P_ID=> 5,", "        P_MSG=> P_MSG);", "end;"}},
        {"a procedure without arguments",
         "vlmr.NOARGS",
         {},
         false,
         {"-- vlmr.NOARGS", "begin ", "  vlmr.NOARGS();", "end;"}},
        {"a function returning NUMBER",
         "vlmr.GET_RATE",
         {{"", "number", "OUT", ""}, {"P_DAY", "date", "IN", "01.02.2024"}},
         true,
         {"-- vlmr.GET_RATE", "begin ", "  dbms_output.put_line( to_char(vlmr.GET_RATE(",
          "        P_DAY=> to_date('01.02.2024','DD.MM.YYYY')  )));", "end;"}},
        {"a function returning VARCHAR2 without arguments",
         "vlmr.PCKLOGPARAM.CURRENTUSER",
         {{"", "varchar2", "OUT", ""}},
         true,
         {"-- vlmr.PCKLOGPARAM.CURRENTUSER", "begin ", "  dbms_output.put_line( vlmr.PCKLOGPARAM.CURRENTUSER(  ));",
          "end;"}},
        {"values by type: character, empty number, date, IN/OUT",
         "kornab.P",
         {{"A", "varchar2", "IN", "x y"},
          {"B", "char", "IN", "Y"},
          {"C", "number", "IN", ""},
          {"D", "date", "IN", ""},
          {"E", "number", "IN/OUT", "7"},
          {"F", "char", "OUT", "N"},
          {"G", "number", "OUT", ""},
          {"H", "date", "OUT", "03.04.2025"},
          {"J", "date", "OUT", ""}},
         true,
         {"-- kornab.P", "DECLARE ", "  E NUMBER :=7;", "  F CHAR :='N';", "  G NUMBER :=0;",
          "  H DATE :=to_date('03.04.2025','DD.MM.YYYY');", "  J DATE :=NULL;", "begin ", "  kornab.P(",
          "        A=> 'x y',", "        B=> 'Y',", "        C=> NULL,", "        D=> to_date('','DD.MM.YYYY'),",
          "        E=> E,", "        F=> F,", "        G=> G,", "        H=> H,", "        J=> J);", "end;"}},
        // The typed text is the user's own: it goes into the block as it was typed.
        {"typed values as typed",
         "vlmr.Q",
         {{"S", "varchar2", "IN", "it's"}, {"N", "number", "IN", "1+1"}},
         true,
         {"-- vlmr.Q", "begin ", "  vlmr.Q(", "        S=> 'it's',", "        N=> 1+1);", "end;"}},
    };
    // In every expected block, OUT and IN/OUT arguments are declared first with upper-cased types.
    // VARCHAR2 gets (200) and '', an empty OUT NUMBER gets 0, and an empty OUT DATE gets NULL. A
    // DATE value is wrapped in to_date with 'DD.MM.YYYY', and an empty IN NUMBER is passed as
    // NULL. A first argument without a name makes the block a function call printed through
    // dbms_output.put_line, with to_char only for a NUMBER result. Whole lines are compared, so
    // trailing blanks such as those in "begin " matter too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callBlock(c.name, c.arguments, c.gridShown), c.block);
    }
}

// ---------------------------------------------------------------------------------------
// SELECT builder

TEST(WorksheetBuilderTexts, FilterConditions)
{
    // Each case gives a column name, its type, the filter text typed for it and the expected WHERE
    // condition, with empty meaning no condition.
    const struct {
        const char* column;
        const char* type;
        const char* filter;
        const char* condition;
    } cases[] = {
        {"NAME", "VARCHAR2", "", ""},
        {"NAME", "VARCHAR2", "A%", "NAME like 'A%'"},
        {"NAME", "VARCHAR2", "ABC", "NAME='ABC'"},
        {"CODE", "CHAR", "<>'X'", "CODE<>'X'"},
        {"NAME", "NVARCHAR2", "O'Brien", "NAME='O''Brien'"},  // quotes doubled inside the quotes
        {"NAME", "VARCHAR2", "O'B%", "NAME like 'O''B%'"},
        {"DAY", "DATE", "01.02.2024", "to_char(DAY,'DD.MM.YYYY')='01.02.2024'"},
        {"DAY", "DATE", "%.2024", "to_char(DAY,'DD.MM.YYYY') like '%.2024'"},
        {"DAY", "DATE", "<>'01.02.2024'", "to_char(DAY,'DD.MM.YYYY')<>'01.02.2024'"},
        {"ID", "NUMBER", ">10", "ID>10"},
        {"ID", "NUMBER", "10", "ID=10"},
        {"ID", "NUMBER", "1%", "ID like 1%"},
    };
    // For character types, a filter with % becomes like and a plain filter becomes = inside
    // quotes, with its own quotes doubled ("O'Brien" gives 'O''Brien'). A filter that starts with
    // an operator, such as "<>'X'", is appended as typed. DATE columns are compared through
    // to_char(column,'DD.MM.YYYY'). NUMBER filters stay unquoted, even with like ("1%" gives "ID
    // like 1%").
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(filterCondition(c.column, c.type, c.filter), c.condition);
    }
}

TEST(WorksheetBuilderTexts, SelectStatements)
{
    // The first field marks a column for the select list with "+"; HIRED is unmarked and has no
    // filter.
    const QList<SelectColumn> emp = {
        {"+", "ID", "NUMBER", ""},
        {"+", "NAME", "VARCHAR2", "A%"},
        {" ", "HIRED", "DATE", ""},
    };
    const struct {
        const char* what;
        QList<SelectColumn> columns;
        bool live;
        QStringList statement;
    } cases[] = {
        {"marked columns with a filter, live", emp, true,
         {"select ", "xxx.id,xxx.name,rowid", " from VLMR.EMP xxx", "where NAME like 'A%'"}},
        {"the same, not live", emp, false, {"select ", "id,name", " from VLMR.EMP", "where NAME like 'A%'"}},
        {"nothing marked, not live", {{" ", "ID", "NUMBER", ""}}, false, {"select ", "*", " from VLMR.EMP"}},
        {"nothing marked, live", {{" ", "ID", "NUMBER", ""}}, true, {"select ", "xxx.*,rowid", " from VLMR.EMP xxx"}},
        {"filters of unmarked columns, joined by and",
         {{" ", "ID", "NUMBER", ">10"}, {" ", "HIRED", "DATE", "01.02.2024"}, {"+", "NAME  ", "CHAR", ""}},
         false,
         {"select ", "name", " from VLMR.EMP", "where ID>10 and to_char(HIRED,'DD.MM.YYYY')='01.02.2024'"}},
        {"names that need quotes",
         {{"+", "Ref Id", "NUMBER", "5"}, {"+", "O'NAME", "VARCHAR2", "x"}},
         true,
         {"select ", "xxx.\"Ref Id\",xxx.\"O'NAME\",rowid", " from VLMR.EMP xxx",
          "where \"Ref Id\"=5 and \"O'NAME\"='x'"}},
    };
    // In every expected statement, selected names come out in lower case, while the WHERE line
    // keeps each name as given and joins the filters of all columns, marked or not, with and. The
    // live flag adds the alias xxx and rowid, and "NAME  " is trimmed to "name". Names with a
    // blank or a quote stay in double quotes with their case kept, in both places.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selectStatement("VLMR", "EMP", c.columns, c.live), c.statement);
    }
}

TEST(WorksheetBuilderTexts, SelectColumnsWrapAtNinetyCharactersWithoutLimit)
{
    // 40 names of 19 characters: four to a line (19 + 3 * 20 = 79; a fifth would make 99),
    // the next line starting with the comma of its first column.
    QList<SelectColumn> columns;
    // Each name here is COLUMN_NUMBER_ plus five digits, 19 characters in all; forty of them at
    // four to a line give ten lines, plus "select " and the from line, which is 12.
    for (int i = 0; i < 40; ++i)
        columns.append({"+", QStringLiteral("COLUMN_NUMBER_%1").arg(i, 5, 10, QLatin1Char('0')), "NUMBER", ""});
    // A table name with a blank is double-quoted in the from line, while the owner QT is not.
    EXPECT_EQ(selectStatement("QT", "Mixed Tab", {}, false).last(), " from QT.\"Mixed Tab\"");
    const QStringList lines = selectStatement("VLMR", "WIDE", columns, false);
    ASSERT_EQ(lines.size(), 12);
    // The first line of the list has no leading comma; every later line starts with the comma that
    // separates it from the line before.
    EXPECT_EQ(lines[1], "column_number_00000,column_number_00001,column_number_00002,column_number_00003");
    EXPECT_EQ(lines[2], ",column_number_00004,column_number_00005,column_number_00006,column_number_00007");
    for (int i = 1; i <= 10; ++i)
        EXPECT_LE(lines[i].size(), 90) << i;
    EXPECT_EQ(lines[11], " from VLMR.WIDE");

    // A line of exactly 90 characters takes its last column; one more character starts
    // the next line: 19 + 20 + 20 + 31 = 90, then 19 + 20 + 20 + 32 = 91.
    for (const int last : {30, 31}) {
        columns.clear();
        // Each C name has 18 padded digits, so it is 19 characters like the names above.
        for (int i = 0; i < 3; ++i)
            columns.append({"+", QStringLiteral("C%1").arg(i, 18, 10, QLatin1Char('0')), "NUMBER", ""});
        columns.append({"+", QStringLiteral("D").repeated(last), "NUMBER", ""});
        const QStringList wrapped = selectStatement("VLMR", "WIDE", columns, false);
        // With 30 characters the D name makes a line of exactly 90, so the list stays on one line;
        // with 31 it would make 91 and moves to a line of its own, leaving 19*3 + 2 commas = 59
        // characters on the first.
        if (last == 30) {
            ASSERT_EQ(wrapped.size(), 3);
            EXPECT_EQ(wrapped[1].size(), 90);
        } else {
            ASSERT_EQ(wrapped.size(), 4);
            EXPECT_EQ(wrapped[1].size(), 59);
            EXPECT_EQ(wrapped[2], "," + QStringLiteral("d").repeated(31));
        }
    }

    // 600 columns: every one of them is selected, however many lines it takes.
    columns.clear();
    // The names run from C0 to C599; the live flag prefixes each one with xxx. and adds rowid at
    // the end.
    for (int i = 0; i < 600; ++i)
        columns.append({"+", QStringLiteral("C%1").arg(i), "NUMBER", ""});
    const QStringList many = selectStatement("VLMR", "WIDE", columns, true);
    // The first line ("select ") and the last line (the from clause) are dropped, so only the
    // select list is joined.
    const QString selected = many.mid(1, many.size() - 2).join(QString());
    EXPECT_EQ(selected.count(QStringLiteral("xxx.c")), 600);
    EXPECT_TRUE(selected.endsWith(",xxx.c599,rowid"));
    // More than 27 lines shows that the list keeps wrapping and no column is dropped for its
    // length.
    EXPECT_GT(many.size(), 27);
}

}  // namespace
