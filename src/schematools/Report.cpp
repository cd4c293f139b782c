/*
 * Builds the printable difference list from qrText with a fixed title, headings, font and page
 * layout; Preview shows a copy built anew in the print preview.
 */
#include "schematools/Report.h"

platform::Report TfmReport::qrRazlike() const
{
    platform::Report r;
    r.title = QStringLiteral("DIFFRENCES");
    r.pageHeader = QStringLiteral("Razlike ");
    r.columnHeaders = QStringList{QStringLiteral("Source"), QStringLiteral("Destination")};
    r.lines = qrText;
    r.font = QFont(QStringLiteral("Arial"), 10);
    r.pageSize = QPageSize(QPageSize::Letter);
    r.orientation = QPageLayout::Portrait;
    return r;
}

void TfmReport::Preview() const { platform::previewReport(qrRazlike()); }
