#include "documents/PrintedReportForm.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

using printed::Align;
using printed::TBand;
using printed::TLabel;
using printed::TPrintedReport;

namespace {

QFont Face(double size, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setBold(bold);
    return f;
}

Qt::Alignment Flags(Align align) {
    switch (align) {
    case Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void PaintBand(QPainter& p, const TBand& band, double top, bool landscape) {
    if (band.ruleAt >= 0) {
        const double y = top + band.ruleAt;
        p.drawLine(QPointF(printed::Margin, y), QPointF(printed::Margin + printed::BodyWidth(landscape), y));
    }
    for (const TLabel& label : band.labels) {
        const QRectF rect(printed::Margin + label.x, top + label.y, label.width,
                          label.height > 0 ? label.height : band.height);
        if (label.framed) p.drawRect(rect);
        if (label.text.empty()) continue;
        p.setFont(Face(label.size, label.bold));
        const QRectF inner = rect.adjusted(2, 0, -2, 0);
        // A text wider than its cell is cut with an ellipsis, never drawn
        // over its neighbour.
        const QString text = QFontMetricsF(p.font()).elidedText(QString::fromStdString(label.text), Qt::ElideRight,
                                                                inner.width());
        p.drawText(inner, Flags(label.align), text);
    }
}

void SetPage(QPagedPaintDevice& device, bool landscape) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
}

}  // namespace

void PaintPrintedReport(const TPrintedReport& report, QPagedPaintDevice& device) {
    QPainter p(&device);
    if (!p.isActive()) return;
    const double pageW = printed::BodyWidth(report.landscape) + 2 * printed::Margin;
    const double pageH = printed::PageHeight(report.landscape);
    const auto pages = printed::Pages(report);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        p.resetTransform();
        // One scale both ways: a page set up the other way round shows the
        // report smaller, never squeezed.
        const double scale = std::min(device.width() / pageW, device.height() / pageH);
        p.scale(scale, scale);
        p.setPen(QPen(Qt::black, 0.5));
        double y = printed::Margin;
        PaintBand(p, report.pageHeader, y, report.landscape);
        y += report.pageHeader.height;
        for (std::size_t b = pages[i].first; b < pages[i].second; ++b) {
            PaintBand(p, report.bands[b], y, report.landscape);
            y += report.bands[b].height;
        }
        PaintBand(p, report.pageFooter, pageH - printed::Margin - report.pageFooter.height, report.landscape);
    }
}

TPrintedReportForm::TPrintedReportForm(TPrintedReport report, const QString& title, QWidget* parent)
    : TReportPreview(parent), report_(std::move(report)) {
    setObjectName("PrintedReportForm");
    setWindowTitle(title);
    SetPage(Printer(), report_.landscape);
    SetPainter([this](QPrinter& target) { PaintPrintedReport(report_, target); });
}

TPrintedReportForm* ShowPrintedReport(TPrintedReport report, const QString& title, QWidget* parent) {
    auto* form = new TPrintedReportForm(std::move(report), title, parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setModal(false);
    form->show();
    return form;
}
