// zarq_documents_screens <folder>: renders the documents, reports and charts
// windows to PNG files for people to look at (nothing compares them): the
// chart of an instrument through a trading day in the current session, with
// candles, and the same instrument's earlier sessions; the report
// description form; a transit order's report, an on-line deal report and
// the automatic repo and repo deal reports in their print previews; the server's documents of a day; a printed
// summary in its preview and the sector picker of the report launchers; the
// documents received on this computer and the check of their signatures (in
// a data folder of the program's own, removed at its end). Runs headless on
// the offscreen platform.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QListWidget>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QPrintPreviewWidget>
#include <QSpinBox>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "documents/ChartWindow.h"
#include "documents/CheckSignForm.h"
#include "documents/LocalDocumentsForm.h"
#include "documents/DealReportForm.h"
#include "documents/model/RepoDealReport.h"
#include "documents/PrintedReportForm.h"
#include "documents/SectorDlg.h"
#include "documents/RepDlg.h"
#include "documents/ServerFilesForm.h"
#include "documents/TransitReportForm.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

// The output folder, shared by the renderers through Save. main sets it and creates it before the
// first window is rendered.
QString folder;

// Handles the pending layout and paint events first, since a window just shown or changed may not
// have its final look until then, then runs the screen check and grabs the widget into
// folder/name.png. The return value says only whether the PNG was written; what the check finds is
// not part of it.
bool Save(QWidget& w, const char* name) {
    QApplication::processEvents();
    screencheck::Check(w, QString::fromUtf8(name));
    const QString path = folder + "/" + name + ".png";
    const bool saved = w.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toStdString().c_str());
    return saved;
}

// Packs seconds since midnight as hour, minute and second in one byte each, from high to low.
// 10:30:00 is 37800 seconds: 37800 / 3600 = 10, 37800 % 3600 / 60 = 30 and 37800 % 60 = 0, giving
// 10 << 16 | 30 << 8 | 0 = 663040.
constexpr std::int32_t T(int s) { return (s / 3600) << 16 | (s % 3600 / 60) << 8 | s % 60; }

// The screens ask the session for nothing.
class NoRequests final : public IChartRequests {
public:
    // With both overrides empty, the chart holds just the points and candles that RenderCharts
    // adds by hand.
    void ProcGrafHist(std::uint32_t, std::int32_t, std::int32_t) override {}
    void ResetGrafHistGroup() override {}
};

// Takes three pictures of one chart window, so each builds on the state left by the one before:
// the session's deals, then the daily candles, then the same candles with their marks. Moving a
// step changes all the pictures after it.
bool RenderCharts() {
    // Results are gathered with &=, which does not short-circuit, so a picture that could not be
    // written does not keep the later ones from being tried.
    bool ok = true;
    NoRequests requests;
    TGrafOpt chart("MOF5Y", requests);
    chart.SetInstrument(1005);
    chart.resize(900, 640);
    chart.show();
    chart.Mins->setValue(5);
    chart.CheckBox3->setChecked(true);
    // A day of deals: a slow wave with noise, one deal every 20 seconds.
    const int open = 10 * 3600 + 30;
    // 900 deals 20 seconds apart cover five hours: the first is at 10:30:00 and the last, i = 899,
    // at 15:29:40.
    for (int i = 0; i < 900; ++i) {
        // The slow wave repeats about every 377 deals, a little over two hours, and the noise
        // about every four deals. Together they keep the price between 95.4 and 104.6.
        const double price = 100 + 4 * std::sin(i / 60.0) + 0.6 * std::sin(i * 1.7);
        // The remainder spreads the volumes over 50 to 449 without a random generator, so each run
        // draws the same bars.
        const auto volume = static_cast<std::uint32_t>(50 + (i * 37) % 400);
        // The price is rounded to two decimals, for example 100.596 to 100.60.
        chart.AddDealPoint(std::round(price * 100) / 100, volume, T(open + i * 20));
    }
    // A closing point with neither price nor volume, at 15:40:00: 10:30 plus the five hours of
    // deals plus 600 seconds.
    chart.AddDealPoint(0, 0, T(open + 900 * 20 + 600));
    chart.Flush();
    ok &= Save(chart, "chart_session");

    // The date is packed as year, month and day, like the candles' dates below. The server's day
    // is 13 March 2026, so the February candles all lie in the past, and it is set before the
    // chart is switched to the history.
    testenv::SetServerDate(2026 << 16 | 3 << 8 | 13);
    chart.RadioButton2->setChecked(true);
    chart.RadioGroup1->SetItemIndex(1);
    for (int d = 1; d <= 28; ++d) {
        // 1 February 2026 is a Sunday, so remainders 1 and 0 are the Sundays and Saturdays.
        // Skipping them leaves 20 trading days, from the 2nd to the 27th. Another month would need
        // other remainders.
        if (d % 7 == 0 || d % 7 == 1) continue;
        const double c = 100 + 5 * std::sin(d / 4.0);
        // The fourth value is above the third on most days and below it when the day divides by 3,
        // so both directions are drawn. On the 3rd, c is about 103.41 and the values are 105.41,
        // 101.41, 102.41, 101.91 and 103.41, with volume 1300. The first two bound the rest.
        chart.AddDayCandle(c + 2, c - 2, c - 1, c + (d % 3 == 0 ? -1.5 : 1), c, 1000 + 100 * static_cast<unsigned>(d),
                           2026 << 16 | 2 << 8 | d);
    }
    chart.RadioButton5->setChecked(true);
    chart.Flush();
    ok &= Save(chart, "chart_history");
    // The value marks of the line, the candles and the volume bars.
    chart.Marks->setChecked(true);
    ok &= Save(chart, "chart_history_marks");
    return ok;
}

// The exchange's signature under a deal document, as its last ten lines.
void Signature(std::vector<std::string>& doc) {
    // The literals are UTF-8 while a document's lines are Windows-1251, so each is converted as it
    // is added. Call this after the last deal: the signature has to be the document's tail.
    for (const char* l : {"--- Подписано электронной подписью (1)", "--- Has been electronically signed (1)",
                          "Sign time: 14.03.2025 10:07:05", "User nick: Zarq", "User name: Биржа", "User firm: Биржа",
                          "0D5A43F29B7CE1084A6D3B2F9C0E1A7B5D3C2E1F0A9B8C7D6E5F4A3B2C1D0E9F",
                          "7A6B5C4D3E2F1A0B9C8D7E6F5A4B3C2D1E0F9A8B7C6D5E4F3A2B1C0D9E8F7A6B",
                          "1F2E3D4C5B6A79881726354453627180918A7B6C5D4E3F2A1B0C9D8E7F6A5B4C",
                          "C0B1A2938475665748392A1B0C9D8E7F6A5B4C3D2E1F0A9B8C7D6E5F4A3B2C1D"})
        doc.push_back(FromUtf8(CodePage::Win1251, l));
}

// A deal report's preview, as it opens: the page's whole width.
bool SaveDealReport(dealreport::Report report, const char* file, const char* market,
                    dealreport::SignatureStatus status, const char* name) {
    // The status is handed in and no signature is checked here, so a caller can show any outcome
    // with the same made-up signature. It is set before the window is shown.
    TFormDealSign form(std::move(report), file, market);
    form.SetSignatureStatus(status);
    form.resize(1200, 820);
    form.show();
    return Save(form, name);
}

// The repo reports of the demo's kind: an automatic repo report of three
// deals of one participant, and a repo report of three deals of two
// instruments, one of them with its obligation.
bool RenderRepoReports() {
    // Both reports go the same way: the deals become a flat list of Windows-1251 lines, the
    // signature is appended, the lines are read into a report, the report is printed, and the
    // preview is saved.
    std::vector<std::string> autoDoc;
    struct AutoDeal {
        const char *code, *kind, *serial, *open, *quantity, *close, *state;
    };
    const AutoDeal autoDeals[] = {{"ALFA", "RepoOpen", "302", "100 000.00", "1100", "100 230.14", "ОК"},
                                  {"ALFA", "RepoOpen", "305", "50 000.00", "550", "50 115.07", "ОжПод"},
                                  {"ALFA", "RepoClose", "298", "80 000.00", "880", "80 184.11", "ОК"}};
    // Each deal becomes 15 lines, one field to a line. No line names its field, so only the order
    // tells them apart, and it differs from the order in AutoDeal. Three deals and the signature
    // make 55 lines.
    for (const AutoDeal& d : autoDeals)
        for (const char* l : {"14.03.2025", "10:30:00", "ТОО Альфа Капитал", d.code, d.kind, d.serial, "ALFA-R01",
                              "12.0000", d.open, "MOM048", d.quantity, d.close, "91.3500", "91.5600", d.state})
            autoDoc.push_back(FromUtf8(CodePage::Win1251, l));
    Signature(autoDoc);
    // Facts are given for deal 305 alone, whose serial and account are those in the document.
    // Deals 302 and 298 go without, so the picture shows deals with and without them.
    dealreport::RepoDealFacts waiting;
    waiting.serial = 305;
    waiting.account = "ALFA-R01";
    waiting.state = 4;
    // The 3 matches the entries of autoDeals; keep the two in step. Here the facts go in while
    // reading, whereas the repo report below takes them while printing.
    dealreport::AutoRepoReport autoRepo = dealreport::ReadAutoRepoReport(autoDoc, 3, dealreport::FactsLookup({waiting}));
    dealreport::PrintAutoRepoReport(autoRepo, autoDoc);
    bool ok = SaveDealReport(autoRepo, "R1354624_1", "",
                             dealreport::SignatureStatus::Valid, "autorepo_deal_report");

    std::vector<std::string> repoDoc;
    struct RepoDeal {
        const char *serial, *instrument, *operation, *status, *quantity, *open, *close;
    };
    const RepoDeal repoDeals[] = {{"301", "MUM120_R", "Продажа", "РООК", "50", "5 260.00", "5 278.00"},
                                  {"312", "MUM120_R", "Покупка", "РЗОжПод", "20", "2 112.00", "2 117.60"},
                                  {"320", "MOM048_R", "Продажа", "РООК", "1 000", "101 200.00", "101 480.00"}};
    // A repo deal takes 20 lines, so three deals and the signature make 70. As above, the order of
    // the lines is the layout, not the order in RepoDeal.
    for (const RepoDeal& d : repoDeals)
        for (const char* l : {"14.03.2025", "11:00:00", "ТОО Альфа Капитал", "Рынок репо", d.serial, d.instrument,
                              "ALFA-R01", d.operation, d.status, "105.2", "105.56", d.quantity, d.open, d.close, "9.00",
                              "0.00", "0.00", "0.00", "0.00", "0.00"})
            repoDoc.push_back(FromUtf8(CodePage::Win1251, l));
    Signature(repoDoc);
    // The facts agree with deal 301 of the document, a sale on account ALFA-R01, and add the
    // counterparty and the obligation, which its lines do not carry. The other two deals have no
    // facts.
    dealreport::RepoDealFacts sold;
    sold.serial = 301;
    sold.account = "ALFA-R01";
    sold.sell = true;
    sold.counterparty = "BETA";
    sold.obligation = dealreport::RepoDealFacts::Obligation{1.5, 120.4, 0, 0.25, 0};
    dealreport::RepoReport repo = dealreport::ReadRepoReport(repoDoc, 7, 3);
    dealreport::PrintRepoReport(repo, repoDoc, dealreport::FactsLookup({sold}));
    // Date and time are filled in by hand and must be set before the report is moved into the
    // preview below.
    repo.date = "14.03.2025";
    repo.time = "11:02:15";
    ok &= SaveDealReport(std::move(repo), "R7_2_repo", "Рынок репо", dealreport::SignatureStatus::NotChecked,
                         "repo_deal_report");
    return ok;
}

bool RenderReports() {
    bool ok = true;
    TRepDlg desc;
    desc.Code->setText(QStringLiteral("AIN"));
    desc.Desc->setText(QStringLiteral("Отчет об итогах торгов по инструментам"));
    desc.show();
    ok &= Save(desc, "report_description");

    // A report as the server writes it: Windows-1251 text, frames made plain.
    std::vector<std::string> lines;
    const QStringList text = {
        "ОТЧЕТ ПО ТРАНЗИТНОМУ ПРИКАЗУ N 2001",
        "",
        "Дата: 14.03.2025        Участник: ALFA        Торговый счет: ALFA-01",
        "|-----------------|----------|-------------|----------------|",
        "| Инструмент      | Операция | Количество  | Цена           |",
        "|=================|==========|=============|================|",
        "| KZTK            | Покупка  |          10 |      1 849.5000|",
        "|-----------------|----------|-------------|----------------|",
        "",
        "Статус: исполнен"};
    // The ten lines of text are repeated six times, so the preview gets 60 lines.
    for (int i = 0; i < 6; ++i)
        for (const QString& line : text) {
            // Windows-1251 keeps А to я in one run from 0xC0, in Unicode's order, so an offset
            // converts them: О, U+041E, becomes 0x41E - 0x410 + 0xC0 = 0xCE. Other characters are
            // cut to their low byte, which is right for ASCII. Ё lies outside the run, so the text
            // above must do without it.
            std::string cp1251;
            for (QChar c : line) {
                const char16_t u = c.unicode();
                cp1251 += u >= 0x410 && u <= 0x44F ? static_cast<char>(u - 0x410 + 0xC0) : static_cast<char>(u);
            }
            lines.push_back(cp1251);
        }
    TFormTransitReport report;
    report.LoadReport(lines);
    report.show();
    report.Prepare();
    ok &= Save(report, "transit_report");

    // An on-line deal report of four deals of two participants, its
    // signature checked invalid.
    std::vector<std::string> doc;
    struct Deal {
        const char *participant, *serial, *instrument, *operation, *status, *quantity, *price, *volume;
    };
    // Each volume is quantity times price, for example 250 * 1852.5 = 463125. Change them
    // together.
    const Deal deals[] = {{"ТОО Ромашка", "101", "KZTK", "Покупка", "ОК", "1000", "1851", "1851000"},
                          {"ТОО Ромашка", "102", "KZTK", "Продажа", "ОК", "250", "1852.5", "463125"},
                          {"ТОО Ромашка", "103", "HSBK", "Покупка", "ОжПод", "40", "265", "10600"},
                          {"АО Альфа", "104", "KZTK", "Продажа", "ОК", "20", "1851", "37020"}};
    // Again 15 lines a deal, but in another order than the automatic repo report's, with the
    // operation after the status. Four deals and the signature make 70 lines.
    for (const Deal& d : deals)
        for (const char* l : {"14.03.2025", "10:07:02", d.participant, d.serial, d.instrument, "ALFA-01", d.price, "0",
                              d.quantity, d.volume, d.status, "-", d.operation, "-", "Нет"})
            doc.push_back(FromUtf8(CodePage::Win1251, l));
    Signature(doc);
    dealreport::OnlineReport online = dealreport::ReadOnlineReport(doc, 5, 4);
    // Only deal 104 is given a code, BETA, matched by its serial; the other three have none.
    dealreport::PrintOnlineReport(online, doc, {{104, "BETA"}});
    ok &= SaveDealReport(std::move(online), "R5_20250314_1", "Рынок акций",
                         dealreport::SignatureStatus::Invalid, "deal_report");

    // The server's documents of a day, one of them half received.
    struct Host final : IServerFilesHost {
        // Listing and downloading do nothing, so no answer comes from a server. The file list and
        // the progress are fed to the window by direct calls below.
        void ListFolder(const std::string&) override {}
        void StartDownload(const std::string&) override {}
        void NewVersionListShown(bool) override {}
        std::string PaddedFirm() const override { return "ALFA_"; }
        bool MarketCode(const std::string& code) const override { return code == "S"; }
    } host;
    TFServerFilesPDF files(host);
    files.Prepare(false);
    // The day agrees with the 25-03-14 folder in the paths handed to ShowFileList, as ALFA_ in
    // them agrees with the host's PaddedFirm.
    files.FileMonthCalendar->setSelectedDate(QDate(2025, 3, 14));
    files.BitBtnRefreshClick();
    files.ShowFileList({"docs_pdf/actual/ALFA_/25-03-14/AIN0000001140325.PDF",
                        "docs_pdf/actual/ALFA_/25-03-14/SIN0000001140325.PDF",
                        "docs_pdf/actual/ALFA_/25-03-14/QZZ0000001140325.PDF",
                        "docs_pdf/actual/ALFA_/25-03-14/readme.txt"});
    // Choosing a row from code is not a mouse click, so the click handler is called directly
    // afterwards.
    files.ListBoxFilesNames->setCurrentRow(2);
    files.ListBoxFilesNamesClick();
    // Two sections of four have arrived, which gives the half received document.
    files.SectionArrived(2, 4);
    ok &= Save(files, "server_files");

    // A money summary of two instruments as the preview shows it.
    printed::TPrintedReport summary;
    // Saves repeating the two values that are the same for all labels here, the 14 and the closing
    // false.
    auto label = [](const char* name, const std::string& t, double x, double y, double w, double size, bool bold,
                   printed::Align align = printed::Align::Left) {
        return printed::TLabel{name, t, x, y, w, 14, size, bold, align, false};
    };
    summary.pageHeader.name = "QRBandHeader1";
    summary.pageHeader.height = 62;
    summary.pageHeader.ruleAt = 22;
    summary.pageHeader.labels = {
        label("QRLTitle", "Акционерное общество \"Биржа Zarq\"", 0, 0, 539, 16, true, printed::Align::Centre),
        label("QRLSubTitle", "Сводная ведомость по денежным средствам (по торговым сделкам)", 0, 25, 539, 12, false,
             printed::Align::Centre),
        label("QRLDate", "14.03.2025", 0, 43, 270, 10, true),
        label("", "г. Алматы", 270, 43, 269, 10, true, printed::Align::Right)};
    // The six columns add up to 539, the width of the title above, so the table fills the same
    // measure as the heading.
    const double widths[] = {50, 159, 70, 70, 95, 95};
    // Builds one table line as a band. widths is indexed by cell without a check, so a row may
    // have at most six cells. The participant's column is aligned left and the others right.
    auto row = [&](const char* band, std::vector<std::string> cells, bool bold) {
        std::vector<printed::TCell> c;
        for (std::size_t i = 0; i < cells.size(); ++i)
            c.push_back({"", cells[i], widths[i], i == 1 ? printed::Align::Left : printed::Align::Right});
        printed::TBand b{band, 13, printed::CellRow(c, 0, 13, 8, bold), -1};
        summary.bands.push_back(b);
    };
    for (const char* instrument : {"KZTK) Казахтелеком, простые акции", "HSBK) Народный банк Казахстана"}) {
        // The parenthesis opened here is closed in the instrument's text, giving "Операции по
        // (KZTK) Казахтелеком, простые акции".
        summary.bands.push_back({"QRBandHeader2", 20, {label("QRLInstr", std::string("Операции по (") + instrument, 0, 4, 539, 9, true)}, -1});
        row("QRBandHeader2", {"Рег. №", "Участник торгов", "Продажа", "Покупка", "Продажа, тг", "Покупка, тг"}, true);
        row("QRBandDetail2", {"001", "ALFA", "", "1 020", "", "1 888 020.00"}, false);
        row("QRBandDetail2", {"002", "BETA", "1 020", "250", "1 888 020.00", "463 125.00"}, false);
        row("QRBandDetail2", {"", "GAMMA", "250", "", "463 125.00", ""}, false);
        // The totals are typed in, not computed, and must follow the rows: 1 020 + 250 = 1 270 on
        // each side, and 1 888 020 + 463 125 = 2 351 145.
        row("QRBandFooter2", {"3", "Итого:", "1 270", "1 270", "2 351 145.00", "2 351 145.00"}, true);
    }
    summary.pageFooter = {"QRBandFooter1", 42,
                          {label("", "Подпись............................................", 0, 8, 300, 10, false),
                           label("", "М.П.", 0, 24, 100, 10, true)}, -1};
    TPrintedReportForm preview(summary, "Сводная ведомость по денежным средствам");
    preview.resize(900, 760);
    preview.show();
    ok &= Save(preview, "printed_summary");

    // The sector picker with the current instrument's sector chosen.
    TSectorDlg sectors;
    // Names and items are filled to the same length, four each, and before ShowList, which puts
    // them in the window.
    for (const char* name : {"MAIN", "DEBT", "AUTOREPO", "REPO-B"}) sectors.Model().Sectors().names.push_back(name);
    sectors.Model().Sectors().items = {1, 2, 3, 4};
    sectors.Model().Sectors().selected = 1;
    sectors.ShowList();
    sectors.show();
    ok &= Save(sectors, "sector_picker");
    return ok;
}

bool RenderLocalDocuments() {
    // Comes first so that the folders below are made in the temporary data home, and being
    // declared first it is destroyed last, after the windows that use its files.
    testenv::DataHome home;
    CreateDataFolders();
    // The name is appended without a slash, so DataFolderPath has to end in one. The folder is
    // named by day, month and year, and is the day given to Prepare below.
    const std::string day = DataFolderPath(DF_IncomingPDF) + "14-03-2025";
    MakeDir(day, 0700);
    for (const char* name : {"AIN0000001140325.PDF", "sign_1_AIN0000001140325.PDF", "SIN0000001140325.PDF",
                             "sign_1_SIN0000001140325.PDF", "sign_2_SIN0000001140325.PDF", "readme.txt"})
        WriteFileAtomically(day + "/" + name, "x");
    // Signature 1 is the exchange's and valid; a countersignature does not check.
    auto check = [](const std::string& path, int n) -> localdocs::CheckResult {
        if (path.find("readme") != std::string::npos) throw SignException("no signature file");
        if (n == 1) return {"ts", "14.03.2025 18:02:11", true};
        if (path.find("SIN") != std::string::npos) return {"ts", "14.03.2025 18:02:11", false};
        throw SignException("no signature file");
    };
    // Keeps its own copy of the checker. Inside the struct, check is that member and not the
    // lambda of the same name outside. Opening and countersigning do nothing.
    struct Host final : ILocalDocumentsHost {
        explicit Host(localdocs::CheckRun::Checker c) : check(std::move(c)) {}
        localdocs::CheckResult CheckSignature(const std::string& path, int n) override { return check(path, n); }
        void OpenFile(const std::string&) override {}
        void Countersign(const std::string&) override {}
        localdocs::CheckRun::Checker check;
    } host(check);
    bool ok = true;
    TFIncomingDocPDF local(host);
    local.Prepare(true, {std::chrono::year(2025), std::chrono::March, std::chrono::day(14)}, false);
    local.ListBoxFilesNames->setCurrentRow(0);
    local.ListBoxFilesNamesClick();
    ok &= Save(local, "local_documents");
    // This window takes the checker itself rather than a host, so both windows judge the same
    // files by the same rules.
    TFCheckSignPDF signatures(check);
    signatures.SetFolder(day + "/");
    // Starts the run over the folder. The loop after it handles events until the run has ended;
    // without it the picture could catch the list half checked.
    signatures.FormActivate();
    while (signatures.Running()) QApplication::processEvents();
    ok &= Save(signatures, "check_signatures");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's runtime folder in one of the program's own that goes when it ends.
    testenv::RuntimeDir runtime;
    // The session whose state holds the user's kind and the server's clock.
    testenv::ContextSession login;
    QApplication app(argc, argv);
    // Has to follow the QApplication, which on Unix takes over the user's locale. Otherwise the C
    // library could read and write numbers with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    // Creates missing parent folders too and accepts a folder that is already there. If it fails,
    // Save reports each picture it could not write.
    QDir().mkpath(folder);
    LangRus = screencheck::StartLanguage();
    // Each renderer runs before the results are combined. Putting the calls straight into the &&
    // below would skip the rest after the first failure.
    const bool charts = RenderCharts();
    const bool reports = RenderReports();
    const bool repoReports = RenderRepoReports();
    const bool local = RenderLocalDocuments();
    // Status is given 0 only when every picture was written, and 1 otherwise; what it returns is
    // the exit code.
    return screencheck::Status(charts && reports && repoReports && local ? 0 : 1);
}
