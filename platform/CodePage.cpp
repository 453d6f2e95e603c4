#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::array<char32_t, 64> kWin1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// 0xB0..0xDF of DOS-866: shades and box drawing.
constexpr std::array<char32_t, 48> kDos866Box = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};

constexpr std::array<char32_t, 16> kDos866Tail = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// What the converters look up, per code page: the UTF-8 form of every byte,
// and the byte of every code point from U+0080 to U+07FF (two-byte UTF-8,
// where the Cyrillic letters lie) or of the few higher ones the page has.
struct PageTables {
    // The UTF-8 bytes of each byte (at most three: every character of these
    // pages lies below U+10000), padded to four so that one store writes them.
    std::array<std::array<char, 4>, 256> utf8{};
    std::array<std::uint8_t, 256> utf8Length{};
    std::array<std::int16_t, 0x800 - 0x80> fromTwoByte{};
    std::vector<std::pair<char32_t, std::uint8_t>> fromHigher;  // sorted by code point

    void Fill(const std::array<char32_t, 256>& page) {
        fromTwoByte.fill(-1);
        for (int b = 0; b < 256; ++b) {
            std::string form;
            AppendUtf8(form, page[b]);
            utf8Length[b] = static_cast<std::uint8_t>(form.size());
            std::copy(form.begin(), form.end(), utf8[b].begin());
            const char32_t cp = page[b];
            if (b < 0x80) continue;
            if (cp < 0x800) fromTwoByte[cp - 0x80] = static_cast<std::int16_t>(b);
            else fromHigher.emplace_back(cp, static_cast<std::uint8_t>(b));
        }
        std::sort(fromHigher.begin(), fromHigher.end());
    }
};

struct Tables {
    std::array<char32_t, 256> win1251{};
    std::array<char32_t, 256> dos866{};
    PageTables win1251Lookup, dos866Lookup;
    Tables() {
        for (int i = 0; i < 128; ++i) win1251[i] = dos866[i] = char32_t(i);
        for (int i = 0; i < 64; ++i) win1251[0x80 + i] = kWin1251High[i];
        for (int i = 0; i < 64; ++i) win1251[0xC0 + i] = char32_t(0x0410 + i);
        for (int i = 0; i < 48; ++i) dos866[0x80 + i] = char32_t(0x0410 + i);
        for (int i = 0; i < 48; ++i) dos866[0xB0 + i] = kDos866Box[i];
        for (int i = 0; i < 16; ++i) dos866[0xE0 + i] = char32_t(0x0440 + i);
        for (int i = 0; i < 16; ++i) dos866[0xF0 + i] = kDos866Tail[i];
        win1251Lookup.Fill(win1251);
        dos866Lookup.Fill(dos866);
    }
};

const Tables& AllTables() {
    static const Tables t;
    return t;
}

const PageTables& LookupOf(CodePage page) {
    const Tables& t = AllTables();
    return page == CodePage::Win1251 ? t.win1251Lookup : t.dos866Lookup;
}

int ByteOf(const PageTables& page, char32_t cp) {
    if (cp < 0x80) return int(cp);
    if (cp < 0x800) return page.fromTwoByte[cp - 0x80];
    const auto it = std::lower_bound(page.fromHigher.begin(), page.fromHigher.end(), std::make_pair(cp, std::uint8_t(0)));
    return it != page.fromHigher.end() && it->first == cp ? it->second : -1;
}

}  // namespace

const char32_t* CodePageTable(CodePage page) {
    const Tables& t = AllTables();
    return page == CodePage::Win1251 ? t.win1251.data() : t.dos866.data();
}

char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else { ++pos; return 0xFFFD; }
    if (pos + len > s.size()) { ++pos; return 0xFFFD; }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++pos; return 0xFFFD; }
    pos += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t before = pos;
        const char32_t cp = NextCodePoint(s, pos);
        // A genuine U+FFFD takes three bytes; the error marker takes one.
        if (cp == 0xFFFD && pos - before != 3) return false;
    }
    return true;
}

std::string FromUtf8(CodePage page, std::string_view utf8, bool* lossless) {
    // Every sequence, even a broken byte, gives exactly one byte: the result
    // is never longer than the input.
    std::string out(utf8.size(), '\0');
    out.resize(FromUtf8(page, utf8, out.data(), out.size(), lossless));
    return out;
}

size_t FromUtf8(CodePage page, std::string_view utf8, char* out, size_t room, bool* lossless) {
    const PageTables& lookup = LookupOf(page);
    char* o = out;
    char* const end = out + room;
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    bool all = true;
    size_t pos = 0;
    while (pos < size && o != end) {
        const unsigned b0 = in[pos];
        if (b0 < 0x80) {
            *o++ = char(b0);
            ++pos;
            continue;
        }
        int byte;
        if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < size && (in[pos + 1] & 0xC0) == 0x80) {
            // Two-byte form: the Cyrillic letters and the Latin-1 signs.
            byte = lookup.fromTwoByte[(((b0 & 0x1F) << 6) | (in[pos + 1] & 0x3F)) - 0x80];
            pos += 2;
        } else {
            const size_t before = pos;
            const char32_t cp = NextCodePoint(utf8, pos);
            byte = (cp == 0xFFFD && pos - before != 3) ? -1 : ByteOf(lookup, cp);
        }
        if (byte < 0) {
            *o++ = '?';
            all = false;
        } else {
            *o++ = char(byte);
        }
    }
    if (lossless) *lossless = all;
    return size_t(o - out);
}

void ToUtf8(CodePage page, std::string_view bytes, std::string& out) {
    // Both pages keep the bytes below 0x80 as UTF-8 does: a text of them
    // alone (codes, numbers, Latin names) is copied as it is, and the bytes
    // before the first other one are copied so.
    const std::size_t plain = PlainPrefix(bytes);
    if (plain == bytes.size()) {
        out.assign(bytes);
        return;
    }
    const PageTables& lookup = LookupOf(page);
    // Room for the longest form of every other byte and the padding of the last.
    out.assign(plain + (bytes.size() - plain) * 3 + 1, '\0');
    std::memcpy(out.data(), bytes.data(), plain);
    char* o = out.data() + plain;
    for (char c : bytes.substr(plain)) {
        const auto b = static_cast<unsigned char>(c);
        std::memcpy(o, lookup.utf8[b].data(), 4);
        o += lookup.utf8Length[b];
    }
    out.resize(size_t(o - out.data()));
}

std::string ToUtf8(CodePage page, std::string_view bytes) {
    std::string out;
    ToUtf8(page, bytes, out);
    return out;
}
