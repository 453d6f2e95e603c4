#include "core/DocNames.h"

#include "core/CurrentUser.h"
#include "core/DateTime.h"

namespace {

std::string Piece(std::string_view name, size_t at) {
    return at < name.size() ? std::string(name.substr(at, 2)) : std::string();
}

}  // namespace

std::string DocNameDateText(std::string_view fileName) {
    return Piece(fileName, 10) + "-" + Piece(fileName, 12) + "-20" + Piece(fileName, 14);
}

std::string SendFilePrefix() {
    const TDate1 date(ServerDate);
    auto two = [](int v) {
        const char digits[] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
        return std::string(digits, 2);
    };
    return PaddedFirmCode() + "_" + two(date.Day) + two(date.Month) + two(date.Year % 100) + "_";
}
