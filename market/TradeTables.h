#pragma once
// The writer of the trade library's order, deal and repo tables. Items hand
// it their records whenever they are read; it keeps the last record of each
// table key until the next flush and then writes it: a burst of updates of
// one order costs one write. Every record handed over is written, changed or
// not, so that a row an outside program cleared comes back.
//
// A refusal (a full table) never reaches the item that was read: it is
// written to the system log (for orders once per login, with a box), and
// the record is written again at the item's next read.
#include <cstdint>
#include <vector>

#include "core/FlatMap.h"
#include "trade/trade.h"

class ITradeTables;

//! The most records a batch gathers before it is to be written, however
//! long it may wait: the batches of a first load then reuse the room of
//! the last one instead of growing into fresh memory.
constexpr std::size_t TradeBatchRecords = 4096;

class TTradeTableWriter {
public:
    TTradeTableWriter() = default;
    TTradeTableWriter(const TTradeTableWriter&) = delete;
    TTradeTableWriter& operator=(const TTradeTableWriter&) = delete;

    //! Keeps the record of an order (key: the exchange's order number).
    //! Answers true when a flush is to be asked for: the writer had nothing
    //! waiting before, or the batch has just filled.
    bool PutOrder(const OrderRecord& record);
    //! Keeps the record of a deal side (key: the row id).
    bool PutDeal(const DealRecord& record);
    //! Keeps the record of a repo obligation (key: the opening deal number).
    bool PutRepoInfo(const RepoInfoRecord& record);

    //! Writes what waits, oldest key first. A flush started inside another
    //! (a refusal's box runs a nested loop) writes what came since.
    void Flush(ITradeTables& tables);
    //! Drops what waits (no library to write it to).
    void Drop();
    //! A new login: the tables are written afresh and refusals reported again.
    void NewLogin();

    std::size_t Pending() const { return orders_.pending.size() + deals_.pending.size() + repos_.pending.size(); }

private:
    template <class R>
    struct Table {
        struct Slot {
            std::int32_t pending = -1;  //!< index in pending
        };
        //! The keys waiting, in one array: a letter's record finds its slot
        //! in one probe, and a first load's keys cost no allocation each.
        TFlatMap<std::int32_t, Slot> slots;
        std::vector<R> pending;
        std::vector<std::int32_t> keys;
        //! The room of the last batch written, kept for the next one: a
        //! first load's batches reuse it instead of growing anew.
        std::vector<R> sparePending;
        std::vector<std::int32_t> spareKeys;
        bool reported = false;  //!< a refusal was told this login (orders)
    };

    template <class R>
    bool Put(Table<R>& table, std::int32_t key, const R& record);
    template <class R, class Store>
    void Write(Table<R>& table, Store store, const char* refusal, const char* box);

    Table<OrderRecord> orders_;
    Table<DealRecord> deals_;
    Table<RepoInfoRecord> repos_;
};
