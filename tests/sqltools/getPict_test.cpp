// The BLOB viewer opened from the worksheet's grid against the simulated server: a picture
// and a text shown, files loaded into an editable result and stored by the worksheet's
// Commit or dropped by its Rollback, and the refusals; dialogs answered through the
// message seam.
#include "sqltools/getPict.h"

#include "oracle/oracledataset.h"
#include "oracle/oraclesession.h"
#include "platform/editor.h"
#include "shell/toolwindows.h"
#include "sqltools/workshet.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QApplication>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/window/windowfixture.h"

namespace {

using testsupport::ScriptedMessages;

// A picture of the given size and colour in a format of Qt's image plugins.
QByteArray picture(int width, int height, Qt::GlobalColor colour, const char* format = "PNG")
{
    // The image is encoded into the byte array through a QBuffer, so the bytes are a whole file in
    // the given format, not raw pixels; if Qt has no writer for the format, save fails and the
    // array stays empty.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each test runs twice, once for each Through value in the instantiation below.
class GetPict : public testsupport::WindowTest, public ::testing::WithParamInterface<testsupport::Through> {
protected:
    void SetUp() override
    {
        // The parameter is stored ahead of WindowTest::SetUp, so anything that setup reads from
        // through already holds this run's value.
        through = GetParam();
        WindowTest::SetUp();
        // The table has one column of each kind the viewer is tested against: number, varchar2,
        // date, blob, clob and long. Row 1 gets its text and long values here, and its picture
        // below.
        sql("create table pict_t (id number(6) primary key, name varchar2(20), made date, pic blob, txt clob, "
            "lng long)");
        sql("insert into pict_t (id, name, made, txt, lng) values (1, 'one', sysdate, 'old text', 'old long')");
        // The row is committed before a second dataset on the same session edits it.
        main->osOracle->commit();
        // The first picture goes in through the access layer, as bytes.
        OracleDataSet ds(main->osOracle);
        ds.setSql(QStringLiteral("select rowid, t.pic from pict_t t"));
        ds.open();
        // The query has no where clause, and the table holds only the row just inserted, so the
        // first record edited here is row 1.
        ds.edit();
        ds.fieldByName(QStringLiteral("PIC")).setValue(ora::Value::bytes(oldPicture));
        ds.post();
        // Every test starts from this committed state: oldPicture, a 40×30 red PNG, in PIC, "old
        // text" in TXT and "old long" in LNG.
        main->osOracle->commit();
        // The worksheet opens the viewer through the window registry, as the program has it.
        shell::registerWindowClass<TfmGetPict>();
        sheet = open<TfmWorkSheet>();
    }
    void TearDown() override
    {
        // Registering an empty entry under the same class name undoes the registration made in
        // SetUp.
        shell::registerWindowClass(QStringLiteral("TfmGetPict"), {});
        WindowTest::TearDown();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // A failed open is recorded as a test failure, but the path is still returned, so a later
        // step meets a missing file.
        const QString path = configDir() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Runs the text as the worksheet's query, waits up to 20 seconds for the run to end, then
    // requires an open result set and prints the query if there is none.
    void run(const QString& text)
    {
        part<platform::Editor>(sheet, "meWork")->setText(text);
        part<QToolButton>(sheet, "spExe")->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet->isRunning(); }, 20000));
        ASSERT_TRUE(sheet->quDynWork->isActive()) << text.toStdString();
    }
    // The field's index in the worksheet result is used as the grid column for double clicks.
    int column(const char* name) { return sheet->quDynWork->fieldByName(QLatin1String(name)).index(); }
    // Double-clicks the column's cell of the first row; `act` runs on the viewer while it shows.
    bool openViewer(const char* name, const std::function<void(TfmGetPict*)>& act)
    {
        // The viewer is modal, so checks on it run from this handler while it is shown; btExit
        // then closes it.
        testsupport::whenModalShown([&](QWidget* shown) {
            auto* viewer = qobject_cast<TfmGetPict*>(shown);
            EXPECT_NE(viewer, nullptr);
            if (viewer) {
                act(viewer);
                part<QPushButton>(viewer, "btExit")->click();
            }
        });
        // The tests check this result: true for the large-object columns, false for the others.
        return sheet->dbgSelectDblClick(column(name));
    }
    // Only btCommit is read. The tests treat its enabled state as the sign that a change is
    // waiting for Commit or Rollback.
    bool transactionButtons() { return part<QPushButton>(sheet, "btCommit")->isEnabled(); }
    // The committed values, as a new session reads them.
    ora::Value committed(const char* column)
    {
        // A separate session sees only committed data, so a change still pending in the
        // worksheet's session does not show here.
        OracleSession other;
        logOn(other);
        OracleDataSet q(&other);
        q.setSql(QStringLiteral("select %1 from pict_t where id = 1").arg(QLatin1String(column)));
        q.open();
        return q.field(0).value();
    }

    // Member initialisers run when the fixture is constructed, before SetUp, so SetUp can store
    // this picture.
    const QByteArray oldPicture = picture(40, 30, Qt::red);
    TfmWorkSheet* sheet = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Through, GetPict, ::testing::Values(testsupport::Through::Sim, testsupport::Through::Oci),
                         testsupport::throughName);

TEST_P(GetPict, OnlyLargeObjectColumnsOpenTheViewer)
{
    // With rowid, t.* every column is present. The four names below are the columns that are not
    // large objects, and each must refuse the double click.
    run("select rowid, t.* from pict_t t");
    for (const char* name : {"ROWID", "ID", "NAME", "MADE"})
        EXPECT_FALSE(sheet->dbgSelectDblClick(column(name))) << name;
    // No viewer window may be left open after the refused double clicks.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return qobject_cast<TfmGetPict*>(w); }));
    EXPECT_EQ(part<QWidget>(sheet, "dbgSelect")->toolTip(), "DblClick-Show/Load Blob");
}

// The grid's double-click: a text cell keeps the grid's own editing, a CLOB cell shows the
// viewer.
TEST_P(GetPict, GridDoubleClickOnATextColumnOpensTheViewer)
{
    // The sheet is shown because the clicks reach the grid's viewport at the cells' visual
    // rectangles.
    sheet->show();
    run("select rowid, t.* from pict_t t");
    auto* grid = part<QTableView>(sheet, "dbgSelect");
    const auto clickAt = [&](const char* name) {
        // A single click selects the cell first, then a double click lands on the same spot.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, column(name))).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, column(name))).center());
    };
    bool shown = false;
    // This handler closes the window itself instead of clicking btExit the way openViewer does.
    testsupport::whenModalShown([&](QWidget* w) {
        shown = true;
        EXPECT_EQ(part<QPlainTextEdit>(w, "DBMemo")->toPlainText(), "old text");
        w->close();
    });
    clickAt("TXT");
    EXPECT_TRUE(shown);
    clickAt("NAME");  // no modal window: the cell's editor
    // A visible QLineEdit in the viewport shows that the grid's own cell editor opened.
    const QList<QLineEdit*> editors = grid->viewport()->findChildren<QLineEdit*>();
    EXPECT_TRUE(std::any_of(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible(); }));
}

TEST_P(GetPict, ShowsThePictureOfABlob)
{
    run("select id, pic from pict_t");
    EXPECT_TRUE(openViewer("PIC", [](TfmGetPict* w) {
        EXPECT_EQ(w->windowTitle(), "Show/Load Blob");
        EXPECT_TRUE(w->pImage);
        EXPECT_EQ(part<QPushButton>(w, "LoadButton")->text(), "Load Image");
        EXPECT_TRUE(part<QScrollArea>(w, "sbImage")->isVisible());
        EXPECT_FALSE(part<QPlainTextEdit>(w, "DBMemo")->isVisible());
        const QImage shown = part<QLabel>(w, "DBImage")->pixmap().toImage();
        // The pixmap decoded from the stored PNG keeps its 40×30 size and red colour from SetUp.
        EXPECT_EQ(shown.size(), QSize(40, 30));
        EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    }));
}

// A result without ROWID shows the value but takes none: the refusal, no dialog, no edit.
TEST_P(GetPict, ResultWithoutRowidShowsButRefusesToLoad)
{
    // The select list has no rowid.
    run("select id, pic, txt, lng from pict_t");
    const struct {
        const char* column;
        const char* shown;
    } cases[] = {{"PIC", nullptr}, {"TXT", "old text"}, {"LNG", "old long"}};
    for (const auto& c : cases) {
        // A single scripted OK answers the refusal message, and the checks below require exactly
        // one message.
        ScriptedMessages answers{platform::mr::OK};
        EXPECT_TRUE(openViewer(c.column, [&](TfmGetPict* w) {
            if (c.shown) {
                EXPECT_EQ(part<QPushButton>(w, "LoadButton")->text(), "Load text");
                EXPECT_TRUE(part<QPlainTextEdit>(w, "DBMemo")->isVisible());
                EXPECT_EQ(part<QPlainTextEdit>(w, "DBMemo")->toPlainText(), c.shown);
            } else {
                EXPECT_FALSE(part<QLabel>(w, "DBImage")->pixmap().isNull());
            }
            EXPECT_FALSE(w->popravljanje);
            part<QPushButton>(w, "LoadButton")->click();
        })) << c.column;
        ASSERT_EQ(answers.shown().size(), 1u) << c.column;
        EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::MessageBox);
        EXPECT_TRUE(answers.shown()[0].text.contains("cannot be changed")) << answers.shown()[0].text.toStdString();
        // The result stays in Browse and the transaction buttons stay disabled, because nothing
        // was edited.
        EXPECT_EQ(sheet->quDynWork->state(), OracleDataSet::State::Browse);
        EXPECT_FALSE(transactionButtons());
    }
}

// A text file into a long text column of an editable result: Commit stores it, Rollback
// keeps the old text.
TEST_P(GetPict, TextFileLoadedAndCommittedOrRolledBack)
{
    // The file holds CR LF line ends and a non-ASCII letter in UTF-8. The memo shows the line ends
    // as LF, but the stored value and the field must still equal text with CR LF.
    const QString text = QStringLiteral("first line \u017e\r\nsecond line\r\n");
    const QString path = writeFile("loaded.txt", text.toUtf8());
    // Four rounds: each long-text column with Commit and then Rollback. before is read again each
    // round, because a commit round changes what the following round starts from.
    for (const char* col : {"TXT", "LNG"}) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(std::string(col) + (commit ? " commit" : " rollback"));
            const QString before = committed(col).asText();
            run("select rowid, t.* from pict_t t");
            // The path answers the open-file dialog.
            ScriptedMessages answers{path};
            EXPECT_TRUE(openViewer(col, [&](TfmGetPict* w) {
                EXPECT_TRUE(w->popravljanje);
                part<QPushButton>(w, "LoadButton")->click();
                EXPECT_EQ(part<QPlainTextEdit>(w, "DBMemo")->toPlainText(), "first line \u017e\nsecond line\n");
            }));
            ASSERT_EQ(answers.shown().size(), 1u);
            EXPECT_EQ(answers.shown()[0].kind, platform::MessageKind::OpenFile);
            EXPECT_EQ(answers.shown()[0].filter, "teksti|*.txt");
            EXPECT_EQ(answers.shown()[0].defaultExt, "txt");
            EXPECT_TRUE(transactionButtons());
            EXPECT_EQ(committed(col).asText(), before);  // not yet stored
            part<QPushButton>(sheet, commit ? "btCommit" : "btRollback")->click();
            EXPECT_TRUE(stepsEnded(sheet));
            EXPECT_FALSE(transactionButtons());
            EXPECT_EQ(committed(col).asText(), commit ? text : before);
            // After Commit or Rollback, the worksheet's own field must show the same value the
            // server holds.
            EXPECT_EQ(sheet->quDynWork->fieldByName(QLatin1String(col)).asString(), commit ? text : before);
        }
    }
}

// A picture loaded, stored byte for byte and shown when the row is read again.
TEST_P(GetPict, PictureLoadedStoredAndShownAgain)
{
    // A 64×48 blue JPEG is compared byte for byte after Commit, so the stored value must equal the
    // file exactly.
    const QByteArray jpeg = picture(64, 48, Qt::blue, "JPG");
    const QString path = writeFile("new.jpg", jpeg);
    run("select rowid, t.* from pict_t t");
    ScriptedMessages answers{path};
    EXPECT_TRUE(openViewer("PIC", [&](TfmGetPict* w) {
        part<QPushButton>(w, "LoadButton")->click();
        EXPECT_EQ(part<QLabel>(w, "DBImage")->pixmap().size(), QSize(64, 48));
    }));
    EXPECT_EQ(answers.shown().at(0).filter, "Bitmaps (*.bmp,*.jpg)|*.jpg;*.bmp");
    part<QPushButton>(sheet, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(sheet));
    EXPECT_EQ(committed("PIC").asBytes(), jpeg);

    // A select without rowid reads the row again from the server and shows the stored picture.
    run("select id, pic from pict_t");
    EXPECT_TRUE(openViewer("PIC", [](TfmGetPict* w) {
        EXPECT_EQ(part<QLabel>(w, "DBImage")->pixmap().size(), QSize(64, 48));
    }));
}

// Values of several megabytes go to the server and come back whole.
TEST_P(GetPict, LargePictureAndTextBothWays)
{
    // BMP stores 3 bytes per pixel for this format: 1024 × 3 = 3072 bytes per line, times 1707
    // lines, is 5,243,904 bytes. That is just over the 5,242,880 that the check requires, even
    // before the header.
    QImage noise(1024, 1707, QImage::Format_RGB888);
    // The loop covers bytesPerLine, so every byte of each line is written. At 3072 bytes a line
    // needs no padding.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.bytesPerLine(); ++x)
            noise.scanLine(y)[x] = uchar((x * 31 + y * 17) ^ (x >> 3));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "BMP");
    ASSERT_GT(bmp.size(), 5 * 1024 * 1024);
    QString text;
    // The loop ends once the string reaches 3 Mi UTF-16 units.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += QStringLiteral("line %1 \u010d\u0161\u017e\r\n").arg(i);
    const QString picturePath = writeFile("large.bmp", bmp);
    const QString textPath = writeFile("large.txt", text.toUtf8());

    run("select rowid, t.* from pict_t t");
    // The answers are used in order: the first dialog gets the picture path, the second gets the
    // text path.
    ScriptedMessages answers{picturePath, textPath};
    EXPECT_TRUE(openViewer("PIC", [](TfmGetPict* w) { part<QPushButton>(w, "LoadButton")->click(); }));
    EXPECT_TRUE(openViewer("TXT", [](TfmGetPict* w) { part<QPushButton>(w, "LoadButton")->click(); }));
    part<QPushButton>(sheet, "btCommit")->click();
    EXPECT_TRUE(stepsEnded(sheet));
    EXPECT_EQ(committed("PIC").asBytes(), bmp);
    EXPECT_EQ(committed("TXT").asText(), text);

    run("select id, pic from pict_t");
    EXPECT_TRUE(openViewer("PIC", [&](TfmGetPict* w) {
        EXPECT_EQ(part<QLabel>(w, "DBImage")->pixmap().size(), noise.size());
    }));
}

// A cancelled dialog and a file that holds no picture leave the record as it was, with no
// edit pending.
TEST_P(GetPict, CancelledOrUnreadableFileLeavesTheRecord)
{
    // This file has a .jpg name but holds plain text.
    const QString notPicture = writeFile("broken.jpg", "this is no picture");
    // This file is never written, so opening it fails.
    const QString missing = configDir() + "/missing.txt";
    const struct {
        const char* column;
        platform::Answer answer;
        bool error;
    } cases[] = {
        {"PIC", platform::Answer::cancelled(), false},
        {"TXT", platform::Answer::cancelled(), false},
        {"PIC", platform::Answer(notPicture), true},
        {"TXT", platform::Answer(missing), true},
    };
    // All four cases share one result, so each case must leave it unedited for the next one.
    run("select rowid, t.* from pict_t t");
    for (const auto& c : cases) {
        ScriptedMessages answers{c.answer};
        // The error cases need a second OK, to answer the error message that follows the file
        // dialog.
        if (c.error)
            answers.add(platform::mr::OK);
        EXPECT_TRUE(openViewer(c.column, [&](TfmGetPict* w) {
            part<QPushButton>(w, "LoadButton")->click();
            // In the picture cases the pixmap must still be the old 40×30 one.
            if (w->pImage) {
                EXPECT_EQ(part<QLabel>(w, "DBImage")->pixmap().size(), QSize(40, 30));
            }
        }));
        ASSERT_EQ(answers.shown().size(), c.error ? 2u : 1u) << c.column;
        if (c.error) {
            EXPECT_EQ(answers.shown()[1].type, platform::DialogType::Error);
            // The error message must name the file that was chosen.
            EXPECT_TRUE(answers.shown()[1].text.contains(c.answer.values.at(0)));
        }
        EXPECT_EQ(sheet->quDynWork->state(), OracleDataSet::State::Browse);
        EXPECT_FALSE(sheet->quDynWork->updatesPending());
        EXPECT_FALSE(transactionButtons());
    }
    // After all four cases, the worksheet's values are still those committed in SetUp.
    EXPECT_EQ(sheet->quDynWork->fieldByName("PIC").value().asBytes(), oldPicture);
    EXPECT_EQ(sheet->quDynWork->fieldByName("TXT").asString(), "old text");
}

}  // namespace
