/*
 * Holds the report's lines and paints them as numbered pages whenever the base preview asks for
 * them. The painter set in the constructor leads to PaintPages, which works out its layout from
 * the metrics of the device it is given, so preview and print share one routine.
 */
#include "documents/TransitReportForm.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>

#include "documents/model/TransitReportModel.h"

namespace {

QFont ReportFont() {
    QFont font(QStringLiteral("Liberation Mono"), 8);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    return font;
}

QFont PageNumberFont() {
    QFont font(QStringLiteral("Liberation Sans"), 10);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The lines a page of the device holds under its footer.
int LinesPerPage(QPagedPaintDevice& device, QPainter& painter) {
    painter.setFont(ReportFont());
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    painter.setFont(PageNumberFont());
    const int footer = painter.fontMetrics().lineSpacing() * 2;
    // With a height of 5000, report lines of 100 and a footer of 2 * 120, a page holds (5000 -
    // 240) / 100 = 47 lines. A device too small for even one still gets one.
    return std::max(1, (device.height() - footer) / lineHeight);
}

}  // namespace

TFormTransitReport::TFormTransitReport(QWidget* parent)
    : TReportPreview(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("FormTransitReport");
    setWindowTitle(QStringLiteral("Просмотр/печать отчета по транзитному приказу"));
    Printer().setPageOrientation(QPageLayout::Landscape);
    SetPainter([this](QPrinter& printer) { PaintPages(printer); });
}

// Only stores the lines; the pages change when the preview is next laid out.
void TFormTransitReport::LoadReport(const std::vector<std::string>& cp1251Lines) {
    lines_ = transitreport::ShownLines(cp1251Lines);
}

void TFormTransitReport::PaintPages(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    const int perPage = LinesPerPage(device, painter);
    const int pages = transitreport::PageCount(lines_.size(), perPage);
    // LinesPerPage leaves the page number font set, so the report font is selected again before
    // measuring.
    painter.setFont(ReportFont());
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    // drawText takes the baseline, so the ascent is added to each row's top; without it the first
    // row would be drawn above the page.
    const int ascent = painter.fontMetrics().ascent();
    for (int page = 0; page < pages; ++page) {
        // The painter already starts on the first page, so a new one is begun only before the
        // later pages.
        if (page > 0) device.newPage();
        painter.setFont(ReportFont());
        const std::size_t first = static_cast<std::size_t>(page) * static_cast<std::size_t>(perPage);
        for (std::size_t i = first; i < lines_.size() && i < first + static_cast<std::size_t>(perPage); ++i)
            painter.drawText(0, static_cast<int>(i - first) * lineHeight + ascent, QString::fromStdString(lines_[i]));
        painter.setFont(PageNumberFont());
        const QRect footer(0, device.height() - painter.fontMetrics().lineSpacing(), device.width(),
                           painter.fontMetrics().lineSpacing());
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom, QString::number(page + 1));
    }
}

bool TFormTransitReport::event(QEvent* e) {
    // Laid out again whenever the window comes to the front.
    if (e->type() == QEvent::WindowActivate) {
        if (!isMaximized()) showMaximized();
        Prepare();
        // Comes after Prepare because that fits the width; the click switches to the whole page
        // and refreshes the zoom figure.
        ZoomFit->click();
    }
    return TReportPreview::event(e);
}

void TFormTransitReport::PrintClick() { QRPreview1->print(); }
