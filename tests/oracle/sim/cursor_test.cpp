// Results of the simulated server handed over cell by cell (for a client that copies the
// cells into buffers of its own) are the cells the server packs.
#include "simtest.h"

#include "oracle/sim/storage/cursor.h"

#include <QStringList>

using namespace simtest;

namespace {

// Writes what a visitor is handed as text: "|" before each row, one item a cell.
struct Recorder : ora::RowVisitor {
    // Nine items a row here: the "|" and eight cells.
    QStringList cells;
    void beginRow() override { cells << "|"; }
    void null() override { cells << "null"; }
    void integer(qint64 v) override { cells << QStringLiteral("int %1").arg(v); }
    // Seventeen significant digits show a double exactly, which is why 0.1 reads "real
    // 0.10000000000000001" below.
    void real(double v) override { cells << QStringLiteral("real %1").arg(v, 0, 'g', 17); }
    void text(const char* p, qsizetype n) override { cells << "text " + QString::fromUtf8(p, n); }
    void date(const ora::DateTime& d) override { cells << "date " + d.isoText(); }
    void bytes(const char* p, qsizetype n) override { cells << "bytes " + QByteArray(p, n).toHex(); }
    void decimal(const char* p, qsizetype n) override { cells << "decimal " + QString::fromLatin1(p, n); }
};

// Runs `sql` without binds and hands over the result's cursor, recording a test failure when the
// result has none.
std::unique_ptr<ora::BackendCursor> open(ora::BackendSession& s, const QString& sql)
{
    std::vector<ora::Bind> none;
    ora::ExecResult r = s.execute(sql, none);
    EXPECT_TRUE(r.cursor) << sql.toStdString();
    return std::move(r.cursor);
}

class CursorCells : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Three rows, with ids -2, 1 and 3, so the query returns -2 first; the -2 row holds the
        // NULL, empty-text and short-CHAR cases.
        prepare({"create table t (id number(6), amount number(12,2), big number, name varchar2(20), code char(4), "
                 "day date, tag raw(4))",
                 "insert into t values (1, 12.5, 123456789012345678901234, 'šala', 'ab', "
                 "to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), hextoraw('01ff'))",
                 "insert into t values (-2, null, 0.1, '', 'abcd', null, null)",
                 "insert into t values (3, -7, -3, 'x', null, to_date('2001-02-04', 'YYYY-MM-DD'), hextoraw('00'))"});
    }
    // The last column is computed, so cells that come from no stored column are covered too.
    static constexpr const char* kQuery = "select id, amount, big, name, code, day, tag, id * 2 from t order by id";
};

TEST_F(CursorCells, AreTheCellsTheServerPacks)
{
    auto packed = open(*s, kQuery);
    ora::PackedRows store;
    std::vector<ora::PackedRows::Handle> handles;
    // With 100 asked for and 3 rows there, the cursor reports no rows left; each handle stands for
    // one packed row.
    EXPECT_FALSE(packed->fetchPacked(100, store, handles, {}));
    Recorder expected;
    for (const auto h : handles) {
        // visit replays one row's cells without a row mark, so the mark is added here to match
        // fetchCells.
        expected.beginRow();
        store.visit(h, expected);
    }

    // A second cursor on the same query, as the first one has been read to its end.
    auto visited = open(*s, kQuery);
    Recorder got;
    EXPECT_FALSE(visited->fetchCells(100, got));
    EXPECT_EQ(got.cells, expected.cells);
    // Empty text is NULL; CHAR keeps its blanks; dates and raw values as they are.
    EXPECT_EQ(got.cells.mid(0, 9), (QStringList{"|", "int -2", "null", "real 0.10000000000000001", "null", "text abcd",
                                                "null", "null", "int -4"}));
    // The big number is matched only against itself, since its form is checked by the whole-list
    // comparison above.
    EXPECT_EQ(got.cells.mid(9, 9), (QStringList{"|", "int 1", "real 12.5", got.cells[12], "text šala", "text ab  ",
                                                "date 2001-02-03 04:05:06", "bytes 01ff", "int 2"}));
    // Three rows of nine items each.
    EXPECT_EQ(got.cells.size(), 27);
}

TEST_F(CursorCells, ComeInTheRowsAskedForUntilTheResultEnds)
{
    auto cursor = open(*s, kQuery);
    Recorder r;
    // Returns true while rows remain; the next call gets the single row left and returns false.
    EXPECT_TRUE(cursor->fetchCells(2, r));
    EXPECT_EQ(r.cells.count("|"), 2);
    EXPECT_FALSE(cursor->fetchCells(2, r));
    EXPECT_EQ(r.cells.count("|"), 3);
    // Items 18 and 19 begin the third row, after two rows of nine.
    EXPECT_EQ(r.cells.mid(18, 2), (QStringList{"|", "int 3"}));
    EXPECT_FALSE(cursor->fetchCells(2, r));
    EXPECT_EQ(r.cells.size(), 27);
}

TEST(CursorCellsOfRowsInMemory, AreTheRowsValues)
{
    // A cursor that only has whole rows hands them over cell by cell all the same.
    sim::MemoryCursor cursor({ora::ColumnInfo(), ora::ColumnInfo()},
                             {{ora::Value::integer(7), ora::Value::text("a")},
                              {ora::Value(), ora::Value::date(ora::DateTime::fromParts(1999, 12, 31))},
                              {ora::Value::real(0.5), ora::Value::bytes("\x02")}});
    Recorder r;
    EXPECT_TRUE(cursor.fetchCells(2, r));
    // Asking for more rows than remain hands over the one left and reports the end.
    EXPECT_FALSE(cursor.fetchCells(5, r));
    EXPECT_EQ(r.cells, (QStringList{"|", "int 7", "text a", "|", "null", "date 1999-12-31 00:00:00", "|", "real 0.5",
                                    "bytes 02"}));
}

}  // namespace
