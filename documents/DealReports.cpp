#include "documents/DealReports.h"

#include <algorithm>
#include <memory>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "core/Str.h"
#include "documents/model/RepoDealReport.h"
#include "market/Deals.h"
#include "market/InstrOwner.h"
#include "market/RepoInfo.h"
#include "market/TradingItems.h"
#include "market/TradingSupport.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "net/SignWrappers.h"
#include "platform/Paths.h"

namespace {

constexpr int kDealReportFile = 5;

// The partner firms of the requested direct deals, by deal number, taken
// while the deals are there.
std::map<std::uint32_t, std::string> Partners(const TDealReports::Deals& deals) {
    std::map<std::uint32_t, std::string> partners;
    for (const auto& [gid, number] : deals) {
        const TItemGroup* group = FindGroup(static_cast<std::uint32_t>(gid));
        if (!group) continue;
        const TItem* deal = group->Items().FirstWhere([number = number](const TItem* item) {
            const auto* row = dynamic_cast<const IDealRow*>(item);
            return row && row->IsDirectDeal() && row->DealSerial() == static_cast<std::uint32_t>(number);
        });
        if (deal) partners[static_cast<std::uint32_t>(number)] = dynamic_cast<const IDealRow*>(deal)->DealPartnerFirm();
    }
    return partners;
}

// The obligation whose opening or closing deal the deal is.
const TRepoInfo* ObligationOf(const TRepoDeal& deal) {
    const TTradingLists* lists = TradingLists();
    return lists ? lists->FindRepoInfoByDeal(deal.InstrumentId, static_cast<std::int32_t>(deal.Serial)) : nullptr;
}

// What the report needs of a repo deal the terminal holds; the automatic
// repo report reads nothing of the deal's obligation.
dealreport::RepoDealFacts FactsOf(const TRepoDeal& deal, TSession* session, bool withObligation) {
    dealreport::RepoDealFacts f;
    f.serial = deal.Serial;
    f.account = deal.DealAccountName();
    f.sell = deal.Direction != 0;
    f.closingLeg = deal.IsClosingLeg();
    f.state = deal.DealState();
    if (session)
        if (const auto* firm = dynamic_cast<const IFirmItem*>(session->RootGroups.FindFirm(deal.PartnerFirmId)))
            f.counterparty = firm->FirmNickName();
    if (const TRepoInfo* info = withObligation ? ObligationOf(deal) : nullptr) {
        // An obligation without its payments raises here.
        f.obligation = dealreport::RepoDealFacts::Obligation{info->RiskLevel, info->SellerCompPaid, info->BuyerCompPaid,
                                                             info->SumSellerKPPercent(), info->SumBuyerKPPercent()};
    }
    return f;
}

// The repo deal of a number on a trade account in a group, or none.
const TRepoDeal* RepoDealIn(const TItemGroup& group, std::int64_t serial, const std::string& account) {
    for (const TItem* item : group.Items()) {
        const auto* deal = dynamic_cast<const TRepoDeal*>(item);
        if (deal && static_cast<std::int64_t>(deal->Serial) == serial && deal->DealAccountName() == account) return deal;
    }
    return nullptr;
}

// The requested repo deal of a number on a trade account as the terminal
// holds it now; a deal it does not hold is told with a box.
dealreport::RepoDealLookup RepoDeals(const TDealReports::Deals& deals, bool withObligation) {
    return [deals, withObligation](std::int64_t serial, const std::string& account) -> std::optional<dealreport::RepoDealFacts> {
        for (const auto& [gid, number] : deals) {
            // Only the requested deals are searched.
            const TItemGroup* group = number == serial ? FindGroup(static_cast<std::uint32_t>(gid)) : nullptr;
            if (const TRepoDeal* deal = group ? RepoDealIn(*group, serial, account) : nullptr)
                return FactsOf(*deal, CurrentSession(), withObligation);
        }
        MsgBox("NULL in getReportTRepoDeal");
        return std::nullopt;
    };
}

std::string MarketName(std::int32_t market) {
    if (TSession* session = CurrentSession())
        if (const auto* m = dynamic_cast<const TMarket*>(session->RootGroups.FindMarket(static_cast<std::uint32_t>(market))))
            return m->FullNameRus;
    return {};
}

}  // namespace

TDealReports::TDealReports(TProtocol& protocol, KeyState& keys, std::function<ICertificateForm&()> certificates,
                           IDealReportWindows& windows)
    : protocol_(protocol), keys_(keys), certificates_(std::move(certificates)), windows_(windows) {
    protocol_.SetFileHandler(kDealReportFile, [this](TLetter& letter) { Receive(letter); });
}

TDealReports::~TDealReports() { protocol_.SetFileHandler(kDealReportFile, {}); }

void TDealReports::Send(std::int32_t marketId, bool repo, const Deals& deals) {
    TLetter letter(protocol_);
    letter.GetDealReport(marketId, repo, deals);
    sent_.push_back({marketId, deals});
}

void TDealReports::Receive(TLetter& letter) {
    SetNormalCursor();
    Sent request;
    if (!sent_.empty()) {
        request = std::move(sent_.front());
        sent_.pop_front();
    }
    // What fails here leaves to the frame's exception guard: the file
    // unit's errors drop the connection, the document's own are logged.
    incomingfile image(letter);
    const std::int32_t market = letter.Packet().GetLong();
    const std::int32_t count = letter.Packet().GetLong();
    // The sort files live beside the documents under these names.
    if (image.Name() == "_sort" || image.Name() == "_repo_sort")
        throw IOFileException("A deal report may not be named " + image.Name());
    image.getLines(true);
    image.setFolder(DataFolderPath(DF_DealSign));
    image.save();
    const std::string path = image.getFullName();
    const std::vector<std::string>& lines = image.Lines();
    dealreport::Report report;
    switch (dealreport::KindOf(market, image.Name())) {
    case dealreport::Kind::AutoRepo: {
        dealreport::AutoRepoReport autoRepo = dealreport::ReadAutoRepoReport(lines, count, RepoDeals(request.deals, false));
        windows_.ConfirmerRead(autoRepo);
        dealreport::PrintAutoRepoReport(autoRepo, lines);
        report = std::move(autoRepo);
        break;
    }
    case dealreport::Kind::Repo: {
        dealreport::RepoReport repo = dealreport::ReadRepoReport(lines, market, count);
        windows_.ConfirmerRead(repo);
        WriteSortFile(repo);
        // The repo report shows when its document came.
        repo.date = TodayText();
        repo.time = CurTimeText();
        const dealreport::RepoDealLookup deals = RepoDeals(request.deals, true);
        dealreport::StartRepoPrint(repo, deals);
        dealreport::PrintRepoReport(repo, lines, deals);
        // Each print is a pass of its own over the rows as they came,
        // which asks for the deals as they are then.
        repo.printAgain = [rows = std::make_shared<const dealreport::RepoReport>(repo), lines, deals] {
            dealreport::RepoReport pass = *rows;
            dealreport::PrintRepoReport(pass, lines, deals);
            return pass.bands;
        };
        report = std::move(repo);
        break;
    }
    case dealreport::Kind::Online: {
        dealreport::OnlineReport online = dealreport::ReadOnlineReport(lines, market, count);
        windows_.ConfirmerRead(online);
        WriteSortFile(online);
        dealreport::PrintOnlineReport(online, lines, Partners(request.deals));
        report = std::move(online);
        break;
    }
    }
    windows_.ShowReport(std::move(report), path, MarketName(market));
}

void TDealReports::WriteSortFile(const dealreport::Report& report) {
    // The sorted rows for other programs, replaced whole. One that cannot
    // be written goes unreported and leaves the last one in place; without
    // one the report cannot go on.
    const std::string path = DataFolderPath(DF_DealSign) + report.sortFileName;
    if (!WriteFileAtomically(path, report.sortFile) && !fileExists(path))
        throw IOFileException("outgoingfile: File not found: " + path);
}

dealreport::SignatureStatus TDealReports::CheckSignature(const std::string& path) {
    try {
        return check_sign(keys_, certificates_(), path, 1) ? dealreport::SignatureStatus::Valid
                                                          : dealreport::SignatureStatus::Invalid;
    } catch (const std::exception& e) {
        WriteLog(std::string("The deal report's signature is not checked: ") + e.what());
        return dealreport::SignatureStatus::NotChecked;
    }
}
