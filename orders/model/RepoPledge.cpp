#include "orders/model/RepoPledge.h"

#include "core/ItemGroup.h"
#include "core/Numbers.h"
#include "core/RootGroups.h"
#include "core/TextUtil.h"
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

// The list's text of a row: its instrument padded to ten letters, then its
// days left.
TAccountEntry Entry(const TMtable& row) {
    std::string text = PadRight(ColTextOr(&row, 9), 10);
    if (const std::string days = ColText(&row, 33); !days.empty()) text += " DTM " + days;
    return {row.InstrId, text};
}

// The rows of the table the keep test takes, in the table's order. A dialog
// that refuses an order once the table changed clears the flag of each row
// it lists: it has seen the table as it is now.
template <class Keep>
std::vector<TAccountEntry> Rows(Keep keep, bool seen = true) {
    std::vector<TAccountEntry> list;
    const TItemGroup* table = FindGroup(gidValuation);
    if (!table) return list;
    for (TItem* item : table->Items()) {
        auto* row = dynamic_cast<TMtable*>(item);
        if (!row || !keep(*row)) continue;
        if (seen) row->TableChanged = 0;
        list.push_back(Entry(*row));
    }
    return list;
}

// A row of the instrument's sector, of its group or of none.
bool OfSectorAndGroup(const TMtable& row, const TSector& sector, const TGroup* group) {
    return row.SectorId == sector.ObjID && (row.GroupId == 0 || (group && row.GroupId == group->ObjID));
}

}  // namespace

std::vector<TAccountEntry> List(const TInstrument& instrument, std::int32_t closeDate, std::int32_t tradeDate) {
    const TSector* sector = instrument.GetSector();
    const TGroup* group = instrument.GetGroup();
    if (!sector) return {};
    return Rows([&](const TMtable& row) {
        if (!OfSectorAndGroup(row, *sector, group)) return false;
        const TInstrument* pledge = FindInstrumentById(row.InstrId);
        if (!pledge) return false;
        // Not past its end of circulation, and not between that end and its
        // next coupon on the trading date.
        const std::int32_t end = pledge->StopDate, coupon = pledge->NextPayDate;
        return end == 0 || (closeDate < end && !(end < coupon && tradeDate >= end && tradeDate <= coupon));
    });
}

std::vector<TAccountEntry> SectorList(const TInstrument& instrument) {
    const TSector* sector = instrument.GetSector();
    const TGroup* group = instrument.GetGroup();
    if (!sector) return {};
    return Rows([&](const TMtable& row) { return OfSectorAndGroup(row, *sector, group); });
}

std::vector<TAccountEntry> TableList() {
    // The meeting dialog leaves the table's flag to the dialogs that refuse
    // an order on it.
    return Rows([](const TMtable&) { return true; }, false);
}

TValue Value(const TInstrument& instrument, std::uint32_t pledgeId, bool netting, std::int32_t closeDate,
             std::int64_t quantity, TermRule rule, AmountRule amount) {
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
    const bool exempt = rule == TermRule::WayExempts && row->Nway != 0;
    if (dtm - static_cast<int>(row->Rdays) - instrument.KredDays < 1 && !exempt) return Fails("Wrong DTM");
    TValue v;
    v.price = pledge->ValuationPrice(closeDate, instrument.KredDays, false);
    v.valued = true;
    v.marketPrice = "Wrong instrument";
    const double factor = repomath::ContractFactor(instrument.KorrSwiftCnt, instrument.Params.SwiftDiv);
    const double covered = amount == AmountRule::Exact
                               ? repomath::ContractAmount(factor, quantity, instrument.Params.Atom)
                               : repomath::PledgeAmount(factor, quantity, instrument.Params.Atom);
    const std::optional<std::int64_t> count = repomath::PledgeCount(covered, v.price);
    if (!count || *count > 4294967295LL) return v;
    v.ok = true;
    v.marketPrice = FloatToSpacedText(v.price, 4);
    v.count = *count;
    return v;
}

}  // namespace repopledge
