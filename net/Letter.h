#pragma once
// A protocol letter: the body of one frame, built for sending or read after
// receiving. Item classes reach the wire only through the masked field
// operations (ILetterFields): each takes the next bit of the letter's field
// mask and moves its field(s) only when that bit is set, so one walk over a
// class's field descriptors serves full objects, partial updates, creates and
// changes. The letter supplies them over its own codec and mask.
#include <cstdint>
#include <memory>

#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"

namespace letter_detail {

//! What a letter owns, made before the field operations that work on it.
struct Parts {
    std::unique_ptr<TData> own;  // outgoing letters only
    TData* block = nullptr;
    TPacket packet;
    TMask mask;
};

}  // namespace letter_detail

//! The letter is its own field operations (ILetterFields, over its codec and
//! mask), so an item reads from it and writes into it directly.
class TLetter final : private letter_detail::Parts, public MaskedPacketFields {
public:
    //! Outgoing: owns a block large enough for any body, mask clear.
    TLetter();
    //! Incoming: reads the received block, which stays with the caller.
    explicit TLetter(TData* received);
    ~TLetter() override;
    TLetter(const TLetter&) = delete;
    TLetter& operator=(const TLetter&) = delete;

    TPacket& Packet() { return packet; }
    TMask& Mask() { return mask; }
    //! The block the codec writes to or reads from.
    TData* Block() { return block; }
    //! The field operations, for a caller that wants them named.
    ILetterFields& Fields() { return *this; }
};
