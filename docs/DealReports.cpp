/*
 * Asks for deal reports and takes in the documents sent back through the protocol's file handler.
 * Each request is put at the back of sent_ and each arriving report takes the front one, so the
 * two are matched by order alone. A report is stored before it is parsed, and only the online kind
 * goes on to the sort file and the report window. The signature check stands apart from that queue
 * and needs only a stored document's path.
 */
#include "docs/DealReports.h"

#include <algorithm>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "core/Str.h"
#include "market/InstrOwner.h"
#include "market/TradingItems.h"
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
    // A deal whose group or row isn't found is left out, so the map may hold fewer entries than
    // were asked for.
    std::map<std::uint32_t, std::string> partners;
    for (const auto& [gid, number] : deals) {
        const TItemGroup* group = FindGroup(static_cast<std::uint32_t>(gid));
        if (!group) continue;
        // Rows of other types give null from the cast and are passed over.
        const TItem* deal = group->Items().FirstWhere([number = number](const TItem* item) {
            const auto* row = dynamic_cast<const IDealRow*>(item);
            return row && row->IsDirectDeal() && row->DealSerial() == static_cast<std::uint32_t>(number);
        });
        if (deal) partners[static_cast<std::uint32_t>(number)] = dynamic_cast<const IDealRow*>(deal)->DealPartnerFirm();
    }
    return partners;
}

}  // namespace

TDealReports::TDealReports(TProtocol& protocol, KeyState& keys, std::function<ICertificateForm&()> certificates,
                           IDealReportWindows& windows)
    : protocol_(protocol), keys_(keys), certificates_(std::move(certificates)), windows_(windows) {
    // The handler keeps a bare this, so the destructor has to take it off the protocol, which must
    // outlive this object.
    protocol_.SetFileHandler(kDealReportFile, [this](TLetter& letter) { Receive(letter); });
}

TDealReports::~TDealReports() { protocol_.SetFileHandler(kDealReportFile, {}); }

void TDealReports::Send(std::int32_t marketId, bool repo, const Deals& deals) {
    TLetter letter(protocol_);
    letter.GetDealReport(marketId, repo, deals);
    // Queued after the request call returns: if that throws, no entry stays behind to shift the
    // matching of later replies.
    sent_.push_back({marketId, deals});
}

void TDealReports::Receive(TLetter& letter) {
    SetNormalCursor();
    Sent request;
    // Taken off before anything can throw, so a report that fails still uses up its request. With
    // no request waiting, the deals stay empty and no partner is found.
    if (!sent_.empty()) {
        request = std::move(sent_.front());
        sent_.pop_front();
    }
    std::string path;
    try {
        incomingfile image(letter);
        const std::int32_t market = letter.Packet().GetLong();
        const std::int32_t count = letter.Packet().GetLong();
        // The sort files live beside the documents under these names.
        if (image.Name() == "_sort" || image.Name() == "_repo_sort")
            throw IOFileException("A deal report may not be named " + image.Name());
        image.getLines(true);
        image.setFolder(DataFolderPath(DF_DealSign));
        image.save();
        path = image.getFullName();
        WriteLog("Deal report received: " + path + ", market " + std::to_string(market) + ", " +
                 std::to_string(count) + " deals");
        if (dealreport::KindOf(market, image.Name()) != dealreport::Kind::Online) {
            MsgBox(Lang("Отчет по сделкам репо сохранен: ", "The repo deal report is stored: ") + path);
            return;
        }
        dealreport::OnlineReport report =
            dealreport::ReadOnlineReport(image.Lines(), market, count, Partners(request.deals));
        // The sorted rows for other programs, replaced whole.
        const std::string sortFile = DataFolderPath(DF_DealSign) + "_sort";
        // A failed write is only logged; the report is still shown. This must come before the move
        // below, which gives the report away.
        if (!WriteFileAtomically(sortFile, report.sortFile)) WriteLog("Can't store " + sortFile);
        std::string marketName;
        if (TSession* session = CurrentSession())
            if (const auto* m = dynamic_cast<const TMarket*>(session->RootGroups.FindMarket(static_cast<std::uint32_t>(market))))
                marketName = m->FullNameRus;
        windows_.ShowOnlineReport(std::move(report), path, marketName);
    } catch (const std::exception& e) {
        // The connection goes on; the document, once stored, stays.
        MsgBox(e.what());
    }
}

// An exception gives NotChecked, so a check that couldn't be carried out isn't mistaken for a bad
// signature.
dealreport::SignatureStatus TDealReports::CheckSignature(const std::string& path) {
    try {
        return check_sign(keys_, certificates_(), path, 1) ? dealreport::SignatureStatus::Valid
                                                          : dealreport::SignatureStatus::Invalid;
    } catch (const std::exception& e) {
        WriteLog(std::string("The deal report's signature is not checked: ") + e.what());
        return dealreport::SignatureStatus::NotChecked;
    }
}
