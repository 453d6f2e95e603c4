// Feeds arbitrary bytes to the positions file's reader as a file's content.
// Whatever the bytes, it answers without an exception; every entry's value
// is finite and its text is plainly a number that reads as that value;
// every text it gives is UTF-8; and there are never more steps than Account
// and Instrument elements could make.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/model/PositionsFile.h"
#include "platform/CodePage.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::size_t Count(std::string_view bytes, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string_view::npos; at = bytes.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const positions::TParsed parsed = positions::Parse(bytes);
    if (parsed.state != positions::TFileState::Read) {
        Check(parsed.steps.empty());
        return 0;
    }
    for (const positions::TStep& step : parsed.steps) {
        Check(IsValidUtf8(step.message));
        if (!step.entry) {
            Check(!step.message.empty());
            continue;
        }
        const positions::TEntry& e = *step.entry;
        Check(std::isfinite(e.value));
        Check(positions::ValueOf(e.valueText) == e.value);
        Check(IsValidUtf8(e.code) && IsValidUtf8(e.name) && IsValidUtf8(e.valueText));
    }
    // An element's name in UTF-16 takes more bytes than in UTF-8: count in
    // both, each step needs an Account or an Instrument element.
    const std::size_t elements = Count(bytes, "Account") + Count(bytes, "Instrument") +
                                 Count(bytes, std::string_view("A\0c\0c\0o\0u\0n\0t", 13)) +
                                 Count(bytes, std::string_view("I\0n\0s\0t\0r\0u\0m\0e\0n\0t", 19));
    Check(parsed.steps.size() <= elements);
    return 0;
}
