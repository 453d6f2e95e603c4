// Feeds arbitrary bytes to the signed deal reports' readers as a received
// document: the first byte picks the deal count (-5 to 250), the second the
// market (its value modulo 4) and the report (on-line, automatic repo or
// repo: its value divided by 4, modulo 3), the rest are the document's
// lines in Windows-1251. Whatever the bytes, the reader either ends with
// the error of the step that fails or reads the document whole: one deal band per deal, the ten
// signature lines, every text it shows in UTF-8, and the sort file as many
// lines a deal as the document has.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "documents/model/DealReport.h"
#include "documents/model/RepoDealReport.h"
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
    // Requested repo deals: an opening sale not done with its obligation,
    // a closing purchase whose obligation holds zeros.
    std::vector<dealreport::RepoDealFacts> deals(2);
    deals[0] = {1, "ALFA-R", true, false, 4, "BETA", dealreport::RepoDealFacts::Obligation{1.5, 10, 20, 0.1, 0.2}};
    deals[1] = {2, "ALFA-R", false, true, 0, "", dealreport::RepoDealFacts::Obligation{}};
    const int layout = (data[1] / 4) % 3;
    const int perDeal[] = {dealreport::kLinesPerDeal, dealreport::autorepo::kLinesPerDeal,
                           dealreport::repo::kLinesPerDeal};
    const int linesPerDeal = perDeal[layout];
    dealreport::Report report;
    std::size_t rows = 0;
    try {
        if (layout == 0) {
            dealreport::OnlineReport online = dealreport::ReadOnlineReport(lines, market, count);
            dealreport::PrintOnlineReport(online, lines, partners);
            rows = online.rows.size();
            report = online;
        } else if (layout == 1) {
            dealreport::AutoRepoReport autoRepo = dealreport::ReadAutoRepoReport(lines, count, dealreport::FactsLookup(deals));
            dealreport::PrintAutoRepoReport(autoRepo, lines);
            report = autoRepo;
        } else {
            dealreport::RepoReport repo = dealreport::ReadRepoReport(lines, market, count);
            dealreport::PrintRepoReport(repo, lines, dealreport::FactsLookup(deals));
            report = repo;
        }
    } catch (const Exception& e) {
        // The errors a document can end with: the line list's range, the
        // first participant read past, a number's conversion, or too many
        // deals; each in words the user can read.
        const std::string_view what = e.what();
        Check(IsValidUtf8(std::string(what)));
        Check(what.find("поврежден") != std::string_view::npos || what.find("damaged") != std::string_view::npos ||
              what.rfind("List index out of bounds (", 0) == 0 || what == "Range check error" ||
              what.find("' is not a valid ") != std::string_view::npos || what == "Invalid floating point operation");
        return 0;
    }
    Check(count >= 0 && count <= dealreport::kMaxDeals);
    Check(layout != 0 || rows == static_cast<std::size_t>(count));
    std::size_t dealBands = 0;
    for (const dealreport::Band& band : report.bands) dealBands += band.type == dealreport::Band::Deal;
    Check(dealBands == static_cast<std::size_t>(count));
    Check(report.signatureLines.size() == static_cast<std::size_t>(dealreport::kSignatureLines));
    for (const std::string& line : report.signatureLines) Check(IsValidUtf8(line));
    for (const dealreport::Band& band : report.bands)
        for (const std::string& cell : band.cells) Check(IsValidUtf8(cell));
    Check(IsValidUtf8(report.confirmer));
    std::size_t breaks = 0;
    for (std::size_t at = report.sortFile.find("\r\n"); at != std::string::npos; at = report.sortFile.find("\r\n", at + 2))
        ++breaks;
    // A text of the document holds no line break, so the sort file has
    // exactly its lines a deal; the automatic repo report writes none.
    Check(breaks == (report.sortFileName.empty() ? 0 : static_cast<std::size_t>(count * linesPerDeal)));
    Check(layout != 1 || report.sortFileName.empty());
    return 0;
}
