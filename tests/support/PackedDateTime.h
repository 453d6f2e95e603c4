#pragma once
// Dates and times in the tables of cases, written as they read.

#include <cstdint>

namespace testenv {

//! A date packed as the server sends it and the market keeps it:
//! year << 16 | month << 8 | day.
constexpr std::int32_t D(int y, int m, int d) { return y << 16 | m << 8 | d; }

//! A time of day packed the same way: hour << 16 | minute << 8 | second.
constexpr std::int32_t T(int h, int m, int s) { return h << 16 | m << 8 | s; }

}  // namespace testenv
