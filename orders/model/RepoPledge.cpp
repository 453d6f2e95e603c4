#include "orders/model/RepoPledge.h"

#include "core/ItemGroup.h"
#include "core/Numbers.h"
#include "core/RootGroups.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/TradingSupport.h"
#include "market/Valuation.h"
#include "orders/model/RepoMath.h"

namespace repopledge {

namespace {

const TInstrument* FindInstrumentById(std::uint32_t id) {
    return dynamic_cast<const TInstrument*>(FindItem(wtInstruments, id));
}

TValue Fails(const char* text) {
    TValue v;
    v.marketPrice = text;
    return v;
}

}  // namespace

std::vector<TAccountEntry> List(const TInstrument& instrument, std::int32_t closeDate, std::int32_t tradeDate) {
    std::vector<TAccountEntry> list;
    const TSector* sector = instrument.GetSector();
    const TGroup* group = instrument.GetGroup();
    const TItemGroup* table = FindGroup(gidValuation);
    if (!sector || !table) return list;
    for (TItem* item : table->Items()) {
        auto* row = dynamic_cast<TMtable*>(item);
        if (!row || row->SectorId != sector->ObjID || (row->GroupId != 0 && (!group || row->GroupId != group->ObjID)))
            continue;
        const TInstrument* pledge = FindInstrumentById(row->InstrId);
        if (!pledge) continue;
        // Not past its end of circulation, and not between that end and its
        // next coupon on the trading date.
        const std::int32_t end = pledge->StopDate, coupon = pledge->NextPayDate;
        if (end != 0 && !(closeDate < end && !(end < coupon && tradeDate >= end && tradeDate <= coupon))) continue;
        std::string text = ColTextOr(row, 9);
        if (text.size() < 10) text.resize(10, ' ');
        if (const std::string days = ColText(row, 33); !days.empty()) text += " DTM " + days;
        row->TableChanged = 0;
        list.push_back({row->InstrId, text});
    }
    return list;
}

TValue Value(const TInstrument& instrument, std::uint32_t pledgeId, bool netting, std::int32_t closeDate,
             std::int64_t quantity) {
    // The row's instrument by its number: two instruments of one short name
    // are never taken for each other.
    const TInstrument* pledge = FindInstrumentById(pledgeId);
    const TGroup* group = pledge ? pledge->GetGroup() : nullptr;
    if (!pledge || (pledge->Params.MarketGroupI == 0 && (!group || group->MarketGroup == 0)) ||
        (netting && !pledge->Params.MarzhEnbd))
        return Fails("Wrong instrument");
    const TValuationRow* row = pledge->FindMprice();
    if (!row) return Fails("Wrong instrument");
    int dtm = 0;
    try {
        dtm = pledge->DaysToMaturity();
    } catch (const std::exception&) {
        return Fails("Wrong DTM");
    }
    if (dtm - static_cast<int>(row->Rdays) - instrument.KredDays < 1 && row->Nway == 0) return Fails("Wrong DTM");
    TValue v;
    v.price = pledge->ValuationPrice(closeDate, instrument.KredDays, false);
    const double factor = repomath::ContractFactor(instrument.KorrSwiftCnt, instrument.Params.SwiftDiv);
    const std::optional<std::int64_t> count =
        repomath::PledgeCount(repomath::PledgeAmount(factor, quantity, instrument.Params.Atom), v.price);
    if (!count || *count > 4294967295LL) return Fails("Wrong instrument");
    v.ok = true;
    v.marketPrice = FloatToSpacedText(v.price, 4);
    v.count = *count;
    return v;
}

}  // namespace repopledge
