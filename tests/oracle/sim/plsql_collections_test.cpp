// Index-by tables (associative arrays): keys in order (numbers as numbers, VARCHAR2 keys
// as text), and the methods that walk, test and delete them.
#include "plsqltest.h"

using namespace plsqltest;

namespace {

// One case shared by both collection suites: a label that also becomes the test name, the
// statements spliced into a fixed block, and the expected outcome.
struct CollectionCase {
    const char* name;
    const char* body;      // statements of a block that declares n (numbers) and s (VARCHAR2 keys)
    const char* expected;  // the server output, or the error message
};

// gtest calls this PrintTo for a CollectionCase parameter, so failure reports show the label
// instead of the raw bytes of the struct.
void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

class IndexByTables : public PlsqlTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(IndexByTables, BehaveAsOracles)
{
    const CollectionCase& c = GetParam();
    // Keys go in out of order, 5, -3, 10, 0 and b, a, C, so the cases prove that FIRST, NEXT and
    // PRIOR follow key order rather than insertion order. steps lets every walk stop after ten
    // turns should NEXT or PRIOR never yield NULL.
    const QString block = QStringLiteral(
                              "declare\n"
                              "  type num_list is table of varchar2(20) index by binary_integer;\n"
                              "  type text_list is table of number index by varchar2(10);\n"
                              "  n num_list; s text_list; i binary_integer; k varchar2(10); steps integer := 0;\n"
                              "  procedure p(x varchar2) is begin dbms_output.put_line(x); end;\n"
                              "begin\n"
                              "  n(5) := 'five'; n(-3) := 'minus three'; n(10) := 'ten'; n(0) := 'zero';\n"
                              "  s('b') := 1; s('a') := 2; s('C') := 3;\n")
                          + QString::fromUtf8(c.body) + QStringLiteral("\nend;");
    // outcome gives one string for a finished block and for a failed one alike, since the expected
    // texts mix printed lines with error stacks.
    EXPECT_EQ(outcome(block), QString::fromUtf8(c.expected)) << c.name;
}

// In TextKeysInTextOrder 'C' sorts before 'a' and 'b', so the walk prints C3, a2, b1; then LAST is
// b, PRIOR('b') is a, and nothing precedes C, giving none. In DeleteOneARangeAndAll, delete(5)
// leaves 3 and NEXT(0) skips to 10, delete(-10, 0) removes -3 and 0, and delete(9, 2) has its low
// bound above its high one and removes nothing, so the count stays 2. The generator turns each
// label into the test name, so labels must stay unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Methods, IndexByTables,
    ::testing::Values(
        CollectionCase{"NextWalksNumbersInOrderAndEnds",
                       "i := n.first;\n"
                       "while i is not null loop p(i || ' ' || n(i)); i := n.next(i); steps := steps + 1; exit when steps > 9; end loop;",
                       "-3 minus three\n0 zero\n5 five\n10 ten"},
        CollectionCase{"PriorWalksBack",
                       "i := n.last;\nwhile i is not null loop p(i); i := n.prior(i); steps := steps + 1; exit when steps > 9; end loop;",
                       "10\n5\n0\n-3"},
        CollectionCase{"TextKeysInTextOrder",
                       "k := s.first;\nwhile k is not null loop p(k || s(k)); k := s.next(k); steps := steps + 1; exit when steps > 9; end loop;\n"
                       "p(s.last || s.prior('b') || nvl(s.prior('C'), 'none'));",
                       "C3\na2\nb1\nbanone"},
        CollectionCase{"NextAndPriorOfAKeyNotThere",
                       "p(n.next(4) || ' ' || n.prior(4) || ' ' || n.next(-100) || ' ' || nvl(to_char(n.next(10)), 'null') || ' '"
                       " || nvl(to_char(n.prior(-3)), 'null') || ' ' || nvl(to_char(n.next(null)), 'null'));",
                       "5 0 -3 null null null"},
        CollectionCase{"ExtremeKeys",
                       "n(2147483647) := 'max'; n(-2147483647) := 'min';\n"
                       "p(n.first || ' ' || n.next(n.first) || ' ' || n.prior(n.last) || ' ' || n.last);",
                       "-2147483647 -3 10 2147483647"},
        CollectionCase{"Exists",
                       "if n.exists(5) then p('5'); end if;\nif not n.exists(6) then p('not 6'); end if;\n"
                       "if not n.exists(null) then p('not null'); end if;\nif s.exists('a') and not s.exists('A') then p('a'); end if;",
                       "5\nnot 6\nnot null\na"},
        CollectionCase{"DeleteOneARangeAndAll",
                       "n.delete(5);\np(n.count || ' ' || n.next(0));\nn.delete(-10, 0);\np(n.count || ' ' || n.first);\n"
                       "n(1) := 'one'; n.delete(9, 2);\np(n.count);\nn.delete;\np(n.count || ' ' || nvl(to_char(n.first), 'empty'));\n"
                       "s.delete('a', 'b');\np(s.count || s.first);",
                       "3 10\n1 10\n2\n0 empty\n1C"},
        CollectionCase{"ADeletedElementIsNoData", "n.delete(5);\np(n(5));", "ORA-01403: no data found\nORA-06512: at line 10"},
        CollectionCase{"UnknownMethod", "p(n.foo);",
                       "ORA-06550: line 9, column 5:\nPLS-00302: component 'FOO' must be declared\n"
                       "ORA-06550: line 9, column 1:\nPL/SQL: Statement ignored"},
        CollectionCase{"MethodWithWrongArguments", "p(n.count(1));",
                       "ORA-06550: line 9, column 3:\nPLS-00306: wrong number or types of arguments in call to 'COUNT'\n"
                       "ORA-06550: line 9, column 1:\nPL/SQL: Statement ignored"},
        CollectionCase{"FunctionMethodAsAStatement", "n.next(1);",
                       "ORA-06550: line 9, column 1:\nPLS-00221: 'NEXT' is not a procedure or is undefined\n"
                       "ORA-06550: line 9, column 1:\nPL/SQL: Statement ignored"}),
    [](const ::testing::TestParamInfo<CollectionCase>& i) { return std::string(i.param.name); });

}  // namespace

// Nested tables and varrays: NULL until constructed, elements numbered from 1 within their
// places (EXTEND, TRIM), a varray within its limit; and BULK COLLECT into collections.
namespace {

// Second suite over the same CollectionCase type, for collections that must be constructed before
// use and whose elements keep numbered places.
class NestedTablesAndVarrays : public PlsqlTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(NestedTablesAndVarrays, BehaveAsOracles)
{
    // This emp has only id and name; its three committed rows feed the BULK COLLECT and cursor
    // cases.
    ok({"create table emp (id number primary key, name varchar2(20))", "insert into emp values (1, 'ANA')",
        "insert into emp values (2, 'BOR')", "insert into emp values (3, 'CIL')", "commit"});
    // v starts as names('a', 'b'), two of its three places in use, so one EXTEND succeeds and the
    // next fails, reported on the fourth body line; n, t and e start NULL, while x is index-by and
    // needs no constructor. SubscriptOutsideLimit uses n(0) because places start at 1, whereas
    // n(2) past a count of 1 is beyond count instead.
    const CollectionCase& c = GetParam();
    // The case's statements start on line 11.
    const QString block = QStringLiteral(
                              "declare\n"
                              "  type nums is table of number;\n"
                              "  type texts is table of varchar2(20);\n"
                              "  type names is varray(3) of varchar2(10);\n"
                              "  type emps is table of emp%rowtype;\n"
                              "  type idx is table of number index by pls_integer;\n"
                              "  n nums; t texts; v names := names('a', 'b'); e emps; x idx; k integer;\n"
                              "  cursor c is select id from emp order by id;\n"
                              "  procedure p(s varchar2) is begin dbms_output.put_line(s); end;\n"
                              "begin\n")
                          + QString::fromUtf8(c.body) + QStringLiteral("\nend;");
    // In ExtendAndTrim, EXTEND(2, 1) appends two copies of element 1, so n(2) and n(3) are both 7
    // and the count is 3; TRIM takes from the end, 3 to 2 and then 2 to 0, leaving FIRST NULL,
    // printed as none.
    EXPECT_EQ(outcome(block), QString::fromUtf8(c.expected)) << c.name;
}

// In DeleteKeepsThePlace, nums(1, 2, 3, 4) less element 2 counts 3, with NEXT(1) = 3 and PRIOR(3)
// = 1; writing n(2) refills the place, count 4; after delete(4), EXTEND adds place 5, so the count
// is 4 and LAST is 5; trim(2) drops places 5 and 4, leaving 3; after deleting all, EXTEND starts
// again at place 1. In FetchBulkCollectLimit the first fetch takes 2 rows with %ROWCOUNT 2, and
// the second takes the last row, with %ROWCOUNT 3 and %NOTFOUND true.
INSTANTIATE_TEST_SUITE_P(
    Collections, NestedTablesAndVarrays,
    ::testing::Values(
        CollectionCase{"ConstructorsGiveElementsFromOne",
                       "n := nums(10, 20, 30);\np(n.count || ' ' || n.first || ' ' || n.last || ' ' || n(2) || ' ' || v.count || v(2) || v.limit);",
                       "3 1 3 20 2b3"},
        CollectionCase{"ANullCollectionExistsNowhere",
                       "if n is null then p('null'); end if;\nif not n.exists(1) then p('no 1'); end if;\n"
                       "n := nums();\nif n is not null then p(n.count || ' ' || nvl(to_char(n.first), 'empty')); end if;",
                       "null\nno 1\n0 empty"},
        CollectionCase{"MethodOfANullCollection", "p(n.count);", "ORA-06531: Reference to uninitialized collection\nORA-06512: at line 11"},
        CollectionCase{"ElementOfANullCollection", "n(1) := 5;", "ORA-06531: Reference to uninitialized collection\nORA-06512: at line 11"},
        CollectionCase{"SubscriptBeyondCount", "n := nums(1);\np(n(2));", "ORA-06533: Subscript beyond count\nORA-06512: at line 12"},
        CollectionCase{"WritingBeyondCount", "n := nums(1);\nn(2) := 2;", "ORA-06533: Subscript beyond count\nORA-06512: at line 12"},
        CollectionCase{"SubscriptOutsideLimit", "n := nums(1);\np(n(0));", "ORA-06532: Subscript outside of limit\nORA-06512: at line 12"},
        CollectionCase{"VarrayExtendsToItsLimitOnly", "v.extend;\nv(3) := 'c';\np(v(3));\nv.extend;",
                       "ORA-06532: Subscript outside of limit\nORA-06512: at line 14"},
        CollectionCase{"VarrayConstructorPastItsLimit", "v := names('a', 'b', 'c', 'd');",
                       "ORA-06532: Subscript outside of limit\nORA-06512: at line 11"},
        CollectionCase{"ExtendAndTrim",
                       "n := nums();\nn.extend;\nn(1) := 7;\nn.extend(2, 1);\np(n.count || ' ' || n(3) || ' ' || nvl(to_char(n(2)), 'null'));\n"
                       "n.trim;\np(n.count || ' ' || n.last);\nn.trim(2);\np(n.count || nvl(to_char(n.first), 'none'));",
                       "3 7 7\n2 2\n0none"},
        CollectionCase{"TrimPastCount", "n := nums(1, 2);\nn.trim(3);", "ORA-06533: Subscript beyond count\nORA-06512: at line 12"},
        CollectionCase{"DeleteKeepsThePlace",
                       "n := nums(1, 2, 3, 4);\nn.delete(2);\np(n.count || ' ' || n.next(1) || ' ' || n.prior(3) || ' ' || n.last);\n"
                       "if not n.exists(2) then p('2 gone'); end if;\nn(2) := 22;\np(n(2) || ' ' || n.count);\n"
                       "n.delete(4);\nn.extend;\np(n.count || ' ' || n.last);\nn.trim(2);\np(n.count || ' ' || n.last);\n"
                       "n.delete;\nn.extend;\np(n.count || ' ' || n.last);",
                       "3 3 1 4\n2 gone\n22 4\n4 5\n3 3\n1 1"},
        CollectionCase{"ADeletedElementIsNoData", "n := nums(1, 2);\nn.delete(1);\np(n(1));",
                       "ORA-01403: no data found\nORA-06512: at line 13"},
        CollectionCase{"AssignmentCopiesAndNullEmpties",
                       "n := nums(1);\ndeclare m nums := n; begin m(1) := 2; p(n(1) || m(1)); end;\nn := null;\n"
                       "if n is null then p('null again'); end if;",
                       "12\nnull again"},
        CollectionCase{"PredefinedExceptions",
                       "begin p(n(1)); exception when collection_is_null then p('is null'); end;\nn := nums();\n"
                       "begin p(n(1)); exception when subscript_beyond_count then p('beyond'); end;\n"
                       "begin p(n(-1)); exception when subscript_outside_limit then p('outside'); end;",
                       "is null\nbeyond\noutside"},
        CollectionCase{"LimitOnlyOfAVarray", "n := nums();\np(nvl(to_char(n.limit), 'none') || ' ' || v.limit);", "none 3"},
        CollectionCase{"TableOfRowtype",
                       "select * bulk collect into e from emp order by id;\np(e.count || e(2).name);\n"
                       "e.extend;\ne(e.last).name := 'NEW';\np(e.count || e(4).name || nvl(to_char(e(4).id), '-'));",
                       "3BOR\n4NEW-"},
        CollectionCase{"BulkCollectIntoACollectionPerColumn",
                       "select id, name bulk collect into n, t from emp order by id desc;\np(n.count || t(1) || n(1) || t(3));",
                       "3CIL3ANA"},
        CollectionCase{"BulkCollectOfNoRowsIsEmpty",
                       "select id bulk collect into n from emp where id < 0;\nif n is not null then p('empty ' || n.count); end if;",
                       "empty 0"},
        CollectionCase{"FetchBulkCollectLimit",
                       "open c;\nloop\n  fetch c bulk collect into n limit 2;\n  p(n.count || ':' || c%rowcount || ':' || n(1));\n"
                       "  exit when c%notfound;\nend loop;\nclose c;",
                       "2:2:1\n1:3:3"},
        CollectionCase{"BulkCollectPastAVarraysLimit", "select name bulk collect into v from emp union all select 'D' from dual;",
                       "ORA-06532: Subscript outside of limit\nORA-06512: at line 11"},
        CollectionCase{"FetchBulkCollectLimitIntoRecords",
                       "declare cursor r is select * from emp order by id; begin\nopen r;\nfetch r bulk collect into e limit 5;\n"
                       "p(e.count || e(3).name);\nclose r;\nend;",
                       "3CIL"},
        CollectionCase{"VarrayDeletesOnlyAll", "v.delete(1);",
                       "ORA-06550: line 11, column 1:\nPLS-00306: wrong number or types of arguments in call to 'DELETE'\n"
                       "ORA-06550: line 11, column 1:\nPL/SQL: Statement ignored"},
        CollectionCase{"AnIndexByTableHasNoExtend", "x.extend;",
                       "ORA-06550: line 11, column 1:\nPLS-00306: wrong number or types of arguments in call to 'EXTEND'\n"
                       "ORA-06550: line 11, column 1:\nPL/SQL: Statement ignored"},
        CollectionCase{"AnIndexByTypeHasNoConstructor", "x := idx(1);",
                       "ORA-06550: line 11, column 6:\nPLS-00222: no function with name 'IDX' exists in this scope\n"
                       "ORA-06550: line 11, column 1:\nPL/SQL: Statement ignored"},
        CollectionCase{"BulkCollectIntoAScalar", "select id, name bulk collect into n, k from emp;",
                       "ORA-06550: line 11, column 38:\nPLS-00497: cannot mix between single row and multi-row (BULK) in INTO list\n"
                       "ORA-06550: line 11, column 1:\nPL/SQL: Statement ignored"}),
    [](const ::testing::TestParamInfo<CollectionCase>& i) { return std::string(i.param.name); });

}  // namespace
