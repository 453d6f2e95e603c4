#include "net/Letter.h"

TLetter::TLetter() : own_(std::make_unique<TData>(FrameBlockSize)), block_(own_.get()) {
    // The block holds the codec's whole write limit, so no write the codec
    // accepts can pass its end.
    packet_.SetBody(block_);
}

TLetter::TLetter(TData* received) : block_(received) {
    if (received) packet_.SetBody(received);
}

TLetter::~TLetter() = default;
