#include "net/Letter.h"

TLetter::TLetter() : MaskedPacketFields(packet, mask) {
    own = std::make_unique<TData>(FrameBlockSize);
    block = own.get();
    // The block holds the codec's whole write limit, so no write the codec
    // accepts can pass its end.
    packet.SetBody(block);
}

TLetter::TLetter(TData* received) : MaskedPacketFields(packet, mask) {
    block = received;
    if (received) packet.SetBody(received);
}

TLetter::~TLetter() = default;
