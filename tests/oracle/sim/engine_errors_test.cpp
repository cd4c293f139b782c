// Errors carry Oracle's code, text and the place in the statement.
#include "simtest.h"

#include "oracle/sim/simbackend.h"

using namespace simtest;

namespace {

// One expected failure: the SQL to run, the exact error text, and the 1-based line and column
// where the error should point; a line of 0 means the place is not checked.
struct ErrorCase {
    const char* sql;
    const char* message;
    int line;
    int column;
};

// GoogleTest finds this overload through the parameter type and uses it to show a failing case by
// its SQL rather than as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.sql; }

// Each parameter runs once against the tables SetUp creates, and only the error it raises is
// compared.
class EngineErrors : public SimTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override
    {
        // The base fixture runs first; the statements below need the session it provides.
        SimTest::SetUp();
        // The tables give the cases something to collide with: a duplicate id 1 in p, a child row
        // in c pointing at p, a five-character NOT NULL name and a DATE column. The ASSERT stops
        // SetUp as soon as one statement's text starts with "ORA-", since every case below would
        // then fail for the wrong reason. The final commit matters too: cases that violate a key
        // see committed rows.
        for (const char* sql : {"create table p (id number primary key, name varchar2(5) not null)",
                                "create table c (id number, p_id number references p)",
                                "insert into p values (1, 'a')", "insert into c values (1, 1)",
                                "create table d (d date)", "commit"})
            ASSERT_FALSE(q(QString::fromUtf8(sql)).startsWith(QStringLiteral("ORA-"))) << sql;
    }
};

TEST_P(EngineErrors, CarryCodeTextAndPlace)
{
    const ErrorCase& c = GetParam();
    // failure() gives back the OracleError itself, so its code, message and place can all be read.
    const ora::OracleError e = failure(*s, QString::fromUtf8(c.sql));
    EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.sql;
    if (c.line) {
        EXPECT_EQ(e.line(), c.line) << c.sql;
        EXPECT_EQ(e.position(), c.column) << c.sql;
    }
}

// The place is the 1-based character where the offending token starts. For "where
// regexp_like('a')", "select count(*) from dual where " is 32 characters long, so regexp_like
// begins at column 33. For extract, "timezone_hour" starts at column 16.
INSTANTIATE_TEST_SUITE_P(
    RegularExpressionsAndExtract, EngineErrors,
    ::testing::Values(
        ErrorCase{"select regexp_substr('abc', '(a') from dual", "ORA-12725: unmatched parentheses in regular expression", 0, 0},
        ErrorCase{"select regexp_substr('abc', '[a') from dual", "ORA-12726: unmatched bracket in regular expression", 0, 0},
        ErrorCase{"select regexp_substr('abc', 'a', 1, 1, 'q') from dual", "ORA-01760: illegal argument for function", 0, 0},
        ErrorCase{"select regexp_substr('abc', 'a', 0) from dual", "ORA-01428: argument '0' is out of range", 0, 0},
        ErrorCase{"select regexp_instr('abc', 'a', 1, 0) from dual", "ORA-01428: argument '0' is out of range", 0, 0},
        ErrorCase{"select count(*) from dual where regexp_like('a')", "ORA-00909: invalid number of arguments", 1, 33},
        ErrorCase{"select extract(timezone_hour from sysdate) from dual",
                  "ORA-30076: invalid extract field for extract source", 1, 16}));

// A clause Oracle takes that the server does not carry out is refused where it stands,
// by name, never accepted and ignored.
INSTANTIATE_TEST_SUITE_P(
    NotCarriedOut, EngineErrors,
    ::testing::Values(
        ErrorCase{"select * from p for update skip locked", "ORA-00439: feature not enabled: SKIP LOCKED", 1, 28},
        ErrorCase{"alter table c add constraint c_fk foreign key (p_id) references p deferrable",
                  "ORA-00439: feature not enabled: DEFERRABLE", 1, 67},
        ErrorCase{"create table e (id number primary key initially deferred)",
                  "ORA-00439: feature not enabled: INITIALLY DEFERRED", 1, 39},
        ErrorCase{"alter table p add constraint p_u unique (name) exceptions into ex",
                  "ORA-00439: feature not enabled: EXCEPTIONS INTO", 1, 48},
        ErrorCase{"create trigger t1 after logon on database begin null; end;",
                  "ORA-00439: feature not enabled: triggers on LOGON", 1, 25},
        ErrorCase{"create trigger t1 after insert on schema begin null; end;",
                  "ORA-00439: feature not enabled: ON SCHEMA", 1, 35},
        ErrorCase{"create trigger t1 instead of insert on p begin null; end;",
                  "ORA-00439: feature not enabled: INSTEAD OF", 1, 19},
        ErrorCase{"create user u1 identified by u1 password expire", "ORA-00439: feature not enabled: PASSWORD EXPIRE",
                  1, 33},
        ErrorCase{"create user u1 identified by u1 profile appdev", "ORA-02380: profile APPDEV does not exist", 1, 41},
        ErrorCase{"revoke references on p from scott cascade constraints",
                  "ORA-00439: feature not enabled: CASCADE CONSTRAINTS", 1, 35},
        ErrorCase{"create database link l connect to current_user using 'x'",
                  "ORA-00439: feature not enabled: CONNECT TO CURRENT_USER", 1, 35},
        ErrorCase{"declare pragma autonomous_transaction; begin commit; end;",
                  "ORA-06550: line 1, column 16:\nPLS-00999: implementation restriction (may be temporary) "
                  "PRAGMA AUTONOMOUS_TRANSACTION",
                  0, 0},
        ErrorCase{"declare cursor k is select * from p for update skip locked; begin null; end;",
                  "ORA-06550: line 1, column 48:\nPLS-00999: implementation restriction (may be temporary) SKIP LOCKED",
                  0, 0},
        ErrorCase{"declare type ids is table of number; s ids; begin delete from p returning id bulk collect into s; end;",
                  "ORA-06550: line 1, column 78:\nPLS-00999: implementation restriction (may be temporary) "
                  "RETURNING BULK COLLECT",
                  0, 0},
        ErrorCase{"declare type ids is table of number; s ids; begin execute immediate 'delete from p returning id into :1' "
                  "returning bulk collect into s; end;",
                  "ORA-06550: line 1, column 116:\nPLS-00999: implementation restriction (may be temporary) "
                  "RETURNING BULK COLLECT",
                  0, 0}));

INSTANTIATE_TEST_SUITE_P(
    Oracle, EngineErrors,
    ::testing::Values(
        ErrorCase{"insert into p values (1, 'b')", "ORA-00001: unique constraint (SYSTEM.SYS_C001000) violated", 0, 0},
        ErrorCase{"selec 1 from dual", "ORA-00900: invalid SQL statement", 1, 1},
        ErrorCase{"select nosuch from dual", "ORA-00904: \"NOSUCH\": invalid identifier", 1, 8},
        ErrorCase{"select x.id from p", "ORA-00904: \"X\".\"ID\": invalid identifier", 1, 8},
        ErrorCase{"select * from dual;", "ORA-00911: invalid character", 1, 19},
        ErrorCase{"select * from dual x y", "ORA-00933: SQL command not properly ended", 1, 22},
        ErrorCase{"select from dual", "ORA-00936: missing expression", 1, 8},
        ErrorCase{"SELECT *\nFROM DUA X", "ORA-00942: table or view does not exist", 2, 6},
        ErrorCase{"create table p (x number)", "ORA-00955: name is already used by an existing object", 0, 0},
        ErrorCase{"insert into p (id) values (2)", "ORA-01400: cannot insert NULL into (\"SYSTEM\".\"P\".\"NAME\")", 0, 0},
        ErrorCase{"select to_number('abc') from dual", "ORA-01722: invalid number", 0, 0},
        ErrorCase{"insert into d values (to_date('2020-01-01 10', 'YYYY-MM-DD'))",
                  "ORA-01830: date format picture ends before converting entire input string", 0, 0},
        ErrorCase{"select to_date('13.13.2020', 'DD.MM.YYYY') from dual", "ORA-01843: not a valid month", 0, 0},
        ErrorCase{"select to_date('2020x03', 'YYYY\"-\"MM') from dual", "ORA-01861: literal does not match format string",
                  0, 0},
        ErrorCase{"alter user nobody identified by x", "ORA-01918: user 'NOBODY' does not exist", 1, 12},
        ErrorCase{"insert into c values (2, 5)",
                  "ORA-02291: integrity constraint (SYSTEM.SYS_C001002) violated - parent key not found", 0, 0},
        ErrorCase{"delete from p", "ORA-02292: integrity constraint (SYSTEM.SYS_C001002) violated - child record found", 0, 0},
        ErrorCase{"insert into p values (3, 'toolong')",
                  "ORA-12899: value too large for column \"SYSTEM\".\"P\".\"NAME\" (actual: 7, maximum: 5)", 0, 0},
        ErrorCase{"select 1/0 from dual", "ORA-01476: divisor is equal to zero", 0, 0},
        ErrorCase{"select (select id from c union all select id from c) from dual",
                  "ORA-01427: single-row subquery returns more than one row", 0, 0},
        ErrorCase{"select id, count(*) from p", "ORA-00937: not a single-group group function", 1, 8},
        ErrorCase{"select id, name, count(*) from p group by id", "ORA-00979: not a GROUP BY expression", 1, 12},
        ErrorCase{"select id from p where count(*) > 1", "ORA-00934: group function is not allowed here", 1, 24},
        ErrorCase{"select s.nextval from dual", "ORA-02289: sequence does not exist", 1, 8},
        ErrorCase{"select 1 from p, c where id = 1", "ORA-00918: column ambiguously defined", 1, 26},
        ErrorCase{"select d + d from d", "ORA-00975: date + date not allowed", 0, 0}));

// Three logons that must fail: a wrong password for a user that exists, a user that does not
// exist, and a valid account with an unknown connect target.
TEST_F(SimTest, WrongPasswordAndUnknownUserAreRefused)
{
    // The exact message is checked only for the wrong password; the unknown user below only has to
    // throw.
    try {
        logon(QStringLiteral("SYSTEM"), QStringLiteral("wrong"));
        FAIL() << "logon succeeded";
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    }
    EXPECT_THROW(logon(QStringLiteral("NOBODY"), QStringLiteral("x")), ora::OracleError);
    // Only the numeric code is compared here, because the third argument names a target no one can
    // reach.
    try {
        logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"), QStringLiteral("nowhere"));
        FAIL() << "logon succeeded";
    } catch (const ora::OracleError& e) {
        EXPECT_EQ(e.code(), 12154);
    }
}

// The SysDba connect mode ignores the user name it is given and makes the session belong to SYS,
// both in the session object and in what SQL sees as USER.
TEST_F(SimTest, SysdbaLogsOnAsSys)
{
    ora::LogonInfo l{QStringLiteral("system"), QStringLiteral("manager"), QStringLiteral("sim:memory"),
                     ora::ConnectMode::SysDba};
    // The connection is opened directly through the backend, not through logon(), so the test must
    // log it off itself.
    auto sys = sim::backend().connect(l);
    EXPECT_EQ(sys->user(), QStringLiteral("SYS"));
    EXPECT_EQ(run(*sys, QStringLiteral("select user from dual")), QStringLiteral("SYS"));
    sys->logoff();
}

// An injected fault is a case-insensitive pattern, a number of statements it fails, and the error
// code to raise. With 2 here, the first two statements that match fail with 4068 and the third
// runs normally.
TEST_F(SimTest, InjectedFaultsFailTheNextMatchingStatements)
{
    {
        // The hooks are shared with the server, so they are changed only while holding their
        // mutex. The closing brace releases it before any statement runs; holding it longer would
        // block any server code that takes the same mutex.
        std::lock_guard<std::mutex> g(server()->hooks().m);
        server()->hooks().faults.push_back({QRegularExpression(QStringLiteral("(?i)from dual")), 2, 4068, QString()});
    }
    EXPECT_EQ(failure(*s, QStringLiteral("select 1 from dual")).code(), 4068);
    EXPECT_EQ(failure(*s, QStringLiteral("select 2 from dual")).code(), 4068);
    // The pattern still matches this statement; it succeeds only because the fault's count of two
    // has been used up.
    EXPECT_EQ(q(QStringLiteral("select 3 from dual")), QStringLiteral("3"));
}

TEST_F(SimTest, StatementLogHoldsEveryStatementWithItsBinds)
{
    // Off until a test turns it on: it would grow with every statement.
    q(QStringLiteral("select 1 from dual"));
    {
        std::lock_guard<std::mutex> g(server()->hooks().m);
        // The statement above ran while logging was off, so the log must still be empty.
        EXPECT_TRUE(server()->hooks().log.empty());
        server()->hooks().logging = true;
    }
    // The bind is named in lower case, just as in the SQL, so the log can be checked for the
    // bind's value.
    q(QStringLiteral("select :a from dual"), {in(QStringLiteral("a"), ora::Value::text(QStringLiteral("x")))});
    // This guard stays held until the test ends, so no statement may run after it.
    std::lock_guard<std::mutex> g(server()->hooks().m);
    ASSERT_EQ(server()->hooks().log.size(), 1u);
    EXPECT_EQ(server()->hooks().log[0].sql, QStringLiteral("select :a from dual"));
    EXPECT_EQ(server()->hooks().log[0].binds.at(0).value.asText(), QStringLiteral("x"));
    EXPECT_EQ(server()->hooks().log[0].user, QStringLiteral("SYSTEM"));
}

}  // namespace

namespace {

// Stored units with a clause the server does not carry out are kept with the error
// that names it.
TEST_F(SimTest, UnitsWithAClauseNotCarriedOutNameItInTheirErrors)
{
    // Each case pairs a unit's source with the row user_errors should hold for it, written as
    // "line|position|text". An empty string means the unit compiled with no errors, as the last
    // case (AUTHID DEFINER with RESTRICT_REFERENCES) expects.
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"create procedure x authid current_user is begin null; end;",
         "1|20|PLS-00999: implementation restriction (may be temporary) AUTHID CURRENT_USER"},
        {"create package x authid current_user is n number; end;",
         "1|18|PLS-00999: implementation restriction (may be temporary) AUTHID CURRENT_USER"},
        {"create function x return number pipelined is begin return null; end;",
         "1|26|PLS-00999: implementation restriction (may be temporary) PIPELINED"},
        {"create package x is pragma serially_reusable; n number; end;",
         "1|21|PLS-00999: implementation restriction (may be temporary) PRAGMA SERIALLY_REUSABLE"},
        {"create procedure x is pragma autonomous_transaction; begin commit; end;",
         "1|23|PLS-00999: implementation restriction (may be temporary) PRAGMA AUTONOMOUS_TRANSACTION"},
        {"create procedure x authid definer is pragma restrict_references(x, wnds); begin null; end;", ""},
    };
    // Every unit is named X so one query finds its errors, and each is dropped before the next
    // case. Otherwise user_errors would mix rows from two units.
    for (const auto& c : cases) {
        // The CREATE itself is not checked: a unit is kept even when it has errors, and only
        // user_errors shows the error.
        q(QString::fromUtf8(c.source));
        EXPECT_EQ(q(QStringLiteral("select line, position, text from user_errors where name = 'X'")),
                  QString::fromUtf8(c.error))
            << c.source;
        // section(' ', 1, 2) takes the second and third words of the source. "create procedure x
        // authid ..." gives "procedure x", so the statement becomes "drop procedure x".
        q(QStringLiteral("drop ") + QString::fromUtf8(c.source).section(QLatin1Char(' '), 1, 2));
    }
}

}  // namespace
