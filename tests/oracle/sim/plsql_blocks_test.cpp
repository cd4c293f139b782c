// Anonymous blocks: the language, bind variables, exceptions and their stacks.
#include "plsqltest.h"

using namespace plsqltest;

namespace {

// One case of the Blocks suite: a label used only in failure messages, the source of an anonymous
// block, and the single text the block must yield.
struct BlockCase {
    const char* name;
    const char* block;
    const char* expected;  // the server output, or the error message
};

// Parameterised fixture over kBlocks; gtest builds one test per entry and hands it over through
// GetParam.
class Blocks : public PlsqlTest, public ::testing::WithParamInterface<BlockCase> {};

// A block that finishes is judged by its DBMS_OUTPUT text and one that fails by its error text, so
// one expected string per case covers both outcomes.
TEST_P(Blocks, RunAsOracleRunsThem)
{
    // Creates and commits the emp rows the cases query: ids 1 to 3, with CIL's sal left NULL so
    // that tests such as sal < k or sal is not null leave that row out.
    ok({"create table emp (id number primary key, name varchar2(20), sal number(8,2))",
        "insert into emp values (1, 'ANA', 100)", "insert into emp values (2, 'BOR', 200)",
        "insert into emp values (3, 'CIL', null)", "commit"});
    const BlockCase& c = GetParam();
    // The test treats the answer "OK" as success and any other answer as the error message, which
    // may carry several lines of ORA- stack.
    const QString r = q(QString::fromUtf8(c.block));
    // Read whether or not the block succeeded; the comparison below picks which of the two texts
    // counts.
    const QString out = output();
    // The label is streamed after the assertion because the suite has no name generator, so the
    // test names themselves carry only an index.
    EXPECT_EQ(r == QLatin1String("OK") ? out : r, QString::fromUtf8(c.expected)) << c.name;
}

// Worked trace of the first case: n sums 1+2+3+4 = 10, the WHILE loop lowers it to 8, and the bare
// LOOP adds 10 until n passes 30, giving 18, 28, 38; the REVERSE loop appends 3, 2 and 1 to a NULL
// s, giving 321. In the split case the positional call sets x to ab and y to >cd; the named call
// with sep ';' then sets x to ef and appends gh to y, so y becomes >cdgh.
const BlockCase kBlocks[] = {
    {"declarations and loops",
     "declare\n  n integer := 0;\n  c constant varchar2(5) := 'ab';\n  s varchar2(100);\nbegin\n"
     "  for i in 1..4 loop n := n + i; end loop;\n  for i in reverse 1..3 loop s := s || i; end loop;\n"
     "  while n > 8 loop n := n - 1; end loop;\n  loop n := n + 10; exit when n > 30; end loop;\n"
     "  dbms_output.put_line(n || ' ' || s || ' ' || c);\nend;",
     "38 321 ab"},
    {"if elsif else and boolean logic",
     "declare b boolean; x number;\nbegin\n  b := null;\n  if b then dbms_output.put_line('t');\n"
     "  elsif not b then dbms_output.put_line('f');\n  else dbms_output.put_line('null');\n  end if;\n"
     "  x := case when 1 = 2 then 1 when 2 = 2 then 2 end;\n  if x = 2 and (b is null or b) then dbms_output.put_line('two'); end if;\nend;",
     "null\ntwo"},
    {"select into, %type and %rowtype",
     "declare\n  v emp.name%type;\n  r emp%rowtype;\nbegin\n  select name into v from emp where id = 2;\n"
     "  select * into r from emp where id = 1;\n  dbms_output.put_line(v || ' ' || r.name || ' ' || r.sal);\nend;",
     "BOR ANA 100"},
    {"cursor with parameters and attributes",
     "declare\n  cursor c(p_min number) is select id, name from emp where id >= p_min order by id;\n"
     "  r c%rowtype;\nbegin\n  open c(2);\n  loop\n    fetch c into r;\n    exit when c%notfound;\n"
     "    dbms_output.put_line(c%rowcount || ':' || r.name);\n  end loop;\n"
     "  if c%isopen then close c; end if;\n  for x in c(3) loop dbms_output.put_line('for ' || x.id); end loop;\n"
     "  for y in (select count(*) n from emp) loop dbms_output.put_line('n ' || y.n); end loop;\nend;",
     "1:BOR\n2:CIL\nfor 3\nn 3"},
    {"dml with variables and SQL%ROWCOUNT",
     "declare k number := 150;\nbegin\n  update emp set sal = sal + 1 where sal < k;\n"
     "  dbms_output.put_line(sql%rowcount || ' ' || case when sql%found then 'found' end);\n"
     "  delete from emp where id = 99;\n  if sql%notfound then dbms_output.put_line('none'); end if;\n"
     "  rollback;\nend;",
     "1 found\nnone"},
    {"local procedure and function with out parameters and defaults",
     "declare\n  procedure split(s varchar2, a out varchar2, b in out varchar2, sep varchar2 default ',') is\n"
     "  begin a := substr(s, 1, instr(s, sep) - 1); b := b || substr(s, instr(s, sep) + 1); end;\n"
     "  function twice(n number) return number is begin return n * 2; end;\n"
     "  x varchar2(10); y varchar2(10) := '>';\nbegin\n  split('ab,cd', x, y);\n"
     "  split(b => y, a => x, s => 'ef;gh', sep => ';');\n  dbms_output.put_line(x || ' ' || y || ' ' || twice(21));\nend;",
     "ef >cdgh 42"},
    {"nested blocks and handled exceptions",
     "declare v number;\nbegin\n  begin\n    select id into v from emp where id > 0;\n"
     "  exception when too_many_rows then dbms_output.put_line('many ' || sqlcode);\n  end;\n"
     "  begin\n    v := 1 / 0;\n  exception when zero_divide then dbms_output.put_line(sqlerrm);\n  end;\n"
     "  begin\n    select id into v from emp where id = 42;\n"
     "  exception when others then dbms_output.put_line(sqlcode || ' ' || sqlerrm);\n  end;\nend;",
     "many -1422\nORA-01476: divisor is equal to zero\n100 ORA-01403: no data found"},
    {"user exceptions, EXCEPTION_INIT and RAISE_APPLICATION_ERROR",
     "declare\n  e exception;\n  busy exception;\n  pragma exception_init(busy, -54);\nbegin\n"
     "  begin raise e; exception when e then dbms_output.put_line('e ' || sqlcode || ' ' || sqlerrm); end;\n"
     "  begin raise_application_error(-20001, 'bad thing');\n"
     "  exception when others then dbms_output.put_line(sqlcode || ' ' || sqlerrm); end;\n"
     "  begin lock table emp in exclusive mode nowait; raise busy;\n"
     "  exception when busy then dbms_output.put_line('busy ' || sqlcode); end;\nend;",
     "e 1 User-Defined Exception\n-20001 ORA-20001: bad thing\nbusy -54"},
    // PLS_INTEGER holds 32 bits: past them ORA-01426, in arithmetic, FOR bounds and the
    // keys of index-by tables; SIMPLE_INTEGER and INTEGER do not overflow there.
    {"PLS_INTEGER overflow",
     "declare n pls_integer := 2147483647; m binary_integer := -2147483648; k simple_integer := 1;\n"
     "  i integer := 2147483647;\n  type t is table of number index by pls_integer; a t;\nbegin\n"
     "  begin n := n + 1; exception when others then dbms_output.put_line('add ' || sqlerrm); end;\n"
     "  begin m := m - 1; exception when others then dbms_output.put_line('sub ' || sqlerrm); end;\n"
     "  begin n := 2147483647 + 1; exception when others then dbms_output.put_line('literal ' || sqlcode); end;\n"
     "  begin for j in 2147483647..2147483648 loop null; end loop;\n"
     "  exception when others then dbms_output.put_line('for ' || sqlcode); end;\n"
     "  begin a(2147483648) := 1; exception when others then dbms_output.put_line('key ' || sqlcode); end;\n"
     "  a(-2147483648) := 1; a(2147483647) := 2;\n"
     "  for j in 2147483646..2147483647 loop k := j; end loop;\n"
     "  i := i + 1;\n"
     "  dbms_output.put_line(n || ' ' || m || ' ' || a.first || ' ' || a.last || ' ' || k || ' ' || i);\nend;",
     "add ORA-01426: numeric overflow\nsub ORA-01426: numeric overflow\nliteral -1426\nfor -1426\nkey -1426\n"
     "2147483647 -2147483648 -2147483648 2147483647 2147483647 2147483648"},
    {"value errors",
     "declare s varchar2(3); n number(3);\nbegin\n  begin s := 'abcd'; exception when value_error then dbms_output.put_line(sqlerrm); end;\n"
     "  begin n := 'x'; exception when value_error then dbms_output.put_line(sqlerrm); end;\n"
     "  begin n := 12345; exception when others then dbms_output.put_line(sqlerrm); end;\nend;",
     "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"
     "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\n"
     "ORA-06502: PL/SQL: numeric or value error: number precision too large"},
    {"execute immediate with using and into",
     "declare n number; v varchar2(20);\nbegin\n"
     "  execute immediate 'create table tmp_x (a number)';\n"
     "  execute immediate 'insert into tmp_x values (:1)' using 7;\n"
     "  execute immediate 'select count(*), max(a) from tmp_x where a > :lo' into n, v using 0;\n"
     "  dbms_output.put_line(n || ' ' || v || ' ' || sql%rowcount);\nend;",
     "1 7 1"},
    {"records and index-by tables",
     "declare\n  type pair is record (a number, b varchar2(10));\n  type list is table of varchar2(10) index by binary_integer;\n"
     "  p pair; l list;\nbegin\n  p.a := 1; p.b := 'x';\n  l(3) := 'c'; l(1) := 'a';\n"
     "  dbms_output.put_line(p.a || p.b || ' ' || l.count || ' ' || l.first || l(l.first) || ' ' || l.last);\nend;",
     "1x 2 1a 3"},
    {"unhandled error names the line",
     "declare v number;\nbegin\n  v := 1;\n  select id into v from emp where id = 42;\nend;",
     "ORA-01403: no data found\nORA-06512: at line 4"},
    {"unhandled user exception",
     "declare e exception;\nbegin\n  raise e;\nend;",
     "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 3"},
    {"error stack through local procedures",
     "declare\n  procedure inner is\n  begin\n    raise_application_error(-20002, 'deep');\n  end;\n"
     "  procedure outer is begin inner; end;\nbegin\n  outer;\nend;",
     "ORA-20002: deep\nORA-06512: at line 4\nORA-06512: at line 6\nORA-06512: at line 8"},
    {"re-raise starts the stack at the handler",
     "begin\n  begin\n    raise no_data_found;\n  exception when others then\n    dbms_output.put_line('seen');\n"
     "    raise;\n  end;\nend;",
     "ORA-01403: no data found\nORA-06512: at line 6"},
    {"regular expressions and EXTRACT in PL/SQL",
     "declare s varchar2(20) := 'abc123'; d date := date '2020-05-01'; b boolean;\nbegin\n"
     "  if regexp_like(s, '[0-9]$') then dbms_output.put_line('digits'); end if;\n"
     "  if not regexp_like(s, '^A', 'i') then dbms_output.put_line('wrong'); end if;\n"
     "  b := regexp_like(null, 'a');\n  if b is null then dbms_output.put_line('unknown'); end if;\n"
     "  dbms_output.put_line(regexp_instr(s, '[0-9]') || ' ' || regexp_replace(s, '[0-9]', '#') || ' '\n"
     "    || regexp_substr(s, '[a-z]+') || ' ' || extract(month from d) || ' ' || extract(year from d));\nend;",
     "digits\nunknown\n4 abc### abc 5 2020"},
    {"SELECT BULK COLLECT INTO tables of numbers and of records",
     "declare type nums is table of number index by pls_integer; type recs is table of emp%rowtype index by pls_integer;\n"
     "  n nums; r recs;\nbegin\n  select id bulk collect into n from emp order by id desc;\n"
     "  select * bulk collect into r from emp where sal is not null order by id;\n"
     "  dbms_output.put_line(n.count || ' ' || n(1) || n(3) || ' ' || r.count || ' ' || r(2).name || ' ' || sql%rowcount);\n"
     "  select id bulk collect into n from emp where id > 10;\n  dbms_output.put_line(n.count || ' ' || sql%rowcount);\nend;",
     "3 31 2 BOR 2\n0 0"},
    {"SELECT BULK COLLECT takes as many columns as the element has",
     "declare type nums is table of number index by pls_integer; n nums;\nbegin\n"
     "  select id, name bulk collect into n from emp;\nend;",
     "ORA-06550: line 3, column 37:\nPL/SQL: ORA-00913: too many values\nORA-06550: line 3, column 3:\n"
     "PL/SQL: SQL Statement ignored"},
};

// In the BULK COLLECT case, ids ordered descending make n(1) 3 and n(3) 1, printed together as 31;
// only ANA and BOR have a sal, so r holds 2 rows and SQL%ROWCOUNT is 2, and a query with no rows
// leaves both at 0. In the stack case the three ORA-06512 lines are the raise_application_error in
// inner, the call of inner in outer, and the call of outer.
INSTANTIATE_TEST_SUITE_P(Plsql, Blocks, ::testing::ValuesIn(kBlocks));

// Plain fixture for checks that need binds, a second session or the separate fields of an error
// rather than a table of cases.
class BlockTest : public PlsqlTest {};

TEST_F(BlockTest, CompileErrorsComeAsOra06550WithTheirPlace)
{
    const ora::OracleError e = failure(QStringLiteral("begin\n  x := 1;\nend;"));
    // The code is that of the outer ORA-06550 wrapping the compiler's messages, not the PLS number
    // inside it.
    EXPECT_EQ(e.code(), 6550);
    EXPECT_EQ(e.message(), QStringLiteral("ORA-06550: line 2, column 3:\nPLS-00201: identifier 'X' must be declared\n"
                                          "ORA-06550: line 2, column 3:\nPL/SQL: Statement ignored"));
    // line and position must agree with the first place named in the message text.
    EXPECT_EQ(e.line(), 2);
    EXPECT_EQ(e.position(), 3);

    // For an unknown table inside embedded SQL the first place, column 31, is where no_such
    // begins, and the second, column 3, is the start of the SELECT statement.
    const ora::OracleError sql = failure(QStringLiteral("declare n number;\nbegin\n  select count(*) into n from no_such;\nend;"));
    EXPECT_EQ(sql.message(), QStringLiteral("ORA-06550: line 3, column 31:\nPL/SQL: ORA-00942: table or view does not exist\n"
                                            "ORA-06550: line 3, column 3:\nPL/SQL: SQL Statement ignored"));

    const ora::OracleError syntax = failure(QStringLiteral("begin\n  null\nend;"));
    EXPECT_EQ(syntax.line(), 3);
    // Only the start is compared, so the list of expected symbols that follows is free to vary;
    // the full message is printed when the check fails.
    EXPECT_TRUE(syntax.message().startsWith(
        QStringLiteral("ORA-06550: line 3, column 1:\nPLS-00103: Encountered the symbol \"END\" when expecting one of the following:")))
        << syntax.message().toStdString();
}

TEST_F(BlockTest, BindsGoOutAndInOutKeepTheirValueWhenLeftAlone)
{
    // n is Out with no starting value and must come back 42; keep is InOut but never assigned, so
    // it must still be kept; add reads 41 and writes 42.
    std::vector<ora::Bind> binds{bind("n", ora::Type::Number, ora::BindDirection::Out),
                                 bind("keep", ora::Type::Varchar2, ora::BindDirection::InOut, ora::Value::text("kept")),
                                 bind("add", ora::Type::Number, ora::BindDirection::InOut, ora::Value::integer(41))};
    // :add is read and written in the same statement, so its In value must be in place before the
    // assignment stores the new one.
    EXPECT_EQ(q(QStringLiteral("begin :n := 6 * 7; :add := :add + 1; end;"), binds), QStringLiteral("OK"));
    EXPECT_EQ(binds[0].value, ora::Value::integer(42));
    EXPECT_EQ(binds[1].value, ora::Value::text("kept"));
    EXPECT_EQ(binds[2].value, ora::Value::integer(42));

    // SELECT ... INTO a bind and a bind read inside SQL.
    std::vector<ora::Bind> more{bind("d", ora::Type::Varchar2, ora::BindDirection::Out),
                                bind("x", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("X"))};
    // The single row of dual is returned only when its dummy equals :x, so the Out bind d receives
    // X back through SELECT ... INTO.
    EXPECT_EQ(q(QStringLiteral("begin select dummy into :d from dual where dummy = :x; end;"), more), QStringLiteral("OK"));
    EXPECT_EQ(more[0].value, ora::Value::text("X"));
}

TEST_F(BlockTest, StringBindsLongerThan4000Characters)
{
    // 10000 characters is far past the 4000-character limit of a SQL VARCHAR2, which is why the
    // bind is declared as Type::Long.
    const QString big(10000, QLatin1Char('z'));
    std::vector<ora::Bind> binds{bind("s", ora::Type::Long, ora::BindDirection::InOut, ora::Value::text(big)),
                                 bind("len", ora::Type::Number, ora::BindDirection::Out)};
    // The block appends one 'y' inside a VARCHAR2(32767) local, so both the length bind and the
    // returned text expect 10000 + 1 = 10001 characters.
    EXPECT_EQ(q(QStringLiteral("declare v varchar2(32767);\nbegin\n  v := :s || 'y';\n  :len := length(v);\n  :s := v;\nend;"), binds),
              QStringLiteral("OK"));
    EXPECT_EQ(binds[1].value, ora::Value::integer(10001));
    EXPECT_EQ(binds[0].value.asText().size(), 10001);
}

TEST_F(BlockTest, RefCursorOutBindIsFetchedByTheClient)
{
    ok({"create table t (a number, b varchar2(5))", "insert into t values (1, 'one')", "insert into t values (2, 'two')"});
    // c is an Out bind of cursor type with no value of its own; the block opens it, and the
    // query's rows are then pulled by the client, not by PL/SQL.
    std::vector<ora::Bind> binds{bind("c", ora::Type::Cursor, ora::BindDirection::Out),
                                 bind("min", ora::Type::Number, ora::BindDirection::In, ora::Value::integer(1))};
    EXPECT_EQ(q(QStringLiteral("begin open :c for select a, b from t where a >= :min order by a; end;"), binds), QStringLiteral("OK"));
    // The cursor must be non-null before its columns are read, hence the ASSERT rather than
    // EXPECT.
    std::shared_ptr<ora::BackendCursor> c = binds[0].value.asCursor();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->columns().size(), 2u);
    // Column names come back upper-case, as Oracle reports unquoted identifiers.
    EXPECT_EQ(c->columns()[1].name, QStringLiteral("B"));
    std::vector<ora::Row> rows;
    // fetch is called with a batch size of 10 until it returns false; afterwards the test expects
    // rows to hold both rows of t in order of a.
    while (c->fetch(10, rows)) {
    }
    ASSERT_EQ(rows.size(), 2u);
    // rows[1][1] is column b of the row with a = 2.
    EXPECT_EQ(rows[1][1], ora::Value::text("two"));
}

TEST_F(BlockTest, AFailingStatementUndoesOnlyItsOwnWork)
{
    ok({"create table t (a number primary key)"});
    // The second insert of 1 breaks the primary key; only that statement is undone and the handler
    // swallows the error, so rows 1 and 2 both stay.
    EXPECT_EQ(q(QStringLiteral("begin\n  insert into t values (1);\n  begin insert into t values (1); exception when others then null; end;\n"
                               "  insert into t values (2);\nend;")),
              QStringLiteral("OK"));
    // Two rows prove that the failed insert did not roll back the first insert nor stop the third.
    EXPECT_EQ(q(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    EXPECT_TRUE(s->inTransaction());
}

TEST_F(BlockTest, CommitAndRollbackInsideBlocks)
{
    ok({"create table t (a number)"});
    // The commit makes row 1 durable, and the later rollback undoes only row 2, which was inserted
    // after it.
    EXPECT_EQ(q(QStringLiteral("begin insert into t values (1); commit; insert into t values (2); rollback; end;")), QStringLiteral("OK"));
    // A second session sees only committed data, so it must find row 1 alone.
    auto other = logon();
    EXPECT_EQ(run(*other, QStringLiteral("select a from t")), QStringLiteral("1"));
}

TEST_F(BlockTest, ForUpdateCursorWithWhereCurrentOf)
{
    ok({"create table t (a number, b varchar2(5))", "insert into t values (1, 'x')", "insert into t values (2, 'y')"});
    // The first loop updates the row last fetched when a = 2, the second deletes the row last
    // fetched when a = 1; WHERE CURRENT OF needs the cursor's FOR UPDATE.
    EXPECT_EQ(q(QStringLiteral("declare cursor c is select * from t for update;\nbegin\n  for r in c loop\n"
                               "    if r.a = 2 then update t set b = 'z' where current of c; end if;\n  end loop;\n"
                               "  for r in c loop if r.a = 1 then delete t where current of c; end if; end loop;\nend;")),
              QStringLiteral("OK"));
    // The only row left is the one with a = 2, its b changed to z.
    EXPECT_EQ(q(QStringLiteral("select a, b from t")), QStringLiteral("2|z"));
}

TEST_F(BlockTest, DbmsOutputPackage)
{
    // put adds to the current line without ending it and new_line ends it; put_line(42) prints the
    // number as text, and put_line(null) writes an empty line.
    EXPECT_EQ(q(QStringLiteral("begin dbms_output.put('a'); dbms_output.put('b'); dbms_output.new_line; "
                               "dbms_output.put_line(42); dbms_output.put_line(null); end;")),
              QStringLiteral("OK"));
    // Three lines, ab, 42 and the empty one, hence the trailing newline.
    EXPECT_EQ(output(), QStringLiteral("ab\n42\n"));
    // l and st receive the line and status from get_line; n returns how many lines get_lines
    // delivered.
    std::vector<ora::Bind> binds{bind("l", ora::Type::Varchar2, ora::BindDirection::Out),
                                 bind("st", ora::Type::Number, ora::BindDirection::Out),
                                 bind("n", ora::Type::Number, ora::BindDirection::Out)};
    // get_line takes the first buffered line, one; get_lines asks for up to 5 but only two and
    // three remain, so n comes back 2 and lines(2) is three.
    EXPECT_EQ(q(QStringLiteral("declare lines dbms_output.chararr; n integer := 5;\nbegin\n"
                               "  dbms_output.put_line('one'); dbms_output.put_line('two'); dbms_output.put_line('three');\n"
                               "  dbms_output.get_line(:l, :st);\n  dbms_output.get_lines(lines, n);\n  :n := n;\n"
                               "  dbms_output.put_line(lines(2));\nend;"),
                binds),
              QStringLiteral("OK"));
    // A status of 0 means get_line did return a line.
    EXPECT_EQ(binds[0].value, ora::Value::text("one"));
    EXPECT_EQ(binds[1].value, ora::Value::integer(0));
    EXPECT_EQ(binds[2].value, ora::Value::integer(2));
    // Lines read by get_line and get_lines leave the buffer, so only the line written after them,
    // three, is left.
    EXPECT_EQ(output(), QStringLiteral("three"));
    // Disabled: nothing is kept.
    EXPECT_EQ(q(QStringLiteral("begin dbms_output.disable; dbms_output.put_line('lost'); dbms_output.enable; end;")), QStringLiteral("OK"));
    // Between disable and enable put_line keeps nothing, and enable does not bring back the lost
    // line.
    EXPECT_EQ(output(), QString());
}

}  // namespace
