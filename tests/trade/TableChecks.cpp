/*
 * Judges whole tables after a test has disturbed them and returns the first difference as text, or
 * an empty string when there is none. IndexProblems makes a call that repairs each table, then
 * takes that table's lock and compares index with rows. DealsAgree, OrdersAgree and
 * InstrumentsAgree work through the exports: they read the rows by number and hold the lookups by
 * key against them. For deals and orders WalkAgrees then follows the next-key export too. Their
 * calls are separate, so a writer running meanwhile can cause a disagreement by itself.
 */
#include "tests/trade/TableChecks.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "tests/trade/FakeTerminal.h"
#include "trade/TableIndex.h"

namespace tradetest {

namespace {

std::string At(const char* what, std::int32_t n) { return std::string(what) + " " + std::to_string(n); }

// The walk from 0 in key order must meet each distinct key once, ascending,
// with the row of the first slot that holds it.
template <class R, class Next, class Key>
std::string WalkAgrees(const std::map<std::int32_t, R>& firstOfKey, Next next, Key key) {
    // Entries with keys of 0 or less are skipped, because a walk that starts from 0 should meet
    // greater keys alone: with keys -2, 5 and 9 the first row must be 5.
    auto expected = firstOfKey.begin();
    std::size_t steps = 0;
    // Key 0 doubles as the end mark: a zero record means that no higher key is left.
    for (R r = next(0); key(r) != 0; r = next(key(r))) {
        // Bounds the loop: with 3 distinct keys a fourth row ends it, even if next keeps returning
        // rows.
        if (++steps > firstOfKey.size()) return At("the walk goes past key", key(r));
        while (expected != firstOfKey.end() && expected->first <= 0) ++expected;
        if (expected == firstOfKey.end() || expected->first != key(r)) return At("the walk meets key", key(r));
        if (std::memcmp(&expected->second, &r, sizeof r) != 0) return At("the walk's row differs for key", key(r));
        ++expected;
    }
    while (expected != firstOfKey.end() && expected->first <= 0) ++expected;
    // An entry left over means the walk ended too early.
    return expected == firstOfKey.end() ? "" : At("the walk misses key", expected->first);
}

// Compares raw bytes, so padding and the exact bit pattern of floating-point fields count as well.
template <class R>
bool Same(const R& a, const R& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::string IndexProblems(trade::Library& lib) {
    struct Table {
        const char* name;
        trade::AreaId id;
        trade::SlotTable table;
        const trade::TableLayout& layout;
    };
    const Table tables[] = {{"orders", trade::kOrderTable, lib.orders(), trade::kOrderRows},
                            {"instruments", trade::kInstrumentTable, lib.instruments(), trade::kInstrumentRows},
                            {"deals", trade::kDealTable, lib.deals(), trade::kDealRows},
                            {"repoInfo", trade::kRepoInfoTable, lib.repoInfo(), trade::kRepoInfoRows},
                            {"transits", trade::kTransitTable, lib.transits(), trade::kTransitRows},
                            {"quotSystems", trade::kQuotSystem,
                             trade::SlotTable(lib.area(trade::kQuotSystem), trade::kQuotSystemRows),
                             trade::kQuotSystemRows}};
    for (Table t : tables) {
        // Has to come before the lock and the two state tests: a killed holder may have left dirty
        // or journalState set, and they would report what the next call mends.
        t.table.Count();  // repairs
        const trade::Area area = lib.area(t.id);
        trade::AreaLock lock(area);
        if (area.control->dirty) return std::string(t.name) + ": still dirty";
        if (area.control->journalState) return std::string(t.name) + ": journal not replayed";
        std::string why;
        if (!trade::TableIndex(area, t.layout).Check(&why)) return std::string(t.name) + ": " + why;
    }
    return {};
}

std::string DealsAgree(const TradeApi& api) {
    const std::int32_t count = api.getDealCount();
    std::map<std::int32_t, DealRecord> firstOfKey;
    std::set<std::int32_t> rowIds;
    for (std::int32_t n = 0; n < count; ++n) {
        const DealRecord d = api.getDealByNum(n);
        // The count is of occupied rows, while a row number picks a slot, so a hole below the
        // count shows up here.
        if (!d.instrumentId) return At("deal row not occupied:", n);
        if (!faketerm::RowIsWhole(d)) return At("deal row torn:", n);
        if (!rowIds.insert(d.rowId).second) return At("deal row id twice:", d.rowId);
        // emplace keeps an entry that is already there, so when two rows share a deal number the
        // lower slot stays. That is the row getDealById and getNextDeal must return.
        firstOfKey.emplace(d.dealNo, d);
    }
    if (api.getDealByNum(count).instrumentId) return "a deal row after the count";
    for (const auto& [dealNo, row] : firstOfKey)
        if (!Same(api.getDealById(dealNo), row)) return At("getDealById differs for", dealNo);
    return WalkAgrees(firstOfKey, api.getNextDeal, [](const DealRecord& d) { return d.dealNo; });
}

std::string OrdersAgree(const TradeApi& api) {
    const std::int32_t count = api.getOrderCount();
    std::map<std::int32_t, OrderRecord> firstOfKey;
    for (std::int32_t n = 0; n < count; ++n) {
        const OrderRecord o = api.getOrderByNum(n);
        if (!o.instrumentId) return At("order row not occupied:", n);
        if (!faketerm::RowIsWhole(o)) return At("order row torn:", n);
        // Unlike deals, a repeated key is an error here, so the result of emplace is tested.
        if (!firstOfKey.emplace(o.exchangeOrderNo, o).second) return At("order twice:", o.exchangeOrderNo);
        // The lookup must return this very row, so two rows sharing an orderNo would fail here as
        // well.
        if (!Same(api.getOrderByOrderNum(o.orderNo), o)) return At("getOrderByOrderNum differs for", o.orderNo);
    }
    for (const auto& [no, row] : firstOfKey)
        if (!Same(api.getOrderById(no), row)) return At("getOrderById differs for", no);
    return WalkAgrees(firstOfKey, api.getNextOrder, [](const OrderRecord& o) { return o.exchangeOrderNo; });
}

// Instruments get no walk in key order; instead each row must be found again through three
// lookups, which also shows that no other row hides it.
std::string InstrumentsAgree(const TradeApi& api) {
    const std::int32_t count = api.getInstrumentCount();
    std::set<std::int32_t> ids;
    for (std::int32_t n = 0; n < count; ++n) {
        const InstrumentRecord i = api.getInstrumentByNum(n);
        if (!i.name[0]) return At("instrument row not occupied:", n);
        if (!faketerm::RowIsWhole(i)) return At("instrument row torn:", n);
        if (!ids.insert(i.id).second) return At("instrument twice:", i.id);
        if (!Same(api.getInstrumentById(i.id), i)) return At("getInstrumentById differs for", i.id);
        if (!Same(api.getInstrumentByName(i.name), i)) return At("getInstrumentByName differs for", i.id);
        if (!Same(api.getInstrumentByNin(i.nin), i)) return At("getInstrumentByNin differs for", i.id);
    }
    return {};
}

}  // namespace tradetest
