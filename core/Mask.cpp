#include "core/Mask.h"

#include <string>

#include "core/Exceptions.h"

bool TMask::IsEmpty() const {
    for (std::uint8_t b : bits_)
        if (b != 0) return false;
    return true;
}

void TMask::SetPos(int n) {
    if (n < 0 || n > BitCount) throw Exception("Wrong Pos " + std::to_string(n) + " TMask::SetPos()");
    cursor_ = n;
}

void TMask::WrongGet() { throw EMaskWrongBit("Error in data packet!"); }

void TMask::WrongSet() { throw Exception("Bit out of mask in TMask::Set()"); }

void TMask::WrongReset() { throw Exception("Bit out of mask in TMask::Reset()"); }
