#include "core/PasswordRules.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/Common.h"
#include "core/Str.h"
#include "platform/CodePage.h"

namespace {

bool HexWord(std::string_view text, std::size_t at, uint32_t& word) {
    if (at + 8 > text.size()) return false;
    uint32_t value = 0;
    for (std::size_t i = at; i < at + 8; ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else return false;
        value = value << 4 | digit;
    }
    word = value;
    return true;
}

// The whole entries of a history, the oldest first. The terminal keeps at
// most ten, in the order they came. A history of more entries grew another
// way: its first ten came in that order, and every later one was put in
// front of them, the newest first.
std::vector<std::string_view> HistoryOldestFirst(std::string_view history) {
    const std::size_t whole = history.size() / PasswordHistoryEntrySize;
    const std::size_t later = whole > PasswordHistoryChecked ? whole - PasswordHistoryChecked : 0;
    const auto entry = [&](std::size_t i) { return history.substr(i * PasswordHistoryEntrySize, PasswordHistoryEntrySize); };
    std::vector<std::string_view> entries;
    entries.reserve(whole);
    for (std::size_t i = later; i < whole; ++i) entries.push_back(entry(i));
    for (std::size_t i = later; i-- > 0;) entries.push_back(entry(i));
    return entries;
}

}  // namespace

std::optional<std::string> BrokenPasswordRule(const std::string& password, bool testSystem) {
    if (testSystem) return std::nullopt;
    // The rules count the Windows-1251 characters the digest is made of; a
    // character that page lacks is not Latin either.
    bool lossless = true;
    const std::string bytes = FromUtf8(CodePage::Win1251, password, &lossless);
    if (bytes.size() < 8) return Lang("Пароль должен быть не менее 8 символов", "Password must contain at least 8 symbols");
    if (bytes.size() > 20) return Lang("Пароль должен быть не более 20 символов", "Password length be less than 20 symbols");
    int upper = 0, lower = 0, other = 0;
    bool nonLatin = !lossless;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') ++upper;
        else if (c >= 'a' && c <= 'z') ++lower;
        else if (c >= 1 && c <= 127) ++other;  // digits and symbols count alike
        else nonLatin = true;
    }
    if (nonLatin)
        return Lang("Пароль не должен содержать не латинские символы", "Password can not contain not latin symbols");
    if (upper < 2)
        return Lang("Пароль должен содержать как минимум 2 заглавные буквы",
                    "Password must contain at least two symbols in upper case");
    if (lower < 2)
        return Lang("Пароль должен содержать как минимум 2 строчные буквы",
                    "Password must content at least two symbols in lower case");
    if (other == 0)
        return Lang("Пароль должен содержать как минимум один не буквенный символ",
                    "Password must content at least one non-alphabetical symbol");
    return std::nullopt;
}

bool CheckPasswordRules(const std::string& password, bool testSystem) {
    const auto broken = BrokenPasswordRule(password, testSystem);
    if (broken) MsgBox(*broken, "");
    return broken.has_value();
}

std::string PasswordHistoryEntry(uint32_t word1, uint32_t word2) {
    char entry[PasswordHistoryEntrySize + 1];
    std::snprintf(entry, sizeof entry, "%08x%08x", word1, word2);
    return entry;
}

bool PasswordHistoryHas(const std::string& history, uint32_t word1, uint32_t word2) {
    const std::vector<std::string_view> entries = HistoryOldestFirst(history);
    const std::size_t from = entries.size() > PasswordHistoryChecked ? entries.size() - PasswordHistoryChecked : 0;
    for (std::size_t i = from; i < entries.size(); ++i) {
        uint32_t first = 0, second = 0;
        const std::string_view entry = entries[i];
        if (HexWord(entry, 0, first) && first == word1 && HexWord(entry, 8, second) && second == word2) return true;
    }
    return false;
}

std::string PasswordHistoryAdd(const std::string& history, uint32_t word1, uint32_t word2) {
    // The newest entries stay, whole ones only, in the order they came: a
    // broken tail would shift every entry after it out of the positions
    // the check reads.
    const std::vector<std::string_view> entries = HistoryOldestFirst(history);
    const std::size_t kept = std::min(entries.size(), PasswordHistoryChecked - 1);
    std::string grown;
    grown.reserve((kept + 1) * PasswordHistoryEntrySize);
    for (std::size_t i = entries.size() - kept; i < entries.size(); ++i) grown += entries[i];
    return grown + PasswordHistoryEntry(word1, word2);
}
