// What the instruments cost on the client thread at market scale: a change
// letter of a held instrument with the trade library's feed off and on (the
// real library), the first load of a market's instruments, a yield cell of a
// grid, and the sums of the terminal's own orders at a price.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/WndInfo.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "bench/InstrumentFeed.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"

namespace {

using marketletters::ApplyObject;
using marketletters::GoldenBody;
using marketletters::InstrumentBody;
using marketletters::ObjectFrame;
using namespace instrbench;

// A session's market: the golden market, sector and group, and `count`
// instruments of the golden bond in the group.
class Market {
public:
    explicit Market(int count) {
        login_.session.State.TradeDate = 0x07E9030E;  // 14 March 2025
        for (auto [gid, type] : {std::pair<std::uint32_t, int>{2, wtMarkets}, {8, wtCurrencies}, {22, wtValuation}})
            roots_.push_back(std::make_unique<TItemGroup>(gid, type, nullptr));
        ApplyObject(GoldenBody("object_market_full"));
        ApplyObject(GoldenBody("object_sector_full"));
        ApplyObject(GoldenBody("object_group_full"));
        Load(count);
    }
    ~Market() {
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) it->reset();
        ClearGroupPaths();
    }
    //! Creates instruments 1..count from their letters.
    void Load(int count) {
        for (int i = 1; i <= count; ++i)
            ApplyObject(InstrumentBody(104, static_cast<std::uint32_t>(i), 100000 + static_cast<std::uint32_t>(i) * 8));
    }

private:
    // The session whose login gave the trading date.
    testenv::ContextSession login_;
    Classes classes_;
    std::vector<std::unique_ptr<TItemGroup>> roots_;
};

// Change letters as the server sends them while trading: a new last deal,
// total quantity and best bid, each one different.
std::vector<std::vector<std::uint8_t>> ChangeLetters(int instruments, int count) {
    std::vector<std::vector<std::uint8_t>> letters;
    letters.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        letters.push_back(ObjectFrame::Change(104, static_cast<std::uint32_t>(i % instruments + 1), {19, 24, 27})
                              .Double(100 + (i % 97) * 0.01)
                              .Long(i % 50 + 1)
                              .Double(99 + (i % 89) * 0.01)
                              .Long(i % 40 + 1)
                              .Long(200 + i)
                              .Body());
    return letters;
}

// One change letter of a held instrument: arg 0 without the library (a user
// who has none), 1 with the real library. 10 000 instruments, so that the
// library's 8 000 slots are full and the refused ones are met too.
void BM_InstrumentChangeLetter(benchmark::State& state) {
    testenv::DataHome home;
    BenchHost host;
    std::unique_ptr<RealFeed> feed;
    if (state.range(0)) feed = std::make_unique<RealFeed>(host);
    constexpr int instruments = 10000;
    Market market(instruments);
    const auto letters = ChangeLetters(instruments, 100000);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApplyObject(letters[next]));
        if (++next == letters.size()) next = 0;
    }
}
BENCHMARK(BM_InstrumentChangeLetter)->Arg(0)->Arg(1)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// The first load of a market's instruments from their letters.
void BM_InstrumentFirstLoad(benchmark::State& state) {
    testenv::DataHome home;
    BenchHost host;
    for (auto _ : state) {
        state.PauseTiming();
        auto market = std::make_unique<Market>(0);
        state.ResumeTiming();
        market->Load(static_cast<int>(state.range(0)));
        state.PauseTiming();
        market.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstrumentFirstLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

// A grid's yield cell of a coupon bond: arg 1 the same instrument version
// (as a repaint), 0 a new version before every paint (the yield computed).
void BM_YieldCell(benchmark::State& state) {
    testenv::DataHome home;
    BenchHost host;
    Market market(1);
    auto* bond = dynamic_cast<TInstrument*>(FindItem(wtInstruments, 1));
    const TColumn1* bid = bond->FindCol(31);
    const auto change = ObjectFrame::Change(104, 1, {13}).Double(1).Body();
    for (auto _ : state) {
        if (!state.range(0)) {
            state.PauseTiming();
            ApplyObject(change);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(bid->Text());
    }
}
BENCHMARK(BM_YieldCell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class PricedOrder final : public TItem, public IInstrumentOrder {
public:
    PricedOrder(std::uint32_t id, TItemGroup* group, double price) : TItem(id, group), price_(price) {}
    TWndType WndType() const override { return wtOrders; }
    std::uint16_t ObjType() const override { return 53; }
    std::uint32_t OrderNumber() const override { return ObjID; }
    std::int32_t OrderOrd() const override { return 0; }
    double OrderPrice() const override { return price_; }
    std::uint32_t OrderQuantity() const override { return 10; }
    std::uint32_t OrderQuotQuantity() const override { return 10; }
    std::uint32_t OrderRestQuantity() const override { return 5; }
    bool ConfirmationPending() const override { return false; }
    bool MayWithdraw() const override { return true; }
    void Withdraw() override {}
    void WithdrawFor(std::int32_t) override {}
    bool ConfirmFor(std::int32_t) override { return false; }

private:
    double price_;
};

// The sums of the terminal's own orders at one price of 200 quotation lines,
// over 2 000 orders: arg 1 while the orders stay as they are (the sums
// kept), 0 after every order change (the sums made again).
void BM_OrderSumsAtPrice(benchmark::State& state) {
    testenv::DataHome home;
    BenchHost host;
    Market market(1);
    auto* bond = dynamic_cast<TInstrument*>(FindItem(wtInstruments, 1));
    for (std::uint32_t i = 1; i <= 2000; ++i) bond->OrderGroup->Add(new PricedOrder(i, bond->OrderGroup, 99 + (i % 200) * 0.01));
    std::uint32_t quantity = 0, rest = 0;
    int line = 0;
    for (auto _ : state) {
        if (!state.range(0)) bond->OrdersChanged();
        bond->SumOrdersAtPrice(quantity, rest, 99 + (line++ % 200) * 0.01);
        benchmark::DoNotOptimize(quantity);
    }
}
BENCHMARK(BM_OrderSumsAtPrice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
