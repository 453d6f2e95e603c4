#include "sim/engine/Digest.h"

#include <array>
#include <vector>

namespace sim {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

void Feed(std::uint32_t& reg, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ kTable[(reg ^ p[i]) & 0xFF];
}

// Feeding a fixed block of bytes is an affine map of the register: the
// register fed zeros (a linear map, kept as its 32 columns) xor the block
// fed from a zero register. Applying the map 1024 times costs 1024 small
// products instead of feeding 4 MB byte by byte.
struct BlockMap {
    std::array<std::uint32_t, 32> columns{};
    std::uint32_t constant = 0;

    BlockMap(const unsigned char* p, std::size_t n) {
        const std::vector<unsigned char> zeros(n, 0);
        for (int bit = 0; bit < 32; ++bit) {
            std::uint32_t reg = 1u << bit;
            Feed(reg, zeros.data(), n);
            columns[bit] = reg;
        }
        Feed(constant, p, n);
    }
    std::uint32_t operator()(std::uint32_t reg) const {
        std::uint32_t out = constant;
        for (int bit = 0; reg; ++bit, reg >>= 1)
            if (reg & 1) out ^= columns[bit];
        return out;
    }
};

}  // namespace

std::uint32_t Crc32Of(std::string_view bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    Feed(reg, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ~reg;
}

Digest PasswordDigestOf(std::string_view cp1251) {
    // The password counts up to its first zero byte, as a C string would.
    cp1251 = cp1251.substr(0, cp1251.find('\0'));
    std::uint32_t reg = 0xFFFFFFFFu;
    std::vector<unsigned char> words(4096);
    for (int i = 0; i < 1024; ++i) {
        Feed(reg, reinterpret_cast<const unsigned char*>(cp1251.data()), cp1251.size());
        const std::uint32_t w = ~reg;
        for (int b = 0; b < 4; ++b) words[4 * i + b] = static_cast<unsigned char>(w >> (8 * b));
    }
    const BlockMap feedWords(words.data(), words.size());
    Digest d;
    for (int i = 0; i < 1024; ++i) reg = feedWords(reg);
    d.first = ~reg;
    for (int i = 0; i < 1024; ++i) reg = feedWords(reg);
    d.second = ~reg;
    return d;
}

}  // namespace sim
