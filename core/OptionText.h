#pragma once
// How field descriptors turn the texts of dialog edits into numbers and cut
// the texts they send. The conversions never depend on the locale: the same
// edit text must give the same value under a Russian or an English desktop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Exceptions.h"
#include "core/Numbers.h"

//! A text that is not an integer, raised by StrToInt.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

//! An integer edit that must hold a number, read as the Delphi integer
//! conversion reads it: leading blanks, an optional sign, then decimal digits
//! within the 32-bit range, or hexadecimal digits after "$", "x" or "0x"
//! (up to 32 bits, so "$FFFFFFFF" is -1). Anything else (an empty text, a
//! trailing blank or any other trailing character) raises EConvertError
//! "'text' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

//! The first n characters (not bytes) of a UTF-8 text; the codec sends each
//! character as one Windows-1251 byte, so this is also the wire length.
std::string FirstChars(std::string_view text, std::size_t n);
