// Erroneous statements give Oracle's code at the line and column Oracle reports.
#include "sqltest.h"

using namespace sqltest;

TEST(ParseErrors, CodeAndPlace)
{
    struct Case {
        const char* text;
        int code;
        int line, column;
    };
    const Case cases[] = {
        // A SQL statement ends without ";": the ";" is an invalid character.
        {"select * from dual;", 911, 1, 19},
        {"select * from t where a = 1;", 911, 1, 28},
        {"create table t (a number);", 911, 1, 26},
        {"select 1;", 911, 1, 9},
        {"select 5 % 2 from dual", 911, 1, 10},
        {"selec 1 from dual", 900, 1, 1},
        {"", 900, 1, 1},
        {"-- only a comment", 900, 1, 18},
        {"select 1 dual", 923, 1, 14},
        {"select a b c from t", 923, 1, 12},
        {"select *, a from t", 923, 1, 9},
        {"select a = 1 from t", 923, 1, 10},
        {"select from dual", 936, 1, 8},
        {"select a, * from t", 936, 1, 11},
        {"select * from t where", 936, 1, 22},
        {"select a,\n  b\n  from t\n where x = = 1", 936, 4, 12},
        {"select (1 from dual", 907, 1, 11},
        {"select (a = 1) from t", 907, 1, 11},
        {"select count(* from t", 907, 1, 16},
        {"select nvl(a, b from t", 907, 1, 17},
        {"select 'abc from dual", 1756, 1, 8},
        {"select * from", 903, 1, 14},
        {"select * from where", 903, 1, 15},
        {"select * from t where a", 920, 1, 24},
        {"select * from t where a not b", 920, 1, 29},
        {"select case when a then 1 end from t", 920, 1, 20},
        {"select * from t where a is 1", 908, 1, 28},
        {"select * from t where a in 1", 906, 1, 28},
        {"select * from t where a = 1 b", 933, 1, 29},
        {"select * from dual x y", 933, 1, 22},
        {"select * from t order a", 924, 1, 23},
        {"select a from t group a", 924, 1, 23},
        {"select * from t where a between 1 or 2", 905, 1, 35},
        {"insert t values (1)", 925, 1, 8},
        {"insert into t values (1", 907, 1, 24},
        {"insert into t (a) valuez (1)", 926, 1, 19},
        {"update t a = 1", 971, 1, 12},
        {"update t set a 1", 927, 1, 16},
        {"delete from", 903, 1, 12},
        {"create tabl t (a number)", 901, 1, 8},
        {"create or replace table t (a number)", 922, 1, 19},
        {"create table t (a numbr)", 902, 1, 19},
        {"create table t (a, b)", 902, 1, 18},
        {"create table t (a varchar2)", 906, 1, 27},
        {"create table t (a number", 907, 1, 25},
        {"create table t (a number) foo", 922, 1, 27},
        {"create table t (select number)", 904, 1, 17},
        {"create table select (a number)", 903, 1, 14},
        {"create index i t (a)", 969, 1, 16},
        {"create view v as 1", 928, 1, 18},
        {"alter tabel t add a number", 940, 1, 7},
        {"alter session set nls_date_format 'x'", 927, 1, 35},
        {"drop tabel t", 950, 1, 6},
        {"grant to scott", 990, 1, 7},
        {"grant select to scott", 990, 1, 7},
        {"grant dba scott", 905, 1, 16},
        {"lock table t in exclusive", 905, 1, 26},
        {"comment on table t 'x'", 905, 1, 20},
        {"comment table t is 'x'", 969, 1, 9},
        {"truncate t", 3290, 1, 10},
    };
    for (const Case& c : cases) {
        auto e = statementError(c.text);
        if (!e) {
            ADD_FAILURE() << "no error for " << c.text;
            continue;
        }
        EXPECT_EQ(e->code(), c.code) << c.text << " -> " << e->what();
        EXPECT_EQ(e->line(), c.line) << c.text;
        EXPECT_EQ(e->position(), c.column) << c.text;
    }
}

TEST(ParseErrors, MessagesAreOraclesTexts)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"select * from dual;", "ORA-00911: invalid character"},
        {"selec 1 from dual", "ORA-00900: invalid SQL statement"},
        {"select 1 dual", "ORA-00923: FROM keyword not found where expected"},
        {"select from dual", "ORA-00936: missing expression"},
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        {"create table t (number number)", "ORA-00904: : invalid identifier"},
        {"alter table t foo", "ORA-01735: invalid ALTER TABLE option"},
        {"truncate t", "ORA-03290: Invalid truncate command - missing CLUSTER or TABLE keyword"},
    };
    for (const Case& c : cases) {
        auto e = statementError(c.text);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->message(), c.message) << c.text;
    }
}

TEST(ParseErrors, TheNameThatLooksLikeATableIsTheEnginesBusiness)
{
    EXPECT_FALSE(statementError("SELECT *\nFROM DUA X"));
    EXPECT_FALSE(statementError("select nosuch(1, 2) from nowhere@nolink"));
}

TEST(ParseErrors, PlsqlUnitsAreNotLexedBeyondTheirHeader)
{
    // The body belongs to the PL/SQL compiler: a bad character there is its business.
    EXPECT_FALSE(statementError("create or replace procedure p is begin x := ?; end;"));
    EXPECT_FALSE(statementError("begin x := 'unterminated; end;"));
    // The header is read: an error there is the statement's.
    auto e = statementError("create or replace trigger t before insert ont x begin null; end;");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), 969);
    EXPECT_EQ(e->position(), 43);
}
