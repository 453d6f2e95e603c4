// Feeds arbitrary bytes to the on-line deal report's reader as a received
// document: the first byte picks the deal count (-5 to 250), the second the
// market, the rest are the document's lines in Windows-1251. Whatever the
// bytes, the reader either refuses the document as damaged or reads it
// whole: one row per deal, the ten signature lines, every text it shows in
// UTF-8, and the sort file fifteen lines a deal.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "docs/model/DealReport.h"
#include "platform/CodePage.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int32_t count = static_cast<std::int32_t>(data[0]) - 5;
    const std::int32_t markets[] = {0, 1, dealreport::kConcludedMarket, dealreport::kAutoRepoMarket};
    const std::int32_t market = markets[data[1] % 4];
    std::vector<std::string> lines(1);
    for (std::size_t i = 2; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    const std::map<std::uint32_t, std::string> partners = {{1, "BETA"}, {104, "Альфа"}};
    dealreport::OnlineReport report;
    try {
        report = dealreport::ReadOnlineReport(lines, market, count, partners);
    } catch (const Exception& e) {
        Check(std::string_view(e.what()).find("поврежден") != std::string_view::npos ||
              std::string_view(e.what()).find("damaged") != std::string_view::npos);
        return 0;
    }
    Check(count >= 0 && count <= dealreport::kMaxDeals);
    Check(report.rows.size() == static_cast<std::size_t>(count));
    Check(report.signatureLines.size() == static_cast<std::size_t>(dealreport::kSignatureLines));
    for (const std::string& line : report.signatureLines) Check(IsValidUtf8(line));
    for (const dealreport::Band& band : report.bands)
        for (const std::string& cell : band.cells) Check(IsValidUtf8(cell));
    Check(IsValidUtf8(report.confirmer));
    std::size_t breaks = 0;
    for (std::size_t at = report.sortFile.find("\r\n"); at != std::string::npos; at = report.sortFile.find("\r\n", at + 2))
        ++breaks;
    // A text of the document holds no line break, so the sort file has
    // exactly its fifteen lines a deal.
    Check(breaks == static_cast<std::size_t>(count) * dealreport::kLinesPerDeal);
    return 0;
}
