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
    // The frames are found by their length words and handed over together;
    // the remainder is moved down once at the end: moving it after every
    // frame would cost the square of the frames that one read brings.
    const std::uint8_t* const buffer = buffer_.get();
    std::size_t at = start_;
    std::size_t count = 0;
    std::uint32_t bad = 0;
    bool refused = false;
    while (end_ - at >= 4) {
        std::uint32_t length;
        std::memcpy(&length, buffer + at, 4);
        if (length == 0 || length > MaxBody) {
            refused = true;
            bad = length;
            break;
        }
        if (end_ - at < length + 4u) break;
        at += length + 4u;
        ++count;
    }
    if (count != 0) {
        const std::size_t from = start_;
        start_ = at;
        sink({buffer + from, at - from}, count);
    }
    if (refused) {
        bad_ = true;
        badLength_ = bad;
        return Status::BadLength;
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
