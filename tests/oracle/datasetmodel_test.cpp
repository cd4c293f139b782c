#include "fixture.h"
#include "oracle/datasetmodel.h"
#include "support/qtprint.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

using fake::Answer;

namespace {

const QString kEmp = QStringLiteral("select rowid, e.* from scott.emp e");
const QString kUpdate = QStringLiteral("UPDATE SCOTT.EMP SET ENAME = :V1 WHERE ROWID = :RID");

}  // namespace

class DataSetModelTest : public FakeSessionTest {
protected:
    void SetUp() override
    {
        FakeSessionTest::SetUp();
        std::vector<ora::Row> rows;
        for (int i = 1; i <= 250; ++i)
            rows.push_back({ora::Value::text(QStringLiteral("R%1").arg(i)), fake::num(i),
                            ora::Value::text(QStringLiteral("NAME %1").arg(i))});
        server.on(kEmp, Answer::query({fake::tableColumn("ROWID", ora::Type::Rowid, "SCOTT", "EMP", "ROWID"),
                                       fake::tableColumn("EMPNO", ora::Type::Number, "SCOTT", "EMP"),
                                       fake::tableColumn("ENAME", ora::Type::Varchar2, "SCOTT", "EMP")},
                                      rows));
        ds.setSession(&session);
        ds.setSql(kEmp);
        ds.setReadBuffer(100);
        model.setDataSet(&ds);
        ds.open();
        server.clearLog();
    }

    QString cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }

    OracleDataSet ds;
    OracleDataSetModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DataSetModelTest, ShowsFieldsAndFetchesMoreInChunksOfTheReadBuffer)
{
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("ENAME"));
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(cell(99, 1), QStringLiteral("100"));
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 200);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 250);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(server.fetchCalls(), 3);
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModelTest, EditsGoThroughTheDatasetAndPostOnRowChange)
{
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);  // the ROWID
    ASSERT_TRUE(model.flags(model.index(1, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("JONES")));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.state(), OracleDataSet::State::Edit);
    EXPECT_EQ(cell(1, 2), QStringLiteral("JONES"));
    EXPECT_TRUE(server.statements().isEmpty());
    EXPECT_TRUE(model.setCurrentRow(5));
    EXPECT_EQ(server.statements(), (QStringList{kUpdate, "COMMIT"}));

    QSignalSpy errors(&model, &OracleDataSetModel::errorOccurred);
    EXPECT_FALSE(model.setData(model.index(5, 1), QStringLiteral("five")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("ORA-01722: invalid number"));
}

TEST_F(DataSetModelTest, InsertsAndDeletesAreReflected)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    ds.moveTo(3);
    ds.insert();
    EXPECT_EQ(model.rowCount(), 101);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(cell(3, 2), QString());
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 100);
    ds.deleteRecord();
    EXPECT_EQ(model.rowCount(), 99);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(cell(3, 2), QStringLiteral("NAME 5"));
}

TEST_F(DataSetModelTest, TheViewsCurrentRowAndTheDatasetsRecordMoveTogether)
{
    QItemSelectionModel selection(&model);
    model.bindSelectionModel(&selection);
    selection.setCurrentIndex(model.index(7, 1), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(ds.recNo(), 8);
    ds.next();
    EXPECT_EQ(selection.currentIndex().row(), 8);
    EXPECT_EQ(selection.currentIndex().column(), 1);

    // A post that fails keeps the dataset on its record and the view with it.
    server.on(kUpdate, Answer::fails(1400, QStringLiteral("cannot insert NULL into (\"SCOTT\".\"EMP\".\"ENAME\")")));
    QSignalSpy errors(&model, &OracleDataSetModel::errorOccurred);
    model.setData(model.index(8, 2), QString());
    selection.setCurrentIndex(model.index(2, 2), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(ds.recNo(), 9);
    EXPECT_EQ(selection.currentIndex().row(), 8);
}

TEST_F(DataSetModelTest, QueryByExampleShowsOneRowOfCriteria)
{
    ds.setQueryByExample(true);
    ds.enterQbe();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_TRUE(model.setData(model.index(0, 2), QStringLiteral("NAME 1%")));
    EXPECT_EQ(cell(0, 2), QStringLiteral("NAME 1%"));
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 100);
}
