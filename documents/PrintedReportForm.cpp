/*
 * Paints a ready-made report, band by band, onto a paged device and shows it in a preview window.
 * Painting works in the report's own units, scaled to fit the device. The form keeps the report as
 * long as it lives, since the painter it registers reads it at each painting. It also puts its own
 * callback in place of the report's after-print event, so painting and destruction share one event
 * that runs once.
 */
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
#include <utility>

using printed::Align;
using printed::TBand;
using printed::TLabel;
using printed::TPrintedReport;

namespace {

QFont Face(double size, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    // The size is in report units, as the painter is already scaled. A size of 0.4 rounds to 0,
    // which QFont does not accept as a pixel size, hence the floor of 1.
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
        // A label with no height of its own takes the band's; with label.y at 0 its text is then
        // centred vertically in the band.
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
    const auto paint = [&](const TBand& band, double top) {
        PaintBand(p, band, top, report.landscape);
        // Checked after the band is painted, page header and footer included. The callback is
        // called at each painting of a band with that name, so keeping it to one run is up to
        // whoever supplies it.
        if (report.afterPrint && !band.name.empty() && band.name == report.afterPrintBand) report.afterPrint();
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        // scale() multiplies the current transform: at a scale of 2, the second page would come
        // out at 4 without this reset.
        p.resetTransform();
        // One scale both ways: a page set up the other way round shows the
        // report smaller, never squeezed.
        const double scale = std::min(device.width() / pageW, device.height() / pageH);
        p.scale(scale, scale);
        p.setPen(QPen(Qt::black, 0.5));
        double y = printed::Margin;
        paint(report.pageHeader, y);
        y += report.pageHeader.height;
        // A page is a half-open range of band indexes: {3, 5} paints bands 3 and 4.
        for (std::size_t b = pages[i].first; b < pages[i].second; ++b) {
            paint(report.bands[b], y);
            y += report.bands[b].height;
        }
        paint(report.pageFooter, pageH - printed::Margin - report.pageFooter.height);
    }
}

// report_ is declared before afterPrint_, so it is already filled when the exchange takes the
// event out of it.
TPrintedReportForm::TPrintedReportForm(TPrintedReport report, const QString& title, QWidget* parent)
    : TReportPreview(parent), report_(std::move(report)), afterPrint_(std::exchange(report_.afterPrint, {})) {
    setObjectName("PrintedReportForm");
    // The report's after-print event runs once: at the first painting of
    // its band, or when the preview goes without having painted it, so
    // that what it puts back is never left undone. Later paintings (a
    // print after a change of the setting) leave the setting alone.
    if (afterPrint_) report_.afterPrint = [this] { RunAfterPrint(); };
    setWindowTitle(title);
    SetPage(Printer(), report_.landscape);
    SetPainter([this](QPrinter& target) { PaintPrintedReport(report_, target); });
}

TPrintedReportForm::~TPrintedReportForm() { RunAfterPrint(); }

void TPrintedReportForm::RunAfterPrint() {
    // The member is emptied before the event is called, so a later or nested call finds nothing to
    // run.
    if (const std::function<void()> event = std::exchange(afterPrint_, {})) event();
}

TPrintedReportForm* ShowPrintedReport(TPrintedReport report, const QString& title, QWidget* parent) {
    auto* form = new TPrintedReportForm(std::move(report), title, parent);
    // Closing the window deletes it, so the returned pointer must not be used after that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setModal(false);
    form->show();
    return form;
}
