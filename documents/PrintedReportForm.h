#pragma once
// The print preview of a printed report (the summaries and the exchange
// certificates): the report made beforehand is painted page by page on A4,
// its page header at the top and its page footer at the foot of each page.
// Each report opens in a window of its own, which goes when it is closed:
// the program's one report preview. The report's after-print event runs
// once, when its band is first painted or else when the window goes.
#include "documents/ReportPreview.h"

#include <functional>

#include "documents/model/PrintedReport.h"

class QPagedPaintDevice;

//! Paints every page of the report on a device (the preview, a printer, a
//! PDF); the device's page is A4 in the report's orientation.
void PaintPrintedReport(const printed::TPrintedReport& report, QPagedPaintDevice& device);

// The preview's own printer (A4 in the report's orientation) paints the
// pages and prints them.
class TPrintedReportForm final : public TReportPreview {
    Q_OBJECT
public:
    TPrintedReportForm(printed::TPrintedReport report, const QString& title, QWidget* parent = nullptr);
    ~TPrintedReportForm() override;

    const printed::TPrintedReport& Report() const { return report_; }

private:
    void RunAfterPrint();

    printed::TPrintedReport report_;
    std::function<void()> afterPrint_;
};

//! Opens the report in a preview window of its own over the parent.
TPrintedReportForm* ShowPrintedReport(printed::TPrintedReport report, const QString& title, QWidget* parent);
