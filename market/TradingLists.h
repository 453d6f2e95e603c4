#pragma once
// The lists the trading objects keep of themselves for one session: every
// order (OrderList), deal (DealList) and repo obligation (RepoInfoList) that
// arrived from the server, each once, in the order they arrived; the orders
// of each instrument by price for its quotation lines; and what waits to be
// written into the trade library. The program makes one TTradingLists for
// the session and installs it; it must outlive the items (they leave it as
// they are freed). Without one installed the items keep no lists and write
// nothing into the library.
//
// Joining and leaving a list costs a few steps; deals and repo obligations
// are found by instrument and number through an index, not a walk.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/FlatMap.h"
#include "market/PriceIndex.h"
#include "market/TradeTables.h"

class TOrder;
class TDeal;
class TRepoInfo;

//! How long the records of the first full update after a login gather
//! before they are written (the library's timer ticks at this pace): its
//! letters come a few to a read, and an instrument whose orders and lines
//! arrive over many reads is written once a batch, not once a read.
//! Outside programs read "loading" from the library all the while.
constexpr int FirstUpdateFlushMs = 200;

//! The links of an item in one chain, kept in the item.
template <class T>
struct TChainLink {
    T* prev = nullptr;
    T* next = nullptr;
    //! The place among the items that ever joined: earlier ones have smaller.
    std::uint64_t order = 0;
    bool linked = false;
};

//! A chain of items in the order they joined; each joins once.
template <class T>
class TItemChain {
public:
    using Link = TChainLink<T>& (*)(T&);
    explicit TItemChain(Link link) : link_(link) {}
    //! Appends the item unless it is in the chain already.
    void Append(T& item) {
        TChainLink<T>& l = link_(item);
        if (l.linked) return;
        l.prev = last_;
        l.next = nullptr;
        (last_ ? link_(*last_).next : first_) = &item;
        last_ = &item;
        l.linked = true;
        l.order = ++joined_;
        ++count_;
    }
    void Remove(T& item) {
        TChainLink<T>& l = link_(item);
        if (!l.linked) return;
        (l.prev ? link_(*l.prev).next : first_) = l.next;
        (l.next ? link_(*l.next).prev : last_) = l.prev;
        l = {};
        --count_;
    }
    T* First() const { return first_; }
    T* Next(T& item) const { return link_(item).next; }
    std::size_t Count() const { return count_; }
    //! Calls f(item) on each item, first to last; f may not remove items.
    template <class F>
    void Each(F f) const {
        for (T* item = first_; item; item = link_(*item).next) f(*item);
    }

private:
    Link link_;
    T* first_ = nullptr;
    T* last_ = nullptr;
    std::size_t count_ = 0;
    std::uint64_t joined_ = 0;
};

//! An item whose library record carries the name of a trade account.
class IAccountRecord {
public:
    //! Writes the record again, the account of that number named by the text.
    virtual void AccountNamed(std::uint32_t accountId, const std::string& name) = 0;

protected:
    ~IAccountRecord() = default;
};

//! An item's place among the items of one trade account, kept in the item.
struct TAccountLink {
    std::uint32_t account = 0;  //!< 0: among none
    std::size_t at = 0;
};

class TTradingLists {
public:
    TTradingLists();
    ~TTradingLists();
    TTradingLists(const TTradingLists&) = delete;
    TTradingLists& operator=(const TTradingLists&) = delete;

    TItemChain<TOrder> Orders;
    TItemChain<TDeal> Deals;
    TItemChain<TRepoInfo> RepoInfos;

    //! Indexes a deal (again) under its instrument and serial number.
    void IndexDeal(TDeal& deal, std::uint64_t key);
    void UnindexDeal(TDeal& deal, std::uint64_t key);
    //! The first deal of DealList with the instrument and serial number.
    TDeal* FindDeal(std::uint32_t instrumentId, std::uint32_t serial) const;
    void IndexRepoInfo(TRepoInfo& info, std::uint64_t key);
    void UnindexRepoInfo(TRepoInfo& info, std::uint64_t key);
    //! The first obligation of RepoInfoList with the instrument and opening deal number.
    TRepoInfo* FindRepoInfo(std::uint32_t instrumentId, std::int32_t openDealNo) const;
    //! The obligation of the instrument whose opening deal, or else whose
    //! closing deal, has the number: by the index, else a walk of the list.
    TRepoInfo* FindRepoInfoByDeal(std::uint32_t instrumentId, std::int32_t dealNo) const;
    static std::uint64_t Key(std::uint32_t instrumentId, std::uint32_t number) {
        return static_cast<std::uint64_t>(instrumentId) << 32 | number;
    }

    //! Files the item under the trade account (0: none) instead of the one
    //! its link holds; an item leaves with account 0 before it goes.
    void FileUnderAccount(IAccountRecord& item, TAccountLink& link, std::uint32_t account);
    //! A trade account was read: the records of the items filed under it,
    //! and of no others, are written again with its name.
    void AccountNamed(std::uint32_t account, const std::string& name);

    //! Moves what an order puts into its instrument's index.
    void Reprice(std::uint32_t instrumentId, const TPricedOrder& before, std::uint32_t nowInstrumentId,
                 const TPricedOrder& now);
    //! The sums at a price of an instrument's orders (see TPriceIndex::Sum).
    void SumAtPrice(std::uint32_t instrumentId, double price, bool repo, std::uint32_t& quantity,
                    std::uint32_t& rest) const;

    TTradeTableWriter& Tables() { return tables_; }
    //! The instrument's record is to be written again at the next flush.
    void FeedInstrument(std::uint32_t instrumentId);
    //! Asks the host for a flush unless one is asked for already: at once,
    //! or during the first full update after a login, FirstUpdateFlushMs
    //! later; a full batch at once even then.
    void NoteWaiting();
    //! Records or instruments wait to be written.
    bool Waiting() const { return tables_.Pending() != 0 || !instruments_.empty(); }
    //! Writes the waiting instrument records, then the tables. Without a
    //! library, or for a user who does not use it, drops them.
    void Flush();
    //! A new login: the library's tables are written afresh.
    void NewLogin();

    //! The trading date repo obligations fall due by: the one given the
    //! first time, kept as long as the lists live (the program's run).
    std::int32_t RepoActivityDate(std::int32_t tradeDate) {
        if (!repoActivityDate_) repoActivityDate_ = tradeDate;
        return *repoActivityDate_;
    }

private:
    //! The items of a key, in one array of keys (no allocation per key).
    template <class T>
    using Index = TFlatMap<std::uint64_t, std::vector<T*>>;
    template <class T>
    static void Unindex(Index<T>& index, T& item, std::uint64_t key);

    Index<TDeal> deals_;
    Index<TRepoInfo> repoInfos_;
    struct AccountItem {
        IAccountRecord* item;
        TAccountLink* link;
    };
    //! The items that name each trade account: an account's arrival finds
    //! its own records without a walk over the market.
    TFlatMap<std::uint32_t, std::vector<AccountItem>> accounts_;
    TFlatMap<std::uint32_t, TPriceIndex> prices_;
    TTradeTableWriter tables_;
    //! The instruments whose records wait, in the order they were asked for.
    std::vector<std::uint32_t> instruments_;
    std::unordered_set<std::uint32_t> feeding_;
    bool flushAsked_ = false;
    bool flushLater_ = false;  //!< the flush asked for waits FirstUpdateFlushMs
    bool flushing_ = false;
    std::optional<std::int32_t> repoActivityDate_;
};

//! The lists of the context in force; nullptr while none is installed.
TTradingLists* TradingLists();
//! What the program runs when the host was asked for a flush (and at the
//! trade library's timer): the lists in force write what waits.
void FlushTradeTables();
//! The lists in force hold records not written yet: the load is not over
//! for outside programs until they are.
bool TradeTablesWaiting();
