#include "documents/DealReportForm.h"

#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "core/CurrentUser.h"
#include "core/DateTime.h"
#include "core/UserKind.h"
#include "documents/model/RepoDealReport.h"
#include "ui/QtText.h"

using namespace dealreport;

namespace {

// The page in points: A4 landscape with a margin.
constexpr double kPageW = 842, kPageH = 595, kMargin = 28;
constexpr double kBodyW = kPageW - 2 * kMargin;
constexpr double kRowH = 13;

QFont Face(bool mono, double size, bool bold = true) {
    QFont f(mono ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(size)));
    f.setBold(bold);
    return f;
}

constexpr Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter, R = Qt::AlignRight | Qt::AlignVCenter,
                        C = Qt::AlignHCenter | Qt::AlignVCenter;

// One column of a report's deal cells: its width in points, where its
// text stands, and whether it is in the proportional face.
struct Column {
    double width;
    Qt::Alignment align;
    bool sans;
};

// Each kind's deal cells, their titles and the size of their type. The
// widths fill the page's body.
struct Layout {
    std::vector<Column> columns;
    const std::vector<std::array<const char*, 2>>& titles;
    double cellType;
    double rulePen;
};

const Layout& LayoutOf(Kind kind) {
    // On-line: operation, counterparty and status in the proportional face.
    static const Layout online{{{60, L, false}, {90, C, false}, {80, C, false}, {65, C, true}, {90, C, true},
                                {60, C, true}, {80, R, false}, {75, R, false}, {95, R, false}, {40, C, false},
                                {51, C, false}},
                               DealColumns(), 7, 0.5};
    static const Layout autoRepo{{{60, R, true}, {90, R, true}, {60, R, true}, {95, R, true}, {90, C, true},
                                  {70, C, true}, {95, R, true}, {80, R, true}, {80, R, true}, {66, C, true}},
                                 AutoRepoDealColumns(), 7, 1.0};
    // Repo: prices, quantity, volumes and paid amounts to the right, the
    // risk level and the interest centred like the texts.
    static const Layout repo{{{40, C, true}, {56, C, true}, {50, C, true}, {28, C, true}, {50, C, true},
                              {44, C, true}, {52, R, true}, {52, R, true}, {50, R, true}, {58, R, true},
                              {58, R, true}, {46, C, true}, {34, C, true}, {42, R, true}, {42, R, true},
                              {42, C, true}, {42, C, true}},
                             RepoDealColumns(), 6, 1.5};
    switch (kind) {
    case Kind::AutoRepo: return autoRepo;
    case Kind::Repo: return repo;
    case Kind::Online: break;
    }
    return online;
}

class Pager {
public:
    Pager(QPagedPaintDevice& device, QPainter& painter, const TFormDealSign& form, const std::string& date,
          const std::string& time)
        : device_(device), p_(painter), form_(form), layout_(LayoutOf(form.Report().kind)), date_(date), time_(time) {
        if (form.Report().kind != Kind::Repo && IsItradUser()) headerFirm_ = CurrentFirmCode();
        Scale();
        Header();
    }

    // Room for h points more on this page, or a new page. The column
    // titles belong to the participant's (or repo kind's) band and print
    // only with it, not again over deals that go on to a new page.
    void Need(double h) {
        if (y_ + h <= kPageH - kMargin - 16) return;
        NewPage();
    }

    // The participant's band: on the automatic repo report each starts a
    // page of its own (the first keeps the page it is on), on the others
    // the column titles follow.
    void Participant(const std::string& name) {
        const bool ownPage = form_.Report().kind == Kind::AutoRepo;
        const int page = page_;
        if (ownPage && !emptyPage_) NewPage();
        Need(kRowH * 4);
        // The band's label takes its participant before the band prints;
        // a band that begins a page prints after that page's header, which
        // names an internet trader's own firm there.
        Caption("Участник торгов:", page_ != page && headerFirm_ ? *headerFirm_ : name, 9);
        if (!ownPage) Table(layout_.titles);
    }

    void TradeCode(const std::string& code) {
        Need(kRowH * 4);
        Caption("Торговый код:", code, 8);
    }

    // A repo kind's band: its volumes' titles in the columns' titles.
    void RepoKind(const std::vector<std::string>& cells) {
        Need(kRowH * 4);
        Caption("Вид репо:", cells[0], 8);
        std::vector<std::array<std::string, 2>> titles;
        for (const auto& t : layout_.titles) titles.push_back({t[0], t[1]});
        titles[3] = {cells[1], ""};
        titles[6] = {cells[2], ""};
        Table(titles);
    }

    void Deal(const std::vector<std::string>& cells) {
        Need(kRowH);
        double x = kMargin;
        for (std::size_t c = 0; c < cells.size() && c < layout_.columns.size(); ++c) {
            const Column& column = layout_.columns[c];
            const QRectF cell(x, y_, column.width, kRowH);
            p_.drawRect(cell);
            p_.setFont(Face(!column.sans, layout_.cellType));
            p_.drawText(cell.adjusted(2, 0, -2, 0), column.align, Q(cells[c]));
            x += column.width;
        }
        y_ += kRowH;
        emptyPage_ = false;
    }

    void Total(const std::vector<std::string>& cells) {
        Need(kRowH + 4);
        y_ += 2;
        p_.drawLine(QPointF(kMargin, y_), QPointF(kMargin + kBodyW, y_));
        p_.setFont(Face(false, 8));
        p_.drawText(QRectF(kMargin, y_, 150, kRowH), L, QStringLiteral("Итого по инструменту:"));
        p_.setFont(Face(true, 7));
        p_.drawText(QRectF(kMargin + 150, y_, CellX(7) - kMargin - 150, kRowH), L, Q(cells[0]));
        for (int c : {7, 8})
            p_.drawText(QRectF(CellX(c), y_, layout_.columns[c].width, kRowH).adjusted(2, 0, -2, 0),
                        layout_.columns[c].align, Q(cells[static_cast<std::size_t>(c) - 6]));
        y_ += kRowH + 2;
    }

    // The rule under a group's deals.
    void Rule() {
        Need(4);
        y_ += 2;
        p_.setPen(QPen(Qt::black, layout_.rulePen));
        p_.drawLine(QPointF(kMargin, y_), QPointF(kMargin + kBodyW, y_));
        p_.setPen(QPen(Qt::black, 0.5));
        y_ += 4;
    }

    // The summary: the warning, the notes and the signature's lines.
    void Summary(const Report& r) {
        Paragraph(Q(r.warning), Face(false, 7, false));
        Paragraph(QStringLiteral("* Примечание:"), Face(false, 7));
        for (const std::string& note : r.notes) Paragraph(Q(note), Face(true, 7));
        y_ += 4;
        for (std::size_t i = 0; i < r.signatureLines.size(); ++i) {
            Need(kRowH - 3);
            p_.setFont(Face(i >= 6, 7));
            p_.drawText(QRectF(kMargin, y_, kBodyW, kRowH - 3), L, Q(r.signatureLines[i]));
            y_ += kRowH - 3;
        }
        Footer();
    }

private:
    void NewPage() {
        Footer();
        device_.newPage();
        ++page_;
        Scale();
        Header();
    }

    void Scale() {
        p_.resetTransform();
        p_.scale(device_.width() / kPageW, device_.height() / kPageH);
        p_.setPen(QPen(Qt::black, 0.5));
        y_ = kMargin;
    }

    double CellX(int column) const {
        double x = kMargin;
        for (int i = 0; i < column; ++i) x += layout_.columns[static_cast<std::size_t>(i)].width;
        return x;
    }

    void Header() {
        p_.setPen(Qt::black);
        p_.setFont(Face(false, 13));
        p_.drawText(QRectF(kMargin, y_, kBodyW, 18), Qt::AlignHCenter | Qt::AlignVCenter, Q(ExchangeFullName));
        y_ += 20;
        p_.drawLine(QPointF(kMargin, y_), QPointF(kMargin + kBodyW, y_));
        y_ += 3;
        const Report& r = form_.Report();
        p_.setFont(Face(false, 11));
        p_.drawText(QRectF(kMargin, y_, kBodyW, 16), Qt::AlignHCenter | Qt::AlignVCenter, Q(r.subtitle));
        y_ += 18;
        p_.setFont(Face(false, 9));
        p_.drawText(QRectF(kMargin, y_, 90, kRowH), L, QStringLiteral("Подпись ZARQ:"));
        const SignatureStatus status = form_.Status();
        p_.setPen(status == SignatureStatus::Valid ? Qt::blue : Qt::red);
        p_.drawText(QRectF(kMargin + 90, y_, 150, kRowH), L, Q(SignatureStatusText(status)));
        p_.setPen(Qt::black);
        const double right = kMargin + kBodyW - 260;
        p_.drawText(QRectF(right, y_, 260, kRowH), L, Q(ExchangeCity));
        y_ += kRowH;
        std::vector<std::pair<const char*, std::string>> facts = {{"Дата:", r.date.empty() ? date_ : r.date},
                                                                  {"Время:", r.time.empty() ? time_ : r.time}};
        // The automatic repo market needs no naming.
        if (r.kind != Kind::AutoRepo) facts.emplace_back("Рынок:", form_.MarketName());
        for (const auto& [label, value] : facts) {
            p_.drawText(QRectF(right, y_, 50, kRowH), L, QString::fromUtf8(label));
            p_.drawText(QRectF(right + 50, y_, 210, kRowH), L, Q(value));
            y_ += kRowH;
        }
        if (r.confirmerMode) {
            if (form_.ConfirmerCaption())
                p_.drawText(QRectF(kMargin, y_, 200, kRowH), L, QStringLiteral("Участник системы подтверждения:"));
            p_.drawText(QRectF(kMargin + 200, y_, kBodyW - 200, kRowH), L, Q(r.confirmer));
            y_ += kRowH;
        }
        y_ += 4;
        emptyPage_ = true;
    }

    // A label and its value on a line of their own.
    void Caption(const char* label, const std::string& value, double size) {
        y_ += 4;
        p_.setFont(Face(false, size));
        p_.drawText(QRectF(kMargin, y_, 110, kRowH), L, QString::fromUtf8(label));
        p_.drawText(QRectF(kMargin + 110, y_, kBodyW - 110, kRowH), L, Q(value));
        y_ += kRowH + 2;
        emptyPage_ = false;
    }

    // The column titles, under the band's label.
    template <class Titles>
    void Table(const Titles& titles) {
        p_.setFont(Face(false, layout_.cellType));
        double x = kMargin;
        for (std::size_t c = 0; c < titles.size() && c < layout_.columns.size(); ++c) {
            const QRectF cell(x, y_, layout_.columns[c].width, kRowH * 2);
            p_.drawRect(cell);
            const QString top = Q(titles[c][0]), bottom = Q(titles[c][1]);
            p_.drawText(cell, Qt::AlignCenter, bottom.isEmpty() ? top : top + QStringLiteral("\n") + bottom);
            x += layout_.columns[c].width;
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

    void Footer() {
        p_.setPen(Qt::black);
        p_.setFont(Face(false, 9, false));
        p_.drawText(QRectF(kMargin, kPageH - kMargin - 12, kBodyW, 12), Qt::AlignHCenter | Qt::AlignVCenter,
                    QString::number(page_));
    }

    QPagedPaintDevice& device_;
    QPainter& p_;
    const TFormDealSign& form_;
    const Layout& layout_;
    std::string date_, time_;
    // What the page header writes into the participant's label: the firm
    // of an internet trader; none for others.
    std::optional<std::string> headerFirm_;
    double y_ = kMargin;
    int page_ = 1;
    // Nothing but the page header is on this page yet.
    bool emptyPage_ = true;
};

}  // namespace

TFormDealSign::TFormDealSign(dealreport::Report report, std::string fileName, std::string marketName, QWidget* parent)
    : TReportPreview(parent), report_(std::move(report)), fileName_(std::move(fileName)), marketName_(std::move(marketName)) {
    setObjectName("FormDealSign");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(report_.subtitle) + " - " + Q(fileName_));
    Printer().setPageOrientation(QPageLayout::Landscape);
    Printer().setPageMargins(QMarginsF(0, 0, 0, 0));
    SetPainter([this](QPrinter& printer) { PaintPages(printer); });
}

void TFormDealSign::SetSignatureStatus(SignatureStatus status) {
    status_ = status;
    QRPreview1->updatePreview();
}

void TFormDealSign::PaintPages(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    Pager pager(device, painter, *this, TodayText(), CurTimeText());
    for (const Band& band : report_.bands) {
        switch (band.type) {
        case Band::Participant: pager.Participant(band.cells[0]); break;
        case Band::Deal: pager.Deal(band.cells); break;
        case Band::InstrumentTotal: pager.Total(band.cells); break;
        case Band::TradeCode: pager.TradeCode(band.cells[0]); break;
        case Band::RepoKind: pager.RepoKind(band.cells); break;
        case Band::Rule: pager.Rule(); break;
        }
    }
    pager.Summary(report_);
}

void TFormDealSign::PrintClick() {
    {
        // Gone before the pass: no box of the pass runs under a dialog the
        // window owns.
        QPrintDialog dialog(&Printer(), this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    if (report_.printAgain) {
        // The pass may show boxes, under whose loops the window can be
        // closed and freed; it runs on a copy of the function, and what
        // fails in it prints nothing.
        const QPointer<TFormDealSign> self(this);
        const std::function<std::vector<Band>()> pass = report_.printAgain;
        std::vector<Band> bands = pass();
        if (!self) return;
        // The printer gets this pass's pages; the preview keeps the ones it
        // was built with.
        std::swap(report_.bands, bands);
        QRPreview1->print();
        std::swap(report_.bands, bands);
        return;
    }
    QRPreview1->print();
}

void TDealReportWindows::ConfirmerRead(const dealreport::Report& report) {
    if (!report.confirmerMode) captionEmptied_[static_cast<std::size_t>(report.kind)] = true;
}

void TDealReportWindows::ShowReport(dealreport::Report report, const std::string& path, const std::string& marketName) {
    const std::size_t slash = path.rfind('/');
    ConfirmerRead(report);
    const bool emptied = captionEmptied_[static_cast<std::size_t>(report.kind)];
    auto* form = new TFormDealSign(std::move(report), slash == std::string::npos ? path : path.substr(slash + 1),
                                   marketName);
    form->SetConfirmerCaption(!emptied);
    // It comes with a letter, after the command that asked for it: the
    // window manager would leave it behind the active main window.
    form->show();
    form->raise();
    form->activateWindow();
    // The check waits for a certificate: it runs after the letter that
    // brought the report, and the window may be closed meanwhile.
    const QPointer<TFormDealSign> window(form);
    QTimer::singleShot(0, form, [window, path, check = check_] {
        const SignatureStatus status = check(path);
        if (window) window->SetSignatureStatus(status);
    });
}
