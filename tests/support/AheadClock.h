#pragma once
// The system's clock, put ahead by hand: the program runs on real time,
// and a test moves it on past a wait instead of waiting.
#include <cstdint>

#include "platform/Clock.h"

namespace testenv {

class AheadClock : public IClock {
public:
    int64_t MonotonicMs() const override { return SystemClock().MonotonicMs() + ahead; }
    LocalTime Now() const override { return SystemClock().Now(); }
    int64_t ahead = 0;
};

}  // namespace testenv
