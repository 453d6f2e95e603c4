/*
 * Recodes single bytes through one 512-entry table, its first half for one direction and its
 * second for the other. BuildTables makes it; RecodeString picks a half by offset and replaces
 * byte for byte, so length never changes.
 */
#include "core/CodePageTables.h"

namespace {

constexpr int kSecondHalf = 256;

// Order matters: the identity goes in first, and later writes replace it.
constexpr TCodePageTables BuildTables() {
    TCodePageTables t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = static_cast<std::uint8_t>(b);
        t[kSecondHalf + b] = static_cast<std::uint8_t>(b);
    }
    // А..п (1251 C0..EF) are 866 80..AF, р..я (1251 F0..FF) are 866 E0..EF.
    for (int b = 0xC0; b <= 0xEF; ++b) {
        // For example, 0xC0 gives 0x80 here, and entry 256 + 0x80 gives 0xC0 back.
        t[b] = static_cast<std::uint8_t>(b - 0x40);
        t[kSecondHalf + b - 0x40] = static_cast<std::uint8_t>(b);
    }
    for (int b = 0xF0; b <= 0xFF; ++b) {
        t[b] = static_cast<std::uint8_t>(b - 0x10);
        t[kSecondHalf + b - 0x10] = static_cast<std::uint8_t>(b);
    }
    t[0xA8] = 0xF0;  // Ё
    t[0xB8] = 0xF1;  // ё
    t[kSecondHalf + 0xF0] = 0xA8;
    t[kSecondHalf + 0xF1] = 0xB8;
    t[kSecondHalf + 0xFC] = 0xB9;  // the number sign
    t[kSecondHalf + 0xC4] = '-';
    t[kSecondHalf + 0xCD] = '=';
    constexpr std::uint8_t vertical[] = {0xB3, 0xB4, 0xB5, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBE, 0xBF, 0xC0,
                                         0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCE,
                                         0xCF, 0xD0, 0xD1, 0xD2, 0xD4, 0xD5, 0xD8, 0xD9, 0xDA};
    // One-way: many frame bytes share '|', so the original cannot be recovered.
    for (std::uint8_t b : vertical) t[kSecondHalf + b] = '|';
    return t;
}

// Computed at compile time, hence ready before any static initializer runs.
constexpr TCodePageTables kTables = BuildTables();

}  // namespace

void InitCodePageTables(TCodePageTables& table) { table = BuildTables(); }

const TCodePageTables& CodePageTables() { return kTables; }

std::string RecodeString(std::string_view text, RecodeHalf half) {
    const std::uint8_t* map = kTables.data() + (half == RecodeHalf::Dos866To1251 ? kSecondHalf : 0);
    std::string out(text);
    // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes where char is
    // signed.
    for (char& c : out) c = static_cast<char>(map[static_cast<std::uint8_t>(c)]);
    return out;
}
