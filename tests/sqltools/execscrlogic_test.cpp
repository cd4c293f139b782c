// The script window's logic without widgets: the splitter, the directives, the
// statement a row stands for, the tolerance test and retries, the outcome a run records,
// the statistics table.
#include "oracle/common/error.h"
#include "platform/textfile.h"
#include "sqltools/execscrlogic.h"

#include <QDir>
#include <QHash>
#include <atomic>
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
// Feeds the text through one ScriptLoad. Declarations, placeholders and condition ranges therefore
// carry from block to block. The hooks capture out and conditions by reference, which is sound
// only because loadState dies before the function returns.
Loaded load(const QString& text, const std::map<QString, ConditionOutcome>& conditions = {},
            std::function<QString(const QString&)> retarget = {})
{
    Loaded out;
    ScriptLoad::Hooks hooks;
    hooks.retarget = std::move(retarget);
    // The second argument of the hook is ignored here. The key is the trimmed condition text as
    // the loader passes it, which is after placeholders are put in: the VAR_T case looks up
    // "select 1 from dual".
    hooks.condition = [&](const QString& condition, bool) {
        const QString key = script::trimBlanks(condition);
        out.conditionsRun << key;
        auto it = conditions.find(key);
        // A condition missing from the map answers ConditionOutcome{}, so a case must list each
        // condition whose result matters.
        return it == conditions.end() ? ConditionOutcome{} : it->second;
    };
    hooks.plsqlFile = [&](const QString& file) { out.plsqlFiles << file; };
    ScriptLoad loadState(hooks);
    // Splitting on "\n" alone keeps any "\r" inside the lines. splitBlocks then groups the lines
    // into slash-ended blocks.
    for (const QStringList& block : script::splitBlocks(text.split(u'\n'))) {
        // process returns nothing for directives, short or empty blocks and governed-away
        // statements. The counter is read right after a store, so each row shows how many
        // statements were stored up to it.
        if (const std::optional<QString> stored = loadState.process(block))
            out.rows << QString::number(loadState.counter()) + u':' + QString(*stored).replace("\r\n", "|");
    }
    // Stored texts join their lines with CR LF, and the replace above turns each join into "|" so
    // the expected rows stay on one line.
    return out;
}

TEST(ScriptSplit, Blocks)
{
    // Each case pairs a script text with the exact list of blocks, each a list of its lines.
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
    // The comparison is on whole lists, so both the order and the count of blocks matter,
    // including empty blocks from consecutive slashes.
    for (const auto& c : cases)
        EXPECT_EQ(script::splitBlocks(QString(c.text).split(u'\n')), c.blocks) << c.text;
}

TEST(ScriptLoad, StoredStatements)
{
    // A condition that ran and returned a REZULTAT of zero counts as false and drops the governed
    // statements.
    const ConditionOutcome zeroRows{true, 0};
    // A REZULTAT of one counts as true and keeps the governed statement.
    const ConditionOutcome oneRow{true, 1};
    // A condition that failed to run: IF treats it as false, and IFNOT over it keeps the
    // statement.
    const ConditionOutcome failed{false, std::nullopt};
    // A condition that ran without a REZULTAT counts as true, so IFNOT over it drops the
    // statement.
    const ConditionOutcome ran{true, std::nullopt};
    // Keys must equal the trimmed condition after placeholders are filled in, since the hook looks
    // them up exactly.
    const std::map<QString, ConditionOutcome> conditions = {
        {"select count(*) rezultat from dual where 1=0", zeroRows},
        {"select count(*) rezultat from dual", oneRow},
        {"select * from no_such_table", failed},
        {"select 1 from dual", ran},
    };
    // Each case names a rule, gives a script and lists the rows it must store.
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
    // The cases trace the loader's rules. IFn governs the next n blocks, IF means one block and
    // IF0 none. An empty governed block still uses up one of the n. A condition with no ENDIF is
    // false. A five-character block is dropped while a six-character one is stored. Lowercase
    // placeholders are only filled in when an uppercase :VAR_ also occurs in the statement.
    // Filling in is a single pass, so a value containing its own placeholder is not expanded
    // again.
    for (const auto& c : cases)
        EXPECT_EQ(load(c.text, conditions).rows, c.rows) << c.name;
}

// Both paths are checked at 30000 characters: placeholder substitution and a statement that is
// governed but not dropped.
TEST(ScriptLoad, LongTextsAreNotCut)
{
    const QString body = QString(30000, u'x');
    const Loaded plain = load("#DECLARE VAR_V \"v\"\n/\nselect ':VAR_V:" + body + "' from dual\n/");
    ASSERT_EQ(plain.rows.size(), 1);
    EXPECT_EQ(plain.rows[0], "1:select 'v" + body + "' from dual");
    const Loaded governed = load("#IF0 x\n#ENDIF\nselect '" + body + "' from dual\n/");
    ASSERT_EQ(governed.rows.size(), 1);
    // The expected size is 2 for the counter prefix "1:", plus 19 for "select '" (8) and "' from
    // dual" (11), plus the 30000-character body.
    EXPECT_EQ(governed.rows[0].size(), 2 + 19 + 30000);
}

// The loop declares VAR_1 up to VAR_ plus kMaxDeclarations. The final throwing name VAR_21 assumes
// that limit is twenty.
TEST(ScriptLoad, TheTwentyFirstDeclarationStopsTheLoad)
{
    // Empty hooks are enough here, because declarations call none of them.
    ScriptLoad l({});
    for (int i = 1; i <= ScriptLoad::kMaxDeclarations; ++i)
        EXPECT_FALSE(l.process({"#DECLARE VAR_" + QString::number(i) + " \"v\""}));
    // The exception escapes process itself, so a caller loading a script must catch
    // TooManyDeclarations.
    EXPECT_THROW(l.process({"#DECLARE VAR_21 \"v\""}), script::TooManyDeclarations);
}

TEST(ScriptLoad, RetargetingAndFileReferences)
{
    // Retarget is applied to the stored text, and the whole text is trimmed: the leading blanks of
    // the grant and the trailing blanks after the file path disappear.
    const Loaded l = load("  grant select on VLMR.T to QPN\n/\n#PL/SQL#C:\\PLSQL\\PCK.SQL  \n/",
                          {}, [](const QString& text) { return QString(text).replace("VLMR.", "VTEP7."); });
    // A file directive is stored as a row of its own, still carrying the "#PL/SQL#" marker, and it
    // is numbered like any statement.
    EXPECT_EQ(l.rows, (QStringList{"1:grant select on VTEP7.T to QPN", "2:#PL/SQL#C:\\PLSQL\\PCK.SQL"}));
    // The hook receives only the path after the marker, without trailing blanks.
    EXPECT_EQ(l.plsqlFiles, QStringList{"C:\\PLSQL\\PCK.SQL"});
    // No condition directive appears in this script, so the condition hook must never fire.
    EXPECT_TRUE(l.conditionsRun.isEmpty());
}

// The expected names come from the part after the last slash or backslash, with only the last
// extension removed, upper-cased. A name without a folder or extension comes back only
// upper-cased.
TEST(ScriptFile, NameOfTheFile)
{
    EXPECT_EQ(script::scriptNameOfFile("C:\\A\\b\\inst_1.sql"), "INST_1");
    EXPECT_EQ(script::scriptNameOfFile("/tmp/x/v2.0.sql"), "V2.0");
    EXPECT_EQ(script::scriptNameOfFile("name.s"), "NAME");
    EXPECT_EQ(script::scriptNameOfFile("NAME"), "NAME");
}

// Tolerated, per the cases: dropping a table whose name starts with TMP_ (also behind an owner),
// dropping a constraint, and dropping an index. Every other statement is not tolerated.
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
    // Letter case does not matter in the cases: upper- and lower-case DROP TABLE and TMP_ are both
    // matched.
    for (const auto& c : cases)
        EXPECT_EQ(script::DopustnaNapaka(c.text), c.tolerated) << c.text;
}

// The cases bound the retries per error code. ORA-04068 allows one retry, two attempts in all.
// ORA-01555 allows four retries, five attempts in all. The two limits count separately, so 04068
// followed by 01555 still gets a third attempt.
TEST(ScriptRun, Retries)
{
    const QString e04068 = "ORA-04068: existing state of packages has been discarded";
    const QString e01555 = "ORA-01555: snapshot too old";
    const QString other = "ORA-00942: table or view does not exist";
    const struct {
        const char* name;
        // The run function fails with these messages in turn, then succeeds on the next attempt.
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
        // The lambda counts its calls and answers the scripted failure for each attempt up to the
        // list's length, then success. The count shows exactly how often runWithRetries called it.
        const std::optional<QString> error = script::runWithRetries([&]() -> std::optional<QString> {
            ++attempts;
            if (attempts <= c.failures.size())
                return c.failures[attempts - 1];
            return std::nullopt;
        });
        EXPECT_EQ(attempts, c.attempts) << c.name;
        // A non-empty result means the last attempt's error was returned, because retries ran out
        // or the error was not retryable.
        EXPECT_EQ(!error.has_value(), c.succeeds) << c.name;
    }
}

// The cases show that a text ending in "END ...;" followed by a slash line loses the line break
// and slash. Without an END before the last semicolon, without any semicolon, or with nothing
// after "END;", the text comes back unchanged.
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

// The fixture supplies dataDir(), a temporary folder under which the drive files for PL/SQL
// references are written.
class ScriptPrepare : public testsupport::TempFolders {};

TEST_F(ScriptPrepare, WhatARowStandsFor)
{
    using Kind = script::PreparedStatement::Kind;
    // The file is written in lower case under drives/c, while the stored row names it as
    // C:\\PLSQL\\PCK.SQL. The cases expect that reference to reach this file.
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/pck.sql",
                                    "create or replace procedure VLMR.P is begin null; end;\r\n/\r\n"));
    // A file holding only a line break counts as empty, not as a statement to run.
    ASSERT_TRUE(platform::writeText(dataDir() + "/drives/c/plsql/empty.sql", "\r\n"));
    const auto retarget = [](const QString& text) { return QString(text).replace("VLMR.", "VTEP7."); };
    // The missing-file error is built from the path followed by this text.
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
    // Text is compared only for Run, since the other kinds carry no statement. Reference, mode and
    // error are checked in every case and must be empty where unused.
    for (const auto& c : cases) {
        const script::PreparedStatement p = script::prepareStatement(c.stored, retarget, texts);
        EXPECT_EQ(p.kind, c.kind) << c.stored;
        // Retarget is applied to the text read from a PL/SQL file, which is also cleaned of its
        // trailing slash. A plain statement keeps VLMR as stored, because loading already
        // retargeted it.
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
    // Without a dot, the second argument, upper-cased, becomes the owner.
    EXPECT_EQ(script::tableRefOf("ORDER_ITEMS_HISTORY_X", "kornab").owner, "KORNAB");
    EXPECT_EQ(script::tableRefOf("ORDER_ITEMS_HISTORY_X", "kornab").table, "ORDER_ITEMS_HISTORY_X");
}

// The cases show the recorded outcome. stat is X on success and E on any failure. A tolerated Run
// failure still counts as success. A failed enable or disable does not, since tolerance is judged
// on a Run's text only. A missing file records the prepared error. An empty text records the given
// empty text.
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
        // Every case gets the same error text. Only MissingFile should show it in err.
        script::PreparedStatement p;
        p.kind = c.kind;
        p.text = c.text;
        p.error = "F  DOESN'T  EXISTS !";
        // The third argument is the text recorded for Kind::Empty.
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
    // The expected rows put the script first, then the user, then the newest date. After those
    // come the counts of X, N, E and D, left blank when zero. Row B adds its two X rows, 3 + 2 =
    // 5, across its two dates. Scripts keep the order of their first row.
    const auto table = script::statisticsTable(rows, false, false, false);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], (QStringList{"B", "", "02.01.2020 10:00:01", "5", "", "1", ""}));
    EXPECT_EQ(table[1], (QStringList{"A", "", "01.01.2020", "", "4", "", ""}));
    EXPECT_EQ(table[2], (QStringList{"C", "", "", "1", "", "", "1"}));
    // With every flag off, all scripts appear. Otherwise a script is kept when it has a count for
    // any selected stat: N for n, E for e, D for d.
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

namespace {

// A run's database as a log of what reached it: "run <text>", "write <row> <stat>",
// "commit"; failures by statement text, and a clock the test moves.
struct FakeRegistry {
    // Each call the run makes is appended here, so one comparison checks both the order and the
    // commit points.
    QStringList log;
    // Statements listed here fail with the stored message. All others succeed.
    QHash<QString, QString> failures;  // statement -> message
    // The write for this rowid throws instead of logging.
    QString failWriteOf;               // the row whose write fails
    // Milliseconds the clock reports. Only run advances it.
    qint64 now = 0;
    // Added to now on every run, whether the statement fails or not.
    int stepPerStatement = 0;          // milliseconds each statement takes

    // The lambdas capture this, so the FakeRegistry must outlive the RowRun that uses the returned
    // Database.
    script::RowRun::Database database()
    {
        script::RowRun::Database db;
        // Returns the same statement for any rowid. The long-statement test expects that text to
        // be run.
        db.longText = [this](const QString& rowid) {
            log << "long " + rowid;
            return QStringLiteral("insert into t values (0)");
        };
        db.run = [this](const QString& text) -> std::optional<QString> {
            log << "run " + text;
            // The clock advances before the failure check, so a failing statement also uses up
            // time toward the commit interval.
            now += stepPerStatement;
            if (failures.contains(text))
                return failures.value(text);
            return std::nullopt;
        };
        // Never fails, so the enable and disable paths record X.
        db.enableDisable = [this](const QString& reference, const QString& mode) -> std::optional<QString> {
            log << mode + " " + reference;
            return std::nullopt;
        };
        db.write = [this](const QString& rowid, const script::Outcome& outcome) {
            // The throw happens before logging, so a failed write leaves no "write" line; the
            // run's closing commit still appears.
            if (rowid == failWriteOf)
                throw ora::OracleError(3113, "ORA-03113: end-of-file on communication channel");
            log << "write " + rowid + " " + outcome.stat;
        };
        db.commit = [this] { log << "commit"; };
        db.clock = [this] { return now; };
        return db;
    }
};

// Rowids are r1, r2 and so on, one-based, while the start callback receives zero-based indexes.
std::vector<script::RunRow> runRows(const QStringList& statements)
{
    std::vector<script::RunRow> rows;
    for (int i = 0; i < statements.size(); ++i)
        rows.push_back({QString("r%1").arg(i + 1), statements[i]});
    return rows;
}

script::RowRun::Options runOptions(bool stopOnError = true)
{
    script::RowRun::Options options;
    options.stopOnError = stopOnError;
    // Stored as the err text when a row's statement is empty.
    options.emptyText = "EMPTY STATEMENT";
    return options;
}

}  // namespace

// The cases show what counts as keeping the transaction. Qualifying statements are INSERT, UPDATE,
// DELETE, MERGE and SELECT, after any leading blanks and comments. DDL, PL/SQL blocks, transaction
// control, WITH, an unclosed comment, a comment alone, a word merely starting with a keyword, and
// the empty text do not qualify.
TEST(ScriptRowRun, StatementsThatMayEndTheTransactionAreNotShared)
{
    const struct {
        const char* statement;
        bool keeps;
    } cases[] = {
        {"insert into t values (1)", true},
        {"  UPDATE t set a = 1", true},
        {"-- why\r\ndelete t", true},
        {"/* all */ merge into t using s on (1=1) when matched then update set a = 1", true},
        {"select * from t", true},
        {"create table t (a number)", false},
        {"begin null; end;", false},
        {"declare a number; begin null; end;", false},
        {"commit", false},
        {"rollback", false},
        {"savepoint a", false},
        {"with x as (select 1 a from dual) select a from x", false},
        {"/* never closed", false},
        {"-- only a comment", false},
        {"insertion", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::keepsTheTransaction(c.statement), c.keeps) << c.statement;
}

// Outcomes share the transaction of the statements that keep it and are committed
// before and after any other statement, after a failure, after the interval and at the end.
TEST(ScriptRowRun, OutcomesAreCommittedInBatches)
{
    // With each statement taking half of kCommitIntervalMs, the clock reads 0.5, 1.0 and 1.5
    // intervals after the first three inserts. The expected log commits only after the third, so
    // reaching exactly one interval does not commit.
    const struct {
        const char* name;
        QStringList statements;
        int stepMs;
        QStringList log;
    } cases[] = {
        {"dml",
         {"insert into t values (1)", "insert into t values (2)"},
         0,
         {"run insert into t values (1)", "write r1 X", "run insert into t values (2)", "write r2 X", "commit"}},
        {"ddl between",
         {"insert into t values (1)", "create table u (a number)", "insert into t values (2)"},
         0,
         {"run insert into t values (1)", "write r1 X", "commit", "run create table u (a number)", "write r2 X",
          "commit", "run insert into t values (2)", "write r3 X", "commit"}},
        {"keys between",
         {"insert into t values (1)", "#DISABLE#APP.P", "insert into t values (2)"},
         0,
         {"run insert into t values (1)", "write r1 X", "commit", "DISABLE APP.P", "write r2 X", "commit",
          "run insert into t values (2)", "write r3 X", "commit"}},
        {"interval",
         {"insert into t values (1)", "insert into t values (2)", "insert into t values (3)", "insert into t values (4)"},
         script::kCommitIntervalMs / 2,
         {"run insert into t values (1)", "write r1 X", "run insert into t values (2)", "write r2 X",
          "run insert into t values (3)", "write r3 X", "commit", "run insert into t values (4)", "write r4 X",
          "commit"}},
        {"a tolerated failure",
         {"drop table tmp_x", "insert into t values (1)"},
         0,
         {"run drop table tmp_x", "write r1 E", "commit", "run insert into t values (1)", "write r2 X", "commit"}},
    };
    // The tmp_x failure is registered in every case but only matters in the tolerated-failure
    // case.
    for (const auto& c : cases) {
        FakeRegistry db;
        db.stepPerStatement = c.stepMs;
        db.failures.insert("drop table tmp_x", "ORA-00942: table or view does not exist");
        const std::atomic<bool> stop{false};
        // The run must not stop on the tolerated failure even with stopOnError on: the log shows a
        // commit after its write, then the next statement.
        const script::RowRun::Result result = script::RowRun(db.database(), runOptions()).run(runRows(c.statements), stop);
        EXPECT_EQ(db.log, c.log) << c.name;
        EXPECT_EQ(result.outcomes.size(), size_t(c.statements.size())) << c.name;
        EXPECT_FALSE(result.failedAndStopped) << c.name;
        EXPECT_FALSE(result.error) << c.name;
    }
}

TEST(ScriptRowRun, AFailureIsCommittedAndStopsTheRunWhenAsked)
{
    const QStringList statements{"insert into t values (1)", "insert into nothing values (1)", "insert into t values (2)"};
    // Both settings share the same log up to the commit after the failing write. Only the
    // continuation differs.
    for (bool stopOnError : {true, false}) {
        FakeRegistry db;
        db.failures.insert("insert into nothing values (1)", "ORA-00942: table or view does not exist");
        const std::atomic<bool> stop{false};
        const script::RowRun::Result result =
            script::RowRun(db.database(), runOptions(stopOnError)).run(runRows(statements), stop);
        QStringList expected{"run insert into t values (1)", "write r1 X", "run insert into nothing values (1)",
                             "write r2 E", "commit"};
        if (!stopOnError)
            expected << "run insert into t values (2)" << "write r3 X" << "commit";
        EXPECT_EQ(db.log, expected) << stopOnError;
        // failedAndStopped is set only when the failure actually ended the run.
        EXPECT_EQ(result.failedAndStopped, stopOnError);
        // The outcomes stop at the failing statement when the run stops, so the failed one is
        // always at index one.
        ASSERT_EQ(result.outcomes.size(), stopOnError ? 2u : 3u);
        EXPECT_EQ(result.outcomes[1].err, "ORA-00942: table or view does not exist");
        // lastText is the text of the last statement run: the failing one when stopping, the third
        // otherwise.
        EXPECT_EQ(result.lastText, statements[stopOnError ? 1 : 2]);
    }
}

// A stop asked for while a statement runs ends the run after it, with its outcome
// written and committed.
TEST(ScriptRowRun, AStopTakesEffectAfterTheRunningStatement)
{
    FakeRegistry db;
    std::atomic<bool> stop{false};
    QList<int> started;
    const script::RowRun::Result result =
        script::RowRun(db.database(), runOptions())
            .run(runRows({"insert into t values (1)", "insert into t values (2)", "insert into t values (3)"}), stop,
                 [&](int index, const QString&) {
                     started << index;
                     if (index == 1)
                         stop = true;
                 });
    // The third statement never starts, because the stop is checked between statements.
    EXPECT_EQ(started, (QList<int>{0, 1}));
    EXPECT_EQ(db.log, (QStringList{"run insert into t values (1)", "write r1 X", "run insert into t values (2)",
                                   "write r2 X", "commit"}));
    EXPECT_EQ(result.outcomes.size(), 2u);
    // A stop the caller asked for is not reported as a failure.
    EXPECT_FALSE(result.failedAndStopped);
}

// A failure of the registry itself ends the run; what was written before it is committed.
TEST(ScriptRowRun, AFailingWriteEndsTheRunAndKeepsTheOutcomesBeforeIt)
{
    FakeRegistry db;
    // The second statement still runs; only recording its outcome throws.
    db.failWriteOf = "r2";
    const std::atomic<bool> stop{false};
    const script::RowRun::Result result =
        script::RowRun(db.database(), runOptions())
            .run(runRows({"insert into t values (1)", "insert into t values (2)", "insert into t values (3)"}), stop);
    // No write line appears for r2, and the final commit keeps r1's outcome.
    EXPECT_EQ(db.log, (QStringList{"run insert into t values (1)", "write r1 X", "run insert into t values (2)", "commit"}));
    ASSERT_TRUE(result.error);
    // The error carries the message of the OracleError that the write threw.
    EXPECT_EQ(*result.error, "ORA-03113: end-of-file on communication channel");
    // Only outcomes that were written are returned, so r2's outcome is missing.
    EXPECT_EQ(result.outcomes.size(), 1u);
}

// A statement from the length that the list cuts on is read whole by its row.
TEST(ScriptRowRun, LongStatementsAreReadByTheirRow)
{
    FakeRegistry db;
    script::RowRun::Options options = runOptions();
    // A list text of this length or more is taken as possibly cut and read whole by its rowid.
    options.longStatement = 12;
    const std::atomic<bool> stop{false};
    // "insert into" has 11 characters and runs from the list text. "select 1 from dual" has 18, so
    // longText is asked for r2, and the text it returns is what runs.
    script::RowRun(db.database(), options).run(runRows({"insert into", "select 1 from dual"}), stop);
    EXPECT_EQ(db.log, (QStringList{"run insert into", "write r1 X", "long r2", "run insert into t values (0)",
                                   "write r2 X", "commit"}));
}
