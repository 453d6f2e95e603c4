#include "market/TradeTables.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "core/Common.h"
#include "market/OrderHost.h"

namespace {

std::uint64_t HashRecord(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = 0xCBF29CE484222325ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    h ^= h >> 29;
    return h ? h : 1;  // 0 stands for "nothing written"
}

}  // namespace

template <class R>
bool TTradeTableWriter::Put(Table<R>& table, std::int32_t key, const R& record) {
    auto& slot = table.slots[key];
    if (slot.pending >= 0) {
        table.pending[static_cast<std::size_t>(slot.pending)] = record;
        return false;
    }
    if (slot.written != 0 && slot.written == HashRecord(&record, sizeof record)) return false;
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
        const std::uint64_t hash = HashRecord(&records[i], sizeof records[i]);
        if (table.slots[keys[i]].written == hash) continue;
        std::int8_t result = 1;
        try {
            result = store(records[i]);
        } catch (const std::exception&) {
            result = 1;
        }
        if (result == 0) {
            table.slots[keys[i]].written = hash;
            continue;
        }
        table.slots[keys[i]].written = 0;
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
