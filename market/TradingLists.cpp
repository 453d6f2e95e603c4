#include "market/TradingLists.h"

#include <algorithm>

#include "core/Item.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "market/Deals.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/OrderHost.h"
#include "market/Orders.h"
#include "market/RepoInfo.h"

namespace {

template <class T>
TChainLink<T>& LinkOf(T& item) {
    return item.ListLink;
}

}  // namespace

TTradingLists::TTradingLists() : Orders(&LinkOf<TOrder>), Deals(&LinkOf<TDeal>), RepoInfos(&LinkOf<TRepoInfo>) {}

TTradingLists::~TTradingLists() {
    if (SessionContext().Parts.TradingLists == this) SessionContext().Parts.TradingLists = nullptr;
}

template <class T>
void TTradingLists::Unindex(Index<T>& index, T& item, std::uint64_t key) {
    auto* items = index.Find(key);
    if (!items) return;
    items->erase(std::remove(items->begin(), items->end(), &item), items->end());
    if (items->empty()) index.Erase(key);
}

namespace {

// The first of the items of a key in their list's order: the one that
// joined earliest.
template <class T, class Index>
T* FirstJoined(const Index& index, std::uint64_t key) {
    const auto* items = index.Find(key);
    if (!items) return nullptr;
    T* first = nullptr;
    for (T* item : *items)
        if (!first || item->ListLink.order < first->ListLink.order) first = item;
    return first;
}

}  // namespace

void TTradingLists::IndexDeal(TDeal& deal, std::uint64_t key) { deals_[key].push_back(&deal); }
void TTradingLists::UnindexDeal(TDeal& deal, std::uint64_t key) { Unindex(deals_, deal, key); }
TDeal* TTradingLists::FindDeal(std::uint32_t instrumentId, std::uint32_t serial) const {
    return FirstJoined<TDeal>(deals_, Key(instrumentId, serial));
}

void TTradingLists::IndexRepoInfo(TRepoInfo& info, std::uint64_t key) { repoInfos_[key].push_back(&info); }
void TTradingLists::UnindexRepoInfo(TRepoInfo& info, std::uint64_t key) { Unindex(repoInfos_, info, key); }
TRepoInfo* TTradingLists::FindRepoInfo(std::uint32_t instrumentId, std::int32_t openDealNo) const {
    return FirstJoined<TRepoInfo>(repoInfos_, Key(instrumentId, static_cast<std::uint32_t>(openDealNo)));
}

TRepoInfo* TTradingLists::FindRepoInfoByDeal(std::uint32_t instrumentId, std::int32_t dealNo) const {
    if (TRepoInfo* opened = FindRepoInfo(instrumentId, dealNo)) return opened;
    // Closing deals are not indexed: they are looked for only when a deal
    // is shown or reported.
    TRepoInfo* closed = nullptr;
    RepoInfos.Each([&](TRepoInfo& info) {
        if (!closed && info.InstrumentId == instrumentId && info.CloseDealNumber == dealNo) closed = &info;
    });
    return closed;
}

void TTradingLists::FileUnderAccount(IAccountRecord& item, TAccountLink& link, std::uint32_t account) {
    if (link.account == account) return;
    if (auto* items = link.account ? accounts_.Find(link.account) : nullptr) {
        // The last item of the account takes the place this one leaves.
        (*items)[link.at] = items->back();
        (*items)[link.at].link->at = link.at;
        items->pop_back();
        if (items->empty()) accounts_.Erase(link.account);
    }
    link = {};
    if (account == 0) return;
    // Most items join an account that has some already: a look-up finds it
    // without making an entry to offer the map.
    auto* found = accounts_.Find(account);
    auto& items = found ? *found : accounts_[account];
    link = {account, items.size()};
    items.push_back({&item, &link});
}

void TTradingLists::AccountNamed(std::uint32_t account, const std::string& name) {
    // Found again at each step: nothing an item does here may leave a
    // reference into the index behind.
    for (std::size_t i = 0;; ++i) {
        const auto* items = accounts_.Find(account);
        if (!items || i >= items->size()) return;
        (*items)[i].item->AccountNamed(account, name);
    }
}

void TTradingLists::Reprice(std::uint32_t instrumentId, const TPricedOrder& before, std::uint32_t nowInstrumentId,
                            const TPricedOrder& now) {
    // An order that stays at its price (a rest or a quantity changed) moves
    // its level's sums in place: no node of the index goes or comes.
    if (instrumentId == nowInstrumentId && before.kind != TPricedOrder::None) {
        TPriceIndex* index = prices_.Find(instrumentId);
        if (index && index->Move(before, now)) return;
    }
    if (before.kind != TPricedOrder::None) {
        if (TPriceIndex* index = prices_.Find(instrumentId)) {
            index->Remove(before);
            if (index->Empty()) prices_.Erase(instrumentId);
        }
    }
    if (now.kind == TPricedOrder::None) return;
    // Most orders join an instrument that has some already.
    if (TPriceIndex* index = prices_.Find(nowInstrumentId))
        index->Add(now);
    else
        prices_[nowInstrumentId].Add(now);
}

void TTradingLists::SumAtPrice(std::uint32_t instrumentId, double price, bool repo, std::uint32_t& quantity,
                               std::uint32_t& rest) const {
    quantity = rest = 0;
    if (const TPriceIndex* index = prices_.Find(instrumentId)) index->Sum(price, repo, quantity, rest);
}

void TTradingLists::FeedInstrument(std::uint32_t instrumentId) {
    // The lines of an instrument come one after another: the last asked for
    // is waiting already without a look into the set.
    if (!instruments_.empty() && instruments_.back() == instrumentId) return;
    if (!feeding_.insert(instrumentId).second) return;
    instruments_.push_back(instrumentId);
    NoteWaiting();
}

void TTradingLists::NoteWaiting() {
    if (flushing_) return;
    const bool full = tables_.Pending() >= TradeBatchRecords;
    if (flushAsked_ && !(full && flushLater_)) return;
    const TSession* session = CurrentSession();
    flushLater_ = !full && session && session->Refresh.FirstUpdatePending();
    flushAsked_ = true;
    OrderHost().ScheduleTradeFlush(flushLater_ ? FirstUpdateFlushMs : 0);
}

void TTradingLists::Flush() {
    if (flushing_) return;
    flushing_ = true;
    flushAsked_ = flushLater_ = false;
    std::vector<std::uint32_t> instruments;
    instruments.swap(instruments_);
    feeding_.clear();
    ITradeTables* tables = OrderHost().TradeTables();
    if (MarketHost().IsDllUser()) {
        for (std::uint32_t id : instruments)
            if (auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, id))) instrument->PutToDll();
    }
    if (tables && MarketHost().IsDllUser())
        tables_.Flush(*tables);
    else
        tables_.Drop();
    flushing_ = false;
    // Records made while a box of a refusal was up wait for the next flush.
    if (tables_.Pending() != 0 || !instruments_.empty()) NoteWaiting();
}

void TTradingLists::NewLogin() {
    tables_.NewLogin();
    instruments_.clear();
    feeding_.clear();
}

void FlushTradeTables() {
    if (TTradingLists* lists = TradingLists()) lists->Flush();
}

bool TradeTablesWaiting() {
    const TTradingLists* lists = TradingLists();
    return lists && lists->Waiting();
}

TTradingLists* TradingLists() { return SessionContext().TradingLists(); }
