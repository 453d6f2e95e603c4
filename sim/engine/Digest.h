#pragma once
// The password digest that stands for a password in the login exchange: a
// CRC-32 register (IEEE 802.3, reflected) fed the password 1024 times, then
// the 1024 intermediate words twice over. The simulator computes it itself
// rather than borrowing the terminal's helper.
#include <cstdint>
#include <string_view>

namespace sim {

struct Digest {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const Digest&) const = default;
};

//! CRC-32 of a byte string (register all ones, complemented at the end).
std::uint32_t Crc32Of(std::string_view bytes);

//! The digest of a password given as its Windows-1251 bytes.
Digest PasswordDigestOf(std::string_view cp1251);

}  // namespace sim
