// The shared text operations and the retargeting of schema names.
#include "shell/retarget.h"
#include "shell/textops.h"

#include <gtest/gtest.h>

#include "support/scriptedmessages.h"

namespace {

// FileDirName splits at the last backslash or slash, whichever comes later: the name is what
// follows it, and the directory is everything up to and including it. With no separator the whole
// path is the name and the directory is empty.
TEST(TextOps, FileDirNameSplitsAtTheLastSeparator)
{
    const struct {
        const char* path;
        const char* name;
        const char* dir;
    } cases[] = {
        {"a.sql", "a.sql", ""},
        {"D:\\PLSQL\\a.sql", "a.sql", "D:\\PLSQL\\"},
        {"D:\\PLSQL\\", "", "D:\\PLSQL\\"},
        {"/home/u/scripts/b.sql", "b.sql", "/home/u/scripts/"},
        {"D:\\mixed/dir\\c.sql", "c.sql", "D:\\mixed/dir\\"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start as "old" to show that each call overwrites them, also when the result
        // is empty.
        QString name = "old", dir = "old";
        shell::FileDirName(c.path, name, dir);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
    }
    QString name, dir;
    // A name of 154 characters comes back whole.
    const QString longName = QString(150, 'n') + ".sql";
    shell::FileDirName("D:\\" + longName, name, dir);
    EXPECT_EQ(name, longName) << "a long name is not cut";
}

TEST(TextOps, BrezNLTurnsCrLfIntoCr)
{
    // Each CR LF pair becomes a lone CR, while a lone LF or CR stays. Trace: "b\r\n\r\nc" becomes
    // "b\r\rc".
    EXPECT_EQ(shell::brezNL("a\r\nb\r\n\r\nc\nd\re"), "a\rb\r\rc\nd\re");
    // Forty thousand characters on each side of a break show that long text is handled whole.
    const QString big = QString(40000, 'x') + "\r\n" + QString(40000, 'y') + "\r\nz";
    EXPECT_EQ(shell::brezNL(big), QString(40000, 'x') + "\r" + QString(40000, 'y') + "\rz");
}

// f_venPodpicje drops the semicolon only when at least twenty characters follow it and no END, in
// any case, begins within the eleven characters before it. Example: "dual;" with twenty blanks
// loses the semicolon, and with nineteen keeps it. After ";\r\n" the two line-break characters
// count, so eighteen blanks make twenty and the semicolon goes, while seventeen make nineteen and
// it stays.
TEST(TextOps, VenPodpicjeRemovesOnlyAFreeStandingSemicolon)
{
    const QString twenty(20, ' ');
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"select * from dual;", "select * from dual;"},
        {"select * from dual;" + twenty, "select * from dual" + twenty},
        {"select * from dual;" + QString(19, ' '), "select * from dual;" + QString(19, ' ')},
        {"select * from dual;\r\n" + QString(18, ' '), "select * from dual\r\n" + QString(18, ' ')},
        {"select * from dual;\r\n" + QString(17, ' '), "select * from dual;\r\n" + QString(17, ' ')},
        {"begin null; end;" + twenty, "begin null; end;" + twenty},
        {"begin\r\n  x;\r\nEnd;" + twenty, "begin\r\n  x;\r\nEnd;" + twenty},
        {"select 1 from xend;" + twenty, "select 1 from xend;" + twenty},  // END within eleven
        // END begins at the eleventh character before the semicolon (kept) or at the
        // twelfth (only "ND" lies within the eleven), in any case.
        {"x END12345678;" + twenty, "x END12345678;" + twenty},
        {"x end12345678;" + twenty, "x end12345678;" + twenty},
        {"x END123456789;" + twenty, "x END123456789" + twenty},
        {"select 'END', 1234567890 from dual;" + twenty, "select 'END', 1234567890 from dual" + twenty},
        {"update t set a=1;" + QString(300, ' '), "update t set a=1" + QString(200, ' ')},
        {"no semicolon" + twenty, "no semicolon" + twenty},
        {";" + twenty, twenty},
        {twenty, twenty},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::f_venPodpicje(c.text), c.expected) << c.text.toStdString();
}

// pretvoriDescriptor reads "#" followed only by decimal digits as a character code, so "#9" is a
// tab and "#44" a comma. A bare "#", a trailing non-digit or a code above 65535 comes back
// unchanged. Of a longer run of digits only the first nine count, so "#0000000650" reads
// 000000065, that is 65, "A".
TEST(TextOps, DescriptorCharacter)
{
    const struct {
        const char* setting;
        QString expected;
    } cases[] = {
        {"#9", "\t"},
        {"#44", ","},
        {"#59", ";"},
        {";", ";"},
        {",", ","},
        {"", ""},
        {"#", "#"},
        {"#x", "#x"},
        {"#9x", "#9x"},
        {"#65536", "#65536"},
        {"#0000000650", "A"},  // nine digits are read, the rest is ignored
        {"tab", "tab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::pretvoriDescriptor(c.setting), c.expected) << c.setting;
}

// sqlName writes a name bare only when it starts with a letter, holds nothing but capitals,
// digits, $, # and _, and is not a reserved word. Any other name is put in double quotes with each
// inner double quote doubled. For example, Q"T is written "Q""T", and an empty name becomes two
// quotes.
TEST(TextOps, NamesAsAStatementWritesThem)
{
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"PLAIN_T", "PLAIN_T"},
        {"A$B#1", "A$B#1"},
        {"MixedCase", "\"MixedCase\""},
        {"lower_t", "\"lower_t\""},
        {"WITH BLANK", "\"WITH BLANK\""},
        {"O'Brien", "\"O'Brien\""},
        {"A--B", "\"A--B\""},
        {"PLAIN_T TO PUBLIC --", "\"PLAIN_T TO PUBLIC --\""},
        {"1ST", "\"1ST\""},
        {"_X", "\"_X\""},
        {"DATE", "\"DATE\""},  // a reserved word is a name only in quotes
        {"DATES", "DATES"},
        {"Q\"T", "\"Q\"\"T\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::sqlName(c.name), c.written) << c.name;
    // quotedName always quotes, even a name that sqlName would write bare.
    EXPECT_EQ(shell::quotedName("PLAIN_T"), "\"PLAIN_T\"");
    EXPECT_EQ(shell::quotedName("Q\"T"), "\"Q\"\"T\"");
}

// isLinkName accepts letters of either case, digits, dots, $ and #, as long as the name does not
// start with a digit. An empty name is refused, as are blanks, semicolons, double dashes,
// parentheses and single quotes.
TEST(TextOps, LinkNamesAreIdentifiers)
{
    for (const char* good : {"HISTLINK", "dq.world", "L$1#"})
        EXPECT_TRUE(shell::isLinkName(good)) << good;
    for (const char* bad : {"", "1L", "L X", "L;drop", "L--", "L)", "L'"})
        EXPECT_FALSE(shell::isLinkName(bad)) << bad;
}

// typedName trims blanks and upper-cases an unquoted name. A name in double quotes keeps its case,
// loses the outer quotes and has each doubled quote made single; a lone double quote stays as
// typed.
TEST(TextOps, TypedNamesReadAsTheServerReadsThem)
{
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"qg", "QG"},
        {"  Qg ", "QG"},
        {"\"Mixed Role\"", "Mixed Role"},
        {"\"a\"\"b\"", "a\"b"},
        {"QG TO PUBLIC --", "QG TO PUBLIC --"},
        {"\"", "\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::typedName(c.typed), c.name) << c.typed;
}

// upperOutsideQuotes upper-cases everything outside single-quoted literals and double-quoted
// names. A doubled '' stays inside its literal, and an unclosed quote keeps the rest of the text
// as it is. A quote of the other kind does not end the quoted part.
TEST(TextOps, UpperOutsideQuotes)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"where name = 'abc'", "WHERE NAME = 'abc'"},
        {"where a='it''s' and b = 'x'", "WHERE A='it''s' AND B = 'x'"},
        {"where a = 'open", "WHERE A = 'open"},
        {"", ""},
        // Quoted names keep their case, a quote of the other kind inside included.
        {"where \"Col\" = 'x' and b=1", "WHERE \"Col\" = 'x' AND B=1"},
        {"where \"O'Col\" = 1 and c = 'it\"s' or d=2", "WHERE \"O'Col\" = 1 AND C = 'it\"s' OR D=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::upperOutsideQuotes(c.in), c.out) << c.in;
}

// postaviLiveQuery adds rowid to a select. When the first table has an alias, alias.rowid, goes
// before the first column. Without an alias, the table gets the alias xxx: each listed column gets
// xxx. in front, each qualifier naming that table becomes xxx. in any case and with its schema,
// and ,rowid ends the column list. String literals and longer names ending in the table name stay.
// A statement that already selects rowid or xxx., is not a select, starts with a blank or has no
// from comes back unchanged.
TEST(LiveQuery, RewritesSoThatTheFirstTableIsEditable)
{
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"alias, bare star", "select * from emp e where e.x=1\r\n",
         "select e.rowid,e.* from emp e where e.x=1\r\n"},
        {"alias, listed columns", "select e.a, e.b from emp e\r\n", "select e.rowid,e.a, e.b from emp e\r\n"},
        {"alias, line breaks", "SELECT\r\n  *\r\nFROM\r\n  emp  e\r\n", "SELECT\r\n  e.rowid,e.*\r\nFROM\r\n  emp  e\r\n"},
        {"no alias: prefix form", "select a, b from emp where emp.x=1\r\n",
         "select xxx.a, xxx.b,rowid from emp xxx where xxx.x=1\r\n"},
        {"no alias, star", "select * from emp\r\n", "select xxx.*,rowid from emp xxx\r\n"},
        {"no alias, order by", "select a from emp order by emp.a\r\n",
         "select xxx.a,rowid from emp xxx order by xxx.a\r\n"},
        {"only the qualifier is replaced", "select empno from emp where emp.empno = 'emp.x' and myemp.a=1\r\n",
         "select xxx.empno,rowid from emp xxx where xxx.empno = 'emp.x' and myemp.a=1\r\n"},
        {"qualifier in another case", "select a from EMP where Emp.a=1\r\n",
         "select xxx.a,rowid from EMP xxx where xxx.a=1\r\n"},
        {"a name like xxx itself", "select a from x where x.a=1\r\n", "select xxx.a,rowid from x xxx where xxx.a=1\r\n"},
        {"schema-qualified table", "select a from scott.emp where scott.emp.a=1\r\n",
         "select xxx.a,rowid from scott.emp xxx where xxx.a=1\r\n"},
        {"join list: the first table", "select a from emp, dept where emp.d=dept.d\r\n",
         "select xxx.a,rowid from emp xxx, dept where xxx.d=dept.d\r\n"},
        {"a column named like FROM", "select from_date from emp\r\n", "select xxx.from_date,rowid from emp xxx\r\n"},
        {"already selects rowid", "select rowid, a from emp\r\n", "select rowid, a from emp\r\n"},
        {"not a query", "update emp set a=1\r\n", "update emp set a=1\r\n"},
        {"leading blank", " select * from emp\r\n", " select * from emp\r\n"},
        {"already prefixed", "select xxx.a from emp\r\n", "select xxx.a from emp\r\n"},
        {"no from", "select 1\r\n", "select 1\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::postaviLiveQuery(c.text), c.expected) << c.what;

    // Longer than any limit: nothing is cut.
    const QString where = " where a in (" + QString("1,").repeated(20000) + "1)\r\n";
    EXPECT_EQ(shell::postaviLiveQuery("select a from emp" + where), "select xxx.a,rowid from emp xxx" + where);
    EXPECT_EQ(shell::postaviLiveQuery("select * from emp e" + where), "select e.rowid,e.* from emp e" + where);
}

TEST(LiveQuery, GroupByIsRefusedWithItsMessage)
{
    // Supplies the answer OK for the one message box that the refusal shows.
    testsupport::ScriptedMessages answers{platform::mr::OK};
    const QString text = "select d, count(*) from emp group  by d\r\nGROUP BY d\r\n";
    // A select with GROUP BY comes back unchanged. Only one message is shown, even though the text
    // holds GROUP BY twice.
    EXPECT_EQ(shell::postaviLiveQuery(text), text);
    ASSERT_EQ(answers.texts(), QStringList{"SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE"});
}

// zamenjaj replaces the search text, matched in any case, with the replacement exactly as given.
// It does so only where the match follows a blank, a line break, a tab or one of + * . ( = , < > /
// '. A match at the very start of the text, or after a letter, digit, underscore or dash, is left
// as it is.
TEST(Retarget, ZamenjajReplacesAfterADelimiterOnly)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"VLMR.T", "VLMR.T"},  // at the very start
        {" vlmr.t", " VTEP7.t"},
        {"x\nVLMR.t\rVLMR.t\tVLMR.t+VLMR.t*VLMR.t.VLMR.t", "x\nVTEP7.t\rVTEP7.t\tVTEP7.t+VTEP7.t*VTEP7.t.VTEP7.t"},
        {"(VLMR.t=VLMR.t,VLMR.t<VLMR.t>VLMR.t/VLMR.t'VLMR.t",
         "(VTEP7.t=VTEP7.t,VTEP7.t<VTEP7.t>VTEP7.t/VTEP7.t'VTEP7.t"},
        {"aVLMR.t 1VLMR.t _VLMR.t -VLMR.t", "aVLMR.t 1VLMR.t _VLMR.t -VLMR.t"},
        {"select * from Vlmr.Emp, vlmr.dept", "select * from VTEP7.Emp, VTEP7.dept"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::zamenjaj(c.text, "vlmr.", "VTEP7."), QString(c.expected)) << c.text;
}

// In SKRIPTA mode the cases show vlmr. after a delimiter becoming VTEP7., KORNAB. becoming KTEP7.,
// the literals 'VLMR' and 'kornab' becoming 'VTEP7' and 'KTEP7', and TO QPN in any case becoming
// TO GTEP7. Bare names stay. In UKAZ mode only the second word of the GRANT line and the third of
// the SCRIPT line change, and a dotted name in a select stays.
TEST(Retarget, ScriptAndCommandModes)
{
    const shell::SchemaRetarget r("VTEP7", "KTEP7");
    const struct {
        const char* tip;
        const char* text;
        const char* expected;
    } cases[] = {
        {"SKRIPTA", "select * from vlmr.emp", "select * from VTEP7.emp"},
        {"SKRIPTA", "vlmr.emp", "vlmr.emp"},
        {"SKRIPTA", "select * from xvlmr.emp", "select * from xvlmr.emp"},
        {"SKRIPTA", "where owner='VLMR' or owner = 'kornab'", "where owner='VTEP7' or owner = 'KTEP7'"},
        {"SKRIPTA", "insert into KORNAB.t select * from VLMR.t", "insert into KTEP7.t select * from VTEP7.t"},
        {"SKRIPTA", "grant select on t TO QPN;", "grant select on t TO GTEP7;"},
        {"SKRIPTA", "grant select on t to qpn;", "grant select on t TO GTEP7;"},
        {"SKRIPTA", "VLMR QPN", "VLMR QPN"},
        {"UKAZ", "GRANT VLMR QPN", "GRANT VTEP7 QPN"},
        {"UKAZ", "SCRIPT x.sql KORNAB VLMR", "SCRIPT x.sql KTEP7 VLMR"},
        {"UKAZ", "select * from VLMR.t", "select * from VLMR.t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.zamenjave(c.text, c.tip), QString(c.expected)) << c.tip << ": " << c.text;

    // A million characters lie between two names; both names are replaced and nothing is cut.
    const QString big = " vlmr.t" + QString(1000000, 'x') + " vlmr.u";
    EXPECT_EQ(r.zamenjave(big, "SKRIPTA"), " VTEP7.t" + QString(1000000, 'x') + " VTEP7.u") << "nothing is cut";
}

}  // namespace
