/*
 * Scans the mask for set bits, places the cursor and throws the errors of the inline bit steps.
 */
#include "core/Mask.h"

#include <bit>
#include <string>

#include "core/Exceptions.h"

bool TMask::IsEmpty() const {
    for (std::uint8_t b : bits_)
        if (b != 0) return false;
    return true;
}

int TMask::NextSet(int from) const {
    // Eight bytes at a time, the first bit of the mask the top bit of the word.
    for (int w = from / 64; w < BitCount / 64; ++w) {
        std::uint64_t word = 0;
        for (int b = 0; b < 8; ++b) word = word << 8 | bits_[static_cast<unsigned>(w * 8 + b)];
        // Drops the bits before from: for 70, word 1 loses its top 6 bits, 64 to 69. Later words
        // are taken whole.
        if (w == from / 64) word &= ~std::uint64_t{0} >> (from % 64);
        if (word) return w * 64 + std::countl_zero(word);
    }
    return BitCount;
}

void TMask::SetPos(int n) {
    // 128 is allowed: it is where the cursor stands after the last bit.
    if (n < 0 || n > BitCount) throw Exception("Wrong Pos " + std::to_string(n) + " TMask::SetPos()");
    cursor_ = n;
}

void TMask::WrongGet() { throw EMaskWrongBit("Error in data packet!"); }

void TMask::WrongSet() { throw Exception("Bit out of mask in TMask::Set()"); }

void TMask::WrongReset() { throw Exception("Bit out of mask in TMask::Reset()"); }
