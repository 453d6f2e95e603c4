/*
 * Shows a report's text lines as numbered pages in a print preview and prints them. The stored
 * lines are the only source: PaintPages works out the layout for whatever device it is given, so
 * preview and printer each get pages that fit them. LoadReport only replaces the lines, and
 * Prepare, run on each activation of the window, has the preview paint them. The page and zoom
 * edits mirror the preview's state and are rewritten after each change made through the buttons.
 */
#include "docs/TransitReportForm.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/Str.h"
#include "docs/model/TransitReportModel.h"

namespace {

// The style hint makes Qt fall back to another fixed-width font where this family isn't installed,
// so that columns made with spaces still line up.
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

QToolButton* Arrow(Qt::ArrowType type, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setAutoRepeat(true);
    return b;
}

// The lines a page of the device holds under its footer.
int LinesPerPage(QPagedPaintDevice& device, QPainter& painter) {
    // Leaves the painter with the page number's font, so the caller must set the report font
    // again. With a height of 1000, report lines of 20 and number lines of 25, the footer takes 50
    // and (1000 - 50) / 20 gives 47 lines. However small the device, a page takes at least one
    // line.
    painter.setFont(ReportFont());
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    painter.setFont(PageNumberFont());
    const int footer = painter.fontMetrics().lineSpacing() * 2;
    return std::max(1, (device.height() - footer) / lineHeight);
}

}  // namespace

TFormTransitReport::TFormTransitReport(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), printer_(new QPrinter(QPrinter::HighResolution)) {
    setObjectName("FormTransitReport");
    setWindowTitle(QStringLiteral("Просмотр/печать отчета по транзитному приказу"));
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Landscape);

    auto* top = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("Страница:"), this));
    EditPage = new QLineEdit(QStringLiteral("1"), this);
    EditPage->setObjectName("EditPage");
    EditPage->setFixedWidth(48);
    PageUp = Arrow(Qt::UpArrow, this);
    PageDown = Arrow(Qt::DownArrow, this);
    LabQtyPage = new QLabel(this);
    QFont bold = LabQtyPage->font();
    bold.setBold(true);
    LabQtyPage->setFont(bold);
    Print = new QPushButton(QStringLiteral("Print"), this);
    EditZoom = new QLineEdit(QStringLiteral("10"), this);
    EditZoom->setObjectName("EditZoom");
    EditZoom->setFixedWidth(48);
    EditZoom->setReadOnly(true);
    ZoomUp = Arrow(Qt::UpArrow, this);
    ZoomDown = Arrow(Qt::DownArrow, this);
    ZoomFit = new QPushButton(QStringLiteral("▣"), this);
    ZoomFit->setToolTip(QString::fromUtf8(Lang("Страница целиком", "Whole page")));
    ZoomWidth = new QPushButton(QStringLiteral("↔"), this);
    ZoomWidth->setToolTip(QString::fromUtf8(Lang("По ширине страницы", "Page width")));
    Exit = new QPushButton(QStringLiteral("Exit"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{EditPage, PageUp, PageDown, LabQtyPage, Print})
        panel->addWidget(w);
    panel->addSpacing(16);
    panel->addWidget(new QLabel(QStringLiteral("Масштаб:"), this));
    for (QWidget* w : std::initializer_list<QWidget*>{EditZoom, ZoomUp, ZoomDown, ZoomFit, ZoomWidth}) panel->addWidget(w);
    panel->addStretch();
    panel->addWidget(Exit);
    top->addLayout(panel);
    QRPreview1 = new QPrintPreviewWidget(printer_, this);
    top->addWidget(QRPreview1, 1);

    connect(QRPreview1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintPages(*p); });
    // The up arrow raises the page number, so it moves towards the end of the report.
    connect(PageUp, &QToolButton::clicked, this, [this] { StepPage(1); });
    connect(PageDown, &QToolButton::clicked, this, [this] { StepPage(-1); });
    // textEdited comes from typing only, not from setText, so ShowPage can rewrite the edit
    // without running this handler again.
    connect(EditPage, &QLineEdit::textEdited, this, &TFormTransitReport::EditPageKeyUp);
    connect(ZoomUp, &QToolButton::clicked, this, [this] { StepZoom(1); });
    connect(ZoomDown, &QToolButton::clicked, this, [this] { StepZoom(-1); });
    connect(ZoomFit, &QPushButton::clicked, this, [this] {
        QRPreview1->fitInView();
        ShowZoom();
    });
    connect(ZoomWidth, &QPushButton::clicked, this, [this] {
        QRPreview1->fitToWidth();
        ShowZoom();
    });
    connect(Print, &QPushButton::clicked, this, &TFormTransitReport::PrintClick);
    // The result 2 differs from both Accepted and Rejected.
    connect(Exit, &QPushButton::clicked, this, [this] { done(2); });
    resize(1000, 700);
}

// QPrintPreviewWidget doesn't own a printer handed to it, so the form frees it.
TFormTransitReport::~TFormTransitReport() { delete printer_; }

void TFormTransitReport::LoadReport(const std::vector<std::string>& cp1251Lines) {
    lines_ = transitreport::ShownLines(cp1251Lines);
}

void TFormTransitReport::PaintPages(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    const int perPage = LinesPerPage(device, painter);
    const int pages = transitreport::PageCount(lines_.size(), perPage);
    // The line height must be measured in the same font that LinesPerPage used, or the text would
    // run into the footer.
    painter.setFont(ReportFont());
    const int lineHeight = std::max(1, painter.fontMetrics().lineSpacing());
    // drawText takes the baseline, so the ascent is added to keep the first line's top on the
    // page.
    const int ascent = painter.fontMetrics().ascent();
    for (int page = 0; page < pages; ++page) {
        // The device starts with its first page open; a new one is asked for only between pages.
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

// At least 1, so that the clamp in StepPage has a valid range even while the preview has no pages.
int TFormTransitReport::PageCount() const { return std::max(1, QRPreview1->pageCount()); }

// The order matters: the page count is read only after updatePreview has painted the pages anew,
// and the zoom shown is read back after the fit has set it. Coming back to the window therefore
// returns to page 1 and drops a zoom chosen by hand.
void TFormTransitReport::Prepare() {
    showMaximized();
    QRPreview1->setZoomFactor(1.0);
    QRPreview1->updatePreview();
    ShowPage(1);
    LabQtyPage->setText(QStringLiteral("[%1]").arg(PageCount()));
    QRPreview1->fitInView();
    ShowZoom();
}

bool TFormTransitReport::event(QEvent* e) {
    // Laid out again whenever the window comes to the front.
    if (e->type() == QEvent::WindowActivate) Prepare();
    return QDialog::event(e);
}

void TFormTransitReport::ShowPage(int page) {
    EditPage->setText(QString::number(page));
    QRPreview1->setCurrentPage(page);
}

// Counts from the page the preview shows, not from the edit, whose text may be half typed. On page
// 5 of 5 a step up stays at 5.
void TFormTransitReport::StepPage(int steps) {
    const int page = std::clamp(QRPreview1->currentPage() + steps, 1, PageCount());
    ShowPage(page);
}

// Text that gives no page leaves both the preview and the edit alone, so typing can go on.
void TFormTransitReport::EditPageKeyUp() {
    const auto page = transitreport::TypedPage(EditPage->text().toStdString(), PageCount());
    if (!page) return;
    ShowPage(*page);
}

// Steps from the whole percentage in the read-only edit, not from the preview's exact factor; a
// result of 85 sets the factor 0.85.
void TFormTransitReport::StepZoom(int steps) {
    const int zoom = transitreport::SteppedZoom(EditZoom->text().toInt(), steps);
    QRPreview1->setZoomFactor(zoom / 100.0);
    EditZoom->setText(QString::number(zoom));
}

// A fit can give any factor, so it is rounded to a whole percentage: 0.637 shows as 64.
void TFormTransitReport::ShowZoom() {
    EditZoom->setText(QString::number(static_cast<int>(std::lround(QRPreview1->zoomFactor() * 100))));
}

// The dialog sets up the same printer that the preview prints to, so the choices made there apply
// to this print.
void TFormTransitReport::PrintClick() {
    QPrintDialog dialog(printer_, this);
    if (dialog.exec() == QDialog::Accepted) QRPreview1->print();
}
