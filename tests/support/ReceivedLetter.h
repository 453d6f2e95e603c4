#pragma once
// An incoming letter over a body that the test writes, as if the server had
// sent it: the writes fill an outgoing letter's packet, and the letter read
// back holds its bytes.
//
//   testenv::ReceivedLetter in([](TPacket& p) { p.PutText("name"); p.PutLong(5); });
//   incomingfile image(in.letter());
#include <functional>
#include <memory>

#include "core/Packet.h"
#include "net/Letter.h"

namespace testenv {

class ReceivedLetter {
public:
    explicit ReceivedLetter(const std::function<void(TPacket&)>& write) {
        TLetter out;
        write(out.Packet());
        block_ = TData::FromBody(out.Block()->Body(), out.Packet().Position());
        letter_ = std::make_unique<TLetter>(&block_);
    }
    // The letter reads the block in place: neither is copied or moved.
    ReceivedLetter(const ReceivedLetter&) = delete;
    ReceivedLetter& operator=(const ReceivedLetter&) = delete;
    TLetter& letter() { return *letter_; }

private:
    TData block_;
    std::unique_ptr<TLetter> letter_;
};

}  // namespace testenv
