#pragma once
// The positions file: for each trade account (by its code), the new incoming
// values of its money positions and of its positions in instruments, as XML
//
//   <Root><Account><Code>..</Code>
//           <Instrument><Name>..</Name><InPosition>..</InPosition></Instrument>
//   </Account></Root>
//
// Parse reads the bytes of such a file into its entries and the messages of
// the entries it refuses, in file order. It reads untrusted bytes: a file
// above the size cap is not read, texts come out as UTF-8 (a text that is
// no UTF-8 is read as Windows-1251), and a value is taken only when it is
// plainly a number, whole: the grid shows it in cents, but the server gets
// every decimal the file gives.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace positions {

//! The largest file read.
inline constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;

//! The four money codes of Name, by their position flags.
inline constexpr std::string_view MoneyCodes[] = {"KZT", "KZT_CLNT", "KZT_ISMT", "KZT_CLNTISMT"};

struct TEntry {
    std::string code;       //!< the trade account's code
    std::string name;       //!< a money code or an instrument's code
    std::string valueText;  //!< InPosition as written
    double value = 0;       //!< the number written, not rounded
    bool operator==(const TEntry&) const = default;
};

//! One step of the reading: an entry, or the message of one refused.
struct TStep {
    std::optional<TEntry> entry;
    std::string message;
    bool operator==(const TStep&) const = default;
};

enum class TFileState {
    Read,         //!< the steps hold what the file says
    NotLoadable,  //!< too big, or no well-formed XML
    NoRoot,       //!< no element "Root" at the top
};

struct TParsed {
    TFileState state = TFileState::Read;
    std::vector<TStep> steps;
};

//! Reads the bytes of a positions file.
TParsed Parse(std::string_view bytes);
//! Reads a positions file from the disk: not loadable when it is missing,
//! cannot be read or is above the size cap (then it is not read at all).
TParsed ReadFile(const std::string& path);

//! The value of an InPosition text: digits with an optional leading '-'
//! and at most one '.' (".5" and "5." are numbers), read as the decimal
//! number it writes, every decimal kept. None otherwise, and for a number
//! too large for a double.
std::optional<double> ValueOf(std::string_view text);

//! The message of a file that could not be loaded ("Не удалось загрузить
//! файл " and its name) or has no Root ("Неверный формат файла").
std::string FileMessage(TFileState state, const std::string& fileName);

}  // namespace positions
