// Packed rows give back exactly the values they were given.
#include "oracle/common/packedrows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// An empty string is stored as NULL, and reading a column past the row's end gives NULL instead of
// failing.
TEST(PackedRows, EveryKindOfValueComesBack)
{
    ora::PackedRows store;
    // One value of each kind, including non-ASCII text and bytes with a zero and 0xff, to check
    // nothing is lost in packing.
    const ora::Row row{ora::Value(),
                       ora::Value::integer(-1234567890123LL),
                       ora::Value::integer(7),
                       ora::Value::real(-0.5),
                       ora::Value::text(QStringLiteral("čšž and ascii")),
                       ora::Value::text(QString()),
                       ora::Value::date(ora::DateTime::fromParts(2024, 2, 29, 23, 59, 58)),
                       ora::Value::bytes(QByteArray("\x00\x01\xff", 3))};
    const auto h = store.add(row);
    const ora::Row back = store.row(h);
    ASSERT_EQ(back.size(), row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_TRUE(back[i] == row[i]) << i;
        EXPECT_TRUE(store.cell(h, int(i)) == row[i]) << i;
    }
    EXPECT_EQ(back[5].kind(), ora::Value::Kind::Null);  // '' is NULL
    EXPECT_TRUE(store.cell(h, 99).isNull());
}

// The 1.5 MB row is added before row 20000, so every later handle shifts by one: handles[20001]
// holds the integer 20000.
TEST(PackedRows, ManyRowsAndRowsLargerThanABlockKeepTheirPlaces)
{
    ora::PackedRows store;
    std::vector<ora::PackedRows::Handle> handles;
    const QString big(3 * 1024 * 1024 / 2, QLatin1Char('x'));  // 1.5 MB of text
    for (int i = 0; i < 50000; ++i) {
        if (i == 20000)
            handles.push_back(store.add({ora::Value::text(big)}));
        handles.push_back(store.add({ora::Value::integer(i), ora::Value::text(QString::number(i))}));
    }
    // The oversized row must come back whole, at its own handle.
    EXPECT_EQ(store.cell(handles[20000], 0).asText().size(), big.size());
    EXPECT_EQ(store.cell(handles[20001], 0).asInteger(), 20000);
    EXPECT_EQ(store.cell(handles.back(), 1).asText(), QStringLiteral("49999"));
    // The first row must still be readable after 50000 more rows and the large row were added.
    EXPECT_EQ(store.row(handles[0])[1].asText(), QStringLiteral("0"));
}

// Writes what a visitor is handed as text, one item a cell.
struct Recorder : ora::CellVisitor {
    QStringList cells;
    void null() override { cells << "null"; }
    void integer(qint64 v) override { cells << QStringLiteral("int %1").arg(v); }
    void real(double v) override { cells << QStringLiteral("real %1").arg(v); }
    // Text is handed over as UTF-8 bytes with a length, not as a terminated string, so it is
    // decoded with that length.
    void text(const char* p, qsizetype n) override { cells << "text " + QString::fromUtf8(p, n); }
    void date(const ora::DateTime& d) override { cells << "date " + d.isoText(); }
    void bytes(const char* p, qsizetype n) override { cells << "bytes " + QByteArray(p, n).toHex(); }
};

// The visitor must see each cell in column order through the method for its kind.
TEST(PackedRows, AVisitorReadsTheCellsAsStored)
{
    ora::PackedRows store;
    const auto h = store.add({ora::Value(), ora::Value::integer(-5), ora::Value::real(2.5), ora::Value::text("šk"),
                              ora::Value::date(ora::DateTime::fromParts(2001, 2, 3, 4, 5, 6)),
                              ora::Value::bytes(QByteArray("\x01\xff", 2))});
    Recorder r;
    store.visit(h, r);
    EXPECT_EQ(r.cells, (QStringList{"null", "int -5", "real 2.5", "text šk", "date 2001-02-03 04:05:06", "bytes 01ff"}));
}

// After reuse() the old handles are not read again. Each round refills the store past one block
// and checks its first and last rows.
TEST(PackedRows, ReuseForgetsTheRowsAndPacksTheNextOnesAgain)
{
    ora::PackedRows store;
    for (int round = 0; round < 3; ++round) {
        std::vector<ora::PackedRows::Handle> handles;
        for (int i = 0; i < 30000; ++i)  // more than one block
            handles.push_back(store.add({ora::Value::integer(round * 100000 + i), ora::Value::text(QString(20, 'y'))}));
        EXPECT_EQ(store.cell(handles.front(), 0).asInteger(), round * 100000);
        EXPECT_EQ(store.cell(handles.back(), 0).asInteger(), round * 100000 + 29999);
        // Drops every row so the next round packs from the start.
        store.reuse();
    }
    // A packer keeps nothing of the row before.
    ora::RowPacker p;
    // begin(1) starts a one-cell row; the second begin must discard the text written for the
    // first.
    p.begin(1);
    p.text("long text of the first row", 26);
    p.begin(1);
    p.integer(1);
    // add() also takes a packer directly, and the stored row holds only the integer.
    EXPECT_EQ(store.row(store.add(p)), (ora::Row{ora::Value::integer(1)}));
}

}  // namespace
