/*
 * LoadFrames turns each line of the file into a Frame: a name, a mode, a list of operations, the
 * expected body and perhaps an expected error. CheckEncode and CheckDecode replay the operations
 * on a TPacket through Write and Read, and answer an empty string on a match or a text naming the
 * first difference. A malformed file raises an exception instead, with the line number. The checks
 * do not look at Frame::mode, so the caller picks the one to run. An expected error belongs to the
 * last operation; an earlier one that raises is a mismatch.
 */
#pragma once
// Reader of the golden codec vectors (frames.txt, whose head describes the
// format) and the two ways of running one: writing its operations with the
// codec and comparing the body, reading its body and comparing the values.
// Header-only, so that every test program (the simulator's too) can use it.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/Exceptions.h"
#include "core/Mask.h"
#include "core/Packet.h"

namespace golden {

enum class Mode { Both, Encode, Decode };
// Chunk can only be written and Tag only read: Read and Write throw std::logic_error for the wrong
// one, which the checks report as a mismatch.
enum class OpKind { Long, Word, Char, Double, Text, Mask, Blob, Chunk, Tag };

// `kind` tells which one of the other members holds the value; the rest keep their defaults.
struct Op {
    OpKind kind{};
    std::int64_t number = 0;          // long, word, char, tag
    double real = 0;                  // double
    std::string text;                 // text, UTF-8
    std::vector<int> bits;            // mask
    std::vector<std::uint8_t> bytes;  // blob, chunk
};

struct Frame {
    std::string name;
    Mode mode = Mode::Both;
    std::vector<Op> ops;
    std::vector<std::uint8_t> body;
    std::string errorClass;  // empty when every operation succeeds
    std::string errorText;
    // Counted from 1 in the file, comments and blank lines included.
    int line = 0;
};

//! How test output names a vector.
inline void PrintTo(const Frame& f, std::ostream* os) { *os << f.name << " (line " << f.line << ")"; }

namespace detail {

// Being noreturn, it lets the parsers use it as the last branch of a choice without a return after
// it.
[[noreturn]] inline void Fail(int line, const std::string& what) {
    throw std::runtime_error("frames.txt line " + std::to_string(line) + ": " + what);
}

// Reads decimal or 0x hex, with the minus taken off first so that it may stand before the prefix:
// "-0x10" gives -16. The whole of `s` must be used up, so an empty string, "12a" or a bare "0x"
// fails, and so does a magnitude that does not fit in 64 signed bits.
inline std::int64_t Integer(std::string_view s, int line) {
    int base = 10;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size()) Fail(line, "bad number '" + std::string(s) + "'");
    return negative ? -v : v;
}

// Tokens "hh" or "hh*N", separated by `separator`; "-" is nothing.
inline std::vector<std::uint8_t> Bytes(std::string_view s, char separator, int line) {
    std::vector<std::uint8_t> out;
    if (s == "-") return out;
    while (!s.empty()) {
        const size_t cut = s.find(separator);
        std::string_view token = s.substr(0, cut);
        s = cut == std::string_view::npos ? std::string_view() : s.substr(cut + 1);
        // Doubled or trailing separators give empty tokens, which add nothing.
        if (token.empty()) continue;
        std::int64_t count = 1;
        if (const size_t star = token.find('*'); star != std::string_view::npos) {
            // The count is read before the token is cut down to its hex digits. With ',' as
            // separator "00*3,ff" gives 00 00 00 ff.
            count = Integer(token.substr(star + 1), line);
            token = token.substr(0, star);
        }
        unsigned byte = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), byte, 16);
        // The length test refuses "f" and "fff", which from_chars would read. A count of 0 is
        // allowed and adds nothing; a negative one would become a huge size in the cast below.
        if (ec != std::errc() || end != token.data() + token.size() || token.size() != 2 || count < 0)
            Fail(line, "bad byte token '" + std::string(token) + "'");
        out.insert(out.end(), static_cast<size_t>(count), static_cast<std::uint8_t>(byte));
    }
    return out;
}

// Reads single bits and inclusive ranges: "{1,4-6}" gives 1, 4, 5, 6 and "{}" gives none. A dash
// is taken as the range sign, so a negative bit fails as a bad number, and a range running
// backwards adds nothing.
inline std::vector<int> Bits(std::string_view s, int line) {
    if (s.size() < 2 || s.front() != '{' || s.back() != '}') Fail(line, "a mask is written {...}");
    s = s.substr(1, s.size() - 2);
    std::vector<int> bits;
    while (!s.empty()) {
        const size_t cut = s.find(',');
        const std::string_view item = s.substr(0, cut);
        s = cut == std::string_view::npos ? std::string_view() : s.substr(cut + 1);
        const size_t dash = item.find('-');
        const auto first = Integer(item.substr(0, dash), line);
        const auto last = dash == std::string_view::npos ? first : Integer(item.substr(dash + 1), line);
        for (auto b = first; b <= last; ++b) bits.push_back(static_cast<int>(b));
    }
    return bits;
}

// A quoted text with escapes, optionally repeated: "ab"*3. Moves `at` past it.
inline std::string Quoted(std::string_view s, size_t& at, int line) {
    std::string once;
    // `at` stands on the opening quote.
    size_t i = at + 1;
    for (;; ++i) {
        if (i >= s.size()) Fail(line, "unterminated text");
        const char c = s[i];
        if (c == '"') break;
        if (c != '\\') {
            once += c;
            continue;
        }
        // Steps onto the character after the backslash. \0 is a zero byte, \xhh a byte in hex, and
        // any other character stands for itself, which is how a quote or a backslash is written
        // inside a text.
        if (++i >= s.size()) Fail(line, "bad escape");
        if (s[i] == '0') {
            once += '\0';
        } else if (s[i] == 'x') {
            if (i + 2 >= s.size()) Fail(line, "bad escape");
            once += static_cast<char>(Bytes(s.substr(i + 1, 2), ' ', line).at(0));
            i += 2;
        } else {
            once += s[i];
        }
    }
    ++i;
    std::int64_t times = 1;
    if (i < s.size() && s[i] == '*') {
        // The count runs to the next blank or the end of the column; when find gives npos, min
        // turns it into the size. A count of 0 gives an empty text.
        const size_t end = std::min(s.find(' ', i), s.size());
        times = Integer(s.substr(i + 1, end - i - 1), line);
        i = end;
    }
    at = i;
    std::string text;
    for (std::int64_t k = 0; k < times; ++k) text += once;
    return text;
}

// Splits a column such as long=5 text="a b"*2 into a Long of 5 and a Text of "a ba b". Blanks
// separate operations, and `i` moves past each one as it is read.
inline std::vector<Op> Ops(std::string_view s, int line) {
    std::vector<Op> ops;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        const size_t eq = s.find('=', i);
        if (eq == std::string_view::npos) Fail(line, "an operation is kind=value");
        const std::string_view kind = s.substr(i, eq - i);
        Op op;
        i = eq + 1;
        // A text is handled ahead of the other kinds because its value may contain blanks, so only
        // Quoted can tell where it ends.
        if (kind == "text") {
            if (i >= s.size() || s[i] != '"') Fail(line, "a text is quoted");
            op.kind = OpKind::Text;
            op.text = Quoted(s, i, line);
            ops.push_back(std::move(op));
            continue;
        }
        const size_t end = std::min(s.find(' ', i), s.size());
        const std::string_view value = s.substr(i, end - i);
        i = end;
        if (kind == "long") op.kind = OpKind::Long;
        else if (kind == "word") op.kind = OpKind::Word;
        else if (kind == "char") op.kind = OpKind::Char;
        else if (kind == "tag") op.kind = OpKind::Tag;
        else if (kind == "double") op.kind = OpKind::Double;
        else if (kind == "mask") op.kind = OpKind::Mask;
        else if (kind == "blob") op.kind = OpKind::Blob;
        else if (kind == "chunk") op.kind = OpKind::Chunk;
        else Fail(line, "unknown operation '" + std::string(kind) + "'");
        switch (op.kind) {
        case OpKind::Double: {
            // from_chars reads "inf" but not a leading "+"; the C locale is not involved.
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), op.real);
            if (ec != std::errc() || p != value.data() + value.size()) Fail(line, "bad double");
            break;
        }
        case OpKind::Mask: op.bits = Bits(value, line); break;
        case OpKind::Blob:
        case OpKind::Chunk: op.bytes = Bytes(value, ',', line); break;
        // Long, word, char and tag share `number`. Its range is not checked here; Write narrows it
        // to the width of the field.
        default: op.number = Integer(value, line); break;
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

}  // namespace detail

//! Every vector of the file; a malformed line raises std::runtime_error.
inline std::vector<Frame> LoadFrames(const std::string& path) {
    // Opened as binary, so that the bytes of a line arrive unchanged; a carriage return before the
    // line end would stay in the last column.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<Frame> frames;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string_view> cols;
        // The columns are views into `text` and hold only until the next getline; what the frame
        // keeps is copied or parsed out of them in this pass. An empty column still counts as one.
        for (std::string_view rest = text;;) {
            const size_t tab = rest.find('\t');
            cols.push_back(rest.substr(0, tab));
            if (tab == std::string_view::npos) break;
            rest = rest.substr(tab + 1);
        }
        if (cols.size() != 4 && cols.size() != 5) detail::Fail(line, "expected 4 or 5 columns");
        Frame f;
        f.line = line;
        f.name = cols[0];
        if (cols[1] == "both") f.mode = Mode::Both;
        else if (cols[1] == "encode") f.mode = Mode::Encode;
        else if (cols[1] == "decode") f.mode = Mode::Decode;
        else detail::Fail(line, "unknown mode");
        f.ops = detail::Ops(cols[2], line);
        // At least one operation is needed, since an expected error is tied to the last one.
        if (f.ops.empty()) detail::Fail(line, "no operations");
        f.body = detail::Bytes(cols[3], ' ', line);
        if (cols.size() == 5) {
            // Split at the first ": ", so the message itself may contain another.
            const size_t colon = cols[4].find(": ");
            if (colon == std::string_view::npos) detail::Fail(line, "an error is 'Class: message'");
            f.errorClass = cols[4].substr(0, colon);
            f.errorText = cols[4].substr(colon + 2);
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

//! The mask holding an operation's bits.
inline TMask MaskOf(const Op& op) {
    TMask mask;
    for (int b : op.bits) {
        // Set works on the current position, so each bit is positioned first. Afterwards the
        // position goes back to 0, whatever the last bit was.
        mask.SetPos(b);
        mask.Set();
    }
    mask.SetPos(0);
    return mask;
}

//! The exact class of one of the program's exceptions, by name.
inline std::string ClassName(const std::exception& e) {
// typeid on the reference gives the dynamic type, and the comparison is exact: a derived class
// does not pass for its base, so the order of the list does not matter. A class not listed falls
// through to the name the compiler gives it.
#define ZARQ_GOLDEN_CLASS(C) \
    if (typeid(e) == typeid(C)) return #C;
    ZARQ_GOLDEN_CLASS(Exception)
    ZARQ_GOLDEN_CLASS(EPacket)
    ZARQ_GOLDEN_CLASS(EPacketBadBody)
    ZARQ_GOLDEN_CLASS(EPacketBadChar)
    ZARQ_GOLDEN_CLASS(EPacketBadWord)
    ZARQ_GOLDEN_CLASS(EPacketBadLong)
    ZARQ_GOLDEN_CLASS(EPacketBadDouble)
    ZARQ_GOLDEN_CLASS(EPacketBadMask)
    ZARQ_GOLDEN_CLASS(EPacketBadText)
    ZARQ_GOLDEN_CLASS(EPacketTextVeryLong)
    ZARQ_GOLDEN_CLASS(EPacketOutOfSpace)
    ZARQ_GOLDEN_CLASS(EPacketEmpty)
    ZARQ_GOLDEN_CLASS(EMaskWrongBit)
#undef ZARQ_GOLDEN_CLASS
    return typeid(e).name();
}

// Numbers are cut to the width of their field, so word=65537 writes 1. What the packet raises
// passes through to CheckEncode.
inline void Write(TPacket& packet, const Op& op) {
    switch (op.kind) {
    case OpKind::Long: packet.PutLong(static_cast<std::int32_t>(op.number)); break;
    case OpKind::Word: packet.PutWord(static_cast<std::uint16_t>(op.number)); break;
    case OpKind::Char: packet.PutChar(static_cast<char>(op.number)); break;
    case OpKind::Double: packet.PutDouble(op.real); break;
    case OpKind::Text: packet.PutText(op.text); break;
    case OpKind::Mask: packet.PutMask(MaskOf(op)); break;
    case OpKind::Blob: packet.PutBlob(op.bytes.data(), op.bytes.size()); break;
    case OpKind::Chunk: packet.PutChunk(op.bytes.data(), op.bytes.size()); break;
    case OpKind::Tag: throw std::logic_error("tag is a reading operation");
    }
}

//! Reads one operation's field(s); answers what differs from the expected
//! value, or nothing. `mark` is set to the position from which a failure
//! must leave the packet unchanged.
inline std::string Read(TPacket& packet, const Op& op, std::size_t& mark) {
    auto differs = [](const std::string& got, const std::string& want) {
        return "read " + got + ", expected " + want;
    };
    // Taken before anything is read, so a failure in a field of one part must leave the packet
    // here.
    mark = packet.Position();
    switch (op.kind) {
    case OpKind::Long: {
        const auto v = packet.GetLong();
        return v == op.number ? "" : differs(std::to_string(v), std::to_string(op.number));
    }
    case OpKind::Word: {
        const auto v = packet.GetWord();
        return v == op.number ? "" : differs(std::to_string(v), std::to_string(op.number));
    }
    case OpKind::Char: {
        // Both sides are compared as unsigned bytes, so char=-1 and char=255 in the file expect
        // the same byte.
        const auto v = static_cast<std::uint8_t>(packet.GetChar());
        const auto want = static_cast<std::uint8_t>(op.number);
        return v == want ? "" : differs(std::to_string(v), std::to_string(want));
    }
    case OpKind::Tag: {
        const auto v = packet.NextTag();
        return v == op.number ? "" : differs("tag " + std::to_string(v), std::to_string(op.number));
    }
    case OpKind::Double: {
        const double v = packet.GetDouble();
        // Comparing bits instead of values tells -0.0 from 0.0 and lets a NaN match a NaN with the
        // same bits.
        return std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(op.real) ? "" : differs(std::to_string(v), std::to_string(op.real));
    }
    case OpKind::Text: {
        const std::string v = packet.GetText();
        return v == op.text ? "" : differs('"' + v + '"', '"' + op.text + '"');
    }
    case OpKind::Mask: {
        TMask got;
        packet.GetMask(got);
        return got == MaskOf(op) ? "" : "mask differs";
    }
    case OpKind::Blob: {
        // A blob is read as two fields, a long with the length and then the bytes. The length is
        // compared first, so `got` has exactly the size that GetBlob is asked for.
        const auto n = packet.GetLong();
        if (n != static_cast<std::int64_t>(op.bytes.size()))
            return differs("blob length " + std::to_string(n), std::to_string(op.bytes.size()));
        // The length has been read successfully by now, so if the bytes fail, the packet must stay
        // just after the length, not before it.
        mark = packet.Position();
        std::vector<std::uint8_t> got(op.bytes.size());
        packet.GetBlob(got, n);
        return got == op.bytes ? "" : "blob bytes differ";
    }
    case OpKind::Chunk: throw std::logic_error("chunk is a writing operation");
    }
    return "unknown operation";
}

//! Whether an exception is the one the frame expects; answers the mismatch or nothing.
inline std::string ExpectedError(const Frame& f, const std::exception& e) {
    // The class and the full message must both match. An empty errorClass means that no error was
    // expected, so whatever was raised is reported.
    const std::string cls = ClassName(e);
    if (f.errorClass.empty()) return "unexpected " + cls + ": " + e.what();
    if (cls != f.errorClass || f.errorText != e.what())
        return "raised " + cls + ": " + e.what() + ", expected " + f.errorClass + ": " + f.errorText;
    return "";
}

//! Writes the frame's operations into a fresh block and compares with its
//! body (and its error); answers the first difference, or nothing.
inline std::string CheckEncode(const Frame& f) {
    TData block;
    TPacket packet;
    // The packet writes into `block`, which is read back directly once the operations are done.
    packet.SetBody(&block);
    for (size_t i = 0; i < f.ops.size(); ++i) {
        try {
            Write(packet, f.ops[i]);
        } catch (const std::exception& e) {
            // Only the last operation may raise; an earlier failure is a mismatch even if its
            // class is the expected one.
            if (i + 1 != f.ops.size()) return "operation " + std::to_string(i) + ": " + ClassName(e);
            if (auto m = ExpectedError(f, e); !m.empty()) return m;
            // Leaves the loop but not the check: the body is still compared, so for a frame with
            // an error the body column holds what the block must contain after the failed write.
            break;
        }
        if (i + 1 == f.ops.size() && !f.errorClass.empty()) return "no " + f.errorClass + " raised";
    }
    const std::vector<std::uint8_t> got(block.Body(), block.Body() + block.BodyLength());
    if (got != f.body) return "body differs: " + std::to_string(got.size()) + " bytes written";
    // Writing must leave the position at the end of what was written.
    if (packet.Position() != got.size()) return "position is not the body length";
    return "";
}

//! Reads the frame's body with its operations; answers the first difference,
//! or nothing.
inline std::string CheckDecode(const Frame& f) {
    // The packet reads from a block of its own, and f.body stays as the reference for the tests
    // below that nothing was changed.
    TData block = TData::FromBody(f.body.data(), f.body.size());
    TPacket packet;
    packet.SetBody(&block);
    for (size_t i = 0; i < f.ops.size(); ++i) {
        std::size_t mark = 0;
        try {
            // Read answers a wrong value as text, while a failure of the packet arrives as an
            // exception, so the two are told apart here.
            if (auto m = Read(packet, f.ops[i], mark); !m.empty()) return "operation " + std::to_string(i) + ": " + m;
        } catch (const std::exception& e) {
            if (i + 1 != f.ops.size()) return "operation " + std::to_string(i) + ": " + ClassName(e) + ": " + e.what();
            if (auto m = ExpectedError(f, e); !m.empty()) return m;
            // A failed read must have no effect: the position is back at the mark and the body is
            // as it was. The check ends there, without asking whether bytes are left.
            if (packet.Position() != mark) return "a failed read moved the position";
            if (!std::equal(f.body.begin(), f.body.end(), block.Body())) return "a failed read changed the body";
            return "";
        }
    }
    // Reached only when every operation succeeded, so an expected error did not come.
    if (!f.errorClass.empty()) return "no " + f.errorClass + " raised";
    // The operations must account for the whole body; a frame that stops short of its end does not
    // pass.
    if (packet.Left() != 0) return std::to_string(packet.Left()) + " bytes left unread";
    if (!std::equal(f.body.begin(), f.body.end(), block.Body())) return "reading changed the body";
    return "";
}

//! Bytes as hex pairs with a blank between, as the body column writes them.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        // High half first, and always two digits: 0x0a gives "0a".
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace golden
