#include "core/Packet.h"

#include <algorithm>
#include <cstring>

#include "core/Exceptions.h"
#include "core/Mask.h"
#include "platform/CodePage.h"

namespace {

//! Bytes a blob of n bytes takes on the wire after its long field.
constexpr std::size_t ChunkedSize(std::size_t n) {
    return n + (n + PacketMaxText - 1) / PacketMaxText;
}

}  // namespace

void TPacket::Raise(Fault fault) {
    switch (fault) {
    case Fault::NoChar: throw Exception("No more bytes in the packet! (char expected)");
    case Fault::OneChar: throw Exception("Not enough bytes for reading char");
    case Fault::BadBody: throw EPacketBadBody("Bad body in class TPacket");
    case Fault::BadChar: throw EPacketBadChar("Bad char in class TPacket");
    case Fault::BadWord: throw EPacketBadWord("Bad word in class TPacket");
    case Fault::BadLong: throw EPacketBadLong("Bad long in class TPacket");
    case Fault::BadDouble: throw EPacketBadDouble("Bad double in class TPacket");
    case Fault::BadMask: throw EPacketBadMask("Bad mask in class TPacket");
    case Fault::BadText: throw EPacketBadText("Bad text in class TPacket");
    case Fault::TooLong: throw EPacketTextVeryLong("Text very long in class TPacket");
    case Fault::OutOfSpace: throw EPacketOutOfSpace("Out of space in class TPacket");
    case Fault::Empty: break;
    }
    throw EPacketEmpty("No more data in class TPacket");
}

// ---- TData ----

namespace {

std::size_t BlockSize(std::size_t size) { return std::max<std::size_t>(size, 4); }

}  // namespace

TData::TData(std::size_t size)
    : bytes_(static_cast<std::uint8_t*>(ItemMemoryAllocate(BlockSize(size))), Release{BlockSize(size)}) {
    SetBodyLength(0);
}

TData TData::FromBody(const void* body, std::size_t length) {
    TData block(length + 4);
    if (length != 0) std::memcpy(block.Body(), body, length);
    block.SetBodyLength(static_cast<std::uint32_t>(length));
    return block;
}

// ---- TPacket: binding ----

void TPacket::SetBody(TData* block) {
    // A length word that claims more than the block holds would let the
    // readers walk off the allocation.
    if (block == nullptr || block->BodyLength() > block->Capacity())
        Raise(Fault::BadBody);
    data_ = block->Body();
    pos_ = 0;
    length_ = block->BodyLength();
    // Writes never pass the block, whatever its size.
    limit_ = std::min<std::size_t>(PacketWriteLimit, block->Capacity());
}

// ---- TPacket: reading ----

void TPacket::GetMask(TMask& mask) {
    // Five bytes even though an empty mask takes three: the rule the server
    // and the terminal have always shared.
    if (Left() < 5 || data_[pos_] != PacketMask) Raise(Fault::BadMask);
    std::uint16_t map;
    std::memcpy(&map, data_ + pos_ + 1, 2);
    std::size_t size = 3;
    for (unsigned rest = map; rest != 0; rest &= rest - 1) ++size;
    if (size > Left()) Raise(Fault::BadMask);
    mask.Clear();
    const std::uint8_t* next = data_ + pos_ + 3;
    for (unsigned rest = map; rest != 0;) {
        const int i = std::countl_zero(static_cast<std::uint16_t>(rest));  // map bit 0x8000 >> i
        mask.SetByte(i, *next++);
        rest &= ~(0x8000u >> i);
    }
    pos_ += size;
}

std::string TPacket::GetText() {
    std::string text;
    GetText(text);
    return text;
}

void TPacket::GetText(std::string& text) {
    const std::size_t left = Left();
    const std::size_t tag = left == 0 ? 0 : data_[pos_];
    if (tag < PacketText || tag - 3 > left) Raise(Fault::BadText);
    // The field's last byte should be the zero; a sender that put something
    // else there still yields at most tag - 5 characters. The received body is
    // left as it came.
    const char* chars = reinterpret_cast<const char*>(data_ + pos_ + 1);
    const std::size_t room = tag - PacketText;
    const void* zero = std::memchr(chars, 0, room);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - chars) : room;
    ToUtf8(CodePage::Win1251, std::string_view(chars, length), text);
    pos_ += tag - 3;
}

std::uint8_t TPacket::NextTag() const {
    const std::size_t left = Left();
    if (left < 2) Raise(Fault::Empty);
    const std::uint8_t tag = data_[pos_];
    switch (tag) {
    case PacketLong:
        if (left < 5) Raise(Fault::BadLong);
        break;
    case PacketChar:
        break;
    case PacketWord:
        if (left < 3) Raise(Fault::BadWord);
        break;
    case PacketDouble:
        if (left < 9) Raise(Fault::BadDouble);
        break;
    case PacketMask:
        if (left < 3) Raise(Fault::BadMask);
        break;
    default:
        if (std::size_t(tag) - 3 > left) Raise(Fault::BadText);
        break;
    }
    return tag;
}

void TPacket::GetBlob(std::span<std::uint8_t> destination, std::int32_t n) {
    if (n < 0) Raise(Fault::Empty);
    const std::size_t size = static_cast<std::size_t>(n);
    // A server-sent length never decides how much of the caller's memory is written.
    if (size > destination.size()) Raise(Fault::OutOfSpace);
    const std::size_t room = pos_ < PacketWriteLimit ? PacketWriteLimit - pos_ : 0;
    if (size > room) Raise(Fault::OutOfSpace);
    // The whole blob is checked before a byte is copied: it must lie within
    // the body, and every chunk must be the 250-byte slice the writer makes.
    if (ChunkedSize(size) > Left()) Raise(Fault::Empty);
    std::size_t at = pos_;
    for (std::size_t rest = size; rest != 0;) {
        const std::size_t chunk = std::min(rest, PacketMaxText);
        if (data_[at] != chunk + PacketText) Raise(Fault::BadText);
        at += chunk + 1;
        rest -= chunk;
    }
    std::uint8_t* out = destination.data();
    for (std::size_t rest = size; rest != 0;) {
        const std::size_t chunk = std::min(rest, PacketMaxText);
        std::memcpy(out, data_ + pos_ + 1, chunk);
        out += chunk;
        pos_ += chunk + 1;
        rest -= chunk;
    }
}

// ---- TPacket: writing ----

void TPacket::PutMask(const TMask& mask) {
    // The mask as two words, each with the top bit of every non-zero byte
    // set: the loop below then visits only the bytes that travel.
    std::uint64_t words[2];
    std::memcpy(words, mask.Bytes(), sizeof words);
    std::uint64_t present[2];
    for (int w = 0; w < 2; ++w) {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        present[w] = (((words[w] & low7) + low7) | words[w]) & ~low7;
    }
    // Each present byte holds 0x80: shifted down to 1 and summed by one multiply.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::size_t count = (((present[0] >> 7) + (present[1] >> 7)) * ones) >> 56;
    Reserve(3 + count);
    std::uint8_t* field = data_ + pos_;
    Advance(3 + count);
    field[0] = PacketMask;
    std::uint8_t* next = field + 3;
    unsigned map = 0;
    for (int w = 0; w < 2; ++w) {
        for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1) {
            const int i = w * 8 + std::countr_zero(bits) / 8;  // memory order on a little-endian machine
            *next++ = mask.Byte(i);
            map |= 0x8000u >> i;
        }
    }
    const auto map16 = static_cast<std::uint16_t>(map);
    std::memcpy(field + 1, &map16, 2);
}

void TPacket::PutText(std::string_view utf8) {
    // Plain ASCII is the same in both encodings: sent without a copy.
    std::string converted;
    std::string_view text = utf8;
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        converted = FromUtf8(CodePage::Win1251, utf8);
        text = converted;
    }
    const std::size_t length = text.size();
    Reserve(length + 2);
    if (length > PacketMaxText) Raise(Fault::TooLong);
    std::uint8_t* field = data_ + pos_;
    field[0] = static_cast<std::uint8_t>(length + PacketText);
    // A zero inside the text ends it for the reader; the field keeps its
    // announced length, and what follows the zero is zeros, not leftovers.
    const void* zero = std::memchr(text.data(), 0, length);
    const std::size_t copied = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : length;
    std::memcpy(field + 1, text.data(), copied);
    std::memset(field + 1 + copied, 0, length - copied + 1);
    Advance(length + 2);
}

void TPacket::PutChunk(const void* bytes, std::size_t n) {
    Reserve(n + 1);
    if (n > PacketMaxText) Raise(Fault::TooLong);
    data_[pos_] = static_cast<std::uint8_t>(n + PacketText);
    if (n != 0) std::memcpy(data_ + pos_ + 1, bytes, n);
    Advance(n + 1);
}

void TPacket::PutBlob(const void* bytes, std::size_t n) {
    // The whole blob, long field and chunk tags included, must fit before the
    // first byte goes out, so that a refused blob leaves no half behind.
    if (n > PacketWriteLimit) Raise(Fault::OutOfSpace);
    Reserve(5 + ChunkedSize(n));
    PutLong(static_cast<std::int32_t>(n));
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t rest = n; rest != 0;) {
        const std::size_t chunk = std::min(rest, PacketMaxText);
        PutChunk(in, chunk);
        in += chunk;
        rest -= chunk;
    }
}
