/*
 * Tests OracleDataSet against a fake session. The areas covered are fetching in read-buffer
 * chunks, navigation and its edge cases, and several datasets open on one session. Further tests
 * cover non-query statements, failed opens, field text that follows the session's date format,
 * display sizes kept across reopening, refresh, and signal counts under disabled controls. SetUp
 * registers numbered answers of 250, 3 and 0 rows for the tests to open.
 */
#include "fixture.h"
#include "oracle/oracledataset.h"
#include "oracle/valuetext.h"
#include "oracle/oraclequery.h"
#include "support/qtprint.h"

#include <QSignalSpy>

using fake::Answer;

namespace {

// A query of n numbered rows: N = 1..n, NAME = "row <n>".
Answer numbered(int n)
{
    // Builds row i as N = i and NAME = "row i", so row 3 is {3, "row 3"}.
    std::vector<ora::Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({fake::num(i), ora::Value::text(QStringLiteral("row %1").arg(i))});
    // N is declared as a Number of size 22, and NAME uses the fake's default column type.
    return Answer::query({fake::column(QStringLiteral("N"), ora::Type::Number, 22), fake::column(QStringLiteral("NAME"))},
                         rows);
}

}  // namespace

class OracleDataSetTest : public FakeSessionTest {
protected:
    void SetUp() override
    {
        FakeSessionTest::SetUp();
        server.on(QStringLiteral("select * from big"), numbered(250));
        server.on(QStringLiteral("select * from three"), numbered(3));
        server.on(QStringLiteral("select * from none"), numbered(0));
    }
};

TEST_F(OracleDataSetTest, RowsAreFetchedOnDemandOneReadBufferAtATime)
{
    OracleDataSet ds(&session);
    // A buffer of 100 makes open fetch rows 1 to 100 in one call. moveBy(99) from row 1 lands on
    // row 100 without fetching, and next to row 101 needs the second fetch.
    ds.setReadBuffer(100);
    ds.setSql(QStringLiteral("select * from big"));
    ds.open();
    EXPECT_EQ(server.fetchCalls(), 1);
    EXPECT_EQ(ds.recordCount(), 100);
    EXPECT_FALSE(ds.allFetched());
    EXPECT_EQ(ds.moveBy(99), 99);
    EXPECT_EQ(server.fetchCalls(), 1);
    EXPECT_TRUE(ds.next());  // row 101 needs the second read buffer
    EXPECT_EQ(server.fetchCalls(), 2);
    EXPECT_EQ(ds.recNo(), 101);
    // last() fetches the remaining rows, so the count becomes 250 and eof holds.
    ds.last();
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_TRUE(ds.allFetched());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName(QStringLiteral("n")).asInteger(), 250);
}

TEST_F(OracleDataSetTest, QueryAllRecordsReadsEverythingAtOpen)
{
    OracleDataSet ds(&session);
    ds.setReadBuffer(100);
    ds.setQueryAllRecords(true);
    ds.setSql(QStringLiteral("select * from big"));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_TRUE(ds.allFetched());
}

TEST_F(OracleDataSetTest, FirstNextEofWalkEveryRecord)
{
    OracleDataSet ds(&session);
    // A buffer of 2 over 3 rows forces a second fetch in the middle of the walk.
    ds.setReadBuffer(2);
    ds.setSql(QStringLiteral("select * from three"));
    ds.open();
    QStringList names;
    for (ds.first(); !ds.eof(); ds.next())
        names.append(ds.fieldByName(QStringLiteral("Name")).asString());
    EXPECT_EQ(names, (QStringList{"row 1", "row 2", "row 3"}));
    // After the walk, recNo stays on the last row (3) rather than moving past it.
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_TRUE(ds.prior());
    EXPECT_FALSE(ds.eof());
    // From row 2 only one step back is possible, so moveBy(-5) returns -1 and bof is set.
    EXPECT_EQ(ds.moveBy(-5), -1);
    EXPECT_TRUE(ds.bof());

    OracleDataSet empty(&session);
    empty.setSql(QStringLiteral("select * from none"));
    empty.open();
    // An empty result is both eof and bof, with recNo 0 and null field values.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.bof());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_TRUE(empty.fieldByName(QStringLiteral("N")).isNull());
}

TEST_F(OracleDataSetTest, SeveralDatasetsReadFromOneSessionAtOnce)
{
    // The inner dataset is reopened for each outer row and then moved to its row 2, giving "x/2".
    // A buffer of 1 makes the outer dataset fetch again between those reopens, so both cursors
    // stay in use on one session.
    OracleDataSet outer(&session), inner(&session);
    outer.setReadBuffer(1);
    inner.setReadBuffer(1);
    outer.setSql(QStringLiteral("select * from three"));
    inner.setSql(QStringLiteral("select * from big"));
    outer.open();
    QStringList seen;
    while (!outer.eof()) {
        inner.close();
        inner.open();
        inner.next();
        seen.append(outer.fieldByName(QStringLiteral("N")).asString() + '/'
                    + inner.fieldByName(QStringLiteral("N")).asString());
        outer.next();
    }
    EXPECT_EQ(seen, (QStringList{"1/2", "2/2", "3/2"}));
}

TEST_F(OracleDataSetTest, ANonQueryRunsAndLeavesADatasetWithoutFields)
{
    // A default Answer registers a statement that has no result set.
    server.on(QStringLiteral("truncate table zaqi_util.zaqi_plan_table"), Answer());
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("truncate table zaqi_util.zaqi_plan_table"));
    ds.open();
    EXPECT_TRUE(ds.isActive());
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(server.statements().back(), QStringLiteral("truncate table zaqi_util.zaqi_plan_table"));
}

TEST_F(OracleDataSetTest, AFailedOpenLeavesTheDatasetClosedWithTheErrorPlace)
{
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from missing"));
    server.on(ds.sql(), Answer::fails(942, QStringLiteral("table or view does not exist"), 1, 15));
    EXPECT_THROW(ds.open(), ora::OracleError);
    EXPECT_FALSE(ds.isActive());
    EXPECT_EQ(ds.errorLine(), 1);
    EXPECT_EQ(ds.errorPosition(), 15);
}

TEST_F(OracleDataSetTest, FieldsShowTheirValuesTheOracleWay)
{
    // The CHAR(5) value "AB   " is shown as "AB", "padded  " reads as "padded", 0.5 as ".5", and
    // the date with the default format as "05-MAR-20".
    ora::ColumnInfo code = fake::column(QStringLiteral("CODE"), ora::Type::Char, 5);
    server.on(QStringLiteral("select * from mixed"),
              Answer::query({code, fake::column(QStringLiteral("TEXT")), fake::column(QStringLiteral("AMOUNT"), ora::Type::Number),
                             fake::column(QStringLiteral("DAY"), ora::Type::Date)},
                            {{fake::text("AB   "), fake::text("padded  "), ora::Value::real(0.5),
                              ora::Value::date(ora::DateTime::fromParts(2020, 3, 5, 14, 7, 0))}}));
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from mixed"));
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("code")).asString(), QStringLiteral("AB"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("TEXT")).value().asText(), QStringLiteral("padded"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("amount")).asString(), QStringLiteral(".5"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("day")).asString(), QStringLiteral("05-MAR-20"));
    // Field lookups ignore case. findField returns null for an unknown name, while fieldByName
    // throws.
    EXPECT_EQ(ds.fieldNames(), (QStringList{"CODE", "TEXT", "AMOUNT", "DAY"}));
    EXPECT_EQ(ds.findField(QStringLiteral("nothing")), nullptr);
    EXPECT_THROW(ds.fieldByName(QStringLiteral("nothing")), ora::OracleError);

    // Changing nls_date_format through another query on the same session changes how the already
    // open dataset shows its date.
    OracleQuery alter(&session);
    alter.setSql(QStringLiteral("alter session set nls_date_format='DD.MM.YYYY HH24:MI'"));
    alter.execute();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("day")).asString(), QStringLiteral("05.03.2020 14:07"));
}

// A dataset that shows dates with their time adds the time to the session's format where
// the format has none, shows them so in cells and reads typed text the same way.
TEST_F(OracleDataSetTest, DatesWithTimeAddTheTimeOfDayToTheSessionsFormat)
{
    server.on(QStringLiteral("select * from days"),
              Answer::query({fake::column(QStringLiteral("DAY"), ora::Type::Date)},
                            {{ora::Value::date(ora::DateTime::fromParts(2020, 3, 5, 14, 7, 9))}}));
    OracleQuery alter(&session);
    // A format without a time gets the time of day added (14:07:09). Formats that already have a
    // time are kept as they are, so hh12 shows 02.
    const struct {
        const char* sessionFormat;
        const char* shown;
    } cases[] = {
        {"DD.MM.YYYY", "05.03.2020 14:07:09"},
        {"DD.MM.YYYY HH24:MI", "05.03.2020 14:07"},
        {"YYYY-MM-DD hh12:mi", "2020-03-05 02:07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessionFormat);
        alter.setSql(QStringLiteral("alter session set nls_date_format='%1'").arg(QLatin1String(c.sessionFormat)));
        alter.execute();
        OracleDataSet ds(&session);
        ds.setSql(QStringLiteral("select * from days"));
        ds.open();
        // Turning on dates with time after open still changes asString, displayText and the
        // display size.
        ds.setDatesWithTime(true);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("DAY")).asString(), QLatin1String(c.shown));
        EXPECT_EQ(ds.displayText(0, 0), QLatin1String(c.shown));
        EXPECT_GE(ds.fieldByName(QStringLiteral("DAY")).displaySize(), int(qstrlen(c.shown)));
        // With it off, only the format without a time ("DD.MM.YYYY") gives a shorter text than the
        // shown one.
        ds.setDatesWithTime(false);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("DAY")).asString().size() < qsizetype(qstrlen(c.shown)),
                  QLatin1String(c.sessionFormat) == QLatin1String("DD.MM.YYYY"));
    }
    // An empty session format falls back to "DD-MON-RR HH24:MI:SS".
    EXPECT_EQ(oracle::withTimeOfDay(QString()), "DD-MON-RR HH24:MI:SS");
}

TEST_F(OracleDataSetTest, DisplaySizeIsKeptAcrossReopening)
{
    OracleDataSet ds(&session);
    ds.setSql(QStringLiteral("select * from three"));
    ds.open();
    // NAME starts with a display size of 30; a size set by hand survives close and open and is
    // found again by the lowercase name.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NAME")).displaySize(), 30);
    ds.fieldByName(QStringLiteral("NAME")).setDisplaySize(9);
    ds.close();
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("name")).displaySize(), 9);
}

TEST_F(OracleDataSetTest, ChangingTheTextClosesAndRefreshKeepsThePlace)
{
    OracleDataSet ds(&session);
    ds.setReadBuffer(10);
    ds.setSql(QStringLiteral("select * from big"));
    ds.open();
    // With a buffer of 10, moveBy(14) goes from row 1 to row 15, past the first buffer. Refresh
    // reads again and returns to row 15.
    ds.moveBy(14);
    ds.refresh();
    EXPECT_EQ(ds.recNo(), 15);
    // Changing a line of the SQL closes the dataset.
    ds.setSqlLine(0, QStringLiteral("select * from three"));
    EXPECT_FALSE(ds.isActive());
}

TEST_F(OracleDataSetTest, DisabledControlsHearOneResetAtTheEnd)
{
    OracleDataSet ds(&session);
    ds.setReadBuffer(1);
    ds.setSql(QStringLiteral("select * from three"));
    ds.open();
    QSignalSpy moves(&ds, &OracleDataSet::currentRowChanged);
    QSignalSpy resets(&ds, &OracleDataSet::recordsReset);
    QSignalSpy scrolls(&ds, &OracleDataSet::afterScroll);
    ds.disableControls();
    // With a buffer of 1, two successful next calls move 1→2→3. afterScroll fires for each,
    // currentRowChanged for none, and enableControls sends one recordsReset and one
    // currentRowChanged.
    while (ds.next()) {
    }
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(scrolls.count(), 2);
    ds.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count(), 1);
}
