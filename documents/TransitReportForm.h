#pragma once
// TFormTransitReport: the print preview of a transit order's report
// ("Просмотр/печать отчета по транзитному приказу"), on top of the other
// windows: the report's lines in a bold monospace face on A4 landscape
// pages, the page number centred under each, in the program's one report
// preview. Each time the window comes to the front it is maximised and the
// pages are laid out again from the first, the whole page fitted to the
// window. Print prints the pages at once on the preview's printer.
#include <string>
#include <vector>

#include "documents/ReportPreview.h"

class QPagedPaintDevice;

class TFormTransitReport final : public TReportPreview {
    Q_OBJECT
public:
    explicit TFormTransitReport(QWidget* parent = nullptr);

    //! The report's lines, as the file's line view gives them (Windows-1251).
    void LoadReport(const std::vector<std::string>& cp1251Lines);
    const std::vector<std::string>& Lines() const { return lines_; }
    //! Paints the report's pages on a device (the preview, a printer, a PDF).
    void PaintPages(QPagedPaintDevice& device) const;

protected:
    bool event(QEvent* e) override;
    void PrintClick() override;

private:
    std::vector<std::string> lines_;
};
