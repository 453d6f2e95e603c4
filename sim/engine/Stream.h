#pragma once
// A stream of updates at a given rate, for benchmarks and for watching the
// grids move: the live limit orders' rests and states change in turn (their
// quotation lines with them), and
// now and then an instrument trades (a new deal pair in its deal group and
// its last deal changed). Each update goes to the sessions as any change
// does.
#include <cstdint>
#include <vector>

#include "sim/engine/IoLoop.h"

namespace sim {

class Exchange;
class Store;

class UpdateStream {
public:
    UpdateStream(Store& store, Exchange& exchange) : store_(store), exchange_(exchange) {}

    //! Updates a second; 0 stops. The orders are gathered afresh.
    void SetRate(int perSecond, Clock::time_point now);
    int Rate() const { return rate_; }
    //! Makes the updates due by now; answers how many it made.
    std::size_t Emit(Clock::time_point now);
    //! Updates made since the stream started.
    std::uint64_t Emitted() const { return emitted_; }

private:
    void Gather();
    //! One update: an order's change, or each tenth a trade.
    void One();
    void Trade(std::uint32_t instrumentId, double price);

    Store& store_;
    Exchange& exchange_;
    int rate_ = 0;
    Clock::time_point start_{};
    std::uint64_t emitted_ = 0;
    std::vector<std::uint32_t> orders_;
    std::size_t next_ = 0;
};

}  // namespace sim
