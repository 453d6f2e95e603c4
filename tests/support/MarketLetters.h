#pragma once
// Item update letters of the trading objects as the server writes them,
// and the protocol's handling of one: the golden frames, frames built field
// by field, the golden bond renumbered for markets of any size. Shared by
// the trading objects' tests and the benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"

namespace marketletters {

//! A golden frame by name; an unknown name raises.
inline const golden::Frame& GoldenFrame(const std::string& name) {
    static const std::vector<golden::Frame> frames = golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const golden::Frame& f) { return f.name == name; });
    if (it == frames.end()) throw std::runtime_error("no golden frame " + name);
    return *it;
}

inline std::vector<std::uint8_t> GoldenBody(const std::string& name) { return GoldenFrame(name).body; }

//! An item update letter (operation 4) built field by field.
class ObjectFrame {
public:
    //! A create letter: group, number, version, the type; then the fields.
    static ObjectFrame Create(std::uint32_t gid, std::uint32_t objId, std::uint16_t type) {
        ObjectFrame f;
        f.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(1).Char(1).Word(type);
        return f;
    }
    //! A change letter: group, number, version, the mask; then the fields.
    static ObjectFrame Change(std::uint32_t gid, std::uint32_t objId, std::initializer_list<int> bits) {
        ObjectFrame f;
        f.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(2).Char(2);
        TMask mask;
        for (int b : bits) {
            mask.SetPos(b);
            mask.Set();
        }
        f.packet_.PutMask(mask);
        return f;
    }
    ObjectFrame& Char(char v) { return packet_.PutChar(v), *this; }
    ObjectFrame& Word(std::uint16_t v) { return packet_.PutWord(v), *this; }
    ObjectFrame& Long(std::int32_t v) { return packet_.PutLong(v), *this; }
    ObjectFrame& Double(double v) { return packet_.PutDouble(v), *this; }
    ObjectFrame& Text(const std::string& v) { return packet_.PutText(v), *this; }
    std::vector<std::uint8_t> Body() const { return {block_.Body(), block_.Body() + block_.BodyLength()}; }

private:
    ObjectFrame() { packet_.SetBody(&block_); }
    // Moving keeps the block's bytes where the packet writes them.
    TData block_{8192};
    TPacket packet_;
};

//! The protocol handler of one item update (create, change, delete).
//! Answers the item created or changed, nullptr otherwise.
inline TItem* ApplyObject(std::span<const std::uint8_t> body) {
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    MaskedPacketFields fields(packet, mask);
    if (packet.GetChar() != 4) throw std::runtime_error("not an item update");
    const auto gid = static_cast<std::uint32_t>(packet.GetLong());
    const auto objId = static_cast<std::uint32_t>(packet.GetLong());
    const std::int32_t version = packet.GetLong();
    const char code = packet.GetChar();
    TItemGroup* group = FindGroup(gid);
    if (!group) throw Exception("Wrong GrpID in ProcInUpdate()");
    switch (code) {
    case 1: {
        const std::uint16_t type = packet.GetWord();
        if (!ReceiveNewItem(type, objId, version, *group, mask, fields)) return nullptr;
        return group->FindById(objId);
    }
    case 2: {
        TItem* item = group->FindById(objId);
        if (!item) throw Exception("Wrong ObjID in ProcInUpdate()");
        packet.GetMask(mask);
        mask.SetPos(0);
        ReceiveChange(*item, version, fields);
        return item;
    }
    case 3: group->DeleteById(objId, true); return nullptr;
    default: throw Exception("Wrong UpdateCode in ProcInUpdate()");
    }
}

//! The golden bond's create letter for another number in another group,
//! with its six sub-groups numbered from subGroupBase.
inline std::vector<std::uint8_t> InstrumentBody(std::uint32_t gid, std::uint32_t objId, std::uint32_t subGroupBase) {
    std::vector<std::uint8_t> body = GoldenBody("object_instrument_full");
    // The head: oper char, tagged group, number and version longs, update
    // code char, type word; then the six sub-group longs.
    auto put = [&](std::size_t tagAt, std::uint32_t value) { std::memcpy(&body.at(tagAt + 1), &value, 4); };
    put(2, gid);
    put(7, objId);
    for (std::uint32_t i = 0; i < 6; ++i) put(22 + 5 * i, subGroupBase + i);
    return body;
}

}  // namespace marketletters
