#pragma once
// The printed difference list of the structure comparison: the report qrRazlike (title
// "DIFFRENCES", Letter, portrait, page header "Razlike ", column headings "Source" and
// "Destination") whose memo qrText holds the lines of the difference file. A report is
// made anew for each print and shown in the print preview.
#include "platform/report.h"

#include <QStringList>

class TfmReport {
public:
    QStringList qrText;  // the memo's lines

    platform::Report qrRazlike() const;
    // The print preview of the report (through the message seam).
    void Preview() const;
};
