#pragma once
// The 128-bit field mask of a letter: bit i says whether the i-th field
// descriptor of an item class travels in the letter. A cursor walks the bits
// in descriptor order, so the descriptors never need to know their index.
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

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
    //! The first set bit from bit `from` (0..128) on; BitCount when none.
    int NextSet(int from) const;
    //! Whether the bit at the cursor is set, without moving it (false past the end).
    bool Peek() const { return cursor_ < BitCount && (bits_[static_cast<unsigned>(cursor_) / 8] & BitValue(cursor_)) != 0; }

    // Every field of every letter passes here: the bit's steps are inline,
    // the errors out of line.
    //! Answers bit cursor + offset and moves the cursor past it.
    bool Get(int offset = 0) {
        const int p = Target(offset);
        if (p < 0) WrongGet();
        cursor_ = p + 1;
        return (bits_[static_cast<unsigned>(p) / 8] & BitValue(p)) != 0;
    }
    //! Sets bit cursor + offset and moves the cursor past it.
    void Set(int offset = 0) {
        const int p = Target(offset);
        if (p < 0) WrongSet();
        bits_[static_cast<unsigned>(p) / 8] |= BitValue(p);
        cursor_ = p + 1;
    }
    //! Clears bit cursor + offset and moves the cursor past it.
    void Reset(int offset = 0) {
        const int p = Target(offset);
        if (p < 0) WrongReset();
        bits_[static_cast<unsigned>(p) / 8] &= static_cast<std::uint8_t>(~BitValue(p));
        cursor_ = p + 1;
    }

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
    //! The 128 bits as two words, bit 0 on top of the first: a whole mask
    //! in two steps.
    using Words = std::array<std::uint64_t, 2>;
    Words GetWords() const {
        Words w;
        std::memcpy(w.data(), bits_.data(), ByteCount);
        return {__builtin_bswap64(w[0]), __builtin_bswap64(w[1])};
    }
    //! Replaces every bit; the cursor stays where it is.
    void SetWords(const Words& words) {
        const Words w{__builtin_bswap64(words[0]), __builtin_bswap64(words[1])};
        std::memcpy(bits_.data(), w.data(), ByteCount);
    }

    bool operator==(const TMask&) const = default;

private:
    //! The bit cursor + offset, or -1 when that lies outside the mask.
    int Target(int offset) const {
        // A negative offset could point before bit 0; that is as wrong as past 127.
        const long long p = static_cast<long long>(cursor_) + offset;
        return (p < 0 || p >= BitCount) ? -1 : static_cast<int>(p);
    }
    static constexpr std::uint8_t BitValue(int bit) { return static_cast<std::uint8_t>(0x80u >> (bit % 8)); }
    [[noreturn]] static void WrongGet();
    [[noreturn]] static void WrongSet();
    [[noreturn]] static void WrongReset();

    std::array<std::uint8_t, ByteCount> bits_{};
    std::int32_t cursor_ = 0;
};
