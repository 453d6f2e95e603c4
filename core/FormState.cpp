/*
 * Looks up controls' looks by name and sorts box entries by a key made from each name's
 * Windows-1251 bytes.
 */
#include "core/FormState.h"

#include <algorithm>
#include <utility>

#include "platform/CodePage.h"

const TCtlState& TFormState::Get(const std::string& name) const {
    // Static, so the reference returned for an unknown name outlives the call; the lookup adds no
    // entry.
    static const TCtlState defaults;
    const auto it = controls_.find(name);
    return it == controls_.end() ? defaults : it->second;
}

namespace {

// The name as the list compares it: its code page's bytes, capitals made
// small, and Ё standing with Е.
std::string ListKey(const std::string& name) {
    std::string key = FromUtf8(CodePage::Win1251, name);
    for (char& c : key) {
        const auto b = static_cast<unsigned char>(c);
        // Capitals lie 0x20 below their small letters: 0xC6 becomes 0xE6.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) c = static_cast<char>(b + 0x20);
        // Ё and ё lie outside that range; both take the byte of small е.
        if (b == 0xA8 || b == 0xB8) c = static_cast<char>(0xE5);
    }
    return key;
}

}  // namespace

void SortAsSortedList(std::vector<TAccountEntry>& entries) {
    std::vector<std::pair<std::string, TAccountEntry>> keyed;
    keyed.reserve(entries.size());
    for (TAccountEntry& e : entries) keyed.emplace_back(ListKey(e.name), std::move(e));
    // Bytes compare as unsigned, so Cyrillic names follow Latin ones.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}
