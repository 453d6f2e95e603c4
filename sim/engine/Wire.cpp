/*
 * Writes and reads message bodies made of tagged fields, and cuts a byte stream into frames of a
 * four-byte length and a body. The Writer methods append to body_, and the Reader methods walk a
 * body with pos_, testing tag and size before they move on. A field that does not parse leaves
 * pos_ at its start and throws WireError. FrameSplitter keeps its unread bytes in buffer_ from
 * start_ on, and each successful Next hands out one body.
 */
#include "sim/engine/Wire.h"

#include <cstring>

#include "platform/CodePage.h"

namespace sim {

namespace {

// Lowest byte first whatever the host's order: 0x1234 in two bytes becomes 34 12.
void PutLe(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool IsAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

// The inner cast to an unsigned byte matters where char is signed: a byte of 0x80 or more would
// otherwise fill the higher bits with ones. There is no range check, so callers test the length
// first.
std::uint64_t GetLe(std::string_view s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::vector<int> Mask::Bits() const {
    std::vector<int> out;
    for (int i = 0; i < 128; ++i)
        if (Get(i)) out.push_back(i);
    return out;
}

std::string LengthWord(std::uint32_t n) {
    std::string s;
    PutLe(s, n, 4);
    return s;
}

// The length counts the body alone, not its own four bytes. An empty body gives length 0, which
// FrameSplitter::Next refuses.
std::string MakeFrame(std::string_view body) {
    std::string s = LengthWord(static_cast<std::uint32_t>(body.size()));
    s.append(body);
    return s;
}

std::string ToCp1251(std::string_view utf8) { return FromUtf8(CodePage::Win1251, utf8); }
std::string FromCp1251(std::string_view bytes) { return ToUtf8(CodePage::Win1251, bytes); }

// ---- Writer

void Writer::TooLong() {
    throw WireError("a body over " + std::to_string(kMaxBodyToClient) + " bytes cannot be received");
}

Writer& Writer::MaskField(const Mask& m) {
    std::uint16_t map = 0;
    std::string present;
    for (int i = 0; i < 16; ++i) {
        if (m.bytes[i]) {
            // The highest map bit stands for byte 0. With only bytes 0 and 2 non-zero the map is
            // 0x8000 | 0x2000 = 0xA000, and two bytes follow it.
            map |= static_cast<std::uint16_t>(0x8000 >> i);
            present.push_back(static_cast<char>(m.bytes[i]));
        }
    }
    // With fewer than two non-zero bytes the field is shorter than the five bytes
    // Reader::MaskField wants, so something must follow it in the body.
    Room(3 + present.size());
    body_.push_back(static_cast<char>(kTagMask));
    PutLe(body_, map, 2);
    body_.append(present);
    return *this;
}

Writer& Writer::Text(std::string_view utf8) {
    // Plain ASCII is the same in both encodings; only the rest needs the
    // code page (and a copy).
    return IsAscii(utf8) ? TextBytes(utf8) : TextBytes(ToCp1251(utf8));
}

Writer& Writer::TextBytes(std::string_view cp1251) {
    Room(cp1251.size() + 2);
    // The limit counts code page bytes: 200 Cyrillic letters are 400 bytes in UTF-8 but fit here.
    if (cp1251.size() > kMaxText) throw WireError("text of " + std::to_string(cp1251.size()) + " bytes is longer than 250");
    // A zero byte ends the text for the reader; what follows it is sent as
    // zeros, and the field keeps its length.
    const std::size_t chars = std::min(cp1251.size(), cp1251.find('\0'));
    // For "ab", a zero byte and "cd" the size is 5: the tag, two characters and 5 - 2 + 1 = 4
    // zeros make the seven bytes asked of Room.
    body_.push_back(static_cast<char>(cp1251.size() + kTagText));
    body_.append(cp1251.substr(0, chars));
    body_.append(cp1251.size() - chars + 1, '\0');
    return *this;
}

Writer& Writer::Blob(std::string_view bytes) {
    // The whole blob fits, or nothing of it is written.
    Room(5 + bytes.size() + (bytes.size() + kChunk - 1) / kChunk);
    // The sum above is 5 for this length, the bytes themselves and one tag per chunk, rounded up:
    // kChunk + 1 bytes need two tags. Unlike text, a chunk has no closing zero.
    Long(static_cast<std::int32_t>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        body_.push_back(static_cast<char>(n + kTagText));
        body_.append(bytes.substr(at, n));
    }
    return *this;
}

Writer& Writer::Raw(std::string_view bytes) {
    Room(bytes.size());
    body_.append(bytes);
    return *this;
}

std::string Writer::Frame() const { return MakeFrame(body_); }

// ---- Reader

void Reader::Fail(const char* what) const {
    throw WireError(std::string(what) + " expected at byte " + std::to_string(pos_));
}

void Reader::Need(std::uint8_t tag, std::size_t size, const char* what) const {
    // The size is tested first, so body_ is not read past its end.
    if (Left() < size || static_cast<std::uint8_t>(body_[pos_]) != tag) Fail(what);
}

std::int32_t Reader::Long() {
    Need(kTagLong, 5, "long");
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(body_, pos_ + 1, 4)));
    pos_ += 5;
    return v;
}

std::uint8_t Reader::Char() {
    Need(kTagChar, 2, "char");
    const auto v = static_cast<std::uint8_t>(body_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint16_t Reader::Word() {
    Need(kTagWord, 3, "word");
    const auto v = static_cast<std::uint16_t>(GetLe(body_, pos_ + 1, 2));
    pos_ += 3;
    return v;
}

double Reader::Double() {
    Need(kTagDouble, 9, "double");
    const std::uint64_t bits = GetLe(body_, pos_ + 1, 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    pos_ += 9;
    return v;
}

Mask Reader::MaskField() {
    // The terminal's reader wants at least 5 bytes left for a mask field,
    // whatever its map says; a body that ends in a shorter one is refused
    // there, so it is refused here too.
    Need(kTagMask, 5, "mask");
    const auto map = static_cast<std::uint16_t>(GetLe(body_, pos_ + 1, 2));
    std::size_t at = pos_ + 3;
    Mask m;
    for (int i = 0; i < 16; ++i) {
        if (map & (0x8000 >> i)) {
            // The map can announce more bytes than the body holds. pos_ has not moved yet, so the
            // error names the start of the field.
            if (at >= body_.size()) Fail("mask");
            m.bytes[i] = static_cast<std::uint8_t>(body_[at++]);
        }
    }
    pos_ = at;
    return m;
}

std::string Reader::TextBytes() {
    if (AtEnd()) Fail("text");
    const std::size_t tag = static_cast<std::uint8_t>(body_[pos_]);
    // tag - 3 is the size of the whole field with its tag and closing zero. Testing the tag first
    // keeps the unsigned tag - kTagText below from wrapping.
    if (tag < kTagText || Left() < tag - 3) Fail("text");
    // The last byte of the field is its zero; characters end there at the
    // latest, or at an earlier zero byte.
    std::string_view chars = body_.substr(pos_ + 1, tag - kTagText);
    chars = chars.substr(0, chars.find('\0'));
    pos_ += tag - 3;
    return std::string(chars);
}

std::string Reader::Text() { return FromCp1251(TextBytes()); }

std::string Reader::Blob() {
    const std::size_t start = pos_;
    // Long moves pos_ past the length, so each failure below puts it back to start before
    // throwing.
    const std::int32_t n = Long();
    if (n < 0) {
        pos_ = start;
        Fail("blob length");
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    while (out.size() < static_cast<std::size_t>(n)) {
        const std::size_t want = std::min(kChunk, static_cast<std::size_t>(n) - out.size());
        // Chunks must be cut just as Writer::Blob cuts them: 2 * kChunk + 3 bytes come as two full
        // chunks and one of 3. Any other split is refused.
        if (Left() < want + 1 || static_cast<std::uint8_t>(body_[pos_]) != want + kTagText) {
            pos_ = start;
            Fail("blob chunk");
        }
        out.append(body_.substr(pos_ + 1, want));
        pos_ += want + 1;
    }
    return out;
}

// Looks without moving. The -1 at the end cannot be mistaken for a tag, as those are 0 to 255.
int Reader::NextTag() const { return AtEnd() ? -1 : static_cast<std::uint8_t>(body_[pos_]); }

// ---- FrameSplitter

bool FrameSplitter::Next(std::string& body) {
    if (Buffered() < 4) return false;
    const auto n = static_cast<std::uint32_t>(GetLe(buffer_, start_, 4));
    // Checked before waiting for the body, so an oversized length is refused at once. start_ stays
    // put, and a further call would throw again.
    if (n == 0 || n > maxBody_) throw WireError("frame length " + std::to_string(n) + " outside 1.." + std::to_string(maxBody_));
    if (Buffered() < 4 + static_cast<std::size_t>(n)) return false;
    body.assign(buffer_, start_ + 4, n);
    start_ += 4 + n;
    // Move the rest down only now and then, not once per frame.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return true;
}

}  // namespace sim
