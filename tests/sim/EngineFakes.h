#pragma once
// What the tests of the exchange's engine give it to run: a clock and a
// listener of its store.

#include <cstdint>
#include <utility>

#include "sim/engine/Exchange.h"

namespace simtest {

//! The engine's clock in the tests: 2025-03-14, 11:15:00.
inline constexpr std::int32_t kEngineDate = (2025 << 16) | (3 << 8) | 14;
inline constexpr std::int32_t kEngineTime = (11 << 16) | (15 << 8);
//! The clock as the engine reads it: (time, date).
inline std::pair<std::int32_t, std::int32_t> EngineNow() { return {kEngineTime, kEngineDate}; }

//! Hears nothing: these tests read the store itself.
class NullStoreListener final : public sim::StoreListener {
public:
    void Created(const sim::Object&) override {}
    void Changed(const sim::Object&, const sim::Mask&) override {}
    void Deleted(std::uint32_t, std::uint32_t) override {}
};

}  // namespace simtest
