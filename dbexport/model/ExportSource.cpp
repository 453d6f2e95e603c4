/*
 * Lists the items one pass can export and later builds the archive row of each. Candidates gives
 * out window types and numbers, and Row searches by that pair, so an item gone between the two
 * calls gives no row instead of a dangling pointer.
 */
#include "dbexport/model/ExportSource.h"

#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "dbexport/model/ArchiveRows.h"
#include "market/Deals.h"
#include "market/Orders.h"
#include "market/TradingLists.h"

namespace dbexport {
namespace {

bool Takes(const TPass& pass, const TItem& item) {
    const std::uint16_t type = item.ObjType();
    // A second type of 0 means the pass has none; without that test an item of type 0 would match
    // it.
    return item.ObjID != 0 && (type == pass.types[0] || (pass.types[1] != 0 && type == pass.types[1]));
}

}  // namespace

std::vector<TExportRef> TSessionSource::Candidates(const TPass& pass) const {
    std::vector<TExportRef> refs;
    const auto take = [&](const TItem& item) {
        if (Takes(pass, item)) refs.push_back({item.WndType(), item.ObjID});
    };
    if (pass.kind == TPassKind::MarketOrders) {
        for (int wndType : {int(wtOrders), int(wtInactiveOrders)})
            if (const TWndInfo* list = GetWndInfo(wndType, false)) {
                const auto& items = list->Items();
                for (std::size_t i = 0; i < items.size(); ++i) take(*items[i]);
            }
        return refs;
    }
    TTradingLists* lists = context_.TradingLists();
    if (!lists) return refs;
    // The list mixes the kinds of several passes; take keeps those of this one.
    if (pass.orders)
        lists->Orders.Each([&](const TOrder& order) { take(order); });
    else
        lists->Deals.Each([&](const TDeal& deal) { take(deal); });
    return refs;
}

std::optional<TArchiveRow> TSessionSource::Row(const TExportRef& ref, std::vector<std::string>& notes) const {
    const TItem* item = FindItem(ref.wndType, ref.id);
    if (!item) return std::nullopt;
    return BuildRow(*item, &notes);
}

}  // namespace dbexport
