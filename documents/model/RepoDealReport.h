#pragma once
// The signed reports of repo deals and of automatic repo deals, read from
// the document's lines (Windows-1251, the frame of DealReport.h): twenty
// lines a repo deal, fifteen an automatic repo deal. What the terminal
// knows of a requested deal (its side, leg, state, counterparty and
// obligation) is asked of a lookup each time the report reads the deal.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "documents/model/DealReport.h"

namespace dealreport {

//! One requested repo deal as the terminal holds it.
struct RepoDealFacts {
    std::uint32_t serial = 0;
    //! The code of the deal's trade account (UTF-8).
    std::string account;
    bool sell = false;
    bool closingLeg = false;
    int state = 0;
    //! The nick of the counterparty firm (UTF-8); empty when unknown.
    std::string counterparty;
    //! The repo obligation whose opening or closing deal it is.
    struct Obligation {
        double riskLevel = 0;
        double paidSeller = 0, paidBuyer = 0;
        //! The sums of the compensation payments' percents.
        double percentSeller = 0, percentBuyer = 0;
    };
    std::optional<Obligation> obligation;
};

//! The requested deal of a number on the trade account of a code (UTF-8),
//! as the terminal holds it now; none when it holds none. A lookup may
//! raise (an obligation whose payments are not there), which ends the
//! report's step that asked.
using RepoDealLookup = std::function<std::optional<RepoDealFacts>(std::int64_t serial, const std::string& account)>;

//! A lookup among facts taken beforehand.
RepoDealLookup FactsLookup(std::vector<RepoDealFacts> facts);

//! The document lines of an automatic repo deal, from its first line.
namespace autorepo {
enum Line : int {
    lLine1 = 0,
    lLine2 = 1,
    lParticipant = 2,
    lTradeCode = 3,
    lRepoKind = 4,
    lSerial = 5,
    lAccount = 6,
    lPricePercent = 7,
    lVolumeOpen = 8,
    lObject = 9,
    lQuantity = 10,
    lVolumeClose = 11,
    lPriceOpen = 12,
    lPriceClose = 13,
    lState = 14,
    kLinesPerDeal = 15,
};
}  // namespace autorepo

//! The document lines of a repo deal, from its first line.
namespace repo {
enum Line : int {
    lLine1 = 0,
    lLine2 = 1,
    lParticipant = 2,
    lMarket = 3,
    lSerial = 4,
    lInstrument = 5,
    lAccount = 6,
    lOperation = 7,
    lStatus = 8,
    lPriceOpen = 9,
    lPriceClose = 10,
    lQuantity = 11,
    lVolumeOpen = 12,
    lVolumeClose = 13,
    lProfitability = 14,
    lRiskLevel = 15,
    lPaidSeller = 16,
    lPaidBuyer = 17,
    lPercentSeller = 18,
    lPercentBuyer = 19,
    kLinesPerDeal = 20,
};
}  // namespace repo

//! The repo kind that marks a closing automatic repo.
inline constexpr const char* kRepoClose = "RepoClose";

//! The column titles of the automatic repo report's deal cells; the
//! fourth and seventh are the volumes, whose titles each repo kind band
//! gives.
const std::vector<std::array<const char*, 2>>& AutoRepoDealColumns();
//! The column titles of the repo report's deal cells.
const std::vector<std::array<const char*, 2>>& RepoDealColumns();

//! An automatic repo deal as read: its lines and its volumes, signed.
struct AutoRepoRow {
    std::array<std::string, autorepo::kLinesPerDeal> text;
    double open = 0, close = 0;
};

//! An automatic repo report as it arrives: its rows sorted, for the print
//! pass.
struct AutoRepoReport : Report {
    std::vector<AutoRepoRow> rows;
};

//! Reads the automatic repo report of a document as it arrives: each deal
//! block by block (its lines, its number, the deal looked up, its
//! volumes), then the confirmer, the titles and the rows sorted. An
//! opening leg not in state 0 shows one volume with its sign changed: the
//! opening volume of a sale, the closing volume of a purchase.
AutoRepoReport ReadAutoRepoReport(const std::vector<std::string>& lines, std::int32_t count,
                                  const RepoDealLookup& lookup);

//! The print pass of the automatic repo report: one page per participant,
//! bands of trading code and repo kind, a rule under each repo kind's
//! deals; the quantity is converted as its row prints.
void PrintAutoRepoReport(AutoRepoReport& report, const std::vector<std::string>& lines);

//! A repo report as it arrives: its rows sorted, as the document wrote
//! them, for the print pass.
struct RepoReport : Report {
    std::vector<std::array<std::string, repo::kLinesPerDeal>> rows;
};

//! Reads the repo report of a document as it arrives: the rows, the
//! confirmer, the titles, the rows sorted and the sorted rows as the
//! document wrote them for "_repo_sort".
RepoReport ReadRepoReport(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count);

//! The start of a print pass: the first row's deal looked up, as the
//! receipt does once before the preview is made.
void StartRepoPrint(const RepoReport& report, const RepoDealLookup& lookup);

//! The print pass: deals grouped by participant and instrument, a rule
//! under each instrument's deals, the obligation's values where the
//! terminal holds the obligation. Each row's deal is looked up when the
//! row is loaded and again for its counterparty.
void PrintRepoReport(RepoReport& report, const std::vector<std::string>& lines, const RepoDealLookup& lookup);

}  // namespace dealreport
