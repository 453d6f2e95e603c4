/*
 * Turns the switches of a Faults into single decisions for the session. The Take functions use up
 * what they report, so each should be asked once per event; IsSilent only looks.
 */
#include "sim/engine/Faults.h"

#include "sim/engine/Protocol.h"
#include "sim/engine/Wire.h"

namespace sim {

std::optional<std::size_t> TakeCut(Faults& f, bool refreshAnswer) {
    // With cutAtRefreshAnswer at 2, the first refresh answer lowers it to 1 and the second to 0,
    // which cuts that frame. A cutNext set as well then stays for a later frame.
    if (refreshAnswer && f.cutAtRefreshAnswer > 0 && --f.cutAtRefreshAnswer == 0) return f.cutAfter;
    if (!f.cutNext) return std::nullopt;
    f.cutNext = false;
    return f.cutAfter;
}

std::optional<std::uint16_t> TakeRefusal(Faults& f, int oper, int type, std::uint32_t gid) {
    for (auto it = f.refusals.begin(); it != f.refusals.end(); ++it) {
        if ((it->oper && it->oper != oper) || (it->type && it->type != type) || (it->gid && it->gid != gid)) continue;
        const std::uint16_t code = it->code ? it->code : 0xFFFF;
        // The code was copied out first because erasing destroys the entry. A count of 0 or below
        // is never lowered, so that refusal stays.
        if (it->count > 0 && --it->count == 0) f.refusals.erase(it);
        return code;
    }
    return std::nullopt;
}

bool IsSilent(const Faults& f, std::uint32_t gid) { return f.silentGroups.count(gid) != 0; }

bool TakeRestart(Faults& f, std::uint32_t gid) {
    const auto it = f.restartGroups.find(gid);
    if (it == f.restartGroups.end()) return false;
    if (--it->second <= 0) f.restartGroups.erase(it);
    return true;
}

std::string BadLengthBytes(BadLength kind) {
    switch (kind) {
    case BadLength::Zero: return LengthWord(0);
    case BadLength::TooLong:
        return LengthWord(static_cast<std::uint32_t>(kMaxBodyToClient + 1)) + std::string(kMaxBodyToClient + 1, '\x01');
    case BadLength::Negative: return LengthWord(0x80000000u) + std::string(16, '\x01');
    case BadLength::Truncated: return LengthWord(100) + Writer().Char(kNothing).Body();
    }
    return {};
}

}  // namespace sim
