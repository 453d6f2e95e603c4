#pragma once
// A run of bytes that grows at its end and is used up from its front: the
// socket's output and the frames received and not handed out yet. Appending
// copies the bytes once, with no zero-filling first; it moves the run when
// it grows, so nothing may keep a pointer into it across an Append.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class ByteBuffer {
public:
    ByteBuffer() : data_(std::make_unique_for_overwrite<std::uint8_t[]>(MinCapacity)), capacity_(MinCapacity) {}

    const std::uint8_t* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }

    void Append(const void* bytes, std::size_t n) {
        if (capacity_ - size_ < n) Grow(n);
        std::memcpy(data_.get() + size_, bytes, n);
        size_ += n;
    }
    //! Drops the first n bytes (at most Size()); the rest moves to the front.
    void DropFront(std::size_t n) {
        std::memmove(data_.get(), data_.get() + n, size_ - n);
        size_ -= n;
    }
    //! Empties the run; the room stays for what comes next.
    void Clear() { size_ = 0; }

private:
    [[gnu::noinline]] void Grow(std::size_t n) {
        const std::size_t capacity = std::max({capacity_ * 2, size_ + n, MinCapacity});
        auto data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    static constexpr std::size_t MinCapacity = 4096;
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
