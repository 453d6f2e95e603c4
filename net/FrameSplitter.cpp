#include "net/FrameSplitter.h"

#include <cstring>

FrameSplitter::FrameSplitter() : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize)) {}

std::span<std::uint8_t> FrameSplitter::Space() {
    if (bad_) return {};
    return {buffer_.get() + end_, BufferSize - end_};
}

FrameSplitter::Status FrameSplitter::Commit(std::size_t n, const FrameSink& sink) {
    if (bad_) return Status::BadLength;
    end_ += n;
    // Deliver with a read offset and move the remainder down once at the
    // end: moving it after every frame would cost the square of the frames
    // that one read brings.
    while (end_ - start_ >= 4) {
        std::uint32_t length;
        std::memcpy(&length, buffer_.get() + start_, 4);
        if (length == 0 || length > MaxBody) {
            bad_ = true;
            badLength_ = length;
            return Status::BadLength;
        }
        if (end_ - start_ < length + 4u) break;
        auto frame = std::make_unique<TData>(length + 4u);
        std::memcpy(frame->Bytes(), buffer_.get() + start_, length + 4u);
        start_ += length + 4u;
        sink(std::move(frame));
    }
    if (start_ != 0) {
        std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    return Status::Ok;
}

void FrameSplitter::Clear() {
    start_ = end_ = 0;
    bad_ = false;
    badLength_ = 0;
}
