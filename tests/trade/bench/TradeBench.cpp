// trade_bench: what the trade library's tables and queues cost, through the
// exported functions, at full tables (100 000 deals, repo obligations and
// transit orders, 20 000 orders, 8 000 instruments) and a quarter full.
//
//   put/<table>/existing     a row of a random existing key, written again
//   put/<table>/new          a random new key into one of the last tenth of the slots
//   put/<table>/refused      a new key into the full table (answer: no room)
//   get<By>/<table>          a random existing key, by every key field
//   getMissing/<table>       a key that no row has
//   getByNum, count          the last row by number; the count
//   getNext/<table>          one step of the walk in key order
//   clear/<table>/half       the clean-up removing every other row of a full table
//   queueRoundTrip/orders    post, take, answer, poll with no sleeps
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/trade/TradeTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// memcpy, because the offset in a byte buffer need not be aligned for an int32.
void SetInt(Bytes& r, std::size_t offset, std::int32_t v) { std::memcpy(r.data() + offset, &v, sizeof v); }

// 15 bytes: the prefix, eight digits and zeros.
void KeyText(char (&text)[16], const char* prefix, std::int32_t v) {
    std::memset(text, 0, sizeof text);
    // "SU" and 42 give "SU00000042"; the bytes after it stay zero from the memset, which makes
    // every text of one prefix comparable over its full length.
    std::snprintf(text, sizeof text, "%s%08d", prefix, v);
}

void SetText(Bytes& r, std::size_t offset, const char* prefix, std::int32_t v) {
    char text[16];
    KeyText(text, prefix, v);
    std::memcpy(r.data() + offset, text, 15);
}

// A lookup through an exported function: the key value (row number i's key)
// and a place for the answer.
using Lookup = std::function<void(std::int32_t value, std::uint8_t* out)>;

// What the generic benchmarks need to know of one table. Rows and answers travel as raw bytes, so
// that five different record types can share the same benchmark functions; the functions stored
// here convert to and from the typed records.
struct TableBench {
    const char* name;
    trade::AreaId area;
    trade::TableLayout layout;
    //! The row of key value k (k even for stored rows, odd for new ones).
    std::function<Bytes(std::int32_t k)> row;
    std::function<std::int8_t(const Bytes&)> put;
    // Each lookup takes the row's key value k and works out from it the field it searches by, with
    // the same formula as row. The first one also serves GetMissing.
    std::vector<std::pair<const char*, Lookup>> lookups;  // by the row's key value
    std::function<void(std::int32_t, std::uint8_t*)> next;  // empty: none
    std::function<void(std::int32_t)> clear;                // empty: none
    // Takes from an answer of next the key to give to the following step of the walk.
    std::function<std::int32_t(const std::uint8_t*)> nextKey;
    std::function<void(std::int32_t, std::uint8_t*)> byNum;
    std::function<std::int32_t()> count;
};

template <class R>
R As(const Bytes& b) {
    // Copied, not cast: the bytes are no R object and need not be aligned for one. The buffer must
    // hold at least sizeof(R) bytes.
    R r;
    std::memcpy(&r, b.data(), sizeof r);
    return r;
}

template <class R>
void Out(const R& r, std::uint8_t* out) {
    // The caller's buffer must have room for the whole record; the benchmarks allocate one slot's
    // size.
    std::memcpy(out, &r, sizeof r);
}

std::int32_t IntAt(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

std::vector<TableBench> Tables() {
    std::vector<TableBench> t;
    {
        // The empty braces stand for the functions, filled in below one by one. One left empty
        // tests as false, which is how main knows that a table has no walk or no clean-up.
        TableBench b{"orders", trade::kOrderTable, trade::kOrderRows, {}, {}, {}, {}, {}, {}, {}, {}};
        b.row = [](std::int32_t k) {
            // The filler leaves every field that is not set below with a nonzero value.
            Bytes r(sizeof(OrderRecord), 0x11);
            // Spreads the rows over the instrument numbers 1 to 97.
            SetInt(r, offsetof(OrderRecord, instrumentId), 1 + k % 97);
            SetInt(r, offsetof(OrderRecord, exchangeOrderNo), k);
            // The two keys of a row differ by 7, so that key value 4 is stored with order number
            // 11; the lookup by order number must add the same 7.
            SetInt(r, offsetof(OrderRecord, orderNo), k + 7);
            // Gives 1, 0, 1, 0 for the key values 2, 4, 6, 8, so a full table holds as many rows
            // of one time as of the other. ClearHalf relies on that split.
            SetInt(r, offsetof(OrderRecord, regTime), k / 2 % 2);
            return r;
        };
        b.put = [](const Bytes& r) { return putOrderARM(As<OrderRecord>(r)); };
        b.lookups = {{"getOrderById", [](std::int32_t k, std::uint8_t* o) { Out(getOrderById(k), o); }},
                     {"getOrderByOrderNum", [](std::int32_t k, std::uint8_t* o) { Out(getOrderByOrderNum(k + 7), o); }}};
        b.next = [](std::int32_t k, std::uint8_t* o) { Out(getNextOrder(k), o); };
        b.nextKey = [](const std::uint8_t* p) { return IntAt(p, offsetof(OrderRecord, exchangeOrderNo)); };
        b.clear = [](std::int32_t th) { clearOrderList(th); };
        b.byNum = [](std::int32_t n, std::uint8_t* o) { Out(getOrderByNum(n), o); };
        b.count = [] { return getOrderCount(); };
        t.push_back(b);
    }
    {
        TableBench b{"instruments", trade::kInstrumentTable, trade::kInstrumentRows, {}, {}, {}, {}, {}, {}, {}, {}};
        b.row = [](std::int32_t k) {
            Bytes r(sizeof(InstrumentRecord), 0x11);
            SetInt(r, offsetof(InstrumentRecord, id), k);
            // The text covers only the first 15 bytes of the name; without this the filler would
            // stay in the remaining ten.
            std::memset(r.data() + offsetof(InstrumentRecord, name), 0, 25);
            SetText(r, offsetof(InstrumentRecord, name), "SU", k);
            SetText(r, offsetof(InstrumentRecord, nin), "RU", k);
            return r;
        };
        b.put = [](const Bytes& r) { return putInstrument(As<InstrumentRecord>(r)); };
        b.lookups = {{"getInstrumentById", [](std::int32_t k, std::uint8_t* o) { Out(getInstrumentById(k), o); }},
                     {"getInstrumentByName",
                      [](std::int32_t k, std::uint8_t* o) {
                          // The text is built inside the timed call, so the lookups by name and by
                          // NIN include the cost of one snprintf.
                          char key[16];
                          KeyText(key, "SU", k);
                          Out(getInstrumentByName(key), o);
                      }},
                     {"getInstrumentByNin", [](std::int32_t k, std::uint8_t* o) {
                          char key[16];
                          KeyText(key, "RU", k);
                          Out(getInstrumentByNin(key), o);
                      }}};
        b.byNum = [](std::int32_t n, std::uint8_t* o) { Out(getInstrumentByNum(n), o); };
        b.count = [] { return getInstrumentCount(); };
        t.push_back(b);
    }
    {
        TableBench b{"deals", trade::kDealTable, trade::kDealRows, {}, {}, {}, {}, {}, {}, {}, {}};
        b.row = [](std::int32_t k) {
            Bytes r(sizeof(DealRecord), 0x11);
            // Key values 2 and 3 both give deal number 1000002. Stored rows have even key values
            // and so a deal each; a new odd one joins the deal of the even value just below it.
            SetInt(r, offsetof(DealRecord, dealNo), k / 2 * 2 + 1000000);  // two rows per deal
            SetInt(r, offsetof(DealRecord, instrumentId), 1 + k % 97);
            SetInt(r, offsetof(DealRecord, rowId), k);
            SetInt(r, offsetof(DealRecord, regTime), k / 2 % 2);
            return r;
        };
        b.put = [](const Bytes& r) { return putDealARM(As<DealRecord>(r)); };
        // Repeats the formula of row, since the search goes by deal number and not by row id.
        b.lookups = {{"getDealById", [](std::int32_t k, std::uint8_t* o) { Out(getDealById(k / 2 * 2 + 1000000), o); }}};
        b.next = [](std::int32_t k, std::uint8_t* o) { Out(getNextDeal(k), o); };
        // The walk goes from deal number to deal number, so this reads dealNo although the rows
        // are told apart by rowId.
        b.nextKey = [](const std::uint8_t* p) { return IntAt(p, offsetof(DealRecord, dealNo)); };
        b.clear = [](std::int32_t th) { clearDealList(th); };
        b.byNum = [](std::int32_t n, std::uint8_t* o) { Out(getDealByNum(n), o); };
        b.count = [] { return getDealCount(); };
        t.push_back(b);
    }
    {
        TableBench b{"repoInfo", trade::kRepoInfoTable, trade::kRepoInfoRows, {}, {}, {}, {}, {}, {}, {}, {}};
        b.row = [](std::int32_t k) {
            Bytes r(sizeof(RepoInfoRecord), 0x11);
            SetInt(r, offsetof(RepoInfoRecord, openDealNo), k);
            // Keeps closing numbers clear of opening ones: in a full table of 100 000 rows the
            // opening numbers end at 200000, the closing ones start at 3000002.
            SetInt(r, offsetof(RepoInfoRecord, closeDealNo), k + 3000000);
            return r;
        };
        b.put = [](const Bytes& r) { return putRepoInfoARM(As<RepoInfoRecord>(r)); };
        b.lookups = {{"getRepoInfoById", [](std::int32_t k, std::uint8_t* o) { Out(getRepoInfoById(k), o); }},
                     {"getRepoInfoByCloseId",
                      [](std::int32_t k, std::uint8_t* o) { Out(getRepoInfoByCloseId(k + 3000000), o); }}};
        // No next and no clear are set for this table, so main registers neither benchmark for it.
        b.byNum = [](std::int32_t n, std::uint8_t* o) { Out(getRepoInfoByNum(n), o); };
        b.count = [] { return getRepoInfoCount(); };
        t.push_back(b);
    }
    {
        TableBench b{"transits", trade::kTransitTable, trade::kTransitRows, {}, {}, {}, {}, {}, {}, {}, {}};
        b.row = [](std::int32_t k) {
            Bytes r(sizeof(TransitRecord), 0x11);
            // Here the key value is the id itself, so the lookup and the walk pass it on
            // unchanged.
            SetInt(r, offsetof(TransitRecord, id), k);
            SetInt(r, offsetof(TransitRecord, instrumentId), 1 + k % 97);
            SetInt(r, offsetof(TransitRecord, regTime), k / 2 % 2);
            return r;
        };
        b.put = [](const Bytes& r) { return putTransitARM(As<TransitRecord>(r)); };
        b.lookups = {{"getTransitById", [](std::int32_t k, std::uint8_t* o) { Out(getTransitById(k), o); }}};
        b.next = [](std::int32_t k, std::uint8_t* o) { Out(getNextTransit(k), o); };
        b.nextKey = [](const std::uint8_t* p) { return IntAt(p, offsetof(TransitRecord, id)); };
        b.clear = [](std::int32_t th) { clearTransitList(th); };
        b.byNum = [](std::int32_t n, std::uint8_t* o) { Out(getTransitByNum(n), o); };
        b.count = [] { return getTransitCount(); };
        t.push_back(b);
    }
    return t;
}

// The stored rows have the even key values 2, 4, ... in a shuffled order of
// slots, so that neither the keys nor the slots follow one another.
std::vector<std::int32_t> StoredKeys(std::size_t rows) {
    std::vector<std::int32_t> keys(rows);
    for (std::size_t i = 0; i < rows; ++i) keys[i] = static_cast<std::int32_t>(2 * (i + 1));
    // The fixed seed gives the same order of slots in each run, so that results can be compared.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// A library over its own folder whose table holds `rows` rows, written
// straight into the slots and then indexed as the library would index rows
// that an earlier run left.
struct Filled {
    // The order of these members matters: the library is destroyed before the folder it is
    // attached to is removed.
    tradetest::TempFolder tmp;
    trade::Library lib;
    std::vector<std::int32_t> keys;
    Filled(const TableBench& t, std::size_t rows) : keys(StoredKeys(rows)) {
        if (!lib.Attach(tmp.folder())) std::abort();
        // Byte 0 of the area comes before the slots, so slot i starts at 1 + i * slotSize.
        std::uint8_t* slots = lib.area(t.area).base + 1;
        for (std::size_t i = 0; i < rows; ++i) {
            Bytes r = t.row(keys[i]);
            std::memcpy(slots + i * t.layout.slotSize, r.data(), r.size());
        }
        // The rows went in past the put functions, so the indexes built before know nothing of
        // them; the exports may be used only after this.
        tradetest::ReindexTables(lib);
        trade::SetCurrent(&lib);
    }
    // Runs before the members are destroyed, so the exports never point at a library that is gone.
    ~Filled() { trade::SetCurrent(nullptr); }
};

// For the 20 000 order slots this is 20 000 or 5 000 rows.
std::size_t Rows(const TableBench& t, bool full) { return full ? t.layout.slots : t.layout.slots / 4; }

// Draws with repetition from the stored keys, the same sequence in each run. The callers ask for
// 4096, a power of two, so that they can wrap their index with a mask of 4095 instead of a
// division.
std::vector<std::int32_t> RandomPicks(const std::vector<std::int32_t>& keys, std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::int32_t> picks(n);
    for (auto& p : picks) p = keys[rng() % keys.size()];
    return picks;
}

void PutExisting(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    std::vector<Bytes> rows;
    for (std::int32_t k : RandomPicks(f.keys, 4096)) {
        rows.push_back(t.row(k));
        // Makes the first write of a row differ from what is stored. After 4096 puts the list
        // starts again, and the rows then written equal those put before.
        rows.back()[t.layout.slotSize - 3] = 0x22;  // a changed byte
    }
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(t.put(rows[i++ & 4095]));
}

// Fills the last tenth of the slots with new random keys.
std::size_t NewRows(const TableBench& t) { return t.layout.slots / 10; }

// Starts with nine tenths of the slots filled and puts one new row per iteration. The rows are
// built beforehand, so that only the put is timed.
void PutNew(benchmark::State& state, const TableBench& t) {
    Filled f(t, t.layout.slots - NewRows(t));
    std::vector<std::int32_t> fresh(NewRows(t));
    std::mt19937 rng(9);
    // Odd, so no stored row has it. With 20 000 slots the values run from 1 to 41999, falling
    // between the stored keys as well as beyond them. The draw may repeat a value, so the puts
    // need at most the slots left free.
    for (auto& k : fresh) k = static_cast<std::int32_t>(2 * (rng() % (t.layout.slots + 1000)) + 1);
    std::vector<Bytes> rows;
    for (std::int32_t k : fresh) rows.push_back(t.row(k));
    if (state.range(0)) {
        // The free slots' pages written once already, as in a table that
        // was full before a clean-up: no first-touch page faults.
        std::uint8_t* free = f.lib.area(t.area).base + 1 + (t.layout.slots - NewRows(t)) * t.layout.slotSize;
        std::memset(free, 0, NewRows(t) * t.layout.slotSize);
    }
    std::size_t i = 0;
    // The index does not wrap: the number of iterations must not exceed the number of rows, which
    // main ensures by fixing it to NewRows.
    for (auto _ : state) benchmark::DoNotOptimize(t.put(rows[i++]));
}

// Every put has to find out both that the key is absent and that no slot is free. The answer 1
// means no room; anything else would change the table being measured, so it is reported as an
// error.
void PutRefused(benchmark::State& state, const TableBench& t) {
    Filled f(t, t.layout.slots);
    const Bytes r = t.row(1);  // odd: no row has it
    for (auto _ : state)
        if (t.put(r) != 1) state.SkipWithError("a new key landed in a full table");
}

// The number lookup picks one of the table's key fields, so each field gets a benchmark of its own
// over the same random rows.
void GetBy(benchmark::State& state, const TableBench& t, std::size_t lookup, bool full) {
    Filled f(t, Rows(t, full));
    const std::vector<std::int32_t> picks = RandomPicks(f.keys, 4096);
    Bytes out(t.layout.slotSize);
    std::size_t i = 0;
    for (auto _ : state) {
        t.lookups[lookup].second(picks[i++ & 4095], out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void GetMissing(benchmark::State& state, const TableBench& t) {
    Filled f(t, t.layout.slots);
    Bytes out(t.layout.slotSize);
    for (auto _ : state) {
        // Key value 1 is below all the stored ones. For deals it becomes number 1000000, while the
        // smallest stored is 1000002.
        t.lookups[0].second(1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void GetByNum(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    Bytes out(t.layout.slotSize);
    // Numbers count from 0: the last of 20 000 orders is number 19999.
    const auto last = static_cast<std::int32_t>(Rows(t, full) - 1);
    for (auto _ : state) {
        t.byNum(last, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void Count(benchmark::State& state, const TableBench& t) {
    Filled f(t, t.layout.slots);
    for (auto _ : state) benchmark::DoNotOptimize(t.count());
}

// One step of the walk: from the key the last step returned.
void GetNext(benchmark::State& state, const TableBench& t, bool full) {
    Filled f(t, Rows(t, full));
    Bytes out(t.layout.slotSize);
    // Below each stored key, so the first step finds the start of the walk.
    std::int32_t key = 0;
    for (auto _ : state) {
        t.next(key, out.data());
        // Each step needs the answer of the one before, so reading the key back belongs to the
        // measured step.
        key = t.nextKey(out.data());
    }
}

void ClearHalf(benchmark::State& state, const TableBench& t) {
    Filled f(t, t.layout.slots);
    std::uint8_t* slots = f.lib.area(t.area).base + 1;
    // Taken before the first clean-up, so that each iteration can start from the same full table.
    const Bytes image(slots, slots + t.layout.slots * t.layout.slotSize);
    for (auto _ : state) {
        // Restoring the rows and rebuilding the indexes are kept out of the measured time; only
        // the clean-up itself counts.
        state.PauseTiming();
        std::memcpy(slots, image.data(), image.size());
        tradetest::ReindexTables(f.lib);
        state.ResumeTiming();
        t.clear(1);
    }
    // Checks the result of the last iteration: for orders 10 000 rows must remain. A clean-up that
    // removed nothing would otherwise pass for a fast one.
    if (t.count() != static_cast<std::int32_t>(t.layout.slots / 2)) state.SkipWithError("not half left");
}

// Plays both sides in one thread: the program that posts and polls, and the terminal that takes
// and answers. Nobody has to wait for the other, so the time is that of the four calls alone.
void QueueRoundTrip(benchmark::State& state) {
    tradetest::TempFolder tmp;
    trade::Library lib;
    if (!lib.Attach(tmp.folder())) std::abort();
    trade::SetCurrent(&lib);
    OrderRecord order{};
    order.instrumentId = 1;
    order.kind = 1;
    std::int32_t key = 0;
    for (auto _ : state) {
        // Counts up from 1, because an order with number 0 is refused, and gives each round a key
        // of its own.
        order.orderNo = ++key;
        putOrder(order);
        OrderRecord taken = getOrder();
        putOrderStatus(taken.orderNo, 10000);
        benchmark::DoNotOptimize(getOrderStatus(key));
    }
    // Must come before the end of the function, where lib is destroyed, and after it the folder.
    trade::SetCurrent(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<TableBench> tables = Tables();
    // Takes the table by value and returns the registered benchmark, so that the calls below can
    // chain further settings to it.
    auto reg = [](const std::string& name, auto fn, auto... args) {
        return benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMicrosecond);
    };
    for (const TableBench& t : tables) {
        const std::string n = t.name;
        reg("put/" + n + "/existing", PutExisting, t, true);
        // Runs once per free slot, as PutNew has one row for each iteration: 2 000 for orders. The
        // argument pagesTouched reaches it as state.range(0), and 1 makes it write the free slots
        // beforehand.
        reg("put/" + n + "/new", PutNew, t)
            ->Iterations(static_cast<benchmark::IterationCount>(NewRows(t)))
            ->ArgName("pagesTouched")
            ->Arg(0)
            ->Arg(1);
        reg("put/" + n + "/refused", PutRefused, t);
        // One pair of benchmarks per key field: the three lookups of the instruments give six.
        for (std::size_t i = 0; i < t.lookups.size(); ++i) {
            reg(std::string(t.lookups[i].first) + "/" + n + "/full", GetBy, t, i, true);
            reg(std::string(t.lookups[i].first) + "/" + n + "/quarter", GetBy, t, i, false);
        }
        reg("getMissing/" + n, GetMissing, t);
        reg("getByNum/" + n + "/full", GetByNum, t, true);
        reg("count/" + n + "/full", Count, t);
        if (t.next) {
            reg("getNext/" + n + "/full", GetNext, t, true);
            reg("getNext/" + n + "/quarter", GetNext, t, false);
        }
        // Five iterations are fixed because each one first restores the whole table, which the
        // untimed part would otherwise repeat for as long as the library wanted more measured
        // time.
        if (t.clear) reg("clear/" + n + "/half", ClearHalf, t)->Iterations(5);
    }
    reg("queueRoundTrip/orders", QueueRoundTrip);
    // Takes the benchmark library's own options, such as a filter on the names registered above,
    // out of the arguments before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
