// A relink among 300 000 link columns: the arrival of one item must reach
// the few rows that show it without walking every link column; and the
// re-sort after some owners' numbers changed must cost in proportion to
// those columns, not to the index.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ColumnLink.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/WndInfo.h"

namespace {

class BenchItem : public TItem {
public:
    explicit BenchItem(uint32_t id, TWndType type = wtDeals) : TItem(nullptr), type_(type) { ObjID = id; }
    TWndType WndType() const override { return type_; }

private:
    TWndType type_;
};

// A linked item with its name column, held by its window-type list.
class BenchInstrument : public BenchItem {
public:
    explicit BenchInstrument(uint32_t id) : BenchItem(id, wtInstruments), name("I" + std::to_string(id)) {
        AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &name, 20));
    }
    std::string name;
};

// 300 000 owners, each with one link column; 30 000 linked instruments, ten
// columns each.
struct Population {
    static constexpr uint32_t kColumns = 300000;
    static constexpr uint32_t kNumbers = 30000;

    Population() {
        TWndInfo* instruments = GetWndInfo(wtInstruments, true);
        for (uint32_t id = 1; id <= kNumbers; ++id) instruments->Add(new BenchInstrument(id));
        owners.reserve(kColumns);
        keys.resize(kColumns);
        for (uint32_t i = 0; i < kColumns; ++i) {
            keys[i] = 1 + (i * 7919u) % kNumbers;
            owners.push_back(std::make_unique<BenchItem>(i + 1));
            owners.back()->AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, owners.back().get(),
                                                                2, &keys[i], wtInstruments, 20));
        }
    }

    ~Population() {
        owners.clear();
        FreeWndInfoTable();
    }

    std::vector<uint32_t> keys;
    std::vector<std::unique_ptr<BenchItem>> owners;
};

void BM_LinkColumnsRelink(benchmark::State& state) {
    Population population;
    uint32_t number = 1;
    for (auto _ : state) {
        LinkColumnsRelink(number);
        number = number % Population::kNumbers + 1;
    }
    state.counters["columns"] = LinkIndex ? static_cast<double>(LinkIndex->Count()) : 0;
}
BENCHMARK(BM_LinkColumnsRelink)->Unit(benchmark::kMicrosecond);

void BM_LinkColumnsUnlink(benchmark::State& state) {
    Population population;
    uint32_t number = 1;
    for (auto _ : state) {
        LinkColumnsUnlink(number);
        number = number % Population::kNumbers + 1;
    }
}
BENCHMARK(BM_LinkColumnsUnlink)->Unit(benchmark::kMicrosecond);

// A re-sort of the index after n owners' number fields changed.
void BM_LinkColumnsResort(benchmark::State& state) {
    Population population;
    const auto moved = static_cast<uint32_t>(state.range(0));
    uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (uint32_t k = 0; k < moved; ++k) {
            const uint32_t i = (k * 104729u + round) % Population::kColumns;
            population.keys[i] = 1 + (population.keys[i] + round) % Population::kNumbers;
            population.owners[i]->NoteLinkNumbers();  // as a read of the owner does
        }
        state.ResumeTiming();
        LinkColumnsResort();
    }
    state.counters["columns"] = LinkIndex ? static_cast<double>(LinkIndex->Count()) : 0;
}
BENCHMARK(BM_LinkColumnsResort)->Arg(0)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
