#pragma once
// The flag sets of the trading objects' field lists, named by their values
// as the lists give them (OptionFlags: 1 create, 2 full, 4 change, 8 update,
// 16 no effect).
#include "core/Option.h"

namespace fieldflags {

constexpr int f2 = ofFull;
constexpr int f3 = ofCreate | ofFull;
constexpr int f6 = ofFull | ofChange;
constexpr int f10 = ofFull | ofUpdate;
constexpr int f11 = ofCreate | ofFull | ofUpdate;
constexpr int f14 = ofFull | ofChange | ofUpdate;
constexpr int f15 = ofCreate | ofFull | ofChange | ofUpdate;
constexpr int f31 = f15 | ofReserved;

}  // namespace fieldflags
