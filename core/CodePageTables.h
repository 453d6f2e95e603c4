#pragma once
// The byte table between Windows-1251 and DOS-866 that signature footers and
// the server's text files use. It is not the Unicode round trip of
// platform/CodePage: only the Russian letters move, the number sign of 866
// becomes 1251's, and 866's box-drawing bytes become plain "|", "-" and "="
// so that frames read in a 1251 window.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

//! Bytes 0-255: 1251 to 866; bytes 256-511: 866 to 1251.
using TCodePageTables = std::array<std::uint8_t, 512>;

//! Fills both halves: the identity first, then the changes.
void InitCodePageTables(TCodePageTables& table);

//! The program's table, filled once on first use.
const TCodePageTables& CodePageTables();

enum class RecodeHalf { Win1251To866, Dos866To1251 };

//! A copy of the text with every byte replaced through the given half.
std::string RecodeString(std::string_view text, RecodeHalf half);
