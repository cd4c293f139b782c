// FORALL: one INSERT, UPDATE, DELETE, MERGE or EXECUTE IMMEDIATE for each index of a range
// or a collection, with the rows of each (SQL%BULK_ROWCOUNT) and the errors kept under SAVE
// EXCEPTIONS; and the elements of collections inside the SQL statements of a block, bound
// by their values.
#include "plsqltest.h"

using namespace plsqltest;

namespace {

// Runs each ForallCase's body inside one fixed PL/SQL block against a fresh emp table of three
// rows (ids 1 to 3, sal null) and compares the block's outcome with the expected text. check()
// creates and commits the table, then places the body after a declaration section that supplies
// the collections ids and x, the string s, the record r, the exception dml_errors tied to -24381,
// and the helpers p and show. RecordDml reuses the same check() with its own cases, and the name
// field names each generated test and labels its failure.
struct ForallCase {
    const char* name;
    const char* body;      // statements of a block (from line 10) over the table emp
    const char* expected;  // the server output, or the error message
};

// Lets gtest print a case by its name alone instead of dumping the struct's bytes.
void PrintTo(const ForallCase& c, std::ostream* os) { *os << c.name; }

// The fixture adds only check(); gtest hands each ForallCase to it through GetParam().
class Forall : public PlsqlTest, public ::testing::WithParamInterface<ForallCase> {
protected:
    void check();
};

// Each case runs once through check(); for instance VALUES OF x with x(5) = 3 and x(9) = 1 runs
// the statement for ids(3) and then ids(1), and without SAVE EXCEPTIONS ids 4, 1, 5 insert 4, fail
// on 1 and never reach 5.
TEST_P(Forall, RunsAsOracleRunsIt) { check(); }

void Forall::check()
{
    // The table is created and committed before the block, so every case starts from the same
    // three rows and a rollback inside a body cannot remove them.
    ok({"create table emp (id number primary key, name varchar2(20), sal number)", "insert into emp values (1, 'ANA', null)",
        "insert into emp values (2, 'BOR', null)", "insert into emp values (3, 'CIL', null)", "commit"});
    const ForallCase& c = GetParam();
    const QString block = QStringLiteral(
                              "declare\n"
                              "  type nums is table of number;\n"
                              "  type idx is table of number index by pls_integer;\n"
                              "  ids nums := nums(1, 2, 3); x idx; s varchar2(30); r emp%rowtype;\n"
                              "  dml_errors exception;\n"
                              "  pragma exception_init(dml_errors, -24381);\n"
                              "  procedure p(t varchar2) is begin dbms_output.put_line(t); end;\n"
                              "  procedure show is begin for r in (select id, name, sal from emp order by id) loop p(r.id || r.name || r.sal); end loop; end;\n"
                              "begin\n")
                          + QString::fromUtf8(c.body) + QStringLiteral("\nend;");
    // The case name is streamed so a failing comparison says which case it was.
    EXPECT_EQ(outcome(block), QString::fromUtf8(c.expected)) << c.name;
}

// In UpdateCountsTheRowsOfEachIndex, index 1 updates ids 1 to 3, index 2 ids 2 and 3, and index 3
// id 3 only, so SQL%BULK_ROWCOUNT reads 3, 2, 1, SQL%ROWCOUNT their sum 6, and the salaries end at
// 1, 2 and 3. In SaveExceptionsRunsTheRestAndRaises24381, ids 4, 1, 5, 2 insert 4 and 5 while
// indexes 2 and 4 hit the primary key; both errors are kept with code 1, which sqlerrm(-1) turns
// into ORA-00001, and only after the last index does -24381 reach the handler.
INSTANTIATE_TEST_SUITE_P(
    Statements, Forall,
    ::testing::Values(
        ForallCase{"UpdateCountsTheRowsOfEachIndex",
                   "forall i in 1..ids.count update emp set sal = nvl(sal, 0) + 1 where id >= ids(i);\n"
                   "p(sql%rowcount || ' ' || sql%bulk_rowcount(1) || sql%bulk_rowcount(2) || sql%bulk_rowcount(3));\nshow;",
                   "6 321\n1ANA1\n2BOR2\n3CIL3"},
        ForallCase{"InsertsTheElements",
                   "forall i in ids.first..ids.last insert into emp (id, name) values (ids(i) + 10, 'N' || ids(i));\n"
                   "p(sql%rowcount);\ndelete from emp where id < 10;\nshow;",
                   "3\n11N1\n12N2\n13N3"},
        ForallCase{"IndicesOfSkipsDeletedElements",
                   "ids.delete(2);\nforall i in indices of ids delete from emp where id = ids(i);\n"
                   "p(sql%rowcount || ' ' || sql%bulk_rowcount(3));\nshow;",
                   "2 1\n2BOR"},
        ForallCase{"IndicesOfBetween",
                   "forall i in indices of ids between 2 and 5 update emp set name = 'U' || i where id = ids(i);\nshow;",
                   "1ANA\n2U2\n3U3"},
        ForallCase{"ValuesOfTakesTheIndexesFromTheElements",
                   "x(5) := 3; x(9) := 1;\nforall i in values of x delete from emp where id = ids(i);\n"
                   "p(sql%rowcount || ' ' || sql%bulk_rowcount(3) || sql%bulk_rowcount(1));\nshow;",
                   "2 11\n2BOR"},
        ForallCase{"SaveExceptionsRunsTheRestAndRaises24381",
                   "ids := nums(4, 1, 5, 2);\nbegin\n"
                   "  forall i in 1..ids.count save exceptions insert into emp (id) values (ids(i));\n"
                   "exception when dml_errors then\n  p(sql%bulk_exceptions.count);\n"
                   "  for j in 1..sql%bulk_exceptions.count loop\n"
                   "    p(sql%bulk_exceptions(j).error_index || ' ' || sql%bulk_exceptions(j).error_code || ' ' || sqlerrm(-sql%bulk_exceptions(j).error_code));\n"
                   "  end loop;\nend;\nshow;",
                   "2\n2 1 ORA-00001: unique constraint (.) violated\n4 1 ORA-00001: unique constraint (.) violated\n"
                   "1ANA\n2BOR\n3CIL\n4\n5"},
        ForallCase{"UnhandledBulkErrors", "ids := nums(4, 1);\nforall i in 1..2 save exceptions insert into emp (id) values (ids(i));",
                   "ORA-24381: error(s) in array DML\nORA-06512: at line 11"},
        ForallCase{"WithoutSaveExceptionsTheFirstErrorEndsIt",
                   "ids := nums(4, 1, 5);\nbegin\n  forall i in 1..3 insert into emp (id) values (ids(i));\n"
                   "exception when dup_val_on_index then p('dup ' || sql%bulk_rowcount(1));\nend;\nshow;",
                   "dup 1\n1ANA\n2BOR\n3CIL\n4"},
        ForallCase{"ElementsInsideSqlAreTheirValues",
                   "update emp set name = 'X' || ids(2) where id = ids(3);\nselect name into s from emp where id = ids(3);\n"
                   "p(sql%rowcount || s);\ndelete from emp where id in (select ids(1) from dual);\nshow;",
                   "1X2\n2BOR\n3X2"},
        ForallCase{"FieldsOfRecordElements",
                   "declare type emps is table of emp%rowtype; e emps; begin\n"
                   "  select * bulk collect into e from emp order by id;\n"
                   "  forall i in 1..e.count update emp set sal = e(i).id * 10, name = lower(e(i).name) where id = e(i).id;\nend;\nshow;",
                   "1ana10\n2bor20\n3cil30"},
        ForallCase{"ExecuteImmediateRunsForEachIndex",
                   "forall i in 1..ids.count execute immediate 'update emp set sal = nvl(sal, 0) + 1 where id >= :1' using ids(i);\n"
                   "p(sql%rowcount || ' ' || sql%bulk_rowcount(1) || sql%bulk_rowcount(2) || sql%bulk_rowcount(3));\nshow;",
                   "6 321\n1ANA1\n2BOR2\n3CIL3"},
        ForallCase{"ExecuteImmediateSavesExceptions",
                   "ids := nums(4, 1, 5);\nbegin\n"
                   "  forall i in 1..ids.count save exceptions execute immediate 'insert into emp (id) values (:x)' using ids(i);\n"
                   "exception when dml_errors then\n"
                   "  p(sql%bulk_exceptions.count || ' ' || sql%bulk_exceptions(1).error_index || ' ' || sql%bulk_exceptions(1).error_code);\n"
                   "end;\nshow;",
                   "1 2 1\n1ANA\n2BOR\n3CIL\n4\n5"},
        ForallCase{"ExecuteImmediateEndsAtTheFirstError",
                   "ids := nums(5, 0, 2);\nbegin\n  forall i in 1..3 execute immediate 'insert into emp (id) values (100 / :1)' using ids(i);\n"
                   "exception when zero_divide then p('stop ' || sql%bulk_rowcount(1));\nend;\nshow;",
                   "stop 1\n1ANA\n2BOR\n3CIL\n20"},
        ForallCase{"ExecuteImmediateUnhandled",
                   "ids := nums(5, 0);\nforall i in 1..2 execute immediate 'insert into emp (id) values (100 / :1)' using ids(i);",
                   "ORA-01476: divisor is equal to zero\nORA-06512: at line 11"},
        ForallCase{"AnEmptyRangeRunsNothing", "forall i in 1..0 delete from emp;\np(sql%rowcount);\nshow;", "0\n1ANA\n2BOR\n3CIL"}),
    [](const ::testing::TestParamInfo<ForallCase>& i) { return std::string(i.param.name); });

// INSERT ... VALUES r and UPDATE ... SET ROW = r: a record's fields are the values of
// the table's columns in their order.
class RecordDml : public Forall {};

// RecordDml inherits Forall's check(), so its bodies see the same declarations, where r is an
// emp%rowtype record and s a varchar2 scalar.
TEST_P(RecordDml, RunsAsOracleRunsIt) { check(); }

INSTANTIATE_TEST_SUITE_P(
    Statements, RecordDml,
    ::testing::Values(
        ForallCase{"InsertValuesARecord", "r.id := 4; r.name := 'DAN';\ninsert into emp values r;\np(sql%rowcount);\nshow;",
                   "1\n1ANA\n2BOR\n3CIL\n4DAN"},
        ForallCase{"UpdateSetRow",
                   "select * into r from emp where id = 2;\nr.name := 'NEW'; r.sal := 7;\nupdate emp set row = r where id = r.id;\n"
                   "p(sql%rowcount);\nshow;",
                   "1\n1ANA\n2NEW7\n3CIL"},
        ForallCase{"ForallInsertsRecordElements",
                   "declare type emps is table of emp%rowtype; e emps; begin\n"
                   "  select id + 10, name, id bulk collect into e from emp;\n"
                   "  forall i in 1..e.count insert into emp values e(i);\n"
                   "  for i in 1..e.count loop e(i).name := lower(e(i).name); end loop;\n"
                   "  forall i in 1..e.count update emp set row = e(i) where id = e(i).id;\nend;\nshow;",
                   "1ANA\n2BOR\n3CIL\n11ana1\n12bor2\n13cil3"},
        ForallCase{"ARecordOfTooFewFields",
                   "declare type pair is record (a number, b varchar2(5)); v pair; begin\n  insert into emp values v;\nend;",
                   "ORA-06550: line 11, column 3:\nPL/SQL: ORA-00947: not enough values\n"
                   "ORA-06550: line 11, column 3:\nPL/SQL: SQL Statement ignored"},
        ForallCase{"SetRowOfTooFewFields",
                   "declare type pair is record (a number, b varchar2(5)); v pair; begin\n  update emp set row = v;\nend;",
                   "ORA-06550: line 11, column 3:\nPL/SQL: ORA-00947: not enough values\n"
                   "ORA-06550: line 11, column 3:\nPL/SQL: SQL Statement ignored"},
        ForallCase{"ValuesOfAScalar", "insert into emp values s;",
                   "ORA-06550: line 10, column 24:\nPLS-00382: expression is of wrong type\n"
                   "ORA-06550: line 10, column 1:\nPL/SQL: Statement ignored"}),
    [](const ::testing::TestParamInfo<ForallCase>& i) { return std::string(i.param.name); });

}  // namespace
