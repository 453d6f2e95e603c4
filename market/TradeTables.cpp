#include "market/TradeTables.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "core/Common.h"
#include "market/OrderHost.h"
#include "market/TradeWriter.h"

template <class R>
bool TTradeTableWriter::Put(Table<R>& table, std::int32_t key, const R& record) {
    auto& slot = table.slots[key];
    if (slot.pending >= 0) {
        table.pending[static_cast<std::size_t>(slot.pending)] = record;
        return false;
    }
    const bool first = Pending() == 0;
    slot.pending = static_cast<std::int32_t>(table.pending.size());
    table.pending.push_back(record);
    table.keys.push_back(key);
    return first || Pending() == TradeBatchRecords;
}

bool TTradeTableWriter::PutOrder(const OrderRecord& record) { return Put(orders_, record.exchangeOrderNo, record); }
bool TTradeTableWriter::PutDeal(const DealRecord& record) { return Put(deals_, record.rowId, record); }
bool TTradeTableWriter::PutRepoInfo(const RepoInfoRecord& record) { return Put(repos_, record.openDealNo, record); }

template <class R, class Store>
void TTradeTableWriter::Write(Table<R>& table, Store store, const char* refusal, const char* box) {
    // Taken out first: a box shown for a refusal runs a nested loop in which
    // new records arrive for the next flush.
    std::vector<R> records;
    std::vector<std::int32_t> keys;
    records.swap(table.pending);
    keys.swap(table.keys);
    table.pending.swap(table.sparePending);
    table.keys.swap(table.spareKeys);
    // A key waits again only once a new record comes for it: one a refusal's
    // box lets in waits for the next flush.
    for (std::int32_t key : keys) table.slots.Erase(key);
    for (const R& record : records) {
        std::int8_t result = 1;
        try {
            result = store(record);
        } catch (const std::exception&) {
            result = 1;
        }
        if (result == 0) continue;
        // A deal or obligation refused is logged each time; the order table's
        // refusal is told once per login, since it comes with a box and a
        // first load beyond a full table would show one per order.
        if (box && table.reported) continue;
        table.reported = true;
        WriteLog(std::string(refusal) + " #" + std::to_string(errno));
        if (box) MsgBox(box, "");
    }
    records.clear();
    keys.clear();
    if (records.capacity() > table.sparePending.capacity()) table.sparePending.swap(records);
    if (keys.capacity() > table.spareKeys.capacity()) table.spareKeys.swap(keys);
}

void TTradeTableWriter::Flush(ITradeTables& tables) {
    Write(orders_, [&](const OrderRecord& r) { return tables.putOrderARM(r); },
          "putOrderARM Unreaded orders limit reached", "Не хватает памяти для всех заявок");
    Write(deals_, [&](const DealRecord& r) { return tables.putDealARM(r); }, "putDealARM Deals limit reached",
          nullptr);
    Write(repos_, [&](const RepoInfoRecord& r) { return tables.putRepoInfoARM(r); },
          "putRepoInfoARM RepoInfos limit reached", nullptr);
}

void TTradeTableWriter::Drop() {
    auto drop = [](auto& table) {
        table.slots.clear();
        table.pending.clear();
        table.keys.clear();
    };
    drop(orders_);
    drop(deals_);
    drop(repos_);
}

void TTradeTableWriter::NewLogin() {
    auto reset = [](auto& table) {
        table.slots.clear();
        table.pending.clear();
        table.keys.clear();
        table.reported = false;
    };
    reset(orders_);
    reset(deals_);
    reset(repos_);
}
