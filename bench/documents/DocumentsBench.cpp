// zarq_documents_bench: the documents' work at the sizes the exchange sends. A
// signed deal report of 200 deals (on-line, and repo with the terminal's
// facts of every deal) read from its document lines and painted page by
// page into a PDF; a received PDF of 100 pages copied with its
// signature page (two signatures, each checked). A widgets application of
// its own on the offscreen platform, files in a folder of the run's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <clocale>
#include <string>
#include <vector>

#include "documents/DealReportForm.h"
#include "documents/SignedCopy.h"
#include "documents/model/DealReport.h"
#include "documents/model/RepoDealReport.h"
#include "platform/CodePage.h"
#include "tests/support/TestEnv.h"

namespace {

// The lines of an on-line deal report of n deals (Windows-1251), of four
// participants and twenty instruments, with its ten signature lines.
std::vector<std::string> ReportLines(int n) {
    std::vector<std::string> lines;
    auto w = [](const std::string& utf8) { return FromUtf8(CodePage::Win1251, utf8); };
    for (int i = 0; i < n; ++i) {
        const std::string fields[] = {"14.03.2025", "10:07:02", "ТОО Участник " + std::to_string(i % 4),
                                      std::to_string(1000 + i), "KZTK" + std::to_string(i % 20), "ACC1",
                                      "1234.5", "0", std::to_string(100 + i), "123450", i % 7 ? "ОК" : "ОжПод",
                                      "-", i % 2 ? "Покупка" : "Продажа", "-", "Нет"};
        for (const std::string& f : fields) lines.push_back(w(f));
    }
    for (int i = 1; i <= dealreport::kSignatureLines; ++i) lines.push_back("sig " + std::to_string(i));
    return lines;
}

// Every page of a report painted into an A4 landscape PDF.
void PaintToPdf(const TFormDealSign& form, const QString& pdf) {
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(150);
    form.PaintPages(writer);
}

// A report read as it arrives and through its print pass.
dealreport::OnlineReport OnlineReport(const std::vector<std::string>& lines, int n) {
    dealreport::OnlineReport r = dealreport::ReadOnlineReport(lines, 5, n);
    dealreport::PrintOnlineReport(r, lines, {});
    return r;
}
dealreport::RepoReport RepoReport(const std::vector<std::string>& lines, int n,
                                  const std::vector<dealreport::RepoDealFacts>& facts) {
    dealreport::RepoReport r = dealreport::ReadRepoReport(lines, 7, n);
    dealreport::PrintRepoReport(r, lines, dealreport::FactsLookup(facts));
    return r;
}

void BM_DealReportRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = ReportLines(n);
    for (auto _ : state) benchmark::DoNotOptimize(OnlineReport(lines, n));
}
BENCHMARK(BM_DealReportRead)->Arg(200)->Unit(benchmark::kMillisecond);

// Read, laid out and every page painted into a PDF: what the preview does.
void BM_DealReportRender(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = ReportLines(n);
    testenv::TempDir dir("dealbench");
    const QString pdf = QString::fromStdString(dir.path() + "report.pdf");
    for (auto _ : state) {
        PaintToPdf(TFormDealSign(OnlineReport(lines, n), "R5_1", "Рынок акций"), pdf);
    }
}
BENCHMARK(BM_DealReportRender)->Arg(200)->Unit(benchmark::kMillisecond);

// The lines of a repo deal report of n deals (Windows-1251), of four
// participants and twenty instruments, and the terminal's facts of each
// deal: every second one with its obligation.
std::vector<std::string> RepoReportLines(int n, std::vector<dealreport::RepoDealFacts>& facts) {
    std::vector<std::string> lines;
    auto w = [](const std::string& utf8) { return FromUtf8(CodePage::Win1251, utf8); };
    for (int i = 0; i < n; ++i) {
        const std::string fields[] = {"14.03.2025", "11:00:00", "ТОО Участник " + std::to_string(i % 4), "Рынок репо",
                                      std::to_string(1000 + i), "MUM" + std::to_string(i % 20), "ALFA-R01",
                                      i % 2 ? "Покупка" : "Продажа", i % 3 ? "РООК" : "РЗОК", "105.2", "105.56",
                                      "1 000", "105 200.00", "105 560.00", "9.00", "0.00", "0.00", "0.00", "0.00",
                                      "0.00"};
        for (const std::string& f : fields) lines.push_back(w(f));
        dealreport::RepoDealFacts f;
        f.serial = static_cast<std::uint32_t>(1000 + i);
        f.account = "ALFA-R01";
        f.sell = i % 2 == 0;
        f.counterparty = "BETA";
        if (i % 2) f.obligation = dealreport::RepoDealFacts::Obligation{1.5, 100, 200, 0.5, 0.25};
        facts.push_back(f);
    }
    for (int i = 1; i <= dealreport::kSignatureLines; ++i) lines.push_back("sig " + std::to_string(i));
    return lines;
}

// Read and painted into a PDF: the repo report looks each row's deal up
// among the requested ones.
void BM_RepoDealReportRender(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<dealreport::RepoDealFacts> facts;
    const std::vector<std::string> lines = RepoReportLines(n, facts);
    testenv::TempDir dir("repobench");
    const QString pdf = QString::fromStdString(dir.path() + "report.pdf");
    for (auto _ : state) {
        PaintToPdf(TFormDealSign(RepoReport(lines, n, facts), "R7_1_repo", "Рынок репо"), pdf);
    }
}
BENCHMARK(BM_RepoDealReportRender)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RepoDealReportRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<dealreport::RepoDealFacts> facts;
    const std::vector<std::string> lines = RepoReportLines(n, facts);
    for (auto _ : state) benchmark::DoNotOptimize(RepoReport(lines, n, facts));
}
BENCHMARK(BM_RepoDealReportRead)->Arg(200)->Unit(benchmark::kMillisecond);

// A 100-page document with its two signatures: loaded, a page appended, saved.
void BM_SignedCopy(benchmark::State& state) {
    testenv::TempDir dir("copybench");
    const std::string source = dir.path() + "AIX0000001140325.PDF";
    {
        QPdfWriter writer(QString::fromStdString(source));
        QPainter painter(&writer);
        for (int i = 1; i <= 100; ++i) {
            if (i > 1) writer.newPage();
            painter.drawText(200, 400, QStringLiteral("Отчет об итогах торгов, страница %1").arg(i));
        }
    }
    std::vector<localdocs::SignatureBlock> blocks;
    for (int k = 1; k <= 2; ++k)
        blocks.push_back({k, {"--- Подписано электронной подписью (" + std::to_string(k) + ")",
                              "--- Has been electronically signed", "Sign time: 14.03.2025 18:02:11", "User nick: ts",
                              "User name: Биржа", "User firm: Биржа", std::string(64, 'A'), std::string(64, 'B'),
                              std::string(64, 'C'), std::string(64, 'D')},
                          false});
    auto check = [](const std::string&, int) { return localdocs::CheckResult{"ts", "14.03.2025 18:02:11", true}; };
    for (auto _ : state) localdocs::WriteSignedCopy(source, blocks, check, dir.path() + "copy/AIX0000001140325.PDF");
}
BENCHMARK(BM_SignedCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    testenv::RuntimeDir runtime;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
