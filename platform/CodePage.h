#pragma once
// The two single-byte code pages that bytes leaving the process use:
// Windows-1251 for protocol texts, trade-library records and grid exports,
// DOS-866 for documents and signature footers. Inside the program every text
// is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum class CodePage { Win1251, Dos866 };

//! Unicode code point of each byte of the code page.
const char32_t* CodePageTable(CodePage page);

//! UTF-8 to the code page; a character the page lacks (or a broken UTF-8
//! sequence) becomes "?". `lossless` (when given) tells whether none did.
std::string FromUtf8(CodePage page, std::string_view utf8, bool* lossless = nullptr);
//! The same into `out`, at most `room` bytes: a longer text is cut there, as
//! the whole converted text would be, without converting the rest or
//! allocating. Answers the bytes written; `lossless` tells of those.
size_t FromUtf8(CodePage page, std::string_view utf8, char* out, size_t room, bool* lossless = nullptr);

//! Code-page bytes to UTF-8; every byte has a character.
std::string ToUtf8(CodePage page, std::string_view bytes);
//! The same into `out`, which keeps its room: a text read into a string
//! that held one before allocates nothing while it fits.
void ToUtf8(CodePage page, std::string_view bytes, std::string& out);

//! How many bytes at the start are below 0x80, the same in both pages and in
//! UTF-8; looked at a word at a time. Inline: every text read or written
//! passes here.
inline std::size_t PlainPrefix(std::string_view bytes) {
    std::size_t plain = 0;
    for (std::uint64_t word; plain + 8 <= bytes.size(); plain += 8) {
        std::memcpy(&word, bytes.data() + plain, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) < 0x80) ++plain;
    return plain;
}

//! True when the bytes are well-formed UTF-8 (no overlong forms or surrogates).
bool IsValidUtf8(std::string_view bytes);

//! Decodes one code point at `pos` and advances it; broken input yields
//! U+FFFD and advances by one byte.
char32_t NextCodePoint(std::string_view utf8, size_t& pos);

//! Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
