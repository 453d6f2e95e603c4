/*
 * Reads the POSIX monotonic and real-time clocks through one stateless object that every caller
 * shares by reference.
 */
#include "platform/Clock.h"

#include <ctime>

namespace {

class TheSystemClock final : public IClock {
public:
    int64_t MonotonicMs() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The division drops the remainder: 2 s and 1999999 ns give 2001.
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    LocalTime Now() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm t{};
        localtime_r(&ts.tv_sec, &t);
        // tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
        return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                int(ts.tv_nsec / 1000000)};
    }
};

TheSystemClock g_system;

}  // namespace

IClock& SystemClock() { return g_system; }
