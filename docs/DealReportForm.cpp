/*
 * Shows an online deal report in a preview window and prints it. The preview asks for its pages
 * through paintRequested, and PaintPages answers by walking the report's bands in order with a
 * Pager, which draws at a running height and opens new pages as they fill. Printing takes the same
 * path. The signature's status stands in the page header, so a new status makes the preview paint
 * again. TDealReportWindows shows the window first and runs the signature check later from the
 * event loop.
 */
#include "docs/DealReportForm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/DateTime.h"

using namespace dealreport;

namespace {

// The page in points: A4 landscape with a margin.
constexpr double kPageW = 842, kPageH = 595, kMargin = 28;
// 842 - 2 × 28 = 786 points. The widths in kCellW add up to the same 786, so a column can grow
// only by what another one gives up.
constexpr double kBodyW = kPageW - 2 * kMargin;
constexpr double kRowH = 13;
// The deal cells' widths in points, in column order.
constexpr double kCellW[] = {60, 90, 80, 65, 90, 60, 80, 75, 95, 40, 51};

QFont Face(bool mono, double size, bool bold = true) {
    QFont f(mono ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    // The size is in the painter's units, which Scale makes points, so the text grows with the
    // page on any resolution. Fractions are cut, and the floor of 1 is there because Qt takes no
    // pixel size of 0.
    f.setPixelSize(std::max(1, static_cast<int>(size)));
    f.setBold(bold);
    return f;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The left edge of a column: the margin and the widths before it, so column 2 begins at 28 + 60 +
// 90 = 178.
double CellX(int column) {
    double x = kMargin;
    for (int i = 0; i < column; ++i) x += kCellW[i];
    return x;
}

// Operation, counterparty and status are in the proportional face.
bool SansColumn(int column) { return column == 3 || column == 4 || column == 5; }

// Total aligns its figures through this too, so they stand under columns 7 and 8 exactly as the
// deals' cells do.
Qt::Alignment CellAlign(int column) {
    if (column == 6 || column == 7 || column == 8) return Qt::AlignRight | Qt::AlignVCenter;
    if (column == 0) return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignHCenter | Qt::AlignVCenter;
}

// Draws the report once, from the first page to the last. y_ is the top of the free space on the
// current page: a drawing method asks Need for room, draws at y_ and moves it down by what it
// used. Summary has to be the last call, as it closes the last page. The device, the painter and
// the form are held by reference and must outlive the pager.
class Pager {
public:
    Pager(QPagedPaintDevice& device, QPainter& painter, const TFormDealSign& form, const std::string& date,
          const std::string& time)
        : device_(device), p_(painter), form_(form), date_(date), time_(time) {
        Scale();
        Header();
    }

    // Room for h points more on this page, or a new page.
    void Need(double h) {
        // The limit is 595 - 28 - 16 = 551, which keeps the footer's strip free. With y_ at 540 a
        // row of 13 would end at 553, so it goes to a new page.
        if (y_ + h <= kPageH - kMargin - 16) return;
        // The footer belongs to the page being left, so it is drawn before newPage and before the
        // number goes up.
        Footer();
        device_.newPage();
        ++page_;
        // Also puts y_ back to the top margin, where Header begins.
        Scale();
        Header();
        if (inParticipant_) ColumnTitles();
    }

    void Participant(const std::string& name) {
        // The gap, the name and the titles take 4 + 15 + 26 = 45 of these 52 points, so a name is
        // not parted from its titles by a page break.
        Need(kRowH * 4);
        y_ += 4;
        p_.setFont(Face(false, 9));
        p_.drawText(QRectF(kMargin, y_, 110, kRowH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Участник торгов:"));
        p_.drawText(QRectF(kMargin + 110, y_, kBodyW - 110, kRowH), Qt::AlignLeft | Qt::AlignVCenter, Q(name));
        y_ += kRowH + 2;
        inParticipant_ = true;
        ColumnTitles();
    }

    void Deal(const std::vector<std::string>& cells) {
        Need(kRowH);
        // The bound of 11 protects kCellW; a shorter row just leaves its last cells undrawn.
        for (int c = 0; c < static_cast<int>(cells.size()) && c < 11; ++c) {
            const QRectF cell(CellX(c), y_, kCellW[c], kRowH);
            p_.drawRect(cell);
            p_.setFont(Face(!SansColumn(c), 7));
            p_.drawText(cell.adjusted(2, 0, -2, 0), CellAlign(c), Q(cells[static_cast<std::size_t>(c)]));
        }
        y_ += kRowH;
    }

    // The band must bring at least three cells, as they are read by index without a check.
    void Total(const std::vector<std::string>& cells) {
        Need(kRowH + 4);
        y_ += 2;
        p_.drawLine(QPointF(kMargin, y_), QPointF(kMargin + kBodyW, y_));
        p_.setFont(Face(false, 8));
        p_.drawText(QRectF(kMargin, y_, 150, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Итого по инструменту:"));
        p_.setFont(Face(true, 7));
        // The text may run up to the left edge of column 7: 553 - 28 - 150 = 375 points.
        p_.drawText(QRectF(kMargin + 150, y_, CellX(7) - kMargin - 150, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                    Q(cells[0]));
        p_.drawText(QRectF(CellX(7), y_, kCellW[7], kRowH).adjusted(2, 0, -2, 0), CellAlign(7), Q(cells[1]));
        p_.drawText(QRectF(CellX(8), y_, kCellW[8], kRowH).adjusted(2, 0, -2, 0), CellAlign(8), Q(cells[2]));
        y_ += kRowH + 2;
    }

    // The summary: the warning, the legend and the signature's lines.
    void Summary(const OnlineReport& r) {
        // Cleared first, so that a page break within the summary does not repeat the deals' column
        // titles.
        inParticipant_ = false;
        const QString warning = QStringLiteral(
            "Предупреждение:  Настоящий он-лайн отчет не является документом, однозначно и окончательно "
            "удостоверяющим факт заключения указанных в нем биржевых сделок и возникновения  вытекающих из них "
            "обязательств, поскольку статусы таких сделок могут изменяться до завершения всех послеторговых и "
            "расчетных процедур. Такими удостоверяющими документами являются только биржевые свидетельства, "
            "выдаваемые (передаваемые) участникам биржевых торгов по окончании торгового дня.");
        Paragraph(warning, Face(false, 7, false));
        Paragraph(QStringLiteral("* Примечание:"), Face(false, 7));
        Paragraph(Q(r.legend1), Face(true, 7));
        if (!r.legend2.empty()) Paragraph(Q(r.legend2), Face(true, 7));
        y_ += 4;
        for (std::size_t i = 0; i < r.signatureLines.size(); ++i) {
            Need(kRowH - 3);
            // Chosen after Need, since a new page draws its header in other fonts. The first six
            // lines are proportional, the rest monospaced.
            p_.setFont(Face(i >= 6, 7));
            p_.drawText(QRectF(kMargin, y_, kBodyW, kRowH - 3), Qt::AlignLeft | Qt::AlignVCenter,
                        Q(r.signatureLines[i]));
            y_ += kRowH - 3;
        }
        // Need draws the footers of the pages it leaves; the last page gets its own here.
        Footer();
    }

private:
    // Makes one unit a point of the 842 × 595 page: a device 1684 wide gets the factor 2. The old
    // transform is reset first, otherwise the factors would multiply from page to page.
    void Scale() {
        p_.resetTransform();
        p_.scale(device_.width() / kPageW, device_.height() / kPageH);
        p_.setPen(QPen(Qt::black, 0.5));
        y_ = kMargin;
    }

    // Takes the page from 28 down to 125 points, or to 138 with the confirmer's line; what is left
    // down to 551 is for the body.
    void Header() {
        p_.setPen(Qt::black);
        p_.setFont(Face(false, 13));
        p_.drawText(QRectF(kMargin, y_, kBodyW, 18), Qt::AlignHCenter | Qt::AlignVCenter, Q(ExchangeFullName));
        y_ += 20;
        p_.drawLine(QPointF(kMargin, y_), QPointF(kMargin + kBodyW, y_));
        y_ += 3;
        const OnlineReport& r = form_.Report();
        p_.setFont(Face(false, 11));
        p_.drawText(QRectF(kMargin, y_, kBodyW, 16), Qt::AlignHCenter | Qt::AlignVCenter, Q(r.subtitle));
        y_ += 18;
        p_.setFont(Face(false, 9));
        p_.drawText(QRectF(kMargin, y_, 90, kRowH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Подпись ZARQ:"));
        const SignatureStatus status = form_.Status();
        // Only Valid is blue, every other status red. The pen goes back to black right after, or
        // the facts below would take the colour.
        p_.setPen(status == SignatureStatus::Valid ? Qt::blue : Qt::red);
        p_.drawText(QRectF(kMargin + 90, y_, 150, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                    Q(SignatureStatusText(status)));
        p_.setPen(Qt::black);
        const double right = kMargin + kBodyW - 260;
        p_.drawText(QRectF(right, y_, 260, kRowH), Qt::AlignLeft | Qt::AlignVCenter, Q(ExchangeCity));
        y_ += kRowH;
        const std::pair<const char*, std::string> facts[] = {
            {"Дата:", date_}, {"Время:", time_}, {"Рынок:", form_.MarketName()}};
        for (const auto& [label, value] : facts) {
            p_.drawText(QRectF(right, y_, 50, kRowH), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(label));
            p_.drawText(QRectF(right + 50, y_, 210, kRowH), Qt::AlignLeft | Qt::AlignVCenter, Q(value));
            y_ += kRowH;
        }
        if (r.confirmerMode) {
            p_.drawText(QRectF(kMargin, y_, 200, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("Участник системы подтверждения:"));
            p_.drawText(QRectF(kMargin + 200, y_, kBodyW - 200, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                        Q(r.confirmer));
            y_ += kRowH;
        }
        y_ += 4;
    }

    // Does not call Need: it is itself called from there on a fresh page, and Participant has
    // asked for its height already.
    void ColumnTitles() {
        p_.setFont(Face(false, 7));
        const auto& titles = DealColumns();
        for (int c = 0; c < 11; ++c) {
            const QRectF cell(CellX(c), y_, kCellW[c], kRowH * 2);
            p_.drawRect(cell);
            const auto& t = titles[static_cast<std::size_t>(c)];
            // A title of one line has an empty second part; a line break added there would push it
            // off the cell's centre.
            p_.drawText(cell, Qt::AlignCenter, QString::fromUtf8(t[0]) + (t[1][0] ? QStringLiteral("\n") + QString::fromUtf8(t[1]) : QString()));
        }
        y_ += kRowH * 2;
    }

    void Paragraph(const QString& text, const QFont& font) {
        p_.setFont(font);
        const QRectF bounds = p_.boundingRect(QRectF(kMargin, 0, kBodyW, 1000), Qt::TextWordWrap, text);
        Need(bounds.height() + 2);
        p_.drawText(QRectF(kMargin, y_, kBodyW, bounds.height()), Qt::TextWordWrap, text);
        y_ += bounds.height() + 2;
    }

    // Placed from the bottom of the page, at 555 to 567 points, and leaves y_ alone.
    void Footer() {
        p_.setPen(Qt::black);
        p_.setFont(Face(false, 9, false));
        p_.drawText(QRectF(kMargin, kPageH - kMargin - 12, kBodyW, 12), Qt::AlignHCenter | Qt::AlignVCenter,
                    QString::number(page_));
    }

    QPagedPaintDevice& device_;
    QPainter& p_;
    const TFormDealSign& form_;
    std::string date_, time_;
    double y_ = kMargin;
    int page_ = 1;
    bool inParticipant_ = false;
};

}  // namespace

TFormDealSign::TFormDealSign(OnlineReport report, std::string fileName, std::string marketName, QWidget* parent)
    : QDialog(parent, Qt::Window),
      report_(std::move(report)),
      fileName_(std::move(fileName)),
      marketName_(std::move(marketName)),
      printer_(new QPrinter(QPrinter::HighResolution)) {
    setObjectName("FormDealSign");
    // Closing destroys the window, so whoever shows it must not delete it or keep a plain pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(report_.subtitle) + " - " + Q(fileName_));
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Landscape);
    // The pager leaves its own margin of 28 points and scales to the device's full width and
    // height.
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    auto* top = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("Печать"), this);
    print->setObjectName("Print");
    auto* zoomIn = new QPushButton(QStringLiteral("+"), this);
    auto* zoomOut = new QPushButton(QStringLiteral("-"), this);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName("Close");
    panel->addWidget(print);
    panel->addWidget(zoomIn);
    panel->addWidget(zoomOut);
    panel->addStretch();
    panel->addWidget(close);
    top->addLayout(panel);
    Preview = new QPrintPreviewWidget(printer_, this);
    top->addWidget(Preview, 1);
    // Called for the preview and again for Preview->print(), each time with the printer to paint
    // on.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintPages(*p); });
    connect(print, &QPushButton::clicked, this, [this] {
        QPrintDialog dialog(printer_, this);
        if (dialog.exec() == QDialog::Accepted) Preview->print();
    });
    connect(zoomIn, &QPushButton::clicked, Preview, [this] { Preview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, Preview, [this] { Preview->zoomOut(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(1.4);
    resize(1100, 780);
}

TFormDealSign::~TFormDealSign() { delete printer_; }

void TFormDealSign::SetSignatureStatus(SignatureStatus status) {
    status_ = status;
    // The preview keeps its pages as they were painted, with the old status in their headers.
    Preview->updatePreview();
}

void TFormDealSign::PaintPages(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // The date and the time are fetched once for each painting, so all its pages agree, while a
    // printout may show a later time than the preview.
    Pager pager(device, painter, *this, TodayText(), CurTimeText());
    for (const Band& band : report_.bands) {
        switch (band.type) {
        case Band::Participant: pager.Participant(band.cells[0]); break;
        case Band::Deal: pager.Deal(band.cells); break;
        case Band::InstrumentTotal: pager.Total(band.cells); break;
        }
    }
    pager.Summary(report_);
}

int TFormDealSign::PageCount() const { return Preview->pageCount(); }

void TDealReportWindows::ShowOnlineReport(OnlineReport report, const std::string& path, const std::string& marketName) {
    // The title takes only the file's name, "b.xml" of "a/b.xml"; the check gets the whole path.
    const std::size_t slash = path.rfind('/');
    auto* form = new TFormDealSign(std::move(report), slash == std::string::npos ? path : path.substr(slash + 1),
                                   marketName);
    form->show();
    // The check waits for a certificate: it runs after the letter that
    // brought the report, and the window may be closed meanwhile.
    const QPointer<TFormDealSign> window(form);
    // With form as the context the call is dropped if the window goes before it starts; the
    // QPointer covers a window closed while check runs. The lambda holds its own copy of check_,
    // so it does not need this object.
    QTimer::singleShot(0, form, [window, path, check = check_] {
        const SignatureStatus status = check(path);
        if (window) window->SetSignatureStatus(status);
    });
}
