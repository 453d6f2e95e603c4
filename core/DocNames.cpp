#include "core/DocNames.h"

#include "core/CurrentUser.h"
#include "core/DateTime.h"

namespace {

// The byte where UTF-8 character `index` (from 0) starts; the end when the
// text is shorter.
size_t CharAt(std::string_view text, size_t index) {
    size_t at = 0;
    for (size_t n = 0; n < index && at < text.size(); ++n)
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

// Two characters from character `at`, as far as the name goes.
std::string Piece(std::string_view name, size_t at) {
    const size_t from = CharAt(name, at);
    return std::string(name.substr(from, CharAt(name, at + 2) - from));
}

}  // namespace

// Characters, not bytes: a name with Cyrillic letters before the date has
// two bytes for each of them.
std::string DocNameDateText(std::string_view fileName) {
    return Piece(fileName, 10) + "-" + Piece(fileName, 12) + "-20" + Piece(fileName, 14);
}

std::string SendFilePrefix() {
    const TDate1 date(ServerDate());
    auto two = [](int v) {
        const char digits[] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
        return std::string(digits, 2);
    };
    return PaddedFirmCode() + "_" + two(date.Day) + two(date.Month) + two(date.Year % 100) + "_";
}
