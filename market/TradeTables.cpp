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
    if (slot.written != 0 && slot.written == RecordHash(&record, sizeof record)) return false;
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
    for (std::int32_t key : keys) table.slots.Find(key)->pending = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The slot stays put until a box is shown below: only then can new
        // keys come in. A record is hashed only to be compared with what the
        // library holds or to be remembered as written; one the library
        // refuses (most of a first load's beyond a full table) is not.
        auto* slot = &table.slots[keys[i]];
        std::uint64_t hash = 0;
        if (slot->written != 0) {
            hash = RecordHash(&records[i], sizeof records[i]);
            if (slot->written == hash) continue;
        }
        std::int8_t result = 1;
        try {
            result = store(records[i]);
        } catch (const std::exception&) {
            result = 1;
        }
        if (result == 0) {
            slot->written = hash ? hash : RecordHash(&records[i], sizeof records[i]);
            continue;
        }
        // A key the library holds nothing of is kept no more than a key never
        // seen: beyond a full table a first load's keys would otherwise fill
        // the index with entries that say nothing. (One that a box's loop
        // gave a new record stays for it.)
        if (slot->pending < 0)
            table.slots.Erase(keys[i]);
        else
            slot->written = 0;
        if (table.reported) continue;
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
        for (std::int32_t key : table.keys) table.slots[key].pending = -1;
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
