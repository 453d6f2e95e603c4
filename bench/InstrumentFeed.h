#pragma once
// What the instrument benchmarks share: the real trade library bound as the
// instruments call it, a session host that answers whether the user has the
// library, and the item classes registered for a run.
#include <cstdint>

#include "bench/LoadBench.h"
#include "core/SessionContext.h"
#include "market/MarketHost.h"
#include "market/TradeWriter.h"
#include "shell/WorkDLL.h"
#include "tests/support/NullMarket.h"

namespace instrbench {

// The library's binding as the trading objects see it.
class WorkDllLibrary final : public ITradeLibrary {
public:
    explicit WorkDllLibrary(TWorkDLL& dll) : f_(dll.Functions()) {}
    std::int8_t putInstrument(const InstrumentRecord& r) override { return f_.putInstrument(r); }
    std::int8_t putSystemOfQuotation(std::int32_t id, std::int32_t code) override {
        return f_.putSystemOfQuotation(id, code);
    }
    std::int8_t putShortQuot(const ShortQuotRecord& line, std::int32_t index) override {
        return f_.putShortQuot(line, index);
    }
    void putShortQuotListStatus() override { f_.putShortQuotListStatus(); }
    std::int8_t putTransitARM(const TransitRecord& r) override { return f_.putTransitARM(r); }
    void putDelOrderStatus(std::int32_t key, std::int32_t value) override { f_.putDelOrderStatus(key, value); }
    void putConfOrderStatus(std::int32_t key, std::int32_t value) override { f_.putConfOrderStatus(key, value); }

private:
    const TWorkDLL::Table& f_;
};

class BenchHost final : public testenv::NullMarketHost {
public:
    BenchHost() : previous_(InstallPart(&TSessionParts::MarketHost, this)) {}
    ~BenchHost() override { InstallPart(&TSessionParts::MarketHost, previous_); }
    bool IsDllUser() const override { return writer != nullptr; }
    TTradeWriter* TradeWriter() override { return writer; }
    bool FirstLoad() const override { return firstLoad; }
    TTradeWriter* writer = nullptr;
    bool firstLoad = false;

private:
    IMarketHost* previous_;
};

// The real library bound and its writer, for a user who has the library.
struct RealFeed {
    explicit RealFeed(BenchHost& host) : host_(host) { host_.writer = &writer; }
    ~RealFeed() { host_.writer = nullptr; }
    TWorkDLL dll{ZARQ_TRADE_LIBRARY};
    WorkDllLibrary library{dll};
    TTradeWriter writer{library};

private:
    BenchHost& host_;
};

// The item classes registered for a benchmark's run, unless another
// benchmark of the program holds them already.
using Classes = loadbench::ItemClasses;

}  // namespace instrbench
