#pragma once
// The program's sense of time, behind a seam so that tests can cross
// midnight, change the date between runs and step timers. The clock in force
// is the program's (Clock() of core/ProgramParts.h): the system's
// unless a test installed another.
#include <cstdint>

struct LocalTime {
    int year = 0;   // e.g. 2026
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    //! Milliseconds on a clock that never goes back; for elapsed times only.
    virtual int64_t MonotonicMs() const = 0;
    //! The local date and time of day.
    virtual LocalTime Now() const = 0;
};

//! The system's clock.
IClock& SystemClock();

//! A clock whose time is set by hand.
class FakeClock : public IClock {
public:
    int64_t MonotonicMs() const override { return ms_; }
    LocalTime Now() const override { return now_; }
    void Set(const LocalTime& t) { now_ = t; }
    void Advance(int64_t ms) { ms_ += ms; }

private:
    int64_t ms_ = 0;
    LocalTime now_{2026, 1, 5, 10, 0, 0, 0};
};
