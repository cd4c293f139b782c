// The script window's logic without widgets: the splitter, the directives, the
// statement a row stands for, the tolerance test and retries, the outcome a run records,
// the statistics table.
#include "platform/textfile.h"
#include "sqltools/execscrlogic.h"

#include <QDir>
#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

using script::ConditionOutcome;
using script::ScriptLoad;

// The stored statements of a script text ("\n" line ends) as "counter:text" (the text's
// line breaks shown as "|"); `conditions` answers conditions by their trimmed text.
struct Loaded {
    QStringList rows;
    QStringList conditionsRun;
    QStringList plsqlFiles;
};
Loaded load(const QString& text, const std::map<QString, ConditionOutcome>& conditions = {},
            std::function<QString(const QString&)> retarget = {})
{
    Loaded out;
    ScriptLoad::Hooks hooks;
    hooks.retarget = std::move(retarget);
    hooks.condition = [&](const QString& condition, bool) {
        const QString key = script::trimBlanks(condition);
        out.conditionsRun << key;
        auto it = conditions.find(key);
        return it == conditions.end() ? ConditionOutcome{} : it->second;
    };
    hooks.plsqlFile = [&](const QString& file) { out.plsqlFiles << file; };
    ScriptLoad loadState(hooks);
    for (const QStringList& block : script::splitBlocks(text.split(u'\n'))) {
        if (const std::optional<QString> stored = loadState.process(block))
            out.rows << QString::number(loadState.counter()) + u':' + QString(*stored).replace("\r\n", "|");
    }
    return out;
}

TEST(ScriptSplit, Blocks)
{
    const struct {
        const char* text;
        std::vector<QStringList> blocks;
    } cases[] = {
        {"a\nb\n/\nc\n/", {{"a", "b"}, {"c"}}},
        {"a\n/\nlast without its line", {{"a"}}},                  // the tail is no block
        {"a\n  / rest ignored\nb\n\t/\n", {{"a"}, {"b"}}},           // blanks before the slash
        {"a\n/* a comment ends it\nb\n/", {{"a"}, {"b"}}},
        {"-- dropped\n  -- kept\na\n/", {{"  -- kept", "a"}}},
        {"/\n/\n", {{}, {}}},                                        // empty blocks
        {"a/b\n/", {{"a/b"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::splitBlocks(QString(c.text).split(u'\n')), c.blocks) << c.text;
}

TEST(ScriptLoad, StoredStatements)
{
    const ConditionOutcome zeroRows{true, 0};
    const ConditionOutcome oneRow{true, 1};
    const ConditionOutcome failed{false, std::nullopt};
    const ConditionOutcome ran{true, std::nullopt};
    const std::map<QString, ConditionOutcome> conditions = {
        {"select count(*) rezultat from dual where 1=0", zeroRows},
        {"select count(*) rezultat from dual", oneRow},
        {"select * from no_such_table", failed},
        {"select 1 from dual", ran},
    };
    const struct {
        const char* name;
        const char* text;
        QStringList rows;
    } cases[] = {
        {"lines joined with CR LF, trimmed", "  create table t (a number)  \n  -- indented comment\n/",
         {"1:create table t (a number)  |  -- indented comment"}},
        {"the last statement without its slash", "drop table a\n/\ndrop table b", {"1:drop table a"}},
        {"empty and short blocks store nothing", "/\n/\nabcde\n/\nabcdef\n/", {"1:abcdef"}},
        {"a declaration and its placeholder", "#DECLARE VAR_OWN \"ABC\"\n/\ngrant select on :VAR_OWN:.T to x\n/",
         {"1:grant select on ABC.T to x"}},
        {"a small placeholder where :VAR_ occurs",
         "#DECLARE VAR_OWN \"ABC\"\n/\ngrant select on :var_own:.T to :VAR_OWN:\n/",
         {"1:grant select on ABC.T to ABC"}},
        {"only small placeholders: unchanged", "#DECLARE VAR_OWN \"ABC\"\n/\ngrant select on :var_own:.T to x\n/",
         {"1:grant select on :var_own:.T to x"}},
        {"a value without quotes", "#DECLARE VAR_N 42\n/\nselect :VAR_N: from dual\n/", {"1:select 42 from dual"}},
        {"a value holding its own placeholder is put in once",
         "#DECLARE VAR_A \"x:VAR_A:y\"\n/\nselect ':VAR_A:' from dual\n/", {"1:select 'x:VAR_A:y' from dual"}},
        {"IF2 with a zero REZULTAT governs two blocks",
         "#IF2 select count(*) rezultat from dual where 1=0\n#ENDIF\ncreate table a (x number)\n/\n"
         "create table b (x number)\n/\ncreate table c (x number)\n/",
         {"1:create table c (x number)"}},
        {"IF with a REZULTAT of one", "#IF select count(*) rezultat from dual\n#ENDIF\ncreate table a (x number)\n/",
         {"1:create table a (x number)"}},
        {"IF without REZULTAT: it ran", "#IF select 1 from dual\n#ENDIF\ncreate table a (x number)\n/",
         {"1:create table a (x number)"}},
        {"IFNOT over a failing condition", "#IFNOT select * from no_such_table\n#ENDIF\ncreate table a (x number)\n/",
         {"1:create table a (x number)"}},
        {"IFNOT over a condition that holds", "#ifnot select 1 from dual\n#endif\ncreate table a (x number)\n/", {}},
        {"IF0 governs nothing", "#IF0 select * from no_such_table\n#ENDIF\ncreate table a (x number)\n/",
         {"1:create table a (x number)"}},
        {"an empty governed statement counts",
         "#IF2 select * from no_such_table\n#ENDIF\n/\ncreate table a (x number)\n/\ncreate table b (x number)\n/",
         {"1:create table b (x number)"}},
        {"a declaration inside the range turns it off",
         "#IF3 select 1 from dual\n#ENDIF\ncreate table a (x number)\n/\n#DECLARE VAR_X \"1\"\n/\n"
         "create table b (x number)\n/\ncreate table c (x number)\n/",
         {"1:create table a (x number)", "2:create table c (x number)"}},
        {"a condition without ENDIF is false", "#IF select 1 from dual\ncreate table a (x number)\n/\n"
                                               "create table b (x number)\n/",
         {"1:create table b (x number)"}},
        {"variables in the condition",
         "#DECLARE VAR_T \"dual\"\n/\n#IF select 1 from :VAR_T:\n#ENDIF\ncreate table a (x number)\n/",
         {"1:create table a (x number)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.text, conditions).rows, c.rows) << c.name;
}

TEST(ScriptLoad, LongTextsAreNotCut)
{
    const QString body = QString(30000, u'x');
    const Loaded plain = load("#DECLARE VAR_V \"v\"\n/\nselect ':VAR_V:" + body + "' from dual\n/");
    ASSERT_EQ(plain.rows.size(), 1);
    EXPECT_EQ(plain.rows[0], "1:select 'v" + body + "' from dual");
    const Loaded governed = load("#IF0 x\n#ENDIF\nselect '" + body + "' from dual\n/");
    ASSERT_EQ(governed.rows.size(), 1);
    EXPECT_EQ(governed.rows[0].size(), 2 + 19 + 30000);
}

TEST(ScriptLoad, TheTwentyFirstDeclarationStopsTheLoad)
{
    ScriptLoad l({});
    for (int i = 1; i <= ScriptLoad::kMaxDeclarations; ++i)
        EXPECT_FALSE(l.process({"#DECLARE VAR_" + QString::number(i) + " \"v\""}));
    EXPECT_THROW(l.process({"#DECLARE VAR_21 \"v\""}), script::TooManyDeclarations);
}

TEST(ScriptLoad, RetargetingAndFileReferences)
{
    const Loaded l = load("  grant select on VLMR.T to QPN\n/\n#PL/SQL#C:\\PLSQL\\PCK.SQL  \n/",
                          {}, [](const QString& text) { return QString(text).replace("VLMR.", "VTEP7."); });
    EXPECT_EQ(l.rows, (QStringList{"1:grant select on VTEP7.T to QPN", "2:#PL/SQL#C:\\PLSQL\\PCK.SQL"}));
    EXPECT_EQ(l.plsqlFiles, QStringList{"C:\\PLSQL\\PCK.SQL"});
    EXPECT_TRUE(l.conditionsRun.isEmpty());
}

TEST(ScriptFile, NameOfTheFile)
{
    EXPECT_EQ(script::scriptNameOfFile("C:\\A\\b\\inst_1.sql"), "INST_1");
    EXPECT_EQ(script::scriptNameOfFile("/tmp/x/v2.0.sql"), "V2.0");
    EXPECT_EQ(script::scriptNameOfFile("name.s"), "NAME");
    EXPECT_EQ(script::scriptNameOfFile("NAME"), "NAME");
}

TEST(ScriptRun, ToleranceTest)
{
    const struct {
        const char* text;
        bool tolerated;
    } cases[] = {
        {"drop table TMP_X", true},
        {"DROP TABLE vlmr.tmp_orders cascade constraints", true},
        {"drop table X", false},
        {"alter table x drop constraint x_fk", true},
        {"drop index x_ix", true},
        {"DROP TABLE X -- drop index in a comment", false},  // a DROP TABLE decides by TMP_ alone
        {"insert into t values (1)", false},
        {"create table t (a number)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::DopustnaNapaka(c.text), c.tolerated) << c.text;
}

TEST(ScriptRun, Retries)
{
    const QString e04068 = "ORA-04068: existing state of packages has been discarded";
    const QString e01555 = "ORA-01555: snapshot too old";
    const QString other = "ORA-00942: table or view does not exist";
    const struct {
        const char* name;
        QStringList failures;  // the errors of the attempts, in order; after them success
        int attempts;
        bool succeeds;
    } cases[] = {
        {"success", {}, 1, true},
        {"04068 once, then success", {e04068}, 2, true},
        {"04068 twice", {e04068, e04068}, 2, false},
        {"01555 four times, then success", {e01555, e01555, e01555, e01555}, 5, true},
        {"01555 five times", {e01555, e01555, e01555, e01555, e01555}, 5, false},
        {"04068 and then 01555", {e04068, e01555}, 3, true},
        {"other errors are not retried", {other}, 1, false},
    };
    for (const auto& c : cases) {
        int attempts = 0;
        const std::optional<QString> error = script::runWithRetries([&]() -> std::optional<QString> {
            ++attempts;
            if (attempts <= c.failures.size())
                return c.failures[attempts - 1];
            return std::nullopt;
        });
        EXPECT_EQ(attempts, c.attempts) << c.name;
        EXPECT_EQ(!error.has_value(), c.succeeds) << c.name;
    }
}

TEST(ScriptRun, CleaningAPlsqlFile)
{
    const struct {
        const char* text;
        const char* cleaned;
    } cases[] = {
        {"begin null; end;\r\n/\r\n", "begin null; end;"},
        {"create package p is end p;\r\n/", "create package p is end p;"},
        {"insert into t values (1);\r\n/", "insert into t values (1);\r\n/"},  // no END before it
        {"no semicolon at all", "no semicolon at all"},
        {"END;", "END;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::f_pocistiNiz(c.text), c.cleaned) << c.text;
}

class ScriptPrepare : public testsupport::TempFolders {};

TEST_F(ScriptPrepare, WhatARowStandsFor)
{
    using Kind = script::PreparedStatement::Kind;
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/pck.sql",
                                    "create or replace procedure VLMR.P is begin null; end;\r\n/\r\n"));
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/empty.sql", "\r\n"));
    const auto retarget = [](const QString& text) { return QString(text).replace("VLMR.", "VTEP7."); };
    const script::PrepareTexts texts{" DOESN'T  EXISTS !"};
    const struct {
        const char* stored;
        Kind kind;
        const char* text;
        const char* reference;
        const char* mode;
        const char* error;
    } cases[] = {
        {"update VLMR.T set a=1", Kind::Run, "update VLMR.T set a=1", "", "", ""},
        {"#ENABLE#VLMR.ORDER_ITEMS_HISTORY_X\r\nignored", Kind::EnableDisable, "", "VLMR.ORDER_ITEMS_HISTORY_X",
         "ENABLE", ""},
        {"#DISABLE#  partnerji ", Kind::EnableDisable, "", "partnerji", "DISABLE", ""},
        {"#PL/SQL#C:\\PLSQL\\PCK.SQL", Kind::Run, "create or replace procedure VTEP7.P is begin null; end;", "", "",
         ""},
        {"#PL/SQL#C:\\PLSQL\\NONE.SQL", Kind::MissingFile, "", "", "", "C:\\PLSQL\\NONE.SQL  DOESN'T  EXISTS !"},
        {"#PL/SQL#C:\\PLSQL\\EMPTY.SQL", Kind::Empty, "", "", "", ""},
        {"  \r\n ", Kind::Empty, "", "", "", ""},
    };
    for (const auto& c : cases) {
        const script::PreparedStatement p = script::prepareStatement(c.stored, retarget, texts);
        EXPECT_EQ(p.kind, c.kind) << c.stored;
        if (c.kind == Kind::Run) {
            EXPECT_EQ(p.text, c.text) << c.stored;
        }
        EXPECT_EQ(p.reference, c.reference) << c.stored;
        EXPECT_EQ(p.mode, c.mode) << c.stored;
        EXPECT_EQ(p.error, c.error) << c.stored;
    }
    // The reference: owner and table, or the user's table.
    EXPECT_EQ(script::tableRefOf(" vlmr . partnerji", "X").owner, "VLMR");
    EXPECT_EQ(script::tableRefOf(" vlmr . partnerji", "X").table, "PARTNERJI");
    EXPECT_EQ(script::tableRefOf("ORDER_ITEMS_HISTORY_X", "kornab").owner, "KORNAB");
    EXPECT_EQ(script::tableRefOf("ORDER_ITEMS_HISTORY_X", "kornab").table, "ORDER_ITEMS_HISTORY_X");
}

TEST(ScriptRun, Outcomes)
{
    using Kind = script::PreparedStatement::Kind;
    const QString fails = "ORA-00942: table or view does not exist";
    const struct {
        const char* name;
        Kind kind;
        const char* text;
        std::optional<QString> error;
        const char* stat;
        QString err;
        bool success;
    } cases[] = {
        {"success", Kind::Run, "insert into t values (1)", std::nullopt, "X", "", true},
        {"tolerated failure", Kind::Run, "drop table TMP_X", fails, "E", fails, true},
        {"tolerated constraint drop", Kind::Run, "alter table t drop constraint c", fails, "E", fails, true},
        {"other failure", Kind::Run, "drop table X", fails, "E", fails, false},
        {"enable or disable", Kind::EnableDisable, "", std::nullopt, "X", "", true},
        {"a failed ALTER of a switch", Kind::EnableDisable, "", fails, "E", fails, false},
        {"missing file", Kind::MissingFile, "", std::nullopt, "E", "F  DOESN'T  EXISTS !", false},
        {"empty text", Kind::Empty, "", std::nullopt, "E", "EMPTY", false},
        {"a long message is cut to the column", Kind::Run, "x", QString(2500, u'e'), "E", QString(2000, u'e'), false},
    };
    for (const auto& c : cases) {
        script::PreparedStatement p;
        p.kind = c.kind;
        p.text = c.text;
        p.error = "F  DOESN'T  EXISTS !";
        const script::Outcome o = script::outcomeOf(p, c.error, "EMPTY");
        EXPECT_EQ(o.stat, c.stat) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
        EXPECT_EQ(o.success, c.success) << c.name;
    }
}

TEST(ScriptStatistics, CountsAddUpPerScriptAndTheBoxesKeepRows)
{
    // As the query orders them: newest first. A load that took two seconds has two dates.
    const std::vector<script::StatRow> rows = {
        {"", "B", "02.01.2020 10:00:01", "X", 3},
        {"", "B", "02.01.2020 10:00:01", "E", 1},
        {"", "B", "02.01.2020 10:00:00", "X", 2},
        {"", "A", "01.01.2020", "N", 4},
        {"", "C", "", "D", 1},
        {"", "C", "", "X", 1},
    };
    const auto table = script::statisticsTable(rows, false, false, false);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], (QStringList{"B", "", "02.01.2020 10:00:01", "5", "", "1", ""}));
    EXPECT_EQ(table[1], (QStringList{"A", "", "01.01.2020", "", "4", "", ""}));
    EXPECT_EQ(table[2], (QStringList{"C", "", "", "1", "", "", "1"}));
    const struct {
        bool n, e, d;
        QStringList scripts;
    } keep[] = {
        {false, true, false, {"B"}},
        {true, false, false, {"A"}},
        {false, false, true, {"C"}},
        {true, true, false, {"B", "A"}},
        {true, true, true, {"B", "A", "C"}},
    };
    for (const auto& k : keep) {
        QStringList names;
        for (const QStringList& row : script::statisticsTable(rows, k.n, k.e, k.d))
            names << row[script::StatScript];
        EXPECT_EQ(names, k.scripts) << k.n << k.e << k.d;
    }
    // Owners are scripts of their own.
    const auto owned = script::statisticsTable({{"U1", "A", "", "X", 1}, {"U2", "A", "", "X", 2}}, false, false, false);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[1][script::StatUser], "U2");
}

}  // namespace
