#pragma once
// A recorded request's body read back: the mask, then the fields in wire
// order through the packet.
#include <cstdint>
#include <vector>

#include "core/Mask.h"
#include "core/Packet.h"

namespace testenv {

struct RequestBody {
    explicit RequestBody(const std::vector<std::uint8_t>& bytes)
        : block(TData::FromBody(bytes.data(), bytes.size())) {
        packet.SetBody(&block);
        packet.GetMask(mask);
    }
    TData block;
    TPacket packet;
    TMask mask;
};

}  // namespace testenv
