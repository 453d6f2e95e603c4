// zarq_docs_bench: the documents' work at the sizes the exchange sends. A
// signed deal report of 200 deals read from its document lines and painted
// page by page into a PDF; a received PDF of 100 pages copied with its
// signature page (two signatures, each checked). A widgets application of
// its own on the offscreen platform, files in a folder of the run's own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <clocale>
#include <string>
#include <vector>

#include "docs/DealReportForm.h"
#include "docs/SignedCopy.h"
#include "docs/model/DealReport.h"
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

void BM_DealReportRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = ReportLines(n);
    for (auto _ : state) benchmark::DoNotOptimize(dealreport::ReadOnlineReport(lines, 5, n, {}));
}
BENCHMARK(BM_DealReportRead)->Arg(200)->Unit(benchmark::kMillisecond);

// Read, laid out and every page painted into a PDF: what the preview does.
void BM_DealReportRender(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = ReportLines(n);
    testenv::TempDir dir("dealbench");
    const QString pdf = QString::fromStdString(dir.path() + "report.pdf");
    for (auto _ : state) {
        TFormDealSign form(dealreport::ReadOnlineReport(lines, 5, n, {}), "R5_1", "Рынок акций");
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(150);
        form.PaintPages(writer);
    }
}
BENCHMARK(BM_DealReportRender)->Arg(200)->Unit(benchmark::kMillisecond);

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
