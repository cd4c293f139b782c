#include "platform/report.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <gtest/gtest.h>

#include "support/scriptedmessages.h"
#include "support/testenv.h"

using namespace platform;

namespace {

using Reports = testsupport::TempFolders;

Report differences(int lines)
{
    Report r;
    r.title = "DIFFRENCES";
    r.pageHeader = "Razlike ";
    r.columnHeaders = QStringList({"Source", "Destination"});
    for (int i = 0; i < lines; ++i)
        r.lines << QString("TABLE T%1  -->  COLUMN C%1 NUMBER(10) NOT NULL\tšž").arg(i);
    return r;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(Reports, PrintedToAPdfFile)
{
    const QString path = dataDir() + "/out/diff.pdf";
    ASSERT_TRUE(printReportToPdf(differences(3), path));
    const QByteArray pdf = bytesOf(path);
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(10).toStdString();
    EXPECT_GT(pdf.size(), 1000);
}

TEST_F(Reports, LongReportsRunOverSeveralPages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dataDir() + "/one.pdf");
    EXPECT_EQ(printReport(differences(5), printer), 1);
    printer.setOutputFileName(dataDir() + "/many.pdf");
    const int pages = printReport(differences(400), printer);
    EXPECT_GE(pages, 5);
    EXPECT_EQ(bytesOf(dataDir() + "/many.pdf").count("/Type /Page\n"), pages);
}

TEST_F(Reports, AnEmptyReportIsOnePage)
{
    Report r;
    r.title = "EMPTY";
    ASSERT_TRUE(printReportToPdf(r, dataDir() + "/empty.pdf"));
    EXPECT_TRUE(bytesOf(dataDir() + "/empty.pdf").startsWith("%PDF"));
}

TEST(ReportPreview, GoesThroughTheMessageSeam)
{
    testsupport::ScriptedMessages answers{mr::OK};
    previewReport(differences(2));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].kind, MessageKind::Preview);
    EXPECT_EQ(answers.shown()[0].caption, "DIFFRENCES");
    EXPECT_TRUE(answers.shown()[0].text.startsWith("TABLE T0  -->"));
}

TEST_F(Reports, PrintingAfterThePrintDialog)
{
    const QString path = dataDir() + "/printed.pdf";
    testsupport::ScriptedMessages answers{path, mr::Cancel};
    EXPECT_TRUE(printReportWithDialog(differences(2)));
    EXPECT_TRUE(bytesOf(path).startsWith("%PDF"));
    EXPECT_FALSE(printReportWithDialog(differences(2)));
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[0].kind, MessageKind::Print);
    EXPECT_EQ(answers.shown()[0].caption, "DIFFRENCES");
}

TEST(ReportPreview, TheRealPreviewOpensAndCloses)
{
    testsupport::RealDialogs real;
    bool seen = false;
    testsupport::whenModalShown([&](QWidget* w) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
        ASSERT_TRUE(preview);
        seen = true;
        preview->reject();
    });
    previewReport(differences(2));
    EXPECT_TRUE(seen);
}

}  // namespace
