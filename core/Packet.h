#pragma once
// The tagged field codec of the trading protocol. A letter's body is a
// sequence of fields, each a tag byte and its value, little-endian:
//   0 long (4 bytes)   1 char (1)   2 word (2)   3 double (8, as in memory)
//   4 mask (16-bit presence map, then the non-zero mask bytes)
//   L >= 5 text: L - 5 characters (Windows-1251), then a zero byte;
//          inside a blob, a raw chunk of L - 5 bytes without the zero.
// TPacket reads and writes these fields in place in a frame block.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/ItemMemory.h"

class TMask;

static_assert(std::endian::native == std::endian::little,
              "the codec copies numbers straight between memory and the wire");

//! Field tags.
enum PacketFields : std::uint8_t {
    PacketLong = 0,
    PacketChar = 1,
    PacketWord = 2,
    PacketDouble = 3,
    PacketMask = 4,
    PacketText = 5,  // and every tag above: the tag minus 5 is the length
};

//! Largest body in one frame: the connection receives at most 161000 bytes,
//! the length word and one body.
inline constexpr std::uint32_t PacketWriteLimit = 160996;
//! Length word plus the largest body.
inline constexpr std::size_t FrameBlockSize = PacketWriteLimit + 4;
//! Longest text (in Windows-1251 bytes) and longest raw chunk of a blob.
inline constexpr std::size_t PacketMaxText = 250;

//! A frame block: the body length as an unsigned 32-bit little-endian word,
//! then the body, in one allocation of a fixed size. A first load receives
//! hundreds of thousands of small frames, one after the other: the block and
//! its bytes come from the items' pool, whose free lists hand the blocks of
//! the frames just read to the next ones.
class TData : public ItemMemoryObject {
public:
    //! A block of `size` bytes (at least the length word) with an empty body.
    explicit TData(std::size_t size = FrameBlockSize);
    //! A block holding exactly the given body.
    static TData FromBody(const void* body, std::size_t length);

    std::uint8_t* Bytes() { return bytes_.get(); }
    const std::uint8_t* Bytes() const { return bytes_.get(); }
    std::size_t Size() const { return bytes_.get_deleter().size; }
    //! Room for the body: the block size less the length word.
    std::size_t Capacity() const { return Size() - 4; }

    std::uint8_t* Body() { return bytes_.get() + 4; }
    const std::uint8_t* Body() const { return bytes_.get() + 4; }
    std::uint32_t BodyLength() const;
    void SetBodyLength(std::uint32_t length);

private:
    struct Release {
        std::size_t size;
        void operator()(std::uint8_t* p) const noexcept { ItemMemoryRelease(p, size); }
    };
    std::unique_ptr<std::uint8_t[], Release> bytes_;
};

class TPacket {
public:
    //! Binds the packet to a block (not owned) and moves to the body's start.
    void SetBody(TData* block);

    //! Index in the body of the next byte to read or write.
    std::size_t Position() const { return pos_; }
    //! Body bytes not read yet.
    std::size_t Left() const { return length_ - pos_; }
    //! The next byte to read and the end of the body: a reader that takes
    //! many fields in a row may take them from there itself and then move
    //! the position past them (MoveTo), as the readers below would have.
    const std::uint8_t* Next() const { return data_ + pos_; }
    const std::uint8_t* End() const { return data_ + length_; }
    //! Moves the position to a byte between the body's start and End().
    void MoveTo(const std::uint8_t* next) { pos_ = static_cast<std::size_t>(next - data_); }

    // Readers check the field first and raise without moving on any fault.
    char GetChar();
    std::uint16_t GetWord();
    std::int32_t GetLong();
    double GetDouble();
    //! Fills the mask's bits (its cursor stays) from a mask field.
    void GetMask(TMask& mask);
    //! A text field, as UTF-8.
    std::string GetText();
    //! A text field, as UTF-8, into a string that keeps what it held on a fault.
    void GetText(std::string& text);
    //! The tag of the next field, once the whole field is known to be present.
    std::uint8_t NextTag() const;
    //! Copies the chunks of a blob whose length n the caller read with GetLong
    //! into the first n bytes of destination. A length the destination cannot
    //! hold raises EPacketOutOfSpace, one the body cannot hold EPacketEmpty,
    //! chunks of another size EPacketBadText; nothing is copied then.
    void GetBlob(std::span<std::uint8_t> destination, std::int32_t n);

    // Writers check that the whole field fits and raise without writing when not.
    void PutChar(char c);
    void PutWord(std::uint16_t w);
    void PutLong(std::int32_t v);
    void PutDouble(double d);
    //! The mask's bits; its cursor is not used.
    void PutMask(const TMask& mask);
    //! A UTF-8 text, sent in Windows-1251 (at most 250 bytes there).
    void PutText(std::string_view utf8);
    //! One raw chunk of at most 250 bytes.
    void PutChunk(const void* bytes, std::size_t n);
    //! A blob: a long holding n, then n bytes in chunks of 250.
    void PutBlob(const void* bytes, std::size_t n);

private:
    // Every failure of the codec, raised out of line so that the hot paths
    // stay small enough to inline.
    enum class Fault {
        NoChar, OneChar, BadBody, BadChar, BadWord, BadLong, BadDouble, BadMask, BadText, TooLong, OutOfSpace, Empty
    };
    [[noreturn]] static void Raise(Fault fault);

    //! Checks that a field of `size` bytes fits below the write limit.
    void Reserve(std::size_t size) const {
        if (size > limit_ || pos_ > limit_ - size) Raise(Fault::OutOfSpace);
    }
    //! Moves the position past a written field and keeps the length word
    //! (just before the body) equal to it.
    void Advance(std::size_t size) {
        pos_ += size;
        length_ = static_cast<std::uint32_t>(pos_);
        std::memcpy(data_ - 4, &length_, 4);
    }
    //! A fixed-size field: checks the room and the tag, answers the value.
    template <class T>
    T Read(std::uint8_t tag, Fault fault) {
        const std::size_t pos = pos_;
        if (length_ - pos < 1 + sizeof(T) || data_[pos] != tag) Raise(fault);
        T value;
        std::memcpy(&value, data_ + pos + 1, sizeof value);
        pos_ = pos + 1 + sizeof value;
        return value;
    }
    template <class T>
    void Write(std::uint8_t tag, T value) {
        Reserve(1 + sizeof value);
        // Position and length first: the byte stores below may alias them.
        std::uint8_t* field = data_ + pos_;
        Advance(1 + sizeof value);
        field[0] = tag;
        std::memcpy(field + 1, &value, sizeof value);
    }

    std::uint8_t* data_ = nullptr;  // the body of the bound block, after its length word
    std::size_t pos_ = 0;
    std::uint32_t length_ = 0;  // body length, as in the length word
    std::size_t limit_ = 0;     // write limit of this block
};

inline std::uint32_t TData::BodyLength() const {
    std::uint32_t length;
    std::memcpy(&length, bytes_.get(), 4);
    return length;
}

inline void TData::SetBodyLength(std::uint32_t length) { std::memcpy(bytes_.get(), &length, 4); }

inline char TPacket::GetChar() {
    // An exhausted body is reported apart from a wrong tag, in plain words.
    if (Left() < 2) Raise(Left() == 0 ? Fault::NoChar : Fault::OneChar);
    return static_cast<char>(Read<std::uint8_t>(PacketChar, Fault::BadChar));
}
inline std::uint16_t TPacket::GetWord() { return Read<std::uint16_t>(PacketWord, Fault::BadWord); }
inline std::int32_t TPacket::GetLong() { return Read<std::int32_t>(PacketLong, Fault::BadLong); }
inline double TPacket::GetDouble() { return Read<double>(PacketDouble, Fault::BadDouble); }

inline void TPacket::PutChar(char c) { Write(PacketChar, c); }
inline void TPacket::PutWord(std::uint16_t w) { Write(PacketWord, w); }
inline void TPacket::PutLong(std::int32_t v) { Write(PacketLong, v); }
inline void TPacket::PutDouble(double d) { Write(PacketDouble, d); }
