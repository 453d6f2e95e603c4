#pragma once
// The simulator's own reading of the trading connection's wire: frames (a
// 32-bit little-endian body length and the body) and the tagged fields of a
// body. Deliberately independent of the terminal's codec, so that a shared
// misreading shows up as a difference between the two, not as agreement.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

//! Raised for a body or frame that breaks the wire rules.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Field tags; a tag of 5 and above is a text (or a raw chunk inside a blob)
// whose length is the tag minus 5.
enum FieldTag : std::uint8_t { kTagLong = 0, kTagChar = 1, kTagWord = 2, kTagDouble = 3, kTagMask = 4, kTagText = 5 };

constexpr std::size_t kMaxText = 250;          // characters (encoded bytes) of a text field
constexpr std::size_t kChunk = 250;            // raw bytes of a full blob chunk
constexpr std::size_t kMaxBodyToClient = 160996;  // the terminal's receive buffer less the length word
constexpr std::size_t kMaxBodyFromClient = 31996;  // the terminal's 32000-byte send block less the length word

//! The 128-bit field mask; bit i is byte i/8, value 0x80 >> (i % 8).
struct Mask {
    std::array<std::uint8_t, 16> bytes{};

    bool Get(int bit) const { return bit >= 0 && bit < 128 && (bytes[bit / 8] & (0x80 >> (bit % 8))) != 0; }
    void Set(int bit) {
        if (bit < 0 || bit >= 128) throw WireError("mask bit " + std::to_string(bit) + " out of range");
        bytes[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
    bool Empty() const {
        for (auto b : bytes)
            if (b) return false;
        return true;
    }
    std::vector<int> Bits() const;
    bool operator==(const Mask&) const = default;
};

//! Writes one body field by field; texts are given in UTF-8 and leave as
//! Windows-1251 (a character the code page lacks becomes "?"). A field that
//! would take the body past what the terminal can receive is refused
//! (WireError) and nothing of it is written.
class Writer {
public:
    // The fixed-size fields are inline: every object the server streams is
    // mostly these.
    Writer& Long(std::int32_t v) { return Fixed(kTagLong, static_cast<std::uint32_t>(v), 4); }
    Writer& Char(std::uint8_t v) { return Fixed(kTagChar, v, 1); }
    Writer& Word(std::uint16_t v) { return Fixed(kTagWord, v, 2); }
    Writer& Double(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return Fixed(kTagDouble, bits, 8);
    }
    Writer& MaskField(const Mask& m);
    Writer& Text(std::string_view utf8);
    Writer& TextBytes(std::string_view cp1251);  //!< already encoded
    Writer& Blob(std::string_view bytes);
    Writer& Raw(std::string_view bytes);  //!< bytes as they are, for faults

    const std::string& Body() const { return body_; }
    //! Starts a new body, keeping the room the last one took.
    void Clear() { body_.clear(); }
    std::string Frame() const;  //!< length word and body
    std::size_t Size() const { return body_.size(); }

private:
    void Room(std::size_t n) const {
        if (body_.size() + n > kMaxBodyToClient) TooLong();
    }
    [[noreturn]] static void TooLong();
    //! A tag and its little-endian value in one append.
    Writer& Fixed(std::uint8_t tag, std::uint64_t v, int bytes) {
        Room(static_cast<std::size_t>(bytes) + 1);
        char field[9];
        field[0] = static_cast<char>(tag);
        for (int i = 0; i < bytes; ++i) field[1 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        body_.append(field, static_cast<std::size_t>(bytes) + 1);
        return *this;
    }
    std::string body_;
};

//! Reads one body field by field; every read checks the tag and the room
//! left and throws WireError without moving on a mismatch.
class Reader {
public:
    explicit Reader(std::string_view body) : body_(body) {}

    std::int32_t Long();
    std::uint8_t Char();
    std::uint16_t Word();
    double Double();
    Mask MaskField();
    std::string Text();       //!< UTF-8
    std::string TextBytes();  //!< the Windows-1251 bytes as sent
    std::string Blob();
    int NextTag() const;  //!< -1 at the end of the body

    std::size_t Left() const { return body_.size() - pos_; }
    std::size_t Pos() const { return pos_; }
    bool AtEnd() const { return pos_ >= body_.size(); }

private:
    [[noreturn]] void Fail(const char* what) const;
    void Need(std::uint8_t tag, std::size_t size, const char* what) const;

    std::string_view body_;
    std::size_t pos_ = 0;
};

//! Cuts a byte stream into frame bodies by their length words.
class FrameSplitter {
public:
    explicit FrameSplitter(std::size_t maxBody) : maxBody_(maxBody) {}

    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    //! The next whole body, or false when more bytes are needed. A length
    //! word of 0 or above the limit throws WireError (the stream cannot be
    //! resynchronised after it).
    bool Next(std::string& body);
    std::size_t Buffered() const { return buffer_.size() - start_; }

private:
    std::size_t maxBody_;
    std::string buffer_;
    std::size_t start_ = 0;
};

//! A frame (length word and body) of the given body.
std::string MakeFrame(std::string_view body);
//! The 4 little-endian bytes of a 32-bit value.
std::string LengthWord(std::uint32_t n);

//! UTF-8 to Windows-1251 and back.
std::string ToCp1251(std::string_view utf8);
std::string FromCp1251(std::string_view bytes);

}  // namespace sim
