#include "core/Mask.h"

#include <string>

#include "core/Exceptions.h"

namespace {
constexpr std::uint8_t BitValue(int bit) { return static_cast<std::uint8_t>(0x80u >> (bit % 8)); }
}  // namespace

bool TMask::IsEmpty() const {
    for (std::uint8_t b : bits_)
        if (b != 0) return false;
    return true;
}

void TMask::SetPos(int n) {
    if (n < 0 || n > BitCount) throw Exception("Wrong Pos " + std::to_string(n) + " TMask::SetPos()");
    cursor_ = n;
}

int TMask::Target(int offset) const {
    // A negative offset could point before bit 0; that is as wrong as past 127.
    const long long p = static_cast<long long>(cursor_) + offset;
    return (p < 0 || p >= BitCount) ? -1 : static_cast<int>(p);
}

bool TMask::Get(int offset) {
    const int p = Target(offset);
    if (p < 0) throw EMaskWrongBit("Error in data packet!");
    cursor_ = p + 1;
    return (bits_[static_cast<unsigned>(p / 8)] & BitValue(p)) != 0;
}

void TMask::Set(int offset) {
    const int p = Target(offset);
    if (p < 0) throw Exception("Bit out of mask in TMask::Set()");
    bits_[static_cast<unsigned>(p / 8)] |= BitValue(p);
    cursor_ = p + 1;
}

void TMask::Reset(int offset) {
    const int p = Target(offset);
    if (p < 0) throw Exception("Bit out of mask in TMask::Reset()");
    bits_[static_cast<unsigned>(p / 8)] &= static_cast<std::uint8_t>(~BitValue(p));
    cursor_ = p + 1;
}
