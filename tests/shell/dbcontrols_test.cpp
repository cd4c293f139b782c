// Controls linked to a field of a dataset, against the simulated server (sim:memory).
#include "shell/dbcontrols.h"

#include "oracle/common/error.h"
#include "oracle/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "support/window/windowfixture.h"

namespace {

class DbControls : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        sql("create table ctl_t (id number primary key, name varchar2(20), d date, note long, tip char(1))");
        sql("insert into ctl_t values (1, 'one', to_date('01.02.2020','DD.MM.YYYY'), 'a' || chr(13) || chr(10) || "
            "'b', 'C')");
        sql("insert into ctl_t values (2, 'two', null, null, 'N')");
        main->osOracle->commit();
        sql("alter session set nls_date_format='DD.MM.YYYY'");
        ds = std::make_unique<OracleDataSet>(main->osOracle);
        ds->setSql(QStringLiteral("select rowid, t.* from ctl_t t order by id"));
        ds->open();
    }
    void TearDown() override
    {
        ds.reset();
        WindowTest::TearDown();
    }
    QString stored(const QString& column, int id)
    {
        OracleDataSet q(main->osOracle);
        q.setSql(QStringLiteral("select %1 from ctl_t where id=%2").arg(column).arg(id));
        q.open();
        return q.field(0).asString();
    }

    std::unique_ptr<OracleDataSet> ds;
};

TEST_F(DbControls, AnEditFollowsTheRecordAndWritesWhatIsTyped)
{
    QLineEdit edName;
    shell::DbFieldLinks links;
    links.add(&edName, ds.get(), QStringLiteral("NAME"));
    EXPECT_EQ(edName.text(), QStringLiteral("one"));
    ds->next();
    EXPECT_EQ(edName.text(), QStringLiteral("two"));

    edName.selectAll();
    QTest::keyClicks(&edName, QStringLiteral("zwei"));
    EXPECT_EQ(ds->state(), OracleDataSet::State::Edit);
    EXPECT_EQ(ds->fieldByName("NAME").asString(), QStringLiteral("zwei"));
    EXPECT_EQ(edName.text(), QStringLiteral("zwei"));
    ds->cancel();
    EXPECT_EQ(edName.text(), QStringLiteral("two"));

    edName.selectAll();
    QTest::keyClicks(&edName, QStringLiteral("dva"));
    ds->post();
    EXPECT_EQ(stored("name", 2), QStringLiteral("dva"));

    ds->close();
    EXPECT_EQ(edName.text(), QString());
    EXPECT_TRUE(edName.isReadOnly());
}

TEST_F(DbControls, AHalfTypedDateWaitsForUpdateRecord)
{
    QLineEdit edDate, edName;
    shell::DbFieldLinks links;
    links.add(&edDate, ds.get(), QStringLiteral("D"));
    links.add(&edName, ds.get(), QStringLiteral("NAME"));
    EXPECT_EQ(edDate.text(), QStringLiteral("01.02.2020"));

    edDate.clear();
    QTest::keyClicks(&edDate, QStringLiteral("31.02."));
    EXPECT_EQ(ds->state(), OracleDataSet::State::Edit);
    // Typing in another control keeps the text not yet written.
    QTest::keyClicks(&edName, QStringLiteral("x"));
    EXPECT_EQ(edDate.text(), QStringLiteral("31.02."));
    EXPECT_THROW(links.updateRecord(), ora::OracleError);

    QTest::keyClicks(&edDate, QStringLiteral("2021"));
    EXPECT_THROW(links.updateRecord(), ora::OracleError);  // no 31 February
    edDate.clear();
    QTest::keyClicks(&edDate, QStringLiteral("28.02.2021"));
    links.updateRecord();
    ds->post();
    EXPECT_EQ(stored("to_char(d,'YYYY-MM-DD')", 1), QStringLiteral("2021-02-28"));
    EXPECT_EQ(stored("name", 1), QStringLiteral("xone"));  // typed at the start, where the caret was
}

TEST_F(DbControls, WithoutAutoEditOnlyEditingMakesControlsWritable)
{
    ds->setAutoEdit(false);
    QLineEdit edName;
    QPlainTextEdit meNote;
    QLabel laId;
    shell::DbFieldLinks links;
    links.add(&edName, ds.get(), QStringLiteral("NAME"));
    links.add(&meNote, ds.get(), QStringLiteral("NOTE"));
    links.add(&laId, ds.get(), QStringLiteral("ID"));
    EXPECT_TRUE(edName.isReadOnly());
    EXPECT_TRUE(meNote.isReadOnly());
    EXPECT_EQ(laId.text(), QStringLiteral("1"));
    ds->edit();
    EXPECT_FALSE(edName.isReadOnly());
    EXPECT_FALSE(meNote.isReadOnly());
    ds->cancel();
    EXPECT_TRUE(edName.isReadOnly());
}

TEST_F(DbControls, AMemoShowsLinesAndStoresThemWithCrLf)
{
    QPlainTextEdit meNote;
    shell::DbFieldLinks links;
    links.add(&meNote, ds.get(), QStringLiteral("NOTE"));
    EXPECT_EQ(meNote.toPlainText(), QStringLiteral("a\nb"));

    meNote.moveCursor(QTextCursor::End);
    QTest::keyClick(&meNote, Qt::Key_Return);
    QTest::keyClicks(&meNote, QStringLiteral("c"));
    ds->post();
    EXPECT_EQ(stored("note", 1), QStringLiteral("a\r\nb\r\nc"));
}

TEST_F(DbControls, AComboStoresTheFirstWordOfItsItem)
{
    QComboBox cbTip;
    cbTip.addItems({QStringLiteral("C - znakovno"), QStringLiteral("N - numerično"), QStringLiteral("D - datumsko")});
    shell::DbFieldLinks links;
    links.add(&cbTip, ds.get(), QStringLiteral("TIP"));
    EXPECT_EQ(cbTip.currentIndex(), 0);
    ds->next();
    EXPECT_EQ(cbTip.currentIndex(), 1);

    cbTip.setCurrentIndex(2);
    emit cbTip.activated(2);
    ds->post();
    EXPECT_EQ(stored("tip", 2), QStringLiteral("D"));
}

}  // namespace
