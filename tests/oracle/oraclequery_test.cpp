/*
 * Tests OracleQuery. The areas covered are SQL held as lines, bind variables matched without case,
 * out and in-out variables, the error's line and position, warnings that do not throw, and a ref
 * cursor out variable opened by an OracleDataSet. lastBinds turns the binds of the last logged
 * statement into "NAME=value" texts: names are upper-cased, null values print as NULL, integers as
 * numbers and everything else as text.
 */
#include "fixture.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "support/qtprint.h"

using fake::Answer;

class OracleQueryTest : public FakeSessionTest {
protected:
    // The binds the fake received with the last statement, as "NAME=value" texts.
    QStringList lastBinds() const
    {
        QStringList out;
        const std::vector<fake::Executed> log = server.log();
        // log.back() needs at least one logged statement, so this is only called after an execute.
        for (const ora::Bind& b : log.back().binds)
            out.append(b.name.toUpper() + '='
                       + (b.value.isNull() ? QStringLiteral("NULL")
                          : b.value.kind() == ora::Value::Kind::Integer ? QString::number(b.value.asInteger())
                                                                         : b.value.asText()));
        return out;
    }
};

TEST_F(OracleQueryTest, SqlIsHeldAsLines)
{
    OracleQuery q(&session);
    // Both CRLF and LF split lines. setSqlLine replaces a line, addSqlLine appends one, and sql()
    // joins the lines with LF.
    q.setSql(QStringLiteral("select *\r\nfrom emp\nwhere 1=1"));
    EXPECT_EQ(q.sqlLines(), (QStringList{"select *", "from emp", "where 1=1"}));
    q.setSqlLine(1, QStringLiteral("from dept"));
    q.addSqlLine(QStringLiteral("order by 1"));
    EXPECT_EQ(q.sql(), QStringLiteral("select *\nfrom dept\nwhere 1=1\norder by 1"));
    // Setting index 5 when the last index is 3 pads index 4 with an empty line, giving 6 lines.
    // Reading past the end gives an empty string.
    q.setSqlLine(5, QStringLiteral("-- end"));  // fills the missing line
    EXPECT_EQ(q.sqlLineCount(), 6);
    EXPECT_EQ(q.sqlLine(4), QString());
    EXPECT_EQ(q.sqlLine(9), QString());
    q.clearSql();
    EXPECT_EQ(q.sqlLineCount(), 0);
}

TEST_F(OracleQueryTest, VariablesAreMatchedWithoutCaseAndSentOnceWhenNamed)
{
    OracleQuery q(&session);
    // :Upor and :UPOR are one variable. ':unused' sits inside a quoted literal, so it is never
    // sent even though it is declared and set.
    q.setSql(QStringLiteral("update t set a = :Upor where b = :UPOR and c = :stev and d = ':unused'"));
    q.declareVariable(QStringLiteral("upor"), VariableType::String);
    q.declareVariable(QStringLiteral("STEV"), VariableType::Integer);
    q.declareVariable(QStringLiteral("unused"), VariableType::String);
    q.setVariable(QStringLiteral("UPOR"), QStringLiteral("VLMR"));
    // The text "12" is sent as an Integer bind because STEV is declared as Integer.
    q.setVariable(QStringLiteral("Stev"), QStringLiteral("12"));
    q.setVariable(QStringLiteral("unused"), QStringLiteral("x"));
    q.execute();
    EXPECT_EQ(lastBinds(), (QStringList{"UPOR=VLMR", "STEV=12"}));
    EXPECT_EQ(server.log().back().bind(QStringLiteral("stev")).kind(), ora::Value::Kind::Integer);
    EXPECT_EQ(q.rowsProcessed(), 1);

    q.setVariable(QStringLiteral("upor"), QString());  // an empty string is NULL
    q.execute();
    EXPECT_EQ(lastBinds(), (QStringList{"UPOR=NULL", "STEV=12"}));

    // Setting a variable that was never declared throws.
    EXPECT_THROW(q.setVariable(QStringLiteral("missing"), QStringLiteral("x")), ora::OracleError);
    q.deleteVariable(QStringLiteral("UPOR"));
    EXPECT_FALSE(q.hasVariable(QStringLiteral("upor")));
    q.deleteVariables();
    EXPECT_TRUE(q.variableNames().isEmpty());
}

TEST_F(OracleQueryTest, OutAndInOutVariablesTakeTheServersValues)
{
    const QString block = QStringLiteral("begin :vIzhod := f(:cNiz, :napak); end;");
    Answer a;
    a.kind = ora::ExecResult::Kind::Plsql;
    a.out = {{"VIZHOD", fake::text("done")}, {"CNIZ", fake::text("changed")}, {"NAPAK", fake::num(3)}};
    server.on(block, a);
    OracleQuery q(&session);
    q.setSql(block);
    // Out variables are sent as NULL whatever was set, while the in-out variable sends its value.
    // After execute, all three hold the server's values.
    q.declareVariable(QStringLiteral("vIzhod"), VariableType::String, ora::BindDirection::Out);
    q.declareVariable(QStringLiteral("cNiz"), VariableType::String, ora::BindDirection::InOut);
    q.declareVariable(QStringLiteral("napak"), VariableType::Integer, ora::BindDirection::Out);
    q.setVariable(QStringLiteral("vIzhod"), QStringLiteral("not sent"));
    q.setVariable(QStringLiteral("cNiz"), QStringLiteral("original"));
    q.execute();
    EXPECT_EQ(lastBinds(), (QStringList{"VIZHOD=NULL", "CNIZ=original", "NAPAK=NULL"}));
    EXPECT_EQ(q.variableText(QStringLiteral("VIZHOD")), QStringLiteral("done"));
    EXPECT_EQ(q.getVariable(QStringLiteral("cniz")).asText(), QStringLiteral("changed"));
    EXPECT_EQ(q.getVariable(QStringLiteral("napak")).asInteger(), 3);
}

TEST_F(OracleQueryTest, AFailureKeepsItsLineAndPositionUntilTheNextRun)
{
    server.on(QStringLiteral("SELECT * FROM DUA X"), Answer::fails(942, QStringLiteral("table or view does not exist"), 2, 6));
    OracleQuery q(&session);
    q.setSql(QStringLiteral("SELECT *\r\nFROM DUA X"));
    try {
        q.execute();
        FAIL() << "no error";
    } catch (const ora::OracleError& e) {
        // The message carries the "ORA-00942: " prefix in front of the server text.
        EXPECT_EQ(e.message(), QStringLiteral("ORA-00942: table or view does not exist"));
    }
    EXPECT_EQ(q.errorLine(), 2);
    EXPECT_EQ(q.errorPosition(), 6);
    q.setSql(QStringLiteral("begin null; end;"));
    q.execute();
    EXPECT_EQ(q.errorLine(), 0);
    EXPECT_EQ(q.errorPosition(), 0);
}

TEST_F(OracleQueryTest, SuccessWithInformationIsNoError)
{
    const QString ddl = QStringLiteral("create or replace procedure p is begin x; end;");
    Answer a;
    a.kind = ora::ExecResult::Kind::Ddl;
    // Success with information (24344) is kept as a warning without throwing, and the next run
    // clears it.
    a.warning = ora::OracleError(24344, ora::oraMessage(24344, QStringLiteral("success with compilation error")));
    server.on(ddl, a);
    OracleQuery q(&session);
    q.setSql(ddl);
    EXPECT_NO_THROW(q.execute());
    ASSERT_TRUE(q.warning());
    EXPECT_EQ(q.warning()->code(), 24344);
    q.setSql(QStringLiteral("begin null; end;"));
    q.execute();
    EXPECT_FALSE(q.warning());
}

TEST_F(OracleQueryTest, ARefCursorOutVariableOpensADataset)
{
    const QString block = QStringLiteral("begin pckZaqiLog.getTerminate(:curs); end;");
    Answer a;
    a.kind = ora::ExecResult::Kind::Plsql;
    // The out value is a ref cursor backed by a fake cursor with two rows, "a" and "b".
    a.out = {{"CURS", ora::Value::cursor(std::make_shared<fake::Cursor>(
                          &server, std::vector<ora::ColumnInfo>{fake::column(QStringLiteral("PROCES"))},
                          std::vector<ora::Row>{{fake::text("a")}, {fake::text("b")}}))}};
    server.on(block, a);
    OracleQuery q(&session);
    q.setSql(block);
    q.declareVariable(QStringLiteral("curs"), VariableType::Cursor, ora::BindDirection::Out);
    q.execute();
    OracleDataSet ds(&session);
    // openCursor reads the cursor from the variable; after "b", next returns false and eof is set.
    ds.openCursor(q.getVariable(QStringLiteral("curs")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("proces")).asString(), QStringLiteral("a"));
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("PROCES")).asString(), QStringLiteral("b"));
    EXPECT_FALSE(ds.next());
    EXPECT_TRUE(ds.eof());
}
