// DBMS_SQL, UTL_FILE, DBMS_REPAIR and DBMS_TRANSACTION as the program's blocks call them.
#include "plsqltest.h"

#include "oracle/sim/storage/damage.h"
#include "oracle/sim/server.h"
#include "oracle/sim/simbackend.h"

using namespace plsqltest;

namespace {

// Runs blocks that use DBMS_SQL, DBMS_TRANSACTION, UTL_FILE and DBMS_REPAIR against the simulated
// server and compares what they print or the error they raise. The Packages cases share a table t
// of two committed rows, and each block's dbms_output lines are read back when the block returns
// OK. The PackageTest tests replay longer blocks with binds: a file reader that gathers a file's
// lines into one in-out bind, and a repair sequence run as SYS over a table whose block
// sim::damageTable has damaged.
struct PackageCase {
    const char* name;
    const char* block;
    const char* expected;  // the server output, or the error message
};

class Packages : public PlsqlTest, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(Packages, RunAsOracleRunsThem)
{
    ok({"create table t (id number primary key, name varchar2(20))", "insert into t values (1, 'A')",
        "insert into t values (2, 'B')", "commit"});
    const PackageCase& c = GetParam();
    const QString r = q(QString::fromUtf8(c.block));
    // A block that succeeds returns OK, and then its printed output is compared; otherwise the
    // error text itself is compared.
    EXPECT_EQ(r == QLatin1String("OK") ? output() : r, QString::fromUtf8(c.expected)) << c.name;
}

// In the dbms_sql cases the bind names are given with and without the colon and in either case,
// close_cursor sets the cursor variable to null, and the parse of NO_SUCH fails inside the block,
// which prints -1. The transaction id is null before any change and stays the same while the
// transaction lasts. The utl_file cases read back what was written, with the backslash path naming
// the same directory as /tmp/x, and show that a 1025-character line fails under the default line
// size yet reads whole at 32767.
const PackageCase kPackages[] = {
    {"dbms_sql runs DDL when it parses",
     "declare c integer := dbms_sql.open_cursor;\nbegin\n  dbms_sql.parse(c, 'create table made (x number)', dbms_sql.v7);\n"
     "  dbms_sql.close_cursor(c);\n  dbms_output.put_line(case when c is null then 'closed' end);\n"
     "  for r in (select count(*) n from user_tables where table_name = 'MADE') loop dbms_output.put_line(r.n); end loop;\nend;",
     "closed\n1"},
    {"dbms_sql counts rows as the totals block does",
     "declare\n  procedure count_of(tab varchar2) is\n    c integer; n number;\n  begin\n"
     "    c := dbms_sql.open_cursor;\n    begin\n"
     "      dbms_sql.parse(c, 'select count(*) from ' || tab, dbms_sql.v7);\n"
     "      dbms_sql.define_column(c, 1, n);\n      n := dbms_sql.execute(c);\n"
     "      if dbms_sql.fetch_rows(c) > 0 then dbms_sql.column_value(c, 1, n); end if;\n"
     "    exception when others then n := -1;\n    end;\n    dbms_sql.close_cursor(c);\n"
     "    dbms_output.put_line(tab || ' ' || n);\n  end;\nbegin\n  count_of('T');\n  count_of('NO_SUCH');\nend;",
     "T 2\nNO_SUCH -1"},
    {"dbms_sql binds and reports processed rows",
     "declare c integer := dbms_sql.open_cursor; n integer; v varchar2(20);\nbegin\n"
     "  dbms_sql.parse(c, 'update t set name = :nm where id >= :lo', dbms_sql.native);\n"
     "  dbms_sql.bind_variable(c, ':nm', 'Z'); dbms_sql.bind_variable(c, 'LO', 1);\n"
     "  n := dbms_sql.execute(c);\n  dbms_output.put_line(n);\n"
     "  dbms_sql.parse(c, 'select name from t order by id', dbms_sql.native);\n  n := dbms_sql.execute(c);\n"
     "  while dbms_sql.fetch_rows(c) > 0 loop dbms_sql.column_value(c, 1, v); end loop;\n"
     "  dbms_output.put_line(v);\n"
     "  dbms_output.put_line(case when dbms_sql.is_open(c) then 'open' end);\n  dbms_sql.close_cursor(c);\nend;",
     "2\nZ\nopen"},
    {"dbms_sql on a closed cursor",
     "declare c integer := dbms_sql.open_cursor;\nbegin\n  dbms_sql.close_cursor(c);\n  dbms_sql.parse(1234, 'select 1 from dual', 1);\nend;",
     "ORA-01001: invalid cursor\nORA-06512: at line 4"},
    {"local transaction id",
     "declare a varchar2(30); b varchar2(30);\nbegin\n"
     "  dbms_output.put_line(nvl(dbms_transaction.local_transaction_id, 'none'));\n"
     "  update t set name = name where id = 1;\n  a := dbms_transaction.local_transaction_id;\n"
     "  b := dbms_transaction.local_transaction_id;\n"
     "  dbms_output.put_line(case when a = b and a like '%.%.%' then 'same' end);\n  rollback;\nend;",
     "none\nsame"},
    {"utl_file writes and reads lines",
     "declare f utl_file.file_type; s varchar2(100);\nbegin\n  f := utl_file.fopen('/tmp/x', 'a.txt', 'W');\n"
     "  utl_file.put_line(f, 'one'); utl_file.put(f, 'tw'); utl_file.put(f, 'o'); utl_file.new_line(f);\n"
     "  utl_file.fclose(f);\n  f := utl_file.fopen('/tmp/x', 'a.txt', 'A'); utl_file.put_line(f, 'three'); utl_file.fclose(f);\n"
     "  f := utl_file.fopen('\\tmp\\x', 'a.txt', 'r');\n"
     "  loop\n    begin utl_file.get_line(f, s); exception when no_data_found then exit; end;\n"
     "    dbms_output.put_line(s);\n  end loop;\n"
     "  dbms_output.put_line(case when utl_file.is_open(f) then 'open' end);\n  utl_file.fclose(f);\n"
     "  dbms_output.put_line(case when not utl_file.is_open(f) then 'closed' end);\nend;",
     "one\ntwo\nthree\nopen\nclosed"},
    {"utl_file refuses paths out of its area",
     "declare f utl_file.file_type;\nbegin\n  f := utl_file.fopen('/tmp/../../etc', 'passwd', 'R');\nend;",
     "ORA-29280: invalid directory path\nORA-06512: at line 3"},
    {"utl_file reads a line longer than the line size as an error",
     "declare f utl_file.file_type; s varchar2(4000);\nbegin\n  f := utl_file.fopen('/tmp/x', 'l.txt', 'W', 32767);\n"
     "  utl_file.put_line(f, 'short'); utl_file.put_line(f, rpad('x', 1025, 'x')); utl_file.fclose(f);\n"
     "  f := utl_file.fopen('/tmp/x', 'l.txt', 'R');\n  utl_file.get_line(f, s); dbms_output.put_line(s);\n"
     "  begin utl_file.get_line(f, s); exception when others then dbms_output.put_line(sqlerrm); end;\n"
     "  utl_file.fclose(f);\n  f := utl_file.fopen('/tmp/x', 'l.txt', 'R', 32767);\n"
     "  utl_file.get_line(f, s); utl_file.get_line(f, s); dbms_output.put_line(length(s));\n  utl_file.fclose(f);\nend;",
     "short\nORA-29284: file read error\n1025"},
    {"utl_file refuses a line size beyond 32767",
     "declare f utl_file.file_type;\nbegin\n  f := utl_file.fopen('/tmp/x', 'a.txt', 'W', 32768);\nend;",
     "ORA-29287: invalid maximum line size\nORA-06512: at line 3"},
    {"utl_file on a closed handle", "declare f utl_file.file_type; s varchar2(10);\nbegin\n  utl_file.get_line(f, s);\nend;",
     "ORA-29282: invalid file ID\nORA-06512: at line 3"},
};

// No name generator is given, so gtest numbers these tests; the name field only labels failures.
INSTANTIATE_TEST_SUITE_P(Plsql, Packages, ::testing::ValuesIn(kPackages));

// Fixture without parameters, for the blocks that need binds or a second session.
class PackageTest : public PlsqlTest {};

// The server file reader's block, as the program sends it.
TEST_F(PackageTest, ServerFileReaderBlock)
{
    // The block gathers lines into :retNiz, each preceded by CR LF, and stops before adding a line
    // that would bring the running length to 32000 or more, appending two CR LF and a notice
    // instead; if the file cannot be opened it sets :retNiz to a fixed message and returns.
    const QString block = QStringLiteral(
        "DECLARE\n  niz VARCHAR2(3000);\n  fd UTL_FILE.FILE_TYPE;\n  lnRetNiz PLS_INTEGER:=0;\nBEGIN\n    :retNiz:='';\n"
        "    BEGIN\n        fd:=utl_file.fOpen(:direktorij,:datoteka,'R');\n    EXCEPTION\n      WHEN OTHERS THEN\n"
        "           :retNiz:='NE MOREM ODPRETI DATOTEKE ';\n          utl_file.fclose(fd);\n          RETURN;\n    END;\n \n\n"
        "  LOOP\n    BEGIN\n       UTL_FILE.GET_LINE(fd,niz);\n       IF lnRetNiz+length(niz)>=32000 THEN\n"
        "          :retNiz:=:retNiz || chr(13)  || chr(10) || chr(13)  || chr(10) || 'PREVELIKA DATOTEKA';\n"
        "          EXIT;\n       END if;\n       :retNiz:=:retNiz|| chr(13)  || chr(10) || niz;\n"
        "       lnRetNiz:=length(:retNiz);\n    EXCEPTION\n       WHEN NO_DATA_FOUND THEN     \n          EXIT;\n    END;\n"
        "  END loop;\n  utl_file.fclose(fd);\n  RETURN;\nEND;");
    // Writes three.log with three lines and empty.log with none, so the reader sees both cases.
    ok({"declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', 'three.log', 'W'); "
        "utl_file.put_line(f, 'a'); utl_file.put_line(f, 'bb'); utl_file.put_line(f, 'ccc'); utl_file.fclose(f); "
        "f := utl_file.fopen('/var/log/vlmr', 'empty.log', 'W'); utl_file.fclose(f); end;"});
    // Runs the block on the given directory and file and returns :retNiz, bound as Long and in-out
    // because the block reads it back while appending.
    auto read = [&](const char* dir, const char* file) {
        std::vector<ora::Bind> binds{bind("retNiz", ora::Type::Long, ora::BindDirection::InOut),
                                     bind("direktorij", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text(dir)),
                                     bind("datoteka", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text(file))};
        EXPECT_EQ(q(block, binds), QStringLiteral("OK"));
        return binds[0].value.asText();
    };
    EXPECT_EQ(read("/var/log/vlmr", "three.log"), QStringLiteral("\r\na\r\nbb\r\nccc"));
    EXPECT_EQ(read("/var/log/vlmr", "empty.log"), QString());
    // A missing file and a missing directory both end in the open handler's message.
    EXPECT_EQ(read("/var/log/vlmr", "missing.log"), QStringLiteral("NE MOREM ODPRETI DATOTEKE "));
    EXPECT_EQ(read("/no/such/dir", "three.log"), QStringLiteral("NE MOREM ODPRETI DATOTEKE "));
    // A file too large: the lines that fit, then an empty line and the notice.
    ok({"declare f utl_file.file_type; begin f := utl_file.fopen('/var/log/vlmr', 'big.log', 'W'); "
        "for i in 1..40 loop utl_file.put_line(f, rpad('x', 999, 'x')); end loop; utl_file.fclose(f); end;"});
    const QString big = read("/var/log/vlmr", "big.log");
    EXPECT_TRUE(big.endsWith(QStringLiteral("\r\n\r\nPREVELIKA DATOTEKA")));
    EXPECT_EQ(big.count(QLatin1Char('x')), 31 * 999);
}

// The repair window's DBMS_REPAIR blocks, as SYS, on a table with a damaged block.
TEST_F(PackageTest, RepairOfADamagedTable)
{
    ok({"create table broken (id number primary key, v varchar2(10))",
        "insert into broken select level, 'v' || level from dual connect by level <= 20", "commit"});
    // A separate SYSDBA connection as SYS, from which the repair calls and sys.repair_table are
    // used.
    auto sys = sim::backend().connect({QStringLiteral("SYS"), QStringLiteral("CHANGE_ON_INSTALL"), QStringLiteral("sim:memory"),
                                      ora::ConnectMode::SysDba});
    const QString fix = QStringLiteral(
        "declare v_num_fix int;\nbegin\n  v_num_fix := 0;\n  Dbms_Repair.Fix_Corrupt_Blocks(schema_name => :upor, object_name => :tabela, "
        "object_type => Dbms_Repair.Table_Object, repair_table_name => 'REPAIR_TABLE', fix_count => v_num_fix);\n"
        "  :napak := v_num_fix;\nend;");
    // Returns the fix count as text when the block succeeds, or the error message otherwise, so a
    // single comparison covers both outcomes.
    auto fixCount = [&](ora::BackendSession& s) {
        std::vector<ora::Bind> binds{bind("upor", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("SYSTEM")),
                                     bind("tabela", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("BROKEN")),
                                     bind("napak", ora::Type::Number, ora::BindDirection::Out)};
        const QString r = run(s, fix, &binds);
        return r == QLatin1String("OK") ? QString::number(binds[2].value.asInteger()) : r;
    };
    // Without the admin table the call fails with the server's message.
    EXPECT_TRUE(fixCount(*s).startsWith(QStringLiteral("ORA-00942"))) << fixCount(*s).toStdString();
    // Creates the repair and orphan key admin tables that Fix_Corrupt_Blocks writes to; with them
    // in place the undamaged table reports 0 fixes.
    EXPECT_EQ(run(*sys, QStringLiteral(
                            "BEGIN    Dbms_Repair.Admin_Tables (    table_name => 'REPAIR_TABLE',    table_type => "
                            "Dbms_Repair.Repair_Table,    action => Dbms_Repair.Create_Action,    tablespace => 'USERS');  "
                            "Dbms_Repair.Admin_Tables (    table_name => 'ORPHAN_KEY_TABLE',    table_type => "
                            "Dbms_Repair.Orphan_Table,    action => Dbms_Repair.Create_Action,    tablespace => 'USERS');END;")),
              QStringLiteral("OK"));
    EXPECT_EQ(run(*sys, QStringLiteral("select count(*) from sys.repair_table")), QStringLiteral("0"));
    EXPECT_EQ(fixCount(*sys), QStringLiteral("0"));
    // After the damage a plain count raises ORA-01578, and Fix_Corrupt_Blocks reports one fix.
    sim::damageTable(*sim::Server::find(QStringLiteral("sim:memory")), QStringLiteral("SYSTEM"), QStringLiteral("BROKEN"), 5, 2);
    EXPECT_TRUE(q(QStringLiteral("select count(*) from broken")).startsWith(QStringLiteral("ORA-01578")));
    EXPECT_EQ(fixCount(*sys), QStringLiteral("1"));
    EXPECT_EQ(run(*sys, QStringLiteral("begin Dbms_Repair.Rebuild_Freelists(schema_name => 'SYSTEM', object_name => 'BROKEN', "
                                       "object_type => Dbms_Repair.Table_Object); Dbms_Repair.Skip_Corrupt_Blocks(schema_name => "
                                       "'SYSTEM', object_name => 'BROKEN', object_type => Dbms_Repair.Table_Object, flags => "
                                       "Dbms_Repair.Skip_Flag); end;")),
              QStringLiteral("OK"));
    // With the skip flag set the count reads past the damaged block: 18 of the 20 inserted rows.
    EXPECT_EQ(q(QStringLiteral("select count(*) from broken")), QStringLiteral("18"));
    // An admin table name without the REPAIR_ prefix is refused.
    EXPECT_TRUE(run(*sys, QStringLiteral("begin dbms_repair.admin_tables('MY_TABLE', dbms_repair.repair_table, "
                                         "dbms_repair.create_action); end;"))
                    .startsWith(QStringLiteral("ORA-24129: table name MY_TABLE does not start with REPAIR_ prefix")));
}

}  // namespace
