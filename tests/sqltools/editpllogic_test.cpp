// The PL/SQL editor's compile without a window: blocks, headers, error places, the list.
#include "sqltools/editpllogic.h"

#include "platform/inifile.h"
#include "support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using editpl::Block;
using editpl::UnitHeader;

// One block the splitter should return: start is the editor line the block begins on, lines are
// the editor lines actually sent, and text is those lines each followed by CRLF.
struct ExpectedBlock {
    int start;
    QList<int> lines;
    QString text;
    // Defaults to zero, so the cases that give only three fields expect a block with no trigger
    // offset.
    int triggerOffset = 0;
};

TEST(EditPLLogic, BlocksOfTheText)
{
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<ExpectedBlock> blocks;
    };
    const Case cases[] = {
        {"no separator: one block", {"begin", "  null;", "end;"}, {{0, {0, 1, 2}, "begin\r\n  null;\r\nend;\r\n"}}},
        {"a closing separator leaves an empty block, which is skipped", {"a", "/"}, {{0, {0}, "a\r\n"}}},
        {"two separators in a row: the next block starts after them",
         {"a", "/", "/", "b", "/"},
         {{0, {0}, "a\r\n"}, {3, {3}, "b\r\n"}}},
        {"blank lines are not sent", {"", "a", " \t", "b", ""}, {{0, {1, 3}, "a\r\nb\r\n"}}},
        {"a line opening a comment is text, an indented / too",
         {"/* head */", "a", " /", "b", "/ trailing text", "c"},
         {{0, {0, 1, 2, 3}, "/* head */\r\na\r\n /\r\nb\r\n"}, {5, {5}, "c\r\n"}}},
        {"a statement keeps its semicolon unless 20 blanks follow it",
         {"select * from dual;", "/", "update t set a = 1;" + QString(20, u' ')},
         {{0, {0}, "select * from dual;\r\n"}, {2, {2}, "update t set a = 1" + QString(20, u' ') + "\r\n"}}},
        {"a trigger's body starts at its BEGIN",
         {"CREATE OR REPLACE TRIGGER X", "before insert on t", "", "for each row", "begin", "  null;", "end;"},
         {{0, {0, 1, 3, 4, 5, 6}, "", 3}}},
        {"or at its DECLARE",
         {"create trigger x before insert on t", "declare", "  v number;", "begin", "  null;", "end;"},
         {{0, {0, 1, 2, 3, 4, 5}, "", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Block> blocks = editpl::splitBlocks(c.lines);
        // ASSERT and not EXPECT, so the loop below never indexes past the shorter of the two
        // vectors.
        ASSERT_EQ(blocks.size(), c.blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].start, c.blocks[i].start);
            EXPECT_EQ(blocks[i].lines, c.blocks[i].lines);
            // An empty expected text turns the text check off; only the trigger cases rely on
            // this.
            if (!c.blocks[i].text.isEmpty()) {
                EXPECT_EQ(blocks[i].text, c.blocks[i].text);
            }
            EXPECT_EQ(blocks[i].triggerOffset, c.blocks[i].triggerOffset);
        }
    }
}

TEST(EditPLLogic, ObjectOfABlock)
{
    struct Case {
        const char* text;
        UnitHeader::Kind kind;
        const char* owner;
        const char* name;
        const char* type;
    };
    using K = UnitHeader::Kind;
    // When the header names no owner, the owner passed in at the call below is expected, even if a
    // comment before CREATE holds a dotted name. Quoted names keep their case, and unquoted ones
    // come back upper-cased.
    const Case cases[] = {
        {"CREATE OR REPLACE PACKAGE BODY VLMR.PCK_X IS", K::Unit, "VLMR", "PCK_X", "PACKAGE BODY"},
        {"create or replace package pck_x is -- v1.2 of vlmr.x", K::Unit, "KORNAB", "PCK_X", "PACKAGE"},
        {"create or replace\r\n  package body\r\n  vlmr . pck_x\r\nis", K::Unit, "VLMR", "PCK_X", "PACKAGE BODY"},
        {"/* by ab.cd */ create procedure p_a(x number) is", K::Unit, "KORNAB", "P_A", "PROCEDURE"},
        {"-- owner: x.y\r\ncreate function \"Mixed\".\"fName\" return number", K::Unit, "Mixed", "fName", "FUNCTION"},
        {"CREATE OR REPLACE EDITIONABLE TRIGGER zaqi_util.trg_a before insert", K::Unit, "ZAQI_UTIL", "TRG_A",
         "TRIGGER"},
        {"create or replace type body t_x as", K::Unit, "KORNAB", "T_X", "TYPE BODY"},
        {"create or replace force type t_y as object (a number)", K::Unit, "KORNAB", "T_Y", "TYPE"},
        {"create or replace force view v as select 1 x from dual", K::NoUnit, "", "", ""},
        {"create table vlmr.t (a number)", K::NoUnit, "", "", ""},
        {"grant select on vlmr.t to kornab", K::NoUnit, "", "", ""},
        {"begin vlmr.p; end;", K::NoUnit, "", "", ""},
        {"create or replace package \"\" is", K::Unreadable, "", "", "PACKAGE"},
        {"create or replace package vlmr.", K::Unreadable, "", "", "PACKAGE"},
        {"create or replace function 9x return number", K::Unreadable, "", "", "FUNCTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The second argument is the owner to use when the header itself names none.
        const UnitHeader h = editpl::unitHeader(QString::fromUtf8(c.text), QStringLiteral("KORNAB"));
        EXPECT_EQ(h.kind, c.kind);
        // Owner and name are checked only for a readable unit. The type is checked for unreadable
        // headers too, because the expected type is still given for them.
        if (c.kind == K::Unit) {
            EXPECT_EQ(h.owner, c.owner);
            EXPECT_EQ(h.name, c.name);
        }
        if (c.kind != K::NoUnit) {
            EXPECT_EQ(h.type, c.type);
        }
    }
}

TEST(EditPLLogic, ErrorsStandOnTheirEditorLines)
{
    // Block 1: lines 0-9 with two blank lines; the separator on line 10; block 2 from line 11.
    const QStringList text = {"create or replace package p1 is", "", "  procedure a;", "", "  x number;",
                              "  y number;", "  z number;", "  w number;", "  v number;", "end;",
                              "/", "create or replace procedure p2 is", "", "begin", "  x := 1;", "end;"};
    const std::vector<Block> blocks = editpl::splitBlocks(text);
    ASSERT_EQ(blocks.size(), 2u);
    struct Case {
        int block;
        int serverLine;
        int offset;
        int editorLine;
    };
    const Case cases[] = {
        {0, 1, 0, 0},   // first line
        {0, 2, 0, 2},   // the blank line 1 is not counted
        {0, 8, 0, 9},   // "end;"
        {1, 1, 0, 11},  // placed from its own block's first line
        {1, 3, 0, 14},  // after a blank line
        {1, 9, 0, 15},  // beyond the block: its last line
        {1, 0, 0, 11},  // line 0: its first line
        {1, 2, 1, 14},  // with a trigger offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << " line " << c.serverLine);
        EXPECT_EQ(editpl::editorLineOf(blocks[c.block], c.serverLine, c.offset), c.editorLine);
    }

    // A trigger whose BEGIN stands on its fourth line: an error on line 2 of the body
    // lands on the fifth line of the editor (4 from 0).
    const std::vector<Block> trigger = editpl::splitBlocks(
        {"CREATE OR REPLACE TRIGGER X", "BEFORE INSERT ON T", "FOR EACH ROW", "BEGIN", "  X := 1;", "END;"});
    EXPECT_EQ(editpl::editorLineOf(trigger[0], 2, trigger[0].triggerOffset), 4);
}

TEST(EditPLLogic, RowsOfTheObjectCompiledLast)
{
    // The expected result is the leading run of rows that share the first row's first and last
    // fields. The A row ends it, so e4 is not taken even though it is a B row; in the last call a
    // different last field ends the run after one row.
    const QList<editpl::ErrorRow> rows = {{"B", 1, 1, "e1", "t2"}, {"B", 2, 1, "e2", "t2"},
                                          {"A", 1, 1, "e3", "t2"}, {"B", 3, 1, "e4", "t2"}};
    const QList<editpl::ErrorRow> taken = editpl::rowsOfNewestObject(rows);
    ASSERT_EQ(taken.size(), 2);
    EXPECT_EQ(taken[1].text, "e2");
    EXPECT_TRUE(editpl::rowsOfNewestObject({}).isEmpty());
    EXPECT_EQ(editpl::rowsOfNewestObject({{"B", 1, 1, "e1", "t2"}, {"B", 2, 1, "e2", "t1"}}).size(), 1);
}

TEST(EditPLLogic, ErrorListStepsAndKeepsAHundred)
{
    // The result of add is true for the first 100 entries and false for the 101st, and the count
    // stays at 100.
    editpl::ErrorList list;
    for (int i = 1; i <= 101; ++i)
        EXPECT_EQ(list.add({"P", i, 2, "E"}), i <= 100);
    EXPECT_EQ(list.stNapak(), 100);

    // The current position is set directly and counts from 1. Each entry's vrsta equals the i it
    // was added with, so the checks read the position reached: step(0) stays, step(-1) at the
    // first entry stays at 1, and step(+1) moves to 2.
    list.trenutnaNapaka = 1;
    EXPECT_EQ(list.step(0).vrsta, 1);
    EXPECT_FALSE(list.canGoBack());
    EXPECT_TRUE(list.canGoNext());
    EXPECT_EQ(list.step(-1).vrsta, 1);
    EXPECT_EQ(list.step(+1).vrsta, 2);
    EXPECT_TRUE(list.canGoBack());
    list.trenutnaNapaka = 100;
    EXPECT_FALSE(list.canGoNext());

    // With a single entry, neither direction is open after stepping onto it.
    editpl::ErrorList one;
    one.add({"P", 7, 3, "PLS-00201: identifier 'X' must be declared"});
    one.step(0);
    EXPECT_FALSE(one.canGoBack());
    EXPECT_FALSE(one.canGoNext());
    // The second and third fields are joined by a slash and followed by three spaces and the text:
    // 7 and 3 give "7/3   ".
    EXPECT_EQ(editpl::ErrorList::describe(one.at(1)), "7/3   PLS-00201: identifier 'X' must be declared");
}

// ---------------------------------------------------------------------------------------
// File history

class EditPLHistory : public testsupport::TempFolders {
protected:
    // A fixed base time plus the given seconds; negative seconds give earlier times, as F7 uses
    // below.
    static QDateTime at(int second) { return QDateTime(QDate(2015, 3, 2), QTime(14, 5, 0)).addSecs(second); }
    static QStringList names(const editpl::FileHistory& h)
    {
        QStringList out;
        for (const editpl::Tdatoteke& e : h.aDatoteke)
            out << e.ime;
        return out;
    }
    // Reads the raw config bytes, so tests can check exact formatting; it yields an empty array
    // when the file cannot be opened.
    QByteArray iniText() const
    {
        QFile f(configDir() + "/PL_SQL.INI");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The file is checked right after the touch calls, so touch writes the whole list at once, newest
// time first, numbered HFILE1 upwards.
TEST_F(EditPLHistory, WrittenNewestFirstAndReadBack)
{
    editpl::FileHistory h;
    ASSERT_TRUE(h.touch("A.SQL", "D:\\PLSQL\\", at(1)));
    ASSERT_TRUE(h.touch("b.sql", "/home/u/plsql/", at(3)));
    ASSERT_TRUE(h.touch("C.SQL", "D:\\PLSQL\\", at(2)));
    EXPECT_EQ(iniText(), "[EDITPL]\r\n"
                         "HFILE1=b.sql//home/u/plsql//2015.03.02 14:05:03\r\n"
                         "HFILE2=C.SQL/D:\\PLSQL\\/2015.03.02 14:05:02\r\n"
                         "HFILE3=A.SQL/D:\\PLSQL\\/2015.03.02 14:05:01\r\n");

    editpl::FileHistory read;
    read.read();
    ASSERT_EQ(read.iADatoteke(), 3);
    // A directory with "/" in it survives the round trip.
    EXPECT_EQ(read.aDatoteke[0], (editpl::Tdatoteke{"b.sql", "/home/u/plsql/", "2015.03.02 14:05:03"}));
    // So do a directory and a name longer than 100 characters, whole.
    const QString deep = "/home/u/" + QString(120, u'd') + u'/';
    const QString longName = QString(110, u'n') + ".sql";
    ASSERT_TRUE(h.touch(longName, deep, at(0)));
    editpl::FileHistory deepRead;
    deepRead.read();
    ASSERT_EQ(deepRead.iADatoteke(), 4);
    EXPECT_EQ(deepRead.aDatoteke.back(), (editpl::Tdatoteke{longName, deep, "2015.03.02 14:05:00"}));
    // This removes the long entry from h only. The read object was loaded earlier, so it still
    // lists three entries. Its listLines shows the name upper-cased without its extension, padded
    // to ten columns ("B" plus nine spaces), then the directory.
    h.remove(h.iADatoteke() - 1);
    EXPECT_EQ(read.listLines(), (QStringList{"B         /home/u/plsql/", "C         D:\\PLSQL\\",
                                            "A         D:\\PLSQL\\"}));

    // Touching a file already listed refreshes its time only and puts it first.
    read.touch("A.SQL", "D:\\PLSQL\\", at(9));
    EXPECT_EQ(names(read), (QStringList{"A.SQL", "b.sql", "C.SQL"}));
    // Names and directories are told apart by case.
    read.touch("a.sql", "D:\\PLSQL\\", at(10));
    EXPECT_EQ(read.iADatoteke(), 4);

    // Removing index 0 drops the newest entry, a.sql. A fresh read then shows that remove wrote
    // the file too.
    read.remove(0);
    editpl::FileHistory again;
    again.read();
    EXPECT_EQ(names(again), (QStringList{"A.SQL", "b.sql", "C.SQL"}));
}

TEST_F(EditPLHistory, TheTwentySixthFileReplacesTheOldest)
{
    editpl::FileHistory h;
    // Twenty-five is the full list. The 26th file drops the entry with the oldest time, not the
    // first one added: F7 was given a time five seconds before the base, so it goes while F0
    // stays.
    for (int i = 0; i < 25; ++i)
        h.touch(QString("F%1.SQL").arg(i), "/d/", at(i == 7 ? -5 : i));  // F7 is the oldest
    ASSERT_EQ(h.iADatoteke(), 25);
    h.touch("NEW.SQL", "/d/", at(100));
    EXPECT_EQ(h.iADatoteke(), 25);
    EXPECT_EQ(h.aDatoteke.front().ime, "NEW.SQL");
    EXPECT_FALSE(names(h).contains("F7.SQL"));
    EXPECT_TRUE(names(h).contains("F0.SQL"));
}

// Reading stops at the first missing HFILE number or at an entry that is just X. Sorting newest
// first keeps entries with equal times in their file order.
TEST_F(EditPLHistory, ReadingEndsAtAGapOrAnX)
{
    const struct {
        const char* name;
        QByteArray ini;
        QStringList expected;
    } cases[] = {
        {"gap", "[EDITPL]\nHFILE1=A.SQL/d\\/2015.01.01 00:00:00\nHFILE3=C.SQL/d\\/2016.01.01 00:00:00\n", {"A.SQL"}},
        {"X", "[EDITPL]\nHFILE1=X\nHFILE2=B.SQL/d\\/2015.01.01 00:00:00\n", {}},
        {"equal times keep their order",
         "[EDITPL]\nHFILE1=A.SQL/d\\/2015.01.01 00:00:00\nHFILE2=B.SQL/d\\/2016.01.01 00:00:00\n"
         "HFILE3=C.SQL/d\\/2015.01.01 00:00:00\n",
         {"B.SQL", "A.SQL", "C.SQL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file, so no entries carry over from an earlier case.
        writeConfigFile("PL_SQL.INI", c.ini);
        editpl::FileHistory h;
        h.read();
        EXPECT_EQ(names(h), c.expected);
    }
}

// ---------------------------------------------------------------------------------------
// Twin search

TEST(EditPLLogic, TwinOfASelectedKeyword)
{
    const QStringList text = {
        "BEGIN",                              // 0
        "  IF a THEN",                        // 1
        "    BEGIN null; END;",               // 2
        "  ELSE IF b THEN x(f(1), 2);",       // 3
        "  END IF;",                          // 4
        "  END IF;",                          // 5
        "  OPEN c1 FOR select 1 from dual;",  // 6
        "  FOR r IN c LOOP",                  // 7
        "    LOOP exit; END LOOP;",           // 8
        "  END LOOP;",                        // 9
        "  CLOSE c1;",                        // 10
        "end;",                               // 11
    };
    const struct {
        const char* name;
        int line, column;
        QString selection;
        std::optional<editpl::TwinPlace> twin;
    } cases[] = {
        // A nested BEGIN ... END; is skipped, END IF; is no END of a BEGIN; lower case counts.
        {"BEGIN", 0, 5, "BEGIN", editpl::TwinPlace{11, 0, 3}},
        {"IF with ELSE IF inside", 1, 4, "IF", editpl::TwinPlace{5, 2, 6}},
        {"nested parenthesis", 3, 19, "(", editpl::TwinPlace{3, 26, 1}},
        {"LOOP skips the END LOOP of an inner one", 7, 17, "LOOP", editpl::TwinPlace{9, 2, 8}},
        {"OPEN finds CLOSE with the cursor's name", 6, 6, "OPEN", editpl::TwinPlace{10, 2, 5}},
        {"selection in small letters", 0, 5, "begin", std::nullopt},
        {"no pair", 0, 5, "EXIT", std::nullopt},
        {"the text ends first", 11, 4, "BEGIN", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editpl::findTwin(text, c.line, c.column, c.selection), c.twin);
    }
}

TEST(EditPLLogic, ImportJoinsTheColumnsWithThePrefix)
{
    // The prefix goes before each column name and the results are joined by a comma and a space;
    // an empty prefix leaves the names bare.
    EXPECT_EQ(editpl::importColumns("abc", {"COL1", "COL2"}), "abcCOL1, abcCOL2");
    EXPECT_EQ(editpl::importColumns("", {"COL1"}), "COL1");
}

}  // namespace
