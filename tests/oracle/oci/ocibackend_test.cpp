// The OCI back end against the stand-in client library: what the access layer needs from
// a back end, compared where it matters with the simulated server reached directly.
#include "oracle/oci/ocibackend.h"
#include "oracle/sim/server.h"
#include "oracle/sim/simbackend.h"
#include "support/ocistandin.h"
#include "support/qtprint.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

std::unique_ptr<ora::BackendSession> logOn(ora::Backend& backend, const QString& database,
                                           const QString& user = QStringLiteral("SYSTEM"),
                                           const QString& password = QStringLiteral("MANAGER"),
                                           ora::ConnectMode mode = ora::ConnectMode::Normal)
{
    ora::LogonInfo logon;
    logon.user = user;
    logon.password = password;
    logon.database = database;
    logon.mode = mode;
    return backend.connect(logon);
}

ora::ExecResult run(ora::BackendSession& s, const QString& sql, std::vector<ora::Bind> binds = {})
{
    return s.execute(sql, binds);
}

std::vector<ora::Row> rowsOf(ora::ExecResult r, int fetchSize = 3)
{
    std::vector<ora::Row> rows;
    while (r.cursor->fetch(fetchSize, rows)) {
    }
    return rows;
}

ora::Bind bindOf(const char* name, ora::Type type, ora::BindDirection direction, ora::Value value = {})
{
    ora::Bind b;
    b.name = QString::fromLatin1(name);
    b.type = type;
    b.direction = direction;
    b.value = std::move(value);
    return b;
}

class OciSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::useOciStandin(); }
    void SetUp() override { session = logOn(oci::backend(), QStringLiteral("ORCL")); }

    std::unique_ptr<ora::BackendSession> session;
};

// The simulated server reached directly, for comparison.
std::unique_ptr<ora::BackendSession> direct() { return logOn(sim::backend(), QStringLiteral("sim:memory:ocicompare")); }

const char* const kTypesTable =
    "create table typ_t (n number(8,2), i number(6) not null, f number, v varchar2(20), c char(4), d date, "
    "r raw(8), l long)";
const char* const kTypesRows[] = {
    "insert into typ_t values (12.5, 1, 0.1, 'one', 'A', to_date('2024-02-29 13:14:15', 'YYYY-MM-DD HH24:MI:SS'), "
    "hextoraw('0A0B'), 'long one')",
    "insert into typ_t values (-3, 2, -1e20, null, 'BB', null, null, null)",
    "insert into typ_t values (null, 3, 123456789012, 'čćž', null, to_date('0001-01-01', 'YYYY-MM-DD'), "
    "hextoraw('FF'), null)",
};

}  // namespace

TEST_F(OciSession, LogsOnAsTheUserTheServerNames)
{
    EXPECT_EQ(session->user(), "SYSTEM");
    EXPECT_EQ(session->dateFormat(), "DD-MON-RR");
    auto sys = logOn(oci::backend(), QStringLiteral("ORCL"), QStringLiteral("sys"), QStringLiteral("CHANGE_ON_INSTALL"),
                     ora::ConnectMode::SysDba);
    EXPECT_EQ(sys->user(), "SYS");
    try {
        logOn(oci::backend(), QStringLiteral("ORCL"), QStringLiteral("SYSTEM"), QStringLiteral("wrong"));
        FAIL() << "logged on with a wrong password";
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 1017);
        EXPECT_EQ(e.message(), "ORA-01017: invalid username/password; logon denied");
    }
}

TEST_F(OciSession, ResultsHaveTheColumnsAndValuesOfTheDirectPath)
{
    auto sim = direct();
    for (ora::BackendSession* s : {session.get(), sim.get()}) {
        run(*s, kTypesTable);
        for (const char* row : kTypesRows)
            run(*s, row);
    }
    const QString query = QStringLiteral("select t.*, rowid rid, n * 2 twice, 'x' lit, sysdate - sysdate zero from typ_t t order by i");
    ora::ExecResult viaOci = run(*session, query);
    ora::ExecResult viaSim = run(*sim, query);
    EXPECT_EQ(viaOci.kind, ora::ExecResult::Kind::Query);
    const std::vector<ora::ColumnInfo> a = viaOci.cursor->columns();
    const std::vector<ora::ColumnInfo> b = viaSim.cursor->columns();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(b[i].name.toStdString());
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].precision, b[i].precision);
        EXPECT_EQ(a[i].scale, b[i].scale);
        EXPECT_EQ(a[i].nullable, b[i].nullable);
    }
    // Fetched in arrays smaller than the result.
    const std::vector<ora::Row> ociRows = rowsOf(std::move(viaOci), 2);
    const std::vector<ora::Row> simRows = rowsOf(std::move(viaSim), 2);
    ASSERT_EQ(ociRows.size(), 3u);
    for (size_t r = 0; r < ociRows.size(); ++r)
        for (size_t c = 0; c < a.size(); ++c) {
            if (b[c].name == QLatin1String("RID"))
                continue;  // two databases
            EXPECT_EQ(ociRows[r][c], simRows[r][c]) << "row " << r << " column " << b[c].name.toStdString();
        }
}

TEST_F(OciSession, PackedRowsLoseTheBlanksOfCharColumnsAsked)
{
    run(*session, "create table ch_t (c char(6), v varchar2(6))");
    run(*session, "insert into ch_t values ('ab', 'ab  ')");
    run(*session, "insert into ch_t values (' ', 'x')");
    ora::ExecResult r = run(*session, "select c, v from ch_t order by v");
    ora::PackedRows store;
    std::vector<ora::PackedRows::Handle> handles;
    EXPECT_FALSE(r.cursor->fetchPacked(10, store, handles, {true, false}));
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(store.row(handles[0]), (ora::Row{ora::Value::text("ab"), ora::Value::text("ab  ")}));
    EXPECT_EQ(store.row(handles[1]), (ora::Row{ora::Value(), ora::Value::text("x")}));  // blanks only: NULL
}

TEST_F(OciSession, LongAndLobValuesTravelInPieces)
{
    run(*session, "create table big_t (id number, l long, c clob, b blob)");
    run(*session, "create table big2_t (id number, r long raw)");
    QString text;
    for (int i = 0; text.size() < 200000; ++i)
        text += QStringLiteral("line %1 ščž\n").arg(i);
    QByteArray bytes;
    for (int i = 0; i < 150000; ++i)
        bytes.append(char(i * 7));
    run(*session, "insert into big_t values (1, :l, :c, :b)",
        {bindOf("l", ora::Type::Long, ora::BindDirection::In, ora::Value::text(text)),
         bindOf("c", ora::Type::Clob, ora::BindDirection::In, ora::Value::text(text + "!")),
         bindOf("b", ora::Type::Blob, ora::BindDirection::In, ora::Value::bytes(bytes))});
    run(*session, "insert into big_t values (2, null, null, null)");
    run(*session, "insert into big2_t values (1, :r)",
        {bindOf("r", ora::Type::LongRaw, ora::BindDirection::In, ora::Value::bytes(bytes.left(70000)))});
    ora::ExecResult r = run(*session, "select l, c, b from big_t order by id");
    EXPECT_EQ(r.cursor->columns()[0].type, ora::Type::Long);
    EXPECT_EQ(r.cursor->columns()[1].type, ora::Type::Clob);
    EXPECT_EQ(r.cursor->columns()[2].type, ora::Type::Blob);
    const std::vector<ora::Row> rows = rowsOf(std::move(r));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].asText(), text);
    EXPECT_EQ(rows[0][1].asText(), text + "!");
    EXPECT_EQ(rows[0][2].asBytes(), bytes);
    EXPECT_TRUE(rows[1][0].isNull() && rows[1][1].isNull() && rows[1][2].isNull());
    const std::vector<ora::Row> raw = rowsOf(run(*session, "select r from big2_t"));
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0][0].asBytes(), bytes.left(70000));
}

TEST_F(OciSession, BindsGoInAndComeOutOfPlsql)
{
    std::vector<ora::Bind> binds = {
        bindOf("n", ora::Type::Number, ora::BindDirection::InOut, ora::Value::integer(41)),
        bindOf("s", ora::Type::Varchar2, ora::BindDirection::InOut, ora::Value::text("ab")),
        bindOf("d", ora::Type::Date, ora::BindDirection::Out),
        bindOf("z", ora::Type::Varchar2, ora::BindDirection::Out, ora::Value::text("set before")),
        bindOf("r", ora::Type::Raw, ora::BindDirection::Out),
        bindOf("x", ora::Type::Number, ora::BindDirection::Out),
        bindOf("nothing", ora::Type::Number, ora::BindDirection::In),
    };
    const ora::ExecResult r = session->execute(
        "begin :n := :n + 1; :s := :s || 'c'; :d := to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'); "
        ":z := null; :r := hextoraw('C0FFEE'); :x := nvl(:nothing, 2.5) / 2; end;",
        binds);
    EXPECT_EQ(r.kind, ora::ExecResult::Kind::Plsql);
    EXPECT_EQ(binds[0].value, ora::Value::integer(42));
    EXPECT_EQ(binds[1].value, ora::Value::text("abc"));
    EXPECT_EQ(binds[2].value, ora::Value::date(ora::DateTime::fromParts(2001, 2, 3, 4, 5, 6)));
    EXPECT_TRUE(binds[3].value.isNull());
    EXPECT_EQ(binds[4].value, ora::Value::bytes(QByteArray::fromHex("C0FFEE")));
    EXPECT_EQ(binds[5].value, ora::Value::real(1.25));
}

TEST_F(OciSession, ARefCursorOutBindIsFetchedLikeAQuery)
{
    std::vector<ora::Bind> binds = {bindOf("c", ora::Type::Cursor, ora::BindDirection::Out),
                                    bindOf("lim", ora::Type::Number, ora::BindDirection::In, ora::Value::integer(3))};
    session->execute("begin open :c for select level n, 'row ' || level t from dual connect by level <= :lim; end;", binds);
    const std::shared_ptr<ora::BackendCursor> c = binds[0].value.asCursor();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->columns().size(), 2u);
    EXPECT_EQ(c->columns()[1].name, "T");
    std::vector<ora::Row> rows;
    while (c->fetch(2, rows)) {
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (ora::Row{ora::Value::integer(3), ora::Value::text("row 3")}));
}

TEST_F(OciSession, DmlCountsRowsAndOpensTheTransaction)
{
    run(*session, "create table tx_t (id number)");
    EXPECT_FALSE(session->inTransaction());
    const ora::ExecResult ins = run(*session, "insert into tx_t select level from dual connect by level <= 5");
    EXPECT_EQ(ins.kind, ora::ExecResult::Kind::Dml);
    EXPECT_EQ(ins.rowsProcessed, 5);
    EXPECT_TRUE(session->inTransaction());
    auto other = logOn(oci::backend(), QStringLiteral("ORCL"));
    EXPECT_TRUE(rowsOf(run(*other, "select * from tx_t")).empty());
    session->commit();
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(rowsOf(run(*other, "select * from tx_t")).size(), 5u);
    EXPECT_EQ(run(*session, "delete from tx_t where id > :k", {bindOf("k", ora::Type::Number, ora::BindDirection::In,
                                                                       ora::Value::integer(3))})
                  .rowsProcessed,
              2);
    session->rollback();
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(rowsOf(run(*other, "select * from tx_t")).size(), 5u);
}

TEST_F(OciSession, DmlReturnsValuesIntoItsVariables)
{
    run(*session, "create table ret_t (id number, name varchar2(10))");
    std::vector<ora::Bind> binds = {bindOf("name", ora::Type::Varchar2, ora::BindDirection::In, ora::Value::text("abc")),
                                    bindOf("id", ora::Type::Number, ora::BindDirection::Out),
                                    bindOf("rid", ora::Type::Rowid, ora::BindDirection::Out)};
    EXPECT_EQ(session->execute("insert into ret_t values (7, :name) returning id, rowid into :id, :rid", binds).rowsProcessed, 1);
    EXPECT_EQ(binds[1].value, ora::Value::integer(7));
    EXPECT_EQ(rowsOf(run(*session, "select name from ret_t where rowid = :r",
                         {bindOf("r", ora::Type::Rowid, ora::BindDirection::In, binds[2].value)})),
              (std::vector<ora::Row>{{ora::Value::text("abc")}}));
    std::vector<ora::Bind> none = {bindOf("id", ora::Type::Number, ora::BindDirection::Out, ora::Value::integer(5))};
    EXPECT_EQ(session->execute("update ret_t set id = 8 where id = 0 returning id into :id", none).rowsProcessed, 0);
    EXPECT_TRUE(none[0].value.isNull());
}

TEST_F(OciSession, ArrayDmlOfABlockReportsItsErrors)
{
    run(*session, "create table fa_t (id number primary key)");
    const QString block = QStringLiteral(
        "declare\n  type nums is table of number;\n  ids nums := nums(%1);\n  dml_errors exception;\n"
        "  pragma exception_init(dml_errors, -24381);\nbegin\n"
        "  forall i in 1..ids.count save exceptions insert into fa_t values (ids(i));\n%2end;");
    // Unhandled, the error reaches the client with the line of the FORALL.
    auto sim = direct();
    run(*sim, "create table fa_t (id number primary key)");
    std::optional<ora::OracleError> viaOci, viaSim;
    try {
        run(*session, block.arg(QStringLiteral("1, 2, 1, 3, 2"), QString()));
    } catch (const ora::OracleError& e) {
        viaOci = e;
    }
    try {
        run(*sim, block.arg(QStringLiteral("1, 2, 1, 3, 2"), QString()));
    } catch (const ora::OracleError& e) {
        viaSim = e;
    }
    ASSERT_TRUE(viaOci && viaSim);
    EXPECT_EQ(viaOci->code(), 24381);
    EXPECT_EQ(viaOci->message(), viaSim->message());
    EXPECT_EQ(viaOci->message(), "ORA-24381: error(s) in array DML\nORA-06512: at line 7");
    // Handled, the errors' iterations and codes come out through binds.
    std::vector<ora::Bind> binds = {bindOf("errors", ora::Type::Number, ora::BindDirection::Out),
                                    bindOf("first", ora::Type::Number, ora::BindDirection::Out),
                                    bindOf("code", ora::Type::Number, ora::BindDirection::Out)};
    session->execute(block.arg(QStringLiteral("7, 8, 7"),
                               QStringLiteral("exception when dml_errors then\n  :errors := sql%bulk_exceptions.count;\n"
                                              "  :first := sql%bulk_exceptions(1).error_index;\n"
                                              "  :code := sql%bulk_exceptions(1).error_code;\n")),
                     binds);
    EXPECT_EQ(binds[0].value, ora::Value::integer(1));
    EXPECT_EQ(binds[1].value, ora::Value::integer(3));
    EXPECT_EQ(binds[2].value, ora::Value::integer(1));
    EXPECT_EQ(rowsOf(run(*session, "select id from fa_t order by id")),
              (std::vector<ora::Row>{{ora::Value::integer(7)}, {ora::Value::integer(8)}}));
}

TEST_F(OciSession, ErrorsComeWithTheirPlaceInTheText)
{
    const struct {
        const char* sql;
        int code;
        int line;
        int position;
    } cases[] = {
        {"select *\nfrom no_such_table", 942, 2, 6},
        {"select 'žž' a from no_such_table", 942, 1, 20},
        {"begin\n  x := 1;\nend;", 6550, 2, 3},
        {"select 1/0 from dual", 1476, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto sim = direct();
        std::optional<ora::OracleError> viaOci, viaSim;
        try {
            rowsOf(run(*session, QString::fromUtf8(c.sql)));
        } catch (const ora::OracleError& e) {
            viaOci = e;
        }
        try {
            rowsOf(run(*sim, QString::fromUtf8(c.sql)));
        } catch (const ora::OracleError& e) {
            viaSim = e;
        }
        ASSERT_TRUE(viaOci && viaSim);
        EXPECT_EQ(viaOci->code(), c.code);
        EXPECT_EQ(viaOci->message(), viaSim->message());
        EXPECT_EQ(viaOci->line(), c.line);
        EXPECT_EQ(viaOci->position(), c.position);
    }
    // The session goes on.
    EXPECT_EQ(rowsOf(run(*session, "select 1 from dual")).size(), 1u);
}

TEST_F(OciSession, CompilationErrorsAreSuccessWithInformation)
{
    const ora::ExecResult r = run(*session, "create or replace procedure bad_p is begin x := 1; end;");
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->code(), 24344);
    EXPECT_EQ(r.warning->message(), "ORA-24344: success with compilation error");
}

TEST_F(OciSession, ServerOutputIsReadLineByLine)
{
    EXPECT_FALSE(session->outputLine());  // not enabled: no call
    session->enableOutput(20000);
    run(*session, "begin dbms_output.put_line('first'); dbms_output.put_line(null); dbms_output.put_line('third'); end;");
    EXPECT_EQ(session->outputLine(), QString("first"));
    EXPECT_EQ(session->outputLine(), QString(""));
    EXPECT_EQ(session->outputLine(), QString("third"));
    EXPECT_FALSE(session->outputLine());
    session->disableOutput();
    run(*session, "begin dbms_output.put_line('lost'); end;");
    EXPECT_FALSE(session->outputLine());
}

TEST_F(OciSession, AlterSessionChangesTheDateFormatTheLayerSees)
{
    run(*session, "alter session set nls_date_format = 'YYYY-MM-DD'");
    EXPECT_EQ(session->dateFormat(), "YYYY-MM-DD");
}

TEST_F(OciSession, ABreakEndsALongCallWithinASecondAndTheSessionGoesOn)
{
    std::optional<ora::OracleError> error;
    std::atomic<bool> finished{false};
    QElapsedTimer clock;
    std::thread worker([&] {
        try {
            run(*session, "begin dbms_lock.sleep(30); end;");
        } catch (const ora::OracleError& e) {
            error = e;
        }
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clock.start();
    session->cancel();
    while (!finished && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const qint64 took = clock.elapsed();
    worker.join();
    EXPECT_LT(took, 1000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 1013);
    EXPECT_TRUE(error->message().startsWith("ORA-01013: user requested cancel of current operation")) << error->message().toStdString();
    EXPECT_EQ(rowsOf(run(*session, "select 'on' from dual")), (std::vector<ora::Row>{{ora::Value::text("on")}}));
    session->cancel();  // no call runs: nothing happens
    EXPECT_EQ(rowsOf(run(*session, "select 'still' from dual")).size(), 1u);
}

TEST_F(OciSession, LogoffClosesOpenCursorsAndRollsBack)
{
    run(*session, "create table lo_t (id number)");
    run(*session, "insert into lo_t values (1)");
    ora::ExecResult r = run(*session, "select level from dual connect by level <= 10");
    auto other = logOn(oci::backend(), QStringLiteral("ORCL"));  // keeps the database
    session->logoff();
    std::vector<ora::Row> rows;
    EXPECT_FALSE(r.cursor->fetch(5, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(rowsOf(run(*other, "select * from lo_t")).empty());
    try {
        run(*session, "select 1 from dual");
        FAIL();
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 1012);
    }
}

TEST(OciBaseColumns, PlainColumnsOfTheSelectListNameTheirTable)
{
    auto cols = [](std::initializer_list<const char*> names) {
        std::vector<ora::ColumnInfo> out;
        for (const char* n : names) {
            ora::ColumnInfo c;
            c.name = QString::fromLatin1(n);
            out.push_back(c);
        }
        return out;
    };
    // sql, result columns, the base "TABLE.COLUMN" of each ("" for none).
    const struct {
        const char* sql;
        std::vector<ora::ColumnInfo> columns;
        QStringList bases;
    } cases[] = {
        {"select t.rowid, t.* from acc_t t order by id", cols({"ROWID", "ID", "NAME"}), {"ACC_T.ROWID", "ACC_T.ID", "ACC_T.NAME"}},
        {"select rowid, id, name n, id + 1 nx, user from scott.acc_t", cols({"ROWID", "ID", "N", "NX", "USER"}),
         {"SCOTT.ACC_T.ROWID", "SCOTT.ACC_T.ID", "SCOTT.ACC_T.NAME", "", ""}},
        {"select a.id, b.name, id from t1 a, t2 b", cols({"ID", "NAME", "ID"}), {"T1.ID", "T2.NAME", ""}},
        {"select \"Mixed\", t1.x from t1", cols({"Mixed", "X"}), {"T1.Mixed", "T1.X"}},
        {"select * from t1 union select * from t2", cols({"A"}), {""}},
        {"with w as (select 1 a from dual) select a from w", cols({"A"}), {""}},
        {"select v.a from (select 1 a from dual) v", cols({"A"}), {""}},
        {"select t.*, t.* from t1 t", cols({"A", "A"}), {"", ""}},
        {"select distinct s.nextval, x from seq s, t1", cols({"NEXTVAL", "X"}), {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<ora::ColumnInfo> columns = c.columns;
        oci::inferBaseColumns(QString::fromLatin1(c.sql), columns);
        QStringList got;
        for (const ora::ColumnInfo& col : columns)
            got << (col.baseColumn.isEmpty() ? QString()
                                             : (col.baseOwner.isEmpty() ? QString() : col.baseOwner + '.') + col.baseTable + '.'
                                                   + col.baseColumn);
        EXPECT_EQ(got, c.bases);
    }
}
