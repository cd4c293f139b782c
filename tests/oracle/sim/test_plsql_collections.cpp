// Index-by tables (associative arrays): keys in order (numbers as numbers, VARCHAR2 keys
// as text), and the methods that walk, test and delete them.
#include "plsqltest.h"

using namespace plsqltest;

namespace {

struct CollectionCase {
    const char* name;
    const char* body;      // statements of a block that declares n (numbers) and s (VARCHAR2 keys)
    const char* expected;  // the server output, or the error message
};

void PrintTo(const CollectionCase& c, std::ostream* os) { *os << c.name; }

class IndexByTables : public PlsqlTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(IndexByTables, BehaveAsOracles)
{
    const CollectionCase& c = GetParam();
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
    const QString r = q(block);
    EXPECT_EQ(r == QLatin1String("OK") ? output() : r, QString::fromUtf8(c.expected)) << c.name;
}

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
