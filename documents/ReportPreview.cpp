/*
 * Builds the preview window and keeps the preview widget, the page and zoom edits and one shared
 * printer in step. Pages are painted on demand: the widget emits paintRequested, and the handler
 * hands the printer to the painter set by the owner. The first showing runs Prepare, so the
 * painter and the page setup have to be in place by then. After that the controls act on the
 * widget, and its previewChanged signal writes the page and a fitted zoom back into the edits.
 */
#include "documents/ReportPreview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/Str.h"
#include "documents/model/TransitReportModel.h"
#include "ui/Captions.h"

namespace {

QToolButton* Arrow(Qt::ArrowType type, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(type);
    // An arrow held down keeps emitting clicked, so one long press walks through the pages or the
    // zoom steps.
    b->setAutoRepeat(true);
    return b;
}

// The box has no validator and accepts any text, so EditPageKeyUp and StepZoom have to cope with
// input that is not a number.
QLineEdit* NumberBox(const char* name, const char* text, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(name);
    edit->setFixedWidth(48);
    return edit;
}

}  // namespace

TReportPreview::TReportPreview(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), printer_(new QPrinter(QPrinter::HighResolution)) {
    setObjectName("ReportPreview");
    printer_->setPageSize(QPageSize(QPageSize::A4));

    auto* top = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("Страница:"), this));
    EditPage = NumberBox("EditPage", "1", this);
    PageUp = Arrow(Qt::UpArrow, "PageUp", this);
    PageDown = Arrow(Qt::DownArrow, "PageDown", this);
    LabQtyPage = new QLabel(this);
    LabQtyPage->setObjectName("LabQtyPage");
    QFont bold = LabQtyPage->font();
    bold.setBold(true);
    LabQtyPage->setFont(bold);
    Print = new QPushButton(StdCaption(StdButton::Print), this);
    Print->setObjectName("Print");
    // The initial "10" is only a placeholder: Prepare ends in ShowZoom, which replaces it with the
    // real percentage.
    EditZoom = NumberBox("EditZoom", "10", this);
    ZoomUp = Arrow(Qt::UpArrow, "ZoomUp", this);
    ZoomDown = Arrow(Qt::DownArrow, "ZoomDown", this);
    ZoomFit = new QPushButton(QStringLiteral("▣"), this);
    ZoomFit->setObjectName("ZoomFit");
    ZoomFit->setToolTip(QString::fromUtf8(Lang("Страница целиком", "Whole page")));
    ZoomWidth = new QPushButton(QStringLiteral("↔"), this);
    ZoomWidth->setObjectName("ZoomWidth");
    ZoomWidth->setToolTip(QString::fromUtf8(Lang("По ширине страницы", "Page width")));
    // A sign on each, as narrow as the arrows beside them.
    for (QPushButton* b : {ZoomFit, ZoomWidth}) b->setFixedWidth(b->sizeHint().height() + 8);
    Exit = new QPushButton(StdCaption(StdButton::Exit), this);
    Exit->setObjectName("Exit");
    for (QWidget* w : std::initializer_list<QWidget*>{EditPage, PageUp, PageDown, LabQtyPage, Print})
        panel->addWidget(w);
    panel->addSpacing(16);
    panel->addWidget(new QLabel(QStringLiteral("Масштаб:"), this));
    for (QWidget* w : std::initializer_list<QWidget*>{EditZoom, ZoomUp, ZoomDown, ZoomFit, ZoomWidth})
        panel->addWidget(w);
    panel->addStretch();
    panel->addWidget(Exit);
    top->addLayout(panel);
    QRPreview1 = new QPrintPreviewWidget(printer_, this);
    QRPreview1->setObjectName("QRPreview1");
    top->addWidget(QRPreview1, 1);

    connect(QRPreview1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        // paint_ is looked up at each request, so a painter set after construction still takes
        // effect. Calling an empty std::function would throw, hence the test; with no painter
        // nothing is drawn.
        if (paint_) paint_(*p);
    });
    connect(PageUp, &QToolButton::clicked, this, [this] { StepPage(1); });
    connect(PageDown, &QToolButton::clicked, this, [this] { StepPage(-1); });
    // textEdited fires for the user's typing but not for setText, so a number written by ShowPage
    // or by the previewChanged handler does not come back as a request to turn the page.
    connect(EditPage, &QLineEdit::textEdited, this, &TReportPreview::EditPageKeyUp);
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
    // A zoom that follows the window (whole page, page width) shows its
    // figure as the window changes size, and the page edit follows the
    // page scrolled to unless the user is typing in it.
    connect(QRPreview1, &QPrintPreviewWidget::previewChanged, this, [this] {
        if (!EditZoom->hasFocus() && QRPreview1->zoomMode() != QPrintPreviewWidget::CustomZoom) ShowZoom();
        if (!EditPage->hasFocus()) EditPage->setText(QString::number(QRPreview1->currentPage()));
    });
    // No button is the window's default: Enter in the page or zoom edit
    // prints nothing.
    for (QPushButton* b : {Print, ZoomFit, ZoomWidth, Exit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Print, &QPushButton::clicked, this, &TReportPreview::PrintClick);
    // Exit ends the dialog with 2, which a caller of exec() can tell from Accepted (1) and from
    // Rejected (0).
    connect(Exit, &QPushButton::clicked, this, [this] { done(2); });
    KeepCaptionsInLanguage(*this);
    // A large window, never larger than the screen it opens on.
    QSize size(1100, 780);
    // Each side is limited separately to nine tenths of the free screen area: with 1366x728
    // available the limit is 1229x655, and the window opens at 1100x655. Without a primary screen
    // the full size stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

// QPrinter is not a QObject and has no parent to free it, so the window deletes it itself.
TReportPreview::~TReportPreview() { delete printer_; }

void TReportPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again when a hidden window is shown once more. Only the first lays the
    // pages out, so a later one keeps the user's page and zoom.
    if (prepared_) return;
    prepared_ = true;
    Prepare();
}

void TReportPreview::Prepare() {
    // Set here as well as in showEvent, so that a Prepare called before the window is shown is not
    // repeated by the first showing.
    prepared_ = true;
    // The layout has to come first: PageCount reads its result, and ShowZoom at the end reads the
    // factor that fitToWidth has just set.
    QRPreview1->updatePreview();
    ShowPage(1);
    LabQtyPage->setText(QStringLiteral("[%1]").arg(PageCount()));
    QRPreview1->fitToWidth();
    ShowZoom();
}

// Never below 1, even when nothing is laid out, which also keeps the bounds of the clamp in
// StepPage in order.
int TReportPreview::PageCount() const { return std::max(1, QRPreview1->pageCount()); }

// Rounded, not truncated: a factor of 1.15 times 100 comes out just under 115 in floating point,
// and a plain cast would show 114.
int TReportPreview::Zoom() const { return static_cast<int>(std::lround(QRPreview1->zoomFactor() * 100)); }

// Does not check the range itself; the callers pass 1, a clamped number or one accepted by
// TypedPage.
void TReportPreview::ShowPage(int page) {
    EditPage->setText(QString::number(page));
    QRPreview1->setCurrentPage(page);
}

// Counts from the page in view, not from the text in the edit. On page 3 of 3 a step of 1 gives
// clamp(4, 1, 3) = 3, so the view stays where it is.
void TReportPreview::StepPage(int steps) { ShowPage(std::clamp(QRPreview1->currentPage() + steps, 1, PageCount())); }

void TReportPreview::EditPageKeyUp() {
    const auto page = transitreport::TypedPage(EditPage->text().toStdString(), PageCount());
    // Text that gives no page leaves both the view and the edit alone, so the user can go on
    // typing.
    if (!page) return;
    ShowPage(*page);
}

void TReportPreview::StepZoom(int steps) {
    // The step starts from the figure in the edit, so a number typed there takes effect with the
    // next arrow press. Text that is not a number counts as 0.
    const int zoom = transitreport::SteppedZoom(EditZoom->text().toInt(), steps);
    // Dividing by 100.0 keeps the fraction; integer division would turn 85 percent into a factor
    // of 0.
    QRPreview1->setZoomFactor(zoom / 100.0);
    EditZoom->setText(QString::number(zoom));
}

void TReportPreview::ShowZoom() { EditZoom->setText(QString::number(Zoom())); }

void TReportPreview::PrintClick() {
    // The dialog stores the user's choices in the same printer the preview holds, so print() then
    // uses them. Cancelling prints nothing.
    QPrintDialog dialog(printer_, this);
    if (dialog.exec() == QDialog::Accepted) QRPreview1->print();
}
