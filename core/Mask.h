#pragma once
// The 128-bit field mask of a letter: bit i says whether the i-th field
// descriptor of an item class travels in the letter. A cursor walks the bits
// in descriptor order, so the descriptors never need to know their index.
#include <array>
#include <cassert>
#include <cstdint>

class TMask {
public:
    static constexpr int BitCount = 128;
    static constexpr int ByteCount = BitCount / 8;

    //! All bits clear, cursor 0.
    TMask() = default;

    //! Clears every bit; the cursor stays where it is.
    void Clear() { bits_.fill(0); }
    //! True when no bit is set.
    bool IsEmpty() const;
    //! Moves the cursor to n (0..128).
    void SetPos(int n);
    //! The cursor: the bit the next Get, Set or Reset takes.
    int Pos() const { return cursor_; }

    //! Answers bit cursor + offset and moves the cursor past it.
    bool Get(int offset = 0);
    //! Sets bit cursor + offset and moves the cursor past it.
    void Set(int offset = 0);
    //! Clears bit cursor + offset and moves the cursor past it.
    void Reset(int offset = 0);

    //! Mask byte i (bits 8i..8i+7, the first one in the top bit); the wire form
    //! carries the mask byte by byte. i lies in 0..ByteCount-1.
    std::uint8_t Byte(int i) const {
        assert(i >= 0 && i < ByteCount);
        return bits_[static_cast<unsigned>(i)];
    }
    void SetByte(int i, std::uint8_t value) {
        assert(i >= 0 && i < ByteCount);
        bits_[static_cast<unsigned>(i)] = value;
    }
    //! The 16 mask bytes in order.
    const std::uint8_t* Bytes() const { return bits_.data(); }

    bool operator==(const TMask&) const = default;

private:
    //! The bit cursor + offset, or -1 when that lies outside the mask.
    int Target(int offset) const;

    std::array<std::uint8_t, ByteCount> bits_{};
    std::int32_t cursor_ = 0;
};
